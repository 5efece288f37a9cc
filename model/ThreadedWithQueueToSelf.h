#pragma once
// Base of objects that run on a thread of their own and let any thread call their
// methods: a call from another thread is re-posted to the own thread, and of a burst
// of calls of one method only the last does the work.

#include <QGenericArgument>
#include <QMutex>
#include <QObject>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class ThreadedObject;

class ThreadedWithQueueToSelf : public QObject {
    Q_OBJECT
public:
    ThreadedWithQueueToSelf();
    ~ThreadedWithQueueToSelf() override;

    // Moves this object onto a new thread of that name. A previous worker thread is stopped
    // (waited for) and replaced; refused (logged) on the object's own running thread, and from a
    // thread other than the one the object lives on while it has no worker. companions: objects
    // this one owns that go onto the new thread with it before it starts (each lives on the
    // caller's thread and has no parent).
    void StartThread(const QString& name, const std::vector<QObject*>& companions = {});
    void StopThread();
    bool IsThreadRunning() const;

    // The queue rule. Returns 0 when the call was posted to the own thread (the caller
    // returns at once), 1 when the caller is on the own thread and is the last pending
    // call of that name (it does the work), a count above 1 when later calls of that
    // name are still queued (the caller returns), and -1 when Qt refused to post the
    // call (logged; nothing stays pending).
    int32_t QueueToSelf(const std::string& method, Qt::ConnectionType type,
                        QGenericArgument a0 = QGenericArgument(), QGenericArgument a1 = QGenericArgument(),
                        QGenericArgument a2 = QGenericArgument(), QGenericArgument a3 = QGenericArgument(),
                        QGenericArgument a4 = QGenericArgument(), QGenericArgument a5 = QGenericArgument(),
                        QGenericArgument a6 = QGenericArgument(), QGenericArgument a7 = QGenericArgument(),
                        QGenericArgument a8 = QGenericArgument(), QGenericArgument a9 = QGenericArgument());

    // Calls of that name still waiting on the own thread's queue.
    int32_t PendingCalls(const std::string& method) const;

signals:
    void Error();

protected:
    // Start-up hook of StartThread: runs on the new thread as it starts, before any call posted to
    // this object.
    virtual void OnThreadStarted() {}

private:
    std::map<std::string, int32_t> m_pending;
    mutable QMutex m_mutex;
    ThreadedObject* m_worker = nullptr;
};
