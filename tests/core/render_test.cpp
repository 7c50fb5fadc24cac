/*
 * Checks font rendering from character tables to strip pixels against a fake surface whose widths
 * and ink can be worked out by hand. A test fills a document with tables, RenderFont asks
 * FakeRenderer for a surface, and the surface logs the characters it draws in a vector the
 * renderer owns. The tests compare that log, the widths and offsets in the document and the pixels
 * of the added image. Later tests run the stages apart: RenderGlyphs draws, then ComposeStrip
 * colours the kept coverage and ApplyGlyphMetrics writes the widths, both from the same glyph set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kerravel_cp1252.h"
#include "kerravel_render.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "render_fixtures.h"

namespace kerravel {
namespace {

// ---- A renderer with made-up metrics, for the layout and threshold rules alone ----

struct DrawCall {
    // DrawGlyph stores a single character here, so the number of entries is the number of glyphs
    // drawn.
    std::u32string Text;
};

// Width of a character: 1 + its Unicode value % 4, but U+0081, which the face lacks, reports none;
// '~' is lacking too. Height 3. A run of text measures one pixel short of the sum, as kerning would
// make it. Drawing a character covers a diagonal from its pen down the line and, in the last column
// of its advance, the faintest coverage on the bottom row. Characters U+00C0 to U+00FF carry an
// accent one row above the line; 'j' hooks one column left of its pen and one row below the line.
class FakeSurface : public TTextSurface {
public:
    // Only a reference is kept, so the log survives the surface, but the vector's owner must
    // outlive it.
    explicit FakeSurface(std::vector<DrawCall>& calls) : calls_(calls) {}

    // 'A' is 65 and 65 % 4 = 1, so it is 2 wide; 'B' is 3, 'C' is 4 and 'D' starts again at 1.
    static std::int32_t charWidth(char32_t c) { return c == 0x81 ? 0 : 1 + static_cast<std::int32_t>(c % 4); }
    // The two lacking characters differ on purpose: '~' still has an advance of 3, U+0081 has
    // none, and the two take different paths to a cell width.
    static bool lacks(char32_t c) { return c == U'~' || c == 0x81; }

    std::int32_t TextWidth(const std::u32string& text) override {
        std::int32_t sum = 0;
        for (const char32_t c : text) {
            sum += charWidth(c);
        }
        // "ABC" gives 2 + 3 + 4 - 1 = 8, while its characters measured singly give 9. Code that
        // took the run's width for the strip would therefore be caught.
        return text.size() > 1 ? sum - 1 : sum;
    }
    std::int32_t TextHeight(const std::u32string& /*text*/) override { return 3; }
    std::int32_t Ascent() override { return 2; }
    std::string FaceName() override { return "Fake Face"; }
    TGlyphImage DrawGlyph(char32_t code) override {
        calls_.push_back({std::u32string(1, code)});
        // U+0081 has no advance, but its box still needs a column: with w at 0 the row % w below
        // would divide by zero.
        const std::int32_t w = std::max(1, charWidth(code));
        const bool accent = code >= 0xC0 && code <= 0xFF;
        const bool hook = code == U'j';
        TGlyphImage image;
        image.Missing = lacks(code);
        // Right and Bottom lie one past the ink. 'j' is 3 wide and gets the box -1, 0, 3, 4, which
        // is 4 by 4 pixels; U+00C0 is 1 wide and gets 0, -1, 1, 3.
        image.Box = TInkBox{hook ? -1 : 0, accent ? -1 : 0, w, hook ? 4 : 3};
        const std::int32_t boxWidth = image.Box.Right - image.Box.Left;
        image.Coverage.assign(static_cast<std::size_t>(boxWidth * (image.Box.Bottom - image.Box.Top)), 0);
        // Takes x from the pen and y from the top of the line, so both may be negative;
        // subtracting the box's corner makes them an index. The hook of 'j' at (-1, 3) lands at (3
        // - 0) * 4 - 1 + 1 = 12, the first pixel of the last row.
        auto set = [&](std::int32_t x, std::int32_t y, std::uint8_t level) {
            image.Coverage[static_cast<std::size_t>((y - image.Box.Top) * boxWidth + x - image.Box.Left)] = level;
        };
        // The column wraps at the width: 2 wide gives columns 0, 1, 0, and 4 wide gives 0, 1, 2.
        for (std::int32_t row = 0; row < 3; ++row) {
            set(row % w, row, 255);
        }
        // At width 1 this would replace the only full pixel of the bottom row. At width 3 it does
        // replace the end of the diagonal, so that glyph's bottom row holds nothing but faint
        // coverage.
        if (w > 1) {
            set(w - 1, 2, 1);  // a faint edge
        }
        if (accent) {
            set(0, -1, 255);
        }
        if (hook) {
            set(-1, 3, 255);
        }
        return image;
    }

