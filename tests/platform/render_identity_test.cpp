// With the strip kept at the font's line height, the glyph model gives exactly the strips the editor
// made before it: every character drawn on one strip image at its own offset, clipped to its cell,
// in the selected colour, then thresholded. That way of drawing is kept here as the reference, and
// every template, size, style and colour must give the same table, strip and picture, also when one
// set of glyphs is composed again in another colour, as a palette click does.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "kerravel_cp1252.h"
#include "kerravel_glyphs.h"
#include "kerravel_preview.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "qt_test_fonts.h"
#include "render_fixtures.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

QString unicodeOf(std::uint8_t code) { return QString(QChar(static_cast<char16_t>(Cp1252ToUnicode(code)))); }

// The reference: lays out and draws the document the way the strip was drawn before glyph records.
void referenceRender(TSFTFile& document, const TChosenFont& chosen, const TPalette& palette, std::int32_t selected) {
    QImage measure(1, 1, QImage::Format_RGB32);
    measure.setDotsPerMeterX(3780);
    measure.setDotsPerMeterY(3780);
    QFont font(QString::fromStdString(chosen.Name));
    font.setPointSize(std::max(1, chosen.Size));
    font.setBold(chosen.Bold);
    font.setItalic(chosen.Italic);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics metrics(font, &measure);

    struct Placed {
        std::uint8_t Code;
        int X;
        int Width;
    };
    std::vector<Placed> placed;
    int x = 0;
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        TSFTCharTable table = document.Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const auto code = static_cast<std::uint8_t>((table.FirstChar + i) & 0xFF);
            TSFTCharDef& def = table.Defs.Get(i);
            def.XOffset = x;
            def.Width = metrics.horizontalAdvance(unicodeOf(code));
            placed.push_back({code, x, def.Width});
            x += def.Width;
        }
    }
    auto image = std::make_unique<TBMImage>();
    image->Width = x;
    image->Height = metrics.height();
    if (image->Width > 0 && image->Height > 0) {
        const auto index = static_cast<std::uint8_t>(selected & 0xFF);
        const QColor colour(palette[index * 3u], palette[index * 3u + 1], palette[index * 3u + 2]);
        QImage strip(image->Width, image->Height, QImage::Format_RGB32);
        strip.setDotsPerMeterX(3780);
        strip.setDotsPerMeterY(3780);
        strip.fill(QColor(0, 0, 0));
        {
            QPainter painter(&strip);
            painter.setRenderHint(QPainter::TextAntialiasing, false);
            painter.setFont(font);
            painter.setPen(colour);
            for (const Placed& p : placed) {
                painter.setClipRect(p.X, 0, p.Width, metrics.height());
                painter.drawText(QPoint(p.X, metrics.ascent()), unicodeOf(p.Code));
            }
        }
        image->Pixels.resize(static_cast<std::size_t>(image->Width) * static_cast<std::size_t>(image->Height));
        std::uint8_t* out = image->Pixels.data();
        for (int y = 0; y < image->Height; ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(strip.constScanLine(y));
            for (int column = 0; column < image->Width; ++column) {
                *out++ = (line[column] & 0x00FFFFFFu) != 0 ? index : 0;
            }
        }
    }
    document.Images.Add(std::move(*image));
}

struct TIdentityCase {
    const char* FontFile;  // nullptr: a face that is not installed
    std::int32_t Template;
    std::int32_t Size;
    bool Bold;
    bool Italic;
};

void PrintTo(const TIdentityCase& c, std::ostream* os) {
    *os << (c.FontFile != nullptr ? c.FontFile : "MS Sans Serif") << " template " << c.Template << " " << c.Size
        << " pt" << (c.Bold ? " bold" : "") << (c.Italic ? " italic" : "");
}

class RenderIdentity : public ::testing::TestWithParam<TIdentityCase> {};

