/*
 * Adapts WedgeWidget to the zoom window's interface: the scene area comes from outside, and images
 * arrive as shared processed data that is kept as the current image.
 */
#include "views/ZoomWedge.h"

#include "imaging/ProcessedData.h"
#include "views/ScalingGraphicsView.h"

namespace zelk_gui_facade {

ZoomWedge::ZoomWedge(QWidget* parent) : WedgeWidget(parent, false) {}

ZoomWedge::~ZoomWedge() = default;

void ZoomWedge::SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru) { WedgeWidget::SetWedgeVeduru(veduru); }

void ZoomWedge::ShowSceneRect(const QRectF& rect)
{
    if (!m_view)
        return;
    // The area is set before the scaling call that follows it.
    m_view->setPreTransformRect(rect);
    m_view->scaleSceneToCurrentDimensions();
}

void ZoomWedge::ApplyWedgeSettings()
{
    _ApplySettings();
    _ApplyGeometry();
}

void ZoomWedge::ShowImage(std::shared_ptr<ProcessedWaterColData> image)
{
    if (!image)
        return;
    // The fields are read before the pointer is moved into m_currentImage, which leaves image
    // empty.
    WedgeWidget::ShowImage(image->image, image->beam_angles);
    m_currentImage = std::move(image);
}

}  // namespace zelk_gui_facade

#include "moc_ZoomWedge.cpp"
