/*
 * Draws a text with the glyphs of a font's strip, and chooses the text to show or explains what is
 * missing from it. LayoutSample first gathers the definitions in TGameGlyphs, has rowsOf split the
 * codes into lines, then gives each code in a row a piece with its place. Only when all pieces are
 * placed is the picture's size known; it is checked before the pixels are allocated, and the glyph
 * columns are copied last. DefaultSampleText picks a text by what the font holds, and
 * SampleMissingText names the characters that could not be shown as asked.
 */
#include "kerravel_sample.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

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
    // A negative code stands for a character the table could not map, so it fails before the cells
    // are asked.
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
    // Digits are looked up by their character number, without the code table, so this relies on
    // the page keeping them at 48 to 57.
    if (std::all_of(digits.begin(), digits.end(), [&has](char32_t c) { return has(static_cast<std::int32_t>(c)); })) {
        return has(':') ? digits + U":" : digits;
    }
    std::u32string own;
    for (const TStripCell& cell : cells.Cells()) {
        if (own.size() >= 64) {
            break;
        }
        const char32_t c = table.ToUnicode(static_cast<std::uint8_t>(cell.Code & 0xFF));
        // The code was cut to a byte for the lookup, so the range test here keeps 321 from passing
        // for 65.
        if (cell.Code > 32 && cell.Code < 256 && c != kNoCharacter && own.find(c) == std::u32string::npos) {
            own += c;
        }
    }
    return own;
}

std::string SampleMissingText(const std::u32string& text, const TMappedText& mapped, const TSampleLayout& layout,
                              std::int32_t codePage) {
    std::u32string absent;
    for (const TSamplePiece& piece : layout.Pieces) {
        const auto at = static_cast<std::size_t>(piece.Position);
        // Position, text and mapped codes share one index. Characters the page cannot hold have a
        // negative code and are named in the first part, so they are kept out of this one.
        if (piece.Missing && at < text.size() && at < mapped.Codes.size() && mapped.Codes[at] >= 0) {
            absent += text[at];
        }
    }
    std::string missing;
    if (!mapped.Unmappable.empty()) {
        missing = "Not in " + CodePageDescription(codePage) + ": " +
                  utf8Joined(std::u32string(mapped.Unmappable.begin(), mapped.Unmappable.end()));
    }
    if (!absent.empty()) {
        missing += (missing.empty() ? "Not in the font: " : "; not in the font: ") + utf8Joined(uniqueCharacters(absent));
    }
    return missing;
}

TPixelSource PixelSourceOf(const TSampleLayout& layout, const TPalette& palette) {
    return PixelSourceOfRows(layout.Width, layout.Height, layout.BitsPerPixel, layout.Pixels.data(),
                             layout.Pixels.size(), palette);
}

namespace {

constexpr std::int32_t kTab = 9;
constexpr std::int32_t kLineFeed = 10;
constexpr std::int32_t kReturn = 13;
// A picture of more bytes than this is refused rather than drawn.
constexpr std::int64_t kMaxSampleBytes = std::int64_t{256} * 1024 * 1024;

bool isWhitespace(std::int32_t code) { return (code >= kTab && code <= kReturn) || code == ' '; }

// What the games find for each code: the first table holding it, in file order.
class TGameGlyphs {
public:
    explicit TGameGlyphs(const TSFTFile& document)
        : gap_(document.Header.HeaderParam1()),
          space_(document.Header.HeaderParam2()),
          default_(document.Header.HeaderParam3()) {
        std::int32_t left = static_cast<std::int32_t>(defs_.size());
        for (const TSFTCharTable table : document.Tables) {
            // A table is cut to its definitions as well as to 255: from 65, with three definitions
            // and a last character of 90, it reaches 67. One without definitions ends before it
            // starts, and the loop does not run.
            const std::int32_t last = std::min<std::int32_t>({table.LastChar, 255, table.FirstChar + table.Defs.Count() - 1});
            for (std::int32_t code = table.FirstChar; code <= last; ++code) {
                std::optional<TSFTCharDef>& def = defs_[static_cast<std::size_t>(code)];
                if (!def) {
                    def = table.Defs.Get(code - table.FirstChar);
                    --left;
                }
            }
            if (left == 0) {
                break;
            }
        }
    }

