#pragma once
// The TCP links of the program to one sonar head: the control link (text commands with a
// synchronous, adaptively timed reply wait) and the four data links, whose chunks are passed
// on as signals. Lives on the data machine's thread; only the reply wait may be called from
// other threads.

#include "Engine/ConnectionStatus.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class QTcpSocket;

class Communicator : public QObject {
    Q_OBJECT
public:
    // Waits of the link, with the head's defaults. Tests shorten them.
    struct Timing {
        double initialReplyWaitSecs = 30.0;  // reply wait of a new control link and of "on"/"off"
        double minReplyWaitSecs = 5.0;       // the adaptive wait never falls below this
        int dataReconnectMs = 1000;          // retry interval of a failed data link
        int telnetLimitMs = 2000;            // how long a telnet command may take
        int telnetPauseMs = 50;              // pause after each later telnet message
    };

    static constexpr quint16 kControlPort = 2209;
    static constexpr quint16 kBathyPort = 2210;
    static constexpr quint16 kWaterColumnPort = 2211;
    static constexpr quint16 kSnippetPort = 2212;
    static constexpr quint16 kSideScanPort = 2212;
    static constexpr quint16 kTelnetPort = 23;
    static constexpr qint64 kReadBufferSize = 0xA00000;

    Communicator();
    explicit Communicator(const Timing& timing);
    ~Communicator() override;
    Communicator(const Communicator&) = delete;
    Communicator& operator=(const Communicator&) = delete;

    void ConnectToHost(const QString& host);
    void DisconnectFromHost();
    void StartReading();
    void StopReading();
    void RestartReading();
    void EnableBathyData(bool on);
    void EnableWaterColumnData(bool on);
    void EnableSnippetData(bool on);
    void EnableSideScanData(bool on);
    bool IsSideScanEnabled() const { return m_enabled[SideScan]; }
    bool IsReading() const { return m_reading; }
    QString GetHost() const { return m_host; }
    double GetCommandTimeout() const { return m_commandTimeout.load(); }

    QByteArray SendCommandResponse(const QString& command);
    QByteArray SendCommandResponseTimeout(const QString& command, double timeoutSecs);
    QByteArray SendCommandResponseQuiet(const QString& command);
    void SendCommandAsync(const QString& command, int timeoutMs);
    void SendTelnetCommand(const QString& command);

signals:
    void SonarBathyData(QByteArray data);
    void SonarWaterData(QByteArray data);
    void SonarSnippetData(QByteArray data);
    void SideScanData(QByteArray data);
    void AsyncControlData(QByteArray data);
    void AsyncResult(QByteArray data);
    void ConnectionStatusChanged(std::shared_ptr<ConnectionStatus> status);

private slots:
    void _OnControlConnected();
    void _OnControlDisconnected();
    void _OnBathyDataConnected();
    void _OnBathyDataDisconnected();
    void _OnWaterColDataConnected();
    void _OnWaterColDataDisconnected();
    void _OnSnippetConnected();
    void _OnSnippetDisconnected();
    void _OnSideScanConnected();
    void _OnSideScanDisconnected();
    void _ReadControlData();
    void _ReadBathyData();
    void _ReadWaterColData();
    void _ReadSnippetData();
    void _ReadSideScan();
    void _OnControlSocketError(QAbstractSocket::SocketError error);
    void _OnBathySocketError(QAbstractSocket::SocketError error);
    void _OnWatercolSocketError(QAbstractSocket::SocketError error);
    void _OnSnippetSocketError(QAbstractSocket::SocketError error);
    void _OnSideScanSocketError(QAbstractSocket::SocketError error);
    std::shared_ptr<ConnectionStatus> _GatherSocketStatus();
    void _FillInSocketState(SocketState& state, QTcpSocket* socket, const std::string& name);
    QByteArray _SendCommandResponse(QString command, double timeoutSecs);
    QByteArray _SendCommandResponse(QString command);

private:
    enum Link { Control = 0, Bathy, WaterColumn, Snippet, SideScan, LinkCount };

    // The operations and slots of one link, by link index.
    struct LinkHandlers {
        void (Communicator::*open)();
        void (Communicator::*close)();
        void (Communicator::*connected)();
        void (Communicator::*disconnected)();
        void (Communicator::*read)();
        void (Communicator::*error)(QAbstractSocket::SocketError);
    };
    static const LinkHandlers s_handlers[LinkCount];

    void _ConnectForControl();
    void _ConnectForBathyData();
    void _ConnectForWaterColData();
    void _ConnectSnippetData();
    void _ConnectSideScan();
    void _DisConnectFromControl();
    void _DisConnectFromBathyData();
    void _DisConnectFromWaterColData();
    void _DisconnectSnippetData();
    void _DisconnectSideScan();

    // One implementation for the five links underneath the named operations and slots.
    void _OpenLink(Link link);
    void _CloseLink(Link link);
    void _AttachRead(Link link);
    void _OnConnected(Link link);
    void _OnDisconnected(Link link);
    void _OnSocketError(Link link, QAbstractSocket::SocketError error);
    void _ReadData(Link link);
    void _EnableLink(Link link, bool on);
    void _Reconnect(Link link);
    void _ReconnectTask(Link link, QTcpSocket* socket, unsigned generation);
    void _EmitStatus(Link link, int event);

    const Timing m_timing;
    QString m_host;
    std::array<QTcpSocket*, LinkCount> m_sockets{};
    std::array<QMetaObject::Connection, LinkCount> m_readConnections{};
    std::array<bool, LinkCount> m_enabled{{false, false, true, false, false}};
    std::array<bool, LinkCount> m_retryPending{};
    // Raised when a link is opened or closed: a retry task of an older generation ends.
    std::array<unsigned, LinkCount> m_retryGeneration{};
    bool m_reading = false;
    bool m_awaitingReply = false;
    QByteArray m_replyBuffer;
    std::atomic<double> m_commandTimeout;
};
