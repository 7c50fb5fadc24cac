/*
 * Draws a pixel picture at an integer zoom from a small cache of unscaled tiles, lets subclasses
 * paint marks over it, and scrolls it by an offset instead of moving a widget. TPixelScrollArea
 * passes its scroll bar values to SetOffset; a paint event reaches PaintTo, which builds a
 * TDeviceMap, draws the exposed tiles and hands the same map to paintOverlay. Mouse input runs the
 * other way: view points become picture pixels and leave as signals, after TGlyphView has told
 * edge drags, pen strokes and clicks apart. After a new source, UpdateRanges has to run for the
 * scroll bars to match it.
 */
#include "kerravel_glyph_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "kerravel_limits.h"

namespace kerravel {

namespace {

// A full tile is 256 x 256 pixels of 4 bytes, or 262144 bytes, so the cache stays at about 24 MB
// however wide the picture is.
constexpr std::size_t kMaxTiles = 96;

int clampToInt(std::int64_t value) {
    // Sizes are worked out in 64 bits and narrowed only here: 3 000 000 000 becomes 2 147 483 647
    // instead of wrapping to a negative number, and a negative value becomes 0.
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

// A line one device pixel per screen pixel thick, whatever the ratio.
int lineWidth(double devicePixelRatio) { return std::max(1, static_cast<int>(std::lround(devicePixelRatio))); }

}  // namespace

// Adding 0.5 before the floor rounds to the nearest device pixel, to the left of the view's edge
// as well. The end of one tile and the start of the next are the same x and so round alike. At
// Scale 1.5 without scrolling, columns 0, 1 and 2 start at 0, 2 and 3: widths differ by a pixel,
// but nothing gapes.
int TDeviceMap::X(std::int64_t x) const { return static_cast<int>(std::floor(static_cast<double>(x) * Scale - ScrollX + 0.5)); }

int TDeviceMap::Y(std::int64_t y) const { return static_cast<int>(std::floor(static_cast<double>(y) * Scale - ScrollY + 0.5)); }

// ---- the canvas ------------------------------------------------------------------------------

TPixelView::TPixelView(QWidget* parent) : QWidget(parent) {
    // Without tracking, move events come only while a button is held, and both PointerAt and the
    // edge cursor of TGlyphView need them on plain hovering.
    setMouseTracking(true);
    // PaintTo fills the whole exposed rectangle itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPixelView::SetSource(const TPixelSource& source) {
    source_ = source;
    // A tile's key tells only its place, so tiles of the old source would be found again under the
    // same keys. List and index are cleared together because the index holds iterators into the
    // list.
    tiles_.clear();
    tileIndex_.clear();
    tilesMade_ = 0;
    update();
}

void TPixelView::SetMessage(const QString& message) {
    message_ = message;
    update();
}

void TPixelView::SetZoom(int zoom) {
    // The tiles hold unscaled picture pixels, so they remain valid at any zoom and are kept.
    zoom_ = ClampZoom(zoom);
    update();
}

void TPixelView::SetOffset(QPoint offset) {
    // The scroll area may report the same position more than once for one change; an equal offset
    // costs no repaint.
    if (offset != offset_) {
        offset_ = offset;
        update();
    }
}

QSize TPixelView::ContentSize() const {
    if (source_.Empty()) {
        return {0, 0};
    }
    return {clampToInt(std::int64_t{source_.Width} * zoom_), clampToInt(std::int64_t{source_.Height} * zoom_)};
}

// Returns a tile from the cache or makes it, and moves it to the front as the most recently used.
// Keys number the tiles row by row: a picture 600 wide has 3 tiles across, so column 1 of row 2 is
// key 7. The reference points into the list and holds only until the tile is evicted or the source
// changes, so use it before asking for many others.
const QImage& TPixelView::tile(std::int64_t column, std::int64_t row) {
    const std::int64_t across = (std::int64_t{source_.Width} + kTileSize - 1) / kTileSize;
    const std::int64_t key = row * across + column;
    const auto found = tileIndex_.find(key);
    if (found != tileIndex_.end()) {
        // Splicing moves the list node without copying the image, and iterators to it stay valid,
        // so the index needs no update.
        tiles_.splice(tiles_.begin(), tiles_, found->second);
        return tiles_.front().second;
    }
    const std::int64_t left = column * kTileSize;
    const std::int64_t top = row * kTileSize;
    // The last column and row are cut to the picture: at 600 wide, column 2 starts at 512 and is
    // 88 wide.
    const int width = static_cast<int>(std::min<std::int64_t>(kTileSize, source_.Width - left));
    const int height = static_cast<int>(std::min<std::int64_t>(kTileSize, source_.Height - top));
    QImage image(width, height, QImage::Format_RGB32);
    // The row stride is given in pixels, not bytes, hence the division by the 4 bytes of an RGB32
    // pixel.
    PixelColours(source_, left, top, width, height, reinterpret_cast<std::uint32_t*>(image.bits()),
                 image.bytesPerLine() / 4, 0xFF000000U);
    ++tilesMade_;
    tiles_.emplace_front(key, std::move(image));
    tileIndex_[key] = tiles_.begin();
    // The new tile is at the front, so evicting from the back cannot remove the one about to be
    // returned. The index entry goes first, while the key can still be read from the list.
    if (tiles_.size() > kMaxTiles) {
        tileIndex_.erase(tiles_.back().first);
        tiles_.pop_back();
    }
    return tiles_.front().second;
}

void TPixelView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    PaintTo(painter, event->rect(), painter.device()->devicePixelRatioF());
}

void TPixelView::PaintTo(QPainter& painter, const QRect& exposed, double ratio) {
    painter.fillRect(exposed, palette().button());
    // Both the background and the message are drawn before the transform is set, so they are in
    // screen pixels.
    if (source_.Empty()) {
        if (!message_.isEmpty()) {
            painter.drawText(rect().adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, message_);
        }
        return;
    }
    const TDeviceMap map{zoom_ * ratio, offset_.x() * ratio, offset_.y() * ratio};
    // From here on one unit is one device pixel, so a picture pixel covers whole device pixels and
    // no scaling between them ever blends two.
    painter.setWorldTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The reverse of TDeviceMap: at scale 4 and scroll 50, device position 100 lies in picture
    // pixel floor(150 / 4) = 37.
    auto firstPixel = [&](double device, double scroll) {
        return static_cast<std::int64_t>(std::floor((device + scroll) / map.Scale));
    };
    const std::int64_t x0 = std::max<std::int64_t>(0, firstPixel(exposed.left() * ratio, map.ScrollX));
    const std::int64_t y0 = std::max<std::int64_t>(0, firstPixel(exposed.top() * ratio, map.ScrollY));
    // x1 and y1 are exclusive ends. QRect::right() is the last pixel inside, so 1 is added to
    // reach the far edge, and 1 more to take in the picture pixel that edge cuts through. A range
    // that lies beyond the picture ends up with x0 >= x1 and draws no tiles.
    const std::int64_t x1 = std::min<std::int64_t>(source_.Width, firstPixel((exposed.right() + 1) * ratio, map.ScrollX) + 1);
    const std::int64_t y1 = std::min<std::int64_t>(source_.Height, firstPixel((exposed.bottom() + 1) * ratio, map.ScrollY) + 1);
    if (x0 < x1 && y0 < y1) {
        // Starts at the tile holding the first visible pixel: with x0 = 300 that is column 1,
        // which covers 256 to 511.
        for (std::int64_t row = y0 / kTileSize; row * kTileSize < y1; ++row) {
            for (std::int64_t column = x0 / kTileSize; column * kTileSize < x1; ++column) {
                const QImage& image = tile(column, row);
                const std::int64_t left = column * kTileSize;
                const std::int64_t top = row * kTileSize;
                // A QRect built from two points includes both, so the far corner is one pixel
                // before the start of the next tile.
                const QRect target(QPoint(map.X(left), map.Y(top)),
                                   QPoint(map.X(left + image.width()) - 1, map.Y(top + image.height()) - 1));
                painter.drawImage(target, image, image.rect());
            }
        }
    }
    paintOverlay(painter, map, x0, x1, ratio);
}

void TPixelView::paintOverlay(QPainter& /*painter*/, const TDeviceMap& /*map*/, std::int64_t /*firstColumn*/,
                              std::int64_t /*endColumn*/, double /*devicePixelRatio*/) {}

void TPixelView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit PointerAt(PictureX(at.x()), PictureY(at.y()));
    QWidget::mouseMoveEvent(event);
}

