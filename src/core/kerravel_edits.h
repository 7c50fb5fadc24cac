#pragma once
// Hand edits of a font's glyphs: pixels painted into a character's cell (touch-ups) and a
// character's width and ink position changed (metric edits). Both are values per character code,
// measured from the cell as it was rendered or loaded, so that a fresh render can take them again
// wherever that cell has kept its size. The game format has no room for them; recipes keep them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_limits.h"
#include "lec_files.h"

namespace kerravel {

// The size of the unedited cell an edit was made on. An edit is made again only on a cell of
// the same size: on any other its pixels would land on other parts of the glyph.
struct TCellSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;

    bool operator==(const TCellSize& other) const { return Width == other.Width && Height == other.Height; }
    bool operator!=(const TCellSize& other) const { return !(*this == other); }
};

// One pixel of a touch-up, from the unedited cell's top-left corner. It may lie beside that cell
// when the cell was widened or its ink shifted.
struct TPixelEdit {
    // The font's ink, in whatever colour the font is rendered: a touch-up of a glyph follows a
    // colour pick as the glyph does.
    static constexpr std::int32_t kInk = -1;

    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Value = 0;  // a palette index at 8 bits, a 5-6-5 colour at 16, or kInk

    bool operator==(const TPixelEdit& other) const { return X == other.X && Y == other.Y && Value == other.Value; }
    bool operator!=(const TPixelEdit& other) const { return !(*this == other); }
};

// The pixels of a character's cell that differ from its unedited cell.
struct TTouchUp {
    TCellSize Cell;
    std::vector<TPixelEdit> Pixels;  // row by row, left to right, each place once

    bool operator==(const TTouchUp& other) const { return Cell == other.Cell && Pixels == other.Pixels; }
    bool operator!=(const TTouchUp& other) const { return !(*this == other); }
};

// A character's cell made narrower or wider and its ink moved sideways, applied after the
// touch-ups. Narrowing cuts the cell's right columns, widening adds empty ones; ink shifted out of
// the cell is only hidden, so shifting it back brings it back.
struct TMetricEdit {
    TCellSize Cell;
    std::int32_t Width = 0;  // the cell's width in the strip
    std::int32_t Shift = 0;  // pixels the ink moves right, left when negative

    bool operator==(const TMetricEdit& other) const {
        return Cell == other.Cell && Width == other.Width && Shift == other.Shift;
    }
    bool operator!=(const TMetricEdit& other) const { return !(*this == other); }
};

struct TGlyphEdits {
    std::map<std::uint16_t, TTouchUp> TouchUps;
    std::map<std::uint16_t, TMetricEdit> Metrics;

    [[nodiscard]] bool Empty() const { return TouchUps.empty() && Metrics.empty(); }
    bool operator==(const TGlyphEdits& other) const {
        return TouchUps == other.TouchUps && Metrics == other.Metrics;
    }
    bool operator!=(const TGlyphEdits& other) const { return !(*this == other); }
};

// A character's cell in the strip. A code the tables name twice has the cell of its first
// definition; later ones are carried as they are.
struct TCharCell {
    std::uint16_t Code = 0;
    std::int32_t XOffset = 0;
    std::int32_t Width = 0;
};

// Every character's cell, in strip order (tables in order, codes in order).
[[nodiscard]] std::vector<TCharCell> CharacterCells(const TSFTFile& document);

// The edits split into those that fit these cells of a strip `height` rows high and those that
// do not: their character is missing or its cell has another size.
struct TFittedEdits {
    TGlyphEdits Fitting;
    TGlyphEdits Aside;
};
[[nodiscard]] TFittedEdits FitGlyphEdits(const TGlyphEdits& edits, const std::vector<TCharCell>& cells,
                                         std::int32_t height);

// "touch-ups of g, ñ no longer fit: their cells changed size", and the same for metric edits, each
// code named by its character in the code page; nothing when nothing is aside.
[[nodiscard]] std::vector<std::string> AsideEditLines(const TGlyphEdits& aside,
                                                      std::int32_t codePage = kDefaultCodePage);

