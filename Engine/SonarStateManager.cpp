/*
 * Keeps the live settings of one sonar head in two records, the setup and the system state, and
 * tells listeners when a value changes. A setter writes straight into its record and then has the
 * base class send a copy of that record with a hint bit; a few setters store quietly. Loading
 * fills the same records in place and swaps in a frequency and range table that lookups share by
 * pointer. Saving writes the records back once the manager is initialised, unless a passive
 * connection or a held roll changes what may be stored.
 */
#include "Engine/SonarStateManager.h"

#include "Engine/SonarInfo.h"
#include "model/SonarSetup.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include <log4cpp/Category.hh>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

log4cpp::Category& SonarStateManager::s_log = log4cpp::Category::getInstance("SonarStateManager");

// The base constructor has already made the system state, but there is no setup until the last
// line here. The id goes into the new setup before _SetSonarSetup hands it over, so the base never
// holds a setup without its id. The cut to 50 counts QChar units and happens before the conversion
// to UTF-8.
SonarStateManager::SonarStateManager(const QString& sonarId, QObject* parent) : StateManager(parent) {
    setObjectName(QStringLiteral("SonarStateManager"));
    auto setup = std::make_shared<SonarSetup>();
    SetSonarId(setup->GetSetupData(), sonarId.left(50).toStdString());
    _SetSonarSetup(setup);
}

SonarStateManager::~SonarStateManager() = default;

// ---- loading and saving

void SonarStateManager::LoadSonarSettings(const SonarInfo& head) {
    // Fills the held records in place through borrowed pointers; ownership stays with the manager.
    // Nothing in this method announces the new values, so a caller that wants listeners to know
    // has to notify them.
    LoadLastSonarSettings(head, GetSonarSetup().get(), GetSystemState().get());
    std::unique_ptr<BandwidthSweeptimeProvider> table;
    try {
        // If this throws, the assignment never happens and the pointer is still empty, which is
        // why the handler builds a table of its own. Errors not derived from std::exception pass
        // through and leave the manager without its initialised mark from this load.
        table = OpenSurveyTypeTable();
    } catch (const std::exception& e) {
        // Without the table the head still runs (and its settings are still saved at the end).
        auto& log = BandwidthSweeptimeProvider::s_log;
        if (log.isPriorityEnabled(log4cpp::Priority::WARN)) {
            log.warn(e.what());
            log.warn("Error parsing the map from (frequency, range) to (bandwidth, sweeptiem). - Using fall-back values.");
        }
        table = std::make_unique<BandwidthSweeptimeProvider>();
        table->UseFallBackValues();
    }
    // Publishes the finished table in one atomic step. A reader sees the old table or the new one,
    // never one half filled, and the old one is freed when its last reader lets go.
    std::atomic_store(&m_table, std::shared_ptr<const BandwidthSweeptimeProvider>(std::move(table)));
    W().roll_margin = ReadBathyFactorySetting(QStringLiteral("Advanced"), QStringLiteral("roll_margin"), 10).toDouble();
    // Comes last because SaveSonarSettings writes nothing until the mark is set: a load that
    // throws on the way does not by itself open the door to storing a half-filled setup.
    _SetInitialized();
}

// The leading :: picks the free function. Inside the class the bare name would find this method
// instead and the arguments would not fit.
void SonarStateManager::LoadPredefinedSettings(const QString& name, const SonarInfo& head, bool takeTimeSource) {
    ::LoadPredefinedSettings(name, head, GetSonarSetup().get(), GetSystemState().get(), takeTimeSource);
}

void SonarStateManager::LoadFactorySettingsKeepingClock(const SonarInfo& head) {
    ::LoadFactorySettingsKeepingClock(head, GetSonarSetup().get(), GetSystemState().get());
}

