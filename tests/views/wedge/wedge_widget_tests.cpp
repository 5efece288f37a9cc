// The wedge view: gate and grid forms by mode, the settings and geometry steps, the channel
// indicator, the cursor read-out, the fit with its margins, and the wedge pair.

#include "ViewsTestSupport.h"

#include "app/colourmaps/ColourMap.h"
#include "facade/WedgeVeduru.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/ProcessedData.h"
#include "services/FilePath.h"
#include "views/DragableLineItem.h"
#include "views/DualWedge.h"
#include "views/GraphicsDistanceLineItem.h"
#include "views/LabelExclusion.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"
#include "views/WedgeWidget.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QTest>
#include <QPaintEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace zelk_gui_facade;

namespace {

class TestWedge : public WedgeWidget {
public:
    explicit TestWedge(bool bathymetric = true) : WedgeWidget(nullptr, false)
    {
        _SetupScene(bathymetric, false, false);
        _BindConverter(bathymetric);
    }
    using WedgeWidget::_ApplyGeometry;
    using WedgeWidget::_ApplySettings;
    using WedgeWidget::_CursorInfoAt;
    using WedgeWidget::_OnTimeTraceReady;
    using WedgeWidget::_OnMotionDataReady;
    using WedgeWidget::_RequestRepaint;
    using WedgeWidget::_ShowBathy;
    using WedgeWidget::_ShowMotion;
    using WedgeWidget::_TakeBathy;
    using WedgeWidget::_TakeWaterColumn;
    DragableGateLineItem* StartGate() const { return m_startGateLine; }
    DragableGateLineItem* StopGate() const { return m_stopGateLine; }
    BathyGridItem* DepthGrid() const { return m_depthGrid; }
    PolyLineItem* Grid() const { return m_grid; }
    PolyLineItem* RangeArcs() const { return m_rangeArcs; }
    PolyLineItem* RangeLines() const { return m_rangeLines; }
    // Every item that draws lines over the image.
    std::vector<QGraphicsItem*> LineItems() const
    {
        std::vector<QGraphicsItem*> items;
        for (QGraphicsItem* i : std::initializer_list<QGraphicsItem*>{m_grid, m_rangeArcs, m_rangeLines, m_depthGrid,
                                                                       m_startGateLine, m_stopGateLine, m_leftRuler,
                                                                       m_rightRuler, m_channelIndicator})
            if (i)
                items.push_back(i);
        return items;
    }
    GraphicsDistanceLineItem* Channel() const { return m_channelIndicator; }
    BottomLineItem* Bottom() const { return m_bottomLine; }
    GraphicsDistanceLineItem* LeftRuler() const { return m_leftRuler; }
    GraphicsDistanceLineItem* RightRuler() const { return m_rightRuler; }
    QTimer* CursorTimer() const { return m_cursorRefreshTimer; }
    QLabel* Privilege() const { return m_privilegeLabel; }
    QGraphicsPixmapItem* WaterColumn() const { return m_waterColumnItem; }
    QGraphicsPixmapItem* Motion() const { return m_motionItem; }
};

// A 90-degree sector (135 to 45) over 0 .. 50 m, gates 5 .. 20 m.
DisplaySettings Geometry(int gateMode = 0, double sector = 90.0)
{
    DisplaySettings g;
    g.guiGateMode = gateMode;
    g.setupValue16 = 90.0 + sector / 2.0;
    g.setupValue20 = 90.0 - sector / 2.0;
    g.viewingSector = sector;
    g.oldStartScan = 5.0;
    g.oldStopDepth = 20.0;
    g.oldStopRange = 20.0;
    g.rangeSpan = 50.0;
    return g;
}

bool IsArc(const Grid& lines) { return lines.size() == 1 && lines[0].size() == 50; }
bool IsDepthLine(const Grid& lines)
{
    return lines.size() == 1 && lines[0].size() == 2 && lines[0][0].y == lines[0][1].y;
}

TEST(WedgeWidget, GateLinesTakeTheirFormFromTheGateMode)
{
    const struct {
        int mode;
        bool startArc, stopArc;
    } cases[] = {{0, true, true}, {1, false, false}, {2, false, true}, {5, false, false}};
    for (const auto& c : cases) {
        TestWedge wedge;
        wedge._ApplyGeometry(Geometry(c.mode));
        const Grid& start = wedge.StartGate()->GetLines();
        const Grid& stop = wedge.StopGate()->GetLines();
        EXPECT_EQ(IsArc(start), c.startArc) << c.mode;
        EXPECT_EQ(IsDepthLine(start), !c.startArc) << c.mode;
        EXPECT_EQ(IsArc(stop), c.stopArc) << c.mode;
        EXPECT_EQ(IsDepthLine(stop), !c.stopArc) << c.mode;
        if (c.mode == 2) {
            EXPECT_NEAR(start[0][0].y, 5.0, 1e-9);
            EXPECT_NEAR(stop[0][0].Length(), 20.0, 1e-9);
        }
    }

    // A change of gate mode alone regenerates both gate lines at once.
    TestWedge wedge;
    wedge._ApplyGeometry(Geometry(0));
    wedge._ApplyGeometry(Geometry(1));
    EXPECT_TRUE(IsDepthLine(wedge.StartGate()->GetLines()));
    EXPECT_TRUE(IsDepthLine(wedge.StopGate()->GetLines()));
    // So does a change of a gate value alone, range and sector staying.
    DisplaySettings deeper = Geometry(1);
    deeper.oldStartScan = 8.0;
    deeper.oldStopDepth = 30.0;
    deeper.oldStopRange = 45.0;  // reaches the sector's edges at 30 m depth
    wedge._ApplyGeometry(deeper);
    for (const auto& [line, depth] : {std::pair{wedge.StartGate(), 8.0}, std::pair{wedge.StopGate(), 30.0}}) {
        const Grid& lines = line->GetLines();
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].size(), 2u);
        EXPECT_NEAR(lines[0][0].y, depth, 1e-6);
        EXPECT_NEAR(lines[0][1].y, depth, 1e-6);
    }
    wedge._ApplyGeometry(Geometry(2));
    EXPECT_TRUE(IsArc(wedge.StopGate()->GetLines()));
    EXPECT_NEAR(wedge.StopGate()->GetLines()[0][0].Length(), 20.0, 1e-9);
}

