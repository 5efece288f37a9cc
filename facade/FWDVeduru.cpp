/*
 * Runs a single forward-looking sonar on behalf of the GUI. _CreateMachine builds the data machine
 * and its wedge relay, connects the machine's signals to the _On handlers and starts the
 * connection last. The handlers copy setup, system state, images and link status into the records
 * that views read, then emit change hints. Edits go the opposite way, either as a guarded direct
 * call through _Machine or as a write queued to the machine's thread through _WriteState. Most
 * edits leave the records alone, so the new value appears when the machine reports it.
 */
#include "facade/FWDVeduru.h"

#include "facade/RecordingPlace.h"

#include "Engine/ConnectionStatus.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/UserNotice.h"
#include "imaging/ProcessedData.h"
#include "machines/SonarDataMachine.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/BuildRevision.h"
#include "services/SettingsKeys.h"
#include "services/SonarSettingsSets.h"
#include "services/SonarModelCatalogue.h"

#include <QDateTime>
#include <QMetaObject>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <bitset>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& FWDVeduruLog() { return log4cpp::Category::getInstance("FWDVeduru"); }

// Selects the forward-looking entries wherever predefined settings are listed, removed or read.
constexpr int kModelKindFWD = 1;
constexpr uint64_t kCompensationSwitchBit = 0x400000;  // low word: the attitude validity changed
// The value is widened before the shift; shifting a 32-bit int by 32 would be undefined. The
// result is bit 34 of the system-state hint.
constexpr uint64_t kHighWordBit4 = uint64_t(4) << 32;
// Tested against the display-setup hint, not the system-state hint that the two constants above
// belong to.
constexpr uint64_t kFocusDisplayBit = 0x100;

// All 64 bits set means "refresh everything". The handlers need this test because such a hint also
// matches each narrower group test.
bool FwdHintIsAll(uint64_t hint) { return hint == ~uint64_t(0); }

// A steady clock never jumps when the wall clock is set, so the pause that SetRecording demands
// can't be shortened or stretched by a time change.
int64_t FwdSteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The NUL-terminated text of a fixed field (no NUL: the whole field).
QString FieldText(const char* field, size_t size)
{
    // strnlen stops at the field's end, so a full field without a terminator is not read past. An
    // 8-byte field holding "ABC", a NUL and leftovers gives the three characters "ABC".
    return QString::fromLatin1(field, int(strnlen(field, size)));
}

}  // namespace

// The component bases all get this object, through which they announce their changes. The protege
// may be null; its start values are then skipped.
FWDVeduru::FWDVeduru(std::shared_ptr<GUIProtege> protege)
    : IVeduruSignals(nullptr),
      VeduruCommonBase(std::move(protege)),
      TVGVeduru(this),
      TXVeduru(this),
      SideLobeVeduru(this),
      DetectionVeduru(this),
      DeveloperVeduru(this),
      PredefinedVeduru(this),
      TimeTraceVeduru(this),
      OptionsVeduru(this),
      m_steadyNs(FwdSteadyNowNs)
{
    m_tx.modelKind = kModelKindFWD;
    if (m_protege) {
        m_protege->showSettingsDock = true;
        m_protege->showTimeTraceDock = false;
        m_protege->systemStateFlag = false;
        m_protege->mode = FWD;
    }
}

// Both references are dropped in the body, while the members and bases still exist. If the machine
// dies here and emits a last signal, the connected handlers still find their records.
FWDVeduru::~FWDVeduru()
{
    m_machine.reset();
    m_wedge.reset();
}

// An empty function is ignored, so m_steadyNs can always be called. The replacement has to count
// nanoseconds, as SetRecording compares against a fixed number of them.
void FWDVeduru::SetSteadyClock(std::function<int64_t()> steadyNs)
{
    if (steadyNs)
        m_steadyNs = std::move(steadyNs);
}

// Keeps exceptions from leaving a slot or an edit, since Qt does not support throwing through its
// signal delivery. What the body changed before the throw stays changed; nothing is rolled back.
void FWDVeduru::_Guard(const char* name, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        FWDVeduruLog().error("FWDVeduru::%s: %s", name, e.what());
    } catch (...) {
        FWDVeduruLog().error("FWDVeduru::%s: unknown exception", name);
    }
}

// The call runs at once on the caller's thread and has ended when this returns, which is why the
// edits below may capture their arguments by reference. Without a machine the edit is silently
// dropped. An edit that returns a value presets it, because after a missing machine or an
// exception the preset is what the caller gets.
void FWDVeduru::_Machine(const char* name, const std::function<void(SonarDataMachine&)>& call)
{
    if (!m_machine)
        return;
    _Guard(name, [&] { call(*m_machine); });
}

// Counterpart of _Machine for values written directly into the state holders. The write happens
// after this function has returned, so callers must capture by value; a reference to a parameter
// would dangle.
void FWDVeduru::_WriteState(std::function<void(SonarStateManager&)> write)
{
    if (!m_machine)
        return;
    // A weak pointer, so a write waiting in the queue does not keep the machine alive. If the
    // machine has gone by then, the write is dropped.
    std::weak_ptr<SonarDataMachine> weak = m_machine;
    // The holders belong to the machine thread: the write runs there, after what is queued.
    QMetaObject::invokeMethod(
        m_machine.get(),
        [weak, write = std::move(write)] {
            if (auto m = weak.lock())
                if (SonarStateManager* s = m->GetSonarStateManager())
                    write(*s);
        },
        Qt::QueuedConnection);
}

// ---- connecting

std::shared_ptr<SonarDataMachine> FWDVeduru::_NewMachine(const std::shared_ptr<SonarInfo>& sonar)
{
    return std::make_shared<SonarDataMachine>(sonar, nullptr);
}

// Builds the actions in the order they are to run. Privilege 0 selects mode 2 whatever the count
// is; otherwise unlinked heads select mode 4. Privilege 1 with two unlinked heads gives three
// actions: mode 4, play, serve. Privilege 1 with none unlinked gives two and leaves the mode as it
// is.
std::list<FWDVeduru::StartUpAction> FWDVeduru::StartUpActions(int privilege, size_t unlinkedCount, uint16_t s7kPort)
{
    std::list<StartUpAction> actions;
    if (privilege == 0)
        actions.push_back([](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingMode(2), TriggerMode::Mode(2)); });
    else if (unlinkedCount != 0)
        actions.push_back([](SonarDataMachine* m) { m->SetPingAndTriggerMode(PingMode(4), TriggerMode::Mode(4)); });
    actions.push_back([](SonarDataMachine* m) { m->AutoStartPlaying(); });
    // The port is captured by value because the action outlives this call. It is set before the
    // server is switched on, so the server starts on the right port.
    actions.push_back([s7kPort](SonarDataMachine* m) {
        m->S7kServerSetPort(s7kPort);
        m->S7kServerOn(true);
    });
    return actions;
}

