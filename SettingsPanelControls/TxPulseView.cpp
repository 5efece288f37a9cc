/*
 * Shows the transmit state in the form and turns the user's changes into setter calls on the
 * transmit part. A TXChanged signal leads to _UpdateFromState, which copies one TXState snapshot
 * into the controls with their signals blocked. In the other direction the _On... handlers lock
 * the weak pointer and do nothing once the transmit part is gone. The form is shared with a
 * VexaControlsPanel, which has its own connection to the same signal. SetVeduru must be called
 * before a change in the controls can reach the transmit part.
 */
#include "SettingsPanelControls/TxPulseView.h"

#include "SettingsPanelControls/TxPulseViewCreator.h"
#include "SettingsPanelControls/VexaControlsPanel.h"
#include "ui_TxPulseView.h"

#include "facade/api/BandMode.h"
#include "facade/api/TXVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>
#include <QStandardItemModel>

#include <vector>

namespace zelk_gui_facade {

namespace {

// Microseconds. The slider gets this list at set-up, and again on a refresh together with the
// longest sweep time of the moment.
const std::vector<double> kBaseSweepTimes{30, 60, 100, 200, 300, 400, 500, 600};
const std::vector<int> kFixedPingRates{1, 2, 5, 10, 15, 20, 30, 50};

}  // namespace

// Builds the form, wires it, then picks the rows for the panel's list. No transmit part is bound
// yet, so handlers that fire during the set-up return without sending anything.
TxPulseView::TxPulseView(PanelItemGroup group, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ui(std::make_shared<Ui::TxPulseView>())
{
    // First of all, because this creates the widgets that the following calls reach through ui.
    ui->setupUi(this);
    _Setup();
    setEnabled(false);
    // The visibility choices follow _Setup, which shows the AUTO button; made earlier, the choice
    // for the playback list would be undone. The amplitude row is hidden here and shown again for
    // every list but the bathymetric one.
    _SetPulseAmplitudeVisible(false);
    _SetMatchFilterVisible(false);
    if (group != BathyPanelGroup)
        _SetPulseAmplitudeVisible(true);
    // A forward-looking head keeps AUTO: while automatic bandwidth is on, it is the only way back
    // to a band mode and a resolution of one's own.
    if (group == PlaybackPanelGroup)
        _SetAutoBandwidthVisible(false);
    // Last, since it configures and connects widgets of the same form, which must exist by then.
    m_vexa = std::make_unique<VexaControlsPanel>(ui);
}

// The Vexa part goes first, while the widgets it is connected to still exist; Qt deletes the child
// widgets later, in the base class destructor.
TxPulseView::~TxPulseView()
{
    m_vexa.reset();
    m_tx.reset();
}

// Binds the panel to another transmit part, or unbinds it when given null. Without a transmit part
// or a signal emitter no connection is made, and the controls keep what they last showed.
void TxPulseView::SetVeduru(const std::shared_ptr<ITXVeduru>& veduru)
{
    // The old connection goes before the new one is made; otherwise a second call would leave the
    // panel refreshing on the signals of both transmit parts. Disconnecting the empty connection
    // of the first call does nothing.
    disconnect(m_txConnection);
    std::shared_ptr<TXVeduru> tx = veduru ? veduru->GetTX() : nullptr;
    m_tx = tx;
    if (tx && tx->signalEmitter)
        m_txConnection = connect(tx->signalEmitter, &IVeduruSignals::TXChanged, this, [this](TXHint hint) {
            if (hint.Has(TXHint::AllChanged))
                _UpdateFromState();
        });
    // The Vexa rows are bound to the same facade, so both halves of the form follow one transmit
    // part.
    m_vexa->SetVeduru(veduru);
}

// Sets the fixed properties of the controls and connects each to its handler. Limits that depend
// on the sonar, such as the longest sweep time and the range of the resolution, are set on a
// refresh.
void TxPulseView::_Setup()
{
    connect(ui->frequencyControl, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TxPulseView::_OnFrequencyChanged);
    connect(ui->msbFrequencyControl, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TxPulseView::_OnMsbFrequencyChanged);

    EditableDoubleSlider* bandwidth = ui->bandwidthControl;
    bandwidth->SetIdentifier(QStringLiteral("TxP_BW"));
    bandwidth->SetName(QString());
    bandwidth->SetUnit(QStringLiteral("kHz"));
    bandwidth->SetDecimals(1);
    bandwidth->SetRange(-80, 80);
    bandwidth->SetSingleStep(1);
    bandwidth->SetAllowedValues({0, 5, 10, 15, 20, 30, 40, 50, 65, 80});
    connect(bandwidth, &EditableDoubleSlider::ValueChanged, this, &TxPulseView::_OnBandwithChanged);

    EditableDoubleSlider* sweepTime = ui->sweepTimeControl;
    sweepTime->SetIdentifier(QStringLiteral("TxP_SweepT"));
    sweepTime->SetName(QString());
    sweepTime->SetUnit(QStringLiteral("µs"));
    sweepTime->SetDecimals(1);
    sweepTime->SetRange(0.1, 600);
    sweepTime->SetSingleStep(1);
    sweepTime->SetAllowedValues(kBaseSweepTimes);
    connect(sweepTime, &EditableDoubleSlider::ValueChanged, this, &TxPulseView::_OnSweepTimeChanged);

    connect(ui->autoBandwidth, &QPushButton::toggled, this, &TxPulseView::_OnEnableAutoBandwidth);
    ui->autoBandwidth->show();
    // The band mode list and the resolution slider below share one handler, which reads both
    // controls, so the value carried by either signal is dropped.
    connect(ui->wideBandControl, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { _OnBandModeChanged(); });

    EditableDoubleSlider* resolution = ui->resolutionSlider;
    resolution->SetInputMethod(false);
    resolution->SetDecimals(1);
    resolution->SetUnit(QStringLiteral("cm"));
    connect(resolution, &EditableDoubleSlider::ValueChanged, this, [this](double) { _OnBandModeChanged(); });

    MenuPushButton* pingRate = ui->pingRateControl;
    pingRate->SetFixedValues(kFixedPingRates);
    pingRate->SetCustomMinimum(1);
    pingRate->SetCustomMaximum(100);
    pingRate->BuildMenu();
    connect(pingRate, &MenuPushButton::Selected, this, &TxPulseView::_OnPingRateSelectionChanged);

    connect(ui->enableMFCheckBox, &QCheckBox::toggled, this, &TxPulseView::_OnEnableMatchFilter);

    EditableDoubleSlider* amplitude = ui->pulseAmplitudeControl;
    amplitude->SetIdentifier(QStringLiteral("TxP_PulseAmp"));
    amplitude->SetName(QString());
    amplitude->SetUnit(QString());
    amplitude->SetDecimals(0);
    amplitude->SetRange(0, 15);
    connect(amplitude, &EditableDoubleSlider::IntValueChanged, this, &TxPulseView::_OnPulseAmplitudeChanged);
}

// Shows one snapshot of the transmit state. Controls are filled under a QSignalBlocker, since a
// reported change would run the handlers and send the state just read back to the facade. Ranges
// and lists are set before the value or entry that must fit in them.
void TxPulseView::_UpdateFromState()
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    const TXState s = tx->GetTXState();

    // This acts on the whole panel: in Qt a child stays disabled while its parent is, whatever the
    // calls below set for single controls.
    setEnabled(s.enabled);
    _ApplyControlEnables(s.controlEnables);
    _ShowManualBandwidth(s.manualPulseAllowed);

    // Mode 0 means a single frequency. Any other value swaps the frequency box for the list of
    // multi-frequency presets, and also disables AUTO, the manual pulse controls and the
    // amplitude.
    const bool single = s.msbMode == 0;
    {
        // Both boxes are blocked for the whole block, because clearing and refilling a combo box
        // changes its current index several times.
        const QSignalBlocker frequencyBlocker(ui->frequencyControl);
        const QSignalBlocker msbBlocker(ui->msbFrequencyControl);
        ui->frequencyControl->setVisible(single);
        ui->msbFrequencyControl->setVisible(!single);
        if (single) {
            FrequencyComboBox* frequency = ui->frequencyControl;
            frequency->SetFrequencies(s.frequencyPresets, s.frequencyLimits);
            // The entries are matched by the text of their frequency, so the number is turned into
            // a string for the search.
            const int index = frequency->findData(QString::number(s.requestedFrequency), Qt::UserRole,
                                                  Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (index >= 0) {
                frequency->setCurrentIndex(index);
            } else {
                // A frequency outside the presets has no entry. The index is cleared first because
                // changing it rewrites the edit text, which would wipe out the text set on the
                // next line.
                frequency->setCurrentIndex(-1);
                frequency->setEditText(FormatFrequency(QString::number(s.requestedFrequency)));
            }
        } else {
            QComboBox* msb = ui->msbFrequencyControl;
            // Rebuilt on each refresh, as the presets come with the state; the mode stored as item
            // data is what _OnMsbFrequencyChanged sends later.
            msb->clear();
            for (const auto& [text, mode] : s.msbModes)
                msb->addItem(text, mode);
            // Mode 1 is a custom set-up and gets an entry of its own. Any other mode is looked up
            // by its data, and one that is not in the list leaves no entry current.
            if (s.msbMode == 1)
                _AddCustomMsbEntry(QStringLiteral("Custom"));
            else
                msb->setCurrentIndex(msb->findData(s.msbMode));
        }
    }

    {
        const QSignalBlocker blocker(ui->autoBandwidth);
        ui->autoBandwidth->setChecked(s.automaticBandwidth);
        ui->autoBandwidth->setEnabled(single);
    }
    // The pulse can be set by hand only with AUTO off and a single frequency; with AUTO on, or
    // with any preset, the four controls below are disabled but still show their values.
    const bool manual = !s.automaticBandwidth && single;
    {
        EditableDoubleSlider* sweepTime = ui->sweepTimeControl;
        const QSignalBlocker blocker(sweepTime);
        sweepTime->setEnabled(manual);
        // The upper limit comes from the state and is set before the value, so that a longer sweep
        // time which has just become possible is not held to the old limit.
        sweepTime->SetRange(0.1, s.maxSweepTime);
        sweepTime->SetAllowedValues(kBaseSweepTimes, 200, s.maxSweepTime);
        sweepTime->SetValue(s.sweepTime);
    }
    {
        const QSignalBlocker blocker(ui->bandwidthControl);
        ui->bandwidthControl->setEnabled(manual);
        ui->bandwidthControl->SetValue(s.bandwidth);
    }
    {
        QComboBox* bands = ui->wideBandControl;
        const QSignalBlocker blocker(bands);
        bands->setEnabled(manual);
        // The available band modes come with the state, so the list is refilled each time and the
        // current type is found by its data, not by its position.
        bands->clear();
        for (int type : s.bandModes)
            bands->addItem(BandModeName(type), type);
        const int index = bands->findData(s.bandMode.GetType());
        if (index >= 0)
            bands->setCurrentIndex(index);
    }
    {
        EditableDoubleSlider* resolution = ui->resolutionSlider;
        const QSignalBlocker blocker(resolution);
        // The upper limit belongs to the band mode and changes with it, so it is set before the
        // resolution is shown.
        resolution->SetRange(0.9, s.bandMode.MaxResolution());
        resolution->SetValue(s.bandMode.GetResolution());
        resolution->setEnabled(manual);
    }
    {
        const QSignalBlocker blocker(ui->pingRateControl);
        // The rate is passed on only in fixed mode; in the other modes -1 takes its place.
        ui->pingRateControl->SetSelection(PingMode(s.pingMode), s.pingMode == PingModeFixed ? s.maxPingRate : -1.0,
                                          s.heldPingRate);
    }
    {
        const QSignalBlocker blocker(ui->enableMFCheckBox);
        ui->enableMFCheckBox->setChecked(s.matchFilter);
    }
    // SetValue reports nothing by itself.
    ui->pulseAmplitudeControl->SetValue(s.pulseAmplitude);
    ui->pulseAmplitudeControl->setEnabled(single);
}

// Applies the enabled state row by row, each control together with its label. Rows missing from
// the map keep their state, and unknown keys are skipped.
void TxPulseView::_ApplyControlEnables(std::map<int, bool> enables)
{
    for (const auto& [key, on] : enables) {
        switch (key) {
        case TXVeduru::FrequencyRow:
            ui->frequencyControl->setEnabled(on);
            ui->label->setEnabled(on);
            break;
        case TXVeduru::AutoBandwidthRow: ui->autoBandwidth->setEnabled(on); break;
        case TXVeduru::BandModeRow:
            ui->wideBandControl->setEnabled(on);
            ui->bandwidthlabel->setEnabled(on);
            break;
        case TXVeduru::ResolutionRow:
            ui->resolutionSlider->setEnabled(on);
            ui->sweeptimelabel->setEnabled(on);
            break;
        case TXVeduru::SweepTimeRow:
            ui->sweepTimeControl->setEnabled(on);
            // The same label serves the resolution row. The map is walked in ascending key order,
            // so when both rows are present the one with the higher key decides how the label
            // looks.
            ui->sweeptimelabel->setEnabled(on);
            break;
        case TXVeduru::BandwidthRow:
            ui->bandwidthControl->setEnabled(on);
            ui->bandwidthlabel->setEnabled(on);
            break;
        case TXVeduru::PingRateRow:
            ui->pingRateControl->setEnabled(on);
            ui->pingratelabel->setEnabled(on);
            break;
        case TXVeduru::MatchFilterRow:
            ui->enableMFCheckBox->setEnabled(on);
            ui->label_4->setEnabled(on);
            break;
        case TXVeduru::PulseAmplitudeRow:
            ui->pulseAmplitudeControl->setEnabled(on);
            ui->amplitudeLabel->setEnabled(on);
            break;
        default: break;
        }
    }
}

// Two pairs of controls share two labels. With true the form offers bandwidth and sweep time; with
// false it offers band mode and resolution in their place. The labels are renamed to match, so
// exactly one pair is shown.
void TxPulseView::_ShowManualBandwidth(bool manual)
{
    ui->bandwidthlabel->setText(manual ? QStringLiteral("Bandwidth") : QStringLiteral("Mode"));
    ui->sweeptimelabel->setText(manual ? QStringLiteral("Sweep Time") : QStringLiteral("Resolution"));
    ui->bandwidthControl->setVisible(manual);
    ui->sweepTimeControl->setVisible(manual);
    ui->wideBandControl->setVisible(!manual);
    ui->resolutionSlider->setVisible(!manual);
}

// Puts the text at the top of the preset list and makes it current. The entry carries no data,
// unlike the real presets. The caller must hold the signals of the box blocked, since both the
// insertion and the new index would otherwise be reported.
void TxPulseView::_AddCustomMsbEntry(const QString& text)
{
    QComboBox* msb = ui->msbFrequencyControl;
    msb->insertItem(0, text);
    // Shown as current, but never chosen: the facade refuses to set a custom set-up.
    if (auto* model = qobject_cast<QStandardItemModel*>(msb->model()))
        if (QStandardItem* item = model->item(0))
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
    msb->setCurrentIndex(0);
}

void TxPulseView::_SetAutoBandwidthVisible(bool visible) { ui->autoBandwidth->setVisible(visible); }

void TxPulseView::_SetMatchFilterVisible(bool visible)
{
    ui->enableMFCheckBox->setVisible(visible);
    ui->label_4->setVisible(visible);
}

void TxPulseView::_SetPulseAmplitudeVisible(bool visible)
{
    ui->amplitudeLabel->setVisible(visible);
    ui->pulseAmplitudeControl->setVisible(visible);
}

// The mode is sent before the rate, and the rate only for the fixed mode, where it has a meaning.
void TxPulseView::_OnPingRateSelectionChanged(PingMode mode, double rate)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    tx->SetPingMode(mode);
    if (mode == PingModeFixed)
        tx->SetPingRate(rate);
}

// An index below 0 means that no entry is current, which is not a choice to send.
void TxPulseView::_OnMsbFrequencyChanged(int index)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx || index < 0)
        return;
    const QVariant data = ui->msbFrequencyControl->itemData(index);
    // An entry without data counts as mode 0, the single frequency.
    tx->SetMsbMode(data.isValid() ? data.toInt() : 0);
}

