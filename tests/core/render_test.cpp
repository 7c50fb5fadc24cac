#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <string>
#include <vector>

#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

// ---- A renderer with made-up metrics, for the layout and threshold rules alone ----

struct DrawCall {
    std::int32_t X;
    std::int32_t Y;
    std::string Text;
};

// Width of a character: 1 + code % 4. Height 3. A run of text measures one pixel short of the sum,
// as kerning would make it. Drawing a character paints a diagonal in its colour from its cell's
// left edge and, in column 0 of the cell, a pixel of the faintest green on the bottom row.
class FakeSurface : public TTextSurface {
public:
    explicit FakeSurface(std::vector<DrawCall>& calls, int& prepared) : calls_(calls), prepared_(prepared) {}

    static std::int32_t charWidth(char c) { return 1 + static_cast<std::uint8_t>(c) % 4; }

    std::int32_t TextWidth(const std::string& text) override {
        std::int32_t sum = 0;
        for (const char c : text) {
            sum += charWidth(c);
        }
        return text.size() > 1 ? sum - 1 : sum;
    }
    std::int32_t TextHeight(const std::string& /*text*/) override { return 3; }
    void Prepare(std::int32_t width, std::int32_t height) override {
        ++prepared_;
        width_ = width;
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xff000000u);
    }
    void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) override {
        calls_.push_back({x, y, text});
        const std::uint32_t color = 0xff000000u | (std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue;
        const std::int32_t w = charWidth(text[0]);
        for (std::int32_t row = 0; row < 3; ++row) {
            set(x + row % w, y + row, color);
        }
        if (w > 1 && (color & 0x00FFFFFFu) != 0) {
            set(x + w - 1, y + 2, 0xff000100u);  // a faint edge
        }
    }
    const std::uint32_t* ScanLine(std::int32_t y) const override {
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }

private:
    void set(std::int32_t x, std::int32_t y, std::uint32_t color) {
        pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)] = color;
    }
    std::vector<DrawCall>& calls_;
    int& prepared_;
    std::int32_t width_ = 0;
    std::vector<std::uint32_t> pixels_;
};

class FakeRenderer : public TTextRenderer {
public:
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override {
        fonts.push_back(font);
        return std::make_unique<FakeSurface>(calls, prepared);
    }
    std::vector<TChosenFont> fonts;
    std::vector<DrawCall> calls;
    int prepared = 0;
};

TPalette testPalette() {
    TPalette palette{};
    auto set = [&palette](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        palette[static_cast<std::size_t>(index) * 3] = r;
        palette[static_cast<std::size_t>(index) * 3 + 1] = g;
        palette[static_cast<std::size_t>(index) * 3 + 2] = b;
    };
    for (int i = 0; i < 256; ++i) {
        set(i, 200, 100, 50);
    }
    set(0, 255, 255, 255);  // white, yet index 0
    set(7, 0, 0, 0);        // black
    set(9, 0, 1, 0);        // barely green
    set(255, 255, 255, 255);
    return palette;
}

std::vector<const TSFTCharDef*> allDefs(const TSFTFile& doc) {
    std::vector<const TSFTCharDef*> defs;
    for (std::int32_t t = 0; t < doc.Tables.Count(); ++t) {
        for (std::int32_t i = 0; i < doc.Tables.Get(t).Defs.Count(); ++i) {
            defs.push_back(&doc.Tables.Get(t).Defs.Get(i));
        }
    }
    return defs;
}

std::int32_t widthSum(const TSFTFile& doc) {
    std::int32_t sum = 0;
    for (const TSFTCharDef* def : allDefs(doc)) {
        sum += def->Width;
    }
    return sum;
}

std::unique_ptr<TSFTFile> fromTemplate(std::int32_t index) {
    std::unique_ptr<TSFTFile> doc;
    BuildFromTemplate(doc, index);
    return doc;
}

TEST(RenderFake, NoDocumentDoesNothing) {
    FakeRenderer renderer;
    EXPECT_FALSE(RenderFont(nullptr, renderer, TChosenFont{}, testPalette(), 255));
    EXPECT_TRUE(renderer.fonts.empty());
}