// Accepts a request with exactly one sonar; a null request is ignored and any other number is
// logged and refused. The order inside matters: records and connections are prepared first, and
// the connection to the head is opened as the last step.
void FWDVeduru::_CreateMachine(const std::shared_ptr<ConnectionRequest>& request)
{
    if (!request)
        return;
    const std::vector<std::shared_ptr<SonarInfo>> sonars = request->GetAllSonars();
    // front() is evaluated only once the size is known to be 1, so an empty list is not touched.
    if (sonars.size() != 1 || !sonars.front()) {
        FWDVeduruLog().error("FWDVeduru::_CreateMachine: the request holds %d sonars, not one", int(sonars.size()));
        return;
    }
    _Guard("_CreateMachine", [&] {
        const std::shared_ptr<SonarInfo> info = sonars.front();
        m_machine = _NewMachine(info);
        // A private copy: _OnConnectionStatusChanged later writes the reported firmware into it,
        // which must not alter the request's own record.
        m_headInfo = std::make_shared<SonarInfo>(*info);
        SonarDataMachine* m = m_machine.get();

        // The 7k port comes from the request's counter, so the heads of one request never share one.
        auto factories = std::make_unique<SonarDataMachine::BranchFactories>();
        // A range-for evaluates its list once, so the request is asked for a port a single time.
        // The list is a temporary, hence the actions can be moved out of it.
        for (StartUpAction& action : StartUpActions(info->GetPrivilege(), request->UnlinkedCount(),
                                                    request->NextS7kServerPort()))
            factories->push_back(std::move(action));
        m->SetBranchFactories(std::move(factories));

        // The null status stands for a link that has not reported yet; _OnConnectionStatusChanged
        // repeats the call with a real one.
        if (m_protege)
            m_protege->UpdateSonarStatus(*info, nullptr);
        m_fwdState.sonarIds.push_back(info->GetSonarId());
        m_fwdState.nickNames.push_back(info->GetNickName());
        m_fwdState.modelFeatureA = info->IsModelFeatureA();

        // The relay is tied to the machine before any image signal is connected. GetWedgeVeduru
        // hands out this same object each time.
        m_wedge = std::make_shared<WedgeVeduru>();
        m_wedge->SetMachine(m_machine);

        // Passing this as the context makes Qt run the handlers on this object's thread, queued if
        // the machine emits from its own, and ends the connections when this object is destroyed.
        connect(m, &DataMachine::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
        // The answer to CreatePredefined. The list is reloaded before the save is ended, so
        // whoever reacts to the end of the save already finds the new list.
        connect(m, &SonarDataMachine::PredefinedCreated, this,
                [this](QString name, bool written, QString error) {
                    ReloadPredefined(kModelKindFWD);
                    EndSave(name, written, error);
                });
        connect(m, &DataMachine::WCReady, this, [this] { _OnWCReady(); });
        connect(m, &SonarDataMachine::RecordingFailed, this, [](QString text) { PostRecordingFailure(text); });
        connect(m, &SonarDataMachine::ChangeNotTaken, this, [](QString text) { PostChangeNotTaken(text); });
        connect(m, &SonarDataMachine::LinkRenewed, this, [](QString text) { PostLinkRenewed(text); });
        // The lambda holds the sonar record by shared pointer, so it stays valid for as long as
        // the connection. m_otherModelHandler is looked up when the signal fires, so it may be set
        // after this point.
        connect(m, &SonarDataMachine::HeadReportsOtherModel, this, [this, info](QString part, QString serial) {
            if (m_otherModelHandler)
                m_otherModelHandler(info, part, serial);
        });
        connect(m, &DataMachine::HeatMapReady, this,
                [this](QImage heatMap, QString text) { _OnHeatMapReady(heatMap, text); });
        // Setup and system state are announced by the state manager, display setup by the machine
        // itself, so the two setup handlers hang on different senders.
        StateManager* state = m->GetSonarStateManager();
        connect(state, &StateManager::SonarSetupChanged, this,
                [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint) {
                    _OnSonarSetupChanged(setup, hint);
                });
        connect(state, &StateManager::SystemStateChanged, this,
                [this](std::shared_ptr<SystemState> s, uint64_t hint) { _OnSystemStateChanged(s, hint); });
        connect(m, &DataMachine::DisplaySetupChanged, this,
                [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint) {
                    _OnDisplaySetupChanged(setup, hint);
                });
        connect(m, &SonarDataMachine::RecordingStarted, this,
                [this](std::shared_ptr<RecordedSession> session, QString) { _OnRecordingStarted(session); });
        connect(m, &SonarDataMachine::RecordingStopped, this,
                [this](std::shared_ptr<RecordedSession>, QString) { _OnRecordingStopped(); });
        connect(m, &SonarDataMachine::ConnectionStatusChanged, this,
                [this](std::shared_ptr<ConnectionStatus> status) { _OnConnectionStatusChanged(status); });

        const bool passive = info->IsPassiveConnection();
        // The passive flag is kept in three records for their separate readers. They must stay
        // equal; _OnSystemStateChanged rewrites all three together.
        m_fwdState.passiveConnection = passive;
        m_tx.passive = passive;
        m_settings.passive = passive;
        m_fwdState.modelValueA = info->GetModelValueA();
        m_tx.vexaPresent = info->IsModelFeatureB();
        m_tx.modelOptionValue = info->GetModelValueB();
        m_tx.frequencyPresets = info->GetFrequencyPresets();
        m_tx.frequencyLimits = info->GetFrequencyLimits();
        m_tx.maxSweepTime = info->GetMaxSweepTime();
        // The extended band mode is offered for extended revisions only. The search prevents a
        // second entry if the list already contains it.
        if (IsExtendedRevision(info->GetPartNumber()) &&
            std::find(m_tx.bandModes.begin(), m_tx.bandModes.end(), int(BandMode::FMExtendedRange)) ==
                m_tx.bandModes.end())
            m_tx.bandModes.push_back(BandMode::FMExtendedRange);
        m_tx.manualPulseAllowed = ReadUserManualBandwidthSweepTime();

        m_detection.machineCreated = true;
        m_options.sonarAddresses << info->GetIpAddress();
        // A first text from the sonar's own description; _OnSonarSetupChanged overwrites this
        // entry with the version that the running head reports.
        m_fwdState.firmwareTexts.push_back(info->GetValue(SonarInfo::FwDsp));
        m_displaySettings.imageInfo.showTimestamp = ReadWedgeShowTimestamp();

        ReloadPredefined(info->GetModelKind());
        // Comes last so that the start-up actions are installed and no early status or setup
        // signal finds its handler unconnected.
        m->ConnectToHost();
    });
}

// ---- operations of the sub-facade

void FWDVeduru::Disconnect()
{
    // Panels are told before the machine is cleaned up, and also when there is no machine.
    // m_machine itself is kept, so it is still non-null after a disconnect.
    emit DetectionChanged(DetectionHint(DetectionHint::Closed));
    _Machine("Disconnect", [](SonarDataMachine& m) { m.Cleanup(); });
}

// There is one machine at most, so the sonar argument serves the log text and is not matched
// against the machine's id.
void FWDVeduru::FinishConnection(const SonarInfo& sonar)
{
    if (!m_machine) {
        FWDVeduruLog().error("No SonarDataMachine with id: %s", sonar.ToString().constData());
        return;
    }
    _Machine("FinishConnection", [](SonarDataMachine& m) { m.FinishConnection(); });
}

// Takes the same machine step as FinishConnection. The sonar may be null here, in which case the
// log shows an empty id.
void FWDVeduru::ConnectAnyway(const std::shared_ptr<SonarInfo>& sonar)
{
    if (!m_machine) {
        FWDVeduruLog().error("No SonarDataMachine with id: %s", sonar ? sonar->ToString().constData() : "");
        return;
    }
    _Machine("ConnectAnyway", [](SonarDataMachine& m) { m.FinishConnection(); });
}

// The id must match exactly, including case. DisplayVeduru relies on the null result for a foreign
// id.
std::shared_ptr<WedgeVeduru> FWDVeduru::GetWedgeVeduru(const QString& sonarId) const
{
    if (m_machine && m_machine->GetSonarInfo() && m_machine->GetSonarInfo()->GetSonarId() == sonarId)
        return m_wedge;
    return nullptr;
}

// The cursor is a matter of display alone: it is kept here and not sent to the machine.
void FWDVeduru::SetCursorInfo(CursorInfo cursor)
{
    m_displaySettings.cursor = cursor;
    emit FWDChanged(FWDHint(FWDHint::CursorChanged));
}

// Announces AllChanged even without a protege, which makes listeners re-read the state.
void FWDVeduru::SetProtegeFlag(bool poppedOut)
{
    if (m_protege)
        m_protege->poppedOut = poppedOut;
    emit FWDChanged(FWDHint(FWDHint::AllChanged));
}

// A missing machine is logged here, whereas most edits drop the call without a word.
void FWDVeduru::RetrieveLogs()
{
    if (!m_machine) {
        FWDVeduruLog().error("No SonarDataMachine");
        return;
    }
    _Machine("RetrieveLogs", [](SonarDataMachine& m) { m.RetrieveLogs(); });
}

// StatusChanged, not ImageInfoChanged, because the display facade copies the flag into its status
// record on that hint.
void FWDVeduru::SetNotificationFlag(bool pending)
{
    m_displaySettings.imageInfo.notificationPending = pending;
    emit FWDChanged(FWDHint(FWDHint::StatusChanged));
}

void FWDVeduru::StopPlaying()
{
    if (!m_machine) {
        FWDVeduruLog().error("No SonarDataMachine with id: ");
        return;
    }
    _Machine("StopPlaying", [](SonarDataMachine& m) { m.StopPlaying(); });
}

// ---- state handlers

void FWDVeduru::ApplyWaterColumn(WedgeImageInfo& w, const ProcessedWaterColData& r)
{
    // Translates one processed ping into the wedge's info record, slot 0 of the per-head arrays,
    // as this sub-facade has a single head.
    const float c = r.frequency;
    const float b = r.bandwidth;
    // An undefined frequency is passed on as NaN for both band edges, and the bandwidth plays no
    // part in them.
    if (std::isnan(c)) {
        w.startFrequency[0] = double(c / 1000.0f);
        w.stopFrequency[0] = double(c / 1000.0f);
    } else {
        // The edges lie half a bandwidth to either side of the centre, divided by 1000. Frequency
        // 400000 with bandwidth 80000 gives 360 and 440. The absolute value keeps start below stop
        // when the bandwidth is negative, while w.bandwidth below keeps its sign.
        const double half = std::fabs(double(b)) * 0.5;
        w.startFrequency[0] = double(float((double(c) - half) / 1000.0));
        w.stopFrequency[0] = double(float((double(c) + half) / 1000.0));
    }
    w.pingNumber[0] = r.ping_number;
    w.time[0] = r.time;
    // Scaled by a million, so a pulse length of 0.0003 is shown as about 300.
    w.sweepTime = double(r.pulse_length * 1000000.0f);
    w.bandwidth = double(b);
    w.frameRate = r.ping_rate;
    w.resolution = r.range_resolution;
    w.roll = double(r.header_values[0]);
    w.pitch = double(r.header_values[1]);
    w.yaw = double(r.header_values[2]);
    w.steeringAngle = double(r.tx_direction);
}

// Runs for each finished image. ImageInfoChanged follows every one, but StatusChanged only when
// the head's time turns from current to stale or back.
void FWDVeduru::_OnWCReady()
{
    if (!m_machine)
        return;
    _Guard("_OnWCReady", [&] {
        const std::shared_ptr<ProcessedWaterColData> wc = m_machine->GetWC();
        if (!wc)
            return;
        WedgeImageInfo& w = m_displaySettings.imageInfo;
        ApplyWaterColumn(w, *wc);
        // The local clock gives milliseconds; dividing by 1000 brings it to the seconds that the
        // head time is compared in.
        const bool stale = !IsCurrentHeadTime(w.time[0], double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        // Compared before the new value is stored. For images that are current, stale, stale,
        // current, the status is announced at the second and the fourth.
        const bool changed = stale != w.staleTime;
        w.staleTime = stale;
        // Raised with each stale image and not lowered when the time becomes current again;
        // lowering it is left to SetNotificationFlag.
        if (stale)
            w.notificationPending = true;
        emit FWDChanged(FWDHint(FWDHint::ImageInfoChanged));
        if (changed)
            emit FWDChanged(FWDHint(FWDHint::StatusChanged));
    });
}

void FWDVeduru::_OnHeatMapReady(const QImage& heatMap, const QString& text)
{
    m_detection.image = heatMap;
    m_detection.text = text;
    emit DetectionChanged(DetectionHint(DetectionHint::HeatMapChanged));
}

// Gives 0.0 until the first setup has arrived, so callers must be ready for a zero range.
double FWDVeduru::_LastStopRange() const { return m_lastSetup ? m_lastSetup->GetStopRange() : 0.0; }

// Sorts a setup change by its hint. Transmit and timing changes have their own updates and end
// early; what is left refreshes the general state and emits FWDChanged. A hint with all bits set
// goes through every part.
void FWDVeduru::_OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setupPtr, SonarSetupHint::EnumType hint)
{
    if (!setupPtr)
        return;
    _Guard("_OnSonarSetupChanged", [&] {
        // Stored before any early return, so _LastStopRange follows transmit and timing changes
        // too.
        m_lastSetup = setupPtr;
        const ISonarSetup& setup = *setupPtr;
        const bool txChange = TXVeduru::IsSetupChange(hint);
        const bool timingChange = IsSetupTimingChange(hint);
        if (txChange) {
            UpdateFromSetup(setup);
            TxSettings tx;
            setup.GetTxSettings(tx);
            // The angle is hidden only for a single beam with zero direction and zero opening. One
            // beam steered to 5 degrees still shows it.
            m_displaySettings.imageInfo.showSteeringAngle =
                !(tx.beams == 1 && tx.direction == 0.0f && tx.opening == 0.0f);
        }
        if (timingChange)
            UpdateFromSetupTiming(setup);
        // A trigger change has no early return of its own, so the general state below is refreshed
        // as well.
        if (IsSetupTriggerChange(hint))
            UpdateFromSetupTrigger(setup);
        // Leaves the lambda, not just this block. A pure transmit hint ends here without
        // FWDChanged; an all-bits hint carries on although both group tests are true.
        if (!FwdHintIsAll(hint) && (txChange || timingChange))
            return;
        FWDVeduruLog().debug("Sonar Setup: %s", std::bitset<64>(hint).to_string().c_str());
        const SonarSetupData& r = setup.GetSetupData();
        FWDState& f = m_fwdState;
        f.stopRange = setup.GetStopRange();
        f.startRange = setup.GetStartRange();
        f.focus = double(float(r.focus));
        f.viewingSector = setup.GetViewingSector();
        f.pingRate = setup.GetPingRate();
        // The held ping rate takes the value just stored, so the two agree after each general
        // refresh.
        UpdateHeldPingRate(f.pingRate);
        f.orientationAngle = setup.GetOrientationAngle();
        f.direction = setup.GetDirection();
        f.soundVelocity = setup.GetSoundVelocity();
        f.autoGain = int32_t(r.autogain) != 0;
        f.gain = double(int32_t(r.gain));
        f.flipImage = r.flip_image != 0;
        f.triggerMode = r.trigger_mode;
        f.legacyRangeA = double(float(r.end_angle));
        f.legacyRangeB = double(float(r.start_angle));
        f.resolution = Resolution::FromSamples(r.vertical_resolution, r.horizontal_resolution);
        const QString firmware = FieldText(r.dsp_version, sizeof(r.dsp_version));
        // The first entry belongs to the single head and is overwritten, so the list does not grow
        // with repeated setups. The empty case covers a setup that comes before any text was
        // stored.
        if (f.firmwareTexts.empty())
            f.firmwareTexts.push_back(firmware);
        else
            f.firmwareTexts.front() = firmware;
        emit FWDChanged(FWDHint(FWDHint::AllChanged));
    });
}

// Three component groups take their own share of the hint first; the general block runs if none of
// them claimed it or if all bits are set. The attitude test at the end is independent of that
// choice.
void FWDVeduru::_OnSystemStateChanged(const std::shared_ptr<SystemState>& statePtr, uint64_t hint)
{
    if (!statePtr)
        return;
    _Guard("_OnSystemStateChanged", [&] {
        const SystemState& s = *statePtr;
        const bool options = OptionsVeduru::IsOptionsChange(hint);
        const bool tx = TXVeduru::IsSystemStateChange(hint);
        const bool tvg = TVGVeduru::IsTVGChange(hint);
        if (options) {
            OptionsVeduru::UpdateFromSystemState(s);
            // The time trace's axis in the unit the rest of the program shows.
            const bool metric = s.GetUnitSystem() == 0;
            // The time trace is redrawn only if the unit really changed; other option changes
            // don't disturb it.
            if (metric != m_timeTrace.metric) {
                m_timeTrace.metric = metric;
                emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
            }
        }
        if (tx)
            TXVeduru::UpdateFromSystemState(s);
        if (tvg)
            TVGVeduru::UpdateFromSystemState(s);
        // A hint claimed by options, transmit or TVG skips this block, which saves refreshing and
        // announcing every panel for, say, a mere option change.
        if (FwdHintIsAll(hint) || !(options || tx || tvg)) {
            FWDState& f = m_fwdState;
            f.waterColumnStreaming = s.GetWaterColumnStreaming();
            f.displayWaterColumn = s.GetDisplayWaterColumn();
            f.graphicalZoom = s.GetGraphicalZoom();
            f.gainCompensate = s.GetGainCompensate();
            f.playing = s.GetPlaying();
            f.brightness = s.GetBrightness();
            f.contrast = s.GetContrast();
            f.showGridMode = s.GetShowGridMode();
            f.medianFilterMaskSize = s.GetMedianFilterMaskSize();
            f.temporalMedian = s.GetTemporalMedian();
            if (m_protege) {
                m_protege->showSettingsDock = s.GetDisplayOption();
                m_protege->systemStateFlag = s.GetAuxDisplayOption();
                // The dock needs both conditions: the trace switched on here and the water column
                // streaming. Stopping the stream therefore hides the dock but leaves
                // m_timeTrace.enabled set, so it returns with the stream.
                m_protege->showTimeTraceDock = m_timeTrace.enabled && f.waterColumnStreaming;
            }
            DetectionSettings& d = m_detection;
            d.leakageDetection = s.GetLeakageDetectionEnabled();
            const MotionParameters motion = s.GetMotionParameters();
            d.motionFlag = motion.enable_md;
            d.subWedgeFlag = motion.sub_wedge.enabled;
            d.leakageValues = s.GetLeakageDetectionParameters();
            const LeakageSerialMessengerParameters serial = s.GetSerialMessengerSettings();
            d.serialMessenger = serial.enabled ? 1 : 0;
            d.serialPort = serial.port_name;
            d.serialBaud = serial.baud_rate;
            const LeakageEthernetMessengerParameters ethernet = s.GetEthernetMessengerSettings();
            d.ethernetMessenger = ethernet.enabled ? 1 : 0;
            d.ethernetAddress = ethernet.address;
            d.ethernetPort = ethernet.port;
            const CommandServiceParams service = s.GetCommandServiceParams();
            d.commandService = service.listening;
            d.commandPort = service.command_port;
            d.imagePort = service.image_port;
            f.passiveConnection = s.GetUsePassiveConnection();
            // Keeps the copies of the passive flag in line with the one set in _CreateMachine.
            m_tx.passive = f.passiveConnection;
            m_settings.passive = f.passiveConnection;
            emit FWDChanged(FWDHint(FWDHint::AllChanged));
            emit DetectionChanged(DetectionHint(DetectionHint::AllChanged));
            const bool sideLobe = s.GetSLSEnabled();
            // Announced on a real change or on a full refresh, so other general updates don't wake
            // the side-lobe panel.
            if (sideLobe != m_sideLobeActive || FwdHintIsAll(hint)) {
                m_sideLobeActive = sideLobe;
                emit SideLobeChanged(SideLobeHint(SideLobeHint::AllChanged));
            }
        }
        // Tested outside the general block so that the validity is updated whichever group claimed
        // the hint.
        const bool attitude = (hint & kCompensationSwitchBit) != 0;
        if (attitude)
            m_displaySettings.imageInfo.attitudeValid = s.GetCompensationSwitch();
        // Either bit is enough, but only the attitude bit changes a value here. An all-bits hint
        // contains both and still emits once.
        if (attitude || (hint & kHighWordBit4) != 0)
            emit FWDChanged(FWDHint(FWDHint::ImageInfoChanged));
    });
}

void FWDVeduru::_OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup, SonarSetupHint::EnumType hint)
{
    if (!setup)
        return;
    _Guard("_OnDisplaySetupChanged", [&] {
        // Saved before and put back after FillDisplaySetup, which works on the whole display
        // record. The rotation is likewise set after the fill so that it has the last word.
        const int32_t roll = m_displaySettings.rollCompensationSetting;
        WedgeVeduru::FillDisplaySetup(m_displaySettings, *setup);
        // A forward-looking wedge turns by the orientation alone and has no roll compensation.
        m_displaySettings.wedgeRotation = double(setup->GetOrientationAngle());
        m_displaySettings.rollCompensationSetting = roll;
        emit FWDChanged(FWDHint(FWDHint::DisplaySetupChanged));
        // Sent after DisplaySetupChanged: the display facade copies the full settings first, and
        // this second hint then brings it the new focus distance.
        if (hint & kFocusDisplayBit) {
            m_displaySettings.imageInfo.focusDistance = double(float(setup->GetSetupData().focus));
            emit FWDChanged(FWDHint(FWDHint::ImageInfoChanged));
        }
    });
}

