#pragma once
// The New Font dialog: picks one of the fifteen templates. It only collects the choice; the
// editor builds the document.

#include <cstdint>

#include <QDialog>

class QListWidget;
class QPushButton;

namespace kerravel {

class TNewFontForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewFontForm(QWidget* parent = nullptr);

    // The row chosen when the dialog closed with OK; row i is template i.
    [[nodiscard]] std::int32_t SelectedTemplate() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QListWidget* FontListBox;
    QPushButton* Button1;
    QPushButton* BNCancel;
};

}  // namespace kerravel
