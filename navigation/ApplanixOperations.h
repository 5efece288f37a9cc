#pragma once
// The POS MV operations: each constructor builds the complete, numbered message list from the
// shared configurator (and a private copy of the set-up where one is named); running, retries,
// progress and failure reports are ApplanixOperation's.

#include "navigation/ApplanixOperation.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class ApplanixConfigurator;
class INSSetup;
class INSSystem;

class ApplanixRestoreFactorySettingsOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixRestoreFactorySettingsOperation(std::shared_ptr<ApplanixConfigurator> configurator, const INSSystem& system);
    QString GetName() const override;
};

// Loads a settings buffer: standby, the buffer's settings frames renumbered, save, navigate,
// terminate.
class ApplanixBufferOperation : public ApplanixOperation {
    Q_OBJECT
public:
    // Frames other than settings frames, or not cut to their byte count, are left out (logged).
    ApplanixBufferOperation(QString help, QByteArray buffer, std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
    int GetFrameCount() const { return m_frames; }

    // True when the buffer is nothing but settings frames laid end to end, each of byte count + 8
    // bytes ending in "$#"; otherwise reason names the first offending frame.
    static bool CheckBuffer(const QByteArray& buffer, QString& reason);
    static bool IsSettingsMessage(std::uint16_t id);

private:
    int m_frames = 0;
};

class ApplanixPersistSettingsOperation : public ApplanixOperation {
    Q_OBJECT
public:
    explicit ApplanixPersistSettingsOperation(std::shared_ptr<ApplanixConfigurator> configurator);
};

class ApplanixConfigureNmeaOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixConfigureNmeaOperation(std::shared_ptr<INSSetup> setupCopy, std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
};

class ApplanixConfigurePPSOutputOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixConfigurePPSOutputOperation(std::shared_ptr<INSSetup> setupCopy,
                                        std::shared_ptr<ApplanixConfigurator> configurator);
};

class ApplanixBaseGPS1SetupOperation : public ApplanixOperation {
    Q_OBJECT
public:
    // Throws std::invalid_argument (std::out_of_range) for an address text the configurator refuses.
    ApplanixBaseGPS1SetupOperation(std::shared_ptr<ApplanixConfigurator> configurator, std::shared_ptr<INSSetup> setupCopy,
                                   const QString& ip, const uint16_t& port);
    QString GetName() const override;
};

class ApplanixConfigureOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixConfigureOperation(std::shared_ptr<INSSetup> setup, std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
};

class ApplanixUpdateOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixUpdateOperation(const INSSetup& setup, std::shared_ptr<ApplanixConfigurator> configurator,
                            bool installationChanged);
    QString GetName() const override;
};

class ApplanixInitCalibrationOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixInitCalibrationOperation(std::shared_ptr<ApplanixConfigurator> configurator, double headingThreshold);
    QString GetName() const override;
};

class ApplanixCalibrationOperation : public ApplanixOperation {
    Q_OBJECT
public:
    ApplanixCalibrationOperation(int control, std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
};

class ApplanixSetRtkViaEthernetOperation : public ApplanixOperation {
    Q_OBJECT
public:
    // Throws std::invalid_argument (std::out_of_range) for an address text the configurator refuses.
    ApplanixSetRtkViaEthernetOperation(std::shared_ptr<INSSetup> setup, const QString& ip, std::uint16_t port,
                                       std::uint16_t inputType, std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
};

class ApplanixGetLocalIpAddressOperation : public ApplanixOperation {
    Q_OBJECT
public:
    explicit ApplanixGetLocalIpAddressOperation(std::shared_ptr<ApplanixConfigurator> configurator);
    QString GetName() const override;
    void SetController(std::unique_ptr<ApplanixController> controller) override;

signals:
    void LocalIpAddress(QString ip);
};
