// kerravel-cli import and diff: an edited strip coming back into a font, and two fonts compared.

#include <gtest/gtest.h>

#include <QImage>

#include "cli_test_support.h"
#include "kerravel_json_reader.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

// Codes 48 and 49 in cells of 2 and 3 pixels, the strip 5 x 2 at that depth with these pixels.
TBytes stripFont(std::int32_t bitsPerPixel, const TBytes& pixels) {
    // The table's numbers go in pairs of x and width: 48 starts at 0 and is 2 wide, 49 starts at 2
    // and is 3 wide, which makes the strip 5 wide. The pixels go in as given, so their length has
    // to fit the depth: 10 bytes at 8 bits, 20 at 16.
    return TByteBuilder()
        .SFTHeader(1)
        .Table(48, 49, {0, 2, 2, 3})
        .BMHeader(0, 1, bitsPerPixel)
        .I32(5)
        .I32(2)
        .Append(pixels)
        .Data;
}

// The strip holds 5 x 2 = 10 pixels, at one byte each or two.
TBytes patternPixels(std::int32_t bitsPerPixel) {
    return TByteBuilder().Pattern(bitsPerPixel == 16 ? 20 : 10, 40).Data;
}

// Entries that all differ from each other, as a BM file that holds only a palette.
TBytes distinctPaletteBM() {
    TByteBuilder bm;
    // Flags 2 announce a palette, and the image count of 0 leaves nothing else to read.
    bm.BMHeader(2, 0, 8);
    for (int i = 0; i < 256; ++i) {
        // Entry 10 is (10, 245, 5). The first byte alone tells the entries apart, so a colour
        // leads back to one index.
        bm.U8(static_cast<std::uint8_t>(i)).U8(static_cast<std::uint8_t>(255 - i)).U8(static_cast<std::uint8_t>(i / 2));
    }
    return bm.Data;
}

TEST(CliImport, AnExportFollowedByAnImportGivesTheSameBytes) {
    for (const int bits : {8, 16}) {
        TCliSandbox box;
        WriteAll(box.Work("f.sft"), stripFont(bits, patternPixels(bits)));
        // Same shape as f.sft but all zero, so the pixels that match afterwards can only have come
        // from the picture.
        WriteAll(box.Work("blank.sft"), stripFont(bits, TBytes(bits == 16 ? 20 : 10, 0)));
        WriteAll(box.Work("colours.bm"), distinctPaletteBM());
        const auto exported = box.Run({"export", "f.sft", "-o", "f.bmp", "--palette", "colours.bm"});
        ASSERT_EQ(exported.ExitCode, 0) << exported.Err;

        // No palette is given here, unlike for the RGB copy further down.
        const auto imported = box.Run({"import", "blank.sft", "f.bmp", "-o", "out.sft"});
        ASSERT_EQ(imported.ExitCode, 0) << imported.Err;
        // Joining both streams checks in one go that a successful import prints nothing.
        EXPECT_EQ(imported.Out + imported.Err, "");
        EXPECT_EQ(ReadAll(box.Work("out.sft")), ReadAll(box.Work("f.sft"))) << bits;

        // The picture saved again in RGB by some other program: its colours lead back to the indices.
        QImage rgb(Q(box.Work("f.bmp")));
        // At 8 bits the conversion drops the indices and keeps colours alone. PNG is lossless, so
        // those colours reach the import unchanged.
        ASSERT_TRUE(rgb.convertToFormat(QImage::Format_RGB32).save(Q(box.Work("rgb.png"))));
        const auto fromRgb = box.Run({"import", "blank.sft", "rgb.png", "-o", "rgb.sft", "--palette", "colours.bm"});
        ASSERT_EQ(fromRgb.ExitCode, 0) << fromRgb.Err;
        EXPECT_EQ(ReadAll(box.Work("rgb.sft")), ReadAll(box.Work("f.sft"))) << bits;
    }
}

