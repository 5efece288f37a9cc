/*
 * Shows the backscatter, water-column and TVG state of a sonar facade and sends the operator's
 * edits back to it. Facade signals start one of two refresh methods, which fill the widgets under
 * signal blockers so that the edit handlers stay silent. Edits take the opposite path: a widget
 * signal runs a handler, which locks the weakly held facade and calls a setter. Without a live
 * facade, edits and refreshes do nothing. Choosing a side-scan stream may first put a question to
 * the operator, and the facade is released while it is open.
 */
#include "SettingsPanelControls/BackscatterControls.h"
#include "SettingsPanelControls/TVGSliders.h"

#include "ui_BackscatterControls.h"

#include "Engine/Resolution.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"
#include "model/StateEnums.h"

#include <QSignalBlocker>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& BackscatterControlsLog() { return log4cpp::Category::getInstance("BackscatterControls"); }


// A wrapper with one fixed signature, because QMessageBox::warning is overloaded and its bare name
// could not be stored in a std::function. It blocks in its own event loop until the operator
// answers.
QMessageBox::StandardButton AskWithWarningBox(QWidget* parent, const QString& title, const QString& text,
                                              QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton)
{
    return QMessageBox::warning(parent, title, text, buttons, defaultButton);
}

// Lets the TVG calls of this panel go through the TVGVeduru interface of the same facade object.
TVGVeduru& TVGOf(SelectedBathyVeduru& bathy) { return bathy; }

}  // namespace

BackscatterControls::BackscatterControls(QWidget* parent)
    : QWidget(parent), ui(new Ui::BackscatterControls), m_askWarning(AskWithWarningBox)
{
    // Creates the widgets, so it has to come before _Setup, which connects and fills them.
    ui->setupUi(this);
    _Setup();
}

// Frees the form object held by raw pointer; the widgets are children of this panel and go with
// it.
BackscatterControls::~BackscatterControls() { delete ui; }

// Can be called again to switch facades or, with null, to unbind. The widgets keep what they show
// until the next signal of the new facade arrives.
void BackscatterControls::SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru)
{
    // Without this, a former facade that is still alive would go on triggering refreshes, and
    // binding the same one twice would refresh twice per signal.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    const std::shared_ptr<SelectedBathyVeduru> bathy = veduru ? veduru->GetBathy() : nullptr;
    m_bathy = bathy;
    if (!bathy)
        return;
    IVeduruSignals* emitter = bathy.get();
    m_connections.push_back(connect(emitter, &IVeduruSignals::TVGChanged, this, [this](TVGHint hint) {
        if (hint.Has(TVGHint::AllChanged))
            _UpdateFromTVGState();
    }));
    m_connections.push_back(connect(emitter, &IVeduruSignals::BathyChanged, this, [this](BathyHint hint) {
        if (hint.Has(BathyHint::AllChanged | BathyHint::S7kChanged))
            _UpdateFromBathyState();
    }));
}

void BackscatterControls::SetWarningQuestion(WarningQuestion question)
{
    // Falls back to the message box on an empty function, so m_askWarning is callable at any time.
    m_askWarning = question ? std::move(question) : WarningQuestion(AskWithWarningBox);
}

void BackscatterControls::_Setup()
{
    // The new check state is dropped here because _ApplyTVG reads the check box and both sliders
    // itself.
    connect(ui->useTvgDisplay, &QCheckBox::toggled, this, [this](bool) { _ApplyTVG(); });

    ConfigureTVGSliders(ui->staticGain, ui->spreadingSlider, ui->absorptionSlider);
    connect(ui->staticGain, &EditableDoubleSlider::AlwaysValueChanged, this, &BackscatterControls::_OnStaticGainChanged);
    connect(ui->spreadingSlider, &EditableDoubleSlider::AlwaysValueChanged, this, [this](double) { _ApplyTVG(); });
    connect(ui->absorptionSlider, &EditableDoubleSlider::AlwaysValueChanged, this, [this](double) { _ApplyTVG(); });

    connect(ui->streamModeComboBox, &CancellableComboBox::currentIndexChanged, this,
            &BackscatterControls::_StreamingModeChanged);
    connect(ui->viewBackscatterCheckBox, &QCheckBox::toggled, this, &BackscatterControls::_OnViewBackscatterToggled);
    // Counts upwards from Highest to Lowest. Each entry carries its ToIndex value as data, which
    // the refresh looks up and the activation handler turns back into a Resolution.
    for (int level = Resolution::Highest; level <= Resolution::Lowest; ++level) {
        const Resolution r(level);
        ui->wcResolutionComboBox->addItem(r.ToString(), r.ToIndex());
    }
    // QComboBox emits activated for a choice by the user only, not when code sets the index.
    connect(ui->wcResolutionComboBox, QOverload<int>::of(&QComboBox::activated), this,
            &BackscatterControls::_OnWaterColumnResolutionActivated);
    connect(ui->viewWcCheckBox, &QCheckBox::toggled, this, &BackscatterControls::_OnViewWaterColumnToggled);
    connect(ui->cropWCCheckBox, &QCheckBox::toggled, this, &BackscatterControls::_OnCropWaterColumnToggled);
    // Unlike activated, currentIndexChanged also fires when code clears or refills the list, so a
    // refresh has to block this box.
    connect(ui->msbDisplayedFreqComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BackscatterControls::_OnDisplayedDataChanged);
}

