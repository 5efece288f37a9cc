/*
 * Builds the child widgets once in the constructor and binds the wedges to relays on request. The
 * call that takes a display wraps it in a lookup and goes through the call that takes a list. A
 * missing lookup, display or sonar id leaves the wedge's present binding as it is.
 */
#include "views/DualWedge.h"

#include "facade/DisplayVeduru.h"

#include "facade/WedgeVeduru.h"
#include "views/ScalingGraphicsView.h"
#include "views/WedgeWidget.h"

#include <QGraphicsScene>
#include <QGridLayout>

namespace zelk_gui_facade {

DualWedge::DualWedge(QWidget* parent) : QWidget(parent) { _SetupUi(); }

// The scene is created without a parent, so it is deleted here; the widgets go with their Qt
// parent.
DualWedge::~DualWedge() { delete m_backgroundScene; }

void DualWedge::_SetupUi()
{
    m_leftWedge = new WedgeWidget;
    m_rightWedge = new WedgeWidget;
    m_leftWedge->SetSide(1);
    m_rightWedge->SetSide(2);
    m_backgroundScene = new QGraphicsScene;
    m_backgroundScene->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    m_backgroundView = new ScalingGraphicsView(m_backgroundScene);

    auto* inner = new QGridLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setHorizontalSpacing(0);
    inner->addWidget(m_leftWedge, 0, 0);
    inner->addWidget(m_rightWedge, 0, 1);

    auto* outer = new QGridLayout(this);
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    // The view and the wedges share one grid cell, and the view is added first so that the wedges
    // lie on top.
    outer->addWidget(m_backgroundView, 0, 0);
    outer->addLayout(inner, 0, 0, Qt::AlignVCenter);
    setLayout(outer);
}

void DualWedge::SetVeduru(const std::vector<QString>& sonarIds, const RelayLookup& lookup)
{
    if (!lookup)
        return;
    if (m_leftWedge && sonarIds.size() > 0)
        m_leftWedge->SetWedgeVeduru(lookup(sonarIds[0]));
    if (m_rightWedge && sonarIds.size() > 1)
        m_rightWedge->SetWedgeVeduru(lookup(sonarIds[1]));
}

void DualWedge::SetVeduru(const std::shared_ptr<DisplayVeduru>& display)
{
    if (!display)
        return;
    std::weak_ptr<DisplayVeduru> weak = display;
    SetVeduru(display->GetDisplayLayout().sonarIds, [weak](const QString& sonarId) {
        const auto bound = weak.lock();
        return bound ? bound->GetWedgeVeduruForSonar(sonarId) : nullptr;
    });
}

}  // namespace zelk_gui_facade
