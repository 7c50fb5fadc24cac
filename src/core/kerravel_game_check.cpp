/*
 * Walks a font's tables, strip and header once and turns what breaks the games' rules into
 * findings, each a ready line of text plus the codes it concerns. CheckFontForGames does the walk
 * and runs the 16-bit checks last, which keeps the findings in the enum's order; the helpers above
 * it append to the same vector. AddGameFindings forwards the lines as report warnings. Nothing
 * here changes the font. DefaultCharacterRemoval stands apart: it looks ahead to codes about to be
 * removed and shares only the default character rule.
 */
#include "kerravel_game_check.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "kerravel_characters.h"
#include "lec_io.h"

namespace kerravel {

namespace {

// One slot for each 16-bit value. It sizes the per-code marks as well as the pixel histogram, so
// both can be indexed directly by a value from 0 to 65535.
constexpr std::size_t kCodeCount = 65536;
// A message names this many codes; a font of thousands would bury the reason.
constexpr std::size_t kCodesNamed = 20;

// Joins the codes with commas, up to the limit, then counts the rest: 23 codes give 20 entries and
// "and 3 more". The codes are printed in the order given, so callers pass them sorted.
std::string codesText(const std::vector<std::uint16_t>& codes, std::int32_t codePage) {
    std::string text;
    for (std::size_t i = 0; i < codes.size() && i < kCodesNamed; ++i) {
        text += i == 0 ? "" : ", ";
        // Codes above 255 cannot be reached from the games' text: they have no character.
        text += codes[i] <= 0xFF ? CodeListText({static_cast<std::uint8_t>(codes[i])}, codePage)
                                 : std::to_string(codes[i]);
    }
    if (codes.size() > kCodesNamed) {
        text += " and " + std::to_string(codes.size() - kCodesNamed) + " more";
    }
    return text;
}

std::string characters(std::size_t count) {
    return count == 1 ? std::string("1 character") : std::to_string(count) + " characters";
}

// Turns the marks back into a list of codes. Walking by index makes the list ascending and free of
// duplicates, which is what TGameFinding promises for Codes. The cast is lossless as long as the
// marks hold no more than kCodeCount entries.
std::vector<std::uint16_t> marked(const std::vector<bool>& marks) {
    std::vector<std::uint16_t> codes;
    for (std::size_t code = 0; code < marks.size(); ++code) {
        if (marks[code]) {
            codes.push_back(static_cast<std::uint16_t>(code));
        }
    }
    return codes;
}

// Takes 64 bits so that a header value of any 32-bit size can be passed as it is. A value in the
// 16-bit range becomes four hex digits, 31 giving 0x001F; a negative or larger one stays decimal,
// so it is not cut down to a plausible pixel. The buffer needs seven bytes: six characters and the
// terminator.
std::string hex16(std::int64_t value) {
    if (value < 0 || value > 0xFFFF) {
        return std::to_string(value);
    }
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "0x%04X", static_cast<unsigned>(value));
    return text.data();
}

std::string triple(const std::array<std::int32_t, 3>& values) {
    return std::to_string(values[0]) + "/" + std::to_string(values[1]) + "/" + std::to_string(values[2]);
}

// Reads three consecutive little-endian integers, so the header must hold at least offset + 12
// bytes. The last call, at 64, reaches byte 75.
std::array<std::int32_t, 3> headerTriple(const TBMHeader& header, std::size_t offset) {
    return {GetInt32LE(header.Bytes.data() + offset), GetInt32LE(header.Bytes.data() + offset + 4),
            GetInt32LE(header.Bytes.data() + offset + 8)};
}

// Adds at most one finding. Shifts and losses are judged only once the bit counts are known to be
// 5/6/5 or 5/5/5, because the wanted values follow from them.
void checkColourFormat(const TBMHeader& header, std::vector<TGameFinding>& findings) {
    const std::array<std::int32_t, 3> bits = headerTriple(header, 40);
    const std::array<std::int32_t, 3> shifts = headerTriple(header, 52);
    const std::array<std::int32_t, 3> losses = headerTriple(header, 64);
    const bool is565 = bits == std::array<std::int32_t, 3>{5, 6, 5};
    if (!is565 && bits != std::array<std::int32_t, 3>{5, 5, 5}) {
        findings.push_back({TGameFindingKind::ColourFormat,
                            "The 16-bit colour format has " + triple(bits) +
                                " bits of red/green/blue (image header +40 to +48): the games draw nothing unless it "
                                "is 5/6/5 or 5/5/5",
                            {}});
        return;
    }
    // Each shift is the number of bits below that channel. With 5/6/5, blue starts at 0, green at
    // 5 and red at 5 + 6 = 11; with 5/5/5, red starts at 10.
    const std::array<std::int32_t, 3> wantedShifts = is565 ? std::array<std::int32_t, 3>{11, 5, 0}
                                                           : std::array<std::int32_t, 3>{10, 5, 0};
    // A loss is how many of a channel's 8 bits are dropped to fit: 5/6/5 gives 3/2/3 and 5/5/5
    // gives 3/3/3.
    const std::array<std::int32_t, 3> wantedLosses{8 - bits[0], 8 - bits[1], 8 - bits[2]};
    if (shifts != wantedShifts || losses != wantedLosses) {
        findings.push_back({TGameFindingKind::ColourFormat,
                            "The 16-bit colour format's shifts " + triple(shifts) + " (image header +52 to +60) and "
                                "losses " + triple(losses) + " (+64 to +72) do not match its " + triple(bits) +
                                " bits: they must be " + triple(wantedShifts) + " and " + triple(wantedLosses),
                            {}});
    }
}

// The most common pixel of a 16-bit strip, none for an empty one.
std::optional<std::uint16_t> background16(TBMImageView strip) {
    if (strip.Pixels.size() < 2) {
        return std::nullopt;
    }
    // The table has a slot for each possible pixel, so counting takes one pass and needs no
    // search.
    std::vector<std::uint32_t> counts(kCodeCount, 0);
    // Pixels are stored low byte first. The bound i + 1 leaves out a trailing odd byte rather than
    // reading past the end.
    for (std::size_t i = 0; i + 1 < strip.Pixels.size(); i += 2) {
        ++counts[static_cast<std::size_t>(strip.Pixels[i] | (strip.Pixels[i + 1] << 8))];
    }
    // max_element returns the first of equal maxima, so a tie goes to the lowest pixel value.
    return static_cast<std::uint16_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}

// The checks are independent of each other, so one font can collect several findings here, for
// example an invalid flag together with a key of 0. The caller runs this for 16-bit strips only.
void check16Bit(const TSFTFile& font, std::vector<TGameFinding>& findings) {
    const TBMHeader& header = font.BMHeader;
    checkColourFormat(header, findings);
    if (!header.TransparentColorValid()) {
        findings.push_back({TGameFindingKind::TransparentColourInvalid,
                            "The image header's flags (+12) are " + std::to_string(header.PaletteIncluded()) +
                                ", without bit 0: the games do not take +28 as this 16-bit font's transparent colour, "
                                "and draw its cells opaque",
                            {}});
    }
    const std::int32_t key = header.TransparentColor();
    if (key == 0) {
        findings.push_back({TGameFindingKind::TransparentColourZero,
                            "The transparent colour (image header +28) is 0: the games leave the cells of a 16-bit "
                            "font opaque black with it (a near-black such as 1 works)",
                            {}});
    }
    // Without an image there is no first strip to fetch. The header checks above need none and
    // have already run.
    if (font.Images.Count() == 0) {
        return;
    }
    const std::optional<std::uint16_t> background = background16(font.Images.Get(0));
    // Both sides are compared as int, so a key outside 0 to 65535 can never match a pixel and is
    // reported.
    if (background && *background != key) {
        findings.push_back({TGameFindingKind::BackgroundDiffers,
                            "The strip's background (its most common pixel) is " + hex16(*background) +
                                ", not the transparent colour (image header +28) " + hex16(key) +
                                ": the games draw it round every character",
                            {}});
    }
}

}  // namespace

