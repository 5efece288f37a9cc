/*
 * Fills the Vexa rows of the shared form from the transmit state and sends the user's changes to
 * the transmit part. TXChanged leads to _UpdateFromState, which blocks the controls' signals while
 * it writes to them. Steps, direction and opening angle together describe a fan of angles, and the
 * range and step of the display angle are derived from those three sliders, so they must be up to
 * date first. Switching scanning off saves the pattern on show in m_scanSettings; switching it on
 * sends the saved pattern again, held to the sector of the module.
 */
#include "SettingsPanelControls/VexaControlsPanel.h"

#include "ui_TxPulseView.h"

#include "facade/api/TXVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace zelk_gui_facade {

namespace {

const QString kDegrees = QStringLiteral("°");

// A pattern held to the sector of the module (degrees; not above 0 when unknown): the opening
// within the sector, the direction within what the opening leaves of it, the display angle
// within the pattern.
VexaScanSettings WithinModule(VexaScanSettings p, double sector)
{
    // Written as a negation so that NaN also counts as an unknown sector and leaves the pattern as
    // it is.
    if (!(sector > 0.0))
        return p;
    // The opening is limited first because the room for the direction depends on it. With a sector
    // of 90, an opening of 60 and a direction of 30, the side room is (90 - 60) / 2 = 15, so the
    // direction becomes 15 and the pattern runs from -15 to 45. A display angle of -40 then
    // becomes -15.
    const double opening = std::clamp(double(p.openingAngle), -sector, sector);
    const double side = std::max(0.0, (sector - std::fabs(opening)) * 0.5);
    const double direction = std::clamp(double(p.direction), -side, side);
    p.openingAngle = float(opening);
    p.direction = float(direction);
    const double a = direction - opening / 2.0;
    const double b = direction + opening / 2.0;
    // A negative opening puts a above b, and std::clamp needs its lower bound first, hence min and
    // max.
    p.displayAngle = std::clamp(p.displayAngle, std::min(a, b), std::max(a, b));
    return p;
}

}  // namespace

// The form must already have its widgets. Set-up comes before connecting, so the first values
// reach no handler.
VexaControlsPanel::VexaControlsPanel(std::shared_ptr<Ui::TxPulseView> form) : ui(std::move(form))
{
    _Setup();
    _ConnectControls();
}

VexaControlsPanel::~VexaControlsPanel() { disconnect(m_txConnection); }

// Replaces the old connection. The member is reset as well, so it does not keep a stale handle
// when the new facade offers no transmit part or emitter.
void VexaControlsPanel::SetVeduru(const std::shared_ptr<ITXVeduru>& veduru)
{
    disconnect(m_txConnection);
    m_txConnection = QMetaObject::Connection();
    std::shared_ptr<TXVeduru> tx = veduru ? veduru->GetTX() : nullptr;
    m_tx = tx;
    if (tx && tx->signalEmitter)
        m_txConnection = connect(tx->signalEmitter, &IVeduruSignals::TXChanged, this, [this](TXHint hint) {
            if (hint.Has(TXHint::AllChanged))
                _UpdateFromState();
        });
}

void VexaControlsPanel::_Setup()
{
    // Both boxes are checked before _SetVexaRowsVisible runs below, which reads the display-all
    // box to decide whether the display angle can be used.
    ui->scanningCheckBox->setChecked(true);
    ui->displayAllCheckBox->setChecked(true);
    ui->beamsDoubleSlider->SetDecimals(0);
    ui->beamsDoubleSlider->SetRange(1, 128);
    for (EditableDoubleSlider* angle : {ui->directionDoubleSlider, ui->openingAngleDoubleSlider}) {
        angle->SetDecimals(1);
        angle->SetRange(-90, 90);
        angle->SetUnit(kDegrees);
    }
    ui->displayAngleDoubleSlider->SetDecimals(1);
    // An empty range for now; _UpdateDisplayAngleRange derives the real one from the pattern on a
    // refresh.
    ui->displayAngleDoubleSlider->SetRange(0, 0);
    ui->displayAngleDoubleSlider->SetUnit(kDegrees);
    // The item data is the code that the state reports and that is sent back, so rows are found by
    // code and not by position.
    ui->beamWidthComboBox->addItem(QStringLiteral("Wide Beam"), 1);
    ui->beamWidthComboBox->addItem(QStringLiteral("Narrow Beam"), 2);
    _SetVexaRowsVisible(true, true);
}

