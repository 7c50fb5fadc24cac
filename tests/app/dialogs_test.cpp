// The real dialog seam and the New Font dialog, answered while they run modally.

#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include "kerravel_about.h"
#include "kerravel_codepage.h"
#include "kerravel_dialogs.h"
#include "kerravel_forms.h"
#include "kerravel_limits.h"
#include "kerravel_fakes.h"
#include "kerravel_info.h"
#include "kerravel_modal_qt.h"
#include "kerravel_new.h"
#include "kerravel_templates.h"

namespace kerravel {
namespace {

using testing::whenShown;

// The input alternates descriptions and patterns, split by "|". In Qt's form the patterns stand in
// brackets, separated by spaces instead of semicolons, and the filters are joined by ";;".
TEST(NameFilterTest, PairsBecomeQtFilters) {
    EXPECT_EQ(QtNameFilters(kFontFilter), "LucasArts SFT font (*.sft)");
    EXPECT_EQ(QtNameFilters(kBitmapFilter), "Windows bitmap (*.bmp)");
    // The first entry gathers the eight patterns of the entries after it, so there are nine
    // filters in all; the file dialog test counts the same nine.
    EXPECT_EQ(QtNameFilters(kPaletteFilter),
              "All palettes (*.cmp *.bm *.sft *.pal *.gpl *.act *.bmp *.png);;"
              "LucasArts CMP palette (*.cmp);;LucasArts BM palette (*.bm);;LucasArts SFT palette (*.sft);;"
              "PaintShop palette (*.pal);;GIMP palette (*.gpl);;Photoshop palette (*.act);;"
              "Indexed bitmap (*.bmp);;Indexed PNG image (*.png)");
    EXPECT_EQ(QtNameFilters("Text|*.txt"), "Text (*.txt)");
    // The second description already ends in its pattern, so it is kept as it is: "Text (*.txt)"
    // and not "Text (*.txt) (*.txt)". The case above it, without brackets, has them added.
    EXPECT_EQ(QtNameFilters("Pictures|*.png;*.bmp|Text (*.txt)|*.txt"), "Pictures (*.png *.bmp);;Text (*.txt)");
}

TEST(MessageBoxTest, EachKindHasItsCaptionIconAndButtons) {
    QWidget owner;
    TQtUserDialogs dialogs;
    // The other arguments are the New Font, information and about forms; message boxes need only
    // the owner, so they are null here.
    dialogs.SetForms(&owner, nullptr, nullptr, nullptr);
    // The box's properties are copied out while it is open, because the checks run after the call
    // has returned and the box is closed.
    struct Seen {
        QString Title, Text;
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons Buttons;
    };
    // Sets up the answer to the next message box. The callback runs after this lambda has
    // returned, so the button is captured by value; the record is captured by reference and
    // belongs to the test body, which outlives the call.
    auto answer = [](Seen& seen, QMessageBox::StandardButton press) {
        whenShown<QMessageBox>([&seen, press](QMessageBox* box) {
            seen = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
            // The click closes the box and lets the waiting call return, so it comes after the
            // properties are read.
            box->button(press)->click();
        });
    };

    Seen seen;
    answer(seen, QMessageBox::Ok);
    dialogs.ShowMessage("Cannot open a.sft");
    // A plain message has no caption of its own and takes the application's display name; the next
    // check pins what that name is.
    EXPECT_EQ(seen.Title, QApplication::applicationDisplayName());
    EXPECT_EQ(seen.Title, "Kerravel");
    EXPECT_EQ(seen.Text, "Cannot open a.sft");
    EXPECT_EQ(seen.Icon, QMessageBox::NoIcon);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);

    answer(seen, QMessageBox::Ok);
    dialogs.ShowWarning("Cannot find \"kerravel.html\"");
    EXPECT_EQ(seen.Title, "Warning");
    EXPECT_EQ(seen.Icon, QMessageBox::Warning);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);

