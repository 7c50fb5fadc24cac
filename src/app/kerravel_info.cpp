/*
 * Shows a font document in a dialog: the characters of one table, the image header's fields, three
 * text values and the rendering report. ShowFontInfo keeps the document's address and two edit
 * callbacks and fills all the controls. Edits are not written here: widthTyped and
 * textValueChanged pass the value to a callback, which returns the document to show or null, and
 * then the controls are filled again. Filling blocks signals so that it is not taken for typing.
 * hideEvent drops the document, so ShowFontInfo has to run again before the next use.
 */
#include "kerravel_info.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include <QResizeEvent>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>

#include "kerravel_forms.h"
#include "kerravel_game_check.h"
#include "kerravel_limits.h"
#include "lec_files.h"

namespace kerravel {

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, int left, int top, int width) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(left, top, width, 15);
    return label;
}

// Repaints a widget once when it has been filled, also when a lookup fails part way.
class TPausedUpdates {
public:
    explicit TPausedUpdates(QWidget* widget) : widget_(widget) { widget_->setUpdatesEnabled(false); }
    ~TPausedUpdates() { widget_->setUpdatesEnabled(true); }
    TPausedUpdates(const TPausedUpdates&) = delete;
    TPausedUpdates& operator=(const TPausedUpdates&) = delete;

private:
    QWidget* widget_;
};

// Cells can be selected but not edited; ShowCharTable adds the edit flag to the width cells alone.
// The table owns the item once it is set.
QTableWidgetItem* makeCell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

}  // namespace

// The buttons get no geometry here. The owner finds them by their object names and places them, so
// the names must not change.
TUpDown::TUpDown(QWidget* parent) : QWidget(parent), left_(new QToolButton(this)), right_(new QToolButton(this)) {
    left_->setObjectName("LeftArrow");
    right_->setObjectName("RightArrow");
    left_->setArrowType(Qt::LeftArrow);
    right_->setArrowType(Qt::RightArrow);
    for (QToolButton* button : {left_, right_}) {
        // Holding an arrow down keeps stepping. Without focus of their own, the arrows leave the
        // keyboard where it was.
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
    }
    connect(left_, &QToolButton::clicked, this, [this] { step(-1); });
    connect(right_, &QToolButton::clicked, this, [this] { step(1); });
}

void TUpDown::step(int delta) {
    const int next = position_ + delta;
    // A step past either end is dropped without a signal, so a repeating button simply stops
    // there.
    if (next < min_ || next > max_) {
        return;
    }
    position_ = next;
    emit PositionChanged();
}

// The described layout plus one row for the strip's size, two lines for the image header's
// flags and a box for the font header's text values below; the dialog grows from there.
constexpr int kFlagsHeight = 32;
constexpr int kTextBoxHeight = 84;
constexpr int kTextRoom = kTextBoxHeight + 5;
constexpr int kInfoWidth = 274;
// Comes to 271 + 32 + 89 = 392. placeControls measures growth against this height, so a control
// added to the layout has to be counted here as well.
constexpr int kInfoHeight = 271 + kFlagsHeight + kTextRoom;
constexpr int kImageBoxHeight = 117 + kFlagsHeight;
// The report's list below the image information: a few lines, the rest scroll.
constexpr int kReportHeight = 60;
constexpr int kReportGap = 5;

const QColor TKerravelInfoForm::kMissingColour(255, 205, 205);
const QColor TKerravelInfoForm::kClippedColour(255, 236, 170);

