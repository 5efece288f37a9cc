// The live machine of one head on kestro at its top ping rate (60 Hz), with the whole live graph
// and the recorder running, beside the bare decoder fed the same bytes in the same run: CPU time
// per ping and the latency from the link's read to the presenter's product (p50/p99: from the
// oldest water-column read not yet shown to the next product; reads the presenter skips are
// counted as drops). Run with the display only, with the tilt follow (whose head commands share
// the machine thread with the decoder) and with every chain on (motion and leakage detection,
// sidescan, 7k server). Also prints the CPU time per ping of each thread by name (the switchers'
// threads, the presenter, the recorder's writer, ...). Runs in a private network namespace and,
// like a test program, in a private home.

#include "Engine/Communicator.h"
#include "Engine/SonarDataParser.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordingInfo.h"
#include "bench/support/BenchSmoke.h"
#include "bench/support/BenchTiming.h"
#include "imaging/ImagePresenter.h"
#include "machines/Builder.h"
#include "machines/SonarBuilder.h"
#include "machines/SonarDataMachine.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/ZELKPacket.h"
#include "services/MetaTypes.h"
#include "services/SettingsStore.h"
#include "support/PrivateNetwork.h"

#include "bench/support/CounterReporter.h"
#include "bench/support/ThreadTimes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace {

// Runs three live measurements and then one decoder-only measurement, and prints the ratio of
// their CPU costs per ping. RunMachine starts a simulator process, connects a machine to it, hooks
// counters and timestamps into its graph, lets it warm up and then measures a fixed window. During
// the warm-up it also fills the global byte buffers, which BM_BareDecoder later replays, so a live
// run has to come first. The per-ping results are gathered in g_values under each benchmark's full
// name, and main looks them up there.
std::map<std::string, double> g_values;
QString g_kestro;
QByteArray g_waterBytes, g_bathyBytes;
// Caps for the replay buffers. The size is tested before a chunk is appended, so a buffer can end
// up larger than its cap by part of the last chunk.
const int kKeptWaterBytes = SmokeOr(64, 4) * 1024 * 1024, kKeptBathyBytes = SmokeOr(16, 1) * 1024 * 1024;

// User plus system time of all threads of this process. The simulator is a child process, so its
// work is not included.
double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time of the calling thread alone, so the work to be measured has to run on the caller's
// thread.
double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A monotonic clock shared by all threads: a time taken on the reading thread can be subtracted
// from one taken where the presenter emits.
double NowSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Waits while running the event loop in slices of about 5 ms, so queued signals and process output
// are still delivered. The condition is tested between slices. The function returns when the
// condition holds or the time is up and does not tell which; without a condition it waits the full
// time.
void Spin(int ms, const std::function<bool()>& until = {}) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(until && until())) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Counts the water-column scans the decoder hands on.
class ScanCounter : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        if (packet && packet->GetType() == 0) ++scans;
    }
    void ProcessScanEntry(const SCAN_PACKET&) override { ++scans; }
    // Atomic because RunMachine reads it from its own thread while the graph is still counting.
    std::atomic<int> scans{0};
};

enum class Run { Display, TiltFollow, EveryChain };

const char* RunName(Run run) {
    switch (run) {
        case Run::TiltFollow: return "live machine with tilt follow";
        case Run::EveryChain: return "live machine, every chain on";
        default: return "live machine";
    }
}

