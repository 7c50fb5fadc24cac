#include <gtest/gtest.h>

#include <string>

#include "kerravel_json.h"

namespace kerravel {
namespace {

// The places the reader finds without being told: a member name found back over its escapes, the
// line of a value nested too deep, and the line of a mistake inside a string or number.
TEST(JsonPlaces, EachRefusalNamesTheLineItHasAlwaysNamed) {
    struct Case {
        std::string Text;
        const char* Message;
    };
    const Case cases[] = {
        {"{\"a\\\\\": 1, \"b\\\"\": 2,\n \"a\\\\\": 3}",
         "line 2, column 2: the member \"a\\\\\" is given twice, first at line 1, column 2"},
        {std::string(65, '[') + "\n1" + std::string(65, ']'), "line 2: expected at most 64 levels of nesting"},
        {std::string(65, '[') + "\nx", "line 2: expected at most 64 levels of nesting"},
        {"[\"\\u12\n\"]", "line 2: expected four hexadecimal digits"},
        {"[\"\\u1\n", "line 1: expected four hexadecimal digits"},
        {"\"\\\n\"", "line 2: expected one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u"},
        {"\"\\", "line 1: expected an escape after '\\'"},
        {"\"\\ud800\\u0041\"", "line 1: expected the second half of a surrogate pair"},
        {"\"\\udc00\"", "line 1: expected a whole surrogate pair"},
        {"[1,\n]", "line 2: expected a value"},
        {"{\"a\": 1 x}", "line 1: expected ',' or '}'"},
        {"{\"a\" -}", "line 1: expected ':' after the member name"},
        {"[1e\n]", "line 1: expected a digit in the exponent"},
        {"\xEF\n", "line 1: expected a value"},
    };
    for (const Case& c : cases) {
        try {
            (void)ParseJson(c.Text);
            ADD_FAILURE() << "parsed: " << c.Text;
        } catch (const EJsonError& error) {
            EXPECT_EQ(std::string(error.what()), c.Message) << c.Text;
        }
    }
}

TEST(JsonPlaces, SixtyFiveEmptyLevelsStillRead) {
    const TJsonValue value = ParseJson(std::string(65, '[') + std::string(65, ']'));
    EXPECT_EQ(value.Kind(), TJsonValue::TKind::Array);
}

}  // namespace
}  // namespace kerravel
