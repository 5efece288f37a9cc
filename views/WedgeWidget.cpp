/*
 * Shows the water-column image in a graphics scene with grids, gates, rulers and other overlays
 * above it. SetWedgeVeduru builds the scene and connects the signals; the items share one
 * CoordinateConverter, which _ApplySettings and _ApplyGeometry keep current. Bottom points, motion
 * and the traced beam pass through _ApplyWithNextImage, which holds them while images are coming
 * so that _TakeWaterColumn shows them with the next one. FitView lays out the view from the
 * converter's state. Cursor positions go back to the veduru, and a TCP server hands out pictures
 * of the view.
 */
#include "views/WedgeWidget.h"

#include "facade/WedgeVeduru.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ProcessedData.h"
#include "services/SettingsStore.h"
#include "views/AcousticZoomTool.h"
#include "views/DragableLineItem.h"
#include "views/GraphicalZoomTool.h"
#include "views/GraphicsDistanceLineItem.h"
#include "views/ImagePacing.h"
#include "views/LabelExclusion.h"
#include "views/PolyLineItem.h"
#include "views/ScalingGraphicsView.h"
#include "views/SubWedgeSelector.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGraphicsPathItem>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPixmap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace zelk_gui_facade {

namespace {

log4cpp::Category& WedgeWidgetLog() { return log4cpp::Category::getInstance("WedgeWidget"); }
// At debug priority: each water-column ping when it is first painted, with the time it was
// decoded and the time its paint ended (seconds since 1970 UTC).
log4cpp::Category& PaintLog() { return log4cpp::Category::getInstance("WedgeWidget.Paint"); }

constexpr double kWedgePi = 3.141592653589793;
constexpr int kSnapshotWidth = 1024;
constexpr int kSnapshotHeight = 768;
constexpr int kMaxSnapshotClients = 32;
constexpr int kSnapshotReuseMs = 250;     // a picture serves every client of that time
constexpr int kSnapshotClientMs = 10000;  // a client not served by then is dropped
// The time images count as coming, in 100-ns ticks.
constexpr int64_t kImagesComeTicks = int64_t(image_pacing::kImagesCome.count()) * 10000;

// Milliseconds scaled to 100-ns ticks, the unit of m_clock and of the limits compared with it; the
// value still moves in steps of 10000.
int64_t SystemTicks() { return QDateTime::currentMSecsSinceEpoch() * 10000; }

// Range arcs or radial lines. Each polyline is filled as a band of the pen's width along it, so
// that no pixel is set twice (a thin pen's segments meet on pixels they both set): drawn directly
// or through a cached layer, its translucent pixels come out the same.
class RangeGridItem : public PolyLineItem {
protected:
    void DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*, const QPolygonF& polyline) override
    {
        const int n = polyline.size();
        if (n < 2)
            return;
        const double half = painter->pen().widthF() / 2.0;
        // The outline runs forward along one side and back along the other: for three points,
        // entries 0, 1, 2 lie on the plus side and 5, 4, 3 on the minus side.
        m_band.resize(2 * n);
        for (int i = 0; i < n; ++i) {
            // The normal at a point: that of the segments meeting there, averaged.
            const QPointF d = polyline[std::min(i + 1, n - 1)] - polyline[std::max(i - 1, 0)];
            const double length = std::hypot(d.x(), d.y());
            // Neighbours that coincide have no direction; a zero normal avoids the division by
            // zero and pinches the band to the point itself.
            const QPointF normal = length > 0.0 ? QPointF(-d.y() / length, d.x() / length) * half : QPointF();
            m_band[i] = polyline[i] + normal;
            m_band[2 * n - 1 - i] = polyline[i] - normal;
        }
        // Copied before the pen is switched off below, since the pen carries the colour that the
        // band is filled with.
        const QBrush brush = painter->pen().brush();
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(brush);
        // Winding fill keeps the band solid where it overlaps itself in a tight bend; even-odd
        // filling would leave holes there.
        painter->drawPolygon(m_band, Qt::WindingFill);
        painter->restore();
    }

private:
    QPolygonF m_band;
};

QPen MakeGatePen()
{
    return QPen(QBrush(QColor(144, 238, 144, 255)), 2, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

QPen ChannelIndicatorPen()
{
    QColor white(Qt::white);
    white.setAlpha(100);
    return QPen(QBrush(white), 4, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin);
}

// Reads the listening address from the settings, with loopback as the default. Text that does not
// parse gives a null address, which is logged and replaced by loopback, so that a mistyped setting
// does not open the service to the network.
QHostAddress SnapshotAddress()
{
    const QString text = OpenGuiSettings()->value("WedgeSnapshot/listen_address", "127.0.0.1").toString();
    const QHostAddress address(text.trimmed());
    if (address.isNull()) {
        WedgeWidgetLog().warn("WedgeSnapshot/listen_address '%s' is no address; the snapshot service listens on 127.0.0.1",
                   text.toStdString().c_str());
        return QHostAddress(QHostAddress::LocalHost);
    }
    return address;
}

}  // namespace

WedgeWidget::WedgeWidget(QWidget* parent, bool serveSnapshots)
    : QWidget(parent),
      m_clock(SystemTicks),
      m_state(std::make_unique<WedgeState>()),
      m_snapshotServer(std::make_unique<QTcpServer>()),
      m_converter(std::make_shared<CoordinateConverter>())
{
    // Repaint limits and image pacing both read m_clock, so its values have to stay in one unit,
    // ticks of 100 ns.
    m_nextForcedRepaint = m_clock();
    m_converter->setObjectName("WedgeWidget's CoordinateConverter");
    connect(m_snapshotServer.get(), &QTcpServer::newConnection, this, &WedgeWidget::_SendSnapshot);
    // A port taken by another view leaves this one without snapshots.
    if (serveSnapshots)
        m_snapshotServer->listen(SnapshotAddress(), kSnapshotPort);
}

WedgeWidget::~WedgeWidget()
{
    if (m_graphicalZoomTool) {
        // Deferred deletion leaves the tool alive until control returns to the event loop, in case
        // one of its own calls is still on the stack.
        m_graphicalZoomTool->deleteLater();
        m_graphicalZoomTool = nullptr;
    }
    m_converter.reset();
    // The tool was given the scene, so it goes before the scene does.
    delete m_acousticZoomTool;
    m_acousticZoomTool = nullptr;
    _StopCursorRefresh();
    m_snapshotServer.reset();
    // The items' generators and drag handlers capture this widget and read m_state. As a mere
    // child the scene would be deleted by the base class, after the members are gone; here they
    // still exist.
    delete m_scene;
    m_scene = nullptr;
    m_currentImage.reset();
    m_beamAngles.reset();
    m_veduru.reset();
}

SubWedgeSelector* WedgeWidget::GetSubWedgeSelector() const { return m_subWedgeSelector; }

bool WedgeWidget::IsServingSnapshots() const { return m_snapshotServer && m_snapshotServer->isListening(); }

// Keeps the veduru weakly, connects its signals and builds the scene from the settings of this
// moment. Whether the gate lines, depth grid and bottom line exist is decided here by
// bathymetricFrames; later settings do not add or remove them. A null pointer just clears the
// reference.
void WedgeWidget::SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru)
{
    m_veduru = veduru;
    if (!veduru)
        return;
    WedgeVeduru* v = veduru.get();
    connect(v, &WedgeVeduru::BathyReady, this, &WedgeWidget::_OnBathyReady);
    connect(v, &WedgeVeduru::WCReady, this, &WedgeWidget::_OnWaterColumnReady);
    connect(v, &WedgeVeduru::MotionDataReady, this, &WedgeWidget::_OnMotionDataReady);
    connect(v, &IVeduruSignals::WedgeChanged, this, &WedgeWidget::_OnWedgeChanged);
    connect(v, &IVeduruSignals::TimeTraceReady, this, &WedgeWidget::_OnTimeTraceReady);
    const WedgeSettings s = veduru->GetWedgeSettings();
    _SetupScene(s.bathymetricFrames, s.reservedFlag, s.secondaryHead);
    _BindConverter(s.bathymetricFrames);
}

