// The playback sub-facade over a head-pair recording written for the run (800 pings a head,
// bathymetry and water column): a slider seek, SeekToFramenumber until the sub-facade announces
// the new ping's values (PlaybackChanged 8), p50/p99, beside a bare recorded machine's seek until
// its own BathyReady on the same file; and the grid export's pings/s through PardoExportVeduru
// (gridding into a branch that keeps the grids) beside the bare bathymetry read of the same file
// (IZelkFile::ReadBathy over every record). Prints each pair and its ratio.

#include "bench/support/BenchSmoke.h"
#include "bench/support/BenchTiming.h"
#include "machines/playback/PlaybackFixtures.h"

#include "RecordedSession/ZelkFileDecorator.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "facade/PardoExportVeduru.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruHints.h"
#include "machines/Branches.h"
#include "machines/RecordedDataMachine.h"
#include "remote/nodes/IBranchProvider.h"
#include "services/MetaTypes.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace zelk_gui_facade;

namespace {

constexpr int kPings = 800;
const int kSeeks = SmokeOr(200, 8);
playtest::SessionFolder* g_session = nullptr;  // no positions: the seeks
playtest::SessionFolder* g_gridSession = nullptr;  // the same pings with positions: the grid export

// Lets the graph finish the shown frame's remaining products before the next seek: a seek that
// reaches a busy processing queue may be dropped there.
void Settle()
{
    const double until = NowUs() + 100000.0;
    while (NowUs() < until)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Frames far apart, so no seek lands where the previous one was.
int Target(int i) { return (i * 37 + 11) % (kPings - 1); }

void BM_FacadeSeek(benchmark::State& state)
{
    PlaybackVeduru playback(std::make_shared<GUIProtege>(), nullptr);
    if (!playback.OpenRecording(g_session->Path())) {
        state.SkipWithError("the recording does not open");
        return;
    }
    bool shown = false;
    QObject::connect(&playback, &IVeduruSignals::PlaybackChanged, [&](PlaybackHint h) {
        if (h.Has(PlaybackHint::ImageInfoChanged))
            shown = true;
    });
    std::vector<double> us;
    for (auto _ : state) {
        for (int i = 0; i < kSeeks; ++i) {
            shown = false;
            const double t0 = NowUs();
            playback.SeekToFramenumber(Target(i));
            while (!shown || playback.GetDisplaySettings().currentFrame != Target(i)) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                if (NowUs() - t0 > 5e6) {
                    std::printf("seek %d: shown %d frame %d\n", Target(i), int(shown),
                                playback.GetDisplaySettings().currentFrame);
                    state.SkipWithError("a seek was not shown within 5 s");
                    playback.Close();
                    return;
                }
            }
            us.push_back(NowUs() - t0);
            Settle();
        }
        state.SetIterationTime(1e-6 * (us.empty() ? 0.0 : us.back()));
    }
    playback.Close();
    state.counters["facade_p50"] = Percentile(us, 0.5);
    state.counters["facade_p99"] = Percentile(us, 0.99);
}

void BM_MachineSeek(benchmark::State& state)
{
    auto machine = std::make_shared<RecordedDataMachine>();
    if (!machine->OpenRecording(g_session->Path())) {
        state.SkipWithError("the recording does not open");
        return;
    }
    std::atomic<int> ready{0};
    QObject::connect(machine.get(), &DataMachine::BathyReady, machine.get(), [&] { ++ready; }, Qt::DirectConnection);
    std::vector<double> us;
    for (auto _ : state) {
        for (int i = 0; i < kSeeks; ++i) {
            const int before = ready.load();
            const double t0 = NowUs();
            machine->SeekToFramenumber(Target(i));
            while (ready.load() == before) {
                std::this_thread::yield();
                if (NowUs() - t0 > 5e6) {
                    state.SkipWithError("a seek brought no BathyReady within 5 s");
                    machine->Cleanup();
                    return;
                }
            }
            us.push_back(NowUs() - t0);
            Settle();
        }
        state.SetIterationTime(1e-6 * us.back());
    }
    machine->Cleanup();
    state.counters["machine_p50"] = Percentile(us, 0.5);
    state.counters["machine_p99"] = Percentile(us, 0.99);
}

struct CollectingProvider : IBranchProvider {
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override { return nullptr; }
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override { return nullptr; }
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override { return nullptr; }
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override
    {
        return std::make_unique<GridGeneratorBranch>(p);
    }
};

void BM_GridExport(benchmark::State& state)
{
    CollectingProvider provider;
    PardoExportVeduru pardo(g_gridSession->Path() + "/0/sonarFile.zqm", &provider);
    const PardoExportState range = pardo.GetExportState();
    double seconds = 0.0;
    for (auto _ : state) {
        const double t0 = NowUs();
        pardo.StartExport(range.firstPing, range.lastPing, 1.0);
        seconds += 1e-6 * (NowUs() - t0);
        state.SetIterationTime(1e-6 * (NowUs() - t0));
    }
    state.counters["export_pings_per_s"] = double(state.iterations()) * kPings / std::max(1e-9, seconds);
}

void BM_BareBathyRead(benchmark::State& state)
{
    ZelkFileDecorator file;
    if (!file.Open(g_gridSession->File(), true)) {
        state.SkipWithError("the recording does not open");
        return;
    }
    double seconds = 0.0;
    int64_t read = 0;
    for (auto _ : state) {
        const double t0 = NowUs();
        const int64_t n = file.GetBathyCount();
        for (int64_t i = 0; i < n; ++i)
            benchmark::DoNotOptimize(file.ReadBathy(int(i)));
        read += n;
        seconds += 1e-6 * (NowUs() - t0);
        state.SetIterationTime(1e-6 * (NowUs() - t0));
    }
    state.counters["read_pings_per_s"] = double(read) / std::max(1e-9, seconds);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterVeduruHintMetaTypes();
    playtest::SessionFolder session;
    std::vector<playtest::Ping> pings;
    for (int i = 0; i < kPings; ++i) {
        pings.push_back({1 + i, 1000.0 + 0.1 * i, true, true, 0, 64, 200});
        pings.push_back({1 + i, 1000.0 + 0.1 * i + 0.01, true, true, 1, 64, 200});
    }
    // A seek replays up to 10 s of positions before its ping, which would crowd the seek's ping
    // out of the processing queue; the seeks run on a recording without them.
    session.Write(pings, false);
    g_session = &session;
    playtest::SessionFolder gridSession;
    gridSession.Write(pings, true);
    g_gridSession = &gridSession;

    benchmark::RegisterBenchmark("PlaybackVeduru/seek_to_ping_values", BM_FacadeSeek)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("RecordedDataMachine/seek_to_BathyReady", BM_MachineSeek)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("PardoExportVeduru/grid_export", BM_GridExport)->Iterations(SmokeOr(3, 1))->UseManualTime();
    benchmark::RegisterBenchmark("IZelkFile/ReadBathy_loop", BM_BareBathyRead)->Iterations(SmokeOr(3, 1))->UseManualTime();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Each figure is the median over the repetitions.
    std::map<std::string, double> values;
    for (const char* key : {"facade_p50", "facade_p99", "machine_p50", "machine_p99", "export_pings_per_s",
                            "read_pings_per_s"})
        values[key] = reporter.Counter(key);

    std::printf("seek: PlaybackVeduru to PlaybackChanged(8) p50 %.0f us, p99 %.0f us; "
                "RecordedDataMachine to BathyReady p50 %.0f us, p99 %.0f us; ratio p50 %.2f, p99 %.2f\n",
                values["facade_p50"], values["facade_p99"], values["machine_p50"], values["machine_p99"],
                values["facade_p50"] / std::max(1e-9, values["machine_p50"]),
                values["facade_p99"] / std::max(1e-9, values["machine_p99"]));
    std::printf("grid export %.0f pings/s through PardoExportVeduru; bare ReadBathy %.0f pings/s; ratio %.3f\n",
                values["export_pings_per_s"], values["read_pings_per_s"],
                values["export_pings_per_s"] / std::max(1e-9, values["read_pings_per_s"]));
    return 0;
}
