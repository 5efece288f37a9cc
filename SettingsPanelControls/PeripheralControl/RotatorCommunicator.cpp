/*
 * Sends commands to the rotator one at a time over a TCP socket and hands each outcome to the
 * command's callback. The public calls append a command to a locked FIFO whose head is the one in
 * flight; it leaves on its reply or on a time-out, and then the next is written. Socket work runs
 * on the socket's thread, while commands may come from another. No timer runs: a time-out is
 * noticed only when a later command is sent.
 */
#include "SettingsPanelControls/PeripheralControl/RotatorCommunicator.h"

#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>

#include <log4cpp/Category.hh>

#include <chrono>
#include <string>

namespace {

log4cpp::Category& RotatorCommunicatorLog() { return log4cpp::Category::getInstance("RotatorCommunicator"); }

}  // namespace

RotatorCommunicator::Clock RotatorCommunicator::SteadyClock()
{
    return [] {
        return std::int64_t(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    };
}

RotatorCommunicator::RotatorCommunicator(QThread* socketThread) : RotatorCommunicator(socketThread, Options()) {}

RotatorCommunicator::RotatorCommunicator(QThread* socketThread, Options options) : m_options(std::move(options))
{
    if (!m_options.clock) m_options.clock = SteadyClock();
    m_socket = new QTcpSocket;
    if (socketThread) m_socket->moveToThread(socketThread);
    QObject::connect(m_socket, &QTcpSocket::readyRead, m_socket, [this] { _OnReadyRead(); });
}

RotatorCommunicator::~RotatorCommunicator()
{
    // A blocking queued call to the current thread would deadlock, so cleanup runs directly there.
    // From elsewhere the socket's thread must still be running its event loop, or this waits for
    // ever.
    if (_OnSocketThread())
        _Cleanup();
    else
        QMetaObject::invokeMethod(m_socket, [this] { _Cleanup(); }, Qt::BlockingQueuedConnection);
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_queue.clear();  // dropped without callbacks
}

void RotatorCommunicator::_Cleanup()
{
    // Deleted at once, which also drops the work posted to it (it refers to this object); the
    // link is never destroyed from inside one of its own callbacks.
    QObject::disconnect(m_socket, nullptr, nullptr, nullptr);
    // The handlers are already cut off here, so the abort reaches no callback.
    m_socket->abort();
    delete m_socket;
    m_socket = nullptr;
}

bool RotatorCommunicator::_OnSocketThread() const { return QThread::currentThread() == m_socket->thread(); }

template <typename F>
void RotatorCommunicator::_Post(F&& f)
{
    if (_OnSocketThread())
        f();
    else
        QMetaObject::invokeMethod(m_socket, std::forward<F>(f), Qt::QueuedConnection);
}

void RotatorCommunicator::Connect(const QString& ipAddress, int port, Rotator::Callback callback)
{
    // The callback runs once both brake commands are queued, not when they are answered, so
    // commands it sends go out behind them.
    QObject::connect(m_socket, &QTcpSocket::connected, m_socket, [this, callback] {
        try {
            SetBrakePower(100);
            SetBrake(true);
        } catch (...) {
            callback(Rotator::CallbackParams::Error(std::current_exception()));
            return;
        }
        callback();
    });
    // Stays connected: a later socket error reaches the same callback.
    QObject::connect(m_socket, &QTcpSocket::errorOccurred, m_socket, [callback](QAbstractSocket::SocketError error) {
        callback(Rotator::CallbackParams::Error(
            Rotator::ConnectionError("Failed to Connect. Error code: " + std::to_string(int(error)))));
    });
    QMetaObject::invokeMethod(
        m_socket,
        [this, ipAddress, port] {
            RotatorCommunicatorLog().info("Connect: Connecting Ip: %s Port: %d", ipAddress.toStdString().c_str(), port);
            m_socket->connectToHost(ipAddress, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        },
        Qt::QueuedConnection);
}

void RotatorCommunicator::SetSpeed(double speed) { _SendCommand(std::make_shared<SetMotorSpeed>(speed)); }

IRotatorCommunicator::CallbackRef RotatorCommunicator::MoveTo(double degrees, Rotator::Callback callback)
{
    return _SendCommand(std::make_shared<SetAngle>(degrees), std::move(callback));
}

IRotatorCommunicator::CallbackRef RotatorCommunicator::ReadAngle(Rotator::Callback callback)
{
    return _SendCommand(std::make_shared<SpecificCommand<12>>(), std::move(callback));
}

void RotatorCommunicator::SetBrake(bool on)
{
    if (on)
        _SendCommand(std::make_shared<SpecificCommand<6>>());
    else
        _SendCommand(std::make_shared<SpecificCommand<7>>());
}

void RotatorCommunicator::SetBrakePower(std::uint16_t power) { _SendCommand(std::make_shared<SetMotorBrakePower>(power)); }

void RotatorCommunicator::FactoryDefaults() { _SendCommand(std::make_shared<SpecificCommand<14>>()); }

void RotatorCommunicator::Stop() { _SendCommand(std::make_shared<SpecificCommand<13>>()); }

std::size_t RotatorCommunicator::QueuedCount() const
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    return m_queue.size();
}

IRotatorCommunicator::CallbackRef RotatorCommunicator::_SendCommand(std::shared_ptr<Command> command,
                                                                    Rotator::Callback callback)
{
    command->SetCallback(std::move(callback));
    CallbackRef ref = command->GetCallback().GetWeak();
    // Done before the lock is taken, since _CheckTimeout takes the same non-recursive mutex. On
    // the socket's thread an expired command's callback runs here, before the new command is
    // queued.
    _Post([this] { _CheckTimeout(); });
    std::unique_lock<std::mutex> lock(m_queueMutex);
    // A size of 10 still passes, so up to 11 commands can be held, the one in flight included. On
    // refusal the callback runs on the calling thread before this returns, unlocked so that it may
    // send commands itself.
    if (m_queue.size() > std::size_t(kMaxQueued)) {
        lock.unlock();
        command->GetCallback()(Rotator::CallbackParams::Error(Rotator::CommandQueueFullError()));
        return ref;
    }
    const bool wasEmpty = m_queue.empty();
    m_queue.push_back(std::move(command));
    // Only a command that finds the queue empty starts a write; the others are written when the
    // one ahead leaves.
    if (wasEmpty) {
        if (_OnSocketThread()) {
            _WriteCommand();
        } else {
            lock.unlock();
            _Post([this] {
                std::lock_guard<std::mutex> l(m_queueMutex);
                // By now the head may be gone or already written, and a second write would send it
                // twice.
                if (!m_queue.empty() && !m_queue.front()->IsSent()) _WriteCommand();
            });
        }
    }
    return ref;
}

void RotatorCommunicator::_WriteCommand()
{
    Command& head = *m_queue.front();
    // Set by a time-out and used up by the first command written after it.
    if (m_resynchronise) {
        m_resynchronise = false;
        head.PermitResynchronisation();
    }
    const std::string bytes = head.GetTelegram().ToString();
    m_socket->write(bytes.data(), qint64(bytes.size()));
    head.SetSendTime(m_options.clock());
}

void RotatorCommunicator::_CheckTimeout()
{
    std::shared_ptr<Command> expired;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        // At the default of 200 ms a head aged exactly 200 stays and one aged 201 expires.
        if (m_queue.empty() || !(m_queue.front()->ElapsedMs(m_options.clock()) > m_options.replyTimeoutMs)) return;
        RotatorCommunicatorLog().debug("Command reply timeout");
        expired = std::move(m_queue.front());
        m_queue.pop_front();
        m_resynchronise = true;
        if (!m_queue.empty()) _WriteCommand();
    }
    // Called without the lock because the callback may send a command, which locks the queue
    // again.
    expired->GetCallback()(Rotator::CallbackParams::Error(Rotator::TimeoutError()));
}

void RotatorCommunicator::_OnReadyRead()
{
    std::shared_ptr<Command> head;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        if (m_queue.empty()) return;  // the bytes wait in the socket for the next reply
        head = m_queue.front();
    }
    const QByteArray bytes = m_socket->readAll();
    // Also called unlocked; the shared pointer keeps the command alive if it is dequeued
    // meanwhile. A false result leaves it at the head to receive further bytes.
    if (!head->OnResponse(std::string(bytes.constData(), std::size_t(bytes.size())))) return;
    std::lock_guard<std::mutex> lock(m_queueMutex);
    // The callback may have sent a command that timed this one out already.
    if (!m_queue.empty() && m_queue.front() == head) {
        // The head stays queued during its callback: if A's callback sends B, B finds the queue
        // non-empty and is written only here, after A is removed.
        m_queue.pop_front();
        if (!m_queue.empty()) _WriteCommand();
    }
}
