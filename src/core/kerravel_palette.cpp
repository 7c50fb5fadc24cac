/*
 * Builds the default palette and turns palette files into 768 bytes, red, green and blue for each
 * of 256 entries. LoadPaletteSource is the strict way in: it goes through LoadPaletteFile, which
 * picks a loader by extension, and turns a result that is not loaded into an exception. PaintShop
 * and GIMP text, from a file or from memory, ends up in readPaintShop or readGimp, which fill a
 * local palette and copy it out once the last colour has been read. A wrong kind of file comes
 * back as a message in the result, a malformed colour as EConvertError.
 */
#include "kerravel_palette.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_text_lines.h"
#include "lec_errors.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

void setEntry(TPalette& palette, int index, std::uint32_t rgb) {
    // Entries lie end to end, three bytes each: entry 16 takes bytes 48 to 50.
    const auto at = static_cast<std::size_t>(index) * 3;
    // The casts keep the low 8 bits, so each shift needs no mask.
    palette[at] = static_cast<std::uint8_t>(rgb >> 16);
    palette[at + 1] = static_cast<std::uint8_t>(rgb >> 8);
    palette[at + 2] = static_cast<std::uint8_t>(rgb);
}

// Rounds to the nearest byte, so 0.5 gives 128 and a sum that falls a hair short of 1.0 still
// gives 255. The value must lie within 0 to 1, give or take such rounding errors.
std::uint8_t unitToByte(double value) { return static_cast<std::uint8_t>(std::lround(value * 255.0)); }

// Fully saturated HSL: hue in degrees, lightness 0..1.
std::uint32_t hslColour(double hue, double lightness) {
    // The spread between the strongest and the weakest channel: 1 at lightness 0.5, falling to 0
    // at black and at white.
    const double chroma = (1.0 - std::fabs(2.0 * lightness - 1.0));
    const double sector = std::fmod(hue / 60.0, 6.0);
    // The middle channel rises and falls in turn from sector to sector. Hue 30 is sector 0.5, so x
    // is half the chroma: orange, between red and yellow.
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
    // Lifts the three channels alike so that their middle lands on the lightness. Hue 30 at
    // lightness 0.875 has chroma 0.25 and m 0.75, so red is 1.0, green 0.875 and blue 0.75:
    // FFDFBF.
    const double m = lightness - chroma / 2.0;
    return (static_cast<std::uint32_t>(unitToByte(r + m)) << 16) |
           (static_cast<std::uint32_t>(unitToByte(g + m)) << 8) | unitToByte(b + m);
}

// 0 black; 1-5 greens, 6-10 reds, 11-15 blues in the same five steps; 16 white; 17-30 fourteen
// pure hues around the colour wheel; 31 blue; 32-63 greys from FDFDFD down to black;
// 64-255 twelve hues 30 degrees apart, sixteen lightness steps each from light to dark;
// 255 white.
TPalette buildDefaultPalette() {
    // Zeroed here, which is what makes entry 0 black; no later step writes it.
    TPalette palette{};
    static constexpr std::uint32_t kSteps[5] = {0xFF, 0xCB, 0x9B, 0x6B, 0x3B};
    for (int i = 0; i < 5; ++i) {
        setEntry(palette, 1 + i, kSteps[i] << 8);
        setEntry(palette, 6 + i, kSteps[i] << 16);
        setEntry(palette, 11 + i, kSteps[i]);
    }
    setEntry(palette, 16, 0xFFFFFF);
    for (int i = 0; i < 14; ++i) {
        // The hues start at red and stop one step short of 360, which would be red again; i = 7
        // gives 180 degrees, cyan.
        setEntry(palette, 17 + i, hslColour(360.0 * i / 14.0, 0.5));
    }
    setEntry(palette, 31, 0x0000FF);
    for (int i = 0; i < 32; ++i) {
        // Adding 15, half of 31, rounds the integer division to the nearest grey: i = 0 gives 253,
        // i = 1 gives 7605 / 31 = 245, and i = 31 gives 0.
        const auto grey = static_cast<std::uint32_t>((253 * (31 - i) + 15) / 31);
        // The multiplication repeats the grey in all three channels: FD becomes FDFDFD.
        setEntry(palette, 32 + i, grey * 0x010101u);
    }
    for (int hue = 0; hue < 12; ++hue) {
        for (int step = 0; step < 16; ++step) {
            setEntry(palette, 64 + hue * 16 + step, hslColour(30.0 * hue, 0.875 - 0.05 * step));
        }
    }
    // Must follow the loop above, whose last step (hue 11, step 15) also writes entry 255.
    setEntry(palette, 255, 0xFFFFFF);
    return palette;
}