TEST(WedgeWidget, GridModesShowTheDepthGridOrTheRangeGrid)
{
    TestWedge bathy;
    bathy._ApplyGeometry(Geometry());
    for (int mode : {0, 1, 2, 3}) {
        bathy.SetGridMode(mode);
        EXPECT_EQ(bathy.DepthGrid()->isVisible(), mode != 0) << mode;
        EXPECT_TRUE(bathy.Grid()->isVisible());  // the sector outline stays
    }
    EXPECT_EQ(bathy.Grid()->GetLines().size(), 4u);

    TestWedge fwd(false);
    fwd._ApplyGeometry(Geometry());
    EXPECT_TRUE(fwd.Grid()->GetLines().empty());  // no generator before the first grid mode
    const struct {
        int mode;
        bool visible;
        size_t arcs, angleLines;
    } cases[] = {{1, true, 10, 0}, {2, true, 0, 2}, {3, true, 10, 2}, {7, true, 10, 2}, {0, false, 10, 2}};
    for (const auto& c : cases) {
        fwd.SetGridMode(c.mode);
        size_t arcs = 0, lines = 0;
        for (const Polyline& l : fwd.Grid()->GetLines())
            (l.size() == 2 ? lines : arcs) += 1;
        EXPECT_EQ(fwd.Grid()->isVisible(), c.visible) << c.mode;
        EXPECT_EQ(arcs, c.arcs) << c.mode;
        EXPECT_EQ(lines, c.angleLines) << c.mode;
        if (c.mode == 2) {
            EXPECT_NEAR(fwd.Grid()->GetLines()[0][0].GetAngle().Degrees(), 75.0, 1e-9);
            EXPECT_NEAR(fwd.Grid()->GetLines()[1][0].GetAngle().Degrees(), 105.0, 1e-9);
        }
    }
    // Forward-looking rulers carry end labels and ticks on opposite sides; bathymetric ones none.
    EXPECT_EQ(fwd.LeftRuler()->GetLabel(), "L");
    EXPECT_EQ(fwd.RightRuler()->GetLabel(), "R");
    EXPECT_EQ(fwd.LeftRuler()->GetTickSide(), 1);
    EXPECT_EQ(fwd.RightRuler()->GetTickSide(), 2);
    EXPECT_TRUE(fwd.LeftRuler()->TicksVisible());
    EXPECT_TRUE(bathy.LeftRuler()->GetLabel().isEmpty());
    EXPECT_FALSE(bathy.RightRuler()->TicksVisible());
}

TEST(WedgeWidget, SettingsDriveUnitsPensZoomRangeAndThePrivilegeLabel)
{
    TestWedge wedge;
    DisplaySettings g = Geometry();
    g.totalRange = 30.0;
    wedge._ApplyGeometry(g);
    WedgeSettings s;
    s.bathymetricFrames = true;
    s.metric = false;
    s.bottomPointSize = 4;
    s.showGridMode = 1;
    s.timeTrace = true;
    s.dualHead = true;
    s.privilege = 1;
    s.followingBottom = true;
    wedge._ApplySettings(s);
    EXPECT_FALSE(wedge.DepthGrid()->IsMetricUnits());
    EXPECT_FALSE(wedge.StartGate()->IsMetricUnits());
    EXPECT_FALSE(wedge.LeftRuler()->IsMetricUnits());
    EXPECT_TRUE(wedge.Channel()->IsMetricUnits());
    EXPECT_EQ(wedge.Bottom()->PenForQuality(3).widthF(), 4.0);
    EXPECT_TRUE(wedge.Channel()->isVisible());
    EXPECT_EQ(wedge.Privilege()->text(), "[ SECONDARY ]");
    EXPECT_FALSE(wedge.Privilege()->isHidden());
    EXPECT_EQ(wedge.GetConverter()->GetFixedStopRange(), 30.0);

    // Automatic zoom with a total range of 0 keeps the limit; without automatic zoom there is none.
    wedge.SetMaxRange(true, 0.0);
    EXPECT_EQ(wedge.GetConverter()->GetFixedStopRange(), 30.0);
    s.followingBottom = false;
    s.timeTrace = false;
    s.dualHead = false;
    wedge._ApplySettings(s);
    EXPECT_EQ(wedge.GetConverter()->GetFixedStopRange(), -1.0);
    EXPECT_FALSE(wedge.Channel()->isVisible());
    EXPECT_TRUE(wedge.Privilege()->isHidden());
}

TEST(WedgeWidget, RollCompensationTurnsTheWedgeByTheAttitudeForPreferencesTwoAndThree)
{
    ProcessedBathyData ping;
    ping.points = {Vector2D(0, 10), Vector2D(1, 11)};
    ping.classes = {14, 3};
    ping.record_angles[0] = 7.5;
    const struct {
        int preference;
        double margin, offset;
    } cases[] = {{1, 0.0, 0.0}, {2, 12.0, 7.5}, {3, 0.0, 7.5}};
    for (const auto& c : cases) {
        TestWedge wedge;
        WedgeSettings s;
        s.bathymetricFrames = true;
        s.rollCompensationSetting = 1;
        s.wedgeDisplayPreference = c.preference;
        s.minimumAngle = 12.0;
        wedge._ApplySettings(s);
        DisplaySettings g = Geometry();
        g.rollCompensationSetting = 1;
        wedge._ApplyGeometry(g);
        EXPECT_EQ(wedge.GetConverter()->GetSectorMargin(), c.margin) << c.preference;
        EXPECT_TRUE(wedge.CursorTimer());
        EXPECT_EQ(wedge.CursorTimer()->interval(), 5);
        wedge._ShowBathy(ping);
        EXPECT_EQ(wedge.GetConverter()->GetRotationOffset(), c.offset) << c.preference;
        EXPECT_TRUE(wedge.Bottom()->isVisible());
        EXPECT_EQ(wedge.Bottom()->GetQualities(), (std::vector<int32_t>{14, 3}));

        // Roll compensation off: no timer, no offset, no margin.
        wedge._ApplyGeometry(Geometry());
        EXPECT_FALSE(wedge.CursorTimer());
        EXPECT_EQ(wedge.GetConverter()->GetRotationOffset(), 0.0);
        EXPECT_EQ(wedge.GetConverter()->GetSectorMargin(), 0.0);
    }
}

TEST(WedgeWidget, TheChannelIndicatorFollowsTheTracedBeamInsideTheBeamWindow)
{
    TestWedge wedge;
    wedge._ApplyGeometry(Geometry());
    const struct {
        int channel, count, first, end;
        int index, beams;
    } cases[] = {{40, 256, 32, 96, 8, 64}, {20, 256, 32, 96, -1, 64}, {120, 256, 32, 96, 64, 64},
                 {10, 128, -1, -1, 10, 128}};
    for (const auto& c : cases) {
        auto t = std::make_shared<TimeTraceData>();
        t->channel = c.channel;
        t->beamCount = c.count;
        t->windowFirstBeam = c.first;
        t->windowEndBeam = c.end;
        const LineSegment before = wedge.Channel()->GetMetricRuler();
        wedge._OnTimeTraceReady(t);
        EXPECT_EQ(wedge.Channel()->GetBeamIndex(), c.index) << c.channel;
        EXPECT_EQ(wedge.Channel()->GetBeamCount(), c.beams) << c.channel;
        if (c.index < 0) {  // stored only: the ruler stays where it was
            EXPECT_EQ(wedge.Channel()->GetMetricRuler().end.x, before.end.x);
        } else {
            const double angle = 45.0 + 90.0 * c.index / c.beams;
            EXPECT_NEAR(wedge.Channel()->GetMetricRuler().end.GetAngle().Degrees(), angle, 1e-9);
        }
    }
}

