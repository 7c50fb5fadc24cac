// A new document, appending character ranges, and the checked element access and iteration of the lists.

#include <gtest/gtest.h>

#include <type_traits>
#include <utility>
#include <vector>

#include "lec_files.h"
#include "lec_test_support.h"

namespace kerravel {
namespace {

using testing::TByteBuilder;
using testing::TBytes;

TEST(NewSFTDocument, FontHeaderBytes) {
    TSFTFile file;
    const TBytes expected = TByteBuilder().U8(0x53).U8(0x46).U8(0x4E).U8(0x54).U8(0x0A).Fill(3, 0).Fill(32, 0).Data;
    EXPECT_EQ(TBytes(file.Header.Bytes.begin(), file.Header.Bytes.end()), expected);
}

TEST(NewSFTDocument, BMHeaderBytes) {
    TSFTFile file;
    TBytes expected = TByteBuilder()
                          .U8(0x42).U8(0x4D).U8(0x20).U8(0x20)
                          .U8(0x46).Fill(3, 0)
                          .Fill(8, 0)
                          .U8(0x01).Fill(3, 0)
                          .Fill(16, 0)
                          .U8(0x08).Fill(3, 0)
                          .Fill(88, 0)
                          .Data;
    ASSERT_EQ(expected.size(), TBMHeader::kSize);
    EXPECT_EQ(TBytes(file.BMHeader.Bytes.begin(), file.BMHeader.Bytes.end()), expected);
}

TEST(NewSFTDocument, FieldsAndEmptyLists) {
    TSFTFile file;
    EXPECT_EQ(file.FileName, "Untitled.sft");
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
        ASSERT_EQ(b, 0);
    }
}

TEST(SFTHeaderFields, AreLittleEndianViewsOntoTheBytes) {
    TSFTHeader header;
    header.SetHeaderParam2(0x01020304);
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
    bm.SetBitsPerPixel(24);
    EXPECT_EQ(bm.BytesPerPixel(), 1);
    bm.SetBitsPerPixel(0);
    EXPECT_EQ(bm.BytesPerPixel(), 1);
}

struct TAddTableCase {
    std::int32_t First;
    std::int32_t Last;
    std::uint16_t StoredFirst;
    std::uint16_t StoredLast;
    std::int32_t DefCount;
};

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

INSTANTIATE_TEST_SUITE_P(Ranges, AddCharTableTest,
                         ::testing::Values(TAddTableCase{48, 58, 48, 58, 11},
                                           TAddTableCase{161, 161, 161, 161, 1},
                                           TAddTableCase{5, 4, 5, 4, 0},
                                           TAddTableCase{0, 65535, 0, 65535, 65536},
                                           // Codes keep their low 16 bits; the count comes from the
                                           // arguments as given.
                                           TAddTableCase{65536 + 65, 65536 + 67, 65, 67, 3}));

TEST(AddCharTable, EveryCallCountsInNumTablesEvenWithoutDefinitions) {
    TSFTFile file;
    file.AddCharTable(48, 58);
    file.AddCharTable(5, 4);
    file.AddCharTable(161, 161);
    EXPECT_EQ(file.Tables.Count(), 3);
    EXPECT_EQ(file.Header.NumTables(), 3);
    EXPECT_EQ(file.Tables.Get(1).Defs.Count(), 0);
    EXPECT_EQ(file.Tables.Get(2).FirstChar, 161);
}

struct TGetCase {
    const char* Name;
    void (*Get)(std::int32_t index, bool throughConst);
    const char* Message;
};

void PrintTo(const TGetCase& c, std::ostream* os) { *os << c.Name; }

// Fills a two-element list, then asks for the index, through the list or a const view of it.
template <typename TList, typename T>
void getFromTwo(std::int32_t index, bool throughConst) {
    TList list;
    list.Add(T{});
    list.Add(T{});
    if (throughConst) {
        const TList& view = list;
        (void)view.Get(index);
    } else {
        (void)list.Get(index);
    }
}

class CheckedGetTest : public ::testing::TestWithParam<TGetCase> {};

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
        EXPECT_NO_THROW(c.Get(0, throughConst));
        EXPECT_NO_THROW(c.Get(1, throughConst));
        EXPECT_EQ(listErrorOf(c, -1, throughConst), std::string(c.Message) + "-1");
        EXPECT_EQ(listErrorOf(c, 2, throughConst), std::string(c.Message) + "2");
        EXPECT_EQ(listErrorOf(c, -2147483647 - 1, throughConst), std::string(c.Message) + "-2147483648");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CheckedGetTest,
    ::testing::Values(
        TGetCase{"Tables", getFromTwo<TSFTCharTables, TSFTCharTable>, "Character table index is out of bounds: "},
        TGetCase{"Defs", getFromTwo<TSFTCharDefs, TSFTCharDef>, "Character definition index is out of bounds: "},
        TGetCase{"Images", getFromTwo<TBMImages, TBMImage>, "Image index is out of bounds: "},
        TGetCase{"LightTables", getFromTwo<TCMPLightTables, TCMPLightTable>, "Light table index is out of bounds: "},
        TGetCase{"TransTables", getFromTwo<TCMPTransTables, TCMPTransTable>,
                 "Transparency table index is out of bounds: "}),
    [](const ::testing::TestParamInfo<TGetCase>& info) { return std::string(info.param.Name); });

TEST(CheckedGet, ReturnsTheElementThatWasAddedThere) {
    TSFTCharDefs defs;
    for (int i = 0; i < 3; ++i) {
        TSFTCharDef& added = defs.Add(TSFTCharDef{i * 10, 0});
        EXPECT_EQ(&added, &defs.Get(i));  // Add hands back the stored element
    }
    EXPECT_EQ(defs.Count(), 3);
    EXPECT_EQ(defs.Get(2).XOffset, 20);
    defs.Get(1).Width = 7;  // elements change in place
    EXPECT_EQ(defs.Get(1).Width, 7);
}

TEST(ListIteration, VisitsEveryElementInOrderAndChangesThemInPlace) {
    TSFTCharTables tables;
    EXPECT_EQ(tables.begin(), tables.end());
    for (const std::uint16_t code : {std::uint16_t{65}, std::uint16_t{48}, std::uint16_t{200}}) {
        TSFTCharTable table;
        table.FirstChar = code;
        table.LastChar = code;
        table.Defs.Add(TSFTCharDef{code, 1});
        tables.Add(std::move(table));
    }
    for (TSFTCharTable& table : tables) {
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
    EXPECT_EQ(seen, (std::vector<std::int32_t>{65, 66, 48, 49, 200, 201}));
}

// Tables sit in a vector by value, so they must move cheaply; a copy of one is never meant.
static_assert(std::is_nothrow_move_constructible_v<TSFTCharTable> && !std::is_copy_constructible_v<TSFTCharTable>);
static_assert(!std::is_copy_constructible_v<TSFTCharTables> && !std::is_copy_constructible_v<TBMImages>);

}  // namespace
}  // namespace kerravel
