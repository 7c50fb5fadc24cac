// The window's rendering choices: modes, the settings they are kept in, their text, the preview's
// strips and zoom, the size hint and the names of font files.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>

#include "kerravel_fake_renderer.h"
#include "kerravel_rendering.h"

namespace kerravel {
namespace {

using testing::TFakeTextRenderer;

// Checks how rendering choices travel: from one mode to another, into the flat settings and back,
// and into readable text, and what previews, colours and hints are worked out from them. The
// starting value built here has ramp, outline and shadow all on, so a field dropped on a round
// trip or a mode change shows up as an inequality. Strips are drawn through a fake renderer with
// one fixed coverage, which leaves the expected pixels to the threshold, ramp and outline alone.
// The tests share no state and can run in any order.
TRenderChoices lightWithEffects() {
    TRenderChoices choices;
    choices.Mode = TRenderMode::Light;
    // 90 is neither 1 nor 128, the modes' own thresholds, so it counts as chosen and has to
    // survive a change of mode.
    choices.Style.Threshold = 90;
    choices.Style.Ramp = true;
    // First lies above last on purpose: the direction of a ramp has to be kept, not sorted, when
    // it is stored or put into words.
    choices.Style.RampFirst = 207;
    choices.Style.RampLast = 200;
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 7;
    choices.Style.Outline8 = true;
    choices.Style.Shadow = true;
    choices.Style.ShadowIndex = 5;
    choices.Style.ShadowDx = -2;
    choices.Style.ShadowDy = 3;
    choices.Options.MetricHeight = true;
    choices.Options.FitCells = true;
    choices.Options.DrawMissingBox = true;
    return choices;
}

// A default-constructed value and one read from default settings must be equal, or a first start
// would draw differently from a window in which nothing was chosen.
TEST(RenderChoicesTest, NothingChosenDrawsAsTheDescribedWindow) {
    const TRenderChoices none;
    EXPECT_EQ(none.Mode, TRenderMode::Qt);
    EXPECT_EQ(none.Style, TInkStyle{});
    EXPECT_EQ(none.Style.Threshold, DefaultThreshold(TRenderMode::Qt));
    EXPECT_EQ(none.Options, TRenderOptions{});
    EXPECT_EQ(RenderChoicesOf(TSettings{}), none);
    EXPECT_EQ(RenderChoicesText(none), "Qt");
}

// A threshold equal to the old mode's own is swapped for the new mode's own; any other value is
// carried over. Qt at 1 becomes Light at 128, while Light at 90 stays 90 in Qt. It follows that a
// 128 picked by hand in Light cannot be told from the default and moves with the mode.
TEST(RenderChoicesTest, AThresholdAtTheModesOwnFollowsTheModeAndAChosenOneStays) {
    const struct {
        TRenderMode From;
        std::uint8_t Threshold;
        TRenderMode To;
        std::uint8_t Expected;
    } cases[] = {
        {TRenderMode::Qt, 1, TRenderMode::Light, 128},       {TRenderMode::Light, 128, TRenderMode::Mono, 1},
        {TRenderMode::Light, 128, TRenderMode::Unhinted, 128}, {TRenderMode::Light, 90, TRenderMode::Qt, 90},
        {TRenderMode::Supersampled, 200, TRenderMode::Light, 200}, {TRenderMode::Mono, 1, TRenderMode::Supersampled, 128},
    };
    for (const auto& c : cases) {
        // Starting with every effect on gives the comparison below something to lose.
        TRenderChoices choices = lightWithEffects();
        choices.Mode = c.From;
        choices.Style.Threshold = c.Threshold;
        const TRenderChoices moved = ChoicesInMode(choices, c.To);
        EXPECT_EQ(moved.Mode, c.To);
        EXPECT_EQ(moved.Style.Threshold, c.Expected) << RenderModeName(c.From) << " -> " << RenderModeName(c.To);
        // Nothing else changes with the mode.
        TRenderChoices rest = moved;
        // Mode and threshold are the two fields allowed to change, so they are put back before the
        // whole value is compared; a field added later is covered if equality covers it.
        rest.Mode = choices.Mode;
        rest.Style.Threshold = choices.Style.Threshold;
        EXPECT_EQ(rest, choices);
    }
    // The modes that do not smooth are those with an own threshold of 1 in the cases above; the
    // three that smooth have 128.
    EXPECT_FALSE(ModeSmooths(TRenderMode::Qt));
    EXPECT_FALSE(ModeSmooths(TRenderMode::Mono));
    EXPECT_TRUE(ModeSmooths(TRenderMode::Light));
    EXPECT_TRUE(ModeSmooths(TRenderMode::Unhinted));
    EXPECT_TRUE(ModeSmooths(TRenderMode::Supersampled));
}

TEST(RenderChoicesTest, TheSettingsKeepEveryChoice) {
    for (const TRenderMode mode : kRenderModes) {
        TRenderChoices choices = lightWithEffects();
        choices.Mode = mode;
        // Fresh settings for each mode, so that a field the store forgets cannot be supplied by
        // the previous round.
        TSettings settings;
        StoreRenderChoices(choices, settings);
        EXPECT_EQ(RenderChoicesOf(settings), choices) << RenderModeName(mode);
    }
    // A round trip also passes when writing and reading make the same mistake, such as two swapped
    // fields. Looking at the raw settings rules that out.
    TSettings settings;
    StoreRenderChoices(lightWithEffects(), settings);
    EXPECT_EQ(settings.RenderMode, "light");
    EXPECT_EQ(settings.Threshold, 90);
    EXPECT_EQ(settings.RampFirst, 207);
    EXPECT_EQ(settings.ShadowDx, -2);
}

TEST(RenderChoicesTest, AValueOutOfRangeInTheSettingsTakesItsDefault) {
    // Starts from settings that are valid throughout and changes one thing, so whatever falls back
    // to a default does so because of that change. The mode stays Light unless the change touches
    // it.
    const auto fromSettings = [](auto change) {
        TSettings settings;
        StoreRenderChoices(lightWithEffects(), settings);
        change(settings);
        return RenderChoicesOf(settings);
    };
    // The mode: a name the store lost or never knew draws as Qt, and a stored threshold of 0 is the
    // mode's own.
    EXPECT_EQ(fromSettings([](TSettings& s) { s.RenderMode = ""; }).Mode, TRenderMode::Qt);
    EXPECT_EQ(fromSettings([](TSettings& s) { s.RenderMode = "blurry"; }).Mode, TRenderMode::Qt);
    // The stored name is matched without regard to case.
    EXPECT_EQ(fromSettings([](TSettings& s) { s.RenderMode = "UNHINTED"; }).Mode, TRenderMode::Unhinted);
    EXPECT_EQ(fromSettings([](TSettings& s) { s.Threshold = 0; }).Style.Threshold, 128);
    // Light's own 128 has to replace 256 and -1 before they are narrowed to a byte, where they
    // would become 0 and 255.
    EXPECT_EQ(fromSettings([](TSettings& s) { s.Threshold = 256; }).Style.Threshold, 128);
    EXPECT_EQ(fromSettings([](TSettings& s) { s.Threshold = -1; }).Style.Threshold, 128);
    // An effect with an index that is none is no effect.
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.RampLast = 256; }).Style.Ramp);
    // Both ends of the ramp must be palette indices; one bad end turns the whole ramp off instead
    // of being clamped.
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.RampFirst = -1; }).Style.Ramp);
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.OutlineIndex = 300; }).Style.Outline);
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.ShadowIndex = -5; }).Style.Shadow);
    // Shadow offsets may run from -64 to 64. One step past either end drops the shadow, and the
    // limits themselves are accepted below.
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.ShadowDx = 65; }).Style.Shadow);
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.ShadowDy = -65; }).Style.Shadow);
    EXPECT_FALSE(fromSettings([](TSettings& s) {
                     s.ShadowDx = 0;
                     s.ShadowDy = 0;
                 }).Style.Shadow)
        << "a shadow under the glyph, which no recipe could hold";
    const TRenderChoices edges = fromSettings([](TSettings& s) {
        s.ShadowDx = 64;
        s.ShadowDy = -64;
        s.Threshold = 255;
    });
    EXPECT_TRUE(edges.Style.Shadow);
    EXPECT_EQ(edges.Style.Threshold, 255);
    // What was left out of an effect that is off does not turn it on.
    EXPECT_FALSE(fromSettings([](TSettings& s) { s.Outline = false; }).Style.Outline);
}

