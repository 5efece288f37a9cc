/*
 * Builds the control bar of a played recording and turns widget input into calls on the playback
 * facade, which it holds by a weak pointer. A slot locks that pointer and sends its request, or
 * sends nothing once the facade is gone. Changes come back as hints, and the _Refresh methods then
 * copy the facade's present state into the widgets. Several slots serve both directions and tell
 * them apart by whether their slider's signals are blocked, so a refresh must hold its
 * QSignalBlocker while it calls them. The progress slider's mouse input goes through eventFilter
 * instead.
 */
#include "BottomPanelControls/PlaybackControlsView.h"

#include "BottomPanelControls/BarConversions.h"
#include "BottomPanelControls/FormHelpers.h"
#include "CustomControls/FlowLayout.h"
#include "Tags/FrameTagDialog.h"
#include "Tags/TagEventView.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruInterfaces.h"
#include "services/FilePath.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace zelk_gui_facade {

namespace {

// A double in general form with six significant digits (a value that went through a float
// reads "6", not "6.000000238418579"), right-aligned in three characters.
QString ShortNumber(double value)
{
    return bars::EnPadded(QString::number(value, 'g', 6), 3);
}

// The gamma slider counts in hundredths, because QSlider holds integers only: 115 reads "1.15" and
// 100 reads "1.00".
QString GammaText(int value) { return QString::number(value / 100.0, 'f', 2); }

// The range must be set before the value. A new QSlider spans 0 to 99, so the gamma slider's start
// value of 100 would be cut to 99 if it were set first.
QSlider* MakeSlider(QWidget* parent, int minimum, int maximum, int value)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setSingleStep(1);
    slider->setMinimumWidth(50);
    slider->setMaximumWidth(150);
    slider->setRange(minimum, maximum);
    slider->setValue(value);
    return slider;
}

// A title above a row of slider and value label.
QVBoxLayout* MakeGroup(QLabel* title, QSlider* slider, QLabel* value)
{
    // The group has no parent yet. The caller's addLayout takes ownership of it and moves its
    // widgets to the widget that carries the outer layout.
    auto* group = new QVBoxLayout();
    group->setContentsMargins(2, 0, 2, 0);
    group->addWidget(title);
    auto* row = new QHBoxLayout();
    row->setSpacing(2);
    row->addWidget(slider);
    row->addWidget(value);
    group->addLayout(row);
    return group;
}

QPushButton* TransportButton(QWidget* parent, const QString& icon, const QString& toolTip, bool checkable)
{
    QPushButton* button = bars::MakeButton(parent, "", 40, checkable, icon);
    button->setObjectName(QString());
    button->setToolTip(toolTip);
    return button;
}

}  // namespace

// The bar starts disabled, and with it all its child controls, until _RefreshPlaybackState sees
// that the facade has received its state.
PlaybackControlsView::PlaybackControlsView(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    _BuildForm();
    setEnabled(false);
}

// Defined here and not in the header, because the unique_ptr to the tag launcher needs the
// launcher's complete type to delete it, and the header only declares that class.
PlaybackControlsView::~PlaybackControlsView() = default;

// Replaces the minimum that QWidget would take from the layout, so a parent layout can make the
// bar narrower than its controls side by side, which is when the second half has to wrap.
QSize PlaybackControlsView::minimumSizeHint() const { return QSize(50, 10); }

