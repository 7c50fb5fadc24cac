// Reading SFT files and writing them back: byte-exact round trips, and files that end early or
// announce more than they hold.

#include <gtest/gtest.h>

#include <functional>

#include "lec_files.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// One file to read and write back, with the counts expected after reading. The rows below are
// positional: trailing bytes, tables, definitions, images, palette.
struct TRoundTripCase {
    const char* Name;
    // A function and not the bytes themselves, so a file is built only when its test runs and the
    // large ones are not all held in memory from start-up.
    std::function<TBytes()> Build;
    std::size_t TrailingBytes;  // after the last block: ignored on reading, not written back
    std::int32_t Tables;
    std::int32_t Defs;          // over all tables
    std::int32_t Images;
    bool HasPalette;
};

void PrintTo(const TRoundTripCase& c, std::ostream* os) { *os << c.Name; }

class SFTRoundTripTest : public ::testing::TestWithParam<TRoundTripCase> {};

// Checks the counts as well as the bytes, because a reader that misplaced the border between two
// blocks could still write the same bytes back.
TEST_P(SFTRoundTripTest, ReadsAndWritesBackByteForByte) {
    const TRoundTripCase& c = GetParam();
    TTempDir dir;
    const TBytes original = c.Build();
    // Guards the subtraction from the end iterator further down, which would step before the start
    // of the data if a row gave too large a trailing count.
    ASSERT_GT(original.size(), c.TrailingBytes);
    WriteAll(dir.File("in.sft"), original);

    auto file = TSFTFile::CreateFromFile(dir.File("in.sft"));
    // -1 marks a document that came from a file; a new one has 0.
    EXPECT_EQ(file->TemplateIndex, -1);
    EXPECT_EQ(file->Tables.Count(), c.Tables);
    std::int32_t defs = 0;
    for (std::int32_t t = 0; t < file->Tables.Count(); ++t) {
        defs += file->Tables.Get(t).Defs.Count();
    }
    EXPECT_EQ(defs, c.Defs);
    EXPECT_EQ(file->Images.Count(), c.Images);
    // A palette counts as read if at least one of its bytes is not zero. This works because the
    // palette stays all zero when the file has none, so a row that expects a palette must not use
    // an all-zero one.
    const bool paletteRead = std::any_of(file->Palette.begin(), file->Palette.end(), [](auto b) { return b != 0; });
    EXPECT_EQ(paletteRead, c.HasPalette);

    file->SaveToFile(dir.File("out.sft"));
    // Only the bytes up to the last block are expected back; for rows with no trailing bytes this
    // is the whole file.
    const TBytes expected(original.begin(), original.end() - static_cast<std::ptrdiff_t>(c.TrailingBytes));
    EXPECT_EQ(ReadAll(dir.File("out.sft")), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SFTRoundTripTest,
    ::testing::Values(
        TRoundTripCase{"TablesImageAndPalette",
                       [] {
                           // The ranges 48..58 and 161..161 give 11 + 1 = 12 definitions. The
                           // table count given to SFTHeader must match the number of tables
                           // appended after it.
                           return TByteBuilder()
                               .SFTHeader(2)
                               .FullTable(48, 58)
                               .FullTable(161, 161)
                               .BMHeader(2, 1, 8)
                               .Image(12, 5, 1)
                               .Palette()
                               .Data;
                       },
                       0, 2, 12, 1, true},
        TRoundTripCase{"ReversedRangesHaveNoDefinitions",
                       [] {
                           // 5..4 and 65535..0 have their last code below the first and are
                           // followed by no definitions, so the three definitions all belong to
                           // 65..67. The reversed codes must still be written back as they were.
                           return TByteBuilder()
                               .SFTHeader(3)
                               .Table(5, 4, {})
                               .FullTable(65, 67)
                               .Table(65535, 0, {})
                               .BMHeader(0, 1, 8)
                               .Image(3, 2, 1)
                               .Data;
                       },
                       0, 3, 3, 1, false},
        TRoundTripCase{"NumTablesZero",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(0, 1, 8).Image(2, 2, 1).Data; }, 0, 0, 0, 1,
                       false},
        TRoundTripCase{"NumTablesNegative",
                       [] { return TByteBuilder().SFTHeader(-3).BMHeader(0, 1, 8).Image(2, 2, 1).Data; }, 0, 0, 0,
                       1, false},
        TRoundTripCase{"NumImagesZero",
                       [] { return TByteBuilder().SFTHeader(1).FullTable(48, 49).BMHeader(0, 0, 8).Data; }, 0, 1, 2,
                       0, false},
        TRoundTripCase{"NumImagesNegative",
                       [] { return TByteBuilder().SFTHeader(1).FullTable(48, 49).BMHeader(2, -1, 8).Palette().Data; },
                       0, 1, 2, 0, true},
        TRoundTripCase{"SixteenBitOddWidth",
                       [] {
                           // The third argument of Image is the number of bytes per pixel and has
                           // to agree with the depth in BMHeader: two for 16 bits. The widths 3
                           // and 7 are odd so that rows are not a multiple of four bytes.
                           return TByteBuilder()
                               .SFTHeader(1)
                               .FullTable(32, 40)
                               .BMHeader(0, 2, 16)
                               .Image(3, 2, 2, 5)
                               .Image(7, 1, 2, 50)
                               .Data;
                       },
                       0, 1, 9, 2, false},
        TRoundTripCase{"TwentyFourBitsIsOneBytePerPixel",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(0, 1, 24).Image(10, 3, 1).Data; }, 0, 0, 0, 1,
                       false},
        TRoundTripCase{"ZeroBitsIsOneBytePerPixel",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(0, 1, 0).Image(10, 3, 1).Data; }, 0, 0, 0, 1,
                       false},
        TRoundTripCase{"EmptyImages",
                       [] {
                           // If either side is 0 there are no pixels, but the width and height are
                           // still stored. The 0 x 9 and 9 x 0 images must keep their other side,
                           // and all three count as images.
                           return TByteBuilder().SFTHeader(0).BMHeader(0, 3, 8).Image(0, 0, 1).Image(0, 9, 1).Image(
                               9, 0, 1).Data;
                       },
                       0, 0, 0, 3, false},
        TRoundTripCase{"PaletteIncludedOneHasNoPalette",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(1, 1, 8).Image(4, 1, 1).Data; }, 0, 0, 0, 1,
                       false},
        // Flags 3: a palette follows, and the transparent colour is valid.
        TRoundTripCase{"PaletteIncludedThreeHasAPalette",
                       [] {
                           // Only bit 1 of the flags decides about the palette: 3 & 2 is 2, so one
                           // follows, while 1 & 2 and 4 & 2 are both 0 in the neighbouring rows.
                           return TByteBuilder().SFTHeader(1).FullTable(32, 33).BMHeader(3, 1, 8).Image(4, 1, 1).Palette(5).Data;
                       },
                       0, 1, 2, 1, true},
        TRoundTripCase{"PaletteIncludedFourHasNoPalette",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(4, 1, 8).Image(4, 1, 1).Data; }, 0, 0, 0, 1,
                       false},
        TRoundTripCase{"ReservedBytesAreCarried",
                       [] {
                           // Both headers are written field by field so that they can hold unusual
                           // magics, versions and reserved bytes; reading must accept these and
                           // writing must keep them. The fifth number, 1, is the table count at
                           // byte 20. In the second header, 2 is the palette flag at byte 12, 1
                           // the image count at byte 16 and 8 the bit depth at byte 36.
                           return TByteBuilder()
                               .Text("XY\x01\xFF")
                               .I32(-7)
                               .I32(0x7FFFFFFF)
                               .I32(-1)
                               .I32(123456)
                               .I32(1)
                               .Pattern(16, 200)
                               .FullTable(200, 202)
                               .U8('b').U8('m').U8(0).U8(0x80)
                               .I32(-70)
                               .Pattern(4, 1)
                               .I32(2)
                               .I32(1)
                               .Pattern(16, 30)
                               .I32(8)
                               .Pattern(88, 100)
                               .Image(5, 5, 1)
                               .Palette()
                               .Data;
                       },
                       0, 1, 3, 1, true},
        TRoundTripCase{"TrailingBytesAreDropped",
                       [] {
                           // The flags are 0, so the 333 extra bytes must not be taken for the
                           // start of a palette.
                           return TByteBuilder()
                               .SFTHeader(1)
                               .FullTable(48, 58)
                               .BMHeader(0, 1, 8)
                               .Image(6, 2, 1)
                               .Pattern(333, 3)
                               .Data;
                       },
                       333, 1, 11, 1, false},
        TRoundTripCase{"PaletteIsReadBeforeTrailingBytes",
                       [] { return TByteBuilder().SFTHeader(0).BMHeader(2, 0, 8).Palette().Fill(10, 0xEE).Data; }, 10,
                       0, 0, 0, true},
        TRoundTripCase{"FullCodeRange",
                       [] { return TByteBuilder().SFTHeader(1).FullTable(0, 65535).BMHeader(0, 0, 8).Data; }, 0, 1,
                       65536, 0, false},
        // Every table and image differs from its neighbours, so one out of place shows in the bytes.
        TRoundTripCase{"ManyTablesAndImagesKeepTheirOrder",
                       [] {
                           TByteBuilder b;
                           b.SFTHeader(3000);
                           // One table in three is reversed, so 3000 tables hold 2000 definitions.
                           // Table 2, for example, has the range 3..2: it is empty, but its codes
                           // still show its place in the order.
                           for (std::uint16_t table = 0; table < 3000; ++table) {
                               if (table % 3 == 2) {
                                   b.Table(static_cast<std::uint16_t>(table + 1), table, {});
                               } else {
                                   b.FullTable(table, table);
                               }
                           }
                           b.BMHeader(0, 300, 8);
                           for (int i = 0; i < 300; ++i) {
                               // The sizes repeat after 15 images and the pattern start wraps
                               // after 255, but neighbouring images still differ in both.
                               b.Image(i % 5 + 1, i % 3 + 1, 1, static_cast<std::uint8_t>(i));
                           }
                           return b.Data;
                       },
                       0, 3000, 2000, 300, false}),
    [](const ::testing::TestParamInfo<TRoundTripCase>& row) { return std::string(row.param.Name); });

