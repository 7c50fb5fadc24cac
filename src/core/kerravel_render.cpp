#include "kerravel_render.h"

#include <limits>
#include <new>

namespace kerravel {

namespace {

// A strip beyond this is refused before its glyphs are drawn (a few hundred megapixels).
constexpr std::int64_t kMaxStripPixels = std::int64_t{1} << 28;

// Every character of every table in strip order, with its advance as its cell's width. One surface
// measures them all: its widths do not depend on what it measured before.
void measure(const TSFTFile& document, TTextSurface& surface, TGlyphSet& glyphs, std::string& stripText) {
    std::int64_t x = 0;
    std::string one(1, '\0');
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        const TSFTCharTable& table = document.Tables.Get(t);
        glyphs.Glyphs.reserve(glyphs.Glyphs.size() + static_cast<std::size_t>(table.Defs.Count()));
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            TGlyphRecord glyph;
            glyph.Code = static_cast<std::uint8_t>((table.FirstChar + i) & 0xFF);
            one[0] = static_cast<char>(glyph.Code);
            glyph.Width = surface.TextWidth(one);
            if (glyph.Width < 0) {
                throw EKerravelError("The font gives a negative width for character " + std::to_string(glyph.Code));
            }
            stripText += one[0];
            x += glyph.Width;
            if (x > std::numeric_limits<std::int32_t>::max()) {
                throw EKerravelError("The glyph strip of this font is too wide");
            }
            glyphs.Glyphs.push_back(std::move(glyph));
        }
    }
}

}  // namespace

TGlyphSet RenderGlyphs(const TSFTFile& document, TTextRenderer& renderer, const TChosenFont& font) {
    std::unique_ptr<TTextSurface> surface = renderer.CreateSurface(font);
    TGlyphSet glyphs;
    std::string stripText;
    measure(document, *surface, glyphs, stripText);
    // An empty strip still has the font's line height; it just holds no pixels.
    glyphs.Height = surface->TextHeight(stripText);
    if (glyphs.Height < 0) {
        throw EKerravelError("The font gives a negative line height");
    }
    const std::int32_t width = glyphs.StripWidth();
    if (std::int64_t{width} * glyphs.Height > kMaxStripPixels) {
        throw EKerravelError("The glyph strip of this font is too large to draw (" + std::to_string(width) + " x " +
                             std::to_string(glyphs.Height) + " pixels)");
    }
    glyphs.Faces.push_back(surface->FaceName());
    try {
        for (TGlyphRecord& glyph : glyphs.Glyphs) {
            glyph.Face = 0;
            if (glyphs.Height == 0) {
                continue;
            }
            const TGlyphImage drawn = surface->DrawGlyph(static_cast<char>(glyph.Code));
            // Nothing reaches into a neighbour's cell: a game cuts glyphs at the recorded widths.
            glyph.Coverage = CellCoverage(drawn.Box, drawn.Coverage, glyph.Width, glyphs.Height);
            glyph.Ink = drawn.Box;
            glyph.Missing = drawn.Missing;
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    return glyphs;
}

bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor) {
    if (document == nullptr) {
        return false;
    }
    const TGlyphSet glyphs = RenderGlyphs(*document, renderer, font);
    TBMImage image = ComposeStrip(glyphs, StripInkIndex(palette, selectedColor));
    ApplyGlyphMetrics(glyphs, *document);
    document->Images.Add(std::move(image));
    return true;
}

std::string FontStatusText(const TChosenFont& font) {
    std::string text = font.Name + ", " + std::to_string(font.Size) + " Point";
    if (font.Bold) {
        text += ", Bold";
    }
    if (font.Italic) {
        text += ", Italic";
    }
    return text;
}

}  // namespace kerravel
