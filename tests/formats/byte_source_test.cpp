// The byte sources of the readers: bytes in memory read as a file is, and every reader giving the
// same document from memory as from the file.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lec_errors.h"
#include "lec_files.h"
#include "lec_io.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::ReadBytes;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// The bytes a library reads instead of opening the file itself: all of them, up to the limit.
TEST(WholeFile, ReadsEveryByteUpToTheLimitAndRefusesMore) {
    TTempDir dir;
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;
    // The sample is exactly 1048576 bytes, the limit itself, so this shows that the limit is
    // inclusive; the file below with one byte more must be refused.
    const TBytes full = TByteBuilder().Pattern(kLimit, 5).Data;
    WriteAll(dir.File("full.bin"), full);
    EXPECT_EQ(ReadWholeFile(dir.File("full.bin"), kLimit, "a sample"), full);
    WriteAll(dir.File("empty.bin"), TBytes());
    EXPECT_EQ(ReadWholeFile(dir.File("empty.bin"), kLimit, "a sample"), TBytes());
    TBytes over = full;
    over.push_back(1);
    WriteAll(dir.File("over.bin"), over);
    // The message is compared as well as the type: it names the file without its folder, uses the
    // caller's words for the kind of file, and gives 1 << 20 as 1 MiB.
    try {
        (void)ReadWholeFile(dir.File("over.bin"), kLimit, "a sample");
        ADD_FAILURE() << "a file over the limit was read";
    } catch (const EKerravelError& e) {
        EXPECT_STREQ(e.what(), "over.bin is larger than a sample can be (1 MiB)");
    }
    EXPECT_THROW((void)ReadWholeFile(dir.File("missing.bin"), kLimit, "a sample"), ECannotOpen);
}

TEST(MemorySource, ReadsLikeAFile) {
    // The sample is 2 + 4 + 100000 = 100006 bytes. The reads below take 2, 4, 10 and 99980 of
    // them, which leaves 10. It is declared before the reader, so it outlives the reader that is
    // given its address.
    const TBytes bytes = TByteBuilder().U16(0x1234).I32(-2).Pattern(100000, 3).Data;
    TFileReader reader(std::make_unique<TMemorySource>(bytes.data(), bytes.size()));
    EXPECT_EQ(reader.Remaining(), bytes.size());
    EXPECT_EQ(reader.ReadUInt16(), 0x1234);
    EXPECT_EQ(reader.ReadInt32(), -2);
    TBytes small(10);
    // The two numbers took bytes 0 to 5, so this block must start at offset 6.
    reader.Read(small.data(), small.size());
    EXPECT_EQ(small, TBytes(bytes.begin() + 6, bytes.begin() + 16));
    // A block larger than the reader's buffer goes straight to its place.
    TBytes large(99980);
    reader.Read(large.data(), large.size());
    EXPECT_EQ(large, TBytes(bytes.begin() + 16, bytes.end() - 10));
    EXPECT_EQ(reader.Remaining(), 10u);
    // One byte more than the 10 that are left. The read must fail as a whole instead of handing
    // over the 10 and reporting the rest.
    TBytes rest(11);
    try {
        reader.Read(rest.data(), rest.size());
        ADD_FAILURE() << "read beyond the bytes";
    } catch (const EReadError& e) {
        EXPECT_STREQ(e.what(), "Read beyond end of file");
    }
    EXPECT_EQ(reader.Remaining(), 10u) << "a refused read takes nothing";
}

// Bytes that end before the size they announced, or fail, as a file that shrinks or breaks does.
class TUnreliableSource : public TByteSource {
public:
    // With `announced` above `held`, a reader that trusts Size() runs dry in the middle of a read.
    // `fails` chooses how that looks: a count of 0, or an exception.
    TUnreliableSource(std::size_t announced, std::size_t held, bool fails)
        : announced_(announced), held_(held), fails_(fails) {}
    [[nodiscard]] std::uint64_t Size() const override { return announced_; }
    [[nodiscard]] std::size_t ReadSome(std::uint8_t* destination, std::size_t byteCount) override {
        // given_ grows by at most what is left, so it cannot pass held_ and the unsigned
        // subtraction cannot wrap.
        const std::size_t count = std::min(byteCount, held_ - given_);
        // The failure comes only once nothing is left to give, so the held bytes are delivered
        // first in both modes. A request for 0 bytes would also end up here.
        if (count == 0 && fails_) {
            throw EReadError("Input/output error");
        }
        std::fill(destination, destination + count, std::uint8_t{7});
        given_ += count;
        return count;
    }

private:
    std::size_t announced_, held_, given_ = 0;
    bool fails_;
};

TEST(ByteSource, ASourceThatEndsEarlyIsAShortReadAndItsOwnFailurePassesThrough) {
    for (const bool fails : {false, true}) {
        // The request equals the announced 200000 bytes, so the size gives no ground to refuse it;
        // the lack shows only after 150000 bytes. A count of 0 must then become the reader's own
        // error, while the source's exception must arrive with its text unchanged.
        TFileReader reader(std::make_unique<TUnreliableSource>(200000, 150000, fails));
        TBytes block(200000);
        try {
            reader.Read(block.data(), block.size());
            ADD_FAILURE() << "read more than the source holds";
        } catch (const EReadError& e) {
            EXPECT_STREQ(e.what(), fails ? "Input/output error" : "Read beyond end of file");
        }
    }
}

