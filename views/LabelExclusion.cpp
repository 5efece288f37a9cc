#include "views/LabelExclusion.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace zelk_gui_facade {

namespace {
constexpr const char* kProperty = "zelkLabelExclusion";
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

QColor RangeLabelColour() { return QColor(160, 160, 160); }

}  // namespace zelk_gui_facade
