#pragma once
// The five most recent files, newest first; an empty string is an unused slot.

#include <array>
#include <cstdint>
#include <string>

namespace kerravel {

constexpr int kNumRecentFiles = 5;
using TRecentFiles = std::array<std::string, kNumRecentFiles>;
// The code page of each slot's font, 0 where none is known (palettes, files from before).
using TRecentCodePages = std::array<std::int32_t, kNumRecentFiles>;

// A non-empty path moves to slot 0 (exact string equality); an empty one changes nothing.
void AddRecentFile(TRecentFiles& list, const std::string& path);
// The same, the code pages moving with their files; `codePage` goes with `path`.
void AddRecentFile(TRecentFiles& list, TRecentCodePages& codePages, const std::string& path, std::int32_t codePage);
// The code page remembered for the path, 0 when it is not in the list or has none.
[[nodiscard]] std::int32_t RecentCodePage(const TRecentFiles& list, const TRecentCodePages& codePages,
                                          const std::string& path);
// A Reopen entry opens as a font when its lower-cased extension is ".sft".
[[nodiscard]] bool IsFontPath(const std::string& path);

}  // namespace kerravel