TEST(RenderFake, OffsetsRunAcrossTablesAndEachCharacterIsDrawnAtItsOwn) {
    auto doc = fromTemplate(5);
    FakeRenderer renderer;
    TChosenFont font{"Some Face", 14, true, false};
    ASSERT_TRUE(RenderFont(doc.get(), renderer, font, testPalette(), 255));
    ASSERT_FALSE(renderer.fonts.empty());
    EXPECT_EQ(renderer.fonts[0].Name, "Some Face");
    EXPECT_EQ(renderer.fonts[0].Size, 14);
    EXPECT_TRUE(renderer.fonts[0].Bold);

    std::vector<std::uint8_t> codes;
    for (std::int32_t t = 0; t < doc->Tables.Count(); ++t) {
        const TSFTCharTable& table = doc->Tables.Get(t);
        for (int c = table.FirstChar; c <= table.LastChar; ++c) {
            codes.push_back(static_cast<std::uint8_t>(c));
        }
    }
    const auto defs = allDefs(*doc);
    ASSERT_EQ(defs.size(), 138u);
    ASSERT_EQ(renderer.calls.size(), 138u);
    std::int32_t x = 0;
    for (std::size_t i = 0; i < defs.size(); ++i) {
        const char c = static_cast<char>(codes[i]);
        EXPECT_EQ(defs[i]->XOffset, x) << i;
        EXPECT_EQ(defs[i]->Width, FakeSurface::charWidth(c)) << i;
        EXPECT_EQ(renderer.calls[i].X, x);
        EXPECT_EQ(renderer.calls[i].Y, 0);
        EXPECT_EQ(renderer.calls[i].Text, std::string(1, c));
        x += defs[i]->Width;
    }
    // The strip is the sum of the widths, not the (shorter) width of the whole run.
    ASSERT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Images.Get(0).Width, x);
    EXPECT_EQ(doc->Images.Get(0).Height, 3);
    EXPECT_EQ(renderer.prepared, 1);
}

TEST(RenderFake, ThresholdTurnsAnyColourIntoTheIndexRowByRow) {
    auto doc = std::make_unique<TSFTFile>();
    doc->AddCharTable('A', 'C');  // widths 2, 3, 4
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    const TBMImage& image = doc->Images.Get(0);
    ASSERT_EQ(image.Width, 9);
    ASSERT_EQ(image.Height, 3);
    // 'A' at 0 (w 2), 'B' at 2 (w 3), 'C' at 5 (w 4). The faint green pixels at (1,2) and (8,2)
    // count like the white ones.
    constexpr std::uint8_t G = 255;
    const std::vector<std::uint8_t> expected = {
        G, 0, G, 0, 0, G, 0, 0, 0,  //
        0, G, 0, G, 0, 0, G, 0, 0,  //
        G, G, 0, 0, G, 0, 0, G, G,  //
    };
    EXPECT_EQ(image.Pixels, expected);
}

TEST(RenderFake, SelectedColourTakesItsLowByteAndNeverLeavesThePalette) {
    struct Case {
        std::int32_t Selected;
        std::uint8_t Byte;
    };
    for (const Case& c : {Case{255, 255}, Case{256 + 9, 9}, Case{-1, 255}, Case{0x7FFFFFFF, 255}}) {
        auto doc = fromTemplate(2);
        FakeRenderer renderer;
        ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), c.Selected));
        const TBMImage& image = doc->Images.Get(0);
        int glyph = 0;
        for (const std::uint8_t b : image.Pixels) {
            ASSERT_TRUE(b == 0 || b == c.Byte) << c.Selected;
            glyph += b != 0;
        }
        EXPECT_GT(glyph, 0) << c.Selected;
    }
}

TEST(RenderFake, BlackEntryOrIndexZeroGiveABlankStripWithWidths) {
    for (const std::int32_t selected : {0, 7}) {
        auto doc = fromTemplate(0);
        FakeRenderer renderer;
        ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), selected));
        const TBMImage& image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Width, 0);
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * 3u);
        for (const std::uint8_t b : image.Pixels) {
            ASSERT_EQ(b, 0) << selected;
        }
        EXPECT_EQ(doc->Tables.Get(0).Defs.Get(10).XOffset, widthSum(*doc) - doc->Tables.Get(0).Defs.Get(10).Width);
    }
}

