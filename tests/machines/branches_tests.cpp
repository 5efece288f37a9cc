// The branches behind "WedgeTraffic": their attachment records, the two wirings of the grid
// branch, what its traffic filter lets in, and a graph without the target.

#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "machines/Branches.h"
#include "machines/Builder.h"
#include "model/NodePackets.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "nodes/GainCompensation.h"
#include "nodes/TVGNode.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "remote/nodes/BoatPositionCollectorNode.h"
#include "remote/nodes/IBranchProvider.h"
#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace {

class ForwardNode : public ProcessPacketNodeNoChange {};

// Records the type of every packet handed to it.
class TypeProbe : public ProcessPacketNodeNoChange {
public:
    // Nothing is passed on, so the probe ends the chain it is hung on.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { types.push_back(packet->GetType()); }
    std::vector<int> types;
};

// A packet of a type no node handles on its own: nodes only pass it on.
class TypedPacket : public ZELKPacket {
public:
    explicit TypedPacket(int type) : m_type(type) {}
    std::shared_ptr<ZELKPacket> Clone() const override { return std::make_shared<TypedPacket>(m_type); }
    int GetType() const override { return m_type; }

private:
    int m_type;
};

// An empty packet of the given type, of the class that type stands for (nodes cast by type).
std::shared_ptr<ZELKPacket> PacketOfType(int type) {
    // A TypedPacket carrying one of these numbers would be cast to a class it is not, hence the
    // matching class for each. The payload pointers are null, so these packets suit nodes that
    // look at the type and not at the content.
    switch (type) {
    case SonarScanType: return std::make_shared<SonarScanPacket>(nullptr);
    case SonarSetupType: return std::make_shared<SonarSetupPacket>(nullptr, 0);
    case SystemStateType: return std::make_shared<SystemStatePacket>(nullptr, 0);
    case BathyPointsType: return std::make_shared<BathyPointsPacket>(nullptr);
    case SnippetScanType: return std::make_shared<SnippetScanPacket>(nullptr);
    case SnippetScan32fType: return std::make_shared<SnippetScan32fPacket>(nullptr);
    case SnippetScanBSType: return std::make_shared<SnippetScanBSPacket>(nullptr);
    case SideScanType: return std::make_shared<SideScanPacket>(nullptr);
    case MassSideScan16uType: return std::make_shared<MassSideScan16uPacket>();
    case SideScan32fType: return std::make_shared<SideScan32fPacket>(nullptr);
    case MassSideScan32fType: return std::make_shared<MassSideScan32fPacket>();
    case SonarScan32fType: return std::make_shared<SonarScan32fPacket>(nullptr);
    case SonarStatusType: return std::make_shared<SonarStatusPacket>(nullptr, 0);
    case PosDataType: return std::make_shared<PosDataPacket>(nullptr);
    case NavigationAccuracyType: return std::make_shared<NavigationAccuracyPacket>(nullptr);
    case GNSSType: return std::make_shared<GNSSPacket>(nullptr);
    case GeneralStatusType: return std::make_shared<GeneralStatusPacket>(nullptr);
    case ApplanixInfoType: return std::make_shared<ApplanixInfoPacket>(nullptr);
    case S7kINSDataType: return std::make_shared<S7kINSDataPacket>(nullptr, 0);
    case LogTextType: return std::make_shared<LogTextPacket>(nullptr);
    default: return std::make_shared<TypedPacket>(type);
    }
}

// A source and, when asked for, the "WedgeTraffic" stopper behind it.
class BranchGraph : public Builder {
public:
    // The virtual calls reach the overrides of this class, since its own constructor is running;
    // those of a further derived class would not be called. m_withWedge has to be set first
    // because both read it.
    explicit BranchGraph(bool withWedge) : m_withWedge(withWedge) {
        CreateNodes();
        ConnectNodes();
    }
    // The base class is destroyed after source, so the graph is stopped here, while source still
    // exists and its outputs can be cleared.
    ~BranchGraph() override { Stop(); }
    void CreateNodes() override {
        m_connector.AddNode("SourceDataProcessor", &source);
        if (m_withWedge)
            m_connector.AddNode("WedgeTraffic", m_wedgeStopper.get());
    }
    void ConnectNodes() override {
        if (m_withWedge)
            m_connector.Connect("SourceDataProcessor", "WedgeTraffic");
    }
    IProcessPacketNode* GetSourceNode() override { return &source; }
    bool Has(const std::string& name) { return m_connector.HasNode(name); }
    ForwardNode source;

private:
    bool m_withWedge;
};

// Gives a braced list a type, which EXPECT_EQ needs for its argument. Lists compare by order as
// well as by content.
std::list<IProcessPacketNode*> Outputs(std::initializer_list<IProcessPacketNode*> nodes) { return nodes; }

GridGeneratorParams Params(bool ownThread) {
    GridGeneratorParams params;
    params.own_thread = ownThread;
    params.bin_size = 2.0;
    return params;
}

