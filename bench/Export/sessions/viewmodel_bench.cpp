// The image export as the dialog drives it, through the playback facade and the image export view
// model, beside the export engine alone on the same frames of the same recording, in the same
// run: PNG frames at 1280 × 720. Prints both rates and the ratio (the view model should add
// little).
#include "Export/sessions/ExportViewModels.h"
#include "Export/sessions/RecordedSessionExporter.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/ExportViewModels.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "machines/RecordedDataMachine.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"
#include "bench/support/PrivateHome.h"
#include "bench/support/SyntheticScan.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// The facade is given ping numbers and the engine frame numbers from 0. With the first ping at 1,
// pings 1 to 30 and frames 0 to 29 are the same pictures.
constexpr int kBeams = 256, kSamples = 400, kFirstPing = 1;
const int kFrames = SmokeOr(30, 5);
const QSize kSize(1280, 720);

QTemporaryDir& Area()
{
    static QTemporaryDir dir;
    return dir;
}

// Written at the first call; both benchmarks then read this one recording through the facade's
// machine.
QString Session()
{
    static QString path;
    if (path.isEmpty()) {
        path = Area().filePath("session");
        WriteSyntheticSession(path, kBeams, kSamples, kFrames, kFirstPing);
    }
    return path;
}

// Emptied before each run, so the file count checked afterwards covers that run alone.
QString FreshFolder(const char* name)
{
    const QString folder = Area().filePath(name);
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

// The recording opened by the playback facade, as the program opens it; dropped by main before
// the application ends.
std::shared_ptr<zelk_gui_facade::PlaybackVeduru> g_facade;

// Opened at the first call and then shared. Both benchmarks call it before they start a clock, so
// opening the recording isn't measured.
zelk_gui_facade::PlaybackVeduru& Facade()
{
    if (!g_facade) {
        g_facade = std::make_shared<zelk_gui_facade::PlaybackVeduru>(std::make_shared<zelk_gui_facade::GUIProtege>(),
                                                                      nullptr);
        g_facade->OpenRecording(Session());
    }
    return *g_facade;
}

void BM_ThroughTheViewModel(benchmark::State& state)
{
    zelk_gui_facade::PlaybackVeduru& facade = Facade();
    for (auto _ : state) {
        const QString folder = FreshFolder("viewmodel");
        QEventLoop loop;
        // The facade has no separate finished signal here: the end is recognised by an image
        // export hint arriving while the status no longer says exporting. A hint during the export
        // therefore doesn't stop the wait, and one before loop.exec() has no effect, as a quit is
        // lost until the loop runs.
        const auto connection = QObject::connect(&facade, &zelk_gui_facade::IVeduruSignals::PlaybackChanged, &loop,
                                                 [&](zelk_gui_facade::PlaybackHint hint) {
                                                     if (hint.Has(zelk_gui_facade::PlaybackHint::ImageExportChanged) &&
                                                         !facade.GetMediaExportStatus().exporting)
                                                         loop.quit();
                                                 });
        const auto start = std::chrono::steady_clock::now();
        // Timed together with the export, just as BM_EngineAlone times the building and
        // initializing of its exporter, so that both sides carry their set-up.
        facade.InitializeImageExport();
        // Both ping numbers are included: 1 to 1 + 30 - 1 = 30.
        facade.ExportImages(folder, "PNG", kFirstPing, kFirstPing + kFrames - 1, kSize);
        loop.exec();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The lambda refers to this iteration's loop, which ends with the iteration while the
        // facade lives on. Left connected, a later hint would call quit on a destroyed object.
        QObject::disconnect(connection);
        // A run with too few or too many files is reported as an error, since its time would not
        // be for the same work.
        if (QDir(folder).entryList(QDir::Files).size() != kFrames)
            state.SkipWithError("the export through the view model wrote other frames");
    }
}

void BM_EngineAlone(benchmark::State& state)
{
    // Takes the machine the facade has already opened, so both runs read the same recording object
    // and differ in the path that leads to the engine.
    const std::shared_ptr<RecordedDataMachine> machine = Facade().GetPrimaryMachine();
    for (auto _ : state) {
        const QString folder = FreshFolder("engine");
        QEventLoop loop;
        const auto start = std::chrono::steady_clock::now();
        // Created after the clock starts, unlike the folder and the event loop; its destruction at
        // the end of the pass comes after the time is taken.
        ImageRecordedSessionExporter exporter(machine);
        QObject::connect(&exporter, &RecordedSessionExporter::Finished, &loop, &QEventLoop::quit);
        exporter.Initialize(folder, "PNG", kSize);
        exporter.StartExport(0, kFrames - 1);
        loop.exec();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (QDir(folder).entryList(QDir::Files).size() != kFrames)
            state.SkipWithError("the engine wrote other frames");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // The machine saves its playback state when it ends: a settings folder of its own.
    if (!EnterPrivateHome("export_viewmodel_bench", argv))
        return 1;
    // The graphs' leakage nodes listen on their fixed alarm port.
    EnterPrivateNetwork(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterMetaTypes();
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    // Set before the benchmarks run, because the facade is first built inside them. The image
    // factory hands the machine over to the view model; the second factory stays empty.
    zelk_gui_facade::SetExportViewModelFactories(
        [](std::shared_ptr<RecordedDataMachine> m) -> std::unique_ptr<zelk_gui_facade::IImageExportViewModel> {
            return std::make_unique<ImageExportViewModel>(std::move(m));
        },
        {});
    benchmark::Initialize(&argc, argv);
    // Each benchmark runs three times with one export per run, and the reporter works with the
    // median, so a single slow run doesn't decide the result: 1.0, 1.2 and 3.0 s count as 1.2 s.
    for (const auto& [name, run] : {std::make_pair("ThroughTheViewModel", &BM_ThroughTheViewModel),
                                    std::make_pair("EngineAlone", &BM_EngineAlone)})
        benchmark::RegisterBenchmark(name, run)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(3);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const double viewModel = reporter.RealSeconds("ThroughTheViewModel");
    const double engine = reporter.RealSeconds("EngineAlone");
    // Both times must be positive before they are divided. With 1.1 s through the view model and
    // 1.0 s for the engine, 30 frames give 27.3 and 30.0 frames/s and a ratio of 1.10.
    if (viewModel > 0.0 && engine > 0.0)
        std::printf("\n%d PNG frames of %d x %d: through the view model %.1f frames/s, engine alone %.1f frames/s, "
                    "ratio %.2f (time / engine time)\n",
                    kFrames, kSize.width(), kSize.height(), kFrames / viewModel, kFrames / engine, viewModel / engine);

    std::fflush(stdout);
    // The facade is closed and released while the QApplication still exists. As a global it would
    // otherwise live until after main, when the application object is gone. Facade() opens the
    // recording here if no benchmark did.
    Facade().Close();
    g_facade.reset();
    zelk_gui_facade::SetExportViewModelFactories({}, {});
    const QString home = QString::fromLocal8Bit(std::getenv("HOME"));
    // The prefix check limits the deletion to a folder named for this program under /tmp; any
    // other HOME is left alone.
    if (home.startsWith(QStringLiteral("/tmp/export_viewmodel_bench.")))
        QDir(home).removeRecursively();
    return 0;
}