const std::string kPaintShopMagic = "JASC-PAL";
const std::string kGimpMagic = "GIMP Palette";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void throwNotAnInteger(const std::string& text) {
    throw EConvertError(QuoteFileText(text) + " is not a valid integer value");
}

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    // The caller must have checked the character with isHexDigit: anything else gives a
    // meaningless number here.
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : c - 'A' + 10;
}

// StrToInt without the exception, for callers that name the place in their own message.
bool parseInteger(const std::string& text, std::int32_t& result) {
    // Only leading spaces are skipped. A tab or a trailing space reaches the digit loops and is
    // refused there. On failure `result` is left as it was.
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // The hex form takes no sign: "-$10" falls through to the decimal branch and fails at the "$".
    if (i < text.size() && text[i] == '$') {
        ++i;
        if (i == text.size()) {
            return false;
        }
        std::uint64_t value = 0;
        for (; i < text.size(); ++i) {
            if (!isHexDigit(text[i])) {
                return false;
            }
            value = value * 16 + static_cast<std::uint64_t>(hexValue(text[i]));
            // Tested after each digit, so the 64-bit value cannot overflow however long the text
            // is, and leading zeros do no harm.
            if (value > std::numeric_limits<std::uint32_t>::max()) {
                return false;
            }
        }
        // Hex covers the full 32 bits, so the upper half comes out negative: $FFFFFFFF is -1.
        result = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        return true;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Refuses an empty text, one of spaces alone and a sign with nothing after it.
    if (i == text.size()) {
        return false;
    }
    // The negative side reaches one further, so -2147483648 is accepted and 2147483648 is not. The
    // digits are gathered as a positive number and negated at the end, which 64 bits have room
    // for.
    const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
        if (value > limit) {
            return false;
        }
    }
    result = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

// "name, line N: ", the place a message about a line of a text file starts with.
std::string lineOf(const std::string& fileName, const TTextLines& lines) {
    return fileName + ", line " + std::to_string(lines.LineNumber()) + ": ";
}

// Colours keeps its default of 256 here, so it says something only when Loaded is true.
TPaletteLoadResult notLoaded(const std::string& message) { return TPaletteLoadResult{false, message, std::string()}; }

// The refusal of a line read no further for its length.
TPaletteLoadResult lineTooLong(const std::string& fileName, const TTextLines& lines) {
    return notLoaded(fileName + ": line " + std::to_string(lines.LineNumber()) + " is longer than " +
                     std::to_string(TTextLines::kMaxLine) + " characters");
}

// The colours were read; `count` of them, the rest black.
TPaletteLoadResult loaded(const std::string& fileName, int count) {
    return TPaletteLoadResult{true, std::string(), count < 256 ? FewerColoursNotice(fileName, count) : std::string(),
                              count};
}

// The third line of a PaintShop file: the number of colours, 1 to 256, in decimal digits; 0 for
// anything else.
int paintShopCount(const std::optional<std::string>& line) {
    if (!line || line->empty()) {
        return 0;
    }
    // The caller asks for a line of at most three characters, so the count stays below 1000 and
    // cannot overflow. "000" ends as 0 and "257" is turned into 0, both refused alike.
    int count = 0;
    for (const char c : *line) {
        if (c < '0' || c > '9') {
            return 0;
        }
        count = count * 10 + (c - '0');
    }
    return count <= 256 ? count : 0;
}

TPaletteLoadResult readPaintShop(TTextLines& lines, const std::string& fileName, TPalette& palette) {
    // An optional without a value differs from any string, so a first line that NextShort does not
    // give is refused here too.
    if (lines.NextShort(kPaintShopMagic.size()) != kPaintShopMagic) {
        return notLoaded(fileName + " is not a PaintShop palette");
    }
    // The second line is passed over unread: whatever version it states is accepted.
    if (!lines.Skip()) {
        return lineTooLong(fileName, lines);
    }
    // Three digits hold every count there is; a longer line is no count.
    const int count = paintShopCount(lines.NextShort(3));
    // Comes before the test of the count, so that an over-long line is reported as such and not as
    // a wrong count.
    if (lines.TooLong()) {
        return lineTooLong(fileName, lines);
    }
    if (count == 0) {
        return notLoaded(fileName + " is not a 256-color PaintShop palette");
    }
    // A malformed line must not leave half a palette behind; entries past the count are black.
    TPalette parsed{};
    auto convert = [&](const std::string& text, std::size_t at) {
        std::int32_t value = 0;
        if (!parseInteger(text, value)) {
            throw EConvertError(lineOf(fileName, lines) + QuoteFileText(text) + " is not a valid integer value");
        }
        // Keeps the low 8 bits, where a GIMP palette refuses the value: 300 is stored as 44.
        parsed[at] = static_cast<std::uint8_t>(value);
    };
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        const std::optional<std::string> read = lines.Next();
        if (!read) {
            return lineTooLong(fileName, lines);
        }
        const std::string& line = *read;
        // The line is cut at its first two spaces and blue takes all that is left. In "10 20"
        // green comes out empty and the line is refused. A second space before blue passes, since
        // parseInteger skips leading spaces, but one before green leaves green empty and fails.
        const auto firstSpace = line.find(' ');
        const std::string red = firstSpace == std::string::npos ? std::string() : line.substr(0, firstSpace);
        const std::string rest = firstSpace == std::string::npos ? line : line.substr(firstSpace + 1);
        const auto secondSpace = rest.find(' ');
        const std::string green = secondSpace == std::string::npos ? std::string() : rest.substr(0, secondSpace);
        const std::string blue = secondSpace == std::string::npos ? rest : rest.substr(secondSpace + 1);
        convert(red, 3 * i);
        convert(green, 3 * i + 1);
        convert(blue, 3 * i + 2);
    }
    palette = parsed;
    return loaded(fileName, count);
}

