#pragma once
// Graph node that serves the pings of one sonar head as 7k records to any number of TCP clients:
// it builds the record groups some client subscribed to, once per ping, and hands the same
// shared record to every client connection, which keeps the types its client asked for.
// Log category "S7kServerNode".

#include "Export/S7kDeviceInfo.h"
#include "model/ProcessPacketNodeBase.h"

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class RequrringMessageFilter;
class S7kBundle;
class S7kCalibrator;
class S7kListener;
class S7kUnsentBudget;
class StateManager;

namespace S7kDataDefinitions {
class DataRecordFrame;
class RemoteControlSonarSettings;
class SonarSettings;
class SoundVelocityProfile;
}  // namespace S7kDataDefinitions

// The listening socket: hands every accepted descriptor to its callable.
class S7KTCPServer : public QTcpServer {
    Q_OBJECT
public:
    using Handler = std::function<void(int)>;
    explicit S7KTCPServer(QObject* parent = nullptr) : QTcpServer(parent) {}
    void SetHandler(Handler handler) { m_handler = std::move(handler); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    Handler m_handler;
};

class S7kServerNode : public QObject, public ProcessPacketNodeNoChange {
    Q_OBJECT
public:
    using RecordPtr = std::shared_ptr<S7kDataDefinitions::DataRecordFrame>;
    using ProfilePtr = std::shared_ptr<S7kDataDefinitions::SoundVelocityProfile>;
    static constexpr int kPortNotSet = -1;

    // messageIntervalMs: period of the message throttle; maxUnsentBytes: per client, the bytes that
    // may wait in its socket before it is closed.
    explicit S7kServerNode(int messageIntervalMs = 5000,
                           int64_t maxUnsentBytes = int64_t(64) << 20);
    ~S7kServerNode() override;

    // 0 to 65535; any other value leaves the port not set.
    void SetPort(int port);
    // Listens on the address of the setting "s7k_server"/"listen_address" (loopback by default),
    // serving at most "s7k_server"/"max_clients" clients at once (32 by default).
    bool StartListening(const S7kInstallationInfo& installation);
    void StopListening();
    void SetInstallationInfo(const S7kInstallationInfo& installation);
    void SetSoundVelocityProfile(ProfilePtr profile);
    void SetStateManager(StateManager* stateManager);
    void SetMaxUnsentBytes(int64_t bytes);

    int GetPort() const { return m_port; }
    bool IsListening() const;
    // The port the server listens on (0 while it does not).
    uint16_t GetServerPort() const;
    size_t GetListenerCount();
    int GetMaxClients() const { return m_maxClients; }

signals:
    void Send_Message(QString message);

private slots:
    void _OnRemoveListener(const S7kListener* listener);
    void _SendMessage(QString message);

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;
    void _ProcessSnippet(const SNIPPET_PACKET& packet) override;
    void _ProcessSnippetBS(const SNIPPETBS_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;
    void _ProcessPosData(const POSDATA_PACKET& packet) override;
    void _ProcessS7kINSData(const S7K_INS_PACKET& packet) override;

private:
    struct Entry {
        std::unique_ptr<S7kListener> listener;
        int descriptor;
        uint64_t id;  // removal requests name the entry by this, never by a pointer that may be gone
    };

    void AddListener(int socketDescriptor);
    // Closes an accepted descriptor that is not served, with a log line naming its peer and why.
    void _Refuse(int socketDescriptor, const QString& peer, const QString& why);
    void _OnAcceptError(QAbstractSocket::SocketError error);
    // Removes the entry with this id (under the listeners mutex); false when it is gone already.
    bool _RemoveListener(uint64_t id, int descriptor);
    void _RemoveRequested(uint64_t id, int descriptor);
    void _DestroyEntry(Entry& entry);
    void _SendToAll(const RecordPtr& record);
    void _SendCompletePings();
    // The ping's 7000 and 7503 settings from one of its records, with the current 7503 template.
    template <typename T>
    void _AddSettings(const T& record);
    void _Send7030(float frequency);
    // Runs one record-building step; an exception is logged and swallowed.
    template <typename F>
    void _Guarded(const char* step, F&& f);
    void _SetRange(float range);
    void _SetTvg(float absorption, float spreading);
    void _ReplaceCurrent7503(std::shared_ptr<S7kDataDefinitions::RemoteControlSonarSettings> record);

    std::recursive_mutex m_listenersMutex;
    RequrringMessageFilter* m_filter;
    std::vector<Entry> m_listeners;
    uint64_t m_nextId = 1;
    S7kDeviceInfo m_device;
    S7KTCPServer* m_server;
    int m_port = kPortNotSet;
    int64_t m_maxUnsentBytes;
    // The bound over the unsent bytes of all clients together.
    std::shared_ptr<S7kUnsentBudget> m_unsentBudget;
    int m_maxClients = 32;
    std::recursive_mutex m_bundleMutex;
    std::unique_ptr<S7kBundle> m_bundle;
    std::shared_ptr<S7kCalibrator> m_calibrators[3];
    StateManager* m_stateManager = nullptr;
    std::shared_ptr<S7kDataDefinitions::SonarSettings> m_template;
    std::shared_ptr<S7kDataDefinitions::RemoteControlSonarSettings> m_current7503;
    std::mutex m_profileLock;
    ProfilePtr m_profile;
    S7kInstallationInfo m_installation;
    int m_setupFrequency = -1;  // kHz, of the last sonar setup; -1 before the first
    double m_depthLimit = -1.0;
    uint32_t m_nadirDepth = 0;
};
