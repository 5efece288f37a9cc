/*
 * Sends queued text to a serial port from a thread of its own. Send only appends to a
 * mutex-guarded queue; the thread started by Connect opens the port, then takes and writes one
 * message at a time until Disconnect clears m_running. Port name and baud rate are read when the
 * thread opens the port, so they must be set before Connect. Serial2 is a handle that forwards to
 * Serial2Impl and ends it through its own deleter.
 */
#include "imaging/Serial2.h"

#include <QCoreApplication>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QThread>

#include <log4cpp/Category.hh>

#include <chrono>
#include <thread>

namespace {
log4cpp::Category& Serial2Log() { return log4cpp::Category::getInstance("Serial2"); }

QString Tr(const char* text) { return QCoreApplication::translate("Serial2Impl", text); }

void Warn(const QString& text) { Serial2Log().warn(text.toStdString()); }
}  // namespace

Serial2Impl::Serial2Impl() = default;

// The thread works on this object's members, so it must have ended before they are destroyed.
Serial2Impl::~Serial2Impl() { Disconnect(); }

// Restarts a running connection. The result tells only that the thread was started; a port that
// cannot be opened shows later, when IsConnected turns false.
bool Serial2Impl::Connect() {
    Disconnect();
    // Both flags are set before the thread starts, so a Disconnect that follows at once
    // always finds running set and ends the thread.
    m_connected = true;
    m_running = true;
    // A QThread: the port's socket notifiers need a thread Qt knows.
    m_thread.reset(QThread::create([this] { _MessagingThread(); }));
    m_thread->setObjectName(QStringLiteral("Serial2"));
    m_thread->start();
    // A thread whose port failed to open may already have finished here, which still counts as
    // started.
    return m_thread->isRunning() || m_thread->isFinished();
}

// Blocks until the thread has left its current step, and does nothing without a thread. Messages
// still queued are kept and go out after the next Connect.
void Serial2Impl::Disconnect() {
    if (!m_thread) return;
    m_running = false;
    Serial2Log().info("Waiting for thread to  join");
    m_thread->wait();
    Serial2Log().info(std::string("Thread joined ") + (m_connected.load() ? "1" : "0"));
    m_thread.reset();
}

bool Serial2Impl::IsConnected() { return m_connected.load(); }

// Returns all bytes now waiting, not those sent: with 10 queued, a 5-byte message gives 15. It
// also accepts messages while no port is open.
int Serial2Impl::Send(std::string message) {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queuedBytes += int(message.size());
    m_queue.push_back(std::move(message));
    return m_queuedBytes;
}

int Serial2Impl::GetQueuedBytes() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queuedBytes;
}

// An empty result means there is nothing to write. The bytes leave the count here, before the
// write, so a message being written no longer counts as queued.
std::string Serial2Impl::_PopMessage() {
    std::lock_guard<std::mutex> lock(m_queueMutex);
    if (m_queue.empty()) return std::string();
    std::string message = std::move(m_queue.front());
    m_queue.pop_front();
    m_queuedBytes -= int(message.size());
    return message;
}

// The settings are applied to the open port, so each result tells whether the device took them.
// After a failed setting the port stays open, and _MessagingThread closes it.
bool Serial2Impl::_OpenPort(QSerialPort& port, const QString& name) {
    port.close();
    port.setPortName(name);
    if (!port.open(QIODevice::ReadWrite)) {
        Warn(Tr("Can't open %1, error code %2").arg(name).arg(int(port.error())));
        return false;
    }
    if (!port.setBaudRate(m_baudRate, QSerialPort::AllDirections)) {
        Warn(Tr("Can't set baud rate %1 baud to port %2, error code %3").arg(m_baudRate).arg(name).arg(int(port.error())));
        return false;
    }
    if (!port.setDataBits(QSerialPort::Data8)) {
        Warn(Tr("Can't set 8 data bits to port %1, error code %2").arg(name).arg(int(port.error())));
        return false;
    }
    if (!port.setParity(QSerialPort::NoParity)) {
        Warn(Tr("Can't set no patity to port %1, error code %2").arg(name).arg(int(port.error())));
        return false;
    }
    if (!port.setStopBits(QSerialPort::OneStop)) {
        Warn(Tr("Can't set 1 stop bit to port %1, error code %2").arg(name).arg(int(port.error())));
        return false;
    }
    if (!port.setFlowControl(QSerialPort::NoFlowControl)) {
        Warn(Tr("Can't set no flow control to port %1, error code %2").arg(name).arg(int(port.error())));
        return false;
    }
    return true;
}

void Serial2Impl::_MessagingThread() {
    m_connected = true;
    // Created and deleted in this thread, because a QSerialPort belongs to the thread that makes
    // it.
    auto* port = new QSerialPort();
    if (_OpenPort(*port, QString(m_portName))) {
        while (m_running) {
            const std::string message = _PopMessage();
            if (!message.empty()) {
                port->write(message.data(), qint64(message.size()));
                (void)port->bytesToWrite();
                // No event loop runs in this thread, so this wait is what drives the write. Its
                // limit of 200 ms also bounds how long Disconnect waits for this step.
                port->waitForBytesWritten(200);
            } else {
                // An idle queue is polled every millisecond or so, which also lets a cleared
                // m_running be noticed quickly.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    } else {
        Warn(Tr("Could not open serial port, exiting messaging thread"));
    }
    // Reached after a failed open as well as after Disconnect, so IsConnected is false in both
    // cases.
    m_connected = false;
    port->close();
    delete port;
}

// ---------------------------------------------------------------- handle

void Serial2::Deleter::operator()(Serial2Impl* impl) const {
    // The messaging thread ends here. On the worker's own thread, or once that thread has ended
    // (a machine's graph goes with its thread), no event loop would run a deferred deletion.
    impl->Disconnect();
    // A QObject must not be deleted directly while another running thread owns it, so that
    // thread's event loop is left to do it.
    QThread* owner = impl->thread();
    if (!owner || owner == QThread::currentThread() || !owner->isRunning())
        delete impl;
    else
        impl->deleteLater();
}

// The worker belongs to the thread that constructs the handle, which the deleter later looks up.
Serial2::Serial2() : m_impl(new Serial2Impl()) {}
Serial2::~Serial2() = default;

bool Serial2::Connect() { return m_impl->Connect(); }
void Serial2::Disconnect() { m_impl->Disconnect(); }
bool Serial2::IsConnected() { return m_impl->IsConnected(); }
// True when any bytes are waiting, so an empty message on an empty queue gives false.
bool Serial2::Send(const std::string& message) { return m_impl->Send(message) > 0; }
void Serial2::SetPortName(const std::string& name) { m_impl->SetPortName(QString::fromStdString(name)); }
std::string Serial2::GetPortName() const { return m_impl->GetPortName().toStdString(); }
void Serial2::SetBaudRate(int baud) { m_impl->SetBaudRate(baud); }
int Serial2::GetBaudRate() const { return m_impl->GetBaudRate(); }
int Serial2::GetQueuedBytes() { return m_impl->GetQueuedBytes(); }

std::shared_ptr<std::vector<std::string>> Serial2::GetAvailablePorts() {
    auto names = std::make_shared<std::vector<std::string>>();
    // The ports are listed anew on each call, so a device plugged in since the last one is found.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) names->push_back(info.portName().toStdString());
    return names;
}

std::vector<int> Serial2::GetStandardBaudRates() {
    std::vector<int> rates;
    for (qint32 r : QSerialPortInfo::standardBaudRates()) rates.push_back(int(r));
    return rates;
}

#include "moc_Serial2.cpp"
