// Hand edits in recipes, and a template font made with them.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "kerravel_fake_renderer.h"
#include "kerravel_json_reader.h"
#include "kerravel_palette.h"
#include "kerravel_recipe.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TFakeTextRenderer;
using testing::TTempDir;

constexpr std::int32_t kMsgFont = 5;

// Holds each kind of pixel value: ink, index 0, and 513, which is too large for a palette index.
// The x of -1 lies left of the cell, which the recipe allows, as it limits only y. 'g' has both
// kinds of edit, 0xF1 only a touch-up and 'i' only metrics, so neither list may depend on the
// other having the same character.
TGlyphEdits someEdits() {
    TGlyphEdits edits;
    edits.TouchUps['g'] = TTouchUp{{7, 16}, {{0, 0, TPixelEdit::kInk}, {1, 1, 0}, {-1, 2, 513}}};
    edits.TouchUps[0xF1] = TTouchUp{{6, 16}, {{5, 15, 3}}};
    edits.Metrics['g'] = TMetricEdit{{7, 16}, 9, -2};
    edits.Metrics['i'] = TMetricEdit{{6, 16}, 6, 1};
    return edits;
}

TEST(RecipeEdits, TouchUpsAndMetricEditsGoThroughTheRecipeAndOnlyWhenThereAreSome) {
    TTempDir dir;
    TRecipe recipe;
    TFontJob job;
    job.Request.TemplateIndex = kMsgFont;
    job.OutPath = dir.File("msgfont.sft");
    job.Request.Edits = someEdits();
    recipe.Fonts.push_back(job);
    TFontJob plain = job;
    plain.OutPath = dir.File("plain.sft");  // two fonts of one file are refused
    // The copy brought the edits of job along; an empty set takes them out again, so the second
    // font tests that nothing is written for it.
    plain.Request.Edits = TGlyphEdits{};
    recipe.Fonts.push_back(plain);
    SaveRecipe(recipe, dir.File("set.json"));

    std::ifstream in(dir.File("set.json"));
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The pixels of a touch-up are packed into one string of x,y:value parts with a space between
    // them, and kInk is spelled as a word instead of its number.
    EXPECT_NE(text.find("\"pixels\": \"0,0:ink 1,1:0 -1,2:513\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"shift\": -2"), std::string::npos) << text;
    // The search starts at the second font's output member, so the edits of the first font, which
    // stand before it, cannot match.
    const std::size_t second = text.find("\"output\"", text.find("\"output\"") + 1);
    EXPECT_EQ(text.find("touchUps", second), std::string::npos) << "a font without hand edits writes none";
    EXPECT_EQ(text.find("metrics", second), std::string::npos);

    const TRecipe loaded = LoadRecipe(dir.File("set.json"));
    ASSERT_EQ(loaded.Fonts.size(), 2u);
    EXPECT_EQ(loaded.Fonts[0].Request.Edits, someEdits());
    EXPECT_TRUE(loaded.Fonts[1].Request.Edits.Empty());
}

TEST(RecipeEdits, AWrongEditIsNamedWithItsPlace) {
    struct Case {
        const char* Edits;
        const char* Message;
    };
    // A pixel string is refused with the part that is wrong, not the whole string: in "1,2:ink
    // 3;4:0" the first part reads and "3;4:0" is quoted. In a cell 16 high y runs from 0 to 15, so
    // 1,16 is out, and 65536 is one more than a 16-bit colour holds. For a repeated pixel or
    // character the later entry is the one named.
    const Case cases[] = {
        {R"("touchUps": {})", "fonts[0].touchUps: expected a list"},
        {R"("touchUps": [{"cell": [7, 16], "pixels": ""}])", "fonts[0].touchUps[0].code: missing: the character's code"},
        {R"("touchUps": [{"code": 103, "cell": [7], "pixels": ""}])",
         "fonts[0].touchUps[0].cell: expected the width and height of a cell, [width, height]"},
        {R"("touchUps": [{"code": 103, "cell": [7, 16], "pixels": "1,2:ink 3;4:0"}])",
         "fonts[0].touchUps[0].pixels: expected x,y:value for each pixel once, y within the cell and value an index, "
         "a 5-6-5 colour or ink, not '3;4:0'"},
        {R"("touchUps": [{"code": 103, "cell": [7, 16], "pixels": "1,16:0"}])",
         "fonts[0].touchUps[0].pixels: expected x,y:value for each pixel once, y within the cell and value an index, "
         "a 5-6-5 colour or ink, not '1,16:0'"},
        {R"("touchUps": [{"code": 103, "cell": [7, 16], "pixels": "1,1:0 1,1:5"}])",
         "fonts[0].touchUps[0].pixels: expected x,y:value for each pixel once, y within the cell and value an index, "
         "a 5-6-5 colour or ink, not '1,1:5'"},
        {R"("touchUps": [{"code": 103, "cell": [7, 16], "pixels": "1,1:65536"}])",
         "fonts[0].touchUps[0].pixels: expected x,y:value for each pixel once, y within the cell and value an index, "
         "a 5-6-5 colour or ink, not '1,1:65536'"},
        {R"("metrics": [{"code": 103, "cell": [7, 16]}, {"code": 103, "cell": [7, 16]}])",
         "fonts[0].metrics[1].code: character 103 has an entry already"},
        {R"("metrics": [{"code": 103, "cell": [7, 16], "width": -1}])",
         "fonts[0].metrics[0].width: expected a whole number of pixels from 0 to 65535"},
        {R"("metrics": [{"code": 103, "cell": [7, 16], "shift": 1, "dx": 1}])", "fonts[0].metrics[0].dx: unknown member"},
    };
    for (const Case& c : cases) {
        // The row is pasted in as a further member of the only font, so it must hold a whole name
        // and value, and its messages start with fonts[0].
        const std::string json =
            std::string(R"({"format": "kerravel-recipe", "fonts": [{"template": 5, )") + c.Edits + "}]}";
        try {
            (void)RecipeFromJson(ParseJson(json), "");
            // Reached only if nothing was thrown; without it a wrong edit that reads would pass
            // unseen.
            ADD_FAILURE() << "read: " << json;
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << json;
        }
    }
}