// Runs the grid node's deferred deletion.
void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// One branch class under test: name is the expected registration name, make builds the branch and
// node returns its entry node. make and node must use the same class, because the static_cast in
// node is not checked at run time.
struct BranchCase {
    const char* name;
    std::function<std::unique_ptr<IProcessingBranch>()> make;
    std::function<IProcessPacketNode*(IProcessingBranch&)> node;
};

std::vector<BranchCase> AllBranches() {
    // The grid branch enters through its traffic filter, so that node and its name are expected
    // here rather than the grid node.
    return {
        {"BoatPositionCollector", [] { return std::make_unique<BoatPositionBranch>(); },
         [](IProcessingBranch& b) -> IProcessPacketNode* {
             return static_cast<BoatPositionBranch&>(b).GetBoatPositionCollectorNode();
         }},
        {"GridGeneratorBranchTrafficFilter", [] { return std::make_unique<GridGeneratorBranch>(Params(false)); },
         [](IProcessingBranch& b) -> IProcessPacketNode* {
             return static_cast<GridGeneratorBranch&>(b).GetTrafficFilter();
         }},
        {"RotatorDataOutputForQinsyNode", [] { return std::make_unique<RotatorDataOutputBranch>(uint16_t(4001)); },
         [](IProcessingBranch& b) -> IProcessPacketNode* {
             return static_cast<RotatorDataOutputBranch&>(b).GetRotatorDataOutputNode();
         }},
        {"NadirDepthNode", [] { return std::make_unique<NadirDepthBranch>(); },
         [](IProcessingBranch& b) -> IProcessPacketNode* {
             return static_cast<NadirDepthBranch&>(b).GetNadirDepthNode();
         }},
    };
}

TEST(Branches, AttachBehindWedgeTrafficUnderTheirNames) {
    for (const BranchCase& c : AllBranches()) {
        std::unique_ptr<IProcessingBranch> branch = c.make();
        const BranchAttachment attachment = branch->GetAttachment();
        EXPECT_EQ(attachment.name, c.name);
        EXPECT_EQ(attachment.targetName, "WedgeTraffic") << c.name;
        EXPECT_EQ(attachment.node, c.node(*branch)) << c.name;

        BranchGraph graph(true);
        ASSERT_TRUE(graph.ConnectExternalBranch(branch.get())) << c.name;
        EXPECT_EQ(graph.GetNode(c.name), attachment.node);
        EXPECT_EQ(graph.GetWedgeTrafficStopper()->GetOutputs(), Outputs({attachment.node})) << c.name;
        // Detaching comes before the branch is destroyed, as the graph works with a plain pointer
        // to the branch's node.
        graph.DisconnectExternalBranch(branch.get());
        EXPECT_TRUE(graph.GetWedgeTrafficStopper()->GetOutputs().empty()) << c.name;
        // The reset has to come before the flush: destroying the branch is what queues the
        // deletion, and no event loop runs in this test to carry it out later.
        branch.reset();
        FlushDeferredDeletes();
    }
}

TEST(Branches, MissingTargetIsLoggedAndChangesNothing) {
    for (const BranchCase& c : AllBranches()) {
        LogCapture log("Builder");
        std::unique_ptr<IProcessingBranch> branch = c.make();
        BranchGraph graph(false);
        EXPECT_FALSE(graph.ConnectExternalBranch(branch.get())) << c.name;
        EXPECT_TRUE(log.Has("ConnectExternalBranch(): Target source node not found")) << c.name;
        // The failed attempt must leave no trace: neither the branch nor the missing target is
        // registered, and the source gains no output.
        EXPECT_FALSE(graph.Has(c.name)) << c.name;
        EXPECT_FALSE(graph.Has("WedgeTraffic")) << c.name;
        EXPECT_TRUE(graph.source.GetOutputs().empty()) << c.name;
        branch.reset();
        FlushDeferredDeletes();
    }
}

TEST(GridGeneratorBranch, WiringFollowsTheOwnThreadFlag) {
    for (bool ownThread : {true, false}) {
        GridGeneratorBranch branch(Params(ownThread));
        IProcessPacketNode* geo = branch.GetGeoReferencingNode();
        ASSERT_NE(geo, nullptr);
        ForwardNode later;
        // Outputs keep the order in which they were added, so an output added after construction
        // shows that the grid node already holds the first place.
        geo->AddOutput(&later);
        if (ownThread) {
            EXPECT_EQ(branch.GetTrafficFilter()->GetOutputs(), Outputs({branch.GetThreadSwitcher()}));
            EXPECT_EQ(branch.GetThreadSwitcher()->GetOutputs(), Outputs({branch.GetGainNode()}));
        } else {
            // The switcher stays out of the chain; the grid node is the georeferencing node's first output.
            EXPECT_EQ(branch.GetTrafficFilter()->GetOutputs(), Outputs({branch.GetGainNode()}));
            // The switcher object exists for both values of the flag; without its own thread it is
            // left unwired.
            EXPECT_TRUE(branch.GetThreadSwitcher()->GetOutputs().empty());
        }
        EXPECT_EQ(branch.GetGainNode()->GetOutputs(), Outputs({branch.GetTVGNode()})) << ownThread;
        EXPECT_EQ(branch.GetTVGNode()->GetOutputs(), Outputs({geo})) << ownThread;
        EXPECT_EQ(geo->GetOutputs(), Outputs({branch.GetGridGeneratorNode(), &later})) << ownThread;
        // The local node is destroyed before branch at the end of each pass, so it is taken off
        // the list while the pointer is still valid.
        geo->RemoveOutput(&later);
    }
    FlushDeferredDeletes();
}

