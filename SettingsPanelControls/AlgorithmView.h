#pragma once
// The side-panel item "Advanced" of a live bathymetric sonar: adaptive gating, sound speed
// (manual or automatic), roll and pitch stabilisation, pulse amplitude, beam distribution, sonar
// tilt, multidetect with its sensitivity and its points in the 7k output, and the options
// dialog. It shows the selected bathymetric facade's state and calls its setters; a refresh sends
// nothing back. GUI thread only.

#include "CustomControls/UnitSystemView.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <vector>

namespace Ui {
class Advanced;
}

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

class AlgorithmView : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    // Starts with the sonar controls disabled and the multidetect rows hidden.
    explicit AlgorithmView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AlgorithmView() override;

    // Keeps the selected bathymetric facade weakly and follows its BathyChanged (bit value 1 or
    // 128), TXChanged and OptionsChanged (bit value 1); reads nothing now.
    void SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru);

private slots:
    void _AdaptiveGatingChanged(int index);
    void _SoundVelChanged(double value);
    void _AutoSoundVelChanged(bool checked);
    void _SonarOrientationChanged(double value);
    void _RollChanged();
    void _TogglePitchStabilization();
    void _PulseAmplitudeChanged(int value);
    void _BeamDistributionChanged(int index);
    void _MultidetectChanged(bool checked);
    void _MultiDetectSensitivityChanged(double value);
    void _OpenOptionsDialog();

private:
    void _Setup();
    void _SetControlsEnabled(bool enabled);
    void _HideMultidetectRows();
    void _ShowMultidetectRows(double sensitivity);
    void _UpdateFromState();
    void _UpdateMultidetectPoints();
    void _CheckOrientation();
    void _UpdateUnits();
    void _OnUpperMdPointsToggled(bool checked);
    void _OnLowerMdPointsToggled(bool checked);

    Ui::Advanced* ui;
    std::weak_ptr<SelectedBathyVeduru> m_bathy;
    std::vector<QMetaObject::Connection> m_connections;
};

}  // namespace zelk_gui_facade
