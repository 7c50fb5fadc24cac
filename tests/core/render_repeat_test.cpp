// A renderer that draws the same strip again (a palette click re-renders the document) gives
// exactly what a fresh renderer gives, whatever colour and strip came before.

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include <QFontDatabase>
#include <QStringList>

#include "kerravel_palette.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

// One sequence of renders in one font, drawn from first to last. Name becomes part of the gtest
// test name, so it must be unique and hold only letters, digits or underscores.
struct TRepeatCase {
    const char* Name;
    std::int32_t Size;
    bool Bold;
    bool Italic;
    std::vector<std::pair<std::int32_t, std::int32_t>> Renders;  // template, colour, in order
};

// gtest finds this through the argument's namespace and prints the case's name in failures.
// Without it the parameter would show as raw bytes.
void PrintTo(const TRepeatCase& c, std::ostream* os) { *os << c.Name; }

class RenderRepeatTest : public ::testing::TestWithParam<TRepeatCase> {
protected:
    // Runs once before the suite's first test. If the font can't be loaded, family_ stays empty
    // and SetUp then fails each test, so no other font is measured in its place.
    static void SetUpTestSuite() {
        const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
            family_ = QFontDatabase::applicationFontFamilies(id).first().toStdString();
        }
    }
    void SetUp() override { ASSERT_FALSE(family_.empty()) << "DejaVuSansMono.ttf (fonts-dejavu-core) is needed"; }

    // Builds a new document on each call, so only the renderer can carry state from one step to
    // the next. The check is an EXPECT because gtest's ASSERT macros don't compile in a function
    // that returns a value.
    static std::unique_ptr<TSFTFile> render(TTextRenderer& renderer, const TChosenFont& font, std::int32_t index,
                                            std::int32_t colour) {
        std::unique_ptr<TSFTFile> document;
        BuildFromTemplate(document, index);
        EXPECT_TRUE(RenderFont(document.get(), renderer, font, DefaultPalette(), colour));
        return document;
    }

    static std::string family_;
};

std::string RenderRepeatTest::family_;

TEST_P(RenderRepeatTest, DrawingAgainMatchesAFreshRenderer) {
    const TRepeatCase& c = GetParam();
    const TChosenFont font{family_, c.Size, c.Bold, c.Italic};
    // Lives through the whole sequence, while the fresh renderer below is made anew in each step
    // and has nothing to remember.
    TQtTextRenderer kept;
    for (std::size_t step = 0; step < c.Renders.size(); ++step) {
        const auto [index, colour] = c.Renders[step];
        SCOPED_TRACE("render " + std::to_string(step) + ": template " + std::to_string(index) + ", colour " +
                     std::to_string(colour));
        const auto again = render(kept, font, index, colour);
        TQtTextRenderer fresh;
        const auto expected = render(fresh, font, index, colour);
        const TBMImage& got = again->Images.Get(0);
        const TBMImage& want = expected->Images.Get(0);
        // Sizes are compared first and fatally: with a different width the pixel rows would not
        // line up and their difference would say little.
        ASSERT_EQ(got.Width, want.Width);
        ASSERT_EQ(got.Height, want.Height);
        EXPECT_EQ(got.Pixels, want.Pixels);
        const auto glyphPixels = std::count(got.Pixels.begin(), got.Pixels.end(), static_cast<std::uint8_t>(colour));
        // Colour 0 is also the background value, so its count says nothing about glyphs. For the
        // other colours this keeps two equally blank strips from passing as a match.
        if (colour != 0) {
            EXPECT_GT(glyphPixels, 0) << "a visible colour draws something";
        }
    }
}

// Entry 0 of the default palette is black, so colour 0 draws nothing to remember; 4 and 255 show.
INSTANTIATE_TEST_SUITE_P(
    Sequences, RenderRepeatTest,
    ::testing::Values(TRepeatCase{"SmallTextNewColours", 12, false, false, {{5, 255}, {5, 4}, {5, 255}}},
                      TRepeatCase{"LargeOutlinesNewColours", 72, false, false, {{5, 255}, {5, 4}, {5, 4}}},
                      TRepeatCase{"BlackFirstThenVisible", 20, false, false, {{5, 0}, {5, 255}, {5, 0}, {5, 4}}},
                      TRepeatCase{"OtherStripBetween", 40, true, false, {{5, 255}, {0, 255}, {5, 4}, {0, 4}}},
                      TRepeatCase{"ItalicOverhangsClipped", 60, false, true, {{5, 4}, {5, 255}}}),
    [](const ::testing::TestParamInfo<TRepeatCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kerravel