TEST(WedgeWidget, CursorReadOutGivesBearingAndTheBeamUnderThePointer)
{
    const struct {
        double x, y, bearing;
    } bearings[] = {{10, 0, 90}, {0, -10, 0}, {-10, 0, -90}, {0, 10, -180}};
    for (const auto& b : bearings)
        EXPECT_NEAR(WedgeWidget::SceneBearing(b.x, b.y), b.bearing, 1e-9) << b.x << "," << b.y;

    const std::vector<float> angles{0.2f, 0.4f, 0.6f};
    const std::vector<float> none;
    const struct {
        const std::vector<float>* list;
        double theta;
        int beam;
    } beams[] = {{&angles, 0.5, 2}, {&angles, 0.1, -1}, {&angles, 0.7, -1}, {&angles, 0.3, 1}, {&none, 0.5, -1},
                 {nullptr, 0.5, -1}};
    for (const auto& b : beams)
        EXPECT_EQ(WedgeWidget::BeamAt(b.list, b.theta), b.beam) << b.theta;

    // Through the view: a pointer on the centre line 25 m out reads x 0, y 25 and the middle beam.
    TestWedge wedge;
    EXPECT_FALSE(wedge._CursorInfoAt(QPoint(10, 10)));  // no range yet
    wedge._ApplyGeometry(Geometry());
    wedge.resize(800, 600);
    wedge.show();
    auto beamAngles = std::make_shared<std::vector<float>>();
    for (int i = 0; i < 9; ++i)
        beamAngles->push_back(float(-M_PI / 4 + i * M_PI / 16));
    QImage image(wedge.GetConverter()->GetImageWidth(), 768, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    wedge.ShowImage(image, beamAngles);
    const Vector2D px = wedge.GetConverter()->MetricToPixel(0.5, 25.0);
    const QPoint viewPoint = wedge.GetView()->mapFromScene(QPointF(px.x, px.y));
    const auto info = wedge._CursorInfoAt(viewPoint);
    ASSERT_TRUE(info);
    EXPECT_NEAR(info->x, 0.5, 0.2);
    EXPECT_NEAR(info->y, 25.0, 0.2);
    EXPECT_NEAR(info->bearing, 0.0, 2.0);
    EXPECT_EQ(info->beamIndex, 4);
}

TEST(WedgeWidget, FitsTheImageAreaWithTheMarginsOfItsSideAndCutsTheAutoZoomedBottom)
{
    const struct {
        int side;
        std::array<int, 4> margins;  // top, right, bottom, left
    } sides[] = {{0, {25, 45, 5, 45}}, {1, {5, 0, 5, 45}}, {2, {5, 45, 5, 0}}};
    for (const auto& c : sides) {
        TestWedge wedge;
        wedge.SetSide(c.side);
        wedge._ApplyGeometry(Geometry());
        EXPECT_EQ(wedge.GetView()->margins(), c.margins) << c.side;
    }

    // The area is cut to 80 % of its height when the sector reaches the image width above that.
    const struct {
        double sector;
        double factor;
    } zooms[] = {{120.0, 0.8}, {30.0, 1.0}};
    for (const auto& z : zooms) {
        TestWedge wedge;
        wedge._ApplyGeometry(Geometry(0, z.sector));
        wedge.GetConverter()->SetImageSize(800);
        wedge.SetAutomaticZoom(true);
        EXPECT_NEAR(wedge.GetView()->preTransformRect().height(), 800.0 * z.factor, 1e-9) << z.sector;
        EXPECT_EQ(wedge.GetView()->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    }
}

TEST(WedgeWidget, ForcesAFullRepaintAtMostOnceASecond)
{
    TestWedge wedge;
    int64_t now = wedge.NextForcedRepaint();  // the construction time
    wedge.SetClock([&] { return now; });
    wedge._RequestRepaint();
    EXPECT_EQ(wedge.NextForcedRepaint(), now);
    now += 1;
    wedge._RequestRepaint();
    EXPECT_EQ(wedge.NextForcedRepaint(), now + 10'000'000);
    const int64_t next = wedge.NextForcedRepaint();
    now += 5'000'000;
    wedge._RequestRepaint();
    EXPECT_EQ(wedge.NextForcedRepaint(), next);
    now = next + 1;
    wedge._RequestRepaint();
    EXPECT_EQ(wedge.NextForcedRepaint(), now + 10'000'000);
}

// While images come, a ping's bottom line and motion overlay wait for its image: the view paints
// once for them all, and what it shows is what applying each part on arrival shows.
TEST(WedgeWidget, ThePartsOfAPingChangeTheSceneWithItsImageAndThePaintOnce)
{
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    const auto waterColumn = [](int ping) {
        auto r = std::make_shared<ProcessedWaterColData>();
        r->image = QImage(64, 48, QImage::Format_ARGB32_Premultiplied);
        r->image.fill(qRgb(20 + 40 * ping, 90, 160));
        r->ping_number = ping;
        return r;
    };
    const auto bathy = [](double depth) {
        auto d = std::make_shared<ProcessedBathyData>();
        d->points = {Vector2D(-3, depth), Vector2D(0, depth + 1), Vector2D(3, depth)};
        d->classes = {3, 3, 2};
        return d;
    };
    QVector<QRgb> colours(256, 0u);
    colours[255] = 0xFFFF0000u;
    QImage motion(64, 48, QImage::Format_Indexed8);
    motion.setColorTable(colours);
    motion.fill(0);
    motion.scanLine(20)[30] = 255;

    int64_t now = 1'000'000'000;
    const auto make = [&](TestWedge& wedge) {
        wedge.SetClock([&] { return now; });
        wedge._ApplyGeometry(Geometry());
        wedge.resize(400, 300);
        wedge.show();
        wedge.GetView()->setReportsPaints(true);
    };
    TestWedge wedge, reference;
    make(wedge);
    make(reference);
    int paints = 0;
    QObject::connect(wedge.GetView(), &ScalingGraphicsView::Painted, [&] { ++paints; });

    wedge._TakeWaterColumn(waterColumn(0));
    reference.ShowImage(waterColumn(0)->image, nullptr);
    settle();
    paints = 0;
    // The parts of ping 1 arrive one event after the other, then its image.
    const auto depth12 = bathy(12.0);
    wedge._TakeBathy(depth12);
    settle();
    wedge._OnMotionDataReady(motion);
    settle();
    EXPECT_EQ(paints, 0);
    EXPECT_TRUE(wedge.Bottom()->GetQualities().empty());
    wedge._TakeWaterColumn(waterColumn(1));
    settle();
    EXPECT_EQ(paints, 1);
    reference._ShowBathy(*depth12);
    reference._ShowMotion(motion);
    reference.ShowImage(waterColumn(1)->image, nullptr);
    settle();
    EXPECT_EQ(wedge.Bottom()->GetQualities(), (std::vector<int32_t>{3, 3, 2}));
    EXPECT_TRUE(wedge.GetView()->grab().toImage() == reference.GetView()->grab().toImage());

    // A part whose image does not follow is shown after a short wait.
    wedge._TakeBathy(bathy(20.0));
    reference._ShowBathy(*bathy(20.0));
    EXPECT_FALSE(wedge.GetView()->grab().toImage() == reference.GetView()->grab().toImage());
    EXPECT_TRUE(QTest::qWaitFor([&] { return wedge.GetView()->grab().toImage() == reference.GetView()->grab().toImage(); },
                                5000));
    // Once images stopped coming, parts apply at once.
    now += 2'500'001;
    wedge._TakeBathy(bathy(30.0));
    reference._ShowBathy(*bathy(30.0));
    const QImage shown = wedge.GetView()->grab().toImage();
    EXPECT_TRUE(shown == reference.GetView()->grab().toImage());
    // The viewport paints without a fill of its own: the same pixels as with one.
    ASSERT_TRUE(wedge.GetView()->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    wedge.GetView()->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, false);
    EXPECT_TRUE(wedge.GetView()->grab().toImage() == shown);
}

TEST(DualWedge, BindsEachSideToItsSonarAndMeetsInTheMiddle)
{
    DualWedge pair;
    std::map<QString, std::shared_ptr<WedgeVeduru>> relays{{"A", std::make_shared<WedgeVeduru>()},
                                                           {"B", std::make_shared<WedgeVeduru>()}};
    std::vector<QString> asked;
    const auto lookup = [&](const QString& id) {
        asked.push_back(id);
        return relays[id];
    };
    pair.SetVeduru({"A"}, lookup);  // a layout with one name binds the left wedge only
    EXPECT_EQ(asked, std::vector<QString>{"A"});
    EXPECT_TRUE(pair.GetLeftWedge()->GetView());
    EXPECT_FALSE(pair.GetRightWedge()->GetView());

    DualWedge both;
    asked.clear();
    both.SetVeduru({"A", "B"}, lookup);
    EXPECT_EQ(asked, (std::vector<QString>{"A", "B"}));
    EXPECT_EQ(both.GetLeftWedge()->GetSide(), 1);
    EXPECT_EQ(both.GetRightWedge()->GetSide(), 2);
    for (const auto& [id, relay] : relays)
        emit relay->WedgeChanged(WedgeHint(WedgeHint::DisplayChanged));
    EXPECT_EQ(both.GetLeftWedge()->GetView()->margins(), (std::array<int, 4>{5, 0, 5, 45}));
    EXPECT_EQ(both.GetRightWedge()->GetView()->margins(), (std::array<int, 4>{5, 45, 5, 0}));
}

}  // namespace

TEST(WedgeWidget, TheMotionOverlayIsTheMarkedImageAtTheWaterColumnSize)
{
    // The overlay as the presenter hands it over: indices 254 and 255 marked, the rest clear.
    QVector<QRgb> colours(256, 0u);
    colours[254] = 0xFF0000FFu;
    colours[255] = 0xFFFF0000u;
    const auto overlay = [&](int w, int h, std::vector<std::pair<int, int>> marks, uchar level = 255) {
        QImage image(w, h, QImage::Format_Indexed8);
        image.setColorTable(colours);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.scanLine(y)[x] = uchar((x * 7 + y * 3) % 254);  // unmarked levels
        for (const auto& m : marks)
            image.scanLine(m.second)[m.first] = level;
        return image;
    };
    // The overlay's pixels by definition: the image as a pixmap, scaled to the water column when
    // the widths differ.
    const auto expected = [](const QImage& image, const QPixmap& water) {
        QPixmap p = QPixmap::fromImage(image);
        if (p.width() != water.width())
            p = p.scaled(water.width(), water.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        return p.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    };
    const struct {
        int waterW, waterH, w, h;
        std::vector<std::pair<int, int>> marks;
    } cases[] = {
        {0, 0, 16, 10, {}},          {0, 0, 16, 10, {{3, 4}}},    {16, 10, 16, 10, {}},
        {16, 10, 16, 10, {{0, 0}, {15, 9}}}, {40, 25, 16, 10, {}}, {40, 25, 16, 10, {{5, 5}, {6, 5}}},
        {16, 30, 16, 10, {}},        {16, 30, 16, 10, {{2, 8}}},
        {13, 7, 13, 7, {}},          {13, 7, 13, 7, {{12, 6}}},   {13, 7, 13, 7, {{9, 3}}},
        {37, 5, 37, 5, {}},          {37, 5, 37, 5, {{36, 4}}},   {37, 5, 37, 5, {{20, 2}}},
    };
    for (const auto& c : cases) {
        TestWedge wedge;
        QPixmap water;
        if (c.waterW > 0) {
            QImage w(c.waterW, c.waterH, QImage::Format_RGB32);
            w.fill(Qt::gray);
            water = QPixmap::fromImage(w);
        }
        wedge.WaterColumn()->setPixmap(water);
        // A marked ping, then the case, then the case again: each shows its own pixels.
        for (const QImage& image : {overlay(c.w, c.h, {{1, 1}}, 254), overlay(c.w, c.h, c.marks), overlay(c.w, c.h, c.marks)}) {
            wedge._OnMotionDataReady(image);
            const QImage shown = wedge.Motion()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage want = expected(image, water);
            EXPECT_EQ(shown.size(), want.size()) << c.waterW << " " << c.marks.size();
            EXPECT_TRUE(shown == want) << c.waterW << "x" << c.waterH << " " << c.marks.size();
        }
    }
}

namespace {

// A wedge painted as its window paints it: the viewport's paint event into an image.
QImage Paint(TestWedge& wedge, QImage::Format format)
{
    QWidget* viewport = wedge.GetView()->viewport();
    QImage image(viewport->size(), format);
    image.fill(Qt::magenta);
    viewport->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// The pixels where two paints differ: their count and the first few, empty when none.
std::string Differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return "different sizes or formats";
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && ++count <= 5)
                first += " (" + std::to_string(x) + "," + std::to_string(y) + ") " +
                         QString::number(a.pixel(x, y), 16).toStdString() + " vs " +
                         QString::number(b.pixel(x, y), 16).toStdString();
    return count ? std::to_string(count) + " pixels differ:" + first : std::string();
}

// A water-column image of the converter's size with a pattern of its own per ping.
QImage WaterColumn(const CoordinateConverter& c, int ping)
{
    QImage image(c.GetImageWidth(), int(c.GetImageSize()), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + ping * 31) & 255, (y * 3 + x) & 255, (x ^ y ^ ping) & 255));
    return image;
}

