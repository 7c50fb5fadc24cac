// kerravel-cli killed at a random moment while it replaces existing files, hundreds of times:
// each target is always the earlier or the new file byte for byte, never a mix; no temporary file
// of ours is left after SIGTERM, SIGINT or SIGHUP, nor after SIGKILL with unnamed temporary files
// (but for the moment between naming the complete file and renaming it); a named one that SIGKILL
// leaves is removed by the next save. A failure prints the seed: KERRAVEL_KILL_SEED=N repeats it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "cli_test_support.h"
#include "kerravel_child.h"
#include "kerravel_faults.h"
#include "lec_io.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::RunChild;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TChildRun;
using testing::TCliSandbox;
using testing::WriteAll;

enum class TKind { Unnamed, Named };

bool unnamedFilesWork(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Starts the tool in the sandbox's work folder and ends it with a signal after a delay.
class TKillRunner {
public:
    TKillRunner(const TCliSandbox& box, TKind kind) : work_(box.Work()) {
        const std::string root = std::filesystem::path(work_).parent_path().string();
        const char* path = std::getenv("PATH");
        environment_ = {"PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + root + "/home",
                        "XDG_CONFIG_HOME=" + root + "/home/.config", "XDG_RUNTIME_DIR=" + root + "/runtime"};
        for (const char* name : {"LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) {
                environment_.push_back(std::string(name) + "=" + value);
            }
        }
        const char* asanValue = std::getenv("ASAN_OPTIONS");
        std::string asan = asanValue != nullptr ? asanValue : "";
        refusalsPath_ = root + "/refused.txt";
        if (kind == TKind::Named) {
            environment_.push_back(std::string("LD_PRELOAD=") + KERRAVEL_NO_TMPFILE_PRELOAD);
            environment_.push_back("KERRAVEL_REFUSED_TMPFILES=" + refusalsPath_);
            // The sanitizer runtime need not come first when a test library is preloaded.
            asan += (asan.empty() ? "" : ":") + std::string("verify_asan_link_order=0");
        }
        if (!asan.empty()) {
            environment_.push_back("ASAN_OPTIONS=" + asan);
        }
        errorsPath_ = root + "/errors.txt";
    }

    // How many unnamed files the preloaded library refused so far.
    [[nodiscard]] std::size_t Refusals() const {
        std::error_code ignored;
        return std::filesystem::exists(refusalsPath_, ignored) ? ReadAll(refusalsPath_).size() : 0;
    }

    // The wait status. `signal` 0 lets the tool finish.
    int Run(const std::vector<std::string>& arguments, long delayMicroseconds, int signal) const {
        TChildRun run;
        run.Argv = {KERRAVEL_CLI_PATH};
        run.Argv.insert(run.Argv.end(), arguments.begin(), arguments.end());
        run.Environment = environment_;
        run.Prepare = [this] {
            if (::chdir(work_.c_str()) != 0) {
                ::_exit(126);
            }
            const int errors = ::open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            const int nothing = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
            ::dup2(nothing, STDOUT_FILENO);
            ::dup2(errors, STDERR_FILENO);
            // However the tests were started, the tool starts with the standard dispositions.
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
                ::signal(s, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
        };
        if (signal != 0) {
            run.WhileRunning = [delayMicroseconds, signal](pid_t child) {
                const timespec delay{delayMicroseconds / 1000000, (delayMicroseconds % 1000000) * 1000};
                ::nanosleep(&delay, nullptr);
                ::kill(child, signal);  // harmless when it has ended: it is not reaped yet
            };
        }
        return RunChild(run).Status;
    }

    [[nodiscard]] std::string Errors() const {
        const TBytes bytes = ReadAll(errorsPath_);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string work_;
    std::vector<std::string> environment_;
    std::string errorsPath_;
    std::string refusalsPath_;
};

struct TJob {
    const char* Name;
    std::vector<std::string> Arguments;
    std::vector<std::string> Targets;  // each replaced on its own
};

void PrintTo(const TJob& job, std::ostream* os) { *os << job.Name; }

const TJob kJobs[] = {
    {"Resave", {"resave", "big.sft", "out.sft"}, {"out.sft"}},
    {"Export", {"export", "big.sft", "-o", "out.bmp"}, {"out.bmp"}},
    {"Palette", {"palette", "colours.cmp", "-o", "out.pal"}, {"out.pal"}},
    {"AddChars", {"add-chars", "big.sft", "--codes", "127-130", "--empty", "5", "-o", "out.sft"}, {"out.sft"}},
    // Several fonts saved at once, by several workers.
    {"Build", {"build", "set.json", "--jobs", "3"}, {"a.sft", "b.sft", "c.sft", "d.sft"}},
};

// Each test runs this many kills; the ten of them make 600.
constexpr int kRuns = 60;

std::uint64_t baseSeed() {
    if (const char* given = std::getenv("KERRAVEL_KILL_SEED")) {
        return std::strtoull(given, nullptr, 10);
    }
    return std::random_device{}();
}

std::string signalName(int signal) {
    switch (signal) {
        case SIGKILL: return "SIGKILL";
        case SIGTERM: return "SIGTERM";
        case SIGINT: return "SIGINT";
        default: return "SIGHUP";
    }
}

class KillTest : public ::testing::TestWithParam<std::tuple<TJob, TKind>> {};

TEST_P(KillTest, TheTargetIsWholeAndNoTemporaryFileOutlivesTheNextSave) {
    const auto& [job, kind] = GetParam();
    const std::uint64_t seed = baseSeed();
    SCOPED_TRACE("KERRAVEL_KILL_SEED=" + std::to_string(seed));
    std::mt19937_64 random(seed);

    TCliSandbox box;
    if (kind == TKind::Unnamed && !unnamedFilesWork(box.Work())) {
        GTEST_SKIP() << "this file system makes no unnamed files";
    }
    WriteAll(box.Work("big.sft"), TByteBuilder()
                                      .SFTHeader(1)
                                      .FullTable(32, 126)
                                      .BMHeader(2, 1, 8)
                                      .I32(1500)
                                      .I32(400)
                                      .Append(testing::LargePattern(1500 * 400, 3))
                                      .Palette(4)
                                      .Data);
    WriteAll(box.Work("colours.cmp"), TByteBuilder().Fill(64, 0).Palette(6).Fill(64 * 256, 1).Data);
    std::string fonts;
    for (const char* name : {"a.sft", "b.sft", "c.sft", "d.sft"}) {
        fonts += std::string(fonts.empty() ? "" : ", ") + R"({"template": "msgfont.sft", "render": "mono", "output": ")" +
                 name + R"(", "font": {"file": ")" + KERRAVEL_TEST_FONT + R"(", "size": 40}})";
    }
    WriteAll(box.Work("set.json"), TByteBuilder().Text(R"({"format": "kerravel-recipe", "fonts": [)" + fonts + "]}").Data);
    const TBytes earlier = TByteBuilder().Text("the earlier file").Append(testing::LargePattern(100000, 9)).Data;
    const TKillRunner runner(box, kind);
    const auto writeEarlier = [&] {
        for (const std::string& target : job.Targets) {
            WriteAll(box.Work(target), earlier);
        }
    };

    // One run to the end gives the new contents and how long a run takes.
    writeEarlier();
    const auto start = std::chrono::steady_clock::now();
    const int finished = runner.Run(job.Arguments, 0, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(WIFEXITED(finished) && WEXITSTATUS(finished) == 0) << runner.Errors();
    std::vector<TBytes> fresh;
    for (const std::string& target : job.Targets) {
        fresh.push_back(testing::ReadLargeFile(box.Work(target)));
        ASSERT_NE(fresh.back(), earlier) << target;
    }
    // The kind asked for is the kind used.
    ASSERT_EQ(runner.Refusals(), kind == TKind::Named ? job.Targets.size() : 0u);
    const std::vector<std::string> fixtures = box.WorkEntries();

    // Half the signals anywhere in a run, half in its second half, where the file is written.
    const long runTime = static_cast<long>(took.count());
    std::uniform_int_distribution<long> anywhere(0, runTime + runTime / 5);
    std::uniform_int_distribution<long> late(runTime / 2, runTime + runTime / 10);
    const int endings[] = {SIGKILL, SIGTERM, SIGINT, SIGHUP};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(endings) - 1);
    int endedFirst = 0;
    int keptEarlier = 0;
    int leftBehind = 0;
    for (int run = 0; run < kRuns; ++run) {
        const int signal = endings[pick(random)];
        const long delay = run % 2 == 0 ? anywhere(random) : late(random);
        SCOPED_TRACE("run " + std::to_string(run) + ": " + signalName(signal) + " after " + std::to_string(delay) +
                     " us");
        writeEarlier();
        const int status = runner.Run(job.Arguments, delay, signal);
        bool allEarlier = true;
        for (std::size_t i = 0; i < job.Targets.size(); ++i) {
            const TBytes now = testing::ReadLargeFile(box.Work(job.Targets[i]));
            ASSERT_TRUE(now == earlier || now == fresh[i])
                << "a torn " << job.Targets[i] << " of " << now.size() << " bytes";
            ASSERT_TRUE(now == fresh[i] || !WIFEXITED(status)) << job.Targets[i] << " not written";
            allEarlier = allEarlier && now == earlier;
        }
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0) << runner.Errors();
            ++endedFirst;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
            ASSERT_EQ(WTERMSIG(status), signal);
            keptEarlier += allEarlier ? 1 : 0;
        }

        std::vector<std::string> left;
        for (const std::string& name : box.WorkEntries()) {
            if (std::find(fixtures.begin(), fixtures.end(), name) == fixtures.end()) {
                left.push_back(name);
            }
        }
        for (const std::string& name : left) {
            ASSERT_TRUE(std::any_of(job.Targets.begin(), job.Targets.end(),
                                    [&](const std::string& target) { return IsTemporaryFileNameFor(name, target); }))
                << "left " << name;
        }
        if (left.empty()) {
            continue;
        }
        ++leftBehind;
        ASSERT_EQ(signal, SIGKILL) << "left " << left.front();
        ASSERT_TRUE(WIFSIGNALED(status));
        if (kind == TKind::Unnamed) {
            // Only a complete file ever has a name, for as long as its rename takes: one per
            // target at most.
            ASSERT_LE(left.size(), job.Targets.size());
            for (const std::string& name : left) {
                const TBytes named = testing::ReadLargeFile(box.Work(name));
                ASSERT_TRUE(std::find(fresh.begin(), fresh.end(), named) != fresh.end()) << name << " is not complete";
            }
        }
        const int next = runner.Run(job.Arguments, 0, 0);
        ASSERT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << runner.Errors();
        ASSERT_EQ(box.WorkEntries(), fixtures) << "the next save left " << left.front();
    }
    std::cout << "[   kills  ] " << job.Name << (kind == TKind::Named ? " named" : " unnamed") << ": " << kRuns
              << " runs, " << endedFirst << " ended before the signal, " << keptEarlier << " kept the earlier file, "
              << leftBehind << " left a temporary file for the next save\n";
}

INSTANTIATE_TEST_SUITE_P(Jobs, KillTest,
                         ::testing::Combine(::testing::ValuesIn(kJobs),
                                            ::testing::Values(TKind::Unnamed, TKind::Named)),
                         [](const ::testing::TestParamInfo<std::tuple<TJob, TKind>>& row) {
                             return std::string(std::get<0>(row.param).Name) +
                                    (std::get<1>(row.param) == TKind::Unnamed ? "Unnamed" : "Named");
                         });

}  // namespace
}  // namespace kerravel
