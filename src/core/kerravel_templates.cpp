/*
 * Turns rows of a fixed font table into new documents, and checks and prepares the 16-bit form of
 * a font. A template index links the functions: FindTemplate and TemplateIndexOf produce one, with
 * -1 for no match, and whatever reads a row by index first checks it against kNumTemplates.
 * CheckTemplateDepth changes nothing and throws on a bad combination, so it belongs before the
 * building. BuildFromTemplate then fills in name, header parameters and character tables without
 * regard to depth, while Set16BitFormat separately rewrites an image header.
 */
#include "kerravel_templates.h"

#include <algorithm>
#include <iterator>

#include "lec_paths.h"

namespace kerravel {

namespace {
constexpr std::int32_t kDigitFirst = 48;
constexpr std::int32_t kDigitLast = 58;  // the colon follows the nine
}  // namespace

const std::vector<TFontTemplate>& FontTemplates() {
    // A row's position is its template number, so reordering rows renumbers the templates. The
    // index checks use kNumTemplates, not the size of this table, so the two must change together.
    // Rows that stop after the sixth value get an empty FileName16.
    static const std::vector<TFontTemplate> templates = {
        {"Ammunition numbers   -   amonums.sft", "amonums.sft", 1, 2, 0, false, "amonums16.sft"},
        {"Super ammunition numbers   -   amonumssuper.sft", "amonumssuper.sft", 1, 2, 0, false, "amonumssuper16.sft"},
        {"Armour numbers   -   armornum.sft", "armornum.sft", 0, 0, 0, false, "armornum16.sft"},
        {"Super armour numbers   -   armornumssuper.sft", "armornumssuper.sft", 0, 0, 0, false, "armornumssuper16.sft"},
        {"Health numbers   -   helthnum.sft", "helthnum.sft", 0, 0, 0, false, "helthnum16.sft"},
        {"Message text   -   msgfont.sft", "msgfont.sft", 0, 3, 32, true, "msgfont16.sft"},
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

// Both ends of a range belong to it, so {161, 161} is a single code. The ranges ascend and do not
// overlap.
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
        // The comparison is exact and looks only at the 8-bit name: "msgfont16.sft" gives -1.
        if (templates[i].FileName == fileName) {
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

std::int32_t TemplateIndexOf(const std::string& text) {
    // Two digits at most keep std::stoi from overflowing. "07" gives 7 and "15" gives -1, while
    // "007" is looked up as a file name and not found.
    if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
        const std::int32_t index = std::stoi(text);
        return index < kNumTemplates ? index : -1;
    }
    // The file names in the table are all lower case, so lowering the input is enough to ignore
    // case.
    return FindTemplate(LowerAscii(text));
}

const char* const kZeroKeyText =
    "a key of 0 leaves the cells opaque black in the games; a near-black such as 0x0001 works";

bool Has16BitVariant(std::int32_t index) {
    return index >= 0 && index < kNumTemplates && !FontTemplates()[static_cast<std::size_t>(index)].FileName16.empty();
}

std::string TemplateFileName(std::int32_t index, std::int32_t bitsPerPixel) {
    if (index < 0 || index >= kNumTemplates) {
        return "Untitled.sft";
    }
    const TFontTemplate& row = FontTemplates()[static_cast<std::size_t>(index)];
    // Without a 16-bit variant the 8-bit name is returned even at 16 bits: template 5 gives
    // "msgfont16.sft", template 6 "large0.sft".
    return bitsPerPixel == 16 && !row.FileName16.empty() ? row.FileName16 : row.FileName;
}

void CheckTemplateDepth(std::int32_t index, std::int32_t bitsPerPixel, std::uint16_t key) {
    // At 8 bits neither the index nor the key is looked at, so -1 or a key of 0 passes here.
    if (bitsPerPixel == 8) {
        return;
    }
    if (bitsPerPixel != 16) {
        throw EKerravelError("A template font is made at 8 or 16 bits per pixel, not " + std::to_string(bitsPerPixel));
    }
    if (!Has16BitVariant(index)) {
        throw EKerravelError("Template " + std::to_string(index) + " (" + TemplateFileName(index, 8) +
                             ") has no 16-bit variant: the games load 16-bit fonts only for templates 0 to 5, the "
                             "HUD and message fonts");
    }
    if (key == 0) {
        throw EKerravelError(std::string("The colour key must not be 0: ") + kZeroKeyText);
    }
}

void Set16BitFormat(TBMHeader& header, std::uint16_t key) {
    header.SetPaletteIncluded(TBMHeader::kTransparentColorValid);
    header.SetTransparentColor(key);
    // +32 to +72: the 16-bit mark, bits per pixel, then red/green/blue bits, shifts and 8 minus the bits.
    constexpr std::int32_t format[] = {1, 16, 5, 6, 5, 11, 5, 0, 3, 2, 3};
    // Entry i is written at byte 32 + 4 * i, low byte first. The 16 at i = 1 fills bytes 36 to 39
    // as 16, 0, 0, 0, and the eleven entries end at byte 75.
    for (std::size_t i = 0; i < std::size(format); ++i) {
        for (std::size_t b = 0; b < 4; ++b) {
            header.Bytes[32 + 4 * i + b] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(format[i]) >> (8 * b));
        }
    }
    // Clears bytes 76 to 87, directly after the format fields, so nothing the header held there
    // before remains.
    std::fill(header.Bytes.begin() + 76, header.Bytes.begin() + 88, std::uint8_t{0});
}

void AddTextRanges(TSFTFile& document) {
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
    // This is the 8-bit name at any depth; TemplateFileName gives the one for 16 bits.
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
