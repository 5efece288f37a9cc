/*
 * Turns the sonar, setup, state and navigation packets passing through the node into 7k records
 * and serves them to the connected TCP clients, then hands each packet on unchanged. Sonar data is
 * collected per ping in the bundle, and complete pings go from there to every listener; navigation
 * records skip the bundle and are sent at once. Two recursive locks guard the shared state:
 * m_bundleMutex for the bundle and the values used to fill it, m_listenersMutex for the client
 * list, the device, the installation and the current 7503. Where both are needed the bundle lock
 * is taken first, and new code must keep that order.
 */
#include "Export/server/S7kServerNode.h"

#include "Engine/StateManager.h"
#include "Export/S7kBathyRecords.h"
#include "Export/S7kBundle.h"
#include "Export/S7kCalibrator.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kPacketHints.h"
#include "Export/S7kRecord.h"
#include "Export/S7kSampleRecords.h"
#include "Export/S7kSettingsRecords.h"
#include "Export/server/S7kListener.h"
#include "app/messagefilter/RequrringMessageFilter.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "navigation/records/IPosData.h"
#include "navigation/records/S7kINS_Data.h"
#include "services/SettingsKeys.h"
#include "services/SonarModelCatalogue.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMetaType>
#include <QThread>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <arpa/inet.h>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace S7kDataDefinitions;
using namespace s7k_hints;

namespace {

// One log category for the whole node, looked up once at program start.
log4cpp::Category& s_s7kServerNodeLog = log4cpp::Category::getInstance("S7kServerNode");

// Qt must know the pointer type by name before it can carry it as the argument of a queued signal,
// as RemoveListener is connected here.
const int s_listenerType = qRegisterMetaType<const S7kListener*>("const S7kListener*");

// "address:port" of the peer of an accepted descriptor.
QString PeerOf(int descriptor)
{
    // Large enough for an IPv4 or an IPv6 address; the family found in it decides which of the two
    // casts below applies.
    sockaddr_storage addr{};
    socklen_t length = sizeof addr;
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&addr), &length) != 0) return QStringLiteral("unknown peer");
    const QHostAddress host(reinterpret_cast<const sockaddr*>(&addr));
    uint16_t port = 0;
    if (addr.ss_family == AF_INET) port = ntohs(reinterpret_cast<const sockaddr_in*>(&addr)->sin_port);
    else if (addr.ss_family == AF_INET6) port = ntohs(reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_port);
    return host.toString() + ":" + QString::number(port);
}

// Pause after a failed accept (out of descriptors, say) before the server accepts again.
constexpr int kAcceptRetryMs = 250;

// True when the descriptors a client's thread needs (its event loop's wake-up and one spare) can
// still be had; errno tells why not.
bool DescriptorsLeft()
{
    // Opens two descriptors as a trial and gives both back. The result tells only about this
    // moment: a descriptor opened elsewhere in between can still use up the last one, which is why
    // AddListener also checks IsStarted.
    const int a = eventfd(0, EFD_CLOEXEC);
    if (a < 0) return false;
    const int b = eventfd(0, EFD_CLOEXEC);
    // close may overwrite errno, and the caller puts the reason into the refusal message.
    const int saved = errno;
    if (b >= 0) close(b);
    close(a);
    errno = saved;
    return b >= 0;
}

// Compares exactly, without a tolerance: the smallest change of an offset counts as a new
// installation and leads to a new 7030.
bool SameInstallation(const S7kInstallationInfo& a, const S7kInstallationInfo& b)
{
    return a.firmware == b.firmware && a.software_version == b.software_version && a.roll_offset == b.roll_offset &&
           a.pitch_offset == b.pitch_offset && a.heading_offset == b.heading_offset && a.draft == b.draft;
}

// Moves the record out of the ping set into shared ownership, since several listeners may queue it
// at the same time. The slot is left empty, and an empty slot gives a null pointer, which
// _SendToAll ignores; so a ping without snippets simply sends no 7028.
template <typename T>
S7kServerNode::RecordPtr Share(std::unique_ptr<T>& slot)
{
    return S7kServerNode::RecordPtr(std::move(slot));
}

}  // namespace

// Replaces Qt's default, which would create a QTcpSocket on the server's thread. The bare
// descriptor is passed on instead, because the listener adopts it on a thread of its own.
void S7KTCPServer::incomingConnection(qintptr socketDescriptor)
{
    m_handler(int(socketDescriptor));
}

