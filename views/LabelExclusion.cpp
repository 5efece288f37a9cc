#include "views/LabelExclusion.h"

#include <QPainter>
#include <QPolygonF>
#include <QVarLengthArray>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace zelk_gui_facade {

namespace {
constexpr const char* kProperty = "zelkLabelExclusion";
constexpr const char* kLabelsProperty = "zelkDrawnLabelArea";
}

void SetDrawnLabelArea(QWidget* viewport, const QRegion& area)
{
    if (!viewport || viewport->property(kLabelsProperty).value<QRegion>() == area)
        return;
    viewport->setProperty(kLabelsProperty, QVariant::fromValue(area));
}

QRegion LinesKeptClearArea(const QWidget* viewport)
{
    if (!viewport)
        return QRegion();
    return LabelExclusion(viewport) + viewport->property(kLabelsProperty).value<QRegion>();
}

void SetLabelExclusion(QWidget* viewport, const QRegion& area)
{
    if (!viewport || LabelExclusion(viewport) == area)
        return;
    viewport->setProperty(kProperty, QVariant::fromValue(area));
    viewport->update();
}

QRegion LabelExclusion(const QWidget* viewport)
{
    return viewport ? viewport->property(kProperty).value<QRegion>() : QRegion();
}

QRect DeviceLabelRect(const QPainter* painter, const QRectF& itemRect)
{
    // The combined transform ends in the painted widget's own coordinates. The device transform
    // would add the offset of a redirected paint (the widget's place in its window's backing
    // store, or in a pixmap it is rendered into), which the kept-clear area does not hold.
    return painter ? painter->combinedTransform().mapRect(itemRect).toAlignedRect() : QRect();
}

bool LabelAllowed(const QWidget* viewport, const QRect& deviceLabelRect)
{
    const QRegion area = LabelExclusion(viewport);
    return area.isEmpty() || !area.intersects(deviceLabelRect);
}

bool SegmentMeets(const QPointF& a, const QPointF& b, const QRectF& r)
{
    double t0 = 0.0, t1 = 1.0;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    return true;
}

KeptClearClip::KeptClearClip(QPainter* painter, const QWidget* viewport, const QRectF& itemRect, int reach,
                             const QVector<QPolygonF>* lines)
{
    const QRegion area = LinesKeptClearArea(viewport);
    if (!painter || area.isEmpty())
        return;
    const QRect box = DeviceLabelRect(painter, itemRect).adjusted(-reach, -reach, reach, reach);
    if (!area.intersects(box))
        return;
    // With the lines given, only the parts of the area they come near: a clip of fewer
    // rectangles, or none.
    QRegion met = area;
    if (lines) {
        met = QRegion();
        const QTransform toDevice = painter->combinedTransform();
        // Each line's box in device pixels, worked out once for all the area's rectangles.
        QVarLengthArray<QRectF, 32> boxes(lines->size());
        for (int i = 0; i < lines->size(); ++i) {
            const QPolygonF& line = (*lines)[i];
            boxes[i] = line.isEmpty() ? QRectF() : toDevice.mapRect(line.boundingRect()).adjusted(-1, -1, 1, 1);
        }
        for (const QRect& rect : area) {
            const QRectF near = QRectF(rect).adjusted(-reach, -reach, reach, reach);
            bool meets = false;
            for (int l = 0; l < lines->size(); ++l) {
                const QPolygonF& line = (*lines)[l];
                if (line.isEmpty() || !boxes[l].intersects(near))
                    continue;
                QPointF previous = toDevice.map(line[0]);
                meets = line.size() == 1 && near.contains(previous);
                for (int i = 1; i < line.size() && !meets; ++i) {
                    const QPointF next = toDevice.map(line[i]);
                    meets = SegmentMeets(previous, next, near);
                    previous = next;
                }
                if (meets)
                    break;
            }
            if (meets)
                met += rect;
        }
        if (met.isEmpty())
            return;
    }
    // The area is in the coordinates the combined transform ends in: the clip is set there, through
    // a world transform that undoes the painter's view transform.
    const QTransform world = painter->worldTransform();
    bool invertible = false;
    const QTransform undo = painter->combinedTransform().inverted(&invertible) * world;
    if (!invertible)
        return;
    m_painter = painter;
    painter->save();
    painter->setWorldTransform(undo);
    // Whatever the item draws beyond its box stays in the viewport.
    painter->setClipRegion((QRegion(box) | viewport->rect()) - met, Qt::IntersectClip);
    painter->setWorldTransform(world);
}

KeptClearClip::~KeptClearClip()
{
    if (m_painter)
        m_painter->restore();
}

double LegibleTextPoints(double points) { return points >= 6.0 ? points : 6.0; }

QColor RangeLabelColour() { return QColor(160, 160, 160); }

// Over white it leaves a grey of 35: white text reads 15:1 on it, the range labels' grey 6:1 and
// the overlay's red 5.4:1.
QColor TextBackingColour() { return QColor(0, 0, 0, 220); }

}  // namespace zelk_gui_facade
