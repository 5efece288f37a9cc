// The rotator against the python stand-in: what it refuses before connecting, the connect
// sequence and polling, moves with arrival, scans with their validation, stop, a lost link, and
// replies whose data is not a number.
#include "RotatorTestSupport.h"

#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "model/ThreadName.h"
#include "services/SettingsKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

using rotatortest::ErrorText;
using rotatortest::Results;
using rotatortest::StandIn;
using rotatortest::WaitUntil;

namespace {

// Quick polls; replies may come late on a loaded machine, and no test here waits for a time-out.
const Rotator::Timing kFast{10, 2000.0};

RotatorConfig Config(int port)
{
    RotatorConfig c;
    c.defaultAddress = "127.0.0.1";
    c.defaultPort = port;
    c.speedMap = {{0, 0.02}, {1, 0.005}, {2, 0.001}};
    return c;
}

// The data digits of the move telegrams the stand-in received, in order.
std::vector<std::string> Moves(const StandIn& s)
{
    // A logged telegram looks like #AMRL000000R: the command is the three characters from index 2
    // and the data the six from index 5. Polls carry MRL and are skipped.
    std::vector<std::string> out;
    for (const std::string& t : s.Log())
        if (t.compare(2, 3, "MML") == 0) out.push_back(t.substr(5, 6));
    return out;
}

// Formats an angle as the six data digits of a telegram, for example 90 degrees as 404000 and -5
// as 505333. Expectations built with it check which angles are visited; the conversion itself is
// pinned by the literal digits in the move test.
std::string Counts(double degrees)
{
    TelegramStruct t(11);
    t.SetData(Rotator::DegreesToCounts(degrees));
    return t.Data();
}

// A rotator connected to a stand-in.
struct Connected {
    // First member, so it is started before the rotator needs its port and destroyed after the
    // rotator has gone.
    StandIn standIn;
    std::unique_ptr<IRotator> rotator;
    Results connect;

    explicit Connected(const std::vector<std::string>& switches = {}, RotatorConfig config = Config(0),
                       bool connectNow = true)
        : standIn(switches)
    {
        config.defaultPort = standIn.Port();
        rotator = CreateRotator(config, kFast);
        // Passing false leaves room to register callbacks before the first state change.
        if (connectNow) Connect();
    }
    void Connect() { rotator->Connect(connect.Make()); }
    // Waits for the first connect result, and looks at it only if it came. The same Results also
    // receives a later loss of the link as its second entry.
    bool Ready() { return connect.WaitFor(1) && !connect.At(0).error; }
};

// Requests with a callback must answer with an error even though no link exists, while the
// commands without one are silently ignored. Connect is not called, so the port number plays no
// part.
TEST(Rotator, BeforeConnectingNothingIsSent)
{
    auto rotator = CreateRotator(Config(1), kFast);
    Results move, read, started, finished;
    rotator->Move(10.0, move.Make());
    rotator->ReadAngle(read.Make());
    rotator->Scan(Rotator::ScanningParams{false, 0, 100, 20, 1}, started.Make(), finished.Make());
    rotator->SetSpeed(10);
    rotator->FactoryDefaults();
    rotator->StopAction();
    for (const Results* r : {&move, &read, &started}) {
        ASSERT_TRUE(r->WaitFor(1));
        EXPECT_EQ(ErrorText(r->At(0)), "Rotator is not connected");
    }
    // A refused scan reports through the started callback alone; finished belongs to scans that
    // ran.
    EXPECT_EQ(finished.Count(), 0u);
    EXPECT_FALSE(rotator->GetState().connected);
    rotator->Disconnect();  // nothing to drop
}

TEST(Rotator, ConnectSequenceThenPolling)
{
    Connected c({}, Config(0), false);
    std::string thread;
    c.rotator->Connect(Rotator::Callback([&](const Rotator::CallbackParams&) { thread = CurrentThreadName(); }));
    ASSERT_TRUE(WaitUntil([&] { return !thread.empty(); }));
    EXPECT_EQ(thread, "RotatorThread");  // callbacks come on the rotator's own thread
    EXPECT_TRUE(c.rotator->GetState().connected);
    // Eight entries are the four telegrams of the connect sequence and at least four polls.
    ASSERT_TRUE(c.standIn.WaitForLog(8));
    const auto log = c.standIn.Log();
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
              (std::vector<std::string>{"#AMBP000100W", "#AMBS000000W", "#AMSP000050W", "#AMRL000000R"}));
    for (std::size_t i = 4; i < log.size(); ++i) EXPECT_EQ(log[i], "#AMRL000000R");

