// The editor's main makes SIGINT, SIGTERM and SIGHUP remove the temporary file of a save in
// progress (the mechanism itself is tested with the writer): the program catches them from its
// start and still ends as each signal asks.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <QTemporaryDir>

#include "kerravel_child.h"

namespace {

using kerravel::testing::RunChild;
using kerravel::testing::TChildResult;
using kerravel::testing::TChildRun;

// The signals a process catches, from /proc: bit n - 1 for signal n.
std::uint64_t caughtSignals(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            return std::strtoull(line.c_str() + 7, nullptr, 16);
        }
    }
    return 0;
}

std::uint64_t bitOf(int signal) { return std::uint64_t{1} << (signal - 1); }

TEST(EditorSignals, TheEditorCatchesTheSaveSignalsFromItsStartAndStillEndsByThem) {
    const std::uint64_t wanted = bitOf(SIGINT) | bitOf(SIGTERM) | bitOf(SIGHUP);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        const std::string root = home.path().toStdString();
        TChildRun run;
        run.Argv = {KERRAVEL_EDITOR_PATH};
        run.Prepare = [&root] {
            // Its own settings, no screen.
            ::setenv("HOME", root.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            for (const int s : {SIGINT, SIGTERM, SIGHUP}) {
                ::signal(s, SIG_DFL);
            }
        };
        bool caught = false;
        bool endedEarly = false;
        run.WhileRunning = [&](pid_t child) {
            // Until it has started, or a generous while for a start that never comes.
            for (int wait = 0; wait < 1000 && !caught && !endedEarly; ++wait) {
                caught = (caughtSignals(child) & wanted) == wanted;
                // Looked at, not reaped: RunChild reaps it.
                siginfo_t ended{};
                endedEarly = !caught &&
                             ::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                             ended.si_pid == child;
                const timespec pause{0, 10 * 1000 * 1000};
                ::nanosleep(&pause, nullptr);
            }
            EXPECT_TRUE(caught) << std::hex << caughtSignals(child);
            if (!endedEarly) {
                ::kill(child, signal);
            }
        };
        const TChildResult result = RunChild(run);
        const int status = result.Status;
        ASSERT_FALSE(endedEarly) << "the editor ended before it caught the signals, status " << status;
        ASSERT_TRUE(result.Started && !result.TimedOut);
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
    }
}

// Without a display the editor says so in one line of its own and ends with 1, not with Qt's abort.
TEST(EditorStart, WithoutADisplayTheEditorSaysSoInOneLineAndExitsWithOne) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const std::string root = home.path().toStdString();
    TChildRun run;
    run.Argv = {KERRAVEL_EDITOR_PATH};
    run.CaptureErrors = true;
    run.Prepare = [&root] {
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/.config").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    };
    const TChildResult result = RunChild(run);
    const int status = result.Status;
    const std::string& said = result.Output;
    ASSERT_TRUE(result.Started && !result.TimedOut);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << said;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(said,
              "kerravel: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are not set); "
              "kerravel-cli does the same jobs without a window\n");
}

}  // namespace