    // An error shares the plain message's caption and differs from it by the icon, while a warning
    // has a caption of its own.
    answer(seen, QMessageBox::Ok);
    dialogs.ShowError("Read beyond end of file.");
    EXPECT_EQ(seen.Title, "Kerravel");
    EXPECT_EQ(seen.Icon, QMessageBox::Critical);
    EXPECT_EQ(seen.Buttons, QMessageBox::Ok);

    const std::pair<QMessageBox::StandardButton, TConfirmAnswer> answers[] = {
        {QMessageBox::Yes, TConfirmAnswer::Yes}, {QMessageBox::No, TConfirmAnswer::No},
        {QMessageBox::Cancel, TConfirmAnswer::Cancel}};
    // Each button is pressed in a box of its own, so each of the three is shown to map to its own
    // answer. The caption, icon and buttons must be the same whichever is pressed.
    for (const auto& [press, expected] : answers) {
        answer(seen, press);
        EXPECT_EQ(dialogs.Confirm("Save changes to msgfont.sft?"), expected);
        EXPECT_EQ(seen.Title, "Confirm");
        EXPECT_EQ(seen.Text, "Save changes to msgfont.sft?");
        EXPECT_EQ(seen.Icon, QMessageBox::Information);
        EXPECT_EQ(seen.Buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
}

TEST(FileDialogTest, AsksWithTitleFilterFolderSuffixAndName) {
    // A new, empty folder: it exists, so the dialog can open on it, and it holds no msgfont.bmp,
    // so saving brings up no question about overwriting.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QWidget owner;
    TQtUserDialogs dialogs;
    dialogs.SetForms(&owner, nullptr, nullptr, nullptr);

    QString title, suffix, folder, selectedFilter;
    QStringList filters;
    // Everything is read before the dialog is rejected; the rejection is what makes OpenFileName
    // return no value.
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        suffix = dialog->defaultSuffix();
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        selectedFilter = dialog->selectedNameFilter();
        dialog->reject();
    });
    const std::string folderText = dir.path().toStdString();
    // The request's fields are the title, filter, folder, default suffix and proposed name; the
    // name is empty here.
    EXPECT_FALSE(dialogs.OpenFileName({"Open Palette", kPaletteFilter, folderText, "cmp", ""}).has_value());
    EXPECT_EQ(title, "Open Palette");
    EXPECT_EQ(suffix, "cmp");
    EXPECT_EQ(folder, dir.path());
    EXPECT_EQ(filters.size(), 9);
    // Every kind at once, until the user picks one.
    EXPECT_EQ(selectedFilter, "All palettes (*.cmp *.bm *.sft *.pal *.gpl *.act *.bmp *.png)");

