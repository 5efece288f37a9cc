// A passive machine (as the console mode connects) on a kestro that is stopped and resumed by its
// process id: the poll stops at its first time-out, a stop does not wait behind the owed reply,
// the head is reported lost and, once it answers again, connected anew; the machine thread is
// never held behind the owed reply, so stream time-outs fire and other commands are told at once.

#include "CommandFixture.h"

#include "support/LogCapture.h"

#include "facade/live/HeadQuery.h"
#include "model/SonarStatus.h"

#include <QElapsedTimer>
#include <QRegularExpression>

#include <log4cpp/AppenderSkeleton.hh>
#include <log4cpp/Category.hh>

#include <atomic>
#include <csignal>
#include <cstring>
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

// A stand-in that delays one reply of kestro: it stops kestro at the moment the machine writes the
// nth command of a word (the link logs "Command Sent: <command>" just before it writes), so that
// the reply comes once the test resumes kestro.
class StopKestroAtCommand : public log4cpp::AppenderSkeleton {
public:
    StopKestroAtCommand(qint64 pid, const std::string& word, int nth)
        : AppenderSkeleton("stop-at-command"), m_pid(pid), m_sent("Command Sent: " + word), m_nth(nth) {
        log4cpp::Category& c = log4cpp::Category::getInstance("Communicator");
        m_priority = c.getPriority();
        c.setPriority(log4cpp::Priority::DEBUG);
        c.addAppender(this);  // the category owns it
    }
    static void Remove(StopKestroAtCommand* a) {
        log4cpp::Category& c = log4cpp::Category::getInstance("Communicator");
        const log4cpp::Priority::Value priority = a->m_priority;
        c.removeAppender(a);
        c.setPriority(priority);
    }
    void close() override {}
    bool requiresLayout() const override { return false; }
    void setLayout(log4cpp::Layout* layout) override { delete layout; }
    std::atomic<bool> stopped{false};

protected:
    void _append(const log4cpp::LoggingEvent& e) override {
        const std::string& m = e.message;
        const size_t at = m.find(m_sent);
        if (at == std::string::npos) return;
        const char after = m.size() > at + m_sent.size() ? m[at + m_sent.size()] : '\0';
        if ((after != ' ' && after != '\0') || ++m_count != m_nth) return;
        ::kill(pid_t(m_pid), SIGSTOP);
        stopped.store(true);
    }

private:
    qint64 m_pid;
    std::string m_sent;
    int m_nth;
    int m_count = 0;
    log4cpp::Priority::Value m_priority;
};

// The link waits of the rows below: a short thread hold, so that a stopped head owes its reply
// soon; the late-reply limit as given.
SonarDataMachine::Parameters ShortHold(double lateReplyLimitSecs) {
    SonarDataMachine::Parameters p;
    p.link.firstRetryMs = 50;
    p.link.retryMs = 100;
    p.link.link.threadHoldMs = 1000;
    p.link.link.lateReplyLimitSecs = lateReplyLimitSecs;
    return p;
}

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

class KeptChanges : public StalledKestro {
protected:
    void Make(const SonarDataMachine::Parameters& p) {
        machine = std::make_shared<SonarDataMachine>(KestroHeadInfo(0, PartNumber()), nullptr, p);
        QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
        QObject::connect(machine.get(), &SonarDataMachine::ChangeNotTaken, &context,
                         [this](QString t) { notTaken << t; });
        QObject::connect(machine.get(), &SonarDataMachine::LinkRenewed, &context, [this](QString t) { renewed << t; });
    }
    // The machine's stored record, read on its thread.
    SonarSetupData Stored() {
        SonarSetupData copy;
        QMetaObject::invokeMethod(machine.get(), [&] { copy = Setup(); }, Qt::BlockingQueuedConnection);
        return copy;
    }
    size_t Kept() {
        size_t n = 0;
        QMetaObject::invokeMethod(machine.get(), [&] { n = machine->KeptChangeCount(); }, Qt::BlockingQueuedConnection);
        return n;
    }
    bool Owes() {
        bool owes = false;
        QMetaObject::invokeMethod(machine.get(), [&] { owes = machine->GetSonarCommunication()->IsStalled(); },
                                  Qt::BlockingQueuedConnection);
        return owes;
    }
    QStringList notTaken;
    QStringList renewed;
};

