#pragma once
// One sonar head's water column and detected bottom as a wedge, with its overlays drawn in the
// same geometry through one shared CoordinateConverter. Bound to the head's WedgeVeduru, whose
// queued notifications make it pull the newest records; it never talks to a data machine. It
// reports the point under the pointer, turns a dragged gate line into a new gate and, as a main
// wedge, serves a JPEG of itself on TCP port 9199. GUI thread only.

#include "facade/api/DisplaySettings.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/WedgeSettings.h"
#include "model/Geometry.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class BathyGridItem;
class CoordinateConverter;
class DragableGateLineItem;
class GraphicsDistanceLineItem;
class PolyLineItem;
class QGraphicsPathItem;
class QGraphicsPixmapItem;
class QGraphicsScene;
class QLabel;
class QMouseEvent;
class QTcpServer;
class QTcpSocket;
class QTimer;
class ScalingGraphicsView;
struct ProcessedBathyData;
struct ProcessedWaterColData;
struct TimeTraceData;

namespace zelk_gui_facade {

class AcousticZoomTool;
class BottomLineItem;
class GraphicalZoomTool;
class SubWedgeSelector;
class WedgeVeduru;

class WedgeWidget : public QWidget {
    Q_OBJECT
public:
    // Port of the snapshot service.
    static constexpr quint16 kSnapshotPort = 9199;
    // A main wedge serves snapshots; zoom and export wedges pass false so they never take the port.
    explicit WedgeWidget(QWidget* parent = nullptr, bool serveSnapshots = true);
    ~WedgeWidget() override;

    void SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru);
    // 0 single head, 1 left view of a pair, 2 right view; set before the first fit.
    void SetSide(int side) { m_side = side; }
    int GetSide() const { return m_side; }
    void ShowImage(const QImage& image, std::shared_ptr<std::vector<float>> beamAngles);
    void SetAutomaticZoom(bool on);
    void SetMaxRange(bool automaticZoom, double totalRange);
    void SetGridMode(int mode);
    virtual void SetSubWedge(bool on);

    // The clock of the repaint throttle, in 100-ns ticks of the system clock.
    using Clock = std::function<int64_t()>;
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    std::shared_ptr<CoordinateConverter> GetConverter() const { return m_converter; }
    ScalingGraphicsView* GetView() const { return m_view; }
    QGraphicsScene* GetScene() const { return m_scene; }
    // The depth grid's labels drawn at its last paint, by text, in viewport coordinates.
    QHash<QString, QRect> GetDrawnRangeLabels() const;
    // The tick labels and "L"/"R" the rulers drew last, in the viewport's coordinates.
    std::vector<std::pair<QString, QRect>> GetDrawnRulerLabels() const;
    bool IsServingSnapshots() const;
    // The wedge tools, null while their setting is off.
    GraphicalZoomTool* GetGraphicalZoomTool() const { return m_graphicalZoomTool; }
    AcousticZoomTool* GetAcousticZoomTool() const { return m_acousticZoomTool; }
    SubWedgeSelector* GetSubWedgeSelector() const;
    int64_t NextForcedRepaint() const { return m_nextForcedRepaint; }

    // The beam under an angle θ (radians) of an ascending beam-angle list: the first entry greater
    // than θ, or -1 below the first entry, above the last one, or without angles.
    static int BeamAt(const std::vector<float>* angles, double theta);
    // Bearing of a scene point seen from the scene origin: 0 straight above, 90 right, -90 left,
    // -180 straight below.
    static double SceneBearing(double x, double y);

public slots:
    void _OnMouseMove(QMouseEvent* event);
    void _OnMouseLeft(QEvent* event);
    void _OnViewPainted();
    void _OnSimulateMouseMove();
    virtual void FitView();
    virtual void SetGraphicalZoom(bool on);
    virtual void SetAcousticZoom(bool on);

protected:
    // The overlay items; the export wedge builds its scene without a facade.
    void _SetupScene(bool bathymetric, bool noDepthLabels, bool labelAtSecondPoint);
    void _BindConverter(bool bathymetric);
    void _AddBottomPoints(const std::vector<Vector2D>& points, const std::vector<int32_t>& qualities);
    // The unit system of every item that shows lengths, and the depth labels' text size.
    void _ApplyUnitsAndTextSize(bool metric, double textSize);

    // The two refresh steps: each pulls its record from the facade and hands it to the step
    // that applies it.
    void _ApplySettings();
    void _ApplySettings(const WedgeSettings& s);
    void _ApplyGeometry();
    void _ApplyGeometry(const DisplaySettings& g);
    void _OnWedgeChanged(WedgeHint hint);