// The server gets no parent, so the destructor has to delete it; the filter is a child and goes
// with the node.
S7kServerNode::S7kServerNode(int messageIntervalMs, int64_t maxUnsentBytes)
    : QObject(nullptr),
      m_filter(new RequrringMessageFilter(this, messageIntervalMs)),
      m_server(new S7KTCPServer),
      m_maxUnsentBytes(maxUnsentBytes),
      m_bundle(std::make_unique<S7kBundle>())
{
    m_unsentBudget = std::make_shared<S7kUnsentBudget>();
    (void)s_listenerType;
    setObjectName(QStringLiteral("S7kServerNode"));
    for (auto& c : m_calibrators) c = std::make_shared<S7kCalibrator>();
    // The bundle and the node share the same three calibrators: a calibration selected here while
    // a packet is handled takes effect in the records the bundle builds next.
    m_bundle->SetCalibrators(m_calibrators[0], m_calibrators[1], m_calibrators[2]);
    connect(m_filter, &RequrringMessageFilter::MessageReady, this, &S7kServerNode::_SendMessage);
    m_server->SetHandler([this](int descriptor) { AddListener(descriptor); });
    connect(m_server, &QTcpServer::acceptError, this, &S7kServerNode::_OnAcceptError);
}

void S7kServerNode::_OnAcceptError(QAbstractSocket::SocketError error)
{
    // The server stops accepting after an error: it tries again a moment later.
    s_s7kServerNodeLog.error("Could not accept a 7k client (error %d): %s; accepting again in %d ms", int(error),
                 m_server->errorString().toStdString().c_str(), kAcceptRetryMs);
    // The server is the timer's context object, so the retry is dropped if the server is deleted
    // within the 250 ms and the captured pointer is not used after that.
    QTimer::singleShot(kAcceptRetryMs, m_server, [server = m_server] {
        if (server->isListening()) server->resumeAccepting();
    });
}

// Stops new connections before the clients are taken down.
S7kServerNode::~S7kServerNode()
{
    m_filter->disconnect(this);
    m_server->close();
    // A QObject may be deleted directly only on its own thread; from another one the deletion is
    // left to the server's event loop.
    if (m_server->thread() == QThread::currentThread()) delete m_server;
    else m_server->deleteLater();
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    // The counts of the remaining clients go with the node.
    for (Entry& e : m_listeners) _DestroyEntry(e);
    m_listeners.clear();
}

// Keeps a failure to build one record from stopping the others or the forwarding of the packet. A
// result assigned inside f stays null when f throws before the assignment, so callers test it or
// pass it to _SendToAll, which drops null.
template <typename F>
void S7kServerNode::_Guarded(const char* step, F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        s_s7kServerNodeLog.error("Could not make the 7k %s: %s", step, e.what());
    } catch (...) {
        s_s7kServerNodeLog.error("Could not make the 7k %s: unknown error", step);
    }
}

void S7kServerNode::_SendMessage(QString message)
{
    emit Send_Message(QDateTime::currentDateTime().toString(Qt::ISODate) + " - " + message + "\n");
}

// Stores the port for the next StartListening and does not touch a server already listening. A
// value outside 0 to 65535, such as 70000, is stored as kPortNotSet, and StartListening then
// refuses to start.
void S7kServerNode::SetPort(int port)
{
    m_port = port >= 0 && port <= 65535 ? port : kPortNotSet;
    if (m_port == kPortNotSet) _SendMessage(QStringLiteral("Listening port is uninitialized"));
    else _SendMessage(QStringLiteral("Setting listening port as: ") + QString::number(m_port));
}

bool S7kServerNode::IsListening() const { return m_server->isListening(); }

// Gives the port really bound, which differs from the stored one when that is 0 and the system
// picks a free port; 0 here means not listening.
uint16_t S7kServerNode::GetServerPort() const { return m_server->isListening() ? m_server->serverPort() : 0; }

size_t S7kServerNode::GetListenerCount()
{
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    return m_listeners.size();
}

// Counts for clients added from now on: each listener is given its limit when it is constructed.
void S7kServerNode::SetMaxUnsentBytes(int64_t bytes) { m_maxUnsentBytes = bytes; }

