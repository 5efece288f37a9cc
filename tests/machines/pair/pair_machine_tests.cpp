// The head pair over two live machines without heads: what each head is asked to do (recorded
// where the pair calls it), the geometry and transmit split as they reach the heads, the
// refused operations, the 7k ports and the time-trace merger.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "machines/Builder.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "model/ISonarSetup.h"
#include "model/NodePackets.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "machines/MultiMachine.h"
#include "machines/MultiSonarBuilder.h"
#include "model/SystemState.h"
#include "services/SettingsStore.h"
#include "machines/MultiTimeTrace.h"
#include "support/LogCapture.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QTemporaryDir>
#include <QThread>

#include <cstring>
#include <filesystem>
#include <functional>

#include <stdexcept>
#include <tuple>

using zelk_gui_facade::MultiMachine;

namespace {

// Two heads that note the calls made on them, and one pair built over both. A test calls the pair,
// then compares the exact text each head noted. Work queued to a head's own thread shows in its
// state only after Drain.
class PairMachine : public ::testing::Test {
protected:
    // The heads get different loopback addresses and ports because both are live at once. Building
    // the pair may already call them, so their notes are emptied last and a test can compare the
    // whole of Calls().
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
        primary = std::make_shared<NotingHead>(HeadAt("127.0.0.1", "1234", 0), nullptr);
        secondary = std::make_shared<NotingHead>(HeadAt("127.0.0.2", "1235", 1), nullptr);
        pair = std::make_unique<MultiMachine>(primary, std::vector<std::shared_ptr<SonarDataMachine>>{secondary});
        primary->Forget();
        secondary->Forget();
    }
    // GoogleTest runs this even when SetUp ended early, and one test drops the secondary itself,
    // so the pointers are checked before use. The pair is destroyed while the fixture still holds
    // its heads.
    void TearDown() override {
        // The heads' graphs and the pair graph feed each other: no data moves before any goes.
        if (pair) pair->StopDataFlow();
        for (auto& m : {primary, secondary})
            if (m) m->Cleanup();
        pair.reset();
    }
    std::shared_ptr<NotingHead> primary;
    std::shared_ptr<NotingHead> secondary;
    std::unique_ptr<MultiMachine> pair;
};

TEST_F(PairMachine, NeedsASecondary) {
    EXPECT_THROW(MultiMachine(primary, {}), std::invalid_argument);
}

