// The data machine base: calls move to the machine thread, a burst runs only its newest call,
// calls made before initialisation wait, a failing body is logged, each body reaches its nodes
// and state, and the graph goes on the machine thread.

#include "Engine/SonarInfo.h"
#include "Engine/StateManager.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "machines/Builder.h"
#include "machines/DataMachine.h"
#include "machines/SonarBuilder.h"
#include "model/NodePackets.h"
#include "model/SonarStatus.h"
#include "RecordedSession/ImageRecorder.h"
#include "model/ProcessPacketNodeBase.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/SideLobeSuppressionNode.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointF>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Each call wraps a new SonarStatus, so packets sent in a loop share no status object.
std::shared_ptr<ZELKPacket> StatusPacket() { return std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(), 0); }

// The live graph of one head, with the base's nodes in reach.
class LiveBuilder : public SonarBuilder {
public:
    LiveBuilder() : SonarBuilder(11, 0) {}
    // These accessors lend raw pointers out of the base's owning members and transfer nothing. A
    // pointer taken here should not be kept past Cleanup(), which deletes the builder.
    TrafficNode* ViewStopper() { return m_viewStopper.get(); }
    TrafficNode* MotionViewStopper() { return m_motionViewStopper.get(); }
    TrafficNode* MotionTrafficFilter() { return m_motionTrafficFilter.get(); }
    DisplayGain* Gain() { return m_displayGain.get(); }
    TVGNode* Tvg() { return m_tvg.get(); }
    GammaFilterNode* Gamma() { return m_gamma.get(); }
    GammaFilterNode* SideScanGamma() { return m_ssGamma.get(); }
    BrightnessContrastNode* Brightness() { return m_brightnessContrast.get(); }
    BrightnessContrastNode* SideScanBrightness() { return m_ssBrightness.get(); }
};

// Builds the live graph on its own thread at start-up, as the live machine does; until then it is
// not initialised and calls wait.
class TestMachine : public DataMachine {
    Q_OBJECT
public:
    // With start false the thread runs but m_builder stays null, so _Initialized() answers false
    // and calls are held until the test calls StartUp().
    explicit TestMachine(bool start = true) {
        // The state manager is in place before the thread starts, so nothing that runs there can
        // find it missing.
        m_stateManager = std::make_unique<StateManager>();
        StartThread("TestMachine");
        if (start)
            StartUp();
    }
    ~TestMachine() override {
        // Cleanup() must come before StopThread(): it hands itself to the machine thread and
        // blocks, which needs that thread's event loop still turning. After an explicit Cleanup()
        // in the test it finds no builder and leaves early.
        Cleanup();
        StopThread();
    }
    // Waits until the graph stands, so a test can use Graph() straight afterwards. It must be
    // called from another thread, because a blocking queued call to one's own thread deadlocks.
    void StartUp() {
        QMetaObject::invokeMethod(
            this,
            [this] {
                machineThread = std::this_thread::get_id();
                auto* builder = new LiveBuilder;
                builder->CreateNodes();
                builder->ConnectNodes();
                // The pointer is published once the nodes exist and are connected, since
                // _Initialized() tests nothing else. Set earlier, it would let a call reach a
                // half-built graph. Held calls are released after it because they need an
                // initialised machine.
                m_builder = builder;
                ReleaseHeldCalls();
            },
            Qt::BlockingQueuedConnection);
    }
    // Throwing here makes a body fail at the moment it asks for the graph, which is how the tests
    // provoke an exception on the machine thread.
    Builder* GetBuilder() override {
        if (failing)
            throw std::runtime_error("builder gone");
        return m_builder.load();
    }
    bool _Initialized() override { return m_builder.load() != nullptr; }
    void SetStreamingMode(StreamingMode) override {}
    void SetPitchStabilization(bool) override {}
    // Dereferences without a check, so it is valid only between StartUp() and Cleanup().
    LiveBuilder& Graph() { return *m_builder.load(); }
    // Atomic because the test thread flips it while the machine thread reads it in GetBuilder().
    std::atomic<bool> failing{false};
    // Plain thread ids are enough: they are written inside blocking calls, and the tests read them
    // after those calls have returned.
    std::thread::id machineThread;
    std::thread::id cleanupThread;

public slots:
    // Blocking: the graph is stopped and gone when this returns.
    void Cleanup() override {
        // From another thread this posts the slot by its name, waits for it and returns false, so
        // the caller leaves with the work done. On the machine thread it returns true and the body
        // below runs.
        if (!_QueueToMachineThread("Cleanup", Qt::BlockingQueuedConnection))
            return;
        // Taking the pointer and clearing it in one step makes a second Cleanup() a no-op, and
        // turns _Initialized() false before the teardown begins.
        LiveBuilder* builder = m_builder.exchange(nullptr);
        if (!builder)
            return;
        cleanupThread = std::this_thread::get_id();
        // The recorder is reached through the builder and the nodes may still be at work, so the
        // recorder is shut down and the graph stopped before the delete frees them.
        builder->GetImageRecorder()->Shutdown();
        builder->Stop();
        delete builder;
    }

private:
    // An owning raw pointer: Cleanup() is what deletes it. It is atomic because the test thread
    // reads it through Graph() while the machine thread sets and clears it.
    std::atomic<LiveBuilder*> m_builder{nullptr};
};

