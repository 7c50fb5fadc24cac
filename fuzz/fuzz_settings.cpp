// The settings store reading a hostile INI file: loading never fails and never throws (what cannot
// be read keeps its default); what was loaded, saved into the same file (which keeps its other
// keys and sections) and loaded again is unchanged; a second save writes the same bytes as the
// first; and no temporary file is left.

#include <string>
#include <vector>

#include <unistd.h>

#include "fuzz_support.h"
#include "kerravel_registry.h"
#include "kerravel_settings_file.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::ScratchPath("Kerravel.conf");
    fuzz::WriteWholeFile(path, data, size);

    TIniSettingsBackend store(path);
    TSettings loaded;
    LoadSettings(loaded, store);
    if (!store.Warning().empty()) {
        Fail("a small regular file was not read: " + store.Warning());
    }
    SaveSettings(loaded, store);
    const std::vector<std::uint8_t> saved = fuzz::ReadWholeFile(path);

    TSettings again;
    again.FontName = "not loaded";
    LoadSettings(again, store);
    if (!same(loaded, again)) {
        Fail("settings do not survive a save and a load:\n  " + describe(loaded) + "\n  " + describe(again));
    }
    SaveSettings(again, store);
    if (fuzz::ReadWholeFile(path) != saved) {
        Fail("a second save wrote other bytes than the first");
    }
    if (!fuzz::StrayFiles({"Kerravel.conf"}).empty()) {
        Fail("a save left a file behind: " + fuzz::StrayFiles({"Kerravel.conf"}).front());
    }
    ::unlink(path.c_str());
    return 0;
}