void FWDVeduru::_OnRecordingStarted(const std::shared_ptr<RecordedSession>& session)
{
    m_fwdState.recording = true;
    // The path is the session folder plus a fixed tail, so a folder "rec" gives
    // "rec/0/sonarFile.zqm". A null session leaves just the tail.
    m_fwdState.recordingFile =
        QStringLiteral("%1/0/sonarFile.zqm").arg(session ? session->CurrentFolderPath() : QString());
    // A renamed or moved session folder: the recording is shown where it lies now.
    if (!m_recordingPlace)
        m_recordingPlace = std::make_unique<RecordingPlace>();
    // The follower is created at the first recording and reused afterwards. Its callback replaces
    // the path and announces it, so the views follow without a new RecordingStarted.
    m_recordingPlace->Follow(this, m_fwdState.recordingFile, [this](const QString& file) {
        m_fwdState.recordingFile = file;
        emit FWDChanged(FWDHint(FWDHint::AllChanged));
    });
    emit FWDChanged(FWDHint(FWDHint::AllChanged));
}

// Following ends before the flag is cleared. recordingFile is not cleared, so the last path
// remains readable after the stop.
void FWDVeduru::_OnRecordingStopped()
{
    if (m_recordingPlace)
        m_recordingPlace->Stop();
    m_fwdState.recording = false;
    emit FWDChanged(FWDHint(FWDHint::AllChanged));
}

