#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <QPoint>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "kerravel_registry.h"
#include "settings_qt.h"

using kerravel::TSettings;

namespace {

const std::vector<std::string> kNames = {
    "FORM_LEFT",      "FORM_TOP",          "FORM_WIDTH",     "FORM_HEIGHT",        "FORM_MAXIMIZED",
    "FONT_NAME",      "FONT_SIZE",         "FONT_BOLD",      "FONT_ITALIC",        "LAST_OPEN_FONT",
    "LAST_OPEN_PALETTE", "LAST_SAVE_FONT", "LAST_EXPORT_BITMAP", "RECENT_FILE_0",   "RECENT_FILE_1",
    "RECENT_FILE_2",  "RECENT_FILE_3",     "RECENT_FILE_4"};

// A store in memory that records what is asked of it. A value is an integer, a string, or
// (std::monostate) something of a type the store cannot read.
class TFakeBackend : public kerravel::TSettingsBackend {
public:
    using TValue = std::variant<std::monostate, std::int32_t, std::string>;

    bool exists = true;
    bool writable = true;
    std::string failingWrite;
    std::map<std::string, TValue> values;
    std::vector<std::string> writes;
    std::vector<std::string> reads;
    int closes = 0;

    bool OpenForReading() override { return exists; }
    bool OpenForWriting() override { return writable; }
    std::optional<std::int32_t> ReadInteger(const std::string& name) override {
        reads.push_back(name);
        const auto it = values.find(name);
        if (it == values.end() || !std::holds_alternative<std::int32_t>(it->second)) {
            return std::nullopt;
        }
        return std::get<std::int32_t>(it->second);
    }
    std::optional<std::string> ReadString(const std::string& name) override {
        reads.push_back(name);
        const auto it = values.find(name);
        if (it == values.end()) {
            return std::string();
        }
        if (!std::holds_alternative<std::string>(it->second)) {
            return std::nullopt;
        }
        return std::get<std::string>(it->second);
    }
    bool WriteInteger(const std::string& name, std::int32_t value) override {
        writes.push_back(name);
        if (name == failingWrite) {
            return false;
        }
        values[name] = value;
        return true;
    }
    bool WriteString(const std::string& name, const std::string& value) override {
        writes.push_back(name);
        if (name == failingWrite) {
            return false;
        }
        values[name] = value;
        return true;
    }
    bool Close() override {
        ++closes;
        return true;
    }
};

TSettings sample() {
    TSettings s;
    s.FormLeft = -16;
    s.FormTop = 2147483647;
    s.FormWidth = 640;
    s.FormHeight = 480;
    s.FormMaximized = true;
    s.FontName = "  Deja Vu, Sans = Mono  ";
    s.FontSize = 12;
    s.FontBold = true;
    s.FontItalic = false;
    s.LastOpenFont = "";
    s.LastOpenPalette = "/home/ü ser/pal, ettes";
    s.LastSaveFont = "C:\\Games\\Fonts";
    s.LastExportBitmap = "@at=equals;semi\"quote\"#hash";
    s.RecentFiles = {"/a b/c.sft", "", "\xE6\x97\xA5\xE6\x9C\xAC.pal", "x\\y.cmp", "[section]"};
    return s;
}

void expectEqual(const TSettings& a, const TSettings& b) {
    EXPECT_EQ(a.FormLeft, b.FormLeft);
    EXPECT_EQ(a.FormTop, b.FormTop);
    EXPECT_EQ(a.FormWidth, b.FormWidth);
    EXPECT_EQ(a.FormHeight, b.FormHeight);
    EXPECT_EQ(a.FormMaximized, b.FormMaximized);
    EXPECT_EQ(a.FontName, b.FontName);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.FontBold, b.FontBold);
    EXPECT_EQ(a.FontItalic, b.FontItalic);
    EXPECT_EQ(a.LastOpenFont, b.LastOpenFont);
    EXPECT_EQ(a.LastOpenPalette, b.LastOpenPalette);
    EXPECT_EQ(a.LastSaveFont, b.LastSaveFont);
    EXPECT_EQ(a.LastExportBitmap, b.LastExportBitmap);
    EXPECT_EQ(a.RecentFiles, b.RecentFiles);
}

// What a first run stores, and the smallest size the window starts at.
static_assert(kerravel::kDesignFormWidth == 329 && kerravel::kDesignFormHeight == 258);

void expectDefaults(const TSettings& s) {
    TSettings d;
    d.FormLeft = 0;
    d.FormTop = 0;
    d.FormWidth = kerravel::kDesignFormWidth;
    d.FormHeight = kerravel::kDesignFormHeight;
    d.FormMaximized = false;
    d.FontName = "MS Sans Serif";
    d.FontSize = 8;
    d.FontBold = false;
    d.FontItalic = false;
    d.RecentFiles = {"", "", "", "", ""};
    expectEqual(s, d);
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

TEST(SettingsStore, MissingKeyGivesTheDefaults) {
    TFakeBackend backend;
    backend.exists = false;
    backend.values["FORM_WIDTH"] = 1000;
    TSettings s = sample();
    kerravel::LoadSettings(s, backend);
    expectDefaults(s);
    EXPECT_TRUE(backend.reads.empty());
}

TEST(SettingsStore, ReadsAndWritesAllEighteenInOrder) {
    TFakeBackend backend;
    kerravel::SaveSettings(sample(), backend);
    EXPECT_EQ(backend.writes, kNames);
    EXPECT_EQ(backend.closes, 1);
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_EQ(backend.reads, kNames);
    EXPECT_EQ(backend.closes, 2);
    expectEqual(s, sample());
}

TEST(SettingsStore, YesNoReadsAnyNonZeroAndWritesOneOrZero) {
    TFakeBackend backend;
    backend.values = {{"FORM_MAXIMIZED", -7}, {"FONT_BOLD", 5}, {"FONT_ITALIC", 0}};
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_TRUE(s.FormMaximized);
    EXPECT_TRUE(s.FontBold);
    EXPECT_FALSE(s.FontItalic);
    kerravel::SaveSettings(s, backend);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FORM_MAXIMIZED"]), 1);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FONT_BOLD"]), 1);
    EXPECT_EQ(std::get<std::int32_t>(backend.values["FONT_ITALIC"]), 0);
}

