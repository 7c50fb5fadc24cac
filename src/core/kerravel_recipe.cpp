/*
 * Turns a JSON recipe into font jobs and back, and checks the jobs' outputs against the output
 * folder, the input files and each other. Loading runs ParseJson, RecipeFromJson, one jobFromJson
 * per font and then CheckRecipeOutputs, which needs paths already resolved against their folder. A
 * TMemberReader stands over each object read by member names; it records the names asked for, so
 * its Done call has to come last. Errors in the content name their place in the document, and
 * LoadRecipe puts the file's name in front. Saving runs the mirror functions and leaves out
 * several values that equal their defaults.
 */
#include "kerravel_recipe.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "kerravel_choice_fields.h"
#include "kerravel_codepage.h"
#include "kerravel_json_layout.h"
#include "kerravel_json_reader.h"
#include "kerravel_limits.h"
#include "kerravel_palette.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

using TJson = nlohmann::ordered_json;

// 1 << 20 is 1048576 bytes, the 1 MiB of LoadRecipe's message; a file of exactly that size still
// passes.
constexpr std::uint64_t kMaxRecipeBytes = 1 << 20;
constexpr const char* kFormat = "kerravel-recipe";
constexpr int kVersion = 1;

// A number's value, NaN for anything else: one comparison refuses both.
double numberOf(const TJson& value) { return value.is_number() ? value.get<double>() : NAN; }

// Reads the members of one JSON object, naming each place that is wrong.
class TMemberReader {
public:
    // Keeps a reference to `value`, so the JSON must outlive the reader. An empty place stands for
    // the root object, whose members are then named without a leading dot.
    TMemberReader(const TJson& value, std::string place) : value_(value), place_(std::move(place)) {
        if (!value.is_object()) {
            fail(place_.empty() ? "the recipe" : place_, "expected an object");
        }
    }

    // Fails on a member no one asked for: a misspelt name must not pass unnoticed.
    void Done() const {
        // asked_ is filled by Member, so a member first read after this call would be reported
        // here as unknown.
        for (auto member = value_.begin(); member != value_.end(); ++member) {
            if (std::find(asked_.begin(), asked_.end(), member.key()) == asked_.end()) {
                fail(at(member.key()), "unknown member");
            }
        }
    }

    // Null counts as absent, so the `"palette": null` that jobToJson writes reads back as no
    // palette. The name is recorded even when nothing is found, and the pointer leads into the
    // JSON value itself.
    const TJson* Member(const std::string& name) {
        asked_.push_back(name);
        const auto member = value_.find(name);
        return member != value_.end() && !member->is_null() ? &*member : nullptr;
    }

    // An absent member leaves `out` alone, so what the caller put there beforehand is the default.
    // Whole and Text work the same way.
    void Bool(const std::string& name, bool& out) {
        if (const TJson* member = Member(name)) {
            if (!member->is_boolean()) {
                fail(at(name), "expected true or false");
            }
            out = member->get<bool>();
        }
    }

    template <typename T>
    void Whole(const std::string& name, T& out, const TRange& range) {
        if (const TJson* member = Member(name)) {
            const double n = numberOf(*member);
            // NaN equals nothing, so the negated test refuses strings and lists along with 2.5,
            // while 12.0 passes as 12. The range has to be tested before the cast, since casting a
            // double that does not fit is undefined.
            if (!(n == std::floor(n)) || n < range.Low || n > range.High) {
                fail(at(name), "expected " + RangeText(range));
            }
            out = static_cast<T>(n);
        }
    }

    void Text(const std::string& name, std::string& out) {
        if (const TJson* member = Member(name)) {
            if (!member->is_string()) {
                fail(at(name), "expected a string");
            }
            out = member->get<std::string>();
        }
    }

    // A file to read: anywhere, but whole, since the system would end its name at a zero.
    void Path(const std::string& name, std::string& out) {
        Text(name, out);
        if (out.find('\0') != std::string::npos) {
            fail(at(name), "expected a path without a zero character");
        }
    }

    // A name of anything but plain letters is shown in quotes, its control characters escaped.
    [[nodiscard]] std::string at(const std::string& name) const {
        // Place "fonts[0]" and name "size" give fonts[0].size. An empty name counts as not plain,
        // since otherwise the text would end in a bare dot.
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        const std::string shown = plain ? name : JsonQuoted(name);
        return place_.empty() ? shown : place_ + "." + shown;
    }

    // Static, so that functions holding only a place, such as pixelsFromText, report errors in the
    // same form.
    [[noreturn]] static void fail(const std::string& place, const std::string& what) {
        throw EKerravelError(place + ": " + what);
    }

private:
    const TJson& value_;
    std::string place_;
    std::vector<std::string> asked_;
};

