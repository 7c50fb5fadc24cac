// What the games trip over in a font: each finding from a small font, the clean ones, the names of
// the image header's flags and the default character's removal.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kerravel_fake_renderer.h"
#include "kerravel_game_check.h"
#include "kerravel_palette.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "lec_io.h"

namespace kerravel {
namespace {

using testing::TFakeTextRenderer;

// Codes 65 and 66 in one table, two pixels each, a strip of 4 x 2 8-bit pixels; default character 65.
std::unique_ptr<TSFTFile> cleanFont() {
    // The rows below start from this font and break one thing at a time, so a change here that
    // causes a finding of its own would show up in many of them.
    auto font = std::make_unique<TSFTFile>();
    font->Header.SetHeaderParam3(65);
    font->AddCharTable(65, 66);
    // A cell is a start column and a width, and the index counts from the table's first code. Code
    // 65 takes columns 0 and 1, code 66 columns 2 and 3, which fills the strip exactly.
    font->Tables.Get(0).Defs.Get(0) = {0, 2};
    font->Tables.Get(0).Defs.Get(1) = {2, 2};
    font->Images.Add(TBMImage{4, 2, std::vector<std::uint8_t>(8, 0)});
    return font;
}

// Writes a little-endian value straight into the image header's bytes. The offset counts from the
// start of that header, not of the file, and all four bytes must lie inside it.
void setField(TSFTFile& font, std::size_t offset, std::int32_t value) {
    SetInt32LE(font.BMHeader.Bytes.data() + offset, value);
}

// The 16-bit header of the games' HUD fonts: 5-6-5, flags 1, key 0x0001, the background that key.
std::unique_ptr<TSFTFile> clean16BitFont() {
    // Begins as the 8-bit font, so the strip has to be replaced below: at 16 bits its 4 x 2 pixels
    // need 16 bytes instead of 8.
    auto font = cleanFont();
    TBMHeader& header = font->BMHeader;
    header.SetPaletteIncluded(TBMHeader::kTransparentColorValid);
    header.SetTransparentColor(1);
    setField(*font, 32, 1);
    header.SetBitsPerPixel(16);
    // Written to offsets 40 to 72 in steps of four: the bits of red, green and blue, then their
    // shifts, then 8 minus each bit count. The shifts follow from the bits: blue starts at 0,
    // green at 5, red at 5 + 6 = 11.
    const std::int32_t format[] = {5, 6, 5, 11, 5, 0, 3, 2, 3};
    for (std::size_t i = 0; i < 9; ++i) {
        setField(*font, 40 + 4 * i, format[i]);
    }
    // Background 0x0001 everywhere but one pixel of ink.
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 8; ++i) {
        // Low byte first: pixel 3 becomes 0x07E0, all six green bits, and the others 0x0001, the
        // transparent colour.
        pixels.push_back(i == 3 ? 0xE0 : 0x01);
        pixels.push_back(i == 3 ? 0x07 : 0x00);
    }
    font->Images.Replace(0, TBMImage{4, 2, pixels});
    return font;
}

struct TFindingCase {
    const char* Name;
    std::function<std::unique_ptr<TSFTFile>()> Make;
    // The complete list in the order reported, so an extra finding fails a row just as a missing
    // one does.
    std::vector<TGameFindingKind> Kinds;
    std::vector<std::uint16_t> Codes;  // of the first finding
};

void PrintTo(const TFindingCase& c, std::ostream* os) { *os << c.Name; }

class GameCheckTest : public ::testing::TestWithParam<TFindingCase> {};

TEST_P(GameCheckTest, FindsWhatTheGamesTripOver) {
    const TFindingCase& c = GetParam();
    // The font is destroyed at the end of this statement, so a finding must not refer back to it.
    const std::vector<TGameFinding> findings = CheckFontForGames(*c.Make());
    std::vector<TGameFindingKind> kinds;
    for (const TGameFinding& finding : findings) {
        kinds.push_back(finding.Kind);
        EXPECT_FALSE(finding.Text.empty());
    }
    EXPECT_EQ(kinds, c.Kinds);
    // Clean fonts have no first finding, and front() on an empty vector is undefined.
    if (!findings.empty()) {
        EXPECT_EQ(findings.front().Codes, c.Codes);
    }
}

using K = TGameFindingKind;

INSTANTIATE_TEST_SUITE_P(
    Fonts, GameCheckTest,
    ::testing::Values(
        TFindingCase{"Clean", cleanFont, {}, {}},
        TFindingCase{"Clean16Bit", clean16BitFont, {}, {}},
        TFindingCase{"FiveFiveFiveIsClean",
                     [] {
                         auto font = clean16BitFont();
                         // Green loses a bit, so red moves down to 5 + 5 = 10 and green's last
                         // value becomes 8 - 5 = 3.
                         const std::int32_t format[] = {5, 5, 5, 10, 5, 0, 3, 3, 3};
                         for (std::size_t i = 0; i < 9; ++i) {
                             setField(*font, 40 + 4 * i, format[i]);
                         }
                         return font;
                     },
                     {}, {}},
        TFindingCase{"NoTable",
                     [] {
                         // The default character is left as a new font has it, and no second
                         // finding is expected for it. The last row sets 32 and gets both.
                         auto font = std::make_unique<TSFTFile>();
                         font->Images.Add(TBMImage{4, 2, std::vector<std::uint8_t>(8, 0)});
                         return font;
                     },
                     {K::NoTable}, {}},
        TFindingCase{"DefaultCharacterInNoTable",
                     [] {
                         auto font = cleanFont();
                         // Just outside the table's 65 to 66, and small enough to be listed as a
                         // code.
                         font->Header.SetHeaderParam3(63);
                         return font;
                     },
                     {K::DefaultCharacterMissing}, {63}},
        TFindingCase{"DefaultCharacterBeyondEveryCode",
                     [] {
                         auto font = cleanFont();
                         // Codes are unsigned 16-bit values, so -1 cannot be listed and the
                         // finding comes without codes.
                         font->Header.SetHeaderParam3(-1);
                         return font;
                     },
                     {K::DefaultCharacterMissing}, {}},
        // The games' digit fonts draw nothing for a code they lack: a 0 byte never reaches them.
        TFindingCase{"DefaultCharacterZeroDrawsNothingOnPurpose",
                     [] {
                         auto font = cleanFont();
                         font->Header.SetHeaderParam3(0);
                         return font;
                     },
                     {}, {}},
        TFindingCase{"CellsBeyondTheStrip",
                     [] {
                         auto font = cleanFont();
                         font->AddCharTable(67, 70);
                         // Although held by value, this has to reach the table's own cells: the
                         // finding expected below depends on the four assignments arriving in the
                         // font.
                         TSFTCharDefs defs = font->Tables.Get(1).Defs;
                         // Columns 3 and 4 of a strip whose last column is 3.
                         defs.Get(0) = {3, 2};   // one column past the right edge
                         defs.Get(1) = {-1, 1};  // left of the strip
                         defs.Get(2) = {0, -2};  // no width a game can step back by
                         // Column 40 is far outside, yet code 70 is missing from the expected
                         // codes because a cell without width is not checked against the strip.
                         defs.Get(3) = {40, 0};  // empty: nothing is drawn from it
                         return font;
                     },
                     {K::CellBeyondStrip}, {67, 68, 69}},
        TFindingCase{"NoStripAtAll",
                     [] {
                         auto font = std::make_unique<TSFTFile>();
                         font->AddCharTable(48, 48);
                         // With no image there is no column to draw from, so a cell with any width
                         // lies beyond the strip.
                         font->Tables.Get(0).Defs.Get(0) = {0, 3};
                         return font;
                     },
                     {K::CellBeyondStrip}, {48}},
        TFindingCase{"CodesInTwoTables",
                     [] {
                         auto font = cleanFont();
                         // Overlaps the first table in 66 alone. The two tables for 40 come later,
                         // yet 40 is listed first: the codes are in ascending order, not in table
                         // order. The new cells are empty and add no finding of their own.
                         font->AddCharTable(66, 67);
                         font->AddCharTable(40, 40);
                         font->AddCharTable(40, 40);
                         return font;
                     },
                     {K::CodeInTwoTables}, {40, 66}},
        TFindingCase{"StripOfTheWidestTexture",
                     [] {
                         auto font = cleanFont();
                         // The limit itself is allowed; the next row goes one column over it. The
                         // cells still use columns 0 to 3, so the width is the one thing that
                         // changes.
                         font->Images.Replace(0, TBMImage{8192, 1, std::vector<std::uint8_t>(8192, 0)});
                         return font;
                     },
                     {}, {}},
        TFindingCase{"StripWiderThanATexture",
                     [] {
                         auto font = cleanFont();
                         font->Images.Replace(0, TBMImage{8193, 1, std::vector<std::uint8_t>(8193, 0)});
                         return font;
                     },
                     {K::StripTooWide}, {}},
        TFindingCase{"EightBitsOfEveryColour",
                     [] {
                         auto font = clean16BitFont();
                         // Three times 8 bits cannot fit in a 16-bit pixel.
                         for (std::size_t offset : {40U, 44U, 48U}) {
                             setField(*font, offset, 8);
                         }
                         return font;
                     },
                     {K::ColourFormat}, {}},
        TFindingCase{"ShiftsThatDoNotMatchTheBits",
                     [] {
                         auto font = clean16BitFont();
                         // The red shift of 5-5-5 while the bit counts remain 5-6-5, so red would
                         // overlap the top bit of green.
                         setField(*font, 52, 10);
                         return font;
                     },
                     {K::ColourFormat}, {}},
        TFindingCase{"TransparentColourNotValid",
                     [] {
                         auto font = clean16BitFont();
                         // Clears the flag but keeps the key at 1, which still matches the
                         // background, so no second finding joins this one.
                         font->BMHeader.SetPaletteIncluded(0);
                         return font;
                     },
                     {K::TransparentColourInvalid}, {}},
        TFindingCase{"TransparentColourZero",
                     [] {
                         auto font = clean16BitFont();
                         font->BMHeader.SetTransparentColor(0);
                         // The strip is blackened along with the key. With the old pixels the
                         // background would be 0x0001 and differ from key 0, which is a finding of
                         // its own.
                         std::vector<std::uint8_t> black(16, 0);
                         font->Images.Replace(0, TBMImage{4, 2, black});
                         return font;
                     },
                     {K::TransparentColourZero}, {}},
        TFindingCase{"BackgroundThatIsNotTheKey",
                     [] {
                         auto font = clean16BitFont();
                         // The background is still 0x0001, so a game would draw it instead of
                         // leaving it out.
                         font->BMHeader.SetTransparentColor(2);
                         return font;
                     },
                     {K::BackgroundDiffers}, {}},
        TFindingCase{"EveryFindingInItsOrder",
                     [] {
                         // Colour format, flags and key stay as a new font has them, and the strip
                         // is 9000 columns of two bytes. Findings about cells or repeated codes
                         // need a table, and the black background equals the zero key, so those
                         // kinds do not appear.
                         auto font = std::make_unique<TSFTFile>();
                         font->Header.SetHeaderParam3(32);
                         font->BMHeader.SetBitsPerPixel(16);
                         font->Images.Add(TBMImage{9000, 1, std::vector<std::uint8_t>(18000, 0)});
                         return font;
                     },
                     {K::NoTable, K::DefaultCharacterMissing, K::StripTooWide, K::ColourFormat,
                      K::TransparentColourInvalid, K::TransparentColourZero},
                     {}}),
    [](const ::testing::TestParamInfo<TFindingCase>& row) { return std::string(row.param.Name); });

TEST(GameCheck, MessagesNameTheCharactersAndTheReason) {
    auto font = cleanFont();
    font->Header.SetHeaderParam3(63);
    // Repeats 66 from the first table, which gives the second finding next to the missing default
    // character.
    font->AddCharTable(66, 66);
    const std::vector<TGameFinding> findings = CheckFontForGames(*font);
    // The indexing below needs both findings, so the test stops here if one is missing.
    ASSERT_EQ(findings.size(), 2U);
    EXPECT_EQ(findings[0].Text,
              "The default character (font header +16) 63 ? is in no table: the games draw nothing for a character the "
              "font lacks");
    EXPECT_EQ(findings[1].Text, "1 character is in two tables; the games use the first and never the later one: 66 B");
    EXPECT_EQ(GameFindingName(findings[1].Kind), std::string("code-in-two-tables"));
}

TEST(GameCheck, LongListsNameTheFirstCodes) {
    auto font = cleanFont();
    // The first table already holds 65 and 66, so those two end up in three tables. Each is still
    // counted once, which gives 300 codes. The message names the first twenty, 0 to 19, and sums
    // up the other 280.
    font->AddCharTable(0, 299);
    font->AddCharTable(0, 299);
    const std::vector<TGameFinding> findings = CheckFontForGames(*font);
    ASSERT_EQ(findings.size(), 1U);  // the new tables' cells are empty: only the repeats
    EXPECT_EQ(findings[0].Kind, TGameFindingKind::CodeInTwoTables);
    EXPECT_EQ(findings[0].Codes.size(), 300U);
    const std::string& text = findings[0].Text;
    EXPECT_NE(text.find("300 characters are in two tables"), std::string::npos) << text;
    EXPECT_NE(text.find(": 0, 1, 2,"), std::string::npos) << text;
    EXPECT_NE(text.find(", 19 and 280 more"), std::string::npos) << text;
}

TEST(GameCheck, EveryTemplateIsClean) {
    for (std::int32_t index = 0; index < kNumTemplates; ++index) {
        // Built anew for each template, so nothing a renderer may remember carries over to the
        // next one.
        TFakeTextRenderer renderer;
        TTemplateFontRequest request;
        request.TemplateIndex = index;
        request.Font = TChosenFont{"Fake Sans", 12, false, false};
        const auto font = MakeTemplateFont(request, renderer);
        EXPECT_TRUE(CheckFontForGames(*font).empty()) << FontTemplates()[static_cast<std::size_t>(index)].FileName;
    }
}

// `new` and `build` make their fonts through MakeFont: what a game trips over is a warning there,
// and fails a strict job.
TEST(GameCheck, MadeFontsWarnAndStrictJobsFail) {
    TFontJob job;
    job.Request.TemplateIndex = 5;
    job.Request.Font = TChosenFont{"Fake Sans", 120, false, false};
    job.Request.Palette = DefaultPalette();  // the ink shows
    TFakeTextRenderer renderer;
    const TMadeFont made = MakeFont(job, renderer);
    // Checks the premise first: at size 120 this template must really be wider than the limit, or
    // the warning below would prove nothing.
    ASSERT_GT(made.Document->Images.Get(0).Width, kGameStripWidthLimit);
    ASSERT_EQ(made.Report.Warnings.size(), 1U);
    EXPECT_NE(made.Report.Warnings[0].find("upload it as one texture"), std::string::npos);
    EXPECT_FALSE(made.Report.Clean());

    // The same job, now strict: the text that was a warning has to appear inside the exception's
    // message.
    job.Strict = true;
    try {
        (void)MakeFont(job, renderer);
        // Reached when MakeFont returns normally; without it a strict job that wrongly succeeds
        // would pass unnoticed.
        ADD_FAILURE() << "a strict job made a font the games trip over";
    } catch (const EKerravelError& e) {
        EXPECT_NE(std::string(e.what()).find(made.Report.Warnings[0]), std::string::npos) << e.what();
    }
    // The job is still strict, so this also shows that strictness alone does not refuse a font
    // without warnings: an exception here would fail the test.
    job.Request.Font.Size = 12;
    EXPECT_TRUE(MakeFont(job, renderer).Report.Warnings.empty());
}

TEST(GameCheck, FlagsByName) {
    // Bit 1 is named before bit 0, so 3 gives the palette first. Bits without a name appear by
    // number in ascending order: 8 is bit 3, and -1 sets all 32 bits, so the list runs on from bit
    // 2 to bit 31.
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "none"},
        {1, "transparent colour valid"},
        {2, "palette follows"},
        {3, "palette follows, transparent colour valid"},
        {8, "bit 3"},
        {-1, "palette follows, transparent colour valid, bit 2, bit 3, bit 4, bit 5, bit 6, bit 7, bit 8, bit 9, "
             "bit 10, bit 11, bit 12, bit 13, bit 14, bit 15, bit 16, bit 17, bit 18, bit 19, bit 20, bit 21, bit 22, "
             "bit 23, bit 24, bit 25, bit 26, bit 27, bit 28, bit 29, bit 30, bit 31"},
    };
    for (const auto& [flags, text] : cases) {
        EXPECT_EQ(BMFlagsText(flags), text) << flags;
    }
}

TEST(GameCheck, RemovingTheDefaultCharacterIsNamed) {
    auto font = cleanFont();
    EXPECT_FALSE(DefaultCharacterRemoval(*font, {66}));
    // The default character comes second in the list, so the check must look at all the codes
    // being removed and not just the first.
    const auto removal = DefaultCharacterRemoval(*font, {66, 65});
    ASSERT_TRUE(removal);
    EXPECT_EQ(*removal,
              "Character 65 A is the font's default character (font header +16): the games draw it for every "
              "character the font lacks, and without it draw nothing there");
    // One the font does not hold, or 0, costs the games nothing.
    font->Header.SetHeaderParam3(70);
    EXPECT_FALSE(DefaultCharacterRemoval(*font, {65, 70}));
    font->Header.SetHeaderParam3(0);
    EXPECT_FALSE(DefaultCharacterRemoval(*font, {0, 65}));
}

}  // namespace
}  // namespace kerravel
