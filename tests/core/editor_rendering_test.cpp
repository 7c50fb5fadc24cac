// The editor's rendering commands without a window: the renderer of each mode, the Rendering
// dialog and its preview, font files and their faces, the size hint, the report the Information
// dialog is given, and recipes saved and opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "kerravel_editor.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_fakes.h"
#include "kerravel_palette.h"
#include "kerravel_recipe.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TCountingView;
using testing::TFakeFontTools;
using testing::TFakeTextRenderer;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TTempDir;

// The tests set choices through the scripted Rendering dialog, make template fonts, and judge the
// result by the palette indices in the strip and by how many glyphs each mode's fake renderer has
// drawn. The counts tell a fresh drawing from a mere recomposing of glyphs already drawn, and
// opening the dialog adds a preview to them. Each fake mode covers glyph pixels at one fixed
// value, so a threshold or a ramp gives indices that can be worked out by hand. The choices, the
// chosen font and the settings live in the editor's fixture and carry over from one command to the
// next within a test.
constexpr std::int32_t kMsgFont = 5;   // text set
constexpr std::int32_t kAmmoFont = 0;  // digit set
const std::string& kFace = testing::kFakeFace;
// What each mode's renderer draws each time the Rendering dialog opens: its preview.
const std::int64_t kPreviewGlyphs = static_cast<std::int64_t>(std::string(kPreviewText).size());

// Reduces the strip to the set of indices in it. This tells which colours were composed without
// depending on where the glyphs lie.
std::set<std::uint8_t> indicesOf(const TSFTFile& document) {
    const TBMPixels& pixels = document.Images.Get(0).Pixels;
    return {pixels.begin(), pixels.end()};
}

// Fields other than the mode and the threshold keep their defaults, so the result can be compared
// whole with what the editor offers or stores.
TRenderChoices lightAt(std::uint8_t threshold) {
    TRenderChoices choices;
    choices.Mode = TRenderMode::Light;
    choices.Style.Threshold = threshold;
    return choices;
}

class EditorRenderingTest : public testing::TEditorFixture {
protected:
    // The question about saving comes only when a modified document is open, so No is queued only
    // then. Queued without need, it would wait for some later question and ScriptUsed would fail.
    void newTemplate(std::int32_t index) {
        if (editor.CurrentSFT() != nullptr && editor.Modified()) {
            dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
        }
        dialogs.TemplateAnswers.push_back(index);
        ASSERT_TRUE(run([&] { editor.NewFont(); }));
        ASSERT_TRUE(editor.CurrentSFT());
    }

    // Opens the dialog and takes these choices. Each call also draws the preview, one
    // kPreviewGlyphs for each mode's renderer, which the counts in the tests must include.
    void choose(const TRenderChoices& choices) {
        dialogs.RenderingAnswers.push_back(choices);
        ASSERT_TRUE(run([&] { editor.ChooseRendering(); }));
    }

    // Uses EXPECT where the other helpers use ASSERT because it returns a value. Saving also
    // clears Modified and gives the document the new name.
    std::vector<std::uint8_t> savedBytes(const std::string& name) {
        dialogs.FileAnswers.push_back(path(name));
        EXPECT_TRUE(run([&] { editor.SaveFontAs(); }));
        return testing::ReadAll(path(name));
    }
};

// ---- the renderer of each mode ---------------------------------------------------------------

TEST_F(EditorRenderingTest, WithNothingChosenNewDrawsInQtAsEver) {
    newTemplate(kMsgFont);
    // Made records each renderer as it is created. A plain New must create Qt's alone.
    EXPECT_EQ(fonts.Made, std::vector<TRenderMode>{TRenderMode::Qt});
    EXPECT_EQ(editor.RenderChoices(), TRenderChoices{});
    // The very strip the one way of making a template font gives for the plain request.
    TTemplateFontRequest request;
    request.TemplateIndex = kMsgFont;
    request.Font = TChosenFont{kFace, 12, false, false};
    request.Palette = DefaultPalette();
    // A renderer of its own, so the expected strip is drawn apart from the editor and from the
    // counts kept by its renderers.
    TFakeTextRenderer other;
    const auto expected = MakeTemplateFont(request, other);
    EXPECT_EQ(editor.CurrentSFT()->Images.Get(0).Pixels, expected->Images.Get(0).Pixels);
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 255}));
}

