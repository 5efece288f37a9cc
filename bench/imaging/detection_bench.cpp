// Motion and leakage detection in pings per second: MotionDetectProcessor on 512 x 1024 16-bit
// scans beside a bare GaussMotionDetector::Detect on the same 8-bit frames, the detector beside
// OpenCV's BackgroundSubtractorMOG2 with as many Gaussians, and LeakageDetectionNode on 1024-row
// motion images beside a bare cv::threshold + cv::findContours. OpenCV runs on one thread.
// Prints each node's rate against the 60 pings/s the live chain needs and the node/bare ratios.

#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "model/GaussMotionDetector.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "services/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Both image sets hold kFrames frames and the benchmarks cycle through them, so iteration 16 shows
// frame 0 again and the blob jumps back from row 600 to row 300.
constexpr int kBeams = 512, kSamples = 1024, kFrames = 16;
constexpr int kLeakRows = 1024, kLeakCols = 1024;

// Ends the chain: gives a node an output to deliver to and drops what arrives, so no downstream
// work enters the timing.
class Sink : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override {}
};

// 16-bit scans: noise with a bright blob that moves from ping to ping.
const std::vector<std::shared_ptr<SonarScan>>& Scans16() {
    // Built once, on the first call, and kept until the process ends. The fixed seed gives the
    // same pixels in each run.
    static const auto scans = [] {
        std::vector<std::shared_ptr<SonarScan>> out;
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> noise(4000, 9000);
        for (int f = 0; f < kFrames; ++f) {
            auto s = std::make_shared<SonarScan>();
            PingHeader& h = s->header.ping;
            h.sound_velocity = 1500.0f;
            h.sample_rate = 7500.0f;
            h.beam_count = kBeams;
            h.sample_count = kSamples;
            h.sample_format = 2;
            s->header.sonar_orientation[1] = 5.0f;
            s->beam_angles.assign(kBeams, 0.0f);
            // The buffer counts bytes, two a sample: 512 x 1024 x 2 = 1048576. It must have its
            // full size before the 16-bit pointer below is taken, since a later resize could move
            // it.
            s->samples.resize(size_t(kBeams) * kSamples * 2);
            auto* v = reinterpret_cast<uint16_t*>(s->samples.data());
            for (int r = 0; r < kSamples; ++r)
                for (int b = 0; b < kBeams; ++b) {
                    // The centre moves 20 rows and 5 beams a ping. At f = 15 it is row 600, beam
                    // 275, so the blob reaches at most row 629 and beam 294 and stays inside the
                    // image.
                    const bool blob = std::abs(r - 300 - 20 * f) < 30 && std::abs(b - 200 - 5 * f) < 20;
                    v[size_t(r) * kBeams + b] = uint16_t(blob ? 60000 : noise(rng));
                }
            out.push_back(s);
        }
        return out;
    }();
    return scans;
}

// Motion images: a few growing blobs over a sparse speckle.
const std::vector<std::shared_ptr<SonarScan>>& Masks() {
    static const auto masks = [] {
        std::vector<std::shared_ptr<SonarScan>> out;
        std::mt19937 rng(11);
        std::uniform_int_distribution<int> speckle(0, 99);
        for (int f = 0; f < kFrames; ++f) {
            auto s = std::make_shared<SonarScan>();
            PingHeader& h = s->header.ping;
            h.beam_count = kLeakCols;
            h.sample_count = kLeakRows;
            h.sample_format = 0;
            s->samples.assign(size_t(kLeakRows) * kLeakCols, 0);
            // Wraps the scan's own buffer without a copy, so the circles land directly in the
            // samples. The assign has to come first, or the pointer would go stale.
            cv::Mat m(kLeakRows, kLeakCols, CV_8U, s->samples.data());
            // One value in 100 lights a pixel, about 10500 of the 1048576.
            for (auto& px : s->samples)
                if (speckle(rng) == 0) px = 255;
            // The radius cycles through 20 to 26: for k = 5 it is 25 at f = 0, 26 at f = 1 and 20
            // again at f = 2.
            for (int k = 0; k < 6; ++k)
                cv::circle(m, cv::Point(150 + 140 * k, 200 + 100 * k), 20 + (f + k) % 7, cv::Scalar(255), -1);
            out.push_back(s);
        }
        return out;
    }();
    return masks;
}

