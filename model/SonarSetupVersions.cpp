/*
 * Translates setup values between one shared record layout and the meaning each record version
 * gave its fields. The base constructor copies the record, normalises its flags and, for the split
 * gate layout, folds the separate start and stop fields into start_scan and stop_scan; the
 * accessors then work on that copy. Later versions replace single accessors, and because base
 * helpers call virtual getters, an override of tilt, minimum angle or GUI gate mode also changes
 * the ranges and sector limits derived from it. Angles and modes steer the conversions, so they
 * have to be in place before gate values are written.
 */
#include "model/SonarSetupVersions.h"

#include "model/Units.h"

#include <log4cpp/Category.hh>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
log4cpp::Category& s_sonarSetupVersionsLog = log4cpp::Category::getInstance("SonarSetup");

// Whole-number fields of the oldest versions cannot hold every float; such values are stored
// as 0 and reported once per field.
int32_t ToInt32Field(double value, bool roundHalfAway, const char* field, std::atomic<bool>& reported)
{
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, while truncation gives 2 and -2.
    const double v = roundHalfAway ? std::round(value) : std::trunc(value);
    // A double holds both int32_t limits exactly, so the comparison has no rounding error. NaN,
    // infinity and out-of-range values must not reach the cast, where they would be undefined
    // behaviour.
    if (std::isfinite(v) && v >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
        v <= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return static_cast<int32_t>(v);
    // exchange returns the previous state, so a single caller logs even when several threads fail
    // at once. The flag is set even if WARN is disabled, so enabling it later does not bring the
    // message back.
    if (!reported.exchange(true) && s_sonarSetupVersionsLog.isPriorityEnabled(log4cpp::Priority::WARN))
        s_sonarSetupVersionsLog.warnStream() << "Value " << value << " does not fit the whole-number field " << field
                            << "; stored as 0";
    return 0;
}

// These flags are shared by all setup objects, so a field is reported once per process, not once
// per object.
std::atomic<bool> reportedPingRate{false};
std::atomic<bool> reportedSoundVelocity{false};
std::atomic<bool> reportedOrientation{false};

// Copying the bytes reads an integer out of a field declared with another type; a pointer cast
// would break the aliasing rules.
int32_t ReadInt32(const void* field)
{
    int32_t v;
    std::memcpy(&v, field, sizeof v);
    return v;
}

void WriteInt32(void* field, int32_t v) { std::memcpy(field, &v, sizeof v); }
}  // namespace

// ---------------------------------------------------------------- version 0 (and common rules)

SonarSetup_V00::SonarSetup_V00()
{
    std::memset(&m_data, 0, sizeof m_data);
}

SonarSetup_V00::SonarSetup_V00(const SonarSetupData& record) : SonarSetup_V00(record, GateLayout::SplitFields) {}

SonarSetup_V00::SonarSetup_V00(const SonarSetupData& record, GateLayout layout)
{
    unsigned char raw[sizeof(SonarSetupData)];
    std::memcpy(raw, &record, sizeof raw);
    // Runs on the raw bytes, before they become m_data and its typed fields are read.
    NormaliseSetupFlags(raw);
    std::memcpy(&m_data, raw, sizeof raw);
    // Has to come before the split-field branch, which overwrites start_scan and stop_scan.
    m_oldStartScan = m_data.start_scan;
    m_oldStopScan = m_data.stop_scan;
    if (layout == GateLayout::SplitFields) {
        // Versions 0 to 4 kept start and stop depth in their own fields.
        m_data.start_scan = m_data.start_v4;
        // Gate mode 0 leaves a range in stop_scan, worked out from the stop depth and the sector
        // edges; other modes leave the depth itself. Fields are read directly because a virtual
        // getter called in this constructor would resolve to the version 0 one.
        m_data.stop_scan = m_data.sonar_gate_mode == 0
                               ? RangeFromDepth(m_data.stop_depth_v4, m_data.start_angle, m_data.end_angle, m_data.mode)
                               : static_cast<double>(m_data.stop_depth_v4);
    }
}

float SonarSetup_V00::GetPingRate() const { return static_cast<float>(ReadInt32(&m_data.ping_rate)); }

