#include "kerravel_sample.h"

#include <algorithm>
#include <limits>

#include "kerravel_cp1252.h"
#include "lec_errors.h"

namespace kerravel {

const char32_t* const kSamplePangram =
    U"The quick brown fox jumps over the lazy dog. \u00BFQu\u00E9? \u00A1Ol\u00E9! \u00C7a, \u00D1and\u00FA, "
    U"M\u00FC\u00DFig";

std::vector<std::int32_t> Cp1252Codes(const std::u32string& text) {
    std::vector<std::int32_t> codes;
    codes.reserve(text.size());
    for (const char32_t c : text) {
        std::int32_t code = -1;
        for (std::int32_t byte = 0; byte < 256 && code < 0; ++byte) {
            if (Cp1252ToUnicode(static_cast<std::uint8_t>(byte)) == c) {
                code = byte;
            }
        }
        codes.push_back(code);
    }
    return codes;
}

std::u32string DefaultSampleText(const TStripCells& cells) {
    auto has = [&cells](std::int32_t code) { return code >= 0 && cells.FindCode(code) >= 0; };
    const std::u32string pangram = kSamplePangram;
    const std::vector<std::int32_t> codes = Cp1252Codes(pangram);
    if (std::all_of(codes.begin(), codes.end(), has)) {
        return pangram;
    }
    std::u32string digits = U"0123456789";
    if (std::all_of(digits.begin(), digits.end(), [&has](char32_t c) { return has(static_cast<std::int32_t>(c)); })) {
        return has(':') ? digits + U":" : digits;
    }
    std::u32string own;
    for (const TStripCell& cell : cells.Cells()) {
        if (own.size() >= 64) {
            break;
        }
        const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(cell.Code & 0xFF));
        if (cell.Code > 32 && cell.Code < 256 && own.find(c) == std::u32string::npos) {
            own += c;
        }
    }
    return own;
}

TPixelSource PixelSourceOf(const TSampleLine& line, const TPalette& palette) {
    return PixelSourceOfRows(line.Width, line.Height, line.BitsPerPixel, line.Pixels.data(), line.Pixels.size(),
                             palette);
}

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
    if (source.Empty() && !(strip.Width == 0 && strip.Height > 0)) {
        return line;
    }
    line.BitsPerPixel = bits == 16 ? 16 : 8;
    line.Height = std::max(strip.Height, 0);
    const std::int32_t gap = MissingGapWidth(line.Height);

    std::int64_t width = 0;
    for (std::size_t p = 0; p < codes.size(); ++p) {
        const std::int32_t at = codes[p] < 0 ? -1 : cells.FindCode(codes[p]);
        TSamplePiece piece;
        piece.Position = static_cast<std::int32_t>(p);
        piece.Left = static_cast<std::int32_t>(width);
        piece.Missing = at < 0;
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
    line.Pixels.assign(rowBytes * static_cast<std::size_t>(line.Height), fill);
    const std::int32_t transparent = document.BMHeader.TransparentColor();
    for (const TSamplePiece& piece : line.Pieces) {
        if (piece.Missing) {
            continue;
        }
        const TStripCell& cell = cells.Cells()[static_cast<std::size_t>(cells.FindCode(codes[piece.Position]))];
        for (std::int32_t c = 0; c < piece.Width; ++c) {
            const std::int64_t x = std::int64_t{cell.XOffset} + c;
            if (x < 0 || x >= source.Width) {
                continue;
            }
            for (std::int32_t y = 0; y < line.Height; ++y) {
                const std::uint8_t* from = source.Top + y * source.RowStep + static_cast<std::size_t>(x) * bytesPerPixel;
                std::uint8_t* to = line.Pixels.data() + static_cast<std::size_t>(y) * rowBytes +
                                   static_cast<std::size_t>(piece.Left + c) * bytesPerPixel;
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