bool S7kServerNode::StartListening(const S7kInstallationInfo& installation)
{
    {
        // Stored before any check, so that clients added later get the new values even when the
        // server is already listening and the call ends early.
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        m_installation = installation;
    }
    if (m_server->isListening() && int(m_server->serverPort()) == m_port) {
        s_s7kServerNodeLog.info("Already listening on correct port");
        return true;
    }
    if (m_port == kPortNotSet) {
        s_s7kServerNodeLog.error("Listening Port Not yet initialized");
        return false;
    }
    const QString address = ReadS7kServerListenAddress();
    // Read once per start: a changed setting for the address or the number of clients has no
    // effect until the server is started again.
    m_maxClients = ReadS7kServerMaxClients();
    QHostAddress host;
    _SendMessage(QStringLiteral("Start listening on port: ") + QString::number(m_port));
    // Only a numeric address is accepted. A host name such as "localhost" is not resolved and
    // fails here.
    if (!host.setAddress(address)) {
        const QString m = QString("Was not able to start listening on port %1: \"%2\" is not an IP address")
                              .arg(m_port)
                              .arg(address);
        s_s7kServerNodeLog.error("%s", m.toStdString().c_str());
        _SendMessage(m);
        return false;
    }
    if (!m_server->listen(host, quint16(m_port))) {
        s_s7kServerNodeLog.error("Was not able to start listening on port %d (address %s): %s", m_port,
                     address.toStdString().c_str(), m_server->errorString().toStdString().c_str());
        _SendMessage(QStringLiteral("Was not able to start listening on port ") + QString::number(m_port));
        return false;
    }
    s_s7kServerNodeLog.info("Listening for 7k clients on %s port %d, at most %d clients", address.toStdString().c_str(),
                int(m_server->serverPort()), m_maxClients);
    return true;
}

// Ends the connected clients too, not just the accepting. It returns after each client's thread
// has ended, so it can block for that long, and it may be called when the server is not listening.
void S7kServerNode::StopListening()
{
    if (m_server->isListening()) {
        m_server->close();
        _SendMessage(QStringLiteral("Server Stopped Listening"));
    }
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    for (Entry& e : m_listeners) _DestroyEntry(e);
    m_listeners.clear();
}

void S7kServerNode::SetInstallationInfo(const S7kInstallationInfo& installation)
{
    // The pointer is copied under the lock and the 7030 is sent after it is released. Without a
    // held 7503 there is no frequency to put into the 7030, so nothing is sent; the new values are
    // still stored for later.
    std::shared_ptr<RemoteControlSonarSettings> current;
    {
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        const bool changed = !SameInstallation(installation, m_installation);
        m_installation = installation;
        if (!changed) return;
        current = m_current7503;
    }
    if (current) _Send7030(current->GetFrequency());
}

// Listeners hold a pointer to m_profile itself and read it under the same lock, so the replacement
// reaches every connected client without a call to it. This also means m_profile must outlive the
// listeners.
void S7kServerNode::SetSoundVelocityProfile(ProfilePtr profile)
{
    std::lock_guard<std::mutex> g(m_profileLock);
    m_profile = std::move(profile);
}

void S7kServerNode::SetStateManager(StateManager* stateManager)
{
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    m_stateManager = stateManager;
}

// Closes the bare descriptor, so it may be called only while no listener has adopted it; otherwise
// the number would be closed twice, possibly after the system gave it to someone else.
void S7kServerNode::_Refuse(int socketDescriptor, const QString& peer, const QString& why)
{
    const QString m = QStringLiteral("7k client %1 refused: %2").arg(peer, why);
    s_s7kServerNodeLog.warn("%s", m.toStdString().c_str());
    _SendMessage(m);
    close(socketDescriptor);
}

