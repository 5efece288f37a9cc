// Stream-decoder throughput over water-column packets of about 1 MB, beside zlib's crc32
// over the same bytes. Prints both rates and the ratio decoder/CRC time. A second stream, a
// packet that fails its CRC followed by one that never completes, arrives in 97-byte chunks:
// its cost must stay proportional to the bytes, like the CRC over them.
#include "bench/support/MedianReporter.h"
#include "Engine/PacketBuilder.h"
#include "Engine/SonarPacketDecoder.h"
#include "model/SonarScan.h"

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>
#include <zlib.h>

#include <chrono>
#include <algorithm>
#include <cstdio>

namespace {

const std::vector<uint8_t>& Stream() {
    static const std::vector<uint8_t> stream = [] {
        std::vector<uint8_t> s;
        // 256 beams x 2048 samples x 2 bytes + angles: about 1 MB per packet.
        for (uint32_t ping = 1; ping <= 32; ++ping) {
            PingHeader h = test_packets::Ping(256, 2040, ping, 2);
            std::vector<uint8_t> samples(size_t(256) * 2040 * 2);
            for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 31 + ping);
            const auto p = test_packets::WaterColumn(h, samples, std::vector<float>(256, 0.f));
            s.insert(s.end(), p.begin(), p.end());
        }
        return s;
    }();
    return stream;
}

// A 1 MB water-column packet whose CRC is wrong, then a valid one whose last byte never comes.
const std::vector<uint8_t>& StalledStream() {
    static const std::vector<uint8_t> stream = [] {
        PingHeader h = test_packets::Ping(256, 2040, 1, 2);
        std::vector<uint8_t> samples(size_t(256) * 2040 * 2);
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 31 + 1);
        auto bad = test_packets::WaterColumn(h, samples, std::vector<float>(256, 0.f));
        bad[bad.size() / 2] ^= 0x01;
        h.ping_number = 2;
        auto open = test_packets::WaterColumn(h, samples, std::vector<float>(256, 0.f));
        open.pop_back();
        bad.insert(bad.end(), open.begin(), open.end());
        return bad;
    }();
    return stream;
}

// Bytes arrive as a socket delivers them (64 KiB at a time); the records of each call are
// handed on and released before the next one, as the parser does.
void BM_StreamDecoder(benchmark::State& state) {
    const auto& s = Stream();
    log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::ERROR);
    for (auto _ : state) {
        SonarPacketDecoder d;  // fresh ping-order state each pass
        size_t start = 0, arrived = 0, records = 0;
        const auto t = std::chrono::steady_clock::now();
        while (arrived < s.size()) {
            arrived = std::min(s.size(), arrived + (size_t(64) << 10));
            std::vector<std::shared_ptr<SonarScan>> out;
            size_t consumed = 0;
            d.SplitWaterColumn(out, s.data() + start, arrived - start, consumed);
            start += consumed;
            records += out.size();
            benchmark::DoNotOptimize(out);
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        if (records != 32) state.SkipWithError("decoder lost packets");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

// The stalled stream in 97-byte chunks, with the consumed bytes removed after each call.
void BM_StalledStreamIn97ByteChunks(benchmark::State& state) {
    const auto& s = StalledStream();
    log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::FATAL);
    for (auto _ : state) {
        SonarPacketDecoder d;
        size_t start = 0, arrived = 0, records = 0;
        const auto t = std::chrono::steady_clock::now();
        while (arrived < s.size()) {
            arrived = std::min(s.size(), arrived + 97);
            std::vector<std::shared_ptr<SonarScan>> out;
            size_t consumed = 0;
            d.SplitWaterColumn(out, s.data() + start, arrived - start, consumed);
            start += consumed;
            records += out.size();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        if (records != 0) state.SkipWithError("a record from an incomplete packet");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_ZlibCrc32StalledStream(benchmark::State& state) {
    const auto& s = StalledStream();
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        uLong crc = crc32(0L, s.data(), uInt(s.size()));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& s = Stream();
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        uLong crc = crc32(0L, s.data(), uInt(s.size()));
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count());
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.size()));
}

BENCHMARK(BM_StreamDecoder)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StalledStreamIn97ByteChunks)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32StalledStream)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Median seconds of one pass over each stream.
    const double decoder = reporter.RealSeconds("BM_StreamDecoder"), crc = reporter.RealSeconds("BM_ZlibCrc32");
    const double stalled = reporter.RealSeconds("BM_StalledStreamIn97ByteChunks");
    const double stalledCrc = reporter.RealSeconds("BM_ZlibCrc32StalledStream");
    const double mb = double(Stream().size()) / 1e6;
    if (stalled > 0 && stalledCrc > 0)
        std::printf("stalled stream in 97-byte chunks: decoder/crc time ratio %.2f\n", stalled / stalledCrc);
    if (decoder > 0 && crc > 0)
        std::printf("decoder %.0f MB/s, zlib crc32 %.0f MB/s, decoder/crc time ratio %.2f\n", mb / decoder, mb / crc,
                    decoder / crc);
    benchmark::Shutdown();
    return 0;
}
