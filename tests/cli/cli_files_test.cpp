// kerravel-cli and the files it is given: saves that say why they failed, links another user planted
// in a shared folder, font files that are no regular file, and names that are bytes, not UTF-8.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "cli_test_support.h"
#include "kerravel_child.h"
#include "kerravel_faults.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

TBytes smallFont() { return TByteBuilder().SFTHeader(0).BMHeader(0, 1, 8).Image(3, 2, 1).Data; }

const TBytes kEarlier = TByteBuilder().Text("the earlier file").Data;

// ---- Why a save failed ----

struct TSaveCase {
    const char* Name;
    // Makes what is in the way and gives the OUT to resave to.
    std::function<std::string(TCliSandbox&)> Prepare;
    std::string Message;  // the whole of standard error
};

void PrintTo(const TSaveCase& c, std::ostream* os) { *os << c.Name; }

class CliSaveMessageTest : public ::testing::TestWithParam<TSaveCase> {};

TEST_P(CliSaveMessageTest, NamesTheFileAndTheReason) {
    const TSaveCase& c = GetParam();
    TCliSandbox box;
    WriteAll(box.Work("in.sft"), smallFont());
    const std::string out = c.Prepare(box);
    if (out.empty()) {
        GTEST_SKIP() << "needs root";
    }
    const auto before = box.WorkEntries();
    const auto result = box.Run({"resave", "in.sft", testing::Q(out)});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, c.Message + "\n");
    EXPECT_EQ(box.WorkEntries(), before);
}

const std::string kLongName = std::string(300, 'n') + ".sft";

INSTANTIATE_TEST_SUITE_P(
    Targets, CliSaveMessageTest,
    ::testing::Values(
        TSaveCase{"AFolder",
                  [](TCliSandbox& box) {
                      std::filesystem::create_directory(box.Work("taken.sft"));
                      return std::string("taken.sft");
                  },
                  "Cannot save taken.sft: " + std::string(std::strerror(EISDIR))},
        TSaveCase{"TheCurrentFolder", [](TCliSandbox&) { return std::string("."); },
                  "Cannot save .: " + std::string(std::strerror(EISDIR))},
        TSaveCase{"AFolderWithItsSlash",
                  [](TCliSandbox& box) {
                      std::filesystem::create_directory(box.Work("fonts"));
                      return std::string("fonts/");
                  },
                  "Cannot save fonts/: " + std::string(std::strerror(EISDIR))},
        TSaveCase{"ANameTooLong", [](TCliSandbox&) { return kLongName; },
                  "Cannot save " + kLongName + ": " + std::strerror(ENAMETOOLONG)},
        TSaveCase{"AMissingFolder", [](TCliSandbox&) { return std::string("no/such/out.sft"); },
                  "Cannot save out.sft: " + std::string(std::strerror(ENOENT))},
        // A device of its own, with /dev/null's numbers: nothing real is ever at stake.
        TSaveCase{"ADevice",
                  [](TCliSandbox& box) {
                      const bool made = ::mknod(box.Work("null.sft").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
                      return made ? std::string("null.sft") : std::string();
                  },
                  "Cannot save null.sft: it is not a regular file"},
        TSaveCase{"AFolderTheUserMayNotWrite",
                  [](TCliSandbox& box) { return box.RunAsNobody().empty() ? std::string("out.sft") : std::string(); },
                  "Cannot save out.sft: " + std::string(std::strerror(EACCES))}),
    [](const ::testing::TestParamInfo<TSaveCase>& row) { return std::string(row.param.Name); });

// ---- Links another user planted in a shared folder ----

// As the kernel's fs.protected_symlinks would: root's save does not follow another user's link in a
// sticky world-writable folder, which could point anywhere; its own link there is followed.
TEST(CliFiles, ResaveThroughALinkAnotherUserPlantedInASharedFolderIsRefused) {
    TCliSandbox box;
    WriteAll(box.Work("in.sft"), smallFont());
    WriteAll(box.Work("victim.sft"), kEarlier);
    ::chmod(std::filesystem::path(box.Work()).parent_path().c_str(), 0755);
    ::chmod(box.Work().c_str(), 0755);
    const std::string shared = box.Work("shared");
    std::filesystem::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    const std::string notPlanted = testing::PlantLinkAsNobody(box.Work("victim.sft"), shared + "/out.sft");
    if (!notPlanted.empty()) {
        GTEST_SKIP() << notPlanted;
    }

    const auto refused = box.Run({"resave", "in.sft", "shared/out.sft"});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Err, "Cannot save out.sft: shared/out.sft is a symbolic link that another user made in the "
                           "shared folder shared, so it is not followed; save under another name, or remove the link\n");
    EXPECT_EQ(ReadAll(box.Work("victim.sft")), kEarlier);
    EXPECT_TRUE(std::filesystem::is_symlink(shared + "/out.sft"));

    // The user's own link in the same folder leads to its file, which the save replaces.
    std::filesystem::create_symlink(box.Work("mine.sft"), shared + "/mine.sft");
    const auto own = box.Run({"resave", "in.sft", "shared/mine.sft"});
    EXPECT_EQ(own.ExitCode, 0) << own.Err;
    EXPECT_EQ(ReadAll(box.Work("mine.sft")), smallFont());
    EXPECT_TRUE(std::filesystem::is_symlink(shared + "/mine.sft"));
}

