// 7k export of a 2 000-ping recording (water column of the size kestro streams, with
// bathymetry) through a recorded machine and the exporter: pings/s and MB/s written, beside,
// in the same run, the bare read of the same frames (GetBathyAtAbsoluteFrame,
// GetRecordedScanAtAbsoluteFrame) and a plain write of the exported file's byte count.
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "machines/RecordedDataMachine.h"
#include "machines/S7kExporter.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include "bench/support/MedianReporter.h"
#include "bench/support/SyntheticScan.h"
#include "bench/support/PrivateHome.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {
// Session writes each synthetic ping as one bathymetry frame and one scan frame of this shape, and
// every rate below is worked out from kPings, so changing a value here changes both the recording
// and the figures.
constexpr int kBeams = 256, kSamples = 107;
constexpr int kPings = 2000;

// Size in bytes of one exported file. BM_Export sets it after its loop; BM_PlainWrite and main
// read it, so the export has to run before the plain write.
double g_exportBytes = 0.0;

// Builds one ping with a point per beam. Sample numbers cycle through 50 to 89, and angles run
// from -1.1 rad to -1.1 + 0.0086 * 255 = 1.093 rad.
std::shared_ptr<BathyPoints> Bathy(int ping, double t) {
    auto b = std::make_shared<BathyPoints>();
    // The header is zeroed first so that the fields not set below hold zero in the recording.
    std::memset(&b->GetHeader(), 0, sizeof(BathyHeader));
    b->GetHeader().ping_number = ping;
    b->GetHeader().receive_time = t;
    b->GetHeader().ping_time = t - 0.01;
    b->GetHeader().sample_rate = 20000.0f;
    for (int i = 0; i < kBeams; ++i)
        b->AddPoint(BathyPoint{std::uint32_t(50 + i % 40), -1.1f + 0.0086f * float(i), 0.0f, 0.0f, 0, 3, 0});
    return b;
}

// The folder is made on the first call and removed when the static is destroyed at program exit,
// so the recording outlives the single benchmarks that share it.
QTemporaryDir& Area() {
    static QTemporaryDir dir;
    return dir;
}

// Writes the recording on the first call and returns the same path afterwards. Both callers ask
// for it before their timed loop, so the writing is not measured.
QString Session() {
    static QString path;
    if (path.isEmpty()) {
        path = Area().filePath("session");
        QDir().mkpath(path + "/0");
        ZelkFile_V7 f;
        f.Create((path + "/0/sonarFile.zqm").toStdString());
        for (int i = 0; i < kPings; ++i) {
            // Bathymetry and scan of a ping share number and time. Ping 1 is at 1700000000.0 and
            // ping 2000 at 99.95 s later.
            const double t = 1700000000.0 + 0.05 * i;
            f.WriteBathy(*Bathy(i + 1, t));
            f.WriteScan(*SyntheticScan(kBeams, kSamples, i + 1, t));
        }
        // The stop frames are inclusive: 2000 pings give frames 0 to 1999.
        SegmentInfo s;
        s.absoluteStartBathy = 0;
        s.absoluteStopBathy = kPings - 1;
        s.absoluteStartScan = 0;
        s.absoluteStopScan = kPings - 1;
        f.WriteSegment(0, s);
        SonarSetup setup;
        setup.SetSoundVelocity(1500.0f);
        setup.SetStartRange(0.5);
        setup.SetStopRange(30.0);
        f.WriteSonarSetup(0, &setup);
        f.Close();
    }
    return path;
}

void BM_BareFrameRead(benchmark::State& state) {
    RecordedSession session;
    session.OpenRecording(Session());
    for (auto _ : state) {
        // Absolute frames count from 0, whereas the ping numbers in the headers count from 1.
        for (unsigned frame = 0; frame < unsigned(kPings); ++frame) {
            benchmark::DoNotOptimize(session.GetBathyAtAbsoluteFrame(frame));
            benchmark::DoNotOptimize(session.GetRecordedScanAtAbsoluteFrame(frame));
        }
    }
    state.SetItemsProcessed(state.iterations() * kPings);
}