TEST_F(EditorRenderingTest, EachModeDrawsWithItsOwnRendererMadeOnce) {
    newTemplate(kAmmoFont);
    const std::int64_t qtDrawn = renderer.DrawnGlyphs;
    choose(lightAt(128));
    // The digit set has 11 glyphs: the dialog's preview plus one drawing of the font.
    EXPECT_EQ(fonts.Renderer(TRenderMode::Light).DrawnGlyphs, kPreviewGlyphs + 11);
    EXPECT_EQ(renderer.DrawnGlyphs, qtDrawn + kPreviewGlyphs);
    choose(TRenderChoices{});
    // Going back to Qt draws the font a second time: two drawings of the font and the previews of
    // two dialogs.
    EXPECT_EQ(renderer.DrawnGlyphs, 2 * qtDrawn + 2 * kPreviewGlyphs);
    choose(lightAt(128));
    // Back and forth: one renderer of each mode, kept. (The dialog's previews made the others.)
    std::vector<TRenderMode> made = fonts.Made;
    // Sorted because the order of creation does not matter here. A renderer made twice would still
    // show, as one entry too many.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, std::vector<TRenderMode>(kRenderModes.begin(), kRenderModes.end()));
}

// ---- the Rendering dialog --------------------------------------------------------------------

TEST_F(EditorRenderingTest, TheRenderingDialogOpensOnTheChoicesAndTheTakenOnesDrawTheFont) {
    newTemplate(kMsgFont);
    const int before = view.Palettes;
    // The fake Light renderer covers glyph pixels at 200: ink from a threshold of 200, none above.
    choose(lightAt(200));
    ASSERT_EQ(dialogs.RenderingOffered.size(), 1u);
    // The dialog is offered the choices in force before it opened, here the defaults; the ones
    // taken appear at the next opening.
    EXPECT_EQ(dialogs.RenderingOffered[0], TRenderChoices{});
    EXPECT_EQ(editor.RenderChoices(), lightAt(200));
    // The threshold is inclusive: a coverage of 200 still counts as ink at 200.
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 255}));
    EXPECT_TRUE(editor.Modified());
    EXPECT_EQ(editor.Notice(), "Rendering: Light, threshold 200");
    EXPECT_EQ(view.Palettes, before + 1) << "the grid shows the ramp";
    EXPECT_EQ(settings.RenderMode, "light");
    EXPECT_EQ(settings.Threshold, 200);

    // Counted after the first drawing in Light, so only the second dialog's preview may be added.
    // The glyphs' coverage is kept, and 201 is tested against the same 200, which leaves no ink.
    const std::int64_t drawn = fonts.Renderer(TRenderMode::Light).DrawnGlyphs;
    choose(lightAt(201));
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0}));
    EXPECT_EQ(fonts.Renderer(TRenderMode::Light).DrawnGlyphs, drawn + kPreviewGlyphs)
        << "a threshold only composes again";
    EXPECT_EQ(dialogs.RenderingOffered.back(), lightAt(200));
}

