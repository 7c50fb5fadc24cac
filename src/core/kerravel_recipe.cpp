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

#include "kerravel_codepage.h"
#include "kerravel_limits.h"
#include "kerravel_palette.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel {

namespace {

constexpr std::uint64_t kMaxRecipeBytes = 1 << 20;
constexpr const char* kFormat = "kerravel-recipe";
constexpr int kVersion = 1;

// Reads the members of one JSON object, naming each place that is wrong.
class TMemberReader {
public:
    TMemberReader(const TJsonValue& value, std::string place) : value_(value), place_(std::move(place)) {
        if (value.Kind() != TJsonValue::TKind::Object) {
            fail(place_.empty() ? "the recipe" : place_, "expected an object");
        }
    }

    // Fails on a member no one asked for: a misspelt name must not pass unnoticed.
    void Done() const {
        for (const auto& [name, member] : value_.Members()) {
            bool known = false;
            for (const std::string& asked : asked_) {
                known = known || asked == name;
            }
            if (!known) {
                fail(at(name), "unknown member");
            }
        }
    }

    const TJsonValue* Member(const std::string& name) {
        asked_.push_back(name);
        const TJsonValue* member = value_.Find(name);
        return member != nullptr && !member->IsNull() ? member : nullptr;
    }

    void Bool(const std::string& name, bool& out) {
        if (const TJsonValue* member = Member(name)) {
            if (member->Kind() != TJsonValue::TKind::Bool) {
                fail(at(name), "expected true or false");
            }
            out = member->AsBool();
        }
    }

    template <typename T>
    void Whole(const std::string& name, T& out, const TRange& range) {
        if (const TJsonValue* member = Member(name)) {
            const double n = member->Kind() == TJsonValue::TKind::Number ? member->AsNumber() : NAN;
            if (!(n == std::floor(n)) || n < range.Low || n > range.High) {
                fail(at(name), "expected " + RangeText(range));
            }
            out = static_cast<T>(n);
        }
    }

    void Text(const std::string& name, std::string& out) {
        if (const TJsonValue* member = Member(name)) {
            if (member->Kind() != TJsonValue::TKind::String) {
                fail(at(name), "expected a string");
            }
            out = member->AsString();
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
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        });
        const std::string shown = plain ? name : JsonQuoted(name);
        return place_.empty() ? shown : place_ + "." + shown;
    }

    [[noreturn]] static void fail(const std::string& place, const std::string& what) {
        throw EKerravelError(place + ": " + what);
    }

private:
    const TJsonValue& value_;
    std::string place_;
    std::vector<std::string> asked_;
};

// "cell": [width, height], the unedited cell an edit was made on.
TCellSize cellFromJson(TMemberReader& read) {
    const TJsonValue* cell = read.Member("cell");
    const bool pair = cell != nullptr && cell->Kind() == TJsonValue::TKind::Array && cell->Items().size() == 2;
    std::int32_t size[2] = {0, 0};
    for (std::size_t i = 0; pair && i < 2; ++i) {
        const TJsonValue& n = cell->Items()[i];
        if (n.Kind() != TJsonValue::TKind::Number || n.AsNumber() != std::floor(n.AsNumber()) || n.AsNumber() < 0 ||
            n.AsNumber() > kCellWidths.High) {
            TMemberReader::fail(read.at("cell"), "expected the width and height of a cell, [width, height]");
        }
        size[i] = static_cast<std::int32_t>(n.AsNumber());
    }
    if (!pair) {
        TMemberReader::fail(read.at("cell"), "expected the width and height of a cell, [width, height]");
    }
    return TCellSize{size[0], size[1]};
}

