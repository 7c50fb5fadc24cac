/*
 * Reads JSON text into a tree of values and writes such a tree back as indented text. The parser
 * goes through the text once by recursive descent, with a single position that all its methods
 * share and move forward; every check that fails ends in an exception naming the line. The writer
 * walks the tree the same way, adding to one output string. Object members keep the order in which
 * they were first set, so a file that is read and written again keeps its layout of names.
 */
#include "kerravel_json.h"

#include "kerravel_cp1252.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kerravel {

// Bool, Number and String set the kind and the one field that goes with it; Array and Object set
// the kind alone and start empty.
TJsonValue TJsonValue::Bool(bool value) {
    TJsonValue v;
    v.kind_ = TKind::Bool;
    v.bool_ = value;
    return v;
}

TJsonValue TJsonValue::Number(double value) {
    TJsonValue v;
    v.kind_ = TKind::Number;
    v.number_ = value;
    return v;
}

TJsonValue TJsonValue::String(std::string value) {
    TJsonValue v;
    v.kind_ = TKind::String;
    v.string_ = std::move(value);
    return v;
}

TJsonValue TJsonValue::Array() {
    TJsonValue v;
    v.kind_ = TKind::Array;
    return v;
}

TJsonValue TJsonValue::Object() {
    TJsonValue v;
    v.kind_ = TKind::Object;
    return v;
}

// Searches the members in order and compares names exactly. The pointer leads into this value's
// own storage, so it must not be kept beyond a change to the members; null means the name is
// absent.
const TJsonValue* TJsonValue::Find(const std::string& name) const {
    for (const auto& [key, value] : members_) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

// A name that exists keeps its place and takes the new value, so names stay unique. Parsing
// {"a":1,"b":2,"a":3} therefore gives a = 3 followed by b = 2.
void TJsonValue::Set(const std::string& name, TJsonValue value) {
    for (auto& [key, existing] : members_) {
        if (key == name) {
            existing = std::move(value);
            return;
        }
    }
    members_.emplace_back(name, std::move(value));
}

namespace {

// Bounds the recursion of the parser, and with it the stack that a deeply nested text can use. The
// outermost value has depth 0, so a value at depth 64 is still read and one at 65 is refused.
constexpr int kMaxDepth = 64;

// Methods that read a construct start with the position on its first character and leave it just
// behind the last one. Skipping space between constructs is the caller's task.
class TJsonParser {
public:
    explicit TJsonParser(const std::string& text) : text_(text) {}

    TJsonValue Document() {
        skipSpace();
        TJsonValue value = parseValue(0);
        skipSpace();
        // A text holds exactly one value; anything but space behind it is an error.
        if (at_ != text_.size()) {
            fail("the end of the text after the value");
        }
        return value;
    }

private:
    // Lines are counted only when something fails, from the line feeds before the position, so
    // ordinary parsing pays nothing for it.
    [[noreturn]] void fail(const std::string& expected) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
            line += text_[i] == '\n';
        }
        throw EJsonError("line " + std::to_string(line) + ": expected " + expected);
    }

    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
            ++at_;
        }
    }

    bool take(char c) {
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }

    bool takeWord(const char* word) {
        const std::string w(word);
        // compare cuts the range off at the end of the text, so a word that is only partly there
        // does not match and nothing is consumed.
        if (text_.compare(at_, w.size(), w) == 0) {
            at_ += w.size();
            return true;
        }
        return false;
    }

    TJsonValue parseValue(int depth) {
        if (depth > kMaxDepth) {
            fail("at most " + std::to_string(kMaxDepth) + " levels of nesting");
        }
        if (at_ >= text_.size()) {
            fail("a value");
        }
        const char c = text_[at_];
        if (c == '{') {
            return parseObject(depth);
        }
        if (c == '[') {
            return parseArray(depth);
        }
        if (c == '"') {
            return TJsonValue::String(parseString());
        }
        // What follows the word is not looked at here. In "truex" the x stays unread, and the
        // caller refuses it when it looks for a comma, a bracket or the end.
        if (takeWord("true")) {
            return TJsonValue::Bool(true);
        }
        if (takeWord("false")) {
            return TJsonValue::Bool(false);
        }
        if (takeWord("null")) {
            return TJsonValue();
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            return parseNumber();
        }
        fail("a value");
    }

    TJsonValue parseObject(int depth) {
        ++at_;
        TJsonValue object = TJsonValue::Object();
        skipSpace();
        // The empty object is settled before the loop, because each round of the loop demands a
        // member. For the same reason a comma right before the closing brace is an error.
        if (take('}')) {
            return object;
        }
        for (;;) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') {
                fail("a member name in quotes");
            }
            std::string name = parseString();
            skipSpace();
            if (!take(':')) {
                fail("':' after the member name");
            }
            skipSpace();
            object.Set(name, parseValue(depth + 1));
            skipSpace();
            if (take('}')) {
                return object;
            }
            if (!take(',')) {
                fail("',' or '}'");
            }
        }
    }

    TJsonValue parseArray(int depth) {
        ++at_;
        TJsonValue array = TJsonValue::Array();
        skipSpace();
        // As with objects, the empty array is handled first; after a comma a value must follow, so
        // [1,] fails.
        if (take(']')) {
            return array;
        }
        for (;;) {
            skipSpace();
            array.Append(parseValue(depth + 1));
            skipSpace();
            if (take(']')) {
                return array;
            }
            if (!take(',')) {
                fail("',' or ']'");
            }
        }
    }

    // Reads exactly four digits in either case, the highest first: 00e9 gives 0xE9. The length is
    // checked once up front, so the loop can index freely.
    std::uint32_t hex4() {
        if (at_ + 4 > text_.size()) {
            fail("four hexadecimal digits");
        }
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<std::uint32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            } else {
                fail("four hexadecimal digits");
            }
        }
        return value;
    }

    std::string parseString() {
        ++at_;
        std::string out;
        for (;;) {
            if (at_ >= text_.size()) {
                fail("'\"' to end the string");
            }
            const char c = text_[at_];
            // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would
            // be negative and taken for control characters. They are copied as they stand.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("no control characters inside a string");
            }
            ++at_;
            if (c == '"') {
                return out;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) {
                fail("an escape after '\\'");
            }
            const char e = text_[at_++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                std::uint32_t code = hex4();
                // Characters beyond 0xFFFF come as two escapes. For D83D and DE00 the sum is
                // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A first half with no escape after it,
                // or a second half on its own, falls to the branch below and fails.
                if (code >= 0xD800 && code < 0xDC00 && takeWord("\\u")) {
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low >= 0xE000) {
                        fail("the second half of a surrogate pair");
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code < 0xE000) {
                    fail("a whole surrogate pair");
                }
                AppendUtf8(out, static_cast<char32_t>(code));
                break;
            }
            default:
                fail("one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u");
            }
        }
    }

    TJsonValue parseNumber() {
        const std::size_t start = at_;
        take('-');
        // A leading zero stands alone, so nothing more is taken here. In "01" the 1 stays unread
        // and the caller refuses it.
        if (take('0')) {
        } else if (at_ < text_.size() && text_[at_] >= '1' && text_[at_] <= '9') {
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
        } else {
            fail("a digit");
        }
        if (take('.')) {
            if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
                fail("a digit after '.'");
            }
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
        }
        if (take('e') || take('E')) {
            // The sign is optional and at most one is taken; the minus is tried only when there
            // was no plus.
            if (!take('+')) {
                take('-');
            }
            if (at_ >= text_.size() || text_[at_] < '0' || text_[at_] > '9') {
                fail("a digit in the exponent");
            }
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
                ++at_;
            }
        }
        // strtod gets only the characters checked above, so forms it would also accept, such as
        // hexadecimal or "inf", cannot get in.
        const std::string number = text_.substr(start, at_ - start);
        const double value = std::strtod(number.c_str(), nullptr);
        // A number too large for a double, such as 1e999, comes back as infinity and is refused
        // here.
        if (!std::isfinite(value)) {
            fail("a number of a sensible size");
        }
        return TJsonValue::Number(value);
    }

    // Only a reference, so the text must outlive the parser.
    const std::string& text_;
    // The next character to read; it never goes beyond the size of the text, which takeWord relies
    // on, since compare throws for a start past the end.
    std::size_t at_ = 0;
};