// The settings come first when both bits are set: _ApplyGeometry reads the display preference and
// the angle margin that _ApplySettings stores in m_state.
void WedgeWidget::_OnWedgeChanged(WedgeHint hint)
{
    if (hint.Has(1))
        _ApplySettings();
    if (hint.Has(2))
        _ApplyGeometry();
}

// ---- scene

void WedgeWidget::_SetupScene(bool bathymetric, bool noDepthLabels, bool labelAtSecondPoint)
{
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));

    m_view = new ScalingGraphicsView(m_scene, this);
    m_view->setAlignment(Qt::AlignCenter);
    m_view->setMinimumSize(10, 10);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Tracking is needed on the view and its viewport to receive moves with no button pressed,
    // which feed the cursor reading.
    m_view->setMouseTracking(true);
    m_view->setOptimizationFlag(QGraphicsView::DontSavePainterState);
    auto* viewport = new QWidget;
    viewport->setMouseTracking(true);
    m_view->setViewport(viewport);
    // The scene background (an opaque brush) and the opaque water-column image cover every pixel
    // the viewport paints: no fill of its own underneath, and no background under the image.
    viewport->setAttribute(Qt::WA_OpaquePaintEvent);
    m_view->setRenderHints(m_view->renderHints() | QPainter::SmoothPixmapTransform);
    connect(m_view.data(), &ScalingGraphicsView::MouseMoved, this, &WedgeWidget::_OnMouseMove);
    connect(m_view.data(), &ScalingGraphicsView::MouseLeft, this, &WedgeWidget::_OnMouseLeft);
    // Decided once, while the scene is built: raising the log priority later does not start the
    // paint reports.
    if (PaintLog().isDebugEnabled()) {
        m_view->setReportsPaints(true);
        connect(m_view.data(), &ScalingGraphicsView::Painted, this, &WedgeWidget::_OnViewPainted);
    }

    m_waterColumnItem = new QGraphicsPixmapItem;
    m_waterColumnItem->setTransformationMode(Qt::SmoothTransformation);

    // Items, then the images below them.
    m_leftRuler = new GraphicsDistanceLineItem;
    m_rightRuler = new GraphicsDistanceLineItem;
    m_channelIndicator = new GraphicsDistanceLineItem;
    m_grid = new PolyLineItem;
    // These items exist for bathymetric frames alone, which is why the loops and setters elsewhere
    // test them for null.
    if (bathymetric) {
        m_startGateLine = new DragableGateLineItem;
        m_stopGateLine = new DragableGateLineItem;
        m_depthGrid = new BathyGridItem(!noDepthLabels, labelAtSecondPoint);
        m_rangeArcs = new RangeGridItem;
        m_rangeLines = new RangeGridItem;
        m_bottomLine = new BottomLineItem;
    }
    m_scene->addItem(m_waterColumnItem);
    // The stacking from below: images at 0, fan mask at 1, bottom line at 2, grids at 3, rulers
    // and channel indicator at 5. The motion overlay shares level 0 with the image and is drawn
    // above it because it is added later.
    m_waterColumnItem->setZValue(0);
    m_motionItem = new QGraphicsPixmapItem;
    m_scene->addItem(m_motionItem);
    m_motionItem->setZValue(0);
    m_fanMask = new QGraphicsPathItem;
    m_fanMask->setPen(Qt::NoPen);
    // Filled with the scene's own background, the mask looks like empty scene and hides the part
    // of the image that lies outside the fan.
    m_fanMask->setBrush(m_scene->backgroundBrush());
    m_fanMask->setVisible(false);
    m_scene->addItem(m_fanMask);
    m_fanMask->setZValue(1);

    // The right ruler's labels keep clear of the left one's (they meet near the apex).
    m_rightRuler->SetLabelPeer(m_leftRuler);
    m_channelIndicator->SetAngleMode(2);
    m_channelIndicator->SetName("channelIndicatorLine");
    m_channelIndicator->SetLabel(QString());
    m_channelIndicator->SetTickMarks(false, 1);
    m_scene->addItem(m_channelIndicator);
    m_channelIndicator->setZValue(5);
    m_channelIndicator->SetPen(ChannelIndicatorPen());

    const auto addRuler = [this](GraphicsDistanceLineItem* ruler, int mode, const char* name, const QString& label,
                                 bool ticks, int side) {
        ruler->SetAngleMode(mode);
        ruler->SetName(name);
        ruler->SetLabel(label);
        ruler->SetTickMarks(ticks, side);
        m_scene->addItem(ruler);
        ruler->setZValue(5);
    };
    if (bathymetric) {
        addRuler(m_leftRuler, 0, "leftDistLine", QString(), false, 1);
        addRuler(m_rightRuler, 1, "rightDistLine", QString(), false, 1);
        m_depthGrid->setZValue(3);
        m_depthGrid->setOpacity(0.5);
        m_scene->addItem(m_depthGrid);

        // With bathymetric frames m_grid draws just the sector's outline; the arcs and radial
        // lines have items of their own. In the other form SetGridMode gives m_grid a generator
        // for both.
        m_grid->SetLineGenerator(
            [](PolyLineItem* item, GridFactory* factory) { item->SetLines(factory->MakeSectorOutline()); });
        m_grid->setZValue(3);
        m_grid->setOpacity(0.5);
        m_scene->addItem(m_grid);
        // The range arcs and the radial lines beside the depth lines, as the grid mode chooses:
        // two items, so that neither's strokes cross its own.
        m_rangeArcs->SetLineGenerator(
            [](PolyLineItem* item, GridFactory* factory) { item->SetLines(factory->MakeRangeGrid(true, false)); });
        m_rangeLines->SetLineGenerator(
            [](PolyLineItem* item, GridFactory* factory) { item->SetLines(factory->MakeRangeGrid(false, true)); });
        for (PolyLineItem* item : {m_rangeArcs, m_rangeLines}) {
            item->setZValue(3);
            item->setOpacity(0.5);
            item->setVisible(false);
            m_scene->addItem(item);
        }

        // The gate lines take their form from the gate mode of the last geometry: 0 range gates,
        // 1 depth gates, 2 depth start with range stop.
        const auto startMaker = [this](GridFactory* f, double value) {
            return m_state->geometry.guiGateMode == 0 ? f->MakeSectorArc(value) : f->MakeDepthLine(value);
        };
        const auto stopMaker = [this](GridFactory* f, double value) {
            const int mode = m_state->geometry.guiGateMode;
            return mode == 0 || mode == 2 ? f->MakeSectorArc(value) : f->MakeDepthLine(value);
        };
        // The mode is read when the generator runs, not when it is installed. A change of mode
        // therefore shows after the line is regenerated, which _ApplyGeometry does.
        const auto startGenerator = [this](PolyLineItem* item, GridFactory* f) {
            item->SetLines(m_state->geometry.guiGateMode == 0 ? f->MakeScanStartArc() : f->MakeScanStartDepthLine());
        };
        const auto stopGenerator = [this](PolyLineItem* item, GridFactory* f) {
            const int mode = m_state->geometry.guiGateMode;
            item->SetLines(mode == 0 || mode == 2 ? f->MakeScanStopRangeArc() : f->MakeScanStopDepthLine());
        };
        m_startGateLine->SetDragHandler(MakeStartDepthDragHandler(startMaker));
        m_startGateLine->SetLineGenerator(startGenerator);
        m_startGateLine->SetPen(MakeGatePen());
        m_startGateLine->SetCursorShape(Qt::SizeVerCursor);
        m_stopGateLine->SetDragHandler(MakeStopDepthDragHandler(stopMaker));
        m_stopGateLine->SetLineGenerator(stopGenerator);
        m_stopGateLine->SetPen(MakeGatePen());
        m_stopGateLine->SetCursorShape(Qt::SizeVerCursor);
        m_scene->addItem(m_stopGateLine);
        m_scene->addItem(m_startGateLine);

        // A drag sends the gate its preview showed: the offset the drag handler left.
        m_startGateLine->SetReleaseHandler([this](DragableLineItem* item, std::shared_ptr<CoordinateConverter> c) {
            if (const auto v = m_veduru.lock())
                v->ChangeUpperFilter(item->DragOffset().y + c->GetScanStart());
        });
        m_stopGateLine->SetReleaseHandler([this](DragableLineItem* item, std::shared_ptr<CoordinateConverter> c) {
            if (const auto v = m_veduru.lock())
                v->ChangeLowerFilter(item->DragOffset().y + c->GetScanStop());
        });

        m_bottomLine->setZValue(2);
        m_scene->addItem(m_bottomLine);
        m_depthGrid->setVisible(true);
    } else {
        addRuler(m_leftRuler, 0, "leftDistLine", "L", true, 1);
        addRuler(m_rightRuler, 1, "rightDistLine", "R", true, 2);
        m_grid->setZValue(3);
        m_grid->setOpacity(0.5);
        m_scene->addItem(m_grid);
    }

    // The overlays that change only with the geometry, the gates, the settings or the traced beam
    // are drawn through the view's cached layers: those whose translucent strokes and texts never
    // cross each other, so that their cached pixels composite to the bits drawing them gives, and
    // the depth grid, cached as its lines and then its labels while those keep clear of each
    // other. Not the range grids (arcs across radials; a thin arc's segments meet on pixels they
    // both set).
    std::vector<QGraphicsItem*> layered;
    // m_grid takes part just as the bathymetric outline; in the other form it can hold arcs and
    // radials that cross within one item. Entries that were not created are null and are left out.
    for (QGraphicsItem* item : std::initializer_list<QGraphicsItem*>{m_stopGateLine, m_startGateLine,
                                                                      bathymetric ? m_grid : nullptr, m_rangeArcs,
                                                                      m_rangeLines, m_depthGrid, m_channelIndicator,
                                                                      m_leftRuler, m_rightRuler})
        if (item)
            layered.push_back(item);
    m_view->setLayerItems(layered);
    // The view is told which item is opaque, so that it can leave out the background under it;
    // _UpdateFanMask later narrows the area that is drawn.
    m_view->setOpaqueItem(m_waterColumnItem);

    m_privilegeLabel = new QLabel;
    m_privilegeLabel->setObjectName("privilegeLabel");
    m_privilegeLabel->setStyleSheet("margin-bottom:0px;font-family: Segoe UI;font-size: 16pt;color:#BBFFFFFF;");
    m_privilegeLabel->setTextFormat(Qt::PlainText);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(0);
    layout->addWidget(m_privilegeLabel, 0, 0, Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_view, 1, 0);
}

