/*
 * Passes each call of the playback GUI on to the selected playback sub-facade and sends that
 * sub-facade's change signals out again as its own. The sub-facade is held through a weak
 * reference that is locked for the length of one call, so the owner elsewhere decides how long it
 * lives. While it is gone, commands do nothing and queries return a fallback, mostly a
 * default-constructed value. A switch has two steps: PointAt swaps the target and the relays, then
 * Announce makes the listeners read everything again. Values pass through unchecked, so ranges and
 * units are the sub-facade's business.
 */
#include "facade/SelectedPlaybackVeduru.h"

#include "facade/PardoExportVeduru.h"
#include "facade/PlaybackVeduru.h"
#include "facade/api/GUIProtege.h"

namespace zelk_gui_facade {

// No target is set here, so until the first PointAt every query gives its fallback and every
// command is dropped.
SelectedPlaybackVeduru::SelectedPlaybackVeduru()
    : IVeduruSignals(nullptr),
      TVGVeduru(this),
      SideLobeVeduru(this),
      DetectionVeduru(this),
      TimeTraceVeduru(this),
      OptionsVeduru(this)
{
}

// The relays need no disconnecting here, because Qt drops a connection when either its sender or
// its receiver is destroyed.
SelectedPlaybackVeduru::~SelectedPlaybackVeduru() = default;

// The order matters: listeners answer the burst by calling the getters, which must already reach
// the new sub-facade. A null pointer is allowed and deselects; the burst still goes out, so views
// fall back to the default values.
void SelectedPlaybackVeduru::SetVeduru(const std::shared_ptr<PlaybackVeduru>& veduru)
{
    PointAt(veduru);
    Announce();
}

void SelectedPlaybackVeduru::PointAt(const std::shared_ptr<PlaybackVeduru>& veduru)
{
    // Only a weak reference is stored, so the caller must see to it that someone else owns the
    // sub-facade.
    m_veduru = veduru;
    // The previous sub-facade may still be alive, and without this its signals would keep arriving
    // as if it were selected. Selecting the same one twice would also relay each signal twice.
    // Handles whose sender has died are harmless to disconnect.
    for (const auto& c : m_relays)
        disconnect(c);
    // The old handles are spent; clearing keeps the list down to the relays of the current target.
    m_relays.clear();
    if (veduru) {
        // A raw pointer is enough for connecting, and the connections do not prolong the
        // sub-facade's life.
        PlaybackVeduru* v = veduru.get();
        // Signal is joined to signal, so the hint travels on unchanged and no slot is needed. A
        // signal without a line in this list is not relayed, so one added to IVeduruSignals for
        // playback needs its own line here.
        m_relays.push_back(connect(v, &IVeduruSignals::PlaybackChanged, this, &IVeduruSignals::PlaybackChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TVGChanged, this, &IVeduruSignals::TVGChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TXChanged, this, &IVeduruSignals::TXChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::OptionsChanged, this, &IVeduruSignals::OptionsChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::SideLobeChanged, this, &IVeduruSignals::SideLobeChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::DetectionChanged, this, &IVeduruSignals::DetectionChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceChanged, this, &IVeduruSignals::TimeTraceChanged));
        m_relays.push_back(connect(v, &IVeduruSignals::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady));
    }
}

// Works without a target too. Directly connected listeners run inside each emit, so their getter
// calls come back into this object before the next signal is sent.
void SelectedPlaybackVeduru::Announce()
{
    // The tag bit is added explicitly, so the hint carries it whatever AllChanged covers, and
    // listeners that test for it load the new recording's tags.
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged | PlaybackHint::TagsChanged));
    emit TVGChanged(TVGHint(TVGHint::AllChanged));
    emit TXChanged(TXHint(TXHint::AllChanged));
    emit SideLobeChanged(SideLobeHint(SideLobeHint::AllChanged));
    emit DetectionChanged(DetectionHint(DetectionHint::AllChanged));
    emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
    // TimeTraceReady is left out of the burst; it comes only through the relay, when the
    // sub-facade itself emits it.
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

