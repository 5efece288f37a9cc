/*
 * Owns the system state and a shared pointer to the sonar setup, and announces changes to either
 * through a signal with a hint of what changed. Setters store a value and pass their hint to a
 * notifying method, which sends a copy of the record so that listeners never hold the live one.
 * Between a Begin and an End call that method stays silent, and the End call sends one signal for
 * everything. Some setters send at once regardless, and a few send nothing. Saving the state is
 * held back until the manager counts as initialised.
 */
#include "Engine/StateManager.h"

#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "services/SettingsKeys.h"
#include "services/SonarSettingsSets.h"

#include <QMetaType>
#include <log4cpp/Category.hh>

log4cpp::Category& StateManager::s_log = log4cpp::Category::getInstance("StateManager");

namespace {

// The types the two signals carry through queued connections.
const int s_stateTypesRegistered = [] {
    // A queued connection copies its arguments through Qt's type registry and cannot deliver a
    // type that is missing there. Registration runs during static initialisation, as the lambda
    // that sets this constant.
    qRegisterMetaType<std::shared_ptr<ISonarSetup>>("std::shared_ptr<ISonarSetup>");
    qRegisterMetaType<std::shared_ptr<SystemState>>("std::shared_ptr<SystemState>");
    // Qt looks a type up by the name written in the signal, so the same 64-bit integer is
    // registered under both spellings.
    qRegisterMetaType<uint64_t>("SonarSetupHint::EnumType");
    qRegisterMetaType<uint64_t>("uint64_t");
    return 0;
}();

// Loading and saving must name the same store, or the saved state would not be found again.
const QString kGuiStore = QStringLiteral("zelkgui");

}  // namespace

// The state is created in the initialiser list because the setters called in the body write into
// it. No setup exists yet, so methods that can run this early have to cope with an empty m_setup.
StateManager::StateManager(QObject* parent) : QObject(parent), m_state(std::make_shared<SystemState>()) {
    (void)s_stateTypesRegistered;
    // The defaults go in before the read, so a value the read leaves alone keeps its default.
    LeakageDetectionParameters detection;
    detection.kernel_size = 3;
    detection.heat_thresh = 50.0;
    detection.size_thresh = 10.0;
    detection.heating_factor = 4.0;
    detection.cooling_factor = 1.0;
    ReadLeakageDetectionSettings(detection);
    // This setter and the two below emit, but nothing can be connected to an object still under
    // construction, so no listener hears them.
    SetLeakageDetectionPars(detection);

    LeakageEthernetMessengerParameters ethernet;
    LeakageSerialMessengerParameters serial;
    ReadLeakageMessengerSettings(ethernet, serial);
    SetEthernetMessengerSettings(ethernet);
    SetSerialMessengerSettings(serial);
}

StateManager::~StateManager() = default;

// ---- snapshots and notification

std::shared_ptr<ISonarSetup> StateManager::SnapshotSonarSetup() const {
    // Without a setup the signal carries a null pointer, which listeners have to expect.
    if (!m_setup) return nullptr;
    auto copy = std::make_shared<SonarSetup>(m_setup);
    // The time source is carried over by hand, so the copy has the held one whatever its
    // constructor took across.
    TimingSource timing;
    m_setup->GetTimingSource(timing);
    copy->SetTimingSource(timing);
    return copy;
}

std::shared_ptr<SystemState> StateManager::SnapshotSystemState() const {
    return std::make_shared<SystemState>(*m_state);
}

// Swaps in other records; a null argument keeps the current one. Ownership is shared with the
// caller, so later changes made here show up in the caller's record too. Nothing is announced, and
// references taken from the old records may no longer be valid.
void StateManager::ViewRecords(std::shared_ptr<ISonarSetup> setup, std::shared_ptr<SystemState> state) {
    if (setup) m_setup = std::move(setup);
    if (state) m_state = std::move(state);
}

// The copy is taken at the moment of sending, so a queued listener sees the values that belong to
// this hint even if the setup has moved on since.
void StateManager::_EmitSonarSetupChanged(SonarSetupHint::EnumType hint) {
    emit SonarSetupChanged(SnapshotSonarSetup(), hint);
}

void StateManager::_EmitSystemStateChanged(uint64_t hint) { emit SystemStateChanged(SnapshotSystemState(), hint); }

// Inside a bracket the hint is dropped, not collected. Nothing is lost, as EndSetupUpdate
// announces everything.
void StateManager::_NotifySonarSetupChanged(SonarSetupHint::EnumType hint) {
    if (!m_setupBracket) _EmitSonarSetupChanged(hint);
}

void StateManager::_NotifySystemStateChanged(uint64_t hint) {
    if (!m_stateBracket) _EmitSystemStateChanged(hint);
}

// The bracket is a flag and not a counter: after two Begin calls the first End closes both.
void StateManager::BeginSetupUpdate() { m_setupBracket = true; }

