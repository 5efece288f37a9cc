// The live machine against kestro: the firmware check, the active set-up in its order, the
// passive read-back and its poll, the reconnection with the interrupted recording, the head log
// over the control link, and the command service's address.

#include "LiveFixture.h"

#include "Engine/SonarStateManager.h"
#include "imaging/ImagePresenter.h"
#include "RecordedSession/RecordingInfo.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/SettingsStore.h"

#include <QMutex>
#include <QThread>

#include <vector>

namespace {

// Used both for the head the machine is told about and for starting kestro, so the two agree. It
// is also the first half of the settings name written in SetUp.
const QString kPartNumber = QStringLiteral("62810-1-b");

// The firmware versions come from the caller, so a test chooses whether the check passes. Part
// number and serial are fixed, which leads every test to the settings stored under
// "62810-1-b_1234".
std::shared_ptr<SonarInfo> KestroHead(const QString& dsp, const QString& fpga) {
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, kPartNumber);
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, dsp);
    head->SetValue(SonarInfo::FwFpga, fpga);
    return head;
}

// Takes the text before the first blank, or the whole command if it has none.
QString Word(const QString& command) { return command.section(QLatin1Char(' '), 0, 0); }

// A machine that reports a running recording at a link loss and keeps the recordings it starts.
class RecordingMachine : public SonarDataMachine {
public:
    using SonarDataMachine::SonarDataMachine;
    // Lets a test claim that a recording is running at the moment the link is lost, whatever the
    // base class would answer.
    bool _IsRecording() const override { return recording; }
    void StartRecording(RecordingInfo info) override {
        // Only a call on the machine's own thread is kept. The base gets the call from the test's
        // thread as well, and that request is counted once, when it arrives on the machine's
        // thread.
        if (QThread::currentThread() == thread()) {
            QMutexLocker lock(&mutex);
            started.push_back(info);
        }
        SonarDataMachine::StartRecording(info);
    }
    // Returns a copy made under the lock, so the test can index it while the machine may be adding
    // an entry.
    std::vector<RecordingInfo> Started() {
        QMutexLocker lock(&mutex);
        return started;
    }
    // Atomic because the test's thread sets it while the machine is running and may ask for it.
    std::atomic<bool> recording{false};
    QMutex mutex;
    std::vector<RecordingInfo> started;
};

