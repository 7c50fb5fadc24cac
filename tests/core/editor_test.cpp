// The document commands of the editor, driven without a window through scripted dialogs, drawing
// with a renderer of made-up metrics.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <ostream>
#include <stdexcept>

#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_fakes.h"
#include "kerravel_game_check.h"
#include "kerravel_palette.h"
#include "kerravel_registry.h"
#include "kerravel_templates.h"
#include "lec_errors.h"
#include "lec_test_support.h"
#include "palette_fixtures.h"

namespace kerravel {
namespace {

using testing::TCountingView;
using testing::TFakeFontTools;
using testing::TFakeTextRenderer;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteBytes;
using testing::WriteCMPFixture;
using testing::WriteFontFixture;

// Both constants are the answers scripted for the New dialog and later the values expected in
// TemplateIndex. A document that came from a file has TemplateIndex -1 instead, which is how the
// tests tell the two kinds apart.
constexpr std::int32_t kMsgFont = 5;     // "msgfont.sft", text set
constexpr std::int32_t kAmmoFont = 0;    // "amonums.sft", digit set
const std::string& kFace = testing::kFakeFace;

// The helpers here bring the editor into a starting state and then clear the dialog log, so that a
// test can compare the log exactly with what its own command asked. They use ASSERT macros, and a
// failed ASSERT returns from the helper alone: the calling test still runs on after it, with the
// failure recorded.
class EditorTest : public testing::TEditorFixture {
protected:
    using TEditorFixture::run;
    // Runs a parameterless command through RunCommand, as the window would. The result is false
    // when the command threw and the runner showed its error, and true otherwise, also for a
    // command the user cancelled. The using-declaration above is needed because this overload
    // would otherwise hide the base's run that takes a callable.
    bool run(void (TEditor::*command)()) {
        return editor.RunCommand([&] { (editor.*command)(); });
    }

    // Makes a template document through the New command and leaves it modified, since a fresh
    // template counts as unsaved. When the open document has changes, a No must be queued in
    // ConfirmAnswers first, because NewFont asks about them before it shows the template dialog.
    void newTemplate(std::int32_t index) {
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run(&TEditor::NewFont));
        // A cancelled New also makes run return true, so the document itself has to be checked.
        ASSERT_TRUE(editor.CurrentSFT());
        dialogs.Log.clear();
        dialogs.FileRequests.clear();
    }

    // Saved under another name, so the document counts as unchanged.
    void saveAside() {
        // The save goes through the real command and leaves its traces: Title and SavePath name
        // aside.sft, that file heads the recent files, and LastSaveFont holds the test folder. The
        // document keeps its TemplateIndex, so a font or colour change still renders it again.
        dialogs.FileAnswers.push_back(path("aside.sft"));
        ASSERT_TRUE(run(&TEditor::SaveFontAs));
        ASSERT_FALSE(editor.Modified());
        dialogs.Log.clear();
        dialogs.FileRequests.clear();
    }

    // Opens a font through the Open dialog and leaves it unmodified, with its folder in
    // LastOpenFont and its path first in the recent files. As with newTemplate, a document with
    // changes needs a No queued beforehand.
    void openFont(const std::string& path) {
        dialogs.FileAnswers.push_back(path);
        ASSERT_TRUE(run(&TEditor::OpenFont));
        dialogs.Log.clear();
        dialogs.FileRequests.clear();
    }
};

// ---- pure rules ------------------------------------------------------------------------------

struct PlacementCase {
    // Stored goes into the settings before the call. Expected is compared twice, with the returned
    // placement and with the settings, because the clamped values are written back.
    TPlacement Stored;
    std::int32_t ScreenWidth;
    std::int32_t ScreenHeight;
    TPlacement Expected;
};

// GoogleTest finds this function by argument-dependent lookup and prints a failing row with it.
// Without it the row would appear as raw bytes. It has to stay in the namespace of PlacementCase
// to be found.
void PrintTo(const PlacementCase& c, std::ostream* os) {
    *os << "stored " << c.Stored.Left << "," << c.Stored.Top << " " << c.Stored.Width << "x" << c.Stored.Height
        << " on " << c.ScreenWidth << "x" << c.ScreenHeight;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

// Eight checks for each row: four on what ClampPlacement returns and four on the settings it was
// given. A clamp that returned the right place but left the old numbers stored would pass the
// first four and fail the rest.
TEST_P(PlacementTest, ClampsAndWritesBack) {
    const PlacementCase& c = GetParam();
    TSettings settings;
    settings.FormLeft = c.Stored.Left;
    settings.FormTop = c.Stored.Top;
    settings.FormWidth = c.Stored.Width;
    settings.FormHeight = c.Stored.Height;
    const TPlacement placement = ClampPlacement(settings, c.ScreenWidth, c.ScreenHeight);
    EXPECT_EQ(placement.Left, c.Expected.Left);
    EXPECT_EQ(placement.Top, c.Expected.Top);
    EXPECT_EQ(placement.Width, c.Expected.Width);
    EXPECT_EQ(placement.Height, c.Expected.Height);
    EXPECT_EQ(settings.FormLeft, c.Expected.Left);
    EXPECT_EQ(settings.FormTop, c.Expected.Top);
    EXPECT_EQ(settings.FormWidth, c.Expected.Width);
    EXPECT_EQ(settings.FormHeight, c.Expected.Height);
}

// The design size, and a 1024 x 768 screen's room beside it.
constexpr std::int32_t kW = kDesignFormWidth;
// Rows are written in terms of the design size, so they hold when it changes within limits: the
// row with 1024 x 300 keeps its height, for example, which needs a design height of at most 300.
constexpr std::int32_t kH = kDesignFormHeight;

// The size is settled first and the position is then moved so that the window fits. A left of 900
// with width kW becomes 1024 - kW, while a width of 1024 leaves 0 as the one left that fits and
// keeps the top of 10. The row with 2147483647 guards the arithmetic: 300 plus that width does not
// fit in 32 bits, so the size has to be cut before an edge is computed from it.
INSTANTIATE_TEST_SUITE_P(Screen1024x768, PlacementTest,
                         ::testing::Values(PlacementCase{{0, 0, 100, 50}, 1024, 768, {0, 0, kW, kH}},
                                           PlacementCase{{-40, -16, kW, kH}, 1024, 768, {0, 0, kW, kH}},
                                           PlacementCase{{900, 10, kW, kH}, 1024, 768, {1024 - kW, 10, kW, kH}},
                                           PlacementCase{{0, 600, kW, kH}, 1024, 768, {0, 768 - kH, kW, kH}},
                                           PlacementCase{{-40, -40, 1200, 1000}, 1024, 768, {0, 0, 1024, 768}},
                                           PlacementCase{{50, 60, 500, 400}, 1024, 768, {50, 60, 500, 400}},
                                           PlacementCase{{300, 200, 2147483647, 2147483647}, 1024, 768,
                                                         {0, 0, 1024, 768}},
                                           PlacementCase{{900, 10, 1024, 300}, 1024, 768, {0, 10, 1024, 300}},
                                           PlacementCase{{5, 5, 20000, 20000}, 1024, 768, {0, 0, 1024, 768}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& row) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // the row's index serves as its name: the first row is Case0.
                             return "Case" + std::to_string(row.index);
                         });

// A screen smaller than the design size: the window keeps that size and starts off the screen's
// left and top.
INSTANTIATE_TEST_SUITE_P(Screen200x100, PlacementTest,
                         ::testing::Values(PlacementCase{{0, 0, 100, 50}, 200, 100, {200 - kW, 100 - kH, kW, kH}},
                                           PlacementCase{{10, 10, 5000, 5000}, 200, 100,
                                                         {200 - kW, 100 - kH, kW, kH}}),
                         [](const ::testing::TestParamInfo<PlacementCase>& row) {
                             // Case0 occurs here too without a clash, as the instantiation name
                             // Screen200x100 is part of the full test name.
                             return "Case" + std::to_string(row.index);
                         });

// On a first start the stored position is not used: the window is sized from the screen and
// centred on it. The rows cover a small, a large, a narrow and a tiny screen, and the call has to
// clear FirstStart so that the next one clamps the stored values.
TEST(FirstStartPlacementTest, CentredAtAComfortableSizeThatTheScreenHolds) {
    struct Row {
        std::int32_t ScreenWidth, ScreenHeight;
        TPlacement Expected;
    };
    // On 1280 x 800 the left is (1280 - 900) / 2 = 190 and the top (800 - 600) / 2 = 100. On 1920
    // x 1080 the expected size is 60 percent of the width, 1152, and 65 percent of the height,
    // 702, which gives (1920 - 1152) / 2 = 384 and (1080 - 702) / 2 = 189. The last row has
    // negative positions, aligned to the right and bottom edges instead of centred.
    const Row rows[] = {
        {1280, 800, {190, 100, 900, 600}},   // the first-start size
        {1920, 1080, {384, 189, 1152, 702}},  // a share of a large screen
        {800, 500, {0, 0, 800, 500}},        // never beyond the screen
        {200, 100, {200 - kW, 100 - kH, kW, kH}},  // nor below the design size
    };
    for (const Row& row : rows) {
        TSettings settings;
        settings.FirstStart = true;
        const TPlacement placement = ClampPlacement(settings, row.ScreenWidth, row.ScreenHeight);
        // The rows share one test body, so each check carries the screen size to tell which row
        // failed.
        const std::string on = std::to_string(row.ScreenWidth) + "x" + std::to_string(row.ScreenHeight);
        EXPECT_EQ(placement.Left, row.Expected.Left) << on;
        EXPECT_EQ(placement.Top, row.Expected.Top) << on;
        EXPECT_EQ(placement.Width, row.Expected.Width) << on;
        EXPECT_EQ(placement.Height, row.Expected.Height) << on;
        EXPECT_FALSE(settings.FirstStart) << "placed once: the window's own moves count from now on";
        // The chosen size is stored at once, so a later call that finds FirstStart false starts
        // from it.
        EXPECT_EQ(settings.FormWidth, row.Expected.Width) << on;
    }
}

// The last character alone decides: a full stop is added when it sorts after '.', which is 0x2E.
// Letters and digits do, '/' at 0x2F just does, while '-' at 0x2D and '!' at 0x21 do not. A text
// that already ends in '.' compares equal and gets no second one.
TEST(ErrorReportTest, AppendsAFullStopAfterCharactersSortingAfterIt) {
    EXPECT_EQ(ErrorReportText("Read beyond end of file"), "Read beyond end of file.");
    EXPECT_EQ(ErrorReportText("'x' is not a valid integer value"), "'x' is not a valid integer value.");
    EXPECT_EQ(ErrorReportText("Image index is out of bounds: 0"), "Image index is out of bounds: 0.");
    EXPECT_EQ(ErrorReportText("Already ends."), "Already ends.");
    EXPECT_EQ(ErrorReportText("Stop!"), "Stop!");     // '!' sorts before '.'
    EXPECT_EQ(ErrorReportText("dash-"), "dash-");     // so does '-'
    EXPECT_EQ(ErrorReportText("/a/b/"), "/a/b/.");    // '/' sorts after it
    // An empty text has no last character to compare and must stay empty, not turn into a lone
    // full stop.
    EXPECT_EQ(ErrorReportText(""), "");
}

// ---- the command runner ----------------------------------------------------------------------

TEST_F(EditorTest, RunnerTurnsEachErrorKindIntoItsMessage) {
    // Throw stands for a command that fails, and Logged is the one line the dialogs should then
    // hold, made of the kind of dialog and its text.
    struct Case {
        std::function<void()> Throw;
        std::string Logged;
    };
    // ECannotOpen and ECannotSave are shown as plain messages and keep their text without a full
    // stop. The other exceptions become error reports, whose text gets the stop described by
    // ErrorReportText. The row for std::bad_alloc expects fixed words, as the text of its what()
    // differs between standard libraries.
    const Case cases[] = {
        {[] { throw ECannotOpen("font.sft"); }, "message:Cannot open font.sft"},
        {[] { throw ECannotSave("font.sft"); }, "message:Cannot save font.sft"},
        {[] { throw ECannotSave("font.sft", "Permission denied"); }, "message:Cannot save font.sft: Permission denied"},
        {[] { throw EReadError(); }, "error:Read beyond end of file."},
        {[] { throw EListError("Image index is out of bounds: 0"); }, "error:Image index is out of bounds: 0."},
        {[] { throw EConvertError("'' is not a valid integer value"); }, "error:'' is not a valid integer value."},
        {[] { throw std::bad_alloc(); }, "error:Out of memory."},
        {[] { throw std::runtime_error("Stream write error"); }, "error:Stream write error."},
    };
    for (const Case& c : cases) {
        dialogs.Log.clear();
        // False is the runner's word that the command failed. The exception must not leave run, or
        // the test would end here instead of at the next row.
        EXPECT_FALSE(run(c.Throw));
        EXPECT_EQ(dialogs.Log, std::vector<std::string>{c.Logged});
    }
    dialogs.Log.clear();
    // The opposite case: a command that returns normally gives true and shows no dialog.
    EXPECT_TRUE(run([] {}));
    EXPECT_TRUE(dialogs.Log.empty());
}

// Follows a failing Open through its three stages, which are the save prompt, the file dialog and
// the reading. Reading fails last, after the user has already answered No, and the editor must
// still hold the old document with its changes.
TEST_F(EditorTest, OpeningAMissingFileShowsOneMessageAndKeepsTheDocument) {
    WriteFontFixture(path("first.sft"), 8, false);
    openFont(path("first.sft"));
    // The address is kept to show later that the document object was not replaced, even by an
    // equal one.
    const TSFTFile* before = editor.CurrentSFT();
    const std::string folderBefore = settings.LastOpenFont;
    ASSERT_TRUE(run(&TEditor::IncludePalette));  // a change; the save prompt answers No
    ASSERT_TRUE(editor.Modified());

    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.FileAnswers.push_back(path("missing.sft"));
    EXPECT_FALSE(run(&TEditor::OpenFont));
    // The exact log also fixes the order: the prompt comes before the file dialog, and the message
    // names the file without its folder.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"confirm:Save changes to first.sft?", "open:Open LucasArts Font",
                                                    "message:Cannot open missing.sft"}));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_EQ(editor.Title(), "Kerravel - first.sft");
    // Answering No gives the changes up only if the new document arrives. As it did not, they
    // still count as unsaved.
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(settings.LastOpenFont, folderBefore);
    EXPECT_EQ(settings.RecentFiles[0], path("first.sft"));
    // The second slot is empty, so the failed path was not added below the good one either.
    EXPECT_EQ(settings.RecentFiles[1], "");
}

