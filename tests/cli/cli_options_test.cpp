// kerravel-cli's one command-line definition: what it reads into each command's options, the help
// it makes, and the same answers from the front and from kerravel-cli-qt.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "cli_test_support.h"

namespace kerravel {
namespace {

using cli::ReadCommandLine;
using cli::TCommand;
using cli::TCommandLine;
using testing::Q;
using testing::TCliSandbox;

// The cases that expect kerravel-cli to draw a font by itself need this file on the machine, since
// they expect exit code 0 and a written SFT file.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// ReadCommandLine takes std::string words and the sandbox takes a QStringList. Converting here
// lets one table row drive both the reader in this process and the built programs.
QStringList qList(const std::vector<std::string>& words) {
    QStringList list;
    for (const std::string& word : words) {
        list << Q(word);
    }
    return list;
}

// Every command the definition has, by name, in the order of the tool's help.
std::vector<std::string> definedCommands() {
    // Declared before app, so it is destroyed after it: the definition is handed both and may tie
    // the app's options to these fields.
    cli::TCommandOptions options;
    CLI::App app;
    cli::DefineCommandLine(app, options);
    std::vector<std::string> names;
    // CLI11's get_subcommands without a filter gives the subcommands that a parse has met. Nothing
    // is parsed here, so a filter that accepts everything is what makes it list the defined ones.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        names.push_back(command->get_name());
    }
    return names;
}

// The long names of a command's options, as the definition has them.
std::vector<std::string> definedOptions(const std::string& name) {
    cli::TCommandOptions options;
    CLI::App app;
    cli::DefineCommandLine(app, options);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_subcommand(name)->get_options()) {
        // Positionals such as FONT have no dashes and stand under "Arguments:" in the help, so
        // they are left out. For the rest, front() needs at least one long name: an option defined
        // with a short name alone would read from an empty vector.
        if (!option->get_positional()) {
            names.push_back("--" + option->get_lnames().front());
        }
    }
    return names;
}

TEST(CliOptions, EveryCommandOfTheDefinitionHasItsHelpFromBothPrograms) {
    const std::vector<std::string> commands = definedCommands();
    // A new command has to raise this count. The check also keeps the loop below from passing with
    // nothing to look at, should the definition come back empty.
    ASSERT_EQ(commands.size(), 15u);
    TCliSandbox box;
    for (const std::string& name : commands) {
        // The answer read in this process is the reference: both programs' output is compared with
        // it below, character for character.
        const TCommandLine line = ReadCommandLine({name, "--help"});
        ASSERT_TRUE(line.Answer) << name;
        EXPECT_EQ(cli::CommandName(line.Command), name);
        // rfind with position 0 can match at the very start and nowhere else, so a result of 0
        // means "begins with".
        EXPECT_EQ(line.Answer->rfind("Usage: kerravel-cli " + name + " [options]", 0), 0u) << *line.Answer;
        for (const std::string& option : definedOptions(name)) {
            // A row begins either with two spaces and the long name, as in "  --gap <N>", or with
            // a short name first, as in "  -o, --output <OUT>". The space after the name keeps an
            // option from being found inside a longer one that begins alike.
            const bool listed = line.Answer->find("\n  " + option + " ") != std::string::npos ||
                                line.Answer->find(", " + option + " ") != std::string::npos;
            EXPECT_TRUE(listed) << name << " " << option;
        }
        for (const QString& program : {QStringLiteral(KERRAVEL_CLI_PATH), QStringLiteral(KERRAVEL_CLI_QT_PATH)}) {
            box.SetProgram(program);
            const auto help = box.Run({Q(name), "--help"});
            EXPECT_EQ(help.ExitCode, 0) << name;
            EXPECT_EQ(help.Out, *line.Answer) << program.toStdString() << " " << name;
            EXPECT_EQ(help.Err, "");
        }
    }
}