// A GIMP colour value: decimal digits, 0 to 255.
bool gimpValue(const std::string& text, std::uint8_t& value) {
    // With three digits at most the number cannot exceed 999; "0255" is refused for its length.
    if (text.empty() || text.size() > 3) {
        return false;
    }
    int number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        number = number * 10 + (c - '0');
    }
    // Written before the range is tested, so 300 leaves 44 behind and returns false. A caller must
    // not use the value then; readGimp throws and drops its palette.
    value = static_cast<std::uint8_t>(number);
    return number <= 255;
}

// `at` must not lie past the end of the text, or compare throws. A text shorter than the prefix
// simply does not match.
bool startsWith(const std::string& text, std::size_t at, const std::string& prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

// "GIMP Palette", then "Name:" and "Columns:" lines, comments from "#", blank lines, and a line of
// red, green and blue (separated by spaces or tabs, maybe followed by a colour name) per colour.
TPaletteLoadResult readGimp(TTextLines& lines, const std::string& fileName, TPalette& palette) {
    if (lines.NextShort(kGimpMagic.size()) != kGimpMagic) {
        return notLoaded(fileName + " is not a GIMP palette");
    }
    TPalette parsed{};
    int count = 0;
    while (!lines.AtEnd()) {
        const std::optional<std::string> read = lines.Next();
        if (!read) {
            return lineTooLong(fileName, lines);
        }
        const std::string& line = *read;
        std::size_t at = 0;
        while (at < line.size() && isBlank(line[at])) {
            ++at;
        }
        // These lines are passed over wherever they stand, also between colours, and the two
        // keywords must match in case.
        if (at == line.size() || line[at] == '#' || startsWith(line, at, "Name:") || startsWith(line, at, "Columns:")) {
            continue;
        }
        // Must come before the colour is parsed: a 257th would be written past the end of the 768
        // bytes.
        if (count == 256) {
            return notLoaded(lineOf(fileName, lines) + "more than 256 colours");
        }
        // Takes three runs of non-blank characters and ignores the rest, so "255 0 0 Red" is read
        // up to the last 0. A missing channel gives an empty text, which gimpValue refuses, and so
        // it does "0Red", where no blank parts the name from the number.
        for (std::size_t channel = 0; channel < 3; ++channel) {
            while (at < line.size() && isBlank(line[at])) {
                ++at;
            }
            const std::size_t from = at;
            while (at < line.size() && !isBlank(line[at])) {
                ++at;
            }
            const std::string text = line.substr(from, at - from);
            if (!gimpValue(text, parsed[3 * static_cast<std::size_t>(count) + channel])) {
                throw EConvertError(lineOf(fileName, lines) + QuoteFileText(text) +
                                    " is not a colour value from 0 to 255");
            }
        }
        ++count;
    }
    // A file of headers and comments alone is refused, and the caller's palette stays as it was.
    if (count == 0) {
        return notLoaded(fileName + " holds no colours");
    }
    palette = parsed;
    return loaded(fileName, count);
}

}  // namespace

