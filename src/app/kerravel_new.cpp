#include "kerravel_new.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

#include "kerravel_templates.h"

namespace kerravel {

TNewFontForm::TNewFontForm(QWidget* parent) : QDialog(parent) {
    setObjectName("NewFontForm");
    setWindowTitle("New Font");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(321, 231);

    FontListBox = new QListWidget(this);
    FontListBox->setObjectName("FontListBox");
    FontListBox->setGeometry(5, 0, 311, 201);
    FontListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    FontListBox->setSortingEnabled(false);
    for (const TFontTemplate& fontTemplate : FontTemplates()) {
        FontListBox->addItem(QString::fromStdString(fontTemplate.Caption));
    }

    // Neither button answers Enter: only a click, or a double-click in the list, chooses.
    Button1 = new QPushButton("&OK", this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(100, 207, 60, 20);
    Button1->setAutoDefault(false);
    BNCancel = new QPushButton("&Cancel", this);
    BNCancel->setObjectName("BNCancel");
    BNCancel->setGeometry(165, 207, 60, 20);
    BNCancel->setAutoDefault(false);
    setTabOrder(FontListBox, Button1);
    setTabOrder(Button1, BNCancel);

    connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
    connect(FontListBox, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(BNCancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::int32_t TNewFontForm::SelectedTemplate() const { return FontListBox->currentRow(); }

void TNewFontForm::showEvent(QShowEvent* event) {
    FontListBox->setCurrentRow(0);
    FontListBox->setFocus();
    QDialog::showEvent(event);
}

void TNewFontForm::keyPressEvent(QKeyEvent* event) {
    // Escape is no shortcut for Cancel here; the close box is.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace kerravel
