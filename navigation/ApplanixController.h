#pragma once
// Client end of the POS MV control port: one TCP connection over which control messages go one
// at a time. Each acknowledgement (message 0) is matched with the message in flight and reported
// as MessageSentSuccessfully or MessageFailed, once: an acknowledgement with a wrong checksum or
// end is dropped, and one that comes when no message waits is ignored. Socket failures and
// time-outs are reported with a readable text. Lives on the thread of the operation that owns it.

#include "navigation/ApplanixMessages.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QAbstractSocket>

#include <cstdint>
#include <memory>

class ApplanixConfigurator;
class QTcpSocket;

class ApplanixController : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kDefaultAcknowledgeTimeoutMs = 20000;

    ApplanixController(std::uint32_t posAddress, std::uint16_t controlPort,
                       std::shared_ptr<ApplanixConfigurator> configurator);
    ~ApplanixController() override;

    // How long a connection attempt and an acknowledgement may take (milliseconds, above 0).
    void SetTimeouts(int connectTimeoutMs, int acknowledgeTimeoutMs);

    // An already framed message: id at offset 4, transaction number at offset 8.
    void SendControlMessage(const std::uint8_t* bytes, std::uint16_t size);
    template <typename T>
    void SendMessage(const T& record) {
        SendControlMessage(ApplanixDataDefinitions::RecordData(record), static_cast<std::uint16_t>(sizeof(T)));
    }
    void SendMessage(const QByteArray& bytes, std::uint16_t messageId, std::uint16_t transactionNo);

    std::uint32_t GetCurrentMessageId() const { return m_currentMessageId; }
    std::uint32_t GetCurrentTransactionNo() const { return m_currentTransactionNo; }
    const ApplanixDataDefinitions::Acknowledge& GetLastAcknowledge() const { return m_lastAck; }

public slots:
    void Connect();
    void ChangeNavigationMode(ApplanixDataDefinitions::NavigationModes mode);

signals:
    void Connected();
    void ConnectionFailed(QString details);
    void MessageSentSuccessfully(uint32_t messageId, uint32_t transactionNo);
    void MessageFailed(uint32_t messageId, uint32_t transactionNo, QString details, bool canRetry = false);
    void LocalIpAddress(QString ip);

private slots:
    void _OnConnected();
    void _OnReadyRead();
    void _OnSocketError(QAbstractSocket::SocketError error);
    void _OnHostFound();
    void _OnAboutToClose();
    void _OnConnectTimeout();
    void _OnAcknowledgeTimeout();

private:
    void _HandleAcknowledge(const ApplanixDataDefinitions::Acknowledge& ack);
    QString _ErrorHeader() const;

    QTcpSocket* m_socket;
    std::shared_ptr<ApplanixConfigurator> m_configurator;
    std::uint32_t m_posAddress;
    std::uint16_t m_controlPort;
    ApplanixDataDefinitions::Acknowledge m_lastAck;
    std::int32_t m_errorState = -1;
    std::uint32_t m_currentMessageId = 0;
    std::uint32_t m_currentTransactionNo = 0;
    bool m_awaitingAcknowledge = false;  // the message in flight has had no outcome yet
    QByteArray m_readBuffer;
    QTimer m_connectTimer;
    QTimer m_acknowledgeTimer;
};
