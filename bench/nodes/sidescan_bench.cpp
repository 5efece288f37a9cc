// Sidescan pictures: rendering a wide raw image into 1600 x 800 with the antialiased cubic
// resize beside OpenCV's area resize of the same image (on OpenCV's thread pool, and on one
// thread), the render the accumulator makes for each ping of a full window, the sidescan node
// and the chain behind it per ping of a live session beside OpenCV's area resize of the rows a
// ping adds, a full window's resample along y beside reading its kept rows once, and
// merging two 1600 x 800 pictures beside a memcpy of the same bytes. Prints the ratios.
#include "model/IppWorkspace.h"
#include "model/SideScan.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/ImageMerger.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThresholdNode.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRawW = 16000, kRawH = 450, kW = 1600, kH = 800;


const std::vector<float>& RawImage() {
    static const std::vector<float> raw = [] {
        std::vector<float> v(size_t(kRawW) * kRawH);
        for (size_t i = 0; i < v.size(); ++i) v[i] = float(1000.0 + 800.0 * std::sin(double(i % kRawW) * 0.01) + double(i % 97));
        return v;
    }();
    return raw;
}

void BM_ResizeFloat(benchmark::State& state) {
    IppWorkspace ws;
    std::vector<float> out(size_t(kW) * kH);
    for (auto _ : state) {
        ws.ResizeFloat(RawImage().data(), kRawW, kRawH, out.data(), kW, kH);
        benchmark::DoNotOptimize(out.data());
    }
}

// What the sidescan accumulator renders for each ping of a full window: it keeps each line's
// filtering along x with the line, so a ping filters its one new line along x and all the kept
// rows along y (the same picture as the whole resize).
void BM_RenderOnePing(benchmark::State& state) {
    IppWorkspace ws;
    std::vector<float> kept(size_t(kW) * kRawH);
    std::vector<const float*> inputs(kRawH);
    std::vector<float*> outputs(kRawH);
    std::vector<const float*> rows(kRawH);
    for (int r = 0; r < kRawH; ++r) {
        inputs[size_t(r)] = RawImage().data() + size_t(r) * kRawW;
        outputs[size_t(r)] = kept.data() + size_t(r) * kW;
        rows[size_t(r)] = outputs[size_t(r)];
    }
    ws.ResizeRowsAlongX(inputs.data(), kRawH, kRawW, outputs.data(), kW);
    std::vector<float> out(size_t(kW) * kH);
    int fresh = 0;
    for (auto _ : state) {
        ws.ResizeRowsAlongX(&inputs[size_t(fresh)], 1, kRawW, &outputs[size_t(fresh)], kW);
        ws.ResizeAlongY(rows.data(), kRawH, kW, out.data(), kH);
        benchmark::DoNotOptimize(out.data());
        fresh = (fresh + 1) % kRawH;
    }
}

void BM_OpenCvInterArea(benchmark::State& state) {
    const cv::Mat in(kRawH, kRawW, CV_32F, const_cast<float*>(RawImage().data()));
    cv::Mat out(kH, kW, CV_32F);
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(kW, kH), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
}

std::shared_ptr<MassSideScan32fPacket> Picture(float v) {
    auto p = std::make_shared<MassSideScan32fPacket>();
    p->width = kW;
    p->height = kH;
    p->image = std::make_shared<std::vector<float>>(size_t(kW) * kH, v);
    return p;
}

void BM_DualMerge(benchmark::State& state) {
    DualImageMerger merger;
    const AImageMerger::Images images{{0, Picture(1.0f)}, {1, Picture(2.0f)}};
    for (auto _ : state) {
        const SideScanPicture<float> m = merger.Merge(images);
        benchmark::DoNotOptimize(m.image->data());
    }
}

