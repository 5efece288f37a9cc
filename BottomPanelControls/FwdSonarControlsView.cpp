/*
 * Turns clicks and slider moves on the bar into calls on the selected facade, and the facade's
 * change signals back into what the controls show. The handlers that send a request lock the weak
 * m_veduru for that one call, so with no facade bound, or after it has died, the input has no
 * effect. In the other direction a hint picks the refresh, which reads the current state from the
 * facade. The constructor builds and wires both forms; SetVeduru has to follow before anything
 * reaches a sonar.
 */
#include "BottomPanelControls/FwdSonarControlsView.h"

#include "BottomPanelControls/BarConversions.h"
#include "BottomPanelControls/FormHelpers.h"
#include "BottomPanelControls/FwdSonarControlsViewForms.h"
#include "CustomControls/FlowLayout.h"
#include "Tags/FrameTagDialog.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruInterfaces.h"
#include "services/FilePath.h"

#include <QSignalBlocker>

#include <cmath>

namespace zelk_gui_facade {

// The bar is two forms in two child widgets, so the flow layout can move the right half as a whole
// under the left one when the width runs short. setupUi comes first because _ConnectControls uses
// the controls it creates.
FwdSonarControlsView::FwdSonarControlsView(QWidget* parent)
    : QWidget(parent), m_left(new Ui::FwdSonarControlsViewLeft), m_right(new Ui::FwdSonarControlsViewRight)
{
    auto* leftWidget = new QWidget(this);
    auto* rightWidget = new QWidget(this);
    m_left->setupUi(leftWidget);
    m_right->setupUi(rightWidget);

    _ConnectControls();
    _SetControlsEnabled(false);

    auto* flow = new FlowLayout(0, -1, -1);
    setLayout(flow);
    flow->addWidget(leftWidget);
    flow->addWidget(rightWidget);
    for (QWidget* w : {static_cast<QWidget*>(this), leftWidget, rightWidget})
        w->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    m_left->pINSSettingsToggleButton->hide();
    // The bar has no presets to open: its "P" stays hidden, as on the bathymetric bar.
    m_left->pPredefinedSettingsButton->hide();
}

// Defaulted here and not in the header, where the forms and the tag launcher are only declared:
// unique_ptr needs the complete types to delete them.
FwdSonarControlsView::~FwdSonarControlsView() = default;

void FwdSonarControlsView::_ConnectControls()
{
    Ui::FwdSonarControlsViewLeft& l = *m_left;
    Ui::FwdSonarControlsViewRight& r = *m_right;
    // The buttons are followed by clicked, which Qt emits for a click but not for setChecked, and
    // which carries the state after the click. A redraw that changes a check state therefore can't
    // come back as a request.
    connect(l.pTimeTraceToggleButton, &QPushButton::clicked, this, &FwdSonarControlsView::_ToggleTimeTrace);
    connect(l.pSettingsToggleButton, &QPushButton::clicked, this, &FwdSonarControlsView::_ToggleSettings);
    connect(l.pINSSettingsToggleButton, &QPushButton::clicked, this, &FwdSonarControlsView::_ToggleINSSettings);
    connect(l.pPredefinedSettingsButton, &QPushButton::clicked, this,
            &FwdSonarControlsView::_TogglePredefinedSettings);
    connect(l.pHelpButton, &QPushButton::clicked, this, &FwdSonarControlsView::_OpenUserManualClicked);
    connect(l.pPlayButton, &QPushButton::clicked, this, &FwdSonarControlsView::_StartStopClicked);
    connect(l.pRecordButton, &QPushButton::clicked, this, &FwdSonarControlsView::_RecordClicked);
    connect(l.pTagButton, &QPushButton::clicked, this, &FwdSonarControlsView::_InsertTagClicked);
    connect(l.BrightnessControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            &FwdSonarControlsView::_BrightnessChanged);
    connect(l.ContrastControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            &FwdSonarControlsView::_ContrastChanged);
    connect(l.GammaCorrectionControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            &FwdSonarControlsView::_GammaCorrectionChanged);
    connect(r.pMedianFilterControl, &EditableDoubleSlider::AlwaysValueChanged, this,
            &FwdSonarControlsView::_MedianFilterChanged);
    connect(r.pAcousticZoomToggleButton, &QPushButton::clicked, this, &FwdSonarControlsView::_ZoomButtonPressed);
    connect(r.pGraphicalZoomToggleButton, &QPushButton::clicked, this,
            &FwdSonarControlsView::_GraphicalZoomButtonPressed);

    l.BrightnessControl->SetIdentifier(QStringLiteral("FwdBrightness"));
    l.BrightnessControl->SetName(tr("Brightness"));
    l.BrightnessControl->SetUnit(QStringLiteral(" dB"));
    l.BrightnessControl->SetRange(-30.0, 100.0);
    l.BrightnessControl->SetInputMethod(false);

    l.ContrastControl->SetIdentifier(QStringLiteral("FwdContrast"));
    l.ContrastControl->SetName(tr("Contrast"));
    l.ContrastControl->SetUnit(QStringLiteral(" %"));
    // Percent of the facade's factor: 100 to 400 here is 1.0 to 4.0 there. Though hidden, the
    // slider still supplies the contrast that goes out with each brightness change.
    l.ContrastControl->SetRange(100.0, 400.0);
    l.ContrastControl->SetInputMethod(false);
    l.ContrastControl->hide();

    l.GammaCorrectionControl->SetIdentifier(QStringLiteral("FwdGamma"));
    l.GammaCorrectionControl->SetName(tr("Gamma Correction"));
    l.GammaCorrectionControl->SetDecimals(2);
    l.GammaCorrectionControl->SetSingleStep(0.05);
    l.GammaCorrectionControl->SetRange(0.25, 4.0);
    l.GammaCorrectionControl->SetInputMethod(false);
    // The signal is already connected, but m_veduru is still empty, so this start value can't
    // reach a facade.
    l.GammaCorrectionControl->SetValue(1.0);

    r.pMedianFilterControl->SetIdentifier(QStringLiteral("FwdMedian"));
    r.pMedianFilterControl->SetName(tr("Median Filter"));
    r.pMedianFilterControl->SetRange(0.0, 5.0);
    r.pMedianFilterControl->SetInputMethod(false);
    r.pMedianFilterControl->setEnabled(false);
    r.pMedianFilterControl->hide();

    // Filled before it is connected, so the filling sends nothing.
    r.pColorMapComboBox->addItems(GetPovrayFiles());
    // Connected by name, so the compiler doesn't check it: after renaming the slot, only a
    // run-time warning would tell that the combo box is dead.
    connect(r.pColorMapComboBox, SIGNAL(currentIndexChanged(int)), this, SLOT(_ColorMapChanged(int)));
}

// Can be called again to rebind. The old connections go first, or a previous facade that still
// lives would keep redrawing this bar. Null, or a part without a selected facade, leaves the bar
// unbound, and the controls keep what they last showed.
void FwdSonarControlsView::SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru)
{
    disconnect(m_fwdConnection);
    disconnect(m_optionsConnection);
    m_veduru.reset();
    const std::shared_ptr<SelectedFWDVeduru> fwd = veduru ? veduru->GetFWD() : nullptr;
    m_veduru = fwd;
    // The recorder pointer shares ownership with fwd while pointing at its ITagRecorder base. A
    // launcher is made for null too, which replaces the one made for the former facade.
    m_tagLauncher = std::make_unique<FrameTagDialogLauncher>(
        fwd ? std::shared_ptr<ITagRecorder>(fwd, static_cast<ITagRecorder*>(fwd.get())) : nullptr, this);
    if (!fwd)
        return;
    m_fwdConnection = connect(fwd.get(), &IVeduruSignals::FWDChanged, this, &FwdSonarControlsView::_OnFWDChanged);
    m_optionsConnection =
        connect(fwd.get(), &IVeduruSignals::OptionsChanged, this, &FwdSonarControlsView::_OnOptionsChanged);
}

