// The playback, image-export and 7k-export graphs: registered names and every edge against the
// tables they are built from, the trunk's hold on navigation packets, and what passes where.
#include "PlaybackFixtures.h"

#include "Export/S7kExportNode.h"
#include "imaging/ImagePresenter.h"
#include "nodes/AdaptWCNode.h"
#include "machines/IProcessingBranch.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedImageProducer.h"
#include "machines/Trunk.h"
#include "nodes/BathymetryFilterNodes.h"
#include "nodes/MultiDetectFilterNodes.h"
#include "nodes/ThresholdNode.h"
#include "support/LogCapture.h"

#include <map>
#include <stdexcept>

using namespace playtest;

namespace {

using Edges = std::map<std::string, std::vector<std::string>>;

// Labels for the trunk's two ends, which EdgesOf gets from the trunk itself and not through
// GetNode. The angle brackets keep them apart from the registered names in the lists below.
const char* const kTrunkFirst = "<trunk first>";
const char* const kTrunkLast = "<trunk last>";

// Every node's outputs by name, for the given registered names and the trunk's two ends.
Edges EdgesOf(Builder& builder, const std::vector<std::string>& names) {
    // Reverse lookup from node pointer to name, needed because GetOutputs returns bare pointers.
    // If two names led to one node, the later name in the list would win.
    std::map<IProcessPacketNode*, std::string> byNode;
    for (const std::string& name : names)
        byNode[builder.GetNode(name)] = name;
    auto* trunk = dynamic_cast<Trunk*>(builder.GetTrunk());
    EXPECT_NE(trunk, nullptr);
    IProcessPacketNode* first = trunk->GetAttachment().node;
    IProcessPacketNode* last = trunk->GetMultidetectPointsMappingNode();
    // Set after the registered names, so the trunk's label replaces a name its first node may also
    // carry. This end is entered here as a target and not in the walked map below, so edges inside
    // the trunk stay out of the comparison.
    byNode[first] = kTrunkFirst;
    std::map<std::string, IProcessPacketNode*> nodes;
    for (const std::string& name : names)
        nodes[name] = builder.GetNode(name);
    nodes[kTrunkLast] = last;
    Edges edges;
    for (const auto& entry : nodes) {
        // A node without outputs gets no key, because the entry is created on its first output.
        // The tables agree with this: "ImagePresenter" ends its chain and appears as a target
        // without a key of its own.
        for (IProcessPacketNode* out : entry.second->GetOutputs()) {
            const auto it = byNode.find(out);
            // An output to a node outside the list is kept under a marker that no table contains,
            // so a stray connection fails the comparison instead of vanishing from it.
            edges[entry.first].push_back(it == byNode.end() ? "<unregistered>" : it->second);
        }
    }
    return edges;
}

// Each neighbouring pair becomes one edge: {"A", "B", "C"} adds B to A's outputs and C to B's.
// Outputs are appended and later compared as vectors, so for a node in several chains the order of
// the AddChain calls must match the order in which the builder connects them.
void AddChain(Edges& edges, const std::vector<std::string>& chain) {
    for (size_t i = 1; i < chain.size(); ++i)
        edges[chain[i - 1]].push_back(chain[i]);
}

// The list must name every node the playback table mentions. EdgesOf looks each name up with
// GetNode, which throws std::out_of_range for an unknown one, so the list also checks
// registration.
const std::vector<std::string> kPlaybackNames = {
    "SourceDataProcessor", "WedgeTraffic", "GUITraffic", "MotionGUITraffic", "SonarDisplaySetupNode",
    "TimeTraceProducer", "MedianFilterNode", "NoiseThresholdNode", "32fToU16Threshold", "BrightnessContrastNode",
    "GammaFilterNode", "TemporalMedianFilterNode", "SideLobeSuppressionNode", "ImageProcessor", "ImagePresenter",
    "ProcessingTrafficFilter", "ProcessingMsbDisplayedData", "ProcessingThreadSwitcher", "GainCompensationNode",
    "MotionGainNode", "TVGNode", "ConvertTo32f", "ConvertFrom32f", "MotionTrafficFilter", "MotionImageProcessor",
    "MotionProcessPresenter", "MotionDetectProcessor", "MotionDisplaySetup", "MotionThreadSwitcher",
    "LeakageDetectionNode"};

const std::vector<std::string> kExportNames = {
    "NoiseThresholdNode", "ConvertTo32f", "GainCompensationNode", "TVGNode", "SideLobeSuppressionNode",
    "32fToU16Threshold", "BrightnessContrastNode", "ConvertFrom32f", "GammaFilterNode", "MedianFilterNode",
    "SonarDisplaySetupNode", "ImageProcessor", "ImagePresenter"};

const std::vector<std::string> kS7kNames = {"S7kTo32f", "S7kGainNode", "S7kTVG", "S7kFrom32f",
                                            "AdaptWC", "S7kINSNode", "S7kExportNode"};

Edges PlaybackTable() {
    Edges e;
    AddChain(e, {"SourceDataProcessor", kTrunkFirst});
    // Starts a new chain at the trunk's far end: what lies between its first and last node is the
    // trunk's own wiring and is left out of the table.
    AddChain(e, {kTrunkLast, "WedgeTraffic"});
    AddChain(e, {"WedgeTraffic", "ProcessingTrafficFilter", "ProcessingMsbDisplayedData", "ProcessingThreadSwitcher",
                 "ConvertTo32f", "GainCompensationNode", "TVGNode"});
    // The second output of "WedgeTraffic", after the processing chain. Swapping these two calls
    // would give the vector {motion, processing} and fail the comparison.
    AddChain(e, {"WedgeTraffic", "MotionTrafficFilter", "MotionThreadSwitcher", "MotionGainNode",
                 "MotionDetectProcessor", "MotionDisplaySetup", "MotionImageProcessor", "MotionGUITraffic",
                 "LeakageDetectionNode", "MotionProcessPresenter"});
    AddChain(e, {"TVGNode", "NoiseThresholdNode", "SideLobeSuppressionNode", "32fToU16Threshold",
                 "BrightnessContrastNode", "ConvertFrom32f", "GammaFilterNode", "TemporalMedianFilterNode",
                 "MedianFilterNode", "SonarDisplaySetupNode", "ImageProcessor", "GUITraffic", "ImagePresenter"});
    // Has to follow the chain above, which makes "SonarDisplaySetupNode" the first output of
    // "MedianFilterNode"; the time trace is its second.
    AddChain(e, {"MedianFilterNode", "TimeTraceProducer"});
    return e;
}

// Returns a graph that is wired but has received no packets. Nodes must exist before they can be
// connected, hence the order of the two calls. The caller runs Stop() before the builder goes out
// of scope.
template <class B>
std::unique_ptr<B> Built() {
    auto builder = std::make_unique<B>();
    builder->CreateNodes();
    builder->ConnectNodes();
    return builder;
}

}  // namespace