void TPixelView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        emit Clicked(PictureX(at.x()), PictureY(at.y()));
    }
    QWidget::mousePressEvent(event);
}

void TPixelView::leaveEvent(QEvent* event) {
    emit PointerLeft();
    QWidget::leaveEvent(event);
}

// ---- the strip with its cells ----------------------------------------------------------------

const QColor TGlyphView::kEdgeDark(0, 0, 0);
const QColor TGlyphView::kEdgeLight(255, 255, 255);
const QColor TGlyphView::kBaseDark(255, 0, 0);
const QColor TGlyphView::kSelection(0, 120, 215);

// The cells are kept by pointer, so they must outlive their use here, and null turns the whole
// overlay off.
void TGlyphView::SetCells(const TStripCells* cells, std::optional<std::int32_t> baseline) {
    cells_ = cells;
    baseline_ = baseline;
    update();
}

void TGlyphView::SetGrid(bool shown) {
    grid_ = shown;
    update();
}

void TGlyphView::SetSelectedCell(std::int32_t cell) {
    // Any index is stored as given. Each use checks it against the present cells, so a selection
    // left over from a longer set draws nothing and cannot be dragged.
    selected_ = cell;
    update();
}

void TGlyphView::SetPen(bool on) {
    pen_ = on;
    setCursor(on ? Qt::CrossCursor : Qt::ArrowCursor);
    // Switching the pen off in mid-stroke ends the stroke here, so a listener that got
    // StrokeStarted also gets its StrokeEnded. The button's later release finds no stroke and does
    // not end it twice.
    if (!on && stroke_ != Qt::NoButton) {
        stroke_ = Qt::NoButton;
        emit StrokeEnded();
    }
}

