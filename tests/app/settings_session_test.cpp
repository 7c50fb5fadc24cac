// The editor's run from start to quit on a settings file of the test's own: a file the store
// refused stays exactly as it was and the window says that nothing is saved and why; a file it
// read is saved with what else it holds; a save that would take the file past the size the next
// start reads is told and leaves the file alone. QSettings (the registry's store) saves as before.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <QTimer>

#include "font_tools_qt.h"
#include "kerravel_fakes_qt.h"
#include "kerravel_main.h"
#include "kerravel_registry.h"
#include "kerravel_settings_file.h"
#include "lec_test_support.h"
#include "settings_qt.h"
#include "settings_store.h"

namespace kerravel {
namespace {

using testing::WriteText;
using testing::ReadText;
using testing::ReadAll;
using testing::TBytes;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;
using testing::TTempDir;
using testing::WriteAll;

QString Q(const std::string& path) { return QString::fromStdString(path); }

class SettingsSessionTest : public ::testing::Test {
protected:
    // One run of the editor: the window closes as soon as the event loop runs.
    void session(TSettingsBackend& store) {
        const int result = RunEditor(store, dialogs, fonts, desktop, QStringList{"kerravel"}, [](TKerravelForm& form) {
            QTimer::singleShot(0, &form, [&form] {
                form.close();
                QCoreApplication::quit();
            });
        });
        EXPECT_EQ(result, 0);
    }
    std::string path() const { return dir.File("Kerravel.conf"); }

    TTempDir dir;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
};

TEST_F(SettingsSessionTest, ARefusedFileIsLeftAsItWasAndTheWindowSaysSo) {
    struct Case {
        const char* Name;
        std::function<void(const std::string&)> Make;
        const char* Reason;
        std::filesystem::file_type Type;
    };
    const std::vector<Case> cases = {
        {"over 1 MiB",
         [](const std::string& file) {
             WriteText(file, "[General]\nFONT_SIZE=13\n; " + std::string(kMaxSettingsFileSize, '[') + "\n");
         },
         "is larger than 1 MiB", std::filesystem::file_type::regular},
        {"a folder",
         [](const std::string& file) {
             std::filesystem::create_directory(file);
             WriteText(file + "/inside", "FONT_SIZE=13\n");
         },
         "is not a regular file", std::filesystem::file_type::directory},
        {"a FIFO", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, "is not a regular file",
         std::filesystem::file_type::fifo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::filesystem::remove_all(path());
        dialogs.Log.clear();
        c.Make(path());
        const bool regular = c.Type == std::filesystem::file_type::regular;
        const std::string before = regular ? ReadText(path()) : std::string();
        const auto store = CreateSettingsStore(Q(path()));
        session(*store);
        EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:Settings file " + path() + " " + c.Reason +
                                                        "; the default settings are used. Settings will not be "
                                                        "saved this session, so the file stays as it is."});
        EXPECT_TRUE(store->ReadOnly());
        EXPECT_EQ(std::filesystem::status(path()).type(), c.Type);
        if (regular) {
            EXPECT_EQ(ReadText(path()), before);
        } else if (std::filesystem::is_directory(path())) {
            EXPECT_EQ(ReadText(path() + "/inside"), "FONT_SIZE=13\n");
        }
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Kerravel.conf"});
    }
}

TEST_F(SettingsSessionTest, AFileItReadIsSavedWithWhatElseItHolds) {
    WriteText(path(), "[General]\nFONT_SIZE=13\nwhat [ is % this\n\n[Other]\nkept=1\n");
    const auto store = CreateSettingsStore(Q(path()));
    session(*store);
    EXPECT_TRUE(dialogs.Log.empty()) << ::testing::PrintToString(dialogs.Log);
    const std::string after = ReadText(path());
    EXPECT_NE(after.find("\nFONT_SIZE=13\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\nFORM_WIDTH="), std::string::npos) << after;
    EXPECT_NE(after.find("\nwhat [ is % this\n\n[Other]\nkept=1\n"), std::string::npos) << after;
}

TEST_F(SettingsSessionTest, ASaveThatWouldCrossTheLimitIsToldAndLeavesTheFile) {
    std::string text = "[General]\nFONT_SIZE=13\n";
    for (std::size_t n = 0; text.size() < kMaxSettingsFileSize - 100; ++n) {
        text += "[Other" + std::to_string(n) + "]\nkey=value\n";
    }
    WriteText(path(), text);
    const auto store = CreateSettingsStore(Q(path()));
    session(*store);
    EXPECT_EQ(dialogs.Log, std::vector<std::string>{"warning:Settings file " + path() +
                                                    " would be larger than 1 MiB; the settings of this session are "
                                                    "not saved and the file stays as it is"});
    EXPECT_EQ(ReadText(path()), text);
}

// The store of the registry knows no size limit and refuses nothing: a large file is read and saved.
TEST_F(SettingsSessionTest, QSettingsSavesAsBefore) {
    WriteText(path(), "[General]\nFONT_SIZE=13\nPAD=" + std::string(kMaxSettingsFileSize, 'x') + "\n");
    TQtSettingsBackend store(Q(path()));
    session(store);
    EXPECT_TRUE(dialogs.Log.empty()) << ::testing::PrintToString(dialogs.Log);
    EXPECT_FALSE(store.ReadOnly());
    const QSettings saved(Q(path()), QSettings::IniFormat);
    EXPECT_EQ(saved.value("FONT_SIZE").toString(), "13");
    EXPECT_TRUE(saved.contains("FORM_WIDTH"));
    EXPECT_EQ(saved.value("PAD").toString().size(), static_cast<qsizetype>(kMaxSettingsFileSize));
}

}  // namespace
}  // namespace kerravel