void PlaybackControlsView::_BuildForm()
{
    auto* root = new QVBoxLayout(this);

    // Row 1: the progress slider over the tag timeline.
    auto* row1 = new QHBoxLayout();
    row1->setSpacing(2);
    auto* grid = new QGridLayout();
    // The tag view and the slider share grid cell (0, 0). The slider is created later, so it lies
    // on top and receives the mouse, while the tags show behind it.
    m_tagView = new TagEventView(this);
    m_tagView->setContentsMargins(0, 0, 0, 0);
    m_tagView->setFixedHeight(40);
    m_progressSlider = new QSlider(Qt::Horizontal, this);
    m_progressSlider->setRange(0, 100);
    m_progressSlider->setSingleStep(1);
    m_progressSlider->setTracking(true);
    m_progressSlider->setFocusPolicy(Qt::ClickFocus);
    m_progressSlider->setContentsMargins(0, 0, 0, 0);
    // The filter sees the slider's mouse events before the slider does and can replace its usual
    // handling, in which a click on the groove moves by a page and not to the pointer.
    m_progressSlider->installEventFilter(this);
    grid->addWidget(m_tagView, 0, 0);
    grid->addWidget(m_progressSlider, 0, 0);
    row1->addLayout(grid);
    root->addLayout(row1);

    // Row 2: toggles and transport, then the display processing; on a narrow window the display
    // processing goes to a row of its own under the transport.
    auto* transportHalf = new QWidget(this);
    transportHalf->setObjectName(QStringLiteral("transportHalf"));
    // Widgets created with the bar as parent are moved under transportHalf when their layout joins
    // this one, so the half wraps as one piece.
    auto* row2 = new QHBoxLayout(transportHalf);
    row2->setContentsMargins(0, 0, 0, 0);
    m_timeTraceButton = new QPushButton(tr("T"), this);
    m_timeTraceButton->setToolTip(tr("Toggle Time Trace"));
    m_timeTraceButton->setMaximumSize(20, 20);
    m_timeTraceButton->setCheckable(true);
    m_settingsButton = new QPushButton(tr("S"), this);
    m_settingsButton->setToolTip(tr("Toggle Settings"));
    m_settingsButton->setMaximumSize(20, 20);
    m_settingsButton->setCheckable(true);
    // Only a starting look: _RefreshPlaybackState overwrites it with the facade's
    // showSettingsDock.
    m_settingsButton->setChecked(true);
    row2->addWidget(m_timeTraceButton);
    row2->addWidget(m_settingsButton);
    row2->addLayout(new QVBoxLayout(), 1);

    auto* transport = new QHBoxLayout();
    transport->setContentsMargins(0, 0, 5, 0);
    QPushButton* beginning =
        TransportButton(this, QStringLiteral(":media-skip-backward.png"), tr("Go to the Beginning"), false);
    m_stepBackwardButton =
        TransportButton(this, QStringLiteral(":media-seek-backward.png"), tr("Step Backward"), false);
    m_playButton = TransportButton(this, QStringLiteral(":media-playback-start.png"), tr("Play"), true);
    m_stepForwardButton = TransportButton(this, QStringLiteral(":media-seek-forward.png"), tr("Step Forward"), false);
    // A held step button emits clicked again after 300 ms and then every 50 ms, so holding it asks
    // for about 20 single steps a second.
    for (QPushButton* step : {m_stepBackwardButton, m_stepForwardButton}) {
        step->setAutoRepeat(true);
        step->setAutoRepeatDelay(300);
        step->setAutoRepeatInterval(50);
    }
    QPushButton* tag = TransportButton(this, QStringLiteral(":tag.png"), tr("Insert a Tag"), false);
    QPushButton* durationTag =
        TransportButton(this, QStringLiteral(":dropper_48.png"), tr("Insert a Duration Tag"), true);
    m_repeatButton = TransportButton(this, QStringLiteral(":media-repeat-alt.png"), tr("Repeat Playback"), true);
    m_zoomButton = TransportButton(this, QStringLiteral(":zoom-in.png"), tr("Open the Zoom Control"), true);
    for (QPushButton* b : {beginning, m_stepBackwardButton, m_playButton, m_stepForwardButton, tag, durationTag,
                           m_repeatButton, m_zoomButton})
        transport->addWidget(b);
    row2->addLayout(transport);
    auto* displayHalf = new QWidget(this);
    displayHalf->setObjectName(QStringLiteral("displayHalf"));
    auto* row3 = new QHBoxLayout(displayHalf);
    row3->setContentsMargins(0, 0, 0, 0);

    // Five positions, 0 to 4, with the middle one standing for normal speed. The position is not
    // the speed itself; the bars helpers convert between the two.
    m_speedSlider = MakeSlider(this, 0, 4, 2);
    m_speedSlider->setFocusPolicy(Qt::ClickFocus);
    m_speedLabel = new QLabel(QStringLiteral("x1.00"), this);
    row3->addLayout(MakeGroup(new QLabel(tr("Playback Speed"), this), m_speedSlider, m_speedLabel));

    // One slider step is one decibel, from -30 to 100, with 0 as the start.
    m_brightnessSlider = MakeSlider(this, -30, 100, 0);
    m_brightnessSlider->setTickInterval(1);
    m_brightnessSlider->setFocusPolicy(Qt::ClickFocus);
    m_brightnessLabel = new QLabel(QStringLiteral("%1 dB").arg(ShortNumber(0)), this);
    row3->addLayout(MakeGroup(new QLabel(tr("Brightness"), this), m_brightnessSlider, m_brightnessLabel));

    // Hundredths again: 25 to 400 covers gamma 0.25 to 4.00, and 100 is the neutral 1.00.
    m_gammaSlider = MakeSlider(this, 25, 400, 100);
    m_gammaLabel = new QLabel(GammaText(100), this);
    QVBoxLayout* gammaGroup = MakeGroup(new QLabel(tr("Gamma Correction"), this), m_gammaSlider, m_gammaLabel);
    gammaGroup->setContentsMargins(2, 0, 5, 0);
    row3->addLayout(gammaGroup);

    m_medianSlider = MakeSlider(this, 0, 5, 0);
    m_medianSlider->setFocusPolicy(Qt::ClickFocus);
    m_medianLabel = new QLabel(bars::EnPadded(QStringLiteral("0"), 2), this);
    row3->addLayout(MakeGroup(new QLabel(tr("Median Filter"), this), m_medianSlider, m_medianLabel));

    auto* colorMapGroup = new QVBoxLayout();
    colorMapGroup->setContentsMargins(2, 0, 2, 0);
    colorMapGroup->addWidget(new QLabel(tr("Color Map"), this));
    m_colorMapBox = new QComboBox(this);
    // Filled before currentIndexChanged is connected below, because adding the first item to an
    // empty box selects it and would otherwise call _ColorMapChanged. The item texts are the names
    // exchanged with the facade.
    m_colorMapBox->addItems(GetPovrayFiles());
    colorMapGroup->addWidget(m_colorMapBox);
    row3->addLayout(colorMapGroup);

    row3->addLayout(new QVBoxLayout(), 1);
    m_mousePositionLabel = new QLabel(this);
    m_mousePositionLabel->setObjectName(QStringLiteral("mousePositionlabel"));
    // Equal minimum and maximum widths keep the row from shifting as the read-out changes length
    // with the pointer.
    m_mousePositionLabel->setMinimumWidth(200);
    m_mousePositionLabel->setMaximumWidth(200);
    m_mousePositionLabel->setWordWrap(false);
    m_mousePositionLabel->setTextFormat(Qt::PlainText);
    row3->addWidget(m_mousePositionLabel);
    // The flow lays its rows out from its own widget's top.
    auto* halvesWidget = new QWidget(this);
    halvesWidget->setObjectName(QStringLiteral("controlHalves"));
    auto* halves = new FlowLayout(0, -1, -1);
    halvesWidget->setLayout(halves);
    halves->addWidget(transportHalf);
    halves->addWidget(displayHalf);
    root->addWidget(halvesWidget);

    // Built, wired and kept current, but not placed: the user neither sees nor moves them.
    m_noiseSlider = MakeSlider(this, 0, 100, 0);
    m_noiseLabel = new QLabel(ShortNumber(0), this);
    auto* noiseTitle = new QLabel(tr("Noise Threshold"), this);
    // Although hidden, this slider still supplies the contrast that _BrightnessContrastChanged
    // sends along with each brightness change.
    m_contrastSlider = MakeSlider(this, 100, 400, 100);
    m_contrastSlider->setFocusPolicy(Qt::ClickFocus);
    m_contrastLabel = new QLabel(QStringLiteral("%1 %").arg(ShortNumber(100)), this);
    auto* contrastTitle = new QLabel(tr("Contrast"), this);
    // A child widget in no layout would still appear with its parent, at the bar's top left
    // corner, so these are hidden explicitly.
    for (QWidget* w : {static_cast<QWidget*>(m_noiseSlider), static_cast<QWidget*>(m_noiseLabel),
                       static_cast<QWidget*>(noiseTitle), static_cast<QWidget*>(m_contrastSlider),
                       static_cast<QWidget*>(m_contrastLabel), static_cast<QWidget*>(contrastTitle)})
        w->hide();

    // Wired last, so the start values set above reach no slot. The buttons use clicked, which
    // setChecked does not emit; valueChanged and currentIndexChanged also fire on changes made by
    // code, which is why the refresh methods have to block them.
    connect(m_timeTraceButton, &QPushButton::clicked, this, &PlaybackControlsView::_ToggleTimeTrace);
    connect(m_settingsButton, &QPushButton::clicked, this, &PlaybackControlsView::_ToggleSettings);
    connect(beginning, &QPushButton::clicked, this, &PlaybackControlsView::_PreviousRecordingClicked);
    connect(m_stepBackwardButton, &QPushButton::clicked, this, &PlaybackControlsView::_SeekBackwardClicked);
    connect(m_playButton, &QPushButton::clicked, this, &PlaybackControlsView::_StartStopClicked);
    connect(m_stepForwardButton, &QPushButton::clicked, this, &PlaybackControlsView::_SeekForwardClicked);
    connect(tag, &QPushButton::clicked, this, &PlaybackControlsView::_InsertTagClicked);
    connect(durationTag, &QPushButton::clicked, this, &PlaybackControlsView::_DurationTagClicked);
    connect(m_repeatButton, &QPushButton::clicked, this, &PlaybackControlsView::_RepeatClicked);
    connect(m_zoomButton, &QPushButton::clicked, this, &PlaybackControlsView::_GraphicalZoomButtonPressed);
    connect(m_progressSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_ProgressChanged);
    connect(m_progressSlider, &QSlider::sliderPressed, this, &PlaybackControlsView::_SliderPressed);
    connect(m_progressSlider, &QSlider::sliderReleased, this, &PlaybackControlsView::_SliderReleased);
    // The slot takes a double because it also receives speeds from the facade; from here it gets a
    // slider position from 0 to 4.
    connect(m_speedSlider, &QSlider::valueChanged, this, [this](int v) { _PlayBackSpeedChanged(double(v)); });
    connect(m_noiseSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_NoiseThresholdChanged);
    connect(m_gammaSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_GammaCorrectionChanged);
    connect(m_brightnessSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_BrightnessContrastChanged);
    connect(m_contrastSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_BrightnessContrastChanged);
    connect(m_medianSlider, &QSlider::valueChanged, this, &PlaybackControlsView::_MedianFilterChanged);
    connect(m_colorMapBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PlaybackControlsView::_ColorMapChanged);
}