void BM_MemcpyBaseline(benchmark::State& state) {
    const auto a = Picture(1.0f), b = Picture(2.0f);
    std::vector<float> out(size_t(kW) * kH);
    const size_t half = sizeof(float) * size_t(kW) * kH / 2;
    for (auto _ : state) {
        std::memcpy(out.data(), a->image->data(), half);
        std::memcpy(reinterpret_cast<char*>(out.data()) + half, b->image->data() + size_t(kW) * kH / 2, half);
        benchmark::DoNotOptimize(out.data());
    }
}

// One pass over the raw image (a sum in 16 lanes): the memory floor of any render of it.
void BM_ReadSource(benchmark::State& state) {
    const std::vector<float>& raw = RawImage();
    for (auto _ : state) {
        float lanes[16] = {};
        for (size_t i = 0; i + 16 <= raw.size(); i += 16)
            for (int j = 0; j < 16; ++j) lanes[j] += raw[i + size_t(j)];
        benchmark::DoNotOptimize(lanes);
    }
}

// The same resize with OpenCV held to the calling thread, as the render is.
void BM_OpenCvInterAreaOneThread(benchmark::State& state) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    BM_OpenCvInterArea(state);
    cv::setNumThreads(threads);
}

BENCHMARK(BM_OpenCvInterArea)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_OpenCvInterAreaOneThread)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_ResizeFloat)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_RenderOnePing)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_ReadSource)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_MemcpyBaseline)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_DualMerge)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));

// A live session at the head's top rate: 60 pings a second, 30 s kept (1800 lines), 15 pictures a
// second, lines of two channels of kPingSamples samples. Each iteration adds one ping; a picture is
// rendered every fourth one, as on the sidescan thread.
constexpr int kPingRate = 60, kPingSamples = 8000, kKeptSeconds = 30;

struct Session {
    int64_t ticksPerPing = 10000000 / kPingRate;
    int64_t now = int64_t(1.7e9 * 1e7);
    std::shared_ptr<SideScan> scan = std::make_shared<SideScan>();
    std::vector<float> samples = std::vector<float>(size_t(2) * kPingSamples);
    uint32_t seed = 1;
    // With `varying` set, the lines' lengths follow a slow swell (as lines made from snippets
    // follow the bottom): while it rises each new line is the widest.
    bool varying = false;
    int ping = 0;

    Session() {
        std::memset(&scan->header, 0, sizeof(scan->header));
        PingHeader& h = scan->header.ping;
        h.sound_velocity = 1500.0f;
        h.sample_rate = 78125.0f;
        h.beam_count = 2;
        h.sample_count = kPingSamples;
        h.sample_format = 5;
        h.test_point = 11;
        h.ping_rate = float(kPingRate);
    }
    TickClock Clock() {
        return [this] { return now; };
    }
    // The next ping's scan, its samples changed and its time one ping period on.
    SIDESCAN32F_PACKET Next() {
        now += ticksPerPing;
        auto own = std::make_shared<SideScan>();
        own->header = scan->header;
        own->header.receive_time = double(now) / 1e7;
        if (varying) {
            const int count = kPingSamples / 2 + int(kPingSamples / 8 * std::sin(double(ping++) * 2.0 * M_PI / 600.0));
            own->header.ping.sample_count = count;
            samples.resize(size_t(2) * size_t(count));
        }
        for (float& v : samples) {
            seed = seed * 1664525u + 1013904223u;
            v = float(seed >> 18);
        }
        return std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>(own, std::vector<float>(samples)));
    }
};

// Collects the pictures a chain hands on.
class PictureSink : public ProcessPacketNodeBase {
public:
    int pictures = 0;

protected:
    void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET&) override { ++pictures; }
    void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET&) override { ++pictures; }
};

