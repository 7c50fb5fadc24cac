/*
 * Checks the Qt text renderer against real font files. The fixture loads three DejaVu families
 * once per suite, and tests then build a font document from a template or a few character tables
 * and draw it with a chosen font. RenderFont writes widths, offsets and a strip image into the
 * document, while RenderGlyphs returns a record per character, with ink box, coverage and missing
 * flag, before any strip is composed. Later tests choose a font by file path instead of family
 * name and check the exact error text for files that are refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <QFile>
#include <QTemporaryDir>

#include "kerravel_cp1252.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "qt_test_fonts.h"
#include "render_fixtures.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

// The Qt renderer with font files of our own choosing.
class RenderQt : public ::testing::Test {
protected:
    // GoogleTest calls this for each suite, so RenderQtCells, which inherits it, loads the fonts
    // again and overwrites the same three names.
    static void SetUpTestSuite() {
        family_ = LoadTestFont("DejaVuSansMono.ttf");
        sans_ = LoadTestFont("DejaVuSans.ttf");
        serifItalic_ = LoadTestFont("DejaVuSerif-Italic.ttf");
    }
    void SetUp() override {
        // An empty name means the font did not load. A fatal failure in SetUp keeps the test body
        // from running, so no test draws with an empty family name.
        ASSERT_FALSE(family_.empty() || sans_.empty() || serifItalic_.empty())
            << "the DejaVu fonts (fonts-dejavu-core) are needed";
    }

    // Reads family_, which is empty until SetUpTestSuite has run, so it cannot serve to build
    // static data or the parameter values of a suite.
    static TChosenFont font(std::int32_t size, bool bold = false, bool italic = false) {
        return TChosenFont{family_, size, bold, italic};
    }

    // The value in selected is what glyph pixels hold in the strip; the background is 0.
    static std::unique_ptr<TSFTFile> render(std::int32_t templateIndex, const TChosenFont& f,
                                            std::int32_t selected = 255) {
        auto doc = fromTemplate(templateIndex);
        TQtTextRenderer renderer;
        // ASSERT_TRUE needs a function returning void, so a failed render is only recorded here
        // and the caller still gets the document.
        EXPECT_TRUE(RenderFont(doc.get(), renderer, f, testPalette(), selected));
        return doc;
    }

    static std::string family_;
    static std::string sans_;
    static std::string serifItalic_;
};

std::string RenderQt::family_;
std::string RenderQt::sans_;
std::string RenderQt::serifItalic_;

TEST_F(RenderQt, DigitsShareOneAdvanceAndTheColonComesLast) {
    const auto doc = render(4, font(12));
    const TSFTCharTable& table = doc->Tables.Get(0);
    const std::int32_t a = table.Defs.Get(0).Width;
    // With a width of 0 the offset and width checks below would hold for a font that drew nothing.
    ASSERT_GT(a, 0);
    // Codes 48 to 57 are the digits and 58 is the colon. If a is 7, the colon at i = 10 starts at
    // 70 and the strip is 77 wide.
    for (std::int32_t i = 0; i <= 10; ++i) {
        EXPECT_EQ(table.Defs.Get(i).XOffset, i * a) << "code " << 48 + i;
        EXPECT_EQ(table.Defs.Get(i).Width, a);
    }
    const TBMImageView image = doc->Images.Get(0);
    EXPECT_EQ(image.Width, 11 * a);
    EXPECT_GT(image.Height, 0);
}

TEST_F(RenderQt, TextTemplateStripIsTheSumOfTheWidths) {
    const auto doc = render(5, font(12));
    // The second table's offsets continue where the first table's 95 cells end; they do not start
    // again at 0, since both tables share one strip.
    std::int32_t firstTable = 0;
    for (std::int32_t i = 0; i < 95; ++i) {
        firstTable += doc->Tables.Get(0).Defs.Get(i).Width;
    }
    EXPECT_EQ(doc->Tables.Get(1).FirstChar, 161);
    EXPECT_EQ(doc->Tables.Get(1).Defs.Get(0).XOffset, firstTable);
    const TBMImageView image = doc->Images.Get(0);
    EXPECT_EQ(image.Width, widthSum(*doc));
    // One byte a pixel, with no padding at the end of a row.
    EXPECT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height));
    // 12 points at 96 dpi is 16 pixels of em; the line is a little taller.
    EXPECT_GE(image.Height, 16);
    EXPECT_LE(image.Height, 24);
    int glyph = 0;
    for (const std::uint8_t b : image.Pixels) {
        ASSERT_TRUE(b == 0 || b == 255);
        glyph += b == 255;
    }
    EXPECT_GT(glyph, 1000);
}

TEST_F(RenderQt, FaintColourStillMarksGlyphs) {
    // Glyph pixels must carry the selected value itself, here 9. The count afterwards is needed
    // because a blank strip would pass the loop.
    const auto doc = render(0, font(12), 9);
    int glyph = 0;
    for (const std::uint8_t b : doc->Images.Get(0).Pixels) {
        ASSERT_TRUE(b == 0 || b == 9);
        glyph += b == 9;
    }
    EXPECT_GT(glyph, 50);
}

// Each character's columns of the strip hold exactly what that character draws alone: nothing of a
// neighbour reaches in, and nothing of it is lost.
class RenderQtCells : public RenderQt, public ::testing::WithParamInterface<std::pair<bool, bool>> {};

TEST_P(RenderQtCells, EveryGlyphLiesInItsOwnCell) {
    const auto [bold, italic] = GetParam();
    const TChosenFont f = font(11, bold, italic);
    const auto doc = render(5, f);
    const TBMImageView strip = doc->Images.Get(0);
    // Checked first because the loops index the strip by offsets and widths from the tables.
    ASSERT_EQ(strip.Width, widthSum(*doc));
    TQtTextRenderer renderer;
    for (std::int32_t t = 0; t < doc->Tables.Count(); ++t) {
        const TSFTCharTable& table = doc->Tables.Get(t);
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            TSFTFile alone;
            // The same code as first and last gives a table of one character, so its cell starts
            // at column 0 of its own strip.
            alone.AddCharTable(table.FirstChar + i, table.FirstChar + i);
            ASSERT_TRUE(RenderFont(&alone, renderer, f, testPalette(), 255));
            const TBMImageView cell = alone.Images.Get(0);
            ASSERT_EQ(cell.Width, def.Width);
            // The height may not depend on which characters a document holds; otherwise row y of
            // the cell and row y of the strip would be different rows.
            ASSERT_EQ(cell.Height, strip.Height);
            for (std::int32_t y = 0; y < strip.Height; ++y) {
                for (std::int32_t x = 0; x < def.Width; ++x) {
                    // In a strip 100 wide, a cell at offset 14 has its pixel x = 2, y = 3 at 3 *
                    // 100 + 14 + 2 = 316. Drawn alone at width 7, the same pixel is at 3 * 7 + 2 =
                    // 23.
                    const auto inStrip = strip.Pixels[static_cast<std::size_t>(y * strip.Width + def.XOffset + x)];
                    const auto inCell = cell.Pixels[static_cast<std::size_t>(y * cell.Width + x)];
                    ASSERT_EQ(inStrip, inCell) << "code " << table.FirstChar + i << " at " << x << "," << y;
                }
            }
        }
    }
}

// The pairs are bold, then italic: instance 0 is regular, 1 bold, 2 italic and 3 bold italic.
INSTANTIATE_TEST_SUITE_P(Styles, RenderQtCells,
                         ::testing::Values(std::make_pair(false, false), std::make_pair(true, false),
                                           std::make_pair(false, true), std::make_pair(true, true)));

TEST_F(RenderQt, CodesAreWindows1252) {
    TQtTextRenderer renderer;
    auto glyphOf = [&renderer](int code) {
        TSFTFile doc;
        doc.AddCharTable(code, code);
        EXPECT_TRUE(RenderFont(&doc, renderer, font(16), testPalette(), 255));
        const TBMPixels pixels = doc.Images.Get(0).Pixels;
        return std::vector<std::uint8_t>(pixels.begin(), pixels.end());  // the document goes
    };
    // 0x80 is the euro sign, not a control character with nothing to draw.
    const auto euro = glyphOf(0x80);
    EXPECT_GT(std::count(euro.begin(), euro.end(), 255), 10);
    // In Windows-1252 0xE9 is é and 0xC9 is É. Equal results would mean a lost accent here, or a
    // lost difference of case in the next check.
    EXPECT_NE(glyphOf(0xE9), glyphOf('e'));
    EXPECT_NE(glyphOf(0xE9), glyphOf(0xC9));
}

TEST_F(RenderQt, GlyphsAreDrawnWithoutSmoothing) {
    TQtTextRenderer renderer;
    for (const bool italic : {false, true}) {
        // Draws on the surface directly, because the strip holds palette values by then and no
        // longer shows the coverage levels the renderer produced.
        auto surface = renderer.CreateSurface(font(20, false, italic));
        const std::int32_t height = surface->TextHeight(U"A");
        int covered = 0;
        for (const char32_t c : std::u32string(U"@gWa\u00E9")) {
            const TGlyphImage image = surface->DrawGlyph(c);
            EXPECT_FALSE(image.Box.Empty()) << c;
            EXPECT_LT(image.Box.Top, height) << c;
            // Right and Bottom are exclusive: a box from 2 to 9 across and 1 to 5 down has 7 * 4 =
            // 28 bytes.
            EXPECT_EQ(image.Coverage.size(),
                      static_cast<std::size_t>(image.Box.Right - image.Box.Left) *
                          static_cast<std::size_t>(image.Box.Bottom - image.Box.Top));
            for (const std::uint8_t level : image.Coverage) {
                // The level is widened to int because a std::uint8_t would be printed as a
                // character.
                ASSERT_TRUE(level == 0 || level == 255) << int{level};
                covered += level != 0;
            }
        }
        EXPECT_GT(covered, 100);
    }
}

// The ink box tells what the face drew, also where the cell cuts it off.
TEST_F(RenderQt, InkBoxReachesOutsideTheCellWhereTheFaceDraws) {
    TQtTextRenderer renderer;
    TSFTFile doc;
    // One table for each character fixes the order of the records: 0 is the space, 1 the dot, 2
    // the f.
    doc.AddCharTable(' ', ' ');
    doc.AddCharTable('.', '.');
    doc.AddCharTable('f', 'f');
    const TGlyphSet set = RenderGlyphs(doc, renderer, TChosenFont{serifItalic_, 40, false, true});
    ASSERT_EQ(set.Glyphs.size(), 3u);
    EXPECT_TRUE(set.Glyphs[0].Ink.Empty()) << "a space draws nothing";
    const TGlyphRecord& dot = set.Glyphs[1];
    EXPECT_FALSE(dot.Ink.Empty());
    // The dot is the counterpart to the f: its ink box has to stay between 0 and its width.
    EXPECT_GE(dot.Ink.Left, 0);
    EXPECT_LE(dot.Ink.Right, dot.Width);
    const TGlyphRecord& f = set.Glyphs[2];
    // The italic f's tail hangs left of its cell and its top right of it.
    EXPECT_TRUE(f.Ink.Left < 0 || f.Ink.Right > f.Width) << f.Ink.Left << ".." << f.Ink.Right << " in " << f.Width;
    // What lies inside the cell is exactly the coverage.
    int inCell = 0;
    for (const std::uint8_t level : f.Coverage) {
        inCell += level != 0;
    }
    EXPECT_GT(inCell, 0);
    EXPECT_EQ(set.Faces.size(), 1u);
    // The face drawn is named with its style, as in the FreeType modes.
    EXPECT_EQ(set.Faces[0], serifItalic_ + " Italic");
}

// At 8 points DejaVu Sans draws the accents of its capitals above its ascent.
TEST_F(RenderQt, AccentsOfCapitalsGetRowsAboveTheLineOrAreSeenCut) {
    TQtTextRenderer renderer;
    TSFTFile doc;
    doc.AddCharTable(0xC0, 0xC5);  // À Á Â Ã Ä Å
    TRenderOptions lineHeight;
    // Limits the height to the font's line, so accents above it are cut; the default options used
    // for the second set add rows instead.
    lineHeight.MetricHeight = true;
    const TGlyphSet cut = RenderGlyphs(doc, renderer, TChosenFont{sans_, 8, false, false}, lineHeight);
    const TGlyphSet whole = RenderGlyphs(doc, renderer, TChosenFont{sans_, 8, false, false});
    EXPECT_EQ(cut.Height, cut.LineHeight);
    EXPECT_GT(whole.LineTop, 0);
    EXPECT_EQ(whole.LineHeight, cut.LineHeight);
    // LineTop counts the rows added above the line. A line of 13 rows with 2 above needs at least
    // 15; more is allowed for rows below.
    EXPECT_GE(whole.Height, whole.LineHeight + whole.LineTop);
    int clipped = 0;
    for (std::size_t i = 0; i < cut.Glyphs.size(); ++i) {
        // Clipping is judged against the height of the glyph's own set, so the same letter can be
        // cut in one and whole in the other.
        EXPECT_FALSE(whole.Glyphs[i].Clipped(whole.Height)) << i;
        clipped += cut.Glyphs[i].Clipped(cut.Height);
    }
    EXPECT_GT(clipped, 0);
    // Whole, the accents tell the letters apart; the top row holds ink, since an accent ends there.
    EXPECT_NE(whole.Glyphs[0].Coverage, whole.Glyphs[1].Coverage);
    // Glyphs 1 and 4 are Á and Ä, which share the letter A, so their accents have to make the
    // difference.
    EXPECT_NE(whole.Glyphs[1].Coverage, whole.Glyphs[4].Coverage);
    const TBMImage strip = ComposeStrip(whole, 255);
    // The strip is stored row by row from the top, so its first Width bytes are the top row.
    EXPECT_NE(std::count(strip.Pixels.begin(), strip.Pixels.begin() + strip.Width, 255), 0);
}

// Font Awesome (fonts-font-awesome) is icons only: every letter it lacks stays empty instead of
// being drawn from another installed font.
TEST_F(RenderQt, CharactersTheFaceLacksAreNeverDrawnFromAnotherFont) {
    const std::string icons = LoadFontFile("/usr/share/fonts/opentype/font-awesome/FontAwesome.otf");
    ASSERT_FALSE(icons.empty()) << "FontAwesome.otf (fonts-font-awesome) is needed";
    TQtTextRenderer renderer;
    const auto doc = fromTemplate(5);
    const TGlyphSet set = RenderGlyphs(*doc, renderer, TChosenFont{icons, 12, false, false});
    int missing = 0;
    for (const TGlyphRecord& glyph : set.Glyphs) {
        if (glyph.Missing) {
            ++missing;
            EXPECT_EQ(std::count(glyph.Coverage.begin(), glyph.Coverage.end(), 0),
                      static_cast<std::ptrdiff_t>(glyph.Coverage.size()))
                << int{glyph.Code};
            // A missing character still keeps a cell with a width, though nothing is drawn in it.
            EXPECT_GT(glyph.Width, 0) << int{glyph.Code};
        }
    }
    // Guards the loop above, which would prove nothing if few characters were reported missing.
    EXPECT_GT(missing, 100);
    EXPECT_EQ(set.Faces[0], icons);

    // Asked for, the face's own missing-glyph box shows: the same for every letter it lacks.
    TRenderOptions boxes;
    boxes.DrawMissingBox = true;
    TSFTFile letters;
    letters.AddCharTable('a', 'e');
    const TGlyphSet shown = RenderGlyphs(letters, renderer, TChosenFont{icons, 12, false, false}, boxes);
    for (const TGlyphRecord& glyph : shown.Glyphs) {
        // Missing stays set even when the box is drawn, so it tells about the face and not about
        // the pixels.
        ASSERT_TRUE(glyph.Missing) << int{glyph.Code};
        EXPECT_EQ(glyph.Width, shown.Glyphs[0].Width);
        EXPECT_EQ(glyph.Coverage, shown.Glyphs[0].Coverage) << int{glyph.Code};
    }
}

// A file is drawn in its own face: its style, not the family's regular one; a style flag the face
// lacks is synthesized (face_truth_test.cpp).
TEST_F(RenderQt, AFontFileDrawsTheFaceInThatFile) {
    const std::string dir = "/usr/share/fonts/truetype/dejavu/";
    TQtTextRenderer renderer;
    const auto doc = fromTemplate(5);
    // Hides the fixture's render inside this test. The family name stays the same for all four
    // calls, so a difference in style can come only from the file or the bold flag.
    auto render = [&](const char* file, bool bold) {
        TChosenFont chosen{"DejaVu Sans", 12, bold, false};
        chosen.File = dir + file;
        return RenderGlyphs(*doc, renderer, chosen);
    };
    const TGlyphSet regular = render("DejaVuSans.ttf", false);
    const TGlyphSet bold = render("DejaVuSans-Bold.ttf", false);
    const TGlyphSet flagged = render("DejaVuSans-Bold.ttf", true);
    const TGlyphSet oblique = render("DejaVuSans-Oblique.ttf", false);
    int differ = 0;
    int slanted = 0;
    for (std::size_t i = 0; i < regular.Glyphs.size(); ++i) {
        // The file is bold already, so the bold flag must not thicken it a second time.
        EXPECT_EQ(bold.Glyphs[i].Coverage, flagged.Glyphs[i].Coverage) << i;
        // Adds 1 for each character whose width or pixels differ. All sets come from the same
        // document, so index i is the same character in each.
        differ += regular.Glyphs[i].Width != bold.Glyphs[i].Width ||
                  regular.Glyphs[i].Coverage != bold.Glyphs[i].Coverage;
        slanted += regular.Glyphs[i].Coverage != oblique.Glyphs[i].Coverage;
    }
    EXPECT_GT(differ, 100);
    EXPECT_GT(slanted, 100);

    QTemporaryDir folder;
    const QString junk = folder.filePath("junk.ttf");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a font at all");
    // Closing flushes the bytes to disk before the renderer opens the file by its path.
    file.close();
    TChosenFont notAFont{"x", 12};
    notAFont.File = junk.toStdString();
    try {
        (void)RenderGlyphs(*doc, renderer, notAFont);
        ADD_FAILURE() << "a file that is no font was drawn";
    } catch (const EKerravelError& error) {
        // The message names the file without its folder, which is a new temporary one on each run.
        EXPECT_EQ(std::string(error.what()), "junk.ttf is not a font file");
    }
}

// Qt's own open of a FIFO would block for ever: Qt gets the bytes, and a FIFO gives none.
TEST_F(RenderQt, AFontFileThatIsAFifoIsRefusedNamingIt) {
    QTemporaryDir folder;
    const std::string fifo = folder.filePath("pipe.ttf").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Registering and drawing both reach the FIFO, and nothing ever writes to it, so both calls
    // have to return without waiting for data.
    RegisterFontFile(fifo);
    TQtTextRenderer renderer;
    TChosenFont chosen{"x", 12};
    chosen.File = fifo;
    try {
        (void)RenderGlyphs(*fromTemplate(5), renderer, chosen);
        ADD_FAILURE() << "a FIFO was drawn";
    } catch (const ECannotOpen& error) {
        EXPECT_EQ(std::string(error.what()), "Cannot open pipe.ttf: it is not a regular file");
    }
}

// Which face of a collection draws is tested with every renderer (text_renderer_contract_test.cpp).
TEST_F(RenderQt, AFaceIndexBeyondTheCollectionIsRefusedNamingIt) {
    TQtTextRenderer renderer;
    TSFTFile doc;
    doc.AddCharTable('i', 'i');
    TChosenFont chosen{"WenQuanYi Micro Hei", 12};
    chosen.File = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // Faces count from 0 and this collection has two, so 2 is the first index beyond its end.
    chosen.FaceIndex = 2;
    try {
        (void)RenderGlyphs(doc, renderer, chosen);
        ADD_FAILURE() << "a third face was drawn";
    } catch (const EKerravelError& error) {
        EXPECT_EQ(std::string(error.what()), "wqy-microhei.ttc holds no face 2");
    }
}

TEST_F(RenderQt, AFaceThatHasTheCharactersMissesNone) {
    TQtTextRenderer renderer;
    const auto doc = fromTemplate(5);
    const TGlyphSet set = RenderGlyphs(*doc, renderer, font(12));
    // The first table holds 95 of the 138 characters. The exact count keeps an empty or short set
    // from passing the loop.
    ASSERT_EQ(set.Glyphs.size(), 138u);
    for (const TGlyphRecord& glyph : set.Glyphs) {
        EXPECT_FALSE(glyph.Missing) << int{glyph.Code};
    }
}

TEST_F(RenderQt, MissingFaceStillRenders) {
    // A family name that is not installed is no error, unlike a bad font file: Qt substitutes
    // another font. Which one depends on the machine, so only a non-empty image is asked for.
    const auto doc = render(0, TChosenFont{"MS Sans Serif", 8, false, false});
    EXPECT_GT(doc->Images.Get(0).Width, 0);
    EXPECT_GT(doc->Images.Get(0).Height, 0);
}

}  // namespace
}  // namespace kerravel
