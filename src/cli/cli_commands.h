#pragma once
// The work of kerravel-cli's commands, as plain functions over the core. main() only parses the
// command line, prepares what needs Qt (the settings store, font files) and maps errors to exit
// codes. Errors are the formats layer's exceptions; a usage error is EUsageError.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_choice_fields.h"
#include "kerravel_compare.h"
#include "kerravel_game_check.h"
#include "kerravel_inputs.h"
#include "kerravel_limits.h"
#include "kerravel_recipe.h"
#include "kerravel_registry.h"
#include "kerravel_sample.h"
#include "kerravel_strip_image.h"
#include "kerravel_template_font.h"
#include "text_renderer_ft.h"
#include "lec_errors.h"
#include "lec_files.h"

namespace kerravel::cli {

// A command line that asks for nothing that can be done: exit code 2, the message and where the help is.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole number within the range, blanks around it and a + before it allowed; else a usage error
// in the range's words: "--gap must be a whole number of pixels from -65535 to 65535, not 'x'".
[[nodiscard]] std::int32_t ParseWhole(const std::string& subject, const std::string& text, const TRange& range);

// Takes text a piece at a time; may throw to end the command.
using TTextWriter = std::function<void(const std::string& piece)>;

// A readable summary of the font: headers, tables, images and whether a palette is included.
[[nodiscard]] std::string FontInfoText(const TSFTFile& font, const std::string& path);
// The same as one JSON object, keys in a fixed order.
[[nodiscard]] std::string FontInfoJson(const TSFTFile& font, const std::string& path);
// Either, handed to `write` in pieces of about 64 KiB as it is made: the description of a font
// of millions of tables is many times the font's size.
void WriteFontInfoText(const TSFTFile& font, const std::string& path, const TTextWriter& write);
void WriteFontInfoJson(const TSFTFile& font, const std::string& path, const TTextWriter& write);
void WriteFontInfo(const TSFTFile& font, const std::string& path, bool json, const TTextWriter& write);
// Header magics are bytes; each byte is the Unicode character of the same number.
[[nodiscard]] std::string Latin1ToUtf8(const std::string& bytes);

// Reads the font and writes it back; what the games trip over in it is warned of on standard error,
// and with `strict` nothing is written then.
void ResaveFont(const std::string& inPath, const std::string& outPath, bool strict = false);

// `set`'s changes of the header's text values; a value left out stays as the font has it.
struct TTextValuesChange {
    std::optional<std::int32_t> Gap, SpaceAdvance, DefaultChar;
};
// Reads the font, sets the values and writes it, warning of what the games trip over as resave does.
void SetFontTextValues(const std::string& inPath, const std::string& outPath, const TTextValuesChange& change,
                       bool strict = false);

// What `check` found in one font: an error when it cannot be read.
struct TCheckedFont {
    std::string Path;  // as the user gave it
    std::string Error;
    std::vector<TGameFinding> Findings;
};
// Reads and checks the font; a font that cannot be read is an error, not an exception.
[[nodiscard]] TCheckedFont CheckFontFile(const std::string& path, const std::string& shown);
// One line per font read, then its findings indented; the JSON of them all, the unreadable ones with
// their error, keys in a fixed order.
[[nodiscard]] std::string CheckedFontsText(const std::vector<TCheckedFont>& fonts);
[[nodiscard]] std::string CheckedFontsJson(const std::vector<TCheckedFont>& fonts);
// `check`'s exit status: 2 when a font cannot be read, else 1 when the games trip over some, else 0.
[[nodiscard]] int CheckedFontsStatus(const std::vector<TCheckedFont>& fonts);

// One line per template: index, file name, description.
[[nodiscard]] std::string TemplateListText();
// The ink options of `new`, each refused with a usage error that says what it takes:
// "--threshold 1-255", "--ramp FIRST-LAST", "--outline INDEX[:8]", "--shadow INDEX[:DX,DY]".
void ParseThreshold(const std::string& text, TInkStyle& style);
void ParseRamp(const std::string& text, TInkStyle& style);
void ParseOutline(const std::string& text, TInkStyle& style);
void ParseShadow(const std::string& text, TInkStyle& style);

// The rendering options `new` and `add-chars` share, as given, each by its row of the rendering
// choices; a value left out is none.
struct TInkOptions {
    std::array<std::optional<std::string>, kNumChoices> Given;

