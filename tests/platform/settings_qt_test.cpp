// The settings values stored in an INI file of the test's own, with QSettings and with the
// program's own store alike.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include <QPoint>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>

#include "kerravel_registry.h"
#include "kerravel_settings_file.h"
#include "kerravel_settings_samples.h"
#include "lec_test_support.h"
#include "settings_qt.h"

using kerravel::TSettings;
using kerravel::testing::ExpectDefaultSettings;
using kerravel::testing::ExpectSameSettings;
using kerravel::testing::SampleSettings;
using kerravel::testing::WriteText;

namespace {

// One row of the parameter list: Name becomes the suffix of the test's name and Open builds a
// store on a path. The test bodies below reach both stores through TSettingsBackend alone, so a
// further store needs only another row.
struct TStoreKind {
    const char* Name;
    std::function<std::unique_ptr<kerravel::TSettingsBackend>(const QString& path)> Open;
};

class IniFileStores : public ::testing::TestWithParam<TStoreKind> {
protected:
    // Each call builds a new backend object, so a test that calls it twice saves through one
    // object and loads through another.
    std::unique_ptr<kerravel::TSettingsBackend> open(const QString& path) const { return GetParam().Open(path); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Stores, IniFileStores,
    ::testing::Values(TStoreKind{"QSettings",
                                 [](const QString& path) {
                                     return std::make_unique<kerravel::TQtSettingsBackend>(path);
                                 }},
                      TStoreKind{"ProgramsOwn",
                                 [](const QString& path) {
                                     return std::make_unique<kerravel::TIniSettingsBackend>(path.toStdString());
                                 }}),
    [](const ::testing::TestParamInfo<TStoreKind>& row) { return std::string(row.param.Name); });

TEST_P(IniFileStores, RoundTripKeepsEveryValueExactly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Kerravel.ini");
    // The temporary store is destroyed at the end of this statement, before the next one is opened
    // on the same path.
    kerravel::SaveSettings(SampleSettings(), *open(path));
    TSettings s;
    kerravel::LoadSettings(s, *open(path));
    ExpectSameSettings(s, SampleSettings());
}

TEST_P(IniFileStores, BoldFiveIsWrittenBackAsOne) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Kerravel.ini").toStdString();
    WriteText(path, "[General]\nFONT_BOLD=5\nFONT_ITALIC=0\n");
    const auto backend = open(QString::fromStdString(path));
    TSettings s;
    kerravel::LoadSettings(s, *backend);
    // The field is a bool, so the 5 survives only as true, and the save below can write nothing
    // but 1.
    EXPECT_TRUE(s.FontBold);
    kerravel::SaveSettings(s, *backend);
    // LoadSettings and SaveSettings are bypassed here to see the raw numbers, so the test opens
    // and closes the store itself.
    EXPECT_TRUE(backend->OpenForReading());
    EXPECT_EQ(backend->ReadInteger("FONT_BOLD"), 1);
    EXPECT_EQ(backend->ReadInteger("FONT_ITALIC"), 0);
    EXPECT_TRUE(backend->Close());
}

TEST_P(IniFileStores, MissingFileGivesTheDefaults) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Starting from the sample values shows that the load overwrites the fields; a fresh TSettings
    // would pass even if nothing were loaded.
    TSettings s = SampleSettings();
    kerravel::LoadSettings(s, *open(dir.filePath("none/Kerravel.ini")));
    ExpectDefaultSettings(s);
}

TEST_P(IniFileStores, StoredValuesOfTheWrongKindFallBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("Kerravel.ini").toStdString();
    WriteText(path,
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
        // The block ends the life of this QSettings, which writes its pending values to the file
        // before the load below reads it.
        QSettings other(QString::fromStdString(path), QSettings::IniFormat);
        other.setValue("FONT_BOLD", QPoint(1, 2));
        other.setValue("RECENT_FILE_1", QStringList{"a", "b"});
    }
    TSettings s;
    kerravel::LoadSettings(s, *open(QString::fromStdString(path)));
    // 4294967280 is 2^32 - 16: it still fits 32 bits and wraps to -16. The height, 4294967296, is
    // 2^32 and needs a 33rd bit, so it falls back to the default.
    EXPECT_EQ(s.FormLeft, -16);
    EXPECT_EQ(s.FormTop, 0);
    // The leading zero does not make the number octal: 010 is ten, not eight.
    EXPECT_EQ(s.FormWidth, 10);
    EXPECT_EQ(s.FormHeight, kerravel::kDesignFormHeight);
    EXPECT_FALSE(s.FormMaximized);
    // The comma outside quotes makes the value a list of two strings, which is no text, so the
    // default name stays.
    EXPECT_EQ(s.FontName, "MS Sans Serif");
    // -2147483649 is one below the smallest 32-bit integer.
    EXPECT_EQ(s.FontSize, 8);
    EXPECT_FALSE(s.FontBold);
    EXPECT_EQ(s.LastOpenFont, "/fonts");
    EXPECT_EQ(s.LastOpenPalette, "");
    EXPECT_EQ(s.RecentFiles[0], "12");
    EXPECT_EQ(s.RecentFiles[1], "");
}

TEST_P(IniFileStores, UnwritablePlaceWritesNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where the folder should be, so nothing can be created beneath it,
    // whatever rights the user running the test has.
    const std::string blocker = dir.filePath("file").toStdString();
    WriteText(blocker, "not a folder");
    const auto backend = open(QString::fromStdString(blocker + "/Kerravel.ini"));
    EXPECT_FALSE(backend->OpenForWriting());
    // The save has no result to check; it must come back without throwing although the store
    // cannot be opened.
    kerravel::SaveSettings(SampleSettings(), *backend);
    TSettings s;
    kerravel::LoadSettings(s, *backend);
    ExpectDefaultSettings(s);
}
