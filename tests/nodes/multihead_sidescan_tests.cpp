// Image mergers and the sidescan of a head pair: routing by sonar id, pairing of pictures.
#include "NodeTestSupport.h"

#include "model/SystemState.h"
#include "nodes/ImageMerger.h"
#include "nodes/MultiSideScanNode.h"
#include "nodes/SideScanNode.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The test clocks count 10,000,000 ticks to a second. Dividing a clock value by this gives the
// receive time in seconds that Scan expects.
constexpr int64_t kTick = 10000000;
constexpr double kNow = 1.7e9;

// Each sample encodes its own place as row * 10000 + col, so row 2, column 37 holds 20037 and a
// misplaced sample shows its origin. The largest value used, 7991599 for 800 rows of 1600, is
// still exact in a float, which lets the tests compare exactly. `sign` separates the two heads'
// pictures, also in start_time and max_range. A nonzero `size` overrides the buffer length without
// touching width and height.
std::shared_ptr<MassSideScan32fPacket> Picture(int w, int h, float sign, size_t size = 0) {
    auto p = std::make_shared<MassSideScan32fPacket>();
    p->width = w;
    p->height = h;
    p->image = std::make_shared<std::vector<float>>(size ? size : size_t(w) * size_t(h));
    for (size_t i = 0; i < p->image->size(); ++i) {
        const size_t row = i / size_t(w), col = i % size_t(w);
        (*p->image)[i] = sign * float(row * 10000 + col);
    }
    p->start_time = 0.001 * sign;
    p->max_range = 40.0 * sign;
    return p;
}

// Must stay the same formula as in Picture. Row and column are those of the source picture, not of
// the merged one.
float Value(float sign, size_t row, size_t col) { return sign * float(row * 10000 + col); }

// All 16 samples carry the sonar id, so a value in a merged picture tells which head that half
// came from. The stamp is in seconds.
SIDESCAN32F_PACKET Scan(int sonarId, double stamp) {
    auto scan = std::make_shared<SideScan>();
    scan->header.ping = TestPing(2, 8, 2);
    scan->header.ping.ping_rate = 10.0f;
    scan->header.receive_time = stamp;
    scan->header.sonar_id_number = sonarId;
    std::vector<float> f(16, float(sonarId));
    return std::make_shared<SideScan32fPacket>(std::make_shared<SideScan32f>(scan, std::move(f)));
}

// Records what it is asked to merge; merges with the dual merger.
class RecordingMerger : public AImageMerger {
public:
    // The vector is borrowed, so it has to outlive the merger; the test declares it ahead of the
    // aggregator that owns the merger.
    explicit RecordingMerger(std::vector<Images>* calls) : m_calls(calls) {}
    SideScanPicture<float> Merge(const Images& images) override {
        // Recorded before the merge, so a call that throws is recorded too.
        m_calls->push_back(images);
        return m_dual.Merge(images);
    }

private:
    std::vector<Images>* m_calls;
    DualImageMerger m_dual;
};

class CountingSideScanNode : public SideScanNode {
public:
    using SideScanNode::SideScanNode;
    int states = 0;

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override {
        ++states;
        SideScanNode::_ProcessSystemState(packet);
    }
};

struct Pair {
    int64_t now = int64_t(kNow * kTick);
    MultiSideScanNode node;
    Sink out;
    std::shared_ptr<CountingSideScanNode> head3, head7;
    Sink head3Pictures;

    // The heads' clocks capture `this`, so a Pair has to stay where it was built and must not be
    // copied or moved. Both heads read the same `now`, which Send advances.
    Pair() {
        node.AddOutput(&out);
        node.SetSideScanLength(30.0);
        head3 = std::make_shared<CountingSideScanNode>([this] { return now; });
        head7 = std::make_shared<CountingSideScanNode>([this] { return now; });
        node.AddHead(3, 0, head3);
        node.AddHead(7, 1, head7);
        head3->AddOutput(&head3Pictures);
    }
    // Every scan comes a frame interval after the last: each one renders a picture.
    void Send(int sonarId) {
        // A tenth of a second, 1,000,000 ticks, matches the ping rate of 10 set in Scan. The clock
        // moves first so that the stamp equals the head's current time.
        now += kTick / 10;
        node.ProcessPacket(Scan(sonarId, double(now) / kTick));
    }
};

}  // namespace