// With a cell at column 10, width 8, zoom 4 and offset 20, the edge is at 18 * 4 - 20 = 52 in the
// view, and x from 49 to 55 hits it. Null means no hit or no usable selection.
const TStripCell* TGlyphView::selectedEdgeAt(QPoint at) const {
    if (cells_ == nullptr || selected_ < 0 || selected_ >= static_cast<std::int32_t>(cells_->Cells().size()) ||
        Source().Empty()) {
        return nullptr;
    }
    const TStripCell& cell = cells_->Cells()[static_cast<std::size_t>(selected_)];
    const std::int64_t edge = (std::int64_t{cell.XOffset} + cell.Width) * Zoom() - Offset().x();
    return std::abs(at.x() - edge) <= 3 ? &cell : nullptr;
}

// With zoom 4, offset 20 and a cell at column 10, x 53 gives (53 + 20 + 2) / 4 = 18 and so width
// 8; x 55 gives 19 and so width 9. Pulling the edge past either limit stops at kCellWidths.
std::int32_t TGlyphView::widthAt(const TStripCell& cell, QPoint at) const {
    // The edge goes to the pixel boundary nearest the pointer.
    const std::int64_t boundary = (std::int64_t{at.x()} + Offset().x() + Zoom() / 2) / Zoom();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(boundary - cell.XOffset, kCellWidths.Low, kCellWidths.High));
}

void TGlyphView::mousePressEvent(QMouseEvent* event) {
    // The strip takes the keys once clicked, for the arrows.
    setFocus(Qt::MouseFocusReason);
    if (!pen_ && event->button() == Qt::LeftButton) {
        if (const TStripCell* cell = selectedEdgeAt(event->position().toPoint())) {
            // A value of 0 or more marks the drag as under way. Starting from the present width
            // means that a press without a real move sends no WidthDragged. The event does not
            // reach TPixelView, so grabbing the edge is not also a click.
            edgeWidth_ = cell->Width;
            edgeMoved_ = false;
            event->accept();
            return;
        }
    }
    const bool strokeButton = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    if (!pen_ || !strokeButton || stroke_ != Qt::NoButton) {
        TPixelView::mousePressEvent(event);
        return;
    }
    // The button is remembered because only its own release ends the stroke, and because it
    // decides the `background` argument.
    stroke_ = event->button();
    const QPoint at = event->position().toPoint();
    emit StrokeStarted(PictureX(at.x()), PictureY(at.y()), stroke_ == Qt::RightButton);
    event->accept();
}

