// kerravel-cli check, and what the commands that write fonts do about what the games trip over:
// resave warns (--strict fails), remove-chars keeps the last character and the default character.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_test_support.h"
#include "kerravel_characters.h"
#include "lec_files.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TCliSandbox;
using testing::WriteAll;

// Codes 65 and 66, two pixels wide each, in a strip of 4 x 2; the default character is `defaultCode`.
testing::TBytes checkFixture(std::int32_t defaultCode, std::int32_t stripWidth = 4) {
    // 'A' takes columns 0 and 1, 'B' columns 2 and 3, which fills the default strip exactly. A
    // default code of 65 or 66 is found in the table; any other, such as 63, gives a font with
    // just that one problem.
    return TByteBuilder()
        .SFTHeader(1, 0, 8, defaultCode)
        .Table(65, 66, {0, 2, 2, 2})
        .BMHeader(0, 1, 8)
        .Image(stripWidth, 2, 1)
        .Data;
}

// Used only where a font is made by `new`; the other tests build theirs byte by byte and need no
// face.
const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

// Text that is not a JSON object gives an empty object here, so the checks on its contents fail
// instead of the parsing. The order of keys is lost as well, which is why it is tested on the text
// itself.
QJsonObject jsonOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

// 0 means that nothing was found, 1 that some font has a problem, and 2 that the command could not
// do its work. 2 wins over 1 when both apply. At the end /dev/full stands in for standard output
// because every write to it fails.
TEST(CliCheck, ExitStatusSaysWhatWasFound) {
    TCliSandbox box;
    WriteAll(box.Work("clean.sft"), checkFixture(65));
    WriteAll(box.Work("lost.sft"), checkFixture(63));
    // The header promises one table but only three bytes follow it. The message counts 43 bytes in
    // all, 40 of them the header.
    WriteAll(box.Work("short.sft"), TByteBuilder().SFTHeader(1).Fill(3, 0).Data);
    const struct {
        QStringList Fonts;
        int ExitCode;
        std::string Out;
    } cases[] = {
        {{"clean.sft"}, 0, "clean.sft: nothing a game trips over\n"},
        {{"clean.sft", "lost.sft"},
         1,
         "clean.sft: nothing a game trips over\nlost.sft: 1 problem a game trips over\n  The default character (font "
         "header +16) 63 ? is in no table: the games draw nothing for a character the font lacks\n"},
        {{"lost.sft", "short.sft"},
         2,
         "lost.sft: 1 problem a game trips over\n  The default character (font header +16) 63 ? is in no table: the "
         "games draw nothing for a character the font lacks\n"},
    };
    for (const auto& c : cases) {
        const auto result = box.Run(QStringList{"check"} << c.Fonts);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << c.Fonts.join(' ').toStdString();
        // A font that cannot be read does not hide the others: the findings of lost.sft are still
        // listed, and short.sft appears on standard error alone.
        EXPECT_EQ(result.Out, c.Out);
        EXPECT_EQ(result.Err, c.ExitCode == 2 ? "short.sft ends after 43 bytes, inside table 0\n" : "");
    }
    // Missing fonts are a usage error, as for every command.
    const auto none = box.Run({"check"});
    EXPECT_EQ(none.ExitCode, 2);
    // Tests only how the text begins; what follows the first line is left open.
    EXPECT_EQ(none.Err.rfind("Missing argument\n", 0), 0U) << none.Err;
    // A listing that does not reach its reader fails too, never as "something found".
    EXPECT_EQ(box.Run({"check", "clean.sft"}, "/dev/full").ExitCode, 2);
}

