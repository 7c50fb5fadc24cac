// The main window's answer to a click in the palette grid on a text template document: rebuild,
// render, preview, and the window shown again. The window runs on the offscreen platform; the
// click is a real mouse release on the grid, and the time runs until the events are processed.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>

#include "bench_env.h"
#include "kerravel_main.h"
#include "kerravel_palette_image.h"
#include "text_renderer_qt.h"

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
    std::optional<TChosenFont> ChooseFont(const TChosenFont&) override { return std::nullopt; }
    std::optional<std::int32_t> ChooseTemplate() override { return kTextTemplate; }
    void ShowFontInfo(const TSFTFile&) override {}
    void ShowAbout() override {}
};

class TBenchDesktop : public TDesktop {
public:
    std::string ProgramFolder() override { return "."; }
    void OpenDocument(const std::string&) override {}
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
    TQtTextRenderer renderer;
    TBenchDesktop desktop;
    TKerravelForm window(settings, dialogs, renderer, desktop, QSize(1920, 1080));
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

}  // namespace

BENCHMARK(BM_PaletteClick)->ArgName("pt")->Arg(12)->Arg(72)->Unit(benchmark::kMillisecond);

}  // namespace kerravel::bench
