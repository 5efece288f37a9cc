/*
 * Runs one sonar connection, of one head or several, for the GUI. Connect builds a machine per
 * sonar, makes either the single machine or a MultiMachine the target m_control, wires the signals
 * and then starts the links. Sonar commands go out through _Control, which does nothing while
 * m_control is null and logs exceptions. Answers come back as setup, state, status and data
 * signals, whose handlers refresh shared records such as m_bathyState, m_tx and m_displaySettings
 * and emit hints. Position work is delegated to owned sub-facades, and roll compensation is held
 * off while no POS answers.
 */
#include "facade/BathyVeduru.h"

#include "facade/RecordingPlace.h"

#include "Engine/ConnectionStatus.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "facade/ApplanixStatusVeduru.h"
#include "facade/ApplanixVeduru.h"
#include "facade/INSVeduru.h"
#include "facade/NovatelVeduru.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/UserNotice.h"
#include "imaging/ProcessedData.h"
#include "machines/MultiMachine.h"
#include "machines/SonarDataMachine.h"
#include "model/ISonarSetup.h"
#include "model/SonarStatus.h"
#include "model/SystemState.h"
#include "navigation/INSSetup.h"
#include "navigation/PositionDataParser.h"
#include "remote/nodes/IBranchProvider.h"
#include "services/BuildRevision.h"
#include "services/SettingsKeys.h"
#include "services/SonarModelCatalogue.h"
#include "services/SonarSettingsSets.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QHostAddress>
#include <QMetaObject>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& BathyVeduruLog() { return log4cpp::Category::getInstance("BathyVeduru"); }

constexpr uint64_t kS7kStateBit = uint64_t(1) << 29;
constexpr int32_t kModelKindBathy = 0;

// A hint with all 64 bits set asks for a full refresh. The setup and system state handlers then
// run their partial updates and the general one too, where a narrower hint can end after the
// partial ones.
bool AllOnes(uint64_t hint) { return hint == ~uint64_t(0); }

// One stream group of the status bar from its status byte; other values leave it unchanged.
void SetStreamGroup(SonarStatusGroup& g, uint8_t value)
{
    struct Row {
        uint16_t first, second;
        const char* state;
        const char* description;
    };
    // Indexed by the status byte itself, so the order of the rows matters: value 3 gives "Timeout"
    // with colours 6 and 18. The limit tested below has to follow the number of rows.
    static const Row rows[] = {
        {5, 5, "None", "No Sonar Stream"},
        {5, 8, "Normal", "Normal Sonar Stream"},
        {5, 12, "Waiting", "Waiting for Sonar Stream"},
        {6, 18, "Timeout", "Sonar Stream Timeout"},
        {3, 7, "Error", "Error Streaming from Sonar"},
    };
    if (value > 4)
        return;
    const Row& r = rows[value];
    g.firstColour = r.first;
    g.secondColour = r.second;
    g.state = QString::fromLatin1(r.state);
    g.description = QString::fromLatin1(r.description);
}

// An inactive stream takes precedence over saturation in the text and colour: active false with
// saturated true gives "No S7K Stream" in colour 5, while the saturated field itself still keeps
// true.
S7kStreamEntry StreamEntry(bool active, bool saturated)
{
    S7kStreamEntry e;
    e.streaming = active;
    e.saturated = saturated;
    if (!active) {
        e.text = QStringLiteral("No S7K Stream");
        e.colour = 5;
    } else if (saturated) {
        e.text = QStringLiteral("S7K Stream Saturated");
        e.colour = 7;
    } else {
        e.text = QStringLiteral("S7K Stream");
        e.colour = 8;
    }
    return e;
}

// The steady clock does not jump when the system time is set, which suits the interval between two
// recording starts that SetRecording measures with it.
int64_t SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Wall-clock time in seconds with millisecond resolution; _UpdateBathyInfo holds the heads' data
// times against it, which the steady clock could not serve since its epoch is arbitrary.
double UtcNowSeconds() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

// Prepares the records and the position sub-facades; no machine exists yet. Until Connect has
// chosen m_control, the commands sent through _Control have no effect, while the position calls
// already reach their sub-facades.
BathyVeduru::BathyVeduru(std::shared_ptr<GUIProtege> protege, IBranchProvider* provider)
    : IVeduruSignals(nullptr),
      TVGVeduru(this),
      TXVeduru(this),
      DeveloperVeduru(this),
      PredefinedVeduru(this),
      IINSVeduru(this),
      IApplanixVeduru(this),
      IApplanixStatusVeduru(this),
      INovatelVeduru(this),
      TimeTraceVeduru(this),
      OptionsVeduru(this),
      VeduruCommonBase(std::move(protege)),
      m_branchProvider(provider)
{
    m_clocks.steadyNs = SteadyNowNs;
    m_clocks.utcSeconds = UtcNowSeconds;
    if (m_protege) {
        m_protege->showSettingsDock = true;
        m_protege->showTimeTraceDock = false;
        m_protege->systemStateFlag = false;
        m_protege->mode = Bathy;
    }

    // Each sub-facade gets this object as its signal emitter. That is why the constructor can
    // connect to its own INSChanged and ApplanixChanged signals below.
    m_applanix = std::make_unique<ApplanixVeduru>(this);
    m_applanixStatus = std::make_unique<ApplanixStatusVeduru>(this);
    m_novatel = std::make_unique<NovatelVeduru>(this);
    m_ins = std::make_unique<INSVeduru>(this);
    connect(m_ins.get(), &INSVeduru::ParserReady, this, &BathyVeduru::_OnPosDataParserReady);
    // A change of the position link is the cue to find out whether the POS went silent or came
    // back; _FollowPosAnswer acts on the transition and ignores a repeated state.
    connect(this, &IVeduruSignals::INSChanged, this, [this](INSHint hint) {
        if (hint.Has(INSHint::ConnectionChanged))
            _FollowPosAnswer();
    });
    connect(
        m_ins.get(), &INSVeduru::NtripStatusChanged, this,
        [this](std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint) {
            if (m_applanixStatus)
                m_applanixStatus->OnNtripStatusChanged(std::move(status), hint);
        },
        Qt::DirectConnection);
    // The POS's logging state is shown among the options.
    connect(
        this, &IVeduruSignals::ApplanixChanged, this,
        [this](ApplanixHint hint) {
            // StatusChanged covers more than logging, so the flag is compared first:
            // OptionsChanged goes out when the logging state really flips, not with each status
            // hint.
            if (!(hint.bits & ApplanixHint::StatusChanged) || !m_applanixStatus)
                return;
            const bool logging = m_applanixStatus->GetApplanixStatus().loggingOn;
            if (logging != m_options.positionFlag) {
                m_options.positionFlag = logging;
                emit OptionsChanged(OptionsHint(OptionsHint::AllChanged));
            }
        },
        Qt::DirectConnection);

    m_soundVelocitySource = ReadSoundVelocitySource();
    m_bathyState.sidescanSources.clear();
    m_bathyState.sidescanSources = {
        {QStringLiteral("Side-scan"), 0}, {QStringLiteral("Snippets/Scan"), 3}, {QStringLiteral("None"), 4}};
}

BathyVeduru::~BathyVeduru()
{
    // The position parser leaves the graphs while it is alive. Storing the NTRIP settings on the
    // way out may run a local event loop: nothing may reach this object from then on.
    _DetachPositionParser();
    // The machines are held by shared pointers and may live on elsewhere. Both the machine and its
    // state manager are cut off, since _WirePrimary and _WireHead connect to both.
    for (const Head& h : m_heads) {
        disconnect(h.machine.get(), nullptr, this, nullptr);
        disconnect(h.machine->GetStateManager(), nullptr, this, nullptr);
    }
    if (m_multi)
        disconnect(m_multi.get(), nullptr, this, nullptr);
    if (m_ins)
        disconnect(m_ins.get(), nullptr, this, nullptr);
    // The handler for this signal reads m_applanixStatus, which is about to be reset.
    disconnect(this, &IVeduruSignals::ApplanixChanged, this, nullptr);
    // Disconnecting does not take back slot calls that other threads have already queued for this
    // object. Removing the posted MetaCall events does, so none of them runs in an event loop
    // started during the resets below.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    // The INS sub-facade goes first, while the other position sub-facades still exist. The control
    // handle goes before the multi machine, and the rotator node last.
    m_ins.reset();
    m_novatel.reset();
    m_applanixStatus.reset();
    m_applanix.reset();
    m_control.reset();
    m_multi.reset();
    m_rotatorProvider.reset();
}

void BathyVeduru::SetClocks(Clocks clocks)
{
    // An empty function leaves the clock in use unchanged, so a caller can replace just one of the
    // two and neither is ever left uncallable.
    if (clocks.steadyNs)
        m_clocks.steadyNs = std::move(clocks.steadyNs);
    if (clocks.utcSeconds)
        m_clocks.utcSeconds = std::move(clocks.utcSeconds);
}

// Hands out the same object under three interfaces. The aliasing constructor makes each pointer
// share ownership of the whole facade, so holding just entry.tx keeps all of it alive. The object
// must already be owned by a shared_ptr, otherwise shared_from_this throws.
LiveVeduruEntry BathyVeduru::GetLiveEntry()
{
    LiveVeduruEntry entry;
    entry.protegeId = GetProtegeId();
    const std::shared_ptr<BathyVeduru> self = shared_from_this();
    entry.signalObject = std::shared_ptr<IVeduruSignals>(self, static_cast<IVeduruSignals*>(this));
    entry.bathy = std::shared_ptr<IBathy>(self, static_cast<IBathy*>(this));
    entry.tx = std::shared_ptr<TXVeduru>(self, static_cast<TXVeduru*>(this));
    return entry;
}

// Stops exceptions from leaving a slot or a GUI call. The rest of the body after the throwing line
// is skipped, and what it changed before that stays changed: there is no rollback. The name is the
// label in the log.
void BathyVeduru::_Guard(const char* name, const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        BathyVeduruLog().error("BathyVeduru::%s: %s", name, e.what());
    } catch (...) {
        BathyVeduruLog().error("BathyVeduru::%s: unknown exception", name);
    }
}

// Common path of the sonar commands. Without a control the call is dropped silently. Callers that
// want a result capture a local by reference, so on a missing control or an exception that local
// keeps its starting value: null for GetSS, 0.0 for the remaining recording time.
void BathyVeduru::_Control(const char* name, const std::function<void(ISonarControls&)>& call)
{
    if (!m_control)
        return;
    _Guard(name, [&] { call(*m_control); });
}

// ---- connecting

void BathyVeduru::Connect(std::shared_ptr<ConnectionRequest> request)
{
    if (!request)
        return;
    // The order carries the method: machines first, then the signal wiring, the branch factories
    // and the sonar's data, and only then the link. Signals raised as soon as a head is contacted
    // thus find their receivers. The position source comes last, after the sub-facades have been
    // given the part number.
    _Guard("Connect", [&] {
        m_heads = _CreateMachines(request->GetAllSonars());
        if (m_heads.empty()) {
            BathyVeduruLog().error("BathyVeduru::Connect: the request holds no sonar");
            return;
        }
        // Decides what m_control points to for the rest of the connection: the MultiMachine for
        // two or more heads, otherwise the one machine itself.
        if (m_heads.size() > 1) {
            _CreateMultiMachine();
        } else {
            _UseSingleMachine();
            // The rotator's pan angles enter the single head's graph through this node.
            if (m_branchProvider) {
                if (auto node = m_branchProvider->CreateRotatorDataProvider()) {
                    m_rotatorProvider = std::move(node);
                    m_control->AddNode(m_rotatorProvider.get(), "RotatorDataProvider");
                }
            }
        }
        _SetBranchFactories(*request);
        // The heads are taken in privilege order. Each head's data is applied before its own link
        // starts, and just the first one fills the transmit record.
        for (size_t i = 0; i < m_heads.size(); ++i) {
            _ApplySonarInfo(*m_heads[i].machine->GetSonarInfo(), i == 0);
            m_heads[i].machine->ConnectToHost();
        }
        _ConnectPositionSource();
    });
}

