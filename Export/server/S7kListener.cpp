/*
 * Serves one TCP client on a thread of its own: it reads requests, keeps the set of subscribed
 * record types and writes records to the socket. Incoming bytes are cut into frames, parsed and
 * answered through _Ack, _Nak or a record. Records handed in by other threads gather in
 * m_incoming, and a queued call moves them to m_queue, which is written out on the listener's
 * thread. A budget shared by the clients picks the one with the most unsent bytes when their sum
 * passes the limit. The ways to end a connection meet in _Close, which asks the owner to remove
 * the listener and stops the thread.
 */
#include "Export/server/S7kListener.h"

#include "Engine/StateManager.h"
#include "Export/S7kNavigationRecords.h"
#include "Export/S7kRecord.h"
#include "Export/S7kSettingsRecords.h"
#include "Export/S7kStreams.h"
#include "Export/server/S7kRequestFrames.h"
#include "Export/server/S7kSubscriptionRules.h"
#include "app/messagefilter/RequrringMessageFilter.h"
#include "model/ISonarSetup.h"
#include "model/SonarTypeInfo.h"
#include "model/SystemStateRecords.h"
#include "model/ThreadName.h"

#include <QDateTime>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

using namespace S7kDataDefinitions;

namespace {

log4cpp::Category& s_s7kListenerLog = log4cpp::Category::getInstance("S7kListener");

RemoteControlRequest ToRequest(const s7k_requests::Request& r)
{
    RemoteControlRequest req;
    req.remote_control_id = r.remote_id;
    // Ticket and tracking number take 4 + 16 = 20 bytes. A shorter header leaves both at zero, so
    // a truncated request can still be refused.
    if (r.type_header.size() >= 20) {
        std::memcpy(&req.ticket, r.type_header.constData(), 4);
        std::memcpy(req.tracking_number, r.type_header.constData() + 4, 16);
    }
    return req;
}

}  // namespace

// The listener has no parent, since Qt does not move an object with a parent to another thread.
// The profile is kept as a pointer to the owner's shared pointer, so a later request gets the
// profile current at that time; the pointer and its lock must outlive the listener.
S7kListener::S7kListener(int socketDescriptor, const S7kDeviceInfo& device, const ProfilePtr* profile,
                         const S7kInstallationInfo& installation, StateManager* stateManager,
                         std::mutex* profileLock, int64_t maxUnsentBytes,
                         std::shared_ptr<RemoteControlSonarSettings> sonarSettings,
                         std::shared_ptr<S7kUnsentBudget> budget)
    : QObject(nullptr),
      m_descriptor(socketDescriptor),
      m_maxUnsentBytes(maxUnsentBytes),
      m_thread(new QThread),
      m_device(device),
      m_stateManager(stateManager),
      m_sonarSettings(std::move(sonarSettings)),
      m_profile(profile),
      m_profileLock(profileLock),
      m_installation(installation),
      m_budget(std::move(budget))
{
    // Made as a child before moveToThread, so that it moves to the listener's thread together with
    // its parent.
    m_filter = new RequrringMessageFilter(this);
    connect(m_filter, &RequrringMessageFilter::MessageReady, this, &S7kListener::_PostMessage);
    // The socket and the sink belong to the listener's thread: freed there as it ends.
    connect(
        m_thread, &QThread::finished, this,
        [this]() {
            // The sink keeps a plain pointer to the socket, so it goes first.
            m_sink.reset();
            delete m_socket;
            m_socket = nullptr;
            if (m_budget) m_budget->Remove(this);
        },
        Qt::DirectConnection);
    // The subscription set is whole before the thread can handle a first request.
    _ResetSubscriptions();
    _ApplyForcedRecords();
    moveToThread(m_thread);
    connect(m_thread, &QThread::started, this, &S7kListener::_OnSendingThreadStarted);
    // The thread has made its event loop (and taken its descriptors) once it reports started: the
    // owner knows then what the next client can still have.
    QSemaphore running;
    // Both started handlers run directly in the new thread in the order they were connected, so
    // the semaphore is released only after the socket was adopted or the listener began to close.
    const QMetaObject::Connection onStart =
        connect(m_thread, &QThread::started, [&running] { running.release(); });
    m_thread->start(QThread::currentThread()->priority());
    // A thread that could not be created is neither running nor finished.
    m_started = m_thread->isRunning() || m_thread->isFinished();
    // Without a thread nobody would release the semaphore and the constructor would wait forever.
    if (m_started) running.acquire();
    // The handler refers to the local semaphore and must not outlast it.
    disconnect(onStart);
}

