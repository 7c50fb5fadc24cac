// Edited pictures of a strip read through Qt's image readers, and the export-import round trip.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>

#include "kerravel_preview.h"
#include "kerravel_strip_image.h"
#include "lec_test_support.h"
#include "palette_fixtures.h"
#include "preview_fixtures.h"
#include "strip_image_qt.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TTempDir;
using testing::WriteAll;

// A font of one table whose strip is 5 x 3 pixels, each byte differing from its neighbours.
std::unique_ptr<TSFTFile> patternFont(int bitsPerPixel) {
    auto font = std::make_unique<TSFTFile>();
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    font->AddCharTable('a', 'b');
    // The cells adjoin: the first covers columns 0 and 1, the second columns 2 to 4, which
    // together make the strip's width of 5.
    font->Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, 2};
    font->Tables.Get(0).Defs.Get(1) = TSFTCharDef{2, 3};
    // The last argument is 2 for 16 bits per pixel and 1 for 8, and has to agree with the depth
    // set in the header above.
    font->Images.Add(testing::image(5, 3, bitsPerPixel == 16 ? 2 : 1));
    return font;
}

TEST(StripImageQt, AnExportFollowedByAnImportGivesTheSameBytes) {
    const TPalette palette = testing::rampPalette();
    for (const int bits : {8, 16}) {
        TTempDir dir;
        patternFont(bits)->SaveToFile(dir.File("a.sft"));
        // The font under test is the one loaded from the file, so a.sft is what every later save
        // is compared with.
        const auto font = TSFTFile::CreateFromFile(dir.File("a.sft"));
        ExportBitmap(*BuildPreview(font.get(), palette), dir.File("a.bmp"));

        const TStripImage image = ReadStripImage(dir.File("a.bmp"));
        EXPECT_EQ(image.Indexed, bits == 8) << "an 8-bit BMP comes with its indices";
        // The pixels are cleared so that only the import can bring them back; otherwise an import
        // that did nothing would pass.
        std::fill_n(font->Images.MutablePixels(0), font->Images.Get(0).Pixels.size(), 0);
        ImportStripImage(*font, image, palette);
        font->SaveToFile(dir.File("b.sft"));
        EXPECT_EQ(ReadAll(dir.File("b.sft")), ReadAll(dir.File("a.sft"))) << bits;

        // The same picture saved as RGB by another program comes back the same too.
        QImage rgb(QString::fromStdString(dir.File("a.bmp")));
        // Converting to RGB32 drops the colour table, so for the 8-bit font the import has only
        // colours to go by and must find each pixel's index through the palette.
        ASSERT_TRUE(rgb.convertToFormat(QImage::Format_RGB32).save(QString::fromStdString(dir.File("rgb.png"))));
        // Cleared again, or the pixels of the first import would hide a failure of the second.
        std::fill_n(font->Images.MutablePixels(0), font->Images.Get(0).Pixels.size(), 0);
        ImportStripImage(*font, ReadStripImage(dir.File("rgb.png")), palette);
        font->SaveToFile(dir.File("c.sft"));
        EXPECT_EQ(ReadAll(dir.File("c.sft")), ReadAll(dir.File("a.sft"))) << bits;
    }
}

