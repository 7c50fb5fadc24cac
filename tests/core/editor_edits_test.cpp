// The editor's hand edits and its undo history, driven without a window, drawing with a renderer of
// made-up metrics.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_fakes.h"
#include "kerravel_palette.h"
#include "kerravel_recipe.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TFakeFontTools;

using testing::TCountingView;
using testing::TFakeTextRenderer;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteCMPFixture;
using testing::WriteFontFixture;

// The tests queue dialog answers, send one command at a time to the editor, and read back the
// document's strip, tables and undo labels. The strip is image 0, one picture stored row by row in
// which a character's cell starts at its XOffset, so pixels are named by a cell's offset. Answers
// must be queued before the command that asks for them, and a cell has to be looked up again after
// a command that moves cells. run gives false when a command ends in an error, whose text then
// stands last in dialogs.Log; a cancelled dialog still gives true.
constexpr std::int32_t kMsgFont = 5;  // "msgfont.sft", text set
const std::string& kFace = testing::kFakeFace;

class EditorEditsTest : public testing::TEditorFixture {
protected:
    // The index is queued first because NewFont takes it from the scripted dialog while it runs.
    // On a modified document a TConfirmAnswer has to be queued as well, before this is called. A
    // failed ASSERT leaves only this helper, not the calling test.
    void newTemplate(std::int32_t index) {
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run([&] { editor.NewFont(); }));
        ASSERT_TRUE(editor.CurrentSFT());
    }

    // Besides writing the file, this moves the saved state that Modified is measured against to
    // the current point of the history.
    void saveAs(const std::string& name) {
        dialogs.FileAnswers.push_back(dir.File(name));
        ASSERT_TRUE(run([&] { editor.SaveFontAs(); }));
    }

    // Accepting a font renders the template font again, so offsets and strips taken before the
    // call may no longer match the document.
    void changeFont(const TChosenFont& font) {
        dialogs.FontAnswers.push_back(font);
        ASSERT_TRUE(run([&] { editor.ChangeFont(); }));
    }

    // The cell of a character in the current document.
    [[nodiscard]] TSFTCharDef cellOf(std::uint16_t code) const {
        // A code belongs to the first table whose range holds it, both ends included, and Defs
        // counts from FirstChar: in a table of 65 to 66, code 66 is entry 1. The cell is returned
        // as a copy, so a test can keep the old offset and width while it edits the font.
        for (const TSFTCharTable& table : editor.CurrentSFT()->Tables) {
            if (code >= table.FirstChar && code <= table.LastChar) {
                return table.Defs.Get(code - table.FirstChar);
            }
        }
        // ADD_FAILURE marks the test as failed and lets the function go on to its return; an
        // ASSERT would not compile in a function that returns a value.
        ADD_FAILURE() << "no character " << code;
        return {};
    }

    // Here x counts from the strip's left edge, not from the cell's. In a strip 100 wide, the
    // pixel at 3, 1 is byte 1 * 100 + 3 = 103. Callers must keep x and y inside the image.
    [[nodiscard]] std::uint8_t pixel(std::int32_t x, std::int32_t y) const {
        const TBMImageView image = editor.CurrentSFT()->Images.Get(0);
        return image.Pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.Width) +
                            static_cast<std::size_t>(x)];
    }

    // Returns a copy, so a snapshot taken before an edit stays as it was while later commands
    // change or replace the document's image.
    [[nodiscard]] std::vector<std::uint8_t> strip() const {
        const TBMPixels pixels = editor.CurrentSFT()->Images.Get(0).Pixels;
        return {pixels.begin(), pixels.end()};
    }
};