void SonarSetup_V00::SetPingRate(float rate)
{
    // The fraction is dropped: 12.7 is stored as the integer 12 in the bytes of ping_rate.
    WriteInt32(&m_data.ping_rate, ToInt32Field(rate, false, "ping_rate", reportedPingRate));
}

float SonarSetup_V00::GetRangeStart() const { return static_cast<float>(m_data.range_start_v0); }
float SonarSetup_V00::GetRangeSpan() const { return static_cast<float>(m_data.range_span_v0); }

void SonarSetup_V00::SetStartRange(double range) { m_data.start_v4 = static_cast<float>(range); }
// The virtual call makes versions 1 to 4 return start_v4 here without overriding this method.
double SonarSetup_V00::GetStartRange() const { return GetRangeStart(); }

void SonarSetup_V00::SetStopRange(double range)
{
    // The stop is kept as a depth, converted from the span between start and stop range. The start
    // has to be set first, since changing it later does not recompute stop_depth_v4.
    m_data.stop_depth_v4 = StopDepthFromRange(static_cast<float>(range - GetStartRange()), m_data.start_v4,
                                              m_data.start_angle, m_data.end_angle);
}

double SonarSetup_V00::GetStopRange() const
{
    // A positive stop_scan wins; otherwise start and span are added, so 5 and 45 give 50.
    if (m_data.stop_scan > 0.0)
        return m_data.stop_scan;
    return GetRangeStart() + GetRangeSpan();
}

void SonarSetup_V00::SetDirectionAngles(double direction)
{
    // Direction 0 lies at 90 degrees on the edge scale, so a sector of 120 gives edges 30 and 150.
    // The half sector is taken before either edge changes, because it is computed from both.
    const double c = direction + 90.0;
    const double h = GetViewingSector() / 2.0;
    m_data.start_angle = static_cast<float>(c - h);
    m_data.end_angle = static_cast<float>(c + h);
}

void SonarSetup_V00::SetViewingSectorAngles(double sector)
{
    // The centre is derived from the edges, so it is read before they move. Edges 30 and 150 with
    // a new sector of 60 become 60 and 120.
    const double c = GetDirection() + 90.0;
    m_data.start_angle = static_cast<float>(c - sector / 2.0);
    m_data.end_angle = static_cast<float>(c + sector / 2.0);
}

void SonarSetup_V00::SetDirection(double direction)
{
    // The range is read with the old angles and written back with the new ones, so in mode 0 the
    // stop depth is recomputed for the turned sector. In other modes stop_depth_v4 stays as it is.
    const double stopRange = GetStopRange();
    SetDirectionAngles(direction);
    if (m_data.mode == 0)
        SetStopRange(stopRange);
}

void SonarSetup_V00::SetViewingSector(double sector)
{
    const double stopRange = GetStopRange();
    SetViewingSectorAngles(sector);
    if (m_data.mode == 0)
        SetStopRange(stopRange);
}

double SonarSetup_V00::GetDirection() const
{
    return static_cast<double>(m_data.start_angle) + GetViewingSector() / 2.0 - 90.0;
}

float SonarSetup_V00::GetViewingSector() const { return m_data.end_angle - m_data.start_angle; }

void SonarSetup_V00::SetStartDepth(double depth) { m_data.start_v4 = static_cast<float>(depth); }
double SonarSetup_V00::GetStartDepth() const { return m_data.start_v4; }
void SonarSetup_V00::SetStopDepth(double depth) { m_data.stop_depth_v4 = static_cast<float>(depth); }
double SonarSetup_V00::GetStopDepth() const { return m_data.stop_depth_v4; }

void SonarSetup_V00::SetSonarGateMode(int mode) { m_data.sonar_gate_mode = mode; }
int SonarSetup_V00::GetSonarGateMode() const
{
    // Roll compensation hides the stored mode: whatever SetSonarGateMode wrote, 2 is reported
    // while it is on.
    return m_data.roll_compensation != 0 ? 2 : m_data.sonar_gate_mode;
}