const TPalette& DefaultPalette() {
    // Built on the first call and kept until the program ends, so the reference stays valid; the
    // language makes this first call sound from several threads at once.
    static const TPalette palette = buildDefaultPalette();
    return palette;
}

TPaletteKind PaletteKindOf(const std::string& path) {
    // Goes by the name alone; the file is not opened here.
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
    if (ext == ".gpl") {
        return TPaletteKind::GPL;
    }
    if (ext == ".act") {
        return TPaletteKind::ACT;
    }
    if (ext == ".bmp") {
        return TPaletteKind::BMP;
    }
    if (ext == ".png") {
        return TPaletteKind::PNG;
    }
    return TPaletteKind::None;
}

std::int32_t StrToInt(const std::string& text) {
    std::int32_t value = 0;
    if (!parseInteger(text, value)) {
        // No file or line is known here, so the message quotes the text alone; readPaintShop calls
        // parseInteger itself to name the place.
        throwNotAnInteger(text);
    }
    return value;
}

std::string FewerColoursNotice(const std::string& fileName, int count) {
    const std::string held = fileName + " holds " + std::to_string(count) + (count == 1 ? " colour" : " colours");
    // Entries count from 0, so the first black one has the number `count`: 16 colours give
    // "entries 16 to 255 are black". A count of 256 would name an empty range, which is why
    // `loaded` asks for a notice only below it.
    return held + (count == 255 ? "; entry 255 is black" : "; entries " + std::to_string(count) + " to 255 are black");
}

TPaletteLoadResult ParsePaintShopPalette(const std::string& content, const std::string& fileName, TPalette& palette) {
    // The same line settings as in ReadPALPalette, so that a text in memory and a file are read
    // alike; ParseGimpPalette and LoadGPLPalette are paired in the same way.
    TTextLines lines(content, TTextLines::TLineEnds::AsTheFirst, true);
    return readPaintShop(lines, fileName, palette);
}

TPaletteLoadResult ParseGimpPalette(const std::string& content, const std::string& fileName, TPalette& palette) {
    TTextLines lines(content, TTextLines::TLineEnds::Any, false);
    return readGimp(lines, fileName, palette);
}

TPaletteLoadResult LoadCMPPalette(const std::string& path, TPalette& palette) {
    const auto file = TCMPFile::CreateFromFile(path);
    palette = file->Palette;
    return loaded(ExtractFileName(path), 256);
}

TPaletteLoadResult LoadBMPalette(const std::string& path, TPalette& palette) {
    const auto file = TBMFile::CreateFromFile(path);
    // Tested before the copy, so a file without a palette leaves the caller's as it was.
    if (!file->Header.PaletteFollows()) {
        return notLoaded(ExtractFileName(path) + " does not contain a palette");
    }
    palette = file->Palette;
    return loaded(ExtractFileName(path), 256);
}

TPaletteLoadResult LoadSFTPalette(const std::string& path, TPalette& palette) {
    const auto file = TSFTFile::CreateFromFile(path);
    if (!file->BMHeader.PaletteFollows()) {
        return notLoaded(ExtractFileName(path) + " does not contain a palette");
    }
    palette = file->Palette;
    return loaded(ExtractFileName(path), 256);
}

