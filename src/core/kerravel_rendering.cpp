/*
 * Moves rendering choices between the settings and the TRenderChoices that drawing uses, puts them
 * and the chosen font into words, proposes effect colours from a palette and composes preview
 * strips. Loading and storing both walk the table from ChoiceFields(), so that table decides which
 * values travel and where they are kept. Loading settles the mode first, since the defaults of the
 * rest are built from it. The functions keep no state between calls and work on what they are
 * passed.
 */
#include "kerravel_rendering.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "kerravel_choice_fields.h"
#include "kerravel_limits.h"
#include "kerravel_report.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

std::string numberList(const std::vector<std::int32_t>& numbers) {
    std::string text;
    for (const std::int32_t n : numbers) {
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    }
    return text;
}

constexpr std::int32_t kMaxPreviewZoom = 8;

}  // namespace

namespace {

struct TColourTraits {
    std::int32_t Luma;  // 0-255000
    bool Grey;
    std::int32_t Hue;  // degrees, for colours that are not grey
};

TColourTraits traitsOf(const TPalette& palette, std::size_t i) {
    const std::int32_t r = palette[3 * i];
    const std::int32_t g = palette[3 * i + 1];
    const std::int32_t b = palette[3 * i + 2];
    const std::int32_t high = std::max({r, g, b});
    const std::int32_t low = std::min({r, g, b});
    const std::int32_t chroma = high - low;
    // A colour is grey when its chroma is at most a fifth of its highest channel or below 16: 200,
    // 170, 165 has a chroma of 35, and 175 is not above 200. Black falls in here too, which keeps
    // the divisions by chroma below away from zero.
    TColourTraits traits{299 * r + 587 * g + 114 * b, chroma * 5 <= high || chroma < 16, 0};
    if (!traits.Grey) {
        // With red highest and blue above green the angle comes out negative: 200, 40, 80 gives 60
        // * -40 / 160 = -15, which the next step turns into 345.
        std::int32_t hue = high == r ? 60 * (g - b) / chroma : high == g ? 120 + 60 * (b - r) / chroma
                                                                          : 240 + 60 * (r - g) / chroma;
        traits.Hue = (hue + 360) % 360;
    }
    return traits;
}

bool sameHue(const TColourTraits& a, const TColourTraits& b) {
    if (a.Grey || b.Grey) {
        return a.Grey && b.Grey;
    }
    const std::int32_t apart = std::abs(a.Hue - b.Hue);
    // Hue is a circle, so the shorter way round counts: 350 and 5 are 345 apart one way and 15 the
    // other, and match.
    return std::min(apart, 360 - apart) <= 20;
}

}  // namespace

TEffectColours ProposedEffectColours(const TPalette& palette, std::uint8_t ink) {
    const TColourTraits inked = traitsOf(palette, ink);
    std::optional<std::size_t> darkest;      // of the whole palette, index 0 aside
    std::optional<std::size_t> darker;       // darkest entry darker than the ink
    std::optional<std::size_t> darkerOfHue;  // the same, of the ink's hue
    for (std::size_t i = 1; i < 256; ++i) {
        const TColourTraits colour = traitsOf(palette, i);
        auto keepDarkest = [&](std::optional<std::size_t>& best) {
            // Strictly darker, so among entries of equal brightness the lowest index is kept.
            if (!best || colour.Luma < traitsOf(palette, *best).Luma) {
                best = i;
            }
        };
        keepDarkest(darkest);
        if (i != ink && colour.Luma < inked.Luma) {
            keepDarkest(darker);
            if (sameHue(colour, inked)) {
                keepDarkest(darkerOfHue);
            }
        }
    }
    TEffectColours proposed;
    proposed.RampLast = ink;
    proposed.RampFirst = static_cast<std::uint8_t>(darkerOfHue ? *darkerOfHue : darker ? *darker : ink);
    proposed.Outline = static_cast<std::uint8_t>(darkest.value_or(ink));
    proposed.Shadow = proposed.Outline;
    return proposed;
}

// A hex escape takes in every hex digit that follows it. It ends here because g is not one; a
// digit or a letter from A to F in that place would become part of the escape.
const char* const kPreviewText = "\xC1g&8";
const char* const kFaceFileFilter = "Font files|*.ttf *.otf *.ttc *.otc *.otb";

const char* RenderModeTitle(TRenderMode mode) {
    static const char* const titles[] = {"Qt", "Mono", "Light", "Unhinted", "Supersampled"};
    return titles[static_cast<int>(mode)];
}

