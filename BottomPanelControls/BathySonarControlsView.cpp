/*
 * Links the widgets of the two bathymetric forms to the selected facade in both directions. Clicks
 * and slider moves become calls on the facade, and its change signals lead to _RefreshBathyState,
 * _RefreshOptions or the pointer read-out, which read the current state back and write it into the
 * widgets. The facade is held weakly and locked for each use, so the handlers do nothing once it
 * is gone. Slider units differ from facade units: brightness is shown in dB and contrast in
 * percent, while the facade takes linear factors for both.
 */
#include "BottomPanelControls/BathySonarControlsView.h"

#include "BottomPanelControls/BathySonarControlsViewForms.h"
#include "BottomPanelControls/BarConversions.h"
#include "BottomPanelControls/FormHelpers.h"
#include "CustomControls/FlowLayout.h"
#include "RecordedSession/RecordingInfo.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruInterfaces.h"

#include <QSignalBlocker>

#include <cmath>

namespace zelk_gui_facade {

// The forms must be set up before anything else touches m_left or m_right, because their widget
// pointers are null until setupUi has run. No facade is bound yet, so whatever the first slider
// values set off ends at the failed lock in the handlers.
BathySonarControlsView::BathySonarControlsView(QWidget* parent)
    : QWidget(parent), m_left(new Ui::BathySonarControlsViewLeft), m_right(new Ui::BathySonarControlsViewRight)
{
    auto* leftWidget = new QWidget(this);
    auto* rightWidget = new QWidget(this);
    m_left->setupUi(leftWidget);
    m_right->setupUi(rightWidget);

    m_right->pColorMapComboBox->hide();
    m_right->pColorMapLabel->hide();
    m_right->GammaCorrectionControl->hide();
    // Comes before the first values are set, because it also gives the sliders their ranges.
    _ConnectControls();
    // The controls stay disabled until the first full refresh reads controlsEnabled from a facade.
    _SetControlsEnabled(false);
    m_left->ContrastControl->SetValue(100.0);
    m_left->BrightnessControl->SetValue(0.0);
    m_left->pINSSettingsToggleButton->hide();

    auto* flow = new FlowLayout(0, -1, -1);
    setLayout(flow);
    flow->addWidget(leftWidget);
    flow->addWidget(rightWidget);
    for (QWidget* w : {static_cast<QWidget*>(this), leftWidget, rightWidget})
        w->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

// Defined here, where the form classes are complete: the header only declares them, and the
// unique_ptr members need the full types to delete them.
BathySonarControlsView::~BathySonarControlsView() = default;

// Takes the place of the minimum the layout would report, so a parent layout may make the bar
// smaller than its controls ask for.
QSize BathySonarControlsView::minimumSizeHint() const { return QSize(0, 0); }

void BathySonarControlsView::_ConnectControls()
{
    Ui::BathySonarControlsViewLeft& l = *m_left;
    Ui::BathySonarControlsViewRight& r = *m_right;
    connect(l.pTimeTraceToggleButton, &QPushButton::clicked, this, &BathySonarControlsView::_ToggleTimeTrace);
    connect(l.pSettingsToggleButton, &QPushButton::clicked, this, &BathySonarControlsView::_ToggleSettings);
    connect(l.pINSSettingsToggleButton, &QPushButton::clicked, this, &BathySonarControlsView::_ToggleINSSettings);
    connect(l.pPredefinedSettingsButton, &QPushButton::clicked, this,
            &BathySonarControlsView::_TogglePredefinedSettings);
    connect(l.pHelpButton, &QPushButton::clicked, this, &BathySonarControlsView::_OpenUserManualClicked);
    connect(l.pPlayButton, &QPushButton::clicked, this, &BathySonarControlsView::_StartStopClicked);
    connect(l.pRecordButton, &QPushButton::clicked, this, &BathySonarControlsView::_RecordClicked);
    connect(l.sideScanLength, &EditableDoubleSlider::AlwaysValueChanged, this,
            &BathySonarControlsView::_SideScanLengthChanged);
    // The value the signal carries is not used further on: the handler reads both sliders again,
    // as it does for contrast.
    connect(l.BrightnessControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            [this](double v) { _BrightnessChanged(float(v)); });
    connect(l.ContrastControl, &EditableDoubleSlider::ValueChanged, this,
            [this](double v) { _ContrastChanged(float(v)); });
    connect(r.graphicalZoomPushButton, &QPushButton::clicked, this,
            &BathySonarControlsView::_GraphicalZoomButtonPressed);
    connect(r.pLinkButton, &QPushButton::clicked, this, &BathySonarControlsView::_LinkClicked);

    // Recording becomes available in _RefreshBathyState, once the facade reports that it is
    // playing.
    l.pRecordButton->setEnabled(false);
    l.pPredefinedSettingsButton->hide();

    l.sideScanLength->SetIdentifier(QStringLiteral("SideScanLength"));
    l.sideScanLength->SetName(tr("Side Scan Length"));
    l.sideScanLength->SetUnit(QStringLiteral(" s"));
    l.sideScanLength->SetRange(10.0, 100.0);
    l.sideScanLength->SetInputMethod(true);

    l.BrightnessControl->SetIdentifier(QStringLiteral("BathyBrightness"));
    l.BrightnessControl->SetName(tr("Brightness"));
    l.BrightnessControl->SetUnit(QStringLiteral(" dB"));
    // In linear terms this runs from about 0.032 at -30 dB, through 1 at 0 dB, to 100000 at 100
    // dB.
    l.BrightnessControl->SetRange(-30.0, 100.0);
    l.BrightnessControl->SetInputMethod(false);
    l.BrightnessControl->SetValue(0.0);

    l.ContrastControl->SetIdentifier(QStringLiteral("BathyContrast"));
    l.ContrastControl->SetName(tr("Contrast"));
    l.ContrastControl->SetUnit(QStringLiteral(" %"));
    // Percent of the facade's contrast factor: 100 stands for 1.0 and 400 for 4.0.
    l.ContrastControl->SetRange(100.0, 400.0);
    l.ContrastControl->SetInputMethod(false);
    l.ContrastControl->SetValue(100.0);
    l.ContrastControl->hide();
}

// May be called again to bind another facade, or with null to unbind. The old connections go
// first, so a former facade can no longer redraw the bar; disconnecting a connection that was
// never made does no harm.
void BathySonarControlsView::SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru)
{
    disconnect(m_bathyConnection);
    disconnect(m_optionsConnection);
    m_veduru.reset();
    if (!veduru)
        return;
    const std::shared_ptr<SelectedBathyVeduru> bathy = veduru->GetBathy();
    // Stored before the null check, which leaves m_veduru empty when there is no bathymetric
    // facade; the handlers then return early.
    m_veduru = bathy;
    if (!bathy)
        return;
    // The connection does not keep the facade alive: Qt drops it when the facade or this bar is
    // destroyed.
    m_bathyConnection = connect(bathy.get(), &IVeduruSignals::BathyChanged, this, &BathySonarControlsView::_OnBathyChanged);
    m_optionsConnection =
        connect(bathy.get(), &IVeduruSignals::OptionsChanged, this, &BathySonarControlsView::_OnOptionsChanged);
}

// One hint can carry several flags, so both are tested; the full refresh runs before the pointer
// text is renewed.
void BathySonarControlsView::_OnBathyChanged(BathyHint hint)
{
    if (hint.Has(BathyHint::AllChanged))
        _RefreshBathyState();
    if (hint.Has(BathyHint::CursorChanged)) {
        const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock();
        if (!bathy)
            return;
        // The hint tells that the cursor moved but not where to, so the position is fetched from
        // the display settings.
        const CursorInfo cursor = bathy->GetDisplaySettings().cursor;
        _NewMouseHoverOverSonarImageCoords(cursor.x, cursor.y, cursor.bearing, cursor.beamIndex);
    }
}

void BathySonarControlsView::_OnOptionsChanged(OptionsHint hint)
{
    if (hint.Has(OptionsHint::AllChanged))
        _RefreshOptions();
}

// Covers the controls that share the one controlsEnabled flag. Recording, time trace and side-scan
// length depend on other parts of the state and are handled in _RefreshBathyState.
void BathySonarControlsView::_SetControlsEnabled(bool enabled)
{
    m_left->pPlayButton->setEnabled(enabled);
    m_left->BrightnessControl->setEnabled(enabled);
    m_left->ContrastControl->setEnabled(enabled);
    m_right->graphicalZoomPushButton->setEnabled(enabled);
}

// Takes one copy of the state and writes the widgets from it, so they agree with each other even
// if the facade changes meanwhile.
void BathySonarControlsView::_RefreshBathyState()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock();
    if (!bathy)
        return;
    const BathyState state = bathy->GetBathyState();
    Ui::BathySonarControlsViewLeft& l = *m_left;
    Ui::BathySonarControlsViewRight& r = *m_right;

