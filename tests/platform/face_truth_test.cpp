// Every mode draws the face and size asked for, and its report says what was drawn: font files of
// Debian's packages in the default mode beside FreeType's drawing of the same face, bitmap strikes,
// synthesized styles, the missing-glyph box and fontconfig's family names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <fontconfig/fontconfig.h>

#include "ft_test_fonts.h"
#include "kerravel_render.h"
#include "kerravel_report.h"
#include "kerravel_templates.h"
#include "render_fixtures.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

constexpr std::int32_t kTextTemplate = 5;
constexpr TRenderMode kEveryMode[] = {TRenderMode::Qt, TRenderMode::Mono, TRenderMode::Light, TRenderMode::Unhinted,
                                      TRenderMode::Supersampled};

const std::string kUrw = "/usr/share/fonts/opentype/urw-base35/";
const std::string kUrwType1 = "/usr/share/fonts/type1/urw-base35/";
const std::string kLiberation = "/usr/share/fonts/truetype/liberation2/";
const std::string kTerminus = "/usr/share/fonts/opentype/terminus/terminus-normal.otb";
const std::string kZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";

void requireFile(const std::string& file, const char* package) {
    if (!std::filesystem::exists(file)) {
        FAIL() << file << " (" << package << ") is needed";
    }
}

TGlyphSet renderIn(TRenderMode mode, const TChosenFont& font, const TRenderOptions& options = {},
                   std::int32_t templateIndex = kTextTemplate) {
    const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(mode);
    return RenderGlyphs(*fromTemplate(templateIndex), *renderer, font, options);
}

TChosenFont fileFont(const std::string& file, std::int32_t size, bool bold = false, bool italic = false,
                     std::int32_t index = 0) {
    TChosenFont font = TestFontFile(file, size, index);
    font.Bold = bold;
    font.Italic = italic;
    return font;
}

// The first difference between two renders, or empty when they are the same pixel for pixel.
std::string firstDifference(const TGlyphSet& a, const TGlyphSet& b) {
    if (a.Glyphs.size() != b.Glyphs.size()) {
        return "a different number of glyphs";
    }
    if (a.Height != b.Height || a.Baseline != b.Baseline) {
        return "height " + std::to_string(a.Height) + " / " + std::to_string(b.Height) + ", baseline " +
               std::to_string(a.Baseline) + " / " + std::to_string(b.Baseline);
    }
    for (std::size_t i = 0; i < a.Glyphs.size(); ++i) {
        const TGlyphRecord& x = a.Glyphs[i];
        const TGlyphRecord& y = b.Glyphs[i];
        if (x.Width != y.Width || x.Coverage != y.Coverage || x.Missing != y.Missing) {
            return "code " + std::to_string(x.Code);
        }
    }
    return {};
}

// The inked pixels of each cell from its glyph's pen on the baseline, and the cell's width.
std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> shapesOf(const TGlyphSet& set) {
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> shapes;
    for (const TGlyphRecord& glyph : set.Glyphs) {
        std::vector<std::pair<std::int32_t, std::int32_t>> shape{{glyph.Width, 0}};
        for (std::size_t p = 0; p < glyph.Coverage.size(); ++p) {
            if (glyph.Coverage[p] != 0) {
                const auto column = static_cast<std::int32_t>(p % static_cast<std::size_t>(glyph.Width));
                const auto row = static_cast<std::int32_t>(p / static_cast<std::size_t>(glyph.Width));
                shape.emplace_back(column, row - set.Baseline);
            }
        }
        shapes.push_back(std::move(shape));
    }
    return shapes;
}

// ---- The default mode draws a font file's own face ----

struct TFileCase {
    std::string File;
    std::int32_t Index;
    std::string Regular;  // the family's regular face, which must not be what is drawn; empty: none
    bool ThroughFreeType;  // Qt cannot draw it exactly
    const char* Package;
};

