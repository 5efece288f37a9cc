#pragma once
// Overlay line items of the wedge: geometry held in metres, converted to scene coordinates by a
// shared CoordinateConverter and recomputed whenever the converter announces a new geometry.
// Pens keep a constant width on screen whatever the view's scale. GUI thread only.

#include "imaging/GridFactory.h"
#include "views/LayerItem.h"

#include <QFont>
#include <QGlyphRun>
#include <QFontMetricsF>
#include <QHash>
#include <QRect>
#include <QString>
#include <QGraphicsItem>
#include <QList>
#include <QObject>
#include <QPen>
#include <QPolygonF>
#include <QTransform>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CoordinateConverter;
class PolyLineItem;

using LineGenerator = std::function<void(PolyLineItem*, GridFactory*)>;
using ScenePolylines = QVector<QPolygonF>;

// Scene units per screen pixel of the first view that shows the item's scene (1 without a view).
double InverseViewScale(const QGraphicsItem* item);

class PolyLineItem : public QObject, public QGraphicsItem, public LayerItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit PolyLineItem(QGraphicsItem* parent = nullptr);
    ~PolyLineItem() override;

    void SetLineGenerator(LineGenerator generator);
    // Follows the converter's updates from now on; does not regenerate by itself.
    void SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter);
    const std::shared_ptr<CoordinateConverter>& GetCoordinateConverter() const { return m_converter; }
    void SetPen(const QPen& pen)
    {
        m_pen = pen;
        TouchLayer();
    }
    QPen GetPen() const { return m_pen; }
    void SetLines(Grid lines);
    const Grid& GetLines() const { return m_metricLines; }
    const ScenePolylines& GetSceneLines() const { return m_sceneLines; }
    void SetMetricUnits(bool metric);
    bool IsMetricUnits() const { return m_metricUnits; }
    GridFactory* GetGridFactory() const { return m_gridFactory.get(); }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

public slots:
    virtual void Regenerate();

protected:
    virtual void DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget,
                              const QPolygonF& polyline);
    virtual void AdjustBoundingRect(QRectF& rect);
    virtual void UpdateGeometry();
    virtual QPointF MetricToScene(const Vector2D& point);

    // How far (device pixels) the pen's pixels may reach beyond the item's box.
    int LineReach() const;

    // Converts metric lines into scene lines and returns their box, (0, 0, 0, 0) without points.
    QRectF ConvertLines(const Grid& metric, ScenePolylines& scene);
    void SetBounds(const QRectF& bounds);

    LineGenerator m_generator;
    Grid m_metricLines;
    ScenePolylines m_sceneLines;
    std::shared_ptr<CoordinateConverter> m_converter;
    QMetaObject::Connection m_updateConnection;
    std::unique_ptr<GridFactory> m_gridFactory;
    QPen m_pen;
    QRectF m_bounds;
    bool m_metricUnits = true;
    // The lines are clipped out of the viewport's kept-clear area.
    bool m_keepsClear = true;
};

// A label's text laid out once for a font on a device, drawn at a baseline point as
// QPainter::drawText draws the text there, without shaping it again.
class LaidOutLabel {
public:
    LaidOutLabel() = default;
    LaidOutLabel(const QString& text, const QFont& font, QPaintDevice* device);
    // In the painter's pen.
    void Draw(QPainter* painter, const QPointF& baseline) const;

private:
    QList<QGlyphRun> m_runs;
    qreal m_ascent = 0.0;  // the baseline below the top of the glyphs' line
};

// The horizontal depth grid of the bathymetric wedge, each line labelled with its depth.
class BathyGridItem : public PolyLineItem {
    Q_OBJECT
public:
    BathyGridItem(bool showLabels, bool labelAtSecondPoint);

