/*
 * Checks the helpers for thread names, unit conversion, range and depth geometry, angles, vectors,
 * wedges and UTM projection against numbers that can be worked out by hand. The tests share no
 * state, so their order does not matter. Angles go into the geometry types mostly in degrees,
 * while the UTM functions take radians, which is why Rad wraps the latitudes and longitudes. The
 * last test compares the projection with the external cs2cs tool, run as a child process on a
 * temporary file, and skips itself when that tool is absent.
 */
#include "model/Geometry.h"
#include "model/ThreadName.h"
#include "model/Units.h"
#include "model/Utm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{
constexpr double kPi = 3.141592653589793;
double Rad(double deg) { return deg * kPi / 180.0; }
}  // namespace

TEST(ThreadName, LongNamesAreCutToTheKernelLimit)
{
    std::string seen;
    // The name is set inside a fresh thread, so the name of the test runner's own thread is left
    // alone.
    std::thread t([&] {
        SetCurrentThreadName("SideScanThread#12345");
        seen = CurrentThreadName();
    });
    // The join orders the thread's write to seen before the read below; without it the two would
    // race.
    t.join();
    // Linux keeps 16 bytes for a thread name including the terminator, so 15 of these 20
    // characters remain.
    EXPECT_EQ(seen, "SideScanThread#");

    std::thread shortName([&] {
        SetCurrentThreadName("RotatorThread");
        seen = CurrentThreadName();
    });
    shortName.join();
    EXPECT_EQ(seen, "RotatorThread");
}

TEST(ThreadName, CutKeepsUtf8CharactersWhole)
{
    // 14 ASCII bytes followed by a two-byte character: the character does not fit.
    EXPECT_EQ(ThreadNameForKernel("abcdefghijklmn\xC3\xA9xyz"), "abcdefghijklmn");
    // Thirteen ASCII bytes plus the two-byte character make exactly 15, so here the character
    // still fits.
    EXPECT_EQ(ThreadNameForKernel("abcdefghijklm\xC3\xA9xyz"), "abcdefghijklm\xC3\xA9");
    EXPECT_EQ(ThreadNameForKernel(""), "");
}

