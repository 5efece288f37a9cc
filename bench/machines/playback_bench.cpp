// Playback of a 10 000-ping session (water column of the size kestro streams, about 55 KB a
// ping, with bathymetry) at a speed where every delay is 0, through the playback graph: pings/s
// released and products made (the processing switcher's drops counted), against the bare
// read-back of the same session (GetNextBathy, GetNextScan, ReadPositionData) in the same run.
// Also the bare read-back per ping at 1 000 and at 10 000 pings, which must not grow, and the two
// runs' CPU time of the reading thread (on a loaded machine the wall times include waiting for a core).
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "imaging/ImagePresenter.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedImageProducer.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"

#include "bench/support/MedianReporter.h"
#include "bench/support/SyntheticScan.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <iostream>
#include <map>

namespace {
constexpr int kBeams = 256, kSamples = 107;  // 54 784 bytes of 16-bit samples
constexpr int kLargePings = 10000, kSmallPings = 1000;

std::shared_ptr<BathyPoints> Bathy(int ping, double t) {
    auto b = std::make_shared<BathyPoints>();
    std::memset(&b->GetHeader(), 0, sizeof(BathyHeader));
    b->GetHeader().ping_number = ping;
    b->GetHeader().receive_time = t;
    b->GetHeader().ping_time = t - 0.01;
    b->GetHeader().sample_rate = 20000.0f;
    for (int i = 0; i < kBeams; ++i)
        b->AddPoint(BathyPoint{std::uint32_t(50 + i % 40), -1.1f + 0.0086f * float(i), 0.0f, 0.0f, 0, 3, 0});
    return b;
}

// A session folder of n pings, 20 pings/s, made once per size.
QString Session(int n) {
    static std::map<int, std::unique_ptr<QTemporaryDir>> dirs;
    auto& dir = dirs[n];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        const QString path = dir->filePath("session");
        QDir().mkpath(path + "/0");
        ZelkFile_V7 f;
        f.Create((path + "/0/sonarFile.zqm").toStdString());
        for (int i = 0; i < n; ++i) {
            const double t = 1700000000.0 + 0.05 * i;
            f.WriteBathy(*Bathy(i + 1, t));
            f.WriteScan(*SyntheticScan(kBeams, kSamples, i + 1, t));
        }
        SegmentInfo s;
        s.absoluteStartBathy = 0;
        s.absoluteStopBathy = n - 1;
        s.absoluteStartScan = 0;
        s.absoluteStopScan = n - 1;
        f.WriteSegment(0, s);
        SonarSetup setup;
        setup.SetSoundVelocity(1500.0f);
        setup.SetStartRange(0.5);
        setup.SetStopRange(30.0);
        f.WriteSonarSetup(0, &setup);
        f.Close();
    }
    return dir->filePath("session");
}

// Every frame read the way the playback source reads it, without the graph.
void ReadBack(benchmark::State& state, int n) {
    const QString path = Session(n);
    for (auto _ : state) {
        RecordedSession session;
        session.OpenRecording(path);
        session.SetCurrentFrame(0);
        double mark = 0.0;
        int frames = 0;
        bool advance = false;
        for (;;) {
            auto bathy = session.GetNextBathy(advance);
            if (!bathy)
                break;
            auto scan = session.GetNextScan(advance);
            const double end = bathy->GetTimeSpan().last + 0.045;
            benchmark::DoNotOptimize(session.ReadPositionData(mark, end));
            mark = end;
            benchmark::DoNotOptimize(scan);
            ++frames;
            advance = true;
        }
        state.counters["frames"] = frames;
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["us_per_ping"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BareReadBack(benchmark::State& state) { ReadBack(state, kLargePings); }
void BM_BareReadBackSmall(benchmark::State& state) { ReadBack(state, kSmallPings); }

// Counts the packets that reach it; any thread.
class Counter : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        if (packet->GetType() == SonarScanType)
            ++scans;
    }
    std::atomic<long> scans{0};
};

void BM_PlaybackGraph(benchmark::State& state) {
    const QString path = Session(kLargePings);
    long released = 0, intoSwitcher = 0, outOfSwitcher = 0, products = 0;
    for (auto _ : state) {
        RecordedSession session;
        session.OpenRecording(path);
        PlaybackBuilder builder;
        builder.CreateNodes();
        builder.ConnectNodes();
        Counter source, before, after;
        std::atomic<long> made{0};
        QObject::connect(builder.GetImagePresenter(), &ImagePresenter::WCReady, [&] { ++made; });
        QObject::connect(builder.GetImagePresenter(), &ImagePresenter::BathyReady, [&] { ++made; });
        builder.GetNode("ProcessingMsbDisplayedData")->AddOutput(&before);
        builder.GetNode("ProcessingThreadSwitcher")->AddOutput(&after);
        RecordedImageProducer& producer = *builder.GetRecordedImageProducer();
        producer.AddOutput(&source);
        producer.SetSession(&session);
        producer.SetPlayBackSpeed(1.0e9);
        producer.SeekToFramenumber(0);
        producer.StartPlayback();
        while (!producer.IsStopped())
            QMetaObject::invokeMethod(&producer, "_PlayFile", Qt::DirectConnection);
        builder.Stop();
        released += source.scans;
        intoSwitcher += before.scans;
        outOfSwitcher += after.scans;
        products += made;
    }
    state.SetItemsProcessed(state.iterations() * kLargePings);
    state.counters["released"] = double(released) / double(state.iterations());
    state.counters["products"] = double(products) / double(state.iterations());
    state.counters["switcher_drops"] = double(intoSwitcher - outOfSwitcher) / double(state.iterations());
}

}  // namespace

BENCHMARK(BM_BareReadBackSmall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareReadBack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_PlaybackGraph)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Median milliseconds per run; CPU time is that of the thread that reads the session (the
    // chains' workers not counted).
    const double small = reporter.RealSeconds("BM_BareReadBackSmall") * 1e3;
    const double bare = reporter.RealSeconds("BM_BareReadBack") * 1e3;
    const double graph = reporter.RealSeconds("BM_PlaybackGraph") * 1e3;
    if (small > 0 && bare > 0)
        std::cout << "read-back per ping at " << kLargePings << " / at " << kSmallPings
                  << " pings: " << (bare / kLargePings) / (small / kSmallPings) << " (must stay near 1)\n";
    if (bare > 0 && graph > 0) {
        const double bareCpu = reporter.CpuSeconds("BM_BareReadBack");
        const double graphCpu = reporter.CpuSeconds("BM_PlaybackGraph");
        if (bareCpu > 0)
            std::cout << "playback / bare read-back CPU time of the reading thread: " << graphCpu / bareCpu << "\n";
        std::cout << "playback graph " << kLargePings * 1000.0 / graph << " pings/s, bare read-back "
                  << kLargePings * 1000.0 / bare << " pings/s: playback / bare read-back time " << graph / bare << "\n";
    }
    benchmark::Shutdown();
    return 0;
}