void FwdSonarControlsView::_OnFWDChanged(FWDHint hint)
{
    if (hint.Has(FWDHint::AllChanged))
        _RefreshFwdState();
    if (hint.Has(FWDHint::CursorChanged)) {
        const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock();
        if (!fwd)
            return;
        const CursorInfo cursor = fwd->GetDisplaySettings().cursor;
        _UpdateMousePosition(cursor.x, cursor.y, cursor.bearing, cursor.beamIndex);
    }
}

void FwdSonarControlsView::_OnOptionsChanged(OptionsHint hint)
{
    if (hint.Has(OptionsHint::AllChanged))
        _RefreshOptions();
}

// The gamma slider, the help button and the dock toggles aren't touched here. Recording is never
// unlocked here, since it also depends on playing; _RefreshFwdState decides it afterwards.
void FwdSonarControlsView::_SetControlsEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(m_left->pPlayButton), static_cast<QWidget*>(m_left->pTagButton),
                       static_cast<QWidget*>(m_left->BrightnessControl), static_cast<QWidget*>(m_left->ContrastControl),
                       static_cast<QWidget*>(m_right->pMedianFilterControl),
                       static_cast<QWidget*>(m_right->pColorMapComboBox),
                       static_cast<QWidget*>(m_right->pAcousticZoomToggleButton),
                       static_cast<QWidget*>(m_right->pGraphicalZoomToggleButton)})
        w->setEnabled(enabled);
    m_left->pRecordButton->setEnabled(false);
}

