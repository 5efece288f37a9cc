#include "navigation/GeoReferencingNode.h"

#include "FakePosData.h"
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SoundVelocityProfile.h"
#include "model/Utm.h"
#include "nodes/NodeTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// EXPECT_EQ(+record.field, ...): the unary plus copies a field of a packed record, so that no
// reference binds to a misaligned member.

constexpr double kDeg = M_PI / 180.0;
constexpr double kT0 = 2000.0;
constexpr float kRate = 10000.0f;
constexpr double kK = 1500.0 / (2.0 * kRate);  // metres per sample

struct Nav {
    double heading = 0.0, pitch = 0.0, roll = 0.0;
    double latitude = 0.5, longitude = 0.1, altitude = 0.0, heave = 0.0;
    double headingStep = 0.0, longitudeStep = 0.0;  // per second
};

// Samples at kT0-2 .. kT0+3 s, one per second; angles stepped and wrapped as a source sends them.
std::vector<std::shared_ptr<FakePosData>> NavRecords(const Nav& n)
{
    std::vector<std::shared_ptr<FakePosData>> out;
    for (int i = -2; i <= 3; ++i) {
        FakePosData::Values v;
        v.time = kT0 + i;
        v.heading = std::fmod(n.heading + i * n.headingStep + 4 * M_PI, 2 * M_PI);
        v.longitude = std::remainder(n.longitude + i * n.longitudeStep, 2 * M_PI);
        v.latitude = n.latitude;
        v.pitch = n.pitch;
        v.roll = n.roll;
        v.altitude = n.altitude;
        v.heave = n.heave;
        out.push_back(FakePosData::Make(FakePosData::kAttitude | FakePosData::kPosition | FakePosData::kHeave, v));
    }
    return out;
}

struct Detection {
    double angle;
    uint32_t sample;
};

std::shared_ptr<BathyPoints> Ping(std::vector<Detection> detections, double steering, double receiveTime,
                                  double time = kT0)
{
    auto ping = std::make_shared<BathyPoints>();
    ping->header.sample_rate = kRate;
    ping->header.sound_velocity = 1500.0f;
    ping->header.ping_time = time;
    ping->header.receive_time = receiveTime;
    ping->header.tx_steering_angle = float(steering);
    for (const auto& d : detections) {
        BathyPoint p{};
        p.sample = d.sample;
        p.angle = float(d.angle);
        p.quality = 3;
        p.intensity = 7.5f;
        ping->points[0].push_back(p);
    }
    return ping;
}

struct GeoRun {
    double now = kT0 + 0.5;
    std::unique_ptr<IProcessPacketNode> node;
    Sink sink;
    explicit GeoRun(const GeoreferencingSettings& s) : node(CreateGeoReferencingNode(s, [this] { return now; }))
    {
        node->AddOutput(&sink);
    }
    void Feed(const std::vector<std::shared_ptr<FakePosData>>& records)
    {
        for (const auto& r : records)
            node->ProcessPacket(std::make_shared<PosDataPacket>(r));
    }
    std::vector<std::shared_ptr<BathyPoints>> Bathy()
    {
        std::vector<std::shared_ptr<BathyPoints>> out;
        for (const auto& p : sink.Packets())
            if (p->GetType() == BathyPointsType)
                out.push_back(std::static_pointer_cast<BathyPointsPacket>(p)->GetData());
        return out;
    }
};

// Easting and northing of lon/lat (degrees) in a zone, from PROJ.
std::pair<double, double> Cs2cs(double lonDeg, double latDeg, int zone)
{
    std::ostringstream cmd;
    cmd.precision(12);
    cmd << "echo '" << lonDeg << " " << latDeg << "' | cs2cs -f %.4f +proj=longlat +datum=WGS84 +to +proj=utm +zone="
        << std::abs(zone) << (zone < 0 ? " +south" : "") << " +datum=WGS84";
    FILE* pipe = popen(cmd.str().c_str(), "r");
    double e = 0, n = 0;
    if (pipe) {
        if (std::fscanf(pipe, "%lf %lf", &e, &n) != 2)
            e = n = 0;
        pclose(pipe);
    }
    return {e, n};
}

}  // namespace