// The helpers rest on Qt delivering posted events of equal priority to one object in the order
// they were posted. OnMachine() with an empty function therefore serves as a barrier: once it
// returns, the calls the test made before it have been dealt with.
class DataMachineTest : public ::testing::Test {
protected:
    // Runs f on the machine thread after everything posted before it.
    template <class F>
    void OnMachine(TestMachine& machine, F f) {
        std::promise<void> done;
        QMetaObject::invokeMethod(&machine, [&] { f(); done.set_value(); }, Qt::QueuedConnection);
        // The time limit turns a stuck machine thread into a failed assertion. Calling this from
        // the machine thread itself would run into that limit, since the thread would be waiting
        // for its own queue.
        ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    }
    // Keeps the machine thread busy until the returned promise is set.
    std::shared_ptr<std::promise<void>> Block(TestMachine& machine) {
        auto gate = std::make_shared<std::promise<void>>();
        // A shared_future can be copied into the posted function, which then holds its own handle
        // and does not depend on the test's locals. The wait inside is capped as well, so a gate
        // that is never set cannot hold the thread for good.
        std::shared_future<void> open = gate->get_future().share();
        QMetaObject::invokeMethod(&machine, [open] { open.wait_for(5s); }, Qt::QueuedConnection);
        return gate;
    }
    // Counts notifications whose hint contains the bit; one notification carrying several bits
    // counts once. The counter must outlive the machine, or at least its last state change,
    // because the connection keeps a reference to it. The return value carries nothing.
    int CountChanges(TestMachine& machine, uint64_t bit, std::atomic<int>& counter) {
        QObject::connect(machine.GetStateManager(), &StateManager::SystemStateChanged, machine.GetStateManager(),
                         [&counter, bit](std::shared_ptr<SystemState>, uint64_t hint) {
                             if (hint & bit)
                                 ++counter;
                         },
                         Qt::DirectConnection);
        return 0;
    }
};

// Three gamma calls wait behind the gate. When it opens, 1.2 and 1.4 find newer calls of their
// name pending and are skipped, and 1.6 runs, so one change is counted. The median call in between
// has its own count under its own name and is not swallowed by the burst.
TEST_F(DataMachineTest, BurstFromAnotherThreadAppliesOnlyTheNewest) {
    TestMachine machine;
    std::atomic<int> gammaChanges{0};
    CountChanges(machine, 0x200000, gammaChanges);

    // The gate goes in before the calls. Without it the machine thread could run 1.2 before 1.4
    // was posted, and both the pending count of 3 and the single change would depend on timing.
    auto gate = Block(machine);
    machine.SetGammaCorrection(1.2);
    machine.SetGammaCorrection(1.4);
    machine.SetMedianFilterMaskSize(5);
    machine.SetGammaCorrection(1.6);
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 3);
    gate->set_value();
    OnMachine(machine, [] {});

    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.6);
    EXPECT_DOUBLE_EQ(machine.Graph().Gamma()->GetGammaCorrection(), 1.6);
    // One call feeds both gamma nodes, so the main picture and the side scan must end on the same
    // value.
    EXPECT_DOUBLE_EQ(machine.Graph().SideScanGamma()->GetGammaCorrection(), 1.6);
    EXPECT_EQ(machine.GetStateManager()->GetMedianFilterMaskSize(), 5);
    EXPECT_EQ(machine.Graph().GetMedianFilterNode()->GetMedianFilterMaskSize(), 5);
    EXPECT_EQ(gammaChanges.load(), 1);
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 0);
}

TEST_F(DataMachineTest, CallOnTheMachineThreadRunsAtOnce) {
    TestMachine machine;
    OnMachine(machine, [&] {
        // Already on the machine thread, so the body runs inside the call: the stopper is closed
        // on the next line and nothing was ever left pending.
        machine.StopWedgeFlow(true);
        EXPECT_FALSE(machine.Graph().ViewStopper()->Passes(0));
        EXPECT_EQ(machine.PendingCalls("StopWedgeFlow"), 0);
    });
    // The same kind of call from the test thread is posted, so its effect may be checked only
    // after the barrier.
    machine.StopDataFlowToWedge(true);
    OnMachine(machine, [] {});
    EXPECT_FALSE(machine.Graph().GetWedgeTrafficStopper()->Passes(0));
}

