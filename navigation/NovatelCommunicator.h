#pragma once
// The NovAtel SPAN receiver as position provider: a parser node with the SPAN parser utilities,
// no device operations and no data socket of its own. One second after the thread starts it
// reports a set-up of INS type 2 and the end of the configuration phase.

#include "navigation/PositionCommunicator.h"

class QTimer;

class NovatelCommunicator : public PositionCommunicator {
    Q_OBJECT
public:
    static constexpr int kDefaultSetupDelayMs = 1000;

    explicit NovatelCommunicator(std::uint32_t posAddress, int setupDelayMs = kDefaultSetupDelayMs);
    ~NovatelCommunicator() override;

    int GetProviderType() const override { return 2; }

public slots:
    void PreparePOSServer() override {}
    void StopPOSData() override {}
    DeviceOperationProgress* InitializeControlAndConfigure() override { return nullptr; }
    DeviceOperationProgress* Update(INSSetup) override { return nullptr; }
    DeviceOperationProgress* RestoreFactorySettings(INSSystem) override { return nullptr; }
    DeviceOperationProgress* PersistCurrentSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultNmeaSettings() override { return nullptr; }
    DeviceOperationProgress* ConfigureDefaultPPSOutputSettings() override { return nullptr; }
    DeviceOperationProgress* Load(QByteArray, QByteArray) override { return nullptr; }
    DeviceOperationProgress* EnsureRtkViaEthernet(QString, uint16_t, uint16_t) override { return nullptr; }
    DeviceOperationProgress* FindLocalIpAddress() override { return nullptr; }
    DeviceOperationProgress* SetRTKServer(QString, uint16_t) override { return nullptr; }
    void InitiateCalibrationProcess(double) override {}
    void StartCalibration() override {}
    void CancelCalibration() override {}
    bool IsLogging() override { return false; }
    void StartLogging() override {}
    void StopLogging() override {}

protected:
    std::unique_ptr<PositionDataParserUtil> CreateDataParserUtil() override;
    std::unique_ptr<PositionStatusParserUtil> CreateStatusParserUtil() override;

protected slots:
    void _OnThreadStarted() override;
    // Drops a set-up report still pending.
    void _Cleanup() override;

private:
    int m_setupDelayMs;
    QTimer* m_setupTimer = nullptr;
};
