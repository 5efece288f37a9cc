#pragma once
// A range ruler over the wedge: along the sector's start or end edge or along one beam, with
// range ticks, tick labels and an end label, recomputed on every converter update.

#include "model/Geometry.h"
#include "views/LayerItem.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QHash>
#include <QObject>
#include <QPen>
#include <QRect>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CoordinateConverter;

class GraphicsDistanceLineItem : public QObject, public QGraphicsItem, public LayerItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    explicit GraphicsDistanceLineItem(QGraphicsItem* parent = nullptr);
    ~GraphicsDistanceLineItem() override;

    void SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter);
    // 0 along the start angle, 1 along the end angle, 2 along a beam.
    void SetAngleMode(int mode) { m_angleMode = mode; }
    void SetLabel(const QString& label)
    {
        m_label = label;
        TouchLayer();
    }
    QString GetLabel() const { return m_label; }
    void SetPen(const QPen& pen)
    {
        m_rulerPen = pen;
        TouchLayer();
    }
    QPen GetPen() const { return m_rulerPen; }
    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    void SetBeam(int index, int count);
    void SetBeamIndex(int index)
    {
        m_beamIndex = index;
        TouchLayer();
    }
    int GetBeamIndex() const { return m_beamIndex; }
    int GetBeamCount() const { return m_beamCount; }
    void SetMetricUnits(bool metric);
    bool IsMetricUnits() const { return m_metricUnits; }
    void SetTickMarks(bool visible, int side);
    bool TicksVisible() const { return m_ticksVisible; }
    int GetTickSide() const { return m_tickSide; }

    const LineSegment& GetMetricRuler() const { return m_metricRuler; }
    const std::map<double, LineSegment>& GetTicks() const { return m_ticks; }
    const LineSegment& GetSceneRuler() const { return m_sceneRuler; }
    // The label text drawn at a tick of the given value in metres.
    QString TickText(double value) const;

    // The labels the last paint drew (tick labels and the end label), in the painted widget's
    // coordinates. A label that would cover one drawn before it, here or on the peer, is left out.
    const std::vector<std::pair<QString, QRect>>& GetDrawnLabels() const { return m_drawnLabels; }
    void SetLabelPeer(const GraphicsDistanceLineItem* peer)
    {
        m_labelPeer = peer;
        TouchLayer();
    }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    QRegion LabelArea(const QTransform& deviceTransform, QPaintDevice* device, const QWidget* viewport) override;

public slots:
    void Recompute();

private:
    void CalculateTicks(double start, double stop, double& first, double& last, double& step) const;
    void _UpdateSceneGeometry();
    QPointF _TextOffset(const QString& text) const;
    // The label font at the text scale and its metrics, made anew only when the scale changes.
    const QFontMetricsF& _ScaledMetrics(double scale) const;

    std::shared_ptr<CoordinateConverter> m_converter;
    QMetaObject::Connection m_updateConnection;
    std::string m_name;
    int m_angleMode = 0;
    int m_beamIndex = -1;
    int m_beamCount = 0;
    QPen m_rulerPen;
    QPen m_textPen;
    double m_textScale = 1.0;
    QString m_label;
    bool m_ticksVisible = false;
    QFont m_font;
    mutable double m_scaledPointSize = -1.0;
    mutable QFont m_scaledFont;
    mutable std::optional<QFontMetricsF> m_scaledMetrics;
    mutable QHash<QString, QPointF> m_textOffsets;  // _TextOffset() by text in the scaled font
    bool m_metricUnits = true;
    int m_tickLength = 10;
    int m_tickSide = 1;
    LineSegment m_metricRuler;
    std::map<double, LineSegment> m_ticks;
    LineSegment m_sceneRuler;
    std::vector<LineSegment> m_sceneTicks;
    std::map<double, QPointF> m_labelPositions;
    QPointF m_endLabelPosition;
    std::vector<std::pair<QString, QRect>> m_drawnLabels;
    const GraphicsDistanceLineItem* m_labelPeer = nullptr;

    // A label's text, its place (item coordinates) and its rectangle in device pixels.
    struct Label {
        QString text;
        QPointF position;
        QRect device;
    };
    // The labels that show, the tick labels and then the end label, each clear of those before it
    // and of the peer's.
    std::vector<Label> _PlaceLabels(const QTransform& toDevice, const QWidget* widget,
                                    const std::vector<std::pair<QString, QRect>>* peer);
    bool _LabelFree(const QWidget* widget, const QRect& device, const std::vector<std::pair<QString, QRect>>& taken,
                    const std::vector<std::pair<QString, QRect>>* peer) const;
    // The labels the paint that runs draws, as the view's paint asked for them first.
    std::vector<std::pair<QString, QRect>> m_plannedLabels;
};
