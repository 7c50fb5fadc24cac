#pragma once
// Reads the JSON a user hands Kerravel (a recipe) into nlohmann's values, within limits, and says
// where the text stops making sense.

#include <string>

#include <nlohmann/json.hpp>

#include "lec_errors.h"

namespace kerravel {

// A file's JSON that does not parse: the message names the line and what was expected.
class EJsonError : public EKerravelError {
public:
    using EKerravelError::EKerravelError;
};

// Parses the whole text as one JSON value, members in their written order; nesting beyond 64
// levels, a member given twice and text in strings that is not UTF-8 are refused.
[[nodiscard]] nlohmann::ordered_json ParseJson(const std::string& text);

}  // namespace kerravel