// "cell": [width, height], the unedited cell an edit was made on.
TCellSize cellFromJson(TMemberReader& read) {
    const TJson* cell = read.Member("cell");
    const bool pair = cell != nullptr && cell->is_array() && cell->size() == 2;
    std::int32_t size[2] = {0, 0};
    // Skipped unless the member is a list of two; the test after the loop then reports a missing,
    // null or misshapen cell with the same message.
    for (std::size_t i = 0; pair && i < 2; ++i) {
        const double n = numberOf((*cell)[i]);
        // The height is held to the range of widths too.
        if (!(n == std::floor(n)) || n < kCellWidths.Low || n > kCellWidths.High) {
            TMemberReader::fail(read.at("cell"), "expected the width and height of a cell, [width, height]");
        }
        size[i] = static_cast<std::int32_t>(n);
    }
    if (!pair) {
        TMemberReader::fail(read.at("cell"), "expected the width and height of a cell, [width, height]");
    }
    return TCellSize{size[0], size[1]};
}

// Returns a code not yet in `seen`, but does not add it: the caller does that, with one map for
// each list.
std::uint16_t codeFromJson(TMemberReader& read, const std::map<std::uint16_t, bool>& seen) {
    // -1 marks a code that is missing or null, which Whole passes over without an error.
    std::int32_t code = -1;
    read.Whole("code", code, kTableCodes);
    if (code < 0) {
        TMemberReader::fail(read.at("code"), "missing: the character's code");
    }
    if (seen.count(static_cast<std::uint16_t>(code)) != 0) {
        TMemberReader::fail(read.at("code"), "character " + std::to_string(code) + " has an entry already");
    }
    return static_cast<std::uint16_t>(code);
}

// "x,y:value ..." with value a palette index, a 5-6-5 colour or "ink", from the cell's corner.
std::vector<TPixelEdit> pixelsFromText(const std::string& text, const TCellSize& cell, const std::string& place) {
    std::istringstream in(text);
    // Keyed by row first, so the result runs row by row and from left to right whatever the order
    // in the text: "2,1:ink 0,0:7" gives pixel 0,0 before 2,1. The key also shows up a pixel named
    // twice.
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> pixels;
    for (std::string token; in >> token;) {
        long long x = 0;
        long long y = 0;
        char value[8] = {};
        int used = 0;
        // %n stores the characters consumed and does not count towards the 3. Comparing it with
        // the token's length refuses leftovers: "1,2:5x" stops after 5 of its 6 characters. The
        // width of 7 leaves room in `value` for the closing zero.
        const bool read = std::sscanf(token.c_str(), "%lld,%lld:%7[0-9ink]%n", &x, &y, value, &used) == 3 &&
                          static_cast<std::size_t>(used) == token.size();
        const std::string v = value;
        const bool ink = v == "ink";
        // At most five digits reach stol, so it cannot overflow; 65536 has five digits as well and
        // is refused by the comparison.
        const bool number = !v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos &&
                            std::stol(v) <= 65535;
        // x may lie outside the cell on either side, by up to twice the greatest cell width from
        // its left edge, while y must be one of its rows. The limits stand before the lookup, so
        // the casts to 32 bits there lose nothing.
        if (!read || (!ink && !number) || x < -2 * kCellWidths.High || x > 2 * kCellWidths.High || y < 0 || y >= cell.Height ||
            pixels.count({static_cast<std::int32_t>(y), static_cast<std::int32_t>(x)}) != 0) {
            TMemberReader::fail(place, "expected x,y:value for each pixel once, y within the cell and value an index, "
                                       "a 5-6-5 colour or ink, not " + QuoteFileText(token));
        }
        pixels[{static_cast<std::int32_t>(y), static_cast<std::int32_t>(x)}] =
            ink ? TPixelEdit::kInk : static_cast<std::int32_t>(std::stol(v));
    }
    std::vector<TPixelEdit> list;
    for (const auto& [at, value] : pixels) {
        // The key is (row, column), so `second` is X and `first` is Y.
        list.push_back(TPixelEdit{at.second, at.first, value});
    }
    return list;
}

// The reverse of pixelsFromText: X 3, Y 1 and value 200 become "3,1:200", with one space between
// pixels and none at the ends.
std::string pixelsToText(const std::vector<TPixelEdit>& pixels) {
    std::string text;
    for (const TPixelEdit& pixel : pixels) {
        text += (text.empty() ? "" : " ") + std::to_string(pixel.X) + "," + std::to_string(pixel.Y) + ":" +
                (pixel.Value == TPixelEdit::kInk ? std::string("ink") : std::to_string(pixel.Value));
    }
    return text;
}

// Hands its argument back so that it can stand in a loop's condition. It is thus checked before
// the first element is read, and an empty object is refused too rather than taken for an empty
// list.
const TJson& listMember(const TJson& member, const std::string& place) {
    if (!member.is_array()) {
        TMemberReader::fail(place, "expected a list");
    }
    return member;
}

