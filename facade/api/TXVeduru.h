#pragma once
// The transmitter of a live sonar as its panels see it: ping mode and rate, frequency, pulse,
// band modes, multi-frequency (MSB) modes, aperture and the steerable transmitter module (Vexa).

#include "facade/api/BandMode.h"
#include "facade/api/ControlTypes.h"
#include "facade/api/IVeduruSignals.h"
#include "model/TxPulseSettings.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

class ISonarSetup;
class SystemState;
namespace TriggerMode {
enum Mode : int32_t;
}

namespace zelk_gui_facade {

struct TXState {
    bool enabled = false;  // settings may be changed: all heads linked, not passive
    bool passive = false;
    bool matchFilter = false;
    bool automaticBandwidth = false;
    bool manualPulseAllowed = false;  // bandwidth and sweep time entered by hand
    BandMode bandMode;
    std::vector<int> bandModes{BandMode::CW, BandMode::FMShortRange, BandMode::FMLongRange};
    double bandwidth = 0.0;  // kHz
    double sweepTime = 0.0;  // microseconds
    double maxSweepTime = 600.0;
    int pulseAmplitude = 0;
    double requestedFrequency = 0.0;  // kHz
    double frequencySeparation = 0.0;
    std::vector<int> frequencyPresets;
    std::vector<int> frequencyLimits;
    int msbMode = 0;  // 0 off, 1 custom, 2 to 6 named
    std::vector<std::pair<QString, int>> msbModes{{QStringLiteral("190-370 kHz"), 2}};
    int pingMode = 0;
    double maxPingRate = 0.0;   // Hz, the fixed rate asked
    double heldPingRate = 0.0;  // Hz, the rate the head confirmed
    std::map<int, bool> bandAvailability;  // band-mode types 0 to 3
    bool vexaPresent = false;
    bool pitchCompensationOff = false;
    bool vexaActive = false;
    int txDisplayBeam = 0;
    int vexaBeamNumber = 0;
    double vexaDirection = 0.0;     // degrees
    double vexaOpeningAngle = 0.0;  // degrees
    double modelOptionValue = 0.0;
    int modelKind = 0;     // 0 bathymetric, 1 forward-looking
    int apertureCode = 0;  // 2 for the large aperture, else 1
    // Enabling of the transmit panel's rows, keyed by row (ControlEnables).
    std::map<int, bool> controlEnables;
};

class TXVeduru : public VeduruSignals {
public:
    // The rows of the transmit panel that the control enables key.
    enum ControlRow : int {
        FrequencyRow = 0,
        AutoBandwidthRow = 1,
        BandModeRow = 2,
        ResolutionRow = 3,
        SweepTimeRow = 4,
        BandwidthRow = 5,
        PingRateRow = 6,
        MatchFilterRow = 7,
        PulseAmplitudeRow = 8,
    };
    struct Pulse {
        double bandwidth = 0.0;  // kHz
        double sweepTime = 0.0;  // microseconds
    };

    explicit TXVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~TXVeduru() override = default;

    virtual TXState GetTXState() { return m_tx; }
    virtual void SetPingMode(PingMode mode) = 0;
    virtual void SetPingRate(double rate) = 0;
    virtual void EnableAutomaticBandwidth(bool enable) = 0;
    virtual void SetMsbMode(int mode) = 0;
    virtual void SetFrequency(double frequency) = 0;
    virtual void SetMatchFilter(bool on) = 0;
    virtual void SetSweepTime(double sweepTime) = 0;
    virtual void SetBandwidth(double bandwidth) = 0;
    // Implementations send PulseForBandMode, and nothing when it has no pulse.
    virtual void SetBandMode(BandMode mode) = 0;
    virtual void SetPulseAmplitude(int amplitude) = 0;
    virtual void StopVexaScanning() = 0;
    virtual void SetVexaBeamNumber(int number) = 0;
    virtual void SetVexaDirection(double degrees) = 0;
    virtual void SetVexaOpeningAngle(double degrees) = 0;
    virtual void SetVexaDisplayAllAngles(bool all) = 0;
    virtual void SetVexaDisplayAngle(double degrees) = 0;
    virtual void SetTxAperture(ApertureWidth width) = 0;

    // Copies the transmit values of a new setup; emits TXChanged once when any changed.
    void UpdateFromSetup(const ISonarSetup& setup);
    // Copies the transmit values of a new system state; emits TXChanged once when any changed.
    void UpdateFromSystemState(const SystemState& state);
    // The ping rate the head confirmed (the setup's), shown beside a fixed rate asked.
    void UpdateHeldPingRate(double rate);
    // The pulse of the record, for ChangeTxSettings.
    TxPulseSettings MakeTxSettings() const;

    // The setup / system-state change hint concerns the transmitter.
    static bool IsSetupChange(uint64_t hint);
    static bool IsSystemStateChange(uint64_t hint);
    static constexpr uint64_t kSetupChangeMask = 0x108200000009F000;
    static constexpr uint64_t kSystemStateChangeMask = 0x0144404000000000;

    // 1 -> 0, 2 -> 2, 4 -> 4, any other -> 6.
    static TriggerMode::Mode TriggerModeForPingMode(int pingMode);
    // 2 for the large aperture (64), else 1.
    static int ApertureCode(int apertureSize);
    // The bandwidth and sweep time of a band mode of types 1 to 4; none (with the ERROR lines of
    // BandMode) for custom and unknown types, so that nothing is sent.
    static std::optional<Pulse> PulseForBandMode(const BandMode& mode);
    // Which rows of the transmit panel the band availability leaves usable: the automatic
    // bandwidth and the match filter need an FM band, a free bandwidth needs the custom band; the
    // other rows stay enabled.
    static std::map<int, bool> ControlEnables(const std::map<int, bool>& bandAvailability);

protected:
    TXState m_tx;
};

}  // namespace zelk_gui_facade
