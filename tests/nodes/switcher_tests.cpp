#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "model/SonarSetup.h"
#include "model/SystemState.h"
#include "model/ThreadName.h"
#include "nodes/ThreadSwitcherNode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Holds the worker inside its first delivery until released, so that the test can fill the
// queue behind it deterministically. The parameter: clone on hand-over instead of on arrival.
class Fixture : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        sink.onPacket = [this](const std::shared_ptr<ZELKPacket>&) {
            std::unique_lock<std::mutex> lock(gateMutex);
            if (!heldOnce) {
                heldOnce = true;
                workerHeld = true;
                gateCv.notify_all();
                gateCv.wait(lock, [this] { return released; });
            }
        };
    }
    void Hold(ThreadSwitcherNode& node) {
        node.SetCloneOnHandOver(GetParam());
        node.AddOutput(&sink);
        node.ProcessPacket(Wide(0));
        std::unique_lock<std::mutex> lock(gateMutex);
        ASSERT_TRUE(gateCv.wait_for(lock, std::chrono::seconds(20), [this] { return workerHeld; }));
    }
    void Release() {
        std::lock_guard<std::mutex> lock(gateMutex);
        released = true;
        gateCv.notify_all();
    }
    static std::shared_ptr<ZELKPacket> Wide(int ping) {
        auto scan = MakeScan(TestPing(2, 2, 2), {1, 2, 3, 4});
        scan->header.ping.ping_number = ping;
        return ScanPacket(scan);
    }
    static std::shared_ptr<ZELKPacket> Narrow(int ping) {
        auto scan = MakeScan(TestPing(2, 2, 0), {1, 2, 3, 4});
        scan->header.ping.ping_number = ping;
        return ScanPacket(scan);
    }
    static std::shared_ptr<ZELKPacket> Side(int ping) {
        auto ss = std::make_shared<SideScan>();
        ss->header.ping.ping_number = ping;
        return std::make_shared<SideScanPacket>(ss);
    }
    static std::shared_ptr<ZELKPacket> SetupPacket(uint64_t hint) {
        return std::make_shared<SonarSetupPacket>(std::make_shared<SonarSetup>(), hint);
    }
    static std::shared_ptr<ZELKPacket> State() {
        return std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 7);
    }
    // "w3", "n2", "s1", "b4", "setup:5", "state" per delivered packet.
    std::vector<std::string> Delivered() {
        std::vector<std::string> out;
        for (const auto& p : sink.Packets()) {
            switch (p->GetType()) {
            case SonarScanType: {
                const auto& s = *std::static_pointer_cast<SonarScanPacket>(p)->GetData();
                out.push_back((s.BytesPerSample() == 1 ? "n" : "w") + std::to_string(s.header.ping.ping_number));
                break;
            }
            case SideScanType:
                out.push_back("s" + std::to_string(std::static_pointer_cast<SideScanPacket>(p)->GetData()->header.ping.ping_number));
                break;
            case BathyPointsType:
                out.push_back("b" + std::to_string(std::static_pointer_cast<BathyPointsPacket>(p)->GetData()->GetHeader().ping_number));
                break;
            case SonarSetupType:
                out.push_back("setup:" + std::to_string(std::static_pointer_cast<SonarSetupPacket>(p)->GetHint()));
                break;
            default: out.push_back("state");
            }
        }
        return out;
    }

    Sink sink;
    std::mutex gateMutex;
    std::condition_variable gateCv;
    bool heldOnce = false, workerHeld = false, released = false;
};

using Strings = std::vector<std::string>;

}  // namespace

TEST_P(Fixture, DropsOldestWideScansDownToTheLimit) {
    LogCapture log("ThreadSwitcherNode");
    ThreadSwitcherNode node("ProcessingThread");
    node.SetQueueLimit(2);
    Hold(node);
    for (int i = 1; i <= 5; ++i) node.ProcessPacket(Wide(i));
    Release();
    ASSERT_TRUE(sink.WaitFor(3));
    node.Stop();
    EXPECT_EQ(Delivered(), (Strings{"w0", "w4", "w5"}));
    EXPECT_EQ(log.Count(" Dropping packet. Type: SonarScanType Queue Size: "), 3u);
    EXPECT_TRUE(log.Has(" Dropping packet. Type: SonarScanType Queue Size: 2"));
    EXPECT_EQ(node.DroppedCount(), 3u);
}

