// kerravel-cli sample: the PNG picture of text as the games draw it, read back pixel by pixel.

#include <gtest/gtest.h>

#include <QImage>

#include "cli_test_support.h"
#include "kerravel_palette.h"
#include "lec_files.h"
#include "sample_fixtures.h"

namespace kerravel {
namespace {

using testing::Q;
using testing::TByteBuilder;
using testing::TBytes;
using testing::TCliSandbox;
using testing::WriteAll;

// A palette whose entries all differ from the built-in one.
TPalette otherPalette(std::uint8_t seed) {
    TPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The values run on in steps of 3 and wrap at 256. With seed 5 colour 0 is (5, 8, 11);
        // with seed 11 it is (11, 14, 17), so the two test palettes can be told apart.
        palette[i] = static_cast<std::uint8_t>(i * 3 + seed);
    }
    return palette;
}

QColor colourOf(const TPalette& palette, int index) {
    // A palette is a flat run of red, green and blue bytes: colour 2 is at 6, 7 and 8.
    return QColor(palette[static_cast<std::size_t>(3 * index)], palette[static_cast<std::size_t>(3 * index + 1)],
                  palette[static_cast<std::size_t>(3 * index + 2)]);
}

// Each picture pixel a square of `scale`, a digit that palette index, '.' the background's.
void expectPicture(const QImage& image, const std::vector<std::string>& rows, int scale, const TPalette& palette,
                   int background = 0) {
    // The size is checked first because the loop indexes rows by pixel position. The rows must not
    // be empty and must all be as long as the first.
    ASSERT_EQ(image.height(), static_cast<int>(rows.size()) * scale);
    ASSERT_EQ(image.width(), static_cast<int>(rows.front().size()) * scale);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Integer division maps a block of pixels to one character: at scale 3, x from 0 to 2
            // reads character 0 and x from 3 to 5 reads character 1.
            const char c = rows[static_cast<std::size_t>(y / scale)][static_cast<std::size_t>(x / scale)];
            // An assertion leaves this helper at the first wrong pixel, so one shifted picture
            // does not print a message for each pixel. It does not end the calling test.
            ASSERT_EQ(image.pixelColor(x, y), colourOf(palette, c == '.' ? background : c - '0')) << x << "," << y;
        }
    }
}

TEST(CliSample, WritesThePictureInTheGivenTheFontsOwnOrTheBuiltInPalette) {
    TCliSandbox box;
    const TBytes plain = testing::TinyGameFont(1, 2, '?');
    WriteAll(box.Work("tiny.sft"), plain);
    // The same font with a palette of its own after the strip.
    TBytes own = plain;
    // This comes to 28 + 36 + 12 = 76 bytes past the header. It depends on the layout TinyGameFont
    // writes; if that changes, another byte is overwritten.
    const std::size_t flagsAt = TSFTHeader::kSize + (4 + 3 * 8) + (4 + 8) * 3 + 12;
    own[flagsAt] = 2;
    const TPalette ownColours = otherPalette(5);
    own.insert(own.end(), ownColours.begin(), ownColours.end());
    WriteAll(box.Work("own.sft"), own);
    const TPalette given = otherPalette(11);
    WriteAll(box.Work("colours.bm"),
             TByteBuilder().BMHeader(2, 0, 8).Append(TBytes(given.begin(), given.end())).Data);
    // Reads the altered font back first, so that a bad fixture fails here and not later as a
    // wrongly coloured picture.
    ASSERT_EQ(TSFTFile::CreateFromFile(box.Work("own.sft"))->Palette, ownColours);

    // The first line is "a" with its gap (3), the space (2) and "b" with its gap (4), 9 pixels in
    // all. Each line is 2 high with a blank row between, so the picture is 9 x 5, and 27 x 15 at
    // scale 3.
    const std::vector<std::string> picture = {"11...222.", "1....222.", ".........", "3........", "3........"};
    struct Case {
        const char* Font;
        QStringList More;
        const TPalette& Colours;
    };
    // own.sft is drawn with and without --palette to show the precedence: the given palette wins
    // over the font's own, and the built-in one serves a font that has none.
    for (const Case& c : {Case{"tiny.sft", {}, DefaultPalette()}, Case{"own.sft", {}, ownColours},
                          Case{"own.sft", {"--palette", "colours.bm"}, given}}) {
        SCOPED_TRACE(std::string(c.Font) + " " + c.More.join(' ').toStdString());
        const auto result = box.Run(QStringList{"sample", c.Font, "--text", "a b\nc", "--scale", "3", "-o", "s.png"} +
                                    c.More);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        EXPECT_EQ(result.Out + result.Err, "");
        QImage image;
        // Naming the format makes the load fail for anything but a PNG, whatever the file's
        // extension says.
        ASSERT_TRUE(image.load(Q(box.Work("s.png")), "PNG"));
        expectPicture(image, picture, 3, c.Colours);
    }
}