// Mergers -------------------------------------------------------------------------------------

TEST(ImageMerger, PrimaryPortBesideSecondaryStarboard) {
    // `width` is wa / 2 + wb / 2 in integer division. For 5 and 7 that is 2 + 3 = 5: columns 0 and
    // 1 of the primary, then columns 3 to 5 of the secondary, whose column 6 is dropped. Two
    // pictures one column wide leave no columns, yet the height stays.
    struct Case {
        int wa, wb, h, width;
    };
    // 1600 x 800; odd widths: each half is the integer half, the right half starts at w / 2.
    const Case cases[] = {{1600, 1600, 800, 1600}, {5, 7, 3, 5}, {7, 5, 2, 5}, {1, 1, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wa * 100 + c.wb);
        DualImageMerger merger;
        const auto a = Picture(c.wa, c.h, 1.0f), b = Picture(c.wb, c.h, -1.0f);
        const SideScanPicture<float> m = merger.Merge({{0, a}, {1, b}});
        ASSERT_EQ(m.width, c.width);
        ASSERT_EQ(m.height, c.h);
        // Header values come from the primary. The secondary's are negative here, so a mix-up
        // would show.
        EXPECT_EQ(m.start_time, a->start_time);
        EXPECT_EQ(m.max_range, a->max_range);
        ASSERT_GE(m.image->size(), size_t(c.width) * size_t(c.h));
        for (int row = 0; row < c.h; ++row)
            for (int col = 0; col < c.width; ++col) {
                // Left columns map straight to the primary; the others shift to the secondary's
                // own middle. With widths 5 and 7, merged column 4 is read from column 4 - 2 + 3 =
                // 5.
                const float expected = col < c.wa / 2 ? Value(1.0f, row, col)
                                                       : Value(-1.0f, row, size_t(col - c.wa / 2 + c.wb / 2));
                ASSERT_EQ((*m.image)[size_t(row * c.width + col)], expected) << row << "," << col;
            }
    }
}

// Two merges return the same image pointer, so a result holds its samples only until the next
// Merge on that merger. A caller that needs them longer has to copy them.
TEST(ImageMerger, ReusesItsBuffer) {
    DualImageMerger merger;
    const auto first = merger.Merge({{0, Picture(4, 2, 1.0f)}, {1, Picture(4, 2, 1.0f)}});
    const auto second = merger.Merge({{0, Picture(4, 2, -1.0f)}, {1, Picture(4, 2, -1.0f)}});
    EXPECT_EQ(first.image, second.image);
    // Index 4 is row 1, column 0 of a picture four wide, so -10000 is expected through the first
    // result.
    EXPECT_EQ((*first.image)[4], Value(-1.0f, 1, 0)) << "the second merge's samples";
}

TEST(ImageMerger, RefusesWhatItCannotMerge) {
    DualImageMerger merger;
    const auto ok = Picture(4, 3, 1.0f);
    const auto first = merger.Merge({{0, ok}, {1, ok}});
    // A real copy of the samples is needed: first.image points at the buffer the merger reuses,
    // and comparing that with itself would prove nothing.
    const std::vector<float> before = *first.image;
    struct Case {
        const char* what;
        AImageMerger::Images images;
        // Two pictures under roles 0 and 2 pass the count check but lack role 1, which gives
        // std::out_of_range. That type derives from std::logic_error, so the runtime_error handler
        // below would not catch it and it needs its own branch.
        bool outOfRange;
        const char* message;
    };
    // The primary sets the number of rows read: with 3 rows there, a secondary of 2 rows is
    // refused. The short primary has 9 samples where 4 x 3 needs 12.
    const Case cases[] = {
        {"one picture", {{0, ok}}, false, "images must contain exactly 2 items"},
        {"three pictures", {{0, ok}, {1, ok}, {2, ok}}, false, "images must contain exactly 2 items"},
        {"roles 0 and 2", {{0, ok}, {2, ok}}, true, ""},
        {"secondary with fewer rows", {{0, ok}, {1, Picture(4, 2, 1.0f)}}, false, "smaller than the 3 rows read"},
        {"primary image shorter than its size", {{0, Picture(4, 3, 1.0f, 9)}, {1, ok}}, false, "smaller than"},
        {"secondary without an image", {{0, ok}, {1, std::make_shared<MassSideScan32fPacket>()}}, false,
         "without an image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.outOfRange) {
            EXPECT_THROW(merger.Merge(c.images), std::out_of_range);
        } else {
            try {
                merger.Merge(c.images);
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            }
        }
        EXPECT_EQ(*first.image, before) << "the buffer is left as it was";
    }
}

