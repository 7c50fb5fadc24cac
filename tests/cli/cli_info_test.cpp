// kerravel-cli info, resave and templates, and how the tool answers help, version and bad usage.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "cli_test_support.h"
#include "kerravel_templates.h"
#include "lec_files.h"
#include "palette_fixtures.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

// Two tables (one reversed), a 16-bit image, an included palette, and magics that need escaping.
TBytes infoFixture(std::int32_t paletteIncluded) {
    // The font header takes 40 bytes: 4 of magic, five numbers and 16 zeros. In the magic, the
    // quote, the backslash and the control byte 0x01 each need a JSON escape. The three numbers
    // after the version are the gap, the space advance and the default character.
    TByteBuilder b;
    b.U8('S').U8('"').U8('\\').U8(0x01).I32(11).I32(-1).I32(3).I32(32).I32(2).Fill(16, 0);
    // Pairs of x and width: 0 and 4, 4 and 5, 9 and 6. The widths add up to 15, the width of the
    // first image.
    b.Table(48, 50, {0, 4, 4, 5, 9, 6});
    // First is one above last, so the table holds 8 - 9 + 1 = 0 characters and still has to be
    // listed.
    b.Table(9, 8, {});
    // Byte 0xE9 is not valid UTF-8 by itself, so the JSON has to carry it as the two bytes C3 A9.
    // The flags land at +12 of this header and the image count at +16.
    b.U8('B').U8(0xE9).U8(' ').U8('\n').I32(70).I32(0).I32(paletteIncluded).I32(2);
    // These numbers start at +20, which puts the transparent colour 250 at +28 and the depth at
    // +36. The 88 zeros run from +40 to the end of the 128-byte header, so the colour format
    // fields are zero too.
    b.I32(-4).I32(6).I32(250).I32(0).I32(16).Fill(88, 0);
    b.Image(15, 2, 2).Image(0, 0, 2);
    // Only bit 1 adds the palette: flags 2 and 3 do, 0, 1 and 4 do not. The fixture has to follow
    // the same rule as the reader, or the file would not match its header.
    if ((paletteIncluded & 2) != 0) {
        b.Palette(3);
    }
    return b.Data;
}

// The rest of the shape is the golden text below; here the palette's entries.
TEST(CliInfo, JsonCarriesAnIncludedPaletteEntryByEntry) {
    TCliSandbox box;
    WriteAll(box.Work("font.sft"), infoFixture(2));
    const auto result = box.Run({"info", "font.sft", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    QJsonParseError error{};
    const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out), &error).object();
    // A text that does not parse would give an empty object, and the checks below would then blame
    // single keys.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_EQ(root["image"].toObject()["paletteIncluded"].toInt(), 2);
    const QJsonArray palette = root["palette"].toArray();
    ASSERT_EQ(palette.size(), 256);
    const TBytes bytes = infoFixture(2);
    // The palette closes the file with 256 entries of 3 bytes, 768 in all. The expected values
    // come from the fixture's own bytes, so the test does not repeat how they are made.
    const std::size_t paletteAt = bytes.size() - 768;
    // Both ends and the middle show a shift or a wrong stride: entry 128 has to start at byte 3 *
    // 128 = 384 of the palette.
    for (int i : {0, 1, 128, 255}) {
        const QJsonArray entry = palette[i].toArray();
        ASSERT_EQ(entry.size(), 3);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(entry[c].toInt(), bytes[paletteAt + static_cast<std::size_t>(3 * i + c)]) << i << "," << c;
        }
    }
}

