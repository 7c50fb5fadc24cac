// The Add and Remove Characters dialogs, filled in as a user would, and the window's menu items
// for translations.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include "font_tools_qt.h"
#include "kerravel_cells.h"
#include "kerravel_chars.h"
#include "kerravel_dialogs.h"
#include "kerravel_fakes_qt.h"
#include "kerravel_main.h"
#include "text_renderer_qt.h"
#include "kerravel_modal_qt.h"

namespace kerravel {
namespace {

using testing::PathIn;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TestFontFamily;

// 'A' and 'B', two columns each, in a strip of three rows.
std::unique_ptr<TSFTFile> twoLetters() {
    // Both codes are included in the range, so one table comes with two definitions: index 0 for
    // code 65 and index 1 for code 66.
    auto font = std::make_unique<TSFTFile>();
    font->AddCharTable('A', 'B');
    // A definition holds the first column and the width: A takes columns 0 and 1, B takes 2 and 3,
    // which fills the four-column strip exactly.
    font->Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, 2};
    font->Tables.Get(0).Defs.Get(1) = TSFTCharDef{2, 2};
    TBMImage strip;
    strip.Width = 4;
    strip.Height = 3;
    // Pixels run row by row, four to a row, so the ink at indices 4 to 7 is row index 1 and the
    // baseline lies just beneath it.
    strip.Pixels = {0, 0, 0, 0, 5, 5, 5, 5, 0, 0, 0, 0};  // both stand on row 2
    font->Images.Add(std::move(strip));
    return font;
}

// Finds a widget by its object name, so a widget renamed in a form fails here, with the missing
// name in the message.
template <typename T>
T* child(QWidget& parent, const char* name) {
    T* found = parent.findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// GoogleTest builds a new fixture for each test, so changes to the font, the proposal and the
// recorded previews don't carry over.
class CharsFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The face, its size and the colour are values the tests expect back from the form; page
        // 1250 decides which letters codes 138 to 140 stand for in the messages.
        proposal.Font = TChosenFont{"Some Face", 11, true, false};
        proposal.CodePage = 1250;
        proposal.SelectedColor = 9;
    }

    void open(TAddCharactersForm& form) {
        // The preview callback captures the fixture, so a form must not outlive it; the tests keep
        // their forms as locals of the test body. Each request is recorded before an image is
        // returned, so a test can compare the last one with the fields.
        form.SetDialog(TAddCharsDialog{*font, proposal, [this](const TAddCharsRequest& request) {
                                           previews.push_back(request);
                                           TBMImage image;  // two pixels, shown three times as large
                                           image.Width = 2;
                                           image.Height = 1;
                                           image.Pixels = {1, 2};
                                           return std::optional<TPreview>(Preview8Bit(image, TPalette{}));
                                       },
                                       lookup});
    }

    std::unique_ptr<TSFTFile> font = twoLetters();
    TAddCharsRequest proposal;
    testing::TCannedLookup lookup;
    std::vector<TAddCharsRequest> previews;
};