TEST_P(Fixture, SetupAndStateAtTheFrontStopTheDropping) {
    ThreadSwitcherNode node("SideScanThread#0");
    node.SetQueueLimit(1);
    Hold(node);
    for (auto p : {State(), Wide(1), Wide(2), Side(3), Side(4)}) node.ProcessPacket(p);
    Release();
    ASSERT_TRUE(sink.WaitFor(3));
    node.Stop();
    // state handed on although over the limit; then w1, w2 and s3 go, s4 stays.
    EXPECT_EQ(Delivered(), (Strings{"w0", "state", "s4"}));
}

TEST_P(Fixture, KeptEightBitScanDropsOnlyScansBehindIt) {
    LogCapture log("ThreadSwitcherNode");
    ThreadSwitcherNode node("ProcessingThread");
    node.SetQueueLimit(1);
    Hold(node);
    for (auto p : {Narrow(1), Wide(2), Side(3), SetupPacket(9), Wide(4), Narrow(5), Wide(6)}) node.ProcessPacket(p);
    Release();
    ASSERT_TRUE(sink.WaitFor(4));
    node.Stop();
    // n1 stays and loses w2 and s3; the setup behind them is never dropped, so the dropping
    // ends and n1 goes; the setup follows; then n5 is kept and loses w6 (w4 went before it).
    EXPECT_EQ(Delivered(), (Strings{"w0", "n1", "setup:9", "n5"}));
    EXPECT_TRUE(log.Has("Keeping this lovely 8 bit image here a bit longer"));
    EXPECT_TRUE(log.Has(" Dropping packet. Type: SideScanType - after black screen. Queue Size: "));
    EXPECT_EQ(node.QueuedCount(), 0u);
}

TEST_P(Fixture, ConsecutiveSetupsMergeIntoTheNewest) {
    ThreadSwitcherNode node("MotionDetectThread");
    Hold(node);
    // The newest setup goes on with the change bits of every setup it replaced (a stop range
    // bit of the older one is not lost).
    node.ProcessPacket(SetupPacket(1));
    node.ProcessPacket(SetupPacket(2));
    EXPECT_EQ(node.QueuedCount(), 1u);
    node.ProcessPacket(Wide(1));
    node.ProcessPacket(SetupPacket(4));
    node.ProcessPacket(SetupPacket(8));
    node.ProcessPacket(SetupPacket(0x100));
    EXPECT_EQ(node.QueuedCount(), 3u);
    Release();
    ASSERT_TRUE(sink.WaitFor(4));
    node.Stop();
    EXPECT_EQ(Delivered(), (Strings{"w0", "setup:3", "w1", "setup:268"}));
}

TEST_P(Fixture, VeryBigQueueWarningEveryTwentyFifthPass) {
    LogCapture log("ThreadSwitcherNode");
    ThreadSwitcherNode node("S7kServerThread#1");
    node.SetQueueLimit(1);
    Hold(node);
    for (int i = 1; i <= 30; ++i) node.ProcessPacket(Wide(i));
    Release();
    ASSERT_TRUE(sink.WaitFor(2));
    node.Stop();
    EXPECT_EQ(Delivered(), (Strings{"w0", "w30"}));
    // Each scan goes as soon as the next one is queued behind it: the 25th drop sees two queued.
    EXPECT_EQ(log.Count(" Queue is very big: "), 1u);
    EXPECT_TRUE(log.Has(" Queue is very big: 2 Counter: 25"));
}