void BackscatterControls::_SetTVGRowsEnabled(bool enabled, bool valueRowsEnabled)
{
    // Qt keeps children of a disabled widget disabled, so the panel itself is enabled before its
    // rows.
    setEnabled(true);
    ui->label_3->setEnabled(enabled);
    ui->useTvgDisplay->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_5, ui->staticGain, ui->label, ui->spreadingSlider,
                                                      ui->label_2, ui->absorptionSlider})
        w->setEnabled(valueRowsEnabled);
}

void BackscatterControls::_SetBathyRowsEnabled(bool enabled, bool streamingRowsEnabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->label_8, ui->viewWcCheckBox, ui->cropWCCheckBox,
                                                      ui->label_9, ui->wcResolutionComboBox})
        w->setEnabled(enabled);
    for (QWidget* w : std::initializer_list<QWidget*>{ui->streamModeLabel, ui->streamModeComboBox, ui->label_7,
                                                      ui->viewBackscatterCheckBox})
        w->setEnabled(streamingRowsEnabled);
}

void BackscatterControls::_UpdateFromTVGState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const TVGSettings t = TVGOf(*bathy).GetTVGSettings();
    // The value rows stay usable while either display or data is on. With enabled true, display
    // false and data true, the check box is clear but the sliders can still be moved.
    _SetTVGRowsEnabled(t.enabled, t.enabled && (t.display || t.data));
    ui->absorptionSlider->SetRange(0, kMaximumAbsorption);
    // The blockers last to the end of the method. Without them, the first changed widget would run
    // _ApplyTVG and send its new value together with old values of the sliders not yet set.
    const QSignalBlocker b1(ui->useTvgDisplay);
    const QSignalBlocker b2(ui->spreadingSlider);
    const QSignalBlocker b3(ui->absorptionSlider);
    const QSignalBlocker b4(ui->staticGain);
    ui->useTvgDisplay->setChecked(t.display);
    ui->spreadingSlider->SetValue(t.spreading);
    ui->absorptionSlider->SetValue(t.absorption);
    ui->staticGain->SetValue(t.gain);
}

void BackscatterControls::_UpdateFromBathyState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    const BathyState b = bathy->GetBathyState();
    const bool connected = b.controlsEnabled;
    // Sets whole rows first; the block below then narrows the water-column check box alone.
    // Connected with s7kWaterColumnActive set, that box is disabled while the resolution list
    // beside it stays enabled.
    _SetBathyRowsEnabled(connected, connected && b.notSubtype6 && !b.s7kSidescanActive);
    {
        const QSignalBlocker blocker(ui->viewWcCheckBox);
        ui->viewWcCheckBox->setChecked(b.displayWaterColumn);
        // Disconnected, the box stays disabled with the rest of its row.
        ui->viewWcCheckBox->setEnabled(connected && b.standardType && !b.s7kWaterColumnActive);
    }
    {
        const QSignalBlocker blocker(ui->wcResolutionComboBox);
        // Matches by stored data, not by position. findData gives -1 for a resolution not in the
        // list, which leaves the box without a selection.
        ui->wcResolutionComboBox->setCurrentIndex(ui->wcResolutionComboBox->findData(b.resolution.ToIndex()));
    }
    {
        const QSignalBlocker blocker(ui->viewBackscatterCheckBox);
        ui->viewBackscatterCheckBox->setChecked(b.displaySidescan);
    }
    {
        // The list is rebuilt on each refresh, so an index taken earlier may afterwards stand for
        // another mode.
        const QSignalBlocker blocker(ui->streamModeComboBox);
        ui->streamModeComboBox->clear();
        for (const auto& [text, mode] : b.sidescanSources)
            ui->streamModeComboBox->addItem(text, mode);
    }
    // Must follow the refill, since it searches the new entries for the mode.
    _ShowStreamingMode(b.streamingMode);
    {
        const QSignalBlocker blocker(ui->cropWCCheckBox);
        ui->cropWCCheckBox->setChecked(b.negativeTestPointRange);
    }
    ui->msbDisplayedFreqLabel->setVisible(b.bandTextsValid);
    ui->msbDisplayedFreqComboBox->setVisible(b.bandTextsValid);
    if (b.bandTextsValid) {
        QComboBox* box = ui->msbDisplayedFreqComboBox;
        const QSignalBlocker blocker(box);
        box->clear();
        // Stays -1, meaning no selection, if no entry matches the displayed band.
        int current = -1;
        for (const auto& [text, band] : b.bandTexts) {
            // Taken before the entry is added, so the count equals its future index: a match on
            // the second entry sees one item and records 1. If several entries match, the last
            // wins.
            if (band == b.msbDisplayedData)
                current = box->count();
            box->addItem(text, QVariant::fromValue(MsbDisplayedFrequency(band)));
        }
        box->setCurrentIndex(current);
    }
}

