// kerravel-cli build: every font of a recipe in one run, and new --save-recipe writing one.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_test_support.h"

namespace kerravel {
namespace {

using testing::TCliSandbox;

// Runs the tool's build command on small recipes in a sandbox and checks the exit code, both
// output streams and the files left behind. A recipe is either saved by the tool itself or written
// by the test, then built, and the results are read back as raw bytes or as a JSON summary.
// Reading a file that cannot be opened gives an empty string, so tests that compare two fonts
// first assert that one is not empty; otherwise two missing files would count as equal.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The stream is a temporary, closed and flushed at the end of the statement, so the text is on
// disk before the tool runs. An existing file is replaced.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The font `new` made and the one its recipe builds are the same to the byte; the folder the fonts
// go to is made when missing.
TEST(CliBuild, TheRecipeOfANewFontBuildsTheSameFont) {
    TCliSandbox box;
    const auto made = box.Run({"new", "5", "--font", "DejaVu Sans", "--size", "10", "--bold", "--color", "7",
                               "--outline", "3:8", "--fit-cells", "-o", "msg.sft", "--save-recipe", "set.json"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const std::string recipe = contentOf(box.Work("set.json"));
    // The recipe keeps the bare output name, which is why building with -o again puts the font at
    // again/msg.sft.
    EXPECT_NE(recipe.find("\"output\": \"msg.sft\""), std::string::npos) << recipe;
    const auto built = box.Run({"build", "set.json", "-o", "again"});
    EXPECT_EQ(built.ExitCode, 0) << built.Err;
    EXPECT_EQ(built.Err, "") << "nothing but errors when not on a terminal";
    const std::string first = contentOf(box.Work("msg.sft"));
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(contentOf(box.Work("again/msg.sft")) == first) << "the built font differs";
}

TEST(CliBuild, OneBrokenFontFailsAloneAndTheRestIsWritten) {
    TCliSandbox box;
    // Entries one and three are good, two and four fail for different reasons: a palette that is
    // not there and a face that is not installed. The first names no output and is written under
    // its template's name.
    write(box.Work("set.json"), R"({
  "format": "kerravel-recipe",
  "fonts": [
    {"template": "amonums.sft", "font": {"family": "DejaVu Sans", "size": 12}},
    {"template": "msgfont.sft", "font": {"family": "DejaVu Sans", "size": 12}, "palette": "missing.cmp"},
    {"template": 13, "output": "fonts/credits.sft", "font": {"family": "DejaVu Sans", "size": 20}},
    {"template": "small0.sft", "font": {"family": "No Such Face", "size": 8}}
  ]
}
)");
    const auto result = box.Run({"build", "set.json", "--json", "--jobs", "2"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Err.find("msgfont.sft: Cannot open missing.cmp"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("small0.sft: Font 'No Such Face' is not installed"), std::string::npos) << result.Err;
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("amonums.sft")));
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("fonts/credits.sft")));
    EXPECT_FALSE(std::filesystem::exists(box.Work("msgfont.sft")));
    EXPECT_FALSE(std::filesystem::exists(box.Work("small0.sft")));

    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
    EXPECT_EQ(summary.value("failed").toInt(), 2);
    const QJsonArray fonts = summary.value("fonts").toArray();
    ASSERT_EQ(fonts.size(), 4);
    // In recipe order, which the summary must keep although two workers share the fonts.
    const std::vector<bool> written = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject font = fonts.at(i).toObject();
        EXPECT_EQ(font.value("written").toBool(), written[static_cast<std::size_t>(i)]) << i;
        if (written[static_cast<std::size_t>(i)]) {
            // The reported path is opened as it stands, without box.Work, so it has to resolve
            // from the test's own process too.
            EXPECT_EQ(font.value("size").toInteger(),
                      static_cast<qint64>(std::filesystem::file_size(font.value("file").toString().toStdString())));
            EXPECT_TRUE(font.value("missing").isArray());
        } else {
            EXPECT_FALSE(font.value("error").toString().isEmpty()) << i;
        }
    }
}

TEST(CliBuild, ARecipeThatCannotBeReadWritesNothing) {
    TCliSandbox box;
    write(box.Work("set.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [{\"template\": 99}]}");
    const auto result = box.Run({"build", "set.json"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "set.json, fonts[0].template: expected a template's file name or index 0-14\n");
    // A bad option gives exit code 2, even with a recipe that would itself fail with 1.
    const auto jobs = box.Run({"build", "set.json", "--jobs", "0"});
    EXPECT_EQ(jobs.ExitCode, 2);
    EXPECT_EQ(box.WorkEntries(), std::vector<std::string>{"set.json"});
}

// A recipe whose fonts FreeType draws is made without Qt, by several workers, and gives the very
// fonts the whole tool makes of it (a Qt font in the recipe sends it there).
TEST(CliBuild, FreeTypeRecipesNeedNoQtAndMakeTheSameFonts) {
    TCliSandbox box;
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Both recipes share these two entries word for word, so any difference between their fonts
    // comes from the way they were made.
    const std::string entries =
        R"({"template": "msgfont.sft", "output": "D/msgfont.sft", "render": "mono", "font": {"file": ")" + face +
        R"(", "size": 12}},
    {"template": 0, "output": "D/amonums.sft", "render": "light", "ink": {"ramp": {"first": 200, "last": 207}},
     "font": {"file": ")" + face + R"(", "size": 20}})";
    write(box.Work("free.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [" + entries + "]}");
    write(box.Work("mixed.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [" + entries +
                                      ", {\"template\": 4, \"output\": \"D/qt.sft\", \"font\": {\"file\": \"" + face +
                                      "\", \"size\": 12}}]}");
    // With this variable set, glibc's loader reports the libraries it looks for on standard error.
    // That makes Err show whether Qt was loaded, and also means it cannot be expected to be empty
    // here.
    box.SetEnvironment("LD_DEBUG", "libs");
    const auto free = box.Run({"build", "free.json", "-o", "free", "--jobs", "2"});
    EXPECT_EQ(free.ExitCode, 0);
    EXPECT_EQ(free.Err.find("libQt6"), std::string::npos) << "Qt was loaded";
    // This run is also the control: it proves that a loaded Qt does show up in Err, without which
    // the check above could pass for nothing.
    const auto mixed = box.Run({"build", "mixed.json", "-o", "mixed"});
    EXPECT_EQ(mixed.ExitCode, 0);
    EXPECT_NE(mixed.Err.find("libQt6"), std::string::npos) << "the whole tool did not run";
    // D/qt.sft is left out, as only the mixed recipe makes it.
    for (const char* name : {"D/msgfont.sft", "D/amonums.sft"}) {
        const std::string made = contentOf(box.Work(std::string("free/") + name));
        ASSERT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == contentOf(box.Work(std::string("mixed/") + name))) << name << " differs";
    }
}

}  // namespace
}  // namespace kerravel
