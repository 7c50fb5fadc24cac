// Both preview bitmaps of a 7950 x 112 strip, the size of the text template at 72 points.

#include <benchmark/benchmark.h>

#include "kerravel_palette.h"
#include "kerravel_preview.h"

namespace kerravel::bench {

namespace {

constexpr std::int32_t kStripWidth = 7950;
constexpr std::int32_t kStripHeight = 112;

// Width stays in pixels while the buffer grows with the depth: 7950 x 112 gives 890400 bytes at
// one byte per pixel and 1780800 at two.
TBMImage makeStrip(int bytesPerPixel) {
    TBMImage image;
    image.Width = kStripWidth;
    image.Height = kStripHeight;
    image.Pixels.resize(static_cast<std::size_t>(kStripWidth) * kStripHeight * static_cast<std::size_t>(bytesPerPixel));
    for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
        // 7 and 5 share no factor, so this picks every fifth byte: 0, 5, 10. With two bytes per
        // pixel, the 255 falls in the first byte of pixel 0, then the second byte of pixel 2.
        image.Pixels[i] = static_cast<std::uint8_t>((i * 7) % 5 == 0 ? 255 : 0);
    }
    return image;
}

void BM_Preview8Bit(benchmark::State& state) {
    const TBMImage strip = makeStrip(1);
    const TPalette& palette = DefaultPalette();
    for (auto _ : state) {
        TPreview preview = Preview8Bit(strip, palette);
        benchmark::DoNotOptimize(preview.Bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strip.Pixels.size()));
}

void BM_Preview16Bit(benchmark::State& state) {
    const TBMImage strip = makeStrip(2);
    for (auto _ : state) {
        TPreview preview = Preview16Bit(strip);
        benchmark::DoNotOptimize(preview.Bytes.data());
    }
    // Counts source bytes, two per pixel here, so at an equal rate the 8-bit benchmark handles
    // twice as many pixels.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strip.Pixels.size()));
}

}  // namespace

BENCHMARK(BM_Preview8Bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Preview16Bit)->Unit(benchmark::kMicrosecond);

}  // namespace kerravel::bench