    QString proposed;
    whenShown<QFileDialog>([&](QFileDialog* dialog) {
        proposed = dialog->selectedFiles().value(0);
        title = dialog->windowTitle();
        // QFileDialog makes accept protected, so it is called by name through the meta-object
        // system.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    const auto chosen = dialogs.SaveFileName({"Save  As Bitmap", kBitmapFilter, folderText, "bmp", "msgfont.bmp"});
    EXPECT_EQ(title, "Save  As Bitmap");
    // The dialog may report the proposal with its folder, so only the name part is compared here;
    // the value returned is checked against the full path below.
    EXPECT_EQ(QFileInfo(proposed).fileName(), "msgfont.bmp");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(QString::fromStdString(*chosen), dir.filePath("msgfont.bmp"));
}

// At 2x a 1600-pixel screen is 800 wide: a dialog larger than the room is made to fit it.
TEST(FittedDialogTest, ADialogLargerThanTheScreenIsMadeToFitItAndLiesOnIt) {
    TFittedDialog dialog;
    // Both the size and the place are out of bounds, so the dialog has to be shrunk and also moved
    // to pass.
    dialog.resize(3000, 2000);
    dialog.move(-500, 4000);
    dialog.show();
    QCoreApplication::processEvents();
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame geometry includes the window's borders and title bar, so these too must lie within
    // the room left on the screen.
    EXPECT_TRUE(room.contains(dialog.frameGeometry())) << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y()
                                                       << " " << dialog.width() << "x" << dialog.height();
    dialog.hide();
}

TEST(FontChooserTest, OffersFaceSizeBoldAndItalicOnly) {
    QWidget owner;
    TQtUserDialogs dialogs;
    dialogs.SetForms(&owner, nullptr, nullptr, nullptr);

    int checkBoxes = 0;
    QString shownName;
    // Only the size and italic are changed, so the name and bold in the answer must come from the
    // font the chooser was opened with.
    whenShown<TFontChooser>([&](TFontChooser* chooser) {
        checkBoxes = static_cast<int>(chooser->findChildren<QCheckBox*>().size());
        shownName = chooser->findChild<QFontComboBox*>("FontName")->currentText();
        chooser->findChild<QSpinBox*>("FontSize")->setValue(14);
        chooser->findChild<QCheckBox*>("FontItalic")->setChecked(true);
        chooser->accept();
    });
    // A face that is not installed keeps its name.
    testing::TCannedLookup lookup;
    const auto font = dialogs.ChooseFont(TChosenFont{"MS Sans Serif", 8, true, false}, lookup, kDefaultCodePage);
    // Bold and italic are the only two boxes: a further effect, such as underline, would raise the
    // count.
    EXPECT_EQ(checkBoxes, 2);
    EXPECT_EQ(shownName, "MS Sans Serif");
    ASSERT_TRUE(font.has_value());
    EXPECT_EQ(font->Name, "MS Sans Serif");
    EXPECT_EQ(font->Size, 14);
    EXPECT_TRUE(font->Bold);
    EXPECT_TRUE(font->Italic);

    whenShown<TFontChooser>([](TFontChooser* chooser) { chooser->reject(); });
    EXPECT_FALSE(dialogs.ChooseFont(TChosenFont{}, lookup, kDefaultCodePage).has_value());
}

// The sizes the window, kerravel-cli and recipes share; the largest does not widen the dialog.
TEST(FontChooserTest, SizesAreBoundedAndALargeOneKeepsTheDialogsSize) {
    testing::TCannedLookup lookup;
    TFontChooser chooser(lookup);
    auto* size = chooser.findChild<QSpinBox*>("FontSize");
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->minimum(), kPointSizes.Low);
    EXPECT_EQ(size->maximum(), kPointSizes.High);
    size->setValue(12);
    // The size hint at 12 points is the measure for the one at the largest size. They can be equal
    // because the sample stops growing at 48 points, and the tool tip tells the size really drawn.
    const QSize small = chooser.sizeHint();
    size->setValue(kPointSizes.High);
    EXPECT_EQ(chooser.sizeHint(), small);
    EXPECT_LT(chooser.sizeHint().width(), 1000);
    EXPECT_EQ(chooser.findChild<QLabel*>("FontSample")->toolTip(), "Shown at 48 points; drawn at 500");
    // The spin box brings a value beyond its range back to the maximum, so 999 becomes 500.
    size->setValue(999);
    EXPECT_EQ(size->value(), kPointSizes.High);
}

TEST(FontChooserTest, OffersFacesAndASampleForTheCodePage) {
    // Every sample starts with the same Latin text. For pages other than 1252 twelve letters
    // follow, those at codes 192 to 197 and 224 to 229 of the page: in 1251 these are U+0410 to
    // U+0415 and U+0430 to U+0435, in 28595 U+0420 to U+0425 and U+0440 to U+0445.
    const struct {
        std::int32_t Page;
        QFontDatabase::WritingSystem System;
        QString Sample;
    } cases[] = {
        {1252, QFontDatabase::Latin, "AaBbYyZz 0123"},
        {1251, QFontDatabase::Cyrillic, "AaBbYyZz 0123 \u0410\u0411\u0412\u0413\u0414\u0415\u0430\u0431\u0432\u0433\u0434\u0435"},
        {28595, QFontDatabase::Cyrillic, "AaBbYyZz 0123 \u0420\u0421\u0422\u0423\u0424\u0425\u0440\u0441\u0442\u0443\u0444\u0445"},
        {1253, QFontDatabase::Greek, "AaBbYyZz 0123 \u0390\u0391\u0392\u0393\u0394\u0395\u03B0\u03B1\u03B2\u03B3\u03B4\u03B5"},
        {1250, QFontDatabase::Latin, "AaBbYyZz 0123 \u0154\u00C1\u00C2\u0102\u00C4\u0139\u0155\u00E1\u00E2\u0103\u00E4\u013A"},
    };
    TQtUserDialogs dialogs;
    testing::TCannedLookup lookup;
    for (const auto& c : cases) {
        // Starts from a value that no case expects, so a callback that never ran can't pass.
        QFontDatabase::WritingSystem system = QFontDatabase::Any;
        QString sample;
        QString name;
        whenShown<TFontChooser>([&](TFontChooser* chooser) {
            system = chooser->findChild<QFontComboBox*>("FontName")->writingSystem();
            name = chooser->findChild<QFontComboBox*>("FontName")->currentText();
            sample = chooser->findChild<QLabel*>("FontSample")->text();
            chooser->accept();
        });
        const auto font = dialogs.ChooseFont(TChosenFont{"DejaVu Sans", 9, false, false}, lookup, c.Page);
        EXPECT_EQ(system, c.System) << c.Page;
        EXPECT_EQ(sample, c.Sample) << c.Page;
        // Setting the writing system changes which faces the combo box lists, and must not change
        // the face already chosen.
        EXPECT_EQ(name, "DejaVu Sans") << c.Page;
        ASSERT_TRUE(font.has_value());
        EXPECT_EQ(font->Name, "DejaVu Sans");
    }
}

class NewFontFormTest : public ::testing::Test {
protected:
    // The dialogs are given this one form for the whole test, so a second ChooseTemplate shows the
    // same object, with whatever the first left in it.
    void SetUp() override { dialogs.SetForms(&owner, &form, nullptr, nullptr); }
    QWidget owner;
    // The owner is declared before the form, its child, so the form is destroyed first and leaves
    // the owner's list of children before the owner deletes what remains there.
    TNewFontForm form{&owner};
    TQtUserDialogs dialogs;
};

TEST_F(NewFontFormTest, ListsTheFifteenTemplatesAndNoDefaultButton) {
    EXPECT_EQ(form.windowTitle(), "New Font");
    // The described size, wider only when the longest caption needs it in the face at hand.
    // The code page's row adds to the described height.
    EXPECT_EQ(form.height(), 258);
    EXPECT_GE(form.width(), 321);
    auto* list = form.findChild<QListWidget*>("FontListBox");
    ASSERT_NE(list, nullptr);
    // The list follows the form's width and leaves ten pixels in all beside it, so a wider form
    // gives the captions more room.
    EXPECT_EQ(form.width() - list->width(), 10);
    ASSERT_EQ(list->count(), kNumTemplates);
    for (int i = 0; i < kNumTemplates; ++i) {
        EXPECT_EQ(list->item(i)->text().toStdString(), FontTemplates()[static_cast<std::size_t>(i)].Caption);
    }
    EXPECT_EQ(list->item(5)->text(), "Message text   -   msgfont.sft");
    const std::pair<const char*, const char*> buttons[] = {{"Button1", "&OK"}, {"BNCancel", "&Cancel"}};
    for (const auto& [name, caption] : buttons) {
        auto* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), caption);
        EXPECT_FALSE(button->isDefault());
        // Qt makes push buttons in a dialog auto-default unless they are told otherwise, so that
        // property is checked besides the default one.
        EXPECT_FALSE(button->autoDefault());
    }
}

