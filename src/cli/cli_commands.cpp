#include "cli_commands.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include <memory>
#include <sstream>

#include "kerravel_cp1252.h"
#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "kerravel_recipe.h"
#include "kerravel_templates.h"
#include "lec_paths.h"

namespace kerravel::cli {

namespace {

// Control characters would break a line of the summary; show them as \xNN.
std::string printableMagic(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            static const char* digits = "0123456789ABCDEF";
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        } else {
            text += Latin1ToUtf8(std::string(1, c));
        }
    }
    return text;
}

std::string descriptionOf(const TFontTemplate& row) {
    const auto dash = row.Caption.find("   -   ");
    return dash == std::string::npos ? row.Caption : row.Caption.substr(0, dash);
}

}  // namespace

std::string Latin1ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<std::uint8_t>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    static const char* digits = "0123456789abcdef";
                    out += "\\u00";
                    out += digits[byte >> 4];
                    out += digits[byte & 0x0F];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
    return out;
}

std::string FontInfoText(const TSFTFile& font, const std::string& path) {
    std::ostringstream out;
    const TSFTHeader& h = font.Header;
    out << "File: " << path << "\n";
    out << "Font header\n"
        << "  Magic: \"" << printableMagic(h.Magic()) << "\"\n"
        << "  Version: " << h.Version() << "\n"
        << "  HeaderParam1: " << h.HeaderParam1() << "\n"
        << "  HeaderParam2: " << h.HeaderParam2() << "\n"
        << "  HeaderParam3: " << h.HeaderParam3() << "\n"
        << "  NumTables: " << h.NumTables() << "\n";
    out << "Character tables: " << font.Tables.Count() << "\n";
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        const std::int32_t count = table.Defs.Count();
        out << "  Table " << t << ": " << table.FirstChar << " to " << table.LastChar << ", " << count
            << (count == 1 ? " character\n" : " characters\n");
    }
    const TBMHeader& bm = font.BMHeader;
    out << "Image header\n"
        << "  Magic: \"" << printableMagic(bm.Magic()) << "\"\n"
        << "  BMParam: " << bm.BMParam() << "\n"
        << "  PaletteIncluded: " << bm.PaletteIncluded() << "\n"
        << "  NumImages: " << bm.NumImages() << "\n"
        << "  ImageOffsetX: " << bm.ImageOffsetX() << "\n"
        << "  ImageOffsetY: " << bm.ImageOffsetY() << "\n"
        << "  TransparentColor: " << bm.TransparentColor() << "\n"
        << "  BitsPerPixel: " << bm.BitsPerPixel() << "\n";
    out << "Images: " << font.Images.Count() << "\n";
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImage& image = font.Images.Get(i);
        out << "  Image " << i << ": " << image.Width << " x " << image.Height << "\n";
    }
    out << "Palette: " << (bm.PaletteIncluded() == 2 ? "included" : "not included") << "\n";
    return out.str();
}

std::string FontInfoJson(const TSFTFile& font, const std::string& path) {
    std::ostringstream out;
    const TSFTHeader& h = font.Header;
    out << "{\"file\": " << JsonString(path) << ", \"header\": {\"magic\": " << JsonString(Latin1ToUtf8(h.Magic()))
        << ", \"version\": " << h.Version() << ", \"param1\": " << h.HeaderParam1()
        << ", \"param2\": " << h.HeaderParam2() << ", \"param3\": " << h.HeaderParam3()
        << ", \"numTables\": " << h.NumTables() << "}, \"tables\": [";
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        out << (t == 0 ? "" : ", ") << "{\"first\": " << table.FirstChar << ", \"last\": " << table.LastChar
            << ", \"chars\": [";
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            out << (i == 0 ? "" : ", ") << "{\"code\": " << (table.FirstChar + i) << ", \"x\": " << def.XOffset
                << ", \"width\": " << def.Width << "}";
        }
        out << "]}";
    }
    const TBMHeader& bm = font.BMHeader;
    out << "], \"image\": {\"magic\": " << JsonString(Latin1ToUtf8(bm.Magic())) << ", \"bmParam\": " << bm.BMParam()
        << ", \"paletteIncluded\": " << bm.PaletteIncluded() << ", \"numImages\": " << bm.NumImages()
        << ", \"offsetX\": " << bm.ImageOffsetX() << ", \"offsetY\": " << bm.ImageOffsetY()
        << ", \"transparentColor\": " << bm.TransparentColor() << ", \"bitsPerPixel\": " << bm.BitsPerPixel()
        << "}, \"images\": [";
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImage& image = font.Images.Get(i);
        out << (i == 0 ? "" : ", ") << "{\"width\": " << image.Width << ", \"height\": " << image.Height << "}";
    }
    out << "], \"palette\": ";
    if (bm.PaletteIncluded() == 2) {
        out << "[";
        for (std::size_t i = 0; i < 256; ++i) {
            out << (i == 0 ? "" : ", ") << "[" << int{font.Palette[3 * i]} << ", " << int{font.Palette[3 * i + 1]}
                << ", " << int{font.Palette[3 * i + 2]} << "]";
        }
        out << "]";
    } else {
        out << "null";
    }
    out << "}\n";
    return out.str();
}

