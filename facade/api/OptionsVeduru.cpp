#include "facade/api/OptionsVeduru.h"

#include "facade/api/StateChangeBits.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

// The image quality bit belongs to the options too: the record carries the quality.
static_assert(OptionsVeduru::kOptionsChangeMask ==
                  (state_bits::kColorMap | state_bits::kImageQuality | state_bits::kBottomPointSize |
                   state_bits::kWedgeDisplayPreference | state_bits::kDisplayTextSize | state_bits::kGamma |
                   state_bits::kUnitSystem | state_bits::kBathyPointColors | state_bits::kBathyPresetColors |
                   state_bits::kTriggerEdge | state_bits::kRequestedFrequency),
              "options mask");
static_assert(kSetupTimingChangeMask == setup_bits::kTimingSource, "timing mask");

namespace {
log4cpp::Category& OptionsVeduruLog() { return log4cpp::Category::getInstance("OptionsVeduru"); }

bool SameColors(const BathyPointsColor& a, const BathyPointsColor& b)
{
    return a.good == b.good && a.low_snr == b.low_snr && a.flyer == b.flyer && a.bad == b.bad && a.md == b.md;
}

}  // namespace

OptionsVeduru::OptionsVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter)
{
    m_options.colorMap = QStringLiteral("rust2");
}

OptionsSettings OptionsVeduru::GetOptions() { return m_options; }

void OptionsVeduru::UpdateFromSystemState(const SystemState& state)
{
    bool changed = false;
    auto copy = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    copy(m_options.displayTextSize, double(state.GetDisplayTextSize()));
    copy(m_options.metric, state.GetUnitSystem() == 0);
    const BathyPointsColor colors = state.GetBathyPointsColor();
    if (!SameColors(m_options.bathyPointColors, colors)) {  // the five as a whole
        m_options.bathyPointColors = colors;
        changed = true;
    }
    copy(m_options.imageQuality, int(state.GetImageQuality()));
    copy(m_options.bottomPointSize, int(state.GetBottomPointSize()));
    copy(m_options.wedgeDisplayPreference, int(state.GetWedgeDisplayPreference()));
    copy(m_options.bathyPresetColors, int(state.GetBathyPresetColors()));
    copy(m_options.triggerEdge, int(state.GetTriggerEdge()));
    copy(m_options.colorMap, QString::fromStdString(state.GetColourMap()));
    copy(m_options.gamma, state.GetGamma());
    if (!changed)
        return;
    OptionsVeduruLog().debug("Emitting Options");
    emit signalEmitter->OptionsChanged(OptionsHint::AllChanged);
}

bool OptionsVeduru::IsOptionsChange(uint64_t hint) { return (hint & kOptionsChangeMask) != 0; }

bool IsSetupTimingChange(uint64_t hint) { return (hint & kSetupTimingChangeMask) != 0; }

void OptionsVeduru::UpdateFromSetupTiming(const ISonarSetup& setup)
{
    TimingSource timing;
    setup.GetTimingSource(timing);
    const QString server = QString::fromStdString(timing.server);
    if (timing.source == m_options.timingSource && server == m_options.timingServer)
        return;
    m_options.timingSource = timing.source;
    m_options.timingServer = server;
    emit signalEmitter->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
}

}  // namespace zelk_gui_facade