TEST_F(NewFontFormTest, OpensOnTheFirstRowEveryTimeAndReturnsTheChoice) {
    // No row has the number -1, so it shows whether the callback ran and read the list.
    int firstRow = -1;
    whenShown<TNewFontForm>([&](TNewFontForm* shown) {
        auto* list = shown->findChild<QListWidget*>("FontListBox");
        firstRow = list->currentRow();
        // Row 7 stays selected in the form after this answer, so the second opening shows that the
        // choice is reset to row 0 each time.
        list->setCurrentRow(7);
        shown->findChild<QPushButton*>("Button1")->click();
    });
    const auto chosen = dialogs.ChooseTemplate(kDefaultCodePage);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->TemplateIndex, 7);
    EXPECT_EQ(chosen->CodePage, kDefaultCodePage);
    EXPECT_EQ(firstRow, 0);

    // Set back, because the 0 left from the first opening would let the last check pass by itself.
    firstRow = -1;
    whenShown<TNewFontForm>([&](TNewFontForm* shown) {
        firstRow = shown->findChild<QListWidget*>("FontListBox")->currentRow();
        shown->findChild<QPushButton*>("BNCancel")->click();
    });
    EXPECT_FALSE(dialogs.ChooseTemplate(kDefaultCodePage).has_value());
    EXPECT_EQ(firstRow, 0);
}