    // Listeners get every polled reply while their owner keeps them.
    auto seen = std::make_shared<std::atomic<int>>(0);
    auto listener = std::make_shared<IRotator::TelegramListener>([seen](const TelegramStruct& t) {
        if (t.ToString() == "#AMRL500000R\r\n") ++*seen;
    });
    c.rotator->AddTelegramListener(listener);
    ASSERT_TRUE(WaitUntil([&] { return *seen >= 3; }));
    listener.reset();
    const int afterRelease = *seen;
    // Waiting for three more log entries gives the released listener several chances to be called
    // wrongly before the counter is checked.
    const std::size_t polled = c.standIn.Log().size();
    ASSERT_TRUE(c.standIn.WaitForLog(polled + 3));
    EXPECT_LE(*seen, afterRelease + 1);  // at most a call already under way

    c.rotator->Disconnect();
    EXPECT_FALSE(c.rotator->GetState().connected);
    // Taken after the disconnect, so the final comparison shows that the refused read sent
    // nothing.
    const std::size_t sent = c.standIn.Log().size();
    Results read;
    c.rotator->ReadAngle(read.Make());
    ASSERT_TRUE(read.WaitFor(1));
    EXPECT_EQ(ErrorText(read.At(0)), "Rotator is not connected");
    EXPECT_EQ(c.standIn.Log().size(), sent);
}

// One count is 0.0009375 degrees, so a requested 10 degrees is 10666.67 counts, rounded to 10667.
// The rotator is sent 500000 - 10667 = 489333 and reports 10.0003125, not 10.
TEST(Rotator, MoveReportsArrivalAndRefusesAnglesOutsideTheCounts)
{
    // At 4000 counts a poll the 10667 counts take three polls, so intermediate positions can be
    // observed before arrival.
    Connected c({"--step", "4000"});
    ASSERT_TRUE(c.Ready());
    std::vector<Rotator::State> states;
    std::mutex statesMutex;
    // The callback runs on the rotator's thread, hence the mutex around the vector.
    auto remove = c.rotator->AddStateCallback([&](const Rotator::State& s) {
        std::lock_guard<std::mutex> lock(statesMutex);
        states.push_back(s);
    });

    Results arrived;
    c.rotator->Move(10.0, arrived.Make());
    ASSERT_TRUE(arrived.WaitFor(1));
    EXPECT_EQ(ErrorText(arrived.At(0)), "");
    EXPECT_NEAR(arrived.At(0).pan, 10.0003125, 1e-9);
    EXPECT_EQ(arrived.At(0).tilt, 0.0);
    EXPECT_EQ(Moves(c.standIn), std::vector<std::string>{"489333"});
    const Rotator::State s = c.rotator->GetState();
    EXPECT_FALSE(s.pan_moving);
    EXPECT_NEAR(s.pan, 10.0003125, 1e-9);
    // The callback refers to locals that are destroyed before the rotator in c, so it has to be
    // unregistered within the test.
    remove();
    {
        std::lock_guard<std::mutex> lock(statesMutex);
        // Moving was reported, then the pan on its way (4000 counts a poll), then the stop.
        ASSERT_GE(states.size(), 4u);
        EXPECT_TRUE(states.front().pan_moving);
        EXPECT_FALSE(states.back().pan_moving);
    }

    // To the angle it stands at: arrival at the first poll after the acknowledgement.
    Results again;
    c.rotator->Move(10.0, again.Make());
    ASSERT_TRUE(again.WaitFor(1));
    EXPECT_EQ(ErrorText(again.At(0)), "");

    Results refused;
    // The data field holds six digits, 000000 to 999999. 468.7505 degrees rounds to count -1 and
    // -468.75 would need 1000000, so both are refused. NaN is included because ordinary range
    // comparisons with it are false.
    for (double degrees : {468.75 + 0.0005, -468.75, 1000.0, std::numeric_limits<double>::quiet_NaN()})
        c.rotator->Move(degrees, refused.Make());
    ASSERT_TRUE(refused.WaitFor(4));
    EXPECT_EQ(ErrorText(refused.At(0)), "Pan angle out of the rotator's range: 468.750500");
    EXPECT_EQ(ErrorText(refused.At(1)), "Pan angle out of the rotator's range: -468.750000");
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NE(ErrorText(refused.At(i)), "") << i;
    // The edges of the field are still moves.
    Results edge;
    c.rotator->Move(468.75, edge.Make());
    c.rotator->StopAction();
    ASSERT_TRUE(WaitUntil([&] {
        const auto log = c.standIn.Log();
        return std::find(log.begin(), log.end(), "#AGST000000W") != log.end();
    }));
    // The four refused angles left no trace: two moves to 10 degrees and the one to the edge are
    // the whole list.
    EXPECT_EQ(Moves(c.standIn), (std::vector<std::string>{"489333", "489333", "000000"}));
    EXPECT_EQ(edge.Count(), 0u);  // stopped before arriving: the action is gone
}

