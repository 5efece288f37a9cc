// The wedge tools: the zoom rectangle and the graphical zoom window, the acoustic zoom and the
// sub-wedge selector, alone and switched by the wedge view's settings.

#include "ToolsTestSupport.h"
#include "ViewsTestSupport.h"

#include "support/LogCapture.h"

#include "facade/WedgeVeduru.h"
#include "imaging/ProcessedData.h"
#include "services/FilePath.h"
#include "views/AcousticZoomTool.h"
#include "views/DragableLineItem.h"
#include "views/GraphicalZoomTool.h"
#include "views/ScalingGraphicsView.h"
#include "views/SubWedgeSelector.h"
#include "views/WedgeWidget.h"
#include "views/ZoomSelectionItem.h"
#include "views/ZoomViewWidget.h"
#include "views/ZoomWedge.h"

#include <QDir>
#include <QFile>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

// deleteLater only posts an event, and no event loop runs in these tests. Without this call a
// QPointer to such an object would stay set; the null receiver means the pending deletions of all
// objects.
void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The pointer comes to rest at p: a first move enters the items there, the second moves over them.
void Hover(QWidget* viewport, const QPoint& p)
{
    // The offset of one pixel makes the second move a real change of position.
    SendMouse(viewport, QEvent::MouseMove, p + QPoint(0, 1), Qt::NoButton);
    SendMouse(viewport, QEvent::MouseMove, p, Qt::NoButton);
}

// ---- zoom rectangle

