// The live machine's text commands: the remote words served over the command service (an nc
// session on loopback, the help text byte for byte), and the raw terminal commands whose
// replies are recorded in the head state only through the reply table.

#include "PairFixture.h"

#include "Engine/CommandService.h"
#include "Engine/SonarStateManager.h"
#include "model/ISonarSetup.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QProcess>

namespace {

// One nc session on the command port: the lines written, then the whole output until the
// service closes the connection ("exit").
QByteArray NcSession(int port, const QByteArray& lines) {
    QProcess nc;
    nc.start("nc", {"127.0.0.1", QString::number(port)});
    if (!nc.waitForStarted()) return {};
    nc.write(lines + "exit\n");
    nc.closeWriteChannel();
    QByteArray out;
    WaitUntil([&] {
        out += nc.readAllStandardOutput();
        return nc.state() == QProcess::NotRunning;
    });
    out += nc.readAllStandardOutput();
    if (out.isEmpty()) ADD_FAILURE() << "nc: " << nc.exitCode() << " " << nc.readAllStandardError().toStdString();
    return out;
}

class RemoteCommands : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);  // the live graph: motion and leakage detection
        machine = std::make_shared<SonarDataMachine>(HeadAt("127.0.0.1"), nullptr);
    }
    void TearDown() override {
        if (machine) machine->Cleanup();
    }
    int StartService() {
        machine->StartCommandService(true);
        SonarStateManager* state = machine->GetSonarStateManager();
        EXPECT_TRUE(WaitUntil([&] { return state->GetCommandServiceParams().listening; }));
        return state->GetCommandServiceParams().command_port;
    }
    std::shared_ptr<SonarDataMachine> machine;
};

TEST_F(RemoteCommands, NcSessionTunesDetectionAndGetsTheHelpTextByteForByte) {
    const int port = StartService();
    QFile golden(QStringLiteral(PAIR_TEST_DATA "/remote_help.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray help = golden.readAll();

    const QByteArray out = NcSession(port,
                                     "help\r\n"
                                     "md_window 150 # c\r\n"
                                     "md_window\r\n"
                                     "MD_ENABLE\r\n"
                                     "mdl_enable 0.5\r\n"
                                     "md_model x\r\n");
    const QByteArray expected = CommandService::Banner().toLocal8Bit() + help + "\r\n" +
                                "md_window 150 #\r\n"
                                "md_window 150 #\r\n"
                                "Unknown command: MD_ENABLE\r\n"
                                "mdl_enable 1 #\r\n"
                                "md_model 4 #\r\n";
    EXPECT_EQ(out, expected);
    SonarStateManager* state = machine->GetSonarStateManager();
    Drain(machine.get());
    EXPECT_EQ(state->GetMotionDetectionParameters().background.num_frames, 150);
    EXPECT_TRUE(state->IsLeakageDetectionEnabled());
    // Leakage detection needs motion detection, so it came on as well.
    EXPECT_TRUE(state->GetMotionDetectionParameters().enable_md);
}

// A client on the command port sends values outside the help's bounds: nothing changes, and each
// answer gives the value kept; the values within the bounds are taken.
TEST_F(RemoteCommands, ValuesOutsideTheHelpsBoundsKeepTheHeldValue) {
    const int port = StartService();
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"md_model 1000000", "md_model 4 #"},         {"md_model 3.5", "md_model 4 #"},
        {"md_model 2", "md_model 4 #"},               {"md_model 5", "md_model 5 #"},
        {"md_priorback nan", "md_priorback 0.6 #"},   {"md_priorback 1.5", "md_priorback 0.6 #"},
        {"md_priorback 0.99", "md_priorback 0.99 #"}, {"md_window -5", "md_window 100 #"},
        {"md_window 201", "md_window 100 #"},         {"md_window 200", "md_window 200 #"},
        {"md_updateback inf", "md_updateback 0.01 #"}, {"md_updateback 0", "md_updateback 0.01 #"},
        {"md_enable nan", "md_enable 0 #"},           {"mdl_heat_threshold -inf", "mdl_heat_threshold 50 #"},
        {"md_set_pitch 5 nan", "md_set_pitch -90 -20 -10 0 10 20 90 #"},
    };
    QByteArray lines, expected = CommandService::Banner().toLocal8Bit();
    for (const auto& c : cases) {
        lines += QByteArray(c.line) + "\r\n";
        expected += QByteArray(c.reply) + "\r\n";
    }
    LogCapture log("SonarDataMachine");
    EXPECT_EQ(NcSession(port, lines).toStdString(), expected.toStdString());
    Drain(machine.get());
    const auto& background = machine->GetSonarStateManager()->GetMotionDetectionParameters().background;
    EXPECT_EQ(background.max_num_mixtures, 5);
    EXPECT_EQ(background.num_frames, 200);
    EXPECT_DOUBLE_EQ(background.priorback, 0.99);
    EXPECT_DOUBLE_EQ(background.updateback, 0.01);
    EXPECT_TRUE(log.Has("Remote command md_model: value 1000000 out of range; nothing changed"));
}