private:
    std::vector<DrawCall>& calls_;
};

class FakeRenderer : public TTextRenderer {
public:
    // Logs the font of each request, so the size of fonts tells how many surfaces were made.
    // Surfaces made by one renderer share its calls vector.
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override {
        fonts.push_back(font);
        return std::make_unique<FakeSurface>(calls);
    }
    std::vector<TChosenFont> fonts;
    std::vector<DrawCall> calls;
};

TEST(RenderFake, NoDocumentDoesNothing) {
    FakeRenderer renderer;
    EXPECT_FALSE(RenderFont(nullptr, renderer, TChosenFont{}, testPalette(), 255));
    // The null document is turned down before a surface is asked for.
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

    // Collects the codes in table order, the order in which both the defs and the draw calls are
    // expected. The int counter can step past 255, where a byte would wrap and never end the loop.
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
        // Widths are expected from the Unicode value, not the byte: 0x80 becomes U+20AC, and it is
        // that value the surface is asked to measure.
        const char32_t c = Cp1252ToUnicode(codes[i]);
        EXPECT_EQ(defs[i]->XOffset, x) << i;
        EXPECT_EQ(defs[i]->Width, FakeSurface::charWidth(c)) << i;
        EXPECT_EQ(renderer.calls[i].Text, std::u32string(1, c));
        // Each offset is the sum of the widths before it and does not start again at a new table.
        x += defs[i]->Width;
    }
    // The strip is the sum of the widths, not the (shorter) width of the whole run.
    ASSERT_EQ(doc->Images.Count(), 1);
    EXPECT_EQ(doc->Images.Get(0).Width, x);
    EXPECT_EQ(doc->Images.Get(0).Height, 5) << "the line, a row for the accents and one for the j";
    EXPECT_EQ(renderer.fonts.size(), 1u) << "one surface measures and draws them all";
}

TEST(RenderFake, ThresholdTurnsAnyColourIntoTheIndexRowByRow) {
    auto doc = std::make_unique<TSFTFile>();
    doc->AddCharTable('A', 'C');  // widths 2, 3, 4
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    const TBMImageView image = doc->Images.Get(0);
    ASSERT_EQ(image.Width, 9);
    ASSERT_EQ(image.Height, 3);
    // 'A' at 0 (w 2), 'B' at 2 (w 3), 'C' at 5 (w 4). The faint coverage at (1,2), (4,2) and (8,2)
    // counts like full coverage.
    constexpr std::uint8_t G = 255;
    // In the bottom row, columns 0 and 1 are the 'A', column 4 is the faint edge of the 'B', and
    // columns 7 and 8 are the diagonal and faint edge of the 'C'. Coverage 1 becomes the same
    // index as 255.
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
    // 256 + 9 keeps 9, while -1 and 0x7FFFFFFF both end in the byte 0xFF and so give 255.
    for (const Case& c : {Case{255, 255}, Case{256 + 9, 9}, Case{-1, 255}, Case{0x7FFFFFFF, 255}}) {
        auto doc = fromTemplate(2);
        FakeRenderer renderer;
        ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), c.Selected));
        const TBMImageView image = doc->Images.Get(0);
        int glyph = 0;
        for (const std::uint8_t b : image.Pixels) {
            ASSERT_TRUE(b == 0 || b == c.Byte) << c.Selected;
            glyph += b != 0;
        }
        // Without this count a blank strip would pass the loop above.
        EXPECT_GT(glyph, 0) << c.Selected;
    }
}

