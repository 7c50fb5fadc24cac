/*
 * Checks how glyphs with coverage bytes become one strip of palette indices, and how the widths of
 * that strip reach a font's character tables. Small hand-made glyph sets go through ComposeStrip
 * or ComposeGlyphs, and the pixels are compared row by row with expected indices.
 * ApplyGlyphMetrics then turns the widths into running offsets, which have to match the columns of
 * the composed strip. The tables must be added to the font first and hold as many characters as
 * there are glyphs.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerravel_glyphs.h"
#include "render_fixtures.h"

namespace kerravel {
namespace {

// Builds a record without checking it: coverage has to hold width bytes for each row of the set
// the glyph joins, row after row.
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
    // A cell without width has no pixels, so its coverage is empty, yet it still takes up a place
    // in the tables.
    set.Glyphs.push_back(glyph('b', 0, {}));
    set.Glyphs.push_back(glyph('c', 1, {0, 1}));
    return set;
}

// The cells stand side by side, so the first row is made of 9 0 from 'a' and 0 from 'c', and the
// second of 0 255 and 1. Any coverage but zero becomes the ink, even a level of 1.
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
        // The int conversion makes the failure message show a number; a uint8_t would be streamed
        // as a character.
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
    // Leaves 'c' with one byte for a cell of 1 x 2.
    set.Glyphs[2].Coverage.pop_back();
    EXPECT_THROW((void)ComposeStrip(set, 255), EKerravelError);
}

// The selection is cut to its low byte before the palette is asked: 265 becomes 9 and -1 becomes
// 255. Entry 7 counts as black here, so both 7 and 263 fall back to index 0.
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

// The offset runs on from one table to the next. The widths 2, 0 and 1 give the offsets 0, 2 and
// 2; 'b' takes no room, so 'c' in the second table starts at the same column.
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
    // One character and four characters, against three glyphs: too few and too many are both
    // refused.
    for (const auto& [first, last] : {std::pair{'a', 'a'}, std::pair{'a', 'd'}}) {
        TSFTFile doc;
        doc.AddCharTable(first, last);
        EXPECT_THROW(ApplyGlyphMetrics(smallSet(), doc), EListError) << last;
    }
}

// One 3 x 3 glyph, a single full pixel in its middle and some faint coverage at its corner.
TGlyphSet dotSet() {
    TGlyphSet set;
    set.Height = 3;
    set.Glyphs.push_back(glyph('.', 3, {0, 0, 0, 0, 255, 0, 0, 0, 60}));
    return set;
}

// Runs one small glyph through each effect and compares whole images, so a wrong cell size, a
// shifted ink pixel and a wrong index all show up.
TEST(GlyphEffects, ThresholdRampOutlineAndShadowAsIndices) {
    struct Case {
        const char* Name;
        TInkStyle Style;
        std::int32_t Width;
        std::int32_t Height;
        std::vector<std::uint8_t> Pixels;
    };
    TInkStyle threshold;
    // Between the two levels of the glyph: 255 stays ink, the 60 in the corner disappears.
    threshold.Threshold = 128;
    TInkStyle ramp;
    ramp.Ramp = true;
    ramp.RampFirst = 200;
    ramp.RampLast = 203;  // four steps: 60 is in the first, 255 in the last
    // Same four steps with the ends swapped, so faint coverage now gets 203 and full coverage 200.
    TInkStyle down = ramp;
    down.RampFirst = 203;
    down.RampLast = 200;
    TInkStyle outline4;
    outline4.Threshold = 128;
    outline4.Outline = true;
    outline4.OutlineIndex = 7;
    TInkStyle outline8 = outline4;
    outline8.Outline8 = true;
    TInkStyle shadow;
    shadow.Threshold = 128;
    shadow.Shadow = true;
    shadow.ShadowIndex = 5;
    // Positive is right and negative is up. The dot at column 1, row 1 casts its shadow at column
    // 3, row 0; the row added on top moves both down, to rows 2 and 1.
    shadow.ShadowDx = 2;
    shadow.ShadowDy = -1;
    TInkStyle both = outline4;
    both.Shadow = true;
    both.ShadowIndex = 5;  // (1, 1): right and below, where the outline leaves room
    // The outline adds one pixel on each side, 3 x 3 to 5 x 5. A shadow at (1, 1) fits into that
    // margin, so outline and shadow together do not grow the cell further.
    const Case cases[] = {
        {"any trace", TInkStyle{}, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 9}},
        {"threshold", threshold, 3, 3, {0, 0, 0, 0, 9, 0, 0, 0, 0}},
        {"ramp", ramp, 3, 3, {0, 0, 0, 0, 203, 0, 0, 0, 200}},
        {"ramp downwards", down, 3, 3, {0, 0, 0, 0, 200, 0, 0, 0, 203}},
        {"outline 4-connected", outline4, 5, 5,
         {0, 0, 0, 0, 0,  //
          0, 0, 7, 0, 0,  //
          0, 7, 9, 7, 0,  //
          0, 0, 7, 0, 0,  //
          0, 0, 0, 0, 0}},
        {"outline 8-connected", outline8, 5, 5,
         {0, 0, 0, 0, 0,  //
          0, 7, 7, 7, 0,  //
          0, 7, 9, 7, 0,  //
          0, 7, 7, 7, 0,  //
          0, 0, 0, 0, 0}},
        // The cell grows two columns right and a row up for the shadow.
        {"shadow", shadow, 5, 4,
         {0, 0, 0, 0, 0,  //
          0, 0, 0, 5, 0,  //
          0, 9, 0, 0, 0,  //
          0, 0, 0, 0, 0}},
        {"outline and shadow", both, 5, 5,
         {0, 0, 0, 0, 0,  //
          0, 0, 7, 0, 0,  //
          0, 7, 9, 7, 0,  //
          0, 0, 7, 5, 0,  //
          0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The ink index 9 shows in the cases without a ramp; a ramp replaces it by its own
        // indices.
        const TComposedStrip strip = ComposeGlyphs(dotSet(), 9, c.Style);
        EXPECT_EQ(strip.Image.Width, c.Width) << c.Name;
        EXPECT_EQ(strip.Image.Height, c.Height) << c.Name;
        EXPECT_EQ(strip.Widths, std::vector<std::int32_t>{c.Width}) << c.Name;
        EXPECT_EQ(strip.Image.Pixels, c.Pixels) << c.Name;
    }
}

// Real glyph shapes: every outline pixel touches ink and covers none; the shadow is the ink moved
// where nothing else is; the ramp follows coverage; grown cells keep table and strip in agreement.
TEST(GlyphEffects, HoldOnAWholeStripOfShapes) {
    TGlyphSet set;
    set.Height = 4;
    set.Glyphs.push_back(glyph('a', 3, {255, 255, 0, 0, 128, 255, 0, 0, 30, 0, 0, 0}));
    set.Glyphs.push_back(glyph('b', 0, {}));
    set.Glyphs.push_back(glyph('c', 2, {0, 255, 255, 0, 0, 0, 90, 200}));
    TInkStyle style;
    style.Ramp = true;
    style.RampFirst = 100;
    // Eight indices for 256 levels, 32 levels to each: 224 and above reach 107.
    style.RampLast = 107;
    style.Outline = true;
    style.Outline8 = true;
    style.OutlineIndex = 50;
    style.Shadow = true;
    style.ShadowIndex = 60;
    style.ShadowDx = 2;
    style.ShadowDy = 2;
    // The left side grows by 1 and the right by the larger of 1 and 2, so each cell gains three
    // columns: 3, 0 and 2 become 6, 3 and 5. The height gains 1 above and 2 below, 4 to 7.
    const TComposedStrip strip = ComposeGlyphs(set, 1, style);
    // Outline one column left, shadow two right; one row up, two down.
    EXPECT_EQ(strip.Widths, (std::vector<std::int32_t>{6, 3, 5}));
    ASSERT_EQ(strip.Image.Width, 14);
    ASSERT_EQ(strip.Image.Height, 7);
    TSFTFile doc;
    doc.AddCharTable('a', 'c');
    // Takes the grown widths, not those of the set. The last character then starts at 6 + 3 = 9
    // and ends at 14, the width of the strip.
    ApplyGlyphMetrics(strip.Widths, doc);
    EXPECT_EQ(doc.Tables.Get(0).Defs.Get(2).XOffset + doc.Tables.Get(0).Defs.Get(2).Width, strip.Image.Width);

    const auto at = [&](std::int32_t x, std::int32_t y) {
        return strip.Image.Pixels[static_cast<std::size_t>(y * strip.Image.Width + x)];
    };
    std::int32_t cellLeft = 0;
    for (std::size_t g = 0; g < set.Glyphs.size(); ++g) {
        const TGlyphRecord& record = set.Glyphs[g];
        // Answers false outside the cell, so the neighbour and shadow lookups below can ask for
        // positions beyond the edges.
        const auto ink = [&](std::int32_t x, std::int32_t y) {  // in the glyph's own cell
            return x >= 0 && y >= 0 && x < record.Width && y < 4 &&
                   record.Coverage[static_cast<std::size_t>(y * record.Width + x)] != 0;
        };
        for (std::int32_t y = 0; y < 7; ++y) {
            for (std::int32_t x = 0; x < strip.Widths[g]; ++x) {
                // Undoes the column and the row that the outline added, so (1, 1) in the grown
                // cell is (0, 0) in the glyph.
                const std::int32_t gx = x - 1;
                const std::int32_t gy = y - 1;
                const std::uint8_t value = at(cellLeft + x, y);
                bool touches = false;
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1; ++dx) {
                        // Looks at the eight neighbours and leaves out the pixel itself, which the
                        // 8-connected outline also does.
                        touches = touches || ((dx != 0 || dy != 0) && ink(gx + dx, gy + dy));
                    }
                }
                SCOPED_TRACE("glyph " + std::to_string(g) + " at " + std::to_string(x) + "," + std::to_string(y));
                // The branches follow the order of precedence: ink covers the outline, the outline
                // covers the shadow, and the rest stays 0.
                if (ink(gx, gy)) {
                    const std::uint8_t level = record.Coverage[static_cast<std::size_t>(gy * record.Width + gx)];
                    ASSERT_GE(value, 100);
                    ASSERT_LE(value, 107);
                    EXPECT_EQ(value == 107, level > 223) << "only near-full coverage is full ink";
                } else if (value == 50) {
                    EXPECT_TRUE(touches);
                } else if (value == 60) {
                    // A shadow pixel next to ink would have been taken by the outline, so here it
                    // must touch none and have ink two columns left and two rows up.
                    EXPECT_FALSE(touches);
                    EXPECT_TRUE(ink(gx - 2, gy - 2));
                } else {
                    // A pixel left at 0 must have had no claim from either effect.
                    ASSERT_EQ(value, 0);
                    EXPECT_FALSE(touches);
                    EXPECT_FALSE(ink(gx - 2, gy - 2));
                }
            }
        }
        // Moves on by the grown width, so the next glyph is read from its own columns.
        cellLeft += strip.Widths[g];
    }
}

}  // namespace
}  // namespace kerravel
