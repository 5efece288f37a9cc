/*
 * Runs a stored action on click. The click locks the weak pointer and passes the action a shared
 * one, so the dialog part stays alive while it runs.
 */
#include "SettingsPanelControls/VeduruPushButton.h"

#include "facade/api/VeduruInterfaces.h"

using zelk_gui_facade::IDialogVeduru;

VeduruPushButton::VeduruPushButton(const QString& text, Action action, QWidget* parent)
    : QPushButton(text, parent), action(std::move(action))
{
    connect(this, &QPushButton::clicked, this, &VeduruPushButton::_OnClicked);
}

VeduruPushButton::VeduruPushButton(const QString& text, QWidget* parent)
    : VeduruPushButton(text, [](const std::shared_ptr<IDialogVeduru>& v) { v->ShowConnectionDialog(); }, parent)
{
}

void VeduruPushButton::SetVeduru(const std::shared_ptr<IDialogVeduru>& v) { veduru = v; }

void VeduruPushButton::_OnClicked()
{
    // Without a bound or living dialog part, or with an empty action, a click does nothing.
    const auto v = veduru.lock();
    if (v && action)
        action(v);
}

#include "moc_VeduruPushButton.cpp"
