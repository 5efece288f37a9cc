// Spatial and temporal median filters.

#include "nodes/MedianFilterNodes.h"
#include "nodes/NodeTestSupport.h"

#include "model/SystemState.h"

#include <gtest/gtest.h>

namespace {

SCAN_PACKET Scan(int beams, int samples, const std::vector<int>& values, int format = 2, int ping = 0) {
    PingHeader h = TestPing(beams, samples, format);
    h.ping_number = ping;
    return ScanPacket(MakeScan(h, values));
}

std::vector<int> Received(Sink& sink, size_t i) {
    auto p = std::static_pointer_cast<SonarScanPacket>(sink.Packets().at(i));
    return ScanValues(*p->GetData());
}

TEST(DisplayMedian, SpatialMaskOfOneTakesTheMedianAlongEachBeam) {
    for (int format : {0, 2}) {
        MedianFilterNode node;
        Sink sink;
        node.AddOutput(&sink);
        node.SetMedianFilterMaskSize(1);
        // 2 beams, 5 samples, sample-major: beam 0 = 9 1 5 2 8, beam 1 = 0 7 7 0 3.
        node.ProcessPacket(Scan(2, 5, {9, 0, 1, 7, 5, 7, 2, 0, 8, 3}, format));
        // Ends use the replicated first / last sample: median(9, 9, 1) = 9, median(2, 8, 8) = 8.
        EXPECT_EQ(Received(sink, 0), (std::vector<int>{9, 0, 5, 7, 2, 7, 5, 3, 8, 3})) << "format " << format;
    }
}

TEST(DisplayMedian, SpatialOffPassesTheSamePacketAndBufferGrowsOnly) {
    MedianFilterNode node;
    Sink sink;
    node.AddOutput(&sink);
    for (int k : {0, -2}) {
        node.SetMedianFilterMaskSize(k);
        auto in = Scan(2, 2, {1, 2, 3, 4});
        node.ProcessPacket(in);
        EXPECT_EQ(sink.Packets().back(), in);
    }
    node.SetMedianFilterMaskSize(2);
    node.ProcessPacket(Scan(4, 10, std::vector<int>(40, 1)));
    const size_t big = node.GetBorderedCapacity();
    EXPECT_EQ(big, size_t(4 * (10 + 4) * 2));
    node.ProcessPacket(Scan(2, 3, std::vector<int>(6, 1)));
    EXPECT_EQ(node.GetBorderedCapacity(), big);
    // A scan whose buffer is shorter than its header says passes unfiltered.
    auto bad = Scan(4, 4, std::vector<int>(4, 1));
    node.ProcessPacket(bad);
    EXPECT_EQ(sink.Packets().back(), bad);
}

TEST(DisplayMedian, TemporalMedianOfThreePingsWithTheNewestHeader) {
    for (int format : {0, 2}) {
        TemporalMedianFilterNode node;
        Sink sink;
        node.AddOutput(&sink);
        node.SetTemporalMedian(true);
        auto a = Scan(2, 1, {10, 200}, format, 1), b = Scan(2, 1, {50, 100}, format, 2),
             c = Scan(2, 1, {20, 150}, format, 3);
        node.ProcessPacket(a);
        node.ProcessPacket(b);
        EXPECT_EQ(sink.Packets().at(0), a);
        EXPECT_EQ(sink.Packets().at(1), b);
        node.ProcessPacket(c);
        EXPECT_EQ(Received(sink, 2), (std::vector<int>{20, 150})) << "format " << format;
        auto out = std::static_pointer_cast<SonarScanPacket>(sink.Packets().at(2));
        EXPECT_EQ(out->GetData()->GetPingNumber(), 3);
        // 8-bit scans keep their one-byte samples: the buffer is not read as 16-bit pairs.
        EXPECT_EQ(out->GetData()->samples.size(), size_t(format == 0 ? 2 : 4));
        EXPECT_EQ(node.GetHistorySize(), 2u);
    }
}

TEST(DisplayMedian, TemporalShapeChangeRestartsAndStateSwitches) {
    TemporalMedianFilterNode node;
    Sink sink;
    node.AddOutput(&sink);
    auto state = std::make_shared<SystemState>();
    state->SetTemporalMedian(true);
    // Without bit 58 the flag is not taken.
    node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 20));
    EXPECT_FALSE(node.GetTemporalMedian());
    node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 58));
    EXPECT_TRUE(node.GetTemporalMedian());
    node.ProcessPacket(Scan(2, 1, {1, 1}));
    node.ProcessPacket(Scan(2, 1, {2, 2}));
    node.ProcessPacket(Scan(3, 1, {3, 3, 3}));
    EXPECT_EQ(Received(sink, 4), (std::vector<int>{3, 3, 3}));
    EXPECT_EQ(node.GetHistorySize(), 0u);
    // Switched off, scans pass as they are and the history stays.
    node.ProcessPacket(Scan(3, 1, {4, 4, 4}));
    node.SetTemporalMedian(false);
    auto in = Scan(3, 1, {5, 5, 5});
    node.ProcessPacket(in);
    EXPECT_EQ(sink.Packets().back(), in);
    EXPECT_EQ(node.GetHistorySize(), 1u);
}

}  // namespace