TEST(SFTRead, FieldsAreTakenFromTheFile) {
    TTempDir dir;
    // The four numbers of the first table are two pairs of offset and width, (0, 4) and (4, 5),
    // one for each of the codes 65 and 66. The image is written by hand as width, height and two
    // 16-bit pixels.
    WriteAll(dir.File("f.sft"), TByteBuilder()
                                    .SFTHeader(2, 0, 3, 32)
                                    .Table(65, 66, {0, 4, 4, 5})
                                    .Table(9, 8, {})
                                    .BMHeader(2, 1, 16)
                                    .I32(2)
                                    .I32(1)
                                    .U16(0xF800)
                                    .U16(0x001F)
                                    .Palette(40)
                                    .Data);
    const std::string path = dir.File("f.sft");
    auto file = TSFTFile::CreateFromFile(path);
    EXPECT_EQ(file->FileName, path);
    EXPECT_EQ(file->Header.HeaderParam1(), 0);
    EXPECT_EQ(file->Header.HeaderParam2(), 3);
    EXPECT_EQ(file->Header.HeaderParam3(), 32);
    EXPECT_EQ(file->Header.NumTables(), 2);
    const TSFTCharTable& first = file->Tables.Get(0);
    EXPECT_EQ(first.FirstChar, 65);
    EXPECT_EQ(first.LastChar, 66);
    EXPECT_EQ(first.Defs.Get(1).XOffset, 4);
    EXPECT_EQ(first.Defs.Get(1).Width, 5);
    EXPECT_EQ(file->Tables.Get(1).Defs.Count(), 0);
    // These two offsets and the transparent colour are not passed in by this test; they are what
    // the builder's BMHeader writes by itself, so a change there has to be followed here.
    EXPECT_EQ(file->BMHeader.ImageOffsetX(), 4);
    EXPECT_EQ(file->BMHeader.ImageOffsetY(), -5);
    EXPECT_EQ(file->BMHeader.TransparentColor(), 17);
    const TBMImageView image = file->Images.Get(0);
    EXPECT_EQ(image.Width, 2);
    EXPECT_EQ(image.Height, 1);
    // Pixels stay the raw bytes of the file: 0xF800 is stored low byte first as 0x00, 0xF8.
    EXPECT_EQ(image.Pixels, (TBytes{0x00, 0xF8, 0x1F, 0x00}));
    EXPECT_EQ(file->Palette[0], 40);
    // The last of the 768 palette bytes: 40 + 767 * 7 = 5409, which is 33 in its low 8 bits.
    // Checking both ends shows that the whole palette was read.
    EXPECT_EQ(file->Palette[767], static_cast<std::uint8_t>(40 + 767 * 7));
}