// Has three outcomes, tested in order: keep what is stored, skip because nothing has been loaded
// yet, or save. The save writes the live values, with roll compensation and resampling replaced
// while a roll is held.
void SonarStateManager::SaveSonarSettings(const QString& sonarId) {
    if (m_keepStoredSettings) {
        s_log.info("Passive connection on request: the stored settings of %s are kept", sonarId.toUtf8().constData());
        return;
    }
    if (!IsInitialized()) return;
    if (!m_rollKept) {
        SaveLastSonarSettings(sonarId, GetSonarSetup().get(), GetSystemState().get());
        return;
    }
    // Copied to locals so that the lambda carries the two numbers themselves. Naming the members
    // inside it would capture this and read them whenever the lambda runs, when they might have
    // changed.
    const int32_t roll = m_keptRoll, resampling = m_keptResampling;
    SaveLastSonarSettings(sonarId, GetSonarSetup().get(), GetSystemState().get(), [=](SettingsStore* store) {
        store->setValue(QStringLiteral("Advanced/roll_compensation"), roll);
        store->setValue(QStringLiteral("Advanced/resampling"), resampling);
    });
}

// Remembers the roll compensation and resampling of this moment for later saves. With roll 2 and
// resampling 1 held, the head may go on to run roll 0, yet a save still stores 2 and 1. Releasing
// the hold clears just the flag; the old numbers stay behind unused until the next hold overwrites
// them.
void SonarStateManager::KeepRollForSaving(bool keep) {
    if (!keep) {
        m_rollKept = false;
        return;
    }
    // Taken once, before the head is switched off: a second hold keeps the first's roll.
    if (m_rollKept || !GetSonarSetup() || D().roll_compensation <= 0) return;
    m_keptRoll = D().roll_compensation;
    m_keptResampling = D().resampling;
    // Set after both numbers, so another thread that sees the flag on also finds the numbers that
    // belong to it.
    m_rollKept = true;
}

// ---- lookups

std::pair<double, double> SonarStateManager::LookupBandwidthAndSweepTime(double frequency, double range) const {
    // This local pointer keeps the table alive for the whole lookup, even if a load swaps in
    // another one meanwhile.
    const std::shared_ptr<const BandwidthSweeptimeProvider> table = GetBandwidthSweeptimeProvider();
    // Before the first LoadSonarSettings there is no table, and callers get bandwidth 0 and sweep
    // time 500 rather than a failure.
    if (!table) return {0.0, 500.0};
    return table->Lookup(frequency, range);
}

std::shared_ptr<const BandwidthSweeptimeProvider> SonarStateManager::GetBandwidthSweeptimeProvider() const {
    return std::atomic_load(&m_table);
}

// Gathers the pulse from both records: the frequency separation and the requested frequency live
// in the system state, the rest in the setup.
TxPulseSettings SonarStateManager::GetTxSettings() const {
    TxPulseSettings t;
    t.frequency = D().frequency;
    t.bandwidth = D().bandwidth;
    t.amplitude = D().pulse_amplitude;
    t.sweep_time = D().sweep_time;
    t.matched_filter = D().toggle_matchfilter;
    t.frequency_separation = St().GetFrequencySeparation();
    t.requested_frequency = St().GetRequestedFrequency();
    return t;
}

Resolution SonarStateManager::GetResolution() const {
    return Resolution::FromSamples(D().vertical_resolution, D().horizontal_resolution);
}

// The bandwidth may be negative, so its absolute value is used for both edges. Frequency 400000
// with bandwidth -60000 gives 370000 and 430000. The halving is integer division: an odd bandwidth
// of 25001 reaches 12500 to each side.
int SonarStateManager::GetLowerFrequency() const { return D().frequency - std::abs(D().bandwidth) / 2; }
int SonarStateManager::GetUpperFrequency() const { return D().frequency + std::abs(D().bandwidth) / 2; }

std::tuple<float, float, float, float> SonarStateManager::GetRangeAndAngles() const {
    // All four values are floats, so the compiler cannot catch a caller that unpacks them in the
    // wrong order; the end angle comes before the start angle.
    return std::make_tuple(S().GetRangeStart(), S().GetRangeSpan(), D().end_angle, D().start_angle);
}

QString SonarStateManager::GetDspVersion() const { return QString::fromStdString(::GetDspVersion(D())); }

