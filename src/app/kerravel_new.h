#pragma once
// The New Font dialog: picks one of the fifteen templates and the code page its characters are
// drawn for. It only collects the choice; the editor builds the document.

#include <cstdint>

#include <QDialog>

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

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* FontListBox;
    QLabel* CodePageLabel;
    QComboBox* CodePageBox;
    QPushButton* Button1;
    QPushButton* BNCancel;
};

}  // namespace kerravel
