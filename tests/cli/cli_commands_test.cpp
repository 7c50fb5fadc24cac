// The command functions themselves, without starting the tool.

#include <gtest/gtest.h>

#include "cli_commands.h"
#include "kerravel_templates.h"

namespace kerravel::cli {
namespace {

TEST(CliJson, StringsAreEscaped) {
    EXPECT_EQ(JsonString("SFNT"), "\"SFNT\"");
    EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(JsonString(std::string("\n\t\r\b\f", 5)), "\"\\n\\t\\r\\b\\f\"");
    EXPECT_EQ(JsonString(std::string("\0\x01\x1f\x7f", 4)), "\"\\u0000\\u0001\\u001f\\u007f\"");
    EXPECT_EQ(JsonString("caf\xc3\xa9"), "\"caf\xc3\xa9\"");  // UTF-8 passes through
}

TEST(CliJson, MagicBytesAreLatin1) {
    EXPECT_EQ(Latin1ToUtf8("BM  "), "BM  ");
    EXPECT_EQ(Latin1ToUtf8("\xe9\xff\x80"), "\xc3\xa9\xc3\xbf\xc2\x80");
    EXPECT_EQ(Latin1ToUtf8(std::string("\0A", 2)), std::string("\0A", 2));
}

TEST(CliTemplates, IndexOrFileName) {
    struct TCase {
        const char* Text;
        std::int32_t Index;
    };
    for (const TCase& c : {TCase{"0", 0}, TCase{"14", 14}, TCase{"05", 5}, TCase{"15", -1}, TCase{"99", -1},
                           TCase{"007", -1}, TCase{"", -1}, TCase{"-1", -1}, TCase{"msgfont.sft", 5},
                           TCase{"MsgFont.SFT", 5}, TCase{"msgfont", -1}, TCase{"creditsmall.sft", 14},
                           TCase{" 1", -1}}) {
        EXPECT_EQ(TemplateIndexOf(c.Text), c.Index) << c.Text;
    }
    for (std::int32_t i = 0; i < kNumTemplates; ++i) {
        EXPECT_EQ(TemplateIndexOf(FontTemplates()[static_cast<std::size_t>(i)].FileName), i);
    }
}

TEST(CliQuotedStart, PrintableAsItIsTheRestEscapedNeverCutInTwo) {
    struct TCase {
        std::string Bytes;
        std::size_t Limit;
        std::string Shown;
    };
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
    EXPECT_EQ(FontInfoJson(font, "a\"b.sft"),
              "{\"file\": \"a\\\"b.sft\", \"header\": {\"magic\": \"SFNT\", \"version\": 10, \"param1\": 0, "
              "\"param2\": 0, \"param3\": 0, \"numTables\": 0}, \"tables\": [], \"image\": {\"magic\": \"BM  \", "
              "\"bmParam\": 70, \"paletteIncluded\": 0, \"numImages\": 1, \"offsetX\": 0, \"offsetY\": 0, "
              "\"transparentColor\": 0, \"bitsPerPixel\": 8}, \"images\": [], \"palette\": null}\n");
}

}  // namespace
}  // namespace kerravel::cli
