/*
 * Builds a fixed-size dialog by hand-computed positions and hands back three values: template row,
 * code page and bit depth. The list is filled unsorted in the order of FontTemplates(), so a row
 * number is also a template number. Moving through the list enables or disables the 16-bit box,
 * and the bit depth getter checks the template again. The caller sets the code page before showing
 * the dialog and reads the getters after it was accepted. Showing it puts the choice back on the
 * first template.
 */
#include "kerravel_new.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

#include "kerravel_codepage.h"
#include "kerravel_forms.h"
#include "kerravel_templates.h"

namespace kerravel {

namespace {
// The described layout, with the code page below the list; the list and the dialog widen when a
// caption needs more room.
constexpr int kDialogWidth = 321;
constexpr int kListWidth = 311;
// The list ends at 201, the code page row runs from 207 to 229 and the buttons start at 234;
// changing one of these heights means moving the rows below it.
constexpr int kPageRow = 207;
constexpr int kButtonRow = 234;
}  // namespace

TNewFontForm::TNewFontForm(QWidget* parent) : QDialog(parent) {
    setObjectName("NewFontForm");
    setWindowTitle("New Font");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    FontListBox = new QListWidget(this);
    FontListBox->setObjectName("FontListBox");
    FontListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FontListBox->setSortingEnabled(false);
    int longest = 0;
    for (const TFontTemplate& fontTemplate : FontTemplates()) {
        const QString caption = QString::fromStdString(fontTemplate.Caption);
        FontListBox->addItem(caption);
        longest = std::max(longest, FontListBox->fontMetrics().horizontalAdvance(caption));
    }
    // Room for the longest caption beside a vertical scroll bar: no horizontal one is ever needed.
    const int margins = 2 * FontListBox->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FontListBox) +
                        4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, FontListBox) + 8;
    // Only a caption too long for the described list widens anything. With longest + margins at
    // 340 the list becomes 340 wide, the dialog 321 + 340 - 311 = 350, and the buttons move right
    // by (350 - 321) / 2 = 14.
    const int listWidth = std::max(kListWidth, longest + margins);
    const int width = kDialogWidth + listWidth - kListWidth;
    setFixedSize(width, kButtonRow + 24);
    FontListBox->setGeometry(5, 0, listWidth, 201);

    CodePageBox = new QComboBox(this);
    CodePageBox->setObjectName("CodePageBox");
    for (const TCodePageInfo& page : CodePages()) {
        CodePageBox->addItem(QString::fromUtf8(page.Description), page.Number);
    }
    CodePageLabel = new QLabel("Code &page:", this);
    CodePageLabel->setObjectName("CodePageLabel");
    CodePageLabel->setBuddy(CodePageBox);
    const int labelWidth = CodePageLabel->sizeHint().width();
    CodePageLabel->setGeometry(5, kPageRow, labelWidth, 22);
    // The width makes the box end at 5 + listWidth, level with the list's right edge, whatever the
    // label's width.
    CodePageBox->setGeometry(10 + labelWidth, kPageRow, listWidth - 5 - labelWidth, 22);

    // Neither button is the default or the cancel button; Enter and Escape are handled below.
    const int shift = (width - kDialogWidth) / 2;
    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(100 + shift, kButtonRow, 60, 20);
    // Push buttons in a QDialog are auto-default unless told otherwise, and would then take Enter
    // themselves.
    Button1->setAutoDefault(false);
    BNCancel = new QPushButton("&Cancel", this);
    BNCancel->setObjectName("BNCancel");
    BNCancel->setGeometry(165 + shift, kButtonRow, 60, 20);
    BNCancel->setAutoDefault(false);
    // Left of OK on the buttons' row, where the described layout has room; only the templates the
    // games load at 16 bits enable it.
    Bits16Box = new QCheckBox("&16-bit", this);
    Bits16Box->setObjectName("Bits16Box");
    Bits16Box->setToolTip("The 16-bit variant the games' 3D modes load (5-6-5, on colour key 0x0001): the HUD and "
                          "message fonts only");
    Bits16Box->setGeometry(5, kButtonRow, 90 + shift, 20);
    // Only the enabled state follows the row; a tick already set stays when the box is disabled.
    connect(FontListBox, &QListWidget::currentRowChanged, this,
            [this](int row) { Bits16Box->setEnabled(Has16BitVariant(row)); });
    setTabOrder(FontListBox, CodePageBox);
    setTabOrder(CodePageBox, Bits16Box);
    setTabOrder(Bits16Box, Button1);
    setTabOrder(Button1, BNCancel);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(FontListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(BNCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::int32_t TNewFontForm::SelectedTemplate() const { return FontListBox->currentRow(); }

void TNewFontForm::SetCodePage(std::int32_t codePage) {
    // findData gives -1 for a page that is not in the list.
    const int row = CodePageBox->findData(codePage);
    CodePageBox->setCurrentIndex(row >= 0 ? row : CodePageBox->findData(kDefaultCodePage));
}

std::int32_t TNewFontForm::SelectedCodePage() const { return CodePageBox->currentData().toInt(); }

std::int32_t TNewFontForm::SelectedBitsPerPixel() const {
    // The template is asked again because the box can be ticked and disabled at once: ticked on a
    // template with a variant, then moved to one without, the answer is 8.
    return Bits16Box->isChecked() && Has16BitVariant(SelectedTemplate()) ? 16 : 8;
}

void TNewFontForm::showEvent(QShowEvent* event) {
    // Each showing starts at the first template, while the code page and the 16-bit tick are left
    // as they were.
    FontListBox->setCurrentRow(0);
    FontListBox->setFocus();
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void TNewFontForm::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter chooses, unless the focus is on Cancel.
        event->accept();
        if (focusWidget() == BNCancel) {
            reject();
        } else {
            accept();
        }
        return;
    case Qt::Key_Escape:
        event->accept();
        reject();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

}  // namespace kerravel