// Whole edge maps are compared, so an extra connection fails just as a missing one does. The names
// expected to throw show that a graph does not register nodes belonging to another one.
TEST(PlaybackGraphs, NamesAndEdgesFollowTheTables) {
    {
        SCOPED_TRACE("playback");
        auto b = Built<PlaybackBuilder>();
        EXPECT_EQ(EdgesOf(*b, kPlaybackNames), PlaybackTable());
        EXPECT_EQ(b->GetSourceNode(), static_cast<IProcessPacketNode*>(b->GetRecordedImageProducer()));
        EXPECT_EQ(b->GetNode("NoiseThresholdNode"), static_cast<IProcessPacketNode*>(b->GetNoiseThresholdNode()));
        for (const char* absent : {"SideScanNode", "SSTVG", "S7kExportNode", "BottomFollowerNode"})
            EXPECT_THROW(b->GetNode(absent), std::out_of_range) << absent;
        b->Stop();
    }
    {
        SCOPED_TRACE("image export");
        auto b = Built<ExportBuilder>();
        Edges table;
        // Here the noise threshold stands ahead of the trunk and is the source node, while in
        // playback it follows "TVGNode".
        AddChain(table, {"NoiseThresholdNode", kTrunkFirst});
        AddChain(table, {kTrunkLast, "ConvertTo32f", "GainCompensationNode", "TVGNode", "SideLobeSuppressionNode",
                         "32fToU16Threshold", "BrightnessContrastNode", "ConvertFrom32f", "GammaFilterNode",
                         "MedianFilterNode", "SonarDisplaySetupNode", "ImageProcessor", "ImagePresenter"});
        EXPECT_EQ(EdgesOf(*b, kExportNames), table);
        EXPECT_EQ(b->GetSourceNode(), b->GetNode("NoiseThresholdNode"));
        for (const char* absent : {"SourceDataProcessor", "WedgeTraffic", "TemporalMedianFilterNode",
                                   "ProcessingThreadSwitcher", "MotionDetectProcessor"})
            EXPECT_THROW(b->GetNode(absent), std::out_of_range) << absent;
        EXPECT_FALSE(b->GetImagePresenter()->IsCounted());
        b->Stop();
    }
    {
        SCOPED_TRACE("7k export");
        auto b = Built<S7kExportBuilder>();
        Edges table;
        // No chain leads into the trunk's first node, because in this graph that node is itself
        // the source, as checked below.
        AddChain(table, {kTrunkLast, "AdaptWC", "S7kTo32f", "S7kGainNode", "S7kTVG", "S7kFrom32f", "S7kINSNode",
                         "S7kExportNode"});
        EXPECT_EQ(EdgesOf(*b, kS7kNames), table);
        EXPECT_EQ(b->GetSourceNode(), b->GetTrunk()->GetAttachment().node);
        EXPECT_EQ(b->GetNode("S7kExportNode"), static_cast<IProcessPacketNode*>(b->GetS7kExportNode()));
        EXPECT_EQ(b->GetNode("AdaptWC"), static_cast<IProcessPacketNode*>(b->GetAdaptWCNode()));
        // No source and no stopper: a branch finds no target.
        LogCapture log("Builder");
        // The third field names the node the branch wants to attach to. This graph does not
        // register "WedgeTraffic", so the connection is refused with false and a log line.
        struct Branch : IProcessingBranch {
            CollectorNode node;
            BranchAttachment GetAttachment() override { return {&node, "Branch", "WedgeTraffic"}; }
        } branch;
        EXPECT_FALSE(b->ConnectExternalBranch(&branch));
        EXPECT_TRUE(log.Has("ConnectExternalBranch(): Target source node not found"));
        for (const char* absent : {"SourceDataProcessor", "WedgeTraffic"})
            EXPECT_THROW(b->GetNode(absent), std::out_of_range) << absent;
        b->Stop();
    }
}