TEST_F(CharsFormTest, AddingTellsWhatTheCodesStandForAndRefusesThoseTheFontHasUnlessReplaced) {
    TAddCharactersForm form;
    open(form);
    auto* codes = child<QLineEdit>(form, "CodesEdit");
    auto* info = child<QLabel>(form, "CodesInfo");
    QPushButton* ok = child<QDialogButtonBox>(form, "Buttons")->button(QDialogButtonBox::Ok);
    // With no codes typed the label shows a prompt and not an error, yet the form is already
    // unacceptable: OK is off and there is no request.
    EXPECT_EQ(info->text(), "Type the codes to add.");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(form.Request());
    // The ink of twoLetters lies on row index 1, so the baseline found is 2, the row just below
    // it.
    EXPECT_EQ(child<QSpinBox>(form, "BaselineRow")->value(), 2) << "the font's own baseline";
    EXPECT_EQ(child<QPushButton>(form, "FaceButton")->text(), "Some Face, 11 Point, Bold");

    struct Case {
        const char* Codes;
        bool Replace;
        const char* Info;
        bool Acceptable;
        bool Skip = false;
    };
    // The letters are written as UTF-8 bytes. For 0-255 the message names the first 24 codes, 0 to
    // 23, and counts the other 232. With Skip, 65 drops out of "65, 138-140" and three codes are
    // left; "65-66" leaves none, so it can't be accepted.
    const Case cases[] = {
        {"300", false, "Each code must be a character code from 0 to 255, not '300'", false},
        {"12-x", false, "'12-x' is not a character code or a range of codes like 138-159", false},
        {"65, 138-140", false, "The font already has 65 A: tick Replace to draw it anew.", false},
        {"65, 138-140", true, "4 characters: 65 A, 138 \xC5\xA0, 139 \xE2\x80\xB9, 140 \xC5\x9A", true},
        {"0-255", true, "256 characters: 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, "
                        "22, 23 and 232 more", true},
        {"65, 138-140", false, "3 characters: 138 \xC5\xA0, 139 \xE2\x80\xB9, 140 \xC5\x9A; skips 65 A, which the "
                               "font has.", true, true},
        {"65-66", false, "The font has all of them already: 65 A, 66 B.", false, true},
        {"67", false, "1 character: 67 C", true, true},
    };
    // The form has to be visible for its layout to give the label a real height, which the loop
    // compares with the height its text needs.
    form.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        // The third and fourth cases have the same text and differ only in Replace, so the message
        // has to follow the boxes as well as the codes.
        child<QCheckBox>(form, "ReplaceBox")->setChecked(c.Replace);
        child<QCheckBox>(form, "SkipBox")->setChecked(c.Skip);
        EXPECT_EQ(child<QCheckBox>(form, "ReplaceBox")->isChecked(), c.Replace && !c.Skip) << "one or the other";
        codes->setText(c.Codes);
        EXPECT_EQ(info->text().toStdString(), c.Info);
        // The whole message shows, however many lines it wraps to.
        QCoreApplication::processEvents();
        EXPECT_GE(info->height(), info->heightForWidth(info->width()));
        // The button and Request must agree: a form with OK enabled but no request, or the
        // reverse, fails one of these two checks.
        EXPECT_EQ(ok->isEnabled(), c.Acceptable);
        EXPECT_EQ(form.Request().has_value(), c.Acceptable);
        if (const auto request = form.Request()) {
            EXPECT_EQ(request->SkipPresent, c.Skip);
        }
    }
    // The last case left Skip ticked; it is cleared so that the next request is an ordinary one.
    child<QCheckBox>(form, "SkipBox")->setChecked(false);

    codes->setText("138-140");
    const auto drawn = form.Request();
    ASSERT_TRUE(drawn);
    // The range is expanded to single codes, while the face, code page and colour come back as
    // proposed because nothing has changed them.
    EXPECT_EQ(drawn->Codes, (std::vector<std::uint8_t>{138, 139, 140}));
    EXPECT_EQ(drawn->Font, proposal.Font);
    EXPECT_EQ(drawn->CodePage, 1250);
    EXPECT_EQ(drawn->SelectedColor, 9);
    // The row spin box already shows 2, but it counts only once OwnBaseline is ticked; until then
    // the request holds no baseline.
    EXPECT_FALSE(drawn->Baseline);
    ASSERT_FALSE(previews.empty());
    EXPECT_EQ(previews.back().Codes, drawn->Codes) << "the preview follows the fields";
    const QPixmap shown = child<QLabel>(form, "PreviewImage")->pixmap();
    // The callback's image is 2 by 1 pixels, so three times as large gives 6 by 3.
    EXPECT_EQ(shown.size(), QSize(6, 3));

    child<QSpinBox>(form, "FaceSize")->setValue(14);
    // The tick comes first and the row after it; the request and the latest preview must then both
    // carry row 1.
    child<QCheckBox>(form, "OwnBaseline")->setChecked(true);
    child<QSpinBox>(form, "BaselineRow")->setValue(1);
    EXPECT_EQ(form.Request()->Font->Size, 14);
    EXPECT_EQ(form.Request()->Baseline, 1);
    EXPECT_EQ(previews.back().Baseline, 1);

    // Empty cells need no face: the face button goes grey and the request's font is absent,
    // leaving only the width to apply.
    child<QRadioButton>(form, "EmptyCells")->setChecked(true);
    child<QSpinBox>(form, "EmptyWidth")->setValue(5);
    EXPECT_FALSE(child<QPushButton>(form, "FaceButton")->isEnabled());
    EXPECT_FALSE(form.Request()->Font);
    EXPECT_EQ(form.Request()->EmptyWidth, 5);
}

