// Hand edits of a strip: painted pixels, widths and shifts, and what a new render keeps of them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kerravel_edits.h"
#include "kerravel_history.h"

namespace kerravel {
namespace {

// Builds small strips in memory, edits them and compares the result pixel by pixel with what the
// unedited strip held. Edits are kept apart from the pixels: PaintedEdits, ResizedEdits and
// ShiftedEdits each return a new set made from an earlier one, and ApplyGlyphEdits makes the
// edited document from the unedited font and that set. FitGlyphEdits splits a set by whether the
// cells still have the size they had when edited. The later tests do the same through TEditedFont,
// where an operation returns a state, Restore puts it in place and a TFontChange holds the states
// before and after for undo.
constexpr std::int32_t kHeight = 3;

// A value no other pixel of the strip has, at any depth.
std::uint16_t fill(std::int32_t x, std::int32_t y, int bitsPerPixel) {
    // Rows add 0, 3 or 6 and columns 7, so low values do not meet until they pass 255, after
    // column 35. Column 4, row 2 gives 28 + 6 + 1 = 35. The added 1 keeps the first pixel from
    // being 0, which the tests use for empty and for painted-out pixels.
    const auto low = static_cast<std::uint16_t>((x * 7 + y * 3 + 1) & 0xFF);
    // The high byte carries the column plus one, so column 4, row 2 becomes 0x0523. With both
    // bytes in use, a lost or swapped byte shows up in a comparison.
    return bitsPerPixel == 16 ? static_cast<std::uint16_t>(low | ((x + 1) << 8)) : low;
}

// One table from 'A' on, its cells side by side in these widths, three rows high.
std::unique_ptr<TSFTFile> stripFont(int bitsPerPixel, const std::vector<std::int32_t>& widths) {
    auto font = std::make_unique<TSFTFile>();
    font->BMHeader.SetBitsPerPixel(bitsPerPixel);
    // The last code is inclusive, hence the minus one: three widths give 'A' to 'C'.
    font->AddCharTable('A', 'A' + static_cast<std::int32_t>(widths.size()) - 1);
    std::int32_t x = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        TSFTCharDef& def = font->Tables.Get(0).Defs.Get(static_cast<std::int32_t>(i));
        // Each offset is the sum of the widths before it: {3, 2, 4} gives 0, 3 and 5, and the
        // final sum of 9 becomes the strip's width.
        def.XOffset = x;
        def.Width = widths[i];
        x += widths[i];
    }
    TBMImage image;
    image.Width = x;
    image.Height = kHeight;
    const int bytes = bitsPerPixel == 16 ? 2 : 1;
    for (std::int32_t y = 0; y < kHeight; ++y) {
        for (std::int32_t column = 0; column < x; ++column) {
            const std::uint16_t value = fill(column, y, bitsPerPixel);
            // Pixels go in row by row with no padding, low byte first at 16 bits.
            image.Pixels.push_back(static_cast<std::uint8_t>(value));
            if (bytes == 2) {
                image.Pixels.push_back(static_cast<std::uint8_t>(value >> 8));
            }
        }
    }
    font->Images.Add(std::move(image));
    return font;
}

// The cell's pixels by column, each column top to bottom.
std::vector<std::vector<std::uint16_t>> cellColumns(const TSFTFile& font, std::int32_t index) {
    const TSFTCharDef& def = font.Tables.Get(0).Defs.Get(index);
    const TBMImageView image = font.Images.Get(0);
    std::vector<std::vector<std::uint16_t>> columns;
    // The cell is found through its own offset, so the result does not depend on where it lies in
    // the strip. A width of 0 gives no columns.
    for (std::int32_t x = def.XOffset; x < def.XOffset + def.Width; ++x) {
        std::vector<std::uint16_t> column;
        for (std::int32_t y = 0; y < image.Height; ++y) {
            column.push_back(PixelValue(image, font.BMHeader.BytesPerPixel(), x, y));
        }
        columns.push_back(column);
    }
    return columns;
}

// Offsets are the sums of the widths before them, and the strip as wide as all of them.
void expectTableAndStripAgree(const TSFTFile& font) {
    // The sum runs on across tables, so a second table must start where the first one ends.
    std::int32_t x = 0;
    for (const TSFTCharTable& table : font.Tables) {
        for (const TSFTCharDef& def : table.Defs) {
            EXPECT_EQ(def.XOffset, x);
            x += def.Width;
        }
    }
    const TBMImageView image = font.Images.Get(0);
    EXPECT_EQ(image.Width, x);
    EXPECT_EQ(image.Pixels.size(),
              static_cast<std::size_t>(image.Width * image.Height * font.BMHeader.BytesPerPixel()));
}

TEST(GlyphEdits, APaintChangesExactlyThePixelsGivenAtEitherDepth) {
    for (const int bits : {8, 16}) {
        const auto font = stripFont(bits, {3, 2, 4});
        // The strip is 9 wide with cells starting at 0, 3 and 5, so column 4 is the second of 'B'
        // and column 8 the last of 'C'. Column 99 is past the strip and must show up neither as a
        // touch-up nor in loose. 0x1F5 does not fit in a byte, so at 8 bits 0xF5 is what remains.
        const std::vector<TPaintPixel> paint = {{0, 0, 0x1F5}, {4, 2, 0x1F5}, {8, 1, 0x1F5}, {99, 0, 0x1F5}};
        std::vector<TPaintPixel> loose;
        const TGlyphEdits edits = PaintedEdits(*font, {}, paint, std::nullopt, loose);
        EXPECT_TRUE(loose.empty());
        ASSERT_EQ(edits.TouchUps.size(), 3u) << bits;
        // Each pixel belongs to its character, from its cell's corner.
        EXPECT_EQ(edits.TouchUps.at('B').Pixels, (std::vector<TPixelEdit>{{1, 2, bits == 16 ? 0x1F5 : 0xF5}}));
        EXPECT_EQ(edits.TouchUps.at('C').Cell, (TCellSize{4, kHeight}));

        const auto edited = ApplyGlyphEdits(*font, edits, 0).Document;
        const TBMImageView before = font->Images.Get(0);
        const TBMImageView after = edited->Images.Get(0);
        ASSERT_EQ(after.Width, before.Width);
        for (std::int32_t y = 0; y < kHeight; ++y) {
            for (std::int32_t x = 0; x < before.Width; ++x) {
                // Every other pixel must still have its fill value, so a write that spills into a
                // neighbouring pixel or byte fails here.
                const bool painted = (x == 0 && y == 0) || (x == 4 && y == 2) || (x == 8 && y == 1);
                const std::uint16_t expected = painted ? (bits == 16 ? 0x1F5 : 0xF5) : fill(x, y, bits);
                EXPECT_EQ(PixelValue(after, bits == 16 ? 2 : 1, x, y), expected) << bits << " at " << x << "," << y;
            }
        }
    }
}

TEST(GlyphEdits, PaintingTheUneditedValueBackLeavesNoTouchUp) {
    const auto font = stripFont(8, {3, 2});
    std::vector<TPaintPixel> loose;
    TGlyphEdits edits = PaintedEdits(*font, {}, {{1, 1, 0}, {2, 1, 0}}, std::nullopt, loose);
    ASSERT_EQ(edits.TouchUps.at('A').Pixels.size(), 2u);
    // The font passed in stays the unedited one, which is what a painted value is compared with.
    // fill(1, 1) is 7 + 3 + 1 = 11, so painting 11 there removes that touch-up and leaves the one
    // at column 2.
    edits = PaintedEdits(*font, edits, {{1, 1, fill(1, 1, 8)}}, std::nullopt, loose);
    EXPECT_EQ(edits.TouchUps.at('A').Pixels, (std::vector<TPixelEdit>{{2, 1, 0}}));
    edits = PaintedEdits(*font, edits, {{2, 1, fill(2, 1, 8)}}, std::nullopt, loose);
    EXPECT_TRUE(edits.Empty());
}

TEST(GlyphEdits, InkPaintedFollowsTheInkOfTheNextRender) {
    const auto font = stripFont(8, {3});
    std::vector<TPaintPixel> loose;
    // 200 is given as the current ink, so the pixel painted with it is stored as the kInk marker,
    // while 7 is stored as a plain value. Applying the set with ink 4 then turns the first pixel
    // into 4 and leaves the second at 7.
    const TGlyphEdits edits = PaintedEdits(*font, {}, {{0, 0, 200}, {1, 0, 7}}, std::uint16_t{200}, loose);
    EXPECT_EQ(edits.TouchUps.at('A').Pixels, (std::vector<TPixelEdit>{{0, 0, TPixelEdit::kInk}, {1, 0, 7}}));
    const auto edited = ApplyGlyphEdits(*font, edits, 4).Document;
    EXPECT_EQ(edited->Images.Get(0).Pixels[0], 4);
    EXPECT_EQ(edited->Images.Get(0).Pixels[1], 7);
}

struct WidthCase {
    const char* What;
    int Bits;
    std::int32_t Index;  // of the character whose width changes
    std::int32_t Width;
};

class WidthEditTest : public ::testing::TestWithParam<WidthCase> {};

TEST_P(WidthEditTest, TheStripIsLaidOutAgainAndTableAndStripAgree) {
    const WidthCase& c = GetParam();
    const std::vector<std::int32_t> widths = {3, 2, 4};
    const auto font = stripFont(c.Bits, widths);
    const auto code = static_cast<std::uint16_t>('A' + c.Index);
    const TGlyphEdits edits = ResizedEdits(*font, {}, code, c.Width);
    ASSERT_EQ(edits.Metrics.count(code), 1u);
    const auto edited = ApplyGlyphEdits(*font, edits, 0).Document;

    expectTableAndStripAgree(*edited);
    EXPECT_EQ(edited->Tables.Get(0).Defs.Get(c.Index).Width, c.Width);
    for (std::int32_t i = 0; i < 3; ++i) {
        // Both sides are read at their own offsets. Widening the first cell from 3 to 5 moves 'B'
        // from column 3 to 5, and its pixels must have moved along.
        const auto was = cellColumns(*font, i);
        const auto now = cellColumns(*edited, i);
        if (i != c.Index) {
            EXPECT_EQ(now, was) << "character " << i << " keeps its pixels wherever it moved";
            continue;
        }
        // For the width of 0 this is the whole check on the cell, as the loop below has nothing to
        // visit.
        ASSERT_EQ(now.size(), static_cast<std::size_t>(c.Width));
        for (std::size_t x = 0; x < now.size(); ++x) {
            // Narrowing cuts the right columns; widening adds empty ones.
            EXPECT_EQ(now[x], x < was.size() ? was[x] : std::vector<std::uint16_t>(kHeight, 0)) << x;
        }
    }
}

// The changed cell is first, middle or last because a new width moves just the cells to its right:
// all the others, one of them or none.
INSTANTIATE_TEST_SUITE_P(Cells, WidthEditTest,
                         ::testing::Values(WidthCase{"widen first", 8, 0, 5}, WidthCase{"narrow first", 8, 0, 1},
                                           WidthCase{"first to nothing", 8, 0, 0},
                                           WidthCase{"widen middle", 8, 1, 6}, WidthCase{"narrow last", 8, 2, 2},
                                           WidthCase{"widen last", 8, 2, 7}, WidthCase{"widen first", 16, 0, 4},
                                           WidthCase{"narrow middle", 16, 1, 1}, WidthCase{"narrow last", 16, 2, 3},
                                           WidthCase{"widen last", 16, 2, 9}),
                         [](const ::testing::TestParamInfo<WidthCase>& row) {
                             // Test names must be unique and may not hold spaces. "widen first"
                             // occurs at both depths, so the depth is appended: widen_first_8 and
                             // widen_first_16.
                             std::string name = std::string(row.param.What) + "_" + std::to_string(row.param.Bits);
                             for (char& c : name) {
                                 c = c == ' ' ? '_' : c;
                             }
                             return name;
                         });

TEST(GlyphEdits, ShiftedInkIsHiddenNotLostAndPaintFollowsTheShift) {
    const auto font = stripFont(8, {3, 4, 2});
    // A shift moves the ink inside a cell that keeps its width of 4: columns 0 and 1 land on 2 and
    // 3, the old 2 and 3 leave the cell, and the left side becomes empty.
    TGlyphEdits edits = ShiftedEdits(*font, {}, 'B', 2);
    auto edited = ApplyGlyphEdits(*font, edits, 0).Document;
    expectTableAndStripAgree(*edited);
    const auto was = cellColumns(*font, 1);
    const std::vector<std::uint16_t> empty(kHeight, 0);
    EXPECT_EQ(cellColumns(*edited, 1), (std::vector<std::vector<std::uint16_t>>{empty, empty, was[0], was[1]}));

    // A pixel painted on the shifted ink is a touch-up of the unshifted cell.
    std::vector<TPaintPixel> loose;
    // 'B' starts at strip column 3, so column 6 is column 3 of its cell. Less the shift of 2 that
    // is column 1 of the unshifted cell, where the touch-up is stored so that it moves with the
    // ink.
    edits = PaintedEdits(*font, edits, {{3 + 3, 0, 99}}, std::nullopt, loose);
    EXPECT_EQ(edits.TouchUps.at('B').Pixels, (std::vector<TPixelEdit>{{1, 0, 99}}));

    // Shifts add up: 2 and -2 make 0. The hidden columns return because the document is made from
    // the unedited font each time, not from the shifted one.
    edits = ShiftedEdits(*font, edits, 'B', -2);
    edited = ApplyGlyphEdits(*font, edits, 0).Document;
    auto expected = was;
    expected[1][0] = 99;
    EXPECT_EQ(cellColumns(*edited, 1), expected) << "shifted back, every column is there again";
    EXPECT_TRUE(edits.Metrics.empty()) << "no shift and the old width is no metric edit";

    // To the left, column 0 of the two is cut and column 1 takes its place, which leaves the right
    // one empty.
    edits = ShiftedEdits(*font, edits, 'C', -1);
    edited = ApplyGlyphEdits(*font, edits, 0).Document;
    EXPECT_EQ(cellColumns(*edited, 2), (std::vector<std::vector<std::uint16_t>>{cellColumns(*font, 2)[1], empty}));
}

TEST(GlyphEdits, MetricEditsOfACharacterTheFontLacksOrOutOfRangeAreRefused) {
    const auto font = stripFont(8, {3});
    EXPECT_THROW((void)ResizedEdits(*font, {}, 'Z', 2), EKerravelError);
    try {
        (void)ResizedEdits(*font, {}, 'A', -1);
        // Reached only if no exception came; without it an accepted width of -1 would pass
        // unnoticed.
        FAIL();
    } catch (const EKerravelError& e) {
        EXPECT_STREQ(e.what(), "A character's width must be a whole number of pixels from 0 to 65535, not -1");
    }
    EXPECT_THROW((void)ShiftedEdits(*font, {}, 'A', 70000), EKerravelError);
}

TEST(GlyphEdits, EditsWhoseCellsChangedSizeAreKeptAsideAndNamed) {
    TGlyphEdits edits;
    // Each edit carries the size of the cell it was made on, here 12 high, and that size decides
    // whether it still fits.
    edits.TouchUps['g'] = TTouchUp{{7, 12}, {{1, 1, 5}}};
    edits.TouchUps[0xF1] = TTouchUp{{6, 12}, {{0, 0, 5}}};
    edits.TouchUps['x'] = TTouchUp{{5, 12}, {{0, 0, 5}}};
    edits.Metrics['g'] = TMetricEdit{{7, 12}, 8, 0};
    const std::vector<TCharCell> cells = {{'g', 0, 8}, {'x', 8, 5}, {0xF1, 13, 6}};
    // At a height of 13 nothing fits, not even the edits of x and 0xF1, whose widths are
    // unchanged.
    const TFittedEdits fitted = FitGlyphEdits(edits, cells, 13);
    EXPECT_TRUE(fitted.Fitting.Empty());
    // The names come in order of code, not in the order the edits were added. 0xF1 is named in
    // UTF-8 as the code page maps it: ñ by default, a Cyrillic letter in 1251.
    EXPECT_EQ(AsideEditLines(fitted.Aside),
              (std::vector<std::string>{"touch-ups of g, x, \xC3\xB1 no longer fit: their cells changed size",
                                        "metric edits of g no longer fit: its cell changed size"}));
    // Named as the document's code page has them.
    EXPECT_EQ(AsideEditLines(fitted.Aside, 1251)[0],
              "touch-ups of g, x, \xD1\x81 no longer fit: their cells changed size");

    // With the old height back, g alone stays aside, as its cell went from 7 to 8 wide. The
    // wording changes to the singular with it.
    const TFittedEdits same = FitGlyphEdits(edits, cells, 12);
    EXPECT_EQ(same.Fitting.TouchUps.size(), 2u);
    EXPECT_EQ(AsideEditLines(same.Aside),
              (std::vector<std::string>{"touch-ups of g no longer fit: its cell changed size",
                                        "metric edits of g no longer fit: its cell changed size"}));
}

TEST(GlyphEdits, TheCellOfACodeNamedTwiceIsItsFirst) {
    auto font = stripFont(8, {2, 3});
    font->AddCharTable('A', 'A');
    // The second 'A' gets a cell unlike the first one's offset 0 and width 2, so the checks below
    // can tell which was taken. Two cells come back for three definitions.
    font->Tables.Get(1).Defs.Get(0) = TSFTCharDef{2, 3};
    const std::vector<TCharCell> cells = CharacterCells(*font);
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].XOffset, 0);
    EXPECT_EQ(cells[0].Width, 2);
}

