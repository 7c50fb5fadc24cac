#pragma once
// The New Font dialog: picks one of the fifteen templates, the code page its characters are
// drawn for, and for the HUD and message templates their 16-bit variant. It only collects the
// choice; the editor builds the document.

#include <cstdint>

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace kerravel {

class TNewFontForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewFontForm(QWidget* parent = nullptr);

    // The row chosen when the dialog closed with OK; row i is template i.
    [[nodiscard]] std::int32_t SelectedTemplate() const;
    // The page offered when the dialog opens; one Kerravel does not know offers the default.
    void SetCodePage(std::int32_t codePage);
    [[nodiscard]] std::int32_t SelectedCodePage() const;
    // 16 when the 16-bit variant is ticked for a template that has one, 8 otherwise.
    [[nodiscard]] std::int32_t SelectedBitsPerPixel() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* FontListBox;
    QLabel* CodePageLabel;
    QComboBox* CodePageBox;
    QCheckBox* Bits16Box;
    QPushButton* Button1;
    QPushButton* BNCancel;
};

}  // namespace kerravel
