#pragma once
// The POS MV over Ethernet: the real-time data port (UDP 5602, from PreparePOSServer to
// StopPOSData) and the display port (UDP 5600, from thread start to clean-up) feed the parser
// node, datagrams from any other sender are dropped; the display port is watched for
// configuration problems, the firmware is gated, the logging port is recorded, and the
// sonar-specific settings file is kept per POS serial number.

#include "navigation/ApplanixSettings.h"
#include "navigation/PositionCommunicator.h"
#include "navigation/PositionLogger.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ApplanixConfigMonitor;
class ApplanixConfigurator;
class ApplanixDeviceOperator;
class ApplanixOperation;
class ApplanixLogger;
class QUdpSocket;

class ApplanixCommunicator : public PositionCommunicator {
    Q_OBJECT
public:
    struct Parameters {
        int watchdogIntervalMs = kDefaultWatchdogIntervalMs;
        // A line for every so many datagrams from the POS, a WARN for every so many from others.
        std::uint32_t ownDatagramsPerLog = 10000;
        std::uint32_t foreignDatagramsPerWarning = 50000;
        // Datagrams one read of a port takes; the rest wait for the next ("posmv"/"datagrams_per_read").
        int datagramsPerRead = 256;

        // The defaults, with the read budget from the GUI store.
        static Parameters FromSettings();
    };
    static constexpr std::uint16_t kControlPort = 5601;
    static constexpr std::uint16_t kDisplayPort = 5600;
    static constexpr std::uint16_t kDataPort = 5602;

    explicit ApplanixCommunicator(std::uint32_t posAddress)
        : ApplanixCommunicator(posAddress, Parameters::FromSettings()) {}
    ApplanixCommunicator(std::uint32_t posAddress, const Parameters& parameters);
    ~ApplanixCommunicator() override;

    int GetProviderType() const override { return 1; }
    const ApplanixSettings& GetSettings() const { return m_settings; }
    Version GetFirmwareVersion() const;  // any thread
    static bool IsFirmwareSupported(const Version& version);

    // The sonar-specific record a factory restore leaves: message 30000 for the system, with the
    // POS serial number of the settings, checksummed.
    QByteArray BuildFactorySpecificRecord(const INSSystem& system) const;
    // Whether an update to `next` changes the installation geometry of `current`.
    static bool IsInstallationChanged(const INSSetup& next, const INSSetup& current);
    // The labels of the RTK-via-Ethernet checks that the set-up fails, in check order.
    static std::vector<std::string> RtkViaEthernetFailures(const INSSetup& setup, const QString& ip, std::uint16_t port,
                                                           std::uint16_t inputType);
    ApplanixDeviceOperator* GetDeviceOperator() const { return m_deviceOperator.get(); }
    // The most datagrams one read of the data or display port took so far (any thread).
    int LargestRead() const { return m_largestRead.load(); }

public slots:
    void PreparePOSServer() override;
    void StopPOSData() override;
    DeviceOperationProgress* InitializeControlAndConfigure() override;
    DeviceOperationProgress* Update(INSSetup setup) override;
    DeviceOperationProgress* RestoreFactorySettings(INSSystem system) override;
    DeviceOperationProgress* PersistCurrentSettings() override;
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override;
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override;
    DeviceOperationProgress* Load(QByteArray nvmBuffer, QByteArray zelkSpecificBuffer) override;
    DeviceOperationProgress* EnsureRtkViaEthernet(QString ip, uint16_t port, uint16_t inputType) override;
    DeviceOperationProgress* FindLocalIpAddress() override;
    DeviceOperationProgress* SetRTKServer(QString ip, uint16_t port) override;
    void InitiateCalibrationProcess(double headingErrorThreshold) override;
    void StartCalibration() override;
    void CancelCalibration() override;
    bool IsLogging() override { return m_logging.load(); }
    void StartLogging() override;
    void StopLogging() override;

    // The sonar-specific settings file; on the communicator's thread.
    void LoadSpecificSettings();
    // A 4096-byte message 30000; written atomically, then handed to the parser.
    void SaveSpecificSettings(QByteArray record);
    // A companion file's bytes; nothing when empty.
    void ImportSpecificSettings(QByteArray buffer);

protected:
    std::unique_ptr<PositionDataParserUtil> CreateDataParserUtil() override;
    std::unique_ptr<PositionStatusParserUtil> CreateStatusParserUtil() override;

private slots:
    void _ConnectOperationSignals(ApplanixOperation* operation);
    void _OnOperationFailed(QString message);
    void _OnConfigureOperationCompleted();
    void _SetupLogger();
    void _NotifyLoggingStatus(LoggingStatus status);
    void _OnThreadStarted() override;
    void _OnReadyRead();
    void _OnDisplayReadyRead();
    void _Cleanup() override;
    void _OnFirmwareVersion(Version firmwareVersion);
    void _LogVersionAndStatistics(std::shared_ptr<INSSetup> setup);
    void _OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint);

private:
    void _BindDisplaySocket();
    // A copy of the parser's set-up (a default one before the thread runs).
    std::shared_ptr<INSSetup> _CurrentSetup() const;
    // Makes an operation, wires it and queues it with the device operator; an exception while
    // making it gives null and ControlError with the reason.
    DeviceOperationProgress* _Request(const char* slot, const std::function<ApplanixOperation*()>& make,
                                      const std::function<void(ApplanixOperation*)>& wire = {});
    QUdpSocket* _NewDataSocket();

    const std::uint16_t m_controlPort = kControlPort;
    QUdpSocket* m_dataSocket = nullptr;
    QUdpSocket* m_displaySocket = nullptr;
    std::shared_ptr<ApplanixConfigurator> m_configurator;
    std::unique_ptr<ApplanixDeviceOperator> m_deviceOperator;
    std::unique_ptr<ApplanixConfigMonitor> m_configMonitor;
    ApplanixLogger* m_logger = nullptr;
    std::uint32_t m_foreignDatagrams = 0;
    std::uint32_t m_ownDatagrams = 0;
    std::atomic<int> m_largestRead{0};
    ApplanixSettings m_settings;
    mutable std::mutex m_versionMutex;
    Version m_firmwareVersion{0, 0, 0};
    Parameters m_parameters;
    std::atomic<bool> m_logging{false};
    QMetaObject::Connection m_setupConnection;
};
