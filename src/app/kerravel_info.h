#pragma once
// The Font Information dialog: the current document's tables, one at a time, and its image header.

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace kerravel {

class TSFTFile;

class TKerravelInfoForm : public QDialog {
    Q_OBJECT
public:
    explicit TKerravelInfoForm(QWidget* parent = nullptr);

    // Fills the dialog from the document; the window shows it modally afterwards.
    void ShowFontInfo(const TSFTFile& document);
};

}  // namespace kerravel