// ---- the edited font and its history ---------------------------------------------------------

TEST(EditedFont, APaintStepAndOneUndoRestoreEveryByte) {
    for (const int bits : {8, 16}) {
        TEditedFont font;
        font.Reset(stripFont(bits, {3, 2, 4}));
        const TBMPixels shownPixels = font.Document()->Images.Get(0).Pixels;
        // The bytes are copied before painting, because the same document is changed in place
        // further down.
        const std::vector<std::uint8_t> original(shownPixels.begin(), shownPixels.end());
        const TSFTFile* document = font.Document();
        TUndoHistory history;

        // The state before has to be taken ahead of Restore, since the step needs it to go back.
        // Painted gives the state to come, and Restore puts it into the font.
        const TEditedFont::TState before = font.Snapshot();
        const TEditedFont::TState after = font.Painted({{1, 1, 0}, {5, 0, 0}});
        font.Restore(after);
        history.Push(std::make_unique<TFontChange>(TStepKind::DrawPixels, "Draw Pixels", font, before, after));
        EXPECT_EQ(font.Document(), document) << "changed in place";
        std::vector<std::uint8_t> expected = original;
        // These are pixel numbers in a strip 9 wide: column 1 of row 1 is 9 + 1 = 10, and column 5
        // of row 0 is 5. At 16 bits they cover bytes 20 and 21, and 10 and 11.
        for (const std::size_t at : {std::size_t{9 + 1}, std::size_t{5}}) {
            for (int b = 0; b < bits / 8; ++b) {
                expected[at * static_cast<std::size_t>(bits / 8) + static_cast<std::size_t>(b)] = 0;
            }
        }
        EXPECT_EQ(font.Document()->Images.Get(0).Pixels, expected) << bits;

        history.Undo();
        EXPECT_EQ(font.Document()->Images.Get(0).Pixels, original) << bits;
        EXPECT_TRUE(font.Edits().Empty());
        history.Redo();
        EXPECT_EQ(font.Document()->Images.Get(0).Pixels, expected) << bits;
    }
}

