// Navigation, attitude, pan/tilt and sound velocity records.

#include "S7kTestSupport.h"
#include "support/LogCapture.h"

#include "Export/S7kNavigationRecords.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/S7kINS_Data.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace S7kDataDefinitions;

namespace {

S7kINS_Data Bundle()
{
    S7kINS_Data d;
    d.time = 1700000200.75;
    d.latitude = 1.0123456789;
    d.longitude = -0.25;
    d.altitude = 12.5;
    d.horizontalAccuracy = 0.04f;
    d.verticalAccuracy = -0.3f;
    d.roll = 0.01f;
    d.pitch = -0.02f;
    d.heading = 3.0f;
    d.speed = 2.5f;
    d.course = 1.5f;
    d.heave = 0.2f;
    d.satellites = 11;
    d.qualityUnknown = 1;
    d.positionQuality = 14;
    return d;
}

S7kDeviceInfo NavigationDevice()
{
    S7kDeviceInfo d;
    d.device_id = 13011;
    d.system_enumerator = 3;
    return d;
}

}  // namespace

TEST(S7kNavigation, RecordsFromTheInsBundle)
{
    const S7kINS_Data d = Bundle();
    Position pos(d, NavigationDevice());
    RollPitchHeave rph(d, NavigationDevice());
    Heading hdg(d, NavigationDevice());
    Navigation nav(d, NavigationDevice());
    Attitude att(d, NavigationDevice());
    const QJsonArray recs = ReadRecords({&pos, &rph, &hdg, &nav, &att});
    ASSERT_EQ(recs.size(), 5);
    const int sizes[] = {64 + 37 + 4, 64 + 12 + 4, 72, 64 + 41 + 4, 87};
    for (int i = 0; i < 5; ++i) {
        const QJsonObject o = recs[i].toObject();
        EXPECT_EQ(o["size"].toInt(), sizes[i]) << i;
        EXPECT_EQ(o["device"].toInt(), 13011);
        EXPECT_EQ(o["enumerator"].toInt(), 0);  // 3 is written as 0
        EXPECT_NEAR(Num(o, "time"), d.time, 1e-3);
    }
    const QJsonObject p = recs[0].toObject();
    EXPECT_EQ(Num(p, "latitude"), d.latitude);
    EXPECT_EQ(Num(p, "longitude"), d.longitude);
    EXPECT_EQ(Num(p, "height"), 12.5);
    EXPECT_EQ(Num(p, "quality"), 1);
    EXPECT_EQ(Num(p, "method"), 14);
    EXPECT_EQ(Num(p, "satellites"), 11);
    EXPECT_EQ(Num(p, "datum"), 0);
    EXPECT_FLOAT_EQ(float(Num(recs[1].toObject(), "heave")), 0.2f);
    EXPECT_FLOAT_EQ(float(Num(recs[1].toObject(), "pitch")), -0.02f);
    EXPECT_FLOAT_EQ(float(Num(recs[2].toObject(), "heading")), 3.0f);
    const QJsonObject n = recs[3].toObject();
    EXPECT_EQ(Num(n, "vertical_reference"), 1);
    EXPECT_EQ(Num(n, "latitude"), d.latitude);
    EXPECT_FLOAT_EQ(float(Num(n, "height_accuracy")), 0.3f);
    EXPECT_FLOAT_EQ(float(Num(n, "height")), 12.5f);
    EXPECT_FLOAT_EQ(float(Num(n, "cog")), 1.5f);
    EXPECT_FLOAT_EQ(float(Num(n, "heading")), 3.0f);
    const QJsonArray set = recs[4].toObject()["sets"].toArray()[0].toArray();
    EXPECT_EQ(set[0].toInt(), 0);
    EXPECT_FLOAT_EQ(float(set[1].toDouble()), 0.01f);
    EXPECT_FLOAT_EQ(float(set[3].toDouble()), 0.2f);
    EXPECT_FLOAT_EQ(float(set[4].toDouble()), 3.0f);
}

