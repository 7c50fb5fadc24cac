// The FreeType renderer on font files of Debian's packages, and beside the Qt renderer where the two
// must agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>

#include "ft_test_fonts.h"
#include "kerravel_cp1252.h"
#include "kerravel_limits.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "qt_test_fonts.h"
#include "render_fixtures.h"
#include "text_renderer_ft.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

// This template gives 138 glyphs. The first 95 are printable ASCII and fill its first table; the
// rest follow in later ones.
constexpr std::int32_t kTextTemplate = 5;

// These paths are built before main runs, where no test can fail yet. Whether the files exist is
// asserted in the fixture's SetUp.
const std::string kSans = TestFontPath("DejaVuSans.ttf");
const std::string kSansBold = TestFontPath("DejaVuSans-Bold.ttf");
const std::string kSerifItalic = TestFontPath("DejaVuSerif-Italic.ttf");
const std::string kMath = TestFontPath("DejaVuMathTeXGyre.ttf");

// gtest puts this after the test's name, so it must differ from mode to mode and hold only
// letters, digits and underscores.
std::string modeName(const ::testing::TestParamInfo<TFreeTypeMode>& info) { return FreeTypeModeName(info.param); }

// The renderer lives for this one call, so nothing it keeps can carry over from one render to the
// next.
TGlyphSet renderTemplate(TFreeTypeMode mode, const TChosenFont& font, std::int32_t templateIndex = kTextTemplate) {
    TFreeTypeTextRenderer renderer(mode);
    return RenderGlyphs(*fromTemplate(templateIndex), renderer, font);
}

std::vector<std::int32_t> widthsOf(const TGlyphSet& set) {
    std::vector<std::int32_t> widths;
    for (const TGlyphRecord& glyph : set.Glyphs) {
        widths.push_back(glyph.Width);
    }
    return widths;
}

// Counts each pixel with any coverage as one, however faint. It measures the area touched, not the
// darkness; the supersampling test sums the levels instead.
std::int64_t inkPixels(const TGlyphSet& set) {
    std::int64_t count = 0;
    for (const TGlyphRecord& glyph : set.Glyphs) {
        count += std::count_if(glyph.Coverage.begin(), glyph.Coverage.end(), [](std::uint8_t l) { return l != 0; });
    }
    return count;
}

