#pragma once
// Tools for tests of faults that must lose nothing: a step run without write permission (as the
// user nobody when the tests run as root, whom permissions do not stop) or as nobody in a group,
// or in a fresh process of its own, a call that must return instead of blocking, and a small
// tmpfs that fills up.

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kerravel_child.h"
#endif

namespace kerravel::testing {

// Huge fixtures in one go; a byte at a time takes seconds in a sanitizer build.
inline std::vector<std::uint8_t> LargePattern(std::size_t count, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7);
    }
    return bytes;
}

inline std::vector<std::uint8_t> ReadLargeFile(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return bytes;
    }
    const std::streamoff size = in.tellg();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(static_cast<std::size_t>(in.gcount()));
    }
    return bytes;
}

// A FIFO at `path`; false where there are none.
inline bool MakeFifo(const std::string& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

// Why tests of FIFOs and of /dev devices (and links to them) are skipped on Windows.
constexpr const char* kNoFifosOrDevices = "POSIX only: FIFOs, /dev/zero and /dev/null, and symbolic links to them";

using TFaultStep = std::function<std::string(const std::string& argument)>;

// The test program started again by RunWithoutWritePermission runs the one step it was started
// for, before any test, prints its result and ends.
inline bool RegisterFaultStep(const std::string& name, TFaultStep step) {
    const char* wanted = std::getenv("KERRAVEL_FAULT_STEP");
    if (wanted == nullptr) {
        return false;
    }
    const char* argument = std::getenv("KERRAVEL_FAULT_ARGUMENT");
    std::string result;
    if (std::string(wanted) == "probe") {
        result = "ready";
    } else if (wanted == name) {
        result = step(argument == nullptr ? std::string() : argument);
    } else {
        return false;
    }
    std::fputs(result.c_str(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

struct TStepOutcome {
    bool Ran = false;
    std::string SkipReason;
    std::string Output;
};

#ifdef _WIN32
// What the steps below need that Windows has not: users and modes, fork, tmpfs.
constexpr const char* kNoPosixPermissions =
    "POSIX only: runs a step as the user nobody or in a folder made read-only with chmod";

inline TStepOutcome RunWithoutWritePermission(const std::string&, const std::string&, const TFaultStep&,
                                              const std::string&) {
    TStepOutcome outcome;
    outcome.SkipReason = kNoPosixPermissions;
    return outcome;
}

inline TStepOutcome RunAsNobody(const std::string&, const std::string&, const std::string& = std::string()) {
    TStepOutcome outcome;
    outcome.SkipReason = kNoPosixPermissions;
    return outcome;
}

// Whether `call` returns within `seconds`, run on a thread of its own (no fork here); a call that
// blocks is left blocked. Its result is the call's: 0 for what the test expected.
inline bool CallReturns(const std::function<int()>& call, unsigned seconds, int* exitCode) {
    auto task = std::make_shared<std::packaged_task<int()>>(call);
    std::future<int> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        return false;
    }
    *exitCode = result.get();
    return true;
}

// No tmpfs on Windows: never mounted.
class TSmallDisk {
public:
    TSmallDisk(const std::string&, std::size_t) {}
    [[nodiscard]] bool Mounted() const { return false; }
    [[nodiscard]] static const char* WhyNotMounted() { return "POSIX only: a small tmpfs mounted to fill up"; }
};
#else
namespace detail {

inline const char* runuserProgram() {
    for (const char* candidate : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"}) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return nullptr;
}

// A copy of this program in a folder of its own that everyone may enter, so that nobody can start
// it wherever the build lives; removed with the object.
class TProgramCopy {
public:
    TProgramCopy() {
        std::string folder = "/tmp/kerravel-fault-step-XXXXXX";
        if (::mkdtemp(folder.data()) == nullptr) {
            return;
        }
        folder_ = folder;
        ::chmod(folder_.c_str(), 0755);
        const std::string copy = folder_ + "/step";
        const int in = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        const int out = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
        bool ok = in >= 0 && out >= 0;
        char buffer[1 << 16];
        ssize_t got = 0;
        while (ok && (got = ::read(in, buffer, sizeof buffer)) > 0) {
            ok = ::write(out, buffer, static_cast<std::size_t>(got)) == got;
        }
        ok = ok && got == 0;
        if (in >= 0) {
            ::close(in);
        }
        if (out >= 0) {
            ok = ::close(out) == 0 && ok;
        }
        if (ok) {
            path_ = copy;
        }
    }
    ~TProgramCopy() {
        if (!folder_.empty()) {
            ::unlink((folder_ + "/step").c_str());
            ::rmdir(folder_.c_str());
        }
    }
    TProgramCopy(const TProgramCopy&) = delete;
    TProgramCopy& operator=(const TProgramCopy&) = delete;

    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string folder_;
    std::string path_;
};

// Runs this program as nobody with the step's name, in `supplementaryGroup` too when one is
// given: whether it ran, and its standard output.
inline std::pair<bool, std::string> runAsNobody(const std::string& step, const std::string& argument,
                                                const std::string& supplementaryGroup = std::string()) {
    const char* runuser = runuserProgram();
    // runuser makes the first supplementary group the primary one unless told otherwise.
    const passwd* nobody = ::getpwnam("nobody");
    const group* nobodysGroup = nobody == nullptr ? nullptr : ::getgrgid(nobody->pw_gid);
    const std::string primaryGroup = nobodysGroup == nullptr ? std::string("nogroup") : nobodysGroup->gr_name;
    const TProgramCopy program;
    if (runuser == nullptr || program.Path().empty()) {
        return {false, std::string()};
    }
    TChildRun run;
    run.Argv = {runuser, "-u", "nobody"};
    if (!supplementaryGroup.empty()) {
        run.Argv.insert(run.Argv.end(), {"-g", primaryGroup, "-G", supplementaryGroup});
    }
    run.Argv.insert(run.Argv.end(), {"--", program.Path()});
    run.Prepare = [&] {
        ::setenv("KERRAVEL_FAULT_STEP", step.c_str(), 1);
        ::setenv("KERRAVEL_FAULT_ARGUMENT", argument.c_str(), 1);
        // The step ends without an exit-time leak check; nobody may not be able to read the
        // suppressions file either.
        ::unsetenv("LSAN_OPTIONS");
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan == nullptr ? "" : asan) + ":detect_leaks=0").c_str(), 1);
    };
    const TChildResult result = RunChild(run);
    return {result.ExitedWith(0), result.Output};
}

}  // namespace detail

// Runs `step` (registered under `name` with RegisterFaultStep) where `folder` cannot be written:
// as nobody when running as root, otherwise here with the folder made read-only for the call.
// Files in `folder` keep their modes; `folder` itself is left readable and enterable by all.
inline TStepOutcome RunWithoutWritePermission(const std::string& folder, const std::string& name,
                                              const TFaultStep& step, const std::string& argument) {
    TStepOutcome outcome;
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0555);
        outcome.Output = step(argument);
        ::chmod(folder.c_str(), 0755);
        outcome.Ran = true;
        return outcome;
    }
    ::chmod(folder.c_str(), 0755);
    const auto probe = detail::runAsNobody("probe", std::string());
    if (!probe.first || probe.second != "ready") {
        outcome.SkipReason = "running as root, and this program cannot be run as nobody with runuser";
        return outcome;
    }
    const auto result = detail::runAsNobody(name, argument);
    outcome.Ran = result.first;
    outcome.Output = result.second;
    if (!outcome.Ran) {
        outcome.SkipReason = "the step did not run as nobody: " + result.second;
    }
    return outcome;
}

