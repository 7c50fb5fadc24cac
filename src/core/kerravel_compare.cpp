/*
 * Compares two loaded fonts and records what differs, from the header fields, palette and table
 * ranges to each character's cell and the further images. CompareFonts fills one TFontComparison
 * and Identical reads the verdict from it, so a new kind of difference has to be added to both.
 * Characters are matched by code, not by their place in the strip, and their pixels are laid over
 * each other from the cells' top-left corners. A pixel value of 0 is background and anything else
 * is ink; a strip whose data do not fit its size counts as all background.
 */
#include "kerravel_compare.h"

#include <algorithm>
#include <map>

#include "kerravel_edits.h"

namespace kerravel {

namespace {

// Both values must have the same type, one that std::to_string takes. The closing true marks a
// numeric row, where textField gives false.
template <typename TValue>
void field(std::vector<THeaderDifference>& out, const char* name, const TValue& a, const TValue& b) {
    if (a != b) {
        out.push_back(THeaderDifference{name, std::to_string(a), std::to_string(b), true});
    }
}

void textField(std::vector<THeaderDifference>& out, const char* name, const std::string& a, const std::string& b) {
    if (a != b) {
        out.push_back(THeaderDifference{name, a, b, false});
    }
}

// The range runs from `from` up to but not including `to`, which must not exceed N. Each byte
// gives two digits, the high half first, so 0x0A is written "0A".
template <std::size_t N>
std::string hexBytes(const std::array<std::uint8_t, N>& bytes, std::size_t from, std::size_t to) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = from; i < to; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

// Bytes of a header record outside its named fields.
template <std::size_t N>
void reservedField(std::vector<THeaderDifference>& out, const char* name, const std::array<std::uint8_t, N>& a,
                   const std::array<std::uint8_t, N>& b, const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
    std::string textA;
    std::string textB;
    // The spans are joined into one text for each font, so that changes in several of them still
    // make a single row. Spans {8, 12}, {32, 36} and {40, 128} give 4 + 4 + 88 = 96 bytes, or 192
    // digits.
    for (const auto& [from, to] : spans) {
        textA += hexBytes(a, from, to);
        textB += hexBytes(b, from, to);
    }
    textField(out, name, textA, textB);
}

std::vector<TTableRange> rangesOf(const TSFTFile& font) {
    std::vector<TTableRange> ranges;
    for (const TSFTCharTable& table : font.Tables) {
        ranges.push_back(TTableRange{table.FirstChar, table.LastChar});
    }
    return ranges;
}

// A font's strip as the comparison reads it: none when the font has none or its pixels are not all
// there, so that every cell of it reads as background.
struct TStripPixels {
    // Not owned: the pixels belong to the font, which must outlive this view and stay unchanged
    // while it is read.
    const std::uint8_t* Pixels = nullptr;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    int Bytes = 1;

    // Does no bounds check, so callers keep the column inside a span from spanOf and y below
    // Height. Two-byte pixels are stored low byte first: in a strip 100 wide, column 3 of row 2
    // starts at (200 + 3) * 2 = 406, with its high byte at 407.
    [[nodiscard]] std::uint16_t At(std::int32_t column, std::int32_t y) const {
        const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(Width) +
                                static_cast<std::size_t>(column)) * static_cast<std::size_t>(Bytes);
        return Bytes == 2 ? static_cast<std::uint16_t>(Pixels[at] | (Pixels[at + 1] << 8)) : Pixels[at];
    }
};

TStripPixels stripPixelsOf(const TSFTFile& font) {
    TStripPixels strip;
    if (font.Images.Count() > 0) {
        const TBMImageView image = font.Images.Get(0);
        const int bytes = font.BMHeader.BytesPerPixel();
        // The exact match of sizes is what lets At read without checks. If it fails, the strip
        // keeps its null pointer and zero height, and no loop reads a pixel from it.
        if (image.Width > 0 && image.Height > 0 &&
            image.Pixels.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) *
                                       static_cast<std::size_t>(bytes)) {
            strip = TStripPixels{image.Pixels.data(), image.Width, image.Height, bytes};
        }
    }
    return strip;
}

// The columns of a cell, counted from its left edge, that lie in the strip; a cell's nominal width
// beyond the strip holds only background and is never walked.
struct TSpan {
    std::int64_t From = 0;
    std::int64_t To = 0;  // past the last
    // To can lie before From, as for a cell entirely outside the strip or for two spans that do
    // not meet, so emptiness is not a test for equality.
    [[nodiscard]] bool Empty() const { return To <= From; }
};

TSpan spanOf(const TCharCell& cell, const TStripPixels& strip) {
    if (strip.Pixels == nullptr) {
        return {};
    }
    // In a strip 100 wide, a cell of width 10 at offset 95 gives 0 to 5, and one at offset -2
    // gives 2 to 10. A negative width counts as 0. The sums are made in 64 bits, since negating or
    // subtracting an extreme 32-bit offset could overflow.
    return TSpan{std::max<std::int64_t>(0, -std::int64_t{cell.XOffset}),
                 std::min<std::int64_t>(std::max(cell.Width, 0), std::int64_t{strip.Width} - cell.XOffset)};
}