std::uint16_t codeFromJson(TMemberReader& read, const std::map<std::uint16_t, bool>& seen) {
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
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> pixels;
    for (std::string token; in >> token;) {
        long long x = 0;
        long long y = 0;
        char value[8] = {};
        int used = 0;
        const bool read = std::sscanf(token.c_str(), "%lld,%lld:%7[0-9ink]%n", &x, &y, value, &used) == 3 &&
                          static_cast<std::size_t>(used) == token.size();
        const std::string v = value;
        const bool ink = v == "ink";
        const bool number = !v.empty() && v.size() <= 5 && v.find_first_not_of("0123456789") == std::string::npos &&
                            std::stol(v) <= 65535;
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
        list.push_back(TPixelEdit{at.second, at.first, value});
    }
    return list;
}

std::string pixelsToText(const std::vector<TPixelEdit>& pixels) {
    std::string text;
    for (const TPixelEdit& pixel : pixels) {
        text += (text.empty() ? "" : " ") + std::to_string(pixel.X) + "," + std::to_string(pixel.Y) + ":" +
                (pixel.Value == TPixelEdit::kInk ? std::string("ink") : std::to_string(pixel.Value));
    }
    return text;
}

const TJsonValue& listMember(const TJsonValue& member, const std::string& place) {
    if (member.Kind() != TJsonValue::TKind::Array) {
        TMemberReader::fail(place, "expected a list");
    }
    return member;
}

void editsFromJson(TMemberReader& read, TGlyphEdits& edits) {
    if (const TJsonValue* touchUps = read.Member("touchUps")) {
        const std::string place = read.at("touchUps");
        std::map<std::uint16_t, bool> seen;
        for (std::size_t i = 0; i < listMember(*touchUps, place).Items().size(); ++i) {
            TMemberReader entry(touchUps->Items()[i], place + "[" + std::to_string(i) + "]");
            const std::uint16_t code = codeFromJson(entry, seen);
            seen[code] = true;
            TTouchUp touchUp;
            touchUp.Cell = cellFromJson(entry);
            std::string pixels;
            entry.Text("pixels", pixels);
            touchUp.Pixels = pixelsFromText(pixels, touchUp.Cell, entry.at("pixels"));
            entry.Done();
            if (!touchUp.Pixels.empty()) {
                edits.TouchUps[code] = std::move(touchUp);
            }
        }
    }
    if (const TJsonValue* metrics = read.Member("metrics")) {
        const std::string place = read.at("metrics");
        std::map<std::uint16_t, bool> seen;
        for (std::size_t i = 0; i < listMember(*metrics, place).Items().size(); ++i) {
            TMemberReader entry(metrics->Items()[i], place + "[" + std::to_string(i) + "]");
            const std::uint16_t code = codeFromJson(entry, seen);
            seen[code] = true;
            TMetricEdit metric;
            metric.Cell = cellFromJson(entry);
            metric.Width = metric.Cell.Width;
            entry.Whole("width", metric.Width, kCellWidths);
            entry.Whole("shift", metric.Shift, kInkShifts);
            entry.Done();
            edits.Metrics[code] = metric;
        }
    }
}

void editsToJson(const TGlyphEdits& edits, TJsonValue& entry) {
    const auto cellOf = [](const TCellSize& cell) {
        TJsonValue size = TJsonValue::Array();
        size.Append(TJsonValue::Number(cell.Width));
        size.Append(TJsonValue::Number(cell.Height));
        return size;
    };
    // Written only when there are some, so that recipes without hand edits stay as they were.
    if (!edits.TouchUps.empty()) {
        TJsonValue list = TJsonValue::Array();
        for (const auto& [code, touchUp] : edits.TouchUps) {
            TJsonValue item = TJsonValue::Object();
            item.Set("code", TJsonValue::Number(code));
            item.Set("cell", cellOf(touchUp.Cell));
            item.Set("pixels", TJsonValue::String(pixelsToText(touchUp.Pixels)));
            list.Append(item);
        }
        entry.Set("touchUps", list);
    }
    if (!edits.Metrics.empty()) {
        TJsonValue list = TJsonValue::Array();
        for (const auto& [code, metric] : edits.Metrics) {
            TJsonValue item = TJsonValue::Object();
            item.Set("code", TJsonValue::Number(code));
            item.Set("cell", cellOf(metric.Cell));
            item.Set("width", TJsonValue::Number(metric.Width));
            item.Set("shift", TJsonValue::Number(metric.Shift));
            list.Append(item);
        }
        entry.Set("metrics", list);
    }
}