TEST(S7kNavigation, PanTiltAndSoundVelocity)
{
    SonarScan scan = TestScan(2, 2);
    scan.header.ping.flags = 0x20;  // head 2
    scan.header.sonar_orientation[0] = 0.5f;
    scan.header.sonar_orientation[1] = -0.125f;
    BathyPoints points = TestBathy({});
    points.header.sound_velocity = 1492.5f;
    points.header.flags = 0x10;
    const auto rotator = PanRotationNoTilt::FromPanAngle(1700000300.0, 0.75f);
    PanTilt fromScan(scan, NavigationDevice());
    PanTilt fromRotator(*rotator, NavigationDevice());
    SoundVelocity svScan(scan, NavigationDevice()), svPoints(points, NavigationDevice());
    EXPECT_EQ(svScan.GetFrame().size, 72u);
    const QJsonArray recs = ReadRecords({&fromScan, &fromRotator, &svScan, &svPoints});
    ASSERT_EQ(recs.size(), 4);
    EXPECT_EQ(Num(recs[0].toObject(), "pan"), 0.5);
    EXPECT_EQ(Num(recs[0].toObject(), "tilt"), -0.125);
    EXPECT_NEAR(Num(recs[0].toObject(), "time"), 1700000100.5 + 0.00002, 1e-4);
    EXPECT_NEAR(Num(recs[1].toObject(), "pan"), rotator->GetPanAngle(), 1e-6);
    EXPECT_EQ(Num(recs[1].toObject(), "tilt"), 0);
    EXPECT_NEAR(Num(recs[1].toObject(), "time"), 1700000300.0, 1e-3);
    EXPECT_FLOAT_EQ(float(Num(recs[2].toObject(), "sound_velocity")), 1480.0f);
    EXPECT_NEAR(Num(recs[2].toObject(), "time"), 1700000100.5 + 0.00002, 1e-4);
    EXPECT_FLOAT_EQ(float(Num(recs[3].toObject(), "sound_velocity")), 1492.5f);
    EXPECT_NEAR(Num(recs[3].toObject(), "time"), 1700000100.5 + 0.00001, 1e-4);
    // 20 microseconds of band offset survive in the 7k seconds.
    EXPECT_NE(fromScan.GetFrame().time.seconds, ToS7kTime(1700000100.5).seconds);
}

TEST(S7kNavigation, SoundVelocityProfileText)
{
    struct Case { std::string text; std::vector<float> entries; size_t warnings; };
    const Case cases[] = {
        {"h1\nh2\nh3\n0 1500\n10.5 1498.2 trailing\n", {0, 1500, 10.5f, 1498.2f}, 0},
        {"h1\nh2\nh3\n0 1500\nabc def\n20 1490\r\n", {0, 1500, 20, 1490}, 1},
        {"h1\nh2\nh3\n", {}, 0},
        {"only one header line", {}, 0},
    };
    for (const Case& c : cases) {
        LogCapture log("SoundVelocityProfile");
        std::istringstream in(c.text);
        SoundVelocityProfile svp(in);
        const QJsonObject o = ReadOne(svp);
        EXPECT_EQ(o["size"].toInt(), int(92 + 4 * c.entries.size())) << c.text;
        EXPECT_EQ(Num(o, "layers"), double(c.entries.size() / 2));
        EXPECT_EQ(o["device"].toInt(), 0);
        const QJsonArray e = o["entries"].toArray();
        for (size_t i = 0; i < c.entries.size(); ++i)
            EXPECT_FLOAT_EQ(float(e[int(i / 2)].toArray()[int(i % 2)].toDouble()), c.entries[i]);
        EXPECT_EQ(log.Count("Failed parsing a line of sound velocity profile data:\nabc def"), c.warnings) << c.text;
        EXPECT_EQ(log.Lines().size(), c.warnings);
    }
}
