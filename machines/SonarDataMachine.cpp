/*
 * Runs one live head on a thread of its own, owning the command link, the processing graph, the
 * state manager and the remote command service. Setting commands such as SetResolution send to the
 * head first and then store what it confirmed. While the head owes a reply, a change is kept by
 * name with copied arguments and replayed once the answer or a renewed link arrives. A connection
 * passes through the status report, the firmware check and the set-up, and is confirmed when no
 * answer and no kept change is outstanding. Cleanup takes the parts down on the machine thread,
 * then ends that thread.
 */
#include "machines/SonarDataMachine.h"
#include "machines/SonarDataMachineInternal.h"
#include "services/SonarModelCatalogue.h"
#include "nodes/S7KStatusNode.h"

#include "Engine/CommandService.h"
#include "Engine/SonarDataParser.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "RecordedSession/ImageRecorder.h"
#include "imaging/ImagePresenter.h"
#include "imaging/LeakageDetectionNode.h"
#include "views/timetrace/TimeTraceProducer.h"
#include "imaging/ProcessedData.h"
#include "machines/Branches.h"
#include "machines/Builder.h"
#include "remote/nodes/IBranchProvider.h"
#include "services/SettingsKeys.h"
#include "machines/SonarBuilder.h"
#include "Export/server/S7kServerNode.h"
#include "machines/Trunk.h"
#include "machines/VexaReprogrammerHack.h"
#include "nodes/AdaptRangeNodeSingleHead.h"
#include "nodes/BeamGeometryNode.h"
#include "nodes/RollChangeRateMonitor.h"
#include "model/ISonarSetup.h"
#include "model/ProcessingConnector.h"
#include "model/SystemState.h"
#include "Engine/TimeSyncer.h"
#include "navigation/PositionCompensationNode.h"
#include "services/CredentialStore.h"
#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include <QAuthenticator>
#include <QStringList>
#include <QVariant>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPointer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <log4cpp/Category.hh>

#include <cmath>
#include <cstring>
#include <mutex>

using live_machine::Log;

namespace {

// Guards the object returned by Factory(); both functions that touch it take this lock.
std::mutex g_factoryMutex;
// A function-local static is built on first use, so a factory can be installed even while other
// static objects are still being constructed.
SonarBuilderFactory& Factory() {
    static SonarBuilderFactory factory;
    return factory;
}

const char* kHeadLogPath = "/var/log/kestro.log";
const char* kHeadLogUser = "root";
const char* kExpectedFirmwareDefault = "5.5.93";
// FPGA build text of the supported head release: design, branch, build number, revision.
const char* kExpectedFpgaDefault = "7141-master-1187-3f2c9e1";

// Seconds with a fraction since the epoch: 1500 ms gives 1.5. _OnTiltFollowTick asks for the roll
// at this time.
double SecondsNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }
}  // namespace

// Affects machines constructed afterwards; a running one keeps its graph. An empty function puts
// CreateSonarBuilder back to making a SonarBuilder.
void SetSonarBuilderFactory(SonarBuilderFactory factory) {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    Factory() = std::move(factory);
}

// An installed factory decides alone: its result is returned even when it is null, and _StartUp
// copes with a machine that has no graph.
std::unique_ptr<Builder> CreateSonarBuilder(int idNumber, int privilege) {
    SonarBuilderFactory factory;
    {
        // The factory is copied under the lock and called after the lock is released. A slow
        // factory therefore blocks no other thread, and one that installs another factory does not
        // deadlock.
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = Factory();
    }
    if (factory)
        return factory(idNumber, privilege);
    return std::make_unique<SonarBuilder>(idNumber, privilege);
}

// Qt finds the types of queued calls and of calls by method name through their text, so each type
// is registered under the spelling the slot signatures use. A parameter type missing here makes
// such a call fail at run time, not at compile time.
void RegisterSonarControlMetaTypes() {
    qRegisterMetaType<WedgeDisplayPreference>("WedgeDisplayPreference");
    qRegisterMetaType<UnitSystem>("UnitSystem");
    qRegisterMetaType<BathyPresetColors>("BathyPresetColors");
    qRegisterMetaType<ApertureWidth>("ApertureWidth");
    qRegisterMetaType<PingMode>("PingMode");
    qRegisterMetaType<TriggerMode::Mode>("TriggerMode::Mode");
    qRegisterMetaType<TriggerEdge>("TriggerEdge");
    // One type under two names: BeamDistribution is an alias of SonarTypeInfo, and a signature may
    // spell either.
    qRegisterMetaType<SonarTypeInfo>("BeamDistribution");
    qRegisterMetaType<SonarTypeInfo>("SonarTypeInfo");
    qRegisterMetaType<TxPulseSettings>("TxPulseSettings");
    qRegisterMetaType<SonarDataPacketsToProcess>("SonarDataPacketsToProcess");
    qRegisterMetaType<Resolution>("Resolution");
    qRegisterMetaType<MsbSettings>("MsbSettings");
    qRegisterMetaType<BathyPointsColor>("BathyPointsColor");
    qRegisterMetaType<RecordingInfo>("RecordingInfo");
    qRegisterMetaType<TAG_INFO>("TAG_INFO");
    qRegisterMetaType<std::shared_ptr<SessionInfo>>("std::shared_ptr<SessionInfo>");
    qRegisterMetaType<std::shared_ptr<RecordedSession>>("std::shared_ptr<RecordedSession>");
    qRegisterMetaType<GridGeneratorParams>("GridGeneratorParams");
    qRegisterMetaType<std::string>("std::string");
    // Typedef names are registered as well, because the lookup by text does not resolve them to
    // the built-in type.
    qRegisterMetaType<uint16_t>("uint16_t");
    qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    qRegisterMetaType<std::shared_ptr<SonarDataMachine>>("std::shared_ptr<SonarDataMachine>");
    qRegisterMetaType<std::shared_ptr<SystemState>>("std::shared_ptr<SystemState>");
    qRegisterMetaType<std::shared_ptr<SonarStatus>>("std::shared_ptr<SonarStatus>");
    qRegisterMetaType<uint64_t>("uint64_t");
}

// ---- construction and destruction

SonarDataMachine::SonarDataMachine(const std::shared_ptr<SonarInfo>& sonar, IBranchProvider* provider)
    : SonarDataMachine(sonar, provider, Parameters()) {}

SonarDataMachine::SonarDataMachine(const std::shared_ptr<SonarInfo>& sonar, IBranchProvider* provider,
                                   const Parameters& parameters)
    : m_parameters(parameters),
      m_status(std::make_shared<ConnectionStatus>()),
      m_reconnectAction([](SonarDataMachine*) {}),
      m_branchProvider(provider) {
    // A static local is initialised once per process and safely across threads, so several
    // machines made at the same time register the types a single time.
    static const bool registered = [] {
        RegisterSonarControlMetaTypes();
        return true;
    }();
    (void)registered;
    // A missing record is replaced by an empty one, which spares the rest of the class a null
    // check on m_sonarInfo.
    m_sonarInfo = sonar ? sonar : std::make_shared<SonarInfo>();
    // These two versions are the fall-back that _FillFirmWare uses when a connected head reports
    // none.
    m_firmwareDsp = m_sonarInfo->GetValue(SonarInfo::FwDsp);
    m_firmwareFpga = m_sonarInfo->GetValue(SonarInfo::FwFpga);
    // Without stored settings (a new head, or one that now reports another model) the factory
    // settings are applied, and those never move the head's clock.
    m_factoryKeepsHeadClock = !SonarSettingsHaveConfig(m_sonarInfo->GetSonarId());
    m_reconnectTarget = this;
    m_stateManager = std::make_unique<SonarStateManager>(m_sonarInfo->GetSonarId());
    SonarSetupData& record = m_stateManager->GetSonarSetup()->GetSetupData();
    record.id_number = m_sonarInfo->GetIdNumber();
    record.privilege = m_sonarInfo->GetPrivilege();
    StartThread(QStringLiteral("SonarDataMachineThread#%1").arg(m_sonarInfo->GetPrivilege()));
    // The machine's thread must be running first: a blocking call waits for that thread to carry
    // it out. When the constructor returns, the graph, the command link and the command service
    // have been set up.
    QMetaObject::invokeMethod(this, "_StartUp", Qt::BlockingQueuedConnection);
}

// After an explicit Cleanup the three members are null and the clean-up is not repeated. Otherwise
// it happens here, since the graph and the link have to be taken down on the machine thread while
// that still runs.
SonarDataMachine::~SonarDataMachine() {
    if (m_builder || m_communication || m_commandService)
        Cleanup();
    StopThread();
}

Builder* SonarDataMachine::GetBuilder() { return m_builder.get(); }

// The image getters are called from other threads too; the command service's handler, for one,
// runs directly on the presenter's signal. The lock keeps _Cleanup from destroying the graph while
// the base reads from it.
std::shared_ptr<ProcessedWaterColData> SonarDataMachine::GetWC() {
    const std::lock_guard<std::mutex> lock(m_graphLock);
    return DataMachine::GetWC();
}

std::shared_ptr<ProcessedBathyData> SonarDataMachine::GetBathy() {
    const std::lock_guard<std::mutex> lock(m_graphLock);
    return DataMachine::GetBathy();
}

std::shared_ptr<ProcessedSideScanData> SonarDataMachine::GetSS() {
    const std::lock_guard<std::mutex> lock(m_graphLock);
    return DataMachine::GetSS();
}

// Without a checker the caller still gets a function it can call, one that does nothing, and not
// an empty std::function that would throw.
std::function<void(bool, bool)> SonarDataMachine::GetTransmitStatusEntry() const {
    if (!m_vexaChecker)
        return [](bool, bool) {};
    return m_vexaChecker->GetTransmitStatusEntry();
}

bool SonarDataMachine::_Initialized() {
    if (m_builder)
        return true;
    Log().info("[NOT] SonarDataMachine::_Initialized");
    return false;
}

// The plain cast holds because the constructor installs a SonarStateManager as the state manager.
SonarStateManager* SonarDataMachine::GetSonarStateManager() const {
    return static_cast<SonarStateManager*>(m_stateManager.get());
}

// A SonarBuilder hands its recorder out directly. A graph from an installed factory is searched by
// name, where an unknown name throws and a node of another type gives null. Callers have to expect
// null from each of these cases and from a missing graph.
ImageRecorder* SonarDataMachine::_Recorder() const {
    if (!m_builder)
        return nullptr;
    if (auto* live = dynamic_cast<SonarBuilder*>(m_builder.get()))
        return live->GetImageRecorder();
    try {
        return dynamic_cast<ImageRecorder*>(m_builder->GetNode("ImageRecorder"));
    } catch (const std::out_of_range&) {
        return nullptr;  // a graph without a recorder
    }
}

SonarDataParser* SonarDataMachine::_Parser() {
    return m_builder ? dynamic_cast<SonarDataParser*>(m_builder->GetSourceNode()) : nullptr;
}

QString SonarDataMachine::HeadLogPasswordKey() { return QStringLiteral("head_ftp_password"); }

// ---- direct operations

void SonarDataMachine::SetBranchFactories(std::unique_ptr<BranchFactories> factories) {
    // The factories are stored here and run by _ApplySystemState, which happens at the first
    // set-up and after each preset, but not when a link is renewed.
    m_branchFactories = std::move(factories);
}

// Stores the value at once, without going through the machine thread. Nothing is sent: _SendRange
// reads the padding the next time a range goes out, and the head keeps its present range until
// then.
void SonarDataMachine::SetPadding(double padding) { m_rangePadding = padding; }

// The map owns the node until _Cleanup empties it, which happens after the graph has been stopped;
// the graph works with the plain pointer.
void SonarDataMachine::AddExternalNode(std::unique_ptr<IProcessPacketNode> node, std::string name) {
    IProcessPacketNode* stored = node.get();
    m_externalNodes[name] = std::move(node);
    AddNode(stored, name);
}

// With a null node this is a plain removal: what was attached under the name is dropped and
// nothing takes its place. Without a graph the call has no effect.
void SonarDataMachine::AddNode(IProcessPacketNode* node, std::string name) {
    if (!m_builder)
        return;
    // A node that wants the time gets the parser's own time syncer, and gets it before the node is
    // linked to the source, so no packet passes through it without one.
    if (auto* consumer = dynamic_cast<ITimeSyncerConsumer*>(node)) {
        if (SonarDataParser* parser = _Parser())
            consumer->SetTimeSyncer(parser->GetTimeSyncer());
    }
    // The node feeds the graph's source; a node registered under that name is dropped first.
    m_builder->AttachToSource(nullptr, name);
    if (node) {
        if (IProcessPacketNode* source = m_builder->GetSourceNode())
            node->AddOutput(source);
    }
}

void SonarDataMachine::UpdateLastSoundVelocity(float) {}

void SonarDataMachine::StopLearning(bool) {}

void SonarDataMachine::CreatePredefined(QString settingsName) {
    // Every call runs (not only the last of a burst): each names a preset of its own.
    if (QThread::currentThread() != thread()) {
        // The lambda carries its own copy of the name. With this machine as the context object, Qt
        // drops the call if the machine is destroyed first.
        QMetaObject::invokeMethod(this, [this, settingsName] { CreatePredefined(settingsName); }, Qt::QueuedConnection);
        return;
    }
    const QString file = GetPredefinedSettingsFile(m_sonarInfo->GetModelKind(), settingsName);
    QString error;
    const bool written = SavePredefinedSettings(file, m_stateManager->GetSonarSetup().get(),
                                                m_stateManager->GetSystemState().get(), &error);
    if (!written)
        Log().error("CreatePredefined: could not write %s: %s", file.toLocal8Bit().constData(),
                    error.toLocal8Bit().constData());
    // Sent on failure as well, with the error text, so a caller waiting for the result hears of
    // both outcomes.
    emit PredefinedCreated(settingsName, written, error);
}

// ---- changes kept while the head owes a reply

namespace {
// What the window and the console show while a connection's set-up waits for the head's answers.
const char* const kSettingUpText = "Setting up the head";

// A helper command the head did not confirm (an answer still owed is no refusal: its change is kept).
void LogUnconfirmedHelper(bool kept, const char* word) {
    if (!kept)
        live_machine::Log().error("The head did not confirm \"%s\"", word);
}

// Commands that are never kept: the connection's own and the raw head command.
bool NeverKept(const char* name) {
    // A kept command is replayed later and by itself. BeginUpdate shows why that does not suit
    // each command: replayed without its EndUpdate it would leave an update open. The names are
    // compared as text, since equal literals need not share an address.
    static const char* const names[] = {"ConnectToHost", "FinishConnection", "RetrieveLogs", "SendCommand",
                                        "StopRecording", "BeginUpdate", "EndUpdate"};
    for (const char* n : names)
        if (std::strcmp(n, name) == 0)
            return true;
    return false;
}

// The setting a kept command changes, as the user knows it.
QString KeptChangeLabel(const std::string& name) {
    static const std::pair<const char*, const char*> labels[] = {
        {"SetGain", "Gain"},
        {"SetAutoGain", "Auto gain"},
        {"ChangeGains", "Gains"},
        {"SetGateTilt", "Sonar tilt"},
        {"ChangeOpeningAngle", "Swath"},
        {"ChangeDirection", "Direction"},
        {"ChangeTxSettings", "Tx pulse"},
        {"ChangeMsbSettings", "Two-band pulse"},
        {"ChangePingRate", "Ping rate"},
        {"ChangeUpperFilter", "Start range"},
        {"ChangeLowerFilter", "Stop range"},
        {"ChangeGateMode", "Gate mode"},
        {"ChangeFocusDistance", "Focus"},
        {"ChangeVga", "TVG"},
        {"ChangeTestPoint", "Test point"},
        {"ChangeSoundVelocity", "Sound velocity"},
        {"ChangeOperation", "Operating mode"},
        {"SetResolution", "Resolution"},
        {"RollCompensate", "Roll compensation"},
        {"StartPlaying", "Pinging on"},
        {"StopPlaying", "Pinging off"},
        {"AutoStartPlaying", "Pinging on"},
        {"ChangeBeamDistribution", "Beam distribution"},
        {"SetSonarTiming", "Time source"},
    };
    for (const auto& l : labels)
        if (name == l.first)
            return QString::fromLatin1(l.second);
    // A command without a label appears under its method name, so a kept SetPitchStabilization is
    // shown as exactly that.
    return QString::fromStdString(name);
}
}  // namespace