TEST(EditedFont, PixelsInNoCellArePaintedOnTheFontAsLoaded) {
    TEditedFont font;
    auto loaded = stripFont(8, {2, 2});
    loaded->Tables.Get(0).Defs.Get(1).XOffset = 3;  // column 2 belongs to no character
    // Moving 'B' to offset 3 makes the cells end at column 5, so the strip is replaced by one 5
    // wide. It is 9 throughout, which makes the one painted pixel easy to tell.
    loaded->Images.Replace(0, TBMImage{5, kHeight, std::vector<std::uint8_t>(5 * kHeight, 9)});
    font.Reset(std::move(loaded));
    TUndoHistory history;
    const TEditedFont::TState before = font.Snapshot();
    const TEditedFont::TState after = font.Painted({{2, 1, 4}});
    font.Restore(after);
    history.Push(std::make_unique<TFontChange>(TStepKind::DrawPixels, "Draw Pixels", font, before, after));
    // A pixel outside the cells has no character to hang a touch-up on, so the set stays empty.
    // The undo below must therefore bring it back without help from the edits.
    EXPECT_TRUE(font.Edits().Empty());
    EXPECT_EQ(font.Document()->Images.Get(0).Pixels[5 + 2], 4);
    history.Undo();
    EXPECT_EQ(font.Document()->Images.Get(0).Pixels, std::vector<std::uint8_t>(5 * kHeight, 9));
}

