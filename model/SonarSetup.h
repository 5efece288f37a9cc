#pragma once
// The setup the rest of the system holds: owns one version object, made from the record's
// version number, and forwards the interface to it.

#include "model/SonarSetupVersions.h"

#include <cstddef>
#include <memory>

// Builds the version object that reads this record: 0, 1, 2 as such, 3 and 4 by version 4,
// 5 to 15 as such, 16 and every other value (larger or negative) by version 16.
std::unique_ptr<SonarSetup_V00> MakeSonarSetupVersion(const SonarSetupData& record);

class SonarSetup : public ISonarSetup
{
public:
    // The default setup of version 16.
    SonarSetup();
    // Takes over a version object (a null one is replaced by the default setup).
    explicit SonarSetup(std::unique_ptr<SonarSetup_V00> version);
    // An independent copy of another setup: its record, and its old start and stop scan
    // where they are greater than 0. The timing source is not part of the record and is not
    // carried over. A null source gives the default setup.
    explicit SonarSetup(const std::shared_ptr<ISonarSetup>& source);
    SonarSetup(const SonarSetup&) = delete;
    SonarSetup& operator=(const SonarSetup&) = delete;
    ~SonarSetup() override = default;

    // Replaces the owned object with one built from this record.
    void SetSetupData(const SonarSetupData& record);
    // The same from outside bytes; refuses (false, logged) fewer bytes than a record holds and
    // reads only the first record's worth of longer input.
    bool SetSetupDataFromBytes(const void* bytes, std::size_t size);

    // The owned version object (to ask which version class reads the record).
    const SonarSetup_V00& GetVersionObject() const { return *m_setup; }
    double GetOldStopScan() const { return m_setup->GetOldStopScan(); }

    float GetPingRate() const override { return m_setup->GetPingRate(); }
    void SetPingRate(float rate) override { m_setup->SetPingRate(rate); }
    float GetRangeStart() const override { return m_setup->GetRangeStart(); }
    float GetRangeSpan() const override { return m_setup->GetRangeSpan(); }
    void SetStartRange(double range) override { m_setup->SetStartRange(range); }
    double GetStartRange() const override { return m_setup->GetStartRange(); }
    void SetStopRange(double range) override { m_setup->SetStopRange(range); }
    double GetStopRange() const override { return m_setup->GetStopRange(); }
    void SetDirection(double direction) override { m_setup->SetDirection(direction); }
    double GetDirection() const override { return m_setup->GetDirection(); }
    float GetViewingSector() const override { return m_setup->GetViewingSector(); }
    void SetViewingSector(double sector) override { m_setup->SetViewingSector(sector); }
    const SonarSetupData& GetSetupData() const override { return m_setup->GetSetupData(); }
    SonarSetupData& GetSetupData() override { return m_setup->GetSetupData(); }
    void SetStartDepth(double depth) override { m_setup->SetStartDepth(depth); }
    double GetStartDepth() const override { return m_setup->GetStartDepth(); }
    void SetStopDepth(double depth) override { m_setup->SetStopDepth(depth); }
    double GetStopDepth() const override { return m_setup->GetStopDepth(); }
    void SetSonarGateMode(int mode) override { m_setup->SetSonarGateMode(mode); }
    int GetSonarGateMode() const override { return m_setup->GetSonarGateMode(); }
    void SetGuiGateMode(int mode) override { m_setup->SetGuiGateMode(mode); }
    int GetGuiGateMode() const override { return m_setup->GetGuiGateMode(); }
    void SetSoundVelocity(float velocity) override { m_setup->SetSoundVelocity(velocity); }
    float GetSoundVelocity() const override { return m_setup->GetSoundVelocity(); }
    void SetOldStartScan(double value) override { m_setup->SetOldStartScan(value); }
    void SetOldStopScan(double value) override { m_setup->SetOldStopScan(value); }
    double GetOldStartScan() const override { return m_setup->GetOldStartScan(); }
    double GetOldStopDepth() const override { return m_setup->GetOldStopDepth(); }
    double GetOldStopRange() const override { return m_setup->GetOldStopRange(); }
    void GetTimingSource(TimingSource& source) const override { m_setup->GetTimingSource(source); }
    void SetTimingSource(const TimingSource& source) override { m_setup->SetTimingSource(source); }
    void SetTriggerMode(int mode) override { m_setup->SetTriggerMode(mode); }
    int GetTriggerMode() const override { return m_setup->GetTriggerMode(); }
    void SetTiltAngle(float tilt) override { m_setup->SetTiltAngle(tilt); }
    float GetTiltAngle() const override { return m_setup->GetTiltAngle(); }
    void GetSonarType(SonarTypeInfo& type) const override { m_setup->GetSonarType(type); }
    double GetMinAngle() const override { return m_setup->GetMinAngle(); }
    double GetMaxViewingSector() const override { return m_setup->GetMaxViewingSector(); }
    int GetApertureSize() const override { return m_setup->GetApertureSize(); }
    int GetApertureShading() const override { return m_setup->GetApertureShading(); }
    void SetOrientationAngle(float angle) override { m_setup->SetOrientationAngle(angle); }
    float GetOrientationAngle() const override { return m_setup->GetOrientationAngle(); }
    void SetMultidetectThresholds(const int32_t thresholds[5]) override
    {
        m_setup->SetMultidetectThresholds(thresholds);
    }
    void GetMultidetectThresholds(int32_t thresholds[5]) const override
    {
        m_setup->GetMultidetectThresholds(thresholds);
    }
    void SetTxSettings(const TxSettings& settings) override { m_setup->SetTxSettings(settings); }
    void GetTxSettings(TxSettings& settings) const override { m_setup->GetTxSettings(settings); }
    void SetMsbSettings(const MsbSettings& settings) override { m_setup->SetMsbSettings(settings); }
    void GetMsbSettings(MsbSettings& settings) const override { m_setup->GetMsbSettings(settings); }
    bool HasMsb() const override { return m_setup->HasMsb(); }

private:
    std::unique_ptr<SonarSetup_V00> m_setup;
};