TEST_F(PairMachine, GateTiltAboveZeroTiltsTheHeadsApartAndWidensBoth) {
    // The tilt has to be set first, because the opening angle sent to the heads is worked out from
    // it: 120 + 2 * 20 = 160.
    pair->SetGateTilt(20);
    pair->ChangeOpeningAngle(120);  // with a tilt above 0: stored, each head the value plus twice the tilt
    EXPECT_EQ(primary->CallsOf("ChangeOpeningAngle").last(), "ChangeOpeningAngle(160)");
    EXPECT_EQ(secondary->CallsOf("ChangeOpeningAngle").last(), "ChangeOpeningAngle(160)");
    primary->Forget();
    secondary->Forget();
    pair->ChangeOpeningAngle(120);  // the same value again sends nothing
    EXPECT_TRUE(primary->Calls().isEmpty());

    // Unlike a repeated opening angle, a repeated tilt is sent again. Each head gets its tilt,
    // with the sign turned for the secondary, then its direction, then the opening made from the
    // stored 120.
    pair->SetGateTilt(20);
    EXPECT_EQ(primary->Calls(), QStringList({"SetGateTilt(20)", "ChangeDirection(0)", "ChangeOpeningAngle(160)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"SetGateTilt(-20)", "ChangeDirection(0)", "ChangeOpeningAngle(160)"}));
    Drain(primary.get());  // the state write runs on the head's thread
    EXPECT_EQ(primary->GetSonarStateManager()->GetSystemState()->GetDualTilt(), 20.0);
}

TEST_F(PairMachine, GateTiltBelowZeroSteersEachHeadToItsHalf) {
    // The expected angles depend on the overlap, so it is read from the head. f is half of one
    // head's opening: an overlap of 10 gives (155 + 5) / 2 = 80, which puts the primary at 37.5 -
    // 155 + 80 = -37.5 and the secondary at 37.5.
    const double ov = primary->GetSonarStateManager()->GetWedgeOverlap();
    pair->SetGateTilt(-37.5);
    const double f = (310.0 / 2 + ov / 2) / 2;
    EXPECT_EQ(primary->Calls(),
              QStringList({"SetGateTilt(-37.5)", QStringLiteral("ChangeDirection(%1)").arg(37.5 - 155 + f)}));
    EXPECT_EQ(secondary->Calls(),
              QStringList({"SetGateTilt(37.5)", QStringLiteral("ChangeDirection(%1)").arg(-37.5 + 155 - f)}));
    primary->Forget();
    // The pair direction is added to the head's own: with an overlap of 10 the primary moves from
    // -37.5 to -27.5. GetPairDirection still answers with the 10 passed in, not with a head's
    // angle.
    pair->ChangeDirection(10);
    EXPECT_EQ(primary->Calls(), QStringList({QStringLiteral("ChangeDirection(%1)").arg(10 + 37.5 - 155 + f)}));
    EXPECT_EQ(pair->GetPairDirection(), 10.0);
}

TEST_F(PairMachine, TransmitSplitGivesThePrimaryTheLowerBand) {
    TxPulseSettings tx;
    tx.requested_frequency = 400;
    tx.frequency = 400;
    tx.bandwidth = 80;
    tx.frequency_separation = -1;
    tx.sweep_time = 300;
    // With the separation at -1 the two centres lie one head bandwidth apart: 68.75 / 2 = 34.375
    // to either side of 400. The secondary's bandwidth carries a minus sign.
    pair->ChangeTxSettings(tx);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangeTxSettings(365.625,68.75)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeTxSettings(434.375,-68.75)"}));
    // A sweep time of 0 makes the split come back empty, so neither head is called and both counts
    // stay at 1.
    tx.sweep_time = 0;
    pair->ChangeTxSettings(tx);
    EXPECT_EQ(primary->Calls().size(), 1);
    EXPECT_EQ(secondary->Calls().size(), 1);
}

// Each setting has its own route. The primary takes the rate as its ping rate and the secondary as
// its maximum; the ping and trigger mode goes to the primary alone, the trigger edge to the
// secondary alone.
TEST_F(PairMachine, RateTriggerAndPortsReachTheHeadsTheyBelongTo) {
    pair->ChangePingRate(10);
    pair->SetPingAndTriggerMode(PingMode(3), TriggerMode::Mode(0));
    pair->SetTriggerEdge(TriggerEdgeFalling);
    // The secondary serves on the port after the primary's, 7000 + 1 = 7001. That sum has to stay
    // a valid 16-bit port, which is why 65535 further down reaches the primary only and leaves one
    // log line.
    pair->S7kServerSetPort(7000);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangePingRate(10)", "SetPingAndTriggerMode(3,3)", "S7kServerSetPort(7000)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeMaxPingRate(10)", "SetTriggerEdge(1)", "S7kServerSetPort(7001)"}));

    LogCapture log("MultiMachine");
    primary->Forget();
    secondary->Forget();
    pair->S7kServerSetPort(65535);  // no port above the last one: the secondary keeps its own
    EXPECT_EQ(primary->Calls(), QStringList({"S7kServerSetPort(65535)"}));
    EXPECT_TRUE(secondary->Calls().isEmpty());
    EXPECT_EQ(log.Count("S7kServerSetPort"), 1u);
}

TEST_F(PairMachine, FactoryPresetReachesEveryHeadAnyOtherThePrimary) {
    // The preset name is compared with its case: only "FACTORY" goes to both heads, while
    // "factory" is treated like a user's preset and stays with the primary.
    pair->ApplyPredefined("FACTORY");
    pair->ApplyPredefined("factory");
    pair->ApplyPredefined("Survey 1");
    EXPECT_EQ(primary->Calls(),
              QStringList({"ApplyPredefined(FACTORY)", "ApplyPredefined(factory)", "ApplyPredefined(Survey 1)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ApplyPredefined(FACTORY)"}));
}

// The three multi-sector setters log and return without calling a head, whereas AddExternalNode
// throws. The log text joins the method name and the message with nothing between them, and the
// Has check depends on that.
TEST_F(PairMachine, MultiSectorOperationsAreRefused) {
    LogCapture log("MultiMachine");
    pair->ChangeMsbSettings(MsbSettings());
    pair->ChangeMsbSpecificSettings(true);
    pair->SetMsbDisplayedData(MsbDisplayedFrequency());
    EXPECT_TRUE(primary->Calls().isEmpty());
    EXPECT_TRUE(secondary->Calls().isEmpty());
    EXPECT_EQ(log.Count("MSB mode is not allowed in a dual-head!"), 3u);
    EXPECT_TRUE(log.Has("zelk_gui_facade::MultiMachine::SetMsbDisplayedDataMSB mode is not allowed in a dual-head!"));
    EXPECT_THROW(pair->AddExternalNode(nullptr, "x"), std::logic_error);
}

TEST_F(PairMachine, AGoneSecondaryIsSkippedAndStopsTheLowerFilter) {
    LogCapture log("MultiMachine");
    secondary->Cleanup();
    // This only works while the pair does not keep its secondary alive: once the test lets go of
    // the head, the pair has to find it missing on its next call.
    secondary.reset();
    pair->ChangePingRate(5);
    pair->SetTriggerEdge(TriggerEdgeRising);
    // The lower filter needs both heads. With one gone, the primary is not called either and the
    // pair logs the reason, while the ping rate above still reached the primary.
    pair->ChangeLowerFilter(50);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangePingRate(5)"}));
    EXPECT_TRUE(log.Has("Master or Salve Missing"));
}

std::shared_ptr<TimeTraceData> Trace(int channel, int count) {
    auto t = std::make_shared<TimeTraceData>();
    t->channel = channel;
    t->beamCount = count;
    return t;
}

// A selection is applied on the head's thread, so the thread is drained before the producer is
// asked.
int SelectedChannel(SonarDataMachine& m) {
    Drain(&m);
    return m.GetBuilder()->GetTimeTraceProducer()->GetSelectedChannel();
}

// The pair numbers the primary's channels first and the secondary's after them. With 256 beams
// each, 0 to 255 belong to the primary and 256 to 511 to the secondary, and traces leave with the
// pair's number and the total of 512.
TEST_F(PairMachine, TimeTracesShareOneChannelSpace) {
    std::vector<std::shared_ptr<TimeTraceData>> out;
    QObject::connect(pair.get(), &MultiMachine::TimeTraceReady, pair.get(),
                     [&](std::shared_ptr<TimeTraceData> t) { out.push_back(t); });
    EXPECT_EQ(SelectedChannel(*primary), -1);  // followed from the start, nothing selected

    // Before any trace every channel falls back to the primary's channel 0.
    pair->SetSelectedChannel(300);
    EXPECT_EQ(SelectedChannel(*primary), 0);

    // Emitted from the thread the pair lives on, so the result can be checked at once without
    // running an event loop.
    emit secondary->TimeTraceReady(Trace(5, 256));
    EXPECT_TRUE(out.empty());  // only the followed head's traces leave
    emit primary->TimeTraceReady(Trace(0, 256));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->channel, 0);
    EXPECT_EQ(out[0]->beamCount, 512);

    struct Case {
        int channel;
        int primary, secondary;  // selected afterwards (-1: none)
    };
    // 300 is the secondary's 300 - 256 = 44, and 255 and 256 are the two sides of the border. 600
    // lies past the last channel and -1 before the first, so both fall back to the primary's 0. A
    // -1 in the secondary column is not checked.
    const Case cases[] = {{300, -1, 44}, {256, -1, 0}, {255, 255, -1}, {600, 0, -1}, {-1, 0, -1}};
    for (const Case& c : cases) {
        pair->SetSelectedChannel(c.channel);
        EXPECT_EQ(SelectedChannel(*primary), c.primary) << c.channel;
        if (c.secondary >= 0) {
            EXPECT_EQ(SelectedChannel(*secondary), c.secondary) << c.channel;
        }
    }

    // The loop ended on the primary, so this moves the pair to the secondary. The primary's trace
    // is now held back, and the secondary's channel 44 leaves as 256 + 44 = 300.
    pair->SetSelectedChannel(300);
    out.clear();
    emit primary->TimeTraceReady(Trace(7, 256));
    emit secondary->TimeTraceReady(Trace(44, 256));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->channel, 300);
    EXPECT_EQ(out[0]->beamCount, 512);
}

TEST_F(PairMachine, AFailingPairWriterIsReportedWithThePrimarysAddress) {
    QStringList errors;
    QObject::connect(pair.get(), &MultiMachine::RecordingError, pair.get(),
                     [&](QString description, QString host) { errors << description + " @ " + host; });
    std::shared_ptr<ImageRecorder> recorder = pair->GetPairBuilder()->GetImageRecorder();
    ASSERT_TRUE(recorder);
    // The recorder reports a description only; the pair adds the host, taken from the primary.
    emit recorder->RecordingError(QStringLiteral("No space left on device"));
    EXPECT_EQ(errors, QStringList({"No space left on device @ 127.0.0.1"}));
}

TEST_F(PairMachine, AutomaticSoundVelocityFollowsTheConfiguredSource) {
    SettingsPtr factory = OpenFactorySettings();
    factory->setValue("SoundVelocity/source", "SECONDARY");
    // The value has to be written out before the switch is turned on, because the pair looks the
    // source up at that moment.
    factory->sync();
    pair->ChangeAutoSoundVelocity(true);
    // With the secondary as source only that head measures. The primary gets no call, just the
    // display flag in its state, and the relay is started to carry the value across.
    EXPECT_TRUE(primary->Calls().isEmpty());
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeAutoSoundVelocity(1)"}));
    Drain(primary.get());
    EXPECT_TRUE(primary->GetSonarStateManager()->GetForceShowAutoSos());
    EXPECT_TRUE(pair->IsSoundVelocityRelayRunning());

    // Switching off goes to both heads whatever the source, stops the relay and clears the
    // primary's flag.
    pair->ChangeAutoSoundVelocity(false);
    EXPECT_FALSE(pair->IsSoundVelocityRelayRunning());
    EXPECT_EQ(primary->Calls(), QStringList({"ChangeAutoSoundVelocity(0)"}));
    EXPECT_EQ(secondary->Calls().last(), "ChangeAutoSoundVelocity(0)");
    Drain(primary.get());
    EXPECT_FALSE(primary->GetSonarStateManager()->GetForceShowAutoSos());

    factory->setValue("SoundVelocity/source", "normal");
    factory->sync();
    primary->Forget();
    secondary->Forget();
    pair->ChangeAutoSoundVelocity(true);
    EXPECT_EQ(primary->Calls(), QStringList({"ChangeAutoSoundVelocity(1)"}));
    EXPECT_EQ(secondary->Calls(), QStringList({"ChangeAutoSoundVelocity(1)"}));
    EXPECT_FALSE(pair->IsSoundVelocityRelayRunning());
}

TEST_F(PairMachine, SoundVelocityRelayHandsTheLastValueOnEachTick) {
    // The relay needs a pair with a different third constructor argument. The fixture's pair is
    // still alive, so these heads take addresses and ports of their own.
    auto upper = std::make_shared<NotingHead>(HeadAt("127.0.0.3", "1236", 0), nullptr);
    auto lower = std::make_shared<NotingHead>(HeadAt("127.0.0.4", "1237", 1), nullptr);
    auto fast = std::make_unique<MultiMachine>(upper, std::vector<std::shared_ptr<SonarDataMachine>>{lower}, 5);
    SettingsPtr factory = OpenFactorySettings();
    for (const auto& [source, to, from] : std::vector<std::tuple<const char*, NotingHead*, NotingHead*>>{
             {"PRIMARY", lower.get(), upper.get()}, {"SECONDARY", upper.get(), lower.get()}}) {
        factory->setValue("SoundVelocity/source", source);
        factory->sync();
        fast->UpdateLastSoundVelocity(1487.5f);
        fast->ChangeAutoSoundVelocity(true);
        // Forgetting after the switch drops the calls made by switching on, so the first note left
        // comes from a tick. Waiting for two shows that the value is repeated and not sent once.
        to->Forget();
        from->Forget();
        EXPECT_TRUE(WaitUntil([&] { return to->CallsOf("ChangeSoundVelocity").size() >= 2; })) << source;
        EXPECT_EQ(to->CallsOf("ChangeSoundVelocity").first(), "ChangeSoundVelocity(1487.5)") << source;
        EXPECT_TRUE(from->CallsOf("ChangeSoundVelocity").isEmpty()) << source;
        fast->ChangeAutoSoundVelocity(false);
        // The primary's manual value comes back through the pair to every head: let it settle.
        for (int i = 0; i < 2; ++i) {
            Drain(upper.get());
            Drain(lower.get());
            QCoreApplication::processEvents();
        }
    }
    factory->setValue("SoundVelocity/source", "normal");
    factory->sync();
    // The fixture does not know this pair, so it is shut down here in the same order: data flow
    // first, then the heads.
    fast->StopDataFlow();
    upper->Cleanup();
    lower->Cleanup();
}

// One small water-column ping of the primary.
std::shared_ptr<ZELKPacket> PrimaryPing() {
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.beam_count = 4;
    h.ping.sample_count = 8;
    h.ping.ping_number = 1;
    h.ping.ping_time = 0.75;
    h.ping.sound_velocity = 1500.0f;
    h.receive_time = 1.0;
    // The buffer has to match the header's counts, 4 beams of 8 samples each, and the list of
    // angles holds one entry per beam.
    std::vector<std::uint8_t> samples(std::size_t(4 * 8 * ping_math::BytesPerSample(0)), 7);
    return std::make_shared<SonarScanPacket>(
        std::make_shared<SonarScan>(h, std::move(samples), std::vector<float>{-1.0f, -0.5f, 0.5f, 1.0f}));
}

// Runs a change of a head's records on the head's own thread, then hands this thread what the
// change announced.
void OnHeadThread(SonarDataMachine* head, const std::function<void(SonarStateManager&)>& change) {
    // The call blocks until the head's thread has run the change, which is why capturing by
    // reference works. It would deadlock if called from the head's own thread.
    QMetaObject::invokeMethod(
        head, [&] { change(*head->GetSonarStateManager()); }, Qt::BlockingQueuedConnection);
    QCoreApplication::processEvents();
}

// Writes a head's record on its thread without any announcement: the pair must not see it.
void WriteUnannounced(SonarDataMachine* head, const std::function<void(SonarSetupData&)>& write) {
    OnHeadThread(head, [&](SonarStateManager& m) { write(m.GetSonarSetup()->GetSetupData()); });
}

TEST_F(PairMachine, ARequestedFrequencyCombinesTheTransmitSettingsTheHeadsAnnounced) {
    OnHeadThread(primary.get(), [](SonarStateManager& m) { m.SetTx(400, 60, 100, 300, true); });
    OnHeadThread(secondary.get(), [](SonarStateManager& m) { m.SetTx(420, -40, 100, 500, true); });
    // A trap: a pair that read the head's record directly, not what was announced, would pick this
    // 5 as the narrower band.
    WriteUnannounced(secondary.get(), [](SonarSetupData& d) { d.bandwidth = 5; });
    primary->Forget();
    secondary->Forget();
    emit primary->RequestedFrequencyChanged(400);
    // The narrower band of the two announced ones, split between the heads.
    ASSERT_EQ(primary->CallsOf("ChangeTxSettings").size(), 1);
    // Bands are compared by size without the sign, so 60 and -40 give 40. Only the end of the text
    // is checked, as the centre frequency is not the subject here.
    EXPECT_TRUE(primary->CallsOf("ChangeTxSettings")[0].endsWith(",40)")) << primary->Calls().join(' ').toStdString();
    ASSERT_EQ(secondary->CallsOf("ChangeTxSettings").size(), 1);
    EXPECT_TRUE(secondary->CallsOf("ChangeTxSettings")[0].endsWith(",-40)"))
        << secondary->Calls().join(' ').toStdString();
}

TEST_F(PairMachine, RecordingMakesOnePairSessionWithBothHeadsSetups) {
    QTemporaryDir area;
    OnHeadThread(primary.get(), [](SonarStateManager& m) { m.SetGain(11); });
    OnHeadThread(secondary.get(), [](SonarStateManager& m) { m.SetGain(22); });
    // The recording must carry the announced 11; a 99 in the file would mean the pair had read the
    // head's live record.
    WriteUnannounced(primary.get(), [](SonarSetupData& d) { d.gain = 99; });
    int started = 0;
    int stopped = 0;
    QObject::connect(pair.get(), &MultiMachine::RecordingStarted, pair.get(),
                     [&](std::shared_ptr<RecordedSession>, QString) { ++started; });
    QObject::connect(pair.get(), &MultiMachine::RecordingStopped, pair.get(),
                     [&](std::shared_ptr<RecordedSession>, QString) { ++stopped; });
    pair->StartRecording(RecordingInfo(std::filesystem::path(area.filePath("P1").toStdString())));
    // Recording starts and stops asynchronously, so the ping is handed over only after the start
    // was reported, and the file is opened only after the stop.
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }));
    // One ping of the primary into the pair recorder.
    pair->GetPairBuilder()->GetImageRecorder()->ProcessPacket(
        PrimaryPing());
    pair->StopRecording();
    ASSERT_TRUE(WaitUntil([&] { return stopped == 1; }));
    ZelkFile_V7 f;
    QStringList files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(area.path().toStdString()))
        files << QString::fromStdString(e.path().string());
    ASSERT_TRUE(WaitUntil([&] { return f.Open(area.filePath("P1/0/sonarFile.zqm").toStdString(), true); }, 3000))
        << files.join(" ").toStdString();
    // The flag picks the head: false reads the primary's set-up, true the secondary's.
    EXPECT_EQ(f.ReadSonarSetup(0, false)->GetSetupData().gain, 11);
    EXPECT_EQ(f.ReadSonarSetup(0, true)->GetSetupData().gain, 22);
}

}  // namespace

