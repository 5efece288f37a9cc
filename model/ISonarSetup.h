/*
 * Lets callers read and change a sonar setup without knowing which class holds it. Each operation
 * is pure virtual, so an implementation has to supply all of them before it can be created. Single
 * values are returned directly, while structures and the thresholds pass through objects the
 * caller provides. The non-const GetSetupData hands out a reference to the setup data, which opens
 * a second way to change it beside the setters.
 */
#pragma once
// The versioned sonar setup: one interface over the setup record of every version.
// Angles are degrees, distances metres.

#include "model/SonarSetupData.h"
#include "model/SonarTypeInfo.h"

class ISonarSetup
{
public:
    // Deleting an implementation through an ISonarSetup pointer needs this to be virtual.
    virtual ~ISonarSetup() = default;

    virtual float GetPingRate() const = 0;
    virtual void SetPingRate(float rate) = 0;
    virtual float GetRangeStart() const = 0;
    virtual float GetRangeSpan() const = 0;
    virtual void SetStartRange(double range) = 0;
    virtual double GetStartRange() const = 0;
    virtual void SetStopRange(double range) = 0;
    virtual double GetStopRange() const = 0;
    virtual void SetDirection(double direction) = 0;
    virtual double GetDirection() const = 0;
    // Read as float but set as double, so a value such as 0.1 does not compare equal to what was
    // set.
    virtual float GetViewingSector() const = 0;
    virtual void SetViewingSector(double sector) = 0;
    virtual const SonarSetupData& GetSetupData() const = 0;
    virtual SonarSetupData& GetSetupData() = 0;
    virtual void SetStartDepth(double depth) = 0;
    virtual double GetStartDepth() const = 0;
    virtual void SetStopDepth(double depth) = 0;
    virtual double GetStopDepth() const = 0;
    virtual void SetSonarGateMode(int mode) = 0;
    virtual int GetSonarGateMode() const = 0;
    virtual void SetGuiGateMode(int mode) = 0;
    virtual int GetGuiGateMode() const = 0;
    virtual void SetSoundVelocity(float velocity) = 0;
    virtual float GetSoundVelocity() const = 0;
    // Setters and getters do not pair up by name here: the old stop scan has no getter, and the
    // old stop depth and range have no setter.
    virtual void SetOldStartScan(double value) = 0;
    virtual void SetOldStopScan(double value) = 0;
    virtual double GetOldStartScan() const = 0;
    virtual double GetOldStopDepth() const = 0;
    virtual double GetOldStopRange() const = 0;
    virtual void GetTimingSource(TimingSource& source) const = 0;
    virtual void SetTimingSource(const TimingSource& source) = 0;
    virtual void SetTriggerMode(int mode) = 0;
    virtual int GetTriggerMode() const = 0;
    virtual void SetTiltAngle(float tilt) = 0;
    virtual float GetTiltAngle() const = 0;
    virtual void GetSonarType(SonarTypeInfo& type) const = 0;
    virtual double GetMinAngle() const = 0;
    virtual double GetMaxViewingSector() const = 0;
    virtual int GetApertureSize() const = 0;
    virtual int GetApertureShading() const = 0;
    virtual void SetOrientationAngle(float angle) = 0;
    virtual float GetOrientationAngle() const = 0;
    // The compiler does not check the 5, since the parameter is really a pointer; callers must
    // pass at least five elements.
    virtual void SetMultidetectThresholds(const int32_t thresholds[5]) = 0;
    virtual void GetMultidetectThresholds(int32_t thresholds[5]) const = 0;
    virtual void SetTxSettings(const TxSettings& settings) = 0;
    virtual void GetTxSettings(TxSettings& settings) const = 0;
    virtual void SetMsbSettings(const MsbSettings& settings) = 0;
    virtual void GetMsbSettings(MsbSettings& settings) const = 0;
    virtual bool HasMsb() const = 0;
};
