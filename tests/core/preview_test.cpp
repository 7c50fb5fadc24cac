/*
 * Checks bitmaps built from 8-bit and 16-bit images, first as previews in memory and then as files
 * written to a temporary folder. The expected bytes are spelled out by offset: small readers pick
 * little-endian fields and slices out of the result, and one shared check covers the header fields
 * common to both forms. Test images carry pixel bytes that count up from 1, so an expected row
 * shows which image row it came from and where padding starts. Later tests cover choosing a
 * preview for a document, export names, failed writes, and a row-by-row writer that must produce
 * the same file as the preview route.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "preview_fixtures.h"
#include "lec_io.h"
#include "lec_test_support.h"

using kerravel::TBMImage;
using kerravel::TPalette;
using kerravel::TPreview;
using kerravel::testing::image;
using kerravel::testing::rampPalette;
using kerravel::testing::TTempDir;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Goes through a signed read, so the cast restores values with the top bit set. There is no bounds
// check: at + 4 must not exceed the buffer size.
std::uint32_t u32(const Bytes& b, std::size_t at) { return static_cast<std::uint32_t>(kerravel::GetInt32LE(b.data() + at)); }
// The low byte comes first: bytes 34 12 give 0x1234.
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

// Copies count bytes starting at at. The range is not checked, so callers must know that the
// buffer reaches at + count.
Bytes slice(const Bytes& b, std::size_t at, std::size_t count) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// A file that cannot be opened yields an empty vector rather than an error, so comparing two
// missing files would succeed. Binary mode keeps line-end bytes from being translated on platforms
// that do so.
Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The parts of the 14-byte file header and the info header that every bitmap here shares.
void expectHeaders(const Bytes& b, std::uint32_t size, std::uint32_t rowsAt, std::uint32_t infoSize, std::int32_t w,
                   std::int32_t h, std::uint16_t bits, std::uint32_t compression) {
    // A wrong size is reported but does not stop the checks, so the buffer must hold at least 34
    // bytes for the reads below.
    EXPECT_EQ(b.size(), size);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), size);
    EXPECT_EQ(u32(b, 6), 0u);
    EXPECT_EQ(u32(b, 10), rowsAt);
    EXPECT_EQ(u32(b, 14), infoSize);
    EXPECT_EQ(static_cast<std::int32_t>(u32(b, 18)), w);
    // A positive height in a bitmap header means the rows are stored from the bottom up, which the
    // row checks in the tests rely on.
    EXPECT_EQ(static_cast<std::int32_t>(u32(b, 22)), h);
    EXPECT_EQ(u16(b, 26), 1);
    EXPECT_EQ(u16(b, 28), bits);
    EXPECT_EQ(u32(b, 30), compression);
}

}  // namespace

// Rows start at 1078 = 14 + 40 + 256 * 4, after the file header, the info header and the colour
// table. Five one-byte pixels pad to 8, so two rows bring the total to 1094.
TEST(Preview8Bit, FiveByTwoHasStrideEightAndRowsBottomUp) {
    const TPalette palette = rampPalette();
    const TPreview p = kerravel::Preview8Bit(image(5, 2, 1), palette);
    EXPECT_EQ(p.BitsPerPixel, 8);
    EXPECT_EQ(p.Width, 5);
    EXPECT_EQ(p.Height, 2);
    const Bytes& b = p.Bytes;
    expectHeaders(b, 1094, 1078, 40, 5, 2, 8, 0);
    // The five info header fields after the compression stay zero in a preview; the exported file
    // fills in several of them.
    for (std::size_t at = 34; at < 54; at += 4) {
        EXPECT_EQ(u32(b, at), 0u) << at;
    }
    for (std::size_t i = 0; i < 256; ++i) {
        // The source palette holds three bytes per colour, red first, while a bitmap entry holds
        // four with blue first and a zero last.
        EXPECT_EQ(slice(b, 54 + 4 * i, 4), (Bytes{palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0})) << i;
    }
    EXPECT_EQ(slice(b, 1078, 8), (Bytes{6, 7, 8, 9, 10, 0, 0, 0}));  // image row 1
    EXPECT_EQ(slice(b, 1086, 8), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));   // image row 0
}

// Three different values in one entry expose any swapped channel. Entry 7 comes from palette bytes
// 21 to 23 and lands at offset 54 + 28 = 82.
TEST(Preview8Bit, ColourEntryIsBlueGreenRedZero) {
    TPalette palette{};
    palette[3 * 7] = 0x11;
    palette[3 * 7 + 1] = 0x22;
    palette[3 * 7 + 2] = 0x33;
    const TPreview p = kerravel::Preview8Bit(image(1, 1, 1), palette);
    EXPECT_EQ(slice(p.Bytes, 54 + 4 * 7, 4), (Bytes{0x33, 0x22, 0x11, 0x00}));
}

TEST(Preview8Bit, StrideRoundsUpToFour) {
    // Pairs of width and expected row size: 231 gains one byte, 1 gains three, 6 gains two, and
    // multiples of four gain none.
    for (const auto& [width, stride] : std::vector<std::pair<int, std::size_t>>{{232, 232}, {231, 232}, {1, 4}, {4, 4}, {6, 8}}) {
        const TPreview p = kerravel::Preview8Bit(image(width, 3, 1), rampPalette());
        EXPECT_EQ(p.Bytes.size(), 1078 + 3 * stride) << width;
        EXPECT_EQ(u32(p.Bytes, 2), 1078 + 3 * stride) << width;
        // The top image row is stored last.
        EXPECT_EQ(p.Bytes[1078 + 2 * stride], 1) << width;
    }
}

TEST(Preview16Bit, ThreeByOneHasStrideEightAndMasks) {
    const TPreview p = kerravel::Preview16Bit(image(3, 1, 2));
    EXPECT_EQ(p.BitsPerPixel, 16);
    const Bytes& b = p.Bytes;
    // Three two-byte pixels take 6 bytes and pad to 8. The info header is the 108-byte kind, so
    // rows start at 14 + 108 = 122 and the total is 130. Compression 3 says that the channel masks
    // define the pixel format.
    expectHeaders(b, 130, 122, 108, 3, 1, 16, 3);
    for (std::size_t at = 34; at < 54; at += 4) {
        EXPECT_EQ(u32(b, at), 0u) << at;
    }
    // Red, green and blue masks in that order, for 5, 6 and 5 bits. The rest of the long header,
    // up to offset 122, must be zero.
    EXPECT_EQ(u32(b, 54), 0xF800u);
    EXPECT_EQ(u32(b, 58), 0x07E0u);
    EXPECT_EQ(u32(b, 62), 0x001Fu);
    for (std::size_t at = 66; at < 122; ++at) {
        EXPECT_EQ(b[at], 0) << at;
    }
    EXPECT_EQ(slice(b, 122, 8), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(Preview16Bit, EvenWidthHasNoPaddingAndRowsBottomUp) {
    const TPreview p = kerravel::Preview16Bit(image(2, 2, 2));
    // Stops the test on a wrong size, because the slice below would otherwise read past the end of
    // a shorter buffer.
    ASSERT_EQ(p.Bytes.size(), 122u + 2 * 4);
    EXPECT_EQ(slice(p.Bytes, 122, 8), (Bytes{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST(PreviewHostileImages, NegativeSizeIsAnEmptyPicture) {
    // The pair -2, -2 matters because its product is a positive 4, so a check on the pixel count
    // alone would not notice it.
    for (const auto& [w, h] : std::vector<std::pair<int, int>>{{-3, 0}, {0, -5}, {0, 0}, {-2, -2}}) {
        TBMImage img;
        img.Width = w;
        img.Height = h;
        const TPreview p8 = kerravel::Preview8Bit(img, rampPalette());
        EXPECT_EQ(p8.Width, 0);
        EXPECT_EQ(p8.Height, 0);
        // An empty picture still has its headers and colour table, just no rows: 1078 bytes here
        // and 122 at 16 bits.
        EXPECT_EQ(p8.Bytes.size(), 1078u);
        EXPECT_EQ(u32(p8.Bytes, 2), 1078u);
        const TPreview p16 = kerravel::Preview16Bit(img);
        EXPECT_EQ(p16.Bytes.size(), 122u);
        EXPECT_EQ(u32(p16.Bytes, 18), 0u);
    }
}

TEST(PreviewHostileImages, ShortPixelsFailAsAShortRead) {
    TBMImage img = image(5, 2, 1);
    // Leaves 9 of the 10 bytes that a 5 by 2 image needs.
    img.Pixels.pop_back();
    EXPECT_THROW((void)kerravel::Preview8Bit(img, rampPalette()), kerravel::EReadError);
    TBMImage wide = image(3, 1, 1);  // one byte per pixel is too little at 16 bits
    EXPECT_THROW((void)kerravel::Preview16Bit(wide), kerravel::EReadError);
    // The size works out to 2^60 bytes. In 32-bit arithmetic that product would wrap to 0 and seem
    // to need no pixels, so the length check has to be done in a wider type.
    TBMImage huge;
    huge.Width = 1 << 30;
    huge.Height = 1 << 30;
    EXPECT_THROW((void)kerravel::Preview8Bit(huge, rampPalette()), kerravel::EReadError);
}

// ---------------------------------------------------------------------------------------------

namespace {
// Builds a document with the given depth and, on request, one 2 by 1 image. Depths other than 16
// get one byte per pixel, and the caller owns the result.
std::unique_ptr<kerravel::TSFTFile> document(std::int32_t bitsPerPixel, bool withImage) {
    auto doc = std::make_unique<kerravel::TSFTFile>();
    doc->BMHeader.SetBitsPerPixel(bitsPerPixel);
    if (withImage) {
        doc->Images.Add(image(2, 1, bitsPerPixel == 16 ? 2 : 1));
    }
    return doc;
}
}  // namespace

TEST(BuildPreview, PicksTheKindByBitsPerPixel) {
    const TPalette palette = rampPalette();
    EXPECT_FALSE(kerravel::BuildPreview(nullptr, palette).has_value());
    // Each of these documents does have an image, so the empty result comes from the depth and not
    // from missing pixels.
    for (const std::int32_t bits : {0, 1, 4, 15, 24, 32}) {
        EXPECT_FALSE(kerravel::BuildPreview(document(bits, true).get(), palette).has_value()) << bits;
    }
    // The temporary document is destroyed at the end of this statement, so the preview must hold
    // its own copy of the bytes.
    const auto p8 = kerravel::BuildPreview(document(8, true).get(), palette);
    ASSERT_TRUE(p8.has_value());
    EXPECT_EQ(p8->Bytes, kerravel::Preview8Bit(image(2, 1, 1), palette).Bytes);
    const auto p16 = kerravel::BuildPreview(document(16, true).get(), palette);
    ASSERT_TRUE(p16.has_value());
    EXPECT_EQ(p16->Bytes, kerravel::Preview16Bit(image(2, 1, 2)).Bytes);
}

TEST(BuildPreview, UsesTheGivenPaletteNotTheDocumentsOwn) {
    auto doc = document(8, true);
    // Marks the document as having a palette and fills it with one value; a preview that used it
    // would start its colour table with 44 44 44 00.
    doc->BMHeader.SetPaletteIncluded(2);
    doc->Palette.fill(0x44);
    const TPalette palette = rampPalette();
    const auto p = kerravel::BuildPreview(doc.get(), palette);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(slice(p->Bytes, 54, 4), (Bytes{palette[2], palette[1], palette[0], 0}));
}

// A supported depth without an image throws, unlike a null document or an unsupported depth, which
// give an empty result.
TEST(BuildPreview, MissingImageIsAListError) {
    for (const std::int32_t bits : {8, 16}) {
        try {
            (void)kerravel::BuildPreview(document(bits, false).get(), rampPalette());
            ADD_FAILURE() << bits;
        } catch (const kerravel::EListError& e) {
            EXPECT_EQ(std::string(e.what()), "Image index is out of bounds: 0");
        }
    }
}

TEST(SuggestedExportName, TakesTheNameBeforeItsFirstDot) {
    EXPECT_EQ(kerravel::SuggestedExportName("msgfont.sft"), "msgfont.bmp");
    EXPECT_EQ(kerravel::SuggestedExportName("my.font.sft"), "my.bmp");
    EXPECT_EQ(kerravel::SuggestedExportName("noext"), ".bmp");
    // The folder has to be removed before the dot is looked for, or the one in data.v2 would cut
    // the name short.
    EXPECT_EQ(kerravel::SuggestedExportName("/games/data.v2/fonts/techfont.sft"), "techfont.bmp");
    EXPECT_EQ(kerravel::SuggestedExportName(""), ".bmp");
}

// ---------------------------------------------------------------------------------------------

TEST(ExportBitmap, EightBitFileLayout) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/strip.bmp";
    const TPalette palette = rampPalette();
    kerravel::ExportBitmap(kerravel::Preview8Bit(image(5, 2, 1), palette), path);
    const Bytes b = readFile(path);
    expectHeaders(b, 1094, 1078, 40, 5, 2, 8, 0);
    // Unlike the preview in memory, the file states its image size, its resolution in pixels per
    // metre (offsets 38 and 42) and its count of colours used (offset 46).
    EXPECT_EQ(u32(b, 34), 16u);  // image size: two rows of 8
    EXPECT_EQ(u32(b, 38), 3780u);
    EXPECT_EQ(u32(b, 42), 3780u);
    EXPECT_EQ(u32(b, 46), 256u);
    EXPECT_EQ(u32(b, 50), 0u);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(slice(b, 54 + 4 * i, 4), (Bytes{palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0})) << i;
    }
    EXPECT_EQ(slice(b, 1078, 8), (Bytes{6, 7, 8, 9, 10, 0, 0, 0}));
    EXPECT_EQ(slice(b, 1086, 8), (Bytes{1, 2, 3, 4, 5, 0, 0, 0}));
}

// The file uses the 40-byte info header followed by three 4-byte masks, so rows start at 14 + 40 +
// 12 = 66 instead of the preview's 122. The masks sit at offset 54 in both forms.
TEST(ExportBitmap, SixteenBitFileHasMasksAndRowsAt66) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/strip.bmp";
    kerravel::ExportBitmap(kerravel::Preview16Bit(image(3, 2, 2)), path);
    const Bytes b = readFile(path);
    expectHeaders(b, 66 + 2 * 8, 66, 40, 3, 2, 16, 3);
    EXPECT_EQ(u32(b, 34), 16u);
    EXPECT_EQ(u32(b, 38), 3780u);
    EXPECT_EQ(u32(b, 42), 3780u);
    EXPECT_EQ(u32(b, 46), 0u);
    EXPECT_EQ(u32(b, 50), 0u);
    EXPECT_EQ(u32(b, 54), 0xF800u);
    EXPECT_EQ(u32(b, 58), 0x07E0u);
    EXPECT_EQ(u32(b, 62), 0x001Fu);
    EXPECT_EQ(slice(b, 66, 8), (Bytes{7, 8, 9, 10, 11, 12, 0, 0}));
    EXPECT_EQ(slice(b, 74, 8), (Bytes{1, 2, 3, 4, 5, 6, 0, 0}));
}

TEST(ExportBitmap, EmptyPictureWritesNothing) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/none.bmp";
    kerravel::ExportBitmap(TPreview{}, path);
    EXPECT_FALSE(std::filesystem::exists(path));
    TBMImage none;
    none.Width = -4;
    // Previews of an empty picture still carry header bytes, so having bytes is not reason enough
    // to create a file.
    kerravel::ExportBitmap(kerravel::Preview8Bit(none, rampPalette()), path);
    kerravel::ExportBitmap(kerravel::Preview16Bit(none), path);
    EXPECT_FALSE(std::filesystem::exists(path));
}

namespace {
// Stands in for the system write: it stores nothing and reports half of the requested bytes as
// written.
long halfWrite(int, const void*, std::size_t byteCount) { return static_cast<long>(byteCount / 2); }
}  // namespace

TEST(ExportBitmap, DiskFullKeepsTheEarlierFile) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/strip.bmp";
    // The good file must be written before the hook is set, since it is the one that has to
    // survive.
    kerravel::ExportBitmap(kerravel::Preview8Bit(image(5, 2, 1), rampPalette()), path);
    const Bytes before = readFile(path);
    kerravel::SetWriteHookForTesting(halfWrite);
    try {
        // A 9 by 9 picture would make a file of 1078 + 9 * 12 = 1186 bytes, so any replacement of
        // the 1094-byte original shows up.
        kerravel::ExportBitmap(kerravel::Preview8Bit(image(9, 9, 1), rampPalette()), path);
        ADD_FAILURE();
    } catch (const kerravel::EWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot save strip.bmp: Disk full");
    }
    // The hook outlives the call that set it, so it must be cleared before later tests write
    // files.
    kerravel::SetWriteHookForTesting(nullptr);
    EXPECT_EQ(readFile(path), before);
    // The failed save may not leave a partly written file beside the original.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"strip.bmp"});
}

TEST(ExportBitmap, UnwritableFolderCannotBeSaved) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/missing/strip.bmp";
    try {
        kerravel::ExportBitmap(kerravel::Preview8Bit(image(1, 1, 1), rampPalette()), path);
        ADD_FAILURE();
    } catch (const kerravel::ECannotSave& e) {
        // The system's text for the error differs between platforms, so it is looked up instead of
        // written out. The message names the file without its folder.
        EXPECT_EQ(std::string(e.what()), "Cannot save strip.bmp: " + std::string(std::strerror(ENOENT)));
    }
}

// ---------------------------------------------------------------------------------------------

struct TImageExportCase {
    const char* Name;
    std::int32_t Width, Height, BitsPerPixel;
};

// GoogleTest finds this by argument type and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const TImageExportCase& c, std::ostream* os) { *os << c.Name; }

class ExportImageBitmapTest : public ::testing::TestWithParam<TImageExportCase> {};

// Written row by row from the image, the file is the one its preview gives: widths with each kind
// of row padding, and rows enough to fill several blocks.
TEST_P(ExportImageBitmapTest, WritesTheFileOfItsPreview) {
    const TImageExportCase& c = GetParam();
    TTempDir dir;
    const TBMImage strip = image(c.Width, c.Height, c.BitsPerPixel / 8);
    const TPalette palette = rampPalette();
    kerravel::ExportImageBitmap(strip, c.BitsPerPixel, palette, dir.File("rows.bmp"));
    kerravel::ExportBitmap(c.BitsPerPixel == 8 ? kerravel::Preview8Bit(strip, palette) : kerravel::Preview16Bit(strip),
                           dir.File("preview.bmp"));
    const Bytes fromPreview = readFile(dir.File("preview.bmp"));
    // Guards the comparison below: if neither file had been written, both reads would give empty
    // vectors and compare equal.
    ASSERT_GT(fromPreview.size(), 66u);
    EXPECT_EQ(readFile(dir.File("rows.bmp")), fromPreview);
}

// Padding runs from none (width 8) through one byte (7) and two (3 at 16 bits) to three (1). The
// tall cases come to 160000 and 120000 bytes of rows.
INSTANTIATE_TEST_SUITE_P(Sizes, ExportImageBitmapTest,
                         ::testing::Values(TImageExportCase{"OnePixel", 1, 1, 8},
                                           TImageExportCase{"WidthsOneToThreeOverFour", 7, 3, 8},
                                           TImageExportCase{"NoPadding", 8, 2, 8},
                                           TImageExportCase{"OnePixelWideTall", 1, 40000, 8},
                                           TImageExportCase{"RowsLargerThanABlock", 70001, 2, 8},
                                           TImageExportCase{"SixteenBitOdd", 3, 5, 16},
                                           TImageExportCase{"SixteenBitTall", 1, 30000, 16}),
                         [](const ::testing::TestParamInfo<TImageExportCase>& row) {
                             // GoogleTest accepts just letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return std::string(row.param.Name);
                         });

TEST(ExportImageBitmap, RefusesWhatItsPreviewRefusesAndWritesNothingForNoPixels) {
    TTempDir dir;
    const std::string path = dir.File("strip.bmp");
    TBMImage shortPixels = image(4, 4, 1);
    shortPixels.Pixels.pop_back();
    EXPECT_THROW(kerravel::ExportImageBitmap(shortPixels, 8, rampPalette(), path), kerravel::EReadError);
    TBMImage none;
    none.Width = -4;
    none.Height = 3;
    kerravel::ExportImageBitmap(none, 8, rampPalette(), path);
    // A depth of 24 is passed over without an error, even though the image has pixels.
    kerravel::ExportImageBitmap(image(2, 2, 1), 24, rampPalette(), path);
    // Covers all three calls above, so the one that threw must not have left a file behind either.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}