    _SetControlsEnabled(state.controlsEnabled);
    {
        const QSignalBlocker blocker(r.pLinkButton);
        r.pLinkButton->hide();
    }
    {
        const QSignalBlocker blocker(l.pPlayButton);
        l.pPlayButton->setChecked(state.playing);
        // The play button is locked while recording runs, so the user has to end the recording
        // before stopping the data from here.
        l.pPlayButton->setEnabled(!state.recording);
        l.pPlayButton->setIcon(QIcon(state.playing ? QStringLiteral(":media-playback-stop.png")
                                                   : QStringLiteral(":media-playback-start.png")));
        l.pPlayButton->setToolTip(state.playing ? tr("Stop aquiring sonar data")
                                                : tr("Start aquiring sonar data and display it"));
    }
    {
        const QSignalBlocker blocker(l.pRecordButton);
        // Recording needs running data: the button can be used only while the facade is playing.
        l.pRecordButton->setEnabled(state.playing);
        l.pRecordButton->setChecked(state.recording);
    }
    // Without a sonar the factor is 0, whose logarithm is no value: the (then disabled)
    // control keeps what it shows.
    if (state.brightness > 0.0)
        l.BrightnessControl->SetValue(bars::FactorToDecibel(state.brightness));
    // The factor goes back to percent: 1.5 is shown as 150, the reverse of the division in
    // _BrightnessContrastChanged.
    l.ContrastControl->SetValue(100.0 * state.contrast);
    l.sideScanLength->SetValue(state.sidescanLength);
    // The length can be changed only while the side scan is displayed, though its value is shown
    // either way.
    l.sideScanLength->setEnabled(state.displaySidescan);
    bars::SetCheckedSilently(r.graphicalZoomPushButton, state.graphicalZoom);

