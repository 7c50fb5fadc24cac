#pragma once
// The settings store the programs use. The user's own settings: on Windows the "Orvanta"/"Kerravel"
// registry key through QSettings; elsewhere the INI file QSettings kept them in
// (~/.config/Orvanta/Kerravel.conf), through the program's own store, which cannot hang on a FIFO,
// reads at most 1 MiB, keeps every value as text and never replaces a file it did not read. An INI
// file at a given path (the CLI's --settings) goes through the program's own store everywhere.

#include <memory>

#include <QString>

#include "kerravel_registry.h"

namespace kerravel {

// An empty path means the user's own settings.
[[nodiscard]] std::unique_ptr<TSettingsBackend> CreateSettingsStore(const QString& iniPath = QString());

}  // namespace kerravel