// Cancel and an unchanged choice must both do nothing: no render, no stored settings, no mark on
// the document.
TEST_F(EditorRenderingTest, CancelledOrUnchangedChoicesLeaveTheFont) {
    newTemplate(kAmmoFont);
    // Saved first, because a new font already counts as modified and the check at the end would
    // then prove nothing.
    dialogs.FileAnswers.push_back(path("aside.sft"));
    ASSERT_TRUE(run([&] { editor.SaveFontAs(); }));
    // The address is kept, so a document replaced by an equal one would be noticed too.
    const TSFTFile* before = editor.CurrentSFT();
    dialogs.RenderingAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.ChooseRendering(); }));
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_EQ(settings.RenderMode, "qt");
    EXPECT_EQ(settings.Threshold, 0) << "nothing stored";
    choose(TRenderChoices{});
    EXPECT_EQ(editor.CurrentSFT(), before);
    EXPECT_FALSE(editor.Modified());
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// Choices made before there is a font are kept and used by the commands that draw later: New, the
// colour pick and Change Font.
TEST_F(EditorRenderingTest, NewChangeFontAndAColourPickUseTheChoices) {
    TRenderChoices ramp;
    ramp.Mode = TRenderMode::Unhinted;
    ramp.Style.Ramp = true;
    ramp.Style.RampFirst = 200;
    ramp.Style.RampLast = 207;
    ramp.Style.Shadow = true;
    ramp.Style.ShadowIndex = 5;
    choose(ramp);
    EXPECT_EQ(editor.CurrentSFT(), nullptr) << "nothing to draw yet";

    // Unhinted covers at 100 of 255: the fourth of eight bins.
    newTemplate(kMsgFont);
    // The ramp has eight indices, 200 to 207. A coverage of 100 falls in the fourth bin, so the
    // ink is 200 + 3 = 203; 5 is the shadow and 0 the background.
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 5, 203}));
    EXPECT_EQ(renderer.DrawnGlyphs, kPreviewGlyphs) << "Qt drew only its preview";
    const std::int64_t drawn = fonts.Renderer(TRenderMode::Unhinted).DrawnGlyphs;

    // The pick composes the strip again but draws no glyph, as the count below shows. Ink takes
    // its index from the ramp, so 4 does not appear.
    ASSERT_TRUE(run([&] { editor.PaletteClick(4); }));
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 5, 203})) << "the ramp takes the colour's place";
    EXPECT_EQ(fonts.Renderer(TRenderMode::Unhinted).DrawnGlyphs, drawn);

    dialogs.FontAnswers.push_back(TChosenFont{kFace, 20, false, false});
    ASSERT_TRUE(run([&] { editor.ChangeFont(); }));
    // 138 is the number of characters in the text set. A new size needs each of them drawn once
    // more, without a preview because the Rendering dialog stays closed.
    EXPECT_EQ(fonts.Renderer(TRenderMode::Unhinted).DrawnGlyphs, drawn + 138);
    EXPECT_EQ(fonts.Renderer(TRenderMode::Unhinted).Fonts.back().Size, 20);
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 5, 203}));
    // The shadow at 1, 1 grows every cell by a column.
    const TGlyphSet glyphs = RenderTemplateGlyphs(kMsgFont, fonts.Renderer(TRenderMode::Unhinted), editor.Font());
    // 138 cells, each a column wider, make the strip 138 wider than the bare glyphs.
    EXPECT_EQ(editor.CurrentSFT()->Images.Get(0).Width, glyphs.StripWidth() + 138);
}

TEST_F(EditorRenderingTest, ChoicesOfAnEarlierRunAreTakenAtTheStart) {
    TRenderChoices earlier = lightAt(64);
    earlier.Options.FitCells = true;
    earlier.Style.Outline = true;
    earlier.Style.OutlineIndex = 9;
    // Stored before FormCreate, which reads the settings into the editor; afterwards it would come
    // too late for this start.
    StoreRenderChoices(earlier, settings);
    editor.FormCreate();
    EXPECT_EQ(editor.RenderChoices(), earlier);
    EXPECT_EQ(editor.RenderOptions(), earlier.Options);
    newTemplate(kAmmoFont);
    // Only the font's own 11 glyphs: the dialog was not opened, so there is no preview to count.
    EXPECT_EQ(fonts.Renderer(TRenderMode::Light).DrawnGlyphs, 11);
    // 9 is the outline around the ink, 255 the ink in the default colour. The threshold of 64 lies
    // below Light's 200, so the glyphs are drawn.
    EXPECT_EQ(indicesOf(*editor.CurrentSFT()), (std::set<std::uint8_t>{0, 9, 255}));
}