QHash<QString, QRect> WedgeWidget::GetDrawnRangeLabels() const
{
    return m_depthGrid ? m_depthGrid->GetDrawnLabels() : QHash<QString, QRect>();
}

std::vector<std::pair<QString, QRect>> WedgeWidget::GetDrawnRulerLabels() const
{
    std::vector<std::pair<QString, QRect>> labels;
    // A hidden ruler may still hold the labels of its last drawing, so visibility is checked
    // before they are reported.
    for (const GraphicsDistanceLineItem* ruler : {m_leftRuler, m_rightRuler})
        if (ruler && ruler->isVisible())
            labels.insert(labels.end(), ruler->GetDrawnLabels().begin(), ruler->GetDrawnLabels().end());
    return labels;
}

// Hands the one shared converter to each item that exists, so that a change of range, rotation or
// size reaches them all from one place.
void WedgeWidget::_BindConverter(bool bathymetric)
{
    for (GraphicsDistanceLineItem* ruler : {m_leftRuler, m_rightRuler, m_channelIndicator})
        if (ruler)
            ruler->SetCoordinateConverter(m_converter);
    if (m_grid)
        m_grid->SetCoordinateConverter(m_converter);
    if (!bathymetric)
        return;
    for (PolyLineItem* item : std::initializer_list<PolyLineItem*>{m_depthGrid, m_rangeArcs, m_rangeLines,
                                                                    m_bottomLine, m_startGateLine, m_stopGateLine})
        if (item)
            item->SetCoordinateConverter(m_converter);
}

// ---- data

void WedgeWidget::_OnBathyReady()
{
    const auto v = m_veduru.lock();
    if (!v)
        return;
    _TakeBathy(v->GetBathy());
}

void WedgeWidget::_TakeBathy(const std::shared_ptr<ProcessedBathyData>& d)
{
    if (d)
        _ApplyWithNextImage([this, d] { _ShowBathy(*d); });
}

// Queues an overlay change to appear together with the next image, or makes it at once when no
// image has come for kImagesComeTicks. Without the queue an overlay could be painted over the
// image of an earlier ping.
void WedgeWidget::_ApplyWithNextImage(std::function<void()> apply, bool motion)
{
    const bool imagesCome = m_lastImageTicks && m_clock() - *m_lastImageTicks <= kImagesComeTicks;
    if (!imagesCome) {
        // Parts still waiting are older than this one and go first, so that the newer state is the
        // one that remains.
        _ApplyPendingParts();
        apply();
        return;
    }
    // A motion overlay sets the whole overlay: one still waiting is replaced, not shown.
    if (motion)
        m_pendingParts.erase(std::remove_if(m_pendingParts.begin(), m_pendingParts.end(),
                                            [](const PendingPart& p) { return p.motion; }),
                             m_pendingParts.end());
    m_pendingParts.push_back({std::move(apply), motion});
    if (!m_partsTimer) {
        m_partsTimer = new QTimer(this);
        m_partsTimer->setSingleShot(true);
        connect(m_partsTimer, &QTimer::timeout, this, &WedgeWidget::_ApplyPendingParts);
    }
    // A running timer is not restarted: the wait counts from the first queued part, and a steady
    // stream of parts cannot push it back for ever.
    if (!m_partsTimer->isActive())
        m_partsTimer->start(image_pacing::kWaitMs);
}

