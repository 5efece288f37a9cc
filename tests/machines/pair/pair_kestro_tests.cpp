// The head pair against two kestros in the test's network namespace, one on 127.0.0.1 and one
// on 127.0.0.2: the initialisation waits for the last head and runs again after a head comes
// back, and the transmit split and ping rate reach each head's link as the commands it sends.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "machines/MultiMachine.h"
#include "machines/MultiSonarBuilder.h"
#include "model/NodePackets.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/BathyPoints.h"
#include "nodes/ThreadSwitcherNode.h"
#include "services/SettingsStore.h"

#include <QDirIterator>
#include <QFileInfo>

#include <condition_variable>
#include <filesystem>
#include <mutex>

using zelk_gui_facade::MultiMachine;

namespace {

// The firmware values belong with the settings written in SetUp(): the DSP version equals
// expected_version there, and the FPGA text begins with expected_fpga. Change them together.
std::shared_ptr<SonarInfo> KestroHead(const QString& address, const QString& serial, int privilege) {
    auto head = HeadAt(address, serial, uint32_t(privilege));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1"));
    return head;
}

// Runs two simulated heads, a live machine for each, and the pair on top. Notes of the pair's
// calls show what it asked of a head; the transcripts show what then went out on the link.
class KestroPair : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroOn::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        // The kind is worked out from the part number, so the settings below go to the store of
        // the model these heads report.
        const int kind = HeadAt("127.0.0.1")->GetModelKind();
        SettingsPtr factory = OpenSonarKindFactorySettings(kind, false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        // Written out before the machines are created, so that they can find the values.
        factory->sync();
        // The ids are part number, underscore and serial of the two heads. Trigger mode starts
        // from 0 for both, so a 3 or 4 seen later comes from the pair and not from settings that
        // an earlier test left behind.
        for (const char* id : {"62810-1-b_1234", "62810-1-b_1235"}) {
            SettingsPtr sonar = OpenSonarSettings(QString::fromLatin1(id), true);
            sonar->setValue("Config/trigger_mode", 0);
            sonar->sync();
        }
        ASSERT_TRUE(primaryHead.Start("127.0.0.1", "1234"));
        ASSERT_TRUE(secondaryHead.Start("127.0.0.2", "1235"));
        SonarDataMachine::Parameters p;
        // Short retry times, 50 ms and then 100 ms, keep the reconnection test quick.
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        // The privilege decides the role: 0 for the primary and 1 for the secondary, matching the
        // serials given to the two kestros.
        primary = std::make_shared<NotingHead>(KestroHead("127.0.0.1", "1234", 0), nullptr, p);
        secondary = std::make_shared<NotingHead>(KestroHead("127.0.0.2", "1235", 1), nullptr, p);
        // Attached before anything connects, so the transcripts hold the commands from the first
        // one on.
        primarySent.Attach(primary.get());
        secondarySent.Attach(secondary.get());
        // The context object lives in the test's thread, so the lambda runs there. The counter
        // needs no lock, but it moves only while this thread handles events, as WaitUntil does.
        QObject::connect(primary.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++primaryConnected; });
        QObject::connect(secondary.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++secondaryConnected; });
        pair = std::make_unique<MultiMachine>(primary, std::vector<std::shared_ptr<SonarDataMachine>>{secondary});
    }
    void TearDown() override {
        // The heads' graphs and the pair graph feed each other: no data moves before any goes.
        if (pair) pair->StopDataFlow();
        // TearDown() also runs after SetUp() has skipped or failed early, when the machines or the
        // pair may not exist yet.
        for (auto& m : {primary, secondary})
            if (m) m->Cleanup();
        pair.reset();
    }
    // Both heads connected and the pair in step.
    void ConnectBoth() {
        // The connection alone is not enough: the pair starts its initialisation after both heads
        // have reported. Its SetPingAndTriggerMode call on the secondary is the sign that this has
        // happened, and Settle() lets the resulting commands go out, so marks taken afterwards
        // start from a quiet link.
        primary->ConnectToHost();
        secondary->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return primaryConnected == 1 && secondaryConnected == 1; }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return !secondary->CallsOf("SetPingAndTriggerMode").isEmpty(); }));
        Settle();
    }
    // Lets the exchange between the heads and the pair run out: each pass runs the heads' queued
    // work, then the pair's handlers of what they reported.
    void Settle() {
        // Several passes are needed because a handler run by processEvents() may post new work to
        // a head, whose answer in turn needs another pass. The count is fixed, so the loop ends
        // even while data keeps streaming.
        for (int i = 0; i < 4; ++i) {
            Drain(primary.get());
            Drain(secondary.get());
            QCoreApplication::processEvents();
        }
    }

    KestroOn primaryHead;
    KestroOn secondaryHead;
    QObject context;
    std::shared_ptr<NotingHead> primary;
    std::shared_ptr<NotingHead> secondary;
    std::unique_ptr<MultiMachine> pair;
    Transcript primarySent;
    Transcript secondarySent;
    int primaryConnected = 0;
    int secondaryConnected = 0;
};

