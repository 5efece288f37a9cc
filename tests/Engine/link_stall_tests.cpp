// The head link against heads that stall, answer late, answer what no output can hold, split their
// welcome or close a data port at once (scripted head, private network namespace).

#include "Engine/Communicator.h"
#include "Engine/SonarCommunication.h"

#include "LinkPeers.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

Communicator::Timing Quick() {
    Communicator::Timing t;
    t.initialReplyWaitSecs = 2.0;
    t.minReplyWaitSecs = 0.3;
    t.dataReconnectMs = 50;
    t.lateReplyLimitSecs = 0.5;
    return t;
}

bool HasControlEvent(const QSignalSpy& spy, int event) {
    for (const auto& a : spy)
        if (a[0].value<std::shared_ptr<ConnectionStatus>>()->control.event == event) return true;
    return false;
}

class LinkStall : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    }
    void Connect(Communicator& c, ScriptedHead& head) {
        ASSERT_TRUE(head.Listen());
        QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
        c.ConnectToHost("127.0.0.1");
        ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(status, SocketState::Connected); }));
    }
};

// A head that stops answering: the command after a time-out is not written behind the owed
// reply (the head would read both as one command) but told at once; once the late reply is in,
// the next command is written on its own and gets its own reply.
TEST_F(LinkStall, NoCommandIsWrittenBehindAnOwedReply) {
    ScriptedHead head;
    Communicator::Timing t = Quick();
    t.lateReplyLimitSecs = 30.0;
    Communicator c(t);
    Connect(c, head);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd.startsWith("set_mf_decimation")) return QByteArray();  // answered later by hand
        return ScriptedHead::Echo(cmd);
    });
    EXPECT_EQ(c.SendCommandResponseTimeout("set_mf_decimation 1", 0.2), QByteArray("[Timeout]"));
    EXPECT_TRUE(c.IsAwaitingLateReply());
    EXPECT_EQ(c.SendCommandResponse("set_tx 400 4 15 500 1"), Communicator::kNotSent);
    EXPECT_EQ(c.SendCommandResponse("set_rate 10"), Communicator::kNotSent);
    WaitUntil([&] { return head.Commands().size() > 1; }, 200);
    EXPECT_EQ(head.Commands(), QList<QByteArray>({"set_mf_decimation 1"}));

    // The late reply is the timed-out command's answer: handed on with its command.
    QSignalSpy late(&c, &Communicator::LateReply);
    head.Send(2209, "set_mf_decimation 1\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !c.IsAwaitingLateReply(); }));
    ASSERT_TRUE(WaitUntil([&] { return late.size() == 1; }));
    EXPECT_EQ(late[0][0].toString(), QStringLiteral("set_mf_decimation 1"));
    EXPECT_EQ(late[0][1].toByteArray(), QByteArray("set_mf_decimation 1\r\n"));
    EXPECT_EQ(c.SendCommandResponse("set_tx 400 4 15 500 1"), QByteArray("set_tx 400 4 15 500 1\r\n"));
    EXPECT_EQ(head.Commands(), QList<QByteArray>({"set_mf_decimation 1", "set_tx 400 4 15 500 1"}));
}