// Remove comes first because it waits for the budget's lock, under which another client may just
// be choosing this one. The thread can still write until Shutdown ends it and so enter itself
// again; the finished handler takes that entry off.
S7kListener::~S7kListener()
{
    if (m_budget) m_budget->Remove(this);
    Shutdown();
    delete m_thread;
}

// ---- S7kUnsentBudget

int64_t S7kUnsentBudget::Total()
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_total;
}

// Replaces the client's last count, keeps m_total equal to the sum of the entries, and picks at
// most one client to close. With a limit of 100 and clients at 60 and 30, a report of 50 from the
// second makes 110: the first is taken off, 50 remain, and close gets 60 and 110. close runs under
// the lock, so it must not call Total, Update or Remove, which would lock the same mutex again.
void S7kUnsentBudget::Update(S7kListener* client, int64_t unsent,
                             const std::function<void(S7kListener*, int64_t, int64_t)>& close)
{
    std::lock_guard<std::mutex> g(m_lock);
    // A client not yet known gets an entry of zero here, so its whole count is added, and the
    // search below has at least one entry.
    int64_t& held = m_unsent[client];
    m_total += unsent - held;
    held = unsent;
    if (m_total <= m_limit) return;
    auto most = m_unsent.begin();
    for (auto it = m_unsent.begin(); it != m_unsent.end(); ++it)
        if (it->second > most->second) most = it;
    // Both values are copied before the erase, which ends the life of the entry.
    const int64_t bytes = most->second;
    S7kListener* chosen = most->first;
    // Taken off at once: one client is chosen per excess, not the same one again.
    m_total -= bytes;
    m_unsent.erase(most);
    close(chosen, bytes, m_total + bytes);
}

// A client without an entry changes nothing, so the several closing paths may each call this.
void S7kUnsentBudget::Remove(S7kListener* client)
{
    std::lock_guard<std::mutex> g(m_lock);
    const auto it = m_unsent.find(client);
    if (it == m_unsent.end()) return;
    m_total -= it->second;
    m_unsent.erase(it);
}

// Must be called from another thread, as a thread cannot wait for its own end. The finished
// handler has freed sink and socket by the time wait returns.
void S7kListener::Shutdown()
{
    m_thread->quit();
    m_thread->wait();
}

std::set<uint32_t> S7kListener::GetSubscriptions() const
{
    std::lock_guard<std::recursive_mutex> g(m_queueMutex);
    return m_subscriptions;
}

// The entry for records that go only to subscribers; replies skip this check and use _Enqueue
// directly. The lock is let go before the record is handed on, so a record that passed the check
// can still go out after its subscription has ended.
void S7kListener::SendRecord(const RecordPtr& record)
{
    if (!record) return;
    {
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        if (m_subscriptions.count(record->GetRecordType()) == 0) return;
    }
    _Enqueue(record);
}

void S7kListener::SetSonarSettingsRecord(const std::shared_ptr<RemoteControlSonarSettings>& record)
{
    std::lock_guard<std::recursive_mutex> g(m_queueMutex);
    m_sonarSettings = record;
}