    const std::shared_ptr<const GUIProtege> protege = bathy->GetProtege();
    bars::SetCheckedSilently(l.pSettingsToggleButton, protege->showSettingsDock);
    bars::SetCheckedSilently(l.pINSSettingsToggleButton, protege->systemStateFlag);
    {
        const QSignalBlocker blocker(l.pTimeTraceToggleButton);
        l.pTimeTraceToggleButton->setChecked(protege->showTimeTraceDock);
        // The time trace can be toggled only while water column data is streaming; its checked
        // state still follows the dock.
        l.pTimeTraceToggleButton->setEnabled(state.waterColumnStreaming);
    }
}

void BathySonarControlsView::_RefreshOptions()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock();
    if (!bathy)
        return;
    const bool metric = bathy->GetOptions().metric;
    // Must be compared before SetUnitSystem stores the new system, or no change would ever be seen
    // and the read-out would keep its old units.
    const bool changed = metric != IsMetric();
    SetUnitSystem(metric);
    // The read-out in the new units at once, not at the pointer's next move.
    if (changed && m_pointer)
        m_right->mousePositionLabel->setText(bars::BathyPointerText(m_pointer->first, m_pointer->second, metric));
}

void BathySonarControlsView::_OpenUserManualClicked() { bars::OpenUserManual(this); }

