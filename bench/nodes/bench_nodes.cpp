// Pings of 512 beams × 1024 16-bit samples through the display chain's float stages
// (convert, gain, TVG, clamp, brightness/contrast, convert back, gamma) on one core, beside
// OpenCV doing the same arithmetic on the same matrix in the same run; and through the 7k
// chain's float stages (convert, gain, TVG, saturation check, convert back) beside one memcpy
// of the ping's samples. Prints pings/s and the ratios.

#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "Engine/StateManager.h"
#include "nodes/S7KStatusNode.h"
#include "nodes/TVGNode.h"
#include "tests/support/FloatDisplayChain.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>

namespace {

// Times one synthetic ping at a time through two chains of float nodes, and sidescan lines through
// the TVG node, each beside a plain baseline that runs in the same process. A benchmark builds its
// input before the loop or with the timer paused, pushes a packet into the first node and reports
// its rate as the counter pings/s. The reporter collects those counters in the global map under
// the benchmark's full name, and main reads the map once all runs are over. A ratio means
// something only while both sides use the same constants, so the ping's header values and the
// numbers written into the baselines have to change together.
constexpr int kBeams = 512, kSamples = 1024;
std::map<std::string, double> g_pingsPerSecond;

// Fills a byte buffer with 524288 16-bit values from 0 to 20000, which makes 1048576 bytes. The
// fixed seed gives each caller the same samples, so the chains and their baselines work on equal
// data.
std::vector<uint8_t> RandomSamples() {
    std::vector<uint8_t> bytes(size_t(kBeams) * kSamples * 2);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> d(0, 20000);
    for (size_t i = 0; i < bytes.size() / 2; ++i) {
        const uint16_t v = uint16_t(d(rng));
        // The buffer holds bytes, so each value is copied in with memcpy, in the machine's own
        // byte order, instead of being written through a cast pointer.
        std::memcpy(bytes.data() + 2 * i, &v, 2);
    }
    return bytes;
}

// Builds a ping around a copy of the samples. The values of sound_velocity, sample_rate, t0 and
// gain return as 1500, 40000 (twice the rate), 20 and 2.0 in the formula of BM_OpenCvBaseline;
// change them in both places or the two sides compute different things.
std::shared_ptr<SonarScan> MakePing(const std::vector<uint8_t>& samples) {
    auto scan = std::make_shared<SonarScan>();
    // Zeroes the fields that are not set below, so no run depends on leftover header content.
    std::memset(&scan->header, 0, sizeof(scan->header));
    PingHeader& h = scan->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.beam_count = kBeams;
    h.sample_count = kSamples;
    h.sample_format = 2;
    h.gain = 2.0f;
    h.t0 = 20;
    h.vga_start_sample = 100;
    h.vga_start_gain = 0.0f;
    h.vga_end_sample = 800;
    h.vga_end_gain = 20.0f;
    scan->samples = samples;
    scan->beam_angles.assign(kBeams, 0.0f);
    return scan;
}

// The nodes are set up once and one packet is sent again and again; only the scan behind it is
// refilled between iterations. The TVG arguments 20, 60 and 3 are the ones the baseline writes as
// 20 * log10(r) + 0.12 * r + 3, where 0.12 is 2 * 60 / 1000.
void BM_NodeChain(benchmark::State& state) {
    const std::vector<uint8_t> samples = RandomSamples();
    FloatDisplayChain chain;
    chain.gain.SetEnabled(true);
    chain.tvg.SetTVGParameters(true, 20.0f, 60.0f, 3.0f);
    chain.bc.SetBrightnessContrast(1.3f, 0.9f);
    chain.gamma.SetGammaCorrection(1.4);
    auto scan = MakePing(samples);
    auto packet = std::make_shared<SonarScanPacket>(scan);
    for (auto _ : state) {
        // The chain moves the ping's buffer on; give it a fresh one of the same size outside the timing.
        state.PauseTiming();
        scan->samples = samples;
        // Puts the gain back to its starting value, so an iteration does not depend on what the
        // previous one left in the header.
        scan->header.ping.gain = 2.0f;
        state.ResumeTiming();
        chain.to.ProcessPacket(packet);
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Folds gain, ramp and TVG into one factor per sample row before the loop, so the timed part is
// one multiplication, two thresholds, a scaled conversion and a table lookup.
void BM_OpenCvBaseline(benchmark::State& state) {
    // OpenCV would otherwise spread its work over several threads, while the comparison is for one
    // core. The setting holds for the whole process and is not put back here.
    cv::setNumThreads(1);
    const std::vector<uint8_t> samples = RandomSamples();
    // The matrix wraps the vector's memory without copying it, so samples must outlive source. The
    // const_cast is only for the constructor's signature: source is read and never written.
    cv::Mat source(kSamples, kBeams, CV_16U, const_cast<uint8_t*>(samples.data()));
    // One precomputed factor per sample row: 1 / (gain × ramp) × TVG, spread over the beams.
    cv::Mat curve(kSamples, kBeams, CV_32F);
    for (int s = 0; s < kSamples; ++s) {
        // Range of row s from sound velocity and twice the sample rate. Row 0 gives 20 * 1500 /
        // 40000 = 0.75, for which the TVG is -2.50 + 0.09 + 3 = 0.59 dB, a factor of 1.07, or
        // 0.535 after the division by the gain of 2.
        const double r = (20 + s) * 1500.0 / 40000.0;
        const double f = std::pow(10.0, (20 * std::log10(r) + 0.12 * r + 3.0) / 20.0) / 2.0;
        curve.row(s).setTo(float(f / std::pow(10.0, (s * 20.0 / 1024.0) / 20.0)));
    }
    std::vector<uint16_t> lut(65536);
    // The gamma curve for each possible 16-bit value, so the lookup below needs no range check.
    // Entry 0 stays 0 and entry 32768 becomes about 39944, since 0.5 to the power 1 / 1.4 is
    // 0.6095.
    for (int i = 0; i < 65536; ++i) lut[size_t(i)] = uint16_t(std::nearbyint(std::pow(i / 65536.0f, 1.0f / 1.4f) * 65535.0f));
    cv::Mat work, result;
    cv::Mat copy(kSamples, kBeams, CV_16U);
    for (auto _ : state) {
        state.PauseTiming();
        source.copyTo(copy);
        state.ResumeTiming();
        copy.convertTo(work, CV_32F);
        cv::multiply(work, curve, work);
        // The two thresholds make the clamp: values above 65535 become 65535, then values that are
        // not above 1 become 0.
        cv::threshold(work, work, 65535.0, 65535.0, cv::THRESH_TRUNC);
        cv::threshold(work, work, 1.0, 0.0, cv::THRESH_TOZERO);
        // Contrast and brightness are done within the conversion, as value * 1.3 + 3276.75,
        // rounded and saturated to 16 bits. An input of 10000 gives 16276.75 and is stored as
        // 16277.
        work.convertTo(result, CV_16U, 1.3, 32767.5 - 0.9 * 32767.5);
        // No 16-bit LUT in OpenCV: the same table gather over the result.
        uint16_t* p = result.ptr<uint16_t>();
        for (size_t i = 0, n = result.total(); i < n; ++i) p[i] = lut[p[i]];
        benchmark::DoNotOptimize(result.data);
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The 7k server's float stages in their order, gain and TVG on.
void BM_S7kChain(benchmark::State& state) {
    const std::vector<uint8_t> samples = RandomSamples();
    S7kConvertTo32f to;
    S7KGain gain;
    TVGNode tvg;
    S7KStatusNode status;
    ConvertFrom32f from;
    // Links the nodes front to back. They are locals handed over by address, so they have to live
    // as long as packets are sent; from gets no output, so the chain ends there.
    to.AddOutput(&gain);
    gain.AddOutput(&tvg);
    tvg.AddOutput(&status);
    status.AddOutput(&from);
    gain.SetEnabled(true);
    tvg.SetTVGParameters(true, 20.0f, 60.0f, 3.0f);
    auto scan = MakePing(samples);
    auto packet = std::make_shared<SonarScanPacket>(scan);
    for (auto _ : state) {
        state.PauseTiming();
        scan->samples = samples;
        // The gain is reset together with the samples, outside the timing, as in BM_NodeChain.
        scan->header.ping.gain = 2.0f;
        state.ResumeTiming();
        to.ProcessPacket(packet);
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// One pass that reads and writes the ping's samples once.
void BM_MemcpyPing(benchmark::State& state) {
    const std::vector<uint8_t> samples = RandomSamples();
    std::vector<uint8_t> copy(samples.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), samples.size());
        benchmark::DoNotOptimize(copy.data());
        // Together with DoNotOptimize this makes the compiler treat the copied bytes as observed;
        // otherwise it could drop the memcpy whose result nobody reads.
        benchmark::ClobberMemory();
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// A float sidescan line through the TVG node whose length changes from ping to ping (the 7k
// chain cuts it at the bottom), so every ping needs a new curve.
constexpr int kSideScanLengths = 61;
// Gives 6000 for ping 0, 6037 for ping 1, up to 8220 for ping 60, and starts again at 6000 with
// ping 61. Two pings in a row never have the same length, so a curve kept from the previous ping
// does not fit.
int SideScanLength(int64_t ping) { return 6000 + int(ping % kSideScanLengths) * 37; }

void BM_SideScanTvg(benchmark::State& state) {
    TVGNode tvg;
    tvg.SetTVGParameters(true, 20.0f, 60.0f, 3.0f);
    auto scan = std::make_shared<SideScan>();
    // A reference into the scan that the record holds, so setting sample_count in the loop changes
    // the header that goes with the packet.
    PingHeader& h = scan->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.beam_count = 2;
    h.sample_format = 2;
    h.t0 = 20;
    auto record = std::make_shared<SideScan32f>();
    record->scan = scan;
    auto packet = std::make_shared<SideScan32fPacket>(record);
    int64_t ping = 0;
    for (auto _ : state) {
        h.sample_count = SideScanLength(ping++);
        // Sized from the sample_count set just before, with two values per sample for the two
        // channels. The refill to 100 is inside the timing here and in BM_SideScanPowCurve, so it
        // weighs on both sides.
        record->samples.assign(size_t(2 * h.sample_count), 100.0f);
        tvg.ProcessPacket(packet);
        benchmark::DoNotOptimize(record->samples.data());
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The same lines with their curve built per sample by std::log10 and std::pow, then applied.
void BM_SideScanPowCurve(benchmark::State& state) {
    std::vector<float> samples, curve;
    int64_t ping = 0;
    for (auto _ : state) {
        const int n = SideScanLength(ping++);
        samples.assign(size_t(2 * n), 100.0f);
        // m is the range per sample, 1500 / 40000 = 0.0375, so r0 is 0.75. For n = 6000 the end is
        // 6020 * 0.0375 = 225.75.
        const double m = 1500.0 / (2.0 * 20000.0), r0 = 20 * m, end = (20 + n) * m;
        // Dividing by n - 1 makes the last sample land on end itself: for n = 6000 the step is 225
        // / 5999, slightly more than m. The shortest line has 6000 samples, so the divisor is
        // never zero.
        const double step = (end - r0) / double(n - 1);
        curve.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const double r = r0 + double(i) * step;
            const double tvg = 20.0 * std::log10(r) + 2.0 * 60.0 * r / 1000.0 + 3.0;
            curve[size_t(i)] = float(std::pow(10.0, tvg / 20.0));
        }
        for (int i = 0; i < n; ++i) {
            // The channels are interleaved, so samples 2i and 2i + 1 lie at the same range and
            // share one factor.
            samples[size_t(2 * i)] *= curve[size_t(i)];
            samples[size_t(2 * i + 1)] *= curve[size_t(i)];
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The minimum time becomes part of the benchmark's name, and main looks the results up by that
// name; a change of the 1.0 needs the same change in the keys there.
BENCHMARK(BM_OpenCvBaseline)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_NodeChain)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_MemcpyPing)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_S7kChain)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_SideScanPowCurve)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_SideScanTvg)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("pings/s", g_pingsPerSecond);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A name that did not run, because of a filter or another minimum time, yields 0 from the
    // map's operator[], and the check below then leaves its line out. The ratio is one of times,
    // so the rates are divided the other way round: 50 pings/s against a baseline of 100 prints
    // 2.00x.
    const double chain = g_pingsPerSecond["BM_NodeChain/min_time:1.000"];
    const double base = g_pingsPerSecond["BM_OpenCvBaseline/min_time:1.000"];
    if (chain > 0 && base > 0)
        std::printf("node chain %.1f pings/s, OpenCV %.1f pings/s: the chain takes %.2fx the OpenCV time\n", chain, base,
                    base / chain);
    const double s7k = g_pingsPerSecond["BM_S7kChain/min_time:1.000"];
    const double copy = g_pingsPerSecond["BM_MemcpyPing/min_time:1.000"];
    if (s7k > 0 && copy > 0)
        std::printf("7k chain %.1f pings/s, memcpy of the ping's samples %.1f pings/s: the chain takes %.2fx the memcpy "
                    "time\n",
                    s7k, copy, copy / s7k);
    const double side = g_pingsPerSecond["BM_SideScanTvg/min_time:1.000"];
    const double pow = g_pingsPerSecond["BM_SideScanPowCurve/min_time:1.000"];
    if (side > 0 && pow > 0)
        std::printf("sidescan TVG with a new curve a ping %.1f pings/s, the curve by std::pow %.1f pings/s: the node "
                    "takes %.2fx the std::pow time\n",
                    side, pow, pow / side);
    return 0;
}
