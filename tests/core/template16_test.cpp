// The 16-bit variants of the HUD and message templates: the header the games' 3D modes load, glyphs
// in 5-6-5 on the colour key, and the key kept through editing, adding, removing and saving.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_edits.h"
#include "kerravel_editor_fixture.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_game_check.h"
#include "kerravel_json_reader.h"
#include "kerravel_palette.h"
#include "kerravel_recipe.h"
#include "kerravel_template_font.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TEditorFixture;
using testing::TFakeTextRenderer;
using testing::TTempDir;

// The fake renderer draws solid blocks; at 2 points they cover less of a cell than its background, as
// real glyphs do, so that the check's most common pixel is the background.
const TChosenFont kSmall{"Fake Sans", 2, false, false};

// Requests for both depths differ in BitsPerPixel alone when the key is left out, which lets the
// tests compare a 16-bit font with its 8-bit twin pixel by pixel. The ink is palette entry 255.
TTemplateFontRequest requestOf(std::int32_t index, std::int32_t bits, std::uint16_t key = kDefaultColourKey) {
    TTemplateFontRequest request;
    request.TemplateIndex = index;
    request.Font = kSmall;
    request.Palette = DefaultPalette();
    request.SelectedColor = 255;
    request.BitsPerPixel = bits;
    request.ColourKey = key;
    return request;
}

// Reads four bytes, low byte first, starting at a byte offset into the raw header; the offset must
// leave four bytes before the header's end.
std::int32_t headerField(const TBMHeader& header, std::size_t offset) {
    return GetInt32LE(header.Bytes.data() + offset);
}

// Joins each pair of strip bytes into one value, low byte first: 0x21, 0x08 becomes 0x0821. The
// result runs through the strip in storage order, so entry i belongs to the same pixel as byte i
// of the 8-bit strip.
std::vector<std::uint16_t> values16(const TSFTFile& font) {
    const TBMImageView strip = font.Images.Get(0);
    std::vector<std::uint16_t> values;
    for (std::size_t i = 0; i + 1 < strip.Pixels.size(); i += 2) {
        values.push_back(static_cast<std::uint16_t>(strip.Pixels[i] | (strip.Pixels[i + 1] << 8)));
    }
    return values;
}

std::string readText(const std::string& path) {
    const testing::TBytes bytes = testing::ReadAll(path);
    return {bytes.begin(), bytes.end()};
}

// The parameter is a template index; the instantiation further down supplies the values.
class Template16Test : public ::testing::TestWithParam<std::int32_t> {};

// Every field the games read, by hand; the rest of both headers as the 8-bit template has them.
TEST_P(Template16Test, TheHeaderIsTheGamesSixteenBitFormatAndTheRestTheTemplates) {
    const std::int32_t index = GetParam();
    TFakeTextRenderer renderer;
    const auto deep = MakeTemplateFont(requestOf(index, 16), renderer);
    const auto flat = MakeTemplateFont(requestOf(index, 8), renderer);
    const std::string name = FontTemplates()[static_cast<std::size_t>(index)].FileName;
    // Drops the four characters of the extension and appends the new ending, so msgfont.sft
    // becomes msgfont16.sft.
    EXPECT_EQ(deep->FileName, name.substr(0, name.size() - 4) + "16.sft");
    const TBMHeader& header = deep->BMHeader;
    // Pairs of byte offset and expected 32-bit value. They cover bytes 12 to 15 and 28 to 87
    // without a gap.
    const std::pair<std::size_t, std::int32_t> fields[] = {{12, 1}, {28, 1},  {32, 1}, {36, 16}, {40, 5}, {44, 6},
                                                           {48, 5}, {52, 11}, {56, 5}, {60, 0},  {64, 3}, {68, 2},
                                                           {72, 3}, {76, 0},  {80, 0}, {84, 0}};
    for (const auto& [offset, value] : fields) {
        EXPECT_EQ(headerField(header, offset), value) << "+" << offset;
    }
    for (std::size_t at = 0; at < TBMHeader::kSize; ++at) {
        // Exactly the bytes that the table above leaves out, so the two loops together check the
        // whole header. A field added to the table needs its four bytes taken out of this
        // condition.
        if (at < 12 || (at >= 16 && at < 28) || at >= 88) {
            EXPECT_EQ(header.Bytes[at], flat->BMHeader.Bytes[at]) << "+" << at;
        }
    }
    EXPECT_EQ(deep->Header.Bytes, flat->Header.Bytes);
    // The counts are asserted, not just expected, because the loops index both fonts by the 16-bit
    // font's counts.
    ASSERT_EQ(deep->Tables.Count(), flat->Tables.Count());
    for (std::int32_t t = 0; t < deep->Tables.Count(); ++t) {
        const TSFTCharTable a = deep->Tables.Get(t);
        const TSFTCharTable b = flat->Tables.Get(t);
        EXPECT_EQ(a.FirstChar, b.FirstChar);
        ASSERT_EQ(a.Defs.Count(), b.Defs.Count());
        for (std::int32_t i = 0; i < a.Defs.Count(); ++i) {
            EXPECT_EQ(a.Defs.Get(i).XOffset, b.Defs.Get(i).XOffset);
            EXPECT_EQ(a.Defs.Get(i).Width, b.Defs.Get(i).Width);
        }
    }
    EXPECT_TRUE(CheckFontForGames(*deep).empty());
}

