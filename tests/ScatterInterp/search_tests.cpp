// Triangle search and piecewise-linear interpolation on triangulations from r8tris2.
#include "TriangulationChecks.h"

#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/ScatterInterp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// The -7 defaults lie outside the values the search reports (edge codes 0 to -3, indices and step
// counts from 0), so an output left unwritten is noticed.
struct Found {
    int tri = -7;
    double alpha = 0, beta = 0, gamma = 0;
    int edge = -7;
    int steps = -7;
};

// Coordinates are interleaved x, y, so the node count is half the vector size; the 3 is the number
// of nodes per triangle. A throw loses the Found value, which is why tests that inspect outputs
// after a failure call the search directly.
Found search(std::vector<double>& xy, Triangulation& tr, double x, double y)
{
    Found f;
    double p[2] = {x, y};
    triangulation_search_delaunay(static_cast<int>(xy.size() / 2), xy.data(), 3, tr.count,
                                  tr.nodes.data(), tr.neighbors.data(), p, f.tri, f.alpha, f.beta,
                                  f.gamma, f.edge, f.steps);
    return f;
}

class ScatterInterpSearch : public ::testing::Test {
protected:
    // Runs before each test on a fresh fixture. If the triangulation reports an error, the fatal
    // assertion keeps the test body from running.
    void SetUp() override
    {
        xy = randomPoints(400, 555, 0.0, 10.0);
        tr = triangulate(xy);
        ASSERT_EQ(0, tr.result);
    }
    // Returns the zero-based node number at corner k of triangle t; its coordinates start at xy[2
    // * node].
    int corner(int t, int k) const { return tr.nodes[static_cast<size_t>(3 * t + k)]; }
    std::vector<double> xy;
    Triangulation tr;
};

TEST_F(ScatterInterpSearch, InsidePointsGetTheirTriangleAndWeights)
{
    int seed = 8;
    for (int i = 0; i < 300; ++i) {
        // Centroid-ish points of random triangles lie strictly inside them.
        const int t = i4_uniform_ab(0, tr.count - 1, seed);
        const double w1 = r8_uniform_ab(0.05, 0.9, seed);
        // The upper limit depends on w1 so that w3 stays at least about 0.05. In the extreme case
        // w1 = 0.9, w2 can only be 0.05 and w3 is 0.05 too. With all weights clearly positive only
        // one triangle can contain the point, so the exact triangle may be asserted.
        const double w2 = r8_uniform_ab(0.05, 0.95 - w1, seed);
        const double w3 = 1.0 - w1 - w2;
        const double* a = &xy[2 * corner(t, 0)];
        const double* b = &xy[2 * corner(t, 1)];
        const double* c = &xy[2 * corner(t, 2)];
        const double x = w1 * a[0] + w2 * b[0] + w3 * c[0];
        const double y = w1 * a[1] + w2 * b[1] + w3 * c[1];
        const Found f = search(xy, tr, x, y);
        ASSERT_EQ(t, f.tri);
        EXPECT_EQ(0, f.edge);
        EXPECT_NEAR(w1, f.alpha, 1e-9);
        EXPECT_NEAR(w2, f.beta, 1e-9);
        EXPECT_NEAR(w3, f.gamma, 1e-9);
        EXPECT_GE(f.steps, 0);
        // A walk that visits more triangles than exist must have revisited one, so the count is a
        // valid upper bound.
        EXPECT_LE(f.steps, tr.count);
    }
}

TEST_F(ScatterInterpSearch, CornersAndRepeatedQueries)
{
    const Found f = search(xy, tr, xy[2 * corner(5, 1)], xy[2 * corner(5, 1) + 1]);
    EXPECT_EQ(0, f.edge);
    // A mesh node is usually shared by several triangles and any of them is a correct answer, so
    // the position of the node within the returned triangle has to be looked up. The final 2 is
    // only a fallback, confirmed by the assertion that follows.
    const int k = tr.nodes[static_cast<size_t>(3 * f.tri)] == corner(5, 1)       ? 0
                  : tr.nodes[static_cast<size_t>(3 * f.tri + 1)] == corner(5, 1) ? 1
                                                                                 : 2;
    ASSERT_EQ(corner(5, 1), corner(f.tri, k));
    const double w[3] = {f.alpha, f.beta, f.gamma};
    for (int j = 0; j < 3; ++j) {
        // At a corner the weight of that corner is 1 and the other two vanish.
        EXPECT_NEAR(j == k ? 1.0 : 0.0, w[j], 1e-12);
    }
    // The same point again starts where the last search ended.
    const Found again = search(xy, tr, xy[2 * corner(5, 1)], xy[2 * corner(5, 1) + 1]);
    EXPECT_EQ(f.tri, again.tri);
    // This holds only because no other search runs between the two calls.
    EXPECT_EQ(0, again.steps);
}

