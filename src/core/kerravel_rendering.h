#pragma once
// The window's rendering choices: which rasteriser draws, how coverage becomes palette indices and
// how glyphs fit the strip. The settings remember them; a few characters drawn in every mode show
// what they give before they are taken.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "kerravel_glyphs.h"
#include "kerravel_registry.h"
#include "kerravel_render.h"
#include "lec_files.h"

namespace kerravel {

struct TRenderChoices {
    TRenderMode Mode = TRenderMode::Qt;
    TInkStyle Style;  // its threshold of 1 is the Qt mode's own
    TRenderOptions Options;

    bool operator==(const TRenderChoices& other) const {
        return Mode == other.Mode && Style == other.Style && Options == other.Options;
    }
    bool operator!=(const TRenderChoices& other) const { return !(*this == other); }
};

// Every mode, in the order the window offers them.
inline constexpr std::array<TRenderMode, 5> kRenderModes = {TRenderMode::Qt, TRenderMode::Mono, TRenderMode::Light,
                                                            TRenderMode::Unhinted, TRenderMode::Supersampled};

// "Qt", "Mono", "Light", "Unhinted", "Supersampled".
[[nodiscard]] const char* RenderModeTitle(TRenderMode mode);
// True for the modes whose coverage has levels between empty and full, which the threshold cuts.
[[nodiscard]] bool ModeSmooths(TRenderMode mode);

// The choices drawn in another mode: a threshold left at the old mode's own takes the new mode's,
// one the user set stays.
[[nodiscard]] TRenderChoices ChoicesInMode(const TRenderChoices& choices, TRenderMode mode);

// The choices the settings remember. A value that is missing or out of range takes its default, and
// a shadow without an offset is no shadow, so a damaged store still draws.
[[nodiscard]] TRenderChoices RenderChoicesOf(const TSettings& settings);
void StoreRenderChoices(const TRenderChoices& choices, TSettings& settings);

// "Light, threshold 100, ramp 200-207, outline 7 (8-connected), shadow 5 at 1, 1, metric height,
// cells fit the ink, missing-glyph boxes": the mode, then what it uses besides.
[[nodiscard]] std::string RenderChoicesText(const TRenderChoices& choices);

// The palette indices of the ramp, lowest first; none without a ramp.
[[nodiscard]] std::vector<std::uint8_t> RampIndices(const TInkStyle& style);

// Colours the effects can start from in a palette, so that ticking one never draws in the
// see-through index 0: the ramp runs from a darker entry of the ink's hue (the darkest non-zero
// entry darker than the ink where none has its hue, the ink itself where none is darker) up to the
// ink; outline and shadow take the darkest non-zero entry.
struct TEffectColours {
    std::uint8_t RampFirst = 0;
    std::uint8_t RampLast = 0;
    std::uint8_t Outline = 0;
    std::uint8_t Shadow = 0;
};
[[nodiscard]] TEffectColours ProposedEffectColours(const TPalette& palette, std::uint8_t ink);

// The characters a preview draws, in Windows-1252: an accented capital, a descender, a curve and a
// digit.
extern const char* const kPreviewText;

// One mode's preview: the characters composed as a strip, or why they could not be drawn.
struct TModePreview {
    TRenderMode Mode = TRenderMode::Qt;
    TBMImage Image;
    std::string Problem;
};

struct TRenderingPreview {
    std::string Font;    // ChosenFontText of the font drawn
    TPalette Palette{};  // the strips' colours
    std::uint8_t Ink = 0;  // the index the glyphs are drawn in
    std::vector<TModePreview> Modes;
    std::int32_t Zoom = 1;  // one for all of them, so that they compare pixel for pixel
};

// The characters of the text drawn by the renderer, fitted and composed as the choices say, ink in
// that index.
[[nodiscard]] TBMImage PreviewStrip(const std::string& text, TTextRenderer& renderer, const TChosenFont& font,
                                    const TRenderChoices& choices, std::uint8_t inkIndex);

// The largest zoom from 1 to 8 at which every strip fits a box of that size.
[[nodiscard]] std::int32_t PreviewZoom(const std::vector<TModePreview>& modes, std::int32_t boxWidth,
                                       std::int32_t boxHeight);

// What the font chooser says under the size: that a family is drawn in another face, the strikes of
// a face of bitmaps, or the pixel sizes an outline face draws without partly covered pixels, with
// those that are whole points. Empty when there is nothing to say.
[[nodiscard]] std::string SizeHintText(const TFaceSizeHints& hints, const TChosenFont& font);

// The font files whose own face can be drawn: TrueType and OpenType fonts and collections, and
// OpenType bitmap fonts.
extern const char* const kFaceFileFilter;
[[nodiscard]] bool IsFaceFilePath(const std::string& path);

// "Liberation Serif Bold": the family and the style, a regular style left out.
[[nodiscard]] std::string FaceTitle(const TFaceNames& face);

// The status bar's name of the chosen font: FontStatusText for an installed face; for a file, its
// name, the face's number in a collection, and the size ("Fonts.ttc, face 2, 12 Point").
[[nodiscard]] std::string ChosenFontText(const TChosenFont& font);

}  // namespace kerravel