TEST(RenderFake, BlackEntryOrIndexZeroGiveABlankStripWithWidths) {
    // Both selections must leave the pixels at 0, yet the characters are still measured, so
    // widths, offsets and image size are as in a visible strip.
    for (const std::int32_t selected : {0, 7}) {
        auto doc = fromTemplate(0);
        FakeRenderer renderer;
        ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), selected));
        const TBMImageView image = doc->Images.Get(0);
        EXPECT_EQ(image.Width, widthSum(*doc));
        EXPECT_GT(image.Width, 0);
        EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * 3u);
        for (const std::uint8_t b : image.Pixels) {
            ASSERT_EQ(b, 0) << selected;
        }
        // Def 10 is the last of the template's 11 characters, so its offset plus its own width
        // must be the whole strip.
        EXPECT_EQ(doc->Tables.Get(0).Defs.Get(10).XOffset, widthSum(*doc) - doc->Tables.Get(0).Defs.Get(10).Width);
    }
}

// No characters is not an error: RenderFont still returns true and adds an image, whose height is
// the line's even though no glyph was drawn.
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
    // Copies taken before rendering, since the document itself is changed in place.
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
    EXPECT_EQ(renderer.calls[0].Text, U"A");
    EXPECT_EQ(renderer.calls[1].Text, U"B");
    EXPECT_EQ(renderer.calls[2].Text, U"\u00FF");
    EXPECT_EQ(doc->Tables.Get(0).Defs.Get(0).Width, 2);
    // The offset is 2 + 3, the widths of 'A' and 'B' from the first table.
    EXPECT_EQ(doc->Tables.Get(1).Defs.Get(0).XOffset, 5);
}

TEST(RenderFake, EachRenderAppendsExactlyOneImage) {
    auto doc = fromTemplate(1);
    FakeRenderer renderer;
    ASSERT_TRUE(RenderFont(doc.get(), renderer, TChosenFont{}, testPalette(), 255));
    // Colour 7 gives a blank strip with this palette, so the two images must differ in pixels
    // while their widths agree.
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
    // Style words are added only when set, Bold before Italic. An empty name and a size of 0 are
    // written as they are, not replaced by the defaults checked below.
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

TEST(RenderFake, GlyphRecordsCarryWhatEachCharacterDrewAndLeaveTheDocumentAlone) {
    auto doc = std::make_unique<TSFTFile>();
    doc->AddCharTable('A', 'C');
    FakeRenderer renderer;
    const TGlyphSet glyphs = RenderGlyphs(*doc, renderer, TChosenFont{});
    ASSERT_EQ(glyphs.Glyphs.size(), 3u);
    EXPECT_EQ(glyphs.Height, 3);
    EXPECT_EQ(glyphs.Faces, std::vector<std::string>{"Fake Face"});
    EXPECT_EQ(glyphs.StripWidth(), 9);
    const TGlyphRecord& a = glyphs.Glyphs[0];
    EXPECT_EQ(a.Code, 'A');
    EXPECT_EQ(a.Width, 2);
    // Row by row at width 2: 255 0, then 0 255, then 255 and the faint 1. The record keeps raw
    // coverage, since threshold and colour are applied later.
    EXPECT_EQ(a.Coverage, (std::vector<std::uint8_t>{255, 0, 0, 255, 255, 1}));
    EXPECT_EQ(a.Ink, (TInkBox{0, 0, 2, 3}));
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        EXPECT_EQ(glyph.Face, 0);
        EXPECT_FALSE(glyph.Missing) << glyph.Code;
        // Clipping depends on the strip's height as well as the glyph, so the height of the set is
        // passed in.
        EXPECT_FALSE(glyph.Clipped(glyphs.Height)) << glyph.Code;
        EXPECT_EQ(glyph.Coverage.size(), static_cast<std::size_t>(glyph.Width) * 3u);
    }
    // Measuring and drawing write nothing into the document: that is the composition's job.
    EXPECT_EQ(doc->Tables.Get(0).Defs.Get(2).XOffset, 0);
    EXPECT_EQ(doc->Tables.Get(0).Defs.Get(2).Width, 0);
    EXPECT_EQ(doc->Images.Count(), 0);
}

