#include "kerravel_palette.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "lec_errors.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

void setEntry(TPalette& palette, int index, std::uint32_t rgb) {
    const auto at = static_cast<std::size_t>(index) * 3;
    palette[at] = static_cast<std::uint8_t>(rgb >> 16);
    palette[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
    palette[at + 2] = static_cast<std::uint8_t>(rgb);
}

std::uint8_t unitToByte(double value) { return static_cast<std::uint8_t>(std::lround(value * 255.0)); }

// Fully saturated HSL: hue in degrees, lightness 0..1.
std::uint32_t hslColour(double hue, double lightness) {
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0));
    const double sector = std::fmod(hue / 60.0, 6.0);
    const double x = chroma * (1.0 - std::fabs(std::fmod(sector, 2.0) - 1.0));
    double r = 0;
    double g = 0;
    double b = 0;
    switch (static_cast<int>(sector)) {
        case 0: r = chroma; g = x; break;
        case 1: r = x; g = chroma; break;
        case 2: g = chroma; b = x; break;
        case 3: g = x; b = chroma; break;
        case 4: r = x; b = chroma; break;
        default: r = chroma; b = x; break;
    }
    const double m = lightness - chroma / 2.0;
    return (static_cast<std::uint32_t>(unitToByte(r + m)) << 16) |
           (static_cast<std::uint32_t>(unitToByte(g + m)) << 8) | unitToByte(b + m);
}

// 0 black; 1-5 greens, 6-10 reds, 11-15 blues in the same five steps; 16 white; 17-30 fourteen
// pure hues around the colour wheel; 31 blue; 32-63 greys from FDFDFD down to black;
// 64-255 twelve hues 30 degrees apart, sixteen lightness steps each from light to dark;
// 255 white.
TPalette buildDefaultPalette() {
    TPalette palette{};
    static constexpr std::uint32_t kSteps[5] = {0xFF, 0xCB, 0x9B, 0x6B, 0x3B};
    for (int i = 0; i < 5; ++i) {
        setEntry(palette, 1 + i, kSteps[i] << 8);
        setEntry(palette, 6 + i, kSteps[i] << 16);
        setEntry(palette, 11 + i, kSteps[i]);
    }
    setEntry(palette, 16, 0xFFFFFF);
    for (int i = 0; i < 14; ++i) {
        setEntry(palette, 17 + i, hslColour(360.0 * i / 14.0, 0.5));
    }
    setEntry(palette, 31, 0x0000FF);
    for (int i = 0; i < 32; ++i) {
        const auto grey = static_cast<std::uint32_t>((253 * (31 - i) + 15) / 31);
        setEntry(palette, 32 + i, grey * 0x010101u);
    }
    for (int hue = 0; hue < 12; ++hue) {
        for (int step = 0; step < 16; ++step) {
            setEntry(palette, 64 + hue * 16 + step, hslColour(30.0 * hue, 0.875 - 0.05 * step));
        }
    }
    setEntry(palette, 255, 0xFFFFFF);
    return palette;
}

constexpr char kCtrlZ = 26;
constexpr int kPaintShopLines = 259;
// A PaintShop palette is a few kilobytes; text beyond this is treated as the end of the file.
constexpr std::size_t kMaxPaintShopText = 16u * 1024 * 1024;

// Lines end at CR (an LF right after it belongs to the line end); an LF alone is text.
class TPaintShopLines {
public:
    explicit TPaintShopLines(const std::string& text) : text_(text) {}