void PlaybackControlsView::SetVeduru(const std::shared_ptr<IPlaybackVeduru>& veduru)
{
    // Ends the old facade's signals first, or a rebind would leave two facades drawing into the
    // same bar. On the first call the handles are empty and disconnect does nothing.
    disconnect(m_playbackConnection);
    disconnect(m_optionsConnection);
    // A null argument leaves the bar unbound: the weak pointer is empty, so the slots that lock it
    // send nothing.
    const std::shared_ptr<SelectedPlaybackVeduru> playback = veduru ? veduru->GetPlayback() : nullptr;
    m_veduru = playback;
    // Aliasing constructor: the new pointer shares ownership with playback but points to its
    // IPlayback base. The tag launcher below gets the ITagRecorder base in the same way.
    m_tagView->SetVeduru(playback ? std::shared_ptr<IPlayback>(playback, static_cast<IPlayback*>(playback.get()))
                                  : std::shared_ptr<IPlayback>());
    // The old launcher is destroyed before the new one is built. Plain assignment would construct
    // the new one first, and for a moment two would exist on this bar.
    m_tagLauncher.reset();
    m_tagLauncher = std::make_unique<FrameTagDialogLauncher>(
        playback ? std::shared_ptr<ITagRecorder>(playback, static_cast<ITagRecorder*>(playback.get())) : nullptr,
        this);
    if (!playback)
        return;
    m_playbackConnection =
        connect(playback.get(), &IVeduruSignals::PlaybackChanged, this, &PlaybackControlsView::_OnPlaybackChanged);
    m_optionsConnection =
        connect(playback.get(), &IVeduruSignals::OptionsChanged, this, &PlaybackControlsView::_OnOptionsChanged);
}

