// The benchmarks' entry: the window is measured too, so a widget application object (offscreen is
// enough), and the font every rendering benchmark uses.

#include <benchmark/benchmark.h>

#include <cstdio>

#include <QApplication>
#include <QFontDatabase>

#include "bench_env.h"

namespace kerravel::bench {

namespace {
QString gFamily;
}

QString BenchFamily() { return gFamily; }

}  // namespace kerravel::bench

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kerravel::bench::kBenchFontFile));
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (id < 0 || families.isEmpty()) {
        std::fprintf(stderr, "cannot load %s (package fonts-dejavu-core)\n", kerravel::bench::kBenchFontFile);
        return 1;
    }
    kerravel::bench::gFamily = families.front();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
