/*
 * Implements the editor's dialog and desktop interfaces with Qt: a call fills a modal dialog, runs
 * it and hands the answer back as plain values, so no widget type reaches the caller. Some dialogs
 * are built on the stack for one call; the new font, info and about forms are borrowed through
 * SetForms and reused. In the font chooser a non-empty faces_ means a font file is in use and an
 * empty one means the installed face of the typed name; sample, hint and result all follow that.
 * Changes of face meet in faceChanged, which redraws the sample at once and asks for the size hint
 * after a delay.
 */
#include "kerravel_dialogs.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "kerravel_about.h"
#include "kerravel_build_config.h"
#include "kerravel_chars.h"
#include "kerravel_codepage.h"
#include "kerravel_info.h"
#include "kerravel_limits.h"
#include "kerravel_new.h"
#include "kerravel_rendering_form.h"
#include "text_renderer_qt.h"

namespace kerravel {

namespace {

// The largest size the font dialog's sample is shown at.
constexpr int kLargestSample = 48;

// The script of the page's letters, told by one of its capitals.
QFontDatabase::WritingSystem writingSystemOf(const TCodeTable& table) {
    // If the page maps 0xC1 to the Cyrillic Б the combo box offers Cyrillic families; if to Á,
    // Latin ones. A script with no case below also ends up as Latin.
    const char32_t letter = table.ToUnicode(0xC1);
    switch (QChar::script(letter)) {
    case QChar::Script_Cyrillic:
        return QFontDatabase::Cyrillic;
    case QChar::Script_Greek:
        return QFontDatabase::Greek;
    default:
        return QFontDatabase::Latin;
    }
}

// fromStdString reads the bytes as UTF-8 and toStdString writes UTF-8, so names and paths survive
// the way through the dialogs and back.
QString qs(const std::string& text) { return QString::fromStdString(text); }

QString applicationTitle() {
    const QString title = QGuiApplication::applicationDisplayName();
    // An empty caption would leave the message box without a title of ours, hence the fixed
    // fallback.
    return title.isEmpty() ? QString("Kerravel") : title;
}

void showBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const std::string& text) {
    // The owner makes the box modal to its window, but the box lives on the stack: it is gone when
    // this returns, so the owner never gets to delete it.
    QMessageBox box(icon, caption, qs(text), QMessageBox::Ok, owner);
    box.exec();
}

// A face of a font file for the sample: Qt learns the file's faces once.
QFont fileFace(const std::string& path, const TFaceNames& face) {
    // Registration has to come before the QFont is used, since Qt finds a face by family name
    // among the fonts it knows. The style name then picks the one face within that family, which
    // bold and italic flags could not always tell apart.
    RegisterFontFile(path);
    QFont font(qs(face.Family));
    font.setStyleName(qs(face.Style));
    return font;
}

// Long enough that typing a name asks once, short enough to follow a pick at once.
constexpr int kSizeHintDelayMs = 300;

}  // namespace

// Walks the parts in pairs and adds the pattern in brackets unless the description already shows
// it. "Text|*.txt;*.log|All (*)|*" becomes "Text (*.txt *.log);;All (*)". A last description
// without a pattern is dropped, and an empty filter gives an empty string.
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

