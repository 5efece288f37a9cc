// Per ping at 60 Hz the text overlay gets new scan information (ping number, sonar time and sound
// speed change, the rest stays) and the status strip an unchanged status record: SetScanInfo
// plus the strip's refresh, offscreen, beside a bare QLabel::setText of the same fifteen texts
// on fifteen labels. Prints microseconds per ping for both and the ratio.
#include "imaging/ProcessedData.h"
#include "bench/support/CounterReporter.h"
#include "facade/DisplayVeduru.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

using namespace zelk_gui_facade;

namespace {

class StillDisplay : public DisplayVeduru {
public:
    StatusBarInfo status;
    DisplayLayout GetDisplayLayout() const override { return {}; }
    DisplaySettings GetDisplaySettings() const override { return {}; }
    StatusBarInfo GetStatusBarInfo() const override { return status; }
    OptionsSettings GetOptions() const override { return {}; }
    std::shared_ptr<ProcessedSideScanData> GetSS() const override { return {}; }
    std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString&) override { return {}; }
    void RequestNotification() override {}
    void SetNotificationFlag(bool) override {}
};

WedgeImageInfo Ping(int n)
{
    WedgeImageInfo info;
    info.sweepTime = 250.0;
    info.bandwidth = 40000.0;
    info.startFrequency = {{0, 380.0}};
    info.stopFrequency = {{0, 420.0}};
    info.pingNumber = {{0, n}};
    info.time = {{0, 1700000000.0 + n / 60.0}};
    info.pingRate = 60.0;
    info.lostPacketTotal = 0;
    info.lostPacketPeriod = 10;
    info.nadirDepth = {{0, 42.0}};
    info.soundSpeed = {{0, 1480.0f + float(n % 20) * 0.1f}};
    info.boatRoll = 1.0;
    info.boatRollShown = true;
    info.boatPitch = 0.5;
    info.boatPitchShown = true;
    info.roll = 1.0;
    info.pitch = 0.5;
    info.yaw = 90.0;
    info.attitudeValid = true;
    info.resolution = 1.9;
    info.focusDistance = 20.0;
    return info;
}

StatusBarInfo Status()
{
    StatusBarInfo s;
    for (int g = 1; g < 5; ++g) {
        s.sonarStatus.groups[g].state = QStringLiteral("Normal");
        s.sonarStatus.groups[g].description = QStringLiteral("Normal Sonar Stream");
        s.sonarStatus.groups[g].firstColour = 5;
        s.sonarStatus.groups[g].secondColour = 8;
    }
    for (auto& stream : s.s7kInfo.streams)
        stream = {true, false, QStringLiteral("S7K Stream"), 8};
    s.insConnection.statusBarEnabled = true;
    for (auto& part : s.applanixStatus.parts)
        part = {QStringLiteral("Nav: Full"), QStringLiteral("OK"), QString(), 8};
    return s;
}

void BM_OverlayAndStrip(benchmark::State& state)
{
    auto display = std::make_shared<StillDisplay>();
    display->status = Status();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* overlay = new TextOverlay;
    overlay->SetVeduru(display);
    auto* strip = new StatusBarWidget;
    strip->SetVeduru(display);
    layout->addWidget(overlay);
    layout->addWidget(strip);
    window.show();
    int n = 0;
    for (auto _ : state) {
        overlay->SetScanInfo(Ping(++n));
        emit display->DisplayChanged(DisplayHint(DisplayHint::StatusChanged));
        QApplication::sendPostedEvents();
    }
    state.counters["us/ping"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareSetText(benchmark::State& state)
{
    // The texts the overlay shows for two successive pings.
    TextOverlay reference;
    reference.SetVeduru(std::make_shared<StillDisplay>());
    std::array<std::array<QString, TextOverlay::LineCount>, 2> texts;
    for (int k = 0; k < 2; ++k) {
        reference.SetScanInfo(Ping(k + 1));
        for (int i = 0; i < TextOverlay::LineCount; ++i)
            texts[size_t(k)][size_t(i)] = reference.GetLine(TextOverlay::Line(i))->text();
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    std::array<QLabel*, TextOverlay::LineCount> labels;
    for (auto& label : labels)
        layout->addWidget(label = new QLabel);
    window.show();
    size_t k = 0;
    for (auto _ : state) {
        k ^= 1;
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->setText(texts[k][i]);
        QApplication::sendPostedEvents();
    }
    state.counters["us/ping"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_OverlayAndStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterVeduruHintMetaTypes();
    benchmark::Initialize(&argc, argv);
    std::map<std::string, double> values;
    CounterReporter reporter("us/ping", values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double view = values["BM_OverlayAndStrip"] * 1e6;
    const double bare = values["BM_BareSetText"] * 1e6;
    if (view > 0 && bare > 0)
        std::printf("per ping: overlay + strip %.2f us, bare setText of 15 labels %.2f us, ratio %.2f\n", view, bare,
                    view / bare);
    return 0;
}