TEST_F(ScatterInterpSearch, OutsideThePointsHullReportsTheEdge)
{
    // The first element spells out the pair type so that the other braced entries can convert to
    // it. The points lie beyond each of the four sides and past two corners of the 0..10 square.
    for (auto [x, y] : {std::pair<double, double>{-5, 5}, {15, 5}, {5, -5}, {5, 15}, {-3, -3},
                        {30, 31}}) {
        const Found f = search(xy, tr, x, y);
        ASSERT_LT(f.edge, 0) << x << "," << y;
        // Exactly the reported coordinate is negative (earlier ones are not).
        if (f.edge == -2) {
            EXPECT_LT(f.alpha, 0);
        } else if (f.edge == -3) {
            // Weights are tested in the order alpha, beta, gamma, so a point beyond two edges is
            // reported with the first negative one.
            EXPECT_GE(f.alpha, 0);
            EXPECT_LT(f.beta, 0);
        } else {
            EXPECT_EQ(-1, f.edge);
            EXPECT_GE(f.alpha, 0);
            EXPECT_GE(f.beta, 0);
            EXPECT_LT(f.gamma, 0);
        }
        // The reported edge is a hull edge of that triangle.
        const int entry = f.edge == -1 ? 0 : f.edge == -2 ? 1 : 2;
        // A negative neighbour entry means that no triangle lies beyond that edge.
        EXPECT_LT(tr.neighbors[static_cast<size_t>(3 * f.tri + entry)], 0);
        EXPECT_NEAR(1.0, f.alpha + f.beta + f.gamma, 1e-12);
    }
}

TEST(ScatterInterpSearchSmall, SingleTriangle)
{
    std::vector<double> xy = {0, 0, 4, 0, 0, 4};
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(1, tr.count);
    Found in = search(xy, tr, 1, 1);
    EXPECT_EQ(0, in.tri);
    EXPECT_EQ(0, in.steps);
    EXPECT_EQ(0, in.edge);
    // The weight of corner (0, 0) is 1 - 0.5 - 0.5 = 0, and zero counts as inside.
    Found onEdge = search(xy, tr, 2, 2); // on the hull edge: inside
    EXPECT_EQ(0, onEdge.edge);
    // The weights for (5, 5) are -1.5 at the origin and 1.25 at the other two corners. There is no
    // neighbour to move to, so the search stops after 0 steps.
    Found out = search(xy, tr, 5, 5);
    EXPECT_EQ(0, out.steps);
    EXPECT_LT(out.edge, 0);
}