// The flags are tested one by one and not as alternatives, so a hint that carries several of them
// refreshes several parts in one call.
void PlaybackControlsView::_OnPlaybackChanged(PlaybackHint hint)
{
    if (hint.Has(PlaybackHint::AllChanged))
        _RefreshPlaybackState();
    if (hint.Has(PlaybackHint::CursorChanged))
        _RefreshMousePosition();
    if (hint.Has(PlaybackHint::DisplaySetupChanged))
        _RefreshPosition();
}

void PlaybackControlsView::_OnOptionsChanged(OptionsHint hint)
{
    if (hint.Has(OptionsHint::AllChanged))
        _RefreshOptions();
}

// Changes the picture only. The button's checked state is set by the user's click or by
// _RefreshPlaybackState.
void PlaybackControlsView::_SetPlayIcon(bool playing)
{
    m_playButton->setIcon(
        QIcon(playing ? QStringLiteral(":media-playback-stop.png") : QStringLiteral(":media-playback-start.png")));
}

void PlaybackControlsView::_WriteBrightnessContrastLabels(double brightness, double contrast)
{
    // Minus infinity would otherwise print as "-inf dB". The old brightness text stays, while the
    // contrast is still written.
    if (std::isfinite(brightness))
        m_brightnessLabel->setText(QStringLiteral("%1 dB").arg(ShortNumber(brightness)));
    m_contrastLabel->setText(QStringLiteral("%1 %").arg(ShortNumber(contrast)));
}