// PaintPixels takes positions in the strip, then false for ink or true for background, then
// whether this part carries on the drag before it. Parts joined that way share one entry in the
// history.
TEST_F(EditorEditsTest, APaintStepChangesThePixelsUnderItAndOneUndoRestoresThem) {
    newTemplate(kMsgFont);
    const std::vector<std::uint8_t> rendered = strip();
    const TSFTCharDef g = cellOf('g');
    // The fake renderer leaves each cell's first row empty and fills the rest but its last column.
    ASSERT_EQ(pixel(g.XOffset, 0), 0);
    ASSERT_EQ(pixel(g.XOffset + 1, 1), 255);
    // Counted after the render, so the difference below comes from the two paints alone.
    const int pictures = view.Pictures;

    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}, {g.XOffset + 1, 0}}, false); }));
    // This part erases where the first part drew ink, yet the last argument joins the two. As a
    // step of its own it would be all that the single Undo below takes back, and the two ink
    // pixels would remain.
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset + 1, 1}}, true, true); }));  // the same drag
    EXPECT_EQ(view.Pictures, pictures + 2) << "the picture follows every part of the drag";
    std::vector<std::uint8_t> expected = rendered;
    const auto width = static_cast<std::size_t>(editor.CurrentSFT()->Images.Get(0).Width);
    // In the first row the index is x itself; the erased pixel lies in the second row, hence the
    // added width. Comparing whole strips also shows that no other pixel changed.
    expected[static_cast<std::size_t>(g.XOffset)] = 255;
    expected[static_cast<std::size_t>(g.XOffset) + 1] = 255;
    expected[width + static_cast<std::size_t>(g.XOffset) + 1] = 0;
    EXPECT_EQ(strip(), expected);
    EXPECT_EQ(editor.UndoText(), "Draw Pixels");

    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(strip(), rendered) << "one drag, one step";
    // Making the font is no step that can be undone, so the history is empty once the drag is
    // taken back.
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_TRUE(editor.CanRedo());
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    EXPECT_EQ(strip(), expected);

    // A pixel painted in the value it has is no step: an undo then takes back the drag before.
    bool painted = true;
    // painted starts as true, so the false checked next must come from PaintPixels. The command
    // itself succeeds: painting a pixel in its own value is not an error.
    ASSERT_TRUE(run([&] { painted = editor.PaintPixels({{g.XOffset, 0}}, false); }));
    EXPECT_FALSE(painted);
    EXPECT_EQ(editor.UndoText(), "Draw Pixels");
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(strip(), rendered);
    EXPECT_FALSE(editor.CanUndo());
}

// Modified tells whether the current point of the history is the saved one, not whether a command
// has run since the save. Stepping away from that point sets it, and stepping back clears it.
TEST_F(EditorEditsTest, UndoBackToTheSavedStateClearsModified) {
    WriteCMPFixture(dir.File("level.cmp"), 0x22);
    newTemplate(kMsgFont);
    // A font made from a template counts as modified before the first edit, since no file holds it
    // yet.
    EXPECT_TRUE(editor.Modified());
    saveAs("a.sft");
    const std::vector<std::uint8_t> saved = strip();

    const TSFTCharDef g = cellOf('g');
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}}, false); }));
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_FALSE(editor.Modified());
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    EXPECT_TRUE(editor.Modified());
    // Leaves the paint on the redo side, so that the colour pick that follows has an undone step
    // to throw away.
    ASSERT_TRUE(run([&] { editor.Undo(); }));

    // A new step taken after an undo cuts off whatever could be redone. This one is a whole render
    // in colour 4, and its undo has to bring back both the strip and the earlier colour, 255.
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_TRUE(editor.Modified());
    EXPECT_FALSE(editor.CanRedo()) << "the undone paint is gone";
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(strip(), saved);
    EXPECT_EQ(editor.SelectedColor(), 255) << "the colour of the render undone";

    // Including the palette is a step like a paint: it sets the flag in the image header, and one
    // undo clears it again.
    ASSERT_TRUE(run([&] { editor.IncludePalette(); }));
    EXPECT_TRUE(editor.Modified());
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 0);

    // Loading a palette into a font that carries one never counted as a change; nor does its undo.
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    // The saved state moves to a point where the palette is already included. Both the palette
    // load and the undos below are measured from here.
    saveAs("b.sft");
    ASSERT_TRUE(run([&] { editor.LoadPalette(dir.File("level.cmp")); }));
    EXPECT_FALSE(editor.Modified());
    // The CMP fixture was written with 0x22, so this byte shows that the palette came from the
    // file and is not the built-in one.
    EXPECT_EQ(editor.CurrentSFT()->Palette[0], 0x22);
    EXPECT_EQ(editor.UndoText(), "Load Palette");
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.CurrentSFT()->Palette, DefaultPalette());
    // The second undo steps back past the point saved as b.sft. The file carries a palette and the
    // document no longer does, so it counts as modified.
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_TRUE(editor.Modified()) << "the palette's inclusion, saved, undone";
}