// Comparisons with NaN are false, so no weight is either accepted as inside or seen as negative;
// the search can neither finish nor move on.
TEST(ScatterInterpSearchSmall, NaNQueryIsADeadEnd)
{
    std::vector<double> xy = {0, 0, 4, 0, 0, 4, 4, 4};
    Triangulation tr = triangulate(xy);
    double p[2] = {std::nan(""), 1.0};
    int t = 0, edge = 0, steps = 0;
    double a, b, c;
    testing::internal::CaptureStderr();
    try {
        triangulation_search_delaunay(4, xy.data(), 3, tr.count, tr.nodes.data(),
                                      tr.neighbors.data(), p, t, a, b, c, edge, steps);
        // ADD_FAILURE records the problem without returning, so the captured stderr is still
        // collected below.
        ADD_FAILURE() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Triangle search seems to have reached a dead end", e.what());
    }
    EXPECT_EQ("\nTRIANGULATION_ORDER3_SEARCH - Fatal error!\n"
              "  The algorithm seems to have reached a dead end\n  after 0 steps.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_GE(t, 0);
    EXPECT_EQ(0, edge);
}

TEST(ScatterInterpSearchSmall, InconsistentNeighboursCycleAndThrow)
{
    // Two far-apart triangles that name each other across the edge facing the query.
    std::vector<double> xy = {0, 0, 1, 0, 0, 1, 10, 10, 11, 10, 10, 11};
    std::vector<int> nodes = {0, 1, 2, 3, 4, 5};
    // Positive entries are one-based triangle numbers, so 2 in the first triple means triangle 1,
    // and 1 in the second means triangle 0. For (30, 30) the first weight is 1 - 30 - 30 = -59 in
    // triangle 0 and 1 - 20 - 20 = -39 in triangle 1, so each sends the walk to the other.
    std::vector<int> nbrs = {-4, 2, -3, -4, 1, -3};
    double p[2] = {30, 30};
    int t = -5, edge = 9, steps = 0;
    double a, b, c;
    testing::internal::CaptureStderr();
    try {
        triangulation_search_delaunay(6, xy.data(), 3, 2, nodes.data(), nbrs.data(), p, t, a, b,
                                      c, edge, steps);
        ADD_FAILURE() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("Triangle search seems to be cycling", e.what());
    }
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the start of the report is compared, because the triangle number at its end depends on
    // where the walk began.
    EXPECT_EQ(0u, err.find("\nTRIANGULATION_SEARCH_DELAUNAY - Fatal error!\n"
                           "  The algorithm seems to be cycling.\n  Current triangle is "));
    // Three is the first step count above the two triangles present, which is when the walk is
    // judged to be cycling.
    EXPECT_EQ(3, steps);
    EXPECT_EQ(0, edge);
    EXPECT_TRUE(t == 0 || t == 1);

    // A neighbour number beyond the triangle count is refused rather than followed.
    std::vector<int> wild = {-4, 9, -3, -4, 1, -3};
    // Whichever triangle the walk starts in, it reaches the entry 9: triangle 1 hands over to
    // triangle 0, which holds it. One capture covers both throwing calls below, and its text is
    // discarded.
    testing::internal::CaptureStderr();
    EXPECT_THROW(triangulation_search_delaunay(6, xy.data(), 3, 2, nodes.data(), wild.data(), p,
                                               t, a, b, c, edge, steps),
                 std::runtime_error);
    // No triangles at all.
    EXPECT_THROW(triangulation_search_delaunay(6, xy.data(), 3, 0, nodes.data(), nbrs.data(), p,
                                               t, a, b, c, edge, steps),
                 std::runtime_error);
    testing::internal::GetCapturedStderr();
}

TEST(ScatterInterpSearchSmall, NodeEntriesOutsideTheNodeRangeAreRefused)
{
    std::vector<double> xy = {0, 0, 1, 0, 0, 1};
    std::vector<int> nbrs = {-1, -2, -3};
    double p[2] = {0.2, 0.2};
    struct Case { std::vector<int> nodes; const char* detail; };
    // The cases are one past the last node, below zero and far beyond the range, each at a
    // different corner. Node 3 would already read xy[6], just past the six coordinates.
    const Case cases[] = {
        {{0, 1, 3}, "  Triangle 0 names node 3 outside 0..2\n"},
        {{-1, 1, 2}, "  Triangle 0 names node -1 outside 0..2\n"},
        {{0, 100000000, 2}, "  Triangle 0 names node 100000000 outside 0..2\n"},
    };
    for (const Case& c : cases) {
        // The case is const, so a copy is made to obtain a writable pointer from data().
        std::vector<int> nodes = c.nodes;
        int t = -5, edge = 9, steps = 0;
        double a = 0, b = 0, g = 0;
        testing::internal::CaptureStderr();
        try {
            triangulation_search_delaunay(3, xy.data(), 3, 1, nodes.data(), nbrs.data(), p, t, a,
                                          b, g, edge, steps);
            ADD_FAILURE() << "expected an exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ("Triangle search met an invalid triangle node list", e.what());
        }
        EXPECT_EQ(std::string("\nTRIANGULATION_SEARCH_DELAUNAY - Fatal error!\n") + c.detail,
                  testing::internal::GetCapturedStderr());
        // Both outputs are set before the throw: t names the offending triangle, and edge is
        // cleared from 9 to 0.
        EXPECT_EQ(0, t);
        EXPECT_EQ(0, edge);
    }
    // A valid triangle over the same arrays is still found.
    std::vector<int> nodes = {0, 1, 2};
    int t = -5, edge = 9, steps = 0;
    double a = 0, b = 0, g = 0;
    triangulation_search_delaunay(3, xy.data(), 3, 1, nodes.data(), nbrs.data(), p, t, a, b, g,
                                  edge, steps);
    EXPECT_EQ(0, t);
    EXPECT_EQ(0, edge);
}

TEST(ScatterInterpInterpolation, LinearDataIsReproducedAndExtended)
{
    std::vector<double> xy = randomPoints(250, 321, -1.0, 1.0);
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    // A linear function is reproduced by barycentric weights, and since these sum to 1 outside the
    // hull as well, the same formula is expected there. Each query can therefore be checked
    // against f itself.
    auto f = [](double x, double y) { return 2.0 * x - 3.0 * y + 1.0; };
    std::vector<double> z(250);
    for (int i = 0; i < 250; ++i) {
        z[static_cast<size_t>(i)] = f(xy[2 * i], xy[2 * i + 1]);
    }
    std::vector<double> q;
    // Builds a 21 by 21 grid from -1.5 to 1.5, wider than the -1..1 range requested for the
    // points.
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j) {
            q.push_back(-1.5 + 0.15 * i); // reaches outside the hull
            q.push_back(-1.5 + 0.15 * j);
        }
    }
    const int nq = static_cast<int>(q.size() / 2);
    // The function returns a new array that the caller owns; the array form of unique_ptr releases
    // it with delete[].
    std::unique_ptr<double[]> zi(pwl_interp_2d_scattered_value(
        250, xy.data(), z.data(), tr.count, tr.nodes.data(), tr.neighbors.data(), nq, q.data()));
    for (int i = 0; i < nq; ++i) {
        EXPECT_NEAR(f(q[2 * i], q[2 * i + 1]), zi[i], 1e-9) << q[2 * i] << "," << q[2 * i + 1];
    }

    // A failing search propagates out of the interpolation.
    std::vector<double> bad = {0.0, std::nan("")};
    // The capture keeps the expected error report out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_THROW(pwl_interp_2d_scattered_value(250, xy.data(), z.data(), tr.count,
                                               tr.nodes.data(), tr.neighbors.data(), 1, bad.data()),
                 std::runtime_error);
    testing::internal::GetCapturedStderr();
}

} // namespace
