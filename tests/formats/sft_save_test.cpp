// Writing SFT documents: the layout of a new font, and failures that must leave the earlier file.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "lec_files.h"
#include "lec_io.h"
#include "lec_test_support.h"

#include <unistd.h>

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// A new document with the digit range and a glyph strip, as the rasteriser leaves it.
std::unique_ptr<TSFTFile> renderedDigits(std::int32_t width, std::int32_t height) {
    auto file = std::make_unique<TSFTFile>();
    file->AddCharTable(48, 58);
    // Both ends of a character table are included, so codes 48 to 58 give 58 - 48 + 1 = 11
    // entries, one more than the ten digits.
    for (std::int32_t i = 0; i < 11; ++i) {
        // Cells of three pixels lie side by side, so the whole table spans 33 pixels. Tests that
        // pass a smaller width still save, because saving does not check the table against the
        // strip.
        file->Tables.Get(0).Defs.Get(i).XOffset = i * 3;
        file->Tables.Get(0).Defs.Get(i).Width = 3;
    }
    TBMImage image;
    image.Width = width;
    image.Height = height;
    image.Pixels = TByteBuilder().Pattern(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 4).Data;
    // Adding an image leaves NumImages in the header alone. A new document already starts with 1
    // there, which is why one added image is enough for a save to succeed.
    file->Images.Add(std::move(image));
    return file;
}

TEST(SFTSave, NewDocumentLayout) {
    TTempDir dir;
    auto file = renderedDigits(33, 4);
    file->SaveToFile(dir.File("digits.sft"));

    // The expected file is put together by hand in file order: header, table range, an offset and
    // width pair for each entry, bitmap header, then the image's width, height and pixels.
    TByteBuilder expected;
    expected.Append(TBytes(file->Header.Bytes.begin(), file->Header.Bytes.end()));
    expected.U16(48).U16(58);
    for (std::int32_t i = 0; i < 11; ++i) {
        expected.I32(i * 3).I32(3);
    }
    expected.Append(TBytes(file->BMHeader.Bytes.begin(), file->BMHeader.Bytes.end()));
    expected.I32(33).I32(4).Append(TBytes(file->Images.Get(0).Pixels.begin(), file->Images.Get(0).Pixels.end()));
    const TBytes written = ReadAll(dir.File("digits.sft"));
    // The size is worked out apart from the expected bytes, as a second check: 40 + 92 + 128 + 140
    // = 400. The table takes 4 bytes for its range and 8 for each of the 11 entries.
    EXPECT_EQ(written.size(), 40u + (4 + 8 * 11) + 128 + (8 + 33 * 4));
    EXPECT_EQ(written, expected.Data);

    // The first save wrote no palette. With the flag at 2 the same document gains one, and nothing
    // else in the file may move.
    file->BMHeader.SetPaletteIncluded(2);
    file->Palette.fill(0x5A);
    file->SaveToFile(dir.File("digits.sft"));
    TBytes withPalette = written;
    // The bitmap header starts after the 40-byte header and the 92-byte table, and the flag sits
    // 12 bytes into it, at offset 144. The 768 palette bytes follow the image at the very end.
    withPalette[40 + 92 + 12] = 2;  // PaletteIncluded
    withPalette.insert(withPalette.end(), 768, 0x5A);
    EXPECT_EQ(ReadAll(dir.File("digits.sft")), withPalette);
}

TEST(SFTSave, WritesNumImagesImagesAndDoesNotRecount) {
    TTempDir dir;
    auto file = renderedDigits(2, 2);
    // If the writer counted the list instead of trusting the header, this image would add 9 bytes:
    // 8 for its size and 1 pixel.
    TBMImage extra;
    extra.Width = 1;
    extra.Height = 1;
    extra.Pixels = {0x77};
    file->Images.Add(std::move(extra));
    file->SaveToFile(dir.File("one.sft"));  // NumImages is still 1
    EXPECT_EQ(file->BMHeader.NumImages(), 1);
    EXPECT_EQ(ReadAll(dir.File("one.sft")).size(), 40u + 92 + 128 + 8 + 4);

    // A count of zero is valid: the file ends after the bitmap header, at 260 bytes, although the
    // list still holds two images.
    file->BMHeader.SetNumImages(0);
    file->SaveToFile(dir.File("none.sft"));
    EXPECT_EQ(ReadAll(dir.File("none.sft")).size(), 40u + 92 + 128);
}