// Prepares the stored settings and a running kestro for each test; the test then makes its machine
// with Make and watches it through sent, connected and statuses.
class LiveHead : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);  // the live graph
        // Only the model kind is asked of this head, so its versions can stay empty.
        const int kind = KestroHead({}, {})->GetModelKind();
        SettingsPtr factory = OpenSonarKindFactorySettings(kind, false);
        // What the firmware check compares with. A longer version that begins with the expected
        // text passes, such as "5.5.93-rc2" or "7141-master-1187-3f2c9e1", while "5.4.0" does not.
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        // The stored setup of the fixture: internal trigger (trigger mode 0).
        SettingsPtr sonar = OpenSonarSettings(QStringLiteral("62810-1-b_1234"), true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->sync();
        ASSERT_TRUE(kestro.Start(kPartNumber));
    }
    void TearDown() override {
        // Also runs after a skipped set-up or a test that made no machine, hence the check for
        // null.
        if (machine) machine->Cleanup();
        machine.reset();
        SetSonarBuilderFactory(nullptr);
    }
    template <class Machine = SonarDataMachine>
    std::shared_ptr<Machine> Make(const std::shared_ptr<SonarInfo>& head, SonarDataMachine::Parameters p = {}) {
        // Short retry times keep the reconnection test quick. They replace whatever the caller put
        // into these two fields.
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        auto m = std::make_shared<Machine>(head, nullptr, p);
        // The receiver lives in the test's thread, so signals raised on the machine's thread are
        // queued to it. The lists and the counter are therefore changed by one thread only, but
        // they grow only while the test handles events; a value read right after a command may be
        // behind.
        QObject::connect(m.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
        QObject::connect(m.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
        QObject::connect(m.get(), &SonarDataMachine::ConnectionStatusChanged, &context,
                         [this](std::shared_ptr<ConnectionStatus> s) { statuses.push_back(s); });
        // Kept as the base type, so TearDown can clean up whichever machine the test made.
        machine = m;
        return m;
    }
    // A test notes sent.size() before an action and passes it here to see only the commands that
    // came later.
    QStringList Words(int from = 0) const {
        QStringList words;
        for (int i = from; i < sent.size(); ++i) words << Word(sent[i]);
        return words;
    }

    KestroProcess kestro;
    QObject context;
    std::shared_ptr<SonarDataMachine> machine;
    QStringList sent;
    // Counts connection reports, so a successful reconnection brings it to 2.
    int connected = 0;
    std::vector<std::shared_ptr<ConnectionStatus>> statuses;
};

TEST_F(LiveHead, MatchingFirmwareGetsTheActiveSetUpInItsOrder) {
    auto m = Make(KestroHead("5.5.93-rc2", "7141-master-1187-3f2c9e1"));
    // Set before connecting, so that the range command of the set-up already carries it.
    m->SetPadding(2.0);
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000)) << sent.join(", ").toStdString();
    EXPECT_TRUE(m->IsConnected());
    // The checked status may be delivered after the connection report.
    std::shared_ptr<ConnectionStatus> checked;
    // The result of the wait is ignored because the assertion below decides. The first status that
    // holds both firmware results is kept, even if others follow.
    WaitUntil([&] {
        for (const auto& s : statuses)
            if (!checked && s->dspFirmware && s->fpgaFirmware) checked = s;
        return checked != nullptr;
    });
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->dspFirmware->expected, "5.5.93");
    EXPECT_EQ(checked->dspFirmware->actual, "5.5.93-rc2");
    EXPECT_EQ(checked->fpgaFirmware->actual, "7141-master-1187-3f2c9e1");

    const QStringList words = Words();
    // Whatever is sent ahead of "default" is left out; from there to "set_time_source" the
    // sequence is compared whole, so an extra, missing or swapped command fails.
    const int begin = words.indexOf("default");
    const int end = words.indexOf("set_time_source");
    // indexOf gives -1 for a missing word, and both positions are used as indices below, so the
    // test stops here in that case.
    ASSERT_GE(begin, 0) << words.join(", ").toStdString();
    ASSERT_GT(end, begin);
    // What "default" resets is sent again after it: the bottom-detection mix and the flyer filter
    // of a bathymetric head, the receive focus of a forward-looking one.
    QStringList expected = {"default", "set_resample"};
    if (m->GetSonarInfo()->GetModelKind() != 1)
        expected << "set_mix" << "stat_threshold";
    else
        expected << "set_focus";
    expected << "set_gate_opening_angle" << "opening_angle" << "direction" << "autogain" << "set_gain"
             << "set_gate_mode";
    // "set_mode" goes out through the link's long-wait path, which raises no SendingCommand.
    if (m->GetSonarInfo()->GetModelKind() != 1) expected << "set_gate_tilt" << "set_sidescan_split";
    expected << "set_sidescan_mode" << "sound_velocity" << "set_mf_decimation" << "set_tx" << "set_msb2"
             << "set_autogate_preset" << "set_resolution" << "range" << "set_rate" << "set_tx_beam_number"
             << "set_tx_direction" << "set_tx_opening_angle" << "set_tx_aperture" << "set_tp_range"
             << "set_time_source";
    EXPECT_EQ(words.mid(begin, end - begin + 1).join(", ").toStdString(), expected.join(", ").toStdString());

    // The stop values go out padded; the state keeps them unpadded.
    SonarStateManager* state = m->GetSonarStateManager();
    // Words() yields one word for each entry of sent, so a position in the one is valid in the
    // other: the start of the sequence plus the place of "range" in it finds the full line.
    const QString range = sent[begin + expected.indexOf("range")];
    const QStringList values = range.split(' ', Qt::SkipEmptyParts);
    ASSERT_EQ(values.size(), 5) << range.toStdString();
    // With a padding of 2, a stop range of 30 in the state would have to be sent as 32.
    EXPECT_NEAR(values[2].toDouble(), state->GetStopRange() + 2.0, 1e-3) << range.toStdString();
    EXPECT_NEAR(values[4].toDouble(), state->GetStopDepth() + 2.0, 1e-3) << range.toStdString();

    // The head log came over the control link.
    QStringList async;
    QObject::connect(m->GetSonarCommunication(), &SonarCommunication::AsyncResult, &context,
                     [&](QString r) { async << r.left(40); });
    // The retrieval runs in the background. It is finished when the connection status has a log
    // that is no longer pending; until then the log may also be absent, so the pointer is tested
    // first.
    m->RetrieveLogs();
    EXPECT_TRUE(WaitUntil([&] {
        auto s = m->GetConnectionStatus();
        return s->sonarLog && !s->sonarLog->pending;
    })) << async.join(" | ").toStdString() << " sent: " << Words().join(",").toStdString();
    // An ordinary command must still get through after the log transfer has used the link.
    m->ChangeMaxPingRate(5.0f);
    EXPECT_TRUE(WaitUntil([&] { return m->GetSonarStateManager()->GetMaxPingRate() == 5.0f; }, 3000));
}

