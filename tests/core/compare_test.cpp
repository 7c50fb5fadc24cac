// Two fonts compared character by character.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kerravel_compare.h"

namespace kerravel {
namespace {

// A table of 'a'..'c' in cells of 2, 3 and 2 pixels, then one of 'x'; the strip three rows high,
// each cell's pixels its code plus its place, so that every cell differs from every other.
std::unique_ptr<TSFTFile> font(bool xFirst = false) {
    auto made = std::make_unique<TSFTFile>();
    const std::vector<std::pair<std::uint16_t, std::int32_t>> cells = {{'a', 2}, {'b', 3}, {'c', 2}, {'x', 1}};
    std::vector<std::pair<std::uint16_t, std::int32_t>> order = cells;
    // Both orders hold the same four characters with the same pixels. Only the order of the tables
    // and each cell's place in the strip change, so 'a' starts at column 1 here and not at 0.
    if (xFirst) {
        order = {{'x', 1}, {'a', 2}, {'b', 3}, {'c', 2}};
        made->AddCharTable('x', 'x');
        made->AddCharTable('a', 'c');
    } else {
        made->AddCharTable('a', 'c');
        made->AddCharTable('x', 'x');
    }
    TBMImage image;
    // The widths add up to 2 + 3 + 2 + 1 = 8, so the cells fill each row and no pixel keeps the 0
    // assigned below.
    image.Width = 8;
    image.Height = 3;
    image.Pixels.assign(24, 0);
    std::int32_t x = 0;
    for (const auto& [code, width] : order) {
        for (TSFTCharTable table : made->Tables) {
            if (code >= table.FirstChar && code <= table.LastChar) {
                table.Defs.Get(code - table.FirstChar) = TSFTCharDef{x, width};
            }
        }
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t i = 0; i < width; ++i) {
                // Row y of a cell starts at code + 3y: 'a' (97) has 97 98, then 100 101, then 103
                // 104. No value is 0, so every pixel counts as ink.
                image.Pixels[static_cast<std::size_t>(y * 8 + x + i)] = static_cast<std::uint8_t>(code + y * 3 + i);
            }
        }
        x += width;
    }
    made->Images.Add(std::move(image));
    return made;
}

// Rows follow one another without padding, one byte to a pixel, so this fits the 8-bit strips of
// font() and not one widened to 16 bits.
std::uint8_t& pixel(TSFTFile& font, std::int32_t x, std::int32_t y) {
    return font.Images.MutablePixels(0)[static_cast<std::size_t>(y * font.Images.Get(0).Width + x)];
}

TEST(CompareFonts, TheSameFontHasNoDifferences) {
    // Both fonts are gone at the end of this statement, so what the checks below read has to be
    // held by the result itself.
    const TFontComparison same = CompareFonts(*font(), *font());
    EXPECT_TRUE(same.Identical());
    EXPECT_TRUE(same.Header.empty());
    EXPECT_TRUE(same.Characters.empty());
    EXPECT_EQ(same.CharactersA, 4);
    EXPECT_EQ(same.StripHeightB, 3);
}

TEST(CompareFonts, TablesInAnotherOrderDifferAsTablesAndNotCharacterByCharacter) {
    const TFontComparison reordered = CompareFonts(*font(), *font(true));
    EXPECT_FALSE(reordered.Identical());
    EXPECT_TRUE(reordered.TablesDiffer());
    EXPECT_EQ(reordered.TablesB, (std::vector<TTableRange>{{'x', 'x'}, {'a', 'c'}}));
    EXPECT_TRUE(reordered.Characters.empty()) << "each glyph is the same wherever it lies";
    EXPECT_TRUE(reordered.Header.empty());
}

