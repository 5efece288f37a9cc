#include "SettingsPanelControls/PeripheralControl/Serial.h"

#include "SettingsPanelControls/PeripheralControl/DefaultParser.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <log4cpp/Category.hh>

#include <poll.h>

#include <chrono>
#include <thread>

namespace {
log4cpp::Category& SerialLog() { return log4cpp::Category::getInstance("Serial"); }
void SerialInfo(const QString& text) { SerialLog().info(text.toStdString()); }
QString Tr(const char* text) { return QCoreApplication::translate("Serial", text); }

// A port that hung up or failed (a closed pty, a pulled USB adapter): every wait on it returns at
// once, so the link ends. waitMs: how long to wait for a hang-up on an idle port.
bool SerialPortGone(QIODevice& device, int waitMs)
{
    auto* port = qobject_cast<QSerialPort*>(&device);
    if (!port) return false;
    if (!port->isOpen()) return true;
    switch (port->error()) {
    case QSerialPort::NoError:
    case QSerialPort::TimeoutError:
        break;
    default:
        return true;
    }
    // Hang-ups and errors are reported whatever is asked; no byte is taken.
    pollfd entry{int(port->handle()), 0, 0};
    if (entry.fd < 0) return true;
    return ::poll(&entry, 1, waitMs) > 0 && (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
}  // namespace

Serial::Serial(QObject* parent) : QObject(parent), m_parser(std::make_shared<DefaultParser>())
{
    m_loadClock.start();
    m_loadTimer.setInterval(1000);
    connect(&m_loadTimer, &QTimer::timeout, this, &Serial::_MeasureLoad);
    m_loadTimer.start();
}

Serial::~Serial()
{
    if (m_thread) Disconnect();
}

std::shared_ptr<ICommunicationParser> Serial::GetParser() const { return m_parser; }

void Serial::SetParser(std::shared_ptr<ICommunicationParser> parser)
{
    if (m_running || !parser) {
        SerialLog().error("The parser is replaced only while disconnected");
        return;
    }
    m_parser = std::move(parser);
}

QString Serial::GetPortName() const { return m_portName; }

void Serial::SetPortName(const QString& name) { m_portName = name; }

void Serial::SetLoadClock(Clock clock)
{
    if (m_running) return;
    m_clock = std::move(clock);
    m_lastMeasure = _Now();
}

qint64 Serial::_Now() const { return m_clock ? m_clock() : m_loadClock.elapsed(); }

std::shared_ptr<QStringList> Serial::AvailablePorts()
{
    auto names = std::make_shared<QStringList>();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) *names << info.portName();
    return names;
}

bool Serial::ConnectSerial()
{
    if (m_running) {
        Disconnect();
        return false;
    }
    // A thread that ended by itself (its port did not open) is joined first.
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
    m_running = true;
    m_keepRunning = true;
    // A QThread: the port's socket notifier needs a thread Qt knows.
    const QString portName = m_portName;
    m_thread.reset(QThread::create([this, portName] { _MessagingThread(portName); }));
    m_thread->start();
    return true;
}

void Serial::Disconnect()
{
    if (m_thread) {
        m_keepRunning = false;
        SerialInfo(QStringLiteral("Waiting for thread to  join"));
        m_thread->wait();
        m_thread.reset();
        SerialInfo(QStringLiteral("Thread joined %1").arg(m_running ? 1 : 0));
    }
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();
    m_queueDepth = 0;
    m_overflow = false;
}

bool Serial::IsConnected() { return m_running.load(); }

int Serial::Send(const QString& command)
{
    if (!m_running) return 0;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.push_back(command);
    const int count = int(m_queue.size());
    if (count >= overflowThreshold) {
        m_overflow = true;
        SerialLog().error(QStringLiteral("Serial command overflow, currently have: %1 queued commands.")
                        .arg(count)
                        .toStdString());
    }
    m_queueDepth = count;
    return count;
}

void Serial::_DsrChanged(bool state) { emit ConnectionChanged(state); }

QString Serial::_NextCommand()
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty()) return QString();
    QString command = std::move(m_queue.front());
    m_queue.pop_front();
    if (int(m_queue.size()) < overflowThreshold) m_overflow = false;
    m_queueDepth = int(m_queue.size());
    return command;
}

void Serial::_MessagingThread(const QString& portName)
{
    m_running = true;
    m_keepRunning = true;
    auto* port = new QSerialPort();
    if (_OpenPort(*port, portName)) {
        emit ConnectionChanged(true);
        m_portGone = false;
        while (m_keepRunning && !m_portGone) {
            bool empty = false;
            QString command;
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                empty = m_queue.empty();
            }
            if (!empty) command = _NextCommand();
            if (!empty)
                _SyncSend(*port, command);
            else if (SerialPortGone(*port, 1))
                m_portGone = true;
        }
        if (m_portGone) {
            // The link ends: nothing more is queued or sent, and the thread ends with it.
            const QString message = Tr("Disconnected: %1 is gone").arg(portName);
            SerialLog().error(QStringLiteral("%1 (%2)").arg(message, port->errorString()).toStdString());
            {
                std::lock_guard<std::mutex> lock(m_queueMutex);
                m_queue.clear();
                m_queueDepth = 0;
                m_overflow = false;
            }
            m_running = false;
            emit ErrorMessage(message);
        }
    } else {
        SerialInfo(QStringLiteral("Could not open serial port, exiting messaging thread"));
    }
    emit ConnectionChanged(false);
    m_running = false;
    port->close();
    delete port;
}

