// Faults in the platform layer: a settings file that cannot be read, or only in part, starts with
// the defaults for what it cannot give.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <QString>

#include "kerravel_registry.h"
#include "lec_test_support.h"
#include "settings_qt.h"

namespace kerravel {
namespace {

using testing::TByteBuilder;
using testing::TBytes;
using testing::TTempDir;
using testing::WriteAll;

const char* const kGoodSettings =
    "[General]\n"
    "FORM_LEFT=11\n"
    "FORM_TOP=22\n"
    "FORM_WIDTH=640\n"
    "FORM_HEIGHT=480\n"
    "FORM_MAXIMIZED=1\n"
    "FONT_NAME=DejaVu Sans Mono\n"
    "FONT_SIZE=13\n"
    "FONT_BOLD=1\n"
    "FONT_ITALIC=1\n"
    "LAST_OPEN_FONT=/fonts\n"
    "LAST_OPEN_PALETTE=/palettes\n"
    "LAST_SAVE_FONT=/saved\n"
    "LAST_EXPORT_BITMAP=/exported\n"
    "RECENT_FILE_0=/fonts/a.sft\n"
    "RECENT_FILE_1=/palettes/b.cmp\n"
    "RECENT_FILE_2=/palettes/c.pal\n"
    "RECENT_FILE_3=/fonts/d.sft\n"
    "RECENT_FILE_4=/palettes/e.bm\n";

// Each value as text, in the order of the file, for the good settings and for the defaults.
std::vector<std::string> valuesOf(const TSettings& s) {
    std::vector<std::string> values = {std::to_string(s.FormLeft),   std::to_string(s.FormTop),
                                       std::to_string(s.FormWidth),  std::to_string(s.FormHeight),
                                       std::to_string(s.FormMaximized), s.FontName,
                                       std::to_string(s.FontSize),   std::to_string(s.FontBold),
                                       std::to_string(s.FontItalic), s.LastOpenFont,
                                       s.LastOpenPalette,            s.LastSaveFont,
                                       s.LastExportBitmap};
    values.insert(values.end(), s.RecentFiles.begin(), s.RecentFiles.end());
    return values;
}

// What a value that is not in the file reads as: its default, except that a missing string reads
// as empty once the file holds any value at all.
TSettings missingValues(bool fileHoldsValues) {
    TSettings settings;
    if (fileHoldsValues) {
        settings.FontName.clear();
    }
    return settings;
}

TSettings loadFrom(const std::string& path) {
    TSettings settings;
    settings.FontName = "not loaded";
    TQtSettingsBackend backend(QString::fromStdString(path));
    LoadSettings(settings, backend);
    return settings;
}

TEST(DamagedSettings, AFolderWhereTheFileShouldBeGivesTheDefaultsAndSurvivesTheSave) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    std::filesystem::create_directory(path);
    EXPECT_EQ(valuesOf(loadFrom(path)), valuesOf(TSettings()));

    TSettings changed;
    changed.FormLeft = 99;
    TQtSettingsBackend backend(QString::fromStdString(path));
    SaveSettings(changed, backend);
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(DamagedSettings, BinaryJunkGivesTheDefaults) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    TByteBuilder junk;
    for (std::uint32_t i = 0, x = 12345; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        junk.U8(static_cast<std::uint8_t>(x >> 16));
    }
    WriteAll(path, junk.Data);
    const auto values = valuesOf(loadFrom(path));
    EXPECT_TRUE(values == valuesOf(missingValues(false)) || values == valuesOf(missingValues(true)))
        << ::testing::PrintToString(values);
}

TEST(DamagedSettings, JunkAroundGoodLinesKeepsWhatCanBeRead) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    WriteAll(path, TByteBuilder()
                       .Text("[General]\n")
                       .Fill(40, 0xFF)
                       .Text("\nFONT_SIZE=13\n")
                       .Fill(3, 0x00)
                       .Text("\x01\x02garbage\n")
                       .Text("RECENT_FILE_2=/palettes/c.pal\n")
                       .Text("FORM_WIDTH=wide\n")
                       .Data);
    const TSettings loaded = loadFrom(path);
    TSettings expected = missingValues(true);
    expected.FontSize = 13;
    expected.RecentFiles[2] = "/palettes/c.pal";
    EXPECT_EQ(valuesOf(loaded), valuesOf(expected));
}

TEST(DamagedSettings, TruncatedFileKeepsEveryValueBeforeTheCut) {
    TTempDir dir;
    const std::string good = kGoodSettings;
    const std::vector<std::string> full = valuesOf(loadFrom([&] {
        const std::string path = dir.File("full.ini");
        WriteAll(path, TBytes(good.begin(), good.end()));
        return path;
    }()));
    const std::vector<std::string> defaults = valuesOf(missingValues(false));
    const std::vector<std::string> missing = valuesOf(missingValues(true));
    ASSERT_EQ(full[0], "11");
    ASSERT_EQ(full[17], "/palettes/e.bm");

    // Cut the file at every byte: each value whose line is whole is read, each value whose line
    // is gone reads as missing; the value whose line was cut may be either or a part of it.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        // A fresh name each time: QSettings remembers files by name.
        const std::string path = dir.File("cut" + std::to_string(cut) + ".ini");
        WriteAll(path, TBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        const std::vector<std::string> values = valuesOf(loadFrom(path));
        std::size_t lineStart = good.find('\n') + 1;  // after [General]
        for (std::size_t v = 0; v < full.size(); ++v) {
            const std::size_t lineEnd = good.find('\n', lineStart);
            if (lineEnd < cut) {
                EXPECT_EQ(values[v], full[v]) << "cut at " << cut << ", value " << v;
            } else if (lineStart >= cut) {
                EXPECT_TRUE(values[v] == defaults[v] || values[v] == missing[v])
                    << "cut at " << cut << ", value " << v << ": " << values[v];
            }
            lineStart = lineEnd + 1;
        }
        std::filesystem::remove(path);
    }
}

// QSettings turns "@Variant(...)" values into objects; a bitmap, a byte array or a point stored
// where a number or a text belongs reads as missing, and the values around it still read.
TEST(DamagedSettings, SerializedObjectsReadAsMissing) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    const std::string text =
        "[General]\n"
        "FORM_LEFT=@Variant(\\0\\0\\0I)\n"
        "FORM_TOP=17\n"
        "FONT_NAME=@Variant(\\0\\0\\0I)\n"
        "FONT_SIZE=@Point(1 2)\n"
        "LAST_OPEN_FONT=@ByteArray(/fonts)\n"
        "RECENT_FILE_0=/fonts/a.sft\n";
    WriteAll(path, TBytes(text.begin(), text.end()));
    TSettings expected = missingValues(true);
    expected.FormTop = 17;
    expected.FontName = TSettings().FontName;
    expected.RecentFiles[0] = "/fonts/a.sft";
    const auto values = valuesOf(loadFrom(path));
    const auto wanted = valuesOf(expected);
    for (std::size_t v = 0; v < values.size(); ++v) {
        if (v != 9) {  // LAST_OPEN_FONT: a byte array may read as its text or as missing
            EXPECT_EQ(values[v], wanted[v]) << "value " << v;
        }
    }
    EXPECT_TRUE(values[9] == "/fonts" || values[9].empty()) << values[9];
}

}  // namespace
}  // namespace kerravel