    [[nodiscard]] std::optional<std::string>& operator[](TChoice choice) {
        return Given[static_cast<std::size_t>(choice)];
    }
    [[nodiscard]] const std::optional<std::string>& operator[](TChoice choice) const {
        return Given[static_cast<std::size_t>(choice)];
    }
    [[nodiscard]] bool Any() const;
};
// The rows of the rendering options, in the order the help lists them, with their names, value
// names and help texts: those of `new` and `add-chars`, which take a value, and the fitting flags
// of `new`.
[[nodiscard]] std::vector<const TChoiceField*> InkOptionFields();
[[nodiscard]] std::vector<const TChoiceField*> FittingOptionFields();
// The mode and the ink style they ask for (the mode's own threshold unless one is given), each
// refused with a usage error that says what it takes.
[[nodiscard]] TRenderChoices ParseInkOptions(const TInkOptions& options);

// A code page as --codepage takes it, refused with a usage error that lists the pages; and the
// option's help, which says how they may be spelt.
[[nodiscard]] std::int32_t ParseCodePage(const std::string& text);
[[nodiscard]] std::string CodePageHelp();

// Codes as --codes takes them ("138-159, 165"), refused with a usage error that says what is wrong.
[[nodiscard]] std::vector<std::uint8_t> ParseCodes(const std::string& text);

// Characters to add to a font file, and where the result goes.
struct TAddCharsJob {
    std::string InPath;
    std::string OutPath;
    TAddCharsRequest Request;  // its palette is set from Palette
    std::optional<TPalette> Palette;  // none: the font's own when it includes one, else the default
    bool AcceptSubstitute = false;    // a face other than the one asked for may draw
};

// The options of `add-chars` as given on the command line; a value left out is none.
struct TAddCharsOptions {
    std::string Font;
    std::string Output, Codes;
    std::optional<std::string> Family, FontFile, Empty, Size, Codepage, Baseline, Color, Palette, Settings;
    TInkOptions Ink;
    bool Bold = false;
    bool Italic = false;
    bool Replace = false;
    bool Substitute = false;
    bool SkipPresent = false;
};
// The job the options describe, its palette loaded and its face chosen but for a size left to the
// editor's settings: usage errors first.
[[nodiscard]] TAddCharsJob AddCharsJob(const TAddCharsOptions& options);

// Reads the font, adds the job's characters and writes it; nothing is written when that fails.
// Returns what the report says of the characters added.
TRenderReport AddCharactersToFile(const TAddCharsJob& job, TTextRenderer& renderer);
// Reads the font, removes the characters and writes it; nothing is written when that fails. The
// default character goes only with `force`; what the games trip over in the result is warned of.
void RemoveCharactersFromFile(const std::string& inPath, const std::string& outPath,
                              const std::vector<std::uint8_t>& codes, std::int32_t codePage, bool force = false);

// The options of `new` as given on the command line; a value left out is none.
struct TNewOptions {
    std::string Template;
    std::optional<std::string> Output, Font, FontFile, Face, Size, Color, Palette, Codepage, SaveRecipe, Bits, Key;
    std::optional<std::string> Settings;  // the INI file read instead of the user's settings
    TInkOptions Ink;
    bool Bold = false;
    bool Italic = false;
    bool IncludePalette = false;
    std::array<bool, kNumChoices> Fitting{};  // the fitting flags given, by their rows
    bool Substitute = false;
    bool Strict = false;
    bool Json = false;
};

// "--color" and "--size" values: usage errors that say what they take.
[[nodiscard]] std::int32_t ParseColor(const std::string& text);
[[nodiscard]] std::int32_t ParseSize(const std::string& text);
[[nodiscard]] std::int32_t ParseFace(const std::string& text);
// "--key": a 16-bit colour key as 0xRRRR or decimal, never 0.
[[nodiscard]] std::uint16_t ParseColourKey(const std::string& text);

// The job the options describe, its palette loaded, all but the face: usage errors first.
[[nodiscard]] TFontJob NewFontJob(const TNewOptions& options);
// True when the options leave the face or its size to the editor's settings.
[[nodiscard]] bool NewFontNeedsSettings(const TNewOptions& options);
// The face: the settings' name and size where the options leave them open, then the options'.
// `familyOf` names the family of a font file (or fails as "Cannot open").
void ChooseNewFontFace(TFontJob& job, const TNewOptions& options, const TSettings* settings,
                       const std::function<std::string(const std::string&)>& familyOf);
// Makes and saves the font, then prints its warnings, writes its recipe and its JSON as asked. The
// JSON's warnings begin with those `printed` before the font was made.
void FinishNewFont(const TFontJob& job, const TNewOptions& options, TTextRenderer& renderer,
                   const std::vector<std::string>& printed = {});

// What `sizes` says of a face: its strikes or the pixel sizes it draws cleanly at, and which of
// them are whole point sizes at 96 dpi (the sizes Kerravel takes); first, when the face of a family
// asked for is another, that it is not installed.
[[nodiscard]] std::string FaceSizesText(const TFaceSizeHints& hints, const std::string& family);

// The options of `build` as given.
struct TBuildOptions {
    std::string Recipe;
    std::optional<std::string> Output, Jobs;
    bool Json = false;
};

// A recipe ready to be made: its fonts written below the output folder when one is given.
struct TBuildPlan {
    TRecipe Recipe;
    unsigned Workers = 1;
};
[[nodiscard]] TBuildPlan PlanBuild(const TBuildOptions& options);
// True when a font of the recipe is drawn by Qt, which needs a GUI application and its thread.
[[nodiscard]] bool BuildNeedsQt(const TBuildPlan& plan);
// Makes and saves every font that can be made: a progress line per font on a terminal; every
// failure and every font's warnings on standard error, whatever it is; the summary as JSON when
// asked. Returns the exit status: 1 when a font failed. Qt's fonts are drawn on this thread and
// saved by the workers; FreeType's are drawn and saved by the workers, each with renderers of its
// own.
int RunBuild(TBuildPlan& plan, const TBuildOptions& options,
             const std::function<std::unique_ptr<TTextRenderer>(TRenderMode)>& makeRenderer);

// The palette of a palette source; what the file says besides its colours goes to standard error
// as a note.
[[nodiscard]] TPalette LoadPaletteNoted(const std::string& path);
// The note of a palette source, when it has one.
void WriteNote(const std::string& notice);

// Standard output; a listing that does not reach its reader is a failed job too.
void WriteOut(const std::string& text);
// One line on standard error.
void WriteError(const std::string& text);

// The report as one JSON object, keys in a fixed order; its warnings are ReportLines'.
[[nodiscard]] std::string RenderReportJson(const TRenderReport& report, const std::string& path);

// The font's image 0 as a Windows BMP, an 8-bit font in the given palette.
void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette);

