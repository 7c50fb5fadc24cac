#pragma once
// The settings values and their load/save order. The key-value storage itself is a backend: an
// INI file of our own (kerravel_settings_file.h), or QSettings for the Windows registry.

#include <cstdint>
#include <optional>
#include <string>

#include "kerravel_codepage.h"
#include "kerravel_recent.h"

namespace kerravel {

// The main window's design size: where a first run places it, and the smallest it starts at.
constexpr std::int32_t kDesignFormWidth = 329;
constexpr std::int32_t kDesignFormHeight = 258;

struct TSettings {
    std::int32_t FormLeft = 0;
    std::int32_t FormTop = 0;
    std::int32_t FormWidth = kDesignFormWidth;
    std::int32_t FormHeight = kDesignFormHeight;
    bool FormMaximized = false;
    std::string FontName = "MS Sans Serif";
    std::int32_t FontSize = 8;
    bool FontBold = false;
    bool FontItalic = false;
    std::string LastOpenFont;
    std::string LastOpenPalette;
    std::string LastSaveFont;
    std::string LastExportBitmap;
    TRecentFiles RecentFiles;
    TRecentCodePages RecentCodePages{};
    // The workbench beside the described window; the defaults show the window as described.
    std::int32_t Zoom = 1;
    bool CellGrid = false;
    bool SampleText = false;
    std::int32_t SampleBackground = 0;
    // The sample's wrap and centring widths (0: off) and whether it marks what the font lacks.
    std::int32_t SampleWrap = 0;
    std::int32_t SampleCenter = 0;
    bool SampleMarks = true;
    // The code page the New Font dialog offers first: the one last chosen there.
    std::int32_t NewFontCodePage = kDefaultCodePage;
    // The rendering choices; the defaults draw as the described window does. Threshold 0 stands
    // for the mode's own.
    std::string RenderMode = "qt";
    std::int32_t Threshold = 0;
    bool Ramp = false;
    std::int32_t RampFirst = 0;
    std::int32_t RampLast = 0;
    bool Outline = false;
    std::int32_t OutlineIndex = 0;
    bool Outline8 = false;
    bool Shadow = false;
    std::int32_t ShadowIndex = 0;
    std::int32_t ShadowDx = 1;
    std::int32_t ShadowDy = 1;
    bool MetricHeight = false;
    bool FitCells = false;
    bool MissingBox = false;
    std::string LastRecipe;
    // Not a stored value: true when the store held no placement, so the window opens centred at a
    // comfortable size instead of at the design size in the corner.
    bool FirstStart = false;
};

class TSettingsBackend {
public:
    virtual ~TSettingsBackend() = default;
    // False when the key does not exist (first run).
    [[nodiscard]] virtual bool OpenForReading() = 0;
    // False when the key cannot be created or written.
    [[nodiscard]] virtual bool OpenForWriting() = 0;
    // None when the value is missing or is not an integer.
    [[nodiscard]] virtual std::optional<std::int32_t> ReadInteger(const std::string& name) = 0;
    // Empty when missing; none when the value is of another type.
    [[nodiscard]] virtual std::optional<std::string> ReadString(const std::string& name) = 0;
    virtual bool WriteInteger(const std::string& name, std::int32_t value) = 0;
    virtual bool WriteString(const std::string& name, const std::string& value) = 0;
    // Ends the reading or writing; for writing, false when the values could not be stored.
    virtual bool Close() = 0;
    // Why the last OpenForReading left a store unread that is there (a file too large or of
    // another kind), or why the last save left it as it was, as a sentence for the user; empty
    // when it was read or saved, or there was none.
    [[nodiscard]] virtual std::string Warning() const { return std::string(); }
    // True once the store refused what is there: what it did not read it must not replace, so
    // every later save of this object leaves it as it is.
    [[nodiscard]] virtual bool ReadOnly() const { return false; }
};

void LoadSettings(TSettings& settings, TSettingsBackend& backend);
void SaveSettings(const TSettings& settings, TSettingsBackend& backend);

}  // namespace kerravel