TEST_F(NewFontFormTest, OpensOnTheGivenCodePageAndReturnsTheOneChosen) {
    auto* box = form.findChild<QComboBox*>("CodePageBox");
    ASSERT_NE(box, nullptr);
    // The rows stand in the order of CodePages, which the cases below rely on: row 0 is 1250 and
    // row 7 is 28595.
    ASSERT_EQ(box->count(), static_cast<int>(CodePages().size()));
    EXPECT_EQ(box->itemText(1), "Windows-1251 (Cyrillic)");
    EXPECT_EQ(form.findChild<QLabel*>("CodePageLabel")->buddy(), box);
    const struct {
        std::int32_t Offered;
        std::int32_t Shown;   // an unknown page offers the default
        int ChosenRow;        // -1: left as shown
        std::int32_t Chosen;
    } cases[] = {{1251, 1251, -1, 1251}, {28595, 28595, 0, 1250}, {1255, 1252, -1, 1252}, {1252, 1252, 7, 28595}};
    for (const auto& c : cases) {
        std::int32_t shown = 0;
        whenShown<TNewFontForm>([&](TNewFontForm* dialog) {
            auto* pages = dialog->findChild<QComboBox*>("CodePageBox");
            // Each row carries its page number as item data, so the number is read without parsing
            // the caption.
            shown = pages->currentData().toInt();
            if (c.ChosenRow >= 0) {
                pages->setCurrentIndex(c.ChosenRow);
            }
            dialog->findChild<QPushButton*>("Button1")->click();
        });
        const auto chosen = dialogs.ChooseTemplate(c.Offered);
        EXPECT_EQ(shown, c.Shown) << c.Offered;
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->CodePage, c.Chosen) << c.Offered;
        // Choosing a code page leaves the template list alone, so the row is still the first.
        EXPECT_EQ(chosen->TemplateIndex, 0);
    }
}

