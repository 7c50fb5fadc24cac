#include "kerravel_glyphs.h"

#include <algorithm>
#include <limits>
#include <new>

namespace kerravel {

std::int64_t TGlyphSet::StripWidth() const {
    std::int64_t width = 0;
    for (const TGlyphRecord& glyph : Glyphs) {
        width += glyph.Width;
    }
    return width;
}

std::uint8_t StripInkIndex(const TPalette& palette, std::int32_t selectedColor) {
    const auto index = static_cast<std::uint8_t>(selectedColor & 0xFF);
    const std::size_t entry = std::size_t{index} * 3;
    const bool black = palette[entry] == 0 && palette[entry + 1] == 0 && palette[entry + 2] == 0;
    return black ? 0 : index;
}

std::vector<std::uint8_t> CellCoverage(const TInkBox& box, const std::vector<std::uint8_t>& coverage,
                                       std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> cell(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    const std::int64_t boxWidth = std::int64_t{box.Right} - box.Left;
    if (box.Empty() || coverage.size() != static_cast<std::size_t>(boxWidth * (std::int64_t{box.Bottom} - box.Top))) {
        return cell;
    }
    const std::int32_t left = std::max(box.Left, 0);
    const std::int32_t right = std::min(box.Right, width);
    for (std::int32_t y = std::max(box.Top, 0); y < std::min(box.Bottom, height) && left < right; ++y) {
        const std::uint8_t* from = coverage.data() + static_cast<std::size_t>((y - box.Top) * boxWidth + (left - box.Left));
        std::copy(from, from + (right - left), cell.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                                   static_cast<std::size_t>(left));
    }
    return cell;
}

void ApplyGlyphMetrics(const TGlyphSet& glyphs, TSFTFile& document) {
    std::size_t next = 0;
    std::int32_t x = 0;
    for (std::int32_t t = 0; t < document.Tables.Count(); ++t) {
        TSFTCharDefs& defs = document.Tables.Get(t).Defs;
        for (std::int32_t i = 0; i < defs.Count(); ++i) {
            if (next >= glyphs.Glyphs.size()) {
                throw EListError("Glyph index is out of bounds: " + std::to_string(next));
            }
            TSFTCharDef& def = defs.Get(i);
            def.XOffset = x;
            def.Width = glyphs.Glyphs[next++].Width;
            x += def.Width;
        }
    }
    if (next != glyphs.Glyphs.size()) {
        throw EListError("Glyph index is out of bounds: " + std::to_string(next));
    }
}

TBMImage ComposeStrip(const TGlyphSet& glyphs, std::uint8_t inkIndex) {
    TBMImage image;
    if (glyphs.StripWidth() > std::numeric_limits<std::int32_t>::max()) {
        throw EKerravelError("The glyph strip of this font is too wide");
    }
    image.Width = static_cast<std::int32_t>(glyphs.StripWidth());
    image.Height = glyphs.Height;
    if (image.Width <= 0 || image.Height <= 0) {
        return image;
    }
    try {
        image.Pixels.assign(static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height), 0);
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    } catch (const std::length_error&) {
        throw EOutOfMemory();
    }
    const std::size_t stride = static_cast<std::size_t>(image.Width);
    std::size_t left = 0;
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        const auto width = static_cast<std::size_t>(glyph.Width);
        if (glyph.Coverage.size() != width * static_cast<std::size_t>(image.Height)) {
            throw EKerravelError("The glyph of character " + std::to_string(glyph.Code) + " does not fill its cell");
        }
        if (width > 0 && inkIndex != 0) {
            const std::uint8_t* coverage = glyph.Coverage.data();
            for (std::int32_t y = 0; y < image.Height; ++y) {
                std::uint8_t* out = image.Pixels.data() + static_cast<std::size_t>(y) * stride + left;
                for (std::size_t x = 0; x < width; ++x) {
                    out[x] = coverage[x] != 0 ? inkIndex : 0;
                }
                coverage += width;
            }
        }
        left += width;
    }
    return image;
}

}  // namespace kerravel
