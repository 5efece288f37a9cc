// The cursor read-out makes the facade emit BathyChanged with bit value 32 up to 200 times a
// second to the view field, algorithm and research panels, which must test the bit before
// reading any state. Time per emission with the three panels bound to a stand-in of the selected
// bathymetric facade, beside the same emission to one empty slot; prints both and the ratio.
#include "SettingsPanelControls/BathyPanelFacade.h"

#include "CustomControls/CustomControls.h"
#include "SettingsPanelControls/AlgorithmView.h"
#include "SettingsPanelControls/ResearchView.h"
#include "SettingsPanelControls/ViewField.h"
#include "bench/support/MedianReporter.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

using namespace zelk_gui_facade;

namespace {

constexpr int kEmissions = 10000;

void BM_PanelsCursorChange(benchmark::State& state)
{
    auto facade = std::make_shared<panel_doubles::BathyPanelFacade>();
    ViewField view;
    AlgorithmView algorithm;
    ResearchView research;
    view.SetVeduru(facade);
    algorithm.SetVeduru(facade);
    research.SetVeduru(facade);
    panel_doubles::RecordingBathy* bathy = facade->bathy.get();
    for (auto _ : state)
        emit bathy->BathyChanged(BathyHint(BathyHint::CursorChanged));
    if (bathy->reads != 0)
        state.SkipWithError("a panel read the state on the cursor bit");
}

void BM_EmptySlot(benchmark::State& state)
{
    auto facade = std::make_shared<panel_doubles::BathyPanelFacade>();
    panel_doubles::RecordingBathy* bathy = facade->bathy.get();
    QObject receiver;
    int seen = 0;
    QObject::connect(bathy, &IVeduruSignals::BathyChanged, &receiver, [&seen](BathyHint) { ++seen; });
    for (auto _ : state)
        emit bathy->BathyChanged(BathyHint(BathyHint::CursorChanged));
    benchmark::DoNotOptimize(seen);
}

BENCHMARK(BM_PanelsCursorChange)->Iterations(kEmissions)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_EmptySlot)->Iterations(kEmissions)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    InitCustomControls();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double panels = reporter.RealSeconds("BM_PanelsCursorChange") * 1e9;
    const double bare = reporter.RealSeconds("BM_EmptySlot") * 1e9;
    if (panels > 0 && bare > 0)
        std::printf("BathyChanged(32) to the three panels %.0f ns per emission | to one empty slot %.0f ns | "
                    "panels/empty ratio %.2f\n",
                    panels, bare, panels / bare);
    benchmark::Shutdown();
    return 0;
}
