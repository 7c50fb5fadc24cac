#include "text_renderer_qt.h"

#include <algorithm>
#include <array>
#include <optional>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include "kerravel_cp1252.h"

namespace kerravel {

namespace {

// 96 dots per inch, as 96 / 0.0254 rounded; QImage reports it back as exactly 96.
constexpr int kDotsPerMeter = 3780;
// A strip beyond this is refused before it is allocated (a few hundred megapixels).
constexpr qint64 kMaxSurfaceBytes = qint64{1} << 30;
// Above this Qt's fixed-point font metrics overflow or fall back to a default size; every template's
// strip is refused by the size check long before, at a few thousand points.
constexpr std::int32_t kMaxPointSize = 10000;

QImage makeImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) {
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
    }
    return image;
}

QFont makeFont(const TChosenFont& chosen) {
    if (chosen.Size > kMaxPointSize) {
        throw EKerravelError("The font size " + std::to_string(chosen.Size) + " is too large to draw (at most " +
                             std::to_string(kMaxPointSize) + " points)");
    }
    // The name stays as chosen; fontconfig picks the nearest installed face.
    QFont font(QString::fromStdString(chosen.Name));
    font.setPointSize(std::max(1, chosen.Size));
    font.setBold(chosen.Bold);
    font.setItalic(chosen.Italic);
    // A game font is one palette index per pixel: smoothed edges would only fatten the glyphs.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void toQString(const std::string& text, QString& out) {
    out.resize(static_cast<qsizetype>(text.size()));
    QChar* data = out.data();
    for (const char c : text) {
        *data++ = QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<std::uint8_t>(c))));
    }
}

class TQtTextSurface : public TTextSurface {
public:
    explicit TQtTextSurface(const TChosenFont& chosen)
        : font_(makeFont(chosen)), measure_(makeImage(1, 1)), metrics_(font_, &measure_) {}

    ~TQtTextSurface() override { endPainting(); }

    std::int32_t TextWidth(const std::string& text) override { return advance(text); }

    std::int32_t TextHeight(const std::string& /*text*/) override { return metrics_.height(); }

    void Prepare(std::int32_t width, std::int32_t height) override {
        endPainting();
        image_ = QImage();
        const std::string size = std::to_string(width) + " x " + std::to_string(height) + " pixels";
        if (width <= 0 || height <= 0) {
            throw EKerravelError("Cannot draw a glyph strip of " + size);
        }
        if (qint64{width} * height > kMaxSurfaceBytes / 4) {
            throw EKerravelError("The glyph strip of this font is too large to draw (" + size + ")");
        }
        image_ = makeImage(width, height);
        if (image_.isNull()) {
            throw EKerravelError("Not enough memory to draw the glyph strip (" + size + ")");
        }
        image_.fill(QColor(0, 0, 0));
    }

    void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) override {
        if (image_.isNull()) {
            return;
        }
        QPainter& painter = beginPainting();
        const QColor color(red, green, blue);
        if (painter.pen().color() != color) {
            painter.setPen(color);
        }
        // Nothing may reach into a neighbour's cell: a game cuts glyphs at the recorded widths.
        painter.setClipRect(x, y, advance(text), metrics_.height());
        toQString(text, buffer_);
        painter.drawText(QPoint(x, y + metrics_.ascent()), buffer_);
    }

    const std::uint32_t* ScanLine(std::int32_t y) const override {
        endPainting();
        if (y < 0 || y >= image_.height()) {
            throw EListError("Scan line index is out of bounds: " + std::to_string(y));
        }
        return reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
    }

private:
    // A strip measures each character once and draws it clipped to that width, so single characters
    // are remembered rather than shaped twice.
    int advance(const std::string& text) {
        if (text.size() != 1) {
            toQString(text, buffer_);
            return metrics_.horizontalAdvance(buffer_);
        }
        int& known = singleAdvances_[static_cast<std::uint8_t>(text[0])];
        if (known < 0) {
            toQString(text, buffer_);
            known = metrics_.horizontalAdvance(buffer_);
        }
        return known;
    }

    QPainter& beginPainting() {
        if (!painter_) {
            painter_.emplace(&image_);
            painter_->setRenderHint(QPainter::TextAntialiasing, false);
            painter_->setFont(font_);
            painter_->setPen(QColor(0, 0, 0));
        }
        return *painter_;
    }

    void endPainting() const {
        if (painter_) {
            painter_->end();
            painter_.reset();
        }
    }

    QFont font_;
    QImage measure_;
    QFontMetrics metrics_;
    QImage image_;
    mutable std::optional<QPainter> painter_;
    QString buffer_;
    std::array<int, 256> singleAdvances_ = filledArray();

    static std::array<int, 256> filledArray() {
        std::array<int, 256> values{};
        values.fill(-1);
        return values;
    }
};

}  // namespace

std::unique_ptr<TTextSurface> TQtTextRenderer::CreateSurface(const TChosenFont& font) {
    return std::make_unique<TQtTextSurface>(font);
}

}  // namespace kerravel
