#pragma once
// The rectangle of the graphical zoom on a wedge's scene: dragged by its inside it moves, by its
// edges and corners it resizes (10-unit grab bands), it never leaves the part of the scene the
// first view shows, and it reports its scene rectangle after every step. GUI thread only.

#include <QGraphicsItem>
#include <QObject>
#include <QPointF>
#include <QRectF>

namespace zelk_gui_facade {

class ZoomSelectionItem : public QObject, public QGraphicsItem {
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)
public:
    static constexpr double kMinimumSize = 24.0;

    ZoomSelectionItem();

    // Places the rectangle in the middle of the visible scene area and reports it.
    void CenterInView();

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // The rectangle in scene coordinates and the zone under the pointer (0 none, 8 inside, the
    // products of the column and row codes on the edges).
    QRectF SceneRect() const { return QRectF(m_position, QSizeF(m_width, m_height)); }
    int HoverZone() const { return m_hoverZone; }
    // The zone of a point in item coordinates.
    int ZoneAt(const QPointF& itemPoint) const;

signals:
    void SizeAndPositionUpdated(QRectF sizeAndPositionInDisplayCoords);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QRectF _VisibleSceneRect() const;
    void _MoveTo(QPointF p);
    void _Resize(double dx, double dy, bool bottom, bool right);
    void _EmitGeometry();

    QPointF m_position{300.0, 300.0};
    QPointF m_grabPoint;
    int m_hoverZone = 0;
    double m_width = 100.0;
    double m_height = 100.0;
};

}  // namespace zelk_gui_facade
