// Beam geometry, bathymetric data and raw detection records; the detection table.

#include "S7kTestSupport.h"

#include "Export/S7kBathyRecords.h"
#include "Export/S7kCalibrator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace S7kDataDefinitions;

namespace {

S7kDeviceInfo Device()
{
    S7kDeviceInfo d;
    d.device_id = 13010;
    d.serial_number = 77;
    return d;
}

// data1.txt written by python: value(row, col) = row * 100 + col + 1, with comments and
// blank lines; `rows` data rows, `columns` numbers in the row 5.
QString DetectionFile(const std::string& name, int rows, int columns)
{
    const std::string path = ::testing::TempDir() + name;
    // Only row 5 takes the requested width, so a value other than 20 spoils a single row, and only
    // if there are more than 5 rows. Data rows end in a carriage return and line feed, which the
    // table loader has to accept.
    RunPython("rows, cols = " + std::to_string(rows) + ", " + std::to_string(columns) + "\n" +
                  "with open('" + path + "', 'w') as f:\n"
                  "    f.write('// detection uncertainty\\n\\n')\n"
                  "    for r in range(rows):\n"
                  "        n = cols if r == 5 else 20\n"
                  "        f.write('  '.join('%g' % (r * 100 + c + 1) for c in range(n)) + '\\r\\n')\n",
              "make_data1.py");
    return QString::fromStdString(path);
}

}  // namespace

TEST(S7kDetectionTable, LookupByRangeAndAngle)
{
    // The valid shape is 81 rows, one per whole degree from 0 to 80, by 20 columns, one per 10 m
    // from 10 m to 200 m. A lookup interpolates between columns, takes the nearest row for the
    // size of the angle, and divides by the range. At 25 m and 0 degrees, columns 2 and 3 give
    // 2.5, and 2.5 / 25 = 0.1.
    const S7kDetectionTable t(DetectionFile("data1.txt", 81, 20));
    ASSERT_TRUE(t.IsValid());
    struct Case { double range, angle, expect; };
    const Case cases[] = {
        {25, 0, (0.5 * 2 + 0.5 * 3) / 25},   // halfway between the 20 m and 30 m columns
        {5, 0, 1.0 / 5},                      // below 10 m: the first column
        {250, 0, 20.0 / 250},                 // beyond 200 m: the last column
        {200, 0, 20.0 / 200},
        {10, -7.6, 801.0 / 10},               // row 8
        {10, 7.5, 801.0 / 10},                // halves away from zero
        {10, 85, 8001.0 / 10},                // row 80
        {0, 10, 0},
    };
    // The tolerance is relative, with a small fixed part so that the expected 0 at range 0 can be
    // compared too.
    for (const Case& c : cases)
        EXPECT_NEAR(t.Lookup(c.range, c.angle), c.expect, 1e-5 * std::fabs(c.expect) + 1e-7) << c.range << " " << c.angle;

    // One column short, one row too many, one row too few and one column too many: each must leave
    // the table invalid, with lookups returning 0.
    for (auto [rows, cols] : {std::pair{81, 19}, std::pair{82, 20}, std::pair{80, 20}, std::pair{81, 21}}) {
        const S7kDetectionTable bad(DetectionFile("bad.txt", rows, cols));
        EXPECT_FALSE(bad.IsValid()) << rows << " " << cols;
        EXPECT_EQ(bad.Lookup(25, 3), 0.0f);
    }
    const S7kDetectionTable missing(QString::fromStdString(::testing::TempDir() + "no-such-file.txt"));
    EXPECT_EQ(missing.Lookup(25, 3), 0.0f);
}