void SonarSetup_V00::SetGuiGateMode(int) {}
int SonarSetup_V00::GetGuiGateMode() const
{
    // Uses the stored field, so roll compensation does not force 2 here. Values outside 0 to 2
    // become -1, which the stop conversions pass through unconverted.
    const int m = m_data.sonar_gate_mode;
    return (m >= 0 && m <= 2) ? m : -1;
}

void SonarSetup_V00::SetSoundVelocity(float velocity)
{
    m_data.sound_velocity_v5 = ToInt32Field(velocity, false, "sound_velocity_v5", reportedSoundVelocity);
}
float SonarSetup_V00::GetSoundVelocity() const { return static_cast<float>(m_data.sound_velocity_v5); }

double SonarSetup_V00::StopScanAsRange(double stopScan) const
{
    if (GetGuiGateMode() != 1)
        return stopScan;
    // The tilt is virtual and 0 up to version 7. A tilt of 10 turns edges 30 and 150 into 40 and
    // 160.
    const double tilt = GetTiltAngle();
    return RangeFromDepth(stopScan, m_data.start_angle + tilt, m_data.end_angle + tilt, m_data.mode);
}

double SonarSetup_V00::GetOldStopDepth() const
{
    // An old stop scan of 0 or less counts as not set, and the current stop_scan takes its place.
    const double value = m_oldStopScan > 0.0 ? m_oldStopScan : m_data.stop_scan;
    if (GetGuiGateMode() != 0)
        return value;
    return DepthFromRange(value, m_data.start_angle, m_data.end_angle);
}

double SonarSetup_V00::GetOldStopRange() const
{
    return StopScanAsRange(m_oldStopScan > 0.0 ? m_oldStopScan : m_data.stop_scan);
}

// The caller's object is reset to defaults, so nothing from an earlier read stays in it.
void SonarSetup_V00::GetTimingSource(TimingSource& source) const { source = TimingSource(); }
void SonarSetup_V00::SetTimingSource(const TimingSource&) {}

void SonarSetup_V00::SetTriggerMode(int) {}
int SonarSetup_V00::GetTriggerMode() const
{
    // A positive rate decides alone; with rate 0 the adaptive flag chooses between 3 and 2.
    if (m_data.ping_rate > 0.0f)
        return 0;
    return m_data.adaptive_ping_rate_v6 ? 3 : 2;
}

void SonarSetup_V00::SetTiltAngle(float) {}
float SonarSetup_V00::GetTiltAngle() const { return 0.0f; }

void SonarSetup_V00::GetSonarType(SonarTypeInfo& type) const { type = SonarTypeInfo(3, -1, false); }

double SonarSetup_V00::GetMinAngle() const { return 10.0; }
// The virtual minimum angle applies on both sides: 10 leaves 160, and from version 9 a roll_margin
// of 15 leaves 150.
double SonarSetup_V00::GetMaxViewingSector() const { return 180.0 - 2.0 * GetMinAngle(); }

int SonarSetup_V00::GetApertureSize() const { return 64; }
int SonarSetup_V00::GetApertureShading() const { return 1; }

void SonarSetup_V00::SetOrientationAngle(float angle)
{
    // Rounds rather than truncates, so 44.5 is stored as 45.
    m_data.orientation_angle_v7 = ToInt32Field(angle, true, "orientation_angle_v7", reportedOrientation);
}
float SonarSetup_V00::GetOrientationAngle() const { return static_cast<float>(m_data.orientation_angle_v7); }

void SonarSetup_V00::SetMultidetectThresholds(const int32_t*) {}
void SonarSetup_V00::GetMultidetectThresholds(int32_t thresholds[5]) const
{
    for (int i = 0; i < 5; ++i)
        thresholds[i] = 0;
}

void SonarSetup_V00::SetTxSettings(const TxSettings& settings)
{
    m_data.tx_beam_number = settings.beams;
    m_data.tx_direction = settings.direction;
    m_data.tx_opening_angle = settings.opening;
}

void SonarSetup_V00::GetTxSettings(TxSettings& settings) const
{
    settings.beams = m_data.tx_beam_number;
    settings.direction = m_data.tx_direction;
    settings.opening = m_data.tx_opening_angle;
}

