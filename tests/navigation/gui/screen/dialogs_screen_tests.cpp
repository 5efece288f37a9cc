// The sky plot, the status dialog and an antenna view in real windows. The sky plot: a GPS satellite at the zenith is a dark red dot at the
// plot's centre, a GLONASS satellite at azimuth 90 on the horizon a blue dot on the right rim, and
// the count labels show one of each.

#include "../ScriptedVedurus.h"

#include "navigation/gui/AntennasPerspectiveView.h"
#include "navigation/gui/AntennasPerspectiveViewService.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/SkyPlot.h"
#include "navigation/gui/SkyPlotDialog.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelk_gui_facade;

TEST(SkyPlotOnScreen, SatellitesSitWhereTheirDirectionsPointAndAreCounted)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    IVeduruSignals emitter;
    auto veduru = std::make_shared<ScriptedStatusVeduru>(&emitter);
    SkyPlotDialog dialog;
    dialog.SetVeduru(veduru);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ApplanixStatusInfo status;
    status.primarySatellites = {Channel(7, 5, 0.0f, 90.0f), Channel(60, 5, 90.0f, 0.0f)};
    veduru->Publish(status);
    // The count labels' new texts are laid out by posted events.
    QCoreApplication::processEvents();

    auto* plot = dialog.findChild<SkyPlot*>("primarySkyPlot");
    ASSERT_TRUE(plot);
    const QImage image = plot->grab().toImage();
    if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR")) {
        image.save(QDir(dir).filePath("sky_plot.png"));
        dialog.grab().save(QDir(dir).filePath("sky_plot_dialog.png"));
    }

    const QRect contents = plot->contentsRect();
    const int side = int(std::min(contents.width(), contents.height()) * 0.95);
    ASSERT_GT(side, 100);
    const QPoint centre = contents.center();
    const int r = std::max(2, int(side * 0.02 / 2));
    // Below left of each dot's centre: the label is drawn above right of it.
    const QPoint zenith = centre + QPoint(-r, r);
    const QPoint east = centre + QPoint(side / 2 - r, r);
    EXPECT_EQ(image.pixelColor(zenith), QColor(Qt::darkRed)) << zenith.x() << "," << zenith.y();
    EXPECT_EQ(image.pixelColor(east), QColor(Qt::blue)) << east.x() << "," << east.y();
    // Away from the dots the plot is no satellite colour.
    const QPoint west = centre - QPoint(side / 2 - r, -r);
    EXPECT_NE(image.pixelColor(west), QColor(Qt::blue));
    EXPECT_NE(image.pixelColor(west), QColor(Qt::darkRed));

    EXPECT_EQ(plot->GpsCountLabel()->text(), "GPS: 1");
    EXPECT_EQ(plot->GlonassCountLabel()->text(), "GLONASS: 1");
    EXPECT_TRUE(plot->GpsCountLabel()->isVisible());
}

// The status dialog's icons: a fault shows the red fault icon, the rest the green no-fault icon.
TEST(FaultDetectionOnScreen, AFaultShowsTheFaultIcon)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    ApplanixFaultDetectionDialog dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    ApplanixStatusInfo status;
    status.faults[Fdir1Bit7] = 1;
    dialog.OnApplanixStatusChanged(status);
    QCoreApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR"))
        image.save(QDir(dir).filePath("fault_dialog.png"));
    // The indicator is the left-most 20 pixels of each check box: count its red and its green pixels.
    auto colours = [&](const char* name) {
        auto* c = dialog.findChild<QCheckBox*>(name);
        const QPoint origin = c->mapTo(&dialog, QPoint(0, 0));
        std::pair<int, int> redGreen{0, 0};
        for (int y = 0; y < c->height(); ++y)
            for (int x = 0; x < 20; ++x) {
                const QColor p = image.pixelColor(origin + QPoint(x, y));
                redGreen.first += p.red() > 150 && p.green() < 100;
                redGreen.second += p.green() > 150 && p.red() < 100;
            }
        return redGreen;
    };
    const auto fault = colours("primaryGNSS_3");
    const auto fine = colours("primaryGNSS_2");
    EXPECT_GT(fault.first, 20);
    EXPECT_EQ(fault.second, 0);
    EXPECT_GT(fine.second, 20);
    EXPECT_EQ(fine.first, 0);
}

// The plan view: white discs at both antennas, the sonar picture at the origin.
TEST(AntennaViewOnScreen, MarkersSitOnTheAntennasAndThePictureOnTheOrigin)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X display (xvfb-run missing)";
    QWidget owner;
    AntennasPerspectiveViewService service(&owner);
    service.SetPlanView({2.0, 0.5, -1.0}, {0.5, 1.5, -1.0});
    service.ShowPlanView();
    AntennasPerspectiveViewDialog* dialog = service.PlanDialog();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    const QImage image = dialog->grab().toImage();
    if (const char* dir = std::getenv("ZELK_SCREENSHOT_DIR"))
        image.save(QDir(dir).filePath("antenna_plan_view.png"));
    AntennasPerspectiveView* view = dialog->View();
    auto at = [&](const QPointF& p) { return image.pixelColor(view->mapTo(dialog, p.toPoint())); };
    const double scale = view->GetScale();
    const QPointF origin = view->GetOrigin();
    // Plan view: h is starboard (y), v forward (x); 8 pixels left of and below each antenna point
    // lies inside its disc but off its number.
    for (const QPointF& antenna : {QPointF(0.5, 2.0), QPointF(1.5, 0.5)}) {
        const QPointF p = origin + QPointF(antenna.x() / scale, -antenna.y() / scale) + QPointF(-8, 5);
        EXPECT_EQ(at(p), QColor(Qt::white)) << p.x() << "," << p.y();
    }
    // The picture is 0.25 m by 0.35 m, centred on the origin: its gray frame and dark middle.
    EXPECT_EQ(at(origin + QPointF(-0.32 * 0.25 / scale, -0.3 * 0.35 / scale)), QColor(0xB0, 0xB0, 0xB0));
    EXPECT_EQ(at(origin + QPointF(0.1 * 0.25 / scale, -0.3 * 0.35 / scale)), QColor(0x40, 0x40, 0x40));
    // Away from the drawing: the dialog's background.
    EXPECT_EQ(at(QPointF(view->width() / 2, view->height() - 5)), QColor(84, 84, 84));
}
