// 512-beam, 1024-sample scans to coloured wedge images (image processor and presenter) at each
// image quality, beside a bare cv::remap of the same scan with the same cached maps (both on one
// thread). The two steps alone as well: the remap beside the same cv::remap, the colouring
// beside a memcpy of the picture's bytes. Prints the ratios per quality.

#include "imaging/CoordinateConverter.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>
#include <opencv2/imgproc.hpp>

#include <QtGlobal>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// A scan is a grid of kSamples rows by kBeams columns. The bare remap reads the sample buffer with
// these same two sizes, so they must match what MakeScan writes.
constexpr int kBeams = 512, kSamples = 1024;
constexpr double kPi = 3.141592653589793;

// Builds a synthetic scan with no file or device behind it, so each benchmark works on identical
// input. The sample buffer is sized in bytes, two for each 16-bit value, and is laid out row by
// row with all beams of one sample together.
std::shared_ptr<SonarScan> MakeScan() {
    auto scan = std::make_shared<SonarScan>();
    PingHeader& h = scan->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.beam_count = kBeams;
    h.sample_count = kSamples;
    h.sample_format = 2;
    scan->samples.resize(size_t(kBeams) * kSamples * 2);
    auto* v = reinterpret_cast<uint16_t*>(scan->samples.data());
    // The pattern varies along both axes and wraps at 16 bits: sample 1023 of beam 511 gives 62403
    // + 8687 = 71090, stored as 5554.
    for (int s = 0; s < kSamples; ++s)
        for (int b = 0; b < kBeams; ++b) v[size_t(s) * kBeams + size_t(b)] = uint16_t((s * 61 + b * 17) & 0xFFFF);
    scan->beam_angles.resize(kBeams);
    // Angles are in radians and spread evenly with both ends included: beam 0 lies at -65 degrees,
    // beam 511 at +65.
    for (int b = 0; b < kBeams; ++b) scan->beam_angles[size_t(b)] = float((-65.0 + 130.0 * b / (kBeams - 1)) * kPi / 180);
    return scan;
}

// The scan member is initialised before the constructor body runs, which reads its MaxRange for
// the setup.
struct Pipeline {
    ImageProcessor processor;
    ImagePresenter presenter{false};
    std::shared_ptr<SonarScan> scan = MakeScan();
    explicit Pipeline(int quality) {
        auto setup = std::make_shared<SonarSetup>();
        SonarSetupData& d = setup->GetSetupData();
        // The sector from 25 to 155 degrees spans the same 130 degrees as the beam angles, here
        // centred on 90.
        d.mode = 1;
        d.start_angle = 25.0f;
        d.end_angle = 155.0f;
        d.start_scan = 0.0;
        d.stop_scan = scan->MaxRange();
        processor.AddOutput(&presenter);
        // The setup and the quality go in before the first ping, so the maps built by that ping
        // already reflect both.
        processor.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));
        processor.SetImageQuality(quality);
        Ping();  // builds the maps
    }
    // Wraps the same scan in a new packet on each call, so repeated pings differ in no input data.
    void Ping() { processor.ProcessPacket(std::make_shared<SonarScanPacket>(scan)); }
};

// Keeps the last scan packet it is handed.
class Capture : public ProcessPacketNodeNoChange {
public:
    SCAN_PACKET last;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override { last = packet; }
};

// The image processor alone: the maps built, one remap per ping.
struct RemapOnly {
    Pipeline p;
    // The Pipeline constructor has already pinged with the presenter attached; detaching it
    // afterwards leaves the colouring out of later pings.
    explicit RemapOnly(int quality) : p(quality) { p.processor.RemoveOutput(&p.presenter); }
};


void SilenceLogs() {
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::WARN);
    qSetMessagePattern(QString());
}