// A reply within the thread's hold is taken as it comes; one after the hold is the late answer of
// its command, handed on with its values, and the link takes commands again.
TEST_F(LinkStall, AReplyIsTakenWithinTheHoldOrHandedOnAsTheLateAnswer) {
    ScriptedHead head;
    Communicator::Timing t = Quick();
    t.initialReplyWaitSecs = 30.0;
    t.threadHoldMs = 1000;
    t.lateReplyLimitSecs = 30.0;
    Communicator c(t);
    Connect(c, head);
    struct Case {
        const char* name;
        int delaySteps;  // of 20 ms (the scripted head's parts)
        bool inTime;
    };
    const Case cases[] = {{"0.2 s, within the hold", 10, true}, {"1.4 s, after the hold", 70, false}};
    for (const Case& k : cases) {
        const int steps = k.delaySteps;
        head.SetScript([steps](const QByteArray& cmd) { return QByteArray(steps, '\x01') + cmd + "\r\n"; });
        QSignalSpy late(&c, &Communicator::LateReply);
        const QByteArray reply = c.SendCommandResponse("set_gain 2");
        if (k.inTime) {
            EXPECT_EQ(reply, QByteArray("set_gain 2\r\n")) << k.name;
            EXPECT_FALSE(c.IsAwaitingLateReply()) << k.name;
            EXPECT_EQ(late.count(), 0) << k.name;
            continue;
        }
        EXPECT_EQ(reply, QByteArray("[Timeout]")) << k.name;
        EXPECT_TRUE(c.IsAwaitingLateReply()) << k.name;
        ASSERT_TRUE(WaitUntil([&] { return late.count() == 1; })) << k.name;
        EXPECT_EQ(late[0][0].toString(), QStringLiteral("set_gain 2")) << k.name;
        EXPECT_EQ(late[0][1].toByteArray(), QByteArray("set_gain 2\r\n")) << k.name;
        EXPECT_FALSE(c.IsAwaitingLateReply()) << k.name;
    }
    head.SetScript([](const QByteArray& cmd) { return ScriptedHead::Echo(cmd); });
    EXPECT_EQ(c.SendCommandResponse("set_gain 3"), QByteArray("set_gain 3\r\n"));
}

// A reply in the word of another command written before (a copy of its reply, an old answer) is
// never taken as the reply of the command in flight: it is dropped, and the command's own reply
// is taken, not passed on as unsolicited text. Replies in words of the head's own are taken.
TEST_F(LinkStall, AReplyToAnotherCommandIsNeverTakenAsTheReplyInFlight) {
    ScriptedHead head;
    ASSERT_TRUE(head.Listen());
    SonarCommunication::Timing t;
    t.link = Quick();
    SonarCommunication sc(nullptr, nullptr, t);
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(status, SocketState::Connected); }));
    QSignalSpy unsolicited(sc.GetCommunicator(), &Communicator::AsyncControlData);
    struct Case {
        const char* name;
        QByteArray decimationReply;  // a byte 1: the next part 20 ms later
        QByteArray txReply;
    };
    const Case cases[] = {
        {"a copy 20 ms after the reply, the own reply 40 ms after the command",
         "set_mf_decimation 1\r\n\x01set_mf_decimation 1\r\n", "\x01\x01set_tx 550 4 15 500 1\r\n"},
        {"an old answer in one segment with the own reply", "set_mf_decimation 1\r\n",
         "set_mf_decimation 1\r\nset_tx 550 4 15 500 1\r\n"},
    };
    for (const Case& k : cases) {
        const QByteArray decimation = k.decimationReply, tx = k.txReply;
        head.SetScript([decimation, tx](const QByteArray& cmd) -> QByteArray {
            if (cmd.startsWith("set_mf_decimation")) return decimation;
            if (cmd.startsWith("set_tx")) return tx;
            return ScriptedHead::Echo(cmd);
        });
        double frequency = 550, bandwidth = 4, length = 500;
        int amplitude = 15;
        bool matched = true;
        EXPECT_TRUE(sc.SetTx(frequency, bandwidth, amplitude, length, matched)) << k.name;
        EXPECT_EQ(frequency, 550.0) << k.name;
        EXPECT_FALSE(sc.IsStalled()) << k.name;
        WaitUntil([] { return false; }, 60);
        for (const auto& a : unsolicited) EXPECT_FALSE(a[0].toByteArray().contains("set_tx")) << k.name;
    }
    // "on" is answered in the head's own words: taken.
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd == "on") return "Turning Tx and ADCs on\r\n";
        return ScriptedHead::Echo(cmd);
    });
    EXPECT_TRUE(sc.SetPower(true));
}

