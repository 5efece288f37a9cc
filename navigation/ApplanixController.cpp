/*
 * Sends control frames to the POS MV over TCP, one at a time, and reports their outcome through
 * signals. SendMessage notes the message id and transaction number, writes the bytes and starts
 * the acknowledge timer. _OnReadyRead cuts the incoming stream into frames and passes
 * acknowledgements to _HandleAcknowledge, which compares them with the noted message and emits
 * success or failure. There is room for only one pending message, so a caller should wait for its
 * outcome before sending the next. Failed connections are reported separately, through
 * ConnectionFailed.
 */
#include "navigation/ApplanixController.h"

#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixFrame.h"

#include <log4cpp/Category.hh>

#include <QHostAddress>
#include <QTcpSocket>

#include <cstring>

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& s_applanixControllerLog = log4cpp::Category::getInstance("ApplanixController");

// Copying avoids an unaligned 16-bit read from the byte buffer. The value is taken in the byte
// order of the host.
std::uint16_t ReadU16(const char* p) {
    std::uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A name that fills the whole field has no terminating zero, so the search for its end stops at
// the field's size.
QString ParameterName(const Acknowledge& ack) {
    return QString::fromLatin1(ack.parameterName, int(strnlen(ack.parameterName, sizeof ack.parameterName)));
}

const QByteArray kMessageStart("$MSG");

}  // namespace

// The configurator is used without a null check when the navigation mode is changed and after a
// rejection, so it must be a valid pointer.
ApplanixController::ApplanixController(std::uint32_t posAddress, std::uint16_t controlPort,
                                       std::shared_ptr<ApplanixConfigurator> configurator)
    : m_socket(new QTcpSocket(this)),
      m_configurator(std::move(configurator)),
      m_posAddress(posAddress),
      m_controlPort(controlPort)
{
    connect(m_socket, &QAbstractSocket::errorOccurred, this,
            &ApplanixController::_OnSocketError);
    connect(m_socket, &QTcpSocket::readyRead, this, &ApplanixController::_OnReadyRead);
    connect(m_socket, &QTcpSocket::hostFound, this, &ApplanixController::_OnHostFound);
    connect(m_socket, &QTcpSocket::aboutToClose, this, &ApplanixController::_OnAboutToClose);
    connect(m_socket, &QTcpSocket::connected, this, &ApplanixController::_OnConnected);

    // Both timers are single-shot: one start leads to at most one timeout report.
    m_connectTimer.setSingleShot(true);
    m_connectTimer.setInterval(kDefaultConnectTimeoutMs);
    connect(&m_connectTimer, &QTimer::timeout, this, &ApplanixController::_OnConnectTimeout);
    m_acknowledgeTimer.setSingleShot(true);
    m_acknowledgeTimer.setInterval(kDefaultAcknowledgeTimeoutMs);
    connect(&m_acknowledgeTimer, &QTimer::timeout, this, &ApplanixController::_OnAcknowledgeTimeout);
}

ApplanixController::~ApplanixController()
{
    m_connectTimer.stop();
    m_acknowledgeTimer.stop();
    // Deleting an open socket closes it and makes it emit signals. Cutting the connections first
    // keeps those from reaching slots of an object that is being destroyed.
    disconnect(m_socket, nullptr, this, nullptr);
    // A message written just before the end (the terminate message after a rejection) still goes.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->flush();
    // The socket is also a child of this object. Deleting it here removes it from the parent, so
    // QObject does not delete it a second time.
    delete m_socket;
    m_configurator.reset();
}

void ApplanixController::SetTimeouts(int connectTimeoutMs, int acknowledgeTimeoutMs)
{
    // Zero or a negative value leaves that timeout as it is, so one of the two can be changed
    // alone.
    if (connectTimeoutMs > 0)
        m_connectTimer.setInterval(connectTimeoutMs);
    if (acknowledgeTimeoutMs > 0)
        m_acknowledgeTimer.setInterval(acknowledgeTimeoutMs);
}

void ApplanixController::Connect()
{
    // Half a frame left from an earlier connection would otherwise be joined to the first bytes of
    // the new one.
    m_readBuffer.clear();
    m_connectTimer.start();
    m_socket->connectToHost(QHostAddress(m_posAddress).toString(), m_controlPort, QIODevice::ReadWrite,
                            QAbstractSocket::AnyIPProtocol);
}

