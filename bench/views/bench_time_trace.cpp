// One time trace of 8,000 samples per call: TimeTracePlot::drawTrace with the replot painted into
// an offscreen 800 x 600 canvas, beside a bare antialiased QPainter::drawPolyline of the same
// points into an 800 x 600 QImage. Prints milliseconds per trace for both, the ratio, and the
// margin over 60 traces per second.
#include "bench/support/CounterReporter.h"
#include "views/TimeTracePlot.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QVector>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kSamples = 8000;

// Two traces that alternate, so every call draws a changed curve.
QVector<int> Trace(int phase)
{
    QVector<int> t(kSamples);
    for (int i = 0; i < kSamples; ++i)
        t[i] = int(32000.0 + 30000.0 * std::sin(i * 0.01 + phase) * std::exp(-i / 4000.0));
    return t;
}

void BM_TimeTracePlot(benchmark::State& state)
{
    TimeTracePlot plot;
    plot.show();
    // The canvas itself 800 x 600, painted into an image of its size.
    plot.resize(800, 600);
    plot.updateLayout();
    const QSize grow = QSize(800, 600) - plot.canvas()->size();
    plot.resize(plot.size() + grow);
    plot.updateLayout();
    QImage canvas(plot.canvas()->size(), QImage::Format_ARGB32_Premultiplied);
    plot.setDistanceRange(0.0, 120.0);
    const QVector<int> traces[2] = {Trace(0), Trace(1)};
    int k = 0;
    for (auto _ : state) {
        k ^= 1;
        plot.drawTrace(traces[k]);
        plot.canvas()->render(&canvas);
    }
    state.counters["ms/trace"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareDrawPolyline(benchmark::State& state)
{
    QImage image(800, 600, QImage::Format_ARGB32_Premultiplied);
    QPolygonF lines[2];
    for (int p = 0; p < 2; ++p) {
        const QVector<int> t = Trace(p);
        for (int i = 0; i < kSamples; ++i)
            lines[p] << QPointF(t[i] * 800.0 / 65535.0, i * 600.0 / kSamples);
    }
    int k = 0;
    for (auto _ : state) {
        k ^= 1;
        image.fill(QColor(89, 89, 89));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(144, 238, 144)));
        painter.drawPolyline(lines[k]);
    }
    state.counters["ms/trace"] = benchmark::Counter(double(state.iterations()) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_TimeTracePlot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDrawPolyline)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::map<std::string, double> values;
    CounterReporter reporter("ms/trace", values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plot = values["BM_TimeTracePlot"];
    const double bare = values["BM_BareDrawPolyline"];
    if (plot > 0 && bare > 0)
        std::printf("per trace of %d samples: plot %.3f ms, bare drawPolyline %.3f ms, ratio %.2f; "
                    "margin over 60 traces/s: %.1fx\n",
                    kSamples, plot, bare, plot / bare, (1000.0 / 60.0) / plot);
    return 0;
}