TEST(EditedFont, ARenderTakesTheEditsWhoseCellsFitAndKeepsTheOthersAside) {
    TEditedFont font;
    font.Reset(stripFont(8, {3, 2, 4}), std::uint16_t{50});
    // 50 is the ink given to Reset, so the pixel of 'A' will follow later inks. Column 3 is the
    // first of 'B' and holds a plain 1.
    font.Restore(font.Painted({{0, 0, 50}, {3, 0, 1}}));
    font.Restore(font.Resized('C', 5));

    // 'B' is wider in the new render; 'A' and 'C' are not.
    font.Restore(font.Rerendered(stripFont(8, {3, 3, 4}), 60));
    EXPECT_EQ(font.Edits().TouchUps.count('A'), 1u);
    // The fit is judged on the cell as rendered, not as edited: 'C' was 4 wide when it was resized
    // to 5, and the new render has it 4 wide again.
    EXPECT_EQ(font.Edits().Metrics.count('C'), 1u);
    EXPECT_EQ(font.Aside().TouchUps.count('B'), 1u);
    EXPECT_EQ(font.Document()->Images.Get(0).Pixels[0], 60) << "ink painted takes the new ink";
    EXPECT_EQ(font.Document()->Tables.Get(0).Defs.Get(2).Width, 5);
    expectTableAndStripAgree(*font.Document());

    // Back on cells of the old size, what was aside fits again.
    font.Restore(font.Rerendered(stripFont(8, {3, 2, 4}), 50));
    EXPECT_TRUE(font.Aside().Empty());
    EXPECT_EQ(font.Document()->Images.Get(0).Pixels[3], 1);
}