TEST_F(KestroPair, InitialisationWaitsForTheLastHeadAndRunsAgainAfterAReconnection) {
    primary->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return primaryConnected == 1; }, 30000));
    // The condition never holds, so this just lets 50 ms of events go by. Without it the two
    // checks below could pass simply because the pair had not yet heard of the connection.
    WaitUntil([] { return false; }, 50);  // the pair's handler has had its turn
    EXPECT_TRUE(primary->CallsOf("SetPingAndTriggerMode").isEmpty());
    EXPECT_TRUE(secondary->CallsOf("SetPingAndTriggerMode").isEmpty());

    secondary->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return secondaryConnected == 1; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return !secondary->CallsOf("SetPingAndTriggerMode").isEmpty(); }));
    // Whole lists are compared, so a second initialisation would fail here. The primary is read
    // without a wait of its own, so the pair must have called it by the time the secondary's call
    // is seen.
    EXPECT_EQ(secondary->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(4,4)"}));
    EXPECT_EQ(primary->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(3,3)"}));
    Settle();
    // For the secondary it is enough that mode 4 was sent at some point; for the primary, mode 3
    // must be the last one sent.
    EXPECT_TRUE(secondarySent.With("set_trigger_mode").contains("set_trigger_mode 4"))
        << secondarySent.With("set_trigger_mode").join(" | ").toStdString();
    EXPECT_EQ(primarySent.With("set_trigger_mode").last(), "set_trigger_mode 3");
    // The head's echo: the adaptive trigger, not the full-range one.
    EXPECT_EQ(primary->GetSonarStateManager()->GetTriggerMode(), 3);
    EXPECT_EQ(primary->GetSonarStateManager()->GetPingMode(), 3);
    // Both heads answer true, so this getter tells that a head belongs to a pair, not which of the
    // two it is.
    EXPECT_TRUE(primary->GetSonarStateManager()->GetPrimaryOfPair());
    EXPECT_TRUE(secondary->GetSonarStateManager()->GetPrimaryOfPair());

    // The secondary's head goes away and comes back: its next report puts the pair in step again.
    secondaryHead.Stop();
    // Same address, serial and directory as before, so the machine finds the head it lost.
    ASSERT_TRUE(secondaryHead.Restart());
    // The counter stands at 1 from the first connection; 2 means that the machine has reported
    // itself connected again.
    ASSERT_TRUE(WaitUntil([&] { return secondaryConnected == 2; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return secondary->CallsOf("SetPingAndTriggerMode").size() == 2; }));
    // The primary never lost its link, yet it is called again too: the pair repeats the
    // initialisation for both heads.
    EXPECT_EQ(primary->CallsOf("SetPingAndTriggerMode").size(), 2);
}

TEST_F(KestroPair, TransmitSplitAndPingRateReachEachHeadsLink) {
    ConnectBoth();
    // Marks in the transcripts. The searches below start here, so commands from the initialisation
    // can't satisfy them.
    const int p0 = primarySent.Size();
    const int s0 = secondarySent.Size();
    // Starts from the settings the head already has, so fields not set below keep their current
    // values.
    TxPulseSettings tx = primary->GetSonarStateManager()->GetTxSettings();
    tx.requested_frequency = 400;
    tx.frequency = 400;
    tx.bandwidth = 80;
    tx.frequency_separation = -1;
    // The head's state may hold no usable sweep time, so zero or less is replaced by 300.
    if (tx.sweep_time <= 0) tx.sweep_time = 300;
    pair->ChangeTxSettings(tx);
    ASSERT_TRUE(WaitUntil([&] { return !primarySent.With("set_tx", p0).isEmpty(); }))
        << primary->CallsOf("ChangeTxSettings").join(" | ").toStdString() << "\n"
        << primarySent.Lines(p0).join(" | ").toStdString() << "\n" << primarySent.Size();
    ASSERT_TRUE(WaitUntil([&] { return !secondarySent.With("set_tx", s0).isEmpty(); }));
    // The requested 400 and 80 become two bands of 68.75, one per head. Half of that is 34.375:
    // 400 - 34.375 = 365.625 for the primary and 400 + 34.375 = 434.375 for the secondary, so the
    // bands meet at 400. The secondary's bandwidth is negative. The trailing blank ends the
    // number, so 68.751 would not match.
    EXPECT_TRUE(primarySent.With("set_tx", p0).first().startsWith("set_tx 365.625 68.75 "))
        << primarySent.With("set_tx", p0).join(" | ").toStdString();
    EXPECT_TRUE(secondarySent.With("set_tx", s0).first().startsWith("set_tx 434.375 -68.75 "))
        << secondarySent.With("set_tx", s0).join(" | ").toStdString();

    const int p1 = primarySent.Size();
    const int s1 = secondarySent.Size();
    pair->ChangePingRate(10);
    ASSERT_TRUE(WaitUntil([&] { return !primarySent.With("set_rate", p1).isEmpty(); }));
    EXPECT_EQ(primarySent.With("set_rate", p1).first(), "set_rate 10");
    // Runs whatever the pair has queued for the secondary, so that an unwanted set_rate would be
    // in the transcript before its absence is checked.
    Drain(secondary.get());
    EXPECT_TRUE(secondarySent.With("set_rate", s1).isEmpty());
    // The secondary takes the rate as its upper limit and gets no rate command of its own.
    EXPECT_EQ(secondary->GetSonarStateManager()->GetMaxPingRate(), 10.0f);
}

TEST_F(KestroPair, RecordingWritesThePairSessionAndEachHeadsSevenKFile) {
    ConnectBoth();
    pair->StartPlaying();
    // Both heads must report playing before the recording starts.
    ASSERT_TRUE(WaitUntil([&] {
        return primary->GetSonarStateManager()->IsPlaying() && secondary->GetSonarStateManager()->IsPlaying();
    }));
    QTemporaryDir area;
    const RecordingInfo info(std::filesystem::path(area.filePath("2026-12-17-05_50_00").toStdString()));
    int started = 0;
    QObject::connect(pair.get(), &MultiMachine::RecordingStarted, &context,
                     [&](std::shared_ptr<RecordedSession>, QString) { ++started; });
    // The start is reported by a signal, so it is waited for before the files are looked up.
    pair->StartRecording(info);
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }));
    // The prefix separates the heads within one recording: M_ for the primary and S_ for the
    // secondary.
    const QString primaryFile = QString::fromStdString(info.GetS7kFilePath("M_").string());
    const QString secondaryFile = QString::fromStdString(info.GetS7kFilePath("S_").string());
    // An EXPECT, so that the recording and playing are still stopped below if a file is missing.
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(primaryFile) && QFile::exists(secondaryFile); }))
        << primaryFile.toStdString() << " " << secondaryFile.toStdString();
    EXPECT_TRUE(QFileInfo(primaryFile).fileName().startsWith("M_"));
    EXPECT_TRUE(QFileInfo(secondaryFile).fileName().startsWith("S_"));
    pair->StopRecording();
    pair->StopPlaying();
    Settle();
}

