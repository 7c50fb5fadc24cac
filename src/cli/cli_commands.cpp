/*
 * Turns the text of command line options into checked jobs and style values, and carries the jobs
 * out: fonts are read, checked, drawn into, compared, exported and written, and the results are
 * worded as text or JSON. Bad option text is thrown as EUsageError, a job that cannot be done
 * mostly as EKerravelError. Jobs that change a font load it, change it in memory and save it as
 * the last step, so a refusal on the way leaves the output file as it was. A build is the one job
 * with threads: they share a queue, a counter and one mutex, and their saves pass through a gate
 * that a signal can close. Results meant for programs go to standard output, notes and warnings to
 * standard error.
 */
#include "cli_commands.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>
#ifdef _WIN32
#include <io.h>
#else
#include <pthread.h>
#include <csignal>
#include <ctime>
#include <unistd.h>
#endif
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "kerravel_choice_fields.h"
#include "kerravel_codepage.h"
#include "kerravel_json_layout.h"
#include "kerravel_limits.h"
#include "kerravel_palette.h"
#include "kerravel_preview.h"
#include "kerravel_recipe.h"
#include "kerravel_templates.h"
#include "lec_io.h"
#include "lec_paths.h"

namespace kerravel::cli {

namespace {

using TJson = nlohmann::ordered_json;

// A save replaces the file under the saved name only: other names the file had keep its old
// content, which the user is told.
void saveNoted(const std::string& path, const std::function<void()>& save) {
    // Counted before the save: afterwards the name belongs to the new file, from which the links
    // of the old one can no longer be counted. A save that throws leaves no note behind.
    const std::uint32_t others = OtherHardLinks(path);
    save();
    WriteNote(OtherHardLinksText(ExtractFileName(path), others));
}

// Control characters would break a line of the summary; show them as \xNN.
std::string printableMagic(const std::string& bytes) {
    // The bytes are taken as Latin-1. Byte 0x1B becomes \x1B, from digits[1] and digits[11], while
    // 0xE9 is printed as the UTF-8 of its character. A backslash is not doubled, so the text is
    // for reading and cannot be turned back into the bytes with certainty.
    std::string text;
    for (const char c : bytes) {
        // Without the unsigned type, bytes from 0x80 up could be negative where char is signed,
        // and would then pass the test for control characters below 0x20.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || (byte >= 0x7F && byte < 0xA0)) {
            static const char* digits = "0123456789ABCDEF";
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0x0F];
        } else {
            text += Latin1ToUtf8(std::string(1, c));
        }
    }
    return text;
}


// The caption up to the first dash set between three spaces on either side; a caption without one
// is taken whole.
std::string descriptionOf(const TFontTemplate& row) {
    const auto dash = row.Caption.find("   -   ");
    return dash == std::string::npos ? row.Caption : row.Caption.substr(0, dash);
}

// Text made a piece at a time and handed on in pieces of about 64 KiB, so that the description of a
// font of millions of tables never has to be held whole.
class TChunkedText {
public:
    // Only a reference to the writer is kept, so the writer must outlive this object. The
    // functions below meet this by passing on their own parameter.
    explicit TChunkedText(const TTextWriter& write) : write_(write) {}
    TChunkedText(const TChunkedText&) = delete;
    TChunkedText& operator=(const TChunkedText&) = delete;

    [[nodiscard]] std::ostream& Out() { return out_; }
    // Hands the text on once enough is gathered.
    void Spill() {
        // The put position counts what was gathered since the last hand-over, because Finish
        // empties the stream. The size is looked at only when Spill is called, so a piece can
        // exceed the limit by whatever was written between two calls.
        if (out_.tellp() >= kChunkSize) {
            Finish();
        }
    }
    // Must be called once more at the end: there is no destructor that does it, and what was
    // gathered since the last Spill would be lost.
    void Finish() {
        write_(out_.str());
        out_.str(std::string());
    }

private:
    static constexpr std::streamoff kChunkSize = 64 * 1024;
    const TTextWriter& write_;
    std::ostringstream out_;
};

}  // namespace

// Code points 0 to 255 need at most two bytes in UTF-8, which is why twice the size is reserved.
// For 0xE9 the lead byte is 0xC0 | 3 = 0xC3 and the second 0x80 | 0x29 = 0xA9.
std::string Latin1ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}



// NumTables and NumImages are what the headers state, while the counts before the two lists are of
// the items really held, so a reader can compare them.
void WriteFontInfoText(const TSFTFile& font, const std::string& path, const TTextWriter& write) {
    TChunkedText text(write);
    std::ostream& out = text.Out();
    const TSFTHeader& h = font.Header;
    out << "File: " << path << "\n";
    out << "Font header\n"
        << "  Magic: \"" << printableMagic(h.Magic()) << "\"\n"
        << "  Version: " << h.Version() << "\n"
        << "  HeaderParam1: " << h.HeaderParam1() << "\n"
        << "  HeaderParam2: " << h.HeaderParam2() << "\n"
        << "  HeaderParam3: " << h.HeaderParam3() << "\n"
        << "  NumTables: " << h.NumTables() << "\n";
    // Printable ASCII is the same character in every code page the games' text is written in.
    const std::int32_t code = h.DefaultChar();
    // The character is shown beside its number only from 33 to 126: 65 prints as 65 'A', while 32,
    // a control code or a code above 126 prints as the number alone.
    out << "Text drawing\n"
        << "  Gap: " << h.Gap() << "\n"
        << "  Space advance: " << h.SpaceAdvance() << "\n"
        << "  Default character: " << code
        << (code > 32 && code < 127 ? std::string(" '") + static_cast<char>(code) + "'" : std::string()) << "\n";
    out << "Character tables: " << font.Tables.Count() << "\n";
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        const std::int32_t count = table.Defs.Count();
        out << "  Table " << t << ": " << table.FirstChar << " to " << table.LastChar << ", " << count
            << (count == 1 ? " character\n" : " characters\n");
        text.Spill();
    }
    const TBMHeader& bm = font.BMHeader;
    out << "Image header\n"
        << "  Magic: \"" << printableMagic(bm.Magic()) << "\"\n"
        << "  BMParam: " << bm.BMParam() << "\n"
        << "  PaletteIncluded: " << bm.PaletteIncluded() << "\n"
        << "  NumImages: " << bm.NumImages() << "\n"
        << "  ImageOffsetX: " << bm.ImageOffsetX() << "\n"
        << "  ImageOffsetY: " << bm.ImageOffsetY() << "\n"
        << "  TransparentColor: " << bm.TransparentColor() << "\n"
        << "  BitsPerPixel: " << bm.BitsPerPixel() << "\n";
    out << "Images: " << font.Images.Count() << "\n";
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImageView image = font.Images.Get(i);
        out << "  Image " << i << ": " << image.Width << " x " << image.Height << "\n";
        text.Spill();
    }
    out << "Palette: " << (bm.PaletteFollows() ? "included" : "not included") << "\n";
    text.Finish();
}

// Writes one JSON object by hand, with JsonLine only for the small values inside it. The brackets
// and commas written here must stay balanced across the loops, since no library checks the whole.
void WriteFontInfoJson(const TSFTFile& font, const std::string& path, const TTextWriter& write) {
    TChunkedText text(write);
    std::ostream& out = text.Out();
    const TSFTHeader& h = font.Header;
    const TJson header = {{"magic", Latin1ToUtf8(h.Magic())}, {"version", h.Version()},
                          {"param1", h.HeaderParam1()},        {"param2", h.HeaderParam2()},
                          {"param3", h.HeaderParam3()},        {"gap", h.Gap()},
                          {"space", h.SpaceAdvance()},         {"defaultChar", h.DefaultChar()},
                          {"numTables", h.NumTables()}};
    // The lists of tables, characters and images may hold millions, far more than one value in
    // memory should: each item is a value of its own, the text around the lists is written here.
    out << "{\"file\": " << JsonQuoted(path) << ", \"header\": " << JsonLine(header) << ", \"tables\": [";
    // The keys exist from the start, so the assignments in the loop replace values in place and
    // keep the order code, x, width.
    TJson character = {{"code", 0}, {"x", 0}, {"width", 0}};  // one value refilled, for speed
    for (std::int32_t t = 0; t < font.Tables.Count(); ++t) {
        const TSFTCharTable& table = font.Tables.Get(t);
        out << (t == 0 ? "" : ", ") << "{\"first\": " << table.FirstChar << ", \"last\": " << table.LastChar
            << ", \"chars\": [";
        for (std::int32_t i = 0; i < table.Defs.Count(); ++i) {
            const TSFTCharDef& def = table.Defs.Get(i);
            // The definitions have no code of their own; it follows from the position in the
            // table. In a table that starts at 32, the definition at 33 is for code 65.
            character["code"] = table.FirstChar + i;
            character["x"] = def.XOffset;
            character["width"] = def.Width;
            out << (i == 0 ? "" : ", ") << JsonLine(character);
            // The size is looked at after every 1024th character, at i = 1023, 2047 and so on, and
            // not at each one. The rest of a table is covered by the Spill after its closing
            // bracket.
            if (i % 1024 == 1023) {
                text.Spill();
            }
        }
        out << "]}";
        text.Spill();
    }
    const TBMHeader& bm = font.BMHeader;
    const TJson image = {{"magic", Latin1ToUtf8(bm.Magic())},
                         {"bmParam", bm.BMParam()},
                         {"paletteIncluded", bm.PaletteIncluded()},
                         {"numImages", bm.NumImages()},
                         {"offsetX", bm.ImageOffsetX()},
                         {"offsetY", bm.ImageOffsetY()},
                         {"transparentColor", bm.TransparentColor()},
                         {"bitsPerPixel", bm.BitsPerPixel()}};
    out << "], \"image\": " << JsonLine(image) << ", \"images\": [";
    for (std::int32_t i = 0; i < font.Images.Count(); ++i) {
        const TBMImageView picture = font.Images.Get(i);
        out << (i == 0 ? "" : ", ") << JsonLine({{"width", picture.Width}, {"height", picture.Height}});
        text.Spill();
    }
    TJson palette;  // null unless one follows
    if (bm.PaletteFollows()) {
        palette = TJson::array();
        for (std::size_t i = 0; i < 256; ++i) {
            // The palette is a flat run of bytes, three to an entry: entry 255 is at 765 to 767.
            // Each entry becomes a JSON array of three numbers.
            palette.push_back({font.Palette[3 * i], font.Palette[3 * i + 1], font.Palette[3 * i + 2]});
        }
    }
    out << "], \"palette\": " << JsonLine(palette) << "}\n";
    text.Finish();
}