// Watches one command from start to end. The outermost scope notes how many replies the head owes
// on entry; nested scopes, opened when one command calls another, just raise the depth. One user
// command therefore leaves at most one kept change, and a replay of it runs the inner commands
// again.
SonarDataMachine::ChangeScope::ChangeScope(SonarDataMachine* machine, const char* name,
                                           std::initializer_list<QGenericArgument> arguments)
    : m_machine(machine), m_name(name), m_arguments(arguments) {
    // An inactive scope leaves the depth alone, and its destructor must do the same; m_active
    // tells it so.
    if (!m_machine->m_communication || NeverKept(name))
        return;
    m_active = true;
    if (m_machine->m_changeDepth++ == 0) {
        m_entry = m_machine->m_communication->UnansweredCount();
        m_machine->m_changeEntry = m_entry;
    }
}

// Keeps the command when the number of owed replies differs from the one noted on entry. For
// example, a SetGain that starts with 0 owed replies and ends with 1 is kept with its arguments;
// one that ends with 0 leaves nothing behind. The link is tested again because the command itself
// may have taken it down.
SonarDataMachine::ChangeScope::~ChangeScope() {
    if (!m_active)
        return;
    if (--m_machine->m_changeDepth != 0 || !m_machine->m_communication)
        return;
    if (m_machine->m_communication->UnansweredCount() != m_entry)
        m_machine->_KeepChange(m_name, m_arguments);
}

// Separates a refusal from an answer that is still owed, so that callers log an error for a
// refusal and stay quiet when the change will be sent again. It is true when the link is stalled,
// when the running command has changed the count of owed replies, or when the running set-up has.
// A negative m_setUpEntry means that no set-up is running.
bool SonarDataMachine::_ChangeIsKept() const {
    if (!m_communication)
        return false;
    if (m_communication->IsStalled())
        return true;
    const int count = m_communication->UnansweredCount();
    return (m_changeDepth > 0 && count != m_changeEntry) || (m_setUpEntry >= 0 && count != m_setUpEntry);
}

// The arguments are copied because a QGenericArgument merely points at the caller's values, which
// are gone by the time the change is replayed.
void SonarDataMachine::_KeepChange(const char* name, const std::vector<QGenericArgument>& arguments) {
    KeptChange change;
    change.name = name;
    const char* unregistered = nullptr;
    // A type Qt does not know by name cannot be copied, so the change is given up and logged. The
    // cure is an entry in RegisterSonarControlMetaTypes.
    if (!_CopyArguments(arguments, change.arguments, &unregistered)) {
        Log().error("Cannot keep %s for the head's answer: argument type %s is not registered", name, unregistered);
        return;
    }
    // The newest change of a setting replaces the one before and takes its place in the order.
    for (auto it = m_kept.begin(); it != m_kept.end(); ++it) {
        if (it->name != change.name)
            continue;
        _DropKept(*it);
        m_kept.erase(it);
        break;
    }
    Log().info("%s met a head that owes a reply: kept, sent once the head answers", name);
    // A replaced setting moves to the end of the list. If gain and tilt are kept and gain is
    // changed again, the replay sends tilt first and the newest gain after it.
    m_kept.push_back(std::move(change));
}

// The argument copies are plain pointers made by _CopyArguments and have to be released by hand;
// erasing an entry without this call would leak them.
void SonarDataMachine::_DropKept(KeptChange& change) { _DestroyArguments(change.arguments); }

void SonarDataMachine::_ReleaseKeptChanges() {
    std::vector<KeptChange> kept;
    // The list is emptied first, because a replayed command that meets another owed reply puts
    // itself back into m_kept while this loop is still running.
    kept.swap(m_kept);
    for (size_t i = 0; i < kept.size(); ++i) {
        KeptChange& change = kept[i];
        if (!m_communication || m_communication->IsStalled()) {
            // Stalled again: the rest stays kept, before what was kept since and without what a
            // newer change of the same setting replaced.
            std::vector<KeptChange> rest;
            // Suppose gain, tilt and rate are kept, and the replay of gain stalls and is kept
            // again. The loop then finds the link stalled at tilt, collects tilt and rate, and
            // appends gain, giving tilt, rate, gain. Had a newer tilt been kept in the meantime,
            // the older tilt would be dropped here.
            for (size_t j = i; j < kept.size(); ++j) {
                bool replaced = false;
                for (const KeptChange& newer : m_kept)
                    replaced = replaced || newer.name == kept[j].name;
                if (replaced)
                    _DropKept(kept[j]);
                else
                    rest.push_back(std::move(kept[j]));
            }
            for (KeptChange& newer : m_kept)
                rest.push_back(std::move(newer));
            m_kept.swap(rest);
            return;
        }
        // A newer call of this name is on its way: it carries the change.
        if (PendingCalls(change.name) == 0) {
            Log().info("Sending the kept %s", change.name.c_str());
            // Ten is the most arguments invokeMethod accepts. The slots that are not filled stay
            // unnamed, and Qt ignores those.
            QGenericArgument a[10];
            for (size_t k = 0; k < change.arguments.size() && k < 10; ++k)
                a[k] = QGenericArgument(change.arguments[k].typeName.constData(), change.arguments[k].copy);
            // A direct call runs the command to its end now, so the stall test at the top of the
            // loop already sees its outcome before the next change goes out.
            QMetaObject::invokeMethod(this, change.name.c_str(), Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4],
                                      a[5], a[6], a[7], a[8], a[9]);
        }
        // Released whether the change was replayed or left to a newer call. A replay that has to
        // be kept again has made copies of its own.
        _DropKept(change);
    }
}

// Builds the text for the renewal message, for example "Gain (12), Roll compensation (true)".
// Numbers and switches are shown; arguments of other types, such as strings and structures, are
// left out and the label stands alone.
QString SonarDataMachine::_KeptChangesText() const {
    QStringList parts;
    for (const KeptChange& change : m_kept) {
        QStringList values;
        for (const CopiedArgument& argument : change.arguments) {
            const QVariant v(argument.typeId, argument.copy);
            const int type = v.userType();
            if (type == QMetaType::Double || type == QMetaType::Float)
                values << QString::number(v.toDouble(), 'g', 6);
            else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::Bool)
                values << v.toString();
        }
        QString part = KeptChangeLabel(change.name);
        if (!values.isEmpty())
            part += QStringLiteral(" (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

void SonarDataMachine::_OnLateReply(QString command, QString reply) {
    Log().info("The head answered \"%s\" late: %s", command.toLocal8Bit().constData(),
               reply.trimmed().toLocal8Bit().constData());
    // While the link is still stalled nothing can be sent. The next late reply comes through here
    // again.
    if (!m_communication || m_communication->IsStalled())
        return;
    if (m_setUpResend) {
        // The set-up the owed reply cut is sent again whole; it sends the kept changes after it.
        m_setUpResend = false;
        _OnConnected();
        return;
    }
    // The count is taken before the replay. If a replayed change lost its answer in turn, the
    // count differs and the set-up stays owed instead of being reported as complete.
    const int entry = m_communication->UnansweredCount();
    _ReleaseKeptChanges();
    if (m_setUpOwed.load() && m_kept.empty() && m_communication->UnansweredCount() == entry)
        _CompleteSetUp();
}

// Last step of a set-up, reached from the first connection, from a renewal and from _OnLateReply.
// It sends what was kept, then either confirms the connection or marks the set-up as owed, in
// which case _OnLateReply calls it again.
void SonarDataMachine::_CompleteSetUp() {
    const int entry = m_setUpEntry;
    // Cleared at once, so that changes replayed below are judged by their own scope and not as
    // part of the set-up. _OnLateReply arrives here with the value already at -1.
    m_setUpEntry = -1;
    // The text has to be made before the replay below, which empties the list it describes.
    if (m_renewal && !m_kept.empty()) {
        const QString text =
            QStringLiteral("The link to the head was renewed; it carried over: %1").arg(_KeptChangesText());
        Log().notice("%s", text.toLocal8Bit().constData());
        emit LinkRenewed(text);
    }
    m_renewal = false;
    const int before = m_communication->UnansweredCount();
    _ReleaseKeptChanges();
    // Complete means that the set-up lost no reply, the replay lost none, nothing is kept and the
    // link is not stalled. If the set-up began with 0 owed replies and now has 1, it stays owed.
    // When _OnLateReply calls again, entry is -1, the first condition holds by itself, and the
    // other three decide.
    const bool whole = (entry < 0 || entry == before) && m_communication->UnansweredCount() == before &&
                       m_kept.empty() && !m_communication->IsStalled();
    if (!whole) {
        // Completed once the head answers what it owes and the kept changes are out.
        m_setUpOwed = true;
        Log().info("The head's set-up waits for the head's answer");
        return;
    }
    m_setUpOwed = false;
    m_communication->ConfirmConnection();
    // The text of the connection report was held back while the set-up was pending and is put in
    // place now. Inside _OnConnectionStatusChanged no status is emitted here, because that method
    // emits its own report at the end.
    if (!m_setUpStatusText.isEmpty() && m_status->statusText != m_setUpStatusText) {
        m_status->statusText = m_setUpStatusText;
        if (!m_inStatusReport)
            _EmitStatus();
    }
    _EmitMachineConnected();
}

// ---- start-up, connection and clean-up

void SonarDataMachine::_StartUp() {
    // Runs on the machine thread while the constructor waits. The graph comes first, since the
    // link is given its parser and the trunk is given the link; the signals are connected after
    // both exist.
    Log().info("[start] SonarDataMachine::_StartUp");
    {
        // The graph is built outside the lock and just the pointer is assigned under it, so the
        // image getters do not wait for the whole construction.
        std::unique_ptr<Builder> built = CreateSonarBuilder(m_sonarInfo->GetIdNumber(), m_sonarInfo->GetPrivilege());
        const std::lock_guard<std::mutex> lock(m_graphLock);
        m_builder = std::move(built);
    }
    if (m_builder) {
        m_builder->CreateNodes();
        m_builder->ConnectNodes();
    } else {
        Log().error("SonarDataMachine::_StartUp: no graph builder; commands wait for one");
    }
    // The boat position and nadir depth branches go to the head with privilege 0. The builder gets
    // a plain pointer; ownership stays in the member, which _Cleanup resets after the builder.
    if (m_builder && m_sonarInfo->GetPrivilege() == 0 && m_branchProvider) {
        if (std::unique_ptr<BoatPositionBranch> boat = m_branchProvider->GetBoatPositionBranch()) {
            m_builder->ConnectExternalBranch(boat.get());
            m_boatPositionBranch = std::move(boat);
        }
        if (std::unique_ptr<NadirDepthBranch> nadir = m_branchProvider->GetNadirDepthBranch()) {
            m_builder->ConnectExternalBranch(nadir.get());
            m_nadirDepthBranch = std::move(nadir);
        }
    }
    if (m_builder && ReadRotatorUdpOutput()) {
        m_rotatorOutputBranch = std::make_unique<RotatorDataOutputBranch>(ReadRotatorUdpOutputPort());
        m_builder->ConnectExternalBranch(m_rotatorOutputBranch.get());
    }
    SonarSetupData& record = m_stateManager->GetSonarSetup()->GetSetupData();
    // A starting value for the record: 1 for model kind 0, otherwise 0. _OnConnected checks the
    // mode again once the stored settings have been loaded.
    record.mode = m_sonarInfo->GetModelKind() == 0 ? 1 : 0;

    connect(m_stateManager.get(), &StateManager::SystemStateChanged, this, &SonarDataMachine::_OnSystemStateChanged);
    _RelayGraph();

    m_communication = std::make_unique<SonarCommunication>(nullptr, _Parser(), m_parameters.link);
    VexaReprogrammerHack::Intervals vexa;
    vexa.holdOffMs = m_parameters.vexaHoldOffMs;
    vexa.recoveryStepMs = m_parameters.vexaRecoveryStepMs;
    m_vexaChecker = std::make_unique<VexaReprogrammerHack>(this, vexa);
    SonarTrunk* trunk = m_builder ? dynamic_cast<SonarTrunk*>(m_builder->GetTrunk()) : nullptr;
    if (trunk)
        trunk->SetSonarCommunication(m_communication.get());
    m_commandService = std::make_unique<CommandService>(this);
    const QHostAddress listen(ReadSetting(QStringLiteral("CommandService"), QStringLiteral("listen_address"),
                                          QStringLiteral("127.0.0.1"))
                                  .toString());
    // A setting that does not parse as an address falls back to loopback, so a typing error does
    // not open the service to the network.
    if (listen.isNull()) {
        Log().error("CommandService listen_address is no address; listening on loopback");
        m_commandService->SetListenAddress(QHostAddress::LocalHost);
    } else {
        m_commandService->SetListenAddress(listen);
    }
    if (m_builder && m_builder->GetImagePresenter()) {
        CommandService* service = m_commandService.get();
        // The direct connection runs the lambda on the thread that emits the signal, where GetWC
        // takes m_graphLock. With the service as the context object, the connection ends when the
        // service is destroyed.
        connect(m_builder->GetImagePresenter(), &ImagePresenter::WCReady, service,
                [this, service] { service->SetWedgeData(WedgeImageOf(GetWC())); }, Qt::DirectConnection);
    }

    connect(m_communication.get(), &SonarCommunication::SendingCommand, this, &SonarDataMachine::SendingCommand);
    connect(m_communication.get(), &SonarCommunication::ReceivingCommandReply, this,
            &SonarDataMachine::ReceivingCommandReply);
    connect(m_communication.get(), &SonarCommunication::ConnectionStatusChanged, this,
            &SonarDataMachine::_OnConnectionStatusChanged);
    connect(m_communication.get(), &SonarCommunication::AsyncResult, this, &SonarDataMachine::_OnAsyncResult);
    // Queued, so the late reply is handled from the event loop and not in the middle of the link's
    // own work. The handler sends commands over that same link.
    connect(m_communication.get(), &SonarCommunication::LateReply, this, &SonarDataMachine::_OnLateReply,
            Qt::QueuedConnection);
    connect(m_communication.get(), &SonarCommunication::ValueOutsideLimits, this, &SonarDataMachine::_ReportOutsideLimits);
    if (m_builder && m_builder->GetTrunk() && m_builder->GetTrunk()->GetBeamGeometryNode())
        m_builder->GetTrunk()->GetBeamGeometryNode()->SetTransposeSnippets(
            ReadSonarKindFactorySetting(*m_sonarInfo, QStringLiteral("Advanced"), QStringLiteral("transpose_snippets"),
                                        false)
                .toBool());
    // The monitor sits in the graph; the queued connection moves its preset change to the machine
    // thread, where commands to the head are sent.
    if (trunk && trunk->GetRollChangeRateMonitor())
        connect(trunk->GetRollChangeRateMonitor(), &RollChangeRateMonitor::AutomaticGatePresetChange, this,
                &SonarDataMachine::SetAutoGatePreset, Qt::QueuedConnection);
    Log().info("[finish] SonarDataMachine::_StartUp");
    // Comes last, because the held calls may use the graph, the link and the services made above.
    ReleaseHeldCalls();
}

// Forwards the signals of the graph's nodes as signals of the machine and gives the state manager
// to the nodes that need it. Each node is optional: a graph from another builder may lack some,
// and those signals then simply do not come.
void SonarDataMachine::_RelayGraph() {
    if (!m_builder)
        return;
    if (ImagePresenter* presenter = m_builder->GetImagePresenter()) {
        connect(presenter, &ImagePresenter::WCReady, this, &DataMachine::WCReady);
        connect(presenter, &ImagePresenter::BathyReady, this, &DataMachine::BathyReady);
        connect(presenter, &ImagePresenter::SSReady, this, &DataMachine::SSReady);
        connect(presenter, &ImagePresenter::SonarStatusChanged, this, &SonarDataMachine::SonarStatusChanged);
        // The setup the presenter displayed with is kept in the state, on the machine thread.
        connect(presenter, &ImagePresenter::DisplaySetupChanged, this,
                [this](std::shared_ptr<ISonarSetup> setup, uint64_t hint) {
                    m_stateManager->SetDisplaySetup(setup);
                    emit DisplaySetupChanged(setup, SonarSetupHint::EnumType(hint));
                });
        // The state manager belongs to the machine thread: the presenter's state reaches it there.
        connect(presenter, &ImagePresenter::SystemStateChanged, this,
                [this](std::shared_ptr<SystemState> state, uint64_t hint) {
                    if (!state)
                        return;
                    const uint32_t low = uint32_t(hint & 0xFFFFFFFFu);
                    const uint32_t high = uint32_t(hint >> 32);
                    // The 64-bit hint is tested in two halves. A hint of 0x0080000000000000 has
                    // 0x800000 in the upper half and nothing in the lower one, so it corrects the
                    // pulse from the adapted range and emits nothing here.
                    if (low & 0x80000u) {
                        // Stored silently: what listeners get is the presenter's own state object,
                        // emitted on the next step.
                        m_stateManager->SetTotalRangeSilently(state->GetTotalRange());
                        emit SystemStateChanged(state, hint);
                    }
                    if (high & 0x800000u)
                        _CorrectTXSettingsFromRange(state->GetAdaptTxRange());
                    if ((low & 0x24000000u) || (high & 4u))
                        emit SystemStateChanged(state, hint);
                });
    }
    if (MotionProcessPresenter* motion = m_builder->GetMotionProcessPresenter())
        connect(motion, &MotionProcessPresenter::MotionDetectImageReady, this, &DataMachine::MotionDetectImageReady);
    if (TimeTraceProducer* trace = m_builder->GetTimeTraceProducer())
        connect(trace, &TimeTraceProducer::TimeTraceReady, this, &DataMachine::TimeTraceReady);
    if (LeakageDetectionNode* leakage = m_builder->GetLeakageDetectionNode())
        connect(leakage, &LeakageDetectionNode::HeatMapReady, this, &DataMachine::HeatMapReady);
    // The 7k nodes belong to SonarBuilder, so a graph of another kind skips this part. Both nodes
    // borrow the state manager.
    if (auto* live = dynamic_cast<SonarBuilder*>(m_builder.get())) {
        if (S7kServerNode* server = live->GetS7kServerNode()) {
            server->SetStateManager(m_stateManager.get());
            connect(server, &S7kServerNode::Send_Message, this, &SonarDataMachine::SendS7kMessage);
        }
        if (S7KStatusNode* status = live->GetS7KStatusNode())
            status->SetStateManager(m_stateManager.get());
    }
    if (auto* recorder = _Recorder()) {
        recorder->SetSonarName(m_sonarInfo->GetSonarId());
        connect(recorder, &ImageRecorder::RecordingStarted, this, &SonarDataMachine::RecordingStarted);
        connect(recorder, &ImageRecorder::RecordingStopped, this, &SonarDataMachine::RecordingStopped);
        connect(recorder, &ImageRecorder::SessionInfoChanged, this, &SonarDataMachine::SessionInfoChanged);
        connect(recorder, &ImageRecorder::RecordingError, this, &SonarDataMachine::_OnRecordingError);
    }
}

// Starts the connection and returns; the outcome arrives in _OnConnectionStatusChanged.
void SonarDataMachine::ConnectToHost() {
    QUEUED("ConnectToHost");
    _Guarded("ConnectToHost", [&] {
        Log().info("SonarDataMachine::ConnectToHost");
        // The state manager and the value limits are handed over before the connection is opened,
        // so they are in place for the first reply.
        m_communication->SetStateManager(GetSonarStateManager());
        m_communication->SetValueLimits(GetHeadValueLimits(m_sonarInfo->GetPartNumber()));
        m_communication->ConnectToHost(m_sonarInfo->GetIpAddress());
        // A fall-back for the head log: if the link has delivered none when this fires, it is
        // fetched by FTP. The timer is a child of the machine, so _Cleanup can find and delete it
        // while it is still pending.
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            timer->deleteLater();
            _OnHeadLogTimer();
        });
        timer->start(m_parameters.headLogDelayMs);
    });
}

