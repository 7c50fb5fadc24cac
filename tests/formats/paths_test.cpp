// File-name helpers used by messages, remembered folders and the extension rules.

#include <gtest/gtest.h>

#include "lec_paths.h"

namespace kerravel {
namespace {

struct TPathCase {
    const char* Path;
    const char* Name;
    const char* Dir;
    const char* Ext;
};

void PrintTo(const TPathCase& c, std::ostream* os) { *os << '"' << c.Path << '"'; }

class PathPartsTest : public ::testing::TestWithParam<TPathCase> {};

TEST_P(PathPartsTest, SplitsAtTheLastSeparator) {
    const TPathCase& c = GetParam();
    EXPECT_EQ(ExtractFileName(c.Path), c.Name);
    EXPECT_EQ(ExtractFileDir(c.Path), c.Dir);
    EXPECT_EQ(ExtractFileExt(c.Path), c.Ext);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathPartsTest,
    ::testing::Values(TPathCase{"/home/user/fonts/msgfont.sft", "msgfont.sft", "/home/user/fonts", ".sft"},
                      TPathCase{"msgfont.sft", "msgfont.sft", "", ".sft"},
                      TPathCase{"/msgfont.sft", "msgfont.sft", "/", ".sft"},  // the root keeps its separator
                      TPathCase{"fonts/", "", "fonts", ""},
                      TPathCase{"", "", "", ""},
                      TPathCase{"a/x.pal.txt", "x.pal.txt", "a", ".txt"},
                      TPathCase{"my.fonts/readme", "readme", "my.fonts", ""},  // a dot in a folder is no extension
                      TPathCase{"a/.hidden", ".hidden", "a", ".hidden"},
                      TPathCase{"a/name.", "name.", "a", "."},
                      TPathCase{"PALETTE.PAL", "PALETTE.PAL", "", ".PAL"}));

TEST(LowerAscii, LowersOnlyTheLettersAToZ) {
    EXPECT_EQ(LowerAscii("PALETTE.PAL"), "palette.pal");
    EXPECT_EQ(LowerAscii("X.Bm"), "x.bm");
    EXPECT_EQ(LowerAscii("\xC9.SFT"), "\xC9.sft");  // a Windows-1252 capital stays as it is
    EXPECT_EQ(LowerAscii("[@Z`]"), "[@z`]");        // the neighbours of A-Z stay too
}

}  // namespace
}  // namespace kerravel
