/*
 * Builds triangulations with r8tris2 and verifies them independently, reporting through gtest
 * assertion results. Points are stored as x, y pairs, and nodes holds three zero-based point
 * indices per triangle. An entry in neighbors belongs to the edge from its corner to the next one:
 * a positive value is a one-based triangle number, a negative one is a link to the next hull edge.
 * Run checkStructure before checkEmptyCircumcircles, which indexes points without a range check
 * and relies on counterclockwise corners. The same point order must be passed to the checks as to
 * triangulate.
 */
#include "TriangulationChecks.h"

#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/ScatterInterp.h"

#include <random>

namespace si_test {

// Taking xy by value keeps the caller's points untouched whatever the library does with the array
// it is given.
Triangulation triangulate(std::vector<double> xy)
{
    Triangulation tr;
    const int n = static_cast<int>(xy.size() / 2);
    // With at least three hull edges, n points give at most 2n-5 triangles of three entries each:
    // 3 points need 3 entries and 4 points need 9. Below 3 points the formula turns negative (n =
    // 2 gives -3), which would become a huge size_t, so a fixed 3 is used.
    const size_t cap = n >= 3 ? static_cast<size_t>(3 * (2 * n - 5)) : 3;
    tr.nodes.assign(cap, 0);
    tr.neighbors.assign(cap, 0);
    tr.result = r8tris2(n, xy.data(), tr.count, tr.nodes.data(), tr.neighbors.data());
    return tr;
}

// Sorts the points, then builds the lower chain left to right and the upper chain right to left in
// one array. For the corners of a square the first pass keeps 3 points and drops the last, the
// second brings the count to 5 and drops one, leaving 4.
int hullVertexCount(const std::vector<double>& xy)
{
    const int n = static_cast<int>(xy.size() / 2);
    std::vector<int> idx(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        idx[static_cast<size_t>(i)] = i;
    }
    // Equal x falls back to y, so points on a vertical line also have a definite order, which the
    // chain needs.
    std::sort(idx.begin(), idx.end(), [&](int a, int b) {
        return xy[2 * a] < xy[2 * b] || (xy[2 * a] == xy[2 * b] && xy[2 * a + 1] < xy[2 * b + 1]);
    });
    // Andrew's monotone chain, strict corners only.
    std::vector<int> h(2 * static_cast<size_t>(n) + 1);
    size_t k = 0;
    for (int pass = 0; pass < 2; ++pass) {
        // The second chain starts in the slot the first one gave up. Measuring from start keeps
        // its removals from eating into the finished first chain.
        const size_t start = k;
        for (int ii = 0; ii < n; ++ii) {
            const int i = pass == 0 ? idx[static_cast<size_t>(ii)] : idx[static_cast<size_t>(n - 1 - ii)];
            // Zero is removed along with right turns, so the middle of three points on a line is
            // not counted: (0,0), (1,0), (2,0) keeps only the two ends.
            while (k >= start + 2
                   && orient(&xy[2 * h[k - 2]], &xy[2 * h[k - 1]], &xy[2 * i]) <= 0) {
                --k;
            }
            h[k++] = i;
        }
        // The last point of each chain is the first point of the other, so it is dropped here to
        // be counted once.
        --k;
    }
    return static_cast<int>(k);
}

::testing::AssertionResult checkStructure(const std::vector<double>& xy, const Triangulation& tr)
{
    const int n = static_cast<int>(xy.size() / 2);
    const int T = tr.count;
    if (T < 1) {
        return ::testing::AssertionFailure() << "no triangles";
    }
    auto V = [&](int t, int e) { return tr.nodes[static_cast<size_t>(3 * t + e)]; };
    auto N = [&](int t, int e) { return tr.neighbors[static_cast<size_t>(3 * t + e)]; };
    int hullEdges = 0;
    // The range check comes before anything that uses a corner to index xy, here and in later
    // passes over the triangle.
    for (int t = 0; t < T; ++t) {
        for (int e = 0; e < 3; ++e) {
            if (V(t, e) < 0 || V(t, e) >= n) {
                return ::testing::AssertionFailure() << "triangle " << t << " vertex out of range";
            }
        }
        // Written as a negated comparison so that a NaN area fails too, along with flat and
        // clockwise triangles.
        if (!(orient(&xy[2 * V(t, 0)], &xy[2 * V(t, 1)], &xy[2 * V(t, 2)]) > 0)) {
            return ::testing::AssertionFailure() << "triangle " << t << " not counterclockwise";
        }
        for (int e = 0; e < 3; ++e) {
            const int from = V(t, e);
            const int to = V(t, (e + 1) % 3);
            const int v = N(t, e);
            // Zero is neither a triangle number nor a link. triangulate fills the array with
            // zeros, so a slot that was never written shows up here.
            if (v == 0) {
                return ::testing::AssertionFailure() << "zero neighbour entry in triangle " << t;
            }
            if (v > 0) {
                if (v > T) {
                    return ::testing::AssertionFailure() << "neighbour " << v << " out of range";
                }
                const int u = v - 1;
                bool mirrored = false;
                for (int f = 0; f < 3; ++f) {
                    // Two counterclockwise triangles run along their shared edge in opposite
                    // directions. If triangle 1 has edge 4 to 7 with neighbour 2, triangle 2 must
                    // have edge 7 to 4 with neighbour 1.
                    if (N(u, f) == t + 1 && V(u, f) == to && V(u, (f + 1) % 3) == from) {
                        mirrored = true;
                    }
                }
                if (!mirrored) {
                    return ::testing::AssertionFailure()
                           << "neighbour of triangle " << t + 1 << " edge " << e + 1
                           << " is not mirrored by triangle " << v;
                }
            } else {
                ++hullEdges;
                // A link packs a one-based triangle and an edge as -(3 * triangle + edge), the
                // edge counted from 0. For -7, t2 is 2 and f is 2, the second edge of triangle 2;
                // -1 gives triangle 0 and is rejected.
                const int l = -v;
                const int t2 = l / 3;
                const int f = l % 3 + 1;
                if (t2 < 1 || t2 > T) {
                    return ::testing::AssertionFailure() << "hull link " << v << " out of range";
                }
                if (N(t2 - 1, f - 1) >= 0) {
                    return ::testing::AssertionFailure() << "hull link " << v << " names an inner edge";
                }
                if (V(t2 - 1, f - 1) != to) {
                    return ::testing::AssertionFailure()
                           << "hull link of triangle " << t + 1 << " edge " << e + 1
                           << " does not start where the edge ends";
                }
            }
        }
    }
    // The links form one closed chain over every hull edge.
    int t0 = -1;
    int e0 = -1;
    for (int t = 0; t < T && t0 < 0; ++t) {
        for (int e = 0; e < 3; ++e) {
            if (N(t, e) < 0) {
                t0 = t;
                e0 = e;
                break;
            }
        }
    }
    int steps = 0;
    int t = t0;
    int e = e0;
    // Follows the links from the first hull edge found until it returns there. The step limit ends
    // a walk caught in a loop that misses the start.
    do {
        const int l = -N(t, e);
        t = l / 3 - 1;
        e = l % 3;
        ++steps;
    } while ((t != t0 || e != e0) && steps <= hullEdges);
    // Fewer steps than hull edges means the links split into separate loops; more means the walk
    // never closed.
    if (steps != hullEdges) {
        return ::testing::AssertionFailure()
               << "hull chain has " << steps << " links for " << hullEdges << " hull edges";
    }
    // Euler's formula for a triangulation that uses every point. A square has n = 4 and 4 hull
    // edges, so 2 triangles; a point added in its middle makes that 4.
    if (T != 2 * n - 2 - hullEdges) {
        return ::testing::AssertionFailure() << T << " triangles, expected 2n-2-h = "
                                             << 2 * n - 2 - hullEdges;
    }
    // The count travels as the message of the successful result.
    return ::testing::AssertionSuccess() << hullEdges;
}

::testing::AssertionResult checkEmptyCircumcircles(const std::vector<double>& xy,
                                                   const Triangulation& tr)
{
    const int n = static_cast<int>(xy.size() / 2);
    for (int t = 0; t < tr.count; ++t) {
        const int a = tr.nodes[static_cast<size_t>(3 * t)];
        const int b = tr.nodes[static_cast<size_t>(3 * t + 1)];
        const int c = tr.nodes[static_cast<size_t>(3 * t + 2)];
        for (int d = 0; d < n; ++d) {
            if (d == a || d == b || d == c) {
                continue;
            }
            const long double adx = xy[2 * a] - xy[2 * d], ady = xy[2 * a + 1] - xy[2 * d + 1];
            const long double bdx = xy[2 * b] - xy[2 * d], bdy = xy[2 * b + 1] - xy[2 * d + 1];
            const long double cdx = xy[2 * c] - xy[2 * d], cdy = xy[2 * c + 1] - xy[2 * d + 1];
            const long double ad = adx * adx + ady * ady;
            const long double bd = bdx * bdx + bdy * bdy;
            const long double cd = cdx * cdx + cdy * cdy;
            // The three terms add up to the in-circle determinant relative to d, positive when d
            // is inside a counterclockwise triangle's circle. For (0,0), (1,0), (0,1), the point
            // (0.5,0.5) gives 0.5, and (1,1), which lies on the circle, gives -2 + 1 + 1 = 0.
            const long double t1 = ad * (bdx * cdy - bdy * cdx);
            const long double t2 = bd * (cdx * ady - cdy * adx);
            const long double t3 = cd * (adx * bdy - ady * bdx);
            const long double det = t1 + t2 + t3;
            const long double scale = std::fabs(t1) + std::fabs(t2) + std::fabs(t3);
            // Scaling by the size of the terms makes the tolerance independent of the units of the
            // points. Four points on one circle, as in a grid, may leave a small positive
            // remainder and still pass.
            if (det > 1e-9L * scale) {
                return ::testing::AssertionFailure()
                       << "point " << d << " lies inside the circumcircle of triangle " << t
                       << " (" << a << ", " << b << ", " << c << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<double> randomPoints(int n, int seed, double lo, double hi)
{
    // Not the library's own generator: successive Park-Miller pairs lie on a lattice of lines,
    // which puts nearly collinear hull points into larger sets.
    std::mt19937_64 gen(static_cast<unsigned long long>(seed));
    std::uniform_real_distribution<double> dist(lo, hi);
    std::vector<double> xy(2 * static_cast<size_t>(n));
    for (double& v : xy) {
        v = dist(gen);
    }
    return xy;
}

// Sorting the corners makes the result independent of triangle order and starting corner, so two
// triangulations can be compared directly. Orientation is lost, and a repeated triangle is stored
// once.
std::set<std::array<int, 3>> triangleSet(const Triangulation& tr)
{
    std::set<std::array<int, 3>> s;
    for (int t = 0; t < tr.count; ++t) {
        std::array<int, 3> v{tr.nodes[static_cast<size_t>(3 * t)],
                             tr.nodes[static_cast<size_t>(3 * t + 1)],
                             tr.nodes[static_cast<size_t>(3 * t + 2)]};
        std::sort(v.begin(), v.end());
        s.insert(v);
    }
    return s;
}

} // namespace si_test