void WriteFontInfo(const TSFTFile& font, const std::string& path, bool json, const TTextWriter& write) {
    if (json) {
        WriteFontInfoJson(font, path, write);
    } else {
        WriteFontInfoText(font, path, write);
    }
}

// Joins the pieces into one string, so here the whole description is held in memory, which the
// writer form avoids.
std::string FontInfoText(const TSFTFile& font, const std::string& path) {
    std::string text;
    WriteFontInfoText(font, path, [&](const std::string& piece) { text += piece; });
    return text;
}

std::string FontInfoJson(const TSFTFile& font, const std::string& path) {
    std::string text;
    WriteFontInfoJson(font, path, [&](const std::string& piece) { text += piece; });
    return text;
}

namespace {

// A font about to be written: what the games trip over in it fails a strict job, else is warned of
// once the font is written.
void saveChecked(const TSFTFile& font, const std::string& outPath, bool strict, std::int32_t codePage) {
    // The check runs before anything is written, and with `strict` a single finding throws, so the
    // output file is not touched. Otherwise the findings are kept as text and told after the save;
    // if the save throws, its own error is all the user sees.
    std::vector<std::string> found;
    for (const TGameFinding& finding : CheckFontForGames(font, codePage)) {
        found.push_back(finding.Text);
    }
    if (strict && !found.empty()) {
        std::string text = "Not written: a game trips over " + ExtractFileName(outPath) + " (--strict)";
        // Each finding gets a line of its own below the first, all in one exception, so that a
        // strict run names everything at once.
        for (const std::string& line : found) {
            text += "\n" + line;
        }
        throw EKerravelError(text);
    }
    saveNoted(outPath, [&] { font.SaveToFile(outPath); });
    for (const std::string& line : found) {
        WriteError("Warning: " + line);
    }
}

}  // namespace

// Reads the font and writes it again with no change in between. No code page is asked for here, so
// the findings are worded with the default one.
void ResaveFont(const std::string& inPath, const std::string& outPath, bool strict) {
    const auto font = ReadInputFont(inPath);
    saveChecked(*font, outPath, strict, kDefaultCodePage);
}

// Never lets a std::exception out: a font that cannot be read becomes an entry with Error filled,
// so a list of files can be gone through to its end. `path` is what is opened, `shown` the name
// the reports use.
TCheckedFont CheckFontFile(const std::string& path, const std::string& shown) {
    TCheckedFont checked;
    checked.Path = shown;
    try {
        checked.Findings = CheckFontForGames(*ReadInputFont(path));
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the general one, since bad_alloc is a std::exception
        // too and would otherwise be told in the standard library's words.
        checked.Error = EOutOfMemory().what();
    } catch (const std::exception& e) {
        checked.Error = e.what();
    }
    return checked;
}

std::string CheckedFontsText(const std::vector<TCheckedFont>& fonts) {
    std::string text;
    for (const TCheckedFont& font : fonts) {
        if (!font.Error.empty()) {
            continue;  // standard error says why
        }
        const std::size_t count = font.Findings.size();
        text += font.Path + ": " +
                (count == 0 ? std::string("nothing a game trips over")
                            : std::to_string(count) + (count == 1 ? " problem" : " problems") + " a game trips over") +
                "\n";
        for (const TGameFinding& finding : font.Findings) {
            text += "  " + finding.Text + "\n";
        }
    }
    return text;
}

// A readable font has a "findings" list, empty if nothing was found; an unreadable one has "error"
// and no "findings". The totals after the list count single findings, not fonts, and the
// unreadable fonts apart from them.
std::string CheckedFontsJson(const std::vector<TCheckedFont>& fonts) {
    TJson list = TJson::array();
    std::size_t findings = 0;
    std::size_t unreadable = 0;
    for (const TCheckedFont& font : fonts) {
        // The reference is good only until the next entry is added, as the array may then move its
        // items. It is used within this one turn of the loop.
        TJson& entry = list.emplace_back(TJson{{"file", font.Path}});
        if (!font.Error.empty()) {
            ++unreadable;
            entry["error"] = font.Error;
            continue;
        }
        TJson& found = entry["findings"] = TJson::array();
        for (const TGameFinding& finding : font.Findings) {
            found.push_back({{"kind", GameFindingName(finding.Kind)}, {"message", finding.Text}, {"codes", finding.Codes}});
        }
        findings += font.Findings.size();
    }
    return JsonLine({{"fonts", list}, {"findings", findings}, {"unreadable", unreadable}}, "fonts") + "\n";
}

// The exit status of a check. An unreadable font outweighs findings: with one of each in the list
// the status is 2, with findings alone 1, and 0 when every font was read and nothing was found. An
// empty list gives 0.
int CheckedFontsStatus(const std::vector<TCheckedFont>& fonts) {
    const auto any = [&fonts](const std::function<bool(const TCheckedFont&)>& test) {
        return std::any_of(fonts.begin(), fonts.end(), test);
    };
    const bool unreadable = any([](const TCheckedFont& f) { return !f.Error.empty(); });
    const bool found = any([](const TCheckedFont& f) { return !f.Findings.empty(); });
    return unreadable ? 2 : found ? 1 : 0;
}

std::string TemplateListText() {
    std::string text;
    const auto& templates = FontTemplates();
    for (std::size_t i = 0; i < templates.size(); ++i) {
        std::string index = std::to_string(i);
        std::string name = templates[i].FileName;
        // Right-aligns the index in two columns, so 7 becomes " 7". The sizes are unsigned, and
        // the test before each subtraction keeps a longer text from giving a huge count of blanks;
        // such a text is not cut, it only pushes its line to the right.
        index.insert(0, index.size() < 2 ? 2 - index.size() : 0, ' ');
        name.append(name.size() < 18 ? 18 - name.size() : 0, ' ');
        text += index + "  " + name + "  " + descriptionOf(templates[i]);
        if (!templates[i].FileName16.empty()) {
            text += "  (16-bit: " + templates[i].FileName16 + ", --bits 16)";
        }
        text += "\n";
    }
    return text;
}


namespace {

// A whole decimal number in [low, high], or none.
std::optional<std::int32_t> wholeNumber(const std::string& text, std::int32_t low, std::int32_t high) {
    // Takes an optional minus and then digits only: blanks, a plus or a trailing letter give none.
    // ParseWhole does the trimming for callers that allow more.
    const bool negative = !text.empty() && text[0] == '-';
    const std::string digits = negative ? text.substr(1) : text;
    // At most ten digits are let through, so std::stoll cannot overflow. Leading zeros count
    // towards the ten.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // The value stays a long long until it has passed the range test; ten digits can exceed 32
    // bits, and narrowing first could turn a number that is too large into one that seems to fit.
    const long long value = (negative ? -1 : 1) * std::stoll(digits);
    if (value < low || value > high) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

// Text of nothing but white space gives an empty string. For " 12 " the first kept position is 1
// and the last is 2, so two characters are taken.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\n\r\f\v") - first + 1);
}

// `usage` is the start of the error text, and the refused part is added to it. No blanks are
// trimmed here, unlike in ParseWhole. The cast to a byte keeps the value only while the row's
// range lies within 0 to 255.
std::uint8_t paletteIndex(TChoice choice, const std::string& text, const std::string& usage) {
    const TRange& indices = ChoiceField(choice).Range;
    const auto value = wholeNumber(text, indices.Low, indices.High);
    if (!value) {
        throw EUsageError(usage + ", not '" + text + "'");
    }
    return static_cast<std::uint8_t>(*value);
}

}  // namespace

