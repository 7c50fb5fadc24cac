// The settings in an INI file of the program's own store: the file QSettings writes, byte for
// byte, and the values QSettings reads from any such file (tests/platform holds the same cases
// against QSettings itself).

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_editor.h"
#include "kerravel_registry.h"
#include "kerravel_settings_file.h"
#include "kerravel_settings_samples.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::WriteText;
using testing::ReadText;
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

// A file's text with the line ends the store writes on this system.
std::string withLineEnds(const std::string& text) {
#ifdef _WIN32
    // Tests compare files byte for byte, so the expected text needs the same line ends as the
    // store's output. Here "a\nb" grows from three characters to four.
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
#else
    return text;
#endif
}

// Starts from a new TSettings and a new store, so a value saved earlier can reach the result only
// by way of the file.
TSettings loadFrom(const std::string& path) {
    TSettings settings;
    TIniSettingsBackend store(path);
    LoadSettings(settings, store);
    return settings;
}

TEST(IniSettingsFile, WritesTheFileQSettingsWrites) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    TIniSettingsBackend store(path);
    SaveSettings(SampleSettings(), store);
    EXPECT_EQ(ReadText(path), withLineEnds(SampleSettingsFile()));

    SaveSettings(TSettings(), store);
    EXPECT_EQ(ReadText(path), withLineEnds("[General]\n"
                                           "CELL_GRID=0\nFIT_CELLS=0\n"
                                           "FONT_BOLD=0\nFONT_ITALIC=0\nFONT_NAME=MS Sans Serif\nFONT_SIZE=8\n"
                                           "FORM_HEIGHT=258\nFORM_LEFT=0\nFORM_MAXIMIZED=0\nFORM_TOP=0\n"
                                           "FORM_WIDTH=329\nLAST_EXPORT_BITMAP=\nLAST_OPEN_FONT=\n"
                                           "LAST_OPEN_PALETTE=\nLAST_RECIPE=\nLAST_SAVE_FONT=\nMETRIC_HEIGHT=0\n"
                                           "MISSING_BOX=0\nNEW_FONT_CODE_PAGE=1252\nOUTLINE=0\nOUTLINE_8=0\n"
                                           "OUTLINE_INDEX=0\nRAMP=0\n"
                                           "RAMP_FIRST=0\nRAMP_LAST=0\nRECENT_CODE_PAGE_0=0\nRECENT_CODE_PAGE_1=0\n"
                                           "RECENT_CODE_PAGE_2=0\nRECENT_CODE_PAGE_3=0\nRECENT_CODE_PAGE_4=0\n"
                                           "RECENT_FILE_0=\nRECENT_FILE_1=\n"
                                           "RECENT_FILE_2=\nRECENT_FILE_3=\nRECENT_FILE_4=\nRENDER_MODE=qt\n"
                                           "SAMPLE_BACKGROUND=0\nSAMPLE_CENTER=0\nSAMPLE_MARKS=1\n"
                                           "SAMPLE_TEXT=0\nSAMPLE_WRAP=0\nSHADOW=0\nSHADOW_DX=1\n"
                                           "SHADOW_DY=1\nSHADOW_INDEX=0\nTHRESHOLD=0\nZOOM=1\n"));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Kerravel.conf"});
}

// Text that the syntax must quote or escape comes back exactly, a control character before a hex
// digit and a zero byte (which ends the text read back) among it.
TEST(IniSettingsFile, EveryTextComesBackAsItWasWritten) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    TSettings s = SampleSettings();
    s.RecentFiles = {"\x01" "a\tb\r\n\"q\" \\", " lead", "trail ", "\x7F\x1F" "F;=,", "@@twice"};
    s.LastOpenFont = std::string("before\0after", 12);
    {
        TIniSettingsBackend store(path);
        SaveSettings(s, store);
    }
    EXPECT_NE(ReadText(path).find("LAST_OPEN_FONT=@String(before\\0\\x61\\x66ter)"), std::string::npos)
        << ReadText(path);
    s.LastOpenFont = "before";
    ExpectSameSettings(loadFrom(path), s);
}

// Adds nothing to the gtest base; it exists to give the parameterized test its own suite name.
class IniReadTest : public ::testing::TestWithParam<TIniReadCase> {};

TEST_P(IniReadTest, ReadsTheValueQSettingsReads) {
    const TIniReadCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path, c.File);
    TIniSettingsBackend store(path);
    (void)store.OpenForReading();
    EXPECT_EQ(store.ReadInteger(c.Key), c.Integer);
    EXPECT_EQ(store.ReadString(c.Key), c.Text);
    EXPECT_TRUE(store.Warning().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, IniReadTest, ::testing::ValuesIn(IniReadCases()),
                         [](const ::testing::TestParamInfo<TIniReadCase>& row) { return row.param.Name; });

