#pragma once
// Filling parts of a view in device pixels, around an opaque picture drawn over them next.

#include <QBrush>
#include <QRect>
#include <QRectF>
#include <QRegion>

class QPainter;

// The pixels of a device rectangle that an opaque picture drawn smoothly into it covers wholly:
// its inside, less one pixel at each edge (invalid when nothing is left).
QRect PixelsWhollyInside(const QRectF& device);

// Each rectangle of the region, in device pixels, filled with the brush; the painter's transform
// is kept.
void FillDeviceRegion(QPainter* painter, const QRegion& region, const QBrush& brush);