    void SetFontPointSize(double size);
    // The label of a line at a depth in metres, in the item's unit ("10.0 m", "32.8 ft").
    QString LabelText(double depth) const;
    QFont GetFont() const { return m_font; }
    double GetTextScale() const { return m_textScale; }
    // Device pixels the labels take beside their lines (the widest, with its gap) when drawn at a
    // text scale (scene units per pixel); 0 without labels.
    int LabelRoom(double textScale) const;
    // The sides of the lines the labels stand on: 1 left, 2 right, 3 both, 0 none.
    int LabelSides() const;
    // The labels drawn at the last paint, by text, in viewport coordinates; a label left out for
    // the viewport's kept-clear area is not among them.
    const QHash<QString, QRect>& GetDrawnLabels() const { return m_drawnLabels; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Cached in two passes, the lines and then the labels, when at the last paint in this device
    // transform no line came near another and no label near another or a line drawn after it.
    int LayerPasses(const QTransform& deviceTransform) const override;
    void PaintLayerPass(QPainter* painter, int pass, const QStyleOptionGraphicsItem* option,
                        QWidget* widget) override;
    QRegion LabelArea(const QTransform& deviceTransform, QPaintDevice* device, const QWidget* viewport) override;

protected:
    void AdjustBoundingRect(QRectF& rect) override;
    QPointF MetricToScene(const Vector2D& point) override;

private:
    // Where the label of one line goes, when it shows: its text, its baseline point (item
    // coordinates), its rectangle in device pixels and its glyphs.
    struct PlacedLabel {
        QString text;
        QPoint baseline;
        QRect device;
        const LaidOutLabel* glyphs;
    };
    std::optional<PlacedLabel> _PlaceLabel(const QTransform& toDevice, QPaintDevice* device, const QWidget* widget,
                                           const QPolygonF& polyline);
    // The labels of all lines, by line (the combined transform of a painter ends in the painted
    // widget's own coordinates, see DeviceLabelRect): those left out for the kept-clear area or
    // thinned, so that none meets another, are empty.
    std::vector<std::optional<PlacedLabel>> _PlaceLabels(const QTransform& toDevice, QPaintDevice* device,
                                                         const QWidget* widget);
    void _DrawLabel(QPainter* painter, const PlacedLabel& label);
    int _CountLayerPasses() const;
    double _WidestLabel(double scale) const;


    // What the last paint drew, in device pixels, in paint order: the lines and the labels with
    // the index of their line.
    struct DrawnLabel {
        int line;
        QRect device;
    };
    std::vector<QLineF> m_paintedLines;
    std::vector<DrawnLabel> m_paintedLabels;
    bool m_paintedPolylinesOnly = true;  // every polyline a straight line of two points
    QTransform m_paintedTransform;
    bool m_painted = false;
    uint64_t m_paints = 0;
    // LayerPasses() for the last paint in its transform, at a layer revision.
    mutable struct {
        uint64_t paints = ~uint64_t(0), revision = 0;
        int count = 0;
    } m_passes;

    bool m_showLabels;
    bool m_labelAtSecondPoint;
    QFont m_font;
    // The widest label's text, in a font, and its width by step of the text scale.
    mutable struct {
        QString text;
        QFont font;
        QHash<int, double> byScale;
    } m_widest;
    double m_textScale = 1.0;
    QHash<QString, QRect> m_drawnLabels;
    // The labels' font at the text scale, its metrics and per label text its box at the origin
    // and its glyphs: they stay while the font, the scale and the device's resolution do.
    struct LabelLayout {
        QRectF bounds;
        LaidOutLabel glyphs;
    };
    QFont m_labelFont;
    int m_labelDpi = 0;
    std::optional<QFontMetricsF> m_labelMetrics;
    QHash<QString, LabelLayout> m_labelLayouts;
};

namespace zelk_gui_facade {

// Pens by bottom quality 0 to 4, from the colours in the display preferences' order
// (3, 2, 1, 0, 4) as 32-bit ARGB values.
QList<QPen> CreateBottomQualityPens(uint32_t colour3, uint32_t colour2, uint32_t colour1, uint32_t colour0,
                                    uint32_t colour4, int width);

// The detected bottom: one square dot per point, coloured by the point's quality.
class BottomLineItem : public PolyLineItem {
    Q_OBJECT
public:
    BottomLineItem();

    void SetBottom(std::vector<Vector2D> points, const std::vector<int32_t>& qualities);
    // Colours in the order good (3), low SNR (2), flyer (1), bad (0), multi-detect (4).
    void SetQualityPens(int width, uint32_t good, uint32_t lowSnr, uint32_t flyer, uint32_t bad, uint32_t multi);
    const QList<QPen>& GetQualityPens() const { return m_qualityPens; }
    // The pen a point of this quality is drawn with: missing or negative qualities take the
    // quality-0 pen, those above 4 the quality-4 pen.
    const QPen& PenForQuality(int quality) const;
    const std::vector<int32_t>& GetQualities() const { return m_qualities; }

protected:
    void DrawPolyline(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget,
                      const QPolygonF& polyline) override;

private:
    int m_qualityPenWidth = 2;
    std::vector<int32_t> m_qualities;
    QList<QPen> m_qualityPens;
};

}  // namespace zelk_gui_facade
