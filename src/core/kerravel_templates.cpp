/*
 * Keeps a fixed table of game fonts and turns one of its rows into a document with header values
 * and character tables but no image. A row's position is its index, so what FindTemplate and
 * TemplateIndexOf return can go straight to BuildFromTemplate. The font table and the text ranges
 * are static locals, built on first use and then shared by reference.
 */
#include "kerravel_templates.h"

#include "lec_paths.h"

namespace kerravel {

namespace {
// The ASCII codes of '0' to ':', eleven characters in one table.
constexpr std::int32_t kDigitFirst = 48;
constexpr std::int32_t kDigitLast = 58;  // the colon follows the nine
}  // namespace

const std::vector<TFontTemplate>& FontTemplates() {
    // The number of rows must equal kNumTemplates: BuildFromTemplate checks an index against that
    // constant, not against the vector's size. Moving a row changes the index of the rows it
    // passes.
    static const std::vector<TFontTemplate> templates = {
        {"Ammunition numbers   -   amonums.sft", "amonums.sft", 1, 2, 0, false},
        {"Super ammunition numbers   -   amonumssuper.sft", "amonumssuper.sft", 1, 2, 0, false},
        {"Armour numbers   -   armornum.sft", "armornum.sft", 0, 0, 0, false},
        {"Super armour numbers   -   armornumssuper.sft", "armornumssuper.sft", 0, 0, 0, false},
        {"Health numbers   -   helthnum.sft", "helthnum.sft", 0, 0, 0, false},
        {"Message text   -   msgfont.sft", "msgfont.sft", 0, 3, 32, true},
        {"Large text   -   large0.sft", "large0.sft", 1, 8, 32, true},
        {"Selected large text   -   large1.sft", "large1.sft", 1, 8, 32, true},
        {"Medium text   -   med0.sft", "med0.sft", 1, 8, 32, true},
        {"Selected medium text   -   med1.sft", "med1.sft", 1, 8, 32, true},
        {"Small text   -   small0.sft", "small0.sft", 0, 8, 32, true},
        {"Selected small text   -   small1.sft", "small1.sft", 0, 8, 32, true},
        {"Cutscene text   -   subtitlefont.sft", "subtitlefont.sft", 0, 5, 32, true},
        {"Large credits   -   creditlarge.sft", "creditlarge.sft", 3, 6, 32, true},
        {"Small credits   -   creditsmall.sft", "creditsmall.sft", 2, 5, 32, true},
    };
    return templates;
}

// Both bounds belong to a range: {161, 161} is one code, {32, 126} is 95.
const std::vector<TCharRange>& TextRanges() {
    // Printable ASCII, then the accented letters and marks the games' languages need.
    static const std::vector<TCharRange> ranges = {
        {32, 126},  {161, 161}, {191, 196}, {199, 199}, {201, 202}, {205, 205}, {209, 209},
        {211, 214}, {218, 218}, {220, 220}, {223, 228}, {231, 239}, {241, 246}, {249, 252},
    };
    return ranges;
}

std::int32_t FindTemplate(const std::string& fileName) {
    const auto& templates = FontTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        if (templates[i].FileName == fileName) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t TemplateIndexOf(const std::string& text) {
    // Two digits at most, so std::stoi cannot overflow. "07" gives 7 and "15" gives -1, while
    // "007" is looked up as a file name.
    if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
        const std::int32_t index = std::stoi(text);
        return index < kNumTemplates ? index : -1;
    }
    // The table's file names are all lower case, so lowering the text is enough to ignore case.
    return FindTemplate(LowerAscii(text));
}

void AddTextRanges(TSFTFile& document) {
    // One table for each range, added in the order of the list.
    for (const TCharRange& range : TextRanges()) {
        document.AddCharTable(range.First, range.Last);
    }
}

void BuildFromTemplate(std::unique_ptr<TSFTFile>& current, std::int32_t index) {
    // The old document goes first, with its image and any included palette.
    current.reset();
    current = std::make_unique<TSFTFile>();
    TSFTFile& document = *current;
    document.TemplateIndex = index;
    if (index < 0 || index >= kNumTemplates) {
        return;
    }
    const TFontTemplate& row = FontTemplates()[static_cast<std::size_t>(index)];
    document.FileName = row.FileName;
    document.Header.SetHeaderParam1(row.HeaderParam1);
    document.Header.SetHeaderParam2(row.HeaderParam2);
    document.Header.SetHeaderParam3(row.HeaderParam3);
    if (row.TextSet) {
        AddTextRanges(document);
    } else {
        document.AddCharTable(kDigitFirst, kDigitLast);
    }
}

}  // namespace kerravel
