/*
 * Plays back a recorded sonar session by turning GUI calls into commands for one or two machines,
 * one per head. OpenRecording builds them, connects the primary's signals and fills the list that
 * _ForEach and _ForEachState walk; before that, their commands do nothing. Many settings make a
 * round trip: a setter commands the machines, and the primary's SystemStateChanged brings the new
 * value into the records the views read. The 7k, image and video exports have status records of
 * their own, and playback cannot start while one of them reports running. Machines must be cleaned
 * up, by Close or the destructor, before they are dropped.
 */
#include "facade/PlaybackVeduru.h"

#include "Engine/PlaybackStateManager.h"
#include "RecordedSession/SessionFiles.h"
#include "facade/PardoExportVeduru.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/ExportViewModels.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/UserNotice.h"
#include "imaging/ProcessedData.h"
#include "machines/RecordedDataMachine.h"
#include "machines/S7kExporter.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/SettingsKeys.h"

#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <bitset>
#include <climits>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& PlaybackVeduruLog() { return log4cpp::Category::getInstance("PlaybackVeduru"); }

// Keeps the low 29 bits of a unique ping, so that numbers from the frame lookup, the pictures and
// the two heads compare on the same scale.
constexpr uint32_t kUniquePingBits = 0x1FFFFFFF;
// Refreshes of the frame the playback stands on after it stopped by itself.
constexpr int kStandingFrameTries = 8;
// With eight tries the frame is checked up to eight times but refreshed at most seven, as the last
// check only logs; seven waits of 250 ms make about 1.75 s.
constexpr int kStandingFrameRetryMs = 250;

}  // namespace

// The component bases get this object as their emitter, so what they announce goes out through its
// signals. The two dock flags are starting values that a later system state overwrites. The
// protege may be null, which is why it is tested before each use.
PlaybackVeduru::PlaybackVeduru(std::shared_ptr<GUIProtege> protege, IBranchProvider* branchProvider)
    : IVeduruSignals(nullptr),
      VeduruCommonBase(std::move(protege)),
      TVGVeduru(this),
      SideLobeVeduru(this),
      DetectionVeduru(this),
      OptionsVeduru(this),
      TimeTraceVeduru(this),
      m_branchProvider(branchProvider)
{
    if (m_protege) {
        m_protege->showSettingsDock = true;
        m_protege->showTimeTraceDock = false;
        m_protege->systemStateFlag = false;
        m_protege->mode = Playback;
    }
}

PlaybackVeduru::~PlaybackVeduru()
{
    // A machine dropped without its clean-up would tear its graph down under a running graph
    // thread; Close has done it when the facade core drops the sub-facade.
    if (!m_closed)
        _Guard("~PlaybackVeduru", [&] {
            for (const auto& m : {m_primary, m_secondary})
                if (m)
                    m->Cleanup();
        });
    // The exporters and view models were built with the machines, so they are dropped while this
    // object still holds those.
    m_s7kProgress.clear();
    m_videoExport.reset();
    m_imageExport.reset();
    m_s7kExporters[0].reset();
    m_s7kExporters[1].reset();
    m_machines.reset();
    m_secondary.reset();
    m_primary.reset();
    m_wedges.clear();
}

// Runs body and turns an exception into a log line, so that it does not travel on into the Qt
// event loop or the calling view. The rest of body is then skipped, so a caller that needs a
// result sets a default or a flag beforehand.
void PlaybackVeduru::_Guard(const char* name, const std::function<void()>& body) const
{
    try {
        body();
    } catch (const std::exception& e) {
        PlaybackVeduruLog().error("PlaybackVeduru::%s: %s", name, e.what());
    } catch (...) {
        PlaybackVeduruLog().error("PlaybackVeduru::%s: unknown exception", name);
    }
}

// Runs call at once, head after head, so it may capture locals by reference. The list holds weak
// pointers: a head that has gone is passed over. Each call has its own guard, so a failure on one
// head does not keep the command from the other. Without an open recording nothing happens and
// nothing is logged.
void PlaybackVeduru::_ForEach(const char* name, const std::function<void(RecordedDataMachine&)>& call)
{
    if (!m_machines)
        return;
    for (const std::weak_ptr<RecordedDataMachine>& weak : *m_machines)
        if (const std::shared_ptr<RecordedDataMachine> m = weak.lock())
            _Guard(name, [&] { call(*m); });
}

// Unlike in _ForEach, write may run after this method has returned. It is copied into the posted
// call and has to hold its values itself, and name has to outlive the call, as the literals passed
// here do, because only the pointer is kept.
void PlaybackVeduru::_ForEachState(const char* name, std::function<void(StateManager&)> write)
{
    if (!m_machines)
        return;
    // The state managers belong to the machine threads: each write runs there, in order with the
    // commands already posted.
    for (const std::weak_ptr<RecordedDataMachine>& weak : *m_machines) {
        const std::shared_ptr<RecordedDataMachine> m = weak.lock();
        if (!m)
            continue;
        // Only the weak pointer travels with the call, so a waiting write does not keep the
        // machine alive; if the machine has gone by then, nothing is written.
        QMetaObject::invokeMethod(m.get(), [weak, write, name] {
            if (auto machine = weak.lock())
                if (PlaybackStateManager* s = machine->GetPlaybackStateManager()) {
                    try {
                        write(*s);
                    } catch (const std::exception& e) {
                        PlaybackVeduruLog().error("PlaybackVeduru::%s: %s", name, e.what());
                    }
                }
        });
    }
}

// Checks whether the picture data belongs to the frame the playback stands on and, if not,
// refreshes and looks again later. _OnSystemStateChanged starts it with a full count of tries; a
// new playback, a missing primary or a matching ping ends it.
void PlaybackVeduru::_ShowStandingFrame()
{
    if (m_standingFrameTries <= 0 || !m_primary || m_info.playing) {
        m_standingFrameTries = 0;
        return;
    }
    int frame = -1;
    uint32_t ping = 0;
    _Primary("_ShowStandingFrame", [&](RecordedDataMachine& m) {
        frame = m.GetCurrentFramenumber();
        if (frame >= 0)
            ping = m.AbsalouteFrame2UniquePing(frame) & kUniquePingBits;
    });
    // The water-column picture shows the frame; a recording without one, its bathymetry.
    const std::shared_ptr<ProcessedWaterColData> wc = m_primary->GetWC();
    const std::shared_ptr<ProcessedBathyData> bathy = wc ? nullptr : m_primary->GetBathy();
    const bool shown = wc ? uint32_t(wc->ping_number) == ping : (!bathy || uint32_t(bathy->ping_number) == ping);
    // A frame below 0, also left by a failed read, gives nothing to compare with. A recording with
    // neither water column nor bathymetry counts as shown, so it causes no refreshes.
    if (frame < 0 || shown) {
        m_standingFrameTries = 0;
        return;
    }
    if (--m_standingFrameTries == 0) {
        PlaybackVeduruLog().info("PlaybackVeduru: the views do not show the current frame %d", frame);
        return;
    }
    // The presenters limit their picture rate and drop a picture that comes too soon after the
    // one before, also the last one: it is sent again after a pause, and checked again then.
    _Refresh();
    QTimer::singleShot(kStandingFrameRetryMs, this, [this] { _ShowStandingFrame(); });
}