// A line of 'A' (plain), 0xC0 (an accent above the line) and 'j' (a hook left of the pen and below
// the line), in each way of fitting glyphs into the strip.
TEST(RenderFake, InkBeyondTheLineAddsRowsOrIsCutAndSeenAsClipped) {
    // Height and LineTop describe the strip: with one row added above and one below, the 3-row
    // line starts at row 1 of 5. Pixels are listed row by row.
    struct Case {
        const char* Name;
        TRenderOptions Options;
        std::int32_t Height;
        std::int32_t LineTop;
        std::vector<std::int32_t> Widths;
        std::vector<bool> Clipped;
        std::vector<std::uint8_t> Pixels;
    };
    constexpr std::uint8_t G = 255;
    TRenderOptions metric;
    metric.MetricHeight = true;
    TRenderOptions fit;
    fit.FitCells = true;
    TRenderOptions both;
    both.MetricHeight = true;
    both.FitCells = true;
    // Added rows make room for the accent, but the hook of 'j' still falls left of its cell, so it
    // stays clipped. A fitted cell takes in that column. With both options the column is kept and
    // the row below the line is cut, so 'j' is 4 wide and clipped all the same.
    const Case cases[] = {
        // A at 0 (w 2), À at 2 (w 1), j at 3 (w 3).
        {"rows added", {}, 5, 1, {2, 1, 3}, {false, false, true},
         {0, 0, G, 0, 0, 0,  //
          G, 0, G, G, 0, 0,  //
          0, G, G, 0, G, 0,  //
          G, G, G, 0, 0, G,  //
          0, 0, 0, 0, 0, 0}},
        {"metric height", metric, 3, 0, {2, 1, 3}, {false, true, true},
         {G, 0, G, G, 0, 0,  //
          0, G, G, 0, G, 0,  //
          G, G, G, 0, 0, G}},
        // The j's cell grows by its hook: 4 wide, its pen one column in.
        {"cells fit the ink", fit, 5, 1, {2, 1, 4}, {false, false, false},
         {0, 0, G, 0, 0, 0, 0,  //
          G, 0, G, 0, G, 0, 0,  //
          0, G, G, 0, 0, G, 0,  //
          G, G, G, 0, 0, 0, G,  //
          0, 0, 0, G, 0, 0, 0}},
        {"both", both, 3, 0, {2, 1, 4}, {false, true, true},
         {G, 0, G, 0, G, 0, 0,  //
          0, G, G, 0, 0, G, 0,  //
          G, G, G, 0, 0, 0, G}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSFTFile doc;
        // Three tables of one character each, because the codes are not neighbours; the 'j' is
        // therefore def 0 of table 2.
        doc.AddCharTable('A', 'A');
        doc.AddCharTable(0xC0, 0xC0);
        doc.AddCharTable('j', 'j');
        FakeRenderer renderer;
        const TGlyphSet glyphs = RenderGlyphs(doc, renderer, TChosenFont{}, c.Options);
        EXPECT_EQ(glyphs.Height, c.Height);
        EXPECT_EQ(glyphs.LineTop, c.LineTop);
        EXPECT_EQ(glyphs.LineHeight, 3);
        ASSERT_EQ(glyphs.Glyphs.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(glyphs.Glyphs[i].Width, c.Widths[i]) << i;
            EXPECT_EQ(glyphs.Glyphs[i].Clipped(glyphs.Height), c.Clipped[i]) << i;
        }
        // Needs only the glyph set and an index. The document is not touched until
        // ApplyGlyphMetrics writes the widths and offsets.
        EXPECT_EQ(ComposeStrip(glyphs, G).Pixels, c.Pixels);
        ApplyGlyphMetrics(glyphs, doc);
        // 2 for the 'A' and 1 for U+00C0 put the 'j' at 3 in each of the four cases.
        EXPECT_EQ(doc.Tables.Get(2).Defs.Get(0).XOffset, 3) << "offsets follow the grown cells";
    }
}

TEST(RenderFake, ACharacterTheFaceLacksLeavesItsCellEmptyOrShowsTheBoxWhenAsked) {
    TSFTFile doc;
    doc.AddCharTable('}', 0x81);  // '}', '~' lacking, 0x7F, 0x80, 0x81 lacking without an advance
    FakeRenderer renderer;
    // One document serves both passes, as RenderGlyphs writes nothing into it.
    for (const bool box : {false, true}) {
        TRenderOptions options;
        options.DrawMissingBox = box;
        const TGlyphSet glyphs = RenderGlyphs(doc, renderer, TChosenFont{}, options);
        ASSERT_EQ(glyphs.Glyphs.size(), 5u);
        const std::vector<bool> missing = {false, true, false, false, true};
        for (std::size_t i = 0; i < 5; ++i) {
            const TGlyphRecord& glyph = glyphs.Glyphs[i];
            EXPECT_EQ(glyph.Missing, missing[i]) << i;
            // True when at least one coverage value is not 0.
            const bool inked = std::count(glyph.Coverage.begin(), glyph.Coverage.end(), 0) !=
                               static_cast<std::ptrdiff_t>(glyph.Coverage.size());
            // A present character has ink either way; a lacking one has it only when the box was
            // asked for.
            EXPECT_EQ(inked, !glyph.Missing || box) << i;
        }
        EXPECT_EQ(glyphs.Glyphs[1].Width, 3) << "the face's own advance stays";
        // The space is 32, and 32 % 4 = 0, so the cell is 1 wide instead of vanishing.
        EXPECT_EQ(glyphs.Glyphs[4].Width, FakeSurface::charWidth(U' ')) << "no advance: the space's";
    }
}

TEST(TemplateFont, IsTheRenderedTemplateWithThePaletteStoredWhenAsked) {
    for (const bool include : {false, true}) {
        TTemplateFontRequest request;
        request.TemplateIndex = 5;
        request.Font = TChosenFont{"Some Face", 14, true, false};
        request.Palette = testPalette();
        request.SelectedColor = 9;
        request.IncludePalette = include;
        FakeRenderer renderer;
        const auto made = MakeTemplateFont(request, renderer);
        ASSERT_EQ(renderer.fonts.size(), 1u);
        EXPECT_EQ(renderer.fonts[0], request.Font);

        // The same font is built by hand with a second renderer, which keeps the log of the first
        // one to its single surface.
        auto expected = fromTemplate(5);
        FakeRenderer other;
        ASSERT_TRUE(RenderFont(expected.get(), other, request.Font, request.Palette, 9));
        EXPECT_EQ(made->FileName, "msgfont.sft");
        EXPECT_EQ(made->TemplateIndex, 5);
        EXPECT_EQ(made->Header.Bytes, expected->Header.Bytes);
        const auto got = allDefs(*made);
        const auto want = allDefs(*expected);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i]->XOffset, want[i]->XOffset) << i;
            EXPECT_EQ(got[i]->Width, want[i]->Width) << i;
        }
        ASSERT_EQ(made->Images.Count(), 1);
        EXPECT_EQ(made->Images.Get(0).Pixels, expected->Images.Get(0).Pixels);
        // Without the request the flag keeps whatever the template's own header says, and the
        // palette stays a default one.
        EXPECT_EQ(made->BMHeader.PaletteIncluded(), include ? 2 : expected->BMHeader.PaletteIncluded());
        EXPECT_EQ(made->Palette, include ? testPalette() : TPalette{});
    }
}