// ---- Font files that are no regular file ----

struct TFaceFileCase {
    const char* Name;
    std::function<void(const TCliSandbox&)> Make;  // makes face.ttf
    const char* Reason;
};

void PrintTo(const TFaceFileCase& c, std::ostream* os) { *os << c.Name; }

class CliFaceFileTest : public ::testing::TestWithParam<TFaceFileCase> {};

// A FIFO would block FreeType's or Qt's own open for ever: every mode refuses it at once, naming it.
// The sandbox's bounded wait turns a hang into a failure.
TEST_P(CliFaceFileTest, EveryModeRefusesItNamingTheFile) {
    const TFaceFileCase& c = GetParam();
    TCliSandbox box;
    c.Make(box);
    for (const char* mode : {"qt", "mono", "light", "unhinted", "supersampled"}) {
        const auto made = box.Run({"new", "0", "--font-file", "face.ttf", "--render", mode, "-o", "new.sft"});
        EXPECT_EQ(made.ExitCode, 1) << mode;
        EXPECT_EQ(made.Err, std::string("Cannot open face.ttf: ") + c.Reason + "\n") << mode;

        WriteAll(box.Work("set.json"),
                 TByteBuilder()
                     .Text(std::string(R"({"format": "kerravel-recipe", "fonts": [{"template": 0, "output": "built.sft", )") +
                           R"("render": ")" + mode + R"(", "font": {"file": "face.ttf", "size": 12}}]})")
                     .Data);
        const auto built = box.Run({"build", "set.json"});
        EXPECT_EQ(built.ExitCode, 1) << mode;
        EXPECT_NE(built.Err.find(std::string("face.ttf: ") + c.Reason), std::string::npos) << mode << ": " << built.Err;
        EXPECT_FALSE(std::filesystem::exists(box.Work("new.sft"))) << mode;
        EXPECT_FALSE(std::filesystem::exists(box.Work("built.sft"))) << mode;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faces, CliFaceFileTest,
    ::testing::Values(TFaceFileCase{"AFifo", [](const TCliSandbox& box) { testing::MakeFifo(box.Work("face.ttf")); },
                                    "it is not a regular file"},
                      TFaceFileCase{"ALinkToAFifo",
                                    [](const TCliSandbox& box) {
                                        testing::MakeFifo(box.Work("pipe"));
                                        std::filesystem::create_symlink("pipe", box.Work("face.ttf"));
                                    },
                                    "it is not a regular file"},
                      TFaceFileCase{"AFolder",
                                    [](const TCliSandbox& box) { std::filesystem::create_directory(box.Work("face.ttf")); },
                                    "it is a folder"},
                      TFaceFileCase{"ALinkToADevice",
                                    [](const TCliSandbox& box) {
                                        std::filesystem::create_symlink("/dev/zero", box.Work("face.ttf"));
                                    },
                                    "it is not a regular file"}),
    [](const ::testing::TestParamInfo<TFaceFileCase>& row) { return std::string(row.param.Name); });


// ---- Names that are not UTF-8 ----

// A name on disk is bytes: one that is no UTF-8 (Latin-1 here) is still the file the user named,
// in the front and in the programs it hands commands to. QProcess cannot pass such bytes, so the
// tool is started directly.
TEST(CliFiles, ANameThatIsNotUtf8IsTheFileNamed) {
    TCliSandbox box;
    const std::string in = "\xE9t\xE9.sft";
    WriteAll(box.Work(in), smallFont());
    struct TCase {
        std::vector<std::string> Arguments;
        std::string Written;  // "" for none
        int Exit = 0;
    };
    const TCase cases[] = {
        {{"info", in}, ""},
        {{"check", in}, "", 1},  // read, and the tiny font is no game's
        {{"resave", in, "\xE9.sft"}, "\xE9.sft"},
        {{"set", in, "--gap", "2", "-o", "g\xE9.sft"}, "g\xE9.sft"},
        {{"export", in, "-o", "\xE9.bmp"}, "\xE9.bmp"},
    };
    for (const TCase& c : cases) {
        testing::TChildRun run;
        run.Argv = {KERRAVEL_CLI_PATH};
        run.Argv.insert(run.Argv.end(), c.Arguments.begin(), c.Arguments.end());
        run.CaptureErrors = true;
        const std::string work = box.Work();
        run.Prepare = [work] {
            if (::chdir(work.c_str()) != 0) {
                ::_exit(126);
            }
        };
        const testing::TChildResult result = testing::RunChild(run);
        EXPECT_TRUE(result.ExitedWith(c.Exit)) << c.Arguments.front() << ": " << result.Output;
        EXPECT_EQ(result.Output.find("Cannot open"), std::string::npos) << c.Arguments.front() << ": " << result.Output;
        if (!c.Written.empty()) {
            EXPECT_TRUE(std::filesystem::is_regular_file(box.Work(c.Written))) << c.Arguments.front();
        }
    }
}

}  // namespace
}  // namespace kerravel
