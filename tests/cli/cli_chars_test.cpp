// kerravel-cli add-chars and remove-chars: characters added to a font from a face or as empty cells,
// and taken out again, with every other cell kept as it was.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "cli_test_support.h"
#include "kerravel_cells.h"
#include "kerravel_glyphs.h"
#include "lec_files.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

using testing::CellPixels;
using testing::DefsByCode;
using testing::Q;
using testing::ReadAll;
using testing::TCliSandbox;

// The path comes from a macro the build sets. Messages expected below name the face as DejaVu Sans
// Mono, so another file there breaks those comparisons.
const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

// Makes a template font in the work folder.
void makeTemplate(const TCliSandbox& box, const QString& templ, const QString& name, QStringList extra = {}) {
    // The extra options go after the output name, so a caller can pass any options of `new`
    // without minding their place.
    const auto result =
        box.Run(QStringList{"new", templ, "--font-file", kFont, "--size", "12", "-o", name} << extra);
    // ASSERT_EQ returns from this helper only: after a failed run the calling test still goes on
    // to its next step.
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
}

// Adds the same 22 codes to a font of digits and to one with many tables, then compares the files
// before and after cell by cell. The range touches no old table: 138 is well past 58 and 126, and
// 160 lies free between 159 and 161. It must therefore become one table of its own, placed in code
// order between the old ones.
TEST(CliAddChars, OldCellsStayNewOnesFollowAtTheEndAndInfoShowsEveryTable) {
    struct Case {
        const char* Template;
        const char* Tables;  // the lines of info that list them
    };
    // The counts are last minus first plus one: 58 - 48 + 1 = 11 and 159 - 138 + 1 = 22. For
    // template 5 only the first three of the 15 tables are compared, enough to show the new one
    // standing between 126 and 161.
    const Case cases[] = {
        {"0", "Character tables: 2\n  Table 0: 48 to 58, 11 characters\n  Table 1: 138 to 159, 22 characters\n"},
        {"5", "Character tables: 15\n  Table 0: 32 to 126, 95 characters\n  Table 1: 138 to 159, 22 characters\n"
              "  Table 2: 161 to 161, 1 character\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Template);
        // Each template gets its own work folder, since both cases use the same file names.
        TCliSandbox box;
        makeTemplate(box, c.Template, "in.sft");
        const auto result = box.Run({"add-chars", "in.sft", "--codes", "138-159", "--font-file", kFont, "--size", "12",
                                     "-o", "out.sft"});
        // Characters the face lacks are no failure: they get empty cells and a warning, and the
        // exit status stays 0.
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        // The face has nothing for the four codes Windows-1252 leaves undefined.
        EXPECT_EQ(result.Err,
                  "Warning: DejaVu Sans Mono has no glyph for 4 characters, left empty: 141, 143, 144, 157\n");
        EXPECT_EQ(result.Out, "");

        const auto in = TSFTFile::CreateFromFile(box.Work("in.sft"));
        const auto out = TSFTFile::CreateFromFile(box.Work("out.sft"));
        const auto before = DefsByCode(*in);
        const auto after = DefsByCode(*out);
        // New cells go behind the old ones in the strip, so even the offsets of the old cells must
        // stay, not just their widths and pixels.
        for (const auto& [code, def] : before) {
            ASSERT_EQ(after.count(code), 1u) << code;
            EXPECT_EQ(after.at(code).XOffset, def.XOffset) << code;
            EXPECT_EQ(after.at(code).Width, def.Width) << code;
            EXPECT_EQ(CellPixels(*out, after.at(code)), CellPixels(*in, def)) << code;
        }
        // Counts where the next cell must begin. 138 starts at the old strip width, 139 where 138
        // ends, and so on in code order; the four empty cells take their place in this row like
        // the others.
        std::int32_t x = in->Images.Get(0).Width;
        for (int code = 138; code <= 159; ++code) {
            ASSERT_EQ(after.count(code), 1u) << code;
            EXPECT_EQ(after.at(code).XOffset, x) << code;
            x += after.at(code).Width;
        }
        // After the loop x is the right edge of cell 159, so this also proves that the strip has
        // no columns left over behind it.
        EXPECT_EQ(out->Images.Get(0).Width, x);
        EXPECT_EQ(out->Images.Get(0).Height, in->Images.Get(0).Height);
        // The number of tables is kept inside the header, so one more table changes a value there
        // and not the header's length.
        EXPECT_EQ(out->Header.Bytes.size(), in->Header.Bytes.size());
        EXPECT_EQ(out->Header.NumTables(), in->Header.NumTables() + 1);
        EXPECT_EQ(out->BMHeader.Bytes, in->BMHeader.Bytes);

        const auto info = box.Run({"info", "out.sft"});
        ASSERT_EQ(info.ExitCode, 0) << info.Err;
        // Searched for as a part of the output, because info prints other lines around the tables.
        EXPECT_NE(info.Out.find(c.Tables), std::string::npos) << info.Out;
    }
}

// Codes 192 to 255 mean Cyrillic letters only under --codepage 1251. The test draws the same
// letters itself, straight from the renderer, and expects the command's cells to match them pixel
// for pixel.
TEST(CliAddChars, ACyrillicFaceDrawsTheLettersOfItsCodePage) {
    TCliSandbox box;
    // --metric-height matters here: the strip height is asserted below to equal the text height of
    // the face.
    makeTemplate(box, "0", "digits.sft", {"--metric-height"});
    const auto result = box.Run({"add-chars", "digits.sft", "--codes", "192-255", "--font-file", kFont, "--size", "12",
                                 "--codepage", "1251", "-o", "cyr.sft"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    const auto font = TSFTFile::CreateFromFile(box.Work("cyr.sft"));
    const auto defs = DefsByCode(*font);
    // The surface is made from the same file and size as the command was given; any difference
    // between the two would show up as different widths or pixels.
    TQtTextRenderer renderer;
    TChosenFont face;
    face.File = kFont.toStdString();
    face.Size = 12;
    const auto surface = renderer.CreateSurface(face);
    const std::int32_t height = font->Images.Get(0).Height;
    // An assertion, since this height is passed on to CellCoverage: with another one every cell
    // comparison below would fail for the same reason.
    ASSERT_EQ(height, surface->TextHeight(U"0"));
    for (int code = 192; code <= 255; ++code) {
        // Windows-1251 holds these letters in Unicode order, so one addition maps them all: 192
        // gives U+0410, and 255 gives 0x0410 + 63 = U+044F.
        const auto letter = static_cast<char32_t>(0x0410 + (code - 192));
        const TSFTCharDef& def = defs.at(code);
        EXPECT_EQ(def.Width, surface->TextWidth(std::u32string(1, letter))) << code;
        const TGlyphImage drawn = surface->DrawGlyph(letter);
        std::vector<std::uint8_t> expected = CellCoverage(drawn.Box, drawn.Coverage, def.Width, height);
        // Without rendering options a cell holds only 0 and 255. The coverage from the renderer
        // has values in between, and any that is not 0 counts as ink, so 1 becomes 255 just as 200
        // does.
        for (std::uint8_t& pixel : expected) {
            pixel = pixel != 0 ? 255 : 0;
        }
        EXPECT_EQ(CellPixels(*font, def), expected) << code;
    }
}

// Three separate runs of add-chars all start from the same in.sft and write to different files, so
// none sees the result of another and `before` and `width` hold for all of them.
TEST(CliAddChars, EmptyCellsReplacementsAndTheirColours) {
    TCliSandbox box;
    makeTemplate(box, "5", "in.sft");
    const auto in = TSFTFile::CreateFromFile(box.Work("in.sft"));
    const auto before = DefsByCode(*in);
    const std::int32_t width = in->Images.Get(0).Width;

    // The list may have spaces after its commas. --empty gives the width of each new cell, and no
    // face is needed.
    ASSERT_EQ(box.Run({"add-chars", "in.sft", "--codes", "127, 160", "--empty", "5", "-o", "empty.sft"}).ExitCode, 0);
    const auto empty = TSFTFile::CreateFromFile(box.Work("empty.sft"));
    // The cells are laid down in code order: 127 takes the five columns from the old end of the
    // strip, and 160 the next five.
    EXPECT_EQ(DefsByCode(*empty).at(127).XOffset, width);
    EXPECT_EQ(DefsByCode(*empty).at(160).XOffset, width + 5);
    EXPECT_EQ(CellPixels(*empty, DefsByCode(*empty).at(160)),
              std::vector<std::uint8_t>(5 * static_cast<std::size_t>(in->Images.Get(0).Height), 0));
    // Tables join by code and not by place in the strip. 32 to 126 becomes 32 to 127 and 161 to
    // 161 becomes 160 to 161, although the cell of 160 lies at the end of the strip, far from that
    // of 161.
    EXPECT_EQ(empty->Tables.Get(0).LastChar, 127) << "127 extends the range before it";
    EXPECT_EQ(empty->Tables.Get(1).FirstChar, 160) << "and 160 the one after it";

    // The same face and size: 'A' keeps its width, so it is drawn again where it is, in colour 9.
    ASSERT_EQ(box.Run({"add-chars", "in.sft", "--codes", "65", "--font-file", kFont, "--size", "12", "--replace",
                       "--color", "9", "-o", "same.sft"})
                  .ExitCode,
              0);
    const auto same = TSFTFile::CreateFromFile(box.Work("same.sft"));
    // An equal width means that the cell is overwritten in place: the strip does not grow and no
    // other cell has to move.
    EXPECT_EQ(same->Images.Get(0).Width, width);
    EXPECT_EQ(DefsByCode(*same).at(65).XOffset, before.at(65).XOffset);
    auto a = CellPixels(*same, DefsByCode(*same).at(65));
    // Turns colour 9 back into 255, the index the letter had in in.sft, so that the two cells can
    // be compared directly. The check comes before the change, as afterwards a stray index would
    // be taken for background.
    for (std::uint8_t& pixel : a) {
        EXPECT_TRUE(pixel == 0 || pixel == 9);
        pixel = pixel == 9 ? 255 : 0;
    }
    EXPECT_EQ(a, CellPixels(*in, before.at(65)));

    // Larger, it is wider, and goes to the end; its old columns leave the strip, so that the strip
    // is again the cells side by side.
    ASSERT_EQ(box.Run({"add-chars", "in.sft", "--codes", "65", "--font-file", kFont, "--size", "20", "--replace", "-o",
                       "wide.sft"})
                  .ExitCode,
              0);
    // The old cell is cut out before the new one is appended. With a strip of 100 columns, an old
    // width of 7 and a new one of 12, the strip shrinks to 93, the new cell starts at 93 and the
    // strip ends at 105.
    const auto wide = TSFTFile::CreateFromFile(box.Work("wide.sft"));
    const TSFTCharDef moved = DefsByCode(*wide).at(65);
    const std::int32_t oldWidth = before.at(65).Width;
    EXPECT_EQ(moved.XOffset, width - oldWidth);
    EXPECT_GT(moved.Width, oldWidth);
    // If the widths of all cells add up to the strip width, the old columns of 'A' are really gone
    // and no gap was left in their place.
    std::int64_t widths = 0;
    for (const auto& [code, def] : DefsByCode(*wide)) {
        widths += def.Width;
    }
    EXPECT_EQ(wide->Images.Get(0).Width, widths);
    EXPECT_EQ(wide->Images.Get(0).Width, width - oldWidth + moved.Width);
    // Cells to the right of the old 'A' move left by its width, and those to its left stay. 65
    // itself is passed over, since its own move was checked above.
    for (const auto& [code, def] : before) {
        if (code != 65) {
            const std::int32_t left = def.XOffset > before.at(65).XOffset ? oldWidth : 0;
            EXPECT_EQ(DefsByCode(*wide).at(code).XOffset, def.XOffset - left) << code;
            EXPECT_EQ(CellPixels(*wide, DefsByCode(*wide).at(code)), CellPixels(*in, def)) << code;
        }
    }
}

// A font made with rendering options and characters added with the same options: the new cells are
// those the font would have drawn itself, on its baseline, in its indices.
TEST(CliAddChars, TheRenderingOptionsOfNewDrawTheNewCharactersAsTheFontsOwn) {
    // The same Ink options go to both `new` and add-chars; the comparison only means something
    // while the two runs get equal options.
    struct Case {
        const char* Name;
        QStringList Ink;
        std::set<std::uint8_t> Indices;  // the new cells hold only these, and every one of them
    };
    // 0 is the background. Without a ramp the letter itself is 255, as in the second case; with
    // one it is drawn in the ramp's indices and 255 does not appear. Of "7:8" and "5:2,2" only the
    // first numbers, 7 and 5, turn up as indices in the cells.
    const Case cases[] = {
        {"ramp", {"--render", "light", "--ramp", "200-203"}, {0, 200, 201, 202, 203}},
        {"outline", {"--outline", "7"}, {0, 7, 255}},
        {"ramp, outline and shadow", {"--render", "unhinted", "--ramp", "200-203", "--outline", "7:8", "--shadow", "5:2,2"},
         {0, 5, 7, 200, 201, 202, 203}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TCliSandbox box;
        makeTemplate(box, "5", "in.sft", c.Ink);
        // Takes out 'Q' and 'g' so that add-chars has to draw them again, while in.sft keeps the
        // cells that `new` drew as the model to compare with.
        ASSERT_EQ(box.Run({"remove-chars", "in.sft", "--codes", "81, 103", "-o", "less.sft"}).ExitCode, 0);
        const auto result = box.Run(QStringList{"add-chars", "less.sft", "--codes", "81, 103", "--font-file", kFont,
                                                "--size", "12", "-o", "out.sft"}
                                    << c.Ink);
        ASSERT_EQ(result.ExitCode, 0) << result.Err;
        const auto in = TSFTFile::CreateFromFile(box.Work("in.sft"));
        const auto out = TSFTFile::CreateFromFile(box.Work("out.sft"));
        // Gathered over both letters, because a single one need not contain every index of the
        // ramp.
        std::set<std::uint8_t> indices;
        for (const int code : {81, 103}) {
            const auto cell = CellPixels(*out, DefsByCode(*out).at(code));
            // Only width and pixels are compared, not the offset: the characters added again stand
            // at the end of the strip and no longer at their old place.
            EXPECT_EQ(DefsByCode(*out).at(code).Width, DefsByCode(*in).at(code).Width) << code;
            EXPECT_EQ(cell, CellPixels(*in, DefsByCode(*in).at(code))) << code;
            indices.insert(cell.begin(), cell.end());
        }
        EXPECT_EQ(indices, c.Indices);
    }
}

// Of the codes asked for, 65 and 66 are in the font and 160 is not. Without --skip-present the two
// present ones would make the command refuse the whole list.
TEST(CliAddChars, SkipPresentAddsOnlyTheCodesTheFontLacksAndSaysWhichItSkipped) {
    TCliSandbox box;
    makeTemplate(box, "5", "in.sft");
    const auto result = box.Run({"add-chars", "in.sft", "--codes", "65-66, 160", "--skip-present", "--font-file", kFont,
                                 "--size", "12", "-o", "out.sft"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    // The skipped codes are listed one by one, even though they were given as the range 65-66.
    EXPECT_EQ(result.Err, "Warning: Skipped 2 characters the font has already: 65 A, 66 B\n");
    const auto in = TSFTFile::CreateFromFile(box.Work("in.sft"));
    const auto out = TSFTFile::CreateFromFile(box.Work("out.sft"));
    // One more than before: the skipped codes were neither added a second time nor lost.
    EXPECT_EQ(DefsByCode(*out).size(), DefsByCode(*in).size() + 1);
    EXPECT_EQ(DefsByCode(*out).at(160).XOffset, in->Images.Get(0).Width);
    // Skipped means left alone: the cells keep their pixels and are not drawn anew.
    for (const int code : {65, 66}) {
        EXPECT_EQ(CellPixels(*out, DefsByCode(*out).at(code)), CellPixels(*in, DefsByCode(*in).at(code))) << code;
    }
}

// Taking codes out of the middle splits a table: 32 to 126 becomes 32 to 64 and 71 to 126, with 33
// and 56 characters, which turns 14 tables into 15.
TEST(CliRemoveChars, ARangeLeavesTheMiddleOfItsTableAndLaterCellsCloseTheGap) {
    TCliSandbox box;
    makeTemplate(box, "5", "in.sft");
    const auto result = box.Run({"remove-chars", "in.sft", "--codes", "65-70", "-o", "out.sft"});
    ASSERT_EQ(result.ExitCode, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    const auto in = TSFTFile::CreateFromFile(box.Work("in.sft"));
    const auto out = TSFTFile::CreateFromFile(box.Work("out.sft"));
    const auto before = DefsByCode(*in);
    const auto after = DefsByCode(*out);
    // Sums the widths of the removed cells: the amount by which everything behind them moves left
    // and the strip gets narrower.
    std::int32_t gone = 0;
    for (int code = 65; code <= 70; ++code) {
        EXPECT_EQ(after.count(code), 0u) << code;
        gone += before.at(code).Width;
    }
    for (const auto& [code, def] : after) {
        // Comparing the code with 70 is enough to tell which cells move, because a font fresh from
        // `new` has its cells in the strip in code order.
        EXPECT_EQ(def.XOffset, before.at(code).XOffset - (code > 70 ? gone : 0)) << code;
        EXPECT_EQ(CellPixels(*out, def), CellPixels(*in, before.at(code))) << code;
    }
    EXPECT_EQ(out->Images.Get(0).Width, in->Images.Get(0).Width - gone);
    const auto info = box.Run({"info", "out.sft"});
    EXPECT_NE(info.Out.find("Character tables: 15\n  Table 0: 32 to 64, 33 characters\n"
                            "  Table 1: 71 to 126, 56 characters\n  Table 2: 161 to 161, 1 character\n"),
              std::string::npos)
        << info.Out;
}

// Runs one command line per case against a fresh font. Exit status 2 stands for a command line
// that is wrong in itself, and 1 for a proper request that the font, the file or the installed
// faces do not allow.
TEST(CliChars, EveryRefusalSaysWhyAndWritesNothing) {
    struct Case {
        const char* Name;
        QStringList Arguments;
        int ExitCode;
        std::string Message;  // the first line of standard error
    };
    // Appended to the cases that must get past the check for a face to draw with, so that they
    // fail for the reason they name and not for a missing --font-file.
    const QStringList face = {"--font-file", kFont, "--size", "12"};
    // Code 200 is not in template 5, so cases that use it cannot fail because the character is
    // present. Characters in messages are UTF-8 in the code page asked for: 200 is È by default,
    // while 197 and 198 under 1251 are Cyrillic letters.
    const Case cases[] = {
        {"code above 255", {"add-chars", "in.sft", "--codes", "250-300", "--empty", "3", "-o", "o.sft"}, 2,
         "Each code must be a character code from 0 to 255, not '250-300'"},
        {"bad syntax", {"add-chars", "in.sft", "--codes", "12-x", "--empty", "3", "-o", "o.sft"}, 2,
         "'12-x' is not a character code or a range of codes like 138-159"},
        {"backwards", {"remove-chars", "in.sft", "--codes", "70-65", "-o", "o.sft"}, 2,
         "'70-65' is not a range: its first code is above its last"},
        {"no codes", {"remove-chars", "in.sft", "--codes", " ", "-o", "o.sft"}, 2, "No character codes given"},
        {"present", QStringList{"add-chars", "in.sft", "--codes", "65", "-o", "o.sft"} << face, 1,
         "The font already has character 65 A (--replace draws it anew)"},
        {"present ones", {"add-chars", "in.sft", "--codes", "64-66, 200", "--empty", "2", "-o", "o.sft"}, 1,
         "The font already has characters 64 @, 65 A, 66 B (--replace draws them anew)"},
        {"not present", {"remove-chars", "in.sft", "--codes", "65, 200", "-o", "o.sft"}, 1,
         "The font has no character 200 \xC3\x88"},
        {"not present in its page", {"remove-chars", "in.sft", "--codes", "197-198", "--codepage", "1251", "-o", "o.sft"},
         1, "The font has no characters 197 \xD0\x95, 198 \xD0\x96"},
        {"no --codes", {"add-chars", "in.sft", "--empty", "3", "-o", "o.sft"}, 2, "Missing option --codes RANGES"},
        {"no -o", {"remove-chars", "in.sft", "--codes", "65"}, 2, "Missing option -o OUT"},
        {"nothing to draw with", {"add-chars", "in.sft", "--codes", "200", "-o", "o.sft"}, 2,
         "Missing option --font-file FILE, --font FAMILY or --empty WIDTH"},
        {"empty and a face", QStringList{"add-chars", "in.sft", "--codes", "200", "--empty", "3", "-o", "o.sft"} << face,
         2, "--empty draws nothing: it cannot be used with --font or --font-file"},
        {"two faces", {"add-chars", "in.sft", "--codes", "200", "--font", "DejaVu Sans", "--font-file", kFont, "-o", "o.sft"},
         2, "--font and --font-file cannot be used together"},
        {"negative width", {"add-chars", "in.sft", "--codes", "200", "--empty", "-1", "-o", "o.sft"}, 2,
         "--empty must be a width in pixels from 0 to 1000, not '-1'"},
        {"baseline", QStringList{"add-chars", "in.sft", "--codes", "200", "--baseline", "low", "-o", "o.sft"} << face, 2,
         "--baseline must be a row from -1000 to 10000, not 'low'"},
        // The window's limits hold here too.
        {"width past the window's", {"add-chars", "in.sft", "--codes", "200", "--empty", "1001", "-o", "o.sft"}, 2,
         "--empty must be a width in pixels from 0 to 1000, not '1001'"},
        {"baseline past the window's", QStringList{"add-chars", "in.sft", "--codes", "200", "--baseline", "-1001", "-o", "o.sft"} << face, 2,
         "--baseline must be a row from -1000 to 10000, not '-1001'"},
        {"code page", QStringList{"add-chars", "in.sft", "--codes", "200", "--codepage", "437", "-o", "o.sft"} << face, 2,
         "Unknown code page '437'; use one of 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5"},
        {"colour", QStringList{"add-chars", "in.sft", "--codes", "200", "--color", "256", "-o", "o.sft"} << face, 2,
         "The colour must be a palette index from 0 to 255, not '256'"},
        {"replace and skip", QStringList{"add-chars", "in.sft", "--codes", "65", "--replace", "--skip-present", "-o",
                                         "o.sft"} << face,
         2, "--replace and --skip-present cannot be used together"},
        {"nothing lacking", QStringList{"add-chars", "in.sft", "--codes", "65-66", "--skip-present", "-o", "o.sft"} << face,
         1, "The font has every character 65 A, 66 B already: there is nothing to add"},
        {"empty and a ramp", {"add-chars", "in.sft", "--codes", "200", "--empty", "3", "--ramp", "1-4", "-o", "o.sft"}, 2,
         "--empty draws nothing: it takes no rendering options"},
        {"mode", QStringList{"add-chars", "in.sft", "--codes", "200", "--render", "blurry", "-o", "o.sft"} << face, 2,
         "The rendering mode must be qt, mono, light, unhinted or supersampled, not 'blurry'"},
        {"ramp", QStringList{"add-chars", "in.sft", "--codes", "200", "--ramp", "5", "-o", "o.sft"} << face, 2,
         "The ramp must be two palette indices FIRST-LAST from 0 to 255, not '5'"},
        {"no font file", {"add-chars", "missing.sft", "--codes", "200", "--empty", "2", "-o", "o.sft"}, 1,
         "Cannot open missing.sft"},
        {"face not installed",
         {"add-chars", "in.sft", "--codes", "200", "--font", "No Such Face", "--size", "12", "-o", "o.sft"}, 1,
         "Font 'No Such Face' is not installed; the nearest is '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case, so that a file written by one refusal cannot be blamed on
        // the next.
        TCliSandbox box;
        makeTemplate(box, "5", "in.sft");
        const auto input = ReadAll(box.Work("in.sft"));
        const auto result = box.Run(c.Arguments);
        EXPECT_EQ(result.ExitCode, c.ExitCode) << result.Err;
        // Compares only the start, since more text may follow. The message about a face not
        // installed stops at the opening quote, because the nearest face depends on the machine.
        // An output shorter than the message fails as well.
        EXPECT_EQ(result.Err.substr(0, c.Message.size()), c.Message) << result.Err;
        // The folder must hold the input and nothing else, which rules out a half-written or
        // temporary file as well as o.sft.
        EXPECT_EQ(box.WorkEntries(), std::vector<std::string>{"in.sft"});
        EXPECT_EQ(ReadAll(box.Work("in.sft")), input);
    }
}

// With 16 bits a pixel takes two bytes, so every width has to be doubled when rows are copied. The
// test adds an empty cell, removes 'A', and then follows the bytes of 'B' through both steps.
TEST(CliChars, ASixteenBitFontTakesCharactersInItsOwnPixels) {
    // Two codes in a 16-bit strip of 3 x 2 pixels.
    TCliSandbox box;
    testing::TByteBuilder b;
    // The table lists offset and width for each code: 'A' is column 0 alone, and 'B' is columns 1
    // and 2.
    b.SFTHeader(1).Table(65, 66, {0, 1, 1, 2}).BMHeader(0, 1, 16).Image(3, 2, 2);
    testing::WriteAll(box.Work("deep.sft"), b.Data);
    const auto added = box.Run({"add-chars", "deep.sft", "--codes", "67", "--empty", "2", "-o", "more.sft"});
    ASSERT_EQ(added.ExitCode, 0) << added.Err;
    const auto more = TSFTFile::CreateFromFile(box.Work("more.sft"));
    // Three old columns and two new ones; at 2 rows and 2 bytes a pixel that makes 20 bytes.
    EXPECT_EQ(more->Images.Get(0).Width, 5);
    EXPECT_EQ(more->Images.Get(0).Pixels.size(), 5u * 2u * 2u);
    EXPECT_EQ(more->Tables.Get(0).LastChar, 67);
    const auto removed = box.Run({"remove-chars", "more.sft", "--codes", "65", "-o", "less.sft"});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Err;
    const auto less = TSFTFile::CreateFromFile(box.Work("less.sft"));
    // 5 columns less the single one of 'A'.
    EXPECT_EQ(less->Images.Get(0).Width, 4);
    const auto original = TSFTFile::CreateFromFile(box.Work("deep.sft"));
    // 'B' was columns 1-2 and is now columns 0-1, its four bytes a row as they were.
    for (std::size_t y = 0; y < 2; ++y) {
        // A row is 3 x 2 = 6 bytes in the original and 4 x 2 = 8 in the result. For row 1 the
        // bytes 8 to 11 of the original are compared with those from byte 8 of the result; 'B'
        // skips the two bytes of 'A' in the one and starts its row in the other.
        EXPECT_TRUE(std::equal(original->Images.Get(0).Pixels.begin() + static_cast<std::ptrdiff_t>(y * 6 + 2),
                               original->Images.Get(0).Pixels.begin() + static_cast<std::ptrdiff_t>(y * 6 + 6),
                               less->Images.Get(0).Pixels.begin() + static_cast<std::ptrdiff_t>(y * 8)))
            << y;
    }
    // The table now begins at 66, so its first entry is that of 'B', moved from column 1 to 0.
    EXPECT_EQ(less->Tables.Get(0).FirstChar, 66);
    EXPECT_EQ(less->Tables.Get(0).Defs.Get(0).XOffset, 0);
}

}  // namespace
}  // namespace kerravel
