// kerravel-cli new --bits 16: the 16-bit HUD and message fonts, drawn in a real face, as the games'
// 3D modes load them; in the whole tool and in the FreeType front alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "cli_test_support.h"
#include "kerravel_templates.h"
#include "lec_files.h"
#include "lec_io.h"

namespace kerravel {
namespace {

using testing::TCliSandbox;

// Runs the `new` command in a throwaway sandbox, opens the .sft file it leaves in the work folder,
// and checks the raw header bytes and strip pixels against the colour key asked for. One
// parameterized test covers the runs that succeed. A table of bad command lines covers the
// refusals, which must leave the folder empty. The last test sends a font through a saved recipe
// and back, and compares the two results.
const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

// Options follow the common start of the command line, so the template comes first among them. Key
// is checked twice, as a header field and as the background pixel; it is 1 in the rows that give
// no --key.
struct TNew16Case {
    const char* Name;
    QStringList Options;
    const char* WrittenAs;
    std::uint16_t Key;
};

class CliNew16Test : public ::testing::TestWithParam<TNew16Case> {};

TEST_P(CliNew16Test, TheFontIsSixteenBitOnItsKeyAndTheCheckFindsNothing) {
    const TNew16Case& c = GetParam();
    TCliSandbox box;
    const auto made = box.Run(QStringList{"new", "--font-file", kFont, "--size", "12"} << c.Options);
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    EXPECT_EQ(made.Err.find("Warning"), std::string::npos) << made.Err;
    const auto font = TSFTFile::CreateFromFile(box.Work(c.WrittenAs));
    const TBMHeader& header = font->BMHeader;
    // Pairs of a byte offset in the header and the 32-bit value expected there. Reading the bytes
    // directly pins the stored layout, whatever the header's own accessors return.
    const std::pair<std::size_t, std::int32_t> fields[] = {{12, 1}, {28, c.Key}, {32, 1}, {36, 16}, {40, 5}, {44, 6},
                                                           {48, 5}, {52, 11},   {56, 5}, {60, 0},  {64, 3}, {68, 2},
                                                           {72, 3}, {76, 0},    {80, 0}, {84, 0}};
    for (const auto& [offset, value] : fields) {
        EXPECT_EQ(GetInt32LE(header.Bytes.data() + offset), value) << "+" << offset;
    }
    // Every pixel the glyphs leave is the key; the ink is the 5-6-5 of palette entry 255.
    const TBMImageView strip = font->Images.Get(0);
    // Two bytes a pixel. This has to be an ASSERT: the loop below reads byte i + 1, which an odd
    // size would put past the end.
    ASSERT_EQ(strip.Pixels.size(), static_cast<std::size_t>(strip.Width) * static_cast<std::size_t>(strip.Height) * 2);
    std::size_t keyed = 0;
    std::size_t other = 0;
    for (std::size_t i = 0; i < strip.Pixels.size(); i += 2) {
        // The low byte comes first: 0x21 followed by 0x08 is the key 0x0821.
        const std::uint16_t value = static_cast<std::uint16_t>(strip.Pixels[i] | (strip.Pixels[i + 1] << 8));
        (value == c.Key ? keyed : other) += 1;
    }
    EXPECT_GT(other, 0U);
    EXPECT_GT(keyed, other);
    const auto check = box.Run({"check", QString::fromStdString(c.WrittenAs)});
    EXPECT_EQ(check.ExitCode, 0) << check.Out;
}

// none.ini is never created, so those rows run on default settings. The last row leaves --settings
// out and picks mono, which keeps it in the FreeType front. Without -o the file takes the
// template's name with 16 added; h.sft shows that a given name is kept as it stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliNew16Test,
    ::testing::Values(TNew16Case{"DefaultKey", {"0", "--bits", "16", "--settings", "none.ini"}, "amonums16.sft", 1},
                      TNew16Case{"HexKey", {"msgfont.sft", "--bits", "16", "--key", "0x0821", "--settings", "none.ini"}, "msgfont16.sft", 0x0821},
                      TNew16Case{"DecimalKey", {"4", "--bits", "16", "--key", "2", "-o", "h.sft", "--settings", "none.ini"}, "h.sft", 2},
                      TNew16Case{"FreeTypeFront", {"3", "--bits", "16", "--render", "mono"}, "armornumssuper16.sft", 1}),
    [](const ::testing::TestParamInfo<TNew16Case>& row) { return row.param.Name; });

TEST(CliNew16, ARefusedDepthOrKeySaysWhyAndWritesNothing) {
    // Says is a part of the expected message, not the whole of it. 0x10000 is 65536, one more than
    // 16 bits can hold.
    const struct {
        QStringList Options;
        const char* Says;
    } cases[] = {
        {{"0", "--bits", "16", "--key", "0"},
         "a key of 0 leaves the cells opaque black in the games; a near-black such as 0x0001 works"},
        {{"0", "--bits", "16", "--key", "0x0000"}, "a key of 0 leaves the cells opaque black"},
        {{"6", "--bits", "16"}, "Template 6 (large0.sft) has no 16-bit variant"},
        {{"small1.sft", "--bits", "16"}, "Template 11 (small1.sft) has no 16-bit variant"},
        {{"0", "--bits", "24"}, "--bits must be 8 or 16, not '24'"},
        {{"0", "--key", "5"}, "--key is the colour key of a 16-bit font: it goes with --bits 16"},
        {{"0", "--bits", "16", "--key", "0x10000"}, "The colour key must be a 5-6-5 value"},
        {{"0", "--bits", "16", "--key", "red"}, "The colour key must be a 5-6-5 value"},
    };
    for (const auto& c : cases) {
        // Both drawing paths must refuse alike, so the 8 rows make 16 runs, each in a fresh
        // sandbox where any entry at all is a failure.
        for (const char* render : {"qt", "mono"}) {
            TCliSandbox box;
            const auto result = box.Run(QStringList{"new", "--font-file", kFont, "--size", "12", "--render", render}
                                        << c.Options);
            EXPECT_EQ(result.ExitCode, 2) << c.Says;
            EXPECT_NE(result.Err.find(c.Says), std::string::npos) << result.Err;
            EXPECT_TRUE(box.WorkEntries().empty()) << c.Says;
        }
    }
}

// A recipe saved by `new` makes the same 16-bit font again with `build`.
TEST(CliNew16, TheSavedRecipeBuildsTheSameFont) {
    TCliSandbox box;
    const auto made = box.Run({"new", "5", "--bits", "16", "--key", "0x0842", "--font-file", kFont, "--size", "10",
                               "--settings", "none.ini", "--save-recipe", "m.json"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    // The first font is loaded and its file removed before the build; otherwise a build that wrote
    // nothing would leave the old file to be compared with itself.
    const auto first = TSFTFile::CreateFromFile(box.Work("msgfont16.sft"));
    std::filesystem::remove(box.Work("msgfont16.sft"));
    const auto built = box.Run({"build", "m.json"});
    ASSERT_EQ(built.ExitCode, 0) << built.Err;
    const auto again = TSFTFile::CreateFromFile(box.Work("msgfont16.sft"));
    EXPECT_EQ(again->BMHeader.Bytes, first->BMHeader.Bytes);
    // Equal headers would not notice a key lost in both runs, so the key is also checked against
    // the one asked for.
    EXPECT_EQ(again->BMHeader.TransparentColor(), 0x0842);
    EXPECT_TRUE(again->Images.Get(0).Pixels == first->Images.Get(0).Pixels);
}

}  // namespace
}  // namespace kerravel
