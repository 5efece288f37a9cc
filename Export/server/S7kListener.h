#pragma once
// One client connection of the 7k TCP server: adopts the socket on a thread of its own, answers
// the client's remote-control requests, keeps its subscription set and writes the records it
// subscribed to as 7k network frames.

#include "Export/S7kDeviceInfo.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class QThread;
class QTcpSocket;
class RequrringMessageFilter;
class StateManager;

namespace S7kDataDefinitions {
class AbstractS7kStream;
class DataRecordFrame;
class RemoteControlSonarSettings;
class SoundVelocityProfile;
struct RemoteControlRequest;
}  // namespace S7kDataDefinitions

class S7kListener;

// The bytes all clients of one server have waiting in their sockets together. Past the bound the
// client with the most is closed, so that clients that stop reading cannot take the program's
// memory however many there are. Thread-safe.
class S7kUnsentBudget {
public:
    static constexpr int64_t kDefaultLimit = int64_t(128) << 20;
    explicit S7kUnsentBudget(int64_t limit = kDefaultLimit) : m_limit(limit) {}
    int64_t Limit() const { return m_limit; }
    int64_t Total();
    // Sets what the client has waiting. Over the bound: the client with the most is chosen and,
    // under the budget's lock (so that it cannot be removed meanwhile), handed to close.
    void Update(S7kListener* client, int64_t unsent,
                const std::function<void(S7kListener* most, int64_t itsBytes, int64_t total)>& close);
    void Remove(S7kListener* client);

private:
    std::mutex m_lock;
    std::map<S7kListener*, int64_t> m_unsent;
    int64_t m_total = 0;
    const int64_t m_limit;
};

class S7kListener : public QObject {
    Q_OBJECT
public:
    using RecordPtr = std::shared_ptr<S7kDataDefinitions::DataRecordFrame>;
    using ProfilePtr = std::shared_ptr<S7kDataDefinitions::SoundVelocityProfile>;

    // A client with more bytes than this waiting in its socket is closed.
    static constexpr int64_t kDefaultMaxUnsentBytes = int64_t(64) << 20;

    // profile: the server's current 1009 record, read under profileLock (which may be null);
    // sonarSettings: the 7503 held from the start, before the first request can be handled.
    S7kListener(int socketDescriptor, const S7kDeviceInfo& device, const ProfilePtr* profile,
                const S7kInstallationInfo& installation, StateManager* stateManager,
                std::mutex* profileLock = nullptr, int64_t maxUnsentBytes = kDefaultMaxUnsentBytes,
                std::shared_ptr<S7kDataDefinitions::RemoteControlSonarSettings> sonarSettings = nullptr,
                std::shared_ptr<S7kUnsentBudget> budget = nullptr);
    ~S7kListener() override;

    // Ends the listener's thread and waits for it: no request is handled after it returns.
    void Shutdown();

    // Queues the record when its type is in the subscription set; drops it otherwise.
    void SendRecord(const RecordPtr& record);
    void SetSonarSettingsRecord(const std::shared_ptr<S7kDataDefinitions::RemoteControlSonarSettings>& record);
    // Between the two, records handed in from other threads wait without waking the listener's
    // thread; ReleaseWake wakes it once for all of them.
    void HoldWake();
    void ReleaseWake();
    int GetSocketDescriptor() const { return m_descriptor; }
    // False when the listener's thread could not be started: the descriptor was never adopted.
    bool IsStarted() const { return m_started; }
    bool IsClosing() const { return m_closing.load(); }
    // Takes the counted types of the set away from the 7k settings' subscriber counts (once per type).
    // Count changes run on the state manager's thread (queued there from any other thread).
    void ReleaseSubscriptionCounts();

    std::set<uint32_t> GetSubscriptions() const;

signals:
    void RemoveListener(const S7kListener* listener);
    void Send_Message(QString text);

private slots:
    void _OnSendingThreadStarted();
    void _SendPackets();
    void _OnTcpSocketError(QAbstractSocket::SocketError error);
    void _OnTcpSocketDisconnected();
    void _OnReadyRead();
    void _PostMessage(const QString& text);

private:
    void _HandleNetworkFrame(const QByteArray& frame);
    void _HandleSubscriptionRequest(const S7kDataDefinitions::RemoteControlRequest& req,
                                    const std::vector<uint32_t>& types);
    void _HandleSingleRecordRequest(const S7kDataDefinitions::RemoteControlRequest& req, uint32_t type);
    void _SendInstallationParameters();
    void _ResetSubscriptions();
    void _ApplyForcedRecords();
    void _Enqueue(const RecordPtr& record);
    // On the listener's thread: queues and sends the records other threads handed in.
    void _TakeIncoming();
    void _WriteRecord(const S7kDataDefinitions::DataRecordFrame& record);
    void _Ack(const S7kDataDefinitions::RemoteControlRequest& req);
    void _Nak(const S7kDataDefinitions::RemoteControlRequest& req);
    void _Close();
    // Closes the connection for its unsent bytes (the reason is logged and posted).
    void _CloseForUnsent(const QString& why);
    // Adds (+1) or takes (-1) one count for each counted type; the read-modify-write of the 7k
    // settings runs on the state manager's thread, like every other writer's.
    void _ChangeCounts(const std::set<uint32_t>& types, int delta);
    bool _IsSupported(uint32_t type) const;

    const int m_descriptor;
    const int64_t m_maxUnsentBytes;
    QTcpSocket* m_socket = nullptr;
    std::unique_ptr<S7kDataDefinitions::AbstractS7kStream> m_sink;
    std::deque<RecordPtr> m_queue;
    // Records from other threads not yet taken; one queued call takes all of them.
    std::vector<RecordPtr> m_incoming;
    std::mutex m_incomingMutex;
    bool m_holdWake = false;  // under m_incomingMutex, as the next
    bool m_wakeHeld = false;  // records came in while held: the wake-up is owed
    mutable std::recursive_mutex m_queueMutex;
    QThread* m_thread;
    QByteArray m_received;
    std::recursive_mutex m_receiveMutex;
    std::atomic<bool> m_closing{false};
    std::atomic<bool> m_removeSent{false};
    S7kDeviceInfo m_device;
    uint16_t m_transmission = 0;
    RequrringMessageFilter* m_filter;
    std::set<uint32_t> m_subscriptions;
    StateManager* m_stateManager;
    std::shared_ptr<S7kDataDefinitions::RemoteControlSonarSettings> m_sonarSettings;
    const ProfilePtr* m_profile;
    std::mutex* m_profileLock;
    S7kInstallationInfo m_installation;
    bool m_started = false;
    // Count changes queued to the state manager and not yet run: while any is, a later change is
    // queued behind it too, so that a release never runs before the raises it takes back.
    std::shared_ptr<std::atomic<int>> m_pendingCounts = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<S7kUnsentBudget> m_budget;  // shared by the server's clients; may be null
    std::atomic<bool> m_overBudget{false};        // chosen to be closed for the bound over all clients
};