// There is no gate here, so 1.2 may reach the machine thread before or after 1.4 is posted. In
// either case a single held call must remain and it must carry 1.4.
TEST_F(DataMachineTest, CallsBeforeInitialisationWaitAndTheNewestRuns) {
    TestMachine machine(false);
    machine.SetGammaCorrection(1.2);
    machine.SetGammaCorrection(1.4);
    OnMachine(machine, [] {});
    EXPECT_EQ(machine.HeldCallCount(), 1u);
    // A held call no longer counts as pending. If it did, later calls of that name would be taken
    // for part of an old burst.
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 0);
    EXPECT_NE(machine.GetStateManager()->GetGammaCorrection(), 1.4);

    machine.StartUp();
    // No barrier is needed: StartUp() blocks, and the held call is released inside it before it
    // returns.
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.4);
    EXPECT_EQ(machine.HeldCallCount(), 0u);

    // Nothing stays counted: a later call of that name still applies.
    machine.SetGammaCorrection(1.8);
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.8);
}

TEST_F(DataMachineTest, TvgReachesStateManagerByMeaning) {
    TestMachine machine;
    // The arguments are display, data, spreading, absorption and gain. The values all differ
    // within their type, so a swapped pair shows up: 20 must come back as spreading, 0.25 as
    // absorption and 3 as gain.
    machine.SetTVG(true, false, 20.0f, 0.25f, 3.0f);
    OnMachine(machine, [] {});
    const auto state = machine.GetStateManager()->GetSystemState();
    EXPECT_FLOAT_EQ(state->GetTvgSpreading(), 20.0f);
    EXPECT_FLOAT_EQ(state->GetTvgAbsorption(), 0.25f);
    EXPECT_FLOAT_EQ(state->GetTvgGain(), 3.0f);
    EXPECT_TRUE(state->GetTvgDisplay());
    EXPECT_FALSE(state->GetTvgData());
    // The display switch given as true also turns on the display gain node, while the data switch
    // stays false in the state.
    EXPECT_TRUE(machine.Graph().Gain()->GetEnabled());
    const CompensateTVG& scanTvg = machine.Graph().Tvg()->Member(0);
    EXPECT_FLOAT_EQ(scanTvg.GetSpreading(), 20.0f);
    EXPECT_FLOAT_EQ(scanTvg.GetAbsorption(), 0.25f);
}

TEST_F(DataMachineTest, FailingBodyIsLoggedAndLaterCallsStillRun) {
    // Declared before the machine so that it is destroyed after it and still captures during the
    // machine's teardown.
    LogCapture log("DataMachine");
    TestMachine machine;
    machine.failing = true;
    machine.SetGammaCorrection(1.3);
    // The barrier comes before the flag is cleared. Otherwise the posted body might run with
    // failing already false and nothing would be logged.
    OnMachine(machine, [] {});
    EXPECT_TRUE(log.Has("Failed executing command in SetGammaCorrection"));
    machine.failing = false;
    // The exception must neither end the machine thread nor leave a pending count behind, so a
    // second call of the same name has to apply normally.
    machine.SetGammaCorrection(1.7);
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.7);
}

TEST_F(DataMachineTest, TotalRangeFromText) {
    struct Case {
        const char* text;
        double expected;
    };
    // An expected -1.0 means the text was rejected and the seeded value left alone. "total_range
    // 12.5" splits into the word and its number; a second space, a missing number or a word in its
    // place changes nothing.
    for (const Case& c : {Case{"total_range 12.5", 12.5}, Case{"total_range  12.5", -1.0}, Case{"total_range", -1.0},
                          Case{"total_range x", -1.0}}) {
        // A new machine for each text, so a value accepted in one case cannot carry into the next.
        TestMachine machine;
        OnMachine(machine, [&] { machine.GetStateManager()->SetTotalRange(-1.0); });
        machine.SetTotalRangeFromText(c.text);
        OnMachine(machine, [] {});
        EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetTotalRange(), c.expected) << c.text;
    }
}

