#pragma once
// The graphical zoom of a wedge: a zoom rectangle on the wedge's scene and the "Graphical Zoom
// View" window that shows the rectangle's area enlarged, live. Closing the window ends the zoom
// (ZoomClosed); the owner removes the tool with deferred deletion. GUI thread only.

#include <QObject>
#include <QPointer>

#include <memory>

class QGraphicsScene;
struct ProcessedWaterColData;

namespace zelk_gui_facade {

class WedgeVeduru;
class ZoomSelectionItem;
class ZoomViewWidget;

class GraphicalZoomTool : public QObject {
    Q_OBJECT
public:
    // parent: the wedge view; the window becomes its child dialog.
    GraphicalZoomTool(QGraphicsScene* scene, QObject* parent);
    ~GraphicalZoomTool() override;

    void OpenZoomView();
    void Attach(const std::shared_ptr<WedgeVeduru>& veduru);
    void ShowImage(std::shared_ptr<ProcessedWaterColData> image);

    ZoomSelectionItem* GetSelection() const;
    ZoomViewWidget* GetWindow() const;

signals:
    void ZoomClosed();

public slots:
    void _Close();
    void _Cleanup();

private:
    QPointer<ZoomSelectionItem> m_selection;
    QPointer<ZoomViewWidget> m_window;
};

}  // namespace zelk_gui_facade