void TGlyphView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Cells and selection are checked again on each move, since SetCells or SetSelectedCell may
    // have been called after the press.
    if (edgeWidth_ >= 0 && cells_ != nullptr && selected_ >= 0 &&
        selected_ < static_cast<std::int32_t>(cells_->Cells().size())) {
        const std::int32_t width = widthAt(cells_->Cells()[static_cast<std::size_t>(selected_)], at);
        if (width != edgeWidth_) {
            // Stored before the signal goes out, so moves within the same picture pixel stay
            // silent. edgeMoved_ is set only afterwards: the first signal of a drag carries false
            // and the later ones true.
            edgeWidth_ = width;
            emit WidthDragged(selected_, width, edgeMoved_);
            edgeMoved_ = true;
        }
    } else if (!pen_ && stroke_ == Qt::NoButton) {
        // Offers the resize cursor over the selected edge. With the pen on, the cross set by
        // SetPen stays.
        setCursor(selectedEdgeAt(at) != nullptr ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    if (stroke_ != Qt::NoButton) {
        emit StrokeMoved(PictureX(at.x()), PictureY(at.y()));
    }
    // Called during drags and strokes too, so PointerAt keeps following the pointer.
    TPixelView::mouseMoveEvent(event);
}

void TGlyphView::mouseReleaseEvent(QMouseEvent* event) {
    if (edgeWidth_ >= 0 && event->button() == Qt::LeftButton) {
        edgeWidth_ = -1;
        event->accept();
        return;
    }
    if (stroke_ != Qt::NoButton && event->button() == stroke_) {
        stroke_ = Qt::NoButton;
        emit StrokeEnded();
        event->accept();
        return;
    }
    TPixelView::mouseReleaseEvent(event);
}

void TGlyphView::keyPressEvent(QKeyEvent* event) {
    // Arrows held with a modifier are left to the base class.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && event->modifiers() == Qt::NoModifier) {
        emit ArrowKey(event->key() == Qt::Key_Left ? -1 : 1);
        event->accept();
        return;
    }
    TPixelView::keyPressEvent(event);
}

// Draws in device pixels, in the order grid, baseline, selection, so the selection frame covers
// dashes it meets. The frame does not depend on the grid being shown.
void TGlyphView::paintOverlay(QPainter& painter, const TDeviceMap& map, std::int64_t firstColumn,
                              std::int64_t endColumn, double devicePixelRatio) {
    if (cells_ == nullptr) {
        return;
    }
    const int thick = lineWidth(devicePixelRatio);
    const int top = map.Y(0);
    const int bottom = map.Y(Source().Height);
    const int dash = 2 * thick;
    // Alternating dashes: the dark ones show on light ink, the light ones on dark ground.
    auto dashedColumn = [&](int x) {
        // Dashes are counted from the picture's top, not from the exposed part, so the pattern
        // scrolls with the picture and partial repaints join up. The last dash is cut at the
        // bottom.
        for (int y = top; y < bottom; y += dash) {
            painter.fillRect(x, y, thick, std::min(dash, bottom - y), ((y - top) / dash) % 2 == 0 ? kEdgeDark : kEdgeLight);
        }
    };
    if (grid_) {
        const std::vector<std::int64_t>& edges = cells_->Edges();
        // The binary search relies on the edges being in ascending order. It skips straight to the
        // first visible one, so the cost follows what is exposed and not the length of the strip.
        auto edge = std::lower_bound(edges.begin(), edges.end(), firstColumn);
        for (; edge != edges.end() && *edge <= endColumn; ++edge) {
            dashedColumn(map.X(*edge));
        }
        // A baseline equal to the height is allowed and lies just below the last row.
        if (baseline_ && *baseline_ >= 0 && *baseline_ <= Source().Height) {
            const int y = map.Y(*baseline_);
            const int left = std::max(map.X(firstColumn), map.X(0));
            const int right = map.X(endColumn);
            for (int x = left; x < right; x += dash) {
                painter.fillRect(x, y, std::min(dash, right - x), thick,
                                 ((x - map.X(0)) / dash) % 2 == 0 ? kBaseDark : kEdgeLight);
            }
        }
    }
    if (selected_ >= 0 && selected_ < static_cast<std::int32_t>(cells_->Cells().size())) {
        const TStripCell& cell = cells_->Cells()[static_cast<std::size_t>(selected_)];
        const int width = 2 * thick;
        // A cell of width 0 is still framed, as if it were one picture pixel wide. The frame is
        // four filled bars lying inside the cell, which keeps them on whole device pixels.
        const QRect frame(QPoint(map.X(cell.XOffset), top),
                          QPoint(map.X(std::int64_t{cell.XOffset} + std::max(cell.Width, 1)) - 1, bottom - 1));
        painter.fillRect(frame.left(), frame.top(), frame.width(), width, kSelection);
        painter.fillRect(frame.left(), frame.bottom() - width + 1, frame.width(), width, kSelection);
        painter.fillRect(frame.left(), frame.top(), width, frame.height(), kSelection);
        painter.fillRect(frame.right() - width + 1, frame.top(), width, frame.height(), kSelection);
    }
}

