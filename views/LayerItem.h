#pragma once
// An item a ScalingGraphicsView may draw into one of its cached layers. Its revision changes
// whenever its picture may change for a reason other than its transform, its opacity or the
// view's transform and size.

#include <cstdint>

class LayerItem {
public:
    LayerItem();
    virtual ~LayerItem();
    uint64_t LayerRevision() const { return m_layerRevision; }

protected:
    // Marks the item's picture as changed.
    void TouchLayer();

private:
    uint64_t m_layerRevision;
};
