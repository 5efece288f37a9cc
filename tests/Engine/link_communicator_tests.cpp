// The head link against a scripted head on the fixed head ports (private network namespace).

#include "Engine/Communicator.h"

#include "LinkPeers.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

Communicator::Timing FastTiming() {
    Communicator::Timing t;
    t.initialReplyWaitSecs = 2.0;
    t.minReplyWaitSecs = 0.3;
    t.dataReconnectMs = 50;
    return t;
}

class CommunicatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    }
    // Opens the control link and waits for its connected event.
    void Connect(Communicator& c, ScriptedHead& head) {
        ASSERT_TRUE(head.Listen());
        QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
        c.ConnectToHost("127.0.0.1");
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& args : status)
                if (args[0].value<std::shared_ptr<ConnectionStatus>>()->control.event == SocketState::Connected)
                    return true;
            return false;
        }));
    }
};

TEST_F(CommunicatorTest, FirstStatusHasNoEventAndWelcomeIsUnsolicitedText) {
    ScriptedHead head("Welcome\r\nDSP Version: 1.2\r\n");
    ASSERT_TRUE(head.Listen());
    Communicator c(FastTiming());
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    QSignalSpy text(&c, &Communicator::AsyncControlData);
    c.ConnectToHost("127.0.0.1");
    ASSERT_EQ(status.count(), 1);
    auto first = status[0][0].value<std::shared_ptr<ConnectionStatus>>();
    EXPECT_EQ(first->control.event, SocketState::None);
    EXPECT_EQ(first->control.state, SocketState::Disconnected);
    EXPECT_EQ(first->bathymetry.state, SocketState::None);  // no socket yet
    ASSERT_TRUE(WaitUntil([&] { return status.count() >= 2; }));
    auto up = status[1][0].value<std::shared_ptr<ConnectionStatus>>();
    EXPECT_EQ(up->control.event, SocketState::Connected);
    EXPECT_EQ(up->control.state, SocketState::Connected);
    // The welcome came before the connected event.
    ASSERT_GE(text.count(), 1);
    EXPECT_TRUE(text[0][0].toByteArray().startsWith("Welcome"));
}

TEST_F(CommunicatorTest, CommandIsWrittenAsGivenAndReplyIsAssembledToItsLineEnd) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd == "set_rate 20") return "set_rate 2\x01" "0.0 # in Hz\r\n";  // two writes
        return ScriptedHead::Echo(cmd);
    });
    QSignalSpy async(&c, &Communicator::AsyncControlData);
    EXPECT_EQ(c.SendCommandResponse("set_rate 20"), QByteArray("set_rate 20.0 # in Hz\r\n"));
    ASSERT_EQ(head.Commands().size(), 1);
    EXPECT_EQ(head.Commands()[0], QByteArray("set_rate 20"));  // 11 bytes, no line end
    EXPECT_EQ(async.count(), 0);
    // 0.9 x 2.0 + 0.1 x (a few ms)
    EXPECT_GE(c.GetCommandTimeout(), 1.8);
    EXPECT_LT(c.GetCommandTimeout(), 1.85);
}

TEST_F(CommunicatorTest, AdaptiveWaitFallsToItsFloorAndOnOffResetIt) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    for (int i = 0; i < 40; ++i) c.SendCommandResponseQuiet("set_gain 1");
    EXPECT_DOUBLE_EQ(c.GetCommandTimeout(), 0.3);
    struct Case {
        const char* command;
        bool resets;
    };
    for (Case k : {Case{"on", true}, Case{"off", true}, Case{"On", false}, Case{"on ", false}}) {
        for (int i = 0; i < 40; ++i) c.SendCommandResponseQuiet("x 1");
        c.SendCommandResponseQuiet(k.command);
        if (k.resets)
            EXPECT_GE(c.GetCommandTimeout(), 1.8) << k.command;  // 0.9 x 2.0 after the reset
        else
            EXPECT_LT(c.GetCommandTimeout(), 0.5) << k.command;
    }
}

