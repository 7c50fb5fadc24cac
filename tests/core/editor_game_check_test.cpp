// The editor and what the games trip over: Check lists it in the Information dialog and says how
// much, Save warns of it, Remove Characters keeps the last character and asks before the default
// one, and Include Palette keeps the image header's other flags.

#include <gtest/gtest.h>

#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fakes.h"
#include "kerravel_game_check.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TByteBuilder;
using testing::WriteAll;

// The tests open a small font built byte by byte, or make a template font that has no findings,
// then run a command and compare the notice, the dialog log and, after a save, the file itself.
// Both helpers clear dialogs.Log last, so an expected log holds only what the tested command asked
// or reported. Expected findings come from CheckFontForGames, the same check the editor is
// measured against, so their wording is not repeated here.
constexpr std::int32_t kMsgFont = 5;  // text set, default character 32

class EditorGameCheckTest : public testing::TEditorFixture {
protected:
    // The font goes through a real file because the tests compare saved bytes with the ones
    // written here. The name is the same each time, so a second open replaces the earlier file.
    void open(const testing::TBytes& bytes) {
        WriteAll(path("game.sft"), bytes);
        ASSERT_TRUE(run([this] { editor.OpenFontPath(path("game.sft")); }));
        dialogs.Log.clear();
    }
    void newTemplate(std::int32_t index) {
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run([this] { editor.NewFont(); }));
        dialogs.Log.clear();
    }
};

// Codes 65 and 66, the default character 63 in no table, and 66 in a second table.
testing::TBytes trippingFont(std::int32_t flags = 0) {
    TByteBuilder bytes;
    bytes.SFTHeader(2, 0, 8, 63).Table(65, 66, {0, 2, 2, 2}).Table(66, 66, {0, 1}).BMHeader(flags, 1, 8).Image(4, 2, 1);
    // The palette's bytes are added only when the flags announce them, which keeps header and data
    // in agreement. With flags 1 the font ends after its image, with 3 a palette follows.
    if ((flags & TBMHeader::kPaletteFollows) != 0) {
        bytes.Palette(5);
    }
    return bytes.Data;
}

// Check and Information use the same dialog but hand it different reports: Check the findings,
// Information the report of the render, which is empty for a font opened from a file.
TEST_F(EditorGameCheckTest, CheckListsTheFindingsInInformationAndCountsThemInTheStatusBar) {
    open(trippingFont());
    dialogs.InfoSelections.push_back({});
    ASSERT_TRUE(run([this] { editor.CheckForGames(); }));
    EXPECT_EQ(editor.Notice(), "Check: 2 problems a game trips over in game.sft");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"info:" + path("game.sft")});
    ASSERT_EQ(dialogs.InfoReports.size(), 1U);
    std::vector<std::string> expected;
    for (const TGameFinding& finding : CheckFontForGames(*editor.CurrentSFT())) {
        expected.push_back(finding.Text);
    }
    // Fixes the number apart from the checker's wording, so that two empty lists could not pass as
    // equal.
    ASSERT_EQ(expected.size(), 2U);
    EXPECT_EQ(ReportLines(dialogs.InfoReports[0]), expected);
    // Information alone shows the render's report, as before.
    ASSERT_TRUE(run([this] { editor.ShowInformation(); }));
    ASSERT_EQ(dialogs.InfoReports.size(), 2U);
    EXPECT_TRUE(ReportLines(dialogs.InfoReports[1]).empty());

    // The other side of the check: with no findings the notice says so in words instead of
    // counting 0, and the report stays empty.
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([this] { editor.CheckForGames(); }));
    EXPECT_EQ(editor.Notice(), "Check: nothing a game trips over in msgfont.sft");
    EXPECT_TRUE(ReportLines(dialogs.InfoReports.back()).empty());
}

