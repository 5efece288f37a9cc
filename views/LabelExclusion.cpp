#include "views/LabelExclusion.h"

#include <QPainter>
#include <QVariant>
#include <QWidget>

namespace zelk_gui_facade {

namespace {
constexpr const char* kProperty = "zelkLabelExclusion";
}

void SetLabelExclusion(QWidget* viewport, const QRect& area)
{
    if (!viewport || LabelExclusion(viewport) == area)
        return;
    viewport->setProperty(kProperty, area);
    viewport->update();
}

QRect LabelExclusion(const QWidget* viewport)
{
    return viewport ? viewport->property(kProperty).toRect() : QRect();
}

QRect DeviceLabelRect(const QPainter* painter, const QRectF& itemRect)
{
    return painter ? painter->deviceTransform().mapRect(itemRect).toAlignedRect() : QRect();
}

bool LabelAllowed(const QWidget* viewport, const QRect& deviceLabelRect)
{
    const QRect area = LabelExclusion(viewport);
    return area.isEmpty() || !area.intersects(deviceLabelRect);
}

}  // namespace zelk_gui_facade
