// The wedge as a person sees it: a 1024 x 768 window under Xvfb fed by kestro through the real
// presenter with a dark-blue-to-yellow colour map; the grabbed window shows the colour map inside
// the sector, black beside it (in the image's rectangle too), and the start gate in the gate colour.

#include "../WedgeOnKestro.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

using namespace zelk_gui_facade;

namespace {

constexpr double kDeg = 3.141592653589793 / 180.0;

QPoint WindowPixel(LiveWedge& w, double x, double y, bool relative = false) { return w.WidgetPixel(x, y, relative); }

// Dark blue (0, 0, 128) to yellow (255, 255, 0): red equals green and blue falls as they rise.
bool OnRamp(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    return std::abs(r - g) <= 12 && std::fabs(b - 128.0 * (1.0 - r / 255.0)) <= 14.0;
}

bool Black(QRgb c) { return qRed(c) <= 10 && qGreen(c) <= 10 && qBlue(c) <= 10; }

class WedgeOnScreen : public WedgeOnKestro {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "no X display (xvfb-run)";
        WedgeOnKestro::SetUp();
    }
};

TEST_F(WedgeOnScreen, ShowsTheColourMapInsideTheSectorAndBlackBesideIt)
{
    LiveWedge wedge;
    ConnectWedge(wedge);
    LoadRampColourMap();
    wedge.resize(1024, 768);
    wedge.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wedge));

    // A start gate away from the apex, so that its arc can be seen; it comes back as a geometry.
    const double stopRange = wedge.GetConverter()->GetStopRange();
    ASSERT_GT(stopRange, 0.0);
    veduru->ChangeUpperFilter(0.25 * stopRange);
    FlushAll();
    ASSERT_TRUE(WaitUntil([&] { return wedge.GetConverter()->GetScanStart() > 0.1 * stopRange; }, 10000));
    ASSERT_TRUE(PlayPings(wedge, 3));
    veduru->SetPlaying(false);
    FlushAll();
    WaitUntil([] { return false; }, 300);  // the last paints

    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QImage shot = screen->grabWindow(wedge.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    const char* keep = std::getenv("ZELK_VIEWS_SHOT_DIR");
    shot.save(QString::fromLocal8Bit(keep ? keep : ::testing::TempDir().c_str()) + "/wedge_on_screen.png");

    const auto c = wedge.GetConverter();
    const double start = c->GetStartAngle(), end = c->GetEndAngle();
    const double r0 = c->GetStartRange(), r1 = c->GetStopRange();
    const auto polar = [](double r, double a) { return std::make_pair(r * std::cos(a * kDeg), r * std::sin(a * kDeg)); };

    // Inside the sector, away from its edges and gates.
    int onRamp = 0, total = 0;
    std::set<QRgb> colours;
    for (double f : {0.3, 0.42, 0.55}) {
        for (double g : {0.4, 0.55, 0.7}) {
            const auto [x, y] = polar(r0 + g * (r1 - r0), end + f * (start - end));
            const QPoint p = WindowPixel(wedge, x, y);
            ASSERT_TRUE(shot.rect().contains(p));
            const QRgb px = shot.pixel(p);
            EXPECT_FALSE(Black(px)) << p.x() << "," << p.y();
            onRamp += OnRamp(px) ? 1 : 0;
            colours.insert(px);
            ++total;
        }
    }
    EXPECT_GE(onRamp, total - 2);
    EXPECT_GE(colours.size(), 2u);

    // Beside the sector, inside the image (where the image holds the colour map's first entry,
    // as for a zero echo), beside the image and above the apex the view shows its black scene.
    for (const auto& [x, y] : {polar(0.6 * r1, std::min(start + 12.0, 178.0)), polar(0.6 * r1, std::max(end - 12.0, 2.0))}) {
        const QPoint p = WindowPixel(wedge, x, y);
        if (!shot.rect().contains(p))
            continue;
        EXPECT_TRUE(Black(shot.pixel(p))) << p.x() << "," << p.y() << " " << std::hex << shot.pixel(p);
    }
    const Vector2D origin = c->GetOriginPixel();
    const QRect image = QRect(wedge.GetView()->mapFromScene(QPointF(origin.x, origin.y)),
                              wedge.GetView()->mapFromScene(QPointF(origin.x + c->GetImageWidth(),
                                                                    origin.y + c->GetImageSize())))
                            .normalized()
                            .translated(wedge.GetView()->viewport()->mapTo(&wedge, QPoint(0, 0)));
    const QPoint apex = WindowPixel(wedge, 0.0, 0.0);
    int outside = 0;
    for (const QPoint& p : {QPoint(apex.x() - 150, image.top() - 8), QPoint(apex.x() + 150, image.top() - 8),
                            QPoint(apex.x(), image.top() - 8), QPoint(apex.x(), image.bottom() + 8)}) {
        if (!shot.rect().contains(p))
            continue;
        ++outside;
        EXPECT_TRUE(Black(shot.pixel(p))) << p.x() << "," << p.y() << " " << std::hex << shot.pixel(p);
    }
    EXPECT_GE(outside, 3);

    // A pixel of the start gate line has the gate colour.
    const double s = c->GetScanStart();
    const auto [gx, gy] = c->IsGateByRange() ? polar(s, 0.5 * (start + end) + 7.0) : std::make_pair(0.1 * s, s);
    const QPoint g = WindowPixel(wedge, gx, gy, true);
    int best = 1 << 30;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const QPoint q = g + QPoint(dx, dy);
            if (!shot.rect().contains(q))
                continue;
            const QRgb px = shot.pixel(q);
            best = std::min(best, std::abs(qRed(px) - 144) + std::abs(qGreen(px) - 238) + std::abs(qBlue(px) - 144));
        }
    EXPECT_LE(best, 45);
}

}  // namespace