// The layout the tool has always shown: names in a column as wide as the widest, descriptions
// wrapped at whitespace within 80 columns, the arguments after the options.
TEST(CliOptions, HelpKeepsItsLayout) {
    // Help before the command is the tool's own.
    const TCommandLine tool = ReadCommandLine({"-help", "set"});
    // The word "set" after -help is not reached as a command; otherwise the usage line below would
    // name it. The assertion must stop the test here, because the next line dereferences the
    // answer.
    ASSERT_TRUE(tool.Answer);
    EXPECT_EQ(tool.Answer->rfind("Usage: kerravel-cli [options] COMMAND\n", 0), 0u) << *tool.Answer;
    // The widest name, "  --default-char <CODE>", takes 23 columns and two spaces follow, so
    // descriptions start after 25 columns and have 55 left. The first line for --gap holds 51
    // characters; " each" would make it 56, or 81 with the margin, so that word moves to the next
    // line.
    EXPECT_EQ(*ReadCommandLine({"set", "-h"}).Answer,
              "Usage: kerravel-cli set [options] FONT\n"
              "Sets an SFT font's gap, space advance and default character.\n"
              "\n"
              "Options:\n"
              "  -h, --help             Shows this help.\n"
              "  -v, --version          Shows the version.\n"
              "  -o, --output <OUT>     The SFT file to write.\n"
              "  --gap <N>              Sets the gap (header +8): what the pen moves beyond\n"
              "                         each character, and the lines beyond the strip height\n"
              "                         (-65535 to 65535).\n"
              "  --space <N>            Sets the space advance (header +12): how far a space\n"
              "                         and codes 9-13 move the pen, tab stops at multiples of\n"
              "                         8 of it (0 to 65535).\n"
              "  --default-char <CODE>  Sets the default character (header +16): the code\n"
              "                         drawn for a code in no table (0 to 255).\n"
              "  --strict               Fails, writing nothing, when a game trips over the\n"
              "                         font (see 'kerravel-cli check').\n"
              "\n"
              "Arguments:\n"
              "  FONT                   The SFT font to change.\n");
    std::vector<std::string> all = definedCommands();
    // The empty name stands for the tool itself, so the loop also measures the help that a bare
    // --help gives.
    all.emplace_back();
    for (const std::string& name : all) {
        const TCommandLine help = ReadCommandLine(name.empty() ? std::vector<std::string>{"--help"}
                                                               : std::vector<std::string>{name, "--help"});
        ASSERT_TRUE(help.Answer) << name;
        // The options and arguments; the texts after them are the command's own lines.
        std::size_t from = help.Answer->find("\nOptions:\n");
        ASSERT_NE(from, std::string::npos) << name;
        // A command without arguments has no such heading; npos then makes the cut below start
        // from the options instead.
        const std::size_t arguments = help.Answer->find("\nArguments:\n");
        const std::string rows =
            help.Answer->substr(0, help.Answer->find("\n\n", arguments == std::string::npos ? from + 1 : arguments + 1));
        // The condition sets end to the next newline and the loop step moves from onto it. Both
        // are positions of newlines, so the row between them is end - from - 1 long: newlines at
        // 10 and 14 enclose 3 characters.
        for (std::size_t end; (end = rows.find('\n', from + 1)) != std::string::npos; from = end) {
            EXPECT_LE(end - from - 1, 80u) << name << ": " << rows.substr(from + 1, end - from - 1);
        }
    }
}

// One command line, the command it must name and the check of what it filled in. The check gets
// the options of every command and looks at the part its own command uses.
struct TReadCase {
    // Becomes part of the GoogleTest name, so it may hold letters, digits and underscores, and
    // must be unique within its table.
    const char* Name;
    std::vector<std::string> Arguments;
    TCommand Command;
    std::function<void(const cli::TCommandOptions&)> Check;
};

// GoogleTest finds this through the namespace of the type. Without it a failing row would be shown
// as a dump of the struct's bytes.
void PrintTo(const TReadCase& c, std::ostream* os) { *os << c.Name; }

class CliOptionsReadTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(CliOptionsReadTest, FillsTheCommandsOptions) {
    const TReadCase& c = GetParam();
    const TCommandLine line = ReadCommandLine(c.Arguments);
    // The streamed text is evaluated when the assertion fails, which is when Error holds a value,
    // so the dereference does not touch an empty one.
    ASSERT_FALSE(line.Error) << *line.Error;
    // An answer is text to print in place of running a command, such as help, so a line that is to
    // run must have none.
    ASSERT_FALSE(line.Answer);
    EXPECT_EQ(line.Command, c.Command);
    c.Check(line.Options);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliOptionsReadTest,
    ::testing::Values(
        TReadCase{"OneOrTwoDashesAnyOrderAndTheLastOfARepeatedValue",
                  {"set", "-o", "a.sft", "--o", "c.sft", "in.sft", "--gap", "-3", "--output=b.sft", "-space", "4",
                   "-strict"},
                  TCommand::Set,
                  [](const cli::TCommandOptions& o) {
                      EXPECT_EQ(o.Set.Font, "in.sft");
                      // Three outputs are given: a.sft by -o, c.sft by --o and b.sft by --output=.
                      // The last one stands, whichever spelling it uses.
                      EXPECT_EQ(o.Set.Output, "b.sft");
                      // The word after --gap is its value even though it begins with a dash.
                      // Values stay text at this stage; "-3" is not yet a number.
                      EXPECT_EQ(o.Set.Gap, "-3");
                      EXPECT_EQ(o.Set.Space, "4");
                      EXPECT_FALSE(o.Set.DefaultChar);
                      EXPECT_TRUE(o.Set.Strict);
                  }},
        TReadCase{"ValuesThatLookLikeOptions",
                  {"sample", "--text", "--json", "f.sft", "-o", "-", "--codepage="},
                  TCommand::Sample,
                  [](const cli::TCommandOptions& o) {
                      // An option that takes a value takes the next word whatever it looks like,
                      // so --json here is text to draw and not a flag.
                      EXPECT_EQ(o.Sample.Text, "--json");
                      EXPECT_EQ(o.Sample.Output, "-");
                      // Nothing after the equals sign is an empty value, which differs from a
                      // missing one: the line still reads without an error.
                      EXPECT_EQ(o.Sample.Codepage, "");
                      EXPECT_EQ(o.Sample.Font, "f.sft");
                  }},
        TReadCase{"ArgumentsAfterTwoDashes",
                  {"diff", "--json", "--", "-a.sft", "--help"},
                  TCommand::Diff,
                  [](const cli::TCommandOptions& o) {
                      // After the bare -- each word is an argument, so --help names the second
                      // font and asks for no help. The --json before it still counts as a flag.
                      EXPECT_EQ(o.Diff.A, "-a.sft");
                      EXPECT_EQ(o.Diff.B, "--help");
                      EXPECT_TRUE(o.Diff.Json);
                  }},
        TReadCase{"CheckTakesEveryFont",
                  {"check", "a.sft", "b.sft", "--json", "c.sft"},
                  TCommand::Check,
                  [](const cli::TCommandOptions& o) {
                      // The fonts keep the order of the command line, and the flag between them
                      // does not end the list.
                      EXPECT_EQ(o.Check.Fonts, (std::vector<std::string>{"a.sft", "b.sft", "c.sft"}));
                      EXPECT_TRUE(o.Check.Json);
                  }},
        TReadCase{"NewLeavesWhatIsNotGivenOpen",
                  {"new", "5", "--font-file", "f.ttf", "--size", "12", "--settings", "s.ini", "--bold"},
                  TCommand::New,
                  [](const cli::TCommandOptions& o) {
                      EXPECT_EQ(o.New.Template, "5");
                      EXPECT_EQ(o.New.FontFile, "f.ttf");
                      EXPECT_EQ(o.New.Size, "12");
                      EXPECT_EQ(o.New.Settings, "s.ini");
                      EXPECT_TRUE(o.New.Bold);
                      EXPECT_FALSE(o.New.Italic);
                      EXPECT_FALSE(o.New.Output);
                      // Any() tells whether a rendering option was given; --size, --bold and
                      // --font-file do not count as such.
                      EXPECT_FALSE(o.New.Ink.Any());
                  }},
        TReadCase{"AddChars",
                  {"add-chars", "f.sft", "-o", "o.sft", "--codes", "65-70", "--empty", "3", "--baseline", "-2",
                   "--skip-present", "--settings", "s.ini"},
                  TCommand::AddChars,
                  [](const cli::TCommandOptions& o) {
                      EXPECT_EQ(o.AddChars.Font, "f.sft");
                      // The range arrives as written; reading it does not split it into codes.
                      EXPECT_EQ(o.AddChars.Codes, "65-70");
                      EXPECT_EQ(o.AddChars.Empty, "3");
                      EXPECT_EQ(o.AddChars.Baseline, "-2");
                      EXPECT_EQ(o.AddChars.Settings, "s.ini");
                      EXPECT_TRUE(o.AddChars.SkipPresent);
                      EXPECT_FALSE(o.AddChars.Replace);
                  }},
        TReadCase{"Build",
                  {"build", "--jobs", "3", "r.json", "-o", "out"},
                  TCommand::Build,
                  [](const cli::TCommandOptions& o) {
                      EXPECT_EQ(o.Build.Recipe, "r.json");
                      EXPECT_EQ(o.Build.Jobs, "3");
                      EXPECT_EQ(o.Build.Output, "out");
                      EXPECT_FALSE(o.Build.Json);
                  }}),
    [](const ::testing::TestParamInfo<TReadCase>& row) { return std::string(row.param.Name); });