TEST_F(EditorRenderingTest, ThePreviewDrawsEveryModeAsChoosingItWould) {
    dialogs.RenderingAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.ChooseRendering(); }));
    ASSERT_EQ(dialogs.PreviewsShown.size(), 1u);
    const TRenderingPreview& preview = dialogs.PreviewsShown[0];
    ASSERT_EQ(preview.Modes.size(), kRenderModes.size());
    EXPECT_EQ(preview.Palette, editor.Palette());
    EXPECT_EQ(preview.Font, "Fake Sans, 12 Point");
    // Qt's default threshold of 1 leaves each smoothed mode its own 128: Light (200) and Mono (255)
    // show ink, Unhinted (100) and Supersampled (50) none.
    const bool inked[] = {true, true, true, false, false};
    for (std::size_t i = 0; i < kRenderModes.size(); ++i) {
        const TModePreview& mode = preview.Modes[i];
        EXPECT_EQ(mode.Mode, kRenderModes[i]);
        EXPECT_TRUE(mode.Problem.empty()) << mode.Problem;
        const std::set<std::uint8_t> indices(mode.Image.Pixels.begin(), mode.Image.Pixels.end());
        // A set counts an index as 0 or 1, so this asks whether the mode shows any ink in colour
        // 255.
        EXPECT_EQ(indices.count(255) == 1, inked[i]) << RenderModeName(mode.Mode);
        EXPECT_GT(mode.Image.Width, 0);
    }
    // The zoom is worked out once for all the modes, from the pictures that are shown, so that
    // they can be compared at the same scale.
    EXPECT_EQ(preview.Zoom, PreviewZoom(preview.Modes, 160, 96));
    EXPECT_GT(preview.Zoom, 1);

    // A threshold the user set holds for every mode; the colour is the one picked.
    ASSERT_TRUE(run([&] { editor.PaletteClick(7); }));
    // 40 lies below the weakest coverage, Supersampled's 50, so all five modes show ink. The
    // preview takes the picked colour, 7, although no font is open.
    const TRenderingPreview low = editor.PreviewRendering(lightAt(40));
    for (const TModePreview& mode : low.Modes) {
        const std::set<std::uint8_t> indices(mode.Image.Pixels.begin(), mode.Image.Pixels.end());
        EXPECT_EQ(indices, (std::set<std::uint8_t>{0, 7})) << RenderModeName(mode.Mode);
    }
}

// The dialog asks for previews while the user is still choosing. A failure therefore travels in
// each mode's Problem beside an empty image, and not as an error box.
TEST_F(EditorRenderingTest, APreviewThatCannotBeDrawnSaysWhyWithoutAnErrorBox) {
    dialogs.FontAnswers.push_back(TChosenFont{kFace, TFakeTextRenderer::kMaxSize + 1, false, false});
    // The size is one above the fake renderer's limit, but no font is open, so nothing is drawn
    // yet and the choice is accepted.
    ASSERT_TRUE(run([&] { editor.ChangeFont(); }));
    const TRenderingPreview preview = editor.PreviewRendering(TRenderChoices{});
    ASSERT_EQ(preview.Modes.size(), kRenderModes.size());
    for (const TModePreview& mode : preview.Modes) {
        EXPECT_EQ(mode.Problem, "The fake renderer draws at most 1000 points.");
        EXPECT_EQ(mode.Image.Width, 0);
    }
    // Only the font dialog stands in the log; the failed previews added nothing.
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"font"});
}

// ---- font files and their faces --------------------------------------------------------------

TEST_F(EditorRenderingTest, ADroppedFontFileDrawsItsOwnFace) {
    const std::string bold = path("LiberationSerif-Bold.ttf");
    // fonts.Files is the fake tools' list of readable font files with the faces in each. A path
    // that is not in it counts as no font file.
    fonts.Files[bold] = {{"Liberation Serif", "Bold"}};
    newTemplate(kAmmoFont);
    ASSERT_TRUE(run([&] { editor.UseFontFile(bold); }));
    EXPECT_EQ(editor.Font().File, bold);
    EXPECT_EQ(editor.Font().FaceIndex, 0);
    EXPECT_EQ(editor.Font().Name, "Liberation Serif");
    EXPECT_EQ(editor.Font().Size, 12) << "the size stays";
    EXPECT_EQ(renderer.Fonts.back().File, bold) << "the template font is drawn again from the file";
    EXPECT_EQ(editor.FontStatus(), "LiberationSerif-Bold.ttf, 12 Point");
    EXPECT_EQ(editor.Notice(), "Drawing in Liberation Serif Bold from LiberationSerif-Bold.ttf");
    EXPECT_EQ(editor.RenderReport().FaceAsked, bold);
    EXPECT_TRUE(dialogs.Log.empty() || dialogs.Log.back() == "template") << "one face: nothing to ask";
}

