#pragma once
// Code pages: which character each byte code of a font stands for. A game reads its text as bytes
// of the code page it was made for, so a translated game's font must draw each byte as that page's
// character. The tables come from the system's converters (Windows's own, elsewhere the C
// library's) where it has them; Windows-1252, the default, is also built in.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kerravel {

constexpr std::int32_t kDefaultCodePage = 1252;
// What a byte stands for that its code page leaves undefined above the control characters: a
// noncharacter, which no face has a glyph for, so it is reported missing and never drawn as some
// other letter.
constexpr char32_t kNoCharacter = 0xFFFF;

struct TCodePageInfo {
    std::int32_t Number;      // as Windows numbers them; ISO 8859-2 and -5 are 28592 and 28595
    const char* Name;         // as the command line and recipes write it: "1251", "iso8859-5"
    const char* Description;  // "Windows-1251 (Cyrillic)"
    const char* IconvName;    // the C library's converter
};

// The code pages Kerravel draws fonts for, in the order menus and help list them.
[[nodiscard]] const std::vector<TCodePageInfo>& CodePages();
// The code page spelt so, in any letter case: a Windows page as "1251", "cp1251" or "windows-1251",
// an ISO page as "iso8859-5" or "iso-8859-5"; none for anything else.
[[nodiscard]] std::optional<std::int32_t> CodePageNamed(const std::string& text);
// "1251", "iso8859-5"; the number itself for a page Kerravel does not know.
[[nodiscard]] std::string CodePageName(std::int32_t number);
// "Windows-1251 (Cyrillic)"; "code page " and the number for a page Kerravel does not know.
[[nodiscard]] std::string CodePageDescription(std::int32_t number);
// "1250, 1251, ..., iso8859-5": every name, for help and messages.
[[nodiscard]] std::string CodePageNames();

// The 256 characters of one code page, and the way back from a character to its byte.
class TCodeTable {
public:
    TCodeTable(std::int32_t codePage, const std::array<char32_t, 256>& characters);

    [[nodiscard]] std::int32_t CodePage() const { return codePage_; }
    [[nodiscard]] char32_t ToUnicode(std::uint8_t code) const { return characters_[code]; }
    // The byte of the character (the lowest, should two stand for it); none when the page lacks it.
    [[nodiscard]] std::optional<std::uint8_t> FromUnicode(char32_t character) const;

private:
    std::int32_t codePage_;
    std::array<char32_t, 256> characters_;
    std::vector<std::pair<char32_t, std::uint8_t>> byCharacter_;  // sorted
};

// The table of a code page of CodePages(), made once per run. A byte the page leaves undefined
// below 0xA0 stands for the control character of its number, as Windows has it; one above stands
// for kNoCharacter. Fails, naming the page, for a number Kerravel does not know and for a page the
// system cannot convert (a build with neither Windows's converters nor iconv has Windows-1252 only).
[[nodiscard]] const TCodeTable& CodeTableOf(std::int32_t codePage);

// The characters the C library's converter of that name gives for each byte (on Windows, the
// system's converter of the page that converter is named for), undefined bytes standing in as
// above; none when there is no such converter or the build has neither kind.
[[nodiscard]] std::optional<std::array<char32_t, 256>> ConvertedCodeTable(const std::string& iconvName);

// Text in a code page: the byte of each character, and what the page lacks.
struct TMappedText {
    std::vector<std::int32_t> Codes;   // one for each character, in order; -1 where the page lacks it
    std::vector<char32_t> Unmappable;  // each character it lacks once, in the order they come
};

// Text as typed, as the bytes of the code page.
[[nodiscard]] TMappedText MapTextToCodes(const std::u32string& text, const TCodeTable& table);
// The same for UTF-8, where a malformed sequence is U+FFFD, which no page has.
[[nodiscard]] TMappedText MapTextToCodes(const std::string& utf8, const TCodeTable& table);

// The character as UTF-8.
[[nodiscard]] std::string Utf8Of(char32_t character);

}  // namespace kerravel