// A recipe may come from anyone, so what it writes stays in the folder it is built in: a plain
// relative name, the same on every system.
void checkOutputName(const std::string& name, const std::string& place) {
    const auto refuse = [&](const std::string& what) { TMemberReader::fail(place, "expected " + what); };
    if (name.empty()) {
        refuse("a file name, not an empty text");
    }
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            refuse("a file name without control characters");
        }
    }
    // Split at either separator, so that a recipe means the same on every system; "." parts are
    // dropped when the recipe is read, so what follows them must pass as if they were not there.
    std::vector<std::string> parts(1);
    for (const char c : name) {
        if (c == '/' || c == '\\') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    std::size_t first = 0;
    while (first + 1 < parts.size() && parts[first] == ".") {
        ++first;
    }
    const std::string& lead = parts[first];
    const bool drive = lead.size() >= 2 && lead[1] == ':' &&
                       ((lead[0] >= 'A' && lead[0] <= 'Z') || (lead[0] >= 'a' && lead[0] <= 'z'));
    if ((lead.empty() && first + 1 < parts.size()) || drive) {
        refuse("a name inside the output folder, not an absolute path");
    }
    for (const std::string& part : parts) {
        if (part == "..") {
            refuse("a name inside the output folder, without '..'");
        }
    }
    if (parts.back().empty() || parts.back() == ".") {
        refuse("a file's name, not a folder's");
    }
}

TTextValues templateTextValues(std::int32_t index) {
    const TFontTemplate& row = FontTemplates()[static_cast<std::size_t>(index)];
    return TTextValues{row.HeaderParam1, row.HeaderParam2, row.HeaderParam3};
}

// "header": {"gap": 1, "space": 4, "defaultChar": 63}, each member left out the template's.
void textValuesFromJson(TMemberReader& read, TTemplateFontRequest& request) {
    const TJsonValue* header = read.Member("header");
    if (header == nullptr) {
        return;
    }
    TMemberReader values(*header, read.at("header"));
    TTextValues text = templateTextValues(request.TemplateIndex);
    values.Whole("gap", text.Gap, kGapValues);
    values.Whole("space", text.SpaceAdvance, kSpaceAdvances);
    values.Whole("defaultChar", text.DefaultChar, kDefaultCharCodes);
    values.Done();
    if (text != templateTextValues(request.TemplateIndex)) {
        request.TextValues = text;
    }
}

// Written only for values other than the template's, so that other recipes stay as they were.
void textValuesToJson(const TTemplateFontRequest& request, TJsonValue& entry) {
    if (!request.TextValues || request.TemplateIndex < 0 || request.TemplateIndex >= kNumTemplates) {
        return;
    }
    const TTextValues own = templateTextValues(request.TemplateIndex);
    const TTextValues& text = *request.TextValues;
    TJsonValue header = TJsonValue::Object();
    if (text.Gap != own.Gap) {
        header.Set("gap", TJsonValue::Number(text.Gap));
    }
    if (text.SpaceAdvance != own.SpaceAdvance) {
        header.Set("space", TJsonValue::Number(text.SpaceAdvance));
    }
    if (text.DefaultChar != own.DefaultChar) {
        header.Set("defaultChar", TJsonValue::Number(text.DefaultChar));
    }
    if (text != own) {
        entry.Set("header", header);
    }
}

