// The installed bash completion and man page of kerravel-cli, against the tool's own help.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include <QProcess>

#include "cli_test_support.h"
#include "kerravel_templates.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::TCliSandbox;

using TWords = std::vector<std::string>;

// Empty lines are dropped, which complete() relies on: with no candidates its printf still prints
// one bare line end, and that must read as an empty list.
TWords linesOf(const std::string& text) {
    TWords lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// The candidates bash offers on TAB after `words`, the last of which is the word being completed.
TWords complete(const TWords& words) {
    // After the shift the arguments are the tool's path and the words, so COMP_WORDS looks as it
    // does at a real prompt and COMP_CWORD is the index of the last word. For "new" and "cr" there
    // are three arguments and the index is 2.
    const QString script = QStringLiteral(
        R"(source "$1" && shift && COMP_WORDS=("$@") && COMP_CWORD=$(($# - 1)) && _kerravel_cli;)"
        R"( printf '%s\n' "${COMPREPLY[@]}")");
    // The startup files are skipped so that a user's own completions cannot change the result. The
    // word "bash" after the script becomes $0, which makes the completion file $1.
    QStringList arguments{"--norc", "--noprofile", "-c", script, "bash", KERRAVEL_COMPLETION, KERRAVEL_CLI_PATH};
    for (const std::string& word : words) {
        arguments << Q(word);
    }
    QProcess bash;
    bash.start("bash", arguments);
    // The wait is limited to 30 seconds. A failure is recorded without ending the test, because
    // this function has to return a list.
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0) {
        ADD_FAILURE() << "bash failed: " << bash.readAllStandardError().toStdString();
        return {};
    }
    return linesOf(bash.readAllStandardOutput().toStdString());
}

// Every option the help of `command` lists (the tool's own for an empty command), in its order.
TWords helpOptions(const std::string& command) {
    TCliSandbox box;
    const auto help = box.Run(command.empty() ? QStringList{"--help"} : QStringList{Q(command), "--help"});
    EXPECT_EQ(help.ExitCode, 0) << command;
    TWords options;
    // Matches a row such as "  -o, --output" through groups 1 and 2, or one with only a long name
    // through group 3. The name must start right after two spaces, so an option mentioned in a
    // more deeply indented help text is not taken for a row.
    const std::regex row(R"(^  (-\w), (--[\w-]+)|^  (--[\w-]+))");
    for (const std::string& line : linesOf(help.Out)) {
        std::smatch match;
        if (std::regex_search(line, match, row)) {
            // Groups from the alternative that did not match are empty and skipped, which leaves
            // the short name before the long one, as listed.
            for (std::size_t i : {1U, 2U, 3U}) {
                if (match[i].matched) {
                    options.push_back(match[i]);
                }
            }
        }
    }
    return options;
}

