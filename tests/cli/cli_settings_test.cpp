// kerravel-cli new with a settings file it must not read: a FIFO (which once hung it for good) or
// a file beyond 1 MiB, as the user's store or through --settings. It draws at the default size
// and says why on standard error, leaving the file as it is.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "lec_files.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::TCliSandbox;

const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

struct TMadeFont {
    testing::TCliResult Result;
    std::vector<std::uint8_t> Pixels;
};

TMadeFont makeFont(const TCliSandbox& box, const QStringList& extra) {
    TMadeFont made;
    made.Result = box.Run(QStringList{"new", "4", "--font-file", kFont, "-o", "out.sft"} << extra);
    if (made.Result.ExitCode == 0) {
        const auto font = TSFTFile::CreateFromFile(box.Work("out.sft"));
        made.Pixels.assign(font->Images.Get(0).Pixels.begin(), font->Images.Get(0).Pixels.end());
    }
    return made;
}

TEST(CliSettings, ASettingsFileThatIsNotReadGivesTheDefaultSizeAndAWarning) {
    enum class TKind { Fifo, Huge };
    struct Case {
        const char* Name;
        TKind Kind;
        bool Given;  // through --settings, else the user's own store
        const char* Reason;
    };
    const Case cases[] = {{"user's FIFO", TKind::Fifo, false, "is not a regular file"},
                          {"given FIFO", TKind::Fifo, true, "is not a regular file"},
                          {"user's huge file", TKind::Huge, false, "is larger than 1 MiB"},
                          {"given huge file", TKind::Huge, true, "is larger than 1 MiB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCliSandbox box;
        const TMadeFont eight = makeFont(box, {"--size", "8"});
        ASSERT_EQ(eight.Result.ExitCode, 0) << eight.Result.Err;

        const std::string store = c.Given ? box.Work("store.ini") : box.Home(".config/Orvanta/Kerravel.conf");
        std::filesystem::create_directories(std::filesystem::path(store).parent_path());
        if (c.Kind == TKind::Fifo) {
            ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        } else {
            testing::WriteAll(store, {'[', 'G', 'e', 'n', 'e', 'r', 'a', 'l', ']', '\n'});
            std::filesystem::resize_file(store, std::uintmax_t{1} << 30);
        }
        const auto written = c.Kind == TKind::Huge ? std::filesystem::last_write_time(store)
                                                   : std::filesystem::file_time_type();
        const TMadeFont fromStore = makeFont(box, c.Given ? QStringList{"--settings", Q(store)} : QStringList{});
        ASSERT_EQ(fromStore.Result.ExitCode, 0) << fromStore.Result.Err;
        EXPECT_EQ(fromStore.Result.Err,
                  "Warning: Settings file " + store + " " + c.Reason + "; the default settings are used\n");
        EXPECT_EQ(fromStore.Pixels, eight.Pixels);
        // Left as it was: the command never writes the settings.
        EXPECT_EQ(std::filesystem::is_fifo(store), c.Kind == TKind::Fifo);
        if (c.Kind == TKind::Huge) {
            EXPECT_EQ(std::filesystem::file_size(store), std::uintmax_t{1} << 30);
            EXPECT_EQ(std::filesystem::last_write_time(store), written);
        }
    }
}

}  // namespace
}  // namespace kerravel