TEST(SFTSave, SavedDocumentReadsBackTheSame) {
    TTempDir dir;
    auto file = renderedDigits(20, 3);
    file->BMHeader.SetPaletteIncluded(2);
    for (std::size_t i = 0; i < file->Palette.size(); ++i) {
        // The cast wraps at 256, so the 768 bytes run through 0 to 255 three times. Unlike a
        // constant fill, this shows bytes that are shifted or out of order.
        file->Palette[i] = static_cast<std::uint8_t>(i);
    }
    file->SaveToFile(dir.File("a.sft"));
    auto read = TSFTFile::CreateFromFile(dir.File("a.sft"));
    EXPECT_EQ(read->Header.Bytes, file->Header.Bytes);
    EXPECT_EQ(read->BMHeader.Bytes, file->BMHeader.Bytes);
    ASSERT_EQ(read->Tables.Count(), 1);
    // Entry 10 is the last one, with offset 10 * 3 = 30, so a table read one entry short would
    // show here.
    EXPECT_EQ(read->Tables.Get(0).Defs.Get(10).XOffset, 30);
    EXPECT_EQ(read->Images.Get(0).Pixels, file->Images.Get(0).Pixels);
    EXPECT_EQ(read->Palette, file->Palette);
}

TEST(SFTSave, FileNameStaysAsItWas) {
    TTempDir dir;
    auto fresh = renderedDigits(1, 1);
    fresh->SaveToFile(dir.File("first.sft"));
    EXPECT_EQ(fresh->FileName, "Untitled.sft");

    auto read = TSFTFile::CreateFromFile(dir.File("first.sft"));
    read->SaveToFile(dir.File("second.sft"));
    // Reading stores the full path it was given, and saving elsewhere does not replace it.
    EXPECT_EQ(read->FileName, dir.File("first.sft"));
    EXPECT_EQ(ReadAll(dir.File("second.sft")), ReadAll(dir.File("first.sft")));
}

const TBytes kOldContent = TByteBuilder().Text("the earlier file").Pattern(100, 1).Data;

