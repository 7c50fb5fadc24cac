// The safe writer's promises beyond a failed write: no temporary file is left however a save ends
// (signals, a killed program, long names); the new file keeps the target's permissions without
// setuid, setgid and sticky bits, its group and, for root, its owner; links lead to their file,
// which is created when missing; failures once the temporary file exists name the file.

#include <gtest/gtest.h>

#ifdef _WIN32
// The whole of this file is about the POSIX writer; the Windows one has safe_writer_common_test.cpp.
TEST(SafeWriterPosix, UnnamedFilesSignalsLocksModesOwnersAndLinks) {
    // Skipping, rather than leaving the group out, lets a Windows run report that these promises
    // were not tested there.
    GTEST_SKIP() << "POSIX only: O_TMPFILE through /proc, signals, flock, fork, file modes and umask, owners and "
                    "groups as nobody, symbolic and hard links";
}
#else

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_faults.h"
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

// The two contents differ in text and length, so one comparison of the whole file tells whether a
// save replaced the target, left it alone or left a mixture.
const TBytes kEarlier = TByteBuilder().Text("the earlier file").Pattern(300, 3).Data;
const TBytes kNew = TByteBuilder().Text("the new file").Pattern(5000, 8).Data;

// The two kinds of temporary file: unnamed (O_TMPFILE) and, where the file system cannot make
// those, named beside the target. Tests make the writer take the named kind by refusing O_TMPFILE.
enum class TKind { Unnamed, Named };

// GoogleTest finds this through the namespace of TKind, so it must stay in the same namespace;
// failing parameters are then shown by name instead of by number.
void PrintTo(TKind kind, std::ostream* os) { *os << (kind == TKind::Unnamed ? "Unnamed" : "Named"); }

// The hook is a plain function and cannot carry state, so the error number it reports travels
// through this variable. TTemporaryKind sets it before installing the hook.
int gRefusal = EOPNOTSUPP;
// Fails the way open() does, with -1 and errno set, so the writer sees what a file system without
// O_TMPFILE would show it. No file is opened.
int refuseUnnamed(int /*folderFd*/, const char* /*name*/, int /*flags*/, unsigned /*mode*/) {
    errno = gRefusal;
    return -1;
}

// Selects the kind of temporary file for the saves made while the object lives. For Named it
// installs the refusing hook; for Unnamed it installs nothing, so the real O_TMPFILE is tried and
// the file system must support it, which callers check first with unnamedFilesWork.
class TTemporaryKind {
public:
    explicit TTemporaryKind(TKind kind, int refusal = EOPNOTSUPP) {
        if (kind == TKind::Named) {
            gRefusal = refusal;
            SetUnnamedOpenHookForTesting(refuseUnnamed);
        }
    }
    // Clears the hook whatever the constructor did. Two of these objects must therefore not
    // overlap: the end of the inner one would also end the refusal of the outer one.
    ~TTemporaryKind() { SetUnnamedOpenHookForTesting(nullptr); }
    // A copy would clear the hook when destroyed, while the original still counts on it.
    TTemporaryKind(const TTemporaryKind&) = delete;
    TTemporaryKind& operator=(const TTemporaryKind&) = delete;
};

