// Faults in the window: a huge but valid font opens, shows at its size, saves and exports; recent
// entries that point at a folder, a FIFO or a device give the ordinary "Cannot open" and return.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QTemporaryDir>

#include "kerravel_fakes_qt.h"
#include "kerravel_faults.h"
#include "kerravel_glyph_view.h"
#include "kerravel_main.h"
#include "font_tools_qt.h"

namespace kerravel {
namespace {

using testing::PathIn;
using testing::TRecordingDesktop;
using testing::TScriptedDialogs;

// Each test fills the fakes first and builds the window afterwards with create(). The window and
// the test work on the same dialogs object, so answers queued in FileAnswers steer the next
// command and Log tells which dialogs it raised.
class WindowFaultsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    TKerravelForm& create() {
        form = std::make_unique<TKerravelForm>(settings, dialogs, fonts, desktop, QSize(1024, 768));
        return *form;
    }
    // The connected command runs before trigger() returns, so a file answer has to be queued
    // beforehand. ASSERT_NE leaves only this helper when the name is unknown; the calling test
    // carries on.
    void trigger(const char* name) {
        auto* action = form->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        action->trigger();
    }
    std::string path(const std::string& name) const { return PathIn(dir, name); }
    // Qt keeps the "[*]" placeholder in windowTitle() and replaces it only on screen. The same
    // replacement is done here, so a modified document reads with a star and an unmodified one
    // without.
    QString title() const {
        return QString(form->windowTitle()).replace("[*]", form->isWindowModified() ? "*" : "");
    }

    QTemporaryDir dir;
    TSettings settings;
    TScriptedDialogs dialogs;
    TRecordingDesktop desktop;
    TQtFontTools fonts;
    // Declared last and therefore destroyed first, while the settings, dialogs, fonts and desktop
    // it was built with still exist.
    std::unique_ptr<TKerravelForm> form;
};

struct THugeCase {
    const char* Name;
    std::int32_t BitsPerPixel;
};

// Googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// THugeCase; without it a failure would print the raw bytes of the struct.
void PrintTo(const THugeCase& c, std::ostream* os) { *os << c.Name; }

class HugeFontWindowTest : public WindowFaultsTest, public ::testing::WithParamInterface<THugeCase> {};

TEST_P(HugeFontWindowTest, OpensShowsItsSizeSavesAndExports) {
    {
        // 65536 definitions in one table and a strip of 30000 x 300 pixels.
        TSFTFile font;
        font.AddCharTable(0, 65535);
        font.BMHeader.SetBitsPerPixel(GetParam().BitsPerPixel);
        font.BMHeader.SetPaletteIncluded(2);
        font.Palette.fill(0x55);
        TBMImage image;
        image.Width = 30000;
        image.Height = 300;
        image.Pixels =
            testing::LargePattern(static_cast<std::size_t>(30000) * 300 * (GetParam().BitsPerPixel == 16 ? 2 : 1), 13);
        font.Images.Add(std::move(image));
        font.SaveToFile(path("huge.sft"));
    }
    // The font built above is gone at the end of its block, so the checks below see only what was
    // read back from the file.
    create();
    dialogs.FileAnswers.push_back(path("huge.sft"));
    trigger("Open1");
    EXPECT_EQ(title(), "Kerravel - huge.sft");
    auto* shown = form->findChild<TGlyphView*>("FontImage");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(QSize(shown->Source().Width, shown->Source().Height), QSize(30000, 300));
    EXPECT_EQ(shown->ContentSize(), QSize(30000, 300));
    ASSERT_NE(form->Editor().CurrentSFT(), nullptr);
    EXPECT_EQ(form->Editor().CurrentSFT()->Tables.Get(0).Defs.Count(), 65536);

    dialogs.FileAnswers.push_back(path("copy.sft"));
    trigger("SaveAs1");
    EXPECT_EQ(testing::ReadLargeFile(path("copy.sft")), testing::ReadLargeFile(path("huge.sft")));

    dialogs.FileAnswers.push_back(path("huge.bmp"));
    trigger("ExportAsBMP1");
    // Both row lengths are multiples of four, so the bitmap's rows need no padding and the whole
    // file is 18,000,066 or 9,001,078 bytes long.
    const std::size_t rowBytes = GetParam().BitsPerPixel == 16 ? 60000 : 30000;
    EXPECT_EQ(testing::ReadLargeFile(path("huge.bmp")).size(), (GetParam().BitsPerPixel == 16 ? 66 : 1078) + rowBytes * 300);

    // Only the three file dialogs were shown: no message and no error report.
    EXPECT_EQ(dialogs.Log, (std::vector<std::string>{"open:Open LucasArts Font", "save:Save As Font",
                                                     "save:Save  As Bitmap"}));
}

INSTANTIATE_TEST_SUITE_P(Depths, HugeFontWindowTest,
                         ::testing::Values(THugeCase{"EightBit", 8}, THugeCase{"SixteenBit", 16}),
                         [](const ::testing::TestParamInfo<THugeCase>& row) {
                             return std::string(row.param.Name);
                         });

TEST_F(WindowFaultsTest, RecentEntriesThatAreNoFileSayCannotOpenAndReturn) {
    std::filesystem::create_directory(path("folder.sft"));
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // does here.
    ASSERT_EQ(::mkfifo(path("pipe.sft").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(path("pipe.pal").c_str(), 0600), 0);
    // /dev/zero never reaches an end, so reading it whole would not finish, while /dev/null ends
    // at once. Both are reached through a link, and the message shows the link's own name.
    std::filesystem::create_symlink("/dev/zero", path("zero.cmp"));
    std::filesystem::create_symlink("/dev/null", path("null.sft"));
    const std::vector<std::string> entries = {path("folder.sft"), path("pipe.sft"), path("pipe.pal"),
                                              path("zero.cmp"), path("null.sft")};
    settings.RecentFiles = {entries[0], entries[1], entries[2], entries[3], entries[4]};
    create();

    // A FIFO without a writer must not hang the window: each click returns with the message.
    for (const std::string& entry : entries) {
        auto* reopen = form->findChild<QMenu*>("Reopen1");
        ASSERT_NE(reopen, nullptr);
        QAction* item = nullptr;
        for (QAction* action : reopen->actions()) {
            if (action->text().toStdString() == entry) {
                item = action;
            }
        }
        ASSERT_NE(item, nullptr) << entry;
        dialogs.Log.clear();
        item->trigger();
        // Carries out pending deleteLater() calls, which otherwise wait for an event loop that the
        // test does not run.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::string name = entry.substr(entry.rfind('/') + 1);
        const std::string reason = name == "folder.sft" ? kFolderText : kNotRegularFileText;
        EXPECT_EQ(dialogs.Log, std::vector<std::string>{"message:Cannot open " + name + ": " + reason});
    }
    EXPECT_EQ(title(), "Kerravel");
    EXPECT_EQ(form->Editor().CurrentSFT(), nullptr);
    // The entries stay as they were, in their places.
    EXPECT_EQ(std::vector<std::string>(settings.RecentFiles.begin(), settings.RecentFiles.end()), entries);
}

}  // namespace
}  // namespace kerravel
