/*
 * Reads sentences from a serial port and turns them into position packets. The provider opens,
 * reads and closes the port on its own thread, so AddData, the decoding and SendToOutputs run
 * there too. The provider holds a plain pointer to the parser, which therefore has to outlive it;
 * Tss1Input keeps that order when it replaces or destroys the pair. The time syncer may be set
 * from another thread and is exchanged atomically.
 */
#include "navigation/Tss1Input.h"

#include "model/NodePackets.h"
#include "model/ThreadName.h"
#include "navigation/records/Tss1Position.h"
#include "services/FeatureConstants.h"

#include <log4cpp/Category.hh>

#include <QSerialPort>
#include <QThread>

#include <chrono>
#include <cstdint>

log4cpp::Category& Tss1DataParser::s_log = log4cpp::Category::getInstance("Tss1SerialDataProvider");

namespace {
double Tss1WallClock()
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

int HexValue(const std::string& s, std::size_t from, std::size_t count)
{
    // std::stoi throws when it finds no digits, so the sentence check has to come before any
    // decoding.
    return std::stoi(s.substr(from, count), nullptr, 16);
}

// Sign character (space +1, '-' -1, anything else 0) times the four digits after it.
double Signed(const std::string& s, std::size_t signAt)
{
    const char sign = s[signAt];
    const double factor = sign == ' ' ? 1.0 : sign == '-' ? -1.0 : 0.0;
    return factor * std::stoi(s.substr(signAt + 1, 4));
}
}  // namespace

// An empty std::function would throw when called, so the wall clock takes its place.
Tss1DataParser::Tss1DataParser(Clock clock) : m_clock(clock ? std::move(clock) : Clock(Tss1WallClock)) {}

void Tss1DataParser::SetTimeSyncer(std::shared_ptr<TimeSyncer> syncer)
{
    std::atomic_store(&m_syncer, std::move(syncer));
}

void Tss1DataParser::AddData(const std::string& text)
{
    // Loaded once, so one syncer serves the whole call even if another is set meanwhile.
    const auto syncer = std::atomic_load(&m_syncer);
    if (!syncer)
        return;
    m_buffer += text;
    ProcessBuffer(syncer);
}

void Tss1DataParser::ProcessBuffer(const std::shared_ptr<TimeSyncer>& syncer)
{
    for (;;) {
        const auto start = m_buffer.find(':');
        if (start == std::string::npos) {
            m_buffer.clear();
            return;
        }
        // Puts the colon at index 0, on which the fixed field positions below depend.
        m_buffer.erase(0, start);
        if (m_buffer.size() < kSentenceLength)
            return;
        if (!feature_constants::IsTss1Sentence(m_buffer)) {
            s_log.info("Tss1 sanity check failed, discarding packet");
            // Drops only the colon, so that a real sentence starting within these characters is
            // still found.
            m_buffer.erase(0, 1);
            continue;
        }
        const auto offset = syncer->GetOffset();
        // Without a valid offset there is no sonar time to stamp, so the sentence is given up
        // rather than kept for later.
        if (!offset.second) {
            m_buffer.erase(0, 1);
            continue;
        }
        const std::string s = m_buffer.substr(0, kSentenceLength);
        m_buffer.erase(0, kSentenceLength);
        // Two hex digits, unsigned: "1A" is 26 and gives 0.9958.
        const double horizontal = HexValue(s, 1, 2) * 0.0383;
        // Four hex digits as a 16-bit two's complement number: "FFF0" is -16 and gives -0.01.
        const double vertical = double(int16_t(uint16_t(HexValue(s, 3, 4)))) * 0.000625;
        const double heave = Signed(s, 8) * 0.01;
        // Roll changes sign: "-0150" reads as -150, scales to -1.5 and is stored as 1.5.
        const double roll = -(Signed(s, 14) * 0.01);
        const double pitch = Signed(s, 20) * 0.01;
        auto record =
            std::make_shared<Tss1Position>(roll, pitch, horizontal, vertical, heave, s[13], offset.first, m_clock());
        SendToOutputs(std::make_shared<PosDataPacket>(record));
    }
}

Tss1SerialDataProvider::Tss1SerialDataProvider(const QString& portName, int baudRate, Tss1DataParser* parser)
    : m_parser(parser), m_portName(portName), m_baudRate(baudRate)
{
    m_thread = new QThread;
    // Connected before the start so the signal is not missed. As this object moves to the thread,
    // _Open runs there and the port is created where it is used.
    connect(m_thread, &QThread::started, this, &Tss1SerialDataProvider::_Open);
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

Tss1SerialDataProvider::~Tss1SerialDataProvider()
{
    // The port must be closed on its own thread, and this call waits for that. Destroying the
    // provider from that same thread would deadlock.
    if (m_thread->isRunning())
        QMetaObject::invokeMethod(this, "_Cleanup", Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    // Already null after _Cleanup; this covers a thread that was no longer running.
    delete m_port;
    m_port = nullptr;
    delete m_thread;
}

void Tss1SerialDataProvider::_Open()
{
    SetCurrentThreadName("TSS1Thread");
    delete m_port;
    // A device path: a port built from QSerialPortInfo does not open pseudo-terminals.
    m_port = new QSerialPort;
    m_port->setPortName(m_portName);
    connect(m_port, &QSerialPort::readyRead, this, &Tss1SerialDataProvider::_Read);
    m_port->setBaudRate(m_baudRate, QSerialPort::AllDirections);
    const std::string text = " Port: " + m_portName.toStdString() + " Baud Rate: " + std::to_string(m_baudRate);
    // A failed open is only logged, and no new attempt follows until another provider is created.
    if (m_port->open(QIODevice::ReadOnly))
        Tss1DataParser::s_log.info("TSS1 serial port open." + text);
    else
        Tss1DataParser::s_log.info("Failed opening TSS1 serial port to:" + text + " (" +
                                   m_port->errorString().toStdString() + ")");
}

void Tss1SerialDataProvider::_Read()
{
    if (!m_port)
        return;
    const QByteArray bytes = m_port->readAll();
    if (m_parser && !bytes.isEmpty())
        m_parser->AddData(std::string(bytes.constData(), std::size_t(bytes.size())));
}

void Tss1SerialDataProvider::_Cleanup()
{
    if (!m_port)
        return;
    // Disconnected first, so closing cannot trigger another _Read.
    m_port->disconnect(this);
    m_port->close();
    delete m_port;
    m_port = nullptr;
}

Tss1Input::~Tss1Input()
{
    // The provider goes first: its destructor ends the thread that calls into the parser.
    m_provider.reset();
    m_parser.reset();
}

QString Tss1Input::DevicePath(int port, const std::string& device)
{
    return device.empty() ? QStringLiteral("/dev/ttyS%1").arg(port) : QString::fromStdString(device);
}

void Tss1Input::Configure(int port, int baudRate, const std::string& device)
{
    // The initial values count as a configuration, so a first call with port 0, baud rate 0 and no
    // device creates nothing.
    if (port == m_port && baudRate == m_baudRate && device == m_device)
        return;
    m_port = port;
    m_baudRate = baudRate;
    m_device = device;
    m_provider.reset();
    m_parser.reset();
    // Must exist before the provider, whose thread may deliver data at once. The new parser has no
    // time syncer yet, and pointers obtained earlier from GetParserNode are no longer valid.
    m_parser = std::make_unique<Tss1DataParser>();
    m_provider = std::make_unique<Tss1SerialDataProvider>(DevicePath(port, device), baudRate, m_parser.get());
}

#include "moc_Tss1Input.cpp"