// The sidescan node alone, or with the nodes behind it in the one-head chain (TVG, clamping,
// brightness and contrast, conversion to 16 bit, gamma), each doing its work.
// With `rows` set, the pings come at the rate that keeps exactly that many lines in the window.
void SideScanPerPing(benchmark::State& state, bool chain, int rows = 0, bool varying = false) {
    Session session;
    session.varying = varying;
    if (rows > 0) {
        session.ticksPerPing = int64_t(10000000.0 * kKeptSeconds / (rows - 0.5));
        session.scan->header.ping.ping_rate = float(10000000.0 / double(session.ticksPerPing));
    }
    SideScanNode node(session.Clock());
    node.SetSideScanLength(kKeptSeconds);
    TVGNode tvg;
    ThresholdNode threshold;
    BrightnessContrastNode brightness;
    ConvertFrom32f fromFloat;
    GammaFilterNode gamma;
    PictureSink sink;
    tvg.SetTVGParameters(true, 20.0f, 10.0f, 0.0f);
    brightness.SetBrightnessContrast(1.2f, 1.1f);
    gamma.SetGammaCorrection(1.5);
    if (chain) {
        node.AddOutput(&tvg);
        tvg.AddOutput(&threshold);
        threshold.AddOutput(&brightness);
        brightness.AddOutput(&fromFloat);
        fromFloat.AddOutput(&gamma);
        gamma.AddOutput(&sink);
    } else {
        node.AddOutput(&sink);
    }
    const int warmUp = rows > 0 ? 2 * rows : kPingRate * kKeptSeconds;
    for (int i = 0; i < warmUp; ++i) node.ProcessPacket(session.Next());
    // Scans are made ahead, outside the timing; the clock follows the scan being added.
    std::vector<SIDESCAN32F_PACKET> pings(64);
    std::vector<int64_t> times(pings.size());
    size_t next = pings.size();
    for (auto _ : state) {
        if (next == pings.size()) {
            state.PauseTiming();
            const int64_t start = session.now;
            for (size_t i = 0; i < pings.size(); ++i) {
                pings[i] = session.Next();
                times[i] = session.now;
            }
            session.now = start;
            next = 0;
            state.ResumeTiming();
        }
        session.now = times[next];
        node.ProcessPacket(pings[next++]);
    }
    state.counters["pictures"] = double(sink.pictures);
    state.counters["pings"] = double(state.iterations() + uint64_t(warmUp));
    state.counters["rows"] = double(node.Accumulator32f().RawRows());
}
void BM_SideScanNodePerPing(benchmark::State& state) { SideScanPerPing(state, false); }
void BM_SideScanChainPerPing(benchmark::State& state) { SideScanPerPing(state, true); }
// Lines of varying length: the raw width changes with the widest kept line.
void BM_SideScanNodePerPingVaryingWidth(benchmark::State& state) { SideScanPerPing(state, false, 0, true); }
// A window of as many lines as the picture has rows: no resampling along y.
void BM_SideScanNodePerPingRowsAsPicture(benchmark::State& state) { SideScanPerPing(state, false, 800); }