TKerravelInfoForm::TKerravelInfoForm(QWidget* parent) : QDialog(parent, kFixedDialogFlags) {
    SetUpFixedDialog(*this, "KerravelInfoForm", "Font Infomation", kInfoWidth, kInfoHeight);
    // SetUpFixedDialog has made minimum and maximum equal. Both are opened again after it, or the
    // size grip could not do anything.
    setMinimumSize(kInfoWidth, kInfoHeight);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);

    Label1 = makeLabel(this, "Label1", "Character table:", 5, 5, 84);
    LTableNum = makeLabel(this, "LTableNum", "1 of 1", 90, 5, 124);

    BNTables = new TUpDown(this);
    BNTables->setObjectName("BNTables");
    BNTables->setGeometry(218, 5, 51, 16);
    BNTables->findChild<QToolButton*>("LeftArrow")->setGeometry(0, 0, 25, 16);
    BNTables->findChild<QToolButton*>("RightArrow")->setGeometry(25, 0, 26, 16);
    connect(BNTables, &TUpDown::PositionChanged, this, &TKerravelInfoForm::BNTablesClick);

    // FormCreate: the heading row is filled once.
    CharGrid = new QTableWidget(0, 4, this);
    CharGrid->setObjectName("CharGrid");
    CharGrid->setGeometry(5, 25, 264, 89);
    CharGrid->setHorizontalHeaderLabels({"ASCII Value", "Character", "X Offset", "Width"});
    CharGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CharGrid->horizontalHeader()->setDefaultSectionSize(60);
    CharGrid->horizontalHeader()->setFixedHeight(16);
    CharGrid->verticalHeader()->hide();
    CharGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    CharGrid->verticalHeader()->setDefaultSectionSize(16);
    CharGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CharGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A character is a row: the picked one shows whole.
    CharGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    CharGrid->setWordWrap(false);
    // itemChanged also fires when code changes an item, which is why ShowCharTable blocks the
    // grid's signals while it fills the rows.
    connect(CharGrid, &QTableWidget::itemChanged, this, &TKerravelInfoForm::widthTyped);

    GBImage = new QGroupBox("Image Information", this);
    GBImage->setObjectName("GBImage");
    GBImage->setGeometry(5, 120, 264, kImageBoxHeight);
    const struct {
        const char* caption;
        const char* valueName;
        // Points at the form's own member, so the loop below can create each value label and store
        // it in the right field.
        QLabel** value;
    } rows[] = {
        {"Palette included:", "LPalette", &LPalette},
        {"Image offset:", "LOffset", &LOffset},
        {"Transparent color:", "LTransColor", &LTransColor},
        {"Number of images:", "LNumImages", &LNumImages},
        {"Number of bits per pixel:", "LNumBits", &LNumBits},
        {"Image size:", "LImageSize", &LImageSize},
    };
    // The six rows land at 18, 34, 50, 66, 82 and 98, which leaves 114 for the flags. Their
    // captions are Label2 to Label7, between the Label1 above and the Label8 below.
    int top = 18;
    int captionNumber = 2;
    for (const auto& r : rows) {
        const QByteArray captionName = "Label" + QByteArray::number(captionNumber++);
        makeLabel(GBImage, captionName.constData(), r.caption, 8, top, 135);
        *r.value = makeLabel(GBImage, r.valueName, QString(), 145, top, 111);
        top += 16;
    }
    // The flags by name take the box's width, on two lines where they need them.
    makeLabel(GBImage, "Label8", "Flags:", 8, top, 40);
    LFlags = makeLabel(GBImage, "LFlags", QString(), 50, top, 206);
    LFlags->setWordWrap(true);
    LFlags->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // makeLabel gives one line of 15 pixels; two lines need 30. placeControls later changes only
    // the width.
    LFlags->resize(206, kFlagsHeight - 2);

    GBText = new QGroupBox("Text Drawing", this);
    GBText->setObjectName("GBText");
    GBText->setGeometry(5, 120 + kImageBoxHeight + 5, 264, kTextBoxHeight);
    const struct {
        const char* caption;
        const char* valueName;
        const char* tip;
        QSpinBox** value;
    } values[] = {
        {"Gap:", "SEGap", "Font header +8: added to each character's width, and to the strip height between lines",
         &SEGap},
        {"Space advance:", "SESpace", "Font header +12: how far a space, a tab stop's step and codes 9-13 move the pen",
         &SESpace},
        {"Default character:", "SEDefaultChar", "Font header +16: the code drawn for a code in no table",
         &SEDefaultChar},
    };
    top = 18;
    captionNumber = 9;  // after the flags' caption
    for (const auto& v : values) {
        const QByteArray captionName = "Label" + QByteArray::number(captionNumber++);
        makeLabel(GBText, captionName.constData(), v.caption, 8, top + 2, 135)->setToolTip(v.tip);
        auto* box = new QSpinBox(GBText);
        box->setObjectName(v.valueName);
        box->setGeometry(145, top, 111, 20);
        box->setToolTip(v.tip);
        // A number typed is one change when it is done, not one for each digit.
        box->setKeyboardTracking(false);
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &TKerravelInfoForm::textValueChanged);
        *v.value = box;
        top += 22;
    }

    ReportList = new QListWidget(this);
    ReportList->setObjectName("ReportList");
    ReportList->setWordWrap(true);
    ReportList->setSelectionMode(QAbstractItemView::NoSelection);
    ReportList->setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the list from appearing along with the dialog's other children, and
    // makes reportRoom count 0 until there is a report.
    ReportList->hide();

    BNClose = new QPushButton("&Close", this);
    BNClose->setObjectName("BNClose");
    BNClose->setGeometry(105, 246 + kFlagsHeight + kTextRoom, 61, 20);
    connect(BNClose, &QPushButton::clicked, this, &TKerravelInfoForm::BNCloseClick);
}