// Builds the heads in the order the rest of the code relies on: the front entry is the primary.
// Null entries are dropped before the count, so a request with one real sonar and one null is
// treated as a single head.
std::vector<BathyVeduru::Head> BathyVeduru::_CreateMachines(const std::vector<std::shared_ptr<SonarInfo>>& sonars)
{
    std::vector<std::shared_ptr<SonarInfo>> sorted;
    for (const auto& s : sonars)
        if (s)
            sorted.push_back(s);
    // Lowest privilege first: sonars with privileges 1 and 0 come out as 0, 1. The stable sort
    // keeps the request's order among equal privileges, so which head becomes primary does not
    // vary.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a->GetPrivilege() < b->GetPrivilege(); });
    const bool dual = sorted.size() >= 2;
    std::vector<Head> heads;
    for (const auto& info : sorted) {
        // Set before the machine is constructed from this info, so the machine sees the dual-head
        // flag from its start.
        info->SetDualHead(dual);
        Head h;
        h.machine = std::make_shared<SonarDataMachine>(info, m_branchProvider);
        // The lambda holds the info by shared pointer, so the handler gets the sonar that was
        // asked for along with the part and serial the head reported. Without a handler the report
        // is ignored.
        connect(h.machine.get(), &SonarDataMachine::HeadReportsOtherModel, this, [this, info](QString part, QString serial) {
            if (m_otherModelHandler)
                m_otherModelHandler(info, part, serial);
        });
        h.wedge = std::make_shared<WedgeVeduru>();
        h.wedge->SetMachine(h.machine);
        h.wedge->SetSonarRole(info->GetPrivilege(), dual);
        heads.push_back(std::move(h));
    }
    return heads;
}

