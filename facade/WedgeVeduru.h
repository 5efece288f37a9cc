#pragma once
// The relay between one head's data machine and the wedge views that draw that head: it
// re-emits the machine's data signals on the GUI thread and keeps the head's display-relevant
// settings. It holds its machine weakly, so it may outlive it.

#include "Engine/StateManager.h"
#include "facade/api/DisplaySettings.h"
#include "facade/api/IVeduruSignals.h"
#include "facade/api/WedgeSettings.h"
#include "model/SystemStateRecords.h"

#include <QImage>

#include <cstdint>
#include <memory>

class DataMachine;
class ISonarSetup;
class SystemState;
struct ProcessedBathyData;
struct ProcessedWaterColData;

namespace zelk_gui_facade {

class DisplayVeduru;

class WedgeVeduru : public IVeduruSignals {
    Q_OBJECT
public:
    WedgeVeduru();
    ~WedgeVeduru() override;

    // Binds the relay to the machine; a second call adds a second set of connections.
    void SetMachine(const std::shared_ptr<DataMachine>& machine);
    // The head's role in its sub-facade; emits nothing.
    void SetSonarRole(int32_t privilege, bool dualHead);
    WedgeSettings GetWedgeSettings() const { return m_wedgeSettings; }
    DisplaySettings GetDisplaySettings() const { return m_displaySettings; }
    std::shared_ptr<DataMachine> GetMachine() const { return m_machine.lock(); }

    // The newest products of the machine; empty when there is none or the machine is gone.
    std::shared_ptr<ProcessedBathyData> GetBathy() const;
    std::shared_ptr<ProcessedWaterColData> GetWC() const;

    // Binds the relay to the display facade of its view area: the views' edits go there, and its
    // time-trace changes set the relay's time-trace flag. Each call adds one more connection.
    void SetDisplay(const std::weak_ptr<DisplayVeduru>& display);
    // The views' edits, handed to the display facade; nothing while it is unbound or gone.
    void SetCursorInfo(CursorInfo cursor);
    void SetSectorParameters(double start, double stop, double direction, double open);
    void RestoreSectorParameters(double start, double stop, double direction, double open);
    void ChangeUpperFilter(double value);
    void ChangeLowerFilter(double value);
    void SetSubWedgeParams(SubWedgeParams params);
    void EnableGraphicalZoom(bool enable);

    // The set-up part of the display settings, as the sub-facades fill their own.
    static void FillDisplaySetup(DisplaySettings& display, const ISonarSetup& setup);

signals:
    void BathyReady();
    void WCReady();
    void MotionDataReady(QImage image);

private:
    void _OnSetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);
    void _OnStateChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void _OnTotalRangeChanged(std::shared_ptr<SystemState> state, uint64_t hint);
    void _OnDisplaySetupChanged(std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint);

    WedgeSettings m_wedgeSettings;
    DisplaySettings m_displaySettings;
    bool m_stateRelayed = false;       // a state change was relayed: later ones only when they differ
    bool m_totalRangeRelayed = false;  // the same for the total range
    bool m_timeTraceRelayed = false;   // and for the time trace switch
    std::weak_ptr<DataMachine> m_machine;
    std::weak_ptr<DisplayVeduru> m_display;
};

}  // namespace zelk_gui_facade