// Takes over the accepted descriptor: on every path it ends up either adopted by a listener in
// m_listeners or closed by _Refuse. The listener is constructed without the list's lock, since
// that starts a thread.
void S7kServerNode::AddListener(int socketDescriptor)
{
    const QString peer = PeerOf(socketDescriptor);
    s_s7kServerNodeLog.info("Accepted 7k client %s on socket descriptor %d", peer.toStdString().c_str(), socketDescriptor);
    {
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        // Connections already closing make room first.
        for (size_t i = 0; i < m_listeners.size();) {
            // The removal moves the next entry to index i, so i advances only when nothing was
            // removed.
            if (m_listeners[i].listener->IsClosing()) _RemoveListener(m_listeners[i].id, m_listeners[i].descriptor);
            else ++i;
        }
        if (m_listeners.size() >= size_t(m_maxClients)) {
            _Refuse(socketDescriptor, peer,
                    QStringLiteral("%1 clients are connected, the most served at once").arg(m_maxClients));
            return;
        }
    }
    // Tested before the thread is started, because a thread's event loop that cannot get its
    // wake-up descriptor is a fatal error in Qt and would end the program.
    if (!DescriptorsLeft()) {
        _Refuse(socketDescriptor, peer, QStringLiteral("no descriptor left for its thread (%1)").arg(strerror(errno)));
        return;
    }
    S7kDeviceInfo device;
    S7kInstallationInfo installation;
    StateManager* manager;
    std::shared_ptr<RemoteControlSonarSettings> held;
    {
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        device = m_device;
        installation = m_installation;
        manager = m_stateManager;
        held = m_current7503;
    }
    // The held 7503 goes in with the listener: its thread may answer a request at once.
    auto listener = std::make_unique<S7kListener>(socketDescriptor, device, &m_profile, installation, manager,
                                                  &m_profileLock, m_maxUnsentBytes, held, m_unsentBudget);
    // The descriptor was not adopted, so it is still this method's to close. The listener is
    // destroyed first, so that nothing refers to the number when _Refuse closes it.
    if (!listener->IsStarted()) {
        listener->ReleaseSubscriptionCounts();
        listener.reset();
        _Refuse(socketDescriptor, peer, QStringLiteral("no thread could be started for it"));
        return;
    }
    {
        // A newer 7503 may have come meanwhile.
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        if (m_current7503 != held) listener->SetSonarSettingsRecord(m_current7503);
    }
    _SendMessage(QStringLiteral("Adding listener on Socket Descriptor: ") + QString::number(socketDescriptor));
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    // The system reuses descriptor numbers, so they cannot name a client for good. If client 12
    // leaves and a new one gets descriptor 12 as well, a late removal request for the first
    // carries the old id and leaves the new client alone.
    const uint64_t id = m_nextId++;
    // Queued, so that the listener is not destroyed from within its own signal. A client that
    // closes before this connect sends its signal to nobody; the IsClosing checks in AddListener
    // and _SendToAll remove it later.
    connect(listener.get(), &S7kListener::RemoveListener, this,
            [this, id, socketDescriptor](const S7kListener*) { _RemoveRequested(id, socketDescriptor); },
            Qt::QueuedConnection);
    connect(listener.get(), &S7kListener::Send_Message, this, &S7kServerNode::Send_Message);
    s_s7kServerNodeLog.info("Adding S7k Listener with socket descriptor %d to listeners.", socketDescriptor);
    m_listeners.push_back({std::move(listener), socketDescriptor, id});
}

// Compares the address only and does not follow it until an entry matches, so a pointer to a
// listener already destroyed does no harm.
void S7kServerNode::_OnRemoveListener(const S7kListener* listener)
{
    if (!listener) {
        s_s7kServerNodeLog.error("Not able to remove listener");
        return;
    }
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    for (const Entry& e : m_listeners) {
        if (e.listener.get() == listener) {
            _RemoveRequested(e.id, e.descriptor);
            return;
        }
    }
    s_s7kServerNodeLog.info("Not able to remove S7k Listener from listeners. Couldn't find it");
}

void S7kServerNode::_RemoveRequested(uint64_t id, int descriptor)
{
    _SendMessage(QStringLiteral("Removing listener on Socket Descriptor: ") + QString::number(descriptor));
    _RemoveListener(id, descriptor);
}

// Called with the listeners' lock held. It leaves the entry with a null listener, so the caller
// must erase the entry before releasing the lock: the loops over m_listeners follow that pointer
// unchecked.
void S7kServerNode::_DestroyEntry(Entry& e)
{
    // A removal request already queued can still arrive after this; its id is then no longer found
    // and it is just logged.
    e.listener->disconnect(this);
    // No request is handled after this, so no count is raised after the release.
    e.listener->Shutdown();
    e.listener->ReleaseSubscriptionCounts();
    e.listener.reset();
    // A client that stopped reading left its unsent bytes in freed buffers of its thread's heap:
    // given back to the system, or the program keeps them after the client left.
    malloc_trim(0);
}

// A false result is normal: a closing client can be removed by a sweep in _SendToAll first and
// then be asked for again by its own queued signal. The descriptor is used for the log alone, the
// id decides.
bool S7kServerNode::_RemoveListener(uint64_t id, int descriptor)
{
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (it->id != id) continue;
        s_s7kServerNodeLog.info("Removing S7k Listener with socket descriptor %d from listeners.", it->descriptor);
        _DestroyEntry(*it);
        m_listeners.erase(it);
        return true;
    }
    s_s7kServerNodeLog.info("Not able to remove S7k Listener with socket descriptor %d from listeners. Couldn't find it",
                descriptor);
    return false;
}