// Derives one enabled flag from the link status and spreads it over the records of the different
// panels. Controls are enabled only if protege, machine and head record exist, at least one sonar
// is listed, all control links are connected and the connection is not passive.
void FWDVeduru::_OnConnectionStatusChanged(const std::shared_ptr<ConnectionStatus>& status)
{
    _Guard("_OnConnectionStatusChanged", [&] {
        bool enabled = false;
        // A firmware part missing from the status is reported as an empty text.
        if (m_headInfo && status)
            m_headInfo->SetReportedFirmware(status->dspFirmware ? status->dspFirmware->actual : QString(),
                                            status->fpgaFirmware ? status->fpgaFirmware->actual : QString());
        if (m_protege && m_machine && m_headInfo) {
            m_protege->UpdateSonarStatus(*m_headInfo, status);
            // An empty map must not count as "all connected", so the start value depends on it.
            // With two entries of which one is connected, the loop turns the flag off.
            enabled = !m_protege->sonars.empty();
            for (const auto& entry : m_protege->sonars)
                if (!entry.second || entry.second->control.state != SocketState::Connected)
                    enabled = false;
        }
        // A passive connection overrules a working link, since it is not meant to control the
        // head.
        if (m_fwdState.passiveConnection)
            enabled = false;
        m_fwdState.controlsEnabled = enabled;
        m_settings.enabled = enabled;
        m_tx.enabled = enabled;
        // Compared before the assignment; afterwards the old value would be lost and the detection
        // panels would not be told of the switch.
        const bool detectionChanged = m_detection.enabled != enabled;
        m_detection.enabled = enabled;
        emit FWDChanged(FWDHint(FWDHint::AllChanged | FWDHint::ConnectionChanged));
        emit TXChanged(TXHint(TXHint::AllChanged));
        // The detection panels follow the control link too.
        if (detectionChanged)
            emit DetectionChanged(DetectionHint(DetectionHint::AllChanged));
    });
}

