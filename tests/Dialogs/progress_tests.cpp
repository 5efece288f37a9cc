// The operation progress widget and dialog: an operation on a worker thread signals, the pages,
// the progress bar and the error text follow on the GUI thread.

#include "Dialogs/OperationProgressDialog.h"
#include "Dialogs/OperationProgressWidget.h"
#include "navigation/DeviceOperation.h"

#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Adds only a fixed name to the operation; the tests emit its signals themselves and look for
// "Calibration" in the labels and the window title.
class TestOperation : public DeviceOperationProgress {
public:
    QString GetName() const override { return QStringLiteral("Calibration"); }
};

// The operation lives on the worker thread and the widget on the GUI thread, so tests drive the
// operation by calls queued to the worker and read the widget directly.
class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        worker.setObjectName(QStringLiteral("DeviceOperator"));
        worker.start();
        operation = new TestOperation;
        operation->moveToThread(&worker);
    }
    void TearDown() override
    {
        widget.reset();
        // Null when a test has already had the operation deleted. Otherwise it must go on its own
        // thread and before quit(), since a blocking queued call needs the worker's loop running.
        if (operation)
            QMetaObject::invokeMethod(operation, [op = operation.data()] { delete op; }, Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
    }
    // Runs fn on the operation's thread, then lets both threads deliver what it caused.
    void OnWorker(const std::function<void(TestOperation*)>& fn)
    {
        TestOperation* op = operation.data();
        // Blocking keeps the caller's locals alive while fn runs, so fn may capture them by
        // reference. Called from the worker itself, this would deadlock.
        QMetaObject::invokeMethod(op, [op, fn] { fn(op); }, Qt::BlockingQueuedConnection);
        Settle();
    }
    void Settle()
    {
        // Each round waits for the worker to get through an empty call queued behind its earlier
        // work, then delivers what was posted to the GUI thread. Repeating it covers answers that
        // cross back and forth. The operation must still exist.
        for (int i = 0; i < 3; ++i) {
            QMetaObject::invokeMethod(operation.data(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
        }
    }
    // Replaces any earlier widget. The long default delay keeps the completed page up while a test
    // looks at it.
    void Bind(int finishDelay = 2000)
    {
        widget = std::make_unique<OperationProgressWidget>();
        widget->SetFinishDelay(finishDelay);
        widget->SetOperation(operation);
        Settle();  // the machine has started on the worker
    }
    QString Page() const { return widget->findChild<QStackedWidget*>("stackedWidget")->currentWidget()->objectName(); }
    int Progress() const { return widget->findChild<QProgressBar*>("progressBar")->value(); }
    QString ErrorText() const { return widget->findChild<QLabel*>("errorMessageLabel")->text(); }

    QThread worker;
    QPointer<TestOperation> operation;
    std::unique_ptr<OperationProgressWidget> widget;
};

}  // namespace

TEST_F(ProgressTest, CompletedWithoutProgressFinishesAfterTheDelay)
{
    Bind(50);
    EXPECT_EQ(Page(), "pendingStatePage");
    EXPECT_EQ(widget->findChild<QLabel*>("operationPendingLabel")->text(), "Calibration pending");
    EXPECT_EQ(widget->findChild<QLabel*>("operationFailedLabel")->text(), "Calibration failed");
    EXPECT_EQ(widget->windowTitle(), "Calibration");
    QSignalSpy finished(widget.get(), &OperationProgressWidget::Finished);
    OnWorker([](TestOperation* op) { emit op->Completed(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page() == "completedStatePage"; }, 5000));
    // The page turns first and Finished follows only after the delay of 50, so none may have come
    // yet; wait() then runs the event loop until it does.
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(ProgressTest, ProgressIsTruncatedToPercent)
{
    Bind();
    OnWorker([](TestOperation* op) { emit op->ProgressChanged(0.999f); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page() == "processingStatePage"; }, 5000));
    // 0.999 is 99.9 percent: rounding would show 100, truncation shows 99.
    EXPECT_EQ(Progress(), 99);
    OnWorker([](TestOperation* op) { emit op->ProgressChanged(1.0f); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return Progress() == 100; }, 5000));
    EXPECT_EQ(Page(), "processingStatePage");
}

TEST_F(ProgressTest, ErrorTextTable)
{
    struct Case {
        QString longMessage, shortMessage, help, details, expected;
    };
    // A short message replaces the long one. The parts present are joined by a blank line, and
    // "Details:" precedes the details, so the fifth row gives three blocks and the sixth two.
    const Case cases[] = {
        {"Long failure", "", "", "", "Long failure"},
        {"Long failure", "Short", "", "", "Short"},
        {"", "", "Check the cable", "", "Check the cable"},
        {"", "", "", "No reply", "Details:\nNo reply"},
        {"Long failure", "", "Check the cable", "No reply", "Long failure\n\nCheck the cable\n\nDetails:\nNo reply"},
        {"", "Short", "", "No reply", "Short\n\nDetails:\nNo reply"},
    };
    for (const Case& c : cases) {
        // A fresh widget for each row starts at the pending page again, while the same operation
        // is reused.
        Bind();
        QSignalSpy finished(widget.get(), &OperationProgressWidget::Finished);
        OnWorker([&c](TestOperation* op) { emit op->Failed(c.longMessage, c.shortMessage, c.help, c.details); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return Page() == "failedStatePage"; }, 5000)) << c.expected.toStdString();
        EXPECT_EQ(ErrorText(), c.expected);
        // The failure page stays until Ok.
        EXPECT_EQ(finished.count(), 0);
        QTest::mouseClick(widget->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        // Counted right after the click with no wait, so Finished must come without the finish
        // delay.
        EXPECT_EQ(finished.count(), 1);
    }
}

