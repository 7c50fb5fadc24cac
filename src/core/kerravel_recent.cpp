/*
 * Keeps the recent-file list and its parallel code page array in step: a lookup finds the path's
 * slot, the slots above it shift down by one, and the path goes into slot 0.
 */
#include "kerravel_recent.h"

#include "lec_paths.h"

namespace kerravel {

namespace {

std::size_t slotOf(const TRecentFiles& list, const std::string& path) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] == path) {
            return i;
        }
    }
    return list.size();
}

// Moves the slot holding `path` (or the last one) to the top, in every array given.
template <typename... Lists>
void moveToTop(std::size_t found, Lists&... lists) {
    // A new path gives 5, so the shift starts at slot 4 and drops the oldest entry; a path found
    // in slot 2 shifts only slots 0 and 1, leaving no duplicate.
    const std::size_t last = found == kNumRecentFiles ? kNumRecentFiles - 1 : found;
    for (std::size_t k = last; k >= 1; --k) {
        ((lists[k] = lists[k - 1]), ...);
    }
}

}  // namespace

void AddRecentFile(TRecentFiles& list, const std::string& path) {
    if (path.empty()) {
        return;
    }
    moveToTop(slotOf(list, path), list);
    list[0] = path;
}

void AddRecentFile(TRecentFiles& list, TRecentCodePages& codePages, const std::string& path, std::int32_t codePage) {
    if (path.empty()) {
        return;
    }
    moveToTop(slotOf(list, path), list, codePages);
    list[0] = path;
    codePages[0] = codePage;
}

std::int32_t RecentCodePage(const TRecentFiles& list, const TRecentCodePages& codePages, const std::string& path) {
    const std::size_t slot = slotOf(list, path);
    // An empty path would match an unused slot, hence its own test.
    return path.empty() || slot == list.size() ? 0 : codePages[slot];
}

bool IsFontPath(const std::string& path) { return LowerAscii(ExtractFileExt(path)) == ".sft"; }

}  // namespace kerravel
