// The live machine's commands against a scripted head: the words kestro does not answer, and
// wrong and missing replies, which store nothing the head did not report and are reported.

#include "Engine/LinkPeers.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarStateManager.h"
#include "machines/SonarDataMachine.h"
#include "model/ISonarSetup.h"
#include "services/SettingsStore.h"

#include <QMetaObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>
#include <memory>

namespace {

// Runs a SonarDataMachine against a head on the loopback address and checks three things after
// each change: the commands sent, the values stored and the errors raised. The fixture connects
// once in SetUp; a test may then replace the head's replies for one command word with Answer, and
// wraps each machine call in Sends, which flushes both threads and returns only the commands that
// call caused. The script reads the table of answers under a mutex, while the lists of commands
// and errors are filled on the test thread as its events are processed. The back-off test builds
// its own head and machine, because the fixture's SetUp insists on a working connection.
std::shared_ptr<SonarInfo> ScriptedSonar() {
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    return head;
}

// A setter and its query share one key: "set_focus 12\r\n" and "set_focus" both give "set_focus".
// Empty input gives an empty word.
QByteArray CommandWord(const QByteArray& command) { return command.trimmed().split(' ').value(0); }

class ScriptedMachine : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        // The expected versions agree with ScriptedSonar: 5.5.93 equals its FwDsp, and 7141-master
        // is the start of its FwFpga. They are written and synced before the machine is created.
        SettingsPtr factory = OpenSonarKindFactorySettings(ScriptedSonar()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        head = std::make_unique<ScriptedHead>("Welcome to the scripted head 5.5.93\r\n");
        head->SetScript([this](const QByteArray& command) {
            const QByteArray word = CommandWord(command);
            std::function<QByteArray(const QByteArray&)> special;
            {
                // The handler is copied under the lock and called after its release, so one that
                // calls Answer itself does not deadlock, and replacing an entry cannot destroy a
                // handler that is running.
                std::lock_guard<std::mutex> lock(mutex);
                auto it = answers.find(word);
                if (it != answers.end()) special = it->second;
            }
            // An empty function counts as no override, so Answer(word, nullptr) brings the plain
            // echo back.
            return special ? special(command) : ScriptedHead::Echo(command.trimmed());
        });
        ASSERT_TRUE(head->Listen());
        SonarDataMachine::Parameters p;
        // Short retry waits let a dropped link come back well within the 20 s that the tests allow
        // for it.
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        p.link.link.initialReplyWaitSecs = 2.0;
        p.link.link.minReplyWaitSecs = 0.3;
        machine = std::make_shared<SonarDataMachine>(ScriptedSonar(), nullptr, p);
        // The signals are connected before ConnectToHost so that none is missed. With context as
        // the receiver, the lambdas run on the test thread while it processes events, so sent,
        // errors and connected need no lock.
        QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
        QObject::connect(machine.get(), &DataMachine::Error, &context, [this](QString e) { errors << e; });
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000)) << sent.join(", ").toStdString();
        // Signals still queued when the connection is reported are taken in here, before a test
        // changes anything.
        Flush();
    }
    // Also runs when an ASSERT in SetUp failed, possibly before the machine existed, hence the
    // check. The machine goes before the head it talks to, and the head goes while the mutex and
    // answers used by its script still exist.
    void TearDown() override {
        if (machine) machine->Cleanup();
        machine.reset();
        head.reset();
    }
    // Applies to every later command with this word, with or without arguments. The handler gets
    // the whole command, so it can tell a setter from a query.
    void Answer(const QByteArray& word, std::function<QByteArray(const QByteArray&)> answer) {
        std::lock_guard<std::mutex> lock(mutex);
        answers[word] = std::move(answer);
    }
    // The empty blocking call returns once the machine's thread has worked through what was queued
    // before it; processEvents then delivers the signals waiting for context. It must not be
    // called on the machine's own thread, where the blocking call would deadlock.
    void Flush() {
        QMetaObject::invokeMethod(machine.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The first Flush keeps late signals of earlier work out of the result. sent keeps growing and
    // is cut at from: with 12 commands recorded before and two sent by fn, mid(12) returns those
    // two. errors is cleared instead, so after the call it holds only what this fn caused.
    QStringList Sends(const std::function<void(SonarDataMachine*)>& fn) {
        Flush();
        errors.clear();
        const int from = sent.size();
        fn(machine.get());
        Flush();
        return sent.mid(from);
    }
    SonarStateManager* State() const { return machine->GetSonarStateManager(); }
    // Gives a reference, so a test that needs the earlier value copies it first, as those with mix
    // and tp do.
    const SonarSetupData& Setup() const { return State()->GetSonarSetup()->GetSetupData(); }

    // Guards answers only.
    std::mutex mutex;
    std::map<QByteArray, std::function<QByteArray(const QByteArray&)>> answers;
    std::unique_ptr<ScriptedHead> head;
    QObject context;
    std::shared_ptr<SonarDataMachine> machine;
    QStringList sent;
    QStringList errors;
    // Counts connections rather than flagging one, so that a renewed link can be told from the
    // first: it brings the count to 2.
    int connected = 0;
};

TEST_F(ScriptedMachine, TwoBandPulsesAndTheSingleBandReturn) {
    MsbSettings msb;
    msb.set1 = {300.0f, 60.0f, 10, 300.0f};
    msb.set2 = {500.0f, 90.0f, 12, 250.0f};
    QStringList lines = Sends([msb](SonarDataMachine* m) { m->ChangeMsbSettings(msb); });
    EXPECT_EQ(lines, QStringList({"set_msb1 300 60 10 300", "set_msb2 500 90 12 250"}));
    EXPECT_TRUE(State()->GetMsbSettings() == msb);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // Sweep 0 leaves the two-band mode: the second band goes off, then the single-band pulse
    // is sent again although it did not change.
    MsbSettings single = msb;
    single.set2.sweep_time = 0.0f;
    lines = Sends([single](SonarDataMachine* m) { m->ChangeMsbSettings(single); });
    // An ASSERT, since the three lines are indexed below. The count also shows that the unchanged
    // first band is not sent again.
    ASSERT_EQ(lines.size(), 3) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines[0], "set_msb2 500 90 12 0");
    EXPECT_TRUE(lines[1].startsWith("set_mf_decimation "));
    EXPECT_TRUE(lines[2].startsWith("set_tx ")) << lines[2].toStdString();
    EXPECT_EQ(State()->GetMsbSettings().set2.sweep_time, 0.0f);
}