// With several faces the user has to pick one, and the picked row becomes FaceIndex. Cancelling
// leaves the chosen font alone and is no error.
TEST_F(EditorRenderingTest, ACollectionAsksForItsFace) {
    const std::string collection = path("Family.ttc");
    fonts.Files[collection] = {{"Family", "Regular"}, {"Family", "Bold"}, {"Family Mono", "Italic"}};
    dialogs.ListAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.UseFontFile(collection); }));
    EXPECT_TRUE(editor.Font().File.empty()) << "cancelled";
    ASSERT_EQ(dialogs.ListRequests.size(), 1u);
    EXPECT_EQ(dialogs.ListRequests[0].Title, "Font Face");
    EXPECT_EQ(dialogs.ListRequests[0].Prompt, "Family.ttc holds 3 faces:");
    // A Regular face is listed by its family alone, while other styles are added to the name.
    EXPECT_EQ(dialogs.ListRequests[0].Items, (std::vector<std::string>{"Family", "Family Bold", "Family Mono Italic"}));

    // Rows count from 0, so 2 is the third face, Family Mono Italic.
    dialogs.ListAnswers.push_back(2);
    ASSERT_TRUE(run([&] { editor.UseFontFile(collection); }));
    EXPECT_EQ(editor.Font().FaceIndex, 2);
    EXPECT_EQ(editor.Font().Name, "Family Mono");
    EXPECT_EQ(editor.FontStatus(), "Family.ttc, face 2, 12 Point");
    EXPECT_TRUE(dialogs.ScriptUsed());
}

// The path was not entered in fonts.Files. The command fails before the chosen font is touched, so
// later renders keep their face.
TEST_F(EditorRenderingTest, AFileThatIsNoFontIsAnErrorAndKeepsTheFont) {
    const TChosenFont before = editor.Font();
    EXPECT_FALSE(run([&] { editor.UseFontFile(path("notes.ttf")); }));
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"error:notes.ttf is not a font file."});
    EXPECT_EQ(editor.Font(), before);
}

TEST_F(EditorRenderingTest, TheFontDialogsLookupListsFacesAndHintsWithoutErrorBoxes) {
    dialogs.FontAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.ChangeFont(); }));
    // The editor hands itself to the font dialog as its lookup. FacesOf and SizeHint are then
    // called from inside an open dialog, which is why they return their problems as text.
    EXPECT_EQ(dialogs.FontLookup, &editor);

    const std::string collection = path("Two.ttc");
    fonts.Files[collection] = {{"Two", "Regular"}, {"Two", "Bold"}};
    const TFaceList two = editor.FacesOf(collection);
    EXPECT_TRUE(two.Problem.empty());
    ASSERT_EQ(two.Faces.size(), 2u);
    EXPECT_EQ(two.Faces[1].Style, "Bold");
    const TFaceList none = editor.FacesOf(path("readme.txt"));
    EXPECT_TRUE(none.Faces.empty());
    EXPECT_EQ(none.Problem, "readme.txt is not a font file.");

    fonts.Sizes.Face = "Terminus";
    fonts.Sizes.Strikes = {12, 16};
    const TChosenFont terminus{"Terminus", 9, false, false};
    // Points are three quarters of the pixels here: 12 pixels give 9 points and 16 give 12.
    EXPECT_EQ(editor.SizeHint(terminus), "Bitmaps only, at 12, 16 pixels (9, 12 points).");
    EXPECT_EQ(fonts.SizesAsked.back(), terminus);
    TChosenFont gone = terminus;
    // The same font with a file that cannot be read: the hint carries the problem instead of
    // sizes, and the log still shows no error box.
    gone.File = path("gone.otb");
    EXPECT_EQ(editor.SizeHint(gone), "gone.otb is not a font file.");
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"font"});
}

// ---- the report in the Information dialog ----------------------------------------------------

TEST_F(EditorRenderingTest, InformationIsGivenTheReportOfTheRender) {
    newTemplate(kAmmoFont);
    // Index 0 is the strip's background, so ink in it cannot be told apart. The report of this
    // render carries one warning, which gives the dialog something to show.
    ASSERT_TRUE(run([&] { editor.PaletteClick(0); }));
    ASSERT_TRUE(run([&] { editor.ShowInformation(); }));
    ASSERT_EQ(dialogs.InfoReports.size(), 1u);
    ASSERT_EQ(dialogs.InfoReports[0].Warnings.size(), 1u);
    EXPECT_EQ(ReportLines(dialogs.InfoReports[0]), ReportLines(editor.RenderReport()));
}

// ---- recipes ---------------------------------------------------------------------------------