// One iteration is a complete life cycle: simulator up, machine connected, warm-up, measured
// window, teardown.
void RunMachine(benchmark::State& state, Run run) {
    const int seconds = SmokeOr(5, 1);
    for (auto _ : state) {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath("sim/mnt");
        QProcess kestro;
        kestro.setWorkingDirectory(dir.path());
        kestro.setProcessChannelMode(QProcess::MergedChannels);
        kestro.start(g_kestro, {"-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#1234", "-N",
                                "62810-1-b", "-F", "60"});
        QByteArray out;
        Spin(20000, [&] {
            // The output is accumulated because the awaited text may arrive split over two reads.
            out += kestro.readAll();
            return out.contains("Starting periodic household process");
        });
        auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
        // Part number and serial match the ones given to the simulator on its command line.
        head->SetValue(SonarInfo::PartNumber, "62810-1-b");
        head->SetValue(SonarInfo::Serial, "1234");
        SettingsPtr factory = OpenSonarKindFactorySettings(head->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "");
        factory->setValue("Firmware/expected_fpga", "");
        factory->sync();
        SettingsPtr sonar = OpenSonarSettings(head->GetSonarId(), true);
        sonar->setValue("Config/trigger_mode", 0);
        // The same rate as the simulator's -F argument. A 5 s window at 60 Hz should therefore
        // give about 300 pings.
        sonar->setValue("Config/ping_rate", 60);
        sonar->sync();

        auto machine = std::make_shared<SonarDataMachine>(head, nullptr);
        std::atomic<int> connected{0};
        QObject context;
        // With context living on this thread, a signal emitted from another thread is queued here,
        // and only the event loop inside Spin delivers it.
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [&](std::shared_ptr<SonarDataMachine>) { ++connected; });
        machine->ConnectToHost();
        Spin(20000, [&] { return connected > 0; });

        auto* builder = dynamic_cast<SonarBuilder*>(machine->GetBuilder());
        ScanCounter counter;
        builder->GetSourceNode()->AddOutput(&counter);
        // Guards reads, latencies, drops, capture and both byte buffers, which the direct
        // callbacks below touch on whichever thread emits the signal.
        QMutex mutex;
        std::deque<double> reads;
        std::atomic<int> chunks{0};
        std::vector<double> latencies;
        int drops = 0;
        bool capture = true;
        g_waterBytes.clear();
        g_bathyBytes.clear();
        g_waterBytes.reserve(kKeptWaterBytes);
        g_bathyBytes.reserve(kKeptBathyBytes);
        Communicator* link = machine->GetSonarCommunication()->GetCommunicator();
        // The connection is direct so that the timestamp is taken at the moment of the read; a
        // queued call would add this thread's event loop delay to the latency.
        QObject::connect(link, &Communicator::SonarWaterData, link, [&](const QByteArray& d) {
            QMutexLocker lock(&mutex);
            reads.push_back(NowSeconds());
            ++chunks;
            if (capture && g_waterBytes.size() < kKeptWaterBytes) g_waterBytes += d;
        }, Qt::DirectConnection);
        QObject::connect(link, &Communicator::SonarBathyData, link, [&](const QByteArray& d) {
            QMutexLocker lock(&mutex);
            if (capture && g_bathyBytes.size() < kKeptBathyBytes) g_bathyBytes += d;
        }, Qt::DirectConnection);
        QObject::connect(builder->GetImagePresenter(), &ImagePresenter::WCReady, &context, [&] {
            const double now = NowSeconds();
            QMutexLocker lock(&mutex);
            // A product with no new read since the previous one gives no latency sample.
            if (reads.empty()) return;
            // Example: reads at 10, 12 and 15 ms followed by a product at 20 ms give one latency
            // of 10 ms and two drops, and the list starts empty again.
            latencies.push_back(now - reads.front());
            drops += int(reads.size()) - 1;
            reads.clear();
        }, Qt::DirectConnection);

        QTemporaryDir recordings;
        builder->GetImageRecorder()->StartRecording({machine->GetSonarStateManager()->GetSonarSetup()},
                                                    RecordingInfo(std::filesystem::path(recordings.filePath("session").toStdString())));
        if (run == Run::TiltFollow) machine->RollCompensate(true);
        if (run == Run::EveryChain) {
            // Motion and leakage detection, the sidescan and the 7k server beside the display.
            machine->EnableLeakageDetection(true);
            machine->EnableMotionDetection(true);
            machine->SetDisplaySideScan(true);
            machine->S7kServerOn(true);
        }
        // Display and playing are switched on only after the hooks, the recorder and the optional
        // chains are set up.
        machine->SetDisplayWaterColumn(true);
        machine->StartPlaying();
        // The bytes for the bare decoder are kept while the machine warms up (the copy and the
        // growing buffer would otherwise count as the reading thread's time).
        Spin(SmokeOr(1000, 200));
        // Waits up to 4 s more for the water buffer to become half full, so that the bare decoder
        // has enough pings to average over.
        Spin(4000, [&] {
            QMutexLocker lock(&mutex);
            return g_waterBytes.size() >= kKeptWaterBytes / 2;
        });
        // Baselines for the window. The counters keep running from the warm-up, so the results are
        // differences from these values.
        const int scans0 = counter.scans;
        const double cpu0 = ProcessCpuSeconds();
        const std::map<long, ThreadTime> threads0 = ThreadTimes();
        {
            QMutexLocker lock(&mutex);
            latencies.clear();
            drops = 0;
            // From here on the callbacks stop copying bytes, which keeps that cost out of the
            // measured window.
            capture = false;
        }
        Spin(seconds * 1000);
        // Taken first after the window, so that formatting the thread table is not charged to the
        // pings.
        const double cpu = ProcessCpuSeconds() - cpu0;
        const int scans = counter.scans - scans0;
        std::fputs(FormatThreadTimes(RunName(run), threads0, ThreadTimes(), scans).c_str(), stdout);
        builder->GetImageRecorder()->StopRecording(false);
        machine->StopPlaying();
        // The counter is a local destroyed before the machine, so the graph must let go of its
        // pointer first.
        builder->GetSourceNode()->RemoveOutput(&counter);
        machine->Cleanup();
        kestro.kill();
        // The process has to be gone before its QProcess and its temporary working folder are
        // destroyed.
        kestro.waitForFinished();

        // The benchmarks use manual time, so the reported time is the window alone, without
        // startup, warm-up and teardown.
        state.SetIterationTime(seconds);
        state.counters["pings"] = scans;
        // Example: 1.5 s of CPU over 300 pings is 5000 us per ping. With no scans the value is 0
        // rather than a division by zero.
        state.counters["cpu_us_per_ping"] = scans > 0 ? cpu / scans * 1e6 : 0.0;
        QMutexLocker lock(&mutex);
        state.counters["latency_p50_ms"] = Percentile(latencies, 0.5) * 1e3;
        state.counters["latency_p99_ms"] = Percentile(latencies, 0.99) * 1e3;
        state.counters["presenter_drops"] = drops;
        state.counters["wc_reads"] = chunks.load();
    }
}