// ---- IFWD

void FWDVeduru::ChangeLowerFilter(double range)
{
    // Like the following edits, this leaves m_fwdState unchanged; the handlers update the record
    // when the machine announces the new setup.
    _Machine("ChangeLowerFilter", [&](SonarDataMachine& m) { m.ChangeLowerFilter(range); });
}

void FWDVeduru::ChangeUpperFilter(double offset)
{
    _Machine("ChangeUpperFilter", [&](SonarDataMachine& m) { m.ChangeUpperFilter(offset); });
}

void FWDVeduru::ChangeOpeningAngle(double degrees)
{
    _Machine("ChangeOpeningAngle", [&](SonarDataMachine& m) { m.ChangeOpeningAngle(degrees); });
}

void FWDVeduru::ChangeDirection(double degrees)
{
    _Machine("ChangeDirection", [&](SonarDataMachine& m) { m.ChangeDirection(degrees); });
}

void FWDVeduru::ChangeFocusDistance(double distance)
{
    _Machine("ChangeFocusDistance", [&](SonarDataMachine& m) { m.ChangeFocusDistance(distance); });
}

void FWDVeduru::ChangePingRate(double rate)
{
    _Machine("ChangePingRate", [&](SonarDataMachine& m) { m.ChangePingRate(float(rate)); });
}

