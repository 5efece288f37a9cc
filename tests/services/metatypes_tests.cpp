// Metatype registration: names resolve to ids, twice gives the same ids, and a queued
// signal between threads delivers its argument.
#include "services/MetaTypes.h"

#include "model/SystemStateRecords.h"

#include <QCoreApplication>
#include <QMetaType>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <vector>

class VectorSender : public QObject {
    Q_OBJECT
signals:
    void Values(std::vector<double> v);
    void Params(SubWedgeParams p);
};

// Its slots run in the worker thread while the test reads the fields from the main thread. The
// semaphore is the only synchronisation between the two.
class VectorReceiver : public QObject {
    Q_OBJECT
public:
    std::vector<double> got;
    QThread* gotOn = nullptr;
    SubWedgeParams params;
    QSemaphore done;
public slots:
    void OnValues(std::vector<double> v)
    {
        // Both fields are written before the release, so the thread that acquires the semaphore
        // sees them complete.
        got = v;
        gotOn = QThread::currentThread();
        done.release();
    }
    void OnParams(SubWedgeParams p)
    {
        params = p;
        done.release();
    }
};

TEST(MetaTypes, RegisteredTwiceWithTheSameIds)
{
    RegisterMetaTypes();
    std::vector<int> ids;
    for (const QByteArray& name : RegisteredMetaTypeNames()) {
        const int id = QMetaType::type(name.constData());
        EXPECT_NE(id, QMetaType::UnknownType) << name.constData();
        ids.push_back(id);
    }
    // The second registration must leave each name with its earlier id, since ids already handed
    // out stay in use.
    RegisterMetaTypes();
    std::vector<int> again;
    for (const QByteArray& name : RegisteredMetaTypeNames())
        again.push_back(QMetaType::type(name.constData()));
    EXPECT_EQ(ids, again);
    EXPECT_EQ(QMetaType::type("std::vector<double>"), qMetaTypeId<std::vector<double>>());
}

TEST(MetaTypes, QueuedSignalDeliversBetweenThreads)
{
    static int argc = 1;
    static char name[] = "services_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    RegisterMetaTypes();
    QThread worker;
    VectorSender sender;
    VectorReceiver receiver;
    // The receiver's thread decides where a queued slot runs, so the move comes before the first
    // emit.
    receiver.moveToThread(&worker);
    QObject::connect(&sender, &VectorSender::Values, &receiver, &VectorReceiver::OnValues, Qt::QueuedConnection);
    // This form of connect matches the signatures as text, and the queued argument's type is
    // looked up by that name, so it depends on the registered name and not only on the C++ type.
    QObject::connect(&sender, SIGNAL(Params(SubWedgeParams)), &receiver, SLOT(OnParams(SubWedgeParams)),
                     Qt::QueuedConnection);
    worker.start();
    // The worker's event loop may not be running yet; the posted call waits in its queue until it
    // is.
    emit sender.Values({1.5, 2.5, 3.5});
    receiver.done.acquire();
    EXPECT_EQ(receiver.got, (std::vector<double> {1.5, 2.5, 3.5}));
    EXPECT_EQ(receiver.gotOn, &worker);
    SubWedgeParams p;
    emit sender.Params(p);
    receiver.done.acquire();
    worker.quit();
    // Destroying a QThread that still runs aborts the program, so the test waits for the loop
    // ended by quit to return.
    worker.wait();
    receiver.moveToThread(QThread::currentThread());
}

#include "metatypes_tests.moc"