TEST_F(CharsFormTest, RemovingRefusesCodesTheFontLacks) {
    TRemoveCharactersForm form;
    // Page 1251 makes code 192 the Cyrillic letter whose UTF-8 bytes are D0 90, as the message
    // below expects.
    form.SetFont(*font, 1251);
    auto* codes = child<QLineEdit>(form, "CodesEdit");
    auto* info = child<QLabel>(form, "CodesInfo");
    QPushButton* ok = child<QDialogButtonBox>(form, "Buttons")->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    // One missing code refuses the whole entry: 65 is in the font, but Codes gives nothing because
    // 192 is not.
    codes->setText("65, 192");
    EXPECT_EQ(info->text().toStdString(), "The font has no 192 \xD0\x90.");
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_FALSE(form.Codes());
    codes->setText("65-66");
    EXPECT_EQ(info->text().toStdString(), "Removes 2 characters: 65 A, 66 B");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_EQ(form.Codes(), (std::vector<std::uint8_t>{65, 66}));
}

using testing::whenShown;

TEST_F(CharsFormTest, TheSeamAnswersWithWhatTheDialogsHoldOrNothingWhenCancelled) {
    TQtUserDialogs dialogs;
    // The preview callback is left empty, so the form must also work with no function to draw a
    // preview.
    const TAddCharsDialog start{*font, proposal, {}, lookup};
    // The answer is set up before the call because ChooseCharactersToAdd doesn't return until its
    // dialog is closed.
    whenShown<TAddCharactersForm>([](TAddCharactersForm* form) {
        form->findChild<QLineEdit*>("CodesEdit")->setText("67");
        form->accept();
    });
    const auto added = dialogs.ChooseCharactersToAdd(start);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Codes, std::vector<std::uint8_t>{67});
    whenShown<TAddCharactersForm>([](TAddCharactersForm* form) { form->reject(); });
    EXPECT_FALSE(dialogs.ChooseCharactersToAdd(start));

    whenShown<TRemoveCharactersForm>([](TRemoveCharactersForm* form) {
        form->findChild<QLineEdit*>("CodesEdit")->setText("66");
        form->accept();
    });
    EXPECT_EQ(dialogs.ChooseCharactersToRemove(*font, 1252), std::vector<std::uint8_t>{66});
    whenShown<TRemoveCharactersForm>([](TRemoveCharactersForm* form) { form->reject(); });
    EXPECT_FALSE(dialogs.ChooseCharactersToRemove(*font, 1252));
}

// ---- the window ------------------------------------------------------------------------------

class CharsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are filled in before the window is built, since its constructor is given
        // them.
        settings.FontName = TestFontFamily();
        settings.FontSize = 12;
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, QSize(1024, 768));
    }
    void trigger(const char* name) {
        auto* action = form->findChild<QAction*>(name);
        // ASSERT_NE leaves only this helper: after a missing action the test itself goes on, with
        // the failure recorded.
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }

    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
    // Declared last, so the window is destroyed before the dialogs, desktop and font tools it was
    // given.
    std::unique_ptr<TKerravelForm> form;
};