void FWDVeduru::ChangeSoundVelocity(double soundVelocity)
{
    _Machine("ChangeSoundVelocity", [&](SonarDataMachine& m) { m.ChangeSoundVelocity(float(soundVelocity)); });
}

// Written to the state holder through the queue, so the angle is narrowed first and copied into
// the lambda.
void FWDVeduru::SetOrientationAngle(double degrees)
{
    const float angle = float(degrees);
    _WriteState([angle](SonarStateManager& s) { s.SetOrientationAngle(angle); });
}

void FWDVeduru::SetResolution(Resolution resolution)
{
    _Machine("SetResolution", [&](SonarDataMachine& m) { m.SetResolution(resolution); });
}

void FWDVeduru::SetShowGridMode(int mode)
{
    _WriteState([mode](SonarStateManager& s) { s.SetShowGridMode(mode); });
}

void FWDVeduru::SetFlipImage(bool flip)
{
    _WriteState([flip](SonarStateManager& s) { s.SetFlipImage(flip); });
}

void FWDVeduru::SetAutoGain(bool on)
{
    _Machine("SetAutoGain", [&](SonarDataMachine& m) { m.SetAutoGain(on ? 1 : 0); });
}

void FWDVeduru::SetHeadGain(double gain)
{
    _Machine("SetGain", [&](SonarDataMachine& m) { m.SetGain(gain); });
}

// Any non-zero option means on. The value comes back through _OnSystemStateChanged, which sets the
// protege's settings dock from it.
void FWDVeduru::SetDisplayOption(int option)
{
    const bool on = option != 0;
    _WriteState([on](SonarStateManager& s) { s.SetDisplayOption(on); });
}

// The argument is ignored; the notification is sent with 0 whatever the caller passes.
void FWDVeduru::NotifySystemStateChange(int)
{
    _WriteState([](SonarStateManager& s) { s.NotifyUnstoredChange(0); });
}

void FWDVeduru::EnableAcousticZoom(bool enable)
{
    _Machine("EnableAcousticZoom", [&](SonarDataMachine& m) { m.EnableAcousticZoom(enable); });
}

void FWDVeduru::EnableGraphicalZoom(bool enable)
{
    _Machine("EnableGraphicalZoom", [&](SonarDataMachine& m) { m.EnableGraphicalZoom(enable); });
}

// A stop returns true in any case, even without a machine. A start returns true once the machine
// has accepted the request; the recording flag itself is set later by _OnRecordingStarted.
bool FWDVeduru::SetRecording(bool start)
{
    if (!start) {
        _Machine("StopRecording", [](SonarDataMachine& m) { m.StopRecording(); });
        return true;
    }
    if (!m_machine)
        return false;
    const int64_t now = m_steadyNs();
    // More than one second must lie between two starts. A start at 5.0 s and another at exactly
    // 6.0 s differ by 1000000000 ns, so the second is refused. A stop in between does not reset
    // the pause.
    if (now - m_lastRecordingStart <= 1000000000)
        return false;
    // Noted before the attempt, so a start that throws also holds off the next one for a second.
    m_lastRecordingStart = now;
    bool started = false;
    _Guard("SetRecording", [&] {
        RecordingInfo info;
        _FillRecordingInfo(info);
        m_machine->StartRecording(std::move(info));
        // Reached only if StartRecording did not throw; otherwise _Guard logs the error and the
        // caller gets false.
        started = true;
    });
    return started;
}

// Writes the program's version in any case and the sonar's description only if a machine exists,
// so the info is usable either way.
void FWDVeduru::_FillRecordingInfo(RecordingInfo& info) const
{
    if (!info.systemComponentsInfo)
        info.systemComponentsInfo = std::make_unique<SystemComponentsInfo>();
    SystemComponentsInfo& components = *info.systemComponentsInfo;
    // The pieces join to one line, "Version=11.3.0 (" followed by the commit hash and a closing
    // bracket.
    components.Add(unsigned(SystemComponentsType::ZelkGuiInfo),
                   "Version=" + std::to_string(11) + "." + std::to_string(3) + "." + std::to_string(0) + " (" +
                       GetShortCommitHash() + ")\n");
    const SonarInfo* s = m_machine ? m_headInfo.get() : nullptr;
    if (!s)
        return;
    // One "key=value" line per entry of the sonar's value map, in the map's order.
    std::string text;
    for (const auto& kv : s->values)
        text += kv.first.toStdString() + "=" + kv.second.toStdString() + "\n";
    components.Add(unsigned(SystemComponentsType::PrimarySonarInfo), text);
    components.Add(unsigned(SystemComponentsType::PrimarySonarXml), s->GetRawReply().toStdString());
}

void FWDVeduru::SetPlaying(bool playing)
{
    _Machine("SetPlaying", [&](SonarDataMachine& m) {
        if (playing)
            m.StartPlaying();
        else
            m.StopPlaying();
    });
}

void FWDVeduru::SetBrightnessContrast(double brightness, double contrast)
{
    _Machine("SetBrightnessContrast",
             [&](SonarDataMachine& m) { m.SetBrightnessContrast(float(brightness), float(contrast)); });
}

void FWDVeduru::SetMedianFilterMaskSize(double size)
{
    // Cuts towards zero instead of rounding: 3.9 becomes 3.
    const int pixels = int(std::trunc(size));
    _Machine("SetMedianFilterMaskSize", [&](SonarDataMachine& m) { m.SetMedianFilterMaskSize(pixels); });
}

// The result comes back through _OnSystemStateChanged, which compares it with m_sideLobeActive.
void FWDVeduru::EnableSideLobeSuppression(bool enable)
{
    _Machine("EnableSideLobeSuppression", [&](SonarDataMachine& m) { m.EnableSLS(enable); });
}

void FWDVeduru::SetTemporalMedian(bool on)
{
    _Machine("SetTemporalMedian", [&](SonarDataMachine& m) { m.SetTemporalMedian(on); });
}

void FWDVeduru::SetSectorParameters(double start, double stop, double direction, double open)
{
    _Machine("SetSectorParameters",
             [&](SonarDataMachine& m) { m.SetSectorParameters(start, stop, direction, open); });
}

void FWDVeduru::RestoreSectorParameters(double start, double stop, double direction, double open)
{
    _Machine("RestoreSectorParameters",
             [&](SonarDataMachine& m) { m.RestoreSectorParameters(start, stop, direction, open); });
}

// ---- ITagRecorder

void FWDVeduru::TagScan(TAG_INFO tag)
{
    _Machine("TagScan", [&](SonarDataMachine& m) { m.TagScan(tag); });
}