// The common way in for a single number: blanks around it and one leading plus are accepted. A
// plus alone keeps its sign and is refused by wholeNumber. The error quotes the text as the user
// gave it, not the trimmed form.
std::int32_t ParseWhole(const std::string& subject, const std::string& text, const TRange& range) {
    const std::string given = trimmed(text);
    const auto value = wholeNumber(given.size() > 1 && given[0] == '+' ? given.substr(1) : given, range.Low, range.High);
    if (!value) {
        throw EUsageError(RefusalText(subject, range, "'" + text + "'"));
    }
    return *value;
}

// Each parser changes the style only when the whole text is right.
void ParseThreshold(const std::string& text, TInkStyle& style) {
    style.Threshold = static_cast<std::uint8_t>(ParseWhole("The threshold", text, ChoiceField(TChoice::Threshold).Range));
}

// Works on a copy, so a wrong second index does not leave the first one set. For "16-31" the dash
// is at 2, which gives 16 and 31 and switches the ramp on.
void ParseRamp(const std::string& text, TInkStyle& style) {
    TInkStyle parsed = style;
    const TRange& indices = ChoiceField(TChoice::RampFirst).Range;
    const std::string usage = "The ramp must be two palette indices FIRST-LAST from " + std::to_string(indices.Low) +
                              " to " + std::to_string(indices.High);
    // Searching from position 1 leaves a leading minus with the first number: "-5-9" is split into
    // "-5" and "9", not into an empty text and "5-9".
    const auto dash = text.find('-', 1);
    if (dash == std::string::npos) {
        throw EUsageError(usage + ", not '" + text + "'");
    }
    parsed.RampFirst = paletteIndex(TChoice::RampFirst, text.substr(0, dash), usage);
    parsed.RampLast = paletteIndex(TChoice::RampLast, text.substr(dash + 1), usage);
    parsed.Ramp = true;
    style = parsed;
}

void ParseOutline(const std::string& text, TInkStyle& style) {
    TInkStyle parsed = style;
    const TChoiceField& connected = ChoiceField(TChoice::Outline8);
    const std::string usage = "The outline must be a palette index, then :8 for an 8-connected one";
    const auto colon = text.find(':');
    // Without a colon the position is npos, and substr then takes the whole text as the index.
    parsed.OutlineIndex = paletteIndex(TChoice::OutlineIndex, text.substr(0, colon), usage);
    // Text without a suffix sets the connectedness back to the row's default, whatever the style
    // held before.
    parsed.Outline8 = connected.Default != 0;
    if (colon != std::string::npos) {
        const std::string kind = text.substr(colon + 1);
        const std::string yes = std::to_string(connected.Range.High);
        // The suffix is compared as text with the two ends of the row's range, so only their plain
        // spelling counts: a leading zero or a blank is refused. The upper end means 8-connected.
        if (kind != yes && kind != std::to_string(connected.Range.Low)) {
            throw EUsageError(usage + ", not '" + text + "'");
        }
        parsed.Outline8 = kind == yes;
    }
    parsed.Outline = true;
    style = parsed;
}

void ParseShadow(const std::string& text, TInkStyle& style) {
    // The rows' setters work on a whole set of choices, so the style is put into one for the time
    // of the parsing, and only the style is copied back at the end.
    TRenderChoices parsed;
    parsed.Style = style;
    const std::string usage = "The shadow must be a palette index, then :DX,DY for its offset";
    const auto colon = text.find(':');
    parsed.Style.ShadowIndex = paletteIndex(TChoice::ShadowIndex, text.substr(0, colon), usage);
    const TChoiceField& right = ChoiceField(TChoice::ShadowDx);
    const TChoiceField& down = ChoiceField(TChoice::ShadowDy);
    // The defaults are set before the offset is looked at, so an index alone gives the default
    // offset and not the one the style had before. With "5:2,1" the index is 5 and both defaults
    // are then replaced, by 2 and 1.
    right.Set(parsed, right.Default);
    down.Set(parsed, down.Default);
    parsed.Style.Shadow = true;
    if (colon != std::string::npos) {
        const std::string offset = text.substr(colon + 1);
        const auto comma = offset.find(',');
        const TRange& each = right.Range;
        // Without a comma both parts are none, which leads to the same refusal as a part that is
        // no number or out of its range.
        const auto dx = comma == std::string::npos ? std::nullopt : wholeNumber(offset.substr(0, comma), each.Low, each.High);
        const auto dy =
            comma == std::string::npos ? std::nullopt : wholeNumber(offset.substr(comma + 1), down.Range.Low, down.Range.High);
        if (dx && dy) {
            right.Set(parsed, *dx);
            down.Set(parsed, *dy);
        }
        // The two numbers are judged together here, after being stored: each may be in range while
        // the pair is not allowed. The order of the tests matters, since RefusedChoice sees the
        // user's offset only if both were read.
        if (!dx || !dy || RefusedChoice(parsed) != nullptr) {
            throw EUsageError(usage + " (each " + RangeText(each) + ", not both 0), not '" + text + "'");
        }
    }
    style = parsed.Style;
}

// Asks whether an option was given at all, not what it says: an empty text counts as given.
bool TInkOptions::Any() const {
    return std::any_of(Given.begin(), Given.end(), [](const std::optional<std::string>& given) { return given.has_value(); });
}

// The mode is settled first because the defaults of the other choices are asked for by mode.
// Options given then overwrite those defaults one at a time, and choices without an option keep
// them. With no mode given it is Qt.
TRenderChoices ParseInkOptions(const TInkOptions& options) {
    TRenderMode mode = TRenderMode::Qt;
    if (const auto& render = options[TChoice::Mode]) {
        const auto named = RenderModeNamed(*render);
        if (!named) {
            throw EUsageError("The rendering mode must be " + RenderModeList() + ", not '" + *render + "'");
        }
        mode = *named;
    }
    TRenderChoices choices = DefaultChoices(mode);
    for (const TChoiceField* field : InkOptionFields()) {
        const std::optional<std::string>& given = options[field->Id];
        if (!given) {
            continue;
        }
        // An effect's option says its values in a form of its own; a value alone is a whole number.
        switch (field->Id) {
        // Already read above, before the defaults were fetched; setting it again here would do
        // nothing new.
        case TChoice::Mode:
            break;
        case TChoice::Threshold:
            ParseThreshold(*given, choices.Style);
            break;
        case TChoice::Ramp:
            ParseRamp(*given, choices.Style);
            break;
        case TChoice::Outline:
            ParseOutline(*given, choices.Style);
            break;
        case TChoice::Shadow:
            ParseShadow(*given, choices.Style);
            break;
        default:
            // The option's name, range and setter all come from the row, so a new choice that is a
            // plain whole number works without a case of its own. A choice with another way of
            // writing its value needs one.
            field->Set(choices, ParseWhole(std::string("--") + field->Option.Name, *given, field->Range));
            break;
        }
    }
    return choices;
}

namespace {

// The rows with an option of their own, of the fitting or not.
std::vector<const TChoiceField*> optionFields(bool fitting) {
    // A row without an option name cannot be given by itself and is left out. The result points
    // into the table of rows and copies nothing, so it is good as long as that table is.
    std::vector<const TChoiceField*> fields;
    for (const TChoiceField& field : ChoiceFields()) {
        if (*field.Option.Name != '\0' && (std::string(field.Recipe.Object) == "fitting") == fitting) {
            fields.push_back(&field);
        }
    }
    return fields;
}

}  // namespace

std::vector<const TChoiceField*> InkOptionFields() { return optionFields(false); }

std::vector<const TChoiceField*> FittingOptionFields() { return optionFields(true); }

std::int32_t ParseCodePage(const std::string& text) {
    const std::optional<std::int32_t> page = CodePageNamed(text);
    if (!page) {
        throw EUsageError("Unknown code page '" + text + "'; use one of " + CodePageNames());
    }
    return *page;
}

std::string CodePageHelp() {
    return "Draws each code as the character it stands for in this code page (default 1252): " + CodePageNames() +
           " (1251 also as cp1251 or windows-1251, iso8859-5 also as iso-8859-5).";
}

// The reader returns its complaint as text, which becomes a usage error here. The explicit move is
// needed because a member of a local object is not moved out by itself on return, and the list
// would be copied.
std::vector<std::uint8_t> ParseCodes(const std::string& text) {
    TCodeRanges read = ReadCodeRanges(text);
    if (!read.Error.empty()) {
        throw EUsageError(read.Error);
    }
    return std::move(read.Codes);
}