// A bottom that crosses the depth gates and the depth grid, of all qualities.
ProcessedBathyData Bottom(int ping)
{
    ProcessedBathyData d;
    for (int i = 0; i < 200; ++i) {
        const double x = -30.0 + 0.3 * i;
        d.points.emplace_back(x, 20.0 + 6.0 * std::sin(0.05 * i + ping));
        d.classes.push_back(i % 5);
    }
    return d;
}

}  // namespace

TEST(WedgeWidget, CachedOverlaysAndNoBackgroundUnderTheImagePaintWhatDrawingEverythingPaints)
{
    // Every step changes both wedges alike. The first paints as a plain graphics view: the whole
    // cached background, then every item. The second leaves the background out under its opaque
    // image and draws its rarely changing overlays through the view's cached layers. Each step's
    // paints must match pixel for pixel, into either format of a backing store, wherever the image
    // lands, when the layers are drawn and while they are reused.
    for (const bool bathymetric : {true, false}) {
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            TestWedge plain(bathymetric), layered(bathymetric);
            plain.GetView()->setLayersEnabled(false);
            plain.GetView()->setOpaqueItem(nullptr);
            plain.GetView()->setCacheMode(QGraphicsView::CacheBackground);
            ASSERT_TRUE(layered.GetView()->layersEnabled());
            WedgeSettings s;
            s.bathymetricFrames = bathymetric;
            s.metric = true;
            s.showGridMode = 3;
            s.bottomPointSize = 3;
            s.displayTextSize = 10;
            s.timeTrace = true;
            DisplaySettings g = Geometry(1);
            int ping = 0;
            const struct {
                const char* what;
                std::function<void(TestWedge&)> change;
            } steps[] = {
                {"first ping",
                 [&](TestWedge& w) {
                     w._ApplySettings(s);
                     w._ApplyGeometry(g);
                     w.resize(900, 700);
                     w.show();
                 }},
                {"next ping", [&](TestWedge&) {}},
                {"deeper gates",
                 [&](TestWedge& w) {
                     DisplaySettings deeper = g;
                     deeper.oldStopDepth = 24.0;
                     deeper.oldStopRange = 24.0;
                     w._ApplyGeometry(deeper);
                 }},
                {"feet",
                 [&](TestWedge& w) {
                     WedgeSettings feet = s;
                     feet.metric = false;
                     w._ApplySettings(feet);
                 }},
                {"traced beam", [&](TestWedge& w) { w.Channel()->SetBeam(40, 256); }},
                {"kept-clear area",
                 [&](TestWedge& w) {
                     SetLabelExclusion(w.GetView()->viewport(), QRegion(0, 0, 260, 400));
                 }},
                {"range", [&](TestWedge& w) {
                     DisplaySettings longer = g;
                     longer.rangeSpan = 80.0;
                     w._ApplyGeometry(longer);
                 }},
                {"size", [&](TestWedge& w) { w.resize(760, 640); }},
            };
            for (const auto& step : steps) {
                SCOPED_TRACE(std::string(step.what) + (bathymetric ? " bathymetric" : " forward") +
                             (format == QImage::Format_RGB32 ? " rgb32" : " argb32pm"));
                ++ping;
                const int64_t redraws = layered.GetView()->layerRedraws();
                for (TestWedge* w : {&plain, &layered}) {
                    step.change(*w);
                    w->ShowImage(WaterColumn(*w->GetConverter(), ping), nullptr);
                    w->_ShowBathy(Bottom(ping));
                }
                const QImage expected = Paint(plain, format);
                for (int paint = 0; paint < 3; ++paint)
                    ASSERT_EQ(Differences(Paint(layered, format), expected), "") << "paint " << paint;
                // A change of the overlays draws the layers anew; a new ping alone reuses them, and
                // so do gates a forward-looking wedge does not draw.
                const std::string what = step.what;
                if (what == "next ping" || (what == "deeper gates" && !bathymetric))
                    EXPECT_EQ(layered.GetView()->layerRedraws(), redraws);
                else
                    EXPECT_GT(layered.GetView()->layerRedraws(), redraws);
            }
        }
    }
}