// Applies the waiting parts in the order they came. It runs before each image, when images have
// stopped, or on the timer, so parts are not lost if no further image arrives.
void WedgeWidget::_ApplyPendingParts()
{
    if (m_partsTimer)
        m_partsTimer->stop();
    std::vector<PendingPart> parts;
    // Swapped out before the calls, so that a part which queues another does not change the list
    // being walked.
    parts.swap(m_pendingParts);
    for (const PendingPart& part : parts)
        part.apply();
}

void WedgeWidget::_ShowBathy(const ProcessedBathyData& d)
{
    // A record without points leaves the bottom line as it was last drawn.
    if (!d.points.empty())
        _AddBottomPoints(d.points, d.classes);
    if (m_state->rollCompensation != 0) {
        const int pref = m_state->displayPreference;
        // With roll compensation, preferences 2 and 3 turn the wedge by the record's angle and the
        // others hold it at 0. The scan parameters of the last geometry are then set again and the
        // view refitted, since the rotation changes with each record.
        m_converter->SetRotationOffset(pref == 2 || pref == 3 ? d.record_angles[0] : 0.0);
        const DisplaySettings& g = m_state->geometry;
        m_converter->SetScanParameters(g.oldStartScan, g.oldStopDepth, g.oldStopRange, g.rangeSpan,
                                       g.guiGateMode == 0, g.rangeStart, g.setupValue16, g.setupValue20,
                                       g.wedgeRotation, g.flipImage, g.setupFlag73);
        FitView();
    }
}

void WedgeWidget::_AddBottomPoints(const std::vector<Vector2D>& points, const std::vector<int32_t>& qualities)
{
    // A forward-looking wedge has no bottom line: its points are ignored.
    if (!m_bottomLine)
        return;
    if (!m_bottomLine->isVisible())
        m_bottomLine->setVisible(true);
    m_bottomLine->SetBottom(points, qualities);
    // Asks for a repaint of the whole viewport, which _RequestRepaint grants at most about once a
    // second; in between, painting relies on the items' own updates.
    _RequestRepaint();
}

void WedgeWidget::_OnWaterColumnReady()
{
    const auto v = m_veduru.lock();
    if (!v)
        return;
    _TakeWaterColumn(v->GetWC());
}

void WedgeWidget::_TakeWaterColumn(const std::shared_ptr<ProcessedWaterColData>& r)
{
    if (!r)
        return;
    // The overlays are changed in the same turn of the event loop as the image, so that one paint
    // shows both.
    _ApplyPendingParts();
    ShowImage(r->image, r->beam_angles);
    // Kept after display because the paint log reads its ping number and a graphical zoom opened
    // later starts with this image.
    m_currentImage = r;
    m_lastImageTicks = m_clock();
}

void WedgeWidget::_OnViewPainted()
{
    // The view repaints for many reasons; comparing ping numbers logs the first paint of each
    // image and skips the rest.
    if (!m_currentImage || m_currentImage->ping_number == m_paintedPing)
        return;
    m_paintedPing = m_currentImage->ping_number;
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    PaintLog().debug("ping %d received %.3f painted %.3f", m_paintedPing, m_currentImage->receive_time, now);
}

void WedgeWidget::ShowImage(const QImage& image, std::shared_ptr<std::vector<float>> beamAngles)
{
    // The converter must know the new size before the image is placed, since the origin pixel and
    // the fan mask are computed from it.
    if (image.width() != m_converter->GetImageWidth() || image.height() != m_converter->GetImageSize())
        m_converter->SetImageSize(image.height());
    // Replaced together with the image, so that the mask and the beam under the cursor belong to
    // the picture shown. The pointer may be null, and both users test for that.
    m_beamAngles = std::move(beamAngles);
    _DisplayImage(image);
}

void WedgeWidget::_DisplayImage(const QImage& image)
{
    if (!m_waterColumnItem)
        return;
    m_waterColumnItem->setPixmap(QPixmap::fromImage(image));
    const Vector2D o = m_converter->GetOriginPixel();
    // The origin pixel is the image's corner in the scene. FitView uses the same point for its
    // rectangle, which keeps image and view aligned.
    m_waterColumnItem->setOffset(o.x, o.y);
    _UpdateFanMask();
    FitView();
    _RequestRepaint();
}

// Covers the image outside the fan with the background and tells the view that the image needs
// drawing just inside it. The outline is rebuilt when a value it depends on changes, not with each
// ping.
void WedgeWidget::_UpdateFanMask()
{
    if (!m_fanMask || !m_waterColumnItem)
        return;
    const CoordinateConverter& c = *m_converter;
    const QSize size = m_waterColumnItem->pixmap().size();
    // A wedge turned by the attitude each ping moves its fan inside the image: it is left as drawn.
    if (size.isEmpty() || !c.HasRange() || c.GetSectorMargin() != 0.0 || c.GetRotationOffset() != 0.0) {
        m_fanMask->setVisible(false);
        // Forgetting the key makes the next unturned image rebuild the path, and the cleared cover
        // has the view draw the whole image again.
        m_fanMaskKey.clear();
        m_view->setOpaqueItemCover(nullptr);
        return;
    }
    // The outer beams bound the fan the image is made of (sector angles, 90 straight ahead, where
    // the image came without its beams).
    constexpr double kDegrees = 180.0 / 3.141592653589793;
    double first = c.GetStartAngle(), last = c.GetEndAngle();
    if (m_beamAngles && m_beamAngles->size() >= 2) {
        // Beam angles are radians with 0 straight ahead, the sector's are degrees with 90 there:
        // -0.5236 rad becomes -30 + 90 = 60 degrees.
        first = double(m_beamAngles->front()) * kDegrees + 90.0;
        last = double(m_beamAngles->back()) * kDegrees + 90.0;
    }
    const Vector2D o = c.GetOriginPixel();
    // Holds each value the outline is made from. A new input to the path has to be added here too,
    // or the mask would keep its old form when that input changes.
    std::vector<double> key{first,
                            last,
                            c.GetStartRange(),
                            c.GetStopRange(),
                            c.GetScale(),
                            c.GetRotation().Degrees(),
                            c.IsMirrored() ? 1.0 : 0.0,
                            o.x,
                            o.y,
                            double(size.width()),
                            double(size.height())};
    if (key == m_fanMaskKey && m_fanMask->isVisible())
        return;
    // Arcs of many short chords: at 1024 pixels of range a chord of the outer arc falls short of
    // it by far less than a pixel.
    constexpr int kChords = 256;
    QPolygonF fan;
    fan.reserve(2 * (kChords + 1));
    const auto arc = [&](double range, double from, double to) {
        for (int i = 0; i <= kChords; ++i) {
            const double a = (from + (to - from) * i / kChords) / kDegrees;
            const Vector2D p = c.MetricToPixel(range * std::cos(a), range * std::sin(a));
            fan << QPointF(p.x, p.y);
        }
    };
    arc(c.GetStopRange(), first, last);
    if (c.GetStartRange() > 0.0) {
        // The inner arc runs from the last beam back to the first, so that the polygon goes round
        // the fan without crossing itself. With a start range of 0 that arc shrinks to the apex,
        // and one point closes the fan.
        arc(c.GetStartRange(), last, first);
    } else {
        const Vector2D apex = c.MetricToPixel(0.0, 0.0);
        fan << QPointF(apex.x, apex.y);
    }
    // Inside the fan the rectangle and the fan overlap: even-odd filling leaves it open.
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(QRectF(o.x, o.y, size.width(), size.height()));
    outside.addPolygon(fan);
    outside.closeSubpath();
    m_fanMask->setPath(outside);
    m_fanMask->setVisible(true);
    // Moved as the last use of the key, once the path matches it; the comparison above then skips
    // the work for the pings that follow.
    m_fanMaskKey = std::move(key);
    // A paint of the view draws the image only inside the fan, where the mask leaves it.
    m_view->setOpaqueItemCover(m_fanMask);
}

