// The live machine against a scripted head that stalls, answers values no head of the model has,
// or goes away: what is told, what is stored and what is sent on.

#include "Engine/LinkPeers.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "machines/SonarDataMachine.h"
#include "model/ISonarSetup.h"
#include "services/SettingsStore.h"

#include <QMetaObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace {

std::shared_ptr<SonarInfo> Head() {
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    return head;
}

QByteArray Word(const QByteArray& command) { return command.trimmed().split(' ').value(0); }

class MachineLink : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PRIVATE_NETWORK(); }
    void Start(double replyWaitSecs) {
        SettingsPtr factory = OpenSonarKindFactorySettings(Head()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        head = std::make_unique<ScriptedHead>();
        head->SetScript([this](const QByteArray& command) {
            std::function<QByteArray(const QByteArray&)> special;
            {
                std::lock_guard<std::mutex> lock(mutex);
                auto it = answers.find(Word(command));
                if (it != answers.end()) special = it->second;
            }
            return special ? special(command) : ScriptedHead::Echo(command.trimmed());
        });
        ASSERT_TRUE(head->Listen());
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        p.link.link.initialReplyWaitSecs = replyWaitSecs;
        p.link.link.minReplyWaitSecs = replyWaitSecs;
        machine = std::make_shared<SonarDataMachine>(Head(), nullptr, p);
        QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
        QObject::connect(machine.get(), &SonarDataMachine::ChangeNotTaken, &context,
                         [this](QString text) { notices << text; });
        QObject::connect(machine.get(), &SonarDataMachine::RecordingFailed, &context,
                         [this](QString text) { failures << text; });
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000)) << sent.join(", ").toStdString();
        Flush();
    }
    void TearDown() override {
        if (machine) machine->Cleanup();
        machine.reset();
        head.reset();
    }
    void Answer(const QByteArray& word, std::function<QByteArray(const QByteArray&)> answer) {
        std::lock_guard<std::mutex> lock(mutex);
        answers[word] = std::move(answer);
    }
    void Flush() {
        QMetaObject::invokeMethod(machine.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    QStringList Sends(const std::function<void(SonarDataMachine*)>& fn) {
        Flush();
        notices.clear();
        const int from = sent.size();
        fn(machine.get());
        Flush();
        return sent.mid(from);
    }
    SonarStateManager* State() const { return machine->GetSonarStateManager(); }
    // Range gates (the notices then name ranges), sent while the head echoes.
    void ChangeGateModeTo(int mode) {
        Answer("range", nullptr);
        Sends([mode](SonarDataMachine* m) { m->ChangeGateMode(mode); });
    }
    const SonarSetupData& Setup() const { return State()->GetSonarSetup()->GetSetupData(); }
    TxPulseSettings TxAt(double frequency) const {
        TxPulseSettings tx = State()->GetTxSettings();
        tx.frequency = tx.requested_frequency = frequency;
        return tx;
    }

    std::mutex mutex;
    std::map<QByteArray, std::function<QByteArray(const QByteArray&)>> answers;
    std::unique_ptr<ScriptedHead> head;
    QObject context;
    std::shared_ptr<SonarDataMachine> machine;
    QStringList sent;
    QStringList notices;
    QStringList failures;
    int connected = 0;
};

const auto kSilent = [](const QByteArray&) { return QByteArray(); };

// The decimation before the pulse goes unanswered (a head that stopped): the pulse is not written
// behind it and not told "not taken" (no answer is no refusal); the renewal of the link, once the
// reply does not come, carries it with one notice, and the head then takes it.
TEST_F(MachineLink, APulseBehindAnOwedReplyIsNotSentButCarriedByTheRenewal) {
    Start(0.3);
    QStringList renewed;
    QObject::connect(machine.get(), &SonarDataMachine::LinkRenewed, &context, [&renewed](QString t) { renewed << t; });
    const int held = Setup().frequency;
    const double requested = State()->GetRequestedFrequency();
    ASSERT_NE(held, 550);
    Answer("set_mf_decimation", kSilent);
    head->ClearCommands();
    Sends([this](SonarDataMachine* m) { m->ChangeTxSettings(TxAt(550)); });
    for (const QByteArray& c : head->Commands()) EXPECT_FALSE(c.contains("set_tx")) << c.toStdString();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    EXPECT_EQ(Setup().frequency, held);
    EXPECT_EQ(State()->GetRequestedFrequency(), requested);

    // The head answers again once the link is renewed: the kept change goes out and is taken.
    Answer("set_mf_decimation", nullptr);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 2; }, 20000));
    ASSERT_TRUE(WaitUntil([&] {
        Flush();
        return Setup().frequency == 550;
    }, 10000));
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    ASSERT_EQ(renewed.size(), 1);
    EXPECT_TRUE(renewed[0].contains("Tx pulse")) << renewed[0].toStdString();
}

