#pragma once
// Documents and palettes the rendering tests share.

#include <cstdint>
#include <memory>
#include <vector>

#include "kerravel_templates.h"
#include "lec_files.h"

namespace kerravel {

// Every entry a dull orange but a few that the colour rules care about.
inline TPalette testPalette() {
    TPalette palette{};
    auto set = [&palette](int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        palette[static_cast<std::size_t>(index) * 3] = r;
        palette[static_cast<std::size_t>(index) * 3 + 1] = g;
        palette[static_cast<std::size_t>(index) * 3 + 2] = b;
    };
    for (int i = 0; i < 256; ++i) {
        set(i, 200, 100, 50);
    }
    set(0, 255, 255, 255);  // white, yet index 0
    set(7, 0, 0, 0);        // black
    set(9, 0, 1, 0);        // barely green
    set(255, 255, 255, 255);
    return palette;
}

inline std::vector<const TSFTCharDef*> allDefs(const TSFTFile& doc) {
    std::vector<const TSFTCharDef*> defs;
    for (std::int32_t t = 0; t < doc.Tables.Count(); ++t) {
        for (std::int32_t i = 0; i < doc.Tables.Get(t).Defs.Count(); ++i) {
            defs.push_back(&doc.Tables.Get(t).Defs.Get(i));
        }
    }
    return defs;
}

inline std::int32_t widthSum(const TSFTFile& doc) {
    std::int32_t sum = 0;
    for (const TSFTCharDef* def : allDefs(doc)) {
        sum += def->Width;
    }
    return sum;
}

inline std::unique_ptr<TSFTFile> fromTemplate(std::int32_t index) {
    std::unique_ptr<TSFTFile> doc;
    BuildFromTemplate(doc, index);
    return doc;
}

}  // namespace kerravel
