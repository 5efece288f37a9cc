/*
 * Runs an object on its own worker thread and collapses bursts of calls to one method into a
 * single execution. A method passes its own name to QueueToSelf: on a foreign thread this counts
 * and posts the call, and when the posted call runs on the own thread the same line takes one off
 * the count and tells whether to work. The counts are shared by all threads under m_mutex.
 */
#include "model/ThreadedWithQueueToSelf.h"

#include "model/ThreadedObject.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& s_threadedWithQueueToSelfLog = log4cpp::Category::getInstance("ThreadedWithQueueToSelf");
}

ThreadedWithQueueToSelf::ThreadedWithQueueToSelf() : QObject(nullptr) {}

ThreadedWithQueueToSelf::~ThreadedWithQueueToSelf()
{
    // Normally waits for the thread to end, while the pending map and mutex still exist. Deleting
    // the child here also takes it off this object's child list, so QObject does not delete it
    // again.
    delete m_worker;
}

void ThreadedWithQueueToSelf::StartThread(const QString& name, const std::vector<QObject*>& companions)
{
    // A running worker thread cannot stop and replace itself from inside.
    if (m_worker && m_worker->IsRunning() && thread() == QThread::currentThread()) {
        if (s_threadedWithQueueToSelfLog.isErrorEnabled())
            s_threadedWithQueueToSelfLog.error("StartThread(%s): %s cannot replace its thread from inside it", name.toStdString().c_str(),
                         metaObject()->className());
        return;
    }
    if (m_worker) {
        // The previous worker stops its thread (waiting for it) and deletes it; this object is
        // then left without a thread and is taken back onto the caller's, from where Qt can move it.
        delete m_worker;
        m_worker = nullptr;
        if (!thread())
            moveToThread(QThread::currentThread());
    }
    // Qt moves an object only from the thread it lives on.
    if (thread() != QThread::currentThread()) {
        if (s_threadedWithQueueToSelfLog.isErrorEnabled())
            s_threadedWithQueueToSelfLog.error("StartThread(%s): %s lives on another thread", name.toStdString().c_str(),
                         metaObject()->className());
        return;
    }
    // The worker becomes a child of this object, and its StartThread moves its parent, that is
    // this object, to the new thread.
    m_worker = new ThreadedObject(this, name);
    // Connected before the start so the signal is not missed; the direct connection runs the hook
    // inside the signal, on the new thread.
    connect(m_worker, &ThreadedObject::ThreadStarted, this, [this] { OnThreadStarted(); }, Qt::DirectConnection);
    for (QObject* companion : companions)
        companion->moveToThread(m_worker->Thread());
    m_worker->StartThread();
}

void ThreadedWithQueueToSelf::StopThread()
{
    if (m_worker)
        m_worker->StopThread();
}

bool ThreadedWithQueueToSelf::IsThreadRunning() const
{
    return m_worker && m_worker->IsRunning();
}

int32_t ThreadedWithQueueToSelf::QueueToSelf(const std::string& method, Qt::ConnectionType type,
                                             QGenericArgument a0, QGenericArgument a1, QGenericArgument a2,
                                             QGenericArgument a3, QGenericArgument a4, QGenericArgument a5,
                                             QGenericArgument a6, QGenericArgument a7, QGenericArgument a8,
                                             QGenericArgument a9)
{
    if (thread() == QThread::currentThread()) {
        QMutexLocker lock(&m_mutex);
        auto it = m_pending.find(method);
        const int32_t c = it == m_pending.end() ? 0 : it->second;
        if (c > 0) {
            // Three posted calls make the count 3; their runs get 3, 2 and 1, so only the last one
            // works. A direct call with nothing pending gets 1 as well.
            it->second = c - 1;
            return c;
        }
        return 1;
    }

    {
        // Counted before posting, because the own thread may run the call before invokeMethod
        // returns. The lock is released first: a blocking connection would otherwise deadlock when
        // the posted call takes the same mutex.
        QMutexLocker lock(&m_mutex);
        ++m_pending[method];
    }
    const bool posted =
        QMetaObject::invokeMethod(this, method.c_str(), type, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    if (posted)
        return 0;

    {
        QMutexLocker lock(&m_mutex);
        // Takes the count back; a leftover would make the last run of a later burst see 2 and skip
        // its work.
        auto it = m_pending.find(method);
        if (it != m_pending.end() && it->second > 0)
            --it->second;
    }
    if (s_threadedWithQueueToSelfLog.isErrorEnabled())
        s_threadedWithQueueToSelfLog.error("QueueToSelf: could not post %s to %s (unknown method or unregistered argument type)",
                     method.c_str(), metaObject()->className());
    return -1;
}

int32_t ThreadedWithQueueToSelf::PendingCalls(const std::string& method) const
{
    QMutexLocker lock(&m_mutex);
    auto it = m_pending.find(method);
    return it == m_pending.end() ? 0 : it->second;
}

#include "moc_ThreadedWithQueueToSelf.cpp"
