// The live graph of one head: registered names, wiring and output order against the tables,
// the trunk between source and "WedgeTraffic", packet filters, type routing through the real
// decoder, thread names and the 7k switches.

#include "GraphTables.h"
#include "ProbeNodes.h"
#include "TrunkOrder.h"
#include "Engine/SonarDataParser.h"
#include "Export/S7kExportNode.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordingRecords.h"
#include "machines/SonarBuilder.h"
#include "machines/Trunk.h"
#include "model/SonarStatus.h"
#include "navigation/records/SpanPosition.h"
#include "nodes/GainCompensation.h"
#include "nodes/ThreadSwitcherNode.h"
#include "nodes/TrafficNode.h"
#include "support/LogCapture.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

namespace {

using namespace trunk_order;

// Each call builds a fresh status and packet, so nothing carries over from one send to the next.
// The tests look only at the type of the packet, not at its content.
std::shared_ptr<ZELKPacket> LiveGraphStatusPacket() { return std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(), 0); }

// The record is built from bare pointers without lengths, so the two arrays must have the sizes
// that SpanPosition names. They are zero-filled: the routing tests depend on the packet type, not
// on a real position.
std::shared_ptr<ZELKPacket> PositionPacket() {
    std::array<uint8_t, SpanPosition::kHeaderSize> header{};
    std::array<uint8_t, SpanPosition::kBodySize> body{};
    return std::make_shared<PosDataPacket>(std::make_shared<SpanPosition>(header.data(), body.data()));
}

// Names the registered nodes; others by label or "?".
class Namer {
public:
    // Takes a snapshot keyed by node address. The pointers are compared but never dereferenced
    // here, and a node registered later stays unknown to this object.
    explicit Namer(const std::vector<ProcessingConnector::NodeView>& view) {
        for (const auto& node : view)
            m_names[node.node] = node.name;
    }
    // Adds an entry or replaces one, so a label given to a registered node would hide its
    // registered name.
    void Label(IProcessPacketNode* node, const std::string& label) { m_names[node] = label; }
    // An unknown node yields "?" instead of an error, so an unexpected output shows up as a
    // readable mismatch against the tables. The lookup uses find() because operator[] would insert
    // an entry, which a const method can't do.
    std::string operator()(IProcessPacketNode* node) const {
        auto it = m_names.find(node);
        return it == m_names.end() ? "?" : it->second;
    }
    // Keeps the order and any repeats of the nodes. The wiring test relies on this to compare
    // output order and not just membership.
    std::vector<std::string> Names(const std::vector<IProcessPacketNode*>& nodes) const {
        std::vector<std::string> names;
        for (IProcessPacketNode* node : nodes)
            names.push_back((*this)(node));
        return names;
    }
    // Copies the list into a vector so that both kinds of container go through the same lookup.
    std::vector<std::string> Names(const std::list<IProcessPacketNode*>& nodes) const {
        return Names(std::vector<IProcessPacketNode*>(nodes.begin(), nodes.end()));
    }

private:
    std::map<IProcessPacketNode*, std::string> m_names;
};

// Gives each test its own builder with the nodes created and wired, and takes the graph down again
// afterwards. Packets pushed into the source node then travel through the same wiring that the
// tables describe.
class LiveGraph : public ::testing::Test {
protected:
    // The arguments are the sonar id and the privilege, as the thread name test confirms with its
    // (12, 1) builder.
    LiveGraph() : builder(11, 0) {}
    void SetUp() override {
        // The order matters: wiring needs the nodes to exist.
        builder.CreateNodes();
        builder.ConnectNodes();
    }
    void TearDown() override {
        // The recorder is shut down before the graph is stopped, the same order the thread name
        // test uses. A test may have called Stop() itself already, so Stop() has to accept a
        // second call.
        builder.GetImageRecorder()->Shutdown();
        builder.Stop();
    }
    SonarTrunk& Trunk() { return *dynamic_cast<SonarTrunk*>(builder.GetTrunk()); }
    TrafficNode* Filter(const char* name) { return dynamic_cast<TrafficNode*>(builder.GetNode(name)); }

    SonarBuilder builder;
};

