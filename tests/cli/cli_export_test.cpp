// kerravel-cli export and palette: the bytes of the BMP files and PaintShop palettes written.

#include <gtest/gtest.h>

#include "cli_test_support.h"
#include "kerravel_palette.h"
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

// Reads a little-endian number. Each byte is widened to an unsigned 32-bit value first, so that a
// top byte of 0x80 or more is not shifted into the sign of an int. The caller must make sure that
// four bytes are there.
std::uint32_t u32(const TBytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t u16(const TBytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); }

// Copies the bytes; the whole range must lie within b, as nothing here checks it.
TBytes slice(const TBytes& b, std::size_t at, std::size_t count) {
    return TBytes(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + count));
}

// A palette whose entries all differ from the built-in one.
TPalette testPalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The cast keeps the low 8 bits, so index 51 gives 256 and thus 0. Steps of 5 go through
        // all 256 byte values before repeating, and no two of the 256 colours are equal, so
        // swapped or shifted entries show up.
        palette[i] = static_cast<std::uint8_t>(i * 5 + 1);
    }
    return palette;
}

// An image file that holds no images: the header is followed at once by the 768 bytes of the
// palette.
TBytes paletteOnlyBM(const TPalette& palette) {
    return TByteBuilder().BMHeader(2, 0, 8).Append(TBytes(palette.begin(), palette.end())).Data;
}

TEST(CliExport, EightBitFontInTheBuiltInAndInAGivenPalette) {
    TCliSandbox box;
    const TBytes pixels = TByteBuilder().Pattern(10, 40).Data;  // 5 x 2
    WriteAll(box.Work("f.sft"),
             TByteBuilder().SFTHeader(1).FullTable(48, 49).BMHeader(0, 1, 8).I32(5).I32(2).Append(pixels).Data);
    WriteAll(box.Work("colours.bm"), paletteOnlyBM(testPalette()));

    // The same font is exported twice. Its pixels must come out alike both times, while the colour
    // table follows the palette given or the built-in one.
    for (const bool given : {false, true}) {
        QStringList arguments{"export", "f.sft", "-o", "f.bmp"};
        if (given) {
            arguments << "--palette" << "colours.bm";
        }
        const auto result = box.Run(arguments);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Out + result.Err, "");
        const TBytes bmp = ReadAll(box.Work("f.bmp"));
        // A BMP row is padded to a multiple of four bytes, so the 5 pixels take 8.
        const std::size_t stride = 8;
        // The pixels start at 1078: 14 bytes of file header, 40 of image header and 256 colours of
        // 4 bytes each.
        ASSERT_EQ(bmp.size(), 1078 + 2 * stride);
        EXPECT_EQ(bmp[0], 'B');
        EXPECT_EQ(bmp[1], 'M');
        // The standard header fields follow: file size at 2, start of the pixels at 10, header
        // size at 14, width at 18, height at 22, planes at 26, bits per pixel at 28 and
        // compression, 0 for none, at 30.
        EXPECT_EQ(u32(bmp, 2), bmp.size());
        EXPECT_EQ(u32(bmp, 10), 1078u);
        EXPECT_EQ(u32(bmp, 14), 40u);
        EXPECT_EQ(u32(bmp, 18), 5u);
        EXPECT_EQ(u32(bmp, 22), 2u);
        EXPECT_EQ(u16(bmp, 26), 1);
        EXPECT_EQ(u16(bmp, 28), 8);
        EXPECT_EQ(u32(bmp, 30), 0u);
        // One branch returns a palette by value, so the choice yields a temporary; binding it to a
        // const reference keeps it alive for the loop.
        const TPalette& colours = given ? testPalette() : DefaultPalette();
        for (std::size_t i = 0; i < 256; ++i) {
            // The table starts after the two headers, 14 + 40 bytes in. A BMP stores blue, green,
            // red and a reserved byte, while the palette holds red first, hence the reversed
            // indices. The fourth byte is not compared.
            const std::size_t at = 54 + 4 * i;
            ASSERT_EQ(slice(bmp, at, 3), (TBytes{colours[3 * i + 2], colours[3 * i + 1], colours[3 * i]})) << i;
        }
        // Rows bottom-up: image row 1 first.
        EXPECT_EQ(slice(bmp, 1078, 5), slice(pixels, 5, 5));
        EXPECT_EQ(slice(bmp, 1078 + stride, 5), slice(pixels, 0, 5));
    }
}

