/*
 * Splits paths purely as text, without touching the file system; name, folder and extension are
 * all cut from the same last separator, so they agree on where the name starts.
 */
#include "lec_paths.h"

namespace kerravel {

namespace {
#ifdef _WIN32
constexpr const char* kSeparators = "\\:/";
#else
constexpr const char* kSeparators = "/";
#endif

std::string::size_type lastSeparator(const std::string& path) {
    return path.find_last_of(kSeparators);
}
}  // namespace

std::string ExtractFileName(const std::string& path) {
    const auto pos = lastSeparator(path);
    // After a trailing separator pos + 1 equals the length, for which substr gives an empty string
    // rather than throwing.
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string MessageFileName(const std::string& path) {
    if (path.empty()) {
        return "''";
    }
    const std::string name = ExtractFileName(path);
    return name.empty() ? path : name;
}

std::string ExtractFileDir(const std::string& path) {
    const auto pos = lastSeparator(path);
    if (pos == std::string::npos) {
        return std::string();
    }
    // Keep the separator of a root ("/" here, "C:\" on Windows).
    if (pos == 0 || path[pos - 1] == ':') {
        return path.substr(0, pos + 1);
    }
    return path.substr(0, pos);
}

std::string ExtractFileExt(const std::string& path) {
    // Searching the name alone ignores dots in folders: "a.b/c" has no extension, while ".cfg" is
    // all extension.
    const std::string name = ExtractFileName(path);
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string LowerAscii(std::string text) {
    for (char& c : text) {
        // Compared by range, not by locale, so the bytes of UTF-8 characters pass unchanged.
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace kerravel
