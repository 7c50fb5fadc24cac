/*
 * Turns the characters of a document's tables into glyph records and, through RenderFont, into a
 * new strip image. RenderGlyphs works in passes: it measures all advances, draws every glyph to
 * find how far ink reaches above and below the line, then cuts each drawing to its final cell. The
 * strip's size is checked before drawing and again at the end, because widths and height can grow
 * in between. The remaining functions translate render modes to and from names and describe a font
 * as text.
 */
#include "kerravel_render.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "kerravel_strip_size.h"

namespace kerravel {

namespace {

// Every character of every table in strip order, with its advance as its cell's width. One surface
// measures them all: its widths do not depend on what it measured before.
void measure(const TSFTFile& document, const TCodeTable& codes, TTextSurface& surface, TGlyphSet& glyphs,
             std::u32string& stripText) {
    // Summed in 64 bits, so that adding a 32-bit width cannot overflow before the limit is
    // checked.
    std::int64_t x = 0;
    std::u32string one(1, U'\0');
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        const TSFTCharTable& table = document.Tables.Get(t);
        glyphs.Glyphs.reserve(glyphs.Glyphs.size() + static_cast<std::size_t>(table.Defs.Count()));
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            TGlyphRecord glyph;
            // Codes wrap within a byte: a table starting at 250 gives its eleventh character (i =
            // 10) code 260 & 0xFF = 4.
            glyph.Code = static_cast<std::uint8_t>((table.FirstChar + i) & 0xFF);
            one[0] = codes.ToUnicode(glyph.Code);
            glyph.Width = surface.TextWidth(one);
            if (glyph.Width < 0) {
                throw EKerravelError("The font gives a negative width for character " + std::to_string(glyph.Code));
            }
            stripText += one[0];
            x += glyph.Width;
            // Refused as the sum passes the limit, before more of the faces is measured.
            CheckStripSize(x, 0, 1);
            glyphs.Glyphs.push_back(std::move(glyph));
        }
    }
}

}  // namespace

