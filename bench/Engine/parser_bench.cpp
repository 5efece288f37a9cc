// SonarDataParser throughput: water-column, sidescan, snippet and bathymetry streams of head-sized
// packets, fed in 64 KiB chunks, decoded into node packets and sent to one output; beside a plain
// memcpy of the same bytes in the same run. Prints MB/s, pings/s and the ratio to memcpy, and
// the margin over the fastest head's data rate.
#include "Engine/PacketBuilder.h"
#include "Engine/SonarDataParser.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The values serve as benchmark arguments, as indexes into kNames and as keys of the stream cache,
// so the order here and the order of the names must stay the same. BM_Parser/0 is WaterColumn, and
// KindCount has to stay last.
enum Kind { WaterColumn, SideScan, Snippets, Bathy, KindCount };
const char* const kNames[KindCount] = {"water column 512x1024x2", "sidescan 2x8192x2", "snippets 512x128x2",
                                       "bathymetry 4096 points"};
constexpr int kPings = 48;

// Builds one complete packet of the given kind. Sample contents are cheap patterns; what matters
// for the throughput is that the array sizes agree with the dimensions given to Ping.
std::vector<uint8_t> Packet(Kind kind, uint32_t ping) {
    using namespace test_packets;
    switch (kind) {
    case WaterColumn: {
        std::vector<uint8_t> samples(size_t(512) * 1024 * 2);
        // The cast keeps the low byte, so the pattern wraps: i = 37 in ping 1 gives 260, stored as
        // 4.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + ping);
        return test_packets::WaterColumn(Ping(512, 1024, ping, 2), samples, std::vector<float>(512, 0.f));
    }
    case SideScan:
        return test_packets::SideScanPacket(Ping(2, 8192, ping, 2), std::vector<uint8_t>(size_t(2) * 8192 * 2, uint8_t(ping)));
    case Snippets: {
        std::vector<int16_t> starts(512);
        for (size_t b = 0; b < starts.size(); ++b) starts[b] = int16_t(100 + b);
        return test_packets::Snippets(Ping(512, 128, ping, 2), std::vector<uint8_t>(size_t(512) * 128 * 2, 3),
                                      std::vector<float>(512, 0.f), starts, std::vector<uint16_t>(512, 160));
    }
    default: {
        std::vector<BathyPoint> pts(4096);
        for (size_t i = 0; i < pts.size(); ++i) pts[i] = BathyPoint{uint32_t(100 + i), 0.f, 0.f, 1.f, 0, 3, 0};
        return test_packets::Bathy(ping, pts);
    }
    }
}

// Builds the 48 packets of a kind on first use and keeps them, so the parser and memcpy runs read
// identical bytes. The returned reference stays valid when other kinds are added, because std::map
// does not move its elements. The cache has no lock and is meant for one thread.
const std::vector<uint8_t>& Stream(Kind kind) {
    static std::map<int, std::vector<uint8_t>> streams;
    auto& s = streams[kind];
    if (s.empty())
        for (uint32_t ping = 1; ping <= kPings; ++ping) {
            const auto p = Packet(kind, ping);
            s.insert(s.end(), p.begin(), p.end());
        }
    return s;
}

class Sink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override {
        // The count is compared with kPings after each pass; DoNotOptimize keeps the delivered
        // pointer in use for the optimizer.
        ++count;
        benchmark::DoNotOptimize(p.get());
    }
    size_t count = 0;
};

// Each kind has its own entry point in the parser, so a chunk must go to the one that matches its
// stream.
void Feed(SonarDataParser& parser, Kind kind, const QByteArray& chunk) {
    switch (kind) {
    case WaterColumn: parser.OnSonarWaterData(chunk); break;
    case SideScan: parser.OnSideScanData(chunk); break;
    case Snippets: parser.OnSonarSnippetData(chunk); break;
    default: parser.OnSonarBathyData(chunk); break;
    }
}

