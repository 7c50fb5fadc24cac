/*
 * Runs two dialogs in which the user types character codes, one to add them to a font and one to
 * remove them. In both, verdict() turns the text and options into codes, a message and whether
 * they are acceptable; update() shows that after a change, and the result method asks verdict()
 * again, so the result follows the same rules as the OK button. The adding form overlays its
 * controls on a stored proposal and draws a preview from the same request it will return. Both
 * forms keep pointers to what they are given, so the font must outlive their use, and SetDialog or
 * SetFont comes before the dialog is shown.
 */
#include "kerravel_chars.h"

#include <algorithm>
#include <iterator>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "kerravel_dialogs.h"
#include "kerravel_limits.h"
#include "kerravel_report.h"
#include "preview_qt.h"

namespace kerravel {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Pixels of the preview are shown this many times as large, so that single pixels can be compared.
constexpr int kPreviewZoom = 3;
// A list longer than this is cut short in the dialog.
constexpr std::size_t kListedCodes = 24;

// Lists the first kListedCodes codes and counts the rest: of 30 codes, 24 are listed and " and 6
// more" follows.
QString listOf(const std::vector<std::uint8_t>& codes, std::int32_t codePage) {
    const std::vector<std::uint8_t> shown(codes.begin(), codes.begin() + static_cast<std::ptrdiff_t>(
                                                                               std::min(codes.size(), kListedCodes)));
    QString text = qs(CodeListText(shown, codePage));
    if (codes.size() > shown.size()) {
        text += QString(" and %1 more").arg(codes.size() - shown.size());
    }
    return text;
}

QString countOf(std::size_t count) { return count == 1 ? QString("1 character") : QString("%1 characters").arg(count); }

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName("Buttons");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QLineEdit* codesEdit(QDialog* dialog) {
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName("CodesEdit");
    edit->setPlaceholderText("138-159, 165, 185");
    return edit;
}

QLabel* codesInfo(QDialog* dialog) {
    auto* info = new QLabel(dialog);
    info->setObjectName("CodesInfo");
    info->setWordWrap(true);
    // The message can hold characters such as < that the label might otherwise take for rich text.
    info->setTextFormat(Qt::PlainText);
    // Room for two lines from the start, so that a message growing from one line to two does not
    // move the rows below.
    info->setMinimumHeight(2 * info->fontMetrics().lineSpacing());
    info->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return info;
}

// A shown dialog does not grow by itself for a wrapped label's extra lines: the label asks for
// them, and the dialog grows to hold them.
void showCodesInfo(QLabel* info, const QString& text) {
    info->setText(text);
    info->setMinimumHeight(std::max(2 * info->fontMetrics().lineSpacing(), info->heightForWidth(info->width())));
    QWidget* dialog = info->window();
    if (dialog->isVisible() && dialog->layout() != nullptr) {
        // The layout is brought up to date first, so that minimumSizeHint counts the label's new
        // height. expandedTo then only enlarges: a shorter message, or a size the user has chosen,
        // never shrinks the dialog.
        dialog->layout()->activate();
        dialog->resize(dialog->size().expandedTo(dialog->minimumSizeHint()));
    }
}

}  // namespace

