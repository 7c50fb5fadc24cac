// kerravel-cli new --codepage: a template's codes drawn as the characters of another code page.

#include <gtest/gtest.h>

#include <fstream>

#include "cli_test_support.h"
#include "kerravel_cells.h"
#include "kerravel_glyphs.h"
#include "lec_files.h"
#include "text_renderer_qt.h"

namespace kerravel {
namespace {

using testing::CellPixels;
using testing::Q;
using testing::ReadAll;
using testing::TCliSandbox;

const QString kFont = QStringLiteral(KERRAVEL_TEST_FONT);

// Def points into the tables of the font it was taken from, so that font must outlive the cells.
struct TCell {
    std::uint8_t Code;
    const TSFTCharDef* Def;
};

// Cells come table by table, each definition's code being the table's first code plus its index:
// the third definition of a table starting at 48 has code 50. Two fonts with the same tables
// therefore give lists that can be compared index by index.
std::vector<TCell> cellsOf(const TSFTFile& font) {
    std::vector<TCell> cells;
    for (const TSFTCharTable& table : font.Tables) {
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            cells.push_back({static_cast<std::uint8_t>(table.FirstChar + i), &table.Defs.Get(i)});
        }
    }
    return cells;
}

TEST(CliCodePage, CyrillicCodesAreWhatTheFaceDrawsForTheCyrillicLetters) {
    TCliSandbox box;
    // Both fonts share these options and differ only in their code page and output name, so a
    // difference in their pixels can come only from the page.
    const QStringList common = {"new", "5", "--font-file", kFont, "--size", "12", "--metric-height"};
    ASSERT_EQ(box.Run(QStringList(common) << "-o" << "cyr.sft" << "--codepage" << "1251").ExitCode, 0);
    ASSERT_EQ(box.Run(QStringList(common) << "-o" << "west.sft").ExitCode, 0);
    const auto cyrillic = TSFTFile::CreateFromFile(box.Work("cyr.sft"));
    const auto western = TSFTFile::CreateFromFile(box.Work("west.sft"));

    // The reference: the same face at the same size drawing U+0410..U+044F itself.
    TQtTextRenderer renderer;
    TChosenFont face;
    face.File = kFont.toStdString();
    face.Size = 12;
    const auto surface = renderer.CreateSurface(face);
    const std::int32_t height = cyrillic->Images.Get(0).Height;
    // The expected cells are built with the height of the font's strip, so it must agree with the
    // reference surface before pixels are compared.
    ASSERT_EQ(height, surface->TextHeight(U"A"));

    const auto cells = cellsOf(*cyrillic);
    const auto westernCells = cellsOf(*western);
    // The loop below indexes both lists with one counter; equal sizes keep it within range, and
    // the exact count shows that no code was dropped.
    ASSERT_EQ(cells.size(), 138u);
    ASSERT_EQ(westernCells.size(), cells.size());
    int letters = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TCell& cell = cells[i];
        ASSERT_EQ(cell.Code, westernCells[i].Code) << "the template's codes stay";
        // Codes below 128 are ASCII in both pages, so changing the page must leave their pixels as
        // they were.
        if (cell.Code < 128) {
            EXPECT_EQ(CellPixels(*cyrillic, *cell.Def), CellPixels(*western, *westernCells[i].Def)) << int{cell.Code};
        }
        // Only 192 to 255 map to the Cyrillic letters as one unbroken run. The codes from 128 to
        // 191 follow no such formula and are passed over.
        if (cell.Code < 192) {
            continue;
        }
        // Code 192 gives U+0410, 224 gives U+0430 and 255 gives U+044F.
        const char32_t letter = 0x0410 + (cell.Code - 192);
        EXPECT_EQ(cell.Def->Width, surface->TextWidth(std::u32string(1, letter))) << int{cell.Code};
        const TGlyphImage drawn = surface->DrawGlyph(letter);
        std::vector<std::uint8_t> expected = CellCoverage(drawn.Box, drawn.Coverage, cell.Def->Width, height);
        // The reference holds graded coverage while the font's cells are compared as ink or no
        // ink. Every pixel touched at all counts as full ink, so coverage 1 and 254 both become
        // 255.
        for (std::uint8_t& pixel : expected) {
            pixel = pixel != 0 ? 255 : 0;
        }
        EXPECT_EQ(CellPixels(*cyrillic, *cell.Def), expected) << int{cell.Code};
        ++letters;
    }
    // The template has 41 codes from 192 up. Without this count the test would still pass if the
    // loop skipped every letter.
    EXPECT_EQ(letters, 41);
}