// "bits": 16 and "key": the template's 16-bit variant on that colour key.
void depthFromJson(TMemberReader& read, TTemplateFontRequest& request) {
    read.Whole("bits", request.BitsPerPixel, TRange{8, 16});
    if (request.BitsPerPixel != 8 && request.BitsPerPixel != 16) {
        TMemberReader::fail(read.at("bits"), "expected 8 or 16");
    }
    if (request.BitsPerPixel == 16 && !Has16BitVariant(request.TemplateIndex)) {
        TMemberReader::fail(read.at("bits"), "template " + TemplateFileName(request.TemplateIndex, 8) +
                                                 " has no 16-bit variant; templates 0 to 5 have one");
    }
    if (read.Member("key") != nullptr && request.BitsPerPixel != 16) {
        TMemberReader::fail(read.at("key"), "a colour key is for a 16-bit font: \"bits\": 16 goes with it");
    }
    read.Whole("key", request.ColourKey, TRange{0, 0xFFFF});
    if (request.ColourKey == 0) {
        TMemberReader::fail(read.at("key"), kZeroKeyText);
    }
}

TFontJob jobFromJson(const TJsonValue& value, const std::string& place, const std::string& folder) {
    TFontJob job;
    TMemberReader read(value, place);
    TTemplateFontRequest& request = job.Request;
    request.Palette = DefaultPalette();

    const TJsonValue* templ = read.Member("template");
    if (templ == nullptr) {
        TMemberReader::fail(read.at("template"), "missing: a template's file name or index 0-14");
    }
    request.TemplateIndex = templ->Kind() == TJsonValue::TKind::String
                                ? TemplateIndexOf(templ->AsString())
                                : (templ->Kind() == TJsonValue::TKind::Number && templ->AsNumber() >= 0 &&
                                           templ->AsNumber() < kNumTemplates && templ->AsNumber() == std::floor(templ->AsNumber())
                                       ? static_cast<std::int32_t>(templ->AsNumber())
                                       : -1);
    if (request.TemplateIndex < 0) {
        TMemberReader::fail(read.at("template"), "expected a template's file name or index 0-14");
    }
    depthFromJson(read, request);
    if (read.Member("output") != nullptr) {
        read.Text("output", job.OutPath);
        checkOutputName(job.OutPath, read.at("output"));
    } else {
        job.OutPath = TemplateFileName(request.TemplateIndex, request.BitsPerPixel);
    }
    job.OutPath = ResolveRecipePath(folder, job.OutPath);

    if (const TJsonValue* font = read.Member("font")) {
        TMemberReader face(*font, read.at("font"));
        face.Text("family", request.Font.Name);
        face.Path("file", request.Font.File);
        if (!request.Font.File.empty()) {
            request.Font.File = ResolveRecipePath(folder, request.Font.File);
        }
        face.Whole("face", request.Font.FaceIndex, kFaceIndices);
        face.Whole("size", request.Font.Size, kPointSizes);
        face.Bool("bold", request.Font.Bold);
        face.Bool("italic", request.Font.Italic);
        face.Done();
    }
    if (const TJsonValue* page = read.Member("codepage")) {
        // A Windows page by its number or any page by name, as the command line takes them.
        std::optional<std::int32_t> number;
        if (page->Kind() == TJsonValue::TKind::String) {
            number = CodePageNamed(page->AsString());
        } else if (page->Kind() == TJsonValue::TKind::Number && page->AsNumber() == std::floor(page->AsNumber()) &&
                   std::fabs(page->AsNumber()) < 1e6) {
            number = CodePageNamed(std::to_string(static_cast<std::int32_t>(page->AsNumber())));
        }
        if (!number) {
            TMemberReader::fail(read.at("codepage"), "expected a code page: " + CodePageNames());
        }
        request.CodePage = *number;
    }
    std::string mode = RenderModeName(request.Mode);
    read.Text("render", mode);
    if (!RenderModeNamed(mode)) {
        TMemberReader::fail(read.at("render"), "expected qt, mono, light, unhinted or supersampled");
    }
    request.Mode = *RenderModeNamed(mode);
    request.Style.Threshold = DefaultThreshold(request.Mode);
    read.Whole("color", request.SelectedColor, kPaletteIndices);
    read.Path("palette", job.PaletteSource);
    if (!job.PaletteSource.empty()) {
        job.PaletteSource = ResolveRecipePath(folder, job.PaletteSource);
    }
    read.Bool("includePalette", request.IncludePalette);
    if (const TJsonValue* fitting = read.Member("fitting")) {
        TMemberReader fit(*fitting, read.at("fitting"));
        fit.Bool("metricHeight", request.Options.MetricHeight);
        fit.Bool("fitCells", request.Options.FitCells);
        fit.Bool("missingBox", request.Options.DrawMissingBox);
        fit.Done();
    }
    if (const TJsonValue* inkValue = read.Member("ink")) {
        TMemberReader ink(*inkValue, read.at("ink"));
        TInkStyle& style = request.Style;
        ink.Whole("threshold", style.Threshold, kThresholds);
        if (const TJsonValue* ramp = ink.Member("ramp")) {
            TMemberReader r(*ramp, ink.at("ramp"));
            r.Whole("first", style.RampFirst, kPaletteIndices);
            r.Whole("last", style.RampLast, kPaletteIndices);
            r.Done();
            style.Ramp = true;
        }
        if (const TJsonValue* outline = ink.Member("outline")) {
            TMemberReader o(*outline, ink.at("outline"));
            o.Whole("index", style.OutlineIndex, kPaletteIndices);
            int connected = 4;
            o.Whole("connected", connected, TRange{4, 8});
            if (connected != 4 && connected != 8) {
                TMemberReader::fail(o.at("connected"), "expected 4 or 8");
            }
            o.Done();
            style.Outline = true;
            style.Outline8 = connected == 8;
        }
        if (const TJsonValue* shadow = ink.Member("shadow")) {
            TMemberReader sh(*shadow, ink.at("shadow"));
            sh.Whole("index", style.ShadowIndex, kPaletteIndices);
            sh.Whole("dx", style.ShadowDx, kShadowOffsets);
            sh.Whole("dy", style.ShadowDy, kShadowOffsets);
            sh.Done();
            if (style.ShadowDx == 0 && style.ShadowDy == 0) {
                TMemberReader::fail(sh.at("dx"), "expected an offset other than 0, 0");
            }
            style.Shadow = true;
        }
        ink.Done();
    }
    read.Bool("substitute", job.AcceptSubstitute);
    read.Bool("strict", job.Strict);
    editsFromJson(read, request.Edits);
    textValuesFromJson(read, request);
    read.Done();
    return job;
}