// One run over a clean font, a font with two problems, one without tables and one that is no font
// at all, so that every kind of entry stands in the same listing.
TEST(CliCheck, JsonNamesEveryFindingItsCodesAndTheUnreadableFonts) {
    TCliSandbox box;
    WriteAll(box.Work("clean.sft"), checkFixture(65));
    // A cell beyond the strip, a code in two tables and no table at all, in two fonts.
    WriteAll(box.Work("bad.sft"), TByteBuilder()
                                      .SFTHeader(2, 0, 8, 65)
                                      .Table(65, 66, {0, 2, 2, 3})
                                      .Table(66, 66, {0, 1})
                                      .BMHeader(0, 1, 8)
                                      .Image(4, 2, 1)
                                      .Data);
    WriteAll(box.Work("empty.sft"), TByteBuilder().SFTHeader(0, 0, 8, 0).BMHeader(0, 1, 8).Image(4, 2, 1).Data);
    WriteAll(box.Work("text.sft"), TByteBuilder().Text("hello, world").Data);
    const auto result = box.Run({"check", "--json", "clean.sft", "bad.sft", "empty.sft", "text.sft"});
    // text.sft alone makes it 2; the findings in the other fonts would give 1.
    EXPECT_EQ(result.ExitCode, 2);
    // The unreadable font is reported on standard error too, besides its entry in the JSON.
    EXPECT_EQ(result.Err, "text.sft is not an SFT font: it starts with 'hello, world'\n");
    // Keys in this order.
    std::size_t at = 0;
    // Each search starts at the previous match, so the keys must follow one another. The first
    // "findings" belongs to clean.sft; the second is looked for after "error", which only the last
    // font has, and so is the total at the end.
    for (const char* key : {"\"fonts\"", "\"file\"", "\"findings\"", "\"kind\"", "\"message\"", "\"codes\"",
                            "\"error\"", "\"findings\"", "\"unreadable\""}) {
        at = result.Out.find(key, at);
        ASSERT_NE(at, std::string::npos) << key << "\n" << result.Out;
    }
    const QJsonObject root = jsonOf(result.Out);
    const QJsonArray fonts = root["fonts"].toArray();
    // An assertion, because the entries are reached by index from here on, in the order of the
    // command line.
    ASSERT_EQ(fonts.size(), 4);
    EXPECT_EQ(fonts[0].toObject()["file"].toString(), "clean.sft");
    EXPECT_TRUE(fonts[0].toObject()["findings"].toArray().isEmpty());
    const QJsonArray bad = fonts[1].toObject()["findings"].toArray();
    ASSERT_EQ(bad.size(), 2);
    // 'B' starts at column 2 and is 3 wide, so it ends at 5 in a strip of 4.
    EXPECT_EQ(bad[0].toObject()["kind"].toString(), "cell-beyond-strip");
    EXPECT_EQ(bad[0].toObject()["codes"].toArray(), QJsonArray({66}));
    EXPECT_EQ(bad[0].toObject()["message"].toString(),
              "The cells of 1 character reach beyond the strip (4 pixels wide): 66 B");
    // 66 is the last code of the first table and the only one of the second. The same code may
    // thus appear in two findings of different kinds.
    EXPECT_EQ(bad[1].toObject()["kind"].toString(), "code-in-two-tables");
    EXPECT_EQ(bad[1].toObject()["codes"].toArray(), QJsonArray({66}));
    const QJsonArray empty = fonts[2].toObject()["findings"].toArray();
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].toObject()["kind"].toString(), "no-table");
    EXPECT_TRUE(empty[0].toObject()["codes"].toArray().isEmpty());
    // An unreadable font has "error" instead of "findings", so that a reader cannot take it for a
    // font without problems.
    EXPECT_FALSE(fonts[3].toObject().contains("findings"));
    EXPECT_EQ(fonts[3].toObject()["error"].toString(), "text.sft is not an SFT font: it starts with 'hello, world'");
    // The sum over all fonts: none in clean.sft, two in bad.sft and one in empty.sft. The
    // unreadable font is counted apart.
    EXPECT_EQ(root["findings"].toInt(), 3);
    EXPECT_EQ(root["unreadable"].toInt(), 1);
}

// Saves a clean font and one without tables. Without --strict a problem is only a warning and the
// file is written; with it the same problem stops the command before the output appears.
TEST(CliCheck, ResaveWarnsAndStrictWritesNothing) {
    TCliSandbox box;
    WriteAll(box.Work("clean.sft"), checkFixture(65));
    const auto clean = box.Run({"resave", "--strict", "clean.sft", "out.sft"});
    ASSERT_EQ(clean.ExitCode, 0) << clean.Err;
    // Both streams are joined, so a single comparison shows that a clean font passes without a
    // word.
    EXPECT_EQ(clean.Out + clean.Err, "");
    EXPECT_EQ(ReadAll(box.Work("out.sft")), checkFixture(65));

    // A font that already has no table is warned of too, and kept byte for byte.
    const testing::TBytes empty = TByteBuilder().SFTHeader(0, 0, 8, 0).BMHeader(0, 1, 8).Image(4, 2, 1).Data;
    WriteAll(box.Work("empty.sft"), empty);
    // The same sentence is expected in both runs, after "Warning: " in the first and on a line of
    // its own in the second.
    const std::string warning = "The font has no character table: the games always read one, and crash on it";
    const auto warned = box.Run({"resave", "empty.sft", "again.sft"});
    ASSERT_EQ(warned.ExitCode, 0) << warned.Err;
    EXPECT_EQ(warned.Err, "Warning: " + warning + "\n");
    EXPECT_EQ(ReadAll(box.Work("again.sft")), empty);

    // The option stands after the file names here and before them above: both places must work.
    // The refusal names the output file, not the input.
    const auto strict = box.Run({"resave", "empty.sft", "strict.sft", "--strict"});
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_EQ(strict.Err, "Not written: a game trips over strict.sft (--strict)\n" + warning + "\n");
    EXPECT_FALSE(std::filesystem::exists(box.Work("strict.sft")));
}