TEST(RenderChoicesTest, TheTextNamesTheModeAndWhatItUsesBesides) {
    // The chosen threshold of 90 is not mentioned, because with a ramp it decides nothing. The
    // ramp is written in its own direction, first to last.
    EXPECT_EQ(RenderChoicesText(lightWithEffects()),
              "Light, ramp 207-200, outline 7 (8-connected), shadow 5 at -2, 3, metric height, cells fit the ink, "
              "missing-glyph boxes");
    TRenderChoices light;
    light.Mode = TRenderMode::Light;
    // Named only because it differs from Light's own 128 and no ramp is on.
    light.Style.Threshold = 100;
    EXPECT_EQ(RenderChoicesText(light), "Light, threshold 100");
    TRenderChoices mono;
    mono.Mode = TRenderMode::Mono;
    // Outline8 is left alone here, so the bracketed "8-connected" must not appear.
    mono.Style.Outline = true;
    mono.Style.OutlineIndex = 3;
    EXPECT_EQ(RenderChoicesText(mono), "Mono, outline 3") << "no threshold where coverage is full or empty";
    EXPECT_STREQ(RenderModeTitle(TRenderMode::Supersampled), "Supersampled");
}

TEST(RenderChoicesTest, TheRampsIndicesRunFromTheLowestEitherWay) {
    // A style without a ramp gives an empty list, whatever its two ramp ends hold.
    TInkStyle style;
    EXPECT_TRUE(RampIndices(style).empty());
    style.Ramp = true;
    style.RampFirst = 203;
    style.RampLast = 200;
    EXPECT_EQ(RampIndices(style), (std::vector<std::uint8_t>{200, 201, 202, 203}));
    // The top of the byte range: a counter of type std::uint8_t running up to and including 255
    // would wrap to 0 and never finish.
    style.RampFirst = 254;
    style.RampLast = 255;
    EXPECT_EQ(RampIndices(style), (std::vector<std::uint8_t>{254, 255}));
    // Equal ends give that index once.
    style.RampFirst = 9;
    style.RampLast = 9;
    EXPECT_EQ(RampIndices(style), (std::vector<std::uint8_t>{9}));
}