// Turns the types into changes per counter and applies them on the state manager's thread. Types
// with a negative index have no counter, and types sharing an index add up. The amounts are passed
// on as differences, not as new totals, because the settings may change before the call runs.
void S7kListener::_ChangeCounts(const std::set<uint32_t>& types, int delta)
{
    if (!m_stateManager) return;
    std::array<int, 5> change{};
    bool any = false;
    for (uint32_t t : types) {
        const int i = s7k_subscriptions::CountIndex(t);
        if (i < 0) continue;
        change[size_t(i)] += delta;
        any = true;
    }
    if (!any) return;
    // Changes are queued in the order they are made, and each one reads the settings as the
    // manager holds them then, so no update of another writer is lost.
    QPointer<StateManager> guard(m_stateManager);
    const auto apply = [guard, change] {
        if (!guard) return;
        S7kSettings s = guard->GetS7kSettings();
        for (size_t i = 0; i < change.size(); ++i)
            // A count never goes below zero, whatever else wrote the settings.
            s.values[i] = std::max(0, s.values[i] + change[i]);
        guard->SetS7kSettings(s);
    };
    // On the manager's own thread a change runs at once, unless earlier ones still wait in its queue.
    if (QThread::currentThread() == m_stateManager->thread() && m_pendingCounts->load() == 0) {
        apply();
        return;
    }
    // The queued call holds this counter and the guarded manager but not the listener, which may
    // be gone when it runs.
    const auto pending = m_pendingCounts;
    // Raised before the call is posted, so a later change on the manager's thread sees it waiting
    // and queues behind it instead of overtaking it.
    pending->fetch_add(1);
    QMetaObject::invokeMethod(
        m_stateManager,
        [apply, pending] {
            apply();
            pending->fetch_sub(1);
        },
        Qt::QueuedConnection);
}

void S7kListener::ReleaseSubscriptionCounts()
{
    std::lock_guard<std::recursive_mutex> g(m_queueMutex);
    _ChangeCounts(m_subscriptions, -1);
    // Counts are released once: the set keeps only the types that change no count.
    for (auto it = m_subscriptions.begin(); it != m_subscriptions.end();) {
        if (s7k_subscriptions::CountIndex(*it) >= 0) it = m_subscriptions.erase(it);
        else ++it;
    }
}

// The counts of the old set must be given back before it is replaced, or they would stay raised
// for types no longer subscribed. The lock is recursive, which lets the release take it again.
void S7kListener::_ResetSubscriptions()
{
    std::lock_guard<std::recursive_mutex> g(m_queueMutex);
    ReleaseSubscriptionCounts();
    m_subscriptions = {7001, 7501, 7502};
}

// Subscribes the client to the configured types without a request. Side scan, snippet and water
// column types are added only if their streaming is on at this moment, as this runs once, during
// construction.
void S7kListener::_ApplyForcedRecords()
{
    if (!m_stateManager) return;
    const S7kSettings s = m_stateManager->GetS7kSettings();
    if (!s.force_push) return;
    std::lock_guard<std::recursive_mutex> g(m_queueMutex);
    for (uint16_t t : s.forced_s7k_records) {
        // A type listed twice or already in the set must raise its count only once, since it is
        // also released once.
        if (m_subscriptions.count(t)) continue;
        if (t == 7007 && !m_stateManager->GetSideScanStreaming()) continue;
        if (t == 7028 && !m_stateManager->GetSnippetStreaming()) continue;
        if (t == 7042 && !m_stateManager->GetWaterColumnStreaming()) continue;
        _ChangeCounts({t}, +1);
        m_subscriptions.insert(t);
    }
}

// Without a state manager or setup the rules are asked with flag false and mode 0.
bool S7kListener::_IsSupported(uint32_t type) const
{
    bool flag = false;
    int mode = 0;
    if (m_stateManager && m_stateManager->GetSonarSetup()) {
        const auto& setup = m_stateManager->GetSonarSetup();
        SonarTypeInfo info;
        setup->GetSonarType(info);
        flag = info.GetFlag();
        mode = setup->GetSetupData().mode;
    }
    return s7k_subscriptions::IsSupported(type, flag, mode);
}

// Reads the socket and therefore belongs on the listener's thread. Without a socket the address
// part is left out and the line is the time followed by, for descriptor 17, "Desc: 17 - Receiving
// data".
void S7kListener::_PostMessage(const QString& text)
{
    QString line = QDateTime::currentDateTime().toString(Qt::ISODate) + " - ";
    if (m_socket) line += QString("IP: %1. ").arg(m_socket->peerAddress().toString());
    line += QString("Desc: %1").arg(m_descriptor) + " - " + text + "\n";
    emit Send_Message(line);
}