// A worker inside a long delivery while pings (bathymetry, then the scan) keep coming: the
// bathymetry at the front ends each pass of its dropping, so without the drops on queueing every
// scan would wait in the queue. Only the limit's number of scans are kept alive, and what the
// worker hands on is what its own dropping gives for the whole queue: every bathymetry packet,
// the one-byte scan, the setup, and the newest scan.
TEST_P(Fixture, ScansBehindBathymetryDoNotPileUpWhileTheWorkerIsBusy) {
    ThreadSwitcherNode node("ProcessingThread");
    node.SetQueueLimit(2);
    Hold(node);
    std::vector<std::weak_ptr<SonarScan>> records;
    std::vector<std::shared_ptr<ZELKPacket>> input;
    for (int i = 1; i <= 12; ++i) {
        auto bathy = std::make_shared<BathyPoints>();
        bathy->GetHeader().ping_number = i;
        input.push_back(std::make_shared<BathyPointsPacket>(bathy));
        input.push_back(i == 5 ? Narrow(i) : Wide(i));
        if (i == 8) input.push_back(SetupPacket(4));
    }
    size_t mostAlive = 0;
    for (auto& p : input) {
        if (p->GetType() == SonarScanType) records.push_back(std::static_pointer_cast<SonarScanPacket>(p)->GetData());
        node.ProcessPacket(p);
        p.reset();
        size_t alive = 0;
        for (const auto& r : records) alive += r.expired() ? 0 : 1;
        mostAlive = std::max(mostAlive, alive);
    }
    // The one-byte scan stays besides two wide ones. (Cloned on arrival, the queued records are
    // the clones, which the count does not see.)
    if (GetParam()) {
        EXPECT_LE(mostAlive, 3u);
    }
    Release();
    ASSERT_TRUE(sink.WaitFor(16));
    node.Stop();
    Strings expected{"w0"};
    for (int i = 1; i <= 12; ++i) {
        expected.push_back("b" + std::to_string(i));
        if (i == 5) expected.push_back("n5");
        if (i == 8) expected.push_back("setup:4");
    }
    expected.push_back("w12");
    EXPECT_EQ(Delivered(), expected);
}

// Packets that follow each other closely (the worker spins for them) and a stop while it waits
// that way: every packet arrives in order and the worker leaves.
TEST(ThreadSwitcherNode, PacketsInQuickSuccessionAllArriveAndStopEndsTheWait) {
    Sink sink;
    ThreadSwitcherNode node("ProcessingThread");
    node.AddOutput(&sink);
    for (int i = 0; i < 200; ++i) {
        node.ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), uint64_t(i)));
        ASSERT_TRUE(sink.WaitFor(size_t(i) + 1));
    }
    node.Stop();
    const auto packets = sink.Packets();
    ASSERT_EQ(packets.size(), 200u);
    for (size_t i = 0; i < packets.size(); ++i)
        EXPECT_EQ(std::static_pointer_cast<SystemStatePacket>(packets[i])->GetHint(), i);
}

namespace {
// A scan packet that counts the clones made of it.
class CountedScanPacket : public SonarScanPacket {
public:
    CountedScanPacket(std::shared_ptr<SonarScan> scan, std::atomic<int>& clones)
        : SonarScanPacket(std::move(scan)), m_clones(clones) {}
    std::shared_ptr<ZELKPacket> Clone() const override {
        ++m_clones;
        return SonarScanPacket::Clone();
    }

private:
    std::atomic<int>& m_clones;
};

class CloneMode : public ::testing::TestWithParam<bool> {};
}  // namespace

TEST_P(Fixture, DroppedScansAreNotClonedOnHandOver) {
    std::atomic<int> clones{0};
    ThreadSwitcherNode node("ProcessingThread");
    node.SetQueueLimit(2);
    Hold(node);
    for (int i = 1; i <= 5; ++i) {
        auto scan = MakeScan(TestPing(2, 2, 2), {1, 2, 3, 4});
        scan->header.ping.ping_number = i;
        node.ProcessPacket(std::make_shared<CountedScanPacket>(scan, clones));
    }
    Release();
    ASSERT_TRUE(sink.WaitFor(3));
    node.Stop();
    EXPECT_EQ(Delivered(), (Strings{"w0", "w4", "w5"}));
    EXPECT_EQ(clones.load(), GetParam() ? 2 : 5);
}

