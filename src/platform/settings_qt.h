#pragma once
// The settings store on QSettings: the "Orvanta"/"Kerravel" key of the user's native store (the
// registry on Windows), or an INI file at a given path (tests compare it with the program's own).

#include <memory>

#include <QString>

#include "kerravel_registry.h"

class QSettings;

namespace kerravel {

class TQtSettingsBackend : public TSettingsBackend {
public:
    // An empty path means the user's own settings.
    explicit TQtSettingsBackend(const QString& iniPath = QString());
    ~TQtSettingsBackend() override;

    bool OpenForReading() override;
    bool OpenForWriting() override;
    std::optional<std::int32_t> ReadInteger(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInteger(const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    bool Close() override;

private:
    QString iniPath_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kerravel