void VexaControlsPanel::_ConnectControls()
{
    connect(ui->scanningCheckBox, &QCheckBox::toggled, this, &VexaControlsPanel::_OnVexaScanningChanged);
    // The slider reports a double, while a number of steps is whole; the fraction is cut off, not
    // rounded.
    connect(ui->beamsDoubleSlider, &EditableDoubleSlider::ValueChanged, this,
            [this](double steps) { _OnVexaBeamsChanged(int(std::trunc(steps))); });
    connect(ui->directionDoubleSlider, &EditableDoubleSlider::ValueChanged, this,
            &VexaControlsPanel::_OnVexaDirectionChanged);
    connect(ui->openingAngleDoubleSlider, &EditableDoubleSlider::ValueChanged, this,
            &VexaControlsPanel::_OnVexaOpeningAngleChanged);
    connect(ui->displayAllCheckBox, &QCheckBox::toggled, this, &VexaControlsPanel::_OnVexaDisplayAllChanged);
    connect(ui->displayAngleDoubleSlider, &EditableDoubleSlider::ValueChanged, this,
            &VexaControlsPanel::_OnVexaDisplayAngleChanged);
    connect(ui->beamWidthComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &VexaControlsPanel::_OnBeamWidthChanged);
}

// Shows one snapshot of the state. The display angle comes after the pattern and its limits,
// because it is computed from the sliders and not read from the state.
void VexaControlsPanel::_UpdateFromState()
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    const TXState s = tx->GetTXState();
    _SetVexaRowsVisible(s.vexaPresent, s.modelKind != 0);
    m_displayBeamIndex = s.txDisplayBeam;
    // While scanning is off the three sliders keep the pattern they last showed, so it stays
    // visible, though disabled.
    if (s.vexaActive) {
        const QSignalBlocker beams(ui->beamsDoubleSlider);
        const QSignalBlocker direction(ui->directionDoubleSlider);
        const QSignalBlocker opening(ui->openingAngleDoubleSlider);
        ui->beamsDoubleSlider->SetValue(s.vexaBeamNumber);
        ui->directionDoubleSlider->SetValue(s.vexaDirection);
        ui->openingAngleDoubleSlider->SetValue(s.vexaOpeningAngle);
    }
    // Without a known sector (a model without the option reads -1) the limits stay; each one is
    // at least 0, so the ranges never turn over.
    const double maximumSector = s.modelOptionValue;
    if (maximumSector > 0.0) {
        {
            const QSignalBlocker blocker(ui->directionDoubleSlider);
            // Half of what the opening leaves of the sector: 90 degrees with an opening of 60 lets
            // the direction go from -15 to 15.
            const double m = std::max(0.0, std::fabs((maximumSector - s.vexaOpeningAngle) * 0.5));
            ui->directionDoubleSlider->SetMaximum(m);
            ui->directionDoubleSlider->SetMinimum(-m);
        }
        {
            const QSignalBlocker blocker(ui->openingAngleDoubleSlider);
            // The same relation solved for the opening: in a sector of 90, a direction of 15
            // leaves 90 - 2 * 15 = 60 degrees.
            const double m = std::max(0.0, maximumSector - 2.0 * std::fabs(s.vexaDirection));
            ui->openingAngleDoubleSlider->SetMaximum(m);
            ui->openingAngleDoubleSlider->SetMinimum(-m);
        }
    }
    {
        const QSignalBlocker blocker(ui->scanningCheckBox);
        // Scanning can be switched only while pitch compensation is off; otherwise the tooltip
        // gives the reason. Blocking the box matters here, as its handler would send or stop a
        // whole pattern.
        ui->scanningCheckBox->setEnabled(s.pitchCompensationOff);
        ui->scanningCheckBox->setToolTip(s.pitchCompensationOff ? QString() : QStringLiteral("Pitch Stab in use"));
        ui->scanningCheckBox->setChecked(s.vexaActive);
    }
    ui->beamsDoubleSlider->setEnabled(s.vexaActive);
    ui->directionDoubleSlider->setEnabled(s.vexaActive);
    ui->openingAngleDoubleSlider->setEnabled(s.vexaActive);
    {
        const QSignalBlocker blocker(ui->displayAngleDoubleSlider);
        ui->displayAngleDoubleSlider->SetValue(_DisplayAngleOfBeam(m_displayBeamIndex));
    }
    _UpdateDisplayAngleRange();
    {
        const QSignalBlocker blocker(ui->beamWidthComboBox);
        // An unknown code finds no row and leaves the box without a current entry.
        ui->beamWidthComboBox->setCurrentIndex(ui->beamWidthComboBox->findData(s.apertureCode));
    }
}

