// A passive machine (as the console mode connects) on a kestro that is stopped and resumed by its
// process id: the poll stops at its first time-out, a stop does not wait behind the owed reply,
// the head is reported lost and, once it answers again, connected anew; the machine thread is
// never held behind the owed reply, so stream time-outs fire and other commands are told at once.

#include "CommandFixture.h"

#include "support/LogCapture.h"

#include "model/SonarStatus.h"

#include <QElapsedTimer>

#include <atomic>
#include <csignal>
#include <sys/types.h>

namespace {

class StalledKestro : public ConnectedKestro {
protected:
    void TearDown() override {
        if (stopped) Signal(SIGCONT);
        ConnectedKestro::TearDown();
    }
    void Signal(int signal) {
        ASSERT_TRUE(kestro.proc);
        ASSERT_EQ(::kill(pid_t(kestro.proc->processId()), signal), 0);
        stopped = signal == SIGSTOP;
    }
    bool stopped = false;
};

bool StreamLost(const SonarStatus& s) {
    for (int index : {SonarStatus::BathyStream, SonarStatus::WaterColumnStream, SonarStatus::SideScanStream,
                      SonarStatus::SnippetStream})
        if (s.codes[index] == 3 || s.codes[index] == 4) return true;  // Timeout, Disconnected
    return false;
}

TEST_F(StalledKestro, AStoppedHeadHoldsNoStopAndIsReportedLost) {
    auto head = KestroHeadInfo();
    head->SetPassiveConnection(true);
    SonarDataMachine::Parameters p;
    p.link.firstRetryMs = 50;
    p.link.retryMs = 100;
    p.passivePollMs = 2000;
    machine = std::make_shared<SonarDataMachine>(head, nullptr, p);
    std::atomic<int> lost{0};
    QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
    QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                     [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
    QObject::connect(machine.get(), &SonarDataMachine::ConnectionStatusChanged, &context,
                     [&lost](std::shared_ptr<ConnectionStatus> s) {
                         if (s && (s->control.event == SocketState::SocketError ||
                                   s->control.event == SocketState::Disconnected))
                             ++lost;
                     });
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    Flush();

    LogCapture log("Communicator");
    QElapsedTimer sinceStop;
    Signal(SIGSTOP);
    sinceStop.start();
    // The poll's first command is under way, its reply owed.
    ASSERT_TRUE(WaitUntil([&] { return log.Has("Command Sent: "); }, 20000));
    std::atomic<bool> ran{false};
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    machine->StopRecording();
    QMetaObject::invokeMethod(machine.get(), [&ran] { ran.store(true); }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }, 5000)) << "stop_recording held " << sinceAsked.elapsed() << " ms";

    EXPECT_TRUE(WaitUntil([&] { return lost.load() > 0; }, 20000 - int(sinceStop.elapsed())))
        << "not reported lost " << sinceStop.elapsed() << " ms after the stop";
    // One command was written to the stopped head: the rest waited for its reply.
    EXPECT_EQ(log.Count("Command Sent: "), 1u);

    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 2; }, 30000));
    const QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeTestPoint(2); });
    EXPECT_EQ(lines, QStringList({"set_tp 2"}));
    EXPECT_EQ(Setup().test_point, 2);
}

// The poll's reply wait is longer than a stop may take: a second command met during the stall
// is told at once and not written, the streams' time-out fires, the head is reported lost.
TEST_F(StalledKestro, AStoppedHeadHoldsNoCommandAndItsStreamsTimeOut) {
    auto head = KestroHeadInfo();
    head->SetPassiveConnection(true);
    SonarDataMachine::Parameters p;
    p.link.firstRetryMs = 50;
    p.link.retryMs = 100;
    p.link.link.minReplyWaitSecs = 12.0;  // the poll's reply wait
    p.passivePollMs = 2000;
    machine = std::make_shared<SonarDataMachine>(head, nullptr, p);
    std::atomic<int> lost{0};
    std::atomic<int> streamsLost{0};
    std::atomic<int> streaming{0};
    QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
    QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                     [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
    QObject::connect(machine.get(), &SonarDataMachine::ConnectionStatusChanged, &context,
                     [&lost](std::shared_ptr<ConnectionStatus> s) {
                         if (s && (s->control.event == SocketState::SocketError ||
                                   s->control.event == SocketState::Disconnected))
                             ++lost;
                     });
    QObject::connect(machine.get(), &SonarDataMachine::SonarStatusChanged, &context,
                     [&](std::shared_ptr<SonarStatus> s, uint64_t) {
                         if (!s) return;
                         if (s->codes[SonarStatus::BathyStream] == 1) ++streaming;
                         if (StreamLost(*s)) ++streamsLost;
                     });
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    machine->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] { return streaming.load() > 0; }, 20000));
    Flush();
    streamsLost.store(0);

    LogCapture log("Communicator");
    QElapsedTimer sinceStop;
    Signal(SIGSTOP);
    sinceStop.start();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("Command Sent: "); }, 20000));
    std::atomic<bool> ran{false};
    QElapsedTimer sinceAsked;
    sinceAsked.start();
    QMetaObject::invokeMethod(machine.get(), [this, &ran] {
        machine->ChangeTestPoint(2);
        ran.store(true);
    }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitUntil([&] { return ran.load(); }, 5000)) << "the command held " << sinceAsked.elapsed() << " ms";
    EXPECT_EQ(log.Count("Command Sent: "), 1u);
    EXPECT_TRUE(log.Has("Command \"set_tp 2\" not sent: the head has not answered"));

    EXPECT_TRUE(WaitUntil([&] { return streamsLost.load() > 0; }, 20000 - int(sinceStop.elapsed())))
        << "no stream time-out " << sinceStop.elapsed() << " ms after the stop";
    EXPECT_TRUE(WaitUntil([&] { return lost.load() > 0; }, 20000 - int(sinceStop.elapsed())))
        << "not reported lost " << sinceStop.elapsed() << " ms after the stop";
    EXPECT_EQ(log.Count("Command Sent: "), 1u);
}

}  // namespace
