/*
 * Checks the built-in font templates: their table, the lookups into it and the blank documents
 * built from it. The expected values are written out by hand in kRows and kTextRanges, so the
 * library's data is not compared with itself. A parameterised test takes each row from table entry
 * through FindTemplate to the document that BuildFromTemplate leaves in a unique_ptr. The plain
 * tests after it cover the range list, bad indexes, rebuilding over an edited document and the
 * looser lookup of TemplateIndexOf.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kerravel_templates.h"

namespace kerravel {
namespace {

struct TemplateRow {
    // Serves both as the position in FontTemplates() and as the TemplateIndex that the built
    // document must carry.
    std::int32_t Index;
    const char* Description;
    const char* FileName;
    std::int32_t Param1;
    std::int32_t Param2;
    std::int32_t Param3;
    // Chooses the expected characters: true for the ranges of kTextRanges, false for the single
    // range 48 to 58.
    bool TextSet;
};

// Rows 0 to 4 hold the number fonts and rows 5 to 14 the text fonts; only the latter have 32 as
// Param3.
const TemplateRow kRows[] = {
    {0, "Ammunition numbers", "amonums.sft", 1, 2, 0, false},
    {1, "Super ammunition numbers", "amonumssuper.sft", 1, 2, 0, false},
    {2, "Armour numbers", "armornum.sft", 0, 0, 0, false},
    {3, "Super armour numbers", "armornumssuper.sft", 0, 0, 0, false},
    {4, "Health numbers", "helthnum.sft", 0, 0, 0, false},
    {5, "Message text", "msgfont.sft", 0, 3, 32, true},
    {6, "Large text", "large0.sft", 1, 8, 32, true},
    {7, "Selected large text", "large1.sft", 1, 8, 32, true},
    {8, "Medium text", "med0.sft", 1, 8, 32, true},
    {9, "Selected medium text", "med1.sft", 1, 8, 32, true},
    {10, "Small text", "small0.sft", 0, 8, 32, true},
    {11, "Selected small text", "small1.sft", 0, 8, 32, true},
    {12, "Cutscene text", "subtitlefont.sft", 0, 5, 32, true},
    {13, "Large credits", "creditlarge.sft", 3, 6, 32, true},
    {14, "Small credits", "creditsmall.sft", 2, 5, 32, true},
};

// The text set, written out by hand: first, last code.
const std::vector<std::pair<int, int>> kTextRanges = {
    {32, 126},  {161, 161}, {191, 196}, {199, 199}, {201, 202}, {205, 205}, {209, 209},
    {211, 214}, {218, 218}, {220, 220}, {223, 228}, {231, 239}, {241, 246}, {249, 252},
};

class TemplateTest : public ::testing::TestWithParam<TemplateRow> {};

TEST_P(TemplateTest, TableRowAndSkeletonMatch) {
    const TemplateRow& row = GetParam();
    // Fatal on a wrong size, because the next line indexes the table with operator[], which checks
    // no bounds.
    ASSERT_EQ(FontTemplates().size(), 15u);
    const TFontTemplate& t = FontTemplates()[static_cast<std::size_t>(row.Index)];
    // The std::string is needed for the concatenation, since two char pointers cannot be added.
    // Row 5 gives "Message text   -   msgfont.sft", with three blanks on each side of the dash.
    EXPECT_EQ(t.Caption, std::string(row.Description) + "   -   " + row.FileName);
    EXPECT_EQ(t.FileName, row.FileName);
    EXPECT_EQ(t.TextSet, row.TextSet);
    EXPECT_EQ(FindTemplate(row.FileName), row.Index);

    std::unique_ptr<TSFTFile> current;
    BuildFromTemplate(current, row.Index);
    ASSERT_NE(current, nullptr);
    const TSFTFile& doc = *current;
    EXPECT_EQ(doc.FileName, row.FileName);
    EXPECT_EQ(doc.TemplateIndex, row.Index);
    EXPECT_EQ(doc.Header.HeaderParam1(), row.Param1);
    EXPECT_EQ(doc.Header.HeaderParam2(), row.Param2);
    EXPECT_EQ(doc.Header.HeaderParam3(), row.Param3);
    EXPECT_EQ(doc.Header.Magic(), "SFNT");
    EXPECT_EQ(doc.Header.Version(), 10);

    const std::vector<std::pair<int, int>> expected =
        row.TextSet ? kTextRanges : std::vector<std::pair<int, int>>{{48, 58}};
    // Must stop the test on a mismatch, since the loop below uses the document's count to index
    // expected.
    ASSERT_EQ(doc.Tables.Count(), static_cast<std::int32_t>(expected.size()));
    EXPECT_EQ(doc.Header.NumTables(), doc.Tables.Count());
    int defs = 0;
    for (std::int32_t i = 0; i < doc.Tables.Count(); ++i) {
        const TSFTCharTable& table = doc.Tables.Get(i);
        EXPECT_EQ(table.FirstChar, expected[static_cast<std::size_t>(i)].first) << "table " << i;
        EXPECT_EQ(table.LastChar, expected[static_cast<std::size_t>(i)].second) << "table " << i;
        // Both ends of a range are included, hence the + 1: 48 to 58 gives 11 definitions.
        EXPECT_EQ(table.Defs.Count(), table.LastChar - table.FirstChar + 1);
        for (std::int32_t k = 0; k < table.Defs.Count(); ++k) {
            EXPECT_EQ(table.Defs.Get(k).XOffset, 0);
            EXPECT_EQ(table.Defs.Get(k).Width, 0);
        }
        defs += table.Defs.Count();
    }
    // The fourteen text ranges hold 95+1+6+1+2+1+1+4+1+1+6+9+6+4 = 138 codes.
    EXPECT_EQ(defs, row.TextSet ? 138 : 11);
    EXPECT_EQ(doc.Images.Count(), 0);
    // The header of a fresh document says one image although its image list is empty, so the two
    // counts must not be assumed equal.
    EXPECT_EQ(doc.BMHeader.NumImages(), 1);
    EXPECT_EQ(doc.BMHeader.PaletteIncluded(), 0);
}

INSTANTIATE_TEST_SUITE_P(AllTemplates, TemplateTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<TemplateRow>& row) {
                             return "Template" + std::to_string(row.param.Index);
                         });

TEST(Templates, TextRangesAreTheFourteenInOrder) {
    const auto& ranges = TextRanges();
    ASSERT_EQ(ranges.size(), kTextRanges.size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].First, kTextRanges[i].first);
        EXPECT_EQ(ranges[i].Last, kTextRanges[i].second);
    }
    TSFTFile doc;
    AddTextRanges(doc);
    EXPECT_EQ(doc.Tables.Count(), 14);
    // AddTextRanges has to keep the header's table count in step with the list it fills.
    EXPECT_EQ(doc.Header.NumTables(), 14);
    // Nothing but the ranges changes.
    EXPECT_EQ(doc.FileName, "Untitled.sft");
    EXPECT_EQ(doc.Header.HeaderParam2(), 0);
}

TEST(Templates, FindTemplateNeedsAnExactName) {
    EXPECT_EQ(FindTemplate("msgfont.sft"), 5);
    // Case matters here, whereas TemplateIndexOf accepts "MsgFont.SFT" for the same row.
    EXPECT_EQ(FindTemplate("MSGFONT.SFT"), -1);
    EXPECT_EQ(FindTemplate("msgfont"), -1);
    EXPECT_EQ(FindTemplate("/games/msgfont.sft"), -1);
    EXPECT_EQ(FindTemplate(""), -1);
    EXPECT_EQ(FindTemplate("Untitled.sft"), -1);
}

TEST(Templates, IndexOutsideTheTableGivesTheEmptySkeleton) {
    // The smallest 32-bit value is written as a subtraction because 2147483648 does not fit an
    // int; the literal would get a wider type and the braced list would no longer have one element
    // type.
    for (const std::int32_t index : {15, -1, 1000, -2147483647 - 1}) {
        std::unique_ptr<TSFTFile> current;
        // Builds a real template first, so that anything the second call failed to replace would
        // show up, such as the name msgfont.sft or its 14 tables.
        BuildFromTemplate(current, 5);
        BuildFromTemplate(current, index);
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->FileName, "Untitled.sft") << index;
        // The index is stored as given, even out of range, so code that reads TemplateIndex must
        // check it before indexing the table.
        EXPECT_EQ(current->TemplateIndex, index);
        EXPECT_EQ(current->Header.HeaderParam1(), 0);
        EXPECT_EQ(current->Header.HeaderParam2(), 0);
        EXPECT_EQ(current->Header.HeaderParam3(), 0);
        EXPECT_EQ(current->Header.NumTables(), 0);
        EXPECT_EQ(current->Tables.Count(), 0);
        EXPECT_EQ(current->Images.Count(), 0);
    }
}

// Dirties a built document in four places (image list, palette flag, palette bytes, one character
// width) and expects the rebuild to clear them all.
TEST(Templates, RebuildDropsImageAndIncludedPalette) {
    std::unique_ptr<TSFTFile> current;
    BuildFromTemplate(current, 12);
    current->Images.Add(TBMImage{});
    current->BMHeader.SetPaletteIncluded(2);
    current->Palette.fill(0x3F);
    // Table 0 starts at code 32, so definition 3 belongs to code 35.
    current->Tables.Get(0).Defs.Get(3).Width = 9;

    // The index comes from the document that this call replaces; the checks below want it to be 12
    // still.
    BuildFromTemplate(current, current->TemplateIndex);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->TemplateIndex, 12);
    EXPECT_EQ(current->FileName, "subtitlefont.sft");
    EXPECT_EQ(current->BMHeader.PaletteIncluded(), 0);
    EXPECT_EQ(current->Images.Count(), 0);
    EXPECT_EQ(current->Tables.Get(0).Defs.Get(3).Width, 0);
    for (const std::uint8_t b : current->Palette) {
        // Fatal, so a palette that was not cleared reports one failure instead of one for each
        // byte.
        ASSERT_EQ(b, 0);
    }
}

TEST(Templates, IndexOrFileName) {
    struct TCase {
        const char* Text;
        std::int32_t Index;
    };
    // Numbers of one or two digits are taken as indexes, with a leading zero allowed: "05" gives
    // 5. "007" gives -1 although row 7 exists, and so do a sign, a leading blank and an empty
    // text.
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

}  // namespace
}  // namespace kerravel
