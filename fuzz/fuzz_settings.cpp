// The settings store reading a hostile INI file: loading never fails and never throws (what cannot
// be read keeps its default), and what was loaded is written and loaded again unchanged.

#include <cstdio>
#include <string>

#include <QGuiApplication>
#include <QString>

#include <unistd.h>

#include "fuzz_support.h"
#include "kerravel_registry.h"
#include "settings_qt.h"

using namespace kerravel;
using kerravel::fuzz::Fail;

namespace {

bool same(const TSettings& a, const TSettings& b) {
    return a.FormLeft == b.FormLeft && a.FormTop == b.FormTop && a.FormWidth == b.FormWidth &&
           a.FormHeight == b.FormHeight && a.FormMaximized == b.FormMaximized && a.FontName == b.FontName &&
           a.FontSize == b.FontSize && a.FontBold == b.FontBold && a.FontItalic == b.FontItalic &&
           a.LastOpenFont == b.LastOpenFont && a.LastOpenPalette == b.LastOpenPalette &&
           a.LastSaveFont == b.LastSaveFont && a.LastExportBitmap == b.LastExportBitmap &&
           a.RecentFiles == b.RecentFiles;
}

std::string describe(const TSettings& s) {
    std::string text = std::to_string(s.FormLeft) + "," + std::to_string(s.FormTop) + "," +
                       std::to_string(s.FormWidth) + "," + std::to_string(s.FormHeight) + "," +
                       std::to_string(s.FormMaximized) + ",[" + s.FontName + "]," + std::to_string(s.FontSize) +
                       "," + std::to_string(s.FontBold) + "," + std::to_string(s.FontItalic) + ",[" +
                       s.LastOpenFont + "],[" + s.LastOpenPalette + "],[" + s.LastSaveFont + "],[" +
                       s.LastExportBitmap + "]";
    for (const auto& recent : s.RecentFiles) {
        text += ",[" + recent + "]";
    }
    return text;
}

// Qt's notes about the hostile values it meets ("invalid type") only fill the log; anything
// fatal still ends the run.
void dropQtNotes(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg || type == QtCriticalMsg) {
        std::fprintf(stderr, "Qt: %s\n", message.toLocal8Bit().constData());
    }
}

}  // namespace

// Both programs have a GUI application when they read the store: QSettings turns "@Variant(...)"
// values into objects, and some (a bitmap) need one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qInstallMessageHandler(dropQtNotes);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A fresh name each time: QSettings keeps parsed files by name and would not notice a file
    // rewritten within the same millisecond.
    static unsigned counter = 0;
    ++counter;
    const std::string inputPath = fuzz::ScratchPath("input-" + std::to_string(counter) + ".ini");
    const std::string savedPath = fuzz::ScratchPath("saved-" + std::to_string(counter) + ".ini");
    fuzz::WriteWholeFile(inputPath, data, size);

    TSettings loaded;
    {
        TQtSettingsBackend backend(QString::fromStdString(inputPath));
        LoadSettings(loaded, backend);
    }
    {
        TQtSettingsBackend backend(QString::fromStdString(savedPath));
        SaveSettings(loaded, backend);
    }
    TSettings again;
    again.FontName = "not loaded";
    {
        TQtSettingsBackend backend(QString::fromStdString(savedPath));
        LoadSettings(again, backend);
    }
    if (!same(loaded, again)) {
        Fail("settings do not survive a save and a load:\n  " + describe(loaded) + "\n  " + describe(again));
    }
    ::unlink(inputPath.c_str());
    ::unlink(savedPath.c_str());
    return 0;
}