// The whole text, byte for byte: keys in their order, escapes, numbers, null.
TEST(CliInfo, JsonIsTheGoldenText) {
    TCliSandbox box;
    WriteAll(box.Work("font.sft"), infoFixture(0));
    const auto result = box.Run({"info", "font.sft", "--json"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The numbers after the version appear twice, as param1 to param3 and under their meanings
    // gap, space and defaultChar. The two bytes of the accented letter stand outside the raw
    // strings, since a raw string would keep \x as plain text.
    EXPECT_EQ(result.Out,
              R"({"file": "font.sft", "header": {"magic": "S\"\\\u0001", "version": 11, "param1": -1, )"
              R"("param2": 3, "param3": 32, "gap": -1, "space": 3, "defaultChar": 32, "numTables": 2}, )"
              R"("tables": [{"first": 48, "last": 50, "chars": [{"code": 48, "x": 0, "width": 4}, )"
              R"({"code": 49, "x": 4, "width": 5}, {"code": 50, "x": 9, "width": 6}]}, )"
              R"({"first": 9, "last": 8, "chars": []}], )"
              R"("image": {"magic": "B)" "\xC3\xA9" R"( \n", "bmParam": 70, "paletteIncluded": 0, "numImages": 2, )"
              R"("offsetX": -4, "offsetY": 6, "transparentColor": 250, "bitsPerPixel": 16}, )"
              R"("images": [{"width": 15, "height": 2}, {"width": 0, "height": 0}], "palette": null})"
              "\n");
}

// +12 is a set of flags: bit 1 says a palette follows.
TEST(CliInfo, PaletteIsNullUnlessBitOneOfTheFlagsIsSet) {
    TCliSandbox box;
    // 2 has bit 1 alone and 3 has bit 0 as well, so a test for equality with 2 would fail on the
    // second.
    for (std::int32_t flags : {2, 3}) {
        WriteAll(box.Work("font.sft"), infoFixture(flags));
        const auto result = box.Run({"info", "--json", "font.sft"});
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
        EXPECT_EQ(root["image"].toObject()["paletteIncluded"].toInt(), flags);
        ASSERT_EQ(root["palette"].toArray().size(), 256) << flags;
        EXPECT_NE(box.Run({"info", "font.sft"}).Out.find("Palette: included"), std::string::npos) << flags;
    }
    // 1 and 4 are not zero but lack bit 1, so a test for any flag at all would wrongly expect a
    // palette.
    for (std::int32_t included : {0, 1, 4}) {
        WriteAll(box.Work("font.sft"), infoFixture(included));
        const auto result = box.Run({"info", "--json", "font.sft"});
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(result.Out)).object();
        // Checked by itself to tell a key that is left out from one that holds something other
        // than null.
        EXPECT_TRUE(root.contains("palette"));
        EXPECT_TRUE(root["palette"].isNull()) << included;
    }
}

