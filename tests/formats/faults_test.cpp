// Faults that must lose nothing: a save that cannot complete leaves the earlier file as it was and
// no temporary file; a path that is no regular file cannot be opened and never blocks; a huge but
// valid font opens and saves.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_faults.h"
#include "lec_errors.h"
#include "lec_files.h"
#include "lec_io.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// A complete font: one table of `lastChar` - `firstChar` + 1 characters and a strip of
// width x height pixels, with a palette.
std::unique_ptr<TSFTFile> makeFont(std::int32_t firstChar, std::int32_t lastChar, std::int32_t width,
                                   std::int32_t height, std::int32_t bitsPerPixel = 8) {
    auto font = std::make_unique<TSFTFile>();
    font->AddCharTable(firstChar, lastChar);
    TSFTCharTable table = font->Tables.Get(0);
    // Each offset equals its index, so an entry that is lost or moved on the way through a file
    // can be recognised. HugeFontTest relies on this for the last entry.
    for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
        table.Defs.Get(i).XOffset = i;
        table.Defs.Get(i).Width = i % 5;
    }
    // The depth must be set before BytesPerPixel() is asked for below, since that sets how many
    // pixel bytes are made: 200 x 10 pixels take 2000 bytes at 8 bits and 4000 at 16.
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    font->BMHeader.SetPaletteIncluded(2);
    font->Palette.fill(0x3C);
    TBMImage image;
    image.Width = width;
    image.Height = height;
    // Each factor is widened before the multiplication, so the product is not computed in 32-bit
    // signed arithmetic, where a large strip could overflow.
    image.Pixels = testing::LargePattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                              static_cast<std::size_t>(font->BMHeader.BytesPerPixel()),
                                          3);
    font->Images.Add(std::move(image));
    return font;
}