// new and add-chars read the rendering options by one definition.
TEST(CliOptions, NewAndAddCharsShareTheRenderingOptions) {
    // The list mixes one dash, two dashes and the equals sign on purpose. The shadow's value holds
    // a colon, a minus and a comma, and must arrive in one piece.
    const std::vector<std::string> ink = {"--render", "light", "-threshold", "9", "--ramp=1-5", "--outline", "3:8",
                                          "--shadow", "4:-1,2"};
    std::vector<std::string> made = {"new", "0"};
    made.insert(made.end(), ink.begin(), ink.end());
    std::vector<std::string> added = {"add-chars", "f.sft", "-o", "o.sft", "--codes", "65"};
    added.insert(added.end(), ink.begin(), ink.end());
    const TCommandLine newLine = ReadCommandLine(made);
    const TCommandLine addLine = ReadCommandLine(added);
    ASSERT_FALSE(newLine.Error) << *newLine.Error;
    ASSERT_FALSE(addLine.Error) << *addLine.Error;
    // The same checks run on both commands' copies, so an option wired up for one command and not
    // for the other fails here.
    for (const cli::TInkOptions& options : {newLine.Options.New.Ink, addLine.Options.AddChars.Ink}) {
        EXPECT_EQ(options[TChoice::Mode], "light");
        EXPECT_EQ(options[TChoice::Threshold], "9");
        EXPECT_EQ(options[TChoice::Ramp], "1-5");
        EXPECT_EQ(options[TChoice::Outline], "3:8");
        EXPECT_EQ(options[TChoice::Shadow], "4:-1,2");
    }
    // Read after the two full lines, this also shows that a new reading begins with no rendering
    // options left from an earlier one.
    EXPECT_FALSE(ReadCommandLine({"new", "0"}).Options.New.Ink.Any());
}

// A command line that cannot be read, with the complete error output both programs must give: the
// message on the first line and the hint on the second.
struct TUsageCase {
    const char* Name;
    std::vector<std::string> Arguments;
    std::string Err;
};

void PrintTo(const TUsageCase& c, std::ostream* os) { *os << c.Name; }

class CliOptionsUsageTest : public ::testing::TestWithParam<TUsageCase> {};

