#pragma once
// The rendering choices, one row each: the settings key that stores a choice, the recipe member
// that writes it, the command-line option that gives it and the Rendering window's control that
// shows it, with its range and its default. The settings, recipes, the command line and the window
// read and write the choices through these rows, so that a new choice is a new row (and its place
// in the window's layout).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kerravel_limits.h"
#include "kerravel_registry.h"
#include "kerravel_rendering.h"

namespace kerravel {

// In the order of the rows: the settings' order of keys, each effect's switch before its values.
enum class TChoice {
    Mode,
    Threshold,
    Ramp,
    RampFirst,
    RampLast,
    Outline,
    OutlineIndex,
    Outline8,
    Shadow,
    ShadowIndex,
    ShadowDx,
    ShadowDy,
    MetricHeight,
    FitCells,
    MissingBox,
};
inline constexpr std::size_t kNumChoices = 15;

enum class TChoiceKind {
    Mode,    // the rasteriser: its name in the settings and a recipe, a list in the window
    Switch,  // an effect on or off: an object of its values in a recipe, a group box around them
    Level,   // a coverage level, 0 standing for the mode's own: a spin box
    Number,  // a whole number: a spin box
    Index,   // a palette index: a spin box with the entry's colour beside it
    Flag,    // yes or no: true or false in a recipe, a check box
    Either,  // yes or no, written as Range's high end for yes and its low end for no: a check box
};

// Where the settings keep a choice: a text, a whole number or a yes-no, as the kind has it.
struct TStoredChoice {
    const char* Key = "";
    std::string TSettings::*Text = nullptr;
    std::int32_t TSettings::*Whole = nullptr;
    bool TSettings::*YesNo = nullptr;
};

// The member of a recipe: in the font's own members (Object ""), in one of its objects, or in the
// object of an effect's switch.
struct TRecipeChoice {
    const char* Object = "";
    const char* Member = "";
};

// The window's control: its object name, the caption of a check box or group box, its tool tip.
struct TChoiceControl {
    const char* Name = "";
    const char* Caption = "";
    const char* Tip = "";
};

// A command-line option as its help lists it; none (Name "") for a value given in its switch's
// option, no value name for a flag.
struct TChoiceOption {
    const char* Name = "";
    const char* ValueName = "";
    const char* Help = "";
};

// The choice in TRenderChoices, as a whole number: a mode by its place in kRenderModes, yes as 1.
struct TChoiceAccess {
    std::int32_t (*Get)(const TRenderChoices& choices) = nullptr;
    void (*Set)(TRenderChoices& choices, std::int32_t value) = nullptr;
};

struct TChoiceField {
    TChoice Id;
    TChoiceKind Kind;
    TChoice Switch;  // the effect whose value it is; its own Id when it stands alone
    TRange Range;          // what the settings, a recipe, the window and the command line take
    std::int32_t Default;  // as TChoiceAccess has it
    TStoredChoice Stored;
    TRecipeChoice Recipe;
    TChoiceControl Control;
    TChoiceOption Option;
    TChoiceAccess Access;
    // A switch's values that cannot be drawn together, and what a recipe is told at which value.
    bool (*Holds)(const TRenderChoices& choices) = nullptr;
    const char* Refusal = "";
    TChoice RefusedAt = TChoice::Mode;

    [[nodiscard]] bool Alone() const { return Switch == Id; }
    [[nodiscard]] std::int32_t Get(const TRenderChoices& choices) const { return Access.Get(choices); }
    void Set(TRenderChoices& choices, std::int32_t value) const { Access.Set(choices, value); }
};

// Every row, in the order of TChoice.
[[nodiscard]] const std::array<TChoiceField, kNumChoices>& ChoiceFields();
[[nodiscard]] const TChoiceField& ChoiceField(TChoice id);

// The value a choice has when none is given: the row's, or the mode's own threshold for a level.
[[nodiscard]] std::int32_t ChoiceDefault(const TChoiceField& field, TRenderMode mode);
// Every choice at its default in that mode.
[[nodiscard]] TRenderChoices DefaultChoices(TRenderMode mode);

// The first effect that is on with values it cannot be drawn with (a shadow at 0, 0); none when
// every one can be.
[[nodiscard]] const TChoiceField* RefusedChoice(const TRenderChoices& choices);

// "qt, mono, light, unhinted or supersampled": every mode's name, as messages list them.
[[nodiscard]] std::string RenderModeList();

}  // namespace kerravel