// Copies one snapshot of the playback state into the controls. Where a slot is called here, its
// slider is blocked, so the slot writes slider and label and returns before it sends a request.
void PlaybackControlsView::_RefreshPlaybackState()
{
    const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock();
    if (!playback)
        return;
    const PlaybackInfo info = playback->GetPlaybackInfo();
    // Applies to the whole bar, so it also decides whether eventFilter accepts mouse input on the
    // progress slider.
    setEnabled(info.stateReceived);
    {
        const QSignalBlocker blocker(m_playButton);
        m_playButton->setChecked(info.playing);
        _SetPlayIcon(info.playing);
    }
    // Single steps are offered only while playback stands still. A child disabled on its own stays
    // disabled when the bar is enabled, so the order of these calls does not matter.
    m_stepForwardButton->setEnabled(!info.playing);
    m_stepBackwardButton->setEnabled(!info.playing);
    {
        // The blocker also selects the meaning of the argument: without it, a speed of 1.0 would
        // be taken for slider position 1 and sent back as a request for another speed.
        const QSignalBlocker blocker(m_speedSlider);
        _PlayBackSpeedChanged(info.playbackSpeed);
    }
    {
        const QSignalBlocker blocker(m_noiseSlider);
        // The cast drops the fraction, so a threshold of 12.7 shows as 12 on both slider and
        // label.
        _NoiseThresholdChanged(int(info.noiseThreshold));
    }
    {
        // Both sliders share one slot that reads both values. If only one were blocked while the
        // other moved, or neither, the slot could send a new brightness paired with the old
        // contrast.
        const QSignalBlocker brightnessBlocker(m_brightnessSlider);
        const QSignalBlocker contrastBlocker(m_contrastSlider);
        // A recorded factor of 0 has no decibel value: the brightness keeps what it shows.
        if (std::isfinite(info.brightnessDb))
            m_brightnessSlider->setValue(int(info.brightnessDb));
        m_contrastSlider->setValue(int(info.contrastPercent));
        // Written from the unrounded values: a brightness of 3.7 puts the slider at 3 while the
        // label reads "3.7 dB".
        _WriteBrightnessContrastLabels(info.brightnessDb, info.contrastPercent);
    }
    {
        const QSignalBlocker blocker(m_medianSlider);
        _MedianFilterChanged(int(info.medianFilterMaskSize));
    }
    bars::SetCheckedSilently(m_zoomButton, info.graphicalZoom);
    const std::shared_ptr<GUIProtege> protege = playback->GetProtege();
    // Without a GUIProtege the two toggles keep the state they show.
    if (protege) {
        const QSignalBlocker settingsBlocker(m_settingsButton);
        const QSignalBlocker timeTraceBlocker(m_timeTraceButton);
        m_settingsButton->setChecked(protege->showSettingsDock);
        m_timeTraceButton->setChecked(protege->showTimeTraceDock);
    }
}