void BM_LiveMachine(benchmark::State& state) { RunMachine(state, Run::Display); }
void BM_LiveMachineTiltFollow(benchmark::State& state) { RunMachine(state, Run::TiltFollow); }
void BM_LiveMachineEveryChain(benchmark::State& state) { RunMachine(state, Run::EveryChain); }

// The decoder alone on the bytes the machine read.
void BM_BareDecoder(benchmark::State& state) {
    for (auto _ : state) {
        // A new parser for each iteration, so no decoding state carries over from the previous
        // replay.
        SonarDataParser parser(0, 0);
        ScanCounter counter;
        parser.AddOutput(&counter);
        const double cpu0 = ThreadCpuSeconds();
        parser.OnSonarBathyData(g_bathyBytes);
        // The chunks were joined while being kept, so the whole stream goes in as one call on this
        // thread, where ThreadCpuSeconds can see its cost.
        parser.OnSonarWaterData(g_waterBytes);
        const double cpu = ThreadCpuSeconds() - cpu0;
        const int scans = counter.scans;
        state.counters["pings"] = scans;
        state.counters["cpu_us_per_ping"] = scans > 0 ? cpu / scans * 1e6 : 0.0;
        parser.RemoveOutput(&counter);
    }
}

}  // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    RegisterSonarControlMetaTypes();
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    g_kestro = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
    // A missing namespace or simulator ends the program with exit code 0, so it counts as skipped
    // and not as failed.
    if (!netns || netns[0] != '1' || !QFile::exists(g_kestro)) {
        std::printf("live machine benchmark skipped: needs a private network namespace and kestro\n");
        return 0;
    }
    benchmark::RegisterBenchmark("LiveMachine/kestro60", BM_LiveMachine)->Iterations(1)->UseManualTime();
    benchmark::RegisterBenchmark("LiveMachine/kestro60/tilt_follow", BM_LiveMachineTiltFollow)
        ->Iterations(1)
        ->UseManualTime();
    benchmark::RegisterBenchmark("LiveMachine/kestro60/every_chain", BM_LiveMachineEveryChain)
        ->Iterations(1)
        ->UseManualTime();
    // Registered last because it decodes what the latest live run left in the buffers. If a filter
    // selects it alone, the buffers are empty and it reports 0.
    benchmark::RegisterBenchmark("BareDecoder/same_bytes", BM_BareDecoder)->Iterations(1);
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("cpu_us_per_ping", g_values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The keys contain the suffixes the library adds for Iterations and UseManualTime, so changing
    // those settings above means changing these strings too. A missing entry reads as 0, and then
    // no ratio is printed.
    const double bare = g_values["BareDecoder/same_bytes/iterations:1"];
    for (const char* name : {"LiveMachine/kestro60/iterations:1/manual_time",
                             "LiveMachine/kestro60/tilt_follow/iterations:1/manual_time",
                             "LiveMachine/kestro60/every_chain/iterations:1/manual_time"}) {
        if (!g_values.count(name))
            continue;  // filtered out
        const double machine = g_values[name];
        if (bare > 0)
            std::printf("%s: %.1f us CPU per ping, bare decoder %.1f us, ratio %.2f\n", name, machine, bare,
                        machine / bare);
    }
    return 0;
}