void SonarSetup_V00::SetMsbSettings(const MsbSettings&) {}
void SonarSetup_V00::GetMsbSettings(MsbSettings& settings) const { settings = MsbSettings(); }
bool SonarSetup_V00::HasMsb() const { return false; }

// ---------------------------------------------------------------- version 1

float SonarSetup_V01::GetRangeStart() const { return m_data.start_v4; }

float SonarSetup_V01::GetRangeSpan() const
{
    // The span is derived on each call, so it follows changes to the sector edges.
    return SpanFromDepths(m_data.start_v4, m_data.stop_depth_v4, m_data.start_angle, m_data.end_angle, m_data.mode);
}

// ---------------------------------------------------------------- version 2

float SonarSetup_V02::GetPingRate() const { return m_data.ping_rate; }
void SonarSetup_V02::SetPingRate(float rate) { m_data.ping_rate = rate; }

// ---------------------------------------------------------------- version 5

float SonarSetup_V05::GetRangeStart() const { return static_cast<float>(GetStartRange()); }
float SonarSetup_V05::GetRangeSpan() const { return static_cast<float>(GetStopRange() - GetStartRange()); }
void SonarSetup_V05::SetStartRange(double range) { m_data.start_scan = range; }
double SonarSetup_V05::GetStartRange() const { return m_data.start_scan; }
void SonarSetup_V05::SetStopRange(double range) { m_data.stop_scan = range; }
double SonarSetup_V05::GetStopRange() const { return StopScanAsRange(m_data.stop_scan); }
// stop_scan is left alone when the angles change; in GUI gate mode 1 the range derived from it
// follows the new edges on the next read.
void SonarSetup_V05::SetDirection(double direction) { SetDirectionAngles(direction); }
void SonarSetup_V05::SetViewingSector(double sector) { SetViewingSectorAngles(sector); }
// Start depth and start range share start_scan, so the later of the two calls wins.
void SonarSetup_V05::SetStartDepth(double depth) { m_data.start_scan = depth; }
double SonarSetup_V05::GetStartDepth() const { return m_data.start_scan; }
void SonarSetup_V05::SetStopDepth(double depth) { m_data.stop_scan = depth; }

double SonarSetup_V05::GetStopDepth() const
{
    // Counterpart of StopScanAsRange: here mode 0 is the one holding a range that needs
    // converting.
    if (GetGuiGateMode() != 0)
        return m_data.stop_scan;
    return DepthFromRange(m_data.stop_scan, m_data.start_angle, m_data.end_angle);
}

// ---------------------------------------------------------------- version 6

void SonarSetup_V06::SetSoundVelocity(float velocity) { m_data.sound_velocity = velocity; }
float SonarSetup_V06::GetSoundVelocity() const { return m_data.sound_velocity; }
void SonarSetup_V06::GetTimingSource(TimingSource& source) const { source = m_timingSource; }
void SonarSetup_V06::SetTimingSource(const TimingSource& source) { m_timingSource = source; }

// ---------------------------------------------------------------- version 7

void SonarSetup_V07::SetTriggerMode(int mode) { m_data.trigger_mode = mode; }
int SonarSetup_V07::GetTriggerMode() const { return m_data.trigger_mode; }

// ---------------------------------------------------------------- version 8

void SonarSetup_V08::SetTiltAngle(float tilt)
{
    // With a non-zero mode, tilt 10 is stored as 190. The offset is chosen when writing, so mode
    // has to be set first.
    m_data.tilt_angle = m_data.mode != 0 ? tilt + 180.0f : tilt;
}

float SonarSetup_V08::GetTiltAngle() const { return m_data.mode != 0 ? m_data.tilt_angle - 180.0f : 0.0f; }

void SonarSetup_V08::SetOrientationAngle(float angle) { m_data.tilt_angle = angle; }

// With a non-zero mode the field holds the shifted tilt, so a fixed 180 is reported instead.
float SonarSetup_V08::GetOrientationAngle() const { return m_data.mode != 0 ? 180.0f : m_data.tilt_angle; }

// ---------------------------------------------------------------- version 9