namespace {

// True when an indexed image with an alpha channel has no pixel whose colour shows (alpha 0 for
// every index used): its pixmap, at any size, is all zeros.
bool ShowsNothing(const QImage& image)
{
    // Other formats, and tables without exactly 256 colours, are reported as showing something.
    // The caller then draws them in the ordinary way, and any byte of a row can index the table
    // below.
    if (image.format() != QImage::Format_Indexed8 || !image.hasAlphaChannel() || image.colorCount() != 256)
        return false;
    bool shows[256];
    // It stays 256 when no colour shows; a byte is at most 255, so each row then passes the quick
    // test and the result is true.
    int lowest = 256;  // the lowest index whose colour shows
    const QVector<QRgb> table = image.colorTable();
    for (int i = 0; i < 256; ++i) {
        shows[i] = qAlpha(table[i]) != 0;
        if (shows[i] && lowest == 256)
            lowest = i;
    }
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* line = image.constScanLine(y);
        // The row's highest index first: below the lowest that shows, nothing in the row shows.
        int x = 0;
        uchar top = 0;
#ifdef __SSE2__
        // Takes the maximum of 16 pixels at a time, then of the 16 lanes. The plain loop below
        // finishes the rest of the row, or does the whole row where SSE2 is not available, because
        // x is then still 0.
        __m128i m = _mm_setzero_si128();
        for (; x + 16 <= w; x += 16)
            m = _mm_max_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + x)));
        alignas(16) uchar lanes[16];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), m);
        for (const uchar v : lanes)
            top = std::max(top, v);
#endif
        for (; x < w; ++x)
            top = std::max(top, line[x]);
        // With a lowest visible index of 5, a row whose highest is 3 is done. A row reaching 7 is
        // searched pixel by pixel, since index 7 may itself be transparent.
        if (top < lowest)
            continue;
        for (x = 0; x < w; ++x)
            if (shows[line[x]])
                return false;
    }
    return true;
}

} // namespace

void WedgeWidget::_OnMotionDataReady(const QImage& image)
{
    // The image is captured by value and so outlives the signal that brought it. The flag marks it
    // as motion, which lets a newer overlay replace one still waiting.
    if (m_motionItem)
        _ApplyWithNextImage([this, image] { _ShowMotion(image); }, true);
}

