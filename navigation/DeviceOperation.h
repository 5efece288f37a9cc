#pragma once
// Device operations: a fixed list of messages that go to a device one after the other, each
// confirmed before the next, with retries, progress and a readable failure. DeviceOperator runs
// them one at a time on a thread of its own.

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>

class QThread;
class ThreadedObject;

// One message of an operation, with the outcome of its last transmission.
class DeviceMessage {
public:
    explicit DeviceMessage(QByteArray bytes);
    virtual ~DeviceMessage();

    virtual QByteArray GetBytes() const;
    // Names the message in logs and failure texts.
    virtual QString GetDescription() const;

    std::uint8_t GetAttempts() const { return m_attempts; }
    bool IsFailed() const { return m_failed; }
    QString GetFailureDetails() const { return m_failureDetails; }
    void SetFailureDetails(QString details) { m_failureDetails = std::move(details); }

    // One more transmission; the failure mark is cleared.
    void MarkSent();
    // Without a retry left when canRetry is false.
    void MarkFailed(bool canRetry);

protected:
    QByteArray m_bytes;

private:
    std::uint8_t m_attempts = 0;
    bool m_failed = false;
    QString m_failureDetails;
};

// What a user interface sees of a running operation.
class DeviceOperationProgress : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QString GetName() const = 0;

signals:
    void Completed();
    void ProgressChanged(float progress);
    void Failed(QString longMsg, QString shortMsg = QString(), QString help = QString(), QString details = QString());
};

class DeviceOperation : public DeviceOperationProgress {
    Q_OBJECT
public:
    static constexpr std::uint8_t kMaximumRetries = 5;

    DeviceOperation(QString help, std::initializer_list<std::shared_ptr<DeviceMessage>> messages);
    ~DeviceOperation() override;

    QString GetName() const override;
    virtual void Start();
    virtual void SendMessage(std::shared_ptr<DeviceMessage> message) = 0;
    virtual QString GetConnectionFailedText() const;
    virtual QString GetConnectionFailedHelp() const;

    bool IsRunning() const { return m_running; }
    QString GetHelp() const { return m_help; }
    // The messages not yet taken, in sending order.
    const std::deque<std::shared_ptr<DeviceMessage>>& GetMessages() const { return m_messages; }

signals:
    void PrivateReadyToSendMessages();

protected:
    // Appends a message; only before the operation starts.
    void AddMessage(std::shared_ptr<DeviceMessage> message);
    // A failure report of the link; with no message in flight the operation ends as a
    // connection failure.
    void _MarkCurrentFailed(bool canRetry, const QString& details);

protected slots:
    void _ProcessNextMessage();
    void _OnConnectionFailed(QString details);
    void _OnMessageSent();

private:
    void _SendCurrentMessage();
    void _Complete();
    void _FailCurrentMessage();

    std::deque<std::shared_ptr<DeviceMessage>> m_messages;
    std::shared_ptr<DeviceMessage> m_current;
    bool m_running = false;
    int m_total = 0;
    std::uint8_t m_maximumRetries = kMaximumRetries;
    QString m_help;
};

// Runs operations one at a time, in request order, on its own thread.
class DeviceOperator : public QObject {
    Q_OBJECT
public:
    explicit DeviceOperator(QString threadName);
    ~DeviceOperator() override;

    const QString& GetThreadName() const;
    QThread* GetThread() const;

public slots:
    // Called on the requesting thread; the operator takes ownership. Requests made before the
    // operator's thread runs wait for it. The operation starts only after the requesting thread
    // has returned to its event loop: connections made right after the call hear every signal.
    void RequestOperation(DeviceOperation* operation);

signals:
    void PrivateRequestOp(DeviceOperation* operation);
    void PrivateProcess();

protected:
    virtual void Execute(DeviceOperation* operation);

private slots:
    void _OnThreadStarted();
    void _Enqueue(DeviceOperation* operation);
    void _ProcessNextOperation();
    void _Cleanup();

private:
    ThreadedObject* m_thread;
    std::deque<DeviceOperation*> m_queue;
    DeviceOperation* m_current = nullptr;
};

Q_DECLARE_METATYPE(DeviceOperation*)
