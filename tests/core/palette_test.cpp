#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kerravel_palette.h"
#include "lec_io.h"
#include "lec_test_support.h"

using kerravel::TPalette;
using kerravel::testing::TTempDir;

namespace {

std::string writeFile(const TTempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path().string() + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t entry(const TPalette& palette, int i) {
    const auto at = static_cast<std::size_t>(i) * 3;
    return (static_cast<std::uint32_t>(palette[at]) << 16) | (static_cast<std::uint32_t>(palette[at + 1]) << 8) |
           palette[at + 2];
}

// A palette whose entries all differ from anything the tests load.
TPalette markerPalette() {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        palette[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return palette;
}

// A PaintShop file: the three header lines, then the colour lines, each ended by `eol`.
std::string paintShop(const std::vector<std::string>& colourLines, const std::string& eol = "\r\n",
                      const std::string& first = "JASC-PAL", const std::string& third = "256") {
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
        EXPECT_EQ(e, (e & 0xFF) * 0x010101u) << "not grey at " << i;
        if (i > 32) {
            EXPECT_LT(e & 0xFF, entry(p, i - 1) & 0xFF) << "not falling at " << i;
        }
    }
    for (int i = 1; i < 256; ++i) {
        if (i != 63) {
            EXPECT_NE(entry(p, i), 0u) << "black entry " << i;
        }
    }
}

// ---------------------------------------------------------------------------------------------

struct IntCase {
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
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
        }
    }
}

TEST(StrToInt, QuotesAtMostFortyCharactersOfTheText) {
    struct TCase {
        std::string Text;
        std::string Quoted;
    };
    const std::string forty(40, '7');
    // U+00E9 is two bytes in UTF-8 and counts as one character.
    std::string accents;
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
    const char* name;
    std::string content;
    // Expected outcome: an error text (thrown), a message (not loaded), or loaded.
    std::string error;
    std::string message;
    int entryIndex = 0;
    std::uint32_t entryValue = 0;
};

class PaintShopTable : public ::testing::TestWithParam<PalCase> {};

TEST_P(PaintShopTable, LoadsOrLeavesThePaletteAsItWas) {
    const PalCase& c = GetParam();
    TTempDir dir;
    const std::string path = writeFile(dir, "colours.pal", c.content);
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
    EXPECT_EQ(result.Loaded, c.message.empty());
    if (result.Loaded) {
        EXPECT_EQ(entry(palette, c.entryIndex), c.entryValue);
        EXPECT_EQ(entry(palette, 200), (200u << 16) | (55u << 8) | 100u);
    } else {
        EXPECT_EQ(palette, before);
    }
}

namespace {
const std::string kInvalidEmpty = "'' is not a valid integer value";
const std::string kNotPaintShop = "colours.pal is not a PaintShop palette";
const std::string kNot256 = "colours.pal is not a 256-color PaintShop palette";

std::string withCtrlZAfter(int lines) {
    std::string text = paintShop(colourLines(lines));
    text += '\x1a';
    text += paintShop(colourLines()).substr(0, 200);
    return text;
}

std::string longTail() {
    std::string text = paintShop(colourLines());
    for (int i = 0; i < 5000; ++i) {
        text += "garbage that is never read\r\n";
    }
    return text;
}

std::string longSecondLine() {
    std::string text = paintShop(colourLines());
    text.insert(10, std::string(200000, 'c') + "\n\n");
    return text;
}

std::string ctrlZInSecondLine() {
    std::string text = paintShop(colourLines());
    text.insert(12, "\x1a");
    return text;
}

// A colour line whose blue value is `count` bytes that are no digits.
std::string badBlueOf(std::size_t count) {
    return paintShop(colourLines(256, 3, "1 2 " + std::string(count, 'q')));
}

std::vector<std::string> paddedBlue() {
    auto lines = colourLines();
    for (auto& line : lines) {
        const auto second = line.rfind(' ');
        line.insert(second + 1, 40, ' ');
    }
    return lines;
}
}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Files, PaintShopTable,
    ::testing::Values(
        PalCase{"Plain", paintShop(colourLines(256, 3, "255 0 0")), "", "", 3, 0xFF0000},
        PalCase{"LowBitsAndHex", paintShop(colourLines(256, 3, "300 -1 $10")), "", "", 3, 0x2CFF10},
        PalCase{"TwoSpacesBeforeBlue", paintShop(colourLines(256, 3, "1 2  3")), "", "", 3, 0x010203},
        PalCase{"TwoSpacesBeforeGreen", paintShop(colourLines(256, 3, "1  2 3")), kInvalidEmpty, ""},
        PalCase{"FourthValue", paintShop(colourLines(256, 3, "1 2 3 4")), "'3 4' is not a valid integer value", ""},
        PalCase{"TrailingSpace", paintShop(colourLines(256, 3, "1 2 3 ")), "'3 ' is not a valid integer value", ""},
        PalCase{"OneValue", paintShop(colourLines(256, 3, "7")), kInvalidEmpty, ""},
        PalCase{"TwoValues", paintShop(colourLines(256, 3, "7 8")), kInvalidEmpty, ""},
        PalCase{"BadGreen", paintShop(colourLines(256, 3, "7 x 9")), "'x' is not a valid integer value", ""},
        // The message quotes at most 40 characters of the line.
        PalCase{"BadBlueOfFortyCharacters", badBlueOf(40), "'" + std::string(40, 'q') + "' is not a valid integer value",
                ""},
        PalCase{"BadBlueOfFortyOneCharacters", badBlueOf(41),
                "'" + std::string(40, 'q') + "...' is not a valid integer value", ""},
        PalCase{"BadLineOfEightMegabytes", badBlueOf(8u << 20),
                "'" + std::string(40, 'q') + "...' is not a valid integer value", ""},
        PalCase{"OnlyTwoHundredFiftyFiveLines", paintShop(colourLines(255)), kInvalidEmpty, ""},
        PalCase{"LfOnly", paintShop(colourLines(), "\n"), "", kNotPaintShop},
        PalCase{"LowerCaseFirstLine", paintShop(colourLines(), "\r\n", "jasc-pal"), "", kNotPaintShop},
        PalCase{"PaddedFirstLine", paintShop(colourLines(), "\r\n", "JASC-PAL "), "", kNotPaintShop},
        PalCase{"SixteenColours", paintShop(colourLines(), "\r\n", "JASC-PAL", "16"), "", kNot256},
        PalCase{"EmptyFile", "", "", kNotPaintShop},
        PalCase{"CtrlZMidFile", withCtrlZAfter(100), kInvalidEmpty, ""},
        PalCase{"CtrlZAfterLastLine", withCtrlZAfter(256), "", "", 0, 0x00FF00},
        PalCase{"CrAlone", paintShop(colourLines(256, 3, "255 0 0"), "\r"), "", "", 3, 0xFF0000},
        PalCase{"LfInsideLineIsText", paintShop(colourLines(256, 3, "1 2\n 3")), "'2\n' is not a valid integer value", ""},
        PalCase{"LinesAfterTheLastAreNotRead", longTail(), "", "", 0, 0x00FF00},
        PalCase{"SpacedBlueAcrossReadChunks", paintShop(paddedBlue()), "", "", 255, 0xFF007F},
        PalCase{"LongSecondLineIsSkipped", longSecondLine(), "", "", 255, 0xFF007F},
        PalCase{"CtrlZInSecondLine", ctrlZInSecondLine(), "", kNot256},
        PalCase{"CtrlZInFirstLine", "JASC\x1a-PAL\r\n0100\r\n256\r\n", "", kNotPaintShop},
        PalCase{"LongFileOfAnotherKind", std::string(3 * 1024 * 1024, 'x'), "", kNotPaintShop},
        PalCase{"ThirdLineLonger", paintShop(colourLines(), "\r\n", "JASC-PAL", "2560"), "", kNot256},
        PalCase{"LfBeforeCrInThirdLine", paintShop(colourLines(), "\r\n", "JASC-PAL", "256\n"), "", kNot256}),
    [](const ::testing::TestParamInfo<PalCase>& info) { return std::string(info.param.name); });

