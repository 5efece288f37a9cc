#pragma once
// Device operations on the POS MV control port: the operation that talks through an
// ApplanixController, the operator that gives every operation a fresh controller, and the
// wrappers that turn POS MV control messages into device messages.

#include "navigation/DeviceOperation.h"

#include "navigation/ApplanixController.h"
#include "navigation/ApplanixMessages.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ApplanixConfigurator;

class ApplanixOperation : public DeviceOperation {
    Q_OBJECT
public:
    static constexpr int kDefaultSendPauseMs = 100;

    ApplanixOperation(QString help, std::initializer_list<std::shared_ptr<DeviceMessage>> messages);
    ~ApplanixOperation() override;

    QString GetName() const override;
    void Start() override;
    // Throws std::runtime_error without a controller.
    void SendMessage(std::shared_ptr<DeviceMessage> message) override;
    QString GetConnectionFailedText() const override;
    QString GetConnectionFailedHelp() const override;
    virtual void SetController(std::unique_ptr<ApplanixController> controller);

    // The pause before every transmission (milliseconds, 0 or more).
    void SetSendPause(int milliseconds) { m_sendPauseMs = milliseconds < 0 ? 0 : milliseconds; }
    ApplanixController* GetController() const { return m_controller.get(); }

private slots:
    void _DisconnectController();
    void _OnMessageFailed(uint32_t messageId, uint32_t transactionNo, QString details, bool canRetry);

private:
    void _ConnectController();

    std::unique_ptr<ApplanixController> m_controller;
    QMetaObject::Connection m_connections[4];
    int m_sendPauseMs = kDefaultSendPauseMs;
};

class ApplanixDeviceOperator : public DeviceOperator {
    Q_OBJECT
public:
    ApplanixDeviceOperator(std::uint32_t posAddress, int controlPort, std::shared_ptr<ApplanixConfigurator> configurator,
                           QString threadName);

    // Time-outs of the control links and the pause before each transmission, in milliseconds;
    // for operations executed from now on.
    void SetTimings(int connectTimeoutMs, int acknowledgeTimeoutMs, int sendPauseMs);

protected:
    void Execute(DeviceOperation* operation) override;

private:
    std::uint32_t m_posAddress;
    int m_controlPort;
    std::shared_ptr<ApplanixConfigurator> m_configurator;
    std::atomic<int> m_connectTimeoutMs{ApplanixController::kDefaultConnectTimeoutMs};
    std::atomic<int> m_acknowledgeTimeoutMs{ApplanixController::kDefaultAcknowledgeTimeoutMs};
    std::atomic<int> m_sendPauseMs{ApplanixOperation::kDefaultSendPauseMs};
};

// A fixed-size control message record, framed and numbered by the configurator.
template <typename T>
class ApplanixControlMessage : public DeviceMessage {
public:
    ApplanixControlMessage(T message, QString description)
        : DeviceMessage(QByteArray()),
          m_message(message),
          m_description(description.isEmpty() ? QString("Message: %1").arg(message.header.messageId)
                                               : std::move(description))
    {
    }
    QByteArray GetBytes() const override
    {
        return QByteArray(reinterpret_cast<const char*>(ApplanixDataDefinitions::RecordData(m_message)), int(sizeof(T)));
    }
    QString GetDescription() const override { return m_description; }
    const T& GetMessage() const { return m_message; }

private:
    T m_message;
    QString m_description;
};

// A control message class with its own serialisation.
template <typename T>
class ApplanixControlMessage2 : public DeviceMessage {
public:
    ApplanixControlMessage2(T message, QString description)
        : DeviceMessage(QByteArray()),
          m_message(message),
          m_description(description.isEmpty() ? QString("Message: %1").arg(message.GetMessageId())
                                               : std::move(description))
    {
    }
    QByteArray GetBytes() const override
    {
        const std::vector<std::uint8_t> bytes = m_message.Serialize();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }
    QString GetDescription() const override { return m_description; }
    const T& GetMessage() const { return m_message; }

private:
    T m_message;
    QString m_description;
};

// A framed control message that is already bytes.
class ApplanixBufferControlMessage : public DeviceMessage {
public:
    ApplanixBufferControlMessage(QByteArray bytes, QString description);
    QString GetDescription() const override;

private:
    QString m_description;
};

// Wraps a byte frame.
std::shared_ptr<DeviceMessage> MakeBufferMessage(const std::vector<std::uint8_t>& frame, const QString& description);
