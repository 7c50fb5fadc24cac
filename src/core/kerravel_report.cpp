/*
 * Compares what was drawn with what was asked for and puts the differences into words.
 * ReportRender starts a new report from the glyph set; CheckInkColour and NoteIndices add to an
 * existing report, so they come after it. ReportLines turns the finished report into text: first
 * the face, then the lists of codes, then the warnings. The notes and the palette indices stay in
 * the report and give no line.
 */
#include "kerravel_report.h"

#include <algorithm>
#include <array>

#include "kerravel_codepage.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

std::string plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

bool FaceIsOfFamily(const std::string& face, const std::string& family) {
    const std::string drawn = LowerAscii(face);
    const std::string asked = LowerAscii(family);
    // The space after the family is part of the comparison, so "DejaVu Sansation" is not of
    // "DejaVu Sans", while "DejaVu Sans Mono" does count as of it. A face shorter than the family
    // is simply unequal.
    return drawn == asked || drawn.compare(0, asked.size() + 1, asked + " ") == 0;
}

TRenderReport ReportRender(const TGlyphSet& glyphs, const TChosenFont& asked) {
    TRenderReport report;
    report.FaceAsked = asked.File.empty() ? asked.Name : asked.File;
    report.FaceDrawn = glyphs.Faces.empty() ? std::string() : glyphs.Faces.front();
    // An empty FaceDrawn means the glyph set names no face, and nothing is then called
    // substituted.
    report.Substituted = asked.File.empty() && !report.FaceDrawn.empty() && !FaceIsOfFamily(report.FaceDrawn, asked.Name);
    for (const TGlyphRecord& glyph : glyphs.Glyphs) {
        // Missing is tested first, so a glyph lands in at most one of the two lists.
        if (glyph.Missing) {
            report.MissingCodes.push_back(glyph.Code);
        } else if (glyph.Clipped(glyphs.Height)) {
            report.ClippedCodes.push_back(glyph.Code);
        }
    }
    if (!glyphs.Strikes.empty() && glyphs.StrikeDrawn != glyphs.StrikeAsked) {
        std::string sizes;
        for (const std::int32_t strike : glyphs.Strikes) {
            sizes += (sizes.empty() ? "" : ", ") + std::to_string(strike);
        }
        report.Warnings.push_back(report.FaceDrawn + " holds only bitmaps of " + sizes + " pixels: drawn at " +
                                  std::to_string(glyphs.StrikeDrawn) + " pixels, not the " +
                                  std::to_string(glyphs.StrikeAsked) + " asked for");
    }
    const TFaceDrawing& drawing = glyphs.Drawing;
    if (drawing.SyntheticBold || drawing.SyntheticItalic) {
        const std::string style = drawing.SyntheticBold && drawing.SyntheticItalic ? "bold italic"
                                  : drawing.SyntheticBold                          ? "bold"
                                                                                   : "italic";
        report.Warnings.push_back(report.FaceDrawn + " has no " + style + " style of its own: drawn as synthesized " +
                                  style);
    }
    if (drawing.UprightForItalic) {
        report.Warnings.push_back(report.FaceDrawn +
                                  " has no italic style of its own and holds only bitmaps: drawn upright");
    }
    if (drawing.ThroughFreeType) {
        report.Notes.push_back("Qt cannot draw " + report.FaceDrawn +
                               " exactly: drawn through FreeType, every covered pixel ink");
    }
    report.RowsAbove = glyphs.LineTop;
    report.CodePage = glyphs.CodePage;
    // Of 20 rows with the line starting at 2 and 15 high, 3 are left below. A line reaching past
    // the strip gives 0, not a negative number.
    report.RowsBelow = std::max(0, glyphs.Height - glyphs.LineTop - glyphs.LineHeight);
    return report;
}

void CheckInkColour(TRenderReport& report, const TPalette& palette, std::int32_t selectedColor,
                    std::int32_t transparentColor) {
    // Only the low byte counts, so -1 means colour 255. transparentColor is compared whole, so a
    // value outside 0 to 255 matches no index.
    const auto index = static_cast<std::uint8_t>(selectedColor & 0xFF);
    const std::string name = "colour " + std::to_string(index);
    if (index == 0) {
        report.Warnings.emplace_back("The glyphs are drawn in colour 0, the strip's background: they cannot be seen");
        return;
    }
    if (index == transparentColor) {
        report.Warnings.push_back("The glyphs are drawn in " + name + ", the image's transparent colour: they cannot be seen");
        return;
    }
    const std::size_t entry = std::size_t{index} * 3;
    // Compares the three bytes of the entry with those of entry 0. Index 0 would equal itself
    // here, but it has returned above.
    if (std::equal(palette.begin() + static_cast<std::ptrdiff_t>(entry),
                   palette.begin() + static_cast<std::ptrdiff_t>(entry + 3), palette.begin())) {
        report.Warnings.push_back("The glyphs are drawn in " + name +
                                  ", which in this palette is the strip's background colour: they cannot be seen");
    }
}

void NoteIndices(TRenderReport& report, TBMImageView strip) {
    // Marking first and listing afterwards gives each index once and in rising order, whatever the
    // order of the pixels. The old list is cleared, so a second call replaces it.
    std::array<bool, 256> seen{};
    for (const std::uint8_t pixel : strip.Pixels) {
        seen[pixel] = true;
    }
    report.Indices.clear();
    for (int i = 0; i < 256; ++i) {
        if (seen[static_cast<std::size_t>(i)]) {
            report.Indices.push_back(static_cast<std::uint8_t>(i));
        }
    }
}

std::string CodeListText(const std::vector<std::uint8_t>& codes, std::int32_t codePage) {
    const TCodeTable& table = CodeTableOf(codePage);
    std::string text;
    for (const std::uint8_t code : codes) {
        if (!text.empty()) {
            text += ", ";
        }
        text += std::to_string(code);
        const char32_t character = table.ToUnicode(code);
        // Spaces, control characters and codes without a character show as the number alone: 65
        // and 32 give "65 A, 32".
        if (character > 32 && character != 127 && !(character >= 0x80 && character < 0xA0) &&
            character != kNoCharacter) {
            text += " " + Utf8Of(character);
        }
    }
    return text;
}

std::vector<std::string> ReportLines(const TRenderReport& report) {
    std::vector<std::string> lines;
    if (report.Substituted) {
        lines.push_back("Font '" + report.FaceAsked + "' is not installed; drawn in '" + report.FaceDrawn + "'");
    }
    if (!report.MissingCodes.empty()) {
        lines.push_back(report.FaceDrawn + " has no glyph for " +
                        plural(report.MissingCodes.size(), "character", "characters") + ", left empty: " +
                        CodeListText(report.MissingCodes, report.CodePage));
    }
    if (!report.ClippedCodes.empty()) {
        lines.push_back("Ink cut off at the cell of " +
                        plural(report.ClippedCodes.size(), "character", "characters") + ": " +
                        CodeListText(report.ClippedCodes, report.CodePage));
    }
    // Skipped codes get a line although Clean() does not count them, so a clean report can still
    // give lines.
    if (!report.SkippedCodes.empty()) {
        lines.push_back("Skipped " + plural(report.SkippedCodes.size(), "character", "characters") +
                        " the font has already: " + CodeListText(report.SkippedCodes, report.CodePage));
    }
    lines.insert(lines.end(), report.Warnings.begin(), report.Warnings.end());
    return lines;
}

}  // namespace kerravel
