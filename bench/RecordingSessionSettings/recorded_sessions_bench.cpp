// RecordedSessionsModel::revert followed by the layout of a QListView on the model, over a work
// area of 5,000 session folders (and a few entries the filter drops), beside a bare
// QDir::entryList with the same filter. Prints ms per reload and the ratio.

#include "RecordingSessionSettings/RecordedSessionsModel.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSessions = 5000;

QString g_area;

// Fills the work area and returns false at the first folder or file that can't be made. Minute and
// second fix i modulo 3600, and adding 3600 moves the month on by 9, so all 5,000 names differ.
// That matters because mkpath also succeeds on an existing folder, and a repeated name would
// quietly lower the session count.
bool MakeArea(const QString& root)
{
    QDir dir(root);
    for (int i = 0; i < kSessions; ++i) {
        // For i = 4000 the fields are month 11, day 1, hour 16, minute 40 and second 6, giving
        // 2024-11-01-16_40_06.
        const QString name = QStringLiteral("2024-%1-%2-%3_%4_%5")
                                 .arg(1 + i / 400 % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + i / 16 % 25, 2, 10, QLatin1Char('0'))
                                 .arg(i / 4 % 24, 2, 10, QLatin1Char('0'))
                                 .arg(i % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i / 60 % 60, 2, 10, QLatin1Char('0'));
        if (!dir.mkpath(name + QStringLiteral("/0"))) return false;
    }
    // These folder names are too short for the pattern, while the file below matches it by name
    // and is dropped for not being a folder.
    for (const char* other : {"recording", "2024-05-01", "exports"})
        if (!dir.mkpath(QLatin1String(other))) return false;
    QFile file(root + QStringLiteral("/2024-05-01-12_30_45.txt"));
    return file.open(QIODevice::WriteOnly);
}

void BM_ModelReloadAndListLayout(benchmark::State& state)
{
    RecordedSessionsModel model(g_area);
    QListView view;
    view.resize(400, 600);
    view.setModel(&model);
    for (auto _ : state) {
        model.revert();
        // Lays the items out at once; the view is not shown and no event loop runs here to do a
        // delayed layout.
        view.doItemsLayout();
    }
    state.counters["sessions"] = double(model.rowCount());
}

void BM_BareEntryList(benchmark::State& state)
{
    const QString filter = QStringLiteral("\?\?\?\?-\?\?-\?\?-\?\?\?\?\?\?\?\?*");
    int count = 0;
    for (auto _ : state) {
        // A new QDir in each iteration leaves no earlier listing to reuse.
        const QStringList names = QDir(g_area).entryList({filter}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        count = names.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["sessions"] = double(count);
}

BENCHMARK(BM_ModelReloadAndListLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareEntryList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir area;
    if (!area.isValid() || !MakeArea(area.path())) {
        std::fprintf(stderr, "could not make the work area\n");
        return 1;
    }
    // Both benchmarks read this path, so it must be set before they run.
    g_area = area.path();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double model = reporter.RealSeconds("BM_ModelReloadAndListLayout") * 1e3;
    const double bare = reporter.RealSeconds("BM_BareEntryList") * 1e3;
    std::printf("reload and list layout of %d sessions: %.2f ms, bare QDir::entryList %.2f ms, ratio %.2f\n", kSessions,
                model, bare, bare > 0 ? model / bare : 0.0);
    benchmark::Shutdown();
    return 0;
}