// The recorder's switcher: over its limit and past its memory ceiling it still hands on every
// packet, warns once, and a wait for the queue returns once everything queued before it went.
TEST_P(Fixture, LosslessHandsOnEverythingAndTheDrainWaitSeesItThrough) {
    LogCapture log("ThreadSwitcherNode");
    ThreadSwitcherNode node("MultiRecorderThread");
    node.SetQueueLimit(2);
    node.SetLossless(true);
    node.SetMemoryCeiling(16);
    Hold(node);
    Strings expected{"w0"};
    for (int i = 1; i <= 20; ++i) {
        node.ProcessPacket(i % 4 == 0 ? Side(i) : Wide(i));
        expected.push_back((i % 4 == 0 ? "s" : "w") + std::to_string(i));
    }
    std::future<bool> drained = std::async(std::launch::async, [&] { return node.WaitUntilDrained(std::chrono::seconds(20)); });
    EXPECT_NE(drained.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
    Release();
    ASSERT_TRUE(drained.get());
    // Everything queued before the wait was delivered by the time it returned.
    EXPECT_EQ(Delivered(), expected);
    EXPECT_EQ(node.DroppedCount(), 0u);
    EXPECT_EQ(log.Count("Dropping packet"), 0u);
    EXPECT_EQ(log.Count("nothing is dropped, the receiver falls behind"), 1u);
    node.Stop();
    // A stopped worker hands nothing on any more: the wait says so at once.
    EXPECT_FALSE(node.WaitUntilDrained(std::chrono::seconds(20)));
    bool ran = false;
    node.WhenDrained([&] { ran = true; });
    EXPECT_TRUE(ran);
}

INSTANTIATE_TEST_SUITE_P(CloneOn, Fixture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HandOver" : "Arrival";
                         });