void WedgeWidget::_ShowMotion(const QImage& image)
{
    if (!m_motionItem)
        return;
    const QPixmap current = m_waterColumnItem ? m_waterColumnItem->pixmap() : QPixmap();
    // The overlay has to cover the image shown: when the widths differ it takes that image's size,
    // as the scaling in the other branch does.
    const QSize size = image.width() != current.width() ? current.size() : image.size();
    if (ShowsNothing(image)) {
        // The usual ping without motion: one cleared pixmap kept per size, set only when it is not
        // the one shown.
        if (m_clearMotion.size() != size) {
            QImage clear;
            if (!size.isEmpty()) {
                clear = QImage(size, QImage::Format_ARGB32_Premultiplied);
                clear.fill(0);
            }
            m_clearMotion = QPixmap::fromImage(std::move(clear));
        }
        // Equal cache keys mean that the item already holds this very pixmap, and setting it again
        // would cause an update for nothing.
        if (m_motionItem->pixmap().cacheKey() != m_clearMotion.cacheKey())
            m_motionItem->setPixmap(m_clearMotion);
        // Clear pixels drawn over the image leave it as it is: the item is not painted.
        m_motionItem->setVisible(false);
    } else {
        QPixmap p = QPixmap::fromImage(image);
        // Scaled without smoothing, so that the overlay's colours are repeated and not blended
        // with their neighbours.
        if (p.width() != current.width())
            p = p.scaled(current.width(), current.height(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
        m_motionItem->setPixmap(p);
        m_motionItem->setVisible(true);
    }
    const Vector2D o = m_converter->GetOriginPixel();
    m_motionItem->setOffset(o.x, o.y);
}

void WedgeWidget::_OnTimeTraceReady(std::shared_ptr<TimeTraceData> t)
{
    if (!t || !m_channelIndicator)
        return;
    int c = t->channel;
    int n = t->beamCount;
    // A record made from part of the swath counts its channel from the whole: channel 130 in the
    // window from 100 to 228 becomes beam 30 of 128. Channel 90 lies before the window and gives
    // -1. Without a window the values pass unchanged.
    if (t->windowFirstBeam > -1 && t->windowEndBeam > -1) {
        n = t->windowEndBeam - t->windowFirstBeam;
        const int r = c - t->windowFirstBeam;
        c = r < 0 ? -1 : std::min(r, n);
    }
    _ApplyWithNextImage([this, c, n] { _ShowTracedBeam(c, n); });
}

void WedgeWidget::_ShowTracedBeam(int c, int n)
{
    if (!m_channelIndicator)
        return;
    // A negative index stands for a beam outside the window; it is passed on alone, and the beam
    // count stays as it was.
    if (c < 0) {
        m_channelIndicator->SetBeamIndex(c);
        return;
    }
    // The same beam comes with each ping; the test spares the indicator, which sits in a cached
    // layer, a change that alters nothing.
    if (c != m_channelIndicator->GetBeamIndex() || n != m_channelIndicator->GetBeamCount())
        m_channelIndicator->SetBeam(c, n);
}

// Forces an update of the whole viewport when more than a second has passed since the last one.
// Calls in between are dropped, not postponed; the items still update themselves as they change.
void WedgeWidget::_RequestRepaint()
{
    const int64_t now = m_clock();
    if (now > m_nextForcedRepaint) {
        if (m_view)
            m_view->viewport()->update();
        // 10,000,000 ticks of 100 ns are one second.
        m_nextForcedRepaint = now + 10'000'000;
    }
}

// ---- settings and geometry

void WedgeWidget::_ApplySettings()
{
    const auto v = m_veduru.lock();
    if (v)
        _ApplySettings(v->GetWedgeSettings());
}

// Applies the settings and stores in m_state those that later records and geometries depend on.
// The setters it calls may run again with the same value: the zoom tools and the selector are
// created when absent and removed when present.
void WedgeWidget::_ApplySettings(const WedgeSettings& s)
{
    SetGridMode(s.showGridMode);
    if (s.bathymetricFrames) {
        const BathyPointsColor& c = s.bathyPointColors;
        if (m_bottomLine)
            m_bottomLine->SetQualityPens(s.bottomPointSize, c.good, c.low_snr, c.flyer, c.bad, c.md);
    }
    _ApplyUnitsAndTextSize(s.metric, s.displayTextSize);
    SetGraphicalZoom(s.graphicalZoom);
    SetAcousticZoom(s.acousticZoom);
    SetAutomaticZoom(s.followingBottom);
    // The settings carry no total range, so that of the last geometry is used; while it is still 0
    // the fixed range stays as it is.
    SetMaxRange(s.followingBottom, m_state->geometry.totalRange);
    SetSubWedge(s.motionDisplay.enabled);
    if (m_channelIndicator)
        m_channelIndicator->setVisible(s.timeTrace);
    // The margin applies to preference 2 with roll compensation on. It is kept in m_state because
    // _ApplyGeometry sets the converter's margin again, from this value.
    m_state->angleMargin =
        s.wedgeDisplayPreference == 2 && s.rollCompensationSetting > 0 ? s.minimumAngle : 0.0;
    m_converter->SetSectorMargin(m_state->angleMargin);
    m_converter->SetDisplayRotation(s.orientationAngle);
    m_state->displayPreference = s.wedgeDisplayPreference;
    m_state->rollCompensation = s.rollCompensationSetting;
    if (m_privilegeLabel) {
        // The label names the head's role and makes sense with two heads alone: privilege 0 is the
        // primary, any other value the secondary.
        if (s.dualHead) {
            m_privilegeLabel->setText(s.privilege != 0 ? "[ SECONDARY ]" : "[ PRIMARY ]");
            m_privilegeLabel->show();
        } else {
            m_privilegeLabel->hide();
        }
    }
}

void WedgeWidget::_ApplyUnitsAndTextSize(bool metric, double textSize)
{
    if (m_depthGrid) {
        m_depthGrid->SetFontPointSize(textSize);
        m_depthGrid->SetMetricUnits(metric);
    }
    for (PolyLineItem* item : std::initializer_list<PolyLineItem*>{m_startGateLine, m_stopGateLine, m_grid,
                                                                    m_rangeArcs, m_rangeLines})
        if (item)
            item->SetMetricUnits(metric);
    for (GraphicsDistanceLineItem* ruler : {m_leftRuler, m_rightRuler})
        if (ruler)
            ruler->SetMetricUnits(metric);
    // The depth labels' room beside the sector follows their size and unit.
    if (m_depthGrid)
        FitView();
}

void WedgeWidget::_ApplyGeometry()
{
    const auto v = m_veduru.lock();
    if (v)
        _ApplyGeometry(v->GetDisplaySettings());
}

// Takes over a new geometry: roll compensation first, then gates and scan parameters, then the
// range and the view. FitView comes last because it reads the results back from the converter.
void WedgeWidget::_ApplyGeometry(const DisplaySettings& g)
{
    if (g.rollCompensationSetting == 0) {
        _StopCursorRefresh();
        m_converter->SetRotationOffset(0.0);
        m_converter->SetSectorMargin(0.0);
    } else {
        m_converter->SetSectorMargin(m_state->displayPreference == 2 ? m_state->angleMargin : 0.0);
        // With roll compensation the wedge turns under a mouse that stands still, so the cursor
        // reading is refreshed by a timer. One already running is kept.
        if (!m_cursorRefreshTimer)
            _StartCursorRefresh();
    }
    // This is a reference to the stored geometry, not a copy: the comparison has to be finished
    // before the assignment below, after which old and new are the same.
    const DisplaySettings& old = m_state->geometry;
    const bool gatesChanged = g.guiGateMode != old.guiGateMode || g.oldStartScan != old.oldStartScan ||
                              g.oldStopDepth != old.oldStopDepth || g.oldStopRange != old.oldStopRange;
    m_state->geometry = g;
    m_converter->SetScanParameters(g.oldStartScan, g.oldStopDepth, g.oldStopRange, g.rangeSpan, g.guiGateMode == 0,
                                   g.rangeStart, g.setupValue16, g.setupValue20, g.wedgeRotation, g.flipImage,
                                   g.setupFlag73);
    // Both lines take their shape from the gate mode and values, not only from the converter.
    if (gatesChanged) {
        for (auto* line : {m_startGateLine, m_stopGateLine})
            if (line)
                line->Regenerate();
    }
    // Before the first image the converter has no size; 768 gives the grids and the view something
    // to work with until ShowImage sets the real one.
    if (m_converter->GetImageSize() == 0)
        m_converter->SetImageSize(768);
    SetMaxRange(g.followingBottom, g.totalRange);
    FitView();
}

void WedgeWidget::SetMaxRange(bool automaticZoom, double totalRange)
{
    // A negative value lifts the fixed range. With automatic zoom a total range of 0 or less is
    // ignored, and the range fixed before remains.
    if (!automaticZoom)
        m_converter->SetFixedStopRange(-1.0);
    else if (totalRange > 0.0)
        m_converter->SetFixedStopRange(totalRange);
}

void WedgeWidget::SetAutomaticZoom(bool on)
{
    m_automaticZoom = on;
    if (!m_view)
        return;
    // Following the bottom changes the height of the fitted rectangle; aligned to the top, the
    // wedge keeps its upper edge in place while that happens.
    m_view->setAlignment(on ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignCenter);
    FitView();
    m_view->scaleSceneToCurrentDimensions();
}

// Mode 0 shows no grid, 1 arcs, 2 radial lines and 3 both. With a depth grid the modes switch the
// visibility of separate items and m_grid keeps its outline; without one, m_grid gets a new
// generator.
void WedgeWidget::SetGridMode(int mode)
{
    // In this branch an unknown mode shows the depth lines alone, while in the one below it leaves
    // the grid as it was.
    if (m_depthGrid) {
        // The depth lines in every mode but none; arcs, radial lines or both beside them.
        const bool depthLines = mode != 0;
        if (m_depthGrid->isVisible() != depthLines) {
            m_depthGrid->setVisible(depthLines);
            FitView();  // the room for its labels
        }
        const bool arcs = mode == 1 || mode == 3, lines = mode == 2 || mode == 3;
        if (m_rangeArcs)
            m_rangeArcs->setVisible(arcs);
        if (m_rangeLines)
            m_rangeLines->setVisible(lines);
        return;
    }
    if (!m_grid)
        return;
    bool arcs = false, lines = false;
    switch (mode) {
    case 0:
        m_grid->setVisible(false);
        return;
    case 1:
        arcs = true;
        break;
    case 2:
        lines = true;
        break;
    case 3:
        arcs = lines = true;
        break;
    default:
        return;
    }
    // The two flags are captured by value, because the generator runs again whenever the grid is
    // rebuilt, long after this call.
    m_grid->SetLineGenerator([arcs, lines](PolyLineItem* item, GridFactory* factory) {
        item->SetLines(factory->MakeRangeGrid(arcs, lines));
    });
    m_grid->setVisible(true);
}

void WedgeWidget::SetGraphicalZoom(bool on)
{
    if (!on) {
        if (m_graphicalZoomTool) {
            m_graphicalZoomTool->_Cleanup();
            // This call can come about through the tool's own ZoomClosed signal, which is
            // delivered directly; deferred deletion keeps the tool alive until that signal has
            // returned.
            m_graphicalZoomTool->deleteLater();
            m_graphicalZoomTool = nullptr;
        }
        return;
    }
    const auto v = m_veduru.lock();
    if (m_graphicalZoomTool || !v || !m_scene)
        return;
    m_graphicalZoomTool = new GraphicalZoomTool(m_scene, this);
    m_graphicalZoomTool->OpenZoomView();
    m_graphicalZoomTool->Attach(v);
    // The zoom opens with the image on screen and does not have to wait for the next ping.
    m_graphicalZoomTool->ShowImage(m_currentImage);
    connect(
        m_graphicalZoomTool, &GraphicalZoomTool::ZoomClosed, this,
        [this] {
            // Closing the zoom window just switches the setting off in the veduru; the tool itself
            // is removed by SetGraphicalZoom(false).
            if (const auto veduru = m_veduru.lock())
                veduru->EnableGraphicalZoom(false);
        },
        Qt::DirectConnection);
}

void WedgeWidget::SetAcousticZoom(bool on)
{
    if (!on) {
        if (m_acousticZoomTool) {
            m_acousticZoomTool->SetActive(false);
            m_acousticZoomTool->deleteLater();
            m_acousticZoomTool = nullptr;
        }
        return;
    }
    const auto v = m_veduru.lock();
    if (m_acousticZoomTool || !v || !m_scene || !m_view)
        return;
    // The tool gets converter and veduru before it is activated. Presses reach it through the
    // connection below, moves through _UpdateCursorInfo.
    m_acousticZoomTool = new AcousticZoomTool(m_scene, this);
    m_acousticZoomTool->SetCoordinateConverter(m_converter);
    m_acousticZoomTool->SetWedgeVeduru(v);
    m_acousticZoomTool->SetActive(true);
    connect(m_view.data(), &ScalingGraphicsView::MousePress, m_acousticZoomTool, &AcousticZoomTool::OnMousePress);
}

void WedgeWidget::SetSubWedge(bool on)
{
    if (!on) {
        // The pointer is cleared at once although the deletion is deferred, so that switching on
        // again straight away creates a new selector.
        if (m_subWedgeSelector)
            m_subWedgeSelector->deleteLater();
        m_subWedgeSelector = nullptr;
        return;
    }
    if (m_subWedgeSelector || !m_scene)
        return;
    m_subWedgeSelector = new SubWedgeSelector(m_converter, nullptr);
    m_subWedgeSelector->SetWedgeVeduru(m_veduru);
    m_scene->addItem(m_subWedgeSelector);
}

// Sets margins, label room and the rectangle to show from the converter's present state. Code that
// changes the image size, the rotation or the visibility of the depth labels calls it afterwards,
// or the view would keep the old layout.
void WedgeWidget::FitView()
{
    if (!m_converter || !m_view)
        return;
    const Vector2D o = m_converter->GetOriginPixel();
    const double w = double(m_converter->GetImageWidth());
    double h = double(m_converter->GetImageSize());
    // The common margin is set first and the calls below override single sides. A view with m_side
    // 1 or 2 loses its margin on one edge and has the smaller one at the top.
    m_view->setMargins(45);
    if (m_side == 1)
        m_view->setRightMargin(0);
    if (m_side == 2)
        m_view->setLeftMargin(0);
    m_view->setTopMargin(m_side == 0 ? 25 : 5);
    m_view->setBottomMargin(5);
    // Room on the labels' side of the sector for the depth labels at the view's scale, 6 pixels
    // in from the view's edge.
    if (m_depthGrid && m_depthGrid->isVisible()) {
        const int sides = m_depthGrid->LabelSides();
        // The view calls this with a scale of its choosing, and LabelRoom takes the inverse, scene
        // units per pixel: 0.5 becomes 2.0. The two bits from LabelSides say which edges need the
        // room.
        m_view->setSideRoom([grid = m_depthGrid](double scale) { return grid->LabelRoom(1.0 / scale) + 6; },
                            sides & 1, sides & 2);
    } else {
        m_view->setSideRoom(nullptr);
    }
    if (m_automaticZoom) {
        const double t = std::tan(m_state->geometry.viewingSector * kWedgePi / 180.0 * 0.5);
        const double c = h * 0.8;
        // At depth c the fan is 2 * c * t wide; if that exceeds the image, the lowest fifth can be
        // cut. For a 120-degree sector and an image of 1000 by 1000, 800 is above 289 and the
        // height becomes 800. At 60 degrees the limit is 866 and the full height stays.
        if (c > w / (2.0 * t))
            h = c;
    }
    m_view->setPreTransformRect(QRectF(o.x, o.y, w, h));
}

// ---- cursor

int WedgeWidget::BeamAt(const std::vector<float>* angles, double theta)
{
    if (!angles || angles->empty() || theta < double(angles->front()))
        return -1;
    for (size_t i = 0; i < angles->size(); ++i)
        if (double((*angles)[i]) > theta)
            return int(i);
    return -1;
}

double WedgeWidget::SceneBearing(double x, double y)
{
    // Shifts the zero by 270 degrees and wraps once: 270 gives 0, and 80 gives -190, which becomes
    // 170.
    double a = Vector2D(x, y).GetAngle().Degrees() - 270.0;
    if (a < -180.0)
        a += 360.0;
    return a;
}

std::optional<CursorInfo> WedgeWidget::_CursorInfoAt(const QPoint& p) const
{
    // Without a range pixels cannot be turned into metres, so there is no reading and the callers
    // leave the previous one in place.
    if (!m_view || !m_converter->HasRange())
        return std::nullopt;
    const QPointF s = m_view->mapToScene(p);
    const Vector2D m = m_converter->PixelToMetricRelative(s.x(), s.y());
    Vector2D turned = m;
    // Turned by -90 degrees and given in radians, the angle has the zero and the unit of the beam
    // angles, as BeamAt needs. The bearing is taken from the scene position instead, so it
    // describes the direction on screen.
    turned.Rotate(Angle(-90.0));
    const double theta = turned.GetAngle().Degrees() * kWedgePi / 180.0;
    CursorInfo info;
    info.x = m.x;
    info.y = m.y;
    info.bearing = SceneBearing(s.x(), s.y());
    info.beamIndex = BeamAt(m_beamAngles.get(), theta);
    return info;
}

// Serves real mouse moves and the refresh timer alike. The position is in viewport coordinates,
// which is why _OnSimulateMouseMove maps the global cursor position first.
void WedgeWidget::_UpdateCursorInfo(const QPoint& p)
{
    const auto info = _CursorInfoAt(p);
    if (!info)
        return;
    if (m_acousticZoomTool && m_view) {
        const QPointF scene = m_view->mapToScene(p);
        m_acousticZoomTool->OnMouseMove(int(scene.x()), int(scene.y()));
    }
    if (const auto v = m_veduru.lock())
        v->SetCursorInfo(*info);
}

void WedgeWidget::_OnMouseMove(QMouseEvent* event)
{
    if (m_view)
        m_view->setCursor(Qt::CrossCursor);
    _UpdateCursorInfo(event->pos());
    event->accept();
}

void WedgeWidget::_OnMouseLeft(QEvent* event)
{
    if (m_view)
        m_view->unsetCursor();
    event->accept();
}

void WedgeWidget::_OnSimulateMouseMove()
{
    if (m_view && m_view->isMouseInside())
        _UpdateCursorInfo(m_view->viewport()->mapFromGlobal(QCursor::pos()));  // as a mouse event's pos
}

// Stops a running timer before starting its own, so that at most one exists. At 5 ms the reading
// follows the turning wedge closely.
void WedgeWidget::_StartCursorRefresh()
{
    _StopCursorRefresh();
    m_cursorRefreshTimer = new QTimer(this);
    m_cursorRefreshTimer->setInterval(5);
    connect(m_cursorRefreshTimer, &QTimer::timeout, this, &WedgeWidget::_OnSimulateMouseMove);
    m_cursorRefreshTimer->start();
}

void WedgeWidget::_StopCursorRefresh()
{
    if (!m_cursorRefreshTimer)
        return;
    m_cursorRefreshTimer->stop();
    m_cursorRefreshTimer->disconnect();
    delete m_cursorRefreshTimer;
    // The null pointer is what tells _ApplyGeometry that no refresh is running.
    m_cursorRefreshTimer = nullptr;
}

// ---- snapshot

// Every waiting client gets the same picture: the view is grabbed on the GUI thread at most once
// per kSnapshotReuseMs, at its own size (no relayout), then scaled and encoded on a pool thread.
// At most kMaxSnapshotClients wait; one that is not served within kSnapshotClientMs is dropped.
void WedgeWidget::_SendSnapshot()
{
    // One signal can stand for several connections, so the queue is emptied each time.
    while (QTcpSocket* socket = m_snapshotServer->nextPendingConnection()) {
        // The socket goes once its bytes are written, or it is dropped.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        // Clients that have gone leave null pointers behind; they are removed before counting, or
        // they would use up places of the limit.
        m_snapshotClients.erase(std::remove(m_snapshotClients.begin(), m_snapshotClients.end(), nullptr),
                                m_snapshotClients.end());
        if (int(m_snapshotClients.size()) >= kMaxSnapshotClients) {
            // One warning covers a run of refusals; the next accepted client clears the flag.
            if (!m_snapshotRefusalTold)
                WedgeWidgetLog().warn("snapshot: %d clients wait already; further clients are closed at once",
                           kMaxSnapshotClients);
            m_snapshotRefusalTold = true;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_snapshotRefusalTold = false;
        WedgeWidgetLog().info("snapshot for %s:%u", socket->peerAddress().toString().toStdString().c_str(),
                   unsigned(socket->peerPort()));
        m_snapshotClients.push_back(socket);
        // The socket is the timer's context: if it is deleted earlier, the timed call goes with it
        // and does not touch a dead pointer.
        QTimer::singleShot(kSnapshotClientMs, socket, [socket] { socket->abort(); });
    }
    _ServeSnapshotClients();
}

void WedgeWidget::_ServeSnapshotClients()
{
    // One picture is encoded at a time. Clients that arrive meanwhile stay in the list and are
    // served by _OnSnapshotEncoded with the result.
    if (m_snapshotClients.empty() || m_snapshotEncoding)
        return;
    if (!m_snapshotClock.isValid())
        m_snapshotClock.start();
    const qint64 now = m_snapshotClock.elapsed();
    // The age counts from the grab: for a picture taken at 1000 ms a client at 1200 gets the same
    // bytes, and one at 1250 causes a new grab.
    if (m_snapshotTaken && now - *m_snapshotTaken < kSnapshotReuseMs) {
        _WriteSnapshot();
        return;
    }
    if (!m_view) {
        m_snapshotBytes.clear();
        _WriteSnapshot();
        return;
    }
    // Grabbed here because widgets may be painted on the GUI thread alone; converted to a QImage,
    // which the pool thread can work on.
    const QImage grabbed = m_view->grab().toImage();
    m_snapshotEncoding = true;
    m_snapshotTaken = now;
    // The widget may be destroyed while the picture is encoded. The guarded pointer is tested back
    // on the GUI thread, where the deletion happens too.
    const QPointer<WedgeWidget> self(this);
    QThreadPool::globalInstance()->start([self, grabbed] {
        QImage shot(kSnapshotWidth, kSnapshotHeight, QImage::Format_RGB32);
        shot.fill(Qt::black);
        if (!grabbed.isNull()) {
            // Keeps the proportions and centres the picture on black: a view of 1600 by 800
            // becomes 1024 by 512, with 128 black rows above and below.
            const QImage scaled =
                grabbed.scaled(kSnapshotWidth, kSnapshotHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&shot);
            painter.drawImage((kSnapshotWidth - scaled.width()) / 2, (kSnapshotHeight - scaled.height()) / 2, scaled);
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Empty bytes are the sign of failure, which _WriteSnapshot turns into a text reply.
        if (grabbed.isNull() || !shot.save(&buffer, "JPG"))
            bytes.clear();
        // Posted to the application object and not to the widget, which might no longer exist when
        // the pool thread gets here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, bytes] {
                if (self)
                    self->_OnSnapshotEncoded(bytes);
            },
            Qt::QueuedConnection);
    });
}

void WedgeWidget::_OnSnapshotEncoded(const QByteArray& bytes)
{
    // Cleared before the reply, so that the next client can start a new picture. A failed one is
    // stored too, and answers the clients of the reuse time.
    m_snapshotEncoding = false;
    m_snapshotBytes = bytes;
    _WriteSnapshot();
}

void WedgeWidget::_WriteSnapshot()
{
    std::vector<QPointer<QTcpSocket>> clients;
    // The list is emptied first: closing a socket emits signals, and the loop must not walk a list
    // that changes under it.
    clients.swap(m_snapshotClients);
    for (const QPointer<QTcpSocket>& socket : clients) {
        if (!socket)
            continue;
        if (m_snapshotBytes.isEmpty())
            socket->write("Failed to save image");
        else
            socket->write(m_snapshotBytes);
        socket->flush();
        // Closes after the pending bytes have been written, so a slow client still gets the whole
        // picture unless its time runs out.
        socket->disconnectFromHost();
        // A socket that was already closed may emit no further disconnected signal, so its
        // deletion is requested here; asking twice does no harm.
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
    }
}

}  // namespace zelk_gui_facade

#include "moc_WedgeWidget.cpp"