// The 16-bit box sits left of OK on the buttons' row, leaving the described controls where they are,
// and counts only for the templates the games load at 16 bits.
TEST_F(NewFontFormTest, SixteenBitIsOfferedForTheHudAndMessageTemplatesOnly) {
    auto* box = form.findChild<QCheckBox*>("Bits16Box");
    ASSERT_NE(box, nullptr);
    const QRect ok = form.findChild<QPushButton*>("Button1")->geometry();
    EXPECT_EQ(box->geometry().top(), ok.top());
    // QRect's right is the last column inside the rectangle, so being less than the button's left
    // means the two don't overlap.
    EXPECT_LT(box->geometry().right(), ok.left());
    EXPECT_GE(box->geometry().left(), 0);
    EXPECT_GE(box->geometry().width(), box->sizeHint().width()) << "the caption fits";
    const struct {
        int Row;
        bool Tick;
        bool Enabled;
        std::int32_t Bits;
    } cases[] = {{0, true, true, 16}, {5, true, true, 16}, {5, false, true, 8}, {6, true, false, 8}, {14, true, false, 8}};
    for (const auto& c : cases) {
        bool enabled = false;
        whenShown<TNewFontForm>([&](TNewFontForm* shown) {
            // The row is chosen first, because it decides whether the box is enabled. setChecked
            // works on a disabled box as well, so the tick is made even where it must not count.
            shown->findChild<QListWidget*>("FontListBox")->setCurrentRow(c.Row);
            auto* bits = shown->findChild<QCheckBox*>("Bits16Box");
            bits->setChecked(c.Tick);
            enabled = bits->isEnabled();
            shown->findChild<QPushButton*>("Button1")->click();
        });
        const auto chosen = dialogs.ChooseTemplate(kDefaultCodePage);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->TemplateIndex, c.Row);
        EXPECT_EQ(enabled, c.Enabled) << c.Row;
        EXPECT_EQ(chosen->BitsPerPixel, c.Bits) << c.Row;
        // The colour key is the default in every case, also where the choice is 8 bits.
        EXPECT_EQ(chosen->ColourKey, kDefaultColourKey);
    }
}

TEST_F(NewFontFormTest, ADoubleClickChoosesTheRow) {
    whenShown<TNewFontForm>([](TNewFontForm* shown) {
        auto* list = shown->findChild<QListWidget*>("FontListBox");
        // The position is in the viewport's coordinates, which is also where the events are sent:
        // an item view takes its mouse events there and not on its frame.
        const QPointF at = list->visualItemRect(list->item(3)).center();
        QWidget* viewport = list->viewport();
        // A real double-click is a press, a release, a double-click event in place of the second
        // press, and a last release. The form belongs to the fixture, so the viewport still exists
        // for the release that comes after the dialog has closed.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                                  QEvent::MouseButtonRelease}) {
            // This is the state of the buttons after the event, so a release reports none held.
            const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
        if (shown->isVisible()) {
            ADD_FAILURE() << "the double-click did not close the dialog";
            // Without this a dialog that ignored the double-click would stay open and
            // ChooseTemplate would never return.
            shown->reject();
        }
    });
    const auto chosen = dialogs.ChooseTemplate(kDefaultCodePage);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->TemplateIndex, 3);
}

TEST_F(NewFontFormTest, EnterChoosesEscapeCancelsAndTheListNeedsNoSideways) {
    // Return and Enter are separate keys in Qt, the second on the keypad, so both are tried on the
    // list. Return on a focused button presses that button, which is why it rejects on BNCancel.
    const struct {
        Qt::Key Key;
        const char* Focus;  // the widget with the focus when the key is pressed
        QDialog::DialogCode Result;
    } cases[] = {{Qt::Key_Return, "FontListBox", QDialog::Accepted}, {Qt::Key_Enter, "FontListBox", QDialog::Accepted},
                 {Qt::Key_Return, "Button1", QDialog::Accepted},     {Qt::Key_Return, "BNCancel", QDialog::Rejected},
                 {Qt::Key_Escape, "FontListBox", QDialog::Rejected}, {Qt::Key_Escape, "Button1", QDialog::Rejected}};
    auto* list = form.findChild<QListWidget*>("FontListBox");
    for (const auto& c : cases) {
        // The form is shown without a modal loop, so the key can be sent straight from the test
        // and the result read once the form has closed.
        form.show();
        list->setCurrentRow(4);
        QWidget* focus = form.findChild<QWidget*>(c.Focus);
        focus->setFocus();
        QTest::keyClick(focus, c.Key);
        EXPECT_FALSE(form.isVisible()) << c.Focus;
        EXPECT_EQ(form.result(), c.Result) << c.Focus << " " << c.Key;
    }
    // The last case was cancelled with Escape, and the form still reports the row selected before
    // it; it is the result that tells whether the row counts.
    EXPECT_EQ(form.SelectedTemplate(), 4);

    // The form is shown again and its events are handled, so that the scroll bar and the viewport
    // have their real sizes when they are measured.
    form.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
    for (int i = 0; i < list->count(); ++i) {
        // The row's left edge plus the width of its text must lie within the viewport, so a
        // caption that is cut off fails even when no scroll bar appears.
        EXPECT_LE(list->visualItemRect(list->item(i)).left() + list->fontMetrics().horizontalAdvance(list->item(i)->text()),
                  list->viewport()->width())
            << list->item(i)->text().toStdString();
    }
    form.reject();
}

