#pragma once
// What the games trip over in a font, found the way they read it: `kerravel-cli check`, the window's
// Check and every save report the same findings.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_report.h"
#include "lec_files.h"

namespace kerravel {

// The widest strip the games' 3D renderers take: they upload it as one texture.
constexpr std::int32_t kGameStripWidthLimit = 8192;

enum class TGameFindingKind {
    NoTable,                  // the games always read one table
    DefaultCharacterMissing,  // header +16 in no table: a character the font lacks draws nothing
    CellBeyondStrip,
    CodeInTwoTables,          // the first table holding a code wins; the later one is never used
    StripTooWide,
    ColourFormat,             // 16-bit: bit counts other than 5-6-5 or 5-5-5 draw nothing
    TransparentColourInvalid, // 16-bit: flags +12 without bit 0
    TransparentColourZero,    // 16-bit: a key of 0 leaves the cells opaque black
    BackgroundDiffers,        // 16-bit: the strip's background is not the key
};

struct TGameFinding {
    TGameFindingKind Kind;
    std::string Text;                  // one line the user can act on
    std::vector<std::uint16_t> Codes;  // the characters it concerns, in order, each once
};

// "no-table", "default-character-missing", ...: the finding's name in JSON.
[[nodiscard]] const char* GameFindingName(TGameFindingKind kind);

// Everything the games trip over in the font, in the order of TGameFindingKind; empty when nothing.
// Codes stand for characters of the code page in the lines. A default character of 0 is not a
// finding: text never reaches the font as a 0 byte, and the games' own digit fonts use it to draw
// nothing for a code they lack. The background of a 16-bit strip is its most common pixel: glyph ink
// covers far less of a strip than the space around it.
[[nodiscard]] std::vector<TGameFinding> CheckFontForGames(const TSFTFile& font,
                                                          std::int32_t codePage = kDefaultCodePage);

// Each finding's line added to the report's warnings, so that a save, `new` and `build` warn on them
// and --strict fails on them.
void AddGameFindings(TRenderReport& report, const TSFTFile& font);

// "palette follows, transparent colour valid": the flags of BM header +12 by name; "none" for 0.
[[nodiscard]] std::string BMFlagsText(std::int32_t flags);

// Why removing these codes from the font costs the games its default character; none when it does
// not.
[[nodiscard]] std::optional<std::string> DefaultCharacterRemoval(const TSFTFile& font,
                                                                 const std::vector<std::uint8_t>& codes,
                                                                 std::int32_t codePage = kDefaultCodePage);

}  // namespace kerravel
