// The header's gap, space advance and default character changed in the editor: steps of the
// history, kept over a fresh render and through a recipe, and followed by the sample line.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fakes.h"
#include "kerravel_json_reader.h"
#include "kerravel_recipe.h"
#include "kerravel_sample.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

// Runs editor commands with scripted dialog answers and reads the gap, space advance and default
// character back from the open document. The fixture tests open a template or a saved font, change
// the values, then follow them through undo, redraws, saving and the sample layout. The history is
// shared state in them, so the number and order of undos matter as much as the values. The last
// two tests leave the editor out and take the same values through the recipe reader, the recipe
// writer and the font maker.
constexpr std::int32_t kMsgFont = 5;           // "msgfont.sft": gap 0, space 3, default character 32
const TTextValues kMsgFontValues{0, 3, 32};

class EditorTextValuesTest : public testing::TEditorFixture {
protected:
    // The answer is queued before the command runs, since NewFont takes its template from the
    // dialogs. A failed ASSERT here leaves this helper, not the test that called it.
    void newTemplate(std::int32_t index) {
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run([&] { editor.NewFont(); }));
        ASSERT_TRUE(editor.CurrentSFT());
    }
    [[nodiscard]] TTextValues values() const { return editor.CurrentSFT()->Header.TextValues(); }
    // A file that cannot be opened gives an empty string and no failure of its own, so the tests
    // assert that the save succeeded before they search the text.
    [[nodiscard]] std::string fileText(const std::string& name) const {
        std::ifstream in(dir.File(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(EditorTextValuesTest, ChangesInTheInformationDialogAreStepsAndARefusedOneIsReported) {
    newTemplate(kMsgFont);
    ASSERT_EQ(values(), kMsgFontValues);
    // From {0, 3, 32} the first answer changes the gap alone and the third the default character
    // alone, which gives two steps with names of their own. The fourth pairs a valid space of 5
    // with the invalid 300, and the document still shows 3 afterwards: a refusal drops the whole
    // set, not just the bad value.
    dialogs.InfoTextValues = {{2, 3, 32}, {2, -1, 32}, {2, 3, 63}, {2, 5, 300}};
    dialogs.Log.clear();
    ASSERT_TRUE(run([&] { editor.ShowInformation(); }));
    EXPECT_EQ(dialogs.InfoTextValuesTaken, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(dialogs.InfoTextValuesShown,
              (std::vector<TTextValues>{{2, 3, 32}, {2, 3, 32}, {2, 3, 63}, {2, 3, 63}}))
        << "a refused change leaves the document as it was";
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{
                               "info:msgfont.sft",
                               "error:The space advance must be a whole number of pixels from 0 to 65535, not -1.",
                               "error:The default character must be a character code from 0 to 255, not 300.",
                           }));
    EXPECT_EQ(values(), (TTextValues{2, 3, 63}));
    EXPECT_EQ(editor.UndoText(), "Change Default Character");
    // Two undos reach the template's values and empty the history, so the two refused answers left
    // no step behind.
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(values(), (TTextValues{2, 3, 32}));
    EXPECT_EQ(editor.UndoText(), "Change Gap");
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(values(), kMsgFontValues);
    EXPECT_FALSE(editor.CanUndo());
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    EXPECT_EQ(values(), (TTextValues{2, 3, 63}));
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorTextValuesTest, SeveralValuesAtOnceAreOneStepAndTheSameValuesNone) {
    newTemplate(kMsgFont);
    // All three values differ from {0, 3, 32}, so the step gets the general name and not that of a
    // single value.
    ASSERT_TRUE(run([&] { editor.SetTextValues({1, 4, 63}); }));
    EXPECT_EQ(editor.UndoText(), "Change Header Values");
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(run([&] { editor.SetTextValues({1, 4, 63}); }));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_FALSE(editor.CanUndo()) << "setting the values the font has is no step";
}

TEST_F(EditorTextValuesTest, ATemplateFontKeepsTheUsersValuesOverAFreshRender) {
    newTemplate(kMsgFont);
    // This puts three steps on the history: the values, the colour pick and the render choice. The
    // first two undos below take back the renders and must leave {1, 6, 63} standing; the third
    // takes back the values themselves.
    ASSERT_TRUE(run([&] { editor.SetTextValues({1, 6, 63}); }));
    ASSERT_TRUE(run([&] { editor.PaletteClick(9); }));
    EXPECT_EQ(values(), (TTextValues{1, 6, 63})) << "a colour pick draws the template again";
    TRenderChoices choices = editor.RenderChoices();
    choices.Options.MetricHeight = true;
    ASSERT_TRUE(run([&] { editor.SetRenderChoices(choices); }));
    EXPECT_EQ(values(), (TTextValues{1, 6, 63}));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(values(), (TTextValues{1, 6, 63}));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(values(), kMsgFontValues);
    // Back to the template's own: no longer the user's, so a render keeps the template's.
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    ASSERT_TRUE(run([&] { editor.SetTextValues(kMsgFontValues); }));
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_EQ(values(), kMsgFontValues);
}

TEST_F(EditorTextValuesTest, AFontFromAFileIsSavedWithTheValues) {
    testing::WriteFontFixture(path("in.sft"), 8, false);
    ASSERT_TRUE(run([&] { editor.LoadFont(path("in.sft")); }));
    const TTextValues loaded = values();
    // The gap is set relative to the loaded one, so it is a change whatever the fixture file
    // holds.
    ASSERT_TRUE(run([&] { editor.SetTextValues({loaded.Gap + 2, 9, 66}); }));
    ASSERT_TRUE(run([&] { editor.SaveFont(); }));
    const auto saved = TSFTFile::CreateFromFile(path("in.sft"));
    EXPECT_EQ(saved->Header.TextValues(), (TTextValues{loaded.Gap + 2, 9, 66}));
    EXPECT_EQ(saved->Header.HeaderParam1(), loaded.Gap + 2) << "the same bytes, +8";
    // The file on disk now holds the changed values, so undoing past the save makes the document
    // differ from it and count as modified again.
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(values(), loaded);
    EXPECT_TRUE(editor.Modified());
}

TEST_F(EditorTextValuesTest, TheSampleLineFollowsTheGap) {
    newTemplate(kMsgFont);
    const std::vector<std::int32_t> codes{'a', 'b', 'c'};
    const TSampleLayout before = LayoutSample(*editor.CurrentSFT(), codes);
    ASSERT_TRUE(run([&] { editor.SetTextValues({2, 3, 32}); }));
    const TSampleLayout after = LayoutSample(*editor.CurrentSFT(), codes);
    // The gap goes from 0 to 2 while the other values stay, and it is added after the last
    // character too: three characters give 6 more pixels. The second piece has one gap before it
    // and moves by 2, the third has two and moves by 4.
    EXPECT_EQ(after.Width, before.Width + 3 * 2) << "each character's width plus the gap";
    ASSERT_EQ(after.Pieces.size(), 3u);
    EXPECT_EQ(after.Pieces[1].Left, before.Pieces[1].Left + 2);
    EXPECT_EQ(after.Pieces[2].Left, before.Pieces[2].Left + 4);
}

TEST_F(EditorTextValuesTest, ARecipeKeepsTheValuesThatDifferFromTheTemplatesAndOpensThemAsTheUsers) {
    newTemplate(kMsgFont);
    // Gap and default character leave the template's 0 and 32, while the space stays at its 3.
    // That is why two members are expected in the file and the third is not.
    ASSERT_TRUE(run([&] { editor.SetTextValues({1, 3, 63}); }));
    dialogs.FileAnswers.push_back(dir.File("msg.json"));
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    const std::string text = fileText("msg.json");
    EXPECT_NE(text.find("\"header\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"gap\": 1"), std::string::npos) << text;
    EXPECT_NE(text.find("\"defaultChar\": 63"), std::string::npos) << text;
    EXPECT_EQ(text.find("\"space\""), std::string::npos) << "the template's own space advance is not written";

    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    // Another template takes the document's place first, so the values seen after loading must
    // come from the recipe and not from the font that was open.
    newTemplate(0);
    ASSERT_TRUE(run([&] { editor.LoadFontRecipe(dir.File("msg.json")); }));
    EXPECT_EQ(values(), (TTextValues{1, 3, 63}));
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_EQ(values(), (TTextValues{1, 3, 63})) << "the user's values, over a render too";

    // Without values of its own, a recipe writes none.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    newTemplate(kMsgFont);
    dialogs.FileAnswers.push_back(dir.File("plain.json"));
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    EXPECT_EQ(fileText("plain.json").find("\"header\""), std::string::npos);
}

TEST(RecipeTextValues, ReadWithTheTemplatesValuesForThoseLeftOutAndWrongOnesNamed) {
    // The header text is spliced in raw, so a case can pass something that is no object at all.
    // Template 5 is kMsgFont, whose 0, 3 and 32 stand in for members left out: {"space": 4} reads
    // as {0, 4, 32}.
    const auto read = [](const std::string& header) {
        return RecipeFromJson(
            ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 5, "header": )" + header + "}]}"), "");
    };
    const TRecipe some = read(R"({"space": 4})");
    ASSERT_EQ(some.Fonts.size(), 1u);
    EXPECT_EQ(some.Fonts[0].Request.TextValues, (TTextValues{0, 4, 32}));
    EXPECT_FALSE(read(R"({"gap": 0, "defaultChar": 32})").Fonts[0].Request.TextValues)
        << "the template's own values are none of the user's";
    // A gap may be negative; 0 and 255 are the outermost values allowed for the space and the
    // default character.
    EXPECT_EQ(read(R"({"gap": -2, "space": 0, "defaultChar": 255})").Fonts[0].Request.TextValues,
              (TTextValues{-2, 0, 255}));

    // The numbers lie one step outside their ranges. A string in place of a number gets the same
    // message as a number out of range, and a member name that is not known is an error, not
    // skipped.
    const struct {
        const char* Header;
        const char* Message;
    } wrong[] = {
        {"[]", "fonts[0].header: expected an object"},
        {R"({"space": -1})", "fonts[0].header.space: expected a whole number of pixels from 0 to 65535"},
        {R"({"gap": 65536})", "fonts[0].header.gap: expected a whole number of pixels from -65535 to 65535"},
        {R"({"defaultChar": 256})", "fonts[0].header.defaultChar: expected a character code from 0 to 255"},
        {R"({"defaultChar": "?"})", "fonts[0].header.defaultChar: expected a character code from 0 to 255"},
        {R"({"default": 63})", "fonts[0].header.default: unknown member"},
    };
    for (const auto& c : wrong) {
        try {
            (void)read(c.Header);
            // Without this a wrong header that was read without complaint would pass the test, as
            // the check on the message runs only after a throw.
            ADD_FAILURE() << "read: " << c.Header;
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Header;
        }
    }
}

TEST(RecipeTextValues, AFontMadeFromTheRecipeHasThem) {
    testing::TTempDir dir;
    TFontJob job;
    job.Request.TemplateIndex = kMsgFont;
    // None of the three equals the template's value, so none can come out right by falling back on
    // the template. The values are checked once after the file is read and again in the font made
    // from it.
    job.Request.TextValues = TTextValues{2, 7, 63};
    job.OutPath = dir.File("msgfont.sft");
    SaveRecipe(TRecipe{{job}}, dir.File("set.json"));
    const TRecipe loaded = LoadRecipe(dir.File("set.json"));
    ASSERT_EQ(loaded.Fonts.size(), 1u);
    EXPECT_EQ(loaded.Fonts[0].Request.TextValues, job.Request.TextValues);
    testing::TFakeTextRenderer renderer;
    const TMadeFont made = MakeFont(loaded.Fonts[0], renderer);
    EXPECT_EQ(made.Document->Header.TextValues(), (TTextValues{2, 7, 63}));
}

}  // namespace
}  // namespace kerravel