// Sits behind the recorder on the pair recorder's switcher: notes the head of every bathymetry record handed
// on once armed, and while closed holds the switcher's worker, so that packets queue up.
class HeldTap : public ProcessPacketNodeBase {
public:
    // Runs on the switcher's worker thread while the test calls the other methods from its own, so
    // the state is kept under one mutex.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_armed) return;
        // Packets other than bathymetry are noted as -1. They still count in Seen(), which has to
        // match the switcher's queue, where every type takes a place.
        int head = -1;
        if (packet->GetType() == BathyPointsType)
            head = static_cast<const BathyPointsPacket&>(*packet).GetData()->GetHeader().privilege == 1 ? 1 : 0;
        // Noted before the hold, so the packet on which the worker is stuck is already part of
        // Seen().
        m_seen.push_back(head);
        m_cv.notify_all();
        if (m_closed) {
            m_holding = true;
            // Waiting releases the mutex, so Seen(), Holding() and Open() work while the worker is
            // held. The condition is checked again after each wake-up, because Arm() and Close()
            // notify as well.
            m_cv.wait(lock, [this] { return !m_closed; });
            m_holding = false;
        }
    }
    void Arm() { Set([this] { m_armed = true; }); }
    void Close() { Set([this] { m_closed = true; }); }
    void Open() { Set([this] { m_closed = false; }); }
    bool Holding() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_holding;
    }
    size_t Seen() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen.size();
    }
    // Bathymetry records of the head among the first count packets seen.
    int64_t ScansOf(int head, size_t count) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int64_t n = 0;
        // The count limits the search to the earliest packets, and one larger than the list is
        // harmless. With 0, 1, -1, 0 seen, ScansOf(0, 3) is 1 and ScansOf(0, 4) is 2.
        for (size_t i = 0; i < count && i < m_seen.size(); ++i) n += m_seen[i] == head ? 1 : 0;
        return n;
    }

