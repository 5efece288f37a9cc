#pragma once
// Serial alarm line: Serial2 is the owner handle of Serial2Impl, which writes queued text
// messages to one serial port (8N1, no flow control) from a messaging thread of its own.
// The queue outlives connections: messages queued while no thread runs are written, oldest
// first, after the next successful open. The worker only writes.

#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class QSerialPort;
class QThread;

class Serial2Impl : public QObject {
    Q_OBJECT
public:
    Serial2Impl();
    ~Serial2Impl() override;

    void SetPortName(const QString& name) { m_portName = name; }
    QString GetPortName() const { return m_portName; }
    void SetBaudRate(int baud) { m_baudRate = baud; }
    int GetBaudRate() const { return m_baudRate; }
    int GetQueuedBytes();

public slots:
    bool Connect();
    void Disconnect();
    bool IsConnected();
    int Send(std::string message);

private:
    void _MessagingThread();
    std::string _PopMessage();
    bool _OpenPort(QSerialPort& port, const QString& name);

    std::deque<std::string> m_queue;
    std::mutex m_queueMutex;
    int m_queuedBytes = 0;
    std::unique_ptr<QThread> m_thread;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_running{false};
    QString m_portName;
    int m_baudRate = 9600;
};

class Serial2 {
public:
    Serial2();
    ~Serial2();
    Serial2(const Serial2&) = delete;
    Serial2& operator=(const Serial2&) = delete;

    bool Connect();
    void Disconnect();
    bool IsConnected();
    // Queues the message; true when bytes are queued afterwards.
    bool Send(const std::string& message);
    void SetPortName(const std::string& name);
    std::string GetPortName() const;
    void SetBaudRate(int baud);
    int GetBaudRate() const;
    int GetQueuedBytes();

    static std::shared_ptr<std::vector<std::string>> GetAvailablePorts();
    static std::vector<int> GetStandardBaudRates();

private:
    struct Deleter {
        void operator()(Serial2Impl* impl) const;
    };
    std::unique_ptr<Serial2Impl, Deleter> m_impl;
};