TEST_F(DataMachineTest, BodiesReachTheirNodesAndState) {
    TestMachine machine;
    // The calls below all have different names, so none supersedes another and one barrier at the
    // end covers them.
    machine.SetTemporalMedian(true);
    machine.SetSideScanLength(42.0);
    machine.EnableSLS(true);
    machine.SetImageQuality(3);
    machine.SetDisplayWaterColumn(false);
    machine.SetDisplaySideScan(true);
    machine.RollCompensate(true);
    // A name that matches no map is still stored as given, and the body must get through without
    // failing.
    machine.SetColorMap(QStringLiteral("no such map"));
    LeakageDetectionParameters leakage;
    leakage.heat_thresh = 75.0;
    machine.SetLeakageDetectionPars(leakage);
    OnMachine(machine, [] {});
    StateManager* state = machine.GetStateManager();
    EXPECT_TRUE(machine.Graph().GetTemporalMedianFilterNode()->GetTemporalMedian());
    EXPECT_TRUE(state->GetTemporalMedian());
    EXPECT_DOUBLE_EQ(state->GetSideScanLength(), 42.0);
    // The length must reach the accumulator that builds the image as well as the stored state; a
    // body that updated just one of them would pass half of these checks.
    EXPECT_DOUBLE_EQ(machine.Graph().GetSideScanNode()->Accumulator32f().GetLength(), 42.0);
    EXPECT_TRUE(state->IsSLSEnabled());
    EXPECT_TRUE(machine.Graph().GetSideLobeSuppressionNode()->IsEnabled());
    EXPECT_EQ(state->GetColorMap(), QStringLiteral("no such map"));
    EXPECT_DOUBLE_EQ(state->GetLeakageDetectionPars().heat_thresh, 75.0);
    EXPECT_DOUBLE_EQ(machine.Graph().GetLeakageDetectionNode()->GetParameters().heat_thresh, 75.0);
    EXPECT_EQ(state->GetImageQuality(), 3);
    EXPECT_FALSE(state->GetDisplayWaterColumn());
    EXPECT_TRUE(state->GetDisplaySideScan());
}

// Walks one machine through the coupling, each step starting from the state the last one left:
// leakage detection pulls motion detection on, switching motion detection off takes leakage
// detection with it, and the sub-wedge switches motion detection on again.
TEST_F(DataMachineTest, MotionAndLeakageDetectionFollowEachOther) {
    TestMachine machine;
    StateManager* state = machine.GetStateManager();

    machine.EnableLeakageDetection(true);  // motion detection is off: it comes on too
    OnMachine(machine, [] {});
    EXPECT_TRUE(state->IsLeakageDetectionEnabled());
    EXPECT_TRUE(state->GetMotionDetectionParameters().enable_md);

    machine.EnableMotionDetection(false);  // leakage detection goes off with it
    OnMachine(machine, [] {});
    EXPECT_FALSE(state->GetMotionDetectionParameters().enable_md);
    EXPECT_FALSE(state->IsLeakageDetectionEnabled());

    machine.EnableSubWedge(true);
    OnMachine(machine, [] {});
    EXPECT_TRUE(state->GetMotionDetectionParameters().sub_wedge.enabled);
    EXPECT_TRUE(state->GetMotionDetectionParameters().enable_md);

    // Stopping gives extra_value 0.0 and resuming gives -1.0. Copying the earlier extra_value back
    // into the new record then makes a full comparison possible, which proves that no other
    // compared field was touched.
    for (bool stop : {true, false}) {
        const MotionParameters before = state->GetMotionDetectionParameters();
        machine.StopLearning(stop);
        OnMachine(machine, [] {});
        MotionParameters after = state->GetMotionDetectionParameters();
        EXPECT_DOUBLE_EQ(after.extra_value, stop ? 0.0 : -1.0);
        after.extra_value = before.extra_value;
        EXPECT_TRUE(after == before);
    }
}

// Before a ping the getters answer null, so callers have to test the result. Clearing the side
// scan with nothing collected must not throw either.
TEST_F(DataMachineTest, ProductsAreEmptyBeforeAnyPing) {
    TestMachine machine;
    EXPECT_EQ(machine.GetWC(), nullptr);
    EXPECT_EQ(machine.GetBathy(), nullptr);
    EXPECT_EQ(machine.GetSS(), nullptr);
    EXPECT_NO_THROW(machine.ClearSideScan());
}

// Every operation that marshals, called from another thread while the machine thread is busy.
struct MarshalledCall {
    // Must be the exact slot name, since PendingCalls() looks the count up by it.
    const char* name;
    std::function<void(DataMachine&)> call;
};