void editsFromJson(TMemberReader& read, TGlyphEdits& edits) {
    if (const TJson* touchUps = read.Member("touchUps")) {
        const std::string place = read.at("touchUps");
        // Each of the two lists has its own map: a character may have one touch-up and one metric
        // edit, but not two of either.
        std::map<std::uint16_t, bool> seen;
        for (std::size_t i = 0; i < listMember(*touchUps, place).size(); ++i) {
            TMemberReader entry((*touchUps)[i], place + "[" + std::to_string(i) + "]");
            const std::uint16_t code = codeFromJson(entry, seen);
            seen[code] = true;
            TTouchUp touchUp;
            // The cell has to be read before the pixels, because its height bounds their y.
            touchUp.Cell = cellFromJson(entry);
            std::string pixels;
            entry.Text("pixels", pixels);
            touchUp.Pixels = pixelsFromText(pixels, touchUp.Cell, entry.at("pixels"));
            entry.Done();
            // An entry without pixels is still checked in full and its code counts as used, but no
            // edit is kept for it.
            if (!touchUp.Pixels.empty()) {
                edits.TouchUps[code] = std::move(touchUp);
            }
        }
    }
    if (const TJson* metrics = read.Member("metrics")) {
        const std::string place = read.at("metrics");
        std::map<std::uint16_t, bool> seen;
        for (std::size_t i = 0; i < listMember(*metrics, place).size(); ++i) {
            TMemberReader entry((*metrics)[i], place + "[" + std::to_string(i) + "]");
            const std::uint16_t code = codeFromJson(entry, seen);
            seen[code] = true;
            TMetricEdit metric;
            metric.Cell = cellFromJson(entry);
            // The default is the unedited width, so an entry with only a shift leaves the width as
            // it was. This needs the cell to be read first.
            metric.Width = metric.Cell.Width;
            entry.Whole("width", metric.Width, kCellWidths);
            entry.Whole("shift", metric.Shift, kInkShifts);
            entry.Done();
            edits.Metrics[code] = metric;
        }
    }
}

void editsToJson(const TGlyphEdits& edits, TJson& entry) {
    const auto cellOf = [](const TCellSize& cell) { return TJson::array({cell.Width, cell.Height}); };
    // Written only when there are some, so that recipes without hand edits stay as they were.
    if (!edits.TouchUps.empty()) {
        TJson& list = entry["touchUps"] = TJson::array();
        for (const auto& [code, touchUp] : edits.TouchUps) {
            // A braced list made up of pairs that begin with a string becomes a JSON object, not a
            // list of lists.
            list.push_back({{"code", code}, {"cell", cellOf(touchUp.Cell)}, {"pixels", pixelsToText(touchUp.Pixels)}});
        }
    }
    if (!edits.Metrics.empty()) {
        TJson& list = entry["metrics"] = TJson::array();
        for (const auto& [code, metric] : edits.Metrics) {
            list.push_back(
                {{"code", code}, {"cell", cellOf(metric.Cell)}, {"width", metric.Width}, {"shift", metric.Shift}});
        }
    }
}

// A recipe may come from anyone, so what it writes stays in the folder it is built in: a plain
// relative name, the same on every system.
void checkOutputName(const std::string& name, const std::string& place) {
    // Puts `place` and "expected" in front of each reason; it throws, so no test below runs after
    // a failed one.
    const auto refuse = [&](const std::string& what) { TMemberReader::fail(place, "expected " + what); };
    if (name.empty()) {
        refuse("a file name, not an empty text");
    }
    for (const char c : name) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative there and pass for control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            refuse("a file name without control characters");
        }
    }
    // Split at either separator, so that a recipe means the same on every system; "." parts are
    // dropped when the recipe is read, so what follows them must pass as if they were not there.
    std::vector<std::string> parts(1);
    // "a\b/c" gives a, b and c; "/x" gives an empty part and x; "dir/" gives dir and an empty
    // part. The tests below rest on these empty parts.
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    std::size_t first = 0;
    // Stops at the last part, so `lead` exists even for "." alone, which is left to the folder
    // test further down. For "./C:x" the lead is "C:x", and the drive is found behind the dot.
    while (first + 1 < parts.size() && parts[first] == ".") {
        ++first;
    }
    const std::string& lead = parts[first];
    const bool drive = lead.size() >= 2 && lead[1] == ':' &&
                       ((lead[0] >= 'A' && lead[0] <= 'Z') || (lead[0] >= 'a' && lead[0] <= 'z'));
    // An empty lead with more behind it is a leading separator, as in "/x" or ".//x". A drive
    // letter counts as absolute on every system, even in "C:x".
    if ((lead.empty() && first + 1 < parts.size()) || drive) {
        refuse("a name inside the output folder, not an absolute path");
    }
    // Refused in any position, so "a/../b.sft" fails too although it would end up inside the
    // folder.
    for (const std::string& part : parts) {
        if (part == "..") {
            refuse("a name inside the output folder, without '..'");
        }
    }
    // Catches "fonts/" by its empty last part and "fonts/." by its dot.
    if (parts.back().empty() || parts.back() == ".") {
        refuse("a file's name, not a folder's");
    }
#ifdef _WIN32
    // "set.json:x" is no file of its own here but a stream hidden in another one; elsewhere a ':' is
    // a letter like any other.
    if (name.find(':') != std::string::npos) {
        refuse("a file name without ':', which names a stream inside another file on Windows");
    }
#endif
}

// The index is used unchecked, so callers must have tested that it lies within the table.
TTextValues templateTextValues(std::int32_t index) {
    const TFontTemplate& row = FontTemplates()[static_cast<std::size_t>(index)];
    return TTextValues{row.HeaderParam1, row.HeaderParam2, row.HeaderParam3};
}