// The key fills everything the glyphs leave; the ink is the chosen entry's 5-6-5.
TEST_P(Template16Test, EveryPixelIsTheKeyOrTheInkOfTheEightBitStrip) {
    const std::int32_t index = GetParam();
    TFakeTextRenderer renderer;
    // A second key besides the default shows that the strip and the header follow the request and
    // not a fixed value.
    for (const std::uint16_t key : {kDefaultColourKey, std::uint16_t{0x0821}}) {
        const auto deep = MakeTemplateFont(requestOf(index, 16, key), renderer);
        const auto flat = MakeTemplateFont(requestOf(index, 8), renderer);
        EXPECT_EQ(deep->BMHeader.TransparentColor(), key);
        const TBMImageView strip8 = flat->Images.Get(0);
        ASSERT_EQ(deep->Images.Get(0).Width, strip8.Width);
        ASSERT_EQ(deep->Images.Get(0).Height, strip8.Height);
        const std::vector<std::uint16_t> values = values16(*deep);
        // One 16-bit value for each 8-bit pixel; the loop below relies on this to use one index
        // for both strips.
        ASSERT_EQ(values.size(), strip8.Pixels.size());
        const std::uint16_t white = Rgb565(DefaultPalette(), 255);
        std::size_t inked = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Index 0 in the 8-bit strip marks the background and must have become the key; any
            // other index must have become the ink.
            ASSERT_EQ(values[i], strip8.Pixels[i] == 0 ? key : white) << i;
            inked += strip8.Pixels[i] != 0 ? 1U : 0U;
        }
        // Without this, a strip with no glyphs drawn at all would pass the loop above.
        EXPECT_GT(inked, 0U);
        EXPECT_TRUE(CheckFontForGames(*deep).empty()) << key;
    }
}

// Range leaves out its end, so the indices are 0 to 5, the same ones for which Has16BitVariant is
// expected to be true below.
INSTANTIATE_TEST_SUITE_P(HudAndMessageFonts, Template16Test, ::testing::Range(0, 6));