bool ModeSmooths(TRenderMode mode) { return mode != TRenderMode::Qt && mode != TRenderMode::Mono; }

TRenderChoices ChoicesInMode(const TRenderChoices& choices, TRenderMode mode) {
    TRenderChoices moved = choices;
    if (choices.Style.Threshold == DefaultThreshold(choices.Mode)) {
        moved.Style.Threshold = DefaultThreshold(mode);
    }
    moved.Mode = mode;
    return moved;
}

namespace {

// The settings' value as TChoiceAccess has it; a mode of another name is none.
std::optional<std::int32_t> storedValue(const TChoiceField& field, const TSettings& settings) {
    // One way of storing is followed: text, then whole number, then switch. The switch pointer is
    // used without a test, so a field with neither of the others must have it.
    const TStoredChoice& stored = field.Stored;
    if (stored.Text != nullptr) {
        const auto mode = RenderModeNamed(settings.*stored.Text);
        return mode ? std::optional<std::int32_t>(static_cast<std::int32_t>(*mode)) : std::nullopt;
    }
    if (stored.Whole != nullptr) {
        const std::int32_t value = settings.*stored.Whole;
        return field.Range.Holds(value) ? std::optional<std::int32_t>(value) : std::nullopt;
    }
    return settings.*stored.YesNo ? 1 : 0;
}

}  // namespace

TRenderChoices RenderChoicesOf(const TSettings& settings) {
    const auto mode = storedValue(ChoiceField(TChoice::Mode), settings);
    TRenderChoices choices = DefaultChoices(mode ? static_cast<TRenderMode>(*mode) : TRenderMode::Qt);
    for (const TChoiceField& field : ChoiceFields()) {
        if (!field.Alone() || field.Id == TChoice::Mode) {
            continue;
        }
        if (field.Kind != TChoiceKind::Switch) {
            // A missing value leaves the mode's default in place. The Switch member is not looked
            // at here, so a value that belongs to an effect is taken even while that effect is
            // off.
            if (const auto value = storedValue(field, settings)) {
                field.Set(choices, *value);
            }
            continue;
        }
        // An effect is taken whole or not at all.
        TRenderChoices taken = choices;
        bool whole = storedValue(field, settings) == 1;
        for (const TChoiceField& value : ChoiceFields()) {
            if (!value.Alone() && value.Switch == field.Id) {
                const auto stored = storedValue(value, settings);
                whole = whole && stored.has_value();
                value.Set(taken, stored.value_or(0));
            }
        }
        field.Set(taken, 1);
        // Holds is asked with the effect switched on and its values in place, so the copy must be
        // complete first. If one value is out of range or the test fails, choices keeps what it
        // had.
        if (whole && (field.Holds == nullptr || field.Holds(taken))) {
            choices = taken;
        }
    }
    return choices;
}

// Writes every field of the table, also those RenderChoicesOf passes over and the values of
// effects that are off. The kinds of storage are tested in the order storedValue uses, so a field
// is read back from where it was written.
void StoreRenderChoices(const TRenderChoices& choices, TSettings& settings) {
    for (const TChoiceField& field : ChoiceFields()) {
        const TStoredChoice& stored = field.Stored;
        const std::int32_t value = field.Get(choices);
        if (stored.Text != nullptr) {
            settings.*stored.Text = RenderModeName(static_cast<TRenderMode>(value));
        } else if (stored.Whole != nullptr) {
            settings.*stored.Whole = value;
        } else {
            settings.*stored.YesNo = value != 0;
        }
    }
}

std::string RenderChoicesText(const TRenderChoices& choices) {
    const TInkStyle& style = choices.Style;
    std::string text = RenderModeTitle(choices.Mode);
    if (style.Ramp) {
        text += ", ramp " + std::to_string(style.RampFirst) + "-" + std::to_string(style.RampLast);
    } else if (ModeSmooths(choices.Mode)) {
        text += ", threshold " + std::to_string(style.Threshold);
    }
    if (style.Outline) {
        text += ", outline " + std::to_string(style.OutlineIndex) + (style.Outline8 ? " (8-connected)" : "");
    }
    if (style.Shadow) {
        text += ", shadow " + std::to_string(style.ShadowIndex) + " at " + std::to_string(style.ShadowDx) + ", " +
                std::to_string(style.ShadowDy);
    }
    if (choices.Options.MetricHeight) {
        text += ", metric height";
    }
    if (choices.Options.FitCells) {
        text += ", cells fit the ink";
    }
    if (choices.Options.DrawMissingBox) {
        text += ", missing-glyph boxes";
    }
    return text;
}