TEST_F(ScriptedMachine, WordsKestroDoesNotAnswerAreSentAndStored) {
    QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeVga(1.5, 2.5); });
    EXPECT_EQ(lines, QStringList({"set_vga 1.5 2.5"}));
    // The unary plus makes a temporary copy, so EXPECT_EQ binds its reference parameters to that
    // and not to the field itself.
    EXPECT_EQ(+Setup().vga_ramp, 1.5);
    EXPECT_EQ(+Setup().vga_second, 2.5);
    lines = Sends([](SonarDataMachine* m) { m->SetAutoGatePreset(3); });
    EXPECT_EQ(lines, QStringList({"set_autogate_preset 3"}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();
}

TEST_F(ScriptedMachine, AReplyThatDoesNotConfirmStoresWhatTheHeadReports) {
    const float before = Setup().focus;
    // The setter's reply is wrong; the query tells the head's own value.
    Answer("set_focus", [](const QByteArray& c) -> QByteArray {
        return c.contains(' ') ? QByteArray("set_focus what\r\n") : QByteArray("set_focus 7.25\r\n");
    });
    QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeFocusDistance(12.0); });
    // The bare word is the query that follows the unconfirmed setter.
    EXPECT_EQ(lines, QStringList({"set_focus 12", "set_focus"}));
    // The stored value is the 7.25 from the query, not the 12 that was asked for. 7.25 has an
    // exact float form, so plain equality holds.
    EXPECT_EQ(+Setup().focus, 7.25f);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("set_focus")) << errors[0].toStdString();
    (void)before;

    // Neither the setter nor the query answers correctly: nothing is stored.
    const int mix = Setup().amp_phase;
    Answer("set_mix", [](const QByteArray&) -> QByteArray { return "Incorrect reply\r\n"; });
    // An offset from the stored value makes sure that the request differs from it, whatever the
    // setup starts with.
    lines = Sends([mix](SonarDataMachine* m) { m->SetBathyAmpPhase(mix + 5); });
    EXPECT_EQ(lines, QStringList({QStringLiteral("set_mix %1").arg(mix + 5), "set_mix"}));
    EXPECT_EQ(+Setup().amp_phase, mix);
    // Sends cleared the error of the focus change, so this one belongs to set_mix: two bad
    // replies, to setter and query, give a single error.
    EXPECT_EQ(errors.size(), 1);
}

