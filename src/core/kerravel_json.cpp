/*
 * Reads JSON text into a tree of TJsonValue and writes such a tree back as indented text. The
 * parser keeps one position, at_, which moves only forward: each parse method starts with at_ on
 * the first character of its piece and leaves it just past the last, so the methods can call one
 * another through parseValue. Text that breaks the grammar ends in an EJsonError, so a caller
 * never gets half a tree. Writing recurses in the same way, appending to one string.
 * Utf8SequenceLength serves both directions: the parser refuses malformed bytes by it, and
 * JsonQuoted replaces them.
 */
#include "kerravel_json.h"

#include "kerravel_cp1252.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace kerravel {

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

// Compares names one by one in member order and does not check the kind first. The pointer leads
// into members_, so a later Set that adds a member can leave it dangling.
const TJsonValue* TJsonValue::Find(const std::string& name) const {
    for (const auto& [key, value] : members_) {
        if (key == name) {
            return &value;
        }
    }
    return nullptr;
}

// A name already present keeps its place in the order and only its value changes; a new name goes
// to the end, which is what keeps the written order.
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

constexpr int kMaxDepth = 64;

class TJsonParser {
public:
    // Only a reference to the text is kept, so the text must outlive the parser.
    explicit TJsonParser(const std::string& text) : text_(text) {}

    // Meant to run once per parser, since at_ starts at 0 and is not set back afterwards.
    TJsonValue Document() {
        // Some editors begin a UTF-8 file with a byte-order mark.
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            at_ = 3;
        }
        skipSpace();
        TJsonValue value = parseValue(0);
        skipSpace();
        // One text holds one value: in "1 2" the position stops at 2 while the size is 3, so the
        // text is refused.
        if (at_ != text_.size()) {
            fail("the end of the text after the value");
        }
        return value;
    }

