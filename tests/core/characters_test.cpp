/*
 * Checks adding, replacing, previewing and removing characters of a bitmap font in memory, by
 * comparing code ranges, cell offsets and pixels before and after. Two kinds of font serve as the
 * main input: a template font drawn by a fake renderer, whose cells lie in code order, and a
 * hand-made game font with shared, unordered and unused columns. Tests that move cells copy their
 * pixels by code first, make the change and then look the codes up again. The refusals come last,
 * held against exact messages and the unchanged bytes of the font.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kerravel_cells.h"
#include "kerravel_characters.h"
#include "kerravel_cp1252.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_template_font.h"
#include "lec_test_support.h"
#include "render_fixtures.h"

namespace kerravel {
namespace {

using testing::CellPixels;
using testing::DefOf;
using testing::DefsByCode;
using testing::TFakeTextRenderer;

// Palette index 255, which the ink of the fake and of LineSurface takes when a request sets no
// SelectedColor.
constexpr std::uint8_t G = 255;

// Both ends count: 138 to 159 gives 22 codes. The loop counts in int, because a std::uint8_t
// counter would wrap from 255 to 0 and not end for a last code of 255.
std::vector<std::uint8_t> codeRange(int first, int last) {
    std::vector<std::uint8_t> codes;
    for (int code = first; code <= last; ++code) {
        codes.push_back(static_cast<std::uint8_t>(code));
    }
    return codes;
}

// A template font drawn by the fake renderer.
std::unique_ptr<TSFTFile> templateFont(std::int32_t index, std::int32_t size = 10) {
    // Index 0 gives codes 48 to 58, and index 5 gives 32 to 126 with single codes and short ranges
    // from 161 to 252, as the expected tables below show.
    TTemplateFontRequest request;
    request.TemplateIndex = index;
    request.Font = TChosenFont{"Fake", size, false, false};
    request.Palette = testPalette();
    TFakeTextRenderer renderer;
    return MakeTemplateFont(request, renderer);
}

// A game's font as it might come: cells out of code order, a gap in the strip, two codes sharing a
// cell, and pixels that differ from their neighbours. Codes 65-68 in one table, 97-98 in another.
std::unique_ptr<TSFTFile> gameFont(int bitsPerPixel = 8) {
    auto font = std::make_unique<TSFTFile>();
    font->TemplateIndex = -1;
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    font->AddCharTable(65, 68);
    font->AddCharTable(97, 98);
    // Offset and width, handed out in code order across both tables: A at 6 is 3 wide, B at 0 is
    // 2, C at 2 is 4, D at 12 is 1, a shares B's columns 0 and 1, and b at 9 is 2. No cell uses
    // column 11, so one of the 13 columns belongs to no code.
    const std::pair<std::int32_t, std::int32_t> cells[] = {{6, 3}, {0, 2}, {2, 4}, {12, 1}, {0, 2}, {9, 2}};
    std::size_t next = 0;
    for (TSFTCharTable table : font->Tables) {
        for (TSFTCharDef& def : table.Defs) {
            def = TSFTCharDef{cells[next].first, cells[next].second};
            ++next;
        }
    }
    TBMImage strip;
    strip.Width = 13;
    strip.Height = 4;
    const int bytes = bitsPerPixel == 16 ? 2 : 1;
    // The step of 7 is odd, so no value comes twice within 256 bytes, and the strip has 52 bytes
    // at 8 bits and 104 at 16: a column moved or lost changes the bytes compared. At 8 bits the
    // values 1, 8, 15 and so on do not meet 0 in 52 steps, so every pixel counts as ink and the
    // font's baseline comes out at 4, below the last row.
    for (int i = 0; i < strip.Width * strip.Height * bytes; ++i) {
        strip.Pixels.push_back(static_cast<std::uint8_t>(1 + i * 7));
    }
    font->Images.Add(std::move(strip));
    return font;
}

std::vector<std::pair<int, int>> rangesOf(const TSFTFile& font) {
    std::vector<std::pair<int, int>> ranges;
    for (const TSFTCharTable& table : font.Tables) {
        ranges.emplace_back(table.FirstChar, table.LastChar);
    }
    return ranges;
}

// What the format needs of the tables: each a range with one definition per code, no code twice,
// and the header counting them.
void expectValidTables(const TSFTFile& font) {
    // Flags for codes 0 to 65535. A code held by two tables meets its own flag already set; it
    // would leave a lookup by code with two answers.
    std::vector<bool> seen(65536, false);
    EXPECT_EQ(font.Header.NumTables(), font.Tables.Count());
    for (const TSFTCharTable& table : font.Tables) {
        EXPECT_LE(table.FirstChar, table.LastChar);
        EXPECT_EQ(table.Defs.Count(), table.LastChar - table.FirstChar + 1) << table.FirstChar;
        for (int code = table.FirstChar; code <= table.LastChar; ++code) {
            EXPECT_FALSE(seen[static_cast<std::size_t>(code)]) << "code " << code << " twice";
            seen[static_cast<std::size_t>(code)] = true;
        }
    }
}

// The font as a game reads it, to the byte.
testing::TBytes bytesOf(const TSFTFile& font) {
    // The bytes come from a saved file and not from memory, so headers and tables are compared
    // along with the pixels.
    testing::TTempDir dir;
    font.SaveToFile(dir.File("f.sft"));
    return testing::ReadAll(dir.File("f.sft"));
}

// The test palette with a black background, so that ink in 255 shows.
TPalette gamePalette() {
    TPalette palette = testPalette();
    // Entries take three bytes, so these are the red, green and blue of colour 0, the index that
    // cells hold where there is no ink.
    palette[0] = palette[1] = palette[2] = 0;
    return palette;
}

// Leaves Baseline unset, so AddCharacters takes it from the font, and SelectedColor at its
// default, which draws in 255.
TAddCharsRequest fakeRequest(std::vector<std::uint8_t> codes, std::int32_t size = 10) {
    TAddCharsRequest request;
    request.Codes = std::move(codes);
    request.Font = TChosenFont{"Fake", size, false, false};
    request.Palette = gamePalette();
    return request;
}

// Empty cells of that width for the codes written.
TAddCharsRequest emptyRequest(const char* codes, std::int32_t width) {
    TAddCharsRequest request;
    // No Font is set: the cells are blank, EmptyWidth columns wide, and the renderer passed along
    // draws nothing.
    request.Codes = ParseCodeRanges(codes);
    request.EmptyWidth = width;
    return request;
}

// Adds the 22 codes 138 to 159 to three fonts and checks the tables, the old cells by place and
// content, and the new cells side by side from the old right edge. Rows are stored one after
// another, so a wider strip moves the bytes of the rows below the first; that is why the old
// pixels are compared row by row.
TEST(AddCharacters, OldCellsStayToTheByteAndNewOnesFollowAtTheEndInCodeOrder) {
    struct Case {
        const char* Name;
        std::unique_ptr<TSFTFile> Font;
        std::vector<std::pair<int, int>> Tables;
        bool Clipped;  // the fake's glyphs are taller than the game font's strip
        std::vector<std::uint8_t> FirstColumn;  // of each new cell
    };
    // The strip is 13 rows high and the block covers rows 1 to 12, so the column is a 0 and then
    // twelve times 255.
    std::vector<std::uint8_t> standing(13, G);  // the fake's block, on the template's baseline
    standing[0] = 0;
    Case cases[] = {
        {"digits", templateFont(0), {{48, 58}, {138, 159}}, false, standing},
        {"text", templateFont(5),
         {{32, 126}, {138, 159}, {161, 161}, {191, 196}, {199, 199}, {201, 202}, {205, 205}, {209, 209}, {211, 214},
          {218, 218}, {220, 220}, {223, 228}, {231, 239}, {241, 246}, {249, 252}},
         false, standing},
        // On the row below the game font's capitals, the blocks' tops are cut.
        {"game", gameFont(), {{65, 68}, {97, 98}, {138, 159}}, true, {G, G, G, G}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TSFTFile& font = *c.Font;
        const auto before = DefsByCode(font);
        std::map<int, std::vector<std::uint8_t>> oldCells;
        for (const auto& [code, def] : before) {
            oldCells[code] = CellPixels(font, def);
        }
        const TBMImageView was = font.Images.Get(0);
        // A copy, since the view shows the strip that AddCharacters is about to widen.
        const TBMImage old = {was.Width, was.Height, {was.Pixels.begin(), was.Pixels.end()}};

        TFakeTextRenderer renderer;
        const TRenderReport report = AddCharacters(font, fakeRequest(codeRange(138, 159)), renderer);
        EXPECT_TRUE(report.MissingCodes.empty());
        EXPECT_EQ(report.ClippedCodes, c.Clipped ? codeRange(138, 159) : std::vector<std::uint8_t>{});
        EXPECT_FALSE(report.Substituted);
        EXPECT_TRUE(report.Warnings.empty());
        EXPECT_EQ(renderer.DrawnGlyphs, 22);

        expectValidTables(font);
        EXPECT_EQ(rangesOf(font), c.Tables);
        for (const auto& [code, def] : before) {
            const TSFTCharDef* now = DefOf(font, code);
            ASSERT_NE(now, nullptr) << code;
            EXPECT_EQ(now->XOffset, def.XOffset) << code;
            EXPECT_EQ(now->Width, def.Width) << code;
            EXPECT_EQ(CellPixels(font, *now), oldCells[code]) << code;
        }
        // The old strip is the left part of the new one, row by row.
        const TBMImageView strip = font.Images.Get(0);
        ASSERT_EQ(strip.Height, old.Height);
        for (std::int32_t y = 0; y < old.Height; ++y) {
            // Finds the start of a row by the image's own Width, as the old and the new strip
            // differ in it. It counts one byte a pixel, which holds for the three 8-bit fonts
            // here.
            const auto at = [](const TBMImageView& image, std::int32_t row) {
                return image.Pixels.begin() + static_cast<std::ptrdiff_t>(row) * image.Width;
            };
            EXPECT_TRUE(std::equal(at(old, y), at(old, y) + old.Width, at(strip, y))) << y;
        }
        // New cells begin at the old right edge and follow in code order without a gap; x grows by
        // each width and must end at the strip's new width.
        std::int32_t x = old.Width;
        for (int code = 138; code <= 159; ++code) {
            const TSFTCharDef* def = DefOf(font, code);
            ASSERT_NE(def, nullptr) << code;
            EXPECT_EQ(def->XOffset, x) << code;
            const std::int32_t width = TFakeTextRenderer::CharWidth(TChosenFont{"Fake", 10, false, false},
                                                                    Cp1252ToUnicode(static_cast<std::uint8_t>(code)));
            EXPECT_EQ(def->Width, width) << code;
            // The fake's solid block, its last column empty.
            const auto cell = CellPixels(font, *def);
            std::vector<std::uint8_t> first;
            // Takes the first pixel of each row, at y times width, and checks the last one of the
            // same row, at (y + 1) times width minus 1, the blank column the fake leaves beside
            // its block.
            for (std::size_t y = 0; y < static_cast<std::size_t>(old.Height); ++y) {
                first.push_back(cell[y * static_cast<std::size_t>(width)]);
                EXPECT_EQ(cell[(y + 1) * static_cast<std::size_t>(width) - 1], 0) << code;
            }
            EXPECT_EQ(first, c.FirstColumn) << code;
            x += def->Width;
        }
        EXPECT_EQ(strip.Width, x);
    }
}

// Codes next to a table's end grow that table, so 96 with 99 to 100 turns 97 to 98 into 96 to 100.
// Two tables that come to touch stay two: 69 to 96 extends the first and leaves 97 to 98 as it is.
// A code with no neighbour gets a table of its own, placed by its code.
TEST(AddCharacters, CodesThatAdjoinATableExtendItAndOthersMakeATableInOrder) {
    struct Case {
        const char* Codes;
        std::vector<std::pair<int, int>> Tables;
    };
    const Case cases[] = {
        {"69", {{65, 69}, {97, 98}}},
        {"64", {{64, 68}, {97, 98}}},
        {"60-64", {{60, 68}, {97, 98}}},
        {"96, 99-100", {{65, 68}, {96, 100}}},
        {"0-10", {{0, 10}, {65, 68}, {97, 98}}},
        {"80", {{65, 68}, {80, 80}, {97, 98}}},
        {"255, 254", {{65, 68}, {97, 98}, {254, 255}}},
        {"69-96", {{65, 96}, {97, 98}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        auto font = gameFont();
        const auto before = DefsByCode(*font);
        const TAddCharsRequest request = emptyRequest(c.Codes, 2);
        TFakeTextRenderer renderer;
        (void)AddCharacters(*font, request, renderer);
        EXPECT_EQ(renderer.DrawnGlyphs, 0) << "empty cells are not drawn";
        expectValidTables(*font);
        EXPECT_EQ(rangesOf(*font), c.Tables);
        for (const auto& [code, def] : before) {
            EXPECT_EQ(DefOf(*font, code)->XOffset, def.XOffset) << code;
            EXPECT_EQ(DefOf(*font, code)->Width, def.Width) << code;
        }
        // 13 is the game font's width. At 2 columns a code, 60-64 gives offsets 13, 15, 17, 19 and
        // 21 and a strip of 23.
        std::int32_t x = 13;
        // ParseCodeRanges has sorted the codes, so 254 comes before 255 though it is written after
        // it.
        for (const std::uint8_t code : request.Codes) {
            EXPECT_EQ(DefOf(*font, code)->XOffset, x) << int{code};
            EXPECT_EQ(DefOf(*font, code)->Width, 2) << int{code};
            EXPECT_EQ(CellPixels(*font, *DefOf(*font, code)), std::vector<std::uint8_t>(8, 0)) << int{code};
            x += 2;
        }
        EXPECT_EQ(font->Images.Get(0).Width, x);
    }
}

// A replaced cell keeps its place only when the new width equals the old and no other code uses
// its columns; otherwise the code is taken out and its cell put at the right end. For A from 3 to
// 5 columns the strip goes from 13 to 10 and then to 15. For B the old columns stay because a uses
// them, so 13 becomes 15.
TEST(AddCharacters, AReplacedCodeKeepsItsPlaceWhenItsWidthStaysAndItsCellIsItsOwn) {
    struct Case {
        const char* Name;
        std::uint8_t Code;
        std::int32_t Width;  // of the empty cell drawn
        bool InPlace;
        std::int32_t StripWidth;
    };
    // 'A' is 3 wide at 6, 'B' 2 wide at 0 shares its cell with 'a', 'D' 1 wide at 12.
    const Case cases[] = {
        {"same width", 'A', 3, true, 13},
        {"wider", 'A', 5, false, 15},
        {"narrower", 'D', 0, false, 12},
        {"shared cell", 'B', 2, false, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto font = gameFont();
        // Elsewhere the font is as removing the code leaves it: columns only its cell used are gone.
        auto removed = gameFont();
        // In place nothing is taken out, so the comparison font stays the plain game font and its
        // cells still include the replaced code, which the last loop passes over.
        if (!c.InPlace) {
            RemoveCharacters(*removed, {c.Code});
        }
        const auto before = DefsByCode(*removed);
        std::map<int, std::vector<std::uint8_t>> oldCells;
        for (const auto& [code, def] : before) {
            oldCells[code] = CellPixels(*removed, def);
        }
        const auto oldDef = *DefOf(*font, c.Code);
        TAddCharsRequest request;
        request.Codes = {c.Code};
        request.EmptyWidth = c.Width;
        request.Replace = true;
        TFakeTextRenderer renderer;
        (void)AddCharacters(*font, request, renderer);
        expectValidTables(*font);
        // The removal within a replacement must not show in the tables: the code is back in its
        // range, not in a table of its own.
        EXPECT_EQ(rangesOf(*font), (std::vector<std::pair<int, int>>{{65, 68}, {97, 98}}));
        const TSFTCharDef& def = *DefOf(*font, c.Code);
        // The right edge after the removal, where a moved cell has to start: 10 for the wider A,
        // 12 for D and 13 for B.
        const std::int32_t left = removed->Images.Get(0).Width;
        EXPECT_EQ(def.Width, c.Width);
        EXPECT_EQ(def.XOffset, c.InPlace ? oldDef.XOffset : left);
        EXPECT_EQ(font->Images.Get(0).Width, c.StripWidth);
        EXPECT_EQ(font->Images.Get(0).Width, c.InPlace ? left : left + c.Width);
        EXPECT_EQ(CellPixels(*font, def), std::vector<std::uint8_t>(static_cast<std::size_t>(4 * c.Width), 0));
        for (const auto& [code, old] : before) {
            if (code != c.Code) {
                EXPECT_EQ(DefOf(*font, code)->XOffset, old.XOffset) << code;
                EXPECT_EQ(CellPixels(*font, *DefOf(*font, code)), oldCells[code]) << code;
            }
        }
    }
}

// Compares a replacement with its two steps done by hand, RemoveCharacters and then AddCharacters
// without Replace, cell by cell and offset by offset. Both fonts start from the same template, so
// a difference can come only from the way of replacing.
TEST(AddCharacters, AReplacementOfAnotherWidthLeavesTheStripItsCellsSideBySide) {
    // Drawn larger, every replaced cell changes its width; 'A' and 'Z' are a table's ends.
    const std::vector<std::uint8_t> codes = {'A', 'M', 'Z', 'a'};
    auto font = templateFont(5, 10);
    const auto before = DefsByCode(*font);
    std::map<int, std::vector<std::uint8_t>> oldCells;
    for (const auto& [code, def] : before) {
        oldCells[code] = CellPixels(*font, def);
    }
    TAddCharsRequest request = fakeRequest(codes, 14);
    // Old glyphs are in 255 and new ones in 9, so the ink in a replaced cell tells which drawing
    // it comes from.
    request.SelectedColor = 9;
    request.Replace = true;
    TFakeTextRenderer renderer;
    (void)AddCharacters(*font, request, renderer);
    // The same as taking the codes out and adding them anew.
    auto anew = templateFont(5, 10);
    RemoveCharacters(*anew, codes);
    TAddCharsRequest adding = request;
    adding.Replace = false;
    (void)AddCharacters(*anew, adding, renderer);

    expectValidTables(*font);
    std::int64_t widths = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    for (const auto& [code, def] : DefsByCode(*font)) {
        const bool replaced = std::count(codes.begin(), codes.end(), code) != 0;
        if (replaced) {
            EXPECT_NE(def.Width, before.at(code).Width) << code;
            const auto cell = CellPixels(*font, def);
            EXPECT_GT(std::count(cell.begin(), cell.end(), 9), 0) << code;
            EXPECT_EQ(std::count(cell.begin(), cell.end(), G), 0) << code << ": nothing of the old glyph";
        } else {
            EXPECT_EQ(CellPixels(*font, def), oldCells[code]) << code;
        }
        EXPECT_EQ(CellPixels(*font, def), CellPixels(*anew, *DefOf(*anew, code))) << code;
        EXPECT_EQ(def.XOffset, DefOf(*anew, code)->XOffset) << code;
        widths += def.Width;
        cells.emplace_back(def.XOffset, def.Width);
    }
    EXPECT_EQ(font->Images.Get(0).Width, widths);
    // Side by side: each cell starts where another ends, none twice.
    std::sort(cells.begin(), cells.end());
    // The sum of the widths so far. The walk needs the order of offsets, since the replaced codes
    // now lie behind the others in the strip.
    std::int32_t x = 0;
    for (const auto& [offset, width] : cells) {
        EXPECT_EQ(offset, x);
        x += width;
    }
}

TEST(AddCharacters, ADrawnReplacementOfTheSameWidthIsRedrawnInPlaceInTheNewColour) {
    auto font = templateFont(5);
    const auto before = DefsByCode(*font);
    const auto bytes = bytesOf(*font);
    // The same face and size give A and B their old widths, so they are redrawn in their old
    // columns and the file keeps its length; only the colour tells the new ink from the old.
    TAddCharsRequest request = fakeRequest({'A', 'B'});
    request.SelectedColor = 9;
    request.Replace = true;
    TFakeTextRenderer renderer;
    (void)AddCharacters(*font, request, renderer);
    EXPECT_EQ(bytesOf(*font).size(), bytes.size()) << "nothing moved to the end";
    for (const int code : {'A', 'B'}) {
        const auto cell = CellPixels(*font, *DefOf(*font, code));
        EXPECT_EQ(DefOf(*font, code)->XOffset, before.at(code).XOffset);
        EXPECT_EQ(std::count(cell.begin(), cell.end(), G), 0) << code;
        EXPECT_GT(std::count(cell.begin(), cell.end(), 9), 0) << code;
    }
    EXPECT_GT(std::count(font->Images.Get(0).Pixels.begin(), font->Images.Get(0).Pixels.end(), G), 0)
        << "the other cells keep their colour";
}

TEST(AddCharacters, SixteenBitCellsAreDrawnInTheColoursFiveSixFive) {
    auto font = gameFont(16);
    const auto before = DefsByCode(*font);
    std::map<int, std::vector<std::uint8_t>> oldCells;
    for (const auto& [code, def] : before) {
        oldCells[code] = CellPixels(*font, def);
    }
    // Size 3 makes a block low enough for the strip of 4 rows, so nothing is cut and the report
    // stays empty.
    TAddCharsRequest request = fakeRequest({200}, 3);
    // The 8-bit parts lose their low bits: 0xF8 shifted by 3 is 31, 0x84 by 2 is 33 and 0x50 by 3
    // is 10. Packed, 31 * 2048 + 33 * 32 + 10 is 0xFC2A.
    request.Palette[3 * 9] = 0xF8;      // red 31
    request.Palette[3 * 9 + 1] = 0x84;  // green 33
    request.Palette[3 * 9 + 2] = 0x50;  // blue 10
    request.SelectedColor = 9;
    TFakeTextRenderer renderer;
    const TRenderReport report = AddCharacters(*font, request, renderer);
    EXPECT_TRUE(ReportLines(report).empty());
    const TSFTCharDef& def = *DefOf(*font, 200);
    EXPECT_EQ(def.XOffset, 13);
    // Codes 160 to 255 of code page 1252 equal their Unicode values, so 200 can go to CharWidth
    // without Cp1252ToUnicode.
    const std::int32_t width = TFakeTextRenderer::CharWidth(*request.Font, 200);
    EXPECT_EQ(def.Width, width);
    const TBMImageView strip = font->Images.Get(0);
    EXPECT_EQ(strip.Pixels.size(), static_cast<std::size_t>(strip.Width * strip.Height * 2));
    // 0xFC2A, low byte first, on the fake's block: rows 1 to 3, all but the last column.
    const auto cell = CellPixels(*font, def);
    for (std::int32_t y = 0; y < 4; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const bool ink = y >= 1 && x < width - 1;
            const std::size_t at = static_cast<std::size_t>((y * width + x) * 2);
            EXPECT_EQ(cell[at], ink ? 0x2A : 0) << x << "," << y;
            EXPECT_EQ(cell[at + 1], ink ? 0xFC : 0) << x << "," << y;
        }
    }
    for (const auto& [code, old] : before) {
        EXPECT_EQ(CellPixels(*font, *DefOf(*font, code)), oldCells[code]) << code;
    }
    // Black would not show on the strip's black ground.
    auto other = gameFont(16);
    // Whether ink can be seen depends on its 16-bit value, not on its index: 7 is not the
    // background's 0, yet its palette entry becomes 0 in five-six-five.
    request.SelectedColor = 7;
    EXPECT_EQ(ReportLines(AddCharacters(*other, request, renderer)),
              std::vector<std::string>{"The glyphs are drawn in colour 7, which at 16 bits is black, the strip's "
                                       "background: they cannot be seen"});
}

// A face that lacks 'M', draws 'T' with an accent a row above the line and 'g' with a tail a row
// below it; every glyph 2 wide, the line 3 rows high with the baseline at its bottom.
class LineSurface : public TTextSurface {
public:
    std::int32_t TextWidth(const std::u32string& text) override { return static_cast<std::int32_t>(text.size()) * 2; }
    std::int32_t TextHeight(const std::u32string& /*text*/) override { return 3; }
    std::int32_t Ascent() override { return 3; }
    std::string FaceName() override { return "Liner"; }
    TGlyphImage DrawGlyph(char32_t character) override {
        TGlyphImage image;
        if (character == U'M') {
            // The image goes back without a box or coverage; AddCharacters then leaves the cell
            // empty and reports the code.
            image.Missing = true;
            return image;
        }
        // Rows count from the top of the line, with the bottom one past the last: T covers -1 to 2
        // and g 0 to 3, four rows each, and other glyphs 0 to 2.
        const std::int32_t top = character == U'T' ? -1 : 0;
        const std::int32_t bottom = character == U'g' ? 4 : 3;
        image.Box = TInkBox{0, top, 1, bottom};
        // The box is one column wide, from 0 to 1, so one byte of coverage for each row fills it.
        image.Coverage.assign(static_cast<std::size_t>(bottom - top), 255);
        return image;
    }
};