void BackscatterControls::_ShowStreamingMode(int mode)
{
    CancellableComboBox* box = ui->streamModeComboBox;
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findData(mode));
}

// Sends the check state, spreading and absorption together, whichever of the three changed. The
// one check box supplies both leading flags of SetTVG.
void BackscatterControls::_ApplyTVG()
{
    const bool apply = ui->useTvgDisplay->isChecked();
    const double spreading = ui->spreadingSlider->GetValue();
    const double absorption = FromDisplayPerDistance(ui->absorptionSlider->GetValue());
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        TVGOf(*bathy).SetTVG(apply, apply, spreading, absorption);
}

// Gain has a setter of its own, so moving this slider leaves the other TVG values untouched.
void BackscatterControls::_OnStaticGainChanged(double)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        TVGOf(*bathy).SetGain(ui->staticGain->GetValue());
}

void BackscatterControls::_StreamingModeChanged(int index)
{
    std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock();
    if (!bathy)
        return;
    CancellableComboBox* box = ui->streamModeComboBox;
    // Read before the question is asked: the mode sent at the end is then the one the operator
    // confirmed, even if the list is refilled meanwhile.
    const int mode = box->itemData(index).toInt();
    if (mode == SideScanStreaming && bathy->GetBathyState().sonarType.GetFlag()) {
        const QString text = QStringLiteral("The selected ") + ui->streamModeLabel->text() +
                             QStringLiteral(" does NOT collect snippets. It will not be possible to process the "
                                            "resulting data for MSB in certain software. \nAre you sure you want "
                                            "to select ") +
                             box->itemText(index) + QStringLiteral(" mode?");
        // The question runs an event loop: the facade is not held across it, and a refresh
        // meanwhile may refill the list.
        bathy.reset();
        const QMessageBox::StandardButton answer = m_askWarning(
            this, QStringLiteral("Warning"), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // Locked again because the facade may have gone while the question was open; the result is
        // null in that case.
        bathy = m_bathy.lock();
        // Anything but Yes counts as a refusal, and no mode is sent.
        if (answer != QMessageBox::Yes) {
            BackscatterControlsLog().info("zelk_gui_facade::BackscatterControls::_StreamingModeChanged: User does not want to proceed.");
            box->CancelSelection();
            // The recorded index may name another entry after a refill: show the mode in force.
            if (bathy)
                _ShowStreamingMode(bathy->GetBathyState().streamingMode);
            return;
        }
        if (!bathy)
            return;
    }
    // Reached at once for modes that need no question, otherwise only after a Yes with the facade
    // still alive.
    bathy->SetStreamingMode(StreamingMode(mode));
}

void BackscatterControls::_OnViewBackscatterToggled(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetDisplaySideScan(checked);
}

void BackscatterControls::_OnViewWaterColumnToggled(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetDisplayWaterColumn(checked);
}

void BackscatterControls::_OnWaterColumnResolutionActivated(int index)
{
    // Turns the entry's stored index back into a Resolution, the reverse of what _Setup stored.
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetResolution(Resolution::FromIndex(ui->wcResolutionComboBox->itemData(index).toInt()));
}

void BackscatterControls::_OnCropWaterColumnToggled(bool)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetFollowBDA(ui->cropWCCheckBox->isChecked());
}

void BackscatterControls::_OnDisplayedDataChanged(int index)
{
    // An index of -1 yields an invalid QVariant, which cannot be converted, so the band falls back
    // to MsbSignal0.
    const QVariant data = ui->msbDisplayedFreqComboBox->itemData(index);
    const MsbDisplayedFrequency band =
        data.canConvert<MsbDisplayedFrequency>() ? data.value<MsbDisplayedFrequency>() : MsbSignal0;
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_bathy.lock())
        bathy->SetMsbDisplayedData(band);
}

}  // namespace zelk_gui_facade

#include "moc_BackscatterControls.cpp"