#ifdef __linux__
// Each entry in this directory is an open descriptor of the process. Listing it opens one more,
// but that happens in each call, so two results can still be compared.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                                  std::filesystem::directory_iterator()));
}
#endif

TEST(SFTRead, EveryTruncationFailsAsReadBeyondEndOfFile) {
    TTempDir dir;
    // The file holds each kind of block, an empty table among them, and ends with its palette.
    // There are no spare bytes, so a cut at any place removes something the reader needs.
    const TBytes whole = TByteBuilder()
                             .SFTHeader(3)
                             .FullTable(48, 52)
                             .Table(7, 6, {})
                             .FullTable(200, 200)
                             .BMHeader(2, 2, 16)
                             .Image(3, 2, 2)
                             .Image(1, 1, 2)
                             .Palette()
                             .Data;
    const std::string path = dir.File("cut.sft");
    WriteAll(path, whole);
    // The uncut file must be readable first; otherwise the failures below could have another cause
    // than the cut.
    ASSERT_NO_THROW((void)TSFTFile::CreateFromFile(path));
#ifdef __linux__
    const std::size_t descriptorsBefore = openDescriptors();
#endif
    // Runs from an empty file to one that lacks only its last byte, so the cuts fall inside fields
    // as well as between blocks.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        WriteAll(path, TBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)));
        try {
            (void)TSFTFile::CreateFromFile(path);
            // Reached only if the read did not throw. It records the failure and lets the loop go
            // on to the other lengths.
            ADD_FAILURE() << "a file of " << length << " bytes was read";
        } catch (const EReadError& e) {
            // Exceptions of other types are not caught and fail the test, so neither an
            // out-of-memory error nor a list error can pass for the end of the file.
            ASSERT_STREQ(e.what(), "Read beyond end of file") << length;
        }
    }
