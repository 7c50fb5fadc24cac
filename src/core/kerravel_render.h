#pragma once
// Rendering a document's characters into glyph records, written against a small text-renderer
// interface so that it can be tested and benchmarked without a window.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_glyphs.h"
#include "lec_files.h"

namespace kerravel {

// The chosen font: what the font dialog holds.
struct TChosenFont {
    std::string Name = "MS Sans Serif";
    std::int32_t Size = 8;  // points
    bool Bold = false;
    bool Italic = false;
    // A font file to draw from instead of the installed face Name finds; Bold and Italic on a face
    // without that style are synthesized. Its {} keeps initialisations that give only the first four quiet.
    std::string File{};
    std::int32_t FaceIndex = 0;  // the face within File, for a collection

    bool operator==(const TChosenFont& other) const {
        return Name == other.Name && Size == other.Size && Bold == other.Bold && Italic == other.Italic &&
               File == other.File && FaceIndex == other.FaceIndex;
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

// The sizes a face can be drawn at, when it holds only bitmaps of fixed sizes: each strike's height in
// pixels, the strike drawn and the size asked for (points at 96 dpi as pixels). An outline face has
// no strikes.
struct TFaceSizes {
    std::vector<std::int32_t> Strikes;
    std::int32_t Drawn = 0;
    std::int32_t Asked = 0;
};

// A surface carrying one font, which measures and draws coverage. It is given Unicode characters:
// what a byte code stands for is the code page's business, decided before a surface is asked.
class TTextSurface {
public:
    virtual ~TTextSurface() = default;
    // Advance width of the text drawn in one run, in pixels.
    [[nodiscard]] virtual std::int32_t TextWidth(const std::u32string& text) = 0;
    // Height of the font's text line (ascent plus descent), in pixels.
    [[nodiscard]] virtual std::int32_t TextHeight(const std::u32string& text) = 0;
    // Rows from the top of the line down to the baseline.
    [[nodiscard]] virtual std::int32_t Ascent() = 0;
    // The name of the face that draws.
    [[nodiscard]] virtual std::string FaceName() = 0;
    // Draws one character with the top-left corner of its line at (0, 0).
    [[nodiscard]] virtual TGlyphImage DrawGlyph(char32_t character) = 0;
    [[nodiscard]] virtual TFaceSizes Sizes() { return {}; }
    [[nodiscard]] virtual TFaceDrawing Drawing() { return {}; }
};

class TTextRenderer {
public:
    virtual ~TTextRenderer() = default;
    [[nodiscard]] virtual std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) = 0;
};

// The sizes a face draws best at: its strikes of bitmaps (all it has, or embedded beside outlines),
// and the pixel sizes at which its outlines cover every pixel fully or not at all.
struct TFaceSizeHints {
    std::string Face;
    bool Outlines = false;
    std::vector<std::int32_t> Strikes;
    std::vector<std::int32_t> CleanPixelSizes;
};

// One face of a font file, as the file names it.
struct TFaceNames {
    std::string Family;
    std::string Style;
};

// Which rasteriser turns outlines into coverage: Qt's unsmoothed drawing, or FreeType in one of its
// modes.
enum class TRenderMode { Qt, Mono, Light, Unhinted, Supersampled };

// "qt", "mono", "light", "unhinted", "supersampled".
[[nodiscard]] const char* RenderModeName(TRenderMode mode);
// The mode of that name, in any case; none for another name.
[[nodiscard]] std::optional<TRenderMode> RenderModeNamed(const std::string& name);
// Coverage from which a pixel is ink unless chosen otherwise: any trace where glyphs come
// unsmoothed, half where they come smoothed.
[[nodiscard]] std::uint8_t DefaultThreshold(TRenderMode mode);

// How glyphs are fitted into the strip.
struct TRenderOptions {
    // The strip stays ascent + descent high, cutting ink above and below the line, for games whose
    // layout needs that height; otherwise rows are added where some glyph's ink needs them.
    bool MetricHeight = false;
    // Cells grow to hold ink that overhangs them; otherwise overhanging ink is cut at the cell.
    bool FitCells = false;
    // A character the face lacks shows the face's missing-glyph box; otherwise its cell is empty.
    bool DrawMissingBox = false;

    bool operator==(const TRenderOptions& other) const {
        return MetricHeight == other.MetricHeight && FitCells == other.FitCells &&
               DrawMissingBox == other.DrawMissingBox;
    }
    bool operator!=(const TRenderOptions& other) const { return !(*this == other); }
};

// Measures and draws every character of the document's tables, one record per character in strip
// order, each code drawn as the character it stands for in the code page. Each cell is as wide as
// its character's advance (or its ink, with FitCells) and as high as the strip; a character the face
// lacks and reports no advance for is as wide as the space.
[[nodiscard]] TGlyphSet RenderGlyphs(const TSFTFile& document, TTextRenderer& renderer, const TChosenFont& font,
                                     const TRenderOptions& options = {}, std::int32_t codePage = kDefaultCodePage);

// Renders the document's characters, writes their offsets and widths into its tables and appends
// the strip composed in the selected colour as a new 8-bit image. Returns false (and does nothing)
// without a document.
bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor, const TRenderOptions& options = {},
                std::int32_t codePage = kDefaultCodePage);

// "MS Sans Serif, 8 Point", then ", Bold" and ", Italic" as the font has them.
[[nodiscard]] std::string FontStatusText(const TChosenFont& font);

}  // namespace kerravel
