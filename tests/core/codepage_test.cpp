/*
 * Checks the tables that tie single-byte code pages to Unicode, first on their own and then
 * through the code that uses them. The early tests cover page names, byte-to-character lookup and
 * its reverse, and the middle ones turn UTF-8 text into byte codes and back into UTF-8. The last
 * tests run a render against a fake renderer whose surfaces all append to one string it owns, so
 * the characters asked for can be compared with the page. Reports and code lists are then checked
 * for showing characters of that same page.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_cp1252.h"
#include "kerravel_render.h"
#include "kerravel_report.h"
#include "lec_errors.h"

namespace kerravel {
namespace {

TEST(CodePage, EachSpellingNamesItsPageAndNothingElseDoes) {
    struct Case {
        const char* Text;
        std::optional<std::int32_t> Number;
    };
    // Letter case is ignored, but punctuation and spaces count: "windows-1251" is accepted while
    // "windows1251" and " 1251" are not. The ISO pages are known by name only, so "28595" is
    // refused although it is the number that "iso8859-5" yields.
    const Case cases[] = {
        {"1251", 1251},         {"CP1251", 1251},       {"windows-1251", 1251}, {"Windows-1250", 1250},
        {"1252", 1252},         {"cp1253", 1253},       {"1254", 1254},         {"WINDOWS-1257", 1257},
        {"iso8859-2", 28592},   {"ISO-8859-2", 28592},  {"iso8859-5", 28595},   {"iso-8859-5", 28595},
        {"1255", std::nullopt}, {"cp", std::nullopt},   {"", std::nullopt},     {"iso8859-1", std::nullopt},
        {"iso88595", std::nullopt}, {"28595", std::nullopt}, {" 1251", std::nullopt}, {"windows1251", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CodePageNamed(c.Text), c.Number) << c.Text;
    }
    for (const TCodePageInfo& page : CodePages()) {
        EXPECT_EQ(CodePageNamed(CodePageName(page.Number)), page.Number) << page.Name;
    }
    // A number outside the table still gets a name, its plain decimal digits, rather than an
    // error.
    EXPECT_EQ(CodePageName(1255), "1255");
    EXPECT_EQ(CodePageNames(), "1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5");
}

TEST(CodePage, TheCLibrarysWindows1252IsTheBuiltInTable) {
    const auto converted = ConvertedCodeTable("CP1252");
    if (!converted) {
        // Skipping returns from the test, so the check on an unknown converter name below runs
        // only where Windows-1252 can be converted.
        GTEST_SKIP() << "no Windows-1252 converter in this C library";
    }
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ((*converted)[static_cast<std::size_t>(code)], Cp1252ToUnicode(static_cast<std::uint8_t>(code))) << code;
    }
    EXPECT_FALSE(ConvertedCodeTable("NO-SUCH-PAGE"));
}

TEST(CodePage, BytesStandForTheirPagesCharacters) {
    struct Case {
        std::int32_t Page;
        std::uint8_t Code;
        char32_t Character;
    };
    // Bytes without an assigned character come out in two ways here. Low ones such as 0x81 in 1252
    // or 0x98 in 1251 become the control character of the same value, while 0xAA in 1253 and 0xA1
    // in 1257 give kNoCharacter.
    const Case cases[] = {
        {1252, 0x41, U'A'},    {1252, 0x80, 0x20AC},  {1252, 0x81, 0x0081},  {1252, 0xE9, 0x00E9},
        {1250, 0x8A, 0x0160},  {1250, 0xB9, 0x0105},  {1250, 0xF8, 0x0159},  {1250, 0x98, 0x0098},
        {1251, 0xC0, 0x0410},  {1251, 0xFF, 0x044F},  {1251, 0xA8, 0x0401},  {1251, 0x98, 0x0098},
        {1253, 0xC1, 0x0391},  {1253, 0xAA, kNoCharacter}, {1253, 0xFF, kNoCharacter},
        {1254, 0xD0, 0x011E},  {1254, 0xFD, 0x0131},  {1257, 0xE0, 0x0105},  {1257, 0xA1, kNoCharacter},
        {28592, 0xB1, 0x0105}, {28592, 0x80, 0x0080}, {28595, 0xB0, 0x0410}, {28595, 0xEF, 0x044F},
        {28595, 0x41, U'A'},
    };
    for (const Case& c : cases) {
        // The braces widen the byte to int so that a failure prints its number, not a raw
        // character.
        EXPECT_EQ(CodeTableOf(c.Page).ToUnicode(c.Code), c.Character) << c.Page << " " << int{c.Code};
    }
}

TEST(CodePage, EveryCharacterLeadsBackToItsByte) {
    for (const TCodePageInfo& page : CodePages()) {
        const TCodeTable& table = CodeTableOf(page.Number);
        EXPECT_EQ(table.CodePage(), page.Number);
        // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
        // not end.
        for (int code = 0; code < 256; ++code) {
            const char32_t character = table.ToUnicode(static_cast<std::uint8_t>(code));
            // Several bytes of a page can share kNoCharacter, so there is no single byte to lead
            // back to and the reverse lookup must be empty.
            if (character == kNoCharacter) {
                EXPECT_FALSE(table.FromUnicode(character)) << page.Name;
            } else {
                // This also proves that no two bytes of a page share a character, since one of
                // them would come back as the other.
                EXPECT_EQ(table.FromUnicode(character), static_cast<std::uint8_t>(code)) << page.Name << " " << code;
            }
        }
    }
    EXPECT_FALSE(CodeTableOf(1251).FromUnicode(0x00E9));
    EXPECT_FALSE(CodeTableOf(1252).FromUnicode(0x0410));
}

TEST(CodePage, AnUnknownPageIsRefusedByName) {
    for (const std::int32_t number : {1255, 0, -1, 65001}) {
        try {
            (void)CodeTableOf(number);
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // numbers run.
            ADD_FAILURE() << number;
        } catch (const EKerravelError& e) {
            EXPECT_EQ(std::string(e.what()), "Unknown code page " + std::to_string(number) +
                                                 "; Kerravel knows 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, "
                                                 "iso8859-5");
        }
    }
}

TEST(CodePage, TypedTextBecomesThePagesBytesAndWhatItLacksIsListedOnce) {
    struct Case {
        const char* Name;
        std::int32_t Page;
        // Some literals are split, as in "\xB3" "d", because a hex escape would otherwise take the
        // following d as another digit.
        std::string Text;
        std::string Codes;
        std::vector<char32_t> Unmappable;
        std::size_t Lacking = 0;  // characters without a byte, repeats counted
    };
    // In the Russian text for 1252, the A and the euro sign map to 0x41 and 0x80, while the three
    // Cyrillic letters between them have no byte. Lacking is therefore 3, but Unmappable holds two
    // entries in order of first appearance, as one letter repeats. Malformed input counts as
    // U+FFFD: the stray 0xFF and the cut-off 0xC3 make two, listed once, and the overlong pair
    // 0xC0 0xAF makes one.
    const Case cases[] = {
        {"Russian in 1251", 1251, "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8\xD1\x80!",
         "\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!", {}},
        {"Russian in ISO 8859-5", 28595, "\xD0\x9F\xD1\x80", "\xBF\xE0", {}},
        {"Russian in 1252", 1252, "A\xD0\x9F\xD1\x80\xD0\x9F\xE2\x82\xAC", "A\x80", {0x041F, 0x0440}, 3},
        {"Polish in 1250", 1250, "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xA3\xF3" "d\x9F", {}},
        {"Polish in 1252", 1252, "\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xF3" "d", {0x0141, 0x017A}, 2},
        {"a line break and a tab", 1253, "\xCE\xB1\n\t", "\xE1\n\t", {}},
        {"malformed UTF-8", 1252, "a\xFF" "b\xC3", "ab", {0xFFFD}, 2},
        {"an overlong slash", 1252, "\xC0\xAF", "", {0xFFFD}, 1},
        {"beyond the plane", 1252, "\xF0\x9F\x98\x80x", "x", {0x1F600}, 1},
        {"nothing", 1251, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TMappedText mapped = MapTextToCodes(c.Text, CodeTableOf(c.Page));
        // The bytes of what the page has, and one -1 in place of each character it lacks.
        std::string present;
        std::size_t lacking = 0;
        for (const std::int32_t code : mapped.Codes) {
            // The range is asserted before the cast to char below, which would fold a larger code
            // into a plausible byte.
            ASSERT_GE(code, -1);
            ASSERT_LE(code, 255);
            if (code < 0) {
                ++lacking;
            } else {
                present += static_cast<char>(code);
            }
        }
        EXPECT_EQ(present, c.Codes);
        EXPECT_EQ(lacking, c.Lacking);
        EXPECT_EQ(mapped.Unmappable, c.Unmappable);
    }
}

TEST(CodePage, Utf8OfEveryLength) {
    EXPECT_EQ(Utf8Of(U'A'), "A");
    EXPECT_EQ(Utf8Of(0x00E9), "\xC3\xA9");
    EXPECT_EQ(Utf8Of(0x20AC), "\xE2\x82\xAC");
    EXPECT_EQ(Utf8Of(0x1F600), "\xF0\x9F\x98\x80");
}

// Each code is handed to the surface as the character it stands for in the page asked for.
class RecordingSurface : public TTextSurface {
public:
    explicit RecordingSurface(std::u32string& drawn) : drawn_(drawn) {}
    std::int32_t TextWidth(const std::u32string& text) override { return static_cast<std::int32_t>(text.size()) * 2; }
    std::int32_t TextHeight(const std::u32string& /*text*/) override { return 2; }
    std::int32_t Ascent() override { return 2; }
    std::string FaceName() override { return "Recorder"; }
    TGlyphImage DrawGlyph(char32_t character) override {
        drawn_ += character;
        TGlyphImage image;
        // Pretends the face lacks every character from U+0400 to U+04FF except U+0410, so a
        // Cyrillic page yields both drawn and missing glyphs.
        image.Missing = character >= 0x0400 && character < 0x0500 && character != 0x0410;
        return image;
    }

