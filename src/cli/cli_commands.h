#pragma once
// The work of kerravel-cli's commands, as plain functions over the core. main() only parses the
// command line, prepares what needs Qt (the settings store, font files) and maps errors to exit
// codes. Errors are the formats layer's exceptions; a usage error is EUsageError.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "kerravel_template_font.h"
#include "lec_files.h"

namespace kerravel::cli {

// A command line that asks for nothing that can be done: exit code 2 with the help text.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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

// The report as one JSON object, keys in a fixed order.
[[nodiscard]] std::string RenderReportJson(const TRenderReport& report, const std::string& path);

// The font's image 0 as a Windows BMP, an 8-bit font in the given palette.
void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette);

// Writes the palette of any palette source as a PaintShop palette.
void ConvertPalette(const std::string& inPath, const std::string& outPath);

}  // namespace kerravel::cli