// A scene of 1000 x 800 shown unscaled in a view of that size: the visible area is the scene.
struct RectangleScene {
    RectangleScene()
    {
        // Scene and view have the same size, with no frame and no scroll bars, so a scene
        // coordinate is also a viewport pixel. The drag tests give their grabs and expected
        // rectangles in the same numbers because of this.
        scene.setSceneRect(0, 0, 1000, 800);
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setFixedSize(1000, 800);
        view.viewport()->setMouseTracking(true);
        // From here on the scene owns the item and deletes it.
        scene.addItem(item);
        view.show();
    }
    // A drag with the left button from `from` by `by`, in scene (= viewport) coordinates; the
    // zone grabbed.
    int Drag(QPoint from, QPoint by)
    {
        QWidget* vp = view.viewport();
        // The zone is read before the press, and it is the hover that sets it; without this step
        // the item would still have the zone of an earlier pointer position.
        Hover(vp, from);
        const int zone = item->HoverZone();
        SendMouse(vp, QEvent::MouseButtonPress, from);
        // The whole way is done in a single move, which is why the tests expect exactly one report
        // for a drag.
        SendMouse(vp, QEvent::MouseMove, from + by);
        SendMouse(vp, QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        return zone;
    }
    // The order of these members matters: the view takes the address of the scene, so the scene
    // must be built before it and destroyed after it.
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    ZoomSelectionItem* item = new ZoomSelectionItem;
};

TEST(ZoomSelectionItem, CenterInViewPlacesTheRectangleInTheMiddleAndReportsIt)
{
    RectangleScene s;
    QSignalSpy spy(s.item, &ZoomSelectionItem::SizeAndPositionUpdated);
    s.item->CenterInView();
    ASSERT_EQ(spy.count(), 1);
    // The middle of the scene is (500, 400); half of the 100 x 100 rectangle taken off gives (450,
    // 350).
    EXPECT_EQ(spy.at(0).at(0).toRectF(), QRectF(450, 350, 100, 100));
    EXPECT_EQ(s.item->pos(), QPointF(450, 350));
    // In item coordinates the rectangle starts at (0, 0). The bounding rectangle reaches 10
    // further on all four sides.
    EXPECT_EQ(s.item->boundingRect(), QRectF(-10, -10, 120, 120));
}

TEST(ZoomSelectionItem, DragZonesMoveOrResizeAndTheRectangleStaysInTheVisibleArea)
{
    // The rectangle at (450, 350, 100, 100); grabs given inside it.
    const struct {
        const char* what;
        // The grab is a scene point and `by` the way from there. On an edge only the part across
        // it counts: the left border dragged by (20, 7) goes from 450 to 470 and leaves 80 of
        // width, while the 7 is ignored.
        QPoint grab, by;
        // The smallest width is 24, and what gives way depends on the edge. The right edge stops,
        // and the rectangle stays at 450. The left edge follows the pointer all the way, 450 + 90
        // = 540, so the right side ends at 564 instead of 550.
        QRectF expected;
        // The code HoverZone gives at the grab. 8 is the inside, where a drag moves the rectangle;
        // the other codes in the table belong to edges and corners, where it resizes.
        int zone;
    } cases[] = {
        {"5 inside the left border resizes", {455, 400}, {20, 7}, {470, 350, 80, 100}, 4},
        {"15 inside the left border moves", {465, 400}, {20, 7}, {470, 357, 100, 100}, 8},
        {"left edge past the minimum", {455, 400}, {90, 0}, {540, 350, 24, 100}, 4},
        {"moved past the right edge", {500, 400}, {600, 0}, {900, 350, 100, 100}, 8},
        {"moved past the top", {500, 400}, {0, -500}, {450, 0, 100, 100}, 8},
        {"bottom-right corner", {545, 445}, {30, 40}, {450, 350, 130, 140}, 15},
        {"top edge", {500, 355}, {0, -50}, {450, 300, 100, 150}, 2},
        {"bottom-left corner", {455, 445}, {-20, 10}, {430, 350, 120, 110}, 5},
        {"right edge to the minimum", {545, 400}, {-200, 0}, {450, 350, 24, 100}, 12},
    };
    for (const auto& c : cases) {
        // A new scene for each case, so that no drag starts from the result of the one before.
        RectangleScene s;
        s.item->CenterInView();
        // Connected after CenterInView, which sends a report too and would otherwise be counted
        // with the drag.
        QSignalSpy spy(s.item, &ZoomSelectionItem::SizeAndPositionUpdated);
        EXPECT_EQ(s.Drag(c.grab, c.by), c.zone) << c.what;
        EXPECT_EQ(s.item->SceneRect(), c.expected) << c.what;
        ASSERT_EQ(spy.count(), 1) << c.what;  // one report per pointer step
        EXPECT_EQ(spy.at(0).at(0).toRectF(), c.expected) << c.what;
        EXPECT_EQ(s.item->pos(), c.expected.topLeft()) << c.what;
    }
}

TEST(ZoomSelectionItem, AViewSmallerThanTheRectangleShrinksItOnResizeButNotOnMove)
{
    QGraphicsScene scene;
    scene.setSceneRect(0, 0, 60, 50);
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setFixedSize(60, 50);
    view.viewport()->setMouseTracking(true);
    auto* item = new ZoomSelectionItem;
    scene.addItem(item);
    view.show();
    item->CenterInView();
    // Centring does not fit the rectangle to the view: at 100 x 100 it hangs over the 60 x 50 area
    // on all sides.
    EXPECT_EQ(item->SceneRect().size(), QSizeF(100, 100));
    QWidget* vp = view.viewport();
    // Inside the rectangle (item point (40, 40)): a move keeps the size.
    const QPoint inside = view.mapFromScene(item->mapToScene(40, 40));
    Hover(vp, inside);
    EXPECT_EQ(item->HoverZone(), 8);
    SendMouse(vp, QEvent::MouseButtonPress, inside);
    SendMouse(vp, QEvent::MouseMove, inside + QPoint(1, 1));
    SendMouse(vp, QEvent::MouseButtonRelease, inside + QPoint(1, 1), Qt::NoButton);
    EXPECT_EQ(item->SceneRect().size(), QSizeF(100, 100));
    // The bottom-right corner: the size shrinks to the visible area.
    const QPoint corner = view.mapFromScene(item->mapToScene(95, 95));
    Hover(vp, corner);
    EXPECT_EQ(item->HoverZone(), 15);
    SendMouse(vp, QEvent::MouseButtonPress, corner);
    SendMouse(vp, QEvent::MouseMove, corner + QPoint(-1, -1));
    SendMouse(vp, QEvent::MouseButtonRelease, corner + QPoint(-1, -1), Qt::NoButton);
    // The pointer moved by a single pixel, yet the rectangle drops to the whole visible area: a
    // resize limits the size whatever the distance dragged.
    EXPECT_EQ(item->SceneRect(), QRectF(0, 0, 60, 50));
}

// ---- the wedge view with its tools

// A forward-looking wedge of 30 .. 150 degrees over 0 .. 100 m, bound to a recording display.
class ToolWedge : public WedgeWidget {
public:
    explicit ToolWedge(const std::shared_ptr<WedgeVeduru>& relay) : WedgeWidget(nullptr, false)
    {
        // The relay is bound before the geometry is applied and before a tool is switched on, so
        // the tools created later by the tests can reach the recording display.
        SetWedgeVeduru(relay);
        DisplaySettings g;
        g.setupValue16 = 150.0;
        g.setupValue20 = 30.0;
        // This has to agree with the two angles above: 150 - 30 = 120.
        g.viewingSector = 120.0;
        g.oldStartScan = 5.0;
        g.oldStopDepth = 20.0;
        g.oldStopRange = 20.0;
        g.rangeSpan = 100.0;
        _ApplyGeometry(g);
        resize(800, 600);
        show();
        // ViewportPoint goes through the view's transform, so the scene must be scaled to the 800
        // x 600 window before a test asks for a point.
        GetView()->scaleSceneToCurrentDimensions();
    }
    using WedgeWidget::_ApplySettings;
    // The viewport point of a metric point.
    QPoint ViewportPoint(double range, double degrees) const
    {
        // The way is from polar to metric, to scene pixels, to the viewport. The last step rounds
        // to whole pixels, so a pointer sent there is near the asked range and angle, not exactly
        // on them.
        const Vector2D m = Polar(range, degrees);
        const Vector2D px = GetConverter()->MetricToPixel(m.x, m.y);
        return GetView()->mapFromScene(QPointF(px.x, px.y));
    }
};

TEST(GraphicalZoom, OpensTheZoomWindowOnTheCentredRectangleAndFollowsItsDrags)
{
    RecordedRelay r;
    ToolWedge wedge(r.relay);
    wedge.SetGraphicalZoom(true);
    GraphicalZoomTool* tool = wedge.GetGraphicalZoomTool();
    ASSERT_TRUE(tool);
    wedge.SetGraphicalZoom(true);  // a second request keeps the one tool
    EXPECT_EQ(wedge.GetGraphicalZoomTool(), tool);

    ZoomViewWidget* window = tool->GetWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), "Graphical Zoom View");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::Dialog);
    EXPECT_EQ(window->parentWidget(), &wedge);
    ZoomWedge* zoom = window->GetZoomWedge();
    ASSERT_TRUE(zoom);
    EXPECT_EQ(zoom->objectName(), "GraphicsZoom's ImageDisplay");
    EXPECT_FALSE(zoom->IsServingSnapshots());

    ZoomSelectionItem* rect = tool->GetSelection();
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->scene(), wedge.GetScene());
    EXPECT_EQ(rect->zValue(), 1000);
    // Centred in the visible part of the wedge, and the zoom window shows exactly that area.
    ScalingGraphicsView* view = wedge.GetView();
    // For a rectangle mapToScene returns its four corners in turn from the top left, so entries 0
    // and 2 are opposite corners and span the visible area.
    const QRectF visible(view->mapToScene(view->rect()).value(0), view->mapToScene(view->rect()).value(2));
    EXPECT_NEAR(rect->SceneRect().center().x(), visible.center().x(), 1e-6);
    EXPECT_NEAR(rect->SceneRect().center().y(), visible.center().y(), 1e-6);
    // Compared exactly and not with a tolerance: the zoom window must get the very rectangle of
    // the selection, not one worked out again.
    EXPECT_EQ(zoom->GetView()->preTransformRect(), rect->SceneRect());

    // A drag of its inside moves the zoom window's area with every pointer step.
    QWidget* vp = view->viewport();
    const QPoint grab = view->mapFromScene(rect->SceneRect().center());
    Hover(vp, grab);
    SendMouse(vp, QEvent::MouseButtonPress, grab);
    SendMouse(vp, QEvent::MouseMove, grab + QPoint(30, 10));
    // Taken between the two moves: the area has to have changed already, before the button is
    // released.
    const QRectF first = zoom->GetView()->preTransformRect();
    SendMouse(vp, QEvent::MouseMove, grab + QPoint(60, 20));
    SendMouse(vp, QEvent::MouseButtonRelease, grab + QPoint(60, 20), Qt::NoButton);
    // The size is unchanged, so the grab in the middle moved the rectangle and did not resize it.
    EXPECT_EQ(first.size(), rect->SceneRect().size());
    EXPECT_GT(rect->SceneRect().left(), first.left());
    EXPECT_EQ(zoom->GetView()->preTransformRect(), rect->SceneRect());

    // The zoom wedge opens no tools of its own.
    zoom->SetGraphicalZoom(true);
    // The zoom wedge takes the same three settings as the main one, so it must refuse them itself;
    // otherwise a zoom window could open a further zoom window.
    zoom->SetAcousticZoom(true);
    zoom->SetSubWedge(true);
    EXPECT_FALSE(zoom->GetGraphicalZoomTool());
    EXPECT_FALSE(zoom->GetAcousticZoomTool());
    EXPECT_FALSE(zoom->GetSubWedgeSelector());
}