std::vector<TFileCase> fileCases() {
    const std::string dejavu = TestFontPath("");
    return {
        {kUrw + "NimbusSans-Italic.otf", 0, kUrw + "NimbusSans-Regular.otf", true, "fonts-urw-base35"},
        {kUrw + "NimbusSans-BoldItalic.otf", 0, kUrw + "NimbusSans-Regular.otf", true, "fonts-urw-base35"},
        {kUrwType1 + "NimbusSans-Italic.t1", 0, kUrwType1 + "NimbusSans-Regular.t1", true, "fonts-urw-base35"},
        {kUrwType1 + "NimbusSans-Bold.t1", 0, kUrwType1 + "NimbusSans-Regular.t1", true, "fonts-urw-base35"},
        {dejavu + "DejaVuSans-Oblique.ttf", 0, dejavu + "DejaVuSans.ttf", false, "fonts-dejavu-core"},
        {dejavu + "DejaVuSans.ttf", 0, "", false, "fonts-dejavu-core"},
        {kLiberation + "LiberationSerif-BoldItalic.ttf", 0, kLiberation + "LiberationSerif-Regular.ttf", false,
         "fonts-liberation2"},
        {kTestCollectionFile, 1, kTestCollectionFile, false, "fonts-wqy-microhei"},
    };
}

class DefaultModeFile : public ::testing::TestWithParam<TFileCase> {};

// Qt draws small sizes with FreeType's hinting for black and white, so the default mode's glyphs of
// a face are FreeType's in that mode pixel for pixel, whether Qt or FreeType drew them. Where FreeType
// drew, the strip is the same; where Qt did, its own line metrics may place the line a row or two
// apart (Liberation's), so the glyphs are compared from the baseline.
TEST_P(DefaultModeFile, DrawsTheFileFaceAsFreeTypeDoes) {
    const TFileCase& c = GetParam();
    requireFile(c.File, c.Package);
    const TChosenFont font = fileFont(c.File, 12, false, false, c.Index);
    const TGlyphSet byDefault = renderIn(TRenderMode::Qt, font);
    const TGlyphSet byFreeType = renderIn(TRenderMode::Mono, font);
    if (c.ThroughFreeType) {
        EXPECT_EQ(firstDifference(byDefault, byFreeType), "");
    }
    const auto shapes = shapesOf(byDefault);
    const auto expected = shapesOf(byFreeType);
    ASSERT_EQ(shapes.size(), expected.size());
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(shapes[i], expected[i]) << "code " << int{byDefault.Glyphs[i].Code};
    }
    EXPECT_EQ(byDefault.Faces, byFreeType.Faces);
    EXPECT_EQ(byDefault.Drawing.ThroughFreeType, c.ThroughFreeType);
    const TRenderReport report = ReportRender(byDefault, font);
    EXPECT_EQ(report.Notes.empty(), !c.ThroughFreeType);
    EXPECT_TRUE(report.Warnings.empty()) << report.Warnings.front();
    if (!c.Regular.empty()) {
        const TGlyphSet regular = renderIn(TRenderMode::Qt, fileFont(c.Regular, 12));
        EXPECT_NE(firstDifference(byDefault, regular), "") << "the family's regular face was drawn";
        EXPECT_NE(report.FaceDrawn, ReportRender(regular, fileFont(c.Regular, 12)).FaceDrawn);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DefaultModeFile, ::testing::ValuesIn(fileCases()));

TEST(DefaultModeNames, TheFaceDrawnIsNamedByItsFamilyAndStyle) {
    requireFile(kUrw + "NimbusSans-Italic.otf", "fonts-urw-base35");
    for (const TRenderMode mode : kEveryMode) {
        const TGlyphSet set = renderIn(mode, fileFont(kUrw + "NimbusSans-Italic.otf", 12));
        EXPECT_EQ(set.Faces, std::vector<std::string>{"Nimbus Sans Italic"}) << RenderModeName(mode);
    }
}

// ---- A face of bitmaps only is drawn at its nearest strike ----

