// The wedge view on kestro's pings: a dragged start gate reaches the head as the gate its preview
// showed; the scan texts over it change with its images; and the snapshot port hands each client
// one JPEG of the view, on loopback only.

#include "WedgeOnKestro.h"

#include "views/DualWedge.h"
#include "views/ImageAndInfoView.h"
#include "views/TextOverlay.h"

#include "support/LogCapture.h"

#include <QDateTime>


#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

using namespace zelk_gui_facade;

namespace {

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

TEST_F(WedgeOnKestro, ADraggedStartGateReachesTheHeadAsItsPreviewShowed)
{
    LiveWedge wedge;
    ConnectWedge(wedge);
    wedge.resize(1024, 768);
    wedge.show();
    ASSERT_TRUE(PlayPings(wedge, 3));
    veduru->SetPlaying(false);
    FlushAll();
    // The head's bottom reached the view too.
    EXPECT_GT(wedge.BottomPoints(), 0u);

    const auto converter = wedge.GetConverter();
    ASSERT_TRUE(converter->HasRange());
    const double scanStart = converter->GetScanStart();
    const double scanStop = converter->GetScanStop();
    const QPolygonF gate = wedge.StartGateLine();
    ASSERT_GE(gate.size(), 2);
    const QPointF grip = gate[gate.size() / 2];
    QWidget* viewport = wedge.GetView()->viewport();
    const QPoint press = wedge.GetView()->mapFromScene(grip);
    // Far below the scan stop: the preview stops there, and so does the gate sent.
    const QPoint drop = wedge.GetView()->mapFromScene(
        QPointF(grip.x(), grip.y() + (scanStop - scanStart + 20.0) * converter->GetScale()));

    const QStringList sent = Through([&](TestBathyVeduru&) {
        SendMouse(viewport, QEvent::MouseButtonPress, press);
        SendMouse(viewport, QEvent::MouseMove, drop);
        EXPECT_TRUE(wedge.StartGateDragging());
        EXPECT_NEAR(wedge.StartGateDragDepth(), scanStop - scanStart, 1e-6);
        SendMouse(viewport, QEvent::MouseButtonRelease, drop);
    });
    const QStringList ranges = sent.filter(QRegularExpression("^range\\b"));
    ASSERT_EQ(ranges.size(), 1) << sent.join(" | ").toStdString();
    const QStringList words = ranges[0].split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(words.size(), 2);
    // A start at the stop range comes back 0.1 m short of it (the machine's rule).
    EXPECT_NEAR(words[1].toDouble(), scanStop - 0.1, 0.051) << ranges[0].toStdString();
}

bool Shell(const QString& command, QByteArray* out = nullptr)
{
    QProcess p;
    p.start("sh", {"-c", command});
    if (!p.waitForStarted())
        return false;
    // The view serves on this thread: keep its events running while the client waits.
    if (!WaitUntil([&] { return p.state() == QProcess::NotRunning; }, 20000))
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The text of one of an overlay's lines (its labels in the order of the lines).
QString LineText(const TextOverlay& overlay, TextOverlay::Line line)
{
    const QList<QLabel*> labels = overlay.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    return line < labels.size() ? labels[line]->text() : QString();
}

// The text an overlay shows for the facade's latest scan information.
QString LatestText(DisplayVeduru& display, TextOverlay::Line line)
{
    TextOverlay fresh;
    fresh.SetVeduru(std::shared_ptr<DisplayVeduru>());
    fresh.SetScanInfo(display.GetDisplaySettings().imageInfo);
    return LineText(fresh, line);
}

// While water-column images come the view's overlay holds each ping's scan information for the
// next image, so that texts and image change in one paint; each image finds the latest texts
// shown, and what waits is shown when no image follows.
TEST_F(WedgeOnKestro, ScanTextsChangeWithTheImages)
{
    LiveWedge wedge;
    ConnectWedge(wedge);
    ImageAndInfoView view;
    view.SetVeduru(display);
    const TextOverlay& overlay = *view.GetTextOverlay();
    const auto current = [&] {
        return LineText(overlay, TextOverlay::PingNumber) == LatestText(*display, TextOverlay::PingNumber);
    };
    int infos = 0, held = 0, images = 0, behind = 0;
    QObject watcher;  // gone before what its slots read
    QObject::connect(display.get(), &IVeduruSignals::DisplayChanged, &watcher, [&](DisplayHint flags) {
        if (!flags.Has(DisplayHint::ImageInfoChanged) || images == 0)
            return;
        ++infos;
        held += current() ? 0 : 1;
    });
    QObject::connect(relay.get(), &WedgeVeduru::WCReady, &watcher, [&] {
        ++images;
        behind += current() ? 0 : 1;
    });
    ASSERT_TRUE(PlayPings(wedge, 6));
    veduru->SetPlaying(false);
    FlushAll();
    EXPECT_GT(held, 0) << "of " << infos;
    EXPECT_EQ(behind, 0) << "of " << images;
    ASSERT_TRUE(WaitUntil(current, 5000));
}

// With its paint log on, the wedge writes each ping once, when it is first painted, with the time
// the ping was decoded, before the time its paint ended.
TEST_F(WedgeOnKestro, PaintLogHasEachPaintedPingOnceWithItsDecodeTime)
{
    LogCapture paints("WedgeWidget.Paint");
    LiveWedge wedge;
    ConnectWedge(wedge);
    wedge.resize(800, 600);
    wedge.show();
    ASSERT_TRUE(PlayPings(wedge, 4));
    ASSERT_TRUE(WaitUntil([&] { return paints.Lines().size() >= 3; }, 30000));
    veduru->SetPlaying(false);
    FlushAll();
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    int last = -1;
    for (const LogCapture::Line& line : paints.Lines()) {
        int ping = 0;
        double received = 0.0, painted = 0.0;
        ASSERT_EQ(std::sscanf(line.message.c_str(), "ping %d received %lf painted %lf", &ping, &received, &painted), 3)
            << line.message;
        EXPECT_GT(ping, last) << line.message;
        last = ping;
        // Millisecond stamps of one clock: decoded first, painted within the run.
        EXPECT_LE(received, painted + 0.001) << line.message;
        EXPECT_GT(received, now - 60.0) << line.message;
        EXPECT_LE(painted, now + 0.001) << line.message;
    }
}

TEST(WedgeSnapshot, HandsEachClientOneJpegOfTheViewOnLoopbackOnly)
{
    REQUIRE_PRIVATE_NETWORK();
    WedgeWidget wedge;
    ASSERT_TRUE(wedge.IsServingSnapshots());
    // Off-screen wedges never take the port, so they cannot keep the main view from serving it.
    WedgeWidget zoom(nullptr, false);
    EXPECT_FALSE(zoom.IsServingSnapshots());

    auto relay = std::make_shared<WedgeVeduru>();
    wedge.SetWedgeVeduru(relay);
    emit relay->WedgeChanged(WedgeHint(2));
    QImage image(600, 400, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 128));
    wedge.ShowImage(image, nullptr);
    wedge.resize(700, 500);
    wedge.show();
    const QSize viewSize = wedge.GetView()->size();

    QTemporaryDir dir;
    for (int i = 0; i < 2; ++i) {
        const QString file = dir.filePath(QString("shot%1.jpg").arg(i));
        ASSERT_TRUE(Shell("socat -u TCP:127.0.0.1:9199 - > " + file));
        QByteArray size;
        ASSERT_TRUE(Shell("/usr/bin/python3 -c \"from PIL import Image; im = Image.open('" + file +
                              "'); print(im.format, im.size[0], im.size[1])\"",
                          &size));
        EXPECT_EQ(size.trimmed(), "JPEG 1024 768");
        EXPECT_EQ(wedge.GetView()->size(), viewSize);
    }
    EXPECT_FALSE(Shell("nc -z -w 2 127.0.0.2 9199"));
}

TEST(WedgeSnapshot, ListensOnTheAddressTheGuiSettingsName)
{
    REQUIRE_PRIVATE_NETWORK();
    {
        SettingsPtr gui = OpenGuiSettings();
        gui->setValue("WedgeSnapshot/listen_address", "127.0.0.2");
        gui->sync();
    }
    WedgeWidget wedge;
    EXPECT_TRUE(wedge.IsServingSnapshots());
    QByteArray reply;
    EXPECT_TRUE(Shell("socat -u TCP:127.0.0.2:9199 - | head -c 20", &reply));
    EXPECT_EQ(reply, "Failed to save image");  // a view without a scene has nothing to show
    EXPECT_FALSE(Shell("nc -z -w 2 127.0.0.1 9199"));
    OpenGuiSettings()->remove("WedgeSnapshot/listen_address");
}

// The pair's view binds each side through the display facade: both heads' relays then hand
// their edits to the pair's sub-facade.
TEST(DualWedgeOnDisplay, BindsBothHeadsRelaysToTheDisplayFacade)
{
    REQUIRE_PRIVATE_NETWORK();
    SetSonarBuilderFactory(nullptr);
    auto protege = std::make_shared<GUIProtege>();
    protege->id = 3;
    auto veduru = std::make_shared<BathyVeduru>(protege, nullptr);
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.9", "1234", 0));
    request->SetSecondary(RequestHead("127.0.0.10", "1235", 1));
    veduru->Connect(request);
    ASSERT_EQ(veduru->GetHeads().size(), 2u);
    auto display = std::make_shared<DisplayVeduru>();
    display->BindBathy(veduru);
    ASSERT_EQ(display->GetDisplayLayout().sonarIds.size(), 2u);

    DualWedge pair;
    pair.SetVeduru(display);
    int cursors = 0;
    QObject::connect(veduru.get(), &IVeduruSignals::BathyChanged, &pair, [&](BathyHint h) {
        if (h.bits == BathyHint::CursorChanged)
            ++cursors;
    });
    for (const BathyVeduru::Head& head : veduru->GetHeads())
        head.wedge->SetCursorInfo(CursorInfo{});
    EXPECT_EQ(cursors, 2);
    veduru->Disconnect();
}

}  // namespace
