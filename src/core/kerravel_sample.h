#pragma once
// A line of sample text laid out as the game lays text out: each character's table entry names a
// slice of the strip (X offset, width), and the slices are placed side by side.

#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_workbench.h"
#include "lec_files.h"

namespace kerravel {

// The default sample for text fonts: a pangram with accented letters that the text templates hold.
extern const char32_t* const kSamplePangram;

// The first of the pangrams (kSamplePangram, then Central European, Cyrillic, Greek and plain
// ASCII ones) whose every character the font has in that code page; else its digits (with the
// colon when it has one) when it has all ten; else the characters it has, in strip order.
[[nodiscard]] std::u32string DefaultSampleText(const TStripCells& cells, const TCodeTable& table);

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
// What the laid-out text lacks, for the user: the characters its code page has no byte for
// ("Not in Windows-1251 (Cyrillic): ä ß"), then those the font has no glyph for ("Not in the
// font: ..."), each once; empty when it lacks nothing.
[[nodiscard]] std::string SampleMissingText(const std::u32string& text, const TMappedText& mapped,
                                            const TSampleLine& line, std::int32_t codePage);
// The line's pixels, in the palette's colours at 8 bits.
[[nodiscard]] TPixelSource PixelSourceOf(const TSampleLine& line, const TPalette& palette);

}  // namespace kerravel
