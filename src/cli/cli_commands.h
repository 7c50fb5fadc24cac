#pragma once
// The work of kerravel-cli's commands, as plain functions over the core. main() only parses the
// command line, prepares what needs Qt (the settings store, font files) and maps errors to exit
// codes. Errors are the formats layer's exceptions; a usage error is EUsageError.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "kerravel_compare.h"
#include "kerravel_registry.h"
#include "kerravel_strip_image.h"
#include "kerravel_template_font.h"
#include "lec_files.h"

namespace kerravel::cli {

// A command line that asks for nothing that can be done: exit code 2 with the help text.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A readable summary of the font: headers, tables, images and whether a palette is included.
[[nodiscard]] std::string FontInfoText(const TSFTFile& font, const std::string& path);
// The same as one JSON object, keys in a fixed order.
[[nodiscard]] std::string FontInfoJson(const TSFTFile& font, const std::string& path);
// A JSON string literal of UTF-8 text.
[[nodiscard]] std::string JsonString(const std::string& utf8);
// Header magics are bytes; each byte is the Unicode character of the same number.
[[nodiscard]] std::string Latin1ToUtf8(const std::string& bytes);

void ResaveFont(const std::string& inPath, const std::string& outPath);

// One line per template: index, file name, description.
[[nodiscard]] std::string TemplateListText();
// The ink options of `new`, each refused with a usage error that says what it takes:
// "--threshold 1-255", "--ramp FIRST-LAST", "--outline INDEX[:8]", "--shadow INDEX[:DX,DY]".
void ParseThreshold(const std::string& text, TInkStyle& style);
void ParseRamp(const std::string& text, TInkStyle& style);
void ParseOutline(const std::string& text, TInkStyle& style);
void ParseShadow(const std::string& text, TInkStyle& style);

// The options of `new` as given on the command line; a value left out is none.
struct TNewOptions {
    std::string Template;
    std::optional<std::string> Output, Font, FontFile, Size, Color, Palette, Render, Threshold, Ramp, Outline, Shadow,
        SaveRecipe;
    bool Bold = false;
    bool Italic = false;
    bool IncludePalette = false;
    bool MetricHeight = false;
    bool FitCells = false;
    bool MissingBox = false;
    bool Substitute = false;
    bool Strict = false;
    bool Json = false;
};

// "--color" and "--size" values: usage errors that say what they take.
[[nodiscard]] std::int32_t ParseColor(const std::string& text);
[[nodiscard]] std::int32_t ParseSize(const std::string& text);

// The job the options describe, its palette loaded, all but the face: usage errors first.
[[nodiscard]] TFontJob NewFontJob(const TNewOptions& options);
// True when the options leave the face or its size to the editor's settings.
[[nodiscard]] bool NewFontNeedsSettings(const TNewOptions& options);
// The face: the settings' name and size where the options leave them open, then the options'.
// `familyOf` names the family of a font file (or fails as "Cannot open").
void ChooseNewFontFace(TFontJob& job, const TNewOptions& options, const TSettings* settings,
                       const std::function<std::string(const std::string&)>& familyOf);
// Makes and saves the font, then prints its warnings, writes its recipe and its JSON as asked.
void FinishNewFont(const TFontJob& job, const TNewOptions& options, TTextRenderer& renderer);

// Standard output; a listing that does not reach its reader is a failed job too.
void WriteOut(const std::string& text);
// One line on standard error.
void WriteError(const std::string& text);

// The report as one JSON object, keys in a fixed order.
[[nodiscard]] std::string RenderReportJson(const TRenderReport& report, const std::string& path);

// The font's image 0 as a Windows BMP, an 8-bit font in the given palette.
void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette);

// Writes the palette of any palette source as a PaintShop palette.
void ConvertPalette(const std::string& inPath, const std::string& outPath);

// The font with its glyph strip replaced by an edited image of it (see StripValuesFromImage), an
// RGB image read in the given palette; nothing is written when the image is refused.
void ImportFont(const std::string& fontPath, const TStripImage& image, const std::string& outPath,
                const TPalette& palette);

// How font B differs from font A: header fields, tables, the strip's size and each character that
// differs, with its widths and pixels; the text ends by saying whether the fonts are the same.
[[nodiscard]] std::string FontDiffText(const TFontComparison& comparison, const std::string& pathA,
                                       const std::string& pathB);
// The same as one JSON object, keys in a fixed order.
[[nodiscard]] std::string FontDiffJson(const TFontComparison& comparison, const std::string& pathA,
                                       const std::string& pathB);

}  // namespace kerravel::cli
