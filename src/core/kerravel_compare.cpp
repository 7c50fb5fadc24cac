#include "kerravel_compare.h"

#include <algorithm>
#include <map>
#include <optional>

#include "kerravel_edits.h"

namespace kerravel {

namespace {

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

// A character's cell, read with everything outside it or the strip as background.
class TCellReader {
public:
    TCellReader(const TSFTFile& font, const TCharCell& cell) : cell_(cell) {
        if (font.Images.Count() > 0) {
            const TBMImageView image = font.Images.Get(0);
            const int bytes = font.BMHeader.BytesPerPixel();
            if (image.Width > 0 && image.Height > 0 &&
                image.Pixels.size() == static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height) *
                                           static_cast<std::size_t>(bytes)) {
                image_.emplace(image);
                bytes_ = bytes;
            }
        }
    }

    [[nodiscard]] std::uint16_t At(std::int32_t x, std::int32_t y) const {
        const std::int64_t column = std::int64_t{cell_.XOffset} + x;
        if (!image_ || x >= cell_.Width || column < 0 || column >= image_->Width || y >= image_->Height) {
            return 0;
        }
        return PixelValue(*image_, bytes_, static_cast<std::int32_t>(column), y);
    }

    [[nodiscard]] std::int32_t Height() const { return image_ ? image_->Height : 0; }

private:
    TCharCell cell_;
    std::optional<TBMImageView> image_;
    int bytes_ = 1;
};

std::map<std::uint16_t, TCharCell> cellsByCode(const TSFTFile& font) {
    std::map<std::uint16_t, TCharCell> cells;
    for (const TCharCell& cell : CharacterCells(font)) {
        cells.emplace(cell.Code, cell);
    }
    return cells;
}

}  // namespace

bool TFontComparison::Identical() const {
    return Header.empty() && PaletteEntriesDiffering == 0 && !TablesDiffer() && StripWidthA == StripWidthB &&
           StripHeightA == StripHeightB && Characters.empty() && ImagesDiffering.empty();
}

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
    if (ba.PaletteFollows() && bb.PaletteFollows()) {
        for (std::size_t i = 0; i < 256; ++i) {
            if (!std::equal(a.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i),
                            a.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i + 3),
                            b.Palette.begin() + static_cast<std::ptrdiff_t>(3 * i))) {
                ++result.PaletteEntriesDiffering;
            }
        }
    }

    result.TablesA = rangesOf(a);
    result.TablesB = rangesOf(b);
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
    std::map<std::uint16_t, bool> codes;
    for (const auto& entry : cellsA) {
        codes[entry.first] = true;
    }
    for (const auto& entry : cellsB) {
        codes[entry.first] = true;
    }
    // Values mean the same only at the same depth; across depths, ink is compared with ink.
    const bool sameDepth = ba.BitsPerPixel() == bb.BitsPerPixel() || (ba.BytesPerPixel() == 1 && bb.BytesPerPixel() == 1);
    for (const auto& entry : codes) {
        const std::uint16_t code = entry.first;
        const auto inA = cellsA.find(code);
        const auto inB = cellsB.find(code);
        TCharDifference difference;
        difference.Code = code;
        difference.InA = inA != cellsA.end();
        difference.InB = inB != cellsB.end();
        const TCharCell cellA = difference.InA ? inA->second : TCharCell{code, 0, 0};
        const TCharCell cellB = difference.InB ? inB->second : TCharCell{code, 0, 0};
        difference.WidthA = cellA.Width;
        difference.WidthB = cellB.Width;
        const TCellReader readA(a, cellA);
        const TCellReader readB(b, cellB);
        const std::int32_t width = std::max({cellA.Width, cellB.Width, 0});
        const std::int32_t height = std::max(readA.Height(), readB.Height());
        for (std::int32_t y = 0; y < height; ++y) {
            for (std::int32_t x = 0; x < width; ++x) {
                const std::uint16_t va = readA.At(x, y);
                const std::uint16_t vb = readB.At(x, y);
                difference.InkA += va != 0 ? 1 : 0;
                difference.InkB += vb != 0 ? 1 : 0;
                difference.PixelsDiffering += (sameDepth ? va != vb : (va != 0) != (vb != 0)) ? 1 : 0;
            }
        }
        if (!difference.InA || !difference.InB || difference.WidthA != difference.WidthB ||
            difference.PixelsDiffering != 0) {
            result.Characters.push_back(difference);
        }
    }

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