void PlaybackVeduru::_Refresh()
{
    _ForEach("RefreshCurrentImage", [](RecordedDataMachine& m) { m.RefreshCurrentImage(); });
}

// For commands and reads that concern the first head alone. Without an open recording this is
// logged, unlike in _ForEach, and call does not run, so variables it captured by reference keep
// the values they were given before.
void PlaybackVeduru::_Primary(const char* name, const std::function<void(RecordedDataMachine&)>& call) const
{
    if (!m_primary) {
        PlaybackVeduruLog().error("PlaybackVeduru::%s: no recording is open", name);
        return;
    }
    _Guard(name, [&] { call(*m_primary); });
}

// Hands out shared pointers, so the machines stay alive while the caller keeps the vector. A head
// that has gone is left out, and no recording gives an empty vector.
std::vector<std::shared_ptr<RecordedDataMachine>> PlaybackVeduru::GetMachines() const
{
    std::vector<std::shared_ptr<RecordedDataMachine>> out;
    if (m_machines)
        for (const auto& weak : *m_machines)
            if (auto m = weak.lock())
                out.push_back(m);
    return out;
}

// ---- opening and closing

void PlaybackVeduru::_ConnectPrimary()
{
    // Runs before the recording is opened, so that signals sent during opening already have a
    // receiver. Only the first head feeds the shared records; from the second, OpenRecording takes
    // just the sonar name.
    RecordedDataMachine* m = m_primary.get();
    PlaybackStateManager* state = m->GetPlaybackStateManager();
    connect(state, &StateManager::SonarSetupChanged, this,
            [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) { _OnSonarSetupChanged(setup); });
    connect(state, &StateManager::SystemStateChanged, this,
            [this](std::shared_ptr<SystemState> s, uint64_t mask) { _OnSystemStateChanged(s, mask); });
    connect(state, &PlaybackStateManager::PlaybackStateChanged, this, [this] { _OnPlaybackStateChanged(); });
    connect(m, &DataMachine::DisplaySetupChanged, this,
            [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) { _OnDisplaySetupChanged(setup); });
    // Both picture signals refresh the frame counters. The update that follows returns without
    // effect when the recording is of the other kind, as m_scanIndexed decides.
    connect(m, &DataMachine::WCReady, this, [this] {
        _UpdateFrame();
        _UpdateWaterColumn();
    });
    connect(m, &DataMachine::BathyReady, this, [this] {
        _UpdateFrame();
        _UpdateBathy();
    });
    connect(m, &DataMachine::HeatMapReady, this, [this](QImage image, QString text) {
        m_detection.image = image;
        m_detection.text = text;
        emit DetectionChanged(DetectionHint(DetectionHint::HeatMapChanged));
    });
    connect(m, &RecordedDataMachine::tagsChanged, this,
            [this] { emit PlaybackChanged(PlaybackHint(PlaybackHint::TagsChanged)); });
    // A command that failed (a tag edit that was not saved names file and cause): told to the user.
    connect(m, &DataMachine::Error, this, [](QString text) {
        // The separator is three characters long, so "Error in ModifyTag : disk full" is shown as
        // "disk full". A text without the prefix or the separator is shown whole.
        const int at = text.indexOf(QLatin1String(" : "));
        PostRecordingChangeFailure(text.startsWith(QLatin1String("Error in ")) && at >= 0 ? text.mid(at + 3) : text);
    });
    connect(m, &DataMachine::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
}

std::shared_ptr<WedgeVeduru> PlaybackVeduru::_AddWedge(const std::shared_ptr<RecordedDataMachine>& machine,
                                                       const QString& name)
{
    // The name is both the key for GetWedgeVeduru and the entry in headNames, so the two have to
    // stay the same. The suffixes _0 and _1 keep the heads of one recording apart.
    auto wedge = std::make_shared<WedgeVeduru>();
    wedge->SetMachine(machine);
    m_wedges[name] = wedge;
    m_info.headNames.push_back(name);
    return wedge;
}

// Opens the path on the first machine and, if that reports both privileges, on the second too.
// Returns false when the first cannot open it or a step throws; the machines are then cleaned up
// and dropped and the list is removed, so later _ForEach commands do nothing.
bool PlaybackVeduru::OpenRecording(QString path)
{
    bool opened = false;
    _Guard("OpenRecording", [&] {
        m_primary = std::make_shared<RecordedDataMachine>();
        m_secondary = std::make_shared<RecordedDataMachine>();
        // The machines' constructors return once their threads have built the graphs, so no
        // settling wait is needed before connecting.
        _ConnectPrimary();
        if (!m_primary->OpenRecording(path))
            return;
        // A recording counts as a head pair only when it has privilege 0 as well as privilege 1.
        // With the id R the wedges are then named R_0 and R_1; otherwise the single one is plain
        // R.
        const bool dual = m_primary->HasPrivilege(0) && m_primary->HasPrivilege(1);
        m_info.singleHead = !dual;
        m_info.orientationAngleOverride = 0.0;
        m_info.singleHead2 = !dual;

        const QString id = QString::fromStdString(m_primary->GetRecordingId());
        _AddWedge(m_primary, dual ? id + "_0" : id);
        m_machines = std::make_unique<std::vector<std::weak_ptr<RecordedDataMachine>>>();
        m_machines->push_back(m_primary);
        if (dual && m_secondary->OpenRecording(path)) {
            m_secondary->SetPrivilege(1);
            connect(m_secondary->GetPlaybackStateManager(), &StateManager::SonarSetupChanged, this,
                    [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) { _TakeSonarName(1, setup); });
            _AddWedge(m_secondary, QString::fromStdString(m_secondary->GetRecordingId()) + "_1");
            m_machines->push_back(m_secondary);
        } else {
            // The second machine was made in advance and already has a running thread, so it is
            // cleaned up before it is dropped when there is no second head to play.
            m_secondary->Cleanup();
            m_secondary.reset();
        }
        m_scanIndexed = m_primary->IsScanIndexed();
        m_info.isBathyRecording = !m_scanIndexed;
        m_info.folderPath = m_primary->CurrentFolderPath();
        // Kept so that GetRecordedFileAt can follow the session folder after a rename.
        m_heldFolder = std::make_unique<HeldPath>(QFile::encodeName(m_info.folderPath).toStdString());
        if (m_scanIndexed)
            m_display.imageInfo.showTimestamp = ReadWedgeShowTimestamp();
        m_detection.machineCreated = false;
        // Needs the machine list filled above, and puts each opened head on frame 0. opened is set
        // only after it, so an exception at an earlier step counts as a failed opening.
        SeekToFramenumber(0);
        opened = true;
    });
    if (!opened) {
        // Nothing else is changed: no relay, no machine list.
        m_machines.reset();
        for (auto* m : {&m_primary, &m_secondary})
            if (*m) {
                (*m)->Cleanup();
                m->reset();
            }
    }
    return opened;
}

// The closing is announced before the clean-up, so directly connected views hear of it while the
// machines still work. m_closed tells the destructor not to clean up again; the machines
// themselves are dropped only there.
void PlaybackVeduru::Close()
{
    emit DetectionChanged(DetectionHint(DetectionHint::Closed));
    m_closed = true;
    _Guard("Close", [&] {
        if (m_primary)
            m_primary->Cleanup();
        if (m_secondary)
            m_secondary->Cleanup();
    });
}

std::shared_ptr<WedgeVeduru> PlaybackVeduru::GetWedgeVeduru(QString name) const
{
    auto it = m_wedges.find(name);
    return it == m_wedges.end() ? nullptr : it->second;
}

void PlaybackVeduru::SetCursorInfo(CursorInfo info)
{
    m_display.cursor = info;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::CursorChanged));
}

