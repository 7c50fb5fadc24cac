// The editor's commands for translations: the document's code page, characters added and removed,
// each a step of the undo history, and the preview of what would be added, driven through scripted
// dialogs.

#include <gtest/gtest.h>

#include <functional>

#include "kerravel_cells.h"
#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_fakes.h"
#include "kerravel_recipe.h"
#include "kerravel_report.h"
#include "kerravel_templates.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::CellPixels;
using testing::TCountingView;
using testing::TFakeFontTools;
using testing::TFakeTextRenderer;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteFontFixture;

constexpr std::int32_t kMsgFont = 5;   // text set
// These are the positions answered to the New Font dialog, and the document reports the same
// number as its TemplateIndex while it can still be drawn from the template.
constexpr std::int32_t kAmmoFont = 0;  // digits 48-58

// The tests queue the answers on dialogs before running the command that asks for them. The checks
// then read what the dialogs were offered, what they logged and what became of the document.
class EditorCharsTest : public testing::TEditorFixture {
protected:
    // Opens a template through the New Font dialog and clears the log, so that a test sees only
    // the dialogs of its own commands. With unsaved changes open, the caller must queue a
    // ConfirmAnswer first. A failed ASSERT here leaves only this helper, not the test that called
    // it.
    void newTemplate(std::int32_t index) {
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run([this] { editor.NewFont(); }));
        dialogs.Log.clear();
    }

    // Asks for the codes drawn in a fixed font, with the other fields at their defaults. Tests
    // that want empty cells reset Font and set EmptyWidth instead.
    TAddCharsRequest request(std::vector<std::uint8_t> codes) {
        TAddCharsRequest asked;
        asked.Codes = std::move(codes);
        asked.Font = TChosenFont{"Fake Sans", 12, false, false};
        return asked;
    }

    // The first and last code of each table in the document's order, so a split or an added table
    // shows directly: 48-58 without 50 and 51 reads {48, 49}, {52, 58}.
    std::vector<std::pair<int, int>> ranges() const {
        std::vector<std::pair<int, int>> all;
        for (const TSFTCharTable& table : editor.CurrentSFT()->Tables) {
            all.emplace_back(table.FirstChar, table.LastChar);
        }
        return all;
    }

    // The document as it would be written, for comparing whole files. It saves through the font
    // itself and not through the editor's save command, so it asks for no file name and the tests
    // can still check Modified() afterwards.
    testing::TBytes bytes() {
        editor.CurrentSFT()->SaveToFile(dir.File("now.sft"));
        return testing::ReadAll(dir.File("now.sft"));
    }
};

TEST_F(EditorCharsTest, AddedCharactersGoIntoTheDocumentWhichIsThenAFontOfItsOwn) {
    newTemplate(kAmmoFont);
    const std::int32_t width = editor.CurrentSFT()->Images.Get(0).Width;
    const int pictures = view.Pictures;
    // The three codes are consecutive and lie outside 48-58, so they are expected as one new
    // table, 138-140.
    dialogs.AddCharsAnswers.push_back(request({138, 139, 140}));
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"addchars:amonums.sft"});
    ASSERT_EQ(dialogs.AddCharsProposals.size(), 1u);
    // What the editor filled the dialog with before the user chose anything: its current font,
    // page and colour, and no codes.
    const TAddCharsRequest& proposal = dialogs.AddCharsProposals[0];
    EXPECT_EQ(proposal.Font, editor.Font());
    EXPECT_EQ(proposal.CodePage, 1252);
    EXPECT_EQ(proposal.SelectedColor, 255);
    EXPECT_TRUE(proposal.Codes.empty());

    EXPECT_EQ(ranges(), (std::vector<std::pair<int, int>>{{48, 58}, {138, 140}}));
    EXPECT_GT(editor.CurrentSFT()->Images.Get(0).Width, width);
    // -1 means that the document no longer belongs to a template, so nothing may draw it again
    // from one.
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, -1);
    EXPECT_TRUE(editor.Modified());
    EXPECT_GT(view.Pictures, pictures);
    EXPECT_EQ(editor.Picture()->Width, editor.CurrentSFT()->Images.Get(0).Width);

    // A palette click no longer draws the template again over the added characters.
    const auto before = bytes();
    // The selected colour was 255, so 9 is a real change, which on a document still tied to its
    // template would draw the glyphs again.
    ASSERT_TRUE(run([this] { editor.PaletteClick(9); }));
    EXPECT_EQ(bytes(), before);
}

