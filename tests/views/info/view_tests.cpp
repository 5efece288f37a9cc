// The image-and-info view built for displays of one, two and three sonars: its parts, the corner
// of the text overlay, the logo's size, the sidescan visibility and the version line.
#include "FakeDisplay.h"

#include "facade/WedgeVeduru.h"

#include "services/FilePath.h"
#include "services/static/Branding.h"
#include "views/BathBottomQualityLegend.h"
#include "views/ColorMapLegendView.h"
#include "views/DualWedge.h"
#include "views/ImageAndInfoView.h"
#include "views/NotificationWidget.h"
#include "views/ScalingGraphicsView.h"
#include "views/SideScanDisplay.h"
#include "views/StatusBarWidget.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPixmap>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

using namespace zelk_gui_facade;

namespace {

// Builds an ImageAndInfoView on a FakeDisplay and checks how the display's layout, settings,
// options and status shape it. This helper supplies a display with the bathymetry flags and the
// logo switched on; a test adjusts it, binds it with SetVeduru, which decides the parts that
// exist, and then emits a hint. In these tests bit 1 applies the layout, bit 2 the placement and
// bit 8 the notifications, while OptionsChanged feeds the legends. The display must outlive the
// emits. The last test compares grabs of the painted view pixel by pixel.
std::shared_ptr<FakeDisplay> BathyDisplay(QStringList ids)
{
    auto d = std::make_shared<FakeDisplay>();
    d->layout.sonarIds = std::vector<QString>(ids.begin(), ids.end());
    d->layout.bathyFlag1 = true;
    d->layout.bathyFlag2 = true;
    d->layout.bathyFlag3 = true;
    d->layout.showLogo = true;
    d->layout.headTexts = {QStringLiteral("4.2.45")};
    return d;
}

}  // namespace

TEST(ImageAndInfoView, WedgeByNumberOfSonars)
{
    struct Case {
        QStringList ids;
        bool single;
        bool pair;
    };
    // One sonar gives a WedgeWidget and two give a DualWedge. Three, or none, give neither.
    const Case cases[] = {
        {{QStringLiteral("A")}, true, false},
        {{QStringLiteral("A"), QStringLiteral("B")}, false, true},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        auto display = BathyDisplay(c.ids);
        ImageAndInfoView view;
        view.SetVeduru(display);
        EXPECT_EQ(qobject_cast<WedgeWidget*>(view.GetWedge()) != nullptr, c.single) << c.ids.size();
        EXPECT_EQ(dynamic_cast<DualWedge*>(view.GetWedge()) != nullptr, c.pair) << c.ids.size();
        // One relay is requested per sonar shown. With three ids the count is 0 and not 3, because
        // no wedge is there to use them.
        EXPECT_EQ(display->relayRequests.size(), size_t(c.single || c.pair ? c.ids.size() : 0));
        // Without a wedge the rest of the view is still there.
        EXPECT_NE(view.GetStatusBar(), nullptr);
        EXPECT_NE(view.GetSideScanDisplay(), nullptr);
        // A zero hint lets a surrounding layout shrink the view as far as it likes.
        EXPECT_EQ(view.minimumSizeHint(), QSize(0, 0));
    }
}

TEST(ImageAndInfoView, PartsFollowTheLayoutFlags)
{
    auto display = std::make_shared<FakeDisplay>();  // neither status bar, sidescan nor logo
    display->layout.sonarIds = {QStringLiteral("A")};
    display->layout.showLogo = false;
    ImageAndInfoView view;
    view.SetVeduru(display);
    EXPECT_EQ(view.GetStatusBar(), nullptr);
    EXPECT_EQ(view.GetSideScanDisplay(), nullptr);
    EXPECT_EQ(view.GetLogoView(), nullptr);
    // The sidescan is absent from the splitter altogether and not just hidden in it.
    EXPECT_EQ(view.GetSplitter()->count(), 1);
    EXPECT_EQ(view.AlignmentOf(view.GetNotificationWidget()), Qt::AlignRight | Qt::AlignBottom);
    // Nothing is checked afterwards; the handlers have to get past the null status bar, sidescan
    // and logo.
    emit display->DisplayChanged(DisplayHint(1 | 2));  // skipped parts are skipped
}

TEST(ImageAndInfoView, OverlayCornerByTheSectorsEndEdge)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    // The corner before any placement hint has arrived.
    EXPECT_EQ(view.AlignmentOf(view.GetTextOverlay()), Qt::AlignLeft | Qt::AlignBottom);
    struct Case {
        double end;
        double rotation;
        Qt::Alignment alignment;
    };
    // End and rotation act as a sum: 200 + 40 = 240 lands top left like 230 and 245, and 200 + 70
    // = 270 lands bottom right like 270 itself. Sums of 170 and 300 go back to the bottom left.
    // Neighbouring rows differ in most places, so a corner left over from the row before would
    // show.
    const Case cases[] = {
        {230, 0, Qt::AlignLeft | Qt::AlignTop},     {170, 0, Qt::AlignLeft | Qt::AlignBottom},
        {245, 0, Qt::AlignLeft | Qt::AlignTop},     {270, 0, Qt::AlignRight | Qt::AlignBottom},
        {290, 0, Qt::AlignRight | Qt::AlignBottom}, {300, 0, Qt::AlignLeft | Qt::AlignBottom},
        {200, 40, Qt::AlignLeft | Qt::AlignTop},    {200, 70, Qt::AlignRight | Qt::AlignBottom},
    };
    for (const Case& c : cases) {
        display->settings.setupValue16 = 0.0;
        display->settings.setupValue20 = c.end;
        display->settings.wedgeRotation = c.rotation;
        emit display->DisplayChanged(DisplayHint(2));
        EXPECT_EQ(view.AlignmentOf(view.GetTextOverlay()), c.alignment) << c.end << " " << c.rotation;
    }
}