void SonarSetup_V09::GetSonarType(SonarTypeInfo& type) const
{
    // Beam counts 256 and 512 settle the type without looking at sonar_kind; other counts fall
    // back to it.
    if (m_data.beam_count_v12 == 256) {
        type = SonarTypeInfo(5, -1, false);
    } else if (m_data.beam_count_v12 == 512) {
        type = SonarTypeInfo(4, -1, false);
    } else {
        type = SonarTypeInfo();
        type.SetFromKind(m_data.sonar_kind);
    }
}

double SonarSetup_V09::GetMinAngle() const { return m_data.roll_margin; }

// ---------------------------------------------------------------- version 11

int SonarSetup_V011::GetApertureSize() const { return m_data.aperture_size; }
int SonarSetup_V011::GetApertureShading() const { return m_data.aperture_shading; }

// ---------------------------------------------------------------- version 12

void SonarSetup_V012::SetTiltAngle(float tilt) { m_data.tilt_angle = tilt; }
float SonarSetup_V012::GetTiltAngle() const { return m_data.tilt_angle; }
void SonarSetup_V012::SetOrientationAngle(float angle) { m_data.orientation_angle = angle; }
float SonarSetup_V012::GetOrientationAngle() const { return m_data.orientation_angle; }

// ---------------------------------------------------------------- version 13

void SonarSetup_V013::GetSonarType(SonarTypeInfo& type) const
{
    type = SonarTypeInfo();
    type.SetFromKind(m_data.sonar_kind);
}

// ---------------------------------------------------------------- version 14

void SonarSetup_V014::SetMultidetectThresholds(const int32_t thresholds[5])
{
    // The size comes from the record's array, because the parameter is only a pointer despite its
    // [5].
    std::memcpy(m_data.multidetect_thresholds, thresholds, sizeof m_data.multidetect_thresholds);
}

void SonarSetup_V014::GetMultidetectThresholds(int32_t thresholds[5]) const
{
    std::memcpy(thresholds, m_data.multidetect_thresholds, sizeof m_data.multidetect_thresholds);
}

// ---------------------------------------------------------------- version 15

void SonarSetup_V015::SetStartRange(double range)
{
    // Mode 0 accepts both range setters, mode 1 both depth setters, and other modes the start
    // depth and either stop setter. Ignored calls leave no trace, so the GUI gate mode has to be
    // set first.
    if (GetGuiGateMode() == 0)
        m_data.start_scan = range;
}

void SonarSetup_V015::SetStopRange(double range)
{
    if (GetGuiGateMode() != 1)
        m_data.stop_scan = range;
}

void SonarSetup_V015::SetStartDepth(double depth)
{
    if (GetGuiGateMode() != 0)
        m_data.start_scan = depth;
}

// In mode 0 start_scan holds a range, so 0 is returned instead of a depth.
double SonarSetup_V015::GetStartDepth() const { return GetGuiGateMode() != 0 ? m_data.start_scan : 0.0; }

void SonarSetup_V015::SetStopDepth(double depth)
{
    if (GetGuiGateMode() != 0)
        m_data.stop_scan = depth;
}

double SonarSetup_V015::GetStopDepth() const { return m_data.stop_scan; }
int SonarSetup_V015::GetSonarGateMode() const { return m_data.sonar_gate_mode; }
void SonarSetup_V015::SetGuiGateMode(int mode) { m_data.gui_gate_mode = mode; }
int SonarSetup_V015::GetGuiGateMode() const { return m_data.gui_gate_mode; }

// ---------------------------------------------------------------- version 16

SonarSetup_V016::SonarSetup_V016()
{
    // The base constructor has already zeroed the record, so only the non-zero defaults are set
    // here.
    m_data.version = 16;
    m_data.tp_range = -1.0;
}

void SonarSetup_V016::SetMsbSettings(const MsbSettings& settings)
{
    m_data.msb1 = settings.set1;
    m_data.msb2 = settings.set2;
}

void SonarSetup_V016::GetMsbSettings(MsbSettings& settings) const
{
    settings.set1 = m_data.msb1;
    settings.set2 = m_data.msb2;
}

// Only the second set counts: a filled msb1 alone gives false, as does the zeroed default record.
bool SonarSetup_V016::HasMsb() const { return m_data.msb2.sweep_time > 0.0f; }