void TKerravelInfoForm::ShowFontInfo(const TSFTFile& document, const TCharRef& selected, const TRenderReport& report,
                                     std::int32_t codePage, TWidthEdit editWidth, TTextValuesEdit editValues) {
    // Only the address is kept, so the document must stay alive while the dialog shows it. These
    // fields are set before the fill methods below, which read them instead of taking arguments.
    document_ = &document;
    codePage_ = codePage;
    report_ = report;
    editWidth_ = std::move(editWidth);
    editValues_ = std::move(editValues);
    showTextValues();
    // An empty callback makes the widths read-only: neither the triggers here nor the flags in
    // ShowCharTable then allow editing.
    CharGrid->setEditTriggers(editWidth_ ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                               QAbstractItemView::AnyKeyPressed
                                         : QAbstractItemView::NoEditTriggers);
    showReport();
    // Read as a signed 16-bit number, so a count of 65535 becomes -1. The max with 1 below keeps
    // clamp's bounds in order for such a count and for 0.
    const int max = static_cast<std::int16_t>(document.Header.NumTables());
    BNTables->SetMax(max);
    // The selected table has to be within both the header's count and the tables the document
    // really holds.
    const bool showSelected = selected.Valid() && selected.Table < std::min(max, document.Tables.Count());
    // A position left over from a longer document would point past this one's tables.
    BNTables->SetPosition(showSelected ? selected.Table + 1 : std::clamp(BNTables->Position(), 1, std::max(1, max)));
    BNTables->setEnabled(max > 1);
    showTableNumber();
    ShowCharTable();
    // A row's number is the character's index in its table. This has to follow ShowCharTable,
    // which rebuilds the rows and clears the selection.
    if (showSelected && selected.Index < CharGrid->rowCount()) {
        // On the width when it can be typed: a number typed at once goes there.
        CharGrid->setCurrentCell(selected.Index, editWidth_ ? 3 : 0);
        CharGrid->scrollToItem(CharGrid->item(selected.Index, 0), QAbstractItemView::PositionAtCenter);
    }

    const TBMHeader& header = document.BMHeader;
    // Whether a palette follows is only shown for 8 bits per pixel.
    if (header.BitsPerPixel() != 8) {
        LPalette->setText("N/A");
    } else {
        LPalette->setText(header.PaletteFollows() ? "Yes" : "No");
    }
    const std::int32_t flagBits = header.PaletteIncluded();
    const QString flags = QString("%1: %2").arg(flagBits).arg(QString::fromStdString(BMFlagsText(flagBits)));
    LFlags->setText(flags);
    LFlags->setToolTip("Image header +12: " + flags);
    LOffset->setText(QString("X=%1  Y=%2").arg(header.ImageOffsetX()).arg(header.ImageOffsetY()));
    LTransColor->setText(QString::number(header.TransparentColor()));
    LNumImages->setText(QString::number(header.NumImages()));
    LNumBits->setText(QString::number(header.BitsPerPixel()));
    if (document.Images.Count() > 0) {
        const TBMImageView strip = document.Images.Get(0);
        LImageSize->setText(QString("%1 x %2").arg(strip.Width).arg(strip.Height));
    } else {
        LImageSize->setText("No image");
    }
}