// The window's open errors are the command line's: the file, and what is wrong with it.
TEST_F(EditorTest, AFontThatCannotBeReadIsAnErrorReportNamingTheFileAndWhatIsWrong) {
    // The byte strings that contain zeros are built with an explicit length, since a string made
    // from the literal alone would end at its first zero. The last one adds up to 8 + 12 + 4 + 16
    // + 4 = 44 bytes, the number its message reports.
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Shown;
    } cases[] = {
        {"short.sft", "SFNT", "error:short.sft ends after 4 bytes, inside the font header."},
        {"strip.sft", std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16),
         "error:strip.sft is not an SFT font: it starts with '\\x89PNG\\r\\n\\x1A\\n\\x00\\x00\\x00\\rIHDR'"},
        {"notes.sft", "some text, not a font\n", "error:notes.sft is not an SFT font: it starts with 'some text, not a font\\n'"},
        {"tables.sft", std::string("SFNT\x0A\0\0\0", 8) + std::string(12, '\0') + std::string("\x04\0\0\0", 4) +
                           std::string(16, '\0') + std::string("\x20\0\x7E\0", 4),
         "error:tables.sft ends after 44 bytes, inside table 0."},
    };
    for (const auto& c : cases) {
        WriteBytes(path(c.Name), c.Bytes);
        dialogs.FileAnswers.push_back(path(c.Name));
        EXPECT_FALSE(run(&TEditor::OpenFont)) << c.Name;
        // The log's last entry is the report, after the entry of the open dialog. The two reports
        // that quote the file's beginning end in a quote mark, which sorts before '.', so they get
        // no full stop.
        EXPECT_EQ(dialogs.Log.back(), c.Shown);
        // No document was open before, and a font that failed halfway through reading must not
        // become one.
        EXPECT_FALSE(editor.CurrentSFT());
        EXPECT_EQ(editor.Title(), "Kerravel");
    }
}

// A font file can be well formed and still have no image to show. Open then fails at the picture,
// after the file was read, and what was on screen has to survive that.
TEST_F(EditorTest, AFontWithoutImageIsReportedAndThePictureStays) {
    WriteFontFixture(path("shown.sft"), 8, false);
    openFont(path("shown.sft"));
    // With auto this is a copy and not a reference, so it keeps the old picture even if the
    // editor's own changes.
    const auto pictureBefore = editor.Picture();
    TSFTFile empty;
    // An image count of zero makes the lookup of image 0 fail, and that list error is the text
    // reported below.
    empty.BMHeader.SetNumImages(0);
    empty.SaveToFile(path("empty.sft"));

    dialogs.FileAnswers.push_back(path("empty.sft"));
    EXPECT_FALSE(run(&TEditor::OpenFont));
    EXPECT_EQ(dialogs.Log.back(), "error:Image index is out of bounds: 0.");
    // Both pictures are tested before they are dereferenced in the next line. Comparing their
    // bytes then shows that the shown content stayed the same.
    ASSERT_TRUE(editor.Picture() && pictureBefore);
    EXPECT_EQ(editor.Picture()->Bytes, pictureBefore->Bytes);
    EXPECT_EQ(settings.RecentFiles[0], path("shown.sft"));
}

// ---- start and close -------------------------------------------------------------------------

TEST_F(EditorTest, StartsWithTheDefaultPaletteWhiteAndTheStoredFontInRegularStyle) {
    // The stored style is set to bold and italic on purpose: the start takes the name and size
    // from the settings but must begin in regular style.
    settings.FontBold = true;
    settings.FontItalic = true;
    editor.FormCreate();
    EXPECT_EQ(editor.Palette(), DefaultPalette());
    EXPECT_EQ(editor.SelectedColor(), 255);
    EXPECT_EQ(editor.Font().Name, kFace);
    EXPECT_EQ(editor.Font().Size, 12);
    EXPECT_FALSE(editor.Font().Bold);
    EXPECT_FALSE(editor.Font().Italic);
    EXPECT_EQ(editor.FontStatus(), kFace + ", 12 Point");
    EXPECT_EQ(editor.Title(), "Kerravel");
    EXPECT_EQ(editor.PaletteSource(), "uicolormap.cmp");
    EXPECT_FALSE(editor.Modified());
    EXPECT_FALSE(editor.CurrentSFT());
    // At least one notice is enough here. The exact notices of a start and their order are checked
    // in EachChangeIsToldOnceInTheOrderTheWindowShowsIt.
    EXPECT_GE(view.Palettes, 1);
    EXPECT_GE(view.Recents, 1);
}

// Closing writes the font's name and size but leaves the stored style alone. To show this, the
// stored pair is bold and not italic while the current font is both, so a written style would turn
// FontItalic true.
TEST_F(EditorTest, CloseStoresPlacementAndFontButNotTheStyle) {
    settings.FontBold = true;
    dialogs.FontAnswers.push_back(TChosenFont{"Other Face", 20, true, true});
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    // The first argument says whether the window is maximized. When it is not, the four numbers of
    // the placement are stored as they come.
    editor.FormClose(false, {11, 22, 444, 333});
    EXPECT_EQ(settings.FormLeft, 11);
    EXPECT_EQ(settings.FormTop, 22);
    EXPECT_EQ(settings.FormWidth, 444);
    EXPECT_EQ(settings.FormHeight, 333);
    EXPECT_FALSE(settings.FormMaximized);
    EXPECT_EQ(settings.FontName, "Other Face");
    EXPECT_EQ(settings.FontSize, 20);
    EXPECT_TRUE(settings.FontBold);
    EXPECT_FALSE(settings.FontItalic);

    // A marker value: the maximized close must record that state and keep the earlier placement,
    // so that the window can return to it. The 5 has to survive, and so does the width of 444 from
    // the first close, not the 99 and 999 passed now.
    settings.FormLeft = 5;
    editor.FormClose(true, {99, 99, 999, 999});
    EXPECT_TRUE(settings.FormMaximized);
    EXPECT_EQ(settings.FormLeft, 5);
    EXPECT_EQ(settings.FormWidth, 444);
}

