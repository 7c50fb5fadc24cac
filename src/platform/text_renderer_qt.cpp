#include "text_renderer_qt.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QFontInfo>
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

// One DrawText call: where, how wide its cell, what.
struct TDrawCall {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Width = 0;
    std::string Text;
    bool operator==(const TDrawCall& other) const {
        return X == other.X && Y == other.Y && Width == other.Width && Text == other.Text;
    }
};

// The font's identity as the surface draws it.
std::string fontKey(const QFont& font) {
    const QFontInfo info(font);
    return (font.key() + QLatin1Char('|') + info.family() + QLatin1Char('|') + info.styleName()).toStdString();
}

}  // namespace

// The last strip drawn in one colour: its font, size and calls, and the pixels its glyphs set.
// Drawing the very same strip again in another colour (a click in the palette re-renders the
// document) then paints those pixels instead of drawing every glyph once more, which at large
// sizes is nearly all of a render. Glyphs are drawn without smoothing, so the pixels a glyph sets
// do not depend on its colour.
struct TStripMemo {
    std::string Font;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<TDrawCall> Calls;
    std::vector<std::uint8_t> Mask;  // 1 where a glyph set the pixel, row by row
};

namespace {

class TQtTextSurface : public TTextSurface {
public:
    TQtTextSurface(const TChosenFont& chosen, std::shared_ptr<TStripMemo> memo)
        : font_(makeFont(chosen)), measure_(makeImage(1, 1)), metrics_(font_, &measure_), memo_(std::move(memo)) {}

    ~TQtTextSurface() override { endPainting(); }

    std::int32_t TextWidth(const std::string& text) override { return advance(text); }

    std::int32_t TextHeight(const std::string& /*text*/) override { return metrics_.height(); }

    void Prepare(std::int32_t width, std::int32_t height) override {
        endPainting();
        image_ = QImage();
        calls_.clear();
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
        if (font_.styleStrategy() & QFont::NoAntialias) {
            key_ = fontKey(font_);
            replaying_ = memo_ && memo_->Font == key_ && memo_->Width == width && memo_->Height == height;
            oneColour_ = true;
        } else {
            replaying_ = false;
            oneColour_ = false;
        }
        settled_ = false;
    }

    void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) override {
        if (image_.isNull()) {
            return;
        }
        const QColor color(red, green, blue);
        settled_ = false;
        // Nothing may reach into a neighbour's cell: a game cuts glyphs at the recorded widths.
        TDrawCall call{x, y, advance(text), text};
        if (calls_.empty()) {
            colour_ = color;
        } else if (color != colour_) {
            oneColour_ = false;
        }
        if (replaying_ && oneColour_ && calls_.size() < memo_->Calls.size() && memo_->Calls[calls_.size()] == call) {
            // Still the remembered strip: the pixels come from the memo when the rows are read.
            calls_.push_back(std::move(call));
            return;
        }
        if (replaying_) {
            // Another strip after all: draw what was passed over.
            replaying_ = false;
            for (const TDrawCall& earlier : calls_) {
                paint(earlier, colour_);
            }
        }
        paint(call, color);
        if (oneColour_) {
            calls_.push_back(std::move(call));
        }
    }

    const std::uint32_t* ScanLine(std::int32_t y) const override {
        settle();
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

    void paint(const TDrawCall& call, const QColor& color) const {
        QPainter& painter = beginPainting();
        if (painter.pen().color() != color) {
            painter.setPen(color);
        }
        painter.setClipRect(call.X, call.Y, call.Width, metrics_.height());
        toQString(call.Text, buffer_);
        painter.drawText(QPoint(call.X, call.Y + metrics_.ascent()), buffer_);
    }

    // Before the rows are read: finish the drawing, from the memo when the strip is the
    // remembered one, and remember a strip drawn in one visible colour.
    void settle() const {
        if (settled_) {
            return;
        }
        settled_ = true;
        if (image_.isNull() || calls_.empty()) {
            endPainting();
            return;
        }
        if (replaying_ && memo_->Font == key_ && memo_->Width == image_.width() && memo_->Height == image_.height() &&
            calls_ == memo_->Calls) {
            paintMask(colour_);
            return;
        }
        if (replaying_) {
            replaying_ = false;
            for (const TDrawCall& earlier : calls_) {
                paint(earlier, colour_);
            }
        }
        endPainting();
        if (oneColour_ && memo_ && colour_ != QColor(0, 0, 0)) {
            remember();
        }
    }

    void paintMask(const QColor& color) const {
        const std::uint32_t value = 0xFF000000u | (color.rgb() & 0x00FFFFFFu);
        const std::uint8_t* mask = memo_->Mask.data();
        const int width = image_.width();
        const int height = image_.height();
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(image_.scanLine(y));
            for (int x = 0; x < width; ++x) {
                if (*mask++ != 0) {
                    line[x] = value;
                }
            }
        }
    }

    void remember() const {
        const int width = image_.width();
        const int height = image_.height();
        memo_->Font = key_;
        memo_->Width = width;
        memo_->Height = height;
        memo_->Calls = calls_;
        memo_->Mask.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::uint8_t* mask = memo_->Mask.data();
        for (int y = 0; y < height; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image_.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                *mask++ = (line[x] & 0x00FFFFFFu) != 0 ? 1 : 0;
            }
        }
    }

    QPainter& beginPainting() const {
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
    // The rows are read through a const interface, which finishes the drawing first.
    mutable QImage image_;
    mutable std::optional<QPainter> painter_;
    mutable QString buffer_;
    std::array<int, 256> singleAdvances_ = filledArray();

    std::shared_ptr<TStripMemo> memo_;
    std::string key_;
    std::vector<TDrawCall> calls_;
    QColor colour_;
    bool oneColour_ = false;
    mutable bool replaying_ = false;
    mutable bool settled_ = false;

    static std::array<int, 256> filledArray() {
        std::array<int, 256> values{};
        values.fill(-1);
        return values;
    }
};

}  // namespace

std::unique_ptr<TTextSurface> TQtTextRenderer::CreateSurface(const TChosenFont& font) {
    if (!memo_) {
        memo_ = std::make_shared<TStripMemo>();
    }
    return std::make_unique<TQtTextSurface>(font, memo_);
}

}  // namespace kerravel