    std::string Next() {
        if (pos_ >= text_.size()) {
            return std::string();
        }
        const auto cr = text_.find('\r', pos_);
        const auto end = cr == std::string::npos ? text_.size() : cr;
        std::string line = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (cr != std::string::npos) {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\n') {
                ++pos_;
            }
        }
        return line;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

[[noreturn]] void throwNotAnInteger(const std::string& text) {
    throw EConvertError(QuoteFileText(text) + " is not a valid integer value");
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// The part of a PaintShop file that decides how it parses, line ends as they stand.
// Reading stops as soon as the outcome is fixed: after the last colour line, at Ctrl-Z, or once
// the first or third line can no longer match. The ignored second line is not kept, and a
// first or third line is kept only far enough to show that it does not match, so a large file
// of another kind costs a few bytes, not its size.
std::string readPaintShopText(TFileReader& reader) {
    static const std::string kFirst = "JASC-PAL";
    static const std::string kThird = "256";
    std::string text;
    std::string line;
    int lineIndex = 0;
    bool afterCR = false;
    char chunk[4096];
    while (reader.Remaining() > 0 && text.size() + line.size() < kMaxPaintShopText) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(
            {sizeof chunk, reader.Remaining(), kMaxPaintShopText - text.size() - line.size()}));
        reader.Read(chunk, size);
        for (std::size_t i = 0; i < size; ++i) {
            const char c = chunk[i];
            if (c == kCtrlZ) {
                return text + line;
            }
            if (afterCR) {
                afterCR = false;
                if (c == '\n') {
                    // Kept: without it an LF that begins the next line would join this line end.
                    text += '\n';
                    continue;
                }
            }
            if (c == '\r') {
                text += line;
                text += '\r';
                const bool wrong = (lineIndex == 0 && line != kFirst) || (lineIndex == 2 && line != kThird);
                line.clear();
                if (wrong || ++lineIndex == kPaintShopLines) {
                    return text;
                }
                afterCR = true;
                continue;
            }
            if (lineIndex == 1) {
                continue;
            }
            line += c;
            const bool tooLong = (lineIndex == 0 && line.size() > kFirst.size()) ||
                                 (lineIndex == 2 && line.size() > kThird.size());
            if (tooLong) {
                return text + line;
            }
        }
    }
    return text + line;
}

TPaletteLoadResult notLoaded(const std::string& message) { return TPaletteLoadResult{false, message}; }

}  // namespace

const TPalette& DefaultPalette() {
    static const TPalette palette = buildDefaultPalette();
    return palette;
}

TPaletteKind PaletteKindOf(const std::string& path) {
    const std::string ext = LowerAscii(ExtractFileExt(path));
    if (ext == ".cmp") {
        return TPaletteKind::CMP;
    }
    if (ext == ".bm") {
        return TPaletteKind::BM;
    }
    if (ext == ".sft") {
        return TPaletteKind::SFT;
    }
    if (ext == ".pal") {
        return TPaletteKind::PAL;
    }
    return TPaletteKind::None;
}

std::int32_t StrToInt(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    if (i < text.size() && text[i] == '$') {
        ++i;
        if (i == text.size()) {
            throwNotAnInteger(text);
        }
        std::uint64_t value = 0;
        for (; i < text.size(); ++i) {
            if (!isHexDigit(text[i])) {
                throwNotAnInteger(text);
            }
            value = value * 16 + static_cast<std::uint64_t>(hexValue(text[i]));
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                throwNotAnInteger(text);
            }
        }
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        throwNotAnInteger(text);
    }
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            throwNotAnInteger(text);
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            throwNotAnInteger(text);
        }
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

