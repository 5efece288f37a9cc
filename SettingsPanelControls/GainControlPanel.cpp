/*
 * Couples the form's checkbox and slider to the selected forward-looking facade in both
 * directions. A state change arrives as a hint and is copied into the widgets by _UpdateFromState;
 * a user's edit goes out through the two slots. The facade is held weakly, so each path locks it
 * first and does nothing once it is gone.
 */
#include "SettingsPanelControls/GainControlPanel.h"

#include "ui_GainControlPanel.h"

#include "facade/SelectedFWDVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

namespace zelk_gui_facade {

GainControlPanel::GainControlPanel(QWidget* parent) : QWidget(parent), ui(new Ui::GainControlPanel)
{
    ui->setupUi(this);
    _Setup();
}

GainControlPanel::~GainControlPanel() { delete ui; }

void GainControlPanel::SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru)
{
    // The old link goes first, so a previous facade can no longer refresh the panel. With a null
    // argument the widgets keep their last values and enabled state.
    disconnect(m_connection);
    const std::shared_ptr<SelectedFWDVeduru> fwd = veduru ? veduru->GetFWD() : nullptr;
    m_fwd = fwd;
    if (!fwd)
        return;
    // Passing this as context ends the connection with the panel, and the lambda does not capture
    // fwd, so the connection does not keep the facade alive.
    m_connection = connect(static_cast<IVeduruSignals*>(fwd.get()), &IVeduruSignals::FWDChanged, this,
                           [this](FWDHint hint) {
                               if (hint.Has(FWDHint::AllChanged))
                                   _UpdateFromState();
                           });
}

void GainControlPanel::_Setup()
{
    connect(ui->autoGainCheckBox, &QCheckBox::toggled, this, &GainControlPanel::_OnAutoGainChanged);
    EditableDoubleSlider* gain = ui->gainSlider;
    gain->SetName(QString());
    gain->SetUnit(QStringLiteral("dB"));
    gain->SetRange(-10, 80);
    gain->SetDecimals(0);
    gain->SetInputMethod(false);
    connect(gain, &EditableDoubleSlider::ValueChanged, this, &GainControlPanel::_OnGainChanged);
}

void GainControlPanel::_UpdateFromState()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd)
        return;
    const FWDState s = fwd->GetFWDState();
    setEnabled(s.controlsEnabled);
    {
        // Without the blocker, setChecked would emit toggled and _OnAutoGainChanged would send the
        // value just read back to the facade.
        const QSignalBlocker blocker(ui->autoGainCheckBox);
        ui->autoGainCheckBox->setChecked(s.autoGain);
    }
    ui->gainSlider->SetValue(s.gain);
}

void GainControlPanel::_OnAutoGainChanged(bool on)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        fwd->SetAutoGain(on);
}

void GainControlPanel::_OnGainChanged(double value)
{
    // The head's gain, not the TVG's of the same name.
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock())
        static_cast<IFWD&>(*fwd).SetGain(value);
}

}  // namespace zelk_gui_facade

#include "moc_GainControlPanel.cpp"