// The sector centre starts half a sector inside the start angle and advances by 19 degrees, a 20
// degree sector less its overlap. After 86 the next would be 105, which is beyond the last allowed
// centre of 100 - 10, so the scan ends with 90.
TEST(Rotator, ScanVisitsEverySectorThenFinishes)
{
    Connected c;
    ASSERT_TRUE(c.Ready());
    Results started, finished;
    c.rotator->Scan(Rotator::ScanningParams{false, 0, 100, 20, 1}, started.Make(), finished.Make());
    ASSERT_TRUE(started.WaitFor(1));
    EXPECT_EQ(ErrorText(started.At(0)), "");
    ASSERT_TRUE(finished.WaitFor(1));
    EXPECT_EQ(ErrorText(finished.At(0)), "");
    EXPECT_EQ(started.Count(), 1u);
    std::vector<std::string> expected;
    for (double centre : {10.0, 29.0, 48.0, 67.0, 86.0, 90.0}) expected.push_back(Counts(centre));
    EXPECT_EQ(Moves(c.standIn), expected);
    const Rotator::State s = c.rotator->GetState();
    EXPECT_FALSE(s.is_scanning);
    // 90 degrees is a whole number of counts, so the position read back carries no rounding from
    // the conversion.
    EXPECT_DOUBLE_EQ(s.pan, 90.0);
}

// With start above stop the centres descend: 50, 31, 12, and then 10 because 12 - 19 would pass
// the last centre. A continuous scan then jumps back to 50 instead of sweeping up again.
TEST(Rotator, ContinuousScanRunsDownAndRepeatsUntilAMoveReplacesIt)
{
    Connected c;
    ASSERT_TRUE(c.Ready());
    Results started, finished;
    c.rotator->Scan(Rotator::ScanningParams{true, 60, 0, 20, 2}, started.Make(), finished.Make());
    ASSERT_TRUE(WaitUntil([&] { return Moves(c.standIn).size() >= 6; }));
    EXPECT_TRUE(c.rotator->GetState().is_scanning);
    const auto moves = Moves(c.standIn);
    EXPECT_EQ(std::vector<std::string>(moves.begin(), moves.begin() + 6),
              (std::vector<std::string>{Counts(50), Counts(31), Counts(12), Counts(10), Counts(50), Counts(31)}));
    Results arrived;
    c.rotator->Move(-5.0, arrived.Make());
    ASSERT_TRUE(arrived.WaitFor(1));
    EXPECT_FALSE(c.rotator->GetState().is_scanning);
    // A scan that is replaced is dropped without a finished call, so that callback means
    // completion only.
    EXPECT_EQ(finished.Count(), 0u);
    EXPECT_EQ(Moves(c.standIn).back(), Counts(-5));

    c.rotator->Scan(Rotator::ScanningParams{true, 0, 100, 20, 0}, started.Make(), finished.Make());
    // The same Results already holds the first scan's start, so the second start is entry number
    // two. Waiting for it ensures the stop meets a scan that is under way.
    ASSERT_TRUE(started.WaitFor(2));
    c.rotator->StopAction();
    c.rotator->FactoryDefaults();
    c.rotator->SetSpeed(12.25);
    // Apart from the polls: the stop, the factory defaults and the speed, in this order.
    auto commands = [&] {
        std::vector<std::string> out;
        for (const std::string& t : c.standIn.Log())
            if (t != "#AMRL000000R") out.push_back(t);
        return out;
    };
    // The connect sequence has already left entries in the log, so back() has an element to
    // return. The speed command is the last one issued, so once it shows up the two before it can
    // be checked by position.
    ASSERT_TRUE(WaitUntil([&] { return commands().back() == "#AMSP000025W"; }));
    const auto log = commands();
    EXPECT_EQ(log[log.size() - 3], "#AGST000000W");
    EXPECT_EQ(log[log.size() - 2], "#AMFR000000W");
    EXPECT_FALSE(c.rotator->GetState().is_scanning);
}

