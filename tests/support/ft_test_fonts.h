#pragma once
// Font files of Debian's packages for the FreeType renderer's tests, opened by path so that no
// test depends on which face fontconfig would pick.

#include <cstdlib>
#include <string>

#include "text_renderer_ft.h"

namespace kerravel {

// A DejaVu file (fonts-dejavu-core, fonts-dejavu-extra).
inline std::string TestFontPath(const char* fileName) {
    const char* dir = std::getenv("KERRAVEL_TEST_FONT_DIR");
    return std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/fonts/truetype/dejavu") + "/" + fileName;
}

// A collection of two faces, WenQuanYi Micro Hei and its monospaced twin (fonts-wqy-microhei).
constexpr const char* kTestCollectionFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

inline TChosenFont TestFontFile(const std::string& path, std::int32_t size, std::int32_t faceIndex = 0) {
    TChosenFont font;
    font.Size = size;
    font.File = path;
    font.FaceIndex = faceIndex;
    return font;
}

constexpr TFreeTypeMode kFreeTypeModes[] = {TFreeTypeMode::Mono, TFreeTypeMode::Light, TFreeTypeMode::Unhinted,
                                            TFreeTypeMode::Supersampled};

inline const char* FreeTypeModeName(TFreeTypeMode mode) {
    switch (mode) {
        case TFreeTypeMode::Mono:
            return "Mono";
        case TFreeTypeMode::Light:
            return "Light";
        case TFreeTypeMode::Unhinted:
            return "Unhinted";
        case TFreeTypeMode::Supersampled:
            return "Supersampled";
    }
    return "?";
}

}  // namespace kerravel
