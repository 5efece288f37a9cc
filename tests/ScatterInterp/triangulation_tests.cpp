// r8tris2: structure and Delaunay property on typical inputs, and every failure path.
#include "TriangulationChecks.h"

#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/ScatterInterp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

using namespace si_test;

namespace {

// Triangulates point sets with r8tris2 and checks the result against geometric rules instead of
// stored triangles, then pins down its ways of failing. Points go in as interleaved x,y pairs, and
// the node indices that come out are 0-based positions in the caller's order, although the routine
// sorts the points internally. Success returns 0 and restores that order; too few or collinear
// points return 225, while coincident or non-finite ones throw. Most success tests go through
// triangulate, then checkStructure and checkEmptyCircumcircles, and the failure tests share
// runFailing. The last test covers the side and diagonal predicates on their own.
TEST(ScatterInterpTriangulation, SingleTriangleInEitherOrientation)
{
    for (const std::vector<double>& xy : {std::vector<double>{0, 0, 1, 0, 0, 1},
                                          std::vector<double>{0, 1, 1, 0, 0, 0}}) {
        std::vector<double> copy = xy;
        int count = 0;
        int nodes[3], nbrs[3];
        ASSERT_EQ(0, r8tris2(3, copy.data(), count, nodes, nbrs));
        EXPECT_EQ(xy, copy); // caller's order again
        ASSERT_EQ(1, count);
        EXPECT_GT(orient(&xy[2 * nodes[0]], &xy[2 * nodes[1]], &xy[2 * nodes[2]]), 0);
        EXPECT_EQ(-4, nbrs[0]);
        EXPECT_EQ(-5, nbrs[1]);
        EXPECT_EQ(-3, nbrs[2]);
    }
}

TEST(ScatterInterpTriangulation, GridsOfCocircularSquares)
{
    // Grids start with a vertical run (equal x, rising y): the clockwise first fan.
    for (auto [nx, ny, step, x0] : {std::tuple<int, int, double, double>{2, 2, 1.0, 0.0},
                                    {3, 4, 1.0, 0.0},
                                    {7, 5, 0.1, 0.0},
                                    {10, 10, 2.5, 500000.0},
                                    {1 + 1, 9, 1.0, -3.0},
                                    {80, 60, 1.0, 0.0}}) { // long collinear hull runs
        std::vector<double> xy;
        for (int i = 0; i < nx; ++i) {
            for (int j = 0; j < ny; ++j) {
                xy.push_back(x0 + i * step);
                // The comparison counts as 0 or 1, so a nonzero x0 also lifts y by six million.
                // Both the 500000 and the -3 grid thus run with large coordinates, where
                // differences have fewer digits left.
                xy.push_back(6000000.0 * (x0 != 0.0) + j * step);
            }
        }
        Triangulation tr = triangulate(xy);
        // The later checks read the triangles, so they only make sense after a successful return.
        ASSERT_EQ(0, tr.result) << nx << "x" << ny;
        // Each square gives two triangles whichever diagonal is chosen; 3 by 4 points make 2*2*3 =
        // 12. The four corners share a circle, so both diagonals are valid, and the test fixes the
        // count, not the triangles.
        EXPECT_EQ(2 * (nx - 1) * (ny - 1), tr.count) << nx << "x" << ny;
        EXPECT_TRUE(checkStructure(xy, tr)) << nx << "x" << ny;
        EXPECT_TRUE(checkEmptyCircumcircles(xy, tr)) << nx << "x" << ny;
    }
}

TEST(ScatterInterpTriangulation, PointsOnFewLevelsKeepAConsistentHull)
{
    // Random x on 15 levels of y: many collinear runs along the growing hull.
    int seed = 606;
    std::vector<double> xy;
    for (int i = 0; i < 3000; ++i) {
        xy.push_back(r8_uniform_ab(0.0, 100.0, seed));
        // Levels 0 to 14 times 3 put y between 0 and 42, about 200 points to a level. Both draws
        // advance the same seed, so swapping these two statements would change the data.
        xy.push_back(i4_uniform_ab(0, 14, seed) * 3.0);
    }
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    EXPECT_TRUE(checkStructure(xy, tr));
    EXPECT_TRUE(checkEmptyCircumcircles(xy, tr));
}

TEST(ScatterInterpTriangulation, CounterclockwiseFirstFanAndLaterPoints)
{
    // Three collinear points rising to the right, apex above, then more points.
    std::vector<double> xy = {2, 2, 0, 0, 1, 1, 3, 5, 4, 0, 5, 3, 3.5, -1, 6, 6};
    // Sorting by x puts (0,0), (1,1), (2,2) first and (3,5) fourth, the first point off their
    // line. The other four are then added outside that fan, and (6,6) lies on the extended line
    // again.
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    EXPECT_TRUE(checkStructure(xy, tr));
    EXPECT_TRUE(checkEmptyCircumcircles(xy, tr));

    // Only the first fan: four collinear points and one apex below or above.
    for (double apexY : {-2.0, 7.0}) {
        // The apex has the largest x and so sorts last, leaving no points to add after the fan. At
        // x = 4 the line through the others has y = 4, so -2 is below and 7 above.
        std::vector<double> fan = {0, 0, 1, 1, 2, 2, 3, 3, 4, apexY};
        Triangulation f = triangulate(fan);
        ASSERT_EQ(0, f.result);
        // Each of the three segments between neighbouring collinear points forms one triangle with
        // the apex.
        EXPECT_EQ(3, f.count);
        EXPECT_TRUE(checkStructure(fan, f)) << apexY;
    }
}

TEST(ScatterInterpTriangulation, RandomPointsAreDelaunay)
{
    for (int seed : {1, 77, 4242}) {
        for (int n : {4, 10, 100, 1000}) {
            // Mixing n into the seed gives each combination its own start, for example 1004 for
            // seed 1 and n = 4.
            std::vector<double> xy = randomPoints(n, seed * 1000 + n, -50.0, 150.0);
            Triangulation tr = triangulate(xy);
            ASSERT_EQ(0, tr.result);
            const ::testing::AssertionResult s = checkStructure(xy, tr);
            // A broken structure ends the test, since the count and the circle check mean little
            // without it.
            ASSERT_TRUE(s) << "n=" << n << " seed=" << seed;
            // With h hull vertices, a triangulation of n points has 2n-2-h triangles: four points
            // give 2 if all are on the hull and 3 if one is inside.
            EXPECT_EQ(2 * n - 2 - hullVertexCount(xy), tr.count);
            EXPECT_TRUE(checkEmptyCircumcircles(xy, tr)) << "n=" << n << " seed=" << seed;
        }
    }
}

TEST(ScatterInterpTriangulation, TranslatedAndScaledInputsGiveTheSameTriangles)
{
    const std::vector<double> base = randomPoints(300, 9, 0.0, 1.0);
    // Triangles are compared as a set, because a transformed input can be sorted differently and
    // so list them in another order. Their node indices stay comparable, since they refer to the
    // caller's order.
    const auto reference = triangleSet(triangulate(base));
    // Scaling both coordinates by -1 is a half turn, not a mirror image, so orientation is kept
    // while the sorting order is reversed. The last case adds offsets that round away low digits;
    // near six million, neighbouring doubles are about 1e-9 apart.
    for (auto [scale, dx, dy] : {std::tuple<double, double, double>{1000.0, 0.0, 0.0},
                                 {-1.0, 0.0, 0.0},
                                 {50.0, 512345.0, 6123456.0}}) {
        std::vector<double> xy = base;
        for (size_t i = 0; i < xy.size(); i += 2) {
            xy[i] = xy[i] * scale + dx;
            xy[i + 1] = xy[i + 1] * scale + dy;
        }
        Triangulation tr = triangulate(xy);
        ASSERT_EQ(0, tr.result);
        EXPECT_TRUE(checkStructure(xy, tr));
        EXPECT_EQ(reference, triangleSet(tr)) << scale << " " << dx;
    }
}

TEST(ScatterInterpTriangulation, IntegerLatticeWithManyDegeneracies)
{
    // Random distinct points of a small lattice: many cocircular and collinear subsets.
    int seed = 31;
    std::vector<double> xy;
    std::vector<bool> used(40 * 40, false);
    // The size counts coordinates, so 2 * 600 means 600 points.
    while (xy.size() < 2 * 600) {
        const int i = i4_uniform_ab(0, 39, seed);
        const int j = i4_uniform_ab(0, 39, seed);
        // Repeated points would make the triangulation throw, so a lattice cell is taken only
        // once. 40*i+j is unique because j stays below 40.
        if (!used[static_cast<size_t>(40 * i + j)]) {
            used[static_cast<size_t>(40 * i + j)] = true;
            xy.push_back(i);
            xy.push_back(j);
        }
    }
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    EXPECT_TRUE(checkStructure(xy, tr));
    EXPECT_TRUE(checkEmptyCircumcircles(xy, tr));
}

// Calls r8tris2 and reports how it ended: result keeps -1 if it threw, and what stays empty if it
// returned. The captured error stream is the return value. The points are passed by reference so
// that callers can see what order they were left in.
std::string runFailing(std::vector<double>& xy, int& result, std::string& what)
{
    const int n = static_cast<int>(xy.size() / 2);
    // A triangulation has at least three hull vertices, so 2n-5 triangles is the most n points can
    // give. The lower bound of 1 matters for tiny inputs: n = 0 would otherwise ask for a negative
    // size.
    std::vector<int> nodes(static_cast<size_t>(3 * std::max(1, 2 * n - 5)));
    std::vector<int> nbrs(nodes.size());
    int count = 0;
    result = -1;
    what.clear();
    testing::internal::CaptureStderr();
    try {
        result = r8tris2(n, xy.data(), count, nodes.data(), nbrs.data());
    } catch (const std::runtime_error& e) {
        what = e.what();
    }
    // The capture is closed after the catch, so text written before a throw is collected too.
    return testing::internal::GetCapturedStderr();
}

TEST(ScatterInterpTriangulation, TooFewOrCollinearPointsReturn225)
{
    const std::vector<std::vector<double>> cases = {
        {},
        {1, 1},
        {0, 0, 1, 1},
        {3, 0, 0, 0, 1, 0, 2, 0},          // horizontal line
        {5, 5, 5, 1, 5, 3},                // vertical line
        {0, 0, 2, 2, 1, 1, 3, 3, -1, -1},  // diagonal
    };
    for (const std::vector<double>& c : cases) {
        // The table is const and r8tris2 reorders its argument, hence the copy.
        std::vector<double> xy = c;
        int result = 0;
        std::string what;
        const std::string err = runFailing(xy, result, what);
        EXPECT_EQ(225, result) << c.size();
        EXPECT_EQ("", what);
        // This failure prints the heading alone, with no point numbers. The points also do not
        // return to the caller's order as they do on success.
        EXPECT_EQ("\nR8TRIS2 - Fatal error!\n", err);
        // Left in sorted order.
        EXPECT_GE(r82row_order_type(static_cast<int>(xy.size() / 2), xy.data()), 0);
    }
}

TEST(ScatterInterpTriangulation, CoincidentPointsThrow)
{
    // An empty err asks only for the start of the message, for the case whose coordinates differ
    // by tiny amounts.
    struct Case { std::vector<double> xy; std::string err; };
    // The point numbers count from 1 in sorted order, not in the caller's. In the second case the
    // two (5,5) points are first and fifth as given, but follow (0,1), (1,0) and (2,3) once
    // sorted, which makes them 4 and 5.
    const Case cases[] = {
        {{0, 0, 0, 0}, "\nR8TRIS2 - Fatal error!\n  Fails for point number I = 2\n  M =  1\n"
                       "  M1 = 2\n  X,Y(M)  = 0  0\n  X,Y(M1) = 0  0\n"},
        // Equal points far apart in the caller's order.
        {{5, 5, 1, 0, 0, 1, 2, 3, 5, 5, 9, 9},
         "\nR8TRIS2 - Fatal error!\n  Fails for point number I = 5\n  M =  4\n"
         "  M1 = 5\n  X,Y(M)  = 5  5\n  X,Y(M1) = 5  5\n"},
        // Closer than the tolerance in both coordinates.
        {{1, 1, 1 + 1e-15, 1 - 1e-15, 0, 3}, ""},
    };
    for (const Case& c : cases) {
        std::vector<double> xy = c.xy;
        int result = 0;
        std::string what;
        const std::string err = runFailing(xy, result, what);
        EXPECT_EQ("Delaunay triangulation failed", what);
        if (!c.err.empty()) {
            EXPECT_EQ(c.err, err);
        } else {
            // Position 0 means the message begins with this text.
            EXPECT_EQ(0u, err.find("\nR8TRIS2 - Fatal error!\n  Fails for point number I = "));
        }
    }
    // Just outside the tolerance the points count as distinct (the short edge then looks
    // collinear to the side test, so the result may be 225, but nothing is thrown).
    std::vector<double> xy = {1, 1, 1 + 1e-12, 1, 0, 3};
    testing::internal::CaptureStderr();
    EXPECT_NO_THROW(triangulate(xy));
    testing::internal::GetCapturedStderr();
}

TEST(ScatterInterpTriangulation, NonFiniteCoordinatesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The lone NaN point shows the order of the tests: one finite point returns 225, but this one
    // throws, so finiteness is examined before the number of points.
    for (const std::vector<double>& c : {std::vector<double>{0, 0, 1, 0, nan, 1, 2, 2},
                                         std::vector<double>{0, 0, 1, 0, 0, 1, 2, -inf},
                                         std::vector<double>{nan, nan}}) {
        std::vector<double> xy = c;
        int result = 0;
        std::string what;
        const std::string err = runFailing(xy, result, what);
        EXPECT_EQ("Delaunay triangulation failed", what);
        EXPECT_EQ(0u, err.find("\nR8TRIS2 - Fatal error!\n  Point number I = "));
        EXPECT_NE(std::string::npos, err.find("is not a finite number"));
        // NaN is unequal to itself, so unchanged NaN entries need the isnan branch.
        for (size_t i = 0; i < c.size(); ++i) { // untouched, not even sorted
            EXPECT_TRUE(xy[i] == c[i] || (std::isnan(xy[i]) && std::isnan(c[i])));
        }
    }
}

TEST(ScatterInterpTriangulation, NegativeCountIsAnAllocationFailure)
{
    double xy[2] = {0, 0};
    int nodes[3], nbrs[3];
    int count = 0;
    // The exception comes from an array allocation with a negative length, not from the routine's
    // own error path, so its type differs from the runtime_error seen elsewhere.
    EXPECT_THROW(r8tris2(-1, xy, count, nodes, nbrs), std::bad_array_new_length);
}

TEST(ScatterInterpTriangulation, ConstructionHelpers)
{
    // lrline: right of the directed line is +1.
    EXPECT_EQ(1, lrline(1, -1, 0, 0, 2, 0, 0.0));
    // The first pair is the point and the next two are the start and end of the line. This line
    // runs along +x, so y = 1 is on its left.
    EXPECT_EQ(-1, lrline(1, 1, 0, 0, 2, 0, 0.0));
    EXPECT_EQ(0, lrline(5, 0, 0, 0, 2, 0, 0.0));
    // A positive dv moves the line to its left, here up to y = 1, so a point at y = 0.5 is now on
    // the right.
    EXPECT_EQ(1, lrline(1, 0.5, 0, 0, 2, 0, 1.0)); // line shifted by dv
    // NaN gives the same answer as a point on the line, so the result alone cannot reveal bad
    // input.
    EXPECT_EQ(0, lrline(std::nan(""), 0, 0, 0, 2, 0, 0.0));
    // diaedg on a unit square is cocircular; a squashed quad prefers the short diagonal.
    EXPECT_EQ(0, diaedg(0, 0, 1, 0, 1, 1, 0, 1));
    // The corners come in order around the quad. Here the diagonal from the first to the third is
    // 4 long and the other 1, and -1 picks the second to fourth. In the next case the lengths are
    // 2 and 4, and 1 picks the first to third.
    EXPECT_EQ(-1, diaedg(0, 0, 2, -0.5, 4, 0, 2, 0.5));
    EXPECT_EQ(1, diaedg(0, 0, 1, -2, 2, 0, 1, 2));
}

} // namespace