TEST(CliInfo, SummaryNamesHeadersTablesImagesAndPalette) {
    TCliSandbox box;
    WriteAll(box.Work("font.sft"), infoFixture(0));
    const auto result = box.Run({"info", "font.sft"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The text drawing block is one string with its line breaks, so its heading, order and
    // indentation are checked together. The other entries may stand anywhere in the listing.
    for (const char* line : {"Version: 11", "HeaderParam1: -1", "NumTables: 2",
                             "Text drawing\n  Gap: -1\n  Space advance: 3\n  Default character: 32\n", "Table 0: 48 to 50, 3 characters",
                             "Table 1: 9 to 8, 0 characters", "BitsPerPixel: 16", "TransparentColor: 250",
                             "Image 0: 15 x 2", "Image 1: 0 x 0", "Palette: not included"}) {
        EXPECT_NE(result.Out.find(line), std::string::npos) << line << "\n" << result.Out;
    }
    WriteAll(box.Work("font.sft"), infoFixture(2));
    EXPECT_NE(box.Run({"info", "font.sft"}).Out.find("Palette: included"), std::string::npos);
}

TEST(CliInfo, ListingThatCannotBeWrittenFails) {
    TCliSandbox box;
    WriteAll(box.Work("font.sft"), infoFixture(2));
    // The second argument sends standard output to /dev/full, a Linux device that fails writes
    // with "no space left". Output that is buffered may not fail before it is flushed, so the tool
    // must not report success until then.
    const auto result = box.Run({"info", "--json", "font.sft"}, "/dev/full");
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, "Disk full\n");
}

TEST(CliResave, WritesTheFontBackByteForByte) {
    TCliSandbox box;
    const TBytes original = infoFixture(2);
    TBytes withTrail = original;
    // 50 bytes that no header accounts for. The output is compared with the font without them, so
    // a resave drops what follows the font.
    withTrail.insert(withTrail.end(), 50, 0xAB);
    WriteAll(box.Work("in.sft"), withTrail);
    const auto result = box.Run({"resave", "in.sft", "out.sft"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // Warnings go to standard error and leave the exit code at 0. They follow from the fixture: 32
    // is outside 48 to 50 and the other table is empty, the fields from +40 are zero, flags 2 lack
    // bit 0, and 250 is 0x00FA.
    EXPECT_EQ(result.Out, "");
    // A 16-bit font with a default character in no table and no 16-bit header: warned of, kept as it is.
    EXPECT_EQ(result.Err, "Warning: The default character (font header +16) 32 is in no table: the games draw "
                          "nothing for a character the font lacks\n"
                          "Warning: The 16-bit colour format has 0/0/0 bits of red/green/blue (image header +40 to "
                          "+48): the games draw nothing unless it is 5/6/5 or 5/5/5\n"
                          "Warning: The image header's flags (+12) are 2, without bit 0: the games do not take +28 as "
                          "this 16-bit font's transparent colour, and draw its cells opaque\n"
                          "Warning: The strip's background (its most common pixel) is 0x04FD, not the transparent "
                          "colour (image header +28) 0x00FA: the games draw it round every character\n");
    EXPECT_EQ(ReadAll(box.Work("out.sft")), original);
}

// One failing command line. The rows share a single test body, so a new failure needs only a new
// row.
struct TFailureCase {
    const char* Name;
    // Runs before the folder is listed, so the files it makes do not count as written by the tool.
    std::function<void(const TCliSandbox&)> Prepare;
    QStringList Arguments;
    std::string Message;  // the whole of standard error
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const TFailureCase& c, std::ostream* os) { *os << c.Name; }

// Holds no state: the test body makes its own sandbox, so no row sees the files of another.
class CliFailureTest : public ::testing::TestWithParam<TFailureCase> {};

// A job that fails exits with 1, says why in the editor's words and writes nothing.
TEST_P(CliFailureTest, ExitsWithOneAndTheMessage) {
    const TFailureCase& c = GetParam();
    TCliSandbox box;
    c.Prepare(box);
    // Listed after the preparation and compared at the end, which catches an output or a temporary
    // file left behind by the failed job.
    const auto before = box.WorkEntries();
    const auto result = box.Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_EQ(result.Err, c.Message + "\n");
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(box.WorkEntries(), before);
}

// For rows whose input has to be missing or whose arguments alone cause the failure.
void nothing(const TCliSandbox&) {}

// A complete font that announces no images: 40 bytes of font header, 92 of table and 128 of image
// header, 260 in all. One row below changes its image count and counts on these sizes.
TBytes noImageFont() { return TByteBuilder().SFTHeader(1).FullTable(48, 58).BMHeader(0, 0, 8).Data; }

TBytes badPaintShop() {
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < 255; ++i) {
        text += "1 2 3\r\n";
    }
    text += "x 2 3\r\n";
    return TBytes(text.begin(), text.end());
}

// The last argument turns Name into the test's name, so one row can be run by itself with a
// filter. GoogleTest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Jobs, CliFailureTest,
    ::testing::Values(
        TFailureCase{"InfoMissingFile", nothing, {"info", "msgfont.sft"}, "Cannot open msgfont.sft"},
        TFailureCase{"InfoMissingFileInAFolder", nothing, {"info", "fonts/msgfont.sft", "--json"},
                     "Cannot open msgfont.sft"},
        TFailureCase{"InfoTruncated",
                     [](const TCliSandbox& box) {
                         // Without tables the image header follows the font header at once. It
                         // needs 128 bytes and finds 100, so the file ends at 40 + 100 = 140.
                         WriteAll(box.Work("cut.sft"), TByteBuilder().SFTHeader(0).Fill(100, 0).Data);
                     },
                     {"info", "cut.sft"},
                     "cut.sft ends after 140 bytes, inside the image header"},
        // A file of another kind says what it looks like; one that starts like a font was cut short.
        TFailureCase{"InfoOnAPaintShopPalette",
                     [](const TCliSandbox& box) { WriteAll(box.Work("game.pal"), badPaintShop()); },
                     {"info", "game.pal"},
                     "game.pal is not an SFT font: it starts with 'JASC-PAL\\r\\n0100\\r\\n256\\r\\n1 2 3\\r\\n1 2 '"},
        TFailureCase{"InfoOnAnImage",
                     [](const TCliSandbox& box) {
                         // The 8 bytes of the PNG signature, then 13 written low byte first, which
                         // the message shows as \r\x00\x00\x00, then IHDR. Printable bytes are
                         // quoted as they are and the others as escapes.
                         const TByteBuilder png =
                             TByteBuilder().U8(0x89).Text("PNG\r\n").U8(0x1A).Text("\n").I32(13).Text("IHDR");
                         WriteAll(box.Work("strip.png"), png.Data);
                     },
                     {"info", "--json", "strip.png"},
                     "strip.png is not an SFT font: it starts with '\\x89PNG\\r\\n\\x1A\\n\\r\\x00\\x00\\x00IHDR'"},
        TFailureCase{"InfoOnAFontCutInItsMagic",
                     [](const TCliSandbox& box) { WriteAll(box.Work("cut.sft"), TByteBuilder().Text("SFN").Data); },
                     {"info", "cut.sft"},
                     "cut.sft ends after 3 bytes, inside the font header"},
        TFailureCase{"InfoOnAnEmptyFile",
                     [](const TCliSandbox& box) { WriteAll(box.Work("empty.sft"), TBytes()); },
                     {"info", "empty.sft"},
                     "empty.sft ends after 0 bytes, inside the font header"},
        TFailureCase{"ResaveTruncated",
                     [](const TCliSandbox& box) { WriteAll(box.Work("cut.sft"), TByteBuilder().Fill(39, 0).Data); },
                     {"resave", "cut.sft", "out.sft"},
                     "cut.sft is not an SFT font: it starts with '\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00\\x00'"},
        TFailureCase{"ResaveImageCutOff",
                     [](const TCliSandbox& box) {
                         TBytes bytes = noImageFont();
                         // The image header starts at 40 + 92 = 132, and the count is 16 bytes
                         // into it. Numbers are stored low byte first, so setting one byte is
                         // enough. All the headers are whole, which places the error in the
                         // images.
                         bytes[40 + 92 + 16] = 1;  // NumImages 1, but the file ends there: a read error
                         WriteAll(box.Work("in.sft"), bytes);
                     },
                     {"resave", "in.sft", "out.sft"},
                     "in.sft ends after 260 bytes, inside the images"},
        TFailureCase{"ResaveImageThatCannotBeAllocated",
                     [](const TCliSandbox& box) {
                         // The image claims a size of -1 x 5, for which no buffer can be had. That
                         // has to end as a message and exit code 1, not as a crash.
                         WriteAll(box.Work("wide.sft"),
                                  TByteBuilder().SFTHeader(0).BMHeader(0, 1, 8).I32(-1).I32(5).Pattern(64, 0).Data);
                     },
                     {"resave", "wide.sft", "out.sft"},
                     "wide.sft: Out of memory"},
        TFailureCase{"ResaveIntoMissingFolder",
                     [](const TCliSandbox& box) { WriteAll(box.Work("in.sft"), infoFixture(0)); },
                     {"resave", "in.sft", "no/such/out.sft"},
                     "Cannot save out.sft: No such file or directory"},
        TFailureCase{"ExportWithoutImage",
                     [](const TCliSandbox& box) { WriteAll(box.Work("f.sft"), noImageFont()); },
                     {"export", "f.sft", "-o", "f.bmp"},
                     "Image index is out of bounds: 0"},
        TFailureCase{"ExportTwentyFourBits",
                     [](const TCliSandbox& box) {
                         // The font can be read, since the message is about its depth and not
                         // about a file cut short. The refusal belongs to the export.
                         WriteAll(box.Work("deep.sft"),
                                  TByteBuilder().SFTHeader(0).BMHeader(0, 1, 24).Image(2, 2, 1).Data);
                     },
                     {"export", "deep.sft", "-o", "deep.bmp"},
                     "deep.sft has 24 bits per pixel; only 8-bit and 16-bit fonts can be exported"},
        TFailureCase{"ExportEmptyImage",
                     [](const TCliSandbox& box) {
                         // A width of 0 with a height of 5 leaves no pixels. Such an image is
                         // legal in a font, as infoFixture shows, but it makes no picture.
                         WriteAll(box.Work("e.sft"), TByteBuilder().SFTHeader(0).BMHeader(0, 1, 8).Image(0, 5, 1).Data);
                     },
                     {"export", "e.sft", "-o", "e.bmp"},
                     "e.sft has an empty image 0 (0 x 5); there is nothing to export"},
        TFailureCase{"PaletteNotContained",
                     [](const TCliSandbox& box) {
                         // A well-formed header with flags 0, so what is missing is the palette
                         // and not part of the file.
                         WriteAll(box.Work("nopal.bm"), TByteBuilder().BMHeader(0, 0, 8).Data);
                     },
                     {"palette", "nopal.bm", "-o", "out.pal"},
                     "nopal.bm does not contain a palette"},
        TFailureCase{"FontPaletteNotContained",
                     [](const TCliSandbox& box) { WriteAll(box.Work("f.sft"), infoFixture(1)); },
                     {"export", "f.sft", "-o", "f.bmp", "--palette", "f.sft"},
                     "f.sft does not contain a palette"},
        TFailureCase{"PaletteBadColourLine",
                     [](const TCliSandbox& box) { WriteAll(box.Work("bad.pal"), badPaintShop()); },
                     {"palette", "bad.pal", "-o", "out.pal"},
                     "bad.pal, line 259: 'x' is not a valid integer value"},
        TFailureCase{"PaletteNotPaintShop",
                     [](const TCliSandbox& box) {
                         // Everything but the case of the first line is right, so the signature is
                         // compared with its case.
                         WriteAll(box.Work("lower.pal"), TByteBuilder().Text("jasc-pal\r\n0100\r\n256\r\n").Data);
                     },
                     {"palette", "lower.pal", "-o", "out.pal"},
                     "lower.pal is not a PaintShop palette"},
        TFailureCase{"PaletteLfOnlyWithoutColours",
                     [](const TCliSandbox& box) {
                         WriteAll(box.Work("lf.pal"), TByteBuilder().Text("JASC-PAL\n0100\n256\n").Data);
                     },
                     {"palette", "lf.pal", "-o", "out.pal"},
                     "lf.pal, line 4: '' is not a valid integer value"},
        TFailureCase{"PaletteUnknownKind",
                     [](const TCliSandbox& box) { WriteAll(box.Work("colours.txt"), TByteBuilder().Fill(900, 1).Data); },
                     {"palette", "colours.txt", "-o", "out.pal"},
                     "colours.txt is not a palette file (.cmp, .bm, .sft, .pal, .gpl, .act, .bmp or .png)"},
        TFailureCase{"PaletteGimpValueOutOfRange",
                     [](const TCliSandbox& box) {
                         WriteAll(box.Work("g.gpl"), TByteBuilder().Text("GIMP Palette\n#\n1 2 3\n4 5 300\n").Data);
                     },
                     {"palette", "g.gpl", "-o", "out.pal"},
                     "g.gpl, line 4: '300' is not a colour value from 0 to 255"},
        TFailureCase{"ExportPaletteOfATrueColourImage",
                     [](const TCliSandbox& box) {
                         // The font itself can be exported, so the failure can only come from the
                         // palette file. Colour type 2 is true colour in PNG, which gives no
                         // indexed palette to take.
                         WriteAll(box.Work("f.sft"), infoFixture(1));
                         WriteAll(box.Work("photo.png"), testing::PngHeader(2));
                     },
                     {"export", "f.sft", "-o", "f.bmp", "--palette", "photo.png"},
                     "photo.png is not an indexed PNG image (colour type 2)"},
        TFailureCase{"PaletteShortColormap",
                     [](const TCliSandbox& box) { WriteAll(box.Work("map.cmp"), TByteBuilder().Fill(17215, 1).Data); },
                     {"palette", "map.cmp", "-o", "out.pal"},
                     "map.cmp: Read beyond end of file"},
        TFailureCase{"NewWithUnknownPaletteKind", nothing, {"new", "0", "--palette", "x.gif"},
                     "x.gif is not a palette file (.cmp, .bm, .sft, .pal, .gpl, .act, .bmp or .png)"},
        TFailureCase{"NewWithMissingFontFile", nothing, {"new", "0", "--font-file", "gone.ttf"},
                     "Cannot open gone.ttf"},
        TFailureCase{"NewWithFontFileThatIsNoFont",
                     [](const TCliSandbox& box) { WriteAll(box.Work("junk.ttf"), TByteBuilder().Fill(64, 7).Data); },
                     {"new", "0", "--font-file", "junk.ttf"},
                     "junk.ttf is not a font file"}),
    [](const ::testing::TestParamInfo<TFailureCase>& row) { return std::string(row.param.Name); });

// One command line that is wrong in itself. These end in 2, where a job that was understood and
// then failed ends in 1.
struct TUsageCase {
    const char* Name;
    QStringList Arguments;
    std::string Message;  // the first line of standard error
    std::string Command;  // whose help the second line points to; empty for the tool's own
};

void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.Name; }

