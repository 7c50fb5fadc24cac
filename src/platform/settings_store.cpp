/*
 * Picks the settings backend: a given path wins on every platform, and only an empty one falls
 * through to the platform's own store.
 */
#include "settings_store.h"

#include <QFile>

#include "kerravel_settings_file.h"
#ifdef _WIN32
#include "settings_qt.h"
#endif

namespace kerravel {

std::unique_ptr<TSettingsBackend> CreateSettingsStore(const QString& iniPath) {
    if (!iniPath.isEmpty()) {
        return std::make_unique<TIniSettingsBackend>(QFile::encodeName(iniPath).toStdString());
    }
#ifdef _WIN32
    return std::make_unique<TQtSettingsBackend>();
#else
    return std::make_unique<TIniSettingsBackend>(UserSettingsFilePath());
#endif
}

}  // namespace kerravel
