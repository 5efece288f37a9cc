// One head's whole live graph (motion and leakage detection on, the 7k filter passing all) fed
// with a water column of 512 beams x 1024 samples x 2 bytes, a bathymetry ping of 512 points and
// a sidescan line per ping, through the real decoder. Before each ping the feeder waits until
// every thread switcher has room for it, so nothing is dropped. Counts pings at the end of each
// chain (ahead of the presenters' rate limits) and compares with the decoder alone feeding a
// counting sink with the same bytes.

#include "Engine/PacketBuilder.h"
#include "Engine/SonarDataParser.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "imaging/LeakageDetectionNode.h"
#include "machines/IProcessingBranch.h"
#include "machines/SonarBuilder.h"
#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "services/MetaTypes.h"
#include "support/PrivateNetwork.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/CounterReporter.h"
#include "bench/support/ThreadTimes.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <thread>

namespace {

using namespace test_packets;

constexpr int kBeams = 512;
constexpr int kSamples = 1024;
constexpr int kBathyPoints = 512;
constexpr int kSideScanSamples = 4096;
constexpr double kTargetRate = 60.0;
// What each chain end hands on once per ping.
constexpr int kMotionType = SonarScanType;
constexpr int kSideScanType = SideScan32fType;
constexpr int kProcessingType = SonarScanType;
constexpr int k7kType = SonarScanType;

std::map<std::string, double> g_rates;
std::string g_threadLines;  // the last whole-graph run's CPU time by thread

QByteArray Bytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())); }

struct PingBytes {
    QByteArray waterColumn, bathy, sideScan;
};

PingBytes MakePing(uint32_t ping) {
    PingBytes bytes;
    std::vector<uint8_t> samples(size_t(kBeams) * kSamples * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint8_t((i * 2654435761u) >> 24);
    std::vector<float> angles(kBeams);
    for (int b = 0; b < kBeams; ++b)
        angles[size_t(b)] = -1.1f + 2.2f * float(b) / float(kBeams - 1);
    bytes.waterColumn = Bytes(WaterColumn(Ping(kBeams, kSamples, ping), samples, angles));
    std::vector<BathyPoint> points(kBathyPoints);
    for (int i = 0; i < kBathyPoints; ++i)
        points[size_t(i)] = BathyPoint{uint32_t(600 + i % 50), -1.1f + 2.2f * float(i) / float(kBathyPoints - 1), 0.f, 100.f, 0, 3, 0};
    bytes.bathy = Bytes(Bathy(ping, points));
    bytes.sideScan = Bytes(test_packets::SideScanPacket(Ping(2, kSideScanSamples, ping), std::vector<uint8_t>(2 * kSideScanSamples * 2, 40)));
    return bytes;
}

// Counts the packets of the types it is told to count.
class Counter : public ProcessPacketNodeBase {
public:
    explicit Counter(std::vector<int> types = {}) : m_types(std::move(types)) {}
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        const int type = packet->GetType();
        if (m_types.empty() || std::find(m_types.begin(), m_types.end(), type) != m_types.end()) {
            last.store(std::chrono::steady_clock::now().time_since_epoch().count());
            ++count;
        }
    }
    std::atomic<long> count{0};
    std::atomic<std::chrono::steady_clock::rep> last{0};  // when the latest counted packet arrived

private:
    std::vector<int> m_types;
};

class CounterBranch : public IProcessingBranch {
public:
    CounterBranch(std::string target, std::vector<int> types) : counter(std::move(types)), m_target(std::move(target)) {}
    BranchAttachment GetAttachment() override { return {&counter, "Count" + m_target, m_target}; }
    Counter counter;

private:
    std::string m_target;
};

// The decoder drops a ping number equal to the current one or just below it; two pings whose
// numbers lie far apart pass in turn.
struct PingPair {
    PingPair() : pings{MakePing(1), MakePing(100)} {}
    const PingBytes& Next() { return pings[next++ & 1]; }
    PingBytes pings[2];
    unsigned next = 0;
};

void FeedPing(SonarDataParser& parser, const PingBytes& ping) {
    parser.OnSonarWaterData(ping.waterColumn);
    parser.OnSonarBathyData(ping.bathy);
    parser.OnSideScanData(ping.sideScan);
}

void BM_ParserAlone(benchmark::State& state) {
    PingPair pings;
    SonarDataParser parser(11, 0);
    Counter sink({SonarScanType});
    parser.AddOutput(&sink);
    for (auto _ : state)
        FeedPing(parser, pings.Next());
    state.counters["pings/s"] = benchmark::Counter(double(sink.count), benchmark::Counter::kIsRate);
}

struct Room {
    ThreadSwitcherNode* switcher;
    size_t perPing;
};

// Waits until every switcher can take one more ping without going over its limit. The feeder
// sleeps between looks: spinning would take a core from the chains it waits for.
void WaitForRoom(const std::vector<Room>& rooms) {
    for (const Room& room : rooms)
        while (room.switcher->QueuedCount() + room.perPing > size_t(room.switcher->GetQueueLimit()))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
}

