// The sample text as the games draw it: each character's slice of the strip where the games' pen
// puts it, byte for byte.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kerravel_sample.h"
#include "kerravel_templates.h"
#include "sample_fixtures.h"

namespace kerravel {
namespace {

// Lays lists of character codes out with LayoutSample on small fonts built in memory, and compares
// pieces, pen positions and pixels with what the strip or a drawn picture says. The first suite
// uses a font whose gap, space advance and default character are 0, so slices simply stand side by
// side; the later one varies those three and adds tabs, line breaks, wrapping and centring.
// Between them, typed text is followed through a code page to codes, on to a layout and into the
// message about what is lacking. The two negative constants take the place of a strip column in
// expected pieces, and -1 is also the code of a character its page lacks.
constexpr std::int32_t kMissing = -1;
constexpr std::int32_t kBlank = -2;  // whitespace: nothing drawn

// "a" is columns 0..1, "b" 2..4, " " 5, "c" 5..7 (past the strip's right edge at 6); rows of 6
// pixels, each pixel its own value, with a 0 in each row to stand for the transparent ground. The
// header's gap, space advance and default character are all 0.
std::unique_ptr<TSFTFile> sampleFont(std::int32_t bitsPerPixel) {
    auto font = std::make_unique<TSFTFile>();
    // The order of these calls matters: the letters become table 0 and the space table 1, which is
    // how the lines below address them.
    font->AddCharTable(97, 99);
    font->AddCharTable(32, 32);
    // A definition is the starting column in the strip and the width in columns.
    font->Tables.Get(0).Defs.Get(0) = TSFTCharDef{0, 2};
    font->Tables.Get(0).Defs.Get(1) = TSFTCharDef{2, 3};
    font->Tables.Get(0).Defs.Get(2) = TSFTCharDef{5, 3};
    // The space shares column 5 with "c", and that column has ink in both rows. A layout that drew
    // the space's cell would therefore be noticed.
    font->Tables.Get(1).Defs.Get(0) = TSFTCharDef{5, 1};
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    const int bytes = bitsPerPixel == 16 ? 2 : 1;
    TBMImage strip;
    strip.Width = 6;
    strip.Height = 2;
    for (int i = 0; i < 12 * bytes; ++i) {
        // At 8 bits the zeros fall on i = 3 and i = 10, which are column 3 of the first row and
        // column 4 of the second, both inside "b". At 16 bits a zero is only half a pixel and has
        // to be copied like any other byte.
        strip.Pixels.push_back(static_cast<std::uint8_t>(i % 7 == 3 ? 0 : 10 + i));
    }
    font->Images.Add(std::move(strip));
    return font;
}

struct TSampleCase {
    const char* Name;
    std::int32_t BitsPerPixel;
    std::vector<std::int32_t> Codes;
    std::int32_t Background;
    // Each piece: the strip column it starts at, kMissing or kBlank when nothing is drawn, and its
    // width.
    std::vector<std::pair<std::int32_t, std::int32_t>> Pieces;
};

// GoogleTest finds this by argument-dependent lookup and prints the name where it would otherwise
// dump the bytes of the struct.
void PrintTo(const TSampleCase& c, std::ostream* os) { *os << c.Name; }

class SampleLayoutTest : public ::testing::TestWithParam<TSampleCase> {};

// The expected pixels are worked out from the strip itself, not taken from a stored picture, so
// the same loop serves both depths and any background.
TEST_P(SampleLayoutTest, EachCharacterIsItsSliceOfTheStrip) {
    const TSampleCase& c = GetParam();
    const auto font = sampleFont(c.BitsPerPixel);
    const TSampleLayout line = LayoutSample(*font, c.Codes, TSampleOptions{c.Background});
    const int bytes = c.BitsPerPixel == 16 ? 2 : 1;
    const TBMImageView strip = font->Images.Get(0);

    // Counts and sizes are asserted, not just expected, because the loops below index by them.
    ASSERT_EQ(line.Pieces.size(), c.Pieces.size());
    ASSERT_EQ(line.Height, 2);
    // With no gap each piece starts where the last one ended, so the running sum is the next left
    // edge and, after the loop, the width of the line.
    std::int32_t left = 0;
    for (std::size_t p = 0; p < c.Pieces.size(); ++p) {
        EXPECT_EQ(line.Pieces[p].Left, left) << p;
        EXPECT_EQ(line.Pieces[p].Width, c.Pieces[p].second) << p;
        EXPECT_EQ(line.Pieces[p].Missing, c.Pieces[p].first == kMissing) << p;
        left += c.Pieces[p].second;
    }
    ASSERT_EQ(line.Width, left);
    ASSERT_EQ(line.Pixels.size(), static_cast<std::size_t>(left * 2 * bytes));

    // Byte by byte against the strip; ground, gaps and columns past the strip show the background
    // (16-bit lines have no palette index to show, so theirs is 0).
    const std::uint8_t ground = bytes == 1 ? static_cast<std::uint8_t>(c.Background) : 0;
    // The position in the line runs on across the pieces of a row and starts again at 0 for the
    // next row.
    for (std::int32_t y = 0; y < 2; ++y) {
        std::int32_t at = 0;
        for (const auto& [from, width] : c.Pieces) {
            for (std::int32_t x = 0; x < width; ++x, ++at) {
                for (int b = 0; b < bytes; ++b) {
                    const std::uint8_t got = line.Pixels[static_cast<std::size_t>((y * left + at) * bytes + b)];
                    std::uint8_t expected = ground;
                    // Both negative markers fail the first test. The second cuts off "c", which
                    // starts at column 5 and is 3 wide: its first column is copied, while columns
                    // 6 and 7 lie past the strip and show the background.
                    if (from >= 0 && from + x < strip.Width) {
                        expected = strip.Pixels[static_cast<std::size_t>((y * strip.Width + from + x) * bytes + b)];
                        // Index 0 is see-through at 8 bits only.
                        if (bytes == 1 && expected == 0) {
                            expected = ground;  // the transparent colour
                        }
                    }
                    ASSERT_EQ(got, expected) << "row " << y << ", column " << at << ", byte " << b;
                }
            }
        }
    }
}

// The last argument turns each case's name into the test's name, which GoogleTest requires to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, SampleLayoutTest,
    ::testing::Values(
        TSampleCase{"SlicesSideBySideAndTheSpacesCellIsNeverDrawn", 8, {98, 97, 32, 97}, 0,
                    {{2, 3}, {0, 2}, {kBlank, 0}, {0, 2}}},
        TSampleCase{"BackgroundShowsThroughIndexZero", 8, {97, 98}, 9, {{0, 2}, {2, 3}}},
        TSampleCase{"WithoutADefaultCharacterAMissingOneDrawsNothing", 8, {97, 122, kMissing, 98}, 4,
                    {{0, 2}, {kMissing, 0}, {kMissing, 0}, {2, 3}}},
        TSampleCase{"ASlicePastTheStripEndsInBackground", 8, {99, 97}, 6, {{5, 3}, {0, 2}}},
        TSampleCase{"SixteenBitSlicesAreCopiedWhole", 16, {98, 122, 97}, 9, {{2, 3}, {kMissing, 0}, {0, 2}}},
        TSampleCase{"AnEmptyLine", 8, {}, 3, {}}),
    [](const ::testing::TestParamInfo<TSampleCase>& row) { return std::string(row.param.Name); });

TEST(SampleTextTest, TypedTextIsMappedThroughTheCodePageAndWhatIsLackingIsListed) {
    // Two different lacks are kept apart. A character outside the page has code -1. One that the
    // page has but the font lacks keeps its code, as the euro sign keeps 128 in 1252, and is named
    // in the second half of the message. The font is asked by code and not by shape: U+0414 is 196
    // in 1251 and counts as present because the template has a 196.
    struct Case {
        const char* Name;
        std::int32_t Page;
        std::u32string Text;
        std::vector<std::int32_t> Codes;
        std::string Missing;
    };
    // The text template has A..~ and a few accented Western letters, among them 191..196.
    const Case cases[] = {
        {"Western as before", 1252, U"A\u00E9\u20AC\u2603", {65, 233, 128, -1},
         "Not in Windows-1252 (Western): \u2603; not in the font: \u20AC"},
        {"Cyrillic in 1251", 1251, U"\u0414\u0416a \u00E4", {196, 198, 97, 32, -1},
         "Not in Windows-1251 (Cyrillic): \u00E4; not in the font: \u0416"},
        {"what the page lacks, each once", 1251, U"\u00E4\u00DF\u00E4", {-1, -1, -1},
         "Not in Windows-1251 (Cyrillic): \u00E4 \u00DF"},
        {"only the font lacks it", 28595, U"\u0414\u0414", {180, 180}, "Not in the font: \u0414"},
        {"Greek the font has", 1253, U"\u0391\u0394", {193, 196}, ""},
        {"nothing typed", 1250, U"", {}, ""},
    };
    // The text template's tables over a strip of one column for each of its characters.
    std::unique_ptr<TSFTFile> font;
    // Template 5 is the text template. It supplies the tables, and the loop below replaces their
    // definitions.
    BuildFromTemplate(font, 5);
    std::int32_t column = 0;
    for (std::int32_t t = 0; t < font->Tables.Count(); ++t) {
        auto table = font->Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            // Each character gets a column of its own, one wide, so after the loops the counter
            // equals the number of characters and serves as the width of the strip.
            table.Defs.Get(i) = TSFTCharDef{column++, 1};
        }
    }
    TBMImage strip;
    strip.Width = column;
    strip.Height = 1;
    strip.Pixels.assign(static_cast<std::size_t>(column), 1);
    font->Images.Add(std::move(strip));
    const TStripCells cells(*font);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMappedText mapped = MapTextToCodes(c.Text, CodeTableOf(c.Page));
        EXPECT_EQ(mapped.Codes, c.Codes);
        const TSampleLayout line = LayoutSample(*font, mapped.Codes);
        // None of these texts has a line break, so there is one piece for each character typed and
        // the same index fits text, codes and pieces.
        ASSERT_EQ(line.Pieces.size(), c.Text.size());
        for (std::size_t i = 0; i < line.Pieces.size(); ++i) {
            // A piece is marked missing for either reason. The code is tested for being negative
            // first, so -1 is never looked up.
            EXPECT_EQ(line.Pieces[i].Missing, c.Codes[i] < 0 || cells.FindCode(c.Codes[i]) < 0) << i;
        }
        // The text and the mapping tell what the page lacks, the layout what the font lacks. A
        // character typed twice is listed once.
        EXPECT_EQ(SampleMissingText(c.Text, mapped, line, c.Page), c.Missing);
    }
}