TFontChooser::TFontChooser(TFontLookup& lookup, QWidget* parent) : TFittedDialog(parent), lookup_(lookup) {
    setObjectName("FontDialog");
    setWindowTitle("Font");
    FontName = new QFontComboBox(this);
    FontName->setObjectName("FontName");
    FontName->setWritingSystem(QFontDatabase::Latin);
    FontName->setEditable(true);
    FontFile = new QLineEdit(this);
    FontFile->setObjectName("FontFile");
    FontFile->setReadOnly(true);
    FontFile->setPlaceholderText("none");
    FontFile->setMinimumWidth(160);
    ChooseFontFile = new QPushButton("Choose F&ile...", this);
    ChooseFontFile->setObjectName("ChooseFontFile");
    ChooseFontFile->setToolTip("Draw the face of a font file: its own style, weight and slant");
    BNClearFontFile = new QPushButton("I&nstalled Face", this);
    BNClearFontFile->setObjectName("ClearFontFile");
    BNClearFontFile->setToolTip("Draw the installed face of the name again");
    FontFace = new QComboBox(this);
    FontFace->setObjectName("FontFace");
    FontFace->setToolTip("The face of a font collection");
    FontSize = new QSpinBox(this);
    FontSize->setObjectName("FontSize");
    FontSize->setRange(kPointSizes.Low, kPointSizes.High);
    SizeHint = new QLabel(this);
    SizeHint->setObjectName("SizeHint");
    SizeHint->setWordWrap(true);
    // Room for the longest hint, so that the dialog keeps its size while the face changes.
    SizeHint->setMinimumWidth(320);
    // Three lines are reserved even while the hint is empty, as the text arrives later from the
    // timer.
    SizeHint->setMinimumHeight(3 * SizeHint->fontMetrics().lineSpacing());
    SizeHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hintTimer_ = new QTimer(this);
    // Single shot: one query for each pause in the changes, not a repeating one.
    hintTimer_->setSingleShot(true);
    hintTimer_->setInterval(kSizeHintDelayMs);
    connect(hintTimer_, &QTimer::timeout, this, [this] { UpdateSizeHint(); });
    FontBold = new QCheckBox("&Bold", this);
    FontBold->setObjectName("FontBold");
    FontItalic = new QCheckBox("&Italic", this);
    FontItalic->setObjectName("FontItalic");
    FontSample = new QLabel("AaBbYyZz 0123", this);
    FontSample->setObjectName("FontSample");
    // A large size is shown smaller and cut at the edge: the dialog never grows with it.
    QFont largest = FontSample->font();
    largest.setPointSize(kLargestSample);
    // The height is fixed from the largest size the sample can take, with 8 pixels to spare, so
    // smaller sizes leave the layout alone.
    FontSample->setFixedHeight(QFontMetrics(largest).height() + 8);
    // Ignored across: the width of the sample text has no say in the width of the dialog.
    FontSample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(FontFile, 1);
    fileRow->addWidget(ChooseFontFile);
    fileRow->addWidget(BNClearFontFile);
    auto* form = new QFormLayout;
    form->addRow("&Font:", FontName);
    form->addRow("File:", fileRow);
    form->addRow("Fa&ce:", FontFace);
    form->addRow("&Size:", FontSize);
    form->addRow(QString(), SizeHint);
    form->addRow(FontBold);
    form->addRow(FontItalic);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(FontSample);
    layout->addWidget(buttons);

    // The handlers are connected once all widgets exist, because faceChanged and updateSample
    // touch nearly all of them.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FontName, &QComboBox::currentTextChanged, this, [this] { faceChanged(); });
    // A new size redraws the sample only; it does not start the hint timer, as the hint is about
    // the face.
    connect(FontSize, &QSpinBox::valueChanged, this, [this] { updateSample(); });
    connect(FontBold, &QCheckBox::toggled, this, [this] { faceChanged(); });
    connect(FontItalic, &QCheckBox::toggled, this, [this] { faceChanged(); });
    connect(FontFace, &QComboBox::currentIndexChanged, this, [this] { faceChanged(); });
    connect(ChooseFontFile, &QPushButton::clicked, this, [this] { chooseFontFile(); });
    connect(BNClearFontFile, &QPushButton::clicked, this, [this] { ClearFontFile(); });
    // Puts the new dialog into its installed-face state, and through faceChanged draws the first
    // sample and schedules the first hint.
    ClearFontFile();
}

void TFontChooser::SetChosenFont(const TChosenFont& font) {
    // The name stays as chosen even when no such face is installed.
    FontName->setEditText(qs(font.Name));
    FontSize->setValue(font.Size);
    FontBold->setChecked(font.Bold);
    FontItalic->setChecked(font.Italic);
    if (!font.File.empty() && UseFontFile(qs(font.File))) {
        // UseFontFile has selected face 0 and filled at least one entry, so the upper bound is
        // never below 0. A stored index of 5 in a file that now holds 3 faces becomes 2. Moving to
        // another entry runs faceChanged through the signal.
        FontFace->setCurrentIndex(std::clamp(font.FaceIndex, 0, FontFace->count() - 1));
    } else if (!font.File.empty()) {
        // A file that went away: its name is under the size; the installed face stands in.
        const QString problem = SizeHint->text();
        ClearFontFile();
        SizeHint->setText(problem);
    }
    updateSample();
}