// Changes met while the head owes a reply are not written behind it and not told "not taken":
// they are kept (the newest of each setting, in the order made) and go out once the head answers
// late; the head, the stored record and the machine then agree.
TEST_F(KeptChanges, AChangeMetWhileTheHeadOwesAReplyGoesOutOnceItAnswers) {
    Make(ShortHold(30.0));
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    Flush();
    Signal(SIGSTOP);
    machine->ChangeTestPoint(2);
    ASSERT_TRUE(WaitUntil([&] { return Owes(); }, 20000));
    machine->ChangePingRate(5.0f);
    machine->ChangeTestPoint(3);
    Flush();
    EXPECT_EQ(Kept(), 2u);
    const int from = sent.size();
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return Kept() == 0 && !Owes() && Stored().test_point == 3; }, 20000))
        << sent.mid(from).join(", ").toStdString();
    Flush();
    // The owed reply first, then the kept changes in the order made, each once.
    const QStringList after = sent.mid(from);
    ASSERT_GE(after.size(), 3) << after.join(", ").toStdString();
    EXPECT_EQ(after[0], "set_tp 2");
    EXPECT_EQ(after.indexOf("set_rate 5") + 1, after.indexOf("set_tp 3")) << after.join(", ").toStdString();
    EXPECT_EQ(after.filter("set_tp").size(), 2) << after.join(", ").toStdString();
    HeadQuery q;
    ASSERT_TRUE(q.Open("127.0.0.1"));
    EXPECT_EQ(q.Ask("set_tp"), QList<double>({3.0}));
    // The head caps the rate by its range: the machine holds what it answered.
    float rate = 0;
    QMetaObject::invokeMethod(machine.get(), [&] { rate = State()->GetSonarSetup()->GetPingRate(); },
                              Qt::BlockingQueuedConnection);
    EXPECT_FLOAT_EQ(float(q.Ask("set_rate").value(0)), rate);
    EXPECT_TRUE(notTaken.isEmpty()) << notTaken.join(" | ").toStdString();
    EXPECT_TRUE(renewed.isEmpty());
}

// A reply that does not come within the late-reply limit: the link is renewed, the renewal carries
// the kept change, and one notice says so and names it.
TEST_F(KeptChanges, ARenewalOfTheLinkCarriesTheKeptChangesWithOneNotice) {
    SonarDataMachine::Parameters p = ShortHold(0.5);
    p.link.link.initialReplyWaitSecs = 3.0;
    p.link.link.minReplyWaitSecs = 1.0;
    Make(p);
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    Flush();
    LogCapture log("Communicator");
    Signal(SIGSTOP);
    machine->ChangeTestPoint(2);
    ASSERT_TRUE(WaitUntil([&] { return log.Has("the control link is lost"); }, 20000));
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 2 && Stored().test_point == 2; }, 30000));
    Flush();
    EXPECT_EQ(renewed.size(), 1) << renewed.join(" | ").toStdString();
    EXPECT_TRUE(renewed.value(0).contains("Test point (2)")) << renewed.value(0).toStdString();
    HeadQuery q;
    ASSERT_TRUE(q.Open("127.0.0.1"));
    EXPECT_EQ(q.Ask("set_tp"), QList<double>({2.0}));
    EXPECT_TRUE(notTaken.isEmpty()) << notTaken.join(" | ").toStdString();
}

// The head stopped while playing, so that the link's adaptive reply wait is still long (it starts
// from its wait for "on"), and resumed only after the late-reply limit, as a reply 8 s late: the
// link is renewed at the limit, not at the end of the adaptive wait; the renewal carries the change
// owed and the one kept behind it, and one notice says the link was renewed.
TEST_F(KeptChanges, AReplyPastTheLateReplyLimitRenewsTheLinkWhateverTheReplyWait) {
    SonarDataMachine::Parameters p = ShortHold(2.0);
    Make(p);
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    machine->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] {
        bool playing = false;
        QMetaObject::invokeMethod(machine.get(), [&] { playing = State()->IsPlaying(); }, Qt::BlockingQueuedConnection);
        return playing;
    }, 20000));
    Flush();
    const double replyWait = machine->GetSonarCommunication()->GetCommunicator()->GetCommandTimeout();
    ASSERT_GT(replyWait, 8.0) << "the row needs a reply wait a reply 8 s late is within";
    LogCapture log("Communicator");
    Signal(SIGSTOP);
    machine->ChangeTestPoint(2);
    ASSERT_TRUE(WaitUntil([&] { return Owes(); }, 20000));
    machine->ChangePingRate(5.0f);
    // Lost at the limit: well before the adaptive wait would have ended.
    ASSERT_TRUE(WaitUntil([&] { return log.Has("the control link is lost"); }, int(replyWait * 1000.0) - 1000));
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 2 && Stored().test_point == 2 && Kept() == 0; }, 30000));
    Flush();
    EXPECT_EQ(renewed.size(), 1) << renewed.join(" | ").toStdString();
    EXPECT_TRUE(renewed.value(0).contains("Test point (2)")) << renewed.value(0).toStdString();
    EXPECT_TRUE(renewed.value(0).contains("Ping rate (5)")) << renewed.value(0).toStdString();
    HeadQuery q;
    ASSERT_TRUE(q.Open("127.0.0.1"));
    EXPECT_EQ(q.Ask("set_tp"), QList<double>({2.0}));
    float rate = 0;
    QMetaObject::invokeMethod(machine.get(), [&] { rate = State()->GetSonarSetup()->GetPingRate(); },
                              Qt::BlockingQueuedConnection);
    EXPECT_FLOAT_EQ(float(q.Ask("set_rate").value(0)), rate);
    EXPECT_TRUE(notTaken.isEmpty()) << notTaken.join(" | ").toStdString();
}