// The names are spelled out rather than derived from the enumerators, so an enumerator can be
// renamed without changing the output. A new kind needs a case here, or it comes out as "unknown".
const char* GameFindingName(TGameFindingKind kind) {
    switch (kind) {
    case TGameFindingKind::NoTable: return "no-table";
    case TGameFindingKind::DefaultCharacterMissing: return "default-character-missing";
    case TGameFindingKind::CellBeyondStrip: return "cell-beyond-strip";
    case TGameFindingKind::CodeInTwoTables: return "code-in-two-tables";
    case TGameFindingKind::StripTooWide: return "strip-too-wide";
    case TGameFindingKind::ColourFormat: return "colour-format";
    case TGameFindingKind::TransparentColourInvalid: return "transparent-colour-invalid";
    case TGameFindingKind::TransparentColourZero: return "transparent-colour-zero";
    case TGameFindingKind::BackgroundDiffers: return "background-differs";
    }
    return "unknown";
}

std::vector<TGameFinding> CheckFontForGames(const TSFTFile& font, std::int32_t codePage) {
    std::vector<TGameFinding> findings;
    if (font.Tables.Count() == 0) {
        findings.push_back({TGameFindingKind::NoTable,
                            "The font has no character table: the games always read one, and crash on it", {}});
    }
    const bool hasStrip = font.Images.Count() > 0;
    // A font without an image, or with a negative width, counts as 0 pixels wide, so each cell
    // with a positive width is then reported as beyond the strip.
    const std::int64_t stripWidth = hasStrip ? std::max(font.Images.Get(0).Width, 0) : 0;
    // One pass over every definition: a font may hold millions of them.
    std::vector<bool> held(kCodeCount, false);
    std::vector<bool> twice(kCodeCount, false);
    std::vector<bool> beyond(kCodeCount, false);
    for (const TSFTCharTable table : font.Tables) {
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const std::int64_t code = std::int64_t{table.FirstChar} + i;
            // Codes only rise within a table, so the first one past 65535 ends it. With a first
            // character of 65530 the seventh definition would be 65536, and the loop stops there.
            if (code >= static_cast<std::int64_t>(kCodeCount)) {
                break;
            }
            const auto at = static_cast<std::size_t>(code);
            const TSFTCharDef& def = table.Defs.Get(i);
            // The sum is made in 64 bits, since a damaged offset and width could overflow 32. A
            // cell may end exactly at the edge: in a strip of 100, offset 95 with width 5 fits and
            // width 6 does not.
            const bool outside = def.XOffset < 0 || std::int64_t{def.XOffset} + def.Width > stripWidth;
            // A width of 0 covers no pixels, so its offset does not matter. A negative width is
            // reported whatever the offset.
            if (def.Width < 0 || (def.Width > 0 && outside)) {
                beyond[at] = true;
            }
            // The codes within one table are distinct, so finding one already held means an
            // earlier table has it. A third table marks the same slot again and adds no second
            // entry.
            if (held[at]) {
                twice[at] = true;
            }
            held[at] = true;
        }
    }
    const std::int32_t defaultCode = font.Header.HeaderParam3();
    // True when the value can index the marks, from 1 to 65535. The test below relies on it before
    // reading held, and the message uses it to choose between a character and a bare number.
    const bool code = defaultCode > 0 && defaultCode < static_cast<std::int32_t>(kCodeCount);
    if (defaultCode != 0 && !(code && held[static_cast<std::size_t>(defaultCode)])) {
        findings.push_back({TGameFindingKind::DefaultCharacterMissing,
                            "The default character (font header +16) " +
                                (code ? codesText({static_cast<std::uint16_t>(defaultCode)}, codePage)
                                      : std::to_string(defaultCode)) +
                                " is in no table: the games draw nothing for a character the font lacks",
                            code ? std::vector<std::uint16_t>{static_cast<std::uint16_t>(defaultCode)}
                                 : std::vector<std::uint16_t>{}});
    }
    if (std::vector<std::uint16_t> codes = marked(beyond); !codes.empty()) {
        // The fields of a braced list are evaluated left to right, so the text has read codes
        // before the last field moves them away. Keep the move last.
        findings.push_back({TGameFindingKind::CellBeyondStrip,
                            "The cells of " + characters(codes.size()) + " reach beyond the strip (" +
                                std::to_string(stripWidth) + " pixels wide): " + codesText(codes, codePage),
                            std::move(codes)});
    }
    if (std::vector<std::uint16_t> codes = marked(twice); !codes.empty()) {
        findings.push_back({TGameFindingKind::CodeInTwoTables,
                            characters(codes.size()) + (codes.size() == 1 ? " is" : " are") +
                                " in two tables; the games use the first and never the later one: " +
                                codesText(codes, codePage),
                            std::move(codes)});
    }
    if (stripWidth > kGameStripWidthLimit) {
        findings.push_back({TGameFindingKind::StripTooWide,
                            "The strip is " + std::to_string(stripWidth) +
                                " pixels wide: the games' 3D renderers upload it as one texture, at most " +
                                std::to_string(kGameStripWidthLimit) + " wide",
                            {}});
    }
    if (font.BMHeader.BitsPerPixel() == 16) {
        check16Bit(font, findings);
    }
    return findings;
}

