// The rendering options' rows name each option, its value and its help as the commands list them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_test_support.h"

namespace kerravel {
namespace {

using testing::TCliSandbox;

// The text with every run of white space one space: the help wraps its lines where it likes.
std::string flowing(const std::string& text) {
    std::string flowed;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t';
        if (!space || (!flowed.empty() && flowed.back() != ' ')) {
            flowed += space ? ' ' : c;
        }
    }
    return flowed;
}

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
            const std::string option = std::string("--") + field->Option.Name +
                                       (*field->Option.ValueName != '\0' ? std::string(" <") + field->Option.ValueName + ">"
                                                                          : std::string()) +
                                       " " + field->Option.Help;
            const std::size_t at = listed.find(option);
            EXPECT_NE(at, std::string::npos) << command.Command << ": " << option << "\n" << help.Out;
            EXPECT_TRUE(at == std::string::npos || at >= after) << command.Command << ": " << option;
            after = at == std::string::npos ? after : at;
        }
    }
    EXPECT_EQ(cli::InkOptionFields().size(), 5U);
    EXPECT_EQ(cli::FittingOptionFields().size(), 3U);
}

TEST(CliChoices, EachOptionKeepsWhatItGaveWhereItsRowSays) {
    cli::TInkOptions ink;
    for (const TChoiceField* field : cli::InkOptionFields()) {
        ink.*cli::InkOptionOf(field->Id) = field->Option.Name;
    }
    EXPECT_EQ(ink.Render, "render");
    EXPECT_EQ(ink.Threshold, "threshold");
    EXPECT_EQ(ink.Ramp, "ramp");
    EXPECT_EQ(ink.Outline, "outline");
    EXPECT_EQ(ink.Shadow, "shadow");
    cli::TNewOptions options;
    options.Template = "5";
    for (const TChoiceField* field : cli::FittingOptionFields()) {
        options.*cli::FittingOptionOf(field->Id) = true;
    }
    EXPECT_TRUE(options.MetricHeight && options.FitCells && options.MissingBox);
    EXPECT_EQ(cli::NewFontJob(options).Request.Options, (TRenderOptions{true, true, true}));
}

}  // namespace
}  // namespace kerravel