void BM_WedgeImage(benchmark::State& state) {
    SilenceLogs();
    const int quality = int(state.range(0));
    Pipeline p(quality);
    for (auto _ : state) {
        p.Ping();
        // Fetching the picture is part of the timed work, and DoNotOptimize keeps the compiler
        // from discarding the result.
        benchmark::DoNotOptimize(p.presenter.GetWaterColumnImage());
    }
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareRemap(benchmark::State& state) {
    SilenceLogs();
    const int quality = int(state.range(0));
    // Constructing the pipeline sends one ping, which is what makes the remapper's maps available
    // below.
    Pipeline p(quality);
    const RemapParametersROI& roi = *p.processor.GetRemapper().GetParametersROI();
    const RemapParameters& full = *p.processor.GetRemapper().GetParameters();
    // A positive row_length selects the windowed maps. Their first entry then sits window_start
    // floats into the map, and successive rows are row_length floats apart rather than one image
    // width.
    const bool window = roi.row_length > 0;
    const RemapParameters& m = window ? static_cast<const RemapParameters&>(roi) : full;
    const size_t start = window ? roi.window_start : 0;
    const size_t step = window ? size_t(roi.row_length) : size_t(m.width);
    const cv::Mat src(kSamples, kBeams, CV_16UC1, p.scan->samples.data());
    // Allocated once at the final size and type, so cv::remap reuses it on each iteration.
    // BORDER_TRANSPARENT leaves pixels that map outside the scan untouched, so they keep this
    // initial zero.
    cv::Mat dst(m.height, m.width, CV_16UC1, cv::Scalar(0));
    // The matrices wrap the map memory without copying it, so the pipeline must outlive them. The
    // row stride is in bytes: a step of 1000 floats gives 4000. The const_cast is needed because
    // cv::Mat takes a mutable pointer, though remap only reads the maps.
    const cv::Mat mx(m.height, m.width, CV_32FC1, const_cast<float*>(m.beam_map.data() + start), step * 4);
    const cv::Mat my(m.height, m.width, CV_32FC1, const_cast<float*>(m.sample_map.data() + start), step * 4);
    for (auto _ : state) {
        cv::remap(src, dst, mx, my, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
        benchmark::DoNotOptimize(dst.data);
    }
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Remap(benchmark::State& state) {
    SilenceLogs();
    RemapOnly r(int(state.range(0)));
    for (auto _ : state) r.p.Ping();
    state.counters["images/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The presenter colouring the wedge image of the scan, the image made once.
void BM_Colour(benchmark::State& state) {
    SilenceLogs();
    Pipeline p(int(state.range(0)));
    Capture capture;
    // With the presenter swapped for the capture, one untimed ping yields the wedge image, and the
    // loop hands that same packet straight to the presenter.
    p.processor.RemoveOutput(&p.presenter);
    p.processor.AddOutput(&capture);
    p.Ping();
    for (auto _ : state) {
        p.presenter.ProcessPacket(capture.last);
        benchmark::DoNotOptimize(p.presenter.GetWaterColumnImage());
    }
    // The captured packet's header carries the image's own dimensions, not the 512 by 1024 of the
    // input scan.
    const PingHeader& h = capture.last->GetData()->header.ping;
    state.counters["pixels"] = double(h.beam_count) * h.sample_count;
}

// Copies as many bytes as the coloured picture holds.
void BM_PictureCopy(benchmark::State& state) {
    Pipeline p(int(state.range(0)));
    Capture capture;
    p.processor.AddOutput(&capture);
    p.Ping();
    const PingHeader& h = capture.last->GetData()->header.ping;
    // Four bytes are counted per pixel, so a 1000 by 500 image would copy 2,000,000 bytes.
    // Widening before the multiplication keeps the product out of int range limits.
    const size_t bytes = size_t(h.beam_count) * size_t(h.sample_count) * 4;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        // Makes the compiler treat the copied bytes as observed, so the memcpy cannot be dropped
        // as a dead store.
        benchmark::ClobberMemory();
    }
}

// The argument is the image quality, and the library appends it to the name, as in
// BM_WedgeImage/2. The lookups in main rely on these names and on the range 0 to 2.
BENCHMARK(BM_WedgeImage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRemap)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Remap)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colour)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PictureCopy)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Collects the per-run times so the ratio can be printed after the runs.
}  // namespace

int main(int argc, char** argv) {
    // The live graph runs OpenCV serially on each stage's own thread: so does the baseline.
    cv::setNumThreads(1);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (int q = 0; q <= 2; ++q) {
        const double t = reporter.RealSeconds("BM_WedgeImage/" + std::to_string(q)) * 1e3;
        const double b = reporter.RealSeconds("BM_BareRemap/" + std::to_string(q)) * 1e3;
        // A ratio is printed only when both times are positive, which also rules out a division by
        // zero. With 3 ms against 2 ms it reads 1.50.
        if (t > 0 && b > 0)
            std::printf("quality %d: wedge image %.3f ms, bare remap %.3f ms, wedge image / bare remap = %.2f\n", q, t,
                        b, t / b);
        // The remap alone is set against the same bare figure as the whole wedge image, so the two
        // ratios can be compared directly.
        const double r = reporter.RealSeconds("BM_Remap/" + std::to_string(q)) * 1e3;
        if (r > 0 && b > 0)
            std::printf("quality %d: remap %.3f ms, bare remap %.3f ms, remap / bare remap = %.2f\n", q, r, b, r / b);
        const double c = reporter.RealSeconds("BM_Colour/" + std::to_string(q)) * 1e3;
        const double m = reporter.RealSeconds("BM_PictureCopy/" + std::to_string(q)) * 1e3;
        if (c > 0 && m > 0)
            std::printf("quality %d: colouring %.3f ms, memcpy of the picture %.3f ms, colouring / memcpy = %.2f\n", q,
                        c, m, c / m);
    }
    benchmark::Shutdown();
    return 0;
}