void BathyVeduru::_UseSingleMachine()
{
    SonarDataMachine* m = m_heads.front().machine.get();
    // An aliasing pointer: it shares ownership with the head's machine but is typed as the control
    // interface, so m_control keeps the machine alive even if m_heads is replaced.
    m_control = std::shared_ptr<ISonarControls>(m_heads.front().machine, m);
    m_bathyState.dualHead = false;
    m_bathyState.setupDualHeadFlag = 0;
    _WirePrimary(m);
    connect(m, &DataMachine::SSReady, this, &BathyVeduru::SSReady);
    connect(m, &SonarDataMachine::RecordingStarted, this,
            [this](std::shared_ptr<RecordedSession> session, QString) { _OnRecordingStarted(session); });
    connect(m, &SonarDataMachine::RecordingStopped, this,
            [this](std::shared_ptr<RecordedSession>, QString) { _OnRecordingStopped(); });
    connect(m, &DataMachine::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
    _WireHead(m_heads.front());
}

// With several heads the commands, side-scan, recording and time trace signals go through the
// MultiMachine. Setup, system state and display setup still come from the front head, and each
// head keeps its own status and connection signals.
void BathyVeduru::_CreateMultiMachine()
{
    std::vector<std::shared_ptr<SonarDataMachine>> others;
    for (size_t i = 1; i < m_heads.size(); ++i)
        others.push_back(m_heads[i].machine);
    // The front head is passed apart from the others, which fixes its role as the primary inside
    // the pair.
    m_multi = std::make_shared<MultiMachine>(m_heads.front().machine, others);
    m_control = std::shared_ptr<ISonarControls>(m_multi, m_multi.get());
    m_bathyState.dualHead = true;
    m_bathyState.setupDualHeadFlag = 1;
    _WirePrimary(m_heads.front().machine.get());
    MultiMachine* mm = m_multi.get();
    connect(mm, &MultiMachine::SSReady, this, &BathyVeduru::SSReady);
    connect(mm, &MultiMachine::RecordingStarted, this,
            [this](std::shared_ptr<RecordedSession> session, QString) { _OnRecordingStarted(session); });
    connect(mm, &MultiMachine::RecordingStopped, this,
            [this](std::shared_ptr<RecordedSession>, QString) { _OnRecordingStopped(); });
    connect(mm, &MultiMachine::TimeTraceReady, this, &IVeduruSignals::TimeTraceReady);
    connect(mm, &MultiMachine::RecordingError, this,
            [](QString error, QString) { PostRecordingFailure(QStringLiteral("Recording failed: %1").arg(error)); });
    _WireHead(m_heads.front());
    for (size_t i = 1; i < m_heads.size(); ++i) {
        SonarDataMachine* m = m_heads[i].machine.get();
        // Every further head counts as the secondary in the statistics.
        connect(m, &DataMachine::BathyReady, this, [this, m] {
            _Guard("_OnSecondaryBathyData", [&] {
                if (auto bathy = m->GetBathy()) {
                    _UpdateBathyInfo(1, *bathy);
                    emit BathyChanged(BathyHint(BathyHint::ImageInfoChanged));
                }
            });
        });
        _WireHead(m_heads[i]);
    }
}

// Connects what just the front head may supply: the setup, the system state and the bathy data
// behind the shared records. Wiring a second head here would let two sources overwrite the same
// fields in turn.
void BathyVeduru::_WirePrimary(SonarDataMachine* m)
{
    // Ends the save that CreatePredefined began. The list is reloaded first, so it already holds
    // the new entry when EndSave reports the outcome.
    connect(m, &SonarDataMachine::PredefinedCreated, this, [this](QString name, bool written, QString error) {
        ReloadPredefined(kModelKindBathy);
        EndSave(name, written, error);
    });
    connect(m, &DataMachine::BathyReady, this, &BathyVeduru::_OnMasterBathyData);
    connect(m, &SonarDataMachine::SendS7kMessage, this, &BathyVeduru::S7kMessage);
    connect(m, &SonarDataMachine::OperationRefused, this, [](QString text) {
        UserNotice notice;
        notice.title = QStringLiteral("Operating mode");
        notice.text = text;
        PostUserNotice(notice);
    });
    StateManager* state = m->GetStateManager();
    connect(state, &StateManager::SonarSetupChanged, this,
            [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType hint) {
                BathyVeduruLog().debug("Sonar Setup: %llx", static_cast<unsigned long long>(hint));
                _OnSonarSetupChanged(setup, hint);
            });
    connect(state, &StateManager::SystemStateChanged, this,
            [this](std::shared_ptr<SystemState> s, uint64_t hint) { _OnSystemStateChanged(s, hint); });
    connect(m, &DataMachine::DisplaySetupChanged, this,
            [this](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) {
                BathyVeduruLog().debug("Live update");
                _OnDisplaySetupChanged(setup);
            });
}

// Connects what every head supplies for itself. The head must be an element of m_heads, because
// its index is computed from its address in that vector, and the vector must not be rearranged
// while the connections stand, since they carry the index.
void BathyVeduru::_WireHead(Head& head)
{
    SonarDataMachine* m = head.machine.get();
    // A copy of the machine's info, so the firmware the head reports can be written into it
    // without touching the machine's own. _FillRecordingInfo later prefers this copy for the same
    // reason.
    head.info = std::make_shared<SonarInfo>(*m->GetSonarInfo());
    const std::shared_ptr<SonarInfo> info = head.info;
    connect(m, &SonarDataMachine::ConnectionStatusChanged, this, [this, info](std::shared_ptr<ConnectionStatus> status) {
        // A firmware part that is missing becomes an empty text. A null status skips this step but
        // is still passed on below, so the GUI's connection state is re-evaluated in that case
        // too.
        if (status)
            info->SetReportedFirmware(status->dspFirmware ? status->dspFirmware->actual : QString(),
                                      status->fpgaFirmware ? status->fpgaFirmware->actual : QString());
        _OnConnectionStatusChanged(*info, status);
    });
    connect(m, &SonarDataMachine::SonarStatusChanged, this, &BathyVeduru::_OnSonarStatusChanged);
    connect(m, &SonarDataMachine::RecordingFailed, this, [](QString text) { PostRecordingFailure(text); });
    connect(m, &SonarDataMachine::ChangeNotTaken, this, [](QString text) { PostChangeNotTaken(text); });
    connect(m, &SonarDataMachine::LinkRenewed, this, [](QString text) { PostLinkRenewed(text); });
    // Copies of what the position configuration check reads of each head.
    const int index = int(&head - m_heads.data());
    StateManager* state = m->GetStateManager();
    // Kept per head because the roll and pitch values in m_bathyState come from the primary alone,
    // while _OnPosConfigStatus has to know whether one of the heads has them on.
    connect(state, &StateManager::SonarSetupChanged, this,
            [this, index](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) {
                if (setup)
                    m_headRollSetting[index] = setup->GetSetupData().roll_compensation;
            });
    connect(state, &StateManager::SystemStateChanged, this, [this, index](std::shared_ptr<SystemState> s, uint64_t) {
        if (s)
            m_headPitchStabilization[index] = s->GetPitchCompensation();
    });
}

// Gives every head a list of steps for its machine to run. The steps take the machine as an
// argument and capture at most a port number, so they keep neither this facade nor the request
// alive.
void BathyVeduru::_SetBranchFactories(ConnectionRequest& request)
{
    // Read once before the loop, so all heads follow the same decision about the ping and trigger
    // mode step.
    const bool unlinked = request.UnlinkedCount() != 0;
    const bool several = m_heads.size() >= 2;
    for (const Head& head : m_heads) {
        auto factories = std::make_unique<SonarDataMachine::BranchFactories>();
        if (unlinked)
            factories->push_back([](SonarDataMachine* m) {
                m->SetPingAndTriggerMode(PingMode(4), TriggerMode::Mode(4));
            });
        // One port is drawn per head, so two heads do not share a server port by accident of a
        // common default.
        const uint16_t port = request.NextS7kServerPort();
        if (several) {
            factories->push_back([port](SonarDataMachine* m) { m->S7kServerSetPort(port); });
        } else {
            // A single head also starts its server here when its stored settings ask for auto
            // start; with several heads the step above sets the port and leaves the server as it
            // is.
            factories->push_back([port](SonarDataMachine* m) {
                m->S7kServerSetPort(port);
                m->S7kServerOn(m->GetStateManager()->GetS7kSettings().auto_start);
            });
        }
        factories->push_back([](SonarDataMachine* m) { m->AutoStartPlaying(); });
        head.machine->SetBranchFactories(std::move(factories));
    }
}

// Runs once per head, in m_heads order. The list fields grow by one entry each time, so entry i
// belongs to head i, while plain fields such as the passive flag end with the value of the last
// head.
void BathyVeduru::_ApplySonarInfo(const SonarInfo& info, bool first)
{
    // Copied into three records because the panels for the general state, the transmitter and the
    // settings each read their own.
    const bool passive = info.IsPassiveConnection();
    m_bathyState.passiveConnection = passive;
    m_tx.passive = passive;
    m_settings.passive = passive;
    m_bathyState.sonarIds << info.GetSonarId();
    m_bathyState.nickNames << info.GetNickName();
    m_bathyState.modelFeatureA = info.IsModelFeatureA();
    m_bathyState.modelValueA = info.GetModelValueA();
    m_options.sonarAddresses << info.GetIpAddress();
    m_bathyState.primaryFlags.push_back(info.GetPrivilege() == 0);
    m_bathyState.firmwareTexts << info.GetValue(SonarInfo::FwDsp);
    ReloadPredefined(info.GetModelKind());

    // The number of heads applied so far, counting this one. The first head gives labels with 256
    // and 512 beams; when the second arrives n is 2 and the same ids are relabelled to 512 and
    // 1024.
    const int n = m_bathyState.sonarIds.size();
    // Matches by id, not by label: an existing choice gets the new text in place and an unknown id
    // is appended. A second head therefore changes the labels without doubling the list.
    auto setChoice = [this](const QString& label, int32_t id) {
        for (auto& c : m_bathyState.beamDistributions)
            if (c.second == id) {
                c.first = label;
                return;
            }
        m_bathyState.beamDistributions.emplace_back(label, id);
    };
    setChoice(QStringLiteral("Equiangular %1").arg(n * 256), 2);
    setChoice(QStringLiteral("Equidistant %1").arg(n * 256), 4);
    setChoice(QStringLiteral("Equiangular %1").arg(n * 512), 1);
    setChoice(QStringLiteral("Equidistant %1").arg(n * 512), 3);
    // Adds three more choices for these part numbers, with 1024 beams per head: 1024 for one head,
    // 2048 for two.
    if (IsForeignPartNumber(info.GetPartNumber())) {
        setChoice(QStringLiteral("Equiangular %1").arg(n * 1024), 5);
        setChoice(QStringLiteral("Equidistant %1").arg(n * 1024), 6);
        setChoice(QStringLiteral("Pipeline"), 7);
    }

    // The transmit limits and the part number for the position sub-facades follow the primary head
    // alone; later heads leave them untouched.
    if (first) {
        m_tx.vexaPresent = info.IsModelFeatureB();
        m_tx.modelOptionValue = info.GetModelValueB();
        m_tx.frequencyPresets = info.GetFrequencyPresets();
        m_tx.frequencyLimits = info.GetFrequencyLimits();
        m_tx.maxSweepTime = info.GetMaxSweepTime();
        m_tx.modelKind = 0;
        // The search keeps the mode from being listed twice when Connect runs again on the same
        // facade.
        if (IsExtendedRevision(info.GetPartNumber()) &&
            std::find(m_tx.bandModes.begin(), m_tx.bandModes.end(), int(BandMode::FMExtendedRange)) ==
                m_tx.bandModes.end())
            m_tx.bandModes.push_back(BandMode::FMExtendedRange);
        m_tx.manualPulseAllowed = ReadUserManualBandwidthSweepTime();
        const QString part = info.GetPartNumber();
        m_ins->SetPartNumber(part);
        m_applanix->SetPartNumber(part);
        m_applanixStatus->SetPartNumber(part);
    }
}

// Position source at the end of Connect: TSS1 input when overridden, else the position provider.
void BathyVeduru::_ConnectPositionSource()
{
    const Tss1Settings tss1 = ReadTss1Settings();
    // The two sources exclude each other: with the override on, the early return keeps the POS
    // link from being started next to the TSS1 input.
    if (tss1.overrideEnabled) {
        m_ins->StartTss1(tss1.port, tss1.baudRate);
        return;
    }
    _ConnectPositionProvider();
}

void BathyVeduru::_ConnectPositionProvider()
{
    // Read afresh on every call, which lets SetPositionProviderAddress and StopTss1 reuse this
    // method right after the settings changed.
    const PositionProviderSettings provider = ReadPositionProviderSettings();
    m_bathyState.positionProvider.flag = false;
    m_bathyState.positionProvider.providerName = provider.name;
    m_bathyState.positionProvider.providerAddress = provider.address;
    // Published before the address is tested, so the panels show the provider's name and a zero
    // address even when no link is made.
    UpdateDeveloperSettings(m_bathyState.positionProvider);
    if (provider.address == 0) {
        BathyVeduruLog().info("BathyVeduru: no position provider address configured");
        return;
    }
    m_ins->ConnectINS(provider.address);
}

void BathyVeduru::SetPosConnected(bool connected)
{
    _Guard("SetPosConnected", [&] {
        if (connected)
            m_ins->PreparePOSServer();
        else
            m_ins->StopPOSData();
    });
}

NTRIPVeduru* BathyVeduru::GetNtrip() const { return m_ins.get(); }

// Unhooks the parser from the graphs but leaves m_posParser set: that is a plain pointer, and
// _OnPosDataParserReady replaces or clears it. A null parser is accepted.
void BathyVeduru::_DetachPositionParser()
{
    if (!m_posParser)
        return;
    // The graphs are the parser's only outputs; a head's graph never holds the parser itself.
    for (IProcessPacketNode* out : m_posParser->GetOutputs())
        m_posParser->RemoveOutput(out);
}

// ---- operations of the sub-facade

std::shared_ptr<WedgeVeduru> BathyVeduru::GetWedgeVeduru(const QString& sonarId) const
{
    for (const Head& h : m_heads)
        if (h.machine && h.machine->GetSonarInfo() && h.machine->GetSonarInfo()->GetSonarId() == sonarId)
            return h.wedge;
    return nullptr;
}

void BathyVeduru::Disconnect()
{
    // The position parser outlives the heads' graphs: it stops feeding them first.
    _DetachPositionParser();
    // The rotator node holds the head's time syncer: it goes before the head's graph.
    m_rotatorProvider.reset();
    // A pair's graphs feed each other: stop every head's data before any is cleaned up.
    if (m_multi)
        _Guard("Disconnect", [&] { m_multi->StopDataFlow(); });
    // Each head has its own guard, so a cleanup that throws for one head does not keep the others
    // from being cleaned up. The heads themselves stay in m_heads.
    for (const Head& h : m_heads)
        _Guard("Disconnect", [&] { h.machine->Cleanup(); });
}

void BathyVeduru::RetrieveLogs()
{
    _Control("RetrieveLogs", [](ISonarControls& c) { c.RetrieveLogs(); });
}

std::shared_ptr<ProcessedSideScanData> BathyVeduru::GetSS()
{
    std::shared_ptr<ProcessedSideScanData> ss;
    _Control("GetSS", [&](ISonarControls& c) { ss = c.GetSS(); });
    return ss;
}

void BathyVeduru::RequestNotification() { emit ShowNotification(); }

// Sets the flag as told, typically to clear it. _UpdateBathyInfo raises it again with the next
// data while a head's time is stale or the two heads' times differ.
void BathyVeduru::SetNotificationFlag(bool pending)
{
    m_displaySettings.imageInfo.notificationPending = pending;
    emit BathyChanged(BathyHint(BathyHint::StatusChanged));
}

void BathyVeduru::SetCursorInfo(CursorInfo cursor)
{
    m_displaySettings.cursor = cursor;
    emit BathyChanged(BathyHint(BathyHint::CursorChanged));
}

// Compares with IsSameSonar and not by pointer, so a caller may pass its own copy of the info. The
// raw pointer returned is owned by m_heads; null means no head matched, which has then been
// logged.
SonarDataMachine* BathyVeduru::_FindHead(const SonarInfo& sonar) const
{
    for (const Head& h : m_heads)
        if (h.machine->GetSonarInfo() && h.machine->GetSonarInfo()->IsSameSonar(sonar))
            return h.machine.get();
    BathyVeduruLog().error("No SonarDataMachine with id: %s", sonar.ToString().constData());
    return nullptr;
}

void BathyVeduru::FinishConnection(const SonarInfo& sonar)
{
    if (SonarDataMachine* m = _FindHead(sonar))
        m->FinishConnection();
}

void BathyVeduru::ConnectAnyway(const std::shared_ptr<SonarInfo>& sonar)
{
    if (!sonar) {
        BathyVeduruLog().error("No SonarDataMachine with id: ");
        return;
    }
    if (SonarDataMachine* m = _FindHead(*sonar))  // logs the sonar when no machine serves it
        m->FinishConnection();
}

void BathyVeduru::StopPlaying(const SonarInfo& sonar)
{
    if (SonarDataMachine* m = _FindHead(sonar))
        m->StopPlaying();
}

// Writes to the state of the front head alone, also when there are two heads. Without a head the
// write is dropped.
void BathyVeduru::_WritePrimaryState(std::function<void(StateManager&)> write)
{
    if (m_heads.empty())
        return;
    // The queued call holds the machine weakly, so a pending write does not prolong its life. Once
    // locked, the machine stays alive until the write has returned.
    std::weak_ptr<SonarDataMachine> weak = m_heads.front().machine;
    // The holders belong to the machine thread: the write runs there, after what is queued.
    QMetaObject::invokeMethod(
        m_heads.front().machine.get(),
        [weak, write = std::move(write)] {
            if (auto m = weak.lock())
                if (StateManager* s = m->GetStateManager())
                    write(*s);
        },
        Qt::QueuedConnection);
}

// ---- state handlers

BathyVeduru::Geometry BathyVeduru::SectorGeometry(double v, double overlap, double direction, double x,
                                                  size_t headCount)
{
    Geometry g;
    // One head is shown as the setup has it. The rest of the method merges the sectors of a pair
    // into the one sector the GUI shows.
    if (headCount < 2) {
        g.openingAngle = v;
        g.direction = direction;
        g.tilt = x;
        return g;
    }
    // With v 130 and x 30 the shown opening is 130 - 60 = 70, the direction is 0 and the tilt
    // below becomes -30.
    if (x > 0.0) {
        g.openingAngle = v - 2.0 * x;
        g.direction = 0.0;
    } else {
        // Half the overlap comes off each head's sector: v 130, overlap 10 and two heads give (130
        // - 5) * 2 = 250. With direction -60 and x 0 the centre is 125 - 60 - 65 = 0.
        g.openingAngle = (v - 0.5 * overlap) * double(headCount);
        g.direction = 0.5 * g.openingAngle + (direction + x) - 0.5 * v;
    }
    // For a pair the shown tilt has the opposite sign of the setup's. SetGateTilt negates it again
    // on the way out, so a value set by the user comes back as it was entered.
    g.tilt = -x;
    return g;
}

// Works from the fields stored in the state, so a caller has to refresh the sonar type, roll
// setting, sector, overlap and direction before asking for the limit.
double BathyVeduru::MaxOpeningAngle(const BathyState& s)
{
    // These sonars have fixed limits: 120 degrees with roll compensation on and 140 without,
    // whatever the sector or direction.
    if (s.sonarType.GetFlag())
        return s.rollCompensationSetting != 0 ? 120.0 : 140.0;
    const bool tilted = s.sonarType.UsesTiltedSector();
    if (s.rollCompensationSetting > 0 || tilted) {
        // Without roll compensation the sector sets no limit, so the largest double stands in and
        // std::min picks the tilt term. Example with roll on, a pair, sector 130 and overlap 10: m
        // is 250; a tilted type at direction 20 then gives min(160 - 40, 250) = 120.
        const double m = s.rollCompensationSetting > 0
                             ? (s.dualHead ? 2.0 * s.maxViewingSector - s.wedgeOverlap : s.maxViewingSector)
                             : std::numeric_limits<double>::max();
        return tilted ? std::min(160.0 - 2.0 * std::fabs(s.direction), m) : m;
    }
    return 360.0;
}

// Translates the setup's gate preset into the GUI's mode number. Mode 1 is absent because it
// stands for the adaptive gates, which are a system state flag and not part of this setting.
int32_t BathyVeduru::AutoGateModeForSetup(int32_t adaptiveGate)
{
    switch (adaptiveGate) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

// Inverse of AutoGateModeForSetup: mode 3 goes out as preset 1 and preset 1 is read back as mode
// 3. The two switches have to be changed together, or the selection jumps after the head's answer.
int32_t BathyVeduru::AutoGatePresetForMode(int32_t mode)
{
    switch (mode) {
    case 2: return 2;
    case 3: return 1;
    case 4: return 3;
    default: return 0;
    }
}

// Mirrors the primary head's setup into the records. Transmit, timing and trigger changes have
// their own updates; the general part after them rebuilds m_bathyState and emits one hint for all
// of it at the end, so listeners do not see a half-filled record.
void BathyVeduru::_OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setupPtr, SonarSetupHint::EnumType hint)
{
    if (!setupPtr)
        return;
    _Guard("_OnSonarSetupChanged", [&] {
        const ISonarSetup& setup = *setupPtr;
        const bool txChange = TXVeduru::IsSetupChange(hint);
        const bool timingChange = IsSetupTimingChange(hint);
        if (txChange)
            UpdateFromSetup(setup);
        if (timingChange)
            UpdateFromSetupTiming(setup);
        // A trigger change does not count for the early return below: on its own it also runs the
        // general part.
        if (IsSetupTriggerChange(hint))
            UpdateFromSetupTrigger(setup);
        // A transmit or timing change ends here, even when the hint carries other bits too; the
        // exception is the full refresh, which goes on.
        if (!AllOnes(hint) && (txChange || timingChange))
            return;

        BathyState& b = m_bathyState;
        const SonarSetupData& r = setup.GetSetupData();
        b.rollCompensationSetting = r.roll_compensation;
        // Roll off in the setup is the head's confirmation of a switch-off, so the pending mark is
        // cleared and a later switch-on can be held back anew. The setting has to be stored first,
        // since _HoldRollForPos reads it.
        if (r.roll_compensation <= 0)
            m_rollOffPending = false;
        else
            // A connection, Default Config or a preset that turns roll on while no POS answers.
            _HoldRollWithoutPos();
        b.setupDualHeadFlag = uint8_t(r.primary_of_pair);
        b.negativeTestPointRange = r.tp_range < 0.0;
        b.wedgeOverlap = r.wedge_overlap;
        b.guiGateMode = setup.GetGuiGateMode();
        b.minimumAngle = setup.GetMinAngle();
        b.maxViewingSector = setup.GetMaxViewingSector();

        // Multi-frequency (MSB) rule.
        const bool hadMsb = b.sonarType.GetFlag();
        // Overwrites the stored type in place, which is why the old flag was saved just before:
        // the branches below act on the change from one to the other.
        setup.GetSonarType(b.sonarType);
        const bool msb = b.sonarType.GetFlag();
        const bool subtype6 = b.sonarType.IsSubtype6();
        b.standardType = !msb && !subtype6;
        b.notSubtype6 = !subtype6;
        b.singleBand = b.singleBandCopy = !msb;
        const bool dual = m_heads.size() >= 2;
        b.bandWeight = (!msb && !dual) ? 1.0 : 0.0;
        if (!msb) {
            // Leaving MSB sends zeroed frequency sets before the specific settings go off;
            // entering does the reverse, settings on first and then preset 2. With hadMsb and msb
            // both false nothing is sent, so ordinary setups cause no commands.
            if (hadMsb) {
                SetMsbMode(0);
                _Control("ChangeMsbSpecificSettings", [](ISonarControls& c) { c.ChangeMsbSpecificSettings(false); });
                b.bandTextsValid = false;
            }
        } else if (!hadMsb) {
            _Control("ChangeMsbSpecificSettings", [](ISonarControls& c) { c.ChangeMsbSpecificSettings(true); });
            SetMsbMode(2);
        } else {
            b.bandTextsValid = true;
            MsbSettings sets;
            setup.GetMsbSettings(sets);
            const auto text = [](float f) { return QStringLiteral("%1 kHz").arg(double(f), 0, 'f', 0); };
            b.bandTexts.clear();
            // Lists the lower frequency first, while the number beside each text keeps naming the
            // set it came from. With set1 at 400 and set2 at 200 the list reads "200 kHz" for 1
            // and "400 kHz" for 0.
            if (sets.set1.frequency < sets.set2.frequency)
                b.bandTexts = {{text(sets.set1.frequency), 0}, {text(sets.set2.frequency), 1}};
            else
                b.bandTexts = {{text(sets.set2.frequency), 1}, {text(sets.set1.frequency), 0}};
        }

        // The number of heads chooses the formula, so the same setup values give a different
        // opening, direction and tilt for one head than for a pair.
        const Geometry g = SectorGeometry(setup.GetViewingSector(), b.wedgeOverlap, setup.GetDirection(),
                                          setup.GetTiltAngle(), m_heads.size());
        b.openingAngle = g.openingAngle;
        b.direction = g.direction;
        b.tilt = g.tilt;

        // Has to follow the geometry, because a tilted type's limit depends on the direction just
        // stored.
        b.maxOpeningAngle = MaxOpeningAngle(b);
        b.resampling = r.resampling;
        // The gate mode decides which pair of values the two gates show: ranges in mode 0, depths
        // in mode 1, and a start depth with a stop range in mode 2. An unknown mode keeps the
        // previous gates.
        switch (b.guiGateMode) {
        case 0:
            b.gateStart = setup.GetStartRange();
            b.gateStop = setup.GetStopRange();
            break;
        case 1:
            b.gateStart = setup.GetStartDepth();
            b.gateStop = setup.GetStopDepth();
            break;
        case 2:
            b.gateStart = setup.GetStartDepth();
            b.gateStop = setup.GetStopRange();
            break;
        default: break;
        }
        // The adaptive gates flag, last set from the system state, outranks the preset in the
        // setup and shows as mode 1.
        b.autoGateMode = b.autoAdaptiveGates ? 1 : AutoGateModeForSetup(r.adaptive_gate);
        b.ampPhase = r.amp_phase;
        b.operationMode = r.mode;
        b.resolution = Resolution::FromSamples(r.vertical_resolution, r.horizontal_resolution);
        b.sidescanMode = r.sidescan_mode;

        b.soundVelocity = setup.GetSoundVelocity();
        // A negative velocity in the setup marks the automatic mode; the force flag from the
        // system state shows it as automatic too. Manual is kept as the exact opposite, and the
        // text is empty there.
        b.automaticSoundVelocity = b.soundVelocity < 0.0 || b.forceAutoSoundVelocityDisplay;
        b.manualSoundVelocity = !b.automaticSoundVelocity;
        b.soundVelocityText = b.automaticSoundVelocity ? QStringLiteral("AUTO") : QString();

        b.pingRate = setup.GetPingRate();
        UpdateHeldPingRate(b.pingRate);
        b.groupSize = r.group_size;
        b.colinearityLimit = r.colin_limit;
        b.intensityLimit = r.intensity_limit;
        b.setupValue16 = r.end_angle;
        b.setupValue20 = r.start_angle;
        const QString firmware = QString::fromStdString(GetDspVersion(r));
        // Entry 0 is the primary head's text, which _ApplySonarInfo filled at connection. It is
        // replaced here, not appended, so the list stays aligned with the heads.
        if (b.firmwareTexts.isEmpty())
            b.firmwareTexts << firmware;
        else
            b.firmwareTexts[0] = firmware;

        m_displaySettings.imageInfo.boatRollShown = b.rollCompensationSetting != 0;
        TxSettings tx;
        setup.GetTxSettings(tx);
        // The steering angle is hidden for one beam pointing straight ahead with no opening. The
        // comparison with zero is exact, so the smallest other direction or opening shows it.
        m_displaySettings.imageInfo.showSteeringAngle = !(tx.beams == 1 && tx.direction == 0.0f && tx.opening == 0.0f);
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
    });
}

// Works like the setup handler: the hint selects partial updates first, and the general part
// follows unless the change was entirely theirs or was narrower than a full refresh.
void BathyVeduru::_OnSystemStateChanged(const std::shared_ptr<SystemState>& statePtr, uint64_t hint)
{
    if (!statePtr)
        return;
    _Guard("_OnSystemStateChanged", [&] {
        const SystemState& s = *statePtr;
        // The S7K bit is looked for in the lower half of the hint; the other tests get the hint
        // unmasked.
        const uint64_t low = hint & 0xFFFFFFFFu;
        const bool s7k = (low & kS7kStateBit) != 0;
        const bool options = OptionsVeduru::IsOptionsChange(hint);
        const bool tx = TXVeduru::IsSystemStateChange(hint);
        const bool tvg = TVGVeduru::IsTVGChange(hint);
        if (s7k)
            _OnS7kStateChanged(s);
        if (options) {
            OptionsVeduru::UpdateFromSystemState(s);
            // Unit system 0 counts as metric. The time trace has its own copy of the flag, and its
            // listeners are told just when that copy changes.
            const bool metric = s.GetUnitSystem() == 0;
            if (metric != m_timeTrace.metric) {
                m_timeTrace.metric = metric;
                emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
            }
        }
        if (tx)
            TXVeduru::UpdateFromSystemState(s);
        if (tvg)
            TVGVeduru::UpdateFromSystemState(s);
        // A hint that matched one of the partial updates stops here unless all its bits are set.
        // Fields of the general part therefore do not move with an S7K, options, transmit or TVG
        // change.
        if (!AllOnes(hint) && (s7k || options || tx || tvg))
            return;

        BathyVeduruLog().debug("System State: %llx", static_cast<unsigned long long>(hint));
        BathyState& b = m_bathyState;
        b.followingBottom = s.GetFollowingBottom();
        b.streamingMode = s.GetStreamingMode();
        b.waterColumnStreaming = s.GetWaterColumnStreaming();
        b.displayWaterColumn = s.GetDisplayWaterColumn();
        b.snippetStreaming = s.GetSnippetStreaming();
        b.sidescanStreaming = s.GetSideScanStreaming();
        b.displaySidescan = s.GetDisplaySideScan();
        b.msbDisplayedData = s.GetMsbDisplayedData();
        b.gainCompensate = s.GetGainCompensate();
        b.playing = s.GetPlaying();
        b.brightness = s.GetBrightness();
        b.contrast = s.GetContrast();
        b.sidescanLength = s.GetSideScanLength();
        b.showGridMode = s.GetShowGridMode();
        b.graphicalZoom = s.GetGraphicalZoom();
        b.multidetectSensitivity = s.GetMultidetectControls().sensitivity;
        b.forceAutoSoundVelocityDisplay = s.GetForceShowAutoSos();
        // A changed pitch flag also concerns the transmit record, which is refreshed here because
        // a hint without a transmit bit has skipped it above.
        if (s.GetPitchCompensation() != b.pitchCompensation) {
            b.pitchCompensation = s.GetPitchCompensation();
            TXVeduru::UpdateFromSystemState(s);
            m_displaySettings.imageInfo.boatPitchShown = b.pitchCompensation;
        }
        b.maxOpeningAngle = MaxOpeningAngle(b);
        b.autoAdaptiveGates = s.GetAutoAdaptiveGatesEnabled();
        // Switches the shown mode to adaptive at once. When the flag goes off, the mode stays
        // until the next general setup update derives it from the preset.
        if (b.autoAdaptiveGates)
            b.autoGateMode = 1;
        m_displaySettings.followingBottom = b.followingBottom;
        if (m_protege) {
            m_protege->showSettingsDock = s.GetDisplayOption();
            m_protege->systemStateFlag = s.GetAuxDisplayOption();
            // The time trace dock needs both the user's switch and water column streaming.
            // EnableTimeTrace applies the same rule, so the dock follows whichever of the two
            // changes last.
            m_protege->showTimeTraceDock = m_timeTrace.enabled && b.waterColumnStreaming;
        }
        b.passiveConnection = s.GetUsePassiveConnection();
        m_tx.passive = b.passiveConnection;
        m_settings.passive = b.passiveConnection;
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
    });
}

void BathyVeduru::_OnDisplaySetupChanged(const std::shared_ptr<ISonarSetup>& setup)
{
    if (!setup)
        return;
    _Guard("_OnDisplaySetupChanged", [&] {
        WedgeVeduru::FillDisplaySetup(m_displaySettings, *setup);
        // Taken from the last general setup update and not from this live setup, and assigned
        // after FillDisplaySetup so that this value is the one that remains.
        m_displaySettings.minimumAngle = m_bathyState.minimumAngle;
        emit BathyChanged(BathyHint(BathyHint::DisplaySetupChanged));
    });
}

// Takes the newest data of the front head. The signal carries no data, so the machine is asked for
// it, and a null answer is passed over without a hint.
void BathyVeduru::_OnMasterBathyData()
{
    if (m_heads.empty())
        return;
    _Guard("_OnMasterBathyData", [&] {
        const std::shared_ptr<ProcessedBathyData> bathy = m_heads.front().machine->GetBathy();
        if (!bathy)
            return;
        WedgeImageInfo& w = m_displaySettings.imageInfo;
        // Sweep time, bandwidth, ping rate and the angles are shown once for the whole sonar and
        // come from the primary; the values kept per head are filled in _UpdateBathyInfo under
        // index 0.
        w.sweepTime = bathy->pulse_length;
        w.bandwidth = bathy->bandwidth;
        w.pingRate = bathy->ping_rate;
        w.boatRoll = bathy->record_angles[0];
        w.boatPitch = bathy->record_angles[1];
        w.steeringAngle = bathy->header_angle;
        _UpdateBathyInfo(0, *bathy);
        emit BathyChanged(BathyHint(BathyHint::ImageInfoChanged));
    });
}

// Stores the figures of one head under its index, 0 for the primary and 1 for a secondary, then
// re-evaluates what spans the heads: time checks, lost packet total and the automatic sound
// velocity.
void BathyVeduru::_UpdateBathyInfo(int i, const ProcessedBathyData& b)
{
    WedgeImageInfo& w = m_displaySettings.imageInfo;
    const float c = b.frequency;
    // The absolute value lets a negative bandwidth, a falling sweep, give the same band: frequency
    // 400000 with bandwidth -80000 yields 360 to 440 after the division by 1000.
    const float half = 0.5f * std::fabs(b.bandwidth);
    if (std::isnan(c)) {
        w.startFrequency[i] = std::numeric_limits<double>::quiet_NaN();
        w.stopFrequency[i] = std::numeric_limits<double>::quiet_NaN();
    } else {
        w.startFrequency[i] = (c - half) / 1000.0f;
        w.stopFrequency[i] = (c + half) / 1000.0f;
    }
    w.pingNumber[i] = b.ping_number;
    w.lostPackets[i] = b.record_value;
    w.time[i] = b.time;
    w.soundSpeed[i] = float(b.sound_velocity);

    const double now = m_clocks.utcSeconds();
    bool stale = false;
    // Checks the stored times of all heads and not just the one that reported, so a head that has
    // gone quiet is noticed through the other's data.
    for (const auto& t : w.time)
        if (!IsCurrentHeadTime(t.second, now))
            stale = true;
    bool mismatch = false;
    // Needs a time from both heads. The count test also keeps operator[] from creating an entry
    // for a head that does not exist. A difference of exactly 2.0 seconds still passes, 2.5 does
    // not.
    if (w.time.count(0) && w.time.count(1))
        mismatch = std::fabs(w.time[1] - w.time[0]) > 2.0;
    const bool changed = stale != w.staleTime || mismatch != w.timeMismatch;
    w.staleTime = stale;
    w.timeMismatch = mismatch;
    // The notification is raised with each packet while the trouble lasts, but the status hint
    // goes out only when one of the two flags changed, which spares the listeners a signal per
    // ping.
    if (stale || mismatch) {
        w.notificationPending = true;
        if (changed)
            emit BathyChanged(BathyHint(BathyHint::StatusChanged));
    }

    int32_t total = 0;
    for (const auto& l : w.lostPackets)
        total += l.second;
    w.lostPacketTotal = total;
    w.lostPacketPeriod = b.constant;
    w.nadirDepth[i] = b.nadir_depth;

    // Just the head chosen as the source feeds its measured velocity back, and only in automatic
    // mode; otherwise two heads would overwrite each other's value. A reading of 0 or NaN is
    // replaced by 1500.
    if (m_bathyState.automaticSoundVelocity &&
        ((m_soundVelocitySource == PrimarySource && i == 0) || (m_soundVelocitySource == SecondarySource && i == 1))) {
        const float sv = float(b.sound_velocity);
        _FeedSoundVelocity(sv == 0.0f || std::isnan(sv) ? 1500.0f : sv);
    }
}

void BathyVeduru::_FeedSoundVelocity(float soundVelocity)
{
    _Control("UpdateLastSoundVelocity", [&](ISonarControls& c) { c.UpdateLastSoundVelocity(soundVelocity); });
}

// Serves all heads, as each is connected here by _WireHead. The hint's bits select which groups of
// the status bar are rebuilt; the others keep their text and colours.
void BathyVeduru::_OnSonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t hint)
{
    if (!status)
        return;
    _Guard("_OnSonarStatusChanged", [&] {
        BathyVeduruLog().debug("Sonar Status: %llx", static_cast<unsigned long long>(hint));
        // The receiver's own copy: the status node's value byte carries the transmitter module flag.
        auto own = std::make_shared<SonarStatus>(*status);
        own->codes[SonarStatus::StatusNodeValue] = uint8_t(m_tx.vexaPresent);
        m_ins->OnSonarStatusChanged(own, hint);
        const uint8_t* codes = own->codes;
        if (hint & 0x1) {
            SonarStatusGroup& g = m_statusInfo.groups[SonarStatusInfo::BottomSearch];
            switch (codes[SonarStatus::BathyPointStatus]) {
            case 0:
                g.state = QStringLiteral("None");
                g.secondColour = 5;
                g.description.clear();
                break;
            case 1:
                g.state = QStringLiteral("Normal");
                g.secondColour = 8;
                g.description.clear();
                break;
            default:
                g.state = QStringLiteral("Searching");
                g.secondColour = 12;
                g.description = QStringLiteral("Bottom search in operation");
                break;
            }
        }
        if (hint & 0x2)
            SetStreamGroup(m_statusInfo.groups[1], codes[1]);
        // The order of the status bytes differs from that of the groups: group 2 reads byte 3 and
        // group 3 reads byte 2.
        if (hint & 0x4)
            SetStreamGroup(m_statusInfo.groups[2], codes[3]);
        if (hint & 0x8)
            SetStreamGroup(m_statusInfo.groups[3], codes[2]);
        if (hint & 0x20)
            SetStreamGroup(m_statusInfo.groups[4], codes[4]);
        // This bit does not touch the status bar. It brings the display's roll flag in line with
        // the setup last received and signals that only on a change.
        if (hint & 0x10) {
            const bool compensated = m_bathyState.rollCompensationSetting > 0;
            if (compensated != m_displaySettings.rollCompensated) {
                m_displaySettings.rollCompensated = compensated;
                emit BathyChanged(BathyHint(BathyHint::DisplaySetupChanged));
            }
        }
        // 0x2F is the sum of the bits that rebuild a group: 0x1, 0x2, 0x4, 0x8 and 0x20. Bit 0x10
        // is left out because it has its own hint above.
        if (hint & 0x2F)
            emit BathyChanged(BathyHint(BathyHint::StatusChanged));
    });
}