TEST_F(ScriptedMachine, AMissingReplyStoresNothing) {
    const int tp = Setup().test_point;
    Answer("set_tp", [](const QByteArray&) -> QByteArray { return {}; });
    const QStringList lines = Sends([tp](SonarDataMachine* m) { m->ChangeTestPoint(tp + 3); });
    // value(0) gives an empty string if nothing was sent, so the check fails without reading out
    // of range. Only the first command is fixed here.
    EXPECT_EQ(lines.value(0), QStringLiteral("set_tp %1").arg(tp + 3));
    EXPECT_EQ(+Setup().test_point, tp);
    // No answer is no refusal: nothing is told, the change is kept.
    EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

    // The link goes on: renewed, since the reply never comes; the renewal carries the kept change,
    // and the next command is confirmed and stored.
    Answer("set_tp", nullptr);
    ASSERT_TRUE(WaitUntil([&] { return connected >= 2; }, 20000));
    Flush();
    EXPECT_EQ(+Setup().test_point, tp + 3);
    Sends([](SonarDataMachine* m) { m->ChangeVexaBeamNumber(3); });
    EXPECT_EQ(State()->GetTxBeamNumber(), 3);
}

TEST_F(ScriptedMachine, UnconfirmedSoundVelocityKeepsTheStoredOne) {
    // Confirmed by the echo, this puts a known value in the state for the rejected change to leave
    // untouched.
    Sends([](SonarDataMachine* m) { m->ChangeSoundVelocity(1490.0f); });
    ASSERT_EQ(State()->GetSoundVelocity(), 1490.0f);
    Answer("sound_velocity", [](const QByteArray&) -> QByteArray { return "error\r\n"; });
    // -1 is the value the state holds while the sound velocity is automatic, so storing it
    // unconfirmed would lose the 1490.
    Sends([](SonarDataMachine* m) { m->ChangeSoundVelocity(-1.0f); });
    EXPECT_EQ(State()->GetSoundVelocity(), 1490.0f);
    EXPECT_EQ(errors.size(), 1);
}

}  // namespace

namespace {

TEST_F(ScriptedMachine, ManualSoundVelocityWithoutAPlausibleMeasurementIs1500) {
    std::vector<float> announced;
    QObject::connect(machine.get(), &SonarDataMachine::LastSoundVelocitySet, &context,
                     [&](float v) { announced.push_back(v); });
    // The test supplies no measurement beforehand, so leaving automatic mode has to fall back on
    // the fixed value, which is sent, announced once and stored.
    const QStringList lines = Sends([](SonarDataMachine* m) { m->ChangeAutoSoundVelocity(false); });
    EXPECT_EQ(lines, QStringList({"sound_velocity 1500"}));
    EXPECT_EQ(announced, std::vector<float>({1500.0f}));
    EXPECT_EQ(State()->GetSoundVelocity(), 1500.0f);
    Sends([](SonarDataMachine* m) { m->ChangeAutoSoundVelocity(true); });
    EXPECT_EQ(State()->GetSoundVelocity(), -1.0f);
}

TEST_F(ScriptedMachine, SideScanDisplayInStreamingModeTwoEndsInModeThree) {
    // Sets both values explicitly, so the test does not depend on the mode and display setting
    // left by the connection.
    Sends([](SonarDataMachine* m) {
        m->SetDisplaySideScan(false);
        m->SetStreamingMode(StreamingMode(2));
    });
    ASSERT_EQ(State()->GetStreamingMode(), 2);
    Sends([](SonarDataMachine* m) { m->SetDisplaySideScan(true); });
    EXPECT_EQ(State()->GetStreamingMode(), 3);
    EXPECT_TRUE(State()->GetDisplaySideScan());
    // Mode 4 is refused while the sidescan is displayed.
    Sends([](SonarDataMachine* m) { m->SetStreamingMode(StreamingMode(4)); });
    EXPECT_EQ(State()->GetStreamingMode(), 3);
}

}  // namespace

