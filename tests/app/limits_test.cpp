// Every limit a user can meet, walked in one table: the window's box of it holds exactly its range,
// and kerravel-cli's parser and the recipe reader take both ends and refuse one past each in the
// limit's own words.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QSpinBox>
#include <QTemporaryDir>

#include "cli_commands.h"
#include "font_tools_qt.h"
#include "kerravel_chars.h"
#include "kerravel_dialogs.h"
#include "kerravel_fakes_qt.h"
#include "kerravel_info.h"
#include "kerravel_limits.h"
#include "kerravel_main.h"
#include "kerravel_recipe.h"
#include "kerravel_rendering_form.h"

namespace kerravel {
namespace {

using testing::PathIn;

// Where the window offers the value.
enum class TBox { None, FontChooser, AddCharacters, Information, Rendering, Window };

// One limit and the places that take it. The walk skips a place whose entry is None, empty or
// null, so a row states just where its limit applies. Box must be set when Window is not None, and
// Place when Recipe is not null, because the walk uses both without testing them.
struct TLimitRow {
    const char* Name;
    // Both ends are inclusive: the walk expects Low and High to be taken, and Low - 1 and High + 1
    // to be refused.
    TRange Range;
    TBox Window;
    const char* Box;  // the spin box's object name
    // kerravel-cli's parser, as its front calls it; none where the command line does not take it.
    std::function<void(const std::string&)> Cli;
    // The recipe's font member with "#" for the value, and the place a refusal names; none where
    // recipes do not hold it.
    const char* Recipe;
    const char* Place;
};

class LimitsTest : public ::testing::Test {
protected:
    // The Information form needs a font to show. This one has a single table holding just 'A', and
    // a 2 x 2 strip whose Pixels carry the four bytes that size calls for.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.FontName = testing::TestFontFamily();
        settings.FontSize = 12;
        font.AddCharTable('A', 'A');
        font.Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, 2};
        TBMImage strip;
        strip.Width = 2;
        strip.Height = 2;
        strip.Pixels = {0, 0, 0, 0};
        font.Images.Add(std::move(strip));
    }

    // Builds the form that holds a row's spin box. Information is the one form that is also given
    // the font before it is returned. TBox::None leaves the switch and yields null, so the walk
    // tests for it before calling.
    [[nodiscard]] std::unique_ptr<QWidget> make(TBox box) {
        switch (box) {
            case TBox::FontChooser:
                return std::make_unique<TFontChooser>(lookup);
            case TBox::AddCharacters:
                return std::make_unique<TAddCharactersForm>();
            case TBox::Information: {
                auto form = std::make_unique<TKerravelInfoForm>();
                form->ShowFontInfo(font);
                return form;
            }
            case TBox::Rendering:
                return std::make_unique<TRenderingForm>(lookup);
            case TBox::Window:
                return std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, QSize(1024, 768));
            case TBox::None:
                break;
        }
        return nullptr;
    }

    // The message of reading a recipe with that font member, empty when it reads.
    [[nodiscard]] std::string readRecipe(const std::string& member) const {
        // Each call writes over the same file. Its name is part of what is tested, since a refusal
        // starts with "limits.json, ".
        const std::string path = PathIn(dir, "limits.json");
        // The stream is a temporary, so it is closed and flushed at the end of this statement,
        // before LoadRecipe opens the file. The comma is written only when there is a member:
        // "color": 5 gives {"template": 1, "color": 5}.
        std::ofstream(path) << R"({"format": "kerravel-recipe", "fonts": [{"template": 1)"
                            << (member.empty() ? "" : ", ") << member << "}]}";
        try {
            (void)LoadRecipe(path);
        } catch (const EKerravelError& error) {
            return error.what();
        }
        return std::string();
    }

    // The usage error of parsing the text, empty when it parses.
    static std::string parse(const TLimitRow& row, const std::string& text) {
        // Only a usage error counts as a refusal; another exception type escapes and fails the
        // test. The row's Cli must not be empty, or the call itself would throw
        // std::bad_function_call.
        try {
            row.Cli(text);
        } catch (const cli::EUsageError& error) {
            return error.what();
        }
        return std::string();
    }

    QTemporaryDir dir;
    TSettings settings;
    testing::TCannedLookup lookup;
    testing::TScriptedDialogs dialogs;
    testing::TRecordingDesktop desktop;
    TQtFontTools fonts;
    TSFTFile font;
};

