/*
 * Turns mouse events on a polyline into a drag offset in metres and draws preview lines while the
 * drag runs. A press stores the start point, and each move measures the offset from it and hands
 * it to the drag handler, which may change it and set preview lines. The release clears the
 * preview and then calls the release handler. The makers at the end build drag handlers that clamp
 * a depth.
 */
#include "views/DragableLineItem.h"

#include "views/LabelExclusion.h"

#include "imaging/CoordinateConverter.h"
#include "model/Units.h"

#include <QCursor>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {

// A negative distance lands on the opposite side, which Band uses for its lower edge. Angle 90 and
// distance 10 move (0, 0) to (0, -10), which is up on the screen.
QPointF Offset(const QPointF& p, double angleDegrees, double distance)
{
    const double a = qDegreesToRadians(angleDegrees);
    // QLineF angles run counter-clockwise with y pointing down.
    return QPointF(p.x() + distance * std::cos(a), p.y() - distance * std::sin(a));
}

// The band within 10 scene units of a polyline of at least two points.
QPolygonF Band(const QPolygonF& line)
{
    const int n = line.size();
    QVector<QPointF> upStart, upEnd, downStart, downEnd;
    for (int i = 0; i + 1 < n; ++i) {
        const double normal = QLineF(line[i], line[i + 1]).normalVector().angle();
        upStart.append(Offset(line[i], normal, 10.0));
        upEnd.append(Offset(line[i + 1], normal, 10.0));
        downStart.append(Offset(line[i], normal, -10.0));
        downEnd.append(Offset(line[i + 1], normal, -10.0));
    }
    const int segments = upStart.size();
    QPolygonF upper, lower;
    upper.append(upStart[0]);
    lower.append(downStart[0]);
    // Neighbouring segments are joined at the mean of their offset corners, so the outline has one
    // point per bend. At a right-angle bend that point lies about 7.1 units from the vertex
    // instead of 10.
    for (int i = 1; i < segments; ++i) {
        upper.append((upEnd[i - 1] + upStart[i]) / 2.0);
        lower.append((downEnd[i - 1] + downStart[i]) / 2.0);
    }
    upper.append(upEnd[segments - 1]);
    lower.append(downEnd[segments - 1]);
    QPolygonF band = upper;
    // The lower edge is walked backwards so that the outline runs round the band instead of
    // crossing itself.
    for (int i = lower.size() - 1; i >= 0; --i)
        band.append(lower[i]);
    band.append(band.first());
    return band;
}

// The depth comes in metres and is converted for the text alone; 12.34 in metric units reads
// "Start Depth 12.3m".
QString DepthLabel(const char* what, double depth, bool metric)
{
    const double shown = metric ? depth : MetersToFeet(depth);
    return QString("%1 %2%3").arg(what).arg(shown, 0, 'f', 1).arg(metric ? "m" : "ft");
}

}  // namespace

DragableLineItem::DragableLineItem(QGraphicsItem* parent)
    : PolyLineItem(parent), m_dragPen(QBrush(QColor(200, 200, 200, 255)), 1.0, Qt::SolidLine, Qt::SquareCap,
                                      Qt::RoundJoin)
{
    setAcceptHoverEvents(true);
}

void DragableLineItem::SetPreviewLines(Grid lines)
{
    m_previewMetricLines = std::move(lines);
    UpdateGeometry();
}

Vector2D DragableLineItem::DragOffset() const { return m_dragging ? m_offset : Vector2D(); }

// Converts the main and the preview lines together, since the bounds must hold both. The margin of
// 10 matches the reach of the grab band in shape(). A null rectangle means there are no lines to
// show; it gets no margin and stays out of the union.
void DragableLineItem::UpdateGeometry()
{
    QRectF main = ConvertLines(m_metricLines, m_sceneLines);
    AdjustBoundingRect(main);
    QRectF preview = ConvertLines(m_previewMetricLines, m_previewSceneLines);
    AdjustBoundingRect(preview);
    QRectF bounds;
    if (!main.isNull())
        bounds = main;
    if (!preview.isNull())
        bounds = bounds.isNull() ? preview : bounds.united(preview);
    SetBounds(bounds);
}

void DragableLineItem::AdjustBoundingRect(QRectF& rect)
{
    if (!rect.isNull())
        rect.adjust(-10.0, -10.0, 10.0, 10.0);
}