// A reply that never comes: the link is reported lost and the text-command layer renews it.
TEST_F(LinkStall, AReplyThatNeverComesIsALostLinkAndTheLinkIsRenewed) {
    ScriptedHead head;
    ASSERT_TRUE(head.Listen());
    SonarCommunication::Timing t;
    t.firstRetryMs = 20;
    t.retryMs = 100;
    t.link = Quick();
    SonarCommunication sc(nullptr, nullptr, t);
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(status, SocketState::Connected); }));
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd.startsWith("set_tp")) return QByteArray();
        return ScriptedHead::Echo(cmd);
    });
    LogCapture log("Communicator");
    LogCapture parse("SonarCommunication");
    int tp = 3;
    EXPECT_FALSE(sc.SetTestPoint(tp));
    EXPECT_TRUE(sc.IsStalled());
    int rate = 0;
    EXPECT_FALSE(sc.GetTestPoint(rate));  // held back, not written
    EXPECT_EQ(head.Commands().count("set_tp"), 0);
    EXPECT_FALSE(sc.SetPower(true));      // held back: no answer
    // The time-out is told once, by the link: no ERROR of an incorrect reply.
    EXPECT_TRUE(log.Has("timed out after 2s for command \"set_tp 3\""));
    for (const LogCapture::Line& l : parse.Lines())
        EXPECT_FALSE(l.priority <= log4cpp::Priority::ERROR && QString::fromStdString(l.message).contains("Timeout"))
            << l.message;

    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& a : status)
            if (a[0].value<std::shared_ptr<ConnectionStatus>>()->statusText == "Reconnected") return true;
        return false;
    }));
    EXPECT_TRUE(log.Has("The head has not answered \"set_tp 3\": the control link is lost"));
    EXPECT_GE(head.Accepted(2209), 2);
    EXPECT_FALSE(sc.IsStalled());
    float r = 0;
    EXPECT_TRUE(sc.SetPingRate(r = 10.0f));
    EXPECT_EQ(r, 10.0f);
}

// A call that must not wait behind a silent head ends the reply wait; the reply is then owed.
TEST_F(LinkStall, AnInterruptEndsTheReplyWait) {
    ScriptedHead head;
    Communicator::Timing t = Quick();
    t.initialReplyWaitSecs = 600.0;  // the test's own time limit ends first if the wait holds
    t.lateReplyLimitSecs = 600.0;
    t.interruptibleAfterMs = 0;
    Communicator c(t);
    Connect(c, head);
    head.SetScript([](const QByteArray&) { return QByteArray(); });
    c.InterruptReplyWait();
    EXPECT_EQ(c.SendCommandResponse("set_tp 1"), QByteArray("[Timeout]"));
    EXPECT_TRUE(c.IsAwaitingLateReply());
    // Cleared, a wait runs to its end again.
    c.ClearInterrupt();
    head.Send(2209, "set_tp 1\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !c.IsAwaitingLateReply(); }));
    head.SetScript([](const QByteArray& cmd) { return ScriptedHead::Echo(cmd); });
    EXPECT_EQ(c.SendCommandResponse("set_tp 2"), QByteArray("set_tp 2\r\n"));
}

// A silent head holds the caller no longer than the short bound, however long the reply wait:
// the command is not taken, a timer due meanwhile fires as soon as the call returns, the next
// command is told at once; a reply that comes within the late-reply limit is the late one, and
// the link takes commands again without being reported lost.
TEST_F(LinkStall, AReplyWaitHoldsTheThreadOnlyForItsBound) {
    ScriptedHead head;
    Communicator::Timing t = Quick();
    t.initialReplyWaitSecs = 600.0;  // the test's own time limit ends first if the wait holds
    t.lateReplyLimitSecs = 600.0;
    t.threadHoldMs = 100;
    Communicator c(t);
    Connect(c, head);
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd.startsWith("set_tp")) return QByteArray();  // answered later by hand
        return ScriptedHead::Echo(cmd);
    });
    bool fired = false;
    QTimer::singleShot(0, [&fired] { fired = true; });
    EXPECT_EQ(c.SendCommandResponse("set_tp 1"), QByteArray("[Timeout]"));
    EXPECT_TRUE(c.IsAwaitingLateReply());
    EXPECT_FALSE(fired);  // held inside the wait
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired);
    EXPECT_EQ(c.SendCommandResponse("set_rate 10"), Communicator::kNotSent);

    head.Send(2209, "set_tp 1\r\n");
    ASSERT_TRUE(WaitUntil([&] { return !c.IsAwaitingLateReply(); }));
    EXPECT_FALSE(HasControlEvent(status, SocketState::SocketError));
    EXPECT_EQ(c.SendCommandResponse("set_rate 10"), QByteArray("set_rate 10\r\n"));
    EXPECT_EQ(head.Commands(), QList<QByteArray>({"set_tp 1", "set_rate 10"}));
}