TEST(GraphicalZoom, ClosingTheWindowRemovesTheRectangleAndSwitchesTheSettingOff)
{
    RecordedRelay r;
    ToolWedge wedge(r.relay);
    wedge.SetGraphicalZoom(true);
    GraphicalZoomTool* tool = wedge.GetGraphicalZoomTool();
    ASSERT_TRUE(tool);
    // QPointers turn null when their object is destroyed, which lets the test tell a deleted
    // window from one the tool has merely let go of.
    QPointer<ZoomViewWidget> window = tool->GetWindow();
    QPointer<ZoomSelectionItem> rect = tool->GetSelection();
    QSignalSpy closed(tool, &GraphicalZoomTool::ZoomClosed);

    ASSERT_TRUE(window->close());
    EXPECT_EQ(closed.count(), 1);
    // Closing by hand has to reach the facade as a 0, or its setting would stay on with no window
    // open.
    EXPECT_EQ(r.display->graphicalZoom, std::vector<int32_t>{0});
    // The tool gives up both pointers at once. Whether the objects themselves are gone is checked
    // further down, after the deferred deletions have run.
    EXPECT_FALSE(tool->GetWindow());
    EXPECT_FALSE(tool->GetSelection());
    // The facade's answer switches the setting off: the tool goes, the window and rectangle too.
    QPointer<GraphicalZoomTool> guard = tool;
    // The recording display only notes the 0 and does not answer, so the test plays the facade's
    // part here.
    wedge.SetGraphicalZoom(false);
    EXPECT_FALSE(wedge.GetGraphicalZoomTool());
    FlushDeferredDeletes();
    EXPECT_FALSE(guard);
    EXPECT_FALSE(window);
    EXPECT_FALSE(rect);
    // Taking down the tool after the window was closed must not report the closing a second time.
    EXPECT_EQ(closed.count(), 1);

    // Switching off from the facade: no ZoomClosed, nothing sent back.
    wedge.SetGraphicalZoom(true);
    ASSERT_TRUE(wedge.GetGraphicalZoomTool());
    QSignalSpy closed2(wedge.GetGraphicalZoomTool(), &GraphicalZoomTool::ZoomClosed);
    window = wedge.GetGraphicalZoomTool()->GetWindow();
    wedge.SetGraphicalZoom(false);
    FlushDeferredDeletes();
    EXPECT_FALSE(window);
    EXPECT_EQ(closed2.count(), 0);
    // Still the one entry from the closing by hand. Sending the facade's own change back to it
    // would set the two answering each other.
    EXPECT_EQ(r.display->graphicalZoom.size(), 1u);
}

