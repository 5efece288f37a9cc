#pragma once
// The motion-detection sub-wedge on a wedge: its near and far arcs and its two angle lines are
// draggable lines, and an invisible handle in its centre moves the whole sector. Every finished
// drag sends the sub-wedge to the facade. It starts from the facade's sub-wedge when one is set
// (a popped-out frame keeps the operator's), else from the middle third of the wedge, and sends
// nothing before the converter has a range. GUI thread only.

#include "model/Geometry.h"
#include "model/SystemStateRecords.h"

#include <QGraphicsItem>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QRectF>

#include <array>
#include <memory>

class CoordinateConverter;
class DragableLineItem;

namespace zelk_gui_facade {

class WedgeVeduru;

class SubWedgeSelector : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    enum Line { NearArc, FarArc, StartAngleLine, EndAngleLine };

    explicit SubWedgeSelector(std::shared_ptr<CoordinateConverter> converter, QGraphicsItem* parent = nullptr);
    ~SubWedgeSelector() override;

    void SetCoordinateConverter(std::shared_ptr<CoordinateConverter> converter);
    void SetWedgeVeduru(const std::weak_ptr<WedgeVeduru>& veduru);
    void ResetToDefaults();
    void SetPen(const QPen& pen);
    void SetZValue(double z);

    const SubWedgeParams& GetParameters() const { return m_params; }
    QRectF GetHandle() const { return m_handle; }
    DragableLineItem* GetLine(Line line) const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void _UpdateHandle();
    void _OnConversionUpdated();
    void _RefreshLines();
    void _Publish();
    void _RefreshAndPublish();
    void _SetupLine(Line line);

    std::weak_ptr<WedgeVeduru> m_veduru;
    SubWedgeParams m_params;
    QRectF m_handle;
    Vector2D m_lastPosition;
    bool m_handleDrag = false;
    std::array<QPointer<DragableLineItem>, 4> m_lines;
    std::shared_ptr<CoordinateConverter> m_converter;
    QMetaObject::Connection m_converterConnection;
    // The position each line's last drag step limited, and whether that step happened.
    std::array<Vector2D, 4> m_limited;
    std::array<bool, 4> m_dragStepped{{false, false, false, false}};
    // The sub-wedge came from the facade (kept when the converter gets its range).
    bool m_fromFacade = false;
    bool m_published = false;
    // The sub-wedge has the wedge's size (from a converter with range, or from the facade).
    bool m_sized = false;
};

}  // namespace zelk_gui_facade