TEST_F(LimitsTest, EveryPlaceTakesTheSameRangeAndRefusesPastItInItsWords) {
    // The build jobs row hands PlanBuild a recipe path, so a readable recipe with one font has to
    // exist before that row is walked.
    const std::string recipe = PathIn(dir, "jobs.json");
    std::ofstream(recipe) << R"({"format": "kerravel-recipe", "fonts": [{"template": 1}]})";
    // Makes a Cli entry for options parsed as plain whole numbers. The subject and range are
    // captured by value because the returned function outlives this call.
    const auto whole = [](const char* subject, const TRange& range) {
        return [subject, range](const std::string& text) { (void)cli::ParseWhole(subject, text, range); };
    };
    // Receives what ParseThreshold and ParseShadow write; its content is not checked. The rows
    // hold a reference to it, so it has to be declared before them.
    TInkStyle style;
    // Where a value is one part of a longer argument, the row builds the rest around it: a shadow
    // offset of -64 becomes "3:-64,1". The fixed parts are legal values, so a refusal can come
    // only from the number under test.
    const std::vector<TLimitRow> rows = {
        {"point size", kPointSizes, TBox::FontChooser, "FontSize", [](const std::string& t) { (void)cli::ParseSize(t); },
         R"("font": {"size": #})", "fonts[0].font.size"},
        {"point size of added characters", kPointSizes, TBox::AddCharacters, "FaceSize", nullptr, nullptr, nullptr},
        {"face", kFaceIndices, TBox::None, nullptr, [](const std::string& t) { (void)cli::ParseFace(t); },
         R"("font": {"face": #})", "fonts[0].font.face"},
        {"gap", kGapValues, TBox::Information, "SEGap", whole("--gap", kGapValues), R"("header": {"gap": #})",
         "fonts[0].header.gap"},
        {"space advance", kSpaceAdvances, TBox::Information, "SESpace", whole("--space", kSpaceAdvances),
         R"("header": {"space": #})", "fonts[0].header.space"},
        {"default character", kDefaultCharCodes, TBox::Information, "SEDefaultChar",
         whole("--default-char", kDefaultCharCodes), R"("header": {"defaultChar": #})", "fonts[0].header.defaultChar"},
        {"colour", kPaletteIndices, TBox::Window, "SampleBackground",
         [](const std::string& t) { (void)cli::ParseColor(t); }, R"("color": #)", "fonts[0].color"},
        {"outline index", kPaletteIndices, TBox::Rendering, "OutlineIndex", nullptr,
         R"("ink": {"outline": {"index": #}})", "fonts[0].ink.outline.index"},
        {"threshold", kThresholds, TBox::Rendering, "Threshold",
         [&style](const std::string& t) { cli::ParseThreshold(t, style); }, R"("ink": {"threshold": #})",
         "fonts[0].ink.threshold"},
        {"shadow offset", kShadowOffsets, TBox::Rendering, "ShadowDx",
         [&style](const std::string& t) { cli::ParseShadow("3:" + t + ",1", style); },
         R"("ink": {"shadow": {"index": 3, "dx": #, "dy": 1}})", "fonts[0].ink.shadow.dx"},
        {"empty width", kEmptyWidths, TBox::AddCharacters, "EmptyWidth", whole("--empty", kEmptyWidths), nullptr,
         nullptr},
        {"baseline row", kBaselineRows, TBox::AddCharacters, "BaselineRow", whole("--baseline", kBaselineRows),
         nullptr, nullptr},
        {"sample width", kSampleWidths, TBox::Window, "SampleWrap",
         [](const std::string& t) { (void)cli::ParseSampleWidth("--wrap", t); }, nullptr, nullptr},
        {"zoom", kZooms, TBox::None, nullptr, [](const std::string& t) { (void)cli::ParseScale(t); }, nullptr, nullptr},
        {"build jobs", kBuildJobs, TBox::None, nullptr,
         [&recipe](const std::string& t) { (void)cli::PlanBuild(cli::TBuildOptions{recipe, std::nullopt, t}); },
         nullptr, nullptr},
        {"cell width", kCellWidths, TBox::None, nullptr, nullptr,
         R"("metrics": [{"code": 65, "cell": [2, 3], "width": #}])", "fonts[0].metrics[0].width"},
        {"ink shift", kInkShifts, TBox::None, nullptr, nullptr,
         R"("metrics": [{"code": 65, "cell": [2, 3], "shift": #}])", "fonts[0].metrics[0].shift"},
        {"table code", kTableCodes, TBox::None, nullptr, nullptr,
         R"("metrics": [{"code": #, "cell": [2, 3], "width": 1}])", "fonts[0].metrics[0].code"},
    };
    // Takes the member by value, so the row's text keeps its "#" for the next value. The "#" must
    // be there: replace throws std::out_of_range when find returns npos.
    const auto withValue = [](std::string member, std::int64_t value) {
        return member.replace(member.find('#'), 1, std::to_string(value));
    };
    for (const TLimitRow& row : rows) {
        SCOPED_TRACE(row.Name);
        const std::int64_t ends[] = {row.Range.Low, row.Range.High};
        // The ends are widened to 64 bits before stepping past them, so the sum cannot overflow a
        // narrower type. For kBuildJobs, 1 to 64, this gives 0 and 65.
        const std::int64_t past[] = {std::int64_t{row.Range.Low} - 1, std::int64_t{row.Range.High} + 1};
        if (row.Window != TBox::None) {
            const std::unique_ptr<QWidget> window = make(row.Window);
            auto* box = window->findChild<QSpinBox*>(row.Box);
            // Stops the whole test, not just this row, because the next lines read through the
            // pointer.
            ASSERT_NE(box, nullptr) << row.Box;
            EXPECT_EQ(box->minimum(), row.Range.Low);
            EXPECT_EQ(box->maximum(), row.Range.High);
        }
        if (row.Cli) {
            for (const std::int64_t value : ends) {
                EXPECT_EQ(parse(row, std::to_string(value)), "") << value;
            }
            for (const std::int64_t value : past) {
                const std::string message = parse(row, std::to_string(value));
                // Just two fragments are matched, since each option opens its message with its own
                // subject: the range's words, and the start of the quoted value.
                EXPECT_NE(message.find(RangeText(row.Range)), std::string::npos) << message;
                EXPECT_NE(message.find("not '"), std::string::npos) << message;
            }
        }
        if (row.Recipe != nullptr) {
            for (const std::int64_t value : ends) {
                EXPECT_EQ(readRecipe(withValue(row.Recipe, value)), "") << value;
            }
            for (const std::int64_t value : past) {
                // The recipe reader's message is matched whole. For the threshold it is
                // "limits.json, fonts[0].ink.threshold: expected a coverage level from 1 to 255".
                EXPECT_EQ(readRecipe(withValue(row.Recipe, value)),
                          "limits.json, " + std::string(row.Place) + ": expected " + RangeText(row.Range));
            }
        }
    }
}

// The editor refuses a header value out of its range as the command line does.
TEST(LimitWordsTest, ARefusalNamesTheValueWhatItTakesAndTheRange) {
    EXPECT_EQ(RangeText(kThresholds), "a coverage level from 1 to 255");
    // The caller supplies the quotes around the value here, while CheckTextValue below prints its
    // number without them.
    EXPECT_EQ(RefusalText("--jobs", kBuildJobs, "'0'"), "--jobs must be a whole number from 1 to 64, not '0'");
    try {
        // 65536 is one past the high end. The failure on the next line is reached only when
        // nothing was thrown.
        CheckTextValue("gap", 65536, kGapValues);
        ADD_FAILURE() << "took 65536";
    } catch (const EKerravelError& error) {
        EXPECT_STREQ(error.what(), "The gap must be a whole number of pixels from -65535 to 65535, not 65536");
    }
    // The low end itself is taken, so the range is inclusive on the negative side too.
    EXPECT_NO_THROW(CheckTextValue("gap", -65535, kGapValues));
}

}  // namespace
}  // namespace kerravel