TEST(CliImport, AnImageThatDoesNotFitIsRefusedAndNothingIsWritten) {
    TCliSandbox box;
    WriteAll(box.Work("f.sft"), stripFont(8, patternPixels(8)));
    // One column too wide and the right height, so the width alone is at fault. An indexed image
    // needs an entry for the index it is filled with, hence the colour count of 1.
    QImage wide(6, 2, QImage::Format_Indexed8);
    wide.setColorCount(1);
    wide.fill(0);
    ASSERT_TRUE(wide.save(Q(box.Work("wide.png"))));
    QImage strange(5, 2, QImage::Format_RGB32);
    strange.fill(qRgb(1, 2, 3));
    // The last of the 10 pixels turns black, a colour the palette has, which leaves the 9 that the
    // message counts. It lists the first five, here the whole top row.
    strange.setPixel(4, 1, qRgb(0, 0, 0));
    ASSERT_TRUE(strange.save(Q(box.Work("strange.bmp"))));
    // The name says PNG and the content does not, so the refusal has to come from the bytes.
    WriteAll(box.Work("notes.png"), TByteBuilder().Text("no picture").Data);
    // Taken once the inputs are in place, so a difference later is the tool's doing.
    const auto before = box.WorkEntries();

    struct Case {
        QStringList Arguments;
        int Exit;
        std::string Message;
    };
    const Case cases[] = {
        {{"import", "f.sft", "wide.png", "-o", "out.sft"}, 1,
         "The image is 6 x 2 pixels; the glyph strip of this font is 5 x 2\n"},
        {{"import", "f.sft", "strange.bmp", "-o", "out.sft"}, 1,
         "The image has 9 pixels in colours the palette does not have; the first at (0, 0) #010203, (1, 0) #010203, "
         "(2, 0) #010203, (3, 0) #010203, (4, 0) #010203\n"},
        {{"import", "f.sft", "notes.png", "-o", "out.sft"}, 1, "notes.png is neither a BMP nor a PNG image\n"},
        {{"import", "f.sft", "gone.png", "-o", "out.sft"}, 1, "Cannot open gone.png\n"},
    };
    for (const Case& c : cases) {
        const auto result = box.Run(c.Arguments);
        EXPECT_EQ(result.ExitCode, c.Exit) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(result.Err, c.Message);
        EXPECT_EQ(box.WorkEntries(), before);
    }
    // The same wide.png would end in 1 if it were looked at. Exit code 2 shows that the missing
    // option is found first.
    const auto usage = box.Run({"import", "f.sft", "wide.png"});
    EXPECT_EQ(usage.ExitCode, 2);
    EXPECT_EQ(usage.Err, "Missing option -o OUT\nTry 'kerravel-cli import --help'.\n");
    const auto help = box.Run({"import", "--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // rfind with position 0 matches at the start and nowhere else, so this means "starts with".
    EXPECT_EQ(help.Out.rfind("Usage: kerravel-cli import [options] FONT IMAGE", 0), 0u) << help.Out;
}

TBytes reorderedFont() {
    // The same two characters and the space, tables the other way round, the strip laid out to match.
    const TBytes pixels = patternPixels(8);
    // The strip is stored row by row, so the extra column goes in once per row: 9 and pixels 0 to
    // 4, then 9 and pixels 5 to 9. The space thus takes x 0, and the two digits move one to the
    // right, to 1 and 3.
    TBytes strip;
    for (int y = 0; y < 2; ++y) {
        strip.push_back(9);
        for (int x = 0; x < 5; ++x) {
            strip.push_back(pixels[static_cast<std::size_t>(y * 5 + x)]);
        }
    }
    return TByteBuilder()
        .SFTHeader(2)
        .Table(32, 32, {0, 1})
        .Table(48, 49, {1, 2, 3, 3})
        .BMHeader(0, 1, 8)
        .I32(6)
        .I32(2)
        .Append(strip)
        .Data;
}

TBytes withSpace() {
    const TBytes pixels = patternPixels(8);
    // Here the column of the space closes each row, at x 5. The file therefore ends with pixel 9,
    // the last of '1', and then the 9 of the space; the changed font below relies on that.
    TBytes strip;
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            strip.push_back(pixels[static_cast<std::size_t>(y * 5 + x)]);
        }
        strip.push_back(9);
    }
    return TByteBuilder()
        .SFTHeader(2)
        .Table(48, 49, {0, 2, 2, 3})
        .Table(32, 32, {5, 1})
        .BMHeader(0, 1, 8)
        .I32(6)
        .I32(2)
        .Append(strip)
        .Data;
}