TEST(GeoReferencingNodeTest, GeometryAgainstPlainTrigonometry)
{
    const double r = 400 * kK;
    struct Case {
        const char* name;
        Nav nav;
        double alpha, beta;
        double dE, dN, depth;
    } cases[] = {
        {"starboard beam", {}, 30 * kDeg, 0.0, r * std::sin(30 * kDeg), 0.0, r * std::cos(30 * kDeg)},
        {"steered ahead", {}, 0.0, 20 * kDeg, 0.0, r * std::sin(20 * kDeg), r * std::cos(20 * kDeg)},
        {"heading east", {M_PI / 2}, 30 * kDeg, 20 * kDeg, r * std::sin(20 * kDeg), -r * std::sin(30 * kDeg),
         r * std::sqrt(1 - std::pow(std::sin(30 * kDeg), 2) - std::pow(std::sin(20 * kDeg), 2))},
        {"roll", {0, 0, 5 * kDeg}, 0.0, 0.0, -r * std::sin(5 * kDeg), 0.0, r * std::cos(5 * kDeg)},
        {"pitch", {0, 5 * kDeg, 0}, 0.0, 0.0, 0.0, r * std::sin(5 * kDeg), r * std::cos(5 * kDeg)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GeoRun run(GeoreferencingSettings{});
        run.Feed(NavRecords(c.nav));
        const auto in = Ping({{c.alpha, 400}}, c.beta, run.now);
        run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(in));
        ASSERT_EQ(run.Bathy().size(), 1u);
        const auto& points = run.Bathy()[0]->georef_points;
        ASSERT_EQ(points.size(), 1u);
        const UtmPosition u = UtmProjection(c.nav.latitude, c.nav.longitude, 0, true);
        EXPECT_NEAR(points[0].easting - u.easting, c.dE, 1e-3);
        EXPECT_NEAR(points[0].northing - u.northing, c.dN, 1e-3);
        EXPECT_NEAR(points[0].z, c.depth, 1e-3);  // heave datum with heave 0
        EXPECT_EQ(points[0].zone, u.zone);
        EXPECT_EQ(+points[0].value, 7.5);
        EXPECT_EQ(points[0].quality, 3);
        EXPECT_TRUE(in->georef_points.empty());  // the incoming record is not written
    }
}

TEST(GeoReferencingNodeTest, AcrossNorthAndTheAntimeridianMatchesProj)
{
    // Heading steps 0.1° a second through north, longitude 0.0002° a second through 180°; at the
    // ping (1.5 s after the sample at 359.8° / 179.9997°) they are 359.95° and 179.9999°.
    Nav nav;
    nav.latitude = -45.5 * kDeg;
    nav.heading = 359.8 * kDeg;  // at kT0
    nav.headingStep = 0.1 * kDeg;
    nav.longitude = (179.9999 - 1.5 * 0.0002) * kDeg;
    nav.longitudeStep = 0.0002 * kDeg;
    GeoRun run(GeoreferencingSettings{});
    run.Feed(NavRecords(nav));
    for (int i = 0; i < 30; ++i) {  // heave records close to every detection
        FakePosData::Values v;
        v.time = kT0 + 0.05 + 0.1 * i;
        run.node->ProcessPacket(std::make_shared<PosDataPacket>(FakePosData::Make(FakePosData::kHeave, v)));
    }
    const double t = kT0 + 1.5;
    const double r = 400 * kK;
    auto ping = Ping({{0.0, 400}, {30 * kDeg, 400}}, 0.0, run.now, t);
    run.now = t + 0.05;
    ping->header.receive_time = run.now;
    run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(ping));
    ASSERT_EQ(run.Bathy().size(), 1u);
    const auto& points = run.Bathy()[0]->georef_points;
    ASSERT_EQ(points.size(), 2u);
    const auto proj = Cs2cs(179.9999, -45.5, -60);
    ASSERT_NE(proj.first, 0.0);
    EXPECT_EQ(points[0].zone, -60);
    EXPECT_NEAR(points[0].easting, proj.first, 1e-3);
    EXPECT_NEAR(points[0].northing, proj.second, 1e-3);
    const double h = 359.95 * kDeg;
    const double s = r * std::sin(30 * kDeg);
    EXPECT_NEAR(points[1].easting, proj.first + s * std::cos(h), 1e-3);
    EXPECT_NEAR(points[1].northing, proj.second - s * std::sin(h), 1e-3);
}

TEST(GeoReferencingNodeTest, VerticalDatumsAndTheRotatorInstance)
{
    const double r = 400 * kK;
    struct Case {
        std::string datum;
        bool usePosition, useRotator;
        double z;
    } cases[] = {
        {"altitude", true, false, 30.0 - r},
        {"heave", true, false, r - 0.4},
        {"", true, true, r - 0.4},
        {"altitude", true, true, 30.0 - r},
        {"ignored", false, true, r},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.datum);
        GeoreferencingSettings s;
        s.datum = c.datum;
        s.usePosition = c.usePosition;
        s.useRotator = c.useRotator;
        GeoRun run(s);
        Nav nav;
        nav.altitude = 30.0;
        nav.heave = 0.4;
        auto records = NavRecords(nav);
        run.Feed(records);
        run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(Ping({{0.0, 400}}, 0.0, run.now)));
        if (c.useRotator) {
            // Without rotator data the ping waits, then expires and is dropped with a warning.
            EXPECT_TRUE(run.Bathy().empty());
            LogCapture log("GeoReferencingNode");
            run.now += 1.0;
            run.node->ProcessPacket(std::make_shared<PosDataPacket>(records.back()));
            EXPECT_TRUE(run.Bathy().empty());
            ASSERT_FALSE(log.Lines().empty());
            EXPECT_EQ(log.Lines()[0].message, "Missing rotator data for georeferencing");
            FakePosData::Values v;
            v.pan = M_PI / 2;
            run.node->ProcessPacket(std::make_shared<PosDataPacket>(FakePosData::Make(FakePosData::kPan, v)));
            run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(Ping({{0.0, 400}}, 0.0, run.now)));
        }
        ASSERT_EQ(run.Bathy().size(), 1u);
        ASSERT_EQ(run.Bathy()[0]->georef_points.size(), 1u);
        const GeorefPoint& p = run.Bathy()[0]->georef_points[0];
        EXPECT_NEAR(p.z, c.z, 1e-3);
        if (!c.usePosition) {
            EXPECT_EQ(p.zone, 31);
            EXPECT_NEAR(p.easting, 0.0, 1e-6);
            EXPECT_NEAR(p.northing, 166021.443, 1e-6);
        }
    }
}

