/*
 * Gives fixed-layout dialogs their name, caption, font and size, and keeps windows within the
 * usable area of a screen. A dialog's size is set first and its place only when it is shown:
 * CentreOnScreen runs FitOnScreen and then centres whatever size came out. TElidedLabel keeps its
 * whole text and shortens it only while painting.
 */
#include "kerravel_forms.h"

#include <algorithm>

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

// Only the height comes from QLabel: its own minimum width grows with the text and would keep a
// layout from squeezing the label.
QSize TElidedLabel::minimumSizeHint() const { return QSize(minimumWidth(), QLabel::minimumSizeHint().height()); }

void TElidedLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(room, static_cast<int>(alignment()), fontMetrics().elidedText(text(), Qt::ElideRight, room.width()));
}

namespace {

const QScreen* screenOf(const QWidget& window) {
    // A child window goes by its parent's top-level window, so it is placed on that window's
    // screen.
    const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : &window;
    return owner->screen();
}

}  // namespace

void FitOnScreen(QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) {
        return;
    }
    const QRect room = screen->availableGeometry();
    // Borders and title bar use up room too: with 1000 pixels of height and a 30-pixel title bar,
    // the content may be 970 high.
    const QSize decoration = window.frameGeometry().size() - window.size();
    const QSize fitting = window.size().boundedTo(room.size() - decoration);
    if (fitting != window.size()) {
        window.resize(fitting);
    }
    QRect frame = window.frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1. The inner max keeps clamp's upper bound
    // from falling below its lower one when the frame is wider than the room; the left edge then
    // stays visible.
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1)));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1)));
    window.move(frame.topLeft());
}

void CentreOnScreen(QWidget& window) {
    FitOnScreen(window);
    const QScreen* screen = screenOf(window);
    if (screen == nullptr) {
        return;
    }
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
}

void TFittedDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitOnScreen(*this);
}

}  // namespace kerravel
