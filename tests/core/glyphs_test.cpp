#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerravel_glyphs.h"
#include "render_fixtures.h"

namespace kerravel {
namespace {

TGlyphRecord glyph(std::uint8_t code, std::int32_t width, std::vector<std::uint8_t> coverage) {
    TGlyphRecord record;
    record.Code = code;
    record.Width = width;
    record.Coverage = std::move(coverage);
    return record;
}

// Cells of 2, 0 and 1 pixels on a two-row line.
TGlyphSet smallSet() {
    TGlyphSet set;
    set.Height = 2;
    set.Glyphs.push_back(glyph('a', 2, {9, 0, 0, 255}));
    set.Glyphs.push_back(glyph('b', 0, {}));
    set.Glyphs.push_back(glyph('c', 1, {0, 1}));
    return set;
}

TEST(GlyphCompose, CoverageOfAnyLevelBecomesTheInkIndexCellByCell) {
    struct Case {
        std::uint8_t Ink;
        std::vector<std::uint8_t> Pixels;
    };
    const Case cases[] = {
        {200, {200, 0, 0, 0, 200, 200}},
        {1, {1, 0, 0, 0, 1, 1}},
        {0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const TBMImage image = ComposeStrip(smallSet(), c.Ink);
        EXPECT_EQ(image.Width, 3);
        EXPECT_EQ(image.Height, 2);
        EXPECT_EQ(image.Pixels, c.Pixels) << int{c.Ink};
    }
}

TEST(GlyphCompose, EmptySetKeepsTheLineHeightWithoutPixels) {
    TGlyphSet set;
    set.Height = 17;
    const TBMImage image = ComposeStrip(set, 255);
    EXPECT_EQ(image.Width, 0);
    EXPECT_EQ(image.Height, 17);
    EXPECT_TRUE(image.Pixels.empty());
}

TEST(GlyphCompose, CoverageThatDoesNotFillItsCellIsRefused) {
    TGlyphSet set = smallSet();
    set.Glyphs[2].Coverage.pop_back();
    EXPECT_THROW((void)ComposeStrip(set, 255), EKerravelError);
}

TEST(GlyphCompose, InkIndexIsTheLowByteUnlessItsEntryIsBlack) {
    const TPalette palette = testPalette();
    struct Case {
        std::int32_t Selected;
        std::uint8_t Ink;
    };
    for (const Case& c : {Case{255, 255}, Case{9, 9}, Case{7, 0}, Case{0, 0}, Case{256 + 9, 9}, Case{-1, 255},
                          Case{256 + 7, 0}}) {
        EXPECT_EQ(StripInkIndex(palette, c.Selected), c.Ink) << c.Selected;
    }
}

TEST(GlyphMetrics, OffsetsRunAcrossTablesInStripOrder) {
    TSFTFile doc;
    doc.AddCharTable('a', 'b');
    doc.AddCharTable('c', 'c');
    ApplyGlyphMetrics(smallSet(), doc);
    EXPECT_EQ(doc.Tables.Get(0).Defs.Get(0).XOffset, 0);
    EXPECT_EQ(doc.Tables.Get(0).Defs.Get(0).Width, 2);
    EXPECT_EQ(doc.Tables.Get(0).Defs.Get(1).XOffset, 2);
    EXPECT_EQ(doc.Tables.Get(0).Defs.Get(1).Width, 0);
    EXPECT_EQ(doc.Tables.Get(1).Defs.Get(0).XOffset, 2);
    EXPECT_EQ(doc.Tables.Get(1).Defs.Get(0).Width, 1);
}

TEST(GlyphMetrics, ASetOfAnotherSizeIsRefused) {
    for (const auto& [first, last] : {std::pair{'a', 'a'}, std::pair{'a', 'd'}}) {
        TSFTFile doc;
        doc.AddCharTable(first, last);
        EXPECT_THROW(ApplyGlyphMetrics(smallSet(), doc), EListError) << last;
    }
}

}  // namespace
}  // namespace kerravel