// The warning goes into the notice and not into a box, and it does not hold the save back.
TEST_F(EditorGameCheckTest, SaveWarnsOfWhatAGameTripsOverAndSavesAllTheSame) {
    open(trippingFont());
    ASSERT_TRUE(run([this] { editor.SaveFont(); }));
    const std::vector<TGameFinding> findings = CheckFontForGames(*editor.CurrentSFT());
    // Only the first finding is quoted and the rest are counted, so two findings give "and 1
    // more".
    EXPECT_EQ(editor.Notice(), "Saved " + path("game.sft") + "; careful, a game trips over it: " +
                                   findings.front().Text + " (and 1 more: View > Check lists them)");
    // An unedited font is written back byte for byte, problems included.
    EXPECT_EQ(testing::ReadAll(path("game.sft")), trippingFont());
    EXPECT_TRUE(dialogs.Log.empty());

    newTemplate(kMsgFont);
    dialogs.FileAnswers.push_back(path("msgfont.sft"));
    ASSERT_TRUE(run([this] { editor.SaveFont(); }));
    EXPECT_EQ(editor.Notice(), "Saved " + path("msgfont.sft"));
}

TEST_F(EditorGameCheckTest, RemoveCharactersKeepsTheLastCharacter) {
    open(trippingFont());
    // 65 and 66 are all the codes in both tables, so removing them would leave the font without a
    // character. The command refuses as a whole instead of removing one of them.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{65, 66});
    EXPECT_FALSE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"removechars:" + path("game.sft"),
                                                     "error:" + std::string(kLastCharacterText) + "."}));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CurrentSFT()->Tables.Count(), 2);
}

TEST_F(EditorGameCheckTest, RemovingTheDefaultCharacterAsksFirst) {
    newTemplate(kMsgFont);
    const std::string question =
        "confirm:Character 32 is the font's default character (font header +16): the games draw it for every "
        "character the font lacks, and without it draw nothing there.\n\nRemove it all the same?";
    // No and Cancel must act alike: the question is asked, nothing is removed and no step is
    // recorded.
    for (const TConfirmAnswer answer : {TConfirmAnswer::No, TConfirmAnswer::Cancel}) {
        // 33 could go without a question, but it was picked together with 32, so a refusal keeps
        // both.
        dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{32, 33});
        dialogs.ConfirmAnswers.push_back(answer);
        ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
        EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"removechars:msgfont.sft", question}));
        EXPECT_FALSE(editor.CanUndo());
        EXPECT_EQ(editor.CurrentSFT()->Tables.Get(0).FirstChar, 32);
        dialogs.Log.clear();
    }
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{32, 33});
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    // With 32 and 33 gone the first table begins at 34, which shows that removing characters from
    // the front of a range moves FirstChar.
    EXPECT_EQ(editor.CurrentSFT()->Tables.Get(0).FirstChar, 34);
    EXPECT_EQ(editor.UndoText(), "Remove Characters");
    // Other characters go without a question.
    dialogs.Log.clear();
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{34});
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"removechars:msgfont.sft"});
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// Flags 3: a palette follows and the transparent colour is valid. Both stay as the games read them.
TEST_F(EditorGameCheckTest, FlagsThreeAreReadResavedAndIncludedAsTheGamesReadThem) {
    open(trippingFont(3));
    EXPECT_TRUE(editor.CurrentSFT()->BMHeader.PaletteFollows());
    // Bit 1 is already set, so there is nothing to include. The command gives a notice and leaves
    // the document unmodified.
    ASSERT_TRUE(run([this] { editor.IncludePalette(); }));
    EXPECT_EQ(editor.Notice(), "game.sft already carries a palette");
    EXPECT_FALSE(editor.Modified());
    ASSERT_TRUE(run([this] { editor.SaveFont(); }));
    EXPECT_EQ(testing::ReadAll(path("game.sft")), trippingFont(3));

    // Include Palette sets bit 1 and keeps bit 0.
    open(trippingFont(1));
    ASSERT_TRUE(run([this] { editor.IncludePalette(); }));
    // 1 | 2 = 3. Writing a plain 2 would lose bit 0, and with it the valid transparent colour.
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 3);
    EXPECT_EQ(editor.CurrentSFT()->Palette, editor.Palette());
    ASSERT_TRUE(run([this] { editor.SaveFont(); }));
    // Read back from disk, since the flag and the palette's bytes must both reach the file.
    const auto saved = TSFTFile::CreateFromFile(path("game.sft"));
    EXPECT_EQ(saved->BMHeader.PaletteIncluded(), 3);
    EXPECT_EQ(saved->Palette, editor.Palette());
    // Saving does not end the history. The undo goes back past the save and leaves the flags as
    // they were opened, at 1.
    ASSERT_TRUE(run([this] { editor.Undo(); }));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 1);
}

}  // namespace
}  // namespace kerravel