// The fake renderer's 'g' at 12 points is 7 x 16, its first row empty, the rest ink but its last column.
TEST(TemplateFontEdits, EditsAreMadeAfterTheStyleAndWhatDoesNotFitIsReported) {
    TFakeTextRenderer renderer;
    TTemplateFontRequest request;
    request.TemplateIndex = kMsgFont;
    request.Font = TChosenFont{"Fake Sans", 12, false, false};
    request.Palette = DefaultPalette();
    request.SelectedColor = 40;
    // The same glyphs go into each ComposeTemplateFont call below, so the results differ by edits
    // and style alone.
    const TGlyphSet glyphs = RenderTemplateGlyphs(kMsgFont, renderer, request.Font);
    const auto plain = ComposeTemplateFont(request, glyphs);

    // Pixel 0,0 lies in the empty first row and gets ink, while 1,1 lies in the filled part and is
    // cleared, so each edit changes a pixel the renderer drew otherwise.
    request.Edits.TouchUps['g'] = TTouchUp{{7, 16}, {{0, 0, TPixelEdit::kInk}, {1, 1, 0}}};
    request.Edits.Metrics['g'] = TMetricEdit{{7, 16}, 8, 0};
    EXPECT_TRUE(ReportTemplateFont(request, glyphs).Clean());
    const auto edited = ComposeTemplateFont(request, glyphs);
    // Looks 'g' up in the edited font, because its XOffset in the image depends on the widths of
    // the characters before it.
    const TCharCell g = [&] {
        for (const TCharCell& cell : CharacterCells(*edited)) {
            if (cell.Code == 'g') {
                return cell;
            }
        }
        return TCharCell{};
    }();
    EXPECT_EQ(g.Width, 8);
    const TBMImageView image = edited->Images.Get(0);
    // The characters lie side by side in one image, so widening 'g' from 7 to 8 adds one column to
    // the whole.
    EXPECT_EQ(image.Width, plain->Images.Get(0).Width + 1);
    // Takes a position within 'g' and turns it into an index of the row-by-row pixels: y rows of
    // the full image width, then the cell's XOffset plus x.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                            static_cast<std::size_t>(g.XOffset + x)];
    };
    // An ink touch-up takes the request's SelectedColor, 40, and not a fixed index.
    EXPECT_EQ(at(0, 0), 40);
    EXPECT_EQ(at(1, 1), 0);
    EXPECT_EQ(at(2, 1), 40);
    EXPECT_EQ(at(7, 1), 0) << "the column the width added is empty";

    // An outline grows every cell: the edits no longer fit, and the report says so.
    request.Style.Outline = true;
    request.Style.OutlineIndex = 9;
    const TRenderReport report = ReportTemplateFont(request, glyphs);
    // The whole list is compared, so the order counts too: touch-ups are reported before metrics.
    EXPECT_EQ(report.Warnings, (std::vector<std::string>{"touch-ups of g no longer fit: its cell changed size",
                                                         "metric edits of g no longer fit: its cell changed size"}));
    TFontJob job;
    job.Request = request;
    // Strict makes MakeFont throw with the warning in its message. Without it the same job gives a
    // font, and the edits that do not fit are left out.
    job.Strict = true;
    try {
        (void)MakeFont(job, renderer);
        ADD_FAILURE() << "a strict job took edits that do not fit";
    } catch (const EKerravelError& error) {
        EXPECT_NE(std::string(error.what()).find("touch-ups of g no longer fit"), std::string::npos) << error.what();
    }
    job.Strict = false;
    const TMadeFont made = MakeFont(job, renderer);
    // The edits are emptied in a copy that keeps the outline, which gives the pixels the
    // non-strict font must have.
    TTemplateFontRequest outlined = request;
    outlined.Edits = TGlyphEdits{};
    EXPECT_EQ(made.Document->Images.Get(0).Pixels, ComposeTemplateFont(outlined, glyphs)->Images.Get(0).Pixels)
        << "made without the edits that do not fit";
}

}  // namespace
}  // namespace kerravel