// Names are compared as sets, since registration order doesn't matter here, while the outputs of
// each node are compared as ordered lists.
TEST_F(LiveGraph, RegistersAndWiresAsTheTables) {
    const auto view = builder.GetGraphView();
    std::set<std::string> registered;
    for (const auto& node : view)
        registered.insert(node.name);
    const auto& table = graph_tables::LiveRegistration();
    // The size is checked separately because the set built from the table below would swallow a
    // name listed twice.
    EXPECT_EQ(table.size(), 54u);
    EXPECT_EQ(registered, std::set<std::string>(table.begin(), table.end()));

    Namer namer(view);
    // The two ends of the trunk are not registered, so without these labels they would come out as
    // "?". The labels must be spelled exactly as in the tables.
    namer.Label(Trunk().GetAttachment().node, "<trunk>");
    namer.Label(Trunk().GetAdaptTxSettingsNode(), "<trunk end>");
    // A modifiable copy, because the loop below consumes it. For a registered node without a table
    // entry, operator[] yields an empty list, so such a node must have no outputs.
    auto expected = graph_tables::OutputsOf(graph_tables::LiveChains());
    for (const auto& node : view) {
        EXPECT_EQ(namer.Names(node.outputs), expected[node.name]) << node.name;
        // Checked entries are removed, so a table name that no registered node carries is left
        // over and pushes the count below above two.
        expected.erase(node.name);
    }
    // What remains are the trunk's two ends.
    ASSERT_EQ(expected.size(), 2u);
    EXPECT_EQ(namer.Names(Trunk().GetAdaptTxSettingsNode()->GetOutputs()), expected["<trunk end>"]);
}

TEST_F(LiveGraph, SourceReachesWedgeTrafficThroughTheFourteenTrunkNodes) {
    const auto sourceOutputs = builder.GetSourceNode()->GetOutputs();
    // The source feeds two outputs, and the walk below starts from the last one. Wiring another
    // output after it would send the walk down the wrong path.
    ASSERT_EQ(sourceOutputs.size(), 2u);
    // The expected path is the shared trunk order followed by the nodes that the live graph adds.
    // It is copied first, so the shared table stays unchanged.
    auto expectedOrder = kTrunkOrder;
    expectedOrder.insert(expectedOrder.end(), kLiveOrder.begin(), kLiveOrder.end());
    ExpectPath(Walk(sourceOutputs.back(), builder.GetWedgeTrafficStopper()), expectedOrder,
               builder.GetWedgeTrafficStopper());
    // These compare addresses: the builder must hand out the trunk's own nodes, and a second
    // instance of the same type would fail.
    EXPECT_EQ(builder.GetAdaptRangeNode(), Trunk().GetAdaptRangeNode());
    EXPECT_EQ(builder.GetRollChangeRateMonitor(), Trunk().GetRollChangeRateMonitor());
    EXPECT_EQ(builder.GetPositionCompensationNode(), Trunk().GetPositionCompensationNode());

    // Setting the flag on the builder has to arrive at the beam geometry node inside the trunk.
    builder.SetBeamGeometryFlag(true);
    EXPECT_TRUE(Trunk().GetBeamGeometryNode()->GetTransposeSnippets());
}

TEST_F(LiveGraph, FiltersPassTheirTypesAndSwitchersHoldTheirLimits) {
    struct Row {
        const char* filter;
        std::set<int> passes;
    };
    // These are the sets right after wiring, before any switch is touched. Turning on the
    // real-time export later adds type 0 to S7kTrafficFilter, so this test must not enable it
    // first.
    const std::vector<Row> rows = {
        {"ProcessingTrafficFilter", {1, 3, 4, 13}},
        {"SideScanTrafficFilter", {1, 3}},
        {"S7kTrafficFilter", {1, 3}},
        {"MotionTrafficFilter", {0, 1, 3}},
    };
    // Every type from 0 to 17 is tried on each filter, so a type let through by mistake fails as
    // well as a missing one. Type 13, for example, must pass ProcessingTrafficFilter and be
    // refused by the other three.
    for (const Row& row : rows)
        for (int type = 0; type <= 17; ++type)
            EXPECT_EQ(Filter(row.filter)->Passes(type), row.passes.count(type) == 1) << row.filter << " type " << type;

    // The limits differ per chain, from 2 for motion to 25 for side scan and 7k, so each switcher
    // is looked up by its own name.
    const std::map<std::string, int> limits = {{"SideScanThreadSwitcher", 25},
                                               {"S7kServerThread", 25},
                                               {"MotionThreadSwitcher", 2},
                                               {"ProcessingThreadSwitcher", 8}};
    for (const auto& limit : limits)
        EXPECT_EQ(dynamic_cast<ThreadSwitcherNode*>(builder.GetNode(limit.first))->GetQueueLimit(), limit.second)
            << limit.first;
}