void StateManager::EndSetupUpdate() {
    if (m_setupBracket) {
        // Cleared before the signal, so a setter that a directly connected listener calls in
        // response is announced as usual.
        m_setupBracket = false;
        _EmitSonarSetupChanged(SonarSetupHint::All);
    }
    // Set even when no bracket was open, so a lone End call also marks the manager initialised.
    // The state bracket below has no such effect.
    m_initialized = true;
}

void StateManager::BeginSystemStateUpdate() { m_stateBracket = true; }

void StateManager::EndSystemStateUpdate() {
    if (!m_stateBracket) return;
    m_stateBracket = false;
    _EmitSystemStateChanged(kAllChanged);
}

// Inside a state bracket this sends nothing, but the closing call sends the same hint anyway.
void StateManager::NotifyAllSystemState() { _NotifySystemStateChanged(kAllChanged); }

// ---- holders

bool StateManager::GetEffectiveFlipImage() const {
    // No setup counts as not flipped. The override then inverts the result: a flipped image with
    // the override on comes out unflipped, and an unflipped one comes out flipped.
    const bool flip = m_setup && m_setup->GetSetupData().flip_image;
    return m_state->GetOrientationOverride() ? !flip : flip;
}

// The leading :: calls the free function instead of this method again. Setting the flag afterwards
// lets SaveSystemState write.
void StateManager::LoadSystemState() {
    ::LoadSystemState(kGuiStore, m_state.get());
    m_initialized = true;
}

void StateManager::SaveSystemState() {
    // Without this test, a save before the first load would put the constructor's defaults over
    // the stored state.
    if (m_initialized) ::SaveSystemState(kGuiStore, m_state.get());
}

int32_t StateManager::GetRollCompensation() const {
    return m_setup ? m_setup->GetSetupData().roll_compensation : 0;
}

// ---- setters

