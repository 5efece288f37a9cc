#pragma once
// The area of a view's viewport that the scene items keep clear of (the widgets laid over the view,
// such as the text overlay's lines and the legends), in the viewport's own coordinates. Items ask
// before drawing a label and leave it out when its rectangle would fall into that area; their lines
// are clipped out of it.

#include <QColor>
#include <QPolygonF>
#include <QVector>
#include <QRect>
#include <QRectF>
#include <QRegion>

class QPainter;
class QWidget;

namespace zelk_gui_facade {

// Sets the kept-clear area of the viewport (an empty region: none) and repaints it.
void SetLabelExclusion(QWidget* viewport, const QRegion& area);
QRegion LabelExclusion(const QWidget* viewport);
// The label's rectangle (item coordinates of the painter) in the painter's device (viewport)
// coordinates.
QRect DeviceLabelRect(const QPainter* painter, const QRectF& itemRect);
// The label may be drawn: it does not reach into the viewport's kept-clear area.
bool LabelAllowed(const QWidget* viewport, const QRect& deviceLabelRect);
// The rectangles of the range labels the viewport's items draw in the paint that runs (an empty
// region: none), set by the view as its paint begins. Lines keep clear of them too; labels do not
// ask.
void SetDrawnLabelArea(QWidget* viewport, const QRegion& area);
// What the lines keep clear of: the kept-clear area and the drawn labels.
QRegion LinesKeptClearArea(const QWidget* viewport);

// While it lives, the painter draws nowhere in what the viewport's lines keep clear of: it is
// clipped out of it when that meets the item's box (item coordinates of the painter, widened by reach device
// pixels), and left as it was otherwise. The painter's state is restored at the end.
class KeptClearClip {
public:
    // lines: the polylines the item draws (item coordinates), when known.
    KeptClearClip(QPainter* painter, const QWidget* viewport, const QRectF& itemRect, int reach,
                  const QVector<QPolygonF>* lines = nullptr);
    ~KeptClearClip();
    KeptClearClip(const KeptClearClip&) = delete;
    KeptClearClip& operator=(const KeptClearClip&) = delete;

private:
    QPainter* m_painter = nullptr;
};
// The point size scene and overlay texts are drawn at for a chosen size: never below the
// smallest that still reads.
double LegibleTextPoints(double points);
// The colour of the range and ruler labels the scene items draw: a grey of their own at full
// strength (8:1 on black), apart from the overlay's white.
QColor RangeLabelColour();
// The translucent dark backing behind each text drawn over the image (overlay lines, legends,
// range labels): the texts keep their contrast over bright echoes.
QColor TextBackingColour();

// Whether the segment from a to b passes through the rectangle (Liang-Barsky clipping).
bool SegmentMeets(const QPointF& a, const QPointF& b, const QRectF& r);

}  // namespace zelk_gui_facade
