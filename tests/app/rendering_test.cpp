// The window's parts of rendering: the Rendering dialog and its preview, the list chooser, the font
// chooser's file, face and size hint, the ramp on the palette grid, the report in the Information
// dialog, and the menu items that reach them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <tuple>
#include <utility>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDropEvent>
#include <QFontComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUrl>

#include "font_tools_qt.h"
#include "ft_test_fonts.h"
#include "kerravel_dialogs.h"
#include "kerravel_fakes_qt.h"
#include "kerravel_info.h"
#include "kerravel_main.h"
#include "kerravel_modal_qt.h"
#include "kerravel_palette.h"
#include "kerravel_palette_image.h"
#include "kerravel_recipe.h"
#include "kerravel_rendering_form.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::PathIn;
using testing::TCannedLookup;
using testing::TestFontFamily;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::whenShown;
using testing::WriteCMPFixture;

// A palette is a flat run of red, green and blue bytes, three to an entry, so entry 31 is read
// from bytes 93, 94 and 95. The index must lie within the palette.
QColor paletteColour(const TPalette& palette, int i) {
    const auto at = 3 * static_cast<std::size_t>(i);
    return QColor(palette[at], palette[at + 1], palette[at + 2]);
}

// Choices for checking round trips through the dialog. The numbers all differ, so a control wired
// to the wrong field shows up as a mismatch. The shadow's offset is not 0,0, so OK stays available
// with these choices.
TRenderChoices everyChoice() {
    TRenderChoices choices;
    choices.Mode = TRenderMode::Supersampled;
    choices.Style.Threshold = 77;
    choices.Style.Ramp = true;
    choices.Style.RampFirst = 24;
    choices.Style.RampLast = 31;
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 4;
    choices.Style.Outline8 = true;
    choices.Style.Shadow = true;
    choices.Style.ShadowIndex = 12;
    choices.Style.ShadowDx = -2;
    choices.Style.ShadowDy = 3;
    choices.Options.MetricHeight = true;
    choices.Options.FitCells = true;
    choices.Options.DrawMissingBox = true;
    return choices;
}

// A preview of every mode: strips of the mode's number plus one in index 1 + the mode's number.
TRenderingPreview cannedPreview() {
    TRenderingPreview preview;
    preview.Font = "Canned Sans, 9 Point";
    preview.Palette = DefaultPalette();
    preview.Zoom = 3;
    for (const TRenderMode mode : kRenderModes) {
        TModePreview shown;
        shown.Mode = mode;
        // Width and colour both follow from the mode's number, so a tile showing another mode's
        // strip is caught by its size as well as its colour. Supersampled, number 4, gets a strip
        // 5 wide and 2 high: ten bytes of value 5.
        const int n = static_cast<int>(mode) + 1;
        shown.Image.Width = n;
        shown.Image.Height = 2;
        shown.Image.Pixels.assign(static_cast<std::size_t>(2 * n), static_cast<std::uint8_t>(n));
        preview.Modes.push_back(shown);
    }
    // This is Supersampled's entry. It keeps its image beside the problem, so a tile that shows no
    // picture for it proves that the problem takes precedence.
    preview.Modes[4].Problem = "Cannot draw this one.";
    return preview;
}

// The lookup is declared before the form because the form is constructed from it. Both exist
// before SetUp runs, so the canned preview reaches the form with its next redraw, not at
// construction.
class RenderingFormTest : public ::testing::Test {
protected:
    void SetUp() override { lookup.Preview = cannedPreview(); }

