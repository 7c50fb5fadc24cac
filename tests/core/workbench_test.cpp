// The workbench's arithmetic without a window: zoom steps, cells under a column, the shown
// picture's pixels as colours, the status bar's texts and the baseline.

#include <gtest/gtest.h>

#include <vector>

#include "kerravel_preview.h"
#include "kerravel_workbench.h"
#include "preview_fixtures.h"

namespace kerravel {
namespace {

using testing::image;
using testing::rampPalette;

// A font whose definitions are given as (code, offset, width) in one table per run of codes.
std::unique_ptr<TSFTFile> fontWith(std::int32_t first, const std::vector<std::pair<std::int32_t, std::int32_t>>& cells) {
    auto font = std::make_unique<TSFTFile>();
    // The last code is inclusive: six cells from 65 on make a table of the codes 65 to 70.
    font->AddCharTable(first, first + static_cast<std::int32_t>(cells.size()) - 1);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        font->Tables.Get(0).Defs.Get(static_cast<std::int32_t>(i)) = TSFTCharDef{cells[i].first, cells[i].second};
    }
    return font;
}

TEST(ZoomTest, StepsStayWithinOneToSixteen) {
    const struct {
        // A zoom out of range is brought into it before the step: 0 counts as 1, so zooming in
        // gives 2, and 40 counts as 16, so zooming out gives 15.
        std::int32_t Zoom, In, Out, Clamped;
    } cases[] = {{1, 2, 1, 1}, {2, 3, 1, 2}, {8, 9, 7, 8}, {15, 16, 14, 15}, {16, 16, 15, 16}, {0, 2, 1, 1},
                 {-5, 2, 1, 1},  {40, 16, 15, 16}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomedIn(c.Zoom), c.In) << c.Zoom;
        EXPECT_EQ(ZoomedOut(c.Zoom), c.Out) << c.Zoom;
        EXPECT_EQ(ClampZoom(c.Zoom), c.Clamped) << c.Zoom;
    }
}

TEST(ZoomTest, AWideStripLimitsTheZoomToScrollPositionsThatFit) {
    // The size multiplied by the zoom must fit a signed 32-bit number. 200 000 000 * 10 does and *
    // 11 does not, while 40 000 000 still fits at the full 16. An empty strip sets no limit.
    EXPECT_EQ(MaxZoomFor(0, 0), 16);
    EXPECT_EQ(MaxZoomFor(30000, 300), 16);
    EXPECT_EQ(MaxZoomFor(40000000, 1), 16);
    EXPECT_EQ(MaxZoomFor(200000000, 1), 10);  // 2 147 483 647 / 200 000 000
    EXPECT_EQ(MaxZoomFor(2147483647, 1), 1);
}

TEST(ZoomTest, ThePointUnderTheAnchorStaysPut) {
    const struct {
        std::int64_t Scroll;
        std::int32_t Anchor, From, To;
    } cases[] = {{0, 0, 1, 8}, {0, 100, 1, 8}, {800, 300, 8, 16}, {12345, 640, 3, 2}, {5, 400, 16, 1}};
    for (const auto& c : cases) {
        // For scroll 800, anchor 300 and zoom 8 this is 1100 / 8, pixel 137. At zoom 16 that pixel
        // starts at 2192, so the new scroll has to lie between 1892 and 1907.
        const std::int64_t before = PixelUnder(c.Scroll, c.Anchor, c.From);
        const std::int64_t after = PixelUnder(ScrollAfterZoom(c.Scroll, c.Anchor, c.From, c.To), c.Anchor, c.To);
        // A scroll held at 0 cannot keep the point in place. For (5, 400, 16, 1) pixel 25 would
        // need a scroll of -375, so such cases are left out of the comparison.
        if (ScrollAfterZoom(c.Scroll, c.Anchor, c.From, c.To) > 0) {
            EXPECT_EQ(after, before) << c.Scroll << " at " << c.Anchor << ", " << c.From << " to " << c.To;
        }
    }
    // Zooming out near the left edge cannot scroll before the picture's start.
    EXPECT_EQ(ScrollAfterZoom(5, 400, 16, 1), 0);
}

