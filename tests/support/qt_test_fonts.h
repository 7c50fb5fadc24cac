#pragma once
// Font files from Debian's font packages, loaded into the application so that tests never depend
// on which faces fontconfig would pick.

#include <string>

#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace kerravel {

// The family of a font file, or empty when it cannot be loaded.
inline std::string LoadFontFile(const QString& path) {
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? std::string() : families.front().toStdString();
}

// The family of a DejaVu file (fonts-dejavu-core), or empty when it cannot be loaded.
inline std::string LoadTestFont(const char* fileName) {
    const QString dir = qEnvironmentVariable("KERRAVEL_TEST_FONT_DIR", "/usr/share/fonts/truetype/dejavu");
    return LoadFontFile(dir + QLatin1Char('/') + QLatin1String(fileName));
}

}  // namespace kerravel