// The history keeps 200 steps. The 201st paint pushes out the oldest, so 200 undos lead back to
// the state after the first click, one step short of the state that was saved.
TEST_F(EditorEditsTest, StepsPastTheHistorysBoundAreNoLongerOfferedAndTheirSavedStateIsLost) {
    newTemplate(kMsgFont);
    saveAs("a.sft");
    const TSFTCharDef g = cellOf('g');
    ASSERT_EQ(pixel(g.XOffset, 0), 0);
    // Ink, background, ink, ...: each click a step of its own.
    for (int step = 1; step <= 201; ++step) {
        bool painted = false;
        // Odd steps lay ink and even ones take it away, so each click changes the pixel. That
        // matters because a click that changes nothing makes no step and would spoil the count.
        ASSERT_TRUE(run([&] { painted = editor.PaintPixels({{g.XOffset, 0}}, step % 2 == 0); }));
        ASSERT_TRUE(painted) << step;
    }
    int undone = 0;
    // Undoes for as long as the editor offers it instead of a fixed number of times, so the bound
    // itself is measured.
    for (; editor.CanUndo(); ++undone) {
        ASSERT_TRUE(run([&] { editor.Undo(); }));
    }
    EXPECT_EQ(undone, 200);
    // The step that fell out was step 1, which laid ink. What remains at the bottom of the history
    // is therefore 255 and not the rendered 0.
    EXPECT_EQ(pixel(g.XOffset, 0), 255) << "the first click stays";
    EXPECT_TRUE(editor.Modified()) << "the saved state went with the first step";
    // The first redo replays step 2, an even one, which paints background.
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    EXPECT_EQ(pixel(g.XOffset, 0), 0);
}

TEST_F(EditorEditsTest, APaletteIsIncludedAndUndoneInAFontWithoutAStrip) {
    // Builds a font with a character table but an image count of 0, so palette commands have a
    // header to work on and no strip.
    TSFTFile bare;
    bare.AddCharTable(65, 66);
    bare.BMHeader.SetNumImages(0);
    bare.SaveToFile(dir.File("bare.sft"));
    editor.RunCommand([&] { editor.OpenFontPath(dir.File("bare.sft")); });
    ASSERT_TRUE(editor.CurrentSFT());
    ASSERT_TRUE(run([&] { editor.IncludePalette(); }));
    // 2 is bit 1 of the image header's flags, the bit that says a palette follows. The flags were
    // 0 before, so it stands alone here.
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 2);
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.PaletteIncluded(), 0);
    EXPECT_FALSE(editor.Modified());
    // Painting needs image 0, which this font lacks. The command ends in an error and run gives
    // false.
    EXPECT_FALSE(run([&] { editor.PaintPixels({{0, 0}}, false); }));
    EXPECT_EQ(dialogs.Log.back(), "error:Image index is out of bounds: 0.");
}