// "header": {"gap": 1, "space": 4, "defaultChar": 63}, each member left out the template's.
void textValuesFromJson(TMemberReader& read, TTemplateFontRequest& request) {
    const TJson* header = read.Member("header");
    if (header == nullptr) {
        return;
    }
    TMemberReader values(*header, read.at("header"));
    // Starting from the template's values makes {"gap": 2} change the gap alone. The template
    // index must therefore be settled before the header is read.
    TTextValues text = templateTextValues(request.TemplateIndex);
    values.Whole("gap", text.Gap, kGapValues);
    values.Whole("space", text.SpaceAdvance, kSpaceAdvances);
    values.Whole("defaultChar", text.DefaultChar, kDefaultCharCodes);
    values.Done();
    // Values equal to the template's leave TextValues unset, so spelling out the defaults gives
    // the same request as having no header.
    if (text != templateTextValues(request.TemplateIndex)) {
        request.TextValues = text;
    }
}

// Written only for values other than the template's, so that other recipes stay as they were.
void textValuesToJson(const TTemplateFontRequest& request, TJson& entry) {
    if (!request.TextValues || request.TemplateIndex < 0 || request.TemplateIndex >= kNumTemplates) {
        return;
    }
    const TTextValues own = templateTextValues(request.TemplateIndex);
    const TTextValues& text = *request.TextValues;
    // Set values that match the template's are treated like unset ones, as on reading.
    if (text == own) {
        return;
    }
    TJson& header = entry["header"] = TJson::object();
    if (text.Gap != own.Gap) {
        header["gap"] = text.Gap;
    }
    if (text.SpaceAdvance != own.SpaceAdvance) {
        header["space"] = text.SpaceAdvance;
    }
    if (text.DefaultChar != own.DefaultChar) {
        header["defaultChar"] = text.DefaultChar;
    }
}

// One value of the choices, as the field's kind writes it.
void choiceFromJson(TMemberReader& read, const TChoiceField& field, TRenderChoices& choices) {
    const char* name = field.Recipe.Member;
    const TRange& range = field.Range;
    // The present value is the default: it is stored back unchanged when the recipe has no such
    // member.
    std::int32_t value = field.Get(choices);
    switch (field.Kind) {
    case TChoiceKind::Mode: {
        std::string mode = RenderModeName(choices.Mode);
        read.Text(name, mode);
        if (!RenderModeNamed(mode)) {
            TMemberReader::fail(read.at(name), "expected " + RenderModeList());
        }
        choices.Mode = *RenderModeNamed(mode);
        // The mode's own threshold follows the mode.
        for (const TChoiceField& level : ChoiceFields()) {
            // Runs even when the recipe names no mode, and overwrites every Level row. The mode
            // must therefore be read before the levels, or a threshold from the recipe would be
            // lost.
            if (level.Kind == TChoiceKind::Level) {
                level.Set(choices, ChoiceDefault(level, choices.Mode));
            }
        }
        return;
    }
    case TChoiceKind::Flag: {
        bool yes = value != 0;
        read.Bool(name, yes);
        value = yes ? 1 : 0;
        break;
    }
    case TChoiceKind::Either:
        // The choices hold 0 or 1 here, the recipe one end of the range: with a range of 1 to 2, a
        // 2 in the recipe is stored as 1 and a 1 as 0. Whole lets through what lies between the
        // ends, so a second test follows.
        value = value != 0 ? range.High : range.Low;
        read.Whole(name, value, range);
        if (value != range.Low && value != range.High) {
            TMemberReader::fail(read.at(name), "expected " + std::to_string(range.Low) + " or " +
                                                   std::to_string(range.High));
        }
        value = value == range.High ? 1 : 0;
        break;
    case TChoiceKind::Switch: {
        // The object's presence turns the effect on; there is no separate flag for it. When it is
        // absent or null, the effect stays as it was.
        const TJson* members = read.Member(name);
        if (members == nullptr) {
            return;
        }
        TMemberReader within(*members, read.at(name));
        for (const TChoiceField& member : ChoiceFields()) {
            // The effect's values are the rows whose Switch is this row's Id. They are read by the
            // same function, one object deeper.
            if (!member.Alone() && member.Switch == field.Id) {
                choiceFromJson(within, member, choices);
            }
        }
        within.Done();
        field.Set(choices, 1);
        // Holds judges the values together, so it can run only after all of them are read and the
        // effect is set. A refusal is reported at the row named by RefusedAt, not at the effect as
        // a whole.
        if (field.Holds != nullptr && !field.Holds(choices)) {
            TMemberReader::fail(within.at(ChoiceField(field.RefusedAt).Recipe.Member),
                                std::string("expected ") + field.Refusal);
        }
        return;
    }
    case TChoiceKind::Level:
    case TChoiceKind::Number:
    case TChoiceKind::Index:
        read.Whole(name, value, range);
        break;
    }
    field.Set(choices, value);
}