void ResaveFont(const std::string& inPath, const std::string& outPath) {
    TSFTFile::CreateFromFile(inPath)->SaveToFile(outPath);
}

std::string TemplateListText() {
    std::string text;
    const auto& templates = FontTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        std::string index = std::to_string(i);
        std::string name = templates[i].FileName;
        index.insert(0, index.size() < 2 ? 2 - index.size() : 0, ' ');
        name.append(name.size() < 18 ? 18 - name.size() : 0, ' ');
        text += index + "  " + name + "  " + descriptionOf(templates[i]) + "\n";
    }
    return text;
}


namespace {

// A whole decimal number in [low, high], or none.
std::optional<std::int32_t> wholeNumber(const std::string& text, std::int32_t low, std::int32_t high) {
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const long long value = (negative ? -1 : 1) * std::stoll(digits);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

std::uint8_t paletteIndex(const std::string& text, const std::string& usage) {
    const auto value = wholeNumber(text, 0, 255);
    if (!value) {
        throw EUsageError(usage + ", not '" + text + "'");
    }
    return static_cast<std::uint8_t>(*value);
}

}  // namespace

// Each parser changes the style only when the whole text is right.
void ParseThreshold(const std::string& text, TInkStyle& style) {
    const auto value = wholeNumber(text, 1, 255);
    if (!value) {
        throw EUsageError("The threshold must be a coverage level from 1 to 255, not '" + text + "'");
    }
    style.Threshold = static_cast<std::uint8_t>(*value);
}

void ParseRamp(const std::string& text, TInkStyle& style) {
    TInkStyle parsed = style;
    const std::string usage = "The ramp must be two palette indices FIRST-LAST from 0 to 255";
    const auto dash = text.find('-', 1);
    if (dash == std::string::npos) {
        throw EUsageError(usage + ", not '" + text + "'");
    }
    parsed.RampFirst = paletteIndex(text.substr(0, dash), usage);
    parsed.RampLast = paletteIndex(text.substr(dash + 1), usage);
    parsed.Ramp = true;
    style = parsed;
}

void ParseOutline(const std::string& text, TInkStyle& style) {
    TInkStyle parsed = style;
    const std::string usage = "The outline must be a palette index, then :8 for an 8-connected one";
    const auto colon = text.find(':');
    parsed.OutlineIndex = paletteIndex(text.substr(0, colon), usage);
    parsed.Outline8 = false;
    if (colon != std::string::npos) {
        const std::string kind = text.substr(colon + 1);
        if (kind != "8" && kind != "4") {
            throw EUsageError(usage + ", not '" + text + "'");
        }
        parsed.Outline8 = kind == "8";
    }
    parsed.Outline = true;
    style = parsed;
}

void ParseShadow(const std::string& text, TInkStyle& style) {
    TInkStyle parsed = style;
    const std::string usage = "The shadow must be a palette index, then :DX,DY for its offset";
    const auto colon = text.find(':');
    parsed.ShadowIndex = paletteIndex(text.substr(0, colon), usage);
    parsed.ShadowDx = 1;
    parsed.ShadowDy = 1;
    if (colon != std::string::npos) {
        const std::string offset = text.substr(colon + 1);
        const auto comma = offset.find(',');
        const auto dx = comma == std::string::npos ? std::nullopt : wholeNumber(offset.substr(0, comma), -64, 64);
        const auto dy = comma == std::string::npos ? std::nullopt : wholeNumber(offset.substr(comma + 1), -64, 64);
        if (!dx || !dy || (*dx == 0 && *dy == 0)) {
            throw EUsageError(usage + " (-64 to 64, not both 0), not '" + text + "'");
        }
        parsed.ShadowDx = *dx;
        parsed.ShadowDy = *dy;
    }
    parsed.Shadow = true;
    style = parsed;
}

std::int32_t ParseColor(const std::string& text) {
    const auto value = wholeNumber(trimmed(text), 0, 255);
    if (!value) {
        throw EUsageError("The colour must be a palette index from 0 to 255, not '" + text + "'");
    }
    return *value;
}

std::int32_t ParseSize(const std::string& text) {
    const std::string digits = trimmed(text);
    const auto value = wholeNumber(digits.size() > 1 && digits[0] == '+' ? digits.substr(1) : digits, 1, 2147483647);
    if (!value) {
        throw EUsageError("The size must be a positive whole number of points, not '" + text + "'");
    }
    return *value;
}

TFontJob NewFontJob(const TNewOptions& options) {
    if (options.Font && options.FontFile) {
        throw EUsageError("--font and --font-file cannot be used together");
    }
    TFontJob job;
    job.AcceptSubstitute = options.Substitute;
    job.Strict = options.Strict;
    job.Request.Options.MetricHeight = options.MetricHeight;
    job.Request.Options.FitCells = options.FitCells;
    job.Request.Options.DrawMissingBox = options.MissingBox;
    if (options.Render) {
        const auto mode = RenderModeNamed(*options.Render);
        if (!mode) {
            throw EUsageError("The rendering mode must be qt, mono, light, unhinted or supersampled, not '" +
                              *options.Render + "'");
        }
        job.Request.Mode = *mode;
    }
    job.Request.Style.Threshold = DefaultThreshold(job.Request.Mode);
    if (options.Threshold) {
        ParseThreshold(*options.Threshold, job.Request.Style);
    }
    if (options.Ramp) {
        ParseRamp(*options.Ramp, job.Request.Style);
    }
    if (options.Outline) {
        ParseOutline(*options.Outline, job.Request.Style);
    }
    if (options.Shadow) {
        ParseShadow(*options.Shadow, job.Request.Style);
    }
    job.Request.TemplateIndex = TemplateIndexOf(options.Template);
    if (job.Request.TemplateIndex < 0) {
        throw EUsageError("Unknown template '" + options.Template + "'; 'kerravel-cli templates' lists them");
    }
    if (options.Color) {
        job.Request.SelectedColor = ParseColor(*options.Color);
    }
    if (options.Size) {
        job.Request.Font.Size = ParseSize(*options.Size);
    }
    job.OutPath = options.Output ? *options.Output
                                 : FontTemplates()[static_cast<std::size_t>(job.Request.TemplateIndex)].FileName;
    job.Request.Font.Bold = options.Bold;
    job.Request.Font.Italic = options.Italic;
    job.Request.IncludePalette = options.IncludePalette;
    if (options.Palette) {
        job.PaletteSource = *options.Palette;
    }
    LoadJobPalette(job);
    return job;
}

bool NewFontNeedsSettings(const TNewOptions& options) {
    return !(options.Font || options.FontFile) || !options.Size;
}

void ChooseNewFontFace(TFontJob& job, const TNewOptions& options, const TSettings* settings,
                       const std::function<std::string(const std::string&)>& familyOf) {
    TChosenFont& font = job.Request.Font;
    if (NewFontNeedsSettings(options) && settings != nullptr) {
        font.Name = settings->FontName;
        font.Size = settings->FontSize;
    }
    if (options.Size) {
        font.Size = ParseSize(*options.Size);
    }
    if (options.FontFile) {
        font.Name = familyOf(*options.FontFile);
        font.File = *options.FontFile;
    }
    if (options.Font) {
        font.Name = *options.Font;
    }
}

void FinishNewFont(const TFontJob& job, const TNewOptions& options, TTextRenderer& renderer) {
    const TRenderReport report = MakeFontFile(job, renderer);
    for (const std::string& problem : ReportLines(report)) {
        WriteError("Warning: " + problem);
    }
    if (options.SaveRecipe) {
        // Recipes keep the paths below their folder relative, so every path going in is made whole.
        TFontJob whole = job;
        whole.OutPath = std::filesystem::absolute(job.OutPath).string();
        if (!whole.PaletteSource.empty()) {
            whole.PaletteSource = std::filesystem::absolute(job.PaletteSource).string();
        }
        if (!whole.Request.Font.File.empty()) {
            whole.Request.Font.File = std::filesystem::absolute(job.Request.Font.File).string();
        }
        SaveRecipe(TRecipe{{whole}}, std::filesystem::absolute(*options.SaveRecipe).string());
    }
    if (options.Json) {
        WriteOut(RenderReportJson(report, job.OutPath));
    }
}

void WriteOut(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw EWriteError(WriteErrorText(errno));
    }
}