TEST(BitmapStrikes, EveryModeDrawsTheStrikeNearestTheSize) {
    requireFile(kTerminus, "fonts-terminus-otb");
    struct Case {
        std::int32_t Points;
        std::int32_t Pixels;  // the strike nearest points at 96 dpi
    };
    std::set<std::int32_t> heights;
    for (const Case c : {Case{12, 16}, Case{18, 24}, Case{24, 32}}) {
        const TGlyphSet reference = renderIn(TRenderMode::Mono, fileFont(kTerminus, c.Points));
        heights.insert(reference.LineHeight);
        for (const TRenderMode mode : kEveryMode) {
            SCOPED_TRACE(std::to_string(c.Points) + " points, " + RenderModeName(mode));
            const TGlyphSet set = renderIn(mode, fileFont(kTerminus, c.Points));
            EXPECT_EQ(set.StrikeDrawn, c.Pixels);
            EXPECT_EQ(set.StrikeAsked, c.Pixels);
            EXPECT_EQ(set.LineHeight, c.Pixels);
            EXPECT_EQ(firstDifference(set, reference), "");
            EXPECT_TRUE(ReportRender(set, fileFont(kTerminus, c.Points)).Warnings.empty());
        }
    }
    EXPECT_EQ(heights.size(), 3u);
    // The family by name draws the same strikes in every mode.
    for (const TRenderMode mode : kEveryMode) {
        SCOPED_TRACE(RenderModeName(mode));
        const TChosenFont named{"Terminus", 18, false, false};
        const TGlyphSet set = renderIn(mode, named);
        EXPECT_EQ(set.StrikeDrawn, 24);
        EXPECT_EQ(firstDifference(set, renderIn(TRenderMode::Mono, fileFont(kTerminus, 18))), "");
        const TRenderReport report = ReportRender(set, named);
        EXPECT_FALSE(report.Substituted);
        EXPECT_TRUE(report.Warnings.empty());
    }
}

// ---- A style the face lacks is synthesized and said ----

struct TStyleCase {
    bool Bold;
    bool Italic;
    const char* Said;
};

class SynthesizedStyle : public ::testing::TestWithParam<TRenderMode> {};

TEST_P(SynthesizedStyle, ABoldOrItalicTheFaceLacksIsMadeAndReported) {
    const std::string sans = TestFontPath("DejaVuSans.ttf");
    const TGlyphSet plain = renderIn(GetParam(), fileFont(sans, 12));
    for (const TStyleCase c : {TStyleCase{true, false, "synthesized bold"}, TStyleCase{false, true, "synthesized italic"},
                               TStyleCase{true, true, "synthesized bold italic"}}) {
        SCOPED_TRACE(c.Said);
        const TChosenFont font = fileFont(sans, 12, c.Bold, c.Italic);
        const TGlyphSet styled = renderIn(GetParam(), font);
        EXPECT_EQ(styled.Drawing.SyntheticBold, c.Bold);
        EXPECT_EQ(styled.Drawing.SyntheticItalic, c.Italic);
        EXPECT_NE(firstDifference(styled, plain), "") << "the plain face was drawn";
        const TRenderReport report = ReportRender(styled, font);
        ASSERT_EQ(report.Warnings.size(), 1u);
        EXPECT_NE(report.Warnings[0].find(c.Said), std::string::npos) << report.Warnings[0];
        EXPECT_FALSE(report.Clean()) << "--strict passes only a clean report";
    }
    // A face that has the style asked for is drawn as it is, with nothing to say.
    const std::string boldFile = TestFontPath("DejaVuSans-Bold.ttf");
    const TGlyphSet own = renderIn(GetParam(), fileFont(boldFile, 12, true, false));
    EXPECT_FALSE(own.Drawing.SyntheticBold);
    EXPECT_EQ(firstDifference(own, renderIn(GetParam(), fileFont(boldFile, 12))), "");
    EXPECT_TRUE(ReportRender(own, fileFont(boldFile, 12, true, false)).Warnings.empty());
}