std::shared_ptr<PardoExportVeduru> PlaybackVeduru::CreatePardoExportVeduru()
{
    // Each call makes a new export object, held by the caller and not by this class. The path is
    // built from the folder found at opening.
    return std::make_shared<PardoExportVeduru>(m_info.folderPath + "/0/sonarFile.zqm", m_branchProvider);
}

// ---- updates from the primary machine

void PlaybackVeduru::_OnSystemStateChanged(const std::shared_ptr<SystemState>& statePtr, uint64_t mask)
{
    if (!statePtr)
        return;
    const SystemState& s = *statePtr;
    // Sorts a state change by its mask. Option and TVG changes go to their components, and a
    // partial mask that touches either of them ends there. Other masks, and the full mask of all
    // ones, go on to refill the playback and detection records.
    const bool options = OptionsVeduru::IsOptionsChange(mask);
    const bool tvg = TVGVeduru::IsTVGChange(mask);
    if (options) {
        OptionsVeduru::UpdateFromSystemState(s);
        const bool metric = s.GetUnitSystem() == 0;
        // The time trace keeps its own unit flag, so it is announced only when the unit system
        // really changes between metric, which is 0, and another one.
        if (metric != m_timeTrace.metric) {
            m_timeTrace.metric = metric;
            emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
        }
    }
    if (tvg)
        TVGVeduru::UpdateFromSystemState(s);
    if (mask != ~uint64_t(0) && (options || tvg))
        return;

    if (PlaybackVeduruLog().isDebugEnabled())
        PlaybackVeduruLog().debug("System State: " + std::bitset<64>(mask).to_string());
    PlaybackInfo& i = m_info;
    i.stateReceived = true;
    i.showGridMode = s.GetShowGridMode();
    i.gainCompensate = s.GetGainCompensate();
    i.orientationOverride = s.GetOrientationOverride();
    // A hold pauses the machines without ending the playback.
    const bool wasPlaying = i.playing;
    // While HoldPlayback has stopped the machines they report not playing, yet i.playing stays
    // true, so the player still shows a running playback and the release knows to start it again.
    // Without a hold the machines' report alone counts.
    i.playing = s.GetPlaying() || (m_held && i.playing);
    // The machines stopped by themselves (the end of the recording): the frame they stand on
    // may have been dropped behind the last one on its way to the views.
    if (wasPlaying && !i.playing) {
        // SetPlaying(false) clears m_info.playing itself before the machines report, so a stop the
        // user asked for does not normally come through here.
        m_standingFrameTries = kStandingFrameTries;
        _ShowStandingFrame();
    }
    i.noiseThreshold = s.GetNoiseThreshold();
    // The state holds linear factors, the record decibels and percent: a brightness of 10 gives 20
    // dB and a contrast of 1.5 gives 150. SetBrightnessContrast does the reverse.
    i.brightnessDb = 20.0 * double(std::log10(s.GetBrightness()));
    i.contrastPercent = double(s.GetContrast()) * 100.0;
    i.medianFilterMaskSize = s.GetMedianFilterMaskSize();
    i.graphicalZoom = s.GetGraphicalZoom();
    if (m_protege) {
        // The settings dock follows the machine's state, the time-trace dock the local switch set
        // by EnableTimeTrace, so a state update does not close an open trace.
        m_protege->showSettingsDock = s.GetDisplayOption();
        m_protege->showTimeTraceDock = m_timeTrace.enabled;
    }
    DetectionSettings& d = m_detection;
    // stateReceived was set above, so the detection settings become enabled with the first state
    // that gets this far.
    d.enabled = i.stateReceived;
    const MotionParameters motion = s.GetMotionParameters();
    d.motionFlag = motion.enable_md;
    d.subWedgeFlag = motion.sub_wedge.enabled;
    d.leakageDetection = s.GetLeakageDetectionEnabled();
    d.leakageValues = s.GetLeakageDetectionParameters();
    const LeakageSerialMessengerParameters serial = s.GetSerialMessengerSettings();
    d.serialMessenger = serial.enabled ? 1 : 0;
    d.serialPort = serial.port_name;
    d.serialBaud = serial.baud_rate;
    const LeakageEthernetMessengerParameters ethernet = s.GetEthernetMessengerSettings();
    d.ethernetMessenger = ethernet.enabled ? 1 : 0;
    d.ethernetAddress = ethernet.address;
    d.ethernetPort = ethernet.port;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
    emit DetectionChanged(DetectionHint(DetectionHint::AllChanged));
    const bool sideLobe = s.GetSLSEnabled();
    // Sent when the suppression really switches, and also on the full mask, so that views are
    // refreshed then even if the value is the same.
    if (sideLobe != m_sideLobeActive || mask == ~uint64_t(0)) {
        m_sideLobeActive = sideLobe;
        emit SideLobeChanged(SideLobeHint(SideLobeHint::AllChanged));
    }
}

void PlaybackVeduru::_TakeSonarName(size_t head, const std::shared_ptr<ISonarSetup>& setup)
{
    if (!setup)
        return;
    const SonarSetupData& d = setup->GetSetupData();
    // The id is a fixed character array that need not end in a zero, so strnlen keeps the read
    // inside it; blanks at either end are trimmed off.
    const QString name = QString::fromLatin1(d.sonar_id, int(strnlen(d.sonar_id, sizeof d.sonar_id))).trimmed();
    // The second head may report first: index 1 on an empty list makes two entries and leaves the
    // first name empty until that head's setup comes.
    if (m_info.sonarNames.size() <= head)
        m_info.sonarNames.resize(head + 1);
    if (m_info.sonarNames[head] == name)
        return;
    m_info.sonarNames[head] = name;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
}

void PlaybackVeduru::_OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup)
{
    if (!setup)
        return;
    _TakeSonarName(0, setup);
    // The two angles are added into the one rotation the views read: a tilt of 10 and an
    // orientation of 180 give 190.
    m_info.rotation = double(setup->GetTiltAngle() + setup->GetOrientationAngle());
    // The steering angle is shown for more than one beam or for an angle other than 0; one beam
    // with direction 0 and opening 0 hides it.
    TxSettings tx;
    setup->GetTxSettings(tx);
    // A NaN angle counts as not 0.
    m_display.imageInfo.showSteeringAngle = tx.beams > 1 || !(tx.direction == 0.0f) || !(tx.opening == 0.0f);
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
}

void PlaybackVeduru::_OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup)
{
    if (!setup)
        return;
    WedgeVeduru::FillDisplaySetup(m_display, *setup);
    emit PlaybackChanged(PlaybackHint(PlaybackHint::DisplaySetupChanged));
}

void PlaybackVeduru::_OnPlaybackStateChanged()
{
    if (!m_primary)
        return;
    // Only the speed is taken here; whether the recording plays comes with the system state.
    if (PlaybackStateManager* s = m_primary->GetPlaybackStateManager())
        m_info.playbackSpeed = s->GetPlayBackSpeed();
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
}