TAddCharactersForm::TAddCharactersForm(QWidget* parent) : TFittedDialog(parent) {
    setObjectName("AddCharactersForm");
    setWindowTitle("Add Characters");
    CodesEdit = codesEdit(this);
    CodesInfo = codesInfo(this);
    FromFace = new QRadioButton("Draw from a &font:", this);
    FromFace->setObjectName("FromFace");
    FromFace->setChecked(true);
    FaceButton = new QPushButton(this);
    FaceButton->setObjectName("FaceButton");
    FaceSize = new QSpinBox(this);
    FaceSize->setObjectName("FaceSize");
    FaceSize->setRange(kPointSizes.Low, kPointSizes.High);
    FaceSize->setSuffix(" pt");
    EmptyCells = new QRadioButton("&Empty cells to draw by hand, wide:", this);
    EmptyCells->setObjectName("EmptyCells");
    EmptyWidth = new QSpinBox(this);
    EmptyWidth->setObjectName("EmptyWidth");
    EmptyWidth->setRange(kEmptyWidths.Low, kEmptyWidths.High);
    EmptyWidth->setValue(8);
    EmptyWidth->setSuffix(" px");
    OwnBaseline = new QCheckBox("Stand on &row:", this);
    OwnBaseline->setObjectName("OwnBaseline");
    BaselineRow = new QSpinBox(this);
    BaselineRow->setObjectName("BaselineRow");
    BaselineRow->setRange(kBaselineRows.Low, kBaselineRows.High);
    ReplaceBox = new QCheckBox("&Replace characters the font has", this);
    ReplaceBox->setObjectName("ReplaceBox");
    SkipBox = new QCheckBox("&Skip characters the font has", this);
    SkipBox->setObjectName("SkipBox");
    // Made without a parent because setWidget below hands it to the scroll area, which then owns
    // it.
    PreviewImage = new QLabel;
    PreviewImage->setObjectName("PreviewImage");
    PreviewImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* previewArea = new QScrollArea(this);
    previewArea->setObjectName("PreviewArea");
    previewArea->setWidget(PreviewImage);
    previewArea->setWidgetResizable(true);
    previewArea->setMinimumSize(360, 120);
    Buttons = okCancel(this);

    auto* form = new QFormLayout;
    form->addRow("&Codes:", CodesEdit);
    form->addRow(CodesInfo);
    auto* face = new QHBoxLayout;
    face->addWidget(FaceButton, 1);
    face->addWidget(FaceSize);
    form->addRow(FromFace, face);
    form->addRow(EmptyCells, EmptyWidth);
    form->addRow(OwnBaseline, BaselineRow);
    form->addRow(ReplaceBox);
    form->addRow(SkipBox);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* previewTitle = new QLabel("The font's own glyphs, then the new ones:", this);
    previewTitle->setObjectName("PreviewTitle");
    layout->addWidget(previewTitle);
    layout->addWidget(previewArea, 1);
    layout->addWidget(Buttons);

    // Connected after the controls have their first values and Buttons exists, since update()
    // reads nearly all of them. The constructor itself does not call update(); SetDialog makes the
    // first call.
    connect(CodesEdit, &QLineEdit::textChanged, this, [this] { update(); });
    // The two radio buttons share a parent and so exclude each other: choosing EmptyCells unticks
    // FromFace, and this one signal covers both directions.
    connect(FromFace, &QRadioButton::toggled, this, [this] { update(); });
    connect(FaceButton, &QPushButton::clicked, this, [this] { chooseFace(); });
    connect(FaceSize, &QSpinBox::valueChanged, this, [this] { update(); });
    connect(EmptyWidth, &QSpinBox::valueChanged, this, [this] { update(); });
    connect(OwnBaseline, &QCheckBox::toggled, this, [this] { update(); });
    connect(BaselineRow, &QSpinBox::valueChanged, this, [this] { update(); });
    // A code the font has is either drawn anew or left out, never both.
    connect(ReplaceBox, &QCheckBox::toggled, this, [this](bool on) {
        // Unticking the other box runs its handler with false, which unticks nothing, so the two
        // cannot chase each other. By then both boxes are settled, and the extra update() sees the
        // same state as the one below.
        if (on) {
            SkipBox->setChecked(false);
        }
        update();
    });
    connect(SkipBox, &QCheckBox::toggled, this, [this](bool on) {
        if (on) {
            ReplaceBox->setChecked(false);
        }
        update();
    });
}

void TAddCharactersForm::SetDialog(const TAddCharsDialog& dialog) {
    document_ = &dialog.Document;
    proposal_ = dialog.Proposal;
    preview_ = dialog.Preview;
    lookup_ = &dialog.Lookup;
    // A proposal without a font still gets one here, because chooseFace() and Request()
    // dereference proposal_.Font whenever the user turns to drawing from a face.
    if (!proposal_.Font) {
        proposal_.Font = TChosenFont{};
    }
    // Both spin boxes are filled silently, so that update() runs once at the end and not in
    // between with the old baseline row.
    const QSignalBlocker quiet(FaceSize);
    // The spin box brings a size outside kPointSizes into range, and from here on the size is read
    // from the box, not from the proposal.
    FaceSize->setValue(proposal_.Font->Size);
    const QSignalBlocker quietRow(BaselineRow);
    // Just a suggestion: Request() passes the row on only when OwnBaseline is ticked.
    BaselineRow->setValue(EstimateBaseline(*document_).value_or(0));
    update();
}

