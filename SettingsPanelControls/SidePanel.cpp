#include "SettingsPanelControls/SidePanel.h"

#include "SettingsPanelControls/SettingsPanel.h"
#include "facade/Veduru.h"
#include "facade/api/VeduruHints.h"
#include "services/SettingsKeys.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QWheelEvent>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& SidePanelLog() { return log4cpp::Category::getInstance("SidePanel"); }

constexpr int kStackMinimumHeight = 2160;
const char kWidthProperty[] = "zelkFittedWidth";

bool IsValueControl(const QObject* object)
{
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object) ||
           qobject_cast<const QAbstractSlider*>(object);
}

int HorizontalMargins(const QWidget& widget)
{
    const QLayout* layout = widget.layout();
    return layout ? layout->contentsMargins().left() + layout->contentsMargins().right() : 0;
}

int HintWidth(const QWidget& widget) { return std::max(widget.sizeHint().width(), widget.minimumSizeHint().width()); }

// The width a page needs with every item open: a closed item's body still gives its hint.
int FullWidth(const SettingsPanel& page)
{
    int width = HintWidth(page);
    for (const QPointer<PanelItem>& item : page.GetItems()) {
        if (!item)
            continue;
        int itemWidth = HintWidth(*item);
        if (const auto* body = item->findChild<QFrame*>(QStringLiteral("panelFrame"), Qt::FindDirectChildrenOnly)) {
            // A body never shown has no style sheet applied yet: its hint would not be the one it shows.
            body->ensurePolished();
            itemWidth = std::max(itemWidth, HintWidth(*body) + HorizontalMargins(*item));
        }
        width = std::max(width, itemWidth + HorizontalMargins(page));
    }
    return width;
}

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

QSize SidePanel::sizeHint() const
{
    if (!stack)
        return QWidget::sizeHint();
    const auto* page = qobject_cast<const SettingsPanel*>(stack->currentWidget());
    if (!page)
        return stack->sizeHint();
    // The widest the page has been: a panel that shows fewer controls for a sonar's state does
    // not make the dock move either.
    const int width = std::max(FullWidth(*page), page->property(kWidthProperty).toInt());
    const int height = page->hasHeightForWidth() ? page->heightForWidth(width) : page->sizeHint().height();
    return {width, std::max(height, page->minimumSizeHint().height())};
}

void SidePanel::FitToPage()
{
    if (!stack)
        return;
    if (!qobject_cast<SettingsPanel*>(stack->currentWidget())) {
        adjustSize();
        return;
    }
    const QSize size = sizeHint();
    stack->currentWidget()->setProperty(kWidthProperty, size.width());
    if (this->size() != size)
        resize(size);
    if (size.width() != fittedWidth) {
        fittedWidth = size.width();
        emit PageWidthChanged(fittedWidth);
    }
}

void SidePanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The stack keeps to the panel's width; below its minimum height the panel shows its top,
    // where the page's items are.
    if (stack)
        stack->resize(event->size().width(), std::max(event->size().height(), stack->minimumHeight()));
}

bool SidePanel::eventFilter(QObject* watched, QEvent* event)
{
    // An item of the page in focus opened or closed, or its content changed: the panel follows.
    if (event->type() == QEvent::LayoutRequest && stack && watched == stack->currentWidget()) {
        _WatchValueControls(stack->currentWidget());
        FitToPage();
    }
    // The wheel over a control the user has not chosen scrolls the dock: it never changes a
    // setting of the sonar on the way.
    if (event->type() == QEvent::Wheel && IsValueControl(watched) && !static_cast<QWidget*>(watched)->hasFocus()) {
        QWidget* viewport = parentWidget();
        if (viewport && qobject_cast<QAbstractScrollArea*>(viewport->parentWidget())) {
            const auto* wheel = static_cast<QWheelEvent*>(event);
            QWheelEvent scroll(viewport->mapFromGlobal(wheel->globalPosition().toPoint()), wheel->globalPosition(),
                               wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(), wheel->modifiers(),
                               wheel->phase(), wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(viewport, &scroll);
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void SidePanel::_WatchValueControls(QWidget* page)
{
    if (!page)
        return;
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (!IsValueControl(child))
            continue;
        child->installEventFilter(this);
        // The wheel alone never chooses a control (it would then take the wheel).
        if ((child->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            child->setFocusPolicy(Qt::StrongFocus);
    }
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
        SidePanelLog().error("Unknown Sonar Type .. cannot choose panel");
        return;
    }
    if (stack && chosen && stack->currentWidget() != chosen) {
        // The chosen page takes its own size again; the others keep to none.
        chosen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        stack->setCurrentWidget(chosen);
    } else if (chosen) {
        chosen->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    FitToPage();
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
    page->installEventFilter(this);
    _WatchValueControls(page);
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

#include "moc_SidePanel.cpp"
