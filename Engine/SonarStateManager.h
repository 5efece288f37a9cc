#pragma once
// State manager of a live head: owns the head's setup, applies what the head reports or the
// operator sets to the setup or the system state and announces each change with its bit.
// Keeps the (frequency, range) -> (bandwidth, sweep time) table and the transmitter beam
// shown in the GUI.

#include "Engine/BandwidthSweeptimeProvider.h"
#include "Engine/Resolution.h"
#include "Engine/StateManager.h"
#include "model/SonarTypeInfo.h"
#include "model/TxPulseSettings.h"

#include <atomic>
#include <memory>
#include <tuple>

class SonarInfo;

class SonarStateManager : public StateManager {
    Q_OBJECT
public:
    // A default newest-version setup whose sonar_id holds (at most 50 characters of) the id.
    explicit SonarStateManager(const QString& sonarId, QObject* parent = nullptr);
    ~SonarStateManager() override;

    // ---- loading and saving (no signal)
    // Last settings of the head, the survey-type table (fall-back table with a WARN when the
    // file is missing or unreadable) and the roll margin; marks the manager initialised.
    void LoadSonarSettings(const SonarInfo& head);
    // A preset, or "FACTORY"; the time source stays as held unless takeTimeSource is set and the
    // preset holds one ("FACTORY" never moves it).
    void LoadPredefinedSettings(const QString& name, const SonarInfo& head, bool takeTimeSource = false);
    // The factory settings of the head's kind; the time source and NTP server stay as held.
    void LoadFactorySettingsKeepingClock(const SonarInfo& head);
    void SaveSonarSettings(const QString& sonarId);
    // While on, saves keep the roll compensation and beam distribution the head ran when it was
    // switched on (the roll the user set, held off for want of a POS); off, saves write what the
    // head runs.
    void KeepRollForSaving(bool keep);
    // A connection made passive by its request alone (a monitoring start) reads the head's values
    // into the setup; they are not the user's and are not saved over the stored ones.
    void KeepStoredSettings(bool keep) { m_keepStoredSettings = keep; }
    bool KeepsStoredSettings() const { return m_keepStoredSettings; }

    // ---- lookups
    // The table may be read from any thread: a load swaps in a whole new table, and a reader keeps
    // the one it took until it is done with it.
    std::pair<double, double> LookupBandwidthAndSweepTime(double frequency, double range) const;
    std::shared_ptr<const BandwidthSweeptimeProvider> GetBandwidthSweeptimeProvider() const;
    TxPulseSettings GetTxSettings() const;
    Resolution GetResolution() const;
    int GetLowerFrequency() const;
    int GetUpperFrequency() const;
    // (range start, range span, end angle, start angle)
    std::tuple<float, float, float, float> GetRangeAndAngles() const;
    QString GetFirmwareVersion() const { return m_firmware; }
    QString GetDspVersion() const;
    SonarTypeInfo GetSectorLimits() const;

