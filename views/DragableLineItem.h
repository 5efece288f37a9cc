#pragma once
// A line item the user grabs within 10 scene units and drags. While the drag lasts the owner's
// drag handler may show preview lines and a tool tip; the release handler decides what the drag
// means. The item itself moves nothing.

#include "views/PolyLineItem.h"

#include <QString>

#include <functional>
#include <memory>

class DragableLineItem;

using ReleaseHandler = std::function<void(DragableLineItem*, std::shared_ptr<CoordinateConverter>)>;
// Called on every move of a drag with the item, its grid factory, its converter, a label that
// comes in empty and the drag offset in metres. The offset it leaves is the one the item keeps.
using DragHandler =
    std::function<void(DragableLineItem*, GridFactory*, std::shared_ptr<CoordinateConverter>, QString&, Vector2D&)>;
using LineMaker = std::function<Grid(GridFactory*, double)>;

class DragableLineItem : public PolyLineItem {
public:
    explicit DragableLineItem(QGraphicsItem* parent = nullptr);

    void SetDragHandler(DragHandler handler) { m_dragHandler = std::move(handler); }
    void SetReleaseHandler(ReleaseHandler handler) { m_releaseHandler = std::move(handler); }
    void SetCursorShape(int shape) { m_cursorShape = shape; }
    int GetCursorShape() const { return m_cursorShape; }
    void SetDragPen(const QPen& pen) { m_dragPen = pen; }
    void SetPreviewLines(Grid lines);
    const Grid& GetPreviewLines() const { return m_previewMetricLines; }
    // The offset of the running drag as the drag handler left it; (0, 0) when not dragging.
    Vector2D DragOffset() const;
    Vector2D OffsetFrom(const Vector2D& point) const { return m_currentPoint.Minus(point); }
    bool IsDragging() const { return m_dragging; }

    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void UpdateGeometry() override;
    void AdjustBoundingRect(QRectF& rect) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    Vector2D m_pressPoint;
    Vector2D m_currentPoint;
    Vector2D m_offset;
    bool m_dragging = false;
    ReleaseHandler m_releaseHandler;
    DragHandler m_dragHandler;
    ScenePolylines m_previewSceneLines;
    Grid m_previewMetricLines;
    QPen m_dragPen;
    int m_cursorShape = Qt::SizeAllCursor;
};

// The start and stop gate lines of the bathymetric wedge: they convert with the converter's
// relative rotation, like the depth grid.
class DragableGateLineItem : public DragableLineItem {
public:
    explicit DragableGateLineItem(QGraphicsItem* parent = nullptr) : DragableLineItem(parent) {}

protected:
    QPointF MetricToScene(const Vector2D& point) override;
};

// Drag handlers of the gate lines: they clamp the dragged depth (start between 0 and the scan
// stop, stop not above the scan start), preview the gate line there, write "Start Depth 12.3m" or
// "Stop Depth 12.3m" and leave the clamped offset.
DragHandler MakeStartDepthDragHandler(LineMaker maker);
DragHandler MakeStopDepthDragHandler(LineMaker maker);