TEST(S7kBathy, RawDetectionsWithFurtherDetections)
{
    // The last argument is the kind. Kinds 0 and 1 are expected in the record, kinds 2 and 3 are
    // not, so 4 of the 6 points remain.
    BathyPoints p = TestBathy({TestPoint(1000, -0.5f), TestPoint(1200, 0.0f), TestPoint(0, 0.5f),
                               TestPoint(1300, 0.0f, 1), TestPoint(900, 0.25f, 2), TestPoint(5, 0.1f, 3)});
    p.header.flags = 0x40 | 0x20;  // joint numbering, head 2
    p.header.tx_steering_angle = 1.5f;
    RAW_DetectionData a(p, Device()), b(p, Device());
    const QJsonObject o = ReadOne(a);
    EXPECT_EQ(Num(o, "count"), 4);
    EXPECT_EQ(o["size"].toInt(), 4 * 26 + 167);
    EXPECT_EQ(Num(o, "flags"), 17);
    // With these header flags the record carries 22 instead of the header's ping number 10.
    EXPECT_EQ(Num(o, "ping"), 22);
    EXPECT_EQ(Num(o, "algorithm"), 2);
    EXPECT_EQ(Num(o, "tx_angle"), 1.5);
    EXPECT_EQ(Num(o, "sample_rate"), 78125);
    EXPECT_NEAR(Num(o, "time"), 1700000100.5 + 0.00002, 1e-4);
    const QJsonArray e = o["entries"].toArray();
    // The kind 1 point follows the kind 0 point at the same angle and shares its descriptor 1, so
    // the samples are not in input order.
    const int descriptors[] = {0, 1, 1, 2};
    const double samples[] = {1000, 1200, 1300, 0};
    const S7kDetectionTable& table = S7kDetectionTable::Instance();
    for (int i = 0; i < 4; ++i) {
        const QJsonArray x = e[i].toArray();
        EXPECT_EQ(x[0].toInt(), descriptors[i]);
        // A sample of 0 must stay exactly 0; any other may be moved by up to half a sample.
        if (samples[i] == 0)
            EXPECT_EQ(x[1].toDouble(), 0.0);
        else {
            EXPECT_GE(x[1].toDouble(), samples[i] - 0.5);
            EXPECT_LT(x[1].toDouble(), samples[i] + 0.5);
        }
        EXPECT_EQ(x[4].toInt(), 3);
        // Two-way travel: sample 1000 gives 1000 * 1500 / 156250 = 9.6 m. The range uses the
        // nominal sample, not the shifted one read back. The expected value comes from the shared
        // table, so the check holds whichever table is loaded.
        const double range = samples[i] * 1500.0 / (2 * 78125.0);
        EXPECT_FLOAT_EQ(float(x[5].toDouble()), table.Lookup(range, x[2].toDouble() * 57.29578));
    }
    // Two records of the same points differ only in the detection points.
    std::string sa = Serialise(a), sb = Serialise(b);
    // The offsets below are used on both strings, so unequal lengths must stop the test.
    ASSERT_EQ(sa.size(), sb.size());
    EXPECT_NE(sa, sb);
    for (int i = 0; i < 4; ++i) {
        // 64 bytes of frame header, 99 of type header, 26 per entry, then 2 bytes of descriptor
        // before the 4-byte detection point. Entry 1 is blanked at 191.
        const size_t at = 64 + 99 + 26 * size_t(i) + 2;
        sa.replace(at, 4, 4, '\0');
        sb.replace(at, 4, 4, '\0');
    }
    // Blanks the 10-byte time stamp of the frame header; everything else must then match byte for
    // byte.
    sa.replace(20, 10, 10, '\0');
    sb.replace(20, 10, 10, '\0');
    EXPECT_EQ(sa, sb);

    BathyPoints single = TestBathy({TestPoint(1000, 0.1f)});
    EXPECT_EQ(Num(ReadOne(RAW_DetectionData(single, Device())), "flags"), 1);
}