    // A missing control is reported by name and null is returned. An ASSERT macro cannot be used
    // here, because it returns from the function without a value.
    template <typename T>
    T* find(const char* name) {
        T* found = form.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QSpinBox* spin(const char* name) { return find<QSpinBox>(name); }

    TCannedLookup lookup;
    TRenderingForm form{lookup};
};

TEST_F(RenderingFormTest, ShowsAndReturnsEveryChoice) {
    EXPECT_EQ(form.windowTitle(), "Rendering");
    EXPECT_EQ(form.Choices(), TRenderChoices{}) << "opens on the defaults until told";
    form.SetChoices(everyChoice());
    EXPECT_EQ(form.Choices(), everyChoice());
    // The combo box lists the modes in the order of their numbers, which lets other tests select
    // one by casting the mode to an index.
    EXPECT_EQ(find<QComboBox>("RenderMode")->currentIndex(), 4);
    EXPECT_EQ(find<QComboBox>("RenderMode")->count(), 5);
    EXPECT_EQ(spin("Threshold")->value(), 77);
    EXPECT_TRUE(find<QGroupBox>("Ramp")->isChecked());
    EXPECT_EQ(spin("RampFirst")->value(), 24);
    EXPECT_EQ(spin("RampLast")->value(), 31);
    EXPECT_EQ(spin("ShadowDx")->value(), -2);
    EXPECT_TRUE(find<QCheckBox>("MissingBox")->isChecked());

    // Each control is its choice.
    find<QGroupBox>("Outline")->setChecked(false);
    find<QCheckBox>("FitCells")->setChecked(false);
    spin("ShadowIndex")->setValue(99);
    // Starts from the same choices and repeats just the three edits made above, so the comparison
    // also proves that no other field moved with them.
    TRenderChoices expected = everyChoice();
    expected.Style.Outline = false;
    expected.Options.FitCells = false;
    expected.Style.ShadowIndex = 99;
    EXPECT_EQ(form.Choices(), expected);

    find<QPushButton>("BNDefaults")->click();
    EXPECT_EQ(form.Choices(), TRenderChoices{});
}

// What Tab reaches, in its order, and what each choice's control says and takes.
TEST_F(RenderingFormTest, TabTakesTheChoicesInTheirOrderEachWithItsCaptionAndRange) {
    QStringList order;
    // Qt's focus chain is a ring, so the walk ends when it comes back to the form. It looks at
    // focus policy and not at whether a control is enabled, so the boxes inside unticked groups
    // are listed too. Names starting with "qt_" belong to Qt's own inner widgets, such as a spin
    // box's line edit.
    for (QWidget* at = form.nextInFocusChain(); at != &form; at = at->nextInFocusChain()) {
        if ((at->focusPolicy() & Qt::TabFocus) != 0 && !at->objectName().isEmpty() &&
            !at->objectName().startsWith("qt_")) {
            order << at->objectName();
        }
    }
    EXPECT_EQ(order.join(' ').toStdString(),
              "RenderMode Threshold Ramp RampFirst RampLast Outline Outline8 OutlineIndex Shadow ShadowDx ShadowDy "
              "ShadowIndex MetricHeight FitCells MissingBox PreviewScroll BNDefaults BNOk");
    // The "&" marks the Alt key of a caption and is part of what is compared. Across the groups
    // and check boxes here the keys are R, O, S, 8, M, C and B, with no clash.
    const std::pair<const char*, const char*> captions[] = {
        {"Ramp", "Smooth onto a palette &ramp"},
        {"Outline", "&Outline"},
        {"Shadow", "&Shadow"},
        {"Fitting", "Fitting"}};
    for (const auto& [name, caption] : captions) {
        EXPECT_EQ(find<QGroupBox>(name)->title().toStdString(), caption);
    }
    const std::pair<const char*, const char*> boxes[] = {
        {"Outline8", "&8-connected (corners too)"},
        {"MetricHeight", "Keep the strip at the font's ascent + descent (&metric height)"},
        {"FitCells", "Grow &cells to hold overhanging ink"},
        {"MissingBox", "Draw the face's missing-glyph &box for characters it lacks"}};
    for (const auto& [name, caption] : boxes) {
        EXPECT_EQ(find<QCheckBox>(name)->text().toStdString(), caption);
    }
    // The ranges are written out as numbers instead of taken from the limit constants, so changing
    // a constant has to be matched here.
    const std::tuple<const char*, int, int> ranges[] = {{"Threshold", 1, 255}, {"RampFirst", 0, 255},
                                                        {"RampLast", 0, 255},  {"OutlineIndex", 0, 255},
                                                        {"ShadowIndex", 0, 255}, {"ShadowDx", -64, 64},
                                                        {"ShadowDy", -64, 64}};
    for (const auto& [name, low, high] : ranges) {
        EXPECT_EQ(spin(name)->minimum(), low) << name;
        EXPECT_EQ(spin(name)->maximum(), high) << name;
    }
    EXPECT_EQ(find<QGroupBox>("Ramp")->toolTip().toStdString(),
              "Coverage spread over a run of palette entries, from the glyph's edge to full ink, in place of the "
              "threshold and the glyph colour");
    EXPECT_EQ(spin("Threshold")->toolTip().toStdString(),
              "The coverage from which a pixel is ink: 1 takes any trace, 255 only full pixels");
    EXPECT_EQ(find<QCheckBox>("MetricHeight")->toolTip().toStdString(),
              "For games whose layout needs that height; ink above and below is cut and reported");
}

TEST_F(RenderingFormTest, AModeTakesItsOwnThresholdUnlessOneWasSet) {
    auto* mode = find<QComboBox>("RenderMode");
    mode->setCurrentIndex(static_cast<int>(TRenderMode::Light));
    EXPECT_EQ(form.Choices().Mode, TRenderMode::Light);
    // Nobody has touched the threshold yet, so choosing Light brings in that mode's own level,
    // 128.
    EXPECT_EQ(spin("Threshold")->value(), 128);
    EXPECT_TRUE(spin("Threshold")->isEnabled());
    // From here on the threshold counts as the user's. It has to be set before the next change of
    // mode, which would otherwise be free to replace it.
    spin("Threshold")->setValue(60);
    mode->setCurrentIndex(static_cast<int>(TRenderMode::Unhinted));
    EXPECT_EQ(spin("Threshold")->value(), 60) << "the user's threshold stays";
    mode->setCurrentIndex(static_cast<int>(TRenderMode::Mono));
    EXPECT_FALSE(spin("Threshold")->isEnabled()) << "no levels for it to cut";
    // Leaves Mono first, because under Mono the box is already disabled and the ramp check below
    // would prove nothing. The box is open only when the mode has levels to cut and no ramp
    // replaces the threshold.
    mode->setCurrentIndex(static_cast<int>(TRenderMode::Supersampled));
    EXPECT_TRUE(spin("Threshold")->isEnabled());
    find<QGroupBox>("Ramp")->setChecked(true);
    EXPECT_FALSE(spin("Threshold")->isEnabled()) << "the ramp takes its place";
}

TEST_F(RenderingFormTest, AShadowUnderTheGlyphCannotBeTaken) {
    find<QGroupBox>("Shadow")->setChecked(true);
    auto* ok = find<QPushButton>("BNOk");
    EXPECT_TRUE(ok->isEnabled());
    // The form is never shown in this test, so isVisible would be false for every label. isHidden
    // tells whether the note itself was hidden.
    EXPECT_TRUE(find<QLabel>("ShadowNote")->isHidden());
    // At offset 0,0 the shadow lies exactly under the glyph. The offsets that the dialog opens
    // with were not 0,0, since OK was enabled as soon as the shadow was ticked.
    spin("ShadowDx")->setValue(0);
    spin("ShadowDy")->setValue(0);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(find<QLabel>("ShadowNote")->isHidden());
    find<QGroupBox>("Shadow")->setChecked(false);
    EXPECT_TRUE(ok->isEnabled()) << "no shadow, no offset needed";
}

TEST_F(RenderingFormTest, TickedEffectsProposeColoursThatShowAndIndexZeroSaysItIsSeeThrough) {
    // The proposals depend on the palette and on the glyphs' colour. The form learns of the new
    // ink only when it asks for a preview again, so UpdatePreview must come before any effect is
    // ticked.
    lookup.Preview.Ink = 31;
    form.UpdatePreview();
    const TEffectColours proposed = ProposedEffectColours(lookup.Preview.Palette, 31);
    // Entry 0 is see-through and would bring up the note, so the checks below make sense only when
    // the proposals avoid it.
    ASSERT_NE(proposed.RampFirst, 0);
    ASSERT_NE(proposed.Outline, 0);
    auto* note = find<QLabel>("SeeThroughNote");
    find<QGroupBox>("Ramp")->setChecked(true);
    EXPECT_EQ(spin("RampLast")->value(), 31) << "the ramp ends at the glyphs' colour";
    EXPECT_EQ(spin("RampFirst")->value(), proposed.RampFirst);
    find<QGroupBox>("Outline")->setChecked(true);
    find<QGroupBox>("Shadow")->setChecked(true);
    EXPECT_EQ(spin("OutlineIndex")->value(), proposed.Outline);
    EXPECT_EQ(spin("ShadowIndex")->value(), proposed.Shadow);
    EXPECT_TRUE(note->isHidden());
    // The last request already carries the proposed outline colour, so ticking an effect fills in
    // its colours before the final redraw, not after it.
    EXPECT_EQ(lookup.PreviewsAsked.back().Style.OutlineIndex, proposed.Outline) << "the preview shows them";

    // A colour the user picked stays when the effect is ticked again; 0 is said to be see-through.
    find<QGroupBox>("Outline")->setChecked(false);
    // The colour is picked while the outline is off, then the outline is ticked again. This is the
    // moment when a proposal would be made, and a value the user has set must survive it.
    spin("OutlineIndex")->setValue(77);
    find<QGroupBox>("Outline")->setChecked(true);
    EXPECT_EQ(spin("OutlineIndex")->value(), 77);
    spin("ShadowIndex")->setValue(0);
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(find<QLabel>("ShadowIndexColour")->toolTip(), "Palette entry 0: see-through in the game");
    find<QGroupBox>("Shadow")->setChecked(false);
    EXPECT_TRUE(note->isHidden()) << "an effect not drawn cannot hide";
    // Stored choices are shown as they are, even at 0.
    TRenderChoices stored = everyChoice();
    // SetChoices also switches the outline on, since the stored choices have it. That must not
    // count as the user ticking it, or the stored 0 would be replaced by a proposal.
    stored.Style.OutlineIndex = 0;
    form.SetChoices(stored);
    EXPECT_EQ(spin("OutlineIndex")->value(), 0);
    EXPECT_FALSE(note->isHidden());
}

// The offscreen screen (800 x 600) is narrower than the five previews side by side, as a
// 1600-pixel screen is at 2x: the dialog fits it and the previews scroll.
TEST_F(RenderingFormTest, TheDialogFitsTheScreenAndItsPreviewsScrollWhereTheyDoNot) {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The sizes compared below settle only once the dialog is shown and its pending layout events
    // are handled.
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(room.contains(form.frameGeometry())) << form.frameGeometry().width() << " on " << room.width();
    auto* scroll = find<QScrollArea>("PreviewScroll");
    ASSERT_NE(scroll, nullptr);
    // With enough room for the previews side by side nothing would scroll, and the checks below
    // would not test the case. The test stops here if the screen is that wide.
    ASSERT_GT(scroll->sizeHint().width(), room.width()) << "the case this test is for";
    EXPECT_LT(scroll->viewport()->width(), scroll->widget()->width());
    EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
    // The horizontal scroll bar takes its height from the scroll area, so the dialog has to allow
    // for it or the bottom of the tiles would be covered.
    EXPECT_GE(scroll->viewport()->height(), scroll->widget()->sizeHint().height()) << "no tile is cut";
    form.hide();
}

TEST_F(RenderingFormTest, EveryChangeDrawsThePreviewOfTheChoices) {
    // Drops whatever was asked before, so that the requests found below belong to SetChoices.
    lookup.PreviewsAsked.clear();
    form.SetChoices(everyChoice());
    ASSERT_FALSE(lookup.PreviewsAsked.empty());
    EXPECT_EQ(lookup.PreviewsAsked.back(), everyChoice());
    // SetChoices fills many controls and may ask more than once, so the count is taken after it. A
    // single edit by the user must then ask exactly once.
    const std::size_t asked = lookup.PreviewsAsked.size();
    spin("OutlineIndex")->setValue(5);
    ASSERT_EQ(lookup.PreviewsAsked.size(), asked + 1);
    EXPECT_EQ(lookup.PreviewsAsked.back().Style.OutlineIndex, 5);

    // Each tile shows its mode's strip at the preview's zoom, in the palette's colours.
    const TPalette palette = DefaultPalette();
    // Supersampled is left out because its canned preview has a problem in place of a picture; it
    // is checked after the loop.
    for (const TRenderMode mode : {TRenderMode::Qt, TRenderMode::Mono, TRenderMode::Light, TRenderMode::Unhinted}) {
        const int n = static_cast<int>(mode) + 1;
        const QImage& picture = form.Tile(mode)->Picture();
        // The canned zoom is 3 and the strips are 2 high, so each picture is 6 high and three
        // times its strip's width. A strip 2 wide shows as 6 x 6.
        ASSERT_EQ(picture.size(), QSize(3 * n, 6)) << RenderModeName(mode);
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                ASSERT_EQ(picture.pixelColor(x, y), paletteColour(palette, n)) << x << "," << y;
            }
        }
    }
    // The canned mode did come with an image, so a null picture means that the tile put the
    // problem's text in its place.
    EXPECT_TRUE(form.Tile(TRenderMode::Supersampled)->Picture().isNull());
    EXPECT_EQ(form.Tile(TRenderMode::Supersampled)->findChild<QLabel*>("PreviewImage")->text(), "Cannot draw this one.");
    EXPECT_EQ(find<QGroupBox>("Previews")->title(), "Canned Sans, 9 Point at 3x; click one to choose its mode");
    // The chosen mode's caption stands out.
    EXPECT_TRUE(form.Tile(TRenderMode::Supersampled)->findChild<QLabel*>("PreviewCaption")->font().bold());
    EXPECT_FALSE(form.Tile(TRenderMode::Qt)->findChild<QLabel*>("PreviewCaption")->font().bold());
    // Beside each index, its colour.
    EXPECT_EQ(find<QLabel>("OutlineIndexColour")->pixmap().toImage().pixelColor(8, 8), paletteColour(palette, 5));
    EXPECT_EQ(find<QLabel>("RampLastColour")->pixmap().toImage().pixelColor(8, 8), paletteColour(palette, 31));
}