TEST(GridGeneratorBranch, LetsInOnlyBathymetryAndPositions) {
    BranchGraph graph(true);
    GridGeneratorBranch branch(Params(false));
    ASSERT_TRUE(graph.ConnectExternalBranch(&branch));
    TypeProbe probe;
    // The probe takes the gain node's place behind the filter. This needs own_thread to be false:
    // with true the filter feeds the switcher, so there would be no gain node to remove and
    // packets would also go on to the worker.
    branch.GetTrafficFilter()->RemoveOutput(branch.GetGainNode());
    branch.GetTrafficFilter()->AddOutput(&probe);
    for (int type = 0; type <= 20; ++type)
        graph.GetNode("WedgeTraffic")->ProcessPacket(PacketOfType(type));
    // Of the types 0 to 20, sent in rising order, 4 and 14 come through once each. Types 1 and 3,
    // which the builder's motion and processing filters let pass, are held back here. No thread
    // switch lies in between, so the list is complete as soon as the loop ends.
    EXPECT_EQ(probe.types, (std::vector<int>{4, 14}));
    // The probe goes out of scope before the branch, and the branch before the graph, so the links
    // are undone in that order.
    branch.GetTrafficFilter()->RemoveOutput(&probe);
    graph.DisconnectExternalBranch(&branch);
}

TEST(GridGeneratorBranch, SetTVGReachesGainAndTVG) {
    GridGeneratorBranch branch(Params(true));
    branch.SetTVG(true, 20.0f, 0.5f, 3.0f);
    EXPECT_TRUE(branch.GetGainNode()->GetEnabled());
    // The first argument switches both nodes, and the other three arrive in the order spreading,
    // absorption, gain: 20, 0.5 and 3.
    const CompensateTVG& scanTvg = branch.GetTVGNode()->Member(0);
    EXPECT_TRUE(scanTvg.IsEnabled());
    EXPECT_FLOAT_EQ(scanTvg.GetSpreading(), 20.0f);
    EXPECT_FLOAT_EQ(scanTvg.GetAbsorption(), 0.5f);
    EXPECT_FLOAT_EQ(scanTvg.GetGain(), 3.0f);
    branch.SetTVG(false, 20.0f, 0.5f, 3.0f);
    EXPECT_FALSE(branch.GetGainNode()->GetEnabled());
    EXPECT_FALSE(branch.GetTVGNode()->Member(0).IsEnabled());
}

TEST(GridGeneratorBranch, RefusedParametersThrowAndLeaveNothingRunning) {
    GridGeneratorParams params = Params(true);
    params.bin_size = 0.0;
    // The braces make a temporary; with parentheses the statement would declare a variable named
    // params instead. When the constructor throws, the destructor of GridGeneratorBranch does not
    // run, so cleaning up is left to the members already built.
    EXPECT_THROW(GridGeneratorBranch{params}, std::runtime_error);
}

// A provider as the remote services implement it: the caller owns each branch it is given.
class Provider : public IBranchProvider {
public:
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override {
        return std::make_unique<BoatPositionBranch>();
    }
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override {
        return std::make_unique<GridGeneratorBranch>(params);
    }
    // Null is a possible answer for a branch that is not offered, so callers have to check the
    // pointer.
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override { return nullptr; }
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override { return nullptr; }
};

TEST(BranchProvider, BranchesGoToTheCaller) {
    Provider provider;
    IBranchProvider& branches = provider;
    BranchGraph graph(true);
    std::unique_ptr<BoatPositionBranch> boat = branches.GetBoatPositionBranch();
    std::unique_ptr<GridGeneratorBranch> grid = branches.GetGridGeneratorBranch(Params(true));
    EXPECT_EQ(branches.GetNadirDepthBranch(), nullptr);
    ASSERT_TRUE(graph.ConnectExternalBranch(boat.get()));
    ASSERT_TRUE(graph.ConnectExternalBranch(grid.get()));
    EXPECT_EQ(graph.GetWedgeTrafficStopper()->GetOutputs().size(), 2u);
    graph.DisconnectExternalBranch(grid.get());
    graph.DisconnectExternalBranch(boat.get());
    // The grid branch is destroyed by hand because the flush below must find its deletion queued;
    // left to the end of the test, it would be queued too late.
    grid.reset();
    FlushDeferredDeletes();
}

}  // namespace
