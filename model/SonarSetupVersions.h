/*
 * Declares a single inheritance chain in which a call resolves to the latest override at or before
 * the object's version, so changing a method in one class also changes the later classes that do
 * not override it again. Public constructors take a record and pass a gate layout up through the
 * protected two-argument constructors to the base, which unpacks the record once. Apart from the
 * old scan values and the timing source, the state lives in the base's record copy, so the classes
 * differ in interpretation rather than in storage.
 */
#pragma once
// One class per setup record version; each reads the same record the way its version meant
// it and overrides only what changed in that version. There is no class for version 3.

#include "model/ISonarSetup.h"

// Base of the chain and the full set of defaults. Where this version has no field for a setting,
// the setter does nothing and the getter returns a fixed or default value, so callers can use the
// whole interface on any version.
class SonarSetup_V00 : public ISonarSetup
{
public:
    // Picks SplitFields itself, so derived classes have to use the protected constructor to choose
    // another layout.
    explicit SonarSetup_V00(const SonarSetupData& record);
    ~SonarSetup_V00() override = default;

    float GetPingRate() const override;
    void SetPingRate(float rate) override;
    float GetRangeStart() const override;
    float GetRangeSpan() const override;
    void SetStartRange(double range) override;
    double GetStartRange() const override;
    void SetStopRange(double range) override;
    double GetStopRange() const override;
    void SetDirection(double direction) override;
    double GetDirection() const override;
    float GetViewingSector() const override;
    void SetViewingSector(double sector) override;
    const SonarSetupData& GetSetupData() const override { return m_data; }
    // Gives direct access to the object's own copy. Writes through it skip the conversions and
    // gate mode checks of the setters, and the reference is valid only as long as the object
    // lives.
    SonarSetupData& GetSetupData() override { return m_data; }
    void SetStartDepth(double depth) override;
    double GetStartDepth() const override;
    void SetStopDepth(double depth) override;
    double GetStopDepth() const override;
    void SetSonarGateMode(int mode) override;
    int GetSonarGateMode() const override;
    void SetGuiGateMode(int mode) override;
    int GetGuiGateMode() const override;
    void SetSoundVelocity(float velocity) override;
    float GetSoundVelocity() const override;
    // The old scan values sit beside the record, so setting them does not change start_scan or
    // stop_scan.
    void SetOldStartScan(double value) override { m_oldStartScan = value; }
    void SetOldStopScan(double value) override { m_oldStopScan = value; }
    double GetOldStartScan() const override { return m_oldStartScan; }
    double GetOldStopDepth() const override;
    double GetOldStopRange() const override;
    void GetTimingSource(TimingSource& source) const override;
    void SetTimingSource(const TimingSource& source) override;
    void SetTriggerMode(int mode) override;
    int GetTriggerMode() const override;
    void SetTiltAngle(float tilt) override;
    float GetTiltAngle() const override;
    void GetSonarType(SonarTypeInfo& type) const override;
    double GetMinAngle() const override;
    double GetMaxViewingSector() const override;
    int GetApertureSize() const override;
    int GetApertureShading() const override;
    void SetOrientationAngle(float angle) override;
    float GetOrientationAngle() const override;
    void SetMultidetectThresholds(const int32_t thresholds[5]) override;
    void GetMultidetectThresholds(int32_t thresholds[5]) const override;
    void SetTxSettings(const TxSettings& settings) override;
    void GetTxSettings(TxSettings& settings) const override;
    void SetMsbSettings(const MsbSettings& settings) override;
    void GetMsbSettings(MsbSettings& settings) const override;
    bool HasMsb() const override;

    // The old stop scan has no getter in the interface; the wrapper reads it here.
    double GetOldStopScan() const { return m_oldStopScan; }

protected:
    // SplitFields makes the constructor overwrite start_scan and stop_scan with values built from
    // start_v4 and stop_depth_v4. StartStopScan keeps both as they arrived; with the wrong choice,
    // a version 5 record would lose its gate.
    enum class GateLayout { SplitFields, StartStopScan };
    SonarSetup_V00();  // zeroed record
    // Reached by the record constructors of all versions, so copying and flag handling exist in
    // one place.
    SonarSetup_V00(const SonarSetupData& record, GateLayout layout);

    // Stop range through the sector edges (tilted) when the GUI gates by depth.
    double StopScanAsRange(double stopScan) const;
    // Sector setters without the stop-range hand-back of the oldest versions.
    void SetDirectionAngles(double direction);
    void SetViewingSectorAngles(double sector);

    // A copy made at construction; later changes to the caller's record are not seen here.
    SonarSetupData m_data;
    // Gate values as they stood in the incoming record, before any split-field conversion, or 0
    // for a default setup. A stop value of 0 or less makes the old-stop getters use stop_scan.
    double m_oldStartScan = 0.0;
    double m_oldStopScan = 0.0;
};

