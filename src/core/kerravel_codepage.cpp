#include "kerravel_codepage.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>
#include <mutex>

#include "kerravel_cp1252.h"
#include "lec_errors.h"
#include "lec_paths.h"

// The system's converters: Windows's own, which know every page by its number; elsewhere the C
// library's, where it has them (glibc and the BSDs do).
#ifdef _WIN32
#include <windows.h>
// Zero even if an iconv.h is installed, so that a Windows build has one convertByte and takes the
// MultiByteToWideChar path.
#define KERRAVEL_HAS_ICONV 0
#elif __has_include(<iconv.h>)
#include <iconv.h>
#define KERRAVEL_HAS_ICONV 1
#else
#define KERRAVEL_HAS_ICONV 0
#endif

namespace kerravel {

namespace {

// The pointer stays good for the whole run, since the list it points into is static and constant.
// Null means an unknown number, which callers turn into a fallback text or an error.
const TCodePageInfo* infoOf(std::int32_t number) {
    for (const TCodePageInfo& info : CodePages()) {
        if (info.Number == number) {
            return &info;
        }
    }
    return nullptr;
}

#if KERRAVEL_HAS_ICONV || defined(_WIN32)
// What an undefined byte stands for; see CodeTableOf.
char32_t undefinedByte(std::uint8_t code) { return code < 0xA0 ? static_cast<char32_t>(code) : kNoCharacter; }
#endif

#ifdef _WIN32
// One byte through the page's converter: its character, or none when the page leaves it undefined,
// which Windows says with a private-use character.
std::optional<char32_t> convertByte(UINT codePage, std::uint8_t code) {
    const char in = static_cast<char>(code);
    wchar_t out[2] = {};
    // MB_ERR_INVALID_CHARS makes the call return 0 for a byte it cannot convert; without it a
    // replacement character would come back and pass for a real one.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2) != 1 ||
        (out[0] >= 0xE000 && out[0] <= 0xF8FF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(out[0]);
}
#endif

#if KERRAVEL_HAS_ICONV
// One byte through the converter: its character, or none when the page leaves it undefined.
std::optional<char32_t> convertByte(iconv_t converter, std::uint8_t code) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a fresh state for every byte
    char in = static_cast<char>(code);
    // Room for two UCS-4 characters, so that a byte which expands to two fills all 8 bytes and is
    // told apart from a single character's 4.
    unsigned char out[8] = {};
    char* inAt = &in;
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4) {
        return std::nullopt;  // undefined, or more than one character
    }
    // The bytes AC 20 00 00 give 0xAC | 0x20 << 8 = U+20AC. Each byte is widened before its shift,
    // so that the one moved by 24 cannot run into the sign bit of an int.
    return static_cast<char32_t>(out[0]) | static_cast<char32_t>(out[1]) << 8 | static_cast<char32_t>(out[2]) << 16 |
           static_cast<char32_t>(out[3]) << 24;
}
#endif

}  // namespace

// Names are in lower case and have one of two shapes: digits only for a Windows page, or "iso" and
// the rest. CodePageNamed builds the other spellings from them, so a new row has to keep to this.
const std::vector<TCodePageInfo>& CodePages() {
    static const std::vector<TCodePageInfo> pages = {
        {1250, "1250", "Windows-1250 (Central European)", "CP1250"},
        {1251, "1251", "Windows-1251 (Cyrillic)", "CP1251"},
        {1252, "1252", "Windows-1252 (Western)", "CP1252"},
        {1253, "1253", "Windows-1253 (Greek)", "CP1253"},
        {1254, "1254", "Windows-1254 (Turkish)", "CP1254"},
        {1257, "1257", "Windows-1257 (Baltic)", "CP1257"},
        {28592, "iso8859-2", "ISO 8859-2 (Central European)", "ISO-8859-2"},
        {28595, "iso8859-5", "ISO 8859-5 (Cyrillic)", "ISO-8859-5"},
    };
    return pages;
}