void writeString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

// indent is that of the line the value starts on: its items go two spaces deeper, and the closing
// bracket returns to it. The opening bracket is not indented, as it follows a member name or an
// indent already written.
void writeValue(std::string& out, const TJsonValue& value, int indent) {
    const std::string inner(static_cast<std::size_t>(indent + 2), ' ');
    const std::string outer(static_cast<std::size_t>(indent), ' ');
    switch (value.Kind()) {
    case TJsonValue::TKind::Null:
        out += "null";
        break;
    case TJsonValue::TKind::Bool:
        out += value.AsBool() ? "true" : "false";
        break;
    case TJsonValue::TKind::Number: {
        const double n = value.AsNumber();
        // Whole numbers are written without point or exponent, 3.0 as 3. The limit keeps the value
        // well inside the range of long long, where the cast is exact.
        if (n == std::floor(n) && std::fabs(n) < 1e15) {
            out += std::to_string(static_cast<long long>(n));
        } else {
            char text[32];
            // Seventeen significant digits are enough to read the same double back, at the price
            // of forms like 0.10000000000000001 for 0.1.
            std::snprintf(text, sizeof text, "%.17g", n);
            out += text;
        }
        break;
    }
    case TJsonValue::TKind::String:
        writeString(out, value.AsString());
        break;
    case TJsonValue::TKind::Array:
        if (value.Items().empty()) {
            out += "[]";
            break;
        }
        out += "[\n";
        for (std::size_t i = 0; i < value.Items().size(); ++i) {
            out += inner;
            writeValue(out, value.Items()[i], indent + 2);
            // A comma follows each item but the last, as the parser accepts none before a closing
            // bracket.
            out += i + 1 < value.Items().size() ? ",\n" : "\n";
        }
        out += outer + "]";
        break;
    case TJsonValue::TKind::Object:
        if (value.Members().empty()) {
            out += "{}";
            break;
        }
        out += "{\n";
        for (std::size_t i = 0; i < value.Members().size(); ++i) {
            out += inner;
            writeString(out, value.Members()[i].first);
            out += ": ";
            writeValue(out, value.Members()[i].second, indent + 2);
            out += i + 1 < value.Members().size() ? ",\n" : "\n";
        }
        out += outer + "}";
        break;
    }
}

}  // namespace

// Throws EJsonError when the text is not valid. The parser is a temporary that lives for this one
// call, so its reference to the text stays good.
TJsonValue ParseJson(const std::string& text) { return TJsonParser(text).Document(); }

// Ends with a line feed, which ParseJson skips as trailing space.
std::string WriteJson(const TJsonValue& value) {
    std::string out;
    writeValue(out, value, 0);
    return out + "\n";
}

}  // namespace kerravel
