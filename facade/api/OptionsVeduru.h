#pragma once
// Application options of one sonar: units, image quality, bottom points, text size, timing,
// trigger edge, wedge orientation, point colours, colour map and gamma.

#include "facade/api/ControlTypes.h"
#include "facade/api/IVeduruSignals.h"
#include "model/SystemStateRecords.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class SystemState;

class ISonarSetup;

namespace zelk_gui_facade {

struct OptionsSettings {
    bool metric = true;  // the system state's unit system 0 until a sonar says otherwise
    int imageQuality = 0;
    int bottomPointSize = 2;        // the system state's defaults until a sonar's state arrives
    double displayTextSize = 10.0;
    int timingSource = 0;
    QString timingServer;
    int otherTimingSource = -1;  // the last source beyond 0, 1, 3 and 4 the head has run, -1 for none
    QStringList sonarAddresses;  // the IP address of each head
    int triggerEdge = 0;
    int wedgeDisplayPreference = 0;
    BathyPointsColor bathyPointColors;  // ARGB: good, low SNR, flyer, bad, multidetect
    int bathyPresetColors = 0;
    QString colorMap;
    double gamma = 0.0;
    bool positionFlag = false;
};

class OptionsVeduru : public VeduruSignals {
public:
    // The colour map starts as "rust2".
    explicit OptionsVeduru(IVeduruSignals* emitter);
    ~OptionsVeduru() override = default;

    virtual OptionsSettings GetOptions();
    virtual void SetSonarTiming(int source, QString server) = 0;
    virtual void SetTriggerEdge(TriggerEdge edge) = 0;
    virtual void SetBottomPointSize(int size) = 0;
    virtual void SetDisplayTextSize(int size) = 0;
    virtual void SetWedgeDisplayPreference(WedgeDisplayPreference preference) = 0;
    virtual void SetImageQuality(int quality) = 0;
    virtual void SetUnitSystem(UnitSystem units) = 0;
    virtual void SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors) = 0;
    virtual void SetColorMap(QString name) = 0;
    virtual void SetGamma(double gamma) = 0;

    // Copies the option values of the state; emits OptionsChanged once when any differed.
    void UpdateFromSystemState(const SystemState& state);
    // Copies the setup's timing source and server; emits OptionsChanged when either differed.
    void UpdateFromSetupTiming(const ISonarSetup& setup);
    // Takes the trigger mode the head holds: on an external mode the trigger edge shown is the
    // head's; emits OptionsChanged when the edge shown changed.
    void UpdateFromSetupTrigger(const ISonarSetup& setup);
    // The sonar-setup change hint concerns the trigger mode.
    static bool IsSetupTriggerChange(uint64_t hint);
    // The system-state change hint concerns the options.
    static bool IsOptionsChange(uint64_t hint);
    static constexpr uint64_t kOptionsChangeMask = 0x0000601C00230242;

protected:
    OptionsSettings m_options;

private:
    int _ShownTriggerEdge() const;
    int m_stateTriggerEdge = 0;   // the edge the user chose (the system state's)
    int m_heldTriggerMode = -1;   // the head's trigger mode, -1 until a setup arrives
};

// The sonar-setup change hint concerns the timing source (the bathymetric sub-facade re-reads it).
bool IsSetupTimingChange(uint64_t hint);
constexpr uint64_t kSetupTimingChangeMask = 0x0000400000000000;

}  // namespace zelk_gui_facade
