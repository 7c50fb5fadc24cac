#pragma once
// Runs the built kerravel-cli in a temporary folder of its own, with a home, configuration and
// runtime folder inside it, so that the tool can never reach the user's own settings.

#include <sys/stat.h>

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
        process.start(QStringLiteral(KERRAVEL_CLI_PATH), arguments);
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

    // A null value removes the variable.
    void SetEnvironment(const QString& name, const QString& value) { extraEnvironment_.emplace_back(name, value); }

private:
    TTempDir dir_;
    std::vector<std::pair<QString, QString>> extraEnvironment_;
};

inline QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace kerravel::testing
