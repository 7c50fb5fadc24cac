// kerravel-cli build: every font of a recipe in one run, and new --save-recipe writing one.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <map>
#include <string>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_test_support.h"

namespace kerravel {
namespace {

using testing::TCliSandbox;

// Reads in binary, so two fonts can be compared byte for byte. A file that cannot be opened gives
// the same empty text as an empty file, which is why the tests that compare two results first
// assert that one of them is not empty.
std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// text is on disk before the next run of the tool starts.
void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The font `new` made and the one its recipe builds are the same to the byte; the folder the fonts
// go to is made when missing.
TEST(CliBuild, TheRecipeOfANewFontBuildsTheSameFont) {
    TCliSandbox box;
    const auto made = box.Run({"new", "5", "--font", "DejaVu Sans", "--size", "10", "--bold", "--color", "7",
                               "--outline", "3:8", "--fit-cells", "-o", "msg.sft", "--save-recipe", "set.json"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const std::string recipe = contentOf(box.Work("set.json"));
    // The recipe keeps the name given with -o, so building it into another folder below has to
    // give again/msg.sft and leave the first font in place for the comparison.
    EXPECT_NE(recipe.find("\"output\": \"msg.sft\""), std::string::npos) << recipe;
    const auto built = box.Run({"build", "set.json", "-o", "again"});
    EXPECT_EQ(built.ExitCode, 0) << built.Err;
    EXPECT_EQ(built.Err, "") << "nothing but errors when not on a terminal";
    const std::string first = contentOf(box.Work("msg.sft"));
    // Without this, two missing files would both read as empty and pass as the same font.
    ASSERT_FALSE(first.empty());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary fonts on a failure.
    EXPECT_TRUE(contentOf(box.Work("again/msg.sft")) == first) << "the built font differs";
}

// The fonts that must fail stand second and last, between and after good ones, so a build that
// stopped at its first error would not write fonts/credits.sft. Three entries name no output and
// take the template's file name. The exit code is 1 although two fonts are written.
TEST(CliBuild, OneBrokenFontFailsAloneAndTheRestIsWritten) {
    TCliSandbox box;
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
    // Each message is looked for on its own, so the test holds whichever of the two workers
    // finishes first.
    EXPECT_NE(result.Err.find("msgfont.sft: Cannot open missing.cmp"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("small0.sft: Font 'No Such Face' is not installed"), std::string::npos) << result.Err;
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("amonums.sft")));
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("fonts/credits.sft")));
    EXPECT_FALSE(std::filesystem::exists(box.Work("msgfont.sft")));
    EXPECT_FALSE(std::filesystem::exists(box.Work("small0.sft")));