private:
    // Refers to the renderer's string, so the text outlives this surface, and the renderer must
    // outlive the surface.
    std::u32string& drawn_;
};

class RecordingRenderer : public TTextRenderer {
public:
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& /*font*/) override {
        ++surfaces;
        return std::make_unique<RecordingSurface>(drawn);
    }
    std::u32string drawn;
    int surfaces = 0;
};

TEST(CodePage, ARenderDrawsEachCodeAsThePagesCharacterAndReportsInIt) {
    TSFTFile doc;
    doc.AddCharTable('A', 'A');
    // With 'A' this makes four codes: 65, 192, 193 and 194.
    doc.AddCharTable(0xC0, 0xC2);
    struct Case {
        std::int32_t Page;
        std::u32string Drawn;
        std::string Missing;
    };
    // The same bytes 192 to 194 are U+0410 to U+0412 in 1251, where the fake face has the first
    // and lacks two. In 28595 they are U+0420 to U+0422, all three lacking. The report gives the
    // document's code followed by the page's character.
    const Case cases[] = {
        {1252, U"A\u00C0\u00C1\u00C2", ""},
        {1251, U"A\u0410\u0411\u0412", "Recorder has no glyph for 2 characters, left empty: 193 \xD0\x91, 194 \xD0\x92"},
        {28595, U"A\u0420\u0421\u0422", "Recorder has no glyph for 3 characters, left empty: 192 \xD0\xA0, 193 \xD0\xA1, "
                                        "194 \xD0\xA2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Page);
        // A new renderer for each case, because drawn keeps growing across renders.
        RecordingRenderer renderer;
        const TGlyphSet glyphs = RenderGlyphs(doc, renderer, TChosenFont{"Recorder", 8, false, false}, {}, c.Page);
        EXPECT_EQ(renderer.drawn, c.Drawn);
        EXPECT_EQ(glyphs.CodePage, c.Page);
        ASSERT_EQ(glyphs.Glyphs.size(), 4u);
        EXPECT_EQ(glyphs.Glyphs[1].Code, 0xC0) << "the codes stay the document's";
        const std::vector<std::string> lines = ReportLines(ReportRender(glyphs, TChosenFont{"Recorder", 8, false, false}));
        // With nothing missing the report has no lines at all, not one empty line.
        EXPECT_EQ(lines, c.Missing.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Missing});
    }
    // A page that cannot be used fails before a face is opened.
    RecordingRenderer renderer;
    EXPECT_THROW((void)RenderGlyphs(doc, renderer, TChosenFont{}, {}, 1255), EKerravelError);
    EXPECT_EQ(renderer.surfaces, 0);
}

TEST(CodePage, CodeListsShowThePagesCharactersButNotControlsOrUndefinedBytes) {
    EXPECT_EQ(CodeListText({65, 192, 255}), "65 A, 192 \xC3\x80, 255 \xC3\xBF");
    EXPECT_EQ(CodeListText({65, 192, 255}, 1251), "65 A, 192 \xD0\x90, 255 \xD1\x8F");
    // Codes shown bare are the space, 152, and 170, which has no character in this page; 193 is
    // followed by the Greek capital alpha.
    EXPECT_EQ(CodeListText({32, 152, 170, 193}, 1253), "32, 152, 170, 193 \xCE\x91");
    EXPECT_EQ(CodeListText({128}, 28595), "128");
}

}  // namespace
}  // namespace kerravel
