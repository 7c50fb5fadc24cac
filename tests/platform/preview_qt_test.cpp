// The preview's bitmap bytes as Qt shows them.

#include <gtest/gtest.h>

#include <cstdint>

#include <QColor>
#include <QImage>
#include <QSize>

#include "kerravel_preview.h"
#include "preview_qt.h"

using kerravel::TBMImage;
using kerravel::TPalette;
using kerravel::TPreview;

namespace {

// Pixels 1, 2, 3, ... so that each one shows a palette entry of its own.
TBMImage image(std::int32_t width, std::int32_t height, int bytesPerPixel) {
    TBMImage img;
    img.Width = width;
    img.Height = height;
    const auto count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(bytesPerPixel);
    for (std::size_t i = 0; i < count; ++i) {
        img.Pixels.push_back(static_cast<std::uint8_t>(i + 1));
    }
    return img;
}

TPalette rampPalette() {
    TPalette p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        p[i] = static_cast<std::uint8_t>(i * 5 + 3);
    }
    return p;
}

}  // namespace

TEST(PreviewToImage, EightBitShowsThePaletteColours) {
    const TPalette palette = rampPalette();
    const QImage img = kerravel::PreviewToImage(kerravel::Preview8Bit(image(5, 2, 1), palette));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 5);
    EXPECT_EQ(img.height(), 2);
    // Pixel (0, 0) holds index 1, pixel (4, 1) index 10.
    EXPECT_EQ(img.pixelColor(0, 0), QColor(palette[3], palette[4], palette[5]));
    EXPECT_EQ(img.pixelColor(4, 1), QColor(palette[30], palette[31], palette[32]));
}

TEST(PreviewToImage, SixteenBitWhiteShowsShiftedChannels) {
    TBMImage img;
    img.Width = 3;
    img.Height = 2;
    img.Pixels = {0xFF, 0xFF, 0x00, 0xF8, 0x1F, 0x00, 0xE0, 0x07, 0x00, 0x00, 0xFF, 0xFF};
    const QImage shown = kerravel::PreviewToImage(kerravel::Preview16Bit(img));
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.size(), QSize(3, 2));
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