// Three steps show here: the page's own pangram if the font can draw it, then the plain English
// one, and for a font with too few letters the characters it has.
TEST(SampleTextTest, TheDefaultFollowsTheFont) {
    const TCodeTable& western = CodeTableOf(1252);
    std::unique_ptr<TSFTFile> font;
    BuildFromTemplate(font, 5);  // text
    EXPECT_EQ(DefaultSampleText(TStripCells(*font), western), std::u32string(kSamplePangram));
    // Drawn for Cyrillic, the text template still lacks most of its letters: the plain pangram.
    EXPECT_EQ(DefaultSampleText(TStripCells(*font), CodeTableOf(1251)), U"The quick brown fox jumps over the lazy dog.");
    // Building again replaces the font held by the pointer, so cells are made anew for each call
    // instead of being kept from the earlier font.
    BuildFromTemplate(font, 0);  // digits and the colon
    EXPECT_EQ(DefaultSampleText(TStripCells(*font), western), U"0123456789:");
    const auto own = sampleFont(8);
    // The font has a space as well, but only the characters that draw something are offered.
    EXPECT_EQ(DefaultSampleText(TStripCells(*own), western), U"abc");
    // Every letter of the pangram is in the text templates, accents included.
    BuildFromTemplate(font, 5);
    const TStripCells cells(*font);
    for (const std::int32_t code : MapTextToCodes(std::u32string(kSamplePangram), western).Codes) {
        EXPECT_GE(cells.FindCode(code), 0) << code;
    }
}

