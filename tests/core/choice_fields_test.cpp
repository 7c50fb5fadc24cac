// Every row of the rendering choices: its settings key and its recipe member keep the value given
// them, and a value out of its range is refused in the one wording of each.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "kerravel_choice_fields.h"
#include "kerravel_json_layout.h"
#include "kerravel_json_reader.h"
#include "kerravel_recipe.h"
#include "kerravel_settings_file.h"
#include "lec_test_support.h"

namespace kerravel {

// A failing row is named, not dumped as bytes.
void PrintTo(const TChoiceField& field, std::ostream* out) { *out << field.Stored.Key; }

namespace {

using testing::TTempDir;

// GoogleTest takes only letters, digits and underscores in these names and refuses duplicates, so
// each row's Control.Name has to keep to that.
std::string fieldName(const ::testing::TestParamInfo<TChoiceField>& info) { return info.param.Control.Name; }

// The choices with the row at the value and, for an effect's value, the effect on.
TRenderChoices choicesWith(const TChoiceField& field, std::int32_t value) {
    TRenderChoices choices = DefaultChoices(TRenderMode::Light);
    if (field.Kind == TChoiceKind::Mode) {
        // The mode row starts from the defaults of the mode it names, not from Light's with the
        // mode swapped, since a default such as the threshold depends on the mode.
        return DefaultChoices(static_cast<TRenderMode>(value));
    }
    ChoiceField(field.Switch).Set(choices, 1);
    field.Set(choices, value);
    return choices;
}

// The values a row can hold that are not its default: both ends of its range, or yes.
std::vector<std::int32_t> valuesOf(const TChoiceField& field) {
    // There is no default label, so a compiler that checks enum switches can point out a new kind
    // that is not placed here.
    switch (field.Kind) {
    case TChoiceKind::Switch:
    case TChoiceKind::Flag:
    case TChoiceKind::Either:
        return {1};
    case TChoiceKind::Mode:
    case TChoiceKind::Level:
    case TChoiceKind::Number:
    case TChoiceKind::Index:
        break;
    }
    return {field.Range.Low, field.Range.High};
}

// "ink.shadow.dx": where a recipe's font holds the row.
std::string placeOf(const TChoiceField& field) {
    // An empty Object means the row sits directly in the font, so no leading dot is written. The
    // pointer is read without a check and must not be null.
    std::string place = *field.Recipe.Object != '\0' ? std::string(field.Recipe.Object) + "." : std::string();
    if (!field.Alone()) {
        place += std::string(ChoiceField(field.Switch).Recipe.Member) + ".";
    }
    return place + field.Recipe.Member;
}

// A recipe of one font whose row is given as that JSON text.
std::string recipeWith(const TChoiceField& field, const std::string& json) {
    std::string text = json;
    std::string place = placeOf(field);
    // Wraps from the innermost name outwards, cutting the place at its last dot each time.
    // "ink.shadow.dx" with 3 becomes {"dx": 3}, then {"shadow": {"dx": 3}}, and "ink" is left over
    // as the name the font itself gets below.
    for (auto dot = place.rfind('.'); dot != std::string::npos; dot = place.rfind('.')) {
        text = "{\"" + place.substr(dot + 1) + "\": " + text + "}";
        place.resize(dot);
    }
    return R"({"format": "kerravel-recipe", "fonts": [{"template": 5, "render": "light", ")" + place + "\": " + text +
           "}]}";
}

TRenderChoices choicesOfRecipe(const std::string& json) {
    // The request is held as a value of its own, so it does not depend on how long the parsed
    // recipe lives.
    const TTemplateFontRequest request = RecipeFromJson(ParseJson(json), "").Fonts.at(0).Request;
    return TRenderChoices{request.Mode, request.Style, request.Options};
}

// The file's lines, with "\n" ends whatever the system's are (Windows' store writes "\r\n").
std::string fileText(const std::string& path) {
    // Opened as binary so that the bytes arrive as stored on every system. A file that cannot be
    // opened gives an empty text, which then fails the caller's search.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Row by row, so that a choice that operator== leaves out is compared too.
void expectSameChoices(const TRenderChoices& a, const TRenderChoices& b, const std::string& where) {
    // EXPECT rather than ASSERT, so one run reports every row that differs and not just the first.
    for (const TChoiceField& field : ChoiceFields()) {
        EXPECT_EQ(field.Get(a), field.Get(b)) << field.Control.Name << " in " << where;
    }
}

class ChoiceFieldTest : public ::testing::TestWithParam<TChoiceField> {};

// Sends the choices through settings, file, settings and back to choices. All rows are compared at
// the end, so a key that disturbs another row fails too.
TEST_P(ChoiceFieldTest, TheSettingsKeyKeepsTheValue) {
    const TChoiceField& field = GetParam();
    for (const std::int32_t value : valuesOf(field)) {
        const TRenderChoices choices = choicesWith(field, value);
        TTempDir dir;
        TSettings settings;
        StoreRenderChoices(choices, settings);
        {
            // The inner scope ends this store before the file is read as text and opened by a
            // second store.
            TIniSettingsBackend store(dir.File("k.conf"));
            SaveSettings(settings, store);
        }
        const std::string stored =
            field.Kind == TChoiceKind::Mode ? RenderModeName(choices.Mode) : std::to_string(value);
        // The line end is part of the search, so that a stored 12 does not pass for a 1.
        EXPECT_NE(fileText(dir.File("k.conf")).find(std::string(field.Stored.Key) + "=" + stored + "\n"),
                  std::string::npos)
            << fileText(dir.File("k.conf"));
        // Fresh settings hold only defaults, so a value other than the default can have come only
        // from the file.
        TSettings read;
        TIniSettingsBackend store(dir.File("k.conf"));
        LoadSettings(read, store);
        expectSameChoices(RenderChoicesOf(read), choices, fileText(dir.File("k.conf")));
    }
}

TEST_P(ChoiceFieldTest, TheRecipeMemberKeepsTheValue) {
    const TChoiceField& field = GetParam();
    for (const std::int32_t value : valuesOf(field)) {
        TFontJob job;
        job.Request.TemplateIndex = 5;
        const TRenderChoices choices = choicesWith(field, value);
        job.Request.Mode = choices.Mode;
        job.Request.Style = choices.Style;
        job.Request.Options = choices.Options;
        const std::string json = WriteJson(RecipeToJson(TRecipe{{job}}, ""));
        expectSameChoices(choicesOfRecipe(json), choices, json);
        // The member is where the row says, spelt as its kind writes it.
        const nlohmann::ordered_json written = ParseJson(json);
        // A pointer, because it has to move down one object per name, which a reference cannot do.
        // For "ink.shadow.dx" the loop enters "ink" and "shadow" and leaves "dx" for the check
        // after it.
        const nlohmann::ordered_json* at = &written.at("fonts").at(0);
        std::string place = placeOf(field);
        for (auto dot = place.find('.'); dot != std::string::npos; dot = place.find('.')) {
            const std::string name = place.substr(0, dot);
            ASSERT_TRUE(at->contains(name)) << json;
            at = &at->at(name);
            place.erase(0, dot + 1);
        }
        ASSERT_TRUE(at->contains(place)) << json;
        at = &at->at(place);
        switch (field.Kind) {
        case TChoiceKind::Mode:
            EXPECT_EQ(*at, RenderModeName(choices.Mode));
            break;
        case TChoiceKind::Switch:
            // An effect that is on is written as the object holding its values, so there is no yes
            // or no to compare.
            EXPECT_TRUE(at->is_object()) << json;
            break;
        case TChoiceKind::Flag:
            EXPECT_TRUE(at->is_boolean() && at->get<bool>()) << json;
            break;
        case TChoiceKind::Either:
            // An either row is held as 0 or 1 in the choices, but the recipe spells its yes as the
            // upper end of the range, not as 1.
            EXPECT_EQ(*at, field.Range.High);
            break;
        case TChoiceKind::Level:
        case TChoiceKind::Number:
        case TChoiceKind::Index:
            EXPECT_EQ(*at, value);
            break;
        }
    }
}

std::string refusalOf(const std::string& json) {
    try {
        (void)choicesOfRecipe(json);
    } catch (const EKerravelError& error) {
        return error.what();
    }
    // Not the wording of any refusal, so a value wrongly accepted fails the comparison and shows
    // why. Exceptions of other types pass through and fail the test.
    return "taken";
}

TEST_P(ChoiceFieldTest, AValueOutOfRangeIsRefusedInTheRecipeAndForgottenInTheSettings) {
    const TChoiceField& field = GetParam();
    const std::string place = "fonts[0]." + placeOf(field) + ": ";
    // recipeWith always writes "render": "light" itself, so the mode row needs a recipe of its
    // own.
    if (field.Kind == TChoiceKind::Mode) {
        EXPECT_EQ(refusalOf(R"({"format": "kerravel-recipe", "fonts": [{"template": 5, "render": "nine"}]})"),
                  place + "expected " + RenderModeList());
        return;
    }
    if (field.Kind == TChoiceKind::Switch || field.Kind == TChoiceKind::Flag) {
        // The number 1 is neither an object nor a boolean, so it is wrong for both kinds, even
        // though the settings file does write 1 for yes.
        EXPECT_EQ(refusalOf(recipeWith(field, "1")),
                  place + (field.Kind == TChoiceKind::Switch ? "expected an object" : "expected true or false"));
        return;
    }
    // The wording itself is the limits' own, tested with them; here each row must use its range's.
    const std::string wording = "expected " + RangeText(field.Range);
    // Counted in 64 bits, because one below or above a range that ends at a 32-bit limit would
    // overflow.
    for (const std::int64_t outside : {std::int64_t{field.Range.Low} - 1, std::int64_t{field.Range.High} + 1}) {
        EXPECT_EQ(refusalOf(recipeWith(field, std::to_string(outside))), place + wording);
        if (field.Stored.Whole != nullptr) {
            TSettings settings;
            // Starts from a valid value with the effect on, so the number put in next is the only
            // thing wrong.
            StoreRenderChoices(choicesWith(field, field.Range.High), settings);
            settings.*field.Stored.Whole = static_cast<std::int32_t>(outside);
            const TRenderChoices taken = RenderChoicesOf(settings);
            // The settings do not throw as the recipe does: the row falls back to the default of
            // the mode that was read.
            EXPECT_EQ(field.Get(taken), ChoiceDefault(field, taken.Mode)) << outside;
            if (!field.Alone()) {
                EXPECT_EQ(ChoiceField(field.Switch).Get(taken), 0) << "an effect is taken whole or not at all";
            }
        }
    }
}

// A row added to ChoiceFields() gets the three parameterised tests above without further work.
INSTANTIATE_TEST_SUITE_P(Rows, ChoiceFieldTest, ::testing::ValuesIn(ChoiceFields()), fieldName);

TEST(ChoiceFieldsTest, TheDefaultsAreThoseOfTheChoicesAndTheSettings) {
    EXPECT_EQ(DefaultChoices(TRenderMode::Qt), TRenderChoices{});
    EXPECT_EQ(RenderChoicesOf(TSettings{}), TRenderChoices{});
    TSettings stored;
    StoreRenderChoices(TRenderChoices{}, stored);
    // A stored threshold of 0 reads back as the default of the mode, so it must give the same
    // choices as the untouched ones.
    stored.Threshold = 0;  // the mode's own
    EXPECT_EQ(RenderChoicesOf(stored), TRenderChoices{});
    for (const TChoiceField& field : ChoiceFields()) {
        // Whole and YesNo are member pointers, null where the row is not stored that way. A row
        // with neither is passed over here.
        if (field.Stored.Whole != nullptr) {
            EXPECT_EQ(TSettings{}.*field.Stored.Whole, field.Default) << field.Stored.Key;
        } else if (field.Stored.YesNo != nullptr) {
            EXPECT_EQ(TSettings{}.*field.Stored.YesNo, field.Default != 0) << field.Stored.Key;
        }
    }
    EXPECT_EQ(DefaultChoices(TRenderMode::Light).Style.Threshold, DefaultThreshold(TRenderMode::Light));
}

TEST(ChoiceFieldsTest, AShadowAtItsPlaceIsRefusedEverywhereAlike) {
    TRenderChoices choices = choicesWith(ChoiceField(TChoice::ShadowDx), 0);
    // One offset of 0 is accepted as long as the other, here still at its default, moves the
    // shadow.
    EXPECT_EQ(RefusedChoice(choices), nullptr);
    choices.Style.ShadowDy = 0;
    // ASSERT, because the next line dereferences the result. The refusal names the shadow's
    // switch, not either offset.
    ASSERT_NE(RefusedChoice(choices), nullptr);
    EXPECT_EQ(RefusedChoice(choices)->Id, TChoice::Shadow);
    TSettings settings;
    StoreRenderChoices(choices, settings);
    EXPECT_FALSE(RenderChoicesOf(settings).Style.Shadow);
    choices.Style.Shadow = false;
    EXPECT_EQ(RefusedChoice(choices), nullptr) << "no shadow, no offset needed";
}

TEST(ChoiceFieldsTest, ModesAreListedByName) {
    // Spelt out in full, so a mode added, renamed or moved has to be changed here too; the refusal
    // test builds its wording from RenderModeList() and follows by itself.
    EXPECT_EQ(RenderModeList(), "qt, mono, light, unhinted or supersampled");
}

}  // namespace
}  // namespace kerravel
