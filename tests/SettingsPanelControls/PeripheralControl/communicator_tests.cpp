// The telegram link against the python stand-in on 127.0.0.1: the connect sequence, a full
// queue, split and wrong replies, a time-out with the resynchronisation that follows it,
// socket errors and destruction with commands queued. The link's socket lives on the test thread.
#include "RotatorTestSupport.h"

#include "SettingsPanelControls/PeripheralControl/RotatorCommunicator.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

using rotatortest::ErrorText;
using rotatortest::Results;
using rotatortest::StandIn;
using rotatortest::WaitUntil;

namespace {

// A link with a clock the test moves.
struct Link {
    std::shared_ptr<std::atomic<std::int64_t>> now = std::make_shared<std::atomic<std::int64_t>>(1'000'000'000);
    std::unique_ptr<RotatorCommunicator> comm;
    Results connect;

    Link()
    {
        RotatorCommunicator::Options o;
        auto clock = now;
        o.clock = [clock] { return clock->load(); };
        comm = std::make_unique<RotatorCommunicator>(nullptr, o);
    }
    void Advance(int ms) { *now += std::int64_t(ms) * 1'000'000; }
    bool Connect(const StandIn& standIn)
    {
        comm->Connect("127.0.0.1", standIn.Port(), connect.Make());
        return connect.WaitFor(1) && !connect.At(0).error;
    }
};

TEST(RotatorCommunicator, ConnectSendsBrakePowerAndBrakeThenReplies)
{
    StandIn standIn;
    ASSERT_GT(standIn.Port(), 0);
    LogCapture log("RotatorCommunicator");
    Link link;
    ASSERT_TRUE(link.Connect(standIn));
    EXPECT_TRUE(log.Has("Connecting Ip: 127.0.0.1 Port: " + std::to_string(standIn.Port())));
    Results read;
    link.comm->ReadAngle(read.Make());
    ASSERT_TRUE(read.WaitFor(1));
    EXPECT_EQ(ErrorText(read.At(0)), "");
    ASSERT_TRUE(read.At(0).telegram);
    EXPECT_EQ(read.At(0).telegram->ToString(), "#AMRL500000R\r\n");
    link.comm->MoveTo(10.0, {});
    link.comm->SetSpeed(12.25);
    link.comm->Stop();
    link.comm->FactoryDefaults();
    link.comm->SetBrake(false);
    ASSERT_TRUE(standIn.WaitForLog(8));
    EXPECT_EQ(standIn.Log(), (std::vector<std::string>{"#AMBP000100W", "#AMBS000000W", "#AMRL000000R", "#AMML489333W",
                                                       "#AMSP000025W", "#AGST000000W", "#AMFR000000W",
                                                       "#AMBR000000W"}));
    EXPECT_TRUE(WaitUntil([&] { return link.comm->QueuedCount() == 0; }));
    EXPECT_EQ(link.connect.Count(), 1u);
}

TEST(RotatorCommunicator, TwelfthQueuedCommandIsRefused)
{
    Link link;  // never connected: the first command stays in flight, unanswered
    Results results;
    for (int i = 0; i < 12; ++i) link.comm->ReadAngle(results.Make());
    ASSERT_EQ(results.Count(), 1u);  // at once, on the caller's thread
    EXPECT_EQ(ErrorText(results.At(0)), "Rotator Command Queue Full");
    EXPECT_EQ(link.comm->QueuedCount(), 11u);
}

TEST(RotatorCommunicator, RepliesSplitWrongOrNotDigits)
{
    struct Case {
        std::vector<std::string> switches;
        std::string error;
    } cases[] = {
        {{"--split", "MRL"}, ""},
        {{"--wrong", "MRL"}, "Failed parsing response"},
        {{"--bad-data", "MRL"}, "Failed parsing response"},
    };
    for (const Case& c : cases) {
        StandIn standIn(c.switches);
        Link link;
        ASSERT_TRUE(link.Connect(standIn));
        Results read;
        link.comm->ReadAngle(read.Make());
        ASSERT_TRUE(read.WaitFor(1)) << c.switches[0];
        EXPECT_EQ(ErrorText(read.At(0)), c.error) << c.switches[0];
        EXPECT_EQ(read.At(0).telegram.has_value(), c.error.empty()) << c.switches[0];
        // The link goes on with the next command.
        Results next;
        link.comm->MoveTo(0.0, next.Make());
        ASSERT_TRUE(next.WaitFor(1)) << c.switches[0];
        EXPECT_EQ(ErrorText(next.At(0)), "") << c.switches[0];
    }
}

TEST(RotatorCommunicator, TimeoutAtTheNextSendThenResynchronisation)
{
    // The move's reply is held back and arrives glued in front of the read's reply.
    StandIn standIn({"--late", "MML"});
    Link link;
    ASSERT_TRUE(link.Connect(standIn));
    ASSERT_TRUE(WaitUntil([&] { return link.comm->QueuedCount() == 0; }));  // brake telegrams answered
    LogCapture log("RotatorCommunicator");
    Results move, read;
    link.comm->MoveTo(10.0, move.Make());
    ASSERT_TRUE(standIn.WaitForLog(3));
    link.Advance(200);
    link.comm->ReadAngle(read.Make());  // exactly 200 ms: not yet timed out
    EXPECT_EQ(move.Count(), 0u);
    EXPECT_EQ(link.comm->QueuedCount(), 2u);
    link.Advance(1);
    link.comm->SetBrake(true);  // fails the move and writes the read
    ASSERT_EQ(move.Count(), 1u);
    EXPECT_EQ(ErrorText(move.At(0)), "Rotator command response timed out");
    EXPECT_TRUE(log.Has("Command reply timeout"));
    // The late move reply in front is skipped: the read gets its own reply.
    ASSERT_TRUE(read.WaitFor(1));
    EXPECT_EQ(ErrorText(read.At(0)), "");
    ASSERT_TRUE(read.At(0).telegram);
    EXPECT_EQ(read.At(0).telegram->ToString(), "#AMRL489333R\r\n");
    ASSERT_TRUE(standIn.WaitForLog(5));
    EXPECT_EQ(standIn.Log().back(), "#AMBS000000W");
    EXPECT_TRUE(WaitUntil([&] { return link.comm->QueuedCount() == 0; }));
}

TEST(RotatorCommunicator, SocketErrorsReachTheConnectCallback)
{
    int port = 0;
    {
        StandIn gone;
        port = gone.Port();
    }
    Link refused;
    refused.comm->Connect("127.0.0.1", port, refused.connect.Make());
    ASSERT_TRUE(refused.connect.WaitFor(1));
    EXPECT_EQ(ErrorText(refused.connect.At(0)), "Failed to Connect. Error code: 0");  // refused

    StandIn standIn;
    Link link;
    ASSERT_TRUE(link.Connect(standIn));
    standIn.Kill();
    ASSERT_TRUE(link.connect.WaitFor(2));
    EXPECT_EQ(ErrorText(link.connect.At(1)), "Failed to Connect. Error code: 1");  // closed by the peer
}

TEST(RotatorCommunicator, DestructionWithQueuedCommandsCallsNothing)
{
    StandIn standIn({"--silent", "ALL"});
    Link link;
    ASSERT_TRUE(link.Connect(standIn));
    Results results;
    for (int i = 0; i < 5; ++i) link.comm->ReadAngle(results.Make());
    ASSERT_TRUE(standIn.WaitForLog(1));
    link.comm.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(results.Count(), 0u);
    EXPECT_EQ(link.connect.Count(), 1u);  // closing our side is no error
}

}  // namespace
