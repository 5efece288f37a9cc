// Per ping at 60 Hz the text overlay gets new scan information (ping number, sonar time and sound
// speed change, the rest stays) and the status strip an unchanged status record: SetScanInfo
// plus the strip's refresh, offscreen, beside a bare QLabel::setText of the same fifteen texts
// on fifteen labels. Prints microseconds per ping for both and the ratio.
// A new sidescan picture (1600 x 800) on a display of a 1600 x 1000 window's size: the view's
// repaint beside a bare smooth draw of the picture into an image of the viewport's size. A ping's
// repaint of the wedge's viewport in the image area (backdrop, wedge, overlay, legends and logo
// over it) beside a bare fill of the same rectangle.
#include "imaging/ProcessedData.h"
#include "bench/support/CounterReporter.h"
#include "facade/DisplayVeduru.h"
#include "facade/WedgeVeduru.h"
#include "views/ImageAndInfoView.h"
#include "views/ScalingGraphicsView.h"
#include "views/SideScanDisplay.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QApplication>
#include <QGraphicsView>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

using namespace zelk_gui_facade;

namespace {

// Measures what three parts of the display cost per update, each beside a bare Qt operation on
// comparable content. A display stub with fixed answers feeds the real widgets, and nothing
// changes until a benchmark pushes new data or emits a signal. Fixtures show the widgets and
// settle their layout before timing starts; each loop then triggers an update and forces its
// delivery within the iteration. The results travel as inverted rate counters through the reporter
// to main, which converts them to microseconds and prints a ratio when both members of a pair ran.
class StillDisplay : public DisplayVeduru {
public:
    StatusBarInfo status;
    DisplayLayout layout;
    // Null unless a fixture sets it; the same relay is returned whatever sonar id is asked for.
    std::shared_ptr<WedgeVeduru> relay;
    DisplayLayout GetDisplayLayout() const override { return layout; }
    DisplaySettings GetDisplaySettings() const override { return {}; }
    StatusBarInfo GetStatusBarInfo() const override { return status; }
    OptionsSettings GetOptions() const override { return {}; }
    std::shared_ptr<ProcessedSideScanData> GetSS() const override { return {}; }
    std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString&) override { return relay; }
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
    // Starts at 1, so group 0 keeps its default values.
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
    // Set before the strip is attached and never altered afterwards, so each StatusChanged signal
    // in the loop reports a record with the same content.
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
        // Delivers the events the two updates have posted, such as layout and repaint requests,
        // inside the timed iteration; otherwise they would pile up and their cost would be missed.
        QApplication::sendPostedEvents();
    }
    // kIsRate divides the iterations by the run's CPU time and kInvert flips the result, so the
    // stored value is seconds per ping despite the counter's name: 1000 pings in 0.02 s give
    // 0.00002, which main prints as 20 us.
    state.counters["us/ping"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareSetText(benchmark::State& state)
{
    // The texts the overlay shows for two successive pings.
    TextOverlay reference;
    // This overlay is never shown; it only formats the texts, so that the labels receive the same
    // strings as the real view without the formatting being timed.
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
        // Alternates between the two pings, so lines that differ between them get new text in
        // every iteration, while the others are set to the text they already hold.
        k ^= 1;
        for (size_t i = 0; i < labels.size(); ++i)
            labels[i]->setText(texts[k][i]);
        QApplication::sendPostedEvents();
    }
    state.counters["us/ping"] = benchmark::Counter(double(state.iterations()),
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The seed shifts red and green by one at every pixel, so no pixel is equal in the pictures of
// seeds 0 and 1. Writing through a QRgb pointer relies on Format_RGB32 storing four bytes per
// pixel.
QImage SideScanPicture(int seed)
{
    QImage picture(1600, 800, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            row[x] = qRgb((x * 7 + y + seed) & 255, (y * 3 + seed) & 255, (x ^ y) & 255);
    }
    return picture;
}

// The sidescan display as the 1600 x 1000 window lays it out.
struct ShownSideScan {
    ShownSideScan()
    {
        display.resize(1244, 389);
        display.show();
        // Lets the pending show and resize events run first, so that the picture arrives at a view
        // that already has its final size.
        QApplication::processEvents();
        display.ShowSideScan(pictures[0], 0.1, 1500.0);
    }
    SideScanDisplay display;
    // Members are initialised before the constructor body runs, so the first picture is ready when
    // the body shows it.
    const std::array<QImage, 2> pictures{{SideScanPicture(0), SideScanPicture(1)}};
};

void BM_SideScanPicture(benchmark::State& state)
{
    ShownSideScan shown;
    QWidget* viewport = shown.display.GetBaseView()->viewport();
    size_t k = 0;
    for (auto _ : state) {
        // The fixture already shows picture 0, so flipping first makes the very first iteration,
        // like each later one, bring a different picture.
        k ^= 1;
        shown.display.ShowSideScan(shown.pictures[k], 0.1, 1500.0);
        // repaint() paints before it returns, whereas update() would only queue the work.
        viewport->repaint();
    }
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareSmoothDraw(benchmark::State& state)
{
    ShownSideScan shown;
    // Read after the fixture has shown its picture, so the bare draw uses the mapping the view
    // holds for it and covers the same target size.
    const QTransform transform = shown.display.GetBaseView()->viewportTransform();
    QImage target(shown.display.GetBaseView()->viewport()->size(), QImage::Format_RGB32);
    size_t k = 0;
    for (auto _ : state) {
        k ^= 1;
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(transform);
        painter.drawImage(QPointF(0, 0), shown.pictures[k]);
    }
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The image area of one sonar with its logo and legends, as the 1600 x 1000 window lays it out.
struct ShownImageArea {
    ShownImageArea()
    {
        display->layout.sonarIds = {QStringLiteral("A")};
        display->layout.bathyFlag3 = true;
        display->layout.showLogo = true;
        display->relay = std::make_shared<WedgeVeduru>();
        // The layout and relay are filled in beforehand because the stub emits no change signal
        // that would make the view read them again later.
        view.SetVeduru(display);
        view.resize(1244, 485);
        view.show();
        QApplication::processEvents();
        // Borrowed pointer: the viewport belongs to the view's widgets and is valid only while
        // this fixture lives.
        viewport = qobject_cast<WedgeWidget*>(view.GetWedge())->GetView()->viewport();
    }
    // Declared before the view, so the display is built first and destroyed last.
    std::shared_ptr<StillDisplay> display = std::make_shared<StillDisplay>();
    ImageAndInfoView view;
    QWidget* viewport = nullptr;
};

void BM_ImageAreaRepaint(benchmark::State& state)
{
    ShownImageArea shown;
    for (auto _ : state) {
        // update() only queues a repaint of the viewport; the next call delivers it, so requests
        // cannot merge across iterations.
        shown.viewport->update();
        QApplication::sendPostedEvents();
    }
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareFill(benchmark::State& state)
{
    // The whole image area is built just to obtain the viewport's size, which keeps the filled
    // rectangle equal to the repainted one if the layout changes.
    ShownImageArea shown;
    QImage target(shown.viewport->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.fillRect(target.rect(), Qt::black);
    }
    state.counters["us/frame"] = benchmark::Counter(double(state.iterations()),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_OverlayAndStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SideScanPicture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSmoothDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageAreaRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareFill)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    // Must precede QApplication, which picks its platform plugin during construction; the
    // benchmarks then need no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    RegisterVeduruHintMetaTypes();
    benchmark::Initialize(&argc, argv);
    std::map<std::string, double> values;
    // The reporter writes into values by reference, and only for "us/ping"; the "us/frame"
    // counters are read back from the reporter itself.
    CounterReporter reporter("us/ping", values);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The counter holds seconds, hence 1e6. A benchmark that was filtered out yields 0 through
    // operator[], and its line is not printed.
    const double view = values["BM_OverlayAndStrip"] * 1e6;
    const double bare = values["BM_BareSetText"] * 1e6;
    if (view > 0 && bare > 0)
        std::printf("per ping: overlay + strip %.2f us, bare setText of 15 labels %.2f us, ratio %.2f\n", view, bare,
                    view / bare);
    // Gives the median in microseconds, or 0 for a benchmark that did not run, which the checks
    // below use to skip the pair: 0.00125 s becomes 1250.
    const auto perFrame = [&](const char* name) {
        return reporter.Has(name) ? reporter.Counter(name, "us/frame") * 1e6 : 0.0;
    };
    const double picture = perFrame("BM_SideScanPicture"), smooth = perFrame("BM_BareSmoothDraw");
    if (picture > 0 && smooth > 0)
        std::printf("per sidescan picture: view repaint %.1f us, bare smooth draw %.1f us, ratio %.2f\n", picture,
                    smooth, picture / smooth);
    const double area = perFrame("BM_ImageAreaRepaint"), fill = perFrame("BM_BareFill");
    if (area > 0 && fill > 0)
        std::printf("per wedge repaint in the image area: %.1f us, bare fill %.1f us, ratio %.2f\n", area, fill,
                    area / fill);
    return 0;
}
