#pragma once
// The object through which the GUI facade talks to one navigation system: it owns the position
// data parser node, runs on "PositionCommunicator Thread", reports the state of the INS data link
// and declares one slot per INS operation.

#include "model/INSSystem.h"
#include "navigation/INSSetup.h"
#include "navigation/NavigationMetaTypes.h"
#include "navigation/PositionDataParser.h"

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class DeviceOperationProgress;
class IProcessPacketNode;
class QThread;
class QTimer;
class ThreadedObject;

namespace INSDataConnection {
enum Status : std::uint64_t {
    Stopped = 0x0,
    Active = 0x1,     // the data port is set up
    Receiving = 0x2,  // data from the POS is arriving
    Waiting = 0x4,    // bound, no data yet
    TimedOut = 0x8,   // the data watchdog expired
    BindFailed = 0x10,
};
inline Status operator|(Status a, Status b) { return Status(std::uint64_t(a) | std::uint64_t(b)); }
}  // namespace INSDataConnection
Q_DECLARE_METATYPE(INSDataConnection::Status)

class PositionCommunicator : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultWatchdogIntervalMs = 2000;

    // posAddress: IPv4 in host order. watchdogIntervalMs: the silence after which the data link
    // counts as timed out.
    explicit PositionCommunicator(std::uint32_t posAddress, int watchdogIntervalMs = kDefaultWatchdogIntervalMs);
    ~PositionCommunicator() override;

    // Moves the communicator onto its own thread and starts it.
    void StartThread();
    // The parser node (null before the thread has started); owned by the communicator.
    PositionDataParser* GetParser() const { return m_parser.get(); }
    std::uint32_t GetPosAddress() const { return m_posAddress; }
    INSDataConnection::Status GetINSDataConnectionStatus() const { return m_status; }
    QThread* GetThread() const;

    virtual int GetProviderType() const = 0;

public slots:
    virtual void PreparePOSServer() = 0;
    virtual void StopPOSData() = 0;
    virtual DeviceOperationProgress* InitializeControlAndConfigure() = 0;
    virtual DeviceOperationProgress* Update(INSSetup setup) = 0;
    virtual DeviceOperationProgress* RestoreFactorySettings(INSSystem system) = 0;
    virtual DeviceOperationProgress* PersistCurrentSettings() = 0;
    virtual DeviceOperationProgress* ConfigureDefaultNmeaSettings() = 0;
    virtual DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() = 0;
    virtual DeviceOperationProgress* Load(QByteArray nvmBuffer, QByteArray zelkSpecificBuffer) = 0;
    virtual DeviceOperationProgress* EnsureRtkViaEthernet(QString ip, uint16_t port, uint16_t inputType) = 0;
    virtual DeviceOperationProgress* FindLocalIpAddress() = 0;
    virtual DeviceOperationProgress* SetRTKServer(QString ip, uint16_t port) = 0;
    virtual void InitiateCalibrationProcess(double headingErrorThreshold) = 0;
    virtual void StartCalibration() = 0;
    virtual void CancelCalibration() = 0;
    // Safe from any thread.
    virtual bool IsLogging() = 0;
    virtual void StartLogging() = 0;
    virtual void StopLogging() = 0;

signals:
    void ParserReady(IProcessPacketNode* parser);
    void ConfigStatus(uint8_t status);
    void ControlError(QString msg);
    void INSDataConnectionStatusChanged(INSDataConnection::Status status);
    void INSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t hint);
    void INSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint);
    void CalibrationProcessInitiated();
    void CalibrationProcessCancelled();
    void InitAndConfigCompleted();
    void NmeaGGAReceived(std::shared_ptr<NmeaGGA> nmeaGGA);
    void LocalIpAddress(QString ip);

protected:
    virtual std::unique_ptr<PositionDataParserUtil> CreateDataParserUtil() = 0;
    virtual std::unique_ptr<PositionStatusParserUtil> CreateStatusParserUtil() = 0;

    // True on the communicator's thread (or while no thread runs).
    bool IsOnOwnThread() const;
    // Runs f on the communicator's thread and waits for it (directly when already there).
    void RunBlockingOnOwnThread(const std::function<void()>& f);
    // Emits ParserReady(nullptr) once, while the parser still lives.
    void ReleaseParser();
    // Deletes the parser (on the communicator's thread).
    void DeleteParser();
    // ConfigStatus together with the parser's status packet.
    void _ReportConfigStatus(std::uint8_t status);
    void SetStatus(INSDataConnection::Status status) { m_status = status; }

protected slots:
    virtual void _OnThreadStarted();
    virtual void _Cleanup() = 0;
    void _StartINSDataConnectionTimer();
    void _StopINSDataConnectionTimer();

private:
    void _OnThreadStart();

    const std::uint32_t m_posAddress;
    std::unique_ptr<PositionDataParser> m_parser;
    ThreadedObject* m_thread = nullptr;
    INSDataConnection::Status m_status = INSDataConnection::Stopped;
    QTimer* m_watchdog = nullptr;
    int m_watchdogIntervalMs;
    bool m_parserReleased = false;
};
