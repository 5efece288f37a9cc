#pragma once
// The side-panel item of the transmit pulse of the sonar in focus: frequency (or multi-frequency
// preset), bandwidth and sweep time or band mode and resolution, automatic bandwidth, ping mode
// and rate, match filter and pulse amplitude. Its form also carries the Vexa rows, which the
// panel's VexaControlsPanel drives. It reads the transmit state of the facade's transmit part
// and calls its setters; a refresh sends nothing back. GUI thread only.

#include "model/StateEnums.h"
#include "services/ConfigurationFiles.h"

#include <QMetaObject>
#include <QWidget>

#include <map>
#include <memory>

namespace Ui {
class TxPulseView;
}

namespace zelk_gui_facade {

class ITXVeduru;
class TXVeduru;
class VexaControlsPanel;

class TxPulseView : public QWidget {
    Q_OBJECT
public:
    // Starts disabled; the AUTO button only in the bathymetric list, the pulse amplitude only in
    // the others, the match filter in none.
    explicit TxPulseView(PanelItemGroup group, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TxPulseView() override;

    // Keeps the transmit part weakly and refreshes on its TXChanged (bit value 1); reads nothing
    // now, so the panel stays disabled until the first change.
    void SetVeduru(const std::shared_ptr<ITXVeduru>& veduru);

private slots:
    void _OnPingRateSelectionChanged(PingMode mode, double rate);
    void _OnMsbFrequencyChanged(int index);
    void _OnFrequencyChanged(int index);
    void _OnBandwithChanged(double value);
    void _OnSweepTimeChanged(double value);
    void _OnBandModeChanged();
    void _OnEnableMatchFilter(bool on);
    void _OnPulseAmplitudeChanged(int value);
    void _OnEnableAutoBandwidth(bool on);

private:
    void _Setup();
    void _UpdateFromState();
    void _ApplyControlEnables(std::map<int, bool> enables);
    void _ShowManualBandwidth(bool manual);
    void _AddCustomMsbEntry(const QString& text);
    void _SetAutoBandwidthVisible(bool visible);
    void _SetMatchFilterVisible(bool visible);
    void _SetPulseAmplitudeVisible(bool visible);

    std::shared_ptr<Ui::TxPulseView> ui;
    std::weak_ptr<TXVeduru> m_tx;
    std::unique_ptr<VexaControlsPanel> m_vexa;
    QMetaObject::Connection m_txConnection;
};

}  // namespace zelk_gui_facade