TEST(CliCodePage, EverySpellingOfAPageGivesItsFontAnd1252IsTheDefaultToTheByte) {
    TCliSandbox box;
    // Returns the bytes of the font just made. The exit code is checked with EXPECT because a
    // fatal ASSERT cannot be used in a function that returns a value.
    auto make = [&box](const QString& name, const QStringList& options) {
        const auto result =
            box.Run(QStringList{"new", "5", "--font-file", kFont, "--size", "10", "-o", name} << options);
        EXPECT_EQ(result.ExitCode, 0) << result.Err;
        return ReadAll(box.Work(name.toStdString()));
    };
    // Made without the option, this is the yardstick for the default: naming 1252 in either
    // spelling must give the same bytes.
    const auto plain = make("plain.sft", {});
    EXPECT_EQ(make("1252.sft", {"--codepage", "1252"}), plain);
    EXPECT_EQ(make("cp1252.sft", {"--codepage", "CP1252"}), plain);
    const auto cyrillic = make("1251.sft", {"--codepage", "1251"});
    // The pages must differ from each other as well, or the comparisons of spellings would also
    // hold if the option had no effect.
    EXPECT_NE(cyrillic, plain);
    EXPECT_EQ(make("windows.sft", {"--codepage", "windows-1251"}), cyrillic);
    const auto iso = make("iso.sft", {"--codepage", "iso8859-5"});
    EXPECT_NE(iso, cyrillic);
    EXPECT_EQ(make("iso2.sft", {"--codepage", "ISO-8859-5"}), iso);
    for (const char* page : {"1250", "1253", "1257", "iso8859-2"}) {
        EXPECT_NE(make(QString("p%1.sft").arg(page), {"--codepage", page}), plain) << page;
    }
    // Turkish parts from Western only at codes the template does not have.
    EXPECT_EQ(make("1254.sft", {"--codepage", "1254"}), plain);
}

TEST(CliCodePage, AnUnknownPageIsAUsageErrorThatListsThePages) {
    TCliSandbox box;
    // The refused values include an empty one and pages that exist elsewhere but are not in the
    // tool's list.
    for (const char* page : {"1255", "koi8-r", "", "utf-8"}) {
        const auto result = box.Run({"new", "5", "--font-file", kFont, "-o", "x.sft", "--codepage", page});
        EXPECT_EQ(result.ExitCode, 2) << page;
        // Only the first line of the message is compared, so text may follow it without breaking
        // the test.
        EXPECT_EQ(result.Err.substr(0, result.Err.find('\n')),
                  std::string("Unknown code page '") + page +
                      "'; use one of 1250, 1251, 1252, 1253, 1254, 1257, iso8859-2, iso8859-5")
            << page;
        // The page is refused before anything is written, so not even an empty x.sft may remain.
        EXPECT_TRUE(box.WorkEntries().empty()) << page;
    }
    const auto help = box.Run({"new", "--help"});
    EXPECT_NE(help.Out.find("--codepage <CP>"), std::string::npos) << help.Out;
}

TEST(CliCodePage, TheRecipeKeepsThePageAndBuildsTheSameFont) {
    TCliSandbox box;
    const auto made = box.Run({"new", "5", "--font-file", kFont, "--size", "10", "-o", "cyr.sft", "--codepage",
                               "cp1251", "--save-recipe", "set.json"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    std::ifstream in(box.Work("set.json"));
    const std::string recipe((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The page was typed as "cp1251" but the recipe holds the plain number, so the spelling used
    // does not reach the file.
    EXPECT_NE(recipe.find("\"codepage\": 1251"), std::string::npos) << recipe;
    const auto built = box.Run({"build", "set.json", "-o", "again"});
    ASSERT_EQ(built.ExitCode, 0) << built.Err;
    // The build puts the font under the given folder with the name it was first made with. Equal
    // bytes show that the recipe carries every setting that matters here, the page included.
    EXPECT_EQ(ReadAll(box.Work("again/cyr.sft")), ReadAll(box.Work("cyr.sft")));
}

}  // namespace
}  // namespace kerravel
