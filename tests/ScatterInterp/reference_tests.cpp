// r8tris2 against CGAL's Delaunay triangulation on the same points.
#include "TriangulationChecks.h"

#include "ScatterInterp/Numerics.h"
#include "ScatterInterp/ScatterInterp.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <set>
#include <utility>
#include <vector>

using namespace si_test;

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb>;
using Delaunay = CGAL::Delaunay_triangulation_2<K, Tds>;

// Triangulates the points with CGAL and returns the finite triangles as sorted index triples. dt
// should be empty on entry and stays filled afterwards, so callers can query the hull or the
// vertices. A range insert may reorder points, so each one carries its input index as vertex info.
std::set<std::array<int, 3>> referenceTriangles(const std::vector<double>& xy, Delaunay& dt)
{
    std::vector<std::pair<K::Point_2, int>> pts;
    for (size_t i = 0; i < xy.size() / 2; ++i) {
        pts.emplace_back(K::Point_2(xy[2 * i], xy[2 * i + 1]), static_cast<int>(i));
    }
    dt.insert(pts.begin(), pts.end());
    std::set<std::array<int, 3>> s;
    for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
        std::array<int, 3> v{f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
        // Sorting removes the starting corner and the orientation from the comparison: (7,2,5) and
        // (5,7,2) both become (2,5,7).
        std::sort(v.begin(), v.end());
        s.insert(v);
    }
    return s;
}

TEST(ScatterInterpReference, SameTrianglesAsCgalOnRandomPoints)
{
    struct Case { int n; int seed; double lo; double hi; };
    // Besides growing in size, the cases vary the coordinate range. An offset of 400000 with a
    // spread of 1000 leaves fewer significant digits for the differences that geometric tests
    // depend on.
    const Case cases[] = {
        {5, 3, 0.0, 1.0},
        {50, 11, 0.0, 1.0},
        {1000, 12, -1000.0, 1000.0},
        {5000, 13, 0.0, 1.0},
        {20000, 14, 400000.0, 401000.0}, // survey-like coordinates
    };
    for (const Case& c : cases) {
        const std::vector<double> xy = randomPoints(c.n, c.seed, c.lo, c.hi);
        Triangulation tr = triangulate(xy);
        // The structure check and the set comparison make sense only for a successful
        // triangulation, so a failure here ends the test.
        ASSERT_EQ(0, tr.result) << c.n;
        ASSERT_TRUE(checkStructure(xy, tr)) << c.n;
        Delaunay dt;
        const auto ref = referenceTriangles(xy, dt);
        const auto ours = triangleSet(tr);
        EXPECT_EQ(ref.size(), ours.size()) << c.n;
        // Equal counts do not imply equal sets, so the contents are compared too. The listing is
        // capped to keep the failure message readable for large cases.
        if (ref != ours) {
            std::ostringstream diff;
            int shown = 0;
            for (const auto& t : ref) {
                if (!ours.count(t) && shown++ < 5) {
                    diff << " reference-only (" << t[0] << ", " << t[1] << ", " << t[2] << ")";
                }
            }
            for (const auto& t : ours) {
                if (!ref.count(t) && shown++ < 10) {
                    diff << " ours-only (" << t[0] << ", " << t[1] << ", " << t[2] << ")";
                }
            }
            ADD_FAILURE() << "n = " << c.n << ": triangle sets differ:" << diff.str();
        }
        // Exact empty-circumcircle test through the reference's predicate.
        int inside = 0;
        // The orientation test covers each triangle in every case. The circle test compares each
        // triangle with each vertex, so its loop condition limits it to cases of at most 1000
        // points; for larger ones inside simply stays 0.
        for (int t = 0; t < tr.count; ++t) {
            // nodes holds three 0-based point indices per triangle, and xy holds x and y
            // alternately, so node p lies at 2 * p and 2 * p + 1.
            const K::Point_2 a(xy[2 * tr.nodes[3 * t]], xy[2 * tr.nodes[3 * t] + 1]);
            const K::Point_2 b(xy[2 * tr.nodes[3 * t + 1]], xy[2 * tr.nodes[3 * t + 1] + 1]);
            const K::Point_2 cc(xy[2 * tr.nodes[3 * t + 2]], xy[2 * tr.nodes[3 * t + 2] + 1]);
            // The sign of the circle test below depends on the order of a, b and cc. For a
            // clockwise triangle the positive side would be the outside, so counterclockwise order
            // has to be established first.
            ASSERT_EQ(CGAL::LEFT_TURN, CGAL::orientation(a, b, cc));
            // Only the points near the triangle can lie in its circumcircle: ask CGAL for them.
            for (auto v = dt.finite_vertices_begin(); c.n <= 1000 && v != dt.finite_vertices_end(); ++v) {
                // Points exactly on the circle, including the triangle's own corners, are on the
                // boundary and do not count.
                if (CGAL::side_of_oriented_circle(a, b, cc, v->point()) == CGAL::ON_POSITIVE_SIDE) {
                    ++inside;
                }
            }
        }
        EXPECT_EQ(0, inside) << c.n;
    }
}

