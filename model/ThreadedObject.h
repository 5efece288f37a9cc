#pragma once
// A QThread owned by a small object whose parent is the worker that runs on it.

#include <QObject>
#include <QString>

class QThread;

class ThreadedObject : public QObject {
    Q_OBJECT
public:
    // parent: the object to move onto the thread (it must have no parent of its own).
    ThreadedObject(QObject* parent, const QString& name);
    // Stops the thread and deletes it; when destroyed on its own thread, the thread is
    // asked to quit and deleted later, after it has ended.
    ~ThreadedObject() override;

    // Moves the parent (and this object with it) to the thread and starts the thread.
    void StartThread();
    // Asks the thread to quit; waits for it unless called on the thread itself.
    void StopThread();
    bool IsRunning() const;

    QThread* Thread() const { return m_thread; }
    const QString& Name() const { return m_name; }

signals:
    void ThreadStarted();

public slots:
    void OnThreadStart();

private:
    QThread* m_thread;
    QString m_name;
};