namespace {
bool SameStream(const S7kStreamEntry& a, const S7kStreamEntry& b)
{
    return a.streaming == b.streaming && a.saturated == b.saturated && a.text == b.text && a.colour == b.colour;
}
}  // namespace

void BathyVeduru::_OnS7kStateChanged(const SystemState& state)
{
    BathyVeduruLog().debug("S7K state");
    // The server repeats its state many times a second: listeners hear of it only when what they
    // read changed.
    const S7kInfo before = m_s7kInfo;
    // A reference and not a copy: flagsAfter is read through it and so sees what _UpdateS7kInfo
    // changed, while flagsBefore has already saved the old values.
    const BathyState& b = m_bathyState;
    const bool flagsBefore[4] = {b.s7kWaterColumnActive, b.s7kSidescanActive, b.displayWaterColumn,
                                 b.displaySidescan};
    // Stored before the update below, which reads its switches from m_s7kInfo and not from the
    // state.
    m_s7kInfo.settings = state.GetS7kSettings();
    _UpdateS7kInfo(state);
    const bool flagsAfter[4] = {b.s7kWaterColumnActive, b.s7kSidescanActive, b.displayWaterColumn,
                                b.displaySidescan};
    // m_s7kRelayed makes the very first state go out even if it equals the defaults, so listeners
    // get one S7K hint to start from.
    bool same = before.settings == m_s7kInfo.settings && before.failureText == m_s7kInfo.failureText &&
                std::equal(flagsBefore, flagsBefore + 4, flagsAfter) && m_s7kRelayed;
    for (int i = 0; i < 4; ++i)
        same = same && SameStream(before.streams[i], m_s7kInfo.streams[i]);
    if (same)
        return;
    m_s7kRelayed = true;
    emit BathyChanged(BathyHint(BathyHint::S7kChanged));
}