TEST(ZoomTest, PixelsUnderAPositionRoundDown) {
    EXPECT_EQ(PixelUnder(0, 0, 8), 0);
    EXPECT_EQ(PixelUnder(0, 7, 8), 0);
    EXPECT_EQ(PixelUnder(0, 8, 8), 1);
    // Scroll and position are added before dividing: (16 + 3) / 8 is 2.
    EXPECT_EQ(PixelUnder(16, 3, 8), 2);
    // C++ division rounds towards zero and would give pixel 0 here, making a position left of the
    // picture look like its first column.
    EXPECT_EQ(PixelUnder(0, -1, 8), -1);
    EXPECT_EQ(PixelUnder(0, -9, 8), -2);
}

TEST(ZoomTest, WheelTurnsAddUpToWholeSteps) {
    // One object takes all the turns, so the order matters: a step is 120 units and the remainder
    // is carried over. 60 and 30 give nothing until another 30 completes the step, and -119 waits
    // for the -1.
    TWheelSteps wheel;
    EXPECT_EQ(wheel.Add(120), 1);
    EXPECT_EQ(wheel.Add(-240), -2);
    EXPECT_EQ(wheel.Add(60), 0);
    EXPECT_EQ(wheel.Add(30), 0);
    EXPECT_EQ(wheel.Add(30), 1);
    EXPECT_EQ(wheel.Add(-119), 0);
    EXPECT_EQ(wheel.Add(-1), -1);
}

TEST(StripCellsTest, FindsTheCellUnderAColumnAsTheTableRecordsIt) {
    // Adjacent cells, a gap, one of width 0, a negative width and one overlapping another.
    const auto font = fontWith(65, {{0, 3}, {3, 2}, {8, 4}, {12, 0}, {13, -2}, {10, 5}});
    // Cell 2 covers columns 8 to 11 and cell 5 covers 10 to 14; where they overlap, at 10 and 11,
    // the later cell is found. Cells 3 and 4 have no positive width and are found under no column.
    const TStripCells cells(*font);
    ASSERT_EQ(cells.Cells().size(), 6U);
    EXPECT_EQ(cells.Cells()[1].Code, 66);
    EXPECT_EQ(cells.Cells()[1].Ref, (TCharRef{0, 1}));
    const struct {
        std::int64_t X;
        std::int32_t Cell;
    } cases[] = {{-1, -1}, {0, 0}, {2, 0}, {3, 1}, {4, 1}, {5, -1}, {7, -1}, {8, 2},
                 {9, 2},   {10, 5}, {11, 5}, {12, 5}, {14, 5}, {15, -1}, {1000, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(cells.At(c.X), c.Cell) << "column " << c.X;
    }
    // The starts and ends of the cells with a positive width, sorted and without repeats: 3 both
    // ends cell 0 and starts cell 1. The 13 and 11 of the negative width are absent.
    EXPECT_EQ(cells.Edges(), (std::vector<std::int64_t>{0, 3, 5, 8, 10, 12, 15}));
    // Looking up by reference works for a cell that covers no column: this is the one of width -2.
    EXPECT_EQ(cells.Find({0, 4}), 4);
    EXPECT_EQ(cells.Find({1, 0}), -1);
    EXPECT_EQ(cells.FindCode(67), 2);
    EXPECT_EQ(cells.FindCode(64), -1);
}

TEST(StripCellsTest, TablesFollowOneAnotherInStripOrder) {
    TSFTFile font;
    font.AddCharTable(48, 49);
    font.AddCharTable(65, 65);
    font.AddCharTable(48, 48);  // a code in two tables: the first is the one found
    const TStripCells cells(font);
    ASSERT_EQ(cells.Cells().size(), 4U);
    EXPECT_EQ(cells.Cells()[2].Code, 65);
    // A reference is the table and the position in it, while the cell index runs on through the
    // tables, so cell 2 is position 0 of table 1.
    EXPECT_EQ(cells.Cells()[2].Ref, (TCharRef{1, 0}));
    EXPECT_EQ(cells.Cells()[3].Ref, (TCharRef{2, 0}));
    EXPECT_EQ(cells.FindCode(48), 0);
}

TEST(PixelSourceTest, APreviewGivesTheImagesPixelsInItsOwnColours) {
    // Widths 1 and 5 are no multiples of four and 8 is one, so rows that need padding to four
    // bytes, as in a Windows bitmap, are tried beside rows that need none.
    for (const std::int32_t width : {1, 5, 8}) {
        const TBMImage strip = image(width, 3, 1);
        const TPalette palette = rampPalette();
        const TPreview picture = Preview8Bit(strip, palette);
        const TPixelSource source = PixelSourceOf(picture);
        ASSERT_FALSE(source.Empty()) << width;
        std::vector<std::uint32_t> colours(static_cast<std::size_t>(width * 3));
        // The arguments after the source are the left and top pixel, the width and height, the
        // destination, its row length in pixels and the colour for pixels outside the picture.
        PixelColours(source, 0, 0, width, 3, colours.data(), width, 0);
        for (std::int32_t y = 0; y < 3; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint8_t index = strip.Pixels[static_cast<std::size_t>(y * width + x)];
                EXPECT_EQ(colours[static_cast<std::size_t>(y * width + x)], PaletteColour(palette, index))
                    << width << ": " << x << "," << y;
                const auto pixel = PixelAt(source, x, y);
                ASSERT_TRUE(pixel);
                EXPECT_EQ(pixel->Value, index);
            }
        }
    }
}

