// A new document, appending character ranges, and the checked element access and iteration of the lists.

#include <gtest/gtest.h>

#include <algorithm>
#include <type_traits>
#include <utility>
#include <vector>

#include "lec_files.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TByteBuilder;
using testing::TBytes;

// A new font header is 40 bytes: the four magic letters, the version 10 as a little-endian 32-bit
// number (0x0A and three zeros), and 32 zero bytes for the remaining fields.
TEST(NewSFTDocument, FontHeaderBytes) {
    TSFTFile file;
    const TBytes expected = TByteBuilder().U8(0x53).U8(0x46).U8(0x4E).U8(0x54).U8(0x0A).Fill(3, 0).Fill(32, 0).Data;
    EXPECT_EQ(TBytes(file.Header.Bytes.begin(), file.Header.Bytes.end()), expected);
}

TEST(NewSFTDocument, BMHeaderBytes) {
    TSFTFile file;
    // The runs add up to 128 bytes, so each value has a fixed offset: 70 at byte 4, the image
    // count 1 at byte 16 and the bit depth 8 at byte 36. A change to one run shifts all that
    // follow it.
    TBytes expected = TByteBuilder()
                          .U8(0x42).U8(0x4D).U8(0x20).U8(0x20)
                          .U8(0x46).Fill(3, 0)
                          .Fill(8, 0)
                          .U8(0x01).Fill(3, 0)
                          .Fill(16, 0)
                          .U8(0x08).Fill(3, 0)
                          .Fill(88, 0)
                          .Data;
    // The size is asserted first so that a miscounted run above shows as a wrong length and not as
    // a long byte difference.
    ASSERT_EQ(expected.size(), TBMHeader::kSize);
    EXPECT_EQ(TBytes(file.BMHeader.Bytes.begin(), file.BMHeader.Bytes.end()), expected);
}

TEST(NewSFTDocument, FieldsAndEmptyLists) {
    TSFTFile file;
    EXPECT_EQ(file.FileName, "Untitled.sft");
    // 0 marks a new document here; a document read from a file has -1 instead, as the round trip
    // tests check.
    EXPECT_EQ(file.TemplateIndex, 0);
    EXPECT_EQ(file.Header.Magic(), "SFNT");
    EXPECT_EQ(file.Header.Version(), 10);
    EXPECT_EQ(file.Header.NumTables(), 0);
    EXPECT_EQ(file.BMHeader.Magic(), "BM  ");
    EXPECT_EQ(file.BMHeader.BMParam(), 70);
    EXPECT_EQ(file.BMHeader.PaletteIncluded(), 0);
    EXPECT_EQ(file.BMHeader.NumImages(), 1);
    EXPECT_EQ(file.BMHeader.BitsPerPixel(), 8);
    EXPECT_EQ(file.Tables.Count(), 0);
    EXPECT_EQ(file.Images.Count(), 0);
    for (std::uint8_t b : file.Palette) {
        // ASSERT ends the test at the first byte that is not zero, where EXPECT would report each
        // one.
        ASSERT_EQ(b, 0);
    }
}

TEST(SFTHeaderFields, AreLittleEndianViewsOntoTheBytes) {
    TSFTHeader header;
    header.SetHeaderParam2(0x01020304);
    // -2 is 0xFFFFFFFE, so the lowest byte, at offset 20, is 0xFE and the highest, at offset 23,
    // is 0xFF. Reading it back must restore the sign.
    header.SetNumTables(-2);
    EXPECT_EQ(header.Bytes[12], 0x04);
    EXPECT_EQ(header.Bytes[15], 0x01);
    EXPECT_EQ(header.Bytes[20], 0xFE);
    EXPECT_EQ(header.Bytes[23], 0xFF);
    EXPECT_EQ(header.NumTables(), -2);

    TBMHeader bm;
    bm.SetTransparentColor(0x7F000001);
    bm.SetBitsPerPixel(16);
    EXPECT_EQ(bm.Bytes[28], 0x01);
    EXPECT_EQ(bm.Bytes[31], 0x7F);
    EXPECT_EQ(bm.Bytes[36], 16);
    EXPECT_EQ(bm.BytesPerPixel(), 2);
    // Of the depths tried here only 16 gives two bytes per pixel. 24 gives one, not three, and 0
    // gives one as well, so a size worked out from this value is not zero for a depth of 0.
    bm.SetBitsPerPixel(24);
    EXPECT_EQ(bm.BytesPerPixel(), 1);
    bm.SetBitsPerPixel(0);
    EXPECT_EQ(bm.BytesPerPixel(), 1);
}