void BathyVeduru::_UpdateS7kInfo(const SystemState& state)
{
    const int32_t* s = m_s7kInfo.settings.values;
    BathyState& b = m_bathyState;
    b.s7kWaterColumnActive = s[1] != 0;
    b.s7kSidescanActive = s[2] != 0 || s[3] != 0;
    // The streams a 7k client takes need their chains on; each is commanded only when the head's
    // state does not have it yet (a command round-trips as a state change of its own).
    if (s[1] != 0) {
        // The command goes to the head, and the local flag is set at once without waiting for the
        // head's answer. If no resolution is in effect, the lowest level is asked for as well.
        if (!state.GetDisplayWaterColumn())
            SetDisplayWaterColumn(true);
        b.displayWaterColumn = true;
        if (b.resolution.GetLevel() == Resolution::Invalid)
            SetResolution(Resolution(Resolution::Low));
    }
    if (b.s7kSidescanActive) {
        // Snippets take precedence over side-scan: with both s[2] and s[3] set the mode is 3, with
        // s[2] alone it is 0.
        const StreamingMode mode = StreamingMode(s[3] != 0 ? 3 : 0);
        if (state.GetStreamingMode() != int32_t(mode))
            SetStreamingMode(mode);
        b.displaySidescan = true;
        if (!state.GetDisplaySideScan())
            SetDisplaySideScan(true);
    }
    m_s7kInfo.failureText = s[5] == 2 ? QStringLiteral("S7k Server Failure: Port") : QString();
    // A stream's saturation value lies six places after its switch, and 2 marks it as saturated:
    // s[0] goes with s[6], s[3] with s[9].
    m_s7kInfo.streams[S7kInfo::Bathymetry] = StreamEntry(s[0] != 0, s[6] == 2);
    m_s7kInfo.streams[S7kInfo::Sidescan] = StreamEntry(s[2] != 0, s[8] == 2);
    m_s7kInfo.streams[S7kInfo::WaterColumn] = StreamEntry(s[1] != 0, s[7] == 2);
    m_s7kInfo.streams[S7kInfo::Snippets] = StreamEntry(s[3] != 0, s[9] == 2);
}

// Recomputes whether the controls may be used each time a head reports its link, then tells the
// general, transmit and TVG listeners, since each of their records carries the enabled flag.
void BathyVeduru::_OnConnectionStatusChanged(const SonarInfo& sonar, const std::shared_ptr<ConnectionStatus>& status)
{
    _Guard("_OnConnectionStatusChanged", [&] {
        bool all = false;
        // Starts from false, so without a protege or with an empty sonar list nothing counts as
        // connected. One entry that is null or whose control link is not connected is enough to
        // turn it off.
        if (m_protege) {
            m_protege->UpdateSonarStatus(sonar, status);
            all = !m_protege->sonars.empty();
            for (const auto& entry : m_protege->sonars)
                if (!entry.second || entry.second->control.state != SocketState::Connected)
                    all = false;
        }
        m_bathyState.allLinksConnected = all;
        // A passive connection shows its links as connected but keeps the controls disabled. This
        // has to be set before the roll check below, which holds nothing back while the controls
        // are off.
        m_bathyState.controlsEnabled = all && !m_bathyState.passiveConnection;
        m_tx.enabled = m_bathyState.controlsEnabled;
        m_settings.enabled = m_bathyState.controlsEnabled;
        // A head set up from stored settings with roll on while no POS answers.
        _HoldRollWithoutPos();
        emit BathyChanged(BathyHint(BathyHint::AllChanged | BathyHint::ConnectionChanged));
        emit TXChanged(TXHint(TXHint::AllChanged));
        emit TVGChanged(TVGHint(TVGHint::AllChanged));
    });
}