std::shared_ptr<GUIProtege> SelectedPlaybackVeduru::GetProtege()
{
    // The locked pointer keeps the sub-facade alive until the call returns, even if its last owner
    // lets go meanwhile. All the methods below rely on the same pattern.
    if (auto v = m_veduru.lock())
        return v->GetProtege();
    // A new object on each call, so a caller that changes it affects nobody else. Only the id is
    // set; the other fields stay as GUIProtege constructs them.
    auto unbound = std::make_shared<GUIProtege>();
    unbound->id = -1;
    return unbound;
}

int SelectedPlaybackVeduru::GetProtegeId()
{
    if (auto v = m_veduru.lock())
        return v->GetProtegeId();
    // Unbound gives 0 here, while the placeholder from GetProtege carries -1; the latter tells the
    // unbound state apart.
    return 0;
}

std::shared_ptr<PardoExportVeduru> SelectedPlaybackVeduru::CreatePardoExportVeduru()
{
    if (auto v = m_veduru.lock())
        return v->CreatePardoExportVeduru();
    // Callers must check for null before using the export sub-facade.
    return nullptr;
}

PlaybackInfo SelectedPlaybackVeduru::GetPlaybackInfo() const
{
    if (auto v = m_veduru.lock())
        return v->GetPlaybackInfo();
    return PlaybackInfo();
}

PlaybackDisplaySettings SelectedPlaybackVeduru::GetDisplaySettings() const
{
    if (auto v = m_veduru.lock())
        return v->GetDisplaySettings();
    return PlaybackDisplaySettings();
}

void SelectedPlaybackVeduru::SetOrientationAngleOverride(double degrees)
{
    if (auto v = m_veduru.lock())
        v->SetOrientationAngleOverride(degrees);
}

void SelectedPlaybackVeduru::SetShowGridMode(int mode)
{
    if (auto v = m_veduru.lock())
        v->SetShowGridMode(mode);
}

void SelectedPlaybackVeduru::SetOrientationOverride(bool flip)
{
    if (auto v = m_veduru.lock())
        v->SetOrientationOverride(flip);
}

void SelectedPlaybackVeduru::SetDisplayOption(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetDisplayOption(on);
}

void SelectedPlaybackVeduru::SetPlayBackSpeed(double speed)
{
    if (auto v = m_veduru.lock())
        v->SetPlayBackSpeed(speed);
}

void SelectedPlaybackVeduru::SetNoiseThreshold(double percent)
{
    if (auto v = m_veduru.lock())
        v->SetNoiseThreshold(percent);
}

void SelectedPlaybackVeduru::SetBrightnessContrast(double brightnessDb, double contrastPercent)
{
    if (auto v = m_veduru.lock())
        v->SetBrightnessContrast(brightnessDb, contrastPercent);
}

void SelectedPlaybackVeduru::SetPlaying(bool play)
{
    if (auto v = m_veduru.lock())
        v->SetPlaying(play);
}

// The count is signed and goes on as given, so a negative one reaches the sub-facade too.
void SelectedPlaybackVeduru::Step(int frames)
{
    if (auto v = m_veduru.lock())
        v->Step(frames);
}

void SelectedPlaybackVeduru::SeekToFramenumber(int frame)
{
    if (auto v = m_veduru.lock())
        v->SeekToFramenumber(frame);
}

void SelectedPlaybackVeduru::HoldPlayback(bool hold)
{
    if (auto v = m_veduru.lock())
        v->HoldPlayback(hold);
}

void SelectedPlaybackVeduru::SetRepeatPlay(bool repeat)
{
    if (auto v = m_veduru.lock())
        v->SetRepeatPlay(repeat);
}