// The commands the tool's help lists, in its order.
TWords helpCommands() {
    TCliSandbox box;
    const auto help = box.Run({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    TWords commands;
    // The line end in front ties the heading to the start of a line. The list then runs up to the
    // first empty line, so a later section is not read as commands.
    const std::string heading = "\nCommands:\n";
    std::istringstream in(help.Out.substr(help.Out.find(heading) + heading.size()));
    for (std::string line; std::getline(in, line) && !line.empty();) {
        // The name starts in the third column and ends at the next space: in "  info  ..." that
        // space is at 6, giving 6 - 2 = 4 characters.
        commands.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
    return commands;
}

bool contains(const TWords& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// Names keep the order of the template table, and the completion is expected to offer them in that
// order too.
TWords templateNames() {
    TWords names;
    for (const TFontTemplate& row : FontTemplates()) {
        names.push_back(row.FileName);
    }
    return names;
}

// The two -o settings make bash fall back to its own completion when the function offers nothing.
// The tests that expect an empty list count on this, as file names would otherwise not be
// completed.
TEST(CliCompletion, IsRegisteredForTheToolFallingBackToFiles) {
    QProcess bash;
    bash.start("bash", {"--norc", "--noprofile", "-c", R"(source "$1" && complete -p kerravel-cli)", "bash",
                        KERRAVEL_COMPLETION});
    ASSERT_TRUE(bash.waitForFinished(30000));
    EXPECT_EQ(bash.readAllStandardOutput().toStdString(),
              "complete -o bashdefault -o default -F _kerravel_cli kerravel-cli\n");
}

TEST(CliCompletion, FirstWordIsACommandOrAnOptionOfTheTool) {
    // The list is read from the help and then used as the expected answer, so it is first checked
    // to hold the known commands; a help text that was misread would otherwise go unnoticed.
    const TWords commands = helpCommands();
    for (const char* command :
         {"info", "resave", "set", "templates", "new", "add-chars", "remove-chars", "export", "palette", "check"}) {
        EXPECT_TRUE(contains(commands, command)) << command;
    }
    EXPECT_EQ(complete({""}), commands);
    // Candidates keep the order of the help and are not sorted: resave comes before remove-chars.
    EXPECT_EQ(complete({"re"}), (TWords{"resave", "remove-chars"}));
    EXPECT_EQ(complete({"res"}), TWords{"resave"});
    EXPECT_EQ(complete({"p"}), TWords{"palette"});
    EXPECT_EQ(complete({"-"}), helpOptions(""));
    EXPECT_EQ(complete({"-"}), (TWords{"-h", "--help", "-v", "--version"}));
    EXPECT_EQ(complete({"x"}), TWords{});
}

TEST(CliCompletion, OptionsAreTheOnesEachCommandsHelpLists) {
    for (const std::string& command : helpCommands()) {
        // The expected list comes from the running tool, so an option added to a command but not
        // to the completion script, or the other way round, fails here.
        EXPECT_EQ(complete({command, "-"}), helpOptions(command)) << command;
    }
    EXPECT_EQ(complete({"info", "x.sft", "--j"}), TWords{"--json"});
    EXPECT_EQ(complete({"new", "--include"}), TWords{"--include-palette"});
    EXPECT_EQ(complete({"export", "--o"}), TWords{"--output"});
    EXPECT_EQ(complete({"new", "--font"}), (TWords{"--font", "--font-file"}));
    EXPECT_EQ(complete({"sample", "f.sft", "--c"}), (TWords{"--codepage", "--center"}));
    EXPECT_EQ(complete({"set", "f.sft", "--d"}), TWords{"--default-char"});
}

TEST(CliCompletion, TheTemplateArgumentIsATemplateName) {
    EXPECT_EQ(complete({"new", ""}), templateNames());
    EXPECT_EQ(complete({"new", "cr"}), (TWords{"creditlarge.sft", "creditsmall.sft"}));
    // Options and the values they take are skipped to find the argument.
    EXPECT_EQ(complete({"new", "--bold", "--font", "DejaVu Sans", "-o", "out.sft", "msg"}), TWords{"msgfont.sft"});
    // Written with an equals sign the option carries its value, so the next word is already the
    // argument.
    EXPECT_EQ(complete({"new", "--size=12", "sm"}), (TWords{"small0.sft", "small1.sft"}));
    // After a bare "--" no word counts as an option, and the template's name is still completed.
    EXPECT_EQ(complete({"new", "--", "m"}), (TWords{"msgfont.sft", "med0.sft", "med1.sft"}));
    EXPECT_EQ(complete({"new", "5", ""}), TWords{});  // no second argument
}

// Nothing offered: bash completes file names itself, and leaves names and numbers to the user.
TEST(CliCompletion, FilesAndValuesAreLeftToBash) {
    // Among these a dash follows --palette: that option takes a value, so the dash begins the
    // value and no options are offered for it.
    for (const TWords& words : {TWords{"info", ""}, TWords{"resave", "in.sft", ""}, TWords{"export", "f.sft", "-o", ""},
                                TWords{"new", "--font-file", ""}, TWords{"new", "--size", ""},
                                TWords{"new", "--palette", "-"}, TWords{"show", "--"}, TWords{"--help", ""}}) {
        EXPECT_EQ(complete(words), TWords{}) << words.front() << " ... " << words.back();
    }
}

// The man page describes every command and every option that the help lists.
TEST(CliManPage, NamesEveryCommandAndOption) {
    std::ifstream in(KERRAVEL_MAN_PAGE);
    ASSERT_TRUE(in) << KERRAVEL_MAN_PAGE;
    std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page's source writes a hyphen as \- so that it prints as a plain one. Undoing this lets
    // the names be searched as typed.
    page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
    for (const std::string& command : helpCommands()) {
        // A command must head an entry of its own: a .TP line, then .B or .BI with the name, with
        // or without a quote mark. The character required after the name keeps a longer name from
        // standing in for a shorter one.
        EXPECT_TRUE(std::regex_search(page, std::regex("\n\\.TP\n\\.BI? \"?" + command + "[ \"\n]"))) << command;
        for (const std::string& option : helpOptions(command)) {
            // The option may not touch a letter, a digit, an underscore or a hyphen on either
            // side, so --font-file does not count as a description of --font.
            EXPECT_TRUE(std::regex_search(page, std::regex("(^|[^\\w-])" + option + "([^\\w-]|$)")))
                << command << " " << option;
        }
    }
}

}  // namespace
}  // namespace kerravel