TEST(S7kBathy, BathymetricDataAndGeometry)
{
    BathyPoints p = TestBathy({TestPoint(1000, -0.5f), TestPoint(2000, 0.5f)});
    // An unknown sound velocity must be written as 1500 with sv_flag 1; the known 1490 further
    // down must give sv_flag 0.
    p.header.sound_velocity = NAN;
    p.points[0][1].quality = 1;
    BathymetricData d(p, Device());
    BeamGeometry g(p, Device());
    const QJsonArray recs = ReadRecords({&d, &g});
    ASSERT_EQ(recs.size(), 2);
    const QJsonObject o = recs[0].toObject();
    EXPECT_EQ(Num(o, "beams"), 2);
    EXPECT_EQ(Num(o, "sv_flag"), 1);
    EXPECT_EQ(Num(o, "layer_flag"), 2);
    EXPECT_EQ(Num(o, "sound_velocity"), 1500);
    // Travel time in seconds, not metres: 1000 / 78125 = 0.0128.
    EXPECT_FLOAT_EQ(float(o["range"].toArray()[0].toDouble()), 0.0128f);
    EXPECT_EQ(o["quality"].toArray()[1].toInt(), 1);
    EXPECT_FLOAT_EQ(float(o["intensity"].toArray()[1].toDouble()), 5.5f);
    EXPECT_FLOAT_EQ(float(o["max_filter"].toArray()[0].toDouble()), 3.4028235e38f);
    // 92 bytes without beams plus 17 for each of the 2 beams.
    EXPECT_EQ(o["size"].toInt(), 92 + 34);
    p.header.sound_velocity = 1490.0f;
    const QJsonObject known = ReadOne(BathymetricData(p, Device()));
    EXPECT_EQ(Num(known, "sv_flag"), 0);
    EXPECT_EQ(Num(known, "layer_flag"), 2);

    const QJsonObject geo = recs[1].toObject();
    EXPECT_EQ(geo["size"].toInt(), 80 + 32);
    EXPECT_FLOAT_EQ(float(geo["horizontal"].toArray()[1].toDouble()), 0.5f);
    // Beam widths in radians: 15 degrees for width_y and 0.9 degrees for width_x.
    EXPECT_FLOAT_EQ(float(geo["width_y"].toArray()[0].toDouble()), 0.2617994f);
    EXPECT_FLOAT_EQ(float(geo["width_x"].toArray()[0].toDouble()), 0.0157080f);
    EXPECT_EQ(geo["vertical"].toArray()[0].toDouble(), 0.0);

    // Without points each record must still be readable and shrink to 68 bytes plus its type
    // header: 12, 24 and 99.
    const BathyPoints empty = TestBathy({});
    BeamGeometry g0(empty, Device());
    BathymetricData d0(empty, Device());
    RAW_DetectionData r0(empty, Device());
    const QJsonArray zero = ReadRecords({&g0, &d0, &r0});
    ASSERT_EQ(zero.size(), 3);
    EXPECT_EQ(zero[0].toObject()["size"].toInt(), 80);
    EXPECT_EQ(zero[1].toObject()["size"].toInt(), 92);
    EXPECT_EQ(zero[2].toObject()["size"].toInt(), 167);
}

TEST(S7kBathy, GeometryFromScans)
{
    SonarScan scan = TestScan(256, 4);
    scan.header.ping.flags = 0x10;
    BeamGeometry g(scan, Device());
    // 80 + 256 beams * 16 bytes = 4176.
    EXPECT_EQ(g.GetFrame().size, 4176u);
    const QJsonObject o = ReadOne(g);
    EXPECT_EQ(o["size"].toInt(), 4176);
    EXPECT_EQ(Num(o, "beams"), 256);
    EXPECT_NEAR(Num(o, "time"), 1700000100.5 + 0.00001, 1e-4);

    // No samples are filled in; the geometry needs just the header and one angle per beam.
    SnippetScan snip;
    snip.header.ping = TestPing(3, 4);
    snip.beam_angles = {0.1f, 0.2f, 0.3f};
    EXPECT_EQ(BeamGeometry(snip, Device()).GetRecordSize(), 80u + 48u);

    // Beam count and angle vector disagree: refused.
    scan.header.ping.beam_count = 257;
    EXPECT_THROW(BeamGeometry(scan, Device()), std::invalid_argument);
    scan.header.ping.beam_count = -1;
    EXPECT_THROW(BeamGeometry(scan, Device()), std::invalid_argument);
    // Fewer beams than angles is refused as well, so the two counts must be equal.
    snip.header.ping.beam_count = 2;
    EXPECT_THROW(BeamGeometry(snip, Device()), std::invalid_argument);
}