// Gives the result as text, so a test can compare success and the exact message in one step, and
// so a save can serve as a fault step that takes and returns a string. Exceptions other than
// EKerravelError pass through.
std::string saveOutcome(const TSFTFile& font, const std::string& path) {
    try {
        font.SaveToFile(path);
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "saved";
}

// These bytes are no font. The tests that use them only compare the file byte for byte after a
// failed save, so they need content that a new font cannot be mistaken for.
const TBytes kEarlier = TByteBuilder().Text("the earlier font").Pattern(300, 7).Data;

// ---------------------------------------------------------------------------------------------
// A folder that cannot be written.

std::string saveSampleFont(const std::string& path) { return saveOutcome(*makeFont(32, 126, 200, 12), path); }

// The initializer does the work: it registers the step while the program starts, before any test
// runs. The name must stay the same as the one given to RunWithoutWritePermission below. Nothing
// reads the variable itself, hence maybe_unused.
[[maybe_unused]] const bool kSaveStep = testing::RegisterFaultStep("save-font", saveSampleFont);

// FileMode counts only when EarlierFile is true; the row without a file passes 0 as a filler.
struct TReadOnlyCase {
    const char* Name;
    bool EarlierFile;
    mode_t FileMode;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes, so it must stay in the same namespace as the type.
void PrintTo(const TReadOnlyCase& c, std::ostream* os) { *os << c.Name; }

class ReadOnlyFolderTest : public ::testing::TestWithParam<TReadOnlyCase> {};

TEST_P(ReadOnlyFolderTest, SaveFailsWithCannotSaveAndLeavesTheFolderAsItWas) {
    const TReadOnlyCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    if (c.EarlierFile) {
        WriteAll(path, kEarlier);
        ::chmod(path.c_str(), c.FileMode);
    }
    // Taken after the earlier file is in place, so the later comparison shows just what the save
    // itself added or removed.
    const auto before = dir.Entries();
    const auto outcome = testing::RunWithoutWritePermission(dir.Path().string(), "save-font", saveSampleFont, path);
    // Looked at before Ran and Output: where the permission cannot be taken away there is no
    // result to judge, and the test is skipped instead of failing.
    if (!outcome.SkipReason.empty()) {
        GTEST_SKIP() << outcome.SkipReason;
    }
    ASSERT_TRUE(outcome.Ran);
    // All three rows expect the same reason. A target with mode 0666 does not help, because
    // replacing a file through a temporary one beside it needs write permission on the folder.
    EXPECT_EQ(outcome.Output, "Cannot save font.sft: " + std::string(std::strerror(EACCES)));
    EXPECT_EQ(dir.Entries(), before);
    if (c.EarlierFile) {
        EXPECT_EQ(ReadAll(path), kEarlier);
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, ReadOnlyFolderTest,
                         ::testing::Values(TReadOnlyCase{"ReadOnlyFile", true, 0644},
                                           TReadOnlyCase{"WritableFileInReadOnlyFolder", true, 0666},
                                           TReadOnlyCase{"NoFileYet", false, 0}),
                         [](const ::testing::TestParamInfo<TReadOnlyCase>& row) {
                             return std::string(row.param.Name);
                         });

// ---------------------------------------------------------------------------------------------
// A disk that really fills up.

TEST(FullDisk, SaveOnAFullTmpfsFailsWithDiskFullAndKeepsTheEarlierFile) {
    TTempDir dir;
    const std::string mountPoint = dir.File("disk");
    std::filesystem::create_directory(mountPoint);
    // Declared after `dir`, so it is destroyed first, while the folder that holds its mount point
    // still exists.
    const testing::TSmallDisk disk(mountPoint, 64 * 1024);
    if (!disk.Mounted()) {
        GTEST_SKIP() << testing::TSmallDisk::WhyNotMounted();
    }
    const std::string path = mountPoint + "/font.sft";
    WriteAll(path, kEarlier);
    // 300 x 300 pixels do not fit beside the earlier file on 64 KiB.
    const auto font = makeFont(32, 126, 300, 300);
    EXPECT_EQ(saveOutcome(*font, path), "Cannot save font.sft: Disk full");
    EXPECT_EQ(ReadAll(path), kEarlier);
    std::vector<std::string> left;
    // The mounted disk is listed directly, because a leftover temporary file would lie beside the
    // target in there.
    for (const auto& entry : std::filesystem::directory_iterator(mountPoint)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"font.sft"});

    // A font that fits still saves there.
    const auto small = makeFont(48, 57, 20, 10);
    // By the size formula in HugeFontTest this font takes 1228 bytes. Saving it also shows that
    // the failed attempt gave its space back.
    EXPECT_EQ(saveOutcome(*small, path), "saved");
    EXPECT_EQ(TSFTFile::CreateFromFile(path)->Images.Get(0).Pixels, small->Images.Get(0).Pixels);
}

// ---------------------------------------------------------------------------------------------
// Paths that are no regular file.

struct TNotAFileCase {
    // ExpectedName is the last part of the path as it was given, so a link is reported under its
    // own name and not that of its target. Rows that leave out ExpectedReason get the text for
    // things that are no regular file; the folder row has its own.
    const char* Name;
    // Makes the thing in `dir` (or picks a system one) and gives the path to read.
    std::function<std::string(const TTempDir& dir)> Make;
    const char* ExpectedName;
    const char* ExpectedReason = kNotRegularFileText;
};

void PrintTo(const TNotAFileCase& c, std::ostream* os) { *os << c.Name; }

const TNotAFileCase kNotAFile[] = {
    {"Folder",
     [](const TTempDir& dir) {
         std::filesystem::create_directory(dir.Path() / "folder.sft");
         return dir.File("folder.sft");
     },
     "folder.sft",
     kFolderText},
    {"FifoWithoutWriter",
     [](const TTempDir& dir) {
         // Opening a FIFO for reading normally waits until somebody opens it for writing. Nobody
         // does here, so a reader that simply opens the path would hang.
         testing::MakeFifo(dir.File("pipe.sft"));
         return dir.File("pipe.sft");
     },
     "pipe.sft"},
    {"LinkToAFifo",
     [](const TTempDir& dir) {
         testing::MakeFifo(dir.File("pipe"));
         // The link has an ordinary name and extension, so the refusal has to come from what it
         // leads to.
         std::filesystem::create_symlink(dir.File("pipe"), dir.Path() / "linked.cmp");
         return dir.File("linked.cmp");
     },
     "linked.cmp"},
    {"DevZero", [](const TTempDir&) { return std::string("/dev/zero"); }, "zero"},
    {"DevNull", [](const TTempDir&) { return std::string("/dev/null"); }, "null"},
    {"LinkToDevZero",
     [](const TTempDir& dir) {
         // /dev/zero never reports an end, so a reader that went on until the end of the file
         // would not stop.
         std::filesystem::create_symlink("/dev/zero", dir.Path() / "zero.bm");
         return dir.File("zero.bm");
     },
     "zero.bm"},
};

// Brings the three factories, which return different types, to one signature, so that one loop can
// run them all; the object read is dropped.
struct TReader {
    const char* Name;
    std::function<void(const std::string&)> Read;
};

const TReader kReaders[] = {
    {"SFT", [](const std::string& p) { (void)TSFTFile::CreateFromFile(p); }},
    {"BM", [](const std::string& p) { (void)TBMFile::CreateFromFile(p); }},
    {"CMP", [](const std::string& p) { (void)TCMPFile::CreateFromFile(p); }},
};

class NotAFileTest : public ::testing::TestWithParam<TNotAFileCase> {};

// 0: "Cannot open " + the name + why; 1: another error; 2: it read something; 3: wrong text.
int readOutcome(const TReader& reader, const std::string& path, const TNotAFileCase& expected) {
    // Handlers are tried in order, so ECannotOpen stands ahead of the general EKerravelError. Its
    // FileName and Reason fields are checked along with the text, because callers can use them
    // separately.
    try {
        reader.Read(path);
    } catch (const ECannotOpen& e) {
        const std::string name = expected.ExpectedName;
        return std::string(e.what()) == "Cannot open " + name + ": " + expected.ExpectedReason && e.FileName == name &&
                       e.Reason == expected.ExpectedReason
                   ? 0
                   : 3;
    } catch (const EKerravelError&) {
        return 1;
    }
    return 2;
}

TEST_P(NotAFileTest, EveryReaderSaysCannotOpenAndReturns) {
#ifdef _WIN32
    // The row is skipped before Make is called, so no FIFO or device path is touched on Windows;
    // the folder row still runs there.
    if (std::string(GetParam().Name) != "Folder") {
        GTEST_SKIP() << testing::kNoFifosOrDevices;
    }
#endif
    TTempDir dir;
    const std::string path = GetParam().Make(dir);
    for (const TReader& reader : kReaders) {
        // -1 is none of the codes readOutcome returns, so a call that gives no result cannot pass
        // for the expected 0.
        int result = -1;
        // A generous limit: the call either returns at once or blocks for ever.
        const bool returned = testing::CallReturns(
            [&] { return readOutcome(reader, path, GetParam()); }, 30, &result);
        EXPECT_TRUE(returned) << reader.Name << " reader blocked on " << path;
        EXPECT_EQ(result, 0) << reader.Name << " reader on " << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, NotAFileTest, ::testing::ValuesIn(kNotAFile),
                         [](const ::testing::TestParamInfo<TNotAFileCase>& row) {
                             return std::string(row.param.Name);
                         });

TEST(NotAFile, SavingOntoAFifoOrAFolderSaysCannotSaveAndLeavesItAlone) {
#ifdef _WIN32
    GTEST_SKIP() << testing::kNoFifosOrDevices << " (a folder target: SafeWriter.AFolderOrAMissingFolderCannotBeSavedOnto)";
#endif
    TTempDir dir;
    testing::MakeFifo(dir.File("pipe.sft"));
    std::filesystem::create_directory(dir.Path() / "folder.sft");
    const auto font = makeFont(48, 57, 20, 10);
    // The two targets fail with different reasons: the FIFO with the library's own text, the
    // folder with the system's text for EISDIR. Each save runs under a time limit, since opening a
    // FIFO for writing can block too.
    for (const auto& [name, reason] : {std::pair<std::string, std::string>{"pipe.sft", kNotRegularFileText},
                                       std::pair<std::string, std::string>{"folder.sft", std::strerror(EISDIR)}}) {
        int result = -1;
        const bool returned = testing::CallReturns(
            [&] { return saveOutcome(*font, dir.File(name)) == "Cannot save " + name + ": " + reason ? 0 : 1; }, 30,
            &result);
        EXPECT_TRUE(returned) << name;
        EXPECT_EQ(result, 0) << name;
    }
    // Renaming a finished file onto a FIFO would succeed and put a regular file in its place, so
    // the message alone is not enough: the kind of each target is checked afterwards.
    EXPECT_TRUE(std::filesystem::is_fifo(dir.Path() / "pipe.sft"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() / "folder.sft"));
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"folder.sft", "pipe.sft"}));
}

