#pragma once
// How one font differs from another, character by character: a new font set beside the game's
// original. Characters are matched by code, not by place, so tables laid out in another order
// show as that and not as every glyph changed.

#include <cstdint>
#include <string>
#include <vector>

#include "lec_files.h"

namespace kerravel {

// A header field that differs, its values as text.
struct THeaderDifference {
    std::string Field;
    std::string A;
    std::string B;
    bool Number = true;  // the values are whole numbers; otherwise text
};

// A character that differs: missing from one font, of another width, or with other pixels.
struct TCharDifference {
    std::uint16_t Code = 0;
    bool InA = false;
    bool InB = false;
    std::int32_t WidthA = 0;
    std::int32_t WidthB = 0;
    std::int64_t InkA = 0;  // pixels of the cell that are not background (0)
    std::int64_t InkB = 0;
    // Pixels that differ, the two cells laid over each other from their top-left corners; between
    // fonts of different depths, pixels that are ink in one and background in the other.
    std::int64_t PixelsDiffering = 0;
};

// A character table as its range of codes.
struct TTableRange {
    std::uint16_t First = 0;
    std::uint16_t Last = 0;
    bool operator==(const TTableRange& other) const { return First == other.First && Last == other.Last; }
    bool operator!=(const TTableRange& other) const { return !(*this == other); }
};

struct TFontComparison {
    std::vector<THeaderDifference> Header;  // font header, then image header
    std::int32_t PaletteEntriesDiffering = 0;  // when both carry a palette
    std::vector<TTableRange> TablesA;
    std::vector<TTableRange> TablesB;
    std::int32_t StripWidthA = 0;  // image 0; 0 x 0 when a font has none
    std::int32_t StripHeightA = 0;
    std::int32_t StripWidthB = 0;
    std::int32_t StripHeightB = 0;
    std::int32_t CharactersA = 0;
    std::int32_t CharactersB = 0;
    std::vector<TCharDifference> Characters;  // in code order
    std::vector<std::int32_t> ImagesDiffering;  // images after the strip that both have and differ

    [[nodiscard]] bool TablesDiffer() const { return TablesA != TablesB; }
    [[nodiscard]] bool Identical() const;
};

[[nodiscard]] TFontComparison CompareFonts(const TSFTFile& a, const TSFTFile& b);

}  // namespace kerravel