TEST(Template16, TheRampOutlineAndShadowAreTheirEntriesFiveSixFiveAndBlackInkShows) {
    TFakeTextRenderer renderer;
    renderer.Level = 100;  // partly covered: the ramp takes a middle step
    TTemplateFontRequest request = requestOf(5, 16);
    request.Style.Ramp = true;
    request.Style.RampFirst = 240;
    request.Style.RampLast = 250;
    request.Style.Outline = true;
    request.Style.OutlineIndex = 7;
    request.Style.Shadow = true;
    request.Style.ShadowIndex = 40;
    // Copied after the style is filled in, so that only the depth differs and the 8-bit strip
    // tells which palette entry each 16-bit pixel should come from.
    TTemplateFontRequest flatRequest = request;
    flatRequest.BitsPerPixel = 8;
    const auto deep = MakeTemplateFont(request, renderer);
    const auto flat = MakeTemplateFont(flatRequest, renderer);
    const TBMImageView strip8 = flat->Images.Get(0);
    const std::vector<std::uint16_t> values = values16(*deep);
    ASSERT_EQ(values.size(), strip8.Pixels.size());
    // Marks the palette indices that occur, so that the test can prove the outline (7) and the
    // shadow (40) were drawn and the pixel comparison covered them.
    std::vector<bool> seen(256, false);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::uint8_t index = strip8.Pixels[i];
        seen[index] = true;
        ASSERT_EQ(values[i], index == 0 ? kDefaultColourKey : Rgb565(request.Palette, index)) << i;
    }
    EXPECT_TRUE(seen[7] && seen[40]) << "outline and shadow drawn";
    // With a ramp the ink is the ramp's last entry, 250, and not the selected colour 255.
    EXPECT_EQ(TemplateInk(request), Rgb565(request.Palette, 250));

    // Ink in a black entry is opaque black on the key, not see-through as at 8 bits.
    TPalette palette = DefaultPalette();
    // The palette holds three bytes an entry, so entry 200 takes bytes 600 to 602.
    palette[3 * 200] = palette[3 * 200 + 1] = palette[3 * 200 + 2] = 0;
    TTemplateFontRequest black = requestOf(0, 16);
    black.Palette = palette;
    black.SelectedColor = 200;
    const std::vector<std::uint16_t> blackValues = values16(*MakeTemplateFont(black, renderer));
    // Both counts must be above zero: black ink is stored as the value 0 and has to remain
    // distinct from the key around it.
    EXPECT_GT(std::count(blackValues.begin(), blackValues.end(), std::uint16_t{0}), 0);
    EXPECT_GT(std::count(blackValues.begin(), blackValues.end(), kDefaultColourKey), 0);

    // Index 0 is see-through at 16 bits as at 8: an outline in it leaves the key, and ink in it says so.
    TTemplateFontRequest zero = requestOf(5, 16);
    zero.Style.Outline = true;
    zero.Style.OutlineIndex = 0;
    const std::uint16_t white = Rgb565(zero.Palette, 255);
    for (const std::uint16_t value : values16(*MakeTemplateFont(zero, renderer))) {
        // The outline is requested, yet no third value may appear: pixels of outline index 0 have
        // to come out as the key.
        ASSERT_TRUE(value == kDefaultColourKey || value == white) << value;
    }
    zero.SelectedColor = 0;
    EXPECT_EQ(TemplateInk(zero), kDefaultColourKey);
    const TGlyphSet glyphs = RenderTemplateGlyphs(5, renderer, zero.Font);
    EXPECT_EQ(ReportLines(ReportTemplateFont(zero, glyphs)),
              std::vector<std::string>{"The glyphs are drawn in colour 0, whose 5-6-5 value is the colour key, the "
                                       "strip's background: they cannot be seen"});
}

TEST(Template16, OtherTemplatesAKeyOfZeroAndOtherDepthsAreRefusedWithTheReason) {
    TFakeTextRenderer renderer;
    // Says is looked for as a part of the message, so the wording around it may change without
    // touching the table.
    const struct {
        std::int32_t Index;
        std::int32_t Bits;
        std::uint16_t Key;
        const char* Says;
    } cases[] = {
        {6, 16, 1, "Template 6 (large0.sft) has no 16-bit variant"},
        {14, 16, 1, "Template 14 (creditsmall.sft) has no 16-bit variant"},
        {0, 16, 0, "a key of 0 leaves the cells opaque black in the games; a near-black such as 0x0001 works"},
        {5, 24, 1, "at 8 or 16 bits per pixel, not 24"},
    };
    for (const auto& c : cases) {
        try {
            (void)MakeTemplateFont(requestOf(c.Index, c.Bits, c.Key), renderer);
            // Reached only when no exception came, which is a failure for each of these rows.
            ADD_FAILURE() << c.Says;
        } catch (const EKerravelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
        }
    }
    // Template 6 and a key of 0 are both refused at 16 bits but accepted together at 8, so these
    // two rules depend on the depth.
    EXPECT_NO_THROW(CheckTemplateDepth(6, 8, 0));
    for (std::int32_t index = 0; index < kNumTemplates; ++index) {
        EXPECT_EQ(Has16BitVariant(index), index <= 5) << index;
    }
}