std::vector<std::uint8_t> RampIndices(const TInkStyle& style) {
    std::vector<std::uint8_t> indices;
    if (style.Ramp) {
        // The ends may come in either order. The counter is an int because a byte would wrap from
        // 255 to 0, and a ramp ending at 255 would never finish.
        for (int i = std::min(style.RampFirst, style.RampLast); i <= std::max(style.RampFirst, style.RampLast); ++i) {
            indices.push_back(static_cast<std::uint8_t>(i));
        }
    }
    return indices;
}

TBMImage PreviewStrip(const std::string& text, TTextRenderer& renderer, const TChosenFont& font,
                      const TRenderChoices& choices, std::uint8_t inkIndex) {
    // One table for each character, so that any characters can be drawn in the text's order.
    TSFTFile document;
    for (const char c : text) {
        document.AddCharTable(static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c));
    }
    return ComposeGlyphs(RenderGlyphs(document, renderer, font, choices.Options), inkIndex, choices.Style).Image;
}

std::int32_t PreviewZoom(const std::vector<TModePreview>& modes, std::int32_t boxWidth, std::int32_t boxHeight) {
    std::int32_t width = 0;
    std::int32_t height = 0;
    for (const TModePreview& mode : modes) {
        width = std::max(width, mode.Image.Width);
        height = std::max(height, mode.Image.Height);
    }
    // Starts at the limit and is cut by both sides: strips up to 60 x 20 in a box of 300 x 90
    // allow 5 and 4, so the zoom is 4. A side of 0 is left out, as it would divide by zero.
    std::int32_t zoom = kMaxPreviewZoom;
    if (width > 0) {
        zoom = std::min(zoom, boxWidth / width);
    }
    if (height > 0) {
        zoom = std::min(zoom, boxHeight / height);
    }
    return std::max(zoom, 1);
}

std::string SizeHintText(const TFaceSizeHints& hints, const TChosenFont& font) {
    std::string text;
    if (font.File.empty() && !hints.Face.empty() && !FaceIsOfFamily(hints.Face, font.Name)) {
        text = "'" + font.Name + "' is not installed; the nearest is '" + hints.Face + "'.";
    }
    // Sizes of 12, 13 and 16 read "12, 13, 16 pixels (9, 12 points).": 13 has no whole point size
    // and appears in pixels only. An empty list adds nothing, not even a space.
    auto add = [&text](const char* what, const std::vector<std::int32_t>& sizes) {
        if (sizes.empty()) {
            return;
        }
        std::vector<std::int32_t> points;
        for (const std::int32_t pixels : sizes) {
            // 96 dots per inch: a point is 4/3 of a pixel, so only multiples of 4 pixels are whole points.
            if (pixels % 4 == 0) {
                points.push_back(pixels * 3 / 4);
            }
        }
        text += (text.empty() ? "" : " ") + std::string(what) + numberList(sizes) + " pixels" +
                (points.empty() ? "" : " (" + numberList(points) + " points)") + ".";
    };
    if (!hints.Outlines) {
        add("Bitmaps only, at ", hints.Strikes);
        return text;
    }
    add("Draws without partly covered pixels at ", hints.CleanPixelSizes);
    // The modes that hint for black and white draw these from the bitmaps, not the outlines.
    add("Bitmaps embedded for the qt and mono modes at ", hints.Strikes);
    return text;
}

// Goes by the extension alone, in any letter case, and does not open the file. The list must match
// kFaceFileFilter, or the filter would show files that are refused here.
bool IsFaceFilePath(const std::string& path) {
    const std::string ext = LowerAscii(ExtractFileExt(path));
    return ext == ".ttf" || ext == ".otf" || ext == ".ttc" || ext == ".otc" || ext == ".otb";
}

std::string FaceTitle(const TFaceNames& face) {
    if (face.Style.empty() || LowerAscii(face.Style) == "regular") {
        return face.Family;
    }
    return face.Family.empty() ? face.Style : face.Family + " " + face.Style;
}

std::string ChosenFontText(const TChosenFont& font) {
    if (font.File.empty()) {
        return FontStatusText(font);
    }
    // Face 0 is not mentioned, so the first face of a collection reads like a file with a single
    // font.
    return ExtractFileName(font.File) + (font.FaceIndex != 0 ? ", face " + std::to_string(font.FaceIndex) : "") + ", " +
           std::to_string(font.Size) + " Point";
}

}  // namespace kerravel