std::optional<std::int32_t> CodePageNamed(const std::string& text) {
    const std::string name = LowerAscii(text);
    for (const TCodePageInfo& info : CodePages()) {
        const std::string own = info.Name;
        const bool windows = own.find_first_not_of("0123456789") == std::string::npos;
        // For "iso8859-5", substr(3) is "8859-5", which gives the second spelling "iso-8859-5".
        // Only letter case is evened out: a name with a space around it matches nothing.
        const bool matches = windows ? name == own || name == "cp" + own || name == "windows-" + own
                                     : name == own || name == "iso-" + own.substr(3);
        if (matches) {
            return info.Number;
        }
    }
    return std::nullopt;
}

std::string CodePageName(std::int32_t number) {
    const TCodePageInfo* info = infoOf(number);
    return info != nullptr ? info->Name : std::to_string(number);
}

std::string CodePageDescription(std::int32_t number) {
    const TCodePageInfo* info = infoOf(number);
    return info != nullptr ? info->Description : "code page " + std::to_string(number);
}

std::string CodePageNames() {
    std::string text;
    for (const TCodePageInfo& info : CodePages()) {
        text += (text.empty() ? "" : ", ") + std::string(info.Name);
    }
    return text;
}

// Keeps the characters by byte and builds the index for the way back. kNoCharacter stays out of
// the index, so FromUnicode finds no byte for it although ToUnicode can return it.
TCodeTable::TCodeTable(std::int32_t codePage, const std::array<char32_t, 256>& characters)
    : codePage_(codePage), characters_(characters) {
    byCharacter_.reserve(characters.size());
    for (std::size_t code = 0; code < characters.size(); ++code) {
        if (characters[code] != kNoCharacter) {
            byCharacter_.emplace_back(characters[code], static_cast<std::uint8_t>(code));
        }
    }
    // Pairs sort by character and then by byte, which puts the lowest byte of a doubled character
    // first, where FromUnicode looks.
    std::sort(byCharacter_.begin(), byCharacter_.end());
}

std::optional<std::uint8_t> TCodeTable::FromUnicode(char32_t character) const {
    // Byte 0 is the smallest partner a character can have, so the search lands on the first pair
    // of that character, whatever its byte. If there is none, it lands on a later character or the
    // end, hence both tests below.
    const auto at = std::lower_bound(byCharacter_.begin(), byCharacter_.end(), std::make_pair(character, std::uint8_t{0}));
    if (at == byCharacter_.end() || at->first != character) {
        return std::nullopt;
    }
    return at->second;
}

// A converter that opens gives a full table, since undefinedByte fills the gaps; an empty result
// means that there is no converter at all.
std::optional<std::array<char32_t, 256>> ConvertedCodeTable(const std::string& iconvName) {
#if KERRAVEL_HAS_ICONV
    // Little-endian UCS-4 is put together byte by byte, so the host's byte order does not matter;
    // it is the C library's own (glibc has it built in), where UTF-32 loads one more module.
    const iconv_t converter = iconv_open("UCS-4LE", iconvName.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's own failure value
        return std::nullopt;
    }
    std::array<char32_t, 256> characters{};
    for (std::size_t code = 0; code < characters.size(); ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        // If the page leaves 0x81 undefined, the entry becomes U+0081; if it leaves 0xD2
        // undefined, it becomes kNoCharacter.
        characters[code] = convertByte(converter, byte).value_or(undefinedByte(byte));
    }
    iconv_close(converter);
    return characters;
#elif defined(_WIN32)
    // Windows numbers its converters as Kerravel numbers the pages.
    const std::vector<TCodePageInfo>& pages = CodePages();
    // Here the name must equal a row's IconvName letter for letter, whereas iconv takes the name
    // of any converter it has.
    const auto page = std::find_if(pages.begin(), pages.end(),
                                   [&iconvName](const TCodePageInfo& p) { return iconvName == p.IconvName; });
    CPINFO installed;
    if (page == pages.end() || GetCPInfo(static_cast<UINT>(page->Number), &installed) == 0) {
        return std::nullopt;
    }
    std::array<char32_t, 256> characters{};
    for (std::size_t code = 0; code < characters.size(); ++code) {
        const auto byte = static_cast<std::uint8_t>(code);
        characters[code] = convertByte(static_cast<UINT>(page->Number), byte).value_or(undefinedByte(byte));
    }
    return characters;
#else
    (void)iconvName;
    return std::nullopt;
#endif
}

