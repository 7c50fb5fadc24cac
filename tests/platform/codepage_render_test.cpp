// A template drawn in another code page, by both renderers: the template's codes stay, and each is
// drawn as the character it stands for in that page, exactly as the face draws that character.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "ft_test_fonts.h"
#include "kerravel_characters.h"
#include "kerravel_codepage.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

struct TRendererCase {
    const char* Name;
    // A plain function pointer, so the lambdas below capture nothing and spell out the base class
    // pointer as their return type.
    std::unique_ptr<TTextRenderer> (*Make)();
};

const TRendererCase kRenderers[] = {
    {"Qt", [] { return std::unique_ptr<TTextRenderer>(std::make_unique<TQtTextRenderer>()); }},
    {"FreeType", [] { return std::unique_ptr<TTextRenderer>(std::make_unique<TFreeTypeTextRenderer>(TFreeTypeMode::Mono)); }},
};

// Draws template 5 once in the default page and once in the page under test, then compares the
// second set with direct drawings from a surface of the same renderer and font. The codes must
// agree between the two sets; only the drawings may differ.
TEST(CodePageRender, EachCodeIsTheFacesDrawingOfThePagesCharacter) {
    const TChosenFont font = TestFontFile(TestFontPath("DejaVuSans.ttf"), 12);
    TRenderOptions metric;
    metric.MetricHeight = true;  // the line's own rows, so that a cell is the drawing at the pen
    struct TPageCase {
        std::int32_t Page;
        char32_t At192;          // what code 192 stands for; the codes after it follow on
        // The run of characters has to be unbroken from 192 to here. In page 1251, 255 is 0x0410 +
        // 63 = 0x044F; in 28595, 239 is 0x0420 + 47, the same letter, and code 240 no longer
        // continues the run.
        std::uint8_t Last;       // up to this code
        int Letters;             // the template's codes in 192..Last
    };
    for (const TRendererCase& r : kRenderers) {
        for (const TPageCase& page : {TPageCase{1251, 0x0410, 255, 41}, TPageCase{28595, 0x0420, 239, 31}}) {
            SCOPED_TRACE(std::string(r.Name) + " " + CodePageName(page.Page));
            const auto renderer = r.Make();
            const TGlyphSet western = RenderTemplateGlyphs(5, *renderer, font, metric);
            const TGlyphSet glyphs = RenderTemplateGlyphs(5, *renderer, font, metric, page.Page);
            const auto surface = renderer->CreateSurface(font);
            // Both sets are read with the same index below, so unequal lengths must stop the test.
            ASSERT_EQ(glyphs.Glyphs.size(), western.Glyphs.size());
            EXPECT_EQ(glyphs.Height, surface->TextHeight(U"A"));
            int letters = 0;
            int changed = 0;
            for (std::size_t i = 0; i < glyphs.Glyphs.size(); ++i) {
                const TGlyphRecord& glyph = glyphs.Glyphs[i];
                ASSERT_EQ(glyph.Code, western.Glyphs[i].Code);
                // Below 128 the pages agree with each other, so these glyphs must not change at
                // all.
                if (glyph.Code < 128) {
                    EXPECT_EQ(glyph.Coverage, western.Glyphs[i].Coverage) << int{glyph.Code};
                    EXPECT_EQ(glyph.Width, western.Glyphs[i].Width) << int{glyph.Code};
                    continue;
                }
                if (glyph.Code < 192 || glyph.Code > page.Last) {
                    continue;
                }
                const char32_t character = page.At192 + (glyph.Code - 192);
                const TGlyphImage drawn = surface->DrawGlyph(character);
                EXPECT_FALSE(glyph.Missing) << int{glyph.Code};
                EXPECT_EQ(glyph.Width, surface->TextWidth(std::u32string(1, character))) << int{glyph.Code};
                // The direct drawing has its own box, so it is first placed in a cell of the
                // glyph's width and the line's height; only then can the two coverages be
                // compared.
                EXPECT_EQ(glyph.Coverage, CellCoverage(drawn.Box, drawn.Coverage, glyph.Width, glyphs.Height))
                    << int{glyph.Code};
                ++letters;
                changed += glyph.Coverage != western.Glyphs[i].Coverage;
            }
            // Guards against a loop that skipped the letters and so compared nothing.
            EXPECT_EQ(letters, page.Letters);
            // Leaves room for a few letters that look the same in both pages: at least 37 of the
            // 41 in page 1251 and 27 of the 31 in 28595 have to differ.
            EXPECT_GT(changed, page.Letters - 5);
        }
    }
}

TEST(CodePageRender, Windows1252IsTheDefaultToTheByte) {
    for (const TRendererCase& r : kRenderers) {
        SCOPED_TRACE(r.Name);
        const auto renderer = r.Make();
        TTemplateFontRequest request;
        request.TemplateIndex = 5;
        request.Font = TestFontFile(TestFontPath("DejaVuSans.ttf"), 11);
        request.Palette.fill(255);
        const auto byDefault = MakeTemplateFont(request, *renderer);
        const auto& pixels = byDefault->Images.Get(0).Pixels;
        // Two blank strips would be equal as well, so the default one must first be shown to
        // contain a drawing.
        EXPECT_GT(std::count(pixels.begin(), pixels.end(), 255), 1000);
        request.CodePage = 1252;
        const auto asked = MakeTemplateFont(request, *renderer);
        EXPECT_EQ(asked->Images.Get(0).Pixels, byDefault->Images.Get(0).Pixels);
        EXPECT_EQ(asked->Images.Get(0).Width, byDefault->Images.Get(0).Width);
        // The counterpart of the check above: another page must change the pixels, or the equality
        // could come from a CodePage that is ignored.
        request.CodePage = 1250;
        EXPECT_NE(MakeTemplateFont(request, *renderer)->Images.Get(0).Pixels, byDefault->Images.Get(0).Pixels);
    }
}

// Letters with flat feet end on the baseline the surface tells, and a template's digits and capitals
// show it again to whoever adds characters to the font later.
TEST(CodePageRender, TheBaselineIsWhereFlatLettersEndAndTheFontShowsIt) {
    for (const TRendererCase& r : kRenderers) {
        for (const std::int32_t size : {8, 12, 30}) {
            SCOPED_TRACE(std::string(r.Name) + " " + std::to_string(size));
            const auto renderer = r.Make();
            const TChosenFont font = TestFontFile(TestFontPath("DejaVuSans.ttf"), size);
            TSFTFile letters;
            letters.AddCharTable('E', 'E');
            letters.AddCharTable('H', 'I');
            const TGlyphSet glyphs = RenderGlyphs(letters, *renderer, font);
            EXPECT_GT(glyphs.Baseline, 0);
            for (const TGlyphRecord& glyph : glyphs.Glyphs) {
                EXPECT_EQ(glyph.Ink.Bottom, glyphs.Baseline) << glyph.Code;
            }
            for (const std::int32_t templ : {0, 5}) {
                TTemplateFontRequest request;
                request.TemplateIndex = templ;
                request.Font = font;
                request.Palette.fill(255);
                // The estimate gets only the finished font, without renderer or face, and must
                // still find the row that the renderer reported for the same template and size.
                EXPECT_EQ(EstimateBaseline(*MakeTemplateFont(request, *renderer)),
                          RenderTemplateGlyphs(templ, *renderer, font).Baseline)
                    << templ;
            }
        }
    }
}

}  // namespace
}  // namespace kerravel
