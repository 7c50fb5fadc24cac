/*
 * Makes a font document from a template in two stages: glyphs are rendered from the template's
 * characters, then composed into a strip with style, colour, edits and palette. The glyph set
 * links the stages, so reporting and composing can both work from one rendering. A job adds
 * decisions around them: it refuses an unaccepted substitute face before composing, looks for game
 * findings in the finished document, and saves only once nothing has thrown.
 */
#include "kerravel_template_font.h"

#include "kerravel_game_check.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

// Builds a new document on each call, so the caller owns it and may change it freely.
std::unique_ptr<TSFTFile> skeletonOf(std::int32_t templateIndex) {
    std::unique_ptr<TSFTFile> document;
    BuildFromTemplate(document, templateIndex);
    return document;
}

}  // namespace

TGlyphSet RenderTemplateGlyphs(std::int32_t templateIndex, TTextRenderer& renderer, const TChosenFont& font,
                               const TRenderOptions& options, std::int32_t codePage) {
    return RenderGlyphs(*skeletonOf(templateIndex), renderer, font, options, codePage);
}

std::uint16_t TemplateInk(const TTemplateFontRequest& request) {
    if (request.BitsPerPixel == 16) {
        // Only the low byte of the selected colour counts at this depth, so 300 would select entry
        // 44. A ramp uses its last index instead.
        const std::uint8_t index =
            request.Style.Ramp ? request.Style.RampLast : static_cast<std::uint8_t>(request.SelectedColor & 0xFF);
        return index == 0 ? request.ColourKey : Rgb565(request.Palette, index);
    }
    return request.Style.Ramp ? request.Style.RampLast : StripInkIndex(request.Palette, request.SelectedColor);
}

TRenderReport ReportTemplateFont(const TTemplateFontRequest& request, const TGlyphSet& glyphs) {
    TRenderReport report = ReportRender(glyphs, request.Font);
    // At 8 bits the ink is checked against the transparent colour of a newly constructed header;
    // at 16 bits the computed ink value is compared with the key.
    if (request.BitsPerPixel != 16) {
        CheckInkColour(report, request.Palette, request.SelectedColor, TSFTFile().BMHeader.TransparentColor());
    } else if (TemplateInk(request) == request.ColourKey) {
        report.Warnings.push_back("The glyphs are drawn in colour " + std::to_string(request.SelectedColor & 0xFF) +
                                  ", whose 5-6-5 value is the colour key, the strip's background: they cannot be seen");
    }
    if (!request.Edits.Empty()) {
        // The cells as ComposeGlyphs makes them, grown by the style's margins.
        const TInkStyle& style = request.Style;
        // These widths must grow as the composed cells do, or edits would be reported against the
        // wrong sizes: a glyph 10 wide with margins 1 and 2 gives a cell of 13.
        std::vector<TCharCell> cells;
        for (const TGlyphRecord& glyph : glyphs.Glyphs) {
            cells.push_back(TCharCell{glyph.Code, 0, glyph.Width + style.MarginLeft() + style.MarginRight()});
        }
        const TFittedEdits fitted =
            FitGlyphEdits(request.Edits, cells, glyphs.Height + style.MarginTop() + style.MarginBottom());
        for (const std::string& line : AsideEditLines(fitted.Aside, request.CodePage)) {
            report.Warnings.push_back(line);
        }
    }
    return report;
}

std::unique_ptr<TSFTFile> ComposeTemplateFont(const TTemplateFontRequest& request, const TGlyphSet& glyphs) {
    // Runs before anything is built, so a depth or key it refuses costs no composing.
    CheckTemplateDepth(request.TemplateIndex, request.BitsPerPixel, request.ColourKey);
    std::unique_ptr<TSFTFile> document = skeletonOf(request.TemplateIndex);
    const bool deep = request.BitsPerPixel == 16;
    TComposedStrip strip =
        deep ? ComposeGlyphs16(glyphs, request.Palette, static_cast<std::uint8_t>(request.SelectedColor & 0xFF),
                               request.Style, request.ColourKey)
             : ComposeGlyphs(glyphs, StripInkIndex(request.Palette, request.SelectedColor), request.Style);
    // The name and header are switched to 16 bits before the metrics and the two-byte strip go in.
    if (deep) {
        document->FileName = TemplateFileName(request.TemplateIndex, 16);
        Set16BitFormat(document->BMHeader, request.ColourKey);
    }
    // Takes the widths from the composed strip, not from the glyphs, so the tables describe the
    // image that is added next.
    ApplyGlyphMetrics(strip.Widths, *document);
    document->Images.Add(std::move(strip.Image));
    if (!request.Edits.Empty()) {
        // The edited result replaces the document, so the text values and palette are set
        // afterwards, on the one that is returned.
        document = ApplyGlyphEdits(*document, request.Edits, TemplateInk(request)).Document;
    }
    if (request.TextValues) {
        document->Header.SetTextValues(*request.TextValues);
    }
    if (request.IncludePalette) {
        // The flag is combined with the bits already there, which stay set.
        document->BMHeader.SetPaletteIncluded(document->BMHeader.PaletteIncluded() | TBMHeader::kPaletteFollows);
        document->Palette = request.Palette;
    }
    return document;
}

// Gives no report and makes no check for a substituted face; MakeFont does both.
std::unique_ptr<TSFTFile> MakeTemplateFont(const TTemplateFontRequest& request, TTextRenderer& renderer) {
    return ComposeTemplateFont(request, RenderTemplateGlyphs(request.TemplateIndex, renderer, request.Font,
                                                             request.Options, request.CodePage));
}

TMadeFont MakeFont(const TFontJob& job, TTextRenderer& renderer) {
    const TGlyphSet glyphs = RenderTemplateGlyphs(job.Request.TemplateIndex, renderer, job.Request.Font,
                                                  job.Request.Options, job.Request.CodePage);
    // The report needs only the glyphs, so a face the job does not accept ends it before a
    // document is composed.
    TRenderReport report = ReportTemplateFont(job.Request, glyphs);
    if (report.Substituted && !job.AcceptSubstitute) {
        throw EKerravelError("Font '" + report.FaceAsked + "' is not installed; the nearest is '" + report.FaceDrawn +
                             "' (use --substitute to accept it)");
    }
    TMadeFont made{ComposeTemplateFont(job.Request, glyphs), report};
    // The findings need the finished document, and must be in the report before the strict test
    // for them to fail the job.
    AddGameFindings(made.Report, *made.Document);
    if (job.Strict && !made.Report.Clean()) {
        std::string text = "Not written: the font differs from what was asked or a game trips over it (--strict)";
        for (const std::string& line : ReportLines(made.Report)) {
            text += "\n" + line;
        }
        throw EKerravelError(text);
    }
    // Comes after the strict test, so what is noted here cannot fail the job.
    if (made.Document->BMHeader.BitsPerPixel() == 8) {
        NoteIndices(made.Report, made.Document->Images.Get(0));
    }
    return made;
}

TRenderReport MakeFontFile(const TFontJob& job, TTextRenderer& renderer) {
    TMadeFont made = MakeFont(job, renderer);
    // Other names of the replaced file keep its old content: the report says so.
    const std::uint32_t others = OtherHardLinks(job.OutPath);
    // The links are counted before this call, while the path still leads to the earlier file.
    made.Document->SaveToFile(job.OutPath);
    // This warning joins the report after the save, so even a strict job succeeds with it.
    if (others > 0) {
        made.Report.Warnings.push_back(OtherHardLinksText(ExtractFileName(job.OutPath), others));
    }
    return made.Report;
}

}  // namespace kerravel