// Offers one record to every client; each listener decides by its subscriptions whether to queue
// it. A null record, from an empty ping slot or a failed build, is ignored. Clients found closing
// are removed on the way, which relies on the lock being recursive.
void S7kServerNode::_SendToAll(const RecordPtr& record)
{
    if (!record) return;
    const bool is7503 = record->GetRecordType() == 7503;
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    bool replaced = false;
    for (size_t i = 0; i < m_listeners.size();) {
        Entry& e = m_listeners[i];
        if (e.listener->IsClosing()) {
            _RemoveListener(e.id, e.descriptor);
            continue;
        }
        if (is7503) {
            // Done once, at the first client that is not closing. Each listener is given the new
            // current record before the same record is offered to its subscription. The cast is
            // unchecked and relies on type 7503 being this class.
            if (!replaced) m_current7503 = std::static_pointer_cast<RemoteControlSonarSettings>(record);
            replaced = true;
            e.listener->SetSonarSettingsRecord(m_current7503);
        }
        e.listener->SendRecord(record);
        ++i;
    }
}

// Called with the bundle lock held, after each packet that may have completed a ping. It returns
// early so that the clients are not held and woken for nothing.
void S7kServerNode::_SendCompletePings()
{
    if (!m_bundle->HasCompletePing()) return;
    // The pings' records reach each client's thread with one wake-up. A client added meanwhile is
    // released without having been held, which does nothing.
    struct WakeHold {
        S7kServerNode& node;
        explicit WakeHold(S7kServerNode& n) : node(n) { Each(&S7kListener::HoldWake); }
        // Runs on every way out of the method, an exception included; a client left held would get
        // its records without ever being woken for them.
        ~WakeHold() { Each(&S7kListener::ReleaseWake); }
        void Each(void (S7kListener::*f)())
        {
            std::lock_guard<std::recursive_mutex> g(node.m_listenersMutex);
            for (Entry& e : node.m_listeners) (e.listener.get()->*f)();
        }
    } hold(*this);
    S7kPingRecords set;
    // One packet can complete several pings, and they leave in the order the bundle holds them.
    // The records of a ping go out in the fixed order below, with the settings 7000 first and the
    // remote-control settings 7503 last.
    while (m_bundle->HasCompletePing()) {
        m_bundle->TakeFront(set);
        _SendToAll(Share(set.r7000));
        _SendToAll(Share(set.r7004));
        _SendToAll(Share(set.r7006));
        _SendToAll(Share(set.r7027));
        _SendToAll(Share(set.r7028));
        _SendToAll(Share(set.r7058));
        _SendToAll(Share(set.r7007));
        _SendToAll(Share(set.r7018));
        _SendToAll(Share(set.r7042));
        _SendToAll(Share(set.r7503));
    }
}

// Takes the frequency in Hz. The record is built under the lock because it reads the installation
// and the device, and is sent afterwards; if building it fails, record stays null and nothing is
// sent.
void S7kServerNode::_Send7030(float frequency)
{
    RecordPtr record;
    {
        std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
        _Guarded("installation record 7030", [&] {
            record = std::make_shared<SonarInstallationParameters>(frequency, m_installation, m_device);
        });
    }
    _SendToAll(record);
}

// Keeps the range equal in the two places that later records are made from: the 7000 template and
// the current 7503. Called with the bundle lock held, which is what guards m_template and lets it
// be changed in place.
void S7kServerNode::_SetRange(float range)
{
    if (m_template) m_template->SetRangeSelection(range);
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    if (!m_current7503) return;
    auto changed = m_current7503->Copy();
    changed->SetRangeSelection(range);
    _ReplaceCurrent7503(std::move(changed));
}

// Listeners may be writing the current record on their threads: a change goes into a copy that
// replaces it. Called with the listeners' lock held.
void S7kServerNode::_ReplaceCurrent7503(std::shared_ptr<RemoteControlSonarSettings> record)
{
    m_current7503 = std::move(record);
    for (Entry& e : m_listeners) e.listener->SetSonarSettingsRecord(m_current7503);
}

// Works like _SetRange: the template is changed in place under the caller's bundle lock, the 7503
// through a copy.
void S7kServerNode::_SetTvg(float absorption, float spreading)
{
    if (m_template) {
        m_template->SetAbsorption(absorption);
        m_template->SetSpreading(spreading);
    }
    std::lock_guard<std::recursive_mutex> g(m_listenersMutex);
    if (m_current7503) {
        auto changed = m_current7503->Copy();
        changed->SetAbsorption(absorption);
        changed->SetSpreading(spreading);
        _ReplaceCurrent7503(std::move(changed));
    }
}

