/*
 * Sends the messages of an operation to a device one after the other and runs operations one at a
 * time. Reports from the link drive an operation: a confirmation takes the next message from the
 * front of the list, a failure sends the current one again until its retries are used up. However
 * an operation ends, it first clears its running flag and then emits a signal, on which the
 * operator schedules its deletion and starts the next in the queue.
 */
#include "navigation/DeviceOperation.h"

#include "model/ThreadedObject.h"
#include "navigation/NavigationMetaTypes.h"

#include <log4cpp/Category.hh>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

log4cpp::Category& s_deviceOperationLog = log4cpp::Category::getInstance("DeviceOperation");
log4cpp::Category& s_operatorLog = log4cpp::Category::getInstance("DeviceOperator");

}  // namespace

// ---- DeviceMessage

DeviceMessage::DeviceMessage(QByteArray bytes) : m_bytes(std::move(bytes)) {}

DeviceMessage::~DeviceMessage() = default;

QByteArray DeviceMessage::GetBytes() const { return m_bytes; }

QString DeviceMessage::GetDescription() const { return QString::fromUtf8(m_bytes); }

void DeviceMessage::MarkSent()
{
    ++m_attempts;
    m_failed = false;
}

void DeviceMessage::MarkFailed(bool canRetry)
{
    m_failed = true;
    // 255 lies above the retry limit that _ProcessNextMessage compares with, so the message fails
    // at once instead of being sent again.
    if (!canRetry)
        m_attempts = 255;
}

// ---- DeviceOperation

DeviceOperation::DeviceOperation(QString help, std::initializer_list<std::shared_ptr<DeviceMessage>> messages)
    : m_messages(messages), m_help(std::move(help))
{
    connect(this, &DeviceOperation::PrivateReadyToSendMessages, this, &DeviceOperation::_ProcessNextMessage);
}

DeviceOperation::~DeviceOperation() = default;

QString DeviceOperation::GetName() const { return QStringLiteral("Operation"); }

QString DeviceOperation::GetConnectionFailedText() const
{
    return QCoreApplication::translate("DeviceOperation", "Connection failed.");
}

QString DeviceOperation::GetConnectionFailedHelp() const
{
    return QCoreApplication::translate("DeviceOperation",
                                       "Make sure the device is connected. Reboot the device if necessary.");
}

void DeviceOperation::AddMessage(std::shared_ptr<DeviceMessage> message)
{
    if (message)
        m_messages.push_back(std::move(message));
}

// Sends nothing by itself: the first message goes out on PrivateReadyToSendMessages, which has no
// effect until m_running is set here. The count taken now is the base for progress.
void DeviceOperation::Start()
{
    s_deviceOperationLog.info("Performing operation " + GetName().toStdString());
    m_running = true;
    m_total = int(m_messages.size());
}

// Each call that finds no failed message takes the next one, so the ready signal belongs only at
// the start. An operation without messages completes on the first call.
void DeviceOperation::_ProcessNextMessage()
{
    if (!m_running)
        return;
    if (m_current && m_current->IsFailed()) {
        // GetAttempts counts the transmissions made. It is 1 after the first failure and resending
        // goes on up to 5, so a message is sent at most six times.
        if (m_current->GetAttempts() <= m_maximumRetries)
            _SendCurrentMessage();
        else
            _FailCurrentMessage();
        return;
    }
    if (m_messages.empty()) {
        _Complete();
        return;
    }
    m_current = m_messages.front();
    m_messages.pop_front();
    _SendCurrentMessage();
}

void DeviceOperation::_SendCurrentMessage()
{
    // The local pointer keeps the message alive for MarkSent even if SendMessage leads to
    // m_current being reset or replaced.
    const std::shared_ptr<DeviceMessage> message = m_current;
    s_deviceOperationLog.debug("Sending " + message->GetDescription().toStdString() + " message");
    SendMessage(message);
    message->MarkSent();
}

void DeviceOperation::_OnMessageSent()
{
    if (!m_running || !m_current)
        return;
    // The message in flight has already left the list: of four messages, confirming the first
    // leaves three, which gives 1 - 3/4 = 0.25.
    const float remaining = float(m_messages.size());
    emit ProgressChanged(m_total > 0 ? 1.0f - remaining / float(m_total) : 1.0f);
    _ProcessNextMessage();
}

void DeviceOperation::_MarkCurrentFailed(bool canRetry, const QString& details)
{
    if (!m_running)
        return;
    if (!m_current) {
        // Nothing in flight: the link failed before the first message went out.
        _OnConnectionFailed(details);
        return;
    }
    m_current->MarkFailed(canRetry);
    m_current->SetFailureDetails(details);
    _ProcessNextMessage();
}