TEST(PlaybackGraphs, NavigationStopsAtTheTrunkAndScansPassTheProcessingFilter) {
    auto b = Built<PlaybackBuilder>();
    CollectorNode afterTrunk, afterFilter;
    // The collectors are added beside the existing outputs, so the graph keeps its own wiring and
    // they receive what these two nodes pass on.
    b->GetNode("WedgeTraffic")->AddOutput(&afterTrunk);
    b->GetNode("ProcessingTrafficFilter")->AddOutput(&afterFilter);
    IProcessPacketNode* trunk = b->GetTrunk()->GetAttachment().node;
    trunk->ProcessPacket(std::make_shared<PosDataPacket>(
        std::make_shared<Tss1Position>(1.0, 2.0, 0.1, 0.2, 0.3, 'U', 10.0, 10.0)));
    auto setup = std::make_shared<SonarSetup>();
    setup->SetSoundVelocity(1480.0f);
    setup->SetStartRange(1.0);
    setup->SetStopRange(40.0);
    trunk->ProcessPacket(std::make_shared<SonarSetupPacket>(setup, SonarSetupPacket::kAllChanged));
    trunk->ProcessPacket(std::make_shared<SonarScanPacket>(rectest::MakeScan(5, 0, 0, 16, 32, 0, 10.0)));
    EXPECT_EQ(afterTrunk.CountOf(PosDataType), 0u);
    EXPECT_EQ(afterFilter.CountOf(PosDataType), 0u);
    // The scan's arrival proves that the path is live, so the zero counts above mean held packets
    // and not a dead graph. Nothing waits before the checks: everything up to this filter must run
    // inside ProcessPacket, and in the table "ProcessingThreadSwitcher" comes after it.
    EXPECT_EQ(afterFilter.PingsOf(SonarScanType), (std::vector<int>{5}));
    b->Stop();

    auto e = Built<ExportBuilder>();
    CollectorNode exportAfterTrunk;
    e->GetNode("ConvertTo32f")->AddOutput(&exportAfterTrunk);
    // Enters at the source, so the position has to get through "NoiseThresholdNode" before it
    // reaches the trunk. "ConvertTo32f" is the first node behind the trunk.
    e->GetSourceNode()->ProcessPacket(std::make_shared<PosDataPacket>(
        std::make_shared<Tss1Position>(1.0, 2.0, 0.1, 0.2, 0.3, 'U', 10.0, 10.0)));
    EXPECT_EQ(exportAfterTrunk.CountOf(PosDataType), 0u);
    e->Stop();
}