TEST(GeoReferencingNodeTest, FactoryRefusesUnknownSelections)
{
    struct Case {
        std::string datum;
        bool usePosition, useRotator;
        const char* text;
    } cases[] = {
        {"Heave", true, false, "Georefrencer type not implemented: datum: Heave pos: 1 rotator: 0"},
        {"depth", true, true, "Georefrencer type not implemented: datum: depth pos: 1 rotator: 1"},
        {"heave", false, false, "Georefrencer type not implemented: datum: heave pos: 0 rotator: 0"},
    };
    for (const auto& c : cases) {
        GeoreferencingSettings s;
        s.datum = c.datum;
        s.usePosition = c.usePosition;
        s.useRotator = c.useRotator;
        try {
            CreateGeoReferencingNode(s);
            ADD_FAILURE() << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), c.text);
        }
    }
}

TEST(GeoReferencingNodeTest, PingsWaitForNavigationOrExpire)
{
    struct Case {
        int navSamples;  // how many of the six records arrive before the ping expires
        const char* warning;
    } cases[] = {
        {0, "Domain Error while georeferencing: InterpolatePicker::Pick: Too Early"},
        {2, "Domain Error while georeferencing: InterpolatePicker::Pick: Too Late"},
    };
    for (const auto& c : cases) {
        GeoRun run(GeoreferencingSettings{});
        const auto records = NavRecords(Nav{});
        run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(Ping({{0.0, 400}}, 0.0, run.now)));
        for (int i = 0; i < c.navSamples; ++i)
            run.node->ProcessPacket(std::make_shared<PosDataPacket>(records[std::size_t(i)]));
        EXPECT_TRUE(run.Bathy().empty());
        LogCapture log("GeoReferencingNode");
        run.now += 0.2;
        // Attitude at an unrelated later time only: the ping is released by age and fails.
        FakePosData::Values v;
        v.time = kT0 + 100;
        run.node->ProcessPacket(std::make_shared<PosDataPacket>(FakePosData::Make(FakePosData::kHeave, v)));
        EXPECT_TRUE(run.Bathy().empty());
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].message, c.warning);
    }

    // A covering record releases a waiting ping before it is forwarded itself.
    GeoRun run(GeoreferencingSettings{});
    const auto records = NavRecords(Nav{});
    run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(Ping({{0.0, 400}}, 0.0, run.now)));
    for (std::size_t i = 0; i + 1 < records.size(); ++i)
        run.node->ProcessPacket(std::make_shared<PosDataPacket>(records[i]));
    EXPECT_EQ(run.Bathy().size(), 1u);
    // Released by the record at kT0 + 1 s (the fourth), ahead of that record.
    EXPECT_EQ(run.sink.Types(), (std::vector<int>{PosDataType, PosDataType, PosDataType, BathyPointsType,
                                                  PosDataType, PosDataType}));
}

TEST(GeoReferencingNodeTest, RayTracerOfConstantSpeedGivesStraightRays)
{
    std::istringstream profile("header\nheader\nheader\n0 1500\n50 1500.001\n100 1500\n400 1500.001\n");
    GeoreferencingSettings traced;
    traced.rayTracer = std::make_shared<Sound_velocity_profile>(profile);
    traced.sonarDraft = 5.0;
    Nav nav;
    nav.roll = 3 * kDeg;
    nav.heading = 40 * kDeg;
    std::vector<Detection> detections;
    for (int i = -6; i <= 6; ++i)
        detections.push_back({i * 10 * kDeg, 2000});
    std::vector<std::vector<GeorefPoint>> results;
    for (const GeoreferencingSettings& s : {GeoreferencingSettings{}, traced}) {
        GeoRun run(s);
        run.Feed(NavRecords(nav));
        run.node->ProcessPacket(std::make_shared<BathyPointsPacket>(Ping(detections, 5 * kDeg, run.now)));
        ASSERT_EQ(run.Bathy().size(), 1u);
        results.push_back(run.Bathy()[0]->georef_points);
    }
    ASSERT_EQ(results[0].size(), detections.size());
    ASSERT_EQ(results[1].size(), detections.size());
    for (std::size_t i = 0; i < detections.size(); ++i) {
        EXPECT_NEAR(results[1][i].easting, results[0][i].easting, 0.01) << i;
        EXPECT_NEAR(results[1][i].northing, results[0][i].northing, 0.01) << i;
        EXPECT_NEAR(results[1][i].z, results[0][i].z, 0.01) << i;
    }
}