TEST(CliExport, SixteenBitFontHasMasksAndRowsAt66) {
    TCliSandbox box;
    // Three pixels for each of two rows. The first three are full red, green and blue in 5-6-5
    // form, the same values as the masks expected further down.
    const TBytes pixels = TByteBuilder().U16(0xF800).U16(0x07E0).U16(0x001F).U16(0xFFFF).U16(0x0001).U16(0x8000).Data;
    WriteAll(box.Work("deep.sft"), TByteBuilder().SFTHeader(0).BMHeader(0, 1, 16).I32(3).I32(2).Append(pixels).Data);
    const auto result = box.Run({"export", "deep.sft", "--output", "deep.bmp"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const TBytes bmp = ReadAll(box.Work("deep.bmp"));
    const std::size_t stride = 8;  // 6 bytes padded to 8
    // There is no colour table at this depth; three masks of 4 bytes follow the headers instead,
    // so the pixels start at 54 + 12 = 66.
    ASSERT_EQ(bmp.size(), 66 + 2 * stride);
    EXPECT_EQ(u16(bmp, 0), 0x4D42);
    EXPECT_EQ(u32(bmp, 2), bmp.size());
    EXPECT_EQ(u32(bmp, 10), 66u);
    EXPECT_EQ(u32(bmp, 14), 40u);
    EXPECT_EQ(u32(bmp, 18), 3u);
    EXPECT_EQ(u32(bmp, 22), 2u);
    EXPECT_EQ(u16(bmp, 28), 16);
    // Compression 3 says that masks give the place of each colour. Without it a reader would take
    // 16-bit pixels as 5-5-5 and show wrong colours.
    EXPECT_EQ(u32(bmp, 30), 3u);
    EXPECT_EQ(u32(bmp, 54), 0xF800u);
    EXPECT_EQ(u32(bmp, 58), 0x07E0u);
    EXPECT_EQ(u32(bmp, 62), 0x001Fu);
    // A row is 6 bytes of pixels, so the second image row starts at byte 6 of the source and comes
    // first in the file.
    EXPECT_EQ(slice(bmp, 66, 6), slice(pixels, 6, 6));
    EXPECT_EQ(slice(bmp, 66 + stride, 6), slice(pixels, 0, 6));
}

TEST(CliExport, FontMadeByNewExports) {
    TCliSandbox box;
    // No output name is given, so the font is saved under the template's own name, which the next
    // steps open.
    ASSERT_EQ(box.Run({"new", "0", "--font-file", KERRAVEL_TEST_FONT, "--size", "12"}).ExitCode, 0);
    const auto font = TSFTFile::CreateFromFile(box.Work("amonums.sft"));
    const auto result = box.Run({"export", "amonums.sft", "-o", "amonums.bmp"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const TBytes bmp = ReadAll(box.Work("amonums.bmp"));
    // The view's pixels belong to the font, which has to stay alive until the last comparison.
    const TBMImageView strip = font->Images.Get(0);
    EXPECT_EQ(static_cast<std::int32_t>(u32(bmp, 18)), strip.Width);
    EXPECT_EQ(static_cast<std::int32_t>(u32(bmp, 22)), strip.Height);
    // Rounds the width up to a multiple of four: 10 becomes 12, and 12 stays 12.
    const std::size_t stride = (static_cast<std::size_t>(strip.Width) + 3) / 4 * 4;
    EXPECT_EQ(bmp.size(), 1078 + stride * static_cast<std::size_t>(strip.Height));
    // The top row is stored last.
    EXPECT_EQ(slice(bmp, 1078 + stride * static_cast<std::size_t>(strip.Height - 1), static_cast<std::size_t>(strip.Width)),
              TBytes(strip.Pixels.begin(), strip.Pixels.begin() + strip.Width));
}

// One kind of palette source: Build turns the test colours into the bytes of that kind, which are
// then saved as File. A smaller Count changes both the note expected and the colours expected
// back.
struct TPaletteSourceCase {
    const char* Name;
    const char* File;
    std::function<TBytes(const TPalette&)> Build;
    int Count = 256;  // the colours the source holds; fewer are noted on standard error
};

// GoogleTest finds this by its name and the type of the argument, and uses it in place of a dump
// of the struct's bytes.
void PrintTo(const TPaletteSourceCase& c, std::ostream* os) { *os << c.Name; }

// Carries nothing but the parameter; each case makes its own sandbox in the test body, so two
// cases may use the same file name.
class CliPaletteTest : public ::testing::TestWithParam<TPaletteSourceCase> {};

TEST_P(CliPaletteTest, WrittenPaletteLoadsBackToTheSameColours) {
    const TPaletteSourceCase& c = GetParam();
    TCliSandbox box;
    const TPalette colours = testPalette();
    WriteAll(box.Work(c.File), c.Build(colours));
    const auto result = box.Run({"palette", c.File, "-o", "out.pal"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    // A full source must be read without a word. One of 16 colours gives a note that entries 16 to
    // 255 are black.
    EXPECT_EQ(result.Err, c.Count == 256 ? std::string()
                                         : "Note: " + std::string(c.File) + " holds " + std::to_string(c.Count) +
                                               " colours; entries " + std::to_string(c.Count) + " to 255 are black\n");
    const TBytes written = ReadAll(box.Work("out.pal"));
    EXPECT_EQ(std::string(written.begin(), written.begin() + 10), "JASC-PAL\r\n");
    // Starts from the built-in palette, which differs from the test colours, so a load that
    // reported success but stored nothing would be caught.
    TPalette loaded = DefaultPalette();
    ASSERT_TRUE(LoadPaletteFile(box.Work("out.pal"), loaded).Loaded);
    // Only the colours the source held can come back, so the comparison is with the test palette
    // cut to its first Count entries.
    EXPECT_EQ(loaded, testing::FirstColours(colours, c.Count));
}

TBytes paintShopText(const TPalette& colours) {
    // Values beyond a byte, hexadecimal and negative values: the reader keeps their low 8 bits.
    static const char* digits = "0123456789abcdef";
    // The second line, normally a version, is arbitrary text here: the reader must not depend on
    // it.
    std::string text = "JASC-PAL\r\nanything\r\n256\r\n";
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t green = colours[3 * i + 1];
        // Each colour uses three notations. The first one, 1, 6, 11, is written as "257 $06 -245",
        // and the low 8 bits of 257 and -245 are 1 and 11 again.
        text += std::to_string(colours[3 * i] + 256) + " $" + digits[green >> 4] + digits[green & 15] + " " +
                std::to_string(static_cast<int>(colours[3 * i + 2]) - 256) + "\r\n";
    }
    return TBytes(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CliPaletteTest,
    ::testing::Values(
        TPaletteSourceCase{"Colormap", "map.cmp",
                           [](const TPalette& p) {
                               // The palette lies after the first 64 bytes and is followed by a
                               // long table that must be ignored, so taking the first or the last
                               // 768 bytes would give wrong colours.
                               return TByteBuilder()
                                   .Fill(64, 0)
                                   .Append(TBytes(p.begin(), p.end()))
                                   .Pattern(64 * 256, 1)
                                   .Data;
                           }},
        TPaletteSourceCase{"Image", "IMAGE.BM", paletteOnlyBM},
        TPaletteSourceCase{"Font", "font.sft",
                           [](const TPalette& p) {
                               // Here the palette comes after the image data, so the reader has to
                               // get past the image's size and pixels to reach it.
                               return TByteBuilder()
                                   .SFTHeader(0)
                                   .BMHeader(2, 1, 8)
                                   .Image(2, 2, 1)
                                   .Append(TBytes(p.begin(), p.end()))
                                   .Data;
                           }},
        TPaletteSourceCase{"PaintShop", "in.pal", paintShopText},
        TPaletteSourceCase{"PaintShopLfOnlyOfSixteen", "sixteen.pal",
                           [](const TPalette& p) { return testing::Bytes(testing::PaintShopText(p, 16, "\n")); }, 16},
        TPaletteSourceCase{"RawPal", "raw.pal", [](const TPalette& p) { return TBytes(p.begin(), p.end()); }},
        TPaletteSourceCase{"Gimp", "colours.gpl",
                           [](const TPalette& p) { return testing::Bytes(testing::GimpText(p)); }},
        TPaletteSourceCase{"GimpOfSixteen", "sixteen.gpl",
                           [](const TPalette& p) { return testing::Bytes(testing::GimpText(p, 16)); }, 16},
        TPaletteSourceCase{"Photoshop", "colours.act",
                           [](const TPalette& p) { return testing::PhotoshopTable(p, 256); }},
        TPaletteSourceCase{"Bitmap", "picture.bmp", [](const TPalette& p) { return testing::WindowsBitmap(p, 8); }},
        TPaletteSourceCase{"BitmapOfSixteen", "picture.bmp",
                           [](const TPalette& p) { return testing::WindowsBitmap(p, 4); }, 16},
        TPaletteSourceCase{"Png", "picture.png", [](const TPalette& p) { return testing::PngImage(p); }},
        TPaletteSourceCase{"PngOfTwenty", "picture.png", [](const TPalette& p) { return testing::PngImage(p, 20); },
                           20}),
    [](const ::testing::TestParamInfo<TPaletteSourceCase>& row) { return std::string(row.param.Name); });

TEST(CliPalette, ASourceOfFewerColoursIsNotedByEachCommandThatReadsOne) {
    TCliSandbox box;
    const TPalette sixteen = testing::FirstColours(testPalette(), 16);
    // The image is given the full test palette but told to hold 16 colours, which must match the
    // sixteen that were cut from it above.
    WriteAll(box.Work("sixteen.png"), testing::PngImage(testPalette(), 16));
    const std::string note = "Note: sixteen.png holds 16 colours; entries 16 to 255 are black\n";

    WriteAll(box.Work("f.sft"), TByteBuilder().SFTHeader(1).FullTable(48, 49).BMHeader(0, 1, 8).Image(5, 2, 1).Data);
    auto result = box.Run({"export", "f.sft", "-o", "f.bmp", "--palette", "sixteen.png"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Out, "");
    EXPECT_EQ(result.Err, note);
    const TBytes bmp = ReadAll(box.Work("f.bmp"));
    // A file that is too short stops the test here, since the slices below would otherwise read
    // past its end.
    ASSERT_GE(bmp.size(), 54u + 1024u);
    // Goes through all 256 entries and not just the 16 of the source, so the rest is checked to be
    // black as the note says.
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(slice(bmp, 54 + 4 * i, 3), (TBytes{sixteen[3 * i + 2], sixteen[3 * i + 1], sixteen[3 * i]})) << i;
    }

    result = box.Run({"new", "4", "--font-file", KERRAVEL_TEST_FONT, "--size", "9", "--color", "7", "-o", "out.sft",
                      "--palette", "sixteen.png", "--include-palette"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // Only the start is compared, since this command may have more to say after the note.
    EXPECT_EQ(result.Err.substr(0, note.size()), note);
    // With --include-palette the colours go into the font itself, so they are read back from the
    // saved file and not from a picture.
    EXPECT_EQ(TSFTFile::CreateFromFile(box.Work("out.sft"))->Palette, sixteen);
}

}  // namespace
}  // namespace kerravel

namespace kerravel {
namespace {

// A save replaces the target under its own name only: every command that writes says what the
// file's other names keep, and leaves them as they were.
TEST(CliHardLinks, EverySaveTellsThatTheOtherNamesKeepTheEarlierContent) {
    // One command that writes a file named "out", with the word that opens its message.
    struct TCase {
        const char* Name;
        QStringList Arguments;
        const char* Prefix;  // how the command tells it
    };
    // Making a font reports this as a warning, while the other commands call it a note. The
    // command "new" is run twice, with its usual rendering and with mono, so that both ways of
    // making a font are covered.
    const std::vector<TCase> cases = {
        {"resave", {"resave", "f.sft", "out"}, "Note: "},
        {"export", {"export", "f.sft", "-o", "out"}, "Note: "},
        {"palette", {"palette", "colours.bm", "-o", "out"}, "Note: "},
        {"remove-chars", {"remove-chars", "f.sft", "--codes", "49", "-o", "out"}, "Note: "},
        {"sample", {"sample", "f.sft", "--text", "01", "-o", "out"}, "Note: "},
        {"new qt", {"new", "0", "--font-file", KERRAVEL_TEST_FONT, "--size", "8", "-o", "out"}, "Warning: "},
        {"new mono", {"new", "0", "--font-file", KERRAVEL_TEST_FONT, "--size", "8", "--render", "mono", "-o", "out"},
         "Warning: "},
    };
    for (const TCase& c : cases) {
        // A fresh sandbox for each case, so "out" has exactly one other name and the count in the
        // message is known.
        TCliSandbox box;
        const TBytes pixels = TByteBuilder().Pattern(10, 40).Data;  // 5 x 2
        WriteAll(box.Work("f.sft"),
                 TByteBuilder().SFTHeader(1).FullTable(48, 49).BMHeader(0, 1, 8).I32(5).I32(2).Append(pixels).Data);
        WriteAll(box.Work("colours.bm"), paletteOnlyBM(testPalette()));
        const TBytes earlier{'o', 'l', 'd'};
        WriteAll(box.Work("out"), earlier);
        // Both names now lead to the same stored content. Writing into the file in place would
        // change "kept" as well, whereas putting a new file under the name "out" leaves it alone.
        std::filesystem::create_hard_link(box.Work("out"), box.Work("kept"));
        const auto result = box.Run(c.Arguments);
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Err;
        EXPECT_NE(result.Err.find(std::string(c.Prefix) +
                                  "out had 1 other name (a hard link): it keeps the earlier content"),
                  std::string::npos)
            << c.Name << ": " << result.Err;
        // The two checks belong together: "kept" shows that the earlier content survived, and
        // "out" shows that the command really saved something.
        EXPECT_EQ(ReadAll(box.Work("kept")), earlier) << c.Name;
        EXPECT_NE(ReadAll(box.Work("out")), earlier) << c.Name;

        // A file of one name says nothing of it.
        const auto again = box.Run(c.Arguments);
        // The first run left "out" as a new file with no second name, so the same command run
        // again has no link to report.
        ASSERT_EQ(again.ExitCode, 0) << c.Name << ": " << again.Err;
        EXPECT_EQ(again.Err.find("hard link"), std::string::npos) << c.Name << ": " << again.Err;
    }
}

}  // namespace
}  // namespace kerravel
