#include "kerravel_palette_image.h"

#include <algorithm>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "kerravel_workbench.h"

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
    palette_ = palette;
    QPainter painter(&picture_);
    for (int i = 0; i < 256; ++i) {
        const int row = i / kPaletteColumns;
        const int column = i - kPaletteColumns * row;
        const auto at = 3 * static_cast<std::size_t>(i);
        const QColor color(palette[at], palette[at + 1], palette[at + 2]);
        painter.fillRect(kPaletteCellSize * column, kPaletteCellSize * row, kPaletteCellSize, kPaletteCellSize, color);
    }
    painter.end();
    update();
}

void TPaletteImage::SetSelected(std::int32_t index) {
    if (index != selected_) {
        selected_ = index;
        update();
    }
}

void TPaletteImage::SetMarked(const std::vector<std::uint8_t>& indices) {
    std::array<bool, 256> marked{};
    for (const std::uint8_t index : indices) {
        marked[index] = true;
    }
    if (marked != marked_) {
        marked_ = marked;
        update();
    }
}

bool TPaletteImage::Marked(std::int32_t index) const {
    return index >= 0 && index < 256 && marked_[static_cast<std::size_t>(index)];
}

QString TPaletteImage::CellTip(int x, int y) const {
    const std::int32_t index = PaletteIndexAt(x, y);
    const QString tip = QString::fromStdString(PaletteEntryText(palette_, index));
    return Marked(index) ? tip + ", in the ramp" : tip;
}

void TPaletteImage::SetScale(int scale) {
    scale = std::max(1, scale);
    if (scale != scale_) {
        scale_ = scale;
        setFixedSize(kPaletteGridWidth * scale_, kPaletteGridHeight * scale_);
        update();
    }
}

void TPaletteImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.scale(scale_, scale_);
    painter.drawImage(0, 0, picture_);
    // A ramp's cells carry a dot in their middle, black around white, so that it shows on any colour
    // and leaves the cell's colour around it.
    for (int i = 0; i < 256; ++i) {
        if (marked_[static_cast<std::size_t>(i)]) {
            const QPoint corner((i % kPaletteColumns) * kPaletteCellSize, (i / kPaletteColumns) * kPaletteCellSize);
            painter.fillRect(QRect(corner + QPoint(3, 3), QSize(4, 4)), Qt::black);
            painter.fillRect(QRect(corner + QPoint(4, 4), QSize(2, 2)), Qt::white);
        }
    }
    if (selected_ >= 0 && selected_ < 256) {
        // Black outside, white inside: one of the two shows on any colour. Only the cell's edge is
        // covered, so its colour stays visible; the picture itself keeps the plain grid.
        const QRect cell((selected_ % kPaletteColumns) * kPaletteCellSize, (selected_ / kPaletteColumns) * kPaletteCellSize,
                         kPaletteCellSize, kPaletteCellSize);
        painter.setPen(Qt::black);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

bool TPaletteImage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QToolTip::showText(help->globalPos(), CellTip(help->pos().x() / scale_, help->pos().y() / scale_), this);
        return true;
    }
    return QWidget::event(event);
}

void TPaletteImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Floored, so that a release just left of or above the grid stays outside it.
    auto grid = [this](int v) { return v >= 0 ? v / scale_ : (v - scale_ + 1) / scale_; };
    emit MouseUp(grid(at.x()), grid(at.y()));
}

}  // namespace kerravel