TEST(GraphicalZoom, TheWindowDoesNothingOnceItsZoomWedgeIsGone)
{
    RecordedRelay r;
    ZoomViewWidget window;
    window.SetupZoomWedge();
    // Deleted directly, behind the window's back, so the window has to find out by itself that its
    // wedge is gone.
    delete window.GetZoomWedge();
    EXPECT_FALSE(window.GetZoomWedge());
    window.ShowArea(QRectF(0, 0, 10, 10));
    window.AttachWedgeVeduru(r.relay);
    window.ShowImage(std::make_shared<ProcessedWaterColData>());
    // There is nothing to compare: the test passes if the three calls above return without
    // touching the deleted wedge.
    SUCCEED();
}

TEST(GraphicalZoom, TheZoomWedgeShowsTheImageItIsGiven)
{
    RecordedRelay r;
    ZoomViewWidget window;
    window.SetupZoomWedge();
    window.AttachWedgeVeduru(r.relay);
    auto image = std::make_shared<ProcessedWaterColData>();
    image->image = QImage(64, 48, QImage::Format_RGB32);
    image->image.fill(Qt::red);
    // Sent before the real image, so the check below also shows that a null image leaves the
    // window working.
    window.ShowImage(nullptr);  // nothing to show
    window.ShowImage(image);
    ZoomWedge* zoom = window.GetZoomWedge();
    ASSERT_TRUE(zoom);
    // 48 is the height of the 64 x 48 image, not its width: the converter has followed the image
    // that was given.
    EXPECT_EQ(zoom->GetConverter()->GetImageSize(), 48);
}

// ---- acoustic zoom

struct AcousticCase {
    const char* what;
    double range, left, right;  // the wedge: 0 .. range metres, right .. left degrees
    double pointerRange, pointerAngle;
    // NAN here or in the direction leaves out the check of that value; the ranges are checked in
    // all cases.
    double a0, a1;  // the sector drawn
    double direction, start, stop;
};

// The angles of the sector item's outline, seen from the transducer.
std::pair<double, double> DrawnAngles(const AcousticZoomTool& tool, const CoordinateConverter& c)
{
    // The limits start the wrong way round, so an outline without any usable point returns an
    // impossible pair and fails the comparison instead of passing unseen.
    double lo = 1e9, hi = -1e9;
    const QPainterPath path = tool.GetSectorItem()->path();
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPointF p = path.elementAt(i);
        if (c.PixelToMetric(p.x(), p.y()).Length() < 1e-6)
            continue;  // the transducer has no angle
        const double a = c.PixelToMetric(p.x(), p.y()).GetAngle().Degrees();
        lo = std::min(lo, a);
        hi = std::max(hi, a);
    }
    return {lo, hi};
}

TEST(AcousticZoom, TheSectorUnderThePointerStaysInTheWedgeAndSpansASnappedThirdOfTheRange)
{
    const AcousticCase cases[] = {
        {"straight below", 100, 150, 30, 50, 90.25, 68, 113, 0.5, 35, 65},
        // 10 m from the transducer a pixel turns the pointer by most of a degree: ranges only.
        {"near the transducer", 100, 150, 30, 10, 90.25, NAN, NAN, NAN, 0, 30},
        {"near the stop range", 100, 150, 30, 95, 90.25, 68, 113, 0.5, 70, 100},
        {"small-angle edge", 100, 150, 30, 95, 31, 30, 75, -37.5, 70, 100},
        {"large-angle edge", 100, 150, 30, 95, 149, 105, 150, 37.5, 70, 100},
        {"narrow wedge, pointer near its small edge", 100, 110, 70, 95, 80, 70, 110, 2.5, 70, 100},
        {"narrow wedge, pointer in its middle", 100, 110, 70, 95, 89, 70, 110, 2.5, 70, 100},
        {"2 m shown: below the smallest value", 2, 150, 30, 1, 90.25, 68, 113, 0.5, 0.5, 1.5},
    };
    // A third of 100 m is 33.3, snapped to a depth of 30 m around the pointer: 50 gives 35 .. 65.
    // At 95 that would be 80 .. 110, so the sector is shifted back to 70 .. 100 at its full depth;
    // at 10 it is shifted the other way, to 0 .. 30.
    for (const AcousticCase& c : cases) {
        const auto converter = SectorConverter(c.range, c.left, c.right, 0.5, 1.0, 768);
        QGraphicsScene scene;
        AcousticZoomTool tool(&scene);
        tool.SetCoordinateConverter(converter);
        tool.SetActive(true);
        const Vector2D m = Polar(c.pointerRange, c.pointerAngle);
        const Vector2D px = converter->MetricToPixel(m.x, m.y);
        // The position is cut to whole pixels. This is why the ranges below are compared within
        // 0.2 m, while the depth of the sector, which does not depend on the pointer, is compared
        // within 1e-9.
        tool.OnMouseMove(int(px.x), int(px.y));
        ASSERT_TRUE(tool.HasSector()) << c.what;
        const AcousticZoomTool::Sector s = tool.GetChosenSector();
        // The opening stays 45 even in a wedge 40 degrees wide. There the sector starts at the
        // edge, 70 .. 115, so its middle is 92.5, but the outline is drawn up to 110 only.
        EXPECT_EQ(s.open, 45.0) << c.what;
        if (!std::isnan(c.direction)) {
            // The direction is counted from straight down at 90 degrees: a sector of 68 .. 113 has
            // its middle at 90.5 and gives 0.5, and one of 30 .. 75 gives 52.5 - 90 = -37.5.
            EXPECT_DOUBLE_EQ(s.direction, c.direction) << c.what;
        }
        EXPECT_NEAR(s.startRange, c.start, 0.2) << c.what;
        EXPECT_NEAR(s.stopRange, c.stop, 0.2) << c.what;
        EXPECT_NEAR(s.stopRange - s.startRange, c.range >= 100 ? 30.0 : 1.0, 1e-9) << c.what;
        EXPECT_TRUE(tool.GetSectorItem()->isVisible()) << c.what;
        if (std::isnan(c.a0))
            continue;
        const auto drawn = DrawnAngles(tool, *converter);
        EXPECT_NEAR(drawn.first, c.a0, 0.01) << c.what;
        EXPECT_NEAR(drawn.second, c.a1, 0.01) << c.what;
    }
}

