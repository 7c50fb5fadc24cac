// Faults in the settings file: one that can be read only in part starts with the defaults for what
// it cannot give; one that is no regular file or is larger than 1 MiB is not read at all (the
// defaults and a warning), without blocking and without taking memory, and a save never hangs on
// it either.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kerravel_faults.h"
#endif
#include "kerravel_registry.h"
#include "kerravel_settings_file.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::WriteText;
using testing::ReadAll;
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

TSettings loadFrom(const std::string& path, std::string* warning = nullptr) {
    TSettings settings;
    settings.FontName = "not loaded";
    TIniSettingsBackend backend(path);
    LoadSettings(settings, backend);
    if (warning != nullptr) {
        *warning = backend.Warning();
    }
    return settings;
}

std::string refusal(const std::string& path, const std::string& reason) {
    return "Settings file " + path + " " + reason + "; the default settings are used";
}

TEST(DamagedSettings, AFolderWhereTheFileShouldBeGivesTheDefaultsAndSurvivesTheSave) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    std::filesystem::create_directory(path);
    std::string warning;
    EXPECT_EQ(valuesOf(loadFrom(path, &warning)), valuesOf(TSettings()));
    EXPECT_EQ(warning, refusal(path, "is not a regular file"));

    TSettings changed;
    changed.FormLeft = 99;
    TIniSettingsBackend backend(path);
    SaveSettings(changed, backend);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(std::filesystem::is_empty(path));
    EXPECT_TRUE(backend.ReadOnly());
    EXPECT_EQ(backend.Warning(), "Settings file " + path +
                                     " is not a regular file; the settings of this session are not saved and the "
                                     "file stays as it is");
}

// A file refused at the start stays refused for the store's whole session: its save leaves the
// file as it is even when it has become one it would read, since what it holds was never read.
TEST(DamagedSettings, AFileRefusedAtTheStartIsNotReplacedByTheSave) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path, kGoodSettings);
    std::filesystem::resize_file(path, kMaxSettingsFileSize + 1);
    TIniSettingsBackend backend(path);
    TSettings settings;
    LoadSettings(settings, backend);
    EXPECT_TRUE(backend.ReadOnly());
    EXPECT_EQ(backend.Warning(), refusal(path, "is larger than 1 MiB"));
    const std::string readable = "[General]\nFONT_SIZE=5\n";
    WriteText(path, readable);
    SaveSettings(settings, backend);
    const TBytes after = ReadAll(path);
    EXPECT_EQ(std::string(after.begin(), after.end()), readable);
    EXPECT_EQ(backend.Warning(), refusal(path, "is larger than 1 MiB"));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Kerravel.conf"});

    // A store of its own, next session, reads it and saves it.
    TIniSettingsBackend next(path);
    LoadSettings(settings, next);
    EXPECT_FALSE(next.ReadOnly());
    EXPECT_EQ(settings.FontSize, 5);
    settings.FontSize = 6;
    SaveSettings(settings, next);
    EXPECT_EQ(loadFrom(path).FontSize, 6);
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
    const std::string path = dir.File("Kerravel.ini");
    WriteText(path, good);
    const std::vector<std::string> full = valuesOf(loadFrom(path));
    const std::vector<std::string> defaults = valuesOf(missingValues(false));
    const std::vector<std::string> missing = valuesOf(missingValues(true));
    ASSERT_EQ(full[0], "11");
    ASSERT_EQ(full[17], "/palettes/e.bm");

    // Cut the file at every byte: each value whose line is whole is read, each value whose line
    // is gone reads as missing; the value whose line was cut may be either or a part of it.
    for (std::size_t cut = 0; cut < good.size(); ++cut) {
        WriteText(path, good.substr(0, cut));
        std::string warning;
        const std::vector<std::string> values = valuesOf(loadFrom(path, &warning));
        EXPECT_EQ(warning, "");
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
    }
}