TEST_F(EditorRenderingTest, SaveRecipeWritesTheMakingOfTheTemplateFont) {
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    EXPECT_TRUE(dialogs.Log.empty()) << "no font: nothing to ask";

    testing::WriteCMPFixture(path("game.cmp"), 0x30);
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("game.cmp")); }));
    // The values differ from the defaults, so a field that was not written would show when the
    // recipe is read back.
    TRenderChoices choices = lightAt(90);
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 3;
    choices.Options.MetricHeight = true;
    choose(choices);
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([&] { editor.PaletteClick(17); }));
    ASSERT_TRUE(run([&] { editor.IncludePalette(); }));
    // The file dialog should open in the folder of the last recipe, which is checked below through
    // asked.Folder.
    settings.LastRecipe = dir.Path().string();
    dialogs.FileAnswers.push_back(path("set.json"));
    dialogs.FileRequests.clear();
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    ASSERT_EQ(dialogs.FileRequests.size(), 1u);
    const TFileRequest& asked = dialogs.FileRequests[0];
    EXPECT_EQ(asked.Title, "Save Recipe");
    EXPECT_EQ(asked.Filter, "Kerravel recipe (*.json)|*.json");
    EXPECT_EQ(asked.Folder, dir.Path().string());
    EXPECT_EQ(asked.DefaultSuffix, "json");
    EXPECT_EQ(asked.FileName, "msgfont.json");
    EXPECT_EQ(editor.Notice(), "Saved recipe " + path("set.json"));

    // The file is read back with the loader, so writing and reading are tested together.
    const TRecipe recipe = LoadRecipe(path("set.json"));
    ASSERT_EQ(recipe.Fonts.size(), 1u);
    const TFontJob& job = recipe.Fonts[0];
    EXPECT_EQ(job.Request.TemplateIndex, kMsgFont);
    EXPECT_EQ(job.Request.Font, editor.Font());
    EXPECT_EQ(job.Request.SelectedColor, 17);
    EXPECT_TRUE(job.Request.IncludePalette);
    EXPECT_EQ(job.Request.Mode, TRenderMode::Light);
    EXPECT_EQ(job.Request.Style, choices.Style);
    EXPECT_EQ(job.Request.Options, choices.Options);
    EXPECT_EQ(job.PaletteSource, path("game.cmp"));
    EXPECT_EQ(job.OutPath, path("msgfont.sft")) << "the template's name beside the recipe";
    // Written relative to the recipe's folder.
    const std::vector<std::uint8_t> bytes = testing::ReadAll(path("set.json"));
    const std::string text(bytes.begin(), bytes.end());
    // The file names the palette without a folder, while the loaded job above has its full path:
    // the loader resolves names against the recipe's own folder, so the folder can be moved as a
    // whole.
    EXPECT_NE(text.find("\"palette\": \"game.cmp\""), std::string::npos) << text;

    // A font from a file has no making to write down.
    testing::WriteFontFixture(path("plain.sft"), 8, false);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    ASSERT_TRUE(run([&] { editor.OpenFontPath(path("plain.sft")); }));
    dialogs.Log.clear();
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    EXPECT_TRUE(dialogs.Log.empty());
}