// With a file loaded, Bold and Italic keep the struct's defaults, since the style belongs to the
// face itself; the name is the family of that face. Without one, the fields are taken as they
// stand and File stays at its default.
TChosenFont TFontChooser::ChosenFont() const {
    if (!faces_.empty()) {
        // The combo box reports -1 when nothing is current; the clamp turns that into the first
        // face. It needs a non-empty faces_, which the test above guarantees.
        const int face = std::clamp(FontFace->currentIndex(), 0, static_cast<int>(faces_.size()) - 1);
        TChosenFont font;
        font.Name = faces_[static_cast<std::size_t>(face)].Family;
        font.Size = FontSize->value();
        font.File = FontFile->text().toStdString();
        font.FaceIndex = face;
        return font;
    }
    return TChosenFont{FontName->currentText().toStdString(), FontSize->value(), FontBold->isChecked(),
                       FontItalic->isChecked()};
}

void TFontChooser::SetCodePage(std::int32_t codePage) {
    const TCodeTable& table = CodeTableOf(codePage);
    FontName->setWritingSystem(writingSystemOf(table));
    // The page's first capitals and small letters beside the Latin ones every page has.
    QString sample = "AaBbYyZz 0123";
    // On the default page the Latin sample is enough. On another, a space and twelve letters
    // follow: codes 0xC0 to 0xC5, then 0xE0 to 0xE5, each turned into Unicode by the page's table.
    if (codePage != kDefaultCodePage) {
        sample += ' ';
        for (const std::uint8_t first : std::initializer_list<std::uint8_t>{0xC0, 0xE0}) {
            for (std::uint8_t code = first; code < first + 6; ++code) {
                const char32_t c = table.ToUnicode(code);
                sample += QString::fromUcs4(&c, 1);
            }
        }
    }
    FontSample->setText(sample);
}

bool TFontChooser::UseFontFile(const QString& path) {
    // The file is looked up before any field changes, so a failure leaves the earlier choice in
    // place and only replaces the hint text.
    const TFaceList list = lookup_.FacesOf(path.toStdString());
    if (!list.Problem.empty() || list.Faces.empty()) {
        SizeHint->setText(qs(list.Problem));
        return false;
    }
    faces_ = list.Faces;
    {
        // Clearing and filling the list would emit currentIndexChanged and run faceChanged while
        // FontFile still names the earlier file, pairing the new faces with the old path. The
        // signals stay blocked, and one call at the end does the work.
        const QSignalBlocker quiet(FontFace);
        FontFace->clear();
        for (std::size_t i = 0; i < faces_.size(); ++i) {
            // The number in front is the index in the file, counted from 0, and equals the row, so
            // ChosenFont can use the row as FaceIndex. It also tells apart faces with the same
            // title.
            FontFace->addItem(QString("%1: %2").arg(i).arg(qs(FaceTitle(faces_[i]))));
        }
        FontFace->setCurrentIndex(0);
    }
    FontFile->setText(path);
    // With a single face there is nothing to choose.
    FontFace->setEnabled(faces_.size() > 1);
    // The file's face has its own name and style.
    for (QWidget* installed : std::initializer_list<QWidget*>{FontName, FontBold, FontItalic}) {
        // Only disabled, not reset: the two check boxes keep their state and count again after
        // ClearFontFile.
        installed->setEnabled(false);
    }
    BNClearFontFile->setEnabled(true);
    faceChanged();
    return true;
}

void TFontChooser::ClearFontFile() {
    // Emptied first, because faceChanged at the end decides by faces_ whether a file is in use;
    // the path goes with it so that both always agree.
    faces_.clear();
    FontFile->clear();
    {
        // Clearing a filled list emits currentIndexChanged, which would run faceChanged before the
        // fields below are enabled again.
        const QSignalBlocker quiet(FontFace);
        FontFace->clear();
    }
    FontFace->setEnabled(false);
    for (QWidget* installed : std::initializer_list<QWidget*>{FontName, FontBold, FontItalic}) {
        installed->setEnabled(true);
    }
    BNClearFontFile->setEnabled(false);
    faceChanged();
}

