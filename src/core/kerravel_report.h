#pragma once
// What a render did that a user must know before a font goes into a game: the face drawn when it is
// not the one asked for, characters the face lacks, ink cut off at a cell's edge, rows added to the
// strip, and ink that cannot be seen. The window and the command-line tool show the same report.

#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_glyphs.h"
#include "kerravel_render.h"
#include "lec_files.h"

namespace kerravel {

struct TRenderReport {
    std::string FaceAsked;
    std::string FaceDrawn;
    bool Substituted = false;  // the face drawn is not the one asked for
    std::vector<std::uint8_t> MissingCodes;
    std::vector<std::uint8_t> ClippedCodes;
    // Codes left out of an addition since the font has them; no difference from what was asked.
    std::vector<std::uint8_t> SkippedCodes;
    std::int32_t RowsAbove = 0;
    std::int32_t RowsBelow = 0;
    // The palette indices the strip holds, background included: the ink's, a ramp's, the effects'.
    std::vector<std::uint8_t> Indices;
    std::vector<std::string> Warnings;  // everything else that makes the font differ from the request
    std::vector<std::string> Notes;     // how the face was drawn, where that is not the mode's own way
    std::int32_t CodePage = kDefaultCodePage;  // whose characters the codes stand for in the lines

    // True when nothing makes the font differ from what was asked; added rows are no problem.
    [[nodiscard]] bool Clean() const {
        return !Substituted && MissingCodes.empty() && ClippedCodes.empty() && Warnings.empty();
    }
};

// True when the face's full name is the family's, or the family's followed by a style ("DejaVu Sans
// Bold"), letter case aside.
[[nodiscard]] bool FaceIsOfFamily(const std::string& face, const std::string& family);

// The report of a render of that font. A family is substituted when the face drawn is not of it,
// letter case aside; a font file's own face never is.
[[nodiscard]] TRenderReport ReportRender(const TGlyphSet& glyphs, const TChosenFont& asked);

// Adds a warning when ink in the selected colour cannot be seen: index 0, the image's transparent
// colour, or a palette entry equal to the strip's background (entry 0).
void CheckInkColour(TRenderReport& report, const TPalette& palette, std::int32_t selectedColor,
                    std::int32_t transparentColor);

// The palette indices an 8-bit strip holds, in order.
void NoteIndices(TRenderReport& report, TBMImageView strip);

// "65 A", "128 €": a code and its character in the code page, for lists of codes.
[[nodiscard]] std::string CodeListText(const std::vector<std::uint8_t>& codes,
                                       std::int32_t codePage = kDefaultCodePage);

// One line per problem, as the command-line tool prints them and the window lists them.
[[nodiscard]] std::vector<std::string> ReportLines(const TRenderReport& report);

}  // namespace kerravel