void S7kListener::_OnSendingThreadStarted()
{
    SetCurrentThreadName("Listener " + std::to_string(m_descriptor) + " Thread");
    // Created here and not in the constructor, so that the socket belongs to the thread whose
    // event loop serves it.
    m_socket = new QTcpSocket(this);
    if (!m_socket->setSocketDescriptor(m_descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete m_socket;
        m_socket = nullptr;
        s_s7kListenerLog.error("Not able to set socket descriptor");
        _PostMessage("Not able to set socket descriptor");
        // Without a socket nothing can be served: close as after a socket error.
        _Close();
        return;
    }
    m_sink = std::make_unique<QTcpS7kStream>(m_socket);
    connect(m_socket, &QTcpSocket::readyRead, this, &S7kListener::_OnReadyRead);
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            &S7kListener::_OnTcpSocketError);
    connect(m_socket, &QTcpSocket::disconnected, this, &S7kListener::_OnTcpSocketDisconnected);
    // Bytes that arrived before the signals were connected.
    if (m_socket->bytesAvailable() > 0) _OnReadyRead();
}

void S7kListener::_OnReadyRead()
{
    if (!m_socket) return;
    _PostMessage("Receiving data");
    std::lock_guard<std::recursive_mutex> g(m_receiveMutex);
    const QByteArray bytes = m_socket->readAll();
    s_s7kListenerLog.info("Receiving s7k request: %d", int(bytes.size()));
    // TCP keeps no frame borders: a read may end inside a frame or bring several. The bytes are
    // therefore collected across calls, and the loop runs until no whole frame is left.
    m_received += bytes;
    // A closing listener handles nothing more: its counts are about to be released.
    while (!m_closing) {
        QByteArray frame;
        QStringList messages;
        const bool got = s7k_requests::ExtractNetworkFrame(m_received, frame, messages);
        for (const QString& m : messages) {
            s_s7kListenerLog.info("%s", m.toStdString().c_str());
            _PostMessage(m);
        }
        if (!got) break;
        _HandleNetworkFrame(frame);
    }
}

// Only truncated and valid requests are answered. A frame too short for its header and a frame
// that is no request are just logged, while a truncated request is refused with what could be read
// of its ticket.
void S7kListener::_HandleNetworkFrame(const QByteArray& frame)
{
    using s7k_requests::Request;
    if (m_closing) return;
    const Request r = s7k_requests::ParseRequest(frame);
    switch (r.kind) {
    case Request::Kind::NoReply:
        s_s7kListenerLog.warn("Request frame of %d bytes too short for its header, not answered", int(frame.size()));
        _PostMessage(QString("Request frame of %1 bytes too short for its header, not answered").arg(frame.size()));
        return;
    case Request::Kind::NotRequest: {
        const QString m = QString("Can't respond to Data Record Frames with record type id %1").arg(r.record_type);
        s_s7kListenerLog.info("%s", m.toStdString().c_str());
        _PostMessage(m);
        return;
    }
    case Request::Kind::Truncated: {
        const QString m = QString("Remote Control request %1 is too short for its data").arg(r.remote_id);
        s_s7kListenerLog.warn("%s", m.toStdString().c_str());
        _PostMessage(m);
        _Nak(ToRequest(r));
        return;
    }
    case Request::Kind::Valid:
        break;
    }
    const RemoteControlRequest req = ToRequest(r);
    switch (r.remote_id) {
    case 1050:
        _HandleSingleRecordRequest(req, r.single_type);
        break;
    case 1051:
        _HandleSubscriptionRequest(req, r.types);
        break;
    case 1052:
        s_s7kListenerLog.info("Got End All Subscriptions Request");
        _PostMessage("Got End All Subscriptions Request");
        _Ack(req);
        _ResetSubscriptions();
        break;
    default: {
        _Nak(req);
        const QString m = QString("Remote Control Type %1 is not supported").arg(r.remote_id);
        s_s7kListenerLog.info("%s", m.toStdString().c_str());
        _PostMessage(m);
    }
    }
}