// Pixels of a cell's part in the strip that are not background.
std::int64_t inkOf(const TCharCell& cell, const TStripPixels& strip, const TSpan& span, std::int32_t rows) {
    std::int64_t ink = 0;
    for (std::int32_t y = 0; y < rows && !span.Empty(); ++y) {
        for (std::int64_t x = span.From; x < span.To; ++x) {
            // spanOf has already brought XOffset + x between 0 and the strip's width, so the cast
            // back to 32 bits loses nothing.
            ink += strip.At(static_cast<std::int32_t>(cell.XOffset + x), y) != 0 ? 1 : 0;
        }
    }
    return ink;
}

// Ink, and pixels that differ, of two cells laid over each other from their top-left corners,
// everything outside a cell or its strip being background: one pass over the bytes of each cell
// that the strips hold, and one more over the part both hold.
void compareCells(const TCharCell& cellA, const TStripPixels& a, const TCharCell& cellB, const TStripPixels& b,
                  bool sameDepth, TCharDifference& difference) {
    const TSpan spanA = spanOf(cellA, a);
    const TSpan spanB = spanOf(cellB, b);
    // Counted over the full height of each strip, while the joint pass below ends with the lower
    // one. Ink in the extra rows is therefore in these totals and reaches the result through the
    // final sum.
    difference.InkA = inkOf(cellA, a, spanA, a.Height);
    difference.InkB = inkOf(cellB, b, spanB, b.Height);
    // Where only one cell has pixels, each of its ink pixels differs from the other's background.
    const TSpan both{std::max(spanA.From, spanB.From), std::min(spanA.To, spanB.To)};
    const std::int32_t rows = std::min(a.Height, b.Height);
    // Ink within the shared part alone, needed to take it off the totals at the end.
    std::int64_t inkA = 0;
    std::int64_t inkB = 0;
    std::int64_t differing = 0;
    for (std::int32_t y = 0; y < rows && !both.Empty(); ++y) {
        for (std::int64_t x = both.From; x < both.To; ++x) {
            const std::uint16_t va = a.At(static_cast<std::int32_t>(cellA.XOffset + x), y);
            const std::uint16_t vb = b.At(static_cast<std::int32_t>(cellB.XOffset + x), y);
            inkA += va != 0 ? 1 : 0;
            inkB += vb != 0 ? 1 : 0;
            // At the same depth the values 5 and 200 differ; across depths both are ink and count
            // as equal.
            differing += (sameDepth ? va != vb : (va != 0) != (vb != 0)) ? 1 : 0;
        }
    }
    // With 12 ink pixels in A of which 10 are shared, 9 in B of which 8 are shared, and 3 shared
    // pixels that differ, the sum is 3 + 2 + 1 = 6. If nothing is shared, it is all the ink of
    // both cells.
    difference.PixelsDiffering = differing + (difference.InkA - inkA) + (difference.InkB - inkB);
}

std::map<std::uint16_t, TCharCell> cellsByCode(const TSFTFile& font) {
    std::map<std::uint16_t, TCharCell> cells;
    for (const TCharCell& cell : CharacterCells(font)) {
        // emplace leaves an existing entry alone, so when a code comes up twice its first cell is
        // the one compared.
        cells.emplace(cell.Code, cell);
    }
    return cells;
}

}  // namespace

// The character counts need no test of their own: a code that only one font has already puts a row
// in Characters.
bool TFontComparison::Identical() const {
    return Header.empty() && PaletteEntriesDiffering == 0 && !TablesDiffer() && StripWidthA == StripWidthB &&
           StripHeightA == StripHeightB && Characters.empty() && ImagesDiffering.empty();
}

