/*
 * Keeps recent paths in order by shifting them within a fixed array, and recognises fonts by their
 * extension.
 */
#include "kerravel_recent.h"

#include "lec_paths.h"

namespace kerravel {

void AddRecentFile(TRecentFiles& list, const std::string& path) {
    if (path.empty()) {
        return;
    }
    int found = kNumRecentFiles;
    for (int i = 0; i < kNumRecentFiles; ++i) {
        if (list[static_cast<std::size_t>(i)] == path) {
            found = i;
            break;
        }
    }
    // A new path pushes out the last entry; one found in slot 2 moves only slots 0 and 1 down.
    const int last = found == kNumRecentFiles ? kNumRecentFiles - 1 : found;
    for (int k = last; k >= 1; --k) {
        list[static_cast<std::size_t>(k)] = list[static_cast<std::size_t>(k - 1)];
    }
    list[0] = path;
}

bool IsFontPath(const std::string& path) { return LowerAscii(ExtractFileExt(path)) == ".sft"; }

}  // namespace kerravel