// Contradictions between options are looked for first, before any value is parsed or file opened.
// After these checks exactly one of --font, --font-file and --empty is given, and the rest of the
// function relies on that.
TAddCharsJob AddCharsJob(const TAddCharsOptions& options) {
    const TInkOptions& ink = options.Ink;
    if (options.Replace && options.SkipPresent) {
        throw EUsageError("--replace and --skip-present cannot be used together");
    }
    if (options.Empty && ink.Any()) {
        throw EUsageError("--empty draws nothing: it takes no rendering options");
    }
    if (options.Family && options.FontFile) {
        throw EUsageError("--font and --font-file cannot be used together");
    }
    if (options.Empty && (options.Family || options.FontFile)) {
        throw EUsageError("--empty draws nothing: it cannot be used with --font or --font-file");
    }
    if (!options.Empty && !options.Family && !options.FontFile) {
        throw EUsageError("Missing option --font-file FILE, --font FAMILY or --empty WIDTH");
    }
    // The job only collects what is to be done: the font itself is neither opened nor changed
    // until AddCharactersToFile gets the job.
    TAddCharsJob job;
    job.InPath = options.Font;
    job.OutPath = options.Output;
    job.AcceptSubstitute = options.Substitute;
    TAddCharsRequest& request = job.Request;
    request.Codes = ParseCodes(options.Codes);
    request.Replace = options.Replace;
    request.SkipPresent = options.SkipPresent;
    request.Choices = ParseInkOptions(ink);
    if (options.Codepage) {
        request.CodePage = ParseCodePage(*options.Codepage);
    }
    if (options.Empty) {
        request.EmptyWidth = ParseWhole("--empty", *options.Empty, kEmptyWidths);
    }
    if (options.Baseline) {
        request.Baseline = ParseWhole("--baseline", *options.Baseline, kBaselineRows);
    }
    if (options.Color) {
        request.SelectedColor = ParseColor(*options.Color);
    }
    // Parsed even with --empty, where no face is drawn, so that a wrong size is refused there as
    // well.
    const std::optional<std::int32_t> points =
        options.Size ? std::optional<std::int32_t>(ParseSize(*options.Size)) : std::nullopt;
    if (options.Palette) {
        job.Palette = LoadPaletteNoted(*options.Palette);
    }
    // With --empty the request's Font stays unset, which AddCharactersToFile reads as nothing to
    // compare with a substitute.
    if (!options.Empty) {
        TChosenFont font;
        font.Bold = options.Bold;
        font.Italic = options.Italic;
        // Without --size the size that a new TChosenFont starts with is kept.
        font.Size = points.value_or(font.Size);
        if (options.FontFile) {
            font.File = *options.FontFile;
            font.Name = FreeTypeFamilyOfFile(font.File);
        } else {
            font.Name = *options.Family;
        }
        request.Font = font;
    }
    return job;
}

// The order is load, refuse, draw, refuse, add, save. Both refusals come before the font in memory
// is changed, and the file is written only after the last of the steps that can fail.
TRenderReport AddCharactersToFile(const TAddCharsJob& job, TTextRenderer& renderer) {
    const auto font = ReadInputFont(job.InPath);
    TAddCharsRequest request = WithoutPresentCodes(*font, job.Request);
    // The palette is the one given with the job, else the one that follows the font's own image,
    // else the default. It has to be set before the glyphs are rendered, since the request is what
    // the renderer gets.
    request.Palette = job.Palette ? *job.Palette
                                  : (font->BMHeader.PaletteFollows() ? font->Palette : DefaultPalette());
    // Looked for among the codes that are left after WithoutPresentCodes, and before the drawing,
    // so a clash costs no rendering. With Replace the present ones are let through.
    const std::vector<std::uint8_t> present = PresentCodes(*font, request.Codes);
    if (!present.empty() && !request.Replace) {
        throw EKerravelError("The font already has " + std::string(present.size() == 1 ? "character " : "characters ") +
                             CodeListText(present, request.CodePage) + " (--replace draws " +
                             (present.size() == 1 ? "it" : "them") + " anew)");
    }
    const TGlyphSet glyphs = RenderAddedGlyphs(request, renderer);
    // Which face was really drawn is known only once the glyphs exist, so this test cannot be made
    // earlier. It still comes before AddGlyphs and the save, so a refused substitute leaves no
    // trace in the output.
    if (request.Font && !job.AcceptSubstitute) {
        const TRenderReport drawn = ReportRender(glyphs, *request.Font);
        if (drawn.Substituted) {
            throw EKerravelError("Font '" + drawn.FaceAsked + "' is not installed; the nearest is '" + drawn.FaceDrawn +
                                 "' (use --substitute to accept it)");
        }
    }
    TRenderReport report = AddGlyphs(*font, request, glyphs);
    saveNoted(job.OutPath, [&] { font->SaveToFile(job.OutPath); });
    return report;
}

void RemoveCharactersFromFile(const std::string& inPath, const std::string& outPath,
                              const std::vector<std::uint8_t>& codes, std::int32_t codePage, bool force) {
    const auto font = ReadInputFont(inPath);
    // Asked before the removal, while the font still has the characters in question.
    const std::optional<std::string> defaultGone = DefaultCharacterRemoval(*font, codes, codePage);
    // Runs before the refusal below, so an error of the removal itself is told first. Only the
    // font in memory has changed by then; without `force` it is dropped and the file stays as it
    // was.
    RemoveCharacters(*font, codes, codePage);
    if (defaultGone && !force) {
        throw EKerravelError(*defaultGone + " (--force removes it all the same)");
    }
    // Not strict: what a game trips over in the result is told as a warning, and the font is
    // written all the same.
    saveChecked(*font, outPath, false, codePage);
}

// Starts from the values the header has and replaces those given, then hands all three over in one
// call. A change with only a Gap therefore leaves the space advance and the default character
// alone.
void SetFontTextValues(const std::string& inPath, const std::string& outPath, const TTextValuesChange& change,
                       bool strict) {
    const auto font = ReadInputFont(inPath);
    TTextValues values = font->Header.TextValues();
    values.Gap = change.Gap.value_or(values.Gap);
    values.SpaceAdvance = change.SpaceAdvance.value_or(values.SpaceAdvance);
    values.DefaultChar = change.DefaultChar.value_or(values.DefaultChar);
    font->Header.SetTextValues(values);
    saveChecked(*font, outPath, strict, kDefaultCodePage);
}

std::int32_t ParseColor(const std::string& text) { return ParseWhole("The colour", text, kPaletteIndices); }

// Accepts hexadecimal with 0x or a plain decimal: 0xF81F and 63519 are the same key. A text that
// fits neither form leaves `value` empty and gets the general message.
std::uint16_t ParseColourKey(const std::string& text) {
    const std::string given = trimmed(text);
    std::optional<std::int32_t> value;
    // A bare "0x" is too short for this branch and falls to wholeNumber, which refuses the x.
    if (given.size() > 2 && given[0] == '0' && (given[1] == 'x' || given[1] == 'X')) {
        const std::string digits = given.substr(2);
        // Four digits at most, so the value cannot exceed 0xFFFF and std::stoul and the casts keep
        // it whole. Leading zeros count: 0x00001 is refused.
        if (digits.size() <= 4 && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos) {
            value = static_cast<std::int32_t>(std::stoul(digits, nullptr, 16));
        }
    } else {
        value = wholeNumber(given, 0, 0xFFFF);
    }
    if (!value) {
        throw EUsageError("The colour key must be a 5-6-5 value, 0x0001 to 0xFFFF or 1 to 65535, not '" + text + "'");
    }
    // Zero is a well-formed number and passes the parsing in either form, so it is refused apart,
    // with a message that gives the reason.
    if (*value == 0) {
        throw EUsageError(std::string("The colour key cannot be 0: ") + kZeroKeyText);
    }
    return static_cast<std::uint16_t>(*value);
}

std::int32_t ParseSize(const std::string& text) { return ParseWhole("The size", text, kPointSizes); }

std::int32_t ParseFace(const std::string& text) { return ParseWhole("The face", text, kFaceIndices); }

