#pragma once
// What every benchmark shares: the font file and its family name once loaded.

#include <QString>

namespace kerravel::bench {

constexpr const char* kBenchFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The family of kBenchFontFile as the font database registered it.
[[nodiscard]] QString BenchFamily();

}  // namespace kerravel::bench