TEST_F(RenderingFormTest, ClickingAPreviewChoosesItsMode) {
    TPreviewTile* light = form.Tile(TRenderMode::Light);
    const QPointF inside(light->width() / 2.0, light->height() / 2.0);
    // A release with no press before it is enough to choose a mode. The event carries the tile's
    // centre in both local and global coordinates, as a real one would.
    QMouseEvent release(QEvent::MouseButtonRelease, inside, light->mapToGlobal(inside), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(light, &release);
    EXPECT_EQ(form.Choices().Mode, TRenderMode::Light);
    // A click acts like choosing the mode in the combo box: the untouched threshold follows to
    // Light's 128.
    EXPECT_EQ(form.Choices().Style.Threshold, 128);
    EXPECT_TRUE(light->findChild<QLabel*>("PreviewCaption")->font().bold());
}

TEST(IndexedImageTest, EachPixelIsASquareOfItsPaletteColour) {
    TBMImage image;
    image.Width = 2;
    image.Height = 1;
    // One byte per pixel, each a palette index. At zoom 4 the first pixel covers columns 0 to 3
    // and the second 4 to 7, so the checks at 3,3 and 4,0 sit on either side of the boundary.
    image.Pixels = {6, 255};
    const TPalette palette = DefaultPalette();
    const QImage picture = IndexedImage(image, palette, 4);
    ASSERT_EQ(picture.size(), QSize(8, 4));
    EXPECT_EQ(picture.pixelColor(3, 3), paletteColour(palette, 6));
    EXPECT_EQ(picture.pixelColor(4, 0), paletteColour(palette, 255));
    // One byte is left for a 2 x 1 image. The answer is a null picture instead of a read past the
    // end, and an image of no size is treated the same way.
    image.Pixels.pop_back();
    EXPECT_TRUE(IndexedImage(image, palette, 4).isNull()) << "bytes missing";
    EXPECT_TRUE(IndexedImage(TBMImage{}, palette, 4).isNull());
}

// ---- the real seam ---------------------------------------------------------------------------

TEST(RenderingSeamTest, TheDialogsAnswerTheirChoices) {
    QWidget owner;
    TQtUserDialogs dialogs;
    dialogs.SetForms(&owner, nullptr, nullptr, nullptr);
    TCannedLookup lookup;
    lookup.Preview = cannedPreview();

    TRenderChoices shown;
    // The callback is set up before the dialog is opened, because ChooseRendering returns only
    // once the form is accepted or rejected. It copies the choices as the form opened and only
    // then changes one, so what was shown and what was returned can be checked separately.
    whenShown<TRenderingForm>([&](TRenderingForm* form) {
        shown = form->Choices();
        form->findChild<QCheckBox*>("FitCells")->setChecked(false);
        form->accept();
    });
    const auto choices = dialogs.ChooseRendering(everyChoice(), lookup);
    EXPECT_EQ(shown, everyChoice());
    TRenderChoices expected = everyChoice();
    expected.Options.FitCells = false;
    EXPECT_EQ(choices, std::optional<TRenderChoices>(expected));
    whenShown<TRenderingForm>([](TRenderingForm* form) { form->reject(); });
    // Cancelling gives an empty optional, which a caller can tell apart from accepting the choices
    // unchanged.
    EXPECT_FALSE(dialogs.ChooseRendering(everyChoice(), lookup).has_value());

    QString prompt;
    QStringList items;
    // -1 is also what a list with no current row reports, so the later check for 0 fails both when
    // the callback never ran and when the list opened with nothing selected.
    int current = -1;
    whenShown<TListChooser>([&](TListChooser* chooser) {
        EXPECT_EQ(chooser->windowTitle(), "Font Face");
        prompt = chooser->findChild<QLabel*>("ListPrompt")->text();
        auto* list = chooser->findChild<QListWidget*>("ListItems");
        current = list->currentRow();
        for (int i = 0; i < list->count(); ++i) {
            items << list->item(i)->text();
        }
        // Rows count from 0, so this picks "C", and the row number itself is the answer.
        list->setCurrentRow(2);
        chooser->accept();
    });
    EXPECT_EQ(dialogs.PickFromList({"Font Face", "Three faces:", {"A", "B", "C"}}), std::optional<std::int32_t>(2));
    EXPECT_EQ(prompt, "Three faces:");
    EXPECT_EQ(items, (QStringList{"A", "B", "C"}));
    EXPECT_EQ(current, 0);
    whenShown<TListChooser>([](TListChooser* chooser) { chooser->reject(); });
    // A cancelled list gives no value, so it cannot be mistaken for a choice of row 0.
    EXPECT_FALSE(dialogs.PickFromList({"Open Recipe", "Which?", {"x"}}).has_value());
}

// ---- the font chooser ------------------------------------------------------------------------

class FontChooserFileTest : public ::testing::Test {
protected:
    // The lookup answers from this table and not from the disk: one file has two faces, the other
    // has one. The tests use paths left out of it as files that are not fonts. The installed font
    // set last is what a refused file must leave in place.
    void SetUp() override {
        lookup.Files[kCollection] = {{{"Face", "Regular"}, {"Face Mono", "Bold"}}, ""};
        lookup.Files[kSingle] = {{{"Single", "Italic"}}, ""};
        chooser.SetChosenFont(TChosenFont{"Installed", 11, true, false});
    }
    template <typename T>
    T* find(const char* name) {
        T* found = chooser.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    const std::string kCollection = "/fonts/face.ttc";
    const std::string kSingle = "/fonts/single.ttf";
    TCannedLookup lookup;
    TFontChooser chooser{lookup};
};

TEST_F(FontChooserFileTest, AFileDrawsItsOwnFaceOneOfACollectionsAtTheSize) {
    ASSERT_TRUE(chooser.UseFontFile(QString::fromStdString(kCollection)));
    auto* face = find<QComboBox>("FontFace");
    ASSERT_EQ(face->count(), 2);
    // An entry is the face's index, its family and its style. "Regular" is dropped, so the first
    // face reads "0: Face", while "Bold" is kept in the second.
    EXPECT_EQ(face->itemText(0), "0: Face");
    EXPECT_EQ(face->itemText(1), "1: Face Mono Bold");
    EXPECT_TRUE(face->isEnabled());
    EXPECT_FALSE(find<QFontComboBox>("FontName")->isEnabled()) << "the file's face has its own name";
    EXPECT_FALSE(find<QCheckBox>("FontBold")->isEnabled());
    face->setCurrentIndex(1);
    // The size stays at the 11 chosen before, but both style flags are false, although the
    // installed font had one set. The file's face brings its own style, so nothing is added to it.
    TChosenFont expected{"Face Mono", 11, false, false};
    expected.File = kCollection;
    expected.FaceIndex = 1;
    EXPECT_EQ(chooser.ChosenFont(), expected);
    EXPECT_EQ(find<QFontComboBox>("FontName")->currentText(), "Face Mono");

    // Taking another file replaces the first one entirely: the face index goes back to 0, though 1
    // was chosen in the collection.
    ASSERT_TRUE(chooser.UseFontFile(QString::fromStdString(kSingle)));
    EXPECT_EQ(find<QComboBox>("FontFace")->count(), 1);
    EXPECT_FALSE(find<QComboBox>("FontFace")->isEnabled()) << "one face: nothing to pick";
    EXPECT_EQ(chooser.ChosenFont().File, kSingle);
    EXPECT_EQ(chooser.ChosenFont().FaceIndex, 0);

    find<QPushButton>("ClearFontFile")->click();
    EXPECT_EQ(chooser.ChosenFont(), (TChosenFont{"Single", 11, true, false}))
        << "the installed face of the file's family, in the style chosen before";
    EXPECT_TRUE(find<QFontComboBox>("FontName")->isEnabled());
    EXPECT_TRUE(find<QLineEdit>("FontFile")->text().isEmpty());
}

TEST_F(FontChooserFileTest, AFileThatIsNoFontIsRefusedWithItsReason) {
    // Refusal changes only the hint. The chosen font compared below is still the one from SetUp,
    // with no file set.
    EXPECT_FALSE(chooser.UseFontFile("/fonts/notes.ttf"));
    EXPECT_EQ(find<QLabel>("SizeHint")->text(), "/fonts/notes.ttf is not a font file.");
    EXPECT_EQ(chooser.ChosenFont(), (TChosenFont{"Installed", 11, true, false}));
    // A file chosen before that went away: the installed face stands in, and the reason shows.
    TChosenFont gone{"Gone", 9, false, false};
    gone.File = "/fonts/gone.otf";
    chooser.SetChosenFont(gone);
    // The expected font has no file, so the missing path must have been dropped from the choice
    // while its name and size were kept.
    EXPECT_EQ(chooser.ChosenFont(), (TChosenFont{"Gone", 9, false, false}));
    EXPECT_EQ(find<QLabel>("SizeHint")->text(), "/fonts/gone.otf is not a font file.");
}

TEST_F(FontChooserFileTest, OpensOnTheChosenFilesFaceAndTellsItsSizes) {
    TChosenFont chosen{"Face Mono", 14, false, false};
    chosen.File = kCollection;
    chosen.FaceIndex = 1;
    chooser.SetChosenFont(chosen);
    EXPECT_EQ(chooser.ChosenFont(), chosen);
    EXPECT_EQ(find<QLineEdit>("FontFile")->text(), QString::fromStdString(kCollection));

    lookup.Hint = "Bitmaps only, at 12, 16 pixels (9, 12 points).";
    // SetChosenFont may already have asked for a hint. Clearing the record leaves just the request
    // made by UpdateSizeHint, which must carry the file and face index as well as the name and
    // size.
    lookup.HintsAsked.clear();
    chooser.UpdateSizeHint();
    EXPECT_EQ(find<QLabel>("SizeHint")->text(), QString::fromStdString(lookup.Hint));
    ASSERT_EQ(lookup.HintsAsked.size(), 1u);
    EXPECT_EQ(lookup.HintsAsked[0], chosen);
}

// ---- the palette grid and the Information dialog --------------------------------------------

TEST(PaletteRampTest, TheRampsCellsCarryADot) {
    TPaletteImage grid;
    const TPalette palette = DefaultPalette();
    grid.DrawPalette(palette);
    // At exactly the grid's own size each cell is 10 x 10 pixels, which the coordinates below
    // depend on.
    grid.resize(kPaletteGridWidth, kPaletteGridHeight);
    grid.SetMarked({24, 25, 26});
    // grab paints the widget into a pixmap without showing it, so this picture includes the dots
    // that are drawn over the grid.
    QImage shown = grid.grab().toImage();
    for (int i : {24, 25, 26}) {
        // There are 32 cells to a row, each 10 pixels wide and high. Entry 24 starts at x 240, y
        // 0.
        const int x = (i % 32) * 10;
        const int y = (i / 32) * 10;
        // Inside a cell the dot has a black rim at 3,3 and is white at 4,4. Two tones keep it
        // visible on both light and dark entries, and 1,1 is still the entry's own colour.
        EXPECT_EQ(shown.pixelColor(x + 3, y + 3), QColor(Qt::black)) << i;
        EXPECT_EQ(shown.pixelColor(x + 4, y + 4), QColor(Qt::white)) << i;
        EXPECT_EQ(shown.pixelColor(x + 1, y + 1), paletteColour(palette, i)) << "the colour shows around the dot";
        EXPECT_TRUE(grid.Marked(i));
    }
    // Entries 23 and 27 lie just outside the marked run on either side, so a dot drawn one cell
    // too far would show here.
    EXPECT_EQ(shown.pixelColor(23 * 10 + 4, 4), paletteColour(palette, 23)) << "no dot outside the ramp";
    EXPECT_EQ(shown.pixelColor(27 * 10 + 4, 4), paletteColour(palette, 27));
    // The tip is asked for by pixel: x 245 falls in column 24 and y 5 in row 0, which is entry 24.
    EXPECT_EQ(grid.CellTip(245, 5), QString::fromStdString(PaletteEntryText(palette, 24)) + ", in the ramp");
    // Picture holds the palette alone, while the grabbed image has the marks too. 244,4 is the
    // spot where entry 24's dot is white in the grab.
    EXPECT_EQ(grid.Picture().pixelColor(244, 4), paletteColour(palette, 24)) << "the grid's picture stays plain";
    grid.SetMarked({});
    shown = grid.grab().toImage();
    EXPECT_EQ(shown.pixelColor(244, 4), paletteColour(palette, 24));
    EXPECT_FALSE(grid.Marked(24));
}

TEST(InfoReportTest, MarksTheRowsTheReportNamesAndListsItsLines) {
    TKerravelInfoForm form;
    TSFTFile document;
    // Codes 65 to 70 make six rows, so a code's row is the code minus 65. The missing codes 66 and
    // 69 are rows 1 and 4, and the clipped code 67 is row 2.
    document.AddCharTable(65, 70);
    TRenderReport report;
    report.FaceAsked = "Asked";
    report.FaceDrawn = "Drawn";
    report.Substituted = true;
    report.MissingCodes = {66, 69};
    report.ClippedCodes = {67};
    form.ShowFontInfo(document, {}, report);
    auto* grid = form.findChild<QTableWidget*>("CharGrid");
    ASSERT_EQ(grid->rowCount(), 6);
    // The mark covers the whole row, so all four columns are checked. Row 0 is code 65, which the
    // report does not name, and it must keep no brush at all.
    for (int column = 0; column < 4; ++column) {
        EXPECT_EQ(grid->item(1, column)->background().color(), TKerravelInfoForm::kMissingColour);
        EXPECT_EQ(grid->item(4, column)->background().color(), TKerravelInfoForm::kMissingColour);
        EXPECT_EQ(grid->item(2, column)->background().color(), TKerravelInfoForm::kClippedColour);
        EXPECT_EQ(grid->item(0, column)->background().style(), Qt::NoBrush);
    }
    EXPECT_EQ(grid->item(1, 1)->toolTip(), "The face has no glyph for this character");
    EXPECT_EQ(grid->item(2, 3)->toolTip(), "Ink cut off at the cell");

    auto* list = form.findChild<QListWidget*>("ReportList");
    ASSERT_FALSE(list->isHidden());
    const std::vector<std::string> lines = ReportLines(report);
    // One line each for the substituted face, the missing characters and the clipped ones. The
    // lines about characters share the colours of their rows in the grid; the line about the face
    // has none.
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->item(i)->text(), QString::fromStdString(lines[static_cast<std::size_t>(i)]));
    }
    EXPECT_EQ(list->item(0)->background().style(), Qt::NoBrush);
    EXPECT_EQ(list->item(1)->background().color(), TKerravelInfoForm::kMissingColour);
    EXPECT_EQ(list->item(2)->background().color(), TKerravelInfoForm::kClippedColour);
    // The dialog grows by the list's room and keeps the button below it.
    EXPECT_EQ(form.height(), 392 + 65);
    auto* close = form.findChild<QPushButton*>("BNClose");
    EXPECT_GE(close->y(), list->geometry().bottom());

    // The next font's report has nothing to say: no marks, no list, the described size again.
    form.ShowFontInfo(document, {}, TRenderReport{});
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(form.height(), 392);
    EXPECT_EQ(grid->item(1, 0)->background().style(), Qt::NoBrush);
}

