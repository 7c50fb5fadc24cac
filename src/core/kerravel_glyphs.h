#pragma once
// The glyph model: what a render made of each character, and the strip composed from it. Colour
// is applied only here, at composition; text renderers deliver coverage and never see an index.

#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "lec_files.h"

namespace kerravel {

// Where a glyph's ink lies, in pixels from its cell's top-left corner; half-open, and it may reach
// outside the cell (an italic overhang, an accent above the line).
struct TInkBox {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Right = 0;
    std::int32_t Bottom = 0;

    [[nodiscard]] bool Empty() const { return Right <= Left || Bottom <= Top; }
    bool operator==(const TInkBox& other) const {
        return Left == other.Left && Top == other.Top && Right == other.Right && Bottom == other.Bottom;
    }
};

// One character of the strip as the renderer drew it.
struct TGlyphRecord {
    std::uint8_t Code = 0;
    std::int32_t Width = 0;
    // Width x the set's Height bytes, row by row: how much of each pixel of the cell the glyph
    // covers, 0 = empty.
    std::vector<std::uint8_t> Coverage;
    TInkBox Ink;
    std::int32_t Face = -1;  // index into the set's Faces
    bool Missing = false;    // the face has no glyph of its own for this character

    // Some of the ink lies outside the cell and so is not in the strip.
    [[nodiscard]] bool Clipped(std::int32_t cellHeight) const {
        return !Ink.Empty() && (Ink.Left < 0 || Ink.Top < 0 || Ink.Right > Width || Ink.Bottom > cellHeight);
    }
};

// How a face was drawn besides its outlines or bitmaps as they are.
struct TFaceDrawing {
    // A style asked for that the face lacks, made by emboldening or slanting the face.
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
    bool UprightForItalic = false;  // an italic asked of a face of bitmaps only, which cannot be slanted
    // The default mode could not draw the face exactly through Qt, so FreeType drew it by Qt's rule.
    bool ThroughFreeType = false;
};

// The glyphs of a whole document, in strip order: tables in order, codes in order.
struct TGlyphSet {
    std::int32_t Height = 0;      // the strip's
    std::int32_t LineTop = 0;     // rows added above the font's line for ink that reaches higher
    std::int32_t LineHeight = 0;  // the font's ascent plus descent
    std::int32_t Baseline = 0;    // the strip's row the glyphs stand on: LineTop plus the ascent
    std::int32_t CodePage = kDefaultCodePage;  // whose characters the codes were drawn as
    std::vector<std::string> Faces;
    std::vector<TGlyphRecord> Glyphs;
    // Strikes of a face of bitmaps only, and which one drew.
    std::vector<std::int32_t> Strikes;
    std::int32_t StrikeDrawn = 0;
    std::int32_t StrikeAsked = 0;
    TFaceDrawing Drawing;

    // The sum of the widths.
    [[nodiscard]] std::int64_t StripWidth() const;
};

// The pixel value of glyph ink in the selected colour: its low byte, or 0 when that palette entry
// is black, since ink drawn in black never showed on the strip's black ground.
[[nodiscard]] std::uint8_t StripInkIndex(const TPalette& palette, std::int32_t selectedColor);

// The part of a glyph's ink inside a cell of that size whose top-left is the line's: the cell's
// coverage, row by row.
[[nodiscard]] std::vector<std::uint8_t> CellCoverage(const TInkBox& box, const std::vector<std::uint8_t>& coverage,
                                                     std::int32_t width, std::int32_t height);

// How coverage becomes palette indices, and what is drawn behind the glyphs in indices of its own.
struct TInkStyle {
    std::uint8_t Threshold = 1;  // coverage from this level up is ink; 1: any trace
    // Coverage levels onto the run of indices RampFirst..RampLast, empty edge to full ink, in
    // place of the threshold and the ink index.
    bool Ramp = false;
    std::uint8_t RampFirst = 0;
    std::uint8_t RampLast = 0;
    // A one-pixel outline around the ink, 4- or 8-connected.
    bool Outline = false;
    bool Outline8 = false;
    std::uint8_t OutlineIndex = 0;
    // The ink again at (ShadowDx, ShadowDy), behind the glyph and its outline.
    bool Shadow = false;
    std::uint8_t ShadowIndex = 0;
    std::int32_t ShadowDx = 1;
    std::int32_t ShadowDy = 1;

    // A cell of that width grown by the margins, at most the largest width a cell can have.
    [[nodiscard]] std::int32_t GrownWidth(std::int32_t width) const;
    // Columns and rows each cell grows by on each side to hold the outline and the shadow.
    [[nodiscard]] std::int32_t MarginLeft() const;
    [[nodiscard]] std::int32_t MarginRight() const;
    [[nodiscard]] std::int32_t MarginTop() const;
    [[nodiscard]] std::int32_t MarginBottom() const;

    bool operator==(const TInkStyle& other) const;
    bool operator!=(const TInkStyle& other) const { return !(*this == other); }
};

// The strip composed from the glyphs, with each character's cell width in it.
struct TComposedStrip {
    TBMImage Image;
    std::vector<std::int32_t> Widths;  // in strip order
};

// The 8-bit strip: every cell grown by the style's margins; ink in inkIndex (or the ramp), then
// the outline, then the shadow, 0 elsewhere. An empty set gives an image 0 wide, as tall as the
// strip, with no pixel bytes.
[[nodiscard]] TComposedStrip ComposeGlyphs(const TGlyphSet& glyphs, std::uint8_t inkIndex, const TInkStyle& style);

// The 16-bit strip, composed as ComposeGlyphs does: each index drawn in its palette entry's 5-6-5
// colour (the ink in inkIndex's own, black too), and `key` wherever nothing is drawn or index 0 is.
[[nodiscard]] TComposedStrip ComposeGlyphs16(const TGlyphSet& glyphs, const TPalette& palette, std::uint8_t inkIndex,
                                             const TInkStyle& style, std::uint16_t key);

// The strip in the plain style: inkIndex wherever a glyph covers a pixel at all, 0 elsewhere.
[[nodiscard]] TBMImage ComposeStrip(const TGlyphSet& glyphs, std::uint8_t inkIndex);

// Each character's offset and width written into the document's tables, in strip order. The
// document must have exactly as many characters as there are widths.
void ApplyGlyphMetrics(const std::vector<std::int32_t>& widths, TSFTFile& document);
void ApplyGlyphMetrics(const TGlyphSet& glyphs, TSFTFile& document);

}  // namespace kerravel
