#pragma once
// The control bar of a played recording: the transport (beginning, step back, play or pause,
// step forward, repeat), a progress slider over the recording's tag timeline, the two tag
// buttons, the playback speed, the display processing of the played images (brightness, gamma,
// median filter and colour map; noise threshold and contrast kept current but not shown), the
// graphical zoom, the settings and time-trace toggles and the range, angle and beam under the
// pointer. Every request goes to the selected playback facade; every control is redrawn from its
// change signals with its own signals blocked, so a redraw never sends a request back.
// GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "facade/api/VeduruHints.h"

#include <QWidget>

#include <memory>

class FrameTagDialogLauncher;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class TagEventView;

namespace zelk_gui_facade {

class IPlaybackVeduru;
class SelectedPlaybackVeduru;

class PlaybackControlsView : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    explicit PlaybackControlsView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PlaybackControlsView() override;

    // Binds the bar to the selected playback facade of that part (and the tag view and a new tag
    // launcher with it) and follows its PlaybackChanged and OptionsChanged signals. Redraws
    // nothing by itself.
    void SetVeduru(const std::shared_ptr<IPlaybackVeduru>& veduru);

    // The progress slider's mouse handling: a click jumps to the frame under the pointer, a
    // drag seeks continuously, between the slider's pressed and released signals.
    bool eventFilter(QObject* watched, QEvent* event) override;
    QSize minimumSizeHint() const override;
    // Hidden, as a page of the bars' stack that is not shown, the bar needs no height: the stack
    // is as high for a width as its highest page, and a hidden bar would leave an empty band.
    int heightForWidth(int width) const override { return isHidden() ? 0 : QWidget::heightForWidth(width); }

private slots:
    void _StartStopClicked();
    void _SeekBackwardClicked();
    void _SeekForwardClicked();
    void _PreviousRecordingClicked();
    void _NextRecordingClicked();
    void _RepeatClicked();
    void _ProgressChanged(int value);
    void _SliderReleased();
    void _SliderPressed();
    void _PlayBackSpeedChanged(double speed);
    void _NoiseThresholdChanged(int value);
    void _GammaCorrectionChanged(int value);
    void _BrightnessContrastChanged(int value);
    void _ColorMapChanged(int index);
    void _ToggleSettings(bool show);
    void _ToggleTimeTrace(bool show);
    void _InsertTagClicked();
    void _DurationTagClicked(bool checked);
    void _MedianFilterChanged(int value);
    void _GraphicalZoomButtonPressed();

private:
    void _BuildForm();
    void _OnPlaybackChanged(PlaybackHint hint);
    void _OnOptionsChanged(OptionsHint hint);
    void _RefreshPlaybackState();
    void _RefreshMousePosition();
    void _RefreshPosition();
    void _RefreshOptions();
    void _SetPlayIcon(bool playing);
    void _WriteBrightnessContrastLabels(double brightness, double contrast);

    std::weak_ptr<SelectedPlaybackVeduru> m_veduru;
    QPushButton* m_playButton = nullptr;
    QPushButton* m_stepBackwardButton = nullptr;
    QPushButton* m_stepForwardButton = nullptr;
    QPushButton* m_repeatButton = nullptr;
    QSlider* m_speedSlider = nullptr;
    QLabel* m_speedLabel = nullptr;
    QSlider* m_contrastSlider = nullptr;
    QLabel* m_contrastLabel = nullptr;
    QSlider* m_noiseSlider = nullptr;
    QLabel* m_noiseLabel = nullptr;
    QSlider* m_gammaSlider = nullptr;
    QLabel* m_gammaLabel = nullptr;
    QSlider* m_brightnessSlider = nullptr;
    QLabel* m_brightnessLabel = nullptr;
    QSlider* m_medianSlider = nullptr;
    QLabel* m_medianLabel = nullptr;
    QPushButton* m_zoomButton = nullptr;
    QSlider* m_progressSlider = nullptr;
    bool m_progressHeld = false;  // pressed through the event filter, not yet released
    QComboBox* m_colorMapBox = nullptr;
    QPushButton* m_timeTraceButton = nullptr;
    QPushButton* m_settingsButton = nullptr;
    QLabel* m_mousePositionLabel = nullptr;
    TagEventView* m_tagView = nullptr;
    std::unique_ptr<FrameTagDialogLauncher> m_tagLauncher;
    QMetaObject::Connection m_playbackConnection;
    QMetaObject::Connection m_optionsConnection;
};

}  // namespace zelk_gui_facade