TEST(SettingsStore, WrongTypesFallBackValueByValue) {
    TFakeBackend backend;
    kerravel::SaveSettings(sample(), backend);
    backend.values["FORM_WIDTH"] = std::string("640");
    backend.values["FONT_SIZE"] = std::monostate{};
    backend.values["FONT_NAME"] = 3;
    backend.values["RECENT_FILE_0"] = std::monostate{};
    backend.values.erase("FORM_TOP");
    backend.values.erase("LAST_SAVE_FONT");
    TSettings s;
    kerravel::LoadSettings(s, backend);
    TSettings expected = sample();
    expected.FormWidth = kerravel::kDesignFormWidth;
    expected.FontSize = 8;
    expected.FontName = "MS Sans Serif";
    expected.RecentFiles[0] = "";
    expected.FormTop = 0;
    expected.LastSaveFont = "";
    expectEqual(s, expected);
}

TEST(SettingsStore, UnopenableKeyWritesNothing) {
    TFakeBackend backend;
    backend.writable = false;
    kerravel::SaveSettings(sample(), backend);
    EXPECT_TRUE(backend.writes.empty());
    EXPECT_TRUE(backend.values.empty());
}

TEST(SettingsStore, OneFailingWriteDoesNotStopTheOthers) {
    TFakeBackend backend;
    backend.failingWrite = "FONT_NAME";
    kerravel::SaveSettings(sample(), backend);
    EXPECT_EQ(backend.writes, kNames);
    EXPECT_EQ(backend.values.size(), kNames.size() - 1);
    EXPECT_EQ(std::get<std::string>(backend.values["RECENT_FILE_4"]), "[section]");
}

// ---------------------------------------------------------------------------------------------

TEST(QtSettingsStore, RoundTripKeepsEveryValueExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Kerravel.ini");
    {
        kerravel::TQtSettingsBackend backend(path);
        kerravel::SaveSettings(sample(), backend);
    }
    TSettings s;
    kerravel::TQtSettingsBackend backend(path);
    kerravel::LoadSettings(s, backend);
    expectEqual(s, sample());
}

TEST(QtSettingsStore, BoldFiveIsWrittenBackAsOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Kerravel.ini").toStdString();
    writeText(path, "[General]\nFONT_BOLD=5\nFONT_ITALIC=0\n");
    kerravel::TQtSettingsBackend backend(QString::fromStdString(path));
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_TRUE(s.FontBold);
    kerravel::SaveSettings(s, backend);
    EXPECT_TRUE(backend.OpenForReading());
    EXPECT_EQ(backend.ReadInteger("FONT_BOLD"), 1);
    EXPECT_EQ(backend.ReadInteger("FONT_ITALIC"), 0);
    EXPECT_TRUE(backend.Close());
}

TEST(QtSettingsStore, MissingFileGivesTheDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kerravel::TQtSettingsBackend backend(dir.filePath("none/Kerravel.ini"));
    TSettings s = sample();
    kerravel::LoadSettings(s, backend);
    expectDefaults(s);
}

TEST(QtSettingsStore, StoredValuesOfTheWrongKindFallBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Kerravel.ini").toStdString();
    writeText(path,
              "[General]\n"
              "FORM_LEFT=4294967280\n"
              "FORM_TOP=abc\n"
              "FORM_WIDTH=010\n"
              "FORM_HEIGHT=4294967296\n"
              "FORM_MAXIMIZED=true\n"
              "FONT_NAME=Deja, Vu\n"
              "FONT_SIZE=-2147483649\n"
              "LAST_OPEN_FONT=/fonts\n"
              "RECENT_FILE_0=12\n");
    {
        QSettings other(QString::fromStdString(path), QSettings::IniFormat);
        other.setValue("FONT_BOLD", QPoint(1, 2));
        other.setValue("RECENT_FILE_1", QStringList{"a", "b"});
    }
    kerravel::TQtSettingsBackend backend(QString::fromStdString(path));
    TSettings s;
    kerravel::LoadSettings(s, backend);
    EXPECT_EQ(s.FormLeft, -16);
    EXPECT_EQ(s.FormTop, 0);
    EXPECT_EQ(s.FormWidth, 10);
    EXPECT_EQ(s.FormHeight, kerravel::kDesignFormHeight);
    EXPECT_FALSE(s.FormMaximized);
    EXPECT_EQ(s.FontName, "MS Sans Serif");
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_FALSE(s.FontBold);
    EXPECT_EQ(s.LastOpenFont, "/fonts");
    EXPECT_EQ(s.LastOpenPalette, "");
    EXPECT_EQ(s.RecentFiles[0], "12");
    EXPECT_EQ(s.RecentFiles[1], "");
}

TEST(QtSettingsStore, UnwritablePlaceWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string blocker = dir.filePath("file").toStdString();
    writeText(blocker, "not a folder");
    kerravel::TQtSettingsBackend backend(QString::fromStdString(blocker + "/Kerravel.ini"));
    EXPECT_FALSE(backend.OpenForWriting());
    kerravel::SaveSettings(sample(), backend);
    TSettings s;
    kerravel::LoadSettings(s, backend);
    expectDefaults(s);
}