// Takes start and span from the depth fields instead of the version 0 range fields. Overriding
// these two getters is enough, because the inherited GetStartRange and GetStopRange call them.
class SonarSetup_V01 : public SonarSetup_V00
{
public:
    explicit SonarSetup_V01(const SonarSetupData& record) : SonarSetup_V00(record, GateLayout::SplitFields) {}
    float GetRangeStart() const override;
    float GetRangeSpan() const override;

protected:
    // Protected because the zeroed record carries no version number yet; version 16 builds on this
    // chain and fills it in.
    SonarSetup_V01() = default;
    SonarSetup_V01(const SonarSetupData& record, GateLayout layout) : SonarSetup_V00(record, layout) {}
};

// ping_rate holds a float from here on, no longer integer bits. Getter and setter have to change
// together, since reading one form as the other gives an unrelated number.
class SonarSetup_V02 : public SonarSetup_V01
{
public:
    explicit SonarSetup_V02(const SonarSetupData& record) : SonarSetup_V01(record, GateLayout::SplitFields) {}
    float GetPingRate() const override;
    void SetPingRate(float rate) override;

protected:
    SonarSetup_V02() = default;
    SonarSetup_V02(const SonarSetupData& record, GateLayout layout) : SonarSetup_V01(record, layout) {}
};

// Reads records of versions 3 and 4.
class SonarSetup_V04 : public SonarSetup_V02
{
public:
    // Still the split layout, and no overrides: the accessors behave exactly as in version 2.
    explicit SonarSetup_V04(const SonarSetupData& record) : SonarSetup_V02(record, GateLayout::SplitFields) {}

protected:
    SonarSetup_V04() = default;
    SonarSetup_V04(const SonarSetupData& record, GateLayout layout) : SonarSetup_V02(record, layout) {}
};

// From here on the gate is one start and one stop value (start_scan, stop_scan).
class SonarSetup_V05 : public SonarSetup_V04
{
public:
    // First class to pass StartStopScan, so start_scan and stop_scan are taken from the record
    // unchanged.
    explicit SonarSetup_V05(const SonarSetupData& record) : SonarSetup_V04(record, GateLayout::StartStopScan) {}
    float GetRangeStart() const override;
    float GetRangeSpan() const override;
    void SetStartRange(double range) override;
    double GetStartRange() const override;
    void SetStopRange(double range) override;
    double GetStopRange() const override;
    void SetDirection(double direction) override;
    void SetViewingSector(double sector) override;
    void SetStartDepth(double depth) override;
    double GetStartDepth() const override;
    void SetStopDepth(double depth) override;
    double GetStopDepth() const override;

protected:
    SonarSetup_V05() = default;
    SonarSetup_V05(const SonarSetupData& record, GateLayout layout) : SonarSetup_V04(record, layout) {}
};

// Sound velocity moves from a whole-number field to sound_velocity, which keeps fractions, and the
// timing source can now be set and read back.
class SonarSetup_V06 : public SonarSetup_V05
{
public:
    explicit SonarSetup_V06(const SonarSetupData& record) : SonarSetup_V05(record, GateLayout::StartStopScan) {}
    void SetSoundVelocity(float velocity) override;
    float GetSoundVelocity() const override;
    void GetTimingSource(TimingSource& source) const override;
    void SetTimingSource(const TimingSource& source) override;

protected:
    SonarSetup_V06() = default;
    SonarSetup_V06(const SonarSetupData& record, GateLayout layout) : SonarSetup_V05(record, layout) {}

    // Not part of the record: it starts with its defaults, and copying the data from GetSetupData
    // leaves it behind.
    TimingSource m_timingSource;
};

// The trigger mode is stored and returned as written, where earlier versions derive it from the
// ping rate and the adaptive flag.
class SonarSetup_V07 : public SonarSetup_V06
{
public:
    explicit SonarSetup_V07(const SonarSetupData& record) : SonarSetup_V06(record, GateLayout::StartStopScan) {}
    void SetTriggerMode(int mode) override;
    int GetTriggerMode() const override;

protected:
    SonarSetup_V07() = default;
    SonarSetup_V07(const SonarSetupData& record, GateLayout layout) : SonarSetup_V06(record, layout) {}
};

// Versions 8 to 11 keep orientation (forward-looking) or tilt + 180 (bathymetry) at offset 304.
class SonarSetup_V08 : public SonarSetup_V07
{
public:
    explicit SonarSetup_V08(const SonarSetupData& record) : SonarSetup_V07(record, GateLayout::StartStopScan) {}
    void SetTiltAngle(float tilt) override;
    float GetTiltAngle() const override;
    // Writes the same field as SetTiltAngle, so the later of the two calls replaces the earlier
    // value.
    void SetOrientationAngle(float angle) override;
    float GetOrientationAngle() const override;

protected:
    SonarSetup_V08() = default;
    SonarSetup_V08(const SonarSetupData& record, GateLayout layout) : SonarSetup_V07(record, layout) {}
};