// ---- the window ------------------------------------------------------------------------------

class RenderingWindowTest : public ::testing::Test {
protected:
    // The window is made here and not in its declaration, because the settings must name the test
    // font and its size first. It is declared last, so it is destroyed before the settings,
    // dialogs, tools and desktop it was built from.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings.FontName = TestFontFamily();
        settings.FontSize = 12;
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, QSize(1024, 768));
    }
    QAction* action(const char* name) {
        auto* found = form->findChild<QAction*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    std::string path(const std::string& name) const { return PathIn(dir, name); }
    // Plays both halves of a drop, since the window has to accept the drag on entry before a drop
    // would be delivered to it. Both events point to the local data, which is fine because
    // sendEvent handles them before it returns.
    void drop(const std::string& file) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted()) << file;
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &dropped);
    }
    // The file name is queued before the action runs, because the scripted dialog takes its answer
    // while the action is being carried out. The bytes come back from disk, so they are what was
    // really saved.
    std::vector<std::uint8_t> saved(const std::string& name) {
        dialogs.FileAnswers.push_back(path(name));
        action("SaveAs1")->trigger();
        return testing::ReadAll(path(name));
    }

    QTemporaryDir dir;
    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
    std::unique_ptr<TKerravelForm> form;
};

TEST_F(RenderingWindowTest, RenderingDrawsTheFontAndTheGridShowsTheRamp) {
    // Answers are queued before the action that asks for them, here and in the tests that follow.
    dialogs.TemplateAnswers.push_back(5);
    action("New1")->trigger();
    TRenderChoices ramp;
    ramp.Mode = TRenderMode::Light;
    ramp.Style.Ramp = true;
    ramp.Style.RampFirst = 200;
    ramp.Style.RampLast = 207;
    dialogs.RenderingAnswers.push_back(ramp);
    action("Rendering1")->trigger();
    EXPECT_EQ(dialogs.Log.back(), "rendering");
    // The dialog's preview is every mode, drawn by the real renderers.
    ASSERT_EQ(dialogs.PreviewsShown.size(), 1u);
    for (const TModePreview& mode : dialogs.PreviewsShown[0].Modes) {
        EXPECT_TRUE(mode.Problem.empty()) << mode.Problem;
        EXPECT_GT(mode.Image.Width, 0) << RenderModeName(mode.Mode);
    }
    EXPECT_EQ(form->Editor().RenderChoices(), ramp);
    for (const std::uint8_t index : form->Editor().RenderReport().Indices) {
        // Index 0 is allowed beside the ramp because it is the see-through background around the
        // glyphs.
        EXPECT_TRUE(index == 0 || (index >= 200 && index <= 207)) << int{index};
    }
    auto* grid = form->findChild<TPaletteImage*>("PaletteImage");
    // All 256 cells are checked, so both ends, 200 and 207, must be marked and their neighbours,
    // 199 and 208, must not.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(grid->Marked(i), i >= 200 && i <= 207) << i;
    }
    EXPECT_EQ(form->findChild<QLabel*>("SBarNotice")->text(), "Rendering: Light, ramp 200-207");
    EXPECT_EQ(form->findChild<QLabel*>("SBarPanel1")->toolTip(),
              form->findChild<QLabel*>("SBarPanel1")->text() + "\nRendering: Light, ramp 200-207");
    // The choices also go into the settings, where the mode is kept as the lower-case word "light"
    // and not as its number.
    EXPECT_EQ(settings.RenderMode, "light");
    EXPECT_TRUE(settings.Ramp);
}