void ApplanixController::ChangeNavigationMode(NavigationModes mode)
{
    SendMessage(m_configurator->PrepareNavigationModeMessage(static_cast<std::uint8_t>(mode)));
}

void ApplanixController::SendControlMessage(const std::uint8_t* bytes, std::uint16_t size)
{
    // The id is read at offset 4 and the transaction number at offset 8, so 10 bytes are the least
    // that can be handled. A refused call is only logged; no MessageFailed follows.
    if (bytes == nullptr || size < 10) {
        s_applanixControllerLog.info("Attempting to send control message without a header!");
        return;
    }
    // This constructor copies the bytes, so the caller's buffer need not outlive the call.
    const QByteArray array(reinterpret_cast<const char*>(bytes), size);
    SendMessage(array, ReadU16(array.constData() + 4), ReadU16(array.constData() + 8));
}

void ApplanixController::SendMessage(const QByteArray& bytes, std::uint16_t messageId, std::uint16_t transactionNo)
{
    // -1 stands for no error. An earlier error is only logged here and then cleared below; the
    // send goes ahead anyway.
    if (m_errorState != -1)
        s_applanixControllerLog.info(QString("Attempting to send control message while controller is in error state: %1")
                       .arg(m_errorState)
                       .toStdString());
    s_applanixControllerLog.info(QString("Send msg\n\tMessage Id: %1\n\tTransaction No. %2").arg(messageId).arg(transactionNo).toStdString());
    // This replaces the previous message even if it was still waiting, and that message then gets
    // no outcome of its own.
    m_currentMessageId = messageId;
    m_currentTransactionNo = transactionNo;
    m_errorState = -1;
    // The old deadline must not run out against the new message, and while the flag is false an
    // acknowledgement cannot settle a message whose write failed.
    m_acknowledgeTimer.stop();
    m_awaitingAcknowledge = false;

    // The write only hands the bytes to the socket's buffer, so a full count does not yet mean
    // that the POS MV has received them. That is known only from the acknowledgement.
    const qint64 written = m_socket->write(bytes);
    if (written < 0) {
        const QString details = "Could not send configuration message to Applanix PosMV! " + m_socket->errorString();
        s_applanixControllerLog.error(details.toStdString());
        emit MessageFailed(m_currentMessageId, m_currentTransactionNo, details, false);
        return;
    }
    if (written < bytes.size()) {
        const QString details = "Could not send a complete configuration message to Applanix PosMV!";
        s_applanixControllerLog.error(details.toStdString());
        emit MessageFailed(m_currentMessageId, m_currentTransactionNo, details, false);
        return;
    }
    m_awaitingAcknowledge = true;
    m_acknowledgeTimer.start();
}

void ApplanixController::_OnConnected()
{
    m_connectTimer.stop();
    // The local address is known only once the connection stands, so it is announced here, ahead
    // of Connected.
    emit LocalIpAddress(m_socket->localAddress().toString());
    emit Connected();
}

void ApplanixController::_OnHostFound() { s_applanixControllerLog.debug("Control port host found."); }

void ApplanixController::_OnAboutToClose() { s_applanixControllerLog.debug("Control port closing."); }

