#include "text_renderer_qt.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRect>
#include <QString>

#include "kerravel_limits.h"
#include "kerravel_rendering.h"
#include "text_renderer_ft.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

// 96 dots per inch, as 96 / 0.0254 rounded; QImage reports it back as exactly 96.
constexpr int kDotsPerMeter = 3780;
// Room around the face's own idea of a glyph's box, since hinting may move ink a pixel or two.
constexpr int kInkMargin = 4;

QImage makeImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) {
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
    }
    return image;
}

// A font file's face as Qt knows it once the file is registered: its family and style.
// Every face of a collection is registered with it; the face's own names pick the one asked for.
QFont fileFont(const std::string& file, std::int32_t index) {
    const TFaceNames names = FreeTypeFaceNames(file, index);
    RegisterFontFile(file);
    QFont font(QString::fromStdString(names.Family));
    font.setStyleName(QString::fromStdString(names.Style));
    return font;
}

QFont makeFont(const TChosenFont& chosen) {
    CheckPointSize(chosen.Size);
    QFont font;
    if (!chosen.File.empty()) {
        // A file's face is drawn in its own style.
        font = fileFont(chosen.File, chosen.FaceIndex);
    } else {
        // The name stays as chosen; fontconfig picks the nearest installed face.
        font = QFont(QString::fromStdString(chosen.Name));
        font.setBold(chosen.Bold);
        font.setItalic(chosen.Italic);
    }
    font.setPointSize(std::max(1, chosen.Size));
    // A game font is one palette index per pixel: smoothed edges would only fatten the glyphs.
    // Characters the face lacks are never drawn from another font: the game only has this one.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    return font;
}

int pointsToPixels(int points) { return (points * 96 + 36) / 72; }