void FWDVeduru::ModifyTag(TAG_INFO tag)
{
    _Machine("ModifyTag", [&](SonarDataMachine& m) { m.ModifyTag(tag); });
}

bool FWDVeduru::DeleteTag(TAG_INFO tag)
{
    // Preset to false, so a missing machine or an exception reads as "not deleted".
    bool deleted = false;
    _Machine("DeleteTag", [&](SonarDataMachine& m) { deleted = m.DeleteTag(tag); });
    return deleted;
}

ZELK_PING_TIME FWDVeduru::GetCurrentPingTime()
{
    // Time 0.0 with an all-ones second field is what the caller gets when the machine can't
    // answer; a ping time must be checked against it before use.
    ZELK_PING_TIME time{0.0, ~uint64_t(0)};
    _Machine("GetCurrentPingTime", [&](SonarDataMachine& m) { time = m.GetCurrentPingTime(); });
    return time;
}

TagInfoSet FWDVeduru::GetAllTags()
{
    // Without a machine the caller receives an empty set, not an error.
    TagInfoSet tags;
    _Machine("GetAllTags", [&](SonarDataMachine& m) { tags = m.GetAllTags(); });
    return tags;
}

// ---- components

void FWDVeduru::ApplyTVG(bool display, bool data, double spreading, double absorption, double gain)
{
    _Machine("ApplyTVG", [&](SonarDataMachine& m) {
        m.SetTVG(display, data, float(spreading), float(absorption), float(gain));
    });
}

// The trigger mode is derived from the ping mode and sent in the same call, so the pair can't
// drift apart.
void FWDVeduru::SetPingMode(PingMode mode)
{
    _Machine("SetPingMode", [&](SonarDataMachine& m) { m.SetPingAndTriggerMode(mode, TriggerModeForPingMode(mode)); });
}

void FWDVeduru::EnableAutomaticBandwidth(bool enable)
{
    _Machine("EnableAutomaticBandwidth", [&](SonarDataMachine& m) { m.EnableAutomaticBandwidth(enable); });
}

// Part of the common transmit interface, but this kind of sonar refuses it: the call is logged and
// nothing changes.
void FWDVeduru::SetMsbMode(int) { FWDVeduruLog().error("MSB mode is not allowed in an FLS sonar!"); }

// The pattern of the transmit edits: take a full pulse record, change the field in question and
// send the whole record, so the other pulse values go along unchanged. A new frequency is entered
// both as the actual and as the requested one.
void FWDVeduru::SetFrequency(double frequency)
{
    _Machine("SetFrequency", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.frequency = frequency;
        tx.requested_frequency = frequency;
        m.ChangeTxSettings(tx);
    });
}

void FWDVeduru::SetMatchFilter(bool on)
{
    _Machine("SetMatchFilter", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.matched_filter = on;
        m.ChangeTxSettings(tx);
    });
}

void FWDVeduru::SetSweepTime(double sweepTime)
{
    _Machine("SetSweepTime", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.sweep_time = sweepTime;
        m.ChangeTxSettings(tx);
    });
}

void FWDVeduru::SetBandwidth(double bandwidth)
{
    _Machine("SetBandwidth", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.bandwidth = bandwidth;
        m.ChangeTxSettings(tx);
    });
}

// Modes without a preset pulse are ignored. Bandwidth and sweep time travel in one record, so the
// machine does not see the new bandwidth with the old sweep time.
void FWDVeduru::SetBandMode(BandMode mode)
{
    const auto pulse = PulseForBandMode(mode);
    if (!pulse)
        return;
    _Machine("SetBandMode", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.bandwidth = pulse->bandwidth;
        tx.sweep_time = pulse->sweepTime;
        m.ChangeTxSettings(tx);
    });
}

void FWDVeduru::SetPulseAmplitude(int amplitude)
{
    _Machine("SetPulseAmplitude", [&](SonarDataMachine& m) {
        TxPulseSettings tx = MakeTxSettings();
        tx.amplitude = amplitude;
        m.ChangeTxSettings(tx);
    });
}

void FWDVeduru::StopVexaScanning()
{
    _Machine("StopVexaScanning", [](SonarDataMachine& m) { m.StopVexaScanning(); });
}

void FWDVeduru::SetVexaBeamNumber(int number)
{
    _Machine("SetVexaBeamNumber", [&](SonarDataMachine& m) { m.ChangeVexaBeamNumber(number); });
}

void FWDVeduru::SetVexaDirection(double degrees)
{
    _Machine("SetVexaDirection", [&](SonarDataMachine& m) { m.ChangeVexaDirection(float(degrees)); });
}

void FWDVeduru::SetVexaOpeningAngle(double degrees)
{
    _Machine("SetVexaOpeningAngle", [&](SonarDataMachine& m) { m.ChangeVexaOpeningAngle(float(degrees)); });
}

void FWDVeduru::SetVexaDisplayAllAngles(bool all)
{
    _Machine("SetVexaDisplayAllAngles", [&](SonarDataMachine& m) { m.ChangeVexaDisplayAllAngles(all); });
}

// The angle stays a double here, whereas the direction and opening edits narrow theirs to float.
void FWDVeduru::SetVexaDisplayAngle(double degrees)
{
    _Machine("SetVexaDisplayAngle", [&](SonarDataMachine& m) { m.ChangeVexaDisplayAngle(degrees); });
}

void FWDVeduru::SetTxAperture(ApertureWidth width)
{
    _Machine("SetTxAperture", [&](SonarDataMachine& m) { m.ChangeTxAperture(width); });
}

// The switch is read back from the motion parameters in _OnSystemStateChanged, which sets
// m_detection.motionFlag.
void FWDVeduru::EnableMotionDetection(bool enable)
{
    _Machine("EnableMotionDetection", [&](SonarDataMachine& m) { m.EnableMotionDetection(enable); });
}

void FWDVeduru::EnableSubWedge(bool enable)
{
    _Machine("EnableSubWedge", [&](SonarDataMachine& m) { m.EnableSubWedge(enable); });
}

// Also the target of DisplayVeduru::SetSubWedgeParams when a view changes the sub-wedge.
void FWDVeduru::SetSubWedgeParams(SubWedgeParams params)
{
    _Machine("SetSubWedgeParams", [&](SonarDataMachine& m) { m.SetSubWedgeParams(params); });
}

void FWDVeduru::EnableLeakageDetection(bool enable)
{
    _Machine("EnableLeakageDetection", [&](SonarDataMachine& m) { m.EnableLeakageDetection(enable); });
}

void FWDVeduru::ShowLeakageHeatMap(bool show)
{
    _Machine("ShowLeakageHeatMap", [&](SonarDataMachine& m) { m.ShowLeakageHeatMap(show); });
}