// Only the text of a finding reaches the report; its kind and codes are dropped. The report's own
// code page is used, so characters are named as in the rest of the report.
void AddGameFindings(TRenderReport& report, const TSFTFile& font) {
    for (const TGameFinding& finding : CheckFontForGames(font, report.CodePage)) {
        report.Warnings.push_back(finding.Text);
    }
}

std::string BMFlagsText(std::int32_t flags) {
    // Unsigned, so that shifting down from bit 31 brings in zeros instead of copies of the sign.
    const auto bits = static_cast<std::uint32_t>(flags);
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if ((bits & TBMHeader::kPaletteFollows) != 0) {
        add("palette follows");
    }
    if ((bits & TBMHeader::kTransparentColorValid) != 0) {
        add("transparent colour valid");
    }
    // Bits without a name are listed by number, so that no set flag is hidden: 12 gives "bit 2,
    // bit 3".
    for (int bit = 2; bit < 32; ++bit) {
        if ((bits >> bit & 1U) != 0) {
            add("bit " + std::to_string(bit));
        }
    }
    return text.empty() ? std::string("none") : text;
}

std::optional<std::string> DefaultCharacterRemoval(const TSFTFile& font, const std::vector<std::uint8_t>& codes,
                                                   std::int32_t codePage) {
    const std::int32_t defaultCode = font.Header.HeaderParam3();
    // The order matters: the range test comes first and makes the casts to 8 bits lossless. A
    // default character above 255 cannot be among 8-bit codes, and one that PresentCodes does not
    // find in the font is not lost by removing it.
    if (defaultCode <= 0 || defaultCode > 0xFF ||
        std::find(codes.begin(), codes.end(), static_cast<std::uint8_t>(defaultCode)) == codes.end() ||
        PresentCodes(font, {static_cast<std::uint8_t>(defaultCode)}).empty()) {
        return std::nullopt;
    }
    return "Character " + CodeListText({static_cast<std::uint8_t>(defaultCode)}, codePage) +
           " is the font's default character (font header +16): the games draw it for every character the font "
           "lacks, and without it draw nothing there";
}

}  // namespace kerravel
