/*
 * Connects a device operation to an ApplanixController and supplies the operator that creates that
 * controller. Execute makes a controller with the current time-outs, hands it to the operation and
 * lets the base operator run it; Start then opens the connection. The controller's signals report
 * readiness, sent messages and failures back to the operation until it completes or fails. The
 * wrapper at the end carries frames that already exist as bytes.
 */
#include "navigation/ApplanixOperation.h"

#include "navigation/ApplanixConfigurator.h"

#include <QCoreApplication>
#include <QThread>

#include <cstring>
#include <stdexcept>

// ---- ApplanixOperation

ApplanixOperation::ApplanixOperation(QString help, std::initializer_list<std::shared_ptr<DeviceMessage>> messages)
    : DeviceOperation(std::move(help), messages)
{
    // Once the operation has ended, late signals of the controller must not change its result, so
    // both outcomes cut the links.
    connect(this, &ApplanixOperation::Completed, this, &ApplanixOperation::_DisconnectController);
    connect(this, QOverload<QString, QString, QString, QString>::of(&ApplanixOperation::Failed), this,
            &ApplanixOperation::_DisconnectController);
}

ApplanixOperation::~ApplanixOperation() = default;

QString ApplanixOperation::GetName() const { return QStringLiteral("POS operation"); }

QString ApplanixOperation::GetConnectionFailedText() const
{
    return QCoreApplication::translate("DeviceOperation", "Failed to connect to the POS MV control port.");
}

QString ApplanixOperation::GetConnectionFailedHelp() const
{
    return QCoreApplication::translate(
        "DeviceOperation",
        "Make sure POS MV is connected and no other device is connected to its control port, then try again in 30 "
        "seconds.\nIf this does not work, please reboot the POS MV.");
}

void ApplanixOperation::SetController(std::unique_ptr<ApplanixController> controller)
{
    // Comes before the assignment because the stored connections belong to the old controller,
    // which the assignment deletes. Passing null leaves the operation without a controller.
    _DisconnectController();
    m_controller = std::move(controller);
    if (m_controller)
        _ConnectController();
}

void ApplanixOperation::Start()
{
    // The base class starts first, so that it is running when the controller reports a connection
    // or a failure.
    DeviceOperation::Start();
    if (m_controller)
        m_controller->Connect();
}

void ApplanixOperation::SendMessage(std::shared_ptr<DeviceMessage> message)
{
    if (!m_controller)
        throw std::runtime_error("Can't send message when controller hasn't been set. Call SetController first.");
    const QByteArray bytes = message->GetBytes();
    // Blocks the calling thread, before the first message as well as between messages.
    if (m_sendPauseMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_sendPauseMs));
    // The length is passed in 16 bits, so a frame may have at most 65535 bytes.
    m_controller->SendControlMessage(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     static_cast<std::uint16_t>(bytes.size()));
}

void ApplanixOperation::_ConnectController()
{
    ApplanixController* c = m_controller.get();
    m_connections[0] = connect(c, &ApplanixController::Connected, this, &ApplanixOperation::PrivateReadyToSendMessages);
    m_connections[1] = connect(c, &ApplanixController::ConnectionFailed, this, &ApplanixOperation::_OnConnectionFailed);
    m_connections[2] =
        connect(c, &ApplanixController::MessageSentSuccessfully, this, &ApplanixOperation::_OnMessageSent);
    m_connections[3] = connect(c, &ApplanixController::MessageFailed, this, &ApplanixOperation::_OnMessageFailed);
}

void ApplanixOperation::_DisconnectController()
{
    // Only the four stored links are cut. A connection that a derived class makes to the
    // controller itself stays in place.
    for (QMetaObject::Connection& c : m_connections) {
        disconnect(c);
        c = QMetaObject::Connection();
    }
}

void ApplanixOperation::_OnMessageFailed(uint32_t, uint32_t, QString details, bool canRetry)
{
    // The two numbers are ignored: the failure is charged to the message the operation is working
    // on.
    _MarkCurrentFailed(canRetry, details);
}

// ---- ApplanixDeviceOperator

ApplanixDeviceOperator::ApplanixDeviceOperator(std::uint32_t posAddress, int controlPort,
                                               std::shared_ptr<ApplanixConfigurator> configurator, QString threadName)
    : DeviceOperator(std::move(threadName)),
      m_posAddress(posAddress),
      m_controlPort(controlPort),
      m_configurator(std::move(configurator))
{
}

void ApplanixDeviceOperator::SetTimings(int connectTimeoutMs, int acknowledgeTimeoutMs, int sendPauseMs)
{
    // The fields are atomic because this may be called from another thread than the one in
    // Execute.
    m_connectTimeoutMs = connectTimeoutMs;
    m_acknowledgeTimeoutMs = acknowledgeTimeoutMs;
    m_sendPauseMs = sendPauseMs;
}

void ApplanixDeviceOperator::Execute(DeviceOperation* operation)
{
    // Gives null for operations of another kind, which go to the base class without a controller.
    auto* applanix = qobject_cast<ApplanixOperation*>(operation);
    if (applanix) {
        auto controller = std::make_unique<ApplanixController>(m_posAddress, static_cast<std::uint16_t>(m_controlPort),
                                                               m_configurator);
        controller->SetTimeouts(m_connectTimeoutMs, m_acknowledgeTimeoutMs);
        applanix->SetSendPause(m_sendPauseMs);
        applanix->SetController(std::move(controller));
    }
    DeviceOperator::Execute(operation);
}

// ---- message wrappers

ApplanixBufferControlMessage::ApplanixBufferControlMessage(QByteArray bytes, QString description)
    : DeviceMessage(std::move(bytes)), m_description(std::move(description))
{
}

QString ApplanixBufferControlMessage::GetDescription() const
{
    if (!m_description.isEmpty())
        return m_description;
    std::uint16_t id = 0;
    // The id is in bytes 4 and 5, so 14 00 (hex) reads as "Message 20". Shorter data gives
    // "Message 0".
    if (m_bytes.size() >= 6)
        std::memcpy(&id, m_bytes.constData() + 4, sizeof id);
    return QString("Message %1").arg(id);
}

std::shared_ptr<DeviceMessage> MakeBufferMessage(const std::vector<std::uint8_t>& frame, const QString& description)
{
    // QByteArray copies the bytes, so the vector need not outlive the call.
    return std::make_shared<ApplanixBufferControlMessage>(
        QByteArray(reinterpret_cast<const char*>(frame.data()), int(frame.size())), description);
}

#include "moc_ApplanixOperation.cpp"
