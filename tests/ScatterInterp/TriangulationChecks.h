#pragma once

// Structural checks of a triangulation in the library's layout, shared by the tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace si_test {

struct Triangulation {
    int result = -1;
    int count = 0;
    std::vector<int> nodes;
    std::vector<int> neighbors;
};

// Runs r8tris2 on a copy of xy with arrays sized as the main program sizes them.
Triangulation triangulate(std::vector<double> xy);

inline double orient(const double* a, const double* b, const double* c)
{
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Number of points on the convex hull boundary corners (strict corners only).
int hullVertexCount(const std::vector<double>& xy);

// Checks vertex ranges, counterclockwise order, mirrored neighbours and the closed
// counterclockwise chain of hull links; returns the number of hull edges.
::testing::AssertionResult checkStructure(const std::vector<double>& xy, const Triangulation& tr);

// No point strictly inside any circumcircle, with a relative tolerance.
::testing::AssertionResult checkEmptyCircumcircles(const std::vector<double>& xy,
                                                   const Triangulation& tr);

// Uniform random points in [lo, hi]^2 (general position with probability one).
std::vector<double> randomPoints(int n, int seed, double lo = 0.0, double hi = 1.0);

std::set<std::array<int, 3>> triangleSet(const Triangulation& tr);

} // namespace si_test