TEST_F(LiveGraph, StatusReachesProcessingAndPositionsOnlyThe7kChainAndBranches) {
    // Of types 0 to 17 the 7k filter passes just 1 and 3 by default. The export widens that set,
    // and the position check further down depends on it.
    builder.SetS7kRealTimeExport(true);
    // The builder gets raw pointers to the branches, so the map owns them through unique_ptr.
    // Their addresses stay fixed until they are disconnected at the end.
    std::map<std::string, std::unique_ptr<ProbeBranch>> probes;
    for (const char* target :
         {"MotionTrafficFilter", "SideScanTrafficFilter", "ProcessingTrafficFilter", "S7kTrafficFilter", "WedgeTraffic"}) {
        probes[target] = std::make_unique<ProbeBranch>(std::string("Probe") + target, target);
        ASSERT_TRUE(builder.ConnectExternalBranch(probes[target].get()));
    }
    // The parser has no thread of its own: the trunk and the filters run on this thread.
    builder.GetSourceNode()->ProcessPacket(LiveGraphStatusPacket());
    // No wait is needed here, because the call above returns after the packet has gone through the
    // filters.
    EXPECT_TRUE(probes["ProcessingTrafficFilter"]->probe.Saw(SonarStatusType));
    EXPECT_TRUE(probes["WedgeTraffic"]->probe.Saw(SonarStatusType));
    // By the pass sets of the filter test, types 4 and 13 are the ones that processing accepts and
    // motion refuses.
    EXPECT_FALSE(probes["MotionTrafficFilter"]->probe.Saw(SonarStatusType));

    builder.GetSourceNode()->ProcessPacket(PositionPacket());
    EXPECT_TRUE(probes["S7kTrafficFilter"]->probe.Saw(PosDataType));
    EXPECT_TRUE(probes["WedgeTraffic"]->probe.Saw(PosDataType));
    for (const char* chain : {"MotionTrafficFilter", "SideScanTrafficFilter", "ProcessingTrafficFilter"})
        EXPECT_FALSE(probes[chain]->probe.Saw(PosDataType)) << chain;

    // The probes die with this function, before TearDown() runs, so they must leave the graph
    // here.
    for (auto& probe : probes)
        builder.DisconnectExternalBranch(probe.second.get());
}

// The probe hangs behind the stopper, so it sees exactly what the stopper lets through: nothing
// while stopped, and the next status once released.
TEST_F(LiveGraph, StoppedWedgeTrafficLetsOnlySetupsAndStatesIntoTheChains) {
    ProbeBranch probe("Probe", "WedgeTraffic");
    ASSERT_TRUE(builder.ConnectExternalBranch(&probe));
    builder.GetWedgeTrafficStopper()->SetStopDataFlow(true);
    builder.GetSourceNode()->ProcessPacket(LiveGraphStatusPacket());
    // Checks for an empty list rather than a missing status, so a packet of another type would
    // fail too.
    EXPECT_TRUE(probe.probe.Types().empty());
    builder.GetWedgeTrafficStopper()->SetStopDataFlow(false);
    builder.GetSourceNode()->ProcessPacket(LiveGraphStatusPacket());
    EXPECT_TRUE(probe.probe.Saw(SonarStatusType));
    builder.DisconnectExternalBranch(&probe);
}

TEST_F(LiveGraph, BranchWithoutItsTargetLogsOneErrorAndChangesNothing) {
    // The node count before the attempt. An equal count afterwards shows that the refused branch
    // left no node behind in the graph.
    const size_t before = builder.GetGraphView().size();
    // Created after SetUp(), so messages logged while the graph was being built don't count
    // towards the one expected line.
    LogCapture log("Builder");
    ProbeBranch branch("Lost", "NoSuchNode");
    EXPECT_FALSE(builder.ConnectExternalBranch(&branch));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::ERROR);
    EXPECT_EQ(log.Lines()[0].message, "ConnectExternalBranch(): Target source node not found");
    EXPECT_EQ(builder.GetGraphView().size(), before);
}

TEST_F(LiveGraph, RealTimeExportOffRestoresThe7kPassSetAndClosesTheFile) {
    QTemporaryDir dir;
    S7kRealTimeExportNode* exportNode = builder.GetS7kRealTimeExportNode();
    builder.SetS7kRealTimeExport(true);
    EXPECT_TRUE(exportNode->IsEnabled());
    // Type 0 serves as the marker: it is outside the default 7k set and inside the widened one.
    EXPECT_TRUE(builder.GetS7kTrafficFilter()->Passes(0));
    // A file has to be open, or the CloseFile() check at the end would prove nothing about
    // switching the export off.
    ASSERT_TRUE(exportNode->OpenFile(dir.filePath("live.s7k").toStdString()));

    builder.SetS7kRealTimeExport(false);
    EXPECT_FALSE(exportNode->IsEnabled());
    EXPECT_FALSE(builder.GetS7kTrafficFilter()->Passes(0));
    // Type 1 must still pass: switching off goes back to the default set and doesn't empty the
    // filter.
    EXPECT_TRUE(builder.GetS7kTrafficFilter()->Passes(1));
    // CloseFile() returns false when there is nothing left to close, which shows that switching
    // off closed the file.
    EXPECT_FALSE(exportNode->CloseFile());  // already closed
}