// One supported type is enough for an acknowledgement: of three types with one supported, that one
// is added and the request is acknowledged, with the other two only logged. A list with no
// supported type, or an empty one, is refused.
void S7kListener::_HandleSubscriptionRequest(const RemoteControlRequest& req, const std::vector<uint32_t>& types)
{
    bool any = false;
    bool want7030 = false;
    for (uint32_t t : types) {
        QString m = QString("Got Record Subscription Request of type %1").arg(t);
        s_s7kListenerLog.info("%s", m.toStdString().c_str());
        _PostMessage(m);
        if (_IsSupported(t)) {
            m = QString("Adding record %1 to subscription").arg(t);
            _PostMessage(m);
            s_s7kListenerLog.info("%s", m.toStdString().c_str());
            any = true;
            std::lock_guard<std::recursive_mutex> g(m_queueMutex);
            // A repeated subscription must not raise the count again, because the set holds the
            // type once and gives back one count.
            if (!m_subscriptions.count(t)) {
                _ChangeCounts({t}, +1);
                m_subscriptions.insert(t);
            }
            if (t == 7030) want7030 = true;
        } else {
            m = QString("Record Subscription to record of type %1 not supported").arg(t);
            _PostMessage(m);
            s_s7kListenerLog.info("%s", m.toStdString().c_str());
        }
    }
    if (any) _Ack(req);
    else _Nak(req);
    // Sent after the acknowledgement, and again for each request that names 7030, even if it was
    // subscribed before.
    if (want7030) _SendInstallationParameters();
}

// Answers from what the listener holds, whether or not the type is subscribed. For 1009 the
// profile itself is the answer and no acknowledgement precedes it; 7001 and 7503 are acknowledged
// first.
void S7kListener::_HandleSingleRecordRequest(const RemoteControlRequest& req, uint32_t type)
{
    s_s7kListenerLog.info("Got Single Record Request of type %u", type);
    switch (type) {
    case 1009: {
        ProfilePtr profile;
        if (m_profile) {
            if (m_profileLock) {
                // The lock covers only the copy of the shared pointer; the copy then keeps the
                // profile alive while it waits to be sent, even if the owner replaces it.
                std::lock_guard<std::mutex> g(*m_profileLock);
                profile = *m_profile;
            } else {
                profile = *m_profile;
            }
        }
        if (profile) _Enqueue(profile);
        else _Nak(req);
        break;
    }
    case 7001:
        _Ack(req);
        _Enqueue(std::make_shared<Configuration>(m_device));
        break;
    case 7503: {
        // Held across both calls so the settings cannot be exchanged between the check and the
        // sending; _Enqueue takes it again on this thread, which needs the recursive mutex.
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        if (m_sonarSettings) {
            _Ack(req);
            _Enqueue(m_sonarSettings);
        } else {
            _Nak(req);
        }
        break;
    }
    default: {
        _Nak(req);
        const QString m = QString("Single Remote Control Request for record of type %1 is not supported").arg(type);
        s_s7kListenerLog.info("%s", m.toStdString().c_str());
        _PostMessage(m);
    }
    }
}

void S7kListener::_SendInstallationParameters()
{
    std::shared_ptr<RemoteControlSonarSettings> held;
    {
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        held = m_sonarSettings;
    }
    // Without settings there is no frequency to report, so nothing is sent.
    if (!held) return;
    SendRecord(std::make_shared<SonarInstallationParameters>(held->GetFrequency(), m_installation, m_device));
}

void S7kListener::_Ack(const RemoteControlRequest& req)
{
    _Enqueue(std::make_shared<RemoteControlAcknowledge>(req, m_device));
}

void S7kListener::_Nak(const RemoteControlRequest& req)
{
    _Enqueue(std::make_shared<RemoteControlNotAcknowledge>(req, m_device));
}

