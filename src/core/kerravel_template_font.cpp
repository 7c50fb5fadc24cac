#include "kerravel_template_font.h"

#include "kerravel_templates.h"

namespace kerravel {

namespace {

std::unique_ptr<TSFTFile> skeletonOf(std::int32_t templateIndex) {
    std::unique_ptr<TSFTFile> document;
    BuildFromTemplate(document, templateIndex);
    return document;
}

}  // namespace

TGlyphSet RenderTemplateGlyphs(std::int32_t templateIndex, TTextRenderer& renderer, const TChosenFont& font,
                               const TRenderOptions& options) {
    return RenderGlyphs(*skeletonOf(templateIndex), renderer, font, options);
}

TRenderReport ReportTemplateFont(const TTemplateFontRequest& request, const TGlyphSet& glyphs) {
    TRenderReport report = ReportRender(glyphs, request.Font);
    CheckInkColour(report, request.Palette, request.SelectedColor, TSFTFile().BMHeader.TransparentColor());
    return report;
}

std::unique_ptr<TSFTFile> ComposeTemplateFont(const TTemplateFontRequest& request, const TGlyphSet& glyphs) {
    std::unique_ptr<TSFTFile> document = skeletonOf(request.TemplateIndex);
    TComposedStrip strip = ComposeGlyphs(glyphs, StripInkIndex(request.Palette, request.SelectedColor), request.Style);
    ApplyGlyphMetrics(strip.Widths, *document);
    document->Images.Add(std::move(strip.Image));
    if (request.IncludePalette) {
        document->BMHeader.SetPaletteIncluded(2);
        document->Palette = request.Palette;
    }
    return document;
}

std::unique_ptr<TSFTFile> MakeTemplateFont(const TTemplateFontRequest& request, TTextRenderer& renderer) {
    return ComposeTemplateFont(request,
                               RenderTemplateGlyphs(request.TemplateIndex, renderer, request.Font, request.Options));
}

}  // namespace kerravel