// Goes on with a head whose firmware check failed. In that case the connection report only fetches
// the logs and leaves the set-up undone; this call sets the flag and runs the set-up.
void SonarDataMachine::FinishConnection() {
    Log().info("SonarDataMachine::FinishConnection");
    QUEUED("FinishConnection");
    _Guarded("FinishConnection", [&] {
        m_status->finishAnyway = true;
        // Makes the new flag visible to GetConnectionStatus before the set-up, which talks to the
        // head, begins.
        _KeepReportedStatus();
        _OnConnected();
    });
}

namespace {
// A copy of the part of a status report that it holds; a part it lacks leaves ours.
template <typename T>
void CopyIfPresent(std::unique_ptr<T>& to, const T* from) {
    if (from)
        to = std::make_unique<T>(*from);
}
}  // namespace

// Merges the link's report into m_status and acts on the event of the control socket. A connect
// leads to the set-up, an error or a disconnect prepares the renewal. The report is also amended
// on the way, with firmware checks and status text, and passed on at the end.
void SonarDataMachine::_OnConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status) {
    if (!status)
        return;
    Log().info("SonarDataMachine::_OnConnectionStatusChanged");
    const auto line = [](const char* name, const SocketState& s, bool event) {
        if (event)
            Log().info("%s%d : %s: %d", name, s.state, s.errorText.toLocal8Bit().constData(), s.event);
        else
            Log().info("%s%d : %s", name, s.state, s.errorText.toLocal8Bit().constData());
    };
    line("control: ", status->control, true);
    line("watercol: ", status->waterColumn, false);
    line("snippet: ", status->snippets, false);
    line("bathy: ", status->bathymetry, false);
    line("sidescan: ", status->sidescan, false);
    Log().info("%s", status->statusText.toLocal8Bit().constData());

    m_status->control = status->control;
    m_status->waterColumn = status->waterColumn;
    m_status->snippets = status->snippets;
    m_status->bathymetry = status->bathymetry;
    m_status->sidescan = status->sidescan;
    m_status->statusText = status->statusText;
    // Once set, the flag stays, so a user who accepted the firmware is not held up by the check
    // after a renewed link.
    m_status->finishAnyway = m_status->finishAnyway || status->finishAnyway;
    CopyIfPresent(m_status->sonarLog, status->sonarLog.get());
    // A new connection's report gets its firmware checks first.
    if (status->control.event == SocketState::Connected)
        _FillFirmWare(status);
    CopyIfPresent(m_status->dspFirmware, status->dspFirmware.get());
    CopyIfPresent(m_status->fpgaFirmware, status->fpgaFirmware.get());

    if (status->control.event == SocketState::Connected) {
        // "Connected" is said once the set-up is complete.
        m_setUpStatusText = status->statusText;
        // While this is set, _CompleteSetUp updates m_status without emitting it; the report at
        // the end of this method carries the change.
        m_inStatusReport = true;
        const QString reported = m_communication->GetWelcomePartNumber();
        // The models are compared when the head named its part number in the welcome; an empty one
        // passes. On a mismatch the machine counts as not initialised, and ChangeTxSettings sends
        // no pulse.
        if (!reported.isEmpty() && !SameSonarModel(reported, m_sonarInfo->GetPartNumber())) {
            // No setting of the record's model goes to a head of another one.
            Log().warn("Head at %s reports part number %s, not %s: no settings sent",
                       m_sonarInfo->GetIpAddress().toLocal8Bit().constData(), reported.toLocal8Bit().constData(),
                       m_sonarInfo->GetPartNumber().toLocal8Bit().constData());
            m_initialised = false;
            emit HeadReportsOtherModel(reported, m_communication->GetWelcomeSerial());
        } else if (status->FirmwareCompatible())
            _OnConnected();
        else
            RetrieveLogs(false);
        m_inStatusReport = false;
        // The set-up above did not finish, so listeners read that it is still going on.
        // _CompleteSetUp restores the saved text later.
        if (m_setUpOwed.load() || m_setUpResend)
            m_status->statusText = QString::fromLatin1(kSettingUpText);
        status->statusText = m_status->statusText;
    } else if (status->control.event == SocketState::SocketError ||
               status->control.event == SocketState::Disconnected) {
        // The link is renewed: what waited for the head goes out with the renewal's set-up. A
        // set-up the head left unanswered until the link was lost (past the late-reply limit)
        // counts as a rejected connection: the next attempt waits longer.
        const bool setUpUnanswered = m_setUpOwed.load() || m_setUpResend;
        // Cleared after both flags were read into setUpUnanswered; clearing them earlier would
        // lose the reason to reject the link below.
        m_setUpResend = false;
        m_setUpOwed = false;
        // Counts as a renewal when a set-up has run before or when changes are waiting.
        // _CompleteSetUp uses this to name the carried-over changes.
        m_renewal = m_firstSetUpDone || !m_kept.empty();
        if (setUpUnanswered) {
            m_initialised = false;
            _RejectLinkLater(QStringLiteral("no answer to the set-up within the late-reply limit"));
        }
    }
    if (status->control.event == SocketState::Disconnected) {
        m_initialised = false;
        ClearSideScan();
        _StopPassivePoll();
        // Has to come before StopRecording, since it asks whether a recording is running. After
        // the stop the answer would be no, and the interrupted recording would not be resumed.
        _BuildReconnectAction();
        StopRecording();
    }
    _KeepReportedStatus();
    emit ConnectionStatusChanged(status);
}

bool SonarDataMachine::_IsRecording() const {
    auto* recorder = _Recorder();
    return recorder && recorder->IsRecording();
}

// Prepares what the next renewal carries out: resuming the recording, with its 7k part if there
// was one, and starting the grid generation again. With neither in progress the action does
// nothing but can still be called.
void SonarDataMachine::_BuildReconnectAction() {
    const bool recording = _IsRecording() && m_lastRecordingInfo;
    std::shared_ptr<GridGeneratorParams> grid;
    if (m_gridGeneratorBranch && m_gridParams)
        grid = std::make_shared<GridGeneratorParams>(*m_gridParams);
    if (!recording && !grid) {
        m_reconnectAction = [](SonarDataMachine*) {};
        return;
    }
    // The interrupted recording goes on under a new session name with its own texts and profile.
    std::shared_ptr<RecordingInfo> info;
    if (recording)
        info = std::make_shared<RecordingInfo>(*m_lastRecordingInfo);
    // The action holds copies of the recording information, prefix and grid parameters, so later
    // changes to the members do not reach it.
    const std::string prefix = m_lastS7kPrefix;
    m_reconnectAction = [info, prefix, grid](SonarDataMachine* machine) {
        if (info) {
            RecordingInfo resumed(*info);
            resumed.sessionName = RecordingInfo::MakeSessionName(QDateTime::currentDateTime());
            machine->StartRecording(resumed);
            if (!prefix.empty())
                machine->StartS7kRecording(resumed, prefix);
        }
        if (grid)
            machine->StartGridGeneration(*grid);
    };
}

// Passive either by the connection record or by the flag in the system state; one of them is
// enough.
bool SonarDataMachine::_PassiveMode() const {
    return m_sonarInfo->IsPassiveConnection() || m_stateManager->GetSystemState()->GetUsePassiveConnection();
}

// Sets a freshly connected head up. The first time, it loads the stored settings, sends them (or
// reads the head's, when passive), applies the state to the graph and finishes in _CompleteSetUp.
// Later connections branch off to _Reconnected.
void SonarDataMachine::_OnConnected() {
    // A new link starts a new byte stream, so what the decoder still holds of the old one is
    // thrown away.
    if (SonarDataParser* parser = _Parser())
        parser->ResetDecoder();
    // Once the first set-up has run its one-time part, every later connection is a renewal.
    if (m_firstSetUpDone) {
        _Reconnected();
        return;
    }
    Log().info("SonarDataMachine::_OnConnected  First init of sonar");
    SonarStateManager* manager = GetSonarStateManager();
    manager->LoadSonarSettings(*m_sonarInfo);
    std::shared_ptr<ISonarSetup> setup = manager->GetSonarSetup();
    SonarSetupData& record = setup->GetSetupData();
    // Opens a grouped update of the setup. Each way out of this method below has to close it with
    // EndSetupUpdate.
    manager->BeginSetupUpdate();
    // Model kind 1 runs without the bathymetry stream and in mode 0. The other kinds get the
    // stream, and a stored mode of 0 is raised to 1.
    if (m_sonarInfo->GetModelKind() == 1) {
        _EnableBathyStream(false);
        record.mode = 0;
    } else {
        if (record.mode == 0)
            record.mode = 1;
        _EnableBathyStream(true);
    }
    // A head whose privilege is not 0 does not keep trigger modes up to 3: a stored 0 becomes 4,
    // while a stored 5 stays. _ApplyPredefined applies the same rule to presets.
    if (m_sonarInfo->GetPrivilege() != 0 && record.trigger_mode <= 3)
        record.trigger_mode = 4;
    const bool passive = _PassiveMode();
    // Taken before the first command of the set-up, as it is the count that _SetUpCut and
    // _CompleteSetUp compare with.
    m_setUpEntry = m_communication->UnansweredCount();
    bool answered;
    if (passive) {
        // Passive by the request alone: what is read from the head is not saved over the store.
        manager->KeepStoredSettings(!manager->GetSystemState()->GetUsePassiveConnection());
        // Set after the line above has read the former value; the other way round,
        // KeepStoredSettings would be given false each time. _Reconnected later looks at this flag
        // alone.
        manager->GetSystemState()->SetUsePassiveConnection(true);
        answered = _ReadSetupFromSonar(record, setup, true);
    } else {
        manager->KeepStoredSettings(false);
        answered = _ApplySetupToSonar(record, setup, true);
        if (answered && _SonarType().GetFlag())
            m_skipBandwidthCache = true;
    }
    // Tested before "answered", because an owed reply makes the set-up look unanswered as well.
    // That case is to be sent again, while a head that gave no valid reply is rejected.
    if (_SetUpCut()) {
        manager->EndSetupUpdate();
        return;
    }
    if (!answered) {
        manager->EndSetupUpdate();
        _RejectConnection();
        return;
    }
    manager->SetMachineState(3);
    if (record.toggle_auto_bandwidth)
        _CorrectTXSettingsFromRange(manager->GetStopRange());
    manager->EndSetupUpdate();
    _ApplySystemState(record);
    if (passive)
        _StartPassivePoll();
    RetrieveLogs(false);
    m_initialised = true;
    // Only an initialised machine sends a pulse: the range's, when nothing else adapts it.
    _FollowRangeWithPulse();
    // Set near the end, so an attempt that was cut or rejected goes through the whole first set-up
    // again.
    m_firstSetUpDone = true;
    _CompleteSetUp();
}

// True when a set-up is running, has lost a reply and the link is stalled. A lost reply without a
// stall does not cut the set-up: it runs on, and _CompleteSetUp notices the changed count.
bool SonarDataMachine::_SetUpCut() {
    if (m_setUpEntry < 0 || m_communication->UnansweredCount() == m_setUpEntry || !m_communication->IsStalled())
        return false;
    // Cut by a reply the head owes: sent again whole once it answers; renewed (and said so) when it
    // does not answer within the late-reply limit.
    m_setUpEntry = -1;
    m_setUpResend = true;
    m_setUpOwed = true;
    Log().info("The head's set-up waits for a reply the head owes: it is sent again once the head answers");
    return true;
}

void SonarDataMachine::_RejectConnection() {
    Log().error("Head %s took the connection but gave no valid reply to the initial exchange: not connected",
                m_sonarInfo->GetIpAddress().toLocal8Bit().constData());
    m_initialised = false;
    m_setUpEntry = -1;
    _RejectLinkLater(QStringLiteral("no valid reply to the initial exchange"));
}