// The image is two rows of five. A half is 5 / 2 = 2 samples long and the right one starts at
// column 2, so it gives 2, then 12, and column 4 belongs to neither half. The first NextLine gives
// row 0, and each reader keeps its own row although all three share the image.
TEST(ImageLineReader, WalksRowsAndHalves) {
    auto image = std::make_shared<std::vector<float>>(std::vector<float>{0, 1, 2, 3, 4, 10, 11, 12, 13, 14});
    ImageLineReader whole(image, 5);
    ImageHalfLineReader left(image, 5, false), right(image, 5, true);
    EXPECT_EQ(whole.GetLength(), 5);
    EXPECT_EQ(left.GetLength(), 2);
    EXPECT_EQ(*whole.NextLine(), 0.0f);
    EXPECT_EQ(*whole.NextLine(), 10.0f);
    EXPECT_EQ(*left.NextLine(), 0.0f);
    EXPECT_EQ(*right.NextLine(), 2.0f);
    EXPECT_EQ(*right.NextLine(), 12.0f);
}

// Multi-head sidescan -------------------------------------------------------------------------

TEST(MultiSideScanNode, PairsPicturesOfBothHeads) {
    // Each round has to begin with no picture waiting. If a merge left head 7's picture in place,
    // head 3's scan in the second round would already complete a pair and the count would rise too
    // early.
    Pair p;
    for (int i = 0; i < 3; ++i) {
        p.Send(3);
        EXPECT_EQ(p.out.Packets().size(), size_t(i)) << "head 3 alone completes no pair";
        p.Send(7);
        ASSERT_EQ(p.out.Packets().size(), size_t(i + 1));
    }
    for (const auto& packet : p.out.Packets()) {
        ASSERT_EQ(packet->GetType(), MassSideScan32fType);
        const auto& merged = static_cast<const MassSideScan32fPacket&>(*packet);
        EXPECT_EQ(merged.sonar_id_number, -1);
        EXPECT_EQ(merged.width, 1600);
        EXPECT_EQ(merged.height, 800);
    }
    // Port from head 3 (value 3), starboard from head 7 (value 7), away from the nadir gap.
    const auto& last = static_cast<const MassSideScan32fPacket&>(*p.out.Packets().back());
    // Both indexes lie in row 0 of a picture 1600 wide: 100 falls in the left half, 1500 in the
    // right one, which begins at 800.
    EXPECT_NEAR((*last.image)[100], 3.0f, 0.05f);
    EXPECT_NEAR((*last.image)[1500], 7.0f, 0.05f);
}

TEST(MultiSideScanNode, AFastHeadIsMergedWithItsLatestPicture) {
    std::vector<AImageMerger::Images> calls;
    // A pair whose aggregator records its merges: built by hand as AddHead does.
    int64_t now = int64_t(kNow * kTick);
    MultiSideScanAggregator aggregator(std::make_unique<RecordingMerger>(&calls));
    Sink out, fromHead3;
    aggregator.AddOutput(&out);
    aggregator.AddHead(3, 0);
    aggregator.AddHead(7, 1);
    SideScanNode head3([&] { return now; }), head7([&] { return now; });
    // No MultiSideScanNode is there to pass the length on, so each head gets it directly.
    head3.SetSideScanLength(30.0);
    head7.SetSideScanLength(30.0);
    // This sink receives the same packets as the aggregator, so the picture that reached the
    // merger can be compared by pointer.
    head3.AddOutput(&fromHead3);
    head3.AddOutput(&aggregator);
    head7.AddOutput(&aggregator);
    // A newer picture replaces the waiting one instead of queueing behind it, so of these three
    // the merge sees the last.
    for (int i = 0; i < 3; ++i) {
        now += kTick / 10;
        head3.ProcessPacket(Scan(3, double(now) / kTick));
    }
    EXPECT_TRUE(out.Packets().empty());
    now += kTick / 10;
    head7.ProcessPacket(Scan(7, double(now) / kTick));
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(fromHead3.Packets().size(), 3u);
    EXPECT_EQ(calls[0].at(0), fromHead3.Packets()[2]) << "the third picture of head 3";
    EXPECT_EQ(out.Packets().size(), 1u);
    // The latest pictures were emptied: head 7 alone does not complete another pair.
    now += kTick / 10;
    head7.ProcessPacket(Scan(7, double(now) / kTick));
    EXPECT_EQ(out.Packets().size(), 1u);
}

