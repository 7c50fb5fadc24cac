#include "kerravel_json_reader.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <unordered_map>
#include <vector>

#include "kerravel_json_layout.h"

namespace kerravel {

namespace {

constexpr std::size_t kMaxDepth = 64;

// Counts the bytes the parser has taken, so that an event can be placed in the text: nlohmann's
// events carry no position.
class TCountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TCountingIterator(const char* at, std::size_t* taken) : at_(at), taken_(taken) {}
    reference operator*() const { return *at_; }
    TCountingIterator& operator++() {
        ++at_;
        ++*taken_;
        return *this;
    }
    TCountingIterator operator++(int) {
        TCountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const TCountingIterator& other) const { return at_ == other.at_; }
    bool operator!=(const TCountingIterator& other) const { return at_ != other.at_; }

private:
    const char* at_;
    std::size_t* taken_;
};

// Builds the value from nlohmann's events and words every refusal the way Kerravel always has:
// "line L: expected ...", the line of the place where the text stops making sense.
class TJsonBuilder {
public:
    using TJson = nlohmann::ordered_json;

    explicit TJsonBuilder(const std::string& text) : text_(text) {}

    TJson Document() {
        const TCountingIterator first(text_.data(), &taken_);
        const TCountingIterator last(text_.data() + text_.size(), &taken_);
        TJson::sax_parse(first, last, this);
        return std::move(result_);
    }

    bool null() { return scalar(TJson()); }
    bool boolean(bool value) { return scalar(TJson(value)); }
    bool number_integer(TJson::number_integer_t value) { return scalar(TJson(value)); }
    bool number_unsigned(TJson::number_unsigned_t value) { return scalar(TJson(value)); }
    bool number_float(TJson::number_float_t value, const std::string&) { return scalar(TJson(value)); }
    bool string(std::string& value) { return scalar(TJson(std::move(value))); }
    bool binary(TJson::binary_t&) { return false; }  // text JSON has none

