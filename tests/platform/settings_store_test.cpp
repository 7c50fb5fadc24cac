// The program's own settings store beside QSettings: both read the same values from the same
// files, write the same bytes, and the user's settings are the file QSettings used.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include "kerravel_faults.h"
#include "kerravel_registry.h"
#include "kerravel_settings_file.h"
#include "kerravel_settings_samples.h"
#include "lec_test_support.h"
#include "settings_qt.h"
#include "settings_store.h"

namespace kerravel {
namespace {

using testing::WriteText;
using testing::ReadText;
using testing::CallReturns;
using testing::ExpectDefaultSettings;
using testing::ExpectSameSettings;
using testing::IniReadCases;
using testing::ReadAll;
using testing::SampleSettings;
using testing::SampleSettingsFile;
using testing::TBytes;
using testing::TIniReadCase;
using testing::TTempDir;
using testing::WriteAll;

QString Q(const std::string& path) { return QString::fromStdString(path); }

// Each row carries a file's text, a key and the integer and string that key must read as. The
// fixture itself holds no state.
class QSettingsReadTest : public ::testing::TestWithParam<TIniReadCase> {};

// The cases the program's store is held to (tests/core) are what QSettings reads.
TEST_P(QSettingsReadTest, QSettingsReadsTheSameValue) {
    const TIniReadCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path, c.File);
    TQtSettingsBackend store(Q(path));
    (void)store.OpenForReading();
    // The same key is read both as a number and as text, whatever its kind. The result of opening
    // is ignored, so these two values alone decide the case.
    EXPECT_EQ(store.ReadInteger(c.Key), c.Integer);
    EXPECT_EQ(store.ReadString(c.Key), c.Text);
}

// The row's own name becomes part of the test's name, so names in IniReadCases must be unique and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, QSettingsReadTest, ::testing::ValuesIn(IniReadCases()),
                         [](const ::testing::TestParamInfo<TIniReadCase>& row) { return row.param.Name; });

// The order matters: the sample settings come first because the round-trip test compares the file
// numbered 0 with SampleSettingsFile.
std::vector<TSettings> settingsToStore() {
    TSettings awkward = SampleSettings();
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the "a" would become part of it.
    awkward.FontName = "\x01" "a\tb\r\n\"q\" \\";
    awkward.LastOpenFont = "@Variant(\\0\\0\\0I)";
    // The length 7 counts the zero byte: four letters, the zero, "1" and "x". Without it the
    // string would end at "zero". The split keeps "1" out of the octal escape.
    awkward.LastSaveFont = std::string("zero\0" "1x", 7);
    // Spaces at either end, control characters, a leading @ and the signs for lists, comments and
    // assignments would each be lost or misread if written without quotes or escapes.
    awkward.RecentFiles = {" lead", "trail ", "\x7F\x1F" "F;=,", "@@twice", "=;"};
    // The smallest 32-bit integer, written as a difference because 2147483648 does not fit an int
    // before the minus sign is applied.
    awkward.FormLeft = -2147483647 - 1;
    return {SampleSettings(), TSettings(), awkward};
}

// Byte for byte, so an older Kerravel reads what this one writes and the other way round.
TEST(QSettingsAndTheStore, WriteTheSameFileAndReadEachOthers) {
    TTempDir dir;
    int n = 0;
    for (const TSettings& s : settingsToStore()) {
        SCOPED_TRACE("settings " + std::to_string(n));
        const std::string byQt = dir.File("qt" + std::to_string(n) + ".conf");
        const std::string byStore = dir.File("store" + std::to_string(n) + ".conf");
        ++n;
        {
            // Both stores are gone at the end of this block, so whatever QSettings still held back
            // is in its file before the files are compared.
            TQtSettingsBackend qt(Q(byQt));
            SaveSettings(s, qt);
            TIniSettingsBackend store(byStore);
            SaveSettings(s, store);
        }
        EXPECT_EQ(ReadText(byStore), ReadText(byQt));
        TSettings readByStore;
        // The readers are crossed: the program's store reads the file QSettings wrote, and
        // QSettings reads the store's.
        TIniSettingsBackend store(byQt);
        LoadSettings(readByStore, store);
        TSettings readByQt;
        TQtSettingsBackend qt(Q(byStore));
        LoadSettings(readByQt, qt);
        ExpectSameSettings(readByStore, readByQt);
        // Two readers could agree on a wrong value, so the texts with the most awkward characters
        // are also compared with what was saved.
        EXPECT_EQ(readByStore.FontName, s.FontName);
        EXPECT_EQ(readByStore.RecentFiles, s.RecentFiles);
    }
    EXPECT_EQ(ReadText(dir.File("store0.conf")), SampleSettingsFile());
}