// A render step carries the font and the colour as well as the strip. If undo brought back the
// pixels alone, the next render would use the wrong settings.
TEST_F(EditorEditsTest, UndoingARenderGivesBackTheFontAndColourItWasRenderedFrom) {
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    const std::vector<std::uint8_t> inFour = strip();
    changeFont(TChosenFont{kFace, 9, false, false});
    // Going from 12 to 9 points changes the size of the strip itself, so the undo below has to
    // restore the image's dimensions and not just its bytes.
    EXPECT_NE(strip().size(), inFour.size());
    EXPECT_EQ(editor.UndoText(), "Change Font");

    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(editor.Font().Size, 12);
    EXPECT_EQ(editor.FontStatus(), kFace + ", 12 Point");
    EXPECT_EQ(strip(), inFour);
    // Steps come back in reverse order: the first undo took back the font change, leaving 12
    // points in colour 4, and this one takes back the colour pick, leaving 255. Two redos then
    // lead forward to 9 points in colour 4.
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(editor.SelectedColor(), 255);
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    EXPECT_EQ(editor.Font().Size, 9);
    EXPECT_EQ(editor.SelectedColor(), 4);

    // Opening a font starts a history of its own.
    WriteFontFixture(dir.File("plain.sft"), 8, false);
    // The document still has unsaved steps, so opening another font asks first; No lets them go.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    editor.RunCommand([&] { editor.OpenFontPath(dir.File("plain.sft")); });
    EXPECT_FALSE(editor.CanUndo());
    EXPECT_FALSE(editor.Modified());
}

// A touch-up belongs to its character and is laid over each new render whose cell has the same
// size. Were it only pixels in the strip, the first colour pick would wipe it out.
TEST_F(EditorEditsTest, ATouchUpSurvivesAColourPickAndASameSizeFontChangeAndWaitsAsideOtherwise) {
    newTemplate(kMsgFont);
    const TSFTCharDef g = cellOf('g');
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}}, false); }));
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset + 1, 1}}, true); }));
    // The two paints are separate steps in the history but gather in one entry under g.
    ASSERT_EQ(editor.GlyphEdits().TouchUps.count('g'), 1u);

    const auto expectTouchedG = [&](std::uint8_t ink, const char* after) {
        // The cell is looked up anew because a font change may have moved it. Of the four pixels,
        // two were touched: 0, 0 gained ink and 1, 1 lost it. The others are untouched neighbours,
        // one of ink and one empty, which show that the render around the touch-up is right.
        const TSFTCharDef cell = cellOf('g');
        EXPECT_EQ(pixel(cell.XOffset, 0), ink) << after << ": ink added takes the glyphs' colour";
        EXPECT_EQ(pixel(cell.XOffset + 1, 1), 0) << after << ": ink taken away stays away";
        EXPECT_EQ(pixel(cell.XOffset + 2, 1), ink) << after;
        EXPECT_EQ(pixel(cell.XOffset + 1, 0), 0) << after;
    };
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    expectTouchedG(4, "a colour pick");
    // Only the face changes; size and style stay, so the fake renderer gives g a cell of the same
    // size and the touch-up still fits.
    changeFont(TChosenFont{"Other Fake", 12, false, false});
    expectTouchedG(4, "a font of the same size");
    EXPECT_TRUE(editor.AsideEditLines().empty());

    // Bold widens every cell by one: the touch-up waits aside, and says so.
    changeFont(TChosenFont{"Other Fake", 12, true, false});
    EXPECT_EQ(editor.AsideEditLines(),
              (std::vector<std::string>{"touch-ups of g no longer fit: its cell changed size"}));
    // GlyphEdits holds the edits in force. One that waits aside is listed by AsideEditLines
    // instead, which is why this is empty although nothing has been dropped.
    EXPECT_TRUE(editor.GlyphEdits().Empty());
    const TSFTCharDef bold = cellOf('g');
    EXPECT_EQ(bold.Width, g.Width + 1);
    EXPECT_EQ(pixel(bold.XOffset, 0), 0) << "the bold g as rendered";
    // The touch-up had taken the ink away here; with it aside, the render's own ink in colour 4
    // shows again.
    EXPECT_EQ(pixel(bold.XOffset + 1, 1), 4);

    changeFont(TChosenFont{"Other Fake", 12, false, false});
    EXPECT_TRUE(editor.AsideEditLines().empty()) << "a cell of the old size takes it again";
    expectTouchedG(4, "back to regular");

    // Bold puts the touch-up aside once more, since DropAsideEdits works on those that wait and
    // not on those in force.
    changeFont(TChosenFont{"Other Fake", 12, true, false});
    const int reports = view.Reports;
    ASSERT_TRUE(run([&] { editor.DropAsideEdits(); }));
    // Dropping changes what the report has to say, so the view is told once.
    EXPECT_EQ(view.Reports, reports + 1);
    EXPECT_TRUE(editor.AsideEditLines().empty());
    // The same return to regular brought the touch-up back before. It staying away now shows that
    // it was dropped, not merely hidden.
    changeFont(TChosenFont{"Other Fake", 12, false, false});
    EXPECT_TRUE(editor.GlyphEdits().Empty());
    EXPECT_EQ(pixel(cellOf('g').XOffset, 0), 0) << "dropped for good";
}