// What a ping adds, resized alone: its one line to one row of the picture's width by OpenCV's area
// resize on the calling thread.
void BM_NewRowsInterAreaOneThread(benchmark::State& state) {
    const int threads = cv::getNumThreads();
    cv::setNumThreads(1);
    const cv::Mat in(1, 2 * kPingSamples, CV_32F, const_cast<float*>(RawImage().data()));
    cv::Mat out(1, kW, CV_32F);
    for (auto _ : state) {
        cv::resize(in, out, cv::Size(kW, 1), 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(out.data);
    }
    cv::setNumThreads(threads);
}

// The rows a full window keeps (one a ping, each filtered along x and held with its line), each in
// an allocation of its own, as the accumulator holds them.
std::vector<std::shared_ptr<std::vector<float>>> KeptRows() {
    std::vector<std::shared_ptr<std::vector<float>>> rows;
    for (int r = 0; r < kPingRate * kKeptSeconds; ++r) {
        rows.push_back(std::make_shared<std::vector<float>>(size_t(kW)));
        for (int x = 0; x < kW; ++x) (*rows.back())[size_t(x)] = float(1000 + (r * 31 + x * 7) % 997);
    }
    return rows;
}

// A picture's resample along y of a full window: every kept row to the picture's 800 rows.
void BM_WindowAlongY(benchmark::State& state) {
    const auto kept = KeptRows();
    std::vector<const float*> rows;
    for (const auto& r : kept) rows.push_back(r->data());
    IppWorkspace ws;
    std::vector<float> out(size_t(kW) * kH);
    for (auto _ : state) {
        ws.ResizeAlongY(rows.data(), int(rows.size()), kW, out.data(), kH);
        benchmark::DoNotOptimize(out.data());
    }
}

// What any resample of the window reads: one pass over every kept row (sums in four vectors of
// eight lanes, independent of each other).
void BM_WindowReadOnce(benchmark::State& state) {
    typedef float Run __attribute__((vector_size(8 * sizeof(float))));
    const auto kept = KeptRows();
    for (auto _ : state) {
        Run a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (const auto& row : kept) {
            const float* in = row->data();
            for (int x = 0; x + 32 <= kW; x += 32) {
                Run v0, v1, v2, v3;
                std::memcpy(&v0, in + x, sizeof(Run));
                std::memcpy(&v1, in + x + 8, sizeof(Run));
                std::memcpy(&v2, in + x + 16, sizeof(Run));
                std::memcpy(&v3, in + x + 24, sizeof(Run));
                a0 += v0;
                a1 += v1;
                a2 += v2;
                a3 += v3;
            }
        }
        const Run sum = a0 + a1 + a2 + a3;
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_WindowAlongY)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_WindowReadOnce)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_NewRowsInterAreaOneThread)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(1.0, 0.001));
BENCHMARK(BM_SideScanNodePerPing)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(2.0, 0.001));
BENCHMARK(BM_SideScanChainPerPing)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(2.0, 0.001));
BENCHMARK(BM_SideScanNodePerPingRowsAsPicture)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(2.0, 0.001));
BENCHMARK(BM_SideScanNodePerPingVaryingWidth)->Unit(benchmark::kMicrosecond)->MinTime(SmokeOr(2.0, 0.001));