    // Standard output must be the JSON and nothing else: with other text around it the parse gives
    // an empty object, and the count of failures reads as 0 instead of 2.
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
    EXPECT_EQ(summary.value("failed").toInt(), 2);
    const QJsonArray fonts = summary.value("fonts").toArray();
    ASSERT_EQ(fonts.size(), 4);
    // In the order of the recipe's entries, which the summary has to keep whatever order the two
    // workers finish in.
    const std::vector<bool> written = {true, false, true, false};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject font = fonts.at(i).toObject();
        EXPECT_EQ(font.value("written").toBool(), written[static_cast<std::size_t>(i)]) << i;
        if (written[static_cast<std::size_t>(i)]) {
            // The size is checked against the file found by the summary's own path, so that path
            // has to be usable from the test's process as well. file_size throws when nothing is
            // there, which fails the test.
            EXPECT_EQ(font.value("size").toInteger(),
                      static_cast<qint64>(std::filesystem::file_size(font.value("file").toString().toStdString())));
            // An absent key is not an array, so a font that was written must carry this list,
            // whatever it holds.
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
    // The recipe is still the broken one, so exit code 2 instead of 1 shows that a wrong option is
    // reported ahead of a wrong recipe.
    const auto jobs = box.Run({"build", "set.json", "--jobs", "0"});
    EXPECT_EQ(jobs.ExitCode, 2);
    // Looks at the folder after both runs: neither may leave a font or a folder beside the recipe.
    EXPECT_EQ(box.WorkEntries(), std::vector<std::string>{"set.json"});
}

// A recipe whose fonts FreeType draws is made without Qt, by several workers, and gives the very
// fonts the whole tool makes of it (a Qt font in the recipe sends it there).
TEST(CliBuild, FreeTypeRecipesNeedNoQtAndMakeTheSameFonts) {
    TCliSandbox box;
    const std::string face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    // Both recipes share these two entries, so any difference between their fonts comes from the
    // way they were built. The entry added to the mixed recipe has no "render", and that is what
    // calls for Qt.
    const std::string entries =
        R"({"template": "msgfont.sft", "output": "D/msgfont.sft", "render": "mono", "font": {"file": ")" + face +
        R"(", "size": 12}},
    {"template": 0, "output": "D/amonums.sft", "render": "light", "ink": {"ramp": {"first": 200, "last": 207}},
     "font": {"file": ")" + face + R"(", "size": 20}})";
    write(box.Work("free.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [" + entries + "]}");
    write(box.Work("mixed.json"), "{\"format\": \"kerravel-recipe\", \"fonts\": [" + entries +
                                      ", {\"template\": 4, \"output\": \"D/qt.sft\", \"font\": {\"file\": \"" + face +
                                      "\", \"size\": 12}}]}");
    // Makes the dynamic loader list on standard error the libraries it looks for. Both runs
    // therefore have a long error output, and only their exit codes and the name libQt6 in it are
    // checked.
    box.SetEnvironment("LD_DEBUG", "libs");
    const auto free = box.Run({"build", "free.json", "-o", "free", "--jobs", "2"});
    EXPECT_EQ(free.ExitCode, 0);
    EXPECT_EQ(free.Err.find("libQt6"), std::string::npos) << "Qt was loaded";
    const auto mixed = box.Run({"build", "mixed.json", "-o", "mixed"});
    EXPECT_EQ(mixed.ExitCode, 0);
    // The counter-check to the search above: it shows that the loader's listing does reach Err,
    // without which finding no libQt6 in the first run would prove nothing.
    EXPECT_NE(mixed.Err.find("libQt6"), std::string::npos) << "the whole tool did not run";
    // D/qt.sft is left out because only the mixed recipe makes it.
    for (const char* name : {"D/msgfont.sft", "D/amonums.sft"}) {
        const std::string made = contentOf(box.Work(std::string("free/") + name));
        ASSERT_FALSE(made.empty()) << name;
        EXPECT_TRUE(made == contentOf(box.Work(std::string("mixed/") + name))) << name << " differs";
    }
}

// Every file below the folder, links as links, with what each holds.
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    // The directory iterator throws on a folder that does not exist; here such a folder counts as
    // one with nothing in it.
    if (!std::filesystem::exists(root)) {
        return files;
    }
    // The iterator does not go into linked folders. What lies behind a link is seen only by a
    // snapshot of the place it leads to, so the test below takes one of the home folder too.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = std::filesystem::relative(entry.path(), root).string();
        // The link has to be asked about first: is_directory follows links, so a link to a folder
        // would be noted as a plain folder and a change of its target would go unseen. Folders are
        // noted as well, so that a new empty one counts as a change.
        files[name] = entry.is_symlink()            ? "link to " + std::filesystem::read_symlink(entry.path()).string()
                      : entry.is_directory()        ? std::string("folder")
                                                    : contentOf(entry.path().string());
    }
    return files;
}