QPainterPath DragableLineItem::shape() const
{
    QPainterPath path;
    // With the default odd-even rule, places where two bands overlap would become holes that
    // cannot be grabbed.
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF& line : m_sceneLines)
        if (line.size() >= 2)
            path.addPolygon(Band(line));
    return path.simplified();
}

void DragableLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    PolyLineItem::paint(painter, option, widget);
    if (!m_dragging)
        return;
    const zelk_gui_facade::KeptClearClip clip(painter, widget, boundingRect(), LineReach(), &m_previewSceneLines);
    painter->setPen(m_dragPen);
    for (const QPolygonF& polyline : m_previewSceneLines)
        DrawPolyline(painter, option, widget, polyline);
}

void DragableLineItem::hoverEnterEvent(QGraphicsSceneHoverEvent*) { setCursor(Qt::CursorShape(m_cursorShape)); }

void DragableLineItem::hoverLeaveEvent(QGraphicsSceneHoverEvent*) { unsetCursor(); }

void DragableLineItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the mouse grabber, so the moves and the release come
    // here too. Without a range no drag starts, and m_dragging stays false.
    event->accept();
    if (!m_converter->HasRange())
        return;
    const QPointF p = event->scenePos();
    m_pressPoint = m_converter->PixelToMetric(p.x(), p.y());
    m_currentPoint = m_pressPoint;
    m_offset = Vector2D();
    m_dragging = true;
    TouchLayer();
}

void DragableLineItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!m_dragging || !m_converter->HasRange())
        return;
    const QPointF p = event->scenePos();
    m_currentPoint = m_converter->PixelToMetric(p.x(), p.y());
    // Measured from the press point on every move, so a clamp the handler applied to the previous
    // offset does not add up.
    m_offset = m_currentPoint.Minus(m_pressPoint);
    TouchLayer();
    if (!m_dragHandler)
        return;
    QString label;
    // m_offset goes in by reference; what the handler leaves there is what DragOffset() returns
    // afterwards.
    m_dragHandler(this, m_gridFactory.get(), m_converter, label, m_offset);
    if (!label.isEmpty())
        QToolTip::showText(event->screenPos(), label);
    update();
}

void DragableLineItem::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    m_previewMetricLines.clear();
    UpdateGeometry();
    // m_dragging must still be true here, because DragOffset() returns (0, 0) without it and the
    // release handler would see no movement. The preview is already gone by then.
    if (m_dragging && m_releaseHandler)
        m_releaseHandler(this, m_converter);
    m_dragging = false;
    TouchLayer();
    update();
}

QPointF DragableGateLineItem::MetricToScene(const Vector2D& point)
{
    const Vector2D p = m_converter->MetricToPixelRelative(point.x, point.y);
    return QPointF(p.x, p.y);
}

// The offset is rewritten to match the clamped depth. With a scan from 5 to 50 and a drag of -8,
// the depth is 0 instead of -3 and offset.y becomes -5.
DragHandler MakeStartDepthDragHandler(LineMaker maker)
{
    return [maker](DragableLineItem* item, GridFactory* factory, std::shared_ptr<CoordinateConverter> converter,
                   QString& label, Vector2D& offset) {
        const double s = converter->GetScanStart();
        const double e = converter->GetScanStop();
        const double depth = std::max(0.0, std::min(e, s + offset.y));
        item->SetPreviewLines(maker(factory, depth));
        label = DepthLabel("Start Depth", depth, item->IsMetricUnits());
        offset.y = depth - s;
    };
}

// There is no upper limit, only the scan start below. With a scan from 5 to 50 and a drag of -60,
// the depth is 5 and offset.y becomes -45.
DragHandler MakeStopDepthDragHandler(LineMaker maker)
{
    return [maker](DragableLineItem* item, GridFactory* factory, std::shared_ptr<CoordinateConverter> converter,
                   QString& label, Vector2D& offset) {
        const double s = converter->GetScanStart();
        const double t = converter->GetScanStop();
        const double depth = std::max(s, t + offset.y);
        item->SetPreviewLines(maker(factory, depth));
        label = DepthLabel("Stop Depth", depth, item->IsMetricUnits());
        offset.y = depth - t;
    };
}