void PlaybackControlsView::_RefreshMousePosition()
{
    const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock();
    if (!playback)
        return;
    // Only the cursor part of the display settings is used. The text is built for the unit system
    // in force now, which is why _RefreshOptions calls this method again after a change of units.
    const CursorInfo cursor = playback->GetDisplaySettings().cursor;
    const QString text = bars::RangeAngleBeamText(cursor.x, cursor.y, cursor.bearing, cursor.beamIndex, IsMetric());
    // An empty text leaves the last read-out standing instead of clearing the label.
    if (!text.isEmpty())
        m_mousePositionLabel->setText(text);
}

void PlaybackControlsView::_RefreshPosition()
{
    const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock();
    if (!playback)
        return;
    const PlaybackDisplaySettings display = playback->GetDisplaySettings();
    // Playback moves the slider through here. Unblocked, each new frame would run _ProgressChanged
    // and ask the facade to seek to the frame it has just shown. The blocker comes before setRange
    // because a shrinking range can change the value too.
    const QSignalBlocker blocker(m_progressSlider);
    // Frames count from 0, so 500 frames give 0 to 499. With no frames the maximum would be -1,
    // and Qt then makes 0 the only value.
    m_progressSlider->setRange(0, display.numberOfFrames - 1);
    // While held the slider stays under the pointer; the release seeks to it.
    if (!m_progressHeld && m_progressSlider->value() != display.currentFrame)
        m_progressSlider->setValue(display.currentFrame);
    m_progressSlider->setToolTip(tr("Current Ping Number: %1").arg(display.currentPingTime));
}