TEST(AcousticZoom, ARangeValueOfNoMetresDrawsAndAppliesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("config"));
    QFile ini(dir.filePath("config/FormatSettings.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // The text is no number, so the tool is left without a depth in metres to snap to.
    ini.write("RangeValues=abc\n");
    ini.close();
    // Set before the wedge and its tool exist, because the range values come from this folder's
    // settings when they are created.
    OverrideApplicationFolder(dir.path());
    RecordedRelay r;
    ToolWedge wedge(r.relay);
    wedge.SetAcousticZoom(true);
    // The override ends before the next ASSERT, which could leave the test early and let the
    // temporary folder spill over into other tests. No sector appears below even so, which means
    // the values were read by now.
    OverrideApplicationFolder(QString());
    AcousticZoomTool* tool = wedge.GetAcousticZoomTool();
    ASSERT_TRUE(tool);
    QWidget* vp = wedge.GetView()->viewport();
    SendMouse(vp, QEvent::MouseMove, wedge.ViewportPoint(50, 90), Qt::NoButton);
    EXPECT_FALSE(tool->HasSector());
    EXPECT_FALSE(tool->GetSectorItem()->isVisible());
    SendMouse(vp, QEvent::MouseButtonPress, wedge.ViewportPoint(50, 90));
    EXPECT_TRUE(r.display->sectors.empty());
    // A click that sends a sector ends the tool. This one sent nothing, so the tool must stay
    // ready for another try.
    EXPECT_TRUE(tool->IsActive());
}

TEST(AcousticZoom, ALeftClickOnTheWedgeSendsTheSectorAndEndsTheTool)
{
    RecordedRelay r;
    ToolWedge wedge(r.relay);
    wedge.SetAcousticZoom(true);
    AcousticZoomTool* tool = wedge.GetAcousticZoomTool();
    ASSERT_TRUE(tool);
    EXPECT_TRUE(tool->IsActive());
    QWidget* vp = wedge.GetView()->viewport();
    // The same pointer position as in the table above: 95 m gives 70 .. 100 and 90.25 degrees
    // gives the direction 0.5, the numbers expected below.
    const QPoint at = wedge.ViewportPoint(95, 90.25);

    // A press before any movement has no sector; a right click applies nothing.
    SendMouse(vp, QEvent::MouseButtonPress, at);
    SendMouse(vp, QEvent::MouseButtonRelease, at, Qt::NoButton);
    // The sector comes from a move and not from the press, so a click without one has nothing to
    // send.
    EXPECT_TRUE(r.display->sectors.empty());
    SendMouse(vp, QEvent::MouseMove, at, Qt::NoButton);
    ASSERT_TRUE(tool->HasSector());
    EXPECT_TRUE(tool->GetSectorItem()->isVisible());
    EXPECT_EQ(tool->GetSectorItem()->scene(), wedge.GetScene());
    {
        // Built by hand because the event needs the right button both as the one pressed and as
        // the one held down.
        QMouseEvent right(QEvent::MouseButtonPress, at, vp->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &right);
    }
    EXPECT_TRUE(r.display->sectors.empty());

    // Capturing starts after the clicks that apply nothing, so the single line expected below
    // belongs to the sector that was sent.
    LogCapture log("AcousticZoomTool");
    SendMouse(vp, QEvent::MouseButtonPress, at);
    ASSERT_EQ(r.display->sectors.size(), 1u);
    const SectorCall sent = r.display->sectors[0];
    EXPECT_EQ(sent.start, 70.0);
    EXPECT_EQ(sent.stop, 100.0);
    EXPECT_DOUBLE_EQ(sent.direction, 0.5);
    EXPECT_EQ(sent.open, 45.0);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, int(log4cpp::Priority::INFO));
    // rfind with position 0 looks at the beginning only: the message has to start with this text,
    // not just contain it.
    EXPECT_EQ(lines[0].message.rfind("Acoustic Zoom: start: ", 0), 0u) << lines[0].message;
    EXPECT_NE(lines[0].message.find(", direction: 0.5, open: 45"), std::string::npos) << lines[0].message;
    EXPECT_FALSE(tool->IsActive());
    EXPECT_FALSE(tool->GetSectorItem()->isVisible());
    // Inactive: neither moves nor clicks act.
    SendMouse(vp, QEvent::MouseButtonPress, at);
    EXPECT_EQ(r.display->sectors.size(), 1u);

    // Off: the saved sector (all zero from this relay) is not restored; the tool and its item go.
    QPointer<AcousticZoomTool> guard = tool;
    // Counted while the sector item is hidden but still in the scene. Removing the tool must take
    // exactly this one item along and leave the rest of the wedge in place.
    const int items = wedge.GetScene()->items().size();
    wedge.SetAcousticZoom(false);
    EXPECT_FALSE(wedge.GetAcousticZoomTool());
    EXPECT_TRUE(r.display->restored.empty());
    FlushDeferredDeletes();
    EXPECT_FALSE(guard);
    EXPECT_EQ(wedge.GetScene()->items().size(), items - 1);
}