// A font with all codes from 32 to 255 can never be the reason for falling back to plain English,
// so the page alone decides the text.
TEST(SampleTextTest, AFontWithEveryCodeShowsThePangramOfItsPage) {
    auto font = std::make_unique<TSFTFile>();
    font->AddCharTable(32, 255);
    for (std::int32_t code = 32; code <= 255; ++code) {
        // The code less 32 is both the place in the table and the strip column: 32 takes column 0
        // and 255 column 223, hence a strip 224 wide.
        font->Tables.Get(0).Defs.Get(code - 32) = TSFTCharDef{code - 32, 1};
    }
    TBMImage strip;
    strip.Width = 224;
    strip.Height = 1;
    strip.Pixels.assign(224, 1);
    font->Images.Add(std::move(strip));
    const TStripCells cells(*font);
    struct Case {
        std::int32_t Page;
        char32_t Letter;  // one the pangram has
    };
    // The plain English pangram has none of these letters, so finding one proves that the page's
    // own text was chosen. Pages for the same script, such as 1251 and 28595, are tested with the
    // same letter.
    for (const Case& c : {Case{1252, U'\u00DF'}, Case{1250, U'\u0142'}, Case{28592, U'\u0142'},
                          Case{1251, U'\u0451'}, Case{28595, U'\u0451'}, Case{1253, U'\u03C8'}}) {
        SCOPED_TRACE(c.Page);
        const std::u32string text = DefaultSampleText(cells, CodeTableOf(c.Page));
        EXPECT_NE(text.find(c.Letter), std::u32string::npos);
        // Every character offered must exist in the page, or the default text would itself be
        // reported as lacking something.
        EXPECT_TRUE(MapTextToCodes(text, CodeTableOf(c.Page)).Unmappable.empty());
    }
}

