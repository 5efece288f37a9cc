// One heat-map update of the heat-map window: the facade's announcement, the pixmap made from
// the 1024 x 1024 image, the view scaled to it and painted offscreen; beside it a bare
// QPainter::drawImage of the same image into a widget of the view's size.
#include "SettingsPanelControls/Detection/DetectionFakes.h"

#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "bench/support/MedianReporter.h"
#include "views/ScalingGraphicsView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// A black image with one filled circle. The variant moves the circle and changes its green part: 0
// gives x = 300 and green 40, 57 gives x = 357 and green 97.
QImage HeatMap(int variant)
{
    QImage image(1024, 1024, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setBrush(QColor(255, 40 + variant % 100, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(300 + variant % 400, 500), 120, 120);
    return image;
}

class ImageWidget : public QWidget {
public:
    QImage image;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Drawing into the widget's rectangle scales the image, so the bare measurement includes
        // scaling to the view's size as well as painting.
        p.drawImage(rect(), image);
    }
};

void BM_HeatMapViewerRefresh(benchmark::State& state)
{
    auto part = std::make_shared<detectiontest::FakeDetection>(1);
    QWidget owner;
    auto* viewer = new HeatMapViewer(&owner);
    viewer->SetDetectionVeduru(part);
    auto* view = viewer->findChild<ScalingGraphicsView*>();
    QImage target(view->size(), QImage::Format_RGB32);
    // Made before the loop, so drawing them is not timed. Alternating between two different images
    // means that each update brings new content.
    const QImage images[2] = {HeatMap(0), HeatMap(57)};
    int i = 0;
    for (auto _ : state) {
        part->Settings().image = images[i++ & 1];
        part->Settings().text = QStringLiteral("update");
        // Announces the new settings to the viewer. The loop runs no event loop, so a change that
        // was only queued would not be delivered before the view is rendered.
        part->Report(2);
        // QGraphicsView has its own render() functions that hide QWidget's. The cast reaches the
        // QWidget one, which paints the view as a widget into the image.
        static_cast<QWidget*>(view)->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["view_w"] = view->width();
    state.counters["view_h"] = view->height();
    // Deleting a child takes it off its parent's list, so owner does not delete it again. The fake
    // part is still alive at this point.
    delete viewer;
}
BENCHMARK(BM_HeatMapViewerRefresh)->Unit(benchmark::kMillisecond);

void BM_BareDrawImage(benchmark::State& state)
{
    // The view's size in the window, measured the same way.
    QWidget owner;
    auto* viewer = new HeatMapViewer(&owner);
    // Copied by value, so it outlives the viewer deleted on the next line.
    const QSize size = viewer->findChild<ScalingGraphicsView*>()->size();
    delete viewer;
    ImageWidget widget;
    widget.resize(size);
    QImage target(size, QImage::Format_RGB32);
    const QImage images[2] = {HeatMap(0), HeatMap(57)};
    int i = 0;
    for (auto _ : state) {
        widget.image = images[i++ & 1];
        widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BareDrawImage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // The last argument 0 keeps a platform already set in the environment. This has to come before
    // QApplication, which loads the platform plugin.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    zelk_gui_facade::RegisterVeduruHintMetaTypes();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double viewer = reporter.RealSeconds("BM_HeatMapViewerRefresh");
    const double bare = reporter.RealSeconds("BM_BareDrawImage");
    // Printed only with both times above 0, as both serve as divisors. The margin divides the
    // 16.67 ms of a 60 Hz frame by the viewer's time, so 4 ms would show as 4.2x.
    if (viewer > 0 && bare > 0)
        std::printf("heat-map update (1024 x 1024): viewer %.2f ms, bare drawImage %.2f ms, ratio %.2f, "
                    "margin over 60 updates/s %.1fx\n",
                    viewer * 1e3, bare * 1e3, viewer / bare, (1.0 / 60.0) / viewer);
    return 0;
}
