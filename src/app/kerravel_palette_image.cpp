#include "kerravel_palette_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "kerravel_editor.h"

namespace kerravel {

TPaletteImage::TPaletteImage(QWidget* parent)
    : QWidget(parent), picture_(kPaletteGridWidth, kPaletteGridHeight, QImage::Format_RGB32) {
    picture_.fill(Qt::black);
    setFixedSize(kPaletteGridWidth, kPaletteGridHeight);
}

void TPaletteImage::DrawPalette(const TPalette& palette) {
    QPainter painter(&picture_);
    for (int i = 0; i < 256; ++i) {
        const int row = i / kPaletteColumns;
        const int column = i - kPaletteColumns * row;
        const QColor color(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
        painter.fillRect(kPaletteCellSize * column, kPaletteCellSize * row, kPaletteCellSize, kPaletteCellSize, color);
    }
    painter.end();
    update();
}

void TPaletteImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

void TPaletteImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseUp(at.x(), at.y());
}

}  // namespace kerravel
