#pragma once
// The limits a value must keep wherever it is given: in the window, on kerravel-cli's command line
// and in a recipe, so that what one accepts the others accept too, and each refusal of a value
// says what it takes in the same words. The strip's size has its limit in kerravel_strip_size.h.

#include <cstdint>
#include <string>

#include "kerravel_strip_size.h"

namespace kerravel {

struct TRange {
    std::int32_t Low;
    std::int32_t High;
    // What a value in the range is, as a refusal names it: "a palette index".
    const char* Takes = "a whole number";
    [[nodiscard]] constexpr bool Holds(std::int64_t value) const { return value >= Low && value <= High; }
};

// Point sizes of the faces drawn: far past any game's text, and within the strip limit for every
// template.
inline constexpr TRange kPointSizes{1, 500, "a whole number of points"};
// A face of a font file, as the window's list of them goes.
inline constexpr TRange kFaceIndices{0, 65535, "a face number of the font file"};

// Character codes: those the games' text reaches, and those a table may hold.
inline constexpr TRange kCharCodes{0, 255, "a character code"};
inline constexpr TRange kTableCodes{0, 65535, "a character code"};

// The header's text values a user may set: a gap and a space advance within a cell's widths (a
// negative space would move the pen back), a default character the games' text can reach.
inline constexpr TRange kGapValues{-65535, 65535, "a whole number of pixels"};
inline constexpr TRange kSpaceAdvances{0, 65535, "a whole number of pixels"};
inline constexpr TRange kDefaultCharCodes = kCharCodes;

// A character's cell width, as the format's 16-bit field holds it, and how far its ink may move
// within such a cell.
inline constexpr TRange kCellWidths{0, 65535, "a whole number of pixels"};
inline constexpr TRange kInkShifts{-65535, 65535, "a whole number of pixels"};

// Palette indices, and the coverage level a threshold cuts at (0 would make every pixel ink).
inline constexpr TRange kPaletteIndices{0, 255, "a palette index"};
inline constexpr TRange kThresholds{1, 255, "a coverage level"};
// A shadow's offset in pixels each way: a shadow farther off reads as another glyph.
inline constexpr TRange kShadowOffsets{-64, 64, "an offset in pixels"};
// Added characters: an empty cell's width, and the strip row their baseline goes on (above the
// strip is allowed, for glyphs that hang down into it).
inline constexpr TRange kEmptyWidths{0, 1000, "a width in pixels"};
inline constexpr TRange kBaselineRows{-1000, 10000, "a row"};

// A sample's wrap and centring widths (0: none), and the zoom of the window and of a sample drawn.
inline constexpr TRange kSampleWidths{0, 65535, "a width in pixels"};
inline constexpr TRange kZooms{1, 16, "a zoom factor"};
// Fonts a build makes at once.
inline constexpr TRange kBuildJobs{1, 64, "a whole number"};

// "a palette index from 0 to 255": how every refusal of the range says what it takes.
[[nodiscard]] std::string RangeText(const TRange& range);
// "<subject> must be <RangeText>, not <given>", the given value as the place shows it.
[[nodiscard]] std::string RefusalText(const std::string& subject, const TRange& range, const std::string& given);

// Fails with "The space advance must be a whole number of pixels from 0 to 65535, not -1".
void CheckTextValue(const std::string& name, std::int64_t value, const TRange& range);

// Fails with "The font size N is too large to draw (at most 500 points)" above it; the renderers
// draw a size below it at one point, as a font set to nothing is drawn.
void CheckPointSize(std::int32_t size);

}  // namespace kerravel