// Fits the display angle slider to the pattern on show: its range is the fan between the two outer
// angles, and one slider step is the distance between neighbouring angles.
void VexaControlsPanel::_UpdateDisplayAngleRange()
{
    EditableDoubleSlider* display = ui->displayAngleDoubleSlider;
    const QSignalBlocker blocker(display);
    const int steps = ui->beamsDoubleSlider->GetIntValue();
    const double direction = ui->directionDoubleSlider->GetValue();
    const double opening = ui->openingAngleDoubleSlider->GetValue();
    const double a = direction - opening / 2.0;
    const double b = direction + opening / 2.0;
    // The opening may be negative, which swaps the two ends, so they are sorted first.
    display->SetRange(std::min(a, b), std::max(a, b));
    // Tested before the division below: with no opening the step would be 0 and its reciprocal
    // infinite. The range is then the direction alone.
    if (opening == 0.0) {
        display->SetDecimals(0);
        display->SetSingleStep(0);
    } else if (steps <= 1) {
        // One step points at the direction: no step between angles.
        display->SetDecimals(1);
        display->SetSingleStep(0);
    } else {
        // The outer angles are included, so n steps have n - 1 gaps. An opening of 20 with 21
        // steps gives 1 degree.
        const double step = std::fabs(opening / (steps - 1));
        // Finer steps get more decimals, and never fewer than one. With 128 steps over 20 degrees
        // a step is about 0.157, log10(1 / 0.157) + 1 is about 1.8, and the slider shows 2
        // decimals.
        display->SetDecimals(std::max(1, int(std::ceil(std::log10(1.0 / step) + 1.0))));
        display->SetSingleStep(step);
    }
    // Set only after the new range, so that the angle is not held to the limits of the previous
    // pattern.
    display->SetValue(_DisplayAngleOfBeam(m_displayBeamIndex));
}

// Shows or hides the rows together; the beam width also needs a model that lets it be chosen.
void VexaControlsPanel::_SetVexaRowsVisible(bool visible, bool beamWidthSelectable)
{
    // The list type is spelled out because the widgets are of different classes, and a plain
    // braced list could not deduce a common one.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->scanningLabel, ui->scanningCheckBox, ui->beamsLabel, ui->beamsDoubleSlider, ui->directionLabel,
             ui->directionDoubleSlider, ui->openingAngleLabel, ui->openingAngleDoubleSlider, ui->displayAllLabel,
             ui->displayAllCheckBox, ui->displayBeamLabel, ui->displayAngleDoubleSlider})
        w->setVisible(visible);
    ui->beamWidthLabel->setVisible(visible && beamWidthSelectable);
    ui->beamWidthComboBox->setVisible(visible && beamWidthSelectable);
    // A refresh comes through here too, so the display angle is enabled again only if display-all
    // is unchecked.
    _SetDisplayAngleEnabled(visible && !ui->displayAllCheckBox->isChecked());
}

