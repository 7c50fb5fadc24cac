#pragma once
// How Kerravel lays nlohmann's JSON values out as text. nlohmann's dump writes either one item a
// line or no spaces at all, and its string writer puts one raw U+FFFD for a run of stray bytes (or
// escapes every character past ASCII) and leaves DEL as it is; what Kerravel writes keeps its
// bytes: one line with spaces after separators for the tool's outputs, and each stray byte and DEL
// escaped on its own.

#include <cstddef>
#include <string>

#include <nlohmann/json.hpp>

namespace kerravel {

// Two-space indented, one item a line, members in their order, a line end at the end: a recipe.
[[nodiscard]] std::string WriteJson(const nlohmann::ordered_json& value);
// All on one line, ", " between items and ": " after a name, no line end: what the tool prints.
// The items of the top-level list member `listByLines`, when one is named, go one a line.
[[nodiscard]] std::string JsonLine(const nlohmann::ordered_json& value, const std::string& listByLines = {});

// The text as a JSON string in quotes. Names from disk need not be UTF-8: each byte that does not
// belong to a well-formed UTF-8 sequence is written as \ufffd, so the output is always valid JSON
// and UTF-8, and reading it back and writing it again gives the same value.
[[nodiscard]] std::string JsonQuoted(const std::string& text);
// The length of the well-formed UTF-8 sequence starting at `at`, or 0 when there is none.
[[nodiscard]] std::size_t Utf8SequenceLength(const std::string& text, std::size_t at);

}  // namespace kerravel
