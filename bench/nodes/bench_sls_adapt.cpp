// Side-lobe suppression of a 512 × 4000 float scan beside the bare OpenCV operations it is made of
// (6-tap separable filtering of the four bands, reflected borders as OpenCV has no wrap-around
// for them, Telea inpainting of the band), and the adaptive
// water column re-gridding a ping to 256 detections beside cv::remap with the same maps.
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SonarScan.h"
#include "nodes/AdaptWCNode.h"
#include "nodes/SideLobeSuppressionNode.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/CounterReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>

namespace {

// Measures two processing steps against OpenCV calls of similar work: suppressing a bright band in
// a float image, and re-gridding a water column to the angles of a ping's detections. Inputs are
// synthetic and repeatable, and each benchmark publishes its rate as the counter runs/s. The
// reporter gathers these in the global map, from which Ratio prints one line per pair after all
// runs. The baselines repeat the size and position of the band and the angle formulas by hand, so
// a change to an input has to be carried over to its baseline.
std::map<std::string, double> g_rate;

constexpr int kBeams = 512, kSamples = 4000;

// Noise between 20 and 40, stored row by row with one row per sample, plus 100 on rows 2000 to
// 2015 across all beams. That band, at 120 to 140, is what a strong side lobe echo looks like to
// the suppressor.
std::vector<float> Image() {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> d(20.0f, 40.0f);
    std::vector<float> v(size_t(kBeams) * kSamples);
    for (float& x : v) x = d(rng);
    for (int r = 2000; r < 2016; ++r)
        for (int b = 0; b < kBeams; ++b) v[size_t(r) * kBeams + b] += 100.0f;
    return v;
}

void BM_SideLobeSuppression(benchmark::State& state) {
    const std::vector<float> img = Image();
    std::vector<float> out(img.size());
    // Lives outside the loop, so its construction is not timed and whatever it keeps between calls
    // is reused. The input is const and the result goes to a second buffer, so each run starts
    // from the same image.
    SideLobeSuppressor sls;
    for (auto _ : state) {
        sls.Process(img.data(), kBeams, kSamples, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenCvSlsOperations(benchmark::State& state) {
    const std::vector<float> img = Image();
    const cv::Mat in(kSamples, kBeams, CV_32F, const_cast<float*>(img.data()));
    // The six low-pass taps add up to about 1.414, so filtering along both axes doubles a flat
    // area.
    const float lo[6] = {0.0352263f, -0.0854413f, -0.135011f, 0.459878f, 0.806892f, 0.332671f};
    float hi[6];
    // Derives the high-pass taps by reversing the low-pass ones and negating each odd position:
    // hi[0] is 0.332671 and hi[1] is -0.806892. They add up to about zero, so a flat area
    // vanishes.
    for (int i = 0; i < 6; ++i) hi[i] = (i % 2 ? -1.0f : 1.0f) * lo[5 - i];
    const cv::Mat kl(1, 6, CV_32F, const_cast<float*>(lo)), kh(1, 6, CV_32F, hi);
    cv::Mat bands[4], half, band8, mask(kSamples / 2, kBeams / 2, CV_8U, cv::Scalar(0)), inpainted, back;
    // The nonzero rows are the ones inpaint fills in. They are the image's band at half size: 2000
    // / 2 = 1000 up to, but not including, 2016 / 2 = 1008.
    mask.rowRange(1000, 1008).setTo(1);
    for (auto _ : state) {
        // Analysis: four 6-tap separable filterings, then every second sample.
        cv::sepFilter2D(in, bands[0], CV_32F, kl, kl, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // The first kernel runs along the beams and the second along the samples, so the four
        // calls cover the low and high combinations of both axes.
        cv::sepFilter2D(in, bands[1], CV_32F, kh, kl, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::sepFilter2D(in, bands[2], CV_32F, kl, kh, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        cv::sepFilter2D(in, bands[3], CV_32F, kh, kh, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // Nearest-neighbour scaling to exactly half the size only picks samples and blends none,
        // which is the decimation step.
        cv::resize(bands[0], half, cv::Size(kBeams / 2, kSamples / 2), 0, 0, cv::INTER_NEAREST);
        // The conversion saturates at 255. The background comes out of the filters at about 40 to
        // 80, while the band, at about 240 to 280, is partly clipped; it is masked and gets
        // replaced anyway.
        half.convertTo(band8, CV_8U);
        cv::inpaint(band8, mask, inpainted, 10.0, cv::INPAINT_TELEA);
        // Synthesis: upsampling and the same four filterings.
        inpainted.convertTo(half, CV_32F);
        cv::resize(half, back, in.size(), 0, 0, cv::INTER_NEAREST);
        // The four passes share one input and one kernel pair, so they stand for the cost of a
        // synthesis, not for its picture.
        for (int i = 0; i < 4; ++i) cv::sepFilter2D(back, bands[i], CV_32F, kl, kh, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        benchmark::DoNotOptimize(bands[3].data);
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Ends the chain behind the measured node: it accepts what the node hands on and does nothing with
// it, so no consumer's time is counted.
class Drop : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override {}
};

constexpr int kWcBeams = 256, kWcSamples = 4000, kDetections = 256;

// A ping whose beam angles run evenly from -1 at beam 0 to 1 at beam 255. The fill sets bytes, not
// samples, so each 16-bit value reads 0x0707 = 1799.
SCAN_PACKET WcScan(int ping) {
    auto s = std::make_shared<SonarScan>();
    std::memset(&s->header, 0, sizeof(s->header));
    PingHeader& h = s->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 78125.0f / 4;
    h.beam_count = kWcBeams;
    h.sample_count = kWcSamples;
    h.sample_format = 2;
    h.ping_number = ping;
    s->samples.assign(size_t(kWcBeams) * kWcSamples * 2, 7);
    s->beam_angles.resize(kWcBeams);
    for (int b = 0; b < kWcBeams; ++b) s->beam_angles[size_t(b)] = -1.0f + 2.0f * float(b) / (kWcBeams - 1);
    return std::make_shared<SonarScanPacket>(s);
}

// 256 detections at evenly spaced angles from -0.899 to 0.901, which stay within the fan of
// WcScan. The ping number must be the one given to the scan, as it is what ties the two records
// together.
BATHY_PACKET Detections(int ping) {
    auto b = std::make_shared<BathyPoints>();
    b->header.ping_number = ping;
    for (int j = 0; j < kDetections; ++j) {
        BathyPoint p{};
        p.sample = 100;
        p.angle = -0.9f + 1.8f * float(j) / (kDetections - 1) + 0.001f;
        p.quality = 3;
        b->AddPoint(p);
    }
    return std::make_shared<BathyPointsPacket>(b);
}

void BM_AdaptWC(benchmark::State& state) {
    AdaptWCNode node;
    S7kSettings r;
    // Writes each setting before switching the first two on, so the run does not depend on the
    // defaults of S7kSettings.
    for (int32_t& v : r.values) v = 0;
    r.values[0] = r.values[1] = 1;
    node.SetRequirements(r);
    Drop drop;
    node.AddOutput(&drop);
    int ping = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Scan and detections are built anew under the same, rising ping number while the timer is
        // paused; only the two ProcessPacket calls count.
        auto scan = WcScan(++ping);
        auto bathy = Detections(ping);
        state.ResumeTiming();
        node.ProcessPacket(scan);
        node.ProcessPacket(bathy);
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenCvRemap(benchmark::State& state) {
    std::vector<uint16_t> src(size_t(kWcBeams) * kWcSamples, 7), dst(size_t(kDetections) * kWcSamples);
    cv::Mat mx(kWcSamples, kDetections, CV_32F), my(kWcSamples, kDetections, CV_32F);
    for (int i = 0; i < kWcSamples; ++i)
        for (int j = 0; j < kDetections; ++j) {
            const float a = -0.9f + 1.8f * float(j) / (kDetections - 1) + 0.001f;
            // Inverts the angle formula of WcScan to get a fractional beam: -0.899 maps to 255 *
            // 0.101 / 2 = 12.9 and 0.901 to 242.4, both inside the 256 beams. The row map is the
            // identity, so interpolation is between beams only.
            mx.at<float>(i, j) = float(kWcBeams - 1) * (a + 1.0f) / 2.0f;
            my.at<float>(i, j) = float(i);
        }
    const cv::Mat in(kWcSamples, kWcBeams, CV_16U, src.data());
    // Already has the size and type remap needs, so the result goes straight into dst and no
    // allocation falls into the loop.
    cv::Mat out(kWcSamples, kDetections, CV_16U, dst.data());
    for (auto _ : state) {
        cv::remap(in, out, mx, my, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(out.data);
    }
    state.counters["runs/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OpenCvSlsOperations)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_SideLobeSuppression)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_OpenCvRemap)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_AdaptWC)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));

// Takes bare benchmark names and adds the suffix that a minimum time of 1.0 gives them. A pair
// with a missing result reads as 0 and prints nothing. Dividing base by mine turns rates into a
// ratio of times: 20 runs/s against 30 prints 1.50x.
void Ratio(const char* what, const std::string& mine, const std::string& base) {
    const double a = g_rate[mine + "/min_time:1.000"], b = g_rate[base + "/min_time:1.000"];
    if (a > 0 && b > 0) std::printf("%s: %.1f runs/s against %.1f runs/s, %.2fx the baseline time\n", what, a, b, b / a);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    CounterReporter reporter("runs/s", g_rate);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    Ratio("side-lobe suppression against its OpenCV operations", "BM_SideLobeSuppression", "BM_OpenCvSlsOperations");
    Ratio("AdaptWC against cv::remap", "BM_AdaptWC", "BM_OpenCvRemap");
    return 0;
}