TCharRef TKerravelInfoForm::ChosenChar() const {
    const int row = CharGrid->currentRow();
    // The current row can outlast the selection, so a row counts as chosen only when it is also
    // selected. Otherwise a default TCharRef is returned.
    if (row < 0 || !CharGrid->selectionModel()->rowIntersectsSelection(row, QModelIndex())) {
        return {};
    }
    return TCharRef{BNTables->Position() - 1, row};
}

void TKerravelInfoForm::ShowCharTable() {
    if (document_ == nullptr) {
        return;
    }
    if (document_->Tables.Count() == 0) {
        // Rows of an earlier document would describe a font that is no longer shown.
        CharGrid->setRowCount(0);
        return;
    }
    const TSFTCharTable& table = document_->Tables.Get(BNTables->Position() - 1);
    // Both ends count: 32 to 126 gives 95 rows. A last code below the first, such as 10 to 5,
    // gives -4 and therefore no rows.
    const int count = std::max(0, int{table.LastChar} - int{table.FirstChar} + 1);
    const TPausedUpdates paused(CharGrid);
    // Only a width typed in is an edit, not the rows filled in here.
    const QSignalBlocker quiet(CharGrid);
    CharGrid->clearContents();
    CharGrid->setRowCount(count);
    // Leaves no row current, so ChosenChar reports nothing from the table shown before.
    CharGrid->setCurrentCell(-1, -1);
    CharGrid->clearSelection();
    CharGrid->scrollToTop();
    const TCodeTable& characters = CodeTableOf(codePage_);
    // The report lists codes as single bytes, so only the low byte is compared: code 321 is looked
    // up as 65. The character column reduces the code in the same way.
    const auto named = [](const std::vector<std::uint8_t>& codes, int code) {
        return std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(code & 0xFF)) != codes.end();
    };
    for (int r = 0; r < count; ++r) {
        const int code = table.FirstChar + r;
        const TSFTCharDef& def = table.Defs.Get(r);
        const char32_t character = characters.ToUnicode(static_cast<std::uint8_t>(code & 0xFF));
        CharGrid->setItem(r, 0, makeCell(QString::number(code)));
        CharGrid->setItem(r, 1, makeCell(QString::fromUcs4(&character, 1)));
        CharGrid->setItem(r, 2, makeCell(QString::number(def.XOffset)));
        QTableWidgetItem* width = makeCell(QString::number(def.Width));
        // setFlags replaces all flags, so the existing ones are carried over.
        if (editWidth_) {
            width->setFlags(width->flags() | Qt::ItemIsEditable);
        }
        CharGrid->setItem(r, 3, width);
        const bool missing = named(report_.MissingCodes, code);
        // A code in both lists is marked as missing, in the colour and in the tooltip.
        if (missing || named(report_.ClippedCodes, code)) {
            const QString note = missing ? "The face has no glyph for this character" : "Ink cut off at the cell";
            for (int c = 0; c < CharGrid->columnCount(); ++c) {
                CharGrid->item(r, c)->setBackground(missing ? kMissingColour : kClippedColour);
                // The marking colours are fixed and light, so the text is set to black as well; a
                // dark theme's light text would be hard to read on them.
                CharGrid->item(r, c)->setForeground(Qt::black);
                CharGrid->item(r, c)->setToolTip(note);
            }
        }
    }
}

