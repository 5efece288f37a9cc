/*
 * Hosts one ZoomWedge in a tool window and forwards the area, data source and images to it.
 * SetupZoomWedge has to run first; until then the forwarding methods do nothing. Closing the
 * window is announced through WindowClosed.
 */
#include "views/ZoomViewWidget.h"

#include "imaging/ProcessedData.h"
#include "views/ScalingGraphicsView.h"
#include "views/ZoomWedge.h"

#include "CustomControls/ToolWindow.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QVBoxLayout>

namespace zelk_gui_facade {

ZoomViewWidget::ZoomViewWidget(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) {}

ZoomViewWidget::~ZoomViewWidget() = default;

ZoomWedge* ZoomViewWidget::GetZoomWedge() const { return m_wedge; }

void ZoomViewWidget::SetupZoomWedge()
{
    auto* wedge = new ZoomWedge;
    // Both pointers name the same wedge. The QPointer becomes null when the wedge is destroyed and
    // the plain interface pointer does not, so the other methods test m_wedge before they use
    // m_zoomWedge.
    m_wedge = wedge;
    m_zoomWedge = wedge;
    wedge->setMinimumSize(180, 140);
    wedge->setObjectName(QStringLiteral("GraphicsZoom's ImageDisplay"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    // Adding the wedge to the layout makes this window its parent, and so its owner.
    layout->addWidget(wedge, 0, 0);
    auto* closeRow = new QVBoxLayout;
    closeRow->setContentsMargins(4, 2, 4, 4);
    tool_window::AddCloseButton(this, closeRow);
    layout->addLayout(closeRow, 1, 0);
    tool_window::Manage(this);
    setStyleSheet(QStringLiteral("background-color:black;"));
    // Opens large enough to read the zoomed image and its labels; smaller by hand.
    resize(360, 280);
}

void ZoomViewWidget::ShowArea(QRectF area)
{
    if (m_wedge)
        m_zoomWedge->ShowSceneRect(area);
}

void ZoomViewWidget::AttachWedgeVeduru(const std::shared_ptr<WedgeVeduru>& veduru)
{
    if (!m_wedge)
        return;
    // The source is attached first, so that the settings are applied to the wedge with its new
    // source.
    m_zoomWedge->SetWedgeVeduru(veduru);
    m_zoomWedge->ApplyWedgeSettings();
}

void ZoomViewWidget::ShowImage(std::shared_ptr<ProcessedWaterColData> image)
{
    if (m_wedge)
        m_zoomWedge->ShowImage(std::move(image));
}

void ZoomViewWidget::closeEvent(QCloseEvent* event)
{
    emit WindowClosed();
    event->accept();
}

}  // namespace zelk_gui_facade

#include "moc_ZoomViewWidget.cpp"
