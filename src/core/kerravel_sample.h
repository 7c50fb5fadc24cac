#pragma once
// A line of sample text laid out as the game lays text out: each character's table entry names a
// slice of the strip (X offset, width), and the slices are placed side by side.

#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_workbench.h"
#include "lec_files.h"

namespace kerravel {

// The default sample for text fonts: a pangram with accented letters that the text templates hold.
extern const char32_t* const kSamplePangram;

// Windows-1252 codes of the characters; -1 for a character that has no byte there.
[[nodiscard]] std::vector<std::int32_t> Cp1252Codes(const std::u32string& text);

// The pangram when the font has all of its characters, else its digits (with the colon when it
// has one) when it has all ten, else the characters it has in strip order.
[[nodiscard]] std::u32string DefaultSampleText(const TStripCells& cells);

struct TSamplePiece {
    std::int32_t Position = 0;  // in the text
    std::int32_t Left = 0;      // in the line
    std::int32_t Width = 0;
    bool Missing = false;       // in no table: a marked gap
};

struct TSampleLine {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitsPerPixel = 8;
    // Rows top first without padding, in the strip's pixel format.
    std::vector<std::uint8_t> Pixels;
    std::vector<TSamplePiece> Pieces;
};

// How wide the gap of a character the font lacks is in a line that high.
[[nodiscard]] std::int32_t MissingGapWidth(std::int32_t height);

// The line for those codes from the document's image 0, which must be 8 or 16 bits: each slice
// copied as it is in the strip, except that an 8-bit pixel of the transparent colour shows the
// background index, as does a gap. Columns a table entry names outside the strip are background.
[[nodiscard]] TSampleLine LayoutSample(const TSFTFile& document, const TStripCells& cells,
                                       const std::vector<std::int32_t>& codes, std::int32_t background);
// The line's pixels, in the palette's colours at 8 bits.
[[nodiscard]] TPixelSource PixelSourceOf(const TSampleLine& line, const TPalette& palette);

}  // namespace kerravel