std::shared_ptr<SonarSetup> Setup() {
    auto s = std::make_shared<SonarSetup>();
    SonarSetupData& d = s->GetSetupData();
    d.mode = 1;
    d.start_angle = 30.0f;
    d.end_angle = 150.0f;
    d.start_scan = 0.0;
    d.stop_scan = 50.0;
    return s;
}

// One iteration is one ping. Without UseRealTime the library divides this counter by CPU time,
// while the rates RatioReporter prints come from RealSeconds.
void Rate(benchmark::State& state) {
    state.counters["pings/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_MotionDetectProcessor(benchmark::State& state) {
    MotionDetectProcessor node;
    Sink sink;
    node.AddOutput(&sink);
    node.EnableMotionDetection(true);
    std::vector<SCAN_PACKET> packets;
    // Packets are made before the timed loop, so their allocation is not measured.
    for (const auto& s : Scans16()) packets.push_back(std::make_shared<SonarScanPacket>(s));
    size_t i = 0;
    for (auto _ : state) node.ProcessPacket(packets[i++ % packets.size()]);
    Rate(state);
}

// The 8-bit frames the node makes of the 16-bit scans.
const std::vector<cv::Mat>& Frames8() {
    static const auto frames = [] {
        std::vector<cv::Mat> out;
        for (const auto& s : Scans16()) {
            // A new Mat for each scan: copies of a Mat share pixels, so with one Mat reused across
            // the loop convertTo would write into the same buffer and all 16 entries would show
            // the last frame.
            cv::Mat f;
            // 1/257 maps 65535 to 255. The blob's 60000 becomes 233 and the noise of 4000 to 9000
            // becomes 16 to 35.
            cv::Mat(kSamples, kBeams, CV_16U, s->samples.data()).convertTo(f, CV_8U, 1.0 / 257.0);
            out.push_back(f);
        }
        return out;
    }();
    return frames;
}

void BM_BareGaussDetect(benchmark::State& state) {
    const std::vector<cv::Mat>& frames = Frames8();
    // The 100, 4 and 0.01 appear again in BM_OpenCvMog2; change them together to keep the pair
    // comparable.
    GaussMotionDetector detector(100, 4, 0.6, 0.01);
    std::vector<uint8_t> mask(size_t(kBeams) * kSamples);
    size_t i = 0;
    for (auto _ : state) {
        detector.Detect(frames[i++ % frames.size()].data, mask.data(), kBeams, kSamples);
        benchmark::DoNotOptimize(mask.data());
    }
    Rate(state);
}

void BM_OpenCvMog2(benchmark::State& state) {
    const std::vector<cv::Mat>& frames = Frames8();
    cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(100);
    mog2->setNMixtures(4);
    cv::Mat mask;
    size_t i = 0;
    for (auto _ : state) {
        // The explicit rate replaces OpenCV's automatic one, which a negative value would select.
        mog2->apply(frames[i++ % frames.size()], mask, 0.01);
        benchmark::DoNotOptimize(mask.data);
    }
    Rate(state);
}

void BM_LeakageDetectionNode(benchmark::State& state) {
    LeakageDetectionNode node;
    Sink sink;
    node.AddOutput(&sink);
    // The setup goes in before the first scan, with all 64 bits of the second argument set.
    node.ProcessPacket(std::make_shared<SonarSetupPacket>(Setup(), ~uint64_t(0)));
    node.EnableLeakageDetection(true);
    std::vector<SCAN_PACKET> packets;
    for (const auto& s : Masks()) packets.push_back(std::make_shared<SonarScanPacket>(s));
    size_t i = 0;
    for (auto _ : state) node.ProcessPacket(packets[i++ % packets.size()]);
    Rate(state);
}

void BM_BareThresholdContours(benchmark::State& state) {
    std::vector<cv::Mat> frames;
    // These Mats only point at the pixels of Masks(), which stay alive in its static vector.
    for (const auto& s : Masks()) frames.push_back(cv::Mat(kLeakRows, kLeakCols, CV_8U, s->samples.data()));
    cv::Mat b;
    std::vector<std::vector<cv::Point>> contours;
    size_t i = 0;
    for (auto _ : state) {
        // The output goes to b, so the shared frames stay unchanged for later iterations. Pixels
        // are 0 or 255, so any limit between them gives the same mask.
        cv::threshold(frames[i++ % frames.size()], b, 50, 255, cv::THRESH_BINARY);
        contours.clear();
        cv::findContours(b, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        benchmark::DoNotOptimize(contours.data());
    }
    Rate(state);
}

// The registered function names are the keys Finalize looks up; rename both together.
BENCHMARK(BM_MotionDetectProcessor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGaussDetect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenCvMog2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeakageDetectionNode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareThresholdContours)->Unit(benchmark::kMillisecond);

// Prints the rates and ratios from the medians once the runs are over.
class RatioReporter : public MedianReporter {
public:
    void Finalize() override {
        MedianReporter::Finalize();
        Pair("BM_MotionDetectProcessor", "BM_BareGaussDetect");
        Pair("BM_BareGaussDetect", "BM_OpenCvMog2");
        Pair("BM_LeakageDetectionNode", "BM_BareThresholdContours");
    }

private:
    // With t = 0.005 s and b = 0.004 s it prints 200.0 pings/s, 5.00 ms, 3.3x the need and a time
    // ratio of 1.25. Above 1 the first name is the slower.
    void Pair(const std::string& node, const std::string& bare) {
        const double t = RealSeconds(node), b = RealSeconds(bare);
        // No line for a pair without two positive times, which also keeps the divisions below from
        // hitting zero.
        if (t <= 0 || b <= 0) return;
        const double cpu = CpuSeconds(node), bareCpu = CpuSeconds(bare);
        std::printf("%s: %.1f pings/s, %.2f ms a ping (%.1fx the 60 pings/s needed); %s %.1f pings/s; "
                    "time ratio = %.2f (CPU time %.2f ms a ping, ratio %.2f)\n",
                    node.c_str(), 1.0 / t, 1e3 * t, 1.0 / t / 60.0, bare.c_str(), 1.0 / b, t / b, 1e3 * cpu,
                    bareCpu > 0 ? cpu / bareCpu : 0.0);
    }
};

}  // namespace

// Runs in two passes: the first makes the folder, starts this program again as a child and cleans
// up; the child finds ZELK_BENCH_CONFIG set, skips that block and does the measuring.
int main(int argc, char** argv) {
    // The nodes read and write the "Leakage" store: run in a private configuration folder (set
    // before anything opens a store, hence a child process), with the alarm port closed.
    if (!std::getenv("ZELK_BENCH_CONFIG")) {
        // A writable array, because mkdtemp replaces the X's in place.
        char folder[] = "/tmp/zelk-detection-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            std::perror("mkdtemp");
            return 1;
        }
        setenv("ZELK_BENCH_CONFIG", folder, 1);
        setenv("XDG_CONFIG_HOME", folder, 1);
        setenv("HOME", folder, 1);
        const pid_t child = fork();
        if (child == 0) {
            execv("/proc/self/exe", argv);
            std::perror("execv");
            // Reached only when execv fails; _exit leaves without running the exit handlers
            // inherited from the parent.
            _exit(127);
        }
        // If fork fails the status stays 1, which WIFEXITED does not read as a normal exit, so
        // main returns 1. A child killed by a signal ends the same way.
        int status = 1;
        if (child > 0) waitpid(child, &status, 0);
        // Only after waitpid, since the child uses the folder until it ends.
        QDir(QString::fromLocal8Bit(folder)).removeRecursively();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    QCoreApplication app(argc, argv);
    {
        // The inner block lets go of this settings handle before any benchmark creates a node.
        SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
        s->beginGroup(QStringLiteral("leakage_detection_messenger"));
        s->setValue(QStringLiteral("listen_address"), QStringLiteral("none"));
    }
    cv::setNumThreads(1);
    // Takes the library's own flags out of argv.
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