TEST(CliCheck, RemoveCharsKeepsTheLastAndTheDefaultCharacter) {
    TCliSandbox box;
    WriteAll(box.Work("in.sft"), checkFixture(65));
    // Asks for both characters of the font, one of them the default. The refusal is about the last
    // character, and --force does not lift it, unlike the one for the default character below.
    const auto last = box.Run({"remove-chars", "in.sft", "--codes", "65-66", "-o", "out.sft", "--force"});
    EXPECT_EQ(last.ExitCode, 1);
    EXPECT_EQ(last.Err, std::string(kLastCharacterText) + "\n");
    EXPECT_FALSE(std::filesystem::exists(box.Work("out.sft")));

    const auto asked = box.Run({"remove-chars", "in.sft", "--codes", "65", "-o", "out.sft"});
    EXPECT_EQ(asked.ExitCode, 1);
    EXPECT_EQ(asked.Err,
              "Character 65 A is the font's default character (font header +16): the games draw it for every "
              "character the font lacks, and without it draw nothing there (--force removes it all the same)\n");
    EXPECT_FALSE(std::filesystem::exists(box.Work("out.sft")));

    // The header still names 65 as the default after its cell is gone, which is what the warning
    // reports.
    const auto forced = box.Run({"remove-chars", "in.sft", "--codes", "65", "-o", "out.sft", "--force"});
    ASSERT_EQ(forced.ExitCode, 0) << forced.Err;
    // Done, and what it costs the games said once more.
    EXPECT_EQ(forced.Err, "Warning: The default character (font header +16) 65 A is in no table: the games draw "
                          "nothing for a character the font lacks\n");
    const auto out = TSFTFile::CreateFromFile(box.Work("out.sft"));
    // The table shrinks from 65-66 to 66 alone.
    ASSERT_EQ(out->Tables.Count(), 1);
    EXPECT_EQ(out->Tables.Get(0).FirstChar, 66);

    // 66 is neither the default nor the last character, so it goes without --force and without a
    // warning.
    const auto other = box.Run({"remove-chars", "in.sft", "--codes", "66", "-o", "other.sft"});
    ASSERT_EQ(other.ExitCode, 0) << other.Err;
    EXPECT_EQ(other.Err, "");
}

// A message font at 150 points is wider than the games' 3D renderers take: `new` says so, in the
// Qt-free front and in the whole tool, and --strict writes nothing.
TEST(CliCheck, NewWarnsOfWhatTheGamesTripOverAndStrictFails) {
    TCliSandbox box;
    for (const char* render : {"mono", "qt"}) {
        SCOPED_TRACE(render);
        const QStringList make = {"new", "5", "--font-file", kFont, "--size", "150", "--render", render};
        // `make` is copied first, as << appends to the list it is used on and the strict run needs
        // the arguments unchanged.
        const auto warned = box.Run(QStringList(make) << "-o" << "wide.sft");
        ASSERT_EQ(warned.ExitCode, 0) << warned.Err;
        const auto font = TSFTFile::CreateFromFile(box.Work("wide.sft"));
        // The width depends on the face and the renderer, so it is read from the written font and
        // not fixed in the test.
        const std::string width = std::to_string(font->Images.Get(0).Width);
        const std::string line = "The strip is " + width +
                                 " pixels wide: the games' 3D renderers upload it as one texture, at most 8192 wide";
        // Searched for and not compared whole, so other warnings may stand beside it.
        EXPECT_NE(warned.Err.find("Warning: " + line + "\n"), std::string::npos) << warned.Err;
        // `check` must find fault with the very file that `new` warned of.
        EXPECT_EQ(box.Run({"check", "wide.sft"}).ExitCode, 1);

        const auto strict = box.Run(QStringList(make) << "-o" << "strict.sft" << "--strict");
        EXPECT_EQ(strict.ExitCode, 1);
        EXPECT_NE(strict.Err.find(line), std::string::npos) << strict.Err;
        EXPECT_FALSE(std::filesystem::exists(box.Work("strict.sft")));
    }
}

}  // namespace
}  // namespace kerravel