TEST(PixelSourceTest, SixteenBitPixelsAreShiftedFiveSixFive) {
    TBMImage strip;
    strip.Width = 3;
    strip.Height = 1;
    // Two bytes a pixel, low byte first: 0x00, 0xF8 is 0xF800, the five red bits set.
    strip.Pixels = {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00};  // white, red, blue
    const TPreview picture = Preview16Bit(strip);  // the source points into it
    const TPixelSource source = PixelSourceOf(picture);
    ASSERT_FALSE(source.Empty());
    // The shift leaves the low bits zero: 31 << 3 is 0xF8 and 63 << 2 is 0xFC, so full white does
    // not become 0xFFFFFF.
    EXPECT_EQ(PixelAt(source, 0, 0)->Colour, 0xFFF8FCF8U);
    EXPECT_EQ(PixelAt(source, 1, 0)->Colour, 0xFFF80000U);
    EXPECT_EQ(PixelAt(source, 2, 0)->Colour, 0xFF0000F8U);
    EXPECT_EQ(PixelAt(source, 1, 0)->Value, 0xF800);
    EXPECT_EQ(PixelText(16, *PixelAt(source, 1, 0)), "0xF800 (248, 0, 0)");
}

TEST(PixelSourceTest, OutsideThePictureAndShortPreviewsGiveNothing) {
    const TPreview picture = Preview8Bit(image(4, 2, 1), rampPalette());
    const TPixelSource source = PixelSourceOf(picture);
    EXPECT_FALSE(PixelAt(source, -1, 0));
    EXPECT_FALSE(PixelAt(source, 4, 0));
    EXPECT_FALSE(PixelAt(source, 0, 2));
    std::vector<std::uint32_t> colours(4, 0);
    // The 2 by 2 block starts at the last pixel of the 4 by 2 picture, so only its first pixel
    // lies inside; the others take the fill colour.
    PixelColours(source, 3, 1, 2, 2, colours.data(), 2, 0x12345678U);
    EXPECT_EQ(colours[0], PaletteColour(rampPalette(), 8));
    EXPECT_EQ(colours[1], 0x12345678U);
    EXPECT_EQ(colours[2], 0x12345678U);

    TPreview cut = picture;
    // With even one byte missing the source is empty as a whole, so no pixel can be asked for
    // beyond the bytes held.
    cut.Bytes.resize(cut.Bytes.size() - 1);
    EXPECT_TRUE(PixelSourceOf(cut).Empty());
    TPreview none;
    EXPECT_TRUE(PixelSourceOf(none).Empty());
}

