// The BM image and CMP colormap readers, read as palette sources.

#include <gtest/gtest.h>

#include "lec_files.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TByteBuilder;
using testing::TBytes;
using testing::ReadBytes;
using testing::TTempDir;
using testing::WriteAll;

// Copies count bytes starting at from. Nothing is checked, so from + count must not exceed the
// size. The casts are there because iterator offsets are signed.
TBytes slice(const TBytes& bytes, std::size_t from, std::size_t count) {
    return TBytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
}

// Turns the palette into the same type that slice returns, so that the two can be compared
// directly.
TBytes paletteBytes(const TPalette& palette) { return TBytes(palette.begin(), palette.end()); }

TEST(BMRead, PaletteOnlyFileHoldsThePaletteRightAfterTheHeader) {
    TTempDir dir;
    // The arguments of BMHeader are the palette flags, the number of images and the bits per
    // pixel.
    const TBytes bytes = TByteBuilder().BMHeader(2, 0, 8).Palette(33).Data;
    ASSERT_EQ(bytes.size(), 128u + 768);
    WriteAll(dir.File("pal.bm"), bytes);
    auto file = TBMFile::CreateFromFile(dir.File("pal.bm"));
    EXPECT_EQ(file->FileName, dir.File("pal.bm"));
    EXPECT_EQ(file->Header.PaletteIncluded(), 2);
    EXPECT_EQ(file->Images.Count(), 0);
    EXPECT_EQ(paletteBytes(file->Palette), slice(bytes, 128, 768));
    // The header is kept byte for byte, including fields that no accessor here looks at.
    EXPECT_EQ(TBytes(file->Header.Bytes.begin(), file->Header.Bytes.end()), slice(bytes, 0, 128));
}

struct TBMImageCase {
    const char* Name;
    std::int32_t BitsPerPixel;
    std::size_t PixelBytes;  // of a 4 x 2 image
};

void PrintTo(const TBMImageCase& c, std::ostream* os) { *os << c.Name; }

class BMImageTest : public ::testing::TestWithParam<TBMImageCase> {};

