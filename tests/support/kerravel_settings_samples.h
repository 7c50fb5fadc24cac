/*
 * Supplies one fully filled TSettings, the exact INI text it is stored as, the expected first-run
 * values, and a table of INI snippets with the reading each must give. SampleSettings and
 * SampleSettingsFile are two forms of the same data, so a value changed in one must be changed in
 * the other. ExpectDefaultSettings builds its expectation by hand and hands the comparison to
 * ExpectSameSettings. The cases from IniReadCases stand apart from the sample and pin the parsing
 * rules one by one. No state is kept between calls.
 */
#pragma once
// Settings values for the tests of the settings stores (the fake one of core, the INI file store
// and QSettings), and INI files with what each store must read from them.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_registry.h"

namespace kerravel::testing {

// Every value set, most to text that a store must escape or keep exactly as it is.
inline TSettings SampleSettings() {
    // A setting added to TSettings needs a line here, in ExpectSameSettings and in
    // SampleSettingsFile; otherwise a store could lose it and a round trip would still pass.
    TSettings s;
    // A negative position and the largest signed 32-bit value show that integers survive the trip
    // through text with sign and full range.
    s.FormLeft = -16;
    s.FormTop = 2147483647;
    s.FormWidth = 640;
    s.FormHeight = 480;
    s.FormMaximized = true;
    // The outer spaces and the comma force quotes in the file. Unquoted, the spaces would be
    // trimmed and the comma would split the name into a list, which reads back as no text.
    s.FontName = "  Deja Vu, Sans = Mono  ";
    s.FontSize = 12;
    s.FontBold = true;
    s.FontItalic = false;
    s.LastOpenFont = "";
    // The ü must reach the file as the UTF-8 bytes C3 BC, so this source has to be compiled as
    // UTF-8. The comma forces the quotes here.
    s.LastOpenPalette = "/home/ü ser/pal, ettes";
    // Backslashes are doubled in the file but need no quotes: C:\Games is stored as C:\\Games.
    s.LastSaveFont = "C:\\Games\\Fonts";
    // A leading @ marks an encoded object in the INI format, so it is stored as @@. The semicolon
    // would start a comment and therefore needs the quotes, and the inner quotes get a backslash.
    s.LastExportBitmap = "@at=equals;semi\"quote\"#hash";
    // Each entry goes to its own numbered key, RECENT_FILE_0 to RECENT_FILE_4, and the blank
    // second one must keep its place. A single backslash in x\y.cmp would be dropped on reading as
    // an unknown escape, and [section] must not be taken for a section header when it is a value.
    s.RecentFiles = {"/a b/c.sft", "", "\xE6\x97\xA5\xE6\x9C\xAC.pal", "x\\y.cmp", "[section]"};
    s.Zoom = 8;
    s.CellGrid = true;
    s.SampleText = true;
    s.SampleBackground = 17;
    s.SampleWrap = 300;
    s.SampleCenter = 280;
    s.SampleMarks = false;
    s.NewFontCodePage = 28595;
    // The zeros between the two pages check that slots are stored by position, not closed up.
    s.RecentCodePages = {1251, 0, 0, 0, 1250};
    s.RenderMode = "supersampled";
    s.Threshold = 77;
    s.Ramp = true;
    // First is above last on purpose: a store must not sort or swap the two ends.
    s.RampFirst = 207;
    s.RampLast = 200;
    s.Outline = true;
    s.OutlineIndex = 7;
    s.Outline8 = true;
    s.Shadow = true;
    s.ShadowIndex = 5;
    s.ShadowDx = -3;
    s.ShadowDy = 2;
    s.MetricHeight = true;
    s.FitCells = true;
    s.MissingBox = true;
    s.LastRecipe = "/home/me/game recipes";
    return s;
}

// Value by value, so a failure names the value.
inline void ExpectSameSettings(const TSettings& a, const TSettings& b) {
    // EXPECT, not ASSERT, lets the comparison go on after a mismatch, so one run lists every
    // differing value. A field left out here is never compared, in the default check either.
    EXPECT_EQ(a.FormLeft, b.FormLeft);
    EXPECT_EQ(a.FormTop, b.FormTop);
    EXPECT_EQ(a.FormWidth, b.FormWidth);
    EXPECT_EQ(a.FormHeight, b.FormHeight);
    EXPECT_EQ(a.FormMaximized, b.FormMaximized);
    EXPECT_EQ(a.FontName, b.FontName);
    EXPECT_EQ(a.FontSize, b.FontSize);
    EXPECT_EQ(a.FontBold, b.FontBold);
    EXPECT_EQ(a.FontItalic, b.FontItalic);
    EXPECT_EQ(a.LastOpenFont, b.LastOpenFont);
    EXPECT_EQ(a.LastOpenPalette, b.LastOpenPalette);
    EXPECT_EQ(a.LastSaveFont, b.LastSaveFont);
    EXPECT_EQ(a.LastExportBitmap, b.LastExportBitmap);
    EXPECT_EQ(a.RecentFiles, b.RecentFiles);
    EXPECT_EQ(a.Zoom, b.Zoom);
    EXPECT_EQ(a.CellGrid, b.CellGrid);
    EXPECT_EQ(a.SampleText, b.SampleText);
    EXPECT_EQ(a.SampleBackground, b.SampleBackground);
    EXPECT_EQ(a.SampleWrap, b.SampleWrap);
    EXPECT_EQ(a.SampleCenter, b.SampleCenter);
    EXPECT_EQ(a.SampleMarks, b.SampleMarks);
    EXPECT_EQ(a.NewFontCodePage, b.NewFontCodePage);
    EXPECT_EQ(a.RecentCodePages, b.RecentCodePages);
    EXPECT_EQ(a.RenderMode, b.RenderMode);
    EXPECT_EQ(a.Threshold, b.Threshold);
    EXPECT_EQ(a.Ramp, b.Ramp);
    EXPECT_EQ(a.RampFirst, b.RampFirst);
    EXPECT_EQ(a.RampLast, b.RampLast);
    EXPECT_EQ(a.Outline, b.Outline);
    EXPECT_EQ(a.OutlineIndex, b.OutlineIndex);
    EXPECT_EQ(a.Outline8, b.Outline8);
    EXPECT_EQ(a.Shadow, b.Shadow);
    EXPECT_EQ(a.ShadowIndex, b.ShadowIndex);
    EXPECT_EQ(a.ShadowDx, b.ShadowDx);
    EXPECT_EQ(a.ShadowDy, b.ShadowDy);
    EXPECT_EQ(a.MetricHeight, b.MetricHeight);
    EXPECT_EQ(a.FitCells, b.FitCells);
    EXPECT_EQ(a.MissingBox, b.MissingBox);
    EXPECT_EQ(a.LastRecipe, b.LastRecipe);
}

// What a first run stores, and the smallest size the window starts at.
static_assert(kDesignFormWidth == 329 && kDesignFormHeight == 258);

inline void ExpectDefaultSettings(const TSettings& s) {
    // The four last-used folder fields for opening, saving and exporting are not assigned below,
    // so they are compared with what a new TSettings holds.
    TSettings d;
    d.FormLeft = 0;
    d.FormTop = 0;
    d.FormWidth = kDesignFormWidth;
    d.FormHeight = kDesignFormHeight;
    d.FormMaximized = false;
    d.FontName = "MS Sans Serif";
    d.FontSize = 8;
    d.FontBold = false;
    d.FontItalic = false;
    d.RecentFiles = {"", "", "", "", ""};
    // The workbench starts as the described window: actual size, no grid, no sample line.
    d.Zoom = 1;
    d.CellGrid = false;
    d.SampleText = false;
    d.SampleBackground = 0;
    d.SampleWrap = 0;
    d.SampleCenter = 0;
    d.SampleMarks = true;
    d.NewFontCodePage = 1252;
    d.RecentCodePages = {0, 0, 0, 0, 0};
    // Glyphs are drawn as the described window draws them: Qt, any trace is ink, no effects.
    d.RenderMode = "qt";
    d.Threshold = 0;
    d.Ramp = false;
    d.RampFirst = 0;
    d.RampLast = 0;
    d.Outline = false;
    d.OutlineIndex = 0;
    d.Outline8 = false;
    d.Shadow = false;
    d.ShadowIndex = 0;
    // The shadow offsets start at 1 and not 0, even though the shadow itself is off.
    d.ShadowDx = 1;
    d.ShadowDy = 1;
    d.MetricHeight = false;
    d.FitCells = false;
    d.MissingBox = false;
    d.LastRecipe = "";
    ExpectSameSettings(s, d);
}

// The file SaveSettings writes for SampleSettings(), as QSettings writes it: [General], the keys
// in byte order, text quoted and escaped where it must be.
inline const char* SampleSettingsFile() {
    // A backslash in the file takes two in these literals, so four in a row here are two in the
    // file and one in the setting. Flags are written as 1 or 0. In byte order a key comes before
    // longer keys that begin with it, and digits before letters: OUTLINE, OUTLINE_8,
    // OUTLINE_INDEX. A new key must go in at its sorted place.
    return "[General]\n"
           "CELL_GRID=1\n"
           "FIT_CELLS=1\n"
           "FONT_BOLD=1\n"
           "FONT_ITALIC=0\n"
           "FONT_NAME=\"  Deja Vu, Sans = Mono  \"\n"
           "FONT_SIZE=12\n"
           "FORM_HEIGHT=480\n"
           "FORM_LEFT=-16\n"
           "FORM_MAXIMIZED=1\n"
           "FORM_TOP=2147483647\n"
           "FORM_WIDTH=640\n"
           "LAST_EXPORT_BITMAP=\"@@at=equals;semi\\\"quote\\\"#hash\"\n"
           "LAST_OPEN_FONT=\n"
           "LAST_OPEN_PALETTE=\"/home/\xC3\xBC ser/pal, ettes\"\n"
           "LAST_RECIPE=/home/me/game recipes\n"
           "LAST_SAVE_FONT=C:\\\\Games\\\\Fonts\n"
           "METRIC_HEIGHT=1\n"
           "MISSING_BOX=1\n"
           "NEW_FONT_CODE_PAGE=28595\n"
           "OUTLINE=1\n"
           "OUTLINE_8=1\n"
           "OUTLINE_INDEX=7\n"
           "RAMP=1\n"
           "RAMP_FIRST=207\n"
           "RAMP_LAST=200\n"
           "RECENT_CODE_PAGE_0=1251\n"
           "RECENT_CODE_PAGE_1=0\n"
           "RECENT_CODE_PAGE_2=0\n"
           "RECENT_CODE_PAGE_3=0\n"
           "RECENT_CODE_PAGE_4=1250\n"
           "RECENT_FILE_0=/a b/c.sft\n"
           "RECENT_FILE_1=\n"
           "RECENT_FILE_2=\xE6\x97\xA5\xE6\x9C\xAC.pal\n"
           "RECENT_FILE_3=x\\\\y.cmp\n"
           "RECENT_FILE_4=[section]\n"
           "RENDER_MODE=supersampled\n"
           "SAMPLE_BACKGROUND=17\n"
           "SAMPLE_CENTER=280\n"
           "SAMPLE_MARKS=0\n"
           "SAMPLE_TEXT=1\n"
           "SAMPLE_WRAP=300\n"
           "SHADOW=1\n"
           "SHADOW_DX=-3\n"
           "SHADOW_DY=2\n"
           "SHADOW_INDEX=5\n"
           "THRESHOLD=77\n"
           "ZOOM=8\n";
}

// An INI file and what a store reads from it for one key: the integer (none when it is no
// integer) and the text (none when it is no text; empty when the key is missing). QSettings reads
// every one of these the same way.
struct TIniReadCase {
    const char* Name;
    // The whole content of the file, not a path.
    std::string File;
    std::string Key;
    std::optional<std::int32_t> Integer;
    std::optional<std::string> Text;
};

// GoogleTest finds this by the argument's namespace, so it must stay beside the type. Without it a
// failing case would be printed as raw bytes.
inline void PrintTo(const TIniReadCase& c, std::ostream* os) { *os << c.Name; }

// Integers are accepted from -2147483648 to 4294967295, and those above 2147483647 wrap as 32-bit
// patterns: 4294967295 reads as -1, while 4294967296 and -2147483649 give none. The number is
// taken from the decoded text, so a quoted " 12 " still gives 12 though its text keeps the spaces.
inline std::vector<TIniReadCase> IniReadCases() {
    // One nullopt serves both optional columns, whatever their type.
    const auto none = std::nullopt;
    // A hex escape takes all the hex digits that follow: \x42c is the single character U+042C, the
    // bytes D0 AC, not B and c. An unclosed quote runs on over line ends, so in
    // OpenQuoteTakesTheRest the line L=5 becomes part of K and L is missing. The lowest integer is
    // spelled -2147483647 - 1 because 2147483648 does not fit an int. Section names are trimmed
    // and General matches in any case, but keys are case-sensitive.
    return {
        {"Plain", "[General]\nK=12\n", "K", 12, "12"},
        {"SpacesAround", "[General]\nK =  12  \n", "K", 12, "12"},
        {"QuotedSpacesKept", "[General]\nK=\" 12 \"\n", "K", 12, " 12 "},
        {"PlusSign", "[General]\nK=+7\n", "K", 7, "+7"},
        {"Lowest", "[General]\nK=-2147483648\n", "K", -2147483647 - 1, "-2147483648"},
        {"DwordPattern", "[General]\nK=4294967295\n", "K", -1, "4294967295"},
        {"BeyondDword", "[General]\nK=4294967296\n", "K", none, "4294967296"},
        {"BelowInt", "[General]\nK=-2147483649\n", "K", none, "-2147483649"},
        {"DecimalOnly", "[General]\nK=010\n", "K", 10, "010"},
        {"NoHex", "[General]\nK=0x10\n", "K", none, "0x10"},
        {"NoExponent", "[General]\nK=1e3\n", "K", none, "1e3"},
        {"Empty", "[General]\nK=\n", "K", none, ""},
        {"ListIsNoText", "[General]\nK=a, b\n", "K", none, none},
        {"ListOfNumbers", "[General]\nK=1,2\n", "K", none, none},
        {"QuotedComma", "[General]\nK=\"a, b\"\n", "K", none, "a, b"},
        {"EscapedCommaDropped", "[General]\nK=a \\, b\n", "K", none, "a  b"},
        {"Comment", "[General]\nK=x ; comment\n", "K", none, "x"},
        {"QuotedSemicolon", "[General]\nK=\"x ; y\"\n", "K", none, "x ; y"},
        {"NumberBeforeSemicolon", "[General]\nK=5;6\n", "K", 5, "5"},
        {"TabEscape", "[General]\nK=\\t12\n", "K", 12, "\t12"},
        {"HexEscapes", "[General]\nK=\\x41\\x42c\n", "K", none, "A\xD0\xAC"},
        {"OctalEscape", "[General]\nK=\\101\n", "K", none, "A"},
        {"UnknownEscapeDropped", "[General]\nK=a\\qb\n", "K", none, "ab"},
        {"ZeroEndsText", "[General]\nK=ab\\0cd\n", "K", none, "ab"},
        {"SurrogatePair", "[General]\nK=\\xd83d\\xde00\n", "K", none, "\xF0\x9F\x98\x80"},
        {"LoneSurrogate", "[General]\nK=\\xd800x\n", "K", none, "?x"},
        {"DoubleAt", "[General]\nK=@@x\n", "K", none, "@x"},
        {"AtText", "[General]\nK=@foo\n", "K", none, "@foo"},
        {"StringObject", "[General]\nK=@String(12)\n", "K", 12, "12"},
        {"SerialisedObject", "[General]\nK=@Variant(\\0\\0\\0I)\n", "K", none, none},
        {"ByteArray", "[General]\nK=@ByteArray(12)\n", "K", none, none},
        {"Rectangle", "[General]\nK=@Rect(1 2 3 4)\n", "K", none, none},
        {"RectangleOfTwoIsText", "[General]\nK=@Rect(1 2)\n", "K", none, "@Rect(1 2)"},
        {"Point", "[General]\nK=@Point(1 2)\n", "K", none, none},
        {"Size", "[General]\nK=@Size(3 4)\n", "K", none, none},
        {"Invalid", "[General]\nK=@Invalid()\n", "K", none, none},
        {"ContinuedLine", "[General]\nK=ab\\\ncd\n", "K", none, "abcd"},
        {"QuotedLineEnd", "[General]\nK=\"ab\ncd\"\n", "K", none, "ab\ncd"},
        {"OpenQuoteTakesTheRest", "[General]\nK=\"a\nL=5\n", "L", none, ""},
        {"OpenQuoteAtTheEnd", "[General]\nK=\"open", "K", none, "open"},
        {"QuotedThenPlain", "[General]\nK=\"a\" b  \n", "K", none, "ab  "},
        {"BackslashAtTheEnd", "[General]\nK=abc  \\", "K", none, "abc  "},
        {"CarriageReturns", "[General]\r\nK=12\r\n", "K", 12, "12"},
        {"LastOneCounts", "[General]\nK=1\nK=2\n", "K", 2, "2"},
        {"KeysKeepTheirCase", "[General]\nk=5\n", "K", none, ""},
        {"PercentInKey", "[General]\n%4B=5\n", "K", 5, "5"},
        {"NoSectionIsGeneral", "K=5\n", "K", 5, "5"},
        {"OtherSection", "[Other]\nK=5\n", "K", none, ""},
        {"GeneralAgain", "[Other]\nX=1\n[ GENERAL ]\nK=5\n", "K", 5, "5"},
        {"EscapedGeneralIsAnother", "[%General]\nK=5\n", "K", none, ""},
        {"ByteOrderMark", "\xEF\xBB\xBFK=5\n", "K", 5, "5"},
        {"CommentLine", "[General]\n;K=5\n", "K", none, ""},
        {"JunkLineSkipped", "[General]\njunk\nK=5\n", "K", 5, "5"},
    };
}

}  // namespace kerravel::testing