void FwdSonarControlsView::_RefreshFwdState()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock();
    if (!fwd)
        return;
    const FWDState state = fwd->GetFWDState();
    Ui::FwdSonarControlsViewLeft& l = *m_left;
    Ui::FwdSonarControlsViewRight& r = *m_right;

    // Must come before the blocks below, which overrule it for the play and record buttons.
    _SetControlsEnabled(state.controlsEnabled);
    {
        const QSignalBlocker blocker(l.pPlayButton);
        l.pPlayButton->setChecked(state.playing);
        // Play is locked while recording and record is locked until playing, so a recording has to
        // be stopped before the data flow can be. With both states true, play is checked but
        // disabled, and record is checked and enabled.
        l.pPlayButton->setEnabled(!state.recording);
        l.pPlayButton->setIcon(QIcon(state.playing ? QStringLiteral(":media-playback-stop.png")
                                                   : QStringLiteral(":media-playback-start.png")));
    }
    {
        const QSignalBlocker blocker(l.pRecordButton);
        l.pRecordButton->setChecked(state.recording);
        l.pRecordButton->setEnabled(state.playing);
    }
    // Without a sonar the factor is 0, whose logarithm is no value: the (then disabled)
    // control keeps what it shows.
    if (state.brightness > 0.0)
        l.BrightnessControl->SetValue(bars::FactorToDecibel(state.brightness));
    l.ContrastControl->SetValue(100.0 * state.contrast);
    r.pMedianFilterControl->SetValue(state.medianFilterMaskSize);
    bars::SetCheckedSilently(r.pGraphicalZoomToggleButton, state.graphicalZoom);
    const std::shared_ptr<const GUIProtege> protege = fwd->GetProtege();
    bars::SetCheckedSilently(l.pSettingsToggleButton, protege->showSettingsDock);
    {
        const QSignalBlocker blocker(l.pTimeTraceToggleButton);
        l.pTimeTraceToggleButton->setChecked(protege->showTimeTraceDock);
        l.pTimeTraceToggleButton->setEnabled(state.waterColumnStreaming);
    }
}