// Settles everything about the new font except the final choice of face, which ChooseNewFontFace
// makes once it is known whether the settings are needed. The depth must be known before the
// colour key, and both before the template is checked against them.
TFontJob NewFontJob(const TNewOptions& options) {
    if (options.Font && options.FontFile) {
        throw EUsageError("--font and --font-file cannot be used together");
    }
    if (options.Face && !options.FontFile) {
        throw EUsageError("--face picks a face of the file --font-file names");
    }
    // Parsed here only to refuse a wrong number early; the value is dropped, and ChooseNewFontFace
    // parses the same text again to use it.
    if (options.Face) {
        (void)ParseFace(*options.Face);
    }
    TFontJob job;
    // The settings' font stands in for no font at all: where it is not installed, the nearest face
    // draws, as in the window, and the report says so.
    job.AcceptSubstitute = options.Substitute || !(options.Font || options.FontFile);
    job.Strict = options.Strict;
    TRenderChoices ink = ParseInkOptions(options.Ink);
    // Each fitting option is a plain switch, so a row is set to 1 or 0 whether its option was
    // given or not. This replaces the defaults that ParseInkOptions left in those rows.
    for (const TChoiceField* fitting : FittingOptionFields()) {
        fitting->Set(ink, options.Fitting[static_cast<std::size_t>(fitting->Id)] ? 1 : 0);
    }
    job.Request.Mode = ink.Mode;
    job.Request.Style = ink.Style;
    job.Request.Options = ink.Options;
    if (options.Codepage) {
        job.Request.CodePage = ParseCodePage(*options.Codepage);
    }
    job.Request.TemplateIndex = TemplateIndexOf(options.Template);
    if (job.Request.TemplateIndex < 0) {
        throw EUsageError("Unknown template '" + options.Template + "'; 'kerravel-cli templates' lists them");
    }
    if (options.Bits) {
        const std::string bits = trimmed(*options.Bits);
        // Only these two texts pass, which is why std::stoi below needs no check of its own. "08"
        // is refused.
        if (bits != "8" && bits != "16") {
            throw EUsageError("--bits must be 8 or 16, not '" + *options.Bits + "'");
        }
        job.Request.BitsPerPixel = std::stoi(bits);
    }
    if (options.Key) {
        // Tests the depth just read, so this block has to follow the one for --bits.
        if (job.Request.BitsPerPixel != 16) {
            throw EUsageError("--key is the colour key of a 16-bit font: it goes with --bits 16");
        }
        job.Request.ColourKey = ParseColourKey(*options.Key);
    }
    try {
        CheckTemplateDepth(job.Request.TemplateIndex, job.Request.BitsPerPixel, job.Request.ColourKey);
    } catch (const EKerravelError& error) {
        // The template, the depth and the key are each valid alone but not together. That is a
        // matter of the options given, so the error is thrown again as a usage error with a
        // pointer to the list.
        throw EUsageError(std::string(error.what()) + " (see 'kerravel-cli templates')");
    }
    if (options.Color) {
        job.Request.SelectedColor = ParseColor(*options.Color);
    }
    if (options.Size) {
        job.Request.Font.Size = ParseSize(*options.Size);
    }
    // Without --output the name comes from the template and the depth, so both have to be settled
    // before this line.
    job.OutPath = options.Output ? *options.Output
                                 : TemplateFileName(job.Request.TemplateIndex, job.Request.BitsPerPixel);
    job.Request.Font.Bold = options.Bold;
    job.Request.Font.Italic = options.Italic;
    job.Request.IncludePalette = options.IncludePalette;
    if (options.Palette) {
        // The path is kept beside the loaded colours because FinishNewFont puts it into a saved
        // recipe.
        job.PaletteSource = *options.Palette;
        job.Request.Palette = LoadPaletteNoted(job.PaletteSource);
    } else {
        LoadJobPalette(job);
    }
    return job;
}

// The settings supply the family or the size, whichever is missing. --font-file with --size needs
// neither; --font alone still needs the size.
bool NewFontNeedsSettings(const TNewOptions& options) {
    return !(options.Font || options.FontFile) || !options.Size;
}

// Later steps overwrite earlier ones: first the settings' name and size, then what the options
// say. With --font and no --size, the settings' name is replaced and their size stays. With null
// `settings` the values already in the job are the starting point.
void ChooseNewFontFace(TFontJob& job, const TNewOptions& options, const TSettings* settings,
                       const std::function<std::string(const std::string&)>& familyOf) {
    TChosenFont& font = job.Request.Font;
    if (NewFontNeedsSettings(options) && settings != nullptr) {
        font.Name = settings->FontName;
        font.Size = settings->FontSize;
    }
    if (options.Size) {
        font.Size = ParseSize(*options.Size);
    }
    if (options.FontFile) {
        // The family is asked of the file through the caller's function. NewFontJob has refused
        // --font together with --font-file, so for its jobs the name set here is not replaced
        // further down.
        font.Name = familyOf(*options.FontFile);
        font.File = *options.FontFile;
    }
    if (options.Face) {
        font.FaceIndex = ParseFace(*options.Face);
    }
    if (options.Font) {
        font.Name = *options.Font;
    }
}

// `printed` holds warnings the user has already seen. The font is made first: if that throws,
// there is neither a recipe nor a JSON report.
void FinishNewFont(const TFontJob& job, const TNewOptions& options, TTextRenderer& renderer,
                   const std::vector<std::string>& printed) {
    TRenderReport report = MakeFontFile(job, renderer);
    for (const std::string& problem : ReportLines(report)) {
        WriteError("Warning: " + problem);
    }
    // Added only after the loop above, so these lines are not printed a second time but still
    // stand in the JSON report, ahead of the others.
    report.Warnings.insert(report.Warnings.begin(), printed.begin(), printed.end());
    for (const std::string& note : report.Notes) {
        WriteError("Note: " + note);
    }
    if (options.SaveRecipe) {
        // Recipes keep the paths below their folder relative, so every path going in is made whole.
        TFontJob whole = job;
        whole.OutPath = std::filesystem::absolute(job.OutPath).string();
        // An empty source means that no palette file was named, and has to stay empty: made whole,
        // it would become a path.
        if (!whole.PaletteSource.empty()) {
            whole.PaletteSource = std::filesystem::absolute(job.PaletteSource).string();
        }
        if (!whole.Request.Font.File.empty()) {
            whole.Request.Font.File = std::filesystem::absolute(job.Request.Font.File).string();
        }
        SaveRecipe(TRecipe{{whole}}, std::filesystem::absolute(*options.SaveRecipe).string());
    }
    if (options.Json) {
        // The report names the output as the job does, not by the absolute path made for the
        // recipe.
        WriteOut(RenderReportJson(report, job.OutPath));
    }
}

namespace {

// "12, 14 pixels" and the line of those that are whole points.
std::string pixelSizesText(const std::vector<std::int32_t>& sizes) {
    // For 12, 14 and 16 the first line lists all three and the second gives 9 and 12 points, from
    // 12 * 3 / 4 and 16 * 3 / 4; 14 is left out of it, as it would be 10.5.
    std::string text;
    std::string whole;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(sizes[i]);
        // 96 dots per inch: a point is 4/3 of a pixel, so only multiples of 4 pixels are whole points.
        if (sizes[i] % 4 == 0) {
            whole += (whole.empty() ? "" : ", ") + std::to_string(sizes[i] * 3 / 4);
        }
    }
    text += " pixels\n";
    return text + (whole.empty() ? std::string("None of them is a whole number of points at 96 dpi.\n")
                                 : "In points: " + whole + "\n");
}

}  // namespace

// An empty `family` means that no name was asked for, and then nothing is said about a substitute.
// A face with bitmaps alone ends at its strikes; one with outlines gets its sizes and then the
// strikes it has besides.
std::string FaceSizesText(const TFaceSizeHints& hints, const std::string& family) {
    std::string text;
    if (!family.empty() && !FaceIsOfFamily(hints.Face, family)) {
        text = "Font '" + family + "' is not installed; the nearest is '" + hints.Face + "'.\n";
    }
    text += hints.Face + ": ";
    if (!hints.Outlines) {
        return text + "bitmaps only, at " + pixelSizesText(hints.Strikes);
    }
    if (hints.CleanPixelSizes.empty()) {
        text += "outlines; no size from 6 to 64 pixels draws without partly covered pixels\n";
    } else {
        text += "outlines, drawn without partly covered pixels at " + pixelSizesText(hints.CleanPixelSizes);
    }
    if (!hints.Strikes.empty()) {
        // The modes that hint for black and white take a strike's bitmaps in place of the outlines.
        text += "Bitmaps embedded beside the outlines, drawn in their place at those sizes by the qt and mono "
                "modes: " + pixelSizesText(hints.Strikes);
    }
    return text;
}

