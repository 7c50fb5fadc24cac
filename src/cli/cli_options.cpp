/*
 * Turns the words of a command line into filled option fields, a ready answer (help or version) or
 * an error message. A table pairs each command with a function that registers its options on a
 * CLI11 app, bound by reference to the caller's option fields, so those must outlive the app. The
 * first argument picks the command; the rest are sorted into tokens and counted, and only then
 * handed to CLI11, which fills the fields. Values stay text here, without a check of their ranges.
 * The same registrations feed the help, so an option and its help text are changed together.
 */
#include "cli_options.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

namespace kerravel::cli {

namespace {

// Spliced into the help of each --palette option, so one edit keeps those texts alike. It is only
// shown: no file name is tested against it here.
const char* const kPaletteKinds = ".cmp, .bm, .sft, .pal, .gpl, .act, .bmp, .png";
// The pieces join at compile time, so KERRAVEL_VERSION has to be a string literal.
const char* const kVersionAnswer = "kerravel-cli " KERRAVEL_VERSION "\n";

// A value is kept as given, the last one when an option is given twice, as the tool always took it.
CLI::Option* addValue(CLI::App& app, const std::string& names, std::optional<std::string>& target,
                      const std::string& valueName, const std::string& description) {
    // The lambda holds a reference to the target and writes it only when CLI11 parses, so an
    // option not given leaves it without a value. That is how later code tells "not given" from an
    // empty value such as "--key=".
    return app
        .add_option_function<std::string>(
            names, [&target](const std::string& value) { target = value; }, description)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// A value that must be given; its refusal names it as the help shows it ("Missing option -o OUT").
CLI::Option* addRequired(CLI::App& app, const std::string& names, std::string& target, const std::string& valueName,
                         const std::string& description) {
    // TakeLast is needed because CLI11 refuses a repeated single value by default. When the option
    // is absent the parse throws RequiredError, and missingOption builds its message from the
    // names and the type name set here.
    return app.add_option(names, target, description)
        ->type_name(valueName)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)
        ->required();
}

// The bool is bound by reference and set when the flag is given; a flag takes no value, which
// readTokens and shownNames tell from an expected maximum of 0.
void addFlag(CLI::App& app, const std::string& name, bool& target, const std::string& description) {
    app.add_flag(name, target, description);
}

// A name without dashes makes the option positional in CLI11. No policy for repeats is set, as
// checkArgumentCount refuses surplus arguments before CLI11 sees them.
void addArgument(CLI::App& app, const std::string& name, std::string& target, const std::string& description) {
    app.add_option(name, target, description)->required();
}

// For the commands that cannot do without an output. `new` and `build` have a default, so they
// register -o through addValue instead.
void addOutput(CLI::App& app, std::string& target, const std::string& what) {
    addRequired(app, "-o,--output", target, "OUT", what);
}

// Shared so that the option has the same name and value name in each command that takes it; only
// the help differs.
void addPalette(CLI::App& app, std::optional<std::string>& target, const std::string& what) {
    addValue(app, "--palette", target, "FILE", what);
}

// --strict of the commands that write a font back.
const char* const kStrictResave = "Fails, writing nothing, when a game trips over the font (see 'kerravel-cli check').";

// Like the other functions here that register options, it binds the fields of one member of `all`,
// so commands share no values though all of them are registered on every run.
void defineInfo(CLI::App& app, TCommandOptions& all) {
    TInfoOptions& o = all.Info;
    addArgument(app, "FILE", o.File, "The SFT font to describe.");
    addFlag(app, "--json", o.Json, "Writes the description as JSON.");
}

void defineResave(CLI::App& app, TCommandOptions& all) {
    TResaveOptions& o = all.Resave;
    // CLI11 fills positional arguments in the order they are added, so IN must be added before
    // OUT: swapping the two calls would swap the files.
    addArgument(app, "IN", o.In, "The SFT font to read.");
    addArgument(app, "OUT", o.Out, "The SFT file to write.");
    addFlag(app, "--strict", o.Strict, kStrictResave);
}

void defineSet(CLI::App& app, TCommandOptions& all) {
    TSetOptions& o = all.Set;
    addArgument(app, "FONT", o.Font, "The SFT font to change.");
    addOutput(app, o.Output, "The SFT file to write.");
    // The number is kept as text, so "--gap x" passes this stage; the range in the help is only
    // described here, not enforced.
    addValue(app, "--gap", o.Gap, "N",
             "Sets the gap (header +8): what the pen moves beyond each character, and the lines beyond the strip "
             "height (-65535 to 65535).");
    addValue(app, "--space", o.Space, "N",
             "Sets the space advance (header +12): how far a space and codes 9-13 move the pen, tab stops at "
             "multiples of 8 of it (0 to 65535).");
    addValue(app, "--default-char", o.DefaultChar, "CODE",
             "Sets the default character (header +16): the code drawn for a code in no table (0 to 255).");
    addFlag(app, "--strict", o.Strict, kStrictResave);
}

// Registers nothing, but the table needs a function for each row, since DefineCommandLine calls
// Define without testing for null.
void defineTemplates(CLI::App& /*app*/, TCommandOptions& /*all*/) {}

void defineNew(CLI::App& app, TCommandOptions& all) {
    TNewOptions& o = all.New;
    addArgument(app, "TEMPLATE", o.Template, "A template index 0-14 or file name (see 'kerravel-cli templates').");
    // Not addOutput: -o may be left out here, and the empty optional then stands for the
    // template's own file name.
    addValue(app, "-o,--output", o.Output, "OUT", "The SFT file to write (default: the template's file name, here).");
    addValue(app, "--font", o.Font, "FAMILY", "The font family (default: the editor's chosen font).");
    addValue(app, "--font-file", o.FontFile, "FILE", "Draws with the font in this file.");
    addValue(app, "--face", o.Face, "N", "The face of a font collection file (default 0).");
    addValue(app, "--size", o.Size, "POINTS", "The font size (default: the editor's chosen size).");
    addFlag(app, "--bold", o.Bold, "Draws in bold.");
    addFlag(app, "--italic", o.Italic, "Draws in italics.");
    addValue(app, "--color", o.Color, "INDEX", "The palette index of the glyphs (default 255).");
    addPalette(app, o.Palette, std::string("Takes the palette from this file (") + kPaletteKinds + ").");
    addFlag(app, "--include-palette", o.IncludePalette, "Stores the palette in the font.");
    addValue(app, "--bits", o.Bits, "8|16",
             "8 (the default) or 16: the 16-bit variant of templates 0 to 5 that the games' 3D modes load, 5-6-5.");
    addValue(app, "--key", o.Key, "KEY",
             "The colour key of a 16-bit font, its background: 0xRRRR or decimal, not 0 (default 0x0001).");
    addValue(app, "--settings", o.Settings, "FILE.ini",
             "Reads the chosen font from this INI file instead of the user's settings.");
    addFlag(app, "--substitute", o.Substitute,
            "Draws with the nearest installed face when the font asked for is not installed (the editor's chosen "
            "font, used without --font or --font-file, always is).");
    addFlag(app, "--strict", o.Strict,
            "Fails, writing nothing, when a character is missing, ink is cut off, the face is a substitute or the "
            "colour cannot be seen, or when a game trips over the font (see 'kerravel-cli check').");
    // The flags come from the table of choices, and each is stored at the index of its row's Id,
    // not at its place in this list. A new row thus appears in the command and its help without a
    // change here.
    for (const TChoiceField* field : FittingOptionFields()) {
        addFlag(app, std::string("--") + field->Option.Name, o.Fitting[static_cast<std::size_t>(field->Id)],
                field->Option.Help);
    }
    DefineInkOptions(app, o.Ink);
    addFlag(app, "--json", o.Json, "Writes what the render reports as JSON.");
    addValue(app, "--save-recipe", o.SaveRecipe, "FILE",
             "Writes the recipe of the font made, for 'kerravel-cli build'.");
    addValue(app, "--codepage", o.Codepage, "CP", CodePageHelp());
}

void defineAddChars(CLI::App& app, TCommandOptions& all) {
    TAddCharsOptions& o = all.AddChars;
    addArgument(app, "FONT", o.Font, "The SFT font to add characters to.");
    addOutput(app, o.Output, "The SFT file to write.");
    addRequired(app, "--codes", o.Codes, "RANGES", "The codes to add, as in '138-159, 165, 185' (0 to 255).");
    // Registration puts no exclusion between --font, --font-file and --empty, so more than one of
    // them can arrive set.
    addValue(app, "--font", o.Family, "FAMILY", "Draws the new characters in this font family.");
    addValue(app, "--font-file", o.FontFile, "FILE", "Draws the new characters with the font in this file.");
    addValue(app, "--empty", o.Empty, "WIDTH",
             "Adds empty cells this many pixels wide, to draw by hand, instead of drawing.");
    addValue(app, "--size", o.Size, "POINTS", "The font size (default: the editor's chosen size).");
    addFlag(app, "--bold", o.Bold, "Draws in bold.");
    addFlag(app, "--italic", o.Italic, "Draws in italics.");
    addValue(app, "--codepage", o.Codepage, "CP", CodePageHelp());
    addFlag(app, "--replace", o.Replace, "Draws codes the font has already anew instead of refusing them.");
    addValue(app, "--baseline", o.Baseline, "ROW",
             "The row of the strip the new glyphs stand on, 0 at the top (default: the row the font's own digits "
             "and capitals stand on).");
    addValue(app, "--color", o.Color, "INDEX", "The palette index of the new glyphs (default 255).");
    addPalette(app, o.Palette,
               std::string("Takes the colours from this file (") + kPaletteKinds +
                   ") instead of the font's own or the default.");
    addValue(app, "--settings", o.Settings, "FILE.ini",
             "Reads the chosen size from this INI file instead of the user's settings.");
    addFlag(app, "--substitute", o.Substitute,
            "Draws with the nearest installed face when the font asked for is not installed.");
    addFlag(app, "--skip-present", o.SkipPresent, "Adds only the codes the font lacks, saying which it skipped.");
    DefineInkOptions(app, o.Ink);
    app.footer("\nDraw the new characters with the rendering options the font was made with, so that they match "
               "its own.\n");
}

void defineRemoveChars(CLI::App& app, TCommandOptions& all) {
    TRemoveCharsOptions& o = all.RemoveChars;
    addArgument(app, "FONT", o.Font, "The SFT font to remove characters from.");
    addOutput(app, o.Output, "The SFT file to write.");
    addRequired(app, "--codes", o.Codes, "RANGES", "The codes to remove, as in '138-159, 165, 185' (0 to 255).");
    addValue(app, "--codepage", o.Codepage, "CP",
             "Names the characters in messages as this code page has them (default 1252).");
    addFlag(app, "--force", o.Force,
            "Removes the font's default character too, which the games draw for every character the font lacks.");
}

void defineExport(CLI::App& app, TCommandOptions& all) {
    TExportOptions& o = all.Export;
    addArgument(app, "FONT", o.Font, "The SFT font whose glyph strip is exported.");
    addOutput(app, o.Output, "The Windows BMP file to write.");
    addPalette(app, o.Palette, std::string("Shows an 8-bit font in the palette of this file (") + kPaletteKinds + ").");
}

void defineImport(CLI::App& app, TCommandOptions& all) {
    TImportOptions& o = all.Import;
    addArgument(app, "FONT", o.Font, "The SFT font whose glyph strip is replaced.");
    addArgument(app, "IMAGE", o.Image, "The edited strip: a BMP or PNG image of exactly the strip's size.");
    addOutput(app, o.Output, "The SFT file to write.");
    addPalette(app, o.Palette,
               std::string("Maps the colours of an RGB image of an 8-bit font onto the palette of this file (") +
                   kPaletteKinds + "), as export shows them.");
    app.footer("\nAn indexed image keeps its indices; an RGB image's colours must all be in the palette. A 16-bit "
               "font takes every pixel's colour as 5-6-5.\n");
}

void definePalette(CLI::App& app, TCommandOptions& all) {
    TPaletteOptions& o = all.Palette;
    addArgument(app, "FILE", o.File,
                "A palette source: CMP colormap, BM image, SFT font, PaintShop, GIMP or Photoshop palette, raw "
                "768-byte .pal, or an indexed BMP or PNG image.");
    addOutput(app, o.Output, "The PaintShop palette to write.");
}

void defineBuild(CLI::App& app, TCommandOptions& all) {
    TBuildOptions& o = all.Build;
    addArgument(app, "RECIPE", o.Recipe, "The recipe that describes the fonts to make.");
    addValue(app, "-o,--output", o.Output, "DIR", "Writes the fonts into this folder instead of the recipe's.");
    addValue(app, "--jobs", o.Jobs, "N", "Makes up to N fonts at the same time (default: one per processor, at most 8).");
    addFlag(app, "--json", o.Json, "Writes what became of every font as JSON.");
}

void defineSizes(CLI::App& app, TCommandOptions& all) {
    TSizesOptions& o = all.Sizes;
    addArgument(app, "FONT", o.Font, "A font file, or the name of an installed family.");
    addValue(app, "--face", o.Face, "N", "The face in a font collection file (default 0).");
    addFlag(app, "--bold", o.Bold, "The family's bold face.");
    addFlag(app, "--italic", o.Italic, "The family's italic face.");
    addValue(app, "--codepage", o.Codepage, "CP", "Judges the face by the characters of this code page (default 1252).");
}

void defineDiff(CLI::App& app, TCommandOptions& all) {
    TDiffOptions& o = all.Diff;
    addArgument(app, "A", o.A, "The SFT font to compare with, such as the game's original.");
    addArgument(app, "B", o.B, "The SFT font compared with it.");
    addFlag(app, "--json", o.Json, "Writes the differences as JSON.");
    addValue(app, "--codepage", o.Codepage, "CP", "Names the characters as this code page has them (default 1252).");
    app.footer("\nExit status: 0 when the fonts are the same, 1 when they differ, 2 when the command line is wrong "
               "or a font cannot be read.\n");
}

void defineCheck(CLI::App& app, TCommandOptions& all) {
    TCheckOptions& o = all.Check;
    // Added directly because addArgument binds a single string, while this one collects a list.
    // The range given to expected() is also what checkArgumentCount reads, so without it a second
    // font would be refused as unexpected.
    app.add_option("FONT", o.Fonts, "The SFT fonts to check, one or more.")
        ->required()
        ->expected(1, CLI::detail::expected_max_vector_size);
    addFlag(app, "--json", o.Json, "Writes what was found as JSON.");
    app.footer("\nReports what the games trip over: no character table, a default character in no table, a cell "
               "beyond the strip, a code in two tables, a strip wider than 8192 pixels, and in a 16-bit font a "
               "colour format other than 5-6-5 or 5-5-5, a transparent colour of 0 or one the background is "
               "not.\n\nExit status: 0 when nothing was found, 1 when something was, 2 when the command line is "
               "wrong or a font cannot be read.\n");
}

void defineSample(CLI::App& app, TCommandOptions& all) {
    TSampleCommandOptions& o = all.Sample;
    addArgument(app, "FONT", o.Font, "The SFT font to draw the text in.");
    addRequired(app, "--text", o.Text, "TEXT", "The text, in UTF-8; each line break starts a new line.");
    addOutput(app, o.Output, "The PNG file to write.");
    addValue(app, "--codepage", o.Codepage, "CP", "Reads the text as the bytes of this code page (default 1252).");
    addValue(app, "--wrap", o.Wrap, "W",
             "Breaks the lines at whitespace to fit this many pixels, as the games wrap text.");
    addValue(app, "--center", o.Center, "W", "Centres each line in this many pixels, as the games do.");
    addValue(app, "--scale", o.Scale, "N", "Draws each pixel as a square of N x N (1 to 16, default 1).");
    addValue(app, "--background", o.Background, "INDEX",
             "The palette index behind the text of an 8-bit font (0 to 255, default 0), as the editor's sample "
             "has it.");
    addPalette(app, o.Palette,
               std::string("Shows an 8-bit font in the palette of this file (") + kPaletteKinds +
                   ") instead of its own or the built-in one.");
    app.footer("\nThe picture is what the games draw: the header's gap after each character, its space advance for "
               "whitespace, its default character for a code in no table. What the code page or the font lacks is "
               "said on standard error.\n");
}

// One command: what identifies it in code, what the user types, what the help says and how its
// options are registered.
struct TCommandRow {
    TCommand Command;
    const char* Name;
    const char* Description;  // heads the command's own help too
    void (*Define)(CLI::App& app, TCommandOptions& options);
};

// The one list of commands: lookup by name, registration, the tool's command list and CommandName
// all walk it, and its order is the order the help shows. TCommand::None has no row, so it has no
// name either.
const TCommandRow kCommands[] = {
    {TCommand::Info, "info", "Describes an SFT font: its headers, character tables and images.", defineInfo},
    {TCommand::Resave, "resave", "Reads an SFT font and writes it back out.", defineResave},
    {TCommand::Set, "set", "Sets an SFT font's gap, space advance and default character.", defineSet},
    {TCommand::Templates, "templates", "Lists the game font templates.", defineTemplates},
    {TCommand::New, "new", "Makes a new SFT font from a template and an installed font.", defineNew},
    {TCommand::AddChars, "add-chars", "Adds characters to an SFT font, drawn from a font or as empty cells.",
     defineAddChars},
    {TCommand::RemoveChars, "remove-chars", "Removes characters from an SFT font.", defineRemoveChars},
    {TCommand::Export, "export", "Writes an SFT font's glyph strip as a Windows BMP.", defineExport},
    {TCommand::Import, "import", "Replaces an SFT font's glyph strip by an edited BMP or PNG image of it.",
     defineImport},
    {TCommand::Palette, "palette", "Writes the palette of a palette source as a PaintShop palette.", definePalette},
    {TCommand::Build, "build", "Makes every font of a recipe.", defineBuild},
    {TCommand::Sizes, "sizes", "Lists the sizes a face draws best at.", defineSizes},
    {TCommand::Diff, "diff", "Lists how one SFT font differs from another, character by character.", defineDiff},
    {TCommand::Check, "check", "Reports what the games trip over in SFT fonts.", defineCheck},
    {TCommand::Sample, "sample", "Draws text in an SFT font as the games draw it, as a PNG image.", defineSample},
};

// The match is exact and case counts: "Info" or "inf" finds nothing, and null then means that the
// tool itself is addressed.
const TCommandRow* commandNamed(const std::string& name) {
    for (const TCommandRow& row : kCommands) {
        if (name == row.Name) {
            return &row;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The help, laid out as the tool has always shown it: names and value in one column as wide as
// the widest (at most 50), descriptions wrapped at whitespace within 80 columns.

std::string shownNames(const CLI::Option& option) {
    // Short names come first whatever the order of registration: "-o,--output" with the value name
    // OUT becomes "-o, --output <OUT>".
    std::string text;
    for (const std::string& name : option.get_snames()) {
        text += (text.empty() ? "-" : ", -") + name;
    }
    for (const std::string& name : option.get_lnames()) {
        text += (text.empty() ? "--" : ", --") + name;
    }
    // Flags expect no value, so they get no brackets.
    if (option.get_expected_max() > 0) {
        text += " <" + option.get_type_name() + ">";
    }
    return text;
}

// The blank and the codes 9 to 13, tested by value so that neither the locale nor a negative char,
// which std::isspace does not allow, matters.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lays out one entry as two columns: the names, cut into pieces of nameWidth, and the description,
// wrapped beside them. Each line written uses up the next piece of the names, or blanks once they
// have run out. Widths count bytes. nameWidth must be at least 1, or the last loop would never
// advance, and small enough that the width below stays positive; helpText passes 1 to 50.
std::string helpRows(const std::string& names, std::size_t nameWidth, const std::string& description) {
    const std::string indentation = "  ";
    std::size_t nameIndex = 0;
    // Hands out the next piece of the names and moves past it; at the end it gives an empty
    // string, which the caller pads.
    const auto nextNameSection = [&] {
        std::string section = names.substr(std::min(nameIndex, names.size()), nameWidth);
        nameIndex += section.size();
        return section;
    };
    std::string text;
    // What is left of 79 columns after the indentation, the names and one blank: names 50 wide
    // leave 79 - 53 = 26. The first line holds at most that many characters; later ones can hold
    // one more, since their first character is not counted, which makes 80.
    const std::size_t width = 79 - (indentation.size() + nameWidth + 1);
    constexpr std::size_t kNone = std::string::npos;
    std::size_t lineStart = 0;
    std::size_t column = 0;
    // The last whitespace seen in the current line, or kNone while the line is still a single
    // word.
    std::size_t lastBreakable = kNone;
    const std::size_t length = description.size();
    for (std::size_t i = 0; i < length; ++i) {
        ++column;
        const char c = description[i];
        if (isSpace(c)) {
            lastBreakable = i;
        }
        std::size_t breakAt = kNone;
        std::size_t nextLineStart = 0;
        // The line has overflowed and holds whitespace, so it ends there and that character is
        // dropped. With a width of 26 and the last blank at index 20, index 26 makes column 27:
        // the line gets 20 characters and the next begins at 21. A blank at index 26 itself still
        // gives a full line of 26.
        if (column > width && lastBreakable != kNone) {
            breakAt = lastBreakable;
            nextLineStart = lastBreakable + 1;
        } else if ((column + 1 > width && lastBreakable == kNone) || i == length - 1) {
            // Either a word fills the whole line and is cut after this character, or the
            // description ends here. Nothing is dropped, so the break lies one past the current
            // character.
            breakAt = i + 1;
            nextLineStart = i + 1;
        } else if (c == '\n') {
            // A line break in the description ends the line early; it comes after the overflow
            // test, so an overfull line is wrapped first.
            breakAt = i;
            nextLineStart = i + 1;
        }
        if (breakAt != kNone) {
            std::string section = nextNameSection();
            // Pads only, never cuts, so that the descriptions line up under each other.
            section.resize(std::max(section.size(), nameWidth), ' ');
            text += indentation + section + ' ' + description.substr(lineStart, breakAt - lineStart) + '\n';
            column = 0;
            lastBreakable = kNone;
            lineStart = nextLineStart;
            // Skips one character at most, as after a cut in front of a blank; further blanks stay
            // as an indentation.
            if (lineStart < length && isSpace(description[lineStart])) {
                ++lineStart;  // a line never starts with a space
            }
            // As the tool always wrapped: the loop's step passes over the line's first character.
            i = lineStart;
        }
    }
    // Names longer than the description's lines could carry go on by themselves. This also writes
    // the names of an entry whose description is empty, for which the loop above never runs.
    while (nameIndex < names.size()) {
        text += indentation + nextNameSection() + '\n';
    }
    return text;
}

// Builds the help of the tool or of one command from what is registered on it: the usage line, the
// description, the options, the arguments and the footer. Options and arguments are told apart by
// whether they are positional, and each group keeps its order of registration.
std::string helpText(const CLI::App& app) {
    const std::vector<const CLI::Option*> options =
        app.get_options([](const CLI::Option* option) { return !option->get_positional(); });
    const std::vector<const CLI::Option*> arguments =
        app.get_options([](const CLI::Option* option) { return option->get_positional(); });
    std::string usage = "Usage: kerravel-cli";
    // Only a command has a parent; the tool's own name is already in the line.
    if (app.get_parent() != nullptr) {
        usage += " " + app.get_name();
    }
    if (!options.empty()) {
        usage += " [options]";
    }
    // Kept beside `options`, index for index, so that the names measured for the width are the
    // ones printed.
    std::vector<std::string> names;
    std::size_t longest = 0;
    for (const CLI::Option* option : options) {
        names.push_back(shownNames(*option));
        longest = std::max(longest, names.back().size());
    }
    for (const CLI::Option* argument : arguments) {
        usage += " " + argument->get_name();
        longest = std::max(longest, argument->get_name().size());
    }
    // The extra column, with the blank helpRows adds, leaves two blanks after the longest name:
    // "-o, --output <OUT>" has 18 characters, so its column is 19. Beyond 50 the names wrap
    // instead of squeezing the descriptions.
    const std::size_t width = std::min<std::size_t>(50, longest + 1);
    std::string text = usage + "\n" + app.get_description() + "\n\n";
    if (!options.empty()) {
        text += "Options:\n";
        for (std::size_t i = 0; i < options.size(); ++i) {
            text += helpRows(names[i], width, options[i]->get_description());
        }
    }
    if (!arguments.empty()) {
        text += options.empty() ? "Arguments:\n" : "\nArguments:\n";
        for (const CLI::Option* argument : arguments) {
            text += helpRows(argument->get_name(), width, argument->get_description());
        }
    }
    return text + app.get_footer();
}

// Makes CLI11's own App::help give the same text as helpText. The name and the mode are ignored,
// as helpText takes the name from the app and has one layout.
class THelpFormatter : public CLI::FormatterBase {
public:
    std::string make_help(const CLI::App* app, std::string /*name*/, CLI::AppFormatMode /*mode*/) const override {
        return helpText(*app);
    }
};

// ---------------------------------------------------------------------------------------------

std::string commandList() {
    std::string text = "\nCommands:\n";
    for (const TCommandRow& row : kCommands) {
        std::string name = row.Name;
        // The maximum keeps a name longer than 14 from being cut by resize. The longest now,
        // "remove-chars", has 12 characters and so keeps two blanks before its description.
        name.resize(std::max<std::size_t>(name.size(), 14), ' ');
        text += "  " + name + row.Description + "\n";
    }
    return text + "\nEach command has its own --help.\n";
}

// The option of `app` that `name` names, one dash or two.
const CLI::Option* optionNamed(const CLI::App& app, const std::string& name) {
    // CLI11 stores the names without dashes and both lists are searched, so "-output" and "--o"
    // find the same option as "-o". Positional arguments have no such names and are never found.
    for (const CLI::Option* option : app.get_options()) {
        const auto& shortNames = option->get_snames();
        const auto& longNames = option->get_lnames();
        if (std::find(shortNames.begin(), shortNames.end(), name) != shortNames.end() ||
            std::find(longNames.begin(), longNames.end(), name) != longNames.end()) {
            return option;
        }
    }
    return nullptr;
}

// The arguments in the form CLI11 reads without guessing: each option by its long name, its value
// in the next argument, then "--" and the positional arguments.
struct TTokens {
    // Long names and their values in turn, a flag standing alone; the values are not marked, so
    // only the order tells them apart.
    std::vector<std::string> Options;
    std::vector<std::string> Positional;
    bool Help = false;
    bool Version = false;
};

// Sorts the arguments from index `from` on by the options registered on `app`; with a command
// chosen, `from` is 1 to pass over its name. For example "a.sft -o=b.sft --gap -3" gives the
// options --output, b.sft, --gap, -3 and the positional a.sft. Problems are gathered while reading
// and thrown at the end, so several unknown options are named in one message.
TTokens readTokens(const CLI::App& app, const std::vector<std::string>& arguments, std::size_t from) {
    TTokens tokens;
    std::vector<std::string> unknown;
    std::string valueError;  // the last one, as the tool always said it
    bool positionalOnly = false;
    for (std::size_t i = from; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" and an empty string count as positional arguments. Any other argument that
        // starts with a dash is an option until "--" has been seen, so a file named "-x" must come
        // after it.
        if (positionalOnly || argument.size() < 2 || argument[0] != '-') {
            tokens.Positional.push_back(argument);
            continue;
        }
        if (argument == "--") {
            positionalOnly = true;
            continue;
        }
        // Short options are not bundled: "-vh" is looked up as the one name "vh" and "-ofile" as
        // "ofile".
        const std::size_t dashes = argument[1] == '-' ? 2 : 1;
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(dashes, equals == std::string::npos ? std::string::npos : equals - dashes);
        const CLI::Option* option = optionNamed(app, name);
        if (option == nullptr) {
            unknown.push_back(name);
            continue;
        }
        // Every spelling is reduced to the first long name, so the tests for --help and --version
        // below need one form each. An option with dashes must therefore have a long name; front()
        // on an empty list is undefined.
        const std::string canonical = "--" + option->get_lnames().front();
        if (option->get_expected_max() > 0) {
            // Only the first '=' divides, so a value may hold more of them, and "--font=" gives an
            // empty value.
            if (equals != std::string::npos) {
                tokens.Options.insert(tokens.Options.end(), {canonical, argument.substr(equals + 1)});
            } else if (i + 1 < arguments.size()) {
                // The next argument is the value whatever it looks like, which lets "--gap -3"
                // work; by the same rule "--font --bold" takes "--bold" as the family. The index
                // moves on so that the value is not read again as an argument.
                tokens.Options.insert(tokens.Options.end(), {canonical, arguments[++i]});
            } else {
                valueError = "Missing value after '" + argument + "'.";
            }
        } else if (equals != std::string::npos) {
            valueError = "Unexpected value after '" + argument.substr(0, equals) + "'.";
        } else if (canonical == "--help") {
            tokens.Help = true;
        } else if (canonical == "--version") {
            tokens.Version = true;
        } else {
            tokens.Options.push_back(canonical);
        }
    }
    // A problem with a value is told before unknown names. Both are thrown before the caller looks
    // at Help, so "--help --nosuch" is an error and not the help.
    if (!valueError.empty()) {
        throw EUsageError(valueError);
    }
    if (unknown.size() == 1) {
        throw EUsageError("Unknown option '" + unknown.front() + "'.");
    }
    if (!unknown.empty()) {
        std::string list;
        for (const std::string& name : unknown) {
            list += (list.empty() ? "" : ", ") + name;
        }
        throw EUsageError("Unknown options: " + list + ".");
    }
    return tokens;
}

// Too few or too many arguments, before any option is missed.
void checkArgumentCount(const CLI::App& app, const std::vector<std::string>& given) {
    // Sums what the positional arguments take: `import` wants exactly 2, `templates` 0, and
    // `check` from 1 up to CLI11's limit for lists.
    std::size_t wanted = 0;
    std::size_t most = 0;
    for (const CLI::Option* argument :
         app.get_options([](const CLI::Option* option) { return option->get_positional(); })) {
        wanted += static_cast<std::size_t>(argument->get_items_expected_min());
        most += static_cast<std::size_t>(argument->get_items_expected_max());
    }
    if (given.size() < wanted) {
        throw EUsageError("Missing argument");
    }
    // Names the last argument given, which need not be the first surplus one.
    if (given.size() > most) {
        throw EUsageError("Unexpected argument '" + given.back() + "'");
    }
}

// "Missing option -o OUT": the first required option not given, named as the help shows it.
std::string missingOption(const CLI::App& app) {
    // Reads the counts CLI11 left behind, so it must be given the app that was parsed. Options are
    // tried in the order they were registered: `remove-chars` with neither -o nor --codes
    // complains of -o.
    for (const CLI::Option* option : app.get_options()) {
        if (option->get_required() && !option->get_positional() && option->count() == 0) {
            const std::string name = option->get_snames().empty() ? "--" + option->get_lnames().front()
                                                                  : "-" + option->get_snames().front();
            return "Missing option " + name + " " + option->get_type_name();
        }
    }
    return "Missing argument";
}

}  // namespace

// Registers the rendering options that `new` and `add-chars` share, so both offer the same names
// and help. Each value goes to the slot of `ink` its row's Id selects, and `ink` must outlive the
// parse.
void DefineInkOptions(CLI::App& command, TInkOptions& ink) {
    for (const TChoiceField* field : InkOptionFields()) {
        addValue(command, std::string("--") + field->Option.Name, ink[field->Id], field->Option.ValueName,
                 field->Option.Help);
    }
}

void DefineCommandLine(CLI::App& app, TCommandOptions& options) {
    app.description("Works on LucasArts SFT fonts without a window.");
    // Made before the commands, which take the help's form and its option from the tool.
    app.formatter(std::make_shared<THelpFormatter>());
    app.set_help_flag("-h,--help", "Shows this help.");
    app.add_flag("-v,--version", "Shows the version.");
    // Stands in the tool's help only: its callback accepts anything and stores nothing, and the
    // real choice of a command is made from the first argument by ReadCommandLine.
    app.add_option("COMMAND", CLI::callback_t([](const CLI::results_t&) { return true; }),
                   "One of the commands below, with its own arguments.");
    for (const TCommandRow& row : kCommands) {
        CLI::App& command = *app.add_subcommand(row.Name, row.Description);
        // CLI11 passes the help flag on to commands but not this one, so each command gets its
        // own. Registered before Define, it heads the command's options in the help.
        command.add_flag("-v,--version", "Shows the version.");
        row.Define(command, options);
    }
    // Set after the commands are made, because CLI11 copies the tool's footer into each new
    // command; set earlier, the command list would end the help of commands that have no footer of
    // their own.
    app.footer(commandList());
}

// Yields one of three results: an Answer to print, an Error to report, or options ready for the
// command, with both texts left unset. Command is filled in before anything can fail, so an error
// can be followed by a pointer to that command's help.
TCommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    TCommandLine line;
    // Declared after `line`, whose options it refers to, so that it is destroyed first.
    CLI::App tool;
    DefineCommandLine(tool, line.Options);
    // Only the first argument can name a command. With "--version info" the tool itself is chosen,
    // and the answer is the version.
    const TCommandRow* row = arguments.empty() ? nullptr : commandNamed(arguments.front());
    const CLI::App& chosen = row ? *tool.get_subcommand(row->Name) : tool;
    line.Command = row ? row->Command : TCommand::None;
    try {
        const TTokens tokens = readTokens(chosen, arguments, row ? 1 : 0);
        // Comes before the checks for missing arguments, so "new --help" works without a template.
        // Help wins when both it and the version are asked for.
        if (tokens.Help) {
            line.Answer = helpText(chosen);
            return line;
        }
        if (tokens.Version) {
            line.Answer = kVersionAnswer;
            return line;
        }
        // Without a command nothing reaches CLI11: any line that gets this far is an error.
        if (!row) {
            throw EUsageError(arguments.empty() ? std::string("Missing command")
                                                : "Unknown command '" + arguments.front() + "'");
        }
        checkArgumentCount(chosen, tokens.Positional);
        // CLI11 takes the arguments last first.
        std::vector<std::string> reversed(tokens.Positional.rbegin(), tokens.Positional.rend());
        // Keeps CLI11 from reading positional arguments that begin with a dash as options. For
        // "info a.sft --json" the vector is a.sft, --, --json, info, which read from the back is
        // "info --json -- a.sft".
        reversed.emplace_back("--");
        reversed.insert(reversed.end(), tokens.Options.rbegin(), tokens.Options.rend());
        reversed.emplace_back(row->Name);
        tool.parse(reversed);
    } catch (const CLI::RequiredError&) {
        // RequiredError derives from ParseError, so this handler has to stand first, or CLI11's
        // own wording would be shown instead.
        line.Error = missingOption(chosen);
    } catch (const CLI::ParseError& e) {
        line.Error = e.what();
    } catch (const EUsageError& e) {
        line.Error = e.what();
    }
    return line;
}

// Gives an empty string for a value without a row, such as TCommand::None; WriteUsageError relies
// on that.
std::string CommandName(TCommand command) {
    for (const TCommandRow& row : kCommands) {
        if (row.Command == command) {
            return row.Name;
        }
    }
    return std::string();
}

// Writes the message, then where to find help: "Try 'kerravel-cli new --help'." for a command, and
// "Try 'kerravel-cli --help'." when none was recognised.
void WriteUsageError(TCommand command, const std::string& message) {
    const std::string name = CommandName(command);
    WriteError(message);
    WriteError("Try 'kerravel-cli " + (name.empty() ? std::string() : name + " ") + "--help'.");
}

}  // namespace kerravel::cli