// The rule kept here is that cells lie end to end in the strip: each XOffset is the sum of the
// widths before it, and the last cell ends at the image's width. An edit that changed only the
// table or only the picture would make characters show their neighbours' pixels.
TEST_F(EditorEditsTest, WidthAndShiftEditsKeepTableAndStripInAgreementAndSurviveARender) {
    newTemplate(kMsgFont);
    const TSFTCharDef g = cellOf('g');
    const TSFTCharDef h = cellOf('h');
    ASSERT_TRUE(run([&] { editor.SetCharacterWidth('g', g.Width + 3); }));
    // Moves g's ink one column to the right inside its cell. The cell's first column becomes
    // empty, and the ink that began there now begins at XOffset + 1.
    ASSERT_TRUE(run([&] { editor.ShiftCharacterInk('g', 1); }));
    const auto expectEdited = [&](std::uint8_t ink) {
        EXPECT_EQ(cellOf('g').Width, g.Width + 3);
        EXPECT_EQ(cellOf('h').XOffset, h.XOffset + 3) << "the next cell moved";
        // x is the running sum of widths over the tables in order. Cells 5 and 8 wide must start
        // at 0 and 5 in an image 13 wide.
        std::int32_t x = 0;
        for (const TSFTCharTable& table : editor.CurrentSFT()->Tables) {
            for (const TSFTCharDef& def : table.Defs) {
                EXPECT_EQ(def.XOffset, x);
                x += def.Width;
            }
        }
        EXPECT_EQ(editor.CurrentSFT()->Images.Get(0).Width, x);
        EXPECT_EQ(pixel(g.XOffset, 1), 0) << "ink shifted right";
        EXPECT_EQ(pixel(g.XOffset + 1, 1), ink);
    };
    expectEdited(255);
    // A colour pick renders from the template again, so the new width and the shift both have to
    // be applied to the fresh glyphs.
    ASSERT_TRUE(run([&] { editor.PaletteClick(7); }));
    expectEdited(7);
    // Three undos for three steps: the colour, the shift and the width. Only the last moves h
    // back.
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(cellOf('h').XOffset, h.XOffset);
    // 300 lies in none of the font's tables, so there is no cell to resize and the command ends in
    // an error.
    EXPECT_FALSE(run([&] { editor.SetCharacterWidth(300, 4); }));
    EXPECT_EQ(dialogs.Log.back(), "error:The font has no character 300.");
}