TEST_F(RenderingWindowTest, ADroppedFontFileDrawsItsFaceAndACollectionAsksWhichOne) {
    dialogs.TemplateAnswers.push_back(0);
    action("New1")->trigger();
    const std::string bold = TestFontPath("DejaVuSansMono-Bold.ttf");
    drop(bold);
    EXPECT_EQ(form->Editor().Font().File, bold);
    // The panel shows the file's name without its folder. The 12 points come from the settings, so
    // dropping a file changes the face and leaves the size alone.
    EXPECT_EQ(form->findChild<QLabel*>("SBarPanel1")->text(), "DejaVuSansMono-Bold.ttf, 12 Point");
    EXPECT_EQ(form->Editor().RenderReport().FaceDrawn, "DejaVu Sans Mono Bold");

    // The check stands here and not at the top, so the single-face part above has already run on a
    // machine without this collection.
    if (!std::filesystem::exists(kTestCollectionFile)) {
        GTEST_SKIP() << kTestCollectionFile << " is missing: fonts-wqy-microhei is not installed";
    }
    dialogs.ListAnswers.push_back(1);
    drop(kTestCollectionFile);
    // One request after two drops: the collection asked which face to take, and the single-face
    // file before it did not.
    ASSERT_EQ(dialogs.ListRequests.size(), 1u);
    EXPECT_EQ(dialogs.ListRequests[0].Items, (std::vector<std::string>{"WenQuanYi Micro Hei", "WenQuanYi Micro Hei Mono"}));
    EXPECT_EQ(form->Editor().Font().FaceIndex, 1);
    EXPECT_EQ(form->findChild<QLabel*>("SBarPanel1")->text(), "wqy-microhei.ttc, face 1, 12 Point");
}