TEST_F(CommunicatorTest, LateReplyIsHandedOnAsItsCommandsAnswerBeforeTheNextCommand) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd == "slow") return QByteArray();
        return ScriptedHead::Echo(cmd);
    });
    LogCapture log("Communicator");
    EXPECT_EQ(c.SendCommandResponseTimeout("slow", 0.2), QByteArray("[Timeout]"));
    EXPECT_TRUE(log.Has("Wait for ready read timed out after 0.2s for command \"slow\""));
    const double afterTimeout = c.GetCommandTimeout();
    EXPECT_DOUBLE_EQ(afterTimeout, 2.0);  // a time-out does not move the wait

    // The late answer arrives before the next command is sent: it is the answer of "slow",
    // handed on as such, not the next command's reply.
    QSignalSpy late(&c, &Communicator::LateReply);
    head.Send(2209, "slow 1\r\n");
    QSignalSpy async(&c, &Communicator::AsyncControlData);
    EXPECT_EQ(c.SendCommandResponse("set_mix 3"), QByteArray("set_mix 3\r\n"));
    EXPECT_TRUE(log.Has("Late reply to \"slow\" taken as its answer: slow 1"));
    EXPECT_EQ(async.count(), 0);  // a late reply is not unsolicited text either
    ASSERT_TRUE(WaitUntil([&] { return late.count() == 1; }));
    EXPECT_EQ(late[0][0].toString(), QString("slow"));
    EXPECT_EQ(late[0][1].toByteArray(), QByteArray("slow 1\r\n"));

    // A reply without a line end within the wait is no reply.
    head.SetScript([](const QByteArray&) -> QByteArray { return "partial"; });
    EXPECT_EQ(c.SendCommandResponseTimeout("q", 0.2), QByteArray("[Timeout]"));
}

TEST_F(CommunicatorTest, CommandsOnALinkThatIsNotUpTimeOutAtOnce) {
    Communicator c(FastTiming());
    EXPECT_TRUE(c.SendCommandResponse("set_rate").isEmpty());  // no link at all
    c.ConnectToHost("127.0.0.1");                               // nobody listens
    EXPECT_EQ(c.SendCommandResponse("set_rate"), QByteArray("[Timeout]"));
}

TEST_F(CommunicatorTest, SwitchesOpenOnlyTheirOwnLinks) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);

    // Every switch off: nothing opens, reading keeps its value.
    c.EnableWaterColumnData(false);
    c.StartReading();
    EXPECT_FALSE(c.IsReading());
    // Water column only.
    c.EnableWaterColumnData(true);  // not reading: opens nothing yet
    WaitUntil([] { return false; }, 30);
    EXPECT_EQ(head.Accepted(2211), 0);
    c.StartReading();
    EXPECT_TRUE(c.IsReading());
    ASSERT_TRUE(WaitUntil([&] { return head.Accepted(2211) == 1; }));
    EXPECT_EQ(head.Accepted(2210), 0);
    EXPECT_EQ(head.Accepted(2212), 0);

    // Bathymetry on while reading opens 2210 only; off closes only it, without a status.
    QSignalSpy opened(&c, &Communicator::ConnectionStatusChanged);
    c.EnableBathyData(true);
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& a : opened)
            if (a[0].value<std::shared_ptr<ConnectionStatus>>()->bathymetry.event == SocketState::Connected) return true;
        return false;
    }));
    EXPECT_EQ(head.Accepted(2211), 1);
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    c.EnableBathyData(false);
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2210) == 0; }));
    EXPECT_EQ(head.OpenClients(2211), 1);
    EXPECT_EQ(status.count(), 0);

    // Snippets and sidescan are two connections to 2212.
    c.EnableSnippetData(true);
    c.EnableSideScanData(true);
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2212) == 2; }));
    EXPECT_TRUE(c.IsSideScanEnabled());

    // Chunks are handed on as they come.
    QSignalSpy wc(&c, &Communicator::SonarWaterData);
    head.Send(2211, QByteArray(5000, 'w'));
    ASSERT_TRUE(WaitUntil([&] {
        int n = 0;
        for (const auto& a : wc) n += a[0].toByteArray().size();
        return n == 5000;
    }));

    c.StopReading();
    EXPECT_FALSE(c.IsReading());
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2211) + head.OpenClients(2212) == 0; }));
}

TEST_F(CommunicatorTest, FailedDataLinkIsRetriedAgainstTheStoredHostAndReadAfterwards) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    head.Close();
    ASSERT_TRUE(head.Listen({2209}));  // data ports closed: the first connection fails
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    QSignalSpy wc(&c, &Communicator::SonarWaterData);
    c.StartReading();
    auto wcEvent = [&](int event) {
        for (const auto& a : status)
            if (a[0].value<std::shared_ptr<ConnectionStatus>>()->waterColumn.event == event) return true;
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return wcEvent(SocketState::SocketError); }));
    ASSERT_TRUE(head.Listen({2211}));
    ASSERT_TRUE(WaitUntil([&] { return wcEvent(SocketState::Connected); }));
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2211) == 1; }));  // the head's side accepted too
    head.Send(2211, "abc");
    ASSERT_TRUE(WaitUntil([&] { return wc.count() >= 1; }));

    // Dropped by the head: retried and read again.
    status.clear();
    head.DropClients(2211);
    ASSERT_TRUE(WaitUntil([&] { return wcEvent(SocketState::Connected); }));
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2211) == 1; }));
    wc.clear();
    head.Send(2211, "def");
    ASSERT_TRUE(WaitUntil([&] { return wc.count() >= 1; }));
    EXPECT_EQ(wc[0][0].toByteArray(), QByteArray("def"));

    // Switched off: the retries stop.
    head.Close();
    ASSERT_TRUE(head.Listen({2209}));
    c.EnableWaterColumnData(false);
    const int accepted = head.Accepted(2211);
    ASSERT_TRUE(head.Listen({2211}));
    WaitUntil([] { return false; }, 200);
    EXPECT_EQ(head.Accepted(2211), accepted);
}