// Empty for the same reason as CliFailureTest: each row gets its sandbox in the test body.
class CliUsageTest : public ::testing::TestWithParam<TUsageCase> {};

// The message and one line that points to the help: the help itself would bury the message.
TEST_P(CliUsageTest, ExitsWithTwoTheMessageAndWhereTheHelpIs) {
    const TUsageCase& c = GetParam();
    // Nothing is put into the sandbox, although rows name files such as in.sft. The usage error
    // therefore has to be found before a file is opened, or the message would be about the file.
    TCliSandbox box;
    const auto result = box.Run(c.Arguments);
    EXPECT_EQ(result.ExitCode, 2);
    // An empty Command gives 'kerravel-cli --help', and "info" gives 'kerravel-cli info --help'.
    const std::string hint = "Try 'kerravel-cli " + (c.Command.empty() ? std::string() : c.Command + " ") + "--help'.";
    EXPECT_EQ(result.Err, c.Message + "\n" + hint + "\n");
    EXPECT_EQ(result.Out, "");
    EXPECT_TRUE(box.WorkEntries().empty());

    // The command the hint names answers it.
    QStringList help;
    // Left out for the tool's own help, since an empty string would be passed on as an argument.
    if (!c.Command.empty()) {
        help << Q(c.Command);
    }
    const auto answer = box.Run(help << "--help");
    EXPECT_EQ(answer.ExitCode, 0);
    EXPECT_EQ(answer.Out.rfind("Usage: kerravel-cli" + (c.Command.empty() ? std::string() : " " + c.Command), 0), 0u)
        << answer.Out;
}