// Both keep the other keys and sections of the file, and write them alike.
TEST(QSettingsAndTheStore, KeepTheOtherKeysAlike) {
    TTempDir dir;
    // The keys the program does not know hold a quoted value with a space after it, a list, an
    // object and an escaped @. FONT_SIZE is one it does know and overwrites, and the keys of
    // [Other] are out of order.
    const std::string earlier =
        "[General]\nZOOM = \"2\" \nAA=x, \"y, z\"\nFONT_SIZE=99\nOBJ=@Rect(1 2 3 4)\nS=@@at\n"
        "[Other]\nb=2\na=1\n";
    const std::string byQt = dir.File("qt.conf");
    const std::string byStore = dir.File("store.conf");
    // Each writer gets its own copy, since a save changes the file in place.
    WriteText(byQt, earlier);
    WriteText(byStore, earlier);
    {
        TQtSettingsBackend qt(Q(byQt));
        SaveSettings(SampleSettings(), qt);
        TIniSettingsBackend store(byStore);
        SaveSettings(SampleSettings(), store);
    }
    EXPECT_EQ(ReadText(byStore), ReadText(byQt));
    // Equal files could both have lost the section, so its presence is checked too. Its keys come
    // out sorted, a before b, though they were read the other way round.
    EXPECT_NE(ReadText(byStore).find("\n\n[Other]\na=1\nb=2\n"), std::string::npos) << ReadText(byStore);
}

// The editor's store: the file QSettings used for the native store, under each environment.
TEST(QSettingsAndTheStore, TheUsersSettingsAreTheFileQSettingsUsed) {
    TTempDir dir;
    const std::string root = dir.Path().string();
    // The second member is XDG_CONFIG_HOME: a null pointer leaves it unset, which is a different
    // case from setting it to an empty string.
    const std::vector<std::pair<std::string, const char*>> environments = {
        {root + "/home", nullptr}, {root + "/home/", ""}, {root + "/home", "/etc/xdg-of-ann/"}};
    for (const auto& [home, configHome] : environments) {
        int code = -1;
        // home and configHome are structured bindings, so they are copied into captures of their
        // own instead of being taken by the default capture.
        const bool returned = CallReturns(
            [&, home = home, configHome = configHome] {
                ::setenv("HOME", home.c_str(), 1);
                if (configHome == nullptr) {
                    ::unsetenv("XDG_CONFIG_HOME");
                } else {
                    ::setenv("XDG_CONFIG_HOME", configHome, 1);
                }
                const QSettings native(QSettings::NativeFormat, QSettings::UserScope, "Orvanta", "Kerravel");
                const std::filesystem::path qt = native.fileName().toStdString();
                const std::filesystem::path ours = UserSettingsFilePath();
                // Paths are compared in normal form because a trailing slash in the environment
                // may leave a doubled separator in one of them. This works on the text alone;
                // neither file has to exist.
                return qt.lexically_normal() == ours.lexically_normal() ? 0 : 1;
            },
            20, &code);
        EXPECT_TRUE(returned);
        EXPECT_EQ(code, 0) << home << " " << (configHome == nullptr ? "unset" : configHome);
    }
}

// Outside Windows the user's own settings go through the program's store: a FIFO in their place
// cannot hang the editor, which starts with the defaults and a warning.
TEST(SettingsStoreChoice, TheUsersSettingsAreTheFileInTheConfigurationFolder) {
    TTempDir dir;
    const std::string config = dir.File("config");
    const std::string file = config + "/Orvanta/Kerravel.conf";
    int code = -1;
    // The number the function returns tells which step failed: 1 the class of the store, 2 the
    // saved bytes, 3 making the FIFO, 4 the loaded values or the warning.
    ASSERT_TRUE(CallReturns(
        [&] {
            ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
            // Created only after the variable is set, since the store's path is taken from the
            // environment.
            const auto store = CreateSettingsStore();
            if (dynamic_cast<TIniSettingsBackend*>(store.get()) == nullptr) {
                return 1;
            }
            // Neither "config" nor the folder inside it is made by this test, so the save has to
            // create both.
            SaveSettings(SampleSettings(), *store);
            if (ReadText(file) != SampleSettingsFile()) {
                return 2;
            }
            // mkfifo fails if the path exists, so the saved file goes first. The store object
            // stays the same and meets the FIFO on its next open.
            std::filesystem::remove(file);
            if (::mkfifo(file.c_str(), 0600) != 0) {
                return 3;
            }
            // Opening a FIFO normally waits for the other end, and nobody opens it here, so a
            // store that did not look at the file's kind first would hang in the load or the save.
            TSettings loaded = SampleSettings();
            LoadSettings(loaded, *store);
            SaveSettings(loaded, *store);
            const bool defaults = loaded.FontName == TSettings().FontName && loaded.FormWidth == kDesignFormWidth;
            // The warning is read after both calls, so the save that follows the load must leave
            // it in place.
            return defaults && store->Warning() == "Settings file " + file +
                                                       " is not a regular file; the default settings are used"
                       ? 0
                       : 4;
        },
        20, &code));
    EXPECT_EQ(code, 0);
}

TEST(SettingsStoreChoice, AGivenPathIsAnIniFileOfTheProgramsStore) {
    TTempDir dir;
    const std::string path = dir.File("given.ini");
    // FONT_SIZE holds a serialized object, which must read as the default 8 without a warning and
    // without spoiling FONT_NAME on the next line.
    WriteText(path, "[General]\nFONT_SIZE=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x11)\nFONT_NAME=Mono\n");
    const auto store = CreateSettingsStore(Q(path));
    EXPECT_NE(dynamic_cast<TIniSettingsBackend*>(store.get()), nullptr);
    TSettings s;
    LoadSettings(s, *store);
    EXPECT_EQ(s.FontName, "Mono");
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_TRUE(store->Warning().empty());
}

}  // namespace
}  // namespace kerravel