TEST_F(RenderingWindowTest, RecipesAreSavedAndOpenedToTheSameFont) {
    EXPECT_FALSE(action("SaveRecipe1")->isEnabled()) << "no font";
    WriteCMPFixture(path("game.cmp"), 0x44);
    form->Editor().LoadPalette(path("game.cmp"));
    dialogs.TemplateAnswers.push_back(5);
    action("New1")->trigger();
    EXPECT_TRUE(action("SaveRecipe1")->isEnabled());
    TRenderChoices choices;
    choices.Mode = TRenderMode::Mono;
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 9;
    choices.Options.FitCells = true;
    dialogs.RenderingAnswers.push_back(choices);
    action("Rendering1")->trigger();
    // These bytes are the reference that the font made again from the recipe is compared with.
    const std::vector<std::uint8_t> made = saved("made.sft");
    dialogs.FileAnswers.push_back(path("msgfont.json"));
    action("SaveRecipe1")->trigger();
    EXPECT_EQ(dialogs.FileRequests.back().Title, "Save Recipe");
    // The file is read back on its own, apart from the window, to show that it is a complete
    // recipe with one font.
    ASSERT_EQ(LoadRecipe(path("msgfont.json")).Fonts.size(), 1u);

    // Draws the font again with the default choices before the recipe is opened. Otherwise the
    // window would still hold the font of the recipe, and the comparison below could pass even if
    // opening it did nothing.
    dialogs.RenderingAnswers.push_back(TRenderChoices{});
    action("Rendering1")->trigger();
    // The redrawn font has changes that were not saved, so opening the recipe asks about them
    // first, and No lets them go.
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    dialogs.FileAnswers.push_back(path("msgfont.json"));
    action("OpenRecipe1")->trigger();
    EXPECT_EQ(dialogs.FileRequests.back().Title, "Open Recipe");
    // The new font takes its name from the recipe file, with .sft in place of .json. "[*]" is Qt's
    // placeholder for the mark of a modified window.
    EXPECT_EQ(form->windowTitle(), "Kerravel - msgfont.sft[*]");
    EXPECT_EQ(saved("again.sft"), made);
    EXPECT_TRUE(dialogs.ScriptUsed());

    // A font opened from a file has no making to save.
    dialogs.FileAnswers.push_back(path("made.sft"));
    action("Open1")->trigger();
    EXPECT_FALSE(action("SaveRecipe1")->isEnabled());
}