// The numeric rows sit at or beyond the limits: template 15 is one past the last, colour 256 one
// past 255, size 0 one below 1. The template -1 needs the -- before it so that it is not read as
// an option, while a negative number after --color or --size is taken as the value.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliUsageTest,
    ::testing::Values(
        TUsageCase{"NoCommand", {}, "Missing command", ""},
        TUsageCase{"UnknownCommand", {"show", "x.sft"}, "Unknown command 'show'", ""},
        TUsageCase{"UnknownToolOption", {"--frobnicate"}, "Unknown option 'frobnicate'.", ""},
        TUsageCase{"UnknownCommandOption", {"info", "x.sft", "--xml"}, "Unknown option 'xml'.", "info"},
        TUsageCase{"MissingArgument", {"resave", "in.sft"}, "Missing argument", "resave"},
        TUsageCase{"ExtraArgument", {"templates", "all"}, "Unexpected argument 'all'", "templates"},
        TUsageCase{"MissingOptionValue", {"export", "f.sft", "-o"}, "Missing value after '-o'.", "export"},
        TUsageCase{"ExportWithoutOutput", {"export", "f.sft"}, "Missing option -o OUT", "export"},
        TUsageCase{"PaletteWithoutOutput", {"palette", "p.cmp"}, "Missing option -o OUT", "palette"},
        TUsageCase{"TemplateIndexTooLarge", {"new", "15"},
                   "Unknown template '15'; 'kerravel-cli templates' lists them", "new"},
        TUsageCase{"TemplateIndexNegative", {"new", "--", "-1"},
                   "Unknown template '-1'; 'kerravel-cli templates' lists them", "new"},
        TUsageCase{"TemplateNameUnknown", {"new", "bigfont.sft"},
                   "Unknown template 'bigfont.sft'; 'kerravel-cli templates' lists them", "new"},
        TUsageCase{"ColourTooLarge", {"new", "0", "--color", "256"},
                   "The colour must be a palette index from 0 to 255, not '256'", "new"},
        TUsageCase{"ColourNegative", {"new", "0", "--color", "-1"},
                   "The colour must be a palette index from 0 to 255, not '-1'", "new"},
        TUsageCase{"ColourNotANumber", {"new", "0", "--color", "red"},
                   "The colour must be a palette index from 0 to 255, not 'red'", "new"},
        TUsageCase{"SizeZero", {"new", "0", "--size", "0"},
                   "The size must be a whole number of points from 1 to 500, not '0'", "new"},
        TUsageCase{"SizeNegative", {"new", "0", "--size", "-8"},
                   "The size must be a whole number of points from 1 to 500, not '-8'", "new"},
        TUsageCase{"SizeNotANumber", {"new", "0", "--size", "big"},
                   "The size must be a whole number of points from 1 to 500, not 'big'", "new"},
        TUsageCase{"SizeFraction", {"new", "0", "--size", "8.5"},
                   "The size must be a whole number of points from 1 to 500, not '8.5'", "new"}),
    [](const ::testing::TestParamInfo<TUsageCase>& row) { return std::string(row.param.Name); });