void expectSameFont(const TSFTFile& got, const TSFTFile& want, const TPalette& palette) {
    ASSERT_EQ(got.Tables.Count(), want.Tables.Count());
    for (std::int32_t t = 0; t < got.Tables.Count(); ++t) {
        const TSFTCharDefs& a = got.Tables.Get(t).Defs;
        const TSFTCharDefs& b = want.Tables.Get(t).Defs;
        ASSERT_EQ(a.Count(), b.Count());
        for (std::int32_t i = 0; i < a.Count(); ++i) {
            ASSERT_EQ(a.Get(i).XOffset, b.Get(i).XOffset) << "table " << t << " character " << i;
            ASSERT_EQ(a.Get(i).Width, b.Get(i).Width) << "table " << t << " character " << i;
        }
    }
    ASSERT_EQ(got.Images.Count(), 1);
    ASSERT_EQ(want.Images.Count(), 1);
    const TBMImageView a = got.Images.Get(0);
    const TBMImageView b = want.Images.Get(0);
    ASSERT_EQ(a.Width, b.Width);
    ASSERT_EQ(a.Height, b.Height);
    ASSERT_EQ(a.Pixels, b.Pixels);
    const auto pictureA = BuildPreview(&got, palette);
    const auto pictureB = BuildPreview(&want, palette);
    ASSERT_TRUE(pictureA && pictureB);
    EXPECT_EQ(pictureA->Bytes, pictureB->Bytes);
}

TEST_P(RenderIdentity, StripTableAndPictureAreTheReferenceInEveryColour) {
    const TIdentityCase& c = GetParam();
    const std::string family = c.FontFile != nullptr ? LoadTestFont(c.FontFile) : std::string("MS Sans Serif");
    ASSERT_FALSE(family.empty()) << c.FontFile << " (fonts-dejavu-core) is needed";
    const TChosenFont font{family, c.Size, c.Bold, c.Italic};
    const TPalette palette = testPalette();
    TQtTextRenderer renderer;

    // One set of glyphs, composed in each colour as a palette click does.
    const auto skeleton = fromTemplate(c.Template);
    TRenderOptions lineHeight;
    lineHeight.MetricHeight = true;
    const TGlyphSet glyphs = RenderGlyphs(*skeleton, renderer, font, lineHeight);
    // 255 white, 9 barely green, 7 black, 0 the transparent index.
    for (const std::int32_t colour : {255, 9, 7, 0}) {
        SCOPED_TRACE("colour " + std::to_string(colour));
        auto expected = fromTemplate(c.Template);
        referenceRender(*expected, font, palette, colour);

        auto composed = fromTemplate(c.Template);
        ApplyGlyphMetrics(glyphs, *composed);
        composed->Images.Add(ComposeStrip(glyphs, StripInkIndex(palette, colour)));
        expectSameFont(*composed, *expected, palette);

        auto rendered = fromTemplate(c.Template);
        ASSERT_TRUE(RenderFont(rendered.get(), renderer, font, palette, colour, lineHeight));
        expectSameFont(*rendered, *expected, palette);
    }
}

std::vector<TIdentityCase> identityCases() {
    std::vector<TIdentityCase> cases;
    for (const char* file : {"DejaVuSansMono.ttf", "DejaVuSans.ttf", "DejaVuSerif-Italic.ttf",
                             static_cast<const char*>(nullptr)}) {
        for (const std::int32_t index : {0, 5, 13, -1}) {
            for (const std::int32_t size : {8, 12, 20, 72}) {
                cases.push_back({file, index, size, false, false});
                cases.push_back({file, index, size, true, true});
            }
        }
    }
    // Every template once, at the editor's default size.
    for (std::int32_t index = 0; index < kNumTemplates; ++index) {
        cases.push_back({"DejaVuSans.ttf", index, 8, false, false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Fonts, RenderIdentity, ::testing::ValuesIn(identityCases()));

}  // namespace
}  // namespace kerravel