// The view hears of a change through single notices, and this test fixes both which ones a command
// sends and their order. Comparing the whole list catches a missing notice, a doubled one and a
// swapped pair alike.
TEST_F(EditorTest, EachChangeIsToldOnceInTheOrderTheWindowShowsIt) {
    WriteFontFixture(path("plain.sft"), 8, false);
    WriteCMPFixture(path("colors.cmp"), 0x22);
    using C = TEditorChange;
    // Told is the complete list expected from Do. An empty one means that the command must stay
    // silent, as for a setting that already has the value.
    struct Step {
        const char* What;
        std::function<void()> Do;
        std::vector<TEditorChange> Told;
    };
    // The steps share one editor, so their order matters: Reopen needs no answer to a prompt
    // because Save came just before it, and it sends Selection because a character was picked
    // earlier. A colour click tells of a new picture and report for a template, but gives only its
    // notice once a loaded font is open. Each step queues its dialog answers itself, at the moment
    // it runs.
    const Step steps[] = {
        {"start", [&] { editor.FormCreate(); }, {C::Palette, C::Status, C::RecentFiles, C::Title}},
        {"New", [&] { dialogs.TemplateAnswers.push_back(kMsgFont); editor.NewFont(); }, {C::Title, C::Picture, C::Report}},
        // One colour in every entry: the picked one is the background's, which the notice says.
        {"palette file", [&] { editor.LoadPalette(path("colors.cmp")); },
         {C::Palette, C::RecentFiles, C::Status, C::Picture, C::Notice}},
        {"Change Font on a template",
         [&] { dialogs.FontAnswers.push_back(TChosenFont{kFace, 9, false, false}); editor.ChangeFont(); },
         {C::Status, C::Picture, C::Report}},
        {"colour click on a template", [&] { editor.PaletteClick(3); }, {C::Notice, C::Picture, C::Report}},
        {"Open", [&] { dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
                       // The template document is modified at this point, so the No queued with
                       // the file's path is needed to get past the save prompt.
                       dialogs.FileAnswers.push_back(path("plain.sft")); editor.OpenFont(); },
         {C::Title, C::Picture, C::Report, C::RecentFiles}},
        {"colour click on a loaded font", [&] { editor.PaletteClick(4); }, {C::Notice}},
        {"Include Palette", [&] { editor.IncludePalette(); }, {C::Notice}},
        {"a character picked", [&] { editor.SelectChar({0, 1}); }, {C::Selection}},
        {"the same character again", [&] { editor.SelectChar({0, 1}); }, {}},
        {"Save", [&] { editor.SaveFont(); }, {C::Notice}},
        {"Reopen drops the pick", [&] { editor.RecentFileClick(path("plain.sft")); },
         {C::Selection, C::Title, C::Picture, C::Report, C::RecentFiles}},
        {"cell grid on", [&] { editor.SetCellGrid(true); }, {C::ViewSettings}},
        {"cell grid on again", [&] { editor.SetCellGrid(true); }, {}},
        {"sample text on", [&] { editor.SetSampleText(true); }, {C::ViewSettings}},
        {"sample background", [&] { editor.SetSampleBackground(7); }, {C::ViewSettings}},
        {"zoom", [&] { editor.SetZoom(4); }, {C::ViewSettings}},
        {"the same zoom", [&] { editor.SetZoom(4); }, {}},
    };
    for (const Step& step : steps) {
        // Cleared for each step, so the list holds the notices of that one command.
        view.Changes.clear();
        ASSERT_TRUE(run(step.Do)) << step.What;
        EXPECT_EQ(view.Changes, step.Told) << step.What;
    }
    // An answer left in the script would mean that a dialog a step counted on was not shown.
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// View options and the window's placement go into the settings as soon as they are set, without
// waiting for FormClose. The returned placement and the stored one have to agree.
TEST_F(EditorTest, TheViewSettingsAndThePlacementAreKeptInTheSettings) {
    settings.FirstStart = true;
    const TPlacement placement = editor.PlaceWindow(1920, 1040);
    EXPECT_FALSE(settings.FirstStart);
    EXPECT_EQ(placement.Width, settings.FormWidth);
    EXPECT_EQ(placement.Left, settings.FormLeft);

    editor.SetCellGrid(true);
    editor.SetSampleText(true);
    editor.SetSampleBackground(9);
    editor.SetZoom(3);
    EXPECT_TRUE(settings.CellGrid);
    EXPECT_TRUE(settings.SampleText);
    EXPECT_EQ(settings.SampleBackground, 9);
    EXPECT_EQ(settings.Zoom, 3);
    // Switching off is checked as well, so a setter that could only store true would fail.
    editor.SetCellGrid(false);
    editor.SetSampleText(false);
    EXPECT_FALSE(settings.CellGrid);
    EXPECT_FALSE(settings.SampleText);
    // The address shows that the editor works on the caller's settings object and not on a copy,
    // on which the other tests depend when they read settings directly.
    EXPECT_EQ(&editor.Settings(), &settings);
}

// ---- New and the save prompt -----------------------------------------------------------------

TEST_F(EditorTest, NewBuildsRendersAndNamesTheTemplateDocument) {
    // After New the document has its one strip image rendered and a picture to show, before any
    // further command.
    newTemplate(kMsgFont);
    EXPECT_EQ(editor.CurrentSFT()->FileName, "msgfont.sft");
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, kMsgFont);
    EXPECT_EQ(editor.Title(), "Kerravel - msgfont.sft");
    EXPECT_EQ(editor.CurrentSFT()->Images.Count(), 1);
    EXPECT_TRUE(editor.Picture().has_value());
    // A fresh template counts as modified although nothing was edited, because it exists in no
    // file yet. Replacing it therefore leads to the save prompt.
    EXPECT_TRUE(editor.Modified());
}

// The save prompt depends on Modified alone. After saveAside has cleared it, New goes straight to
// the template dialog, which is the single entry in the log.
TEST_F(EditorTest, NewWithAnUnchangedDocumentDoesNotAsk) {
    newTemplate(kMsgFont);
    saveAside();
    dialogs.TemplateAnswers.push_back(kAmmoFont);
    ASSERT_TRUE(run(&TEditor::NewFont));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"template"});
    EXPECT_EQ(editor.CurrentSFT()->FileName, "amonums.sft");
}

// Cancel in the prompt ends New before the template dialog. The run still succeeds, since a user's
// cancel is not an error, so the effect has to be read from the log and the document.
TEST_F(EditorTest, NewThenCancelInThePromptChangesNothing) {
    newTemplate(kMsgFont);
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Cancel);
    ASSERT_TRUE(run(&TEditor::NewFont));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"confirm:Save changes to msgfont.sft?"});
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_TRUE(editor.Modified());
}

// No in the prompt does not discard the document yet. It is replaced only once a template has been
// chosen, so a cancel in the second dialog leaves both the document and its unsaved state.
TEST_F(EditorTest, NoThenCancelInTheNewFontDialogKeepsTheModifiedDocument) {
    newTemplate(kMsgFont);
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    // An empty optional in a script stands for a dialog the user cancelled.
    dialogs.TemplateAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::NewFont));
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"confirm:Save changes to msgfont.sft?", "template"}));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Title(), "Kerravel - msgfont.sft");
}

// Yes and then a cancelled save dialog keeps the changes: the asking command stops before its own
// dialog, and the document stays open and modified.
TEST_F(EditorTest, YesThenACancelledSaveStopsEveryAskingCommand) {
    WriteFontFixture(path("other.sft"), 8, false);
    struct Case {
        const char* What;
        std::function<void()> Ask;
    };
    // The commands that would replace the document, and the question asked on closing, which must
    // answer false to keep the window open. A file that could be opened is prepared, so the
    // document would really be lost if a command went on.
    const Case cases[] = {
        {"New", [&] { editor.NewFont(); }},
        {"Open", [&] { editor.OpenFont(); }},
        {"Reopen", [&] { editor.RecentFileClick(path("other.sft")); }},
        {"a font named or dropped", [&] { editor.OpenFontPath(path("other.sft")); }},
        {"closing", [&] { EXPECT_FALSE(editor.ConfirmSave()); }},
    };
    for (const Case& c : cases) {
        // From the second case on, the previous template is still open and modified, so
        // newTemplate itself meets the save prompt and needs this No. In the first case there is
        // no document and no prompt, and the answer would go unused.
        if (editor.CurrentSFT()) {
            dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);  // the last case's document goes
        }
        newTemplate(kMsgFont);
        const TSFTFile* before = editor.CurrentSFT();
        dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
        dialogs.FileAnswers.push_back(std::nullopt);
        ASSERT_TRUE(run(c.Ask)) << c.What;
        // The exact log proves that the command stopped: after the cancelled save dialog there is
        // no template or open dialog of its own.
        EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"confirm:Save changes to msgfont.sft?", "save:Save As Font"}))
            << c.What;
        EXPECT_EQ(editor.CurrentSFT(), before) << c.What;
        EXPECT_TRUE(editor.Modified()) << c.What;
        EXPECT_EQ(editor.Title(), "Kerravel - msgfont.sft") << c.What;
        EXPECT_TRUE(dialogs.ScriptUsed()) << c.What;
    }
    // The cancelled dialog proposed msgfont.sft, and that name must not have been written to the
    // folder.
    EXPECT_FALSE(std::filesystem::exists(path("msgfont.sft")));
}

// A save that fails inside the prompt ends the asking command with the save's error. Unlike a
// cancelled save this makes run return false, and the template dialog is not reached.
TEST_F(EditorTest, YesThenAFailedSaveStopsTheCommand) {
    newTemplate(kMsgFont);
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
    dialogs.FileAnswers.push_back(path("no-such-folder/x.sft"));
    EXPECT_FALSE(run(&TEditor::NewFont));
    // The reason in the message is the system's text for a missing folder. Asking strerror for it
    // keeps the test independent of the platform's wording.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"confirm:Save changes to msgfont.sft?", "save:Save As Font",
                                                    "message:Cannot save x.sft: " + std::string(std::strerror(ENOENT))}));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_TRUE(editor.Modified());
    // The folder of the last save is remembered only after a save that worked.
    EXPECT_EQ(settings.LastSaveFont, "");
}