// The key stays the background through the file and every edit of the strip.
TEST(Template16, SavingAddingRemovingAndWideningKeepTheFormatAndTheKey) {
    TTempDir dir;
    TFakeTextRenderer renderer;
    const std::uint16_t key = 0x0821;
    const auto made = MakeTemplateFont(requestOf(5, 16, key), renderer);
    // Saved and read back first, so that the edits below work on a font whose format and key came
    // from the file and not from the request.
    made->SaveToFile(dir.File("m.sft"));
    auto font = TSFTFile::CreateFromFile(dir.File("m.sft"));
    EXPECT_EQ(font->BMHeader.Bytes, made->BMHeader.Bytes);
    EXPECT_EQ(values16(*font), values16(*made));
    EXPECT_EQ(BackgroundValue(font->BMHeader), key);

    // New characters on the key, standing where the font's own do.
    TAddCharsRequest add;
    add.Codes = {128, 129};
    add.Font = kSmall;
    add.Palette = DefaultPalette();
    // The same glyphs at both depths must give the same baseline, so the estimate has to treat key
    // pixels as empty just as it treats index 0 at 8 bits.
    EXPECT_EQ(EstimateBaseline(*font), EstimateBaseline(*MakeTemplateFont(requestOf(5, 8), renderer)));
    EXPECT_TRUE(ReportLines(AddCharacters(*font, add, renderer)).empty());
    EXPECT_EQ(font->BMHeader.Bytes, made->BMHeader.Bytes);
    EXPECT_TRUE(CheckFontForGames(*font).empty());
    const TBMImageView strip = font->Images.Get(0);
    // Taken from the font as first made, which the edits do not touch. The columns from this width
    // on are the ones added for the new characters.
    const std::int32_t oldWidth = made->Images.Get(0).Width;
    std::size_t keyed = 0;
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        for (std::int32_t x = oldWidth; x < strip.Width; ++x) {
            const std::uint16_t value = PixelValue(strip, 2, x, y);
            EXPECT_TRUE(value == key || value == Rgb565(add.Palette, 255)) << x << "," << y;
            // Counted so that the check after the loop can tell that background was really laid
            // down and the new columns are not ink alone.
            keyed += value == key ? 1 : 0;
        }
    }
    EXPECT_GT(keyed, 0U);

    // Takes out one of the template's own characters and one that was just added, so both parts of
    // the strip are cut.
    RemoveCharacters(*font, {'A', 128});
    EXPECT_EQ(font->BMHeader.Bytes, made->BMHeader.Bytes);
    EXPECT_TRUE(CheckFontForGames(*font).empty());

    // A widened cell's new columns are the key too.
    TGlyphEdits edits;
    const TCharCell cell = CharacterCells(*font).at(1);
    // The first pair is the cell's present size, followed by the width wanted, three columns more.
    // A cell 5 wide would become 8 wide.
    edits.Metrics[cell.Code] = TMetricEdit{{cell.Width, strip.Height}, cell.Width + 3, 0};
    // The edits go into a new document; font keeps its old cells, which is why the widened cell is
    // looked up again in the result.
    const auto widened = ApplyGlyphEdits(*font, edits, TemplateInk(requestOf(5, 16, key))).Document;
    const TCharCell wide = CharacterCells(*widened).at(1);
    ASSERT_EQ(wide.Width, cell.Width + 3);
    for (std::int32_t y = 0; y < strip.Height; ++y) {
        // Visits only the columns gained: for a cell that grew from 5 to 8, columns 5, 6 and 7
        // counted from its offset.
        for (std::int32_t x = wide.XOffset + cell.Width; x < wide.XOffset + wide.Width; ++x) {
            EXPECT_EQ(PixelValue(widened->Images.Get(0), 2, x, y), key) << x << "," << y;
        }
    }
    EXPECT_TRUE(CheckFontForGames(*widened).empty());
}