// Each rule is broken by a case of its own: sector size, angle limits, room for one sector, and
// speed index. The sector must fit between the angles, so 0 to 10 is too narrow for 20 degrees. A
// failed check reaches the started callback as an exception pointer.
TEST(Rotator, ScanParametersAreChecked)
{
    Connected c;
    ASSERT_TRUE(c.Ready());
    struct Case {
        Rotator::ScanningParams params;
        const char* message;
    } cases[] = {
        {{false, 0, 100, 0, 1}, "Invalid sectorSize: 0.000000"},
        {{false, 0, 100, -5, 1}, "Invalid sectorSize: -5.000000"},
        {{false, 0, 100, 180.5, 1}, "Invalid sectorSize: 180.500000"},
        {{false, -179, 10, 20, 1}, "Invalid start/stop angle: Start: -179.000000 Stop: 10.000000"},
        {{false, 10, 178.5, 20, 1}, "Invalid start/stop angle: Start: 10.000000 Stop: 178.500000"},
        {{false, 0, 10, 20, 1},
         "Scanning section doesn't fit between Start/Stop angles: Start: 0.000000 Stop: 10.000000 Sector Size: "
         "20.000000"},
        {{false, 50, 50, 20, 1},
         "Scanning section doesn't fit between Start/Stop angles: Start: 50.000000 Stop: 50.000000 Sector Size: "
         "20.000000"},
        {{false, 0, 100, 20, 3}, "Unknown Speed: 3"},
        {{false, 0, 100, 20, -1}, "Unknown Speed: -1"},
    };
    for (const Case& k : cases) {
        // Fresh results for each case, so entry 0 belongs to the case at hand.
        Results started, finished;
        c.rotator->Scan(k.params, started.Make(), finished.Make());
        ASSERT_TRUE(started.WaitFor(1)) << k.message;
        EXPECT_EQ(ErrorText(started.At(0)), k.message);
        try {
            // Rethrowing is the way to test the dynamic type inside an exception pointer; callers
            // can rely on catching ScanningError apart from other failures.
            std::rethrow_exception(started.At(0).error);
        } catch (const Rotator::ScanningError&) {
        } catch (...) {
            ADD_FAILURE() << "not a ScanningError: " << k.message;
        }
    }
    EXPECT_TRUE(Moves(c.standIn).empty());
    EXPECT_FALSE(c.rotator->GetState().is_scanning);

    // An overlap of a whole sector would never leave the first one.
    RotatorConfig config = Config(0);
    // The advance per step is the sector less its overlapped part, so a fraction of 1.0 gives 20 -
    // 20 = 0 degrees and the scan would stand still.
    config.scanningSectionOverlap = 1.0;
    Connected bad({}, config);
    ASSERT_TRUE(bad.Ready());
    Results started, finished;
    bad.rotator->Scan(Rotator::ScanningParams{false, 0, 100, 20, 1}, started.Make(), finished.Make());
    ASSERT_TRUE(started.WaitFor(1));
    EXPECT_EQ(ErrorText(started.At(0)), "Invalid scanning_section_overlap: 1.000000");
}

TEST(Rotator, LostLinkReportsTheErrorAndDisconnects)
{
    Connected c;
    ASSERT_TRUE(c.Ready());
    c.standIn.Kill();
    // The callback given to Connect stays in use after success: entry 0 is the connection, entry 1
    // the loss of the link.
    ASSERT_TRUE(c.connect.WaitFor(2));
    EXPECT_EQ(ErrorText(c.connect.At(1)), "Failed to Connect. Error code: 1");
    EXPECT_FALSE(c.rotator->GetState().connected);
    Results move;
    c.rotator->Move(5.0, move.Make());
    ASSERT_TRUE(move.WaitFor(1));
    EXPECT_EQ(ErrorText(move.At(0)), "Rotator is not connected");
}

// A rotator that accepts the connection but answers nothing is never connected; one that stops
// answering is disconnected after a few unanswered polls.
TEST(Rotator, SilentRotatorIsNotConnected)
{
    // The short reply time-out of 50 and the limit of 3 unanswered polls make the silence show
    // quickly, unlike the generous timing of the other tests.
    const Rotator::Timing quick{10, 50.0, 3};
    for (const bool answersFirst : {false, true}) {
        SCOPED_TRACE(answersFirst);
        // Brake power, brake, speed, the first read and a few polls are answered, then nothing.
        StandIn standIn(answersFirst ? std::vector<std::string>{"--mute-after", "8"}
                                     : std::vector<std::string>{"--silent", "ALL"});
        auto rotator = CreateRotator(Config(standIn.Port()), quick);
        Results connect;
        rotator->Connect(connect.Make());
        ASSERT_TRUE(connect.WaitFor(1));
        if (answersFirst) {
            EXPECT_EQ(ErrorText(connect.At(0)), "");
            // The connection first succeeds and the same callback then reports the silence,
            // whereas a rotator that is mute from the start gets the error as its first and only
            // checked result.
            ASSERT_TRUE(connect.WaitFor(2));
            EXPECT_EQ(ErrorText(connect.At(1)), "Rotator not responding");
        } else {
            EXPECT_EQ(ErrorText(connect.At(0)), "Rotator not responding");
        }
        EXPECT_FALSE(rotator->GetState().connected);
        Results read;
        rotator->ReadAngle(read.Make());
        ASSERT_TRUE(read.WaitFor(1));
        EXPECT_EQ(ErrorText(read.At(0)), "Rotator is not connected") << "no queue of unanswered requests";
    }
}