// Support depends on the file system and not just on the kernel, so the probe opens an unnamed
// file in the very folder the test will use. That file never gets a name, so closing it is all the
// cleanup needed.
bool unnamedFilesWork(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Runs once, from the first write the writer makes.
std::function<void()> gDuringWrite;
// Stands in for write() in the writer. It runs the waiting call, if there is one, and then does
// the real write, so the save goes on as usual with the same bytes and the same result.
long watchedWrite(int fd, const void* data, std::size_t byteCount) {
    if (gDuringWrite) {
        // The call is taken out and the variable emptied before it runs. A later write, or one
        // made from within the call itself, then finds nothing to run. The explicit nullptr is
        // needed because a moved-from std::function is left in an unspecified state.
        const auto call = std::move(gDuringWrite);
        gDuringWrite = nullptr;
        call();
    }
    return static_cast<long>(::write(fd, data, byteCount));
}

// Arranges for a call in the middle of a save, at a moment when the temporary file exists but is
// not yet in place. The calls capture local variables by reference, so the object must end before
// those variables do; the tests give it a scope of its own or declare it last.
class TDuringWrite {
public:
    explicit TDuringWrite(std::function<void()> call) {
        gDuringWrite = std::move(call);
        SetWriteHookForTesting(watchedWrite);
    }
    ~TDuringWrite() {
        // Both are reset: if no write happened, the call is still waiting and would otherwise run
        // in a later test, with references to variables that are gone.
        SetWriteHookForTesting(nullptr);
        gDuringWrite = nullptr;
    }
    TDuringWrite(const TDuringWrite&) = delete;
    TDuringWrite& operator=(const TDuringWrite&) = delete;
};

// Does one whole save and turns its outcome into text, so that a test can compare success and the
// exact message in the same way. Exceptions of types outside EKerravelError are not caught and
// fail the test.
std::string writeThrough(const std::string& path, const TBytes& content) {
    try {
        // The writer lives inside the try block, so its destructor has run by the time the
        // function returns, on success and on failure. Callers can therefore look at the folder at
        // once to see what was left.
        TSafeFileWriter writer(path);
        writer.Write(content.data(), content.size());
        writer.Commit();
    } catch (const EKerravelError& e) {
        return e.what();
    }
    return "saved";
}

std::vector<std::string> entriesOf(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives entries in no fixed order, so they are sorted to make comparison
    // with a written-out list possible. Names that begin with a dot are included, which matters
    // because the temporary files have such names.
    std::sort(names.begin(), names.end());
    return names;
}

// Counts on IsTemporaryFileNameFor to recognise the names. The TemporaryFileName test checks that
// function against written-out names, so the tests that use this helper do not rest on the
// function alone.
std::vector<std::string> temporariesFor(const std::string& folder, const std::string& targetName) {
    std::vector<std::string> names;
    for (const std::string& name : entriesOf(folder)) {
        if (IsTemporaryFileNameFor(name, targetName)) {
            names.push_back(name);
        }
    }
    return names;
}

// lstat describes a link itself instead of the file it leads to. The mask drops the file type and
// keeps the permission bits with setuid, setgid and sticky. A missing file gives 0, which differs
// from each mode the tests expect.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The expected messages take the system's own wording at run time, since the text for an error
// number differs between C libraries.
std::string errorText(int errorNumber) { return std::strerror(errorNumber); }

// Runs each of its tests once for each kind of temporary file, in a fresh folder. A skip in SetUp
// keeps the test body from running, so the bodies may assume that their kind works.
class KindTest : public ::testing::TestWithParam<TKind> {
protected:
    void SetUp() override {
        if (GetParam() == TKind::Unnamed && !unnamedFilesWork(dir_.Path().string())) {
            GTEST_SKIP() << "this file system makes no unnamed files";
        }
    }
    void TearDown() override {
        // The hooks are global to the process. One that a test set by hand and did not reach the
        // end to clear, for example because of an exception, would change the saves of the tests
        // after it.
        SetWriteHookForTesting(nullptr);
        SetUnnamedOpenHookForTesting(nullptr);
    }

    TTempDir dir_;
};

// GoogleTest appends this to the test's name, where only letters, digits and underscores belong.
std::string kindName(const ::testing::TestParamInfo<TKind>& info) {
    return info.param == TKind::Unnamed ? "Unnamed" : "Named";
}

// ---------------------------------------------------------------------------------------------
// The form of named temporary files.

TEST(TemporaryFileName, HasOneFixedFormForEachTarget) {
    struct TCase {
        std::string File;
        std::string Target;
        bool Ours;
    };
    // 234 is the longest part of a target's name that fits: a dot, 234 bytes, the 10 bytes of
    // ".kerravel-", 6 varying characters and the 4 of ".tmp" make 255. Targets that agree in their
    // first 234 bytes therefore share one form of temporary name, while a name of 233 bytes is not
    // cut and does not match it.
    const std::string n234(234, 'n');
    const TCase cases[] = {
        {".font.sft.kerravel-Ab3xYz.tmp", "font.sft", true},
        {".font.sft.kerravel-000000.tmp", "font.sft", true},
        {".font.sft.kerravel-Ab3xY.tmp", "font.sft", false},
        {".font.sft.kerravel-Ab3xYzz.tmp", "font.sft", false},
        {".font.sft.kerravel-Ab-xYz.tmp", "font.sft", false},
        {".font.sft.kerravel-Ab3xYz.tmpx", "font.sft", false},
        {"font.sft.kerravel-Ab3xYz.tmp", "font.sft", false},
        {".font.sft.Ab3xYz", "font.sft", false},  // what earlier versions left
        {".other.sft.kerravel-Ab3xYz.tmp", "font.sft", false},
        {".font.sft.kerravel-Ab3xYz.tmp", "font.sf", false},
        {".font.sft.kerravel-Ab3xYz.tmp", "ont.sft", false},
        // Long target names are cut so that the whole name fits in 255 bytes.
        {"." + n234 + ".kerravel-Ab3xYz.tmp", n234, true},
        {"." + n234 + ".kerravel-Ab3xYz.tmp", std::string(255, 'n'), true},
        {"." + n234 + ".kerravel-Ab3xYz.tmp", n234 + "x.sft", true},
        {"." + n234 + ".kerravel-Ab3xYz.tmp", std::string(233, 'n'), false},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(IsTemporaryFileNameFor(c.File, c.Target), c.Ours) << c.File << " for " << c.Target;
    }
}

// ---------------------------------------------------------------------------------------------
// Each kind of temporary file: what shows while writing, and that nothing is left.

TEST_P(KindTest, OnlyTheNamedKindShowsWhileWritingAndNothingIsLeft) {
    const std::string path = dir_.File("font.sft");
    WriteAll(path, kEarlier);
    const TTemporaryKind kind(GetParam());
    std::vector<std::string> during;
    mode_t temporaryMode = 0;
    {
        // Looks at the folder from inside the first write. The results are stored and checked
        // after the save, since by then the temporary file has gone and could not be examined.
        const TDuringWrite watch([&] {
            during = dir_.Entries();
            const auto temporaries = temporariesFor(dir_.Path().string(), "font.sft");
            if (!temporaries.empty()) {
                temporaryMode = modeOf(dir_.File(temporaries.front()));
            }
        });
        EXPECT_EQ(writeThrough(path, kNew), "saved");
    }
    if (GetParam() == TKind::Unnamed) {
        // An unnamed file has no entry in the folder, so the target stands alone even while the
        // new content is being written.
        EXPECT_EQ(during, std::vector<std::string>{"font.sft"});
    } else {
        ASSERT_EQ(during.size(), 2u);
        EXPECT_EQ(temporariesFor(dir_.Path().string(), "font.sft").size(), 0u);
        // The index relies on Entries() giving the name with the leading dot ahead of font.sft.
        EXPECT_TRUE(IsTemporaryFileNameFor(during[0], "font.sft")) << during[0];
        // Nobody else may read the new content before it is in place.
        EXPECT_EQ(temporaryMode, 0600u);
    }
    EXPECT_EQ(ReadAll(path), kNew);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"font.sft"});
}

// Stands in for a write on a full disk. The writer reports ENOSPC as "Disk full" and not in the
// system's words, which is why the expected message does not use errorText.
long noRoom(int /*fd*/, const void* /*data*/, std::size_t /*byteCount*/) {
    errno = ENOSPC;
    return -1;
}

// The first write already fails, so Commit is never reached: the target must still hold its
// earlier bytes, and the temporary file must be gone although the save ended by an exception.
TEST_P(KindTest, AFailedWriteLeavesTheEarlierFileAndNothingElse) {
    const std::string path = dir_.File("font.sft");
    WriteAll(path, kEarlier);
    const TTemporaryKind kind(GetParam());
    SetWriteHookForTesting(noRoom);
    EXPECT_EQ(writeThrough(path, kNew), "Cannot save font.sft: Disk full");
    SetWriteHookForTesting(nullptr);
    EXPECT_EQ(ReadAll(path), kEarlier);
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"font.sft"});
}

