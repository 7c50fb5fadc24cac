#pragma once
// Adding characters to a font and taking them out: a template font or a game's own. Every cell that
// stays keeps its pixels, and on adding its offset too, byte for byte, since a game may depend on
// any of them; new cells go at the end of the strip, and the tables stay the contiguous ranges of
// codes the format needs. No column is left that belongs to no cell but was one's: the strip is the
// cells side by side where it was so before.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kerravel_codepage.h"
#include "kerravel_glyphs.h"
#include "kerravel_render.h"
#include "kerravel_rendering.h"
#include "kerravel_report.h"
#include "lec_files.h"

namespace kerravel {

// Codes as a user writes them.
struct TCodeRanges {
    std::vector<std::uint8_t> Codes;  // in order, each once
    std::string Error;                // what is wrong, quoting the part; empty when the text is right
};

// "138-159, 165, 185": the codes named. Spaces may stand around codes and dashes.
[[nodiscard]] TCodeRanges ReadCodeRanges(const std::string& text);
// The same, failing with the error.
[[nodiscard]] std::vector<std::uint8_t> ParseCodeRanges(const std::string& text);

// The codes among these that some table of the font holds.
[[nodiscard]] std::vector<std::uint8_t> PresentCodes(const TSFTFile& font, const std::vector<std::uint8_t>& codes);

struct TAddCharsRequest {
    std::vector<std::uint8_t> Codes;  // in order, each once
    // The face the new glyphs are drawn from; without one, they are empty cells EmptyWidth wide,
    // to be drawn by hand.
    std::optional<TChosenFont> Font;
    std::int32_t EmptyWidth = 0;
    // Which character each new code is drawn as.
    std::int32_t CodePage = kDefaultCodePage;
    // The row of the font's strip the new glyphs stand on, 0 at the top; none: EstimateBaseline's,
    // or when it has none, the glyphs' own, as a font of just these codes would have it.
    std::optional<std::int32_t> Baseline;
    // A code the font has already is drawn anew instead of refused.
    bool Replace = false;
    // A code the font has already is left out instead of refused: WithoutPresentCodes moves it to
    // Skipped, which the report lists.
    bool SkipPresent = false;
    std::vector<std::uint8_t> Skipped;
    // How the glyphs are drawn, as the font's own were: the renderer of the mode is the caller's,
    // the options and the ink style are applied here. Empty cells take none of them.
    TRenderChoices Choices;
    // The glyphs' colour: its index in an 8-bit font, its 5-6-5 in a 16-bit one.
    TPalette Palette{};
    std::int32_t SelectedColor = 255;
};

// The row of the strip the font's digits and capitals stand on: the row below the ink of most of
// them. None when it has none of them with ink.
[[nodiscard]] std::optional<std::int32_t> EstimateBaseline(const TSFTFile& font);

// The row the request's glyphs stand on in the font: its own baseline; else EstimateBaseline's, less
// the rows an outline or shadow of the request's style adds below the ink, since the font's own
// glyphs are taken to carry them too; else the glyphs' own, as a font of just these codes has it.
[[nodiscard]] std::int32_t AddedBaseline(const TSFTFile& font, const TAddCharsRequest& request,
                                         const TGlyphSet& glyphs);

// The request with the codes the font has left out when it asks so (SkipPresent), moved to Skipped;
// unchanged otherwise. Refused when that leaves no code.
[[nodiscard]] TAddCharsRequest WithoutPresentCodes(const TSFTFile& font, const TAddCharsRequest& request);

// The new characters' glyphs, one record per code in the request's order: drawn from the face as a
// font of just these codes would be, with the request's render options, or empty cells of no rows.
[[nodiscard]] TGlyphSet RenderAddedGlyphs(const TAddCharsRequest& request, TTextRenderer& renderer);

// Puts the glyphs into the font's strip, with its height, on the request's baseline, composed in
// the request's ink style (cells grown by its margins), and returns what they differ in from what
// was asked: the face, characters it lacks, ink cut off at the cell (or above or below the strip), a
// colour that cannot be seen, and the codes skipped. New codes extend a table they adjoin or form
// one of their own; a replaced code is drawn in place when it keeps its width and its cell is its
// own, and otherwise at the end, its old columns taken out as RemoveCharacters takes them. Refused,
// with the font unchanged: a code the font has (unless replaced), a font that is neither 8-bit nor
// 16-bit, a strip that would be too large.
TRenderReport AddGlyphs(TSFTFile& font, const TAddCharsRequest& request, const TGlyphSet& glyphs);

// The new glyphs as AddGlyphs would put them into the font's strip, after up to `ownCells` of the
// font's own cells (capitals, small letters and digits first), so that a face, size and baseline
// can be matched by eye. A strip of the font's depth; the font is left as it is.
[[nodiscard]] TBMImage AddedCharactersPreview(const TSFTFile& font, const TAddCharsRequest& request,
                                              const TGlyphSet& glyphs, std::size_t ownCells = 8);

// Renders the request's glyphs and adds them, leaving out the codes the font has when it asks so.
TRenderReport AddCharacters(TSFTFile& font, const TAddCharsRequest& request, TTextRenderer& renderer);

// Why a font keeps at least one character.
extern const char* const kLastCharacterText;

// Takes the codes out of their tables, splitting a range where a code leaves its middle, and their
// cells out of the strip: later cells move left to close the gap. Columns that a remaining code's
// cell shares stay. Refused, with the font unchanged, when some code is not in the font (codes
// stand for characters of the code page in that message), and when no character would stay.
void RemoveCharacters(TSFTFile& font, const std::vector<std::uint8_t>& codes,
                      std::int32_t codePage = kDefaultCodePage);

}  // namespace kerravel
