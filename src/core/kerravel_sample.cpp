/*
 * Chooses a sample text the font can show, lays codes out as a line of pixels and names the
 * characters that the line lacks. LayoutSample goes over the text twice: first to place the pieces
 * and find the total width, then to copy their columns into a buffer of that size. A piece's
 * position is an index into the codes, and SampleMissingText uses it for the text and the mapping
 * as well, so all three must come from the same text.
 */
#include "kerravel_sample.h"

#include <algorithm>
#include <limits>

#include "lec_errors.h"

namespace kerravel {

const char32_t* const kSamplePangram =
    U"The quick brown fox jumps over the lazy dog. \u00BFQu\u00E9? \u00A1Ol\u00E9! \u00C7a, \u00D1and\u00FA, "
    U"M\u00FC\u00DFig";

namespace {

// After the Western pangram: the letters a translation into another script most often needs.
const char32_t* const kOtherPangrams[] = {
    U"Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144. P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148",
    (U"\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 "
     U"\u043C\u044F\u0433\u043A\u0438\u0445 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445 "
     U"\u0431\u0443\u043B\u043E\u043A, \u0434\u0430 \u0432\u044B\u043F\u0435\u0439 \u0447\u0430\u044E."),
    (U"\u039E\u03B5\u03C3\u03BA\u03B5\u03C0\u03AC\u03B6\u03C9 \u03C4\u03B7\u03BD "
     U"\u03C8\u03C5\u03C7\u03BF\u03C6\u03B8\u03CC\u03C1\u03B1 \u03B2\u03B4\u03B5\u03BB\u03C5\u03B3\u03BC\u03AF\u03B1."),
    // Every page has these: a text font still waiting for its new letters.
    U"The quick brown fox jumps over the lazy dog.",
};

// Keeps the first of each character in the order of the text. The search is linear for each
// character, which suits short samples.
std::u32string uniqueCharacters(const std::u32string& text) {
    std::u32string once;
    for (const char32_t c : text) {
        if (once.find(c) == std::u32string::npos) {
            once += c;
        }
    }
    return once;
}

std::string utf8Joined(const std::u32string& characters) {
    std::string text;
    for (const char32_t c : characters) {
        text += (text.empty() ? "" : " ") + Utf8Of(c);
    }
    return text;
}

}  // namespace

std::u32string DefaultSampleText(const TStripCells& cells, const TCodeTable& table) {
    // A negative code stands for a character without a byte in the code page and counts as
    // lacking, so one such character rules out a whole pangram.
    auto has = [&cells](std::int32_t code) { return code >= 0 && cells.FindCode(code) >= 0; };
    std::vector<std::u32string> pangrams{kSamplePangram};
    pangrams.insert(pangrams.end(), std::begin(kOtherPangrams), std::end(kOtherPangrams));
    for (const std::u32string& pangram : pangrams) {
        const std::vector<std::int32_t> codes = MapTextToCodes(pangram, table).Codes;
        if (std::all_of(codes.begin(), codes.end(), has)) {
            return pangram;
        }
    }
    std::u32string digits = U"0123456789";
    // Digits and the colon are ASCII, so their character numbers serve as codes without going
    // through the table.
    if (std::all_of(digits.begin(), digits.end(), [&has](char32_t c) { return has(static_cast<std::int32_t>(c)); })) {
        return has(':') ? digits + U":" : digits;
    }
    std::u32string own;
    for (const TStripCell& cell : cells.Cells()) {
        // The last resort stops at 64 characters, and stays empty if no cell qualifies.
        if (own.size() >= 64) {
            break;
        }
        const char32_t c = table.ToUnicode(static_cast<std::uint8_t>(cell.Code & 0xFF));
        // The table lookup above sees only the low byte, so the range is tested on the full code:
        // 321 would otherwise pass as 65. Codes up to 32 are left out, and two codes for the same
        // character give it once.
        if (cell.Code > 32 && cell.Code < 256 && c != kNoCharacter && own.find(c) == std::u32string::npos) {
            own += c;
        }
    }
    return own;
}

std::string SampleMissingText(const std::u32string& text, const TMappedText& mapped, const TSampleLine& line,
                              std::int32_t codePage) {
    std::u32string absent;
    for (const TSamplePiece& piece : line.Pieces) {
        const auto at = static_cast<std::size_t>(piece.Position);
        // A negative code is already listed among the unmappable characters, so it is skipped here
        // to avoid naming it twice. The bounds tests keep a position beyond either list from being
        // read.
        if (piece.Missing && at < text.size() && at < mapped.Codes.size() && mapped.Codes[at] >= 0) {
            absent += text[at];
        }
    }
    std::string missing;
    if (!mapped.Unmappable.empty()) {
        missing = "Not in " + CodePageDescription(codePage) + ": " +
                  utf8Joined(std::u32string(mapped.Unmappable.begin(), mapped.Unmappable.end()));
    }
    // The second part begins in lower case after a semicolon when the first part is there.
    if (!absent.empty()) {
        missing += (missing.empty() ? "Not in the font: " : "; not in the font: ") + utf8Joined(uniqueCharacters(absent));
    }
    return missing;
}

TPixelSource PixelSourceOf(const TSampleLine& line, const TPalette& palette) {
    return PixelSourceOfRows(line.Width, line.Height, line.BitsPerPixel, line.Pixels.data(), line.Pixels.size(),
                             palette);
}

// Half the height, but at least 2 so that a gap stays visible in a very low line: 15 gives 7, and
// 0 gives 2.
std::int32_t MissingGapWidth(std::int32_t height) { return std::max(2, height / 2); }

TSampleLine LayoutSample(const TSFTFile& document, const TStripCells& cells, const std::vector<std::int32_t>& codes,
                         std::int32_t background) {
    TSampleLine line;
    if (document.Images.Count() == 0) {
        return line;
    }
    const TBMImageView strip = document.Images.Get(0);
    const std::int32_t bits = document.BMHeader.BitsPerPixel();
    const TPixelSource source = PixelSourceOf(strip, bits, TPalette{});
    // A strip with rows but no columns goes on, so that the line still gets its height and its
    // gaps; any other empty source gives an empty line.
    if (source.Empty() && !(strip.Width == 0 && strip.Height > 0)) {
        return line;
    }
    line.BitsPerPixel = bits == 16 ? 16 : 8;
    line.Height = std::max(strip.Height, 0);
    const std::int32_t gap = MissingGapWidth(line.Height);

    // The sum is kept in 64 bits so that it can be checked after each piece, before it is narrowed
    // for the next piece's left edge.
    std::int64_t width = 0;
    for (std::size_t p = 0; p < codes.size(); ++p) {
        const std::int32_t at = codes[p] < 0 ? -1 : cells.FindCode(codes[p]);
        TSamplePiece piece;
        piece.Position = static_cast<std::int32_t>(p);
        piece.Left = static_cast<std::int32_t>(width);
        piece.Missing = at < 0;
        // A negative width in the table counts as 0, so pieces never move back over earlier ones.
        piece.Width = piece.Missing ? gap : std::max(cells.Cells()[static_cast<std::size_t>(at)].Width, 0);
        width += piece.Width;
        if (width > std::numeric_limits<std::int32_t>::max()) {
            throw EKerravelError("The sample line is too long");
        }
        line.Pieces.push_back(piece);
    }
    line.Width = static_cast<std::int32_t>(width);

    const std::size_t bytesPerPixel = line.BitsPerPixel == 16 ? 2 : 1;
    const std::size_t rowBytes = static_cast<std::size_t>(line.Width) * bytesPerPixel;
    // 16-bit lines have no palette: their background is black.
    const std::uint8_t fill = line.BitsPerPixel == 8 ? static_cast<std::uint8_t>(background & 0xFF) : 0;
    // The whole line starts as background, so gaps and columns outside the strip need no drawing
    // later.
    line.Pixels.assign(rowBytes * static_cast<std::size_t>(line.Height), fill);
    const std::int32_t transparent = document.BMHeader.TransparentColor();
    for (const TSamplePiece& piece : line.Pieces) {
        if (piece.Missing) {
            continue;
        }
        // The first pass found this code, or the piece would be marked missing, so the same lookup
        // gives a valid index here.
        const TStripCell& cell = cells.Cells()[static_cast<std::size_t>(cells.FindCode(codes[piece.Position]))];
        for (std::int32_t c = 0; c < piece.Width; ++c) {
            // Added in 64 bits so that an extreme offset cannot overflow. With an offset of 98 and
            // a width of 5 in a strip 100 wide, columns 98 and 99 are copied and the other three
            // stay background.
            const std::int64_t x = std::int64_t{cell.XOffset} + c;
            if (x < 0 || x >= source.Width) {
                continue;
            }
            for (std::int32_t y = 0; y < line.Height; ++y) {
                // The strip's rows are reached by the source's own step, while the line's rows are
                // packed, so the two addresses are computed apart.
                const std::uint8_t* from = source.Top + y * source.RowStep + static_cast<std::size_t>(x) * bytesPerPixel;
                std::uint8_t* to = line.Pixels.data() + static_cast<std::size_t>(y) * rowBytes +
                                   static_cast<std::size_t>(piece.Left + c) * bytesPerPixel;
                // 16-bit pixels are copied as they are; only 8-bit ones are compared with the
                // transparent colour.
                if (bytesPerPixel == 2) {
                    to[0] = from[0];
                    to[1] = from[1];
                } else {
                    *to = *from == transparent ? fill : *from;
                }
            }
        }
    }
    return line;
}

}  // namespace kerravel
