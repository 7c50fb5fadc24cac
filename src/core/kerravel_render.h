#pragma once
// Rendering a document's characters into glyph records, written against a small text-renderer
// interface so that it can be tested and benchmarked without a window.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_glyphs.h"
#include "lec_files.h"

namespace kerravel {

// The chosen font: what the font dialog holds.
struct TChosenFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Size = 8;  // points
    bool Bold = false;
    bool Italic = false;

    bool operator==(const TChosenFont& other) const {
        return Name == other.Name && Size == other.Size && Bold == other.Bold && Italic == other.Italic;
    }
    bool operator!=(const TChosenFont& other) const { return !(*this == other); }
};

// What drawing one character gave: all of its ink, wherever it lies.
struct TGlyphImage {
    TInkBox Box;  // from the top-left corner of the character's line, its pen position
    // Box width x height bytes, row by row: how much of each pixel the glyph covers, 0 = empty.
    std::vector<std::uint8_t> Coverage;
    bool Missing = false;  // the face has no glyph of its own for the character
};

// A surface carrying one font, which measures and draws coverage. Text is Windows-1252 bytes.
class TTextSurface {
public:
    virtual ~TTextSurface() = default;
    // Advance width of the text drawn in one run, in pixels.
    [[nodiscard]] virtual std::int32_t TextWidth(const std::string& text) = 0;
    // Height of the font's text line (ascent plus descent), in pixels.
    [[nodiscard]] virtual std::int32_t TextHeight(const std::string& text) = 0;
    // The name of the face that draws.
    [[nodiscard]] virtual std::string FaceName() = 0;
    // Draws one character with the top-left corner of its line at (0, 0).
    [[nodiscard]] virtual TGlyphImage DrawGlyph(char code) = 0;
};

class TTextRenderer {
public:
    virtual ~TTextRenderer() = default;
    [[nodiscard]] virtual std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) = 0;
};

// Measures and draws every character of the document's tables, one record per character in strip
// order. Each cell is as wide as its character's advance and as high as the font's line.
[[nodiscard]] TGlyphSet RenderGlyphs(const TSFTFile& document, TTextRenderer& renderer, const TChosenFont& font);

// Renders the document's characters, writes their offsets and widths into its tables and appends
// the strip composed in the selected colour as a new 8-bit image. Returns false (and does nothing)
// without a document.
bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor);

// "MS Sans Serif, 8 Point", then ", Bold" and ", Italic" as the font has them.
[[nodiscard]] std::string FontStatusText(const TChosenFont& font);

}  // namespace kerravel
