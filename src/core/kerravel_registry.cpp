/*
 * Moves the settings between memory and a key-value backend. One template walks the values and
 * passes each name and member to a callback for whole numbers, flags or text, so loading and
 * saving share one list of names and one order. Loading supplies callbacks that assign what the
 * backend returns; saving supplies callbacks that write. A backend that does not open ends either
 * call quietly.
 */
#include "kerravel_registry.h"

#include <string_view>

#include "kerravel_choice_fields.h"

namespace kerravel {

namespace {

// The values in the order in which they are read and written.
template <typename Settings, typename Integer, typename YesNo, typename Text>
void forEachValue(Settings& s, Integer integer, YesNo yesNo, Text text) {
    // Settings is deduced as const when saving and as non-const when loading, so the same list
    // hands out read-only or writable members.
    integer("FORM_LEFT", s.FormLeft);
    integer("FORM_TOP", s.FormTop);
    integer("FORM_WIDTH", s.FormWidth);
    integer("FORM_HEIGHT", s.FormHeight);
    yesNo("FORM_MAXIMIZED", s.FormMaximized);
    text("FONT_NAME", s.FontName);
    integer("FONT_SIZE", s.FontSize);
    yesNo("FONT_BOLD", s.FontBold);
    yesNo("FONT_ITALIC", s.FontItalic);
    text("LAST_OPEN_FONT", s.LastOpenFont);
    text("LAST_OPEN_PALETTE", s.LastOpenPalette);
    text("LAST_SAVE_FONT", s.LastSaveFont);
    text("LAST_EXPORT_BITMAP", s.LastExportBitmap);
    for (int i = 0; i < kNumRecentFiles; ++i) {
        // The name is a temporary that dies with this statement, so a callback must not keep the
        // pointer.
        text(("RECENT_FILE_" + std::to_string(i)).c_str(), s.RecentFiles[static_cast<std::size_t>(i)]);
    }
    integer("ZOOM", s.Zoom);
    yesNo("CELL_GRID", s.CellGrid);
    yesNo("SAMPLE_TEXT", s.SampleText);
    integer("SAMPLE_BACKGROUND", s.SampleBackground);
    integer("SAMPLE_WRAP", s.SampleWrap);
    integer("SAMPLE_CENTER", s.SampleCenter);
    yesNo("SAMPLE_MARKS", s.SampleMarks);
    integer("NEW_FONT_CODE_PAGE", s.NewFontCodePage);
    for (int i = 0; i < kNumRecentFiles; ++i) {
        integer(("RECENT_CODE_PAGE_" + std::to_string(i)).c_str(), s.RecentCodePages[static_cast<std::size_t>(i)]);
    }
    for (const TChoiceField& field : ChoiceFields()) {
        const TStoredChoice& stored = field.Stored;
        // The first member pointer that is set decides the type; with neither Text nor Whole set,
        // YesNo must be, as it is used unchecked.
        if (stored.Text != nullptr) {
            text(stored.Key, s.*stored.Text);
        } else if (stored.Whole != nullptr) {
            integer(stored.Key, s.*stored.Whole);
        } else {
            yesNo(stored.Key, s.*stored.YesNo);
        }
    }
    text("LAST_RECIPE", s.LastRecipe);
}

}  // namespace

void LoadSettings(TSettings& settings, TSettingsBackend& backend) {
    // A value that is missing or of another type keeps its default, so a damaged store never
    // stops the program from starting.
    settings = TSettings();
    // Set before the store is opened, so the early return below also counts as a first start.
    settings.FirstStart = true;
    if (!backend.OpenForReading()) {
        return;
    }
    forEachValue(
        settings,
        [&](const char* name, std::int32_t& value) {
            if (const auto read = backend.ReadInteger(name)) {
                value = *read;
                // The width stands for the whole placement: once it is read, FirstStart is cleared
                // even if the other FORM values are missing.
                if (std::string_view(name) == "FORM_WIDTH") {
                    settings.FirstStart = false;
                }
            }
        },
        [&](const char* name, bool& value) {
            if (const auto read = backend.ReadInteger(name)) {
                // Flags travel as integers: saving writes 1 or 0, and loading takes any nonzero
                // number as true.
                value = *read != 0;
            }
        },
        [&](const char* name, std::string& value) {
            if (auto read = backend.ReadString(name)) {
                value = std::move(*read);
            }
        });
    (void)backend.Close();
}

void SaveSettings(const TSettings& settings, TSettingsBackend& backend) {
    if (!backend.OpenForWriting()) {
        return;
    }
    // A value that cannot be written does not keep the others from being stored.
    forEachValue(
        settings,
        [&](const char* name, std::int32_t value) { (void)backend.WriteInteger(name, value); },
        [&](const char* name, bool value) { (void)backend.WriteInteger(name, value ? 1 : 0); },
        [&](const char* name, const std::string& value) {
            (void)backend.WriteString(name, value);
        });
    (void)backend.Close();
}

}  // namespace kerravel
