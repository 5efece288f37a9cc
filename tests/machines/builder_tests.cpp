// The graph builder base: branch attachment by name, source replacement, filter set-up, stopping.

#include "machines/Builder.h"
#include "machines/NodeFactories.h"
#include "imaging/ImagePresenter.h"
#include "nodes/GainCompensation.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace {

class BuilderForwardNode : public ProcessPacketNodeNoChange {};

// Registers a source and two stoppers, wired source -> "WedgeTraffic" -> "Sink".
class TestBuilder : public Builder {
public:
    void CreateNodes() override {
        m_connector.AddNode("SourceDataProcessor", &source);
        m_connector.AddNode("WedgeTraffic", m_wedgeStopper.get());
        m_connector.AddNode("Sink", &sink);
        m_connector.AddNode("ProcessingThreadSwitcher", m_processingSwitcher.get());
    }
    // Gives the source two outputs, the wedge stopper first and the processing switcher second.
    // The names have to be registered by CreateNodes before they are wired.
    void ConnectNodes() override {
        m_connector.Connect("SourceDataProcessor", "WedgeTraffic");
        m_connector.Connect("WedgeTraffic", "Sink");
        m_connector.Connect("SourceDataProcessor", "ProcessingThreadSwitcher");
    }
    IProcessPacketNode* GetSourceNode() override { return &source; }

    // These accessors open members inherited from Builder to the tests; ownership stays with the
    // builder.
    TrafficNode* ViewStopper() { return m_viewStopper.get(); }
    TrafficNode* MotionViewStopper() { return m_motionViewStopper.get(); }
    TrafficNode* MotionTrafficFilter() { return m_motionTrafficFilter.get(); }
    TrafficNode* ProcessingTrafficFilter() { return m_processingTrafficFilter.get(); }
    ThreadSwitcherNode* ProcessingSwitcher() { return m_processingSwitcher.get(); }
    ThreadSwitcherNode* MotionSwitcher() { return m_motionSwitcher.get(); }
    DisplayGain* Gain() { return m_displayGain.get(); }
    DisplayGain* SideScanGain() { return m_ssDisplayGain.get(); }
    ProcessingConnector& Connector() { return m_connector; }

    BuilderForwardNode source;
    BuilderForwardNode sink;
};

class Branch : public IProcessingBranch {
public:
    explicit Branch(std::string target) : m_target(std::move(target)) {}
    BranchAttachment GetAttachment() override { return {&node, "TestBranch", m_target}; }
    BuilderForwardNode node;

private:
    std::string m_target;
};

// The list is kept in a local so that both iterators come from the same list, even if GetOutputs
// returns a fresh copy on each call.
bool HasOutput(IProcessPacketNode* from, IProcessPacketNode* to) {
    const auto outputs = from->GetOutputs();
    return std::find(outputs.begin(), outputs.end(), to) != outputs.end();
}

class BuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Nodes are registered before they are wired, and the calls are made here, on the finished
        // object, rather than by a constructor.
        builder.CreateNodes();
        builder.ConnectNodes();
    }
    // Stop empties the output lists while source and sink, members of the builder under test, are
    // still alive. TearDown also runs after a failed assertion in the test body.
    void TearDown() override { builder.Stop(); }
    TestBuilder builder;
};

TEST_F(BuilderTest, BranchAttachesBehindItsTargetAndDetachesAgain) {
    Branch branch("WedgeTraffic");
    EXPECT_TRUE(builder.ConnectExternalBranch(&branch));
    EXPECT_EQ(builder.GetNode("TestBranch"), &branch.node);
    EXPECT_TRUE(HasOutput(builder.GetWedgeTrafficStopper(), &branch.node));
    // Behind the existing output, in the order added.
    EXPECT_EQ(builder.GetWedgeTrafficStopper()->GetOutputs().back(), &branch.node);

    // Detaching undoes the registration and the link but leaves the older output to Sink in place.
    // It has to happen before the local branch goes away, as TearDown stops the builder later than
    // that.
    builder.DisconnectExternalBranch(&branch);
    EXPECT_FALSE(builder.Connector().HasNode("TestBranch"));
    EXPECT_FALSE(HasOutput(builder.GetWedgeTrafficStopper(), &branch.node));
    EXPECT_TRUE(HasOutput(builder.GetWedgeTrafficStopper(), &builder.sink));
}