// Adds both settings records of a ping, each guarded by itself, so that a failed 7000 does not
// cost the 7503.
template <typename T>
void S7kServerNode::_AddSettings(const T& record)
{
    std::shared_ptr<const RemoteControlSonarSettings> current;
    {
        std::lock_guard<std::recursive_mutex> l(m_listenersMutex);
        // Holding the pointer is enough to read the record after the lock is released, since later
        // changes replace it with a copy.
        current = m_current7503;
    }
    _Guarded("sonar settings 7000", [&] { m_bundle->AddSonarSettings(record, m_template); });
    _Guarded("sonar settings 7503", [&] { m_bundle->AddRemoteControlSettings(record, current); });
}

void S7kServerNode::_ProcessBathy(const BATHY_PACKET& packet)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const std::shared_ptr<const BathyPoints> bathy = packet ? packet->GetData() : nullptr;
        // values[0] is the switch for bathymetry output: at 0 nothing is built, but the packet is
        // still passed on below. The other sonar handlers do the same with their own index.
        if (bathy && m_bundle->GetSettings().values[0] != 0) {
            m_filter->AddMessage(QString("Got Bathy Packet, Ponts: %1").arg(bathy->points[0].size()));
            // Kept for the side scan, whose 7007 is built with the nadir depth of the latest
            // bathymetry.
            m_nadirDepth = bathy->GetNadirDepth();
            // The bundle gets a copy of its own, so the packet's data, which goes on to other
            // nodes, is not shared with it.
            auto copy = std::make_shared<BathyPoints>(*bathy);
            _Guarded("bathymetry records 7006 and 7027", [&] { m_bundle->AddBathymetry(copy, m_device); });
            _AddSettings(*bathy);
            _Guarded("beam geometry 7004", [&] { m_bundle->AddBeamGeometry(*bathy, m_device); });
            _SendCompletePings();
        }
    }
    // Outside the block, so the bundle lock is free while the following nodes work; null packets
    // and switched-off data are forwarded as well.
    SendToOutputs(packet);
}

void S7kServerNode::_ProcessScan(const SCAN_PACKET& packet)
{
    // The export node behind builds its 7042 from the same scan: it shares the record data
    // while this packet is held here.
    const SampleDataShare share;
    {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const std::shared_ptr<const SonarScan> scan = packet ? packet->GetData() : nullptr;
        if (scan && m_bundle->GetSettings().values[1] != 0) {
            m_filter->AddMessage(QString("Got Sonar Scan, Beams: %1, Samples: %2, Byte Depth: %3")
                                     .arg(scan->GetBeamAngles().size())
                                     .arg(scan->header.ping.sample_count)
                                     .arg(scan->BytesPerSample()));
            _AddSettings(*scan);
            _Guarded("beam geometry 7004", [&] { m_bundle->AddBeamGeometry(*scan, m_device); });
            // m_depthLimit comes from the latest setup and is -1 unless the gate mode there was 1.
            _Guarded("water column 7042",
                     [&] { m_bundle->AddWaterColumn(*scan, m_device, -1.0, m_depthLimit); });
            _SendCompletePings();
        }
    }
    SendToOutputs(packet);
}

void S7kServerNode::_ProcessSideScan(const SIDESCAN_PACKET& packet)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const std::shared_ptr<const SideScan> side = packet ? packet->GetData() : nullptr;
        if (side && m_bundle->GetSettings().values[2] != 0) {
            m_filter->AddMessage(QString("Got Side Scan, Samples: %1, Byte Depth: %2")
                                     .arg(side->header.ping.sample_count)
                                     .arg(side->BytesPerSample()));
            // Must come before _AddSettings: the 7000 and 7503 of this ping are built from the
            // template and the current record, which then already carry this scan's range.
            _SetRange(float(side->MaxRange()));
            _AddSettings(*side);
            _Guarded("side-scan 7007", [&] { m_bundle->AddSideScan(*side, m_device, m_nadirDepth); });
            _SendCompletePings();
        }
    }
    SendToOutputs(packet);
}

void S7kServerNode::_ProcessSnippet(const SNIPPET_PACKET& packet)
{
    const SampleDataShare share;  // the 7028 data, as for the water column
    {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const std::shared_ptr<const SnippetScan> snip = packet ? packet->GetData() : nullptr;
        // values[3] switches the snippets and also the backscatter handled in _ProcessSnippetBS.
        if (snip && m_bundle->GetSettings().values[3] != 0) {
            m_filter->AddMessage(QString("Got Snippet Data, Beams: %1, Samples: %2, Byte Depth: %3")
                                     .arg(snip->header.ping.beam_count)
                                     .arg(snip->header.ping.sample_count)
                                     .arg(snip->BytesPerSample()));
            _AddSettings(*snip);
            _Guarded("beam geometry 7004", [&] { m_bundle->AddBeamGeometry(*snip, m_device); });
            _Guarded("snippets 7028", [&] { m_bundle->AddSnippets(*snip, m_device); });
            _SendCompletePings();
        }
    }
    SendToOutputs(packet);
}