TEST(RenderFake, EmptySkeletonGetsAZeroWideImage) {
    auto doc = fromTemplate(15);
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    ASSERT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Images.Get(0).Width, 0);
    EXPECT_EQ(doc->Images.Get(0).Height, 3);
    EXPECT_TRUE(doc->Images.Get(0).Pixels.empty());
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(RenderFake, OnlyTheImageIsAdded) {
    auto doc = fromTemplate(13);
    const auto header = doc->Header.Bytes;
    const auto bmHeader = doc->BMHeader.Bytes;
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    EXPECT_EQ(doc->Header.Bytes, header);
    EXPECT_EQ(doc->BMHeader.Bytes, bmHeader);
    EXPECT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Tables.Count(), 14);
}

TEST(RenderFake, CodesAreTheirLowByte) {
    auto doc = std::make_unique<TSFTFile>();
    doc->AddCharTable(0x141, 0x142);  // 'A' and 'B' a page up
    doc->AddCharTable(0x1FF, 0x1FF);
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    ASSERT_EQ(renderer.calls.size(), 3u);
    EXPECT_EQ(renderer.calls[0].Text, "A");
    EXPECT_EQ(renderer.calls[1].Text, "B");
    EXPECT_EQ(renderer.calls[2].Text, "\xFF");
    EXPECT_EQ(doc->Tables.Get(0).Defs.Get(0).Width, 2);
    EXPECT_EQ(doc->Tables.Get(1).Defs.Get(0).XOffset, 5);
}

TEST(RenderFake, EachRenderAppendsExactlyOneImage) {
    auto doc = fromTemplate(1);
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 7));
    ASSERT_EQ(doc->Images.Count(), 2);
    EXPECT_EQ(doc->Images.Get(0).Width, doc->Images.Get(1).Width);
    EXPECT_NE(doc->Images.Get(0).Pixels, doc->Images.Get(1).Pixels);
}

struct StatusCase {
    TChosenFont Font;
    const char* Text;
};

TEST(FontStatus, NameSizeAndStyle) {
    const StatusCase cases[] = {
        {{"MS Sans Serif", 8, false, false}, "MS Sans Serif, 8 Point"},
        {{"MS Sans Serif", 8, true, false}, "MS Sans Serif, 8 Point, Bold"},
        {{"MS Sans Serif", 8, false, true}, "MS Sans Serif, 8 Point, Italic"},
        {{"DejaVu Sans Mono", 12, true, true}, "DejaVu Sans Mono, 12 Point, Bold, Italic"},
        {{"", 0, false, false}, ", 0 Point"},
    };
    for (const StatusCase& c : cases) {
        EXPECT_EQ(FontStatusText(c.Font), c.Text);
    }
    EXPECT_EQ(FontStatusText(TChosenFont{}), "MS Sans Serif, 8 Point");
}

// ---- The Qt renderer with a font file of our own choosing ----

class RenderQt : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const int id = QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty()) {
            family_ = QFontDatabase::applicationFontFamilies(id).first().toStdString();
        }
    }
    void SetUp() override { ASSERT_FALSE(family_.empty()) << "DejaVuSansMono.ttf (fonts-dejavu-core) is needed"; }

    static TChosenFont font(std::int32_t size, bool bold = false, bool italic = false) {
        return TChosenFont{family_, size, bold, italic};
    }

    static std::unique_ptr<TSFTFile> render(std::int32_t templateIndex, const TChosenFont& f,
                                            std::int32_t selected = 255) {
        auto doc = fromTemplate(templateIndex);
        TQtTextRenderer renderer;
        EXPECT_TRUE(RenderFont(doc.get(), renderer, f, testPalette(), selected));
        return doc;
    }

    static std::string family_;
};

std::string RenderQt::family_;

TEST_F(RenderQt, DigitsShareOneAdvanceAndTheColonComesLast) {
    const auto doc = render(4, font(12));
    const TSFTCharTable& table = doc->Tables.Get(0);
    const std::int32_t a = table.Defs.Get(0).Width;
    ASSERT_GT(a, 0);
    for (std::int32_t i = 0; i <= 10; ++i) {
        EXPECT_EQ(table.Defs.Get(i).XOffset, i * a) << "code " << 48 + i;
        EXPECT_EQ(table.Defs.Get(i).Width, a);
    }
    const TBMImage& image = doc->Images.Get(0);
    EXPECT_EQ(image.Width, 11 * a);
    EXPECT_GT(image.Height, 0);
}