void VexaControlsPanel::_SetDisplayAngleEnabled(bool enabled)
{
    ui->displayBeamLabel->setEnabled(enabled);
    ui->displayAngleDoubleSlider->setEnabled(enabled);
}

// Reads the pattern from the sliders, so they must be filled before this is called. The index is
// used as given and not limited to the number of steps.
double VexaControlsPanel::_DisplayAngleOfBeam(int index) const
{
    const int steps = ui->beamsDoubleSlider->GetIntValue();
    const double direction = ui->directionDoubleSlider->GetValue();
    const double opening = ui->openingAngleDoubleSlider->GetValue();
    if (steps <= 1)
        return direction;
    // With 21 steps, a direction of 10 and an opening of 20, index 0 gives 0 degrees, index 10
    // gives 10 and index 20 gives 20.
    return opening * (double(index) / double(steps - 1) - 0.5) + direction;
}

// Switching on sends a complete pattern, and no separate start call is made; switching off saves
// the pattern and then stops.
void VexaControlsPanel::_OnVexaScanningChanged(bool on)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    const double sector = tx->GetTXState().modelOptionValue;
    if (on) {
        // Nothing has been saved before the first switch-off, so the default pattern of 20 steps
        // over 20 degrees straight ahead is used. It is limited to the sector as read now, which
        // may differ from the one at the time of saving.
        if (!m_scanSettings)
            m_scanSettings = std::make_unique<VexaScanSettings>();
        *m_scanSettings = WithinModule(*m_scanSettings, sector);
        tx->SetVexaBeamNumber(m_scanSettings->steps);
        tx->SetVexaDirection(m_scanSettings->direction);
        tx->SetVexaOpeningAngle(m_scanSettings->openingAngle);
        tx->SetVexaDisplayAngle(m_scanSettings->displayAngle);
        return;
    }
    // The pattern is taken from the sliders and stored before the stop is sent, so a refresh
    // caused by the stop cannot change what is saved.
    auto shown = std::make_unique<VexaScanSettings>();
    shown->steps = ui->beamsDoubleSlider->GetIntValue();
    shown->direction = float(ui->directionDoubleSlider->GetValue());
    shown->openingAngle = float(ui->openingAngleDoubleSlider->GetValue());
    shown->displayAngle = ui->displayAngleDoubleSlider->GetValue();
    *shown = WithinModule(*shown, sector);
    m_scanSettings = std::move(shown);
    tx->StopVexaScanning();
}

void VexaControlsPanel::_OnVexaBeamsChanged(int steps)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetVexaBeamNumber(steps);
}

void VexaControlsPanel::_OnVexaDirectionChanged(double degrees)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetVexaDirection(degrees);
}

void VexaControlsPanel::_OnVexaOpeningAngleChanged(double degrees)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetVexaOpeningAngle(degrees);
}

// The display angle has a meaning only when a single angle is shown, so its row is enabled as the
// opposite of this box. Without a transmit part the row stays as it is.
void VexaControlsPanel::_OnVexaDisplayAllChanged(bool all)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    tx->SetVexaDisplayAllAngles(all);
    _SetDisplayAngleEnabled(!all);
}

void VexaControlsPanel::_OnVexaDisplayAngleChanged(double degrees)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetVexaDisplayAngle(degrees);
}

// An index below 0 is an empty selection and carries no code to send.
void VexaControlsPanel::_OnBeamWidthChanged(int index)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx || index < 0)
        return;
    tx->SetTxAperture(static_cast<ApertureWidth>(ui->beamWidthComboBox->itemData(index).toInt()));
}

}  // namespace zelk_gui_facade

#include "moc_VexaControlsPanel.cpp"
