// Grid factory: arcs, range rings in metres and feet, depth lines, empty geometry.

#include "imaging/CoordinateConverter.h"
#include "imaging/GridFactory.h"
#include "imaging/ImagingTestSupport.h"
#include "model/Units.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

// Checks the grid factory's geometry by building a small sector for each test and measuring the
// returned points. Converter turns sector angles and a start and stop range into the shared
// converter that the factory reads. Range and Degrees convert returned points back to polar form,
// so expectations can be written in metres and degrees. Angles run from 0 along +x to 90 along +y,
// so a sector from 30 to 150 is symmetric about the y axis.
std::shared_ptr<CoordinateConverter> Converter(double right, double left, double start, double stop) {
    auto c = std::make_shared<CoordinateConverter>();
    c->SetFromSonarSetup(*SectorSetup(right, left, start, stop));
    c->SetImageSize(500);
    return c;
}

double Range(const Vector2D& p) { return std::hypot(p.x, p.y); }
double Degrees(const Vector2D& p) { return std::atan2(p.y, p.x) * 180.0 / kPi; }

TEST(GridFactory, ArcHasFiftyPointsFromAToB) {
    GridFactory f(Converter(30, 150, 0, 25));
    const Polyline arc = f.MakeArc(30, 150, 10);
    ASSERT_EQ(arc.size(), 50u);
    EXPECT_NEAR(Degrees(arc.front()), 30.0, 1e-9);
    EXPECT_NEAR(Degrees(arc.back()), 150.0, 1e-9);
    EXPECT_NEAR(Range(arc[17]), 10.0, 1e-9);
    // An arc between equal angles comes back empty, not as fifty copies of one point.
    EXPECT_TRUE(f.MakeArc(40, 40, 10).empty());
}

TEST(GridFactory, RangeRingsInMetresAndFeet) {
    GridFactory f(Converter(30, 150, 0, 25));
    Grid rings = f.MakeRangeGrid(true, false);
    // Rings lie every 2 m inside the 25 m stop range: 12 * 2 = 24 fits, 26 would not.
    ASSERT_EQ(rings.size(), 12u);
    for (size_t i = 0; i < rings.size(); ++i) EXPECT_NEAR(Range(rings[i][0]), 2.0 * (i + 1), 1e-9);
    f.SetMetric(false);
    rings = f.MakeRangeGrid(true, true);
    ASSERT_EQ(rings.size(), 10u + 2u);  // 8 ft to 80 ft, then two radial lines
    // Only the spacing changes with feet; coordinates stay in metres. The 25 m stop is about 82
    // ft, so 80 ft is the last ring, and the first lies at about 2.44 m.
    for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(Range(rings[i][0]), FeetToMeters(8.0 * (i + 1)), 1e-9);
    // The two radial lines split the 120 degree sector into three parts of 40: 30 + 40 = 70 and 70
    // + 40 = 110. Each follows the rings in the list, so its index starts at 10.
    EXPECT_NEAR(Degrees(rings[10][0]), 70.0, 1e-9);
    EXPECT_NEAR(Degrees(rings[11][0]), 110.0, 1e-9);
    EXPECT_NEAR(Range(rings[10][0]), 25.0, 1e-9);
    EXPECT_NEAR(Range(rings[10][1]), 0.0, 1e-9);
    EXPECT_TRUE(f.MakeRangeGrid(false, false).empty());
}

TEST(GridFactory, DepthLinesAreClippedToTheSector) {
    GridFactory f(Converter(30, 150, 0, 25));
    const Grid shallow = f.MakeDepthLine(5.0);
    ASSERT_EQ(shallow.size(), 1u);
    EXPECT_NEAR(shallow[0][0].x, 5.0 / std::tan(30 * kPi / 180), 1e-9);  // right point first
    EXPECT_NEAR(shallow[0][1].x, -5.0 / std::tan(30 * kPi / 180), 1e-9);
    // Deeper than the outer corners: clipped to the sector's width at the stop range.
    const Grid deep = f.MakeDepthLine(20.0);
    // The corners at 25 m lie 25 * sin(30) = 12.5 m deep. At depth 20 the side lines would be 34.6
    // m out, so the half width is held at 25 * cos(30), about 21.7 m.
    EXPECT_NEAR(deep[0][0].x, 25.0 * std::cos(30 * kPi / 180), 1e-9);
    EXPECT_NEAR(deep[0][1].x, -25.0 * std::cos(30 * kPi / 180), 1e-9);
    EXPECT_NEAR(deep[0][0].y, 20.0, 1e-9);
    // Depth grid: the ticks up to a third of a step before the stop, then the stop itself.
    const Grid grid = f.MakeDepthGrid();
    ASSERT_FALSE(grid.empty());
    EXPECT_NEAR(grid.back()[0].y, 25.0, 1e-9);
    EXPECT_NEAR(grid[grid.size() - 2][0].y, 24.0, 1e-9);
    const Grid outline = f.MakeSectorOutline();
    ASSERT_EQ(outline.size(), 4u);
    EXPECT_NEAR(Range(outline[1][0]), 25.0, 1e-9);
}

TEST(GridFactory, EmptyWithoutRange) {
    // Start and stop are both 5, so the sector has no extent and each builder called on it must
    // return nothing.
    GridFactory f(Converter(30, 150, 5, 5));
    EXPECT_TRUE(f.MakeRangeGrid(true, true).empty());
    EXPECT_TRUE(f.MakeDepthGrid().empty());
    EXPECT_TRUE(f.MakeSectorOutline().empty());
    EXPECT_TRUE(f.MakeSectorArc(3).empty());
    EXPECT_TRUE(f.MakeDepthLine(3).empty());
    // A default-constructed factory still holds a converter, but without a sonar setup it has no
    // arc to give.
    GridFactory own;
    EXPECT_TRUE(own.GetConverter());
    EXPECT_TRUE(own.MakeScanStartArc().empty());
}

}  // namespace