void S7kServerNode::_ProcessSnippetBS(const SNIPPETBS_PACKET& packet)
{
    {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const std::shared_ptr<const SnippetScanBS> bs = packet ? packet->GetData() : nullptr;
        // The scan inside is tested as well, since the ping header and the beam geometry are taken
        // from it and not from the backscatter object.
        if (bs && bs->GetScan() && m_bundle->GetSettings().values[3] != 0) {
            const SnippetScan& scan = *bs->GetScan();
            const PingHeader& p = scan.header.ping;
            m_filter->AddMessage(QString("Got Snippet Data, Beams: %1, Samples: %2, Byte Depth: %3")
                                     .arg(p.beam_count)
                                     .arg(p.sample_count)
                                     .arg(scan.BytesPerSample()));
            // Selected from this ping's bandwidth, frequency and pulse length before
            // AddBackscatter runs, so that the shared calibrator fits the ping. A failure is
            // logged and the 7058 is still attempted.
            _Guarded("backscatter calibration", [&] {
                m_calibrators[0]->SelectCalibration(p.bandwidth, p.tx_frequency, true, p.pulse_length);
            });
            _AddSettings(*bs);
            _Guarded("beam geometry 7004", [&] { m_bundle->AddBeamGeometry(scan, m_device); });
            _Guarded("backscatter 7058", [&] { m_bundle->AddBackscatter(*bs, m_device); });
            _SendCompletePings();
        }
    }
    SendToOutputs(packet);
}

// Renews everything derived from the setup: calibrations, device, depth limit, the 7000 template
// and the current 7503. The bundle lock is held throughout, so no ping is built from a mixture of
// old and new values.
void S7kServerNode::_ProcessSonarSetup(const SETUP_PACKET& packet)
{
    const std::shared_ptr<ISonarSetup> setup = packet ? packet->GetData() : nullptr;
    if (setup) {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const uint64_t hint = packet->GetHint();
        // The 64-bit hint carries two independent sets of flags. A hint of 0x0000000200000001
        // gives high = 2 and low = 1.
        const uint32_t low = uint32_t(hint), high = uint32_t(hint >> 32);
        if ((high & kMultiFrequencyChanged) && setup->HasMsb()) {
            MsbSettings msb;
            setup->GetMsbSettings(msb);
            _Guarded("backscatter calibration", [&] { SelectMsbCalibrations(m_calibrators, msb); });
        }
        // Worked on as a copy and stored back under the listeners' lock further down, so that the
        // lock is not held while the records are built.
        S7kDeviceInfo device;
        {
            std::lock_guard<std::recursive_mutex> l(m_listenersMutex);
            device = m_device;
        }
        if (low & kWholeSetupAnnounced) {
            const std::string partNumber = GetSonarId(setup->GetSetupData());
            SetCalibratorBeamGeometry(m_calibrators, partNumber);
            device.DeviceInfoFromPartNumber(partNumber);
        }
        m_depthLimit = setup->GetGuiGateMode() == 1 ? setup->GetStopDepth() : -1.0;
        // Gain values come with the system state and not with the setup, so they are carried over
        // from the old template into the new records. Before the first template exists, 120 and 0
        // stand in, the same pair used when there is no TVG data.
        const float oldAbsorption = m_template ? m_template->GetAbsorption() : 120.0f;
        const float oldSpreading = m_template ? m_template->GetSpreading() : 0.0f;
        std::shared_ptr<SonarSettings> tmpl;
        std::shared_ptr<RemoteControlSonarSettings> remote;
        _Guarded("sonar settings templates 7000 and 7503", [&] {
            tmpl = std::make_shared<SonarSettings>(*setup, device);
            remote = std::make_shared<RemoteControlSonarSettings>(*setup, device);
            tmpl->SetRangeSelection(-1.0f);
            remote->SetRangeSelection(-1.0f);
            tmpl->SetAbsorption(oldAbsorption);
            tmpl->SetSpreading(oldSpreading);
            remote->SetAbsorption(oldAbsorption);
            remote->SetSpreading(oldSpreading);
        });
        {
            // Device and 7503 change under one lock, so a client added at this moment gets both
            // old or both new. If building the 7503 failed, the clients keep the one they have.
            std::lock_guard<std::recursive_mutex> l(m_listenersMutex);
            m_device = device;
            if (remote) {
                m_current7503 = remote;
                for (Entry& e : m_listeners) e.listener->SetSonarSettingsRecord(m_current7503);
            }
        }
        if (tmpl) m_template = tmpl;
        // The template built from a setup carries no frequency: the setup's transmit frequency
        // (kHz) tells a change, and gives the 7030 its frequency.
        const int frequency = setup->GetSetupData().frequency;
        // Other setup changes send no 7030. A change from 200 to 400 kHz sends one with 400000 Hz.
        // It has to follow the block above, since _Send7030 reads m_device.
        if (frequency != m_setupFrequency) {
            m_setupFrequency = frequency;
            _Send7030(float(frequency) * 1000.0f);
        }
    }
    SendToOutputs(packet);
}