void ApplanixController::_OnReadyRead()
{
    // TCP keeps no frame borders: one read may bring part of a frame or several at once. The
    // remainder stays in m_readBuffer until more arrives.
    m_readBuffer += m_socket->readAll();
    // Whole acknowledgements, as many as have arrived; other frames go by their own length.
    while (m_readBuffer.size() >= 8) {
        const int start = m_readBuffer.indexOf(kMessageStart);
        if (start != 0) {
            // Without a start mark the last 3 bytes are kept, as they may be the beginning of
            // "$MSG". Of 20 such bytes, 17 are dropped.
            const int drop = start < 0 ? m_readBuffer.size() - (kMessageStart.size() - 1) : start;
            s_applanixControllerLog.info("Dropped %d bytes that are no control port frame", drop);
            m_readBuffer.remove(0, drop);
            if (start < 0)
                break;
            continue;
        }
        const std::uint16_t id = ReadU16(m_readBuffer.constData() + 4);
        if (id != Acknowledge::kId) {
            // The length field leaves out the first 8 bytes. An incomplete frame stays in the
            // buffer, so that its rest is not taken for the start of something new.
            const int length = int(ReadU16(m_readBuffer.constData() + 6)) + 8;
            if (m_readBuffer.size() < length)
                break;
            s_applanixControllerLog.info("Dropped message %u of %d bytes: not an acknowledgement", unsigned(id), length);
            m_readBuffer.remove(0, length);
            continue;
        }
        if (m_readBuffer.size() < int(sizeof(Acknowledge)))
            break;
        const auto* frame = reinterpret_cast<const std::uint8_t*>(m_readBuffer.constData());
        // 44 bytes after the first 8 make 52 in all, which puts the end mark at offsets 50 and 51.
        if (ReadU16(m_readBuffer.constData() + 6) != 44 || frame[50] != '$' || frame[51] != '#' ||
            ApplanixFrame::Sum16(frame, sizeof(Acknowledge)) != 0) {
            // Not a whole acknowledgement: look for the next frame start after this one.
            s_applanixControllerLog.warn("Dropped an acknowledgement with a wrong length, checksum or end");
            // Only the 4 bytes of the mark go, because the length cannot be relied on. A proper
            // frame that begins within the remaining bytes is then still found.
            m_readBuffer.remove(0, kMessageStart.size());
            continue;
        }
        Acknowledge ack;
        std::memcpy(RecordData(ack), m_readBuffer.constData(), sizeof ack);
        // The frame leaves the buffer before it is handled, so the buffer is already consistent
        // when slots run from the signals emitted there.
        m_readBuffer.remove(0, int(sizeof ack));
        _HandleAcknowledge(ack);
    }
}

void ApplanixController::_HandleAcknowledge(const Acknowledge& ack)
{
    const QString name = ParameterName(ack);
    QString text = QString("Read ack\n\tMessage Id: %1\n\tTransaction No: %2\n\tResponse: %3")
                       .arg(ack.messageId)
                       .arg(ack.header.transactionNumber)
                       .arg(ack.responseCode);
    if (!name.isEmpty())
        text += QString("\n\tParameter name: %1").arg(name);
    if (ack.newParametersStatus != 0)
        text += QString("\n\tParameter status: %1").arg(ack.newParametersStatus);
    s_applanixControllerLog.info(text.toStdString());
    // Stored ahead of the checks below, so m_lastAck also holds acknowledgements that are then
    // ignored.
    m_lastAck = ack;

    if (!m_awaitingAcknowledge) {
        // A repeated or late acknowledgement: its message has had its outcome.
        s_applanixControllerLog.info("Ignored the acknowledgement of message %u, transaction %u: no message is waiting for one",
                   unsigned(ack.messageId), unsigned(ack.header.transactionNumber));
        return;
    }
    // Both the id and the transaction number must agree. The id alone would also match an earlier
    // message of the same kind.
    if (ack.messageId == m_currentMessageId && ack.header.transactionNumber == m_currentTransactionNo) {
        // The wait is ended before the signal goes out, so a directly connected slot may send the
        // next message at once without having its timer or flag reset afterwards.
        m_acknowledgeTimer.stop();
        m_awaitingAcknowledge = false;
        if (ack.responseCode == Acknowledge::kAccepted) {
            emit MessageSentSuccessfully(m_currentMessageId, m_currentTransactionNo);
            return;
        }
        s_applanixControllerLog.info(QString("Message %1, transaction %2 failed:\n\tResponse code: %3\n\tParameter name: %4\n"
                           "\tParameter status: %5\n")
                       .arg(m_currentMessageId)
                       .arg(m_currentTransactionNo)
                       .arg(ack.responseCode)
                       .arg(name)
                       .arg(ack.newParametersStatus)
                       .toStdString());
        QString details =
            QString("Message %1 rejected by POS MV, with response code %2").arg(m_currentMessageId).arg(ack.responseCode);
        // The parameter name is added only for the response code that concerns a parameter; other
        // codes end with a full stop.
        details += ack.responseCode == Acknowledge::kParameterRejected ? QString(" (%1).").arg(name) : QString(".");
        emit MessageFailed(m_currentMessageId, m_currentTransactionNo, details, false);
        // The terminate message becomes the current message and waits for an acknowledgement
        // itself, so a further outcome signal can follow this failure.
        SendMessage(m_configurator->PrepareTerminateConnectionMessage());
        return;
    }
    // With transaction 7 waiting, an acknowledgement numbered 6 fails message 7 at once and ends
    // its wait. A later acknowledgement of 7 is then ignored, unless another message is waiting by
    // that time.
    if (ack.header.transactionNumber <= 65530) {
        m_acknowledgeTimer.stop();
        m_awaitingAcknowledge = false;
        s_applanixControllerLog.info(QString("Last ack was not for the current message:\n\tCurrent message id: %1\n"
                           "\tCurrent transaction no: %2\n\tAck message id: %3\n\tAck transaction no: %4\n")
                       .arg(m_currentMessageId)
                       .arg(m_currentTransactionNo)
                       .arg(ack.messageId)
                       .arg(ack.header.transactionNumber)
                       .toStdString());
        emit MessageFailed(m_currentMessageId, m_currentTransactionNo,
                           QString("POS MV is taking too long to process message %1.").arg(m_currentMessageId), true);
    }
    // An unmatched acknowledgement numbered 65531 to 65535 is ignored.
}

