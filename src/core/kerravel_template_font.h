#pragma once
// Making a new font from a template: the one way the editor and the command-line tool do it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "kerravel_edits.h"
#include "kerravel_glyphs.h"
#include "kerravel_render.h"
#include "kerravel_report.h"
#include "kerravel_templates.h"
#include "lec_files.h"

namespace kerravel {

// Everything a new template font depends on.
struct TTemplateFontRequest {
    std::int32_t TemplateIndex = 0;  // outside 0..14: the empty "Untitled.sft" skeleton
    TChosenFont Font;
    TPalette Palette{};
    std::int32_t SelectedColor = 255;
    bool IncludePalette = false;
    TRenderMode Mode = TRenderMode::Qt;  // which renderer draws is the caller's; the request records it
    TRenderOptions Options;
    TInkStyle Style;
    // Which character each of the template's codes is drawn as; the codes stay the template's.
    std::int32_t CodePage = kDefaultCodePage;
    // Hand edits, made after the style where their cells fit.
    TGlyphEdits Edits;
    // The header's text values in place of the template's; none: the template's own.
    std::optional<TTextValues> TextValues;
    // 16: the template's 16-bit variant, its glyphs in 5-6-5 on ColourKey (see CheckTemplateDepth).
    std::int32_t BitsPerPixel = 8;
    std::uint16_t ColourKey = kDefaultColourKey;
};

// The value of the glyphs' full ink in the composed strip: the ink index, or a ramp's last index;
// at 16 bits that entry's 5-6-5 colour (the key for index 0, see-through as at 8 bits).
[[nodiscard]] std::uint16_t TemplateInk(const TTemplateFontRequest& request);

// The glyphs of the template's characters drawn in the font.
[[nodiscard]] TGlyphSet RenderTemplateGlyphs(std::int32_t templateIndex, TTextRenderer& renderer,
                                             const TChosenFont& font, const TRenderOptions& options = {},
                                             std::int32_t codePage = kDefaultCodePage);

// What the font made of these glyphs differs in from the request, hand edits that do not fit included.
[[nodiscard]] TRenderReport ReportTemplateFont(const TTemplateFontRequest& request, const TGlyphSet& glyphs);

// A fresh document of the request's template: its tables laid out from the glyphs, the strip
// composed in the selected colour, the hand edits made where they fit, then the palette stored
// when asked. Draws nothing, so a new colour costs no rendering.
[[nodiscard]] std::unique_ptr<TSFTFile> ComposeTemplateFont(const TTemplateFontRequest& request,
                                                            const TGlyphSet& glyphs);

// A template font to be made and saved, and what may differ from the request.
struct TFontJob {
    TTemplateFontRequest Request;
    std::string OutPath;
    std::string PaletteSource;      // the file Request.Palette came from; empty: the default palette
    bool AcceptSubstitute = false;  // a face other than the one asked for may draw
    bool Strict = false;            // anything in the report, or a game finding, fails the job
};

// A job's font, made but not saved, with its report.
struct TMadeFont {
    std::unique_ptr<TSFTFile> Document;
    TRenderReport Report;
};

// Makes the job's font, unless the report shows what the job does not accept: then the job fails
// with the report's lines. What the games trip over in the font is among the report's warnings.
[[nodiscard]] TMadeFont MakeFont(const TFontJob& job, TTextRenderer& renderer);
// Makes the job's font and saves it; nothing is written when making fails. Returns the report.
TRenderReport MakeFontFile(const TFontJob& job, TTextRenderer& renderer);

// Renders the template's glyphs and composes the document from them.
[[nodiscard]] std::unique_ptr<TSFTFile> MakeTemplateFont(const TTemplateFontRequest& request,
                                                         TTextRenderer& renderer);

}  // namespace kerravel