// Opens the recording once outside the timing, then times a whole export per iteration, including
// making the exporter.
void BM_Export(benchmark::State& state) {
    auto machine = std::make_shared<RecordedDataMachine>();
    machine->OpenRecording(Session());
    const QString out = Area().filePath("export.s7k");
    for (auto _ : state) {
        S7kExporter exporter(machine);
        QEventLoop loop;
        // Connected before StartExport so that the end of the export can quit the loop. The status
        // with true is ignored.
        QObject::connect(&exporter, &S7kExporter::ExportStatus, &loop, [&](bool exporting) {
            if (!exporting)
                loop.quit();
        });
        // The range 1 to kPings matches the ping numbers that Session gave the first and last
        // ping.
        exporter.StartExport(out, 1, kPings, false);
        loop.exec();
    }
    machine->Cleanup();
    g_exportBytes = double(QFileInfo(out).size());
    state.SetItemsProcessed(state.iterations() * kPings);
    state.SetBytesProcessed(state.iterations() * int64_t(g_exportBytes));
}

void BM_PlainWrite(benchmark::State& state) {
    const std::string path = Area().filePath("plain.bin").toStdString();
    // Data goes out in blocks of 1 MiB with the remainder last: 2.5 MiB is written as 1, 1 and 0.5
    // MiB. The stream closes at the end of each iteration, so flushing its buffer is timed too.
    const std::vector<char> block(1 << 20, 'x');
    // Without an export size, as when a filter left BM_Export out, 1 MiB is written instead.
    const auto total = int64_t(g_exportBytes > 0 ? g_exportBytes : 1 << 20);
    for (auto _ : state) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        for (int64_t left = total; left > 0; left -= int64_t(block.size()))
            f.write(block.data(), std::streamsize(std::min<int64_t>(left, int64_t(block.size()))));
    }
    state.SetBytesProcessed(state.iterations() * total);
}

}  // namespace

int main(int argc, char** argv) {
    // The machine saves its playback state when it ends: a settings folder of its own.
    if (!EnterPrivateHome("s7k_export_bench", argv))
        return 1;
    // The playback graph's leakage node listens on its fixed alarm port.
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    benchmark::Initialize(&argc, argv);
    // Benchmarks run in the order they are registered, which gives PlainWrite the export's size.
    // Real time is used because the main thread can sleep in the event loop during an export,
    // which its CPU time would not show.
    benchmark::RegisterBenchmark("BareFrameRead", BM_BareFrameRead)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    benchmark::RegisterBenchmark("S7kExport", BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    benchmark::RegisterBenchmark("PlainWrite", BM_PlainWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Median milliseconds per run.
    const double read = reporter.RealSeconds("BareFrameRead") * 1e3;
    const double exported = reporter.RealSeconds("S7kExport") * 1e3;
    const double write = reporter.RealSeconds("PlainWrite") * 1e3;
    // All three times are divisors or parts of a ratio, so nothing is printed unless each is above
    // zero.
    if (read > 0 && exported > 0 && write > 0) {
        const double mb = g_exportBytes / 1.0e6;
        std::printf("7k export:        %.0f pings/s, %.1f MB/s written\n", kPings * 1000.0 / exported, mb * 1000.0 / exported);
        std::printf("bare frame read:  %.0f pings/s\n", kPings * 1000.0 / read);
        std::printf("plain file write: %.1f MB/s\n", mb * 1000.0 / write);
        std::printf("export / bare read time: %.2f, export / plain write time: %.2f\n", exported / read,
                    exported / write);
        // Sets the export against its two bare parts together: 3000 ms against 1000 ms of reading
        // plus 500 ms of writing is a ratio of 2.00.
        std::printf("7k export %.1f ms, bare frame read + plain write of the same bytes %.1f ms: ratio %.2f\n",
                    exported, read + write, exported / (read + write));
    }
    // The settings folder made before the exec above goes with the run.
    const QString home = QString::fromLocal8Bit(std::getenv("HOME"));
    // The prefix check keeps a HOME that is not this benchmark's own folder from being deleted.
    if (home.startsWith(QStringLiteral("/tmp/s7k_export_bench.")))
        QDir(home).removeRecursively();
    return 0;
}