// The choices of one of a recipe's objects ("" for the font's own members), in the rows' order.
void choicesFromJson(TMemberReader& read, const std::string& object, TRenderChoices& choices) {
    for (const TChoiceField& field : ChoiceFields()) {
        // Rows that belong to an effect are passed over here; the Switch case of choiceFromJson
        // reads them from the effect's own object.
        if (field.Alone() && field.Recipe.Object == object) {
            choiceFromJson(read, field, choices);
        }
    }
}

// Mirrors choiceFromJson: an effect becomes an object of its rows, a Flag true or false, an Either
// one end of its range, and the remaining numbers stand as they are.
TJson choiceToJson(const TChoiceField& field, const TRenderChoices& choices) {
    const std::int32_t value = field.Get(choices);
    switch (field.Kind) {
    case TChoiceKind::Mode:
        return RenderModeName(static_cast<TRenderMode>(value));
    case TChoiceKind::Switch: {
        TJson members = TJson::object();
        for (const TChoiceField& member : ChoiceFields()) {
            if (!member.Alone() && member.Switch == field.Id) {
                members[member.Recipe.Member] = choiceToJson(member, choices);
            }
        }
        return members;
    }
    case TChoiceKind::Flag:
        return value != 0;
    case TChoiceKind::Either:
        return value != 0 ? field.Range.High : field.Range.Low;
    case TChoiceKind::Level:
    case TChoiceKind::Number:
    case TChoiceKind::Index:
        break;
    }
    return value;
}

// An effect that is off is left out, its values with it.
void choicesToJson(const TRenderChoices& choices, const std::string& object, TJson& into) {
    for (const TChoiceField& field : ChoiceFields()) {
        if (field.Alone() && field.Recipe.Object == object &&
            (field.Kind != TChoiceKind::Switch || field.Get(choices) != 0)) {
            into[field.Recipe.Member] = choiceToJson(field, choices);
        }
    }
}

// "bits": 16 and "key": the template's 16-bit variant on that colour key.
void depthFromJson(TMemberReader& read, TTemplateFontRequest& request) {
    // The range admits 9 to 15 as well, which the next test refuses. The template index must be
    // set by now, since the 16-bit variant depends on it.
    read.Whole("bits", request.BitsPerPixel, TRange{8, 16});
    if (request.BitsPerPixel != 8 && request.BitsPerPixel != 16) {
        TMemberReader::fail(read.at("bits"), "expected 8 or 16");
    }
    if (request.BitsPerPixel == 16 && !Has16BitVariant(request.TemplateIndex)) {
        TMemberReader::fail(read.at("bits"), "template " + TemplateFileName(request.TemplateIndex, 8) +
                                                 " has no 16-bit variant; templates 0 to 5 have one");
    }
    // A null key counts as absent and is accepted with 8 bits too.
    if (read.Member("key") != nullptr && request.BitsPerPixel != 16) {
        TMemberReader::fail(read.at("key"), "a colour key is for a 16-bit font: \"bits\": 16 goes with it");
    }
    // The range includes 0 so that a zero key gets its own message below instead of the range
    // error.
    read.Whole("key", request.ColourKey, TRange{0, 0xFFFF});
    if (request.ColourKey == 0) {
        TMemberReader::fail(read.at("key"), kZeroKeyText);
    }
}