    bool start_object(std::size_t) { return open(TJson::object()); }
    bool start_array(std::size_t) { return open(TJson::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(std::string& name) {
        // The closing quote was the last byte taken; its string began at the quote no backslash escapes.
        std::size_t start = taken_ - 1;
        while (start > 0) {
            --start;
            std::size_t backslashes = 0;
            while (backslashes < start && text_[start - 1 - backslashes] == '\\') {
                ++backslashes;
            }
            if (text_[start] == '"' && backslashes % 2 == 0) {
                break;
            }
        }
        // A second member of one name would silently win over the first.
        const auto [first, added] = open_.back().Seen.emplace(name, start);
        if (!added) {
            throw EJsonError(where(start) + ": the member " + JsonQuoted(name) + " is given twice, first at " +
                             where(first->second));
        }
        open_.back().Key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t byte, const std::string& token, const nlohmann::detail::exception& error) {
        // nlohmann counts the bytes taken from 1; the last one, or the end, is where it stopped.
        const std::size_t last = byte - 1;
        const std::string what = error.what();
        const auto context = [&](const char* name) {
            return what.find(std::string("while parsing ") + name + " -") != std::string::npos;
        };
        if (error.id == 406) {
            failValue("a number of a sensible size", last);
        }
        if (what.size() >= 23 && what.compare(what.size() - 23, 23, "; expected end of input") == 0) {
            fail("the end of the text after the value", last);
        }
        const bool inKey = context("object key");
        if (context("object separator")) {
            fail("':' after the member name", last);
        }
        if (context("object")) {
            fail("',' or '}'", last);
        }
        if (context("array")) {
            fail("',' or ']'", last);
        }
        if (inKey && (token.empty() || token[0] != '"')) {
            fail("a member name in quotes", last);
        }
        if (!inKey && open_.size() > kMaxDepth) {
            fail(tooDeep(), last);
        }
        const auto says = [&](const char* message) { return what.find(std::string("- ") + message) != std::string::npos; };
        if (says("invalid string: missing closing quote")) {
            fail("'\"' to end the string", last);
        }
        if (says("invalid string: control character")) {
            fail("no control characters inside a string", last);
        }
        if (says("invalid string: ill-formed UTF-8 byte")) {
            fail("UTF-8 text", last);
        }
        if (says("invalid string: forbidden character after backslash")) {
            if (last >= text_.size()) {
                fail("an escape after '\\'", last);
            }
            fail("one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u", last + 1);
        }
        if (says("invalid string: '\\u' must be followed by 4 hex digits")) {
            // Four digits that are not all there are missed where they begin, a wrong one after it.
            std::size_t digits = last;
            while (digits > 0 && text_[digits - 1] != 'u') {
                --digits;
            }
            fail("four hexadecimal digits", digits + 4 > text_.size() ? digits : last + 1);
        }
        if (says("invalid string: surrogate U+D800..U+DBFF must be followed")) {
            // The last byte taken ends a second \uXXXX that is no low half, or is whatever came instead.
            const bool secondHalf = last >= 5 && last < text_.size() && text_.compare(last - 5, 2, "\\u") == 0;
            fail(secondHalf ? "the second half of a surrogate pair" : "a whole surrogate pair", last);
        }
        if (says("invalid string: surrogate U+DC00..U+DFFF must follow")) {
            fail("a whole surrogate pair", last);
        }
        if (says("invalid number; expected digit after '-'")) {
            fail("a digit", last);
        }
        if (says("invalid number; expected digit after '.'")) {
            fail("a digit after '.'", last);
        }
        if (says("invalid number") && what.find("exponent") != std::string::npos) {
            fail("a digit in the exponent", last);
        }
        if (inKey) {
            fail("a member name in quotes", last);
        }
        if (says("invalid BOM")) {
            fail("a value", 0);
        }
        fail("a value", last);
    }

private:
    struct TOpen {
        TJson Value;
        std::string Key;
        std::unordered_map<std::string, std::size_t> Seen;
    };

    [[noreturn]] void fail(const std::string& expected, std::size_t at) const {
        std::size_t line = 1;
        for (std::size_t i = 0; i < at && i < text_.size(); ++i) {
            line += text_[i] == '\n';
        }
        throw EJsonError("line " + std::to_string(line) + ": expected " + expected);
    }

    // Too deep is said before anything else about the value.
    [[noreturn]] void failValue(const std::string& expected, std::size_t at) const {
        fail(open_.size() > kMaxDepth ? tooDeep() : expected, at);
    }

    [[nodiscard]] static std::string tooDeep() { return "at most " + std::to_string(kMaxDepth) + " levels of nesting"; }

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

    // The last byte taken is the value's own or the one after a number, on the value's line either way.
    void checkDepth() const {
        if (open_.size() > kMaxDepth) {
            fail(tooDeep(), taken_ - 1);
        }
    }

    bool scalar(TJson value) {
        checkDepth();
        place(std::move(value));
        return true;
    }

    bool open(TJson value) {
        checkDepth();
        open_.push_back(TOpen{std::move(value), {}, {}});
        return true;
    }

    bool close() {
        TJson value = std::move(open_.back().Value);
        open_.pop_back();
        place(std::move(value));
        return true;
    }

    void place(TJson value) {
        if (open_.empty()) {
            result_ = std::move(value);
        } else if (open_.back().Value.is_array()) {
            open_.back().Value.push_back(std::move(value));
        } else {
            // key() refused a second member of the name, so none need be looked for.
            open_.back().Value.get_ref<TJson::object_t&>().emplace_back(std::move(open_.back().Key), std::move(value));
        }
    }

    const std::string& text_;
    std::size_t taken_ = 0;
    std::vector<TOpen> open_;
    TJson result_;
};

}  // namespace

nlohmann::ordered_json ParseJson(const std::string& text) { return TJsonBuilder(text).Document(); }

}  // namespace kerravel