// Yes with a file saves first and then continues with New. The New dialog is cancelled on purpose,
// so the saved document stays open and its state can be checked.
TEST_F(EditorTest, YesThenASaveWritesTheFileBeforeGoingOn) {
    newTemplate(kMsgFont);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
    dialogs.FileAnswers.push_back(path("kept.sft"));
    dialogs.TemplateAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::NewFont));
    EXPECT_TRUE(std::filesystem::exists(path("kept.sft")));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(settings.LastSaveFont, dir.Path().string());
}

// ---- Save --------------------------------------------------------------------------------------

TEST_F(EditorTest, SaveWritesWhereTheFontWasOpenedWithoutAsking) {
    WriteFontFixture(path("opened.sft"), 8, false);
    openFont(path("opened.sft"));
    EXPECT_EQ(editor.SavePath(), path("opened.sft"));
    // The included palette makes the document modified, and Save has to clear that.
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    dialogs.Log.clear();
    ASSERT_TRUE(run(&TEditor::SaveFont));
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.Notice(), "Saved " + path("opened.sft"));
    // The file is read back from disk: 2 is the value IncludePalette leaves in the header, and the
    // fixture was written without a palette.
    EXPECT_EQ(TSFTFile::CreateFromFile(path("opened.sft"))->BMHeader.PaletteIncluded(), 2);
    EXPECT_EQ(settings.LastSaveFont, "") << "the folder of the last Save As";
    EXPECT_EQ(editor.Title(), "Kerravel - opened.sft");
}

// Without a path, Save turns into Save As. Once a file was chosen, later saves go there silently,
// until Save As names another file or New starts a document without a path.
TEST_F(EditorTest, SaveOfATemplateNeverSavedIsSaveAsThenWritesThere) {
    newTemplate(kMsgFont);
    EXPECT_EQ(editor.SavePath(), "");
    // First the dialog is cancelled, which must leave the document unsaved and without a path, so
    // the next Save asks again.
    dialogs.FileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::SaveFont));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"save:Save As Font"});
    EXPECT_TRUE(editor.Modified());

    dialogs.FileAnswers.push_back(path("first.sft"));
    ASSERT_TRUE(run(&TEditor::SaveFont));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.SavePath(), path("first.sft"));
    // A new change after the first save. Without it the silent save below would have nothing new
    // to prove, as the file would already hold the same pixels.
    ASSERT_TRUE(run([&] { editor.PaletteClick(3); }));
    dialogs.Log.clear();
    ASSERT_TRUE(run(&TEditor::SaveFont));
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_FALSE(editor.Modified());
    // Reading the file again shows that the silent save wrote the recoloured strip and did not
    // merely clear Modified.
    EXPECT_EQ(TSFTFile::CreateFromFile(path("first.sft"))->Images.Get(0).Pixels, editor.CurrentSFT()->Images.Get(0).Pixels);

    // Save As elsewhere moves where Save writes; a new document has no place yet.
    dialogs.FileAnswers.push_back(path("second.sft"));
    ASSERT_TRUE(run(&TEditor::SaveFontAs));
    EXPECT_EQ(editor.SavePath(), path("second.sft"));
    dialogs.TemplateAnswers.push_back(kAmmoFont);
    // No answer for the prompt is queued, as the Save As just before left the document unchanged.
    ASSERT_TRUE(run(&TEditor::NewFont));
    EXPECT_EQ(editor.SavePath(), "");
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// A failed save must lose nothing: the changes stay marked as unsaved and the path is kept, so the
// user can try again.
TEST_F(EditorTest, AFailedSaveKeepsTheChangesAndThePlace) {
    WriteFontFixture(path("opened.sft"), 8, false);
    openFont(path("opened.sft"));
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    // The file is replaced by a folder of the same name. The path still exists but cannot be
    // written as a file, which makes the save fail with EISDIR.
    std::filesystem::remove(path("opened.sft"));
    std::filesystem::create_directory(path("opened.sft"));
    EXPECT_FALSE(run(&TEditor::SaveFont));
    EXPECT_EQ(dialogs.Log.back(), "message:Cannot save opened.sft: " + std::string(std::strerror(EISDIR)));
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.SavePath(), path("opened.sft"));
}

// A command that did something leaves one notice in words. The steps build on each other: the
// second Include Palette finds the palette of the first, changes nothing and still says why.
TEST_F(EditorTest, CommandsSayWhatTheyDid) {
    newTemplate(kMsgFont);
    struct Step {
        const char* What;
        std::function<void()> Do;
        std::string Notice;
    };
    const Step steps[] = {
        {"Include Palette", [&] { editor.IncludePalette(); }, "Palette uicolormap.cmp included in msgfont.sft"},
        {"Include Palette again", [&] { editor.IncludePalette(); }, "msgfont.sft already carries a palette"},
        {"a colour picked", [&] { editor.PaletteClick(6); }, "Colour 6 selected: 255, 0, 0"},
        {"Export", [&] { dialogs.FileAnswers.push_back(path("strip.bmp")); editor.ExportBitmap(); },
         "Exported " + path("strip.bmp")},
        {"Save As", [&] { dialogs.FileAnswers.push_back(path("kept.sft")); editor.SaveFontAs(); },
         "Saved " + path("kept.sft")},
    };
    for (const Step& step : steps) {
        // The counter is reset for each step so that exactly one notice can be demanded. A text
        // that was right but sent twice would still fail.
        view.Notices = 0;
        ASSERT_TRUE(run(step.Do)) << step.What;
        EXPECT_EQ(editor.Notice(), step.Notice) << step.What;
        EXPECT_EQ(view.Notices, 1) << step.What;
    }
    // A cancelled export says nothing new.
    dialogs.FileAnswers.push_back(std::nullopt);
    // The last notice is still the one of the Save As above, so a cancelled command does not even
    // clear it.
    ASSERT_TRUE(run(&TEditor::ExportBitmap));
    EXPECT_EQ(editor.Notice(), "Saved " + path("kept.sft"));
}

// Export and save put a new file in place of the old name instead of writing into it. With hard
// links the other names then go on pointing at the old content, and the notice has to say so.
TEST_F(EditorTest, ASaveOntoAFileOfSeveralNamesSaysWhatTheOthersKeep) {
#ifdef _WIN32
    // GTEST_SKIP returns from the test, so on this platform the steps below are compiled but do
    // not run.
    GTEST_SKIP() << "hard links are counted by the POSIX file layer's tests";
#endif
    newTemplate(kMsgFont);
    // Each target gets one byte of content and a second name for the same file: one pair for the
    // export and one for the save.
    for (const char* name : {"linked.bmp", "linked.sft"}) {
        testing::WriteAll(path(name), testing::TBytes{1});
        std::filesystem::create_hard_link(path(name), path(std::string("other-") + name));
    }
    dialogs.FileAnswers.push_back(path("linked.bmp"));
    ASSERT_TRUE(run([&] { editor.ExportBitmap(); }));
    EXPECT_EQ(editor.Notice(),
              "Exported " + path("linked.bmp") + "; linked.bmp had 1 other name (a hard link): it keeps the earlier content");
    dialogs.FileAnswers.push_back(path("linked.sft"));
    ASSERT_TRUE(run([&] { editor.SaveFontAs(); }));
    EXPECT_EQ(editor.Notice(),
              "Saved " + path("linked.sft") + "; linked.sft had 1 other name (a hard link): it keeps the earlier content");
    // The other name still gives the single byte written at first, which confirms what the notice
    // claims.
    EXPECT_EQ(testing::ReadAll(path("other-linked.sft")), testing::TBytes{1});
    // Saved again, the file has one name and nothing more to say.
    ASSERT_TRUE(run([&] { editor.SaveFont(); }));
    EXPECT_EQ(editor.Notice(), "Saved " + path("linked.sft"));
}

// ---- Save As, Change Font, Information -------------------------------------------------------

TEST_F(EditorTest, SaveAsProposesTheTemplateNameEvenAfterSavingElsewhere) {
    // Two names are kept apart here: the document's own FileName, which the dialog proposes, and
    // the path it was last saved to, which sets Title and the folder. Saving as elsewhere.sft
    // changes the second and leaves the first at msgfont.sft.
    newTemplate(kMsgFont);
    dialogs.FileAnswers.push_back(path("elsewhere.sft"));
    ASSERT_TRUE(run(&TEditor::SaveFontAs));
    // The count is checked before the request is read by index. It can be 1 because newTemplate
    // cleared the requests it caused.
    ASSERT_EQ(dialogs.FileRequests.size(), 1U);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Save As Font");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "LucasArts SFT font (*.sft)|*.sft");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultSuffix, "sft");
    EXPECT_EQ(dialogs.FileRequests[0].FileName, "msgfont.sft");
    // No font has been saved yet, so no folder is proposed. The second request further down offers
    // the one remembered from the first save.
    EXPECT_EQ(dialogs.FileRequests[0].Folder, "");
    EXPECT_FALSE(editor.Modified());
    // The title names the file that Save now writes, and Reopen offers it.
    EXPECT_EQ(editor.Title(), "Kerravel - elsewhere.sft");
    EXPECT_EQ(settings.RecentFiles[0], path("elsewhere.sft"));

    dialogs.FileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::SaveFontAs));
    ASSERT_EQ(dialogs.FileRequests.size(), 2U);
    EXPECT_EQ(dialogs.FileRequests[1].FileName, "msgfont.sft");
    EXPECT_EQ(dialogs.FileRequests[1].Folder, dir.Path().string());

    // Reading the written file and comparing the number of tables shows that it is a usable font
    // and not just an existing file.
    auto reread = TSFTFile::CreateFromFile(path("elsewhere.sft"));
    EXPECT_EQ(reread->Tables.Count(), editor.CurrentSFT()->Tables.Count());
}