// The font is made, written down and saved; then the editor's state is changed and the recipe
// opened. Equal bytes after that mean that the recipe held all that this font depends on.
TEST_F(EditorRenderingTest, ARecipeOpensToTheSameFontByteForByte) {
    testing::WriteCMPFixture(path("game.cmp"), 0x50);
    ASSERT_TRUE(run([&] { editor.LoadPalette(path("game.cmp")); }));
    TRenderChoices choices;
    choices.Mode = TRenderMode::Supersampled;
    choices.Style.Ramp = true;
    choices.Style.RampFirst = 100;
    choices.Style.RampLast = 103;
    choices.Style.Shadow = true;
    choices.Style.ShadowIndex = 2;
    choices.Style.ShadowDx = -1;
    choices.Style.ShadowDy = 2;
    choices.Options.FitCells = true;
    choose(choices);
    fonts.Files[path("Face.ttc")] = {{"Face", "Regular"}, {"Face", "Bold"}};
    // Row 1 is the Bold face, so the recipe has to keep the face's index and not just the file's
    // path.
    dialogs.ListAnswers.push_back(1);
    ASSERT_TRUE(run([&] { editor.UseFontFile(path("Face.ttc")); }));
    newTemplate(kMsgFont);
    ASSERT_TRUE(run([&] { editor.PaletteClick(33); }));
    ASSERT_TRUE(run([&] { editor.IncludePalette(); }));
    // Saved before the recipe is written, with the palette included, so these bytes cover the
    // header, the tables, the strip and the palette.
    const std::vector<std::uint8_t> made = savedBytes("made.sft");
    dialogs.FileAnswers.push_back(path("set.json"));
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));

    // Everything the font depends on changes before the recipe is opened.
    choose(TRenderChoices{});
    ASSERT_TRUE(run([&] { editor.PaletteClick(255); }));
    dialogs.FontAnswers.push_back(TChosenFont{"Other", 30, true, false});
    ASSERT_TRUE(run([&] { editor.ChangeFont(); }));
    // A fresh start: the built-in palette, no document.
    editor.FormCreate();
    // Makes sure that the palette really changed. If it had stayed, the recipe could leave it out
    // and the comparison would still pass.
    ASSERT_NE(editor.Palette(), LoadPaletteSource(path("game.cmp")));

    dialogs.FileAnswers.push_back(path("set.json"));
    ASSERT_TRUE(run([&] { editor.OpenFontRecipe(); }));
    EXPECT_EQ(dialogs.FileRequests.back().Title, "Open Recipe");
    EXPECT_EQ(dialogs.FileRequests.back().Filter, "Kerravel recipe (*.json)|*.json");
    // The document is saved under another name for the comparison, and that is the name the title
    // shows below.
    EXPECT_EQ(savedBytes("again.sft"), made);
    EXPECT_EQ(editor.RenderChoices(), choices);
    EXPECT_EQ(RenderChoicesOf(settings), choices) << "the recipe's choices are the window's now";
    EXPECT_EQ(editor.Font().FaceIndex, 1);
    EXPECT_EQ(editor.SelectedColor(), 33);
    EXPECT_EQ(editor.PaletteSource(), "game.cmp");
    EXPECT_EQ(editor.PalettePath(), path("game.cmp"));
    EXPECT_EQ(editor.Title(), "Kerravel - again.sft") << "saved under that name";
    EXPECT_EQ(settings.LastRecipe, dir.Path().string());
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(EditorRenderingTest, ARecipeOfSeveralFontsAsksWhichOne) {
    TFontJob digits;
    digits.Request.TemplateIndex = kAmmoFont;
    digits.Request.Font = TChosenFont{kFace, 10, false, false};
    digits.OutPath = path("amonums.sft");
    // Starts as a copy of the first job, so the face is shared and the two differ in template,
    // size, colour and output.
    TFontJob text = digits;
    text.Request.TemplateIndex = kMsgFont;
    text.Request.Font.Size = 14;
    text.Request.SelectedColor = 9;
    text.OutPath = path("fonts/msgfont.sft");
    SaveRecipe(TRecipe{{digits, text}}, path("set.json"));

    dialogs.ListAnswers.push_back(std::nullopt);
    ASSERT_TRUE(run([&] { editor.LoadFontRecipe(path("set.json")); }));
    EXPECT_EQ(editor.CurrentSFT(), nullptr) << "cancelled";
    ASSERT_EQ(dialogs.ListRequests.size(), 1u);
    EXPECT_EQ(dialogs.ListRequests[0].Prompt, "set.json makes 2 fonts; open which one?");
    // The list shows the output's file name without its folder, so fonts/msgfont.sft appears as
    // msgfont.sft.
    EXPECT_EQ(dialogs.ListRequests[0].Items,
              (std::vector<std::string>{"amonums.sft: Fake Sans, 10 Point", "msgfont.sft: Fake Sans, 14 Point"}));

    // Row 1 is the second font. Its template, size and colour are all unlike the first one's, so
    // opening the wrong job would show.
    dialogs.ListAnswers.push_back(1);
    ASSERT_TRUE(run([&] { editor.LoadFontRecipe(path("set.json")); }));
    ASSERT_NE(editor.CurrentSFT(), nullptr);
    EXPECT_EQ(editor.CurrentSFT()->TemplateIndex, kMsgFont);
    EXPECT_EQ(editor.Font().Size, 14);
    EXPECT_EQ(editor.SelectedColor(), 9);
    EXPECT_EQ(editor.Notice(), "Made msgfont.sft from the recipe set.json");
    EXPECT_TRUE(editor.Modified());
    EXPECT_TRUE(editor.SavePath().empty()) << "Save asks where: the game's file is not overwritten unasked";
}

