// An edited picture of a strip mapped onto the strip's values.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kerravel_strip_image.h"

namespace kerravel {
namespace {

// Entry i is (i, 255 - i, 2i): all different.
TPalette distinctPalette() {
    // The third channel wraps at 256, so entry 128 is (128, 127, 0). The entries still differ,
    // because the first channel is the index itself.
    TPalette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(2 * i);
    }
    return palette;
}

// Packs an entry as 0xRRGGBB, the form that TStripImage::Colours uses: entry 9 is (9, 246, 18),
// which gives 0x09F612.
std::uint32_t colourOf(const TPalette& palette, std::size_t i) {
    return (std::uint32_t{palette[3 * i]} << 16) | (std::uint32_t{palette[3 * i + 1]} << 8) | palette[3 * i + 2];
}

// A strip of 4 x 2 pixels at that depth, all 0.
const TSFTFile& font(int bitsPerPixel) {
    // The two fonts are built on first use and live until the program ends, so the returned
    // references stay valid. They are shared between tests and therefore handed out as const.
    static const auto make = [](int bits) {
        auto made = std::make_unique<TSFTFile>();
        made->BMHeader.SetBitsPerPixel(bits);
        TBMImage image;
        image.Width = 4;
        image.Height = 2;
        // Pixels counts bytes, not pixels: 4 x 2 pixels take 8 bytes at 8 bits and 16 bytes at 16
        // bits.
        image.Pixels.assign(bits == 16 ? 16 : 8, 0);
        made->Images.Add(std::move(image));
        return made;
    };
    static const std::unique_ptr<TSFTFile> eight = make(8);
    static const std::unique_ptr<TSFTFile> sixteen = make(16);
    return bitsPerPixel == 16 ? *sixteen : *eight;
}

// The colours run row by row from the top left, so with a width of 4 the element 5 is the pixel at
// (1, 1).
TStripImage rgbImage(std::vector<std::uint32_t> colours, std::int32_t width = 4, std::int32_t height = 2) {
    TStripImage image;
    image.Width = width;
    image.Height = height;
    image.Colours = std::move(colours);
    return image;
}

// Turns the outcome into text that one EXPECT_EQ can check. An exception of another type is not
// caught here and fails the test.
std::string refusal(const TSFTFile& font, const TStripImage& image, const TPalette& palette) {
    try {
        (void)StripValuesFromImage(font, image, palette);
    } catch (const EKerravelError& error) {
        return error.what();
    }
    return "(taken)";
}

TEST(StripImage, EachKindOfImageBecomesTheStripsValues) {
    const TPalette palette = distinctPalette();
    TStripImage indexed;
    indexed.Width = 4;
    indexed.Height = 2;
    indexed.Indexed = true;
    indexed.Indices = {0, 1, 2, 3, 3, 2, 1, 0};
    indexed.Colours = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};  // nothing like the palette's
    struct Case {
        const char* What;
        int Bits;
        TStripImage Image;
        std::vector<std::uint16_t> Values;
    };
    // The 16-bit values drop the low bits and do not round: 0x070307 becomes 0. In 0x102030 the
    // channels give 0x10 >> 3 = 2, 0x20 >> 2 = 8 and 0x30 >> 3 = 6, which pack to 0x1106. The
    // 8-bit indexed case ignores the image's own colours, and the 8-bit RGB case looks each colour
    // up in the palette.
    const Case cases[] = {
        {"indexed, 8-bit: the indices as they are", 8, indexed, {0, 1, 2, 3, 3, 2, 1, 0}},
        {"indexed, 16-bit: the table's colours in 5-6-5", 16, indexed,
         {0x0000, 0xF800, 0x07E0, 0xFFFF, 0xFFFF, 0x07E0, 0xF800, 0x0000}},
        {"RGB, 8-bit: the palette's indices", 8,
         rgbImage({colourOf(palette, 0), colourOf(palette, 9), colourOf(palette, 255), colourOf(palette, 128),
                   colourOf(palette, 1), colourOf(palette, 2), colourOf(palette, 3), colourOf(palette, 4)}),
         {0, 9, 255, 128, 1, 2, 3, 4}},
        {"RGB, 16-bit: each channel's high bits", 16,
         rgbImage({0xFFFFFF, 0xF8FCF8, 0x070307, 0x080400, 0x102030, 0, 0, 0}),
         {0xFFFF, 0xFFFF, 0x0000, 0x0820, 0x1106, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StripValuesFromImage(font(c.Bits), c.Image, palette), c.Values) << c.What;
    }
}

TEST(StripImage, AColourOfTwoEntriesKeepsTheIndexTheStripHasThereElseTheLowest) {
    // Entry 7 gets the colour of entry 3, so that one colour stands for two indices.
    TPalette palette = distinctPalette();
    for (std::size_t i = 0; i < 3; ++i) {
        palette[3 * 7 + i] = palette[3 * 3 + i];
    }
    TSFTFile strip;
    TBMImage image;
    image.Width = 4;
    image.Height = 2;
    // The values already in the strip settle the tie, so this strip cannot be all 0 like the
    // shared ones.
    image.Pixels = {7, 3, 0, 5, 0, 0, 0, 0};
    strip.Images.Add(std::move(image));
    const std::uint32_t shared = colourOf(palette, 3);
    const auto values = StripValuesFromImage(
        strip, rgbImage({shared, shared, shared, shared, colourOf(palette, 0), colourOf(palette, 0), colourOf(palette, 1),
                         colourOf(palette, 2)}),
        palette);
    // The first two pixels already hold 7 and 3, both of which have the shared colour, so they
    // stay. The next two hold 0 and 5, which do not, so they take the lowest match, 3.
    EXPECT_EQ(values, (std::vector<std::uint16_t>{7, 3, 3, 3, 0, 0, 1, 2}));
}

TEST(StripImage, AnImageOfAnotherSizeOrWithColoursThePaletteLacksIsRefused) {
    const TPalette palette = distinctPalette();
    const std::uint32_t none = 0x0A141E;  // (10, 20, 30) is no entry's colour
    const std::uint32_t ok = colourOf(palette, 0);
    // The size is checked at both depths. Each list has as many colours as its own width and
    // height ask for, so the mismatch with the strip is the one thing wrong.
    EXPECT_EQ(refusal(font(8), rgbImage(std::vector<std::uint32_t>(10, 0), 5, 2), palette),
              "The image is 5 x 2 pixels; the glyph strip of this font is 4 x 2");
    EXPECT_EQ(refusal(font(16), rgbImage(std::vector<std::uint32_t>(12, 0), 4, 3), palette),
              "The image is 4 x 3 pixels; the glyph strip of this font is 4 x 2");
    // Element 7 of a row of 4 is the pixel at (3, 1). A single pixel has its own wording, without
    // "the first at".
    EXPECT_EQ(refusal(font(8), rgbImage({ok, ok, ok, ok, ok, ok, ok, none}), palette),
              "The image has 1 pixel in a colour the palette does not have, at (3, 1) #0A141E");
    // The count is of pixels, not of different colours: six of one and one white make 7. The
    // message lists the first five in row order and leaves out the rest. White is missing from the
    // palette too, as entry 255 is (255, 0, 254).
    EXPECT_EQ(refusal(font(8), rgbImage({none, none, 0xFFFFFF, none, none, none, none, ok}), palette),
              "The image has 7 pixels in colours the palette does not have; the first at (0, 0) #0A141E, "
              "(1, 0) #0A141E, (2, 0) #FFFFFF, (3, 0) #0A141E, (0, 1) #0A141E");
    TStripImage indexed;
    indexed.Width = 4;
    indexed.Height = 2;
    indexed.Indexed = true;
    // Element 5 holds index 2, while the table below has just the entries 0 and 1.
    indexed.Indices = {0, 0, 0, 0, 0, 2, 0, 0};
    indexed.Colours = {0, 0xFFFFFF};
    EXPECT_EQ(refusal(font(16), indexed, palette),
              "The pixel at (1, 1) has index 2, which the image's colour table does not have");
    // The same image passes at 8 bits because its colour table is not needed there; at 16 bits the
    // table supplies the colours.
    EXPECT_EQ(refusal(font(8), indexed, palette), "(taken)") << "8-bit fonts take indices as they are";
}

}  // namespace
}  // namespace kerravel