TPaletteLoadResult ParsePaintShopPalette(const std::string& content, const std::string& fileName,
                                         TPalette& palette) {
    const auto ctrlZ = content.find(kCtrlZ);
    const std::string text = ctrlZ == std::string::npos ? content : content.substr(0, ctrlZ);
    TPaintShopLines lines(text);
    if (lines.Next() != "JASC-PAL") {
        return notLoaded(fileName + " is not a PaintShop palette");
    }
    (void)lines.Next();
    if (lines.Next() != "256") {
        return notLoaded(fileName + " is not a 256-color PaintShop palette");
    }
    // A malformed line must not leave half a palette behind.
    TPalette parsed = palette;
    for (std::size_t i = 0; i < 256; ++i) {
        const std::string line = lines.Next();
        const auto firstSpace = line.find(' ');
        const std::string red = firstSpace == std::string::npos ? std::string() : line.substr(0, firstSpace);
        const std::string rest = firstSpace == std::string::npos ? line : line.substr(firstSpace + 1);
        const auto secondSpace = rest.find(' ');
        const std::string green = secondSpace == std::string::npos ? std::string() : rest.substr(0, secondSpace);
        const std::string blue = secondSpace == std::string::npos ? rest : rest.substr(secondSpace + 1);
        parsed[3 * i] = static_cast<std::uint8_t>(StrToInt(red));
        parsed[3 * i + 1] = static_cast<std::uint8_t>(StrToInt(green));
        parsed[3 * i + 2] = static_cast<std::uint8_t>(StrToInt(blue));
    }
    palette = parsed;
    return TPaletteLoadResult{true, std::string()};
}

TPaletteLoadResult LoadCMPPalette(const std::string& path, TPalette& palette) {
    const auto file = TCMPFile::CreateFromFile(path);
    palette = file->Palette;
    return TPaletteLoadResult{true, std::string()};
}

TPaletteLoadResult LoadBMPalette(const std::string& path, TPalette& palette) {
    const auto file = TBMFile::CreateFromFile(path);
    if (file->Header.PaletteIncluded() != 2) {
        return notLoaded(ExtractFileName(path) + " does not contain a palette");
    }
    palette = file->Palette;
    return TPaletteLoadResult{true, std::string()};
}

TPaletteLoadResult LoadSFTPalette(const std::string& path, TPalette& palette) {
    const auto file = TSFTFile::CreateFromFile(path);
    if (file->BMHeader.PaletteIncluded() != 2) {
        return notLoaded(ExtractFileName(path) + " does not contain a palette");
    }
    palette = file->Palette;
    return TPaletteLoadResult{true, std::string()};
}

TPaletteLoadResult LoadPALPalette(const std::string& path, TPalette& palette) {
    TFileReader reader(path);
    return ReadPALPalette(reader, ExtractFileName(path), palette);
}

TPaletteLoadResult ReadPALPalette(TFileReader& reader, const std::string& fileName, TPalette& palette) {
    const std::string text = readPaintShopText(reader);
    return ParsePaintShopPalette(text, fileName, palette);
}

TPaletteLoadResult LoadPaletteFile(const std::string& path, TPalette& palette) {
    switch (PaletteKindOf(path)) {
        case TPaletteKind::CMP: return LoadCMPPalette(path, palette);
        case TPaletteKind::BM: return LoadBMPalette(path, palette);
        case TPaletteKind::SFT: return LoadSFTPalette(path, palette);
        case TPaletteKind::PAL: return LoadPALPalette(path, palette);
        case TPaletteKind::None: break;
    }
    return TPaletteLoadResult{};
}

void SavePaintShopPalette(const TPalette& palette, const std::string& path) {
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (std::size_t i = 0; i < 256; ++i) {
        text += std::to_string(palette[3 * i]) + ' ' + std::to_string(palette[3 * i + 1]) + ' ' +
                std::to_string(palette[3 * i + 2]) + "\r\n";
    }
    TSafeFileWriter writer(path);
    writer.Write(text.data(), text.size());
    writer.Commit();
}

TPalette LoadPaletteSource(const std::string& path) {
    const std::string name = ExtractFileName(path);
    if (PaletteKindOf(path) == TPaletteKind::None) {
        throw EKerravelError(name + " is not a palette file (.cmp, .bm, .sft or .pal)");
    }
    TPalette palette = DefaultPalette();
    const TPaletteLoadResult result = LoadPaletteFile(path, palette);
    if (!result.Loaded) {
        throw EKerravelError(result.Message.empty() ? name + " holds no palette" : result.Message);
    }
    return palette;
}

}  // namespace kerravel