TEST(TemplateFont, ComposingKeptGlyphsInAnotherColourDrawsNothing) {
    FakeRenderer renderer;
    // The glyphs are drawn once, with no document and no colour involved; the loop below only
    // reads them.
    const TGlyphSet glyphs = RenderTemplateGlyphs(0, renderer, TChosenFont{});
    const std::size_t drawn = renderer.calls.size();
    ASSERT_EQ(drawn, 11u);
    for (const std::int32_t colour : {255, 9, 7}) {
        TTemplateFontRequest request;
        request.TemplateIndex = 0;
        request.Palette = testPalette();
        request.SelectedColor = colour;
        const auto document = ComposeTemplateFont(request, glyphs);
        // The index that the strip's ink should have, or 0 when the chosen colour leaves the strip
        // blank.
        const std::uint8_t ink = StripInkIndex(request.Palette, colour);
        int inked = 0;
        for (const std::uint8_t pixel : document->Images.Get(0).Pixels) {
            ASSERT_TRUE(pixel == 0 || pixel == ink) << colour;
            inked += pixel != 0;
        }
        EXPECT_EQ(inked > 0, ink != 0) << colour;
    }
    // Three documents were composed and neither log has grown, so a colour change costs no new
    // surface and no new glyphs.
    EXPECT_EQ(renderer.calls.size(), drawn);
    EXPECT_EQ(renderer.fonts.size(), 1u);
}

}  // namespace
}  // namespace kerravel