TEST_F(CommunicatorTest, StopReadingCancelsPendingRetries) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    head.Close();
    ASSERT_TRUE(head.Listen({2209}));  // data ports closed: the links fail and retry
    LogCapture log("Communicator");
    c.EnableBathyData(true);
    c.StartReading();
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Reconnecting to 127.0.0.1:2211") >= 2; }));
    c.StopReading();
    // The head comes back; nobody wants the data links any more.
    ASSERT_TRUE(head.Listen({2210, 2211}));
    const size_t attempts = log.Count("Reconnecting to ");
    WaitUntil([] { return false; }, 300);  // six retry intervals
    EXPECT_EQ(log.Count("Reconnecting to "), attempts);
    EXPECT_EQ(head.Accepted(2210), 0);
    EXPECT_EQ(head.Accepted(2211), 0);

    // Reading again opens the links at once.
    c.StartReading();
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2210) == 1 && head.OpenClients(2211) == 1; }));
}

TEST_F(CommunicatorTest, DisconnectReportsControlEventBeforeReturning) {
    ScriptedHead head;
    Communicator c(FastTiming());
    Connect(c, head);
    QSignalSpy status(&c, &Communicator::ConnectionStatusChanged);
    c.DisconnectFromHost();
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status[0][0].value<std::shared_ptr<ConnectionStatus>>()->control.event, SocketState::Disconnected);
}

TEST_F(CommunicatorTest, AsyncCommandDropsTheWelcomeAndPrefixesEachReply) {
    ScriptedHead head("Welcome to the scripted head\r\n");
    Communicator c(FastTiming());
    Connect(c, head);
    std::atomic<bool> release{false};
    head.SetScript([&](const QByteArray& cmd) -> QByteArray {
        if (cmd != "info") return ScriptedHead::Echo(cmd);
        while (!release) QThread::yieldCurrentThread();
        return "serial 7\r\n";
    });
    QSignalSpy result(&c, &Communicator::AsyncResult);
    c.SendCommandAsync("info", 500);
    // The welcome of the new connection is read (and dropped) before the head answers.
    ASSERT_TRUE(WaitUntil([&] { return head.Accepted(2209) == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return head.Commands().contains("info"); }));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return result.count() == 1; }));
    EXPECT_EQ(result[0][0].toByteArray(), QByteArray("infoserial 7\r\n"));
    // The connection lives until its timer, then goes.
    ASSERT_TRUE(WaitUntil([&] { return head.OpenClients(2209) == 1; }));
}

// A reply read in one piece with a greeting is kept: the greeting ends at its blank line.
TEST_F(CommunicatorTest, AsyncReplyReadTogetherWithTheWelcomeIsKept) {
    ScriptedHead head("Welcome to the scripted head\r\n");
    Communicator c(FastTiming());
    Connect(c, head);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd != "bit_log") return ScriptedHead::Echo(cmd);
        return "Welcome to the scripted head\r\n Version: 1\r\n\r\nBIT log is empty\n";
    });
    QSignalSpy result(&c, &Communicator::AsyncResult);
    c.SendCommandAsync("bit_log", 500);
    ASSERT_TRUE(WaitUntil([&] { return result.count() == 1; }));
    EXPECT_EQ(result[0][0].toByteArray(), QByteArray("bit_logBIT log is empty\n"));
}

// kestro's greeting ends with "\r\n\n"; a reply read in one piece with it is kept too.
TEST_F(CommunicatorTest, AsyncReplyAfterAGreetingEndingInABareNewlineIsKept) {
    ScriptedHead head("Welcome to the scripted head\r\n");
    Communicator c(FastTiming());
    Connect(c, head);
    head.SetScript([](const QByteArray& cmd) -> QByteArray {
        if (cmd != "info") return ScriptedHead::Echo(cmd);
        return "Welcome to Kestro\r\n Version: 1\r\n Compiled: today\r\n\ninfo serial 7\r\n";
    });
    QSignalSpy result(&c, &Communicator::AsyncResult);
    c.SendCommandAsync("info", 500);
    ASSERT_TRUE(WaitUntil([&] { return result.count() == 1; }));
    EXPECT_EQ(result[0][0].toByteArray(), QByteArray("infoinfo serial 7\r\n"));
}

}  // namespace
