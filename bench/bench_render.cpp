// Building a template and rendering its glyph strip with the Qt text renderer: the text template
// (138 characters) at 8, 12 and 72 points and a digit template at 72 points, in DejaVu Sans.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_env.h"
#include "kerravel_palette.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "text_renderer_qt.h"

namespace kerravel::bench {

namespace {

constexpr std::int32_t kDigitTemplate = 0;
constexpr std::int32_t kTextTemplate = 5;

TChosenFont benchFont(std::int64_t points) {
    TChosenFont font;
    font.Name = BenchFamily().toStdString();
    font.Size = static_cast<std::int32_t>(points);
    return font;
}

TPalette whitePalette() {
    TPalette palette{};
    palette.fill(255);
    return palette;
}

using TClock = std::chrono::steady_clock;

// Forwards to the real surface and adds up where the time goes: measuring (layout), filling and
// drawing, and reading rows back (thresholding, with the loop around it counted separately).
struct TPhaseTimes {
    double Layout = 0;
    double Drawing = 0;
};

class TTimedSurface : public TTextSurface {
public:
    TTimedSurface(std::unique_ptr<TTextSurface> inner, TPhaseTimes& times) : inner_(std::move(inner)), times_(times) {}

    std::int32_t TextWidth(const std::string& text) override {
        const auto start = TClock::now();
        const std::int32_t width = inner_->TextWidth(text);
        times_.Layout += seconds(start);
        return width;
    }
    std::int32_t TextHeight(const std::string& text) override {
        const auto start = TClock::now();
        const std::int32_t height = inner_->TextHeight(text);
        times_.Layout += seconds(start);
        return height;
    }
    void Prepare(std::int32_t width, std::int32_t height) override {
        const auto start = TClock::now();
        inner_->Prepare(width, height);
        times_.Drawing += seconds(start);
    }
    void DrawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint8_t red, std::uint8_t green,
                  std::uint8_t blue) override {
        const auto start = TClock::now();
        inner_->DrawText(x, y, text, red, green, blue);
        times_.Drawing += seconds(start);
    }
    const std::uint32_t* ScanLine(std::int32_t y) const override {
        // The first row read ends the painting, which flushes the drawing.
        const auto start = TClock::now();
        const std::uint32_t* line = inner_->ScanLine(y);
        if (y == 0) {
            times_.Drawing += seconds(start);
        }
        return line;
    }

private:
    static double seconds(TClock::time_point start) {
        return std::chrono::duration<double>(TClock::now() - start).count();
    }
    std::unique_ptr<TTextSurface> inner_;
    TPhaseTimes& times_;
};

class TTimedRenderer : public TTextRenderer {
public:
    explicit TTimedRenderer(TPhaseTimes& times) : times_(times) {}
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override {
        const auto start = TClock::now();
        auto surface = std::make_unique<TTimedSurface>(inner_.CreateSurface(font), times_);
        times_.Layout += std::chrono::duration<double>(TClock::now() - start).count();
        return surface;
    }

private:
    TQtTextRenderer inner_;
    TPhaseTimes& times_;
};

void setStripCounters(benchmark::State& state, const TSFTFile& document) {
    const TBMImage& strip = document.Images.Get(0);
    state.counters["width"] = strip.Width;
    state.counters["height"] = strip.Height;
}

// args: template index, points
void BM_BuildAndRender(benchmark::State& state) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TChosenFont font = benchFont(state.range(1));
    const TPalette palette = whitePalette();
    TQtTextRenderer renderer;
    std::unique_ptr<TSFTFile> document;
    for (auto _ : state) {
        BuildFromTemplate(document, index);
        RenderFont(document.get(), renderer, font, palette, 255);
        benchmark::DoNotOptimize(document->Images.Get(0).Pixels.data());
    }
    setStripCounters(state, *document);
}

// The first render with a renderer (the command-line tool's case): nothing kept from a render
// before, though Qt's own glyph caches stay warm across iterations.
void BM_BuildAndRenderFirst(benchmark::State& state) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TChosenFont font = benchFont(state.range(1));
    const TPalette palette = whitePalette();
    std::unique_ptr<TSFTFile> document;
    for (auto _ : state) {
        TQtTextRenderer renderer;
        BuildFromTemplate(document, index);
        RenderFont(document.get(), renderer, font, palette, 255);
        benchmark::DoNotOptimize(document->Images.Get(0).Pixels.data());
    }
    setStripCounters(state, *document);
}

// The same work split into layout, drawing and thresholding (the rest), per render.
void BM_RenderPhases(benchmark::State& state) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TChosenFont font = benchFont(state.range(1));
    const TPalette palette = whitePalette();
    TPhaseTimes times;
    TTimedRenderer renderer(times);
    std::unique_ptr<TSFTFile> document;
    double total = 0;
    for (auto _ : state) {
        const auto start = TClock::now();
        BuildFromTemplate(document, index);
        RenderFont(document.get(), renderer, font, palette, 255);
        total += std::chrono::duration<double>(TClock::now() - start).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["layout_ms"] = times.Layout * 1e3 / n;
    state.counters["drawing_ms"] = times.Drawing * 1e3 / n;
    state.counters["threshold_ms"] = (total - times.Layout - times.Drawing) * 1e3 / n;
    setStripCounters(state, *document);
}

void BM_BuildOnly(benchmark::State& state) {
    std::unique_ptr<TSFTFile> document;
    for (auto _ : state) {
        BuildFromTemplate(document, static_cast<std::int32_t>(state.range(0)));
        benchmark::DoNotOptimize(document.get());
    }
}

void renderArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"template", "pt"});
    b->Args({kTextTemplate, 8})->Args({kTextTemplate, 12})->Args({kTextTemplate, 72})->Args({kDigitTemplate, 72});
    b->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_BuildAndRender)->Apply(renderArgs);
BENCHMARK(BM_BuildAndRenderFirst)->Apply(renderArgs);
BENCHMARK(BM_RenderPhases)->Apply(renderArgs);
BENCHMARK(BM_BuildOnly)->ArgName("template")->Arg(kTextTemplate)->Arg(kDigitTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace kerravel::bench
