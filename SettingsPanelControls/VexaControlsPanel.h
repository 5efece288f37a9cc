#pragma once
// The rows of the transmit pulse panel that belong to the steerable transmitter module (Vexa):
// scanning, steps, direction, opening angle, display of all angles, display angle and beam
// width. Not a widget: it shares the panel's form, reads the Vexa fields of the transmit state
// and calls the Vexa setters of the transmit part. GUI thread only.

#include <QMetaObject>
#include <QObject>

#include <memory>

namespace Ui {
class TxPulseView;
}

namespace zelk_gui_facade {

class ITXVeduru;
class TXVeduru;

// The pattern kept while scanning is off, sent again when it is switched on.
struct VexaScanSettings {
    int steps = 20;
    float direction = 0.0f;     // degrees
    float openingAngle = 20.0f; // degrees
    double displayAngle = 0.0;  // degrees
};

class VexaControlsPanel : public QObject {
    Q_OBJECT
public:
    // Sets up the rows of the form; the initial states send nothing.
    explicit VexaControlsPanel(std::shared_ptr<Ui::TxPulseView> form);
    ~VexaControlsPanel() override;

    // Keeps the transmit part weakly and follows its TXChanged (one live connection).
    void SetVeduru(const std::shared_ptr<ITXVeduru>& veduru);

private slots:
    void _OnVexaScanningChanged(bool on);
    void _OnVexaBeamsChanged(int steps);
    void _OnVexaDirectionChanged(double degrees);
    void _OnVexaOpeningAngleChanged(double degrees);
    void _OnVexaDisplayAllChanged(bool all);
    void _OnVexaDisplayAngleChanged(double degrees);
    void _OnBeamWidthChanged(int index);

private:
    void _Setup();
    void _ConnectControls();
    void _UpdateFromState();
    void _UpdateDisplayAngleRange();
    void _SetVexaRowsVisible(bool visible, bool beamWidthSelectable);
    void _SetDisplayAngleEnabled(bool enabled);
    // The steered angle of a step: its share of the opening around the direction; the direction
    // itself while there is a single step.
    double _DisplayAngleOfBeam(int index) const;

    std::weak_ptr<TXVeduru> m_tx;
    std::shared_ptr<Ui::TxPulseView> ui;
    QMetaObject::Connection m_txConnection;
    std::unique_ptr<VexaScanSettings> m_scanSettings;
    int m_displayBeamIndex = 0;
};

}  // namespace zelk_gui_facade