TEST(StripImageQt, EachKindOfFileComesWithItsIndicesOrColours) {
    TTempDir dir;
    const auto path = [&](const char* name) { return QString::fromStdString(dir.File(name)); };
    QImage indexed(3, 2, QImage::Format_Indexed8);
    indexed.setColorCount(3);
    indexed.setColor(0, qRgb(0, 0, 0));
    indexed.setColor(1, qRgb(255, 0, 0));
    indexed.setColor(2, qRgb(1, 2, 3));
    // Index 2 everywhere but at column 1 of row 1, which is entry 1 * 3 + 1 = 4 of the expected
    // indices.
    indexed.fill(2);
    indexed.setPixel(1, 1, 1);
    ASSERT_TRUE(indexed.save(path("palette.png")));
    QImage mono(3, 2, QImage::Format_Mono);
    mono.setColorCount(2);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(9, 9, 9));
    mono.fill(0);
    // Column 2 of row 0 is entry 2. One-bit pixels are expected back as one index per byte, like
    // those of the 8-bit picture.
    mono.setPixel(2, 0, 1);
    ASSERT_TRUE(mono.save(path("mono.png")));
    QImage rgb(3, 2, QImage::Format_RGB32);
    rgb.fill(qRgb(10, 20, 30));
    rgb.setPixel(0, 1, qRgb(200, 100, 50));
    ASSERT_TRUE(rgb.save(path("rgb.png")));
    ASSERT_TRUE(rgb.save(path("rgb24.bmp")));
    QImage alpha(3, 2, QImage::Format_ARGB32);
    alpha.fill(qRgba(10, 20, 30, 255));
    // An alpha of 90 must leave the colour alone: the expected value is the plain 200, 100, 50,
    // neither blended nor scaled.
    alpha.setPixel(0, 1, qRgba(200, 100, 50, 90));
    ASSERT_TRUE(alpha.save(path("alpha.png")));
    // Byte 28 of a BMP is the low byte of its bits per pixel. This makes sure that Qt really wrote
    // a 24-bit file, so that case tests what its name says.
    EXPECT_EQ(ReadAll(dir.File("rgb24.bmp"))[28], 24);
    // Qt writes no 32-bit BMP: one by hand, rows bottom-up in blue, green, red and a fourth byte.
    testing::TByteBuilder bmp;
    // The pixels start after 14 + 40 = 54 bytes of headers and take 3 * 2 * 4 = 24 bytes; rows of
    // four-byte pixels need no padding. The 16 zero bytes complete the second header.
    bmp.U16(0x4D42).I32(54 + 24).I32(0).I32(54).I32(40).I32(3).I32(2).U16(1).U16(32).I32(0).I32(24).Fill(16, 0);
    // The bottom row comes first, so 50, 100, 200 is the pixel at column 0 of row 1, the one that
    // differs. Its fourth byte is zero and must not affect the colour.
    bmp.Append({50, 100, 200, 0, 30, 20, 10, 0, 30, 20, 10, 0});
    bmp.Append({30, 20, 10, 0, 30, 20, 10, 0, 30, 20, 10, 0});
    WriteAll(dir.File("rgb32.bmp"), bmp.Data);

    // One 0xRRGGBB value per pixel, top row first: 10, 20, 30 is 0x0A141E, and entry 3, the start
    // of the second row, is 200, 100, 50 or 0xC86432.
    const std::vector<std::uint32_t> colours = {0x0A141E, 0x0A141E, 0x0A141E, 0xC86432, 0x0A141E, 0x0A141E};
    struct Case {
        const char* Name;
        bool Indexed;
        std::vector<std::uint8_t> Indices;
        std::vector<std::uint32_t> Colours;
    };
    // For an indexed picture Colours is its colour table, as long as the table in the file; for
    // the others it holds one colour per pixel and Indices stays empty.
    const Case cases[] = {
        {"palette.png", true, {2, 2, 2, 2, 1, 2}, {0x000000, 0xFF0000, 0x010203}},
        {"mono.png", true, {0, 0, 1, 0, 0, 0}, {0x000000, 0x090909}},
        {"rgb.png", false, {}, colours},
        {"rgb24.bmp", false, {}, colours},
        {"alpha.png", false, {}, colours},
        {"rgb32.bmp", false, {}, colours},
    };
    for (const Case& c : cases) {
        const TStripImage image = ReadStripImage(dir.File(c.Name));
        EXPECT_EQ(image.Width, 3) << c.Name;
        EXPECT_EQ(image.Height, 2) << c.Name;
        EXPECT_EQ(image.Indexed, c.Indexed) << c.Name;
        EXPECT_EQ(image.Indices, c.Indices) << c.Name;
        EXPECT_EQ(image.Colours, c.Colours) << c.Name;
    }
}

