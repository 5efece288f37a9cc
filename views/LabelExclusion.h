#pragma once
// The area of a view's viewport that texts of its scene items keep clear of (the widgets laid over
// the view, such as the text overlay and the legends), in the viewport's own coordinates. Items ask before
// drawing a label and leave it out when its rectangle would fall into that area.

#include <QColor>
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
// The colour of the range and ruler labels the scene items draw: a grey of their own at full
// strength (8:1 on black), apart from the overlay's white.
QColor RangeLabelColour();

}  // namespace zelk_gui_facade
