// 7k record building and writing in MB/s of sample bytes: 7042 (512 beams x 5200 samples, with
// and without the cut behind the bottom; for two sinks, built apart and shared), 7018, and WriteFragmented of a 2.7 MB record into a
// null sink, beside cv::transpose of the same 16-bit matrix and a memcpy of the same bytes.
// The ratios to the baselines are printed at the end.

#include "Export/S7kRecord.h"
#include "Export/S7kSampleRecords.h"
#include "Export/S7kStreams.h"
#include "model/BathyPoints.h"
#include "model/SonarScan.h"

#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>

using namespace S7kDataDefinitions;

namespace {

constexpr int kBeams = 512;
constexpr int kSamples = 5200;
constexpr double kBytes = double(kBeams) * kSamples * 2;
std::map<std::string, double> g_rate;

class NullSink : public AbstractS7kStream {
public:
    unsigned Write(const char* data, unsigned size) override
    {
        benchmark::DoNotOptimize(data);
        return size;
    }
    void Flush() override {}
};

const SonarScan& Scan()
{
    static const SonarScan scan = [] {
        SonarScanHeader h{};
        h.ping.sound_velocity = 1500.0f;
        h.ping.sample_rate = 19531.25f;
        h.ping.beam_count = kBeams;
        h.ping.sample_count = kSamples;
        h.ping.sample_format = 3;
        h.ping.tx_frequency = 400000.0f;
        std::vector<uint8_t> s(size_t(kBeams) * kSamples * 2);
        for (size_t i = 0; i < s.size(); ++i) s[i] = uint8_t(i * 31);
        std::vector<float> a(kBeams);
        for (int b = 0; b < kBeams; ++b) a[size_t(b)] = -1.1f + 2.2f * float(b) / (kBeams - 1);
        return SonarScan(h, std::move(s), std::move(a));
    }();
    return scan;
}

const BathyPoints& Bottom()
{
    static const BathyPoints points = [] {
        BathyPoints p;
        p.header.sound_velocity = 1500.0f;
        p.header.sample_rate = 19531.25f;
        for (int b = 0; b < kBeams; ++b) {
            BathyPoint pt{};
            pt.angle = Scan().GetBeamAngles()[size_t(b)];
            pt.sample = uint32_t(1300.0 / std::cos(pt.angle));  // a flat seafloor at a quarter of the range
            pt.quality = 3;
            p.AddPoint(pt);
        }
        return p;
    }();
    return points;
}

void Rate(benchmark::State& state, double bytes)
{
    state.counters["MB/s"] = benchmark::Counter(bytes * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state)
{
    std::vector<uint8_t> out(Scan().GetSamples().size());
    for (auto _ : state) {
        std::memcpy(out.data(), Scan().GetSamples().data(), out.size());
        benchmark::ClobberMemory();
    }
    Rate(state, kBytes);
}

void BM_CvTranspose(benchmark::State& state)
{
    const cv::Mat in(kSamples, kBeams, CV_16U, const_cast<uint8_t*>(Scan().GetSamples().data()));
    cv::Mat out(kBeams, kSamples, CV_16U);
    for (auto _ : state) {
        cv::transpose(in, out);
        benchmark::ClobberMemory();
    }
    Rate(state, kBytes);
}

void BM_Write7042(benchmark::State& state)
{
    const bool cut = state.range(0) != 0;
    std::vector<uint16_t> scratch;
    NullSink sink;
    S7kDeviceInfo device;
    for (auto _ : state) {
        CompressedWatercolumnData r(Scan(), device, scratch, 78125.0f, cut ? &Bottom() : nullptr, -1, -1);
        benchmark::DoNotOptimize(WriteRecord(sink, r));
    }
    Rate(state, kBytes);
}

// The ping's 7042 for the 7k server (whole range) and for the recording (from 1 m on), both cut
// behind the bottom and written: built apart (0) or in one sharing scope (1).
void BM_Write7042TwoSinks(benchmark::State& state)
{
    const bool shared = state.range(0) != 0;
    std::vector<uint16_t> scratch;
    NullSink sink;
    S7kDeviceInfo device;
    for (auto _ : state) {
        std::unique_ptr<SampleDataShare> share;
        if (shared) share = std::make_unique<SampleDataShare>();
        CompressedWatercolumnData server(Scan(), device, scratch, 78125.0f, &Bottom(), -1, -1);
        CompressedWatercolumnData recording(Scan(), device, scratch, 78125.0f, &Bottom(), 1.0, -1);
        benchmark::DoNotOptimize(WriteRecord(sink, server));
        benchmark::DoNotOptimize(WriteRecord(sink, recording));
    }
    Rate(state, kBytes);
}

void BM_Write7018(benchmark::State& state)
{
    NullSink sink;
    S7kDeviceInfo device;
    for (auto _ : state) {
        BeamformedData r(Scan(), device);
        benchmark::DoNotOptimize(WriteRecord(sink, r));
    }
    Rate(state, kBytes);
}

void BM_WriteFragmented(benchmark::State& state)
{
    // 512 x 2600 samples: a 7042 of about 2.7 MB.
    SonarScan half = Scan();
    half.header.ping.sample_count = kSamples / 2;
    half.samples.resize(size_t(kBeams) * (kSamples / 2) * 2);
    std::vector<uint16_t> scratch;
    const CompressedWatercolumnData r(half, S7kDeviceInfo(), scratch, 78125.0f, nullptr, -1, -1);
    NullSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(r.WriteFragmented(sink, 1));
    Rate(state, double(r.GetRecordSize()));
    state.counters["record bytes"] = double(r.GetRecordSize());
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CvTranspose)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write7042)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write7042TwoSinks)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write7018)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteFragmented)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("MB/s", g_rate);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The fragmenting sink does not touch the bytes: its figure is the cost of cutting a record into
    // network packets, not a copy rate.
    std::printf("BM_WriteFragmented   %8.2f us a record of %.0f bytes (packet headers and flushes only)\n",
                reporter.RealSeconds("BM_WriteFragmented") * 1e6, reporter.Counter("BM_WriteFragmented", "record bytes"));
    const double copy = g_rate["BM_Memcpy"], transpose = g_rate["BM_CvTranspose"];
    for (const char* name : {"BM_Write7042/0", "BM_Write7042/1", "BM_Write7042TwoSinks/0", "BM_Write7042TwoSinks/1", "BM_Write7018"}) {
        const double r = g_rate[name];
        if (r > 0 && copy > 0 && transpose > 0)
            std::printf("%-20s %8.1f MB/s, cv::transpose %.1f MB/s, memcpy %.1f MB/s: %.2fx the cv::transpose time, "
                        "%.2fx the memcpy time\n",
                        name, r, transpose, copy, transpose / r, copy / r);
    }
    return 0;
}
