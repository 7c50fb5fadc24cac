// Reading and writing SFT fonts: a 64 MiB one (65536 definitions, an 8192 x 8192 strip) and a
// typical 138-character one.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "bench_fonts.h"
#include "lec_files.h"

namespace kerravel::bench {

namespace {

// The values travel as the benchmark argument and come back through state.range(0); makeFont takes
// anything but kLarge as typical.
enum TFontKind { kLarge = 0, kTypical = 1 };

std::unique_ptr<TSFTFile> makeFont(std::int64_t kind) { return kind == kLarge ? MakeLargeFont() : MakeTypicalFont(); }

void setLabel(benchmark::State& state) { state.SetLabel(state.range(0) == kLarge ? "64 MiB" : "138 characters"); }

void BM_ReadSFT(benchmark::State& state) {
    TTempFolder folder;
    const std::string path = folder.Path("font.sft");
    makeFont(state.range(0))->SaveToFile(path);
    // Measured once, outside the timed loop; each iteration then counts as one whole file in the
    // bytes per second.
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // The font is destroyed at the end of each iteration, so the time covers freeing it as
        // well as reading it.
        auto font = TSFTFile::CreateFromFile(path);
        benchmark::DoNotOptimize(font.get());
    }
    state.SetBytesProcessed(state.iterations() * size);
    setLabel(state);
}

void BM_WriteSFT(benchmark::State& state) {
    TTempFolder folder;
    const std::string path = folder.Path("font.sft");
    const auto font = makeFont(state.range(0));
    // This untimed save gives file_size a file to measure, and means that every timed save
    // replaces an existing file.
    font->SaveToFile(path);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        font->SaveToFile(path);
    }
    state.SetBytesProcessed(state.iterations() * size);
    setLabel(state);
}

// Read and write back, as kerravel-cli resave does it.
void BM_ResaveSFT(benchmark::State& state) {
    TTempFolder folder;
    const std::string path = folder.Path("font.sft");
    makeFont(state.range(0))->SaveToFile(path);
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // The temporary font lives until the statement ends, so it is saved over its own source
        // and then freed, all inside the timing. Each pass reads what the previous one wrote.
        TSFTFile::CreateFromFile(path)->SaveToFile(path);
    }
    // A pass both reads and writes the file but counts its size once, so this rate is not the sum
    // of both directions.
    state.SetBytesProcessed(state.iterations() * size);
    setLabel(state);
}

}  // namespace

BENCHMARK(BM_ReadSFT)->Arg(kLarge)->Arg(kTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSFT)->Arg(kLarge)->Arg(kTypical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResaveSFT)->Arg(kLarge)->Arg(kTypical)->Unit(benchmark::kMillisecond);

}  // namespace kerravel::bench