TEST_F(PairMachine, SideScanPaddingFlagFollowsThePrimarysSideScanMode) {
    SonarStateManager* manager = primary->GetSonarStateManager();
    // The modes alternate so that the flag has to turn both ways: it is off for 9 and on for 1 and
    // 0.
    for (const auto& [mode, flag] : std::vector<std::pair<int, bool>>{{9, false}, {1, true}, {9, false}, {0, true}}) {
        manager->SetSideScanMode(mode);
        QCoreApplication::processEvents();
        EXPECT_EQ(pair->GetPairBuilder()->GetSideScanPaddingFlag(), flag) << "mode " << mode;
    }
    // The secondary's set-up does not steer it.
    secondary->GetSonarStateManager()->SetSideScanMode(9);
    QCoreApplication::processEvents();
    EXPECT_TRUE(pair->GetPairBuilder()->GetSideScanPaddingFlag());
}

TEST_F(PairMachine, WritesIntoAHeadsStateRunOnTheHeadsThread) {
    SettingsPtr factory = OpenFactorySettings();
    factory->setValue("SoundVelocity/source", "SECONDARY");
    factory->sync();
    QThread* writer = nullptr;
    // A direct connection runs the lambda in whichever thread emits the signal, so currentThread()
    // names the thread that wrote the state. Changes with another hint are left out.
    QObject::connect(primary->GetSonarStateManager(), &StateManager::SystemStateChanged, primary->GetSonarStateManager(),
                     [&](std::shared_ptr<SystemState>, uint64_t hint) {
                         if (hint == 0x4000) writer = QThread::currentThread();
                     },
                     Qt::DirectConnection);
    pair->ChangeAutoSoundVelocity(true);
    Drain(primary.get());
    EXPECT_EQ(writer, primary->thread());
    // If the head lived on the test's own thread, the check above would prove nothing.
    EXPECT_NE(writer, QThread::currentThread());
    pair->ChangeAutoSoundVelocity(false);
    factory->setValue("SoundVelocity/source", "normal");
    factory->sync();
}