// First and Last are the 32-bit arguments of the call, while the stored codes are 16 bits wide, so
// the two pairs differ once an argument passes 65535.
struct TAddTableCase {
    std::int32_t First;
    std::int32_t Last;
    std::uint16_t StoredFirst;
    std::uint16_t StoredLast;
    std::int32_t DefCount;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it to show the case in failure
// messages; without it the raw bytes of the struct would be printed.
void PrintTo(const TAddTableCase& c, std::ostream* os) { *os << c.First << ".." << c.Last; }

class AddCharTableTest : public ::testing::TestWithParam<TAddTableCase> {};

TEST_P(AddCharTableTest, AppendsOneTableWithZeroedDefinitions) {
    const TAddTableCase& c = GetParam();
    TSFTFile file;
    file.AddCharTable(c.First, c.Last);
    ASSERT_EQ(file.Tables.Count(), 1);
    EXPECT_EQ(file.Header.NumTables(), 1);
    const TSFTCharTable& table = file.Tables.Get(0);
    EXPECT_EQ(table.FirstChar, c.StoredFirst);
    EXPECT_EQ(table.LastChar, c.StoredLast);
    ASSERT_EQ(table.Defs.Count(), c.DefCount);
    for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
        ASSERT_EQ(table.Defs.Get(i).XOffset, 0);
        ASSERT_EQ(table.Defs.Get(i).Width, 0);
    }
}

// The count is last - first + 1, or 0 for a reversed range: 48..58 gives 11 and 5..4 gives 0. In
// the last row 65538 is stored as 2, yet 65538 - 65530 + 1 = 9 definitions are made. Counting from
// the stored codes 65530 and 2 would give none.
INSTANTIATE_TEST_SUITE_P(Ranges, AddCharTableTest,
                         ::testing::Values(TAddTableCase{48, 58, 48, 58, 11},
                                           TAddTableCase{161, 161, 161, 161, 1},
                                           TAddTableCase{5, 4, 5, 4, 0},
                                           TAddTableCase{0, 65535, 0, 65535, 65536},
                                           // Codes keep their low 16 bits; the count comes from the
                                           // arguments as given.
                                           TAddTableCase{65536 + 65, 65536 + 67, 65, 67, 3},
                                           TAddTableCase{65530, 65536 + 2, 65530, 2, 9}));

TEST(AddCharTable, EveryCallCountsInNumTablesEvenWithoutDefinitions) {
    TSFTFile file;
    file.AddCharTable(48, 58);
    // The reversed range still takes a place in the list, so the table for 161 ends up at index 2
    // and not 1.
    file.AddCharTable(5, 4);
    file.AddCharTable(161, 161);
    EXPECT_EQ(file.Tables.Count(), 3);
    EXPECT_EQ(file.Header.NumTables(), 3);
    EXPECT_EQ(file.Tables.Get(1).Defs.Count(), 0);
    EXPECT_EQ(file.Tables.Get(2).FirstChar, 161);
}

// Each row pairs a function that builds a fresh list of two elements and calls Get on it with the
// message that list must give. This lets one test body cover lists of unrelated types.
struct TGetCase {
    const char* Name;
    void (*Get)(std::int32_t index, bool throughConst);
    // Only the start of the message: the test appends the failing index to it.
    const char* Message;
};

void PrintTo(const TGetCase& c, std::ostream* os) { *os << c.Name; }

// Fills a two-element list, then asks for the index, through the list or a const view of it.
template <typename TList>
void getFromTwo(std::int32_t index, bool throughConst) {
    TList list;
    list.Add(typename TList::value_type{});
    list.Add(typename TList::value_type{});
    if (throughConst) {
        // Calling through a const reference selects the const overload of Get, which needs its own
        // bounds check.
        const TList& view = list;
        (void)view.Get(index);
    } else {
        (void)list.Get(index);
    }
}

// Tables are added by code range and not as finished elements, so this list needs its own function
// beside getFromTwo.
void getTableFromTwo(std::int32_t index, bool throughConst) {
    TSFTCharTables tables;
    tables.Add(65, 66);
    tables.Add(67, 67);
    if (throughConst) {
        const TSFTCharTables& view = tables;
        (void)view.Get(index);
    } else {
        (void)tables.Get(index);
    }
}

void getDefFromTwo(std::int32_t index, bool throughConst) {
    TSFTCharTables tables;
    // The range 65..66 makes 66 - 65 + 1 = 2 definitions, the list length that the shared test
    // expects.
    TSFTCharTable table = tables.Add(65, 66);
    if (throughConst) {
        const TSFTCharDefs& view = table.Defs;
        (void)view.Get(index);
    } else {
        (void)table.Defs.Get(index);
    }
}

