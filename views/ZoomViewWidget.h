#pragma once
// The "Graphical Zoom View" window: one zoom wedge showing the area of the zoom rectangle.

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <memory>

struct ProcessedWaterColData;

namespace zelk_gui_facade {

class IZoomWedge;
class WedgeVeduru;
class ZoomWedge;

class ZoomViewWidget : public QWidget {
    Q_OBJECT
public:
    explicit ZoomViewWidget(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZoomViewWidget() override;

    // Creates the zoom wedge and lays it out alone in the window.
    void SetupZoomWedge();
    void AttachWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru);
    void ShowImage(std::shared_ptr<ProcessedWaterColData> image);
    ZoomWedge* GetZoomWedge() const;

signals:
    void WindowClosed();

public slots:
    void ShowArea(QRectF area);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<ZoomWedge> m_wedge;
    IZoomWedge* m_zoomWedge = nullptr;
};

}  // namespace zelk_gui_facade
