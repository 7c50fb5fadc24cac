#pragma once
// kerravel-cli's command line, defined once for both of its programs: every command with its
// options and arguments, read into plain structs, and the help made from the same definition.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli_commands.h"

namespace kerravel::cli {

// Paths are the bytes given; a value left out is none.
struct TInfoOptions {
    std::string File;
    bool Json = false;
};

struct TResaveOptions {
    std::string In, Out;
    bool Strict = false;
};

struct TSetOptions {
    std::string Font;
    std::string Output;
    std::optional<std::string> Gap, Space, DefaultChar;
    bool Strict = false;
};

struct TCheckOptions {
    std::vector<std::string> Fonts;
    bool Json = false;
};

struct TExportOptions {
    std::string Font, Output;
    std::optional<std::string> Palette;
};

struct TImportOptions {
    std::string Font, Image, Output;
    std::optional<std::string> Palette;
};

struct TPaletteOptions {
    std::string File, Output;
};

struct TSizesOptions {
    std::string Font;
    std::optional<std::string> Face, Codepage;
    bool Bold = false;
    bool Italic = false;
};

struct TRemoveCharsOptions {
    std::string Font, Output, Codes;
    std::optional<std::string> Codepage;
    bool Force = false;
};

struct TDiffOptions {
    std::string A, B;
    std::optional<std::string> Codepage;
    bool Json = false;
};

struct TSampleCommandOptions {
    std::string Font, Output, Text;
    std::optional<std::string> Codepage, Wrap, Center, Scale, Palette, Background;
};

enum class TCommand {
    None,  // the tool itself: its help or version
    Info,
    Resave,
    Set,
    Templates,
    New,
    AddChars,
    RemoveChars,
    Export,
    Import,
    Palette,
    Build,
    Sizes,
    Diff,
    Check,
    Sample,
};

// What one command line fills: only the chosen command's member.
struct TCommandOptions {
    TInfoOptions Info;
    TResaveOptions Resave;
    TSetOptions Set;
    TNewOptions New;
    TAddCharsOptions AddChars;
    TRemoveCharsOptions RemoveChars;
    TExportOptions Export;
    TImportOptions Import;
    TPaletteOptions Palette;
    TBuildOptions Build;
    TSizesOptions Sizes;
    TDiffOptions Diff;
    TCheckOptions Check;
    TSampleCommandOptions Sample;
};

// Every command of the tool, in the order of its help, as subcommands of `app`, storing what a
// parse reads in `options`, which must outlive it.
void DefineCommandLine(CLI::App& app, TCommandOptions& options);

// The rendering options `new` and `add-chars` share.
void DefineInkOptions(CLI::App& command, TInkOptions& ink);

// A command line read. Either it asks for help or the version (Answer, for standard output), or it
// is wrong (Error, a usage error), or Options hold what the command was given.
struct TCommandLine {
    TCommand Command = TCommand::None;  // from the first argument, also for Error and Answer
    std::optional<std::string> Answer;
    std::optional<std::string> Error;
    TCommandOptions Options;
};

// Reads the arguments after the program's name as the tool always has: one or two dashes before a
// long option, "-o" or "--o", a value after '=' or in the next argument whatever it starts with,
// options and arguments in any order, "--" before arguments only.
[[nodiscard]] TCommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The command's name as typed; empty for TCommand::None.
[[nodiscard]] std::string CommandName(TCommand command);

// A usage error on standard error: the message and the one line that says which help to read.
void WriteUsageError(TCommand command, const std::string& message);

}  // namespace kerravel::cli
