// Grid generator: cell keys and statistics, skipped points, chunks and the last chunk.

#include "remote/nodes/GridGenerator.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Northing comes before easting here, which matters when reading the calls below.
GridPoint Point(double n, double e, int16_t zone, double h, double v = 1.0) {
    GridPoint p;
    p.northing = n;
    p.easting = e;
    p.zone = zone;
    p.z = h;
    p.value = v;
    p.quality = 0;
    return p;
}

// The ping time sits in the header, apart from the points, so a ping can have a time and no points
// at all.
BATHY_PACKET Ping(double time, std::vector<GridPoint> points) {
    auto b = std::make_shared<BathyPoints>();
    b->header.ping_time = time;
    b->georef_points = std::move(points);
    return std::make_shared<BathyPointsPacket>(b);
}

GridGeneratorParams Params(double bin) {
    GridGeneratorParams p;
    p.bin_size = bin;
    p.grid_line_id = 7;
    return p;
}

std::shared_ptr<Grid> GridOf(const QList<QVariant>& signal) { return signal.at(0).value<std::shared_ptr<Grid>>(); }

}  // namespace

TEST(Grid, CellKeysAndStatistics) {
    Grid g;
    // A key is the lower edge of the cell: 10.74 / 0.5 = 21.48, floored to 21, gives 10.5.
    // Rounding goes down for negatives too: -0.2 gives -0.5, where cutting off decimals would give
    // 0.
    struct Case {
        double northing;
        double cell;
    } cases[] = {{10.74, 10.5}, {10.26, 10.0}, {-0.2, -0.5}, {0.0, 0.0}};
    for (const Case& c : cases) {
        Grid one;
        ASSERT_TRUE(one.AddPoint(Point(c.northing, 3.3, 32, 1.0), 0.5));
        EXPECT_EQ(one.cells.begin()->first.northing, c.cell) << c.northing;
        EXPECT_EQ(one.cells.begin()->first.easting, 3.0);
    }
    // The first two points share cell 5, 5 in zone 33. The third falls on the same numbers in zone
    // 32 and must get a cell of its own. The squares add up to 4 + 16 = 20 for height and 100 +
    // 900 = 1000 for intensity.
    g.AddPoint(Point(5.1, 5.1, 33, 2.0, 10.0), 1.0);
    g.AddPoint(Point(5.9, 5.2, 33, 4.0, 30.0), 1.0);
    g.AddPoint(Point(5.5, 5.5, 32, 9.0), 1.0);
    ASSERT_EQ(g.cells.size(), 2u);
    EXPECT_EQ(g.cells.begin()->first.zone, 32) << "the lower zone first";
    const GridCellStats& s = g.cells.rbegin()->second;
    EXPECT_EQ(s.points_in_bin, 2);
    EXPECT_EQ(s.min_height, 2.0);
    EXPECT_EQ(s.max_height, 4.0);
    EXPECT_EQ(s.sum_height, 6.0);
    EXPECT_EQ(s.sum_height_squared, 20.0);
    EXPECT_EQ(s.min_intensity, 10.0);
    EXPECT_EQ(s.max_intensity, 30.0);
    EXPECT_EQ(s.sum_intensity_squared, 1000.0);
    // Minimums start at huge values so that the first point replaces them; intensity starts from
    // the float limit, height from the double limit.
    const GridCellStats fresh;
    EXPECT_EQ(fresh.min_intensity, double(std::numeric_limits<float>::max()));
    EXPECT_EQ(fresh.min_height, std::numeric_limits<double>::max());

    const double nan = std::nan(""), inf = HUGE_VAL;
    // One bad value each in northing, easting, height and intensity. A refused point leaves no
    // empty cell behind.
    for (const GridPoint& bad : {Point(nan, 1, 1, 1), Point(1, inf, 1, 1), Point(1, 1, 1, nan), Point(1, 1, 1, 1, -inf)})
        EXPECT_FALSE(g.AddPoint(bad, 1.0));
    EXPECT_EQ(g.cells.size(), 2u);
}

