/*
 * Sends packets into processing nodes and checks what comes out at the other end and in what
 * order. Probe nodes hang behind the node under test and append a name and type id to one shared
 * log, so the log shows routing, dropping and duplicates in a single comparison. Nodes are wired
 * by raw pointer, first directly and then by name through the connector, so the probes must
 * outlive the packets sent through them.
 */
#include "model/ProcessPacketNodeBase.h"
#include "model/ProcessingConnector.h"
#include "model/SonarScan.h"
#include "navigation/records/ApplanixDataDefinitions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Records every packet type it receives, tagged with its name, into a shared log.
class Probe : public ProcessPacketNodeNoChange {
public:
    Probe(std::string n, std::vector<std::string>* log) : name(std::move(n)), log(log) {}
    // Logs before forwarding, so in a chain the upstream probe stands ahead of the downstream one:
    // "a:2" before "b:2".
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override {
        log->push_back(name + ":" + std::to_string(p->GetType()));
        ProcessPacketNodeNoChange::ProcessPacket(p);
    }
    // Counts calls instead of just flagging them, so a node stopped twice would show.
    void Stop() override { ++stops; }
    std::string name;
    std::vector<std::string>* log;
    int stops = 0;
};

// A packet of any type id carrying no record the node reads.
class RawPacket : public ZELKPacket {
public:
    explicit RawPacket(int t) : type(t) {}
    std::shared_ptr<ZELKPacket> Clone() const override { return std::make_shared<RawPacket>(type); }
    int GetType() const override { return type; }
    int type;
};

// Exposes the node's own scan copy.
class CopyingNode : public ProcessPacketNodeBase {
public:
    SCAN_PACKET seen;
    const SCAN_PACKET& Own() const { return _GetOwnScan(); }

protected:
    // Keeps the incoming pointer before the base class handles the scan, so a test can compare it
    // with the node's own copy.
    void _ProcessScan(const SCAN_PACKET& p) override {
        seen = p;
        ProcessPacketNodeBase::_ProcessScan(p);
    }
};

// Packets of types 13 to 19 over empty records (the node never reads them).
std::shared_ptr<ZELKPacket> NavigationTypePacket(int type) {
    // Six of the seven ids have a packet class here; the remaining one goes out as a RawPacket,
    // which is enough because the node decides by type id.
    switch (type) {
    case PosDataType: return std::make_shared<PosDataPacket>(nullptr);
    case NavigationAccuracyType: return std::make_shared<NavigationAccuracyPacket>(nullptr);
    case GNSSType: return std::make_shared<GNSSPacket>(nullptr);
    case GeneralStatusType: return std::make_shared<GeneralStatusPacket>(nullptr);
    case ApplanixInfoType: return std::make_shared<ApplanixInfoPacket>(nullptr);
    case S7kINSDataType: return std::make_shared<S7kINSDataPacket>(nullptr, 0u, 0u);
    default: return std::make_shared<RawPacket>(type);
    }
}

}  // namespace

TEST(ProcessNode, DeliveryOrderDuplicatesAndRemoval) {
    std::vector<std::string> log;
    ProcessPacketNodeBase node;
    Probe a("a", &log), b("b", &log), c("c", &log);
    node.AddOutput(&a);
    node.AddOutput(&b);
    node.AddOutputFirst(&c);
    node.ProcessPacket(std::make_shared<RawPacket>(99));
    EXPECT_EQ(log, (std::vector<std::string>{"c:99", "a:99", "b:99"}));

    log.clear();
    // Adding an output again is not ignored: it gets a second place at the end and receives the
    // packet twice.
    node.AddOutput(&a);
    node.ProcessPacket(std::make_shared<RawPacket>(2));
    EXPECT_EQ(log, (std::vector<std::string>{"c:2", "a:2", "b:2", "a:2"}));

    // One call removes both entries of a, which leaves only b once c is gone too.
    node.RemoveOutput(&a);
    node.RemoveOutput2(&c);
    node.RemoveOutput(&c);  // not there any more: ignored
    EXPECT_EQ(node.GetOutputs(), (std::list<IProcessPacketNode*>{&b}));

    ProcessPacketNodeBase lonely;
    EXPECT_NO_THROW(lonely.ProcessPacket(std::make_shared<RawPacket>(20)));
}