#ifdef __linux__
    EXPECT_EQ(openDescriptors(), descriptorsBefore);  // every failed read closed its file
#endif
}

// The games read a palette after the images whenever bit 1 of the flags is set.
TEST(SFTRead, FlagsThreeWithoutAPaletteFailsAsReadBeyondEndOfFile) {
    TTempDir dir;
    // A palette takes 768 bytes, so the 767 given here are exactly one too few.
    WriteAll(dir.File("short.sft"), TByteBuilder().SFTHeader(0).BMHeader(3, 1, 8).Image(4, 1, 1).Pattern(767, 1).Data);
    try {
        (void)TSFTFile::CreateFromFile(dir.File("short.sft"));
        ADD_FAILURE() << "read without its palette";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
}

// Returns the message of a failed read, or "read" if the file was accepted. It catches the common
// base class, so a caller that cares about the exact type has to check that separately.
std::string readFailure(const std::string& path) {
    try {
        (void)TSFTFile::CreateFromFile(path);
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "read";
}

// The two sides and the depth as written to the file, and the failure they must cause. Message
// also selects the exception type that the test expects.
struct TImageSizeCase {
    std::int32_t Width;
    std::int32_t Height;
    std::int32_t BitsPerPixel;
    const char* Message;
};

void PrintTo(const TImageSizeCase& c, std::ostream* os) {
    *os << c.Width << " x " << c.Height << " at " << c.BitsPerPixel << " bits";
}

class SFTImageSizeTest : public ::testing::TestWithParam<TImageSizeCase> {};

// Sizes that the file cannot hold fail before anything large is allocated.
TEST_P(SFTImageSizeTest, FailsAtOnce) {
    const TImageSizeCase& c = GetParam();
    TTempDir dir;
    // Just 64 bytes follow the width and height, so any image that needs more cannot be complete.
    WriteAll(dir.File("big.sft"), TByteBuilder()
                                      .SFTHeader(0)
                                      .BMHeader(0, 1, c.BitsPerPixel)
                                      .I32(c.Width)
                                      .I32(c.Height)
                                      .Pattern(64, 0)
                                      .Data);
    EXPECT_EQ(readFailure(dir.File("big.sft")), c.Message);
    // The message is turned into a std::string because == on two char pointers would compare
    // addresses and not text.
    if (std::string(c.Message) == "Out of memory") {
        EXPECT_THROW((void)TSFTFile::CreateFromFile(dir.File("big.sft")), EOutOfMemory);
    } else {
        EXPECT_THROW((void)TSFTFile::CreateFromFile(dir.File("big.sft")), EReadError);
    }
}

// Written as a subtraction because 2147483648 does not fit a 32-bit int, so the lowest value
// cannot be written as one negated int literal.
constexpr std::int32_t kMin32 = -2147483647 - 1;
constexpr std::int32_t kMax32 = 2147483647;

// The border is the 32-bit byte count. 60000 * 60000 = 3600000000 and 40000 * 40000 * 2 =
// 3200000000 stay below 4294967296 and fail for lack of data, as do the 72 bytes of 9 x 8. 70000 *
// 70000 = 4900000000 and 50000 * 50000 * 2 = 5000000000 pass it and are out of memory. Negative
// sides must be rejected before multiplying: -2 * -3 = 6 would fit the 64 bytes present.
INSTANTIATE_TEST_SUITE_P(
    Sizes, SFTImageSizeTest,
    ::testing::Values(TImageSizeCase{60000, 60000, 8, "Read beyond end of file"},
                      TImageSizeCase{40000, 40000, 16, "Read beyond end of file"},
                      TImageSizeCase{9, 8, 8, "Read beyond end of file"},
                      TImageSizeCase{-1, 5, 8, "Out of memory"},
                      TImageSizeCase{5, -1, 16, "Out of memory"},
                      TImageSizeCase{-2, -3, 8, "Out of memory"},  // a positive product of two negatives
                      TImageSizeCase{kMin32, kMin32, 16, "Out of memory"},
                      TImageSizeCase{70000, 70000, 8, "Out of memory"},  // more than 32 bits
                      TImageSizeCase{50000, 50000, 16, "Out of memory"},
                      TImageSizeCase{kMax32, kMax32, 8, "Out of memory"}));

TEST(SFTRead, HugeCountsOfEmptyRecordsStopAtTheEndOfTheFile) {
    TTempDir dir;
    // Both tables are empty, so they use up only their own codes. The third of the announced
    // 2147483647 tables meets the end of the file, and the error must be that one and not a
    // failure to reserve room for the announced count.
    WriteAll(dir.File("tables.sft"), TByteBuilder().SFTHeader(kMax32).Table(2, 1, {}).Table(9, 0, {}).Data);
    EXPECT_EQ(readFailure(dir.File("tables.sft")), "Read beyond end of file");
    // The same for images: the one 0 x 0 image present has no pixels, and the read must stop when
    // it looks for the second.
    WriteAll(dir.File("images.sft"), TByteBuilder().SFTHeader(0).BMHeader(0, kMax32, 8).Image(0, 0, 1).Data);
    EXPECT_EQ(readFailure(dir.File("images.sft")), "Read beyond end of file");
    // The range announces 65536 definitions but the file holds one, the pair (1, 2).
    WriteAll(dir.File("defs.sft"), TByteBuilder().SFTHeader(1).Table(0, 65535, {1, 2}).Data);
    EXPECT_EQ(readFailure(dir.File("defs.sft")), "Read beyond end of file");
}

}  // namespace
}  // namespace kerravel
