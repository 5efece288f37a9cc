#pragma once
// The TCP links of the program to one sonar head: the control link (text commands with a
// synchronous, adaptively timed reply wait that holds the calling thread no longer than a short
// bound, one command at a time: after a time-out nothing is written until the late reply is in, which
// is handed on as that command's answer, or the link is renewed) and the four data links, whose
// chunks are passed on as signals. Lives on the data machine's thread; only the reply wait and
// its interrupt may be called from other threads.

#include "Engine/ConnectionStatus.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <string>

class QTcpSocket;
class QTimer;

class Communicator : public QObject {
    Q_OBJECT
public:
    // Waits of the link, with the head's defaults. Tests shorten them.
    struct Timing {
        double initialReplyWaitSecs = 30.0;  // welcome and reply wait of a new control link, and of "on"/"off"
        double minReplyWaitSecs = 5.0;       // the adaptive wait never falls below this
        int dataReconnectMs = 1000;          // retry interval of a failed data link
        int telnetLimitMs = 2000;            // how long a telnet command may take
        int telnetPauseMs = 50;              // pause after each later telnet message
        // A data link the head closes again at once is re-opened no sooner than this after the
        // attempt before.
        int minDataReconnectGapMs = 500;
        // A reply still not in this long after its command was written, however long the
        // adaptive reply wait: the control link is lost (and renewed).
        double lateReplyLimitSecs = 6.0;
        // A reply wait holds the calling thread no longer than this: a reply not in by then is
        // owed (the caller gets "[Timeout]"), and one that comes within the late-reply limit is
        // handed on as the command's answer (LateReply).
        // Long enough for a head's slow commands, short enough that stream time-outs and a stop
        // never wait long behind a silent head.
        int threadHoldMs = 3000;
        // A reply wait that has run this long gives way to a call that must not wait behind it.
        int interruptibleAfterMs = 500;
    };

    // The reply of a command that was not written: a reply to an earlier one is still awaited, or
    // the head's welcome is not yet in.
    static const QByteArray kNotSent;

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
    // From any thread: a reply wait that has run past interruptibleAfterMs ends as a time-out, so
    // that a call queued behind it runs. Holds until ClearInterrupt.
    void InterruptReplyWait() { m_interrupt.store(true); }
    void ClearInterrupt() { m_interrupt.store(false); }
    // A command timed out and its reply is not in yet: nothing is written until it is or the
    // control link is renewed.
    bool IsAwaitingLateReply() const { return m_lateReply; }
    // Commands that got no answer (held back, or no reply within the wait), counted over the
    // link's life: a caller compares two counts to see whether its commands all got answers.
    int UnansweredCount() const { return m_unanswered; }
    // The control link is open and its welcome text is being read.
    bool IsReadingWelcome() const { return m_welcomePending; }
    // While the control link is being re-opened, failed data links are not retried (they are
    // opened again once it is up).
    void HoldDataRetries(bool hold) { m_holdDataRetries = hold; }

signals:
    void SonarBathyData(QByteArray data);
    void SonarWaterData(QByteArray data);
    void SonarSnippetData(QByteArray data);
    void SideScanData(QByteArray data);
    void AsyncControlData(QByteArray data);
    void AsyncResult(QByteArray data);
    // The reply to a command whose wait had ended (its caller was told "[Timeout]") came in: it is
    // that command's answer. The link takes commands again.
    void LateReply(QString command, QByteArray reply);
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
    // The welcome text is complete (blank line) or its wait ended: the link is reported connected.
    void _EndWelcome();
    void _OnWelcomeWaitEnded();
    void _OnLateReplyLimit();
    void _TakeLateReply();
    // Drops the complete lines at the front of the reply buffer that answer another command than
    // the one named (a copy or an old answer: its word is that of a command written before);
    // true when a reply line to the command is in.
    bool _HasReplyTo(const QString& command);
    void _CountLinkFailure(Link link);
    void _ReportLinkFailures(Link link, bool ended);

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
    bool m_lateReply = false;
    QString m_lateCommand;
    // The words of the commands written on this control link.
    QSet<QString> m_sentWords;
    int m_unanswered = 0;
    QTimer* m_lateTimer = nullptr;
    std::atomic<bool> m_interrupt{false};
    bool m_welcomePending = false;
    bool m_holdDataRetries = false;
    QByteArray m_welcome;
    QTimer* m_welcomeTimer = nullptr;
    // Data link failures: the first of a series is logged, later ones counted.
    QElapsedTimer m_clock;
    std::array<qint64, LinkCount> m_lastAttemptMs{};
    std::array<int, LinkCount> m_failures{};
    std::array<qint64, LinkCount> m_failuresLoggedMs{};
};
