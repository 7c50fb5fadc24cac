#pragma once
// File-name helpers shared by messages, remembered folders and the extension rules.

#include <string>

namespace kerravel {

// The text after the last folder separator.
std::string ExtractFileName(const std::string& path);
// The name a message gives a file: its name without the folder, or the path as given where that
// is empty ("fonts/"), or '' for an empty path.
std::string MessageFileName(const std::string& path);
// The folder part without a trailing separator; a root keeps its separator.
std::string ExtractFileDir(const std::string& path);
// From the last "." of the file name part to the end, the dot included; empty when none.
std::string ExtractFileExt(const std::string& path);
// Letters A-Z only, as the extension rules compare.
std::string LowerAscii(std::string text);

}  // namespace kerravel