// ---------------------------------------------------------------------------------------------
// Huge but valid fonts.

struct THugeCase {
    const char* Name;
    std::int32_t FirstChar, LastChar, Width, Height, BitsPerPixel;
};

void PrintTo(const THugeCase& c, std::ostream* os) { *os << c.Name; }

class HugeFontTest : public ::testing::TestWithParam<THugeCase> {};

TEST_P(HugeFontTest, OpensAndSavesBackByteForByte) {
    const THugeCase& c = GetParam();
    TTempDir dir;
    const auto made = makeFont(c.FirstChar, c.LastChar, c.Width, c.Height, c.BitsPerPixel);
    made->SaveToFile(dir.File("huge.sft"));
    // Both ends of the range count: 32 to 126 gives 95 entries, and 0 to 65535 gives 65536.
    const std::uint64_t defs = static_cast<std::uint64_t>(c.LastChar - c.FirstChar + 1);
    const std::uint64_t pixelBytes = static_cast<std::uint64_t>(c.Width) * static_cast<std::uint64_t>(c.Height) *
                                     static_cast<std::uint64_t>(c.BitsPerPixel == 16 ? 2 : 1);
    const TBytes written = testing::ReadLargeFile(dir.File("huge.sft"));
    // The parts other than entries and pixels add up to 948 bytes, and each entry takes 8.
    // WideStrip8Bit is therefore 948 + 760 + 9000000 = 9001708 bytes, and AllCodesInOneTable 948 +
    // 524288 + 2000 = 527236. Checking the size first keeps a wrong length apart from wrong
    // content.
    ASSERT_EQ(written.size(), 40 + 4 + 8 * defs + 128 + 8 + pixelBytes + 768);

    const auto read = TSFTFile::CreateFromFile(dir.File("huge.sft"));
    ASSERT_EQ(read->Tables.Count(), 1);
    EXPECT_EQ(read->Tables.Get(0).Defs.Count(), static_cast<std::int32_t>(defs));
    // makeFont gave each entry its own index as offset, so the last one holds defs - 1, which is
    // 65535 for the full range. A count or index cut to 16 bits would show here.
    EXPECT_EQ(read->Tables.Get(0).Defs.Get(static_cast<std::int32_t>(defs) - 1).XOffset,
              static_cast<std::int32_t>(defs) - 1);
    ASSERT_EQ(read->Images.Count(), 1);
    EXPECT_EQ(read->Images.Get(0).Width, c.Width);
    EXPECT_EQ(read->Images.Get(0).Height, c.Height);
    EXPECT_EQ(read->Images.Get(0).Pixels, made->Images.Get(0).Pixels);

    // This saves the font that was read, not the one that was made, so whatever the reader dropped
    // or changed would alter the second file.
    read->SaveToFile(dir.File("again.sft"));
    EXPECT_EQ(testing::ReadLargeFile(dir.File("again.sft")), written);
}

INSTANTIATE_TEST_SUITE_P(Sizes, HugeFontTest,
                         ::testing::Values(THugeCase{"WideStrip8Bit", 32, 126, 30000, 300, 8},
                                           THugeCase{"WideStrip16Bit", 32, 126, 30000, 300, 16},
                                           THugeCase{"AllCodesInOneTable", 0, 65535, 200, 10, 8}),
                         [](const ::testing::TestParamInfo<THugeCase>& row) {
                             return std::string(row.param.Name);
                         });

}  // namespace
}  // namespace kerravel