// A character beyond the Basic Multilingual Plane takes two QChars.
void toQString(const std::u32string& text, QString& out) {
    out = QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void RegisterFontFile(const std::string& path) {
    static std::set<std::string> registered;
    if (!registered.insert(path).second) {
        return;
    }
    try {
        const std::vector<std::uint8_t> bytes = ReadFontFile(path);
        QFontDatabase::addApplicationFontFromData(
            QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    } catch (const std::exception&) {
        // Left out (no file to read, or no memory for it): Qt draws as for a file that holds no font.
    }
}

namespace {

class TQtTextSurface : public TTextSurface {
public:
    // Qt names only the family: the face is reported by faceName, its name with its style, where it
    // is known.
    TQtTextSurface(const TChosenFont& chosen, std::string faceName)
        : font_(makeFont(chosen)), faceName_(std::move(faceName)), measure_(makeImage(1, 1)),
          metrics_(font_, &measure_) {
        if (chosen.File.empty()) {
            synthesized(chosen);
        }
    }

    TFaceDrawing Drawing() override { return drawing_; }

    ~TQtTextSurface() override { endPainting(); }

    std::int32_t TextWidth(const std::u32string& text) override {
        if (text.size() != 1) {
            toQString(text, buffer_);
            return metrics_.horizontalAdvance(buffer_);
        }
        // A strip measures each character once and draws it at that width, so single characters
        // are remembered rather than shaped twice.
        const auto known = singleAdvances_.find(text[0]);
        if (known != singleAdvances_.end()) {
            return known->second;
        }
        toQString(text, buffer_);
        return singleAdvances_[text[0]] = metrics_.horizontalAdvance(buffer_);
    }

    std::int32_t TextHeight(const std::u32string& /*text*/) override { return metrics_.height(); }

    std::int32_t Ascent() override { return metrics_.ascent(); }

    std::string FaceName() override {
        return faceName_.empty() ? rawFont().familyName().toStdString() : faceName_;
    }

    TFaceSizes Sizes() override {
        const QFontInfo info(font_);
        TFaceSizes sizes;
        if (QFontDatabase::isScalable(info.family(), info.styleName())) {
            return sizes;
        }
        for (const int points : QFontDatabase::pointSizes(info.family(), info.styleName())) {
            sizes.Strikes.push_back(pointsToPixels(points));
        }
        sizes.Drawn = info.pixelSize();
        sizes.Asked = pointsToPixels(font_.pointSize());
        return sizes;
    }

    TGlyphImage DrawGlyph(char32_t character) override {
        toQString(std::u32string(1, character), buffer_);
        const int ascent = metrics_.ascent();
        // The scratch holds all the face says the glyph may reach, and some room for hinting.
        const QRect area = (buffer_.size() == 1 ? metrics_.boundingRect(buffer_.at(0)) : metrics_.boundingRect(buffer_))
                               .translated(0, ascent)
                               .adjusted(-kInkMargin, -kInkMargin, kInkMargin, kInkMargin);
        TGlyphImage image;
        image.Missing = isMissing(character);
        if (area.isEmpty()) {
            return image;
        }
        QPainter& painter = paintOn(area.width(), area.height());
        painter.fillRect(0, 0, area.width(), area.height(), QColor(0, 0, 0));
        painter.drawText(QPoint(-area.left(), ascent - area.top()), buffer_);

        int left = area.width();
        int top = area.height();
        int right = 0;
        int bottom = 0;
        for (int row = 0; row < area.height(); ++row) {
            const auto* line = scanLine(row);
            for (int column = 0; column < area.width(); ++column) {
                if ((line[column] & 0x00FFFFFFu) != 0) {
                    left = std::min(left, column);
                    right = std::max(right, column + 1);
                    top = std::min(top, row);
                    bottom = std::max(bottom, row + 1);
                }
            }
        }
        if (right <= left) {
            return image;
        }
        image.Box = TInkBox{left + area.left(), top + area.top(), right + area.left(), bottom + area.top()};
        image.Coverage.resize(static_cast<std::size_t>(right - left) * static_cast<std::size_t>(bottom - top));
        std::uint8_t* out = image.Coverage.data();
        for (int row = top; row < bottom; ++row) {
            const auto* line = scanLine(row);
            for (int column = left; column < right; ++column) {
                // White ink: its brightest channel is how much of the pixel it covers.
                const std::uint32_t pixel = line[column];
                *out++ = static_cast<std::uint8_t>(std::max({(pixel >> 16) & 0xFFu, (pixel >> 8) & 0xFFu, pixel & 0xFFu}));
            }
        }
        return image;
    }

private:
    // Qt emboldens or slants a family's face itself for a style the family has no face of.
    void synthesized(const TChosenFont& chosen) {
        const QString family = QFontInfo(font_).family();
        bool bold = false;
        bool italic = false;
        for (const QString& style : QFontDatabase::styles(family)) {
            bold = bold || QFontDatabase::weight(family, style) >= QFont::DemiBold;
            italic = italic || QFontDatabase::italic(family, style);
        }
        drawing_.SyntheticBold = chosen.Bold && !bold;
        drawing_.SyntheticItalic = chosen.Italic && !italic;
    }

    const QRawFont& rawFont() {
        if (!raw_) {
            raw_ = QRawFont::fromFont(font_);
        }
        return *raw_;
    }

    bool isMissing(char32_t character) {
        const auto known = missing_.find(character);
        if (known != missing_.end()) {
            return known->second;
        }
        const QRawFont& face = rawFont();
        return missing_[character] = !(face.isValid() && face.supportsCharacter(static_cast<uint>(character)));
    }

    const std::uint32_t* scanLine(int row) const {
        return reinterpret_cast<const std::uint32_t*>(scratch_.constScanLine(row));
    }

    // One scratch image for every glyph, grown as a glyph needs.
    QPainter& paintOn(int width, int height) {
        if (scratch_.isNull() || scratch_.width() < width || scratch_.height() < height) {
            endPainting();
            const int w = std::max(width, scratch_.isNull() ? 0 : scratch_.width());
            const int h = std::max(height, scratch_.isNull() ? 0 : scratch_.height());
            scratch_ = makeImage(w, h);
            if (scratch_.isNull()) {
                throw EKerravelError("Not enough memory to draw a glyph of " + std::to_string(w) + " x " +
                                     std::to_string(h) + " pixels");
            }
        }
        if (!painter_) {
            painter_.emplace(&scratch_);
            painter_->setRenderHint(QPainter::TextAntialiasing, false);
            painter_->setFont(font_);
            painter_->setPen(QColor(255, 255, 255));
        }
        return *painter_;
    }

    void endPainting() {
        if (painter_) {
            painter_->end();
            painter_.reset();
        }
    }

    QFont font_;
    std::string faceName_;
    TFaceDrawing drawing_;
    QImage measure_;
    QFontMetrics metrics_;
    QImage scratch_;
    std::optional<QPainter> painter_;
    std::optional<QRawFont> raw_;
    QString buffer_;
    std::unordered_map<char32_t, int> singleAdvances_;
    std::unordered_map<char32_t, bool> missing_;
};

}  // namespace

namespace {

QByteArray bytesOf(const std::vector<std::uint8_t>& bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Qt picks a face by family and style, and may take an installed face of the same names, or the
// family's regular face, for the one meant: it draws that face only where the face it resolved has
// the face's own 'name' and 'head' tables. A face of bitmaps only Qt draws at one strike whatever the
// size.
bool qtDrawsExactly(const TChosenFont& chosen, const TFaceFacts& facts) {
    if (!facts.Scalable || facts.NameTable.empty() || facts.HeadTable.empty()) {
        return false;
    }
    const QRawFont raw = QRawFont::fromFont(makeFont(chosen));
    return raw.isValid() && raw.fontTable("name") == bytesOf(facts.NameTable) &&
           raw.fontTable("head") == bytesOf(facts.HeadTable);
}

}  // namespace

std::unique_ptr<TTextSurface> TQtTextRenderer::CreateSurface(const TChosenFont& font) {
    if (!font.File.empty()) {
        const TFaceFacts facts = FreeTypeFaceFacts(font.File, font.FaceIndex);
        // Qt synthesizes a style only for an installed family, never for a face given as a file.
        if ((font.Bold && !facts.Bold) || (font.Italic && !facts.Italic) || !qtDrawsExactly(font, facts)) {
            return FreeTypeSurfaceForQt(font);
        }
        return std::make_unique<TQtTextSurface>(font, facts.Title);
    }
    // A family is drawn in the face fontconfig matches, as in the FreeType modes, and named alike.
    std::optional<TInstalledFace> installed;
    try {
        installed = FreeTypeInstalledFace(font);
    } catch (const EKerravelError&) {
        // Nothing matches: Qt draws its own nearest face, and the report names it.
    }
    if (!installed) {
        return std::make_unique<TQtTextSurface>(font, std::string());
    }
    if (!installed->Outlines) {
        return FreeTypeSurfaceForQt(installed->Font, installed->Names);
    }
    const TFaceFacts facts = FreeTypeFaceFacts(installed->Font.File, installed->Font.FaceIndex);
    if (!qtDrawsExactly(font, facts)) {
        return FreeTypeSurfaceForQt(installed->Font, installed->Names);
    }
    return std::make_unique<TQtTextSurface>(font, ReportedFaceName(facts.FullName, installed->Names));
}

std::unique_ptr<TTextRenderer> MakeTextRenderer(TRenderMode mode) {
    if (mode == TRenderMode::Qt) {
        return std::make_unique<TQtTextRenderer>();
    }
    return MakeFreeTypeRenderer(mode);
}

}  // namespace kerravel