// Queues the rejection and watches the link through a QPointer, as _Cleanup may destroy the link
// before the queued call runs.
void SonarDataMachine::_RejectLinkLater(const QString& why) {
    // Dropped once this connection report has been handled.
    QPointer<SonarCommunication> link(m_communication.get());
    QMetaObject::invokeMethod(
        this,
        [link, why] {
            if (link)
                link->RejectConnection(why);
        },
        Qt::QueuedConnection);
}

// weak_from_this gives an empty pointer where shared_from_this would throw. The signal is sent in
// that case too, so a receiver can get a null machine.
void SonarDataMachine::_EmitMachineConnected() {
    std::shared_ptr<SonarDataMachine> self = weak_from_this().lock();
    if (!self)
        Log().error("SonarDataMachine is not owned by a shared pointer");
    emit MachineConnected(self);
}

// Brings a head back to the settings held in memory. Unlike the first set-up it loads nothing from
// the store and does not apply the system state to the graph again, as the graph has lived on
// through the drop.
void SonarDataMachine::_Reconnected() {
    Log().info("SonarDataMachine::_Reconnected  Reconnection - applying last sonar settings");
    SonarStateManager* manager = GetSonarStateManager();
    std::shared_ptr<ISonarSetup> setup = manager->GetSonarSetup();
    const bool passive = manager->GetSystemState()->GetUsePassiveConnection();
    m_setUpEntry = m_communication->UnansweredCount();
    const bool answered = passive ? _ReadSetupFromSonar(setup->GetSetupData(), setup, true)
                                  : _ApplySetupToSonar(setup->GetSetupData(), setup, true);
    if (_SetUpCut())
        return;
    if (!answered) {
        _RejectConnection();
        return;
    }
    // A restarted head comes up silent: it gets back the pinging it had before the drop. A passive
    // connection only switches pinging back on, never off under another controller.
    if (!passive || manager->IsPlaying())
        m_communication->SetPower(manager->IsPlaying());
    if (_SetUpCut())
        return;
    manager->BeginSetupUpdate();
    manager->EndSetupUpdate();
    manager->SetVexaDisplayAngle(manager->GetVexaDisplayAngle());
    if (passive)
        _StartPassivePoll();
    // Initialised before the action runs: a recording resumed by it needs a connected head.
    m_initialised = true;
    if (m_reconnectTarget) {
        // The action is moved out and the member replaced before it runs. It is thus carried out
        // once, and what it may store in the member is not overwritten afterwards.
        BranchFactory action = std::move(m_reconnectAction);
        m_reconnectAction = [](SonarDataMachine*) {};
        if (action)
            action(m_reconnectTarget);
    }
    RetrieveLogs(false);
    _CompleteSetUp();
}

// Turns data streams on and off as the 7k settings ask. The four values are compared as switches,
// so a change from 2 to 3 counts as no change, while 0 to 1 does.
void SonarDataMachine::_OnSystemStateChanged(std::shared_ptr<SystemState> state, uint64_t hint) {
    if (!(hint & 0x20000000u) || !state)
        return;
    const S7kSettings s7k = state->GetS7kSettings();
    bool changed = false;
    for (int i = 0; i < 4; ++i)
        changed = changed || (s7k.values[i] != 0) != (m_lastS7kSettings.values[i] != 0);
    if (!changed)
        return;
    // Bathymetry is switched on here but not off when its value drops to 0.
    if (s7k.values[0])
        _EnableBathyStream(true);
    // Water column data stays on while the display still needs it, even if the 7k side no longer
    // does.
    if (s7k.values[1])
        _EnableWaterColumnStream(true);
    else if (!m_stateManager->GetDisplayWaterColumn())
        _EnableWaterColumnStream(false);
    // The streaming mode guards the other two streams. Sidescan goes off unless the mode is 0, 1
    // or 3, snippets unless it is 3. In mode 4, for example, a sidescan value going from 1 to 0
    // stops the sidescan stream.
    const int mode = m_stateManager->GetStreamingMode();
    if (s7k.values[2])
        _EnableSideScanStream(true);
    else if (mode != 0 && mode != 1 && mode != 3)
        _EnableSideScanStream(false);
    if (s7k.values[3])
        _EnableSnippetStream(true);
    else if (mode != 3)
        _EnableSnippetStream(false);
    m_lastS7kSettings = s7k;
}

// Works without a link as well, and saves the head's settings in either case.
void SonarDataMachine::_DisconnectFromHost() {
    _StopPassivePoll();
    if (m_communication)
        m_communication->DisconnectFromHost();
    m_stateManager->SetPlaying(false);
    GetSonarStateManager()->SaveSonarSettings(m_sonarInfo->GetSonarId());
}

// Runs a closing slot on the machine thread and waits for it. The slot is given twice, as a
// pointer for the direct call and as text for the queued one; both must name the same method. On
// the machine thread itself, or once that thread has ended, the blocking call would wait for ever,
// so the slot is called directly.
void SonarDataMachine::_CloseOnMachineThread(void (SonarDataMachine::*slot)(), const char* name) {
    // Raised from the caller's thread before the blocking call, since the machine thread may at
    // that moment be waiting for the head.
    if (m_communication)
        m_communication->SetClosing(true);
    // A call after Cleanup finds the thread ended: nothing is left to do there.
    if (QThread::currentThread() == thread() || !thread()->isRunning())
        (this->*slot)();
    else
        QMetaObject::invokeMethod(this, name, Qt::BlockingQueuedConnection);
}

void SonarDataMachine::Cleanup() {
    _CloseOnMachineThread(&SonarDataMachine::_Cleanup, "_Cleanup");
    StopThread();
}

// Stops pinging, the link and the graph's threads but leaves the objects in place, so getters keep
// working and Cleanup is still to come.
void SonarDataMachine::StopDataFlow() { _CloseOnMachineThread(&SonarDataMachine::_StopDataFlow, "_StopDataFlow"); }

void SonarDataMachine::_StopDataFlow() {
    if (!m_builder)
        return;
    if (m_communication) {
        StopPlaying();
        _DisconnectFromHost();
    }
    m_builder->Stop();
}

// Takes the machine apart in order of use: pinging stops while the link still exists, the link is
// closed, the recorder shuts down before the graph stops, and then the objects go. A second call
// finds the three main members null and returns.
void SonarDataMachine::_Cleanup() {
    if (!m_builder && !m_communication && !m_commandService)
        return;
    if (m_communication)
        StopPlaying();
    // Every timer of the machine goes on this thread, not with the machine: the tilt follow, the
    // passive poll and pending one-shot timers (the head-log delay).
    for (QTimer* timer : findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
        delete timer;
    // The loop has already deleted these two timers. Clearing the pointers keeps
    // _DisconnectFromHost, which calls _StopPassivePoll, from deleting one of them a second time.
    m_tiltFollowTimer = nullptr;
    m_passivePollTimer = nullptr;
    if (m_headLogReply)
        m_headLogReply->abort();
    _DisconnectFromHost();
    if (m_commandService)
        m_commandService->PurgeModemBuffers();
    if (m_builder) {
        if (auto* recorder = _Recorder())
            recorder->Shutdown();
        m_builder->Stop();
    }
    m_vexaChecker.reset();
    m_communication.reset();
    m_externalNodes.clear();
    {
        // The recording queries of other threads hold this while they use the graph's recorder.
        const std::lock_guard<std::mutex> lock(m_graphLock);
        m_builder.reset();
    }
    // The builder was given these branches as plain pointers, so they are destroyed after it.
    m_gridGeneratorBranch.reset();
    m_boatPositionBranch.reset();
    m_rotatorOutputBranch.reset();
    m_nadirDepthBranch.reset();
    m_commandService.reset();
}

// ---- firmware and head log

void SonarDataMachine::_FillFirmWare(const std::shared_ptr<ConnectionStatus>& status) {
    // Adds the expected and the actual versions to the report. The expected ones come from the
    // settings of the head's kind, with the constants above as defaults. The actual ones come from
    // the head or, when it named none, from the last known value, which is also written back into
    // the state.
    Log().info("SonarDataMachine::_FillFirmWare");
    const QString expectedFw = ReadSonarKindFactorySetting(*m_sonarInfo, QStringLiteral("Firmware"),
                                                           QStringLiteral("expected_version"),
                                                           QString::fromLatin1(kExpectedFirmwareDefault))
                                   .toString();
    const QString expectedFpga = ReadSonarKindFactorySetting(*m_sonarInfo, QStringLiteral("Firmware"),
                                                             QStringLiteral("expected_fpga"),
                                                             QString::fromLatin1(kExpectedFpgaDefault))
                                     .toString();
    SonarStateManager* manager = GetSonarStateManager();
    SonarSetupData& record = manager->GetSonarSetup()->GetSetupData();
    QString actualFw = QString::fromStdString(GetDspVersion(record));
    if (!actualFw.isEmpty()) {
        // Remembered for the next connection: if the head then sends no version, this one takes
        // its place.
        m_firmwareDsp = actualFw;
    } else {
        Log().info("Sonar hasn't replied with a welcome message!");
        const QString backup = m_firmwareDsp;
        if (backup.isEmpty())
            Log().info("Backup version is empty as well!!!");
        Log().info("Backup version used: %s", backup.toLocal8Bit().constData());
        SetDspVersion(record, backup.toStdString());
        actualFw = QString::fromStdString(GetDspVersion(record));
    }
    QString actualFpga = manager->GetFirmwareVersion();
    if (!actualFpga.isEmpty()) {
        m_firmwareFpga = actualFpga;
    } else {
        actualFpga = m_firmwareFpga;
        manager->SetFirmwareVersion(actualFpga);
    }
    status->dspFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{expectedFw, actualFw});
    status->fpgaFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{expectedFpga, actualFpga});
    Log().info("Expected FW: %s, Actual FW: %s", expectedFw.toLocal8Bit().constData(),
               actualFw.toLocal8Bit().constData());
    Log().info(status->FirmwareCompatible() ? "Firmware Ok" : "I don't like this, update needed");
}

void SonarDataMachine::RetrieveLogs() { RetrieveLogs(true); }

// Starts a new log request and marks it pending. On a connected head two commands are sent and
// their answers arrive in _OnAsyncResult; otherwise the log is fetched by FTP.
void SonarDataMachine::RetrieveLogs(bool requestedByUser) {
    QUEUED("RetrieveLogs", Q_ARG(bool, requestedByUser));
    _Guarded("RetrieveLogs", [&] {
        if (!m_status->sonarLog)
            m_status->sonarLog = std::make_unique<SonarLogReport>();
        SonarLogReport& log = *m_status->sonarLog;
        // The old text is cleared because the answers are appended piece by piece.
        log.text.clear();
        log.info.clear();
        log.failed = false;
        log.pending = true;
        log.requestedByUser = requestedByUser;
        if (m_status->control.state == SocketState::Connected && m_communication) {
            m_communication->SendCommandAsync(QStringLiteral("bit_log"));
            m_communication->SendCommandAsync(QStringLiteral("info"));
        } else {
            _FetchHeadLogByFtp();
        }
    });
}

// Sorts an answer by its first word and strips that word: "bit_log" is 7 characters and "info" 4,
// so "info abc" adds " abc" to the info text. Answers to other commands are ignored.
void SonarDataMachine::_OnAsyncResult(QString result) {
    if (!m_status->sonarLog)
        m_status->sonarLog = std::make_unique<SonarLogReport>();
    SonarLogReport& log = *m_status->sonarLog;
    if (result.startsWith(QLatin1String("bit_log")))
        log.text += result.mid(7);
    else if (result.startsWith(QLatin1String("info")))
        log.info += result.mid(4);
    else
        return;
    // The first answer already ends the pending state, and with it the need for the FTP fetch that
    // _OnHeadLogTimer would start.
    log.pending = false;
    _EmitStatus();
}

void SonarDataMachine::_EmitStatus() { emit ConnectionStatusChanged(_KeepReportedStatus()); }

// Listeners get a clone, because the machine thread goes on changing m_status. The lock covers the
// swap of the pointer; a replaced report lives on as long as someone holds it.
std::shared_ptr<ConnectionStatus> SonarDataMachine::_KeepReportedStatus() {
    std::shared_ptr<ConnectionStatus> report = m_status->Clone();
    std::lock_guard<std::mutex> lock(m_reportedStatusLock);
    m_reportedStatus = report;
    return report;
}

// Can be called from other threads. Before the first report it returns a default status, so the
// result is not null.
std::shared_ptr<ConnectionStatus> SonarDataMachine::GetConnectionStatus() const {
    std::lock_guard<std::mutex> lock(m_reportedStatusLock);
    return m_reportedStatus ? m_reportedStatus : std::make_shared<ConnectionStatus>();
}

void SonarDataMachine::_OnHeadLogTimer() {
    if (!m_status->sonarLog || m_status->sonarLog->pending)
        _FetchHeadLogByFtp();
}

void SonarDataMachine::_FetchHeadLogByFtp() {
    if (!m_status->sonarLog)
        m_status->sonarLog = std::make_unique<SonarLogReport>();
    // Two marks cover one download: m_headLogPasswordReading from here until the password arrives,
    // m_headLogReply from then on. With just the second, a request made while the store is being
    // read would start another download.
    if (m_headLogReply || m_headLogPasswordReading) {
        Log().info("Head log download already running");
        return;
    }
    // The credential store may not answer for long: it is asked off this thread, and the
    // download starts here once it has answered.
    m_headLogPasswordReading = true;
    ReadSecretOffThread(HeadLogPasswordKey(), this, [this](std::optional<QString> password) {
        m_headLogPasswordReading = false;
        _FetchHeadLogWithPassword(password);
    });
}

// Runs on once the credential store has answered. Each way out either starts the download or puts
// a failure text into the log report and emits the status, so the report does not stay pending.
void SonarDataMachine::_FetchHeadLogWithPassword(const std::optional<QString>& password) {
    const auto fail = [this](const QString& text) {
        m_status->sonarLog->text = text;
        m_status->sonarLog->failed = true;
        m_status->sonarLog->pending = false;
        _EmitStatus();
    };
    if (!password || password->isEmpty()) {
        Log().error("Head log by FTP not tried: no head account password in the credential store");
        fail(QStringLiteral("Head log by FTP not tried: no password for the head account is stored"));
        return;
    }
    QUrl url;
    url.setScheme(QStringLiteral("ftp"));
    url.setHost(m_sonarInfo->GetIpAddress());
    url.setUserName(QString::fromLatin1(kHeadLogUser));
    url.setPath(QString::fromLatin1(kHeadLogPath));
    if (!url.isValid() || url.host().isEmpty()) {
        fail(QStringLiteral("Head log by FTP not tried: the head has no valid address"));
        return;
    }
    // One manager per download, released with its reply: an aborted FTP session leaves the
    // manager's connection cache unusable.
    QNetworkAccessManager* network = new QNetworkAccessManager(this);
    // The password is given once, on request; the URL and the log never carry it.
    auto authenticated = std::make_shared<bool>(false);
    // Copied for the lambda below, which is called after this method has returned.
    const QString secret = *password;
    connect(network, &QNetworkAccessManager::authenticationRequired, this,
            [authenticated, secret](QNetworkReply* reply, QAuthenticator* auth) {
                if (*authenticated) {
                    // Refused once: no second try. Not aborted inside the request itself.
                    QMetaObject::invokeMethod(reply, "abort", Qt::QueuedConnection);
                    return;
                }
                *authenticated = true;
                auth->setUser(QString::fromLatin1(kHeadLogUser));
                auth->setPassword(secret);
            });
    QNetworkReply* reply = network->get(QNetworkRequest(url));
    m_headLogReply = reply;
    auto* timer = new QTimer(reply);  // goes with the reply
    timer->setSingleShot(true);
    // An abort makes the reply report an error and finish, so a time-out ends in the same handlers
    // as other failures.
    connect(timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    timer->start(m_parameters.ftpTimeoutMs);
    auto tooLarge = std::make_shared<bool>(false);
    // A failed reply can be reported by both errorOccurred and finished. The first text wins, and
    // the second call does nothing.
    auto reported = std::make_shared<bool>(false);
    const qint64 cap = m_parameters.headLogMaxBytes;
    const QString capText = QStringLiteral("Head log larger than the limit of %1 bytes; download aborted").arg(cap);
    const auto report = [fail, reported](const QString& text) {
        if (*reported)
            return;
        *reported = true;
        Log().error("Head log download failed: %s", text.toLocal8Bit().constData());
        fail(text);
    };
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, tooLarge, cap](qint64 received, qint64) {
        if (received > cap && !*tooLarge) {
            *tooLarge = true;
            // The mark is set before the abort, which can call the error handler at once. That
            // handler picks its text by the mark and would otherwise report a plain cancellation.
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::errorOccurred, this,
            [reply, tooLarge, capText, report](QNetworkReply::NetworkError) {
                report(*tooLarge ? capText : reply->errorString());
            });
    // Reached after success and failure alike. A plain error has been reported by the handler
    // above, so this one deals with the oversized log and the good one and then cleans up.
    connect(reply, &QNetworkReply::finished, this, [this, network, reply, timer, tooLarge, capText, report] {
        if (*tooLarge) {
            report(capText);
        } else if (reply->error() == QNetworkReply::NoError) {
            m_status->sonarLog->text = QString::fromLocal8Bit(reply->readAll());
            m_status->sonarLog->pending = false;
            _EmitStatus();
        }
        network->disconnect(this);
        // Deleted later and not at once, since this code runs inside a signal of the reply.
        reply->deleteLater();
        network->deleteLater();
        timer->stop();
        timer->deleteLater();
    });
}

// Sends the lines of a command file in the configuration folder to the head one after another.
// Runs of blanks are reduced to one, empty lines are skipped, and a missing file is logged without
// stopping the set-up.
void SonarDataMachine::_RunHeadCommandScript() {
    const QString name = QDir(GetConfigFolder()).filePath(QStringLiteral("osx_settings.ini"));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Log().error("Failed to open file %s", name.toLocal8Bit().constData());
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().simplified();
        if (!line.isEmpty())
            m_communication->SendCommand(line);
    }
}