// Neither font is changed. The header rows are added in the order of the calls below, and fields
// that agree leave no row.
TFontComparison CompareFonts(const TSFTFile& a, const TSFTFile& b) {
    TFontComparison result;
    const TSFTHeader& ha = a.Header;
    const TSFTHeader& hb = b.Header;
    textField(result.Header, "Magic", ha.Magic(), hb.Magic());
    field(result.Header, "Version", ha.Version(), hb.Version());
    field(result.Header, "HeaderParam1", ha.HeaderParam1(), hb.HeaderParam1());
    field(result.Header, "HeaderParam2", ha.HeaderParam2(), hb.HeaderParam2());
    field(result.Header, "HeaderParam3", ha.HeaderParam3(), hb.HeaderParam3());
    field(result.Header, "NumTables", ha.NumTables(), hb.NumTables());
    reservedField(result.Header, "Font header reserved bytes", ha.Bytes, hb.Bytes, {{24, 40}});
    const TBMHeader& ba = a.BMHeader;
    const TBMHeader& bb = b.BMHeader;
    textField(result.Header, "Image Magic", ba.Magic(), bb.Magic());
    field(result.Header, "BMParam", ba.BMParam(), bb.BMParam());
    field(result.Header, "PaletteIncluded", ba.PaletteIncluded(), bb.PaletteIncluded());
    field(result.Header, "NumImages", ba.NumImages(), bb.NumImages());
    field(result.Header, "ImageOffsetX", ba.ImageOffsetX(), bb.ImageOffsetX());
    field(result.Header, "ImageOffsetY", ba.ImageOffsetY(), bb.ImageOffsetY());
    field(result.Header, "TransparentColor", ba.TransparentColor(), bb.TransparentColor());
    field(result.Header, "BitsPerPixel", ba.BitsPerPixel(), bb.BitsPerPixel());
    reservedField(result.Header, "Image header reserved bytes", ba.Bytes, bb.Bytes, {{8, 12}, {32, 36}, {40, 128}});
    // Entries are compared only when both headers say that a palette follows, so one is never held
    // against a palette that is absent.
    if (ba.PaletteFollows() && bb.PaletteFollows()) {
        for (std::size_t i = 0; i < 256; ++i) {
            // An entry is three bytes, so entry 5 is bytes 15 to 17. It counts once however many
            // of the three differ.
            if (!std::equal(a.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i),
                            a.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i + 3),
                            b.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i))) {
                ++result.PaletteEntriesDiffering;
            }
        }
    }

    result.TablesA = rangesOf(a);
    result.TablesB = rangesOf(b);
    // The size is taken from the image as it stands, even where stripPixelsOf turns its pixels
    // down. Without an image the result keeps its initial values.
    if (a.Images.Count() > 0) {
        result.StripWidthA = a.Images.Get(0).Width;
        result.StripHeightA = a.Images.Get(0).Height;
    }
    if (b.Images.Count() > 0) {
        result.StripWidthB = b.Images.Get(0).Width;
        result.StripHeightB = b.Images.Get(0).Height;
    }

    const std::map<std::uint16_t, TCharCell> cellsA = cellsByCode(a);
    const std::map<std::uint16_t, TCharCell> cellsB = cellsByCode(b);
    result.CharactersA = static_cast<std::int32_t>(cellsA.size());
    result.CharactersB = static_cast<std::int32_t>(cellsB.size());
    // Serves as a sorted set of the codes in either font; the bool is never read. Its order makes
    // the rows in Characters run by ascending code.
    std::map<std::uint16_t, bool> codes;
    for (const auto& entry : cellsA) {
        codes[entry.first] = true;
    }
    for (const auto& entry : cellsB) {
        codes[entry.first] = true;
    }
    // Values mean the same only at the same depth; across depths, ink is compared with ink.
    const bool sameDepth = ba.BitsPerPixel() == bb.BitsPerPixel() || (ba.BytesPerPixel() == 1 && bb.BytesPerPixel() == 1);
    const TStripPixels stripA = stripPixelsOf(a);
    const TStripPixels stripB = stripPixelsOf(b);
    for (const auto& entry : codes) {
        const std::uint16_t code = entry.first;
        const auto inA = cellsA.find(code);
        const auto inB = cellsB.find(code);
        TCharDifference difference;
        difference.Code = code;
        difference.InA = inA != cellsA.end();
        difference.InB = inB != cellsB.end();
        // A missing character becomes a cell of width 0, whose span is empty. It has no ink, and
        // each ink pixel of the other font's cell counts as differing.
        const TCharCell cellA = difference.InA ? inA->second : TCharCell{code, 0, 0};
        const TCharCell cellB = difference.InB ? inB->second : TCharCell{code, 0, 0};
        difference.WidthA = cellA.Width;
        difference.WidthB = cellB.Width;
        compareCells(cellA, stripA, cellB, stripB, sameDepth, difference);
        // Presence and width are tested besides pixels, because a blank character that is missing
        // from one font, or is wider in it, has no differing pixel. A cell that has merely moved
        // within the strip is no difference.
        if (!difference.InA || !difference.InB || difference.WidthA != difference.WidthB ||
            difference.PixelsDiffering != 0) {
            result.Characters.push_back(difference);
        }
    }

    // Starts at 1 because image 0 is the strip, already compared character by character. Only
    // indices that both fonts have are visited, so surplus images of one font add nothing here.
    for (std::int32_t i = 1; i < std::min(a.Images.Count(), b.Images.Count()); ++i) {
        const TBMImageView ia = a.Images.Get(i);
        const TBMImageView ib = b.Images.Get(i);
        if (ia.Width != ib.Width || ia.Height != ib.Height || ia.Pixels != ib.Pixels) {
            result.ImagesDiffering.push_back(i);
        }
    }
    return result;
}

}  // namespace kerravel