// Terminus's regular file is bitmaps: they are emboldened, but cannot be slanted, and that is said.
TEST_P(SynthesizedStyle, ABitmapFaceIsEmboldenedButNotSlanted) {
    requireFile(kTerminus, "fonts-terminus-otb");
    const TGlyphSet plain = renderIn(GetParam(), fileFont(kTerminus, 12));
    const TChosenFont bold = fileFont(kTerminus, 12, true, false);
    const TGlyphSet heavier = renderIn(GetParam(), bold);
    EXPECT_TRUE(heavier.Drawing.SyntheticBold);
    EXPECT_NE(firstDifference(heavier, plain), "");
    const TChosenFont italic = fileFont(kTerminus, 12, false, true);
    const TGlyphSet upright = renderIn(GetParam(), italic);
    EXPECT_FALSE(upright.Drawing.SyntheticItalic);
    EXPECT_EQ(firstDifference(upright, plain), "");
    const TRenderReport report = ReportRender(upright, italic);
    ASSERT_EQ(report.Warnings.size(), 1u);
    EXPECT_EQ(report.Warnings[0], "Terminus Medium has no italic style of its own and holds only bitmaps: drawn upright");
}

// DejaVu Math TeX Gyre (fonts-dejavu-extra) is a family of one regular face.
TEST_P(SynthesizedStyle, AnInstalledFamilyWithoutTheStyleIsEmboldened) {
    const TChosenFont font{"DejaVu Math TeX Gyre", 12, true, false};
    const TGlyphSet set = renderIn(GetParam(), font);
    EXPECT_TRUE(set.Drawing.SyntheticBold);
    EXPECT_FALSE(ReportRender(set, font).Clean());
    EXPECT_NE(firstDifference(set, renderIn(GetParam(), TChosenFont{"DejaVu Math TeX Gyre", 12, false, false})), "");
    const TGlyphSet family = renderIn(GetParam(), TChosenFont{"DejaVu Sans", 12, true, false});
    EXPECT_FALSE(family.Drawing.SyntheticBold) << "DejaVu Sans has a bold face";
}

INSTANTIATE_TEST_SUITE_P(Modes, SynthesizedStyle, ::testing::ValuesIn(kEveryMode),
                         [](const ::testing::TestParamInfo<TRenderMode>& row) {
                             return std::string(RenderModeName(row.param));
                         });

// ---- Missing characters ----

// Windows-1252's unassigned 0x81 and DejaVu Math's absent superscripts: no face of these has them.
TEST(MissingCharacters, TheBoxAndTheCellAreTheSameInEveryMode) {
    struct Case {
        std::string File;
        std::int32_t Size;
    };
    for (const Case& c : {Case{TestFontPath("DejaVuSans.ttf"), 12}, Case{TestFontPath("DejaVuSans.ttf"), 14},
                          Case{TestFontPath("DejaVuMathTeXGyre.ttf"), 10}, Case{kLiberation + "LiberationSans-Regular.ttf", 9}}) {
        std::set<std::int32_t> widths;
        for (const TRenderMode mode : kEveryMode) {
            SCOPED_TRACE(c.File + " " + std::to_string(c.Size) + " " + RenderModeName(mode));
            TSFTFile doc;
            doc.AddCharTable(0x80, 0x82);
            const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(mode);
            TRenderOptions boxes;
            boxes.DrawMissingBox = true;
            const TGlyphSet shown = RenderGlyphs(doc, *renderer, fileFont(c.File, c.Size), boxes);
            const TGlyphSet empty = RenderGlyphs(doc, *renderer, fileFont(c.File, c.Size));
            const TGlyphRecord& box = shown.Glyphs[1];
            ASSERT_TRUE(box.Missing);
            EXPECT_FALSE(box.Ink.Empty()) << "the face's box is drawn";
            EXPECT_TRUE(std::all_of(empty.Glyphs[1].Coverage.begin(), empty.Glyphs[1].Coverage.end(),
                                    [](std::uint8_t level) { return level == 0; }));
            EXPECT_EQ(empty.Glyphs[1].Width, box.Width);
            widths.insert(box.Width);
        }
        EXPECT_EQ(widths.size(), 1u) << c.File << " " << c.Size;
    }
}

// ---- Families by fontconfig's names ----

