#pragma once
// A font's cells as the tests compare them: the definition of a code, and a cell's pixels from the
// strip.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "lec_files.h"

namespace kerravel::testing {

// The definition of `code`, or null when no table holds it.
inline const TSFTCharDef* DefOf(const TSFTFile& font, int code) {
    for (const TSFTCharTable& table : font.Tables) {
        if (code >= table.FirstChar && code - table.FirstChar < table.Defs.Count()) {
            return &table.Defs.Get(code - table.FirstChar);
        }
    }
    return nullptr;
}

inline std::map<int, TSFTCharDef> DefsByCode(const TSFTFile& font) {
    std::map<int, TSFTCharDef> defs;
    for (const TSFTCharTable& table : font.Tables) {
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            defs[table.FirstChar + i] = table.Defs.Get(i);
        }
    }
    return defs;
}

// The pixel bytes of a cell, row by row, from the font's first strip (two bytes a pixel in a
// 16-bit font).
inline std::vector<std::uint8_t> CellPixels(const TSFTFile& font, const TSFTCharDef& def) {
    const TBMImageView strip = font.Images.Get(0);
    const auto bytes = static_cast<std::size_t>(font.BMHeader.BytesPerPixel());
    std::vector<std::uint8_t> cell;
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        const auto row = strip.Pixels.begin() + static_cast<std::ptrdiff_t>(
                                                     (static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.Width) +
                                                      static_cast<std::size_t>(def.XOffset)) * bytes);
        cell.insert(cell.end(), row, row + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(def.Width) * bytes));
    }
    return cell;
}

}  // namespace kerravel::testing
