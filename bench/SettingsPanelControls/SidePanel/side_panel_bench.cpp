// The side panel's page switches: the first switch to the bathymetric page builds it from the
// shipped list (no sonar); a switch between two built pages only changes the stack's current
// page. Beside them, QStackedWidget::setCurrentWidget between two plain widgets.
#include "CustomControls/CustomControls.h"
#include "SettingsPanelControls/SidePanel.h"
#include "bench/support/MedianReporter.h"
#include "facade/Veduru.h"
#include "facade/api/VeduruHints.h"
#include "services/MetaTypes.h"

#include <QApplication>
#include <QStackedWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zelk_gui_facade {
// Calls _ShowPanel directly, so the timings below hold the switch itself and no click or signal
// delivery on the way in.
struct SidePanelProbe {
    static void Show(SidePanel& panel, int kind) { panel._ShowPanel(kind); }
};
}  // namespace zelk_gui_facade

namespace {

using namespace zelk_gui_facade;

// Created at the first call, which comes after main has built the QApplication, and shared by the
// panels of both benchmarks. Returned by reference so that main can empty the static pointer
// itself.
std::shared_ptr<Veduru>& TheVeduru()
{
    static auto veduru = std::make_shared<Veduru>();
    return veduru;
}

void BM_FirstSwitchToBathyPage(benchmark::State& state)
{
    for (auto _ : state) {
        // A page is built only once per panel, so each iteration needs a new one; making and
        // binding it stays off the clock.
        state.PauseTiming();
        auto panel = std::make_unique<SidePanel>();
        panel->SetVeduru(TheVeduru());
        state.ResumeTiming();
        SidePanelProbe::Show(*panel, BathyPanelGroup);
        benchmark::DoNotOptimize(panel->GetPage(BathyPanelGroup));
        state.PauseTiming();
        panel.reset();
        // No event loop runs here, so objects released with deleteLater would pile up over the
        // iterations unless their deletion is delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSwitchToBathyPage)->Unit(benchmark::kMillisecond);

void BM_CachedSwitchBackAndForth(benchmark::State& state)
{
    SidePanel panel;
    panel.SetVeduru(TheVeduru());
    // Both pages are built before the loop. Ending on the bathymetric page makes the first timed
    // switch a real change.
    SidePanelProbe::Show(panel, PlaybackPanelGroup);
    SidePanelProbe::Show(panel, BathyPanelGroup);
    for (auto _ : state) {
        SidePanelProbe::Show(panel, PlaybackPanelGroup);
        SidePanelProbe::Show(panel, BathyPanelGroup);
        benchmark::DoNotOptimize(panel.GetStack()->currentWidget());
    }
}
BENCHMARK(BM_CachedSwitchBackAndForth)->Unit(benchmark::kMicrosecond);

void BM_BareStackSwitchBackAndForth(benchmark::State& state)
{
    QStackedWidget stack;
    auto* a = new QWidget();
    auto* b = new QWidget();
    // The first widget added becomes the current one, so starting the loop with b changes the page
    // at every call. The stack owns both widgets.
    stack.addWidget(a);
    stack.addWidget(b);
    for (auto _ : state) {
        stack.setCurrentWidget(b);
        stack.setCurrentWidget(a);
        benchmark::DoNotOptimize(stack.currentWidget());
    }
}
BENCHMARK(BM_BareStackSwitchBackAndForth)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The 0 keeps a platform already set in the environment; QApplication reads the variable when
    // constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    InitCustomControls();
    RegisterMetaTypes();
    RegisterVeduruHintMetaTypes();
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double first = reporter.RealSeconds("BM_FirstSwitchToBathyPage");
    // An iteration makes two switches: 8 us per iteration gives 4 us per switch.
    const double cached = reporter.RealSeconds("BM_CachedSwitchBackAndForth") / 2.0;
    const double bare = reporter.RealSeconds("BM_BareStackSwitchBackAndForth") / 2.0;
    // Releases the facade while the QApplication still exists; a static would otherwise outlive
    // it.
    TheVeduru().reset();
    if (first > 0 && cached > 0 && bare > 0)
        std::printf("side panel: first switch to the bathymetric page %.2f ms, cached switch %.2f us, bare stack "
                    "switch %.2f us; cached / bare %.1f, first / cached %.0f\n",
                    first * 1e3, cached * 1e6, bare * 1e6, cached / bare, first / cached);
    return 0;
}