TEST_F(LiveHead, MismatchingFirmwareWaitsForFinishConnection) {
    // Only the DSP version differs from the expected one; the FPGA version matches. One mismatch
    // is enough to hold the connection back.
    auto m = Make(KestroHead("5.4.0", "7141-master-1187"));
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] {
        for (const auto& s : statuses)
            if (s->dspFirmware && s->fpgaFirmware) return true;
        return false;
    }, 20000));
    EXPECT_FALSE(statuses.back()->FirmwareCompatible());
    // The status settles; no set-up command has gone out.
    WaitUntil([] { return false; }, 300);
    // The wait before this has a condition that never holds, so it lasts its full 300 ms and gives
    // a wrongly sent command time to show up.
    EXPECT_FALSE(Words().contains("default")) << sent.join(", ").toStdString();
    EXPECT_EQ(connected, 0);
    // This call is the go-ahead: the set-up follows and the connection is reported, although the
    // versions still differ. The status remembers the decision in finishAnyway.
    m->FinishConnection();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    EXPECT_TRUE(Words().contains("default"));
    EXPECT_TRUE(m->GetConnectionStatus()->finishAnyway);
}

TEST_F(LiveHead, ReconnectionAppliesTheSetUpAgainAndResumesTheRecording) {
    auto m = Make<RecordingMachine>(KestroHead("5.5.93", "7141-master-1"));
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    // The head has to be playing before the link is lost, so that switching it on again can be
    // expected afterwards.
    m->StartPlaying();
    RecordingInfo info(std::filesystem::path("/tmp/survey/2026-01-02-03_04_05"));
    m->StartRecording(info);
    ASSERT_TRUE(WaitUntil([&] { return m->Started().size() == 1; }));
    // Set only once the first recording has been taken in, and before the link is cut, so the
    // machine finds a recording running when the loss is handled.
    m->recording = true;

    kestro.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !m->IsConnected(); }));
    // Taken after the loss was noticed, so the words below belong to the second connection.
    const int before = sent.size();
    ASSERT_TRUE(kestro.Start(kPartNumber));
    ASSERT_TRUE(WaitUntil([&] { return connected == 2; }, 20000)) << sent.join(", ").toStdString();
    EXPECT_TRUE(m->IsConnected());
    const QStringList words = Words(before);
    EXPECT_TRUE(words.contains("default"));
    // "set_time_source" closes the set-up, so the head is switched on only when that is complete.
    // Without any "on" the left side is -1 and the check fails.
    EXPECT_GT(words.lastIndexOf("on"), words.indexOf("set_time_source")) << words.join(", ").toStdString();
    // The status report follows the connection report.
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& s : statuses)
            if (s->statusText == "Reconnected") return true;
        return false;
    }));

    const auto started = m->Started();
    // The test asked for one recording, so the second entry comes from the machine itself. It goes
    // to the same folder but under a new session name.
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].recordingFolder, info.recordingFolder);
    EXPECT_NE(started[1].sessionName, info.sessionName);
}

TEST_F(LiveHead, PassiveConnectionReadsTheHeadBackAndPolls) {
    auto head = KestroHead("5.5.93", "7141-master-1");
    head->SetPassiveConnection(true);
    SonarDataMachine::Parameters p;
    // A short interval, so the poll shows up soon after the connection.
    p.passivePollMs = 100;
    auto m = Make(head, p);
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    const QStringList words = Words();
    // A passive connection must not reset the head, which is what "default" would do.
    EXPECT_FALSE(words.contains("default"));
    // The sound-velocity query is a quiet one: it raises no SendingCommand.
    const QStringList order = {"set_tp", "set_mix", "set_autogate_preset", "set_sidescan_mode", "stat_threshold",
                               "set_rate", "set_trigger_mode", "set_focus", "set_gate_mode",
                               "range", "set_resolution", "set_mode", "set_gain", "set_tx"};
    // Each search starts behind the last word found, so other commands may lie between. The
    // position moves only on a hit: one missing word gives one failure and the rest are still
    // checked.
    int at = -1;
    for (const QString& w : order) {
        const int next = words.indexOf(w, at + 1);
        EXPECT_GT(next, at) << w.toStdString() << " in " << words.join(", ").toStdString();
        if (next > at) at = next;
    }
    EXPECT_TRUE(m->GetSonarStateManager()->GetSystemState()->GetUsePassiveConnection());
    const int afterInit = sent.size();
    // The test sends nothing itself after connecting, so a new "set_gate_mode" can only come from
    // the poll.
    ASSERT_TRUE(WaitUntil([&] { return Words(afterInit).contains("set_gate_mode"); }, 5000));
}