void SelectedPlaybackVeduru::SetMedianFilterMaskSize(double size)
{
    if (auto v = m_veduru.lock())
        v->SetMedianFilterMaskSize(size);
}

void SelectedPlaybackVeduru::SetGraphicalZoom(bool on)
{
    if (auto v = m_veduru.lock())
        v->SetGraphicalZoom(on);
}

// Unbound, the status is a default one, the same whether or not an export was ever requested.
S7kExportStatus SelectedPlaybackVeduru::GetS7kExportStatus() const
{
    if (auto v = m_veduru.lock())
        return v->GetS7kExportStatus();
    return S7kExportStatus();
}

void SelectedPlaybackVeduru::InitializeS7kExport()
{
    if (auto v = m_veduru.lock())
        v->InitializeS7kExport();
}

// Without a target no export starts and no signal reports it. The order of the two pings is not
// checked here.
void SelectedPlaybackVeduru::ExportToS7k(QString path, int firstPing, int lastPing, bool option)
{
    if (auto v = m_veduru.lock())
        v->ExportToS7k(path, firstPing, lastPing, option);
}

void SelectedPlaybackVeduru::CancelS7kExport()
{
    if (auto v = m_veduru.lock())
        v->CancelS7kExport();
}

void SelectedPlaybackVeduru::InitializeImageExport()
{
    if (auto v = m_veduru.lock())
        v->InitializeImageExport();
}

MediaExportStatus SelectedPlaybackVeduru::GetMediaExportStatus() const
{
    if (auto v = m_veduru.lock())
        return v->GetMediaExportStatus();
    return MediaExportStatus();
}

MediaExportStatus SelectedPlaybackVeduru::GetImageExportStatus() const
{
    if (auto v = m_veduru.lock())
        return v->GetImageExportStatus();
    return MediaExportStatus();
}

MediaExportStatus SelectedPlaybackVeduru::GetVideoExportStatus() const
{
    if (auto v = m_veduru.lock())
        return v->GetVideoExportStatus();
    return MediaExportStatus();
}

QStringList SelectedPlaybackVeduru::GetS7kExportFiles(QString path) const
{
    if (auto v = m_veduru.lock())
        return v->GetS7kExportFiles(path);
    // The fallback is the given path itself as a one-element list, not an empty list: asking for
    // "a" gives back just "a".
    return {path};
}

QString SelectedPlaybackVeduru::GetRecordedFileAt(QString path) const
{
    if (auto v = m_veduru.lock())
        return v->GetRecordedFileAt(path);
    return QString();
}

void SelectedPlaybackVeduru::CancelImageExport()
{
    if (auto v = m_veduru.lock())
        v->CancelImageExport();
}

// The pings are unsigned here but int in the other two exports. A negative int passed in would
// wrap, -1 becoming 4294967295 with 32-bit unsigned.
void SelectedPlaybackVeduru::ExportImages(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size)
{
    if (auto v = m_veduru.lock())
        v->ExportImages(folder, format, firstPing, lastPing, size);
}

void SelectedPlaybackVeduru::ExportCurrentPing()
{
    if (auto v = m_veduru.lock())
        v->ExportCurrentPing();
}

QString SelectedPlaybackVeduru::GetCurrentPingImageFile() const
{
    if (auto v = m_veduru.lock())
        return v->GetCurrentPingImageFile();
    return QString();
}

void SelectedPlaybackVeduru::InitializeVideoExport()
{
    if (auto v = m_veduru.lock())
        v->InitializeVideoExport();
}

void SelectedPlaybackVeduru::CancelVideoExport()
{
    if (auto v = m_veduru.lock())
        v->CancelVideoExport();
}

void SelectedPlaybackVeduru::ExportVideo(QString file, int firstPing, int lastPing, QSize size, int format)
{
    if (auto v = m_veduru.lock())
        v->ExportVideo(file, firstPing, lastPing, size, format);
}

