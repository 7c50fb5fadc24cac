#include "kerravel_forms.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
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

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TElidedLabel::SetFullText(const QString& text) {
    setText(text);
    setToolTip(text);
}

QSize TElidedLabel::sizeHint() const { return QLabel::sizeHint(); }

QSize TElidedLabel::minimumSizeHint() const { return QSize(minimumWidth(), QLabel::minimumSizeHint().height()); }

void TElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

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
