/*
 * Builds a dialog of text lines at fixed pixel positions with a Close button below them. The
 * constructor makes all the content once, taking version, author and similar texts from build
 * settings. Close ends the dialog through accept(), and each showing calls CentreOnScreen again.
 */
#include "kerravel_about.h"

#include <QLabel>
#include <QPushButton>

#include "kerravel_build_config.h"
#include "kerravel_forms.h"

namespace kerravel {

namespace {

// A line of text whose left edge is at the given place, as wide as its text.
QLabel* makeLine(QWidget* parent, const char* name, const QString& text, int left, int top) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->move(left, top);
    // No layout manages these labels, so each must be sized to its text here or it could be cut
    // off.
    label->adjustSize();
    return label;
}

}  // namespace

TKerravelAboutForm::TKerravelAboutForm(QWidget* parent) : QDialog(parent, kFixedDialogFlags) {
    SetUpFixedDialog(*this, "KerravelAboutForm", "About", 250, 187);

    QFont titleFont("Arial", 8, QFont::Bold);
    titleFont.setStyleHint(QFont::SansSerif);
    titleFont.setStretch(QFont::SemiCondensed);
    // A QFont holds either a point size or a pixel size, so this replaces the 8 points given
    // above.
    titleFont.setPixelSize(27);
    QLabel* title = makeLine(this, "LTitle", "KERRAVEL", 72, 5);
    title->setFont(titleFont);
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::blue);
    title->setPalette(titlePalette);
    // makeLine measured the title in the default font; the larger font needs a second measurement.
    title->adjustSize();

    makeLine(this, "LPurpose", "A LucasArts SFT Font Editor", 60, 30);
    makeLine(this, "LVersion", QStringLiteral("Version ") + KERRAVEL_VERSION, 90, 45);
    makeLine(this, "LProgrammedBy", "Programmed by", 90, 70);
    makeLine(this, "LAuthor", KERRAVEL_AUTHOR, 65, 85);
    makeLine(this, "LEmail", KERRAVEL_EMAIL, 80, 100);
    makeLine(this, "LThanks", KERRAVEL_THANKS, 58, 125);
    makeLine(this, "LWebAddress", KERRAVEL_MAKER_URL, 85, 140);

    BNClose = new QPushButton("&Close", this);
    BNClose->setObjectName("BNClose");
    BNClose->setGeometry(100, 160, 61, 20);
    connect(BNClose, &QPushButton::clicked, this, &TKerravelAboutForm::BNCloseClick);
}

void TKerravelAboutForm::BNCloseClick() { accept(); }

void TKerravelAboutForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

}  // namespace kerravel
