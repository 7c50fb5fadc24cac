#pragma once
// The JSON Kerravel describes its work in. nlohmann/json reads it, through its events, into a
// value of bounded depth, and the refusals keep saying where the text stopped making sense.

#include <string>
#include <utility>
#include <vector>

#include "lec_errors.h"

namespace kerravel {

class TJsonValue {
public:
    enum class TKind { Null, Bool, Number, String, Array, Object };
    using TMembers = std::vector<std::pair<std::string, TJsonValue>>;  // in the written order

    TJsonValue() = default;
    static TJsonValue Bool(bool value);
    static TJsonValue Number(double value);
    static TJsonValue String(std::string value);
    static TJsonValue Array();
    static TJsonValue Object();

    [[nodiscard]] TKind Kind() const { return kind_; }
    [[nodiscard]] bool IsNull() const { return kind_ == TKind::Null; }
    [[nodiscard]] bool AsBool() const { return bool_; }
    [[nodiscard]] double AsNumber() const { return number_; }
    [[nodiscard]] const std::string& AsString() const { return string_; }
    [[nodiscard]] const std::vector<TJsonValue>& Items() const { return items_; }
    [[nodiscard]] const TMembers& Members() const { return members_; }
    // The member of that name, or none.
    [[nodiscard]] const TJsonValue* Find(const std::string& name) const;

    void Append(TJsonValue value) { items_.push_back(std::move(value)); }
    void Set(const std::string& name, TJsonValue value);

private:
    TKind kind_ = TKind::Null;
    bool bool_ = false;
    double number_ = 0;
    std::string string_;
    std::vector<TJsonValue> items_;
    TMembers members_;
};

// A file's JSON that does not parse: the message names the line and what was expected.
class EJsonError : public EKerravelError {
public:
    using EKerravelError::EKerravelError;
};

// Parses the whole text as one JSON value; nesting beyond 64 levels is refused.
[[nodiscard]] TJsonValue ParseJson(const std::string& text);
// Two-space indented, members in their order, a line end at the end.
[[nodiscard]] std::string WriteJson(const TJsonValue& value);
// The text as a JSON string in quotes. Names from disk need not be UTF-8: each byte that does not
// belong to a well-formed UTF-8 sequence is written as \ufffd, so the output is always valid JSON
// and UTF-8, and reading it back and writing it again gives the same value.
[[nodiscard]] std::string JsonQuoted(const std::string& text);
// The length of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none.
[[nodiscard]] std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

}  // namespace kerravel