// These commands need a document, and without one they return quietly. That counts as success, so
// run gives true, and neither a dialog nor a message appears.
TEST_F(EditorTest, CommandsWithoutADocumentAskNothing) {
    for (auto command : {&TEditor::SaveFontAs, &TEditor::ShowInformation, &TEditor::ExportBitmap,
                         &TEditor::IncludePalette}) {
        EXPECT_TRUE(run(command));
    }
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_FALSE(editor.Modified());
}

TEST_F(EditorTest, InformationShowsTheCurrentDocument) {
    newTemplate(kAmmoFont);
    ASSERT_TRUE(run(&TEditor::ShowInformation));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"info:amonums.sft"});
}

// The picked character is shared between the editor and the information dialog in both directions:
// the pick is handed over when the dialog opens, and a pick made there comes back as the editor's.
TEST_F(EditorTest, InformationOpensOnThePickedCharacterAndKeepsThePickItMade) {
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([&] { editor.SelectChar({0, 33}); }));
    // The script for the dialog's result. It is used up by the first call, so the second call
    // below stands for a dialog closed without a pick.
    dialogs.InfoSelections.push_back({2, 4});
    ASSERT_TRUE(run(&TEditor::ShowInformation));
    ASSERT_EQ(dialogs.InfoSelectionsOffered.size(), 1U);
    EXPECT_EQ(dialogs.InfoSelectionsOffered[0], (TCharRef{0, 33}));
    EXPECT_EQ(editor.SelectedChar(), (TCharRef{2, 4}));

    // Nothing picked in the dialog keeps the pick; a re-render keeps it, a new document drops it.
    ASSERT_TRUE(run(&TEditor::ShowInformation));
    EXPECT_EQ(editor.SelectedChar(), (TCharRef{2, 4}));
    // A colour click renders the template again, which must not count as a new document for the
    // pick.
    ASSERT_TRUE(run([&] { editor.PaletteClick(3); }));
    EXPECT_EQ(editor.SelectedChar(), (TCharRef{2, 4}));
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.TemplateAnswers.push_back(kAmmoFont);
    ASSERT_TRUE(run(&TEditor::NewFont));
    // The next document may not have the character at all, so the pick is reset to one that is not
    // valid.
    EXPECT_FALSE(editor.SelectedChar().Valid());
}

// A font read from a file has no template to render from. The new font then applies to later
// templates, and the document, its picture and Modified stay as they were.
TEST_F(EditorTest, ChangeFontOnALoadedFontChangesOnlyTheStatus) {
    WriteFontFixture(path("loaded.sft"), 8, false);
    openFont(path("loaded.sft"));
    const TSFTFile* before = editor.CurrentSFT();
    const auto pictureBefore = editor.Picture();
    const int statusesBefore = view.Statuses;

    TChosenFont bold{kFace, 14, true, false};
    dialogs.FontAnswers.push_back(bold);
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    // The font dialog opens on the current font, here still the 12 points of the start.
    EXPECT_EQ(dialogs.FontsOffered.back().Size, 12);
    EXPECT_EQ(editor.FontStatus(), kFace + ", 14 Point, Bold");
    // One status notice and not more, counted from before the command because FormCreate already
    // caused some.
    EXPECT_EQ(view.Statuses, statusesBefore + 1);
    EXPECT_EQ(editor.CurrentSFT(), before);
    ASSERT_TRUE(editor.Picture() && pictureBefore);
    EXPECT_EQ(editor.Picture()->Bytes, pictureBefore->Bytes);
    EXPECT_FALSE(editor.Modified());
}

// For a template document a new font means a new strip. It is saved aside first, so that Modified
// at the end can come only from this change.
TEST_F(EditorTest, ChangeFontOnATemplateDocumentRendersAgain) {
    newTemplate(kAmmoFont);
    saveAside();
    const auto widthBefore = editor.CurrentSFT()->Images.Get(0).Width;
    dialogs.FontAnswers.push_back(TChosenFont{kFace, 30, false, true});
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, kAmmoFont);
    EXPECT_EQ(editor.CurrentSFT()->Images.Count(), 1);
    // The glyphs grow from 12 to 30 points, so the strip has to become wider. This shows that the
    // image was drawn again and not merely relabelled.
    EXPECT_GT(editor.CurrentSFT()->Images.Get(0).Width, widthBefore);
    ASSERT_FALSE(renderer.Fonts.empty());
    // The renderer records the fonts it was asked for, and the last one shows that size and style
    // reached it.
    EXPECT_EQ(renderer.Fonts.back().Size, 30);
    EXPECT_TRUE(renderer.Fonts.back().Italic);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.FontStatus(), kFace + ", 30 Point, Italic");
}

// A colour pick composes the kept glyphs again; only a new template, font or fitting draws them.
TEST_F(EditorTest, AColourPickRecoloursWithoutDrawingTextAgain) {
    newTemplate(kMsgFont);
    // The renderer's running total after one rendering of this template, 138 glyphs, is the unit
    // for the counts below.
    const std::int64_t drawn = renderer.DrawnGlyphs;
    ASSERT_EQ(drawn, 138);
    const TBMPixels whitePixels = editor.CurrentSFT()->Images.Get(0).Pixels;
    // The pixels are copied into a vector of their own, so the comparison has the earlier image
    // whatever the recolouring does to the document's.
    const std::vector<std::uint8_t> white(whitePixels.begin(), whitePixels.end());
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_EQ(renderer.DrawnGlyphs, drawn) << "no glyph drawn for a colour";
    EXPECT_EQ(renderer.Fonts.size(), 1u);
    const TBMPixels four = editor.CurrentSFT()->Images.Get(0).Pixels;
    ASSERT_EQ(four.size(), white.size());
    for (std::size_t i = 0; i < white.size(); ++i) {
        // Recolouring keeps the shape: a background pixel stays 0 and a text pixel changes from
        // 255 to 4. ASSERT stops at the first wrong pixel instead of reporting thousands.
        ASSERT_EQ(four[i], white[i] == 0 ? 0 : 4) << i;
    }
    EXPECT_TRUE(editor.Modified());

    TRenderOptions fit;
    fit.FitCells = true;
    ASSERT_TRUE(run([&] { editor.SetRenderOptions(fit); }));
    // Other fitting changes the cells, so the kept glyphs no longer serve: 138 more make 276, and
    // the font change below brings the total to 414.
    EXPECT_EQ(renderer.DrawnGlyphs, 2 * drawn) << "other fitting draws again";
    dialogs.FontAnswers.push_back(TChosenFont{kFace, 9, false, false});
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    EXPECT_EQ(renderer.DrawnGlyphs, 3 * drawn) << "another font draws again";
    dialogs.TemplateAnswers.push_back(kAmmoFont);
    // The prompt is asked before the template dialog although its answer is queued second. Each
    // kind of dialog has its own queue, so the order between queues does not matter.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    ASSERT_TRUE(run(&TEditor::NewFont));
    // This template has 11 glyphs, so the total ends at 414 + 11 = 425.
    EXPECT_EQ(renderer.DrawnGlyphs, 3 * drawn + 11) << "another template draws its own";
}

// The report describes the last rendering. It warns while the text has the background's colour, is
// clear again after another colour is picked, and must not carry a template's warning over to a
// font read from a file.
TEST_F(EditorTest, TheReportSaysWhenTheColourCannotBeSeenAndAFileClearsIt) {
    newTemplate(kMsgFont);
    EXPECT_TRUE(editor.RenderReport().Clean());
    EXPECT_EQ(editor.RenderReport().FaceDrawn, kFace);
    // The indices used in the strip are the background's 0 and the text's 255, the colour selected
    // at the start.
    EXPECT_EQ(editor.RenderReport().Indices, (std::vector<std::uint8_t>{0, 255}));
    // With colour 0 the text pixels get the same index as the background, so the text vanishes.
    ASSERT_TRUE(run([&] { editor.PaletteClick(0); }));
    ASSERT_EQ(editor.RenderReport().Warnings.size(), 1u);
    EXPECT_NE(editor.RenderReport().Warnings[0].find("colour 0"), std::string::npos);
    ASSERT_TRUE(run([&] { editor.PaletteClick(255); }));
    EXPECT_TRUE(editor.RenderReport().Clean());
    ASSERT_TRUE(run([&] { editor.PaletteClick(0); }));
    WriteFontFixture(path("plain.sft"), 8, false);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    openFont(path("plain.sft"));
    EXPECT_TRUE(editor.RenderReport().Clean()) << "a font from a file was not rendered here";
}

// A size whose strip the games' 3D renderers cannot load is asked about before it is used.
TEST_F(EditorTest, ChangeFontAsksBeforeAStripWiderThanTheGamesLoad) {
    newTemplate(kMsgFont);
    saveAside();
    const TSFTFile* before = editor.CurrentSFT();
    const TChosenFont huge{kFace, 400, false, false};
    dialogs.FontAnswers.push_back(huge);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    ASSERT_FALSE(dialogs.Log.empty());
    // A search with rfind from position 0 matches only at the start, so this tests the beginning
    // of the text. The exact width in the middle is left out of the comparison.
    EXPECT_EQ(dialogs.Log.back().rfind("confirm:At 400 points the strip is ", 0), 0U) << dialogs.Log.back();
    EXPECT_NE(dialogs.Log.back().find("load at most 8192. Use this size anyway?"), std::string::npos);
    EXPECT_EQ(editor.CurrentSFT(), before) << "No keeps the font as it was";
    // The refused size must not stay behind as the editor's font, or the next template would be
    // drawn with it.
    EXPECT_EQ(editor.Font().Size, 12);
    EXPECT_FALSE(editor.Modified());

    dialogs.FontAnswers.push_back(huge);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Yes);
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    EXPECT_EQ(editor.Font().Size, 400);
    // Confirms that the strip really exceeds the limit, so the question was asked for the reason
    // it gives.
    EXPECT_GT(editor.CurrentSFT()->Images.Get(0).Width, kGameStripWidthLimit);
    EXPECT_TRUE(editor.Modified());
    // A size the games load asks nothing.
    const std::size_t asked = dialogs.Log.size();
    dialogs.FontAnswers.push_back(TChosenFont{kFace, 14, false, false});
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    // The one new entry is the font dialog itself; a question would have made it two.
    EXPECT_EQ(dialogs.Log.size(), asked + 1) << dialogs.Log.back();
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// A cancelled font dialog is a success that leaves the document, the font and Modified untouched.
// Modified was cleared first, so a rendering by mistake would show.
TEST_F(EditorTest, ChangeFontCancelledChangesNothing) {
    newTemplate(kAmmoFont);
    saveAside();
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.FontAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::ChangeFont));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.Font().Size, 12);
}