void SelectedPlaybackVeduru::SetVideoStartPing(int ping)
{
    if (auto v = m_veduru.lock())
        v->SetVideoStartPing(ping);
}

void SelectedPlaybackVeduru::SelectVideoCodec(int identifier)
{
    if (auto v = m_veduru.lock())
        v->SelectVideoCodec(identifier);
}

// Takes the ping as 64 bits, unlike the int frame of SeekToFramenumber, so numbers above
// 2147483647 arrive uncut.
void SelectedPlaybackVeduru::SeekToTaggedPing(uint64_t ping)
{
    if (auto v = m_veduru.lock())
        v->SeekToTaggedPing(ping);
}

int SelectedPlaybackVeduru::Time2AbsoluteFrame(double time) const
{
    if (auto v = m_veduru.lock())
        return v->Time2AbsoluteFrame(time);
    // Any time maps to 0 while unbound, which looks the same as a real frame 0.
    return 0;
}

void SelectedPlaybackVeduru::TagScan(TAG_INFO tag)
{
    if (auto v = m_veduru.lock())
        v->TagScan(tag);
}

void SelectedPlaybackVeduru::ModifyTag(TAG_INFO tag)
{
    if (auto v = m_veduru.lock())
        v->ModifyTag(tag);
}

bool SelectedPlaybackVeduru::DeleteTag(TAG_INFO tag)
{
    if (auto v = m_veduru.lock())
        return v->DeleteTag(tag);
    // Reports that nothing was deleted.
    return false;
}

ZELK_PING_TIME SelectedPlaybackVeduru::GetCurrentPingTime()
{
    if (auto v = m_veduru.lock())
        return v->GetCurrentPingTime();
    // The second value has all bits set, 18446744073709551615, so it cannot be confused with a
    // count starting at 0.
    return ZELK_PING_TIME{0.0, ~uint64_t(0)};
}

TagInfoSet SelectedPlaybackVeduru::GetAllTags()
{
    if (auto v = m_veduru.lock())
        return v->GetAllTags();
    return TagInfoSet();
}

TVGSettings SelectedPlaybackVeduru::GetTVGSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetTVGSettings();
    return TVGSettings();
}

// One gain is enough for playback; the forward-looking forwarder has to keep its TVG gain and head
// gain apart.
void SelectedPlaybackVeduru::SetGain(double gain)
{
    if (auto v = m_veduru.lock())
        v->SetGain(gain);
}

// The flags and both coefficients travel in one call, and the sub-facade works out the curve
// itself.
void SelectedPlaybackVeduru::SetTVG(bool display, bool data, double spreading, double absorption)
{
    if (auto v = m_veduru.lock())
        v->SetTVG(display, data, spreading, absorption);
}

SideLobeSettings SelectedPlaybackVeduru::GetSideLobeSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetSideLobeSettings();
    return SideLobeSettings();
}

void SelectedPlaybackVeduru::EnableSideLobeSuppression(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableSideLobeSuppression(enable);
}

DetectionSettings SelectedPlaybackVeduru::GetDetectionSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetDetectionSettings();
    return DetectionSettings();
}

void SelectedPlaybackVeduru::EnableMotionDetection(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableMotionDetection(enable);
}

void SelectedPlaybackVeduru::EnableSubWedge(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableSubWedge(enable);
}

void SelectedPlaybackVeduru::SetSubWedgeParams(SubWedgeParams params)
{
    if (auto v = m_veduru.lock())
        v->SetSubWedgeParams(params);
}

void SelectedPlaybackVeduru::EnableLeakageDetection(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableLeakageDetection(enable);
}

void SelectedPlaybackVeduru::ShowLeakageHeatMap(bool show)
{
    if (auto v = m_veduru.lock())
        v->ShowLeakageHeatMap(show);
}

void SelectedPlaybackVeduru::SetLeakageDetectionPars(LeakageDetectionParameters parameters)
{
    if (auto v = m_veduru.lock())
        v->SetLeakageDetectionPars(parameters);
}

