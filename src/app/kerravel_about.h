#pragma once
// The About dialog: fixed text from the build settings.

#include <QDialog>

class QPushButton;

namespace kerravel {

class TKerravelAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TKerravelAboutForm(QWidget* parent = nullptr);

    void BNCloseClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* BNClose;
};

}  // namespace kerravel