TEST(SampleTextTest, TheLinesPixelsShowInThePalettesColours) {
    const auto font = sampleFont(8);
    const TSampleLayout line = LayoutSample(*font, {98});
    TPalette palette{};
    // "b" starts at strip column 2, where the fixture put 10 + 2 = 12. Byte 36 is the red of that
    // entry, so the colour is opaque with red 0x12 and nothing else.
    palette[3 * 12] = 0x12;
    const TPixelSource source = PixelSourceOf(line, palette);
    // Asserted because the pixel lookups below are dereferenced at once.
    ASSERT_FALSE(source.Empty());
    EXPECT_EQ(source.Width, 3);
    EXPECT_EQ(PixelAt(source, 0, 0)->Value, 12);
    EXPECT_EQ(PixelAt(source, 0, 0)->Colour, 0xFF120000U);
}

// ---- the games' rules, on TinyGameFont ----------------------------------------------------

struct TGameCase {
    const char* Name;
    std::int32_t Gap;
    std::int32_t Space;
    std::int32_t Default;
    std::string Text;  // each byte a code
    // The background given here is overwritten by the test. The second number is the width to wrap
    // at and the third the width to centre in, and 0 turns either off. Centring "a b" in 20 takes
    // 3 + 2 + 4 = 9 and starts at (20 - 9) / 2 = 5; "c" takes 1 + 1 = 2 and starts at 9.
    TSampleOptions Options;
    // The pen (left, top) where each piece starts, in order.
    std::vector<std::pair<std::int32_t, std::int32_t>> Pens;
    // The picture, row by row: '.' the background, a digit that palette index.
    std::vector<std::string> Picture;
};

void PrintTo(const TGameCase& c, std::ostream* os) { *os << c.Name; }

class GameLayoutTest : public ::testing::TestWithParam<TGameCase> {};

// The glyphs in the pictures use indices 1 to 4, so a 9 in the layout can only be background.
constexpr std::int32_t kGround = 9;

// Pens and picture are both compared, since a wrong advance may leave the picture unchanged when
// nothing follows it. A tab moves to the next multiple of 16 or of eight spaces, whichever is
// more: in "a\tc\t\tc" the pen goes from 3 to 16, "c" moves it to 18, and the two tabs take it to
// 32 and 48. With a space of 3 the stop is 24.
TEST_P(GameLayoutTest, ThePenMovesAndThePictureIsAsTheGamesDrawIt) {
    const TGameCase& c = GetParam();
    // The font is read from bytes in the file format, so gap, space advance and default character
    // arrive as they would from a game's file.
    const auto font = testing::ReadBytes<TSFTFile>(testing::TinyGameFont(c.Gap, c.Space, c.Default), "tiny.sft");
    std::vector<std::int32_t> codes;
    for (const char ch : c.Text) {
        // Where char is signed, a code above 127 would turn negative without the cast.
        codes.push_back(static_cast<std::uint8_t>(ch));
    }
    TSampleOptions options = c.Options;
    options.Background = kGround;
    const TSampleLayout layout = LayoutSample(*font, codes, options);

    // Characters that end a line leave no piece: "a\nb" has two pens. The same goes for whitespace
    // at which a line is wrapped, so both spaces of "abab  c" are absent.
    std::vector<std::pair<std::int32_t, std::int32_t>> pens;
    for (const TSamplePiece& piece : layout.Pieces) {
        pens.emplace_back(piece.Left, piece.Top);
    }
    EXPECT_EQ(pens, c.Pens);
    // The height of the strip alone. The step from line to line adds the gap, which is why second
    // lines start at 3 when the gap is 1.
    EXPECT_EQ(layout.LineHeight, 2);
    std::vector<std::string> picture;
    // A break at the very end still adds a line: "a\r\nb\n" has lines at 0, 3 and 6, each 2 high,
    // which makes 8 rows.
    for (std::int32_t y = 0; y < layout.Height; ++y) {
        std::string row;
        for (std::int32_t x = 0; x < layout.Width; ++x) {
            const std::uint8_t index = layout.Pixels[static_cast<std::size_t>(y * layout.Width + x)];
            // One character for each pixel, which works only for indices up to 9.
            row += index == kGround ? '.' : static_cast<char>('0' + index);
        }
        picture.push_back(row);
    }
    EXPECT_EQ(picture, c.Picture);
}

