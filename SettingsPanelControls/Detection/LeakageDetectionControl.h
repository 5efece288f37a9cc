#pragma once
// "Tune Detection": the operator's panel for leakage detection of one sonar, inside its heat-map
// window. It switches detection on and off, sends its five parameters, connects the serial and
// TCP alarm outputs and starts the text-command service, all through the facade's detection
// part; it shows only what the facade reports back (DetectionChanged bit 0). While bound it keeps
// the heat-map output on.

#include "facade/api/VeduruHints.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class LeakageDetectionControl;
}

namespace zelk_gui_facade {

class DetectionVeduru;

class LeakageDetectionControl : public QWidget {
    Q_OBJECT
public:
    explicit LeakageDetectionControl(QWidget* parent = nullptr);
    // Switches the heat-map output off again while the facade part lives.
    ~LeakageDetectionControl() override;

    // Keeps the part weakly; with it alive: refresh, heat-map output on, follow its changes.
    void SetDetectionVeduru(const std::shared_ptr<DetectionVeduru>& detection);

    // A decimal integer of 0 to 65535 (QString::toInt, base 10); the value in *port.
    static bool ParsePort(const QString& text, int* port);

private slots:
    void _OnEnableToggled(bool checked);
    void _SendDetectionParameters();
    void _OnSerialConnectClicked();
    void _OnEthernetConnectClicked();
    void _OnCommandServiceClicked();
    void _UpdateSerialConnect();

private:
    void _Initialize();
    void _Refresh();
    void _OnDetectionChanged(DetectionHint hint);
    // Enables the controls while the detection part has a sonar behind it.
    void _SetLinked(bool linked);

    std::unique_ptr<Ui::LeakageDetectionControl> m_ui;
    std::weak_ptr<DetectionVeduru> m_detection;
    bool m_linked = false;
    bool m_closed = false;
};

}  // namespace zelk_gui_facade
