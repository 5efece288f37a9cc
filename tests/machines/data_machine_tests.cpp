// The data machine base: calls move to the machine thread, a burst runs only its newest call,
// calls made before initialisation wait, and a failing body is logged.

#include "Engine/StateManager.h"
#include "machines/Builder.h"
#include "machines/DataMachine.h"
#include "model/ProcessPacketNodeBase.h"
#include "nodes/GainCompensation.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/TrafficNode.h"
#include "support/LogCapture.h"

#include <QMetaMethod>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

class ForwardNode : public ProcessPacketNodeNoChange {};

class SmallBuilder : public Builder {
public:
    void CreateNodes() override {
        m_connector.AddNode("SourceDataProcessor", &source);
        m_connector.AddNode("WedgeTraffic", m_wedgeStopper.get());
    }
    void ConnectNodes() override { m_connector.Connect("SourceDataProcessor", "WedgeTraffic"); }
    IProcessPacketNode* GetSourceNode() override { return &source; }
    TrafficNode* ViewStopper() { return m_viewStopper.get(); }
    DisplayGain* Gain() { return m_displayGain.get(); }
    ForwardNode source;
};

class TestMachine : public DataMachine {
public:
    explicit TestMachine(bool initialised) : m_initialised(initialised) {
        m_stateManager = std::make_unique<StateManager>();
        m_builder.CreateNodes();
        m_builder.ConnectNodes();
        StartThread("TestMachine");
    }
    ~TestMachine() override {
        StopThread();
        m_builder.Stop();
    }
    void Cleanup() override {}
    Builder* GetBuilder() override {
        if (failing)
            throw std::runtime_error("builder gone");
        return &m_builder;
    }
    bool _Initialized() override { return m_initialised.load(); }
    // On the machine thread.
    void Initialise() {
        m_initialised = true;
        ReleaseHeldCalls();
    }
    SmallBuilder& Graph() { return m_builder; }
    std::atomic<bool> failing{false};

private:
    std::atomic<bool> m_initialised;
    SmallBuilder m_builder;
};

class DataMachineTest : public ::testing::Test {
protected:
    // Runs f on the machine thread after everything posted before it.
    template <class F>
    void OnMachine(TestMachine& machine, F f) {
        std::promise<void> done;
        QMetaObject::invokeMethod(&machine, [&] { f(); done.set_value(); }, Qt::QueuedConnection);
        ASSERT_EQ(done.get_future().wait_for(5s), std::future_status::ready);
    }
    // Keeps the machine thread busy until the returned promise is set.
    std::shared_ptr<std::promise<void>> Block(TestMachine& machine) {
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> open = gate->get_future().share();
        QMetaObject::invokeMethod(&machine, [open] { open.wait_for(5s); }, Qt::QueuedConnection);
        return gate;
    }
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

TEST_F(DataMachineTest, BurstFromAnotherThreadAppliesOnlyTheNewest) {
    TestMachine machine(true);
    std::atomic<int> gammaChanges{0};
    CountChanges(machine, 0x200000, gammaChanges);

    auto gate = Block(machine);
    machine.SetGammaCorrection(1.2);
    machine.SetGammaCorrection(1.4);
    machine.SetMedianFilterMaskSize(5);
    machine.SetGammaCorrection(1.6);
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 3);
    gate->set_value();
    OnMachine(machine, [] {});

    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.6);
    EXPECT_EQ(machine.GetStateManager()->GetMedianFilterMaskSize(), 5);
    EXPECT_EQ(gammaChanges.load(), 1);
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 0);
}

TEST_F(DataMachineTest, CallOnTheMachineThreadRunsAtOnce) {
    TestMachine machine(true);
    OnMachine(machine, [&] {
        machine.StopWedgeFlow(true);
        EXPECT_FALSE(machine.Graph().ViewStopper()->Passes(0));
        EXPECT_EQ(machine.PendingCalls("StopWedgeFlow"), 0);
    });
    machine.StopDataFlowToWedge(true);
    OnMachine(machine, [] {});
    EXPECT_FALSE(machine.Graph().GetWedgeTrafficStopper()->Passes(0));
}

TEST_F(DataMachineTest, CallsBeforeInitialisationWaitAndTheNewestRuns) {
    TestMachine machine(false);
    machine.SetGammaCorrection(1.2);
    machine.SetGammaCorrection(1.4);
    OnMachine(machine, [] {});
    EXPECT_EQ(machine.HeldCallCount(), 1u);
    EXPECT_EQ(machine.PendingCalls("SetGammaCorrection"), 0);
    EXPECT_NE(machine.GetStateManager()->GetGammaCorrection(), 1.4);

    OnMachine(machine, [&] { machine.Initialise(); });
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.4);
    EXPECT_EQ(machine.HeldCallCount(), 0u);

    // Nothing stays counted: a later call of that name still applies.
    machine.SetGammaCorrection(1.8);
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.8);
}

