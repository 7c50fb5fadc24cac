#pragma once
// The palette grid: 32 x 8 cells of 10 x 10 pixels, painted into a picture of its own so that it
// repaints itself; reports where a mouse button was released.

#include <array>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QWidget>

#include "lec_files.h"

namespace kerravel {

constexpr std::int32_t kPaletteGridWidth = 320;
constexpr std::int32_t kPaletteGridHeight = 80;
constexpr std::int32_t kPaletteCellSize = 10;
constexpr std::int32_t kPaletteColumns = 32;

// The palette entry under a release at (x, y); positions outside the grid count as the nearest cell.
[[nodiscard]] std::int32_t PaletteIndexAt(std::int32_t x, std::int32_t y);

class TPaletteImage : public QWidget {
    Q_OBJECT
public:
    explicit TPaletteImage(QWidget* parent = nullptr);

    void DrawPalette(const TPalette& palette);
    [[nodiscard]] const QImage& Picture() const { return picture_; }
    // The entry whose cell carries the frame of the colour glyphs are drawn in.
    void SetSelected(std::int32_t index);
    [[nodiscard]] std::int32_t Selected() const { return selected_; }
    // The entries whose cells carry a dot: the run of a palette ramp.
    void SetMarked(const std::vector<std::uint8_t>& indices);
    [[nodiscard]] bool Marked(std::int32_t index) const;
    // The tooltip of the cell under (x, y), in the grid's own pixels.
    [[nodiscard]] QString CellTip(int x, int y) const;
    // Each pixel of the grid shown as a square of `scale`, so that cells stay whole pixels.
    void SetScale(int scale);
    [[nodiscard]] int Scale() const { return scale_; }

signals:
    // Relative to the grid's top-left corner in the grid's own pixels (whatever the scale); may lie
    // outside it while the button was held.
    void MouseUp(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QImage picture_;
    TPalette palette_{};
    std::int32_t selected_ = -1;
    std::array<bool, 256> marked_{};
    int scale_ = 1;
};

}  // namespace kerravel