// Bytes that are no UTF-8 stay as they are (QSettings would read U+FFFD for them), so a path in
// another encoding is remembered exactly.
TEST(IniSettingsFile, BytesBeyondUtf8StayAsTheyAre) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    TSettings s;
    s.LastOpenFont = "/home/caf\xE9/fonts";
    {
        TIniSettingsBackend store(path);
        SaveSettings(s, store);
    }
    EXPECT_NE(ReadText(path).find(withLineEnds("LAST_OPEN_FONT=/home/caf\xE9/fonts\n")), std::string::npos);
    EXPECT_EQ(loadFrom(path).LastOpenFont, s.LastOpenFont);
}

// A save keeps what else the file holds, as QSettings did: other keys and sections, each key once,
// every value rewritten in the form QSettings gives it; comments go, junk lines stay as they were
// at the end of their section.
TEST(IniSettingsFile, ASaveKeepsTheOtherKeysAndSections) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path,
              "ZOOM = \"2\" \n"
              "[Other]\n"
              "b=2\n"
              "a=x, \"y, z\"\n"
              "; a comment\n"
              "[General]\n"
              "FONT_SIZE=99\n"
              "junk\n"
              "FORM_LEFT=@Variant(\\0\\0\\0I)\n"
              "OBJ=@Rect(1 2 3 4)\n"
              "[%General]\n"
              "q=\"open\n");
    TIniSettingsBackend store(path);
    ASSERT_TRUE(store.OpenForWriting());
    EXPECT_TRUE(store.WriteInteger("FONT_SIZE", 12));
    EXPECT_TRUE(store.WriteString("FONT_NAME", "Mono"));
    ASSERT_TRUE(store.Close());
    EXPECT_EQ(ReadText(path), withLineEnds("[General]\n"
                                           "FONT_NAME=Mono\n"
                                           "FONT_SIZE=12\n"
                                           "FORM_LEFT=@Variant(\\0\\0\\0I)\n"
                                           "OBJ=@Rect(1 2 3 4)\n"
                                           "ZOOM=2\n"
                                           "junk\n"
                                           "\n"
                                           "[Other]\n"
                                           "a=x, \"y, z\"\n"
                                           "b=2\n"
                                           "\n"
                                           "[%General]\n"
                                           "q=open\\n\n"));
    ASSERT_TRUE(store.OpenForReading());
    EXPECT_EQ(store.ReadInteger("FONT_SIZE"), 12);
    EXPECT_EQ(store.ReadInteger("FORM_LEFT"), std::nullopt);
    EXPECT_EQ(store.ReadString("ZOOM"), "2");
    EXPECT_EQ(store.ReadString("a"), std::string());  // in [Other], not [General]
}

// Names that the syntax must escape read back as themselves after a save, and a second save
// writes the same file.
TEST(IniSettingsFile, AwkwardNamesReadBackAsThemselves) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path,
              "a%2F=slash\n%20b=space\n%3Bc=semicolon\n=empty\n"
              "[%67eneral]\nx=1\n[%GENERAL]\nx=2\n[%General]\nx=3\n[]\nx=4\n");
    const std::string expected = withLineEnds(
        "[General]\n=empty\n%20b=space\n%3Bc=semicolon\nFONT_SIZE=1\na%2F=slash\n\n"
        "[%67eneral]\nx=1\n\n[%47ENERAL]\nx=2\n\n[%General]\nx=3\n\n[]\nx=4\n");
    for (int save = 0; save < 2; ++save) {
        TIniSettingsBackend store(path);
        ASSERT_TRUE(store.OpenForWriting());
        EXPECT_TRUE(store.WriteInteger("FONT_SIZE", 1));
        ASSERT_TRUE(store.Close());
        EXPECT_EQ(ReadText(path), expected) << "save " << save;
        ASSERT_TRUE(store.OpenForReading());
        EXPECT_EQ(store.ReadString("a/"), "slash");
        EXPECT_EQ(store.ReadString(" b"), "space");
        EXPECT_EQ(store.ReadString(";c"), "semicolon");
        EXPECT_EQ(store.ReadString(""), "empty");
    }
}

