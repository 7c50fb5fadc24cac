/*
 * Checks what is reported about a rendered font: characters lacking or cut off, a substituted
 * face, and ink that blends into the background. Two of the tests pass the same small glyph set
 * through ReportRender and turn the result into text with ReportLines; the others call the colour
 * check and the code list directly. Texts are compared letter for letter, so a change of wording
 * has to be made here too.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerravel_report.h"
#include "render_fixtures.h"

namespace kerravel {
namespace {

TGlyphRecord glyph(std::uint8_t code, std::int32_t width, TInkBox ink, bool missing = false) {
    TGlyphRecord record;
    record.Code = code;
    record.Width = width;
    record.Ink = ink;
    record.Missing = missing;
    return record;
}

// 'A' inside its cell, 'f' hanging left of it, 0xC9 (É) above the strip, '~' lacking in the face;
// one row added above the line.
TGlyphSet drawnSet() {
    TGlyphSet set;
    set.Height = 5;
    set.LineTop = 1;
    set.LineHeight = 3;
    set.Faces = {"Some Face"};
    // The box runs left, top, right, bottom, with an exclusive right edge: 'A' ends at 3 in a cell
    // 3 wide and counts as whole, while a left or top of -1 counts as clipped.
    set.Glyphs = {glyph('A', 3, {0, 1, 3, 4}), glyph('f', 3, {-1, 0, 3, 4}), glyph(0xC9, 3, {0, -1, 3, 4}),
                  glyph('~', 2, {}, true)};
    return set;
}

TEST(RenderReport, ListsMissingAndClippedCodesAndTheRowsAdded) {
    const TRenderReport report = ReportRender(drawnSet(), TChosenFont{"Some Face", 8});
    EXPECT_EQ(report.FaceAsked, "Some Face");
    EXPECT_EQ(report.FaceDrawn, "Some Face");
    EXPECT_FALSE(report.Substituted);
    EXPECT_EQ(report.MissingCodes, std::vector<std::uint8_t>{'~'});
    EXPECT_EQ(report.ClippedCodes, (std::vector<std::uint8_t>{'f', 0xC9}));
    EXPECT_EQ(report.RowsAbove, 1);
    // Height 5 less the 1 row above and the 3 of the line leaves 1 below; neither count adds a
    // line to the text expected next.
    EXPECT_EQ(report.RowsBelow, 1);
    EXPECT_FALSE(report.Clean());
    EXPECT_EQ(ReportLines(report), (std::vector<std::string>{
                                       "Some Face has no glyph for 1 character, left empty: 126 ~",
                                       "Ink cut off at the cell of 2 characters: 102 f, 201 \xC3\x89",
                                   }));
}

// "Some Face" may be the full name of family Some's face Face.
TEST(RenderReport, AFamilyDrawnByAnotherNameIsASubstituteButAFileNever) {
    struct Case {
        TChosenFont Asked;
        bool Substituted;
    };
    TChosenFont file{"Whatever", 8};
    file.File = "/fonts/some.ttf";
    // Letter case is ignored and a family may stand for the full name, but only up to a whole
    // word: "Some" matches, "Some Fac" does not.
    for (const Case& c : {Case{TChosenFont{"Some Face"}, false}, Case{TChosenFont{"some face"}, false},
                          Case{TChosenFont{"Some"}, false}, Case{TChosenFont{"Some Fac"}, true},
                          Case{TChosenFont{"MS Sans Serif"}, true}, Case{file, false}}) {
        const TRenderReport report = ReportRender(drawnSet(), c.Asked);
        EXPECT_EQ(report.Substituted, c.Substituted) << c.Asked.Name;
        EXPECT_EQ(report.FaceAsked, c.Asked.File.empty() ? c.Asked.Name : c.Asked.File);
    }
    const TRenderReport report = ReportRender(drawnSet(), TChosenFont{"MS Sans Serif"});
    EXPECT_EQ(ReportLines(report).front(), "Font 'MS Sans Serif' is not installed; drawn in 'Some Face'");
}

TEST(RenderReport, InkThatCannotBeSeenIsWarnedOf) {
    TPalette palette = testPalette();
    palette[3 * 5] = palette[0];  // entry 5 as the background, entry 0
    palette[3 * 5 + 1] = palette[1];
    palette[3 * 5 + 2] = palette[2];
    struct Case {
        std::int32_t Selected;
        std::int32_t Transparent;
        const char* Warning;  // empty: none
    };
    // A selection of 256 wraps to colour 0. Index 0 is both the background and the transparent
    // colour there, and the background wording wins.
    const Case cases[] = {
        {100, 0, ""},
        {255, 0, "The glyphs are drawn in colour 255, which in this palette is the strip's background colour: they cannot be seen"},
        {0, 0, "The glyphs are drawn in colour 0, the strip's background: they cannot be seen"},
        {256, 0, "The glyphs are drawn in colour 0, the strip's background: they cannot be seen"},
        {9, 9, "The glyphs are drawn in colour 9, the image's transparent colour: they cannot be seen"},
        {5, 0,
         "The glyphs are drawn in colour 5, which in this palette is the strip's background colour: they cannot be "
         "seen"},
        {7, 0, ""},  // black, but the background here is white
    };
    for (const Case& c : cases) {
        TRenderReport report;
        CheckInkColour(report, palette, c.Selected, c.Transparent);
        const std::vector<std::string> expected =
            std::string(c.Warning).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Warning};
        EXPECT_EQ(report.Warnings, expected) << c.Selected;
        EXPECT_EQ(report.Clean(), expected.empty());
    }
}

TEST(RenderReport, CodesShowTheirCharacterWhereItCanBeSeen) {
    EXPECT_EQ(CodeListText({}), "");
    // Codes keep the order given. 32, 0x81 and 127 have nothing visible in Windows-1252 and stand
    // as bare numbers, while 0x80 becomes the euro sign, three bytes in UTF-8.
    EXPECT_EQ(CodeListText({32, 65, 0x80, 0x81, 0xE9, 127}), "32, 65 A, 128 \xE2\x82\xAC, 129, 233 \xC3\xA9, 127");
}

}  // namespace
}  // namespace kerravel