// The flag is accepted only so that the signature fits TGetCase::Get; both passes of the test run
// the same code for images.
void getImageFromTwo(std::int32_t index, bool /*throughConst*/) {
    // Images in a list are only ever read: there is no other Get.
    TBMImages images;
    images.Add(TBMImage{});
    images.Add(TBMImage{1, 1, {7}});
    (void)images.Get(index);
}

class CheckedGetTest : public ::testing::TestWithParam<TGetCase> {};

// Turns the outcome into text so that the test can compare it. Only EListError is caught: any
// other exception leaves the function and fails the test. The text for no error matches none of
// the expected messages.
std::string listErrorOf(const TGetCase& c, std::int32_t index, bool throughConst) {
    try {
        c.Get(index, throughConst);
    } catch (const EListError& e) {
        return e.what();
    }
    return "no list error";
}

TEST_P(CheckedGetTest, OutsideTheListFailsWithTheListsMessage) {
    const TGetCase& c = GetParam();
    for (const bool throughConst : {false, true}) {
        SCOPED_TRACE(throughConst ? "const" : "non-const");
        // With two elements, 0 and 1 are the valid ends of the range, so -1 and 2 below are the
        // nearest indexes outside it.
        EXPECT_NO_THROW(c.Get(0, throughConst));
        EXPECT_NO_THROW(c.Get(1, throughConst));
        EXPECT_EQ(listErrorOf(c, -1, throughConst), std::string(c.Message) + "-1");
        EXPECT_EQ(listErrorOf(c, 2, throughConst), std::string(c.Message) + "2");
        // The lowest 32-bit value must be rejected too and appear in the message with its sign and
        // all its digits.
        EXPECT_EQ(listErrorOf(c, -2147483647 - 1, throughConst), std::string(c.Message) + "-2147483648");
    }
}

// The last argument names each test after its row. GoogleTest needs these names to be unique and
// free of spaces and punctuation, which limits what Name may hold.
INSTANTIATE_TEST_SUITE_P(
    Lists, CheckedGetTest,
    ::testing::Values(
        TGetCase{"Tables", getTableFromTwo, "Character table index is out of bounds: "},
        TGetCase{"Defs", getDefFromTwo, "Character definition index is out of bounds: "},
        TGetCase{"Images", getImageFromTwo, "Image index is out of bounds: "},
        TGetCase{"LightTables", getFromTwo<TCMPLightTables>, "Light table index is out of bounds: "},
        TGetCase{"TransTables", getFromTwo<TCMPTransTables>, "Transparency table index is out of bounds: "}),
    [](const ::testing::TestParamInfo<TGetCase>& row) { return std::string(row.param.Name); });

TEST(CheckedGet, ReturnsTheElementThatWasAddedThere) {
    TSFTCharTables tables;
    for (int i = 0; i < 3; ++i) {
        const auto code = static_cast<std::uint16_t>(40 + i);
        TSFTCharTable added = tables.Add(code, code);
        // The offsets become 0, 10 and 20, so the value found later at index 2 tells that element
        // from its neighbours.
        added.Defs.Get(0).XOffset = i * 10;
        // Add hands back the stored table: its definitions are the ones Get finds.
        EXPECT_EQ(&added.Defs.Get(0), &tables.Get(i).Defs.Get(0));
    }
    EXPECT_EQ(tables.Count(), 3);
    EXPECT_EQ(tables.Get(2).Defs.Get(0).XOffset, 20);
    tables.Get(1).Defs.Get(0).Width = 7;  // elements change in place
    EXPECT_EQ(tables.Get(1).Defs.Get(0).Width, 7);

    TBMImages images;
    images.Add(TBMImage{2, 1, {5, 6}});
    const TBMImageView added = images.Add(TBMImage{1, 2, {8, 9}});
    // The addresses are compared, not the contents: the view returned by Add must point at the
    // pixels held in the list and not at a copy.
    EXPECT_EQ(added.Pixels.data(), images.Get(1).Pixels.data());
    EXPECT_EQ(images.Get(0).Pixels, (TBytes{5, 6}));
}

