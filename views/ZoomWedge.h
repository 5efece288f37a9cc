#pragma once
// The wedge view inside the graphical zoom window: bound to the same facade data as the main
// wedge, it shows only the scene area the zoom rectangle gives. It never serves snapshots, never
// fits itself to the wedge and opens no wedge tool of its own (a second acoustic zoom would
// restore the sector after the main one, a second sub-wedge selector publish over the operator's).

#include "views/IZoomWedge.h"
#include "views/WedgeWidget.h"

namespace zelk_gui_facade {

class ZoomWedge : public WedgeWidget, public IZoomWedge {
    Q_OBJECT
public:
    explicit ZoomWedge(QWidget* parent = nullptr);
    ~ZoomWedge() override;

    void SetWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru) override;
    void ShowSceneRect(const QRectF& rect) override;
    void ApplyWedgeSettings() override;
    using WedgeWidget::ShowImage;
    void ShowImage(std::shared_ptr<ProcessedWaterColData> image) override;

public slots:
    void FitView() override {}
    void SetGraphicalZoom(bool) override {}
    void SetAcousticZoom(bool) override {}
    void SetSubWedge(bool) override {}
};

}  // namespace zelk_gui_facade
