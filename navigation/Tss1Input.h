#pragma once
// TSS1 motion-sensor input: a serial provider on its own thread feeds the parser, which frames
// 27-character sentences into Tss1Position records stamped with sonar time and sends them into
// the graph; Tss1Input replaces both when the port or baud rate changes.

#include "Engine/TimeSyncer.h"
#include "model/ProcessPacketNodeBase.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QSerialPort;
class QThread;
namespace log4cpp {
class Category;
}

class ITss1DataProvider {
public:
    virtual ~ITss1DataProvider() = default;
};

class Tss1DataParser : public ITimeSyncerConsumer, public ProcessPacketNodeNoChange {
public:
    static constexpr std::size_t kSentenceLength = 27;
    // Workstation clock for the receive time; injectable for tests.
    using Clock = std::function<double()>;
    explicit Tss1DataParser(Clock clock = {});

    void SetTimeSyncer(std::shared_ptr<TimeSyncer> syncer) override;
    // Appends received text and sends every complete, valid sentence; without a time syncer
    // the text is discarded.
    void AddData(const std::string& text);

    static log4cpp::Category& s_log;

private:
    void ProcessBuffer(const std::shared_ptr<TimeSyncer>& syncer);

    std::string m_buffer;
    std::shared_ptr<TimeSyncer> m_syncer;  // swapped atomically
    Clock m_clock;
};

class Tss1SerialDataProvider : public QObject, public ITss1DataProvider {
    Q_OBJECT
public:
    // Opens the device path read-only on a thread of its own.
    Tss1SerialDataProvider(const QString& portName, int baudRate, Tss1DataParser* parser);
    ~Tss1SerialDataProvider() override;

private slots:
    void _Open();
    void _Read();
    void _Cleanup();

private:
    QThread* m_thread = nullptr;
    Tss1DataParser* m_parser;
    QSerialPort* m_port = nullptr;
    QString m_portName;
    int m_baudRate;
};

class Tss1MockDataProvider : public QObject {
    Q_OBJECT
};

class Tss1Input {
public:
    Tss1Input() = default;
    ~Tss1Input();
    Tss1Input(const Tss1Input&) = delete;
    Tss1Input& operator=(const Tss1Input&) = delete;

    // Device path: the given one, or /dev/ttyS<port> when it is empty. Nothing happens when
    // nothing changed.
    void Configure(int port, int baudRate, const std::string& device = {});
    IProcessPacketNode* GetParserNode() const { return m_parser.get(); }
    // The device path a configuration opens.
    static QString DevicePath(int port, const std::string& device);

private:
    int m_port = 0;
    int m_baudRate = 0;
    std::string m_device;
    std::unique_ptr<Tss1DataParser> m_parser;
    std::unique_ptr<ITss1DataProvider> m_provider;
};