void StateManager::SetBrightnessContrast(float brightness, float contrast) {
    // Both values are stored before the single signal, so listeners never see a new brightness
    // with an old contrast.
    m_state->SetBrightness(brightness);
    m_state->SetContrast(contrast);
    _NotifySystemStateChanged(0x1);
}
void StateManager::SetColorMap(const QString& name) {
    m_state->SetColourMap(name.toStdString());
    _NotifySystemStateChanged(0x2);
}
void StateManager::SetPlaying(bool playing) {
    m_state->SetPlaying(playing);
    _NotifySystemStateChanged(0x4);
}
void StateManager::SetMotionDetectionParameters(const MotionParameters& p) {
    m_state->SetMotionParameters(p);
    _NotifySystemStateChanged(0x8);
}
void StateManager::EnableSLS(bool on) {
    m_state->SetSLSEnabled(on);
    _NotifySystemStateChanged(0x10);
}
// Shares hint 0x10 with EnableSLS, so a listener has to look at both the switch and the
// parameters.
void StateManager::SetSLSParameters(const SLSParameters& p) {
    m_state->SetSLSParameters(p);
    _NotifySystemStateChanged(0x10);
}
void StateManager::SetMedianFilterMaskSize(int32_t size) {
    m_state->SetMedianFilterMaskSize(size);
    _NotifySystemStateChanged(0x20);
}
void StateManager::SetGraphicsPreferences(const GraphicsParameters& p) {
    m_state->SetGraphicsParameters(p);
    _NotifySystemStateChanged(0x40);
}
// Shares hint 0x40 with the graphics preferences.
void StateManager::SetImageQuality(int32_t quality) {
    m_state->SetImageQuality(quality);
    _NotifySystemStateChanged(0x40);
}
void StateManager::SetShowGridMode(int32_t mode) {
    m_state->SetShowGridMode(mode);
    _NotifySystemStateChanged(0x100);
}
void StateManager::SetBottomPointSize(int32_t size) {
    m_state->SetBottomPointSize(size);
    _NotifySystemStateChanged(0x200);
}
void StateManager::SetGraphicalZoom(bool on) {
    m_state->SetGraphicalZoom(on);
    _NotifySystemStateChanged(0x400);
}
void StateManager::SetNoiseThreshold(double threshold) {
    m_state->SetNoiseThreshold(threshold);
    _NotifySystemStateChanged(0x1000);
}
void StateManager::SetMachineState(int32_t code) {
    m_state->SetMachineState(code);
    _NotifySystemStateChanged(0x2000);
}
void StateManager::SetWaterColumnStreaming(bool on) {
    m_state->SetWaterColumnStreaming(on);
    _NotifySystemStateChanged(0x8000);
}
void StateManager::SetWedgeDisplayPreference(int32_t preference) {
    m_state->SetWedgeDisplayPreference(preference);
    _NotifySystemStateChanged(0x10000);
}
void StateManager::SetDisplayTextSize(int32_t size) {
    m_state->SetDisplayTextSize(size);
    _NotifySystemStateChanged(0x20000);
}
void StateManager::SetTotalRange(double range) {
    m_state->SetTotalRange(range);
    _NotifySystemStateChanged(0x80000);
}
void StateManager::SetGammaCorrection(double gamma) {
    m_state->SetGamma(gamma);
    _NotifySystemStateChanged(0x200000);
}
void StateManager::SetCompensationSwitch(bool on) {
    m_state->SetCompensationSwitch(on);
    _NotifySystemStateChanged(0x400000);
}
// Five values travel under one hint. The listener cannot tell which of them moved and should take
// them all from the copy.
void StateManager::SetTVG(bool display, bool data, float absorption, float spreading, float gain) {
    m_state->SetTvgDisplay(display);
    m_state->SetTvgData(data);
    m_state->SetTvgAbsorption(absorption);
    m_state->SetTvgSpreading(spreading);
    m_state->SetTvgGain(gain);
    _NotifySystemStateChanged(0x800000);
}
// Changes what GetEffectiveFlipImage returns although the setup is untouched, so anything drawn
// from that result must follow this state signal as well as the setup signal.
void StateManager::SetOrientationOverride(bool on) {
    m_state->SetOrientationOverride(on);
    _NotifySystemStateChanged(0x1000000);
}
void StateManager::SetSideScanStreaming(bool on) {
    m_state->SetSideScanStreaming(on);
    _NotifySystemStateChanged(0x2000000);
}
void StateManager::SetSideScanLength(double length) {
    m_state->SetSideScanLength(length);
    _NotifySystemStateChanged(0x4000000);
}
void StateManager::SetSnippetStreaming(bool on) {
    m_state->SetSnippetStreaming(on);
    _NotifySystemStateChanged(0x10000000);
}
// Announced only when the state's setter returns true.
void StateManager::SetS7kSettings(const S7kSettings& settings) {
    if (m_state->SetS7kSettings(settings)) _NotifySystemStateChanged(0x20000000);
}
// Emits directly, so leakage settings reach listeners even while a state bracket is open. The
// three setters below do the same, and the first of them shares this hint.
void StateManager::EnableLeakageDetection(bool on) {
    m_state->SetLeakageDetectionEnabled(on);
    _EmitSystemStateChanged(0x80000000);
}
void StateManager::SetLeakageDetectionPars(const LeakageDetectionParameters& p) {
    m_state->SetLeakageDetectionParameters(p);
    _EmitSystemStateChanged(0x80000000);
}
void StateManager::SetSerialMessengerSettings(const LeakageSerialMessengerParameters& p) {
    m_state->SetSerialMessengerSettings(p);
    _EmitSystemStateChanged(0x100000000);
}
void StateManager::SetEthernetMessengerSettings(const LeakageEthernetMessengerParameters& p) {
    m_state->SetEthernetMessengerSettings(p);
    _EmitSystemStateChanged(0x200000000);
}
void StateManager::SetUnitSystem(int32_t units) {
    m_state->SetUnitSystem(units);
    _NotifySystemStateChanged(0x400000000);
}
void StateManager::SetBathyPointColors(const BathyPointsColor& colors) {
    m_state->SetBathyPointsColor(colors);
    _NotifySystemStateChanged(0x800000000);
}
void StateManager::SetBathyPresetColors(int32_t preset) {
    m_state->SetBathyPresetColors(preset);
    _NotifySystemStateChanged(0x1000000000);
}
void StateManager::SetDisplayWaterColumn(bool on) {
    m_state->SetDisplayWaterColumn(on);
    _NotifySystemStateChanged(0x2000000000);
}
// Stores nothing and ignores its argument. Listeners get an unchanged copy of the state with the
// hint as the only news.
void StateManager::NotifyUnstoredChange(int) { _NotifySystemStateChanged(0x8000000000); }
void StateManager::SetDisplayOption(bool option) {
    m_state->SetDisplayOption(option);
    _NotifySystemStateChanged(0x10000000000);
}
void StateManager::SetDisplaySideScan(bool on) {
    m_state->SetDisplaySideScan(on);
    _NotifySystemStateChanged(0x80000000000);
}
void StateManager::SetStreamingMode(int32_t mode) {
    m_state->SetStreamingMode(mode);
    _NotifySystemStateChanged(0x100000000000);
}
void StateManager::SetAuxDisplayOption(bool option) {
    m_state->SetAuxDisplayOption(option);
    _NotifySystemStateChanged(0x20000000000000);
}
void StateManager::SetTemporalMedian(bool on) {
    m_state->SetTemporalMedian(on);
    _NotifySystemStateChanged(0x400000000000000);
}
void StateManager::SetMsbDisplayedData(int32_t band) {
    m_state->SetMsbDisplayedData(band);
    _NotifySystemStateChanged(0x4000000000000000);
}
// Unlike its neighbours this writes to the setup, so it does nothing while there is none and uses
// the setup signal. The same number, 0x10000000000, means the display option in a state signal.
void StateManager::SetRollCompensation(int32_t value) {
    if (!m_setup) return;
    m_setup->GetSetupData().roll_compensation = value;
    _NotifySonarSetupChanged(0x10000000000);
}
// Same store as SetTotalRange without its 0x80000 signal; listeners see the range in the next
// state copy they receive.
void StateManager::SetTotalRangeSilently(double range) { m_state->SetTotalRange(range); }
void StateManager::SetPitchSubWedge(const ZoomRecord& zoom) { m_state->SetPitchSubWedge(zoom); }

#include "moc_StateManager.cpp"