TEST_F(BuilderTest, BranchWithUnregisteredTargetIsLoggedNotThrown) {
    LogCapture log("Builder");
    Branch branch("NoSuchNode");
    bool attached = true;
    // Starting from true shows that the false checked below comes from the call.
    EXPECT_NO_THROW(attached = builder.ConnectExternalBranch(&branch));
    EXPECT_FALSE(attached);
    EXPECT_FALSE(builder.Connector().HasNode("TestBranch"));
    const auto lines = log.Lines();
    // This check is fatal because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, log4cpp::Priority::ERROR);
    EXPECT_EQ(lines[0].message, "ConnectExternalBranch(): Target source node not found");
}

TEST_F(BuilderTest, AttachToSourceReplacesOrRemovesTheNamedNode) {
    BuilderForwardNode first, second;
    builder.AttachToSource(&first, "Extra");
    EXPECT_TRUE(HasOutput(&builder.source, &first));

    // Reusing a name swaps nodes: the old one loses its link from the source, and the name now
    // leads to the new one.
    builder.AttachToSource(&second, "Extra");
    EXPECT_FALSE(HasOutput(&builder.source, &first));
    EXPECT_TRUE(HasOutput(&builder.source, &second));
    EXPECT_EQ(builder.GetNode("Extra"), &second);

    // No node: the registered one is removed from the registry and every output list.
    builder.AttachToSource(&builder.sink, "Sink");
    // Sink has two feeders by now, WedgeTraffic from the set-up and the source from the call
    // before, and this one call must cut both.
    builder.AttachToSource(nullptr, "Sink");
    EXPECT_FALSE(builder.Connector().HasNode("Sink"));
    EXPECT_FALSE(HasOutput(builder.GetWedgeTrafficStopper(), &builder.sink));
    EXPECT_FALSE(HasOutput(&builder.source, &builder.sink));

    builder.AttachToSource(nullptr, "Extra");  // the local nodes go before the fixture stops
    EXPECT_FALSE(HasOutput(&builder.source, &second));
}

TEST_F(BuilderTest, UnregisteredNamesThrowOutOfRange) {
    // A direct look-up throws, whereas attaching a branch turns an unknown target into a log line
    // and a false result.
    EXPECT_THROW(builder.GetNode("Missing"), std::out_of_range);
}

TEST_F(BuilderTest, StoppersPassEverythingUntilStoppedThenOnlySetupsAndStates) {
    for (TrafficNode* stopper : {builder.GetWedgeTrafficStopper(), builder.ViewStopper(), builder.MotionViewStopper()}) {
        for (int32_t type : {0, 1, 2, 3, 4, 9, 17})
            EXPECT_TRUE(stopper->Passes(type)) << stopper->GetName() << " type " << type;
        // A stopped node still lets types 1 and 3 through; of the seven types tried, 0, 2, 4, 9
        // and 17 are blocked.
        stopper->SetStopDataFlow(true);
        for (int32_t type : {0, 1, 2, 3, 4, 9, 17})
            EXPECT_EQ(stopper->Passes(type), type == 1 || type == 3) << stopper->GetName() << " type " << type;
        stopper->SetStopDataFlow(false);
    }
    EXPECT_EQ(builder.GetWedgeTrafficStopper()->GetName(), "WedgeTrafficStopper");
    EXPECT_EQ(builder.ViewStopper()->GetName(), "GUITrafficStopper");
    EXPECT_EQ(builder.MotionViewStopper()->GetName(), "MotionGUITrafficStopper");

    // This call shuts the two GUI stoppers and leaves the WedgeTraffic one open, so branches
    // attached behind WedgeTraffic can still get type 0.
    builder.StopWedgeFlow(true);
    EXPECT_FALSE(builder.ViewStopper()->Passes(0));
    EXPECT_FALSE(builder.MotionViewStopper()->Passes(0));
    EXPECT_TRUE(builder.GetWedgeTrafficStopper()->Passes(0));
}

