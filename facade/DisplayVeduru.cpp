/*
 * Connects one bound sub-facade to the sonar views. A Bind function keeps a weak pointer, wires
 * the source's change signals to the private handlers and seeds the fixed part of the layout. From
 * then on a handler re-reads the source when a hint arrives, replaces the matching copy in
 * m_layout, m_displaySettings, m_status or m_options, and only then emits its own signal, so a
 * view that reads back inside its slot sees the new values. Edits travel the other way, straight
 * to the sub-facade, and come back as a later change signal. Code for the forward-looking and
 * playback kinds is compiled in by build switches.
 */
#include "facade/DisplayVeduru.h"

#include "facade/BathyVeduru.h"
#include "facade/SubFacadeParts.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/GUIProtege.h"

#if ZELK_FACADE_HAS_FWD
#include "facade/FWDVeduru.h"
#endif
#if ZELK_FACADE_HAS_PLAYBACK
#include "facade/PlaybackVeduru.h"
#endif

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& DisplayVeduruLog() { return log4cpp::Category::getInstance("DisplayVeduru"); }

// DisplayLayout holds vectors while the bathymetric state delivers string lists; the other two
// kinds already deliver vectors and are assigned directly.
std::vector<QString> ToVector(const QStringList& list) { return std::vector<QString>(list.begin(), list.end()); }

}  // namespace

DisplayVeduru::DisplayVeduru(QObject* parent) : IVeduruSignals(parent) {}

DisplayVeduru::~DisplayVeduru() = default;