TEST(CompareFonts, EachCharacterThatDiffersSaysHow) {
    auto a = font();
    auto b = font();
    // Column 3 is the middle of 'b', which covers columns 2 to 4. Row 1 is used because it
    // survives the cut to two rows below.
    pixel(*b, 3, 1) = 0;  // in 'b'
    b->Tables.Get(0).Defs.Get(2).Width = 1;  // 'c' loses its last column
    b->Tables.Get(1).Defs.Get(0).XOffset = 6;  // 'x' shows the first column of 'c'
    b->AddCharTable('z', 'z');
    b->Tables.Get(2).Defs.Get(0) = TSFTCharDef{7, 1};
    // Two rows of eight pixels are the first 16 bytes, so the strip loses its last row and the
    // pixel cleared above stays cleared.
    b->Images.Replace(0, TBMImage{8, 2, {b->Images.Get(0).Pixels.begin(), b->Images.Get(0).Pixels.begin() + 16}});
    b->Header.SetHeaderParam2(7);
    b->BMHeader.SetTransparentColor(4);
    b->Header.Bytes[30] = 1;

    const TFontComparison c = CompareFonts(*a, *b);
    EXPECT_FALSE(c.Identical());
    // The lost row is not among the four: the strip heights are reported in fields of their own.
    ASSERT_EQ(c.Header.size(), 4u);
    EXPECT_EQ(c.Header[0].Field, "HeaderParam2");
    EXPECT_EQ(c.Header[0].A, "0");
    EXPECT_EQ(c.Header[0].B, "7");
    EXPECT_EQ(c.Header[1].Field, "NumTables");
    EXPECT_EQ(c.Header[2].Field, "Font header reserved bytes");
    EXPECT_FALSE(c.Header[2].Number);
    EXPECT_EQ(c.Header[3].Field, "TransparentColor");
    EXPECT_EQ(c.StripHeightA - c.StripHeightB, 1);
    EXPECT_EQ(c.CharactersB, 5);

    ASSERT_EQ(c.Characters.size(), 5u);
    // Every character of a strip one row lower has its last row changed; 'b' one pixel more.
    const TCharDifference& ca = c.Characters[0];
    EXPECT_EQ(ca.Code, 'a');
    // 'a' is two pixels wide, so the missing row accounts for both differing pixels and takes its
    // ink from 2 x 3 = 6 to 2 x 2 = 4.
    EXPECT_EQ(ca.PixelsDiffering, 2);
    EXPECT_EQ(ca.InkA, 6);
    EXPECT_EQ(ca.InkB, 4);
    EXPECT_EQ(c.Characters[1].Code, 'b');
    // Three pixels of the lost row and the one cleared in row 1.
    EXPECT_EQ(c.Characters[1].PixelsDiffering, 4);
    const TCharDifference& cc = c.Characters[2];
    EXPECT_EQ(cc.Code, 'c');
    EXPECT_EQ(cc.WidthA, 2);
    EXPECT_EQ(cc.WidthB, 1);
    EXPECT_EQ(c.Characters[3].Code, 'x');
    const TCharDifference& cz = c.Characters[4];
    EXPECT_EQ(cz.Code, 'z');
    EXPECT_FALSE(cz.InA);
    EXPECT_TRUE(cz.InB);
    EXPECT_EQ(cz.WidthB, 1);
}

TEST(CompareFonts, AcrossDepthsInkIsComparedWithInkAndPalettesEntryByEntry) {
    auto a = font();
    auto b = font();
    b->BMHeader.SetBitsPerPixel(16);
    const TBMImageView image = b->Images.Get(0);
    std::vector<std::uint8_t> wide;
    for (const std::uint8_t value : image.Pixels) {
        wide.push_back(value);
        // Each pixel becomes two bytes, 97 turning into 97 and 0x80, while a 0 would stay two zero
        // bytes, so ink stays ink and background stays background.
        wide.push_back(value == 0 ? 0 : 0x80);
    }
    b->Images.Replace(0, TBMImage{image.Width, image.Height, wide});
    const TFontComparison deeper = CompareFonts(*a, *b);
    EXPECT_TRUE(deeper.Characters.empty()) << "the same pixels are ink";
    ASSERT_EQ(deeper.Header.size(), 1u);
    EXPECT_EQ(deeper.Header[0].Field, "BitsPerPixel");

    a->BMHeader.SetPaletteIncluded(2);
    b = font();
    b->BMHeader.SetPaletteIncluded(2);
    // An entry takes three bytes, so this changes the second byte of entry 9 and the next line the
    // first byte of entry 200: two entries in all.
    b->Palette[3 * 9 + 1] = 1;
    b->Palette[3 * 200] = 1;
    const TFontComparison palettes = CompareFonts(*a, *b);
    EXPECT_EQ(palettes.PaletteEntriesDiffering, 2);
    EXPECT_FALSE(palettes.Identical());
}

}  // namespace
}  // namespace kerravel