TJsonValue number(double value) { return TJsonValue::Number(value); }

TJsonValue jobToJson(const TFontJob& job, const std::string& folder) {
    const TTemplateFontRequest& request = job.Request;
    TJsonValue entry = TJsonValue::Object();
    // A recipe writes only inside its folder: a font saved elsewhere is made beside the recipe.
    const bool known = request.TemplateIndex >= 0 && request.TemplateIndex < kNumTemplates;
    std::string output = RelativeRecipePath(folder, job.OutPath);
    const std::filesystem::path written(output);
    if (written.is_absolute() || (!written.empty() && *written.begin() == "..")) {
        output = ExtractFileName(job.OutPath);
    }
    if (output.empty() && known) {
        output = TemplateFileName(request.TemplateIndex, request.BitsPerPixel);
    }
    entry.Set("output", TJsonValue::String(output));
    entry.Set("template", known ? TJsonValue::String(FontTemplates()[static_cast<std::size_t>(request.TemplateIndex)].FileName)
                                : number(request.TemplateIndex));
    // Written only when not the default, so that 8-bit recipes stay as earlier versions wrote them.
    if (request.BitsPerPixel != 8) {
        entry.Set("bits", number(request.BitsPerPixel));
        if (request.ColourKey != kDefaultColourKey) {
            entry.Set("key", number(request.ColourKey));
        }
    }
    TJsonValue font = TJsonValue::Object();
    font.Set("family", TJsonValue::String(request.Font.Name));
    if (!request.Font.File.empty()) {
        font.Set("file", TJsonValue::String(RelativeRecipePath(folder, request.Font.File)));
        font.Set("face", number(request.Font.FaceIndex));
    }
    font.Set("size", number(request.Font.Size));
    font.Set("bold", TJsonValue::Bool(request.Font.Bold));
    font.Set("italic", TJsonValue::Bool(request.Font.Italic));
    entry.Set("font", font);
    // Written only when it is not the default, so that a recipe of Windows-1252 fonts stays as
    // earlier versions wrote and read it.
    if (request.CodePage != kDefaultCodePage) {
        const std::string name = CodePageName(request.CodePage);
        const bool numbered = name.find_first_not_of("0123456789") == std::string::npos;
        entry.Set("codepage", numbered ? number(request.CodePage) : TJsonValue::String(name));
    }
    entry.Set("render", TJsonValue::String(RenderModeName(request.Mode)));
    entry.Set("color", number(request.SelectedColor & 0xFF));
    entry.Set("palette", job.PaletteSource.empty() ? TJsonValue()
                                                   : TJsonValue::String(RelativeRecipePath(folder, job.PaletteSource)));
    entry.Set("includePalette", TJsonValue::Bool(request.IncludePalette));
    TJsonValue fitting = TJsonValue::Object();
    fitting.Set("metricHeight", TJsonValue::Bool(request.Options.MetricHeight));
    fitting.Set("fitCells", TJsonValue::Bool(request.Options.FitCells));
    fitting.Set("missingBox", TJsonValue::Bool(request.Options.DrawMissingBox));
    entry.Set("fitting", fitting);
    const TInkStyle& style = request.Style;
    TJsonValue ink = TJsonValue::Object();
    ink.Set("threshold", number(style.Threshold));
    if (style.Ramp) {
        TJsonValue ramp = TJsonValue::Object();
        ramp.Set("first", number(style.RampFirst));
        ramp.Set("last", number(style.RampLast));
        ink.Set("ramp", ramp);
    }
    if (style.Outline) {
        TJsonValue outline = TJsonValue::Object();
        outline.Set("index", number(style.OutlineIndex));
        outline.Set("connected", number(style.Outline8 ? 8 : 4));
        ink.Set("outline", outline);
    }
    if (style.Shadow) {
        TJsonValue shadow = TJsonValue::Object();
        shadow.Set("index", number(style.ShadowIndex));
        shadow.Set("dx", number(style.ShadowDx));
        shadow.Set("dy", number(style.ShadowDy));
        ink.Set("shadow", shadow);
    }
    entry.Set("ink", ink);
    entry.Set("substitute", TJsonValue::Bool(job.AcceptSubstitute));
    entry.Set("strict", TJsonValue::Bool(job.Strict));
    editsToJson(request.Edits, entry);
    textValuesToJson(request, entry);
    return entry;
}

}  // namespace