// Writes the palette of any palette source as a PaintShop palette. The result is the source's
// notice (a palette of fewer than 256 colours), empty when there is none.
[[nodiscard]] std::string ConvertPalette(const std::string& inPath, const std::string& outPath);

// The font with its glyph strip replaced by an edited image of it (see StripValuesFromImage), an
// RGB image read in the given palette; nothing is written when the image is refused. The font is
// read first, so that `readImage` can refuse an image of another size before decoding it.
void ImportFont(const std::string& fontPath, const std::function<TStripImage(const TStripSize&)>& readImage,
                const std::string& outPath, const TPalette& palette);

// How font B differs from font A: header fields, tables, the strip's size and each character that
// differs, named by its code and its character in the code page, with its widths and pixels; the
// text ends by saying whether the fonts are the same.
[[nodiscard]] std::string FontDiffText(const TFontComparison& comparison, const std::string& pathA,
                                       const std::string& pathB, std::int32_t codePage = kDefaultCodePage);
// The same as one JSON object, keys in a fixed order.
[[nodiscard]] std::string FontDiffJson(const TFontComparison& comparison, const std::string& pathA,
                                       const std::string& pathB);

// What `sample` draws: text in a font as the games draw it, and where the picture goes.
struct TSampleJob {
    std::string FontPath;
    std::string OutPath;
    std::u32string Text;
    std::int32_t CodePage = kDefaultCodePage;
    TSampleOptions Options;
    std::int32_t Scale = 1;
    std::optional<TPalette> Palette;  // none: the font's own when it includes one, else the default
};
// "--wrap" and "--center" (within kSampleWidths) and "--scale" (within kZooms) values: usage
// errors that say what they take.
[[nodiscard]] std::int32_t ParseSampleWidth(const std::string& option, const std::string& text);
[[nodiscard]] std::int32_t ParseScale(const std::string& text);
// Lays the text out, writes the picture `encode` makes of it at the scale (a PNG file's bytes),
// and warns of what the code page or the font lacks; nothing is written when that fails.
void DrawSample(const TSampleJob& job,
                const std::function<std::vector<std::uint8_t>(const TPixelSource&, std::int32_t)>& encode);

}  // namespace kerravel::cli