std::vector<std::string> installedFamilies() {
    std::set<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    for (int i = 0; set != nullptr && i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k) {
            families.insert(reinterpret_cast<const char*>(name));
        }
    }
    if (set != nullptr) {
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return {families.begin(), families.end()};
}

// Every name of every family, in any language ("文泉驛正黑" as "WenQuanYi Zen Hei"), and those that
// are no face's full name ("Nimbus Sans", whose regular face is "NimbusSans-Regular").
TEST(FontconfigFamilies, EveryListedFamilyIsFoundInEveryMode) {
    const std::vector<std::string> families = installedFamilies();
    ASSERT_GT(families.size(), 10u);
    ASSERT_NE(std::find(families.begin(), families.end(), "Nimbus Sans"), families.end())
        << "fonts-urw-base35 is needed";
    for (const TRenderMode mode : {TRenderMode::Qt, TRenderMode::Mono, TRenderMode::Supersampled}) {
        const std::unique_ptr<TTextRenderer> renderer = MakeTextRenderer(mode);
        for (const std::string& family : families) {
            for (const bool bold : {false, true}) {
                const TChosenFont font{family, 12, bold, false};
                const std::string drawn = renderer->CreateSurface(font)->FaceName();
                EXPECT_TRUE(FaceIsOfFamily(drawn, family)) << RenderModeName(mode) << ": " << family << " drew " << drawn;
            }
        }
    }
}

// A family's face is the one fontconfig matches in every mode, whether Qt or FreeType draws it.
TEST(FontconfigFamilies, TheDefaultModeDrawsTheFaceTheFreeTypeModesDraw) {
    struct Case {
        TChosenFont Font;
        std::optional<bool> ThroughFreeType;  // none: Qt may take the face from another file of it
    };
    const Case cases[] = {
        {TChosenFont{"DejaVu Sans", 12, false, false}, false},
        {TChosenFont{"DejaVu Sans", 12, true, true}, false},
        {TChosenFont{"Nimbus Sans", 12, false, true}, std::nullopt},
        // fontconfig's second name of DejaVu Sans ExtraLight, which Qt takes for DejaVu Sans.
        {TChosenFont{"DejaVu Sans Light", 12, false, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(FontStatusText(c.Font));
        const TGlyphSet byDefault = renderIn(TRenderMode::Qt, c.Font);
        const TGlyphSet byFreeType = renderIn(TRenderMode::Mono, c.Font);
        if (c.ThroughFreeType) {
            EXPECT_EQ(byDefault.Drawing.ThroughFreeType, *c.ThroughFreeType);
        }
        EXPECT_EQ(byDefault.Faces, byFreeType.Faces);
        EXPECT_EQ(shapesOf(byDefault), shapesOf(byFreeType));
    }
}

// ---- Strikes embedded beside outlines ----

TEST(EmbeddedStrikes, SizesListThemAndTheBitmapModesDrawThem) {
    requireFile(kZenHei, "fonts-wqy-zenhei");
    const TFaceSizeHints hints = FreeTypeFaceSizes(fileFont(kZenHei, 12, false, false, 2));
    EXPECT_EQ(hints.Face, "WenQuanYi Zen Hei Sharp");
    EXPECT_TRUE(hints.Outlines);
    EXPECT_EQ(hints.Strikes, (std::vector<std::int32_t>{12, 13, 14, 15, 16}));
    EXPECT_TRUE(FreeTypeFaceSizes(fileFont(TestFontPath("DejaVuSans.ttf"), 12)).Strikes.empty());
    // At 9 points (12 pixels) the modes hinting for black and white draw the strike: the same glyphs,
    // and not the outlines' of the same size.
    const TChosenFont strike = fileFont(kZenHei, 9, false, false, 2);
    const TGlyphSet mono = renderIn(TRenderMode::Mono, strike);
    EXPECT_EQ(shapesOf(renderIn(TRenderMode::Qt, strike)), shapesOf(mono));
    EXPECT_NE(shapesOf(renderIn(TRenderMode::Unhinted, strike)), shapesOf(mono));
}

}  // namespace
}  // namespace kerravel