// Checks run from blank text through unreadable text to clashes with the font, and the first that
// applies gives the message. Codes may be filled in a verdict that is not acceptable, so look at
// Acceptable first.
TCodesVerdict TAddCharactersForm::verdict() const {
    TCodesVerdict verdict;
    const TCodeRanges read = ReadCodeRanges(CodesEdit->text().toStdString());
    if (CodesEdit->text().trimmed().isEmpty()) {
        verdict.Text = "Type the codes to add.";
        return verdict;
    }
    if (!read.Error.empty()) {
        verdict.Text = qs(read.Error);
        return verdict;
    }
    verdict.Codes = read.Codes;
    const std::vector<std::uint8_t> present =
        document_ != nullptr ? PresentCodes(*document_, read.Codes) : std::vector<std::uint8_t>();
    if (!present.empty() && SkipBox->isChecked()) {
        std::vector<std::uint8_t> lacking;
        // set_difference needs both lists in ascending order, so ReadCodeRanges and PresentCodes
        // must deliver them that way.
        std::set_difference(read.Codes.begin(), read.Codes.end(), present.begin(), present.end(),
                            std::back_inserter(lacking));
        if (lacking.empty()) {
            verdict.Text = "The font has all of them already: " + listOf(present, proposal_.CodePage) + ".";
            return verdict;
        }
        // Codes keeps the whole typed list even here. With 65-67 typed and 66 in the font, the
        // text counts 2 characters, while the request carries all three codes with SkipPresent
        // set.
        verdict.Text = countOf(lacking.size()) + ": " + listOf(lacking, proposal_.CodePage) + "; skips " +
                       listOf(present, proposal_.CodePage) + ", which the font has.";
        // Before SetDialog there is no font to add to, so nothing is acceptable.
        verdict.Acceptable = document_ != nullptr;
        return verdict;
    }
    if (!present.empty() && !ReplaceBox->isChecked()) {
        verdict.Text = "The font already has " + listOf(present, proposal_.CodePage) + ": tick Replace to draw " +
                       (present.size() == 1 ? "it" : "them") + " anew.";
        return verdict;
    }
    verdict.Text = countOf(read.Codes.size()) + ": " + listOf(read.Codes, proposal_.CodePage);
    verdict.Acceptable = document_ != nullptr;
    return verdict;
}

// Starts from a copy of the proposal, so that values without a control here, such as the code
// page, pass through, and then lets the controls overrule it. Empty when the verdict is not
// acceptable.
std::optional<TAddCharsRequest> TAddCharactersForm::Request() const {
    const TCodesVerdict codes = verdict();
    if (!codes.Acceptable) {
        return std::nullopt;
    }
    TAddCharsRequest request = proposal_;
    request.Codes = codes.Codes;
    if (FromFace->isChecked()) {
        request.Font->Size = FaceSize->value();
    } else {
        // A request without a font is what asks for empty cells, so the face has to be cleared and
        // not merely ignored.
        request.Font.reset();
        request.EmptyWidth = EmptyWidth->value();
    }
    if (OwnBaseline->isChecked()) {
        request.Baseline = BaselineRow->value();
    } else {
        // An unticked box also drops a baseline that came with the proposal.
        request.Baseline.reset();
    }
    request.Replace = ReplaceBox->isChecked();
    request.SkipPresent = SkipBox->isChecked();
    return request;
}

// Needs SetDialog first, for lookup_ and proposal_.Font. Cancelling the chooser leaves the
// proposal as it was.
void TAddCharactersForm::chooseFace() {
    TFontChooser chooser(*lookup_, this);
    TChosenFont current = *proposal_.Font;
    // Changes in the spin box are not written back to the proposal, so the chooser must be given
    // the box's size to open with what the user sees.
    current.Size = FaceSize->value();
    chooser.SetCodePage(proposal_.CodePage);
    chooser.SetChosenFont(current);
    if (chooser.exec() != QDialog::Accepted) {
        return;
    }
    proposal_.Font = chooser.ChosenFont();
    // The explicit update() below is needed in any case: a new face of the same size would not
    // make the spin box signal. Blocking avoids a second run when the size does change.
    const QSignalBlocker quiet(FaceSize);
    FaceSize->setValue(proposal_.Font->Size);
    update();
}