    [[nodiscard]] std::int32_t Gap() const { return gap_; }
    [[nodiscard]] std::int32_t Space() const { return space_; }
    // Eight spaces but at least 16: a space of 5 gives 40, one of 1 gives 16. The lower limit
    // keeps the stop above zero, which the division in LayoutSample needs.
    [[nodiscard]] std::int64_t TabStop() const { return std::max<std::int64_t>(16, std::int64_t{8} * space_); }
    // The definition drawn for the code, none when nothing is; `missing` when no table holds it.
    [[nodiscard]] const TSFTCharDef* Drawn(std::int32_t code, bool& missing) const {
        // The default character takes the place of a code no table holds, but missing stays true,
        // so the code is still reported. With no definition for the default either, the result is
        // null.
        const TSFTCharDef* def = find(code);
        missing = def == nullptr;
        return def != nullptr ? def : find(default_);
    }
    // How far a code moves the pen when a line is measured.
    [[nodiscard]] std::int64_t Advance(std::int32_t code) const {
        // Whitespace counts as one space without the gap, tabs included, although LayoutSample
        // moves a tab to its stop. Wrapping and centring use this measure.
        if (isWhitespace(code)) {
            return space_;
        }
        bool missing = false;
        const TSFTCharDef* def = Drawn(code, missing);
        return std::int64_t{def != nullptr ? std::max(def->Width, 0) : 0} + gap_;
    }

private:
    [[nodiscard]] const TSFTCharDef* find(std::int32_t code) const {
        if (code < 0 || code > 255 || !defs_[static_cast<std::size_t>(code)]) {
            return nullptr;
        }
        return &*defs_[static_cast<std::size_t>(code)];
    }

    std::int32_t gap_;
    std::int32_t space_;
    std::int32_t default_;
    std::array<std::optional<TSFTCharDef>, 256> defs_{};
};

// A line as drawn: codes [Begin, End) of the text, Width as centring measures it.
struct TRow {
    std::size_t Begin = 0;
    std::size_t End = 0;
    std::int64_t Width = 0;
};

// The text's lines, each broken at whitespace where a word would pass the wrap width. The
// whitespace a line breaks at belongs to neither line.
std::vector<TRow> rowsOf(const std::vector<std::int32_t>& codes, const TGameGlyphs& glyphs, std::int32_t wrap) {
    std::vector<TRow> rows;
    std::size_t lineStart = 0;
    // The test includes the end, so an empty text still gives one row and a closing line feed
    // gives an empty last one: A, LF, B, LF makes three rows.
    while (lineStart <= codes.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < codes.size() && codes[lineEnd] != kLineFeed) {
            ++lineEnd;
        }
        const std::size_t next = lineEnd + 1;
        // Only a return right before a line feed is dropped; elsewhere it counts as whitespace.
        if (lineEnd > lineStart && lineEnd < codes.size() && codes[lineEnd - 1] == kReturn) {
            --lineEnd;
        }
        TRow row{lineStart, lineStart, 0};
        // Stays false until the line has a word, so indentation never breaks away from the first
        // word, however long that is.
        bool hasWord = false;
        std::size_t at = lineStart;
        while (at < lineEnd) {
            std::size_t runEnd = at;
            std::int64_t runWidth = 0;
            const bool space = isWhitespace(codes[at]);
            while (runEnd < lineEnd && isWhitespace(codes[runEnd]) == space) {
                runWidth += glyphs.Advance(codes[runEnd++]);
            }
            if (space) {
                // Whether the run breaks the line is known at the next word.
                std::size_t wordEnd = runEnd;
                std::int64_t wordWidth = 0;
                while (wordEnd < lineEnd && !isWhitespace(codes[wordEnd])) {
                    wordWidth += glyphs.Advance(codes[wordEnd++]);
                }
                // With a wrap of 50, a row of 30, a run of 5 and a word of 20 make 55 and break;
                // exactly 50 still fits. Whitespace at the end of the line has no word after it
                // and never breaks.
                if (wrap > 0 && hasWord && wordEnd > runEnd && row.Width + runWidth + wordWidth > wrap) {
                    rows.push_back(row);
                    row = TRow{runEnd, wordEnd, wordWidth};
                } else {
                    // Whitespace that does not break stays in the row, and at the end of a line it
                    // counts in the width used for centring.
                    row.End = wordEnd;
                    row.Width += runWidth + wordWidth;
                }
                hasWord = hasWord || wordEnd > runEnd;
                at = wordEnd;
            } else {
                // Reached only by a word that opens the line, as the branch above takes each later
                // word along with the whitespace before it.
                row.End = runEnd;
                row.Width += runWidth;
                hasWord = true;
                at = runEnd;
            }
        }
        rows.push_back(row);
        lineStart = next;
    }
    return rows;
}