// Drawing can fail, and the document must be replaced only after the new strip is complete. Both
// commands that render are tried, and each has to leave the open document usable.
TEST_F(EditorTest, AFontThatCannotBeDrawnKeepsTheOpenDocument) {
    newTemplate(kAmmoFont);
    saveAside();
    const TSFTFile* before = editor.CurrentSFT();
    const auto pictureBefore = editor.Picture();

    // No answer for a question is queued: at 20000 points the drawing ends in an error report, and
    // the strip's width is not asked about.
    dialogs.FontAnswers.push_back(TChosenFont{kFace, 20000, false, false});
    EXPECT_FALSE(run(&TEditor::ChangeFont));
    ASSERT_FALSE(dialogs.Log.empty());
    EXPECT_EQ(dialogs.Log.back().rfind("error:", 0), 0U) << dialogs.Log.back();
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_EQ(editor.CurrentSFT()->Images.Count(), 1);
    EXPECT_FALSE(editor.Modified());
    ASSERT_TRUE(editor.Picture() && pictureBefore);
    EXPECT_EQ(editor.Picture()->Bytes, pictureBefore->Bytes);

    dialogs.TemplateAnswers.push_back(kMsgFont);
    // New fails too, although this template renders well at 12 points elsewhere. The editor
    // therefore still holds the font of 20000 points that it could not draw, unlike after a No to
    // the question about the width.
    EXPECT_FALSE(run(&TEditor::NewFont));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_EQ(editor.Title(), "Kerravel - aside.sft");
    EXPECT_FALSE(editor.Modified());
}

// A walk through the commands with the state of Modified after each. It shows which ones change
// the document: on a template a colour or font counts, on a loaded font it does not, and an
// included palette counts for both.
TEST_F(EditorTest, ModifiedFollowsTheCommands) {
    WriteFontFixture(path("plain.sft"), 8, false);
    WriteCMPFixture(path("colors.cmp"), 0x22);
    struct Step {
        const char* What;
        std::function<void()> Do;
        bool Expected;
    };
    // Each step starts from the state the last one left, so the saves in between are needed to see
    // the next change set the flag. The palette file comes right after Include Palette, where the
    // flag is already true, so its row shows that loading does not clear it.
    const Step steps[] = {
        {"New", [&] { dialogs.TemplateAnswers.push_back(kMsgFont); editor.NewFont(); }, true},
        {"Save As", [&] { dialogs.FileAnswers.push_back(path("a.sft")); editor.SaveFontAs(); }, false},
        {"Change Font on a template",
         [&] { dialogs.FontAnswers.push_back(TChosenFont{kFace, 9, false, false}); editor.ChangeFont(); },
         true},
        {"Save As again", [&] { dialogs.FileAnswers.push_back(path("b.sft")); editor.SaveFontAs(); }, false},
        {"colour click on a template", [&] { editor.PaletteClick(1); }, true},
        {"Save As a third time", [&] { dialogs.FileAnswers.push_back(path("c.sft")); editor.SaveFontAs(); }, false},
        {"Include Palette", [&] { editor.IncludePalette(); }, true},
        {"palette file loaded", [&] { editor.LoadPalette(path("colors.cmp")); }, true},
        {"Open", [&] { dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
                       // The answer No lets Open replace the modified template, and the font from
                       // the file starts unmodified.
                       dialogs.FileAnswers.push_back(path("plain.sft")); editor.OpenFont(); }, false},
        {"colour click on a loaded font", [&] { editor.PaletteClick(0); }, false},
        {"Change Font on a loaded font",
         [&] { dialogs.FontAnswers.push_back(TChosenFont{kFace, 10, false, false}); editor.ChangeFont(); },
         false},
        {"Include Palette into the loaded font", [&] { editor.IncludePalette(); }, true},
        {"Reopen a font", [&] { dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
                               // Include Palette just before made the loaded font modified, so
                               // Reopen asks and needs this No.
                               editor.RecentFileClick(path("plain.sft")); }, false},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(run(step.Do)) << step.What;
        EXPECT_EQ(editor.Modified(), step.Expected) << step.What;
    }
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// ---- palette grid and Include Palette --------------------------------------------------------

TEST_F(EditorTest, AColourClickRendersATemplateDocumentAgainInThatColour) {
    newTemplate(kAmmoFont);
    saveAside();
    // A click on the selected entry is not skipped: the strip is rendered again and the document
    // counts as modified, even though the colour is the same.
    ASSERT_TRUE(run([&] { editor.PaletteClick(255); }));  // the already selected entry
    EXPECT_EQ(editor.SelectedColor(), 255);
    EXPECT_TRUE(editor.Modified());

    ASSERT_TRUE(run([&] { editor.PaletteClick(1); }));
    EXPECT_EQ(editor.SelectedColor(), 1);
    const TBMImageView image = editor.CurrentSFT()->Images.Get(0);
    // Two flags are gathered over the whole image. The first fails on a pixel left in the old
    // colour, and the second is needed because an image of zeros alone would satisfy the first.
    bool onlyOneAndZero = true;
    bool anyOne = false;
    for (std::uint8_t pixel : image.Pixels) {
        onlyOneAndZero = onlyOneAndZero && (pixel == 0 || pixel == 1);
        anyOne = anyOne || pixel == 1;
    }
    EXPECT_TRUE(onlyOneAndZero);
    EXPECT_TRUE(anyOne);
}

// The colour is remembered for later templates, but a loaded font keeps its pixels. The count of
// picture notices shows that not even a redraw was requested.
TEST_F(EditorTest, AColourClickOnALoadedFontOnlySelects) {
    WriteFontFixture(path("loaded.sft"), 8, false);
    openFont(path("loaded.sft"));
    const TSFTFile* before = editor.CurrentSFT();
    const int picturesBefore = view.Pictures;
    ASSERT_TRUE(run([&] { editor.PaletteClick(224); }));
    EXPECT_EQ(editor.SelectedColor(), 224);
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_EQ(view.Pictures, picturesBefore);
    EXPECT_FALSE(editor.Modified());
}

// Including is a one-time step: a document that carries a palette keeps it, whether it came from
// an earlier include or from the font's file. Saving in between clears Modified, so that a second
// inclusion would be noticed.
TEST_F(EditorTest, IncludePaletteOnceOnly) {
    newTemplate(kAmmoFont);
    saveAside();
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    EXPECT_EQ(editor.CurrentSFT()->Palette, editor.Palette());
    EXPECT_TRUE(editor.Modified());

    saveAside();
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CurrentSFT()->Palette, DefaultPalette());

    // Nor does a font's own palette give way to the current one.
    WriteFontFixture(path("carrier.sft"), 8, true, 0x40);
    // The fixture fills its palette with 0x40, which differs from the default, so an overwritten
    // palette could not go unseen.
    openFont(path("carrier.sft"));
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    EXPECT_FALSE(editor.Modified());
    TPalette own;
    own.fill(0x40);
    EXPECT_EQ(editor.CurrentSFT()->Palette, own);
    EXPECT_EQ(editor.Palette(), DefaultPalette());
}

// Rendering builds the strip afresh and must not drop the palette the document already carries.
// The order counts: the palette is included first, then a file replaces the current colours, and
// the click causes the rendering that has to keep both.
TEST_F(EditorTest, ARenderKeepsAnIncludedPaletteInTheCurrentColours) {
    WriteCMPFixture(path("level.cmp"), 0x12);
    newTemplate(kAmmoFont);
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("level.cmp")); }));
    ASSERT_TRUE(run([&] { editor.PaletteClick(0); }));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    TPalette current;
    // The fixture palette has the one value 0x12 throughout, so a filled palette is the whole
    // expectation.
    current.fill(0x12);
    EXPECT_EQ(editor.Palette(), current);
    EXPECT_EQ(editor.CurrentSFT()->Palette, current);
}

// A 16-bit image does not look its colours up in a palette, yet the command includes one all the
// same and marks the document as modified.
TEST_F(EditorTest, IncludePaletteIgnoresTheDepthOfALoadedFont) {
    WriteFontFixture(path("deep.sft"), 16, false);
    openFont(path("deep.sft"));
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    EXPECT_TRUE(editor.Modified());
}

// ---- palette files ---------------------------------------------------------------------------

TEST_F(EditorTest, APaletteIntoAn8BitFontWithAPaletteUpdatesItAndThePreview) {
    WriteFontFixture(path("carrier.sft"), 8, true, 0x40);
    // The name is in mixed case on purpose: the extension has to be recognised in capitals, while
    // the palette's source is shown as the file is spelled.
    WriteCMPFixture(path("Level.CMP"), 0x22);
    openFont(path("carrier.sft"));
    const auto pictureBefore = editor.Picture();
    const int picturesBefore = view.Pictures;

    dialogs.FileAnswers.push_back(path("Level.CMP"));
    ASSERT_TRUE(run(&TEditor::OpenPalette));
    EXPECT_EQ(dialogs.FileRequests.back().Title, "Open Palette");
    // Every kind at once first, then each kind, the game's own first.
    EXPECT_EQ(dialogs.FileRequests.back().Filter,
              "All palettes|*.cmp;*.bm;*.sft;*.pal;*.gpl;*.act;*.bmp;*.png|"
              "LucasArts CMP palette (*.cmp)|*.cmp|LucasArts BM palette (*.bm)|*.bm|LucasArts SFT palette "
              "(*.sft)|*.sft|PaintShop palette (*.pal)|*.pal|GIMP palette (*.gpl)|*.gpl|Photoshop palette "
              "(*.act)|*.act|Indexed bitmap (*.bmp)|*.bmp|Indexed PNG image (*.png)|*.png");
    EXPECT_EQ(dialogs.FileRequests.back().DefaultSuffix, "cmp");
    TPalette expected;
    expected.fill(0x22);
    EXPECT_EQ(editor.Palette(), expected);
    EXPECT_EQ(editor.CurrentSFT()->Palette, expected);
    // The document's palette follows the loaded file, but for a font that came with its own
    // palette this alone does not count as a change to be saved.
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(view.Pictures, picturesBefore + 1);
    ASSERT_TRUE(editor.Picture() && pictureBefore);
    // The strip's pixels did not change, only the colours they stand for, so the preview had to be
    // built again to look different.
    EXPECT_NE(editor.Picture()->Bytes, pictureBefore->Bytes);
    EXPECT_EQ(editor.PaletteSource(), "Level.CMP");
    EXPECT_EQ(settings.RecentFiles[0], path("Level.CMP"));
    EXPECT_EQ(settings.LastOpenPalette, dir.Path().string());

    // A palette included from the menu follows as well, and the change is kept to be saved.
    WriteFontFixture(path("bare.sft"), 8, false);
    WriteCMPFixture(path("other.cmp"), 0x33);
    openFont(path("bare.sft"));
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("other.cmp")); }));
    expected.fill(0x33);
    EXPECT_EQ(editor.CurrentSFT()->Palette, expected);
    // Here Include Palette had already marked the document, and loading the next palette must not
    // clear that.
    EXPECT_TRUE(editor.Modified());
}

