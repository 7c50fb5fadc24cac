// What the safe writer promises on every system: the target is the earlier file or the whole new
// one, nothing is left beside it, a stale temporary file of ours goes at the next save, and a
// target that cannot be replaced names the file.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "lec_errors.h"
#include "lec_io.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

// Runs one complete save and returns "saved" or the error text. A caller that passes
// `seenWhileWriting` must pass `dir` too, since it is dereferenced without a check.
std::string saveBytes(const std::string& path, const TBytes& bytes, std::vector<std::string>* seenWhileWriting = nullptr,
                      const TTempDir* dir = nullptr) {
    try {
        // The writer is created inside the try, because a target that cannot be replaced may be
        // refused at construction, before any byte is written.
        TSafeFileWriter writer(path);
        // The content goes out in two parts, so the folder can be looked at in the middle of a
        // save. An odd size leaves the larger part for the second call: 5 bytes are written as 2
        // and 3.
        writer.Write(bytes.data(), bytes.size() / 2);
        if (seenWhileWriting != nullptr) {
            *seenWhileWriting = dir->Entries();
        }
        writer.Write(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
        // The target changes only through Commit; a writer destroyed before it leaves the target
        // alone, as a test below shows.
        writer.Commit();
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "saved";
}

TEST(SafeWriter, ReplacesTheTargetWholeAndLeavesNothingBeside) {
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    const TBytes earlier = TByteBuilder().Text("earlier").Pattern(1000, 3).Data;
    const TBytes later = TByteBuilder().Text("later").Pattern(200000, 9).Data;  // larger than a buffer
    ASSERT_EQ(saveBytes(path, earlier), "saved");
    std::vector<std::string> during;
    // The second save has an earlier file to replace, and it records the folder's entries after
    // the first half has been written.
    ASSERT_EQ(saveBytes(path, later, &during, &dir), "saved");
    EXPECT_EQ(ReadAll(path), later);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"});
    // While it writes, the target is the earlier file, and a temporary file if any has our form.
    for (const std::string& name : during) {
        EXPECT_TRUE(name == "font.sft" || IsTemporaryFileNameFor(name, "font.sft")) << name;
    }
}

// Takes the place of the system's write and keeps its convention: -1 for failure with the cause in
// errno. ENOSPC is what the message reports as "Disk full".
long refusingWrite(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

TEST(SafeWriter, AFailedWriteKeepsTheEarlierFileAndLeavesNothing) {
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    const TBytes earlier = TByteBuilder().Text("earlier").Data;
    WriteAll(path, earlier);
    SetWriteHookForTesting(refusingWrite);
    const std::string outcome = saveBytes(path, TByteBuilder().Pattern(300000, 1).Data);
    // The hook applies to later writers as well, so it is removed before the checks; a failed
    // check must not leave it in place for the tests that follow.
    SetWriteHookForTesting(nullptr);
    EXPECT_EQ(outcome, "Cannot save font.sft: Disk full");
    EXPECT_EQ(ReadAll(path), earlier);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"});
}

TEST(SafeWriter, AWriterLeftWithoutCommitLeavesTheTargetAndNothingElse) {
    TTempDir dir;
    const std::string path = dir.File("new.sft");
    {
        TSafeFileWriter writer(path);
        writer.Write("abc", 3);
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(SafeWriter, AStaleTemporaryFileOfTheTargetGoesAtItsNextSaveAndOnlyThatOne) {
    TTempDir dir;
    // The form is a dot, the target's name, ".kerravel-", six characters and ".tmp". The second
    // name has this form but belongs to another target; the third has five characters instead of
    // six. Neither may be deleted when font.sft is saved.
    const std::string stale = ".font.sft.kerravel-Ab3xYz.tmp";
    const std::string otherTarget = ".other.sft.kerravel-Ab3xYz.tmp";
    const std::string notOurs = ".font.sft.kerravel-Ab3xY.tmp";
    for (const std::string& name : {stale, otherTarget, notOurs}) {
        WriteAll(dir.File(name), TByteBuilder().Text("left by a killed save").Data);
    }
    ASSERT_EQ(saveBytes(dir.File("font.sft"), TByteBuilder().Text("new").Data), "saved");
    // The expected order is the sorted one: a dot comes before a letter, so the hidden names stand
    // ahead of font.sft.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{notOurs, otherTarget, "font.sft"}));
}

TEST(SafeWriter, TellsWhatOtherNamesOfAReplacedFileKeep) {
    EXPECT_EQ(OtherHardLinksText("font.sft", 0), "");
    EXPECT_EQ(OtherHardLinksText("font.sft", 1), "font.sft had 1 other name (a hard link): it keeps the earlier content");
    EXPECT_EQ(OtherHardLinksText("font.sft", 3),
              "font.sft had 3 other names (hard links): they keep the earlier content");
}

TEST(SafeWriter, LongNamesSave) {
    TTempDir dir;
    // The form used above adds 21 characters to the target's name. 200 becomes 221, but 240 and
    // 250 become 261 and 271, beyond the 255 that common file systems allow, so a temporary name
    // built that way could not be created for the longer two.
    for (const std::size_t length : {std::size_t{200}, std::size_t{240}, std::size_t{250}}) {
        const std::string name = std::string(length - 4, 'f') + ".sft";
        EXPECT_EQ(saveBytes(dir.File(name), TByteBuilder().Text("long").Data), "saved") << length;
        EXPECT_EQ(ReadAll(dir.File(name)), TByteBuilder().Text("long").Data);
        std::filesystem::remove(dir.File(name));
    }
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST(SafeWriter, AFolderOrAMissingFolderCannotBeSavedOnto) {
    TTempDir dir;
    std::filesystem::create_directory(dir.Path() / "folder.sft");
    EXPECT_EQ(saveBytes(dir.File("folder.sft"), TBytes{1}), "Cannot save folder.sft: " + std::string(std::strerror(EISDIR)));
    // The message names the file that was to be saved, although the folder is what is missing. The
    // listing below shows that the folder is not created on the way.
    EXPECT_EQ(saveBytes(dir.File("missing") + "/font.sft", TBytes{1}),
              "Cannot save font.sft: " + std::string(std::strerror(ENOENT)));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"folder.sft"});
}

#ifdef _WIN32
TEST(SafeWriterWindows, AReadOnlyTargetCannotBeSavedAndStaysAsItWas) {
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    WriteAll(path, TBytes{1, 2, 3});
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove);
    EXPECT_EQ(saveBytes(path, TBytes{4}), "Cannot save font.sft: " + std::string(std::strerror(EACCES)));
    // Write permission is given back before the test ends, because Windows refuses to delete a
    // read-only file and the temporary folder has to be removed.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(ReadAll(path), (TBytes{1, 2, 3}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"});
}

TEST(SafeWriterWindows, DevicesAreNoFilesToReadOrReplace) {
    EXPECT_THROW(TFileReader("NUL"), ECannotOpen);
    EXPECT_THROW(TSafeFileWriter("NUL"), ECannotSave);
}

TEST(SafeWriterWindows, PathsAreUtf8) {
    TTempDir dir;
    // The name holds a two-byte and a three-byte UTF-8 character; the second has no place in a
    // Western code page, so a conversion through one would lose it.
    const std::string name = "caf\xc3\xa9-\xe6\x96\x87.sft";
    const std::string path = dir.Path().u8string() + "\\" + name;
    ASSERT_EQ(saveBytes(path, TBytes{7, 8}), "saved");
    TFileReader reader(path);
    EXPECT_EQ(reader.Remaining(), 2u);
    // Reader and writer could agree on the same wrong conversion, so the standard library is asked
    // for the name separately.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::u8path(path)));
}
#endif

}  // namespace
}  // namespace kerravel