TEST(GridGeneratorNode, RefusesBadBinSizes) {
    // NaN is listed because it fails every ordered comparison, so a test for bin <= 0 would let it
    // through.
    for (double bin : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_THROW(GridGeneratorNode(Params(bin)), GridGeneration::GridGenerationError) << bin;
    EXPECT_STREQ(GridGeneration::CreatingGridGeneratorBranchError().what(), "Failed creating grid generation branch");
}

TEST(GridGeneratorNode, ChunksCarryTheLineAndTheFirstPingTime) {
    GridGeneratorNode node(Params(1.0), 1000000);
    QSignalSpy spy(&node, &GridGeneratorNode::GridReady);
    // Runs the timer slot at once in this thread, so the spy can be read on return.
    auto tick = [&] { QMetaObject::invokeMethod(&node, "_OnTimer", Qt::DirectConnection); };

    node.ProcessPacket(Ping(100.0, {}));  // no points: no ping time
    // The NaN point is skipped and counted, while its ping still sets the first ping time.
    node.ProcessPacket(Ping(101.0, {Point(1, 1, 32, 1), Point(std::nan(""), 1, 32, 1)}));
    node.ProcessPacket(Ping(102.0, {Point(1.5, 1.5, 32, 3), Point(5, 5, 32, 1)}));
    EXPECT_EQ(node.GetSkippedPoints(), 1);
    tick();
    ASSERT_EQ(spy.size(), 1);
    auto g = GridOf(spy[0]);
    EXPECT_EQ(g->grid_line_id, 7);
    EXPECT_EQ(g->database_name, "pardo");
    EXPECT_FALSE(g->is_last_chunk);
    EXPECT_EQ(g->first_ping_time, 101.0);
    EXPECT_EQ(g->last_ping_time, 102.0);
    ASSERT_EQ(g->cells.size(), 2u);
    EXPECT_EQ(g->cells.begin()->second.points_in_bin, 2);

    tick();  // an interval without points: an empty chunk with the previous times
    ASSERT_EQ(spy.size(), 2);
    g = GridOf(spy[1]);
    EXPECT_TRUE(g->cells.empty());
    EXPECT_EQ(g->first_ping_time, 101.0);
    EXPECT_EQ(g->last_ping_time, 102.0);
    // Each chunk is a new object, so a receiver can keep an earlier one.
    EXPECT_NE(g, GridOf(spy[0]));

    node.ProcessPacket(Ping(103.0, {Point(9, 9, 32, 1)}));
    node.Cleanup();  // on its own thread: directly
    ASSERT_EQ(spy.size(), 3);
    g = GridOf(spy[2]);
    EXPECT_TRUE(g->is_last_chunk);
    // Only the point added since the last tick is in this chunk, yet the first ping time stays
    // that of the whole line.
    EXPECT_EQ(g->cells.size(), 1u);
    EXPECT_EQ(g->first_ping_time, 101.0);
}

TEST(GridGeneratorNode, LastChunkFromAnotherThreadAndAfterTheThreadEnded) {
    QThread worker;
    worker.start();
    auto* node = new GridGeneratorNode(Params(1.0), 1000000);
    node->moveToThread(&worker);
    // The spy records in the emitting thread, here the worker. Cleanup blocks until that is done,
    // so the size can be read right after it.
    QSignalSpy spy(node, &GridGeneratorNode::GridReady);
    node->ProcessPacket(Ping(5.0, {Point(1, 1, 32, 1)}));
    node->Cleanup();  // blocking queued call into the running worker
    ASSERT_EQ(spy.size(), 1);
    EXPECT_TRUE(GridOf(spy[0])->is_last_chunk);

    worker.quit();
    // The thread must have ended before the next Cleanup, because a blocking call to a thread
    // without an event loop would never return.
    worker.wait();
    node->ProcessPacket(Ping(6.0, {Point(2, 2, 32, 1)}));
    node->Cleanup();  // the worker has ended: the last chunk still leaves, from here
    ASSERT_EQ(spy.size(), 2);
    auto g = GridOf(spy[1]);
    EXPECT_TRUE(g->is_last_chunk);
    // The cell from ping 5.0 is sent again beside the new one: unlike a timer tick, Cleanup does
    // not start a fresh grid.
    EXPECT_EQ(g->cells.size(), 2u);
    EXPECT_EQ(g->last_ping_time, 6.0);
    // The node has no parent, and its thread has finished, so it can be deleted from here.
    delete node;
}