// The late-reply limit runs from the write, whatever the adaptive reply wait: a reply owed past it
// is a lost link even while the wait (here as long as after "on") has far to run.
TEST_F(LinkStall, AReplyOwedPastTheLateReplyLimitIsALostLinkWhateverTheReplyWait) {
    ScriptedHead head;
    Communicator::Timing t = Quick();
    t.initialReplyWaitSecs = 600.0;  // the test's own time limit ends first if the wait decides
    t.threadHoldMs = 100;
    t.lateReplyLimitSecs = 0.3;
    Communicator c(t);
    Connect(c, head);
    ASSERT_GT(c.GetCommandTimeout(), 8.0);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd.startsWith("set_gain")) return QByteArray();
        return ScriptedHead::Echo(cmd);
    });
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    LogCapture log("Communicator");
    EXPECT_EQ(c.SendCommandResponse("set_gain 2"), QByteArray("[Timeout]"));
    EXPECT_TRUE(c.IsAwaitingLateReply());
    ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(status, SocketState::SocketError); }));
    EXPECT_TRUE(log.Has("The head has not answered \"set_gain 2\": the control link is lost"));
}

// A welcome in two TCP segments is read to its blank line: the second segment is no reply.
TEST_F(LinkStall, AWelcomeInTwoSegmentsConnects) {
    ScriptedHead head("Welcome to Kestro\r\n\x01" "10.3.2 cleanup\r\n Version: 1\r\n\r\n");
    Communicator c(Quick());
    QSignalSpy text(&c, &Communicator::AsyncControlData);
    Connect(c, head);
    QByteArray welcome;
    for (const auto& a : text) welcome += a[0].toByteArray();
    EXPECT_EQ(welcome, QByteArray("Welcome to Kestro\r\n10.3.2 cleanup\r\n Version: 1\r\n\r\n"));
    EXPECT_EQ(c.SendCommandResponse("set_rate 20"), QByteArray("set_rate 20\r\n"));
}