TEST_F(EditorCharsTest, ARefusedAdditionIsReportedAndKeepsTheDocument) {
    newTemplate(kAmmoFont);
    const auto before = bytes();
    // '0' and '1' are codes 48 and 49, which the font has; 'x' is new. The request is refused as a
    // whole, so 'x' must not be added either.
    dialogs.AddCharsAnswers.push_back(request({'0', '1', 'x'}));
    EXPECT_FALSE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"addchars:amonums.sft",
                                                     "error:The font already has characters 48 0, 49 1."}));
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, kAmmoFont);

    dialogs.Log.clear();
    // No answer stands for a cancelled dialog. That is not a failure, so run() returns true,
    // unlike for the refusal above.
    dialogs.AddCharsAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(bytes(), before) << "cancelled";
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, ThePreviewShowsTheNewGlyphsAfterTheFontsOwnAndChangesNothing) {
    newTemplate(kMsgFont);
    const auto before = bytes();
    TAddCharsRequest asked = request({138});
    // The scripted dialog asks for these previews while it is open. The request is copied in here,
    // so resetting its font below changes only the second preview, that of an empty cell four
    // pixels wide.
    dialogs.PreviewRequests.push_back(asked);
    asked.Font.reset();
    asked.EmptyWidth = 4;
    dialogs.PreviewRequests.push_back(asked);
    // The dialog is cancelled after its previews, so any change found in the document afterwards
    // would come from previewing.
    dialogs.AddCharsAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    ASSERT_EQ(dialogs.Previews.size(), 2u);
    ASSERT_TRUE(dialogs.Previews[0] && dialogs.Previews[1]);
    const TSFTFile& font = *editor.CurrentSFT();
    // Eight of the font's own cells (H O x a g p A 0), then the new one.
    std::int32_t own = 0;
    for (const int code : {'H', 'O', 'x', 'a', 'g', 'p', 'A', '0'}) {
        // The first table starts at code 32, so 'H' (72) is its record 40.
        own += font.Tables.Get(0).Defs.Get(code - 32).Width;
    }
    EXPECT_EQ(dialogs.Previews[0]->BitsPerPixel, 8);
    // Code 138 (0x8A) is U+0160 in Windows-1252, the character whose width the renderer is asked
    // for here.
    EXPECT_EQ(dialogs.Previews[0]->Width, own + TFakeTextRenderer::CharWidth(*request({}).Font, 0x0160));
    EXPECT_EQ(dialogs.Previews[1]->Width, own + 4);
    EXPECT_EQ(dialogs.Previews[0]->Height, font.Images.Get(0).Height);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"addchars:msgfont.sft"}) << "nothing went wrong";
}

// The cells of the codes, row by row, from the strip.
std::vector<std::uint8_t> cellsOf(const TSFTFile& font, const std::vector<std::uint8_t>& codes) {
    std::vector<std::uint8_t> cells;
    for (const std::uint8_t code : codes) {
        for (const TSFTCharTable& table : font.Tables) {
            if (code < table.FirstChar || code > table.LastChar) {
                continue;
            }
            const TSFTCharDef& def = table.Defs.Get(code - table.FirstChar);
            // The width goes in front of the pixels, so cells of different shapes cannot pass for
            // equal. The pixels are found through each record, which lets cells be compared even
            // when they lie elsewhere in the strip.
            cells.push_back(static_cast<std::uint8_t>(def.Width));
            const std::vector<std::uint8_t> pixels = CellPixels(font, def);
            cells.insert(cells.end(), pixels.begin(), pixels.end());
        }
    }
    return cells;
}

