// Threaded objects, the queue to self and tick spacing.
#include "model/ThreadName.h"
#include "model/ThreadedObject.h"
#include "model/ThreadedWithQueueToSelf.h"
#include "model/TickSpacing.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Creates the application object on the first call; later calls find it through instance(), so
// each test may call this.
void EnsureApp()
{
    // QCoreApplication keeps a reference to argc and uses argv for its whole life, so these are
    // static; plain locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "model_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

// This type is not registered with Qt's meta-type system here, so a queued call that knows it only
// by name cannot copy the argument.
struct Unregistered {
    int v = 0;
};

}  // namespace

// Each slot call from another thread is posted back to the same slot, which then runs a second
// time on the worker's own thread. The vectors are filled there, so a test reads them only after a
// blocking call has drained the queue.
class BurstWorker : public ThreadedWithQueueToSelf {
    Q_OBJECT
public:
    std::vector<int> results;     // QueueToSelf results seen on the own thread
    std::vector<int> effective;   // arguments of the calls that did the work
    // Starts at a value that is neither 0 nor -1, so a caller that never took the posting path can
    // be told apart.
    int postedResult = -99;       // result seen by the last caller on another thread

public slots:
    // QueueToSelf decides what this pass does: 0 means the call was posted, -1 that it was
    // refused. Otherwise it is the number of calls still pending, this one included, so 1 marks
    // the last and only that one does the work.
    void SetValue(int v)
    {
        // The string must match the slot's name, because the posted call finds the slot by it.
        const int r = QueueToSelf("SetValue", Qt::QueuedConnection, Q_ARG(int, v));
        if (r == 0 || r == -1) {
            postedResult = r;
            // Without this return the calling thread would go on to change vectors that belong to
            // the worker thread.
            return;
        }
        results.push_back(r);
        if (r == 1)
            effective.push_back(v);
    }
    void TakeUnregistered(Unregistered u) { (void)u; }
    // Signals that the worker thread has arrived here, then holds it until the test releases it.
    // Calls posted meanwhile pile up in the queue.
    void Block(QSemaphore* entered, QSemaphore* release)
    {
        entered->release();
        release->acquire();
    }
    // Used as a barrier: a blocking queued call to it returns only after the calls posted earlier
    // to this object have run.
    void Noop() {}
};

class StartingWorker : public BurstWorker {
    Q_OBJECT
public:
    QThread* startedOn = nullptr;
    // A start value other than 0 shows whether the hook ran at all, since the test expects 0.
    size_t effectiveAtStart = 99;

protected:
    void OnThreadStarted() override
    {
        startedOn = QThread::currentThread();
        effectiveAtStart = effective.size();
    }
};

class RuntimeThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // Block is called by name through the queue, which has to find this pointer type by its
        // name to copy the arguments.
        qRegisterMetaType<QSemaphore*>("QSemaphore*");
    }
};

TEST_F(RuntimeThreads, ThreadedObjectMovesOwnerNamesThreadAndStops)
{
    QObject owner;
    auto* worker = new ThreadedObject(&owner, "SonarDataMachineThread#12");
    std::string seenName;
    QThread* seenThread = nullptr;
    QSemaphore started;
    // The direct connection runs the lambda on the thread that emits the signal, so the recorded
    // name and thread are those of the emitter.
    QObject::connect(worker, &ThreadedObject::ThreadStarted, worker, [&] {
        seenName = CurrentThreadName();
        seenThread = QThread::currentThread();
        started.release();
    }, Qt::DirectConnection);
    EXPECT_FALSE(worker->IsRunning());
    worker->StartThread();
    // Waits for the lambda's release, which orders its writes to seenName and seenThread before
    // the reads below.
    started.acquire();
    EXPECT_TRUE(worker->IsRunning());
    EXPECT_EQ(seenThread, worker->Thread());
    EXPECT_EQ(owner.thread(), worker->Thread());
    EXPECT_EQ(worker->thread(), worker->Thread());
    EXPECT_EQ(seenName, "SonarDataMachin");  // kernel keeps 15 bytes
    // Only the kernel's name is cut; the QThread keeps all 25 characters.
    EXPECT_EQ(worker->Thread()->objectName(), "SonarDataMachineThread#12");

    // Stopping from the own thread returns without waiting; the thread ends afterwards.
    bool returned = false;
    QThread* testThread = QThread::currentThread();
    QMetaObject::invokeMethod(&owner, [&] {
        // A QObject can be pushed to another thread only from the one it lives in, so this has to
        // run here, before the thread stops.
        owner.moveToThread(testThread);  // so that the test can destroy it afterwards
        worker->StopThread();
        returned = true;
    }, Qt::BlockingQueuedConnection);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(worker->Thread()->wait(30000));
    EXPECT_FALSE(worker->IsRunning());
    worker->StopThread();  // not running: nothing
}