TEST(StatusTextTest, TheHoverReadoutNamesTheCharacterAndThePixel) {
    const auto font = fontWith(65, {{0, 2}, {2, 2}});
    const TStripCells cells(*font);
    TBMImage strip = image(4, 3, 1);
    TPalette palette{};
    // A palette entry is three bytes, red, green and blue, so index 7 starts at byte 21.
    palette[3 * 7] = 10;
    palette[3 * 7 + 1] = 20;
    palette[3 * 7 + 2] = 30;
    const TPreview picture = Preview8Bit(strip, palette);
    const TPixelSource source = PixelSourceOf(picture);
    // Pixel (2, 1) holds 7: the first of B's columns.
    EXPECT_EQ(HoverText(cells, source, 2, 1), "66 B, X offset 2, width 2 | pixel 2, 1: index 7 (10, 20, 30)");
    // With B one column wide, column 3 belongs to no cell. The pixel part of the text does not
    // depend on the cells and stays.
    font->Tables.Get(0).Defs.Get(1).Width = 1;
    EXPECT_EQ(HoverText(TStripCells(*font), source, 3, 0), "No character | pixel 3, 0: index 4 (0, 0, 0)");
    // Without a code page given, byte 128 is the euro sign, written here as its three UTF-8 bytes.
    EXPECT_EQ(CharacterText(128), "128 \xE2\x82\xAC");
    // The character is the code page's; a byte the page leaves undefined shows the code alone.
    EXPECT_EQ(CharacterText(192, 1251), "192 \xD0\x90");
    EXPECT_EQ(CharacterText(0xAA, 1253), "170");
    EXPECT_EQ(SelectedColourText(palette, 7), "Colour 7 selected: 10, 20, 30");
    EXPECT_EQ(PaletteEntryText(palette, 7), "Index 7: 10, 20, 30");
}

TEST(BaselineTest, CapitalsAndDigitsStandOnTheRowBelowTheirInk) {
    // Five columns of 6 rows: A and B end at row 3, the digit 4 below them at row 5 (a descender
    // the majority outvotes), the lower-case g would reach row 5 but does not count.
    TSFTFile font;
    font.AddCharTable(65, 66);
    font.AddCharTable(52, 52);
    font.AddCharTable(103, 103);
    for (std::int32_t i = 0; i < 2; ++i) {
        font.Tables.Get(0).Defs.Get(i) = TSFTCharDef{i, 1};
    }
    font.Tables.Get(1).Defs.Get(0) = TSFTCharDef{2, 1};
    font.Tables.Get(2).Defs.Get(0) = TSFTCharDef{3, 2};
    TBMImage strip;
    strip.Width = 5;
    strip.Height = 6;
    strip.Pixels.assign(30, 0);
    auto ink = [&strip](int x, int y) { strip.Pixels[static_cast<std::size_t>(y * 5 + x)] = 9; };
    ink(0, 1), ink(0, 3), ink(1, 3), ink(2, 5), ink(3, 5), ink(4, 2);
    font.Images.Add(std::move(strip));
    // The last ink row is 3 for A and B and 5 for the digit. Two against one choose row 3, and the
    // baseline is the row below it.
    EXPECT_EQ(EstimateBaseline(font, TStripCells(font)), 4);

    // Ink is whatever is not the transparent colour: on a ground of 5, the 5s are ink until 5 is
    // the transparent colour.
    std::uint8_t* pixels = font.Images.MutablePixels(0);
    for (std::size_t i = 0; i < font.Images.Get(0).Pixels.size(); ++i) {
        pixels[i] = pixels[i] == 0 ? 5 : pixels[i];
    }
    // With 0 still transparent, the ground of 5s is ink down to row 5 in each column, which moves
    // the baseline to 6.
    EXPECT_EQ(EstimateBaseline(font, TStripCells(font)), 6);
    font.BMHeader.SetTransparentColor(5);
    EXPECT_EQ(EstimateBaseline(font, TStripCells(font)), 4);
    // A font without characters or images gives no estimate rather than a baseline of 0.
    TSFTFile empty;
    EXPECT_FALSE(EstimateBaseline(empty, TStripCells(empty)));
}

}  // namespace
}  // namespace kerravel