// The front answers what it reads wrong itself; kerravel-cli-qt, started alone, answers the same.
TEST_P(CliOptionsUsageTest, BothProgramsSayTheSameAndExitWithTwo) {
    const TUsageCase& c = GetParam();
    const TCommandLine line = ReadCommandLine(c.Arguments);
    ASSERT_TRUE(line.Error);
    // Error holds the message alone, without newline or hint, so it is compared with the first
    // line of Err. For "Missing argument" the newline is at 16 and the substring takes 17
    // characters, newline included.
    EXPECT_EQ(*line.Error + "\n", c.Err.substr(0, c.Err.find('\n') + 1));
    TCliSandbox box;
    for (const QString& program : {QStringLiteral(KERRAVEL_CLI_PATH), QStringLiteral(KERRAVEL_CLI_QT_PATH)}) {
        box.SetProgram(program);
        const auto result = box.Run(qList(c.Arguments));
        // Exit code 2 marks a command line that was read wrong; the failures to start or to open a
        // file in the last test here give 1.
        EXPECT_EQ(result.ExitCode, 2) << program.toStdString();
        EXPECT_EQ(result.Err, c.Err) << program.toStdString();
        EXPECT_EQ(result.Out, "");
    }
    EXPECT_TRUE(box.WorkEntries().empty());
}

// A std::string, so that a table can join it to "--font-file="; two C strings cannot be added.
const std::string kFile = kFontFile;

// An unknown option is reported without its dashes and value, so "--yy=1" becomes "yy", while a
// missing value quotes the option as typed, "-size" or "--jobs". The number of arguments is judged
// before required options: "import a.sft" lacks both an argument and -o, and the message is about
// the argument.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, CliOptionsUsageTest,
    ::testing::Values(
        TUsageCase{"UnknownOptionOfAFrontJob",
                   {"new", "5", "--font-file", kFile, "--size", "12", "--render", "mono", "--glow"},
                   "Unknown option 'glow'.\nTry 'kerravel-cli new --help'.\n"},
        TUsageCase{"MissingValueOfAFrontJob",
                   {"new", "5", "--font-file", kFile, "--render", "mono", "-size"},
                   "Missing value after '-size'.\nTry 'kerravel-cli new --help'.\n"},
        TUsageCase{"UnknownOptionOfBuild", {"build", "r.json", "--xml"},
                   "Unknown option 'xml'.\nTry 'kerravel-cli build --help'.\n"},
        TUsageCase{"MissingValueOfBuild", {"build", "r.json", "--jobs"},
                   "Missing value after '--jobs'.\nTry 'kerravel-cli build --help'.\n"},
        TUsageCase{"UnknownOptionOfAQtJob", {"info", "x.sft", "--xml"},
                   "Unknown option 'xml'.\nTry 'kerravel-cli info --help'.\n"},
        TUsageCase{"MissingValueOfAQtJob", {"add-chars", "f.sft", "--codes", "65", "-o"},
                   "Missing value after '-o'.\nTry 'kerravel-cli add-chars --help'.\n"},
        TUsageCase{"SeveralUnknownOptions", {"-x", "--yy=1"}, "Unknown options: x, yy.\nTry 'kerravel-cli --help'.\n"},
        TUsageCase{"AValueForAFlag", {"info", "x.sft", "--json=1"},
                   "Unexpected value after '--json'.\nTry 'kerravel-cli info --help'.\n"},
        TUsageCase{"AMissingOptionByItsShortName", {"import", "a.sft", "b.png"},
                   "Missing option -o OUT\nTry 'kerravel-cli import --help'.\n"},
        TUsageCase{"TooFewArgumentsBeforeAMissingOption", {"import", "a.sft"},
                   "Missing argument\nTry 'kerravel-cli import --help'.\n"},
        TUsageCase{"TooManyArgumentsBeforeAMissingOption", {"export", "a.sft", "b.sft"},
                   "Unexpected argument 'b.sft'\nTry 'kerravel-cli export --help'.\n"},
        TUsageCase{"UnknownCommand", {"show", "x.sft"}, "Unknown command 'show'\nTry 'kerravel-cli --help'.\n"}),
    [](const ::testing::TestParamInfo<TUsageCase>& row) { return std::string(row.param.Name); });

