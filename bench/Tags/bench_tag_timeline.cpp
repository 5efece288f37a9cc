// The tag timeline redrawn with 10,000 tags on a 1920-pixel timeline (offscreen): clearing the
// scene, placing every bar through the facade's time-to-frame conversion, its tooltip and
// opacity; beside a bare QGraphicsScene::clear and addRect loop of the same rectangles. Prints ms
// per redraw and the ratio.

#include "Tags/TagEventView.h"
#include "tests/Tags/FakePlayback.h"

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsScene>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kTags = 10000, kWidth = 1920, kHeight = 12;
constexpr std::uint32_t kFrames = 200000;

TagInfoSet MakeTags()
{
    TagInfoSet tags;
    for (int i = 0; i < kTags; ++i) {
        auto t = std::make_shared<TagInfo>(TagInfo::CreateNew());
        t->SetPingNumber(i * 20);
        t->SetTime(double(i * 20));
        t->SetDuration(double(i % 50));
        t->SetDescription("tag " + std::to_string(i));
        tags.insert(t);
    }
    return tags;
}

void BM_TimelineRedraw(benchmark::State& state)
{
    // A recording of kFrames pings, one a second from t = 0.
    auto playback = std::make_shared<tagtest::FakePlayback>(std::int32_t(kFrames));
    TagEventView view;
    view.resize(kWidth, kHeight);
    view.SetVeduru(playback);
    const TagInfoSet tags = MakeTags();
    for (auto _ : state) view.RefreshTags(kFrames, tags);
    state.counters["bars"] = double(view.GetScene()->items().size());
}

void BM_BareAddRect(benchmark::State& state)
{
    QGraphicsScene scene;
    std::vector<QRectF> rects;
    for (const TAG_INFO& t : MakeTags()) {
        int x = 0, w = 0;
        TagEventView::PlaceBar(std::uint32_t(t->GetTime()), std::uint32_t(t->GetTime() + t->GetDuration()), kFrames,
                               kWidth, x, w);
        rects.emplace_back(x, 0, w, kHeight);
    }
    for (auto _ : state) {
        scene.clear();
        for (const QRectF& r : rects) scene.addRect(r);
    }
    state.counters["bars"] = double(scene.items().size());
}

BENCHMARK(BM_TimelineRedraw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAddRect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double view = reporter.RealSeconds("BM_TimelineRedraw") * 1e3, bare = reporter.RealSeconds("BM_BareAddRect") * 1e3;
    std::printf("timeline redraw of %d tags: %.2f ms, bare addRect loop %.2f ms, ratio %.2f\n", kTags, view, bare,
                bare > 0 ? view / bare : 0.0);
    benchmark::Shutdown();
    return 0;
}