TEST_F(EditorCharsTest, AddedCharactersAreDrawnWithTheWindowsRenderingChoicesAndMatchTheFontsOwn) {
    TRenderChoices choices;
    choices.Style.Ramp = true;
    choices.Style.RampFirst = 100;
    choices.Style.RampLast = 103;
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 7;
    choices.Style.Shadow = true;
    choices.Style.ShadowIndex = 5;
    // The choices are set before the template is opened, so its own glyphs are drawn with the
    // ramp, outline and shadow that the added ones are to match.
    ASSERT_TRUE(run([&] { editor.SetRenderChoices(choices); }));
    newTemplate(kMsgFont);
    const std::vector<std::uint8_t> codes = {'Q', 'g'};
    // Kept from the template's drawing before the two characters are removed; the same two are
    // then added again and compared with it.
    const std::vector<std::uint8_t> own = cellsOf(*editor.CurrentSFT(), codes);
    dialogs.RemoveCharsAnswers.push_back(codes);
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    TAddCharsRequest asked = request(codes);
    // The editor's own font replaces the fixed one of request(), since the cells can match only
    // when drawn in the font the template was drawn in.
    asked.Font = editor.Font();
    dialogs.AddCharsAnswers.push_back(asked);
    dialogs.PreviewRequests.push_back(asked);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(dialogs.AddCharsProposals.back().Choices, choices) << "the dialog previews them so";
    ASSERT_EQ(dialogs.Previews.size(), 1u);
    EXPECT_TRUE(dialogs.Previews[0]);
    EXPECT_EQ(cellsOf(*editor.CurrentSFT(), codes), own) << "as the template drew them, on its baseline";
}

TEST_F(EditorCharsTest, SkippingTheCodesTheFontHasAddsTheOthersAndTheReportSaysWhichWereSkipped) {
    newTemplate(kAmmoFont);
    TAddCharsRequest asked = request({'0', '1', 'x'});
    // The same codes that are refused without this flag: now 48 and 49 are passed over and only
    // 'x' (120) is added, in a table of its own.
    asked.SkipPresent = true;
    dialogs.AddCharsAnswers.push_back(asked);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(ranges(), (std::vector<std::pair<int, int>>{{48, 58}, {120, 120}}));
    EXPECT_EQ(ReportLines(editor.RenderReport()),
              std::vector<std::string>{"Skipped 2 characters the font has already: 48 0, 49 1"});
}

TEST_F(EditorCharsTest, RemovedCharactersLeaveTheirTable) {
    newTemplate(kAmmoFont);
    // Both codes lie inside 48-58, so the table has to split in two around the gap.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{50, 51});
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"removechars:amonums.sft"});
    EXPECT_EQ(dialogs.RemoveCharsCodePages, std::vector<std::int32_t>{1252});
    EXPECT_EQ(ranges(), (std::vector<std::pair<int, int>>{{48, 49}, {52, 58}}));
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, -1);
    EXPECT_TRUE(editor.Modified());

    dialogs.Log.clear();
    // Code 50 is already gone, so removing it again is an error. The message gives the code and
    // then its character, '2'.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{50});
    EXPECT_FALSE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"removechars:amonums.sft", "error:The font has no character 50 2."}));
}