TEST_F(CharsWindowTest, TheCodePageMenuTicksTheEditorsPage) {
    auto* pages = form->findChild<QMenu*>("CodePage1");
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->title(), "Code &Page");
    // The order matters: entries are compared by position, and index 2, page 1252, is the one
    // ticked at the start.
    const std::vector<std::pair<const char*, const char*>> items = {
        {"CodePage1250", "Windows-1250 (Central European)"}, {"CodePage1251", "Windows-1251 (Cyrillic)"},
        {"CodePage1252", "Windows-1252 (Western)"},          {"CodePage1253", "Windows-1253 (Greek)"},
        {"CodePage1254", "Windows-1254 (Turkish)"},          {"CodePage1257", "Windows-1257 (Baltic)"},
        {"CodePage28592", "ISO 8859-2 (Central European)"},  {"CodePage28595", "ISO 8859-5 (Cyrillic)"},
    };
    const QList<QAction*> actions = pages->actions();
    ASSERT_EQ(static_cast<std::size_t>(actions.size()), items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        QAction* action = actions[static_cast<int>(i)];
        EXPECT_EQ(action->objectName(), items[i].first);
        EXPECT_EQ(action->text(), items[i].second);
        EXPECT_TRUE(action->isCheckable());
        EXPECT_EQ(action->isChecked(), i == 2) << items[i].first;
    }

    // Code 249 is "ù" in Western and "щ" in Cyrillic; the face is monospaced, so the cell stays put.
    auto cell249 = [this] {
        // The font is looked up on each call, so the pixels are those of the document at that
        // moment.
        const TSFTFile& font = *form->Editor().CurrentSFT();
        return testing::CellPixels(font, font.Tables.Get(13).Defs.Get(0));
    };
    // The template answer is queued before New1 is triggered, because the command asks for it
    // while it runs.
    dialogs.TemplateAnswers.push_back(5);
    trigger("New1");
    // Guards cell249, which takes the first definition of table 13 to be code 249.
    ASSERT_EQ(form->Editor().CurrentSFT()->Tables.Get(13).FirstChar, 249);
    const auto western = cell249();
    trigger("CodePage1251");
    EXPECT_EQ(form->Editor().CodePage(), 1251);
    EXPECT_TRUE(form->findChild<QAction*>("CodePage1251")->isChecked());
    EXPECT_FALSE(form->findChild<QAction*>("CodePage1252")->isChecked());
    EXPECT_EQ(form->Editor().RenderReport().CodePage, 1251);
    EXPECT_NE(cell249(), western);
    trigger("CodePage1252");
    // Going back to 1252 must give the very same pixels, so nothing of the Cyrillic drawing may
    // remain in the cell.
    EXPECT_EQ(cell249(), western);
    EXPECT_TRUE(dialogs.ScriptUsed());
}

TEST_F(CharsWindowTest, TheEditMenuAddsAndRemovesCharactersThroughTheDialogs) {
    dialogs.TemplateAnswers.push_back(0);
    trigger("New1");
    TAddCharsRequest added;
    // The request names no face, only a width, so the new characters are empty cells three columns
    // wide.
    added.Codes = {65, 66};
    added.EmptyWidth = 3;
    dialogs.AddCharsAnswers.push_back(added);
    trigger("AddCharacters1");
    // Codes 65 and 66 don't follow on from the template's own codes, so they get a second table
    // that starts at 65.
    const TSFTFile& font = *form->Editor().CurrentSFT();
    ASSERT_EQ(font.Tables.Count(), 2);
    EXPECT_EQ(font.Tables.Get(1).FirstChar, 65);
    // Each code removed is the first of its table, so both tables stay and start one code later:
    // 48 becomes 49 and 65 becomes 66.
    dialogs.RemoveCharsAnswers.push_back(std::vector<std::uint8_t>{48, 65});
    trigger("RemoveCharacters1");
    const TSFTFile& less = *form->Editor().CurrentSFT();
    ASSERT_EQ(less.Tables.Count(), 2);
    EXPECT_EQ(less.Tables.Get(0).FirstChar, 49);
    EXPECT_EQ(less.Tables.Get(1).FirstChar, 66);
    // The log shows that each command asked once, in this order, and that both character dialogs
    // were given the template's file name.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"template", "addchars:amonums.sft", "removechars:amonums.sft"}));
    EXPECT_TRUE(dialogs.ScriptUsed());
}

}  // namespace
}  // namespace kerravel