TEST_P(BMImageTest, FourByTwoImageThenPalette) {
    const TBMImageCase& c = GetParam();
    // A 4 x 2 image takes 4 * 2 * 2 = 16 bytes at 16 bits per pixel and 8 bytes at 8 bits.
    const int bytesPerPixel = c.BitsPerPixel == 16 ? 2 : 1;
    const TBytes bytes = TByteBuilder().BMHeader(2, 1, c.BitsPerPixel).Image(4, 2, bytesPerPixel, 60).Palette(5).Data;
    // Layout: 128 bytes of header, 8 for width and height, the pixels, then 768 of palette. The
    // pixels therefore start at 136 and the palette at 152 or 144, depending on the depth.
    ASSERT_EQ(bytes.size(), 128 + 8 + c.PixelBytes + 768);
    auto file = ReadBytes<TBMFile>(bytes, "img.bm");
    ASSERT_EQ(file->Images.Count(), 1);
    const TBMImageView image = file->Images.Get(0);
    EXPECT_EQ(image.Width, 4);
    EXPECT_EQ(image.Height, 2);
    EXPECT_EQ(image.Pixels, slice(bytes, 136, c.PixelBytes));
    EXPECT_EQ(paletteBytes(file->Palette), slice(bytes, 136 + c.PixelBytes, 768));

    // One byte short of the palette.
    try {
        (void)ReadBytes<TBMFile>(slice(bytes, 0, bytes.size() - 1), "short.bm");
        // Reached only if nothing was thrown. The try block stands in for EXPECT_THROW because the
        // message is checked too.
        ADD_FAILURE() << "a short file was read";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, BMImageTest,
                         ::testing::Values(TBMImageCase{"SixteenBit", 16, 16}, TBMImageCase{"EightBit", 8, 8}),
                         [](const ::testing::TestParamInfo<TBMImageCase>& row) {
                             return std::string(row.param.Name);
                         });

// +12 is a set of flags: bit 1 says a palette follows, whatever the other bits.
TEST(BMRead, WithoutPaletteReadsNoPaletteBytes) {
    // Bit 1 is clear in all of these. In two's complement -3 ends in 101, so a negative value is
    // judged by its bits and not by its sign.
    for (std::int32_t included : {0, 1, 4, 5, -3}) {
        auto file = ReadBytes<TBMFile>(TByteBuilder().BMHeader(included, 1, 8).Image(3, 3, 1).Palette(77).Data, "nopal.bm");
        EXPECT_EQ(file->Header.PaletteIncluded(), included);
        EXPECT_EQ(file->Images.Count(), 1);
        // The palette bytes are in the file but must stay unread, so the document's palette
        // remains all zero.
        EXPECT_EQ(paletteBytes(file->Palette), TBytes(768, 0)) << included;
    }
}

TEST(BMRead, BitOneOfTheFlagsReadsThePalette) {
    // Bit 1 is set in all of these, also in -2, which ends in 110. Only 3 has bit 0 set as well,
    // so it alone has a valid transparent colour.
    for (std::int32_t flags : {2, 3, 6, -2}) {
        const TBytes bytes = TByteBuilder().BMHeader(flags, 1, 8).Image(3, 3, 1).Palette(77).Data;
        auto file = ReadBytes<TBMFile>(bytes, "pal.bm");
        EXPECT_TRUE(file->Header.PaletteFollows()) << flags;
        EXPECT_EQ(file->Header.TransparentColorValid(), (flags & 1) != 0) << flags;
        // The 3 x 3 image takes 9 bytes, with no padding at the end of a row, so the palette
        // starts at 145.
        EXPECT_EQ(paletteBytes(file->Palette), slice(bytes, 128 + 8 + 9, 768)) << flags;
    }
}

TEST(BMRead, FailuresOfTheImageBlock) {
    // Cuts the 128-byte header after 100 bytes.
    EXPECT_THROW((void)ReadBytes<TBMFile>(slice(TByteBuilder().BMHeader(2, 0, 8).Data, 0, 100), "head.bm"), EReadError);
    // The size asked for is 3600000000 bytes, more than a signed 32-bit number holds, with 50
    // bytes present. It must be reported as a short file.
    EXPECT_THROW((void)ReadBytes<TBMFile>(TByteBuilder().BMHeader(0, 1, 8).I32(60000).I32(60000).Fill(50, 1).Data, "big.bm"),
                 EReadError);
    // A width of -4 would make -32 bytes of pixels. A negative size is expected as EOutOfMemory,
    // not as a read error, so callers that catch only EReadError miss it.
    EXPECT_THROW((void)ReadBytes<TBMFile>(TByteBuilder().BMHeader(0, 1, 16).I32(-4).I32(4).Fill(50, 1).Data, "neg.bm"),
                 EOutOfMemory);
}

// The header, the palette and 64 light tables of 256 bytes each.
constexpr std::size_t kCMPBase = 64 + 768 + 64 * 256;        // 17216
// The optional last block adds 256 tables of 256 bytes.
constexpr std::size_t kCMPWithTrans = kCMPBase + 256 * 256;  // 82752

// Builds a colormap of size bytes, with the count at offset 8 of the header: 8 + 4 + 52 = 64. The
// size must be at least 64, or the unsigned subtraction wraps around. It need not agree with the
// count, which is how the short files are made.
TBytes cmpBytes(std::int32_t transTablesIncluded, std::size_t size) {
    TByteBuilder b;
    b.Pattern(8, 200).I32(transTablesIncluded).Pattern(52, 100).Pattern(size - 64, 3);
    return b.Data;
}

struct TCMPCase {
    const char* Name;
    std::int32_t TransTablesIncluded;
    std::size_t Size;
    bool Reads;
    // Looked at only when Reads is true, because a failed read leaves no file to check.
    bool HasTransTables;
};

void PrintTo(const TCMPCase& c, std::ostream* os) { *os << c.Name; }

class CMPReadTest : public ::testing::TestWithParam<TCMPCase> {};

// A short file must throw and ends the test early; otherwise the first and last tables are
// compared with the bytes at their offsets, which would expose a wrong table size or count.
TEST_P(CMPReadTest, ReadsWhatItsHeaderAnnounces) {
    const TCMPCase& c = GetParam();
    const TBytes bytes = cmpBytes(c.TransTablesIncluded, c.Size);
    ASSERT_EQ(bytes.size(), c.Size);
    if (!c.Reads) {
        try {
            (void)ReadBytes<TCMPFile>(bytes, "map.cmp");
            ADD_FAILURE() << "a short colormap was read";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), "Read beyond end of file");
        }
        return;
    }
    auto file = ReadBytes<TCMPFile>(bytes, "map.cmp");
    EXPECT_EQ(file->FileName, "map.cmp");
    EXPECT_EQ(file->Header.TransTablesIncluded(), c.TransTablesIncluded);
    EXPECT_EQ(TBytes(file->Header.Bytes.begin(), file->Header.Bytes.end()), slice(bytes, 0, 64));
    EXPECT_EQ(paletteBytes(file->Palette), slice(bytes, 64, 768));
    ASSERT_EQ(file->LightTables.Count(), 64);
    auto lastLight = file->LightTables.Get(63).Data;
    // The light tables start at 64 + 768 = 832; the last one covers 16960 to 17215, just before
    // kCMPBase.
    EXPECT_EQ(TBytes(lastLight.begin(), lastLight.end()), slice(bytes, 832 + 63 * 256, 256));
    if (c.HasTransTables) {
        // Fatal, because the pointer is followed on the next line.
        ASSERT_NE(file->TransTables, nullptr);
        ASSERT_EQ(file->TransTables->Count(), 256);
        auto first = file->TransTables->Get(0).Data;
        auto last = file->TransTables->Get(255).Data;
        EXPECT_EQ(TBytes(first.begin(), first.end()), slice(bytes, kCMPBase, 256));
        EXPECT_EQ(TBytes(last.begin(), last.end()), slice(bytes, kCMPBase + 255 * 256, 256));
    } else {
        // Missing tables show as a null pointer, not as an empty list, so callers must test it
        // before use.
        EXPECT_EQ(file->TransTables, nullptr);
    }
}