TEST_F(EditorCharsTest, AddingAndRemovingAreStepsThatUndoByteForByte) {
    // Each case names its starting document, the change to make and the text expected for the undo
    // step. The changes queue their own dialog answers when called, not when the table is built.
    const struct {
        const char* Name;
        bool FromFile;
        std::function<bool()> Change;  // whether the change ran; asserted by the loop
        std::string Step;
    } cases[] = {
        {"add to a template", false,
         [this] {
             dialogs.AddCharsAnswers.push_back(request({138, 139}));
             return run([this] { editor.AddCharacters(); });
         },
         "Add Characters"},
        {"remove from a template", false,
         [this] {
             dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{50, 51});
             return run([this] { editor.RemoveCharacters(); });
         },
         "Remove Characters"},
        {"add to a font from a file", true,
         [this] {
             TAddCharsRequest asked = request({67});
             // Without a font the new cell is left empty at the given width, here three pixels for
             // code 67.
             asked.Font.reset();
             asked.EmptyWidth = 3;
             dialogs.AddCharsAnswers.push_back(asked);
             return run([this] { editor.AddCharacters(); });
         },
         "Add Characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.FromFile) {
            WriteFontFixture(dir.File("game.sft"), 8, false);
            ASSERT_TRUE(run([this] { editor.LoadFont(dir.File("game.sft")); }));
        } else {
            // The document left by the case before has unsaved changes, so New Font asks about
            // them. In the first case nothing is open and nothing is asked; an answer queued then
            // would be left over for ScriptUsed() to find.
            if (editor.CurrentSFT() != nullptr) {
                dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
            }
            newTemplate(kAmmoFont);
            // A hand edit first: undone, the font is the edited one again.
            ASSERT_TRUE(run([this] { editor.PaintPixels({{0, 1}, {1, 1}}, false); }));
        }
        // The bytes alone do not tell the whole state: the tie to the template, the report and the
        // modified flag are kept too, since Undo has to bring back all four.
        const auto before = bytes();
        const std::int32_t templateBefore = editor.CurrentSFT()->TemplateIndex;
        const TRenderReport reportBefore = editor.RenderReport();
        const bool modifiedBefore = editor.Modified();
        ASSERT_TRUE(c.Change());
        const auto after = bytes();
        // If the change did nothing, the checks of Undo and Redo below would pass without proving
        // anything.
        ASSERT_NE(after, before);
        EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, -1);
        EXPECT_TRUE(editor.Modified());
        EXPECT_EQ(editor.UndoText(), c.Step);

        const int pictures = view.Pictures;
        editor.Undo();
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, templateBefore);
        EXPECT_EQ(ReportLines(editor.RenderReport()), ReportLines(reportBefore));
        // This need not be false: the templates carry a hand edit made before the change, and
        // undoing one step must not make them count as saved.
        EXPECT_EQ(editor.Modified(), modifiedBefore);
        EXPECT_GT(view.Pictures, pictures);
        EXPECT_EQ(editor.RedoText(), c.Step);

        editor.Redo();
        EXPECT_EQ(bytes(), after);
        EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, -1);
        EXPECT_TRUE(editor.Modified());

        if (!c.FromFile) {
            // Undone again, the template is the template's once more: a new colour draws it again.
            editor.Undo();
            // One below the selected colour, so it is sure to differ from it: with 255 selected,
            // this clicks 254.
            ASSERT_TRUE(run([this] { editor.PaletteClick(editor.SelectedColor() - 1); }));
            EXPECT_NE(bytes(), before);
            EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, kAmmoFont);
        }
        dialogs.Log.clear();
    }
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, ACodePageChangeIsAStepThatUndoRestoresWithTheGlyphs) {
    newTemplate(kMsgFont);
    const auto western = bytes();
    // The document is still tied to its template, so the new page draws its glyphs again and the
    // bytes change along with the page.
    ASSERT_TRUE(run([this] { editor.SetCodePage(1251); }));
    const auto cyrillic = bytes();
    ASSERT_NE(cyrillic, western);
    EXPECT_EQ(editor.UndoText(), "Code Page");

    // One Undo has to take back three things together: the editor's page, the page in the report
    // and the glyphs.
    editor.Undo();
    EXPECT_EQ(editor.CodePage(), 1252);
    EXPECT_EQ(editor.RenderReport().CodePage, 1252);
    EXPECT_EQ(bytes(), western);
    editor.Redo();
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(editor.RenderReport().CodePage, 1251);
    EXPECT_EQ(bytes(), cyrillic);

    // A later render keeps the page it was drawn in, and its undo does not take the page back.
    const TChosenFont bigger{"Fake Sans", 14, false, false};
    dialogs.FontAnswers.push_back(bigger);
    ASSERT_TRUE(run([this] { editor.ChangeFont(); }));
    EXPECT_EQ(dialogs.FontCodePagesOffered.back(), 1251);
    // The font dialog's size hint measures the page's characters.
    (void)editor.SizeHint(bigger);
    // Exactly one measurement is expected, made in the document's page 1251 and not in the default
    // one.
    EXPECT_EQ(fonts.SizesCodePages, std::vector<std::int32_t>{1251});
    // This takes back only the font change. The code page was an earlier step, so 1251 and the
    // glyphs drawn in it remain.
    editor.Undo();
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(bytes(), cyrillic);

    // On a font from a file the page changes no byte and nothing to save, yet can be undone.
    WriteFontFixture(dir.File("game.sft"), 8, false);
    // The template has unsaved changes, so opening a file asks about them first; No drops them.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.FileAnswers.push_back(dir.File("game.sft"));
    ASSERT_TRUE(run([this] { editor.OpenFont(); }));
    const auto game = bytes();
    ASSERT_TRUE(run([this] { editor.SetCodePage(28595); }));
    // The step can be undone even though the document does not count as modified: the page is not
    // stored in the file, so there is nothing to save.
    EXPECT_EQ(editor.UndoText(), "Code Page");
    EXPECT_FALSE(editor.Modified());
    editor.Undo();
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage);
    EXPECT_EQ(editor.RenderReport().CodePage, kDefaultCodePage);
    EXPECT_EQ(bytes(), game);
    EXPECT_FALSE(editor.Modified());
    editor.Redo();
    EXPECT_EQ(editor.CodePage(), 28595);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, ARecipeSavedInTheWindowKeepsTheCodePageAndOpensInIt) {
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([this] { editor.SetCodePage(1251); }));
    const auto cyrillic = bytes();
    dialogs.FileAnswers.push_back(dir.File("set.json"));
    ASSERT_TRUE(run([this] { editor.SaveFontRecipe(); }));
    // The recipe is read back from disk, which shows that the page was written and not merely
    // remembered by the editor.
    EXPECT_EQ(LoadRecipe(dir.File("set.json")).Fonts.at(0).Request.CodePage, 1251);

    // Moving to another page first means that the 1251 found after loading can only come from the
    // recipe.
    ASSERT_TRUE(run([this] { editor.SetCodePage(1252); }));
    ASSERT_NE(bytes(), cyrillic);
    ASSERT_TRUE(run([this] { editor.LoadFontRecipe(dir.File("set.json")); }));
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(editor.RenderReport().CodePage, 1251);
    EXPECT_EQ(bytes(), cyrillic);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, WithoutADocumentNothingIsAsked) {
    // With no document open both commands end quietly: run() reports no failure and no dialog
    // appears.
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_TRUE(dialogs.Log.empty());
}

