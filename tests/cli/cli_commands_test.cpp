// The command functions themselves, without starting the tool.

#include <gtest/gtest.h>

#include "cli_commands.h"
#include "kerravel_templates.h"

namespace kerravel::cli {
namespace {

TEST(CliJson, StringsAreEscaped) {
    EXPECT_EQ(JsonQuoted("SFNT"), "\"SFNT\"");
    EXPECT_EQ(JsonQuoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    // The length is passed explicitly, as in the next check, where it is essential: built from a
    // bare literal, that string would end at its leading zero byte.
    EXPECT_EQ(JsonQuoted(std::string("\n\t\r\b\f", 5)), "\"\\n\\t\\r\\b\\f\"");
    // Control characters without a short form become four-digit escapes. 0x7f is escaped too,
    // although JSON does not demand it.
    EXPECT_EQ(JsonQuoted(std::string("\0\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\\u007f\"");
    EXPECT_EQ(JsonQuoted("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 passes through
}

TEST(CliJson, MagicBytesAreLatin1) {
    EXPECT_EQ(Latin1ToUtf8("BM  "), "BM  ");
    // Each byte from 0x80 up is taken as the character of the same number and becomes two UTF-8
    // bytes: 0xE9 is U+00E9, stored as C3 A9.
    EXPECT_EQ(Latin1ToUtf8("\xe9\xff\x80"), "\xc3\xa9\xc3\xbf\xc2\x80");
    // The explicit length keeps the zero byte, which must pass through and not end the text.
    EXPECT_EQ(Latin1ToUtf8(std::string("\0A", 2)), std::string("\0A", 2));
}

TEST(CliQuotedStart, PrintableAsItIsTheRestEscapedNeverCutInTwo) {
    struct TCase {
        std::string Bytes;
        // Counts characters of the shown text, not bytes of the input: a byte shown as "\x01" uses
        // up four of them.
        std::size_t Limit;
        std::string Shown;
    };
    // An escape that would cross the limit is dropped whole. "ab" and the byte 0x01 need 2 + 4 = 6
    // characters, so a limit of 6 shows everything and a limit of 5 shows just "ab". A backslash
    // is doubled, while a quote mark stays as it is.
    for (const TCase& c : {TCase{"JASC-PAL\r\n0100\r\n", 40, "JASC-PAL\\r\\n0100\\r\\n"},
                           TCase{std::string("\x89PNG\r\n\x1a\n\0", 9), 40, "\\x89PNG\\r\\n\\x1A\\n\\x00"},
                           TCase{"a\\b\tc'd", 40, "a\\\\b\\tc'd"},
                           TCase{"\x7f\xff", 40, "\\x7F\\xFF"},
                           TCase{"abcdef", 4, "abcd"},
                           TCase{"abc\ndef", 4, "abc"},     // "\n" would end at the fifth character
                           TCase{"ab\x01", 5, "ab"},        // so would "\x01"
                           TCase{"ab\x01", 6, "ab\\x01"},
                           TCase{"", 40, ""}}) {
        EXPECT_EQ(QuotedStart(c.Bytes, c.Limit), c.Shown) << c.Shown;
    }
}

TEST(CliInfoJson, EmptyDocument) {
    TSFTFile font;
    // Pins the whole text for a font nobody has filled in. The header's fields are written as they
    // stand, so numImages is 1 although the list of images is empty, and a palette that is not
    // there is written as null.
    EXPECT_EQ(FontInfoJson(font, "a\"b.sft"),
              "{\"file\": \"a\\\"b.sft\", \"header\": {\"magic\": \"SFNT\", \"version\": 10, \"param1\": 0, "
              "\"param2\": 0, \"param3\": 0, \"gap\": 0, \"space\": 0, \"defaultChar\": 0, \"numTables\": 0}, \"tables\": [], \"image\": {\"magic\": \"BM  \", "
              "\"bmParam\": 70, \"paletteIncluded\": 0, \"numImages\": 1, \"offsetX\": 0, \"offsetY\": 0, "
              "\"transparentColor\": 0, \"bitsPerPixel\": 8}, \"images\": [], \"palette\": null}\n");
}

// A font of many tables and images is described in pieces of about 64 KiB that make up the whole.
TEST(CliInfo, LargeDescriptionsComeInPiecesThatMakeTheWhole) {
    TSFTFile font;
    // Small tables of one to three characters, both ends included: t = 5 gives the codes 5 to 7.
    // Their number makes the text long enough to be split many times.
    for (std::int32_t t = 0; t < 20000; ++t) {
        font.AddCharTable(t % 200, t % 200 + t % 3);
    }
    font.AddCharTable(0, 9999);  // one table whose definitions alone are far more than a piece
    // Image i is i pixels wide and one high with as many bytes of pixel data, so the first one has
    // no pixels at all.
    for (std::int32_t i = 0; i < 3000; ++i) {
        font.Images.Add(TBMImage{i, 1, std::vector<std::uint8_t>(static_cast<std::size_t>(i), 1)});
    }
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::vector<std::string> pieces;
        // The callback receives each piece in order. They are kept separately so that both their
        // sizes and their sum can be checked.
        WriteFontInfo(font, "many.sft", json, [&](const std::string& piece) { pieces.push_back(piece); });
        ASSERT_GT(pieces.size(), 4u);
        std::string whole;
        for (const std::string& piece : pieces) {
            // A piece may run past 64 KiB by whatever was being added when it filled up, but not
            // to twice that. The table of 10000 definitions must therefore be split inside itself.
            EXPECT_LT(piece.size(), 2u * 64 * 1024);
            whole += piece;
        }
        EXPECT_EQ(whole, json ? FontInfoJson(font, "many.sft") : FontInfoText(font, "many.sft"));
        // Looks for the end of the large table, which shows that it was not cut short. It is the
        // 20001st table added and has the number 20000, as they are counted from zero.
        EXPECT_NE(whole.find(json ? "{\"code\": 9999, \"x\": 0, \"width\": 0}]}" : "  Table 20000: 0 to 9999, 10000 characters\n"),
                  std::string::npos);
    }
}

}  // namespace
// One style is passed through several parses on purpose: an option given again must replace all it
// set before. "9" after "7:8" clears Outline8, and "6" after "5:-2,3" puts both shadow offsets
// back to 1. A ramp may run downwards, so "207-200" is kept in that order.
TEST(CliInkOptions, ParseWhatTheyTakeAndRefuseTheRest) {
    {
        TInkStyle style;
        ParseThreshold("128", style);
        EXPECT_EQ(style.Threshold, 128);
        ParseRamp("200-207", style);
        EXPECT_TRUE(style.Ramp);
        EXPECT_EQ(style.RampFirst, 200);
        EXPECT_EQ(style.RampLast, 207);
        ParseOutline("7:8", style);
        EXPECT_TRUE(style.Outline);
        EXPECT_TRUE(style.Outline8);
        EXPECT_EQ(style.OutlineIndex, 7);
        ParseOutline("9", style);
        EXPECT_FALSE(style.Outline8);
        EXPECT_EQ(style.OutlineIndex, 9);
        ParseShadow("5:-2,3", style);
        EXPECT_TRUE(style.Shadow);
        EXPECT_EQ(style.ShadowIndex, 5);
        EXPECT_EQ(style.ShadowDx, -2);
        EXPECT_EQ(style.ShadowDy, 3);
        ParseShadow("6", style);
        EXPECT_EQ(style.ShadowDx, 1);
        EXPECT_EQ(style.ShadowDy, 1);
        ParseRamp("207-200", style);
        EXPECT_EQ(style.RampFirst, 207);
    }
    using TParse = void (*)(const std::string&, TInkStyle&);
    struct TBad {
        TParse Parse;
        const char* Text;
    };
    // Each text breaks one rule: a number out of range, a missing part, a sign where none is
    // taken, an outline suffix other than 8, a shadow with one offset, with no offset at all (0,0)
    // or with one beyond 64.
    const TBad bad[] = {{ParseThreshold, "0"},     {ParseThreshold, "256"},   {ParseThreshold, "x"},
                        {ParseThreshold, ""},      {ParseRamp, "200"},        {ParseRamp, "200-"},
                        {ParseRamp, "-5-7"},       {ParseRamp, "1-256"},      {ParseOutline, "256"},
                        {ParseOutline, "7:6"},     {ParseOutline, ":8"},      {ParseShadow, "5:1"},
                        {ParseShadow, "5:0,0"},    {ParseShadow, "5:65,1"},   {ParseShadow, "5:a,b"},
                        {ParseShadow, "1000"}};
    for (const TBad& c : bad) {
        TInkStyle style;
        EXPECT_THROW(c.Parse(c.Text, style), EUsageError) << c.Text;
        // A refused text must leave the style as it was, so a parser has to check everything
        // before it stores anything.
        EXPECT_EQ(style, TInkStyle{}) << c.Text;
    }
}

// add-chars' --empty and --baseline take the window's ranges, their ends included.
TEST(CliAddCharsValues, EmptyWidthsAndBaselinesWithinTheirRanges) {
    struct TCase {
        std::int32_t (*Parse)(const std::string&);
        const char* Text;
        std::optional<std::int32_t> Value;  // none: refused
    };
    // For each option the last accepted value is paired with the first refused one, such as 1000
    // and 1001. Spaces around a number are allowed; an empty text and a fraction are not.
    const TCase cases[] = {{ParseEmptyWidth, "0", 0},
                           {ParseEmptyWidth, "1000", 1000},
                           {ParseEmptyWidth, " 7 ", 7},
                           {ParseEmptyWidth, "1001", std::nullopt},
                           {ParseEmptyWidth, "-1", std::nullopt},
                           {ParseEmptyWidth, "", std::nullopt},
                           {ParseBaseline, "-1000", -1000},
                           {ParseBaseline, "10000", 10000},
                           {ParseBaseline, "0", 0},
                           {ParseBaseline, "10001", std::nullopt},
                           {ParseBaseline, "-1001", std::nullopt},
                           {ParseBaseline, "2.5", std::nullopt}};
    for (const TCase& c : cases) {
        if (c.Value) {
            EXPECT_EQ(c.Parse(c.Text), *c.Value) << c.Text;
        } else {
            // The cast discards the result openly, as only the exception matters here.
            EXPECT_THROW(static_cast<void>(c.Parse(c.Text)), EUsageError) << c.Text;
        }
    }
}

}  // namespace kerravel::cli
