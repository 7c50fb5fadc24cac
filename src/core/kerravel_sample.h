#pragma once
// Sample text laid out as the games draw it: each character's table entry names a slice of the strip
// (X offset, width), placed where the games' pen puts it.

#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_limits.h"
#include "kerravel_workbench.h"
#include "lec_files.h"

namespace kerravel {

// The default sample for text fonts: a pangram with accented letters that the text templates hold.
extern const char32_t* const kSamplePangram;

// The first of the pangrams (kSamplePangram, then Central European, Cyrillic, Greek and plain
// ASCII ones) whose every character the font has in that code page; else its digits (with the
// colon when it has one) when it has all ten; else the characters it has, in strip order.
[[nodiscard]] std::u32string DefaultSampleText(const TStripCells& cells, const TCodeTable& table);

// How the sample is laid out besides the font's own values; the widths within kSampleWidths.
struct TSampleOptions {
    std::int32_t Background = 0;   // the palette index behind the text
    std::int32_t WrapWidth = 0;    // lines break at whitespace to fit this many pixels; 0: never
    std::int32_t CenterWidth = 0;  // each line centred in this many pixels; 0: from the left edge
};

struct TSamplePiece {
    std::int32_t Position = 0;  // in the text
    std::int32_t Left = 0;      // the pen before it, in the picture
    std::int32_t Top = 0;       // its line's top row
    std::int32_t Width = 0;     // the columns drawn: 0 for whitespace and where nothing is drawn
    std::int32_t Advance = 0;   // how far the pen moved
    bool Missing = false;       // in no table: the default character stands in, or nothing
};

// The text laid out: one or more lines, each the height of the strip.
struct TSampleLayout {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::int32_t BitsPerPixel = 8;
    std::int32_t LineCount = 0;
    std::int32_t LineHeight = 0;  // the strip's
    // Rows top first without padding, in the strip's pixel format.
    std::vector<std::uint8_t> Pixels;
    std::vector<TSamplePiece> Pieces;  // none for a line break or the whitespace a wrap breaks at
};

// The codes laid out as the games draw text, from the document's image 0, which must be 8 or 16
// bits. After a character the pen moves by its width plus the gap (header +8); the codes 9 to 13
// and 32 draw nothing and move it by the space advance (+12), a tab to the next multiple of
// max(16, 8 x that); a code in no table (or -1, one the code page lacks) is drawn as the default
// character (+16), and when that is in no table either nothing is drawn and the pen moves by the
// gap. The first table holding a code wins; each character is its cell's columns at the strip's
// full height; index 0, and at 16 bits the colour key when the flags say it is valid, shows the
// background; columns outside the strip are background. A code 10 (after an optional 13) starts a
// new line, strip height + gap below. The picture is at least as wide as the wrap and centring
// widths; a line wider than the centring width starts at the left edge.
[[nodiscard]] TSampleLayout LayoutSample(const TSFTFile& document, const std::vector<std::int32_t>& codes,
                                         const TSampleOptions& options = {});
// What the laid-out text lacks, for the user: the characters its code page has no byte for
// ("Not in Windows-1251 (Cyrillic): ä ß"), then those the font has no glyph for ("Not in the
// font: ..."), each once; empty when it lacks nothing.
[[nodiscard]] std::string SampleMissingText(const std::u32string& text, const TMappedText& mapped,
                                            const TSampleLayout& layout, std::int32_t codePage);
// The layout's pixels, in the palette's colours at 8 bits.
[[nodiscard]] TPixelSource PixelSourceOf(const TSampleLayout& layout, const TPalette& palette);

}  // namespace kerravel