// The fake renderer covers every glyph pixel at its Level: the threshold and ramp decide.
// Palettes whose entries are all white but for a few, so each row shows which one is picked.
TEST(EffectColoursTest, EffectsStartInColoursThatShowNeverInTheSeeThroughIndex) {
    struct Row {
        const char* What;
        std::vector<std::pair<int, std::array<int, 3>>> Entries;  // over an all-white palette
        int Ink;
        TEffectColours Expected;
    };
    // In the first row entries 11 and 13 are both darker reds than the ink at 10, and 11, the
    // darker of the two, starts the ramp, which ends at the ink. Outline and shadow take 12, the
    // darkest entry after index 0, whatever its hue.
    const std::vector<Row> rows = {
        {"a darker red below the red ink",
         {{0, {0, 0, 0}}, {10, {200, 0, 0}}, {11, {90, 0, 0}}, {12, {10, 10, 60}}, {13, {140, 10, 0}}},
         10,
         {11, 10, 12, 12}},
        {"no darker entry of the ink's hue: the darkest darker one",
         {{0, {0, 0, 0}}, {10, {200, 0, 0}}, {12, {0, 0, 90}}, {13, {0, 100, 0}}},
         10,
         {12, 10, 12, 12}},
        {"a grey ink ramps over greys",
         {{0, {0, 0, 0}}, {5, {180, 180, 180}}, {6, {60, 60, 60}}, {7, {10, 10, 120}}},
         5,
         {6, 5, 7, 7}},
        {"nothing darker than the ink: a ramp of the ink alone",
         {{0, {0, 0, 0}}, {3, {0, 0, 0}}},
         3,
         {3, 3, 3, 3}},
        {"index 0 is never proposed, though it is the darkest",
         {{0, {0, 0, 0}}, {1, {5, 5, 5}}, {200, {250, 250, 0}}},
         200,
         {1, 200, 1, 1}},
    };
    for (const Row& row : rows) {
        TPalette palette;
        // White entries are never darker than the ink, so those a row does not list cannot be
        // proposed.
        palette.fill(255);
        for (const auto& [index, rgb] : row.Entries) {
            for (int c = 0; c < 3; ++c) {
                // The palette is flat, three bytes to an entry: index 200 fills bytes 600 to 602.
                palette[static_cast<std::size_t>(3 * index + c)] = static_cast<std::uint8_t>(rgb[static_cast<std::size_t>(c)]);
            }
        }
        const TEffectColours got = ProposedEffectColours(palette, static_cast<std::uint8_t>(row.Ink));
        EXPECT_EQ(got.RampFirst, row.Expected.RampFirst) << row.What;
        EXPECT_EQ(got.RampLast, row.Expected.RampLast) << row.What;
        EXPECT_EQ(got.Outline, row.Expected.Outline) << row.What;
        EXPECT_EQ(got.Shadow, row.Expected.Shadow) << row.What;
    }
}

