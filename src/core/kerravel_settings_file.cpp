#include "kerravel_settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "lec_errors.h"
#include "lec_io.h"

namespace kerravel {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

#ifdef _WIN32
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isAsciiSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isAsciiSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

const char kHexDigits[] = "0123456789abcdef";
const char kUpperHexDigits[] = "0123456789ABCDEF";

// Text built from the file's bytes, which pass unchanged, and the UTF-16 units that escapes give,
// which become UTF-8 (a surrogate pair as one character, a lone surrogate as '?', as Qt does).
class TTextBuilder {
public:
    void AppendBytes(std::string_view bytes) {
        flush();
        text_.append(bytes);
    }
    void AppendUnit(std::uint16_t unit) {
        if (high_ != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                appendCodePoint(0x10000 + ((static_cast<std::uint32_t>(high_) - 0xD800) << 10) + (unit - 0xDC00u));
                high_ = 0;
                return;
            }
            flush();
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            text_ += '?';
        } else {
            appendCodePoint(unit);
        }
    }
    // The length so far, a waiting surrogate counted as the character it will be.
    [[nodiscard]] std::size_t Size() const { return text_.size() + (high_ != 0 ? 1 : 0); }
    // Trailing spaces and tabs after `limit`, as an unquoted value loses them.
    void ChopSpaces(std::size_t limit) {
        if (high_ != 0) {
            return;
        }
        while (text_.size() > limit && (text_.back() == ' ' || text_.back() == '\t')) {
            text_.pop_back();
        }
    }
    std::string Take() {
        flush();
        return std::exchange(text_, std::string());
    }

private:
    void flush() {
        if (high_ != 0) {
            text_ += '?';
            high_ = 0;
        }
    }
    void appendCodePoint(std::uint32_t c) {
        if (c < 0x80) {
            text_ += static_cast<char>(c);
        } else if (c < 0x800) {
            text_ += static_cast<char>(0xC0 | (c >> 6));
            text_ += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text_ += static_cast<char>(0xE0 | (c >> 12));
            text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text_ += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text_ += static_cast<char>(0xF0 | (c >> 18));
            text_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text_ += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

    std::string text_;
    std::uint16_t high_ = 0;
};

// ---- the INI syntax, as QSettings writes and reads it ----------------------------------------

// A value's text with its escapes and quotes undone; an unquoted comma makes it a list.
struct TValue {
    std::vector<std::string> Items;  // a list's items, or the one text
    bool IsList = false;
};

int simpleEscape(char c) {
    switch (c) {
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        case '"':
        case '?':
        case '\'':
        case '\\': return c;
        default: return -1;
    }
}

TValue decodeValue(std::string_view s) {
    TValue value;
    TTextBuilder current;
    bool inQuotes = false;
    bool quoted = false;  // the current item had quotes: its trailing spaces stay
    bool chop = true;     // not when the value ends inside an escape
    std::size_t i = 0;
    std::size_t chopLimit = 0;
    const auto skipSpaces = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
            ++i;
        }
        chopLimit = current.Size();
    };
    skipSpaces();
    while (i < s.size()) {
        const char c = s[i];
        if (c == '\\') {
            if (++i >= s.size()) {
                chop = false;
                break;
            }
            const char escaped = s[i++];
            if (const int simple = simpleEscape(escaped); simple >= 0) {
                const char plain = static_cast<char>(simple);
                current.AppendBytes(std::string_view(&plain, 1));
            } else if (escaped == 'x' || (escaped >= '0' && escaped <= '7')) {
                const bool hex = escaped == 'x';
                if (hex && (i >= s.size() || hexValue(s[i]) < 0)) {
                    if (i >= s.size()) {
                        chop = false;
                        break;
                    }
                } else {
                    // Only the last 16 bits of a long run of digits count.
                    std::uint32_t unit = hex ? 0 : static_cast<std::uint32_t>(escaped - '0');
                    while (i < s.size() && (hex ? hexValue(s[i]) >= 0 : s[i] >= '0' && s[i] <= '7')) {
                        unit = hex ? (unit << 4) | static_cast<std::uint32_t>(hexValue(s[i]))
                                   : (unit << 3) | static_cast<std::uint32_t>(s[i] - '0');
                        unit &= 0xFFFF;
                        ++i;
                    }
                    current.AppendUnit(static_cast<std::uint16_t>(unit));
                    if (i >= s.size()) {
                        chop = false;
                        break;
                    }
                }
            } else if (escaped == '\n' || escaped == '\r') {
                // A line continued: \n, \r, \r\n and \n\r all end a line.
                if (i < s.size() && (s[i] == '\n' || s[i] == '\r') && s[i] != escaped) {
                    ++i;
                }
            }
            // Any other escaped character is dropped.
            chopLimit = current.Size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipSpaces();
            }
        } else if (c == ',' && !inQuotes) {
            if (!quoted) {
                current.ChopSpaces(chopLimit);
            }
            value.IsList = true;
            value.Items.push_back(current.Take());
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            std::size_t end = i + 1;
            while (end < s.size() && s[end] != '\\' && s[end] != '"' && s[end] != ',') {
                ++end;
            }
            current.AppendBytes(s.substr(i, end - i));
            i = end;
        }
    }
    if (chop && !quoted) {
        current.ChopSpaces(chopLimit);
    }
    value.Items.push_back(current.Take());
    return value;
}