    // ---- plain getters of the setup
    bool GetAutoFocus() const { return D().auto_focus; }
    float GetEndAngle() const { return D().end_angle; }
    float GetStartAngle() const { return D().start_angle; }
    float GetFocus() const { return D().focus; }
    int32_t GetFrequency() const { return D().frequency; }
    int32_t GetGain() const { return D().gain; }
    int32_t GetBandwidth() const { return D().bandwidth; }
    int32_t GetSweepTime() const { return D().sweep_time; }
    int32_t GetMode() const { return D().mode; }
    int32_t GetAutoGain() const { return D().autogain; }
    int32_t GetAdaptiveGate() const { return D().adaptive_gate; }
    bool GetAutomaticBandwidth() const { return D().toggle_auto_bandwidth; }
    int32_t GetResampling() const { return D().resampling; }
    int32_t GetSideScanMode() const { return D().sidescan_mode; }
    float GetSideScanSplitDir() const { return D().sidescan_split_dir; }
    float GetSideScanSplitWidth() const { return D().sidescan_split_width; }
    double GetSecondaryRangeCutoff() const { return D().secondary_range_cutoff; }
    double GetWedgeOverlap() const { return D().wedge_overlap; }
    double GetTpRange() const { return D().tp_range; }
    int32_t GetTestPoint() const { return D().test_point; }
    bool GetAutoPingRate() const { return D().auto_ping_rate; }
    bool GetMatchedFilter() const { return D().toggle_matchfilter; }
    int32_t GetTriggerMode() const { return D().trigger_mode; }
    bool GetPrimaryOfPair() const { return D().primary_of_pair; }
    // through the setup interface
    float GetPingRate() const { return S().GetPingRate(); }
    float GetRangeStart() const { return S().GetRangeStart(); }
    float GetRangeSpan() const { return S().GetRangeSpan(); }
    double GetStartRange() const { return S().GetStartRange(); }
    double GetStopRange() const { return S().GetStopRange(); }
    double GetStartDepth() const { return S().GetStartDepth(); }
    double GetStopDepth() const { return S().GetStopDepth(); }
    double GetDirection() const { return S().GetDirection(); }
    float GetViewingSector() const { return S().GetViewingSector(); }
    double GetMinAngle() const { return S().GetMinAngle(); }
    double GetMaxViewingSector() const { return S().GetMaxViewingSector(); }
    int GetSonarGateMode() const { return S().GetSonarGateMode(); }
    int GetGuiGateMode() const { return S().GetGuiGateMode(); }
    float GetSoundVelocity() const { return S().GetSoundVelocity(); }
    TimingSource GetTimingSource() const;
    void GetMultidetectThresholds(int32_t thresholds[5]) const { S().GetMultidetectThresholds(thresholds); }
    MsbSettings GetMsbSettings() const;
    bool HasMsb() const { return S().HasMsb(); }
    int32_t GetTxBeamNumber() const;
    float GetTxDirection() const;
    float GetTxOpeningAngle() const;
    // from the state
    CommandServiceParams GetCommandServiceParams() const { return St().GetCommandServiceParams(); }
    bool GetFollowingBottom() const { return St().GetFollowingBottom(); }
    double GetFrequencySeparation() const { return St().GetFrequencySeparation(); }
    float GetMaxPingRate() const { return St().GetMaxPingRate(); }
    bool GetMsbCachedAutoBandwidth() const { return St().GetMsbCachedAutoBandwidth(); }
    MultidetectControls GetMultidetectControls() const { return St().GetMultidetectControls(); }
    int32_t GetPingMode() const { return St().GetPingMode(); }
    bool GetPitchStabilization() const { return St().GetPitchCompensation(); }
    double GetRequestedFrequency() const { return St().GetRequestedFrequency(); }
    Resolution GetResolutionPreset() const { return Resolution(St().GetResolutionPreset()); }
    bool GetVexaDisplayAllAngles() const { return St().GetTxDisplayAll(); }
    double GetVexaDisplayAngle() const { return St().GetVexaDisplayAngle(); }
    int32_t GetVexaDisplayBeam() const { return St().GetTxDisplayBeam(); }
    int32_t GetTriggerEdge() const { return St().GetTriggerEdge(); }
    bool GetAcousticZoom() const { return St().GetAcousticZoom(); }
    bool GetForceShowAutoSos() const { return St().GetForceShowAutoSos(); }
    bool GetAutoAdaptiveGatesEnabled() const { return St().GetAutoAdaptiveGatesEnabled(); }