TEST(CliHelp, ToolAndEveryCommandAnswerHelpAndVersion) {
    TCliSandbox box;
    // The empty entry stands for the tool without a command.
    for (const QString command : {"", "info", "resave", "templates", "new", "export", "palette"}) {
        for (const QString flag : {"--help", "-h"}) {
            QStringList arguments;
            if (!command.isEmpty()) {
                arguments << command;
            }
            arguments << flag;
            const auto help = box.Run(arguments);
            EXPECT_EQ(help.ExitCode, 0) << command.toStdString();
            const std::string usage =
                "Usage: kerravel-cli" + (command.isEmpty() ? std::string() : " " + command.toStdString());
            EXPECT_EQ(help.Out.rfind(usage, 0), 0u) << help.Out;
            EXPECT_NE(help.Out.find("--version"), std::string::npos);
            EXPECT_EQ(help.Err, "");
        }
        QStringList arguments;
        if (!command.isEmpty()) {
            arguments << command;
        }
        const auto version = box.Run(arguments << "--version");
        EXPECT_EQ(version.ExitCode, 0);
        // KERRAVEL_VERSION has to be a string literal, since the compiler joins it to its
        // neighbours. A command answers with the name and version of the tool, not with its own
        // name.
        EXPECT_EQ(version.Out, "kerravel-cli " KERRAVEL_VERSION "\n");
    }
    const auto tool = box.Run({"--help"});
    for (const char* command :
         {"info", "resave", "templates", "new", "add-chars", "remove-chars", "export", "palette"}) {
        // The two spaces before and the one after tie the match to a row of the listing, so a name
        // inside a longer word or a description does not count.
        EXPECT_NE(tool.Out.find(std::string("  ") + command + " "), std::string::npos) << command;
    }
    EXPECT_TRUE(box.WorkEntries().empty());
}

