/*
 * Carries values both ways between the controls and a TVGVeduru held weakly. An edit of the check
 * box, spreading or absorption sends these three together through _ApplyTVG, while the gain goes
 * alone through SetGain. In the other direction TVGChanged leads to _UpdateFromState, which fills
 * the controls with their signals blocked so that the two paths do not feed each other.
 */
#include "SettingsPanelControls/TVGControlPanel.h"
#include "SettingsPanelControls/TVGSliders.h"

#include "ui_TVGControlPanel.h"

#include "facade/api/TVGVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

namespace zelk_gui_facade {

TVGControlPanel::TVGControlPanel(QWidget* parent) : QWidget(parent), ui(new Ui::TVGControlPanel)
{
    ui->setupUi(this);
    _Setup();
}

TVGControlPanel::~TVGControlPanel() { delete ui; }

void TVGControlPanel::SetVeduru(const std::shared_ptr<ITVGVeduru>& veduru)
{
    // Drops the link to the previous source first, or its changes would still refresh this panel.
    // On the first call the connection is empty and this does nothing.
    disconnect(m_connection);
    const std::shared_ptr<TVGVeduru> tvg = veduru ? veduru->GetTVG() : nullptr;
    // Stored before the check for an emitter, so edits reach a part that has none; a null source
    // empties it, and edits then send nothing.
    m_tvg = tvg;
    if (!tvg || !tvg->signalEmitter)
        return;
    m_connection = connect(tvg->signalEmitter, &IVeduruSignals::TVGChanged, this, [this](TVGHint hint) {
        if (hint.Has(TVGHint::AllChanged))
            _UpdateFromState();
    });
}

void TVGControlPanel::_Setup()
{
    connect(ui->useTvgDisplay, &QCheckBox::toggled, this, &TVGControlPanel::_UseTVGChanged);

    ConfigureTVGSliders(ui->staticGain, ui->spreadingSlider, ui->absorptionSlider);
    connect(ui->staticGain, &EditableDoubleSlider::AlwaysValueChanged, this, &TVGControlPanel::_GainChanged);
    connect(ui->spreadingSlider, &EditableDoubleSlider::AlwaysValueChanged, this, &TVGControlPanel::_SpreadingChanged);
    connect(ui->absorptionSlider, &EditableDoubleSlider::AlwaysValueChanged, this, &TVGControlPanel::_AborptionChanged);
}

void TVGControlPanel::_ApplyTVG()
{
    const bool apply = ui->useTvgDisplay->isChecked();
    const double spreading = ui->spreadingSlider->GetValue();
    // The slider holds the displayed unit, so it is converted back before sending: about 16.1
    // dB/mi on screen is 10 dB/km.
    const double absorption = FromDisplayPerDistance(ui->absorptionSlider->GetValue());
    // The one check box supplies both leading flags, so they are switched together from here.
    if (const std::shared_ptr<TVGVeduru> tvg = m_tvg.lock())
        tvg->SetTVG(apply, apply, spreading, absorption);
}

void TVGControlPanel::_UseTVGChanged(bool) { _ApplyTVG(); }

void TVGControlPanel::_SpreadingChanged(double) { _ApplyTVG(); }

void TVGControlPanel::_AborptionChanged(double) { _ApplyTVG(); }

void TVGControlPanel::_GainChanged(double)
{
    if (const std::shared_ptr<TVGVeduru> tvg = m_tvg.lock())
        tvg->SetGain(ui->staticGain->GetValue());
}

void TVGControlPanel::_UpdateFromState()
{
    const std::shared_ptr<TVGVeduru> tvg = m_tvg.lock();
    if (!tvg)
        return;
    const TVGSettings t = tvg->GetTVGSettings();
    setEnabled(true);
    // Must precede the conversions below, which take no unit argument and rely on the system set
    // here.
    SetUnitSystem(t.metric);
    // The unit and range before the value: an absorption shown per mile may lie beyond the
    // per-kilometre limit, and a value set under that limit would stay clamped to it.
    ui->absorptionSlider->SetUnit(t.metric ? QStringLiteral("dB/km") : QStringLiteral("dB/mi"));
    ui->absorptionSlider->SetRange(0, ToDisplayPerDistance(kMaximumAbsorption));
    {
        // Without the blockers, setChecked would run _ApplyTVG while the sliders still hold old
        // values and send those back over the new state. They end with this scope, so later edits
        // by the user get through.
        const QSignalBlocker b1(ui->useTvgDisplay);
        const QSignalBlocker b2(ui->spreadingSlider);
        const QSignalBlocker b3(ui->absorptionSlider);
        const QSignalBlocker b4(ui->staticGain);
        ui->useTvgDisplay->setChecked(t.display);
        ui->spreadingSlider->SetValue(t.spreading);
        ui->absorptionSlider->SetValue(ToDisplayPerDistance(t.absorption));
        ui->staticGain->SetValue(t.gain);
    }
    // Either flag is enough to enable the rows, though the check box shows the display flag alone.
    _SetValueRowsEnabled(t.display || t.data);
}

// The check box is not in the list, so it stays usable when the rows are disabled. The casts give
// the braced list one element type, which the differing widget classes would not.
void TVGControlPanel::_SetValueRowsEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(ui->label_5), static_cast<QWidget*>(ui->staticGain),
                       static_cast<QWidget*>(ui->label), static_cast<QWidget*>(ui->spreadingSlider),
                       static_cast<QWidget*>(ui->label_2), static_cast<QWidget*>(ui->absorptionSlider)})
        w->setEnabled(enabled);
}

}  // namespace zelk_gui_facade

#include "moc_TVGControlPanel.cpp"