TEST_P(KindTest, LongNamesSaveAndTheirTemporaryNamesFit) {
    struct TCase {
        const char* Name;
        std::string FileName;
        std::size_t KeptInTemporaryName;  // bytes of the name the temporary name keeps
    };
    // One "a" and 127 characters of two bytes make 255 bytes. The single byte in front puts the
    // start of each character at an odd offset: one occupies bytes 233 and 234, counted from 0, so
    // keeping 234 bytes would split it and 233 are kept.
    std::string accents = "a";
    for (int i = 0; i < 127; ++i) {
        accents += "\xC3\xA9";  // two bytes each
    }
    const TCase cases[] = {
        {"OneByte", "f", 1},
        {"TwoHundred", std::string(196, 'f') + ".sft", 200},
        {"LongestKeptWhole", std::string(230, 'f') + ".sft", 234},
        {"FirstCut", std::string(231, 'f') + ".sft", 234},
        {"TwoHundredFortySeven", std::string(243, 'f') + ".sft", 234},
        {"TwoHundredFortyEight", std::string(244, 'f') + ".sft", 234},
        {"Longest", std::string(251, 'f') + ".sft", 234},
        // 255 bytes whose cut at 234 would fall inside a character: the character goes.
        {"CutBeforeACharacter", accents, 233},
    };
    for (const TCase& c : cases) {
        ASSERT_LE(c.FileName.size(), 255u) << c.Name;
        const std::string path = dir_.File(c.FileName);
        const TTemporaryKind kind(GetParam());
        // The first round creates the target and the second replaces it, because a long name has
        // to work in both cases.
        for (const bool earlier : {false, true}) {
            if (earlier) {
                WriteAll(path, kEarlier);
            }
            std::vector<std::string> temporaries;
            {
                const TDuringWrite watch([&] { temporaries = temporariesFor(dir_.Path().string(), c.FileName); });
                EXPECT_EQ(writeThrough(path, kNew), "saved") << c.Name;
            }
            EXPECT_EQ(ReadAll(path), kNew) << c.Name;
            EXPECT_EQ(dir_.Entries(), std::vector<std::string>{c.FileName}) << c.Name;
            if (GetParam() == TKind::Named) {
                ASSERT_EQ(temporaries.size(), 1u) << c.Name;
                EXPECT_LE(temporaries[0].size(), 255u) << c.Name;
                // 11 is the leading dot and the 10 bytes of ".kerravel-" around the kept part of
                // the name. The comparison stops there because the six characters that follow
                // differ from save to save.
                EXPECT_EQ(temporaries[0].substr(0, c.KeptInTemporaryName + 11),
                          "." + c.FileName.substr(0, c.KeptInTemporaryName) + ".kerravel-")
                    << c.Name;
            }
        }
        // The next case compares the whole folder with its own name alone, so this target must go
        // first.
        std::filesystem::remove(path);
    }
}

TEST_P(KindTest, ANameLongerThanTheSystemAllowsCannotSave) {
    // With ".sft" the name has 256 bytes, one more than a name may have. The shortened temporary
    // name would fit, so the error must come from the target's own name.
    const std::string name(252, 'f');
    const TTemporaryKind kind(GetParam());
    EXPECT_EQ(writeThrough(dir_.File(name + ".sft"), kNew), "Cannot save " + name + ".sft: " + errorText(ENAMETOOLONG));
    EXPECT_TRUE(dir_.Entries().empty());
}

// Only refusals that mean "no O_TMPFILE here" fall back to a named file; the others are what they
// would be for a named file too: the target cannot be created.
TEST(UnnamedRefusal, FallsBackOnlyWhereTheFileSystemCannotMakeUnnamedFiles) {
    struct TCase {
        int Refusal;
        bool FallsBack;
        std::string Outcome;
    };
    // EISDIR belongs to the first group because a kernel that does not know O_TMPFILE sees just a
    // folder opened for writing. In the rows that do not fall back, the earlier file must survive.
    for (const TCase& c : {TCase{EOPNOTSUPP, true, "saved"}, TCase{EISDIR, true, "saved"}, TCase{EINVAL, true, "saved"},
                           TCase{EACCES, false, "Cannot save font.sft: " + errorText(EACCES)},
                           TCase{EROFS, false, "Cannot save font.sft: " + errorText(EROFS)},
                           TCase{ENOSPC, false, "Cannot save font.sft: Disk full"},
                           TCase{EDQUOT, false, "Cannot save font.sft: Disk full"},
                           TCase{ENOENT, false, "Cannot save font.sft: " + errorText(ENOENT)}}) {
        TTempDir dir;
        const std::string path = dir.File("font.sft");
        WriteAll(path, kEarlier);
        // Named here means no more than that the hook is installed with this refusal. Whether the
        // writer then makes a named file is what the test finds out.
        const TTemporaryKind kind(TKind::Named, c.Refusal);
        EXPECT_EQ(writeThrough(path, kNew), c.Outcome) << c.Refusal;
        EXPECT_EQ(ReadAll(path), c.FallsBack ? kNew : kEarlier) << c.Refusal;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"}) << c.Refusal;
    }
}

// ---------------------------------------------------------------------------------------------
// Temporary files left by saves whose program was killed.

struct TLeftoverCase {
    const char* Name;
    std::string TargetName;
    // Makes the thing in the folder and gives its name.
    std::function<std::string(const TTempDir& dir)> Make;
    // Whether the next save to TargetName must delete the thing that Make created. Where it is
    // false, the thing must still be there after the save.
    bool Removed;
};

void PrintTo(const TLeftoverCase& c, std::ostream* os) { *os << c.Name; }

// No process holds a lock on the file written here, so it looks like one whose save has died.
// ATemporaryFileOfASaveInProgressIsKept covers the locked case.
std::string leftoverFile(const TTempDir& dir, const std::string& name) {
    WriteAll(dir.File(name), kNew);
    return name;
}

// 250 bytes, which is beyond the 234 that a temporary name keeps, so the leftover for this target
// carries 234 letters and not the full name. It must be defined above kLeftovers, whose
// initialisation copies it.
const std::string kLongTarget = std::string(246, 'L') + ".sft";