TEST(Template16, TheBackgroundIsTheKeyOnlyWhenTheFlagsSayItIsValid) {
    TBMHeader header;
    header.SetBitsPerPixel(16);
    header.SetTransparentColor(0x0821);
    EXPECT_EQ(BackgroundValue(header), 0) << "flags without bit 0";
    // 3 has bit 0 set, which makes the key stored above count. The key itself was there before and
    // was ignored.
    header.SetPaletteIncluded(3);
    EXPECT_EQ(BackgroundValue(header), 0x0821);
    // The key and the flags are still in the header, but at 8 bits the background is index 0
    // whatever they say.
    header.SetBitsPerPixel(8);
    EXPECT_EQ(BackgroundValue(header), 0);
    // Sets depth, key and flag in one call: the header was at 8 bits just before, and the new key
    // is valid at once.
    Set16BitFormat(header, 0x1234);
    EXPECT_EQ(BackgroundValue(header), 0x1234);
}

TEST(Template16Recipe, BitsAndKeyGoThroughARecipeAndAreWrittenOnlyWhenNotTheDefault) {
    TTempDir dir;
    const struct {
        std::int32_t Bits;
        std::uint16_t Key;
        bool WritesBits;
        bool WritesKey;
        const char* Output;
    } cases[] = {{8, kDefaultColourKey, false, false, "msgfont.sft"},
                 {16, kDefaultColourKey, true, false, "msgfont16.sft"},
                 {16, 0x0821, true, true, "msgfont16.sft"}};
    for (const auto& c : cases) {
        TFontJob job;
        job.Request = requestOf(5, c.Bits, c.Key);
        job.OutPath = dir.File(c.Output);
        // Each case overwrites the same file, so the text and the loaded recipe belong to the
        // current case.
        SaveRecipe(TRecipe{{job}}, dir.File("r.json"));
        const std::string text = readText(dir.File("r.json"));
        // Searching with the quotes included finds the JSON member name and not the same letters
        // inside some other word.
        EXPECT_EQ(text.find("\"bits\"") != std::string::npos, c.WritesBits) << text;
        EXPECT_EQ(text.find("\"key\"") != std::string::npos, c.WritesKey) << text;
        const TRecipe loaded = LoadRecipe(dir.File("r.json"));
        ASSERT_EQ(loaded.Fonts.size(), 1U);
        EXPECT_EQ(loaded.Fonts[0].Request.BitsPerPixel, c.Bits);
        EXPECT_EQ(loaded.Fonts[0].Request.ColourKey, c.Key);
    }
    // Without an output, the 16-bit variant's own name.
    const TRecipe short16 = RecipeFromJson(
        ParseJson(R"({"format": "kerravel-recipe", "fonts": [{"template": 0, "bits": 16, "key": 2}]})"), "");
    // The entry names no output, so the name is derived from template 0 and its depth.
    EXPECT_EQ(short16.Fonts.at(0).OutPath, "amonums16.sft");
    EXPECT_EQ(short16.Fonts.at(0).Request.ColourKey, 2);
}