// The remote text commands and SendCommand are in RemoteCommands.cpp.

// ---- head set-up and parameters

SonarTypeInfo SonarDataMachine::_SonarType() const { return GetSonarStateManager()->GetSectorLimits(); }

// True when the head's clock has to be left alone and its source could be read. It replaces just
// the source in timing; the other fields stay as the setup had them.
bool SonarDataMachine::_KeepsHeadTimeSource(TimingSource& timing) {
    if (!m_factoryKeepsHeadClock)
        return false;
    int held = timing.source;
    if (!m_communication->GetTimeSource(held))
        return false;
    timing.source = held;
    return true;
}

// Sends the whole setup to the head. Values travel through locals: the link takes them by
// reference and may change them to what the head accepted, and the local is then stored. The
// result covers the first exchange and the pulse. With stopWhenSilent a head that does not answer
// the first setting is sent nothing more.
bool SonarDataMachine::_ApplySetupToSonar(SonarSetupData& record, const std::shared_ptr<ISonarSetup>& setup,
                                          bool stopWhenSilent) {
    SonarStateManager* manager = GetSonarStateManager();
    SonarCommunication& link = *m_communication;
    SonarTypeInfo type;
    setup->GetSonarType(type);
    // Factory settings without stored ones keep the head's clock: its source is read before
    // "default" and sent again after it. Unread, no source is sent at all.
    TimingSource timing;
    setup->GetTimingSource(timing);
    const bool keepClock = m_factoryKeepsHeadClock;
    const bool heldRead = _KeepsHeadTimeSource(timing);
    link.SetDefault();
    int resample = type.GetPacketTypeCode(record.roll_compensation > 0);
    bool answered = link.SetResample(resample);
    if (!answered && stopWhenSilent)
        return false;
    record.resampling = resample;
    // "default" put the head back to its boot values: what it reset and the record shows is sent again.
    if (m_sonarInfo->GetModelKind() != 1) {
        int mix = record.amp_phase;
        if (link.SetMix(mix))
            record.amp_phase = mix;
        int group = record.group_size, colin = record.colin_limit, intensity = record.intensity_limit;
        if (link.SetStatThreshold(group, colin, intensity)) {
            record.group_size = group;
            record.colin_limit = colin;
            record.intensity_limit = intensity;
        }
    } else if (record.focus > 0.0f) {
        float focus = record.focus;
        if (link.SetFocus(focus))
            record.focus = focus;
    }
    double visible = setup->GetViewingSector();
    _SendOpeningAngle(setup->GetViewingSector(), setup->GetDirection(), record.roll_compensation > 0, type, visible);
    setup->SetViewingSector(visible);
    double direction = setup->GetDirection();
    link.SetDirection(direction);
    setup->SetDirection(direction);
    link.SetAutoGain(record.autogain);
    double gain = record.gain;
    // With automatic gain off the stored gain is sent; with it on, the head sets the gain and the
    // value is read from it.
    if (record.autogain == 0)
        link.SetGain(gain);
    else
        link.GetGain(gain);
    // The record holds whole numbers, so 12.7 is stored as 12. Frequency, bandwidth and sweep time
    // below are cut the same way.
    record.gain = int32_t(gain);
    if (m_sonarInfo->GetModelKind() == 1 && setup->GetGuiGateMode() != 0) {
        // A forward-looking head is set by range: a stored depth gating gives way to the range
        // window it stood for.
        const double start = setup->GetStartRange(), stop = setup->GetStopRange();
        // Both limits were read while the old gate mode was still set and are written back after
        // the change, so switching the mode does not alter the window.
        setup->SetGuiGateMode(0);
        setup->SetStartRange(start);
        setup->SetStopRange(stop);
    }
    // Set before the range is sent further down: mode 2 is the one in which _ReadRange asks for
    // four limits, matching the four that _SendRange sends.
    _SetGateMode(2);
    if (m_sonarInfo->GetModelKind() != 1) {
        ChangeOperation(record.mode);
        double tilt = setup->GetTiltAngle();
        link.SetGateTilt(tilt);
        setup->SetTiltAngle(float(tilt));
        // The split follows the tilt through the multiplier: with a multiplier of -1, a tilt of 10
        // gives a split direction of -10. It is computed after SetGateTilt, so it uses the tilt
        // the link handed back.
        record.sidescan_split_dir =
            float(manager->GetSystemState()->GetSideScanSplitDirectionMultiplier() * setup->GetTiltAngle());
        float splitDir = record.sidescan_split_dir, splitWidth = record.sidescan_split_width;
        link.SetSideScanSplit(splitDir, splitWidth);
        record.sidescan_split_dir = splitDir;
        record.sidescan_split_width = splitWidth;
    }
    int sidescanMode = record.sidescan_mode;
    link.SetSideScanMode(sidescanMode);
    record.sidescan_mode = sidescanMode;
    float sos = record.sound_velocity;
    link.SetSoundVelocity(sos);
    // A NaN is stored as -1, which unlike NaN compares equal to itself.
    record.sound_velocity = std::isnan(sos) ? -1.0f : sos;
    double frequency = record.frequency, bandwidth = record.bandwidth, sweep = record.sweep_time;
    int amplitude = record.pulse_amplitude;
    bool matched = record.toggle_matchfilter;
    // A reply with values beyond the limits still shows that the head answers, so it counts here.
    // "answered" stands last in the expression so that the pulse is sent even when an earlier
    // exchange failed.
    answered = (link.SetTx(frequency, bandwidth, amplitude, sweep, matched) || link.LastReplyBeyondLimits()) && answered;
    record.frequency = int32_t(frequency);
    record.bandwidth = int32_t(bandwidth);
    record.sweep_time = int32_t(sweep);
    record.pulse_amplitude = amplitude;
    record.toggle_matchfilter = matched;
    MsbSettings msb;
    setup->GetMsbSettings(msb);
    // The second band goes first, and the first band is sent when the second has a sweep time. A
    // sweep time of 0 means that two-band operation is off, which is also how _SwitchOffSecondBand
    // turns it off.
    link.SetMsb2(msb.set2.frequency, msb.set2.bandwidth, msb.set2.pulse_amplitude, msb.set2.sweep_time);
    if (msb.set2.sweep_time != 0.0f)
        link.SetMsb1(msb.set1.frequency, msb.set1.bandwidth, msb.set1.pulse_amplitude, msb.set1.sweep_time);
    setup->SetMsbSettings(msb);
    int preset = record.adaptive_gate;
    link.SetAutoGatePreset(preset);
    record.adaptive_gate = preset;
    int vertical = record.vertical_resolution, horizontal = record.horizontal_resolution;
    link.SetResolution(vertical, horizontal);
    record.vertical_resolution = vertical;
    record.horizontal_resolution = horizontal;
    // Uses the limits in the state manager, so it comes after the gate mode and the window have
    // been settled above.
    _ResendRange();
    // Trigger mode 0 is set by sending a ping rate; the other modes are sent as a trigger mode,
    // without a rate.
    if (record.trigger_mode == 0) {
        float rate = setup->GetPingRate();
        link.SetPingRate(rate);
    } else {
        unsigned mode = unsigned(record.trigger_mode);
        link.SetTriggerMode(mode);
    }
    TxSettings tx;
    setup->GetTxSettings(tx);
    link.SetTxBeamNumber(tx.beams);
    link.SetTxDirection(tx.direction);
    link.SetTxOpeningAngle(tx.opening);
    int apertureSize = record.aperture_size, apertureShading = record.aperture_shading;
    link.SetTxAperture(apertureSize, apertureShading);
    record.aperture_size = apertureSize;
    record.aperture_shading = apertureShading;
    double tpRange = record.tp_range;
    link.SetTpRange(tpRange);
    record.tp_range = tpRange;
    if (!keepClock || heldRead) {
        link.SetTimeSource(timing);
        setup->SetTimingSource(timing);
    }
    // The command file runs last, so its commands take effect on top of the settings sent above.
    if (type.IsType7())
        _RunHeadCommandScript();
    return answered;
}

// The passive counterpart of _ApplySetupToSonar: it asks the head for its values and fills the
// record with them. The result is formed the same way, from the first question and the pulse, and
// a silent head can end it after the first question.
bool SonarDataMachine::_ReadSetupFromSonar(SonarSetupData& record, const std::shared_ptr<ISonarSetup>& setup,
                                           bool stopWhenSilent) {
    SonarStateManager* manager = GetSonarStateManager();
    SonarCommunication& link = *m_communication;
    // The record is packed: its fields go through locals, never by reference.
    int testPoint = record.test_point, mix = record.amp_phase, preset = record.adaptive_gate;
    int sidescanMode = record.sidescan_mode;
    bool answered = link.GetTestPoint(testPoint);
    record.test_point = testPoint;
    if (!answered && stopWhenSilent)
        return false;
    link.GetMix(mix);
    link.GetAutoGatePreset(preset);
    link.GetSideScanMode(sidescanMode);
    record.amp_phase = mix;
    record.adaptive_gate = preset;
    record.sidescan_mode = sidescanMode;
    int group = record.group_size, colin = record.colin_limit, intensity = record.intensity_limit;
    link.GetStatThreshold(group, colin, intensity);
    record.group_size = group;
    record.colin_limit = colin;
    record.intensity_limit = intensity;
    float rate = setup->GetPingRate();
    link.GetPingRate(rate);
    setup->SetPingRate(rate);
    unsigned trigger = unsigned(record.trigger_mode);
    link.GetTriggerMode(trigger);
    record.trigger_mode = int32_t(trigger);
    float sos = record.sound_velocity;
    link.GetSoundVelocity(sos);
    record.sound_velocity = std::isnan(sos) ? -1.0f : sos;
    float focus = record.focus;
    link.GetFocus(focus);
    record.focus = focus;
    _ReadRange();
    int vertical = record.vertical_resolution, horizontal = record.horizontal_resolution;
    link.GetResolution(vertical, horizontal);
    // Not a pure read: if the head reports a pair of sample counts that do not go together, this
    // sends it a matching one.
    _FixResolution(vertical, horizontal);
    record.vertical_resolution = vertical;
    record.horizontal_resolution = horizontal;
    int mode = record.mode;
    link.GetMode(mode);
    record.mode = mode;
    double gain = record.gain;
    link.GetGain(gain);
    record.gain = int32_t(gain);
    double frequency = record.frequency, bandwidth = record.bandwidth, sweep = record.sweep_time;
    int amplitude = record.pulse_amplitude;
    bool matched = record.toggle_matchfilter;
    const bool txRead = link.GetTx(frequency, bandwidth, amplitude, sweep, matched);
    answered = (txRead || link.LastReplyBeyondLimits()) && answered;
    // A pulse outside the limits is not taken over; the record keeps its former pulse as a whole
    // and not a mixture of both.
    if (txRead && _TxWithinLimits(frequency, bandwidth, amplitude, sweep)) {
        record.frequency = int32_t(frequency);
        record.bandwidth = int32_t(bandwidth);
        record.sweep_time = int32_t(sweep);
        record.pulse_amplitude = amplitude;
        record.toggle_matchfilter = matched;
    }
    MsbSettings msb;
    setup->GetMsbSettings(msb);
    link.GetMsb(msb.set2.frequency, msb.set2.bandwidth, msb.set2.pulse_amplitude, msb.set2.sweep_time);
    setup->SetMsbSettings(msb);
    float splitDir = record.sidescan_split_dir, splitWidth = record.sidescan_split_width;
    link.GetSideScanSplit(splitDir, splitWidth);
    // For model kind 0 the split is worked out from the tilt just read and sent to the head,
    // replacing the direction read above.
    if (m_sonarInfo->GetModelKind() == 0) {
        double tilt = setup->GetTiltAngle();
        link.GetGateTilt(tilt);
        setup->SetTiltAngle(float(tilt));
        splitDir = float(manager->GetSystemState()->GetSideScanSplitDirectionMultiplier() * tilt);
        link.SetSideScanSplit(splitDir, splitWidth);
    }
    record.sidescan_split_dir = splitDir;
    record.sidescan_split_width = splitWidth;
    double opening = setup->GetViewingSector();
    double direction = setup->GetDirection();
    link.GetOpeningAngle(opening);
    link.GetDirection(direction);
    // The former code is needed below, because reading from the head overwrites it.
    const int before = record.resampling;
    int resampling = before;
    link.GetResample(resampling);
    record.resampling = resampling;
    // A head that reports something other than 1 gets roll compensation off in the record. With 1
    // and compensation on, the angle read includes a margin on both sides: 130 degrees with a
    // minimum angle of 5 leaves a visible sector of 120. The code is then set to 3 if it was above
    // 2 before, else to 2.
    if (record.resampling != 1) {
        record.roll_compensation = 0;
    } else if (record.roll_compensation > 0) {
        // Beyond 180 degrees the compensation is switched off in the record, and the angle is
        // stored as it was read.
        if (opening > 180.0) {
            record.roll_compensation = 0;
        } else {
            opening -= 2.0 * setup->GetMinAngle();
            record.resampling = before > 2 ? 3 : 2;
        }
    }
    setup->SetViewingSector(opening);
    setup->SetDirection(direction);
    if (m_sonarInfo->GetModelKind() == 1) {
        double ramp = record.vga_ramp, second = record.vga_second;
        link.GetVga(ramp, second);
        record.vga_ramp = ramp;
        record.vga_second = second;
    }
    int autogain = record.autogain;
    link.GetAutoGain(autogain);
    record.autogain = autogain;
    int beams = 0;
    float txDirection = 0, txOpening = 0;
    link.GetTxBeamNumber(beams);
    link.GetTxDirection(txDirection);
    link.GetTxOpeningAngle(txOpening);
    return answered;
}