private:
    // Names the line at_ stands on, so a caller must fail before moving on to other text. Lines
    // are counted only here, which spares the parsing itself any bookkeeping.
    [[noreturn]] void fail(const std::string& expected) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < at_ && i < text_.size(); ++i) {
            line += text_[i] == '\n';
        }
        throw EJsonError("line " + std::to_string(line) + ": expected " + expected);
    }

    // "line 3, column 5" of a place in the text, columns counted in bytes from 1.
    [[nodiscard]] std::string where(std::size_t at) const {
        std::size_t line = 1;
        std::size_t column = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            if (text_[i] == '\n') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(column);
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

    // Near the end compare sees only the characters that are left, so a cut-off word is simply
    // unequal. What follows the word is not looked at: "trueish" yields true, and the caller then
    // refuses "ish".
    bool takeWord(const char* word) {
        const std::string w(word);
        if (text_.compare(at_, w.size(), w) == 0) {
            at_ += w.size();
            return true;
        }
        return false;
    }

    // Callers skip white space first. The outermost value has depth 0, so a value inside 64
    // containers is still read and one inside 65 is refused; the limit also bounds the recursion,
    // and with it the use of the stack.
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
        // The empty object is settled before the loop, because the loop demands a name on each
        // round. That is also why a comma before the closing brace is refused.
        if (take('}')) {
            return object;
        }
        // A second member of one name would silently win over the first.
        std::unordered_map<std::string, std::size_t> seen;
        for (;;) {
            skipSpace();
            if (at_ >= text_.size() || text_[at_] != '"') {
                fail("a member name in quotes");
            }
            // Remembered before parseString moves at_, so that the message can point at the
            // opening quote.
            const std::size_t start = at_;
            std::string name = parseString();
            const auto [first, added] = seen.emplace(name, start);
            if (!added) {
                throw EJsonError(where(start) + ": the member " + JsonQuoted(name) + " is given twice, first at " +
                                 where(first->second));
            }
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
        if (take(']')) {
            return array;
        }
        for (;;) {
            skipSpace();
            // After a comma a value must follow, so "[1,]" fails in parseValue at the bracket.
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

    // Reads exactly four digits, most significant first, and moves at_ past them. "00e9" gives 0,
    // 0, 0xE and then 0xE9.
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
            // Without the cast, bytes from 0x80 up would be negative where char is signed and
            // would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                fail("no control characters inside a string");
            }
            if (c != '"' && c != '\\') {
                // JSON is UTF-8; a malformed byte would come out of the writer replaced, another text.
                const std::size_t length = Utf8SequenceLength(text_, at_);
                if (length == 0) {
                    fail("UTF-8 text");
                }
                // The whole sequence is copied at once, so the loop never lands in the middle of a
                // character.
                out.append(text_, at_, length);
                at_ += length;
                continue;
            }
            ++at_;
            if (c == '"') {
                return out;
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
                if (code >= 0xD800 && code < 0xDC00 && takeWord("\\u")) {
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low >= 0xE000) {
                        fail("the second half of a surrogate pair");
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code < 0xE000) {
                    // Reached by a first half with no escape after it and by a second half that
                    // comes on its own.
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

    // The scan checks the JSON grammar before strtod sees the text, because strtod also accepts
    // forms JSON lacks, such as hexadecimal and "inf".
    TJsonValue parseNumber() {
        const std::size_t start = at_;
        take('-');
        // A leading zero stands alone: for "012" the number ends after the 0, and the caller then
        // refuses the 1.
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
        const std::string number = text_.substr(start, at_ - start);
        const double value = std::strtod(number.c_str(), nullptr);
        // A number too large for a double, such as 1e999, comes back from strtod as infinity and
        // is refused here.
        if (!std::isfinite(value)) {
            fail("a number of a sensible size");
        }
        return TJsonValue::Number(value);
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

void writeValue(std::string& out, const TJsonValue& value, int indent) {
    // The caller has already written the start of the line, so inner is for the items and outer
    // only for the closing bracket. In {"a": [1]} the array gets indent 2, its item stands at 4
    // and its "]" at 2.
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
        // Whole numbers below 1e15 are exact in a double and fit a long long, so 2.0 is written as
        // 2. Others get 17 significant digits, enough to read the same double back: 0.1 becomes
        // 0.10000000000000001.
        if (n == std::floor(n) && std::fabs(n) < 1e15) {
            out += std::to_string(static_cast<long long>(n));
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%.17g", n);
            out += text;
        }
        break;
    }
    case TJsonValue::TKind::String:
        out += JsonQuoted(value.AsString());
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
            out += JsonQuoted(value.Members()[i].first);
            out += ": ";
            writeValue(out, value.Members()[i].second, indent + 2);
            out += i + 1 < value.Members().size() ? ",\n" : "\n";
        }
        out += outer + "}";
        break;
    }
}

}  // namespace

TJsonValue ParseJson(const std::string& text) { return TJsonParser(text).Document(); }

std::size_t Utf8SequenceLength(const std::string& text, std::size_t at) {
    // Past the end a zero is read, which lies in no range for a following byte, so a sequence cut
    // off by the end gives 0. The start must be inside the text, as a zero there would count as a
    // one-byte character.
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
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, low, high) && follows(at + 2, 0x80, 0xBF) && follows(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    // Left over are following bytes without a lead, 0xC0 and 0xC1, which could only start overlong
    // forms, and 0xF5 and above.
    return 0;
}

std::string JsonQuoted(const std::string& text) {
    static const char* const digits = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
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
                    // The position is already past the sequence, so the step at the end of the
                    // loop must be skipped.
                    continue;
                } else if (length == 0) {
                    // Only one byte is passed over, so the next is judged afresh: 0xE2 0x82 before
                    // an "x" gives two escapes and then the x.
                    out += "\\ufffd";
                } else {
                    out += c;
                }
        }
        ++at;
    }
    return out + '"';
}

std::string WriteJson(const TJsonValue& value) {
    std::string out;
    writeValue(out, value, 0);
    return out + "\n";
}

}  // namespace kerravel