void TFontChooser::chooseFontFile() {
    // The dialog opens beside the file in use; an empty folder leaves the starting place to Qt.
    const QString folder = FontFile->text().isEmpty() ? QString() : QFileInfo(FontFile->text()).absolutePath();
    QFileDialog dialog(this, "Choose Font File", folder, QtNameFilters(kFaceFileFilter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        (void)UseFontFile(QDir::toNativeSeparators(dialog.selectedFiles().front()));
    }
}

// Common end of a change of name, bold, italic, file or collection face. The order matters to
// callers: faces_ and FontFile must already agree, since both are read here and in updateSample.
void TFontChooser::faceChanged() {
    if (!faces_.empty()) {
        // The name of the file's face: Installed Face then draws the installed face of that family.
        const QSignalBlocker quiet(FontName);
        FontName->setEditText(qs(ChosenFont().Name));
    }
    FontFile->setToolTip(FontFile->text().isEmpty()
                             ? QString("A font file drawn in its own face; none draws the installed face of the name")
                             : FontFile->text());
    updateSample();
    // Starting a running timer begins its wait anew: with keys 100 ms apart, the lookup is asked
    // once, 300 ms after the last one.
    hintTimer_->start();
}

void TFontChooser::UpdateSizeHint() {
    // A direct call answers the waiting query too, so the timer must not ask the same again.
    hintTimer_->stop();
    SizeHint->setText(qs(lookup_.SizeHint(ChosenFont())));
}

// Takes the same file-or-installed decision as ChosenFont, so the sample shows the face that would
// be returned.
void TFontChooser::updateSample() {
    QFont font;
    if (!faces_.empty()) {
        const int face = std::clamp(FontFace->currentIndex(), 0, static_cast<int>(faces_.size()) - 1);
        font = fileFace(FontFile->text().toStdString(), faces_[static_cast<std::size_t>(face)]);
    } else {
        font = QFont(FontName->currentText());
        font.setBold(FontBold->isChecked());
        font.setItalic(FontItalic->isChecked());
    }
    // At 72 points the sample is drawn at 48 and the tool tip says so; at 48 or less the sizes
    // agree and the tool tip is cleared.
    font.setPointSize(std::min(FontSize->value(), kLargestSample));
    FontSample->setFont(font);
    FontSample->setToolTip(FontSize->value() > kLargestSample
                               ? QString("Shown at %1 points; drawn at %2").arg(kLargestSample).arg(FontSize->value())
                               : QString());
}

// ---------------------------------------------------------------------------------------------

TListChooser::TListChooser(const TListRequest& request, QWidget* parent) : TFittedDialog(parent) {
    setObjectName("ListChooser");
    setWindowTitle(qs(request.Title));
    auto* prompt = new QLabel(qs(request.Prompt), this);
    prompt->setObjectName("ListPrompt");
    prompt->setWordWrap(true);
    ListItems = new QListWidget(this);
    ListItems->setObjectName("ListItems");
    for (const std::string& item : request.Items) {
        ListItems->addItem(qs(item));
    }
    // The first row is preselected so that OK works at once. An empty list has no such row, and
    // currentRow stays -1.
    ListItems->setCurrentRow(0);
    prompt->setBuddy(ListItems);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(ListItems, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click makes the row current before it accepts, so ChosenRow returns the row
    // clicked.
    connect(ListItems, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int TListChooser::ChosenRow() const { return ListItems->currentRow(); }

// ---------------------------------------------------------------------------------------------

void TQtUserDialogs::SetForms(QWidget* owner, TNewFontForm* newFont, TKerravelInfoForm* info,
                              TKerravelAboutForm* about) {
    // Nothing is owned here. The members are QPointers, which turn null when a form is destroyed,
    // so the null tests in the methods below cover both a form not yet set and one already gone.
    owner_ = owner;
    newFont_ = newFont;
    info_ = info;
    about_ = about;
}

std::optional<std::string> TQtUserDialogs::fileName(const TFileRequest& request, bool save) {
    QFileDialog dialog(owner_, qs(request.Title), qs(request.Folder), QtNameFilters(request.Filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not. Both modes yield a
    // single file, so the first entry is the whole answer.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt appends this suffix only to a name typed without one.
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
    // Esc or the window's close button counts as Cancel in Qt because the box has that button, so
    // dismissing the question is not mistaken for No.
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

std::optional<TChosenFont> TQtUserDialogs::ChooseFont(const TChosenFont& current, TFontLookup& lookup,
                                                      std::int32_t codePage) {
    TFontChooser chooser(lookup, owner_);
    // The page comes before the font: a new writing system refills the list of families and may
    // move its current entry, which would replace a name set earlier.
    chooser.SetCodePage(codePage);
    chooser.SetChosenFont(current);
    if (chooser.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Read while the chooser is still alive; the result is a plain copy that outlasts it.
    return chooser.ChosenFont();
}

std::optional<TRenderChoices> TQtUserDialogs::ChooseRendering(const TRenderChoices& current, TFontLookup& lookup) {
    TRenderingForm form(lookup, owner_);
    form.SetChoices(current);
    if (form.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return form.Choices();
}

std::optional<std::int32_t> TQtUserDialogs::PickFromList(const TListRequest& request) {
    TListChooser chooser(request, owner_);
    // OK on an empty list leaves row -1 and counts as a cancel, so a returned row is a valid index
    // into request.Items.
    if (chooser.exec() != QDialog::Accepted || chooser.ChosenRow() < 0) {
        return std::nullopt;
    }
    return chooser.ChosenRow();
}

std::optional<TTemplateChoice> TQtUserDialogs::ChooseTemplate(std::int32_t codePage) {
    if (!newFont_) {
        return std::nullopt;
    }
    // The form outlives the call and may still hold the page of an earlier one, so the page is set
    // before every run.
    newFont_->SetCodePage(codePage);
    if (newFont_->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // The form is asked for three values; the colour key is the default one in every choice made
    // here.
    return TTemplateChoice{newFont_->SelectedTemplate(), newFont_->SelectedCodePage(),
                           newFont_->SelectedBitsPerPixel(), kDefaultColourKey};
}

std::optional<TCharRef> TQtUserDialogs::ShowFontInfo(const TSFTFile& document, const TCharRef& selected,
                                                     const TRenderReport& report, std::int32_t codePage,
                                                     const TWidthEdit& editWidth,
                                                     const TTextValuesEdit& editValues) {
    if (!info_) {
        return std::nullopt;
    }
    info_->ShowFontInfo(document, selected, report, codePage, editWidth, editValues);
    // The result of exec is not looked at: whether a character was picked is told by ChosenChar
    // alone, and an invalid reference means none.
    info_->exec();
    const TCharRef chosen = info_->ChosenChar();
    return chosen.Valid() ? std::optional<TCharRef>(chosen) : std::nullopt;
}

void TQtUserDialogs::ShowAbout() {
    if (about_) {
        about_->exec();
    }
}

std::optional<TAddCharsRequest> TQtUserDialogs::ChooseCharactersToAdd(const TAddCharsDialog& dialog) {
    TAddCharactersForm form(owner_);
    form.SetDialog(dialog);
    if (form.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    // Even after OK the form has the last word: Request gives none when the codes cannot be added,
    // which the caller sees just like a cancel.
    return form.Request();
}

std::optional<std::vector<std::uint8_t>> TQtUserDialogs::ChooseCharactersToRemove(const TSFTFile& document,
                                                                                  std::int32_t codePage) {
    TRemoveCharactersForm form(owner_);
    // The form checks the typed codes against this document, so it must be set before the dialog
    // runs, and the document must live until it closes.
    form.SetFont(document, codePage);
    if (form.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return form.Codes();
}

// ---------------------------------------------------------------------------------------------

std::string TQtDesktop::ProgramFolder() {
    return QDir::toNativeSeparators(QCoreApplication::applicationDirPath()).toStdString();
}

std::string TQtDesktop::DocumentationFolder() {
    // cleanPath folds the ".." steps of the joined path: from "/opt/k/bin" and a relative
    // "../share/doc" it makes "/opt/k/share/doc". It works on the text alone, so the folder need
    // not exist.
    const QString folder = QCoreApplication::applicationDirPath() + "/" + KERRAVEL_DOCS_FROM_PROGRAM;
    return QDir::toNativeSeparators(QDir::cleanPath(folder)).toStdString();
}

bool TQtDesktop::OpenDocument(const std::string& path) {
    // fromLocalFile builds a file URL from the path, so a "#" or "%" in a file name is not read as
    // URL syntax. False means the desktop could not be asked to open it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path)));
}

// The text is already a URL and is parsed as such; a local path belongs in OpenDocument.
void TQtDesktop::OpenUrl(const std::string& url) { QDesktopServices::openUrl(QUrl(qs(url))); }

}  // namespace kerravel
