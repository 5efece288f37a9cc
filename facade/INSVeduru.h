#pragma once
// The navigation equipment of one live bathymetric sonar: the link to the POS (or a TSS1 motion
// sensor on a serial port used instead), the integrated control gated on the POS firmware, the
// NTRIP settings and client state, and the INS status texts of the panels and status bar.
// Every member is touched on the GUI thread only.

#include "facade/PositionVeduruBase.h"
#include "facade/api/IINSVeduru.h"
#include "facade/api/NTRIPVeduru.h"

#include "navigation/NtripTypes.h"
#include "navigation/PositionCommunicator.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class IProcessPacketNode;
struct OffsetsVector;
class NtripClient;
class QTimer;
class Tss1Input;
struct SonarStatus;

namespace zelk_gui_facade {

class INSVeduru : public QObject, public PositionVeduruBase, public IINSVeduru, public NTRIPVeduru {
    Q_OBJECT
public:
    // txIntervalMs: the RTK transmission watchdog; retryMs: the wait before a repeated RTK server
    // announcement or RTK-via-Ethernet set-up.
    explicit INSVeduru(IVeduruSignals* emitter, int txIntervalMs = 5000, int retryMs = 2000);
    ~INSVeduru() override;

    // Address 0 (no provider configured) creates no communicator.
    void ConnectINS(quint32 posAddress);
    void OnSonarStatusChanged(std::shared_ptr<SonarStatus> status, uint64_t flags);
    // The link to the POS; none before ConnectINS or while TSS1 is used.
    PositionCommunicator* GetCommunicator() const { return m_communicator; }

    // PositionVeduruBase
    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t flags) override;
    void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t flags) override;
    void OnINSSystemChanged() override;

    // IINSVeduru
    void StartTss1(int port, int baudRate) override;
    void StopTss1() override;
    void ClearChanges() override { m_changes = 0; }
    uint64_t GetChanges() override { return m_changes; }
    INSConnectionInfo GetConnectionInfo() override { return m_connection; }
    INSStatusInfo GetStatusInfo() override { return m_statusInfo; }
    void StartLogging() override;
    void StopLogging() override;
    void PreparePOSServer() override;
    void StopPOSData() override;
    std::shared_ptr<INSSetup> GetINSSetup() override;
    DeviceOperationProgress* Load(QByteArray a, QByteArray b) override;
    DeviceOperationProgress* Update(const INSSetup& setup) override;
    DeviceOperationProgress* RestoreFactorySettings() override;
    DeviceOperationProgress* PersistCurrentSettings() override;
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override;
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override;
    bool ConnectAlignment(AliCaliMan* manager) override;

    // NTRIPVeduru
    NtripSettings GetNtripSettings() override { return m_ntrip; }
    void SetNtripSettings(const NtripSettings& settings) override;
    void ResetNtripClient() override;
    void FetchSources() override;
    void Connect() override;
    void QuickConnect() override;
    void Disconnect() override;
    DeviceOperationProgress* EnsureRtkViaEthernet() override;

signals:
    void ParserReady(IProcessPacketNode* parser);
    void ConfigStatus(uint8_t status);
    void ControlError(QString error);
    void NtripStatusChanged(std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint);

private slots:
    void _InitializeNTRIPClient();
    void _CheckAutoStartNtripClient();
    void _OnNtripStatusChanged(std::shared_ptr<NtripStatus> status, NtripStatusHint::Hint hint);
    void _OnNTRIPClientNotify(QString msg);
    void _OnNtripClientInitialized();
    void _OnNTRIPClientConnectionChange(uint8_t connection);
    void _OnNTRIPSourceTableReceived(NtripSourceList sources);
    void _OnBytesReceived(uint64_t totalBytesReceived);
    void _OnBytesWritten(uint64_t totalBytesWritten);
    void _OnNmeaGGAReceived(std::shared_ptr<NmeaGGA> nmeaGGA);
    void _OnRTKServerStarted(uint16_t port);
    void _SendRTKServerInfo();
    void _SendRTKServerInfo(QString ip);
    void _ResetNtripTxTimer(bool start);
    void _OnNtripTxTimeout();
    void _OnINSDataConnectionStatusChanged(INSDataConnection::Status status);

private:
    struct StoredNtrip;
    struct StoreAnswer;
    void _WriteNtrip();
    // The stored NTRIP settings as the credential store's answer gives them.
    void _OnStoredNtripRead(const StoredNtrip& read);
    // Runs work on the credential store's thread with a copy of input, and apply with its result
    // on the GUI thread: at once when it came within a short wait, else when it comes (not after
    // this object has gone).
    void _OffGuiThread(std::function<void(StoredNtrip&)> work, const StoredNtrip& input,
                       std::function<void(INSVeduru&, const StoredNtrip&)> apply);
    // loud: the first retry for its cause (a warning); later ones are debug lines.
    void _RetryRtkServerInfo(bool loud);
    // The manager's wiring to the current communicator, each connection made once.
    void _WireAlignment();
    void _OnControlError(QString error);
    void _OnCommitAlignment(OffsetsVector alignment);
    // The communicator goes: an announcement still pending with it ends too.
    void _DropCommunicator();
    NtripSource _SelectedSource() const;
    void _EmitINS(uint64_t hint);
    void _EmitNTRIP(uint64_t hint);
    void _CheckIntegratedControl();
    void _OnOperationFailed(const QString& failure, const QString& help, const QString& details);
    void _UpdateControlStatus(uint8_t state);
    void _UpdateDataStatus(const SonarStatus& status);
    bool _UpdateConfigStatus(uint8_t bits);

    uint64_t m_changes = 0;
    INSConnectionInfo m_connection;
    INSStatusInfo m_statusInfo;
    uint8_t m_controlPortState = 0;
    std::unique_ptr<Tss1Input> m_tss1;
    NtripSettings m_ntrip;
    std::shared_ptr<NtripStatus> m_ntripStatus;
    bool m_connectRequested = false;
    QTimer* m_txTimer;
    bool m_sendingRtkInfo = false;
    uint64_t m_rtkInfoAttempt = 0;  // the announcement whose end clears m_sendingRtkInfo
    QString m_rtkInfoProblem;       // why the last announcement could not be sent (logged once)
    QPointer<AliCaliMan> m_alignmentManager;
    bool m_rtkEthernetRetryPending = false;
    NtripClient* m_ntripClient = nullptr;
    PositionCommunicator* m_communicator = nullptr;
    quint32 m_posAddress = 0;
    uint64_t m_communicatorGeneration = 0;  // counts the communicators made and dropped
    uint64_t m_readyGeneration = 0;         // the communicator whose parser (and sockets) exist
    bool m_dataWanted = false;              // the user opened the data port of the link
    QString m_rtkListenAddress;  // the stored listen address of the RTK relay; empty: the route to the POS
    std::unique_ptr<StoredNtrip> m_storedNtrip;  // what the settings files and the credential store hold
    int m_retryMs;
};

}  // namespace zelk_gui_facade