TEST(Units, Conversions)
{
    EXPECT_DOUBLE_EQ(FeetToMeters(10.0), 3.048);
    EXPECT_DOUBLE_EQ(MetersToFeet(3.048), 10.0);
    EXPECT_DOUBLE_EQ(MilesToKilometres(1.0), 1.609334);
    EXPECT_DOUBLE_EQ(KilometresToMiles(1.609334), 1.0);
    // A beam angle of 90 is the zero of the radian value, so 180 stands for +90 degrees, about
    // 1.5708.
    EXPECT_FLOAT_EQ(BeamAngleToRadians(90.0f), 0.0f);
    EXPECT_FLOAT_EQ(BeamAngleToRadians(180.0f), 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(RadiansToBeamAngle(0.0f), 90.0f);
    EXPECT_NEAR(RadiansToBeamAngle(BeamAngleToRadians(30.0f)), 30.0f, 1e-4);
}

TEST(Units, RangeAndDepthThroughSectorEdges)
{
    // Range is depth divided by the sine of the sector edge: 50 / sin 30 = 100.
    EXPECT_NEAR(RangeFromDepth(50, 30, 150, 1), 100.0, 1e-9);
    // With mode 1 the edge angle is floored at 10 degrees, so the 5 degree edge gives 50 / sin 10
    // = 287.9; with mode 0 there is no such floor and 50 / sin 5 = 573.7 comes out.
    EXPECT_NEAR(RangeFromDepth(50, 5, 175, 1), 50.0 / std::sin(Rad(10)), 1e-9);
    EXPECT_NEAR(RangeFromDepth(50, 5, 175, 1), 287.9, 0.05);
    EXPECT_NEAR(RangeFromDepth(50, 5, 175, 0), 573.7, 0.05);
    // Edges at 0 have a sine of 0; without the floor the result is 0 instead of a division by
    // zero. Mode 2 uses the floor as mode 1 does.
    EXPECT_EQ(RangeFromDepth(50, 0, 0, 0), 0.0);
    EXPECT_NEAR(RangeFromDepth(50, 0, 0, 2), 50.0 / std::sin(Rad(10)), 1e-9);

    EXPECT_NEAR(DepthFromRange(100, 30, 150), 50.0, 1e-9);
    // DepthFromRange has no floor; DepthFromRangeFloored applies it according to the mode passed
    // last.
    EXPECT_NEAR(DepthFromRange(100, 5, 175), 100 * std::sin(Rad(5)), 1e-9);
    EXPECT_NEAR(DepthFromRangeFloored(100, 5, 175, 1), 100 * std::sin(Rad(10)), 1e-9);
    EXPECT_NEAR(DepthFromRangeFloored(100, 5, 175, 0), 100 * std::sin(Rad(5)), 1e-9);

    // The span is the stop range less the start: 50 / sin 30 - 5 = 95. StopDepthFromRange goes the
    // other way: (95 + 5) x sin 30 = 50.
    EXPECT_NEAR(SpanFromDepths(5.0f, 50.0f, 30.0f, 150.0f, 1), 95.0f, 1e-4);
    EXPECT_EQ(SpanFromDepths(5.0f, 50.0f, 0.0f, 0.0f, 0), 0.0f);
    EXPECT_NEAR(StopDepthFromRange(95.0f, 5.0f, 30.0f, 150.0f), 50.0f, 1e-4);
}

TEST(Geometry, AngleNormalisation)
{
    EXPECT_NEAR(Angle(370).NormalizedBelow(180).Degrees(), 10.0, 1e-12);
    // The upper limit belongs to the result range and the lower one does not, so -180 and 180 both
    // come out as 180.
    EXPECT_EQ(Angle(-180).NormalizedBelow(180).Degrees(), 180.0);
    EXPECT_EQ(Angle(180).NormalizedBelow(180).Degrees(), 180.0);
    // 1e9 + 10 leaves 290 after whole turns, which becomes -70.
    EXPECT_NEAR(Angle(1e9 + 10).NormalizedBelow(180).Degrees(), std::fmod(1e9 + 10, 360.0) - 360.0, 1e-6);
    EXPECT_TRUE(std::isinf(Angle(INFINITY).NormalizedBelow(180).Degrees()));  // no endless loop

    // The argument of Normalized is in radians and marks where the full turn begins: from 360
    // degrees on, 725 becomes 365.
    EXPECT_NEAR(Angle(-90).Normalized(0).Degrees(), 270.0, 1e-9);
    EXPECT_NEAR(Angle(270).Normalized(-kPi).Degrees(), -90.0, 1e-9);
    EXPECT_NEAR(Angle(725).Normalized(Rad(360)).Degrees(), 365.0, 1e-9);
    EXPECT_NEAR(Angle::FromRadians(kPi / 2).Degrees(), 90.0, 1e-12);
}

TEST(Geometry, AngleIsBetween)
{
    // The interval runs counter-clockwise from the first limit to the second, so 300 to 60 passes
    // through 0.
    EXPECT_TRUE(Angle(0).IsBetween(300, 60));
    EXPECT_FALSE(Angle(90).IsBetween(300, 60));
    EXPECT_TRUE(Angle(90).IsBetween(30, 150));
    EXPECT_FALSE(Angle(200).IsBetween(30, 150));
    // Equal limits mean the full circle, not a single direction.
    for (double a : {0.0, 40.0, 123.0, 359.0, -20.0})
        EXPECT_TRUE(Angle(a).IsBetween(40, 40)) << a;
}

TEST(Geometry, Vectors)
{
    Vector2D v(3, 4);
    EXPECT_DOUBLE_EQ(v.Length(), 5.0);
    EXPECT_NEAR(Vector2D(0, -1).GetAngle().Degrees(), -90.0, 1e-12);
    EXPECT_NEAR(Vector2D(0, -1).GetAngle0To360(), 270.0, 1e-12);
    EXPECT_EQ(Vector2D(1, 0).GetAngle0To360(), 0.0);

    Vector2D r(1, 0);
    r.Rotate(90);
    EXPECT_NEAR(r.x, 0.0, 1e-12);
    EXPECT_NEAR(r.y, 1.0, 1e-12);
    r.SetLength(2);
    EXPECT_NEAR(r.y, 2.0, 1e-12);
    // SetAngle keeps the length of 2 set just above, so the vector ends at (-2, 0).
    r.SetAngle(180);
    EXPECT_NEAR(r.x, -2.0, 1e-12);

    Vector2D a(1, 2);
    a.Add(Vector2D(1, 1));
    a.Subtract(Vector2D(0, 2));
    a.Scale(2);
    // (1, 2) goes to (2, 3), then (2, 1), then (4, 2). These values are exact in binary, so plain
    // equality works.
    EXPECT_EQ(a.x, 4.0);
    EXPECT_EQ(a.y, 2.0);
    EXPECT_EQ(a.Scaled(0.5).Plus(Vector2D(1, 1)).Minus(Vector2D(3, 2)).Length(), 0.0);

    LineSegment s(Vector2D(1, 1), Vector2D(4, 5));
    EXPECT_DOUBLE_EQ(s.Length(), 5.0);
    // The start point stays and the end moves along the line: (1, 1) + 2 x (3, 4) = (7, 9).
    s.SetLength(10);
    EXPECT_NEAR(s.end.x, 7.0, 1e-12);
    EXPECT_NEAR(s.end.y, 9.0, 1e-12);
    EXPECT_EQ(s.start.x, 1.0);
}

TEST(Geometry, WedgeBoundingBox)
{
    WedgeBox b = WedgeBoundingBox(150, 30, 100, 10, false);
    // The wedge contains direction 90, where the arc peaks, so max_y is the full radius. The sides
    // are 100 x cos 30, and min_y comes from the inner radius: 10 x sin 30 = 5. A true last
    // argument brings min_y down to 0.
    EXPECT_DOUBLE_EQ(b.max_y, 100.0);
    EXPECT_NEAR(b.max_x, 86.6025, 1e-4);
    EXPECT_NEAR(b.min_x, -86.6025, 1e-4);
    EXPECT_NEAR(b.min_y, 5.0, 1e-9);
    EXPECT_EQ(WedgeBoundingBox(150, 30, 100, 10, true).min_y, 0.0);

    // A wedge across direction 0 (from 300 to 60 counter-clockwise).
    b = WedgeBoundingBox(60, 300, 50, 0, false);
    // Direction 0 lies inside this wedge, so max_x is the radius itself, while the y limits come
    // from the edges at 60 and 300.
    EXPECT_DOUBLE_EQ(b.max_x, 50.0);
    EXPECT_NEAR(b.max_y, 50 * std::sin(Rad(60)), 1e-9);
    EXPECT_NEAR(b.min_y, -50 * std::sin(Rad(60)), 1e-9);
    EXPECT_NEAR(b.min_x, 0.0, 1e-9);
}

TEST(Geometry, RotatedWedgeCornersEncloseTheWedge)
{
    // Rotating by 0 gives the plain box corners.
    auto c = RotatedWedgeCorners(150, 30, 100, 10, 0, false);
    // Corner 0 is (min_x, max_y) and corner 2 the one diagonally opposite, (max_x, min_y).
    EXPECT_NEAR(c[0].x, -86.6025, 1e-4);
    EXPECT_NEAR(c[0].y, 100.0, 1e-9);
    EXPECT_NEAR(c[2].x, 86.6025, 1e-4);
    EXPECT_NEAR(c[2].y, 5.0, 1e-9);

    // Rotated by 90: the wedge from 30 to 150 becomes 120 to 240; the corners rotate back by -90.
    c = RotatedWedgeCorners(150, 30, 100, 10, 90, false);
    const WedgeBox r = WedgeBoundingBox(240, 120, 100, 10, false);
    Vector2D first(r.min_x, r.max_y);
    first.Rotate(-90);
    EXPECT_NEAR(c[0].x, first.x, 1e-9);
    EXPECT_NEAR(c[0].y, first.y, 1e-9);
}

TEST(Utm, Zones)
{
    // Zones are 6 degrees wide and count from 180 west: (3 + 180) / 6 = 30.5 lies in zone 31.
    // Southern latitudes make the number negative.
    EXPECT_EQ(UtmZone(Rad(10), Rad(3)), 31);
    EXPECT_EQ(UtmZone(Rad(-10), Rad(3)), -31);
    EXPECT_EQ(UtmZone(Rad(10), Rad(180)), 1);
    EXPECT_EQ(UtmZone(Rad(10), Rad(-180)), 1);
    EXPECT_EQ(UtmZone(Rad(10), Rad(179.9)), 60);
    // Zone 0 marks input that is not finite.
    EXPECT_EQ(UtmZone(NAN, 0.0), 0);
    EXPECT_EQ(UtmProjection(Rad(52), INFINITY, 0, true).zone, 0);
}

TEST(Utm, KnownPoints)
{
    UtmPosition p = UtmProjection(0.0, Rad(3), 0, true);
    EXPECT_EQ(p.zone, 31);
    // Longitude 3 is the central meridian of zone 31, where UTM sets the easting to 500000.
    EXPECT_NEAR(p.easting, 500000.0, 1e-6);
    EXPECT_NEAR(p.northing, 0.0, 1e-6);
    EXPECT_EQ(UtmProjection(Rad(45), Rad(9), 0, true).zone, 32);
    EXPECT_NEAR(UtmProjection(Rad(45), Rad(9), 0, true).easting, 500000.0, 1e-6);
    EXPECT_EQ(UtmProjection(Rad(52), Rad(5), 0, true).zone, 31);
    EXPECT_EQ(UtmProjection(Rad(-33.9), Rad(18.4), 0, true).zone, -34);
    // Given zone wins over the longitude; its sign is ignored.
    EXPECT_EQ(UtmProjection(Rad(52), Rad(5), 32, false).zone, 32);
    EXPECT_EQ(UtmProjection(Rad(-52), Rad(5), 32, false).zone, -32);
    EXPECT_EQ(UtmProjection(Rad(-52), Rad(5), -32, false).easting, UtmProjection(Rad(-52), Rad(5), 32, false).easting);
    // Zone 60 given for a point just east of the antimeridian: the same as the point at 180.1 east.
    const UtmPosition across = UtmProjection(Rad(10), Rad(-179.9), 60, false);
    const UtmPosition same = UtmProjection(Rad(10), Rad(180.1), 60, false);
    EXPECT_NEAR(across.easting, same.easting, 1e-6);
    EXPECT_NEAR(across.northing, same.northing, 1e-6);
    // The central meridian of zone 60 is 177, so a point at 180.1 lies east of it.
    EXPECT_GT(across.easting, 500000.0);
}

namespace
{
struct UtmCase
{
    double lat, lon;
};

// Runs PROJ's cs2cs on the points of one zone; empty when the tool is missing or fails.
std::vector<std::pair<double, double>> ReferenceUtm(const std::vector<UtmCase>& points, int zone, bool south)
{
    // mkstemp writes the chosen name into this array, so it must be writable and not a string
    // literal pointer.
    char path[] = "/tmp/utmrefXXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    {
        // The inner scope closes the stream and so flushes the points before cs2cs opens the file.
        // Seventeen digits carry a double without loss.
        std::ofstream in(path);
        in.precision(17);
        for (const UtmCase& c : points)
            in << c.lon << ' ' << c.lat << '\n';
    }
    std::ostringstream cmd;
    cmd << "cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=" << zone << (south ? " +south" : "")
        << " +datum=WGS84 < " << path << " 2>/dev/null";
    std::vector<std::pair<double, double>> out;
    if (FILE* f = popen(cmd.str().c_str(), "r")) {
        double e, n, h;
        // Each answer is easting, northing and height. Reading stops at the first text that is not
        // three numbers, so a failed point shows up as a short result.
        while (std::fscanf(f, "%lf %lf %lf", &e, &n, &h) == 3)
            out.emplace_back(e, n);
        pclose(f);
    }
    std::remove(path);
    ::close(fd);
    return out;
}
}  // namespace