TEST_F(RuntimeThreads, OwnerDestroyedOnItsOwnThread)
{
    auto* owner = new QObject();
    auto* worker = new ThreadedObject(owner, "SelfDestroying");
    // Turns null when the QThread is destroyed, which is how the last check sees the deletion.
    QPointer<QThread> thread = worker->Thread();
    worker->StartThread();
    // Posting to the owner makes the delete run on the owner's thread, while the test thread waits
    // for it to finish.
    QMetaObject::invokeMethod(owner, [owner] { delete owner; }, Qt::BlockingQueuedConnection);
    ASSERT_FALSE(thread.isNull());
    EXPECT_TRUE(thread->wait(30000));
    QCoreApplication::processEvents();  // the queued deleteLater
    // Outside a running event loop processEvents holds back deferred deletes, so they are
    // requested by type.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(thread.isNull());
}

TEST_F(RuntimeThreads, BurstOfCallsLeavesOnlyTheLast)
{
    BurstWorker w;
    w.StartThread("BurstWorkerThread");
    QSemaphore entered, release;
    // Hold the worker thread so that the three posted calls queue up behind each other.
    QMetaObject::invokeMethod(&w, "Block", Qt::QueuedConnection, Q_ARG(QSemaphore*, &entered),
                              Q_ARG(QSemaphore*, &release));
    // From here on the worker sits in Block, so none of the three calls can run early and the
    // pending count of 3 is certain.
    entered.acquire();
    w.SetValue(1);
    EXPECT_EQ(w.postedResult, 0);
    w.SetValue(2);
    w.SetValue(3);
    EXPECT_EQ(w.PendingCalls("SetValue"), 3);
    release.release();
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    // The count falls as the queue drains: value 1 sees 3 pending, value 2 sees 2 and value 3 sees
    // 1, so only 3 takes effect.
    EXPECT_EQ(w.results, (std::vector<int> {3, 2, 1}));
    EXPECT_EQ(w.effective, (std::vector<int> {3}));
    EXPECT_EQ(w.PendingCalls("SetValue"), 0);

    // A direct call on the own thread with nothing pending runs at once.
    QMetaObject::invokeMethod(&w, [&] { w.SetValue(7); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(w.effective, (std::vector<int> {3, 7}));
    // With an empty queue the own thread gets 1 straight away, the same result as the last call of
    // a burst.
    EXPECT_EQ(w.results.back(), 1);
    w.StopThread();
}

TEST_F(RuntimeThreads, StartUpHookRunsOnTheNewThreadBeforePostedCallsAndCompanionsGoAlong)
{
    // Declared before the worker, so it is destroyed after it.
    QObject companion;
    StartingWorker w;
    EXPECT_FALSE(w.IsThreadRunning());
    w.StartThread("Hooked", {&companion});
    w.SetValue(1);
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    EXPECT_TRUE(w.IsThreadRunning());
    EXPECT_EQ(w.startedOn, w.thread());
    EXPECT_NE(w.startedOn, QThread::currentThread());
    EXPECT_EQ(companion.thread(), w.thread());
    // SetValue(1) was posted right after the start; 0 here shows that the hook ran first, as
    // otherwise the size would be 1.
    EXPECT_EQ(w.effectiveAtStart, 0u);
    EXPECT_EQ(w.effective, (std::vector<int> {1}));
    w.StopThread();
    EXPECT_FALSE(w.IsThreadRunning());
}

TEST_F(RuntimeThreads, RefusedPostDoesNotLeaveACountBehind)
{
    BurstWorker w;
    w.StartThread("RefusedThread");
    EXPECT_EQ(w.QueueToSelf("NoSuchMethod", Qt::QueuedConnection), -1);
    // A count left at 1 would make the next accepted call see 2, so SetValue would skip its work.
    EXPECT_EQ(w.PendingCalls("NoSuchMethod"), 0);
    Unregistered u;
    // A raw QGenericArgument carries just a type name and a pointer, so building it does not
    // register the type.
    EXPECT_EQ(w.QueueToSelf("TakeUnregistered", Qt::QueuedConnection, QGenericArgument("Unregistered", &u)), -1);
    EXPECT_EQ(w.PendingCalls("TakeUnregistered"), 0);
    // The method still works afterwards.
    w.SetValue(5);
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    EXPECT_EQ(w.effective, (std::vector<int> {5}));
    w.StopThread();
}

TEST_F(RuntimeThreads, RestartReplacesTheRunningThread)
{
    BurstWorker w;
    w.StartThread("First");
    // Watches the first thread without owning it, so its deletion by the restart can be checked.
    QPointer<QThread> first = w.thread();
    w.SetValue(4);
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    ASSERT_EQ(w.effective, (std::vector<int> {4}));

    w.StartThread("Second");  // from the thread that started it, while First runs
    QThread* second = w.thread();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first.isNull()) << "the previous thread is stopped and deleted";
    EXPECT_TRUE(second->isRunning());
    EXPECT_NE(second, QThread::currentThread());
    EXPECT_EQ(second->objectName(), QStringLiteral("Second"));
    std::string name;
    QMetaObject::invokeMethod(&w, [&] { name = CurrentThreadName(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(name, "Second");
    // The queue rule works on the new thread.
    w.SetValue(9);
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    // The 4 is still there because a restart changes the thread, not the worker object or its
    // data.
    EXPECT_EQ(w.effective, (std::vector<int> {4, 9}));

    // A stopped worker is replaced too.
    w.StopThread();
    w.StartThread("Third");
    EXPECT_TRUE(w.thread()->isRunning());
    w.SetValue(11);
    QMetaObject::invokeMethod(&w, "Noop", Qt::BlockingQueuedConnection);
    EXPECT_EQ(w.effective, (std::vector<int> {4, 9, 11}));

    // From inside its own thread it cannot replace itself: refused, the thread keeps running.
    QThread* third = w.thread();
    QMetaObject::invokeMethod(&w, [&] { w.StartThread("Fourth"); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(w.thread(), third);
    EXPECT_TRUE(third->isRunning());
    w.StopThread();
}

TEST(TickSpacing, Table)
{
    struct Case {
        double low, high;
        bool clamp;
        // A wish rather than a limit: the row -20..20 asks for 10 and gets 19.
        int wanted;
        int result;
        double first, last, step;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {0, 100, true, 10, 10, 0, 100, 10},
        {0, 100, false, 10, 10, 0, 100, 10},
        {3, 97, true, 10, 10, 0, 90, 9},    // n = 10, s = 9: first 3 - 3 = 0, last 99 > 97 clamps to 90
        {-20, 20, true, 10, 19, 0, 38, 2},  // first tick -18 is lifted to 0; last 40 clamps to 38
        {0.2, 0.4, true, 10, 0, -1, -1, -1},
        {-5, 0, true, 10, 0, -1, -1, -1},   // high 0: no ticks
        {-5, -1, true, 10, 0, -1, -1, -1},  // high below 0
        {0, inf, true, 10, 0, -1, -1, -1},
        {-inf, 10, true, 10, 0, -1, -1, -1},
        {nan, 10, true, 10, 0, -1, -1, -1},
        {0, 1e300, true, 10, 0, -1, -1, -1},  // too wide for the integer steps
    };
    for (const Case& c : cases) {
        // Rows with result 0 expect -1 in all three outputs, which checks that they still hold
        // these start values.
        double first = -1, last = -1, step = -1;
        const int r = CalculateTickSpacing(c.low, c.high, &first, &last, &step, c.clamp, c.wanted);
        // Adds the range to a failure message, as all rows fail on the same source lines.
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        EXPECT_EQ(r, c.result);
        EXPECT_DOUBLE_EQ(first, c.first);
        EXPECT_DOUBLE_EQ(last, c.last);
        EXPECT_DOUBLE_EQ(step, c.step);
    }
}

#include "threads_tests.moc"