TEST_F(EditorCharsTest, NewFontDrawsInThePageChosenThereWhichIsRememberedAndChangeFontIsOfferedIt) {
    // Code 192 is U+00C0 in Windows-1252 and U+0410 in Windows-1251. The fake renderer's width
    // depends on the character, so the width of this one cell tells which page the font was drawn
    // in; -1 means that no table has the code.
    auto widthOf192 = [this] {
        for (const TSFTCharTable& table : editor.CurrentSFT()->Tables) {
            if (192 >= table.FirstChar && 192 <= table.LastChar) {
                return std::int32_t{table.Defs.Get(192 - table.FirstChar).Width};
            }
        }
        return -1;
    };
    const TChosenFont font = editor.Font();
    ASSERT_EQ(settings.NewFontCodePage, kDefaultCodePage);
    dialogs.TemplateCodePageAnswers.push_back(1251);
    newTemplate(kMsgFont);
    // The dialog is offered the remembered page, while the answer queued above picks 1251, which
    // then becomes the remembered one.
    EXPECT_EQ(dialogs.TemplateCodePagesOffered, std::vector<std::int32_t>{kDefaultCodePage});
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(settings.NewFontCodePage, 1251);
    EXPECT_EQ(editor.RenderReport().CodePage, 1251);
    EXPECT_EQ(widthOf192(), TFakeTextRenderer::CharWidth(font, 0x0410));

    // Change Font keeps the page and tells the dialog which it is.
    const TChosenFont bigger{font.Name, font.Size + 6, false, false};
    // If both sizes gave the same width, the later check could not tell whether Change Font had
    // drawn the glyphs again.
    ASSERT_NE(TFakeTextRenderer::CharWidth(bigger, 0x0410), TFakeTextRenderer::CharWidth(font, 0x0410));
    dialogs.FontAnswers.push_back(bigger);
    ASSERT_TRUE(run([this] { editor.ChangeFont(); }));
    EXPECT_EQ(dialogs.FontCodePagesOffered, std::vector<std::int32_t>{1251});
    EXPECT_EQ(widthOf192(), TFakeTextRenderer::CharWidth(bigger, 0x0410));

    // The next New Font opens on the page last chosen; a cancelled one changes nothing.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    // New Font is cancelled here, so only the page it offers is seen and the document stays in
    // 1251.
    dialogs.TemplateAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([this] { editor.NewFont(); }));
    EXPECT_EQ(dialogs.TemplateCodePagesOffered.back(), 1251);
    EXPECT_EQ(editor.CodePage(), 1251);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.TemplateCodePageAnswers.push_back(kDefaultCodePage);
    newTemplate(kMsgFont);
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage);
    EXPECT_EQ(settings.NewFontCodePage, kDefaultCodePage);
    // The font picked in Change Font is still in use, so the width is that of the bigger size, now
    // for U+00C0.
    EXPECT_EQ(widthOf192(), TFakeTextRenderer::CharWidth(bigger, 0x00C0));
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// A file does not record its page: the Reopen list does, for each font saved or opened here.
TEST_F(EditorCharsTest, AFontOpensAgainInThePageItWasSavedOrLastShownIn) {
    dialogs.TemplateCodePageAnswers.push_back(1251);
    newTemplate(kMsgFont);
    dialogs.FileAnswers.push_back(dir.File("msgfont_ru.sft"));
    ASSERT_TRUE(run([this] { editor.SaveFontAs(); }));
    EXPECT_EQ(settings.RecentFiles[0], dir.File("msgfont_ru.sft"));
    // RecentFiles and RecentCodePages run side by side: an index names a file and its page, with
    // the latest file at 0.
    EXPECT_EQ(settings.RecentCodePages[0], 1251);
    // New Font proposes the open document's page, not only the one last chosen there.
    settings.NewFontCodePage = kDefaultCodePage;
    dialogs.TemplateAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([this] { editor.NewFont(); }));
    EXPECT_EQ(dialogs.TemplateCodePagesOffered.back(), 1251);

    // Opened in another page, and later Reopened: each file in its own.
    editor.CurrentSFT()->SaveToFile(dir.File("plain.sft"));
    ASSERT_TRUE(run([this] { editor.RecentFileClick(dir.File("msgfont_ru.sft")); }));
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(editor.RenderReport().CodePage, 1251);
    ASSERT_TRUE(run([this] { editor.RecentFileClick(dir.File("plain.sft")); }));
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage) << "a file never seen here starts in the default";
    // Naming another page for an opened file does not modify it, so the next file can be reopened
    // without a question about saving.
    ASSERT_TRUE(run([this] { editor.SetCodePage(1253); }));
    EXPECT_EQ(settings.RecentFiles[0], dir.File("plain.sft"));
    EXPECT_EQ(settings.RecentCodePages[0], 1253) << "a page picked for an opened file is remembered at once";
    ASSERT_TRUE(run([this] { editor.RecentFileClick(dir.File("msgfont_ru.sft")); }));
    EXPECT_EQ(editor.CodePage(), 1251);
    ASSERT_TRUE(run([this] { editor.RecentFileClick(dir.File("plain.sft")); }));
    EXPECT_EQ(editor.CodePage(), 1253);
    // A page the program does not know (an edited settings file) opens in the default.
    settings.RecentCodePages[0] = 4242;
    ASSERT_TRUE(run([this] { editor.RecentFileClick(dir.File("plain.sft")); }));
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, TheReportAndTheInformationFollowTheCharactersAndTheCodePage) {
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([this] { editor.SetCodePage(1253); }));
    // 0xAA is undefined in Windows-1253: no face has it.
    TAddCharsRequest asked = request({0x8A, 0xAA, 0xB6});
    asked.CodePage = 1253;
    dialogs.AddCharsAnswers.push_back(asked);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    // All three codes are added, but only 0xAA (170) had no glyph in the font, so it alone is
    // reported and gets an empty cell.
    EXPECT_EQ(editor.RenderReport().MissingCodes, std::vector<std::uint8_t>{0xAA});
    EXPECT_EQ(ReportLines(editor.RenderReport()),
              std::vector<std::string>{"Fake Sans has no glyph for 1 character, left empty: 170"});
    dialogs.InfoSelections.push_back({});
    ASSERT_TRUE(run([this] { editor.ShowInformation(); }));
    EXPECT_EQ(dialogs.InfoCodePagesOffered, std::vector<std::int32_t>{1253});

    // Once the code is gone, so is what the report said of it.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{0xAA});
    // The report has to follow the removal, or it would go on naming a code that the font no
    // longer has.
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_TRUE(editor.RenderReport().MissingCodes.empty());
    EXPECT_TRUE(ReportLines(editor.RenderReport()).empty());

    // A font from a file does not say its page: back to the default, the report's too.
    WriteFontFixture(dir.File("game.sft"), 8, false);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.FileAnswers.push_back(dir.File("game.sft"));
    ASSERT_TRUE(run([this] { editor.OpenFont(); }));
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage);
    EXPECT_EQ(editor.RenderReport().CodePage, kDefaultCodePage);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorCharsTest, TheCodePageDrawsATemplateAgainAndOnlyNamesTheCharactersOfAnOpenFont) {
    newTemplate(kMsgFont);
    const auto western = bytes();
    // The cell width of a code, or -1 when no table has it. It shows which character was drawn:
    // code 192 gets the width of U+00C0 in page 1252 and of U+0410 in 1251.
    auto widthOf = [this](int code) {
        for (const TSFTCharTable& table : editor.CurrentSFT()->Tables) {
            if (code >= table.FirstChar && code <= table.LastChar) {
                return table.Defs.Get(code - table.FirstChar).Width;
            }
        }
        return -1;
    };
    const TChosenFont font = editor.Font();
    EXPECT_EQ(widthOf(192), TFakeTextRenderer::CharWidth(font, 0x00C0));
    ASSERT_TRUE(run([this] { editor.SetCodePage(1251); }));
    EXPECT_EQ(editor.CodePage(), 1251);
    EXPECT_EQ(widthOf(192), TFakeTextRenderer::CharWidth(font, 0x0410));
    EXPECT_EQ(editor.RenderReport().CodePage, 1251);
    EXPECT_TRUE(editor.Modified());
    // Back in 1252 the file is the same byte for byte, so changing the page draws the template
    // afresh and leaves no trace of the page between.
    ASSERT_TRUE(run([this] { editor.SetCodePage(1252); }));
    EXPECT_EQ(bytes(), western);

    // A page that cannot be used changes nothing.
    EXPECT_FALSE(run([this] { editor.SetCodePage(1255); }));
    EXPECT_EQ(editor.CodePage(), 1252);
    EXPECT_EQ(dialogs.Log.back(),
              "error:Unknown code page 1255; Kerravel knows 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5.");

    // A font from a file keeps its glyphs; the page only says what they stand for.
    WriteFontFixture(dir.File("game.sft"), 8, false);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.FileAnswers.push_back(dir.File("game.sft"));
    ASSERT_TRUE(run([this] { editor.OpenFont(); }));
    EXPECT_EQ(editor.CodePage(), kDefaultCodePage) << "a file does not say its page";
    const auto game = bytes();
    ASSERT_TRUE(run([this] { editor.SetCodePage(28595); }));
    EXPECT_EQ(bytes(), game);
    EXPECT_FALSE(editor.Modified());
    EXPECT_EQ(editor.RenderReport().CodePage, 28595);
    // The dialog is cancelled, since it is opened only to see which page it is given for naming
    // the characters.
    dialogs.RemoveCharsAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([this] { editor.RemoveCharacters(); }));
    EXPECT_EQ(dialogs.RemoveCharsCodePages, std::vector<std::int32_t>{28595});

    // Characters added now are drawn as the page's.
    TAddCharsRequest asked = request({0xC0});
    asked.CodePage = 28595;
    dialogs.AddCharsAnswers.push_back(asked);
    ASSERT_TRUE(run([this] { editor.AddCharacters(); }));
    EXPECT_EQ(dialogs.AddCharsProposals.back().CodePage, 28595);
    // Code 0xC0 is U+0420 in ISO 8859-5, page 28595. It went into a new table behind the file's
    // first one, so it is record 0 of table 1, while the glyphs from the file stay as they were.
    EXPECT_EQ(editor.CurrentSFT()->Tables.Get(1).Defs.Get(0).Width, TFakeTextRenderer::CharWidth(*asked.Font, 0x0420));
}

}  // namespace
}  // namespace kerravel
