// Bottom follower: estimate, band, refresh interval and announced total range.

#include "nodes/BottomFollowerNode.h"
#include "nodes/NodeTestSupport.h"

#include "model/SystemState.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Detections at the given ranges (7.5 kHz: 0.1 m per sample at 1500 m/s).
BATHY_PACKET Bottom(const std::vector<double>& ranges, float sv = 1500.0f) {
    auto b = std::make_shared<BathyPoints>();
    b->header.sound_velocity = sv;
    b->header.sample_rate = 7500.0f;
    for (double r : ranges) {
        BathyPoint p{};
        p.sample = uint32_t(std::lround(r * 10.0));
        p.quality = 3;
        b->points[0].push_back(p);
    }
    return std::make_shared<BathyPointsPacket>(b);
}

std::vector<double> Ranges(double from, int count) {
    std::vector<double> r;
    for (int i = 0; i < count; ++i) r.push_back(from + i);
    return r;
}

struct Follower {
    int64_t now = 1000000;
    BottomFollowerNode node{[this] { return now; }};
    Sink sink;
    Follower() {
        node.AddOutput(&sink);
        auto state = std::make_shared<SystemState>();
        state->SetFollowingBottom(true);
        node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 1ull << 20));
        sink.Clear();
    }
    std::vector<std::shared_ptr<ZELKPacket>> sent;  // packets given to the node
    void Send(const std::shared_ptr<ZELKPacket>& p) {
        sent.push_back(p);
        node.ProcessPacket(p);
    }
    // Total ranges announced by the node so far (the packets it passed on are left out).
    std::vector<double> Announced() {
        std::vector<double> out;
        for (const auto& p : sink.Packets())
            if (p->GetType() == SystemStateType && std::find(sent.begin(), sent.end(), p) == sent.end()) {
                auto s = std::static_pointer_cast<SystemStatePacket>(p);
                EXPECT_EQ(s->GetHint(), 0x80000ull);
                out.push_back(s->GetData()->GetTotalRange());
            }
        return out;
    }
};

TEST(DisplayBottom, PercentileEstimateAndBand) {
    EXPECT_DOUBLE_EQ(BottomFollowerNode::EstimateBottom(*Bottom(Ranges(10, 20))->GetData()), 29.0);
    // Sound velocity 0 reads as 1500 m/s.
    EXPECT_DOUBLE_EQ(BottomFollowerNode::EstimateBottom(*Bottom(Ranges(10, 20), 0.0f)->GetData()), 29.0);
    // Supplementary detections, when there are any, take the place of the main ones.
    auto withSupplement = Bottom(Ranges(10, 20));
    withSupplement->GetData()->supplementary_points = Bottom(Ranges(50, 20))->GetData()->points[0];
    EXPECT_DOUBLE_EQ(BottomFollowerNode::EstimateBottom(*withSupplement->GetData()), 69.0);
    auto onlySupplement = Bottom({});
    onlySupplement->GetData()->supplementary_points = Bottom(Ranges(50, 20))->GetData()->points[0];
    EXPECT_DOUBLE_EQ(BottomFollowerNode::EstimateBottom(*onlySupplement->GetData()), 69.0);
    Follower f;
    f.node.ProcessPacket(Bottom(Ranges(10, 20)));
    EXPECT_NEAR(f.node.GetMin(), 17.4, 1e-9);
    EXPECT_NEAR(f.node.GetMax(), 36.25, 1e-9);
    ASSERT_EQ(f.Announced().size(), 1u);
    EXPECT_NEAR(f.Announced()[0], 36.25, 1e-9);
    // The bathymetry packet itself passes on.
    EXPECT_EQ(f.sink.Types().back(), BathyPointsType);
}

TEST(DisplayBottom, RangeFollowsASequenceOfPings) {
    Follower f;
    struct Step {
        int64_t dt;
        double bottom;  // all points at this range
        double expectedTotal;  // total range after the ping (-1: no announcement expected)
    };
    const Step steps[] = {
        {0, 10.0, 12.5},   // first ping: band 6 to 12.5
        {2, 30.0, -1},     // within 5 s: nothing, whatever the points
        {5, 12.4, -1},     // inside the band: kept, expiry renewed
        {5, 12.5, 15.625}, // on the upper edge: not strictly inside, new band
        {5, 7.0, 8.75},    // below 60 % of 12.5: new band
    };
    size_t expectedCount = 0;
    for (const Step& s : steps) {
        f.now += s.dt;
        f.node.ProcessPacket(Bottom(std::vector<double>(20, s.bottom)));
        if (s.expectedTotal > 0) ++expectedCount;
        const auto announced = f.Announced();
        ASSERT_EQ(announced.size(), expectedCount) << "bottom " << s.bottom;
        if (s.expectedTotal > 0) {
            EXPECT_NEAR(announced.back(), s.expectedTotal, 1e-9);
        }
    }
}

TEST(DisplayBottom, SwitchingAndEmptyRecords) {
    Follower f;
    // A state packet without bit 20 does not switch, whatever its flag.
    auto off = std::make_shared<SystemState>();
    off->SetFollowingBottom(false);
    f.Send(std::make_shared<SystemStatePacket>(off, 1ull << 19));
    EXPECT_TRUE(f.node.IsEnabled());
    // A record without points is forwarded without an estimate; the band stays.
    f.node.ProcessPacket(Bottom({}));
    EXPECT_EQ(f.sink.Types(), (std::vector<int>{SystemStateType, BathyPointsType}));
    EXPECT_TRUE(f.Announced().empty());
    EXPECT_EQ(f.node.GetLastRefresh(), 0);
    // Switching off announces -1.25 and leaves the received state untouched.
    off->SetTotalRange(50.0);
    f.Send(std::make_shared<SystemStatePacket>(off, 1ull << 20));
    EXPECT_FALSE(f.node.IsEnabled());
    ASSERT_EQ(f.Announced().size(), 1u);
    EXPECT_DOUBLE_EQ(f.Announced()[0], -1.25);
    EXPECT_DOUBLE_EQ(off->GetTotalRange(), 50.0);
    f.sink.Clear();
    f.node.ProcessPacket(Bottom(Ranges(10, 20)));
    EXPECT_TRUE(f.Announced().empty());
}

}  // namespace