// Which limits are read depends on the gate mode the head reports. Mode 2 asks for four values and
// stores the start depth and the stop range, mode 0 reads ranges, mode 1 depths; other modes leave
// the limits as they are.
void SonarDataMachine::_ReadRange() {
    SonarStateManager* manager = GetSonarStateManager();
    SonarCommunication& link = *m_communication;
    int gateMode = manager->GetSonarGateMode();
    link.GetGateMode(gateMode);
    manager->SetGateMode(gateMode);
    // A head that owes a reply is asked nothing more.
    if (link.IsStalled())
        return;
    if (gateMode == 2) {
        double startDepth = manager->GetStartDepth(), stopDepth = manager->GetStopDepth();
        double startRange = manager->GetStartRange(), stopRange = manager->GetStopRange();
        link.GetRange(startDepth, stopDepth, startRange, stopRange);
        manager->SetStartDepth(startDepth);
        manager->SetStopRange(stopRange);
    } else if (gateMode == 0) {
        double start = manager->GetStartRange(), stop = manager->GetStopRange();
        link.GetRange(start, stop);
        manager->SetStartRange(start);
        manager->SetStopRange(stop);
    } else if (gateMode == 1) {
        double start = manager->GetStartDepth(), stop = manager->GetStopDepth();
        link.GetRange(start, stop);
        manager->SetStartDepth(start);
        manager->SetStopDepth(stop);
    }
}

// Puts the stored state into effect by passing each value to the command a user would call, so
// that the graph and the services follow it. It runs inside one grouped update.
void SonarDataMachine::_ApplySystemState(SonarSetupData& record) {
    SonarStateManager* m = GetSonarStateManager();
    m->BeginSystemStateUpdate();
    m->SetVexaDisplayAngle(m->GetVexaDisplayAngle());
    SetBrightnessContrast(m->GetBrightness(), m->GetContrast());
    SetTVG(m->GetTVGDisplay(), m->GetTVGData(), m->GetTVGSpreading(), m->GetTVGAbsorption(), m->GetTVGGain());
    SetColorMap(m->GetColorMap());
    SetImageQuality(m->GetImageQuality());
    EnableSLS(m->IsSLSEnabled());
    SetSLSParameters(m->GetSLSParameters());
    const MotionParameters motion = m->GetMotionDetectionParameters();
    EnableMotionDetection(motion.enable_md);
    SetMotionDetectionParameters(motion);
    StartCommandService(true);
    SetLeakageDetectionPars(m->GetLeakageDetectionPars());
    SetMedianFilterMaskSize(m->GetMedianFilterMaskSize());
    SetGammaCorrection(m->GetGammaCorrection());
    SetSideScanLength(m->GetSideScanLength());
    ChangeFollowingBottom(m->GetFollowingBottom());
    SetDisplayWaterColumn(m->GetDisplayWaterColumn());
    SetStreamingMode(StreamingMode(m->GetStreamingMode()));
    SetDisplaySideScan(m->GetDisplaySideScan());
    RollCompensate(record.roll_compensation != 0);
    SetPitchStabilization(m->GetPitchStabilization());
    // The reverse of _TriggerModeForEdge: trigger mode 5 stands for edge 1 and mode 4 for edge 0.
    if (record.trigger_mode > 3)
        m->SetTriggerEdge(record.trigger_mode == 5 ? 1 : 0);
    ChangeVexaDisplayAngle(m->GetVexaDisplayAngle());
    ChangeVexaDisplayAllAngles(m->GetVexaDisplayAllAngles());
    // Runs the installed branch factories with the stored settings already applied. Empty entries
    // are skipped.
    if (m_branchFactories) {
        for (const BranchFactory& factory : *m_branchFactories)
            if (factory)
                factory(this);
    }
    S7kSettings s7k = m->GetS7kSettings();
    s7k.limit_7042 = record.tp_range < 0;
    m->SetS7kSettings(s7k);
    // Forgets what was last acted on before the update is closed, so _OnSystemStateChanged
    // compares the settings with a fresh object and not with those of an earlier set-up.
    m_lastS7kSettings = S7kSettings();
    m->EndSystemStateUpdate();
}

QTimer* SonarDataMachine::_StartRepeating(int ms, void (SonarDataMachine::*slot)()) {
    auto* timer = new QTimer(this);
    timer->setInterval(ms);
    connect(timer, &QTimer::timeout, this, slot);
    timer->start();
    return timer;
}

// Stops a running poll first, so a renewed connection does not end up with two timers.
void SonarDataMachine::_StartPassivePoll() {
    _StopPassivePoll();
    m_passivePollTimer = _StartRepeating(m_parameters.passivePollMs, &SonarDataMachine::_PollSonarSetup);
}

void SonarDataMachine::_StopPassivePoll() {
    delete m_passivePollTimer;
    m_passivePollTimer = nullptr;
}

// Reads from a passive head the values that another controller may have changed. After each
// question it checks for a stall and leaves, so a head that stops answering costs one waiting time
// and not six.
void SonarDataMachine::_PollSonarSetup() {
    if (!m_communication || m_communication->IsStalled())
        return;
    SonarStateManager* m = GetSonarStateManager();
    std::shared_ptr<ISonarSetup> setup = m->GetSonarSetup();
    SonarSetupData& record = setup->GetSetupData();
    SonarCommunication& link = *m_communication;
    // The poll waits no longer than the shortest reply wait and stops at its first time-out.
    link.SetReplyWaitLimit(m_parameters.link.link.minReplyWaitSecs);
    m->BeginSetupUpdate();
    // The steps are in a lambda so that an early return ends just the reading: the wait limit and
    // the open update behind it are restored on each path.
    const auto poll = [&] {
        _ReadRange();
        if (link.IsStalled())
            return;
        _ReadBackPingRate();
        if (link.IsStalled())
            return;
        double frequency = record.frequency, bandwidth = record.bandwidth, sweep = record.sweep_time;
        int amplitude = record.pulse_amplitude;
        bool matched = record.toggle_matchfilter;
        if (link.GetTx(frequency, bandwidth, amplitude, sweep, matched) &&
            _TxWithinLimits(frequency, bandwidth, amplitude, sweep))
            m->SetTx(int32_t(frequency), int32_t(bandwidth), amplitude, int32_t(sweep), matched);
        if (link.IsStalled())
            return;
        float splitDir = record.sidescan_split_dir, splitWidth = record.sidescan_split_width;
        if (link.GetSideScanSplit(splitDir, splitWidth))
            m->SetSideScanSplit(splitDir, splitWidth);
        if (link.IsStalled())
            return;
        double opening = setup->GetViewingSector();
        if (link.GetOpeningAngle(opening))
            m->SetOpeningAngle(opening);
        if (link.IsStalled())
            return;
        double direction = setup->GetDirection();
        if (link.GetDirection(direction))
            m->SetDirection(direction);
    };
    poll();
    link.SetReplyWaitLimit(0.0);
    m->EndSetupUpdate();
}

// Sends the four limits, which come back through the pointers as the values to store. On a refusal
// they come back as the stored limits, so callers can store them without looking at the result.
bool SonarDataMachine::_SendRange(double* startRange, double* stopRange, double* startDepth, double* stopDepth) {
    if (m_sonarInfo->GetModelKind() == 1) {
        // A forward-looking head is gated by range: its depth gate spans the whole range window
        // (a stop depth is reached at or beyond the same slant range in every beam).
        *startDepth = 0.0;
        *stopDepth = *stopRange;
    }
    // The padding widens the stops sent to the head and is taken off again afterwards. A stop of
    // 50 with a padding of 2 is sent as 52 and stored as 50; if the link hands back 51, 49 is
    // stored. A negative padding counts as 0.
    const double asked = m_rangePadding.load();
    const double padding = asked > 0 ? asked : 0.0;
    // Kept without the padding for the report, which sets what was asked beside what is held.
    const double asked4[4] = {*startRange, *stopRange, *startDepth, *stopDepth};
    *stopRange += padding;
    *stopDepth += padding;
    const bool taken = m_communication->SetRange(*startRange, *stopRange, *startDepth, *stopDepth);
    *stopRange -= padding;
    *stopDepth -= padding;
    if (taken)
        return true;
    // Not taken: the stored limits stay, and are what the caller stores again.
    SonarStateManager* m = GetSonarStateManager();
    *startRange = m->GetStartRange();
    *stopRange = m->GetStopRange();
    *startDepth = m->GetStartDepth();
    *stopDepth = m->GetStopDepth();
    const double held4[4] = {*startRange, *stopRange, *startDepth, *stopDepth};
    _ReportRangeNotTaken(asked4, held4);
    return false;
}

void SonarDataMachine::_ResendRange() {
    SonarStateManager* m = GetSonarStateManager();
    double a = m->GetStartRange(), b = m->GetStopRange(), c = m->GetStartDepth(), d = m->GetStopDepth();
    _SendRange(&a, &b, &c, &d);
    _StoreRangeLimits(a, b, c, d);
}

void SonarDataMachine::_StoreRangeLimits(double startRange, double stopRange, double startDepth, double stopDepth) {
    SonarStateManager* m = GetSonarStateManager();
    m->SetStartRange(startRange);
    m->SetStopRange(stopRange);
    m->SetStartDepth(startDepth);
    m->SetStopDepth(stopDepth);
}

// Called after range changes, so that the stored ping rate is the one the head runs now and not
// the one from before.
void SonarDataMachine::_ReadBackPingRate() {
    SonarStateManager* m = GetSonarStateManager();
    float rate = m->GetPingRate();
    m_communication->GetPingRate(rate);
    m->SetPingRate(rate);
}

// Sets the start of range and depth to one value, kept at least 0.1 below the stop depth: 50
// against a stop depth of 50 becomes 49.9.
void SonarDataMachine::_SetStartRangeAndDepth(double value) {
    SonarStateManager* m = GetSonarStateManager();
    m->BeginSetupUpdate();
    double stopRange = m->GetStopRange(), stopDepth = m->GetStopDepth();
    if (value >= stopDepth)
        value = stopDepth - 0.1;
    double startRange = value, startDepth = value;
    _SendRange(&startRange, &stopRange, &startDepth, &stopDepth);
    _StoreRangeLimits(startRange, stopRange, startDepth, stopDepth);
    m->EndSetupUpdate();
}

void SonarDataMachine::_SetStartRange(double value) {
    SonarStateManager* m = GetSonarStateManager();
    m->BeginSetupUpdate();
    double stopRange = m->GetStopRange();
    if (value >= stopRange)
        value = stopRange - 0.1;
    // The depth gate is opened over the whole range, from 0 to the stop range, so that the range
    // alone limits. These two depths are helpers for the send and are not stored.
    double startDepth = 0, stopDepth = stopRange;
    _SendRange(&value, &stopRange, &startDepth, &stopDepth);
    m->SetStartRange(value);
    m->SetStopRange(stopRange);
    m->EndSetupUpdate();
}

// Sets the stop depth, kept above the start depth: 8 against a start depth of 10 becomes 10.1.
// With trigger mode 0 the ping rate is then asked up to its maximum and the rate the head gives is
// read back.
void SonarDataMachine::_SetStopDepth(double value) {
    SonarStateManager* m = GetSonarStateManager();
    m->BeginSetupUpdate();
    double startDepth = m->GetStartDepth();
    if (startDepth >= value)
        value = startDepth + 0.1;
    // The range window is opened wide so that the depths alone limit; it is not stored.
    double startRange = 0, stopRange = 1000000;
    _SendRange(&startRange, &stopRange, &startDepth, &value);
    m->SetStartDepth(startDepth);
    m->SetStopDepth(value);
    if (m->GetTriggerMode() == 0) {
        const float maxRate = m->GetMaxPingRate();
        ChangePingRate(maxRate);
        emit PingRateSet(maxRate);
    }
    _ReadBackPingRate();
    m->EndSetupUpdate();
}

// Range and depth stop at one value, which is held 0.1 above the start range: 5 against a start of
// 5 becomes 5.1.
void SonarDataMachine::_SetStopRangeAndDepth(double value) {
    SonarStateManager* m = GetSonarStateManager();
    m->BeginSetupUpdate();
    double startRange = m->GetStartRange(), startDepth = m->GetStartDepth();
    if (startRange >= value)
        value = startRange + 0.1;
    double stopRange = value, stopDepth = value;
    _SendRange(&startRange, &stopRange, &startDepth, &stopDepth);
    _StoreRangeLimits(startRange, stopRange, startDepth, stopDepth);
    _ReadBackPingRate();
    m->EndSetupUpdate();
}

// Sends the opening angle for a visible sector. With roll compensation the head needs a margin of
// twice the minimum angle: a sector of 120 with a minimum angle of 5 is sent as 130, and visible
// gets 130 - 10 = 120. Without compensation the margin is 0 and 120 is sent.
bool SonarDataMachine::_SendOpeningAngle(double sector, double direction, bool rollCompensation,
                                         const SonarTypeInfo& type, double& visible) {
    SonarStateManager* m = GetSonarStateManager();
    const double margin = rollCompensation ? 2.0 * m->GetMinAngle() : 0.0;
    const SonarSetupData& record = m->GetSonarSetup()->GetSetupData();
    const SectorLimits limits(false, rollCompensation, type, record.roll_margin, record.wedge_overlap);
    const double clamped = limits.ClampViewingSector(sector, direction);
    double opening = clamped + margin;
    // The gate is opened 5 degrees wider than the visible sector but not wider than the opening
    // itself. For a sector of 120 this gives 125 with an opening of 130, and 124 with one of 124.
    // Without compensation 0 is sent.
    double gateOpening = rollCompensation ? std::min(clamped + 5.0, opening) : 0.0;
    if (!m_communication->SetGateOpeningAngle(gateOpening) && !_ChangeIsKept())
        Log().error("The head did not confirm the gate opening angle %g", gateOpening);
    if (m_communication->SetOpeningAngle(opening)) {
        visible = opening - margin;
        return true;
    }
    // Not taken: the sector the head reports, else the one stored.
    double held = m->GetViewingSector() + margin;
    // The margin is added before the question and taken off the answer, so visible means the
    // sector without margin in each of the cases.
    visible = m_communication->GetOpeningAngle(held) ? held - margin : m->GetViewingSector();
    _ReportUnconfirmed("opening_angle");
    return false;
}

void SonarDataMachine::_SetSectorParameters(double start, double stop, double direction, double open, bool zoom) {
    QUEUED("_SetSectorParameters", Q_ARG(double, start), Q_ARG(double, stop), Q_ARG(double, direction),
           Q_ARG(double, open), Q_ARG(bool, zoom));
    _Guarded("_SetSectorParameters", [&] {
        SonarStateManager* m = GetSonarStateManager();
        // The focus lies in the middle of the asked window, 20 for 10 to 30. It is worked out
        // before _SendRange, which may change start and stop.
        float focus = float(start) + 0.5f * (float(stop) - float(start));
        double startDepth = m->GetStartDepth(), stopDepth = m->GetStopDepth();
        _SendRange(&start, &stop, &startDepth, &stopDepth);
        const bool beamformer = m_communication->SetBeamformer(focus, open, direction);
        m->BeginSetupUpdate();
        _ReadBackPingRate();
        _StoreRangeLimits(start, stop, startDepth, stopDepth);
        _FollowRangeWithPulse();
        // Range and beamformer are confirmed separately: the limits are stored above in either
        // case, while direction, angle and focus are stored after the head took the beamformer.
        if (beamformer) {
            m->SetDirection(direction);
            m->SetOpeningAngle(open);
            m->SetFocusDistance(focus);
        } else {
            LogUnconfirmedHelper(_ChangeIsKept(), "set_beamformer");
        }
        m->GetSonarSetup()->GetSetupData().acoustic_zoom = zoom;
        m->EndSetupUpdate();
    });
}

