#pragma once
// An item a ScalingGraphicsView may draw into one of its cached layers. Its revision changes
// whenever its picture may change for a reason other than its transform, its opacity or the
// view's transform and size.

#include <QRegion>

#include <cstdint>

class QPaintDevice;
class QPainter;
class QTransform;
class QStyleOptionGraphicsItem;
class QWidget;

class LayerItem {
public:
    LayerItem();
    virtual ~LayerItem();
    uint64_t LayerRevision() const { return m_layerRevision; }

    // The passes the item's picture is cached in, as its last paint left it in this transform: 1, the whole paint;
    // more, each pass drawn by PaintLayerPass() in turn touches no pixel twice and the passes one
    // over the other give the paint's pixels; 0, the picture cannot be cached and is painted.
    virtual int LayerPasses(const QTransform& /*deviceTransform*/) const { return 1; }
    virtual void PaintLayerPass(QPainter*, int /*pass*/, const QStyleOptionGraphicsItem*, QWidget*) {}
    // The device rectangles of the labels a paint in this transform would draw, which the lines
    // of every item keep clear of; none by default.
    virtual QRegion LabelArea(const QTransform& /*deviceTransform*/, QPaintDevice*, const QWidget* /*viewport*/)
    {
        return QRegion();
    }

protected:
    // Marks the item's picture as changed.
    void TouchLayer();

private:
    uint64_t m_layerRevision;
};