void PlaybackVeduru::_UpdateFrame()
{
    // The change is announced even if a read failed under the guard; the fields not reached then
    // keep their earlier values.
    _Primary("_UpdateFrame", [&](RecordedDataMachine& m) {
        m_display.numberOfFrames = int32_t(m.GetNumberOfFrames());
        m_display.currentFrame = m.GetCurrentFramenumber();
        m_display.currentPingTime = int32_t(m.GetCurrentPingTime().first);
    });
    emit PlaybackChanged(PlaybackHint(PlaybackHint::DisplaySetupChanged));
}

void PlaybackVeduru::_UpdateBathy()
{
    // Only recordings that are not scan-indexed take their image info from bathymetry;
    // _UpdateWaterColumn serves the others. Without this test both would write the pulse, ping and
    // frequency fields in turn.
    if (m_scanIndexed || !m_primary)
        return;
    const std::shared_ptr<ProcessedBathyData> b = m_primary->GetBathy();
    if (!b)
        return;
    WedgeImageInfo& w = m_display.imageInfo;
    w.sweepTime = b->pulse_length;
    w.bandwidth = b->bandwidth;
    w.pingRate = b->ping_rate;
    w.lostPacketPeriod = b->constant;
    w.steeringAngle = b->header_angle;
    BandEdges<float>(b->frequency, b->bandwidth, w.startFrequency[0], w.stopFrequency[0]);
    w.soundSpeed[0] = float(b->sound_velocity);
    w.pingNumber[0] = b->ping_number;
    w.lostPackets[0] = b->record_value;
    w.time[0] = b->time;
    w.nadirDepth[0] = b->nadir_depth;
    // Summed afresh over the whole map after entry 0 has been replaced, so the count of the new
    // ping goes into the total once.
    int32_t total = 0;
    for (const auto& l : w.lostPackets)
        total += l.second;
    w.lostPacketTotal = total;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::ImageInfoChanged));
}

void PlaybackVeduru::_UpdateWaterColumn()
{
    if (!m_scanIndexed || !m_primary)
        return;
    const std::shared_ptr<ProcessedWaterColData> c = m_primary->GetWC();
    if (!c)
        return;
    WedgeImageInfo& w = m_display.imageInfo;
    // Scaled by a million, so a pulse length of 0.0001 is shown as 100.
    w.sweepTime = double(c->pulse_length) * 1000000.0;
    w.bandwidth = c->bandwidth;
    w.frameRate = c->ping_rate;
    w.steeringAngle = c->tx_direction;
    w.resolution = c->range_resolution;
    w.roll = c->header_values[0];
    w.pitch = c->header_values[1];
    w.yaw = c->header_values[2];
    // Set by the first ping with a roll, pitch or yaw other than 0 and then kept, so a later ping
    // with all three at 0 does not take the attitude away again.
    if (!w.attitudeValid)
        w.attitudeValid = w.roll != 0.0 || w.pitch != 0.0 || w.yaw != 0.0;
    w.time[0] = c->time;
    w.pingNumber[0] = c->ping_number;
    BandEdges<double>(double(c->frequency), double(c->bandwidth), w.startFrequency[0], w.stopFrequency[0]);
    emit PlaybackChanged(PlaybackHint(PlaybackHint::ImageInfoChanged));
}

// ---- IPlayback: settings and the player

void PlaybackVeduru::SetOrientationAngleOverride(double degrees)
{
    const float value = float(degrees);
    // Kept for the views; no record of the machines carries it, so nothing is announced.
    m_info.orientationAngleOverride = degrees;
    _ForEach("SetOrientationAngleOverride", [value](RecordedDataMachine& m) { m.SetOrientationAngleOverride(value); });
}

void PlaybackVeduru::SetShowGridMode(int mode)
{
    // Only the machines' state is written. m_info follows when the primary reports the change, so
    // the record shows what the machine took and not what was asked for.
    _ForEachState("SetShowGridMode", [mode](StateManager& s) { s.SetShowGridMode(mode); });
}

void PlaybackVeduru::SetOrientationOverride(bool flip)
{
    _ForEachState("SetOrientationOverride", [flip](StateManager& s) { s.SetOrientationOverride(flip); });
    // A standing playback brings no new picture, so the current one is asked for again to show the
    // change; several other setters do the same.
    _Refresh();
}

void PlaybackVeduru::SetDisplayOption(bool on)
{
    if (!m_primary)
        return;
    // Written to the first head only, as its state is the one that decides showSettingsDock. The
    // posted call holds a weak pointer for the same reason as in _ForEachState.
    std::weak_ptr<RecordedDataMachine> weak = m_primary;
    QMetaObject::invokeMethod(m_primary.get(), [weak, on] {
        if (auto m = weak.lock())
            if (PlaybackStateManager* s = m->GetPlaybackStateManager())
                s->SetDisplayOption(on);
    });
}

void PlaybackVeduru::SetPlayBackSpeed(double speed)
{
    _ForEach("SetPlayBackSpeed", [speed](RecordedDataMachine& m) { m.SetPlayBackSpeed(speed); });
}

void PlaybackVeduru::SetNoiseThreshold(double percent)
{
    // The caller gives percent and the machines take a fraction: 25 becomes 0.25.
    _ForEach("SetNoiseThreshold", [percent](RecordedDataMachine& m) { m.SetNoiseThreshold(percent / 100.0); });
    _Refresh();
}

void PlaybackVeduru::SetBrightnessContrast(double brightnessDb, double contrastPercent)
{
    // Decibels become a linear factor, so 0 dB gives 1 and 20 dB gives 10; a contrast of 150
    // percent gives 1.5. _OnSystemStateChanged turns both back for the record.
    const float b = float(std::pow(10.0, brightnessDb / 20.0));
    const float c = float(contrastPercent / 100.0);
    _ForEach("SetBrightnessContrast", [b, c](RecordedDataMachine& m) { m.SetBrightnessContrast(b, c); });
    _Refresh();
}

bool PlaybackVeduru::_ExportRunning() const
{
    // The flags are set by the exporters' status signals, so this follows what they report and not
    // the moment an export was asked for.
    return m_s7kStatus.exporting || m_imageStatus.exporting || m_videoStatus.exporting;
}

void PlaybackVeduru::SetPlaying(bool play)
{
    if (play && _ExportRunning()) {
        PlaybackVeduruLog().error("PlaybackVeduru::SetPlaying: refused while an export reads the recording");
        return;
    }
    // Set without waiting for the machines, so the player shows the change at once. Clearing
    // m_held ends a pending hold: a later HoldPlayback(false) then does nothing. Only a start is
    // refused during an export; a stop passes.
    m_info.playing = play;
    m_held = false;
    if (play)
        _ForEach("StartPlayback", [](RecordedDataMachine& m) { m.StartPlayback(); });
    else
        _ForEach("StopPlayback", [](RecordedDataMachine& m) { m.StopPlayback(); });
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
}

void PlaybackVeduru::_StopPlaybackForExport()
{
    // Goes through SetPlaying, so a hold ends too and its release cannot start the playback again
    // under the export.
    if (m_info.playing)
        SetPlaying(false);
}

void PlaybackVeduru::Step(int frames)
{
    int current = 0;
    // known stays false when no recording is open or the read throws. Without it, current would
    // still be 0 and the step would be counted from the start of the recording. From frame 120,
    // Step(-10) seeks to 110.
    bool known = false;
    _Primary("Step", [&](RecordedDataMachine& m) {
        current = m.GetCurrentFramenumber();
        known = true;
    });
    if (known)
        SeekToFramenumber(current + frames);
}

