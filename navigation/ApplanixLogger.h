#pragma once

#include "navigation/PositionLogger.h"

class QTcpSocket;

// The logger of the POS MV logging port: connects, records what arrives, reconnects after a
// lost connection or a silence (not after a refusal or an unknown host).
class ApplanixLogger : public PositionLogger {
    Q_OBJECT
public:
    ApplanixLogger(std::uint32_t posAddress, std::uint16_t port, const QString& folder, std::int64_t maxFileSize,
                   int timeoutMs, QObject* parent = nullptr);
    ~ApplanixLogger() override;

    void StartLogging() override;
    void StopLogging(bool clearAll) override;
    void RestartLogging() override;

private slots:
    void _OnConnected();
    void _OnLoggingDisconnected();
    void _OnHostFound();
    void _OnReadyRead();
    void _OnError(int error);

private:
    void _DisconnectLogging();

    std::uint32_t m_address;
    std::uint16_t m_port;
    QTcpSocket* m_socket;
    bool m_restartQueued = false;
};
