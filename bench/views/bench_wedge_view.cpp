// One wedge frame as the view shows it: a 1024 x 768 wedge image of a 512-beam scan from the real
// image processor and presenter, 512 bottom points, the grids, gates and rulers, and the view's
// viewport painted through its paint event into a 1280 x 1024 image; beside a bare smooth QPainter::drawImage of the same image
// into the same rectangle, drawn between the frames so that a busy machine slows both alike. Again
// with roll compensation, where every ping turns the wedge and all items regenerate, and with roll
// compensation but without the range arcs the grid mode draws beside the depth lines (the frame's
// content before the arcs came). Prints ms per frame, the ratio and the margin over 60 frames per
// second.

#include "imaging/CoordinateConverter.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/ProcessedData.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"
#include "views/WedgeWidget.h"

#include "bench/support/BenchSmoke.h"
#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>
#include <log4cpp/Category.hh>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kBeams = 512, kSamples = 1024;
constexpr double kPi = 3.141592653589793;
// Edges 48.19 degrees from the horizontal (cosine 2/3): the sector's box is 4 : 3, so the 768-row
// image is 1024 wide.
constexpr float kStartAngle = 48.19f, kEndAngle = 131.81f;
constexpr int kFrameWidth = 1280, kFrameHeight = 1024;

std::shared_ptr<SonarScan> MakeScan(int ping)
{
    auto scan = std::make_shared<SonarScan>();
    PingHeader& h = scan->header.ping;
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.beam_count = kBeams;
    h.sample_count = kSamples;
    h.sample_format = 2;
    scan->samples.resize(size_t(kBeams) * kSamples * 2);
    auto* v = reinterpret_cast<uint16_t*>(scan->samples.data());
    for (int s = 0; s < kSamples; ++s)
        for (int b = 0; b < kBeams; ++b)
            v[size_t(s) * kBeams + size_t(b)] = uint16_t((s * 61 + b * 17 + ping * 997) & 0xFFFF);
    scan->beam_angles.resize(kBeams);
    const double span = double(kEndAngle - kStartAngle);
    for (int b = 0; b < kBeams; ++b)
        scan->beam_angles[size_t(b)] = float((-span / 2 + span * b / (kBeams - 1)) * kPi / 180);
    return scan;
}

// Two pings' images from the real processor and presenter.
struct Images {
    std::vector<std::shared_ptr<ProcessedWaterColData>> frames;
    double range = 0.0;
    Images()
    {
        ImageProcessor processor;
        ImagePresenter presenter(false);
        auto setup = std::make_shared<SonarSetup>();
        SonarSetupData& d = setup->GetSetupData();
        d.mode = 1;
        d.start_angle = kStartAngle;
        d.end_angle = kEndAngle;
        d.start_scan = 0.0;
        auto scan = MakeScan(0);
        range = scan->MaxRange();
        d.stop_scan = range;
        processor.AddOutput(&presenter);
        processor.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));
        processor.SetImageQuality(1);
        for (int i = 0; i < 2; ++i) {
            processor.ProcessPacket(std::make_shared<SonarScanPacket>(MakeScan(i)));
            frames.push_back(presenter.GetWaterColumnImage());
        }
    }
};

const Images& SharedImages()
{
    static const Images images;
    return images;
}

class BenchWedge : public zelk_gui_facade::WedgeWidget {
public:
    BenchWedge(double range, bool roll, bool arcs = true) : WedgeWidget(nullptr, false)
    {
        _SetupScene(true, false, false);
        _BindConverter(true);
        zelk_gui_facade::WedgeSettings s;
        s.bathymetricFrames = true;
        s.metric = true;
        s.showGridMode = 1;
        s.bottomPointSize = 3;
        s.displayTextSize = 10;
        s.rollCompensationSetting = roll ? 1 : 0;
        s.wedgeDisplayPreference = roll ? 3 : 0;
        _ApplySettings(s);
        if (!arcs)
            m_rangeArcs->setVisible(false);
        zelk_gui_facade::DisplaySettings g;
        g.setupValue16 = kEndAngle;
        g.setupValue20 = kStartAngle;
        g.viewingSector = kEndAngle - kStartAngle;
        g.oldStartScan = 0.1 * range;
        g.oldStopDepth = 0.8 * range;
        g.oldStopRange = 0.8 * range;
        g.rangeSpan = range;
        g.rollCompensationSetting = roll ? 1 : 0;
        _ApplyGeometry(g);
        _StopCursorRefresh();
        resize(kFrameWidth, kFrameHeight);
        show();
        for (int i = 0; i < kBeams; ++i) {
            const double a = (kStartAngle + (kEndAngle - kStartAngle) * i / (kBeams - 1)) * kPi / 180;
            const double r = 0.6 * range / std::sin(a);
            bottom.points.emplace_back(r * std::cos(a), r * std::sin(a) * (1.0 + 0.02 * std::sin(i * 0.3)));
            bottom.classes.push_back(i % 5);
        }
    }
    void Frame(const ProcessedWaterColData& wc, double attitude, QImage& target)
    {
        ShowImage(wc.image, wc.beam_angles);
        bottom.record_angles[0] = attitude;
        _ShowBathy(bottom);  // the bottom points, and the turn under roll compensation
        // Through the viewport's own paint, as the window paints it.
        GetView()->viewport()->render(&target, QPoint(), QRegion(), QWidget::RenderFlags());
    }
    // Where the image lands in the rendered frame.
    QRect ImageRect(const QImage& image) const
    {
        const Vector2D o = GetConverter()->GetOriginPixel();
        return GetView()->mapFromScene(QRectF(o.x, o.y, image.width(), image.height())).boundingRect();
    }
    ProcessedBathyData bottom;
};