// A head reporting nan or values beyond the model: nothing of it is stored, shown or sent back.
TEST_F(MachineLink, ReportedValuesOutsideTheModelAreNeitherStoredNorSent) {
    Start(0.3);
    const int held = Setup().frequency;
    Answer("set_tx", [](const QByteArray&) -> QByteArray { return "set_tx 3e9 4 2147483647 500 1\r\n"; });
    Sends([this](SonarDataMachine* m) { m->ChangeTxSettings(TxAt(550)); });
    EXPECT_EQ(Setup().frequency, held);
    EXPECT_EQ(notices, QStringList({QStringLiteral("Frequency: 550 kHz not taken, the head holds %1 kHz (the head "
                                                   "reports 3e9 kHz, outside the model's limits)")
                                        .arg(held)}));

    const double stop = State()->GetStopRange();
    Answer("range", [](const QByteArray&) -> QByteArray { return "range nan nan nan nan\r\n"; });
    Sends([](SonarDataMachine* m) { m->ChangeDirection(0.0); });
    EXPECT_EQ(State()->GetStopRange(), stop);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].startsWith("Range: ")) << notices[0].toStdString();

    // What is sent next carries the held values, never the reported ones.
    Answer("set_tx", nullptr);
    Answer("range", nullptr);
    const QStringList lines = Sends([this](SonarDataMachine* m) {
        m->ChangeDirection(0.0);
        m->ChangeTxSettings(TxAt(700));
    });
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines)
        for (const char* bad : {"nan", "inf", "-2.14748e+09", "2147483647", "3e+09"})
            EXPECT_FALSE(l.contains(QLatin1String(bad))) << l.toStdString();
    EXPECT_EQ(Setup().frequency, 700);
}

// A head reporting a direction or a range no head of the model holds: the value is not stored,
// no command is built from it, and the setting is told once with the value reported.
TEST_F(MachineLink, ADirectionOrRangeBeyondTheModelIsKeptOutOfWhatIsSent) {
    Start(0.3);
    const double direction = State()->GetDirection();
    Answer("direction", [](const QByteArray&) -> QByteArray { return "direction 1e30 # in degrees\r\n"; });
    QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeOpeningAngle(150.0); });
    EXPECT_EQ(State()->GetDirection(), direction);
    EXPECT_TRUE(lines.contains("opening_angle 150")) << lines.join(", ").toStdString();
    for (const QString& l : lines) {
        EXPECT_NE(l, "opening_angle 0");
        EXPECT_FALSE(l.contains("e+30")) << l.toStdString();
    }
    ASSERT_EQ(notices.size(), 1) << notices.join(" | ").toStdString();
    EXPECT_TRUE(notices[0].startsWith("Direction: ")) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains("the head reports 1e30°, outside the model's limits")) << notices[0].toStdString();
    // Reported again: not told again as beyond the limits.
    Sends([](SonarDataMachine* m) { m->ChangeOpeningAngle(140.0); });
    for (const QString& n : notices) EXPECT_FALSE(n.contains("1e30")) << n.toStdString();

    // A range read by the poll: a plausible one is taken, one beyond the model kept out, told once
    // on its own, and not sent back.
    Answer("direction", nullptr);
    const auto poll = [this](const QByteArray& range, int times) {
        Answer("range", [range](const QByteArray& c) -> QByteArray {
            return c.trimmed() == "range" ? range : ScriptedHead::Echo(c.trimmed());
        });
        for (int i = 0; i < times; ++i)
            QMetaObject::invokeMethod(machine.get(), "_PollSonarSetup", Qt::BlockingQueuedConnection);
        Flush();
    };
    ChangeGateModeTo(0);
    poll("range 2 60 # in meter\r\n", 1);
    ASSERT_EQ(State()->GetStopRange(), 60.0);
    notices.clear();
    poll("range 1e9 1e9 # in meter\r\n", 2);
    EXPECT_EQ(State()->GetStartRange(), 2.0);
    EXPECT_EQ(State()->GetStopRange(), 60.0);
    EXPECT_EQ(notices.filter("Range"), QStringList({"Range: the head reports 1e9 m, outside the model's limits; the "
                                                    "value held before is kept"}));
    lines = Sends([](SonarDataMachine* m) { m->ChangeDirection(0.0); });
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& l : lines) EXPECT_FALSE(l.contains("e+09")) << l.toStdString();
}

// A head whose pulse lies beyond the model at the connection still answers: it is connected,
// the pulse held is kept and the frequency reported is told.
TEST_F(MachineLink, AHeadReportingAPulseBeyondTheModelIsConnectedAndTold) {
    Answer("set_tx", [](const QByteArray&) -> QByteArray { return "set_tx 80.00 0.00 0 10.0 0 # f0 in kHz\r\n"; });
    Start(0.3);
    EXPECT_NE(Setup().frequency, 80);
    ASSERT_TRUE(WaitUntil([&] { return !notices.filter("80.00 kHz").isEmpty(); }, 5000))
        << notices.join(" | ").toStdString() << " / " << sent.filter("set_tx").join(", ").toStdString();
    EXPECT_TRUE(notices.contains("Frequency: the head reports 80.00 kHz, outside the model's limits; the value held "
                                 "before is kept"))
        << notices.join(" | ").toStdString();
}

