#pragma once
// How large a glyph strip Kerravel makes. Every change that lays a strip out anew (drawing a font,
// adding or removing characters, widening cells) asks here before it allocates the pixels.

#include <cstdint>

namespace kerravel {

// Columns and offsets are int32 in the format. Pixels: 64 MiB, over twenty times the strip of any
// template drawn at 100 points (1.7 MB) and room for every template up to about 600 points, while
// a change (the strip it makes and the one it is made from) stays within 2 x 64 MiB + a little.
constexpr std::int64_t kMaxStripWidth = 2147483647;
constexpr std::int64_t kMaxStripBytes = std::int64_t{64} << 20;

// Refuses a strip of that many columns and rows at that depth that would be wider than the format
// holds or larger than kMaxStripBytes, with a message naming the size it would have and the limit.
// Sizes are the strip's as worked out, before anything is made of them; negative ones count as 0.
void CheckStripSize(std::int64_t width, std::int64_t height, int bytesPerPixel);

}  // namespace kerravel