// One sender, two switchers: each chain gets records of its own, and whatever one chain does
// to them reaches neither the sender's records nor the other chain.
TEST_P(CloneMode, EachChainOwnsWhatItGets) {
    const auto scan = MakeScan(TestPing(2, 2, 2), {1, 2, 3, 4});
    const auto bathy = std::make_shared<BathyPoints>();
    bathy->AddPoint(BathyPoint{50, 0.25f, 0.0f, 0.0f, 0, 3, 0});
    Sink changer, reader;
    changer.onPacket = [](const std::shared_ptr<ZELKPacket>& p) {
        if (p->GetType() == SonarScanType)
            std::static_pointer_cast<SonarScanPacket>(p)->GetData()->samples.assign(8, 0);
        else if (p->GetType() == BathyPointsType)
            std::static_pointer_cast<BathyPointsPacket>(p)->GetData()->points[0].front().sample = 7;
    };
    ProcessPacketNodeNoChange sender;
    ThreadSwitcherNode first("ProcessingThread"), second("MotionDetectThread");
    for (ThreadSwitcherNode* node : {&first, &second}) {
        node->SetCloneOnHandOver(GetParam());
        sender.AddOutput(node);
    }
    first.AddOutput(&changer);
    second.AddOutput(&reader);
    sender.ProcessPacket(ScanPacket(scan));
    sender.ProcessPacket(std::make_shared<BathyPointsPacket>(bathy));
    ASSERT_TRUE(changer.WaitFor(2));
    ASSERT_TRUE(reader.WaitFor(2));
    first.Stop();
    second.Stop();

    EXPECT_EQ(ScanValues(*scan), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(bathy->points[0].front().sample, 50u);
    const auto readScan = std::static_pointer_cast<SonarScanPacket>(reader.Packets()[0])->GetData();
    const auto readBathy = std::static_pointer_cast<BathyPointsPacket>(reader.Packets()[1])->GetData();
    EXPECT_NE(readScan, scan);
    EXPECT_NE(readBathy, bathy);
    EXPECT_EQ(ScanValues(*readScan), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(readBathy->points[0].front().sample, 50u);
    const auto changedScan = std::static_pointer_cast<SonarScanPacket>(changer.Packets()[0])->GetData();
    EXPECT_EQ(ScanValues(*changedScan), (std::vector<int>{0, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(CloneOn, CloneMode, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "HandOver" : "Arrival";
                         });

TEST(ThreadSwitcherNode, QueueLimitBelowOneIsOne) {
    ThreadSwitcherNode node("GridGeneratorBranchThreadSwitcher");
    EXPECT_EQ(node.GetQueueLimit(), 8);
    for (int limit : {0, -3}) {
        node.SetQueueLimit(limit);
        EXPECT_EQ(node.GetQueueLimit(), 1);
    }
    node.SetQueueLimit(25);
    EXPECT_EQ(node.GetQueueLimit(), 25);
}

TEST(ThreadSwitcherNode, StopJoinsAndLeavesQueuedPacketsUnhandled) {
    Sink sink;
    auto node = std::make_unique<ThreadSwitcherNode>("SideScanBoxThread");
    node->AddOutput(&sink);
    node->Stop();
    node->Stop();
    node->ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0));
    EXPECT_EQ(node->QueuedCount(), 1u);
    node.reset();
    EXPECT_TRUE(sink.Packets().empty());
}

TEST(ThreadSwitcherNode, WorkerRunsNamedAndSurvivesExceptions) {
    LogCapture log("ThreadSwitcherNode");
    Sink sink;
    std::string workerName;
    sink.onPacket = [&](const std::shared_ptr<ZELKPacket>& p) {
        workerName = CurrentThreadName();
        if (p->GetType() == SystemStateType) throw std::runtime_error("boom");
    };
    ThreadSwitcherNode node("MultiRecorderThread");
    node.AddOutput(&sink);
    node.ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0));
    node.ProcessPacket(std::make_shared<SonarSetupPacket>(std::make_shared<SonarSetup>(), 0));
    ASSERT_TRUE(sink.WaitFor(1));
    // The throwing delivery does not reach the sink's list; the next packet does.
    node.Stop();
    EXPECT_EQ(sink.Types(), (std::vector<int>{SonarSetupType}));
    EXPECT_EQ(workerName, ThreadNameForKernel("MultiRecorderThread"));
    EXPECT_TRUE(log.Has("ThreadSwitcherNode::processPacketQueue: Exception :: boom"));
    EXPECT_TRUE(log.Has("Entering thread: MultiRecorderThread"));
    EXPECT_TRUE(log.Has("Leaving thread: MultiRecorderThread"));
}

TEST(ThreadSwitcherNode, TimingStatisticsPerPacketTypeWithInjectedClock) {
    LogCapture log("PerformanceReporter");
    std::atomic<int64_t> now{1000};
    Sink sink;
    sink.onPacket = [&](const std::shared_ptr<ZELKPacket>& p) { now += p->GetType() == SonarScanType ? 5 : 2; };
    {
        ThreadSwitcherNode node("ProcessingThread", [&] { return now.load(); });
        node.AddOutput(&sink);
        for (int i = 0; i < 3; ++i) node.ProcessPacket(ScanPacket(MakeScan(TestPing(1, 1), {1})));
        node.ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0));
        ASSERT_TRUE(sink.WaitFor(4));
    }
    // The final report, made when the node goes, names the types by their display names.
    bool scanLine = false, stateLine = false;
    for (const auto& line : log.Lines()) {
        if (line.message.find("ProcessingThread") == std::string::npos) continue;
        if (line.message.find("SonarScanType") != std::string::npos) {
            scanLine = true;
            EXPECT_NE(line.message.find(" Count: 3"), std::string::npos) << line.message;
            EXPECT_NE(line.message.find(" Sum: 15"), std::string::npos) << line.message;
        }
        if (line.message.find("SystemStateType") != std::string::npos) {
            stateLine = true;
            EXPECT_NE(line.message.find(" Max: 2"), std::string::npos) << line.message;
        }
    }
    EXPECT_TRUE(scanLine);
    EXPECT_TRUE(stateLine);
}