// The 5-6-5 colour of a palette entry, as 16-bit fonts store colours: each channel's high bits.
[[nodiscard]] std::uint16_t Rgb565(const TPalette& palette, std::uint8_t index);
// What painting in palette entry `index` stores in a strip of that depth: the index at 8 bits,
// the entry's 5-6-5 colour at 16.
[[nodiscard]] std::uint16_t PenValue(std::int32_t bitsPerPixel, const TPalette& palette, std::uint8_t index);

// What the empty pixels of a strip with this header hold: a 16-bit font's transparent colour when
// the flags say it is valid and it is not 0 (the games draw the cells round the glyphs in it
// otherwise), else 0.
[[nodiscard]] std::uint16_t BackgroundValue(const TBMHeader& header);
// `count` pixels of `bytesPerPixel` bytes each, all holding `value` (little-endian at 2 bytes).
[[nodiscard]] std::vector<std::uint8_t> FilledPixels(std::size_t count, int bytesPerPixel, std::uint16_t value);

// A pixel of an image as a number: its byte, or its little-endian 16-bit value at 2 bytes a pixel.
[[nodiscard]] std::uint16_t PixelValue(const TBMImageView& image, int bytesPerPixel, std::int32_t x, std::int32_t y);

// A copy of every part of the document.
[[nodiscard]] std::unique_ptr<TSFTFile> CopyDocument(const TSFTFile& document);

// The unedited document with the edits made on it: each fitting touch-up, then each fitting metric
// edit. When any metric edit applies, the strip is laid out again cell after cell in strip order:
// offsets become the sums of the widths before them and the strip as wide as all of them, so
// columns no character uses are dropped. Otherwise only touched pixels change. kInk pixels take
// the value `ink`. What does not fit is returned aside.
struct TEditedDocument {
    std::unique_ptr<TSFTFile> Document;
    TGlyphEdits Aside;
};
[[nodiscard]] TEditedDocument ApplyGlyphEdits(const TSFTFile& unedited, const TGlyphEdits& edits,
                                              std::uint16_t ink);

// Brings the document, which `before` made of `unedited`, to what `after` makes of it when the two
// differ in touch-ups only: just the pixels of the cells whose touch-ups changed are written.
void RepaintTouchUps(const TSFTFile& unedited, const TGlyphEdits& before, const TGlyphEdits& after, std::uint16_t ink,
                     TSFTFile& document);

// A place in the strip.
struct TStripPoint {
    std::int32_t X = 0;
    std::int32_t Y = 0;
};

// The pixels a pen passes going straight from `from` to `to`, `from` left out (it was painted when
// the pen got there), each once, in order; only those inside a strip that size.
[[nodiscard]] std::vector<TStripPoint> StrokePoints(TStripPoint from, TStripPoint to, std::int32_t width,
                                                    std::int32_t height);

// One pixel to paint, in the strip the edits make.
struct TPaintPixel {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::uint16_t Value = 0;
};

// The edits after painting these pixels on the document that `edits` (all fitting) make of
// `unedited`. A pixel inside a character's cell becomes a touch-up of it, kInk where it is the
// ink value (when the font has one), or stops being one when it gives back the unedited value.
// Pixels outside the strip are left alone; pixels in no cell, which only a strip laid out by its
// file can have, are returned in `loose` to be painted on the unedited document itself.
[[nodiscard]] TGlyphEdits PaintedEdits(const TSFTFile& unedited, const TGlyphEdits& edits,
                                       const std::vector<TPaintPixel>& pixels, std::optional<std::uint16_t> ink,
                                       std::vector<TPaintPixel>& loose);

// The edits with the character's cell given that width (within kCellWidths), or its ink shifted by
// `dx` more. A character the font lacks fails with "The font has no character N".
[[nodiscard]] TGlyphEdits ResizedEdits(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t code,
                                       std::int32_t width);
[[nodiscard]] TGlyphEdits ShiftedEdits(const TSFTFile& unedited, const TGlyphEdits& edits, std::uint16_t code,
                                       std::int32_t dx);

}  // namespace kerravel
