// The largest strip Kerravel makes, and the changes that ask for one before they allocate it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_compare.h"
#include "kerravel_edits.h"
#include "kerravel_strip_size.h"

namespace kerravel {
namespace {

std::string refusalOf(std::int64_t width, std::int64_t height, int bytesPerPixel) {
    try {
        CheckStripSize(width, height, bytesPerPixel);
    } catch (const EKerravelError& error) {
        return error.what();
    }
    return std::string();
}

TEST(StripSize, TheLimitIsTheFormatsWidthAndTheBytesCeiling) {
    const std::string tooLarge = " pixels; a strip holds at most 67108864 bytes of pixels)";
    struct Case {
        std::int64_t Width;
        std::int64_t Height;
        int Bytes;
        std::string Refusal;
    };
    const Case cases[] = {
        {kMaxStripBytes, 1, 1, ""},
        {kMaxStripBytes + 1, 1, 1, "The glyph strip of this font would be too large (67108865 x 1" + tooLarge},
        {kMaxStripBytes / 2, 1, 2, ""},
        {kMaxStripBytes / 2 + 1, 1, 2, "The glyph strip of this font would be too large (33554433 x 1" + tooLarge},
        {8, 1000000, 1, ""},
        {100, 1000000, 1, "The glyph strip of this font would be too large (100 x 1000000" + tooLarge},
        {1, std::int64_t{1} << 40, 1, "The glyph strip of this font would be too large (1 x 1099511627776" + tooLarge},
        // No rows, no pixels: as wide as the format holds, and no wider.
        {kMaxStripWidth, 0, 1, ""},
        {kMaxStripWidth + 1, 0, 1,
         "The glyph strip of this font would be 2147483648 pixels wide; the format holds at most 2147483647"},
        {0, 1000000, 2, ""},
        {-5, 3, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(refusalOf(c.Width, c.Height, c.Bytes), c.Refusal) << c.Width << " x " << c.Height << " x " << c.Bytes;
    }
}

// 256 characters of 4 columns in a strip 8 rows high.
std::unique_ptr<TSFTFile> fullFont() {
    auto font = std::make_unique<TSFTFile>();
    font->AddCharTable(0, 255);
    for (std::int32_t i = 0; i < 256; ++i) {
        font->Tables.Get(0).Defs.Get(i) = TSFTCharDef{4 * i, 4};
    }
    font->Images.Add(TBMImage{1024, 8, std::vector<std::uint8_t>(1024 * 8, 3)});
    return font;
}

TEST(StripSize, MetricEditsWideningEveryCellPastTheLimitAreRefused) {
    const auto font = fullFont();
    TGlyphEdits edits;
    for (std::uint16_t code = 0; code < 256; ++code) {
        edits.Metrics[code] = TMetricEdit{TCellSize{4, 8}, kCellWidths.High, 0};
    }
    try {
        (void)ApplyGlyphEdits(*font, edits, 0);
        ADD_FAILURE() << "a strip of 256 x 65535 x 8 pixels was made";
    } catch (const EKerravelError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "The glyph strip of this font would be too large (16776960 x 8 pixels; a strip holds at most "
                  "67108864 bytes of pixels)");
    }
    // Just under the limit the strip is made.
    edits.Metrics.clear();
    for (std::uint16_t code = 0; code < 120; ++code) {
        edits.Metrics[code] = TMetricEdit{TCellSize{4, 8}, kCellWidths.High, 0};
    }
    const auto edited = ApplyGlyphEdits(*font, edits, 0).Document;
    EXPECT_EQ(edited->Images.Get(0).Width, 120 * kCellWidths.High + 136 * 4);
}

// A strip of no rows holds no pixels, however wide it is; taking a character out of it closes the
// gap in the offsets without a mark for each of its 2^31 - 1 columns.
TEST(StripSize, RemovingFromAStripOfNoRowsMovesOffsetsOnly) {
    TSFTFile font;
    font.AddCharTable(65, 68);
    const std::int32_t wide = 1000000000;
    font.Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, wide};
    font.Tables.Get(0).Defs.Get(1) = TSFTCharDef{wide, wide};
    font.Tables.Get(0).Defs.Get(2) = TSFTCharDef{2 * wide, 147483647};
    font.Tables.Get(0).Defs.Get(3) = TSFTCharDef{wide + 10, 5};  // inside B's cell, which goes
    font.Images.Add(TBMImage{static_cast<std::int32_t>(kMaxStripWidth), 0, {}});
    RemoveCharacters(font, {66});
    ASSERT_EQ(font.Tables.Count(), 2);
    const auto def = [&font](std::int32_t table, std::int32_t i) {
        const TSFTCharDef d = font.Tables.Get(table).Defs.Get(i);
        return std::make_pair(d.XOffset, d.Width);
    };
    EXPECT_EQ(def(0, 0), std::make_pair(0, wide));
    // D's columns, which B's cell held too, stay; C moves left of the rest of B's.
    EXPECT_EQ(def(1, 0), std::make_pair(wide + 5, 147483647));
    EXPECT_EQ(def(1, 1), std::make_pair(wide, 5));
    EXPECT_EQ(font.Images.Get(0).Width, wide + 147483647 + 5);
    EXPECT_EQ(font.Images.Get(0).Height, 0);
}

// A cell as wide as the format allows, over a strip of a few columns: only those are compared.
TEST(StripSize, ComparingACellWiderThanItsStripReadsOnlyTheStrip) {
    const auto font = [](std::int32_t offset, std::int32_t width, std::uint8_t ink) {
        auto made = std::make_unique<TSFTFile>();
        made->AddCharTable(65, 65);
        made->Tables.Get(0).Defs.Get(0) = TSFTCharDef{offset, width};
        made->Images.Add(TBMImage{3, 2, {ink, 0, ink, 0, ink, 0}});
        return made;
    };
    struct Case {
        std::int32_t OffsetB;
        std::int32_t WidthB;
        std::uint8_t InkB;
        std::int64_t Differing;
        std::int64_t InkOfB;
    };
    const Case cases[] = {
        {0, 2147483647, 1, 0, 3},
        {0, 2147483647, 2, 3, 3},
        // B's cell starts one column on: 4 pixels against others, A's last column alone.
        {1, 2147483647, 1, 5, 2},
        {1, 1, 1, 4, 1},            // only column 1 of B, rows 0 and 1: 0 and ink
        {-2147483647, 2147483647, 1, 3, 0},
        {3, 2147483647, 1, 3, 0},   // B's cell starts where its strip ends
    };
    const auto a = font(0, 2147483647, 1);
    for (const Case& c : cases) {
        const TFontComparison comparison = CompareFonts(*a, *font(c.OffsetB, c.WidthB, c.InkB));
        const std::string where = std::to_string(c.OffsetB) + ", " + std::to_string(c.WidthB);
        ASSERT_EQ(comparison.Characters.size(), c.Differing == 0 && c.WidthB == 2147483647 ? 0u : 1u) << where;
        if (!comparison.Characters.empty()) {
            EXPECT_EQ(comparison.Characters[0].PixelsDiffering, c.Differing) << where;
            EXPECT_EQ(comparison.Characters[0].InkA, 3) << where;
            EXPECT_EQ(comparison.Characters[0].InkB, c.InkOfB) << where;
        }
    }
}

}  // namespace
}  // namespace kerravel
