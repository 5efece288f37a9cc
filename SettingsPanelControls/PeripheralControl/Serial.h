#pragma once
// The serial worker of the rotator terminal: text commands are queued and sent one at a time
// from a messaging thread that owns the port (9600 baud, 8N1, no flow control). After each
// write it waits until the reply parser reports a complete reply, re-sending on silence, and
// once a second it reports how busy the line was. Log category "Serial".

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class ICommunicationParser;
class QIODevice;
class QSerialPort;
class QThread;

class Serial : public QObject {
    Q_OBJECT
public:
    // Milliseconds of a monotonic clock; the load report and the busy time read it.
    using Clock = std::function<qint64()>;

    explicit Serial(QObject* parent = nullptr);
    ~Serial() override;

    std::shared_ptr<ICommunicationParser> GetParser() const;
    // Refused (and logged) while connected: the messaging thread uses the parser.
    void SetParser(std::shared_ptr<ICommunicationParser> parser);
    QString GetPortName() const;
    void SetVerbose(bool verbose) { m_verbose = verbose; }
    bool IsOverflow() const { return m_overflow.load(); }
    // Replaces the load clock (tests); only while disconnected.
    void SetLoadClock(Clock clock);

    static std::shared_ptr<QStringList> AvailablePorts();

    // Set before connecting.
    int replyTimeoutMs = 70;
    // Re-sends of a silent command, and time-outs of a partial reply, before it is given up.
    int retryLimit = 30;
    int overflowThreshold = 15;

signals:
    void ConnectionChanged(bool connected);
    void ErrorMessage(QString message);
    void BandLoad(double load, int queueDepth);

public slots:
    void SetPortName(const QString& name);
    bool ConnectSerial();
    void Disconnect();
    bool IsConnected();
    int Send(const QString& command);

private slots:
    void _ReadData(QIODevice* port);
    void _DsrChanged(bool state);
    bool _Send(QIODevice* port, const QString& command);
    void _MeasureLoad();

private:
    // The port name is copied at connect: the GUI may change the stored one meanwhile.
    void _MessagingThread(const QString& portName);
    bool _OpenPort(QSerialPort& port, const QString& name);
    QString _NextCommand();
    void _SyncSend(QIODevice& port, const QString& command);
    qint64 _Now() const;

    std::deque<QString> m_queue;
    std::mutex m_queueMutex;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_keepRunning{false};
    QString m_portName;
    QElapsedTimer m_loadClock;
    Clock m_clock;
    qint64 m_lastMeasure = 0;
    QTimer m_loadTimer;
    std::atomic<int> m_queueDepth{0};
    std::atomic<qint64> m_busyTime{0};
    std::atomic<bool> m_verbose{false};
    std::shared_ptr<ICommunicationParser> m_parser;
    std::atomic<bool> m_waitingForReply{false};
    std::uint64_t m_sentCounter = 0;
    std::atomic<bool> m_overflow{false};
    std::atomic<bool> m_portGone{false};  // the port hung up or failed: the link ends
};
