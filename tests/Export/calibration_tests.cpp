// Backscatter calibration: file reading, selection, backscatter and the 7058 record.

#include "S7kTestSupport.h"
#include "support/LogCapture.h"

#include "Export/S7kCalibrator.h"
#include "Export/S7kSampleRecords.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace S7kDataDefinitions;

namespace {

// Two usable entries and a third whose BW is not a number, which GetSgtEntries leaves out. The
// values 0 to 9 equal their own index, so a looked-up gain also shows which index was used.
const char* kSgt =
    "<SGT>"
    "<Setting BW=\"80000\" FREQ=\"400000\" MF=\"1\" PL=\"0.0001\"><Fs>39062.5</Fs><sgt>B64(0,1,2,3,4,5,6,7,8,9)</sgt></Setting>"
    "<Setting BW=\"40000\" FREQ=\"200000\" MF=\"1\" PL=\"0.0001\"><Fs>1000</Fs><sgt>B64(50)</sgt></Setting>"
    "<Setting BW=\"bad\" FREQ=\"1\" MF=\"1\" PL=\"1\"/>"
    "</SGT>";

// Puts both sections under one root. Passing kSga twice or an empty sgt yields the wrong element
// counts that FileProblems needs.
std::string Calibration(const std::string& sga, const std::string& sgt = kSgt)
{
    return "<?xml version=\"1.0\"?><calib>" + sga + sgt + "</calib>";
}

// The two sections differ in gains but share the angles 30 and 32, so GetSga alone tells which
// frequency was selected.
const std::string kSga =
    "<SGA><Setting FREQ=\"200000\"><sga>B64(1,2)</sga><tet>B64(30,32)</tet></Setting>"
    "<Setting FREQ=\"400000\"><sga>B64(5,6)</sga><tet>B64(30,32)</tet></Setting></SGA>";

// Snippets of beams at the given angles (degrees), 4 samples of amplitude 10 each.
SnippetScanBS Snippets(const std::vector<double>& degrees)
{
    // The amplitudes passed on the last line set the level: 20 * log10(10) = 20 dB for each
    // sample. The entries of scan->samples only have to match the counts.
    auto scan = std::make_shared<SnippetScan>();
    const int n = int(degrees.size()), m = 4;
    scan->header.ping = TestPing(n, m);
    scan->header.ping.sample_rate = 78125.0f;
    scan->header.ping.sound_velocity = 1500.0f;
    for (int i = 0; i < n; ++i) {
        scan->beam_angles.push_back(float(degrees[size_t(i)] / 57.29578));
        // Staggered starts 3, 4, 5, ... shift the SGT index from beam to beam, so mixing up beams
        // changes the expected strengths.
        scan->window_start.push_back(uint16_t(3 + i));
        scan->bottom_sample.push_back(uint16_t(500 + 10 * i));
    }
    scan->samples.resize(size_t(n) * m * 2);
    return SnippetScanBS(scan, std::vector<float>(size_t(n) * m, 10.0f));
}

}  // namespace

TEST(S7kCalibrator, FileProblems)
{
    {
        // The capture has to exist before the calibrator, because the constructor reads the file
        // and logs its problems.
        LogCapture log("S7kCalibrator");
        S7kCalibrator c(QString::fromStdString(::testing::TempDir() + "missing.xml"));
        EXPECT_FALSE(c.IsLoaded());
        EXPECT_FALSE(c.SelectCalibration(80000, 400000, true, 0.0001f));
        EXPECT_EQ(log.Count("Not able to open file: "), 1u);
        // A missing file is only INFO, while a file with bad content is WARN in the cases below.
        EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::INFO);
    }
    // An empty message means that nothing at all may be logged. The last case loads because the
    // count is of SGT elements, not of the settings inside them.
    struct Case { std::string xml, message; bool loaded; };
    const Case cases[] = {
        {"<calib><SGA>", "Not able to parse file: ", false},
        {Calibration(kSga + kSga), "Incorrect number SGA elements found: 2", false},
        {Calibration(kSga, ""), "Incorrect number SGT elements found: 0", false},
        {Calibration(kSga, "<SGT/>"), "", true},
    };
    for (const Case& c : cases) {
        LogCapture log("S7kCalibrator");
        S7kCalibrator cal(CalibrationFile("cal.xml", c.xml));
        EXPECT_EQ(cal.IsLoaded(), c.loaded) << c.xml;
        if (!c.message.empty()) {
            EXPECT_EQ(log.Count(c.message), 1u) << c.xml;
            EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::WARN);
        } else {
            EXPECT_TRUE(log.Lines().empty());
        }
    }
}

