/*
 * Cuts quoted file content between whole UTF-8 characters and words a failed save exactly as
 * ECannotSave would.
 */
#include "lec_errors.h"

namespace kerravel {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at `at`, or 1 for a byte that begins none.
std::size_t characterLength(const std::string& text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // C0 and C1 could only begin overlong forms, so they count as single bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    // A sequence cut off by the end of the text counts byte by byte, which also keeps the loop
    // below within bounds.
    if (at + length > text.size()) {
        return 1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(static_cast<unsigned char>(text[at + i]))) {
            return 1;
        }
    }
    return length;
}

}  // namespace

std::string SaveErrorText(const std::string& fileName, int errorNumber) {
    return ECannotSave(fileName, WriteErrorText(errorNumber)).what();
}

std::string QuoteFileText(const std::string& text) {
    std::size_t end = 0;
    // With 41 two-byte characters, end stops at 80 of 82 bytes and "..." is added.
    for (std::size_t count = 0; count < kMaxQuotedCharacters && end < text.size(); ++count) {
        end += characterLength(text, end);
    }
    return "'" + text.substr(0, end) + (end < text.size() ? "...'" : "'");
}

}  // namespace kerravel