TEST(AcousticZoom, WithoutAFacadeNothingIsSavedOrRestored)
{
    QGraphicsScene scene;
    AcousticZoomTool tool(&scene);
    tool.SetCoordinateConverter(SectorConverter(100, 150, 30));
    {
        RecordedRelay r;
        // The relay's recorder dies at the end of this block, before the tool is switched on, so
        // the tool must cope with a facade that was once bound and has gone since.
        tool.SetWedgeVeduru(r.relay);
    }
    tool.SetActive(true);
    const AcousticZoomTool::Sector saved = tool.GetSavedSector();
    // With no facade to ask, the saved sector keeps its zeros, and switching off below has nothing
    // to restore.
    EXPECT_EQ(saved.startRange + saved.stopRange + saved.direction + saved.open, 0.0);
    tool.SetActive(false);
    EXPECT_FALSE(tool.GetSectorItem()->isVisible());
}

// ---- sub-wedge selector

// A selector on a 30 .. 150 degree wedge over 0 .. 60 m, bound to a recording display.
struct SelectorScene {
    explicit SelectorScene(bool bind = true)
    {
        selector = new SubWedgeSelector(converter, nullptr);
        // The scene owns the selector from here on, so the struct does not delete it.
        scene.addItem(selector);
        if (bind)
            selector->SetWedgeVeduru(r.relay);
    }
    QPointF Scene(double range, double degrees) const
    {
        const Vector2D m = Polar(range, degrees);
        const Vector2D p = converter->MetricToPixel(m.x, m.y);
        return QPointF(p.x, p.y);
    }
    // A drag with scene mouse events through the given metric points.
    void Drag(std::initializer_list<std::pair<double, double>> points)
    {
        // The first point is the press, so the list must not be empty. With one point alone the
        // drag is a press and a release on the spot.
        auto it = points.begin();
        SceneMouse(scene, QEvent::GraphicsSceneMousePress, Scene(it->first, it->second));
        QPointF last = Scene(it->first, it->second);
        for (++it; it != points.end(); ++it) {
            last = Scene(it->first, it->second);
            SceneMouse(scene, QEvent::GraphicsSceneMouseMove, last);
        }
        // The release comes at the last position moved to, so it adds no movement of its own.
        SceneMouse(scene, QEvent::GraphicsSceneMouseRelease, last);
    }
    // Converter and recorder stand before the scene on purpose: members are destroyed in reverse,
    // so the scene deletes the selector while both still exist.
    std::shared_ptr<CoordinateConverter> converter = SectorConverter(60, 150, 30, 5, 20, 768);
    RecordedRelay r;
    QGraphicsScene scene;
    SubWedgeSelector* selector = nullptr;
};

TEST(SubWedgeSelector, StartsWithTheMiddleThirdOfTheWedgeAndPublishesIt)
{
    SelectorScene s;
    const SubWedgeParams& p = s.selector->GetParameters();
    EXPECT_TRUE(p.enabled);
    // The end is the smaller angle and the start the larger. The wedge of 120 degrees is cut in
    // thirds of 40, which leaves 70 .. 110, and its 60 m in thirds of 20, which leaves 20 .. 40.
    EXPECT_NEAR(p.GetEndDeg(), 70.0, 1e-3);
    EXPECT_NEAR(p.GetStartDeg(), 110.0, 1e-3);
    EXPECT_NEAR(p.range_start, 20.0, 1e-4);
    EXPECT_NEAR(p.range_end, 40.0, 1e-4);
    // The handle sits in the middle of the sector: halfway from 20 to 40 m and from 70 to 110
    // degrees.
    const QPointF centre = s.Scene(30, 90);
    EXPECT_NEAR(s.selector->GetHandle().center().x(), centre.x(), 1e-3);
    EXPECT_NEAR(s.selector->GetHandle().center().y(), centre.y(), 1e-3);
    EXPECT_EQ(s.selector->GetHandle().size(), QSizeF(30, 30));
    ASSERT_EQ(s.r.display->subWedges.size(), 1u);
    EXPECT_EQ(s.r.display->subWedges[0], p);
    // Four magenta lines of width 3 at z 10: arcs at 20 and 40 m, angle lines at 110 and 70.
    const auto near = s.selector->GetLine(SubWedgeSelector::NearArc)->GetLines();
    ASSERT_EQ(near.size(), 1u);
    // All points of an arc have the same distance from the transducer, and all points of an angle
    // line the same angle, so one point is enough for each of the four lines.
    EXPECT_NEAR(near[0].front().Length(), 20.0, 1e-3);
    EXPECT_NEAR(s.selector->GetLine(SubWedgeSelector::FarArc)->GetLines()[0].back().Length(), 40.0, 1e-3);
    EXPECT_NEAR(s.selector->GetLine(SubWedgeSelector::StartAngleLine)->GetLines()[0][0].GetAngle().Degrees(), 110.0,
                1e-3);
    EXPECT_NEAR(s.selector->GetLine(SubWedgeSelector::EndAngleLine)->GetLines()[0][0].GetAngle().Degrees(), 70.0,
                1e-3);
    const QPen pen = s.selector->GetLine(SubWedgeSelector::FarArc)->GetPen();
    EXPECT_EQ(pen.color(), QColor(200, 30, 180, 255));
    EXPECT_EQ(pen.widthF(), 3.0);
    EXPECT_EQ(s.selector->GetLine(SubWedgeSelector::EndAngleLine)->zValue(), 10.0);
}