const TLeftoverCase kLeftovers[] = {
    {"OursForThisTarget", "font.sft",
     [](const TTempDir& dir) { return leftoverFile(dir, ".font.sft.kerravel-Ab3xYz.tmp"); }, true},
    {"OursForALongTarget", kLongTarget,
     [](const TTempDir& dir) { return leftoverFile(dir, "." + std::string(234, 'L') + ".kerravel-q1w2e3.tmp"); },
     true},
    {"OursForAnotherTarget", "font.sft",
     [](const TTempDir& dir) { return leftoverFile(dir, ".font2.sft.kerravel-Ab3xYz.tmp"); }, false},
    {"OfTheEarlierForm", "font.sft", [](const TTempDir& dir) { return leftoverFile(dir, ".font.sft.Ab3xYz"); },
     false},
    {"AlmostOurForm", "font.sft",
     [](const TTempDir& dir) { return leftoverFile(dir, ".font.sft.kerravel-Ab3x.tmp"); }, false},
    {"AFolderNamedLikeOurs", "font.sft",
     [](const TTempDir& dir) {
         // The name matches but the thing is a folder, and a save makes only regular files, so it
         // cannot be a leftover of one.
         std::filesystem::create_directory(dir.Path() / ".font.sft.kerravel-Ab3xYz.tmp");
         return std::string(".font.sft.kerravel-Ab3xYz.tmp");
     },
     false},
    {"AFifoNamedLikeOurs", "font.sft",
     [](const TTempDir& dir) {
         ::mkfifo(dir.File(".font.sft.kerravel-Ab3xYz.tmp").c_str(), 0600);
         // Opening a FIFO for reading normally waits until someone opens it for writing. A writer
         // that opened whatever has a matching name in order to test its lock could hang here,
         // which is why the test runs the save under a time limit.
         return std::string(".font.sft.kerravel-Ab3xYz.tmp");
     },
     false},
    {"ALinkNamedLikeOurs", "font.sft",
     [](const TTempDir& dir) {
         // The link leads to a real file, so the list compared after the save shows whether the
         // link or the file behind it was removed.
         leftoverFile(dir, "kept.bin");
         std::filesystem::create_symlink("kept.bin", dir.Path() / ".font.sft.kerravel-Ab3xYz.tmp");
         return std::string(".font.sft.kerravel-Ab3xYz.tmp");
     },
     false},
};

class LeftoverTest : public ::testing::TestWithParam<std::tuple<TLeftoverCase, TKind>> {
protected:
    void TearDown() override { SetUnnamedOpenHookForTesting(nullptr); }
};

TEST_P(LeftoverTest, TheNextSaveRemovesOnlyItsOwnStaleTemporaryFiles) {
    const auto& [c, kindOfSave] = GetParam();
    TTempDir dir;
    if (kindOfSave == TKind::Unnamed && !unnamedFilesWork(dir.Path().string())) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    const std::string path = dir.File(c.TargetName);
    WriteAll(path, kEarlier);
    const std::string leftover = c.Make(dir);
    // Taken after Make, so it holds the leftover and anything else Make created, such as kept.bin.
    // The folder after the save must equal this list, less the leftover where that is to be
    // removed.
    const auto before = dir.Entries();
    int result = -1;
    // A FIFO must not hold the save up.
    const bool returned = testing::CallReturns(
        [&] {
            const TTemporaryKind kind(kindOfSave);
            return writeThrough(path, kNew) == "saved" ? 0 : 1;
        },
        30, &result);
    // Nothing below means anything while the save is still stuck, so the test stops here.
    ASSERT_TRUE(returned);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ReadAll(path), kNew);
    std::vector<std::string> expected = before;
    if (c.Removed) {
        // The search cannot miss, because Make created the leftover before the list was taken. A
        // case whose Make returned a name it did not create would pass the end position to erase,
        // which is undefined.
        expected.erase(std::find(expected.begin(), expected.end(), leftover));
    }
    EXPECT_EQ(dir.Entries(), expected);
}

// Each leftover is tried with both kinds of save, because a save that makes an unnamed file must
// also clear away the named ones that earlier saves left.
INSTANTIATE_TEST_SUITE_P(Leftovers, LeftoverTest,
                         ::testing::Combine(::testing::ValuesIn(kLeftovers),
                                            ::testing::Values(TKind::Unnamed, TKind::Named)),
                         [](const ::testing::TestParamInfo<std::tuple<TLeftoverCase, TKind>>& row) {
                             return std::string(std::get<0>(row.param).Name) +
                                    (std::get<1>(row.param) == TKind::Unnamed ? "Unnamed" : "Named");
                         });

TEST_P(KindTest, ATemporaryFileOfASaveInProgressIsKept) {
    const std::string path = dir_.File("font.sft");
    WriteAll(path, kEarlier);
    const std::string inProgress = dir_.File(".font.sft.kerravel-Ab3xYz.tmp");
    WriteAll(inProgress, kEarlier);
    // The lock every save holds on its temporary file until the file is in place.
    const int held = ::open(inProgress.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the opened file and not to the process. The writer's own attempt to
    // lock the same file therefore conflicts with this one, although both happen in one process,
    // and a lock of the fcntl kind would not show that.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const TTemporaryKind kind(GetParam());
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    EXPECT_EQ(dir_.Entries(), (std::vector<std::string>{".font.sft.kerravel-Ab3xYz.tmp", "font.sft"}));
    ::close(held);
    // Closing the descriptor released the lock, so the same file now counts as stale and this save
    // must remove it.
    EXPECT_EQ(writeThrough(path, kEarlier), "saved");
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"font.sft"});
}

// ---------------------------------------------------------------------------------------------
// Signals during a save.

struct TSignalCase {
    const char* Name;
    int Signal;
    TKind Kind;
    // True just for SIGKILL with a named file: that signal cannot be caught, so no cleanup runs.
    // An unnamed file needs none, since the system frees it when its last descriptor closes with
    // the process.
    bool LeavesAFile;  // until the next save
};

void PrintTo(const TSignalCase& c, std::ostream* os) { *os << c.Name; }

class SignalTest : public ::testing::TestWithParam<TSignalCase> {};