void TxPulseView::_OnFrequencyChanged(int index)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    // No entry (a text that matches none) is no frequency to send.
    if (!tx || index < 0)
        return;
    // The item data holds the plain frequency, while the visible text is formatted for reading, so
    // the data is what gets converted.
    tx->SetFrequency(ui->frequencyControl->itemData(index, Qt::UserRole).toDouble());
}

void TxPulseView::_OnBandwithChanged(double value)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetBandwidth(value);
}

void TxPulseView::_OnSweepTimeChanged(double value)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetSweepTime(value);
}

// Runs for a new band mode and for a new resolution. Both are read from the controls and sent as
// one BandMode, so a change of one always carries the current value of the other. With no current
// entry there is no type to send.
void TxPulseView::_OnBandModeChanged()
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    const int index = ui->wideBandControl->currentIndex();
    if (!tx || index < 0)
        return;
    tx->SetBandMode(BandMode(ui->wideBandControl->itemData(index).toInt(), ui->resolutionSlider->GetValue()));
}

void TxPulseView::_OnEnableMatchFilter(bool on)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetMatchFilter(on);
}

void TxPulseView::_OnPulseAmplitudeChanged(int value)
{
    if (const std::shared_ptr<TXVeduru> tx = m_tx.lock())
        tx->SetPulseAmplitude(value);
}

