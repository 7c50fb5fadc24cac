/*
 * Holds one constant table that describes each render choice: its kind, range, default, setting,
 * recipe name, control, command line option and the way to reach its value in TRenderChoices.
 * Values pass through the table as std::int32_t, whatever type the member has, so code can loop
 * over the rows without knowing the members. DefaultChoices writes through the rows, and
 * RefusedChoice reads through them to find a choice that cannot stand. Rows are found by position,
 * so their order must be that of TChoice, which is checked while compiling.
 */
#include "kerravel_choice_fields.h"

#include <type_traits>

namespace kerravel {

namespace {

// Part picks a struct inside TRenderChoices and Member a value inside that struct. Both are
// template arguments, so each pair gets its own static Get and Set, whose plain addresses can be
// kept in a constexpr table.
template <auto Part, auto Member>
struct TInside {
    static std::int32_t Get(const TRenderChoices& choices) { return static_cast<std::int32_t>((choices.*Part).*Member); }
    static void Set(TRenderChoices& choices, std::int32_t value) {
        // decltype(held) is a reference type here, so the reference is removed before the cast.
        // The cast turns the number into the member's own type; for a bool member, any value but 0
        // is stored as true and reads back as 1.
        auto& held = (choices.*Part).*Member;
        held = static_cast<std::remove_reference_t<decltype(held)>>(value);
    }
};

template <auto Part, auto Member>
constexpr TChoiceAccess inside() {
    return {&TInside<Part, Member>::Get, &TInside<Part, Member>::Set};
}

// Mode lies directly in TRenderChoices, not in one of its parts, so inside() cannot reach it and
// it gets accessors of its own.
constexpr TChoiceAccess kModeAccess = {
    [](const TRenderChoices& choices) { return static_cast<std::int32_t>(choices.Mode); },
    [](TRenderChoices& choices, std::int32_t value) { choices.Mode = static_cast<TRenderMode>(value); }};

template <auto Member>
constexpr TChoiceAccess ofStyle() {
    return inside<&TRenderChoices::Style, Member>();
}

template <auto Member>
constexpr TChoiceAccess ofOptions() {
    return inside<&TRenderChoices::Options, Member>();
}

// The type of the member pointer chooses the overload, and each fills just one of the three
// pointers. A reader of the row can tell the setting's type by which pointer is not null.
constexpr TStoredChoice stored(const char* key, std::string TSettings::*text) { return {key, text, nullptr, nullptr}; }
constexpr TStoredChoice stored(const char* key, std::int32_t TSettings::*whole) { return {key, nullptr, whole, nullptr}; }
constexpr TStoredChoice stored(const char* key, bool TSettings::*yesNo) { return {key, nullptr, nullptr, yesNo}; }

constexpr TRange kYesNo{0, 1};
// The accessors cast the mode itself and do not look it up in kRenderModes, so this range relies
// on the modes being numbered from 0 without gaps.
constexpr TRange kModeIndices{0, static_cast<std::int32_t>(kRenderModes.size()) - 1};
// For choices whose value is written inside another choice's option: RampFirst and RampLast, for
// example, come from the FIRST-LAST of "ramp".
constexpr TChoiceOption kNoOption{};

constexpr TChoiceField field(TChoice id, TChoiceKind kind, TChoice within, TRange range, std::int32_t initial,
                             TStoredChoice store, TRecipeChoice recipe, TChoiceControl control, TChoiceOption option,
                             TChoiceAccess access) {
    // The last three values mean that nothing is refused: no condition, no text, and the row
    // itself as the place of refusal. refusing() replaces them.
    return {id, kind, within, range, initial, store, recipe, control, option, access, nullptr, "", id};
}

// A shadow at 0, 0 lies under the glyph and shows nowhere.
bool shadowMoved(const TRenderChoices& choices) { return choices.Style.ShadowDx != 0 || choices.Style.ShadowDy != 0; }

// Takes the row by value and returns the changed copy, so it can wrap field() inside the constexpr
// table. The row refused and the place reported may differ: Shadow is refused, but at ShadowDx.
constexpr TChoiceField refusing(TChoiceField row, bool (*holds)(const TRenderChoices&), const char* refusal, TChoice at) {
    row.Holds = holds;
    row.Refusal = refusal;
    row.RefusedAt = at;
    return row;
}

using C = TChoice;
using K = TChoiceKind;

// A row whose within is its own id stands alone or heads a group; the others name their head, as
// ShadowDx names Shadow. OutlineIndex and ShadowIndex share the recipe pair "ink", "index", so
// only within tells them apart.
constexpr std::array<TChoiceField, kNumChoices> kFields = {
    field(C::Mode, K::Mode, C::Mode, kModeIndices, 0, stored("RENDER_MODE", &TSettings::RenderMode), {"", "render"},
          {"RenderMode", "", ""},
          {"render", "MODE",
           "Draws with Qt (qt, the default) or FreeType: mono (hinted black and white), light (lightly hinted, "
           "smoothed), unhinted (smoothed) or supersampled (4 x 4)."},
          kModeAccess),
    field(C::Threshold, K::Level, C::Threshold, kThresholds, 0, stored("THRESHOLD", &TSettings::Threshold),
          {"ink", "threshold"},
          {"Threshold", "", "The coverage from which a pixel is ink: 1 takes any trace, 255 only full pixels"},
          {"threshold", "LEVEL",
           "Counts a pixel as ink from this coverage up (default 1, any trace; 128 for smoothed modes)."},
          ofStyle<&TInkStyle::Threshold>()),

    field(C::Ramp, K::Switch, C::Ramp, kYesNo, 0, stored("RAMP", &TSettings::Ramp), {"ink", "ramp"},
          {"Ramp", "Smooth onto a palette &ramp",
           "Coverage spread over a run of palette entries, from the glyph's edge to full ink, in place of the "
           "threshold and the glyph colour"},
          {"ramp", "FIRST-LAST", "Maps coverage onto the palette indices FIRST to LAST, edge to full ink."},
          ofStyle<&TInkStyle::Ramp>()),
    field(C::RampFirst, K::Index, C::Ramp, kPaletteIndices, 0, stored("RAMP_FIRST", &TSettings::RampFirst),
          {"ink", "first"}, {"RampFirst", "", ""}, kNoOption, ofStyle<&TInkStyle::RampFirst>()),
    field(C::RampLast, K::Index, C::Ramp, kPaletteIndices, 0, stored("RAMP_LAST", &TSettings::RampLast),
          {"ink", "last"}, {"RampLast", "", ""}, kNoOption, ofStyle<&TInkStyle::RampLast>()),

    field(C::Outline, K::Switch, C::Outline, kYesNo, 0, stored("OUTLINE", &TSettings::Outline), {"ink", "outline"},
          {"Outline", "&Outline", ""},
          {"outline", "INDEX[:8]", "Draws a one-pixel outline in this index; :8 makes it 8-connected."},
          ofStyle<&TInkStyle::Outline>()),
    field(C::OutlineIndex, K::Index, C::Outline, kPaletteIndices, 0, stored("OUTLINE_INDEX", &TSettings::OutlineIndex),
          {"ink", "index"}, {"OutlineIndex", "", ""}, kNoOption, ofStyle<&TInkStyle::OutlineIndex>()),
    field(C::Outline8, K::Either, C::Outline, TRange{4, 8}, 0, stored("OUTLINE_8", &TSettings::Outline8),
          {"ink", "connected"}, {"Outline8", "&8-connected (corners too)", ""}, kNoOption,
          ofStyle<&TInkStyle::Outline8>()),

    refusing(field(C::Shadow, K::Switch, C::Shadow, kYesNo, 0, stored("SHADOW", &TSettings::Shadow), {"ink", "shadow"},
                   {"Shadow", "&Shadow", ""},
                   {"shadow", "INDEX[:DX,DY]", "Draws a shadow in this index at DX,DY (default 1,1) behind the glyphs."},
                   ofStyle<&TInkStyle::Shadow>()),
             &shadowMoved, "an offset other than 0, 0", C::ShadowDx),
    field(C::ShadowIndex, K::Index, C::Shadow, kPaletteIndices, 0, stored("SHADOW_INDEX", &TSettings::ShadowIndex),
          {"ink", "index"}, {"ShadowIndex", "", ""}, kNoOption, ofStyle<&TInkStyle::ShadowIndex>()),
    field(C::ShadowDx, K::Number, C::Shadow, kShadowOffsets, 1, stored("SHADOW_DX", &TSettings::ShadowDx),
          {"ink", "dx"}, {"ShadowDx", "", ""}, kNoOption, ofStyle<&TInkStyle::ShadowDx>()),
    field(C::ShadowDy, K::Number, C::Shadow, kShadowOffsets, 1, stored("SHADOW_DY", &TSettings::ShadowDy),
          {"ink", "dy"}, {"ShadowDy", "", ""}, kNoOption, ofStyle<&TInkStyle::ShadowDy>()),

    field(C::MetricHeight, K::Flag, C::MetricHeight, kYesNo, 0, stored("METRIC_HEIGHT", &TSettings::MetricHeight),
          {"fitting", "metricHeight"},
          {"MetricHeight", "Keep the strip at the font's ascent + descent (&metric height)",
           "For games whose layout needs that height; ink above and below is cut and reported"},
          {"metric-height", "", "Keeps the strip at the font's ascent plus descent, cutting ink beyond it."},
          ofOptions<&TRenderOptions::MetricHeight>()),
    field(C::FitCells, K::Flag, C::FitCells, kYesNo, 0, stored("FIT_CELLS", &TSettings::FitCells),
          {"fitting", "fitCells"}, {"FitCells", "Grow &cells to hold overhanging ink", ""},
          {"fit-cells", "", "Widens each cell to hold ink that overhangs it."},
          ofOptions<&TRenderOptions::FitCells>()),
    field(C::MissingBox, K::Flag, C::MissingBox, kYesNo, 0, stored("MISSING_BOX", &TSettings::MissingBox),
          {"fitting", "missingBox"}, {"MissingBox", "Draw the face's missing-glyph &box for characters it lacks", ""},
          {"missing-box", "", "Draws the face's missing-glyph box for characters it lacks."},
          ofOptions<&TRenderOptions::DrawMissingBox>()),
};

// Row i must have the id numbered i. If the rows of Ramp and RampFirst changed places, this would
// give false and the build would stop, where otherwise ChoiceField would return the wrong row.
constexpr bool inOrderOfTheirIds() {
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (static_cast<std::size_t>(kFields[i].Id) != i) {
            return false;
        }
    }
    return true;
}
static_assert(inOrderOfTheirIds(), "ChoiceField finds a row by its place");

}  // namespace