TEST(WedgeWidget, TheDepthGridIsCachedAsLinesThenLabelsOnlyWhereTheyKeepClearOfEachOther)
{
    // The depth grid's labels lie over its translucent lines: it is cached as two passes, and only
    // while no label comes near another label or a line drawn after it. Wherever it is cached or
    // not, upright or turned, the layered wedge paints what the plain one paints.
    const struct {
        const char* what;
        int textSize;
        double attitude;  // degrees the roll compensation turns the wedge by
        int passes;
    } cases[] = {
        {"labels clear of the lines", 10, 0.0, 2},
        {"turned wedge", 10, 4.0, 2},
        {"labels over each other", 72, 0.0, 0},
        {"turned, labels over each other", 72, -4.0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWedge plain, layered;
        plain.GetView()->setLayersEnabled(false);
        plain.GetView()->setOpaqueItem(nullptr);
        plain.GetView()->setCacheMode(QGraphicsView::CacheBackground);
        WedgeSettings s;
        s.bathymetricFrames = true;
        s.metric = true;
        s.showGridMode = 1;
        s.bottomPointSize = 3;
        s.displayTextSize = c.textSize;
        s.timeTrace = true;
        s.rollCompensationSetting = c.attitude != 0.0 ? 1 : 0;
        s.wedgeDisplayPreference = c.attitude != 0.0 ? 3 : 0;
        DisplaySettings g = Geometry(1);
        g.rollCompensationSetting = s.rollCompensationSetting;
        for (TestWedge* w : {&plain, &layered}) {
            w->_ApplySettings(s);
            w->_ApplyGeometry(g);
            w->resize(640, 480);
            w->show();
        }
        const int64_t redraws = layered.GetView()->layerRedraws();
        for (int ping = 1; ping <= 3; ++ping) {
            for (TestWedge* w : {&plain, &layered}) {
                w->ShowImage(WaterColumn(*w->GetConverter(), ping), nullptr);
                ProcessedBathyData bottom = Bottom(ping);
                bottom.record_angles[0] = c.attitude;
                w->_ShowBathy(bottom);
            }
            for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
                ASSERT_EQ(Differences(Paint(layered, format), Paint(plain, format)), "") << "ping " << ping;
        }
        ScalingGraphicsView* view = layered.GetView();
        BathyGridItem* grid = layered.DepthGrid();
        ASSERT_GE(grid->GetDrawnLabels().size(), 3);
        EXPECT_EQ(grid->LayerPasses(grid->deviceTransform(view->viewportTransform())), c.passes);
        // Cached, the grid's labels are still reported as drawn.
        EXPECT_EQ(grid->GetDrawnLabels(), plain.DepthGrid()->GetDrawnLabels());
        EXPECT_GT(view->layerRedraws(), redraws);
    }
}

namespace {

// The regions of a widget's paint events, as they arrive.
class PaintRegions : public QObject {
public:
    explicit PaintRegions(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

}  // namespace

TEST(WedgeWidget, PingsRepaintTheWindowWithTheOverlaysFromTheirLayers)
{
    // A ping changes the image, the bottom, the motion overlay and the traced beam; in the part
    // of the viewport its repaint covers, the unchanged overlays are composited from their
    // layers, drawn once, into the window's backing store where the viewport lies inside the
    // view's frame. The window shows what a wedge drawing every item shows, with the traced beam
    // shown or hidden (a hidden indicator still lies in the scene, on the sector's edge under the
    // right ruler), upright or turned by the roll compensation, with or without the depth grid,
    // and for a forward-looking wedge, in the pings' own repaints, in whole-viewport ones and in
    // small ones between them.
    const struct {
        const char* what;
        bool bathymetric;
        bool tracedBeam;
        int gridMode;
        double attitude;  // degrees the roll compensation turns the wedge by
    } cases[] = {
        {"traced beam, upright", true, true, 1, 0.0},
        {"no traced beam, upright", true, false, 1, 0.0},
        {"traced beam, turned", true, true, 1, 3.0},
        {"no traced beam, turned", true, false, 1, -3.0},
        {"no depth grid, traced beam, turned", true, true, 0, 2.0},
        {"forward-looking, traced beam", false, true, 3, 0.0},
        {"forward-looking, no traced beam", false, false, 3, 0.0},
    };
    QVector<QRgb> colours(256, 0u);
    colours[255] = 0xFFFF0000u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestWedge layered(c.bathymetric), plain(c.bathymetric);
        plain.GetView()->setLayersEnabled(false);
        plain.GetView()->setOpaqueItem(nullptr);
        // The clock stands still: no forced repaint of the whole viewport (due once a second) falls
        // among the pings however slowly they come.
        for (TestWedge* w : {&layered, &plain})
            w->SetClock([] { return int64_t(0); });
        WedgeSettings s;
        s.bathymetricFrames = c.bathymetric;
        s.metric = true;
        s.showGridMode = c.gridMode;
        s.bottomPointSize = 3;
        s.displayTextSize = 10;
        s.timeTrace = c.tracedBeam;
        s.rollCompensationSetting = c.attitude != 0.0 ? 1 : 0;
        s.wedgeDisplayPreference = c.attitude != 0.0 ? 3 : 0;
        DisplaySettings g = Geometry(1);
        g.rollCompensationSetting = s.rollCompensationSetting;
        int paints[2] = {0, 0};
        TestWedge* wedges[2] = {&layered, &plain};
        for (int k = 0; k < 2; ++k) {
            TestWedge* w = wedges[k];
            w->_ApplySettings(s);
            w->_ApplyGeometry(g);
            w->resize(640, 480);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
            w->GetView()->setReportsPaints(true);
            QObject::connect(w->GetView(), &ScalingGraphicsView::Painted, [&paints, k] { ++paints[k]; });
        }
        ScalingGraphicsView* view = layered.GetView();
        ASSERT_NE(view->viewport()->mapTo(&layered, QPoint(0, 0)), QPoint(0, 0));
        PaintRegions regions(view->viewport());
        int64_t redraws = -1;
        for (int ping = 1; ping <= 8; ++ping) {
            const int before[2] = {paints[0], paints[1]};
            const size_t paintsBefore = regions.regions.size();
            const int64_t composites = view->layerComposites();
            QImage motion(32, 24, QImage::Format_Indexed8);
            motion.setColorTable(colours);
            motion.fill(0);
            motion.scanLine(4 + ping)[10 + ping] = 255;
            for (TestWedge* w : wedges) {
                w->ShowImage(WaterColumn(*w->GetConverter(), ping), nullptr);
                ProcessedBathyData bottom = Bottom(ping);
                bottom.record_angles[0] = c.attitude;
                w->_ShowBathy(bottom);
                w->_ShowMotion(motion);
                // Hidden, the indicator keeps the last beam it was given.
                if (c.tracedBeam || ping == 1)
                    w->Channel()->SetBeam(c.tracedBeam ? ping * 20 : 100, 256);
                // The last pings repaint the whole viewport (as a change of the texts or zoom
                // does): then the view hands over every item of the scene, hidden ones too.
                if (ping > 3)
                    w->GetView()->viewport()->update();
            }
            ASSERT_TRUE(QTest::qWaitFor([&] { return paints[0] > before[0] && paints[1] > before[1]; }))
                << "ping " << ping;
            const QImage shown = layered.windowHandle()->screen()->grabWindow(layered.winId()).toImage();
            const QImage expected = plain.windowHandle()->screen()->grabWindow(plain.winId()).toImage();
            ASSERT_EQ(Differences(shown, expected), "") << "ping " << ping;
            // The first pings repaint only what they change, and even so take the overlays from
            // the layers (upright, where the layers stay as they are).
            ASSERT_GT(regions.regions.size(), paintsBefore);
            const bool whole = QRegion(view->viewport()->rect()).subtracted(regions.regions.back()).isEmpty();
            EXPECT_EQ(whole, ping > 3) << "ping " << ping;
            if (ping > 1 && c.attitude == 0.0) {
                EXPECT_GT(view->layerComposites(), composites) << "ping " << ping;
            }
            if (ping == 3)
                redraws = view->layerRedraws();
            if (ping <= 3)
                continue;
            if (ping == 4 && c.attitude == 0.0) {
                // No layer is drawn anew for a whole repaint either.
                EXPECT_EQ(view->layerRedraws(), redraws);
            }
            // Between whole repaints, a small one over the right ruler's middle (as a label or a
            // cursor changing there asks for) hands over only the items there, and it too takes
            // them from their layers, which then serve the next whole repaint as well.
            const QRect ruler = view->mapFromScene(layered.RightRuler()->sceneBoundingRect()).boundingRect();
            const QRect small(ruler.center() - QPoint(20, 8), QSize(40, 16));
            const int64_t beforeSmall = view->layerComposites();
            const int again[2] = {paints[0], paints[1]};
            for (TestWedge* w : wedges)
                w->GetView()->viewport()->update(small);
            ASSERT_TRUE(QTest::qWaitFor([&] { return paints[0] > again[0] && paints[1] > again[1]; }))
                << "ping " << ping;
            EXPECT_EQ(regions.regions.back(), QRegion(small)) << "ping " << ping;
            ASSERT_EQ(Differences(layered.windowHandle()->screen()->grabWindow(layered.winId()).toImage(),
                                  plain.windowHandle()->screen()->grabWindow(plain.winId()).toImage()),
                      "")
                << "small repaint after ping " << ping;
            if (c.attitude == 0.0) {
                EXPECT_GT(view->layerComposites(), beforeSmall) << "ping " << ping;
            }
            // The items of the small repaint, drawn there with the hints it leaves them, have
            // their layers drawn by its second time.
            if (ping == 5)
                redraws = view->layerRedraws();
        }
        EXPECT_GT(redraws, 0);
        if (c.attitude == 0.0) {
            // No layer is drawn anew after that: the traced beam's indicator, moved at every
            // ping, paints itself.
            EXPECT_EQ(view->layerRedraws(), redraws);
        }
    }
}

TEST(WedgeWidget, AClearMotionOverlayIsLeftOutOfThePaintWithThePictureItWouldGive)
{
    // Pings without motion, then one with a mark, then none again: a clear overlay is not
    // painted, a marked one is, and either way the wedge shows what painting the overlay shows.
    QVector<QRgb> colours(256, 0u);
    colours[255] = 0xFFFF0000u;
    TestWedge wedge;
    wedge._ApplyGeometry(Geometry());
    wedge.resize(400, 300);
    wedge.show();
    int ping = 0;
    for (const bool marked : {false, true, false}) {
        SCOPED_TRACE(marked ? "marked" : "clear");
        QImage motion(40, 30, QImage::Format_Indexed8);
        motion.setColorTable(colours);
        motion.fill(0);
        if (marked)
            motion.scanLine(12)[20] = 255;
        wedge.ShowImage(WaterColumn(*wedge.GetConverter(), ++ping), nullptr);
        wedge._ShowMotion(motion);
        EXPECT_EQ(wedge.Motion()->isVisible(), marked);
        const QImage shown = Paint(wedge, QImage::Format_RGB32);
        wedge.Motion()->setVisible(true);
        EXPECT_EQ(Differences(shown, Paint(wedge, QImage::Format_RGB32)), "");
        if (marked) {
            wedge.Motion()->setVisible(false);
            EXPECT_NE(Differences(shown, Paint(wedge, QImage::Format_RGB32)), "");
        }
    }
}

namespace {

// The pixels of a rectangle where two paints differ.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& rect)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

}  // namespace

TEST(WedgeWidget, LinesKeepClearOfTheKeptClearAreaDrawnOrCached)
{
    // Two areas over the image where grid, gates, outline, arcs and rulers pass: inside them the
    // paint with every line item equals the paint without any, directly and through the layers;
    // without the areas the lines do pass there.
    for (const bool bathymetric : {true, false}) {
        for (const bool layers : {false, true}) {
            SCOPED_TRACE(std::string(bathymetric ? "bathymetric" : "forward") + (layers ? " layered" : " direct"));
            TestWedge wedge(bathymetric);
            wedge.GetView()->setLayersEnabled(layers);
            WedgeSettings s;
            s.bathymetricFrames = bathymetric;
            s.metric = true;
            s.showGridMode = 3;
            s.bottomPointSize = 3;
            s.displayTextSize = 10;
            s.timeTrace = true;
            wedge._ApplySettings(s);
            wedge._ApplyGeometry(Geometry(1));
            wedge.resize(900, 700);
            wedge.show();
            wedge.Channel()->SetBeam(40, 256);
            wedge.ShowImage(WaterColumn(*wedge.GetConverter(), 1), nullptr);
            const QRect area1(0, 0, 420, 300), area2(380, 380, 160, 140);
            const QImage open = Paint(wedge, QImage::Format_RGB32);
            SetLabelExclusion(wedge.GetView()->viewport(), QRegion(area1) + area2);
            // Twice: the second paint of the layered view composites its cached layers.
            const QImage kept = Paint(wedge, QImage::Format_RGB32);
            const QImage again = Paint(wedge, QImage::Format_RGB32);
            for (QGraphicsItem* item : wedge.LineItems())
                item->hide();
            const QImage bare = Paint(wedge, QImage::Format_RGB32);
            for (const QRect& area : {area1, area2}) {
                EXPECT_GT(DifferingPixels(open, bare, area), 50) << "no line passes the area";
                EXPECT_EQ(DifferingPixels(kept, bare, area), 0) << "a line inside the area";
                EXPECT_EQ(DifferingPixels(again, bare, area), 0) << "a cached line inside the area";
            }
        }
    }
}

TEST(WedgeWidget, DepthLabelsEndAGapShortOfTheirLineAndStayInTheView)
{
    // Whatever the label's width (its size and unit), it stands beyond its line's end with a gap,
    // at least 6 pixels in from the view's edges.
    const struct {
        int textSize;
        bool metric;
        double range;
    } cases[] = {{10, true, 50.0}, {14, false, 190.0}, {20, false, 300.0}, {1, true, 50.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.textSize) + (c.metric ? " m " : " ft ") + std::to_string(int(c.range)));
        TestWedge wedge;
        WedgeSettings s;
        s.bathymetricFrames = true;
        s.metric = c.metric;
        s.showGridMode = 1;
        s.displayTextSize = c.textSize;
        DisplaySettings g = Geometry(1, 120.0);
        g.rangeSpan = c.range;
        wedge._ApplySettings(s);
        wedge._ApplyGeometry(g);
        wedge.resize(1000, 640);
        wedge.show();
        Paint(wedge, QImage::Format_RGB32);
        const QHash<QString, QRect> labels = wedge.GetDrawnRangeLabels();
        ASSERT_GE(labels.size(), 3);
        const QTransform toDevice = wedge.DepthGrid()->deviceTransform(wedge.GetView()->viewportTransform());
        int checked = 0;
        const int width = wedge.GetView()->viewport()->width();
        for (const QPolygonF& line : wedge.DepthGrid()->GetSceneLines()) {
            const QPointF a = toDevice.map(line[0]), b = toDevice.map(line[1]);
            for (auto it = labels.begin(); it != labels.end(); ++it) {
                const QRect& r = it.value();
                if (a.y() < r.top() || a.y() > r.bottom() + 1)
                    continue;
                ++checked;
                EXPECT_TRUE(r.right() <= std::min(a.x(), b.x()) - 4.0 || r.left() >= std::max(a.x(), b.x()) + 4.0)
                    << it.key().toStdString() << " reaches its line";
                EXPECT_TRUE(r.left() >= 6 && r.right() < width - 6) << it.key().toStdString() << " at the view's edge: " << r.left() << ".." << r.right() << " of " << width;
                EXPECT_TRUE(it.key().endsWith(c.metric ? " m" : " ft")) << it.key().toStdString();
            }
        }
        EXPECT_GE(checked, 3);
        // The smallest size still draws readable labels.
        EXPECT_GE(wedge.DepthGrid()->GetFont().pointSizeF(), 6.0);
    }
}

TEST(WedgeWidget, BathymetricGridModesDrawArcsRadialLinesOrBothBesideTheDepthLines)
{
    TestWedge wedge;
    wedge._ApplyGeometry(Geometry());
    wedge.resize(800, 600);
    wedge.show();
    const struct {
        int mode;
        bool depth, arcs, lines;
    } cases[] = {{0, false, false, false}, {1, true, true, false}, {2, true, false, true}, {3, true, true, true}};
    std::vector<QImage> paints;
    for (const auto& c : cases) {
        wedge.SetGridMode(c.mode);
        EXPECT_EQ(wedge.DepthGrid()->isVisible(), c.depth) << c.mode;
        EXPECT_EQ(wedge.RangeArcs()->isVisible(), c.arcs) << c.mode;
        EXPECT_EQ(wedge.RangeLines()->isVisible(), c.lines) << c.mode;
        EXPECT_TRUE(wedge.Grid()->isVisible()) << "the outline stays";
        paints.push_back(Paint(wedge, QImage::Format_RGB32));
    }
    EXPECT_EQ(wedge.RangeArcs()->GetLines().size(), 10u);  // every 5 m over 50 m
    EXPECT_EQ(wedge.RangeLines()->GetLines().size(), 2u);
    for (size_t i = 0; i < paints.size(); ++i)
        for (size_t j = i + 1; j < paints.size(); ++j)
            EXPECT_NE(paints[i], paints[j]) << "modes " << cases[i].mode << " and " << cases[j].mode;
}

// On a narrow view the depth labels that would meet each other are thinned (every second line's,
// every fourth, ...) rather than drawn over each other; on a wide one every line keeps its label.
TEST(WedgeWidget, DepthLabelsThatWouldMeetAreThinnedNotStacked)
{
    // Labels taller than the lines are apart meet each other: they are thinned.
    const struct {
        int textSize;
        bool thinned;
    } cases[] = {{12, false}, {70, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.textSize);
        TestWedge wedge;
        WedgeSettings s;
        s.bathymetricFrames = true;
        s.metric = true;
        s.showGridMode = 1;
        s.displayTextSize = c.textSize;
        DisplaySettings g = Geometry(1, 120.0);
        g.rangeSpan = 290.0;
        wedge._ApplySettings(s);
        wedge._ApplyGeometry(g);
        wedge.resize(1000, 640);
        wedge.show();
        Paint(wedge, QImage::Format_RGB32);
        const QHash<QString, QRect> labels = wedge.GetDrawnRangeLabels();
        ASSERT_GE(labels.size(), 2);
        for (auto a = labels.begin(); a != labels.end(); ++a)
            for (auto b = std::next(a); b != labels.end(); ++b)
                EXPECT_FALSE(a.value().intersects(b.value())) << a.key().toStdString() << " over " << b.key().toStdString();
        const int lines = int(wedge.DepthGrid()->GetSceneLines().size());
        if (c.thinned)
            EXPECT_LT(labels.size(), lines);
        else
            EXPECT_EQ(labels.size(), lines);
    }
}

TEST(WedgeWidget, OutsideTheFanIsTheBackgroundAndAZeroEchoInsideKeepsTheColourMap)
{
    // The shipped blue_to_yellow map: its first entry, the colour of a zero sample, is navy. The
    // image processor leaves zeros outside the fan too; the presenter colours them alike.
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("colourmaps")));
    const QString map = folder.filePath(QStringLiteral("colourmaps/blue_to_yellow.povray"));
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + "/colourmaps/blue_to_yellow.povray", map));
    ColourMap colours(16);
    colours.Load(map);
    const QRgb navy = colours.GetColorTable()[0];
    ASSERT_GT(qBlue(navy), 30);
    for (const bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored ? "mirrored" : "upright");
        OverrideApplicationFolder(folder.path());
        ImageProcessor processor;
        ImagePresenter presenter(false);
        processor.AddOutput(&presenter);
        presenter.SetColorMap(QStringLiteral("blue_to_yellow"));
        OverrideApplicationFolder(QString());

        // A 100-degree sector (40 to 140) over 0 .. 40 m: beams 20 to 29 of 64 hear nothing.
        using namespace imaging_test;
        const std::shared_ptr<SonarSetup> setup = SectorSetup(40, 140, 0, 40);
        setup->GetSetupData().flip_image = mirrored ? 1 : 0;
        processor.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));
        processor.ProcessPacket(std::make_shared<SonarScanPacket>(
            Scan(64, 0, 40, 40, 140, 2, [](int s, int b) { return b >= 20 && b < 30 ? 0 : 20000 + 100 * s; })));
        const auto record = presenter.GetWaterColumnImage();
        ASSERT_TRUE(record);
        const CoordinateConverter& made = *processor.GetConverter();
        ASSERT_GT(made.GetRangeSpan(), 0.0);
        ASSERT_EQ(made.IsMirrored(), mirrored);

        for (const bool bathymetric : {true, false}) {
            SCOPED_TRACE(bathymetric ? "bathymetric" : "forward");
            TestWedge wedge(bathymetric);
            DisplaySettings g = Geometry();
            g.setupValue16 = made.GetStartAngle();
            g.setupValue20 = made.GetEndAngle();
            g.rangeStart = made.GetStartRange();
            g.rangeSpan = made.GetRangeSpan();
            g.flipImage = mirrored;
            wedge._ApplyGeometry(g);
            wedge.resize(900, 700);
            wedge.show();
            wedge.ShowImage(record->image, record->beam_angles);
            ASSERT_EQ(wedge.GetConverter()->GetImageWidth(), record->image.width());
            ASSERT_EQ(wedge.GetConverter()->IsMirrored(), mirrored);
            const QImage shot = Paint(wedge, QImage::Format_RGB32);
            const CoordinateConverter& c = *wedge.GetConverter();
            const auto at = [&](double range, double degrees) {
                const double a = degrees * kPi / 180.0;
                const Vector2D p = c.MetricToPixel(range * std::cos(a), range * std::sin(a));
                return wedge.GetView()->mapFromScene(QPointF(p.x, p.y));
            };
            const auto pixel = [&](const QPoint& p) {
                EXPECT_TRUE(shot.rect().contains(p)) << p.x() << "," << p.y();
                return shot.rect().contains(p) ? shot.pixel(p) : QRgb(0);
            };
            const auto near = [](QRgb a, QRgb b) {
                return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <= 6;
            };
            // Inside the fan, away from the gate lines: the echoes in the map's colours, the silent
            // beams in the colour of zero.
            for (const double range : {9.0, 27.0, 34.0}) {
                for (const double degrees : {50.0, 110.0, 130.0}) {
                    const QRgb px = pixel(at(range, degrees));
                    EXPECT_FALSE(near(px, navy) || near(px, qRgb(0, 0, 0))) << range << " m " << degrees << std::hex << " " << px;
                }
                EXPECT_TRUE(near(pixel(at(range, 75.0)), navy)) << range << " m " << std::hex << pixel(at(range, 75.0));
            }
            // In the image's rectangle but outside the fan: beside the outer beams, and beyond the
            // last range in the corners above the fan.
            const Vector2D corner = c.GetOriginPixel();
            const QRect image = QRect(wedge.GetView()->mapFromScene(QPointF(corner.x, corner.y)),
                                      wedge.GetView()->mapFromScene(
                                          QPointF(corner.x + record->image.width(), corner.y + record->image.height())))
                                    .normalized();
            const QPoint outside[] = {at(30.0, 150.0), at(30.0, 30.0), at(12.0, 165.0), at(12.0, 15.0),
                                      image.topLeft() + QPoint(4, 4), image.topRight() + QPoint(-4, 4)};
            for (const QPoint& p : outside) {
                EXPECT_TRUE(image.contains(p)) << p.x() << "," << p.y();
                EXPECT_EQ(pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y() << std::hex << " " << pixel(p);
            }
        }
    }
}