void WriteError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

std::string RenderReportJson(const TRenderReport& report, const std::string& path) {
    auto codes = [](const std::vector<std::uint8_t>& list) {
        std::string text = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::to_string(list[i]);
        }
        return text + "]";
    };
    std::string json = "{\"file\": " + JsonString(path) + ", \"faceAsked\": " + JsonString(report.FaceAsked) +
                       ", \"faceDrawn\": " + JsonString(report.FaceDrawn) +
                       ", \"substituted\": " + (report.Substituted ? "true" : "false") +
                       ", \"missing\": " + codes(report.MissingCodes) + ", \"clipped\": " + codes(report.ClippedCodes) +
                       ", \"rowsAbove\": " + std::to_string(report.RowsAbove) +
                       ", \"rowsBelow\": " + std::to_string(report.RowsBelow) + ", \"warnings\": [";
    for (std::size_t i = 0; i < report.Warnings.size(); ++i) {
        json += (i == 0 ? "" : ", ") + JsonString(report.Warnings[i]);
    }
    return json + "]}\n";
}

void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette) {
    const auto font = TSFTFile::CreateFromFile(fontPath);
    const std::optional<TPreview> picture = BuildPreview(font.get(), palette);
    if (!picture) {
        throw EKerravelError(ExtractFileName(fontPath) + " has " + std::to_string(font->BMHeader.BitsPerPixel()) +
                             " bits per pixel; only 8-bit and 16-bit fonts can be exported");
    }
    if (picture->Width <= 0 || picture->Height <= 0) {
        const TBMImage& image = font->Images.Get(0);
        throw EKerravelError(ExtractFileName(fontPath) + " has an empty image 0 (" + std::to_string(image.Width) +
                             " x " + std::to_string(image.Height) + "); there is nothing to export");
    }
    ExportBitmap(*picture, outPath);
}