// Answers with a LineSurface whatever font is asked for, so the face and size in a request have no
// effect on the glyphs, and the name reported is Liner.
class LineRenderer : public TTextRenderer {
public:
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& /*font*/) override {
        return std::make_unique<LineSurface>();
    }
};

// A glyph's row r lands on strip row r + Baseline - 3, since the line's ascent is 3. With Baseline
// 3, T covers -1 to 2 and loses its top; with 4 it fits at 0 to 3, while g, at 1 to 4, loses its
// tail; with 2 both start above the strip.
TEST(AddCharacters, TheReportTellsOfMissingCharactersAndInkTheStripCannotHold) {
    struct Case {
        std::int32_t Baseline;
        std::vector<std::string> Lines;
        std::vector<std::uint8_t> FirstColumnOfT;
    };
    // The game font's strip is 4 rows high; T's accent and stem take 4 rows down to the baseline.
    const Case cases[] = {
        {3,
         {"Liner has no glyph for 1 character, left empty: 77 M", "Ink cut off at the cell of 1 character: 84 T"},
         {G, G, G, 0}},
        {4, {"Liner has no glyph for 1 character, left empty: 77 M", "Ink cut off at the cell of 1 character: 103 g"},
         {G, G, G, G}},
        {2, {"Liner has no glyph for 1 character, left empty: 77 M",
              "Ink cut off at the cell of 2 characters: 84 T, 103 g"},
         {G, G, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Baseline);
        auto font = gameFont();
        TAddCharsRequest request;
        request.Codes = {'M', 'T', 'g'};
        request.Font = TChosenFont{"Liner", 8, false, false};
        request.Palette = gamePalette();
        request.Baseline = c.Baseline;
        LineRenderer renderer;
        const TRenderReport report = AddCharacters(*font, request, renderer);
        EXPECT_EQ(ReportLines(report), c.Lines);
        EXPECT_EQ(report.FaceDrawn, "Liner");
        EXPECT_EQ(report.RowsAbove, 0);
        const auto t = CellPixels(*font, *DefOf(*font, 'T'));
        // The cell is 2 columns wide, so indices 0, 2, 4 and 6 are the first column of the 4 rows.
        EXPECT_EQ((std::vector<std::uint8_t>{t[0], t[2], t[4], t[6]}), c.FirstColumnOfT);
        EXPECT_EQ(CellPixels(*font, *DefOf(*font, 'M')), std::vector<std::uint8_t>(8, 0));
    }
    auto font = gameFont();
    TAddCharsRequest request;
    request.Codes = {'x'};
    request.Font = TChosenFont{"Liner", 8, false, false};
    request.Palette = gamePalette();
    request.SelectedColor = 0;
    LineRenderer renderer;
    EXPECT_EQ(ReportLines(AddCharacters(*font, request, renderer)),
              std::vector<std::string>{"The glyphs are drawn in colour 0, the strip's background: they cannot be seen"});
}

// The estimate takes the row below the lowest ink of the digits and capitals and chooses the one
// met most. H, E and 0 end at 6 and O at 7, so 6 wins; with two at 5 and two at 6 the higher row,
// 5, wins. Lower case does not count, and without ink to go by there is no value.
TEST(AddCharacters, TheBaselineIsTheRowTheFontsDigitsAndCapitalsStandOn) {
    // Cells of one column, each inked from the top down to the row before its bottom.
    auto font = [](const std::vector<std::pair<int, int>>& codeAndBottom, int bitsPerPixel = 8) {
        auto made = std::make_unique<TSFTFile>();
        made->BMHeader.SetBitsPerPixel(bitsPerPixel);
        TBMImage strip;
        strip.Width = static_cast<std::int32_t>(codeAndBottom.size());
        strip.Height = 8;
        const auto bytes = static_cast<std::size_t>(bitsPerPixel == 16 ? 2 : 1);
        strip.Pixels.assign(static_cast<std::size_t>(strip.Width) * 8 * bytes, 0);
        for (std::size_t i = 0; i < codeAndBottom.size(); ++i) {
            // A code gets a table of its own, so the codes may be written in an order that is not
            // ascending, and cell i is column i of the strip.
            made->AddCharTable(codeAndBottom[i].first, codeAndBottom[i].first);
            made->Tables.Get(static_cast<std::int32_t>(i)).Defs.Get(0) = TSFTCharDef{static_cast<std::int32_t>(i), 1};
            // The second number is a count of rows: 6 inks rows 0 to 5, and the character then
            // stands on 6.
            for (int y = 0; y < codeAndBottom[i].second; ++y) {
                // At 16 bits only the high byte is set: it still is ink.
                strip.Pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(strip.Width) + i) * bytes +
                             bytes - 1] = 5;
            }
        }
        made->Images.Add(std::move(strip));
        return made;
    };
    struct Case {
        const char* Name;
        std::unique_ptr<TSFTFile> Font;
        std::optional<std::int32_t> Baseline;
    };
    Case cases[] = {
        {"a template", templateFont(5), 13},
        {"digits", templateFont(0), 13},
        {"the game font's capitals", gameFont(), 4},
        {"most end on a row", font({{'H', 6}, {'O', 7}, {'E', 6}, {'0', 6}, {'a', 3}}), 6},
        {"a tie goes to the higher row", font({{'H', 5}, {'E', 5}, {'O', 6}, {'Q', 6}}), 5},
        {"sixteen bits", font({{'1', 4}, {'2', 4}, {'3', 7}}, 16), 4},
        {"lower case only", font({{'a', 6}, {'b', 6}}), std::nullopt},
        {"no ink", font({{'A', 0}}), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EstimateBaseline(*c.Font), c.Baseline) << c.Name;
    }
    // Without a baseline asked for, an 'x' whose line ends on its baseline stands on row 6.
    auto target = font({{'H', 6}, {'E', 6}});
    // Baseline stays unset, so AddCharacters estimates it: 6 from H and E. The line's ascent of 3
    // puts the top of x on row 3, and its ink covers rows 3 to 5, which are indices 6, 8 and 10 in
    // a cell 2 columns wide.
    TAddCharsRequest request;
    request.Codes = {'x'};
    request.Font = TChosenFont{"Liner", 8, false, false};
    request.Palette = gamePalette();
    LineRenderer renderer;
    EXPECT_TRUE(ReportLines(AddCharacters(*target, request, renderer)).empty());
    const auto x = CellPixels(*target, *DefOf(*target, 'x'));
    EXPECT_EQ(x, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, G, 0, G, 0, G, 0, 0, 0, 0, 0}));
}