TEST_F(RenderingWindowTest, InformationMarksTheCharactersTheFaceLacks) {
    const std::string symbols = "/usr/share/fonts/truetype/libreoffice/opens___.ttf";
    if (!std::filesystem::exists(symbols)) {
        GTEST_SKIP() << symbols << " is missing: fonts-opensymbol is not installed";
    }
    dialogs.TemplateAnswers.push_back(5);
    action("New1")->trigger();
    // The new font is drawn again in a symbol face, which lacks some of the characters in its
    // tables.
    drop(symbols);
    const TRenderReport& report = form->Editor().RenderReport();
    // With nothing missing, the comparison below would match two empty lists and prove nothing, so
    // the test stops here in that case.
    ASSERT_FALSE(report.MissingCodes.empty());
    action("Information1")->trigger();
    ASSERT_EQ(dialogs.InfoReports.size(), 1u);
    // The dialog must be given the editor's own report, so the codes it marks are those found when
    // the font was drawn.
    EXPECT_EQ(dialogs.InfoReports[0].MissingCodes, report.MissingCodes);
    // indexOf gives -1 when the text is absent, so this asks only that the status bar mentions the
    // missing glyphs, whatever characters it lists.
    EXPECT_NE(form->findChild<QLabel*>("SBarReport")->text().indexOf("has no glyph for"), -1);
}

}  // namespace
}  // namespace kerravel