SonarTypeInfo SonarStateManager::GetSectorLimits() const {
    SonarTypeInfo t;
    S().GetSonarType(t);
    return t;
}

TimingSource SonarStateManager::GetTimingSource() const {
    TimingSource t;
    S().GetTimingSource(t);
    return t;
}

MsbSettings SonarStateManager::GetMsbSettings() const {
    MsbSettings m;
    S().GetMsbSettings(m);
    return m;
}

int32_t SonarStateManager::GetTxBeamNumber() const {
    TxSettings t;
    S().GetTxSettings(t);
    return t.beams;
}
float SonarStateManager::GetTxDirection() const {
    TxSettings t;
    S().GetTxSettings(t);
    return t.direction;
}
float SonarStateManager::GetTxOpeningAngle() const {
    TxSettings t;
    S().GetTxSettings(t);
    return t.opening;
}

// ---- setup setters

void SonarStateManager::SetPingRate(float rate) {
    // The value is stored before the notification because the signal carries a copy taken at that
    // moment; the other way round, listeners would receive the old value. The setters below keep
    // the same order. Inside a setup bracket the notification is dropped, and EndSetupUpdate sends
    // one for everything.
    S().SetPingRate(rate);
    _NotifySonarSetupChanged(0x1);
}
// Stores through the same call as SetStartRange but announces 0x2 instead of 0x8, so a listener
// that filters on hints has to watch both bits.
void SonarStateManager::SetRangeStart(float range) {
    S().SetStartRange(double(range));
    _NotifySonarSetupChanged(0x2);
}
void SonarStateManager::SetStartRange(double range) {
    S().SetStartRange(range);
    _NotifySonarSetupChanged(0x8);
}
void SonarStateManager::SetStopRange(double range) {
    S().SetStopRange(range);
    _NotifySonarSetupChanged(0x10);
}
void SonarStateManager::SetDirection(double direction) {
    S().SetDirection(direction);
    _NotifySonarSetupChanged(0x20);
}
void SonarStateManager::SetOpeningAngle(double sector) {
    S().SetViewingSector(sector);
    _NotifySonarSetupChanged(0x40);
}
void SonarStateManager::SetGain(int32_t gain) {
    // W() returns the setup's own data record, so this write bypasses the setup interface that S()
    // offers and takes effect at once.
    W().gain = gain;
    _NotifySonarSetupChanged(0x80);
}
void SonarStateManager::SetFocusDistance(float focus) {
    W().focus = focus;
    _NotifySonarSetupChanged(0x100);
}
void SonarStateManager::SetEndAngle(float angle) {
    W().end_angle = angle;
    _NotifySonarSetupChanged(0x200);
}
void SonarStateManager::SetStartAngle(float angle) {
    W().start_angle = angle;
    _NotifySonarSetupChanged(0x400);
}
void SonarStateManager::SetSoundVelocity(float velocity) {
    S().SetSoundVelocity(velocity);
    _NotifySonarSetupChanged(0x800);
}
void SonarStateManager::SetBandwidth(int32_t bandwidth) {
    W().bandwidth = bandwidth;
    _NotifySonarSetupChanged(0x2000);
}
void SonarStateManager::SetSweepTime(int32_t sweepTime) {
    W().sweep_time = sweepTime;
    _NotifySonarSetupChanged(0x4000);
}
// Stores the whole pulse before announcing it, so no listener sees a new frequency with an old
// bandwidth. The hint 0x8F000 joins five bits, 0x1000, 0x2000, 0x4000, 0x8000 and 0x80000;
// SetBandwidth and SetSweepTime send 0x2000 and 0x4000 alone.
void SonarStateManager::SetTx(int32_t frequency, int32_t bandwidth, int32_t amplitude, int32_t sweepTime,
                              bool matchedFilter) {
    W().frequency = frequency;
    W().bandwidth = bandwidth;
    W().pulse_amplitude = amplitude;
    W().sweep_time = sweepTime;
    W().toggle_matchfilter = matchedFilter;
    _NotifySonarSetupChanged(0x8F000);
}
void SonarStateManager::SetAutomaticBandwidth(bool on) {
    W().toggle_auto_bandwidth = on;
    _NotifySonarSetupChanged(0x10000);
}
void SonarStateManager::SetTestPoint(int32_t testPoint) {
    W().test_point = testPoint;
    _NotifySonarSetupChanged(0x40000);
}
void SonarStateManager::SetAutoFocus(bool on) {
    W().auto_focus = on;
    _NotifySonarSetupChanged(0x100000);
}
void SonarStateManager::SetOrientationAngle(float angle) {
    S().SetOrientationAngle(angle);
    _NotifySonarSetupChanged(0x400000);
}
void SonarStateManager::SetFlipImage(bool flip) {
    W().flip_image = flip;
    _NotifySonarSetupChanged(0x800000);
}
void SonarStateManager::SetStartDepth(double depth) {
    S().SetStartDepth(depth);
    _NotifySonarSetupChanged(0x8000000);
}
void SonarStateManager::SetStopDepth(double depth) {
    S().SetStopDepth(depth);
    _NotifySonarSetupChanged(0x10000000);
}
void SonarStateManager::SetOperation(int32_t mode) {
    W().mode = mode;
    _NotifySonarSetupChanged(0x20000000);
}
void SonarStateManager::SetResolution(int32_t vertical, int32_t horizontal) {
    W().vertical_resolution = vertical;
    W().horizontal_resolution = horizontal;
    _NotifySonarSetupChanged(0x40000000);
}
void SonarStateManager::SetMix(int32_t ampPhase) {
    W().amp_phase = ampPhase;
    _NotifySonarSetupChanged(0x80000000);
}
// The hint 0x180000000 is 0x80000000, the bit of the one-value form, plus 0x100000000 for the mix
// amplitude. A listener to the first bit therefore hears both forms.
void SonarStateManager::SetMix(int32_t ampPhase, int32_t mixAmplitude) {
    W().amp_phase = ampPhase;
    W().mix_amplitude = mixAmplitude;
    _NotifySonarSetupChanged(0x180000000);
}
void SonarStateManager::SetVga(double ramp, double second) {
    W().vga_ramp = ramp;
    W().vga_second = second;
    _NotifySonarSetupChanged(0x600000000);
}
void SonarStateManager::SetAutoGatePreset(int32_t preset) {
    W().adaptive_gate = preset;
    _NotifySonarSetupChanged(0x800000000);
}
// Three values go out under one signal whose hint, 0x7000000000, has three bits set.
void SonarStateManager::SetStatThreshold(int32_t groupSize, int32_t colinLimit, int32_t intensityLimit) {
    W().group_size = groupSize;
    W().colin_limit = colinLimit;
    W().intensity_limit = intensityLimit;
    _NotifySonarSetupChanged(0x7000000000);
}
void SonarStateManager::SetResample(int32_t resampling) {
    W().resampling = resampling;
    _NotifySonarSetupChanged(0x8000000000);
}
void SonarStateManager::SetTriggerMode(int32_t mode) {
    W().trigger_mode = mode;
    _NotifySonarSetupChanged(0x40000000000);
}
void SonarStateManager::SetGateMode(int mode) {
    S().SetSonarGateMode(mode);
    _NotifySonarSetupChanged(0x80000000000);
}
void SonarStateManager::SetAutoGain(int32_t autogain) {
    W().autogain = autogain;
    _NotifySonarSetupChanged(0x100000000000);
}
void SonarStateManager::SetTimingSource(int32_t source, const QString& server) {
    S().SetTimingSource(TimingSource{source, server.toStdString()});
    _NotifySonarSetupChanged(0x400000000000);
}
void SonarStateManager::SetSideScanMode(int32_t mode) {
    W().sidescan_mode = mode;
    _NotifySonarSetupChanged(0x800000000000);
}
// Reads the whole transmitter record, changes one field and writes it back, so direction and
// opening survive. The display beam depends on the beam count and is worked out again after the
// store, which brings a system state signal after the setup signal.
void SonarStateManager::SetTxBeamNumber(int32_t beams) {
    TxSettings t;
    S().GetTxSettings(t);
    t.beams = beams;
    S().SetTxSettings(t);
    _NotifySonarSetupChanged(0x2000000000000);
    _UpdateVexaDisplayBeam();
}
// The angle on display is left alone, but its beam number shifts with the direction, hence the
// update at the end.
void SonarStateManager::SetTxDirection(float direction) {
    TxSettings t;
    S().GetTxSettings(t);
    t.direction = direction;
    S().SetTxSettings(t);
    _NotifySonarSetupChanged(0x2000000000000);
    _UpdateVexaDisplayBeam();
}
// Changing the opening spreads the beams differently, so the same display angle can fall on
// another beam.
void SonarStateManager::SetTxOpeningAngle(float opening) {
    TxSettings t;
    S().GetTxSettings(t);
    t.opening = opening;
    S().SetTxSettings(t);
    _NotifySonarSetupChanged(0x2000000000000);
    _UpdateVexaDisplayBeam();
}
void SonarStateManager::SetTxSettings(const TxSettings& settings) {
    S().SetTxSettings(settings);
    _NotifySonarSetupChanged(0x2000000000000);
}
void SonarStateManager::SetSideScanSplit(float direction, float width) {
    W().sidescan_split_dir = direction;
    W().sidescan_split_width = width;
    _NotifySonarSetupChanged(0x10000000000000);
}
void SonarStateManager::SetTpRange(double range) {
    W().tp_range = range;
    _NotifySonarSetupChanged(0x40000000000000);
}
void SonarStateManager::SetTxAperture(int32_t size, int32_t shading) {
    W().aperture_size = size;
    W().aperture_shading = shading;
    _NotifySonarSetupChanged(0x80000000000000);
}
void SonarStateManager::SetGateTilt(float tilt) {
    S().SetTiltAngle(tilt);
    _NotifySonarSetupChanged(0x100000000000000);
}
// The parameter is really a pointer and the 5 is not enforced by the compiler; the caller must
// supply five values.
void SonarStateManager::SetMultidetectThresholds(const int32_t thresholds[5]) {
    S().SetMultidetectThresholds(thresholds);
    _NotifySonarSetupChanged(0x200000000000000);
}
void SonarStateManager::SetGuiGateMode(int mode) {
    S().SetGuiGateMode(mode);
    _NotifySonarSetupChanged(0x400000000000000);
}
void SonarStateManager::SetResampleGeometry(int32_t target) {
    W().sonar_kind = target;
    _NotifySonarSetupChanged(0x800000000000000);
}
void SonarStateManager::SetMsbSettings(const MsbSettings& settings) {
    S().SetMsbSettings(settings);
    _NotifySonarSetupChanged(0x1000000000000000);
}
// This setter and the two after it send no signal. Listeners find the new value in the next setup
// copy that another change sends out.
void SonarStateManager::SetAutoPingRate(bool on) { W().auto_ping_rate = on; }
void SonarStateManager::SetPrimaryOfPair(bool primary) { W().primary_of_pair = primary; }
void SonarStateManager::SetDspVersion(const QString& version) { ::SetDspVersion(W(), version.toStdString()); }

