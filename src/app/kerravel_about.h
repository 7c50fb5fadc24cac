#pragma once
// The About dialog: fixed text from the build settings.

#include <QDialog>

namespace kerravel {

class TKerravelAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TKerravelAboutForm(QWidget* parent = nullptr);
};

}  // namespace kerravel