// Runs for switching on and off alike. The transmit part is held by a shared pointer throughout,
// so it outlives both calls that may be made on it.
void TxPulseView::_OnEnableAutoBandwidth(bool on)
{
    const std::shared_ptr<TXVeduru> tx = m_tx.lock();
    if (!tx)
        return;
    // FM Long range by its type, wherever the list holds it; a change of entry sends that band
    // mode at once.
    const int longRange = ui->wideBandControl->findData(int(BandMode::FMLongRange));
    // The signals are left unblocked here, so a real change goes through _OnBandModeChanged before
    // the flag is sent. If the entry is already current, Qt reports nothing and only the flag goes
    // out.
    if (longRange >= 0)
        ui->wideBandControl->setCurrentIndex(longRange);
    tx->EnableAutomaticBandwidth(on);
}

// The panel has no parent, so the returned pointer is its only owner until the caller hands it on.
// With a null interface the panel is still made, but it stays disabled because no signal can
// refresh it.
std::unique_ptr<TxPulseView> CreateTxPulseView(PanelItemGroup group, const std::shared_ptr<ITXVeduru>& tx)
{
    auto panel = std::make_unique<TxPulseView>(group);
    panel->SetVeduru(tx);
    return panel;
}

}  // namespace zelk_gui_facade

#include "moc_TxPulseView.cpp"