TEST_F(RenderQt, TextTemplateStripIsTheSumOfTheWidths) {
    const auto doc = render(5, font(12));
    std::int32_t firstTable = 0;
    for (std::int32_t i = 0; i < 95; ++i) {
        firstTable += doc->Tables.Get(0).Defs.Get(i).Width;
    }
    EXPECT_EQ(doc->Tables.Get(1).FirstChar, 161);
    EXPECT_EQ(doc->Tables.Get(1).Defs.Get(0).XOffset, firstTable);
    const TBMImage& image = doc->Images.Get(0);
    EXPECT_EQ(image.Width, widthSum(*doc));
    EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    // 12 points at 96 dpi is 16 pixels of em; the line is a little taller.
    EXPECT_GE(image.Height, 16);
    EXPECT_LE(image.Height, 24);
    int glyph = 0;
    for (const std::uint8_t b : image.Pixels) {
        ASSERT_TRUE(b == 0 || b == 255);
        glyph += b == 255;
    }
    EXPECT_GT(glyph, 1000);
}

TEST_F(RenderQt, SameInputsGiveTheSameBytes) {
    const auto first = render(5, font(10, true));
    const auto second = render(5, font(10, true));
    const auto a = allDefs(*first);
    const auto b = allDefs(*second);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->XOffset, b[i]->XOffset);
        EXPECT_EQ(a[i]->Width, b[i]->Width);
    }
    EXPECT_EQ(first->Images.Get(0).Width, second->Images.Get(0).Width);
    EXPECT_EQ(first->Images.Get(0).Height, second->Images.Get(0).Height);
    EXPECT_EQ(first->Images.Get(0).Pixels, second->Images.Get(0).Pixels);
}

TEST_F(RenderQt, BlackOrZeroGiveBlankPixelsWithWidths) {
    for (const std::int32_t selected : {0, 7}) {
        const auto doc = render(5, font(12), selected);
        const TBMImage& image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Width, 0);
        for (const std::uint8_t b : image.Pixels) {
            ASSERT_EQ(b, 0) << selected;
        }
    }
}

TEST_F(RenderQt, FaintColourStillMarksGlyphs) {
    const auto doc = render(0, font(12), 9);
    int glyph = 0;
    for (const std::uint8_t b : doc->Images.Get(0).Pixels) {
        ASSERT_TRUE(b == 0 || b == 9);
        glyph += b == 9;
    }
    EXPECT_GT(glyph, 50);
}

TEST_F(RenderQt, EmptySkeletonHasTheLineHeightAndNoPixels) {
    const auto doc = render(-1, font(12));
    const auto digits = render(0, font(12));
    ASSERT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Images.Get(0).Width, 0);
    EXPECT_EQ(doc->Images.Get(0).Height, digits->Images.Get(0).Height);
    EXPECT_TRUE(doc->Images.Get(0).Pixels.empty());
}