std::string ResolveRecipePath(const std::string& folder, const std::string& path) {
    const std::filesystem::path p(path);
    if (p.is_absolute() || folder.empty()) {
        return path;
    }
    return (std::filesystem::path(folder) / p).lexically_normal().string();
}

std::string RelativeRecipePath(const std::string& folder, const std::string& path) {
    if (folder.empty()) {
        return path;
    }
    const std::filesystem::path relative =
        std::filesystem::path(path).lexically_normal().lexically_relative(std::filesystem::path(folder).lexically_normal());
    // Only what lies below the folder is written relative; the rest stays as it is.
    if (relative.empty() || *relative.begin() == "..") {
        return path;
    }
    // "/" on every system, so that a recipe moves between them with its fonts.
    return relative.generic_string();
}

TRecipe RecipeFromJson(const TJsonValue& json, const std::string& folder) {
    TMemberReader read(json, "");
    std::string format;
    read.Text("format", format);
    if (format != kFormat) {
        TMemberReader::fail("format", std::string("expected \"") + kFormat + "\"");
    }
    int version = kVersion;
    read.Whole("version", version, TRange{1, 1000000});
    if (version > kVersion) {
        TMemberReader::fail("version", "this Kerravel reads recipes of version " + std::to_string(kVersion) +
                                           "; the file is of version " + std::to_string(version));
    }
    TRecipe recipe;
    if (const TJsonValue* fonts = read.Member("fonts")) {
        if (fonts->Kind() != TJsonValue::TKind::Array) {
            TMemberReader::fail("fonts", "expected a list of fonts");
        }
        for (std::size_t i = 0; i < fonts->Items().size(); ++i) {
            TFontJob job = jobFromJson(fonts->Items()[i], "fonts[" + std::to_string(i) + "]", folder);
            recipe.Fonts.push_back(std::move(job));
        }
    }
    read.Done();
    return recipe;
}

