#pragma once
// Character codes of the game fonts are Windows-1252 bytes.

#include <cstdint>
#include <string>

namespace kerravel {

// The Unicode code point of a Windows-1252 byte; the five unassigned bytes map to themselves.
[[nodiscard]] char32_t Cp1252ToUnicode(std::uint8_t byte);
// The code point appended to the text as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// The text as UTF-8, byte by byte.
[[nodiscard]] std::string Cp1252ToUtf8(const std::string& text);

}  // namespace kerravel
