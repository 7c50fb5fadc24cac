#pragma once
// The zoomable pixel views of the workbench: a canvas that draws only the visible part of a picture,
// nearest-neighbour at an integer zoom, from tiles made of the picture's own pixels (no image the
// size of the whole strip is ever made), and the scroll area around it whose scroll positions are
// the canvas's own rather than a child widget's place.

#include <cstdint>
#include <list>
#include <optional>
#include <unordered_map>

#include <QImage>
#include <QScrollArea>
#include <QWidget>

#include "kerravel_sample.h"
#include "kerravel_workbench.h"

namespace kerravel {

// Where picture pixels land on the paint device, in device pixels: picture column x starts at X(x).
// Neighbouring tiles and cells share their edges, so there are neither seams nor overlaps.
struct TDeviceMap {
    double Scale = 1;    // device pixels per picture pixel: zoom times the device pixel ratio
    double ScrollX = 0;  // in device pixels
    double ScrollY = 0;
    [[nodiscard]] int X(std::int64_t x) const;
    [[nodiscard]] int Y(std::int64_t y) const;
};

class TPixelView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTileSize = 256;

    explicit TPixelView(QWidget* parent = nullptr);

    // The pixels must outlive the view's use of them; a new source drops every tile.
    void SetSource(const TPixelSource& source);
    [[nodiscard]] const TPixelSource& Source() const { return source_; }
    // Shown, centred, where there is no picture to draw.
    void SetMessage(const QString& message);
    [[nodiscard]] const QString& Message() const { return message_; }
    void SetZoom(int zoom);
    [[nodiscard]] int Zoom() const { return zoom_; }
    // The scroll position, in screen pixels from the picture's top-left corner.
    void SetOffset(QPoint offset);
    [[nodiscard]] QPoint Offset() const { return offset_; }
    // The zoomed picture's size in screen pixels.
    [[nodiscard]] QSize ContentSize() const;
    // The picture pixel under a point of the view.
    [[nodiscard]] std::int64_t PictureX(int viewX) const { return PixelUnder(offset_.x(), viewX, zoom_); }
    [[nodiscard]] std::int64_t PictureY(int viewY) const { return PixelUnder(offset_.y(), viewY, zoom_); }
    // Paints the exposed part (in screen pixels) with a painter whose device has that pixel ratio:
    // what a paint event does, open to painting at any ratio.
    void PaintTo(QPainter& painter, const QRect& exposed, double devicePixelRatio);
    // Tiles made since the source was set, for the benchmark's and the tests' counting.
    [[nodiscard]] std::int64_t TilesMade() const { return tilesMade_; }

signals:
    void PointerAt(qint64 x, qint64 y);
    void PointerLeft();
    void Clicked(qint64 x, qint64 y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // Drawn over the picture in device pixels; `columns` and `rows` are the visible picture range.
    virtual void paintOverlay(QPainter& painter, const TDeviceMap& map, std::int64_t firstColumn,
                              std::int64_t endColumn, double devicePixelRatio);

private:
    const QImage& tile(std::int64_t column, std::int64_t row);

    TPixelSource source_;
    QString message_;
    int zoom_ = 1;
    QPoint offset_;
    // The most recently used tiles, newest first; a tile is a few hundred kilobytes.
    std::list<std::pair<std::int64_t, QImage>> tiles_;
    std::unordered_map<std::int64_t, std::list<std::pair<std::int64_t, QImage>>::iterator> tileIndex_;
    std::int64_t tilesMade_ = 0;
};

// The main window's strip: the picture with the characters' cells, the baseline and the selected
// character over it.
class TGlyphView : public TPixelView {
    Q_OBJECT
public:
    explicit TGlyphView(QWidget* parent = nullptr) : TPixelView(parent) { setFocusPolicy(Qt::ClickFocus); }

    void SetCells(const TStripCells* cells, std::optional<std::int32_t> baseline);
    void SetGrid(bool shown);
    [[nodiscard]] bool Grid() const { return grid_; }
    // A cell index of the cells, or -1.
    void SetSelectedCell(std::int32_t cell);
    [[nodiscard]] std::int32_t SelectedCell() const { return selected_; }
    // While the pen is on, a press of the left or right button and the drag after it are a stroke
    // (the right button draws the background) instead of a click.
    void SetPen(bool on);
    [[nodiscard]] bool Pen() const { return pen_; }

    // The colours of the grid: cell edges in black and white dashes, the baseline in red and white.
    static const QColor kEdgeDark;
    static const QColor kEdgeLight;
    static const QColor kBaseDark;
    static const QColor kSelection;

signals:
    // A pen stroke: where it starts, each picture pixel the pointer passes, its end.
    void StrokeStarted(qint64 x, qint64 y, bool background);
    void StrokeMoved(qint64 x, qint64 y);
    void StrokeEnded();
    // The left or right arrow key on the strip: -1 or 1.
    void ArrowKey(int direction);
    // The selected cell's right edge dragged (pen off): the width it now gives the cell, once for
    // each change; `continues` for every one after the first of a drag.
    void WidthDragged(std::int32_t cell, std::int32_t width, bool continues);

protected:
    void paintOverlay(QPainter& painter, const TDeviceMap& map, std::int64_t firstColumn, std::int64_t endColumn,
                      double devicePixelRatio) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    const TStripCells* cells_ = nullptr;
    std::optional<std::int32_t> baseline_;
    bool grid_ = false;
    std::int32_t selected_ = -1;
    bool pen_ = false;
    Qt::MouseButton stroke_ = Qt::NoButton;  // the button of the stroke under way
    // The width of the cell whose edge is being dragged, as last told; -1 while there is no drag.
    std::int32_t edgeWidth_ = -1;
    bool edgeMoved_ = false;

    // The selected cell, when the pointer is on its right edge (within a few screen pixels).
    [[nodiscard]] const TStripCell* selectedEdgeAt(QPoint at) const;
    [[nodiscard]] std::int32_t widthAt(const TStripCell& cell, QPoint at) const;
};

// The sample text, with what stands in for each character the font lacks crossed out while the
// marks are on.
class TSampleView : public TPixelView {
    Q_OBJECT
public:
    explicit TSampleView(QWidget* parent = nullptr) : TPixelView(parent) {}
    void SetLine(const TSampleLayout* line, const TPalette& palette);
    void SetMarks(bool on);
    [[nodiscard]] bool Marks() const { return marks_; }

    static const QColor kGapMark;

protected:
    void paintOverlay(QPainter& painter, const TDeviceMap& map, std::int64_t firstColumn, std::int64_t endColumn,
                      double devicePixelRatio) override;

private:
    const TSampleLayout* line_ = nullptr;
    bool marks_ = true;
};

// Scrolls a pixel view by telling it its offset: the view always fills the viewport, however wide
// the zoomed picture is (Qt's widgets stop at 16 777 215 pixels, a 40 000 000-pixel strip does not).
class TPixelScrollArea : public QScrollArea {
    Q_OBJECT
public:
    TPixelScrollArea(TPixelView* view, QWidget* parent = nullptr);

    [[nodiscard]] TPixelView* View() const { return view_; }
    // The picture or the zoom changed: the scroll bars again, the offset kept within them.
    void UpdateRanges();
    // Zooms keeping the picture point at `anchor` (a viewport position) where it is.
    void SetZoom(int zoom, QPoint anchor);
    void SetZoom(int zoom);

signals:
    // Ctrl and the wheel over the picture: whole steps in, positive, or out, at that viewport point.
    void ZoomWheel(int steps, QPoint anchor);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TPixelView* view_;
    TWheelSteps wheel_;
};

}  // namespace kerravel