namespace {

// RunBuild asks this to decide whether to print a counter line for each font.
bool standardErrorIsATerminal() {
#ifdef _WIN32
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// Saves pass one by one or together until it closes; closing waits for those in progress, and
// after it none begins, however many are waiting.
class TSaveGate {
public:
    // Each Enter needs its Leave, else Close waits forever. Once the gate is closed it is not
    // opened again, so a thread that waits here stays until the program ends.
    void Enter() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return !closed_; });
        ++inProgress_;
    }
    void Leave() {
        const std::lock_guard<std::mutex> hold(lock_);
        --inProgress_;
        // Wakes all and not just one, because two kinds of waiters share the condition: threads in
        // Enter and the one in Close. A single wake-up could go to a thread that cannot use it.
        changed_.notify_all();
    }
    void Close() {
        std::unique_lock<std::mutex> hold(lock_);
        // Set before the wait: the lock is released while waiting, and new saves could otherwise
        // slip in and keep the count from reaching zero.
        closed_ = true;
        changed_.wait(hold, [this] { return inProgress_ == 0; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    int inProgress_ = 0;
    bool closed_ = false;
};

#ifndef _WIN32
// Several workers save at once, and the file layer's signal handler cannot keep the others from
// naming a new temporary file while it removes the ones it knows. So while a build runs, the
// signals that end it are taken by a thread of their own, which waits for the saves in progress
// (each a moment), lets no other begin and then lets the signal end the program.
class TSignalsAfterSaves {
public:
    // Has to be made before the worker threads, on the thread that starts them. A worker started
    // earlier would not have the signals blocked and could be struck by one in the middle of a
    // save.
    explicit TSignalsAfterSaves(TSaveGate& saves) : saves_(saves) {
        sigemptyset(&watched_);
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
            // With a null new action, sigaction only reports the present one, so looking changes
            // nothing.
            struct sigaction current {};
            // An ignored one (nohup) stays ignored: blocked, it would be kept for us instead.
            if (::sigaction(signalNumber, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
                sigaddset(&watched_, signalNumber);
            }
        }
        ::pthread_sigmask(SIG_BLOCK, &watched_, &before_);  // the workers started later inherit it
        watcher_ = std::thread([this] { watch(); });
    }
    // The watcher is stopped before the mask goes back, so the two never compete for a signal. A
    // signal that came after its last look is still pending, and is delivered when the mask is
    // restored. The join takes about 20 ms at most if no signal is being handled.
    ~TSignalsAfterSaves() {
        done_ = true;
        watcher_.join();
        ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    TSignalsAfterSaves(const TSignalsAfterSaves&) = delete;
    TSignalsAfterSaves& operator=(const TSignalsAfterSaves&) = delete;

private:
    void watch() {
        // 20 million nanoseconds, or 20 ms: how long the watcher sleeps before it looks at done_
        // again.
        const timespec pause{0, 20 * 1000 * 1000};
        while (!done_) {
            const int signalNumber = ::sigtimedwait(&watched_, nullptr, &pause);
            // Minus one means that the time ran out or the wait was interrupted; the loop then
            // only checks whether it should end.
            if (signalNumber <= 0) {
                continue;
            }
            // With no save in progress, the signal meets its handler (the file layer's) or its
            // default here, in this thread.
            saves_.Close();
            // sigtimedwait has taken the signal off the pending ones, so it must be raised again
            // to have its effect. Only this one signal is unblocked, and only in this thread; the
            // workers keep it blocked.
            sigset_t own;
            sigemptyset(&own);
            sigaddset(&own, signalNumber);
            ::pthread_sigmask(SIG_UNBLOCK, &own, nullptr);
            ::raise(signalNumber);
        }
    }

    // The watcher uses the gate, so the gate has to outlive this object.
    TSaveGate& saves_;
    sigset_t watched_{};
    sigset_t before_{};
    // Atomic because the thread that destroys the object writes it while the watcher reads it.
    std::atomic<bool> done_{false};
    std::thread watcher_;
};
#endif

// One font of a build: what became of it.
struct TBuiltFont {
    // A slot belongs to the job with the same index, and only the thread that has that job at the
    // moment writes to it, so the slots need no lock of their own.
    std::string Output;
    // Set once the file has been saved. It decides which fields the reports use: Report and Size
    // if true, Error if false.
    bool Written = false;
    std::string Error;
    TRenderReport Report;
    std::uint64_t Size = 0;
};

// Shared by the report on a single font and the summary of a build, so both have the same keys.
TJson renderReportValue(const TRenderReport& report, const std::string& path) {
    // Every line the tool prints as a warning, the substitute and the characters listed above too.
    return {{"file", path},
            {"faceAsked", report.FaceAsked},
            {"faceDrawn", report.FaceDrawn},
            {"substituted", report.Substituted},
            {"missing", report.MissingCodes},
            {"clipped", report.ClippedCodes},
            {"rowsAbove", report.RowsAbove},
            {"rowsBelow", report.RowsBelow},
            {"indices", report.Indices},
            {"warnings", ReportLines(report)},
            {"notes", report.Notes}};
}

// The entries keep the order of the recipe, whatever order the threads finished in. A written font
// has its whole report plus "written" and "size"; a failed one only the file, "written" and the
// error.
std::string buildSummaryJson(const std::vector<TBuiltFont>& fonts) {
    TJson list = TJson::array();
    int failed = 0;
    for (const TBuiltFont& font : fonts) {
        if (font.Written) {
            TJson& entry = list.emplace_back(renderReportValue(font.Report, font.Output));
            entry["written"] = true;
            entry["size"] = font.Size;
        } else {
            ++failed;
            list.push_back({{"file", font.Output}, {"written", false}, {"error", font.Error}});
        }
    }
    return JsonLine({{"fonts", list}, {"failed", failed}}, "fonts") + "\n";
}

}  // namespace

TBuildPlan PlanBuild(const TBuildOptions& options) {
    TBuildPlan plan;
    // hardware_concurrency may return 0 when it does not know, which becomes one worker; a machine
    // with 32 threads gets 8. A number given with --jobs replaces this and is held only to its own
    // range.
    plan.Workers = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    if (options.Jobs) {
        plan.Workers = static_cast<unsigned>(ParseWhole("--jobs", *options.Jobs, kBuildJobs));
    }
    // Recipes keep the paths below their folder relative, so every path going in is made whole first.
    plan.Recipe = LoadRecipe(std::filesystem::absolute(options.Recipe).string(),
                             options.Output ? std::filesystem::absolute(*options.Output).string() : std::string());
    return plan;
}

// One font in the Qt mode is enough: RunBuild then draws all of them, whatever their mode, on the
// thread that called it.
bool BuildNeedsQt(const TBuildPlan& plan) {
    return std::any_of(plan.Recipe.Fonts.begin(), plan.Recipe.Fonts.end(),
                       [](const TFontJob& job) { return job.Request.Mode == TRenderMode::Qt; });
}

int RunBuild(TBuildPlan& plan, const TBuildOptions& options,
             const std::function<std::unique_ptr<TTextRenderer>(TRenderMode)>& makeRenderer) {
    // There are two ways to share the work. If no font needs Qt, each worker takes the next index,
    // draws that font and saves it. If one does, the calling thread draws every font in turn and
    // the workers only save. A font that fails is told and counted, and the others go on. The jobs
    // are taken by reference and are changed: draw loads their palettes into them.
    std::vector<TFontJob>& jobs = plan.Recipe.Fonts;
    const bool progress = standardErrorIsATerminal();
    const bool drawnHere = BuildNeedsQt(plan);
    std::vector<TBuiltFont> built(jobs.size());
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        built[i].Output = jobs[i].OutPath;
    }
    // Guards the queue, the counter and allDrawn, and also the printing in finish. Drawing and
    // saving happen without it, else the threads would wait for each other.
    std::mutex lock;
    std::condition_variable ready;
    // Fonts drawn by the calling thread and not yet saved, each with its job's index. The queue
    // owns the document until a worker moves it out.
    std::deque<std::pair<std::size_t, std::unique_ptr<TSFTFile>>> toSave;
    std::size_t nextToDraw = 0;
    bool allDrawn = false;
    // Told under the lock, so that lines never mix.
    auto finish = [&](std::size_t i) {
        const TBuiltFont& font = built[i];
        // A failed font gets its error line and nothing else: its report may be empty or half
        // filled.
        if (!font.Written) {
            WriteError(font.Output + ": " + font.Error);
            return;
        }
        const std::vector<std::string> problems = ReportLines(font.Report);
        if (progress) {
            // The number is the font's place in the recipe, not a count of those finished, so
            // [3/10] can appear before [1/10].
            WriteError("[" + std::to_string(i + 1) + "/" + std::to_string(built.size()) + "] " + font.Output +
                       (problems.empty() ? std::string() : " (" + std::to_string(problems.size()) + " warnings)"));
        }
        // A log needs the warnings more than a terminal does; the notes say how a face was drawn
        // where that is not the mode's own way, as `new` says it.
        for (const std::string& problem : problems) {
            WriteError("Warning: " + font.Output + ": " + problem);
        }
        for (const std::string& note : font.Report.Notes) {
            WriteError("Note: " + font.Output + ": " + note);
        }
    };
    // Each thread passes a map of its own, so no renderer is used by two threads. A null result
    // means that the font failed and its Error is filled in.
    auto draw = [&](std::size_t i, std::map<TRenderMode, std::unique_ptr<TTextRenderer>>& renderers)
        -> std::unique_ptr<TSFTFile> {
        try {
            TFontJob& job = jobs[i];
            LoadJobPalette(job);
            // The lookup puts in an empty pointer for a mode met for the first time, and a
            // renderer is then made and kept for the later fonts of that mode. Without Qt fonts
            // this runs on the workers, so makeRenderer must bear being called from several
            // threads at once.
            std::unique_ptr<TTextRenderer>& renderer = renderers[job.Request.Mode];
            if (!renderer) {
                renderer = makeRenderer(job.Request.Mode);
            }
            TMadeFont made = MakeFont(job, *renderer);
            built[i].Report = made.Report;
            return std::move(made.Document);
        } catch (const std::bad_alloc&) {
            // Errors become text here because an exception that left a worker's function would end
            // the whole program, not just this font.
            built[i].Error = EOutOfMemory().what();
        } catch (const std::exception& e) {
            built[i].Error = e.what();
        }
        return nullptr;
    };
    TSaveGate saves;
#ifndef _WIN32
    const TSignalsAfterSaves signals(saves);
#endif
    auto save = [&](std::size_t i, const TSFTFile& document) {
        // Outside the try block, so that Leave is reached only after an Enter that succeeded. The
        // errors are caught before Leave, which keeps the pair matched when a save fails.
        saves.Enter();
        try {
            std::error_code ignored;  // a folder that cannot be made fails the save with its message
            std::filesystem::create_directories(std::filesystem::path(built[i].Output).parent_path(), ignored);
            // As in saveNoted, the links are counted while the old file still has the name. The
            // note becomes a warning in the report, since finish prints that under the lock.
            const std::uint32_t others = OtherHardLinks(built[i].Output);
            document.SaveToFile(built[i].Output);
            built[i].Written = true;
            if (others > 0) {
                built[i].Report.Warnings.push_back(OtherHardLinksText(ExtractFileName(built[i].Output), others));
            }
            built[i].Size = std::filesystem::file_size(built[i].Output, ignored);
        } catch (const std::bad_alloc&) {
            built[i].Error = EOutOfMemory().what();
        } catch (const std::exception& e) {
            built[i].Error = e.what();
        }
        saves.Leave();
    };
    auto worker = [&] {
        std::map<TRenderMode, std::unique_ptr<TTextRenderer>> renderers;
        for (;;) {
            std::size_t i = 0;
            std::unique_ptr<TSFTFile> document;
            {
                std::unique_lock<std::mutex> hold(lock);
                if (drawnHere) {
                    // The condition is tested under the lock and again after every wake-up, so a
                    // wake-up without cause does no harm.
                    ready.wait(hold, [&] { return !toSave.empty() || allDrawn; });
                    // Checked after the wait and not by looking at allDrawn alone: fonts still in
                    // the queue when the drawing ends are saved before the workers leave.
                    if (toSave.empty()) {
                        return;
                    }
                    i = toSave.front().first;
                    document = std::move(toSave.front().second);
                    toSave.pop_front();
                } else {
                    if (nextToDraw >= jobs.size()) {
                        return;
                    }
                    // Taken and raised under the lock, so each job goes to exactly one worker.
                    i = nextToDraw++;
                }
            }
            if (!drawnHere) {
                document = draw(i, renderers);
            }
            if (document) {
                save(i, *document);
            }
            // Taken anew: the lock above was released at the end of its block so that the others
            // could go on during the drawing and the save.
            const std::lock_guard<std::mutex> hold(lock);
            finish(i);
        }
    };
    std::vector<std::thread> threads;
    // No more threads than fonts, and at least one: 8 workers for 3 fonts start 3 threads. With an
    // empty recipe the one thread finds nothing to do and returns.
    for (std::size_t t = 0; t < std::min<std::size_t>(plan.Workers, std::max<std::size_t>(jobs.size(), 1)); ++t) {
        threads.emplace_back(worker);
    }
    if (drawnHere) {
        std::map<TRenderMode, std::unique_ptr<TTextRenderer>> renderers;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            std::unique_ptr<TSFTFile> document = draw(i, renderers);
            const std::lock_guard<std::mutex> hold(lock);
            if (document) {
                toSave.emplace_back(i, std::move(document));
                ready.notify_one();
            } else {
                // A font that could not be drawn never reaches the queue, so no worker would tell
                // of it.
                finish(i);
            }
        }
        const std::lock_guard<std::mutex> hold(lock);
        // Set under the lock: a worker that has just tested the condition but does not sleep yet
        // would otherwise miss the change and wait for good.
        allDrawn = true;
    }
    // Every waiting worker has to see that the drawing has ended, not just one, or the joins below
    // would not return.
    ready.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Only after all joins, when no thread writes to the slots any more.
    if (options.Json) {
        WriteOut(buildSummaryJson(built));
    }
    // One font that was not written makes the status 1. A recipe without fonts gives 0.
    const bool allWritten = std::all_of(built.begin(), built.end(), [](const TBuiltFont& f) { return f.Written; });
    return allWritten ? 0 : 1;
}