// The save runs in a child process that the signal ends in the middle of its writing.
TEST_P(SignalTest, EndsTheProgramWithoutLeavingItsTemporaryFile) {
    const TSignalCase& c = GetParam();
    TTempDir dir;
    if (c.Kind == TKind::Unnamed && !unnamedFilesWork(dir.Path().string())) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    const std::string path = dir.File("font.sft");
    WriteAll(path, kEarlier);
    // Empties the output buffers before the fork, so that the child does not start with a copy of
    // pending output that could then appear twice.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    // The child must never return into GoogleTest, or two processes would go on running the tests.
    // It leaves through _exit, and reaching that point means the signal did not end it, which the
    // parent notices because the status is then a normal exit.
    if (child == 0) {
        // Installed in the child alone, so the signal handling of the test program itself stays as
        // it was.
        InstallSaveSignalCleanup();
        const TTemporaryKind kind(c.Kind);
        // raise() delivers the signal to this thread before it returns, so the child ends inside
        // the first write, with the temporary file made and the target not yet replaced.
        const TDuringWrite watch([&] { ::raise(c.Signal); });
        (void)writeThrough(path, kNew);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    // The program must end by the signal itself, not by an exit code, so that a shell or another
    // parent process can see why it stopped.
    EXPECT_EQ(WTERMSIG(status), c.Signal);
    EXPECT_EQ(ReadAll(path), kEarlier);
    EXPECT_EQ(temporariesFor(dir.Path().string(), "font.sft").size(), c.LeavesAFile ? 1u : 0u);
    // Where SIGKILL left a named file, this save in the parent finds it unlocked, since the lock
    // ended with the child, and removes it. In the other cases it shows that the folder is still
    // usable.
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"});
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(TSignalCase{"InterruptNamed", SIGINT, TKind::Named, false},
                                           TSignalCase{"TerminateNamed", SIGTERM, TKind::Named, false},
                                           TSignalCase{"HangUpNamed", SIGHUP, TKind::Named, false},
                                           TSignalCase{"KillNamed", SIGKILL, TKind::Named, true},
                                           TSignalCase{"TerminateUnnamed", SIGTERM, TKind::Unnamed, false},
                                           TSignalCase{"KillUnnamed", SIGKILL, TKind::Unnamed, false}),
                         [](const ::testing::TestParamInfo<TSignalCase>& row) {
                             return std::string(row.param.Name);
                         });

// volatile sig_atomic_t is the type a signal handler may portably write while the rest of the
// program reads it.
volatile sig_atomic_t gOwnHandlerRan = 0;
void ownHandler(int /*signalNumber*/) { gOwnHandlerRan = 1; }

TEST(SignalCleanup, LeavesSignalsTheProgramIgnoresOrHandlesAsTheyWere) {
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    WriteAll(path, kEarlier);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        ::signal(SIGTERM, ownHandler);
        InstallSaveSignalCleanup();
        InstallSaveSignalCleanup();  // a second call changes nothing
        const TTemporaryKind kind(TKind::Named);
        // Both signals arrive in the middle of the save. Had the cleanup replaced either setting,
        // the child would end by the signal and WIFEXITED would be false in the parent.
        const TDuringWrite watch([] {
            ::raise(SIGHUP);
            ::raise(SIGTERM);
        });
        // The exit code joins two conditions, since the parent cannot see the child's variables:
        // the save went through, and the program's own handler for SIGTERM ran.
        const bool saved = writeThrough(path, kNew) == "saved";
        ::_exit(saved && gOwnHandlerRan == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(path), kNew);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"font.sft"});
}

// ---------------------------------------------------------------------------------------------
// Permissions, group and owner.

TEST_P(KindTest, KeepsThePermissionsWithoutSetuidSetgidOrSticky) {
    struct TCase {
        mode_t Before;
        mode_t After;
    };
    const std::string path = dir_.File("font.sft");
    const TTemporaryKind kind(GetParam());
    for (const TCase c : {TCase{0644, 0644}, TCase{0600, 0600}, TCase{0640, 0640}, TCase{0666, 0666},
                          TCase{0755, 0755}, TCase{04755, 0755}, TCase{02775, 0775}, TCase{01777, 0777},
                          TCase{06711, 0711}}) {
        // Each round starts from the earlier content and sets the mode anew, because the save of
        // the round before put a different file under this name.
        WriteAll(path, kEarlier);
        ASSERT_EQ(::chmod(path.c_str(), c.Before), 0);
        // The system may silently drop a bit such as setgid when the user is not in the file's
        // group. The case would then prove nothing, so the starting mode is checked first.
        ASSERT_EQ(modeOf(path), c.Before);
        EXPECT_EQ(writeThrough(path, kNew), "saved");
        // For example 04755 must come out as 0755 and 06711 as 0711: the three highest bits go and
        // the nine permission bits stay exactly, whatever the umask is.
        EXPECT_EQ(modeOf(path), c.After) << std::oct << c.Before;
    }
}

TEST_P(KindTest, ANewFileTakesTheUmask) {
    const TTemporaryKind kind(GetParam());
    // The umask can be read only by setting it, so this call sets a value to learn the old one,
    // which is restored at the end. The umask belongs to the whole process and would otherwise
    // affect later tests.
    const mode_t saved = ::umask(022);
    // The expected mode is 0666 without the bits of the mask: 027 leaves 0640, and 077 leaves
    // 0600.
    for (const auto& [mask, mode] : {std::pair<mode_t, mode_t>{022, 0644}, {077, 0600}, {0, 0666}, {027, 0640}}) {
        ::umask(mask);
        // Each mask gets its own name, so each save creates a file and has no earlier permissions
        // to keep. The number is written in decimal, so 022 gives new18.sft.
        const std::string path = dir_.File("new" + std::to_string(mask) + ".sft");
        EXPECT_EQ(writeThrough(path, kNew), "saved");
        EXPECT_EQ(modeOf(path), mode) << std::oct << mask;
    }
    ::umask(saved);
}

TEST_P(KindTest, RootKeepsTheOwnerAndTheGroup) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "only root can give a file to another user";
    }
    const std::string path = dir_.File("font.sft");
    WriteAll(path, kEarlier);
    // Plain numbers are enough here, since root may give a file to any id whether or not an
    // account has it. Both differ from root's own ids, so a new file that was left as root made it
    // would fail.
    ASSERT_EQ(::chown(path.c_str(), 65534, 100), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    const TTemporaryKind kind(GetParam());
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 100u);
    EXPECT_EQ(info.st_mode & 07777, 0664u);
}

// "named" or "unnamed", a space, the path. Saves and answers "saved uid:gid:mode" or the error.
std::string saveAndDescribe(const std::string& argument) {
    // The split is at the first space, so a path that contains spaces still arrives whole.
    const auto space = argument.find(' ');
    const TTemporaryKind kind(argument.substr(0, space) == "named" ? TKind::Named : TKind::Unnamed);
    const std::string path = argument.substr(space + 1);
    const std::string outcome = writeThrough(path, kNew);
    struct stat info {};
    // If the save worked but the file cannot be examined, the answer is a bare "saved", which the
    // caller's comparison with owner, group and mode rejects.
    if (outcome != "saved" || ::stat(path.c_str(), &info) != 0) {
        return outcome;
    }
    // The mask leaves at most four octal digits, so they fit with their terminating zero.
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(info.st_mode & 07777));
    return outcome + " " + std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) + ":" + mode;
}