TEST(EditedFont, ARenderStepWeighsItsWholeFontAndAPaintStepOnlyItsPixels) {
    TEditedFont font;
    font.Reset(stripFont(8, {3, 2, 4}), std::uint16_t{50});
    const TEditedFont::TState loaded = font.Snapshot();
    // The strip is 900 wide and 3 high, at least 2700 bytes at 8 bits, so that the font far
    // outweighs a step of one pixel.
    auto rendered = stripFont(8, {300, 200, 400});
    const std::size_t documentBytes = DocumentBytes(*rendered);
    EXPECT_GE(documentBytes, std::size_t{900 * kHeight});
    const TEditedFont::TState drawn = font.Rerendered(std::move(rendered), 50);
    const TFontChange render(TStepKind::Render, "Rendering", font, loaded, drawn);
    EXPECT_GE(render.Bytes(), documentBytes);

    // The drawn font has to be in place before Painted is called, so that both states of the paint
    // step rest on it and its weight is not counted again.
    font.Restore(drawn);
    const TFontChange paint(TStepKind::DrawPixels, "Draw Pixels", font, drawn, font.Painted({{1, 1, 0}}));
    EXPECT_LT(paint.Bytes(), documentBytes);
    EXPECT_LT(paint.Bytes(), render.Bytes());
    EXPECT_GT(paint.Bytes(), std::size_t{0});
}