void BathyVeduru::_OnRecordingStarted(const std::shared_ptr<RecordedSession>& session)
{
    m_bathyState.recording = true;
    m_bathyState.recordingStart = QDateTime::currentDateTimeUtc();
    m_bathyState.recordingFile =
        QStringLiteral("%1/0/sonarFile.zqm").arg(session ? session->CurrentFolderPath() : QString());
    // A renamed or moved session folder: the recording is shown where it lies now.
    if (!m_recordingPlace)
        m_recordingPlace = std::make_unique<RecordingPlace>();
    // The callback replaces the shown path and signals again, so listeners hear of a move during
    // the recording without asking for it.
    m_recordingPlace->Follow(this, m_bathyState.recordingFile, [this](const QString& file) {
        m_bathyState.recordingFile = file;
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
    });
    emit BathyChanged(BathyHint(BathyHint::AllChanged));
}

void BathyVeduru::_OnRecordingStopped()
{
    // The follower stops before the flag falls, so the path of the finished recording is not
    // changed by it afterwards. The path itself stays in the record.
    if (m_recordingPlace)
        m_recordingPlace->Stop();
    m_bathyState.recording = false;
    emit BathyChanged(BathyHint(BathyHint::AllChanged));
}

// Takes over a new parser node, or its withdrawal when the node is null, and passes it to the
// position sub-facades and the sonar graphs.
void BathyVeduru::_OnPosDataParserReady(IProcessPacketNode* parser)
{
    _Guard("_OnPosDataParserReady", [&] {
        // An empty node comes while the previous parser is still alive: it leaves the graphs.
        if (!parser)
            _DetachPositionParser();
        m_posParser = parser;
        // The sub-facades need the concrete parser type. A null node, or a node of another type,
        // gives null here and the sub-facades are told so.
        PositionDataParser* position = dynamic_cast<PositionDataParser*>(parser);
        // The destructor drops the sub-facades one by one.
        if (m_ins)
            m_ins->SetParser(position);
        if (m_applanix)
            m_applanix->SetParser(position);
        if (m_applanixStatus)
            m_applanixStatus->SetParser(position);
    });
    // Kept outside the guard above, so an exception in a sub-facade does not prevent the graphs
    // from getting the node. Before Connect there is no control and this does nothing.
    _Control("_OnPosDataParserReady", [&](ISonarControls& c) { c.AddNode(parser, "POSDataParser"); });
}

void BathyVeduru::_OnPosConfigStatus(uint8_t status)
{
    if (status != 1)
        return;
    _Guard("_OnPosConfigStatus", [&] {
        bool roll = false;
        // One head with the setting on is enough, for roll here and for pitch below. The combined
        // result then goes out once through m_control and not head by head.
        for (const auto& r : m_headRollSetting)
            roll = roll || r.second > 0;
        bool pitch = false;
        for (const auto& p : m_headPitchStabilization)
            pitch = pitch || p.second;
        // The POS's control link is up: its roll goes back on as set (a roll held off for want of
        // POS data goes on again once the data arrives).
        if (!m_rollHeldForPos)
            _SendRollCompensate(roll);
        SetPitchStabilization(pitch);
    });
}

// ---- IBathy

double BathyVeduru::GetRecordingTimeRemaining()
{
    double remaining = 0.0;
    _Control("GetRecordingTimeRemaining", [&](ISonarControls& c) { remaining = c.GetRecordingTimeRemaining(); });
    return remaining;
}

void BathyVeduru::SetBathyAmpPhase(int32_t value)
{
    _Control("SetBathyAmpPhase", [&](ISonarControls& c) { c.SetBathyAmpPhase(value); });
}

// Mode 1 is a flag of its own; every other mode first clears that flag and then picks a preset.
// Left set, the flag would make the setup handler go on showing mode 1.
void BathyVeduru::SetAutoGateMode(int32_t mode)
{
    _Control("SetAutoGateMode", [&](ISonarControls& c) {
        if (mode == 1) {
            c.SetAutoAdaptiveGates(true);
            return;
        }
        c.SetAutoAdaptiveGates(false);
        c.SetAutoGatePreset(AutoGatePresetForMode(mode));
    });
}

// This and the plain setters below just send a command. The record is not touched here; it follows
// when the head's changed state or setup comes back through the handlers.
void BathyVeduru::SetDisplayWaterColumn(bool display)
{
    _Control("SetDisplayWaterColumn", [&](ISonarControls& c) { c.SetDisplayWaterColumn(display); });
}

void BathyVeduru::SetDisplaySideScan(bool display)
{
    _Control("SetDisplaySideScan", [&](ISonarControls& c) { c.SetDisplaySideScan(display); });
}

void BathyVeduru::SetStreamingMode(StreamingMode mode)
{
    _Control("SetStreamingMode", [&](ISonarControls& c) { c.SetStreamingMode(mode); });
}

void BathyVeduru::ChangeBeamDistribution(BeamDistribution distribution)
{
    _Control("ChangeBeamDistribution", [&](ISonarControls& c) { c.ChangeBeamDistribution(distribution); });
}

void BathyVeduru::SetMsbDisplayedData(MsbDisplayedFrequency displayed)
{
    _Control("SetMsbDisplayedData", [&](ISonarControls& c) { c.SetMsbDisplayedData(displayed); });
}

// Acts on the edge between answering and silent, which m_posAnswering remembers. An active TSS1
// input counts as an answer just as a POS does.
void BathyVeduru::_FollowPosAnswer()
{
    const INSConnectionInfo pos = m_ins->GetConnectionInfo();
    const bool answering = pos.posAnswering || pos.tss1Active != 0;
    if (answering == m_posAnswering)
        return;
    m_posAnswering = answering;
    if (answering) {
        // The POS is back: the roll compensation it took away goes on again.
        if (m_rollHeldForPos) {
            // Both marks are cleared before roll is sent, and the request to keep roll for saving
            // is withdrawn last. Roll that was not held back is left as it is.
            m_rollHeldForPos = false;
            m_rollOffPending = false;
            _SendRollCompensate(true);
            _Control("KeepRollForSaving", [](ISonarControls& c) { c.KeepRollForSaving(false); });
        }
        return;
    }
    const uint32_t address = m_bathyState.positionProvider.providerAddress;
    _HoldRollForPos(QStringLiteral("Stabilization switched off: the POS stopped answering (no answer from %1). Roll "
                                   "compensation is off until it sends data again.")
                        .arg(QHostAddress(address).toString()));
}

// Covers the cases where no POS had answered to begin with; a POS that falls silent later is an
// edge and belongs to _FollowPosAnswer, hence the early return on the flag.
void BathyVeduru::_HoldRollWithoutPos()
{
    if (m_posAnswering)
        return;
    // The sub-facade's own record is asked as well, because m_posAnswering changes only when an
    // INS hint has been handled.
    const INSConnectionInfo pos = m_ins->GetConnectionInfo();
    if (pos.posAnswering || pos.tss1Active != 0)
        return;
    const uint32_t address = m_bathyState.positionProvider.providerAddress;
    _HoldRollForPos(QStringLiteral("Stabilization switched off: no POS answers (%1). Roll compensation is off until "
                                   "a POS sends data; connect it in INS Connection or Position Connection Settings.")
                        .arg(address == 0 ? QStringLiteral("no POS address")
                                          : QStringLiteral("no answer from %1").arg(QHostAddress(address).toString())));
}

void BathyVeduru::_HoldRollForPos(const QString& why)
{
    // Only a head that is set up and runs roll compensation, and once per switch-off: the changes
    // the head sent before it took the switch-off still show roll on.
    if (m_bathyState.rollCompensationSetting <= 0 || !m_bathyState.controlsEnabled || m_rollOffPending)
        return;
    // The head stops compensating a roll nobody tells it, the box shows it off, the notice says why;
    // the roll goes on again once a POS answers.
    m_rollHeldForPos = true;
    // Keeps the notice and the command from repeating while older setups with roll on still
    // arrive. The mark falls when a setup shows roll off, when the POS returns or when the user
    // sets roll.
    m_rollOffPending = true;
    BathyVeduruLog().warn("No POS answers: roll compensation off until one does");
    // Closed meanwhile, the head's settings keep the roll on: it goes on again at the next start
    // once a POS answers.
    _Control("KeepRollForSaving", [](ISonarControls& c) { c.KeepRollForSaving(true); });
    // Comes after the request to keep roll for saving; in the reverse order the switched-off value
    // could be the one that is kept.
    _SendRollCompensate(false);
    UserNotice notice;
    notice.title = QStringLiteral("Stabilization");
    notice.text = why;
    PostUserNotice(notice);
}

void BathyVeduru::RollCompensate(bool on)
{
    // The user's choice replaces what a silent POS held back.
    if (m_rollHeldForPos)
        _Control("KeepRollForSaving", [](ISonarControls& c) { c.KeepRollForSaving(false); });
    // With the held mark cleared, a returning POS does not switch roll on by itself. After a
    // refusal below the user has to tick Roll again, as the notice says.
    m_rollHeldForPos = false;
    m_rollOffPending = false;
    const INSConnectionInfo pos = m_ins->GetConnectionInfo();
    if (on && !pos.posAnswering && pos.tss1Active == 0) {
        // Without a POS the head would compensate a roll nobody tells it: it stays off, the box
        // shows off and the notice says why. A POS that answers without its configuration runs
        // limited (told by the stabilisation status) and keeps the roll on.
        BathyVeduruLog().warn("Roll compensation asked for while no POS answers: kept off");
        _Control("RollCompensate", [](ISonarControls& c) { c.RollCompensate(false); });
        const uint32_t address = m_bathyState.positionProvider.providerAddress;
        UserNotice notice;
        notice.title = QStringLiteral("Stabilization");
        notice.text = QStringLiteral("Stabilization switched off: no POS answers (%1). Roll compensation stays off "
                                     "until a POS sends data; connect it in INS Connection or Position Connection "
                                     "Settings and tick Roll again.")
                          .arg(address == 0 ? QStringLiteral("no POS address")
                                            : QStringLiteral("no answer from %1").arg(QHostAddress(address).toString()));
        PostUserNotice(notice);
        // The record may not have changed at all, but the box the user has just ticked must read
        // it again to fall back to off.
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
        return;
    }
    _SendRollCompensate(on);
}

// Sends the switch and, when turning roll on, narrows an opening wider than the limit for the
// stored state: 150 against a limit of 140 sends 140. Switching off leaves the opening alone.
void BathyVeduru::_SendRollCompensate(bool on)
{
    _Control("RollCompensate", [&](ISonarControls& c) { c.RollCompensate(on); });
    if (!on)
        return;
    const double m = MaxOpeningAngle(m_bathyState);
    if (m_bathyState.openingAngle > m)
        ChangeOpeningAngle(m);
}

void BathyVeduru::SetFollowBDA(bool follow)
{
    _Control("SetFollowBDA", [&](ISonarControls& c) { c.SetFollowBDA(follow); });
}

void BathyVeduru::ChangeOperation(int32_t mode)
{
    _Control("ChangeOperation", [&](ISonarControls& c) { c.ChangeOperation(mode); });
}

void BathyVeduru::SetMultiDetectSensitivity(double sensitivity)
{
    _Control("SetMultiDetectSensitivity", [&](ISonarControls& c) { c.SetMultiDetectSensitivity(sensitivity); });
}