// The initialiser registers the step before main runs, so the name is known when a test asks for
// it. The string must match the one given to RunAsNobody; the variable itself exists only to make
// the call happen.
[[maybe_unused]] const bool kDescribeStep = testing::RegisterFaultStep("save-and-describe", saveAndDescribe);

struct TGroupCase {
    const char* Name;
    const char* TargetGroup;
    const char* NobodyAlsoIn;  // empty: nobody's own group only
    const char* GroupAfter;
};

void PrintTo(const TGroupCase& c, std::ostream* os) { *os << c.Name; }

class GroupTest : public ::testing::TestWithParam<std::tuple<TGroupCase, TKind>> {};

// A user who is no root keeps the target's group where they are in it, and saves all the same
// where they are not.
TEST_P(GroupTest, AUserKeepsTheGroupTheyAreIn) {
    const auto& [c, kindOfSave] = GetParam();
    const group* targetGroup = ::getgrnam(c.TargetGroup);
    const group* after = ::getgrnam(c.GroupAfter);
    const passwd* nobody = ::getpwnam("nobody");
    if (targetGroup == nullptr || after == nullptr || nobody == nullptr) {
        GTEST_SKIP() << "the user nobody or the groups are missing";
    }
    TTempDir dir;
    if (kindOfSave == TKind::Unnamed && !unnamedFilesWork(dir.Path().string())) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    ::chmod(dir.Path().c_str(), 0755);
    // The save needs a folder in which the user nobody may create and rename files. It gets one of
    // its own inside the temporary folder, which is merely opened for passing through.
    const std::string folder = dir.File("nobodys");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/font.sft";
    WriteAll(path, kEarlier);
    ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid);
    ::chown(path.c_str(), nobody->pw_uid, targetGroup->gr_gid);
    ::chmod(path.c_str(), 0664);
    const auto outcome = testing::RunAsNobody(
        "save-and-describe", std::string(kindOfSave == TKind::Named ? "named " : "unnamed ") + path, c.NobodyAlsoIn);
    if (!outcome.SkipReason.empty()) {
        GTEST_SKIP() << outcome.SkipReason;
    }
    EXPECT_EQ(outcome.Output,
              "saved " + std::to_string(nobody->pw_uid) + ":" + std::to_string(after->gr_gid) + ":664");
    EXPECT_EQ(ReadAll(path), kNew);
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"font.sft"});
}

INSTANTIATE_TEST_SUITE_P(
    Groups, GroupTest,
    ::testing::Combine(::testing::Values(TGroupCase{"AGroupNobodyIsIn", "users", "users", "users"},
                                         TGroupCase{"AGroupNobodyIsNotIn", "staff", "", "nogroup"}),
                       ::testing::Values(TKind::Unnamed, TKind::Named)),
    [](const ::testing::TestParamInfo<std::tuple<TGroupCase, TKind>>& row) {
        return std::string(std::get<0>(row.param).Name) +
               (std::get<1>(row.param) == TKind::Unnamed ? "Unnamed" : "Named");
    });

// ---------------------------------------------------------------------------------------------
// Failures once the temporary file exists name the file.

TEST_P(KindTest, ATargetThatBecameAFolderNamesTheFileAndLeavesNothing) {
    const std::string path = dir_.File("font.sft");
    const TTemporaryKind kind(GetParam());
    std::string message;
    try {
        TSafeFileWriter writer(path);
        writer.Write(kNew.data(), kNew.size());
        // The target is missing when the writer opens it and becomes a folder before the commit,
        // so the failure comes from the last step, when a file cannot replace a folder.
        std::filesystem::create_directory(path);
        writer.Commit();
    } catch (const EWriteError& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Cannot save font.sft: " + errorText(EISDIR));
    // The one entry is the folder just made, so the temporary file has gone in spite of the late
    // failure.
    EXPECT_EQ(dir_.Entries(), std::vector<std::string>{"font.sft"});
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

// "named" or "unnamed", a space, the path: writes, makes the folder read-only, commits.
std::string commitIntoReadOnlyFolder(const std::string& argument) {
    const auto space = argument.find(' ');
    const TTemporaryKind kind(argument.substr(0, space) == "named" ? TKind::Named : TKind::Unnamed);
    const std::string path = argument.substr(space + 1);
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string outcome = "saved";
    // The writer is destroyed at the end of this block, while the folder is still read-only. Its
    // cleanup therefore cannot remove a named temporary file, which the calling test counts on.
    // Restoring the mode inside the block would change what is tested.
    try {
        TSafeFileWriter writer(path);
        writer.Write(kNew.data(), kNew.size());
        ::chmod(folder.c_str(), 0555);
        writer.Commit();
    } catch (const EKerravelError& e) {
        outcome = e.what();
    }
    ::chmod(folder.c_str(), 0755);
    return outcome;
}

// Registered before main, like save-and-describe, so that the step can be asked for by name when
// the tests run as root.
[[maybe_unused]] const bool kReadOnlyStep = testing::RegisterFaultStep("commit-read-only", commitIntoReadOnlyFolder);

TEST_P(KindTest, AFolderThatBecameReadOnlyNamesTheFile) {
    ::chmod(dir_.Path().c_str(), 0755);
    const std::string folder = dir_.File("folder");
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/font.sft";
    WriteAll(path, kEarlier);
    const std::string argument = std::string(GetParam() == TKind::Named ? "named " : "unnamed ") + path;
    std::string output;
    // Root is not held back by permission bits and would save into the read-only folder, so as
    // root the step runs as the user nobody, who must own the folder to change its mode. Any other
    // user can run it directly.
    if (::geteuid() == 0) {
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) {
            GTEST_SKIP() << "there is no user nobody";
        }
        ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid);
        ::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid);
        const auto outcome = testing::RunAsNobody("commit-read-only", argument);
        if (!outcome.SkipReason.empty()) {
            GTEST_SKIP() << outcome.SkipReason;
        }
        output = outcome.Output;
    } else {
        output = commitIntoReadOnlyFolder(argument);
    }
    EXPECT_EQ(output, "Cannot save font.sft: " + errorText(EACCES));
    EXPECT_EQ(ReadAll(path), kEarlier);
    // A named file could not be removed from the read-only folder either: the next save does it.
    EXPECT_EQ(temporariesFor(folder, "font.sft").size(), GetParam() == TKind::Named ? 1u : 0u);
    // The folder is writable again, so this save succeeds and also sweeps away the named file that
    // the failed one had to leave.
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    EXPECT_EQ(entriesOf(folder), std::vector<std::string>{"font.sft"});
}

