/*
 * Builds the About dialog on its own and checks its labels, size and title styling before it is
 * ever shown, then opens and closes it twice to see that the texts stay the same.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include <map>

#include "kerravel_about.h"
#include "kerravel_build_config.h"

namespace kerravel {
namespace {

// Keyed by object name, so the order in which the labels were created does not matter; labels
// sharing a name would leave one entry.
std::map<QString, QString> shownTexts(const TKerravelAboutForm& form) {
    std::map<QString, QString> texts;
    for (const QLabel* label : form.findChildren<QLabel*>()) {
        texts[label->objectName()] = label->text();
    }
    return texts;
}

TEST(AboutFormTest, ShowsTheProgramAndItsMaker) {
    TKerravelAboutForm form;
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(form.size(), QSize(250, 187));
    const std::map<QString, QString> expected = {
        {"LTitle", "KERRAVEL"},
        {"LPurpose", "A LucasArts SFT Font Editor"},
        {"LVersion", QString("Version ") + KERRAVEL_VERSION},
        {"LProgrammedBy", "Programmed by"},
        {"LAuthor", KERRAVEL_AUTHOR},
        {"LEmail", KERRAVEL_EMAIL},
        {"LThanks", KERRAVEL_THANKS},
        {"LWebAddress", KERRAVEL_MAKER_URL},
    };
    // Comparing whole maps also fails on an extra or renamed label, not just on a wrong text.
    EXPECT_EQ(shownTexts(form), expected);
    EXPECT_FALSE(QString(KERRAVEL_VERSION).isEmpty());

    const QLabel* title = form.findChild<QLabel*>("LTitle");
    EXPECT_TRUE(title->font().bold());
    // pixelSize() is -1 for a font set in points, so this also requires a size set in pixels.
    EXPECT_EQ(title->font().pixelSize(), 27);
    EXPECT_EQ(title->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_EQ(form.findChild<QLabel*>("LPurpose")->pos(), QPoint(60, 30));
    EXPECT_EQ(form.findChild<QPushButton*>("BNClose")->text(), "&Close");
}

TEST(AboutFormTest, ShowsTheSameTextEveryTime) {
    TKerravelAboutForm form;
    const auto first = shownTexts(form);
    // The second round reopens a form that was already closed once.
    for (int showing = 0; showing < 2; ++showing) {
        form.show();
        ASSERT_TRUE(form.isVisible());
        EXPECT_EQ(shownTexts(form), first) << "showing " << showing;
        form.findChild<QPushButton*>("BNClose")->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
}

}  // namespace
}  // namespace kerravel
