/*
 * Holds the time-varied gain values last reported by the system state and works out the gain to
 * send when spreading or absorption is changed. Both setters end in ApplyTVG, which the
 * implementation supplies, and do not write m_settings themselves; the values shown follow when
 * UpdateFromSystemState brings them back.
 */
#include "facade/api/TVGVeduru.h"

#include "facade/api/StateChangeBits.h"
#include "model/SystemState.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <cmath>

namespace zelk_gui_facade {

static_assert(TVGVeduru::kTVGChangeMask == (state_bits::kTvg | state_bits::kUnitSystem), "TVG mask");

namespace {
log4cpp::Category& TVGVeduruLog() { return log4cpp::Category::getInstance("TVGVeduru"); }
}  // namespace

TVGVeduru::TVGVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter), m_baseline(std::make_unique<TVGBaseline>())
{
    m_baseline->pivot = ReadTvgPivot();
}

TVGVeduru::~TVGVeduru() = default;

TVGSettings TVGVeduru::GetTVGSettings() { return m_settings; }

double TVGVeduru::CompensatedGain(const TVGBaseline& b, double spreading, double absorption)
{
    const double r = b.pivot;
    // The factor 0.002 is the way out and back in kilometres per metre of range. With R 15, G0 20,
    // spreading 30 to 40 and absorption 50 to 60: 20 - 11.76 - 0.3 = 7.94, rounded to 8. The pivot
    // must be above zero for the logarithm.
    return std::round(b.gain - std::log10(r) * (spreading - b.spreading) - (absorption - b.absorption) * (r * 0.002));
}

void TVGVeduru::SetTVG(bool display, bool data, double spreading, double absorption)
{
    // The baseline is taken once, before the first change; later calls measure from that same
    // point, so the rounding of each gain does not add up.
    if (!m_baseline->initialised) {
        m_baseline->initialised = true;
        m_baseline->gain = m_settings.gain;
        m_baseline->spreading = m_settings.spreading;
        m_baseline->absorption = m_settings.absorption;
    }
    ApplyTVG(display, data, spreading, absorption, CompensatedGain(*m_baseline, spreading, absorption));
}

void TVGVeduru::SetGain(double gain)
{
    // Gain, spreading and absorption move together, because CompensatedGain measures all three
    // from one point.
    m_baseline->gain = gain;
    m_baseline->spreading = m_settings.spreading;
    m_baseline->absorption = m_settings.absorption;
    ApplyTVG(m_settings.display, m_settings.data, m_settings.spreading, m_settings.absorption, gain);
}

void TVGVeduru::UpdateFromSystemState(const SystemState& state)
{
    bool changed = false;
    auto copy = [&changed](auto& field, auto value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    copy(m_settings.metric, state.GetUnitSystem() == 0);
    copy(m_settings.display, state.GetTvgDisplay());
    copy(m_settings.data, state.GetTvgData());
    copy(m_settings.spreading, double(state.GetTvgSpreading()));
    copy(m_settings.absorption, double(state.GetTvgAbsorption()));
    copy(m_settings.gain, double(state.GetTvgGain()));
    if (!changed)
        return;
    TVGVeduruLog().debug("Emitting System TVG");
    emit signalEmitter->TVGChanged(TVGHint::AllChanged);
}

bool TVGVeduru::IsTVGChange(uint64_t hint) { return (hint & kTVGChangeMask) != 0; }

}  // namespace zelk_gui_facade