TEST(Template16Recipe, AWrongBitsOrKeyIsNamedWithItsPlace) {
    // Each Entry is put into the only element of fonts, hence the fonts[0] in the messages. The
    // first two rows fail at different checks: 12 lies within 8 to 16 but is neither of them,
    // while 32 is already outside the range.
    const struct {
        const char* Entry;
        const char* Says;
    } cases[] = {
        {R"("template": 0, "bits": 12)", "fonts[0].bits: expected 8 or 16"},
        {R"("template": 0, "bits": 32)", "fonts[0].bits: expected a whole number from 8 to 16"},
        {R"("template": 6, "bits": 16)", "fonts[0].bits: template large0.sft has no 16-bit variant"},
        {R"("template": 0, "bits": 16, "key": 0)",
         "fonts[0].key: a key of 0 leaves the cells opaque black in the games; a near-black such as 0x0001 works"},
        {R"("template": 0, "bits": 16, "key": 65536)", "fonts[0].key: expected a whole number from 0 to 65535"},
        {R"("template": 0, "key": 5)", "fonts[0].key: a colour key is for a 16-bit font"},
    };
    for (const auto& c : cases) {
        const std::string json = std::string(R"({"format": "kerravel-recipe", "fonts": [{)") + c.Entry + "}]}";
        try {
            (void)RecipeFromJson(ParseJson(json), "");
            ADD_FAILURE() << json;
        } catch (const EKerravelError& error) {
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
        }
    }
}

// What the games trip over in the editor's font but its background: the fake's blocks at 12 points
// outnumber it.
std::vector<TGameFinding> findingsButTheBackground(const TSFTFile& font) {
    std::vector<TGameFinding> findings = CheckFontForGames(font);
    // remove_if only moves the findings to keep to the front and returns their new end; erase then
    // cuts off what is left behind it.
    findings.erase(std::remove_if(findings.begin(), findings.end(),
                                  [](const TGameFinding& f) { return f.Kind == TGameFindingKind::BackgroundDiffers; }),
                   findings.end());
    return findings;
}

// Runs the 16-bit cases through the editor's own commands, with the dialogs' answers queued
// beforehand.
class Template16EditorTest : public TEditorFixture {
protected:
    // Both answers have to be queued before NewFont runs, because the editor asks for the template
    // and the depth within that command. The function returns void as the ASSERT macros require.
    void newFont16(std::int32_t index, std::uint16_t key = kDefaultColourKey) {
        dialogs.TemplateAnswers.push_back(index);
        TTemplateChoice depth;
        depth.BitsPerPixel = 16;
        depth.ColourKey = key;
        dialogs.TemplateDepthAnswers.push_back(depth);
        ASSERT_TRUE(run([&] { editor.NewFont(); }));
        ASSERT_NE(editor.CurrentSFT(), nullptr);
    }

    // Fetches the current font on every call, so it stays right after a command has replaced the
    // document.
    [[nodiscard]] std::uint16_t at(std::int32_t x, std::int32_t y) const {
        return PixelValue(editor.CurrentSFT()->Images.Get(0), 2, x, y);
    }
};

TEST_F(Template16EditorTest, TheRightButtonPaintsTheKeyAndAColourPickKeepsTheDepth) {
    newFont16(5, 0x0821);
    EXPECT_EQ(editor.Title(), "Kerravel - msgfont16.sft");
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.BitsPerPixel(), 16);
    EXPECT_TRUE(findingsButTheBackground(*editor.CurrentSFT()).empty());
    // The fake renderer fills each cell but its first row and last column.
    const TCharCell g = CharacterCells(*editor.CurrentSFT()).at(1);
    ASSERT_GT(g.Width, 1);
    const std::uint16_t white = Rgb565(editor.Palette(), 255);
    ASSERT_EQ(at(g.XOffset + 1, 1), white);
    // The last argument picks the colour: true paints the key, false the ink. This call clears a
    // pixel that was drawn, and the next one inks a pixel in row 0, which the renderer leaves
    // empty.
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset + 1, 1}}, true); }));
    EXPECT_EQ(at(g.XOffset + 1, 1), 0x0821);
    ASSERT_TRUE(run([&] { editor.PaintPixels({{g.XOffset, 0}}, false); }));
    EXPECT_EQ(at(g.XOffset, 0), white);

    // A colour pick draws the font again, 16-bit on its key, the touch-ups kept.
    ASSERT_TRUE(run([&] { editor.PaletteClick(40); }));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.TransparentColor(), 0x0821);
    EXPECT_EQ(at(g.XOffset + 1, 1), 0x0821);
    EXPECT_EQ(at(g.XOffset, 0), Rgb565(editor.Palette(), 40)) << "a touch-up in the ink follows the ink";
    // This pixel was never painted by hand, so its new colour shows that the glyphs themselves
    // were drawn again.
    EXPECT_EQ(at(g.XOffset + 2, 2), Rgb565(editor.Palette(), 40));
    EXPECT_TRUE(findingsButTheBackground(*editor.CurrentSFT()).empty());
}

