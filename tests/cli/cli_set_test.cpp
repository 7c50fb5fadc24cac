// kerravel-cli set: the header's gap, space advance and default character.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "lec_files.h"

namespace kerravel {
namespace {

using testing::ReadAll;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

// Codes 63 to 66, gap 1, space 2, default character 65; every other byte the writer keeps.
TBytes setFixture(std::int32_t gap = 1, std::int32_t space = 2, std::int32_t defaultChar = 65) {
    // The numbers pair up as each code's offset and width in the strip: 63 at 0 is 2 wide, 64 at 2
    // is 3, 65 at 5 is 2 and 66 at 7 is 1, which fills the 8 columns of the image. Called without
    // arguments it gives the input font; with other values it gives the bytes a run should write.
    return TByteBuilder()
        .SFTHeader(1, gap, space, defaultChar, 0x5A)
        .Table(63, 66, {0, 2, 2, 3, 5, 2, 7, 1})
        .BMHeader(0, 1, 8)
        .Image(8, 3, 1)
        .Data;
}

struct TSetCase {
    const char* Name;
    std::vector<const char*> Options;
    // The whole file, so that a byte changed outside the option's field fails the case too.
    TBytes Expected;
};

TEST(CliSet, EachOptionChangesItsFieldAndNothingElse) {
    // The last case gives the three options in another order, pads a value with blanks and uses
    // two limits of the ranges: space 0 and gap 65535.
    const std::vector<TSetCase> cases = {
        {"gap", {"--gap", "-3"}, setFixture(-3)},
        {"space", {"--space", "7"}, setFixture(1, 7)},
        {"default", {"--default-char", "63"}, setFixture(1, 2, 63)},
        {"all", {"--default-char", " 66 ", "--space", "0", "--gap", "65535"}, setFixture(65535, 0, 66)},
    };
    for (const TSetCase& c : cases) {
        TCliSandbox box;
        WriteAll(box.Work("in.sft"), setFixture());
        QStringList arguments{"set", "in.sft", "-o", "out.sft"};
        for (const char* option : c.Options) {
            arguments << option;
        }
        const auto result = box.Run(arguments);
        ASSERT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Err;
        // Success is silent on both streams, so a stray warning for these values would show here.
        EXPECT_EQ(result.Out + result.Err, "") << c.Name;
        EXPECT_EQ(ReadAll(box.Work("out.sft")), c.Expected) << c.Name;
        EXPECT_EQ(ReadAll(box.Work("in.sft")), setFixture()) << c.Name;
    }
}

// Code 200 lies outside the table of 63 to 66. Without --strict that is a warning and the file is
// written; with it the same text explains an exit code of 1 and there is no file.
TEST(CliSet, WarnsOfWhatTheGamesTripOverAndStrictWritesNothing) {
    TCliSandbox box;
    WriteAll(box.Work("in.sft"), setFixture());
    const std::string warning =
        "The default character (font header +16) 200 \xC3\x88 is in no table: the games draw nothing for a character "
        "the font lacks";
    const auto warned = box.Run({"set", "in.sft", "--default-char", "200", "-o", "out.sft"});
    ASSERT_EQ(warned.ExitCode, 0) << warned.Err;
    EXPECT_EQ(warned.Err, "Warning: " + warning + "\n");
    EXPECT_EQ(ReadAll(box.Work("out.sft")), setFixture(1, 2, 200));

    const auto strict = box.Run({"set", "in.sft", "--default-char", "200", "-o", "strict.sft", "--strict"});
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_EQ(strict.Err, "Not written: a game trips over strict.sft (--strict)\n" + warning + "\n");
    EXPECT_FALSE(std::filesystem::exists(box.Work("strict.sft")));

    // Over the font it read, through the safe writer.
    const auto inPlace = box.Run({"set", "in.sft", "--space", "4", "-o", "in.sft"});
    // The two runs before wrote elsewhere, so in.sft still holds default character 65 and only the
    // space differs from the first fixture.
    ASSERT_EQ(inPlace.ExitCode, 0) << inPlace.Err;
    EXPECT_EQ(ReadAll(box.Work("in.sft")), setFixture(1, 4));
}

// Exit code 2 marks a wrong command line, against 1 for a font that cannot be read. The values
// 65536, 256 and -1 lie one past their limits.
TEST(CliSet, UsageErrorsSayWhatIsWrongAndWriteNothing) {
    const struct {
        std::vector<const char*> Arguments;
        const char* Message;
    } cases[] = {
        {{"set", "in.sft", "--gap", "1"}, "-o OUT"},
        {{"set", "in.sft", "-o", "out.sft"}, "Nothing to set: give --gap, --space or --default-char"},
        {{"set", "in.sft", "-o", "out.sft", "--space", "-1"}, "--space must be a whole number of pixels from 0 to 65535, not '-1'"},
        {{"set", "in.sft", "-o", "out.sft", "--gap", "65536"},
         "--gap must be a whole number of pixels from -65535 to 65535, not '65536'"},
        {{"set", "in.sft", "-o", "out.sft", "--default-char", "256"},
         "--default-char must be a character code from 0 to 255, not '256'"},
        {{"set", "in.sft", "-o", "out.sft", "--default-char", "?"},
         "--default-char must be a character code from 0 to 255, not '?'"},
        {{"set", "-o", "out.sft", "--gap", "1"}, "Missing argument"},
    };
    for (const auto& c : cases) {
        TCliSandbox box;
        // A font that can be read is in place, so the refusal has to come from the arguments.
        WriteAll(box.Work("in.sft"), setFixture());
        QStringList arguments;
        for (const char* argument : c.Arguments) {
            arguments << argument;
        }
        const auto result = box.Run(arguments);
        EXPECT_EQ(result.ExitCode, 2) << c.Message;
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << result.Err;
        EXPECT_NE(result.Err.find("Try 'kerravel-cli set --help'."), std::string::npos) << result.Err;
        EXPECT_FALSE(std::filesystem::exists(box.Work("out.sft"))) << c.Message;
    }
}

// The arguments are right and the five bytes of the input are no font, so the exit code is 1, not
// 2, and the message has to name the file.
TEST(CliSet, AFontThatCannotBeReadIsNamed) {
    TCliSandbox box;
    WriteAll(box.Work("in.sft"), TBytes{'h', 'e', 'l', 'l', 'o'});
    const auto result = box.Run({"set", "in.sft", "--gap", "2", "-o", "out.sft"});
    EXPECT_EQ(result.ExitCode, 1);
    EXPECT_NE(result.Err.find("in.sft"), std::string::npos) << result.Err;
    EXPECT_FALSE(std::filesystem::exists(box.Work("out.sft")));
}

}  // namespace
}  // namespace kerravel