TEST(CliSample, WrapsCentresAndReadsTheTextInTheCodePage) {
    TCliSandbox box;
    WriteAll(box.Work("tiny.sft"), testing::TinyGameFont(1, 2, '?'));
    struct Case {
        QStringList Arguments;
        std::vector<std::string> Picture;
        std::string Err;
        int Background = 0;
    };
    // "ab" is 7 wide and a space 2, so "ab ab" fills the 16 pixels exactly and the third "ab"
    // moves down. Centred in 8, "c" with its gap is 2 wide and starts at (8 - 2) / 2 = 3; "ac" is
    // 5 wide and starts at 1, the half pixel dropped.
    const Case cases[] = {
        {{"--text", "ab ab ab", "--wrap", "16"},
         {"11.222...11.222.", "1..222...1..222.", "................", "11.222..........", "1..222.........."},
         ""},
        {{"--text", "c", "--center", "8"}, {"...3....", "...3...."}, ""},
        // The background shows through the glyphs' index 0 too, as in the editor's sample.
        {{"--text", "ac", "--center", "8", "--background", "9"}, {".11.3...", ".1..3..."}, "", 9},
        // Windows-1251 has the letter at 196, which the font lacks: the default character stands in.
        {{"--text", "a\u0414", "--codepage", "1251"}, {"11.4.", "1..4."}, "Warning: Not in the font: \u0414\n"},
        {{"--text", "a\u0414"}, {"11.4.", "1..4."}, "Warning: Not in Windows-1252 (Western): \u0414\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const auto result = box.Run(QStringList{"sample", "tiny.sft", "-o", "s.png"} + c.Arguments);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        // The warnings go to the error output while the exit code stays 0 and the picture is still
        // written.
        EXPECT_EQ(result.Err, c.Err);
        QImage image;
        ASSERT_TRUE(image.load(Q(box.Work("s.png")), "PNG"));
        expectPicture(image, c.Picture, 1, DefaultPalette(), c.Background);
    }
}

// A 16-bit font's pixels are colours: a background index is no use to it, and that is said.
TEST(CliSample, ABackgroundForA16BitFontIsNotedAndTheColoursStay) {
    TCliSandbox box;
    WriteAll(box.Work("deep.sft"), testing::TinyGameFont(1, 2, '?', 16));
    // The picture drawn without the option is the reference for the one drawn with it.
    const auto plain = box.Run({"sample", "deep.sft", "--text", "ab", "-o", "plain.png"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    const auto given = box.Run({"sample", "deep.sft", "--text", "ab", "-o", "given.png", "--background", "9"});
    ASSERT_EQ(given.ExitCode, 0) << given.Err;
    EXPECT_EQ(given.Err, "Note: deep.sft is a 16-bit font: it has no palette index to draw behind the text\n");
    QImage a;
    QImage b;
    ASSERT_TRUE(a.load(Q(box.Work("plain.png")), "PNG"));
    ASSERT_TRUE(b.load(Q(box.Work("given.png")), "PNG"));
    // QImage compares contents, so the two pictures must match in size and in each pixel.
    EXPECT_EQ(a, b);
}

TEST(CliSample, AWrongCommandLineOrFontWritesNothing) {
    TCliSandbox box;
    WriteAll(box.Work("tiny.sft"), testing::TinyGameFont(1, 2, '?'));
    TBytes deep = testing::TinyGameFont(1, 2, '?');
    // Same base as the flags offset in the palette test, but 36 bytes on. It changes just the
    // stated depth to 24; the pixel data stays as it was.
    deep[TSFTHeader::kSize + (4 + 3 * 8) + (4 + 8) * 3 + 36] = 24;
    WriteAll(box.Work("deep.sft"), deep);
    struct Case {
        QStringList Arguments;
        int ExitCode;
        std::string Err;
    };
    // Begins with the newline that ends the message before it. Rows with exit code 2 carry it;
    // rows with exit code 1 concern the font or the text and do not.
    const std::string hint = "\nTry 'kerravel-cli sample --help'.\n";
    // The numbers sit just outside their ranges: 0 and 17 for a scale of 1 to 16, 256 for an index
    // up to 255, -1 for a width. An empty --text counts as given, so it passes the command line
    // and fails later, as a picture 0 pixels wide.
    const Case cases[] = {
        {{"tiny.sft", "-o", "s.png"}, 2, "Missing option --text TEXT" + hint},
        {{"tiny.sft", "--text", "a"}, 2, "Missing option -o OUT" + hint},
        {{"--text", "a", "-o", "s.png"}, 2, "Missing argument" + hint},
        {{"tiny.sft", "--text", "a", "-o", "s.png", "--wrap", "wide"}, 2,
         "--wrap must be a width in pixels from 0 to 65535, not 'wide'" + hint},
        {{"tiny.sft", "--text", "a", "-o", "s.png", "--center", "-1"}, 2,
         "--center must be a width in pixels from 0 to 65535, not '-1'" + hint},
        {{"tiny.sft", "--text", "a", "-o", "s.png", "--scale", "0"}, 2, "--scale must be a zoom factor from 1 to 16, not '0'" + hint},
        {{"tiny.sft", "--text", "a", "-o", "s.png", "--scale", "17"}, 2, "--scale must be a zoom factor from 1 to 16, not '17'" + hint},
        {{"tiny.sft", "--text", "a", "-o", "s.png", "--background", "256"}, 2,
         "--background must be a palette index from 0 to 255, not '256'" + hint},
        {{"gone.sft", "--text", "a", "-o", "s.png"}, 1, "Cannot open gone.sft\n"},
        {{"deep.sft", "--text", "a", "-o", "s.png"}, 1,
         "deep.sft has 24 bits per pixel; only 8-bit and 16-bit fonts can be drawn\n"},
        {{"tiny.sft", "--text", "", "-o", "s.png"}, 1, "Nothing to draw: the sample in tiny.sft is 0 x 2 pixels\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        const auto result = box.Run(QStringList{"sample"} + c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode);
        EXPECT_EQ(result.Err, c.Err);
        // Checked after each row, so a stray s.png is blamed on the row that wrote it.
        EXPECT_EQ(box.WorkEntries(), (std::vector<std::string>{"deep.sft", "tiny.sft"}));
    }
}

}  // namespace
}  // namespace kerravel
