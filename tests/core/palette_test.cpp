/*
 * Checks how 256-colour palettes are read from files of several kinds and written as PaintShop
 * text, along with the fixed default palette and the integer conversion that the colour lines
 * depend on. Most tests build the bytes of a file in memory, write them into a temporary directory
 * and load them over a marker palette, so that an untouched palette can be told from one that was
 * filled with black. A load ends in one of three ways: loaded, perhaps with a notice about missing
 * colours; not loaded, with a message; or an exception. The large tables hold one row per file and
 * feed parameterised tests, which also check that a refused file leaves the palette as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kerravel_palette.h"
#include "lec_errors.h"
#include "lec_io.h"
#include "lec_test_support.h"
#include "palette_fixtures.h"

using kerravel::TPalette;
using kerravel::testing::TTempDir;

namespace {

// Binary mode keeps line ends and control bytes exactly as the test built them on any platform,
// and writing by size keeps zero bytes inside the string. The stream closes when the function
// returns, so the contents are flushed before a loader opens the path.
std::string writeFile(const TTempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path().string() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Read in binary as well, so the CR LF pairs that the saving test compares arrive unchanged.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Packs the three bytes of entry i as 0xRRGGBB: bytes 1, 2, 3 become 0x010203. The index has to
// lie from 0 to 255, since the array is not checked.
std::uint32_t entry(const TPalette& palette, int i) {
    const auto at = static_cast<std::size_t>(i) * 3;
    return (static_cast<std::uint32_t>(palette[at]) << 16) | (static_cast<std::uint32_t>(palette[at + 1]) << 8) |
           palette[at + 2];
}

// A palette whose entries all differ from anything the tests load.
TPalette markerPalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The bytes run 1, 8, 15 and so on, wrapping at 256. Neighbouring bytes differ, so no
        // entry is black; entry 255 is 236, 243, 250, which lets a test see whether a loader
        // really blackened it.
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return palette;
}

// A PaintShop file: the three header lines, then the colour lines, each ended by `eol`.
std::string paintShop(const std::vector<std::string>& colourLines, const std::string& eol = "\r\n",
                      const std::string& first = "JASC-PAL", const std::string& third = "256") {
    // With the default line end the first line takes 10 characters, and helpers below insert at
    // offsets 10 and 12 to reach the second line. Changing the header text here moves those
    // places.
    std::string text = first + eol + "0100" + eol + third + eol;
    for (const auto& line : colourLines) {
        text += line + eol;
    }
    return text;
}

// 256 colour lines of "i 255-i i/2", with `line` standing in for entry `at`.
std::vector<std::string> colourLines(int count = 256, int at = -1, const std::string& line = std::string()) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        // The three values differ for nearly every entry, which shows up swapped channels or
        // shifted lines: entry 0 is 0 255 0, entry 200 is 200 55 100 and entry 255 is 255 0 127,
        // or 0xFF007F. With the default `at` of -1 no line is replaced.
        lines.push_back(i == at ? line : std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string(i / 2));
    }
    return lines;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TEST(DefaultPalette, HoldsTheFixedEntries) {
    const TPalette& p = kerravel::DefaultPalette();
    EXPECT_EQ(entry(p, 0), 0x000000u);
    const std::uint32_t greens[] = {0x00FF00, 0x00CB00, 0x009B00, 0x006B00, 0x003B00};
    const std::uint32_t reds[] = {0xFF0000, 0xCB0000, 0x9B0000, 0x6B0000, 0x3B0000};
    // The greens fill entries 1 to 5 and the reds entries 6 to 10, in the same five steps of
    // brightness.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(entry(p, 1 + i), greens[i]) << i;
        EXPECT_EQ(entry(p, 6 + i), reds[i]) << i;
    }
    EXPECT_EQ(entry(p, 16), 0xFFFFFFu);
    EXPECT_EQ(entry(p, 31), 0x0000FFu);
    EXPECT_EQ(entry(p, 32), 0xFDFDFDu);
    EXPECT_EQ(entry(p, 63), 0x000000u);
    EXPECT_EQ(entry(p, 255), 0xFFFFFFu);
}

TEST(DefaultPalette, GreyRampFallsAndOnlyItsEndAndEntryZeroAreBlack) {
    const TPalette& p = kerravel::DefaultPalette();
    for (int i = 32; i < 64; ++i) {
        const std::uint32_t e = entry(p, i);
        // Multiplying the lowest byte by 0x010101 repeats it in all three channels, so 0xFD gives
        // 0xFDFDFD. The comparison holds only when red, green and blue are equal.
        EXPECT_EQ(e, (e & 0xFF) * 0x010101u) << "not grey at " << i;
        if (i > 32) {
            EXPECT_LT(e & 0xFF, entry(p, i - 1) & 0xFF) << "not falling at " << i;
        }
    }
    for (int i = 1; i < 256; ++i) {
        // Entry 63 is the dark end of the ramp and is expected to be black; the loop starts at 1
        // because entry 0 is black too.
        if (i != 63) {
            EXPECT_NE(entry(p, i), 0u) << "black entry " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct IntCase {
    // When valid is false the value is ignored, and the text is expected back inside the error
    // message.
    const char* text;
    bool valid;
    std::int32_t value;
};

class StrToIntTable : public ::testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTable, ConvertsOrNamesTheText) {
    const IntCase c = GetParam();
    if (c.valid) {
        EXPECT_EQ(kerravel::StrToInt(c.text), c.value) << c.text;
    } else {
        try {
            (void)kerravel::StrToInt(c.text);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const kerravel::EConvertError& e) {
            // The text is quoted as it was given, blanks included, so the empty text reads as ''
            // in the message.
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, QuotesAtMostFortyCharactersOfTheText) {
    // Quoted holds the quotation marks as well, because the dots that mark a shortened text stand
    // inside them.
    struct TCase {
        std::string Text;
        std::string Quoted;
    };
    // Forty is the longest text quoted whole. The rows below lie on both sides of it: 41
    // characters are cut to 40 and dots, while 39 digits and an x make exactly 40 and stay whole.
    const std::string forty(40, '7');
    // U+00E9 is two bytes in UTF-8 and counts as one character.
    std::string accents;
    // Makes 45 characters in 90 bytes. Cut after 40 characters, 80 bytes remain; a limit counted
    // in bytes would stop after 20 characters.
    for (int i = 0; i < 45; ++i) {
        accents += "\xC3\xA9";
    }
    for (const TCase& c : {TCase{forty + "x", "'" + forty + "...'"}, TCase{"x" + forty, "'x" + forty.substr(1) + "...'"},
                           TCase{std::string(39, '1') + "x", "'" + std::string(39, '1') + "x'"},
                           TCase{accents, "'" + accents.substr(0, 80) + "...'"}}) {
        try {
            (void)kerravel::StrToInt(c.Text);
            ADD_FAILURE() << "accepted " << c.Text;
        } catch (const kerravel::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.Quoted + " is not a valid integer value");
        }
    }
}

// Spaces before a number are skipped, but a tab or a space after it is refused. Decimal texts have
// to fit a signed 32-bit integer. A dollar sign starts hexadecimal digits that fill 32 bits, so
// $FFFFFFFF is -1 while $100000000 is too large; leading zeros do not count against the size, as
// $000000001 shows. A sign and a dollar sign cannot be combined in either order.
INSTANTIATE_TEST_SUITE_P(
    Texts, StrToIntTable,
    ::testing::Values(IntCase{"0", true, 0}, IntCase{"255", true, 255}, IntCase{"   42", true, 42},
                      IntCase{"+7", true, 7}, IntCase{"-1", true, -1}, IntCase{"  -300", true, -300},
                      IntCase{"$ff", true, 255}, IntCase{"$FF", true, 255}, IntCase{"  $10", true, 16},
                      IntCase{"$FFFFFFFF", true, -1}, IntCase{"$000000001", true, 1},
                      IntCase{"2147483647", true, 2147483647}, IntCase{"-2147483648", true, INT32_MIN},
                      IntCase{"2147483648", false, 0}, IntCase{"-2147483649", false, 0},
                      IntCase{"$100000000", false, 0}, IntCase{"1 ", false, 0}, IntCase{"", false, 0},
                      IntCase{"   ", false, 0}, IntCase{"$", false, 0}, IntCase{"+", false, 0},
                      IntCase{"-", false, 0}, IntCase{"0x10", false, 0}, IntCase{"-$10", false, 0},
                      IntCase{"$-1", false, 0}, IntCase{"1.5", false, 0}, IntCase{"\t1", false, 0},
                      IntCase{"+-1", false, 0}, IntCase{"12a", false, 0}, IntCase{"$fg", false, 0}));

// ---------------------------------------------------------------------------------------------

struct PalCase {
    // Becomes part of the test's name, so it has to be unique in the table and made of letters,
    // digits and underscores, as googletest requires.
    const char* name;
    std::string content;
    // Expected outcome: an error text (thrown), a message (not loaded), or loaded.
    std::string error;
    // With both error and message empty the file is expected to load. The error is checked first,
    // so a row sets at most one of the two.
    std::string message;
    // One entry to look at after a successful load, as 0xRRGGBB. Rows that are refused leave both
    // fields at their defaults.
    int entryIndex = 0;
    std::uint32_t entryValue = 0;
    // A file of fewer than 256 colours loads with this notice, entry 255 black.
    std::string notice = std::string();
};

class PaintShopTable : public ::testing::TestWithParam<PalCase> {};

// Checks one file against its row. The error branch returns early, since a throwing load gives no
// result to compare; the other branch covers both a load and a refusal by message.
TEST_P(PaintShopTable, LoadsOrLeavesThePaletteAsItWas) {
    const PalCase& c = GetParam();
    TTempDir dir;
    const std::string path = writeFile(dir, "colours.pal", c.content);
    // A copy is kept so that every way of failing can be compared with the palette as it was
    // before the call, not only with the entry a row names.
    const TPalette before = markerPalette();
    TPalette palette = before;
    if (!c.error.empty()) {
        try {
            (void)kerravel::LoadPALPalette(path, palette);
            ADD_FAILURE() << "no error";
        } catch (const kerravel::EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
        EXPECT_EQ(palette, before);
        return;
    }
    const auto result = kerravel::LoadPALPalette(path, palette);
    EXPECT_EQ(result.Message, c.message);
    // Ties the two fields together: a PaintShop file that was not loaded has to say why, and one
    // that was loaded has no message.
    EXPECT_EQ(result.Loaded, c.message.empty());
    EXPECT_EQ(result.Notice, c.notice);
    if (result.Loaded) {
        EXPECT_EQ(entry(palette, c.entryIndex), c.entryValue);
        if (c.notice.empty()) {
            // Entry 200 is the same in the rows of 256 colours, so it shows that the lines after a
            // special entry 3 still landed in their places.
            EXPECT_EQ(entry(palette, 200), (200u << 16) | (55u << 8) | 100u);
        } else {
            // The marker palette has a colour here, so black proves that the loader wrote the
            // entries the file does not hold.
            EXPECT_EQ(entry(palette, 255), 0u);
        }
    } else {
        EXPECT_EQ(palette, before);
    }
}

namespace {
// The conversion error's text, after the place it names.
std::string atLine(int line, const std::string& text) {
    // The file name is the one the table test writes, so a row that uses this text depends on that
    // name.
    return "colours.pal, line " + std::to_string(line) + ": '" + text + "' is not a valid integer value";
}
// UTF-8's byte-order mark.
const char* const kMark = "\xEF\xBB\xBF";
// Colour line 4 + i holds entry i.
const std::string kInvalidEmpty = atLine(7, "");
// Given when the first line is wrong, which is checked before the rest; the text after it gives a
// third line that is no count from 1 to 256.
const std::string kNotPaintShop = "colours.pal is not a PaintShop palette";
const std::string kNot256 = "colours.pal is not a 256-color PaintShop palette";

// Ctrl-Z ends the text, and what follows is the start of another palette, which would be taken for
// colour lines if reading went on. After 100 colours the next line, number 104, is therefore empty
// and fails; after 256 the palette is complete and loads.
std::string withCtrlZAfter(int lines) {
    std::string text = paintShop(colourLines(lines));
    text += '\x1a';
    text += paintShop(colourLines()).substr(0, 200);
    return text;
}

// The extra lines come after the 256 colours the header announces. They are no valid colours, so
// the file loads only if reading stops at the count.
std::string longTail() {
    std::string text = paintShop(colourLines());
    for (int i = 0; i < 5000; ++i) {
        text += "garbage that is never read\r\n";
    }
    return text;
}

std::string longSecondLine() {
    std::string text = paintShop(colourLines());
    // Offset 10 is the start of the second line. In a file with CR LF line ends a single LF is
    // text, so the two added here do not end the line, and it stays far over the limit of 4096
    // characters.
    text.insert(10, std::string(200000, 'c') + "\n\n");
    return text;
}

std::string ctrlZInSecondLine() {
    std::string text = paintShop(colourLines());
    // Offset 12 lies in the middle of "0100". The text ends there, so the third line with the
    // count is missing and the file is refused as not being of 256 colours.
    text.insert(12, "\x1a");
    return text;
}

// A colour line whose blue value is `count` bytes that are no digits.
std::string badBlueOf(std::size_t count) {
    return paintShop(colourLines(256, 3, "1 2 " + std::string(count, 'q')));
}

std::string withoutTheLastCharacter(std::string text) {
    // Needs a text that is not empty. With LF line ends it removes the whole last line end; with
    // CR LF it would leave the CR behind.
    text.pop_back();
    return text;
}

// LF line ends from the first line on, CR LF ones later.
std::string lfThenCrLf() {
    // The end of the first line settles how the file is split. As that is a single LF, later lines
    // end at LF too, and a CR before it is dropped as a blank at the line's end.
    std::string text = "JASC-PAL\n0100\r\n256\n";
    for (const auto& line : colourLines()) {
        // Lines whose red value begins with 1 get CR LF. The row that uses this file looks at
        // entry 1, "1 254 0", which is one of them, and expects 0x01FE00.
        text += line + (line[0] == '1' ? "\r\n" : "\n");
    }
    return text;
}

std::vector<std::string> paddedBlue() {
    auto lines = colourLines();
    for (auto& line : lines) {
        const auto second = line.rfind(' ');
        // Adds 40 spaces just before the blue value, about 10,000 bytes over the whole file. Blue
        // is the one value that may have extra spaces in front, so the palette has to come out
        // unchanged.
        line.insert(second + 1, 40, ' ');
    }
    return lines;
}
}  // namespace

// Red ends at the first space and green at the second; blue is the rest of the line. So "1  2 3"
// has an empty green, "1 2  3" is fine because the conversion skips leading spaces, and "1 2 3 4"
// fails on the blue text "3 4". Of each value only the low eight bits are kept: "300 -1 $10" gives
// 0x2C, 0xFF and 0x10. Blanks at the end of a line are dropped, header lines included. A file that
// holds fewer lines than its count fails at the first missing one, as an empty value.
INSTANTIATE_TEST_SUITE_P(
    Files, PaintShopTable,
    ::testing::Values(
        PalCase{"Plain", paintShop(colourLines(256, 3, "255 0 0")), "", "", 3, 0xFF0000},
        PalCase{"LowBitsAndHex", paintShop(colourLines(256, 3, "300 -1 $10")), "", "", 3, 0x2CFF10},
        PalCase{"TwoSpacesBeforeBlue", paintShop(colourLines(256, 3, "1 2  3")), "", "", 3, 0x010203},
        PalCase{"TwoSpacesBeforeGreen", paintShop(colourLines(256, 3, "1  2 3")), kInvalidEmpty, ""},
        PalCase{"FourthValue", paintShop(colourLines(256, 3, "1 2 3 4")), atLine(7, "3 4"), ""},
        PalCase{"TrailingSpace", paintShop(colourLines(256, 3, "1 2 3 ")), "", "", 3, 0x010203},
        PalCase{"TrailingTabsAndSpaces", paintShop(colourLines(256, 3, "1 2 3\t \t")), "", "", 3, 0x010203},
        // The header lines too.
        PalCase{"BlanksAfterEveryLine", paintShop(colourLines(), " \t\r\n"), "", "", 255, 0xFF007F},
        PalCase{"LeadingSpaceLeavesRedEmpty", paintShop(colourLines(256, 3, " 1 2 3")), kInvalidEmpty, ""},
        PalCase{"OneValue", paintShop(colourLines(256, 3, "7")), kInvalidEmpty, ""},
        PalCase{"TwoValues", paintShop(colourLines(256, 3, "7 8")), kInvalidEmpty, ""},
        PalCase{"BadGreen", paintShop(colourLines(256, 3, "7 x 9")), atLine(7, "x"), ""},
        // The message quotes at most 40 characters of the line.
        PalCase{"BadBlueOfFortyCharacters", badBlueOf(40), atLine(7, std::string(40, 'q')), ""},
        PalCase{"BadBlueOfFortyOneCharacters", badBlueOf(41), atLine(7, std::string(40, 'q') + "..."), ""},
        // A line longer than any palette has is refused where it passes the limit, unread after it.
        PalCase{"BadLineOfEightMegabytes", badBlueOf(8u << 20), "", "colours.pal: line 7 is longer than 4096 characters"},
        PalCase{"OnlyTwoHundredFiftyFiveLines", paintShop(colourLines(255)), atLine(259, ""), ""},
        PalCase{"LfOnly", paintShop(colourLines(), "\n"), "", "", 0, 0x00FF00},
        PalCase{"LfOnlyWithoutTheLastLineEnd", withoutTheLastCharacter(paintShop(colourLines(), "\n")), "", "", 255,
                0xFF007F},
        PalCase{"LfFirstThenCrLf", lfThenCrLf(), "", "", 1, 0x01FE00},
        PalCase{"CrAloneIsTextAfterLf", paintShop(colourLines(256, 3, "1 2 3\r4"), "\n"), atLine(7, "3\r4"), ""},
        PalCase{"ByteOrderMark", kMark + paintShop(colourLines()), "", "", 0, 0x00FF00},
        PalCase{"ByteOrderMarkAndLfOnly", kMark + paintShop(colourLines(), "\n"), "", "", 0, 0x00FF00},
        PalCase{"ByteOrderMarkOnlyAtTheStart", paintShop(colourLines(256, 3, std::string(kMark) + "1 2 3")),
                atLine(7, std::string(kMark) + "1"), ""},
        PalCase{"LowerCaseFirstLine", paintShop(colourLines(), "\r\n", "jasc-pal"), "", kNotPaintShop},
        PalCase{"PaddedFirstLine", paintShop(colourLines(), "\r\n", "JASC-PAL \t"), "", "", 0, 0x00FF00},
        PalCase{"LeadingSpaceInFirstLine", paintShop(colourLines(), "\r\n", " JASC-PAL"), "", kNotPaintShop},
        PalCase{"SixteenColours", paintShop(colourLines(16), "\r\n", "JASC-PAL", "16"), "", "", 15, 0x0FF007,
                "colours.pal holds 16 colours; entries 16 to 255 are black"},
        PalCase{"SixteenColoursOfMoreLines", paintShop(colourLines(), "\r\n", "JASC-PAL", "16"), "", "", 15, 0x0FF007,
                "colours.pal holds 16 colours; entries 16 to 255 are black"},
        PalCase{"SixteenColoursLfOnly", paintShop(colourLines(16), "\n", "JASC-PAL", "16"), "", "", 15, 0x0FF007,
                "colours.pal holds 16 colours; entries 16 to 255 are black"},
        PalCase{"OneColour", paintShop(colourLines(1, 0, "1 2 3"), "\r\n", "JASC-PAL", "1"), "", "", 0, 0x010203,
                "colours.pal holds 1 colour; entries 1 to 255 are black"},
        PalCase{"TwoHundredFiftyFiveColours", paintShop(colourLines(255), "\r\n", "JASC-PAL", "255"), "", "", 254,
                0xFE017F, "colours.pal holds 255 colours; entry 255 is black"},
        PalCase{"FifteenLinesOfSixteen", paintShop(colourLines(15), "\r\n", "JASC-PAL", "16"), atLine(19, ""), ""},
        PalCase{"NoColours", paintShop(colourLines(), "\r\n", "JASC-PAL", "0"), "", kNot256},
        PalCase{"CountWithSign", paintShop(colourLines(), "\r\n", "JASC-PAL", "+16"), "", kNot256},
        PalCase{"CountAbove256", paintShop(colourLines(), "\r\n", "JASC-PAL", "257"), "", kNot256},
        PalCase{"CountInHex", paintShop(colourLines(), "\r\n", "JASC-PAL", "$10"), "", kNot256},
        PalCase{"EmptyFile", "", "", kNotPaintShop},
        PalCase{"CtrlZMidFile", withCtrlZAfter(100), atLine(104, ""), ""},
        PalCase{"CtrlZAfterLastLine", withCtrlZAfter(256), "", "", 0, 0x00FF00},
        PalCase{"CrAlone", paintShop(colourLines(256, 3, "255 0 0"), "\r"), "", "", 3, 0xFF0000},
        PalCase{"LfInsideLineIsText", paintShop(colourLines(256, 3, "1 2\n 3")), atLine(7, "2\n"), ""},
        PalCase{"LinesAfterTheLastAreNotRead", longTail(), "", "", 0, 0x00FF00},
        PalCase{"SpacedBlueAcrossReadChunks", paintShop(paddedBlue()), "", "", 255, 0xFF007F},
        PalCase{"LongSecondLineIsRefused", longSecondLine(), "", "colours.pal: line 2 is longer than 4096 characters"},
        PalCase{"CtrlZInSecondLine", ctrlZInSecondLine(), "", kNot256},
        PalCase{"CtrlZInFirstLine", "JASC\x1a-PAL\r\n0100\r\n256\r\n", "", kNotPaintShop},
        PalCase{"LongFileOfAnotherKind", std::string(3 * 1024 * 1024, 'x'), "", kNotPaintShop},
        PalCase{"ThirdLineLonger", paintShop(colourLines(), "\r\n", "JASC-PAL", "2560"), "", kNot256},
        PalCase{"LfBeforeCrInThirdLine", paintShop(colourLines(), "\r\n", "JASC-PAL", "256\n"), "", kNot256}),
    [](const ::testing::TestParamInfo<PalCase>& row) { return std::string(row.param.name); });

TEST(PaintShopPalette, LastLineMayEndWithTheText) {
    // No final line end: the last colour line ends with the text.
    std::string text = paintShop(colourLines());
    // Takes off the final CR LF, two characters, so the blue value 127 of entry 255 is the very
    // end of the text.
    text.resize(text.size() - 2);
    TPalette palette{};
    const auto result = kerravel::ParsePaintShopPalette(text, "p.pal", palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_EQ(entry(palette, 255), 0xFF007Fu);
}

TEST(PaintShopPalette, SavedFileLoadsBack) {
    TTempDir dir;
    const std::string path = dir.Path().string() + "/saved.pal";
    kerravel::SavePaintShopPalette(kerravel::DefaultPalette(), path);
    const std::string text = readFile(path);
    // The three header lines take 10, 6 and 5 characters and the black entry 0 takes 7, which
    // makes 28.
    EXPECT_EQ(text.substr(0, 28), "JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n");
    // Entries 1 and 2 in decimal: 0xCB is 203. Looking for both together also shows their order
    // and the line ends between them.
    EXPECT_NE(text.find("\r\n0 255 0\r\n0 203 0\r\n"), std::string::npos);
    // The last 15 characters are a line end, "255 255 255" and another line end, so the file ends
    // with its last line closed and nothing after it.
    EXPECT_EQ(text.substr(text.size() - 15), "\r\n255 255 255\r\n");
    TPalette palette{};
    EXPECT_TRUE(kerravel::LoadPALPalette(path, palette).Loaded);
    EXPECT_EQ(palette, kerravel::DefaultPalette());
}

// ---------------------------------------------------------------------------------------------

namespace {

// Gives the four bytes of the number with the lowest first, so 2 becomes 02 00 00 00. The string
// has its full size before the bytes are written into it.
std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    kerravel::SetInt32LE(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string paletteBytes(std::uint8_t seed) {
    std::string s(768, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Counts upwards from the seed and wraps at 256, so each seed gives another palette: seed
        // 3 starts with 3, 4, 5. The size, 768 bytes, is 256 entries of three.
        s[i] = static_cast<char>(static_cast<std::uint8_t>(i + seed));
    }
    return s;
}

TPalette asPalette(const std::string& bytes) {
    TPalette p{};
    // Copies without a check of the size, so the bytes must be no more than the 768 that a palette
    // holds. The callers pass what paletteBytes made.
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// A BM file: header with the palette flag, one 2 x 1 8-bit image, then the palette (or junk).
std::string bmFile(std::int32_t paletteIncluded, const std::string& tail) {
    // Each replacement below is as long as the part it replaces, so the header stays at 128 bytes
    // and the image follows directly.
    std::string header(128, '\0');
    header.replace(0, 4, "BM  ");
    header.replace(12, 4, le32(paletteIncluded));
    header.replace(16, 4, le32(1));
    header.replace(36, 4, le32(8));
    // The image takes ten bytes: width 2, height 1 and two pixels. The tail therefore begins at
    // byte 138, whatever the flag says about it.
    return header + le32(2) + le32(1) + "\x05\x06" + tail;
}

std::string cmpFile(const std::string& palette) {
    // The palette lies behind 64 bytes and is followed by 64 tables of 256 bytes. With 768 palette
    // bytes that makes 64 + 768 + 16384 = 17216, the size the tests count on.
    std::string bytes(64, '\0');
    bytes += palette;
    bytes += std::string(64 * 256, '\x11');
    return bytes;
}

// The font is written by the library's own SaveToFile, so these cases test reading and writing
// together. Without a palette the given colours are ignored and the flag is left unset.
std::string sftFile(const TTempDir& dir, const std::string& name, bool withPalette, const TPalette& palette) {
    kerravel::TSFTFile font;
    font.AddCharTable(65, 66);
    kerravel::TBMImage image;
    image.Width = 2;
    image.Height = 1;
    image.Pixels = {1, 2};
    font.Images.Add(std::move(image));
    if (withPalette) {
        // The value 2 sets the same bit that the BM test expects to announce a palette. Flag and
        // colours are set together, because the flag decides on loading whether the colours are
        // taken.
        font.BMHeader.SetPaletteIncluded(2);
        font.Palette = palette;
    }
    const std::string path = dir.Path().string() + "/" + name;
    font.SaveToFile(path);
    return path;
}

}  // namespace

TEST(PaletteLoaders, KindComesFromTheLowerCasedExtension) {
    using kerravel::TPaletteKind;
    EXPECT_EQ(kerravel::PaletteKindOf("/a/uicolormap.cmp"), TPaletteKind::CMP);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/X.Bm"), TPaletteKind::BM);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/font.SFT"), TPaletteKind::SFT);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/PALETTE.PAL"), TPaletteKind::PAL);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/Colours.GPL"), TPaletteKind::GPL);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/table.act"), TPaletteKind::ACT);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/strip.Bmp"), TPaletteKind::BMP);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/icon.PNG"), TPaletteKind::PNG);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/x.gif"), TPaletteKind::None);
    // Only the last extension counts, and only in the file's own name: ".pal" before ".txt" or in
    // the name of a directory chooses nothing. The whole extension has to match, so ".cmp2" is not
    // ".cmp".
    EXPECT_EQ(kerravel::PaletteKindOf("/a/x.pal.txt"), TPaletteKind::None);
    EXPECT_EQ(kerravel::PaletteKindOf("/a.pal/noext"), TPaletteKind::None);
    EXPECT_EQ(kerravel::PaletteKindOf("/a/x.cmp2"), TPaletteKind::None);
}

TEST(PaletteLoaders, CmpAlwaysGivesItsPalette) {
    TTempDir dir;
    const std::string colours = paletteBytes(3);
    const std::string bytes = cmpFile(colours);
    ASSERT_EQ(bytes.size(), 17216u);
    TPalette palette = markerPalette();
    const auto result = kerravel::LoadPaletteFile(writeFile(dir, "UICOLORMAP.CMP", bytes), palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_TRUE(result.Message.empty());
    EXPECT_EQ(palette, asPalette(colours));
}

TEST(PaletteLoaders, ShortCmpFailsAndKeepsThePalette) {
    TTempDir dir;
    const std::string bytes = cmpFile(paletteBytes(3));
    TPalette palette = markerPalette();
    // One byte less than the full 17216. The palette itself ends at byte 832 and is complete, yet
    // the cut tables after it make the load fail, and the colours must not have been stored by
    // then.
    EXPECT_THROW((void)kerravel::LoadCMPPalette(writeFile(dir, "x.cmp", bytes.substr(0, 17215)), palette),
                 kerravel::EReadError);
    EXPECT_EQ(palette, markerPalette());
}

TEST(PaletteLoaders, BmGivesItsPaletteOnlyWhenItCarriesOne) {
    TTempDir dir;
    const std::string colours = paletteBytes(9);
    TPalette palette = markerPalette();
    // Bit 1 of the flags says a palette follows, as the games read them.
    for (const std::int32_t flags : {2, 3}) {
        // Reset on every pass; otherwise the colours of the first pass would still be there and
        // hide a second load that did nothing.
        palette = markerPalette();
        auto result = kerravel::LoadPaletteFile(writeFile(dir, "X.Bm", bmFile(flags, colours)), palette);
        EXPECT_TRUE(result.Loaded) << flags;
        EXPECT_EQ(palette, asPalette(colours)) << flags;
    }

    kerravel::TPaletteLoadResult result;
    // These flags leave bit 1 clear, while the file still holds the 768 bytes. The load is refused
    // because of the flag, not because the data is absent.
    for (const std::int32_t flag : {0, 1, 4}) {
        palette = markerPalette();
        result = kerravel::LoadPaletteFile(writeFile(dir, "plain.bm", bmFile(flag, colours)), palette);
        EXPECT_FALSE(result.Loaded) << flag;
        // The message names the file without its directory and with its case unchanged.
        EXPECT_EQ(result.Message, "plain.bm does not contain a palette");
        EXPECT_EQ(palette, markerPalette());
    }
}

TEST(PaletteLoaders, SftGivesItsPaletteOnlyWhenItCarriesOne) {
    TTempDir dir;
    const TPalette colours = asPalette(paletteBytes(40));
    TPalette palette = markerPalette();
    auto result = kerravel::LoadPaletteFile(sftFile(dir, "with.sft", true, colours), palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_EQ(palette, colours);

    // Starts from the marker again, since the palette still holds the colours of the font loaded
    // above.
    palette = markerPalette();
    result = kerravel::LoadPaletteFile(sftFile(dir, "without.SFT", false, colours), palette);
    EXPECT_FALSE(result.Loaded);
    EXPECT_EQ(result.Message, "without.SFT does not contain a palette");
    EXPECT_EQ(palette, markerPalette());
}

TEST(PaletteLoaders, UpperCasePalLoadsAndOtherNamesDoNothing) {
    TTempDir dir;
    const std::string text = paintShop(colourLines(256, 0, "1 2 3"));
    TPalette palette = markerPalette();
    auto result = kerravel::LoadPaletteFile(writeFile(dir, "PALETTE.PAL", text), palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_EQ(entry(palette, 0), 0x010203u);

    // The text is the PaintShop palette that has just loaded, so only the names differ. A name of
    // no known kind gives neither a load nor a message, unlike a known kind that is refused;
    // LoadPaletteFile's callers have to tell the two apart.
    for (const char* name : {"x.pal.txt", "noext"}) {
        palette = markerPalette();
        result = kerravel::LoadPaletteFile(writeFile(dir, name, text), palette);
        EXPECT_FALSE(result.Loaded) << name;
        EXPECT_TRUE(result.Message.empty()) << name;
        EXPECT_EQ(palette, markerPalette()) << name;
    }
}

TEST(PaletteLoaders, MissingFileCannotBeOpened) {
    TTempDir dir;
    // One name for each kind, because each has a reader of its own. The directory "sub" is not
    // created, so none of the files can exist, and the error has to give the name alone.
    for (const char* name :
         {"gone.cmp", "gone.bm", "gone.sft", "gone.pal", "gone.gpl", "gone.act", "gone.bmp", "gone.png"}) {
        TPalette palette = markerPalette();
        try {
            (void)kerravel::LoadPaletteFile(dir.Path().string() + "/sub/" + name, palette);
            ADD_FAILURE() << name;
        } catch (const kerravel::ECannotOpen& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Cannot open ") + name);
        }
        EXPECT_EQ(palette, markerPalette());
    }
}

// ---------------------------------------------------------------------------------------------
// Every kind of palette file, each made from the fixture palette.

namespace {

using kerravel::testing::Bytes;
using kerravel::testing::FirstColours;
using kerravel::testing::FixturePalette;
using kerravel::testing::PngChunk;
using kerravel::testing::PngHeader;
using kerravel::testing::TByteBuilder;
using kerravel::testing::TBytes;

// One file that loads. Make builds its bytes from the fixture palette when the test runs, so a row
// describes a format and not fixed data.
struct TKindCase {
    const char* Name;
    // The extension chooses the reader, and the name is repeated in the notice. Some rows use
    // capitals to show that their case does not matter to the reader and is kept in the text.
    const char* File;
    std::function<TBytes(const TPalette&)> Make;
    int Count;           // the colours the file holds
    std::string Notice;  // what a file of fewer than 256 colours says
};

// Googletest finds this by its argument type and prints the row's name in its output in place of
// the bytes of the struct.
void PrintTo(const TKindCase& c, std::ostream* os) { *os << c.Name; }

// Several formats can hold 16 colours and are expected to give the same wording, so only the file
// name differs.
std::string sixteenOf(const char* file) { return std::string(file) + " holds 16 colours; entries 16 to 255 are black"; }

// The 768 bytes of the palette as they are, which on their own already make a raw .pal file and an
// .act file without a count.
TBytes withBytes(const TPalette& p) { return TBytes(p.begin(), p.end()); }

// A PaintShop file of 16 colours whose second line makes it exactly as long as a raw palette.
TBytes paintShopOf768Bytes(const TPalette& p) {
    std::string text = kerravel::testing::PaintShopText(p, 16);
    // Inserts filler at the start of the second line, whose contents the loader does not check.
    // The text has to be shorter than 768 characters to begin with, or the unsigned subtraction
    // would wrap. The case shows that the first line decides before the size does: 768 bytes
    // beginning with "JASC-PAL" are text, not raw colours.
    text.insert(10, std::string(768 - text.size(), 'v'));
    return Bytes(text);
}

TBytes chunksBeforeThePalette() {
    // Two chunks a reader has to step over to reach the colours. The first takes 16 bytes in the
    // file, four of data and twelve of length, type and checksum; the second is long enough that
    // its length really has to be followed.
    return TByteBuilder()
        .Append(PngChunk("gAMA", TByteBuilder().U8(0).U8(0).U8(0xB1).U8(0x8F).Data))
        .Append(PngChunk("tEXt", Bytes(std::string("Comment") + '\0' + std::string(5000, 'c'))))
        .Data;
}

// Count and Notice belong together: a row of 256 colours has no notice, and a smaller one names
// the first entry that is black. Bitmaps take the number from their depth, 4 bits giving 16
// colours, unless the header states one, as in the row with 20. The rows with headers of 12, 40
// and 124 bytes also move the place where the colour table begins.
const TKindCase kKinds[] = {
    {"Colormap", "map.cmp",
     [](const TPalette& p) { return TByteBuilder().Fill(64, 0).Append(withBytes(p)).Pattern(64 * 256, 1).Data; }, 256,
     ""},
    {"LucasArtsImage", "image.bm",
     [](const TPalette& p) { return TByteBuilder().BMHeader(2, 0, 8).Append(withBytes(p)).Data; }, 256, ""},
    {"Font", "font.sft",
     [](const TPalette& p) {
         // The palette comes last, after the font header, the image header and one image, so the
         // reader has to get past all of these correctly to find it.
         return TByteBuilder().SFTHeader(0).BMHeader(2, 1, 8).Image(2, 2, 1).Append(withBytes(p)).Data;
     },
     256, ""},
    {"PaintShop", "in.pal", [](const TPalette& p) { return Bytes(kerravel::testing::PaintShopText(p)); }, 256, ""},
    {"PaintShopLfOnly", "in.pal",
     [](const TPalette& p) { return Bytes(kerravel::testing::PaintShopText(p, 256, "\n")); }, 256, ""},
    {"PaintShopOfSixteen", "in.pal", [](const TPalette& p) { return Bytes(kerravel::testing::PaintShopText(p, 16)); },
     16, sixteenOf("in.pal")},
    {"PaintShopOf768Bytes", "in.pal", paintShopOf768Bytes, 16, sixteenOf("in.pal")},
    {"RawPal", "raw.PAL", withBytes, 256, ""},
    {"Gimp", "colours.gpl", [](const TPalette& p) { return Bytes(kerravel::testing::GimpText(p)); }, 256, ""},
    {"GimpCrLf", "colours.gpl", [](const TPalette& p) { return Bytes(kerravel::testing::GimpText(p, 256, "\r\n")); },
     256, ""},
    {"GimpCrOnly", "colours.gpl", [](const TPalette& p) { return Bytes(kerravel::testing::GimpText(p, 256, "\r")); },
     256, ""},
    {"GimpOfSixteen", "colours.gpl", [](const TPalette& p) { return Bytes(kerravel::testing::GimpText(p, 16)); }, 16,
     sixteenOf("colours.gpl")},
    {"GimpWithByteOrderMark", "colours.gpl",
     [](const TPalette& p) { return Bytes("\xEF\xBB\xBF" + kerravel::testing::GimpText(p, 16)); }, 16,
     sixteenOf("colours.gpl")},
    {"Photoshop", "colours.act", [](const TPalette& p) { return kerravel::testing::PhotoshopTable(p); }, 256, ""},
    {"PhotoshopCounted", "colours.ACT", [](const TPalette& p) { return kerravel::testing::PhotoshopTable(p, 256); },
     256, ""},
    {"PhotoshopOfSixteen", "colours.act", [](const TPalette& p) { return kerravel::testing::PhotoshopTable(p, 16); },
     16, sixteenOf("colours.act")},
    {"Bitmap8", "pic.bmp", [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 8); }, 256, ""},
    {"Bitmap4", "pic.bmp", [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 4); }, 16,
     sixteenOf("pic.bmp")},
    {"Bitmap2", "pic.bmp", [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 2); }, 4,
     "pic.bmp holds 4 colours; entries 4 to 255 are black"},
    {"Bitmap1OldHeader", "pic.bmp", [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 1, 12); }, 2,
     "pic.bmp holds 2 colours; entries 2 to 255 are black"},
    {"Bitmap8OldHeader", "pic.BMP", [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 8, 12); }, 256,
     ""},
    {"Bitmap8FifthHeaderOfTwentyColours", "pic.bmp",
     [](const TPalette& p) { return kerravel::testing::WindowsBitmap(p, 8, 124, 20, 20); }, 20,
     "pic.bmp holds 20 colours; entries 20 to 255 are black"},
    {"Png", "pic.png", [](const TPalette& p) { return kerravel::testing::PngImage(p); }, 256, ""},
    {"PngOfSixteenAfterOtherChunks", "PIC.PNG",
     [](const TPalette& p) { return kerravel::testing::PngImage(p, 16, chunksBeforeThePalette()); }, 16,
     sixteenOf("PIC.PNG")},
    {"PngOfOneColour", "pic.png", [](const TPalette& p) { return kerravel::testing::PngImage(p, 1); }, 1,
     "pic.png holds 1 colour; entries 1 to 255 are black"},
};

}  // namespace

class PaletteKindTest : public ::testing::TestWithParam<TKindCase> {};

// Loads a file of each kind and compares the result, its texts and the complete palette.
TEST_P(PaletteKindTest, GivesTheColoursOfTheFileAndBlackAfterThem) {
    const TKindCase& c = GetParam();
    TTempDir dir;
    const TBytes bytes = c.Make(FixturePalette());
    const std::string path = writeFile(dir, c.File, std::string(bytes.begin(), bytes.end()));
    TPalette palette = markerPalette();
    const auto result = kerravel::LoadPaletteFile(path, palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_EQ(result.Message, "");
    EXPECT_EQ(result.Notice, c.Notice);
    // All 256 entries are compared. The load began with the marker palette, so entries past the
    // file's count are black only if the loader cleared them.
    EXPECT_EQ(palette, FirstColours(FixturePalette(), c.Count));
}

INSTANTIATE_TEST_SUITE_P(Files, PaletteKindTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<TKindCase>& row) { return std::string(row.param.Name); });

// ---------------------------------------------------------------------------------------------
// Files that are refused: with a message and nothing loaded, or with an error that ends the command.
// Either way the palette stays as it was.

namespace {

// Message stands for a load that returns with Loaded false; the other two stand for exceptions of
// the matching type. The test checks which of them happened as well as the text.
enum class TRefusal { Message, ConvertError, ReadError };

// One file that must not load. The text is compared in full, so it fixes the line or byte that the
// user is pointed to.
struct TRefusalCase {
    const char* Name;
    const char* File;
    std::function<TBytes()> Make;
    TRefusal Kind;
    std::string Text;
};

void PrintTo(const TRefusalCase& c, std::ostream* os) { *os << c.Name; }

TBytes cut(TBytes bytes, std::size_t size) {
    // Cuts the end off a good file. The size has to be below the present one, as resize would
    // otherwise add zero bytes instead.
    bytes.resize(size);
    return bytes;
}

TBytes gimp(const std::string& body) { return Bytes("GIMP Palette\n" + body); }

TBytes actWithCount(int count) {
    // Puts a count after the 768 colour bytes, high byte first, and two zero bytes after it, 772
    // in all. The rows use 0 and 257, the nearest values outside the range; 257 is stored as 1, 1.
    return TByteBuilder()
        .Append(withBytes(FixturePalette()))
        .U8(static_cast<std::uint8_t>(count >> 8))
        .U8(static_cast<std::uint8_t>(count))
        .U8(0)
        .U8(0)
        .Data;
}

TBytes bitmapOfHeaderSize(std::int32_t size) {
    // The file header takes 14 bytes, so the size stands at byte 14, the place the message names.
    // The file ends at byte 54, after 40 bytes of info header. A size of -16 read as unsigned is
    // almost four gigabytes, so that row fails for want of data at byte 54 and must not try to
    // allocate it.
    return TByteBuilder().Text("BM").I32(2000).I32(0).I32(1078).I32(size).I32(2).I32(2).U16(1).U16(8).Fill(24, 0).Data;
}

// Puts the chunks behind a valid signature and header of 33 bytes together. That is why the
// messages about a first chunk name byte 33.
TBytes pngWith(const TBytes& chunks) { return TByteBuilder().Append(PngHeader()).Append(chunks).Data; }

// Counts bytes, not colours: 48 make 16 colours, 20 do not divide by three, and 771 are 257
// colours.
TBytes colourBytes(std::size_t count) { return TByteBuilder().Pattern(count, 3).Data; }

// Has to stay above the table, which copies it. Objects at this level are set up in the order they
// are defined, so further down it would still be empty when the copy is made.
const std::string kNotIndexedPng = "i.png is not an indexed PNG image (colour type 2)";

// A file that is not of its kind, or holds values the format does not allow, is refused with a
// message; a colour that is no number raises the conversion error, and data that ends too early
// the read error. The byte named is where the unfinished part begins, not where the file ends: a
// bitmap cut inside its colour table names byte 54, which is 14 + 40, or 138 with the header of
// 124 bytes. A cut PNG names the start of its chunk.
const TRefusalCase kRefusals[] = {
    {"GimpLowerCaseHeader", "g.gpl", [] { return Bytes("GIMP palette\n1 2 3\n"); }, TRefusal::Message,
     "g.gpl is not a GIMP palette"},
    {"GimpOfAnotherKind", "g.gpl", [] { return Bytes(kerravel::testing::PaintShopText(FixturePalette())); },
     TRefusal::Message, "g.gpl is not a GIMP palette"},
    {"GimpEmpty", "g.gpl", [] { return TBytes(); }, TRefusal::Message, "g.gpl is not a GIMP palette"},
    {"GimpWithoutColours", "g.gpl", [] { return gimp("Name: None\nColumns: 4\n# just a comment\n\n  \t\n"); },
     TRefusal::Message, "g.gpl holds no colours"},
    {"GimpValueAbove255", "g.gpl", [] { return gimp("Name: x\n1 2 3 first\n4 256 6 second\n"); },
     TRefusal::ConvertError, "g.gpl, line 4: '256' is not a colour value from 0 to 255"},
    {"GimpNegativeValue", "g.gpl", [] { return gimp("-1 2 3\n"); }, TRefusal::ConvertError,
     "g.gpl, line 2: '-1' is not a colour value from 0 to 255"},
    {"GimpMissingBlue", "g.gpl", [] { return gimp("1 2\n"); }, TRefusal::ConvertError,
     "g.gpl, line 2: '' is not a colour value from 0 to 255"},
    {"GimpHexValue", "g.gpl", [] { return gimp("1 2 $3\n"); }, TRefusal::ConvertError,
     "g.gpl, line 2: '$3' is not a colour value from 0 to 255"},
    {"GimpLinesCountedWithCrLf", "g.gpl", [] { return Bytes("GIMP Palette\r\n1 2 3\r\nx 2 3\r\n"); },
     TRefusal::ConvertError, "g.gpl, line 3: 'x' is not a colour value from 0 to 255"},
    {"GimpLongValueQuotedShort", "g.gpl", [] { return gimp("1 " + std::string(50, '9') + " 3\n"); },
     TRefusal::ConvertError, "g.gpl, line 2: '" + std::string(40, '9') + "...' is not a colour value from 0 to 255"},
    {"GimpOf257Colours", "g.gpl",
     [] { return Bytes(kerravel::testing::GimpText(FixturePalette()) + "1 2 3 one more\n"); }, TRefusal::Message,
     "g.gpl, line 261: more than 256 colours"},
    {"PhotoshopShort", "t.act", [] { return cut(withBytes(FixturePalette()), 767); }, TRefusal::Message,
     "t.act is not a Photoshop palette: it holds 767 bytes, not 768 or 772"},
    {"PhotoshopBetween", "t.act", [] { return TByteBuilder().Append(withBytes(FixturePalette())).U16(16).Data; },
     TRefusal::Message, "t.act is not a Photoshop palette: it holds 770 bytes, not 768 or 772"},
    {"PhotoshopEmpty", "t.act", [] { return TBytes(); }, TRefusal::Message,
     "t.act is not a Photoshop palette: it holds 0 bytes, not 768 or 772"},
    {"PhotoshopCountZero", "t.act", [] { return actWithCount(0); }, TRefusal::Message,
     "t.act, byte 768: 0 is not a colour count from 1 to 256"},
    {"PhotoshopCountAbove256", "t.act", [] { return actWithCount(257); }, TRefusal::Message,
     "t.act, byte 768: 257 is not a colour count from 1 to 256"},
    {"BitmapOfAnotherKind", "b.bmp", [] { return Bytes("GIF89a" + std::string(800, 'g')); }, TRefusal::Message,
     "b.bmp is not a Windows bitmap"},
    {"BitmapEmpty", "b.bmp", [] { return TBytes(); }, TRefusal::Message, "b.bmp is not a Windows bitmap"},
    {"BitmapCutInFileHeader", "b.bmp", [] { return Bytes("BM12345"); }, TRefusal::ReadError,
     "b.bmp, byte 2: Read beyond end of file"},
    {"BitmapCutInInfoHeader", "b.bmp", [] { return cut(kerravel::testing::WindowsBitmap(FixturePalette(), 8), 30); },
     TRefusal::ReadError, "b.bmp, byte 18: Read beyond end of file"},
    {"BitmapOldHeaderCut", "b.bmp", [] { return cut(kerravel::testing::WindowsBitmap(FixturePalette(), 8, 12), 20); },
     TRefusal::ReadError, "b.bmp, byte 18: Read beyond end of file"},
    {"BitmapOfTwentyFourBits", "b.bmp", [] { return kerravel::testing::WindowsBitmap(FixturePalette(), 24); },
     TRefusal::Message, "b.bmp is not an indexed bitmap: it has 24 bits per pixel"},
    {"BitmapOfZeroBits", "b.bmp", [] { return kerravel::testing::WindowsBitmap(FixturePalette(), 0, 40, 1); },
     TRefusal::Message, "b.bmp is not an indexed bitmap: it has 0 bits per pixel"},
    {"BitmapHeaderOfTwentyBytes", "b.bmp", [] { return bitmapOfHeaderSize(20); }, TRefusal::Message,
     "b.bmp, byte 14: a bitmap header of 20 bytes is not one Kerravel reads"},
    {"BitmapHeaderOfFourGigabytes", "b.bmp", [] { return bitmapOfHeaderSize(-16); }, TRefusal::ReadError,
     "b.bmp, byte 54: Read beyond end of file"},
    {"BitmapMoreColoursThanItsBits", "b.bmp",
     [] { return kerravel::testing::WindowsBitmap(FixturePalette(), 4, 40, 17, 17); }, TRefusal::Message,
     "b.bmp, byte 46: 17 colours do not fit 4 bits per pixel"},
    {"BitmapTableCut", "b.bmp", [] { return cut(kerravel::testing::WindowsBitmap(FixturePalette(), 8), 54 + 1023); },
     TRefusal::ReadError, "b.bmp, byte 54: Read beyond end of file"},
    {"BitmapFifthHeaderTableCut", "b.bmp",
     [] { return cut(kerravel::testing::WindowsBitmap(FixturePalette(), 8, 124), 140); }, TRefusal::ReadError,
     "b.bmp, byte 138: Read beyond end of file"},
    {"PngOfAnotherKind", "i.png", [] { return kerravel::testing::WindowsBitmap(FixturePalette(), 8); },
     TRefusal::Message, "i.png is not a PNG image"},
    {"PngCutInSignature", "i.png", [] { return cut(kerravel::testing::PngImage(FixturePalette()), 5); },
     TRefusal::Message, "i.png is not a PNG image"},
    {"PngOnlySignature", "i.png", [] { return cut(kerravel::testing::PngImage(FixturePalette()), 8); },
     TRefusal::ReadError, "i.png, byte 8: Read beyond end of file"},
    {"PngHeaderCut", "i.png", [] { return cut(kerravel::testing::PngImage(FixturePalette()), 30); },
     TRefusal::ReadError, "i.png, byte 8: Read beyond end of file"},
    {"PngFirstChunkNotTheHeader", "i.png",
     [] { return TByteBuilder().Append(cut(PngHeader(), 8)).Append(PngChunk("PLTE", colourBytes(48))).Data; },
     TRefusal::Message, "i.png, byte 8: the image does not begin with a header chunk (IHDR) of 13 bytes"},
    {"PngTrueColour", "i.png",
     [] { return TByteBuilder().Append(PngHeader(2)).Append(PngChunk("PLTE", colourBytes(48))).Data; },
     TRefusal::Message, kNotIndexedPng},
    {"PngPaletteNotOfWholeColours", "i.png", [] { return pngWith(PngChunk("PLTE", colourBytes(20))); },
     TRefusal::Message, "i.png, byte 33: a PLTE chunk of 20 bytes is not 1 to 256 colours"},
    {"PngPaletteOf257Colours", "i.png", [] { return pngWith(PngChunk("PLTE", colourBytes(771))); }, TRefusal::Message,
     "i.png, byte 33: a PLTE chunk of 771 bytes is not 1 to 256 colours"},
    {"PngEmptyPalette", "i.png", [] { return pngWith(PngChunk("PLTE", TBytes())); }, TRefusal::Message,
     "i.png, byte 33: a PLTE chunk of 0 bytes is not 1 to 256 colours"},
    {"PngImageDataBeforeThePalette", "i.png",
     [] {
         // The palette chunk is valid but comes after image data. The search ends at the image
         // data, so the file counts as having no palette.
         return pngWith(
             TByteBuilder().Append(PngChunk("IDAT", colourBytes(9))).Append(PngChunk("PLTE", colourBytes(48))).Data);
     },
     TRefusal::Message, "i.png does not contain a palette"},
    {"PngEndsAfterItsHeader", "i.png", [] { return PngHeader(); }, TRefusal::Message,
     "i.png does not contain a palette"},
    {"PngPaletteCut", "i.png", [] { return cut(pngWith(PngChunk("PLTE", colourBytes(48))), 33 + 8 + 40); },
     TRefusal::ReadError, "i.png, byte 33: Read beyond end of file"},
    {"PngLaterChunkCut", "i.png", [] { return cut(pngWith(chunksBeforeThePalette()), 33 + 16 + 100); },
     TRefusal::ReadError, "i.png, byte 49: Read beyond end of file"},
    {"PngChunkLongerThanAllowed", "i.png",
     [] {
         TByteBuilder b;
         b.Append(PngHeader());
         // The length is one more than the 2147483647 that PNG allows, while the file holds only a
         // few bytes after it. The expected message shows that the length is judged before any
         // attempt to read that much.
         return kerravel::testing::U32BE(b, 0x80000000u).Text("tEXt").Fill(16, 0).Data;
     },
     TRefusal::Message, "i.png, byte 33: a chunk of 2147483648 bytes is longer than PNG allows"},
    // A line past the limit is refused where it passes it, however long it is: a comment longer
    // than the text ever read said "holds no colours" once.
    {"GimpCommentLongerThanALine", "g.gpl", [] { return gimp("Name: x\n#" + std::string(4096, 'c') + "\n1 2 3\n"); },
     TRefusal::Message, "g.gpl: line 3 is longer than 4096 characters"},
    {"GimpCommentLongerThanTheText", "g.gpl",
     [] { return gimp("#" + std::string(17u << 20, 'c') + "\n1 2 3\n"); }, TRefusal::Message,
     "g.gpl: line 2 is longer than 4096 characters"},
    {"GimpColourNameLongerThanALine", "g.gpl", [] { return gimp("1 2 3 " + std::string(4091, 'n') + "\n"); },
     TRefusal::Message, "g.gpl: line 2 is longer than 4096 characters"},
    {"GimpBlanksLongerThanALine", "g.gpl", [] { return gimp("1 2 3\n4 5 6" + std::string(8000, ' ') + "\n"); },
     TRefusal::Message, "g.gpl: line 3 is longer than 4096 characters"},
    {"PalVersionLongerThanALine", "x.pal",
     [] { return Bytes("JASC-PAL\r\n" + std::string(5000, '0') + "\r\n1\r\n1 2 3\r\n"); }, TRefusal::Message,
     "x.pal: line 2 is longer than 4096 characters"},
    {"PalCountLongerThanALine", "x.pal",
     [] { return Bytes("JASC-PAL\r\n0100\r\n1" + std::string(5000, ' ') + "\r\n1 2 3\r\n"); }, TRefusal::Message,
     "x.pal: line 3 is longer than 4096 characters"},
    {"PalColourLongerThanALine", "x.pal",
     [] { return Bytes("JASC-PAL\r\n0100\r\n2\r\n1 2 3\r\n4 5 " + std::string(5000, '6') + "\r\n"); },
     TRefusal::Message, "x.pal: line 5 is longer than 4096 characters"},
    {"PalOf767BytesIsNoRawPalette", "x.pal", [] { return cut(withBytes(FixturePalette()), 767); }, TRefusal::Message,
     "x.pal is not a PaintShop palette"},
    {"PalOf769BytesIsNoRawPalette", "x.pal",
     [] { return TByteBuilder().Append(withBytes(FixturePalette())).U8(0).Data; }, TRefusal::Message,
     "x.pal is not a PaintShop palette"},
};

}  // namespace

class PaletteRefusalTest : public ::testing::TestWithParam<TRefusalCase> {};

// Loads a file that must be refused and checks the way of refusal, its text and the palette.
TEST_P(PaletteRefusalTest, SaysWhereAndKeepsThePalette) {
    const TRefusalCase& c = GetParam();
    TTempDir dir;
    const TBytes bytes = c.Make();
    const std::string path = writeFile(dir, c.File, std::string(bytes.begin(), bytes.end()));
    TPalette palette = markerPalette();
    try {
        const auto result = kerravel::LoadPaletteFile(path, palette);
        // Reaching this line means nothing was thrown, so a row that expects an exception fails
        // here. An exception of a type not caught below ends the test as a failure.
        EXPECT_EQ(c.Kind, TRefusal::Message) << "not refused with an error";
        EXPECT_FALSE(result.Loaded);
        EXPECT_EQ(result.Message, c.Text);
        EXPECT_EQ(result.Notice, "");
    } catch (const kerravel::EConvertError& e) {
        EXPECT_EQ(c.Kind, TRefusal::ConvertError) << e.what();
        EXPECT_EQ(std::string(e.what()), c.Text);
    } catch (const kerravel::EReadError& e) {
        EXPECT_EQ(c.Kind, TRefusal::ReadError) << e.what();
        EXPECT_EQ(std::string(e.what()), c.Text);
    }
    // Stands after the handlers so that it covers a returned refusal and both exceptions alike.
    EXPECT_EQ(palette, markerPalette());
}

INSTANTIATE_TEST_SUITE_P(Files, PaletteRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<TRefusalCase>& row) {
                             // The names have to be unique within the table; googletest also
                             // accepts only letters, digits and underscores in them.
                             return std::string(row.param.Name);
                         });

// Lines of exactly the limit still load, in both text formats.
TEST(PaletteLoaders, LinesAsLongAsTheLimitLoad) {
    TTempDir dir;
    // The hash sign and 4095 letters make 4096 characters, the most a line may have. The colour
    // line below gets there with the 6 characters of "1 2 3 " and a name of 4090; the table above
    // refuses the same line with 4091.
    const std::string comment = "#" + std::string(4095, 'c');
    const std::string gpl = writeFile(dir, "g.gpl", "GIMP Palette\n" + comment + "\n1 2 3 " + std::string(4090, 'n') + "\n");
    // The limit falls on the version line here, whose contents do not matter. The count of 1 keeps
    // the file to a single colour line.
    const std::string pal = writeFile(dir, "x.pal", "JASC-PAL\r\n" + std::string(4096, '0') + "\r\n1\r\n1 2 3\r\n");
    for (const std::string& path : {gpl, pal}) {
        TPalette palette = markerPalette();
        const auto result = kerravel::LoadPaletteFile(path, palette);
        EXPECT_TRUE(result.Loaded) << path << ": " << result.Message;
        // Only the first entry is compared, because each file holds one colour and the others
        // become black.
        EXPECT_EQ(std::vector<std::uint8_t>(palette.begin(), palette.begin() + 3), (std::vector<std::uint8_t>{1, 2, 3}));
    }
}

TEST(PaletteSource, NamesTheKindsItReadsAndPassesTheNoticeOn) {
    TTempDir dir;
    try {
        (void)kerravel::LoadPaletteSource(writeFile(dir, "x.gif", "GIF89a"));
        ADD_FAILURE() << "a GIF read as a palette";
    } catch (const kerravel::EKerravelError& e) {
        // For a name of no known kind LoadPaletteFile returns quietly, whereas this function has
        // to return a palette and so throws. The list of extensions in the text has to grow with
        // the kinds that can be read.
        EXPECT_EQ(std::string(e.what()),
                  "x.gif is not a palette file (.cmp, .bm, .sft, .pal, .gpl, .act, .bmp or .png)");
    }
    const TPalette colours = FixturePalette();
    // Starts with a text that must not survive. The first load replaces it with its own notice,
    // and the second, of a full palette, has to empty it again, so a caller can use one string for
    // several loads.
    std::string notice = "stale";
    const TBytes sixteen = kerravel::testing::PngImage(colours, 16);
    EXPECT_EQ(kerravel::LoadPaletteSource(writeFile(dir, "s.png", std::string(sixteen.begin(), sixteen.end())), notice),
              FirstColours(colours, 16));
    EXPECT_EQ(notice, "s.png holds 16 colours; entries 16 to 255 are black");
    EXPECT_EQ(kerravel::LoadPaletteSource(writeFile(dir, "all.pal", kerravel::testing::PaintShopText(colours)), notice),
              colours);
    EXPECT_EQ(notice, "");
}
