#pragma once
// What the zoom window asks of the wedge inside it.

#include <QRectF>

#include <memory>

struct ProcessedWaterColData;

namespace zelk_gui_facade {

class WedgeVeduru;

class IZoomWedge {
public:
    // Binds to the facade's wedge data, as the main wedge is bound.
    virtual void SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru) = 0;
    // Shows exactly this area of the scene.
    virtual void ShowSceneRect(const QRectF& rect) = 0;
    // Takes over the bound facade's current settings and geometry.
    virtual void ApplyWedgeSettings() = 0;
    // Displays an image at once; an empty record shows nothing.
    virtual void ShowImage(std::shared_ptr<ProcessedWaterColData> image) = 0;

protected:
    ~IZoomWedge() = default;
};

}  // namespace zelk_gui_facade