// A text in the value syntax: quoted when it holds ';', ',' or '=' or starts or ends with a
// space; controls, quotes and backslashes escaped; other bytes as they are.
std::string encodeText(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    bool needsQuotes = false;
    // After "\0" or "\xN" a hex digit would be taken into the escape, so it is escaped too.
    bool escapeNextIfHex = false;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=') {
            needsQuotes = true;
        }
        if (escapeNextIfHex && hexValue(c) >= 0) {
            out += "\\x";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
            continue;
        }
        escapeNextIfHex = false;
        switch (c) {
            case '\0':
                out += "\\0";
                escapeNextIfHex = true;
                break;
            case '\a': out += "\\a"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\v': out += "\\v"; break;
            case '"':
            case '\\':
                out += '\\';
                out += c;
                break;
            default:
                if (byte <= 0x1F) {
                    out += "\\x";
                    if (byte >= 0x10) {
                        out += kHexDigits[byte >> 4];
                    }
                    out += kHexDigits[byte & 0xF];
                    escapeNextIfHex = true;
                } else {
                    out += c;
                }
        }
    }
    if (needsQuotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
        out.insert(out.begin(), '"');
        out += '"';
    }
    return out;
}

// A value in the form QSettings writes it, whatever form the file had.
std::string canonicalValue(std::string_view stored) {
    const TValue value = decodeValue(stored);
    std::string out;
    for (std::size_t i = 0; i < value.Items.size(); ++i) {
        if (i > 0) {
            out += ", ";
        }
        out += encodeText(value.Items[i]);
    }
    return out;
}

// Key and section names: "%XX" and "%UXXXX" are characters, '\' is '/'.
std::string unescapeKey(std::string_view key) {
    TTextBuilder name;
    std::size_t i = 0;
    while (i < key.size()) {
        if (key[i] == '\\') {
            name.AppendBytes("/");
            ++i;
            continue;
        }
        if (key[i] == '%' && i + 1 < key.size()) {
            const bool wide = key[i + 1] == 'U';
            const std::size_t first = i + (wide ? 2 : 1);
            const std::size_t digits = wide ? 4 : 2;
            std::uint32_t unit = 0;
            bool ok = first + digits <= key.size();
            for (std::size_t d = 0; ok && d < digits; ++d) {
                const int v = hexValue(key[first + d]);
                ok = v >= 0;
                unit = (unit << 4) | static_cast<std::uint32_t>(ok ? v : 0);
            }
            if (ok) {
                name.AppendUnit(static_cast<std::uint16_t>(unit));
                i = first + digits;
                continue;
            }
        }
        name.AppendBytes(key.substr(i, 1));
        ++i;
    }
    return name.Take();
}

std::string percentEscaped(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return {'%', kUpperHexDigits[byte >> 4], kUpperHexDigits[byte & 0xF]};
}

// Letters, digits, '_', '-' and '.' as they are, other ASCII as "%XX" ('/' too: QSettings would
// write '\', which takes the next character with it when a line is cut); bytes beyond ASCII as
// they are (QSettings reads them as UTF-8).
std::string escapeKey(std::string_view name) {
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
            c == '.' || byte >= 0x80) {
            out += c;
        } else {
            out += percentEscaped(c);
        }
    }
    return out;
}

// The next line of the file as QSettings cuts it: leading white space skipped, ';' comments
// dropped, a quoted part or a backslash carrying the line over a line end, the first unquoted
// '=' marked.
struct TLine {
    std::size_t Start = 0;
    std::size_t Length = 0;
    std::size_t Equals = kNone;
};

