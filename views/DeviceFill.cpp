/*
 * Works in whole device pixels: one function shrinks a rectangle to the pixels an opaque picture
 * is sure to cover, the other fills a region untransformed.
 */
#include "views/DeviceFill.h"

#include <QPainter>

#include <cmath>

QRect PixelsWhollyInside(const QRectF& device)
{
    // QRect corners are inclusive: left 10.2 gives 11 + 1 = 12, and right 20.7 gives 20 - 2 = 18.
    return QRect(QPoint(int(std::ceil(device.left())) + 1, int(std::ceil(device.top())) + 1),
                 QPoint(int(std::floor(device.right())) - 2, int(std::floor(device.bottom())) - 2));
}

void FillDeviceRegion(QPainter* painter, const QRegion& region, const QBrush& brush)
{
    painter->save();
    painter->resetTransform();
    for (const QRect& part : region)
        painter->fillRect(part, brush);
    painter->restore();
}