// Gives each operation once with harmless arguments, so a pending count of exactly 1 can be
// expected for each name. A new marshalled operation needs a row here to be covered. The parameter
// records are captured by value because these locals are gone when the list is used.
std::vector<MarshalledCall> MarshalledCalls() {
    MotionParameters motion;
    SubWedgeParams subWedge;
    LeakageDetectionParameters leakage;
    SLSParameters sls;
    GraphicsParameters graphics;
    return {
        {"SetMedianFilterMaskSize", [](DataMachine& m) { m.SetMedianFilterMaskSize(3); }},
        {"SetTemporalMedian", [](DataMachine& m) { m.SetTemporalMedian(true); }},
        {"SetBrightnessContrast", [](DataMachine& m) { m.SetBrightnessContrast(2.0f, 0.5f); }},
        {"SetColorMap", [](DataMachine& m) { m.SetColorMap(QStringLiteral("none")); }},
        {"SetGammaCorrection", [](DataMachine& m) { m.SetGammaCorrection(1.1); }},
        {"SetSideScanLength", [](DataMachine& m) { m.SetSideScanLength(12.0); }},
        {"EnableMotionDetection", [](DataMachine& m) { m.EnableMotionDetection(false); }},
        {"SetMotionDetectionParameters", [motion](DataMachine& m) { m.SetMotionDetectionParameters(motion); }},
        {"StopLearning", [](DataMachine& m) { m.StopLearning(true); }},
        {"EnableSubWedge", [](DataMachine& m) { m.EnableSubWedge(false); }},
        {"SetSubWedgeParams", [subWedge](DataMachine& m) { m.SetSubWedgeParams(subWedge); }},
        {"EnableSLS", [](DataMachine& m) { m.EnableSLS(true); }},
        {"SetSLSParameters", [sls](DataMachine& m) { m.SetSLSParameters(sls); }},
        {"EnableLeakageDetection", [](DataMachine& m) { m.EnableLeakageDetection(false); }},
        {"ShowLeakageHeatMap", [](DataMachine& m) { m.ShowLeakageHeatMap(true); }},
        {"SetLeakageDetectionPars", [leakage](DataMachine& m) { m.SetLeakageDetectionPars(leakage); }},
        {"EnableSerialMessenger", [](DataMachine& m) { m.EnableSerialMessenger(false); }},
        {"SetSerialParams", [](DataMachine& m) { m.SetSerialParams(std::string("ttyNone"), 19200); }},
        {"EnableEthernetMessenger", [](DataMachine& m) { m.EnableEthernetMessenger(false); }},
        {"SetEthernetParams", [](DataMachine& m) { m.SetEthernetParams(uint32_t(0x7F000001), 9300); }},
        {"SetGraphicsPreferences", [graphics](DataMachine& m) { m.SetGraphicsPreferences(graphics); }},
        {"SetImageQuality", [](DataMachine& m) { m.SetImageQuality(2); }},
        {"EnableTimeTrace", [](DataMachine& m) { m.EnableTimeTrace(true); }},
        {"SetSelectedChannel", [](DataMachine& m) { m.SetSelectedChannel(4); }},
        {"SetTVG", [](DataMachine& m) { m.SetTVG(true, true, 10.0f, 0.1f, 2.0f); }},
        {"RollCompensate", [](DataMachine& m) { m.RollCompensate(true); }},
        {"SetTotalRange", [](DataMachine& m) { m.SetTotalRange(40.0); }},
        {"SetDisplayWaterColumn", [](DataMachine& m) { m.SetDisplayWaterColumn(true); }},
        {"SetDisplaySideScan", [](DataMachine& m) { m.SetDisplaySideScan(true); }},
        {"SetMsbDisplayedData", [](DataMachine& m) { m.SetMsbDisplayedData(MsbSignal2); }},
        {"StopDataFlowToWedge", [](DataMachine& m) { m.StopDataFlowToWedge(false); }},
        {"StopWedgeFlow", [](DataMachine& m) { m.StopWedgeFlow(false); }},
    };
}

TEST_F(DataMachineTest, EveryOperationIsPostedByNameAndRunsOnTheMachineThread) {
    LogCapture log("ThreadedWithQueueToSelf");
    TestMachine machine;
    // With the thread held, a posted call cannot run before its count is read, so 1 proves the
    // posting succeeded.
    auto gate = Block(machine);
    for (const MarshalledCall& c : MarshalledCalls()) {
        c.call(machine);
        EXPECT_EQ(machine.PendingCalls(c.name), 1) << c.name << ": Qt refused the posting";
    }
    gate->set_value();
    OnMachine(machine, [] {});
    // A count left above 0 would mean a posted call never arrived, and one below 0 that it was
    // taken off twice.
    for (const MarshalledCall& c : MarshalledCalls())
        EXPECT_EQ(machine.PendingCalls(c.name), 0) << c.name;
    EXPECT_TRUE(log.Lines().empty());
    // The machine was initialised from the start, so a held call here would mean an operation
    // waited for no reason.
    EXPECT_EQ(machine.HeldCallCount(), 0u);
}

