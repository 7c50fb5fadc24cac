#include "kerravel_forms.h"

#include <QApplication>
#include <QFont>
#include <QScreen>

namespace kerravel {

void SetUpFixedDialog(QDialog& dialog, const char* objectName, const QString& caption, int width, int height) {
    dialog.setObjectName(objectName);
    dialog.setWindowTitle(caption);
    QFont dialogFont("MS Sans Serif", 8);
    dialogFont.setStretch(QFont::SemiCondensed);
    dialog.setFont(dialogFont);
    dialog.setFixedSize(width, height);
}

void SetUpApplication() { QApplication::setApplicationName("Kerravel"); }

void CentreOnScreen(QWidget& window) {
    const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : &window;
    const QScreen* screen = owner->screen();
    if (screen == nullptr) {
        return;
    }
    // Never larger than the room the screen has (at 2x a dialog may be), as far as its layout lets it.
    const QRect room = screen->availableGeometry();
    const QSize decoration = window.frameGeometry().size() - window.size();
    const QSize fitting = window.size().boundedTo(room.size() - decoration);
    if (fitting != window.size()) {
        window.resize(fitting);
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(room.center());
    window.move(frame.topLeft());
}

}  // namespace kerravel