TEST(S7kCalibrator, SelectsTheNearestCalibration)
{
    S7kCalibrator c(CalibrationFile("cal.xml", Calibration(kSga)));
    ASSERT_TRUE(c.IsLoaded());
    ASSERT_EQ(c.GetSgtEntries().size(), 2u);  // the entry with a bad number is skipped
    ASSERT_EQ(c.GetSgaFrequencies().size(), 2u);
    // The 10 kHz gap costs 25, or 0.0025 per Hz. The other entry is 190 kHz away, costing 475, and
    // its 40 kHz bandwidth gap adds 50.
    EXPECT_TRUE(c.SelectCalibration(80000, 390000, true, 0.0001f));  // cost 25 against 525
    EXPECT_EQ(c.GetSelectedSgt().frequency, 400000.0f);
    EXPECT_EQ(c.GetSgtTable().size(), 10u);
    EXPECT_EQ(c.GetFs(), 39062.5);
    EXPECT_EQ(c.GetSelectedSgaFrequency(), 400000.0f);
    EXPECT_EQ(c.GetSga(), (std::vector<double>{5, 6}));

    EXPECT_TRUE(c.SelectCalibration(40000, 300000, true, 0.0001f));  // equal SGA distance: the earlier
    EXPECT_EQ(c.GetSelectedSgaFrequency(), 200000.0f);
    // Both SGT entries are also 100 kHz away, so here the bandwidth decides: 40000 matches the
    // second entry, which wins although it is listed later.
    EXPECT_EQ(c.GetSelectedSgt().frequency, 200000.0f);
    EXPECT_EQ(c.GetSga(), (std::vector<double>{1, 2}));

    // Equal costs pick the earlier entry.
    S7kCalibrator twins(CalibrationFile("twins.xml", Calibration(kSga,
        "<SGT><Setting BW=\"1\" FREQ=\"300000\" MF=\"0\" PL=\"0\"/><Setting BW=\"1\" FREQ=\"500000\" MF=\"0\" PL=\"0\"/></SGT>")));
    // Bandwidth, MF and PL match both entries and both are 100 kHz off, so only the file order is
    // left to decide.
    EXPECT_TRUE(twins.SelectCalibration(1, 400000, false, 0));
    EXPECT_EQ(twins.GetSelectedSgt().frequency, 300000.0f);
}

// A setting with two tet nodes is an ERROR in the log, yet SelectCalibration still returns true.
// Callers cannot tell from the result that the old SGA tables are still in use.
TEST(S7kCalibrator, BrokenSettingKeepsThePreviousTables)
{
    const std::string sga =
        "<SGA><Setting FREQ=\"200000\"><sga>B64(1,2)</sga><tet>B64(30,32)</tet></Setting>"
        "<Setting FREQ=\"400000\"><sga>B64(5,6)</sga><tet>B64(30)</tet><tet>B64(31)</tet></Setting></SGA>";
    S7kCalibrator c(CalibrationFile("broken.xml", Calibration(sga)));
    // This good selection fills the tables that the broken one must leave alone. The capture
    // starts after it, so the first logged line belongs to the second call.
    EXPECT_TRUE(c.SelectCalibration(40000, 200000, true, 0.0001f));
    LogCapture log("S7kCalibrator");
    EXPECT_TRUE(c.SelectCalibration(80000, 400000, true, 0.0001f));
    EXPECT_EQ(log.Count("Incorrect number of tet nodes: 2"), 1u);
    EXPECT_EQ(log.Lines()[0].priority, log4cpp::Priority::ERROR);
    // The broken setting's own gains 5, 6 are not taken over either: gains and angles change
    // together or not at all, so they stay paired.
    EXPECT_EQ(c.GetSga(), (std::vector<double>{1, 2}));
    EXPECT_EQ(c.GetTet(), (std::vector<double>{30, 32}));
}

