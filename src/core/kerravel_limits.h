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

// The header's text values a user may set: a gap and a space advance within a cell's widths (a
// negative space would move the pen back), a default character the games' text can reach.
inline constexpr TRange kGapValues{-65535, 65535};
inline constexpr TRange kSpaceAdvances{0, 65535};
inline constexpr TRange kDefaultCharCodes{0, 255};

// Palette indices, and the coverage level a threshold cuts at (0 would make every pixel ink).
inline constexpr TRange kPaletteIndices{0, 255};
inline constexpr TRange kThresholds{1, 255};
// A shadow's offset in pixels each way: a shadow farther off reads as another glyph.
inline constexpr TRange kShadowOffsets{-64, 64};
// Added characters: an empty cell's width, and the strip row their baseline goes on (above the
// strip is allowed, for glyphs that hang down into it). The window's ranges, which the command line
// shared only in part.
inline constexpr TRange kEmptyWidths{0, 1000};
inline constexpr TRange kBaselineRows{-1000, 10000};

// Fails with "The space advance -1 is out of range: 0 to 65535".
void CheckTextValue(const std::string& name, std::int64_t value, const TRange& range);

// Fails with "The font size N is too large to draw (at most 500 points)" above it; the renderers
// draw a size below it at one point, as a font set to nothing is drawn.
void CheckPointSize(std::int32_t size);

}  // namespace kerravel