const std::array<TChoiceField, kNumChoices>& ChoiceFields() { return kFields; }

// The id is used as an index without a check, so it must be one of the kNumChoices real choices.
// The reference stays good for the whole run, since the table is static.
const TChoiceField& ChoiceField(TChoice id) { return kFields[static_cast<std::size_t>(id)]; }

// A Level's default depends on the mode, so the 0 in the Threshold row is not used here; other
// kinds take the row's own default.
std::int32_t ChoiceDefault(const TChoiceField& row, TRenderMode mode) {
    return row.Kind == TChoiceKind::Level ? DefaultThreshold(mode) : row.Default;
}

TRenderChoices DefaultChoices(TRenderMode mode) {
    TRenderChoices choices;
    for (const TChoiceField& row : kFields) {
        row.Set(choices, ChoiceDefault(row, mode));
    }
    // Must follow the loop, because the Mode row has just written its own default, 0, over the
    // mode.
    choices.Mode = mode;
    return choices;
}

// Gives the first row that is switched on while its condition fails, or null when there is none. A
// shadow at 0, 0 returns the Shadow row; at 0, 1, or with the shadow off, it passes. The pointer
// is into the static table, so the caller does not free it.
const TChoiceField* RefusedChoice(const TRenderChoices& choices) {
    for (const TChoiceField& row : kFields) {
        if (row.Holds != nullptr && row.Get(choices) != 0 && !row.Holds(choices)) {
            return &row;
        }
    }
    return nullptr;
}

std::string RenderModeList() {
    std::string text;
    for (std::size_t i = 0; i < kRenderModes.size(); ++i) {
        // The first name is tested for before the last, so a single name gets no " or " before it.
        // Three names read "a, b or c".
        text += (i == 0 ? "" : i + 1 == kRenderModes.size() ? " or " : ", ") + std::string(RenderModeName(kRenderModes[i]));
    }
    return text;
}

}  // namespace kerravel
