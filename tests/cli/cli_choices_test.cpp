// The rendering options' rows name each option, its value and its help as the commands list them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_test_support.h"

namespace kerravel {
namespace {

using testing::TCliSandbox;

// The text with every run of white space one space: the help wraps its lines where it likes.
std::string flowing(const std::string& text) {
    std::string flowed;
    for (const char c : text) {
        // A space is copied only after something that is not a space, so leading white space
        // vanishes and a trailing run leaves one space: "  a\n  b " becomes "a b ".
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space || (!flowed.empty() && flowed.back() != ' ')) {
            flowed += space ? ' ' : c;
        }
    }
    return flowed;
}

// The command "new" stands twice because its ink rows and its fitting rows are separate lists.
// Each list is checked for its own order, and nothing is asserted about how the two lie relative
// to each other.
TEST(CliChoices, EachCommandsHelpListsTheRowsOptionsInTheirOrder) {
    TCliSandbox box;
    const struct {
        const char* Command;
        std::vector<const TChoiceField*> Fields;
    } commands[] = {{"new", cli::InkOptionFields()},
                    {"new", cli::FittingOptionFields()},
                    {"add-chars", cli::InkOptionFields()}};
    for (const auto& command : commands) {
        const auto help = box.Run({command.Command, "--help"});
        ASSERT_EQ(help.ExitCode, 0) << help.Err;
        const std::string listed = flowing(help.Out);
        std::size_t after = 0;
        for (const TChoiceField* field : command.Fields) {
            // Rebuilds the row as the help prints it, "--name <VALUE> help". An empty ValueName
            // marks an option without a value, and the angle brackets are then left out.
            const std::string option = std::string("--") + field->Option.Name +
                                       (*field->Option.ValueName != '\0' ? std::string(" <") + field->Option.ValueName + ">"
                                                                          : std::string()) +
                                       " " + field->Option.Help;
            const std::size_t at = listed.find(option);
            EXPECT_NE(at, std::string::npos) << command.Command << ": " << option << "\n" << help.Out;
            EXPECT_TRUE(at == std::string::npos || at >= after) << command.Command << ": " << option;
            // A row that was not found leaves the last known position alone, so one missing option
            // does not also make the rows after it fail the order check.
            after = at == std::string::npos ? after : at;
        }
    }
    // The loops above would pass on an empty list, so the sizes are pinned too. A new row has to
    // be counted here.
    EXPECT_EQ(cli::InkOptionFields().size(), 5U);
    EXPECT_EQ(cli::FittingOptionFields().size(), 3U);
}

TEST(CliChoices, EachOptionKeepsWhatItGaveWhereItsRowSays) {
    // Names and values alternate, which lets the loop below find an option's name and take the
    // next element as its value.
    const std::vector<std::string> given = {"--render", "mono", "--threshold", "7", "--ramp", "3-9",
                                            "--outline", "2:8", "--shadow", "5:-2,3"};
    // The three switches without a value are kept apart from the pairs, since they would break the
    // alternation of name and value.
    std::vector<std::string> arguments = {"new", "5", "--metric-height", "--fit-cells", "--missing-box"};
    arguments.insert(arguments.end(), given.begin(), given.end());
    const cli::TCommandLine line = cli::ReadCommandLine(arguments);
    ASSERT_FALSE(line.Error) << *line.Error;
    const cli::TNewOptions& options = line.Options.New;
    for (const TChoiceField* field : cli::InkOptionFields()) {
        const auto at = std::find(given.begin(), given.end(), std::string("--") + field->Option.Name);
        ASSERT_NE(at, given.end()) << field->Option.Name;
        // The row's Id is the index under which the parsed text is stored, still exactly as typed.
        // Turning it into numbers is left to NewFontJob.
        EXPECT_EQ(options.Ink[field->Id], *(at + 1)) << field->Option.Name;
    }
    const TFontJob job = cli::NewFontJob(options);
    EXPECT_EQ(job.Request.Options, (TRenderOptions{true, true, true}));
    EXPECT_EQ(job.Request.Mode, TRenderMode::Mono);
    // The style the given texts must add up to: "3-9" is the ramp's two ends, "2:8" is index 2
    // with Outline8 set, and "5:-2,3" is index 5 moved by -2 and 3.
    TInkStyle style;
    style.Threshold = 7;
    style.Ramp = true;
    style.RampFirst = 3;
    style.RampLast = 9;
    style.Outline = true;
    style.Outline8 = true;
    style.OutlineIndex = 2;
    style.Shadow = true;
    style.ShadowIndex = 5;
    style.ShadowDx = -2;
    style.ShadowDy = 3;
    EXPECT_EQ(job.Request.Style, style);
}

}  // namespace
}  // namespace kerravel