// Signal-to-signal connections without a handler: no time-trace copy is kept here, because
// GetTimeTraceSettings reads the sub-facade at the moment of the call.
void DisplayVeduru::_ConnectTimeTrace(IVeduruSignals* source)
{
    connect(source, &IVeduruSignals::TimeTraceChanged, this, &IVeduruSignals::TimeTraceChanged);
    connect(source, &IVeduruSignals::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
}

// Leaves recording, sidescan and firmware texts at their defaults; they are filled by the first
// BathyChanged whose hint has bit 0x1. Options, display settings and status likewise stay default
// until their own hints arrive.
void DisplayVeduru::BindBathy(const std::shared_ptr<BathyVeduru>& veduru)
{
    if (!veduru)
        return;
    m_bathy = veduru;
    m_protegeId = static_cast<uint32_t>(veduru->GetProtegeId());
    // The raw pointer serves the connections alone. Qt removes them when either object is
    // destroyed, so they don't prolong the sub-facade's life.
    BathyVeduru* source = veduru.get();
    connect(source, &BathyVeduru::SSReady, this, &DisplayVeduru::SSReady);
    connect(source, &BathyVeduru::ShowNotification, this, &DisplayVeduru::ShowNotification);
    connect(source, &IVeduruSignals::BathyChanged, this, &DisplayVeduru::_OnBathyChanged);
    connect(source, &IVeduruSignals::INSChanged, this, &DisplayVeduru::_OnINSChanged);
    connect(source, &IVeduruSignals::ApplanixChanged, this, &DisplayVeduru::_OnApplanixChanged);
    connect(source, &IVeduruSignals::OptionsChanged, this, &DisplayVeduru::_OnOptionsChanged);
    _ConnectTimeTrace(source);

    // A snapshot by value: later changes to the sub-facade's state reach m_layout only through the
    // handlers.
    const BathyState state = veduru->GetBathyState();
    m_layout.live = true;
    m_layout.bathyFlag1 = true;
    m_layout.bathyFlag2 = true;
    m_layout.bathyFlag3 = true;
    m_layout.sonarIds = ToVector(state.sonarIds);
    m_layout.nickNames = ToVector(state.nickNames);
    m_layout.modelFeatureA = state.modelFeatureA;
}

// Sets none of the bathyFlag fields, so they stay false for this kind. In a build without the
// sub-facade the call just logs, and the id stays 0.
void DisplayVeduru::BindFWD(const std::shared_ptr<FWDVeduru>& veduru)
{
#if ZELK_FACADE_HAS_FWD
    if (!veduru)
        return;
    m_fwd = veduru;
    m_protegeId = static_cast<uint32_t>(veduru->GetProtegeId());
    FWDVeduru* source = veduru.get();
    connect(source, &FWDVeduru::ShowNotification, this, &DisplayVeduru::ShowNotification);
    connect(source, &IVeduruSignals::FWDChanged, this, &DisplayVeduru::_OnFWDChanged);
    connect(source, &IVeduruSignals::OptionsChanged, this, &DisplayVeduru::_OnOptionsChanged);
    _ConnectTimeTrace(source);

    const FWDState state = veduru->GetFWDState();
    m_layout.live = true;
    m_layout.sonarIds = state.sonarIds;
    m_layout.nickNames = state.nickNames;
    m_layout.modelFeatureA = state.modelFeatureA;
#else
    (void)veduru;
    DisplayVeduruLog().error("BindFWD: this build has no forward-looking sub-facade");
#endif
}

// Unlike the two live kinds this leaves m_layout.live false and connects no ShowNotification,
// since the source here is a recording.
void DisplayVeduru::BindPlayback(const std::shared_ptr<PlaybackVeduru>& veduru)
{
#if ZELK_FACADE_HAS_PLAYBACK
    if (!veduru)
        return;
    m_playback = veduru;
    m_protegeId = static_cast<uint32_t>(veduru->GetProtegeId());
    PlaybackVeduru* source = veduru.get();
    connect(source, &IVeduruSignals::PlaybackChanged, this, &DisplayVeduru::_OnPlaybackChanged);
    connect(source, &IVeduruSignals::OptionsChanged, this, &DisplayVeduru::_OnOptionsChanged);
    _ConnectTimeTrace(source);

    const PlaybackInfo info = veduru->GetPlaybackInfo();
    // The id list takes the recording's head names and the nickname list its sonar names;
    // _OnPlaybackChanged refreshes the second list but not the first.
    m_layout.sonarIds = info.headNames;
    m_layout.nickNames = info.sonarNames;
    // A recording of bathymetric pings shows its detections' quality legend, as the live view
    // and the exported frames do.
    m_layout.bathyFlag3 = info.isBathyRecording;
#else
    (void)veduru;
    DisplayVeduruLog().error("BindPlayback: this build has no playback sub-facade");
#endif
}

// ---- refreshes

void DisplayVeduru::_OnBathyChanged(BathyHint hint)
{
    // The locked pointer is held to the end of the handler, so the sub-facade survives even if a
    // slot attached to DisplayChanged drops the last other reference.
    const auto veduru = m_bathy.lock();
    if (!veduru)
        return;
    // The bits are tested one after another without else. A hint with both the display-setup and
    // the image-info bit thus refreshes twice and emits DisplaySettingsChanged, then
    // ImageInfoChanged.
    if (hint.Has(0x1)) {
        const BathyState state = veduru->GetBathyState();
        m_layout.recording = state.recording;
        m_layout.recordingFile = state.recordingFile;
        m_layout.sidescanShown = state.displaySidescan;
        m_layout.headTexts = ToVector(state.firmwareTexts);
        m_layout.sidescanLength = state.sidescanLength;
        emit DisplayChanged(DisplayHint::AllChanged);
    }
    // Replaces the whole record, including its imageInfo part.
    if (hint.Has(BathyHint::DisplaySetupChanged)) {
        m_displaySettings = veduru->CurrentDisplaySettings();
        emit DisplayChanged(DisplayHint::DisplaySettingsChanged);
    }
    // Takes over imageInfo alone; the remaining display settings keep the values of the last
    // display-setup refresh.
    if (hint.Has(BathyHint::ImageInfoChanged)) {
        m_displaySettings.imageInfo = veduru->CurrentDisplaySettings().imageInfo;
        emit DisplayChanged(DisplayHint::ImageInfoChanged);
    }
    // m_status has its own imageInfo, separate from the one in m_displaySettings. It moves only
    // with this bit, so between two status hints the two copies can differ.
    if (hint.Has(BathyHint::StatusChanged)) {
        m_status.imageInfo = veduru->CurrentDisplaySettings().imageInfo;
        m_status.sonarStatus = veduru->GetSonarStatusInfo();
        emit DisplayChanged(DisplayHint::StatusChanged);
    }
    // Shares the outgoing StatusChanged with the block above, so a view can't tell from the hint
    // which part of the status record is new.
    if (hint.Has(BathyHint::S7kChanged)) {
        m_status.s7kInfo = veduru->GetS7kInfo();
        emit DisplayChanged(DisplayHint::StatusChanged);
    }
}

// Follows the same scheme as _OnBathyChanged with fewer parts: sidescan fields are left alone, and
// of the status record just imageInfo is filled.
void DisplayVeduru::_OnFWDChanged(FWDHint hint)
{
#if ZELK_FACADE_HAS_FWD
    const auto veduru = m_fwd.lock();
    if (!veduru)
        return;
    if (hint.Has(0x1)) {
        const FWDState state = veduru->GetFWDState();
        m_layout.recording = state.recording;
        m_layout.recordingFile = state.recordingFile;
        m_layout.headTexts = state.firmwareTexts;
        emit DisplayChanged(DisplayHint::AllChanged);
    }
    if (hint.Has(FWDHint::DisplaySetupChanged)) {
        m_displaySettings = veduru->CurrentDisplaySettings();
        emit DisplayChanged(DisplayHint::DisplaySettingsChanged);
    }
    if (hint.Has(FWDHint::ImageInfoChanged)) {
        m_displaySettings.imageInfo = veduru->CurrentDisplaySettings().imageInfo;
        emit DisplayChanged(DisplayHint::ImageInfoChanged);
    }
    if (hint.Has(FWDHint::StatusChanged)) {
        m_status.imageInfo = veduru->CurrentDisplaySettings().imageInfo;
        emit DisplayChanged(DisplayHint::StatusChanged);
    }
#else
    (void)hint;
#endif
}

// A recording has no status refresh here, so m_status keeps its defaults under a playback binding.
void DisplayVeduru::_OnPlaybackChanged(PlaybackHint hint)
{
#if ZELK_FACADE_HAS_PLAYBACK
    const auto veduru = m_playback.lock();
    if (!veduru)
        return;
    if (hint.Has(0x1)) {
        const PlaybackInfo info = veduru->GetPlaybackInfo();
        // There is no separate sidescan switch for playback; the kind of recording decides.
        m_layout.sidescanShown = info.isBathyRecording;
        m_layout.headTexts = info.texts;
        m_layout.playbackFlag = info.flag;
        // The overlay's "Sonar Name:": the recorded head's name where one was recorded.
        m_layout.nickNames = info.sonarNames;
        emit DisplayChanged(DisplayHint::AllChanged);
    }
    if (hint.Has(PlaybackHint::DisplaySetupChanged)) {
        // The cast views whatever the playback returns as a plain DisplaySettings, so the
        // assignment copies that part and nothing beyond it.
        m_displaySettings = static_cast<const DisplaySettings&>(veduru->GetDisplaySettings());
        emit DisplayChanged(DisplayHint::DisplaySettingsChanged);
    }
    if (hint.Has(PlaybackHint::ImageInfoChanged)) {
        m_displaySettings.imageInfo = veduru->GetDisplaySettings().imageInfo;
        emit DisplayChanged(DisplayHint::ImageInfoChanged);
    }
#else
    (void)hint;
#endif
}

// Connected by BindBathy alone, hence the lookup of m_bathy only. A hint with both bits emits
// StatusChanged twice, each time after its own part has been stored.
void DisplayVeduru::_OnINSChanged(INSHint hint)
{
    const auto veduru = m_bathy.lock();
    if (!veduru)
        return;
    if (hint.Has(INSHint::ConnectionChanged)) {
        m_status.insConnection = veduru->GetConnectionInfo();
        emit DisplayChanged(DisplayHint::StatusChanged);
    }
    if (hint.Has(INSHint::StatusInfoChanged)) {
        m_status.insStatus = veduru->GetStatusInfo();
        emit DisplayChanged(DisplayHint::StatusChanged);
    }
}

void DisplayVeduru::_OnApplanixChanged(ApplanixHint hint)
{
    const auto veduru = m_bathy.lock();
    if (!veduru || !hint.Has(ApplanixHint::StatusChanged))
        return;
    m_status.applanixStatus = veduru->GetApplanixStatus();
    emit DisplayChanged(DisplayHint::StatusChanged);
}

// The incoming hint is not passed on: listeners get AllChanged, because the whole options record
// was replaced. With the one binding the class expects, at most one of the three blocks runs.
void DisplayVeduru::_OnOptionsChanged(OptionsHint hint)
{
    if (!hint.Has(0x1))
        return;
    if (const auto veduru = m_bathy.lock()) {
        m_options = veduru->GetOptions();
        emit OptionsChanged(OptionsHint::AllChanged);
    }
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock()) {
        m_options = veduru->GetOptions();
        emit OptionsChanged(OptionsHint::AllChanged);
    }
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock()) {
        m_options = veduru->GetOptions();
        emit OptionsChanged(OptionsHint::AllChanged);
    }