// Rounds down, where C++ division rounds towards zero. The pen can be negative when the gap is: at
// -5 with stops of 16 this gives -1, and the tab moves 5 to column 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

std::int32_t checkedColumn(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max() || value < std::numeric_limits<std::int32_t>::min()) {
        throw EKerravelError("The sample line is too long");
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

TSampleLayout LayoutSample(const TSFTFile& document, const std::vector<std::int32_t>& codes,
                           const TSampleOptions& options) {
    TSampleLayout layout;
    if (document.Images.Count() == 0) {
        return layout;
    }
    const TBMImageView strip = document.Images.Get(0);
    const std::int32_t bits = document.BMHeader.BitsPerPixel();
    const TPixelSource source = PixelSourceOf(strip, bits, TPalette{});
    if (source.Empty() && !(strip.Width == 0 && strip.Height > 0 && (bits == 8 || bits == 16))) {
        return layout;
    }
    layout.BitsPerPixel = bits == 16 ? 16 : 8;
    const std::int32_t height = std::max(strip.Height, 0);
    const TGameGlyphs glyphs(document);
    const std::vector<TRow> rows = rowsOf(codes, glyphs, options.WrapWidth);
    const std::int64_t lineStep = std::int64_t{height} + glyphs.Gap();

    std::int64_t width = std::max({options.WrapWidth, options.CenterWidth, 0});
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const TRow& row = rows[r];
        const std::int32_t top = checkedColumn(lineStep * static_cast<std::int64_t>(r));
        // A row of 60 in 100 starts at 20; a row wider than that starts at 0, not left of the
        // picture.
        std::int64_t pen = options.CenterWidth > 0 ? std::max<std::int64_t>((options.CenterWidth - row.Width) / 2, 0) : 0;
        for (std::size_t p = row.Begin; p < row.End; ++p) {
            const std::int32_t code = codes[p];
            TSamplePiece piece;
            piece.Position = static_cast<std::int32_t>(p);
            piece.Left = checkedColumn(pen);
            piece.Top = top;
            std::int64_t moved = 0;
            if (code == kTab) {
                // Goes to the next stop, and a pen already on one moves a whole stop: with stops
                // of 40, a pen at 50 moves 30 and a pen at 40 moves 40.
                moved = (floorDiv(pen, glyphs.TabStop()) + 1) * glyphs.TabStop() - pen;
            } else if (isWhitespace(code)) {
                moved = glyphs.Space();
            } else {
                const TSFTCharDef* def = glyphs.Drawn(code, piece.Missing);
                piece.Width = def != nullptr ? std::max(def->Width, 0) : 0;
                moved = std::int64_t{piece.Width} + glyphs.Gap();
            }
            piece.Advance = checkedColumn(moved);
            pen += moved;
            // With a negative gap the pen falls short of the ink: a glyph 10 wide and a gap of -2
            // leave it at 8, so the glyph's right edge counts too.
            width = std::max({width, pen, std::int64_t{piece.Left} + piece.Width});
            layout.Pieces.push_back(piece);
        }
        width = std::max(width, pen);
    }
    const std::int64_t lines = static_cast<std::int64_t>(rows.size());
    // The last line adds its height without the gap: three lines of 12 with a gap of 3 need 15 * 2
    // + 12 = 42 rows. A step below zero would bring this under the height of one line, hence the
    // lower limit.
    const std::int64_t tall = std::max<std::int64_t>(height, lineStep * (lines - 1) + height);
    const std::size_t bytesPerPixel = layout.BitsPerPixel == 16 ? 2 : 1;
    // Divides the limit instead of multiplying the sizes, so the test itself cannot overflow. An
    // 8-bit picture 1000 wide may have up to 268435 rows.
    if (width > std::numeric_limits<std::int32_t>::max() || tall > std::numeric_limits<std::int32_t>::max() ||
        (width > 0 && tall > kMaxSampleBytes / static_cast<std::int64_t>(bytesPerPixel) / width)) {
        throw EKerravelError("The sample is too large to draw: " + std::to_string(width) + " x " + std::to_string(tall) +
                             " pixels");
    }
    layout.Width = static_cast<std::int32_t>(width);
    layout.Height = static_cast<std::int32_t>(tall);
    layout.LineCount = static_cast<std::int32_t>(lines);
    layout.LineHeight = height;

    const std::size_t rowBytes = static_cast<std::size_t>(layout.Width) * bytesPerPixel;
    // 16-bit pictures have no palette: their background is black.
    const std::uint8_t fill = layout.BitsPerPixel == 8 ? static_cast<std::uint8_t>(options.Background & 0xFF) : 0;
    layout.Pixels.assign(rowBytes * static_cast<std::size_t>(layout.Height), fill);
    // At 16 bits the key is see-through only when flag bit 0 says it is valid; a key of 0 is not.
    const std::int32_t key = document.BMHeader.TransparentColor();
    const bool keyed = (document.BMHeader.PaletteIncluded() & 1) != 0 && key != 0;
    for (const TSamplePiece& piece : layout.Pieces) {
        if (piece.Width <= 0) {
            continue;
        }
        bool missing = false;
        // Only pieces with a width get here, and Width was 0 where Drawn found nothing, so the
        // pointer is not null. The piece has already recorded whether the code is missing.
        const TSFTCharDef& def = *glyphs.Drawn(codes[static_cast<std::size_t>(piece.Position)], missing);
        for (std::int32_t c = 0; c < piece.Width; ++c) {
            const std::int64_t x = std::int64_t{def.XOffset} + c;
            const std::int64_t to = std::int64_t{piece.Left} + c;
            if (x < 0 || x >= source.Width || to < 0 || to >= layout.Width) {
                continue;
            }
            for (std::int32_t y = 0; y < height; ++y) {
                const std::int64_t row = std::int64_t{piece.Top} + y;
                if (row < 0 || row >= layout.Height) {
                    continue;
                }
                const std::uint8_t* from = source.Top + y * source.RowStep + static_cast<std::size_t>(x) * bytesPerPixel;
                std::uint8_t* out = layout.Pixels.data() + static_cast<std::size_t>(row) * rowBytes +
                                    static_cast<std::size_t>(to) * bytesPerPixel;
                if (bytesPerPixel == 2) {
                    // The low byte comes first: 0x34, 0x12 is 0x1234. See-through pixels are not
                    // copied, so a neighbour's ink under an overlapping glyph stays.
                    if (!keyed || (from[0] | from[1] << 8) != (key & 0xFFFF)) {
                        out[0] = from[0];
                        out[1] = from[1];
                    }
                } else if (*from != 0) {
                    *out = *from;
                }
            }
        }
    }
    return layout;
}

}  // namespace kerravel