TEST(Utm, AgreesWithProjToTheMillimetre)
{
    if (std::system("command -v cs2cs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "cs2cs (proj-bin) is not installed";

    // Points across zones, both hemispheres, up to the zone edges and high latitudes.
    const std::vector<UtmCase> points = {
        {0.0, 3.0},      {45.0, 9.0},     {52.0, 5.0},      {-33.9, 18.4},  {0.001, 0.5},     {0.5, 5.999},
        {-0.5, -177.0},  {-45.5, -179.9}, {60.0, 10.2},     {69.7, 18.9},   {78.2, 15.6},     {83.9, 2.0},
        {-79.9, 165.1},  {-60.3, -68.0},  {35.6, 139.7},    {-23.5, -46.6}, {40.7, -74.0},    {21.3, -157.8},
        {-12.05, -77.04}, {10.0, 104.01}, {-2.2, 117.0},    {64.1, -21.9},  {51.5, -0.13},    {-54.8, -68.3},
        {30.0, 33.0},    {30.0, 35.99},   {-30.0, 30.0001}, {79.0, 120.0},  {-15.0, 123.0},   {5.0, 174.5},
    };
    for (const UtmCase& pt : points) {
        const int16_t zone = UtmZone(Rad(pt.lat), Rad(pt.lon));
        // cs2cs takes a positive zone and a separate south flag, so the signed zone is split here.
        const auto ref = ReferenceUtm({pt}, std::abs(zone), pt.lat < 0);
        // A fatal check, because ref[0] is read below.
        ASSERT_EQ(ref.size(), 1u) << "cs2cs gave no answer for " << pt.lat << ", " << pt.lon;
        const UtmPosition p = UtmProjection(Rad(pt.lat), Rad(pt.lon), zone, false);
        EXPECT_EQ(p.zone, zone);
        EXPECT_NEAR(p.easting, ref[0].first, 0.001) << pt.lat << ", " << pt.lon << " zone " << zone;
        EXPECT_NEAR(p.northing, ref[0].second, 0.001) << pt.lat << ", " << pt.lon << " zone " << zone;
        const UtmPosition automatic = UtmProjection(Rad(pt.lat), Rad(pt.lon), 0, true);
        EXPECT_EQ(automatic.zone, zone);
        // Exact equality: letting the function pick the zone must give the same result as passing
        // that zone.
        EXPECT_EQ(automatic.easting, p.easting);
    }
}