// Replies carrying values no output can hold are refused whole: the outputs keep what they held.
TEST_F(LinkStall, RepliesWithValuesThatCannotBeHeldAreRefused) {
    ScriptedHead head;
    ASSERT_TRUE(head.Listen());
    SonarCommunication::Timing t;
    t.link = Quick();
    SonarCommunication sc(nullptr, nullptr, t);
    QSignalSpy status(&sc, &SonarCommunication::ConnectionStatusChanged);
    sc.ConnectToHost("127.0.0.1");
    ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(status, SocketState::Connected); }));

    struct Case {
        const char* reply;
        std::function<bool(SonarCommunication&)> call;  // true: refused and outputs unchanged
    };
    const auto range = [](SonarCommunication& s) {
        double a = 1, b = 50, c = 0, d = 50;
        return !s.GetRange(a, b, c, d) && a == 1 && b == 50 && c == 0 && d == 50;
    };
    const auto tx = [](SonarCommunication& s) {
        double f = 200, bw = 4, len = 500;
        int amp = 15;
        bool mf = true;
        return !s.GetTx(f, bw, amp, len, mf) && f == 200 && bw == 4 && amp == 15 && len == 500 && mf;
    };
    const auto rate = [](SonarCommunication& s) {
        float r = 10;
        return !s.GetPingRate(r) && r == 10;
    };
    const auto trigger = [](SonarCommunication& s) {
        unsigned m = 1;
        return !s.GetTriggerMode(m) && m == 1;
    };
    const Case cases[] = {
        {"range nan nan nan nan\r\n", range},
        {"range 1 nan 3 4\r\n", range},
        {"range 0 inf 0 50\r\n", range},
        {"set_tx 400 4 3e9 500 1\r\n", tx},   // amplitude beyond an int
        {"set_tx -inf 4 15 500 1\r\n", tx},
        {"set_rate 1e39\r\n", rate},          // beyond a float
        {"set_rate nan\r\n", rate},
        {"set_trigger_mode -2\r\n", trigger},  // no unsigned value
    };
    for (const Case& k : cases) {
        const QByteArray reply = k.reply;
        head.SetScript([reply](const QByteArray&) { return reply; });
        EXPECT_TRUE(k.call(sc)) << k.reply;
    }
    // In range, the same words are taken.
    head.SetScript([](const QByteArray& cmd) -> QByteArray { return cmd + " 2.5 3 4 5\r\n"; });
    double a = 0, b = 0, c = 0, d = 0;
    EXPECT_TRUE(sc.GetRange(a, b, c, d));
    EXPECT_EQ(b, 3.0);
}

// A data port that takes the link and closes it at once is re-opened no more than twice a second,
// logged once with a count after; once the head keeps the link it is up with the next attempt.
TEST_F(LinkStall, ADataPortThatClosesAtOnceIsRetriedWithAGap) {
    ScriptedHead head;
    Communicator c(Quick());
    Connect(c, head);
    QSignalSpy control(&c, &Communicator::ConnectionStatusChanged);
    head.Close();
    ASSERT_TRUE(WaitUntil([&] { return HasControlEvent(control, SocketState::Disconnected); }));
    ASSERT_TRUE(head.Listen({2209}));
    QTcpServer full;  // a head whose slots are taken: each connection is closed as it comes
    ASSERT_TRUE(full.listen(QHostAddress::Any, 2211));
    int accepted = 0;
    bool keep = false;
    QList<QTcpSocket*> kept;
    QObject::connect(&full, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = full.nextPendingConnection()) {
            ++accepted;
            if (keep) {
                kept << s;
                continue;
            }
            s->abort();
            s->deleteLater();
        }
    });
    LogCapture log("Communicator");
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    QElapsedTimer clock;
    clock.start();
    c.StartReading();
    ASSERT_TRUE(WaitUntil([&] { return accepted >= 5; }, 20000));
    // Five connections need at least four gaps of 500 ms.
    EXPECT_GE(clock.elapsed(), 4 * 500 - 50) << accepted << " connections";
    size_t errors = 0, bytes = 0;
    for (const LogCapture::Line& l : log.Lines()) {
        if (l.priority <= log4cpp::Priority::ERROR) ++errors;
        bytes += l.message.size();
    }
    EXPECT_LE(errors, 2u);  // the first failure's two lines; the rest is counted
    EXPECT_LT(bytes, 20000u) << bytes;

    keep = true;
    status.clear();
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& a : status)
            if (a[0].value<std::shared_ptr<ConnectionStatus>>()->waterColumn.event == SocketState::Connected &&
                kept.size() == 1)
                return true;
        return false;
    }, 5000));
    c.StopReading();
    EXPECT_TRUE(log.Has("The water column link failed"));
    qDeleteAll(kept);
}

}  // namespace