// ---- state setters

void SonarStateManager::SetAcousticZoom(bool on) {
    St().SetAcousticZoom(on);
    _NotifySystemStateChanged(0x800);
}
void SonarStateManager::SetForceShowAutoSos(bool on) {
    St().SetForceShowAutoSos(on);
    _NotifySystemStateChanged(0x4000);
}
void SonarStateManager::SetFollowingBottom(bool on) {
    St().SetFollowingBottom(on);
    _NotifySystemStateChanged(0x100000);
}
void SonarStateManager::SetMaxPingRate(float rate) {
    St().SetMaxPingRate(rate);
    _NotifySystemStateChanged(0x4000000000);
}
void SonarStateManager::SetTriggerEdge(int32_t edge) {
    St().SetTriggerEdge(edge);
    _NotifySystemStateChanged(0x200000000000);
}
// Uses the emitting call rather than the notifying one, so the signal goes out at once even inside
// a state bracket. EndSystemStateUpdate still sends its own signal for everything afterwards.
void SonarStateManager::SetRequestedFrequency(double frequency) {
    St().SetRequestedFrequency(frequency);
    _EmitSystemStateChanged(0x400000000000);
}
void SonarStateManager::SetAutoAdaptiveGatesEnabled(bool on) {
    St().SetAutoAdaptiveGatesEnabled(on);
    _EmitSystemStateChanged(0x1000000000000);
}
void SonarStateManager::SetVexaDisplayAllAngles(bool all) {
    St().SetTxDisplayAll(all);
    _NotifySystemStateChanged(0x2000000000000);
}
// Turns the display angle into a beam index, with 0 at the lower edge of the opening and beams - 1
// at the upper. With 5 beams, direction 0, opening 20 and angle 5, the sum is (5 / 20 + 0.5) * 4 =
// 3, so beam 3. Halves round away from zero: 4 beams at angle 0 give 1.5, so beam 2.
void SonarStateManager::_UpdateVexaDisplayBeam() {
    TxSettings t;
    S().GetTxSettings(t);
    int32_t beam = 0;
    // An opening of zero would divide by zero, so the beam stays 0.
    if (t.opening != 0.0f)
        beam = int32_t(std::round(((St().GetVexaDisplayAngle() - double(t.direction)) / double(t.opening) + 0.5) *
                                  double(t.beams - 1)));
    St().SetTxDisplayBeam(beam);
    _NotifySystemStateChanged(0x4000000000000);
}
void SonarStateManager::SetVexaDisplayAngle(double angle) {
    TxSettings t;
    S().GetTxSettings(t);
    const double half = double(t.opening) / 2.0;
    // Both edges count as inside. With direction 10 and opening 20 the accepted angles run from 0
    // to 20, so 20 is kept and 25 becomes 0.
    if (angle < double(t.direction) - half || angle > double(t.direction) + half) angle = 0.0;
    St().SetVexaDisplayAngle(angle);
    _NotifySystemStateChanged(0x8000000000000);
    // Must follow the store above, since the beam is computed from the angle held in the state.
    // Outside a bracket, listeners get two signals, the angle first and then the beam.
    _UpdateVexaDisplayBeam();
}
void SonarStateManager::SetPitchStabilization(bool on) {
    St().SetPitchCompensation(on);
    _EmitSystemStateChanged(0x40000000000000);
}
void SonarStateManager::SetPingMode(int32_t mode) {
    St().SetPingMode(mode);
    _NotifySystemStateChanged(0x100000000000000);
}
void SonarStateManager::SetCommandServiceParams(const CommandServiceParams& params) {
    St().SetCommandServiceParams(params);
    _EmitSystemStateChanged(0x200000000000000);
}
void SonarStateManager::SetMultidetectSensitivity(double sensitivity) {
    St().SetMultidetectSensitivity(sensitivity);
    _EmitSystemStateChanged(0x2000000000000000);
}
// Sends the same hint as the setter above, so listeners cannot tell from it which of the two forms
// was used.
void SonarStateManager::SetMultidetectSensitivityFromControl(int value) {
    St().SetMultidetectSensitivityFromControl(value);
    _EmitSystemStateChanged(0x2000000000000000);
}
void SonarStateManager::SetFrequencySeparation(double separation) { St().SetFrequencySeparation(separation); }
void SonarStateManager::SetMsbCachedAutoBandwidth(bool on) { St().SetMsbCachedAutoBandwidth(on); }
// Keeps just the level of the preset; GetResolutionPreset builds a Resolution from that number
// again.
void SonarStateManager::SetResolutionPreset(const Resolution& preset) { St().SetResolutionPreset(preset.GetLevel()); }

#include "moc_SonarStateManager.cpp"