const std::string kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A recipe from a stranger writes only its own fonts, inside the folder it is built in: one that
// would write anywhere else, over what the build reads or twice into one file is refused whole,
// before its first font is made, with the place named.
TEST(CliBuild, ARecipeThatWouldWriteWhereItMustNotIsRefusedAndNothingIsWritten) {
    struct Case {
        const char* Output;  // of the second font, as the JSON text has it
        const char* Message;
        bool IntoAnotherFolder;  // refused with -o too
    };
    const Case cases[] = {
        {R"("HOME/.ssh/authorized_keys")", "fonts[1].output: expected a name inside the output folder, not an absolute path", true},
        {R"("../../home/.ssh/authorized_keys")", "fonts[1].output: expected a name inside the output folder, without '..'", true},
        {R"("fonts/../../x.sft")", "fonts[1].output: expected a name inside the output folder, without '..'", true},
        {R"("x.sft\u0000.txt")", "fonts[1].output: expected a file name without control characters", true},
        {R"("x\u0007.sft")", "fonts[1].output: expected a file name without control characters", true},
        {R"("fonts/")", "fonts[1].output: expected a file's name, not a folder's", true},
        {R"("")", "fonts[1].output: expected a file name, not an empty text", true},
        {R"("set.json")", "fonts[1].output: set.json is the same file as the recipe", false},
        {R"("face.ttf")", "fonts[1].output: face.ttf is the same file as fonts[0].font.file", false},
        {R"("game.bm")", "fonts[1].output: game.bm is the same file as fonts[0].palette", false},
        {R"("./first.sft")", "fonts[1].output: first.sft is the same file as fonts[0].output", true},
        {R"("out/new/x.sft")", "fonts[1].output: out/new/x.sft leads out of the output folder through a symbolic link", false},
    };
    for (const Case& c : cases) {
        for (const bool elsewhere : {false, true}) {
            if (elsewhere && !c.IntoAnotherFolder) {
                continue;
            }
            // A fresh sandbox for each run, so that nothing left by one case can hide or cause a
            // change in the next.
            TCliSandbox box;
            std::filesystem::copy_file(kFace, box.Work("face.ttf"));
            // This is no palette, so a build that read its inputs before checking the outputs
            // would give another message than the one expected.
            write(box.Work("game.bm"), "not read");
            // The first font's entry is in order. If it were built before the second is refused,
            // this text would be overwritten and the snapshots would differ.
            write(box.Work("first.sft"), "the old font");
            std::filesystem::create_directory(box.Home(".ssh"));
            // Through this link out/new/x.sft, which looks like a name inside the working folder,
            // would make a folder in .ssh.
            std::filesystem::create_directory_symlink(box.Home(".ssh"), box.Work("out"));
            std::string output = c.Output;
            // The home folder's path is known only at run time. substr(6) drops the opening quote,
            // HOME and the slash, so what is left of the first case is .ssh/authorized_keys with
            // its closing quote, put behind the real path.
            if (output.rfind("\"HOME", 0) == 0) {
                output = "\"" + box.Home("") + output.substr(6);
            }
            write(box.Work("set.json"),
                  R"({"format": "kerravel-recipe", "fonts": [
    {"template": "msgfont.sft", "output": "first.sft", "render": "mono", "font": {"file": "face.ttf", "size": 12}, "palette": "game.bm"},
    {"template": 0, "render": "mono", "font": {"file": "face.ttf", "size": 12}, "output": )" + output + "}]}");
            // Taken once the recipe and all inputs are in place, so that any difference afterwards
            // is the tool's doing. A folder "made" left by a refused build would show up too.
            const auto work = snapshot(box.Work());
            const auto home = snapshot(box.Home(""));
            QStringList arguments{"build", "set.json", "--json"};
            if (elsewhere) {
                arguments << "-o" << "made";
            }
            const auto result = box.Run(arguments);
            EXPECT_EQ(result.ExitCode, 1) << c.Output;
            EXPECT_EQ(result.Err, std::string("set.json, ") + c.Message + "\n") << c.Output;
            // A recipe refused as a whole gives no summary, even with --json.
            EXPECT_EQ(result.Out, "");
            EXPECT_TRUE(snapshot(box.Work()) == work) << c.Output << ": the folder changed";
            EXPECT_TRUE(snapshot(box.Home("")) == home) << c.Output << ": the home folder changed";
        }
    }
}

// Sub-folders are made as they always were; a link to a folder inside the output folder is fine.
TEST(CliBuild, ARecipeWithSubFoldersStillBuilds) {
    TCliSandbox box;
    std::filesystem::create_directories(box.Work("made/fonts"));
    // The link's target is relative and resolves from the folder the link is in, so made/inner
    // leads to made/fonts. The output ./inner/deep/er/am.sft is therefore expected at
    // made/fonts/deep/er/am.sft, still inside the output folder.
    std::filesystem::create_directory_symlink("fonts", box.Work("made/inner"));
    write(box.Work("set.json"), R"({"format": "kerravel-recipe", "fonts": [
    {"template": "msgfont.sft", "output": "fonts/sub/msg.sft", "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}},
    {"template": 0, "output": "./inner/deep/er/am.sft", "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}},
    {"template": 4, "output": "set.json", "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}}]})");
    const auto result = box.Run({"build", "set.json", "-o", "made"});
    EXPECT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("made/fonts/sub/msg.sft")));
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("made/fonts/deep/er/am.sft")));
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work("made/set.json"))) << "another file than the recipe";
    // rfind with position 0 matches only at the start of the text: the recipe still begins as it
    // was written, so the font called set.json did not replace it.
    EXPECT_EQ(contentOf(box.Work("set.json")).rfind("{\"format\"", 0), 0u);
}