void Quiet()
{
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::WARN);
}

// Where the upright wedge's image lands in the frame: the bare draw's rectangle.
QRect BareRect()
{
    static const QRect rect = [] {
        BenchWedge wedge(SharedImages().range, false);
        return wedge.ImageRect(SharedImages().frames[0]->image);
    }();
    return rect;
}

void BareDraw(QImage& target, const QRect& rect, const QImage& image)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect, image);
    painter.end();
    benchmark::DoNotOptimize(target.constBits());
}

void BM_WedgeFrame(benchmark::State& state)
{
    Quiet();
    const Images& images = SharedImages();
    // 0 steady, 1 roll compensation, 2 roll compensation without the range arcs.
    BenchWedge wedge(images.range, state.range(0) != 0, state.range(0) != 2);
    QImage target(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    // Each geometry update makes every item regenerate.
    int updates = 0;
    QObject::connect(wedge.GetConverter().get(), &CoordinateConverter::CoordinateConversionUpdated,
                     [&updates] { ++updates; });
    // The bare draw runs between the frames, so that both see the machine alike.
    const QRect bareRect = BareRect();
    QImage bareTarget(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    double bareSeconds = 0.0;
    int i = 0;
    // Each goes first every other time, so that neither finds the image in the cache more often.
    const auto bare = [&] {
        const auto start = std::chrono::steady_clock::now();
        BareDraw(bareTarget, bareRect, images.frames[size_t(i % 2)]->image);
        bareSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        if (i % 4 >= 2)
            bare();
        const auto start = std::chrono::steady_clock::now();
        wedge.Frame(*images.frames[size_t(i % 2)], i % 2 ? 3.0 : -3.0, target);
        benchmark::DoNotOptimize(target.constBits());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (i % 4 < 2)
            bare();
        ++i;
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bare_ms"] = 1e3 * bareSeconds / double(std::max<int64_t>(1, state.iterations()));
    state.counters["updates/frame"] = double(updates) / double(std::max<int64_t>(1, state.iterations()));
    // How often the cached overlay layers were drawn anew.
    state.counters["layer redraws/frame"] =
        double(wedge.GetView()->layerRedraws()) / double(std::max<int64_t>(1, state.iterations()));
    // How often the image was drawn only where the filled fan mask leaves it.
    state.counters["image cuts/frame"] =
        double(wedge.GetView()->imageCuts()) / double(std::max<int64_t>(1, state.iterations()));
}

void BM_BareDrawImage(benchmark::State& state)
{
    Quiet();
    const Images& images = SharedImages();
    const QRect rect = BareRect();
    QImage target(kFrameWidth, kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        BareDraw(target, rect, images.frames[size_t(i % 2)]->image);
        ++i;
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Two seconds each: a shorter run on a shared machine moves the ratio by a tenth.
BENCHMARK(BM_WedgeFrame)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(2.0, 0.001));
BENCHMARK(BM_BareDrawImage)->Unit(benchmark::kMillisecond)->MinTime(SmokeOr(2.0, 0.001));

class RatioReporter : public MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const double budget = 1000.0 / 60.0;
        const char* cases[] = {"steady", "roll compensation", "roll compensation, no range arcs"};
        for (int c = 0; c <= 2; ++c) {
            const std::string name = Find("BM_WedgeFrame/" + std::to_string(c));
            const double t = RealSeconds(name) * 1e3, b = Counter(name, "bare_ms");
            if (t <= 0)
                continue;
            std::printf("%s: wedge frame %.2f ms, bare drawImage between the frames %.2f ms, ratio %.2f, margin over "
                        "60 frames/s %.2fx\n",
                        cases[c], t, b, b > 0 ? t / b : 0.0, t > 0 ? budget / t : 0.0);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QImage& first = SharedImages().frames.front()->image;
    std::printf("wedge image %d x %d, %d beams, 512 bottom points, frame %d x %d\n", first.width(), first.height(),
                kBeams, kFrameWidth, kFrameHeight);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
