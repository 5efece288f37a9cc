#include "SettingsPanelControls/Detection/SideLobePanel.h"

#include "facade/api/SideLobeVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

namespace zelk_gui_facade {

SideLobePanel::SideLobePanel(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    m_checkBox = new QCheckBox(this);
    grid->addWidget(new QLabel(QStringLiteral("On/Off"), this), 0, 0);
    grid->addWidget(m_checkBox, 0, 1, Qt::AlignCenter);
    connect(m_checkBox, &QCheckBox::clicked, this, &SideLobePanel::_OnClicked);
    setEnabled(false);
}

SideLobePanel::~SideLobePanel() = default;

void SideLobePanel::SetVeduru(const std::shared_ptr<ISideLobeVeduru>& veduru)
{
    const std::shared_ptr<SideLobeVeduru> part = veduru ? veduru->GetSideLobe() : nullptr;
    m_sideLobe = part;
    if (part && part->signalEmitter)
        connect(part->signalEmitter, &IVeduruSignals::SideLobeChanged, this, &SideLobePanel::_OnSideLobeChanged);
}

void SideLobePanel::_OnSideLobeChanged(SideLobeHint hint)
{
    if (hint.Has(SideLobeHint::AllChanged))
        _Refresh();
}

void SideLobePanel::_Refresh()
{
    const auto part = m_sideLobe.lock();
    if (!part)
        return;
    const SideLobeSettings s = part->GetSideLobeSettings();
    setEnabled(s.enabled);
    if (m_checkBox) {
        const QSignalBlocker block(m_checkBox);
        m_checkBox->setChecked(s.active);
    }
}

void SideLobePanel::_OnClicked(bool checked)
{
    if (const auto part = m_sideLobe.lock())
        part->EnableSideLobeSuppression(checked);
}

}  // namespace zelk_gui_facade

#include "moc_SideLobePanel.cpp"