TEST_F(EditorTest, APickedColourThatCannotShowIsSaidAndTheBuiltInPaletteComesBack) {
    // Sixteen greys from a PaintShop file: the rest of the entries are black, like entry 0.
    TPalette greys{};
    // Entry i becomes the grey 16 * i, so entry 9 is 144 and entry 15 is 240. The zero-filled
    // array supplies the black of the others.
    for (std::size_t i = 0; i < 16; ++i) {
        greys[3 * i] = greys[3 * i + 1] = greys[3 * i + 2] = static_cast<std::uint8_t>(16 * i);
    }
    WriteBytes(path("greys.pal"), testing::PaintShopText(greys, 16));
    newTemplate(kAmmoFont);
    // Colour 200 is picked while the default palette is current and gives no warning. The warning
    // must come later, from the palette that no longer covers it.
    ASSERT_TRUE(run([&] { editor.PaletteClick(200); }));
    EXPECT_EQ(editor.Notice().find("careful"), std::string::npos) << editor.Notice();
    dialogs.FileAnswers.push_back(path("greys.pal"));
    ASSERT_TRUE(run(&TEditor::OpenPalette));
    EXPECT_EQ(editor.Notice(), "Careful: colour 200 is beyond the 16 colours of this palette: it shows black here, "
                               "and in the game whatever its palette holds there");
    // Entry 9 lies within the 16 colours and differs from the background, so its notice is the
    // plain text without a warning.
    ASSERT_TRUE(run([&] { editor.PaletteClick(9); }));
    EXPECT_EQ(editor.Notice(), SelectedColourText(editor.Palette(), 9));
    ASSERT_TRUE(run([&] { editor.PaletteClick(0); }));
    EXPECT_NE(editor.Notice().find("careful: colour 0 is see-through in the game"), std::string::npos);

    // File > Built-in Palette: the starting colours, named as at the start, into a carried palette too.
    ASSERT_TRUE(run(&TEditor::IncludePalette));
    ASSERT_TRUE(run(&TEditor::UseBuiltInPalette));
    EXPECT_EQ(editor.Palette(), DefaultPalette());
    EXPECT_EQ(editor.PaletteSource(), "uicolormap.cmp");
    // The built-in palette has a name to show but no path, as it does not come from a file the
    // user opened.
    EXPECT_EQ(editor.PalettePath(), "");
    EXPECT_EQ(editor.CurrentSFT()->Palette, DefaultPalette());
    EXPECT_EQ(settings.RecentFiles[0], path("greys.pal")) << "no file to remember";
    EXPECT_EQ(editor.UndoText(), "Load Palette") << "a step like a palette file's";
    ASSERT_TRUE(run([&] { editor.PaletteClick(200); }));
    EXPECT_EQ(editor.Notice(), SelectedColourText(editor.Palette(), 200));
}

// The pixels of a 16-bit font do not depend on a palette, so the current colours change while the
// picture is not announced again. The font had no palette, and loading one does not put it in.
TEST_F(EditorTest, APaletteIntoA16BitFontLeavesThePreview) {
    WriteFontFixture(path("deep.sft"), 16, false);
    WriteCMPFixture(path("level.cmp"), 0x22);
    openFont(path("deep.sft"));
    const int picturesBefore = view.Pictures;
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("level.cmp")); }));
    EXPECT_EQ(editor.Palette()[0], 0x22);
    EXPECT_EQ(view.Pictures, picturesBefore);
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 0);
}

// A font file is accepted as a palette source, but it may hold none. That is a message and not a
// failure: run gives true, the colours stay, and the file does not enter the recent list.
TEST_F(EditorTest, AFontWithoutPaletteIsReportedAndChangesNothing) {
    WriteFontFixture(path("bare.sft"), 8, false);
    dialogs.FileAnswers.push_back(path("bare.sft"));
    ASSERT_TRUE(run(&TEditor::OpenPalette));
    EXPECT_EQ(dialogs.Log.back(), "message:bare.sft does not contain a palette");
    EXPECT_EQ(editor.Palette(), DefaultPalette());
    EXPECT_EQ(editor.PaletteSource(), "uicolormap.cmp");
    EXPECT_EQ(settings.RecentFiles[0], "");
    // The folder is kept even so, because the file could be read. A missing file, in contrast,
    // ends the command before this point.
    EXPECT_EQ(settings.LastOpenPalette, dir.Path().string());
}

TEST_F(EditorTest, AnUnknownExtensionDoesNothingButRemembersTheFolder) {
    // The extension is what follows the last dot, here .txt, so the file is not read as a palette
    // in spite of its name and its content.
    WriteBytes(path("x.pal.txt"), "JASC-PAL\r\n");
    dialogs.FileAnswers.push_back(path("x.pal.txt"));
    ASSERT_TRUE(run(&TEditor::OpenPalette));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"open:Open Palette"});
    EXPECT_EQ(editor.Palette(), DefaultPalette());
    EXPECT_EQ(settings.LastOpenPalette, dir.Path().string());
}

// The error leaves OpenPalette before the folder is stored, so a path that does not exist has no
// influence on where the next dialog opens.
TEST_F(EditorTest, AMissingPaletteEndsTheCommandBeforeTheFolderIsKept) {
    dialogs.FileAnswers.push_back(path("gone.cmp"));
    EXPECT_FALSE(run(&TEditor::OpenPalette));
    EXPECT_EQ(dialogs.Log.back(), "message:Cannot open gone.cmp");
    EXPECT_EQ(settings.LastOpenPalette, "");
}

// The dialogs of the fixture, which also keep the colours the grid showed when a message came.
struct TPaletteWatchingDialogs : TScriptedDialogs {
    // Set after the editor exists, because the editor's constructor already needs the dialogs. It
    // must point to the editor before the first message, as ShowMessage reads through it without a
    // check.
    const TEditor* Editor = nullptr;
    std::vector<TPalette> ShownAtMessages;
    // The base still logs the text, and the palette is copied at that moment. The copy tells later
    // whether the editor had taken the new colours before it spoke.
    void ShowMessage(const std::string& text) override {
        TScriptedDialogs::ShowMessage(text);
        ShownAtMessages.push_back(Editor->Palette());
    }
};

// Uses its own set of objects, since the watching dialogs have to be handed to the editor when it
// is built. The test shows that a short palette is loaded like any other and that the message
// about it comes afterwards.
TEST(EditorPaletteNotice, AShortPaletteLoadsAndThenSaysHowManyColoursItHeld) {
    TTempDir dir;
    TSettings settings;
    settings.FontName = kFace;
    settings.FontSize = 12;
    TPaletteWatchingDialogs dialogs;
    TRecordingDesktop desktop;
    TFakeTextRenderer renderer;
    TFakeFontTools fonts{renderer};
    TCountingView view;
    // Built last, because it refers to the objects above. It is therefore destroyed first, while
    // they still exist.
    TEditor editor{settings, dialogs, fonts, desktop};
    dialogs.Editor = &editor;
    editor.SetView(&view);
    editor.FormCreate();

    const TPalette colours = testing::FixturePalette();
    const std::string sixteen = dir.File("sixteen.gpl");
    testing::WriteAll(sixteen, testing::Bytes(testing::GimpText(colours, 16)));
    dialogs.FileAnswers.push_back(sixteen);
    ASSERT_TRUE(editor.RunCommand([&] { editor.OpenPalette(); }));
    EXPECT_EQ(dialogs.Log,
              (std::vector<std::string>{"open:Open Palette",
                                        "message:sixteen.gpl holds 16 colours; entries 16 to 255 are black"}));
    EXPECT_EQ(editor.Palette(), testing::FirstColours(colours, 16));
    // Said once the grid shows the new colours, and the load went on as any other.
    EXPECT_EQ(dialogs.ShownAtMessages, std::vector<TPalette>{editor.Palette()});
    // One palette notice comes from FormCreate and one from the load, so filling up the missing
    // entries caused none of its own.
    EXPECT_EQ(view.Palettes, 2);
    EXPECT_EQ(editor.PaletteSource(), "sixteen.gpl");
    EXPECT_EQ(settings.RecentFiles[0], sixteen);
    EXPECT_EQ(settings.LastOpenPalette, dir.Path().string());

    // Reopened, it says so again; a whole palette says nothing.
    ASSERT_TRUE(editor.RunCommand([&] { editor.RecentFileClick(sixteen); }));
    EXPECT_EQ(dialogs.Log.back(), "message:sixteen.gpl holds 16 colours; entries 16 to 255 are black");
    const std::string whole = dir.File("whole.png");
    testing::WriteAll(whole, testing::PngImage(colours));
    // The log's length is taken first, and a full palette of 256 colours must not add to it.
    const std::size_t said = dialogs.Log.size();
    ASSERT_TRUE(editor.RunCommand([&] { editor.LoadPalette(whole); }));
    EXPECT_EQ(dialogs.Log.size(), said);
    EXPECT_EQ(editor.Palette(), colours);
}

// ---- export ----------------------------------------------------------------------------------

