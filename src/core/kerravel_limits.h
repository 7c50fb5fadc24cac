#pragma once
// The limits a value must keep wherever it is given: in the window, on kerravel-cli's command line
// and in a recipe, so that what one accepts the others accept too.

#include <cstdint>
#include <string>

namespace kerravel {

struct TRange {
    std::int32_t Low;
    std::int32_t High;
    [[nodiscard]] constexpr bool Holds(std::int64_t value) const { return value >= Low && value <= High; }
};

// Point sizes of the faces drawn: far past any game's text, and within the strip limit for every
// template.
inline constexpr TRange kPointSizes{1, 500};

// Fails with "The font size N is too large to draw (at most 500 points)" above it; the renderers
// draw a size below it at one point, as a font set to nothing is drawn.
void CheckPointSize(std::int32_t size);

}  // namespace kerravel
