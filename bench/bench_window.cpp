// The main window's answer to a click in the palette grid on a text template document: rebuild,
// render, preview, and the window shown again. The window runs on the offscreen platform; the
// click is a real mouse release on the grid, and the time runs until the events are processed.
// And one paint of the zoomed strip of a 30000 x 300 font, scrolled to its middle.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <filesystem>
#include <random>

#include "bench_env.h"
#include "kerravel_glyph_view.h"
#include "kerravel_main.h"
#include "kerravel_palette_image.h"
#include "font_tools_qt.h"

namespace kerravel::bench {

namespace {

constexpr std::int32_t kTextTemplate = 5;

// Answers the New Font dialog with the text template; nothing else is asked in these runs.
class TBenchDialogs : public TUserDialogs {
public:
    std::string LastError;

    std::optional<std::string> OpenFileName(const TFileRequest&) override { return std::nullopt; }
    std::optional<std::string> SaveFileName(const TFileRequest&) override { return std::nullopt; }
    void ShowMessage(const std::string& text) override { LastError = text; }
    TConfirmAnswer Confirm(const std::string&) override { return TConfirmAnswer::No; }
    void ShowWarning(const std::string& text) override { LastError = text; }
    void ShowError(const std::string& text) override { LastError = text; }
    std::optional<TChosenFont> ChooseFont(const TChosenFont&, TFontLookup&, std::int32_t) override {
        return std::nullopt;
    }
    std::optional<TRenderChoices> ChooseRendering(const TRenderChoices&, TFontLookup&) override { return std::nullopt; }
    std::optional<std::int32_t> PickFromList(const TListRequest&) override { return std::nullopt; }
    std::optional<TTemplateChoice> ChooseTemplate(std::int32_t codePage) override {
        return TTemplateChoice{kTextTemplate, codePage};
    }
    std::optional<TCharRef> ShowFontInfo(const TSFTFile&, const TCharRef&, const TRenderReport&, std::int32_t,
                                         const TWidthEdit&, const TTextValuesEdit&) override {
        return std::nullopt;
    }
    void ShowAbout() override {}
    std::optional<TAddCharsRequest> ChooseCharactersToAdd(const TAddCharsDialog&) override { return std::nullopt; }
    std::optional<std::vector<std::uint8_t>> ChooseCharactersToRemove(const TSFTFile&, std::int32_t) override {
        return std::nullopt;
    }
};

class TBenchDesktop : public TDesktop {
public:
    std::string ProgramFolder() override { return "."; }
    std::string DocumentationFolder() override { return std::string(); }
    bool OpenDocument(const std::string&) override { return true; }
    void OpenUrl(const std::string&) override {}
};

// Counts the paints of the picture, to show that the time covers the picture shown again.
class TPaintCounter : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

void release(QWidget& widget, QPoint at) {
    QMouseEvent event(QEvent::MouseButtonRelease, QPointF(at), widget.mapToGlobal(QPointF(at)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// arg: points
void BM_PaletteClick(benchmark::State& state) {
    TSettings settings;
    settings.FontName = BenchFamily().toStdString();
    settings.FontSize = static_cast<std::int32_t>(state.range(0));
    TBenchDialogs dialogs;
    TQtFontTools fonts;
    TBenchDesktop desktop;
    TKerravelForm window(settings, dialogs, fonts, desktop, QSize(1920, 1080));
    window.show();
    window.Editor().RunCommand([&] { window.Editor().NewFont(); });
    QCoreApplication::processEvents();
    auto* grid = window.findChild<TPaletteImage*>("PaletteImage");
    const TSFTFile* document = window.Editor().CurrentSFT();
    if (grid == nullptr || document == nullptr || document->TemplateIndex != kTextTemplate) {
        state.SkipWithError(("no text template document to click on: " + dialogs.LastError).c_str());
        return;
    }
    TPaintCounter paints;
    if (auto* picture = window.findChild<QWidget*>("FontImage")) {
        picture->installEventFilter(&paints);
    }
    // Two bright cells in turn, so that every click changes the colour.
    const QPoint cells[2] = {QPoint(5 + 10 * 15, 5 + 10 * 7), QPoint(5 + 10 * 31, 5 + 10 * 7)};
    int turn = 0;
    for (auto _ : state) {
        release(*grid, cells[turn]);
        turn ^= 1;
        QCoreApplication::processEvents();
    }
    if (!dialogs.LastError.empty()) {
        state.SkipWithError(dialogs.LastError.c_str());
    }
    const TBMImageView strip = window.Editor().CurrentSFT()->Images.Get(0);
    state.counters["width"] = strip.Width;
    state.counters["height"] = strip.Height;
    state.counters["paints_per_click"] = static_cast<double>(paints.Paints) / static_cast<double>(state.iterations());
}

// arg: 0 = tiles kept from the frame before, as while the pointer moves; 1 = every tile made
// anew, the worst a scroll to an unseen part or a zoom can cost.
void BM_GlyphViewFrame(benchmark::State& state) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kerravel-bench-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    const std::string font = (folder / "wide.sft").string();
    {
        TSFTFile wide;
        wide.AddCharTable(32, 126);
        TBMImage image;
        image.Width = 30000;
        image.Height = 300;
        image.Pixels.resize(static_cast<std::size_t>(30000) * 300);
        for (std::size_t i = 0; i < image.Pixels.size(); ++i) {
            image.Pixels[i] = static_cast<std::uint8_t>((i * 2654435761U) >> 24);
        }
        wide.Images.Add(std::move(image));
        wide.SaveToFile(font);
    }
    TSettings settings;
    settings.FormWidth = 1280;
    settings.FormHeight = 800;
    settings.Zoom = 8;
    settings.CellGrid = true;
    TBenchDialogs dialogs;
    TQtFontTools fonts;
    TBenchDesktop desktop;
    {
        TKerravelForm window(settings, dialogs, fonts, desktop, QSize(1920, 1080));
        window.show();
        window.Editor().RunCommand([&] { window.Editor().OpenFontPath(font); });
        QCoreApplication::processEvents();
        auto* view = window.findChild<TGlyphView*>("FontImage");
        auto* box = window.findChild<QScrollArea*>("ScrollBox1");
        if (view == nullptr || box == nullptr || view->Source().Width != 30000 || window.Zoom() != 8) {
            state.SkipWithError(("no 30000 x 300 strip at 8x: " + dialogs.LastError).c_str());
        } else {
            box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum() / 2);
            box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum() / 2);
            view->repaint();
            const bool cold = state.range(0) == 1;
            std::int64_t tiles = 0;
            for (auto _ : state) {
                if (cold) {
                    state.PauseTiming();
                    view->SetSource(view->Source());
                    state.ResumeTiming();
                }
                const std::int64_t before = view->TilesMade();
                view->repaint();
                tiles += view->TilesMade() - before;
            }
            state.counters["view_width"] = view->width();
            state.counters["view_height"] = view->height();
            state.counters["tiles_per_frame"] = static_cast<double>(tiles) / static_cast<double>(state.iterations());
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

}  // namespace

BENCHMARK(BM_GlyphViewFrame)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaletteClick)->ArgName("pt")->Arg(12)->Arg(72)->Unit(benchmark::kMillisecond);

}  // namespace kerravel::bench