// Only a count above zero announces the last block, and its value does not change the size: 1, 2
// and 7 all mean 256 tables. Bytes after the expected end are ignored.
INSTANTIATE_TEST_SUITE_P(
    Files, CMPReadTest,
    ::testing::Values(TCMPCase{"ExactWithoutTransTables", 0, kCMPBase, true, false},
                      TCMPCase{"ExactButTransTablesAnnounced", 1, kCMPBase, false, false},
                      TCMPCase{"NegativeIsLikeZero", -1, kCMPBase, true, false},
                      TCMPCase{"WithTransTables", 1, kCMPWithTrans, true, true},
                      TCMPCase{"AnyPositiveValueAnnounces", 7, kCMPWithTrans, true, true},
                      TCMPCase{"OneByteShortOfTransTables", 1, kCMPWithTrans - 1, false, false},
                      TCMPCase{"OneByteShortOfLightTables", 0, kCMPBase - 1, false, false},
                      TCMPCase{"TrailingBytesChangeNothing", 0, kCMPBase + 5000, true, false},
                      TCMPCase{"TrailingBytesAfterTransTables", 2, kCMPWithTrans + 1, true, true}),
    [](const ::testing::TestParamInfo<TCMPCase>& row) { return std::string(row.param.Name); });

TEST(CMPRead, ShortHeaderOrPaletteFails) {
    // The cuts fall before and inside the header, right after it, one byte short of the full
    // palette, and right after the palette where the first light table should start.
    for (std::size_t size : {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{831}, std::size_t{832}}) {
        EXPECT_THROW((void)ReadBytes<TCMPFile>(slice(cmpBytes(0, kCMPBase), 0, size), "cut.cmp"), EReadError) << size;
    }
}

}  // namespace
}  // namespace kerravel
