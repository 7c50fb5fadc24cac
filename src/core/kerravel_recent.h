#pragma once
// The five most recent files, newest first; an empty string is an unused slot.

#include <array>
#include <string>

namespace kerravel {

constexpr int kNumRecentFiles = 5;
using TRecentFiles = std::array<std::string, kNumRecentFiles>;

// A non-empty path moves to slot 0 (exact string equality); an empty one changes nothing.
void AddRecentFile(TRecentFiles& list, const std::string& path);
// A Reopen entry opens as a font when its lower-cased extension is ".sft".
[[nodiscard]] bool IsFontPath(const std::string& path);

}  // namespace kerravel
