/*
 * Turns pointer input on a scene rectangle into moves and resizes. Hover moves store the zone
 * under the pointer, a press stores the grab point, and each drag step applies the pointer's
 * distance from that point according to the stored zone. _Resize ends in _MoveTo, which keeps the
 * rectangle inside the visible scene area and sets the item position and m_position together.
 * SceneRect is built from m_position, so both must stay equal.
 */
#include "views/ZoomSelectionItem.h"

#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

// The zones are ZoneAt products: 1 and 15 are the top-left and bottom-right corners, 3 and 5 the
// other two. Zone 8, the inside, takes the default.
Qt::CursorShape ZoneCursor(int zone)
{
    switch (zone) {
    case 1:
    case 15:
        return Qt::SizeFDiagCursor;
    case 3:
    case 5:
        return Qt::SizeBDiagCursor;
    case 2:
    case 10:
        return Qt::SizeVerCursor;
    case 4:
    case 12:
        return Qt::SizeHorCursor;
    default:
        return Qt::SizeAllCursor;
    }
}

}  // namespace

ZoomSelectionItem::ZoomSelectionItem() { setAcceptHoverEvents(true); }

// The margin of 10 units on each side keeps hover and press working just outside the frame: a
// width of 100 spans -10 to 110.
QRectF ZoomSelectionItem::boundingRect() const { return QRectF(-10.0, -10.0, m_width + 20.0, m_height + 20.0); }

void ZoomSelectionItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->setOpacity(0.5);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(0.0, 0.0, m_width, m_height));
}

int ZoomSelectionItem::ZoneAt(const QPointF& p) const
{
    const int x = int(p.x());
    const int y = int(p.y());
    // Columns 1, 2, 3 times rows 1, 4, 5 give nine different products, so one number names the
    // zone. In a 100 x 100 rectangle the point (50, 95) has column 2 and row 5, zone 10, the
    // bottom edge.
    const int column = x <= 9 ? 1 : (m_width - x < 10 ? 3 : 2);
    const int row = y <= 9 ? 1 : (m_height - y < 10 ? 5 : 4);
    return column * row;
}

void ZoomSelectionItem::CenterInView()
{
    const QRectF v = _VisibleSceneRect();
    m_position = v.topLeft() + QPointF((v.width() - m_width) / 2.0, (v.height() - m_height) / 2.0);
    setPos(m_position);
    _EmitGeometry();
}

QRectF ZoomSelectionItem::_VisibleSceneRect() const
{
    QGraphicsScene* s = scene();
    if (!s)
        return QRectF();
    const QList<QGraphicsView*> views = s->views();
    if (views.isEmpty())
        return s->sceneRect();
    QGraphicsView* view = views.first();
    const QPolygonF area = view->mapToScene(view->rect());
    // Corners 0 and 2 of the mapped polygon are the view's top left and bottom right.
    return QRectF(area.value(0), area.value(2));
}

void ZoomSelectionItem::_EmitGeometry() { emit SizeAndPositionUpdated(SceneRect()); }

void ZoomSelectionItem::_MoveTo(QPointF p)
{
    const QRectF v = _VisibleSceneRect();
    if (v.left() > p.x())
        p.setX(v.left());
    else if (p.x() + m_width > v.right())
        p.setX(v.right() - m_width);
    if (v.top() > p.y())
        p.setY(v.top());
    else if (p.y() + m_height > v.bottom())
        p.setY(v.bottom() - m_height);
    setPos(p);
    m_position = p;
}

void ZoomSelectionItem::_Resize(double dx, double dy, bool bottom, bool right)
{
    // Qt needs this call before the size changes, because the scene indexes the item by its old
    // boundingRect.
    prepareGeometryChange();
    if (bottom && right) {
        m_width += dx;
        m_height += dy;
    } else if (bottom) {
        m_width -= dx;
        m_position.rx() += dx;
        m_height += dy;
    } else if (right) {
        m_width += dx;
        m_height -= dy;
        m_position.ry() += dy;
    } else {
        m_width -= dx;
        m_height -= dy;
        m_position.rx() += dx;
        m_position.ry() += dy;
    }
    const QRectF v = _VisibleSceneRect();
    // The minimum is applied last, so it wins over a visible area smaller than kMinimumSize.
    m_width = std::max(std::min(m_width, v.width()), kMinimumSize);
    m_height = std::max(std::min(m_height, v.height()), kMinimumSize);
    // Item coordinates start at the top left. Dragging the right or bottom edge leaves that origin
    // in place, so the grab point must follow or the same distance would be added again: pressed
    // at 95 and moved to 98, the width grows by 3 and the grab point becomes 98.
    if (right)
        m_grabPoint.rx() += dx;
    if (bottom)
        m_grabPoint.ry() += dy;
    _MoveTo(m_position);
    update(boundingRect());
}

void ZoomSelectionItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) {}

void ZoomSelectionItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hoverZone = ZoneAt(event->pos());
    setCursor(ZoneCursor(m_hoverZone));
}

void ZoomSelectionItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*)
{
    unsetCursor();
    m_hoverZone = 0;
}

void ZoomSelectionItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting makes the item the mouse grabber, so the following moves arrive here.
    event->accept();
    m_grabPoint = event->pos();
}

void ZoomSelectionItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    const QPointF d = event->pos() - m_grabPoint;
    switch (m_hoverZone) {
    case 8:
        _MoveTo(m_position + d);
        break;
    case 1:
        _Resize(d.x(), d.y(), false, false);
        break;
    // An edge zone passes 0 for the axis it does not change, so that axis's flag has no effect.
    case 2:
        _Resize(0.0, d.y(), false, true);
        break;
    case 3:
        _Resize(d.x(), d.y(), false, true);
        break;
    case 4:
        _Resize(d.x(), 0.0, false, false);
        break;
    case 5:
        _Resize(d.x(), d.y(), true, false);
        break;
    case 10:
        _Resize(0.0, d.y(), true, true);
        break;
    case 12:
        _Resize(d.x(), 0.0, true, true);
        break;
    case 15:
        _Resize(d.x(), d.y(), true, true);
        break;
    default:
        break;
    }
    _EmitGeometry();
}

void ZoomSelectionItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*) { setPos(m_position); }

}  // namespace zelk_gui_facade

#include "moc_ZoomSelectionItem.cpp"