TEST_F(LiveHead, CommandServiceListensOnLoopbackOnlyAfterTheFirstInitialisation) {
    auto m = Make(KestroHead("5.5.93", "7141-master-1"));
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    const int port = m->GetSonarStateManager()->GetCommandServiceParams().command_port;
    EXPECT_TRUE(m->GetSonarStateManager()->GetCommandServiceParams().listening);
    // Yields nc's exit code, 0 for a connection made. The two-second limit keeps an address that
    // does not answer from holding up the test.
    const auto probe = [port](const char* address) {
        return QProcess::execute("nc", {"-z", "-w", "2", address, QString::number(port)});
    };
    // This also shows that nc works; if it could not be run, the next check would pass for the
    // wrong reason.
    EXPECT_EQ(probe("127.0.0.1"), 0);
    EXPECT_NE(probe("127.0.0.2"), 0);
}

TEST_F(LiveHead, StoppingATiltFollowThatDoesNotRunSendsNothing) {
    auto m = Make(KestroHead("5.5.93", "7141-master-1"));
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    // The premise of the test: no roll compensation is active either.
    ASSERT_EQ(m->GetSonarStateManager()->GetRollCompensation(), 0);
    const auto after = [&](int from) { return Words(from); };

    int from = sent.size();
    m->SetPitchStabilization(false);
    m->ChangeMaxPingRate(3.0f);  // a later command of the same thread marks the end
    ASSERT_TRUE(WaitUntil([&] { return m->GetSonarStateManager()->GetMaxPingRate() == 3.0f; }));
    EXPECT_FALSE(after(from).contains("set_gate_tilt")) << after(from).join(", ").toStdString();

    // The counterpart: once pitch stabilization has been on, switching it off does write to the
    // head.
    m->SetPitchStabilization(true);
    ASSERT_TRUE(WaitUntil([&] { return m->GetSonarStateManager()->GetPitchStabilization(); }));
    from = sent.size();
    m->SetPitchStabilization(false);
    // Waits for the last of the three expected commands, so the first three words are complete
    // when they are compared.
    ASSERT_TRUE(WaitUntil([&] { return after(from).contains("set_sidescan_split"); }));
    const QStringList words = after(from);
    EXPECT_EQ(words.mid(0, 3).join(", ").toStdString(), "set_tx_direction, set_gate_tilt, set_sidescan_split");
}

TEST_F(LiveHead, SevenKClientsSwitchTheStreamsTheyNeed) {
    auto m = Make(KestroHead("5.5.93", "7141-master-1"));
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    SonarStateManager* state = m->GetSonarStateManager();
    const int from = sent.size();
    // Runs on the machine's thread, so the settings are read, changed and put back there. The call
    // returns before that has happened, hence the wait below.
    QMetaObject::invokeMethod(m.get(), [state] {
        // The whole settings object is written back with a single value changed, so the others
        // keep what they had.
        S7kSettings s7k = state->GetS7kSettings();
        s7k.values[1] = 1;  // a client of the water column
        state->SetS7kSettings(s7k);
    });
    EXPECT_TRUE(WaitUntil([&] { return Words(from).contains("set_tp_rate"); }, 3000))
        << Words(from).join(", ").toStdString();
    EXPECT_TRUE(state->GetWaterColumnStreaming());
}

TEST_F(LiveHead, PingsOfAPlayingHeadReachThePresenter) {
    auto m = Make(KestroHead("5.5.93", "7141-master-1"));
    ImagePresenter* presenter = m->GetBuilder()->GetImagePresenter();
    ASSERT_NE(presenter, nullptr);
    // Atomic because the direct connections below run their lambdas in whichever thread raises the
    // signal, while the test reads the counters from its own.
    std::atomic<int> bathy{0}, wc{0};
    QObject::connect(presenter, &ImagePresenter::BathyReady, &context, [&] { ++bathy; }, Qt::DirectConnection);
    QObject::connect(presenter, &ImagePresenter::WCReady, &context, [&] { ++wc; }, Qt::DirectConnection);
    // The setup the presenter displayed with is kept in the machine's state (read on the machine thread).
    std::atomic<bool> kept{false};
    // Connected directly, so the state is read at the moment the change is announced. A queued
    // call could find a later setup in the state.
    QObject::connect(
        m.get(), &DataMachine::DisplaySetupChanged, &context,
        [&](std::shared_ptr<ISonarSetup> setup, SonarSetupHint::EnumType) {
            // Compares the pointers: the state must hold the very setup that was announced, not an
            // equal one.
            if (setup && m->GetStateManager()->GetDisplaySetup() == setup)
                kept = true;
        },
        Qt::DirectConnection);
    m->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected == 1; }, 20000));
    m->StartPlaying();
    // One ping of each kind is enough; how many arrive in the time is left open.
    EXPECT_TRUE(WaitUntil([&] { return bathy > 0 && wc > 0; }, 20000)) << bathy << " " << wc;
    EXPECT_NE(m->GetWC(), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return kept.load(); }, 5000)) << "displayed setup not kept in the state";
}

}  // namespace
