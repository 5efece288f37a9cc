/*
 * Shows the control bar that fits the current mode, one at a time, in a stacked widget. A change
 * signal from the top facade leads through _UpdatePanel to _ShowPanel, which creates a bar when
 * its mode first comes up and keeps it for later. Much of the work is about height: the stack must
 * fit the bar in view, not the tallest one it holds, so size policies and the minimum height are
 * renewed on a switch and on a resize.
 */
#include "BottomPanelControls/BottomPanel.h"

#include "BottomPanelControls/BathySonarControlsView.h"
#include "BottomPanelControls/FwdSonarControlsView.h"
#include "BottomPanelControls/PlaybackControlsView.h"
#include "CustomControls/StyleSheets.h"
#include "facade/Veduru.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStackedWidget>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& BottomPanelLog() { return log4cpp::Category::getInstance("BottomPanel"); }

}  // namespace

BottomPanel::BottomPanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags) { _SetupLayout(); }

BottomPanel::~BottomPanel() = default;

void BottomPanel::_SetupLayout()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(5, 15, 5, 10);
    m_stack = new QStackedWidget(this);
    layout->addWidget(m_stack);
}

// Binds the panel but does not choose a bar: that waits for the next ProtegesChanged hint. Null
// just drops the old connection.
void BottomPanel::SetVeduru(const std::shared_ptr<Veduru>& veduru)
{
    if (m_connection)
        disconnect(m_connection);
    m_veduru = veduru;
    if (veduru)
        m_connection = connect(veduru.get(), &IVeduruSignals::VeduruChanged, this, &BottomPanel::_OnVeduruChanged);
}

void BottomPanel::_OnVeduruChanged(VeduruHint hint)
{
    if (hint.Has(VeduruHint::ProtegesChanged))
        _UpdatePanel();
}

void BottomPanel::_UpdatePanel()
{
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    _ShowPanel(int(veduru->GetCurrentProtege().mode));
}

void BottomPanel::_ShowPanel(int mode)
{
    // A stacked layout sizes itself by all its pages. Ignored policies take the bars out of that
    // reckoning, and the chosen one gets its normal policy back below.
    for (QWidget* bar : {static_cast<QWidget*>(m_bathyControls.data()), static_cast<QWidget*>(m_fwdControls.data()),
                         static_cast<QWidget*>(m_playbackControls.data())})
        if (bar)
            bar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    QWidget* chosen = nullptr;
    switch (mode) {
    case Bathy:
        // Creation does nothing if the facade is gone; chosen then stays null and the stack keeps
        // its present page.
        if (!m_bathyControls)
            _CreateBathyControls();
        chosen = m_bathyControls;
        break;
    case FWD:
        if (!m_fwdControls)
            _CreateFwdControls();
        chosen = m_fwdControls;
        break;
    case Playback:
        if (!m_playbackControls)
            _CreatePlaybackControls();
        chosen = m_playbackControls;
        break;
    // An unknown mode is logged and the current page stays in view.
    default:
        BottomPanelLog().error("Unknown Sonar Type .. cannot choose panel");
        return;
    }
    if (m_stack && chosen) {
        // The page is made current before _FitBarHeight runs, because that measures the stack's
        // current widget.
        m_stack->setCurrentWidget(chosen);
        chosen->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        // Its size and its height for its width are the new bar's, up to the window's layout.
        m_stack->updateGeometry();
        updateGeometry();
    }
    _FitBarHeight();
}

// A new width can change the height the bar needs, so it is measured again after the base class
// has handled the event.
void BottomPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _FitBarHeight();
}

void BottomPanel::_FitBarHeight()
{
    QWidget* bar = m_stack ? m_stack->currentWidget() : nullptr;
    if (!bar)
        return;
    // A bar without a height for its width takes its own minimum: the height another bar needed
    // (the playback bar's two rows) stays not as an empty band under it.
    const int height = bar->hasHeightForWidth() ? bar->heightForWidth(m_stack->width()) : 0;
    // Setting the minimum height can lead to another layout pass and resize event; skipping an
    // unchanged value lets that settle.
    if (height >= 0 && m_stack->minimumHeight() != height)
        m_stack->setMinimumHeight(height);
}

// Adding the bar to the stack also makes the stack its parent, and so the owner of a bar created
// without one.
void BottomPanel::_AddBar(QWidget* bar)
{
    bar->setStyleSheet(StyleSheets::ControlsViewStyle());
    if (m_stack) {
        m_stack->addWidget(bar);
        m_stack->setContentsMargins(0, 0, 0, 0);
    }
}

// The facade parts are handed on as shared references that keep the whole top facade alive.
void BottomPanel::_CreateBathyControls()
{
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    m_bathyControls = new BathySonarControlsView();
    // The aliasing constructor shares ownership with the top facade while pointing at its
    // bathymetric part, so no second owner arises that would delete the same object.
    m_bathyControls->SetVeduru(std::shared_ptr<IBathyVeduru>(veduru, static_cast<IBathyVeduru*>(veduru.get())));
    _AddBar(m_bathyControls);
}

void BottomPanel::_CreateFwdControls()
{
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    m_fwdControls = new FwdSonarControlsView();
    m_fwdControls->SetVeduru(std::shared_ptr<IFWDVeduru>(veduru, static_cast<IFWDVeduru*>(veduru.get())));
    _AddBar(m_fwdControls);
}

void BottomPanel::_CreatePlaybackControls()
{
    const std::shared_ptr<Veduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    m_playbackControls = new PlaybackControlsView();
    // Bound before the bar is added to the stack, as with the other two, so the bar already has
    // its facade when it is first shown.
    m_playbackControls->SetVeduru(
        std::shared_ptr<IPlaybackVeduru>(veduru, static_cast<IPlaybackVeduru*>(veduru.get())));
    _AddBar(m_playbackControls);
}

}  // namespace zelk_gui_facade

#include "moc_BottomPanel.cpp"
