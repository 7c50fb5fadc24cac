#include "cli_commands.h"

#include <memory>
#include <optional>
#include <sstream>

#include "kerravel_palette.h"
#include "kerravel_preview.h"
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

// Text made a piece at a time and handed on in pieces of about 64 KiB, so that the description of a
// font of millions of tables never has to be held whole.
class TChunkedText {
public:
    explicit TChunkedText(const TTextWriter& write) : write_(write) {}
    TChunkedText(const TChunkedText&) = delete;
    TChunkedText& operator=(const TChunkedText&) = delete;

    [[nodiscard]] std::ostream& Out() { return out_; }
    // Hands the text on once enough is gathered.
    void Spill() {
        if (out_.tellp() >= kChunkSize) {
            Finish();
        }
    }
    void Finish() {
        write_(out_.str());
        out_.str(std::string());
    }

private:
    static constexpr std::streamoff kChunkSize = 64 * 1024;
    const TTextWriter& write_;
    std::ostringstream out_;
};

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

void WriteFontInfoText(const TSFTFile& font, const std::string& path, const TTextWriter& write) {
    TChunkedText text(write);
    std::ostream& out = text.Out();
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
        text.Spill();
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
        const TBMImageView image = font.Images.Get(i);
        out << "  Image " << i << ": " << image.Width << " x " << image.Height << "\n";
        text.Spill();
    }
    out << "Palette: " << (bm.PaletteIncluded() == 2 ? "included" : "not included") << "\n";
    text.Finish();
}

void WriteFontInfoJson(const TSFTFile& font, const std::string& path, const TTextWriter& write) {
    TChunkedText text(write);
    std::ostream& out = text.Out();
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
            if (i % 1024 == 1023) {
                text.Spill();
            }
        }
        out << "]}";
        text.Spill();
    }
    const TBMHeader& bm = font.BMHeader;
    out << "], \"image\": {\"magic\": " << JsonString(Latin1ToUtf8(bm.Magic())) << ", \"bmParam\": " << bm.BMParam()
        << ", \"paletteIncluded\": " << bm.PaletteIncluded() << ", \"numImages\": " << bm.NumImages()
        << ", \"offsetX\": " << bm.ImageOffsetX() << ", \"offsetY\": " << bm.ImageOffsetY()
        << ", \"transparentColor\": " << bm.TransparentColor() << ", \"bitsPerPixel\": " << bm.BitsPerPixel()
        << "}, \"images\": [";
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImageView image = font.Images.Get(i);
        out << (i == 0 ? "" : ", ") << "{\"width\": " << image.Width << ", \"height\": " << image.Height << "}";
        text.Spill();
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
    text.Finish();
}

void WriteFontInfo(const TSFTFile& font, const std::string& path, bool json, const TTextWriter& write) {
    if (json) {
        WriteFontInfoJson(font, path, write);
    } else {
        WriteFontInfoText(font, path, write);
    }
}

std::string FontInfoText(const TSFTFile& font, const std::string& path) {
    std::string text;
    WriteFontInfoText(font, path, [&](const std::string& piece) { text += piece; });
    return text;
}

std::string FontInfoJson(const TSFTFile& font, const std::string& path) {
    std::string text;
    WriteFontInfoJson(font, path, [&](const std::string& piece) { text += piece; });
    return text;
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
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const std::int32_t value = (negative ? -1 : 1) * std::stoi(digits);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return value;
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
    const std::int32_t bitsPerPixel = font->BMHeader.BitsPerPixel();
    if (bitsPerPixel != 8 && bitsPerPixel != 16) {
        throw EKerravelError(ExtractFileName(fontPath) + " has " + std::to_string(bitsPerPixel) +
                             " bits per pixel; only 8-bit and 16-bit fonts can be exported");
    }
    const TBMImageView image = font->Images.Get(0);
    if (image.Width <= 0 || image.Height <= 0) {
        throw EKerravelError(ExtractFileName(fontPath) + " has an empty image 0 (" + std::to_string(image.Width) +
                             " x " + std::to_string(image.Height) + "); there is nothing to export");
    }
    // Straight from the image: its preview would be up to four times the strip (rows padded to 4).
    ExportImageBitmap(image, bitsPerPixel, palette, outPath);
}

void ConvertPalette(const std::string& inPath, const std::string& outPath) {
    SavePaintShopPalette(LoadPaletteSource(inPath), outPath);
}

}  // namespace kerravel::cli