bool nextLine(std::string_view data, std::size_t& position, TLine& line) {
    const auto isLineSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t start = position;
    while (start < data.size() && isLineSpace(data[start])) {
        ++start;
    }
    line.Equals = kNone;
    bool inQuotes = false;
    std::size_t i = start;
    while (i < data.size()) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.Equals == kNone) {
                line.Equals = i - 1;
            }
        } else if (c == '\n' || c == '\r') {
            if (!inQuotes) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < data.size()) {
                const char next = data[i++];
                if (i < data.size() && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n'))) {
                    ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < data.size() && data[i] != '\n' && data[i] != '\r') {
                    ++i;
                }
                while (i < data.size() && isLineSpace(data[i])) {
                    ++i;
                }
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    position = i;
    line.Start = start;
    line.Length = i - start;
    return line.Length > 0;
}

// A line of the file that reads as the same text wherever it is written: it ends at its own line
// end (no quote left open, no backslash carrying it over), as only a last line may not.
bool standsAlone(std::string_view text) {
    const std::string probe = std::string(text) + "\n";
    std::size_t position = 0;
    TLine line;
    return nextLine(probe, position, line) && line.Start == 0 && line.Length == text.size();
}

// A section's name between the brackets as QSettings writes it: not [General], "%General" for
// that very name and its first letter escaped for the others that look like it, so that each
// reads back as itself.
std::string sectionHeader(const std::string& name) {
    std::string header = escapeKey(name);
    if (equalsIgnoringCase(header, "general")) {
        header = header == "General" ? "%General" : percentEscaped(header[0]) + header.substr(1);
    }
    return header;
}

std::string canonicalLine(const std::string& key, std::string_view value) {
    return escapeKey(key) + "=" + canonicalValue(value);
}

// What QSettings makes of a stored text: the string it stands for, or none for one of its
// serialised objects (which this store never builds).
std::optional<std::string> stringOf(const std::string& text) {
    if (text.empty() || text.front() != '@') {
        return text;
    }
    if (text.back() == ')') {
        // An object's arguments are separated by spaces.
        const auto arguments = [&](std::size_t open) {
            std::size_t count = 0;
            for (std::size_t i = open + 1; i < text.size(); ++i) {
                count += text[i] == ' ' || text[i] == ')' ? 1U : 0U;
            }
            return count;
        };
        if (startsWith(text, "@String(")) {
            return text.substr(8, text.size() - 9);
        }
        if (startsWith(text, "@ByteArray(") || startsWith(text, "@Variant(") || startsWith(text, "@DateTime(") ||
            (startsWith(text, "@Rect(") && arguments(5) == 4) || (startsWith(text, "@Size(") && arguments(5) == 2) ||
            (startsWith(text, "@Point(") && arguments(6) == 2) || text == "@Invalid()") {
            return std::nullopt;
        }
    }
    if (startsWith(text, "@@")) {
        return text.substr(1);
    }
    return text;
}

// A string as QSettings stores it: one with a zero byte as "@String(...)", one that starts with
// '@' with a second '@' before it, so that neither reads as an object.
std::string storedTextOf(const std::string& value) {
    if (value.find('\0') != std::string::npos) {
        return "@String(" + value + ")";
    }
    if (!value.empty() && value.front() == '@') {
        return "@" + value;
    }
    return value;
}

// Decimal only, with an optional sign, as QString::toLongLong(.., 10) reads it after trimming;
// none for a number far beyond 32 bits.
std::optional<std::int64_t> integerOf(std::string_view text) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        // Past 2^32 is out of range for every caller; stop long before 64 bits overflow.
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        if (value > (std::uint64_t{1} << 40)) {
            return std::nullopt;
        }
    }
    return negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
}

// Why the file at `path` is left alone, for the user, and what follows from it.
std::string refusal(const std::string& path, const std::string& reason, const char* consequence) {
    return "Settings file " + path + " " + reason + "; " + consequence;
}

constexpr const char* kDefaultsUsed = "the default settings are used";
constexpr const char* kNotSaved = "the settings of this session are not saved and the file stays as it is";

// The whole file, or none when there is none (no warning) or it is not read (a warning that ends
// with `consequence`).
std::optional<std::string> readWholeFile(const std::string& path, std::string& warning, const char* consequence) {
    warning.clear();
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type == std::filesystem::file_type::not_found) {
        return std::nullopt;
    }
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::none) {
        warning = refusal(path, "is not a regular file", consequence);
        return std::nullopt;
    }
    try {
        // Opened without blocking and checked again: the path may have changed meanwhile.
        TFileReader reader(path);
        if (reader.Remaining() > kMaxSettingsFileSize) {
            warning = refusal(path, "is larger than 1 MiB", consequence);
            return std::nullopt;
        }
        std::string data(static_cast<std::size_t>(reader.Remaining()), '\0');
        reader.Read(data.data(), data.size());
        return data;
    } catch (const EKerravelError&) {
        warning = refusal(path, "cannot be read", consequence);
        return std::nullopt;
    }
}

}  // namespace