// Each character's columns of the strip hold exactly what that character draws alone: nothing of a
// neighbour reaches in, and nothing of it is lost.
class RenderQtCells : public RenderQt, public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(RenderQtCells, EveryGlyphLiesInItsOwnCell) {
    const auto [bold, italic] = GetParam();
    const TChosenFont f = font(11, bold, italic);
    const auto doc = render(5, f);
    const TBMImage& strip = doc->Images.Get(0);
    ASSERT_EQ(strip.Width, widthSum(*doc));
    TQtTextRenderer renderer;
    for (std::int32_t t = 0; t < doc->Tables.Count(); ++t) {
        const TSFTCharTable& table = doc->Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            TSFTFile alone;
            alone.AddCharTable(table.FirstChar + i, table.FirstChar + i);
            ASSERT_TRUE(RenderFont(&alone, renderer, f, testPalette(), 255));
            const TBMImage& cell = alone.Images.Get(0);
            ASSERT_EQ(cell.Width, def.Width);
            ASSERT_EQ(cell.Height, strip.Height);
            for (std::int32_t y = 0; y < strip.Height; ++y) {
                for (std::int32_t x = 0; x < def.Width; ++x) {
                    const auto inStrip = strip.Pixels[static_cast<std::size_t>(y * strip.Width + def.XOffset + x)];
                    const auto inCell = cell.Pixels[static_cast<std::size_t>(y * cell.Width + x)];
                    ASSERT_EQ(inStrip, inCell) << "code " << table.FirstChar + i << " at " << x << "," << y;
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, RenderQtCells,
                         ::testing::Values(std::make_pair(false, false), std::make_pair(true, false),
                                           std::make_pair(false, true), std::make_pair(true, true)));

TEST_F(RenderQt, HugeSizeIsRefusedNotFatal) {
    for (const std::int32_t size : {6000, 20000, 200000, 2147483647}) {
        for (const std::int32_t index : {0, 5}) {
            auto doc = fromTemplate(index);
            TQtTextRenderer renderer;
            EXPECT_THROW((void)RenderFont(doc.get(), renderer, font(size), testPalette(), 255), EKerravelError)
                << size;
            EXPECT_EQ(doc->Images.Count(), 0) << size;
        }
    }
}

TEST_F(RenderQt, ZeroOrNegativeSizeStillGivesAConsistentStrip) {
    for (const std::int32_t size : {0, -7, 1}) {
        const auto doc = render(5, font(size));
        const TBMImage& image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Height, 0);
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    }
}

TEST_F(RenderQt, CodesAreWindows1252) {
    TQtTextRenderer renderer;
    auto glyphOf = [&renderer](int code) {
        TSFTFile doc;
        doc.AddCharTable(code, code);
        EXPECT_TRUE(RenderFont(&doc, renderer, font(16), testPalette(), 255));
        return doc.Images.Get(0).Pixels;
    };
    // 0x80 is the euro sign, not a control character with nothing to draw.
    const auto euro = glyphOf(0x80);
    EXPECT_GT(std::count(euro.begin(), euro.end(), 255), 10);
    EXPECT_NE(glyphOf(0xE9), glyphOf('e'));
    EXPECT_NE(glyphOf(0xE9), glyphOf(0xC9));
}

TEST_F(RenderQt, OneSurfaceMeasuresLikeAFreshOneForEachCharacter) {
    TQtTextRenderer renderer;
    auto shared = renderer.CreateSurface(font(13, false, true));
    std::vector<std::int32_t> widths;
    for (int code = 32; code < 256; ++code) {
        widths.push_back(shared->TextWidth(std::string(1, static_cast<char>(code))));
    }
    // Again on the same surface, backwards, and on a fresh surface per character.
    for (int code = 255; code >= 32; --code) {
        const std::string one(1, static_cast<char>(code));
        const std::int32_t expected = widths[static_cast<std::size_t>(code - 32)];
        EXPECT_EQ(shared->TextWidth(one), expected) << code;
        EXPECT_EQ(renderer.CreateSurface(font(13, false, true))->TextWidth(one), expected) << code;
    }
    EXPECT_GT(widths['M' - 32], 0);
}

TEST_F(RenderQt, GlyphsAreDrawnWithoutSmoothing) {
    TQtTextRenderer renderer;
    for (const bool italic : {false, true}) {
        auto surface = renderer.CreateSurface(font(20, false, italic));
        const std::string text = "@gWa\xE9";
        const std::int32_t width = surface->TextWidth(text);
        const std::int32_t height = surface->TextHeight(text);
        surface->Prepare(width, height);
        surface->DrawText(0, 0, text, 200, 100, 50);
        int painted = 0;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint32_t* line = surface->ScanLine(y);
            for (std::int32_t x = 0; x < width; ++x) {
                ASSERT_TRUE(line[x] == 0xff000000u || line[x] == 0xffc86432u) << std::hex << line[x];
                painted += line[x] != 0xff000000u;
            }
        }
        EXPECT_GT(painted, 100);
    }
}

TEST_F(RenderQt, SurfaceRefusesBadSizesAndRows) {
    TQtTextRenderer renderer;
    auto surface = renderer.CreateSurface(font(12));
    EXPECT_EQ(surface->TextHeight("A"), surface->TextHeight("gjpqy\xC0"));
    EXPECT_THROW(surface->Prepare(0, 10), EKerravelError);
    EXPECT_THROW(surface->Prepare(100000, 100000), EKerravelError);
    surface->Prepare(4, 2);
    EXPECT_EQ(surface->ScanLine(1)[3], 0xff000000u);
    EXPECT_THROW((void)surface->ScanLine(2), EListError);
    EXPECT_THROW((void)surface->ScanLine(-1), EListError);
}

TEST_F(RenderQt, MissingFaceStillRenders) {
    const auto doc = render(0, TChosenFont{"MS Sans Serif", 8, false, false});
    EXPECT_GT(doc->Images.Get(0).Width, 0);
    EXPECT_GT(doc->Images.Get(0).Height, 0);
}

}  // namespace
}  // namespace kerravel