// The dialog hands its widths over one at a time while it is open. A refused one is reported and
// answered with false, and the widths after it are still taken.
TEST_F(EditorEditsTest, WidthsTypedIntoTheInformationDialogAreStepsAndARefusedOneIsReported) {
    newTemplate(kMsgFont);
    const TSFTCharDef g = cellOf('g');
    const TSFTCharDef h = cellOf('h');
    // The last width is counted from the original g, not from the one set first: g goes to +2 and
    // then to -1.
    dialogs.InfoWidths = {{'g', g.Width + 2}, {300, 4}, {'g', g.Width - 1}};
    dialogs.Log.clear();
    ASSERT_TRUE(run([&] { editor.ShowInformation(); }));
    EXPECT_EQ(dialogs.InfoWidthsTaken, (std::vector<bool>{true, false, true}));
    // The error stands after the dialog's own entry, yet run gave true: a refused width does not
    // fail the whole command.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"info:msgfont.sft", "error:The font has no character 300."}));
    EXPECT_EQ(cellOf('g').Width, g.Width - 1);
    // h follows the latest width only. Had the two changes been added up, it would stand at +1.
    EXPECT_EQ(cellOf('h').XOffset, h.XOffset - 1) << "the strip laid out again after each";
    EXPECT_EQ(editor.UndoText(), "Change Width");
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(cellOf('g').Width, g.Width + 2) << "each width its own step";
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(cellOf('h').XOffset, h.XOffset);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// An import takes the picture's differences from the strip as edits of the characters, so a later
// render in another colour keeps them. All of it is one entry in the history.
TEST_F(EditorEditsTest, AnImportedStripIsOneStepAndSurvivesARender) {
    newTemplate(kMsgFont);
    const TSFTFile& font = *editor.CurrentSFT();
    // The image has the strip's own size and indices with one pixel of ink added in g's empty
    // first row, so exactly one difference reaches the editor.
    TStripImage image;
    image.Width = font.Images.Get(0).Width;
    image.Height = font.Images.Get(0).Height;
    image.Indexed = true;
    image.Indices = strip();
    const TSFTCharDef g = cellOf('g');
    image.Indices[static_cast<std::size_t>(g.XOffset)] = 255;
    image.Colours.assign(256, 0);
    const std::vector<std::uint8_t> rendered = strip();
    ASSERT_TRUE(run([&] { editor.ImportStrip(image); }));
    EXPECT_EQ(strip(), image.Indices);
    EXPECT_EQ(editor.UndoText(), "Import Strip Image");
    ASSERT_TRUE(run([&] { editor.PaletteClick(9); }));
    // The pixel was imported as 255, the ink of that moment. After the pick it is 9, like ink
    // painted by hand.
    EXPECT_EQ(pixel(cellOf('g').XOffset, 0), 9);
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(strip(), rendered);

    // One column too many is enough for a refusal, since the picture must match the strip's size.
    image.Width += 1;
    EXPECT_FALSE(run([&] { editor.ImportStrip(image); }));
    // rfind with position 0 tests whether the text starts with these words; the rest of the
    // message is left open.
    EXPECT_EQ(dialogs.Log.back().rfind("error:The image is ", 0), 0u) << dialogs.Log.back();
    EXPECT_EQ(editor.RedoText(), "Import Strip Image") << "a refused import leaves the history as it was";
}

// The compared font is side A and the document side B. Edits made after CompareWith show up in
// Comparison without the command being run again.
TEST_F(EditorEditsTest, AComparedFontStaysBesideTheDocumentAndFollowsItsEdits) {
    newTemplate(kMsgFont);
    saveAs("original.sft");
    EXPECT_FALSE(editor.Comparison());

    // std::nullopt stands for a cancelled file dialog. The command still succeeds and leaves no
    // compared font.
    dialogs.FileAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.CompareWith(); }));
    EXPECT_EQ(editor.ComparedFont(), nullptr) << "cancelled";
    EXPECT_EQ(dialogs.FileRequests.back().Title, "Compare With Font");

    dialogs.FileAnswers.push_back(dir.File("original.sft"));
    const int before = view.Comparisons;
    ASSERT_TRUE(run([&] { editor.CompareWith(); }));
    EXPECT_EQ(view.Comparisons, before + 1);
    EXPECT_EQ(editor.ComparedPath(), dir.File("original.sft"));
    ASSERT_TRUE(editor.Comparison());
    EXPECT_TRUE(editor.Comparison()->Identical());

    // An edit of yours shows as a difference with the compared font as the original.
    const TSFTCharDef g = cellOf('g');
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}}, false); }));
    ASSERT_TRUE(run([&] { editor.SetCharacterWidth('h', cellOf('h').Width + 1); }));
    const TFontComparison c = *editor.Comparison();
    // Widening h moves the cells after it, yet only g and h are listed: characters are compared by
    // their own cells and not by their place in the strip.
    ASSERT_EQ(c.Characters.size(), 2U);
    EXPECT_EQ(c.Characters[0].Code, 'g');
    EXPECT_EQ(c.Characters[0].PixelsDiffering, 1);
    // One pixel of ink was added to the document's side, so InkB is one above InkA.
    EXPECT_EQ(c.Characters[0].InkB, c.Characters[0].InkA + 1);
    EXPECT_EQ(c.Characters[1].Code, 'h');
    EXPECT_EQ(c.Characters[1].WidthB, c.Characters[1].WidthA + 1);

    // A font that cannot be read keeps the one compared with.
    dialogs.FileAnswers.push_back(dir.File("missing.sft"));
    EXPECT_FALSE(run([&] { editor.CompareWith(); }));
    EXPECT_EQ(dialogs.Log.back().rfind("message:", 0), 0U) << dialogs.Log.back();
    EXPECT_EQ(editor.ComparedPath(), dir.File("original.sft"));
    ASSERT_TRUE(run([&] { editor.CloseComparison(); }));
    EXPECT_EQ(editor.ComparedFont(), nullptr);
    EXPECT_FALSE(editor.Comparison());
    // One notice for the opened comparison and one for closing it. Neither the edits nor the font
    // that could not be read added to the count.
    EXPECT_EQ(view.Comparisons, before + 2);
}

}  // namespace
}  // namespace kerravel