// The order of reading matters: the template comes first, because the depth check, the default
// output name and the header's defaults depend on it. Paths leave here resolved against `folder`.
TFontJob jobFromJson(const TJson& value, const std::string& place, const std::string& folder) {
    TFontJob job;
    TMemberReader read(value, place);
    TTemplateFontRequest& request = job.Request;
    request.Palette = DefaultPalette();

    const TJson* templ = read.Member("template");
    if (templ == nullptr) {
        TMemberReader::fail(read.at("template"), "missing: a template's file name or index 0-14");
    }
    const double index = numberOf(*templ);
    // The comparisons come before the cast, so 2 gives index 2, while 2.5, -1 and anything that is
    // not a number (NaN) give -1.
    request.TemplateIndex = templ->is_string() ? TemplateIndexOf(templ->get<std::string>())
                            : index >= 0 && index < kNumTemplates && index == std::floor(index)
                                ? static_cast<std::int32_t>(index)
                                : -1;
    if (request.TemplateIndex < 0) {
        TMemberReader::fail(read.at("template"), "expected a template's file name or index 0-14");
    }
    depthFromJson(read, request);
    if (read.Member("output") != nullptr) {
        read.Text("output", job.OutPath);
        // Checked as written in the recipe: resolving puts the folder in front and folds ".."
        // away, after which the tests would no longer see what the recipe said.
        checkOutputName(job.OutPath, read.at("output"));
    } else {
        job.OutPath = TemplateFileName(request.TemplateIndex, request.BitsPerPixel);
    }
    job.OutPath = ResolveRecipePath(folder, job.OutPath);

    if (const TJson* font = read.Member("font")) {
        TMemberReader face(*font, read.at("font"));
        face.Text("family", request.Font.Name);
        face.Path("file", request.Font.File);
        // An empty name must stay empty, since resolving it would turn it into the path of the
        // folder. The palette below is treated alike.
        if (!request.Font.File.empty()) {
            request.Font.File = ResolveRecipePath(folder, request.Font.File);
        }
        face.Whole("face", request.Font.FaceIndex, kFaceIndices);
        face.Whole("size", request.Font.Size, kPointSizes);
        face.Bool("bold", request.Font.Bold);
        face.Bool("italic", request.Font.Italic);
        face.Done();
    }
    if (const TJson* page = read.Member("codepage")) {
        // A Windows page by its number or any page by name, as the command line takes them.
        std::optional<std::int32_t> number;
        if (page->is_string()) {
            number = CodePageNamed(page->get<std::string>());
        } else if (const double n = numberOf(*page); n == std::floor(n) && std::fabs(n) < 1e6) {
            number = CodePageNamed(std::to_string(static_cast<std::int32_t>(n)));
        }
        if (!number) {
            TMemberReader::fail(read.at("codepage"), "expected a code page: " + CodePageNames());
        }
        request.CodePage = *number;
    }
    // The rows work on these three parts of the request together, so they are gathered in one
    // value and put back once all the objects have been read.
    TRenderChoices choices{request.Mode, request.Style, request.Options};
    choicesFromJson(read, "", choices);
    read.Whole("color", request.SelectedColor, kPaletteIndices);
    read.Path("palette", job.PaletteSource);
    if (!job.PaletteSource.empty()) {
        job.PaletteSource = ResolveRecipePath(folder, job.PaletteSource);
    }
    read.Bool("includePalette", request.IncludePalette);
    // The rows of both objects change the same `choices` that already hold the font's own members.
    // An absent object leaves its choices at their defaults.
    for (const char* object : {"fitting", "ink"}) {
        if (const TJson* members = read.Member(object)) {
            TMemberReader within(*members, read.at(object));
            choicesFromJson(within, object, choices);
            within.Done();
        }
    }
    // Copied back only now, since "fitting" and "ink" may have changed any of the three.
    request.Mode = choices.Mode;
    request.Style = choices.Style;
    request.Options = choices.Options;
    read.Bool("substitute", job.AcceptSubstitute);
    read.Bool("strict", job.Strict);
    editsFromJson(read, request.Edits);
    textValuesFromJson(read, request);
    read.Done();
    return job;
}

TJson jobToJson(const TFontJob& job, const std::string& folder) {
    const TTemplateFontRequest& request = job.Request;
    TJson entry = TJson::object();
    // A recipe writes only inside its folder: a font saved elsewhere is made beside the recipe.
    const bool known = request.TemplateIndex >= 0 && request.TemplateIndex < kNumTemplates;
    // RelativeRecipePath returns a path outside the folder unchanged, so an absolute result or a
    // leading ".." means the font lies elsewhere. Only its file name is then kept:
    // "../other/a.sft" becomes "a.sft".
    std::string output = RelativeRecipePath(folder, job.OutPath);
    const std::filesystem::path written(output);
    if (written.is_absolute() || (!written.empty() && *written.begin() == "..")) {
        output = ExtractFileName(job.OutPath);
    }
    // A job without an output path gets the template's own file name, the same default as on
    // reading.
    if (output.empty() && known) {
        output = TemplateFileName(request.TemplateIndex, request.BitsPerPixel);
    }
    entry["output"] = output;
    // An index outside the table is written as a bare number, because looking it up would read
    // past the table's ends.
    entry["template"] = known ? TJson(FontTemplates()[static_cast<std::size_t>(request.TemplateIndex)].FileName)
                              : TJson(request.TemplateIndex);
    // Written only when not the default, so that 8-bit recipes stay as earlier versions wrote them.
    if (request.BitsPerPixel != 8) {
        entry["bits"] = request.BitsPerPixel;
        if (request.ColourKey != kDefaultColourKey) {
            entry["key"] = request.ColourKey;
        }
    }
    // ordered_json keeps its members in a vector, so adding one to `entry` may move the others.
    // `font` must be filled completely before the next member goes into `entry`.
    TJson& font = entry["font"] = {{"family", request.Font.Name}};
    if (!request.Font.File.empty()) {
        font["file"] = RelativeRecipePath(folder, request.Font.File);
        font["face"] = request.Font.FaceIndex;
    }
    font["size"] = request.Font.Size;
    font["bold"] = request.Font.Bold;
    font["italic"] = request.Font.Italic;
    // Written only when it is not the default, so that a recipe of Windows-1252 fonts stays as
    // earlier versions wrote and read it.
    if (request.CodePage != kDefaultCodePage) {
        // A page whose name is all digits is written as a JSON number, any other as text;
        // jobFromJson takes both.
        const std::string name = CodePageName(request.CodePage);
        const bool numbered = name.find_first_not_of("0123456789") == std::string::npos;
        entry["codepage"] = numbered ? TJson(request.CodePage) : TJson(name);
    }
    const TRenderChoices choices{request.Mode, request.Style, request.Options};
    choicesToJson(choices, "", entry);
    // Only the low eight bits are written, so 261 becomes 5.
    entry["color"] = request.SelectedColor & 0xFF;
    entry["palette"] = job.PaletteSource.empty() ? TJson() : TJson(RelativeRecipePath(folder, job.PaletteSource));
    entry["includePalette"] = request.IncludePalette;
    for (const char* object : {"fitting", "ink"}) {
        // Both objects are written even when empty. Each is created in the argument, and the
        // reference to it stays good because only the object itself grows during the call.
        choicesToJson(choices, object, entry[object] = TJson::object());
    }
    entry["substitute"] = job.AcceptSubstitute;
    entry["strict"] = job.Strict;
    editsToJson(request.Edits, entry);
    textValuesToJson(request, entry);
    return entry;
}

}  // namespace