// A value in QSettings' syntax for an object (a bitmap, a byte array, a point) is text that is no
// number and no string of ours: it reads as missing, and the values around it still read.
TEST(DamagedSettings, SerializedObjectsReadAsMissing) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.ini");
    WriteText(path,
              "[General]\n"
              "FORM_LEFT=@Variant(\\0\\0\\0I)\n"
              "FORM_TOP=17\n"
              "FONT_NAME=@Variant(\\0\\0\\0I)\n"
              "FONT_SIZE=@Point(1 2)\n"
              "LAST_OPEN_FONT=@ByteArray(/fonts)\n"
              "LAST_SAVE_FONT=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x11QVariantList\\0\\0\\0\\x7f\\xff\\xff\\xff)\n"
              "RECENT_FILE_0=/fonts/a.sft\n");
    TSettings expected = missingValues(true);
    expected.FormTop = 17;
    expected.FontName = TSettings().FontName;
    expected.RecentFiles[0] = "/fonts/a.sft";
    EXPECT_EQ(valuesOf(loadFrom(path)), valuesOf(expected));
}

#ifndef _WIN32

// Loads the settings file named by the argument, then saves them into it; prints the font size
// read, the warning, and the most memory this took beyond what the process held before, in KiB.
// Run in a fresh process, so that the peak is the step's own.
std::string loadAndSaveMeasured(const std::string& path) {
    const auto statusKiB = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind(field, 0) == 0) {
                return std::stol(line.substr(std::string(field).size()));
            }
        }
        return -1L;
    };
    const long before = statusKiB("VmRSS:");
    TIniSettingsBackend backend(path);
    TSettings settings;
    LoadSettings(settings, backend);
    const std::string warning = backend.Warning();
    SaveSettings(settings, backend);
    return std::to_string(settings.FontSize) + "|" + warning + "|" + std::to_string(statusKiB("VmHWM:") - before);
}

[[maybe_unused]] const bool kMeasuredStep = testing::RegisterFaultStep("settings-load-measured", loadAndSaveMeasured);

// The sanitizer build's allocator pads every block and keeps freed ones in quarantine: it needs
// several times the memory the program itself does.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kAllocatorFactor = 4;
#else
constexpr long kAllocatorFactor = 1;
#endif

struct TMeasuredLoad {
    std::string Output;
    std::int32_t FontSize = 0;
    std::string Warning;
    long GrowthKiB = -1;
};

TMeasuredLoad measuredLoad(const std::string& path) {
    TMeasuredLoad load;
    const auto [ended, output] = testing::RunStepInFreshProcess("settings-load-measured", path);
    load.Output = output;
    const std::size_t first = output.find('|');
    const std::size_t second = output.rfind('|');
    if (ended && first != std::string::npos && second != first) {
        load.FontSize = std::stoi(output.substr(0, first));
        load.Warning = output.substr(first + 1, second - first - 1);
        load.GrowthKiB = std::stol(output.substr(second + 1));
    }
    return load;
}

