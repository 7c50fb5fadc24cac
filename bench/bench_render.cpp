// Building a template and rendering its glyph strip with the Qt text renderer: the text template
// (138 characters) at 8, 12 and 72 points and a digit template at 72 points, in DejaVu Sans; and the
// text template with the FreeType renderer in each of its modes.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench_env.h"
#include "kerravel_palette.h"
#include "kerravel_render.h"
#include "kerravel_templates.h"
#include "text_renderer_ft.h"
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

// Forwards to the real surface and adds up where the time goes: measuring (layout) and drawing each
// glyph's coverage; the rest is composition.
struct TPhaseTimes {
    double Layout = 0;
    double Drawing = 0;
};

class TTimedSurface : public TTextSurface {
public:
    TTimedSurface(std::unique_ptr<TTextSurface> inner, TPhaseTimes& times) : inner_(std::move(inner)), times_(times) {}

    std::int32_t TextWidth(const std::u32string& text) override {
        const auto start = TClock::now();
        const std::int32_t width = inner_->TextWidth(text);
        times_.Layout += seconds(start);
        return width;
    }
    std::int32_t TextHeight(const std::u32string& text) override {
        const auto start = TClock::now();
        const std::int32_t height = inner_->TextHeight(text);
        times_.Layout += seconds(start);
        return height;
    }
    std::int32_t Ascent() override { return inner_->Ascent(); }
    std::string FaceName() override { return inner_->FaceName(); }
    TGlyphImage DrawGlyph(char32_t character) override {
        const auto start = TClock::now();
        TGlyphImage drawn = inner_->DrawGlyph(character);
        times_.Drawing += seconds(start);
        return drawn;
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
    TTimedRenderer(TTextRenderer& inner, TPhaseTimes& times) : inner_(inner), times_(times) {}
    std::unique_ptr<TTextSurface> CreateSurface(const TChosenFont& font) override {
        const auto start = TClock::now();
        auto surface = std::make_unique<TTimedSurface>(inner_.CreateSurface(font), times_);
        times_.Layout += std::chrono::duration<double>(TClock::now() - start).count();
        return surface;
    }

private:
    TTextRenderer& inner_;
    TPhaseTimes& times_;
};

void setStripCounters(benchmark::State& state, const TSFTFile& document) {
    const TBMImageView strip = document.Images.Get(0);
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

// The first render with a renderer (the command-line tool's case), though Qt's own glyph caches
// stay warm across iterations.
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

void renderInPhases(benchmark::State& state, TTextRenderer& inner, const TChosenFont& font) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TPalette palette = whitePalette();
    TPhaseTimes times;
    TTimedRenderer renderer(inner, times);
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
    state.counters["compose_ms"] = (total - times.Layout - times.Drawing) * 1e3 / n;
    setStripCounters(state, *document);
}

// The same work split into layout, drawing and composition (the rest), per render.
void BM_RenderPhases(benchmark::State& state) {
    TQtTextRenderer renderer;
    renderInPhases(state, renderer, benchFont(state.range(1)));
}

// A palette click on a template font: the kept glyphs composed again in another colour.
void BM_Recompose(benchmark::State& state) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TChosenFont font = benchFont(state.range(1));
    TQtTextRenderer renderer;
    std::unique_ptr<TSFTFile> document;
    BuildFromTemplate(document, index);
    const TGlyphSet glyphs = RenderGlyphs(*document, renderer, font);
    std::uint8_t colour = 1;
    for (auto _ : state) {
        BuildFromTemplate(document, index);
        ApplyGlyphMetrics(glyphs, *document);
        document->Images.Add(ComposeStrip(glyphs, colour));
        colour = static_cast<std::uint8_t>(colour % 254 + 1);
        benchmark::DoNotOptimize(document->Images.Get(0).Pixels.data());
    }
    setStripCounters(state, *document);
}

void BM_BuildOnly(benchmark::State& state) {
    std::unique_ptr<TSFTFile> document;
    for (auto _ : state) {
        BuildFromTemplate(document, static_cast<std::int32_t>(state.range(0)));
        benchmark::DoNotOptimize(document.get());
    }
}

// ---- FreeType: args template index, points, mode ----

constexpr TFreeTypeMode kModes[] = {TFreeTypeMode::Mono, TFreeTypeMode::Light, TFreeTypeMode::Unhinted,
                                    TFreeTypeMode::Supersampled};
constexpr const char* kModeNames[] = {"mono", "light", "unhinted", "supersampled"};

// The bench font by its file, so that no fontconfig match is timed.
TChosenFont benchFontFile(std::int64_t points) {
    TChosenFont font;
    font.File = kBenchFontFile;
    font.Size = static_cast<std::int32_t>(points);
    return font;
}

void freeTypeBuildAndRender(benchmark::State& state, const TChosenFont& font) {
    const auto index = static_cast<std::int32_t>(state.range(0));
    const TPalette palette = whitePalette();
    TFreeTypeTextRenderer renderer(kModes[state.range(2)]);
    state.SetLabel(kModeNames[state.range(2)]);
    std::unique_ptr<TSFTFile> document;
    for (auto _ : state) {
        BuildFromTemplate(document, index);
        RenderFont(document.get(), renderer, font, palette, 255);
        benchmark::DoNotOptimize(document->Images.Get(0).Pixels.data());
    }
    setStripCounters(state, *document);
}

// Each render opens the face afresh, so this is the first render and the repeated one alike.
void BM_FreeTypeBuildAndRender(benchmark::State& state) {
    freeTypeBuildAndRender(state, benchFontFile(state.range(1)));
}

void BM_FreeTypeRenderPhases(benchmark::State& state) {
    TFreeTypeTextRenderer renderer(kModes[state.range(2)]);
    state.SetLabel(kModeNames[state.range(2)]);
    renderInPhases(state, renderer, benchFontFile(state.range(1)));
}

// The family's name resolved through fontconfig on every render, as a chosen font without a file is.
void BM_FreeTypeBuildAndRenderByName(benchmark::State& state) {
    freeTypeBuildAndRender(state, benchFont(state.range(1)));
}

void freeTypeArgs(benchmark::internal::Benchmark* b) {
    b->ArgNames({"template", "pt", "mode"});
    for (const std::int64_t points : {8, 12, 72}) {
        for (std::int64_t mode = 0; mode < 4; ++mode) {
            b->Args({kTextTemplate, points, mode});
        }
    }
    b->Unit(benchmark::kMillisecond);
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
BENCHMARK(BM_Recompose)->Apply(renderArgs);
BENCHMARK(BM_FreeTypeBuildAndRender)->Apply(freeTypeArgs);
BENCHMARK(BM_FreeTypeRenderPhases)->Apply(freeTypeArgs);
BENCHMARK(BM_FreeTypeBuildAndRenderByName)
    ->ArgNames({"template", "pt", "mode"})
    ->Args({kTextTemplate, 12, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildOnly)->ArgName("template")->Arg(kTextTemplate)->Arg(kDigitTemplate)->Unit(benchmark::kMicrosecond);

}  // namespace kerravel::bench