TEST(S7kCalibrator, BackscatterAndTheRecord)
{
    S7kCalibrator c(CalibrationFile("cal.xml", Calibration(kSga)));
    // The receive width comes first (0.5 degrees), then the transmit width (0.9 degrees) and the
    // frequency they belong to, all angles in radians.
    c.SetBeamGeometry(0.5f * 0.017453292f, 0.9f * 0.017453292f, 400000.0f);
    // 295 kHz: the 400 kHz SGT entry (cost 262.5 against 287.5) with sgt 0..9 at 39062.5 Hz, and
    // the 200 kHz SGA table (gains 1, 2 at 30 and 32 degrees).
    ASSERT_TRUE(c.SelectCalibration(80000, 295000, true, 0.0001f));
    ASSERT_EQ(c.GetSgtTable().size(), 10u);
    ASSERT_EQ(c.GetSga(), (std::vector<double>{1, 2}));
    const SnippetScanBS bs = Snippets({31.4, 31.0, 40.0, 20.0});
    const auto [areas, strengths] = c.ComputeBackscatter(bs);
    ASSERT_EQ(areas.size(), 16u);
    ASSERT_EQ(strengths.size(), 16u);
    // The gain is that of the nearest table angle, without interpolation: 31.4 takes 32 degrees,
    // 31.0 lies midway and takes the earlier 30, and 40 and 20 lie outside and take the end
    // entries.
    const double gains[] = {2, 1, 2, 1};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // q = ceil((j + window start) * Fs / fs), Fs / fs = 0.5
            const double x = (j + 3 + i) * 0.5;
            // Beam 0 has x = 1.5, 2, 2.5, 3 and so gains 2, 2, 3, 3. The largest x is 4.5, so the
            // limit of 9 is not reached by this data.
            const double sgt = std::min(9.0, std::ceil(x));
            const double expect = 20.0 - gains[i] - sgt - 10 * std::log10(areas[size_t(i * 4 + j)]);
            EXPECT_NEAR(strengths[size_t(i * 4 + j)], expect, 1e-4) << i << " " << j;
        }
    // Beam 0: R = 500 * 1500 / (2 * 78125) = 4.8 m; tau = min(1/80000, 1e-4) = 1.25e-5 s.
    const double theta = 31.4 / 57.29578, R = 4.8, h = 1500 * 1.25e-5 / 2;
    const double phiT = 400000.0 * 0.9 * 0.017453292 / 400000.0, phiR = 0.5 * 0.017453292;
    const double phi = std::min(phiR / std::cos(theta), 0.08726646);
    // The smaller of pulse footprint and beam footprint counts. Here h / sin(theta) is about 0.018
    // m against 0.058 m for the beam, so the pulse sets the area, about 0.00136 square metres.
    const double X = std::min(std::fabs(h / std::sin(theta)), std::fabs(phi * R / std::cos(theta)));
    EXPECT_NEAR(areas[0], X * R * phiT, 1e-9);
    // The area is worked out once per beam from its bottom range, so all samples of a beam share
    // it.
    EXPECT_EQ(areas[3], areas[0]);

    S7kDeviceInfo d;
    d.serial_number = 9;
    SnippetBackscatteringStrength rec(bs, c, d);
    const QJsonObject o = ReadOne(rec);
    // 64 bytes of frame header, 49 of fixed fields, 14 for each of 4 beams, 8 for each of 16
    // samples (strength and area as floats) and a 4-byte checksum: 301 in all.
    EXPECT_EQ(o["size"].toInt(), 64 + 49 + 14 * 4 + 8 * 16 + 4);
    EXPECT_EQ(Num(o, "control_flags"), 64);
    EXPECT_EQ(Num(o, "beams"), 4);
    EXPECT_FLOAT_EQ(float(o["backscatter"].toArray()[5].toDouble()), strengths[5]);
    EXPECT_FLOAT_EQ(float(o["areas"].toArray()[15].toDouble()), areas[15]);
    EXPECT_EQ(o["descriptors"].toArray()[1].toArray()[1].toInt(), 4);

    // No tables: no values are made up, and no record.
    S7kCalibrator empty(QString::fromStdString(::testing::TempDir() + "missing.xml"));
    EXPECT_TRUE(empty.ComputeBackscatter(bs).first.empty());
    EXPECT_THROW(SnippetBackscatteringStrength(bs, empty, d), std::runtime_error);
    // Short vectors are refused.
    SnippetScanBS cut = Snippets({10, 20});
    // Two beams of 4 samples need 8 amplitudes, so 7 is one short.
    cut.GetSamples().resize(7);
    EXPECT_THROW(c.ComputeBackscatter(cut), std::invalid_argument);
}