// Runs when a width has been typed. The new width reaches the grid only through a fresh
// ShowFontInfo, so text that is no number and a refused width are both replaced by the value the
// document holds.
void TKerravelInfoForm::widthTyped(QTableWidgetItem* item) {
    if (document_ == nullptr || !editWidth_ || item->column() != 3) {
        return;
    }
    const TCharRef at{BNTables->Position() - 1, item->row()};
    const TSFTCharTable& table = document_->Tables.Get(at.Table);
    // With a first code of 32, row 33 stands for code 65.
    const auto code = static_cast<std::uint16_t>(table.FirstChar + at.Index);
    bool number = false;
    const int width = item->text().trimmed().toInt(&number);
    // The callback is not called for text that is no number. A null result leaves the present
    // document on show.
    const TSFTFile* shown = number ? editWidth_(code, width) : nullptr;
    // Filled again after the edit has closed: the item that was typed into goes with the old rows.
    const TSFTFile* document = shown != nullptr ? shown : document_;
    QMetaObject::invokeMethod(
        this,
        [this, document, at] {
            // Checked again because the dialog may have been hidden, and the document dropped,
            // before this queued call runs. Passing `at` brings the selection back to the same
            // character.
            if (document_ != nullptr) {
                ShowFontInfo(*document, at, report_, codePage_, editWidth_, editValues_);
            }
        },
        Qt::QueuedConnection);
}

void TKerravelInfoForm::showTextValues() {
    const TTextValues values = document_->Header.TextValues();
    const auto show = [this](QSpinBox* box, std::int32_t value, const TRange& range) {
        // Without the blocker, setRange and setValue could call textValueChanged and send the
        // document's own values back as an edit.
        const QSignalBlocker quiet(box);
        // A value the file came with is shown as it is, though only the range can be chosen.
        box->setRange(std::min(range.Low, value), std::max(range.High, value));
        box->setValue(value);
        box->setReadOnly(!editValues_);
        box->setButtonSymbols(editValues_ ? QAbstractSpinBox::UpDownArrows : QAbstractSpinBox::NoButtons);
    };
    show(SEGap, values.Gap, kGapValues);
    show(SESpace, values.SpaceAdvance, kSpaceAdvances);
    show(SEDefaultChar, values.DefaultChar, kDefaultCharCodes);
    QString character;
    // The character is shown after the number only for codes that fit a byte and give something
    // visible. Control characters, the space and codes outside 0 to 255 get an empty suffix, which
    // also clears an earlier one.
    if (values.DefaultChar >= 0 && values.DefaultChar <= 255) {
        const char32_t c = CodeTableOf(codePage_).ToUnicode(static_cast<std::uint8_t>(values.DefaultChar));
        const QString text = QString::fromUcs4(&c, 1);
        if (!text.isEmpty() && text.at(0).isPrint() && c != U' ') {
            character = " " + text;
        }
    }
    // The blocker inside `show` ended with each call, so changing the suffix needs its own.
    const QSignalBlocker quiet(SEDefaultChar);
    SEDefaultChar->setSuffix(character);
}

void TKerravelInfoForm::textValueChanged() {
    if (document_ == nullptr) {
        return;
    }
    if (editValues_) {
        // All three values are sent whichever box has changed, so the callback receives a complete
        // set.
        const TTextValues values{SEGap->value(), SESpace->value(), SEDefaultChar->value()};
        // A null result means that the document stays as it was; the boxes are then reset from it
        // below.
        if (const TSFTFile* shown = editValues_(values)) {
            document_ = shown;
        }
    }
    // As the document now is: a refused value goes back to the one it holds.
    showTextValues();
}