void PlaybackControlsView::_RefreshOptions()
{
    const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock();
    if (!playback)
        return;
    const OptionsSettings options = playback->GetOptions();
    // Compared before SetUnitSystem, as afterwards both sides would be equal and the change would
    // go unnoticed.
    const bool changed = options.metric != IsMetric();
    SetUnitSystem(options.metric);
    // A shown read-out in the new units at once, not at the pointer's next move.
    if (changed && !m_mousePositionLabel->text().trimmed().isEmpty())
        _RefreshMousePosition();
    {
        // Rounded, so that a gamma such as 1.15 does not lose a hundredth to its binary form.
        const QSignalBlocker blocker(m_gammaSlider);
        // In double arithmetic 1.15 * 100.0 is 114.99999999999999. A plain cast would give 114,
        // while lround gives 115 and the label reads "1.15".
        _GammaCorrectionChanged(int(std::lround(options.gamma * 100.0)));
    }
    const QSignalBlocker blocker(m_colorMapBox);
    // Matched by exact name and case. For a name not in the list findText returns -1, which leaves
    // the box with no selection rather than a wrong one.
    m_colorMapBox->setCurrentIndex(m_colorMapBox->findText(options.colorMap, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

// A left press, the moves after it and the release are handled here and not passed on. The slots
// do the rest: sliderPressed holds playback, each changed value seeks, and sliderReleased ends the
// hold.
bool PlaybackControlsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_progressSlider)
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    // Other events, such as keys and the wheel, go on to the slider. Value changes they cause
    // still seek through _ProgressChanged.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    // Before the recording's state has arrived the bar is disabled: no hold, no seek.
    if (!m_progressSlider->isEnabled()) {
        // Qt runs event filters for a disabled widget as well, so the state has to be checked
        // here.
        m_progressHeld = false;
        return true;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Maps the pointer linearly over the slider's full width: at x = 250 of 500 with a range of 0
    // to 100 the value is 50. Positions beyond either end give the minimum or maximum, so a drag
    // may leave the slider.
    auto valueUnderPointer = [&] {
        return QStyle::sliderValueFromPosition(m_progressSlider->minimum(), m_progressSlider->maximum(),
                                               mouse->pos().x(), m_progressSlider->width(), false);
    };
    // Qt reports NoButton from button() for a mouse move, even during a drag, so moves are handled
    // in this branch.
    if (mouse->button() == Qt::NoButton) {
        if (type == QEvent::MouseMove)
            m_progressSlider->setValue(valueUnderPointer());
        return true;
    }
    if (mouse->button() == Qt::LeftButton) {
        if (type == QEvent::MouseButtonPress) {
            // The order matters. The flag comes first, so a position refresh set off by the next
            // two calls cannot pull the slider away from the pointer. Playback is then held before
            // setValue causes the first seek. A press on the current value causes no seek, since
            // valueChanged is not emitted.
            m_progressHeld = true;
            emit m_progressSlider->sliderPressed();
            m_progressSlider->setValue(valueUnderPointer());
            return true;
        }
        if (type == QEvent::MouseButtonRelease) {
            // Cleared before the signal, so a refresh that follows the end of the hold may move
            // the slider again. The value stays where the press or last move put it.
            m_progressHeld = false;
            emit m_progressSlider->sliderReleased();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PlaybackControlsView::_StartStopClicked()
{
    // A checkable button has already toggled when clicked arrives, so this is the state the user
    // wants. The icon changes at once, and the next state refresh sets it from what the facade
    // reports.
    const bool checked = m_playButton->isChecked();
    _SetPlayIcon(checked);
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetPlaying(checked);
}

// Runs once per click and again for each auto-repeat while the button is held.
void PlaybackControlsView::_SeekBackwardClicked()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->Step(-1);
}

void PlaybackControlsView::_SeekForwardClicked()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->Step(1);
}

// Goes back to frame 0 of the recording being played; it does not change recordings.
void PlaybackControlsView::_PreviousRecordingClicked()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SeekToFramenumber(0);
}

void PlaybackControlsView::_NextRecordingClicked() {}

void PlaybackControlsView::_RepeatClicked()
{
    if (!m_repeatButton)
        return;
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetRepeatPlay(m_repeatButton->isChecked());
}

// Reached when the user changes the value. _RefreshPosition blocks the signal, so playback
// progress does not arrive here.
void PlaybackControlsView::_ProgressChanged(int value)
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SeekToFramenumber(value);
}

// Counterpart of _SliderPressed: each hold set there is lifted here, when eventFilter emits the
// release.
void PlaybackControlsView::_SliderReleased()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->HoldPlayback(false);
}

