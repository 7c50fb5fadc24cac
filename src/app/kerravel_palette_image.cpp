#include "kerravel_palette_image.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace kerravel {

std::int32_t PaletteIndexAt(std::int32_t x, std::int32_t y) {
    // The grid keeps the mouse while a button is held, so a release may lie anywhere.
    const std::int32_t column = std::clamp(x, 0, kPaletteGridWidth - 1) / kPaletteCellSize;
    const std::int32_t row = std::clamp(y, 0, kPaletteGridHeight - 1) / kPaletteCellSize;
    return column + kPaletteColumns * row;
}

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