void TKerravelInfoForm::showReport() {
    // Read before the list is shown or hidden, as the height below depends on the difference
    // between old and new room.
    const int before = reportRoom();
    ReportList->clear();
    const std::vector<std::string> lines = ReportLines(report_);
    for (const std::string& line : lines) {
        auto* item = new QListWidgetItem(QString::fromStdString(line), ReportList);
        item->setToolTip(item->text());
    }
    // ReportLines' order: the substitute, then the missing characters, then the cut ones. Their
    // lines carry the colour of their rows.
    int line = report_.Substituted ? 1 : 0;
    if (!report_.MissingCodes.empty()) {
        ReportList->item(line++)->setBackground(kMissingColour);
    }
    if (!report_.ClippedCodes.empty()) {
        ReportList->item(line)->setBackground(kClippedColour);
    }
    for (int i = 0; i < ReportList->count(); ++i) {
        ReportList->item(i)->setForeground(Qt::black);
    }
    ReportList->setVisible(!lines.empty());
    // The dialog grows by the list's room, and gives it back without one.
    // The height is read first: a larger minimum resizes the dialog at once.
    const int room = reportRoom();
    // When the list appears its room goes from 0 to 65, so a dialog enlarged to 500 becomes 565,
    // and it returns to 500 when the list goes. The max holds it at the layout's minimum.
    const int height = std::max(kInfoHeight + room, this->height() + room - before);
    setMinimumSize(kInfoWidth, kInfoHeight + room);
    resize(width(), height);
    // resize sends no event at once when the size is unchanged or the dialog is hidden, so the
    // controls are placed here directly.
    placeControls();
}

// isHidden tells whether the list itself was hidden. isVisible would also be false while the
// dialog is not yet shown, and the room would be missed.
int TKerravelInfoForm::reportRoom() const { return ReportList->isHidden() ? 0 : kReportHeight + kReportGap; }

void TKerravelInfoForm::BNTablesClick() {
    showTableNumber();
    ShowCharTable();
}

void TKerravelInfoForm::BNCloseClick() { accept(); }

void TKerravelInfoForm::hideEvent(QHideEvent* event) {
    // The window may release the document once the dialog has closed.
    document_ = nullptr;
    QDialog::hideEvent(event);
}

void TKerravelInfoForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

void TKerravelInfoForm::resizeEvent(QResizeEvent* event) {
    placeControls();
    QDialog::resizeEvent(event);
}

void TKerravelInfoForm::placeControls() {
    // The grid takes the growth; the image box, the report and the button keep their places below it.
    const int room = reportRoom();
    // Without a report, a height of 500 gives 500 - 392 = 108 to grow, and the grid becomes 197
    // high. The max keeps the grid from shrinking below its designed 89.
    const int grow = std::max(0, height() - kInfoHeight - room);
    const int widen = width() - kInfoWidth;
    CharGrid->setGeometry(5, 25, 264 + widen, 89 + grow);
    GBImage->setGeometry(5, 120 + grow, 264 + widen, kImageBoxHeight);
    LFlags->resize(206 + widen, LFlags->height());
    GBText->setGeometry(5, 120 + grow + kImageBoxHeight + 5, 264 + widen, kTextBoxHeight);
    ReportList->setGeometry(5, 120 + grow + kImageBoxHeight + kTextRoom + kReportGap, 264 + widen, kReportHeight);
    // Half the extra width keeps the button centred: a dialog 300 wide is 26 wider than designed,
    // so the button moves from 105 to 118. The report's room pushes it down below the list.
    BNClose->move(105 + widen / 2, 246 + kFlagsHeight + kTextRoom + grow + room);
    BNTables->move(218 + widen, 5);
}

void TKerravelInfoForm::showTableNumber() {
    LTableNum->setText(QString("%1 of %2").arg(BNTables->Position()).arg(BNTables->Max()));
}

}  // namespace kerravel