TEST_F(DataMachineTest, TvgReachesStateManagerByMeaning) {
    TestMachine machine(true);
    machine.SetTVG(true, false, 20.0f, 0.25f, 3.0f);
    OnMachine(machine, [] {});
    const auto state = machine.GetStateManager()->GetSystemState();
    EXPECT_FLOAT_EQ(state->GetTvgSpreading(), 20.0f);
    EXPECT_FLOAT_EQ(state->GetTvgAbsorption(), 0.25f);
    EXPECT_TRUE(machine.Graph().Gain()->GetEnabled());
}

TEST_F(DataMachineTest, FailingBodyIsLoggedAndLaterCallsStillRun) {
    LogCapture log("DataMachine");
    TestMachine machine(true);
    machine.failing = true;
    machine.SetGammaCorrection(1.3);
    OnMachine(machine, [] {});
    EXPECT_TRUE(log.Has("Failed executing command in SetGammaCorrection"));
    machine.failing = false;
    machine.SetGammaCorrection(1.7);
    OnMachine(machine, [] {});
    EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetGammaCorrection(), 1.7);
}

TEST_F(DataMachineTest, TotalRangeFromText) {
    struct Case {
        const char* text;
        double expected;
    };
    for (const Case& c : {Case{"total_range 12.5", 12.5}, Case{"total_range  12.5", -1.0}, Case{"total_range", -1.0},
                          Case{"total_range x", -1.0}}) {
        TestMachine machine(true);
        OnMachine(machine, [&] { machine.GetStateManager()->SetTotalRange(-1.0); });
        machine.SetTotalRangeFromText(c.text);
        OnMachine(machine, [] {});
        EXPECT_DOUBLE_EQ(machine.GetStateManager()->GetTotalRange(), c.expected) << c.text;
    }
}

TEST_F(DataMachineTest, BodiesReachTheirNodesAndState) {
    TestMachine machine(true);
    machine.SetTemporalMedian(true);
    machine.SetSideScanLength(42.0);
    machine.EnableSLS(true);
    machine.SetImageQuality(3);
    machine.SetDisplayWaterColumn(false);
    machine.SetDisplaySideScan(true);
    machine.RollCompensate(true);  // no trunk: the state still records it
    OnMachine(machine, [] {});
    StateManager* state = machine.GetStateManager();
    EXPECT_TRUE(machine.Graph().GetTemporalMedianFilterNode()->GetTemporalMedian());
    EXPECT_DOUBLE_EQ(state->GetSideScanLength(), 42.0);
    EXPECT_TRUE(state->IsSLSEnabled());
    EXPECT_EQ(state->GetImageQuality(), 3);
    EXPECT_FALSE(state->GetDisplayWaterColumn());
    EXPECT_TRUE(state->GetDisplaySideScan());
}

TEST_F(DataMachineTest, MotionAndLeakageDetectionFollowEachOther) {
    TestMachine machine(true);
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

TEST_F(DataMachineTest, ProductsAreEmptyBeforeAnyPing) {
    TestMachine machine(true);
    EXPECT_EQ(machine.GetWC(), nullptr);
    EXPECT_EQ(machine.GetBathy(), nullptr);
    EXPECT_EQ(machine.GetSS(), nullptr);
    EXPECT_NO_THROW(machine.ClearSideScan());
}

TEST(DataMachineSlots, EveryMarshalledNameIsASlotWithRegisteredTypes) {
    const QMetaObject& meta = DataMachine::staticMetaObject;
    for (const char* signature :
         {"SetMedianFilterMaskSize(int)", "SetBrightnessContrast(float,float)", "SetGammaCorrection(double)",
          "SetTVG(bool,bool,float,float,float)", "SetTotalRange(double)", "StopDataFlowToWedge(bool)",
          "StopWedgeFlow(bool)", "SetTemporalMedian(bool)", "SetColorMap(QString)", "SetSideScanLength(double)",
          "EnableSLS(bool)", "SetImageQuality(int)", "EnableTimeTrace(bool)", "SetSelectedChannel(int)",
          "RollCompensate(bool)", "SetDisplayWaterColumn(bool)", "SetDisplaySideScan(bool)",
          "EnableMotionDetection(bool)", "SetMotionDetectionParameters(MotionParameters)", "StopLearning(bool)",
          "EnableSubWedge(bool)", "SetSubWedgeParams(SubWedgeParams)", "EnableLeakageDetection(bool)",
          "ShowLeakageHeatMap(bool)", "SetLeakageDetectionPars(LeakageDetectionParameters)"}) {
        const int index = meta.indexOfSlot(signature);
        ASSERT_GE(index, 0) << signature;
        const QMetaMethod method = meta.method(index);
        for (int i = 0; i < method.parameterCount(); ++i)
            EXPECT_NE(method.parameterType(i), int(QMetaType::UnknownType)) << signature;
    }
}

}  // namespace