// The preview puts cells side by side in an image of its own: 3 of the font's, then the glyphs
// rendered. The cells of a, A and B take 2 + 3 + 2 columns and M and x take 2 each, 11 in all.
TEST(AddCharacters, ThePreviewShowsSomeOfTheFontsOwnCellsThenTheNewOnesAndChangesNothing) {
    for (const int bits : {8, 16}) {
        SCOPED_TRACE(bits);
        auto font = gameFont(bits);
        const auto before = bytesOf(*font);
        TAddCharsRequest request;
        request.Codes = {'M', 'x'};
        request.Font = TChosenFont{"Liner", 8, false, false};
        request.Palette = gamePalette();
        LineRenderer renderer;
        const TGlyphSet glyphs = RenderAddedGlyphs(request, renderer);
        const TBMImage preview = AddedCharactersPreview(*font, request, glyphs, 3);
        EXPECT_EQ(bytesOf(*font), before);
        // 'a' and 'A' come first, then the font's other codes in order: 'B'; then 'M' and 'x'.
        ASSERT_EQ(preview.Width, 2 + 3 + 2 + 2 + 2);
        ASSERT_EQ(preview.Height, 4);
        const auto bytes = static_cast<std::size_t>(bits / 8);
        std::size_t x = 0;
        for (const int code : {'a', 'A', 'B'}) {
            const TSFTCharDef& def = *DefOf(*font, code);
            const auto own = CellPixels(*font, def);
            for (std::size_t y = 0; y < 4; ++y) {
                // A row of the preview has 11 pixels and the cell starts x columns in, while a row
                // of the cell's own copy has def.Width. Both offsets are scaled by the bytes of a
                // pixel, 1 or 2.
                const auto row = preview.Pixels.begin() + static_cast<std::ptrdiff_t>((y * 11 + x) * bytes);
                EXPECT_TRUE(std::equal(row, row + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(def.Width) * bytes),
                                       own.begin() + static_cast<std::ptrdiff_t>(y * static_cast<std::size_t>(def.Width) * bytes)))
                    << code << " row " << y;
            }
            x += static_cast<std::size_t>(def.Width);
        }
        // 'x' stands on the font's baseline, row 4: its three rows of ink are rows 1 to 3.
        for (std::size_t y = 0; y < 4; ++y) {
            // Column 9 is where x starts, after 2 + 3 + 2 + 2. At 16 bits this reads the pixel's
            // low byte, which is enough to tell this ink from the black ground.
            const std::uint8_t first = preview.Pixels[(y * 11 + 9) * bytes];
            EXPECT_EQ(first != 0, y >= 1) << y;
        }
    }
}