TEST(ScatterInterpReference, HullSizeMatchesCgal)
{
    const std::vector<double> xy = randomPoints(3000, 99, -5.0, 5.0);
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    Delaunay dt;
    // Called to fill dt; the returned set is not needed here.
    referenceTriangles(xy, dt);
    // CGAL joins its infinite vertex to each vertex on the hull, so the degree of that vertex is
    // the hull size.
    const int h = static_cast<int>(dt.degree(dt.infinite_vertex()));
    // By Euler's formula, n distinct points with h of them on the hull give 2n - 2 - h triangles.
    // A square's four corners give 8 - 2 - 4 = 2.
    EXPECT_EQ(2 * 3000 - 2 - h, tr.count);
    EXPECT_EQ(static_cast<int>(dt.number_of_faces()), tr.count);
}

} // namespace

namespace {

TEST(ScatterInterpReference, PrintoutListsExactlyCgalsHullEdges)
{
    const std::vector<double> xy = randomPoints(300, 35, 0.0, 1.0);
    Triangulation tr = triangulate(xy);
    ASSERT_EQ(0, tr.result);
    // The print routine takes a non-const pointer, so it gets a copy of the const coordinates.
    std::vector<double> coords = xy;
    testing::internal::CaptureStdout();
    triangulation_order3_print(300, tr.count, coords.data(), tr.nodes.data(), tr.neighbors.data());
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "     #   Tri  Side    N1    N2\n\n";
    // The edge table follows this heading. Its presence is checked before at is used as an offset.
    const size_t at = out.find(head);
    ASSERT_NE(std::string::npos, at);
    std::istringstream rows(out.substr(at + head.size()));
    std::set<std::pair<int, int>> printed;
    int k = 0, t = 0, side = 0, n1 = 0, n2 = 0, expectK = 1;
    // Reads five numbers per row and stops at the first text that is not a number, or at the end
    // of the output.
    while (rows >> k >> t >> side >> n1 >> n2) {
        EXPECT_EQ(expectK++, k);
        // The pair keeps its direction, so an edge printed the wrong way round will not match the
        // hull built below.
        EXPECT_TRUE(printed.emplace(n1, n2).second) << "edge listed twice";
    }
    // CGAL's hull, counterclockwise: each edge from a vertex to the next.
    Delaunay dt;
    referenceTriangles(xy, dt);
    std::set<std::pair<int, int>> hull;
    // A circulator has no end position. The start is remembered, and the do-while visits it once
    // before comparing.
    auto c = dt.incident_vertices(dt.infinite_vertex()), done = c;
    std::vector<int> ring;
    do {
        ring.push_back(c->info());
    } while (++c != done);
    // incident_vertices of the infinite vertex turn clockwise around the hull.
    for (size_t i = 0; i < ring.size(); ++i) {
        // Reversing each pair turns the clockwise walk into counterclockwise edges, and the modulo
        // closes the ring: 3, 2, 1, 0 gives (2,3), (1,2), (0,1) and (3,0).
        hull.emplace(ring[(i + 1) % ring.size()], ring[i]);
    }
    EXPECT_EQ(hull, printed);
    const std::string count = "  The number of boundary points is " + std::to_string(hull.size()) + "\n";
    EXPECT_NE(std::string::npos, out.find(count));
}

} // namespace
