#include "SettingsPanelControls/SidePanel.h"

#include "SettingsPanelControls/SettingsPanel.h"
#include "facade/Veduru.h"
#include "facade/api/VeduruHints.h"
#include "services/SettingsKeys.h"

#include <QResizeEvent>
#include <QStackedWidget>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& Log() { return log4cpp::Category::getInstance("SidePanel"); }

constexpr int kStackMinimumHeight = 2160;

}  // namespace

SidePanel::SidePanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    auto* pages = new QStackedWidget(this);
    stack = pages;
    pages->setMinimumHeight(kStackMinimumHeight);
    pages->move(0, 0);
}

void SidePanel::SetVeduru(const std::shared_ptr<Veduru>& v)
{
    veduru = v;
    if (!v)
        return;
    connect(v.get(), &IVeduruSignals::VeduruChanged, this, [this](VeduruHint hint) {
        if (hint.Has(1))
            _OnVeduruChanged();
    });
}

SettingsPanel* SidePanel::GetPage(PanelItemGroup group) const
{
    switch (group) {
    case BathyPanelGroup:
        return bathyPage;
    case FwdPanelGroup:
        return fwdPage;
    case PlaybackPanelGroup:
        return playbackPage;
    }
    return nullptr;
}

QSize SidePanel::sizeHint() const { return stack ? stack->sizeHint() : QWidget::sizeHint(); }

void SidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stack keeps to the panel's width; its height stays its own.
    if (stack)
        stack->resize(event->size().width(), std::max(stack->height(), stack->minimumHeight()));
}

void SidePanel::_OnVeduruChanged()
{
    const auto v = veduru.lock();
    if (!v)
        return;
    _ShowPanel(int(v->GetCurrentProtege().mode));
}

void SidePanel::_ShowPanel(int kind)
{
    for (SettingsPanel* page : {bathyPage.data(), fwdPage.data(), playbackPage.data()})
        if (page)
            page->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    SettingsPanel* chosen = nullptr;
    switch (kind) {
    case BathyPanelGroup:
        if (!bathyPage)
            _CreateBathyPanel();
        chosen = bathyPage;
        break;
    case FwdPanelGroup:
        if (!fwdPage)
            _CreateFWDPanel();
        chosen = fwdPage;
        break;
    case PlaybackPanelGroup:
        if (!playbackPage)
            _CreatePlaybackPanel();
        chosen = playbackPage;
        break;
    default:
        Log().error("Unknown Sonar Type .. cannot choose panel");
        return;
    }
    if (stack && chosen && stack->currentWidget() != chosen) {
        // The chosen page takes its own size again; the others keep to none.
        chosen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stack->setCurrentWidget(chosen);
    } else if (chosen) {
        chosen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
}

QPointer<SettingsPanel> SidePanel::_CreateSettingsPanel(PanelItemGroup group)
{
    const bool singleToggled = ReadSingleToggledPanelItem();
    const auto v = veduru.lock();
    if (!v)
        return {};
    auto* page = new SettingsPanel(group, v, singleToggled);
    if (!stack) {
        delete page;
        return {};
    }
    stack->addWidget(page);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->adjustSize();
    if (stack->width() < width())
        stack->resize(width(), stack->height());
    page->RestoreDefaultExpansion();
    return page;
}

void SidePanel::_CreateBathyPanel()
{
    bathyPage = _CreateSettingsPanel(BathyPanelGroup);
    adjustSize();
}

void SidePanel::_CreateFWDPanel() { fwdPage = _CreateSettingsPanel(FwdPanelGroup); }

void SidePanel::_CreatePlaybackPanel() { playbackPage = _CreateSettingsPanel(PlaybackPanelGroup); }

}  // namespace zelk_gui_facade
