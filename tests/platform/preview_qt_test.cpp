// The preview's bitmap bytes as Qt shows them.

#include <gtest/gtest.h>

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QSize>

#include "kerravel_preview.h"
#include "preview_fixtures.h"
#include "preview_qt.h"

using kerravel::TBMImage;
using kerravel::TPalette;
using kerravel::TPreview;
using kerravel::testing::image;
using kerravel::testing::rampPalette;

// Width 5 is not a multiple of four, so a row stride taken as the bare width would shift the
// second row. The indices rise by one per pixel from 1, so pixel (4, 1) holds 1 + 1 * 5 + 4 = 10.
TEST(PreviewToImage, EightBitShowsThePaletteColours) {
    const TPalette palette = rampPalette();
    const QImage img = kerravel::PreviewToImage(kerravel::Preview8Bit(image(5, 2, 1), palette));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 5);
    EXPECT_EQ(img.height(), 2);
    // Pixel (0, 0) holds index 1, pixel (4, 1) index 10.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(palette[3], palette[4], palette[5]));
    // The palette is flat, three bytes per entry, so index 10 starts at 10 * 3 = 30.
    EXPECT_EQ(img.pixelColor(4, 1), QColor(palette[30], palette[31], palette[32]));
}

TEST(PreviewToImage, SixteenBitWhiteShowsShiftedChannels) {
    TBMImage img;
    img.Width = 3;
    img.Height = 2;
    // Two bytes per pixel, low byte first. The top row is 0xFFFF, 0xF800, 0x001F and the bottom
    // row 0x07E0, 0x0000, 0xFFFF.
    img.Pixels = {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0xE0, 0x07, 0x00, 0x00, 0xFF, 0xFF};
    const QImage shown = kerravel::PreviewToImage(kerravel::Preview16Bit(img));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(3, 2));
    // Channels are shifted up without filling the low bits: 31 << 3 = 248 and 63 << 2 = 252, so
    // full white stays short of 255.
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(248, 252, 248));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(248, 0, 0));
    EXPECT_EQ(shown.pixelColor(2, 0), QColor(0, 0, 248));
    EXPECT_EQ(shown.pixelColor(0, 1), QColor(0, 252, 0));
    EXPECT_EQ(shown.pixelColor(2, 1), QColor(248, 252, 248));
}

TEST(PreviewToImage, EmptyPreviewIsANullImage) {
    EXPECT_TRUE(kerravel::PreviewToImage(TPreview{}).isNull());
    TBMImage none;
    EXPECT_TRUE(kerravel::PreviewToImage(kerravel::Preview8Bit(none, rampPalette())).isNull());
}
