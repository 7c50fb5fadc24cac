/*
 * Turns nlohmann values into text in two layouts, an indented one and a one-line one in which a
 * chosen top-level list may still be spread over lines. Both public writers run the same recursive
 * writeValue, which appends to a single string and differs only by the TLayout and the starting
 * flags it is given. Strings and member names go through appendQuoted, which JsonQuoted shares, so
 * a text is escaped alike in either layout and on its own.
 */
#include "kerravel_json_layout.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>

namespace kerravel {

namespace {

using TJson = nlohmann::ordered_json;

struct TLayout {
    bool Indented = false;
    const std::string* ListByLines = nullptr;  // the top-level list member whose items go one a line
};

// Bytes from 0x80 up fail the test whether char is signed, and they are negative, or unsigned, and
// they exceed 0x7F.
bool plain(char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }

void appendQuoted(std::string& out, const std::string& text) {
    static const char* const digits = "0123456789abcdef";
    out += '"';
    for (std::size_t at = 0; at < text.size();) {
        if (plain(text[at])) {  // most text: appended a run at a time
            const std::size_t start = at;
            while (at < text.size() && plain(text[at])) {
                ++at;
            }
            out.append(text, start, at - start);
            continue;
        }
        const char c = text[at];
        const auto byte = static_cast<std::uint8_t>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\u00";
                    out += digits[byte >> 4];
                    out += digits[byte & 0x0F];
                } else if (const std::size_t length = Utf8SequenceLength(text, at); length > 1) {
                    out.append(text, at, length);
                    at += length;
                    continue;
                } else {
                    // Plain ASCII was taken by the run above, so what gets here is a byte that
                    // starts no well-formed sequence. It is replaced alone and the next byte is
                    // judged afresh.
                    out += "\\ufffd";
                }
        }
        ++at;
    }
    out += '"';
}

void writeNumber(std::string& out, const TJson& value) {
    // Unsigned must be asked first, because is_number_integer is true for it as well and a value
    // above the signed 64-bit range would not survive the signed branch. Neither branch goes
    // through a double, so large integers keep all their digits.
    if (value.is_number_unsigned()) {
        out += std::to_string(value.get<std::uint64_t>());
    } else if (value.is_number_integer()) {
        out += std::to_string(value.get<std::int64_t>());
    } else if (const double n = value.get<double>(); n == std::floor(n) && std::fabs(n) < 1e15) {
        out += std::to_string(static_cast<std::int64_t>(n));  // 12.0 is the whole number it reads as
    } else {
        // Fractions and large values are left to dump, which writes a form that reads back as the
        // same double, and null for infinity or NaN.
        out += value.dump();
    }
}

// `indent` is that of the line the value starts on; a container `broken` puts each item on a line.
void writeValue(std::string& out, const TJson& value, const TLayout& layout, std::size_t indent, bool broken,
                bool top) {
    switch (value.type()) {
    case TJson::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case TJson::value_t::number_integer:
    case TJson::value_t::number_unsigned:
    case TJson::value_t::number_float:
        writeNumber(out, value);
        return;
    case TJson::value_t::string:
        appendQuoted(out, value.get_ref<const std::string&>());
        return;
    case TJson::value_t::object:
    case TJson::value_t::array:
        break;
    default:  // null; nothing Kerravel reads or makes is binary
        out += "null";
        return;
    }
    const bool object = value.is_object();
    if (value.empty()) {
        out += object ? "{}" : "[]";
        return;
    }
    out += object ? '{' : '[';
    for (auto item = value.begin(); item != value.end(); ++item) {
        if (item != value.begin()) {
            out += broken ? "," : ", ";
        }
        if (broken) {
            out += '\n';
            out.append(indent + 2, ' ');
        }
        // Decides the layout of the item about to be written, not of this container. Only a direct
        // member of the outermost object can match ListByLines, since the recursive call passes
        // top as false.
        bool byLines = layout.Indented;
        if (object) {
            // Only an object's iterator has a key; asking an array's for one throws.
            appendQuoted(out, item.key());
            out += ": ";
            byLines = byLines || (top && layout.ListByLines != nullptr && item.key() == *layout.ListByLines);
        }
        // Inside an unbroken container the item starts on the same line, so the indent stays. A
        // list spread by JsonLine thus has its items at two spaces and its closing bracket at the
        // line start.
        writeValue(out, *item, layout, broken ? indent + 2 : indent, byLines, false);
    }
    if (broken) {
        out += '\n';
        out.append(indent, ' ');
    }
    out += object ? '}' : ']';
}

}  // namespace

std::string WriteJson(const nlohmann::ordered_json& value) {
    std::string out;
    writeValue(out, value, TLayout{true, nullptr}, 0, true, true);
    return out + "\n";
}

std::string JsonLine(const nlohmann::ordered_json& value, const std::string& listByLines) {
    std::string out;
    // The layout keeps only a pointer to the caller's name, which is enough because it is used no
    // longer than this call.
    writeValue(out, value, TLayout{false, listByLines.empty() ? nullptr : &listByLines}, 0, false, true);
    return out;
}

std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    // Bytes past the end read as zero, which no range below accepts, so 0xC3 as the last byte
    // gives 0. Callers must pass a place inside the text.
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u; };
    const unsigned lead = byte(at);
    const auto follows = [&](std::size_t i, unsigned low, unsigned high) { return byte(i) >= low && byte(i) <= high; };
    if (lead < 0x80) {
        return 1;
    }
    // The ranges of the second byte rule out overlong forms, surrogates and code points past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        return follows(at + 1, 0x80, 0xBF) ? 2 : 0;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The narrowed ranges at work: 0xE0 0x80 would be overlong and 0xED 0xA0 would begin a
        // surrogate, so both give 0.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) && follows(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

std::string JsonQuoted(const std::string& text) {
    std::string out;
    appendQuoted(out, text);
    return out;
}

}  // namespace kerravel