// A change the head does not take is told under the setting the user changed, with the value
// asked and the value held in the user's units; a range as the user set it, without padding.
TEST_F(MachineLink, ANoticeNamesTheChangedSettingInTheUsersUnits) {
    Start(0.3);
    const SonarSetupData held = Setup();
    Answer("set_tx", [](const QByteArray&) -> QByteArray { return "set_tx 3e9 4 2147483647 500 1\r\n"; });
    TxPulseSettings tx = State()->GetTxSettings();
    tx.amplitude = held.pulse_amplitude == 5 ? 6 : 5;
    Sends([&](SonarDataMachine* m) { m->ChangeTxSettings(tx); });
    EXPECT_EQ(notices, QStringList({QStringLiteral("Pulse amplitude: %1 not taken, the head holds %2 (the head reports "
                                                   "3e9 kHz, outside the model's limits)")
                                        .arg(tx.amplitude)
                                        .arg(held.pulse_amplitude)}));
    EXPECT_EQ(Setup().pulse_amplitude, held.pulse_amplitude);
    Answer("set_tx", nullptr);

    // A tilt not taken: told once under the tilt, with the value asked and the one held.
    const QString tilt = QString::number(State()->GetSonarSetup()->GetTiltAngle(), 'g', 6);
    Answer("set_gate_tilt", [](const QByteArray&) -> QByteArray { return "set_gate_tilt 95 # in degrees\r\n"; });
    Sends([](SonarDataMachine* m) { m->SetGateTilt(25.0); });
    EXPECT_EQ(notices, QStringList({QStringLiteral("Sonar tilt: 25° not taken, the head holds %1° (the head reports "
                                                   "95°, outside the model's limits)")
                                        .arg(tilt)}));
    EXPECT_EQ(QString::number(State()->GetSonarSetup()->GetTiltAngle(), 'g', 6), tilt);
    Answer("set_gate_tilt", nullptr);

    struct Row {
        const char* name;
        bool imperial;
        QString expected;
    };
    ChangeGateModeTo(0);
    const double stop = State()->GetStopRange();
    machine->SetPadding(20.0);
    Answer("range", [](const QByteArray&) -> QByteArray { return "range 1.0 1e9 1.0 1e9\r\n"; });
    for (const Row& row :
         {Row{"metres", false, QStringLiteral("Lower gate: 80 m not taken, the head holds %1 m")},
          Row{"feet", true, QStringLiteral("Lower gate: 262.467 ft not taken, the head holds %1 ft")}}) {
        machine->ChangeUnitSystem(row.imperial ? UnitSystem::Imperial : UnitSystem::Metric);
        Sends([](SonarDataMachine* m) { m->ChangeLowerFilter(80.0); });
        const QString held = QString::number(row.imperial ? stop / 0.3048 : stop, 'g', 6);
        ASSERT_EQ(notices.size(), 1) << row.name;
        EXPECT_TRUE(notices[0].startsWith(row.expected.arg(held))) << row.name << ": " << notices[0].toStdString();
        EXPECT_EQ(State()->GetStopRange(), stop) << row.name;
    }
}

// A recording asked for while the head is down is refused and told, naming the head.
TEST_F(MachineLink, StartRecordingWhileTheHeadIsDownIsRefusedAndTold) {
    Start(0.3);
    head->Close();
    ASSERT_TRUE(WaitUntil([&] { return !machine->IsConnected(); }));
    machine->StartRecording(RecordingInfo());
    ASSERT_TRUE(WaitUntil([&] { return !failures.isEmpty(); }));
    EXPECT_EQ(failures, QStringList({"Recording not started: the head 127.0.0.1 is not connected"}));
}

// A stop does not wait behind a reply a silent head owes: the machine thread is free again long
// before the reply wait would end.
TEST_F(MachineLink, AStopDoesNotWaitBehindASilentHead) {
    Start(600.0);  // a wait that outlasts the test's own limit
    const int tp = Setup().test_point;
    Answer("set_tp", kSilent);
    machine->ChangeTestPoint(5);
    // The command is under way when the stop comes.
    ASSERT_TRUE(WaitUntil([&] { return head->Commands().contains("set_tp 5"); }));
    std::atomic<bool> ran{false};
    machine->StopRecording();
    QMetaObject::invokeMethod(machine.get(), [&ran] { ran.store(true); }, Qt::QueuedConnection);
    EXPECT_TRUE(WaitUntil([&] { return ran.load(); }, 10000));
    // The owed reply is no refusal: nothing is told, the change is kept for the head's answer.
    Flush();
    EXPECT_TRUE(notices.isEmpty()) << notices.join(" | ").toStdString();
    size_t kept = 0;
    QMetaObject::invokeMethod(machine.get(), [&] { kept = machine->KeptChangeCount(); }, Qt::BlockingQueuedConnection);
    EXPECT_EQ(kept, 1u);
    EXPECT_EQ(Setup().test_point, tp);
}

}  // namespace