void ConvertPalette(const std::string& inPath, const std::string& outPath) {
    SavePaintShopPalette(LoadPaletteSource(inPath), outPath);
}

void ImportFont(const std::string& fontPath, const TStripImage& image, const std::string& outPath,
                const TPalette& palette) {
    const auto font = TSFTFile::CreateFromFile(fontPath);
    ImportStripImage(*font, image, palette);
    font->SaveToFile(outPath);
}

namespace {

std::string codeText(std::uint16_t code) {
    std::string text = std::to_string(code);
    const char32_t character = code <= 0xFF ? Cp1252ToUnicode(static_cast<std::uint8_t>(code)) : 0;
    if (character > 32 && character != 127 && !(character >= 0x80 && character < 0xA0)) {
        text += " " + Cp1252ToUtf8(std::string(1, static_cast<char>(code)));
    }
    return text;
}

std::string rangesText(const std::vector<TTableRange>& ranges) {
    std::string text;
    for (const TTableRange& range : ranges) {
        text += (text.empty() ? "" : ", ") + std::to_string(range.First) + "-" + std::to_string(range.Last);
    }
    return text.empty() ? "none" : text;
}

template <typename T>
std::string change(const T& a, const T& b) {
    return a == b ? std::to_string(a) : std::to_string(a) + " -> " + std::to_string(b);
}

std::string plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string FontDiffText(const TFontComparison& c, const std::string& pathA, const std::string& pathB) {
    std::ostringstream out;
    out << "A: " << pathA << "\n"
        << "B: " << pathB << "\n";
    if (c.Header.empty()) {
        out << "Header fields: the same\n";
    } else {
        out << "Header fields:\n";
        for (const THeaderDifference& field : c.Header) {
            const std::string a = field.Number ? field.A : "\"" + printableMagic(field.A) + "\"";
            const std::string b = field.Number ? field.B : "\"" + printableMagic(field.B) + "\"";
            out << "  " << field.Field << ": " << a << " -> " << b << "\n";
        }
    }
    if (c.PaletteEntriesDiffering != 0) {
        out << "Palette: " << plural(c.PaletteEntriesDiffering, "entry differs", "entries differ") << "\n";
    }
    if (c.TablesDiffer()) {
        out << "Tables: A " << rangesText(c.TablesA) << "; B " << rangesText(c.TablesB) << "\n";
    } else {
        out << "Tables: the same, " << rangesText(c.TablesA) << "\n";
    }
    out << "Strip: " << change(c.StripWidthA, c.StripWidthB) << " x " << change(c.StripHeightA, c.StripHeightB);
    if (c.StripHeightA != c.StripHeightB) {
        const std::int32_t taller = c.StripHeightB - c.StripHeightA;
        out << " (B " << plural(taller < 0 ? -taller : taller, "row", "rows") << (taller < 0 ? " lower)" : " higher)");
    }
    out << "\n";
    out << "Characters: " << change(c.CharactersA, c.CharactersB) << ", "
        << plural(static_cast<std::int64_t>(c.Characters.size()), "differs", "differ") << "\n";
    for (const TCharDifference& d : c.Characters) {
        out << "  " << codeText(d.Code) << ": ";
        if (!d.InA || !d.InB) {
            out << "only in " << (d.InA ? "A" : "B") << ", width " << (d.InA ? d.WidthA : d.WidthB) << "\n";
            continue;
        }
        out << "width " << change(d.WidthA, d.WidthB) << ", "
            << plural(d.PixelsDiffering, "pixel differs", "pixels differ") << ", ink " << change(d.InkA, d.InkB) << "\n";
    }
    if (!c.ImagesDiffering.empty()) {
        out << "Images after the strip that differ:";
        for (const std::int32_t image : c.ImagesDiffering) {
            out << " " << image;
        }
        out << "\n";
    }
    out << (c.Identical() ? "The fonts are the same.\n" : "The fonts differ.\n");
    return out.str();
}

std::string FontDiffJson(const TFontComparison& c, const std::string& pathA, const std::string& pathB) {
    std::ostringstream out;
    out << "{\"a\": " << JsonString(pathA) << ", \"b\": " << JsonString(pathB)
        << ", \"identical\": " << (c.Identical() ? "true" : "false") << ", \"header\": [";
    for (std::size_t i = 0; i < c.Header.size(); ++i) {
        const THeaderDifference& field = c.Header[i];
        const auto value = [&field](const std::string& text) {
            return field.Number ? text : JsonString(Latin1ToUtf8(text));
        };
        out << (i == 0 ? "" : ", ") << "{\"field\": " << JsonString(field.Field) << ", \"a\": " << value(field.A)
            << ", \"b\": " << value(field.B) << "}";
    }
    const auto ranges = [](const std::vector<TTableRange>& list) {
        std::string text = "[";
        for (std::size_t i = 0; i < list.size(); ++i) {
            text += (i == 0 ? "" : ", ") + std::string("{\"first\": ") + std::to_string(list[i].First) +
                    ", \"last\": " + std::to_string(list[i].Last) + "}";
        }
        return text + "]";
    };
    out << "], \"paletteEntriesDiffering\": " << c.PaletteEntriesDiffering << ", \"tables\": {\"a\": "
        << ranges(c.TablesA) << ", \"b\": " << ranges(c.TablesB) << ", \"same\": " << (c.TablesDiffer() ? "false" : "true")
        << "}, \"strip\": {\"a\": {\"width\": " << c.StripWidthA << ", \"height\": " << c.StripHeightA
        << "}, \"b\": {\"width\": " << c.StripWidthB << ", \"height\": " << c.StripHeightB
        << "}}, \"characters\": {\"a\": " << c.CharactersA << ", \"b\": " << c.CharactersB << ", \"differing\": [";
    for (std::size_t i = 0; i < c.Characters.size(); ++i) {
        const TCharDifference& d = c.Characters[i];
        out << (i == 0 ? "" : ", ") << "{\"code\": " << d.Code << ", \"inA\": " << (d.InA ? "true" : "false")
            << ", \"inB\": " << (d.InB ? "true" : "false") << ", \"widthA\": " << d.WidthA
            << ", \"widthB\": " << d.WidthB << ", \"inkA\": " << d.InkA << ", \"inkB\": " << d.InkB
            << ", \"pixelsDiffering\": " << d.PixelsDiffering << "}";
    }
    out << "]}, \"imagesDiffering\": [";
    for (std::size_t i = 0; i < c.ImagesDiffering.size(); ++i) {
        out << (i == 0 ? "" : ", ") << c.ImagesDiffering[i];
    }
    out << "]}\n";
    return out.str();
}

}  // namespace kerravel::cli