// Turns the outcome into text so that a test can compare it in one line. List errors and save
// errors both derive from the type caught here; any other exception passes through and fails the
// test.
std::string saveFailure(const TSFTFile& file, const std::string& path) {
    try {
        file.SaveToFile(path);
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "saved";
}

TEST(SFTSave, MissingImageStopsWithTheListErrorAndKeepsTheEarlierFile) {
    TTempDir dir;
    TSFTFile file;
    // The header asks for one image while the list is empty, so the save fails on fetching image
    // 0.
    file.AddCharTable(48, 58);
    WriteAll(dir.File("keep.sft"), kOldContent);
    // The list's own error type must come through, not one wrapped as a "Cannot save" error.
    EXPECT_THROW(file.SaveToFile(dir.File("keep.sft")), EListError);
    EXPECT_EQ(saveFailure(file, dir.File("keep.sft")), "Image index is out of bounds: 0");
    EXPECT_EQ(ReadAll(dir.File("keep.sft")), kOldContent);
    // The folder listing also shows that the failed save left no temporary file beside the target.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.sft"});

    // With no earlier file nothing at all is left behind.
    EXPECT_EQ(saveFailure(file, dir.File("new.sft")), "Image index is out of bounds: 0");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.sft"});
}

TEST(SFTSave, SecondMissingImageNamesItsIndex) {
    TTempDir dir;
    auto file = renderedDigits(2, 2);
    // Image 0 exists and is fetched without trouble. Index 1 is the first gap, so index 2 is never
    // reached.
    file->BMHeader.SetNumImages(3);
    EXPECT_EQ(saveFailure(*file, dir.File("x.sft")), "Image index is out of bounds: 1");
    EXPECT_TRUE(dir.Entries().empty());
}

// Write hooks standing in for a disk that fills up.
std::size_t gBytesAccepted = 0;
std::size_t gCapacity = 0;

// Stores what still fits and returns that smaller count without setting errno. With 70000 as
// capacity and 65000 bytes in, a request for 10000 stores 5000, and the next one returns 0.
long shortWrite(int fd, const void* data, std::size_t byteCount) {
    // The comparison comes first because the subtraction is unsigned and would wrap to a huge
    // value if it went below zero.
    const std::size_t room = gCapacity > gBytesAccepted ? gCapacity - gBytesAccepted : 0;
    const std::size_t take = std::min(room, byteCount);
    const long wrote = take == 0 ? 0 : static_cast<long>(::write(fd, data, take));
    gBytesAccepted += take;
    return wrote;
}

// Takes a request whole or refuses it whole, reporting the refusal through errno as the system
// call does.
long noSpaceError(int fd, const void* data, std::size_t byteCount) {
    if (gBytesAccepted + byteCount > gCapacity) {
        errno = ENOSPC;
        return -1;
    }
    gBytesAccepted += byteCount;
    return static_cast<long>(::write(fd, data, byteCount));
}

struct TFullDiskCase {
    const char* Name;
    TWriteHook Hook;
    std::size_t Capacity;
};

void PrintTo(const TFullDiskCase& c, std::ostream* os) { *os << c.Name; }

class SFTFullDiskTest : public ::testing::TestWithParam<TFullDiskCase> {
protected:
    // The hook is global. An exception that leaves the test body skips the reset there, and
    // without this one later tests would write through a full disk.
    void TearDown() override { SetWriteHookForTesting(nullptr); }
};

TEST_P(SFTFullDiskTest, FailsWithDiskFullAndKeepsTheEarlierFile) {
    const TFullDiskCase& c = GetParam();
    TTempDir dir;
    auto file = renderedDigits(400, 300);  // more than one buffer's worth
    WriteAll(dir.File("keep.sft"), kOldContent);
    // Both counters are globals that keep the previous case's values, so they are set before the
    // hook goes in.
    gBytesAccepted = 0;
    gCapacity = c.Capacity;
    SetWriteHookForTesting(c.Hook);
    // The text is the same for a short write, which sets no errno, and for ENOSPC.
    EXPECT_EQ(saveFailure(*file, dir.File("keep.sft")), "Cannot save keep.sft: Disk full");
    // The hook must be gone before the second save below, which has to reach the real disk.
    SetWriteHookForTesting(nullptr);
    EXPECT_EQ(ReadAll(dir.File("keep.sft")), kOldContent);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.sft"});

    // The same document saves in full once there is room again.
    file->SaveToFile(dir.File("keep.sft"));
    EXPECT_EQ(ReadAll(dir.File("keep.sft")).size(), 40u + 92 + 128 + 8 + 400 * 300);
}

// The full document is 120268 bytes. The capacities stop it at the first byte, partway through,
// one byte before the end, and with an error in place of a short count.
INSTANTIATE_TEST_SUITE_P(Disks, SFTFullDiskTest,
                         ::testing::Values(TFullDiskCase{"NothingStored", shortWrite, 0},
                                           TFullDiskCase{"ShortWriteMidway", shortWrite, 70000},
                                           TFullDiskCase{"ShortWriteAtTheLastByte", shortWrite,
                                                         40 + 92 + 128 + 8 + 400 * 300 - 1},
                                           TFullDiskCase{"NoSpaceError", noSpaceError, 1000}),
                         [](const ::testing::TestParamInfo<TFullDiskCase>& row) {
                             return std::string(row.param.Name);
                         });

TEST(SFTSave, UncreatableTargetGivesCannotSaveWithTheBareName) {
    TTempDir dir;
    auto file = renderedDigits(1, 1);
    // Saving does not create missing parent folders, and the message carries the bare file name
    // without the path.
    EXPECT_EQ(saveFailure(*file, dir.File("missing/folder/font.sft")),
              "Cannot save font.sft: " + std::string(std::strerror(ENOENT)));
    std::filesystem::create_directory(dir.Path() / "taken.sft");
    try {
        file->SaveToFile(dir.File("taken.sft"));
        ADD_FAILURE() << "saved over a folder";
    } catch (const ECannotSave& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot save taken.sft: " + std::string(std::strerror(EISDIR)));
        EXPECT_EQ(e.FileName, "taken.sft");
        EXPECT_EQ(e.Reason, std::strerror(EISDIR));
    }
    // Neither attempt leaves anything behind: no "missing" folder from the first and no temporary
    // file from the second.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"taken.sft"});
}

struct TReaderCase {
    const char* Name;
    // The three readers return different types, so each is wrapped in a call that drops its result
    // and shares this signature.
    std::function<void(const std::string&)> Read;
};

void PrintTo(const TReaderCase& c, std::ostream* os) { *os << c.Name; }

class CannotOpenTest : public ::testing::TestWithParam<TReaderCase> {};

TEST_P(CannotOpenTest, MissingFileOrFolderGivesCannotOpenWithTheBareName) {
    TTempDir dir;
    // The names are not matched to the reader under test: opening fails before the format can
    // matter.
    for (const std::string name : {"msgfont.sft", "uicolormap.cmp"}) {
        try {
            GetParam().Read(dir.File(name));
            ADD_FAILURE() << "read a missing file";
        } catch (const ECannotOpen& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open " + name);
            EXPECT_EQ(e.FileName, name);
        }
    }
    // A folder does exist at its path, so a reader that merely tested for existence would get past
    // this point.
    std::filesystem::create_directory(dir.Path() / "folder.bm");
    EXPECT_THROW(GetParam().Read(dir.File("folder.bm")), ECannotOpen);
}

INSTANTIATE_TEST_SUITE_P(
    Readers, CannotOpenTest,
    ::testing::Values(TReaderCase{"SFT", [](const std::string& p) { (void)TSFTFile::CreateFromFile(p); }},
                      TReaderCase{"BM", [](const std::string& p) { (void)TBMFile::CreateFromFile(p); }},
                      TReaderCase{"CMP", [](const std::string& p) { (void)TCMPFile::CreateFromFile(p); }}),
    [](const ::testing::TestParamInfo<TReaderCase>& row) { return std::string(row.param.Name); });

TEST(SystemErrorText, DescribesKnownNumbersAndNamesUnknownOnes) {
    EXPECT_EQ(SystemErrorText(ENOENT), std::string(std::strerror(ENOENT)));
    // For a number the system does not know, the text is the program's own and keeps the number
    // visible.
    EXPECT_EQ(SystemErrorText(987654), "I/O error 987654");
}

TEST(WriteErrorText, FullDiskOrQuotaIsDiskFullOtherwiseTheSystemText) {
    struct TCase {
        int ErrorNumber;
        // The text is held as a copy, because strerror may reuse its buffer on the next call.
        std::string Text;
    };
    std::vector<TCase> cases = {TCase{ENOSPC, "Disk full"}, TCase{EIO, std::strerror(EIO)},
                                TCase{987654, "I/O error 987654"}};
#ifdef EDQUOT  // no quotas on Windows
    cases.push_back(TCase{EDQUOT, "Disk full"});
#endif
    for (const TCase& c : cases) {
        EXPECT_EQ(WriteErrorText(c.ErrorNumber), c.Text) << c.ErrorNumber;
    }
}

}  // namespace
}  // namespace kerravel