std::string ResolveRecipePath(const std::string& folder, const std::string& path) {
    const std::filesystem::path p(path);
    // With an empty folder or an absolute path the text comes back untouched, not even normalised.
    // Otherwise "set" and "../a.ttf" give "a.ttf".
    if (p.is_absolute() || folder.empty()) {
        return path;
    }
    return (std::filesystem::path(folder) / p).lexically_normal().string();
}

std::string RelativeRecipePath(const std::string& folder, const std::string& path) {
    if (folder.empty()) {
        return path;
    }
    // Works on the text alone, without following links. With folder "set", "set/a.sft" gives
    // "a.sft", while "other/a.sft" gives "../other/a.sft" and is returned as it came. The result
    // is empty when one path is absolute and the other is not.
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(std::filesystem::path(folder).lexically_normal());
    // Only what lies below the folder is written relative; the rest stays as it is.
    if (relative.empty() || *relative.begin() == "..") {
        return path;
    }
    // "/" on every system, so that a recipe moves between them with its fonts.
    return relative.generic_string();
}

TRecipe RecipeFromJson(const nlohmann::ordered_json& json, const std::string& folder) {
    TMemberReader read(json, "");
    std::string format;
    read.Text("format", format);
    // A recipe without a format leaves the text empty and is refused here too.
    if (format != kFormat) {
        TMemberReader::fail("format", std::string("expected \"") + kFormat + "\"");
    }
    int version = kVersion;
    // The wide range lets a later version, 2 say, reach the message below instead of a range
    // error. This stands before the fonts, so that a newer recipe is not refused first for members
    // unknown here. A missing version counts as the current one.
    read.Whole("version", version, TRange{1, 1000000});
    if (version > kVersion) {
        TMemberReader::fail("version", "this Kerravel reads recipes of version " + std::to_string(kVersion) +
                                           "; the file is of version " + std::to_string(version));
    }
    TRecipe recipe;
    // Without "fonts" the recipe is valid and empty.
    if (const TJson* fonts = read.Member("fonts")) {
        if (!fonts->is_array()) {
            TMemberReader::fail("fonts", "expected a list of fonts");
        }
        for (std::size_t i = 0; i < fonts->size(); ++i) {
            TFontJob job = jobFromJson((*fonts)[i], "fonts[" + std::to_string(i) + "]", folder);
            recipe.Fonts.push_back(std::move(job));
        }
    }
    read.Done();
    return recipe;
}

nlohmann::ordered_json RecipeToJson(const TRecipe& recipe, const std::string& folder) {
    TJson json = {{"format", kFormat}, {"version", kVersion}, {"fonts", TJson::array()}};
    for (const TFontJob& job : recipe.Fonts) {
        json["fonts"].push_back(jobToJson(job, folder));
    }
    return json;
}

namespace {

namespace fs = std::filesystem;

// Where a name leads, as the system would follow it: every symbolic link on the way, dangling
// ones too, one part at a time; empty when that cannot be told (a loop of links, say).
fs::path leadsTo(const fs::path& path) {
    std::error_code error;
    const fs::path whole = fs::absolute(path, error);
    if (error) {
        return {};
    }
    fs::path at = whole.root_path();
    const fs::path relative = whole.relative_path();
    std::vector<fs::path> parts(relative.begin(), relative.end());
    // The vector serves as a stack: popping from its back is cheap, and the parts of a link's
    // target can be laid on top of those still to come.
    std::reverse(parts.begin(), parts.end());  // the next part last
    for (int links = 0; !parts.empty();) {
        const fs::path part = parts.back();
        parts.pop_back();
        if (part.empty() || part == ".") {
            continue;
        }
        // The links before this part have been followed already, so the parent is that of the real
        // folder. Folding ".." in the text beforehand could give another place.
        if (part == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path next = at / part;
        std::error_code missing;  // a name that does not exist is no link
        if (!fs::is_symlink(fs::symlink_status(next, missing))) {
            at = next;
            continue;
        }
        const fs::path target = fs::read_symlink(next, error);
        // A loop of links would never empty the stack, so the walk gives up at the 41st link.
        if (error || ++links > 40) {
            return {};
        }
        // An absolute target starts again from its root. A relative one goes on from the folder
        // that holds the link, since `at` has not moved on to `next`.
        if (target.is_absolute()) {
            at = target.root_path();
        }
        const fs::path rest = target.relative_path();
        // Laid down in reverse, so that the target's first part is popped next. For
        // /out/link/a.sft with link leading to ../etc, the walk goes from /out to /, then /etc,
        // then /etc/a.sft.
        parts.insert(parts.end(), std::make_reverse_iterator(rest.end()), std::make_reverse_iterator(rest.begin()));
    }
    return at;
}

bool liesIn(const fs::path& folder, const fs::path& path) {
    // leadsTo returns an empty path when it cannot tell, and such a path counts as outside.
    if (folder.empty() || path.empty()) {
        return false;
    }
    auto p = path.begin();
    // Compared part by part, because a comparison of text would take /out2/a for a file in /out.
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty()) {
            continue;  // a trailing separator
        }
        if (p == path.end() || *p != *f) {
            return false;
        }
    }
    return true;
}