void PlaybackControlsView::_SliderPressed()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->HoldPlayback(true);
}

// Blocked, the argument is a speed from the facade; otherwise the slider's position.
void PlaybackControlsView::_PlayBackSpeedChanged(double speed)
{
    if (m_speedSlider->signalsBlocked()) {
        // Slider and label both follow the speed the facade reports.
        m_speedSlider->setValue(bars::PositionForSpeed(speed));
        m_speedLabel->setText(bars::SpeedLabel(speed));
        return;
    }
    // The label is not touched on this path; it changes when the facade reports its speed and
    // _RefreshPlaybackState calls this slot with the slider blocked.
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetPlayBackSpeed(bars::SpeedForPosition(speed));
}

void PlaybackControlsView::_NoiseThresholdChanged(int value)
{
    // After a user's move the slider already has this value, so setValue emits nothing and the
    // slot does not call itself. On a refresh this line is what moves the slider.
    m_noiseSlider->setValue(value);
    m_noiseLabel->setText(ShortNumber(value));
    if (m_noiseSlider->signalsBlocked())
        return;
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetNoiseThreshold(double(value));
}

void PlaybackControlsView::_GammaCorrectionChanged(int value)
{
    // The slider limits the value to its range but the label does not: a gamma of 5.0 arrives as
    // 500, puts the slider at 400 and reads "5.00".
    m_gammaSlider->setValue(value);
    m_gammaLabel->setText(GammaText(value));
    if (m_gammaSlider->signalsBlocked())
        return;
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetGamma(value / 100.0);
}

// Ignores its argument, since either slider may have sent it, and reads both because the facade
// takes the two values in one call.
void PlaybackControlsView::_BrightnessContrastChanged(int)
{
    const int brightness = m_brightnessSlider->value();
    const int contrast = m_contrastSlider->value();
    _WriteBrightnessContrastLabels(brightness, contrast);
    // One blocked slider is enough to mark a refresh, and nothing is sent then.
    if (m_brightnessSlider->signalsBlocked() || m_contrastSlider->signalsBlocked())
        return;
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetBrightnessContrast(double(brightness), double(contrast));
}

void PlaybackControlsView::_ColorMapChanged(int index)
{
    // Sends the name and not the index, matching the lookup by name in _RefreshOptions.
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetColorMap(m_colorMapBox->itemText(index));
}

void PlaybackControlsView::_ToggleSettings(bool show)
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetDisplayOption(show);
}

void PlaybackControlsView::_ToggleTimeTrace(bool show)
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->EnableTimeTrace(show);
}

void PlaybackControlsView::_InsertTagClicked()
{
    // The launcher is null until the first SetVeduru call.
    if (m_tagLauncher)
        m_tagLauncher->ShowDialog();
}

void PlaybackControlsView::_DurationTagClicked(bool checked)
{
    // The cursor applies to the whole bar, including child widgets that set none of their own, and
    // shows that duration tagging is on.
    setCursor(checked ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_tagLauncher)
        m_tagLauncher->SetDurationTag(checked);
}

void PlaybackControlsView::_MedianFilterChanged(int value)
{
    // Follows the noise slot's pattern: write slider and label, then send only if the slider is
    // not blocked.
    m_medianSlider->setValue(value);
    m_medianLabel->setText(bars::EnPadded(QString::number(value), 2));
    if (m_medianSlider->signalsBlocked())
        return;
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetMedianFilterMaskSize(double(value));
}

void PlaybackControlsView::_GraphicalZoomButtonPressed()
{
    if (const std::shared_ptr<SelectedPlaybackVeduru> playback = m_veduru.lock())
        playback->SetGraphicalZoom(m_zoomButton->isChecked());
}

}  // namespace zelk_gui_facade

#include "moc_PlaybackControlsView.cpp"
