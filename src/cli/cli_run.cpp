/*
 * Turns the option structs a parse has filled into calls that do the font work. Option text stays
 * text until here, where it becomes numbers, palettes and code pages before the call that uses
 * them. The Run functions return an exit status; nothing is caught here, so an exception from any
 * step passes to the caller.
 */
#include "cli_run.h"

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_compare.h"
#include "kerravel_inputs.h"
#include "kerravel_limits.h"

namespace kerravel::cli {

namespace {

constexpr int kExitDifferent = 1;  // diff's answer, as diff(1) gives it

}  // namespace

int RunInfo(const TInfoOptions& o) {
    const auto font = ReadInputFont(o.File);
    WriteFontInfo(*font, o.File, o.Json, WriteOut);
    return EXIT_SUCCESS;
}

int RunSet(const TSetOptions& o) {
    // Presence counts, not the value: "--gap 0" gets past this test because the optional holds
    // "0".
    if (!o.Gap && !o.Space && !o.DefaultChar) {
        throw EUsageError("Nothing to set: give --gap, --space or --default-char");
    }
    TTextValuesChange change;
    if (o.Gap) {
        change.Gap = ParseWhole("--gap", *o.Gap, kGapValues);
    }
    if (o.Space) {
        change.SpaceAdvance = ParseWhole("--space", *o.Space, kSpaceAdvances);
    }
    if (o.DefaultChar) {
        change.DefaultChar = ParseWhole("--default-char", *o.DefaultChar, kDefaultCharCodes);
    }
    // Comes after all parsing, so a value that makes a parse throw leaves the output unwritten.
    SetFontTextValues(o.Font, o.Output, change, o.Strict);
    return EXIT_SUCCESS;
}

int RunCheck(const TCheckOptions& o) {
    std::vector<TCheckedFont> fonts;
    for (const std::string& path : o.Fonts) {
        fonts.push_back(CheckFontFile(path, path));
    }
    // A second pass, so errors come out in command-line order once every font is checked; failed
    // fonts stay in the list and still reach the report and the status.
    for (const TCheckedFont& font : fonts) {
        if (!font.Error.empty()) {
            WriteError(InputErrorText(font.Path, font.Error));
        }
    }
    WriteOut(o.Json ? CheckedFontsJson(fonts) : CheckedFontsText(fonts));
    return CheckedFontsStatus(fonts);
}

int RunExport(const TExportOptions& o) {
    ExportFont(o.Font, o.Output, PaletteOrDefault(o.Palette));
    return EXIT_SUCCESS;
}

int RunRemoveChars(const TRemoveCharsOptions& o) {
    const std::vector<std::uint8_t> removed = ParseCodes(o.Codes);
    RemoveCharactersFromFile(o.Font, o.Output, removed, CodePageOrDefault(o.Codepage), o.Force);
    return EXIT_SUCCESS;
}

int RunDiff(const TDiffOptions& o) {
    // Read before the fonts and even with JSON output, which doesn't use it, so a page that can't
    // be parsed stops both forms alike.
    const std::int32_t page = CodePageOrDefault(o.Codepage);
    const auto a = ReadInputFont(o.A);
    const auto b = ReadInputFont(o.B);
    const TFontComparison comparison = CompareFonts(*a, *b);
    WriteOut(o.Json ? FontDiffJson(comparison, o.A, o.B) : FontDiffText(comparison, o.A, o.B, page));
    return comparison.Identical() ? EXIT_SUCCESS : kExitDifferent;
}

// An option left out keeps the default TSampleJob gives it. The text is moved into the job, so a
// caller done with its string can move it in.
TSampleJob SampleJob(const TSampleCommandOptions& o, std::u32string text) {
    TSampleJob job;
    job.FontPath = o.Font;
    job.OutPath = o.Output;
    job.Text = std::move(text);
    job.CodePage = CodePageOrDefault(o.Codepage);
    if (o.Wrap) {
        job.Options.WrapWidth = ParseSampleWidth("--wrap", *o.Wrap);
    }
    if (o.Center) {
        job.Options.CenterWidth = ParseSampleWidth("--center", *o.Center);
    }
    if (o.Scale) {
        job.Scale = ParseScale(*o.Scale);
    }
    if (o.Background) {
        job.Options.Background = ParseWhole("--background", *o.Background, kPaletteIndices);
    }
    // Last, so the palette file is loaded only once the other options have parsed.
    if (o.Palette) {
        job.Palette = LoadPaletteNoted(*o.Palette);
    }
    return job;
}

// Only a missing option selects the default; an empty path is still handed to the loader.
TPalette PaletteOrDefault(const std::optional<std::string>& path) {
    return path ? LoadPaletteNoted(*path) : DefaultPalette();
}

std::int32_t CodePageOrDefault(const std::optional<std::string>& page) {
    return page ? ParseCodePage(*page) : kDefaultCodePage;
}

}  // namespace kerravel::cli