#endif
}

// ---- getters

std::shared_ptr<GUIProtege> DisplayVeduru::GetProtege() const
{
    // The weak pointers are tried in a fixed order and the first living one answers. A sub-facade
    // that was dropped counts as not bound.
    if (const auto veduru = m_bathy.lock())
        return veduru->GetProtege();
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        return veduru->GetProtege();
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock())
        return veduru->GetProtege();
#endif
    return nullptr;
}

TimeTraceSettings DisplayVeduru::GetTimeTraceSettings() const
{
    if (const auto veduru = m_bathy.lock())
        return veduru->GetTimeTraceSettings();
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        return veduru->GetTimeTraceSettings();
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock())
        return veduru->GetTimeTraceSettings();
#endif
    // Reached when nothing is bound or the sub-facade is gone, so callers need no null check.
    return TimeTraceSettings{false, 0, false};
}

std::shared_ptr<ProcessedSideScanData> DisplayVeduru::GetSS() const
{
    if (const auto veduru = m_bathy.lock())
        return veduru->GetSS();
    return nullptr;
}

std::shared_ptr<WedgeVeduru> DisplayVeduru::GetWedgeVeduruForSonar(const QString& sonarId)
{
    // Stays empty when nothing is bound or the id is unknown. The forward-looking kind, for
    // example, compares the id with that of its single sonar. The else branches are split over
    // build switches, so each must remain a complete statement.
    std::shared_ptr<WedgeVeduru> relay;
    if (const auto veduru = m_bathy.lock()) {
        relay = veduru->GetWedgeVeduru(sonarId);
    }
#if ZELK_FACADE_HAS_FWD
    else if (const auto veduru = m_fwd.lock()) {
        relay = veduru->GetWedgeVeduru(sonarId);
    }
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    else if (const auto veduru = m_playback.lock()) {
        relay = veduru->GetWedgeVeduru(sonarId);
    }
#endif
    if (!relay)
        return nullptr;
    // The relay keeps a weak reference, which needs this object to be owned by a shared pointer.
    std::weak_ptr<DisplayVeduru> self = weak_from_this();
    // weak_from_this is empty for an object that no shared pointer owns, for instance one on the
    // stack or created with plain new.
    if (self.expired()) {
        DisplayVeduruLog().error("GetWedgeVeduruForSonar(%s): the display facade is not owned by a shared pointer",
                    sonarId.toStdString().c_str());
        return nullptr;
    }
    // The forward-looking sub-facade returns the same relay object on every call, so a second
    // display facade asking for that sonar calls SetDisplay on it again with itself.
    relay->SetDisplay(self);
    return relay;
}