TEST(ByteSource, EveryReaderReadsTheSameFromMemoryAsFromTheFile) {
    TTempDir dir;
    // The middle table runs from 66 to 65, so it holds 65 - 66 + 1 = 0 characters: an empty table
    // must still be counted and must not shift the one after it. The second image is far wider
    // than the first, so the two differ in size as well as in content.
    const TBytes font = TByteBuilder()
                            .SFTHeader(3)
                            .FullTable(48, 57)
                            .Table(66, 65, {})
                            .FullTable(200, 201)
                            .BMHeader(2, 2, 8)
                            .Image(5, 3, 1, 9)
                            .Image(6000, 2, 1, 4)
                            .Palette(11)
                            .Data;
    WriteAll(dir.File("f.sft"), font);
    const auto fromFile = TSFTFile::CreateFromFile(dir.File("f.sft"));
    const auto fromMemory = ReadBytes<TSFTFile>(font, "f.sft");
    // The two fonts differ in their names: one keeps the full path it was opened with, the other
    // the bare name passed along with the bytes.
    EXPECT_EQ(fromFile->FileName, dir.File("f.sft"));
    EXPECT_EQ(fromMemory->FileName, "f.sft");
    EXPECT_EQ(fromMemory->TemplateIndex, -1);
    // A fatal check, because the loop below fetches tables 0 to 2 from both fonts.
    ASSERT_EQ(fromMemory->Tables.Count(), 3);
    for (std::int32_t t = 0; t < 3; ++t) {
        const TSFTCharTable a = fromFile->Tables.Get(t);
        const TSFTCharTable b = fromMemory->Tables.Get(t);
        ASSERT_EQ(a.FirstChar, b.FirstChar);
        ASSERT_EQ(a.Defs.Count(), b.Defs.Count());
        for (std::int32_t i = 0; i < a.Defs.Count(); ++i) {
            EXPECT_EQ(a.Defs.Get(i).XOffset, b.Defs.Get(i).XOffset);
            EXPECT_EQ(a.Defs.Get(i).Width, b.Defs.Get(i).Width);
        }
    }
    // Comparing the two fonts with each other would miss an error they share, so one value is
    // checked outright: entry 9 of the table that starts at 48 is code 57, with offset 57 * 3 =
    // 171.
    EXPECT_EQ(fromMemory->Tables.Get(0).Defs.Get(9).XOffset, 57 * 3);
    ASSERT_EQ(fromMemory->Images.Count(), 2);
    for (std::int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fromFile->Images.Get(i).Width, fromMemory->Images.Get(i).Width);
        EXPECT_EQ(fromFile->Images.Get(i).Pixels, fromMemory->Images.Get(i).Pixels);
    }
    EXPECT_EQ(fromFile->Palette, fromMemory->Palette);

    const TBytes image = TByteBuilder().BMHeader(2, 1, 16).Image(3, 2, 2, 5).Palette(1).Data;
    WriteAll(dir.File("i.bm"), image);
    const auto bmFile = TBMFile::CreateFromFile(dir.File("i.bm"));
    const auto bmMemory = ReadBytes<TBMFile>(image, "i.bm");
    EXPECT_EQ(bmMemory->FileName, "i.bm");
    EXPECT_EQ(bmFile->Header.Bytes, bmMemory->Header.Bytes);
    EXPECT_EQ(bmFile->Images.Get(0).Pixels, bmMemory->Images.Get(0).Pixels);
    EXPECT_EQ(bmFile->Palette, bmMemory->Palette);

    // The 1 sits at offset 8 of a 64-byte start (8 + 4 + 52). After it come 768 palette bytes, 64
    // tables of 256 bytes and 256 more of 256 bytes, 82752 bytes in all.
    const TBytes colormap = TByteBuilder().Pattern(8, 1).I32(1).Pattern(52, 2).Pattern(768 + 64 * 256 + 256 * 256, 3).Data;
    WriteAll(dir.File("c.cmp"), colormap);
    const auto cmpFile = TCMPFile::CreateFromFile(dir.File("c.cmp"));
    const auto cmpMemory = ReadBytes<TCMPFile>(colormap, "c.cmp");
    EXPECT_EQ(cmpFile->FileName, dir.File("c.cmp"));
    EXPECT_EQ(cmpFile->Palette, cmpMemory->Palette);
    // Table 63 is the last of its kind, as 255 is below, so a wrong size or offset in what comes
    // before would show here.
    EXPECT_EQ(cmpFile->LightTables.Get(63).Data, cmpMemory->LightTables.Get(63).Data);
    // Fatal, because the next line goes through this pointer.
    ASSERT_NE(cmpMemory->TransTables, nullptr);
    EXPECT_EQ(cmpFile->TransTables->Get(255).Data, cmpMemory->TransTables->Get(255).Data);
}

}  // namespace
}  // namespace kerravel