void FWDVeduru::SetLeakageDetectionPars(LeakageDetectionParameters parameters)
{
    _Machine("SetLeakageDetectionPars", [&](SonarDataMachine& m) { m.SetLeakageDetectionPars(parameters); });
}

void FWDVeduru::EnableSerialMessenger(bool enable)
{
    _Machine("EnableSerialMessenger", [&](SonarDataMachine& m) { m.EnableSerialMessenger(enable); });
}

void FWDVeduru::SetSerialParams(std::string port, int baudRate)
{
    _Machine("SetSerialParams", [&](SonarDataMachine& m) { m.SetSerialParams(port, baudRate); });
}

void FWDVeduru::EnableEthernetMessenger(bool enable)
{
    _Machine("EnableEthernetMessenger", [&](SonarDataMachine& m) { m.EnableEthernetMessenger(enable); });
}

void FWDVeduru::SetEthernetParams(uint32_t address, int port)
{
    _Machine("SetEthernetParams", [&](SonarDataMachine& m) { m.SetEthernetParams(address, port); });
}

void FWDVeduru::StartCommandService(bool start)
{
    _Machine("StartCommandService", [&](SonarDataMachine& m) { m.StartCommandService(start); });
}

void FWDVeduru::SetCommandServiceParams(int commandPort, int imagePort)
{
    _Machine("SetCommandServiceParams",
             [&](SonarDataMachine& m) { m.SetCommandServiceParams(commandPort, imagePort); });
}

// A save that BeginSave has admitted must be closed by EndSave. Without a machine that happens
// here with an error text; otherwise the PredefinedCreated connection made in _CreateMachine does
// it.
void FWDVeduru::CreatePredefined(QString name)
{
    if (!BeginSave(name))
        return;
    if (!m_machine) {
        EndSave(name, false, QStringLiteral("no sonar is connected"));
        return;
    }
    // Written on the machine's thread; the list reloads when it has run (PredefinedCreated).
    _Machine("CreatePredefined", [&](SonarDataMachine& m) { m.CreatePredefined(name); });
}

// Works on the stored entries, so it needs no connected sonar, unlike the apply functions below.
void FWDVeduru::RemovePredefined(QString name) { RemovePredefinedEntry(kModelKindFWD, name); }

// The factory settings are a predefined entry under a fixed name and take the same path as the
// user's own.
void FWDVeduru::ApplyFactory()
{
    _Machine("ApplyFactory", [](SonarDataMachine& m) { m.ApplyPredefined(QStringLiteral("FACTORY")); });
}

void FWDVeduru::ApplyPredefined(QString name)
{
    _Machine("ApplyPredefined", [&](SonarDataMachine& m) { m.ApplyPredefined(name); });
}

void FWDVeduru::ApplyPredefinedWithTimeSource(QString name)
{
    _Machine("ApplyPredefinedWithTimeSource", [&](SonarDataMachine& m) { m.ApplyPredefinedWithTimeSource(name); });
}

int FWDVeduru::GetPresetTimeSource(QString name) { return PresetTimeSource(kModelKindFWD, name); }

// -1 means that no sonar is held and there is no source to compare a preset's with.
int FWDVeduru::GetHeldTimeSource() { return m_machine ? m_options.timingSource : -1; }

void FWDVeduru::SetVisibleButtons(QStringList names) { SetVisibleButtonsEntry(kModelKindFWD, names); }

// The choice is stored even without a machine. The dock follows the switch at once; the next
// general system-state refresh then also takes the streaming state into account.
void FWDVeduru::EnableTimeTrace(bool enable)
{
    m_timeTrace.enabled = enable;
    _Machine("EnableTimeTrace", [&](SonarDataMachine& m) {
        m.EnableTimeTrace(enable);
        // The channel is sent again after switching on, because it may have been chosen while no
        // machine existed.
        if (enable)
            m.SetSelectedChannel(m_timeTrace.selectedChannel);
    });
    if (m_protege)
        m_protege->showTimeTraceDock = enable;
    // FWDChanged is for the dock flag in the protege, TimeTraceChanged for the trace's own
    // settings, so both are needed.
    emit FWDChanged(FWDHint(FWDHint::AllChanged));
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

void FWDVeduru::SetSelectedChannel(int channel)
{
    m_timeTrace.selectedChannel = channel;
    // Records that the channel was picked by a call and is no longer just the default.
    m_timeTrace.channelChosen = true;
    _Machine("SetSelectedChannel", [&](SonarDataMachine& m) { m.SetSelectedChannel(channel); });
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

void FWDVeduru::SetSonarTiming(int source, QString server)
{
    _Machine("SetSonarTiming", [&](SonarDataMachine& m) { m.SetSonarTiming(source, server); });
}

void FWDVeduru::SetTriggerEdge(TriggerEdge edge)
{
    _Machine("SetTriggerEdge", [&](SonarDataMachine& m) { m.SetTriggerEdge(edge); });
}

void FWDVeduru::SetBottomPointSize(int size)
{
    _Machine("ChangeBottomPointSize", [&](SonarDataMachine& m) { m.ChangeBottomPointSize(size); });
}

void FWDVeduru::SetDisplayTextSize(int size)
{
    _Machine("ChangeDisplayTextSize", [&](SonarDataMachine& m) { m.ChangeDisplayTextSize(size); });
}

void FWDVeduru::SetWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    _Machine("ChangeWedgeDisplayPreference",
             [&](SonarDataMachine& m) { m.ChangeWedgeDisplayPreference(preference); });
}

void FWDVeduru::SetImageQuality(int quality)
{
    _Machine("SetImageQuality", [&](SonarDataMachine& m) { m.SetImageQuality(quality); });
}

// The unit returns as an option change, upon which _OnSystemStateChanged also switches the time
// trace's axis.
void FWDVeduru::SetUnitSystem(UnitSystem units)
{
    _Machine("ChangeUnitSystem", [&](SonarDataMachine& m) { m.ChangeUnitSystem(units); });
}

void FWDVeduru::SetBathyPointColors(BathyPresetColors preset, BathyPointsColor colors)
{
    _Machine("ChangeBathyPointColor", [&](SonarDataMachine& m) { m.ChangeBathyPointColor(preset, colors); });
}

void FWDVeduru::SetColorMap(QString name)
{
    _Machine("SetColorMap", [&](SonarDataMachine& m) { m.SetColorMap(name); });
}

void FWDVeduru::SetGamma(double gamma)
{
    _Machine("SetGamma", [&](SonarDataMachine& m) { m.SetGammaCorrection(gamma); });
}

}  // namespace zelk_gui_facade

#include "moc_FWDVeduru.cpp"