// ---- the store -------------------------------------------------------------------------------

struct TIniSettingsBackend::TContent {
    // A value as the file wrote it (or as this store writes it); or the file's whole line, the
    // value after ValueStart, when QSettings' form of it would be longer: a key with '[' or spaces
    // in it, raw control bytes. Such a line is written back as it was, so a save never grows what
    // it keeps.
    struct TEntry {
        std::string Text;
        std::size_t ValueStart = 0;  // 0: Text is the value, written in QSettings' form
        [[nodiscard]] std::string_view Value() const { return std::string_view(Text).substr(ValueStart); }
    };

    // Section 0 is [General]; the others by the name they had, in the order they came.
    std::vector<std::string> SectionNames{std::string()};
    // The file's own text of a section name whose QSettings form would be longer.
    std::map<std::size_t, std::string> Headers;
    // (section, key) -> the value; the last of a key counts.
    std::map<std::pair<std::size_t, std::string>, TEntry> Values;
    // Lines that are neither values nor sections (QSettings drops them), by section, in order.
    std::multimap<std::size_t, std::string> Junk;

    static TContent Parse(std::string_view data);
    [[nodiscard]] std::string Format() const;
    [[nodiscard]] std::optional<std::string_view> Find(const std::string& name) const {
        const auto it = Values.find({0, name});
        return it == Values.end() ? std::nullopt : std::optional<std::string_view>(it->second.Value());
    }
};

TIniSettingsBackend::TContent TIniSettingsBackend::TContent::Parse(std::string_view data) {
    if (startsWith(data, "\xEF\xBB\xBF")) {
        data.remove_prefix(3);
    }
    TContent content;
    std::map<std::string, std::size_t> sectionNumbers;
    std::size_t section = 0;
    std::size_t position = 0;
    TLine line;
    while (nextLine(data, position, line)) {
        const std::string_view text = data.substr(line.Start, line.Length);
        if (text.front() == '[') {
            const std::size_t close = text.find(']');
            const std::string_view name = trimmed(text.substr(1, (close == kNone ? text.size() : close) - 1));
            if (equalsIgnoringCase(name, "general")) {
                section = 0;
                continue;
            }
            std::string realName =
                equalsIgnoringCase(name, "%general") ? std::string(name.substr(1)) : unescapeKey(name);
            const auto [it, added] = sectionNumbers.emplace(std::move(realName), content.SectionNames.size());
            section = it->second;
            if (added) {
                content.SectionNames.push_back(it->first);
                // The names like "General" keep the form that tells them from it.
                if (!equalsIgnoringCase(it->first, "general") && sectionHeader(it->first).size() > name.size() &&
                    standsAlone("[" + std::string(name) + "]")) {
                    content.Headers.emplace(section, name);
                }
            }
        } else if (line.Equals != kNone) {
            const std::size_t equals = line.Equals - line.Start;
            std::string key = unescapeKey(trimmed(text.substr(0, equals)));
            const std::string_view value = text.substr(equals + 1);
            const bool verbatim = canonicalLine(key, value).size() > text.size() && standsAlone(text);
            content.Values[{section, std::move(key)}] =
                verbatim ? TEntry{std::string(text), equals + 1} : TEntry{std::string(value), 0};
        } else if (standsAlone(text)) {
            content.Junk.emplace(section, text);
        }
    }
    return content;
}

// [General] first, then the other sections in the order they came, each key once in byte order,
// values in QSettings' own form (unless the file's line is shorter), then the section's junk
// lines as they were; a blank line between sections.
std::string TIniSettingsBackend::TContent::Format() const {
    std::string out;
    for (std::size_t section = 0; section < SectionNames.size(); ++section) {
        const auto first = Values.lower_bound({section, std::string()});
        const auto last = Values.lower_bound({section + 1, std::string()});
        const auto [junk, junkEnd] = Junk.equal_range(section);
        if (first == last && junk == junkEnd) {
            continue;
        }
        if (!out.empty()) {
            out += kLineEnd;
        }
        const auto header = Headers.find(section);
        out += "[";
        out += section == 0               ? std::string("General")
               : header != Headers.end() ? header->second
                                          : sectionHeader(SectionNames[section]);
        out += "]";
        out += kLineEnd;
        for (auto it = first; it != last; ++it) {
            const TEntry& entry = it->second;
            out += entry.ValueStart == 0 ? canonicalLine(it->first.second, entry.Text) : entry.Text;
            out += kLineEnd;
        }
        for (auto it = junk; it != junkEnd; ++it) {
            out += it->second;
            out += kLineEnd;
        }
    }
    return out;
}