TEST_F(BuilderTest, MotionAndProcessingFiltersPassTheirTypes) {
    TrafficNode* motion = builder.MotionTrafficFilter();
    EXPECT_EQ(motion->GetName(), "MotionTrafficFilter");
    for (int32_t type : {0, 1, 2, 3, 4})
        EXPECT_EQ(motion->Passes(type), type == 0 || type == 1 || type == 3) << type;
    // Switching detection off takes type 0 out of the filter and leaves 1 and 3; switching it on
    // again restores 0.
    builder.EnableMotionDetection(false);
    for (int32_t type : {0, 1, 3})
        EXPECT_EQ(motion->Passes(type), type != 0) << type;
    builder.EnableMotionDetection(true);
    EXPECT_TRUE(motion->Passes(0));

    TrafficNode* processing = builder.ProcessingTrafficFilter();
    // This filter takes type 4 where the motion filter takes type 0; both pass 1 and 3 and refuse
    // 2.
    for (int32_t type : {0, 1, 2, 3, 4})
        EXPECT_EQ(processing->Passes(type), type == 1 || type == 3 || type == 4) << type;
}

TEST_F(BuilderTest, ThreadSwitchersHaveTheirNamesAndQueueLimits) {
    EXPECT_EQ(builder.ProcessingSwitcher()->GetName(), "ProcessingThread");
    EXPECT_EQ(builder.ProcessingSwitcher()->GetQueueLimit(), 8);
    EXPECT_EQ(builder.MotionSwitcher()->GetName(), "MotionDetectThread");
    EXPECT_EQ(builder.MotionSwitcher()->GetQueueLimit(), 2);
}

TEST_F(BuilderTest, SetTvgSwitchesBothDisplayGainsByDisplayTvg) {
    // The first argument decides and the second does not: 1.0 with 0.0 enables both gains, 0.0
    // with 1.0 disables them, while the remaining values stay the same.
    builder.SetTVG(1.0, 0.0, 20.0, 0.5, 3.0f);
    EXPECT_TRUE(builder.Gain()->GetEnabled());
    EXPECT_TRUE(builder.SideScanGain()->GetEnabled());
    builder.SetTVG(0.0, 1.0, 20.0, 0.5, 3.0f);
    EXPECT_FALSE(builder.Gain()->GetEnabled());
    EXPECT_FALSE(builder.SideScanGain()->GetEnabled());
}

TEST_F(BuilderTest, StopEmptiesEveryOutputListAndIsHarmlessTwice) {
    builder.Stop();
    EXPECT_TRUE(builder.source.GetOutputs().empty());
    EXPECT_TRUE(builder.GetWedgeTrafficStopper()->GetOutputs().empty());
    // Repeated stops must stay harmless because TearDown calls Stop once more after this test.
    EXPECT_NO_THROW(builder.Stop());
    EXPECT_TRUE(builder.source.GetOutputs().empty());
}

TEST(NodeFactories, MakeNodesWithTheirArguments) {
    EXPECT_EQ(CreateTrafficNode()->GetName(), "TrafficNode");
    EXPECT_EQ(CreateTrafficNode("GUITrafficStopper")->GetName(), "GUITrafficStopper");
    EXPECT_EQ(CreateThreadSwitcherNode("SideScanThread#1")->GetName(), "SideScanThread#1");
    // The two fixed names match those of the builder's own switchers, so a renamed thread has to
    // be changed in both tests.
    EXPECT_EQ(CreateProcessingThreadSwitcher()->GetName(), "ProcessingThread");
    EXPECT_EQ(CreateMotionDetectThreadSwitcher()->GetName(), "MotionDetectThread");
    EXPECT_NE(CreateImagePresenter(false), nullptr);
    EXPECT_NE(CreateMotionGain(), nullptr);
}

}  // namespace