TJsonValue RecipeToJson(const TRecipe& recipe, const std::string& folder) {
    TJsonValue json = TJsonValue::Object();
    json.Set("format", TJsonValue::String(kFormat));
    json.Set("version", number(kVersion));
    TJsonValue fonts = TJsonValue::Array();
    for (const TFontJob& job : recipe.Fonts) {
        fonts.Append(jobToJson(job, folder));
    }
    json.Set("fonts", fonts);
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
    std::reverse(parts.begin(), parts.end());  // the next part last
    for (int links = 0; !parts.empty();) {
        const fs::path part = parts.back();
        parts.pop_back();
        if (part.empty() || part == ".") {
            continue;
        }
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
        if (error || ++links > 40) {
            return {};
        }
        if (target.is_absolute()) {
            at = target.root_path();
        }
        const fs::path rest = target.relative_path();
        parts.insert(parts.end(), std::make_reverse_iterator(rest.end()), std::make_reverse_iterator(rest.begin()));
    }
    return at;
}

bool liesIn(const fs::path& folder, const fs::path& path) {
    if (folder.empty() || path.empty()) {
        return false;
    }
    auto p = path.begin();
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
    const fs::path within = leadsTo(folder.empty() ? fs::path(".") : fs::path(folder));
    for (std::size_t i = 0; i < recipe.Fonts.size(); ++i) {
        const std::string& output = recipe.Fonts[i].OutPath;
        const std::string place = "fonts[" + std::to_string(i) + "].output";
        const std::string shown = RelativeRecipePath(folder, output);
        if (!liesIn(within, leadsTo(output))) {
            throw EKerravelError(place + ": " + shown + " leads out of the output folder through a symbolic link");
        }
        const auto [first, added] = places.emplace(fileKey(output), place);
        if (!added) {
            throw EKerravelError(place + ": " + shown + " is the same file as " + first->second);
        }
    }
}

TRecipe LoadRecipe(const std::string& path, const std::string& outputFolder) {
    const std::string name = ExtractFileName(path);
    TFileReader reader(path);
    if (reader.Remaining() > kMaxRecipeBytes) {
        throw EKerravelError(name + " is larger than a recipe can be (1 MiB)");
    }
    std::string text(static_cast<std::size_t>(reader.Remaining()), '\0');
    reader.Read(text.data(), text.size());
    const std::string folder = ExtractFileDir(path);
    TRecipe recipe;
    try {
        recipe = RecipeFromJson(ParseJson(text), folder);
        if (!outputFolder.empty()) {
            for (TFontJob& job : recipe.Fonts) {
                job.OutPath = ResolveRecipePath(outputFolder, RelativeRecipePath(folder, job.OutPath));
            }
        }
        CheckRecipeOutputs(recipe, path, outputFolder.empty() ? folder : outputFolder);
    } catch (const EKerravelError& error) {
        throw EKerravelError(name + ", " + error.what());
    }
    return recipe;
}

void LoadJobPalette(TFontJob& job) {
    job.Request.Palette = job.PaletteSource.empty() ? DefaultPalette() : LoadPaletteSource(job.PaletteSource);
}

void SaveRecipe(const TRecipe& recipe, const std::string& path) {
    const std::string text = WriteJson(RecipeToJson(recipe, ExtractFileDir(path)));
    TSafeFileWriter writer(path);
    writer.Write(text.data(), text.size());
    writer.Commit();
}

}  // namespace kerravel