// What a font's report says goes to standard error when it is a file too, each line naming its font.
TEST(CliBuild, WarningsArePrintedWhenStandardErrorIsAFile) {
    TCliSandbox box;
    write(box.Work("set.json"), R"({"format": "kerravel-recipe", "fonts": [
    {"template": "msgfont.sft", "render": "mono", "color": 0, "font": {"file": ")" + kFace + R"(", "size": 12}},
    {"template": 0, "render": "mono", "font": {"file": "/usr/share/fonts/opentype/font-awesome/FontAwesome.otf", "size": 12}},
    {"template": 4, "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}, "fitting": {"fitCells": true}}]})");
    // The log lies in the home folder, apart from the fonts in the working folder.
    const std::string log = box.Home("build.log");
    const auto result = box.Run({"build", "set.json", "--jobs", "1"}, QString(), testing::Q(log));
    EXPECT_EQ(result.ExitCode, 0);
    const std::string text = contentOf(log);
    EXPECT_NE(text.find("Warning: " + box.Work("msgfont.sft") + ": The glyphs are drawn in colour 0"), std::string::npos)
        << text;
    // When this warning is absent the position is npos, and a search from there finds nothing, so
    // the next check covers both. Starting here also keeps an earlier font's line from satisfying
    // it.
    const std::size_t missing = text.find("Warning: " + box.Work("amonums.sft") + ": ");
    EXPECT_NE(text.find("has no glyph for", missing), std::string::npos) << text;
    EXPECT_EQ(text.find("[1/3]"), std::string::npos) << "progress is for a terminal";
    // Template 4 gives this name when the entry has no output. Its fitCells and complete face
    // leave nothing to warn about.
    EXPECT_EQ(text.find(box.Work("helthnum.sft")), std::string::npos) << "a clean font says nothing";
}

// How a face was drawn, where Qt could not draw it exactly, is said for each font as `new` says it.
TEST(CliBuild, EachFontsNotesArePrintedWithItsName) {
    // Both entries use template 5, so each needs an output of its own to avoid the same file name.
    TCliSandbox box;
    write(box.Work("set.json"), R"({"format": "kerravel-recipe", "fonts": [
    {"template": 5, "output": "italic.sft", "font": {"file": "/usr/share/fonts/opentype/urw-base35/NimbusSans-Italic.otf", "size": 12}, "fitting": {"fitCells": true}},
    {"template": 5, "output": "plain.sft", "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}, "fitting": {"fitCells": true}}]})");
    const std::string log = box.Home("build.log");
    const auto result = box.Run({"build", "set.json", "--jobs", "1"}, QString(), testing::Q(log));
    EXPECT_EQ(result.ExitCode, 0);
    // The whole log is compared, so the second font, drawn with "mono", must add no line.
    EXPECT_EQ(contentOf(log), "Note: " + box.Work("italic.sft") +
                                  ": Qt cannot draw Nimbus Sans Italic exactly: drawn through FreeType, every covered "
                                  "pixel ink\n");
}

// A folder's name need not be UTF-8, and arguments reach the tool as bytes: what --json says of
// such a name is still UTF-8 JSON, each stray byte a replacement character.
TEST(CliBuild, TheSummaryOfFontsInAFolderNamedInAnotherEncodingIsUtf8Json) {
    TCliSandbox box;
    write(box.Work("set.json"), R"({"format": "kerravel-recipe", "fonts": [
    {"template": "msgfont.sft", "render": "mono", "font": {"file": ")" + kFace + R"(", "size": 12}}]})");
    // A lone byte E9 opens a three-byte sequence in UTF-8, and neither the end of the name nor a
    // slash can continue it, so the name is not valid UTF-8.
    const std::string folder = "caf\xE9";
    const std::string out = box.Home("summary.json");
    // Goes through the shell because the arguments of box.Run are QStrings, which hold text and
    // not bytes; here the byte E9 reaches the tool as it is. Standard error is dropped so that
    // only the summary is in the file.
    const std::string command = "cd '" + box.Work() + "' && '" + KERRAVEL_CLI_PATH + "' build set.json --json -o '" +
                                folder + "' >'" + out + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << contentOf(out);
    const std::string text = contentOf(out);
    // The doubled backslash looks for the escape itself, six ASCII characters in the raw JSON.
    // Only after parsing does it become the character U+FFFD that is checked further down.
    EXPECT_NE(text.find("caf\\ufffd/msgfont.sft"), std::string::npos) << text;
    QJsonParseError error{};
    const QJsonDocument summary = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text;
    EXPECT_TRUE(summary.object().value("fonts").toArray().at(0).toObject().value("file").toString().endsWith(
        QStringLiteral("caf\uFFFD/msgfont.sft")));
    // The replacement is made in the summary alone: on disk the folder keeps its byte E9.
    EXPECT_TRUE(std::filesystem::is_regular_file(box.Work(folder + "/msgfont.sft")));
}

}  // namespace
}  // namespace kerravel