TEST(ListIteration, VisitsEveryElementInOrderAndChangesThemInPlace) {
    TSFTCharTables tables;
    EXPECT_EQ(tables.begin(), tables.end());
    // The codes are deliberately out of numeric order, so a list that sorted its tables would fail
    // the final comparison.
    for (const std::uint16_t code : {std::uint16_t{65}, std::uint16_t{48}, std::uint16_t{200}}) {
        tables.Add(code, code).Defs.Get(0) = TSFTCharDef{code, 1};
    }
    // The table is taken by value, but its definitions are the stored ones, so the additions below
    // reach the list.
    for (TSFTCharTable table : tables) {
        for (TSFTCharDef& def : table.Defs) {
            def.Width += table.FirstChar;
        }
    }
    const TSFTCharTables& view = tables;
    std::vector<std::int32_t> seen;
    for (const TSFTCharTable& table : view) {
        for (const TSFTCharDef& def : table.Defs) {
            seen.push_back(def.XOffset);
            seen.push_back(def.Width);
        }
    }
    // Each width starts at 1 and grows by the table's first code: 1 + 65 = 66, 1 + 48 = 49 and 1 +
    // 200 = 201.
    EXPECT_EQ(seen, (std::vector<std::int32_t>{65, 66, 48, 49, 200, 201}));
}

// Tables and images of many sizes between the places the lists keep, through Get and iteration.
TEST(ListIteration, FindsEveryTableAndImageOfAMixedList) {
    TSFTFile font;
    TBMImages images;
    std::vector<std::pair<std::int32_t, std::int32_t>> ranges;
    for (std::int32_t t = 0; t < 70; ++t) {
        const std::int32_t first = 30 + t;
        // For t = 3 the range is 33..32 and holds nothing; for t = 4 it is 34..38 and holds five
        // definitions.
        const std::int32_t last = t % 3 == 0 ? first - 1 : first + t % 7;  // every third one empty
        ranges.emplace_back(first, last);
        font.AddCharTable(first, last);
        // Small images beside ones large enough to keep a buffer of their own.
        const std::size_t size = t % 5 == 0 ? 5000 + static_cast<std::size_t>(t) : static_cast<std::size_t>(t % 4);
        // The width only marks the image's place and need not match the pixel count: t = 6 stores
        // two bytes under a width of 6, and t = 5 stores 5005.
        images.Add(TBMImage{t, 1, TByteBuilder().Pattern(size, static_cast<std::uint8_t>(t)).Data});
    }
    std::int32_t number = 0;
    // Definitions are numbered in one run across all tables. The second pass expects the same run,
    // so tables that shared storage or came in another order would show.
    for (TSFTCharTable table : font.Tables) {
        for (TSFTCharDef& def : table.Defs) {
            def.XOffset = number++;
        }
    }
    number = 0;
    std::int32_t t = 0;
    for (const TSFTCharTable& table : font.Tables) {
        const TSFTCharTable got = font.Tables.Get(t);
        ASSERT_EQ(got.FirstChar, ranges[static_cast<std::size_t>(t)].first) << t;
        ASSERT_EQ(got.Defs.Count(), std::max(0, ranges[static_cast<std::size_t>(t)].second -
                                                    ranges[static_cast<std::size_t>(t)].first + 1)) << t;
        // Equal begin iterators show that iteration and Get lead to the same stored definitions,
        // not to equal copies.
        ASSERT_EQ(table.Defs.begin(), got.Defs.begin()) << t;
        for (std::int32_t i = 0; i < got.Defs.Count(); ++i) {
            ASSERT_EQ(got.Defs.Get(i).XOffset, number++) << t;
        }
        ++t;
    }
    // Without this count, an iteration that stopped early would pass all the checks inside the
    // loop.
    EXPECT_EQ(t, 70);
    std::int32_t i = 0;
    for (const TBMImageView image : images) {
        // This repeats the size rule used when the images were added; the two must be changed
        // together.
        const std::size_t size = i % 5 == 0 ? 5000 + static_cast<std::size_t>(i) : static_cast<std::size_t>(i % 4);
        const TBytes expected = TByteBuilder().Pattern(size, static_cast<std::uint8_t>(i)).Data;
        ASSERT_EQ(image.Width, i);
        ASSERT_EQ(image.Pixels, expected) << i;
        ASSERT_EQ(images.Get(i).Pixels, expected) << i;
        ++i;
    }
    EXPECT_EQ(i, 70);
}

// A table's codes are what its definitions were made for: they cannot be set afterwards.
static_assert(!std::is_assignable_v<decltype((std::declval<TSFTCharTable&>().FirstChar)), std::uint16_t>);
// The lists can be moved but not copied, which is checked when the test is compiled.
static_assert(!std::is_copy_constructible_v<TSFTCharTables> && !std::is_copy_constructible_v<TBMImages>);
// A move that cannot throw lets containers such as std::vector move these lists when they grow.
static_assert(std::is_nothrow_move_constructible_v<TSFTCharTables> && std::is_nothrow_move_constructible_v<TBMImages>);

}  // namespace
}  // namespace kerravel
