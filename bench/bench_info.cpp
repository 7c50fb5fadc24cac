// kerravel-cli info: the description of a font as text and as JSON, of the 64 MiB font (65536
// characters) and of a typical one. The text goes to a sink that only counts it, so the figure is
// the making of the text, not a terminal's or a disk's speed.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "bench_fonts.h"
#include "cli_commands.h"

namespace kerravel::bench {

namespace {

enum TFontKind { kLarge = 0, kTypical = 1 };

void BM_FontInfo(benchmark::State& state) {
    const auto font = state.range(0) == kLarge ? MakeLargeFont() : MakeTypicalFont();
    const bool json = state.range(1) != 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        cli::WriteFontInfo(*font, "font.sft", json,
                           [&bytes](const std::string& piece) { bytes += static_cast<std::int64_t>(piece.size()); });
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetLabel(std::string(state.range(0) == kLarge ? "65536 characters" : "138 characters") +
                   (json ? ", JSON" : ", text"));
}

}  // namespace

BENCHMARK(BM_FontInfo)
    ->ArgNames({"font", "json"})
    ->Args({kLarge, 0})
    ->Args({kLarge, 1})
    ->Args({kTypical, 0})
    ->Args({kTypical, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace kerravel::bench