// ---- the sample line -------------------------------------------------------------------------

const QColor TSampleView::kGapMark(220, 0, 0);

void TSampleView::SetLine(const TSampleLayout* line, const TPalette& palette) {
    // The layout is kept by pointer for the marks, so it must live as long as it is shown. Null
    // also stops paintOverlay.
    line_ = line;
    SetSource(line != nullptr ? PixelSourceOf(*line, palette) : TPixelSource{});
}

void TSampleView::SetMarks(bool on) {
    marks_ = on;
    update();
}

void TSampleView::paintOverlay(QPainter& painter, const TDeviceMap& map, std::int64_t firstColumn,
                               std::int64_t endColumn, double devicePixelRatio) {
    if (line_ == nullptr || !marks_) {
        return;
    }
    QPen pen(kGapMark);
    pen.setWidth(lineWidth(devicePixelRatio));
    painter.setPen(pen);
    for (const TSamplePiece& piece : line_->Pieces) {
        // The default character's cell, or the pen's move when nothing stands in; a column at least.
        const std::int64_t columns = std::max(piece.Width > 0 ? piece.Width : piece.Advance, 1);
        // Pieces out of sight are skipped rather than ending the loop, so they need not be in
        // order from left to right.
        if (!piece.Missing || piece.Left + columns < firstColumn || piece.Left > endColumn) {
            continue;
        }
        const QRect gap(QPoint(map.X(piece.Left), map.Y(piece.Top)),
                        QPoint(map.X(piece.Left + columns) - 1, map.Y(std::int64_t{piece.Top} + line_->LineHeight) - 1));
        painter.drawRect(gap.adjusted(0, 0, -pen.width() + 1, -pen.width() + 1));
        painter.drawLine(gap.topLeft(), gap.bottomRight());
        painter.drawLine(gap.topRight(), gap.bottomLeft());
    }
}

// ---- the scroll area -------------------------------------------------------------------------

TPixelScrollArea::TPixelScrollArea(TPixelView* view, QWidget* parent) : QScrollArea(parent), view_(view) {
    // The view's size is set by this class to that of the viewport and never to that of the
    // content. setWidget also makes the scroll area the view's owner.
    setWidgetResizable(false);
    setWidget(view);
    view->setGeometry(viewport()->rect());
    UpdateRanges();
}