TEST(Rotator, RepliesWithoutDigitsChangeNothing)
{
    Connected c({"--bad-data", "MRL"});
    // Connecting succeeds although the reply to the first angle read has no usable digits: the
    // sequence needs an answer there, not a number.
    ASSERT_TRUE(c.Ready());
    auto seen = std::make_shared<std::atomic<int>>(0);
    auto listener = std::make_shared<IRotator::TelegramListener>([seen](const TelegramStruct&) { ++*seen; });
    c.rotator->AddTelegramListener(listener);
    Results read;
    c.rotator->ReadAngle(read.Make());
    ASSERT_TRUE(read.WaitFor(1));
    EXPECT_EQ(ErrorText(read.At(0)), "Failed parsing response");
    ASSERT_TRUE(c.standIn.WaitForLog(10));  // several polls
    // Listeners are not handed replies that fail to parse, so a data provider hanging on the
    // rotator does not see them either.
    EXPECT_EQ(*seen, 0);
    // Bad data read as the number 0 would be count 0, which is 468.75 degrees. The position has to
    // stay at its initial value instead.
    EXPECT_EQ(c.rotator->GetState().pan, 0.0);  // never 468.75
}

TEST(Rotator, StateCallbacksAddAndRemoveTheirOwnEntries)
{
    Connected c({}, Config(0), false);
    std::atomic<int> a{0}, b{0};
    auto removeFirstA = c.rotator->AddStateCallback([&](const Rotator::State&) { ++a; });
    auto removeSecondA = c.rotator->AddStateCallback([&](const Rotator::State&) { ++a; });
    // The returned remover is discarded, and the entry stays registered: b still counts the
    // disconnect below.
    c.rotator->AddStateCallback([&](const Rotator::State&) { ++b; });
    c.Connect();
    ASSERT_TRUE(c.Ready());
    // Connecting reports one state change, seen once by each entry. The polls that follow find the
    // same pan and report nothing, which keeps these exact counts stable.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    removeFirstA();
    // Both a entries do the same thing, so removal has to go by entry; a second call that took the
    // other one would leave a at 2 after the disconnect.
    removeFirstA();  // twice: still only its own
    c.rotator->Disconnect();
    // Checked without waiting: the state callbacks have run by the time Disconnect returns.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 2);
    removeSecondA();
    c.rotator.reset();
    // A remover may be kept longer than the rotator, so calling it then must do nothing.
    removeSecondA();  // after the rotator is gone
}

}  // namespace

namespace {

TEST(Rotator, DeletedFromItsOwnCallbacks)
{
    // From the arrival of a move: deep inside the link's reply handling on the rotator thread.
    {
        Connected c;
        ASSERT_TRUE(c.Ready());
        // Ownership moves out of the fixture into the callback, so the fixture's empty pointer
        // does not delete the rotator a second time.
        IRotator* rotator = c.rotator.release();
        std::atomic<bool> gone{false};
        rotator->Move(3.0, Rotator::Callback([&](const Rotator::CallbackParams&) {
            delete rotator;
            // Set only after the delete has returned, so the test cannot leave the block while the
            // destructor is still running.
            gone = true;
        }));
        ASSERT_TRUE(WaitUntil([&] { return gone.load(); }));
    }
    // From a state callback while connecting, and a disconnect asked from inside a callback.
    {
        StandIn standIn;
        IRotator* rotator = CreateRotator(Config(standIn.Port()), kFast).release();
        std::atomic<bool> gone{false};
        rotator->AddStateCallback([&](const Rotator::State& s) {
            // States reported before the connection is up are ignored, so the delete happens once,
            // in the middle of connecting.
            if (!s.connected) return;
            rotator->Disconnect();  // queued behind this callback
            delete rotator;
            gone = true;
        });
        // An empty callback is accepted by Connect; the state callback is what this case observes.
        rotator->Connect(Rotator::Callback());
        ASSERT_TRUE(WaitUntil([&] { return gone.load(); }));
    }
    // The thread objects are deleted on this thread.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
