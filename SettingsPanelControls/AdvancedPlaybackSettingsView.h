#pragma once
// The side panel's "Advanced Playback Settings" item: the grid laid over a recording, a constant
// added to its recorded orientation and the override of its image flip. Disabled until the
// selected recording's state is known. GUI thread only.

#include <QWidget>

#include <memory>

class EditableDoubleSlider;
class QCheckBox;
class QComboBox;
class QLabel;

namespace zelk_gui_facade {

class IPlayback;
class IPlaybackVeduru;

class AdvancedPlaybackSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit AdvancedPlaybackSettingsView(QWidget* parent = nullptr);

    void SetVeduru(const std::shared_ptr<IPlaybackVeduru>& veduru);

private slots:
    void _ScanGridToggledChanged(int index);
    void _OrientationOverrideSpinboxValueChanged(float degrees);
    void _ToggleOverridImageFlip(bool on);

private:
    void _Refresh();

    std::weak_ptr<IPlayback> playback;
    QComboBox* gridCombo = nullptr;
    QLabel* orientationLabel = nullptr;
    EditableDoubleSlider* orientationControl = nullptr;
    QLabel* overrideImageFlipLabel = nullptr;
    QCheckBox* overrideImageFlipCheckBox = nullptr;
};

}  // namespace zelk_gui_facade