private:
    template <typename F>
    void Set(F f) {
        // The flag changes under the mutex that the worker waits with, so the worker can't miss
        // the change between checking and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        f();
        m_cv.notify_all();
    }
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<int> m_seen;
    bool m_armed = false, m_closed = false, m_holding = false;
};

// Both heads ping fast while the pair recorder's worker is held: the packets queued at Stop
// still reach the recording, none is dropped, and Stop itself returns at once.
TEST_F(KestroPair, StopKeepsEveryPacketQueuedBeforeIt) {
    // Set before the restarts, because the arguments are read when a process starts. The restarts
    // come before ConnectBoth(), so the machines don't see a lost head.
    primaryHead.extraArgs = secondaryHead.extraArgs = QStringList{"-F", "60"};
    ASSERT_TRUE(primaryHead.Restart());
    ASSERT_TRUE(secondaryHead.Restart());
    ConnectBoth();
    ThreadSwitcherNode* switcher = pair->GetPairBuilder()->GetRecorderThreadSwitcher();
    HeldTap tap;
    switcher->AddOutput(&tap);
    struct Detach {
        HeldTap& tap;
        ThreadSwitcherNode* switcher;
        // Runs on every way out, including a failed ASSERT. The tap must be opened first: a worker
        // still held inside it could not finish its packet. As detach is declared after the tap,
        // it runs while the tap still exists.
        ~Detach() {
            tap.Open();
            switcher->RemoveOutput(&tap);
        }
    } detach{tap, switcher};
    pair->StartPlaying();
    QTemporaryDir area;
    const RecordingInfo info(std::filesystem::path(area.filePath("2026-12-17-06_10_00").toStdString()));
    int started = 0, stopped = 0;
    QObject::connect(pair.get(), &MultiMachine::RecordingStarted, &context,
                     [&](std::shared_ptr<RecordedSession>, QString) { ++started; });
    QObject::connect(pair.get(), &MultiMachine::RecordingStopped, &context,
                     [&](std::shared_ptr<RecordedSession>, QString) { ++stopped; });
    pair->StartRecording(info);
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }));
    tap.Arm();  // every packet the tap sees from now on reached the recorder while it recorded
    // Both heads must have delivered at least five records before the hold, so that neither side
    // of the final comparison is empty.
    ASSERT_TRUE(WaitUntil([&] { return tap.ScansOf(0, tap.Seen()) >= 5 && tap.ScansOf(1, tap.Seen()) >= 5; }, 30000))
        << tap.Seen() << " " << tap.ScansOf(0, tap.Seen()) << " " << tap.ScansOf(1, tap.Seen());
    tap.Close();
    // Waits until the worker is really stuck in the tap and at least 20 packets have piled up
    // behind it; otherwise the stop would have no backlog to deal with.
    ASSERT_TRUE(WaitUntil([&] { return tap.Holding() && switcher->QueuedCount() >= 20; }, 30000));
    // Seen() stands still while the worker is held and includes the held packet. With 12 seen and
    // 20 queued the boundary is 32, and the first 32 packets must end up in the recording.
    const size_t boundary = tap.Seen() + switcher->QueuedCount();
    pair->StopRecording();
    EXPECT_EQ(stopped, 0);  // waits for the queue, not on this thread
    tap.Open();
    // Opening the tap lets the backlog drain, and only then may the stop be reported.
    ASSERT_TRUE(WaitUntil([&] { return stopped == 1; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return tap.Seen() >= boundary; }, 30000));
    pair->StopPlaying();
    Settle();
    // The backlog must also have fitted into the queue: a dropped packet would shift the count
    // that the boundary rests on.
    EXPECT_EQ(switcher->DroppedCount(), 0u);

    // The session may lie in a subdirectory, so the search goes through the whole temporary area.
    QDirIterator it(area.path(), {"*.zqm"}, QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    ZelkFile_V7 file;
    ASSERT_TRUE(file.Open(it.next().toStdString(), true));
    // Counted up to the boundary, not over everything seen, since packets that came in after the
    // stop need not be in the file.
    const int64_t primaryExpected = tap.ScansOf(0, boundary), secondaryExpected = tap.ScansOf(1, boundary);
    // At least, not exactly: records from before Arm() or after the boundary may be in the file as
    // well. The flag selects the head, false for the primary and true for the secondary.
    EXPECT_GE(file.GetBathyCount(false), primaryExpected);
    EXPECT_GE(file.GetBathyCount(true), secondaryExpected);
    // With two zero counts the checks above would pass on an empty file, so at least 11 records
    // are demanded here.
    EXPECT_GT(primaryExpected + secondaryExpected, 10);
}

}  // namespace

TEST_F(KestroPair, StoppedPairCanBeDroppedBeforeItsStreamingHeads) {
    ConnectBoth();
    // The heads are started directly and not through the pair, so StopDataFlow() has to deal with
    // streams that the pair did not start.
    primary->StartPlaying();
    secondary->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] {
        return primary->GetSonarStateManager()->IsPlaying() && secondary->GetSonarStateManager()->IsPlaying();
    }));
    pair->StopDataFlow();
    for (const auto& head : {primary, secondary}) {
        // Checked without a wait, so the heads must be disconnected and no longer playing by the
        // time StopDataFlow() returns.
        EXPECT_FALSE(head->IsConnected());
        EXPECT_FALSE(head->GetSonarStateManager()->IsPlaying());
    }
    // Nothing moves any more: the pair graph goes first, the heads' graphs after it.
    pair.reset();
    // TearDown() finds no pair afterwards and calls Cleanup() on both heads once more, so
    // Cleanup() has to accept being repeated.
    primary->Cleanup();
    secondary->Cleanup();
}