TEST(SubWedgeSelector, PublishesOnlyOnceTheConverterHasARange)
{
    auto converter = std::make_shared<CoordinateConverter>();
    RecordedRelay r;
    QGraphicsScene scene;
    auto* selector = new SubWedgeSelector(converter, nullptr);
    scene.addItem(selector);
    selector->SetWedgeVeduru(r.relay);
    EXPECT_TRUE(r.display->subWedges.empty());
    // Without a range there is no sector to take the middle of, so the handle has no place yet.
    EXPECT_TRUE(selector->GetHandle().isNull());
    // Handle drags are ignored without a range.
    SceneMouse(scene, QEvent::GraphicsSceneMousePress, QPointF(0, 0));
    SceneMouse(scene, QEvent::GraphicsSceneMouseMove, QPointF(10, 10));
    SceneMouse(scene, QEvent::GraphicsSceneMouseRelease, QPointF(10, 10));
    EXPECT_TRUE(r.display->subWedges.empty());

    // The same wedge as in SelectorScene, 60 m and 30 .. 150 degrees, so the same middle third
    // must come out, even though the selector was bound long before.
    converter->SetScanParameters(5, 20, 20, 60, true, 0.0, 150, 30, 0.0, false, false);
    converter->SetImageSize(768);
    ASSERT_EQ(r.display->subWedges.size(), 1u);
    const SubWedgeParams& sent = r.display->subWedges[0];
    EXPECT_NEAR(sent.GetEndDeg(), 70.0, 1e-3);
    EXPECT_NEAR(sent.range_end, 40.0, 1e-4);
    EXPECT_FALSE(selector->GetHandle().isNull());
    // Later updates of the geometry move the handle but send nothing more.
    converter->SetImageSize(500);
    EXPECT_EQ(r.display->subWedges.size(), 1u);
}

TEST(SubWedgeSelector, LineDragsStopAtTheirLimitsAndAReleaseSendsWhereThePreviewStopped)
{
    const struct {
        const char* what;
        SubWedgeSelector::Line line;
        std::pair<double, double> from, to;
        // What the release has to send. Lines stop at each other, not short of each other: the far
        // arc dragged to 10 m stops at the near arc and leaves 20 .. 20, a sector without depth.
        // The minimum size holds for drags of the handle.
        double nearRange, farRange, endDeg, startDeg;
    } cases[] = {
        {"far arc beyond the stop range", SubWedgeSelector::FarArc, {40, 90}, {80, 90}, 20, 60, 70, 110},
        {"far arc inside the near arc", SubWedgeSelector::FarArc, {40, 90}, {10, 90}, 20, 20, 70, 110},
        {"near arc above the transducer", SubWedgeSelector::NearArc, {20, 90}, {10, -90}, 0, 40, 70, 110},
        {"near arc outwards past the far arc", SubWedgeSelector::NearArc, {20, 90}, {50, 100}, 40, 40, 70, 110},
        {"end line past the start line", SubWedgeSelector::EndAngleLine, {30, 70}, {30, 130}, 20, 40, 110, 110},
        {"end line past the wedge edge", SubWedgeSelector::EndAngleLine, {30, 70}, {30, 10}, 20, 40, 30, 110},
        {"start line past the end line", SubWedgeSelector::StartAngleLine, {30, 110}, {30, 50}, 20, 40, 70, 70},
        {"start line to a new angle", SubWedgeSelector::StartAngleLine, {30, 110}, {30, 120}, 20, 40, 70, 120},
    };
    for (const auto& c : cases) {
        SelectorScene s;
        DragableLineItem* line = s.selector->GetLine(c.line);
        SceneMouse(s.scene, QEvent::GraphicsSceneMousePress, s.Scene(c.from.first, c.from.second));
        // Makes sure that the press took hold of the line of this case and not of another one or
        // of the handle.
        ASSERT_TRUE(line->IsDragging()) << c.what;
        SceneMouse(s.scene, QEvent::GraphicsSceneMouseMove, s.Scene(c.to.first, c.to.second));
        ASSERT_FALSE(line->GetPreviewLines().empty()) << c.what;
        // The parameters do not change during the drag.
        EXPECT_NEAR(s.selector->GetParameters().range_end, 40.0, 1e-4) << c.what;
        SceneMouse(s.scene, QEvent::GraphicsSceneMouseRelease, s.Scene(c.to.first, c.to.second));
        // The first entry was sent when the selector was bound, so the second is the result of the
        // drag; the moves in between sent nothing.
        ASSERT_EQ(s.r.display->subWedges.size(), 2u) << c.what;
        const SubWedgeParams& p = s.r.display->subWedges[1];
        EXPECT_NEAR(p.range_start, c.nearRange, 0.1) << c.what;
        EXPECT_NEAR(p.range_end, c.farRange, 0.1) << c.what;
        EXPECT_NEAR(p.GetEndDeg(), c.endDeg, 0.1) << c.what;
        EXPECT_NEAR(p.GetStartDeg(), c.startDeg, 0.1) << c.what;
        // What was sent and what the selector keeps have to be the same, or the next drag would
        // start from another sector than the facade has.
        EXPECT_EQ(p, s.selector->GetParameters()) << c.what;
    }
}

