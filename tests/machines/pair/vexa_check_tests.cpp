// The transmitter-module check of a live machine against a scripted head whose steering
// register reads as kestro prints it: the register read, one reprogramming with its resend, the
// skip during a recovery and the hold-off of a repeated status.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "machines/VexaReprogrammerHack.h"
#include "support/LogCapture.h"

#include <QThread>

#include <atomic>

namespace {

// kestro's reply form of a register read.
QByteArray RegisterReply(int value) {
    return QByteArray(QString::asprintf("OK board %d %s \t= %6d \t(0x%04x)\r\n", 0, "STEER_OFFSET", value, value)
                          .toLatin1());
}

class VexaCheck : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
        ASSERT_TRUE(head.Listen());
        head.SetScript([this](const QByteArray& c) -> QByteArray {
            if (c == "getvexareg 0 0") return RegisterReply(steer.load());
            if (c.startsWith("load_vexa")) return "OK\r\n";
            return ScriptedHead::Echo(c);
        });
    }
    void TearDown() override {
        if (machine) machine->Cleanup();
    }
    void Start(int holdOffMs, int recoveryStepMs) {
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        p.vexaHoldOffMs = holdOffMs;
        p.vexaRecoveryStepMs = recoveryStepMs;
        machine = std::make_shared<SonarDataMachine>(HeadAt("127.0.0.1"), nullptr, p);
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] {
            return machine->GetSonarCommunication()->GetConnectionState() == SonarCommunication::Established;
        }));
        Drain(machine.get());
        // The connection ends with the head's log request, sent from the link's own thread.
        ASSERT_TRUE(WaitUntil([&] { return head.Commands().contains("info"); }));
        head.ClearCommands();
    }
    QList<QByteArray> CommandsFrom(const QByteArray& first) {
        const QList<QByteArray> all = head.Commands();
        const int at = all.indexOf(first);
        return at < 0 ? QList<QByteArray>() : all.mid(at);
    }
    int Count(const QByteArray& command) { return head.Commands().count(command); }

    ScriptedHead head;
    std::atomic<int> steer{0};
    std::shared_ptr<SonarDataMachine> machine;
};

TEST_F(VexaCheck, LostSteeringRegisterReprogramsOnceAndResendsTheTransmitter) {
    LogCapture log("VexaReprogrammerHack");
    Start(60000, 20);
    const TxPulseSettings tx = machine->GetSonarStateManager()->GetTxSettings();
    steer = 65535;
    machine->GetTransmitStatusEntry()(true, false);  // from this thread: handed to the machine's
    // The pulse goes with its decimation first; that line is left out here.
    const auto sentAfterCheck = [&] {
        QList<QByteArray> out;
        for (const QByteArray& c : CommandsFrom("getvexareg 0 0"))
            if (!c.startsWith("set_mf_decimation")) out << c;
        return out;
    };
    ASSERT_TRUE(WaitUntil([&] { return sentAfterCheck().size() >= 7; }));
    const QList<QByteArray> sent = sentAfterCheck();
    const auto txLine = [&](bool matchedFilter) {
        return QStringLiteral("set_tx %1 %2 %3 %4 %5")
            .arg(SonarCommunication::FormatValue(tx.frequency), SonarCommunication::FormatValue(tx.bandwidth),
                 SonarCommunication::FormatValue(tx.amplitude), SonarCommunication::FormatValue(tx.sweep_time),
                 SonarCommunication::FormatValue(matchedFilter))
            .toLatin1();
    };
    EXPECT_EQ(sent[1], "load_vexa /mnt/vexa.rbf");
    EXPECT_EQ(sent[2], txLine(!tx.matched_filter));
    EXPECT_EQ(sent[3], txLine(tx.matched_filter));
    EXPECT_TRUE(sent[4].startsWith("set_tx_direction ")) << sent[4].toStdString();
    EXPECT_TRUE(sent[5].startsWith("set_tx_opening_angle ")) << sent[5].toStdString();
    EXPECT_TRUE(sent[6].startsWith("set_tx_beam_number ")) << sent[6].toStdString();
    EXPECT_EQ(Count("load_vexa /mnt/vexa.rbf"), 1);
    EXPECT_TRUE(log.Has("Reprogram and reset Vexa"));
    EXPECT_FALSE(log.Has("Vexa registers ok"));
}

TEST_F(VexaCheck, SecondLostRegisterDuringTheRecoveryIsSkipped) {
    LogCapture log("VexaReprogrammerHack");
    Start(60000, 60000);  // the recovery outlasts the test
    steer = 65535;
    auto entry = machine->GetTransmitStatusEntry();
    entry(true, false);
    ASSERT_TRUE(WaitUntil([&] { return Count("load_vexa /mnt/vexa.rbf") == 1; }));
    entry(false, false);
    entry(true, false);
    ASSERT_TRUE(WaitUntil([&] { return log.Has("skip the reprogramming"); }));
    EXPECT_EQ(log.Count("VexaReprogrammerHack::_ReprogramResetVexa - Vexa recovery in progress, skip the "
                        "reprogramming this time."),
              1u);
    EXPECT_EQ(Count("getvexareg 0 0"), 2);
    EXPECT_EQ(Count("load_vexa /mnt/vexa.rbf"), 1);
    EXPECT_TRUE(log.Has("Vexa ok."));
}

TEST_F(VexaCheck, RepeatedStatusWithinTheHoldOffChecksOnce) {
    LogCapture log("VexaReprogrammerHack");
    Start(60000, 20);
    steer = 12;
    auto entry = machine->GetTransmitStatusEntry();
    entry(true, false);
    entry(true, false);
    entry(true, false);
    Drain(machine.get());
    Drain(machine.get());
    EXPECT_EQ(Count("getvexareg 0 0"), 1);
    EXPECT_EQ(log.Count("Vexa registers ok"), 1u);
    EXPECT_EQ(Count("load_vexa /mnt/vexa.rbf"), 0);
    // A module check asked for by the status reprograms at once.
    entry(true, true);
    ASSERT_TRUE(WaitUntil([&] { return Count("load_vexa /mnt/vexa.rbf") == 1; }));
    EXPECT_EQ(Count("getvexareg 0 0"), 1);
}

TEST_F(VexaCheck, CheckStartsAgainOnceTheHoldOffHasRun) {
    LogCapture log("VexaReprogrammerHack");
    Start(30, 20);
    steer = 12;
    auto entry = machine->GetTransmitStatusEntry();
    entry(true, false);
    ASSERT_TRUE(WaitUntil([&] { return log.Count("Vexa registers ok") == 1; }));
    // The hold-off clears the transmit flag: the same status is news again.
    ASSERT_TRUE(WaitUntil([&] {
        entry(true, false);
        Drain(machine.get());
        return Count("getvexareg 0 0") >= 2;
    }));
    head.SetScript([](const QByteArray& c) -> QByteArray {
        if (c == "getvexareg 0 0") return "ERR no such board\r\n";
        return ScriptedHead::Echo(c);
    });
    log.Clear();
    ASSERT_TRUE(WaitUntil([&] {
        entry(true, false);
        Drain(machine.get());
        return log.Has("Check Vexa registers");
    }));
    Drain(machine.get());
    EXPECT_FALSE(log.Has("Vexa registers ok"));  // no register in the reply: the check ends quietly
    EXPECT_FALSE(log.Has("Reprogram"));
}

}  // namespace