// Lines QSettings would write longer than the file has them (a name with '[', '%', spaces or '\\' in
// it, a value with '=' or raw control bytes, bytes beyond UTF-8) or would drop (no '=') come back
// as they were: a save never grows what it keeps, and a second save writes the same file.
TEST(IniSettingsFile, JunkLinesStayAsTheyWereAndNeverGrow) {
    struct Case {
        const char* Name;
        std::string Line;
        std::string Key;    // the key it holds in [General]; empty for none
        std::string Value;  // what that key reads as
    };
    const std::vector<Case> cases = {
        {"brackets in a key", "a[b[[c=1", "a[b[[c", "1"},
        {"percent signs", "50%%=%%%", "50%%", "%%%"},
        {"spaces in a key", "sp ace key = v", "sp ace key", "v"},
        {"backslashes", "a\\b\\c=d", "a/b/c", "d"},
        {"equals signs", "k==a=b", "k", "=a=b"},
        {"control bytes", std::string("ctl=\x01\x02\x03\x1F", 8), "ctl", std::string("\x01\x02\x03\x1F", 4)},
        {"bytes beyond UTF-8", "\xFF\xFE[=\xC3(", "\xFF\xFE[", "\xC3("},
        {"a section name with '[' and spaces", "[a [section", "", ""},
        {"neither value nor section", "junk [ with % and \xFF", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.File("Kerravel.conf");
        {
            TIniSettingsBackend store(path);
            SaveSettings(SampleSettings(), store);
        }
        const std::string canonical = ReadText(path);
        // A junk line in a section of its own when it would start one.
        const std::string earlier =
            canonical + (c.Line.front() == '[' ? withLineEnds("\n") + c.Line + "]" + withLineEnds("\nk=1\n")
                                                  : c.Line + withLineEnds("\n"));
        WriteText(path, earlier);
        for (int save = 0; save < 2; ++save) {
            TSettings loaded;
            TIniSettingsBackend store(path);
            LoadSettings(loaded, store);
            ExpectSameSettings(loaded, SampleSettings());
            SaveSettings(loaded, store);
            EXPECT_EQ(ReadText(path).size(), earlier.size()) << "save " << save << ": " << ReadText(path);
            EXPECT_NE(ReadText(path).find(c.Line), std::string::npos) << "save " << save;
            EXPECT_TRUE(store.Warning().empty());
            if (!c.Key.empty()) {
                ASSERT_TRUE(store.OpenForReading());
                EXPECT_EQ(store.ReadString(c.Key), c.Value);
                EXPECT_TRUE(store.Close());
            }
        }
    }
}

// The editor's own saves of a file of 1 MiB of keys with '[' in them (which QSettings would write
// as "%5B") stay within the size the next start reads.
TEST(IniSettingsFile, AFileOfJunkAtTheLimitStaysWithinIt) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    std::string text = withLineEnds("[General]\n");
    for (std::size_t n = 0; text.size() < kMaxSettingsFileSize - 2048; ++n) {
        text += std::to_string(n) + withLineEnds("[[[[[[[[[[[[=[[[\n");
    }
    WriteText(path, text);
    for (int save = 0; save < 2; ++save) {
        TSettings loaded;
        TIniSettingsBackend store(path);
        LoadSettings(loaded, store);
        EXPECT_TRUE(store.Warning().empty()) << store.Warning();
        SaveSettings(loaded, store);
        EXPECT_TRUE(store.Warning().empty()) << store.Warning();
        EXPECT_LE(ReadText(path).size(), kMaxSettingsFileSize);
        ASSERT_TRUE(store.OpenForReading());
        EXPECT_EQ(store.ReadString("0[[[[[[[[[[[["), "[[[");
        EXPECT_TRUE(store.Close());
    }
}

// A save that would take the file past the size the next start reads (the sections of other
// programs, the settings of this one added) leaves it as it was, with a warning.
TEST(IniSettingsFile, ASaveThatWouldCrossTheLimitLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    std::string text = "[General]\nFONT_SIZE=13\n";
    for (std::size_t n = 0; text.size() < kMaxSettingsFileSize - 100; ++n) {
        text += "[Other" + std::to_string(n) + "]" + withLineEnds("\nkey=value\n");
    }
    WriteText(path, text);
    TSettings loaded;
    TIniSettingsBackend store(path);
    LoadSettings(loaded, store);
    EXPECT_EQ(loaded.FontSize, 13);
    EXPECT_TRUE(store.Warning().empty());
    SaveSettings(loaded, store);
    EXPECT_EQ(store.Warning(), "Settings file " + path +
                                   " would be larger than 1 MiB; the settings of this session are not saved and "
                                   "the file stays as it is");
    EXPECT_FALSE(store.ReadOnly());
    EXPECT_EQ(ReadText(path), text);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Kerravel.conf"});
}