TEST_F(Template16EditorTest, AnOpenedSixteenBitFontIsPaintedAddedToAndSavedOnItsKey) {
    newFont16(0, 0x0842);
    dialogs.FileAnswers.push_back(path("a.sft"));
    ASSERT_TRUE(run([&] { editor.SaveFontAs(); }));
    // Loading the file just saved turns the template's font into an opened one, so the steps below
    // rest on what the file holds.
    ASSERT_TRUE(run([&] { editor.LoadFont(path("a.sft")); }));
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.TransparentColor(), 0x0842);
    const TCharCell cell = CharacterCells(*editor.CurrentSFT())[0];
    ASSERT_TRUE(run([&] { editor.PaintPixels({{cell.XOffset + 1, 2}}, true); }));
    EXPECT_EQ(at(cell.XOffset + 1, 2), 0x0842);

    TAddCharsRequest add;
    add.Codes = {'+'};
    add.Font = TChosenFont{"Fake Sans", 12, false, false};
    dialogs.AddCharsAnswers.push_back(add);
    ASSERT_TRUE(run([&] { editor.AddCharacters(); }));
    // No file name is queued this time: the font goes back to a.sft, which is read again from disk
    // next.
    ASSERT_TRUE(run([&] { editor.SaveFont(); }));
    const auto saved = TSFTFile::CreateFromFile(path("a.sft"));
    EXPECT_EQ(saved->BMHeader.Bytes, editor.CurrentSFT()->BMHeader.Bytes);
    EXPECT_EQ(saved->BMHeader.TransparentColor(), 0x0842);
    EXPECT_EQ(headerField(saved->BMHeader, 40), 5);
    // The pixel cleared before the character was added must still be the key in the file, at the
    // same place in the strip.
    EXPECT_EQ(PixelValue(saved->Images.Get(0), 2, cell.XOffset + 1, 2), 0x0842);
    EXPECT_TRUE(findingsButTheBackground(*saved).empty());
    EXPECT_FALSE(PresentCodes(*saved, {'+'}).empty());
}

TEST_F(Template16EditorTest, TheRecipeOfASixteenBitFontMakesItAgain) {
    newFont16(4, 0x0003);
    dialogs.FileAnswers.push_back(path("h.json"));
    ASSERT_TRUE(run([&] { editor.SaveFontRecipe(); }));
    const std::string made = readText(path("h.json"));
    EXPECT_NE(made.find("\"bits\": 16"), std::string::npos) << made;
    EXPECT_NE(made.find("\"output\": \"helthnum16.sft\""), std::string::npos) << made;
    // A copy of the pixels, needed because the next command replaces the current font.
    const std::vector<std::uint16_t> before = values16(*editor.CurrentSFT());
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    // Puts a font of another template and the default key in place, so the checks at the end
    // cannot pass just because the first font was still open.
    newFont16(0);
    dialogs.ConfirmAnswers.push_back(TConfirmAnswer::No);
    ASSERT_TRUE(run([&] { editor.LoadFontRecipe(path("h.json")); }));
    EXPECT_EQ(editor.CurrentSFT()->FileName, "helthnum16.sft");
    EXPECT_EQ(editor.CurrentSFT()->BMHeader.TransparentColor(), 3);
    EXPECT_EQ(values16(*editor.CurrentSFT()), before);
}

}  // namespace
}  // namespace kerravel