void FwdSonarControlsView::_RefreshOptions()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock();
    if (!fwd)
        return;
    const OptionsSettings options = fwd->GetOptions();
    // Compared before SetUnitSystem, since afterwards the old and the new system can't be told
    // apart.
    const bool changed = options.metric != IsMetric();
    SetUnitSystem(options.metric);
    // The read-out in the new units at once, not at the pointer's next move.
    if (changed && m_pointer)
        _UpdateMousePosition(m_pointer->x, m_pointer->y, m_pointer->angle, m_pointer->beam);
    m_left->GammaCorrectionControl->SetValue(options.gamma);
    QComboBox* box = m_right->pColorMapComboBox;
    // Without the blocker the new index would run _ColorMapChanged and send the map back. A name
    // that isn't in the list gives index -1, which clears the selection.
    const QSignalBlocker blocker(box);
    box->setCurrentIndex(box->findText(options.colorMap, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void FwdSonarControlsView::_UpdateMousePosition(double x, double y, double angle, int beam)
{
    // The point is remembered only when it gave a text, so m_pointer belongs to what the label
    // shows and _RefreshOptions can rebuild that text in other units.
    const QString text = bars::RangeAngleBeamText(x, y, angle, beam, IsMetric());
    if (!text.isEmpty()) {
        m_pointer = Pointer{x, y, angle, beam};
        m_right->mousePositionLabel->setText(text);
    }
}

// The argument is ignored because both values are sent as a pair and are read from the sliders.
void FwdSonarControlsView::_BrightnessChanged(double) { _BrightnessContrastChanged(); }

void FwdSonarControlsView::_ContrastChanged(double) { _BrightnessContrastChanged(); }

// Whole dB and whole percent: the fractions are cut off before the conversion.
void FwdSonarControlsView::_BrightnessContrastChanged()
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock();
    if (!fwd)
        return;
    // trunc cuts towards zero: 12.9 dB becomes 12 and -3.7 dB becomes -3. A contrast of 250.7 %
    // becomes 250 and is sent as 2.5.
    const double brightness = std::trunc(m_left->BrightnessControl->GetValue());
    const double contrast = std::trunc(m_left->ContrastControl->GetValue());
    fwd->SetBrightnessContrast(bars::DecibelToFactor(brightness), contrast / 100.0);
}

void FwdSonarControlsView::_MedianFilterChanged(double value)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->SetMedianFilterMaskSize(value);
}

void FwdSonarControlsView::_GammaCorrectionChanged(double gamma)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->SetGamma(gamma);
}

void FwdSonarControlsView::_OpenUserManualClicked() { bars::OpenUserManual(this); }

// The button has already flipped when this runs; if the facade stays in its old state, the next
// _RefreshFwdState sets the button back.
void FwdSonarControlsView::_StartStopClicked(bool checked)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->SetPlaying(checked);
}

void FwdSonarControlsView::_RecordClicked(bool checked)
{
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock();
    if (!fwd)
        return;
    // A refusal undoes the flip that the click already made: from unchecked, the click gives true,
    // SetRecording(true) returns false and toggle unchecks the button again.
    if (!fwd->SetRecording(checked)) {
        const QSignalBlocker blocker(m_left->pRecordButton);
        m_left->pRecordButton->toggle();
    }
}

void FwdSonarControlsView::_ToggleTimeTrace(bool show)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->EnableTimeTrace(show);
}

void FwdSonarControlsView::_ToggleSettings(bool show)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->SetDisplayOption(show ? 1 : 0);
}

void FwdSonarControlsView::_TogglePredefinedSettings(bool) {}

void FwdSonarControlsView::_ToggleINSSettings(bool) {}

// Sends the name and not the index, matching the lookup by name in _RefreshOptions, so neither
// side relies on the order of the list.
void FwdSonarControlsView::_ColorMapChanged(int index)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->SetColorMap(m_right->pColorMapComboBox->itemText(index));
}

// The launcher without a recorder does nothing; the button keeps toggling its check state.
void FwdSonarControlsView::_InsertTagClicked(bool)
{
    if (m_tagLauncher)
        m_tagLauncher->ShowDialog();
}

void FwdSonarControlsView::_ZoomButtonPressed(bool checked)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->EnableAcousticZoom(checked);
}

void FwdSonarControlsView::_GraphicalZoomButtonPressed(bool checked)
{
    if (const std::shared_ptr<SelectedFWDVeduru> fwd = m_veduru.lock())
        fwd->EnableGraphicalZoom(checked);
}

}  // namespace zelk_gui_facade

#include "moc_FwdSonarControlsView.cpp"