TEST(ProcessNode, NavigationDropFlagAndInstallationInfo) {
    std::vector<std::string> log;
    ProcessPacketNodeBase node;
    Probe out("o", &log);
    node.AddOutput(&out);
    const std::vector<int> types{13, 14, 15, 16, 17, 18, 19};

    // With the flag off only 18 is held back.
    for (int t : types) node.ProcessPacket(NavigationTypePacket(t));
    EXPECT_EQ(log, (std::vector<std::string>{"o:13", "o:14", "o:15", "o:16", "o:17", "o:19"}));

    log.clear();
    // With the flag on 14 to 18 are dropped, while 13 and 19 still pass.
    node.SetFlag(true);
    for (int t : types) node.ProcessPacket(NavigationTypePacket(t));
    EXPECT_EQ(log, (std::vector<std::string>{"o:13", "o:19"}));
}

TEST(ProcessNode, BaseCopiesScanButForwardsIncomingPacket) {
    std::vector<std::string> log;
    CopyingNode node;
    Probe out("o", &log);
    node.AddOutput(&out);
    auto scan = std::make_shared<SonarScan>();
    scan->header.ping.ping_number = 12;
    scan->samples = {1, 2, 3, 4};
    scan->beam_range = {1, 2};
    auto packet = std::make_shared<SonarScanPacket>(scan);
    node.ProcessPacket(packet);
    EXPECT_EQ(node.seen, packet);
    // The node's own scan is a deep copy: another record with equal contents, so changing it
    // cannot reach the sender's data.
    EXPECT_NE(node.Own()->GetData(), scan);
    EXPECT_EQ(node.Own()->GetData()->samples, scan->samples);
    EXPECT_EQ(node.Own()->GetData()->beam_range, scan->beam_range);
    EXPECT_EQ(node.Own()->GetData()->header.ping.ping_number, 12);
    EXPECT_EQ(log, (std::vector<std::string>{"o:0"}));
}

TEST(ProcessingConnectorTest, WiringByNameAndTeardown) {
    std::vector<std::string> log;
    Probe a("a", &log), b("b", &log), x("x", &log), y("y", &log);
    ProcessingConnector conn;
    conn.AddNode("A", &a);
    conn.AddNode("B", &b);
    conn.Connect("A", "B");
    conn.Connect("A", "B");
    a.ProcessPacket(std::make_shared<RawPacket>(2));
    EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2", "b:2"}));
    // Connecting twice made two edges, and a single Disconnect takes both away.
    conn.Disconnect("A", "B");
    EXPECT_TRUE(a.GetOutputs().empty());

    // An unknown name on either end throws before any edge is made, so the output list stays
    // empty.
    EXPECT_THROW(conn.Connect("A", "missing"), std::out_of_range);
    EXPECT_THROW(conn.Connect("missing", "A"), std::out_of_range);
    EXPECT_TRUE(a.GetOutputs().empty());

    conn.Connect("A", "B");
    b.AddOutput(&x);
    // Removing a node also cuts the edges that lead to it from nodes still registered.
    conn.RemoveNode("B");
    EXPECT_TRUE(a.GetOutputs().empty());
    EXPECT_THROW(conn.GetNode("B"), std::out_of_range);
    EXPECT_FALSE(conn.HasNode("B"));
    EXPECT_EQ(b.GetOutputs().size(), 1u);  // the removed node keeps its outputs
    conn.RemoveNode("never");

    conn.AddNode("X", &x);
    conn.Connect("A", "X");
    conn.AddNode("X", &y);  // replaced; the edge to x stays
    EXPECT_EQ(conn.GetNode("X"), &y);
    EXPECT_EQ(a.GetOutputs(), (std::list<IProcessPacketNode*>{&x}));

    // The name X now means y, so this edge runs from y to a.
    conn.Connect("X", "A");
    conn.DisconnectAndStopAll();
    EXPECT_TRUE(a.GetOutputs().empty());
    EXPECT_TRUE(y.GetOutputs().empty());
    EXPECT_EQ(a.stops, 1);
    EXPECT_EQ(y.stops, 1);
    // x was replaced under its name, so the teardown no longer reaches it.
    EXPECT_EQ(x.stops, 0);
}