// ---- forwarding of the views' edits

void DisplayVeduru::SetCursorInfo(CursorInfo cursor)
{
    // The copies here are not touched by an edit; the sub-facade stores it and announces the
    // change.
    if (const auto veduru = m_bathy.lock())
        veduru->SetCursorInfo(cursor);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->SetCursorInfo(cursor);
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock())
        veduru->SetCursorInfo(cursor);
#endif
}

// Sector edits exist for the forward-looking kind only; under another binding the call has no
// effect.
void DisplayVeduru::SetSectorParameters(double start, double stop, double direction, double open)
{
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->SetSectorParameters(start, stop, direction, open);
#else
    (void)start, (void)stop, (void)direction, (void)open;
#endif
}

void DisplayVeduru::RestoreSectorParameters(double start, double stop, double direction, double open)
{
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->RestoreSectorParameters(start, stop, direction, open);
#else
    (void)start, (void)stop, (void)direction, (void)open;
#endif
}

// Filter edits reach the two live kinds; a playback binding ignores them.
void DisplayVeduru::ChangeUpperFilter(double value)
{
    if (const auto veduru = m_bathy.lock())
        veduru->ChangeUpperFilter(value);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->ChangeUpperFilter(value);
#endif
}

void DisplayVeduru::ChangeLowerFilter(double value)
{
    if (const auto veduru = m_bathy.lock())
        veduru->ChangeLowerFilter(value);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->ChangeLowerFilter(value);
#endif
}

