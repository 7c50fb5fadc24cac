#pragma once
// Starts a program in a child process and waits for it, for the tests that need a process of its
// own (signals, another user, a fresh start). POSIX only.

#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kerravel::testing {

struct TChildRun {
    std::vector<std::string> Argv;  // the first is the program's path
    // The whole environment; unset, the child's own (as Prepare leaves it).
    std::optional<std::vector<std::string>> Environment;
    // In the child, before the program starts: variables, signal dispositions, its folder. Its
    // standard output is the pipe already, so Prepare may send it elsewhere.
    std::function<void()> Prepare;
    bool CaptureErrors = false;  // standard error into Output as well
    // A child still running by then is killed: a hung program fails its test instead of hanging it.
    int Seconds = 120;
    // In the parent once the child runs, before its output is read. The child is not reaped until
    // RunChild waits, so signalling it stays safe.
    std::function<void(pid_t)> WhileRunning;
};

struct TChildResult {
    bool Started = false;  // the pipe and the process could be made (a failed exec exits with 127)
    bool TimedOut = false;
    int Status = 0;  // as waitpid gives it
    std::string Output;

    [[nodiscard]] bool ExitedWith(int code) const {
        return Started && !TimedOut && WIFEXITED(Status) && WEXITSTATUS(Status) == code;
    }
};

inline TChildResult RunChild(const TChildRun& run) {
    TChildResult result;
    std::vector<std::string> words = run.Argv;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = run.Environment.value_or(std::vector<std::string>());
    std::vector<char*> envp;
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    int ends[2];
    if (words.empty() || ::pipe(ends) != 0) {
        return result;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        if (run.CaptureErrors) {
            ::dup2(ends[1], STDERR_FILENO);
        }
        ::close(ends[0]);
        ::close(ends[1]);
        if (run.Prepare) {
            run.Prepare();
        }
        if (run.Environment) {
            ::execve(argv[0], argv.data(), envp.data());
        } else {
            ::execv(argv[0], argv.data());
        }
        ::_exit(127);
    }
    ::close(ends[1]);
    if (child < 0) {
        ::close(ends[0]);
        return result;
    }
    result.Started = true;
    if (run.WhileRunning) {
        run.WhileRunning(child);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(run.Seconds);
    const auto left = [&deadline] {
        using std::chrono::milliseconds;
        const auto rest = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        return rest.count() > 0 ? static_cast<int>(rest.count()) : 0;
    };
    char buffer[512];
    for (;;) {
        pollfd readable{ends[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, left());
        if (ready == 0) {
            result.TimedOut = true;
            break;
        }
        const ssize_t got = ready < 0 ? 0 : ::read(ends[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        result.Output.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    // The output can end before the program does (it closed or redirected it).
    while (!result.TimedOut) {
        const pid_t reaped = ::waitpid(child, &result.Status, WNOHANG);
        if (reaped == child) {
            break;
        }
        if (reaped < 0 && errno != EINTR) {
            result.Status = -1;  // neither an exit nor a signal
            break;
        }
        if (left() == 0) {
            result.TimedOut = true;
            break;
        }
        const timespec pause{0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    if (result.TimedOut) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &result.Status, 0);
    }
    return result;
}

}  // namespace kerravel::testing
#endif
