/*
 * Keeps one options record fed from two sides, the system state and the sonar setup, and emits
 * OptionsChanged when an update altered it. The trigger edge depends on both: each update stores
 * its own part, then the shown edge is worked out again from the two. The mask tests tell which
 * change words concern which update.
 */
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
    // Stands until a system state brings another name; a state that also says "rust2" does not
    // count as a change.
    m_options.colorMap = QStringLiteral("rust2");
}

OptionsSettings OptionsVeduru::GetOptions() { return m_options; }

void OptionsVeduru::UpdateFromSystemState(const SystemState& state)
{
    bool changed = false;
    // Writes a field only when it differs and notes that in one flag, so many changed fields still
    // lead to a single signal.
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
    // Must be stored before the next line, because _ShownTriggerEdge reads it. While the head's
    // trigger mode decides the edge, the new value is only kept for later.
    m_stateTriggerEdge = int(state.GetTriggerEdge());
    copy(m_options.triggerEdge, _ShownTriggerEdge());
    copy(m_options.colorMap, QString::fromStdString(state.GetColourMap()));
    copy(m_options.gamma, state.GetGamma());
    if (!changed)
        return;
    OptionsVeduruLog().debug("Emitting Options");
    // Emitted after the last field is written, so a listener that calls GetOptions from its slot
    // reads the complete record.
    emit signalEmitter->OptionsChanged(OptionsHint::AllChanged);
}

bool OptionsVeduru::IsOptionsChange(uint64_t hint) { return (hint & kOptionsChangeMask) != 0; }

bool IsSetupTimingChange(uint64_t hint) { return (hint & kSetupTimingChangeMask) != 0; }

void OptionsVeduru::UpdateFromSetupTiming(const ISonarSetup& setup)
{
    TimingSource timing;
    setup.GetTimingSource(timing);
    const QString server = QString::fromStdString(timing.server);
    // A source the page has no button of stays offered once the head has run it.
    const bool other = timing.source != 0 && timing.source != 1 && timing.source != 3 && timing.source != 4;
    const bool known = timing.source >= 0 && timing.source <= 9;
    // Source 7 is remembered here and stays so when the head changes to source 1. Source 12 lies
    // outside 0 to 9: it becomes the current source below but is not remembered.
    const bool newOther = other && known && timing.source != m_options.otherTimingSource;
    if (newOther)
        m_options.otherTimingSource = timing.source;
    if (!newOther && timing.source == m_options.timingSource && server == m_options.timingServer)
        return;
    m_options.timingSource = timing.source;
    m_options.timingServer = server;
    emit signalEmitter->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
}

bool OptionsVeduru::IsSetupTriggerChange(uint64_t hint) { return (hint & setup_bits::kTriggerMode) != 0; }

int OptionsVeduru::_ShownTriggerEdge() const
{
    // Held trigger modes 4 and 5 fix the edge to 0 and 1, whatever the state says. With state edge
    // 1, mode 4 shows 0, and a change to mode 3 shows 1 again.
    if (m_heldTriggerMode == 4)
        return 0;
    if (m_heldTriggerMode == 5)
        return 1;
    return m_stateTriggerEdge;
}

void OptionsVeduru::UpdateFromSetupTrigger(const ISonarSetup& setup)
{
    // Stored even when the shown edge stays the same, since the next system state update works out
    // the edge from it.
    m_heldTriggerMode = setup.GetSetupData().trigger_mode;
    const int edge = _ShownTriggerEdge();
    if (edge == m_options.triggerEdge)
        return;
    m_options.triggerEdge = edge;
    emit signalEmitter->OptionsChanged(OptionsHint(OptionsHint::AllChanged));
}

}  // namespace zelk_gui_facade
