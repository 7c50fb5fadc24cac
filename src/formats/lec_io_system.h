#pragma once
// What the file layer's system parts (POSIX in lec_io.cpp, Windows in lec_io_win32.cpp) share.
// Nothing outside src/formats includes this.

#include <cstddef>
#include <memory>
#include <string>

#include "lec_io.h"

namespace kerravel {

constexpr std::size_t kIoBufferSize = 64 * 1024;

// A regular file to read; "Cannot open" + its name for anything else.
[[nodiscard]] std::unique_ptr<TByteSource> OpenFileSource(const std::string& path);
// ".NAME.kerravel-XXXXXX.tmp", NAME cut to fit within the system's name limit.
[[nodiscard]] std::string NewTemporaryFileName(const std::string& targetName);
[[nodiscard]] TWriteHook WriteHookForTesting();

}  // namespace kerravel