TEST(PreviewStripTest, DrawsTheTextsCharactersInTheChoices) {
    TFakeTextRenderer renderer;
    renderer.Level = 100;
    const TChosenFont font{"Fake", 12, false, false};
    TRenderChoices choices;
    // Exactly the renderer's level: coverage equal to the threshold still counts as ink. At 101,
    // one higher, the strip further down is blank.
    choices.Style.Threshold = 100;
    const TBMImage ink = PreviewStrip(kPreviewText, renderer, font, choices, 9);
    // The cells stand side by side without a gap, so the strip is as wide as its characters
    // together.
    std::int32_t width = 0;
    for (const char c : std::string(kPreviewText)) {
        width += TFakeTextRenderer::CharWidth(font, static_cast<unsigned char>(c));
    }
    EXPECT_EQ(ink.Width, width);
    EXPECT_EQ(ink.Height, TFakeTextRenderer::LineHeight(font));
    EXPECT_EQ(std::set<std::uint8_t>(ink.Pixels.begin(), ink.Pixels.end()), (std::set<std::uint8_t>{0, 9}));
    // One drawing for each of the four characters. The count is read before the same renderer is
    // used for further strips.
    EXPECT_EQ(renderer.DrawnGlyphs, 4);

    choices.Style.Threshold = 101;
    const TBMImage none = PreviewStrip(kPreviewText, renderer, font, choices, 9);
    EXPECT_TRUE(std::all_of(none.Pixels.begin(), none.Pixels.end(), [](std::uint8_t p) { return p == 0; }));

    // The threshold is still 101, which left the last strip blank. That ink comes back shows that
    // a ramp sorts coverage into its bins without asking the threshold.
    choices.Style.Ramp = true;
    choices.Style.RampFirst = 200;
    choices.Style.RampLast = 203;
    choices.Style.Outline = true;
    choices.Style.OutlineIndex = 7;
    const TBMImage smooth = PreviewStrip(kPreviewText, renderer, font, choices, 9);
    // 100 of 255 lies in the second of the ramp's four bins; the outline widens every cell by 2.
    EXPECT_EQ(std::set<std::uint8_t>(smooth.Pixels.begin(), smooth.Pixels.end()), (std::set<std::uint8_t>{0, 7, 201}));
    EXPECT_EQ(smooth.Width, width + 2 * 4);
}

TEST(PreviewStripTest, TheZoomIsTheLargestAtWhichEveryStripFits) {
    // Only the sizes are filled in and the pixels stay empty, so the zoom has to be worked out
    // from width and height alone.
    const auto modes = [](std::vector<std::pair<int, int>> sizes) {
        std::vector<TModePreview> previews;
        for (const auto& [w, h] : sizes) {
            TModePreview preview;
            preview.Image.Width = w;
            preview.Image.Height = h;
            previews.push_back(preview);
        }
        return previews;
    };
    // The wider strip decides: 160 / 40 is 4, though its height would allow 96 / 12 = 8. In the
    // next case the height decides, with 96 / 30 rounded down to 3.
    EXPECT_EQ(PreviewZoom(modes({{20, 10}, {40, 12}}), 160, 96), 4);
    EXPECT_EQ(PreviewZoom(modes({{20, 10}, {10, 30}}), 160, 96), 3);
    EXPECT_EQ(PreviewZoom(modes({{5, 4}}), 160, 96), 8) << "at most 8";
    EXPECT_EQ(PreviewZoom(modes({{500, 200}}), 160, 96), 1) << "at least 1";
    // A side of 0 sets no limit and must not be divided by; an empty list likewise gives the upper
    // bound.
    EXPECT_EQ(PreviewZoom(modes({{0, 0}}), 160, 96), 8) << "nothing drawn: any zoom";
    EXPECT_EQ(PreviewZoom({}, 160, 96), 8);
}