// Looks up bandwidth and sweep time for a range at the requested frequency and sends the pulse. A
// range of -1 stands for no range and is ignored.
void SonarDataMachine::_CorrectTXSettingsFromRange(double range) {
    if (range == -1.0)
        return;
    SonarStateManager* m = GetSonarStateManager();
    const auto looked = m->LookupBandwidthAndSweepTime(m->GetRequestedFrequency(), range);
    TxPulseSettings tx = m->GetTxSettings();
    tx.bandwidth = looked.first;
    tx.sweep_time = looked.second;
    // The adaptive range node is told when the looked-up pulse differs from the last one.
    // ChangeTxSettings makes its own comparison with the pulse last sent.
    if (tx.Differs(m_lastTxSettings)) {
        m_lastTxSettings = tx;
        SonarTrunk* trunk = m_builder ? dynamic_cast<SonarTrunk*>(m_builder->GetTrunk()) : nullptr;
        if (trunk && trunk->GetAdaptRangeNode())
            trunk->GetAdaptRangeNode()->MarkTxSettingsChanged();
    }
    ChangeTxSettings(tx);
}

// Fits the pulse to the stop range when nothing else does. It does nothing with automatic
// bandwidth off, with a bathymetry head, or on a passive connection, which leaves the pulse to the
// other controller.
void SonarDataMachine::_FollowRangeWithPulse() {
    SonarStateManager* m = GetSonarStateManager();
    // Bathymetry gives the adaptive range; a forward-looking head, or a head in the forward-looking
    // mode, sends none.
    const bool bathymetry = m_sonarInfo->GetModelKind() != 1 && m->GetSonarSetup()->GetSetupData().mode != 0;
    if (!m->GetAutomaticBandwidth() || bathymetry || _PassiveMode())
        return;
    // Sent also when the pulse is the one sent last: the head then holds the range's pulse.
    m_sentTxSettings.frequency = 0.0;
    _CorrectTXSettingsFromRange(m->GetStopRange());
}

void SonarDataMachine::_SetGateMode(int mode) {
    if (m_communication->SetGateMode(mode))
        GetSonarStateManager()->SetGateMode(mode);
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "set_gate_mode");
}

void SonarDataMachine::_SetTriggerMode(int mode) {
    unsigned value = unsigned(mode);
    // The stored mode is the one in value after the call, as the link takes it by reference.
    if (m_communication->SetTriggerMode(value))
        GetSonarStateManager()->SetTriggerMode(int32_t(value));
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "set_trigger_mode");
}

int SonarDataMachine::_TriggerModeForEdge(int edge) { return edge == 1 ? 5 : 4; }

// Width 2 gives 64, width 1 the size from the settings, and the remaining widths give 1.
int SonarDataMachine::_ApertureSizeFor(int width) {
    if (width == 2)
        return 64;
    if (width == 1)
        return ReadApertureNarrowBeamSize();
    return 1;
}

// Keeps the two sample counts a valid pair. With 64 across, 512 and 256 are allowed and anything
// else becomes 512; with 128 or 256 across it has to be 1024, so 512 by 128 becomes 1024 by 128.
// Other widths are left alone.
void SonarDataMachine::_FixResolution(int& vertical, int horizontal) {
    int forced = vertical;
    if (horizontal == 64 && vertical != 512 && vertical != 256)
        forced = 512;
    else if ((horizontal == 128 || horizontal == 256) && vertical != 1024)
        forced = 1024;
    else
        return;
    // Sent through copies, so that vertical changes just when the head confirmed the forced value.
    int v = forced, h = horizontal;
    if (m_communication->SetResolution(v, h))
        vertical = forced;
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "set_resolution");
}

void SonarDataMachine::_SwitchOffSecondBand() {
    SonarStateManager* m = GetSonarStateManager();
    MsbSettings msb = m->GetMsbSettings();
    msb.set2.sweep_time = 0.0f;
    if (!m_communication->SetMsb2(msb.set2.frequency, msb.set2.bandwidth, msb.set2.pulse_amplitude,
                                  msb.set2.sweep_time)) {
        _ReportUnconfirmed("set_msb2");
        return;
    }
    m->SetMsbSettings(msb);
    // Without this, ChangeTxSettings could find the pulse equal to the one sent last and skip it,
    // although the head needs the single-band pulse again.
    m_sentTxSettings.frequency = 0.0;
    ChangeTxSettings(m->GetTxSettings());
}

// Each threshold comes from the sensitivity and a pair of constants, rounded to the nearest whole
// number by adding 0.5. With a sensitivity of 0.25 and the constants 8 and 10, it is 0.75 * 8 + 10
// = 16. Higher sensitivity lowers the threshold when the first constant is positive.
void SonarDataMachine::_SendStatThresholdMd() {
    SonarStateManager* m = GetSonarStateManager();
    const MultidetectControls controls = m->GetMultidetectControls();
    int t[5];
    for (int i = 0; i < 5; ++i)
        t[i] = int((1.0 - controls.sensitivity) * controls.constants[2 * i] + controls.constants[2 * i + 1] + 0.5);
    if (m_communication->SetStatThresholdMd(t[0], t[1], t[2], t[3], t[4]))
        m->SetMultidetectThresholds(t);
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "stat_threshold_md");
}

// While snippets are streaming the head is not sent the mode; it is just recorded, and
// _RestoreSideScanMode sends it when the snippets end.
void SonarDataMachine::_SetSideScanMode(int mode) {
    SonarStateManager* m = GetSonarStateManager();
    if (!m->GetSnippetStreaming() && !m_communication->SetSideScanMode(mode)) {
        LogUnconfirmedHelper(_ChangeIsKept(), "set_sidescan_mode");
        return;
    }
    if (m->GetSideScanMode() != mode)
        m->SetSideScanMode(mode);
}

// Sends mode 1 if that is recorded and 9 otherwise. The snippet stream records mode 0, so ending
// it gives 9 unless mode 1 was asked for in the meantime.
void SonarDataMachine::_RestoreSideScanMode() {
    SonarStateManager* m = GetSonarStateManager();
    int mode = m->GetSideScanMode() == 1 ? 1 : 9;
    if (m_communication->SetSideScanMode(mode))
        m->SetSideScanMode(mode);
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "set_sidescan_mode");
}

void SonarDataMachine::_EnableBathyStream(bool on) { m_communication->EnableBathyData(on); }

void SonarDataMachine::_EnableWaterColumnStream(bool on) {
    m_communication->EnableWaterColumnData(on);
    m_stateManager->SetWaterColumnStreaming(on);
    _SendStreamRates();
}

// Snippets and sidescan do not stream from the head together. During snippets this records the
// wish and sends nothing; _EnableSnippetStream acts on it when it switches snippets off.
void SonarDataMachine::_EnableSideScanStream(bool on) {
    if (m_stateManager->GetSideScanStreaming() == on)
        return;
    if (!m_stateManager->GetSnippetStreaming()) {
        if (on)
            _RestoreSideScanMode();
        m_communication->EnableSideScanData(on);
    }
    m_stateManager->SetSideScanStreaming(on);
}

// Switching on silences sidescan first, then sets mode 0 and starts snippets. Switching off goes
// the other way and brings back the sidescan mode, the sidescan stream if it is still wanted, and
// the former resolution.
void SonarDataMachine::_EnableSnippetStream(bool on) {
    SonarStateManager* m = GetSonarStateManager();
    if (m->GetSnippetStreaming() == on)
        return;
    if (on) {
        if (m->GetSideScanStreaming())
            m_communication->EnableSideScanData(false);
        int mode = 0;
        m_communication->SetSideScanMode(mode);
        m->SetSideScanMode(mode);
        m_communication->EnableSnippetData(true);
        // Saved before the next line changes the resolution, so that switching snippets off can
        // bring it back.
        m->SetResolutionPreset(m->GetResolution());
        SetResolution(Resolution(3));
    } else {
        m_communication->EnableSnippetData(false);
        if (m->GetSideScanStreaming()) {
            _RestoreSideScanMode();
            m_communication->EnableSideScanData(true);
        }
        const Resolution saved = m->GetResolutionPreset();
        if (saved.IsValid())
            SetResolution(saved);
    }
    // Recorded before the rates are sent, because _SendStreamRates looks at this flag.
    m->SetSnippetStreaming(on);
    _SendStreamRates();
}

void SonarDataMachine::_SendStreamRates() {
    if (m_stateManager->GetWaterColumnStreaming()) {
        float rate = 5;
        m_communication->SetTpRate(rate);
    }
    if (m_stateManager->GetSnippetStreaming()) {
        float rate = 18;
        m_communication->SetSnippetRate(rate);
    }
}

void SonarDataMachine::_SendSideScanSplitForTilt(float tilt) {
    SonarStateManager* m = GetSonarStateManager();
    float direction = float(m->GetSystemState()->GetSideScanSplitDirectionMultiplier() * tilt);
    float width = m->GetSideScanSplitWidth();
    if (m_communication->SetSideScanSplit(direction, width))
        m->SetSideScanSplit(direction, width);
    else
        LogUnconfirmedHelper(_ChangeIsKept(), "set_sidescan_split");
}

// Used by both roll compensation and pitch stabilisation. Starting while it already runs first
// puts the head back to the setup's tilt and then begins with a new timer.
void SonarDataMachine::_StartTiltFollow() {
    _StopTiltFollow();
    m_tiltFollowTimer = _StartRepeating(m_parameters.tiltFollowMs, &SonarDataMachine::_OnTiltFollowTick);
}

void SonarDataMachine::_StopTiltFollow() {
    // Without a running follow the head's tilt is already the setup's.
    if (!m_tiltFollowTimer)
        return;
    delete m_tiltFollowTimer;
    m_tiltFollowTimer = nullptr;
    SonarStateManager* m = GetSonarStateManager();
    // The follow sends tilt plus roll without storing it, so the setup still holds the tilt the
    // user chose. It is sent once more, with the matching sidescan split, to take the last roll
    // out of the head.
    double tilt = m->GetSonarSetup()->GetTiltAngle();
    m_communication->SetGateTilt(tilt);
    _SendSideScanSplitForTilt(m->GetSonarSetup()->GetTiltAngle());
}

// One step of the follow: adds the present roll to the chosen tilt and steers the transmit
// direction by the pitch. It skips the step when there is no graph, link, connection or position
// node, and leaves the timer running for the next one.
void SonarDataMachine::_OnTiltFollowTick() {
    if (!m_builder || !m_communication || m_status->control.state != SocketState::Connected)
        return;
    PositionCompensationNode* node = m_builder->GetPositionCompensationNode();
    if (!node)
        return;
    SonarStateManager* m = GetSonarStateManager();
    double roll = 0;
    // With a tilt of 10 and a roll of -2, a tilt of 8 is sent, and the split direction is derived
    // from 8 too. Neither goes into the setup. Without a roll for this time nothing is sent.
    if (node->GetRollDegreesAt(SecondsNow(), roll)) {
        double tilt = m->GetSonarSetup()->GetTiltAngle() + roll;
        m_communication->SetGateTiltQuiet(tilt);
        float direction = float(m->GetSystemState()->GetSideScanSplitDirectionMultiplier() * tilt);
        float width = m->GetSideScanSplitWidth();
        m_communication->SetSideScanSplitQuiet(direction, width);
    }
    double pitch = 0;
    if (node->GetPitchDegrees(pitch))
        m_communication->SetTxDirectionQuiet(pitch);
}

// ---- setting commands

void SonarDataMachine::SetTVG(bool dispTVG, bool dataTVG, float spreading, float absorption, float gain) {
    QUEUED("SetTVG", Q_ARG(bool, dispTVG), Q_ARG(bool, dataTVG), Q_ARG(float, spreading), Q_ARG(float, absorption),
           Q_ARG(float, gain));
    _Guarded("SetTVG", [&] {
        DataMachine::SetTVG(dispTVG, dataTVG, spreading, absorption, gain);
        // The grid branch is held outside the builder and gets the values here. It follows the
        // display switch and not the data switch.
        if (m_gridGeneratorBranch)
            m_gridGeneratorBranch->SetTVG(dispTVG, spreading, absorption, gain);
    });
}

// Switches roll compensation in a fixed order: the opening angle with or without its margin, then
// the resampling code, then the range again. The state is changed after the head took the code.
// Heads of model kind 1 ignore the call.
void SonarDataMachine::RollCompensate(bool compensate) {
    if (m_sonarInfo->GetModelKind() == 1)
        return;
    QUEUED("RollCompensate", Q_ARG(bool, compensate));
    _Guarded("RollCompensate", [&] {
        SonarStateManager* m = GetSonarStateManager();
        m->BeginSetupUpdate();
        const SonarTypeInfo type = _SonarType();
        double opening = m->GetViewingSector();
        _SendOpeningAngle(m->GetViewingSector(), m->GetDirection(), compensate, type, opening);
        int code = type.GetPacketTypeCode(compensate);
        if (!m_communication->SetResample(code)) {
            // Not taken: the head's beam distribution stays what it reports; the compensation is
            // not switched.
            int held = code;
            if (m_communication->GetResample(held))
                m->SetResample(held);
            // The opening angle was sent before the code was refused, so its outcome is stored
            // even though the compensation stays as it was.
            m->SetOpeningAngle(opening);
            m->EndSetupUpdate();
            _ReportUnconfirmed("set_resample");
            return;
        }
        m->SetResample(code);
        _ResendRange();
        m->SetOpeningAngle(opening);
        m->SetResampleGeometry(SonarTypeInfo(uint8_t(code), type.GetSubtype(), type.GetFlag()).GetKind());
        DataMachine::RollCompensate(compensate);
        m->EndSetupUpdate();
        // The tilt follow serves two features and is stopped when the other one, pitch
        // stabilisation, does not need it either. SetPitchStabilization makes the same test for
        // roll.
        if (compensate)
            _StartTiltFollow();
        else if (!m->GetPitchStabilization())
            _StopTiltFollow();
    });
}

void SonarDataMachine::SetPitchStabilization(bool enable) {
    QUEUED("SetPitchStabilization", Q_ARG(bool, enable));
    _Guarded("SetPitchStabilization", [&] {
        SonarStateManager* m = GetSonarStateManager();
        PositionCompensationNode* node = m_builder ? m_builder->GetPositionCompensationNode() : nullptr;
        const bool wasOn = m->GetPitchStabilization();
        // Without a position node there is nothing to stabilise with, and the stored state is left
        // unchanged.
        if (node) {
            node->SetPitchStabilization(enable);
            m->SetPitchStabilization(enable);
        }
        // The follow has left the transmit direction at the last pitch; switching off sets it back
        // to 0. If it was already off, nothing is sent.
        if (wasOn && !enable) {
            float zero = 0;
            m_communication->SetTxDirection(zero);
        }
        if (enable)
            _StartTiltFollow();
        else if (m->GetRollCompensation() <= 0)
            _StopTiltFollow();
    });
}

void SonarDataMachine::KeepRollForSaving(bool keep) {
    QUEUED("KeepRollForSaving", Q_ARG(bool, keep));
    _Guarded("KeepRollForSaving", [&] { GetSonarStateManager()->KeepRollForSaving(keep); });
}

void SonarDataMachine::SetReversePitch(bool enable) {
    QUEUED("SetReversePitch", Q_ARG(bool, enable));
    _Guarded("SetReversePitch", [&] {
        if (PositionCompensationNode* node = m_builder ? m_builder->GetPositionCompensationNode() : nullptr)
            node->SetReversePitch(enable);
    });
}

void SonarDataMachine::SetDisplayWaterColumn(bool display) {
    QUEUED("SetDisplayWaterColumn", Q_ARG(bool, display));
    _Guarded("SetDisplayWaterColumn", [&] {
        // A 7k request for water column data owns the stream: hiding the display then records the
        // choice but leaves the data flowing.
        if (m_stateManager->GetS7kSettings().values[1] == 0)
            _EnableWaterColumnStream(display);
        m_stateManager->SetDisplayWaterColumn(display);
    });
}