// Widths as the games measure them with a gap of 1 and a space of 2: "a" 3, "b" 4, "ab" 7, " " 2.
INSTANTIATE_TEST_SUITE_P(
    Rules, GameLayoutTest,
    ::testing::Values(
        TGameCase{"TheGapFollowsEachCharacter", 1, 2, '?', "ab", {}, {{0, 0}, {3, 0}}, {"11.222.", "1..222."}},
        TGameCase{"ANegativeGapOverlapsAndIndexZeroLetsTheFirstShow", -1, 2, '?', "ba", {}, {{0, 0}, {2, 0}},
                  {"2211", "221."}},
        TGameCase{"ASpaceMovesByTheSpaceAdvanceAndItsCellIsNotDrawn", 1, 2, '?', "a b", {}, {{0, 0}, {3, 0}, {5, 0}},
                  {"11...222.", "1....222."}},
        TGameCase{"EveryWhitespaceCodeMovesAsASpace", 0, 1, '?', "c\v\f\rc", {},
                  {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {"3...3", "3...3"}},
        TGameCase{"ATabGoesToTheNextMultipleOfSixteen", 1, 1, '?', "a\tc\t\tc", {},
                  {{0, 0}, {3, 0}, {16, 0}, {18, 0}, {32, 0}, {48, 0}},
                  {"11.............." "3..............." "................" "3.",
                   "1..............." "3..............." "................" "3."}},
        TGameCase{"ATabStopIsEightSpacesWhenThatIsMore", 0, 3, '?', "\tc", {}, {{0, 0}, {24, 0}},
                  {"........................3", "........................3"}},
        TGameCase{"AMissingCodeIsDrawnAsTheDefaultCharacter", 1, 2, '?', "azb", {}, {{0, 0}, {3, 0}, {5, 0}},
                  {"11.4.222.", "1..4.222."}},
        TGameCase{"WithoutTheDefaultCharacterOnlyTheGapIsLeft", 1, 2, 'x', "azb", {}, {{0, 0}, {3, 0}, {4, 0}},
                  {"11..222.", "1...222."}},
        TGameCase{"TheFirstTableHoldingACodeWins", 0, 2, '?', "aa", {}, {{0, 0}, {2, 0}}, {"1111", "1.1."}},
        TGameCase{"ALineBreakStepsByTheStripHeightAndTheGap", 1, 2, '?', "a\nb", {}, {{0, 0}, {0, 3}},
                  {"11..", "1...", "....", "222.", "222."}},
        TGameCase{"ReturnAndLineFeedBreakOnce", 1, 2, '?', "a\r\nb\n", {}, {{0, 0}, {0, 3}},
                  {"11..", "1...", "....", "222.", "222.", "....", "....", "...."}},
        TGameCase{"WrappingBreaksAtTheSpaceThatWouldPassTheWidth", 1, 2, '?', "ab ab ab", {0, 16, 0},
                  {{0, 0}, {3, 0}, {7, 0}, {9, 0}, {12, 0}, {0, 3}, {3, 3}},
                  {"11.222...11.222.", "1..222...1..222.", "................", "11.222..........",
                   "1..222.........."}},
        TGameCase{"ARunOfWhitespaceBreaksAsOneAndALongWordIsNotSplit", 1, 2, '?', "abab  c", {0, 5, 0},
                  {{0, 0}, {3, 0}, {7, 0}, {10, 0}, {0, 3}},
                  {"11.222.11.222.", "1..222.1..222.", "..............", "3.............",
                   "3............."}},
        TGameCase{"CentringUsesWidthAndGapOfEachCharacterAndTheSpaceAdvance", 1, 2, '?', "a b\nc", {0, 0, 20},
                  {{5, 0}, {8, 0}, {10, 0}, {9, 3}},
                  {".....11...222.......", ".....1....222.......", "....................",
                   ".........3..........", ".........3.........."}},
        TGameCase{"ALineWiderThanTheCentringWidthStartsAtTheLeft", 1, 2, '?', "abab", {0, 0, 6},
                  {{0, 0}, {3, 0}, {7, 0}, {10, 0}}, {"11.222.11.222.", "1..222.1..222."}},
        TGameCase{"WrappedLinesAreCentredEachOnItsOwn", 1, 2, '?', "ab c", {0, 8, 8}, {{0, 0}, {3, 0}, {3, 3}},
                  {"11.222..", "1..222..", "........", "...3....", "...3...."}}),
    [](const ::testing::TestParamInfo<TGameCase>& row) { return std::string(row.param.Name); });

// "z" is in the page but not in the font, and the snowman is not even in the page. Both are drawn
// as the default character and marked missing, yet they end up in different halves of the message.
TEST(GameLayoutTest, WhatStandsInForAMissingCharacterIsMarkedAndListed) {
    const auto font = testing::ReadBytes<TSFTFile>(testing::TinyGameFont(1, 2, '?'), "tiny.sft");
    const std::u32string text = U"az\u2603 b";
    const TMappedText mapped = MapTextToCodes(text, CodeTableOf(1252));
    const TSampleLayout layout = LayoutSample(*font, mapped.Codes);
    std::vector<bool> missing;
    std::vector<std::int32_t> widths;
    for (const TSamplePiece& piece : layout.Pieces) {
        missing.push_back(piece.Missing);
        widths.push_back(piece.Width);
    }
    EXPECT_EQ(missing, (std::vector<bool>{false, true, true, false, false}));
    // The width of a piece is that of its glyph without the gap, and a space has 0 because its
    // advance moves the pen without drawing.
    EXPECT_EQ(widths, (std::vector<std::int32_t>{2, 1, 1, 0, 3})) << "the default character stands in";
    EXPECT_EQ(SampleMissingText(text, mapped, layout, 1252),
              "Not in Windows-1252 (Western): \u2603; not in the font: z");
}

TEST(GameLayoutTest, AtSixteenBitsTheKeyIsSeeThroughOnlyWhenItsFlagIsSet) {
    struct Case {
        std::int32_t Flags;
        std::int32_t Key;
        bool SeeThrough;
    };
    // The key is the colour of "c" in the first two cases, and only the flag differs. In the third
    // the flag is set but the key of 0 matches no pixel of "c", so it covers what lies below.
    for (const Case& c : {Case{1, 0x0303, true}, Case{0, 0x0303, false}, Case{1, 0, false}}) {
        SCOPED_TRACE(c.Flags);
        // A gap of -1 lets the second glyph start on the last column of the first: "b" is 3 wide,
        // so "c" lands on column 2 and the line stays 3 wide.
        auto font = testing::ReadBytes<TSFTFile>(testing::TinyGameFont(-1, 2, '?', 16), "tiny.sft");
        font->BMHeader.SetPaletteIncluded(c.Flags);
        font->BMHeader.SetTransparentColor(c.Key);
        // "c" (0x0303) drawn over the last column of "b" (0x0202).
        const TSampleLayout layout = LayoutSample(*font, {'b', 'c'});
        ASSERT_EQ(layout.Width, 3);
        // Column 2 of the first row is bytes 4 and 5. Both halves of each colour are equal, so the
        // result does not depend on byte order.
        EXPECT_EQ(layout.Pixels[4], c.SeeThrough ? 0x02 : 0x03);
        EXPECT_EQ(layout.Pixels[5], c.SeeThrough ? 0x02 : 0x03);
    }
}

TEST(GameLayoutTest, ASampleTooLargeToDrawIsRefused) {
    // The gap is part of every line's step, so each break moves the pen down by 1048576 + 2 rows.
    const auto font = testing::ReadBytes<TSFTFile>(testing::TinyGameFont(1 << 20, 2, '?'), "tiny.sft");
    // Ten lines a million rows apart: far more bytes than a sample may take.
    const std::vector<std::int32_t> codes(19, '\n');
    // Line breaks draw nothing and have no width of their own; the centring width supplies the
    // columns that, multiplied by the rows, pass the limit.
    EXPECT_THROW((void)LayoutSample(*font, codes, TSampleOptions{0, 0, kSampleWidths.High}), EKerravelError);
}

}  // namespace
}  // namespace kerravel