// Keeps each run's time per iteration so the ratios can be printed at the end.
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double resize = reporter.RealSeconds("BM_ResizeFloat"), area = reporter.RealSeconds("BM_OpenCvInterArea");
    const double areaOne = reporter.RealSeconds("BM_OpenCvInterAreaOneThread"), read = reporter.RealSeconds("BM_ReadSource");
    const double merge = reporter.RealSeconds("BM_DualMerge"), copy = reporter.RealSeconds("BM_MemcpyBaseline");
    // CPU time is this thread's: OpenCV may spread its resize over more threads.
    const double resizeCpu = reporter.CpuSeconds("BM_ResizeFloat"), areaCpu = reporter.CpuSeconds("BM_OpenCvInterArea");
    const double mergeCpu = reporter.CpuSeconds("BM_DualMerge"), copyCpu = reporter.CpuSeconds("BM_MemcpyBaseline");
    if (resize > 0 && area > 0 && areaCpu > 0)
        std::printf("render 16000x450 -> 1600x800: cubic antialiased %.2f ms, OpenCV INTER_AREA %.2f ms: %.2fx "
                    "(CPU time %.2fx)\n",
                    resize * 1e3, area * 1e3, resize / area, resizeCpu / areaCpu);
    if (resize > 0 && areaOne > 0)
        std::printf("render 16000x450 -> 1600x800: cubic antialiased %.2f ms, OpenCV INTER_AREA on one thread "
                    "%.2f ms: %.2fx\n",
                    resize * 1e3, areaOne * 1e3, resize / areaOne);
    if (resize > 0 && read > 0)
        std::printf("render 16000x450 -> 1600x800: cubic antialiased %.2f ms, one pass over the raw image %.2f ms: "
                    "%.2fx\n",
                    resize * 1e3, read * 1e3, resize / read);
    const double ping = reporter.RealSeconds("BM_RenderOnePing");
    if (ping > 0 && area > 0 && areaOne > 0)
        std::printf("render of one ping in a full window (its new line along x, every row along y): %.2f ms, "
                    "OpenCV INTER_AREA of the whole picture %.2f ms: %.2fx (on one thread %.2f ms: %.2fx)\n",
                    ping * 1e3, area * 1e3, ping / area, areaOne * 1e3, ping / areaOne);
    const double rowsAlone = reporter.RealSeconds("BM_NewRowsInterAreaOneThread");
    const double nodePing = reporter.RealSeconds("BM_SideScanNodePerPing");
    const double chainPing = reporter.RealSeconds("BM_SideScanChainPerPing");
    if (rowsAlone > 0 && nodePing > 0)
        std::printf("sidescan per ping (%d pings/s, %d s kept, 15 pictures/s): node %.1f us, OpenCV INTER_AREA of the "
                    "new rows alone on one thread %.2f us: %.1fx\n",
                    kPingRate, kKeptSeconds, nodePing * 1e6, rowsAlone * 1e6, nodePing / rowsAlone);
    // While lines enter, every row of the resampled picture changes: each picture handed on is
    // written whole at least once, whatever the node keeps between pings.
    if (rowsAlone > 0 && copy > 0)
        std::printf("sidescan per ping, the floor: writing each 1600x800 picture once (a memcpy, %.1f us) takes %.1f us "
                    "a ping at 15 pictures/s, %.1fx the new rows alone\n",
                    copy * 1e6, copy * 1e6 * 15.0 / kPingRate, copy * 15.0 / kPingRate / rowsAlone);
    // Each picture reads every kept row and writes every picture row.
    const double alongY = reporter.RealSeconds("BM_WindowAlongY"), readOnce = reporter.RealSeconds("BM_WindowReadOnce");
    if (alongY > 0 && readOnce > 0 && copy > 0)
        std::printf("sidescan picture of a full window (%d kept rows -> %d): resample along y %.1f us, reading every "
                    "kept row once %.1f us and writing the picture (memcpy) %.1f us: %.2fx their sum\n",
                    kPingRate * kKeptSeconds, kH, alongY * 1e6, readOnce * 1e6, copy * 1e6,
                    alongY / (readOnce + copy));
    const double asPicture = reporter.RealSeconds("BM_SideScanNodePerPingRowsAsPicture");
    if (rowsAlone > 0 && asPicture > 0)
        std::printf("sidescan per ping, a window of 800 lines (no resampling along y): node %.1f us, OpenCV "
                    "INTER_AREA of the new rows alone on one thread %.2f us: %.1fx\n",
                    asPicture * 1e6, rowsAlone * 1e6, asPicture / rowsAlone);
    const double varyingPing = reporter.RealSeconds("BM_SideScanNodePerPingVaryingWidth");
    if (rowsAlone > 0 && varyingPing > 0)
        std::printf("sidescan per ping, lines of varying length: node %.1f us, OpenCV INTER_AREA of the new rows "
                    "alone on one thread %.2f us: %.1fx\n",
                    varyingPing * 1e6, rowsAlone * 1e6, varyingPing / rowsAlone);
    if (rowsAlone > 0 && chainPing > 0)
        std::printf("sidescan per ping, node and the picture passes behind it: %.1f us, OpenCV INTER_AREA of the new "
                    "rows alone on one thread %.2f us: %.1fx\n",
                    chainPing * 1e6, rowsAlone * 1e6, chainPing / rowsAlone);
    if (merge > 0 && copy > 0 && copyCpu > 0)
        std::printf("merge two 1600x800 pictures: %.1f us, memcpy of the same bytes %.1f us: %.2fx (CPU time %.2fx)\n",
                    merge * 1e6, copy * 1e6, merge / copy, mergeCpu / copyCpu);
    return 0;
}