QString ApplanixController::_ErrorHeader() const
{
    // Names the message last given to SendMessage, even when the error arises outside a send.
    return QString("While sending message %1 with transaction no. %2:\n").arg(m_currentMessageId).arg(m_currentTransactionNo);
}

void ApplanixController::_OnSocketError(QAbstractSocket::SocketError error)
{
    m_connectTimer.stop();
    m_acknowledgeTimer.stop();
    // Kept until the next SendMessage, which logs it and sets it back to -1.
    m_errorState = static_cast<std::int32_t>(error);
    QString text;
    bool connection = true;
    // The four listed errors are reported as ConnectionFailed. Any other error is charged to the
    // current message through MessageFailed, so a new case has to decide which signal it leads to.
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: text = "The Applanix POS MV control refused connection!"; break;
    case QAbstractSocket::RemoteHostClosedError: text = "Applanix POS MV control connection closed!"; break;
    case QAbstractSocket::HostNotFoundError:
        text = "The Applanix POS MV host could not be found. Please check the host name!";
        break;
    case QAbstractSocket::NetworkError: text = "Connection attempt to the Applanix POS MV control timed out!"; break;
    default:
        text = "Error in connection to the Applanix POS MV control:";
        connection = false;
        break;
    }
    const QString reason = QString("%1 (error %2)").arg(m_socket->errorString()).arg(int(error));
    s_applanixControllerLog.error((_ErrorHeader() + text).toStdString());
    s_applanixControllerLog.error(reason.toStdString());
    const QString details = _ErrorHeader() + text + "\n" + reason;
    if (connection)
        emit ConnectionFailed(details);
    else
        emit MessageFailed(m_currentMessageId, m_currentTransactionNo, details, false);
}

void ApplanixController::_OnConnectTimeout()
{
    // The connection may have been made just as the timer ran out; it is then kept.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        return;
    // Ends the pending attempt at once, so it cannot still succeed after the failure has been
    // reported.
    m_socket->abort();
    // The timer is this class's own, so the matching Qt error code is entered by hand to keep
    // m_errorState in the same numbering as in _OnSocketError.
    m_errorState = static_cast<std::int32_t>(QAbstractSocket::SocketTimeoutError);
    const QString text = "Connection attempt to the Applanix POS MV control timed out!";
    const QString reason = QString("No connection within %1 ms (error %2)")
                               .arg(m_connectTimer.interval())
                               .arg(int(QAbstractSocket::SocketTimeoutError));
    s_applanixControllerLog.error((_ErrorHeader() + text).toStdString());
    s_applanixControllerLog.error(reason.toStdString());
    emit ConnectionFailed(_ErrorHeader() + text + "\n" + reason);
}

void ApplanixController::_OnAcknowledgeTimeout()
{
    // Cleared before the signal, so an acknowledgement that arrives after all is ignored instead
    // of giving the message a second outcome.
    m_awaitingAcknowledge = false;
    const QString details = QString("POS MV is taking too long to process message %1.").arg(m_currentMessageId);
    s_applanixControllerLog.error(QString("No acknowledgement of message %1, transaction %2 within %3 ms")
                    .arg(m_currentMessageId)
                    .arg(m_currentTransactionNo)
                    .arg(m_acknowledgeTimer.interval())
                    .toStdString());
    // The last argument is true here and for an acknowledgement of another message, the two cases
    // reported as taking too long. Failed writes, rejections and socket errors pass false.
    emit MessageFailed(m_currentMessageId, m_currentTransactionNo, details, true);
}

#include "moc_ApplanixController.cpp"