// Every row of the tool's listing must reach its command: the command's own help names it and
// opens with the description the listing shows.
TEST(CliHelp, EveryListedCommandDispatchesToItsOwnHelp) {
    TCliSandbox box;
    const auto tool = box.Run({"--help"});
    ASSERT_EQ(tool.ExitCode, 0) << tool.Err;
    const std::string heading = "\nCommands:\n";
    // The line break at the front makes the heading stand at the start of a line. It is also why
    // the first row begins right after the match.
    const std::size_t begin = tool.Out.find(heading);
    ASSERT_NE(begin, std::string::npos) << tool.Out;
    std::vector<std::string> names;
    std::size_t from = begin + heading.size();
    // Takes one line at a time and stops at the first empty one, where end equals from, or when no
    // line break is left. The listing thus has to be closed by an empty line or the end of the
    // text.
    for (std::size_t end; (end = tool.Out.find('\n', from)) != std::string::npos && end > from; from = end + 1) {
        const std::string row = tool.Out.substr(from, end - from);
        // Two spaces and a name padded to 14 put the description at column 16, so a row of 16
        // characters or fewer has none.
        ASSERT_GT(row.size(), 16u) << row;
        const std::string name = row.substr(2, row.find(' ', 2) - 2);
        const std::string description = row.substr(16);
        // Putting the row together again checks its columns exactly: "info" is followed by 10
        // spaces, "remove-chars" by 2. A name may have 14 characters at most, since the
        // subtraction is unsigned.
        EXPECT_EQ(row.substr(0, 2) + name + std::string(14 - name.size(), ' ') + description, row);
        names.push_back(name);

        const auto help = box.Run({Q(name), "--help"});
        EXPECT_EQ(help.ExitCode, 0) << name;
        EXPECT_EQ(help.Err, "") << name;
        const std::string usage = "Usage: kerravel-cli " + name;
        EXPECT_EQ(help.Out.rfind(usage, 0), 0u) << help.Out;
        // What follows the name has to be a space or a line break, so that the help of a command
        // whose name merely begins the same does not pass. The size is tested first to keep the
        // index in range.
        EXPECT_TRUE(help.Out.size() > usage.size() &&
                    (help.Out[usage.size()] == ' ' || help.Out[usage.size()] == '\n'))
            << help.Out;
        // The description is the second line of the help: from after the first line break up to
        // the next one.
        const std::size_t second = help.Out.find('\n') + 1;
        EXPECT_EQ(help.Out.substr(second, help.Out.find('\n', second) - second), description) << name;
    }
    // Fixes the commands and their order, and keeps the loop from passing on an empty listing. A
    // new command has to be added here.
    EXPECT_EQ(names, (std::vector<std::string>{"info", "resave", "set", "templates", "new", "add-chars", "remove-chars",
                                               "export", "import", "palette", "build", "sizes", "diff", "check",
                                               "sample"}));
    EXPECT_TRUE(box.WorkEntries().empty());
}