namespace {

// A head that takes the control connection but cuts every reply midway, or answers nothing: the
// machine never reports it connected, the link drops and retries it with longer and longer waits,
// and once the head answers properly the machine connects.
TEST(FaultyHead, IsNotReportedConnectedAndRetriesBackOff) {
    REQUIRE_PRIVATE_NETWORK();
    // The two faults differ in kind: "cut" sends the first half of the echo, so 10 bytes become 5
    // and the end of the line is lost, while "silent" sends no bytes.
    struct Case {
        const char* name;
        ScriptedHead::Script script;
    } cases[] = {
        {"cut", [](const QByteArray& c) {
             const QByteArray whole = ScriptedHead::Echo(c.trimmed());
             return whole.left(whole.size() / 2);
         }},
        {"silent", [](const QByteArray&) { return QByteArray(); }},
    };
    for (const Case& k : cases) {
        SettingsPtr factory = OpenSonarKindFactorySettings(ScriptedSonar()->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        // Declared before the machine and therefore destroyed after it. Each case gets a new head
        // and machine, so the rejection count starts afresh.
        ScriptedHead head("Welcome to the scripted head 5.5.93\r\n");
        head.SetScript(k.script);
        ASSERT_TRUE(head.Listen());
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 20;
        p.link.retryMs = 100;
        // The cap lies well above the 160 ms expected below, so it does not hide the doubling.
        p.link.maxRetryMs = 1000;
        p.link.link.initialReplyWaitSecs = 0.2;
        p.link.link.minReplyWaitSecs = 0.1;
        p.link.link.lateReplyLimitSecs = 0.3;
        auto machine = std::make_shared<SonarDataMachine>(ScriptedSonar(), nullptr, p);
        QObject context;
        int connected = 0;
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [&](std::shared_ptr<SonarDataMachine>) { ++connected; });
        // The link's state, read on the machine's thread.
        const auto onMachine = [&](auto read) {
            decltype(read()) value{};
            QMetaObject::invokeMethod(machine.get(), [&] { value = read(); }, Qt::BlockingQueuedConnection);
            return value;
        };
        SonarCommunication* link = machine->GetSonarCommunication();
        machine->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return onMachine([&] { return link->RejectedConnections(); }) >= 3; }, 20000))
            << k.name;
        EXPECT_EQ(connected, 0) << k.name;
        EXPECT_FALSE(machine->IsConnected()) << k.name;
        // Three rejections in a row: the next attempt waits 20 ms doubled three times.
        EXPECT_GE(onMachine([&] { return link->RetryDelayMs(); }), 160) << k.name;
        EXPECT_GE(head.Accepted(2209), 3) << k.name;
        // Each attempt stopped after the first command without a valid reply.
        for (const QByteArray& c : head.Commands()) EXPECT_FALSE(c.startsWith("set_tx ")) << k.name;

        // The script changes while the machine is still retrying. ConnectToHost is not called
        // again, so the connection has to come from the link's own next attempt.
        head.SetScript([](const QByteArray& c) { return ScriptedHead::Echo(c.trimmed()); });
        ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000)) << k.name;
        // A successful connection clears the count of rejections in a row.
        EXPECT_EQ(onMachine([&] { return link->RejectedConnections(); }), 0) << k.name;
        machine->Cleanup();
    }
}

}  // namespace