TEST(MultiSideScanNode, RoutesByIdAndSharesOtherPackets) {
    Pair p;
    // An unregistered id: nothing, and the router's map gains an empty entry.
    p.Send(9);
    EXPECT_TRUE(p.out.Packets().empty());
    EXPECT_EQ(p.head3->Accumulator32f().LineCount() + p.head7->Accumulator32f().LineCount(), 0u);
    EXPECT_EQ(p.node.Router().RouteIds(), (std::vector<int32_t>{3, 7, 9}));

    p.Send(3);
    EXPECT_EQ(p.head3->Accumulator32f().LineCount(), 1u);
    EXPECT_EQ(p.head7->Accumulator32f().LineCount(), 0u);

    // State packets reach each head's node once and end there.
    p.node.ProcessPacket(std::make_shared<SystemStatePacket>(std::make_shared<SystemState>(), 0x8ull));
    EXPECT_EQ(p.head3->states, 1);
    EXPECT_EQ(p.head7->states, 1);
    // Head 3's picture still waits for one from head 7, and the state packet is not passed on, so
    // nothing has come out yet.
    EXPECT_TRUE(p.out.Packets().empty());

    // Other packets pass both heads and reach the output once per head.
    p.node.ProcessPacket(std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>()));
    EXPECT_EQ(p.out.Types(), (std::vector<int>{BathyPointsType, BathyPointsType}));
}

TEST(MultiSideScanNode, LengthAndClearReachEveryHead) {
    MultiSideScanNode node;
    node.SetSideScanLength(12.0);
    auto a = std::make_shared<SideScanNode>(), b = std::make_shared<SideScanNode>();
    node.AddHead(1, 0, a);
    node.AddHead(2, 1, b);
    EXPECT_EQ(a->Accumulator32f().GetLength(), 12.0) << "heads registered later start with the stored length";
    EXPECT_EQ(b->Accumulator16u().GetLength(), 12.0);
    node.SetSideScanLength(20.0);
    EXPECT_EQ(b->Accumulator32f().GetLength(), 20.0);

    // The heads take these scans in directly, past the router; clearing through the multi-head
    // node has to reach their lines all the same.
    a->ProcessPacket(Scan(1, kNow));
    b->ProcessPacket(Scan(2, kNow));
    node.ClearSideScan();
    EXPECT_EQ(a->Accumulator32f().LineCount() + b->Accumulator32f().LineCount(), 0u);
}

TEST(MultiSideScanNode, WrongRegistrationNeverMerges) {
    // Two heads of the same role: the merge throws to the caller and nothing is sent.
    int64_t now = int64_t(kNow * kTick);
    MultiSideScanNode node;
    Sink out;
    node.AddOutput(&out);
    node.SetSideScanLength(30.0);
    node.AddHead(3, 0, std::make_shared<SideScanNode>([&] { return now; }));
    node.AddHead(7, 0, std::make_shared<SideScanNode>([&] { return now; }));
    now += kTick;
    // One head alone starts no merge, so this call returns normally.
    node.ProcessPacket(Scan(3, kNow));
    now += kTick;
    // The error is a runtime_error, the kind the merger gives for a wrong number of pictures, not
    // the out_of_range of a missing role.
    EXPECT_THROW(node.ProcessPacket(Scan(7, kNow + 1)), std::runtime_error);
    now += kTick;
    // A merge that succeeds empties the waiting pictures; after one that throws they are still
    // there, so a single scan from head 3 is enough to fail again.
    EXPECT_THROW(node.ProcessPacket(Scan(3, kNow + 2)), std::runtime_error) << "the pictures were kept";
    EXPECT_TRUE(out.Packets().empty());
}