// The argument is the state the button has already taken by the click. Its icon and tool tip wait
// for the refresh that follows the facade's change signal.
void BathySonarControlsView::_StartStopClicked(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->SetPlaying(checked);
}

void BathySonarControlsView::_RecordClicked(bool checked)
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock();
    if (!bathy)
        return;
    // A click has switched the button before this slot runs. If the facade answers false, the
    // button is switched back: a refused start leaves it unchecked again, and a refused stop
    // leaves it checked.
    if (!bathy->SetRecording(checked, RecordingInfo())) {
        const QSignalBlocker blocker(m_left->pRecordButton);
        m_left->pRecordButton->toggle();
    }
}

void BathySonarControlsView::_SetLinkToolTip(bool checked)
{
    m_right->pLinkButton->setToolTip(checked ? tr("Unlink the sonars") : tr("Link the sonars"));
}

// Linking has no meaning for a bathymetric head: only the tool tip follows the button.
void BathySonarControlsView::_LinkClicked(bool checked) { _SetLinkToolTip(checked); }

void BathySonarControlsView::_GainChanged(int) {}

// The length is in seconds and goes to the facade as it is, with no conversion.
void BathySonarControlsView::_SideScanLengthChanged(double length)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->SetSideScanLength(length);
}

void BathySonarControlsView::_BrightnessChanged(float) { _BrightnessContrastChanged(); }

void BathySonarControlsView::_ContrastChanged(float) { _BrightnessContrastChanged(); }

void BathySonarControlsView::_ToggleTimeTrace(bool show)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->EnableTimeTrace(show);
}

void BathySonarControlsView::_ToggleSettings(bool show)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->SetDisplayOption(show);
}

void BathySonarControlsView::_TogglePredefinedSettings(bool) {}

void BathySonarControlsView::_ToggleINSSettings(bool show)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->SetStateFlag683(show);
}

// A bathymetric head has no acoustic zoom.
void BathySonarControlsView::_ZoomButtonPressed(bool) {}

void BathySonarControlsView::_GraphicalZoomButtonPressed(bool checked)
{
    if (const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock())
        bathy->EnableGraphicalZoom(checked);
}

// The facade takes brightness and contrast in one call, so a move of either slider sends both
// current values. With 20 dB and 150 % it sends 10.0 and 1.5.
void BathySonarControlsView::_BrightnessContrastChanged()
{
    const std::shared_ptr<SelectedBathyVeduru> bathy = m_veduru.lock();
    if (!bathy)
        return;
    const double gain = bars::DecibelToFactor(m_left->BrightnessControl->GetValue());
    const double contrast = m_left->ContrastControl->GetValue() / 100.0;
    bathy->SetBrightnessContrast(gain, contrast);
}

// Bearing and beam are ignored, as BathyPointerText works out its angle from the position alone.
// The position is kept so that _RefreshOptions can write the text again in other units.
void BathySonarControlsView::_NewMouseHoverOverSonarImageCoords(double xScanMeters, double yScanMeters, double,
                                                                int)
{
    m_pointer = std::make_pair(xScanMeters, yScanMeters);
    m_right->mousePositionLabel->setText(bars::BathyPointerText(xScanMeters, yScanMeters, IsMetric()));
}

// A button that appears starts out as linked. Setting it checked from code does not emit clicked,
// so _LinkClicked does not run and the tool tip has to be set here.
void BathySonarControlsView::_ShowLinkButton(bool show)
{
    const QSignalBlocker blocker(m_right->pLinkButton);
    m_right->pLinkButton->setVisible(show);
    if (show) {
        m_right->pLinkButton->setChecked(true);
        _SetLinkToolTip(true);
    }
}

}  // namespace zelk_gui_facade

#include "moc_BathySonarControlsView.cpp"