void BM_Parser(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const auto& s = Stream(kind);
    // The chunks as the socket would hand them over (made outside the timed part).
    std::vector<QByteArray> chunks;
    // Cuts at fixed 65536-byte steps regardless of packet borders, so one water-column packet,
    // with 1048576 sample bytes, spans at least 16 chunks. The last chunk takes the remainder:
    // 150000 bytes would give 65536, 65536 and 18928.
    for (size_t at = 0; at < s.size(); at += 64 << 10)
        chunks.emplace_back(reinterpret_cast<const char*>(s.data() + at), int(std::min(s.size() - at, size_t(64) << 10)));
    for (auto _ : state) {
        // A new parser and sink for each pass leave no partial packet or count from the pass
        // before. Their construction lies ahead of the clock start and is not in the reported
        // time.
        SonarDataParser parser(1, 0);
        Sink sink;
        parser.AddOutput(&sink);
        const auto t = std::chrono::steady_clock::now();
        for (const QByteArray& c : chunks) Feed(parser, kind, c);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        // Checked right after the last chunk, so all 48 packets must have reached the sink by the
        // time Feed returns. A surplus fails the run as well.
        if (sink.count != size_t(kPings)) state.SkipWithError("parser lost packets");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
    state.SetItemsProcessed(int64_t(state.iterations()) * kPings);
}

void BM_Memcpy(benchmark::State& state) {
    const Kind kind = Kind(state.range(0));
    const auto& s = Stream(kind);
    // The vector zeroes its memory here, so first-touch page faults fall outside the timed copy.
    std::vector<uint8_t> copy(s.size());
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        std::memcpy(copy.data(), s.data(), s.size());
        // Makes the compiler treat the copied bytes as read, so the memcpy cannot be dropped.
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// Manual time means the library reports what SetIterationTime was given, which leaves the setup
// inside the loop out.
BENCHMARK(BM_Parser)->DenseRange(0, KindCount - 1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Memcpy)->DenseRange(0, KindCount - 1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before the benchmarks run, so that log messages below ERROR do not add to the parser's
    // time.
    for (const char* c : {"ZELKDataParser", "SonarDataParser", "PerformanceReporter"})
        log4cpp::Category::getInstance(c).setPriority(log4cpp::Priority::ERROR);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The fastest head: water column 512 x 1024 x 2 bytes at 60 pings per second.
    const double headRate = double(Packet(WaterColumn, 1).size()) * 60.0 / 1e6;
    // These stay 0 when the water-column kind yields no result, and the closing summary is then
    // skipped.
    double wcParser = 0, wcMemcpy = 0;
    for (int k = 0; k < KindCount; ++k) {
        // Median seconds of one pass over the kind's stream.
        const double parser = reporter.RealSeconds("BM_Parser/" + std::to_string(k));
        const double copy = reporter.RealSeconds("BM_Memcpy/" + std::to_string(k));
        // A kind without a positive time for both benchmarks is left out, which also keeps the
        // divisions below finite.
        if (parser <= 0 || copy <= 0) continue;
        // Decimal megabytes, as in headRate. The water-column stream holds at least 48 x 1048576
        // bytes, about 50.3 MB, so a 10 ms pass would print roughly 5030 MB/s.
        const double mb = double(Stream(Kind(k)).size()) / 1e6;
        std::printf("%-26s parser %8.0f MB/s %9.0f pings/s | memcpy %8.0f MB/s | parser/memcpy time ratio %.2f\n",
                    kNames[k], mb / parser, double(kPings) / parser, mb / copy, parser / copy);
        if (k == WaterColumn) {
            wcParser = mb / parser;
            wcMemcpy = mb / copy;
        }
    }
    if (wcParser > 0)
        std::printf("water-column parser %.0f MB/s, memcpy %.0f MB/s, parser/memcpy time ratio %.2f; fastest head "
                    "%.0f MB/s: parser margin %.1fx (goal 20x)\n",
                    wcParser, wcMemcpy, wcMemcpy / wcParser, headRate, wcParser / headRate);
    benchmark::Shutdown();
    return 0;
}