void SelectedPlaybackVeduru::EnableSerialMessenger(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableSerialMessenger(enable);
}

// Settings sent while unbound are lost, not queued: selecting a sub-facade later does not replay
// them.
void SelectedPlaybackVeduru::SetSerialParams(std::string port, int baudRate)
{
    if (auto v = m_veduru.lock())
        v->SetSerialParams(port, baudRate);
}

void SelectedPlaybackVeduru::EnableEthernetMessenger(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableEthernetMessenger(enable);
}

// The address is handed over as the same 32-bit number, with no change of byte order.
void SelectedPlaybackVeduru::SetEthernetParams(uint32_t address, int port)
{
    if (auto v = m_veduru.lock())
        v->SetEthernetParams(address, port);
}

void SelectedPlaybackVeduru::StartCommandService(bool start)
{
    if (auto v = m_veduru.lock())
        v->StartCommandService(start);
}

void SelectedPlaybackVeduru::SetCommandServiceParams(int commandPort, int imagePort)
{
    if (auto v = m_veduru.lock())
        v->SetCommandServiceParams(commandPort, imagePort);
}

TimeTraceSettings SelectedPlaybackVeduru::GetTimeTraceSettings()
{
    if (auto v = m_veduru.lock())
        return v->GetTimeTraceSettings();
    return TimeTraceSettings();
}

void SelectedPlaybackVeduru::EnableTimeTrace(bool enable)
{
    if (auto v = m_veduru.lock())
        v->EnableTimeTrace(enable);
}

void SelectedPlaybackVeduru::SetSelectedChannel(int channel)
{
    if (auto v = m_veduru.lock())
        v->SetSelectedChannel(channel);
}

// Unbound, these are default-constructed options, not the last ones read; nothing is cached in the
// forwarder.
OptionsSettings SelectedPlaybackVeduru::GetOptions()
{
    if (auto v = m_veduru.lock())
        return v->GetOptions();
    return OptionsSettings();
}

void SelectedPlaybackVeduru::SetSonarTiming(int source, QString server)
{
    if (auto v = m_veduru.lock())
        v->SetSonarTiming(source, server);
}

void SelectedPlaybackVeduru::SetTriggerEdge(TriggerEdge edge)
{
    if (auto v = m_veduru.lock())
        v->SetTriggerEdge(edge);
}

void SelectedPlaybackVeduru::SetBottomPointSize(int size)
{
    if (auto v = m_veduru.lock())
        v->SetBottomPointSize(size);
}

void SelectedPlaybackVeduru::SetDisplayTextSize(int size)
{
    if (auto v = m_veduru.lock())
        v->SetDisplayTextSize(size);
}

void SelectedPlaybackVeduru::SetWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    if (auto v = m_veduru.lock())
        v->SetWedgeDisplayPreference(preference);
}

void SelectedPlaybackVeduru::SetImageQuality(int quality)
{
    if (auto v = m_veduru.lock())
        v->SetImageQuality(quality);
}

void SelectedPlaybackVeduru::SetUnitSystem(UnitSystem units)
{
    if (auto v = m_veduru.lock())
        v->SetUnitSystem(units);
}

void SelectedPlaybackVeduru::SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors)
{
    if (auto v = m_veduru.lock())
        v->SetBathyPointColors(preset, colors);
}

// The name is not looked up here, so what an unknown one does is up to the sub-facade.
void SelectedPlaybackVeduru::SetColorMap(QString name)
{
    if (auto v = m_veduru.lock())
        v->SetColorMap(name);
}

void SelectedPlaybackVeduru::SetGamma(double gamma)
{
    if (auto v = m_veduru.lock())
        v->SetGamma(gamma);
}

}  // namespace zelk_gui_facade

#include "moc_SelectedPlaybackVeduru.cpp"