// On the listener's own thread the record is queued and written before the call returns, so
// replies keep their order. From another thread it only joins m_incoming, and the first record
// into an empty list posts the wake-up: of three handed in before the listener runs, one posts and
// two ride along.
void S7kListener::_Enqueue(const RecordPtr& record)
{
    // A client closed for its unsent bytes takes no more.
    if (m_overBudget.load() || m_closing.load()) return;
    if (QThread::currentThread() == thread()) {
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        // Records enter at the front and _SendPackets takes them from the back, so the oldest goes
        // out first.
        m_queue.push_front(record);
        _SendPackets();
        return;
    }
    bool first;
    {
        // Not the queue's lock: that one is held while the listener writes.
        std::lock_guard<std::mutex> g(m_incomingMutex);
        first = m_incoming.empty();
        m_incoming.push_back(record);
        if (first && m_holdWake) {
            m_wakeHeld = true;
            first = false;
        }
    }
    // A call already on its way (or owed) takes this record too: the thread is woken once for them all.
    if (first)
        QMetaObject::invokeMethod(this, [this] { _TakeIncoming(); }, Qt::QueuedConnection);
}

// Lets a caller hand in several records before the thread is woken. It needs a later ReleaseWake,
// as otherwise the records stay in m_incoming; holds do not nest, so one release ends them.
void S7kListener::HoldWake()
{
    std::lock_guard<std::mutex> g(m_incomingMutex);
    m_holdWake = true;
}

void S7kListener::ReleaseWake()
{
    bool wake;
    {
        std::lock_guard<std::mutex> g(m_incomingMutex);
        m_holdWake = false;
        wake = m_wakeHeld;
        m_wakeHeld = false;
    }
    // Posted only if a record arrived in an empty list during the hold; otherwise there is nothing
    // to fetch or a call is already on its way.
    if (wake)
        QMetaObject::invokeMethod(this, [this] { _TakeIncoming(); }, Qt::QueuedConnection);
}

void S7kListener::_TakeIncoming()
{
    std::vector<RecordPtr> records;
    {
        std::lock_guard<std::mutex> g(m_incomingMutex);
        // The swap leaves the list empty, so the next record handed in posts a new call and none
        // is left waiting.
        records.swap(m_incoming);
    }
    if (m_overBudget.load()) return;
    // Each one as if it had come alone, in the order handed in; the queue's lock is not held while
    // writing, so a thread handing in the next record does not wait for the socket.
    for (const RecordPtr& record : records) {
        {
            std::lock_guard<std::recursive_mutex> g(m_queueMutex);
            m_queue.push_front(record);
        }
        _SendPackets();
    }
}

// Writes until the queue is empty or the client is closing. Exceptions end the connection here and
// do not reach the event loop.
void S7kListener::_SendPackets()
{
    if (m_closing) return;
    size_t length;
    {
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        length = m_queue.size();
    }
    if (length > 250) s_s7kListenerLog.warn("Sending Queue for: %d is big: %d", m_descriptor, int(length));
    try {
        for (;;) {
            RecordPtr record;
            {
                std::lock_guard<std::recursive_mutex> g(m_queueMutex);
                if (m_queue.empty() || m_closing) break;
                // This reference keeps the record alive while it is written without this
                // function's lock.
                record = m_queue.back();
                m_queue.pop_back();
            }
            if (m_overBudget.load()) break;  // its close is on its way: nothing more is written
            _WriteRecord(*record);
        }
        if (length > 250) s_s7kListenerLog.info("Finished big sending queue for: %d", m_descriptor);
    } catch (const std::runtime_error& e) {
        s_s7kListenerLog.error("Runtime Error: %s", e.what());
        _PostMessage(QString("Runtime Error: ") + e.what());
        _Close();
    } catch (const std::exception& e) {
        s_s7kListenerLog.error("Exception occurred: %s", e.what());
        _PostMessage(QString("Exception occurred: ") + e.what());
        _Close();
    } catch (...) {
        s_s7kListenerLog.error("Unknown Error");
        _PostMessage("Unknown Error occurred");
        _Close();
    }
}