TEST_F(EditorTest, ExportSuggestsTheFontNameAsBitmapAndKeepsTheFolder) {
    // The proposed name is the document's with its extension changed, so msgfont.sft gives
    // msgfont.bmp. A cancelled export leaves the folder empty, and a completed one stores it.
    newTemplate(kMsgFont);
    dialogs.FileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run(&TEditor::ExportBitmap));
    ASSERT_EQ(dialogs.FileRequests.size(), 1U);
    EXPECT_EQ(dialogs.FileRequests[0].Title, "Save  As Bitmap");
    EXPECT_EQ(dialogs.FileRequests[0].Filter, "Windows bitmap (*.bmp)|*.bmp");
    EXPECT_EQ(dialogs.FileRequests[0].DefaultSuffix, "bmp");
    EXPECT_EQ(dialogs.FileRequests[0].FileName, "msgfont.bmp");
    EXPECT_EQ(settings.LastExportBitmap, "");

    dialogs.FileAnswers.push_back(path("strip.bmp"));
    ASSERT_TRUE(run(&TEditor::ExportBitmap));
    EXPECT_TRUE(std::filesystem::exists(path("strip.bmp")));
    EXPECT_EQ(settings.LastExportBitmap, dir.Path().string());
}

TEST_F(EditorTest, ExportWithoutAPictureWritesNothingButKeepsTheFolder) {
    TSFTFile odd;
    // With four bits per pixel this font without images opens without an error, as openFont
    // requires, and leaves the editor with a document but no picture to export.
    odd.BMHeader.SetBitsPerPixel(4);
    odd.BMHeader.SetNumImages(0);
    odd.SaveToFile(path("odd.sft"));
    openFont(path("odd.sft"));
    dialogs.FileAnswers.push_back(path("none.bmp"));
    ASSERT_TRUE(run(&TEditor::ExportBitmap));
    // The dialog was answered, yet no file may appear. The folder is stored all the same, so it
    // does not depend on something having been written.
    EXPECT_FALSE(std::filesystem::exists(path("none.bmp")));
    EXPECT_EQ(settings.LastExportBitmap, dir.Path().string());
}

// ---- Reopen ----------------------------------------------------------------------------------

TEST_F(EditorTest, ReloadingMovesTheEntryToTheTop) {
    // Each font opened goes to the top, so this order of loading leaves a.sft first and e.sft last
    // in the five slots.
    const std::vector<std::string> names = {"e.sft", "d.sft", "c.sft", "b.sft", "a.sft"};
    for (const std::string& name : names) {
        WriteFontFixture(path(name), 8, false);
        ASSERT_TRUE(run([&] { editor.RecentFileClick(path(name)); }));
    }
    // The entry is already in the full list. It has to move up from the third slot, with a and b
    // sliding down by one, and must not appear twice or push e.sft out.
    ASSERT_TRUE(run([&] { editor.RecentFileClick(path("c.sft")); }));
    const TRecentFiles expected = {path("c.sft"), path("a.sft"), path("b.sft"), path("d.sft"), path("e.sft")};
    EXPECT_EQ(settings.RecentFiles, expected);
    EXPECT_EQ(editor.Title(), "Kerravel - c.sft");
    EXPECT_TRUE(dialogs.Log.empty());
}

// Reopen asks like Open does. The list is set by hand so that the file is a real entry, and Cancel
// has to stop before the file is loaded.
TEST_F(EditorTest, ReopeningAFontWithAModifiedDocumentThenCancelKeepsEverything) {
    WriteFontFixture(path("other.sft"), 8, false);
    newTemplate(kMsgFont);
    settings.RecentFiles = {path("other.sft"), "", "", "", ""};
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Cancel);
    ASSERT_TRUE(run([&] { editor.RecentFileClick(path("other.sft")); }));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Title(), "Kerravel - msgfont.sft");
}

TEST_F(EditorTest, ReopenChoosesFontOrPaletteByExtension) {
    // The extension is in capitals, so choosing between font and palette must not depend on case.
    WriteFontFixture(path("CAPS.SFT"), 8, true, 0x33);
    WriteCMPFixture(path("level.cmp"), 0x44);
    newTemplate(kMsgFont);

    // A palette entry never asks to save.
    ASSERT_TRUE(run([&] { editor.RecentFileClick(path("level.cmp")); }));
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_EQ(editor.Palette()[0], 0x44);
    EXPECT_EQ(editor.CurrentSFT()->FileName, "msgfont.sft");

    // A font loaded as a palette source reopens as a font.
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("CAPS.SFT")); }));
    EXPECT_EQ(editor.Palette()[0], 0x33);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    ASSERT_TRUE(run([&] { editor.RecentFileClick(path("CAPS.SFT")); }));
    EXPECT_EQ(editor.Title(), "Kerravel - CAPS.SFT");
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, -1);
    EXPECT_FALSE(editor.Modified());
}

// Both kinds of entry are tried, a font and a palette. A missing file may be on a drive that is
// not connected, so the list stays exactly as it is, with its empty slot in the middle.
TEST_F(EditorTest, AMissingRecentFileIsReportedAndKeepsItsSlot) {
    WriteFontFixture(path("here.sft"), 8, false);
    settings.RecentFiles = {path("here.sft"), path("gone.sft"), "", path("gone.cmp"), ""};
    const TRecentFiles before = settings.RecentFiles;
    EXPECT_FALSE(run([&] { editor.RecentFileClick(path("gone.sft")); }));
    EXPECT_FALSE(run([&] { editor.RecentFileClick(path("gone.cmp")); }));
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"message:Cannot open gone.sft", "message:Cannot open gone.cmp"}));
    EXPECT_EQ(settings.RecentFiles, before);
}

// ---- help and links --------------------------------------------------------------------------

TEST_F(EditorTest, HelpOpensTheManualBesideTheProgramOrWarns) {
    // The folder is the test's own, so the manual can be absent at first and then be created. The
    // first call has to warn and must not pass a path that does not exist to the desktop.
    desktop.Folder = dir.Path().string();
    ASSERT_TRUE(run(&TEditor::ShowHelp));
    EXPECT_TRUE(desktop.Opened.empty());
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:Cannot find \"kerravel.html\""});

    // The stream is a temporary that is destroyed at the end of this statement, which closes the
    // file before help looks for it.
    std::ofstream(path("kerravel.html")) << "<html></html>";
    dialogs.Log.clear();
    ASSERT_TRUE(run(&TEditor::ShowHelp));
    EXPECT_TRUE(dialogs.Log.empty());
    EXPECT_EQ(desktop.Opened, std::vector<std::string>{"document:" + path("kerravel.html")});

    // With no program to show it, the user is told so.
    desktop.CanOpenDocuments = false;
    // The command succeeds even when the desktop cannot show the file. The user learns of it from
    // the warning, which gives the full path so that the manual can be opened by hand.
    ASSERT_TRUE(run(&TEditor::ShowHelp));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:No program could open \"" + path("kerravel.html") + "\""});
}

// Installed, the program lies in bin/ and the manual in the documentation folder; a build keeps a
// copy beside the program, which wins.
TEST_F(EditorTest, HelpOpensTheInstalledManualWhenNoneIsBesideTheProgram) {
    struct TCase {
        // Name labels the checks of a case. Beside and Installed say where a manual lies while it
        // runs.
        const char* Name;
        bool Beside;
        bool Installed;
        std::string Opened;  // the folder whose manual opens; empty for the warning
    };
    std::filesystem::create_directories(dir.Path() / "bin");
    std::filesystem::create_directories(dir.Path() / "share" / "doc" / "kerravel");
    const std::string bin = path("bin");
    const std::string doc = (dir.Path() / "share" / "doc" / "kerravel").string();
    // The four combinations of the two places. With both present the one beside the program must
    // be opened, and with neither the warning appears.
    for (const TCase& c : {TCase{"neither", false, false, ""}, TCase{"installed", false, true, doc},
                           TCase{"both", true, true, bin}, TCase{"beside", true, false, bin}}) {
        // The two folders are brought to the state the case needs, whatever the last case left.
        // Removing is needed too: after the case with both, the installed copy has to go.
        for (const auto& [folder, present] : {std::pair{bin, c.Beside}, std::pair{doc, c.Installed}}) {
            const std::string manual = (std::filesystem::path(folder) / "kerravel.html").string();
            if (present) {
                std::ofstream(manual) << "<html></html>";
            } else {
                // Removing a file that is not there is no error for std::filesystem::remove, so
                // the first case can run on empty folders.
                std::filesystem::remove(manual);
            }
        }
        desktop.Folder = bin;
        desktop.DocFolder = doc;
        desktop.Opened.clear();
        dialogs.Log.clear();
        ASSERT_TRUE(run(&TEditor::ShowHelp)) << c.Name;
        if (c.Opened.empty()) {
            EXPECT_TRUE(desktop.Opened.empty()) << c.Name;
            EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:Cannot find \"kerravel.html\""}) << c.Name;
        } else {
            EXPECT_TRUE(dialogs.Log.empty()) << c.Name;
            const std::string manual = (std::filesystem::path(c.Opened) / "kerravel.html").string();
            EXPECT_EQ(desktop.Opened, std::vector<std::string>{"document:" + manual}) << c.Name;
        }
    }
}

// A desktop that knows neither folder does not make the working folder one.
TEST_F(EditorTest, HelpNeverOpensAManualInTheWorkingFolder) {
    // The working folder belongs to the whole process, so it is remembered and put back for the
    // tests that follow.
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    std::ofstream(path("kerravel.html")) << "<html></html>";
    // An empty folder joined with the file's name gives just the name, which the system looks up
    // in the working folder. A manual lies there now, so an implementation without a check for
    // empty folders would open it.
    desktop.Folder = "";
    desktop.DocFolder = "";
    // The result is kept and asserted only after the folder has been restored, because a failing
    // ASSERT returns at once and would leave the process in the test's folder.
    const bool ran = run(&TEditor::ShowHelp);
    std::filesystem::current_path(before);
    ASSERT_TRUE(ran);
    EXPECT_TRUE(desktop.Opened.empty());
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:Cannot find \"kerravel.html\""});
}

}  // namespace
}  // namespace kerravel
