#include "kerravel_dialogs.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

#include "kerravel_about.h"
#include "kerravel_build_config.h"
#include "kerravel_info.h"
#include "kerravel_new.h"

namespace kerravel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString applicationTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QString("Kerravel") : title;
}

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& text) {
    QMessageBox box(icon, caption, qs(text), QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString QtNameFilters(const std::string& filter) {
    const QStringList parts = qs(filter).split('|');
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        // Several patterns are separated by ";" here and by spaces in Qt's filters.
        const QString pattern = QString(parts[i + 1]).replace(';', ' ');
        filters << (description.contains("(" + pattern + ")") ? description : description + " (" + pattern + ")");
    }
    return filters.join(";;");
}

// ---------------------------------------------------------------------------------------------

TFontChooser::TFontChooser(QWidget* parent) : QDialog(parent) {
    setObjectName("FontDialog");
    setWindowTitle("Font");
    FontName = new QFontComboBox(this);
    FontName->setObjectName("FontName");
    FontName->setWritingSystem(QFontDatabase::Latin);
    FontName->setEditable(true);
    FontSize = new QSpinBox(this);
    FontSize->setObjectName("FontSize");
    FontSize->setRange(1, 999);
    FontBold = new QCheckBox("&Bold", this);
    FontBold->setObjectName("FontBold");
    FontItalic = new QCheckBox("&Italic", this);
    FontItalic->setObjectName("FontItalic");
    FontSample = new QLabel("AaBbYyZz 0123", this);
    FontSample->setObjectName("FontSample");
    FontSample->setMinimumHeight(60);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* form = new QFormLayout;
    form->addRow("&Font:", FontName);
    form->addRow("&Size:", FontSize);
    form->addRow(FontBold);
    form->addRow(FontItalic);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FontSample);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FontName, &QComboBox::currentTextChanged, this, [this] { updateSample(); });
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { updateSample(); });
    connect(FontBold, &QCheckBox::toggled, this, [this] { updateSample(); });
    connect(FontItalic, &QCheckBox::toggled, this, [this] { updateSample(); });
}

void TFontChooser::SetChosenFont(const TChosenFont& font) {
    // The name stays as chosen even when no such face is installed.
    FontName->setEditText(qs(font.Name));
    FontSize->setValue(font.Size);
    FontBold->setChecked(font.Bold);
    FontItalic->setChecked(font.Italic);
    updateSample();
}

TChosenFont TFontChooser::ChosenFont() const {
    return TChosenFont{FontName->currentText().toStdString(), FontSize->value(), FontBold->isChecked(),
                       FontItalic->isChecked()};
}

void TFontChooser::updateSample() {
    QFont font(FontName->currentText());
    font.setPointSize(FontSize->value());
    font.setBold(FontBold->isChecked());
    font.setItalic(FontItalic->isChecked());
    FontSample->setFont(font);
}

// ---------------------------------------------------------------------------------------------

void TQtUserDialogs::SetForms(QWidget* owner, TNewFontForm* newFont, TKerravelInfoForm* info,
                              TKerravelAboutForm* about) {
    owner_ = owner;
    newFont_ = newFont;
    info_ = info;
    about_ = about;
}

std::optional<std::string> TQtUserDialogs::fileName(const TFileRequest& request, bool save) {
    QFileDialog dialog(owner_, qs(request.Title), qs(request.Folder), QtNameFilters(request.Filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(qs(request.DefaultSuffix));
    if (!request.FileName.empty()) {
        dialog.selectFile(qs(request.FileName));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return QDir::toNativeSeparators(dialog.selectedFiles().front()).toStdString();
}

std::optional<std::string> TQtUserDialogs::OpenFileName(const TFileRequest& request) {
    return fileName(request, false);
}

std::optional<std::string> TQtUserDialogs::SaveFileName(const TFileRequest& request) {
    return fileName(request, true);
}

void TQtUserDialogs::ShowMessage(const std::string& text) {
    showBox(owner_, QMessageBox::NoIcon, applicationTitle(), text);
}

TConfirmAnswer TQtUserDialogs::Confirm(const std::string& text) {
    QMessageBox box(QMessageBox::Information, "Confirm", qs(text),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, owner_);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return TConfirmAnswer::Yes;
    case QMessageBox::No:
        return TConfirmAnswer::No;
    default:
        return TConfirmAnswer::Cancel;
    }
}

void TQtUserDialogs::ShowWarning(const std::string& text) {
    showBox(owner_, QMessageBox::Warning, "Warning", text);
}

void TQtUserDialogs::ShowError(const std::string& text) {
    showBox(owner_, QMessageBox::Critical, applicationTitle(), text);
}

std::optional<TChosenFont> TQtUserDialogs::ChooseFont(const TChosenFont& current) {
    TFontChooser chooser(owner_);
    chooser.SetChosenFont(current);
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return chooser.ChosenFont();
}

std::optional<std::int32_t> TQtUserDialogs::ChooseTemplate() {
    if (!newFont_ || newFont_->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return newFont_->SelectedTemplate();
}

std::optional<TCharRef> TQtUserDialogs::ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                                     const TWidthEdit& editWidth) {
    if (!info_) {
        return std::nullopt;
    }
    info_->ShowFontInfo(document, selected, editWidth);
    info_->exec();
    const TCharRef chosen = info_->ChosenChar();
    return chosen.Valid() ? std::optional<TCharRef>(chosen) : std::nullopt;
}

void TQtUserDialogs::ShowAbout() {
    if (about_) {
        about_->exec();
    }
}

// ---------------------------------------------------------------------------------------------

std::string TQtDesktop::ProgramFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
}

std::string TQtDesktop::DocumentationFolder() {
    const QString folder = QCoreApplication::applicationDirPath() + "/" + KERRAVEL_DOCS_FROM_PROGRAM;
    return QDir::toNativeSeparators(QDir::cleanPath(folder)).toStdString();
}

bool TQtDesktop::OpenDocument(const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

void TQtDesktop::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); }

}  // namespace kerravel
