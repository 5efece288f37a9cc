#include "model/ThreadedObject.h"

#include "model/SignalStack.h"
#include "model/ThreadName.h"

#include <QThread>

ThreadedObject::ThreadedObject(QObject* parent, const QString& name)
    : QObject(parent), m_thread(new QThread()), m_name(name)
{
    m_thread->setObjectName(name);
    connect(m_thread, &QThread::started, this, &ThreadedObject::OnThreadStart);
}

ThreadedObject::~ThreadedObject()
{
    if (m_thread->isRunning() && QThread::currentThread() == m_thread) {
        // Destroyed on its own thread: it cannot wait for itself, and a running QThread must
        // not be deleted; the thread object goes once the thread has ended.
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
        m_thread->quit();
        return;
    }
    StopThread();
    delete m_thread;
}

void ThreadedObject::StartThread()
{
    if (parent())
        parent()->moveToThread(m_thread);
    else
        moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

void ThreadedObject::StopThread()
{
    if (!m_thread->isRunning())
        return;
    m_thread->quit();
    if (QThread::currentThread() == m_thread)
        return;
    m_thread->wait();
}

bool ThreadedObject::IsRunning() const
{
    return m_thread->isRunning();
}

void ThreadedObject::OnThreadStart()
{
    SetCurrentThreadName(m_name.toStdString());
    EnsureAltSignalStack();
    emit ThreadStarted();
}

#include "moc_ThreadedObject.cpp"
