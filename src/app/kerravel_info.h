#pragma once
// The Font Information dialog: the current document's tables, one at a time, and its image header.

#include <vector>

#include <QColor>
#include <QDialog>

#include "kerravel_codepage.h"
#include "kerravel_editor.h"
#include "kerravel_report.h"
#include "kerravel_workbench.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

namespace kerravel {

class TSFTFile;

// A horizontal up-down control: a left and a right arrow that move a position by one within
// Min..Max, without wrapping round.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    explicit TUpDown(QWidget* parent = nullptr);

    [[nodiscard]] int Min() const { return min_; }
    [[nodiscard]] int Max() const { return max_; }
    [[nodiscard]] int Position() const { return position_; }
    void SetMin(int value) { min_ = value; }
    void SetMax(int value) { max_ = value; }
    // Sets the position as given; the arrows keep it within the range from then on.
    void SetPosition(int value) { position_ = value; }

signals:
    // An arrow moved the position.
    void PositionChanged();

private:
    void step(int delta);

    QToolButton* left_;
    QToolButton* right_;
    int min_ = 1;
    int max_ = 1;
    int position_ = 1;
};

class TKerravelInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TKerravelInfoForm(QWidget* parent = nullptr);

    // The marks of the rows of characters the face lacks, and of those whose ink was cut off.
    static const QColor kMissingColour;
    static const QColor kClippedColour;

    // Fills the dialog from the document, opened on the selected character's table and row when
    // there is one, each code's character the one it stands for in the code page, the rows the
    // report names marked and its lines listed below the image information; the window shows it
    // modally afterwards. With `editWidth`, the Width column can be edited; each width typed goes
    // through it and the dialog then shows the document it gives back. With `editValues`, so can
    // the gap, the space advance and the default character, each change through it.
    void ShowFontInfo(const TSFTFile& document, const TCharRef& selected = {}, const TRenderReport& report = {},
                      std::int32_t codePage = kDefaultCodePage, TWidthEdit editWidth = {},
                      TTextValuesEdit editValues = {});
    // The character whose row is selected, if any.
    [[nodiscard]] TCharRef ChosenChar() const;
    // Fills the grid with the table the selector points at.
    void ShowCharTable();
    void BNTablesClick();
    void BNCloseClick();

protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTableNumber();
    void widthTyped(QTableWidgetItem* item);
    void showTextValues();
    void textValueChanged();
    void showReport();
    void placeControls();
    // Room below the image information for the report's lines; none without them.
    [[nodiscard]] int reportRoom() const;

    // The document being shown, from ShowFontInfo until the dialog closes.
    const TSFTFile* document_ = nullptr;
    std::int32_t codePage_ = kDefaultCodePage;
    TRenderReport report_;
    TWidthEdit editWidth_;
    TTextValuesEdit editValues_;

    QLabel* Label1;
    QLabel* LTableNum;
    TUpDown* BNTables;
    QTableWidget* CharGrid;
    QGroupBox* GBImage;
    QLabel* LPalette;
    QLabel* LOffset;
    QLabel* LTransColor;
    QLabel* LNumImages;
    QLabel* LNumBits;
    QLabel* LImageSize;
    QLabel* LFlags;
    QGroupBox* GBText;
    QSpinBox* SEGap;
    QSpinBox* SESpace;
    // Its suffix is the code's character in the code page.
    QSpinBox* SEDefaultChar;
    QListWidget* ReportList;
    QPushButton* BNClose;
};

}  // namespace kerravel