// A set-up cut by a late reply (the set-up's own beam distribution, or the one the roll
// compensation sends after it): the machine is not connected while it waits; once the head
// answers, the cut steps are sent again and then, complete, it is connected.
TEST_F(KeptChanges, ASetUpCutByALateReplyIsCompletedBeforeTheMachineIsConnected) {
    for (int nth : {1, 2}) {
        SCOPED_TRACE(nth == 1 ? "the set-up's set_resample" : "the roll compensation's set_resample");
        auto* stopAt = new StopKestroAtCommand(kestro.proc->processId(), "set_resample", nth);
        LogCapture log("Communicator");
        Make(ShortHold(30.0));
        connected = 0;
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return log.Has("No reply to \"set_resample"); }, 20000));
        stopped = true;
        Flush();
        EXPECT_EQ(connected, 0);
        EXPECT_FALSE(machine->IsConnected());
        const int from = sent.size();
        Signal(SIGCONT);
        ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000)) << sent.mid(from).join(", ").toStdString();
        EXPECT_TRUE(machine->IsConnected());
        EXPECT_TRUE(log.Has("Late reply to \"set_resample"));
        // What the cut held back went out: the range behind the beam distribution.
        EXPECT_FALSE(sent.mid(from).filter(QRegularExpression("^range ")).isEmpty()) << sent.mid(from).join(", ").toStdString();
        EXPECT_TRUE(notTaken.isEmpty()) << notTaken.join(" | ").toStdString();
        StopKestroAtCommand::Remove(stopAt);
        machine->Cleanup();
        machine.reset();
        sent.clear();
    }
}

// A set-up whose reply the head owes past the late-reply limit (the set-up's own reply wait is the
// long one of a new link): the link is renewed at the limit, the user is told so, and once the head
// answers again the renewed set-up completes and the machine is connected.
TEST_F(KeptChanges, ASetUpNotAnsweredWithinTheLateReplyLimitRenewsTheLinkAndSaysSo) {
    auto* stopAt = new StopKestroAtCommand(kestro.proc->processId(), "set_resample", 1);
    LogCapture log("Communicator");
    LogCapture linkLog("SonarCommunication");
    Make(ShortHold(2.0));
    QStringList texts;
    QObject::connect(machine.get(), &SonarDataMachine::ConnectionStatusChanged, &context,
                     [&texts](std::shared_ptr<ConnectionStatus> s) {
                         if (s) texts << s->statusText;
                     });
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("No reply to \"set_resample"); }, 20000));
    stopped = true;
    const double replyWait = machine->GetSonarCommunication()->GetCommunicator()->GetCommandTimeout();
    ASSERT_GT(replyWait, 8.0) << "the row needs a reply wait a reply 8 s late is within";
    ASSERT_TRUE(WaitUntil([&] { return log.Has("the control link is lost"); }, int(replyWait * 1000.0) - 1000));
    EXPECT_EQ(connected, 0);
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 30000));
    Flush();
    EXPECT_TRUE(machine->IsConnected());
    EXPECT_TRUE(linkLog.Has("no answer to the set-up within the late-reply limit"));
    EXPECT_TRUE(texts.contains("Communication Error \n Resetting Connection")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(notTaken.isEmpty()) << notTaken.join(" | ").toStdString();
    StopKestroAtCommand::Remove(stopAt);
}

// "on" answered late: the machine plays once the head has answered it, not before.
TEST_F(KeptChanges, PlayingBeginsOnceTheHeadAnswersOn) {
    Make(ShortHold(30.0));
    machine->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000));
    Flush();
    auto* stopAt = new StopKestroAtCommand(kestro.proc->processId(), "on", 1);
    LogCapture log("Communicator");
    machine->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] { return log.Has("No reply to \"on\""); }, 20000));
    stopped = true;
    Flush();
    bool playing = true;
    QMetaObject::invokeMethod(machine.get(), [&] { playing = State()->IsPlaying(); }, Qt::BlockingQueuedConnection);
    EXPECT_FALSE(playing);
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([&] {
        bool p = false;
        QMetaObject::invokeMethod(machine.get(), [&] { p = State()->IsPlaying(); }, Qt::BlockingQueuedConnection);
        return p;
    }, 20000));
    StopKestroAtCommand::Remove(stopAt);
}

}  // namespace
