#pragma once
// "Motion Detection" of the settings side panel: switches motion detection, its sub-wedge and
// leakage detection of the selected sonar, and opens or closes that sonar's heat-map window.
// Disabled until the facade first reports (DetectionChanged bit 0); then it follows the
// facade's controls-enabled flag.

#include "facade/api/VeduruHints.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class HeatMapViewer;
class QCheckBox;
class QPushButton;

namespace zelk_gui_facade {

class DetectionVeduru;
class IDetectionVeduru;

class MotionDetectPanel : public QWidget {
    Q_OBJECT
public:
    explicit MotionDetectPanel(QWidget* parent = nullptr);
    ~MotionDetectPanel() override;

    // Keeps the facade and the current sonar's detection part weakly and follows the part's
    // changes; it does not refresh at once.
    void SetVeduru(const std::shared_ptr<IDetectionVeduru>& veduru);

private slots:
    void _OnMotionDetectionCheckBoxClicked(bool checked);
    void _OnSubWedgeCheckBoxClicked(bool checked);
    void _OnLeakageDetectionCheckBoxClicked(bool checked);
    void _OpenCloseLeakageDetectionWidget();

private:
    void _Refresh();
    void _OnDetectionChanged(DetectionHint hint);

    std::weak_ptr<IDetectionVeduru> m_veduru;
    std::weak_ptr<DetectionVeduru> m_detection;
    std::vector<QPointer<HeatMapViewer>> m_viewers;
    QPointer<QCheckBox> m_motionBox;
    QPointer<QCheckBox> m_leakageBox;
    QPointer<QCheckBox> m_subWedgeBox;
    QPointer<QPushButton> m_controlsButton;
};

}  // namespace zelk_gui_facade