// Runs `name` (registered with RegisterFaultStep) as the user nobody, a member of
// `supplementaryGroup` as well when one is given. Only root can do that: others skip.
inline TStepOutcome RunAsNobody(const std::string& name, const std::string& argument,
                                const std::string& supplementaryGroup = std::string()) {
    TStepOutcome outcome;
    if (::geteuid() != 0) {
        outcome.SkipReason = "only root can run a step as nobody";
        return outcome;
    }
    const auto probe = detail::runAsNobody("probe", std::string(), supplementaryGroup);
    if (!probe.first || probe.second != "ready") {
        outcome.SkipReason = "this program cannot be run as nobody with runuser";
        return outcome;
    }
    const auto result = detail::runAsNobody(name, argument, supplementaryGroup);
    outcome.Ran = result.first;
    outcome.Output = result.second;
    if (!outcome.Ran) {
        outcome.SkipReason = "the step did not run as nobody: " + result.second;
    }
    return outcome;
}

namespace detail {
// "TARGET\nLINK": the link made by whoever runs the step.
inline std::string plantLink(const std::string& argument) {
    const std::size_t split = argument.find('\n');
    if (split == std::string::npos) {
        return "no link given";
    }
    const std::string link = argument.substr(split + 1);
    return ::symlink(argument.substr(0, split).c_str(), link.c_str()) == 0 ? "planted" : std::strerror(errno);
}
[[maybe_unused]] inline const bool kPlantLinkStep = RegisterFaultStep("plant-link", plantLink);
}  // namespace detail

// Makes `link` a symbolic link to `target` as the user nobody, as another user of a shared folder
// (/tmp) plants one; the folder must let nobody in. Only root can: empty, or why it was not made.
inline std::string PlantLinkAsNobody(const std::string& target, const std::string& link) {
    const TStepOutcome outcome = RunAsNobody("plant-link", target + "\n" + link);
    if (!outcome.SkipReason.empty()) {
        return outcome.SkipReason;
    }
    return outcome.Output == "planted" ? std::string() : "nobody could not make the link: " + outcome.Output;
}

// Runs `name` (registered with RegisterFaultStep) in a fresh start of this program, which holds
// nothing but the step (a measure of its memory is its own): whether it ended well, and its
// standard output.
inline std::pair<bool, std::string> RunStepInFreshProcess(const std::string& name, const std::string& argument) {
    TChildRun run;
    run.Argv = {"/proc/self/exe"};
    run.Prepare = [&] {
        ::setenv("KERRAVEL_FAULT_STEP", name.c_str(), 1);
        ::setenv("KERRAVEL_FAULT_ARGUMENT", argument.c_str(), 1);
    };
    const TChildResult result = RunChild(run);
    return {result.ExitedWith(0), result.Output};
}

// Whether `call` returns (in a child process) within `seconds`; a call that blocks is ended by an
// alarm. The child's exit code is the call's result: 0 for what the test expected.
inline bool CallReturns(const std::function<int()>& call, unsigned seconds, int* exitCode) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(seconds);
        ::_exit(call());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return false;
    }
    *exitCode = WEXITSTATUS(status);
    return true;
}

// A tmpfs of `bytes` mounted on `folder` for the object's life; Mounted() is false where mounting
// is not allowed.
class TSmallDisk {
public:
    TSmallDisk(const std::string& folder, std::size_t bytes) : folder_(folder) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~TSmallDisk() {
        if (mounted_) {
            ::umount2(folder_.c_str(), MNT_DETACH);
        }
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    [[nodiscard]] bool Mounted() const { return mounted_; }
    [[nodiscard]] static const char* WhyNotMounted() { return "mounting a tmpfs is not allowed here"; }

private:
    std::string folder_;
    bool mounted_ = false;
};
#endif

}  // namespace kerravel::testing