TEST(CliTemplates, OneLinePerTemplateWithIndexFileNameAndDescription) {
    TCliSandbox box;
    const auto result = box.Run({"templates"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Cuts the output at its line breaks. Text after the last break would not become a line, so
    // the check that from reached the end proves that the output closes with one.
    for (std::size_t end; (end = result.Out.find('\n', from)) != std::string::npos; from = end + 1) {
        lines.push_back(result.Out.substr(from, end - from));
    }
    EXPECT_EQ(from, result.Out.size());
    // Asserted, because the checks below index the lines, and the loop uses the same index for the
    // template table.
    ASSERT_EQ(lines.size(), 15u);
    // The index is right-aligned in two columns, which is why 0 and 5 have a leading space and 14
    // has none.
    EXPECT_EQ(lines[0], " 0  amonums.sft         Ammunition numbers  (16-bit: amonums16.sft, --bits 16)");
    EXPECT_EQ(lines[5], " 5  msgfont.sft         Message text  (16-bit: msgfont16.sft, --bits 16)");
    EXPECT_EQ(lines[14], "14  creditsmall.sft     Small credits");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TFontTemplate& row = FontTemplates()[i];
        // Templates 0 to 5, the HUD and message fonts, name their 16-bit variant after the description.
        const std::string deep = i <= 5 ? "  (16-bit: " + row.FileName16 + ", --bits 16)" : "";
        // The caption is cut at its separator, and what stands before it is the description.
        // Without a separator, find returns npos and substr keeps the whole caption.
        const std::string description = row.Caption.substr(0, row.Caption.find("   -   ")) + deep;
        // stoi skips the leading space and stops after the digits, so " 5  msgfont.sft" gives 5.
        EXPECT_EQ(std::stoi(lines[i]), static_cast<int>(i));
        EXPECT_NE(lines[i].find("  " + row.FileName + " "), std::string::npos) << lines[i];
        EXPECT_EQ(lines[i].substr(lines[i].size() - description.size()), description);
        // Holds in both directions: templates 0 to 5 have to mention the 16-bit variant, and the
        // others must not.
        EXPECT_EQ(lines[i].find("16-bit") != std::string::npos, i <= 5) << lines[i];
    }
}

}  // namespace
}  // namespace kerravel