// A recipe is read and its font made before the editor takes anything over. The document's address
// and the render choices show that a failure leaves nothing half changed.
TEST_F(EditorRenderingTest, ARecipeThatCannotBeMadeKeepsTheOpenFontAndTheChoices) {
    newTemplate(kAmmoFont);
    const TSFTFile* before = editor.CurrentSFT();
    TFontJob job;
    job.Request.TemplateIndex = kMsgFont;
    job.Request.Mode = TRenderMode::Mono;
    // Only the palette is missing; template and mode are valid. The failure thus comes while the
    // font is being made and not while the recipe is parsed.
    job.PaletteSource = path("missing.cmp");
    SaveRecipe(TRecipe{{job}}, path("broken.json"));
    EXPECT_FALSE(run([&] { editor.LoadFontRecipe(path("broken.json")); }));
    EXPECT_EQ(dialogs.Log.back(), "message:Cannot open missing.cmp");
    EXPECT_EQ(editor.CurrentSFT(), before);
    // The recipe asked for Mono, so the defaults here show that its choices were not taken before
    // it failed.
    EXPECT_EQ(editor.RenderChoices(), TRenderChoices{});

    // A recipe with an empty list can be written and read, but there is no font in it to open,
    // which is an error and not a silent success.
    SaveRecipe(TRecipe{}, path("empty.json"));
    EXPECT_FALSE(run([&] { editor.LoadFontRecipe(path("empty.json")); }));
    EXPECT_EQ(dialogs.Log.back(), "error:empty.json holds no fonts.");
    // Written as text, since the point is what the loader says of an index outside 0-14: the
    // message names the file, the entry and the field.
    testing::WriteBytes(path("bad.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [{\"template\": 99}]}");
    EXPECT_FALSE(run([&] { editor.LoadFontRecipe(path("bad.json")); }));
    EXPECT_EQ(dialogs.Log.back(), "error:bad.json, fonts[0].template: expected a template's file name or index 0-14.");
    EXPECT_EQ(editor.CurrentSFT(), before);
}

// The window reads recipes through the build's own loader, so it refuses what the build refuses.
TEST_F(EditorRenderingTest, ARecipeThatWouldWriteWhereItMustNotIsRefusedAsTheBuildRefusesIt) {
    newTemplate(kAmmoFont);
    const TSFTFile* before = editor.CurrentSFT();
    struct Case {
        const char* Fonts;
        const char* Message;
    };
    // The three cases are an output that leaves the recipe's folder, an output that would
    // overwrite the recipe itself, and two fonts with the same output. In the last two the second
    // entry is the one blamed.
    const Case cases[] = {
        {R"({"template": 5, "output": "../x.sft"})",
         "error:evil.json, fonts[0].output: expected a name inside the output folder, without '..'"},
        {R"({"template": 5, "output": "msgfont.sft"}, {"template": 0, "output": "evil.json"})",
         "error:evil.json, fonts[1].output: evil.json is the same file as the recipe."},
        {R"({"template": 5, "output": "a.sft"}, {"template": 0, "output": "a.sft"})",
         "error:evil.json, fonts[1].output: a.sft is the same file as fonts[0].output."},
    };
    for (const Case& c : cases) {
        testing::WriteBytes(path("evil.json"), std::string(R"({"format": "kerravel-recipe", "fonts": [)") + c.Fonts + "]}");
        // The font from newTemplate stays open and unsaved through all the rounds, so each one has
        // to answer the question about saving before the file dialog comes.
        dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
        dialogs.FileAnswers.push_back(path("evil.json"));
        EXPECT_FALSE(run([&] { editor.OpenFontRecipe(); })) << c.Fonts;
        EXPECT_EQ(dialogs.Log.back(), c.Message);
        EXPECT_EQ(editor.CurrentSFT(), before) << "the open font is kept";
    }
    EXPECT_TRUE(dialogs.ScriptUsed()) << "no list of fonts was offered";
}

// The question comes before the file dialog, so Cancel ends the command at once. That is a choice
// and not a failure, so run still gives true.
TEST_F(EditorRenderingTest, OpenRecipeAsksToSaveChangesFirst) {
    newTemplate(kAmmoFont);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::Cancel);
    ASSERT_TRUE(run([&] { editor.OpenFontRecipe(); }));
    EXPECT_EQ(dialogs.Log.back(), "confirm:Save changes to amonums.sft?");
    EXPECT_TRUE(dialogs.ScriptUsed()) << "no file dialog after Cancel";
}

}  // namespace
}  // namespace kerravel
