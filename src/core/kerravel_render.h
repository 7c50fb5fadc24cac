#pragma once
// Rendering a document's characters into glyph records, written against a small text-renderer
// interface so that it can be tested and benchmarked without a window.

#include <cstdint>
#include <memory>
#include <string>

#include "kerravel_glyphs.h"
#include "lec_files.h"

namespace kerravel {

// The chosen font: what the font dialog holds.
struct TChosenFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    // A font file to draw from instead of the installed face Name finds; Bold and Italic are then
    // the file's own. Its {} keeps initialisations that give only the first four quiet.
    std::string File{};
    std::int32_t FaceIndex = 0;  // the face within File, for a collection

    bool operator==(const TChosenFont& other) const {
        return Name == other.Name && Size == other.Size && Bold == other.Bold && Italic == other.Italic &&
               File == other.File && FaceIndex == other.FaceIndex;
    }
    bool operator!=(const TChosenFont& other) const { return !(*this == other); }
};

// What drawing one character gave besides its coverage.
struct TGlyphDrawing {
    TInkBox Ink;           // everything the face drew, also outside the cell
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
    // Draws one character with the top-left corner of its line at the cell's, and writes what it
    // covers inside the cell into `coverage` (width x height bytes, row by row, all 0 on entry).
    virtual TGlyphDrawing DrawGlyph(char code, std::int32_t width, std::int32_t height, std::uint8_t* coverage) = 0;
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
