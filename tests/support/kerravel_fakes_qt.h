#pragma once
// What only the tests with Qt add to the editor's fakes: a real font to draw with, and paths in a
// Qt temporary folder.

#include <string>

#include <QFontDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "kerravel_fakes.h"

namespace kerravel::testing {

// The face of DejaVu Sans Mono, loaded from its file once.
inline std::string TestFontFamily() {
    static const std::string family = [] {
        QString dir = qEnvironmentVariable("KERRAVEL_TEST_FONT_DIR", "/usr/share/fonts/truetype/dejavu");
        const int id = QFontDatabase::addApplicationFont(dir + "/DejaVuSansMono.ttf");
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? std::string() : families.front().toStdString();
    }();
    return family;
}

inline std::string PathIn(const QTemporaryDir& dir, const std::string& name) {
    return dir.filePath(QString::fromStdString(name)).toStdString();
}

}  // namespace kerravel::testing