    void _OnBathyReady();
    void _TakeBathy(const std::shared_ptr<ProcessedBathyData>& d);
    void _ShowBathy(const ProcessedBathyData& d);
    void _OnWaterColumnReady();
    void _TakeWaterColumn(const std::shared_ptr<ProcessedWaterColData>& r);
    void _OnMotionDataReady(const QImage& image);
    void _ShowMotion(const QImage& image);
    // While water-column images come, the other parts of a ping (bottom line, motion overlay)
    // wait for the next image and change the scene together with it, so that the view repaints
    // once for them all; without images, or when no image follows in time, they apply at once.
    void _ApplyWithNextImage(std::function<void()> apply, bool motion = false);
    void _ApplyPendingParts();
    void _OnTimeTraceReady(std::shared_ptr<TimeTraceData> trace);
    // The channel indicator on beam c of n (c < 0: no beam).
    void _ShowTracedBeam(int c, int n);
    void _DisplayImage(const QImage& image);
    // The part of the image's rectangle outside the fan its beams and ranges cover, in the scene's
    // background colour: there the image holds no echo, only the colour of a zero sample. Made
    // again only when the geometry, the outer beams or the image size change.
    void _UpdateFanMask();
    void _RequestRepaint();

    // What the cursor read-out reports for a point of the graphics view; nothing without a range.
    std::optional<CursorInfo> _CursorInfoAt(const QPoint& viewPoint) const;
    void _UpdateCursorInfo(const QPoint& viewPoint);
    void _StartCursorRefresh();
    void _StopCursorRefresh();
    void _SendSnapshot();
    void _ServeSnapshotClients();
    void _OnSnapshotEncoded(const QByteArray& bytes);
    // The last picture (or "Failed to save image" without one) to every waiting client.
    void _WriteSnapshot();

    struct WedgeState {
        int32_t rollCompensation = 0;
        DisplaySettings geometry;
        double angleMargin = 0.0;
        int32_t displayPreference = 0;
    };

    std::weak_ptr<WedgeVeduru> m_veduru;
    QGraphicsPixmapItem* m_waterColumnItem = nullptr;
    QGraphicsPixmapItem* m_motionItem = nullptr;
    QGraphicsPathItem* m_fanMask = nullptr;
    std::vector<double> m_fanMaskKey;  // what the mask was made for
    QPixmap m_clearMotion;  // the motion overlay of a ping without motion, at its last size
    GraphicsDistanceLineItem* m_leftRuler = nullptr;
    GraphicsDistanceLineItem* m_rightRuler = nullptr;
    GraphicsDistanceLineItem* m_channelIndicator = nullptr;
    BathyGridItem* m_depthGrid = nullptr;
    DragableGateLineItem* m_startGateLine = nullptr;
    DragableGateLineItem* m_stopGateLine = nullptr;
    PolyLineItem* m_grid = nullptr;
    PolyLineItem* m_rangeArcs = nullptr;   // bathymetric: the range arcs of the grid mode
    PolyLineItem* m_rangeLines = nullptr;  // bathymetric: the radial lines of the grid mode
    BottomLineItem* m_bottomLine = nullptr;
    Clock m_clock;
    int64_t m_nextForcedRepaint = 0;
    struct PendingPart {
        std::function<void()> apply;
        bool motion = false;
    };
    std::vector<PendingPart> m_pendingParts;  // in the order they arrived
    QTimer* m_partsTimer = nullptr;
    std::optional<int64_t> m_lastImageTicks;  // when the last water-column image arrived
    QTimer* m_cursorRefreshTimer = nullptr;
    bool m_automaticZoom = false;
    std::shared_ptr<std::vector<float>> m_beamAngles;
    std::shared_ptr<ProcessedWaterColData> m_currentImage;
    int32_t m_paintedPing = -1;  // the last ping written to the paint log
    std::unique_ptr<WedgeState> m_state;
    QPointer<QLabel> m_privilegeLabel;
    QPointer<SubWedgeSelector> m_subWedgeSelector;
    GraphicalZoomTool* m_graphicalZoomTool = nullptr;
    AcousticZoomTool* m_acousticZoomTool = nullptr;
    std::unique_ptr<QTcpServer> m_snapshotServer;
    std::vector<QPointer<QTcpSocket>> m_snapshotClients;  // waiting for a picture
    QByteArray m_snapshotBytes;                           // the last picture's JPEG
    QElapsedTimer m_snapshotClock;
    std::optional<qint64> m_snapshotTaken;  // when the last picture was grabbed
    bool m_snapshotEncoding = false;
    bool m_snapshotRefusalTold = false;
    int m_side = 0;
    QPointer<ScalingGraphicsView> m_view;
    QGraphicsScene* m_scene = nullptr;
    std::shared_ptr<CoordinateConverter> m_converter;
};

}  // namespace zelk_gui_facade