TGlyphSet RenderGlyphs(const TSFTFile& document, TTextRenderer& renderer, const TChosenFont& font,
                       const TRenderOptions& options, std::int32_t codePage) {
    // The table first: a page that cannot be used fails before any face is opened.
    const TCodeTable& codes = CodeTableOf(codePage);
    std::unique_ptr<TTextSurface> surface = renderer.CreateSurface(font);
    TGlyphSet glyphs;
    glyphs.CodePage = codePage;
    std::u32string stripText;
    measure(document, codes, *surface, glyphs, stripText);
    // An empty strip still has the font's line height; it just holds no pixels.
    glyphs.LineHeight = surface->TextHeight(stripText);
    if (glyphs.LineHeight < 0) {
        throw EKerravelError("The font gives a negative line height");
    }
    // Checked with the real height before drawing, so an oversized strip fails before any glyph is
    // drawn.
    CheckStripSize(glyphs.StripWidth(), glyphs.LineHeight, document.BMHeader.BytesPerPixel());
    glyphs.Faces.push_back(surface->FaceName());
    const TFaceSizes sizes = surface->Sizes();
    glyphs.Strikes = sizes.Strikes;
    glyphs.StrikeDrawn = sizes.Drawn;
    glyphs.StrikeAsked = sizes.Asked;
    glyphs.Drawing = surface->Drawing();

    std::vector<TGlyphImage> drawn(glyphs.Glyphs.size());
    // The ink range starts as the line itself and only widens, so low or empty ink never makes the
    // strip shorter than LineHeight.
    std::int32_t inkTop = 0;
    std::int32_t inkBottom = glyphs.LineHeight;
    std::optional<std::int32_t> spaceWidth;
    try {
        for (std::size_t i = 0; i < glyphs.Glyphs.size() && glyphs.LineHeight > 0; ++i) {
            TGlyphRecord& glyph = glyphs.Glyphs[i];
            TGlyphImage image = surface->DrawGlyph(codes.ToUnicode(glyph.Code));
            glyph.Missing = image.Missing;
            if (glyph.Missing) {
                if (!options.DrawMissingBox) {
                    // The drawing is emptied but keeps its Missing flag; an empty box then adds no
                    // rows and no ink.
                    image = TGlyphImage{{}, {}, true};
                }
                if (glyph.Width == 0) {
                    // The space is measured at most once, on the first missing character without
                    // an advance, and reused for later ones.
                    if (!spaceWidth) {
                        spaceWidth = std::max(0, surface->TextWidth(U" "));
                    }
                    glyph.Width = *spaceWidth;
                }
            }
            if (!image.Box.Empty()) {
                inkTop = std::min(inkTop, image.Box.Top);
                inkBottom = std::max(inkBottom, image.Box.Bottom);
            }
            drawn[i] = std::move(image);
        }
        if (!options.MetricHeight) {
            // With LineHeight 13 and ink from -2 to 14, LineTop becomes 2 and Height 14 - (-2) =
            // 16; an ascent of 11 puts the baseline at row 13.
            glyphs.LineTop = -inkTop;
        }
        glyphs.Baseline = glyphs.LineTop + surface->Ascent();
        glyphs.Height = options.MetricHeight ? glyphs.LineHeight : inkBottom - inkTop;
        for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
            TGlyphRecord& glyph = glyphs.Glyphs[i];
            TGlyphImage& image = drawn[i];
            glyph.Face = 0;
            std::int32_t shift = 0;
            if (options.FitCells && !image.Box.Empty()) {
                // Ink left of the pen moves the whole glyph right: a box from -2 to 9 with advance
                // 8 gives shift 2 and width 2 + max(8, 9) = 11.
                shift = std::max(0, -image.Box.Left);
                glyph.Width = shift + std::max(glyph.Width, image.Box.Right);
            }
            if (!image.Box.Empty()) {
                // Ink is moved from line coordinates into cell coordinates, the frame in which
                // CellCoverage gets it beside the cell's width and height.
                glyph.Ink = TInkBox{image.Box.Left + shift, image.Box.Top + glyphs.LineTop, image.Box.Right + shift,
                                    image.Box.Bottom + glyphs.LineTop};
            }
            // Nothing reaches into a neighbour's cell: a game cuts glyphs at the recorded widths.
            glyph.Coverage = CellCoverage(glyph.Ink, image.Coverage, glyph.Width, glyphs.Height);
            // Releases the raw drawing as soon as its cell is built, so the two sets of coverage
            // are not both held in full.
            image = TGlyphImage{};
        }
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
    CheckStripSize(glyphs.StripWidth(), glyphs.Height, document.BMHeader.BytesPerPixel());
    return glyphs;
}

bool RenderFont(TSFTFile* document, TTextRenderer& renderer, const TChosenFont& font, const TPalette& palette,
                std::int32_t selectedColor, const TRenderOptions& options, std::int32_t codePage) {
    if (document == nullptr) {
        return false;
    }
    // Everything is rendered and composed before the document is touched, so an exception from
    // either step leaves its tables and images as they were.
    const TGlyphSet glyphs = RenderGlyphs(*document, renderer, font, options, codePage);
    TBMImage image = ComposeStrip(glyphs, StripInkIndex(palette, selectedColor));
    ApplyGlyphMetrics(glyphs, *document);
    document->Images.Add(std::move(image));
    return true;
}

namespace {
// Indexed by the enum's value, so the order must match TRenderMode, and a new mode needs its name
// here and a higher bound in RenderModeNamed.
const char* const kModeNames[] = {"qt", "mono", "light", "unhinted", "supersampled"};
}  // namespace

const char* RenderModeName(TRenderMode mode) { return kModeNames[static_cast<int>(mode)]; }

std::optional<TRenderMode> RenderModeNamed(const std::string& name) {
    std::string lower = name;
    for (char& c : lower) {
        // Folds only A to Z, independent of the locale, so "Mono" and "MONO" both match "mono".
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (int i = 0; i < 5; ++i) {
        if (lower == kModeNames[i]) {
            return static_cast<TRenderMode>(i);
        }
    }
    return std::nullopt;
}

std::uint8_t DefaultThreshold(TRenderMode mode) {
    // Coverage is a byte, so 1 accepts any trace of ink and 128 asks for about half of 255.
    return mode == TRenderMode::Qt || mode == TRenderMode::Mono ? 1 : 128;
}

std::string FontStatusText(const TChosenFont& font) {
    // Shows the name that was asked for, not the face the surface reports, and leaves File and
    // FaceIndex out.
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
