/*
 * Checks the list of recent files, the font test by extension and the decoding of Windows-1252
 * bytes. One parameterised test takes rows of a list, an added path and the list expected after
 * it, and compares whole lists. The other tests call their functions directly with literal values.
 */
#include <gtest/gtest.h>

#include "kerravel_recent.h"

using kerravel::TRecentFiles;

struct RecentCase {
    const char* name;
    TRecentFiles before;
    std::string path;
    TRecentFiles after;
};

class RecentOrder : public ::testing::TestWithParam<RecentCase> {};

TEST_P(RecentOrder, AddRecentFileKeepsSlotRules) {
    // Copied because GetParam returns a const reference, while AddRecentFile changes the list in
    // place.
    RecentCase c = GetParam();
    kerravel::AddRecentFile(c.before, c.path);
    EXPECT_EQ(c.before, c.after);
}

// A known path moves to the front and only the entries before its old slot shift: adding C to A B
// C D E leaves D and E alone. Empty slots shift like filled ones and are not closed up.
INSTANTIATE_TEST_SUITE_P(
    Orders, RecentOrder,
    ::testing::Values(
        RecentCase{"FoundInMiddle", {"A", "B", "C", "D", "E"}, "C", {"C", "A", "B", "D", "E"}},
        RecentCase{"NewPushesOutLast", {"A", "B", "C", "D", "E"}, "F", {"F", "A", "B", "C", "D"}},
        RecentCase{"AlreadyFirst", {"A", "B", "C", "D", "E"}, "A", {"A", "B", "C", "D", "E"}},
        RecentCase{"FoundLast", {"A", "B", "C", "D", "E"}, "E", {"E", "A", "B", "C", "D"}},
        RecentCase{"EmptyPathChangesNothing", {"A", "", "C", "", ""}, "", {"A", "", "C", "", ""}},
        RecentCase{"GapsMoveDown", {"A", "", "C", "", ""}, "F", {"F", "A", "", "C", ""}},
        RecentCase{"IntoEmptyList", {"", "", "", "", ""}, "X", {"X", "", "", "", ""}},
        RecentCase{"CaseSensitive", {"a.sft", "", "", "", ""}, "A.SFT", {"A.SFT", "a.sft", "", "", ""}}),
    [](const ::testing::TestParamInfo<RecentCase>& row) { return std::string(row.param.name); });

TEST(RecentKind, SftExtensionInAnyCaseIsAFont) {
    EXPECT_TRUE(kerravel::IsFontPath("/fonts/msgfont.sft"));
    EXPECT_TRUE(kerravel::IsFontPath("/fonts/MSGFONT.SFT"));
    EXPECT_FALSE(kerravel::IsFontPath("/fonts/uicolormap.cmp"));
    // Here the dot is in a folder's name, which must not count as an extension.
    EXPECT_FALSE(kerravel::IsFontPath("/fonts.sft/noext"));
    EXPECT_FALSE(kerravel::IsFontPath("/fonts/x.sft.bak"));
}

#include "kerravel_cp1252.h"

TEST(Cp1252, UpperHalfMapsLikeWindows) {
    EXPECT_EQ(kerravel::Cp1252ToUnicode(0x41), U'A');
    EXPECT_EQ(kerravel::Cp1252ToUnicode(0x80), U'\u20AC');
    EXPECT_EQ(kerravel::Cp1252ToUnicode(0x9F), U'\u0178');
    EXPECT_EQ(kerravel::Cp1252ToUnicode(0xA1), U'\u00A1');
    EXPECT_EQ(kerravel::Cp1252ToUnicode(0xFC), U'\u00FC');
    // U+00C0 takes two bytes in UTF-8 and U+20AC three, so two bytes in give five out.
    EXPECT_EQ(kerravel::Cp1252ToUtf8("\xC0\x80"), "\xC3\x80\xE2\x82\xAC");
}
