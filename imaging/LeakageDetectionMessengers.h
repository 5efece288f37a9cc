#pragma once
// Leakage alarm outputs. Both messengers collect the offered leak points between the ticks of
// a timer and on each tick turn the (at most five) largest into one alarm message of "$FLLDT,"
// sentences. After an alarm the motion detector is paused and the next two batches ignored.
// The serial messenger writes through a Serial2 worker; the Ethernet messenger writes to an
// outgoing link (a modem it prepares with "+++AT" strings) and to the clients of port 9200.
// Messengers live on the thread that creates them (an event loop runs there); AddDetections
// and GetLastAlarmText may come from any thread.

#include "imaging/LeakageDetectionPoint.h"
#include "model/SystemStateRecords.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MotionDetectProcessor;
class QTcpServer;
class QTcpSocket;
class QTimer;
class Serial2;

class IMessenger {
public:
    virtual ~IMessenger() = default;
    virtual void SendMessage(QString text) = 0;
    virtual void AddDetections(LeakageDetectionPoints points) = 0;
};

class LeakageDetectionMessengerBase : public QObject {
    Q_OBJECT
public:
    LeakageDetectionMessengerBase();
    ~LeakageDetectionMessengerBase() override;

    void AddDetections(const LeakageDetectionPoints& points);
    void SetMotionDetector(MotionDetectProcessor* detector);
    QString GetLastAlarmText();
    bool IsTimerRunning() const;

    // "$FLLDT,<distance>,<angle>,<value x 100>\r\n".
    static std::string FormatSentence(const LeakageDetectionPoint& point);
    // The sentences of the points in order, one "\r\n" at the very end.
    static std::string FormatAlarm(const std::vector<LeakageDetectionPoint>& points);

protected:
    virtual void _Send(std::vector<std::string> messages) = 0;
    void _StartTimer();
    void _StopTimer();
    // One timer tick: the alarm of the points collected since the last tick.
    void _Tick();

private:
    MotionDetectProcessor* m_motionDetector = nullptr;
    QTimer* m_timer;
    std::mutex m_mutex;
    std::vector<LeakageDetectionPoint> m_pending;
    std::vector<LeakageDetectionPoint> m_work;
    int m_skip = 0;
    QString m_lastAlarmText;
};

class LeakageDetectionSerialMessenger : public LeakageDetectionMessengerBase, public IMessenger {
    Q_OBJECT
public:
    LeakageDetectionSerialMessenger();
    ~LeakageDetectionSerialMessenger() override;

    void SetPortName(const std::string& name);
    void SetBaudRate(int baud);
    void Connect();
    void Disconnect();
    bool IsConnected();
    // The worker (the serial port dialog edits its port name and baud rate).
    Serial2& GetWorker() { return *m_serial; }

    void AddDetections(LeakageDetectionPoints points) override;
    void SendMessage(QString text) override;

protected:
    void _Send(std::vector<std::string> messages) override;
    void _SendMessage(const std::string& message);

private:
    std::unique_ptr<Serial2> m_serial;
};

class LeakageDetectionEithernetMessenger : public LeakageDetectionMessengerBase, public IMessenger {
    Q_OBJECT
public:
    // Waits of the modem strings: for a reply, and (ResetModem) for the bytes to be written.
    explicit LeakageDetectionEithernetMessenger(int replyWaitMs = 3000, int writeWaitMs = 1000);
    ~LeakageDetectionEithernetMessenger() override;

    void ApplySettings(const LeakageEthernetMessengerParameters& parameters);
    void ResetModem();
    bool IsLinkConnected() const { return m_linkConnected.load(); }
    bool IsListening() const;
    int ClientCount();

    void AddDetections(LeakageDetectionPoints points) override;
    void SendMessage(QString) override {}

    static constexpr quint16 kListenPort = 9200;

protected:
    void _Send(std::vector<std::string> messages) override;

private slots:
    void _OnDisconnected();
    void _OnAcceptImageConnection();
    void _OnLinkConnected();
    void _OnLinkStateChanged();
    void _OnLinkError();
    void _OnLinkData();
    void _OnModemWait();
    void _OnLinkBytesWritten();

private:
    struct ModemStep {
        QByteArray text;
        bool waitForWritten;
    };
    enum class ModemPhase { Idle, Writing, Reply };

    void _StartServer();
    void _NextModemStep();
    void _EndModemStep();

    QTcpSocket* m_link;
    std::vector<QTcpSocket*> m_clients;
    QTcpServer* m_server = nullptr;
    std::mutex m_clientMutex;
    std::atomic<bool> m_linkConnected{false};
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    std::deque<ModemStep> m_modemSteps;
    ModemPhase m_modemPhase = ModemPhase::Idle;
    QTimer* m_modemTimer;
    int m_replyWaitMs;
    int m_writeWaitMs;
};
