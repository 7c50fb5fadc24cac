/*
 * Turns Windows-1252 bytes into UTF-8 text by way of Unicode code points. Cp1252ToUtf8 passes each
 * byte through Cp1252ToUnicode, which looks up only 0x80..0x9F in a table, and hands the result to
 * AppendUtf8, which writes one to four bytes by its size.
 */
#include "kerravel_cp1252.h"

namespace kerravel {

namespace {
// 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    // Byte 0x80 takes entry 0, U+20AC, written as E2 82 AC; 0xE9 stands for itself and becomes C3
    // A9.
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : static_cast<char32_t>(byte);
}

std::string Cp1252ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        // The cast keeps bytes from 0x80 up positive where char is signed.
        AppendUtf8(out, Cp1252ToUnicode(static_cast<std::uint8_t>(c)));
    }
    return out;
}

}  // namespace kerravel