TEST(PaintShopPalette, LastLineMayEndWithTheText) {
    // No final line end: the last colour line ends with the text.
    std::string text = paintShop(colourLines());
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
    EXPECT_EQ(text.substr(0, 28), "JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n");
    EXPECT_NE(text.find("\r\n0 255 0\r\n0 203 0\r\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 15), "\r\n255 255 255\r\n");
    TPalette palette{};
    EXPECT_TRUE(kerravel::LoadPALPalette(path, palette).Loaded);
    EXPECT_EQ(palette, kerravel::DefaultPalette());
}

// ---------------------------------------------------------------------------------------------

namespace {

std::string le32(std::int32_t v) {
    std::string s(4, '\0');
    kerravel::SetInt32LE(reinterpret_cast<std::uint8_t*>(s.data()), v);
    return s;
}

std::string paletteBytes(std::uint8_t seed) {
    std::string s(768, '\0');
    for (std::size_t i = 0; i < s.size(); ++i) {
        s[i] = static_cast<char>(static_cast<std::uint8_t>(i + seed));
    }
    return s;
}

TPalette asPalette(const std::string& bytes) {
    TPalette p{};
    std::copy(bytes.begin(), bytes.end(), p.begin());
    return p;
}

// A BM file: header with the palette flag, one 2 x 1 8-bit image, then the palette (or junk).
std::string bmFile(std::int32_t paletteIncluded, const std::string& tail) {
    std::string header(128, '\0');
    header.replace(0, 4, "BM  ");
    header.replace(12, 4, le32(paletteIncluded));
    header.replace(16, 4, le32(1));
    header.replace(36, 4, le32(8));
    return header + le32(2) + le32(1) + "\x05\x06" + tail;
}

std::string cmpFile(const std::string& palette) {
    std::string bytes(64, '\0');
    bytes += palette;
    bytes += std::string(64 * 256, '\x11');
    return bytes;
}

std::string sftFile(const TTempDir& dir, const std::string& name, bool withPalette, const TPalette& palette) {
    kerravel::TSFTFile font;
    font.AddCharTable(65, 66);
    kerravel::TBMImage image;
    image.Width = 2;
    image.Height = 1;
    image.Pixels = {1, 2};
    font.Images.Add(std::move(image));
    if (withPalette) {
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
    EXPECT_THROW((void)kerravel::LoadCMPPalette(writeFile(dir, "x.cmp", bytes.substr(0, 17215)), palette),
                 kerravel::EReadError);
    EXPECT_EQ(palette, markerPalette());
}

TEST(PaletteLoaders, BmGivesItsPaletteOnlyWhenItCarriesOne) {
    TTempDir dir;
    const std::string colours = paletteBytes(9);
    TPalette palette = markerPalette();
    auto result = kerravel::LoadPaletteFile(writeFile(dir, "X.Bm", bmFile(2, colours)), palette);
    EXPECT_TRUE(result.Loaded);
    EXPECT_EQ(palette, asPalette(colours));

    for (const std::int32_t flag : {0, 1, 3}) {
        palette = markerPalette();
        result = kerravel::LoadPaletteFile(writeFile(dir, "plain.bm", bmFile(flag, colours)), palette);
        EXPECT_FALSE(result.Loaded) << flag;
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
    for (const char* name : {"gone.cmp", "gone.bm", "gone.sft", "gone.pal"}) {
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