// The sonar type now depends on the record instead of being fixed, and roll_margin becomes the
// minimum angle, which also sets the inherited maximum viewing sector.
class SonarSetup_V09 : public SonarSetup_V08
{
public:
    explicit SonarSetup_V09(const SonarSetupData& record) : SonarSetup_V08(record, GateLayout::StartStopScan) {}
    void GetSonarType(SonarTypeInfo& type) const override;
    double GetMinAngle() const override;

protected:
    SonarSetup_V09() = default;
    SonarSetup_V09(const SonarSetupData& record, GateLayout layout) : SonarSetup_V08(record, layout) {}
};

// Adds no overrides, so its accessors behave as in version 9.
class SonarSetup_V010 : public SonarSetup_V09
{
public:
    explicit SonarSetup_V010(const SonarSetupData& record) : SonarSetup_V09(record, GateLayout::StartStopScan) {}

protected:
    SonarSetup_V010() = default;
    SonarSetup_V010(const SonarSetupData& record, GateLayout layout) : SonarSetup_V09(record, layout) {}
};

// Aperture size and shading come from the record; earlier versions report the constants 64 and 1.
class SonarSetup_V011 : public SonarSetup_V010
{
public:
    explicit SonarSetup_V011(const SonarSetupData& record) : SonarSetup_V010(record, GateLayout::StartStopScan) {}
    int GetApertureSize() const override;
    int GetApertureShading() const override;

protected:
    SonarSetup_V011() = default;
    SonarSetup_V011(const SonarSetupData& record, GateLayout layout) : SonarSetup_V010(record, layout) {}
};

// Tilt and orientation get separate fields, stored without the 180 offset and independent of mode.
// Setting one no longer disturbs the other.
class SonarSetup_V012 : public SonarSetup_V011
{
public:
    explicit SonarSetup_V012(const SonarSetupData& record) : SonarSetup_V011(record, GateLayout::StartStopScan) {}
    void SetTiltAngle(float tilt) override;
    float GetTiltAngle() const override;
    void SetOrientationAngle(float angle) override;
    float GetOrientationAngle() const override;

protected:
    SonarSetup_V012() = default;
    SonarSetup_V012(const SonarSetupData& record, GateLayout layout) : SonarSetup_V011(record, layout) {}
};

// The type follows sonar_kind alone; a beam count of 256 or 512 no longer takes precedence.
class SonarSetup_V013 : public SonarSetup_V012
{
public:
    explicit SonarSetup_V013(const SonarSetupData& record) : SonarSetup_V012(record, GateLayout::StartStopScan) {}
    void GetSonarType(SonarTypeInfo& type) const override;

protected:
    SonarSetup_V013() = default;
    SonarSetup_V013(const SonarSetupData& record, GateLayout layout) : SonarSetup_V012(record, layout) {}
};

// Thresholds are now stored in the record; before this version they are ignored on writing and
// read as zeros.
class SonarSetup_V014 : public SonarSetup_V013
{
public:
    explicit SonarSetup_V014(const SonarSetupData& record) : SonarSetup_V013(record, GateLayout::StartStopScan) {}
    void SetMultidetectThresholds(const int32_t thresholds[5]) override;
    void GetMultidetectThresholds(int32_t thresholds[5]) const override;

protected:
    SonarSetup_V014() = default;
    SonarSetup_V014(const SonarSetupData& record, GateLayout layout) : SonarSetup_V013(record, layout) {}
};

// From version 15 the GUI gate mode has a field of its own and the gate setters follow it.
class SonarSetup_V015 : public SonarSetup_V014
{
public:
    // Construction is as in version 5, but the inherited stop conversions now follow
    // gui_gate_mode, because they call the GetGuiGateMode overridden below.
    explicit SonarSetup_V015(const SonarSetupData& record) : SonarSetup_V014(record, GateLayout::StartStopScan) {}
    void SetStartRange(double range) override;
    void SetStopRange(double range) override;
    void SetStartDepth(double depth) override;
    double GetStartDepth() const override;
    void SetStopDepth(double depth) override;
    // Returns stop_scan unconverted in all modes, unlike version 5, which turns a range into a
    // depth in mode 0.
    double GetStopDepth() const override;
    // Returns the stored mode; roll compensation no longer turns it into 2.
    int GetSonarGateMode() const override;
    void SetGuiGateMode(int mode) override;
    int GetGuiGateMode() const override;

protected:
    SonarSetup_V015() = default;
    SonarSetup_V015(const SonarSetupData& record, GateLayout layout) : SonarSetup_V014(record, layout) {}
};

// End of the chain and the only class that can be created without a record. It stores both MSB
// sets, which earlier versions ignore.
class SonarSetup_V016 : public SonarSetup_V015
{
public:
    // The default setup: zeroed record, version 16, tp_range -1.
    SonarSetup_V016();
    // Keeps the version and tp_range of the given record; the defaults 16 and -1 apply only to the
    // constructor without arguments.
    explicit SonarSetup_V016(const SonarSetupData& record) : SonarSetup_V015(record, GateLayout::StartStopScan) {}
    void SetMsbSettings(const MsbSettings& settings) override;
    void GetMsbSettings(MsbSettings& settings) const override;
    bool HasMsb() const override;
};