// The front alone, without kerravel-cli-qt beside it: what it does itself works, what it hands on
// cannot start. It decides by the options read, not by how they were written.
TEST(CliOptions, TheFrontDrawsOnlyWhatNeedsNeitherQtNorTheSettings) {
    TCliSandbox box;
    const std::string front = box.Home("kerravel-cli");
    // The copy stands alone in its directory, so kerravel-cli-qt cannot be found beside it and
    // each attempt to hand a job on shows up as an error.
    std::filesystem::copy_file(KERRAVEL_CLI_PATH, front);
    box.SetProgram(Q(front));
    const std::string cannotStart = "kerravel-cli: cannot start kerravel-cli-qt: No such file or directory\n";
    struct TFrontCase {
        const char* Name;
        std::vector<std::string> Arguments;
        // True when kerravel-cli must finish the job itself, false when it must try to start the
        // other program.
        bool Front;
    };
    // To be drawn by the front, a line here has a size, a rendering other than qt and no
    // --settings. The false rows for new each break one of these, and leaving out --render counts
    // as qt. They all name c.sft as output, which must not appear.
    const TFrontCase cases[] = {
        {"FreeType", {"new", "5", "--font-file", kFile, "--size", "12", "--render", "mono", "-o", "a.sft"}, true},
        {"FreeTypeAnyOrder", {"new", "-render=light", "-size", "12", "-o", "b.sft", "--font-file=" + kFile, "5"}, true},
        {"Qt", {"new", "5", "--font-file", kFile, "--size", "12", "--render", "qt", "-o", "c.sft"}, false},
        {"QtByDefault", {"new", "5", "--font-file", kFile, "--size", "12", "-o", "c.sft"}, false},
        {"SizeFromTheSettings", {"new", "5", "--font-file", kFile, "--render", "mono", "-o", "c.sft"}, false},
        {"SettingsNamed",
         {"new", "5", "--font-file", kFile, "--size", "12", "--render", "mono", "--settings", "s.ini", "-o", "c.sft"},
         false},
        {"AnotherCommand", {"templates"}, false},
    };
    for (const TFrontCase& c : cases) {
        const auto result = box.Run(qList(c.Arguments));
        if (c.Front) {
            EXPECT_EQ(result.ExitCode, 0) << c.Name << ": " << result.Err;
            EXPECT_EQ(result.Err.find("cannot start"), std::string::npos) << c.Name;
        } else {
            // The line itself was read without fault, so this is exit code 1 and not the 2 of a
            // usage error.
            EXPECT_EQ(result.ExitCode, 1) << c.Name;
            EXPECT_EQ(result.Err, cannotStart) << c.Name;
        }
    }
    // Seen after all the rows: the two drawn fonts are there, and no handed-on job left a file
    // behind.
    EXPECT_EQ(box.WorkEntries(), (std::vector<std::string>{"a.sft", "b.sft"}));
    // Help, the version and usage errors are the front's own; so is a recipe it cannot read.
    EXPECT_EQ(box.Run({"new", "--help"}).ExitCode, 0);
    // The strings are joined by the compiler, which requires KERRAVEL_VERSION to be a string
    // literal.
    EXPECT_EQ(box.Run({"--version"}).Out, "kerravel-cli " KERRAVEL_VERSION "\n");
    EXPECT_EQ(box.Run({"info"}).Err, "Missing argument\nTry 'kerravel-cli info --help'.\n");
    const auto recipe = box.Run({"build", "none.json"});
    EXPECT_EQ(recipe.ExitCode, 1);
    // Exit code 1 alone would also fit a failed start, so the message has to rule that out.
    EXPECT_EQ(recipe.Err.find("cannot start"), std::string::npos) << recipe.Err;
}

}  // namespace
}  // namespace kerravel
