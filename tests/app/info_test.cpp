/*
 * Checks the font information dialog from outside: a small document is built in memory, passed to
 * ShowFontInfo(), and the child widgets are then found by object name and read. The definitions
 * carry running numbers, so a grid row shows which table and code it came from. One dialog lives
 * through a whole test, and several tests rely on its table position carrying over from one
 * showing to the next. Edits leave the dialog through callbacks that return the document to show
 * next, or null to refuse.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

#include <memory>
#include <utility>
#include <vector>

#include "kerravel_characters.h"
#include "kerravel_fake_renderer.h"
#include "kerravel_info.h"
#include "lec_files.h"

namespace kerravel {
namespace {

// A document with the given code ranges, every definition numbered so a row can be told apart.
std::unique_ptr<TSFTFile> makeDocument(const std::vector<std::pair<int, int>>& ranges) {
    auto document = std::make_unique<TSFTFile>();
    for (const auto& [first, last] : ranges) {
        document->AddCharTable(first, last);
    }
    // The number runs on from table to table. With the ranges 48 to 58 and 65 to 66, the first
    // table takes 0 to 10, so code 65 gets 11 (offset 110, width 111) and code 66 gets 12 (offset
    // 120, width 112).
    int n = 0;
    for (int t = 0; t < document->Tables.Count(); ++t) {
        // The list is held by value, yet what is written through it has to reach the document: the
        // tests later read these numbers back from the grid.
        TSFTCharDefs defs = document->Tables.Get(t).Defs;
        for (int i = 0; i < defs.Count(); ++i, ++n) {
            defs.Get(i).XOffset = 10 * n;
            defs.Get(i).Width = 100 + n;
        }
    }
    return document;
}

class InfoFormTest : public ::testing::Test {
protected:
    QString label(const char* name) const { return form.findChild<QLabel*>(name)->text(); }
    // A cell without an item reads as an empty string, the same as an item with empty text.
    QString cell(int row, int column) const {
        const QTableWidgetItem* item = grid()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    QTableWidget* grid() const { return form.findChild<QTableWidget*>("CharGrid"); }
    QSpinBox* spin(const char* name) const { return form.findChild<QSpinBox*>(name); }
    TUpDown* selector() const { return form.findChild<TUpDown*>("BNTables"); }
    // click() emits its signal before it returns, so the label and grid can be checked on the next
    // line. Qt ignores the call while the button is disabled.
    void clickRight() { selector()->findChild<QToolButton*>("RightArrow")->click(); }
    void clickLeft() { selector()->findChild<QToolButton*>("LeftArrow")->click(); }

    TKerravelInfoForm form;
};

TEST_F(InfoFormTest, LaysOutTheDialog) {
    EXPECT_EQ(form.windowTitle(), "Font Infomation");
    // The described layout, one row more for the strip's size, two lines for the image header's
    // flags and the box of the font header's text values; it may grow, never shrink.
    EXPECT_EQ(form.size(), QSize(274, 392));
    EXPECT_EQ(form.minimumSize(), QSize(274, 392));
    EXPECT_GT(form.maximumWidth(), 274);
    EXPECT_GT(form.maximumHeight(), 392);
    EXPECT_EQ(label("Label1"), "Character table:");
    EXPECT_EQ(label("LTableNum"), "1 of 1");
    ASSERT_NE(grid(), nullptr);
    ASSERT_EQ(grid()->columnCount(), 4);
    const char* headings[] = {"ASCII Value", "Character", "X Offset", "Width"};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(grid()->horizontalHeaderItem(c)->text(), headings[c]);
        EXPECT_EQ(grid()->columnWidth(c), 60);
    }
    // No document has been shown yet, so the empty grid and "1 of 1" are the dialog's starting
    // state. Selector positions count from 1, while the table indices in TCharRef count from 0.
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(selector()->Min(), 1);
    EXPECT_EQ(selector()->Position(), 1);
    EXPECT_EQ(form.findChild<QPushButton*>("BNClose")->text(), "&Close");
}

TEST_F(InfoFormTest, OneTableDisablesTheSelector) {
    const auto document = makeDocument({{48, 58}});
    form.ShowFontInfo(*document);
    EXPECT_EQ(label("LTableNum"), "1 of 1");
    EXPECT_FALSE(selector()->isEnabled());
    // Both ends of a range count: 48 to 58 makes 11 rows, and the last one, row 10, is code 58,
    // the colon.
    EXPECT_EQ(grid()->rowCount(), 11);
    EXPECT_EQ(cell(10, 0), "58");
    EXPECT_EQ(cell(10, 1), ":");
}

TEST_F(InfoFormTest, AWidthTypedIntoTheGridGoesToTheEditorAndTheDialogShowsWhatCameBack) {
    const auto document = makeDocument({{48, 58}, {65, 66}});
    form.ShowFontInfo(*document);
    EXPECT_FALSE(grid()->item(0, 3)->flags() & Qt::ItemIsEditable) << "read-only without an editor";

    // The editor gives back a document laid out again: later offsets moved.
    const auto edited = makeDocument({{48, 58}, {65, 66}});
    edited->Tables.Get(1).Defs.Get(0).Width = 7;
    edited->Tables.Get(1).Defs.Get(1).XOffset = 999;
    std::vector<std::pair<std::uint16_t, std::int32_t>> typed;
    // Stands in for the editor. It notes each request, then returns the document to show from now
    // on, or null to refuse a negative width. The edited document belongs to the test and has to
    // outlive the dialog's use of it.
    const TWidthEdit editWidth = [&](std::uint16_t code, std::int32_t width) -> const TSFTFile* {
        typed.emplace_back(code, width);
        return width >= 0 ? edited.get() : nullptr;
    };
    // The pick {1, 0} is the first row of the second table, code 65, so the dialog opens there and
    // not on the first table.
    form.ShowFontInfo(*document, {1, 0}, {}, kDefaultCodePage, editWidth);
    ASSERT_TRUE(grid()->item(0, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(grid()->currentColumn(), 3) << "a number typed at once goes into the width";
    EXPECT_FALSE(grid()->item(0, 2)->flags() & Qt::ItemIsEditable) << "only the width";
    // Changing the item's text takes the same route as typing into the cell. The events are
    // processed afterwards so that anything the dialog has put off is done before the checks.
    grid()->item(0, 3)->setText("7");
    QCoreApplication::processEvents();
    EXPECT_EQ(typed, (std::vector<std::pair<std::uint16_t, std::int32_t>>{{65, 7}}));
    EXPECT_EQ(label("LTableNum"), "2 of 2") << "still on the table edited";
    EXPECT_EQ(cell(0, 3), "7");
    // This cell was not typed into. Its new offset shows that the table is filled again from the
    // returned document, not just the edited width.
    EXPECT_EQ(cell(1, 2), "999");
    EXPECT_EQ(form.ChosenChar(), (TCharRef{1, 0}));

    // Not a number, or refused: the grid shows the width as it is.
    grid()->item(1, 3)->setText("wide");
    QCoreApplication::processEvents();
    EXPECT_EQ(typed.size(), 1U);
    EXPECT_EQ(cell(1, 3), QString::number(edited->Tables.Get(1).Defs.Get(1).Width));
    // Unlike "wide", this is a number, so it does reach the editor and is refused there. Either
    // way the cell goes back to 112, the width this definition was numbered with.
    grid()->item(1, 3)->setText("-3");
    QCoreApplication::processEvents();
    EXPECT_EQ(typed.back(), (std::pair<std::uint16_t, std::int32_t>{66, -3}));
    EXPECT_EQ(cell(1, 3), QString::number(edited->Tables.Get(1).Defs.Get(1).Width));
}

// The font header's gap, space advance and default character, the last with its character in the
// document's code page.
TEST_F(InfoFormTest, ShowsTheHeadersTextValuesReadOnlyWithoutAnEditor) {
    const auto document = makeDocument({{48, 58}, {63, 66}});
    // The three values are the gap, the space advance and the default character, in that order.
    // Code 63 is the question mark, hence "63 ?" below.
    document->Header.SetTextValues({1, 4, 63});
    form.ShowFontInfo(*document);
    EXPECT_EQ(form.findChild<QGroupBox*>("GBText")->title(), "Text Drawing");
    EXPECT_EQ(spin("SEGap")->text(), "1");
    EXPECT_EQ(spin("SESpace")->text(), "4");
    EXPECT_EQ(spin("SEDefaultChar")->text(), "63 ?");
    for (const char* name : {"SEGap", "SESpace", "SEDefaultChar"}) {
        EXPECT_TRUE(spin(name)->isReadOnly()) << name;
    }
    EXPECT_EQ(label("Label9"), "Gap:");
    EXPECT_EQ(label("Label10"), "Space advance:");
    EXPECT_EQ(label("Label11"), "Default character:");

    // The character follows the number only where there is something to see. Code 192 depends on
    // the code page, the blank 32 and the tab 9 stand alone, and so do -1 and 300, which lie
    // outside 0 to 255.
    const struct {
        std::int32_t Code;
        std::int32_t CodePage;
        const char* Shown;
    } codes[] = {{192, 1251, "192 \u0410"}, {192, 1252, "192 \u00c0"}, {32, 1252, "32"}, {9, 1252, "9"},
                 {-1, 1252, "-1"}, {300, 1252, "300"}};
    for (const auto& c : codes) {
        document->Header.SetTextValues({-2, 70000, c.Code});
        form.ShowFontInfo(*document, {}, {}, c.CodePage);
        EXPECT_EQ(spin("SEDefaultChar")->text(), QString::fromUtf8(c.Shown)) << c.Code;
        // A value the file came with is shown as it is, outside what can be chosen too.
        EXPECT_EQ(spin("SEGap")->value(), -2);
        EXPECT_EQ(spin("SESpace")->value(), 70000);
    }
}

TEST_F(InfoFormTest, AChangedTextValueGoesToTheEditorAndTheDialogShowsWhatCameBack) {
    const auto document = makeDocument({{48, 58}, {63, 66}});
    document->Header.SetTextValues({0, 3, 32});
    const auto edited = makeDocument({{48, 58}, {63, 66}});
    std::vector<TTextValues> asked;
    bool refuse = false;
    // The values are stored in the edited document before it is returned, so the dialog reads back
    // what it asked for. The refuse flag is captured by reference, which lets the test switch it
    // on between two changes.
    const TTextValuesEdit editValues = [&](const TTextValues& values) -> const TSFTFile* {
        asked.push_back(values);
        if (refuse) {
            return nullptr;
        }
        edited->Header.SetTextValues(values);
        return edited.get();
    };
    form.ShowFontInfo(*document, {}, {}, kDefaultCodePage, {}, editValues);
    EXPECT_FALSE(spin("SEGap")->isReadOnly());
    EXPECT_EQ(spin("SEGap")->minimum(), -65535);
    EXPECT_EQ(spin("SESpace")->minimum(), 0) << "no negative space advance";
    EXPECT_EQ(spin("SEDefaultChar")->maximum(), 255);

    spin("SEGap")->setValue(2);
    spin("SEDefaultChar")->setValue(65);
    // Each change sends all three values, not just the one touched. The second request therefore
    // already holds the gap of 2 from the first: {0, 3, 32} became {2, 3, 32} and then {2, 3, 65}.
    EXPECT_EQ(asked, (std::vector<TTextValues>{{2, 3, 32}, {2, 3, 65}}));
    EXPECT_EQ(spin("SEDefaultChar")->text(), "65 A");

    refuse = true;
    spin("SESpace")->setValue(9);
    EXPECT_EQ(asked.back(), (TTextValues{2, 9, 65}));
    EXPECT_EQ(spin("SESpace")->value(), 3) << "refused: the value the document holds";
    // Putting the 3 back into the box must not count as an edit, or the editor would be asked a
    // fourth time.
    EXPECT_EQ(asked.size(), 3U) << "showing it again is no change";
}

TEST_F(InfoFormTest, ArrowsStepThroughTheTablesWithoutWrapping) {
    const auto document = makeDocument({{48, 58}, {65, 66}, {97, 97}});
    form.ShowFontInfo(*document);
    EXPECT_TRUE(selector()->isEnabled());
    EXPECT_EQ(selector()->Max(), 3);
    EXPECT_EQ(label("LTableNum"), "1 of 3");

    // Already on the first table, so the click must leave both label and grid as they are; the
    // same is tried at the last table further down.
    clickLeft();
    EXPECT_EQ(label("LTableNum"), "1 of 3");
    EXPECT_EQ(grid()->rowCount(), 11);
    EXPECT_EQ(cell(0, 0), "48");

    clickRight();
    EXPECT_EQ(label("LTableNum"), "2 of 3");
    ASSERT_EQ(grid()->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "65");
    EXPECT_EQ(cell(1, 1), "B");
    EXPECT_EQ(cell(1, 2), "120");
    EXPECT_EQ(cell(1, 3), "112");

    clickRight();
    EXPECT_EQ(label("LTableNum"), "3 of 3");
    clickRight();
    EXPECT_EQ(label("LTableNum"), "3 of 3");
    ASSERT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "97");
    EXPECT_EQ(cell(0, 1), "a");

    clickLeft();
    EXPECT_EQ(label("LTableNum"), "2 of 3");
    EXPECT_EQ(grid()->rowCount(), 2);
}

TEST_F(InfoFormTest, PrintableAsciiFillsOneRowPerCode) {
    const auto document = makeDocument({{32, 126}});
    // A definition's index is its code less the first code of its table, so 65 sits at 33, the row
    // checked below. The negative width is there to show that the grid prints it unchanged.
    document->Tables.Get(0).Defs.Get(65 - 32).XOffset = 321;
    document->Tables.Get(0).Defs.Get(65 - 32).Width = -7;
    form.ShowFontInfo(*document);
    ASSERT_EQ(grid()->rowCount(), 95);
    EXPECT_EQ(cell(0, 0), "32");
    EXPECT_EQ(cell(0, 1), " ");
    EXPECT_EQ(cell(33, 0), "65");
    EXPECT_EQ(cell(33, 1), "A");
    EXPECT_EQ(cell(33, 2), "321");
    EXPECT_EQ(cell(33, 3), "-7");
    EXPECT_EQ(cell(94, 0), "126");
    EXPECT_EQ(cell(94, 1), "~");
    // The last of the 95 rows still has its running number 94, which gives the offset 940 and the
    // width 194.
    EXPECT_EQ(cell(94, 2), "940");
    EXPECT_EQ(cell(94, 3), "194");
    EXPECT_FALSE(grid()->item(33, 2)->flags() & Qt::ItemIsEditable);
}

TEST_F(InfoFormTest, CharactersAreShownAsWindows1252) {
    const auto document = makeDocument({{128, 130}, {161, 161}, {252, 252}, {321, 321}});
    form.ShowFontInfo(*document);
    // Code 128 is the euro sign in Windows-1252. Code 129 has no character there and comes out as
    // the control character of the same number, while 130 is the low quotation mark.
    EXPECT_EQ(cell(0, 1), QString(QChar(0x20AC)));
    EXPECT_EQ(cell(1, 1), QString(QChar(0x0081)));
    EXPECT_EQ(cell(2, 1), QString(QChar(0x201A)));
    // The clicks add up over the cases, each starting from the table the previous one reached.
    // Code 321 does not fit in a byte and shows the character of its low byte: 321 - 256 = 65, an
    // "A".
    const struct {
        int clicks;
        QString code;
        QChar character;
    } cases[] = {{1, "161", QChar(0x00A1)}, {1, "252", QChar(0x00FC)}, {1, "321", QChar('A')}};
    for (const auto& c : cases) {
        for (int i = 0; i < c.clicks; ++i) {
            clickRight();
        }
        ASSERT_EQ(grid()->rowCount(), 1) << c.code.toStdString();
        EXPECT_EQ(cell(0, 0), c.code);
        EXPECT_EQ(cell(0, 1), QString(c.character)) << c.code.toStdString();
    }
}

TEST_F(InfoFormTest, PaletteIncludedDependsOnTheBitsPerPixel) {
    const struct {
        int bits;
        int paletteIncluded;
        const char* shown;
    } cases[] = {
        {16, 0, "N/A"}, {16, 2, "N/A"}, {24, 2, "N/A"}, {0, 2, "N/A"},
        {8, 0, "No"},   {8, 1, "No"},   {8, 4, "No"},   {8, 2, "Yes"},  {8, 3, "Yes"},  {8, -2, "Yes"},
    };
    // Only 8 bits per pixel gives a yes or no, and the bit of value 2 decides it. It is set in 2,
    // in 3 and, in two's complement, in -2, but not in 0, 1 or 4.
    for (const auto& c : cases) {
        const auto document = makeDocument({{48, 58}});
        document->BMHeader.SetBitsPerPixel(c.bits);
        document->BMHeader.SetPaletteIncluded(c.paletteIncluded);
        form.ShowFontInfo(*document);
        EXPECT_EQ(label("LPalette"), c.shown) << c.bits << " bits, included " << c.paletteIncluded;
        EXPECT_EQ(label("LNumBits"), QString::number(c.bits));
    }
}

// The image header's +12 is a set of flags; each is named.
TEST_F(InfoFormTest, NamesTheImageHeadersFlags) {
    const struct {
        int flags;
        const char* shown;
    } cases[] = {
        {0, "0: none"},
        {1, "1: transparent colour valid"},
        {2, "2: palette follows"},
        {3, "3: palette follows, transparent colour valid"},
        {6, "6: palette follows, bit 2"},
    };
    // Known bits are named with the palette first, and a bit without a name is given by its
    // position counted from 0. So 6 is 4 + 2: the palette, then "bit 2" for the 4.
    for (const auto& c : cases) {
        const auto document = makeDocument({{48, 58}});
        document->BMHeader.SetPaletteIncluded(c.flags);
        form.ShowFontInfo(*document);
        EXPECT_EQ(label("LFlags"), c.shown) << c.flags;
        EXPECT_EQ(label("Label8"), "Flags:");
    }
}

TEST_F(InfoFormTest, ShowsTheImageHeader) {
    const auto document = makeDocument({{48, 58}});
    document->BMHeader.SetImageOffsetX(5);
    document->BMHeader.SetImageOffsetY(-3);
    document->BMHeader.SetTransparentColor(-1);
    document->BMHeader.SetNumImages(7);
    form.ShowFontInfo(*document);
    EXPECT_EQ(label("LOffset"), "X=5  Y=-3");
    EXPECT_EQ(label("LTransColor"), "-1");
    EXPECT_EQ(label("LNumImages"), "7");
    // The test sets neither the depth nor the palette flag, so these two lines show what a new
    // document starts with.
    EXPECT_EQ(label("LNumBits"), "8");
    EXPECT_EQ(label("LPalette"), "No");
}

TEST_F(InfoFormTest, ReversedTableShowsOnlyTheHeading) {
    // The second range ends just before it begins, so it holds 4 - 5 + 1 = 0 definitions.
    const auto document = makeDocument({{48, 58}, {5, 4}});
    form.ShowFontInfo(*document);
    ASSERT_EQ(grid()->rowCount(), 11);
    clickRight();
    EXPECT_EQ(label("LTableNum"), "2 of 2");
    EXPECT_EQ(grid()->rowCount(), 0);
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), "ASCII Value");
}

TEST_F(InfoFormTest, DocumentWithoutTablesEmptiesTheGrid) {
    const auto earlier = makeDocument({{32, 126}});
    // Fills the grid with 95 rows first, so that the zero rows below prove old rows are removed.
    form.ShowFontInfo(*earlier);
    ASSERT_EQ(grid()->rowCount(), 95);

    for (const int numTables : {0, -4}) {
        const auto document = makeDocument({});
        document->Header.SetNumTables(numTables);
        form.ShowFontInfo(*document);
        EXPECT_FALSE(selector()->isEnabled());
        EXPECT_EQ(label("LTableNum"), QString("1 of %1").arg(numTables));
        EXPECT_EQ(grid()->rowCount(), 0);
        EXPECT_EQ(label("LNumImages"), "1");
    }
}

TEST_F(InfoFormTest, NextDocumentWithFewerTablesBringsThePositionBack) {
    const auto longer = makeDocument({{48, 58}, {65, 66}, {97, 97}});
    form.ShowFontInfo(*longer);
    clickRight();
    clickRight();
    ASSERT_EQ(label("LTableNum"), "3 of 3");

    const auto shorter = makeDocument({{48, 58}, {65, 66}});
    ASSERT_NO_THROW(form.ShowFontInfo(*shorter));
    // The dialog stood on table 3, which this document lacks, so it falls back to the last one
    // there is. That lowered position is then what is remembered: showing the longer font again
    // gives table 2, not 3.
    EXPECT_EQ(label("LTableNum"), "2 of 2");
    EXPECT_EQ(cell(0, 0), "65");

    // The position of the last showing is kept when it still fits.
    ASSERT_NO_THROW(form.ShowFontInfo(*longer));
    EXPECT_EQ(label("LTableNum"), "2 of 3");

    const auto single = makeDocument({{32, 126}});
    ASSERT_NO_THROW(form.ShowFontInfo(*single));
    EXPECT_EQ(label("LTableNum"), "1 of 1");
    EXPECT_EQ(grid()->rowCount(), 95);
}

TEST_F(InfoFormTest, TableCountIsTakenAsASixteenBitValue) {
    const auto document = makeDocument({{48, 58}, {65, 66}});
    // 65538 is 65536 + 2, so its low sixteen bits hold 2, the number of tables really in the list.
    document->Header.SetNumTables(65538);
    form.ShowFontInfo(*document);
    EXPECT_EQ(label("LTableNum"), "1 of 2");
    EXPECT_TRUE(selector()->isEnabled());
}

TEST_F(InfoFormTest, TableMissingFromTheListRaisesTheListError) {
    // A count that promises more tables than the list holds fails with the list's error, which
    // ends the asking command; it is not caught here.
    const auto longer = makeDocument({{48, 58}, {65, 66}, {97, 97}});
    // Moves the dialog to its third table first. The next document claims three tables, so that
    // position is kept, and the lookup of index 2 fails in a list of one. From position 1 the
    // existing table would have been found.
    form.ShowFontInfo(*longer);
    clickRight();
    clickRight();
    const auto document = makeDocument({{48, 58}});
    document->Header.SetNumTables(3);
    try {
        form.ShowFontInfo(*document);
        FAIL() << "no list error";
    } catch (const EListError& error) {
        EXPECT_STREQ(error.what(), "Character table index is out of bounds: 2");
    }
}

TEST_F(InfoFormTest, OpensOnThePickedCharacterAndTellsWhichRowIsChosen) {
    const auto document = makeDocument({{48, 58}, {65, 90}, {97, 97}});
    // Row 20 of the table that starts at 65 is code 85, the letter "U".
    form.ShowFontInfo(*document, TCharRef{1, 20});
    EXPECT_EQ(label("LTableNum"), "2 of 3");
    EXPECT_EQ(grid()->currentRow(), 20);
    EXPECT_EQ(cell(grid()->currentRow(), 1), "U");
    EXPECT_EQ(form.ChosenChar(), (TCharRef{1, 20}));
    grid()->setCurrentCell(4, 0);
    EXPECT_EQ(form.ChosenChar(), (TCharRef{1, 4}));
    clickRight();
    EXPECT_FALSE(form.ChosenChar().Valid()) << "another table: no row chosen yet";

    // A pick the document does not have opens where the last showing was, nothing chosen.
    form.ShowFontInfo(*document, TCharRef{5, 0});
    EXPECT_EQ(label("LTableNum"), "3 of 3");
    EXPECT_FALSE(form.ChosenChar().Valid());
    form.ShowFontInfo(*document);
    EXPECT_FALSE(form.ChosenChar().Valid());
}

TEST_F(InfoFormTest, ShowsTheStripsSizeAndGrowsItsGrid) {
    auto document = makeDocument({{48, 58}});
    form.ShowFontInfo(*document);
    EXPECT_EQ(label("LImageSize"), "No image");
    TBMImage strip;
    strip.Width = 1242;
    strip.Height = 19;
    document->Images.Add(std::move(strip));
    form.ShowFontInfo(*document);
    EXPECT_EQ(label("LImageSize"), "1242 x 19");

    // Shown before measuring, because Qt holds back the resize event of a hidden widget until it
    // is shown.
    form.show();
    const QSize gridBefore = grid()->size();
    const QPoint closeBefore = form.findChild<QPushButton*>("BNClose")->pos();
    // The dialog becomes 200 wider and 100 higher than its 274 x 392. The grid takes up all of it,
    // the Close button moves right by half the extra width to stay centred, and the boxes below
    // the grid only move down.
    form.resize(474, 492);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->size(), gridBefore + QSize(200, 100));
    EXPECT_EQ(form.findChild<QPushButton*>("BNClose")->pos(), closeBefore + QPoint(100, 100));
    EXPECT_EQ(form.findChild<QGroupBox*>("GBImage")->y(), 120 + 100);
    EXPECT_EQ(form.findChild<QGroupBox*>("GBText")->y(), 120 + 100 + 149 + 5) << "below the image box";
    form.reject();
}

// After characters are added and removed, the selector reaches every table the font now has, and
// each code's character is its code page's.
TEST_F(InfoFormTest, EveryTableAfterAddingAndRemovingInTheDocumentsCodePage) {
    auto document = makeDocument({{65, 68}, {97, 98}});
    TBMImage strip;
    strip.Width = 20;
    strip.Height = 4;
    strip.Pixels.assign(80, 1);
    document->Images.Add(std::move(strip));
    TAddCharsRequest request;
    request.Codes = {69, 70, 200, 201};  // the first two extend a table, the others start one; the
    // new cells go after the furthest one, at 155
    request.EmptyWidth = 3;
    request.CodePage = 1251;
    testing::TFakeTextRenderer renderer;
    (void)AddCharacters(*document, request, renderer);

    // Collects each table's rows as text by stepping through all positions and running the
    // selector's handler for each one. It leaves the dialog on the last table, which matters to
    // the showings that follow.
    auto tables = [this] {
        std::vector<std::vector<QString>> shown;
        for (int t = 1; t <= selector()->Max(); ++t) {
            selector()->SetPosition(t);
            form.BNTablesClick();
            std::vector<QString> rows;
            for (int r = 0; r < grid()->rowCount(); ++r) {
                rows.push_back(cell(r, 0) + " " + cell(r, 1) + " " + cell(r, 2) + " " + cell(r, 3));
            }
            shown.push_back(rows);
        }
        return shown;
    };
    form.ShowFontInfo(*document, {}, {}, 1251);
    EXPECT_EQ(label("LTableNum"), "1 of 3");
    // The numbered cells end furthest right at code 98, with 50 + 105 = 155. Each new cell is 3
    // wide, so the added codes follow at 155, 158, 161 and 164.
    EXPECT_EQ(tables(), (std::vector<std::vector<QString>>{
                            {"65 A 0 100", "66 B 10 101", "67 C 20 102", "68 D 30 103", "69 E 155 3", "70 F 158 3"},
                            {"97 a 40 104", "98 b 50 105"},
                            {"200 \u0418 161 3", "201 \u0419 164 3"}}));

    // Taking out 66 and 67 splits the first table into 65 alone and 68 to 70; dropping 201 only
    // shortens the last one. Three tables become four. Only the end of the label is compared,
    // since the position comes from the walk before.
    RemoveCharacters(*document, {66, 67, 201}, 1251);
    form.ShowFontInfo(*document, {}, {}, 1251);
    EXPECT_TRUE(label("LTableNum").endsWith(" of 4")) << label("LTableNum").toStdString();
    const auto after = tables();
    ASSERT_EQ(after.size(), 4U);
    EXPECT_EQ(after[0], std::vector<QString>{"65 A 0 100"});
    ASSERT_EQ(after[1].size(), 3U);
    // Keeps just the code and the character; offsets and widths after the removal are not compared
    // here.
    EXPECT_EQ(after[1][0].section(' ', 0, 1), "68 D");
    EXPECT_EQ(after[2].size(), 2U);
    ASSERT_EQ(after[3].size(), 1U);
    EXPECT_EQ(after[3][0].section(' ', 0, 1), "200 \u0418");
    // The same codes in Windows-1252.
    form.ShowFontInfo(*document, {}, {}, 1252);
    EXPECT_EQ(tables()[3][0].section(' ', 0, 1), "200 \u00C8");
}

TEST_F(InfoFormTest, CloseAccepts) {
    const auto document = makeDocument({{48, 58}});
    form.ShowFontInfo(*document);
    // Without this the dialog would be invisible anyway, and the check after the click would prove
    // nothing.
    form.show();
    form.findChild<QPushButton*>("BNClose")->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace kerravel