// The hint tells which parts of the state changed, and only those are applied: a packet without
// any of the three flags is just forwarded. Several flags can be set at once, so the tests are
// independent.
void S7kServerNode::_ProcessSystemState(const STATE_PACKET& packet)
{
    const std::shared_ptr<SystemState> state = packet ? packet->GetData() : nullptr;
    if (state) {
        std::lock_guard<std::recursive_mutex> g(m_bundleMutex);
        const uint32_t low = uint32_t(packet->GetHint());
        if (low & kS7kSettingsChanged) m_bundle->SetSettings(state->GetS7kSettings());
        // Only switching off is handled here; while side scan runs, _ProcessSideScan sets the
        // range with each scan.
        if ((low & kSideScanStreamingChanged) && !state->GetSideScanStreaming()) _SetRange(-1.0f);
        if (low & kTvgChanged) {
            // Without TVG data the values return to 120 and 0 instead of staying at the last ones
            // received.
            if (state->GetTvgData()) _SetTvg(state->GetTvgAbsorption(), state->GetTvgSpreading());
            else _SetTvg(120.0f, 0.0f);
        }
    }
    SendToOutputs(packet);
}

// Pan/tilt does not belong to a ping, so the bundle and its lock are left out and the record goes
// straight to the clients. Position data without pan/tilt gives a null pointer and no record.
void S7kServerNode::_ProcessPosData(const POSDATA_PACKET& packet)
{
    const std::shared_ptr<IPosData> record = packet ? packet->GetData() : nullptr;
    std::shared_ptr<IPanTilt> pan;
    if (record) _Guarded("pan/tilt 1017", [&] { pan = record->GetPanTilt(); });
    if (pan) {
        RecordPtr r;
        _Guarded("pan/tilt 1017", [&] { r = std::make_shared<PanTilt>(*pan, m_device); });
        _SendToAll(r);
    }
    SendToOutputs(packet);
}

// One packet can carry several kinds of navigation data, and its flags tell which. With the
// Position and Heading bits set, a 1003 and a 1013 are built from the same data and sent, in the
// order of the calls below.
void S7kServerNode::_ProcessS7kINSData(const S7K_INS_PACKET& packet)
{
    const std::shared_ptr<S7kINS_Data> data = packet ? packet->GetData() : nullptr;
    if (data) {
        const uint32_t flags = packet->GetRecordFlags();
        const S7kINS_Data& d = *data;
        // Builds a record only when its bit is set, so unflagged fields are not sent as if they
        // were new. Each record is guarded alone: a failed 1003 is logged, its null pointer is
        // dropped by _SendToAll, and the 1013 still goes out.
        const auto send = [&](uint32_t bit, const char* step, auto make) {
            if (!(flags & bit)) return;
            RecordPtr r;
            _Guarded(step, [&] { r = make(); });
            _SendToAll(r);
        };
        send(S7kINSDataPacket::Position, "position 1003", [&] { return std::make_shared<Position>(d, m_device); });
        send(S7kINSDataPacket::RollPitchHeave, "roll, pitch and heave 1012",
             [&] { return std::make_shared<RollPitchHeave>(d, m_device); });
        send(S7kINSDataPacket::Heading, "heading 1013", [&] { return std::make_shared<Heading>(d, m_device); });
        send(S7kINSDataPacket::Navigation, "navigation 1015",
             [&] { return std::make_shared<Navigation>(d, m_device); });
        send(S7kINSDataPacket::Attitude, "attitude 1016", [&] { return std::make_shared<Attitude>(d, m_device); });
    }
    SendToOutputs(packet);
}

#include "moc_S7kServerNode.cpp"