TEST(IniSettingsFile, AFileWithoutValuesIsAFirstRun) {
    TTempDir dir;
    for (const std::string text : {"", "\n\n", "; only a comment\n", "[General]\n[Other]\n", "junk\n"}) {
        const std::string path = dir.File("Kerravel.conf");
        WriteText(path, text);
        TIniSettingsBackend store(path);
        EXPECT_FALSE(store.OpenForReading()) << text;
        EXPECT_TRUE(store.Warning().empty());
        TSettings s = SampleSettings();
        LoadSettings(s, store);
        ExpectDefaultSettings(s);
    }
    TIniSettingsBackend missing(dir.File("none/Kerravel.conf"));
    EXPECT_FALSE(missing.OpenForReading());
    EXPECT_TRUE(missing.Warning().empty());
}

// A save makes the folders of a first run, as QSettings did.
TEST(IniSettingsFile, AFirstSaveMakesItsFolders) {
    TTempDir dir;
    const std::string path = dir.File("config/Orvanta/Kerravel.conf");
    {
        TIniSettingsBackend store(path);
        SaveSettings(SampleSettings(), store);
    }
    ExpectSameSettings(loadFrom(path), SampleSettings());
}

TEST(IniSettingsFile, ReadsAndWritesOnlyWhileOpen) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path, "[General]\nFONT_SIZE=12\n");
    TIniSettingsBackend store(path);
    EXPECT_EQ(store.ReadInteger("FONT_SIZE"), std::nullopt);
    EXPECT_FALSE(store.WriteInteger("FONT_SIZE", 3));
    EXPECT_FALSE(store.Close());
    ASSERT_TRUE(store.OpenForReading());
    EXPECT_FALSE(store.WriteInteger("FONT_SIZE", 3));
    EXPECT_EQ(store.ReadInteger("FONT_SIZE"), 12);
    EXPECT_TRUE(store.Close());
    EXPECT_EQ(store.ReadInteger("FONT_SIZE"), std::nullopt);
    EXPECT_EQ(ReadText(path), "[General]\nFONT_SIZE=12\n");
}

#ifndef _WIN32
// Where QSettings keeps the user's settings outside Windows, by the environment.
TEST(IniSettingsFile, TheUsersFileFollowsTheConfigurationFolder) {
    struct Case {
        const char* Home;
        const char* ConfigHome;
        const char* Expected;
    };
    const Case cases[] = {
        {"/home/ann", nullptr, "/home/ann/.config/Orvanta/Kerravel.conf"},
        {"/home/ann/", "", "/home/ann/.config/Orvanta/Kerravel.conf"},
        {"/home/ann", "/etc/ann/", "/etc/ann/Orvanta/Kerravel.conf"},
        {"/home/ann", "relative/config", "/home/ann/.config/Orvanta/Kerravel.conf"},
        {"", nullptr, "/.config/Orvanta/Kerravel.conf"},
        {"/", "/", "/Orvanta/Kerravel.conf"},
    };
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value == nullptr ? std::optional<std::string>() : std::optional<std::string>(value);
    };
    const auto put = [](const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    };
    const auto home = saved("HOME");
    const auto configHome = saved("XDG_CONFIG_HOME");
    for (const Case& c : cases) {
        put("HOME", std::string(c.Home));
        put("XDG_CONFIG_HOME", c.ConfigHome == nullptr ? std::nullopt : std::optional<std::string>(c.ConfigHome));
        EXPECT_EQ(UserSettingsFilePath(), c.Expected) << c.Home << " " << (c.ConfigHome ? c.ConfigHome : "unset");
    }
    put("HOME", home);
    put("XDG_CONFIG_HOME", configHome);
}
#endif

// A stored size of 2147483647 (a window of gigabytes) opens at the screen's size.
TEST(IniSettingsFile, AHugeStoredSizeOpensAtTheScreensSize) {
    TTempDir dir;
    const std::string path = dir.File("Kerravel.conf");
    WriteText(path, "[General]\nFORM_LEFT=100\nFORM_TOP=50\nFORM_WIDTH=2147483647\nFORM_HEIGHT=2147483647\n");
    TSettings settings = loadFrom(path);
    ASSERT_EQ(settings.FormWidth, 2147483647);
    const TPlacement placement = ClampPlacement(settings, 1920, 1040);
    EXPECT_EQ(placement.Left, 0);
    EXPECT_EQ(placement.Top, 0);
    EXPECT_EQ(placement.Width, 1920);
    EXPECT_EQ(placement.Height, 1040);
    TIniSettingsBackend store(path);
    SaveSettings(settings, store);
    const TSettings saved = loadFrom(path);
    EXPECT_EQ(saved.FormWidth, 1920);
    EXPECT_EQ(saved.FormHeight, 1040);
}

}  // namespace
}  // namespace kerravel