TEST_F(ProgressTest, LateSignalsChangeNoPage)
{
    Bind();
    OnWorker([](TestOperation* op) { emit op->Completed(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Page() == "completedStatePage"; }, 5000));
    OnWorker([](TestOperation* op) {
        emit op->ProgressChanged(0.5f);
        emit op->Failed("late", "", "", "");
    });
    EXPECT_EQ(Page(), "completedStatePage");
    EXPECT_EQ(Progress(), 50);  // the hidden bar still follows
}

TEST_F(ProgressTest, DialogClosesAndSaysFinished)
{
    OperationProgressDialog dialog(operation, 50);
    EXPECT_EQ(dialog.windowTitle(), "Operation progress");
    QSignalSpy finished(&dialog, &OperationProgressDialog::Finished);
    dialog.show();
    Settle();
    OnWorker([](TestOperation* op) { emit op->Completed(); });
    EXPECT_TRUE(finished.wait(5000));
    EXPECT_FALSE(dialog.isVisible());
}

// The widget goes while the operation's thread keeps signalling.
TEST_F(ProgressTest, WidgetDestroyedWhileTheOperationSignals)
{
    QMetaObject::invokeMethod(operation.data(), [op = operation.data()] {
        // Created on the worker with the operation as parent, so it belongs to that thread and is
        // deleted with the operation in TearDown.
        auto* ticker = new QTimer(op);
        QObject::connect(ticker, &QTimer::timeout, op, [op] {
            static int n = 0;
            // Tick 7 emits 0.07 and then Completed; at tick 100 the value wraps to 0.
            emit op->ProgressChanged(float(++n % 100) / 100.0f);
            if (n % 7 == 0)
                emit op->Completed();
        });
        ticker->start(0);
    }, Qt::BlockingQueuedConnection);
    for (int round = 0; round < 30; ++round) {
        auto shown = std::make_unique<OperationProgressWidget>();
        shown->SetFinishDelay(0);
        shown->SetOperation(operation);
        // Varies how much has been delivered when the widget goes: round 4 destroys it after no
        // event pass, round 7 after three.
        for (int i = 0; i < round % 4; ++i)
            QCoreApplication::processEvents();
        shown.reset();
    }
    Settle();
}

// The device operator deletes finished operations: the widgets stay.
TEST_F(ProgressTest, OperationsEndWhileTheirWidgetsStay)
{
    std::vector<std::unique_ptr<OperationProgressWidget>> kept;
    for (int round = 0; round < 10; ++round) {
        auto* op = new TestOperation;
        op->moveToThread(&worker);
        kept.push_back(std::make_unique<OperationProgressWidget>());
        kept.back()->SetOperation(op);
        QMetaObject::invokeMethod(op, [op, round] {
            // The rounds mix the endings: 0 only completes, 1 only reports progress, 2 does
            // neither, 3 does both. The deletion follows once control is back in the worker's
            // loop.
            if (round % 2)
                emit op->ProgressChanged(0.5f);
            if (round % 3 == 0)
                emit op->Completed();
            op->deleteLater();
        }, Qt::QueuedConnection);
        QCoreApplication::processEvents();
    }
    Settle();
    kept.clear();
    Settle();
}

// The operation deleted on its thread before the state machine's start has run there.
TEST_F(ProgressTest, OperationGoneBeforeTheMachineStarts)
{
    // Settle needs a live operation and this test deletes it, so a plain object on the worker
    // takes the blocking calls.
    auto* flush = new QObject;
    flush->moveToThread(&worker);
    const auto flushWorker = [flush] { QMetaObject::invokeMethod(flush, [] {}, Qt::BlockingQueuedConnection); };
    QSemaphore bound;
    TestOperation* op = operation.data();
    // Holds the worker until bound is released, so whatever SetOperation queues there lands behind
    // the delete. The reference to bound stays valid because flushWorker waits for this call to
    // end. The fixture's QPointer turns null, and TearDown skips its own delete.
    QMetaObject::invokeMethod(op, [op, &bound] {
        bound.acquire();
        delete op;
    }, Qt::QueuedConnection);
    widget = std::make_unique<OperationProgressWidget>();
    widget->SetOperation(op);  // the machine's start is queued behind the deletion
    bound.release();
    for (int i = 0; i < 3; ++i) {
        flushWorker();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(Page(), "pendingStatePage");
    widget.reset();
    QMetaObject::invokeMethod(flush, [flush] { delete flush; }, Qt::BlockingQueuedConnection);
}