TEST(WedgeWidget, TheImageCutUnderItsFilledMaskPaintsWhatPaintingTheMaskOverTheWholeImagePaints)
{
    // A whole paint fills the mask outside the fan from its record and leaves the image out where
    // the mask's last run on a row reaches the image's end. The other wedge paints the whole image,
    // then the mask as an item. Pixel for pixel the same, into either format, upright, mirrored,
    // turned, with a near range and at other sizes.
    const struct {
        const char* what;
        double sector, rangeStart, rotation;
        bool mirrored;
        QSize size;
    } cases[] = {
        {"90 degrees", 90.0, 0.0, 0.0, false, {900, 700}},
        {"mirrored", 90.0, 0.0, 0.0, true, {900, 700}},
        {"near range", 120.0, 8.0, 0.0, false, {900, 700}},
        {"turned", 60.0, 0.0, -30.0, false, {900, 700}},
        {"narrow, odd size", 30.0, 0.0, 0.0, false, {761, 613}},
    };
    for (const auto& c : cases) {
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            SCOPED_TRACE(std::string(c.what) + (format == QImage::Format_RGB32 ? " rgb32" : " argb32pm"));
            TestWedge cut, whole;
            WedgeSettings s;
            s.bathymetricFrames = true;
            s.metric = true;
            s.showGridMode = 1;
            DisplaySettings g = Geometry(1, c.sector);
            g.rangeStart = c.rangeStart;
            g.wedgeRotation = c.rotation;
            g.flipImage = c.mirrored;
            for (TestWedge* w : {&cut, &whole}) {
                w->_ApplySettings(s);
                w->_ApplyGeometry(g);
                w->resize(c.size);
                w->show();
            }
            for (int ping = 1; ping <= 2; ++ping) {
                for (TestWedge* w : {&cut, &whole}) {
                    w->ShowImage(WaterColumn(*w->GetConverter(), ping), nullptr);
                    w->_ShowBathy(Bottom(ping));
                }
                // The mask painted as an item, over the whole image.
                whole.GetView()->setOpaqueItemCover(nullptr);
                const int64_t cuts = cut.GetView()->imageCuts();
                const QImage expected = Paint(whole, format);
                ASSERT_EQ(Differences(Paint(cut, format), expected), "") << "ping " << ping;
                EXPECT_GT(cut.GetView()->imageCuts(), cuts) << "ping " << ping;
                // The mask shows: the image's top right corner, beside the fan, is the background.
                const Vector2D o = whole.GetConverter()->GetOriginPixel();
                const QPoint corner =
                    whole.GetView()->mapFromScene(QPointF(o.x + whole.GetConverter()->GetImageWidth(), o.y));
                EXPECT_EQ(expected.pixel(corner + QPoint(-4, 3)) | 0xff000000u, qRgb(0, 0, 0)) << "ping " << ping;
            }
        }
    }
}