TPaletteLoadResult LoadPALPalette(const std::string& path, TPalette& palette) {
    TFileReader reader(path);
    return ReadPALPalette(reader, ExtractFileName(path), palette);
}

TPaletteLoadResult ReadPALPalette(TFileReader& reader, const std::string& name, TPalette& palette) {
    // Any size but 768 bytes can only be text, and is read line by line straight from the reader.
    if (reader.Remaining() != kPaletteSize) {
        TTextLines lines(reader, TTextLines::TLineEnds::AsTheFirst, true);
        return readPaintShop(lines, name, palette);
    }
    // Either a short PaintShop file or 256 colours as they stand, which no text begins like.
    std::string bytes(kPaletteSize, '\0');
    reader.Read(bytes.data(), bytes.size());
    // A UTF-8 byte order mark may stand before the magic word, which is then looked for at byte 3.
    const std::size_t mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (bytes.compare(mark, kPaintShopMagic.size(), kPaintShopMagic) == 0) {
        // The reader is already past these bytes, so the text is parsed from memory.
        return ParsePaintShopPalette(bytes, name, palette);
    }
    // Any 768 bytes make a valid palette, so nothing is left to refuse; the conversion to unsigned
    // bytes keeps values above 127.
    std::copy(bytes.begin(), bytes.end(), palette.begin());
    return loaded(name, 256);
}

TPaletteLoadResult LoadGPLPalette(const std::string& path, TPalette& palette) {
    TFileReader reader(path);
    TTextLines lines(reader, TTextLines::TLineEnds::Any, false);
    return readGimp(lines, ExtractFileName(path), palette);
}

TPaletteLoadResult LoadPaletteFile(const std::string& path, TPalette& palette) {
    switch (PaletteKindOf(path)) {
        case TPaletteKind::CMP: return LoadCMPPalette(path, palette);
        case TPaletteKind::BM: return LoadBMPalette(path, palette);
        case TPaletteKind::SFT: return LoadSFTPalette(path, palette);
        case TPaletteKind::PAL: return LoadPALPalette(path, palette);
        case TPaletteKind::GPL: return LoadGPLPalette(path, palette);
        case TPaletteKind::ACT: return LoadACTPalette(path, palette);
        case TPaletteKind::BMP: return LoadBitmapPalette(path, palette);
        case TPaletteKind::PNG: return LoadPNGPalette(path, palette);
        case TPaletteKind::None: break;
    }
    // Not loaded and with no message: the caller has to tell the user, as LoadPaletteSource does.
    return TPaletteLoadResult{};
}

void SavePaintShopPalette(const TPalette& palette, const std::string& path) {
    // The count is 256 whatever the palette holds, so a palette loaded from fewer colours is saved
    // with its black entries and reads back without a notice.
    std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (std::size_t i = 0; i < 256; ++i) {
        text += std::to_string(palette[3 * i]) + ' ' + std::to_string(palette[3 * i + 1]) + ' ' +
                std::to_string(palette[3 * i + 2]) + "\r\n";
    }
    TSafeFileWriter writer(path);
    writer.Write(text.data(), text.size());
    writer.Commit();
}

TPalette LoadPaletteSource(const std::string& path, std::string& notice) {
    const std::string name = ExtractFileName(path);
    // Asked first because LoadPaletteFile gives no message for an unknown kind.
    if (PaletteKindOf(path) == TPaletteKind::None) {
        throw EKerravelError(name + " is not a palette file (.cmp, .bm, .sft, .pal, .gpl, .act, .bmp or .png)");
    }
    // Loaders write into this local copy, so a failure never reaches the caller's palette.
    TPalette palette = DefaultPalette();
    const TPaletteLoadResult result = LoadPaletteFile(path, palette);
    if (!result.Loaded) {
        throw EKerravelError(result.Message.empty() ? name + " holds no palette" : result.Message);
    }
    // Set only on success; when this function throws, the caller's notice keeps its old text.
    notice = result.Notice;
    return palette;
}

TPalette LoadPaletteSource(const std::string& path) {
    // For callers with nowhere to show a notice: it is dropped, while failures are thrown as
    // above.
    std::string notice;
    return LoadPaletteSource(path, notice);
}

}  // namespace kerravel
