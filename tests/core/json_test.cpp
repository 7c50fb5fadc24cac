#include <gtest/gtest.h>

#include <string>

#include "kerravel_json_layout.h"
#include "kerravel_json_reader.h"

namespace kerravel {
namespace {

TEST(Json, ReadsEveryKindAndWritesItBackTheSame) {
    const std::string text =
        "{\n  \"name\": \"caf\\u00e9 \\\"x\\\" \\ud83d\\ude00\",\n  \"n\": -12.5,\n  \"whole\": 300,\n"
        "  \"yes\": true,\n  \"no\": false,\n  \"none\": null,\n  \"list\": [\n    1,\n    [],\n    {}\n  ]\n}\n";
    const nlohmann::ordered_json value = ParseJson(text);
    ASSERT_TRUE(value.is_object());
    EXPECT_EQ(value.at("name"), "caf\xC3\xA9 \"x\" \xF0\x9F\x98\x80");
    EXPECT_EQ(value.at("n"), -12.5);
    EXPECT_EQ(value.at("whole"), 300);
    EXPECT_TRUE(value.at("yes").get<bool>());
    EXPECT_FALSE(value.at("no").get<bool>());
    EXPECT_TRUE(value.at("none").is_null());
    EXPECT_EQ(value.at("list").size(), 3u);
    EXPECT_FALSE(value.contains("missing"));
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
    const nlohmann::ordered_json value = ParseJson("\xEF\xBB\xBF{\"a\": \"\xEF\xBB\xBF\"}");
    EXPECT_EQ(value.at("a"), "\xEF\xBB\xBF") << "a mark inside a string is text";
    EXPECT_EQ(ParseJson("\xEF\xBB\xBF 7"), 7);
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
        // One for each byte, where nlohmann's replace handler writes one for the whole cut-short
        // sequence, and DEL escaped, which nlohmann leaves as it is.
        {"\xF0\x9F\x98!", "\"\\ufffd\\ufffd\\ufffd!\""},
        {"a\x7F", "\"a\\u007f\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JsonQuoted(c.Text), c.Written) << c.Text;
        const nlohmann::ordered_json object = {{c.Text, c.Text}};
        const std::string written = WriteJson(object);
        const nlohmann::ordered_json back = ParseJson(written);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(JsonQuoted(back.begin().key()), JsonQuoted(back.begin()->get<std::string>()));
        EXPECT_EQ(WriteJson(ParseJson(WriteJson(back))), WriteJson(back)) << "not the same once read back";
        for (std::size_t at = 0; at < written.size(); at += Utf8SequenceLength(written, at)) {
            ASSERT_NE(Utf8SequenceLength(written, at), 0u) << "not UTF-8 at byte " << at << ": " << written;
        }
    }
}

// Recipes one item a line; the tool's outputs on one line, or one item a line for a list of fonts.
TEST(Json, IsLaidOutIndentedOrOnOneLine) {
    using TJson = nlohmann::ordered_json;
    struct Case {
        TJson Value;
        std::string Indented;
        std::string Line;
    };
    const Case cases[] = {
        {TJson{{"b", 1}, {"a", TJson::array()}, {"o", TJson::object()}, {"l", {1, TJson{{"x", nullptr}}}}},
         "{\n  \"b\": 1,\n  \"a\": [],\n  \"o\": {},\n  \"l\": [\n    1,\n    {\n      \"x\": null\n    }\n  ]\n}\n",
         "{\"b\": 1, \"a\": [], \"o\": {}, \"l\": [1, {\"x\": null}]}"},
        // Whole numbers as integers whatever their kind; others as nlohmann writes them.
        {TJson::array({12.0, -3, -0.0, 2.5, 1e20, 18446744073709551615u, true, false, "t"}),
         "[\n  12,\n  -3,\n  0,\n  2.5,\n  1e+20,\n  18446744073709551615,\n  true,\n  false,\n  \"t\"\n]\n",
         "[12, -3, 0, 2.5, 1e+20, 18446744073709551615, true, false, \"t\"]"},
        {TJson(), "null\n", "null"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WriteJson(c.Value), c.Indented);
        EXPECT_EQ(JsonLine(c.Value), c.Line);
    }
    const TJson fonts = {{"fonts", TJson::array({TJson{{"file", "a"}}, TJson{{"file", "b"}, {"codes", {1, 2}}}})},
                         {"inner", TJson{{"fonts", {3}}}},
                         {"failed", 0}};
    EXPECT_EQ(JsonLine(fonts, "fonts"),
              "{\"fonts\": [\n  {\"file\": \"a\"},\n  {\"file\": \"b\", \"codes\": [1, 2]}\n], \"inner\": {\"fonts\": [3]}, "
              "\"failed\": 0}");
    EXPECT_EQ(JsonLine(TJson{{"fonts", TJson::array()}, {"failed", 0}}, "fonts"), "{\"fonts\": [], \"failed\": 0}");
}

TEST(Json, DeepNestingIsRefusedNotFollowed) {
    // 64 levels have to work and 100000 have to be refused; where between them the limit lies is
    // not fixed here.
    EXPECT_NO_THROW((void)ParseJson(std::string(64, '[') + std::string(64, ']')));
    EXPECT_THROW((void)ParseJson(std::string(100000, '[')), EJsonError);
}

}  // namespace
}  // namespace kerravel