bool Serial::_OpenPort(QSerialPort& port, const QString& name)
{
    port.close();
    port.setPortName(name);
    QString message;
    if (!port.open(QIODevice::ReadWrite))
        message = Tr("Can't open %1, error code %2").arg(name).arg(int(port.error()));
    else if (!port.setBaudRate(9600, QSerialPort::AllDirections))
        message = Tr("Can't set baud rate %1 baud to port %2, error code %3").arg(9600).arg(name).arg(int(port.error()));
    else if (!port.setDataBits(QSerialPort::Data8))
        message = Tr("Can't set 8 data bits to port %1, error code %2").arg(name).arg(int(port.error()));
    else if (!port.setParity(QSerialPort::NoParity))
        message = Tr("Can't set no parity to port %1, error code %2").arg(name).arg(int(port.error()));
    else if (!port.setStopBits(QSerialPort::OneStop))
        message = Tr("Can't set 1 stop bit to port %1, error code %2").arg(name).arg(int(port.error()));
    else if (!port.setFlowControl(QSerialPort::NoFlowControl))
        message = Tr("Can't set no flow control to port %1, error code %2").arg(name).arg(int(port.error()));
    if (message.isEmpty()) return true;
    SerialInfo(message);
    emit ErrorMessage(message);
    return false;
}

void Serial::_SyncSend(QIODevice& port, const QString& command)
{
    const bool verbose = m_verbose;
    if (verbose) SerialInfo(QStringLiteral("___________Serial::_SyncSend___START___"));
    const std::shared_ptr<ICommunicationParser> parser = m_parser;
    const qint64 busyStart = _Now();
    QElapsedTimer timer;
    timer.start();
    m_waitingForReply = true;
    parser->FlushContext();
    parser->SetCurrentContext(command);
    _Send(&port, command);
    ++m_sentCounter;
    const QString counter = QString::number(m_sentCounter);

    int retries = 0;
    do {
        port.waitForReadyRead(10);
        _ReadData(&port);
        if (SerialPortGone(port, 0)) {
            m_portGone = true;
            break;
        }
        if (m_waitingForReply && timer.elapsed() > replyTimeoutMs) {
            if (parser->GetUnparsedLength() > 0) {
                SerialInfo(QStringLiteral("#") + counter + QStringLiteral(" Read Timeout with partial data: ") +
                           parser->GetUnparsedText());
                if (retries >= retryLimit) {
                    SerialInfo(QStringLiteral("#") + counter +
                               QStringLiteral(" Read Timeout with partial data, retries: ") + QString::number(retries));
                    break;
                }
                // Partial data gets one more time-out period.
                retries = retryLimit;
                timer.restart();
            } else {
                // Silence is given up after the retry limit, so one dead command cannot block
                // the queue for ever.
                if (retries >= retryLimit) {
                    SerialInfo(QStringLiteral("#") + counter + QStringLiteral(" No reply, giving up after retries: ") +
                               QString::number(retries));
                    break;
                }
                ++retries;
                SerialInfo(QStringLiteral("#") + counter + QStringLiteral(" Resending: ") + command +
                           QStringLiteral(" , retry: ") + QString::number(retries));
                _Send(&port, command);
                timer.restart();
            }
        }
    } while (m_keepRunning && m_waitingForReply);

    parser->FlushContext();
    m_busyTime += _Now() - busyStart;
    if (verbose) SerialInfo(QStringLiteral("___________Serial::_SyncSend____DONE____"));
}

bool Serial::_Send(QIODevice* port, const QString& command)
{
    const bool verbose = m_verbose;
    if (verbose) SerialInfo(QStringLiteral("Serial::_Send"));
    QString text = command;
    text.replace(QLatin1String("\\r"), QLatin1String("\r"));
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    const QByteArray bytes = text.toLatin1();
    port->write(bytes);
    if (auto* serial = qobject_cast<QSerialPort*>(port)) serial->waitForBytesWritten(100);
    if (verbose) SerialInfo(QStringLiteral("Wrote %1 bytes from ").arg(bytes.size()) + command);
    return true;
}

void Serial::_ReadData(QIODevice* port)
{
    const QByteArray bytes = port->readAll();
    if (bytes.isEmpty()) return;
    const bool verbose = m_verbose;
    if (verbose) {
        SerialInfo(QStringLiteral("Read %1 bytes").arg(bytes.size()));
        SerialInfo(QStringLiteral("Read bytes as string ") + QString::fromLatin1(bytes));
    }
    if (m_parser->TryParseIncoming(bytes)) {
        if (verbose) SerialInfo(QStringLiteral("Parsing success"));
        m_waitingForReply = false;
    }
}

void Serial::_MeasureLoad()
{
    const qint64 now = _Now();
    const qint64 ms = now - m_lastMeasure;
    m_lastMeasure = now;
    const qint64 busy = m_busyTime.exchange(0);
    const double load = ms > 0 ? double(busy) * 100.0 / double(ms) : 0.0;
    emit BandLoad(load, m_queueDepth.load());
}

#include "moc_Serial.cpp"