TEST(StripImageQt, AFileCutShortOrOfAnotherKindIsRefusedWithItsName) {
    TTempDir dir;
    const TPalette palette = testing::rampPalette();
    ExportBitmap(Preview8Bit(testing::image(5, 3, 1), palette), dir.File("whole.bmp"));
    testing::TBytes bytes = ReadAll(dir.File("whole.bmp"));
    // A row of five one-byte pixels is padded to eight bytes in a BMP, so the three bytes cut off
    // are only the padding of the last stored row. The file is refused even so.
    bytes.resize(bytes.size() - 3);
    WriteAll(dir.File("short.bmp"), bytes);
    WriteAll(dir.File("notes.png"), testing::TBytes{'h', 'e', 'l', 'l', 'o'});
    // Despite the variable's name this is saved as PPM: an intact picture that Qt can write,
    // refused for its kind and not for damage.
    QImage gif(2, 2, QImage::Format_RGB32);
    gif.fill(Qt::white);
    ASSERT_TRUE(gif.save(QString::fromStdString(dir.File("picture.ppm")), "PPM"));

    struct Case {
        const char* Name;
        const char* Message;
    };
    // The messages give the bare file name, without the temporary folder that is part of the path
    // passed in.
    for (const Case& c : {Case{"short.bmp", "Read beyond end of file"},
                          Case{"notes.png", "notes.png is neither a BMP nor a PNG image"},
                          Case{"picture.ppm", "picture.ppm is neither a BMP nor a PNG image"},
                          Case{"missing.png", "Cannot open missing.png"}}) {
        try {
            (void)ReadStripImage(dir.File(c.Name));
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
        }
    }
    // A file that cannot be opened has an exception type of its own, which the loop above does not
    // tell apart from the base type.
    EXPECT_THROW((void)ReadStripImage(dir.File("missing.png")), ECannotOpen);
    // The uncut file gives its 5 * 3 = 15 indices, so the refusal of short.bmp comes from the cut
    // alone.
    EXPECT_EQ(ReadStripImage(dir.File("whole.bmp")).Indices.size(), 15u);
}

// Told the strip's size, the reader refuses an image of another before decoding it: the PNG below
// holds none of the pixels its header announces, so a decoder would fail on it with another message.
TEST(StripImageQt, AnImageOfAnotherSizeIsRefusedBeforeItIsDecoded) {
    TTempDir dir;
    using testing::U32BE;
    testing::TByteBuilder header;
    // The inner call appends the width and returns the builder, to which the outer one appends the
    // height. Then come the bit depth 8 and colour type 3, a palette image, which is why a PLTE
    // chunk follows below.
    U32BE(U32BE(header, 5600), 5600).U8(8).U8(3).U8(0).U8(0).U8(0);
    WriteAll(dir.File("huge.png"), testing::TByteBuilder()
                                       .U8(137)
                                       .Text("PNG\r\n\x1a\n")
                                       .Append(testing::PngChunk("IHDR", header.Data))
                                       .Append(testing::PngChunk("PLTE", {0, 0, 0}))
                                       .Append(testing::PngChunk("IDAT", {0x78, 0x9C, 0x03, 0x00}))
                                       .Append(testing::PngChunk("IEND", {}))
                                       .Data);
    // A top-down bitmap, whose header gives its height as a negative number, of 5 x 2 pixels.
    testing::TByteBuilder bmp;
    // The size adds 54 bytes of headers, 256 colours of four bytes and two rows of 5 pixels padded
    // to 8. The height is stored as -2, and the message must still say 5 x 2.
    bmp.U16(0x4D42).I32(54 + 1024 + 16).I32(0).I32(54 + 1024).I32(40).I32(5).I32(-2).U16(1).U16(8).I32(0).I32(16);
    bmp.Fill(16, 0).Fill(1024, 0).Fill(16, 1);
    WriteAll(dir.File("top-down.bmp"), bmp.Data);
    ExportBitmap(Preview8Bit(testing::image(5, 3, 1), testing::rampPalette()), dir.File("whole.bmp"));

    // Both files below differ from this size: the PNG in width and height, the bitmap in height
    // alone.
    const TStripSize strip{5, 3};
    struct Case {
        const char* Name;
        const char* Message;
    };
    for (const Case& c : {Case{"huge.png", "The image is 5600 x 5600 pixels; the glyph strip of this font is 5 x 3"},
                          Case{"top-down.bmp", "The image is 5 x 2 pixels; the glyph strip of this font is 5 x 3"}}) {
        try {
            (void)ReadStripImage(dir.File(c.Name), strip);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const EKerravelError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Name;
        }
    }
    // Without the strip's size the same file is decoded, and fails as a decoder fails.
    EXPECT_THROW((void)ReadStripImage(dir.File("huge.png")), EKerravelError);
    // With no size to meet, the same bitmap is accepted, and its height comes back as a positive
    // 2.
    EXPECT_EQ(ReadStripImage(dir.File("top-down.bmp")).Height, 2);
    // An image of the right size passes the check and is decoded in full.
    EXPECT_EQ(ReadStripImage(dir.File("whole.bmp"), strip).Indices.size(), 15u);
}

}  // namespace
}  // namespace kerravel
