/*
 * Reads JSON text into a value tree and writes it back, checking member access, escapes and stable
 * output. The other tests feed in text that must be refused and compare the error with its line,
 * or only that it is thrown for deep nesting.
 */
#include <gtest/gtest.h>

#include <string>

#include "kerravel_json.h"

namespace kerravel {
namespace {

TEST(Json, ReadsEveryKindAndWritesItBackTheSame) {
    const std::string text =
        "{\n  \"name\": \"caf\\u00e9 \\\"x\\\" \\ud83d\\ude00\",\n  \"n\": -12.5,\n  \"whole\": 300,\n"
        "  \"yes\": true,\n  \"no\": false,\n  \"none\": null,\n  \"list\": [\n    1,\n    [],\n    {}\n  ]\n}\n";
    const TJsonValue value = ParseJson(text);
    ASSERT_EQ(value.Kind(), TJsonValue::TKind::Object);
    EXPECT_EQ(value.Find("name")->AsString(), "caf\xC3\xA9 \"x\" \xF0\x9F\x98\x80");
    EXPECT_EQ(value.Find("n")->AsNumber(), -12.5);
    EXPECT_EQ(value.Find("whole")->AsNumber(), 300);
    EXPECT_TRUE(value.Find("yes")->AsBool());
    EXPECT_FALSE(value.Find("no")->AsBool());
    EXPECT_TRUE(value.Find("none")->IsNull());
    EXPECT_EQ(value.Find("list")->Items().size(), 3u);
    // A missing member gives a null pointer, which is distinct from a member that holds null.
    EXPECT_EQ(value.Find("missing"), nullptr);
    // Written again, the text reads back to the same value and the same text.
    const std::string written = WriteJson(value);
    EXPECT_EQ(WriteJson(ParseJson(written)), written);
    EXPECT_NE(written.find("\"n\": -12.5"), std::string::npos) << written;
    EXPECT_NE(written.find("\"whole\": 300"), std::string::npos) << written;
}

TEST(Json, SaysOnWhichLineTheTextStopsMakingSense) {
    struct Case {
        const char* Text;
        const char* Message;
    };
    const Case cases[] = {
        {"", "line 1: expected a value"},
        {"{\n\"a\": 1,\n}", "line 3: expected a member name in quotes"},
        {"{\"a\" 1}", "line 1: expected ':' after the member name"},
        {"[1 2]", "line 1: expected ',' or ']'"},
        {"\"open", "line 1: expected '\"' to end the string"},
        {"\"a\nb\"", "line 1: expected no control characters inside a string"},
        {"\"\\x\"", "line 1: expected one of \\\" \\\\ \\/ \\b \\f \\n \\r \\t \\u"},
        {"\"\\ud800\"", "line 1: expected a whole surrogate pair"},
        {"01", "line 1: expected the end of the text after the value"},
        {"1e999", "line 1: expected a number of a sensible size"},
        {"-", "line 1: expected a digit"},
        {"1.", "line 1: expected a digit after '.'"},
        {"tru", "line 1: expected a value"},
        {"{} {}", "line 1: expected the end of the text after the value"},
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

TEST(Json, DeepNestingIsRefusedNotFollowed) {
    // 64 levels have to work and 100000 have to be refused; where between them the limit lies is
    // not fixed here.
    EXPECT_NO_THROW((void)ParseJson(std::string(64, '[') + std::string(64, ']')));
    EXPECT_THROW((void)ParseJson(std::string(100000, '[')), EJsonError);
}

}  // namespace
}  // namespace kerravel