// A file that cannot be opened gives an empty vector and no error, so callers assert the size
// before they use the bytes.
std::vector<char> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder, removed with everything in it.
class TScratchDir {
public:
    TScratchDir() {
        // mkdtemp writes the folder's real name over the six X's, so the pattern has to be a
        // writable string and is read back only after the call has succeeded.
        std::string pattern = (std::filesystem::temp_directory_path() / "kerravel-ft-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            // Throwing from the constructor means the destructor does not run, so no removal is
            // tried on a path that was not set.
            throw std::runtime_error("test cannot make a temporary folder");
        }
        path_ = pattern;
    }
    ~TScratchDir() {
        // The overload with an error code reports a failed removal there and does not throw it out
        // of the destructor, which would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the first object still uses it.
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    // The stream is closed when the function returns, so the bytes are on file before the caller
    // opens the path. A file of the same name is overwritten.
    [[nodiscard]] std::string Write(const std::string& name, const std::vector<char>& bytes) const {
        const std::string file = (path_ / name).string();
        std::ofstream out(file, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return file;
    }
    [[nodiscard]] std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

class FreeTypeFonts : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so a machine without the fonts reports the package
    // it needs and not a list of pixel mismatches.
    void SetUp() override {
        for (const std::string& file : {kSans, kSansBold, kSerifItalic, kMath}) {
            ASSERT_TRUE(std::filesystem::exists(file)) << file << " (fonts-dejavu-core, fonts-dejavu-extra) is needed";
        }
        ASSERT_TRUE(std::filesystem::exists(kTestCollectionFile)) << kTestCollectionFile
                                                                  << " (fonts-wqy-microhei) is needed";
    }
};

// Adds the mode as a parameter to the font check above; tests written with TEST_P read it through
// GetParam.
class FreeTypeEachMode : public FreeTypeFonts, public ::testing::WithParamInterface<TFreeTypeMode> {};

// ---- Coverage levels and composition, mode by mode ----

TEST_P(FreeTypeEachMode, CoverageHoldsTheLevelsOfTheMode) {
    const TFreeTypeMode mode = GetParam();
    // The levels of both faces are pooled, so the exact sets below speak of the two together and
    // not of each face alone.
    std::set<int> levels;
    for (const std::string& file : {kSans, kSerifItalic}) {
        const TGlyphSet set = renderTemplate(mode, TestFontFile(file, 12));
        EXPECT_GT(inkPixels(set), 1000) << file;
        for (const TGlyphRecord& glyph : set.Glyphs) {
            levels.insert(glyph.Coverage.begin(), glyph.Coverage.end());
        }
    }
    // Leaves out 0 and 255, which in a smoothed glyph are the empty background and the solid
    // middle of a stroke. What remains comes from the edges.
    std::set<int> between;
    std::copy_if(levels.begin(), levels.end(), std::inserter(between, between.end()),
                 [](int l) { return l != 0 && l != 255; });
    switch (mode) {
        case TFreeTypeMode::Mono:
            // The equality works both ways: no grey may appear, and both the empty and the full
            // level must.
            EXPECT_EQ(levels, (std::set<int>{0, 255}));
            break;
        case TFreeTypeMode::Light:
        case TFreeTypeMode::Unhinted:
            EXPECT_GT(between.size(), 100u) << "smoothed edges take most levels";
            EXPECT_TRUE(levels.count(255) == 1);
            break;
        case TFreeTypeMode::Supersampled: {
            // Each level is a count of the 16 pixels of a block, rounded; at 12 points all appear.
            std::set<int> counted;
            for (int count = 0; count <= 16; ++count) {
                // Adding 8, half the divisor, rounds to the nearest level. A count of 4 gives 1028
                // / 16 = 64, a count of 8 gives 2048 / 16 = 128, and 16 gives 4088 / 16 = 255, so
                // a full block is exactly full.
                counted.insert((count * 255 + 8) / 16);
            }
            EXPECT_EQ(levels, counted);
            break;
        }
    }
}

TEST_P(FreeTypeEachMode, StripIsComposedFromTheCoverage) {
    const TChosenFont font = TestFontFile(kSerifItalic, 12);
    const TGlyphSet set = renderTemplate(GetParam(), font);
    ASSERT_EQ(set.Glyphs.size(), 138u);
    // The composed strip no longer holds levels: whatever is covered at all becomes the chosen
    // index 9, and the rest 0.
    const TBMImage strip = ComposeStrip(set, 9);
    ASSERT_EQ(strip.Width, set.StripWidth());
    ASSERT_EQ(strip.Height, set.Height);
    std::int32_t left = 0;
    for (const TGlyphRecord& glyph : set.Glyphs) {
        ASSERT_FALSE(glyph.Missing) << int{glyph.Code};
        for (std::int32_t y = 0; y < set.Height; ++y) {
            for (std::int32_t x = 0; x < glyph.Width; ++x) {
                // Coverage is stored row by row at the glyph's own width, while the strip's rows
                // are as wide as the glyphs together. For a glyph 7 wide starting at 40 in a strip
                // of 900, the pixel at 3,2 is byte 17 of the coverage and byte 1843 of the strip.
                const std::uint8_t level = glyph.Coverage[static_cast<std::size_t>(y * glyph.Width + x)];
                ASSERT_EQ(strip.Pixels[static_cast<std::size_t>(y * strip.Width + left + x)], level != 0 ? 9 : 0)
                    << "code " << int{glyph.Code} << " at " << x << "," << y;
            }
        }
        // The glyphs stand side by side without gaps, so the next one starts where the widths so
        // far end.
        left += glyph.Width;
    }
    // The whole render gives that strip and those widths.
    auto document = fromTemplate(kTextTemplate);
    TFreeTypeTextRenderer renderer(GetParam());
    ASSERT_TRUE(RenderFont(document.get(), renderer, font, testPalette(), 9));
    // Ties the two ways together: rendering into a document must give the same bytes as drawing
    // the glyphs and composing them by hand.
    EXPECT_EQ(document->Images.Get(0).Pixels, strip.Pixels);
    EXPECT_EQ(widthSum(*document), strip.Width);
    // Offsets run on from table to table. The second table's first character starts where the last
    // of the first table, definition 94, ends, and not at 0 again.
    EXPECT_EQ(document->Tables.Get(1).Defs.Get(0).XOffset, document->Tables.Get(0).Defs.Get(94).XOffset +
                                                              document->Tables.Get(0).Defs.Get(94).Width);
}

// Whatever the face draws is in the ink box, which also reaches past the cell where the face does.
TEST_P(FreeTypeEachMode, InkBoxHoldsAllTheGlyphDrew) {
    TSFTFile doc;
    // One table for each character fixes the order of the records: the space is 0, the dot 1 and
    // the f 2.
    doc.AddCharTable(' ', ' ');
    doc.AddCharTable('.', '.');
    doc.AddCharTable('f', 'f');
    TFreeTypeTextRenderer renderer(GetParam());
    // At 40 points the slant of the italic f carries it past its cell by whole pixels, which a
    // small size could lose in rounding.
    const TGlyphSet set = RenderGlyphs(doc, renderer, TestFontFile(kSerifItalic, 40));
    ASSERT_EQ(set.Glyphs.size(), 3u);
    EXPECT_TRUE(set.Glyphs[0].Ink.Empty()) << "a space draws nothing";
    for (const TGlyphRecord& glyph : {set.Glyphs[1], set.Glyphs[2]}) {
        ASSERT_FALSE(glyph.Ink.Empty());
        int covered = 0;
        for (std::int32_t y = 0; y < set.Height; ++y) {
            for (std::int32_t x = 0; x < glyph.Width; ++x) {
                if (glyph.Coverage[static_cast<std::size_t>(y * glyph.Width + x)] != 0) {
                    ++covered;
                    // The box is in the cell's own coordinates and half open: Left and Top are
                    // inside, Right and Bottom just outside. Only this direction can be checked
                    // pixel by pixel, since the box may reach where the coverage has no pixels.
                    EXPECT_TRUE(x >= glyph.Ink.Left && x < glyph.Ink.Right && y >= glyph.Ink.Top &&
                                y < glyph.Ink.Bottom)
                        << int{glyph.Code} << " at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(covered, 20) << int{glyph.Code};
    }
    const TGlyphRecord& dot = set.Glyphs[1];
    // The dot is the opposite case to the f below: its box must stay inside the cell at the left,
    // the right and the bottom.
    EXPECT_GE(dot.Ink.Left, 0);
    EXPECT_LE(dot.Ink.Right, dot.Width);
    EXPECT_LE(dot.Ink.Bottom, set.Height);
    const TGlyphRecord& f = set.Glyphs[2];
    // Either side will do. The coverage is only as wide as the cell, so the box is the one place
    // where the overhang can be seen.
    EXPECT_TRUE(f.Ink.Left < 0 || f.Ink.Right > f.Width) << f.Ink.Left << ".." << f.Ink.Right << " in " << f.Width;
}

// DejaVu Math TeX Gyre's accents rise above its ascent; DejaVu Sans keeps its own below.
// At the line's height the accents of the math face's capitals reach above it; by default rows are
// added for them, and none is cut.
TEST_P(FreeTypeEachMode, AccentsOfCapitalsAreSeenAboveTheLine) {
    TSFTFile doc;
    doc.AddCharTable(0xC0, 0xC5);  // À Á Â Ã Ä Å
    TRenderOptions lineHeight;
    // Keeps the cell at the line's height, so ink above it shows as a negative Top and does not
    // make the cell taller.
    lineHeight.MetricHeight = true;
    for (const std::string& file : {kMath, kSans}) {
        TFreeTypeTextRenderer renderer(GetParam());
        const TGlyphSet set = RenderGlyphs(doc, renderer, TestFontFile(file, 12), lineHeight);
        const TGlyphSet whole = RenderGlyphs(doc, renderer, TestFontFile(file, 12));
        ASSERT_EQ(set.Glyphs.size(), 6u);
        // LineTop is above zero when rows were put over the line. That must happen for the math
        // face and must not for DejaVu Sans, whose accents already fit.
        EXPECT_EQ(whole.LineTop > 0, file == kMath);
        for (std::size_t i = 0; i < set.Glyphs.size(); ++i) {
            const TGlyphRecord& glyph = set.Glyphs[i];
            ASSERT_FALSE(glyph.Ink.Empty()) << int{glyph.Code};
            if (file == kMath) {
                // Rows count down from the top of the cell, so a negative Top is ink above the
                // first row.
                EXPECT_LT(glyph.Ink.Top, 0) << int{glyph.Code};
            } else {
                EXPECT_GE(glyph.Ink.Top, 0) << int{glyph.Code};
            }
            // With the added rows the same accents start at row 0 or lower, in either face, so
            // nothing is cut off.
            EXPECT_GE(whole.Glyphs[i].Ink.Top, 0) << int{glyph.Code};
        }
    }
}

// Creates the tests above once for each entry of kFreeTypeModes. Without it gtest has no mode to
// run them with.
INSTANTIATE_TEST_SUITE_P(Modes, FreeTypeEachMode, ::testing::ValuesIn(kFreeTypeModes), modeName);

// ---- One layout for every mode ----

TEST_F(FreeTypeFonts, AdvancesAndLineHeightAreTheSameInEveryMode) {
    struct Case {
        std::string File;
        std::int32_t Size;
    };
    // Small, usual and large sizes in upright, italic and math faces; size 0 stands for the sizes
    // drawn as one point.
    const std::vector<Case> cases = {{kSans, 8}, {kSans, 12}, {kSans, 72}, {kSerifItalic, 11}, {kMath, 13},
                                     {kSansBold, 0}};
    // Kerned pairs (DejaVu kerns "AV", "To", "y."), and a code the faces lack.
    const std::u32string run = U"AVATAR To y. \u0081 W";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File + " " + std::to_string(c.Size) + " pt");
        // One entry for each mode, in the order of kFreeTypeModes, so the index in the comparison
        // below also finds the mode's name.
        std::vector<std::vector<std::int32_t>> widthsByMode;
        std::vector<std::int32_t> heights;
        std::vector<std::int32_t> runs;
        for (const TFreeTypeMode mode : kFreeTypeModes) {
            TFreeTypeTextRenderer renderer(mode);
            auto surface = renderer.CreateSurface(TestFontFile(c.File, c.Size));
            std::vector<std::int32_t> widths;
            // Goes through the whole byte range, controls and unassigned codes included, because a
            // character the face lacks must have the same width in each mode too.
            for (int code = 0; code < 256; ++code) {
                widths.push_back(surface->TextWidth(std::u32string(1, Cp1252ToUnicode(static_cast<std::uint8_t>(code)))));
            }
            widthsByMode.push_back(widths);
            heights.push_back(surface->TextHeight(run));
            runs.push_back(surface->TextWidth(run));
        }
        // Comparing each mode with the first is enough: if they all equal that one, they equal
        // each other.
        for (std::size_t m = 1; m < widthsByMode.size(); ++m) {
            EXPECT_EQ(widthsByMode[m], widthsByMode[0]) << FreeTypeModeName(kFreeTypeModes[m]);
            EXPECT_EQ(heights[m], heights[0]) << FreeTypeModeName(kFreeTypeModes[m]);
            EXPECT_EQ(runs[m], runs[0]) << FreeTypeModeName(kFreeTypeModes[m]);
        }
        EXPECT_GT(heights[0], 0);
        // The widths start at code 0 here, so the character itself is the index. This and the
        // height check rule out modes that agree only because they measure nothing.
        EXPECT_GT(widthsByMode[0]['M'], 0);
    }
}

TEST_F(FreeTypeFonts, ARunIsItsAdvancesPlusTheKerningOfItsPairs) {
    TFreeTypeTextRenderer renderer(TFreeTypeMode::Mono);
    // 72 points are 96 pixels, large enough for the kerning of a pair to come to whole pixels.
    auto surface = renderer.CreateSurface(TestFontFile(kSans, 72));
    // Measures the characters one at a time. A single character has no neighbour and so no
    // kerning, which makes the difference from the whole run the kerning alone.
    auto sum = [&surface](const std::u32string& text) {
        std::int32_t total = 0;
        for (const char32_t c : text) {
            total += surface->TextWidth(std::u32string(1, c));
        }
        return total;
    };
    // "AV" and "To" pull together in DejaVu Sans; "HH" does not.
    EXPECT_LT(surface->TextWidth(U"AV"), sum(U"AV"));
    EXPECT_LT(surface->TextWidth(U"To"), sum(U"To"));
    EXPECT_EQ(surface->TextWidth(U"HH"), sum(U"HH"));
    EXPECT_EQ(surface->TextWidth(U""), 0);
    // V and H are not kerned, so adding the H changes nothing in the pair before it: the kerning
    // belongs to each pair and not to the run as a whole.
    EXPECT_EQ(surface->TextWidth(U"AVH"), surface->TextWidth(U"AV") + surface->TextWidth(U"H"));
}

// Qt draws small sizes with FreeType's hinting for black and white too, and measures the unhinted
// advances under Debian's slight hinting: at 12 points (16 pixels) the two give the same strip.
TEST_F(FreeTypeFonts, MonoDrawsWhatQtDrawsAt12Points) {
    const std::string family = LoadTestFont("DejaVuSans.ttf");
    // Fatal, because with another family loaded the comparison below would set two different faces
    // side by side.
    ASSERT_EQ(family, "DejaVu Sans");
    TQtTextRenderer qt;
    const TGlyphSet byQt = RenderGlyphs(*fromTemplate(kTextTemplate), qt, TChosenFont{family, 12, false, false});
    const TGlyphSet byFreeType = renderTemplate(TFreeTypeMode::Mono, TestFontFile(kSans, 12));
    ASSERT_EQ(byFreeType.Glyphs.size(), byQt.Glyphs.size());
    EXPECT_EQ(byFreeType.Height, byQt.Height);
    // One renderer was asked by family and the other by file, so this shows that both requests led
    // to the same face before the glyphs are compared.
    EXPECT_EQ(byFreeType.Faces, byQt.Faces);
    for (std::size_t i = 0; i < byQt.Glyphs.size(); ++i) {
        const TGlyphRecord& a = byFreeType.Glyphs[i];
        const TGlyphRecord& b = byQt.Glyphs[i];
        EXPECT_EQ(a.Width, b.Width) << "code " << int{b.Code};
        // The coverage is compared byte for byte, with no tolerance: a single pixel hinted another
        // way fails the test.
        EXPECT_EQ(a.Coverage, b.Coverage) << "code " << int{b.Code};
        EXPECT_EQ(a.Ink, b.Ink) << "code " << int{b.Code};
    }
}

// ---- Characters the face lacks ----

// Its cell is as wide as the face's glyph for missing characters, as in the default mode.
TEST_F(FreeTypeFonts, ACharacterTheFaceLacksLeavesItsCellEmpty) {
    struct Case {
        std::string File;
        std::set<int> Lacking;
    };
    // The five bytes Windows-1252 leaves unassigned, and DEL: no DejaVu face draws those controls.
    const std::set<int> controls = {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D};
    // The math face lacks the same controls as the others and seven printable characters more.
    std::set<int> math = controls;
    math.insert({0xAD, 0xB2, 0xB3, 0xB9, 0xBC, 0xBD, 0xBE});  // soft hyphen, ² ³ ¹, ¼ ½ ¾
    for (const Case& c : {Case{kSans, controls}, Case{kMath, math}}) {
        for (const TFreeTypeMode mode : kFreeTypeModes) {
            SCOPED_TRACE(c.File + " " + FreeTypeModeName(mode));
            TSFTFile doc;
            // Codes 0x20 to 0xFF are 224 characters, so each lacking code, DEL and the unassigned
            // bytes included, gets a record of its own.
            doc.AddCharTable(0x20, 0xFF);
            TFreeTypeTextRenderer renderer(mode);
            const TGlyphSet set = RenderGlyphs(doc, renderer, TestFontFile(c.File, 14));
            ASSERT_EQ(set.Glyphs.size(), 224u);
            const std::unique_ptr<TTextSurface> surface = renderer.CreateSurface(TestFontFile(c.File, 14));
            // U+10FFFF is a noncharacter that no face maps to a glyph, so measuring it gives the
            // width of the face's glyph for missing characters.
            const std::int32_t notdef = surface->TextWidth(U"\U0010FFFF");
            ASSERT_GT(notdef, 0);
            std::set<int> missing;
            for (const TGlyphRecord& glyph : set.Glyphs) {
                // Missing is not the same as blank. The space has no ink either, but the face has
                // a glyph for it, so it is not among the lacking codes.
                if (!glyph.Missing) {
                    continue;
                }
                missing.insert(glyph.Code);
                EXPECT_EQ(glyph.Width, notdef) << int{glyph.Code};
                EXPECT_TRUE(glyph.Ink.Empty()) << int{glyph.Code};
                EXPECT_TRUE(std::all_of(glyph.Coverage.begin(), glyph.Coverage.end(),
                                        [](std::uint8_t l) { return l == 0; }))
                    << int{glyph.Code};
            }
            // Comparing whole sets catches both mistakes: a lacking character that was not flagged
            // and a present one that was.
            EXPECT_EQ(missing, c.Lacking);
        }
    }
}

// ---- Which face draws ----

TEST_F(FreeTypeFonts, AFileDrawsItsOwnFaceWhateverTheStyleAsked) {
    auto render = [](const TChosenFont& font) { return renderTemplate(TFreeTypeMode::Mono, font); };
    const TGlyphSet regular = render(TestFontFile(kSans, 20));
    const TGlyphSet bold = render(TestFontFile(kSansBold, 20));
    ASSERT_EQ(regular.Faces, std::vector<std::string>{"DejaVu Sans"});
    ASSERT_EQ(bold.Faces, std::vector<std::string>{"DejaVu Sans Bold"});
    // Multiplying before dividing keeps this in whole numbers: if the regular face covers 8000
    // pixels, the bold one must cover more than 10000.
    EXPECT_GT(inkPixels(bold), inkPixels(regular) * 5 / 4) << "bold strokes are heavier";
    EXPECT_NE(widthsOf(bold), widthsOf(regular));

    // The name belongs to the file then; a style the file has is drawn as it is, and one it lacks is
    // synthesized (face_truth_test.cpp).
    TChosenFont styled = TestFontFile(kSansBold, 20);
    // The name contradicts the file on purpose. If it had any say, the face drawn would be a serif
    // one and the checks below would fail.
    styled.Name = "DejaVu Serif";
    styled.Bold = true;
    const TGlyphSet same = render(styled);
    EXPECT_EQ(same.Faces, bold.Faces);
    // The file is already bold, so asking for bold must not thicken it again; the equal widths and
    // coverage below confirm it glyph by glyph.
    EXPECT_FALSE(same.Drawing.SyntheticBold);
    EXPECT_EQ(widthsOf(same), widthsOf(bold));
    for (std::size_t i = 0; i < same.Glyphs.size(); ++i) {
        ASSERT_EQ(same.Glyphs[i].Coverage, bold.Glyphs[i].Coverage) << int{same.Glyphs[i].Code};
    }
}

TEST_F(FreeTypeFonts, ANameIsResolvedByFontconfigAndTheFaceDrawnIsNamed) {
    // Drawn is the full name of the face that must come back, style included, while Name is only
    // the family asked for.
    struct Case {
        const char* Name;
        bool Bold;
        bool Italic;
        const char* Drawn;
        std::string SameAsFile;  // empty: not checked
        std::int32_t FaceIndex;
    };
    const std::vector<Case> cases = {
        {"DejaVu Sans", false, false, "DejaVu Sans", kSans, 0},
        {"DejaVu Sans", true, false, "DejaVu Sans Bold", kSansBold, 0},
        {"DejaVu Serif", false, true, "DejaVu Serif Italic", kSerifItalic, 0},
        {"DejaVu Sans", true, true, "DejaVu Sans Bold Oblique", "", 0},
        // The second face of a collection: fontconfig gives its index.
        {"WenQuanYi Micro Hei Mono", false, false, "WenQuanYi Micro Hei Mono", kTestCollectionFile, 1},
    };
    // One renderer looks up every name.
    TFreeTypeTextRenderer renderer(TFreeTypeMode::Light);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + (c.Bold ? " bold" : "") + (c.Italic ? " italic" : ""));
        const TGlyphSet byName =
            RenderGlyphs(*fromTemplate(kTextTemplate), renderer, TChosenFont{c.Name, 12, c.Bold, c.Italic});
        EXPECT_EQ(byName.Faces, std::vector<std::string>{c.Drawn});
        // The bold oblique case has no file to compare with, so only the name of its face is
        // checked.
        if (!c.SameAsFile.empty()) {
            const TGlyphSet byFile =
                renderTemplate(TFreeTypeMode::Light, TestFontFile(c.SameAsFile, 12, c.FaceIndex));
            // The by-file render uses a renderer of its own. Equal widths and coverage then show
            // that the name led to this very file and face, which the reported name alone would
            // not prove.
            EXPECT_EQ(widthsOf(byName), widthsOf(byFile));
            for (std::size_t i = 0; i < byName.Glyphs.size(); ++i) {
                ASSERT_EQ(byName.Glyphs[i].Coverage, byFile.Glyphs[i].Coverage) << int{byName.Glyphs[i].Code};
            }
        }
    }
}

TEST_F(FreeTypeFonts, AFamilyNotInstalledIsDrawnByAnotherFaceThatSaysSo) {
    // An unknown family, a family this test expects not to be installed, and an empty name: each
    // must still draw, with the face that stood in for it named.
    for (const char* name : {"Kerravel No Such Face", "MS Sans Serif", ""}) {
        const TGlyphSet set = renderTemplate(TFreeTypeMode::Mono, TChosenFont{name, 12, false, false});
        ASSERT_EQ(set.Faces.size(), 1u);
        EXPECT_FALSE(set.Faces[0].empty()) << name;
        // The reported name must be that of the face drawn and not the request handed back.
        EXPECT_NE(set.Faces[0], name);
        EXPECT_GT(set.Height, 0) << name;
        EXPECT_GT(inkPixels(set), 1000) << name;
    }
}

// ---- Sizes ----

TEST_F(FreeTypeFonts, HugeSizesAreRefusedAsTheQtRendererRefusesThem) {
    // The limit is 500 points, so the first size, 501, is the smallest that must be refused; the
    // last is the largest 32-bit value.
    for (const std::int32_t size : {kPointSizes.High + 1, 20000, 2147483647}) {
        // Stays empty if Qt does not throw, and the comparison with the expected text then fails
        // and ends the test.
        std::string qtMessage;
        try {
            TQtTextRenderer qt;
            (void)qt.CreateSurface(TChosenFont{"DejaVu Sans", size, false, false});
        } catch (const EKerravelError& e) {
            qtMessage = e.what();
        }
        ASSERT_EQ(qtMessage, "The font size " + std::to_string(size) + " is too large to draw (at most 500 points)");
        for (const TFreeTypeMode mode : kFreeTypeModes) {
            const TChosenFont byName{"DejaVu Sans", size, false, false};
            // A file and a name are found in different ways, so the size has to be refused on
            // both, with the same words.
            for (const TChosenFont& font : {TestFontFile(kSans, size), byName}) {
                TFreeTypeTextRenderer renderer(mode);
                try {
                    (void)renderer.CreateSurface(font);
                    // Reached only if no error was thrown.
                    ADD_FAILURE() << size << " " << FreeTypeModeName(mode);
                } catch (const EKerravelError& e) {
                    EXPECT_EQ(e.what(), qtMessage);
                }
            }
        }
    }
    // The largest size allowed opens in every mode, supersampling's 4 x included.
    for (const TFreeTypeMode mode : kFreeTypeModes) {
        TFreeTypeTextRenderer renderer(mode);
        // 500 points are 667 pixels an em; DejaVu Sans's line is 1.16 em, its A 0.68 em wide.
        auto surface = renderer.CreateSurface(TestFontFile(kSans, kPointSizes.High));
        // With the figures above, the line is about 1.16 x 667 = 774 pixels and the A about 0.68 x
        // 667 = 454. The bounds lie a little below to leave room for rounding.
        EXPECT_GT(surface->TextHeight(U"A"), 750) << FreeTypeModeName(mode);
        EXPECT_GT(surface->TextWidth(U"A"), 440) << FreeTypeModeName(mode);
    }
}

// Supersampling averages the outline Unhinted smooths: the same ink boxes give or take a pixel, and
// nearly the same amount of ink.
TEST_F(FreeTypeFonts, SupersamplingDrawsWhereTheOutlineIs) {
    const TGlyphSet smooth = renderTemplate(TFreeTypeMode::Unhinted, TestFontFile(kSerifItalic, 20));
    const TGlyphSet blocks = renderTemplate(TFreeTypeMode::Supersampled, TestFontFile(kSerifItalic, 20));
    ASSERT_EQ(smooth.Glyphs.size(), blocks.Glyphs.size());
    std::int64_t smoothInk = 0;
    std::int64_t blockInk = 0;
    for (std::size_t i = 0; i < smooth.Glyphs.size(); ++i) {
        const TInkBox& a = smooth.Glyphs[i].Ink;
        const TInkBox& b = blocks.Glyphs[i].Ink;
        ASSERT_EQ(a.Empty(), b.Empty()) << int{smooth.Glyphs[i].Code};
        // The two modes may round the same edge of the outline to neighbouring pixels, hence a
        // tolerance of one on each side of the box.
        EXPECT_LE(std::abs(a.Left - b.Left), 1) << int{smooth.Glyphs[i].Code};
        EXPECT_LE(std::abs(a.Right - b.Right), 1) << int{smooth.Glyphs[i].Code};
        EXPECT_LE(std::abs(a.Top - b.Top), 1) << int{smooth.Glyphs[i].Code};
        EXPECT_LE(std::abs(a.Bottom - b.Bottom), 1) << int{smooth.Glyphs[i].Code};
        for (std::size_t p = 0; p < smooth.Glyphs[i].Coverage.size(); ++p) {
            // Sums levels, not pixels, so an edge spread thinly over two pixels weighs the same as
            // one held in a single darker pixel.
            smoothInk += smooth.Glyphs[i].Coverage[p];
            blockInk += blocks.Glyphs[i].Coverage[p];
        }
    }
    // The ratio is taken over the whole set, where small differences of single glyphs even out,
    // and may be off by 5 percent.
    EXPECT_NEAR(static_cast<double>(blockInk) / static_cast<double>(smoothInk), 1.0, 0.05);
}

// ---- Files that cannot be used ----

TEST_F(FreeTypeFonts, AFileThatIsNoFontIsAnErrorNamingIt) {
    TScratchDir dir;
    const std::vector<char> font = readFile(kSans);
    ASSERT_GT(font.size(), 1000u);
    struct Case {
        std::string File;
        std::int32_t FaceIndex;
        std::string Reason;
    };
    // FreeType's own open of a FIFO would block for ever.
    const std::string fifo = dir.Path() + "/pipe.ttf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A link to the FIFO must be refused like the FIFO itself, so the check has to look at what
    // the link points to.
    std::filesystem::create_symlink(fifo, dir.Path() + "/linked.ttf");
    // The cases go from what the path is to what the file holds. The one named head.ttf is the
    // first 100 bytes of a real font, so it begins rightly and then breaks off. The last two use a
    // good file with one face, for which only index 0 exists.
    const std::vector<Case> cases = {
        {dir.Path() + "/absent.ttf", 0, "the file cannot be opened"},
        {fifo, 0, "it is not a regular file"},
        {dir.Path() + "/linked.ttf", 0, "it is not a regular file"},
        {"/dev/zero", 0, "it is not a regular file"},
        {dir.Write("empty.ttf", {}), 0, "it is empty"},
        {dir.Write("text.ttf", std::vector<char>(2000, 'x')), 0, "it is not a font file"},
        {dir.Path(), 0, "it is a folder"},
        {dir.Write("head.ttf", std::vector<char>(font.begin(), font.begin() + 100)), 0, "it is not a font file"},
        {kSans, 1, "it holds no face 1"},
        {kSans, -1, "it holds no face -1"},
    };
    for (const Case& c : cases) {
        for (const TFreeTypeMode mode : kFreeTypeModes) {
            TFreeTypeTextRenderer renderer(mode);
            try {
                (void)renderer.CreateSurface(TestFontFile(c.File, 12, c.FaceIndex));
                ADD_FAILURE() << c.File << " opened";
            } catch (const EKerravelError& e) {
                // The whole message is compared, so it must name the file exactly as it was given
                // and state the one reason that applies.
                EXPECT_EQ(std::string(e.what()), "Cannot use font file " + c.File + ": " + c.Reason);
            }
        }
    }
}

// A damaged font either draws or gives an error; it never brings the program down.
TEST_F(FreeTypeFonts, ADamagedFontNeverCrashes) {
    TScratchDir dir;
    const std::vector<char> font = readFile(kSans);
    ASSERT_GT(font.size(), 100000u);
    std::vector<std::vector<char>> damaged;
    // Cuts the font to a third, to half and by its last 1000 bytes, so tables named at the front
    // are partly or wholly gone.
    for (const std::size_t length : {font.size() / 3, font.size() / 2, font.size() - 1000}) {
        damaged.emplace_back(font.begin(), font.begin() + static_cast<std::ptrdiff_t>(length));
    }
    // A fixed start makes the damage the same on each run, so a failure can be repeated. It must
    // not be 0, from which this generator would give nothing but zeros.
    std::uint32_t state = 2463534242u;
    // A xorshift generator: each call scrambles the 32-bit state in place and returns it.
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (int copy = 0; copy < 6; ++copy) {
        std::vector<char> bytes = font;
        // The first copies damage the tables' directory and headers, the later ones anywhere.
        const std::size_t span = copy < 3 ? 4096 : bytes.size();
        for (int flip = 0; flip < 40; ++flip) {
            // The remainder keeps the position inside the span, and the cast keeps the low byte of
            // the next number. Positions may repeat, so a copy has up to 40 changed bytes.
            bytes[next() % span] = static_cast<char>(next());
        }
        damaged.push_back(std::move(bytes));
    }
    // Both counts must end above zero, or the damage would have been so light or so heavy that
    // only one of the two outcomes was tried.
    int drawn = 0;
    int refused = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const std::string file = dir.Write("damaged" + std::to_string(i) + ".ttf", damaged[i]);
        for (const TFreeTypeMode mode : kFreeTypeModes) {
            try {
                const TGlyphSet set = renderTemplate(mode, TestFontFile(file, 12));
                // A font that still opens must give the full set of records, even if some of its
                // glyphs are broken.
                EXPECT_EQ(set.Glyphs.size(), 138u);
                ++drawn;
            } catch (const EKerravelError& e) {
                // Searching backwards from position 0 finds the prefix only at the very start,
                // which makes this a test for how the message begins. An exception of another type
                // is not caught here and fails the test.
                EXPECT_EQ(std::string(e.what()).rfind("Cannot use font file " + file + ": ", 0), 0u) << e.what();
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(drawn, 0);
}

// Compares values only and opens no font, so it needs no fixture and its path need not exist.
TEST(FreeTypeChosenFont, TheFileAndFaceIndexArePartOfTheChoice) {
    const TChosenFont plain{"DejaVu Sans", 12, false, false};
    TChosenFont file = plain;
    file.File = "/fonts/a.ttf";
    // Each value differs from the one before in a single field, so an equality that left out File
    // or FaceIndex would fail one of the two inequalities.
    TChosenFont second = file;
    second.FaceIndex = 1;
    EXPECT_EQ(plain, (TChosenFont{"DejaVu Sans", 12, false, false}));
    EXPECT_NE(plain, file);
    EXPECT_NE(file, second);
    TChosenFont again = second;
    EXPECT_EQ(again, second);
}

}  // namespace
}  // namespace kerravel