TEST(CliDiff, IdenticalReorderedAndChangedFonts) {
    TCliSandbox box;
    WriteAll(box.Work("a.sft"), withSpace());
    WriteAll(box.Work("same.sft"), withSpace());
    WriteAll(box.Work("reordered.sft"), reorderedFont());
    TBytes changed = withSpace();
    changed[changed.size() - 2] = 0;  // the last pixel of '1'
    WriteAll(box.Work("changed.sft"), changed);

    // The exit codes are those of diff(1): 0 for the same, 1 for a difference, 2 for trouble.
    const auto same = box.Run({"diff", "a.sft", "same.sft"});
    EXPECT_EQ(same.ExitCode, 0) << same.Err;
    EXPECT_EQ(same.Out,
              "A: a.sft\nB: same.sft\nHeader fields: the same\nTables: the same, 48-49, 32-32\nStrip: 6 x 2\n"
              "Characters: 3, 0 differ\nThe fonts are the same.\n");

    // Characters are matched by code and not by position, so none differs although their x values
    // do. The order of the tables still counts as a difference and gives exit code 1.
    const auto reordered = box.Run({"diff", "a.sft", "reordered.sft"});
    EXPECT_EQ(reordered.ExitCode, 1) << reordered.Err;
    EXPECT_EQ(reordered.Out,
              "A: a.sft\nB: reordered.sft\nHeader fields: the same\nTables: A 48-49, 32-32; B 32-32, 48-49\n"
              "Strip: 6 x 2\nCharacters: 3, 0 differ\nThe fonts differ.\n");

    // '1' is 3 x 2 with no zero pixel, so its ink is 6, and clearing one pixel leaves 5.
    const auto pixel = box.Run({"diff", "a.sft", "changed.sft"});
    EXPECT_EQ(pixel.ExitCode, 1) << pixel.Err;
    EXPECT_NE(pixel.Out.find("Characters: 3, 1 differs\n  49 1: width 3, 1 pixel differs, ink 6 -> 5\n"),
              std::string::npos)
        << pixel.Out;

    const auto json = box.Run({"diff", "a.sft", "changed.sft", "--json"});
    EXPECT_EQ(json.ExitCode, 1) << json.Err;
    const nlohmann::ordered_json parsed = ParseJson(json.Out);
    EXPECT_FALSE(parsed.at("identical").get<bool>());
    const nlohmann::ordered_json& differing = parsed.at("characters").at("differing");
    // Asserted, because the lines below read the first entry.
    ASSERT_EQ(differing.size(), 1u);
    EXPECT_EQ(differing[0].at("code"), 49);
    EXPECT_EQ(differing[0].at("pixelsDiffering"), 1);
    EXPECT_TRUE(ParseJson(box.Run({"diff", "a.sft", "same.sft", "--json"}).Out).at("identical").get<bool>());

    // A font that cannot be read is no answer: 2, as diff(1) gives it.
    const auto missing = box.Run({"diff", "a.sft", "gone.sft"});
    EXPECT_EQ(missing.ExitCode, 2);
    EXPECT_EQ(missing.Err, "Cannot open gone.sft\n");
    EXPECT_EQ(missing.Out, "");
}

TEST(CliDiff, CharactersAreNamedInTheCodePageAsked) {
    TCliSandbox box;
    // One character, code 192, 2 pixels wide and 1 high. Pixels 5, 5 against 5, 0 give the ink 2
    // -> 1 in the lines below.
    const auto font = [](std::uint8_t last) {
        return TByteBuilder().SFTHeader(1).Table(192, 192, {0, 2}).BMHeader(0, 1, 8).I32(2).I32(1).Append({5, last}).Data;
    };
    WriteAll(box.Work("a.sft"), font(5));
    WriteAll(box.Work("b.sft"), font(0));
    // Byte 192 is a Latin A with grave by default, the Cyrillic A in 1251 and the Cyrillic Er in
    // ISO 8859-5, each expected as UTF-8. Only the name changes; the comparison stays the same.
    const struct {
        std::vector<QString> Extra;
        const char* Line;
    } cases[] = {
        {{}, "  192 \xC3\x80: width 2, 1 pixel differs, ink 2 -> 1\n"},
        {{"--codepage", "1251"}, "  192 \xD0\x90: width 2, 1 pixel differs, ink 2 -> 1\n"},
        {{"--codepage", "iso8859-5"}, "  192 \xD0\xA0: width 2, 1 pixel differs, ink 2 -> 1\n"},
    };
    for (const auto& c : cases) {
        QStringList arguments{"diff", "a.sft", "b.sft"};
        for (const QString& extra : c.Extra) {
            arguments << extra;
        }
        const auto result = box.Run(arguments);
        EXPECT_EQ(result.ExitCode, 1) << result.Err;
        EXPECT_NE(result.Out.find(c.Line), std::string::npos) << result.Out;
    }
    // A code page the tool does not know is trouble, not a difference, so the code is 2, and the
    // message has to name it.
    const auto unknown = box.Run({"diff", "a.sft", "b.sft", "--codepage", "1255"});
    EXPECT_EQ(unknown.ExitCode, 2);
    EXPECT_NE(unknown.Err.find("1255"), std::string::npos) << unknown.Err;
}

}  // namespace
}  // namespace kerravel