void PlaybackVeduru::SeekToFramenumber(int frame)
{
    _ForEach("SeekToFramenumber", [frame](RecordedDataMachine& m) { m.SeekToFramenumber(frame); });
    // The frame counters follow the seek even when the graph drops the sought picture: once the
    // primary's thread has run the seek, its frame number is read again here.
    if (!m_primary)
        return;
    QPointer<PlaybackVeduru> self(this);
    // The outer call waits its turn on the machine's thread and the inner one comes back to this
    // object's thread, where the record is written. Both are queued, so the counters are read only
    // after this method has returned.
    QMetaObject::invokeMethod(m_primary.get(), [self] {
        QMetaObject::invokeMethod(self.data(), [self] {
            if (self)
                self->_UpdateFrame();
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// Pauses the machines without ending the playback: m_info.playing stays true and m_held marks the
// pause. Holds do not add up: a second one is ignored and one release ends the pause. A hold while
// nothing plays leaves m_held false, so its release does nothing.
void PlaybackVeduru::HoldPlayback(bool hold)
{
    if (hold) {
        if (!m_info.playing || m_held)
            return;
        m_held = true;
        _ForEach("StopPlayback", [](RecordedDataMachine& m) { m.StopPlayback(); });
        return;
    }
    if (!m_held)
        return;
    m_held = false;
    if (m_info.playing)
        _ForEach("StartPlayback", [](RecordedDataMachine& m) { m.StartPlayback(); });
}

void PlaybackVeduru::SetRepeatPlay(bool repeat)
{
    _ForEach("SetRepeatPlay", [repeat](RecordedDataMachine& m) { m.SetRepeatPlay(repeat); });
}

void PlaybackVeduru::EnableSideLobeSuppression(bool enable)
{
    _ForEach("EnableSideLobeSuppression", [enable](RecordedDataMachine& m) { m.EnableSLS(enable); });
    _Refresh();
}

void PlaybackVeduru::SetMedianFilterMaskSize(double size)
{
    const int mask = int(size);  // toward zero
    _ForEach("SetMedianFilterMaskSize", [mask](RecordedDataMachine& m) { m.SetMedianFilterMaskSize(mask); });
    _Refresh();
}

void PlaybackVeduru::SetGraphicalZoom(bool on)
{
    _ForEachState("SetGraphicalZoom", [on](StateManager& s) { s.SetGraphicalZoom(on); });
    _Refresh();
}

void PlaybackVeduru::SeekToTaggedPing(uint64_t ping)
{
    // Only the low 32 bits are looked up: 0x100000005 seeks to ping 5. found keeps a failed lookup
    // from seeking to frame 0.
    const uint32_t unique = uint32_t(ping & 0xFFFFFFFFu);
    int frame = 0;
    bool found = false;
    _Primary("SeekToTaggedPing", [&](RecordedDataMachine& m) {
        frame = m.UniquePing2AbsoluteFrame(unique);
        found = true;
    });
    if (found)
        SeekToFramenumber(frame);
}

int PlaybackVeduru::Time2AbsoluteFrame(double time) const
{
    // 0 is also returned without an open recording or after a failed lookup, and then does not
    // mean the first frame.
    int frame = 0;
    _Primary("Time2AbsoluteFrame", [&](RecordedDataMachine& m) { frame = m.Time2AbsoluteFrame(time); });
    return frame;
}

// ---- 7k export

void PlaybackVeduru::_ConnectExporter(S7kExporter* e, int index)
{
    // index is 0 for the first head's exporter and 1 for the second's. Both write into one status
    // record: the export counts as running while either runs, and an error from either replaces
    // the text. File name and ping range come from the first alone, as the second writes another
    // file over a shifted range.
    auto changed = [this] { emit PlaybackChanged(PlaybackHint(PlaybackHint::S7kExportChanged)); };
    connect(e, &S7kExporter::ExportStatus, this, [this, changed, index](bool on) {
        m_s7kRunning[index] = on;
        m_s7kStatus.exporting = m_s7kRunning[0] || m_s7kRunning[1];
        changed();
    });
    connect(e, &S7kExporter::UpdateProgress, this, [this, changed, index](int value) {
        if (size_t(index) < m_s7kProgress.size())
            m_s7kProgress[size_t(index)] = value;
        // The progress shown is the mean over the heads: 50 and 100 give 75. An empty list gives 0
        // and avoids a division by zero.
        uint32_t sum = 0;
        for (int32_t v : m_s7kProgress)
            sum += uint32_t(v);
        m_s7kStatus.progress = m_s7kProgress.empty() ? 0 : int32_t(sum / uint32_t(m_s7kProgress.size()));
        changed();
    });
    connect(e, &S7kExporter::ExportError, this, [this, changed](QString text) {
        m_s7kStatus.error = text;
        changed();
    });
    if (index == 0) {
        connect(e, &S7kExporter::S7KFile, this, [this, changed](QString file) {
            m_s7kStatus.s7kFile = file;
            changed();
        });
        connect(e, &S7kExporter::StartPingNumber, this, [this, changed](uint32_t ping) {
            m_s7kStatus.startPing = int32_t(ping);
            changed();
        });
        connect(e, &S7kExporter::StopPingNumber, this, [this, changed](uint32_t ping) {
            m_s7kStatus.stopPing = int32_t(ping);
            changed();
        });
    }
    connect(e, &S7kExporter::FollowBDA, this, [this, changed](bool on) {
        m_s7kStatus.followBda = on;
        changed();
    });
    connect(e, &S7kExporter::Done, this, [this, changed, index, e] {
        if (index == 0)
            m_s7kStatus.primaryDone = true;
        else
            m_s7kStatus.secondaryDone = true;
        changed();
        const QString note = e->GetClosingNote();
        if (!note.isEmpty())
            PostUserNotice({QString(), QStringLiteral("7k export"), note});
    });
}

void PlaybackVeduru::InitializeS7kExport()
{
    if (!m_primary)
        return;
    // A dialog opened while an export runs follows it: the exporters stay.
    if (m_s7kStatus.exporting) {
        emit PlaybackChanged(PlaybackHint(PlaybackHint::S7kExportChanged));
        return;
    }
    // A new dialog shows no earlier export's outcome or progress.
    m_s7kStatus = S7kExportStatus();
    _Guard("InitializeS7kExport", [&] {
        m_s7kRunning[0] = m_s7kRunning[1] = false;
        // One entry per head, because the progress is divided by the length of this list: a spare
        // entry for a missing head would let a finished single-head export show 50.
        m_s7kProgress.assign(m_secondary ? 2 : 1, 0);
        const std::shared_ptr<RecordedDataMachine> machines[2] = {m_primary, m_secondary};
        for (int i = 0; i < 2; ++i) {
            // The earlier exporter goes before its successor is made. For a missing head the slot
            // stays empty, which ExportToS7k takes as the sign of a single-head recording.
            m_s7kExporters[i].reset();
            if (!machines[i])
                continue;
            m_s7kExporters[i] = std::make_unique<S7kExporter>(machines[i]);
            // Connected before Initialize, so that what the exporter sends while it initializes
            // reaches the status record.
            _ConnectExporter(m_s7kExporters[i].get(), i);
            m_s7kExporters[i]->Initialize();
        }
    });
}

void PlaybackVeduru::_S7kFailed(const QString& message)
{
    PlaybackVeduruLog().error("PlaybackVeduru::ExportToS7k: " + message.toStdString());
    m_s7kStatus.error = message;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::S7kExportChanged));
}

// Writes one file per head. A single head gets the path as given; with two, the first writes the
// M_ file over the given range and the second the S_ file over the range shifted to its own ping
// numbers. Does nothing until InitializeS7kExport has made the first exporter.
void PlaybackVeduru::ExportToS7k(QString path, int firstPing, int lastPing, bool option)
{
    S7kExporter* primary = m_s7kExporters[0].get();
    S7kExporter* secondary = m_s7kExporters[1].get();
    if (!primary)
        return;
    m_s7kStatus.error.clear();
    _StopPlaybackForExport();
    try {
        if (!secondary) {
            primary->StartExport(path, firstPing, lastPing, option);
            m_s7kStatus.primaryDone = false;
            // There is no second head to wait for, so it counts as done from the start.
            m_s7kStatus.secondaryDone = true;
            m_s7kStatus.progress = 0;
            emit PlaybackChanged(PlaybackHint(PlaybackHint::S7kExportChanged));
            return;
        }
        const QString name = QFileInfo(path).fileName();
        // Searched from the end, so a folder of the same name is left alone: /run/run becomes
        // /run/M_run and /run/S_run.
        const int at = path.lastIndexOf(name);
        QString masterPath = path, slavePath = path;
        masterPath.insert(at, "M_");
        slavePath.insert(at, "S_");
        if (!m_secondary) {
            _S7kFailed("The secondary head's machine is gone");
            return;
        }
        // Both unique pings are 29-bit numbers; their difference and the shifted range are kept
        // in 64 bits and refused when they leave the ping numbers' range.
        const int64_t offset = int64_t(m_secondary->AbsalouteFrame2UniquePing(0) & kUniquePingBits) -
                               int64_t(m_primary->AbsalouteFrame2UniquePing(0) & kUniquePingBits);
        // The offset is the distance between the pings of the heads' frame 0: 1005 on the second
        // and 1000 on the first give 5, so 1010..1020 becomes 1015..1025.
        const int64_t first = int64_t(firstPing) + offset, last = int64_t(lastPing) + offset;
        if (first < 0 || last < 0 || first > INT_MAX || last > INT_MAX) {
            _S7kFailed(QString("The secondary head's ping range %1..%2 is outside the ping numbers").arg(first).arg(last));
            return;
        }
        m_s7kStatus.statusText =
            "Exporting to " + QFileInfo(masterPath).fileName() + " and " + QFileInfo(slavePath).fileName();
        m_s7kStatus.primaryDone = false;
        m_s7kStatus.secondaryDone = false;
        m_s7kStatus.progress = 0;
        emit PlaybackChanged(PlaybackHint(PlaybackHint::S7kExportChanged));
        primary->StartExport(masterPath, firstPing, lastPing, option);
        // A target the primary could not take is reported once, not once per head.
        if (!primary->IsExporting())
            return;
        // The casts lose nothing, as the checks above keep both ends between 0 and INT_MAX.
        secondary->StartExport(slavePath, int(first), int(last), option);
    } catch (const std::exception& e) {
        _S7kFailed(QString::fromStdString(e.what()));
    }
}

void PlaybackVeduru::CancelS7kExport()
{
    // Asks each exporter there is to stop; the status record changes only when their signals come.
    for (auto& e : m_s7kExporters)
        if (e)
            e->CancelExport();
}

QStringList PlaybackVeduru::GetS7kExportFiles(QString path) const
{
    // Gives the names ExportToS7k writes for this path, with the same M_ and S_ prefixes, so a
    // change to the naming has to be made in both places.
    if (!m_secondary)
        return {path};
    const QString name = QFileInfo(path).fileName();
    const int at = path.lastIndexOf(name);
    QString masterPath = path, slavePath = path;
    masterPath.insert(at, "M_");
    slavePath.insert(at, "S_");
    return {masterPath, slavePath};
}

QString PlaybackVeduru::GetRecordedFileAt(QString path) const
{
    if (m_info.folderPath.isEmpty() || path.isEmpty())
        return QString();
    // The files of the folder where the session lies now, also after a rename.
    const std::filesystem::path now = m_heldFolder ? m_heldFolder->Current() : std::filesystem::path();
    // When the held folder gives no path, the one taken at opening is searched instead.
    const SessionFiles files(now.empty() ? std::filesystem::path(QFile::encodeName(m_info.folderPath).toStdString()) : now);
    return QString::fromLocal8Bit(files.Find(path.toLocal8Bit().toStdString()).c_str());
}

// ---- image and video export

void PlaybackVeduru::InitializeImageExport()
{
    if (!m_primary)
        return;
    // Each update also notes which of the two media exports, image or video, reported last.
    const auto changed = [this] {
        m_lastMediaIsVideo = false;
        emit PlaybackChanged(PlaybackHint(PlaybackHint::ImageExportChanged));
    };
    // A dialog opened while an export runs follows it: the view model stays.
    if (m_imageStatus.exporting && m_imageExport) {
        changed();
        return;
    }
    m_imageExport.reset();
    m_imageStatus = MediaExportStatus();
    // The view model comes from an installed factory. Without one, or when it throws, the reason
    // goes into the record's error, so that the dialog has something to show.
    const ImageExportViewModelFactory& factory = GetImageExportViewModelFactory();
    if (!factory) {
        PlaybackVeduruLog().error("PlaybackVeduru::InitializeImageExport: no image export view model is installed");
        m_imageStatus.error = "export not available";
        changed();
        return;
    }
    try {
        m_imageExport = factory(m_primary);
    } catch (const std::exception& e) {
        PlaybackVeduruLog().error("PlaybackVeduru::InitializeImageExport: %s", e.what());
        m_imageStatus.error = QString::fromStdString(e.what());
        changed();
        return;
    }
    if (!m_imageExport)
        return;
    IImageExportViewModel* v = m_imageExport.get();
    // Refers to the member, which is reset by assignment and not replaced, so the reference the
    // handlers capture stays valid as long as this object lives.
    MediaExportStatus& r = m_imageStatus;
    connect(v, &IImageExportViewModel::ExportStatus, this, [&r, changed](bool on) {
        r.exporting = on;
        changed();
    });
    connect(v, &IImageExportViewModel::UpdateProgress, this, [&r, changed](int p) {
        r.progress = p;
        changed();
    });
    connect(v, &IImageExportViewModel::ImageFileFolder, this, [&r, changed](QString folder) {
        r.imageFolder = folder;
        changed();
    });
    connect(v, &IImageExportViewModel::ExportError, this, [&r, changed](QString text) {
        r.error = text;
        changed();
    });
    connect(v, &IImageExportViewModel::StartPingNumber, this, [&r, changed](int ping) {
        r.startPing = ping;
        changed();
    });
    connect(v, &IImageExportViewModel::StopPingNumber, this, [&r, changed](int ping) {
        r.stopPing = ping;
        changed();
    });
    // Comes last, so that the signals sent while initializing find their handlers connected.
    _Guard("InitializeImageExport", [&] { v->Initialize(); });
}

void PlaybackVeduru::CancelImageExport()
{
    if (m_imageExport)
        _Guard("CancelImageExport", [&] { m_imageExport->Cancel(); });
}

void PlaybackVeduru::ExportImages(QString folder, QString format, unsigned firstPing, unsigned lastPing, QSize size)
{
    if (!m_imageExport)
        return;
    // Cleared before the export starts, so that nothing it reports from then on is wiped out.
    m_imageStatus.error.clear();
    m_imageStatus.progress = 0;
    _StopPlaybackForExport();
    _Guard("ExportImages", [&] { m_imageExport->Export(folder, format, firstPing, lastPing, size); });
}

// Tries the sources from the closest to the picture to the furthest: the water column, the
// bathymetry, the ping last noted in the image info and finally the current frame. The result is
// -1 when none of them gives a ping.
int PlaybackVeduru::_PaintedPing() const
{
    // The water-column picture the wedge paints; a recording without one, its bathymetry.
    if (m_primary) {
        if (const std::shared_ptr<ProcessedWaterColData> wc = m_primary->GetWC())
            return int(uint32_t(wc->ping_number) & kUniquePingBits);
        if (const std::shared_ptr<ProcessedBathyData> bathy = m_primary->GetBathy())
            return int(uint32_t(bathy->ping_number) & kUniquePingBits);
    }
    // Looked up with find, as the method is const and indexing the map would have to add a missing
    // entry.
    const auto shown = m_display.imageInfo.pingNumber.find(0);
    if (shown != m_display.imageInfo.pingNumber.end())
        return shown->second;
    // Nothing painted yet: the frame the playback stands on.
    int ping = -1;
    const int frame = m_display.currentFrame;
    if (frame >= 0)
        _Primary("_PaintedPing", [&](RecordedDataMachine& m) { ping = int(m.AbsalouteFrame2UniquePing(frame) & kUniquePingBits); });
    return ping;
}

QString PlaybackVeduru::GetCurrentPingImageFile() const
{
    const int ping = _PaintedPing();
    // Empty without an image export view model or a known ping.
    return m_imageExport && ping >= 0 ? m_imageExport->CurrentPingFile(ping) : QString();
}

// Writes the one ping on view and, unlike ExportImages, does not stop the playback. The file name
// goes into the record before the export starts, so a handler that announces the record already
// shows it.
void PlaybackVeduru::ExportCurrentPing()
{
    if (!m_imageExport)
        return;
    m_imageStatus.error.clear();
    m_imageStatus.progress = 0;
    // The ping the view paints, not the frame the playback will read next.
    const int ping = _PaintedPing();
    m_imageStatus.currentPingFile = GetCurrentPingImageFile();
    _Guard("ExportCurrentPing", [&] { m_imageExport->ExportCurrentPing(ping); });
}

// Takes the same steps as InitializeImageExport with a record of its own: a running export keeps
// its view model; otherwise the old one goes, the factory makes a new one, the handlers are
// connected and Initialize comes last.
void PlaybackVeduru::InitializeVideoExport()
{
    if (!m_primary)
        return;
    const auto changed = [this] {
        m_lastMediaIsVideo = true;
        emit PlaybackChanged(PlaybackHint(PlaybackHint::VideoExportChanged));
    };
    // A dialog opened while the export runs follows it: the view model, its file and codec stay.
    if (m_videoStatus.exporting && m_videoExport) {
        changed();
        return;
    }
    m_videoExport.reset();
    m_videoStatus = MediaExportStatus();
    const VideoExportViewModelFactory& factory = GetVideoExportViewModelFactory();
    if (!factory) {
        PlaybackVeduruLog().error("PlaybackVeduru::InitializeVideoExport: no video export view model is installed");
        m_videoStatus.error = "export not available";
        changed();
        return;
    }
    try {
        m_videoExport = factory(m_primary);
    } catch (const std::exception& e) {
        PlaybackVeduruLog().error("PlaybackVeduru::InitializeVideoExport: %s", e.what());
        m_videoStatus.error = QString::fromStdString(e.what());
        changed();
        return;
    }
    if (!m_videoExport)
        return;
    IVideoExportViewModel* v = m_videoExport.get();
    MediaExportStatus& r = m_videoStatus;
    connect(v, &IVideoExportViewModel::ExportStatus, this, [&r, changed](bool on) {
        r.exporting = on;
        changed();
    });
    connect(v, &IVideoExportViewModel::UpdateProgress, this, [&r, changed](int p) {
        r.progress = p;
        changed();
    });
    connect(v, &IVideoExportViewModel::VideoFile, this, [&r, changed](QString file) {
        r.videoFile = file;
        changed();
    });
    connect(v, &IVideoExportViewModel::ExportError, this, [&r, changed](QString text) {
        r.error = text;
        changed();
    });
    connect(v, &IVideoExportViewModel::StartPingNumber, this, [&r, changed](int ping) {
        r.startPing = ping;
        changed();
    });
    connect(v, &IVideoExportViewModel::StopPingNumber, this, [&r, changed](int ping) {
        r.stopPing = ping;
        changed();
    });
    connect(v, &IVideoExportViewModel::AvailableCodecs, this, [&r, changed](VideoCodecList codecs) {
        r.availableCodecs = codecs;
        // A codec of 0 counts as none chosen yet: the first in the list then becomes the default,
        // while an earlier choice is kept when the list comes again.
        if (!codecs.isEmpty() && r.codec == 0)
            r.codec = codecs.front().second;
        changed();
    });
    connect(v, &IVideoExportViewModel::SelectedFormat, this, [&r, changed](QString name) {
        r.selectedFormat = name;
        changed();
    });
    _Guard("InitializeVideoExport", [&] { v->Initialize(); });
}

void PlaybackVeduru::CancelVideoExport()
{
    if (m_videoExport)
        _Guard("CancelVideoExport", [&] { m_videoExport->Cancel(); });
}

void PlaybackVeduru::ExportVideo(QString file, int firstPing, int lastPing, QSize size, int format)
{
    if (!m_videoExport)
        return;
    // Tested before the record is touched, so a refused call does not overwrite the running
    // export's file, codec and progress.
    if (m_videoStatus.exporting) {
        PlaybackVeduruLog().error("PlaybackVeduru::ExportVideo: refused while the video export runs");
        return;
    }
    m_videoStatus.error.clear();
    m_videoStatus.progress = 0;
    // The record names what is written: a dialog opened meanwhile shows this file and codec.
    m_videoStatus.videoFile = file;
    m_videoStatus.codec = format;
    _StopPlaybackForExport();
    _Guard("ExportVideo", [&] { m_videoExport->Export(file, firstPing, lastPing, size, format); });
}

void PlaybackVeduru::SetVideoStartPing(int ping)
{
    // Ignored without a log line while an export runs, so the range in use is left alone.
    if (m_videoExport && !m_videoStatus.exporting)
        _Guard("SetVideoStartPing", [&] { m_videoExport->SetStartPing(ping); });
}

void PlaybackVeduru::SelectVideoCodec(int identifier)
{
    // The running export's codec stays in the record until it ends.
    if (!m_videoExport || m_videoStatus.exporting)
        return;
    m_videoStatus.codec = identifier;
    _Guard("SelectVideoCodec", [&] { m_videoExport->SelectCodec(identifier); });
}

// ---- tags

void PlaybackVeduru::TagScan(TAG_INFO tag)
{
    // Tags are handled through the first head only. A failed command comes back as the machine's
    // Error signal, which _ConnectPrimary turns into a message for the user, and a changed list as
    // tagsChanged.
    _Primary("TagScan", [&](RecordedDataMachine& m) { m.TagScan(tag); });
}

void PlaybackVeduru::ModifyTag(TAG_INFO tag)
{
    _Primary("ModifyTag", [&](RecordedDataMachine& m) { m.ModifyTag(tag); });
}

bool PlaybackVeduru::DeleteTag(TAG_INFO tag)
{
    // Stays false when no recording is open or the call throws.
    bool deleted = false;
    _Primary("DeleteTag", [&](RecordedDataMachine& m) { deleted = m.DeleteTag(tag); });
    return deleted;
}

ZELK_PING_TIME PlaybackVeduru::GetCurrentPingTime()
{
    // Returned as it stands when no recording is open or the read throws.
    ZELK_PING_TIME t{0.0, ~uint64_t(0)};
    _Primary("GetCurrentPingTime", [&](RecordedDataMachine& m) { t = m.GetCurrentPingTime(); });
    return t;
}

TagInfoSet PlaybackVeduru::GetAllTags()
{
    TagInfoSet tags;
    _Primary("GetAllTags", [&](RecordedDataMachine& m) { tags = m.GetAllTags(); });
    return tags;
}

// ---- components

void PlaybackVeduru::ApplyTVG(bool display, bool data, double spreading, double absorption, double gain)
{
    // Narrowed to float once, so each head gets the same values; the refresh then shows them on a
    // standing picture.
    const float s = float(spreading), a = float(absorption), g = float(gain);
    _ForEach("SetTVG", [=](RecordedDataMachine& m) { m.SetTVG(display, data, s, a, g); });
    _Refresh();
}

void PlaybackVeduru::EnableMotionDetection(bool enable)
{
    // The detection record is not written here: its flags come back with the primary's system
    // state, as do those for the sub-wedge, leakage and messenger switches below.
    _ForEach("EnableMotionDetection", [enable](RecordedDataMachine& m) { m.EnableMotionDetection(enable); });
}

void PlaybackVeduru::EnableSubWedge(bool enable)
{
    _ForEach("EnableSubWedge", [enable](RecordedDataMachine& m) { m.EnableSubWedge(enable); });
}

void PlaybackVeduru::SetSubWedgeParams(SubWedgeParams params)
{
    _ForEach("SetSubWedgeParams", [params](RecordedDataMachine& m) { m.SetSubWedgeParams(params); });
}

void PlaybackVeduru::EnableLeakageDetection(bool enable)
{
    _ForEach("EnableLeakageDetection", [enable](RecordedDataMachine& m) { m.EnableLeakageDetection(enable); });
}

void PlaybackVeduru::ShowLeakageHeatMap(bool show)
{
    _ForEach("ShowLeakageHeatMap", [show](RecordedDataMachine& m) { m.ShowLeakageHeatMap(show); });
}

void PlaybackVeduru::SetLeakageDetectionPars(LeakageDetectionParameters parameters)
{
    _ForEach("SetLeakageDetectionPars", [parameters](RecordedDataMachine& m) { m.SetLeakageDetectionPars(parameters); });
}

void PlaybackVeduru::EnableSerialMessenger(bool enable)
{
    _ForEach("EnableSerialMessenger", [enable](RecordedDataMachine& m) { m.EnableSerialMessenger(enable); });
}

void PlaybackVeduru::SetSerialParams(std::string port, int baudRate)
{
    // Capturing port by reference works because _ForEach has run the call for each head before
    // this method returns.
    _ForEach("SetSerialParams", [&](RecordedDataMachine& m) { m.SetSerialParams(port, baudRate); });
}

void PlaybackVeduru::EnableEthernetMessenger(bool enable)
{
    _ForEach("EnableEthernetMessenger", [enable](RecordedDataMachine& m) { m.EnableEthernetMessenger(enable); });
}

void PlaybackVeduru::SetEthernetParams(uint32_t address, int port)
{
    _ForEach("SetEthernetParams", [=](RecordedDataMachine& m) { m.SetEthernetParams(address, port); });
}

void PlaybackVeduru::SetBottomPointSize(int size)
{
    _ForEachState("SetBottomPointSize", [size](StateManager& s) { s.SetBottomPointSize(size); });
}

void PlaybackVeduru::SetDisplayTextSize(int size)
{
    _ForEachState("SetDisplayTextSize", [size](StateManager& s) { s.SetDisplayTextSize(size); });
}

void PlaybackVeduru::SetWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    // The state takes the preference as a plain 32-bit number, so it is converted before the write
    // is posted.
    const int32_t p = int32_t(preference);
    _ForEachState("SetWedgeDisplayPreference", [p](StateManager& s) { s.SetWedgeDisplayPreference(p); });
}

void PlaybackVeduru::SetImageQuality(int quality)
{
    _ForEach("SetImageQuality", [quality](RecordedDataMachine& m) { m.SetImageQuality(quality); });
}

void PlaybackVeduru::SetUnitSystem(UnitSystem units)
{
    // A value of 0 is what _OnSystemStateChanged reads as metric when the state comes back.
    const int32_t u = int32_t(units);
    _ForEachState("SetUnitSystem", [u](StateManager& s) { s.SetUnitSystem(u); });
}

void PlaybackVeduru::SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors)
{
    const int32_t p = int32_t(preset);
    // Both values go in one posted write, so no other posted write can come between the preset and
    // its colors.
    _ForEachState("SetBathyPointColors", [p, colors](StateManager& s) {
        s.SetBathyPresetColors(p);
        s.SetBathyPointColors(colors);
    });
}

void PlaybackVeduru::SetColorMap(QString name)
{
    _ForEach("SetColorMap", [&](RecordedDataMachine& m) { m.SetColorMap(name); });
    _Refresh();
}

void PlaybackVeduru::SetGamma(double gamma)
{
    _ForEach("SetGammaCorrection", [gamma](RecordedDataMachine& m) { m.SetGammaCorrection(gamma); });
    _Refresh();
}

void PlaybackVeduru::EnableTimeTrace(bool enable)
{
    m_timeTrace.enabled = enable;
    // The channel is sent again with each switch-on, so one chosen while the trace was off takes
    // effect then. Only the first head is addressed, as only its TimeTraceReady is connected.
    const int channel = m_timeTrace.selectedChannel;
    _Primary("EnableTimeTrace", [&](RecordedDataMachine& m) {
        m.EnableTimeTrace(enable);
        if (enable)
            m.SetSelectedChannel(channel);
    });
    // Set at once here and again from m_timeTrace.enabled when a state refills the records, so the
    // two agree.
    if (m_protege)
        m_protege->showTimeTraceDock = enable;
    emit PlaybackChanged(PlaybackHint(PlaybackHint::AllChanged));
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

void PlaybackVeduru::SetSelectedChannel(int channel)
{
    // Stored even if no machine can take it, for the next EnableTimeTrace to send. channelChosen
    // stays set when the trace is switched off later.
    m_timeTrace.selectedChannel = channel;
    m_timeTrace.channelChosen = true;
    _Primary("SetSelectedChannel", [&](RecordedDataMachine& m) { m.SetSelectedChannel(channel); });
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

}  // namespace zelk_gui_facade

#include "moc_PlaybackVeduru.cpp"