TEST_F(RemoteCommands, WordsOfTheTableReplyWithTheValueReadBack) {
    struct Case {
        const char* line;
        const char* reply;
    };
    // One machine, in order: each line sees the state the ones before it left.
    const Case cases[] = {
        {"md_enable", "md_enable 0 #"},
        {"mdl_reset", "No Detection running"},
        {"md_enable 1", "md_enable 1 #"},
        {"md_priorback 0.25", "md_priorback 0.25 #"},
        {"md_updateback", "md_updateback 0.01 #"},
        {"md_get_backgourn_alg_type", "0"},
        {"mdl_kernel 5", "mdl_kernel 5 #"},
        {"mdl_heat_threshold 12.5", "mdl_heat_threshold 12.5 #"},
        {"mdl_area_threshold", "mdl_area_threshold 10 #"},
        {"mdl_heating_factor 2", "mdl_heating_factor 2 #"},
        {"mdl_cooling_factor 0.5", "mdl_cooling_factor 0.5 #"},
        {"mdl_send_message 0", "mdl_send_message 0 #"},
        {"mdl_reset", "Motion detection restarted: SUCCESS"},
        {"mdl_enable 1", "mdl_enable 1 #"},
        {"mdl_reset", "Leakage detection restarted: SUCCESS"},
        {"md_set_pitch -10 10", "md_set_pitch -10 10 #"},
        {"md_set_pitch", "md_set_pitch -10 10 #"},
        {"purge_modem_buffers", ""},
        {"md_window 1e12", "md_window 100 #"},  // no count that large: nothing changes
        {"", "Unknown command: "},
    };
    for (const Case& c : cases) {
        QString reply;
        QMetaObject::invokeMethod(
            machine.get(), [&] { reply = machine->ExecuteCommand(QString::fromLatin1(c.line)); },
            Qt::BlockingQueuedConnection);
        EXPECT_EQ(reply.toStdString(), c.reply) << c.line;
    }
}

class TerminalCommands : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
        ASSERT_TRUE(head.Listen());
        head.SetScript([](const QByteArray& c) -> QByteArray {
            if (c == "set_rate") return "set_rate 5\r\n";
            if (c.startsWith("set_vga ")) return "set_vga 50.00000 # Ramp dB/100m\r\n";  // one value
            return ScriptedHead::Echo(c);
        });
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        machine = std::make_shared<SonarDataMachine>(HeadAt("127.0.0.1"), nullptr, p);
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] {
            return machine->GetSonarCommunication()->GetConnectionState() == SonarCommunication::Established;
        }));
        Drain(machine.get());
    }
    void TearDown() override {
        if (machine) machine->Cleanup();
    }
    // Sends a command through the terminal operation and waits until it has run (one at a
    // time: of a burst of one named command only the newest runs).
    void Send(const QString& command) {
        machine->SendCommand(command);
        Drain(machine.get());
    }
    ScriptedHead head;
    std::shared_ptr<SonarDataMachine> machine;
};

TEST_F(TerminalCommands, RepliesAreRecordedOnlyWhenWellFormedAndInTheTable) {
    LogCapture log("SonarDataMachine");
    SonarStateManager* state = machine->GetSonarStateManager();
    head.ClearCommands();

    Send(QStringLiteral("  total_range 40  "));
    EXPECT_EQ(state->GetTotalRange(), 40.0);
    EXPECT_FALSE(head.Commands().join('|').contains("total_range"));

    Send(QStringLiteral("set_gain 20"));
    EXPECT_EQ(state->GetGain(), 20);
    Send(QStringLiteral("set_range 2 80"));
    EXPECT_EQ(state->GetStartRange(), 2.0);
    EXPECT_EQ(state->GetStopRange(), 80.0);
    Send(QStringLiteral("set_trigger_mode 4"));
    EXPECT_EQ(state->GetTriggerMode(), 4);
    // A shorter reply confirms the values it carries; the others stay as sent.
    Send(QStringLiteral("set_vga 3 4"));
    EXPECT_EQ(+state->GetSonarSetup()->GetSetupData().vga_ramp, 50.0);
    EXPECT_EQ(+state->GetSonarSetup()->GetSetupData().vga_second, 4.0);

    const float rate = state->GetPingRate();
    Send(QStringLiteral("set_rate"));
    EXPECT_TRUE(log.Has("SonarDataMachine::SendCommand - Incorrect reply: set_rate 5"));
    EXPECT_EQ(state->GetPingRate(), rate);

    Send(QStringLiteral("set_tx_direction 5"));
    EXPECT_TRUE(head.Commands().contains("set_tx_direction 5"));
    EXPECT_TRUE(log.Has("SonarDataMachine::SendCommand: Unknown command set_tx_direction 5"));

    Send(QStringLiteral("   "));
    EXPECT_FALSE(head.Commands().contains(""));
}

}  // namespace
