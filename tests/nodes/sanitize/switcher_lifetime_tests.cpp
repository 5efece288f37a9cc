// A thread switcher destroyed by one of its outputs on its own worker thread. Built with
// AddressSanitizer: any touch of the freed node after the delivery aborts the run.

#include "../NodeTestSupport.h"
#include "support/LogCapture.h"

#include "nodes/ThreadSwitcherNode.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

std::shared_ptr<ZELKPacket> Wide(int ping) {
    auto scan = MakeScan(TestPing(2, 2, 2), {1, 2, 3, 4});
    scan->header.ping.ping_number = ping;
    return ScanPacket(scan);
}

// Deletes the switcher on the first packet it is handed; the worker is then inside its delivery.
class Destroyer : public ProcessPacketNodeBase {
public:
    ThreadSwitcherNode* victim = nullptr;
    std::promise<std::thread::id> destroyed;
    std::shared_future<void> queued;  // the test has handed in every packet
    int received = 0;

    void ProcessPacket(const std::shared_ptr<ZELKPacket>&) override {
        if (++received > 1 || !victim) return;
        queued.wait();
        delete victim;
        victim = nullptr;
        destroyed.set_value(std::this_thread::get_id());
    }
};

// Waits (bounded, without sleeping) until the category has logged the text.
bool WaitForLine(LogCapture& log, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!log.Has(text)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

TEST(SwitcherLifetime, DestroyedByItsOwnWorker) {
    LogCapture log("ThreadSwitcherNode");
    LogCapture report("PerformanceReporter");
    Destroyer destroyer;
    Sink behind;  // an output after the destroyer
    auto* node = new ThreadSwitcherNode("SelfDestruct");
    destroyer.victim = node;
    node->AddOutput(&destroyer);
    node->AddOutput(&behind);
    std::future<std::thread::id> destroyed = destroyer.destroyed.get_future();
    std::promise<void> allQueued;
    destroyer.queued = allQueued.get_future().share();
    for (int ping = 0; ping < 4; ++ping) node->ProcessPacket(Wide(ping));
    allQueued.set_value();  // the node may go from here on; the test no longer touches it

    ASSERT_EQ(destroyed.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(destroyed.get(), std::this_thread::get_id()) << "deleted on the worker";
    // The worker leaves by itself, after the delivery in hand and without the queued packets.
    ASSERT_TRUE(WaitForLine(log, "Leaving thread: SelfDestruct"));
    EXPECT_EQ(destroyer.received, 1);
    EXPECT_TRUE(behind.Packets().empty()) << "no delivery continues into the destroyed node's outputs";
    // The worker's last words are its statistics, logged when it drops the shared part; the log
    // captures must outlive them.
    ASSERT_TRUE(WaitForLine(report, "SelfDestruct"));
}

TEST(SwitcherLifetime, DestroyedFromAnotherThreadStillJoins) {
    LogCapture log("ThreadSwitcherNode");
    Sink sink;
    {
        ThreadSwitcherNode node("Joined");
        node.AddOutput(&sink);
        node.ProcessPacket(Wide(1));
        ASSERT_TRUE(sink.WaitFor(1));
    }
    // Joined before the destructor returned.
    EXPECT_TRUE(log.Has("Leaving thread: Joined"));
}
