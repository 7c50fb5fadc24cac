#pragma once
// A small font whose every glyph is one palette index, to draw sample text with by hand.

#include <cstdint>
#include <string>
#include <vector>

#include "lec_test_support.h"

namespace kerravel::testing {

// Strip of 9 x 2 pixels, its glyphs (by code: columns, rows top first, '.' for index 0):
//   'a' 0..1  "11" "1."      'b' 2..4 "222" "222"     'c' 5 "3" "3"     '?' 6 "4" "4"
// then a later table holding 'a' again (column 7, "5" "5"), and ' ' (column 8, "6" "6"), whose
// cells the games never draw. The header holds the gap, the space advance and the default code.
inline TBytes TinyGameFont(std::int32_t gap, std::int32_t space, std::int32_t defaultCode,
                           std::int32_t bitsPerPixel = 8) {
    const std::string rows[] = {"112223456", "1.2223456"};
    TByteBuilder font;
    font.SFTHeader(4, gap, space, defaultCode)
        .Table('a', 'c', {0, 2, 2, 3, 5, 1})
        .Table('?', '?', {6, 1})
        .Table('a', 'a', {7, 1})
        .Table(' ', ' ', {8, 1})
        .BMHeader(0, 1, bitsPerPixel)
        .I32(9)
        .I32(2);
    for (const std::string& row : rows) {
        for (const char c : row) {
            const auto index = static_cast<std::uint8_t>(c == '.' ? 0 : c - '0');
            font.U8(index);
            if (bitsPerPixel == 16) {
                font.U8(index);
            }
        }
    }
    return font.Data;
}

}  // namespace kerravel::testing