// ---------------------------------------------------------------------------------------------
// Symbolic and hard links.

struct TLinkCase {
    const char* Name;
    // Makes the links in `dir` and gives the path to save to.
    std::function<std::string(const TTempDir& dir)> Make;
    const char* SavedFile;  // relative to dir, where the content must land
};

void PrintTo(const TLinkCase& c, std::ostream* os) { *os << c.Name; }

const TLinkCase kLinks[] = {
    {"DanglingRelative",
     [](const TTempDir& dir) {
         std::filesystem::create_symlink("made.sft", dir.Path() / "font.sft");
         return dir.File("font.sft");
     },
     "made.sft"},
    {"DanglingAbsolute",
     [](const TTempDir& dir) {
         std::filesystem::create_symlink(dir.Path() / "absolute.sft", dir.Path() / "font.sft");
         return dir.File("font.sft");
     },
     "absolute.sft"},
    {"DanglingChain",
     [](const TTempDir& dir) {
         std::filesystem::create_directory(dir.Path() / "sub");
         std::filesystem::create_symlink("second", dir.Path() / "font.sft");
         std::filesystem::create_symlink("sub/third", dir.Path() / "second");
         // The path goes from font.sft to second, to sub/third and then to end.sft, which counts
         // from the folder of the link third. The file must therefore be sub/end.sft; counting
         // from the first link's folder would put it beside font.sft.
         std::filesystem::create_symlink("end.sft", dir.Path() / "sub" / "third");
         return dir.File("font.sft");
     },
     "sub/end.sft"},
    {"DanglingFromTheLinksOwnFolder",
     [](const TTempDir& dir) {
         std::filesystem::create_directory(dir.Path() / "sub");
         // Again relative to the link's own folder: from sub, "../up.sft" is up.sft in the
         // temporary folder.
         std::filesystem::create_symlink("../up.sft", dir.Path() / "sub" / "font.sft");
         return dir.File("sub/font.sft");
     },
     "up.sft"},
    {"ToAnExistingFile",
     [](const TTempDir& dir) {
         WriteAll(dir.File("real.sft"), kEarlier);
         std::filesystem::create_symlink("real.sft", dir.Path() / "font.sft");
         return dir.File("font.sft");
     },
     "real.sft"},
    {"FortyLinks",
     [](const TTempDir& dir) {
         // l0 leads to l1 and so on up to l39, which leads to the missing l40: exactly 40 links,
         // the most that Linux follows in one path. FortyOneLinks below has one more and must
         // fail.
         for (int i = 0; i < 40; ++i) {
             std::filesystem::create_symlink("l" + std::to_string(i + 1), dir.Path() / ("l" + std::to_string(i)));
         }
         return dir.File("l0");
     },
     "l40"},
};

class LinkTest : public ::testing::TestWithParam<TLinkCase> {};

TEST_P(LinkTest, TheFileALinkLeadsToIsSavedAndTheLinksStay) {
    TTempDir dir;
    const std::string path = GetParam().Make(dir);
    // Notes where each link leads before the save, so that a link that was replaced by a file or
    // pointed elsewhere is noticed afterwards, also in the middle of a chain.
    std::vector<std::pair<std::string, std::string>> links;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
        if (entry.is_symlink()) {
            links.emplace_back(entry.path().string(), std::filesystem::read_symlink(entry.path()).string());
        }
    }
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    const std::string saved = dir.File(GetParam().SavedFile);
    // symlink_status does not follow links, so this demands that a regular file stands at the
    // expected place and not another link to it.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(saved))) << saved;
    EXPECT_EQ(ReadAll(saved), kNew);
    for (const auto& [link, target] : links) {
        ASSERT_TRUE(std::filesystem::is_symlink(link)) << link;
        EXPECT_EQ(std::filesystem::read_symlink(link).string(), target) << link;
    }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<TLinkCase>& row) { return std::string(row.param.Name); });

TEST(Links, LoopsTooLongChainsAndMissingFoldersCannotSave) {
    struct TCase {
        const char* Name;
        std::function<void(const TTempDir& dir)> Make;
        int Error;
    };
    const TCase cases[] = {
        {"Loop",
         [](const TTempDir& dir) {
             std::filesystem::create_symlink("other.sft", dir.Path() / "font.sft");
             std::filesystem::create_symlink("font.sft", dir.Path() / "other.sft");
         },
         ELOOP},
        {"Self", [](const TTempDir& dir) { std::filesystem::create_symlink("font.sft", dir.Path() / "font.sft"); },
         ELOOP},
        {"FortyOneLinks",
         [](const TTempDir& dir) {
             // font.sft leads to l1, and l1 to l40 each lead to the next: 1 + 40 = 41 links, one
             // more than is followed.
             std::filesystem::create_symlink("l1", dir.Path() / "font.sft");
             for (int i = 1; i <= 40; ++i) {
                 std::filesystem::create_symlink("l" + std::to_string(i + 1), dir.Path() / ("l" + std::to_string(i)));
             }
         },
         ELOOP},
        {"IntoAMissingFolder",
         [](const TTempDir& dir) { std::filesystem::create_symlink("missing/x.sft", dir.Path() / "font.sft"); },
         ENOENT},
    };
    for (const TCase& c : cases) {
        TTempDir dir;
        c.Make(dir);
        const auto before = dir.Entries();
        // The message names the file the caller asked for and not the link at which the search
        // stopped.
        EXPECT_EQ(writeThrough(dir.File("font.sft"), kNew), "Cannot save font.sft: " + errorText(c.Error)) << c.Name;
        // An unchanged list shows that no temporary file was left and that the missing folder or
        // file at the end of the links was not created.
        EXPECT_EQ(dir.Entries(), before) << c.Name;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.Path() / "font.sft")) << c.Name;
    }
}