std::string UserSettingsFilePath() {
    const auto withoutTrailingSlashes = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        return path;
    };
    // A relative $XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string folder;
    if (config != nullptr && config[0] == '/') {
        folder = withoutTrailingSlashes(config);
    } else {
        const char* home = std::getenv("HOME");
        folder = withoutTrailingSlashes(home != nullptr ? home : "");
        folder += folder == "/" ? ".config" : "/.config";
    }
    return folder + (folder == "/" ? "" : "/") + "Orvanta/Kerravel.conf";
}

TIniSettingsBackend::TIniSettingsBackend(std::string path) : path_(std::move(path)) {}
TIniSettingsBackend::~TIniSettingsBackend() = default;

bool TIniSettingsBackend::OpenForReading() {
    writer_.reset();
    content_.reset();
    const std::optional<std::string> data = readWholeFile(path_, warning_, kDefaultsUsed);
    if (!data) {
        readOnly_ = readOnly_ || !warning_.empty();
        return false;
    }
    auto content = std::make_unique<TContent>(TContent::Parse(*data));
    // A file that does not hold a single value is a first run.
    if (content->Values.empty()) {
        return false;
    }
    content_ = std::move(content);
    return true;
}

bool TIniSettingsBackend::OpenForWriting() {
    writer_.reset();
    content_.reset();
    // A file that was not read is not replaced: what it holds may be the user's.
    if (readOnly_) {
        return false;
    }
    // What else the file holds stays in it.
    const std::optional<std::string> data = readWholeFile(path_, warning_, kNotSaved);
    if (!warning_.empty()) {
        readOnly_ = true;
        return false;
    }
    auto content = std::make_unique<TContent>(data ? TContent::Parse(*data) : TContent());
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, error);
    }
    try {
        writer_ = std::make_unique<TSafeFileWriter>(path_);
    } catch (const EKerravelError&) {
        return false;
    }
    content_ = std::move(content);
    return true;
}

std::optional<std::int32_t> TIniSettingsBackend::ReadInteger(const std::string& name) {
    const std::optional<std::string_view> stored = content_ ? content_->Find(name) : std::nullopt;
    if (!stored) {
        return std::nullopt;
    }
    const TValue value = decodeValue(*stored);
    const std::optional<std::string> text = value.IsList ? std::nullopt : stringOf(value.Items.front());
    const std::optional<std::int64_t> number = text ? integerOf(*text) : std::nullopt;
    // A DWORD written as a 32-bit pattern reads back as its signed value.
    if (!number || *number < -2147483648LL || *number > 4294967295LL) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*number & 0xFFFFFFFFLL));
}

std::optional<std::string> TIniSettingsBackend::ReadString(const std::string& name) {
    const std::optional<std::string_view> stored = content_ ? content_->Find(name) : std::nullopt;
    if (!stored) {
        return std::string();
    }
    const TValue value = decodeValue(*stored);
    // Only text is a string: a list (an unquoted "a, b") or an object is not.
    std::optional<std::string> text = value.IsList ? std::nullopt : stringOf(value.Items.front());
    if (text) {
        // A stored text ends at its first zero byte.
        const auto zero = text->find('\0');
        if (zero != std::string::npos) {
            text->resize(zero);
        }
    }
    return text;
}

bool TIniSettingsBackend::WriteInteger(const std::string& name, std::int32_t value) {
    if (!content_ || !writer_) {
        return false;
    }
    content_->Values[{0, name}] = {std::to_string(value), 0};
    return true;
}

bool TIniSettingsBackend::WriteString(const std::string& name, const std::string& value) {
    if (!content_ || !writer_) {
        return false;
    }
    content_->Values[{0, name}] = {encodeText(storedTextOf(value)), 0};
    return true;
}

bool TIniSettingsBackend::Close() {
    if (!content_) {
        return false;
    }
    bool ok = true;
    if (writer_) {
        const std::string text = content_->Format();
        if (text.size() > kMaxSettingsFileSize) {
            // The next start would refuse it, and its next save replace it with the defaults.
            warning_ = refusal(path_, "would be larger than 1 MiB", kNotSaved);
            ok = false;
        } else {
            try {
                writer_->Write(text.data(), text.size());
                writer_->Commit();
            } catch (const EKerravelError&) {
                ok = false;
            }
        }
        writer_.reset();
    }
    content_.reset();
    return ok;
}

}  // namespace kerravel