// The notice is filled in during the load and written only after it succeeded; a failed load
// throws before that.
TPalette LoadPaletteNoted(const std::string& path) {
    std::string notice;
    TPalette palette = ReadInput(path, [&] { return LoadPaletteSource(path, notice); });
    WriteNote(notice);
    return palette;
}

void WriteNote(const std::string& notice) {
    if (!notice.empty()) {
        WriteError("Note: " + notice);
    }
}

void WriteOut(const std::string& text) {
    // The flush belongs to the check: stdout is buffered, so a full disk or a closed pipe may show
    // up only when the buffer is written out.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw EWriteError(WriteErrorText(errno));
    }
}

void WriteError(const std::string& text) {
    // The results are not looked at, as there is no other place left to tell of a failure here.
    // The line break is added, so callers pass the text without one.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

std::string RenderReportJson(const TRenderReport& report, const std::string& path) {
    return JsonLine(renderReportValue(report, path)) + "\n";
}

void ExportFont(const std::string& fontPath, const std::string& outPath, const TPalette& palette) {
    const auto font = ReadInputFont(fontPath);
    // No picture means a depth other than 8 or 16 bits, which is how the message explains it.
    const std::optional<TPreview> picture = BuildPreview(font.get(), palette);
    if (!picture) {
        throw EKerravelError(ExtractFileName(fontPath) + " has " + std::to_string(font->BMHeader.BitsPerPixel()) +
                             " bits per pixel; only 8-bit and 16-bit fonts can be exported");
    }
    // A picture can exist and still have no pixels; this is refused before the save so that no
    // empty bitmap replaces an existing file.
    if (picture->Width <= 0 || picture->Height <= 0) {
        const TBMImageView image = font->Images.Get(0);
        throw EKerravelError(ExtractFileName(fontPath) + " has an empty image 0 (" + std::to_string(image.Width) +
                             " x " + std::to_string(image.Height) + "); there is nothing to export");
    }
    saveNoted(outPath, [&] { ExportBitmap(*picture, outPath); });
}

// Returns the notice about the source instead of writing it, unlike LoadPaletteNoted, so the
// caller has to tell the user.
std::string ConvertPalette(const std::string& inPath, const std::string& outPath) {
    std::string notice;
    const TPalette palette = ReadInput(inPath, [&] { return LoadPaletteSource(inPath, notice); });
    saveNoted(outPath, [&] { SavePaintShopPalette(palette, outPath); });
    return notice;
}

// The font is read first because the image reader is told the size of its strip. The import
// changes only the font in memory, and a failure in either step leaves the output unwritten.
void ImportFont(const std::string& fontPath, const std::function<TStripImage(const TStripSize&)>& readImage,
                const std::string& outPath, const TPalette& palette) {
    const auto font = ReadInputFont(fontPath);
    ImportStripImage(*font, readImage(StripSizeOf(*font)), palette);
    saveNoted(outPath, [&] { font->SaveToFile(outPath); });
}

namespace {

std::string codeText(std::uint16_t code, const TCodeTable& table) {
    std::string text = std::to_string(code);
    // The table covers one byte, so a code above 255 is shown as its number only.
    const char32_t character = code <= 0xFF ? table.ToUnicode(static_cast<std::uint8_t>(code)) : 0;
    // Adds the character only where it can be seen: 65 gives "65 A", while the space, control
    // characters and codes the page has no character for give the number alone.
    if (character > 32 && character != 127 && !(character >= 0x80 && character < 0xA0) && character != kNoCharacter) {
        text += " " + Utf8Of(character);
    }
    return text;
}

// Ranges of 32 to 126 and 160 to 255 give "32-126, 160-255"; an empty list gives "none".
std::string rangesText(const std::vector<TTableRange>& ranges) {
    std::string text;
    for (const TTableRange& range : ranges) {
        text += (text.empty() ? "" : ", ") + std::to_string(range.First) + "-" + std::to_string(range.Last);
    }
    return text.empty() ? "none" : text;
}

template <typename T>
std::string change(const T& a, const T& b) {
    // Equal values are shown once, as "12", and different ones as "12 -> 14", so an arrow in the
    // report always marks a difference.
    return a == b ? std::to_string(a) : std::to_string(a) + " -> " + std::to_string(b);
}

std::string plural(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// A is the starting point throughout, and every arrow leads from A to B. The palette and the later
// images are mentioned only if they differ; the header, the tables and the strip have a line in
// either case.
std::string FontDiffText(const TFontComparison& c, const std::string& pathA, const std::string& pathB,
                         std::int32_t codePage) {
    const TCodeTable& table = CodeTableOf(codePage);
    std::ostringstream out;
    out << "A: " << pathA << "\n"
        << "B: " << pathB << "\n";
    if (c.Header.empty()) {
        out << "Header fields: the same\n";
    } else {
        out << "Header fields:\n";
        for (const THeaderDifference& field : c.Header) {
            // Fields that are not numbers are quoted and have their control characters made
            // visible, as either would be hard to tell apart otherwise.
            const std::string a = field.Number ? field.A : "\"" + printableMagic(field.A) + "\"";
            const std::string b = field.Number ? field.B : "\"" + printableMagic(field.B) + "\"";
            out << "  " << field.Field << ": " << a << " -> " << b << "\n";
        }
    }
    if (c.PaletteEntriesDiffering != 0) {
        out << "Palette: " << plural(c.PaletteEntriesDiffering, "entry differs", "entries differ") << "\n";
    }
    if (c.TablesDiffer()) {
        out << "Tables: A " << rangesText(c.TablesA) << "; B " << rangesText(c.TablesB) << "\n";
    } else {
        out << "Tables: the same, " << rangesText(c.TablesA) << "\n";
    }
    out << "Strip: " << change(c.StripWidthA, c.StripWidthB) << " x " << change(c.StripHeightA, c.StripHeightB);
    if (c.StripHeightA != c.StripHeightB) {
        // Positive when B is higher. From 14 rows in A to 12 in B it is -2, printed without the
        // sign as 2 rows lower.
        const std::int32_t taller = c.StripHeightB - c.StripHeightA;
        out << " (B " << plural(taller < 0 ? -taller : taller, "row", "rows") << (taller < 0 ? " lower)" : " higher)");
    }
    out << "\n";
    out << "Characters: " << change(c.CharactersA, c.CharactersB) << ", "
        << plural(static_cast<std::int64_t>(c.Characters.size()), "differs", "differ") << "\n";
    for (const TCharDifference& d : c.Characters) {
        out << "  " << codeText(d.Code, table) << ": ";
        // For a character that only one font has, the width comes from that font; pixels and ink
        // are not compared, as there is nothing to compare them with.
        if (!d.InA || !d.InB) {
            out << "only in " << (d.InA ? "A" : "B") << ", width " << (d.InA ? d.WidthA : d.WidthB) << "\n";
            continue;
        }
        out << "width " << change(d.WidthA, d.WidthB) << ", "
            << plural(d.PixelsDiffering, "pixel differs", "pixels differ") << ", ink " << change(d.InkA, d.InkB) << "\n";
    }
    if (!c.ImagesDiffering.empty()) {
        out << "Images after the strip that differ:";
        for (const std::int32_t image : c.ImagesDiffering) {
            out << " " << image;
        }
        out << "\n";
    }
    out << (c.Identical() ? "The fonts are the same.\n" : "The fonts differ.\n");
    return out.str();
}

std::string FontDiffJson(const TFontComparison& c, const std::string& pathA, const std::string& pathB) {
    TJson header = TJson::array();
    for (const THeaderDifference& field : c.Header) {
        const auto value = [&field](const std::string& text) {
            // The comparison holds all values as text. Numbers are parsed so that they stand in
            // the JSON without quotes; other text is made UTF-8 first, which JSON strings have to
            // be.
            return field.Number ? TJson::parse(text) : TJson(Latin1ToUtf8(text));
        };
        header.push_back({{"field", field.Field}, {"a", value(field.A)}, {"b", value(field.B)}});
    }
    const auto ranges = [](const std::vector<TTableRange>& list) {
        TJson json = TJson::array();
        for (const TTableRange& range : list) {
            json.push_back({{"first", range.First}, {"last", range.Last}});
        }
        return json;
    };
    TJson characters = TJson::array();
    for (const TCharDifference& d : c.Characters) {
        characters.push_back({{"code", d.Code},
                              {"inA", d.InA},
                              {"inB", d.InB},
                              {"widthA", d.WidthA},
                              {"widthB", d.WidthB},
                              {"inkA", d.InkA},
                              {"inkB", d.InkB},
                              {"pixelsDiffering", d.PixelsDiffering}});
    }
    const TJson strip = {{"a", {{"width", c.StripWidthA}, {"height", c.StripHeightA}}},
                         {"b", {{"width", c.StripWidthB}, {"height", c.StripHeightB}}}};
    return JsonLine({{"a", pathA},
                     {"b", pathB},
                     {"identical", c.Identical()},
                     {"header", header},
                     {"paletteEntriesDiffering", c.PaletteEntriesDiffering},
                     {"tables", {{"a", ranges(c.TablesA)}, {"b", ranges(c.TablesB)}, {"same", !c.TablesDiffer()}}},
                     {"strip", strip},
                     {"characters", {{"a", c.CharactersA}, {"b", c.CharactersB}, {"differing", characters}}},
                     {"imagesDiffering", c.ImagesDiffering}}) +
           "\n";
}

std::int32_t ParseSampleWidth(const std::string& option, const std::string& text) {
    return ParseWhole(option, text, kSampleWidths);
}

std::int32_t ParseScale(const std::string& text) { return ParseWhole("--scale", text, kZooms); }

// Everything that can be refused is tested before the picture is encoded, and the encoding is
// finished before the output file is opened. The encoder comes from the caller and returns the
// bytes of a complete file.
void DrawSample(const TSampleJob& job,
                const std::function<std::vector<std::uint8_t>(const TPixelSource&, std::int32_t)>& encode) {
    const auto font = ReadInputFont(job.FontPath);
    const std::string name = ExtractFileName(job.FontPath);
    if (const std::int32_t bits = font->BMHeader.BitsPerPixel(); bits != 8 && bits != 16) {
        throw EKerravelError(name + " has " + std::to_string(bits) +
                             " bits per pixel; only 8-bit and 16-bit fonts can be drawn");
    }
    if (font->BMHeader.BitsPerPixel() == 16 && job.Options.Background != 0) {
        // Its pixels are colours, not indices: the picture shows them on the font's own.
        WriteNote(name + " is a 16-bit font: it has no palette index to draw behind the text");
    }
    // Kept whole, not just its codes: the warning at the end needs it to say what could not be
    // drawn.
    const TMappedText mapped = MapTextToCodes(job.Text, CodeTableOf(job.CodePage));
    const TSampleLayout layout = LayoutSample(*font, mapped.Codes, job.Options);
    if (layout.Width <= 0 || layout.Height <= 0) {
        throw EKerravelError("Nothing to draw: the sample in " + name + " is " + std::to_string(layout.Width) + " x " +
                             std::to_string(layout.Height) + " pixels");
    }
    // Starting with a 64-bit factor makes the whole product 64-bit. The limit is 67108864 pixels
    // after scaling, and the scale counts twice: 2000 x 1000 passes at scale 4 with 32 million and
    // is refused at 6 with 72 million.
    const std::int64_t scaled = std::int64_t{layout.Width} * layout.Height * job.Scale * job.Scale;
    if (scaled > std::int64_t{64} * 1024 * 1024) {
        throw EKerravelError("The sample is too large to draw at --scale " + std::to_string(job.Scale) + ": " +
                             std::to_string(std::int64_t{layout.Width} * job.Scale) + " x " +
                             std::to_string(std::int64_t{layout.Height} * job.Scale) + " pixels");
    }
    const TPalette palette = job.Palette ? *job.Palette
                                         : (font->BMHeader.PaletteIncluded() == 2 ? font->Palette : DefaultPalette());
    const std::vector<std::uint8_t> bytes = encode(PixelSourceOf(layout, palette), job.Scale);
    saveNoted(job.OutPath, [&] {
        TSafeFileWriter writer(job.OutPath);
        writer.Write(bytes.data(), bytes.size());
        // Comes last, after every byte was handed to the writer; a write that throws skips it.
        writer.Commit();
    });
    // Told after the save: characters that are missing do not stop the sample from being drawn.
    const std::string missing = SampleMissingText(job.Text, mapped, layout, job.CodePage);
    if (!missing.empty()) {
        WriteError("Warning: " + missing);
    }
}

}  // namespace kerravel::cli