TEST(SizeHintTest, SaysWhatAFaceDrawsBestAt) {
    TFaceSizeHints terminus;
    terminus.Face = "Terminus";
    terminus.Strikes = {12, 14, 16, 24};
    TChosenFont font{"Terminus", 10, false, false};
    // Points are three quarters of the pixels, and only whole ones are listed: 12, 16 and 24 give
    // 9, 12 and 18, while 14 would be 10.5 and is left out.
    EXPECT_EQ(SizeHintText(terminus, font), "Bitmaps only, at 12, 14, 16, 24 pixels (9, 12, 18 points).");

    TFaceSizeHints pixelFont;
    pixelFont.Face = "Pixel Sans Regular";
    pixelFont.Outlines = true;
    pixelFont.CleanPixelSizes = {10, 18};
    // The face is called "Pixel Sans Regular", yet the family name alone counts as installed, so
    // no replacement is reported.
    font.Name = "Pixel Sans";
    // 10 and 18 pixels are 7.5 and 13.5 points; with no whole size among them the bracket
    // disappears altogether.
    EXPECT_EQ(SizeHintText(pixelFont, font), "Draws without partly covered pixels at 10, 18 pixels.");
    pixelFont.CleanPixelSizes = {16};
    EXPECT_EQ(SizeHintText(pixelFont, font), "Draws without partly covered pixels at 16 pixels (12 points).");
    // Strikes embedded beside outlines (WenQuanYi Zen Hei Sharp's).
    pixelFont.Strikes = {12, 13, 14, 15, 16};
    // With outlines present the strikes are an extra rather than the only sizes, hence a second
    // sentence in place of "Bitmaps only".
    EXPECT_EQ(SizeHintText(pixelFont, font), "Draws without partly covered pixels at 16 pixels (12 points). Bitmaps "
                                             "embedded for the qt and mono modes at 12, 13, 14, 15, 16 pixels (9, 12 "
                                             "points).");
    pixelFont.CleanPixelSizes.clear();
    EXPECT_EQ(SizeHintText(pixelFont, font),
              "Bitmaps embedded for the qt and mono modes at 12, 13, 14, 15, 16 pixels (9, 12 points).");

    TFaceSizeHints dejaVu;
    dejaVu.Face = "DejaVu Sans";
    dejaVu.Outlines = true;
    EXPECT_EQ(SizeHintText(dejaVu, TChosenFont{"DejaVu Sans", 8, false, false}), "") << "any size is as good";
    EXPECT_EQ(SizeHintText(dejaVu, TChosenFont{"MS Sans Serif", 8, false, false}),
              "'MS Sans Serif' is not installed; the nearest is 'DejaVu Sans'.");
    // The replacement is named first, and the sizes that follow are those of the face found, not
    // of the one asked for.
    EXPECT_EQ(SizeHintText(terminus, TChosenFont{"Termnus", 8, false, false}),
              "'Termnus' is not installed; the nearest is 'Terminus'. Bitmaps only, at 12, 14, 16, 24 pixels (9, 12, 18 "
              "points).");
    // A file's face is the file's, whatever the family it names.
    TChosenFont file{"Other", 8, false, false};
    // Once a file is set, its path settles the face and the family name is no longer compared.
    file.File = "/fonts/ter-u12n.otb";
    EXPECT_EQ(SizeHintText(terminus, file), "Bitmaps only, at 12, 14, 16, 24 pixels (9, 12, 18 points).");
}

TEST(FaceFileTest, NamesFontFilesTheirFacesAndTheChosenFont) {
    // The extension is matched in either case, and a directory in front of the name does not
    // matter.
    for (const char* path : {"a.ttf", "B.TTF", "c.otf", "/x/d.ttc", "e.otc", "ter-u12n.otb"}) {
        EXPECT_TRUE(IsFaceFilePath(path)) << path;
    }
    // Only the last extension counts, and it needs its dot: "c.ttf.bak" and a bare "ttf" are both
    // refused.
    for (const char* path : {"a.sft", "b.pal", "ttf", "c.ttf.bak", "d.pcf.gz", ""}) {
        EXPECT_FALSE(IsFaceFilePath(path)) << path;
    }
    EXPECT_EQ(FaceTitle({"Liberation Serif", "Bold Italic"}), "Liberation Serif Bold Italic");
    EXPECT_EQ(FaceTitle({"DejaVu Sans", "Book"}), "DejaVu Sans Book");
    // "Regular" is dropped as saying nothing, while "Book" above is kept. An empty style must not
    // leave a trailing space.
    EXPECT_EQ(FaceTitle({"DejaVu Sans", "Regular"}), "DejaVu Sans");
    EXPECT_EQ(FaceTitle({"Odd", ""}), "Odd");

    TChosenFont font{"Liberation Serif", 12, true, false};
    EXPECT_EQ(ChosenFontText(font), "Liberation Serif, 12 Point, Bold");
    // With a file the text shows the file's name without its directory, and "Bold" goes although
    // the flag is still set.
    font.File = "/usr/share/fonts/LiberationSerif-Bold.ttf";
    EXPECT_EQ(ChosenFontText(font), "LiberationSerif-Bold.ttf, 12 Point");
    font.File = "/fonts/Noto.ttc";
    // The face number is shown once it is not the first; the file above, with its index untouched,
    // has none.
    font.FaceIndex = 2;
    EXPECT_EQ(ChosenFontText(font), "Noto.ttc, face 2, 12 Point");
}

}  // namespace
}  // namespace kerravel
