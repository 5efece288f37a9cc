// TraceRay for 512 beams through profiles of 10 and 1000 layers, beside a straight-ray
// baseline; the Gaussian motion detector on a 1024 × 512 image, beside OpenCV's bare
// mixture-of-Gaussians subtractor. Prints the ratio of each pair after the run.
#include "model/GaussMotionDetector.h"
#include "model/SoundVelocityProfile.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/bgsegm.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Times ray tracing and motion detection, each against a baseline fed the same input, so that the
// ratio shows what the extra work costs. Fixed inputs are built before the timed loops: a layered
// profile, a fan of beam angles and a ring of eight grey frames from a seeded generator. After the
// run, main pairs the ray results by the argument part of their names, so both ray benchmarks must
// be registered with the same arguments.
constexpr int kBeams = 512;

Sound_velocity_profile MakeProfile(int layers)
{
    std::ostringstream text;
    text << "header\nheader\nheader\n";
    // Writes layers + 1 points one step apart, so 10 layers end at z = 10, and the benchmark's
    // depths of 100 and 500 lie far below the last point.
    for (int z = 0; z <= layers; ++z)
        text << z << " " << 1500.0 - 0.03 * z + 2.0 * std::sin(z * 0.05) << "\n";
    std::istringstream in(text.str());
    return Sound_velocity_profile(in);
}

std::vector<double> BeamAngles()
{
    std::vector<double> a(kBeams);
    // Dividing by kBeams - 1 puts the first and last beams at exactly -65 and +65 degrees. The
    // step is about 0.254 degrees, and beams 255 and 256 straddle the vertical. The cosine stays
    // above 0.42, so callers can divide by it.
    for (int b = 0; b < kBeams; ++b)
        a[size_t(b)] = (-65.0 + 130.0 * b / (kBeams - 1)) * M_PI / 180.0;
    return a;
}

// Two-way time that reaches about the given depth straight down at 1500 m/s.
double TimeFor(double depth)
{
    return 2.0 * depth / 1500.0;
}

void BM_TraceRay(benchmark::State& state)
{
    const Sound_velocity_profile svp = MakeProfile(int(state.range(0)));
    const double depth = double(state.range(1));
    const std::vector<double> angles = BeamAngles();
    for (auto _ : state) {
        for (double a : angles) {
            try {
                // The cosine lengthens the time for slanted beams: for depth 100 it is 0.133 s
                // straight down and about 0.316 s at 65 degrees. A beam that throws runtime_error
                // is skipped, yet still counts in traces_per_s.
                RayState r = svp.TraceRay(a, TimeFor(depth) / std::cos(a), 1500.0, 0.0);
                benchmark::DoNotOptimize(r);
            } catch (const std::runtime_error&) {
            }
        }
    }
    state.counters["traces_per_s"] = benchmark::Counter(double(kBeams) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

void BM_StraightRay(benchmark::State& state)
{
    // Only the depth is read; the layer argument exists so that the names match those of
    // BM_TraceRay.
    const double depth = double(state.range(1));
    const std::vector<double> angles = BeamAngles();
    for (auto _ : state) {
        for (double a : angles) {
            // The factor 0.5 turns two-way time into one-way range: depth 100 at 65 degrees gives
            // a range of about 236.6, z = 100 and x of about 214.5.
            const double range = TimeFor(depth) / std::cos(a) * 1500.0 * 0.5;
            double z = range * std::cos(a), x = range * std::sin(a);
            benchmark::DoNotOptimize(z);
            benchmark::DoNotOptimize(x);
        }
    }
    state.counters["traces_per_s"] = benchmark::Counter(double(kBeams) * double(state.iterations()),
                                                        benchmark::Counter::kIsRate);
}

std::vector<std::vector<uint8_t>> Frames(int w, int h, int count)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> noise(0, 40);
    std::vector<std::vector<uint8_t>> frames(size_t(count), std::vector<uint8_t>(size_t(w) * size_t(h)));
    // Bright stripes 64 pixels wide recur every 512 and move one stripe left per frame: at width
    // 1024, columns 0 and 8 are bright in frame 0, then 7 and 15. Eight frames close the cycle.
    // The largest value, 60 + 40 + 120 = 220, fits a byte.
    for (int f = 0; f < count; ++f)
        for (size_t i = 0; i < frames[size_t(f)].size(); ++i)
            frames[size_t(f)][i] = uint8_t(60 + noise(rng) + (((int(i) % w) / 64 + f) % 8 == 0 ? 120 : 0));
    return frames;
}

void BM_MotionDetector(benchmark::State& state)
{
    const int w = 1024, h = 512;
    const auto frames = Frames(w, h, 8);
    std::vector<uint8_t> mask(size_t(w) * size_t(h));
    // One detector serves the whole run, so its state carries over between iterations. Its four
    // numbers are those given to OpenCV below and must change together with them.
    GaussMotionDetector det(100, 4, 0.6, 0.01);
    size_t f = 0;
    for (auto _ : state) {
        det.Detect(frames[f++ % frames.size()].data(), mask.data(), w, h);
        benchmark::DoNotOptimize(mask.data());
    }
}

void BM_OpenCvMog(benchmark::State& state)
{
    const int w = 1024, h = 512;
    const auto frames = Frames(w, h, 8);
    cv::Mat mask(h, w, CV_8U);
    auto mog = cv::bgsegm::createBackgroundSubtractorMOG(100, 4, 0.6);
    size_t f = 0;
    for (auto _ : state) {
        // Wraps the frame's memory without copying it, so the loop times no copy; the const_cast
        // is needed because the Mat constructor takes a non-const pointer.
        const cv::Mat frame(h, w, CV_8U, const_cast<uint8_t*>(frames[f++ % frames.size()].data()));
        mog->apply(frame, mask, 0.01);
        benchmark::DoNotOptimize(mask.data);
    }
}

BENCHMARK(BM_TraceRay)->ArgsProduct({{10, 1000}, {10, 100, 500}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StraightRay)->ArgsProduct({{10, 1000}, {10, 100, 500}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MotionDetector)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvMog)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nRatio to baseline (time / baseline time):\n");
    for (const std::string& name : reporter.Names()) {
        if (name.rfind("BM_TraceRay/", 0) == 0) {
            // 12 is the length of "BM_TraceRay/", so "BM_TraceRay/1000/500" is compared with
            // "BM_StraightRay/1000/500". A filter that leaves out the baseline suppresses the
            // line.
            const std::string base = "BM_StraightRay/" + name.substr(12);
            if (reporter.Has(base))
                std::printf("  %-28s %10.1f x straight ray\n", name.c_str(),
                            reporter.RealSeconds(name) / reporter.RealSeconds(base));
        }
    }
    // RealSeconds gives 0 for a benchmark that did not run, so the test below also prevents a
    // division by zero.
    const double motion = reporter.RealSeconds("BM_MotionDetector"), mog = reporter.RealSeconds("BM_OpenCvMog");
    if (motion > 0 && mog > 0)
        std::printf("motion detector %.3f ms, bare OpenCV MOG %.3f ms: %.2f x bare OpenCV MOG\n", motion * 1e3,
                    mog * 1e3, motion / mog);
    benchmark::Shutdown();
    return 0;
}