// A text template drawn in the fake at a level below full coverage, in the style.
std::unique_ptr<TSFTFile> styledFont(const TInkStyle& style, std::uint8_t level) {
    TTemplateFontRequest request;
    request.TemplateIndex = 5;
    request.Font = TChosenFont{"Fake", 10, false, false};
    request.Palette = gamePalette();
    request.Style = style;
    TFakeTextRenderer renderer;
    renderer.Level = level;
    return MakeTemplateFont(request, renderer);
}

// Takes Q, R and g out of a styled font and adds them back in the same style; they must come out
// as the template drew them. The set of indices shows that the style took part, which the
// comparison alone would not if both drawings left it out.
TEST(AddCharacters, NewGlyphsAreDrawnInTheFontsStyleAndMatchItsOwn) {
    // Level 128 is about half of 255, so on a ramp from 200 to 207 it falls about halfway along
    // the 7 steps, and the ink is expected at 204.
    TInkStyle ramp;
    ramp.Ramp = true;
    ramp.RampFirst = 200;
    ramp.RampLast = 207;
    TInkStyle outline;
    outline.Outline = true;
    outline.OutlineIndex = 7;
    TInkStyle effects = ramp;
    effects.Outline = true;
    effects.Outline8 = true;
    effects.OutlineIndex = 7;
    effects.Shadow = true;
    effects.ShadowIndex = 5;
    effects.ShadowDx = 2;
    effects.ShadowDy = 3;
    TInkStyle above;
    above.Shadow = true;
    above.ShadowIndex = 5;
    above.ShadowDx = -1;
    above.ShadowDy = -2;
    TInkStyle threshold;
    // The level of 128 is below 200, so no pixel is inked and the cells hold only 0.
    threshold.Threshold = 200;
    struct Case {
        const char* Name;
        TInkStyle Style;
        std::vector<std::uint8_t> Indices;  // the new cells hold these and no other
    };
    const Case cases[] = {
        {"plain", TInkStyle{}, {0, G}},
        {"threshold above the level", threshold, {0}},
        {"ramp", ramp, {0, 204}},
        {"outline", outline, {0, 7, G}},
        {"ramp, outline and shadow", effects, {0, 5, 7, 204}},
        {"shadow up and left", above, {0, 5, G}},
    };
    const std::vector<std::uint8_t> codes = {'Q', 'R', 'g'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto original = styledFont(c.Style, 128);
        auto font = styledFont(c.Style, 128);
        RemoveCharacters(*font, codes);
        TAddCharsRequest request = fakeRequest(codes);
        request.Choices.Style = c.Style;
        TFakeTextRenderer renderer;
        renderer.Level = 128;
        const TRenderReport report = AddCharacters(*font, request, renderer);
        EXPECT_TRUE(report.ClippedCodes.empty());
        std::vector<bool> seen(256, false);
        for (const std::uint8_t code : codes) {
            const TSFTCharDef& now = *DefOf(*font, code);
            const TSFTCharDef& was = *DefOf(*original, code);
            EXPECT_EQ(now.Width, was.Width) << int{code} << ": grown by the style's margins";
            const auto cell = CellPixels(*font, now);
            EXPECT_EQ(cell, CellPixels(*original, was)) << int{code} << ": as the font's own, on its baseline";
            for (const std::uint8_t pixel : cell) {
                seen[pixel] = true;
            }
        }
        std::vector<std::uint8_t> indices;
        for (int i = 0; i < 256; ++i) {
            if (seen[static_cast<std::size_t>(i)]) {
                indices.push_back(static_cast<std::uint8_t>(i));
            }
        }
        EXPECT_EQ(indices, c.Indices);
    }
}