TEST(ImageAndInfoView, LogoScalesWithTheViewWidthButNotBelowFortyPercent)
{
    const QPixmap logo(Branding::GetLogoResource());
    // A null pixmap has size 0, and every expected size below would then be 0 as well.
    ASSERT_FALSE(logo.isNull());
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    ASSERT_NE(view.GetLogoView(), nullptr);
    EXPECT_EQ(view.GetLogoView()->objectName(), QStringLiteral("LogoView"));
    struct Case {
        int width;
        double scale;
    };
    // The scale is the width over 1645, so 3290 gives 2.0. A width of 400 would give about 0.24
    // and is raised to 0.4. The small width comes first, so the later cases also show that the
    // logo grows again.
    for (const Case& c : {Case{400, 0.4}, Case{3290, 2.0}, Case{1645, 1.0}}) {
        view.resize(c.width, 600);
        emit display->DisplayChanged(DisplayHint(2));
        // Both sides are cut to whole pixels by int(); rounding in the view instead could differ
        // by one pixel.
        EXPECT_EQ(view.GetLogoView()->size(), QSize(int(logo.width() * c.scale), int(logo.height() * c.scale)))
            << c.width;
    }
}

TEST(ImageAndInfoView, LayoutBitShowsTheSidescanAndTheFirmware)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    view.show();
    SideScanDisplay* ss = view.GetSideScanDisplay();
    QLabel* version = Child<QLabel>(view.GetStatusBar(), "versionLabel");
    EXPECT_TRUE(ss->isHidden());

    display->layout.sidescanShown = true;
    // The changed flag is already in the layout, but the placement bit must not pick it up.
    // Visibility and firmware text wait for bit 1.
    emit display->DisplayChanged(DisplayHint(2));  // only the placement
    EXPECT_TRUE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: Unknown"));

    emit display->DisplayChanged(DisplayHint(1));
    EXPECT_FALSE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: 4.2.45"));

    display->layout.sidescanShown = false;
    display->layout.headTexts.clear();  // no firmware text: "Unknown", not a read past the list
    emit display->DisplayChanged(DisplayHint(1));
    EXPECT_TRUE(ss->isHidden());
    EXPECT_EQ(version->text(), QStringLiteral("Version: 11.3.0   FW: Unknown"));
}

TEST(ImageAndInfoView, ClickOnTheStripReopensAClosedPanel)
{
    auto display = BathyDisplay({QStringLiteral("A")});
    // Gives the panel a message to open with.
    display->status.insStatus.message = QStringLiteral("POS failed");
    ImageAndInfoView view;
    view.SetVeduru(display);
    view.resize(800, 600);
    view.show();
    NotificationWidget* panel = view.GetNotificationWidget();
    emit display->DisplayChanged(DisplayHint(8));
    EXPECT_FALSE(panel->isHidden());
    panel->Close();
    EXPECT_TRUE(panel->isHidden());

    // The click travels from the strip to the display, which counts the request, and from there
    // back to the panel. The test emits nothing itself.
    QTest::mouseClick(view.GetStatusBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(display->notificationRequests, 1);
    EXPECT_FALSE(panel->isHidden());

    // A gone display leaves every handler without effect.
    display.reset();
    QTest::mouseClick(view.GetStatusBar(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // The request count went away with the display, so what can still be checked is that the panel
    // stays as it was.
    EXPECT_FALSE(panel->isHidden());
}

TEST(ImageAndInfoView, OptionsReachBothLegends)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("colourmaps")));
    // A map of two stops, red at 0.0 and blue at 1.0, so the first stop's red channel of 255
    // identifies it.
    QFile map(dir.filePath(QStringLiteral("colourmaps/redblue.povray")));
    ASSERT_TRUE(map.open(QIODevice::WriteOnly | QIODevice::Text));
    map.write("#declare redblue = color_map {\n  [0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n  [1.0 color rgbt <0.0, 0.0, 1.0, 0.0>]\n}\n");
    map.close();
    // The map is looked up below the application folder, so the override has to be in place before
    // the options are delivered.
    OverrideApplicationFolder(dir.path());

    auto display = BathyDisplay({QStringLiteral("A")});
    display->options.colorMap = QStringLiteral("redblue");
    // The colours differ in their last digit, which makes the reordering visible: 1 to 5 go in and
    // the pens hold 4, 3, 2, 1, 5.
    display->options.bathyPointColors = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u};
    ImageAndInfoView view;
    view.SetVeduru(display);
    ColorMapLegendView* colours = view.GetColourLegend();
    BathBottomQualityLegend* quality = view.GetQualityLegend();
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(quality, nullptr);
    EXPECT_EQ(colours->size(), QSize(80, 100));
    EXPECT_EQ(quality->size(), QSize(80, 140));
    // Proves that the legend is not red beforehand, so the red seen later must come from the
    // options.
    EXPECT_TRUE(colours->GetColourMap().GetStops().empty() || colours->GetColourMap().GetStops().front().red != 255);

    emit display->OptionsChanged(OptionsHint(1));
    // The override is global. The map has been read by now, so it is lifted before the assertions
    // below can leave the test early.
    OverrideApplicationFolder(QString());
    ASSERT_EQ(colours->GetColourMap().GetStops().size(), 2u);
    EXPECT_EQ(colours->GetColourMap().GetStops().front().red, 255);
    // Pens in class order: bad, flyer, low SNR, good, multidetect.
    const std::vector<QRgb> expected = {0xFF000004u, 0xFF000003u, 0xFF000002u, 0xFF000001u, 0xFF000005u};
    ASSERT_EQ(quality->GetPens().size(), 5);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(quality->GetPens()[int(i)].color().rgba(), expected[i]) << i;

    // Without the bathymetric legend flag only the colour legend is there.
    auto plain = BathyDisplay({QStringLiteral("A")});
    plain->layout.bathyFlag3 = false;
    ImageAndInfoView other;
    other.SetVeduru(plain);
    EXPECT_EQ(other.GetQualityLegend(), nullptr);
    EXPECT_NE(other.GetColourLegend(), nullptr);
}

