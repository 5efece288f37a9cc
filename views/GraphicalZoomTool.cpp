/*
 * Ties a selection rectangle in a scene to a separate zoom window. The constructor makes the
 * rectangle, and OpenZoomView makes the window and connects the rectangle's changes to it. Attach
 * and ShowImage pass their arguments straight to the window and keep nothing, so the window has to
 * be open first. Closing it runs the cleanup and then reports the end.
 */
#include "views/GraphicalZoomTool.h"

#include "imaging/ProcessedData.h"
#include "views/ZoomSelectionItem.h"
#include "views/ZoomViewWidget.h"

#include <QGraphicsScene>

namespace zelk_gui_facade {

GraphicalZoomTool::GraphicalZoomTool(QGraphicsScene* scene, QObject* parent) : QObject(parent)
{
    auto* selection = new ZoomSelectionItem;
    m_selection = selection;
    if (scene)
        scene->addItem(selection);
    selection->setZValue(1000);
    selection->update();
}

// The window is a child of the wedge view, not of this tool, so it would otherwise outlive the
// tool.
GraphicalZoomTool::~GraphicalZoomTool() { delete m_window.data(); }

ZoomSelectionItem* GraphicalZoomTool::GetSelection() const { return m_selection; }
ZoomViewWidget* GraphicalZoomTool::GetWindow() const { return m_window; }

void GraphicalZoomTool::OpenZoomView()
{
    if (m_window)
        return;
    auto* window = new ZoomViewWidget(qobject_cast<QWidget*>(parent()), Qt::Dialog);
    m_window = window;
    window->SetupZoomWedge();
    window->setWindowTitle(QStringLiteral("Graphical Zoom View"));
    window->setContentsMargins(0, 0, 0, 0);
    window->show();
    connect(window, &ZoomViewWidget::WindowClosed, this, &GraphicalZoomTool::_Close);
    if (m_selection)
        connect(m_selection.data(), &ZoomSelectionItem::SizeAndPositionUpdated, window, &ZoomViewWidget::ShowArea);
}

void GraphicalZoomTool::Attach(const std::shared_ptr<WedgeVeduru>& veduru)
{
    if (m_window)
        m_window->AttachWedgeVeduru(veduru);
    if (m_selection)
        m_selection->CenterInView();
}

void GraphicalZoomTool::ShowImage(std::shared_ptr<ProcessedWaterColData> image)
{
    if (m_window)
        m_window->ShowImage(std::move(image));
}

// Both pointers are emptied, so a second call does nothing.
void GraphicalZoomTool::_Cleanup()
{
    if (m_selection) {
        m_selection->hide();
        m_selection->deleteLater();
    }
    m_selection = nullptr;
    // This can run inside the window's own close notification: the window goes later.
    if (ZoomViewWidget* window = m_window) {
        m_window = nullptr;
        // Disconnected before hiding, so that nothing the window emits from here on can start
        // _Close again.
        window->disconnect(this);
        window->hide();
        window->deleteLater();
    }
}

void GraphicalZoomTool::_Close()
{
    // Cleaned up first, so that receivers of ZoomClosed already find no window and no selection.
    _Cleanup();
    emit ZoomClosed();
}

}  // namespace zelk_gui_facade

#include "moc_GraphicalZoomTool.cpp"
