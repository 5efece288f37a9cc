// The antenna views: which side view the fore-aft spread picks, the legends, the fit of the
// drawing to the view (also with no spread or no room), and the dialogs' showing and closing.

#include "navigation/gui/AntennasPerspectiveView.h"
#include "navigation/gui/AntennasPerspectiveViewService.h"

#include <QImage>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the antenna view service and the view widget directly and reads back titles, legend
// texts, scale and origin. The service turns two antenna positions (forward, starboard, down) into
// a plan and a side dialog, and the legends are read from named labels inside each dialog's view.
// The last test skips the service and gives the view a description of its own, so that the fit can
// be worked out by hand. There each change of size or description is followed by grab(), which
// lays out and paints a widget that is not on screen.
QString Legend(const AntennasPerspectiveViewDialog* d, const char* name)
{
    return d->View()->findChild<QLabel*>(name)->text();
}

TEST(AntennaViews, TheForeAftSpreadPicksTheSideViewAndTheLegendsShowTheGeometry)
{
    QWidget owner;
    AntennasPerspectiveViewService service(&owner);
    // The primary antenna stays at x = 1.5, so the spreads are 0.05 and 0.1 in both directions.
    // The smaller gives the rear view whatever its sign, the larger the profile view.
    const struct {
        double secondaryX;
        const char* title;
    } cases[] = {{1.55, "Rear View"}, {1.45, "Rear View"}, {1.6, "Profile View"}, {1.4, "Profile View"}};
    for (const auto& c : cases) {
        service.SetSideView({1.5, -0.5, -2.0}, {c.secondaryX, 0.5, -2.0});
        EXPECT_EQ(service.SideDialog()->windowTitle(), c.title) << c.secondaryX;
    }

    service.SetPlanView({1.5, -0.5, -2.0}, {1.5, 0.5, -2.0});
    service.SetSideView({1.5, -0.5, -2.0}, {1.5, 0.5, -2.0});
    EXPECT_EQ(service.PlanDialog()->windowTitle(), "Plan View");
    EXPECT_EQ(Legend(service.PlanDialog(), "leverArmLegendLabel"), "Lever arm: (Stbd -0.5, Fwd, 1.5)");
    // The baseline is secondary minus primary: 0.5 - (-0.5) = 1 to starboard and 1.5 - 1.5 = 0
    // forward.
    EXPECT_EQ(Legend(service.PlanDialog(), "baselineLegendLabel"), "Baseline: (Stbd 1, Fwd, 0)");
    EXPECT_EQ(service.SideDialog()->windowTitle(), "Rear View");
    // Up is the negated z, so -2.0 reads as 2.
    EXPECT_EQ(Legend(service.SideDialog(), "leverArmLegendLabel"), "Lever arm: (Stbd -0.5, Up, 2)");
    // A fore-aft spread of about 1.88 selects the profile view, whose horizontal axis is Fwd; the
    // legend rounds to six significant digits.
    service.SetSideView({0.123456789, 0, -1}, {2.0, 0, -1});
    EXPECT_EQ(Legend(service.SideDialog(), "leverArmLegendLabel"), "Lever arm: (Fwd 0.123457, Up, 1)");
}

TEST(AntennaViews, DialogsShowOnceAndCloseTogether)
{
    QWidget owner;
    AntennasPerspectiveViewService service(&owner);
    service.SetPlanView({1, 0, 0}, {1, 1, 0});
    EXPECT_FALSE(service.PlanDialog()->isVisible());
    service.ShowPlanView();
    service.ShowPlanView();
    service.ShowSideView();
    EXPECT_TRUE(service.PlanDialog()->isVisible());
    EXPECT_TRUE(service.SideDialog()->isVisible());
    EXPECT_EQ(service.PlanDialog()->parentWidget(), &owner);
    service.CloseViews();
    EXPECT_FALSE(service.PlanDialog()->isVisible());
    EXPECT_FALSE(service.SideDialog()->isVisible());
}

TEST(AntennaViews, TheDrawingFitsTheViewAndStaysFinite)
{
    AntennasPerspectiveView view;
    PerspectiveViewDescription d;
    d.horizontalAxisName = "Stbd";
    d.verticalAxisName = "Fwd";
    d.picture = ":/iZelk_top";
    d.pictureWidth = 0.25;
    d.pictureHeight = 0.35;
    d.primaryH = 1.0;
    d.primaryV = 2.0;
    d.secondaryH = 2.0;
    d.secondaryV = 2.0;
    view.SetView(d);
    view.resize(300, 300);
    view.grab();
    // The scale is metres per pixel with 50 pixels kept free on each side: 2.0 / (300 - 2 * 50) =
    // 0.01.
    EXPECT_DOUBLE_EQ(view.GetScale(), 0.01);
    EXPECT_EQ(view.GetOrigin(), QPointF(50, 250));
    const QString legend = view.findChild<QLabel*>("leverArmLegendLabel")->text();
    view.resize(500, 300);
    view.grab();
    // The width alone would allow 2.0 / 400 = 0.005; the larger value wins, so both axes fit.
    EXPECT_DOUBLE_EQ(view.GetScale(), 0.01) << "the height still limits";
    view.resize(300, 600);
    view.grab();
    EXPECT_DOUBLE_EQ(view.GetScale(), 0.01);
    view.resize(250, 600);
    view.grab();
    // Now the width limits: 250 - 100 leaves 150 pixels for 2 m, while the height needs just 2.0 /
    // 500.
    EXPECT_DOUBLE_EQ(view.GetScale(), 2.0 / 150);
    EXPECT_EQ(view.findChild<QLabel*>("leverArmLegendLabel")->text(), legend);

    // Antennas left of and below the origin move it inwards.
    d.primaryH = -1.0;
    d.secondaryV = -2.0;
    view.SetView(d);
    view.resize(300, 300);
    view.grab();
    EXPECT_GT(view.GetOrigin().x(), 50);
    // Pixel y grows downwards, so a smaller y means that the origin moved up to make room below
    // it.
    EXPECT_LT(view.GetOrigin().y(), 250);

    // No spread, or no room: a 1 m extent, never an infinite or negative scale.
    d.primaryH = d.primaryV = d.secondaryH = d.secondaryV = 0.0;
    view.SetView(d);
    // With the 50 pixel margins, 100x100 leaves exactly no room and the two smaller sizes a
    // negative one, which a plain division would turn into an infinite or negative scale.
    for (QSize size : {QSize(300, 300), QSize(100, 100), QSize(60, 40), QSize(0, 0)}) {
        view.resize(size);
        view.grab();
        EXPECT_TRUE(std::isfinite(view.GetScale()) && view.GetScale() > 0) << size.width();
    }
    // A real 3 m extent meets a view with 80 - 100 = -20 pixels of room.
    d.primaryH = 3.0;
    view.SetView(d);
    view.resize(80, 80);
    view.grab();
    EXPECT_TRUE(std::isfinite(view.GetScale()) && view.GetScale() > 0);
}

}  // namespace