// The starting point is left out of the result, so consecutive pieces of a stroke do not paint
// their joint twice. On the slant from (0,0) to (3,1) the exact heights at columns 1 and 2 are 1/3
// and 2/3, which round to rows 0 and 1. In the last case the start lies outside the strip, so
// column 0 is the first point returned.
TEST(GlyphEdits, AStrokeFillsEachPixelBetweenTwoPointerPositionsOnceAndStaysInTheStrip) {
    const struct {
        TStripPoint From;
        TStripPoint To;
        std::vector<std::pair<std::int32_t, std::int32_t>> Points;
    } cases[] = {
        {{2, 2}, {2, 2}, {}},                                   // no move: nothing new
        {{0, 1}, {4, 1}, {{1, 1}, {2, 1}, {3, 1}, {4, 1}}},     // along a row
        {{3, 3}, {3, 0}, {{3, 2}, {3, 1}, {3, 0}}},             // up a column
        {{0, 0}, {3, 3}, {{1, 1}, {2, 2}, {3, 3}}},             // a diagonal has no doubled corners
        {{0, 0}, {3, 1}, {{1, 0}, {2, 1}, {3, 1}}},             // a slant, one pixel per column
        {{-1, 1}, {6, 1}, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},  // cut at both ends of a 5-wide strip
    };
    for (const auto& c : cases) {
        // The points are turned into pairs, which can be compared with the expected list directly
        // and are printed readably when a case fails.
        std::vector<std::pair<std::int32_t, std::int32_t>> got;
        for (const TStripPoint& p : StrokePoints(c.From, c.To, 5, 4)) {
            got.emplace_back(p.X, p.Y);
        }
        EXPECT_EQ(got, c.Points) << c.From.X << "," << c.From.Y << " to " << c.To.X << "," << c.To.Y;
    }
}

}  // namespace
}  // namespace kerravel