// Lookup, conversion and storing happen under one lock, so threads that ask for the same page at
// once share one table. A failure stores nothing, and the next call tries again.
const TCodeTable& CodeTableOf(std::int32_t codePage) {
    static std::mutex lock;
    // Entries are never erased or replaced and each table has its own allocation, so a returned
    // reference stays good after the lock is released.
    static std::map<std::int32_t, std::unique_ptr<TCodeTable>> made;
    const std::lock_guard<std::mutex> hold(lock);
    auto known = made.find(codePage);
    if (known != made.end()) {
        return *known->second;
    }
    const TCodePageInfo* info = infoOf(codePage);
    if (info == nullptr) {
        throw EKerravelError("Unknown code page " + std::to_string(codePage) + "; Kerravel knows " + CodePageNames());
    }
    std::optional<std::array<char32_t, 256>> characters = ConvertedCodeTable(info->IconvName);
    // The built-in table steps in only after the system's converter has given nothing, and only
    // for the default page.
    if (!characters && codePage == kDefaultCodePage) {
        characters.emplace();
        for (std::size_t code = 0; code < characters->size(); ++code) {
            (*characters)[code] = Cp1252ToUnicode(static_cast<std::uint8_t>(code));
        }
    }
    if (!characters) {
        throw EKerravelError(std::string("Code page ") + info->Name + " cannot be used here: the C library has no " +
                             info->IconvName + " converter");
    }
    return *made.emplace(codePage, std::make_unique<TCodeTable>(codePage, *characters)).first->second;
}

namespace {

// The next character of UTF-8 text from `at`, moving past it; U+FFFD for a malformed sequence.
char32_t nextCharacter(const std::string& text, std::size_t& at) {
    // Needs at < text.size(). At least this byte is used up whatever follows, so a caller looping
    // to the end of the text gets there.
    const auto lead = static_cast<std::uint8_t>(text[at++]);
    if (lead < 0x80) {
        return lead;
    }
    int more = 0;
    char32_t c = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1;
        c = lead & 0x1F;
        // The smallest value that needs this many bytes. C0 80 decodes to 0, which is below 0x80,
        // so the last line turns it into U+FFFD.
        least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2;
        c = lead & 0x0F;
        least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        // A continuation byte without a lead, or 0xF8 and above: each such byte gives a U+FFFD of
        // its own.
        return 0xFFFD;
    }
    for (int i = 0; i < more; ++i) {
        if (at >= text.size() || (static_cast<std::uint8_t>(text[at]) & 0xC0) != 0x80) {
            // The byte that broke the sequence is not used up, so decoding goes on with it: E2 41
            // gives U+FFFD and then "A".
            return 0xFFFD;
        }
        // E2 82 AC: 0x02 from the lead, then 0x02 << 6 | 0x02 = 0x82, then 0x82 << 6 | 0x2C =
        // U+20AC.
        c = c << 6 | (static_cast<std::uint8_t>(text[at++]) & 0x3F);
    }
    // Overlong forms, surrogates and what lies beyond Unicode are malformed too.
    return c < least || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF ? 0xFFFD : c;
}

}  // namespace

TMappedText MapTextToCodes(const std::u32string& text, const TCodeTable& table) {
    TMappedText mapped;
    mapped.Codes.reserve(text.size());
    for (const char32_t character : text) {
        const std::optional<std::uint8_t> code = table.FromUnicode(character);
        // Codes are wider than a byte so that -1 cannot be mistaken for byte 255. An entry is
        // added for a missing character too, which keeps Codes in step with the text.
        mapped.Codes.push_back(code ? std::int32_t{*code} : -1);
        if (!code &&
            std::find(mapped.Unmappable.begin(), mapped.Unmappable.end(), character) == mapped.Unmappable.end()) {
            mapped.Unmappable.push_back(character);
        }
    }
    return mapped;
}

TMappedText MapTextToCodes(const std::string& utf8, const TCodeTable& table) {
    std::u32string text;
    // No step in the loop header: nextCharacter moves the position itself, by one to four bytes.
    for (std::size_t at = 0; at < utf8.size();) {
        text += nextCharacter(utf8, at);
    }
    return MapTextToCodes(text, table);
}

std::string Utf8Of(char32_t c) {
    std::string out;
    AppendUtf8(out, c);
    return out;
}

}  // namespace kerravel
