#pragma once
// The work of kerravel-cli's commands, as plain functions over the core. main() only parses the
// command line, prepares what needs Qt (the settings store, font files) and maps errors to exit
// codes. Errors are the formats layer's exceptions; a usage error is EUsageError.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "kerravel_template_font.h"
#include "lec_files.h"

namespace kerravel::cli {

// A command line that asks for nothing that can be done: exit code 2, the message and where the help is.
class EUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The font that `info` describes. A file that fails to read and does not begin as a font does
// ("SFNT", or the start of it) is called not an SFT font and quoted; one that does keeps the
// reader's own message, and one that reads is a font whatever its magic.
[[nodiscard]] std::unique_ptr<TSFTFile> ReadFontToDescribe(const std::string& path);
// Up to `limit` characters of the file's first bytes: printable ASCII as it is, the rest escaped.
[[nodiscard]] std::string QuotedStart(const std::string& bytes, std::size_t limit);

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
// A template index 0-14 in decimal or a template's file name (any case); -1 when neither.
[[nodiscard]] std::int32_t TemplateIndexOf(const std::string& text);

// The palette of any file that the editor loads palettes from; fails with the editor's message,
// or with a message of its own for a file of a kind that holds no palette.
[[nodiscard]] TPalette LoadPaletteSource(const std::string& path);

struct TNewFontJob {
    TTemplateFontRequest Request;
    std::string OutPath;
    bool AcceptSubstitute = false;  // a face other than the one asked for may draw
    bool Strict = false;            // anything in the report fails the job
};
// Makes the template font and saves it, unless the report shows what the job does not accept: then
// nothing is written and the job fails with the report's lines. Returns the report.
TRenderReport MakeNewFont(const TNewFontJob& job, TTextRenderer& renderer);
// The report as one JSON object, keys in a fixed order.
[[nodiscard]] std::string RenderReportJson(const TRenderReport& report, const std::string& path);

// The font's image 0 as a Windows BMP, an 8-bit font in the given palette.
void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette);

// Writes the palette of any palette source as a PaintShop palette.
void ConvertPalette(const std::string& inPath, const std::string& outPath);

}  // namespace kerravel::cli