TEST_F(LiveGraph, SoundVelocityProfileIsWrittenIntoTheExportFile) {
    // Three text lines, then two rows of two numbers.
    auto profile = std::make_shared<ZqmFile::SoundVelocityProfile>(1, "name\ndate\nunits\n0 1500\n10 1490\n");
    {
        // The block limits the capture to the first call, made with no file open. That call must
        // log one error and carry on without throwing.
        LogCapture log("S7kExportNode");
        builder.SetSoundVelocityProfile(profile);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::ERROR);
        EXPECT_NE(log.Lines()[0].message.find("Can't write to file "), std::string::npos);
        EXPECT_NE(log.Lines()[0].message.find(", file stream not open"), std::string::npos);
    }

    QTemporaryDir dir;
    const std::string path = dir.filePath("svp.s7k").toStdString();
    ASSERT_TRUE(builder.GetS7kRealTimeExportNode()->OpenFile(path));
    // Measured after opening, so whatever opening itself writes is not mistaken for the profile.
    const auto sizeBefore = QFileInfo(QString::fromStdString(path)).size();
    builder.SetSoundVelocityProfile(profile);
    // Closed before the size is read, so that data still buffered in the stream is on disk.
    builder.GetS7kRealTimeExportNode()->CloseFile();
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), sizeBefore);

    // A null profile must be accepted without an exception.
    EXPECT_NO_THROW(builder.SetSoundVelocityProfile(nullptr));
}

TEST_F(LiveGraph, DataTvgSteersThe7kChainAndDisplayTvgTheOthers) {
    auto gain = [&](const char* name) { return dynamic_cast<GainCompensation*>(builder.GetNode(name))->GetEnabled(); };
    // The two calls swap the first two arguments and keep the other three, so the change in the
    // gains comes from those two alone.
    builder.SetTVG(0.0, 1.0, 20.0, 0.1, 2.0f);
    EXPECT_TRUE(gain("S7kGainNode"));
    EXPECT_FALSE(gain("GainCompensationNode"));
    EXPECT_FALSE(gain("SSGain"));
    builder.SetTVG(1.0, 0.0, 20.0, 0.1, 2.0f);
    EXPECT_FALSE(gain("S7kGainNode"));
    EXPECT_TRUE(gain("GainCompensationNode"));
}

TEST_F(LiveGraph, StopLeavesNoRegisteredNodeWithOutputs) {
    // TearDown() stops the builder again after this.
    builder.Stop();
    for (const auto& node : builder.GetGraphView())
        EXPECT_TRUE(node.outputs.empty()) << node.name;
}

// Neither builder has CreateNodes() called, so the switchers and the parser must exist from
// construction on. The suffix after # is the privilege: 0 for the first builder, 1 for the second.
TEST(LiveGraphThreads, TwoPrivilegesGetDistinctThreadNames) {
    SonarBuilder primary(11, 0), secondary(12, 1);
    EXPECT_EQ(primary.GetSideScanThreadSwitcher()->GetName(), "SideScanThread#0");
    EXPECT_EQ(secondary.GetSideScanThreadSwitcher()->GetName(), "SideScanThread#1");
    EXPECT_EQ(primary.GetS7kThreadSwitcher()->GetName(), "S7kServerThread#0");
    EXPECT_EQ(secondary.GetS7kThreadSwitcher()->GetName(), "S7kServerThread#1");
    EXPECT_EQ(secondary.GetSonarDataParser()->GetSonarIdNumber(), 12);
    EXPECT_EQ(secondary.GetSonarDataParser()->GetPrivilege(), 1);

    // The OS keeps 15 bytes of a thread name; the full name stays the switcher's.
    Probe probe;
    secondary.GetSideScanThreadSwitcher()->AddOutput(&probe);
    secondary.GetSideScanThreadSwitcher()->ProcessPacket(LiveGraphStatusPacket());
    // The switcher passes the packet on from its own thread, so the probe has to be waited for
    // before its thread name is read.
    ASSERT_TRUE(probe.WaitFor(1));
    // "SideScanThread#1" has 16 characters. Cut to 15, it loses the digit, so the system shows the
    // same name for both heads.
    EXPECT_EQ(probe.ThreadName(), "SideScanThread#");
    for (SonarBuilder* builder : {&primary, &secondary}) {
        builder->GetImageRecorder()->Shutdown();
        builder->Stop();
    }
    // The probe is declared after the builders and is destroyed before them, so it must be taken
    // off the switcher here.
    secondary.GetSideScanThreadSwitcher()->RemoveOutput(&probe);
}

}  // namespace