TEST(AddCharacters, TheRenderOptionsApplyToTheNewGlyphs) {
    // LineSurface's 'T' reaches a row above the line and its 'g' a row below.
    TAddCharsRequest request = fakeRequest({'T', 'g'});
    LineRenderer renderer;
    // T needs rows -1 to 2 and g needs 0 to 3, so together they span 5 rows, -1 to 3. MetricHeight
    // keeps the 3 rows of the line instead.
    EXPECT_EQ(RenderAddedGlyphs(request, renderer).Height, 5) << "rows are added for the ink";
    request.Choices.Options.MetricHeight = true;
    EXPECT_EQ(RenderAddedGlyphs(request, renderer).Height, 3) << "the line's height is kept";
}

// In 64-70 the font has 65 to 68 already, so three cells of 2 columns join the 13 and the strip is
// 19 wide. Skipped codes are reported, yet Clean() still holds. When nothing is left to add, the
// call is refused and the font keeps its bytes.
TEST(AddCharacters, SkippingThePresentCodesAddsOnlyTheOthersAndSaysWhichItSkipped) {
    struct Case {
        const char* Codes;
        std::vector<std::uint8_t> Added;
        std::vector<std::string> Lines;
    };
    const Case cases[] = {
        {"64-70", {64, 69, 70}, {"Skipped 4 characters the font has already: 65 A, 66 B, 67 C, 68 D"}},
        {"98-99", {99}, {"Skipped 1 character the font has already: 98 b"}},
        {"120-122", {120, 121, 122}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        auto font = gameFont();
        const auto before = DefsByCode(*font);
        TAddCharsRequest request = emptyRequest(c.Codes, 2);
        request.SkipPresent = true;
        TFakeTextRenderer renderer;
        const TRenderReport report = AddCharacters(*font, request, renderer);
        EXPECT_EQ(ReportLines(report), c.Lines);
        EXPECT_TRUE(report.Clean()) << "skipping was asked for";
        expectValidTables(*font);
        EXPECT_EQ(font->Images.Get(0).Width, 13 + 2 * static_cast<std::int32_t>(c.Added.size()));
        for (const auto& [code, def] : before) {
            EXPECT_EQ(DefOf(*font, code)->XOffset, def.XOffset) << code;
            EXPECT_EQ(DefOf(*font, code)->Width, def.Width) << code;
        }
        for (const std::uint8_t code : c.Added) {
            EXPECT_NE(DefOf(*font, code), nullptr) << int{code};
        }
    }
    auto font = gameFont();
    const auto bytes = bytesOf(*font);
    TAddCharsRequest all;
    all.Codes = ParseCodeRanges("65-66");
    all.SkipPresent = true;
    TFakeTextRenderer renderer;
    try {
        (void)AddCharacters(*font, all, renderer);
        ADD_FAILURE() << "nothing to add";
    } catch (const EKerravelError& e) {
        EXPECT_STREQ(e.what(), "The font has every character 65 A, 66 B already: there is nothing to add");
    }
    EXPECT_EQ(bytesOf(*font), bytes);
}

// In code page 1251 the codes 192 and 255 are U+0410 and U+044F, where 1252 has U+00C0 and U+00FF.
// The fake's width is worked out from the character, so the cells must have the widths of the
// Cyrillic letters.
TEST(AddCharacters, TheCodePageChoosesTheCharactersDrawn) {
    auto font = templateFont(0);
    TAddCharsRequest request = fakeRequest({192, 255});
    request.CodePage = 1251;
    TFakeTextRenderer renderer;
    const TRenderReport report = AddCharacters(*font, request, renderer);
    EXPECT_EQ(report.CodePage, 1251);
    EXPECT_EQ(DefOf(*font, 192)->Width, TFakeTextRenderer::CharWidth(*request.Font, 0x0410));
    EXPECT_EQ(DefOf(*font, 255)->Width, TFakeTextRenderer::CharWidth(*request.Font, 0x044F));
    // The second call is refused because both codes are present by now, and its message shows them
    // by the request's code page: D0 90 and D1 8F are U+0410 and U+044F in UTF-8.
    try {
        (void)AddCharacters(*font, request, renderer);
        ADD_FAILURE() << "added twice";
    } catch (const EKerravelError& e) {
        EXPECT_EQ(std::string(e.what()), "The font already has characters 192 \xD0\x90, 255 \xD1\x8F");
    }
}

// Removing codes inside a table splits it, 65 to 70 leaving 32 to 64 and 71 to 126; removing them
// at an end shortens it; and a table that loses its last code goes, like 161 or 191 to 196. The
// strip loses exactly the removed widths, as the template's cells share no columns.
TEST(RemoveCharacters, CodesLeaveTheirTablesAndTheirCellsTheStrip) {
    struct Case {
        const char* Codes;
        std::vector<std::pair<int, int>> Tables;
    };
    const Case cases[] = {
        {"65-70", {{32, 64}, {71, 126}, {161, 161}, {191, 196}, {199, 199}, {201, 202}, {205, 205}, {209, 209},
                   {211, 214}, {218, 218}, {220, 220}, {223, 228}, {231, 239}, {241, 246}, {249, 252}}},
        {"32, 126, 161, 252", {{33, 125}, {191, 196}, {199, 199}, {201, 202}, {205, 205}, {209, 209}, {211, 214},
                               {218, 218}, {220, 220}, {223, 228}, {231, 239}, {241, 246}, {249, 251}}},
        {"40, 50, 60, 191-196, 233", {{32, 39}, {41, 49}, {51, 59}, {61, 126}, {161, 161}, {199, 199}, {201, 202},
                                      {205, 205}, {209, 209}, {211, 214}, {218, 218}, {220, 220}, {223, 228},
                                      {231, 232}, {234, 239}, {241, 246}, {249, 252}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        auto font = templateFont(5);
        const auto codes = ParseCodeRanges(c.Codes);
        const auto before = DefsByCode(*font);
        std::map<int, std::vector<std::uint8_t>> oldCells;
        std::int32_t removedWidth = 0;
        for (const auto& [code, def] : before) {
            oldCells[code] = CellPixels(*font, def);
            removedWidth += std::count(codes.begin(), codes.end(), code) != 0 ? def.Width : 0;
        }
        const std::int32_t width = font->Images.Get(0).Width;
        RemoveCharacters(*font, codes);
        expectValidTables(*font);
        EXPECT_EQ(rangesOf(*font), c.Tables);
        EXPECT_EQ(font->Images.Get(0).Width, width - removedWidth);
        // The template's cells lie in code order, so what stays is again one cell after the other.
        std::int32_t x = 0;
        for (const auto& [code, def] : before) {
            const TSFTCharDef* now = DefOf(*font, code);
            if (std::count(codes.begin(), codes.end(), code) != 0) {
                EXPECT_EQ(now, nullptr) << code;
                continue;
            }
            ASSERT_NE(now, nullptr) << code;
            EXPECT_EQ(now->XOffset, x) << code;
            EXPECT_EQ(now->Width, def.Width) << code;
            EXPECT_EQ(CellPixels(*font, *now), oldCells[code]) << code;
            x += now->Width;
        }
        EXPECT_EQ(x, font->Images.Get(0).Width);
    }
}

// A removed code's column goes only when no code that stays uses it, and column 11, which belongs
// to no cell, stays too. So removing B takes nothing from the 13 columns, B and a together take 2,
// and A takes 3. With 65-68 and 97 out, the 2 columns of b and column 11 remain, 3 in all.
TEST(RemoveCharacters, ColumnsAnotherCodeStillUsesStay) {
    struct Case {
        const char* Codes;
        std::int32_t Width;
        std::vector<std::pair<int, int>> Tables;
    };
    // 'B' and 'a' share columns 0-1; column 5 of 'C' and 'A''s 6-8 come next; 'b' at 9-10, 'D' at 12.
    const Case cases[] = {
        {"66", 13, {{65, 65}, {67, 68}, {97, 98}}},
        {"66, 97", 11, {{65, 65}, {67, 68}, {98, 98}}},
        {"65", 10, {{66, 68}, {97, 98}}},
        {"65-68, 97", 3, {{98, 98}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Codes);
        auto font = gameFont();
        const auto before = DefsByCode(*font);
        std::map<int, std::vector<std::uint8_t>> oldCells;
        for (const auto& [code, def] : before) {
            oldCells[code] = CellPixels(*font, def);
        }
        const auto codes = ParseCodeRanges(c.Codes);
        RemoveCharacters(*font, codes);
        expectValidTables(*font);
        EXPECT_EQ(rangesOf(*font), c.Tables);
        EXPECT_EQ(font->Images.Get(0).Width, c.Width);
        EXPECT_EQ(font->Images.Get(0).Pixels.size(), static_cast<std::size_t>(c.Width * 4));
        for (const auto& [code, old] : oldCells) {
            if (const TSFTCharDef* now = DefOf(*font, code)) {
                EXPECT_EQ(CellPixels(*font, *now), old) << code;
            }
        }
    }
}

// The games read one table whatever NumTables says: a font of no character crashes them.
TEST(RemoveCharacters, TheLastCharacterStays) {
    for (const char* codes : {"65-68, 97-98", "98, 97, 65, 66, 67, 68"}) {
        SCOPED_TRACE(codes);
        auto font = gameFont();
        const auto before = rangesOf(*font);
        const TBMImageView strip = font->Images.Get(0);
        const std::vector<std::uint8_t> pixels(strip.Pixels.begin(), strip.Pixels.end());
        try {
            RemoveCharacters(*font, ParseCodeRanges(codes));
            ADD_FAILURE() << "every character removed";
        } catch (const EKerravelError& e) {
            // The whole list is refused; it does not remove five codes and keep the sixth.
            EXPECT_STREQ(e.what(), kLastCharacterText);
        }
        EXPECT_EQ(rangesOf(*font), before);
        EXPECT_EQ(std::vector<std::uint8_t>(font->Images.Get(0).Pixels.begin(), font->Images.Get(0).Pixels.end()),
                  pixels);
    }
}

TEST(RemoveCharacters, SixteenBitColumnsGoTwoBytesAtATime) {
    auto font = gameFont(16);
    const auto cellD = CellPixels(*font, *DefOf(*font, 'D'));
    const auto cellB = CellPixels(*font, *DefOf(*font, 'B'));
    // The columns of A, 6 to 8, and of C, 2 to 5, go: 7 of 13, which leaves 6. D moves from 12 to
    // 5, and a shift counted in bytes instead of pixels would spoil its two-byte pixels.
    RemoveCharacters(*font, {'A', 'C'});
    EXPECT_EQ(font->Images.Get(0).Width, 6);
    EXPECT_EQ(font->Images.Get(0).Pixels.size(), 6u * 4u * 2u);
    EXPECT_EQ(DefOf(*font, 'D')->XOffset, 5);
    EXPECT_EQ(CellPixels(*font, *DefOf(*font, 'D')), cellD);
    EXPECT_EQ(CellPixels(*font, *DefOf(*font, 'B')), cellB);
}

// The parser returns codes ascending and each once, whatever the order or overlap in the text: 65
// - 67 with a second 65 gives three codes. Blanks and empty parts between commas are ignored, and
// leading zeros are decimal, so 0200 is 200 and not octal 128.
TEST(Characters, CodeRangesAreReadAsWritten) {
    struct Case {
        const char* Text;
        std::vector<std::uint8_t> Codes;
    };
    const Case cases[] = {
        {"138-159, 165, 185", [] {
             auto codes = codeRange(138, 159);
             codes.push_back(165);
             codes.push_back(185);
             return codes;
         }()},
        {" 65 - 67 ,65", {65, 66, 67}},
        {"70,65", {65, 70}},
        {"65,,66,", {65, 66}},
        {"0", {0}},
        {"255", {255}},
        {"0-255", codeRange(0, 255)},
        {"007", {7}},
        {"0200", {200}},
        {"0000065-066", {65, 66}},
        {"0000", {0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseCodeRanges(c.Text), c.Codes) << c.Text;
    }
}

// A case gets a new game font, makes its call and expects the exact message. Where the font can
// still be compared, its bytes must be the same as before, so a refusal has to leave no half-done
// change behind.
TEST(Characters, EveryRefusalSaysWhyAndLeavesTheFontAsItWas) {
    struct Case {
        const char* Name;
        std::function<void(TSFTFile&)> Change;
        std::string Message;
    };
    TFakeTextRenderer renderer;
    // Returns a function that keeps its own copy of codes and replace, since it runs later, in the
    // loop below; only the renderer is shared by reference.
    auto add = [&renderer](std::vector<std::uint8_t> codes, bool replace = false) {
        return [&renderer, codes, replace](TSFTFile& font) {
            TAddCharsRequest request = fakeRequest(codes);
            request.Replace = replace;
            (void)AddCharacters(font, request, renderer);
        };
    };
    auto parse = [](const char* text) {
        return [text](TSFTFile& /*font*/) { (void)ParseCodeRanges(text); };
    };
    const Case cases[] = {
        {"nothing", parse(""), "No character codes given"},
        {"only commas", parse(" , ,"), "No character codes given"},
        {"a word", parse("65, abc"), "'abc' is not a character code or a range of codes like 138-159"},
        {"an open range", parse("12-"), "'12-' is not a character code or a range of codes like 138-159"},
        {"a negative code", parse("-5"), "'-5' is not a character code or a range of codes like 138-159"},
        {"three codes", parse("65-66-67"), "'65-66-67' is not a character code or a range of codes like 138-159"},
        {"hexadecimal", parse("0x41"), "'0x41' is not a character code or a range of codes like 138-159"},
        {"above 255", parse("250-300"), "Each code must be a character code from 0 to 255, not '250-300'"},
        {"far above", parse("99999999999"), "Each code must be a character code from 0 to 255, not '99999999999'"},
        {"padded above", parse("0256"), "Each code must be a character code from 0 to 255, not '0256'"},
        {"backwards", parse("159-138"), "'159-138' is not a range: its first code is above its last"},
        {"present", add({'A'}), "The font already has character 65 A"},
        {"some present", add({'a', 'b', 'c'}), "The font already has characters 97 a, 98 b"},
        {"no codes", add({}), "No character codes given"},
        {"out of order", add({'y', 'x'}), "The characters to add must be given in order, each once"},
        {"twice", add({'x', 'x'}), "The characters to add must be given in order, each once"},
        {"remove absent", [](TSFTFile& font) { RemoveCharacters(font, {'A', 200}); }, "The font has no character 200 \xC3\x88"},
        {"remove absent ones", [](TSFTFile& font) { RemoveCharacters(font, {1, 2, 'B'}); },
         "The font has no characters 1, 2"},
        {"remove none", [](TSFTFile& font) { RemoveCharacters(font, {}); }, "No character codes given"},
        {"24 bits",
         [&add](TSFTFile& font) {
             font.BMHeader.SetBitsPerPixel(24);
             add({'x'})(font);
         },
         "The font has 24 bits per pixel; characters can be added to 8-bit and 16-bit fonts only"},
        {"no strip",
         [&add](TSFTFile& font) {
             font.Images = TBMImages();
             add({'x'})(font);
         },
         "Image index is out of bounds: 0"},
        {"too wide",
         [&renderer](TSFTFile& font) {
             TAddCharsRequest request;
             request.Codes = {'x', 'y'};
             // 13 + 2 * 2147483647 is 4294967307, beyond 32 bits, so the message can be right only
             // if the sum is taken in a wider type.
             request.EmptyWidth = 0x7FFFFFFF;
             (void)AddCharacters(font, request, renderer);
         },
         "The glyph strip of this font would be 4294967307 pixels wide; the format holds at most 2147483647"},
        {"too large",
         [&renderer](TSFTFile& font) {
             TAddCharsRequest request;
             request.Codes = {'x'};
             // 1100000013 columns fit a 32-bit width, but times 4 rows they are 4400000052 bytes,
             // past the limit of 67108864.
             request.EmptyWidth = 1100000000;
             (void)AddCharacters(font, request, renderer);
         },
         "The glyph strip of this font would be too large (1100000013 x 4 pixels; a strip holds at most 67108864 "
         "bytes of pixels)"},
        {"past the strip limit",
         [&renderer](TSFTFile& font) {
             TAddCharsRequest request;
             request.Codes = {'x'};
             // The new cell alone would fill the limit exactly, 16777216 columns by 4 rows; the 13
             // old columns take the strip 52 bytes past it.
             request.EmptyWidth = (64 << 20) / 4;
             (void)AddCharacters(font, request, renderer);
         },
         "The glyph strip of this font would be too large (16777229 x 4 pixels; a strip holds at most 67108864 bytes "
         "of pixels)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto font = gameFont();
        const auto bytes = bytesOf(*font);
        try {
            c.Change(*font);
            ADD_FAILURE() << "not refused";
        } catch (const EKerravelError& e) {
            EXPECT_EQ(std::string(e.what()), c.Message);
        }
        // Two cases alter the font on purpose before the call, to 24 bits or to no strip, so their
        // bytes cannot match; the condition leaves them out.
        if (font->BMHeader.BitsPerPixel() == 8 && font->Images.Count() == 1) {
            EXPECT_EQ(bytesOf(*font), bytes);
        }
    }
}

}  // namespace
}  // namespace kerravel