void TPixelScrollArea::UpdateRanges() {
    const QSize content = view_->ContentSize();
    const QSize shown = viewport()->size();
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // Content 3000 wide in a viewport of 800 gives the range 0 to 2200; content that fits gives 0
    // to 0. setRange pulls the bar's value into the new range.
    h->setRange(0, std::max(0, content.width() - shown.width()));
    v->setRange(0, std::max(0, content.height() - shown.height()));
    h->setPageStep(std::max(1, shown.width()));
    v->setPageStep(std::max(1, shown.height()));
    // One step is four picture pixels but at least 8 screen pixels: 8 at zoom 1, 20 at zoom 5.
    h->setSingleStep(std::max(8, view_->Zoom() * 4));
    v->setSingleStep(std::max(8, view_->Zoom() * 4));
    // Told directly, because the bars report only changes of value.
    view_->SetOffset(QPoint(h->value(), v->value()));
}

// The order matters: the new positions are worked out from the old zoom and scroll values, then
// the zoom is set and the ranges renewed, and only then are the positions applied. Applied
// earlier, they would be cut off at the old, possibly shorter ranges.
void TPixelScrollArea::SetZoom(int zoom, QPoint anchor) {
    const int before = view_->Zoom();
    const std::int64_t x = ScrollAfterZoom(horizontalScrollBar()->value(), anchor.x(), before, ClampZoom(zoom));
    const std::int64_t y = ScrollAfterZoom(verticalScrollBar()->value(), anchor.y(), before, ClampZoom(zoom));
    view_->SetZoom(zoom);
    UpdateRanges();
    horizontalScrollBar()->setValue(clampToInt(x));
    verticalScrollBar()->setValue(clampToInt(y));
    view_->SetOffset(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void TPixelScrollArea::SetZoom(int zoom) { SetZoom(zoom, QPoint(viewport()->width() / 2, viewport()->height() / 2)); }

void TPixelScrollArea::scrollContentsBy(int /*dx*/, int /*dy*/) {
    // The view stays where it is and draws from the new position.
    view_->SetOffset(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()));
}

void TPixelScrollArea::resizeEvent(QResizeEvent* event) {
    // Not QScrollArea's: it would size the scroll bars by the child widget.
    QAbstractScrollArea::resizeEvent(event);  // NOLINT(bugprone-parent-virtual-call)
    UpdateRanges();
}

bool TPixelScrollArea::event(QEvent* event) {
    // On these events QScrollArea would set its bars by the child widget, which is only as large
    // as the viewport, and scrolling would be lost. Its handler is passed over and the ranges are
    // set from the content.
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::StyleChange) {
        const bool done = QAbstractScrollArea::event(event);  // NOLINT(bugprone-parent-virtual-call): as above
        UpdateRanges();
        return done;
    }
    return QScrollArea::event(event);
}

bool TPixelScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // QScrollArea watches its widget and would renew the bars when it is resized; the view's
    // resize is kept from it for the same reason.
    if (watched == view_ && event->type() == QEvent::Resize) {
        return QAbstractScrollArea::eventFilter(watched, event);  // NOLINT(bugprone-parent-virtual-call): as above
    }
    return QScrollArea::eventFilter(watched, event);
}

bool TPixelScrollArea::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) {
        // The view has to fill the new viewport before the ranges are worked out and it is painted
        // again.
        view_->setGeometry(viewport()->rect());
        UpdateRanges();
    }
    return QScrollArea::viewportEvent(event);
}

void TPixelScrollArea::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // A result of 0 sends no signal, but the event is accepted all the same, so turning the
        // wheel with Ctrl never scrolls.
        const int steps = wheel_.Add(event->angleDelta().y());
        if (steps != 0) {
            // The position is turned into viewport coordinates, the kind SetZoom takes as its
            // anchor.
            emit ZoomWheel(steps, viewport()->mapFromGlobal(event->globalPosition().toPoint()));
        }
        event->accept();
        return;
    }
    // A strip one screen high: the wheel scrolls along it.
    if (verticalScrollBar()->maximum() == 0 && event->angleDelta().x() == 0) {
        // The horizontal bar takes a vertical turn as its own movement. Wheels that already report
        // a sideways part go the usual way.
        QCoreApplication::sendEvent(horizontalScrollBar(), event);
        return;
    }
    QScrollArea::wheelEvent(event);
}

}  // namespace kerravel