// Starting at methodOffset() leaves out what the base classes declare. The order is that of the
// declarations, and the signatures are Qt's normalised ones, in which a const reference parameter
// appears as the plain type.
std::vector<std::string> OwnMethods(const QMetaObject& meta, QMetaMethod::MethodType type) {
    std::vector<std::string> signatures;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        if (meta.method(i).methodType() == type)
            signatures.push_back(meta.method(i).methodSignature().toStdString());
    return signatures;
}

TEST(DataMachineMetaObject, SlotsAndSignalsInOrderWithRegisteredTypes) {
    const QMetaObject& meta = DataMachine::staticMetaObject;
    // Order and spelling both count, so renaming, moving or retyping a slot fails here. Calls are
    // posted by these names, and a mismatch would otherwise surface only at run time. The
    // overloads that take a whole messenger record are not slots and so do not appear.
    EXPECT_EQ(OwnMethods(meta, QMetaMethod::Slot),
              (std::vector<std::string>{
                  "SetMedianFilterMaskSize(int)", "SetTemporalMedian(bool)", "SetBrightnessContrast(float,float)",
                  "SetColorMap(QString)", "SetGammaCorrection(double)", "SetSideScanLength(double)", "ClearSideScan()",
                  "EnableMotionDetection(bool)", "SetMotionDetectionParameters(MotionParameters)", "StopLearning(bool)",
                  "EnableSubWedge(bool)", "SetSubWedgeParams(SubWedgeParams)", "EnableSLS(bool)",
                  "SetSLSParameters(SLSParameters)", "EnableLeakageDetection(bool)", "ShowLeakageHeatMap(bool)",
                  "SetLeakageDetectionPars(LeakageDetectionParameters)", "EnableSerialMessenger(bool)",
                  "SetSerialParams(std::string,int)", "EnableEthernetMessenger(bool)", "SetEthernetParams(uint32_t,int)",
                  "SetGraphicsPreferences(GraphicsParameters)", "SetImageQuality(int)", "EnableTimeTrace(bool)",
                  "SetSelectedChannel(int)", "SetTVG(bool,bool,float,float,float)", "RollCompensate(bool)",
                  "SetTotalRange(double)", "SetDisplayWaterColumn(bool)", "SetDisplaySideScan(bool)",
                  "SetMsbDisplayedData(MsbDisplayedFrequency)", "StopDataFlowToWedge(bool)", "StopWedgeFlow(bool)",
                  "GetWC()", "GetBathy()", "GetSS()"}));
    EXPECT_EQ(OwnMethods(meta, QMetaMethod::Signal),
              (std::vector<std::string>{
                  "Error(QString)", "WCReady()", "BathyReady()", "SSReady()",
                  "DisplaySetupChanged(std::shared_ptr<ISonarSetup>,SonarSetupHint::EnumType)",
                  "SystemStateChanged(std::shared_ptr<SystemState>,uint64_t)", "MotionDetectImageReady(QImage)",
                  "HeatMapReady(QImage,QString)", "TimeTraceReady(std::shared_ptr<TimeTraceData>)"}));

    // Every argument and result type is known by the name the signature uses.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        // A queued call copies its arguments by type name, and Qt refuses the call if a name is
        // not registered. void has a type id of its own, so slots that return nothing pass the
        // result check too.
        const QMetaMethod method = meta.method(i);
        for (const QByteArray& type : method.parameterTypes())
            EXPECT_NE(QMetaType::type(type.constData()), int(QMetaType::UnknownType))
                << method.methodSignature().constData() << ": " << type.constData();
        EXPECT_NE(method.returnType(), int(QMetaType::UnknownType)) << method.methodSignature().constData();
    }
    // The lookup goes by text, so an alias such as uint32_t has to be known under that spelling.
    // The list also holds types that no signature above uses, such as StreamingMode and the two
    // vectors.
    for (const char* name : {"uint32_t", "std::string", "MotionParameters", "SubWedgeParams", "SLSParameters",
                             "LeakageDetectionParameters", "GraphicsParameters", "MsbDisplayedFrequency",
                             "StreamingMode", "std::shared_ptr<ProcessedBathyData>",
                             "std::shared_ptr<ProcessedWaterColData>", "std::shared_ptr<ProcessedSideScanData>",
                             "std::shared_ptr<TimeTraceData>", "std::shared_ptr<ISonarSetup>",
                             "std::shared_ptr<SystemState>", "SonarSetupHint::EnumType", "uint64_t",
                             "std::vector<int>", "std::vector<QPointF>"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
    // The containers read as sequences.
    const QVariant points = QVariant::fromValue(std::vector<QPointF>{{1.0, 2.0}, {3.0, 4.0}});
    // Asserted rather than expected, because the size check below means nothing if the conversion
    // is not there.
    ASSERT_TRUE(points.canConvert<QVariantList>());
    EXPECT_EQ(points.value<QVariantList>().size(), 2);
    EXPECT_TRUE(QVariant::fromValue(std::vector<int>{1, 2, 3}).canConvert<QVariantList>());
}

TEST_F(DataMachineTest, RemainingBodiesReachTheirNodesAndState) {
    TestMachine machine;
    StateManager* state = machine.GetStateManager();
    SLSParameters sls;
    sls.memorized_frames = 5;
    sls.step_size = 0.25;
    GraphicsParameters graphics;
    graphics.antialiasing = true;
    machine.SetBrightnessContrast(3.0f, 0.75f);
    machine.SetSLSParameters(sls);
    machine.SetGraphicsPreferences(graphics);
    machine.SetMsbDisplayedData(MsbSignal3);
    machine.EnableTimeTrace(true);
    machine.SetSelectedChannel(7);
    machine.EnableMotionDetection(true);
    // Stopping the wedge closes both view stoppers, while the motion traffic filter stays open
    // because motion detection was switched on just before. Frames still reach detection although
    // nothing is shown.
    machine.StopWedgeFlow(true);
    machine.SetSerialParams(std::string("ttyAlarm"), 19200);
    machine.SetEthernetParams(uint32_t(0x0A000002), 9300);
    OnMachine(machine, [] {});

    LiveBuilder& graph = machine.Graph();
    EXPECT_FLOAT_EQ(graph.Brightness()->GetBrightness(), 3.0f);
    EXPECT_FLOAT_EQ(graph.SideScanBrightness()->GetContrast(), 0.75f);
    EXPECT_FLOAT_EQ(state->GetBrightness(), 3.0f);
    EXPECT_EQ(state->GetSLSParameters().memorized_frames, 5);
    EXPECT_DOUBLE_EQ(state->GetSLSParameters().step_size, 0.25);
    EXPECT_TRUE(state->GetGraphicsPreferences().antialiasing);
    EXPECT_EQ(state->GetMsbDisplayedData(), 3);
    EXPECT_EQ(graph.GetTimeTraceProducer()->GetSelectedChannel(), 7);
    EXPECT_TRUE(graph.GetMotionDetectProcessor()->IsDetectionEnabled());
    EXPECT_TRUE(graph.MotionTrafficFilter()->Passes(0));
    EXPECT_FALSE(graph.ViewStopper()->Passes(0));
    EXPECT_FALSE(graph.MotionViewStopper()->Passes(0));

    // The messenger records change only the fields named; the switch stays as it was.
    const LeakageSerialMessengerParameters serial = state->GetSerialMessengerSettings();
    EXPECT_EQ(serial.port_name, "ttyAlarm");
    EXPECT_EQ(serial.baud_rate, 19200);
    // The port and speed were set without calling EnableSerialMessenger(), so the switch must
    // still be off.
    EXPECT_FALSE(serial.enabled);
    const LeakageEthernetMessengerParameters ethernet = state->GetEthernetMessengerSettings();
    EXPECT_EQ(ethernet.address, 0x0A000002u);
    EXPECT_EQ(ethernet.port, 9300);
    EXPECT_FALSE(ethernet.enabled);

    // The whole-record forms change the same fields.
    LeakageSerialMessengerParameters record;
    record.port_name = "ttyOther";
    record.baud_rate = 4800;
    // Set to true on purpose: the record form takes over the port and speed but ignores this
    // field, so the stored switch still reads false below.
    record.enabled = true;
    machine.SetSerialParams(record);
    OnMachine(machine, [] {});
    EXPECT_EQ(state->GetSerialMessengerSettings().port_name, "ttyOther");
    EXPECT_EQ(state->GetSerialMessengerSettings().baud_rate, 4800);
    EXPECT_FALSE(state->GetSerialMessengerSettings().enabled);
}

TEST_F(DataMachineTest, MessengerSwitchesConnectTheLeakageNodesLinks) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok);
    QTcpServer alarmPeer;
    // Port 0 lets the system pick a free port; serverPort() reports which one, and that is what
    // the machine is given.
    ASSERT_TRUE(alarmPeer.listen(QHostAddress::LocalHost, 0));

    TestMachine machine;
    StateManager* state = machine.GetStateManager();
    // Each link gets its parameters before its switch. The calls run in the order they were
    // posted, so the link opens with the new settings.
    machine.SetSerialParams(pty.a.toStdString(), 9600);
    machine.EnableSerialMessenger(true);
    machine.SetEthernetParams(QHostAddress(QHostAddress::LocalHost).toIPv4Address(), alarmPeer.serverPort());
    machine.EnableEthernetMessenger(true);
    OnMachine(machine, [] {});
    EXPECT_TRUE(state->GetSerialMessengerSettings().enabled);
    EXPECT_EQ(state->GetSerialMessengerSettings().port_name, pty.a.toStdString());
    EXPECT_TRUE(state->GetEthernetMessengerSettings().enabled);
    bool serialConnected = false;
    // The node is asked on the machine thread, where its link is run. The local can be captured by
    // reference because OnMachine() waits for the function to finish.
    OnMachine(machine, [&] { serialConnected = machine.Graph().GetLeakageDetectionNode()->IsSerialOutputConnected(); });
    EXPECT_TRUE(serialConnected);

    // The alarm link connects to its peer from the machine thread.
    if (!alarmPeer.hasPendingConnections()) {
        QEventLoop loop;
        QObject::connect(&alarmPeer, &QTcpServer::newConnection, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(alarmPeer.hasPendingConnections());

    machine.EnableSerialMessenger(false);
    machine.EnableEthernetMessenger(false);
    OnMachine(machine, [&] { serialConnected = machine.Graph().GetLeakageDetectionNode()->IsSerialOutputConnected(); });
    EXPECT_FALSE(serialConnected);
    EXPECT_FALSE(state->GetSerialMessengerSettings().enabled);
    EXPECT_FALSE(state->GetEthernetMessengerSettings().enabled);
}

TEST_F(DataMachineTest, SonarDescriptionAndModelKind) {
    TestMachine machine;
    ASSERT_NE(machine.GetSonarInfo(), nullptr);
    EXPECT_EQ(machine.GetModelKind(), machine.GetSonarInfo()->GetModelKind());
}

TEST_F(DataMachineTest, NestedOwnCallKeepsTheRuleAndALaterPostedCallStillApplies) {
    TestMachine machine;
    StateManager* state = machine.GetStateManager();
    // On the machine thread, ahead of a posted call of the same name: the own call consumes the
    // pending count and runs; the posted call then finds nothing pending and runs as well.
    auto gate = Block(machine);
    // In numbers: the call with 10.0 raises the count to 1, the own call with 20.0 sets it to 0
    // and applies at once, and the posted 10.0 then applies too. The final length is therefore
    // 10.0.
    double seenByOwnCall = 0.0;
    int pendingAfterOwnCall = -1;
    QMetaObject::invokeMethod(
        &machine,
        [&] {
            machine.SetSideScanLength(20.0);
            seenByOwnCall = state->GetSideScanLength();
            pendingAfterOwnCall = machine.PendingCalls("SetSideScanLength");
        },
        Qt::QueuedConnection);
    machine.SetSideScanLength(10.0);
    gate->set_value();
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(seenByOwnCall, 20.0);
    EXPECT_EQ(pendingAfterOwnCall, 0);
    EXPECT_DOUBLE_EQ(state->GetSideScanLength(), 10.0);

    // One more ordinary call shows that the count ended at 0 and not below it, where this call
    // could be misjudged.
    machine.SetSideScanLength(30.0);
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(state->GetSideScanLength(), 30.0);
    EXPECT_DOUBLE_EQ(machine.Graph().GetSideScanNode()->Accumulator16u().GetLength(), 30.0);
}

// Packets are fed in from the test thread and Cleanup() follows at once, so the teardown has to
// cope with whatever is still on its way through the graph. The source pointer must not be used
// after that, as the builder that owns it is gone.
TEST_F(DataMachineTest, TeardownRunsOnTheMachineThreadWhilePacketsFlow) {
    TestMachine machine;
    IProcessPacketNode* source = machine.Graph().GetSourceNode();
    for (int i = 0; i < 50; ++i)
        source->ProcessPacket(StatusPacket());
    machine.Cleanup();
    // Cleanup() was called from the test thread, so equal ids prove that its body moved over. The
    // destructor's later call finds no builder and does not overwrite the id.
    EXPECT_EQ(machine.cleanupThread, machine.machineThread);
    EXPECT_EQ(machine.GetBuilder(), nullptr);
    EXPECT_EQ(machine.GetWC(), nullptr);
    // Calls after the graph is gone wait again instead of touching it.
    machine.SetGammaCorrection(2.0);
    OnMachine(machine, [] {});
    EXPECT_EQ(machine.HeldCallCount(), 1u);
}

}  // namespace

#include "data_machine_tests.moc"