// The backdrop leaves the pixels under the wedges' opaque viewports to them: grabs of the whole
// view and of a part within a viewport are the same as with a backdrop that fills everything
// (a pixel nobody paints stays transparent in a grab).
TEST(ImageAndInfoView, BackdropDrawsAsAWholeFillUnderTheWedges)
{
    // Wedges bound to relays of their own, so that they build their views.
    struct WedgeDisplay : FakeDisplay {
        // Keeps every relay alive as long as the display, whatever the wedges themselves hold on
        // to.
        std::vector<std::shared_ptr<WedgeVeduru>> relays;
        std::shared_ptr<WedgeVeduru> GetWedgeVeduruForSonar(const QString&) override
        {
            relays.push_back(std::make_shared<WedgeVeduru>());
            return relays.back();
        }
    };
    const QStringList one{QStringLiteral("A")}, two{QStringLiteral("A"), QStringLiteral("B")};
    for (const QStringList& ids : {one, two}) {
        auto display = std::make_shared<WedgeDisplay>();
        // BathyDisplay returns a plain FakeDisplay, so its layout is copied into the derived one.
        display->layout = BathyDisplay(ids)->layout;
        ImageAndInfoView view;
        view.SetVeduru(display);
        view.resize(800, 600);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        std::vector<QWidget*> viewports;
        for (WedgeWidget* w : view.findChildren<WedgeWidget*>()) {
            // A colour unlike the black backdrop, so a pixel shows which of the two painted it.
            w->GetView()->scene()->setBackgroundBrush(QColor(0, 128, 128));
            viewports.push_back(w->GetView()->viewport());
        }
        ASSERT_EQ(viewports.size(), size_t(ids.size()));
        QGraphicsView* backdrop = nullptr;
        // The backdrop is recognised as a sibling of the wedge with an empty scene. The wedges'
        // own views have other parents.
        for (QGraphicsView* v : view.findChildren<QGraphicsView*>())
            if (v->parentWidget() == view.GetWedge()->parentWidget() && v->scene() && v->scene()->items().isEmpty())
                backdrop = v;
        ASSERT_NE(backdrop, nullptr);
        const QRect inside(viewports.back()->mapTo(&view, QPoint(10, 10)), QSize(120, 90));
        // Both grabs are taken before the backdrop is altered, as they are the images compared
        // with the full fill.
        const QImage whole = view.grab().toImage(), part = view.grab(inside).toImage();
        EXPECT_EQ(whole.pixel(viewports.front()->mapTo(&view, QPoint(5, 5))), qRgb(0, 128, 128)) << ids.size();

        QGraphicsScene plain;
        plain.setBackgroundBrush(Qt::black);
        QGraphicsScene* own = backdrop->scene();
        backdrop->setScene(&plain);
        // The view filters the backdrop's viewport events. With the filter gone and a plain black
        // scene, the backdrop fills its whole area.
        backdrop->viewport()->removeEventFilter(&view);
        EXPECT_TRUE(whole == view.grab().toImage()) << ids.size();
        EXPECT_TRUE(part == view.grab(inside).toImage()) << ids.size();
        // The original scene goes back before plain is destroyed at the end of this pass.
        backdrop->setScene(own);
    }
}
