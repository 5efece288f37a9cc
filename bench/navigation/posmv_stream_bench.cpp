// POS MV data-port parsing: ExtractPackets over a 50 MB synthetic stream (groups 1, 102, 111
// and 2 at 50 Hz, group 3 at 1 Hz) fed in datagram-sized chunks, clean and with 1 % of the bytes
// corrupted; beside a bare scan of the same bytes for "$GRP" with the 16-bit sum, in the same
// run. Prints MB/s of both and their ratio; the corrupt stream's rate shows that resynchronising
// stays linear.
#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/PosMvGroups.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kStreamSize = 50u * 1000 * 1000;
constexpr std::size_t kChunk = 1400;  // one datagram

const std::string& Stream(bool corrupt) {
    static std::string streams[2];
    std::string& s = streams[corrupt];
    if (!s.empty()) return s;
    double t = 1000.0;
    for (int cycle = 0; s.size() < kStreamSize; ++cycle) {
        if (cycle % 50 == 0) s += posmv::Gnss(2300, 18);  // the GNSS status, once a second
        s += posmv::Vessel(t, 59.5);
        s += posmv::Sensor(t, 59.5);
        s += posmv::Heave(t, 0.5f);
        s += posmv::Accuracy(t, 0.1f);
        t += 0.01;
    }
    if (corrupt) {
        std::uint32_t x = 12345;
        for (std::size_t i = 0; i < s.size() / 100; ++i) {
            x = x * 1664525u + 1013904223u;
            const std::size_t at = std::size_t(x) % s.size();
            s[at] = char(s[at] ^ char(1 + (x >> 24) % 255));
        }
    }
    return s;
}


void BM_ExtractPackets(benchmark::State& state) {
    const bool corrupt = state.range(0) != 0;
    const std::string& s = Stream(corrupt);
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        ApplanixDataParserUtil parser;
        std::size_t records = 0;
        for (std::size_t at = 0; at < s.size(); at += kChunk) {
            parser.AddData(s.data() + at, int(std::min(kChunk, s.size() - at)));
            records += parser.ExtractPackets().size();
        }
        benchmark::DoNotOptimize(records);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        state.counters["records"] = double(records);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// The bare operation: find each "$GRP", sum the frame's words, skip the frame when it sums to
// zero, else move past the marker.
void BM_BareScan(benchmark::State& state) {
    const bool corrupt = state.range(0) != 0;
    const std::string& s = Stream(corrupt);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(s.data());
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        std::size_t frames = 0;
        std::size_t at = s.find("$GRP");
        while (at != std::string::npos && at + 8 <= s.size()) {
            std::uint16_t count;
            std::memcpy(&count, bytes + at + 6, 2);
            const std::size_t length = std::size_t(count) + 8;
            if (at + length <= s.size() && ApplanixFrame::Sum16(bytes + at, length) == 0) {
                ++frames;
                at += length;
            } else {
                at += 4;
            }
            at = s.find("$GRP", at);
        }
        benchmark::DoNotOptimize(frames);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        state.counters["frames"] = double(frames);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_ExtractPackets)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareScan)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The parse path logs every dropped frame; only its cost, not an appender's, is measured.
    for (const char* c : {"ApplanixDataParserUtil", "PositionDataParserUtil"})
        log4cpp::Category::getInstance(c).setPriority(log4cpp::Priority::ERROR);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* names[2] = {"clean", "1 % corrupt"};
    for (int c = 1; c >= 0; --c) {
        const std::string arg = "/" + std::to_string(c);
        const double parserSeconds = reporter.RealSeconds("BM_ExtractPackets" + arg);
        const double scanSeconds = reporter.RealSeconds("BM_BareScan" + arg);
        if (parserSeconds <= 0 || scanSeconds <= 0) continue;
        const double mb = double(Stream(c).size()) / 1e6;
        std::printf("%-12s ExtractPackets %7.0f MB/s (%.0f records) | bare $GRP scan %7.0f MB/s (%.0f frames) | "
                    "parser/scan time ratio %.2f\n",
                    names[c], mb / parserSeconds, reporter.Counter("BM_ExtractPackets" + arg, "records"),
                    mb / scanSeconds, reporter.Counter("BM_BareScan" + arg, "frames"), parserSeconds / scanSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