// Chooses the streams for a mode, but does not take a stream away from the 7k side while its value
// asks for it.
void SonarDataMachine::SetStreamingMode(StreamingMode sm) {
    QUEUED("SetStreamingMode", Q_ARG(StreamingMode, sm));
    _Guarded("SetStreamingMode", [&] {
        const S7kSettings s7k = m_stateManager->GetS7kSettings();
        const bool snippetClients = s7k.values[3] != 0;
        const bool sideScanClients = s7k.values[2] != 0;
        switch (sm) {
        case 0:
        case 1:
            _SetSideScanMode(sm == SideScanStreaming ? 1 : 9);
            if (!snippetClients)
                _EnableSnippetStream(false);
            _EnableSideScanStream(true);
            break;
        case 3:
            // Snippets go first. With them streaming, the sidescan call on the next line records
            // the wish and sends nothing.
            _EnableSnippetStream(true);
            _EnableSideScanStream(true);
            break;
        case 4:
            if (!snippetClients)
                _EnableSnippetStream(false);
            if (m_stateManager->GetDisplaySideScan()) {
                // Mode 4 is refused while sidescan is displayed: the recorded mode stays. A recorded
                // mode of 4 (a stored state) changes nothing.
                const int recorded = m_stateManager->GetStreamingMode();
                if (recorded == 4)
                    Log().warn("SetStreamingMode: mode 4 is recorded while sidescan is displayed; nothing changed");
                else
                    SetStreamingMode(StreamingMode(recorded));
                return;
            }
            if (!sideScanClients)
                _EnableSideScanStream(false);
            break;
        default:
            break;
        }
        // A mode without a case above, such as 2, is recorded and leaves the streams alone. The
        // refused mode 4 has returned before this line.
        m_stateManager->SetStreamingMode(sm);
    });
}

void SonarDataMachine::SetDisplaySideScan(bool display) {
    QUEUED("SetDisplaySideScan", Q_ARG(bool, display));
    _Guarded("SetDisplaySideScan", [&] {
        const int mode = m_stateManager->GetStreamingMode();
        // The mode is corrected before the display flag is set: mode 2 becomes the combined one,
        // and a mode outside 0 to 3 becomes sidescan. In the other order SetStreamingMode would be
        // working with sidescan already marked as displayed.
        if (display && mode == 2)
            SetStreamingMode(SnippetAndSideScanStreaming);
        else if (display && (mode < 0 || mode > 3))
            SetStreamingMode(SideScanStreaming);
        m_stateManager->SetDisplaySideScan(display);
    });
}

void SonarDataMachine::StartCommandService(bool start) {
    QUEUED("StartCommandService", Q_ARG(bool, start));
    _Guarded("StartCommandService", [&] {
        if (!m_commandService)
            return;
        SonarStateManager* m = GetSonarStateManager();
        CommandServiceParams params = m->GetCommandServiceParams();
        // The ports are handed over before the service starts. "listening" is recorded as true
        // when the start was asked for and succeeded, so a failed start shows as not listening.
        m_commandService->SetParams(params);
        const bool listening = m_commandService->Start(start);
        params.listening = start && listening;
        m->SetCommandServiceParams(params);
    });
}

void SonarDataMachine::SetCommandServiceParams(int commandPort, int imagePort) {
    QUEUED("SetCommandServiceParams", Q_ARG(int, commandPort), Q_ARG(int, imagePort));
    _Guarded("SetCommandServiceParams", [&] {
        SonarStateManager* m = GetSonarStateManager();
        CommandServiceParams params = m->GetCommandServiceParams();
        params.command_port = commandPort;
        params.image_port = imagePort;
        if (m_commandService)
            m_commandService->SetParams(params);
        m->SetCommandServiceParams(params);
    });
}

void SonarDataMachine::ChangeOperation(int mode) {
    QUEUED("ChangeOperation", Q_ARG(int, mode));
    _Guarded("ChangeOperation", [&] {
        SonarStateManager* m = GetSonarStateManager();
        const int former = m->GetSonarSetup()->GetSetupData().mode;
        int value = mode;
        // _Settle is given the result of the send, a way to read the value back and a way to store
        // it. "value" is shared by all three by reference, so what is stored is what the head
        // answered and not what was asked.
        const bool confirmed = _Settle("set_mode", m_communication->SetMode(value),
                                       [&] { return m_communication->GetMode(value); },
                                       [&] { m->SetOperation(value); });
        // If mode 7 is asked for while 1 is running and the head answers 3, mode 1 is sent again
        // and the message names all three. If the former mode is the refused one itself, the basic
        // mode of the model kind is used instead: 0 for kind 1, otherwise 1.
        if (confirmed && value != mode) {
            // The head runs another mode than asked for: the one before is sent again.
            const int fallback = former != mode ? former : (m_sonarInfo->GetModelKind() == 1 ? 0 : 1);
            int again = fallback;
            _Settle("set_mode", m_communication->SetMode(again), [&] { return m_communication->GetMode(again); },
                    [&] { m->SetOperation(again); });
            const QString text = QStringLiteral("The head refused operating mode %1 (it answered mode %2); mode %3 is in use")
                                     .arg(mode)
                                     .arg(value)
                                     .arg(m->GetSonarSetup()->GetSetupData().mode);
            Log().error("%s", text.toLocal8Bit().constData());
            emit Error(text);
            emit OperationRefused(text);
            return;
        }
        // Mode 7 uses the multi-detect thresholds, so they are sent as soon as the head runs it.
        if (mode == 7)
            _SendStatThresholdMd();
    });
}

void SonarDataMachine::SetResolution(Resolution res) {
    QUEUED("SetResolution", Q_ARG(Resolution, res));
    _Guarded("SetResolution", [&] {
        static const int samples[5][2] = {{1024, 256}, {1024, 128}, {512, 64}, {256, 64}, {128, 32}};
        // An invalid resolution is treated as level 0, that is 1024 by 256; level 2 gives 512 by
        // 64. The pairs satisfy the rule that _FixResolution enforces.
        const int level = res.IsValid() ? res.GetLevel() : 0;
        int vertical = samples[level][0], horizontal = samples[level][1];
        _Settle("set_resolution", m_communication->SetResolution(vertical, horizontal),
                [&] { return m_communication->GetResolution(vertical, horizontal); },
                [&] { GetSonarStateManager()->SetResolution(vertical, horizontal); });
    });
}

void SonarDataMachine::ChangeTxSettings(TxPulseSettings tx) {
    QUEUED("ChangeTxSettings", Q_ARG(TxPulseSettings, tx));
    _Guarded("ChangeTxSettings", [&] {
        // Nothing is sent before the set-up has finished or when the pulse is nearly the one sent
        // last. Code that needs it sent regardless sets m_sentTxSettings.frequency to 0 first.
        if (!m_initialised || tx.NearlyEqual(m_sentTxSettings))
            return;
        const TxPulseSettings previous = m_sentTxSettings;
        const double previousRequested = m_sentTxSettings.requested_frequency;
        m_sentTxSettings = tx;
        SonarStateManager* m = GetSonarStateManager();
        const TxPulseSettings before = m->GetTxSettings();
        double frequency = tx.frequency, bandwidth = tx.bandwidth, sweep = tx.sweep_time;
        int amplitude = tx.amplitude;
        bool matched = tx.matched_filter;
        const auto store = [&] {
            m->SetTx(int32_t(frequency), int32_t(bandwidth), amplitude, int32_t(sweep), matched);
        };
        // Confirmed means that the head answered and that the values it answered with lie within
        // the limits; an answer outside them is handled like a refusal.
        const bool confirmed = m_communication->SetTx(frequency, bandwidth, amplitude, sweep, matched) &&
                               _TxWithinLimits(frequency, bandwidth, amplitude, sweep);
        if (confirmed) {
            store();
            if (tx.requested_frequency != previousRequested) {
                m->SetRequestedFrequency(tx.requested_frequency);
                emit RequestedFrequencyChanged(tx.requested_frequency);
            }
            return;
        }
        // Not taken: what the head reports (when it answers) is stored, else the former pulse
        // stays; the controls are told again what is held, and the same change may be sent again.
        m_sentTxSettings = previous;
        if (m_communication->GetTx(frequency, bandwidth, amplitude, sweep, matched) &&
            _TxWithinLimits(frequency, bandwidth, amplitude, sweep))
            store();
        const SonarSetupData& held = m->GetSonarSetup()->GetSetupData();
        // Writes the held values over themselves. The numbers stay the same; the call is made for
        // its notice to the controls, which still show the pulse that was not taken.
        m->SetTx(held.frequency, held.bandwidth, held.pulse_amplitude, held.sweep_time, held.toggle_matchfilter);
        m->SetRequestedFrequency(m->GetRequestedFrequency());
        TxPulseSettings heldTx = tx;
        heldTx.frequency = held.frequency;
        heldTx.bandwidth = held.bandwidth;
        heldTx.amplitude = held.pulse_amplitude;
        heldTx.sweep_time = held.sweep_time;
        heldTx.matched_filter = held.toggle_matchfilter;
        _ReportTxNotTaken(tx, before, heldTx);
    });
}

// Rates from 0 up to but not including 1 are not sent as such: for 0.5 the head is asked for its
// own rate, and if that is 8, then 8 is sent back. The asked value is recorded as the maximum rate
// in each case.
void SonarDataMachine::ChangePingRate(float frequency) {
    QUEUED("ChangePingRate", Q_ARG(float, frequency));
    _Guarded("ChangePingRate", [&] {
        ChangeMaxPingRate(frequency);
        float rate = frequency;
        if (frequency >= 0 && frequency < 1) {
            // The head's own rate is sent back; without it nothing is sent.
            if (!m_communication->GetPingRate(rate)) {
                _ReportUnconfirmed("set_rate");
                return;
            }
            rate = std::abs(rate);
        }
        _Settle("set_rate", m_communication->SetPingRate(rate),
                [&] { return m_communication->GetPingRate(rate); },
                [&] { GetSonarStateManager()->SetPingRate(rate); });
    });
}

void SonarDataMachine::ChangeMaxPingRate(float maxPing) {
    QUEUED("ChangeMaxPingRate", Q_ARG(float, maxPing));
    _Guarded("ChangeMaxPingRate", [&] { GetSonarStateManager()->SetMaxPingRate(maxPing); });
}

void SonarDataMachine::SetAutoGatePreset(int presetEnum) {
    QUEUED("SetAutoGatePreset", Q_ARG(int, presetEnum));
    _Guarded("SetAutoGatePreset", [&] {
        int preset = presetEnum;
        _Settle("set_autogate_preset", m_communication->SetAutoGatePreset(preset),
                [&] { return m_communication->GetAutoGatePreset(preset); },
                [&] { GetSonarStateManager()->SetAutoGatePreset(preset); });
    });
}

// Changes the stored state; no command goes to the head.
void SonarDataMachine::ChangeFollowingBottom(bool following) {
    QUEUED("ChangeFollowingBottom", Q_ARG(bool, following));
    _Guarded("ChangeFollowingBottom", [&] { GetSonarStateManager()->SetFollowingBottom(following); });
}

void SonarDataMachine::ChangeVexaDisplayAllAngles(bool showAll) {
    QUEUED("ChangeVexaDisplayAllAngles", Q_ARG(bool, showAll));
    _Guarded("ChangeVexaDisplayAllAngles", [&] { GetSonarStateManager()->SetVexaDisplayAllAngles(showAll); });
}

void SonarDataMachine::ChangeVexaDisplayAngle(double angleDeg) {
    QUEUED("ChangeVexaDisplayAngle", Q_ARG(double, angleDeg));
    _Guarded("ChangeVexaDisplayAngle", [&] { GetSonarStateManager()->SetVexaDisplayAngle(angleDeg); });
}

void SonarDataMachine::StartPlaying() {
    QUEUED("StartPlaying");
    _Guarded("StartPlaying", [&] {
        // Playing once the head answered "on"; without an answer the call is kept and sent again.
        if (!m_communication->SetPower(true)) {
            Log().info("StartPlaying: the head has not answered \"on\"");
            return;
        }
        // Reading starts after the head has answered "on", and the state changes last, so
        // "playing" is not shown for a head that stays silent.
        m_communication->StartReading();
        m_stateManager->SetPlaying(true);
    });
}

// Unlike StartPlaying this does not depend on the answer: reading stops and the state says stopped
// even when the head does not reply, which lets _Cleanup use it on a dead link.
void SonarDataMachine::StopPlaying() {
    QUEUED("StopPlaying");
    _Guarded("StopPlaying", [&] {
        m_communication->SetPower(false);
        m_communication->StopReading();
        m_stateManager->SetPlaying(false);
    });
}

void SonarDataMachine::ApplyPredefined(QString settingsName) {
    QUEUED("ApplyPredefined", Q_ARG(QString, settingsName));
    _Guarded("ApplyPredefined", [&] { _ApplyPredefined(settingsName, false); });
}

void SonarDataMachine::ApplyPredefinedWithTimeSource(QString settingsName) {
    QUEUED("ApplyPredefinedWithTimeSource", Q_ARG(QString, settingsName));
    _Guarded("ApplyPredefinedWithTimeSource", [&] { _ApplyPredefined(settingsName, true); });
}

// Loads a preset into the setup, sends it to the head and applies the stored state to the graph,
// much as the first set-up does, but without the test for a silent head.
void SonarDataMachine::_ApplyPredefined(const QString& settingsName, bool takeTimeSource) {
    SonarStateManager* m = GetSonarStateManager();
    // The head's time source is sent again after "default" as the setup holds it: the preset's
    // only with takeTimeSource.
    m->LoadPredefinedSettings(settingsName, *m_sonarInfo, takeTimeSource);
    std::shared_ptr<ISonarSetup> setup = m->GetSonarSetup();
    SonarSetupData& record = setup->GetSetupData();
    m->BeginSetupUpdate();
    if (m_sonarInfo->GetPrivilege() != 0 && record.trigger_mode <= 3)
        record.trigger_mode = 4;
    _ApplySetupToSonar(record, setup);
    m->SetMachineState(3);
    m->EndSetupUpdate();
    _ApplySystemState(record);
    // With AUTO on the head ends on the range's pulse, as after a range change.
    _FollowRangeWithPulse();
    // Tells that the preset has been worked through, not that the head confirmed each value;
    // refusals are reported on the way.
    emit PredefinedApplied();
}

void SonarDataMachine::StartGridGeneration(GridGeneratorParams params) {
    QUEUED("StartGridGeneration", Q_ARG(GridGeneratorParams, params));
    _Guarded("StartGridGeneration", [&] {
        // A second request while a grid branch exists is ignored, as is one without a provider or
        // a graph.
        if (!m_branchProvider || m_gridGeneratorBranch || !m_builder)
            return;
        std::unique_ptr<GridGeneratorBranch> branch = m_branchProvider->GetGridGeneratorBranch(params);
        if (!branch)
            return;
        SonarStateManager* m = GetSonarStateManager();
        // The branch gets the present TVG values before it is connected, so its first packets are
        // already treated like those of the display.
        branch->SetTVG(m->GetTVGDisplay(), m->GetTVGSpreading(), m->GetTVGAbsorption(), m->GetTVGGain());
        m_builder->ConnectExternalBranch(branch.get());
        // Kept so that _BuildReconnectAction can start the grid generation again after a lost
        // link.
        m_gridParams = std::make_unique<GridGeneratorParams>(params);
        m_gridGeneratorBranch = std::move(branch);
    });
}

// Differs from RestoreSectorParameters in the last argument alone, which records in the setup
// whether acoustic zoom is in force.
void SonarDataMachine::SetSectorParameters(double start, double stop, double direction, double open) {
    _SetSectorParameters(start, stop, direction, open, true);
}

void SonarDataMachine::RestoreSectorParameters(double start, double stop, double direction, double open) {
    _SetSectorParameters(start, stop, direction, open, false);
}

// Groups the changes that follow, for the setup and the system state alike, until EndUpdate. The
// two calls have to be paired, as each opens or closes one level of both updates.
void SonarDataMachine::BeginUpdate() {
    QUEUED("BeginUpdate");
    _Guarded("BeginUpdate", [&] {
        m_stateManager->BeginSetupUpdate();
        m_stateManager->BeginSystemStateUpdate();
    });
}

void SonarDataMachine::EndUpdate() {
    QUEUED("EndUpdate");
    _Guarded("EndUpdate", [&] {
        m_stateManager->EndSetupUpdate();
        m_stateManager->EndSystemStateUpdate();
    });
}


#include "moc_SonarDataMachine.cpp"