// The closing void cast is needed because a build with both switches off would leave the parameter
// unused.
void DisplayVeduru::SetSubWedgeParams(SubWedgeParams params)
{
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->SetSubWedgeParams(params);
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock())
        veduru->SetSubWedgeParams(params);
#endif
    (void)params;
}

// Any non-zero value means on, so 1, 2 and -1 all enable the zoom.
void DisplayVeduru::EnableGraphicalZoom(int32_t enable)
{
    if (const auto veduru = m_bathy.lock())
        veduru->EnableGraphicalZoom(enable != 0);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->EnableGraphicalZoom(enable != 0);
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto veduru = m_playback.lock())
        veduru->SetGraphicalZoom(enable != 0);
#endif
}

void DisplayVeduru::SetProtegeFlag(bool poppedOut)
{
    if (const auto veduru = m_bathy.lock())
        veduru->SetProtegeFlag(poppedOut);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->SetProtegeFlag(poppedOut);
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    // For playback the flag is written straight into the protege, and the sub-facade's own signal
    // is emitted on its behalf. The signal comes back through _OnPlaybackChanged, and it is sent
    // even when there is no protege.
    if (const auto veduru = m_playback.lock()) {
        if (const auto protege = veduru->GetProtege())
            protege->poppedOut = poppedOut;
        emit veduru->PlaybackChanged(PlaybackHint::AllChanged);
    }
#endif
}

// Only the bathymetric kind takes this request.
void DisplayVeduru::RequestNotification()
{
    if (const auto veduru = m_bathy.lock())
        veduru->RequestNotification();
}

// On the forward-looking kind the flag returns by itself: the sub-facade stores it in its
// imageInfo and emits StatusChanged, upon which _OnFWDChanged copies it into m_status.
void DisplayVeduru::SetNotificationFlag(bool pending)
{
    if (const auto veduru = m_bathy.lock())
        veduru->SetNotificationFlag(pending);
#if ZELK_FACADE_HAS_FWD
    if (const auto veduru = m_fwd.lock())
        veduru->SetNotificationFlag(pending);
#endif
}

}  // namespace zelk_gui_facade

#include "moc_DisplayVeduru.cpp"
