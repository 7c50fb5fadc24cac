#pragma once
// Runs the built kerravel-cli in a temporary folder of its own, with a home, configuration and
// runtime folder inside it, so that the tool can never reach the user's own settings.

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "lec_test_support.h"

namespace kerravel::testing {

struct TCliResult {
    int ExitCode = -1;
    std::string Out;
    std::string Err;
};

class TCliSandbox {
public:
    TCliSandbox() {
        std::filesystem::create_directory(dir_.Path() / "home");
        std::filesystem::create_directory(dir_.Path() / "runtime");
        ::chmod((dir_.Path() / "runtime").c_str(), 0700);
        std::filesystem::create_directory(dir_.Path() / "work");
    }

    // The folder the tool runs in; relative paths are relative to it.
    [[nodiscard]] std::string Work(const std::string& name = std::string()) const {
        return name.empty() ? (dir_.Path() / "work").string() : (dir_.Path() / "work" / name).string();
    }
    [[nodiscard]] std::string Home(const std::string& name) const { return (dir_.Path() / "home" / name).string(); }
    [[nodiscard]] std::vector<std::string> WorkEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path() / "work")) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // No display: the tool must find its own way to draw.
    // `stdoutFile` and `stderrFile` send the output there instead of into the result.
    TCliResult Run(const QStringList& arguments, const QString& stdoutFile = QString(),
                   const QString& stderrFile = QString()) const {
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
        const QString root = QString::fromStdString(dir_.Path().string());
        environment.insert("HOME", root + "/home");
        environment.insert("XDG_CONFIG_HOME", root + "/home/.config");
        environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
        for (const auto& [name, value] : extraEnvironment_) {
            if (value.isNull()) {
                environment.remove(name);
            } else {
                environment.insert(name, value);
            }
        }
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QString::fromStdString(Work()));
        if (!stdoutFile.isEmpty()) {
            process.setStandardOutputFile(stdoutFile);
        }
        if (!stderrFile.isEmpty()) {
            process.setStandardErrorFile(stderrFile);
        }
        if (limits_.CpuSeconds != 0 || limits_.AddressSpace != 0) {
            process.setChildProcessModifier([limits = limits_] {
                if (limits.CpuSeconds != 0) {
                    const rlimit cpu{limits.CpuSeconds, limits.CpuSeconds};
                    ::setrlimit(RLIMIT_CPU, &cpu);
                }
                if (limits.AddressSpace != 0) {
                    const rlimit space{limits.AddressSpace, limits.AddressSpace};
                    ::setrlimit(RLIMIT_AS, &space);
                }
            });
        }
        if (runuser_.isEmpty()) {
            process.start(program_, arguments);
        } else {
            process.start(runuser_, QStringList{"-m", "-u", "nobody", "--", program_} + arguments);
        }
        TCliResult result;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit) {
            process.kill();
            process.waitForFinished();
            result.Err = "the tool did not end normally";
            return result;
        }
        result.ExitCode = process.exitCode();
        result.Out = process.readAllStandardOutput().toStdString();
        result.Err = process.readAllStandardError().toStdString();
        return result;
    }

    // Later runs are the user nobody's, who may enter the sandbox but write only in its home and
    // runtime folder: why not, when that cannot be (only root can).
    [[nodiscard]] std::string RunAsNobody() {
        const passwd* nobody = ::getpwnam("nobody");
        if (::geteuid() != 0 || nobody == nullptr) {
            return "only root can run the tool as nobody";
        }
        for (const char* candidate : {"/usr/sbin/runuser", "/sbin/runuser", "/usr/bin/runuser"}) {
            if (::access(candidate, X_OK) == 0) {
                runuser_ = QString::fromLatin1(candidate);
            }
        }
        if (runuser_.isEmpty()) {
            return "runuser is missing";
        }
        ::chmod(dir_.Path().c_str(), 0755);
        for (const char* own : {"home", "runtime"}) {
            if (::chown((dir_.Path() / own).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                return "the sandbox cannot be given to nobody";
            }
        }
        return std::string();
    }

    // Later runs get at most this much address space and processor time (0: no limit), so that a
    // command that would allocate or loop far beyond its input is stopped, not waited for.
    void SetLimits(std::uint64_t addressSpaceBytes, std::uint64_t cpuSeconds) {
        limits_ = TLimits{static_cast<rlim_t>(addressSpaceBytes), static_cast<rlim_t>(cpuSeconds)};
    }

    // Later runs start this program instead of the built kerravel-cli.
    void SetProgram(const QString& program) { program_ = program; }

    // A null value removes the variable.
    void SetEnvironment(const QString& name, const QString& value) { extraEnvironment_.emplace_back(name, value); }

private:
    struct TLimits {
        rlim_t AddressSpace = 0;
        rlim_t CpuSeconds = 0;
    };
    TTempDir dir_;
    TLimits limits_;
    std::vector<std::pair<QString, QString>> extraEnvironment_;
    QString runuser_;  // runs the tool as nobody when set
    QString program_ = QStringLiteral(KERRAVEL_CLI_PATH);
};

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace kerravel::testing