namespace kerravel {
namespace {

// The recipe stores edits apart from the rendering, so opening it draws the font and then applies
// them. Baked into the strip alone, they would be lost at the next render.
TEST_F(EditorEditsTest, ARecipeKeepsTheHandEditsAndOpensThemAsTheFontsOwn) {
    newTemplate(kMsgFont);
    const TSFTCharDef g = cellOf('g');
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}}, false); }));
    // A second kind of edit beside the painted pixel, so that the recipe has to carry both.
    ASSERT_TRUE(run([&] { editor.ShiftCharacterInk('a', 1); }));
    const std::vector<std::uint8_t> edited = strip();
    dialogs.FileAnswers.push_back(dir.File("msg.json"));
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    const TRecipe recipe = LoadRecipe(dir.File("msg.json"));
    ASSERT_EQ(recipe.Fonts.size(), 1u);
    EXPECT_EQ(recipe.Fonts[0].Request.Edits, editor.GlyphEdits());

    // The edited document is unsaved, so making the next font asks first. The other template takes
    // its place to make sure that the strip checked below comes from the recipe.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    newTemplate(0);
    ASSERT_TRUE(run([&] { editor.LoadFontRecipe(dir.File("msg.json")); }));
    EXPECT_EQ(strip(), edited);
    EXPECT_EQ(editor.GlyphEdits(), recipe.Fonts[0].Request.Edits) << "edits of the document, not baked in";
    EXPECT_TRUE(editor.Modified());
    // They survive a render like edits made by hand.
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_EQ(pixel(cellOf('g').XOffset, 0), 4);
}

TEST_F(EditorEditsTest, UndoingARenderingChoiceGivesItBack) {
    newTemplate(kMsgFont);
    const std::vector<std::uint8_t> plain = strip();
    // Starts from the current choices and changes one option, so undo and redo differ in
    // MetricHeight alone.
    TRenderChoices fitted = editor.RenderChoices();
    fitted.Options.MetricHeight = true;
    ASSERT_TRUE(run([&] { editor.SetRenderChoices(fitted); }));
    EXPECT_EQ(editor.UndoText(), "Rendering");
    ASSERT_TRUE(run([&] { editor.Undo(); }));
    EXPECT_EQ(editor.RenderChoices(), TRenderChoices{});
    EXPECT_FALSE(settings.MetricHeight) << "the settings follow the choices";
    EXPECT_EQ(strip(), plain);
    ASSERT_TRUE(run([&] { editor.Redo(); }));
    // The choices and the settings have to move together in both directions, or the next start
    // would use choices that the document no longer has.
    EXPECT_EQ(editor.RenderChoices(), fitted);
    EXPECT_TRUE(settings.MetricHeight);
}

}  // namespace
}  // namespace kerravel