// One key per file: its device and inode where it exists, else where its name leads.
std::string fileKey(const std::string& path) {
#ifndef _WIN32
    struct stat info {};
    // stat follows links, so a link and its target, or two hard links, share one key. A file that
    // does not exist yet, as is usual for an output, falls through to the key by path.
    if (::stat(path.c_str(), &info) == 0) {
        return "inode " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
#endif
    return "path " + leadsTo(path).string();
}

}  // namespace

void CheckRecipeOutputs(const TRecipe& recipe, const std::string& recipePath, const std::string& folder) {
    std::map<std::string, std::string> places;  // file key -> the first place naming it
    places.emplace(fileKey(recipePath), "the recipe");
    // Inputs of all fonts are entered before any output is tested, so an output that would
    // overwrite a later font's input is found as well. Fonts may share an input: emplace keeps the
    // first place and the result is ignored.
    for (std::size_t i = 0; i < recipe.Fonts.size(); ++i) {
        const TFontJob& job = recipe.Fonts[i];
        const std::string place = "fonts[" + std::to_string(i) + "]";
        if (!job.Request.Font.File.empty()) {
            places.emplace(fileKey(job.Request.Font.File), place + ".font.file");
        }
        if (!job.PaletteSource.empty()) {
            places.emplace(fileKey(job.PaletteSource), place + ".palette");
        }
    }
    // An empty folder means the current one. It is followed through its links like the outputs, so
    // that both sides compare as real places.
    const fs::path within = leadsTo(folder.empty() ? fs::path(".") : fs::path(folder));
    for (std::size_t i = 0; i < recipe.Fonts.size(); ++i) {
        const std::string& output = recipe.Fonts[i].OutPath;
        const std::string place = "fonts[" + std::to_string(i) + "].output";
        const std::string shown = RelativeRecipePath(folder, output);
        // An output whose links cannot be followed gives an empty path and is refused here too.
        if (!liesIn(within, leadsTo(output))) {
            throw EKerravelError(place + ": " + shown + " leads out of the output folder through a symbolic link");
        }
        // Two fonts with the output a.sft fail at the second: "fonts[1].output: a.sft is the same
        // file as fonts[0].output".
        const auto [first, added] = places.emplace(fileKey(output), place);
        if (!added) {
            throw EKerravelError(place + ": " + shown + " is the same file as " + first->second);
        }
    }
}

TRecipe LoadRecipe(const std::string& path, const std::string& outputFolder) {
    const std::string name = ExtractFileName(path);
    TFileReader reader(path);
    // Tested before the buffer is made, so the file's size cannot ask for more than 1 MiB.
    if (reader.Remaining() > kMaxRecipeBytes) {
        throw EKerravelError(name + " is larger than a recipe can be (1 MiB)");
    }
    std::string text(static_cast<std::size_t>(reader.Remaining()), '\0');
    reader.Read(text.data(), text.size());
    const std::string folder = ExtractFileDir(path);
    TRecipe recipe;
    // Opening and reading stand outside the try, so only errors in the content or the outputs get
    // the file's name put in front here.
    try {
        recipe = RecipeFromJson(ParseJson(text), folder);
        if (!outputFolder.empty()) {
            for (TFontJob& job : recipe.Fonts) {
                // Outputs were resolved against the recipe's folder, so that part is taken off
                // before the other folder goes in front: sets/a.sft becomes out/a.sft. Font files
                // and palettes stay relative to the recipe.
                job.OutPath = ResolveRecipePath(outputFolder, RelativeRecipePath(folder, job.OutPath));
            }
        }
        // Has to follow the move to the output folder, since the check must see the paths that
        // will be written.
        CheckRecipeOutputs(recipe, path, outputFolder.empty() ? folder : outputFolder);
    } catch (const EKerravelError& error) {
        throw EKerravelError(name + ", " + error.what());
    }
    return recipe;
}

void LoadJobPalette(TFontJob& job) {
    // jobFromJson only resolves the palette's path and sets the default palette; the palette
    // file's colours come into the request through this call.
    job.Request.Palette = job.PaletteSource.empty() ? DefaultPalette() : LoadPaletteSource(job.PaletteSource);
}

void SaveRecipe(const TRecipe& recipe, const std::string& path) {
    // The text is complete before the writer is opened, so an error while making it comes before
    // the file is touched.
    const std::string text = WriteJson(RecipeToJson(recipe, ExtractFileDir(path)));
    TSafeFileWriter writer(path);
    writer.Write(text.data(), text.size());
    // Comes last, once the whole text has been handed to the writer.
    writer.Commit();
}

}  // namespace kerravel