    // ---- setters of the setup (each announces its setup bit)
    void SetPingRate(float rate);
    void SetRangeStart(float range);
    void SetStartRange(double range);
    void SetStopRange(double range);
    void SetDirection(double direction);
    void SetOpeningAngle(double sector);
    void SetGain(int32_t gain);
    void SetFocusDistance(float focus);
    void SetEndAngle(float angle);
    void SetStartAngle(float angle);
    void SetSoundVelocity(float velocity);
    void SetBandwidth(int32_t bandwidth);
    void SetSweepTime(int32_t sweepTime);
    void SetTx(int32_t frequency, int32_t bandwidth, int32_t amplitude, int32_t sweepTime, bool matchedFilter);
    void SetAutomaticBandwidth(bool on);
    void SetTestPoint(int32_t testPoint);
    void SetAutoFocus(bool on);
    void SetOrientationAngle(float angle);
    void SetFlipImage(bool flip);
    void SetStartDepth(double depth);
    void SetStopDepth(double depth);
    void SetOperation(int32_t mode);
    void SetResolution(int32_t vertical, int32_t horizontal);
    void SetMix(int32_t ampPhase);
    void SetMix(int32_t ampPhase, int32_t mixAmplitude);
    void SetVga(double ramp, double second);
    void SetAutoGatePreset(int32_t preset);
    void SetStatThreshold(int32_t groupSize, int32_t colinLimit, int32_t intensityLimit);
    void SetResample(int32_t resampling);
    void SetTriggerMode(int32_t mode);
    void SetGateMode(int mode);
    void SetAutoGain(int32_t autogain);
    void SetTimingSource(int32_t source, const QString& server);
    void SetSideScanMode(int32_t mode);
    void SetTxBeamNumber(int32_t beams);
    void SetTxDirection(float direction);
    void SetTxOpeningAngle(float opening);
    void SetTxSettings(const TxSettings& settings);
    void SetSideScanSplit(float direction, float width);
    void SetTpRange(double range);
    void SetTxAperture(int32_t size, int32_t shading);
    void SetGateTilt(float tilt);
    void SetMultidetectThresholds(const int32_t thresholds[5]);
    void SetGuiGateMode(int mode);
    void SetResampleGeometry(int32_t target);
    void SetMsbSettings(const MsbSettings& settings);
    // without a signal
    void SetAutoPingRate(bool on);
    void SetPrimaryOfPair(bool primary);
    void SetDspVersion(const QString& version);
    void SetFirmwareVersion(const QString& version) { m_firmware = version; }

    // ---- setters of the state
    void SetAcousticZoom(bool on);
    void SetForceShowAutoSos(bool on);
    void SetFollowingBottom(bool on);
    void SetMaxPingRate(float rate);
    void SetTriggerEdge(int32_t edge);
    void SetRequestedFrequency(double frequency);     // direct
    void SetAutoAdaptiveGatesEnabled(bool on);        // direct
    void SetVexaDisplayAllAngles(bool all);
    // Angles outside direction +- opening/2 become 0; then the display beam follows.
    void SetVexaDisplayAngle(double angle);
    void SetPitchStabilization(bool on);              // direct
    void SetPingMode(int32_t mode);
    void SetCommandServiceParams(const CommandServiceParams& params);  // direct
    void SetMultidetectSensitivity(double sensitivity);                // direct
    void SetMultidetectSensitivityFromControl(int value);              // direct
    // without a signal
    void SetFrequencySeparation(double separation);
    void SetMsbCachedAutoBandwidth(bool on);
    void SetResolutionPreset(const Resolution& preset);

    static log4cpp::Category& s_log;

protected:
    void _UpdateVexaDisplayBeam();

private:
    const SonarSetupData& D() const { return GetSonarSetup()->GetSetupData(); }
    SonarSetupData& W() { return GetSonarSetup()->GetSetupData(); }
    const ISonarSetup& S() const { return *GetSonarSetup(); }
    ISonarSetup& S() { return *GetSonarSetup(); }
    const SystemState& St() const { return *GetSystemState(); }
    SystemState& St() { return *GetSystemState(); }

    // Read and swapped through std::atomic_load/atomic_store only.
    std::shared_ptr<const BandwidthSweeptimeProvider> m_table;
    QString m_firmware;
    std::atomic<bool> m_keepStoredSettings{false};
    std::atomic<bool> m_rollKept{false};
    std::atomic<int32_t> m_keptRoll{0}, m_keptResampling{0};
};