void BathyVeduru::SetResolution(Resolution resolution)
{
    _Control("SetResolution", [&](ISonarControls& c) { c.SetResolution(resolution); });
}

void BathyVeduru::SetGateTilt(double tilt)
{
    _Control("SetGateTilt", [&](ISonarControls& c) {
        // A pair uses the opposite sign, matching SectorGeometry. When the shown tilt goes from
        // below zero to zero or above, that method changes to its other formula, so the shown
        // opening is sent again to be kept: moving from -30 to 0 does this, from -30 to -10 does
        // not.
        if (m_heads.size() >= 2) {
            c.SetGateTilt(-tilt);
            if (m_bathyState.tilt < 0.0 && tilt >= 0.0)
                c.ChangeOpeningAngle(m_bathyState.openingAngle);
        } else {
            c.SetGateTilt(tilt);
        }
    });
}

void BathyVeduru::SetMatchFilter(bool on)
{
    _Control("SetMatchFilter", [&](ISonarControls& c) {
        // ChangeTxSettings takes the complete pulse record. It is filled from the current values
        // and one field is replaced, so the others go out unchanged; the frequency, sweep time,
        // bandwidth and amplitude setters work the same way.
        TxPulseSettings tx = MakeTxSettings();
        tx.matched_filter = on;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::ChangeSoundVelocity(double soundVelocity)
{
    _Control("ChangeSoundVelocity", [&](ISonarControls& c) { c.ChangeSoundVelocity(float(soundVelocity)); });
}

void BathyVeduru::ChangeAutoSoundVelocity(bool automatic)
{
    // Read again here, so a source chosen since the constructor ran is the one _UpdateBathyInfo
    // compares with from now on.
    m_soundVelocitySource = ReadSoundVelocitySource();
    _Control("ChangeAutoSoundVelocity", [&](ISonarControls& c) { c.ChangeAutoSoundVelocity(automatic); });
}

void BathyVeduru::ChangeGateMode(int32_t mode)
{
    _Control("ChangeGateMode", [&](ISonarControls& c) { c.ChangeGateMode(mode); });
}

void BathyVeduru::ChangeUpperFilter(double value)
{
    _Control("ChangeUpperFilter", [&](ISonarControls& c) { c.ChangeUpperFilter(value); });
}

void BathyVeduru::ChangeLowerFilter(double value)
{
    _Control("ChangeLowerFilter", [&](ISonarControls& c) { c.ChangeLowerFilter(value); });
}

void BathyVeduru::ChangeOpeningAngle(double degrees)
{
    _Control("ChangeOpeningAngle", [&](ISonarControls& c) { c.ChangeOpeningAngle(degrees); });
}

void BathyVeduru::ChangeDirection(double degrees)
{
    _Control("ChangeDirection", [&](ISonarControls& c) { c.ChangeDirection(degrees); });
}

void BathyVeduru::ChangeFollowingBottom(bool following)
{
    _Control("ChangeFollowingBottom", [&](ISonarControls& c) { c.ChangeFollowingBottom(following); });
}

void BathyVeduru::ChangeStatThreshold(int32_t groupSize, int32_t colinearityLimit, int32_t intensityLimit)
{
    _Control("ChangeStatThreshold",
             [&](ISonarControls& c) { c.ChangeStatThreshold(groupSize, colinearityLimit, intensityLimit); });
}

void BathyVeduru::S7kServerOn(bool on)
{
    _Control("S7kServerOn", [&](ISonarControls& c) { c.S7kServerOn(on); });
}

void BathyVeduru::S7kServerSetPort(uint16_t port)
{
    // Storing the port and sending it are guarded apart: if the write fails, the head still gets
    // the port, and without a head the port is still stored.
    _Guard("S7kServerSetPort", [&] { WriteS7kServerPort(port); });
    _Control("S7kServerSetPort", [&](ISonarControls& c) { c.S7kServerSetPort(port); });
}

void BathyVeduru::S7kServerSetAutoStart(bool autoStart)
{
    _Control("S7kServerSetAutoStart", [&](ISonarControls& c) { c.S7kServerSetAutoStart(autoStart); });
}

void BathyVeduru::S7kServerSetForcePush(bool forcePush)
{
    _Control("S7kServerSetForcePush", [&](ISonarControls& c) { c.S7kServerSetForcePush(forcePush); });
}

void BathyVeduru::S7kServerSetMultiDetectPoints(bool upper, bool lower)
{
    _Control("S7kServerSetMultiDetectPoints", [&](ISonarControls& c) { c.S7kServerSetMultiDetectPoints(upper, lower); });
}

void BathyVeduru::SetS7kRealTimeExport(bool on)
{
    _Control("SetS7kRealTimeExport", [&](ISonarControls& c) { c.SetS7kRealTimeExport(on); });
}

void BathyVeduru::SetPositionProviderAddress(uint32_t address)
{
    _Guard("SetPositionProviderAddress", [&] {
        PositionProviderSettings stored = ReadPositionProviderSettings();
        stored.address = address;
        // The stored record is read, changed and written whole, which keeps the provider's name.
        // It must be written before the link is renewed, because _ConnectPositionProvider reads
        // the address from the settings.
        WritePositionProviderSettings(stored);
        // The link goes to the address now (a renewed link when it is the same), not at the next
        // sonar connection; while a TSS1 sensor stands in for the POS only the address is kept.
        if (ReadTss1Settings().overrideEnabled) {
            m_bathyState.positionProvider.providerName = stored.name;
            m_bathyState.positionProvider.providerAddress = address;
            UpdateDeveloperSettings(m_bathyState.positionProvider);
        } else {
            _ConnectPositionProvider();
            // The link to the address the user gave is the whole link: its data port too.
            m_ins->PreparePOSServer();
        }
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
    });
}

void BathyVeduru::SetDisplayOption(bool option)
{
    // The dock flag is not changed here. It follows once the machine thread has made the write and
    // the state change has come back to _OnSystemStateChanged.
    _WritePrimaryState([option](StateManager& s) { s.SetDisplayOption(option); });
}

void BathyVeduru::SetStateFlag683(bool flag)
{
    _WritePrimaryState([flag](StateManager& s) { s.SetAuxDisplayOption(flag); });
}

void BathyVeduru::SetProtegeFlag(bool poppedOut)
{
    if (m_protege)
        m_protege->poppedOut = poppedOut;
    emit BathyChanged(BathyHint(BathyHint::AllChanged));
}

void BathyVeduru::EnableGraphicalZoom(bool enable)
{
    _Control("EnableGraphicalZoom", [&](ISonarControls& c) { c.EnableGraphicalZoom(enable); });
}

// Returns whether the start was passed on without an exception, not whether data is being written;
// that is told later by RecordingStarted. A stop returns true even when no control exists.
bool BathyVeduru::SetRecording(bool on, RecordingInfo info)
{
    if (!on) {
        _Control("StopRecording", [](ISonarControls& c) { c.StopRecording(); });
        return true;
    }
    if (!m_control)
        return false;
    // A head that is down records nothing: refused and told.
    for (const Head& head : m_heads) {
        if (head.machine && !head.machine->IsConnected()) {
            PostRecordingFailure(QStringLiteral("Recording not started: the head %1 is not connected")
                                     .arg(head.machine->GetSonarInfo()->GetIpAddress()));
            return false;
        }
    }
    // A second start within one second, 1000000000 ns, is refused without a notice; at exactly one
    // second it still is.
    if (m_clocks.steadyNs() - m_lastRecordingStart <= 1000000000)
        return false;
    // Noted before the attempt, so a start that throws also counts for the interval.
    m_lastRecordingStart = m_clocks.steadyNs();
    bool started = false;
    _Guard("SetRecording", [&] {
        _FillRecordingInfo(info);
        m_control->StartRecording(std::move(info));
        started = true;
    });
    return started;
}

// Adds the program version and each head's data to the information stored with the recording. What
// the caller already put into the container stays; a missing container is created.
void BathyVeduru::_FillRecordingInfo(RecordingInfo& info) const
{
    if (!info.systemComponentsInfo)
        info.systemComponentsInfo = std::make_unique<SystemComponentsInfo>();
    SystemComponentsInfo& components = *info.systemComponentsInfo;
    components.Add(unsigned(SystemComponentsType::ZelkGuiInfo),
                   "Version=" + std::to_string(11) + "." + std::to_string(3) + "." + std::to_string(0) + " (" +
                       GetShortCommitHash() + ")\n");
    auto keyLines = [](const SonarInfo& s) {
        std::string text;
        for (const auto& kv : s.values)
            text += kv.first.toStdString() + "=" + kv.second.toStdString() + "\n";
        return text;
    };
    for (size_t i = 0; i < m_heads.size(); ++i) {
        // The head's copy is preferred because it carries the firmware versions reported at
        // connection. The machine's own info is the fallback for a head without a copy.
        const SonarInfo* s = m_heads[i].info ? m_heads[i].info.get() : m_heads[i].machine->GetSonarInfo();
        if (!s)
            continue;
        // The position in m_heads decides the label, so the sort by privilege made in
        // _CreateMachines is what makes entry 0 the primary here.
        const bool primary = i == 0;
        components.Add(unsigned(primary ? SystemComponentsType::PrimarySonarInfo : SystemComponentsType::SecondarySonarInfo),
                       keyLines(*s));
        components.Add(unsigned(primary ? SystemComponentsType::PrimarySonarXml : SystemComponentsType::SecondarySonarXml),
                       s->GetRawReply().toStdString());
    }
}

void BathyVeduru::SetPlaying(bool playing)
{
    _Control("SetPlaying", [&](ISonarControls& c) {
        if (playing)
            c.StartPlaying();
        else
            c.StopPlaying();
    });
}

void BathyVeduru::SetSideScanLength(double length)
{
    _Control("SetSideScanLength", [&](ISonarControls& c) { c.SetSideScanLength(length); });
}

void BathyVeduru::SetBrightnessContrast(double brightness, double contrast)
{
    _Control("SetBrightnessContrast",
             [&](ISonarControls& c) { c.SetBrightnessContrast(float(brightness), float(contrast)); });
}

void BathyVeduru::SetSonarTiming(int source, QString server)
{
    _Control("SetSonarTiming", [&](ISonarControls& c) { c.SetSonarTiming(source, server); });
}

void BathyVeduru::SetTriggerEdge(TriggerEdge edge)
{
    _Control("SetTriggerEdge", [&](ISonarControls& c) { c.SetTriggerEdge(edge); });
}

void BathyVeduru::ChangeBottomPointSize(int32_t size)
{
    _Control("ChangeBottomPointSize", [&](ISonarControls& c) { c.ChangeBottomPointSize(size); });
}

void BathyVeduru::ChangeDisplayTextSize(int32_t size)
{
    _Control("ChangeDisplayTextSize", [&](ISonarControls& c) { c.ChangeDisplayTextSize(size); });
}

void BathyVeduru::ChangeWedgeDisplayPreference(WedgeDisplayPreference preference)
{
    _Control("ChangeWedgeDisplayPreference", [&](ISonarControls& c) { c.ChangeWedgeDisplayPreference(preference); });
}

void BathyVeduru::SetImageQuality(int quality)
{
    _Control("SetImageQuality", [&](ISonarControls& c) { c.SetImageQuality(quality); });
}

void BathyVeduru::ChangeUnitSystem(UnitSystem units)
{
    _Control("ChangeUnitSystem", [&](ISonarControls& c) { c.ChangeUnitSystem(units); });
}

void BathyVeduru::ChangeBathyPointColor(BathyPresetColors preset, BathyPointsColor colors)
{
    _Control("ChangeBathyPointColor", [&](ISonarControls& c) { c.ChangeBathyPointColor(preset, colors); });
}

void BathyVeduru::StartGridGeneration(GridGeneratorParams params)
{
    // Overrides whatever the caller put there: the grid uses positions just when the INS status
    // bar is shown.
    params.georeferencing.usePosition = m_ins->GetConnectionInfo().statusBarShown;
    _Control("StartGridGeneration", [&](ISonarControls& c) { c.StartGridGeneration(params); });
}

void BathyVeduru::SetSonarDataPacketsToProcess(SonarDataPacketsToProcess switches)
{
    _Control("SetSonarDataPacketsToProcess", [&](ISonarControls& c) { c.SetSonarDataPacketsToProcess(switches); });
}

// ---- position interfaces: the owned sub-facades

void BathyVeduru::StartTss1(int port, int baudRate)
{
    _Guard("StartTss1", [&] {
        // Started first and stored second: if the start throws, the stored override keeps its
        // former value and the next Connect is not sent to a port that failed.
        m_ins->StartTss1(port, baudRate);
        WriteTss1Settings(true, port, baudRate);
    });
}

void BathyVeduru::StopTss1()
{
    _Guard("StopTss1", [&] {
        m_ins->StopTss1();
        // Clears the override first and then takes the POS link up again from the stored provider
        // address; with no address stored, no link is made.
        WriteTss1Settings(false, 0, 0);
        _ConnectPositionProvider();
    });
}

// These forwards use the owned sub-facades without a null check. That holds from the constructor
// to the destructor, so they work before Connect and without a sonar.
void BathyVeduru::ClearChanges() { m_ins->ClearChanges(); }
uint64_t BathyVeduru::GetChanges() { return m_ins->GetChanges(); }
INSConnectionInfo BathyVeduru::GetConnectionInfo() { return m_ins->GetConnectionInfo(); }
INSStatusInfo BathyVeduru::GetStatusInfo() { return m_ins->GetStatusInfo(); }
void BathyVeduru::StartLogging() { m_ins->StartLogging(); }
void BathyVeduru::StopLogging() { m_ins->StopLogging(); }
void BathyVeduru::PreparePOSServer() { m_ins->PreparePOSServer(); }
void BathyVeduru::StopPOSData() { m_ins->StopPOSData(); }
std::shared_ptr<INSSetup> BathyVeduru::GetINSSetup() { return m_ins->GetINSSetup(); }
DeviceOperationProgress* BathyVeduru::Load(QByteArray a, QByteArray b) { return m_ins->Load(a, b); }
DeviceOperationProgress* BathyVeduru::Update(const INSSetup& setup) { return m_ins->Update(setup); }
DeviceOperationProgress* BathyVeduru::RestoreFactorySettings() { return m_ins->RestoreFactorySettings(); }
DeviceOperationProgress* BathyVeduru::PersistCurrentSettings() { return m_ins->PersistCurrentSettings(); }
DeviceOperationProgress* BathyVeduru::ConfigureDefaultNmeaSettings() { return m_ins->ConfigureDefaultNmeaSettings(); }
DeviceOperationProgress* BathyVeduru::ConfigureDefaultPPSOutputSettings()
{
    return m_ins->ConfigureDefaultPPSOutputSettings();
}
bool BathyVeduru::ConnectAlignment(AliCaliMan* manager) { return m_ins->ConnectAlignment(manager); }
ApplanixGUI BathyVeduru::GetApplanixGUI() { return m_applanix->GetApplanixGUI(); }
ApplanixStatusInfo BathyVeduru::GetApplanixStatus() { return m_applanixStatus->GetApplanixStatus(); }
NovatelInfo BathyVeduru::GetNovatelInfo() { return m_novatel->GetNovatelInfo(); }

// ---- components

void BathyVeduru::ApplyTVG(bool display, bool data, double spreading, double absorption, double gain)
{
    _Control("ApplyTVG", [&](ISonarControls& c) {
        c.SetTVG(display, data, float(spreading), float(absorption), float(gain));
    });
}

void BathyVeduru::SetPingMode(PingMode mode)
{
    // The trigger mode is derived from the ping mode and both go out in one call, so the head is
    // not left with a new ping mode and the old trigger mode.
    _Control("SetPingMode", [&](ISonarControls& c) { c.SetPingAndTriggerMode(mode, TriggerModeForPingMode(mode)); });
    // In this mode the stop gate last received is sent again as the lower filter.
    if (int(mode) == 2)
        ChangeLowerFilter(m_bathyState.gateStop);
}

void BathyVeduru::SetPingRate(double rate)
{
    _Control("SetPingRate", [&](ISonarControls& c) { c.ChangePingRate(float(rate)); });
}

void BathyVeduru::EnableAutomaticBandwidth(bool enable)
{
    _Control("EnableAutomaticBandwidth", [&](ISonarControls& c) { c.EnableAutomaticBandwidth(enable); });
}

void BathyVeduru::SetMsbMode(int mode)
{
    // Mode 1 has no values that could be sent, so it is logged and dropped. Mode 0 sends both sets
    // zeroed, and every other number is looked up as a preset.
    if (mode == 1) {
        BathyVeduruLog().error("Cannot set a Custom MSB mode");
        return;
    }
    _Control("SetMsbMode", [&](ISonarControls& c) {
        if (mode == 0) {
            MsbSettings off;
            off.set1 = MsbSet{0.0f, 0.0f, 0, 0.0f};
            off.set2 = MsbSet{0.0f, 0.0f, 0, 0.0f};
            c.ChangeMsbSettings(off);
        } else {
            c.ChangeMsbSettings(GetMsbPreset(mode));
        }
    });
}

void BathyVeduru::SetFrequency(double frequency)
{
    _Control("SetFrequency", [&](ISonarControls& c) {
        TxPulseSettings tx = MakeTxSettings();
        // Both fields get the same value; changing one alone would leave the requested frequency
        // different from the one in use.
        tx.frequency = frequency;
        tx.requested_frequency = frequency;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::SetSweepTime(double sweepTime)
{
    _Control("SetSweepTime", [&](ISonarControls& c) {
        TxPulseSettings tx = MakeTxSettings();
        tx.sweep_time = sweepTime;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::SetBandwidth(double bandwidth)
{
    _Control("SetBandwidth", [&](ISonarControls& c) {
        TxPulseSettings tx = MakeTxSettings();
        tx.bandwidth = bandwidth;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::SetBandMode(BandMode mode)
{
    // A mode without a pulse of its own gives an empty result and nothing is sent. Otherwise
    // bandwidth and sweep time travel in one command, as the pair defines the mode.
    const auto pulse = PulseForBandMode(mode);
    if (!pulse)
        return;
    _Control("SetBandMode", [&](ISonarControls& c) {
        TxPulseSettings tx = MakeTxSettings();
        tx.bandwidth = pulse->bandwidth;
        tx.sweep_time = pulse->sweepTime;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::SetPulseAmplitude(int amplitude)
{
    _Control("SetPulseAmplitude", [&](ISonarControls& c) {
        TxPulseSettings tx = MakeTxSettings();
        tx.amplitude = amplitude;
        c.ChangeTxSettings(tx);
    });
}

void BathyVeduru::StopVexaScanning()
{
    _Control("StopVexaScanning", [](ISonarControls& c) { c.StopVexaScanning(); });
}

void BathyVeduru::SetVexaBeamNumber(int number)
{
    _Control("SetVexaBeamNumber", [&](ISonarControls& c) { c.ChangeVexaBeamNumber(number); });
}

void BathyVeduru::SetVexaDirection(double degrees)
{
    _Control("SetVexaDirection", [&](ISonarControls& c) { c.ChangeVexaDirection(float(degrees)); });
}

void BathyVeduru::SetVexaOpeningAngle(double degrees)
{
    _Control("SetVexaOpeningAngle", [&](ISonarControls& c) { c.ChangeVexaOpeningAngle(float(degrees)); });
}

void BathyVeduru::SetVexaDisplayAllAngles(bool all)
{
    _Control("SetVexaDisplayAllAngles", [&](ISonarControls& c) { c.ChangeVexaDisplayAllAngles(all); });
}

void BathyVeduru::SetVexaDisplayAngle(double degrees)
{
    _Control("SetVexaDisplayAngle", [&](ISonarControls& c) { c.ChangeVexaDisplayAngle(degrees); });
}

void BathyVeduru::SetTxAperture(ApertureWidth width)
{
    _Control("SetTxAperture", [&](ISonarControls& c) { c.ChangeTxAperture(width); });
}

void BathyVeduru::SetPitchStabilization(bool on)
{
    _Control("SetPitchStabilization", [&](ISonarControls& c) { c.SetPitchStabilization(on); });
}

void BathyVeduru::CreatePredefined(QString name)
{
    // A save begun here must be ended once. Without a control EndSave is called at once with the
    // reason; otherwise the PredefinedCreated handler in _WirePrimary does it.
    if (!BeginSave(name))
        return;
    if (!m_control) {
        EndSave(name, false, QStringLiteral("no sonar is connected"));
        return;
    }
    // Written on the machine's thread; the list reloads when it has run (PredefinedCreated).
    _Control("CreatePredefined", [&](ISonarControls& c) { c.CreatePredefined(name); });
}

void BathyVeduru::RemovePredefined(QString name) { RemovePredefinedEntry(kModelKindBathy, name); }

void BathyVeduru::ApplyFactory()
{
    // The factory settings take the same path as a user's preset, under a reserved name.
    _Control("ApplyFactory", [](ISonarControls& c) { c.ApplyPredefined(QStringLiteral("FACTORY")); });
}

void BathyVeduru::ApplyPredefined(QString name)
{
    _Control("ApplyPredefined", [&](ISonarControls& c) { c.ApplyPredefined(name); });
}

void BathyVeduru::ApplyPredefinedWithTimeSource(QString name)
{
    _Control("ApplyPredefinedWithTimeSource", [&](ISonarControls& c) { c.ApplyPredefinedWithTimeSource(name); });
}

int BathyVeduru::GetPresetTimeSource(QString name) { return PresetTimeSource(kModelKindBathy, name); }

// -1 tells the caller that no sonar is connected, so a default timing source is not mistaken for
// one the head holds.
int BathyVeduru::GetHeldTimeSource() { return m_control ? m_options.timingSource : -1; }

void BathyVeduru::SetVisibleButtons(QStringList names) { SetVisibleButtonsEntry(kModelKindBathy, names); }

void BathyVeduru::EnableTimeTrace(bool enable)
{
    // Remembered even without a sonar, because the dock rule in _OnSystemStateChanged reads it
    // later.
    m_timeTrace.enabled = enable;
    _Control("EnableTimeTrace", [&](ISonarControls& c) {
        c.EnableTimeTrace(enable);
        // The channel is sent again after switching on, so one chosen earlier, even before there
        // was a sonar, takes effect.
        if (enable)
            c.SetSelectedChannel(m_timeTrace.selectedChannel);
    });
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
    if (m_protege)
        m_protege->showTimeTraceDock = enable && m_bathyState.waterColumnStreaming;
    emit BathyChanged(BathyHint(BathyHint::AllChanged));
}

void BathyVeduru::SetSelectedChannel(int channel)
{
    m_timeTrace.selectedChannel = channel;
    // Marks that the channel was set through this call, so it can be told apart from the initial
    // value.
    m_timeTrace.channelChosen = true;
    _Control("SetSelectedChannel", [&](ISonarControls& c) { c.SetSelectedChannel(channel); });
    emit TimeTraceChanged(TimeTraceHint(TimeTraceHint::AllChanged));
}

void BathyVeduru::SetColorMap(QString name)
{
    _Control("SetColorMap", [&](ISonarControls& c) { c.SetColorMap(name); });
}

void BathyVeduru::SetGamma(double gamma)
{
    _Control("SetGamma", [&](ISonarControls& c) { c.SetGammaCorrection(gamma); });
}

}  // namespace zelk_gui_facade

#include "moc_BathyVeduru.cpp"
