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
    EXPECT_EQ(value.Find("missing"), nullptr);
    // Written again, the text reads back to the same value and the same text.
    const std::string written = WriteJson(value);
    EXPECT_EQ(WriteJson(ParseJson(written)), written);
    EXPECT_NE(written.find("\"n\": -12.5"), std::string::npos) << written;
    EXPECT_NE(written.find("\"whole\": 300"), std::string::npos) << written;
}

TEST(Json, SaysOnWhichLineTheTextStopsMakingSense) {
    struct Case {
        std::string Text;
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
        {"\n\"caf\xE9\"", "line 2: expected UTF-8 text"},
        {"\"\xC0\x80\"", "line 1: expected UTF-8 text"},      // an overlong zero
        {"\"\xED\xA0\x80\"", "line 1: expected UTF-8 text"},  // a surrogate
        {"\"\xF4\x90\x80\x80\"", "line 1: expected UTF-8 text"},  // past U+10FFFF
        {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "line 1: expected a value"},  // one mark only
        {" \xEF\xBB\xBF{}", "line 1: expected a value"},           // and only at the start
        {"{\n  \"a\": 1,\n  \"b\": {\"a\": 2},\n  \"a\": 3\n}",
         "line 4, column 3: the member \"a\" is given twice, first at line 2, column 3"},
        {"[{\"x\\u0000\": 1, \"x\\u0000\": 2}]",
         "line 1, column 17: the member \"x\\u0000\" is given twice, first at line 1, column 3"},
        // The places found without being told: a member name found back over its escapes, the line
        // of a value nested too deep, and the line of a mistake inside a string or number.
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

TEST(Json, AByteOrderMarkAtTheStartIsSkipped) {
    const TJsonValue value = ParseJson("\xEF\xBB\xBF{\"a\": \"\xEF\xBB\xBF\"}");
    EXPECT_EQ(value.Find("a")->AsString(), "\xEF\xBB\xBF") << "a mark inside a string is text";
    EXPECT_EQ(ParseJson("\xEF\xBB\xBF 7").AsNumber(), 7);
}

// Names from disk need not be UTF-8; what is written of them is, and reads back the same.
TEST(Json, MalformedUtf8IsWrittenAsReplacementCharacters) {
    struct Case {
        std::string Text;
        std::string Written;
    };
    const Case cases[] = {
        {"caf\xE9.sft", "\"caf\\ufffd.sft\""},
        {"\xC3\xA9 \xF0\x9F\x98\x80", "\"\xC3\xA9 \xF0\x9F\x98\x80\""},   // well-formed: as it is
        {"\xC3", "\"\\ufffd\""},                                            // cut short at the end
        {"\xE2\x82x", "\"\\ufffd\\ufffdx\""},                              // cut short inside
        {"\xC0\xAF\xED\xA0\x80", "\"\\ufffd\\ufffd\\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
        {"\xFF\x01", "\"\\ufffd\\u0001\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonQuoted(c.Text), c.Written) << c.Text;
        TJsonValue object = TJsonValue::Object();
        object.Set(c.Text, TJsonValue::String(c.Text));
        const std::string written = WriteJson(object);
        const TJsonValue back = ParseJson(written);
        ASSERT_EQ(back.Members().size(), 1u);
        EXPECT_EQ(JsonQuoted(back.Members()[0].first), JsonQuoted(back.Members()[0].second.AsString()));
        EXPECT_EQ(WriteJson(ParseJson(WriteJson(back))), WriteJson(back)) << "not the same once read back";
        for (std::size_t at = 0; at < written.size(); at += Utf8SequenceLength(written, at)) {
            ASSERT_NE(Utf8SequenceLength(written, at), 0u) << "not UTF-8 at byte " << at << ": " << written;
        }
    }
}

TEST(Json, DeepNestingIsRefusedNotFollowed) {
    EXPECT_NO_THROW((void)ParseJson(std::string(64, '[') + std::string(64, ']')));
    EXPECT_THROW((void)ParseJson(std::string(100000, '[')), EJsonError);
}

}  // namespace
}  // namespace kerravel