// A link in a sticky world-writable folder (/tmp) is followed only where the kernel's rule for such
// links (fs.protected_symlinks) would follow it: when it belongs to the user or to the folder's
// owner. Otherwise another user could make root's save replace any file.
struct TSharedLinkCase {
    const char* Name;
    // With 01777 the folder is sticky and open to everybody, as /tmp is; 0777 lacks the sticky
    // bit, and the rule about foreign links then does not apply.
    mode_t FolderMode;
    bool FolderOfNobody;
    bool LinkOfNobody;
    bool ThroughOwnLink;  // saved through an own link that leads to the one in the shared folder
    bool Refused;
};

void PrintTo(const TSharedLinkCase& c, std::ostream* os) { *os << c.Name; }

class SharedFolderLinkTest : public ::testing::TestWithParam<TSharedLinkCase> {};

TEST_P(SharedFolderLinkTest, ALinkAnotherUserPlantedIsNotFollowed) {
    const TSharedLinkCase& c = GetParam();
    TTempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const std::string shared = dir.File("shared");
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), c.FolderMode);
    const std::string target = dir.File("real.sft");
    WriteAll(target, kEarlier);
    const std::string link = shared + "/font.sft";
    if (c.LinkOfNobody || c.FolderOfNobody) {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody == nullptr) {
            GTEST_SKIP() << "only root can make a folder or link of the user nobody";
        }
        if (c.FolderOfNobody) {
            ::chown(shared.c_str(), nobody->pw_uid, nobody->pw_gid);
        }
    }
    if (c.LinkOfNobody) {
        // The link must belong to the user nobody, so that user has to make it. The answer is
        // empty on success and otherwise holds the reason for skipping.
        const std::string notMade = testing::PlantLinkAsNobody(target, link);
        if (!notMade.empty()) {
            GTEST_SKIP() << notMade;
        }
    } else {
        std::filesystem::create_symlink(target, link);
    }
    std::string path = link;
    // The path then starts at a link that may be followed, mine.sft, and meets the planted one
    // second. The check must thus be made at each link on the way and not just at the first.
    if (c.ThroughOwnLink) {
        path = dir.File("mine.sft");
        std::filesystem::create_symlink(link, path);
    }

    const std::string outcome = writeThrough(path, kNew);
    if (c.Refused) {
        // The message begins with the name the caller gave, such as mine.sft, and then names the
        // planted link, which may be a different file and is the one to remove.
        EXPECT_EQ(outcome, "Cannot save " + std::filesystem::path(path).filename().string() + ": " + link +
                               " is a symbolic link that another user made in the shared folder " + shared +
                               ", so it is not followed; save under another name, or remove the link");
        // Reads the target by its own path and not through the link, so the kernel's own rule for
        // links cannot get in the way of the check.
        EXPECT_EQ(ReadAll(target), kEarlier);
    } else {
        EXPECT_EQ(outcome, "saved");
        EXPECT_EQ(ReadAll(target), kNew);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), target);
    EXPECT_EQ(entriesOf(shared), std::vector<std::string>{"font.sft"});
    // The temporary file belongs beside the file the links lead to, so that folder is checked for
    // leftovers as well as the shared one.
    EXPECT_EQ(temporariesFor(dir.Path().string(), "real.sft"), std::vector<std::string>{});
}

// TheFolderOwnersInItsStickyFolder differs from the first row only in who owns the folder, and
// that alone turns a refusal into a save.
INSTANTIATE_TEST_SUITE_P(
    Links, SharedFolderLinkTest,
    ::testing::Values(TSharedLinkCase{"AnotherUsersInAStickyFolder", 01777, false, true, false, true},
                      TSharedLinkCase{"AnotherUsersAtTheEndOfAChain", 01777, false, true, true, true},
                      TSharedLinkCase{"OwnInAStickyFolder", 01777, false, false, false, false},
                      TSharedLinkCase{"TheFolderOwnersInItsStickyFolder", 01777, true, true, false, false},
                      TSharedLinkCase{"AnotherUsersInAFolderThatIsNotSticky", 0777, false, true, false, false}),
    [](const ::testing::TestParamInfo<TSharedLinkCase>& row) { return std::string(row.param.Name); });

// Renaming over the target replaces only the saved name: the file's other names keep the earlier
// content, as with any editor that saves safely.
TEST_P(KindTest, AHardLinkedTargetIsReplacedUnderTheSavedNameOnly) {
    const std::string path = dir_.File("font.sft");
    WriteAll(path, kEarlier);
    std::filesystem::create_hard_link(path, dir_.Path() / "other.sft");
    const TTemporaryKind kind(GetParam());
    EXPECT_EQ(writeThrough(path, kNew), "saved");
    EXPECT_EQ(ReadAll(path), kNew);
    EXPECT_EQ(ReadAll(dir_.File("other.sft")), kEarlier);
    // The new file has just this name, and the earlier one has lost a name, so both counts fall
    // from 2 to 1. Writing into the existing file instead would have left them at 2.
    EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
    EXPECT_EQ(std::filesystem::hard_link_count(dir_.Path() / "other.sft"), 1u);
}

// What a save tells before it replaces the file: how many other names keep the earlier content.
TEST(OtherHardLinks, CountsTheFilesOtherNamesThroughSymbolicLinks) {
    TTempDir dir;
    const std::string path = dir.File("font.sft");
    EXPECT_EQ(OtherHardLinks(path), 0u) << "no file";
    WriteAll(path, TBytes{1, 2, 3});
    EXPECT_EQ(OtherHardLinks(path), 0u);
    std::filesystem::create_hard_link(path, dir.Path() / "a.sft");
    std::filesystem::create_hard_link(path, dir.Path() / "b.sft");
    // The file has three names, and the one being saved is not counted: 3 - 1 = 2.
    EXPECT_EQ(OtherHardLinks(path), 2u);
    std::filesystem::create_symlink("font.sft", dir.Path() / "link.sft");
    EXPECT_EQ(OtherHardLinks(dir.File("link.sft")), 2u) << "the file the link names";
    // A folder usually has a link count above 1 because of its "." entry and its subfolders, so
    // the count alone would give a wrong answer here.
    EXPECT_EQ(OtherHardLinks(dir.Path().string()), 0u) << "a folder is no file to replace";
}

// Covers the KindTest tests throughout the file, so a new TEST_P added to that class runs with
// both kinds without further registration.
INSTANTIATE_TEST_SUITE_P(Kinds, KindTest, ::testing::Values(TKind::Unnamed, TKind::Named), kindName);

}  // namespace
}  // namespace kerravel
#endif