bool WaitForCount(const Counter& counter, long count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (counter.count.load() < count)
        if (std::chrono::steady_clock::now() > until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    return true;
}

void BM_WholeGraph(benchmark::State& state) {
    PingPair pings;
    SonarBuilder builder(11, 0);
    builder.CreateNodes();
    builder.ConnectNodes();
    builder.EnableMotionDetection(true);
    builder.GetLeakageDetectionNode()->EnableLeakageDetection(true);
    builder.GetS7kTrafficFilter()->SetPassAll(true);
    // The presenter out of the shared rate: every scan is made into a wedge image (the image
    // processor makes only the images a rate-limited presenter shows).
    builder.GetImagePresenter()->SetCounted(false);

    // Chain ends, ahead of the rate limits: motion (behind the leakage node), sidescan (the lines
    // entering the sidescan node, which renders at most once per frame), processing (behind the
    // image processor) and 7k (behind the node ahead of the 7k server).
    struct End {
        const char* chain;
        std::unique_ptr<CounterBranch> branch;
    };
    std::vector<End> ends;
    ends.push_back({"motion", std::make_unique<CounterBranch>("LeakageDetectionNode", std::vector<int>{kMotionType})});
    ends.push_back({"sidescan", std::make_unique<CounterBranch>("SSGain", std::vector<int>{kSideScanType})});
    ends.push_back({"processing", std::make_unique<CounterBranch>("ImageProcessor", std::vector<int>{kProcessingType})});
    ends.push_back({"7k", std::make_unique<CounterBranch>("S7kINSNode", std::vector<int>{k7kType})});
    for (End& end : ends)
        builder.ConnectExternalBranch(end.branch.get());

    const std::vector<Room> rooms = {{builder.GetS7kThreadSwitcher(), 3},
                                     {builder.GetSideScanThreadSwitcher(), 1},
                                     {dynamic_cast<ThreadSwitcherNode*>(builder.GetNode("ProcessingThreadSwitcher")), 2},
                                     {dynamic_cast<ThreadSwitcherNode*>(builder.GetNode("MotionThreadSwitcher")), 1}};

    SonarDataParser& parser = *builder.GetSonarDataParser();
    parser.OnSonarSetupChanged(std::make_shared<SonarSetup>(), 0);
    auto display = std::make_shared<SystemState>();
    display->SetDisplayWaterColumn(true);
    display->SetDisplaySideScan(true);
    parser.OnSystemStateChanged(display, traffic_bits::kStateDisplayWaterColumn | traffic_bits::kStateDisplaySideScan);

    long fed = 0;
    const std::map<long, ThreadTime> threads0 = ThreadTimes();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        WaitForRoom(rooms);
        FeedPing(parser, pings.Next());
        ++fed;
    }
    bool complete = true;
    for (End& end : ends)
        complete = WaitForCount(end.branch->counter, fed) && complete;
    if (!complete)
        state.SkipWithError("a chain end did not see every ping");
    // Each chain's rate runs from the start to its own last ping; the slowest is the graph's.
    double slowest = 0;
    for (End& end : ends) {
        const auto last = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(end.branch->counter.last.load()));
        const double chainSeconds = std::chrono::duration<double>(last - start).count();
        const double rate = chainSeconds > 0 ? double(end.branch->counter.count.load()) / chainSeconds : 0.0;
        state.counters[std::string(end.chain) + " pings/s"] = rate;
        slowest = slowest == 0 ? rate : std::min(slowest, rate);
    }
    state.counters["pings/s"] = slowest;
    g_threadLines = FormatThreadTimes("whole live graph", threads0, ThreadTimes(), fed);

    builder.GetImageRecorder()->Shutdown();
    builder.Stop();
}

BENCHMARK(BM_ParserAlone)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001))->UseRealTime();
BENCHMARK(BM_WholeGraph)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(3.0, 0.001))->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    EnterPrivateNetwork(argc, argv);  // every leakage node listens on its alarm port
    QCoreApplication app(argc, argv);
    RegisterMetaTypes();
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("pings/s", g_rates);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double parser = 0, graph = 0;
    for (const auto& rate : g_rates) {
        if (rate.first.rfind("BM_ParserAlone", 0) == 0)
            parser = rate.second;
        if (rate.first.rfind("BM_WholeGraph", 0) == 0)
            graph = rate.second;
    }
    std::fputs(g_threadLines.c_str(), stdout);
    if (parser > 0 && graph > 0)
        std::printf("whole live graph %.1f pings/s at its slowest chain end (%.1fx the %.0f pings/s target), "
                    "decoder alone %.1f pings/s: the graph takes %.1fx the decoder's time\n",
                    graph, graph / kTargetRate, kTargetRate, parser, parser / graph);
    return 0;
}