// The dialogs open in the middle of the screen, not over the main window in its corner.
TEST(ProgramDialogsTest, DialogsOpenCentredOnTheScreen) {
    QWidget owner;
    // The owner sits in the top left corner, so a dialog centred over it would lie well away from
    // the middle of the screen.
    owner.setGeometry(0, 0, 329, 258);
    owner.show();
    TKerravelInfoForm info(&owner);
    TKerravelAboutForm about(&owner);
    TNewFontForm newFont(&owner);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The type is spelled out because the three pointers have different types, from which a list
    // can't be deduced.
    for (QDialog* dialog : std::initializer_list<QDialog*>{&info, &about, &newFont}) {
        dialog->show();
        QCoreApplication::processEvents();
        const QPoint middle = dialog->frameGeometry().center();
        // Up to two pixels, across and down together, are allowed for rounding when an odd size is
        // centred in an even one.
        EXPECT_LE((middle - centre).manhattanLength(), 2) << dialog->objectName().toStdString();
        dialog->reject();
    }
}

TEST(ProgramDialogsTest, InformationAndAboutAreShownModally) {
    QWidget owner;
    TKerravelInfoForm info(&owner);
    TKerravelAboutForm about(&owner);
    TQtUserDialogs dialogs;
    dialogs.SetForms(&owner, nullptr, &info, &about);

    bool infoShown = false;
    whenShown<TKerravelInfoForm>([&](TKerravelInfoForm* shown) {
        // A missing value alone doesn't prove that the dialog appeared, so the flag records that
        // it did.
        infoShown = true;
        shown->reject();
    });
    TSFTFile document;
    // Both ends count, so the table holds eleven characters, codes 48 to 58, and rows 3 and 7 used
    // below exist.
    document.AddCharTable(48, 58);
    EXPECT_FALSE(dialogs.ShowFontInfo(document, TCharRef{}, TRenderReport{}, kDefaultCodePage, {}, {}).has_value());
    EXPECT_TRUE(infoShown);

    // Opened on the picked character; a row chosen in it is the answer.
    int shownRow = -1;
    whenShown<TKerravelInfoForm>([&](TKerravelInfoForm* shown) {
        auto* grid = shown->findChild<QTableWidget*>("CharGrid");
        shownRow = grid->currentRow();
        // Row 7 of the grid is character 7 of the first table, code 55; the column has no part in
        // the answer.
        grid->setCurrentCell(7, 2);
        shown->accept();
    });
    EXPECT_EQ(dialogs.ShowFontInfo(document, TCharRef{0, 3}, TRenderReport{}, kDefaultCodePage, {}, {}),
              std::optional<TCharRef>(TCharRef{0, 7}));
    EXPECT_EQ(shownRow, 3);

    // The same about form is shown twice, so closing it must leave it able to open again.
    for (int i = 0; i < 2; ++i) {
        bool aboutShown = false;
        whenShown<TKerravelAboutForm>([&](TKerravelAboutForm* shown) {
            aboutShown = true;
            shown->reject();
        });
        dialogs.ShowAbout();
        EXPECT_TRUE(aboutShown);
    }
}

}  // namespace
}  // namespace kerravel