// Hides QWidget::update(), so a plain update() in this class refreshes the controls and preview
// and is not a repaint request.
void TAddCharactersForm::update() {
    const TCodesVerdict codes = verdict();
    showCodesInfo(CodesInfo, codes.Text);
    TChosenFont shown = proposal_.Font.value_or(TChosenFont{});
    shown.Size = FaceSize->value();
    FaceButton->setText(qs(FontStatusText(shown)));
    FaceButton->setEnabled(FromFace->isChecked());
    FaceSize->setEnabled(FromFace->isChecked());
    EmptyWidth->setEnabled(EmptyCells->isChecked());
    BaselineRow->setEnabled(OwnBaseline->isChecked());
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(codes.Acceptable);

    const std::optional<TAddCharsRequest> request = Request();
    // No preview is drawn for an unacceptable request, without a preview function, or when that
    // function returns none; the old picture is then cleared so that it cannot pass for the
    // current codes.
    const std::optional<TPreview> preview = request && preview_ ? preview_(*request) : std::nullopt;
    const QImage image = preview ? PreviewToImage(*preview) : QImage();
    if (image.isNull()) {
        PreviewImage->clear();
        return;
    }
    // The fast transformation copies pixels without blending: each becomes a 3 x 3 block, and a 40
    // x 16 image is shown as 120 x 48.
    PreviewImage->setPixmap(QPixmap::fromImage(
        image.scaled(image.size() * kPreviewZoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)));
}

// ---------------------------------------------------------------------------------------------

TRemoveCharactersForm::TRemoveCharactersForm(QWidget* parent) : TFittedDialog(parent) {
    setObjectName("RemoveCharactersForm");
    setWindowTitle("Remove Characters");
    CodesEdit = codesEdit(this);
    CodesInfo = codesInfo(this);
    Buttons = okCancel(this);
    auto* form = new QFormLayout;
    form->addRow("&Codes:", CodesEdit);
    form->addRow(CodesInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons);
    setMinimumWidth(360);
    connect(CodesEdit, &QLineEdit::textChanged, this, [this] { update(); });
}

// Ends in update() so that codes already typed are judged against the new font.
void TRemoveCharactersForm::SetFont(const TSFTFile& document, std::int32_t codePage) {
    document_ = &document;
    codePage_ = codePage;
    update();
}

// Stricter than adding: one code the font lacks refuses the whole list. With 65-67 typed and only
// 65 and 66 in the font, the message names 67 and OK stays disabled.
TCodesVerdict TRemoveCharactersForm::verdict() const {
    TCodesVerdict verdict;
    if (CodesEdit->text().trimmed().isEmpty()) {
        verdict.Text = "Type the codes to remove.";
        return verdict;
    }
    const TCodeRanges read = ReadCodeRanges(CodesEdit->text().toStdString());
    if (!read.Error.empty()) {
        verdict.Text = qs(read.Error);
        return verdict;
    }
    const std::vector<std::uint8_t> present =
        document_ != nullptr ? PresentCodes(*document_, read.Codes) : std::vector<std::uint8_t>();
    std::vector<std::uint8_t> absent;
    // Both lists must be ascending here too. Without a font, present is empty and each typed code
    // counts as absent.
    std::set_difference(read.Codes.begin(), read.Codes.end(), present.begin(), present.end(), std::back_inserter(absent));
    if (!absent.empty()) {
        verdict.Text = "The font has no " + listOf(absent, codePage_) + ".";
        return verdict;
    }
    verdict.Codes = read.Codes;
    verdict.Text = "Removes " + countOf(read.Codes.size()) + ": " + listOf(read.Codes, codePage_);
    verdict.Acceptable = document_ != nullptr;
    return verdict;
}

std::optional<std::vector<std::uint8_t>> TRemoveCharactersForm::Codes() const {
    TCodesVerdict codes = verdict();
    if (!codes.Acceptable) {
        return std::nullopt;
    }
    // The move is spelled out because a member of a local is not moved by a plain return; codes is
    // left non-const for the same reason.
    return std::move(codes.Codes);
}

void TRemoveCharactersForm::update() {
    const TCodesVerdict codes = verdict();
    showCodesInfo(CodesInfo, codes.Text);
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(codes.Acceptable);
}

}  // namespace kerravel
