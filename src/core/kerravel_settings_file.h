#pragma once
// The settings in an INI file, in the syntax QSettings reads and writes (so a file moves freely
// between this store and QSettings), without QSettings: the file is read through the bounded
// reader, only a regular file of at most kMaxSettingsFileSize bytes; every value stays text (a
// QSettings object such as "@Variant(...)" is no text and no number, so it reads as missing); a
// save goes through the safe writer and keeps the other keys, sections and lines the file holds.
// A file it did not read, or one a save would take past the limit, it leaves as it is.

#include <cstdint>
#include <memory>
#include <string>

#include "kerravel_registry.h"

namespace kerravel {

class TSafeFileWriter;

constexpr std::uint64_t kMaxSettingsFileSize = 1024 * 1024;

// Where QSettings keeps the "Orvanta"/"Kerravel" settings outside Windows:
// $XDG_CONFIG_HOME/Orvanta/Kerravel.conf, with ~/.config when that is unset or not absolute.
[[nodiscard]] std::string UserSettingsFilePath();

class TIniSettingsBackend : public TSettingsBackend {
public:
    explicit TIniSettingsBackend(std::string path);
    ~TIniSettingsBackend() override;
    TIniSettingsBackend(const TIniSettingsBackend&) = delete;
    TIniSettingsBackend& operator=(const TIniSettingsBackend&) = delete;

    // Also false for a file that is there but is not read (see Warning).
    bool OpenForReading() override;
    // Creates the file's folders; false when the file cannot be saved there, or is one this store
    // refused (see ReadOnly), which it then leaves as it is.
    bool OpenForWriting() override;
    std::optional<std::int32_t> ReadInteger(const std::string& name) override;
    std::optional<std::string> ReadString(const std::string& name) override;
    bool WriteInteger(const std::string& name, std::int32_t value) override;
    bool WriteString(const std::string& name, const std::string& value) override;
    // Writing: puts the complete file in place, or leaves the earlier one (also, with a warning,
    // when the file would be one the next start refuses).
    bool Close() override;
    [[nodiscard]] std::string Warning() const override { return warning_; }
    [[nodiscard]] bool ReadOnly() const override { return readOnly_; }

private:
    struct TContent;

    std::string path_;
    // The file's values while it is open; what a save will write.
    std::unique_ptr<TContent> content_;
    std::unique_ptr<TSafeFileWriter> writer_;
    std::string warning_;
    bool readOnly_ = false;
};

}  // namespace kerravel
