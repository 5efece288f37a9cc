#pragma once
// The off-screen renderer of the recording export: an image-and-info view that is never shown,
// with a wedge and a text overlay of its own, fed only by the export graph's presenter through
// its slots. Each water-column product is painted into a pixmap of the export size (the wedge
// with the bathymetry over it, the overlay lines, the legends) and handed back as a new product;
// with a zoom region the product's own image is cropped instead. GUI thread only.

#include "views/ImageAndInfoView.h"
#include "views/ScalingGraphicsView.h"
#include "views/TextOverlay.h"
#include "views/WedgeWidget.h"

#include <QSize>

#include <cstdint>
#include <map>
#include <memory>

class ISonarSetup;
class QPainter;
class QPixmap;
class SystemState;
struct ProcessedBathyData;
struct ProcessedWaterColData;
struct ZoomRecord;

namespace zelk_gui_facade {

struct WedgeImageInfo;

// The export's wedge: built without a facade and without the snapshot service.
class ExportWedgeWidget : public WedgeWidget {
    Q_OBJECT
public:
    // bathymetryItems: the depth grid, bottom line and gate lines as well.
    explicit ExportWedgeWidget(bool bathymetryItems);
    ~ExportWedgeWidget() override;

    // The setup's sector, gates and rotation, through the geometry step of the live wedge, with
    // the view turned by the head's orientation as the live wedge's settings turn it.
    void TakeSetup(const ISonarSetup& setup);

    // The operator's unit system, depth-label size and grid mode.
    void TakeDisplayOptions(bool metric, double textSize, int gridMode);

    using WedgeWidget::_ShowBathy;
    // No bottom line until the next bathymetry.
    void ClearBottom() { _AddBottomPoints({}, {}); }
};

class ExportTextOverlay : public TextOverlay {
    Q_OBJECT
public:
    ExportTextOverlay();
    ~ExportTextOverlay() override;
};

class ExportImageAndInfoView : public ImageAndInfoView {
    Q_OBJECT
public:
    // bathymetryFrames: the recording's frames are bathymetry pings (the wedge gets its bathymetry
    // items and the view the bottom-quality legend).
    explicit ExportImageAndInfoView(bool bathymetryFrames);
    ~ExportImageAndInfoView() override;

    // The size of every rendered frame; the first frame after it is painted twice.
    void SetExportSize(QSize size);
    QSize GetExportSize() const;
    void SetColorMap(const QString& name);
    // Grid mode, and the zoom region (fractions of the water-column image) while the state's
    // graphical zoom is on; a region of zero area is none.
    void SetSystemState(std::shared_ptr<SystemState> state);

    ExportWedgeWidget* GetExportWedge() const { return m_wedge; }
    ExportTextOverlay* GetExportTextOverlay() const { return m_textOverlay; }
    const ZoomRecord* GetZoomRegion() const { return m_zoomRegion.get(); }
    // Frames painted so far (a frame painted twice counts twice).
    int GetPaintCount() const { return m_paintCount; }

    // The overlay record of a bathymetry and of a water-column product.
    static WedgeImageInfo InfoFromBathy(const ProcessedBathyData& data);
    static WedgeImageInfo InfoFromWaterColumn(const ProcessedWaterColData& data);
    // The overlay record of one ping: its water column's, with what its own bathymetry (if any)
    // adds.
    static WedgeImageInfo PingInfo(const ProcessedWaterColData& waterColumn, const ProcessedBathyData* bathy);

signals:
    void ExportDataReady(std::shared_ptr<ProcessedWaterColData> data);

public slots:
    void OnBathyDataReady(std::shared_ptr<ProcessedBathyData> data);
    void OnWaterColumnDataReady(std::shared_ptr<ProcessedWaterColData> data);
    void OnDisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, uint64_t hint);

private:
    void _Render(const ProcessedWaterColData& data);
    void _Crop(const ProcessedWaterColData& data);
    // A new product with the input's beam angles, time, ping, attitude, rate and sound speed.
    static std::shared_ptr<ProcessedWaterColData> _NewProduct(const ProcessedWaterColData& data, QImage image);

    std::unique_ptr<QPainter> m_painter;
    std::unique_ptr<QPixmap> m_pixmap;
    std::unique_ptr<ZoomRecord> m_zoomRegion;
    ExportWedgeWidget* m_wedge = nullptr;
    ExportTextOverlay* m_textOverlay = nullptr;
    bool m_renderTwice = true;
    int m_paintCount = 0;
    // A ping's products pair by ping number: the bathymetry of the last pings waits here for the
    // water column of its ping, which is drawn with it alone.
    bool m_bathymetryFrames;
    // The last setup's focus distance in metres (-1: none shown).
    double m_focusDistance = -1.0;
    std::map<int32_t, std::shared_ptr<ProcessedBathyData>> m_bathyByPing;
    static constexpr size_t kHeldBathy = 32;
};

}  // namespace zelk_gui_facade