// A FIFO without a writer, a device that never ends and a link to a FIFO, where the settings file
// should be: read and saved at once, the defaults and a warning, the thing itself left alone.
TEST(DamagedSettings, NoRegularFileIsReadOrReplacedAndNothingBlocks) {
    TTempDir dir;
    const std::string fifo = dir.File("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = dir.File("device.conf");
    std::filesystem::create_symlink("/dev/zero", device);
    const std::string linkToFifo = dir.File("link.conf");
    std::filesystem::create_symlink(fifo, linkToFifo);
    for (const std::string& path : {fifo, device, linkToFifo}) {
        int code = -1;
        const bool returned = testing::CallReturns(
            [&] {
                std::string warning;
                const bool defaults = valuesOf(loadFrom(path, &warning)) == valuesOf(TSettings());
                TSettings changed;
                changed.FontSize = 30;
                TIniSettingsBackend backend(path);
                SaveSettings(changed, backend);
                return defaults && warning == refusal(path, "is not a regular file") ? 0 : 1;
            },
            10, &code);
        EXPECT_TRUE(returned) << path << " blocked";
        EXPECT_EQ(code, 0) << path;
    }
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_TRUE(std::filesystem::is_symlink(device));
    EXPECT_TRUE(std::filesystem::is_character_file(device));
    EXPECT_TRUE(std::filesystem::is_symlink(linkToFifo));
}

// Files beyond 1 MiB are not read: a 1 GiB file, one line of a 200 MiB value, a byte too many.
// Each gives the defaults and a warning, in a few MiB of memory; the save after it leaves the file
// as it was, since what the store did not read it cannot keep.
TEST(DamagedSettings, AFileLargerThanOneMiBIsNotReadAndTakesNoMemory) {
    TTempDir dir;
    const std::string huge = dir.File("huge.conf");
    WriteText(huge, kGoodSettings);
    std::filesystem::resize_file(huge, std::uintmax_t{1} << 30);
    const std::string longValue = dir.File("value.conf");
    WriteText(longValue, "[General]\nFONT_SIZE=13\nFONT_NAME=");
    std::filesystem::resize_file(longValue, std::uintmax_t{200} << 20);
    std::ofstream(longValue, std::ios::app) << "\nFORM_LEFT=5\n";
    const std::string justOver = dir.File("over.conf");
    std::string text = kGoodSettings;
    text += "; " + std::string(kMaxSettingsFileSize - text.size() - 3, 'x') + "\n";
    ASSERT_EQ(text.size(), kMaxSettingsFileSize);
    WriteText(justOver, text + "x");

    const TBytes justOverBytes = ReadAll(justOver);
    for (const std::string& path : {huge, longValue, justOver}) {
        const std::uintmax_t size = std::filesystem::file_size(path);
        const auto written = std::filesystem::last_write_time(path);
        const TMeasuredLoad load = measuredLoad(path);
        EXPECT_EQ(load.FontSize, TSettings().FontSize) << load.Output;
        EXPECT_EQ(load.Warning, refusal(path, "is larger than 1 MiB"));
        EXPECT_GE(load.GrowthKiB, 0) << load.Output;
        EXPECT_LT(load.GrowthKiB, kAllocatorFactor * 4 * 1024) << path;
        EXPECT_EQ(std::filesystem::file_size(path), size) << path;
        EXPECT_EQ(std::filesystem::last_write_time(path), written) << path;
    }
    EXPECT_EQ(ReadAll(justOver), justOverBytes);

    // Exactly 1 MiB is read.
    WriteText(justOver, text);
    const std::string good = dir.File("good.conf");
    WriteText(good, kGoodSettings);
    std::string warning;
    EXPECT_EQ(valuesOf(loadFrom(justOver, &warning)), valuesOf(loadFrom(good)));
    EXPECT_EQ(warning, "");
}

// The files that take the most memory to read at the limit: 1 MiB of short keys, each its own, in
// [General] or each in a section of its own.
TEST(DamagedSettings, AFileAtTheLimitReadsInBoundedMemory) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    for (const bool sections : {false, true}) {
        std::string text = "FONT_SIZE=13\n";
        for (std::size_t n = 0; text.size() < kMaxSettingsFileSize - 64; ++n) {
            std::string name;
            for (std::size_t k = n + 1; k > 0; k /= 62) {
                name += digits[k % 62];
            }
            text += sections ? "[" + name + "]\nk=\n" : name + "=\n";
        }
        WriteText(path, text);
        const TMeasuredLoad load = measuredLoad(path);
        EXPECT_EQ(load.FontSize, 13) << load.Output;
        EXPECT_EQ(load.Warning, "");
        EXPECT_GE(load.GrowthKiB, 0) << load.Output;
        EXPECT_LT(load.GrowthKiB, kAllocatorFactor * 48 * 1024) << (sections ? "sections" : "keys");
        RecordProperty(sections ? "SectionsPeakKiB" : "KeysPeakKiB", std::to_string(load.GrowthKiB));
    }
}

#endif

}  // namespace
}  // namespace kerravel
