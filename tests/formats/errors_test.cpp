// Message helpers: how much of a file's content a message may quote.

#include <gtest/gtest.h>

#include <string>

#include "lec_errors.h"

namespace kerravel {
namespace {

TEST(QuoteFileText, QuotesAtMostFortyCharactersAndMarksTheCut) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::string Quoted;
    };
    const std::string forty(40, 'a');
    const std::string euro = "\xE2\x82\xAC";     // three bytes, one character
    const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes, one character
    std::string euros;
    for (int i = 0; i < 41; ++i) {
        euros += euro;
    }
    const TCase cases[] = {
        {"Empty", "", "''"},
        {"Short", "x y", "'x y'"},
        {"ExactlyForty", forty, "'" + forty + "'"},
        {"FortyOne", forty + "b", "'" + forty + "...'"},
        {"Huge", std::string(16u << 20, 'z'), "'" + std::string(40, 'z') + "...'"},
        {"ControlCharactersCount", std::string(40, '\n') + "\r", "'" + std::string(40, '\n') + "...'"},
        {"MultiByteCharactersCountOnce", euros, "'" + euros.substr(0, 40 * 3) + "...'"},
        {"NeverCutsInsideACharacter", std::string(39, 'a') + clef + "b", "'" + std::string(39, 'a') + clef + "...'"},
        // Bytes that are no UTF-8 (Latin-1 text) count one each.
        {"StrayBytesCountOne", std::string(41, '\xE9'), "'" + std::string(40, '\xE9') + "...'"},
        {"TruncatedSequenceAtTheEnd", std::string(39, 'a') + "\xE2\x82", "'" + std::string(39, 'a') + "\xE2...'"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(QuoteFileText(c.Text), c.Quoted) << c.Name;
    }
}

}  // namespace
}  // namespace kerravel