TEST(SubWedgeSelector, APressAndReleaseWithoutMovementSendsNothing)
{
    SelectorScene s;
    const SubWedgeParams before = s.selector->GetParameters();
    for (SubWedgeSelector::Line line : {SubWedgeSelector::FarArc, SubWedgeSelector::EndAngleLine}) {
        // Points on the lines at their starting places: the far arc at 40 m and the end line at 70
        // degrees.
        const QPointF at = line == SubWedgeSelector::FarArc ? s.Scene(40, 90) : s.Scene(30, 70);
        SceneMouse(s.scene, QEvent::GraphicsSceneMousePress, at);
        EXPECT_TRUE(s.selector->GetLine(line)->IsDragging());
        SceneMouse(s.scene, QEvent::GraphicsSceneMouseRelease, at);
    }
    // The one entry comes from the binding. A plain click must not send the unchanged sector
    // again.
    EXPECT_EQ(s.r.display->subWedges.size(), 1u);
    EXPECT_EQ(s.selector->GetParameters(), before);
}

TEST(SubWedgeSelector, TheHandleMovesTheWholeSectorWithinTheWedgeKeepingItsMinimumSize)
{
    // Towards the large-angle edge and the stop range, past both.
    SelectorScene s;
    s.Drag({{30, 90}, {40, 110}, {55, 140}, {59.9, 149.9}});
    ASSERT_EQ(s.r.display->subWedges.size(), 2u);  // only the release sends
    SubWedgeParams p = s.r.display->subWedges[1];
    EXPECT_LE(p.GetStartDeg(), 150.0 + 1e-3);
    // Centred on 149.9 degrees, the 40 degree sector would pass the edge at 150. It is squeezed
    // against the edge instead, but to no less than 4 degrees, and in the same way to no less than
    // 3 m at the stop range.
    EXPECT_GE(p.GetStartDeg() - p.GetEndDeg(), 4.0 - 1e-3);
    EXPECT_LE(p.range_end, 60.0 + 1e-4);
    EXPECT_GE(p.range_end - p.range_start, 3.0 - 1e-4);
    EXPECT_NEAR(p.GetStartDeg(), 150.0, 1e-3);
    EXPECT_NEAR(p.range_end, 60.0, 1e-3);

    // Towards the transducer and the small-angle edge.
    SelectorScene t;
    t.Drag({{30, 90}, {10, 60}, {0.5, 31}});
    p = t.r.display->subWedges.back();
    EXPECT_NEAR(p.GetEndDeg(), 30.0, 1e-3);
    EXPECT_GE(p.GetStartDeg() - p.GetEndDeg(), 4.0 - 1e-3);
    // Held at the transducer: a sector of 20 m centred on 0.5 m would start at -9.5.
    EXPECT_NEAR(p.range_start, 0.0, 1e-4);
    EXPECT_GE(p.range_end - p.range_start, 3.0 - 1e-4);

    // A step outside the wedge is ignored; the drag resumes from the last inside position.
    SelectorScene u;
    u.Drag({{30, 90}, {35, 90}, {80, 90}, {36, 90}});
    p = u.r.display->subWedges.back();
    // 80 m lies beyond the 60 m wedge and is skipped. The drag ends at 36, 6 m further out than
    // the 30 it began at, so 20 .. 40 becomes 26 .. 46.
    EXPECT_NEAR(p.range_start, 26.0, 0.05);
    EXPECT_NEAR(p.range_end, 46.0, 0.05);
    EXPECT_NEAR(p.GetEndDeg(), 70.0, 0.05);
}

TEST(SubWedgeSelector, TheWedgeViewCreatesAndRemovesItWithTheSetting)
{
    RecordedRelay r;
    ToolWedge wedge(r.relay);
    wedge.SetSubWedge(true);
    QPointer<SubWedgeSelector> selector = wedge.GetSubWedgeSelector();
    ASSERT_TRUE(selector);
    EXPECT_EQ(selector->scene(), wedge.GetScene());
    EXPECT_EQ(r.display->subWedges.size(), 1u);
    wedge.SetSubWedge(true);
    EXPECT_EQ(wedge.GetSubWedgeSelector(), selector.data());
    // Asking again must neither build a second selector nor send the sector once more.
    EXPECT_EQ(r.display->subWedges.size(), 1u);
    wedge.SetSubWedge(false);
    // The view lets go of the selector at once; the object itself is gone only after the deferred
    // deletions have run.
    EXPECT_FALSE(wedge.GetSubWedgeSelector());
    FlushDeferredDeletes();
    EXPECT_FALSE(selector);
}

}  // namespace