void DeviceOperation::_Complete()
{
    emit ProgressChanged(1.0f);
    m_current.reset();
    // Cleared before the signal, because _ProcessNextOperation runs from it and returns at once
    // while IsRunning still holds.
    m_running = false;
    emit Completed();
}

void DeviceOperation::_FailCurrentMessage()
{
    // Copied first, since the reset may destroy the message the texts come from.
    const QString description = m_current->GetDescription();
    const QString details = m_current->GetFailureDetails();
    m_current.reset();
    m_running = false;
    emit Failed(QString("%1 failed: %2").arg(GetName(), description), description, m_help, details);
}

void DeviceOperation::_OnConnectionFailed(QString details)
{
    if (!m_running)
        return;
    m_running = false;
    emit Failed(GetConnectionFailedText(), QString(), GetConnectionFailedHelp(), details);
}

// ---- DeviceOperator

DeviceOperator::DeviceOperator(QString threadName) : m_thread(new ThreadedObject(this, threadName))
{
    RegisterNavigationMetaTypes();
    // Connected before the thread runs: a request made meanwhile waits in the thread's queue.
    connect(this, &DeviceOperator::PrivateRequestOp, this, &DeviceOperator::_Enqueue);
    connect(this, &DeviceOperator::PrivateProcess, this, &DeviceOperator::_ProcessNextOperation);
    connect(m_thread, &ThreadedObject::ThreadStarted, this, &DeviceOperator::_OnThreadStarted);
    m_thread->StartThread();
}

DeviceOperator::~DeviceOperator()
{
    // The operations live on the operator's thread, so they are deleted there while this thread
    // waits. Called from that very thread, a blocking queued call would deadlock, so _Cleanup then
    // runs directly.
    if (m_thread->IsRunning() && QThread::currentThread() != m_thread->Thread())
        QMetaObject::invokeMethod(this, "_Cleanup", Qt::BlockingQueuedConnection);
    else
        _Cleanup();
    m_thread->StopThread();
    delete m_thread;
    m_thread = nullptr;
}

const QString& DeviceOperator::GetThreadName() const { return m_thread->Name(); }

QThread* DeviceOperator::GetThread() const { return m_thread->Thread(); }

void DeviceOperator::RequestOperation(DeviceOperation* operation)
{
    if (!operation)
        return;
    // Qt refuses to move an object that has a parent to another thread.
    operation->setParent(nullptr);
    operation->moveToThread(m_thread->Thread());
    // Handed over once the requesting thread is back in its event loop, so the requester connects
    // to the returned operation before it can start, end and be deleted.
    QThread* requester = QThread::currentThread();
    // Without an event dispatcher the timer would never fire, so such a requester emits at once.
    if (requester != m_thread->Thread() && requester->eventDispatcher()) {
        QPointer<DeviceOperator> self(this);
        QTimer::singleShot(0, [self, operation] {
            if (self)
                emit self->PrivateRequestOp(operation);
            else
                delete operation;
        });
        return;
    }
    emit PrivateRequestOp(operation);
}

void DeviceOperator::Execute(DeviceOperation* operation)
{
    // Connected before Start, so that an operation ending inside Start still moves the queue on.
    connect(operation, &DeviceOperation::Completed, this, &DeviceOperator::PrivateProcess);
    connect(operation, QOverload<QString, QString, QString, QString>::of(&DeviceOperation::Failed), this,
            &DeviceOperator::PrivateProcess);
    operation->Start();
}

void DeviceOperator::_OnThreadStarted()
{
    s_operatorLog.debug("Operator thread " + m_thread->Name().toStdString() + " runs");
}

void DeviceOperator::_Enqueue(DeviceOperation* operation)
{
    m_queue.push_back(operation);
    emit PrivateProcess();
}

void DeviceOperator::_ProcessNextOperation()
{
    if (m_current && m_current->IsRunning())
        return;
    if (m_current) {
        // Deferred because this can run inside the operation's own Completed or Failed signal,
        // while its code is still on the call stack.
        m_current->deleteLater();
        m_current = nullptr;
    }
    if (m_queue.empty())
        return;
    m_current = m_queue.front();
    m_queue.pop_front();
    Execute(m_current);
}

void DeviceOperator::_Cleanup()
{
    for (DeviceOperation* operation : m_queue)
        delete operation;
    m_queue.clear();
    // One still running has no deletion scheduled.
    delete m_current;
    m_current = nullptr;
}

#include "moc_DeviceOperation.cpp"
