/*
 * Checks how text is split into lines, whether it comes from a string or from a file. The table
 * cases drain both kinds of source through allLines and expect the same lines from each. The tests
 * after them cover the other ways to take a line, NextShort and Skip, and the kMaxLine limit. A
 * TTextLines carries its position and line number from call to call, and under AsTheFirst also the
 * kind of line end it met first, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "kerravel_text_lines.h"
#include "lec_test_support.h"

using kerravel::TFileReader;
using kerravel::TTextLines;
using kerravel::testing::TBytes;
using kerravel::testing::TTempDir;

namespace {

using TEnds = TTextLines::TLineEnds;

struct TLinesCase {
    const char* Name;
    std::string Text;
    TEnds Ends;
    // When true, byte 0x1A ends the text and what follows it is dropped; when false it is an
    // ordinary character.
    bool CtrlZEnds;
    std::vector<std::string> Lines;
};

// Found by gtest through argument-dependent lookup; without it a failure would print the raw bytes
// of the struct.
void PrintTo(const TLinesCase& c, std::ostream* os) { *os << c.Name; }

// Takes the reader by reference, so the caller can go on to test what happens past the end. A line
// that is given up makes value() throw, which fails the test.
std::vector<std::string> allLines(TTextLines& lines) {
    std::vector<std::string> read;
    while (!lines.AtEnd()) {
        read.push_back(lines.Next().value());
        // The number is that of the line just read, counted from 1. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_EQ(lines.LineNumber(), static_cast<int>(read.size()));
    }
    return read;
}

// `before` bytes of 'a', so that what follows starts at that offset of the file.
std::string after(std::size_t before, const std::string& text) { return std::string(before, 'a') + text; }

// Under AsTheFirst, a first end of CR or CR LF makes a lone LF text, and a first end of LF makes a
// lone CR text, while CR LF ends a line either way. In the chunk cases 4095 bytes come first
// ("x\n" and 4093 more make the same), so the CR is the last byte of one chunk and the byte after
// it opens the next.
const TLinesCase kCases[] = {
    {"Empty", "", TEnds::Any, false, {}},
    {"OneLineWithoutEnd", "abc", TEnds::Any, false, {"abc"}},
    {"LastLineEndIsNoFurtherLine", "a\r\nb\r\n", TEnds::Any, false, {"a", "b"}},
    {"EmptyLinesCount", "\r\n\n\r", TEnds::Any, false, {"", "", ""}},
    {"AnyEndsAtEach", "a\rb\nc\r\nd", TEnds::Any, false, {"a", "b", "c", "d"}},
    {"FirstCrMakesLfText", "a\r\nb\nc\rd", TEnds::AsTheFirst, false, {"a", "b\nc", "d"}},
    {"LfAfterCrLfIsText", "a\r\n\nb\r", TEnds::AsTheFirst, false, {"a", "\nb"}},
    {"FirstLfMakesCrText", "a\nb\rc\r\nd", TEnds::AsTheFirst, false, {"a", "b\rc", "d"}},
    {"CrAtTheEndAfterLfIsText", "a\nb\r", TEnds::AsTheFirst, false, {"a", "b\r"}},
    {"TrailingBlanksGo", "a \t\r\n \t b\t\n", TEnds::Any, false, {"a", " \t b"}},
    {"ByteOrderMarkAtTheStartGoes",
     "\xEF\xBB\xBF"
     "a\n\xEF\xBB\xBF"
     "b",
     TEnds::Any,
     false,
     {"a",
      "\xEF\xBB\xBF"
      "b"}},
    {"OnlyAByteOrderMark", "\xEF\xBB\xBF", TEnds::Any, false, {}},
    {"CtrlZEnds",
     "a\r\nb\x1a"
     "c\r\nd",
     TEnds::AsTheFirst,
     true,
     {"a", "b"}},
    {"CtrlZRightAfterALineEnd",
     "a\r\n\x1a"
     "b",
     TEnds::AsTheFirst,
     true,
     {"a"}},
    {"CtrlZIsTextOtherwise",
     "a\x1a"
     "b",
     TEnds::Any,
     false,
     {"a\x1a"
      "b"}},
    // The file is read 4096 bytes at a time.
    {"CrLfAcrossTwoChunks", after(4095, "\r\nb\n"), TEnds::AsTheFirst, false, {std::string(4095, 'a'), "b\n"}},
    {"CrLfAfterLfModeAcrossTwoChunks",
     "x\n" + after(4093, "\r\nb"),
     TEnds::AsTheFirst,
     false,
     {"x", std::string(4093, 'a'), "b"}},
    {"LoneCrInLfModeAcrossTwoChunks",
     "x\n" + after(4093, "\rb"),
     TEnds::AsTheFirst,
     false,
     {"x", std::string(4093, 'a') + "\rb"}},
    {"ByteOrderMarkSplitNowhere",
     "\xEF\xBB"
     "a",
     TEnds::Any,
     false,
     {"\xEF\xBB"
      "a"}},
};

class TextLinesTable : public ::testing::TestWithParam<TLinesCase> {};

TEST_P(TextLinesTable, TheFileReadsAsItsText) {
    const TLinesCase& c = GetParam();
    TTextLines fromText(c.Text, c.Ends, c.CtrlZEnds);
    EXPECT_EQ(allLines(fromText), c.Lines);
    // Past the end every line is empty.
    EXPECT_EQ(fromText.Next(), std::optional<std::string>(""));
    // Reading past the end still counts: the empty text has no lines, yet the number is 1 after
    // one call.
    EXPECT_EQ(fromText.LineNumber(), static_cast<int>(c.Lines.size()) + 1);

    TTempDir dir;
    kerravel::testing::WriteAll(dir.File("lines.txt"), TBytes(c.Text.begin(), c.Text.end()));
    TFileReader reader(dir.File("lines.txt"));
    TTextLines fromFile(reader, c.Ends, c.CtrlZEnds);
    EXPECT_EQ(allLines(fromFile), c.Lines);
}

// The Name becomes part of the test name, so it must be unique and made of letters and digits
// only.
INSTANTIATE_TEST_SUITE_P(Texts, TextLinesTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TLinesCase>& row) { return std::string(row.param.Name); });

TEST(TextLines, AShortLineStopsAsSoonAsItIsLonger) {
    const std::string text =
        "JASC-PAL \t\r\n"
        "JASC-PALX" +
        std::string(1u << 20, 'x') + "\r\nrest";
    TTempDir dir;
    kerravel::testing::WriteAll(dir.File("long.txt"), TBytes(text.begin(), text.end()));
    TFileReader reader(dir.File("long.txt"));
    TTextLines lines(reader, TEnds::AsTheFirst, true);
    // The blank and tab after the eighth character do not count against the limit, because
    // trailing blanks are removed.
    EXPECT_EQ(lines.NextShort(8), std::optional<std::string>("JASC-PAL"));
    EXPECT_EQ(lines.NextShort(8), std::nullopt);
    // One chunk of the megabyte line has been read, not all of it.
    EXPECT_GT(reader.Remaining(), 1000000u);

    // Blanks past the limit are accepted only if nothing else follows them. Both lines start with
    // "ab", but the c after the blanks makes the second too long.
    const std::string padded = "ab    \t  \r\nab  c\r\n";
    TTextLines blanks(padded, TEnds::Any, false);
    EXPECT_EQ(blanks.NextShort(2), std::optional<std::string>("ab"));
    EXPECT_EQ(blanks.NextShort(2), std::nullopt);
}

TEST(TextLines, SkipCountsTheLine) {
    // The middle line is exactly kMaxLine long, the longest that Skip can still pass.
    const std::string text = "one\r\n" + std::string(TTextLines::kMaxLine, 's') + "\r\nthree";
    TTextLines lines(text, TEnds::AsTheFirst, false);
    EXPECT_EQ(lines.Next(), std::optional<std::string>("one"));
    EXPECT_TRUE(lines.Skip());
    EXPECT_EQ(lines.Next(), std::optional<std::string>("three"));
    EXPECT_EQ(lines.LineNumber(), 3);
    EXPECT_TRUE(lines.AtEnd());
}

// A line past kMaxLine, blanks counted, is given up where it passes it, whichever way it is read.
TEST(TextLines, ALineLongerThanTheLimitIsReadNoFurther) {
    const std::size_t limit = TTextLines::kMaxLine;
    struct Case {
        const char* Name;
        std::string Line;
        bool Fits;
    };
    // The third line would shrink to six characters once its blanks were removed, but its full
    // length of limit + 6 is what counts.
    const Case cases[] = {
        {"at the limit", std::string(limit, 'c'), true},
        {"one more", std::string(limit + 1, 'c'), false},
        {"blanks after the limit", "12 3 4" + std::string(limit, ' '), false},
        {"a megabyte", std::string(1u << 20, '#'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = "first\n" + c.Line + "\nlast\n";
        TTempDir dir;
        kerravel::testing::WriteAll(dir.File("long.txt"), TBytes(text.begin(), text.end()));
        // Each way gets a fresh reader, since the one before has moved on.
        for (const int way : {0, 1, 2}) {
            TFileReader reader(dir.File("long.txt"));
            TTextLines lines(reader, TEnds::Any, false);
            ASSERT_EQ(lines.Next(), std::optional<std::string>("first"));
            // The bound of limit + 10 lies above limit + 1 and limit + 6, so for those two lines
            // it is kMaxLine that makes NextShort fail, not its own argument.
            const bool read = way == 0 ? lines.Next().has_value()
                                       : way == 1 ? lines.Skip() : lines.NextShort(limit + 10).has_value();
            EXPECT_EQ(read, c.Fits) << way;
            EXPECT_EQ(lines.TooLong(), !c.Fits) << way;
            // A line that is given up is counted like one that was read.
            EXPECT_EQ(lines.LineNumber(), 2);
            if (c.Fits) {
                EXPECT_EQ(lines.Next(), std::optional<std::string>("last"));
                EXPECT_FALSE(lines.TooLong());
            } else if (c.Line.size() > 100000) {
                // One chunk of the megabyte line has been read, not all of it.
                EXPECT_GT(reader.Remaining(), 1000000u) << way;
            }
        }
    }
}

}  // namespace
