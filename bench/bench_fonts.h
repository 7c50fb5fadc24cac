#pragma once
// The fonts the file benchmarks read and write, made on the spot.

#include <cstdint>
#include <memory>
#include <string>

#include "lec_files.h"

namespace kerravel::bench {

// One table of 65536 definitions and one 8192 x 8192 image: about 64 MiB on disk.
[[nodiscard]] std::unique_ptr<TSFTFile> MakeLargeFont();
// The text set's 138 characters in fourteen tables with a 12-point strip (about 1300 x 19).
[[nodiscard]] std::unique_ptr<TSFTFile> MakeTypicalFont();

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it when this goes.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;
    [[nodiscard]] std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace kerravel::bench
