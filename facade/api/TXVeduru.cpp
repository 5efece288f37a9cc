/*
 * Mirrors the transmitter values of a live sonar in m_tx and translates between panel choices and
 * what the head is sent. The setup supplies the pulse, band, multi-frequency, module and aperture
 * values; the system state supplies the requested frequency, ping mode and rate, and pitch
 * compensation. Each update compares field by field and emits a single TXChanged if something
 * differed, so repeated identical states stay silent. The static helpers keep no state and hold
 * the mapping rules.
 */
#include "facade/api/TXVeduru.h"

#include "facade/api/StateChangeBits.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/SonarSettingsSets.h"

#include <log4cpp/Category.hh>

#include <cmath>

namespace zelk_gui_facade {

// Ties the literal masks in the header to the named bits: changing one side alone stops the build.
static_assert(TXVeduru::kSetupChangeMask ==
                  (setup_bits::kTx | setup_bits::kAutomaticBandwidth | setup_bits::kTxBeamSettings |
                   setup_bits::kTxAperture | setup_bits::kMsbSettings),
              "transmitter setup mask");
static_assert(TXVeduru::kSystemStateChangeMask ==
                  (state_bits::kPingMode | state_bits::kTxDisplayBeam | state_bits::kRequestedFrequency |
                   state_bits::kMaxPingRate | state_bits::kPitchStabilization),
              "transmitter system-state mask");

namespace {

log4cpp::Category& TXVeduruLog() { return log4cpp::Category::getInstance("TXVeduru"); }

// Only ever raises changed and never clears it, so one flag can run through a whole series of
// copies.
template <class T, class V>
void Copy(T& field, const V& value, bool& changed)
{
    if (field != value) {
        field = value;
        changed = true;
    }
}

}  // namespace

void TXVeduru::UpdateFromSetup(const ISonarSetup& setup)
{
    const SonarSetupData& d = setup.GetSetupData();
    bool changed = false;
    const double bandwidth = double(d.bandwidth);
    const double sweepTime = double(d.sweep_time);
    // The band mode is derived from bandwidth and sweep time together, so a change of either
    // recomputes it. Both branches use the new local values; the record's sweep time may still be
    // the old one here.
    if (m_tx.bandwidth != bandwidth) {
        m_tx.bandwidth = bandwidth;
        m_tx.bandMode = BandMode::FromPulse(bandwidth, sweepTime);
        changed = true;
    }
    if (m_tx.sweepTime != sweepTime) {
        m_tx.sweepTime = sweepTime;
        m_tx.bandMode = BandMode::FromPulse(bandwidth, sweepTime);
        changed = true;
    }
    Copy(m_tx.matchFilter, d.toggle_matchfilter, changed);
    Copy(m_tx.pulseAmplitude, int(d.pulse_amplitude), changed);
    Copy(m_tx.automaticBandwidth, d.toggle_auto_bandwidth, changed);

    SonarTypeInfo type;
    setup.GetSonarType(type);
    const bool fmBands = !type.IsType7();  // the pipeline type has no FM bands
    std::map<int, bool> availability;
    // Covers types 0 to 3, the custom band included; CW gets no entry. For the pipeline type all
    // four are false, which in ControlEnables switches off the automatic bandwidth, match filter
    // and bandwidth rows.
    for (int t = BandMode::Custom; t <= BandMode::FMExtendedRange; ++t)
        availability[t] = fmBands;
    if (m_tx.bandAvailability != availability) {
        m_tx.bandAvailability = availability;
        changed = true;
    }
    Copy(m_tx.controlEnables, ControlEnables(m_tx.bandAvailability), changed);

    // Stays 0, off, for a head without MSB, so a mode shown earlier is cleared.
    int msbMode = 0;
    if (setup.HasMsb()) {
        MsbSettings msb;
        setup.GetMsbSettings(msb);
        msbMode = GetMsbMode(msb);
    }
    Copy(m_tx.msbMode, msbMode, changed);

    TxSettings module;
    setup.GetTxSettings(module);
    Copy(m_tx.vexaBeamNumber, int(module.beams), changed);
    Copy(m_tx.vexaDirection, double(module.direction), changed);
    Copy(m_tx.vexaOpeningAngle, double(module.opening), changed);
    // One beam with zero direction and zero opening is the module's idle setting; one beam with an
    // opening of 20 degrees already counts as active. vexaPresent is not set here and must be
    // known beforehand, or vexaActive keeps its last value.
    if (m_tx.vexaPresent)
        Copy(m_tx.vexaActive, !(module.beams == 1 && module.direction == 0.0f && module.opening == 0.0f), changed);

    Copy(m_tx.apertureCode, ApertureCode(setup.GetApertureSize()), changed);
    if (!changed)
        return;
    TXVeduruLog().debug("Emitting Sonar TX");
    emit signalEmitter->TXChanged(TXHint::AllChanged);
}

void TXVeduru::UpdateFromSystemState(const SystemState& state)
{
    bool changed = false;
    Copy(m_tx.requestedFrequency, state.GetRequestedFrequency(), changed);
    Copy(m_tx.frequencySeparation, state.GetFrequencySeparation(), changed);
    Copy(m_tx.pingMode, int(state.GetPingMode()), changed);
    Copy(m_tx.maxPingRate, double(state.GetMaxPingRate()), changed);
    Copy(m_tx.txDisplayBeam, int(state.GetTxDisplayBeam()), changed);
    // Inverted: the record holds "off", the state holds "on".
    Copy(m_tx.pitchCompensationOff, !state.GetPitchCompensation(), changed);
    if (!changed)
        return;
    TXVeduruLog().debug("Emitting System TX");
    emit signalEmitter->TXChanged(TXHint::AllChanged);
}

void TXVeduru::UpdateHeldPingRate(double rate)
{
    if (m_tx.heldPingRate == rate)
        return;
    m_tx.heldPingRate = rate;
    emit signalEmitter->TXChanged(TXHint::AllChanged);
}

// Mixes both sources: the frequencies come from the system state, the rest of the pulse from the
// setup. Both updates must have run before the result describes the head; until then it carries
// the record's zero defaults.
TxPulseSettings TXVeduru::MakeTxSettings() const
{
    TxPulseSettings tx;
    tx.frequency = m_tx.requestedFrequency;
    tx.bandwidth = m_tx.bandwidth;
    tx.amplitude = m_tx.pulseAmplitude;
    tx.sweep_time = m_tx.sweepTime;
    tx.matched_filter = m_tx.matchFilter;
    tx.frequency_separation = m_tx.frequencySeparation;
    tx.requested_frequency = m_tx.requestedFrequency;
    return tx;
}

bool TXVeduru::IsSetupChange(uint64_t hint) { return (hint & kSetupChangeMask) != 0; }

bool TXVeduru::IsSystemStateChange(uint64_t hint) { return (hint & kSystemStateChangeMask) != 0; }

TriggerMode::Mode TXVeduru::TriggerModeForPingMode(int pingMode)
{
    // The head's trigger modes: 0 fixed, 1 fixed time-synced, 2 full range, 3 adaptive,
    // 4 external rising, 5 external falling (the machine picks the edge for the external mode).
    switch (pingMode) {
    case 1: return static_cast<TriggerMode::Mode>(0);
    case 0:  // continuous: the next ping as soon as the range allows
    case 2: return static_cast<TriggerMode::Mode>(2);
    case 4: return static_cast<TriggerMode::Mode>(4);
    // Ping mode 3 and unknown values alike become adaptive, so a value such as 7 still gives a
    // valid trigger mode.
    default: return static_cast<TriggerMode::Mode>(3);
    }
}

int TXVeduru::ApertureCode(int apertureSize) { return apertureSize == 64 ? 2 : 1; }

std::optional<TXVeduru::Pulse> TXVeduru::PulseForBandMode(const BandMode& mode)
{
    const bool known = mode.type >= BandMode::FMShortRange && mode.type <= BandMode::CW;
    // Worked out before the type is tested, so that BandMode can log its own errors for custom and
    // unknown types too.
    const Pulse pulse{mode.Bandwidth(), mode.SweepTime()};
    if (!known)
        return std::nullopt;
    // The negated comparison also refuses a resolution that is not a number, which a plain "<=
    // 0.0" would let through.
    if (!std::isfinite(pulse.bandwidth) || !(mode.resolution > 0.0)) {
        TXVeduruLog().error("Band mode %d with resolution %g has no pulse", mode.type, mode.resolution);
        return std::nullopt;
    }
    return pulse;
}

std::map<int, bool> TXVeduru::ControlEnables(const std::map<int, bool>& bandAvailability)
{
    // A type missing from the map counts as unavailable, so an empty map leaves just the six rows
    // that need no band.
    auto available = [&bandAvailability](int type) {
        const auto it = bandAvailability.find(type);
        return it != bandAvailability.end() && it->second;
    };
    const bool fm = available(BandMode::FMShortRange) || available(BandMode::FMLongRange) ||
                    available(BandMode::FMExtendedRange);
    return {
        {FrequencyRow, true},     {AutoBandwidthRow, fm}, {BandModeRow, true},
        {ResolutionRow, true},    {SweepTimeRow, true},   {BandwidthRow, available(BandMode::Custom)},
        {PingRateRow, true},      {MatchFilterRow, fm},   {PulseAmplitudeRow, true},
    };
}

}  // namespace zelk_gui_facade