// Writes one record and then checks what the socket still holds, first against this client's own
// limit and then against the shared budget. A short write throws, and _SendPackets closes the
// connection.
void S7kListener::_WriteRecord(const DataRecordFrame& record)
{
    // No socket (not adopted or already gone): nothing can be written.
    if (!m_sink) return;
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || !m_socket->isWritable()) {
        // The peer left between two records: close as after a disconnection, without a write.
        if (!m_closing.exchange(true)) {
            const QString m = QString("TCP Socket no longer connected: %1").arg(m_descriptor);
            s_s7kListenerLog.info("%s", m.toStdString().c_str());
            _PostMessage(m);
        }
        {
            std::lock_guard<std::recursive_mutex> g(m_queueMutex);
            m_queue.clear();
        }
        _Close();
        return;
    }
    m_filter->AddMessage(QString("Writing record (%1) to client.").arg(record.GetRecordType()));
    // Raised once a record, so the fragments of one record carry the same number.
    ++m_transmission;
    if (!record.WriteFragmented(*m_sink, m_transmission))
        throw std::runtime_error("the socket took fewer bytes than the record holds");
    const int64_t unsent = m_socket ? int64_t(m_socket->bytesToWrite()) : 0;
    if (unsent > m_maxUnsentBytes) {
        if (m_budget) m_budget->Remove(this);
        _CloseForUnsent(QString("has %1 bytes not yet sent, more than the limit of %2").arg(unsent).arg(m_maxUnsentBytes));
        return;
    }
    if (!m_budget) return;
    m_budget->Update(this, unsent, [this](S7kListener* most, int64_t bytes, int64_t total) {
        const QString why = QString("has the most bytes not yet sent (%1) while all clients together have %2, more "
                                    "than the limit of %3")
                                .arg(bytes)
                                .arg(total)
                                .arg(m_budget->Limit());
        // The own socket can be closed right here; another client's socket may only be touched on
        // its own thread, hence the queued call below.
        if (most == this) {
            _CloseForUnsent(why);
            return;
        }
        // Closed on its own thread; a listener being destroyed waits for the budget's lock first.
        // Until then it writes and takes nothing more.
        most->m_overBudget = true;
        QMetaObject::invokeMethod(most, [most, why] { most->_CloseForUnsent(why); }, Qt::QueuedConnection);
    });
}

void S7kListener::_CloseForUnsent(const QString& why)
{
    if (m_closing.load() || !m_socket) return;
    // Read before the abort, after which the socket no longer knows its peer.
    const QString peer = m_socket->peerAddress().toString() + ":" + QString::number(m_socket->peerPort());
    const QString m = QString("Client %1 (descriptor %2) %3: closing the connection").arg(peer).arg(m_descriptor).arg(why);
    s_s7kListenerLog.warn("%s", m.toStdString().c_str());
    _PostMessage(m);
    {
        std::lock_guard<std::recursive_mutex> g(m_queueMutex);
        m_queue.clear();
    }
    // Set before the abort, which emits disconnected: that handler then returns at once and does
    // not report a second ending.
    m_closing = true;
    // Drops the unsent bytes, where an orderly disconnect would wait for a client that does not
    // read them.
    m_socket->abort();
    _Close();
}

// When the peer closes, Qt reports an error before disconnected. _Close sets m_closing, so the
// second handler does nothing.
void S7kListener::_OnTcpSocketError(QAbstractSocket::SocketError error)
{
    if (m_closing) return;
    const QString m = QString("Tcp Socket Error for : %1. Error Message: %2. Socket Error: %3")
                          .arg(m_socket ? m_socket->peerAddress().toString() : QString())
                          .arg(m_socket ? m_socket->errorString() : QString())
                          .arg(int(error));
    s_s7kListenerLog.error("%s", m.toStdString().c_str());
    _PostMessage(m);
    _Close();
}

void S7kListener::_OnTcpSocketDisconnected()
{
    if (m_closing) return;
    m_closing = true;
    const QString m =
        QString("TCP Socket disconnected: %1").arg(m_socket ? m_socket->peerAddress().toString() : QString());
    s_s7kListenerLog.info("%s", m.toStdString().c_str());
    _PostMessage(m);
    _Close();
}

// May be called repeatedly, as several closing paths can meet here. It deletes nothing: quit ends
// the event loop once control returns to it, and the finished handler then frees the sink and the
// socket.
void S7kListener::_Close()
{
    m_closing = true;
    // The owner removes a listener once: the signal goes out only the first time.
    if (!m_removeSent.exchange(true)) emit RemoveListener(this);
    m_thread->quit();
    s_s7kListenerLog.info("Quitting Thread for listener %d", m_descriptor);
}

#include "moc_S7kListener.cpp"
