// Motion node: pitch intervals, pause with an injected clock, sub-wedge, refused inputs.

#include "imaging/ImagingTestSupport.h"
#include "imaging/MotionDetectProcessor.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace imaging_test;

namespace {

// Runs a motion detection node on synthetic sonar scans and checks the masks it puts out. Each
// test feeds scans through a fixture that owns the node, its clock and the collector of its
// output, so a scan the node drops shows up as a null result. Detection depends on the pings that
// came before, so a block is only expected in the mask after plain background scans have been fed.
// The tests cover choosing a detector by pitch, replacing the interval table, pausing, and
// limiting the analysis to part of the image.
constexpr int64_t kMs = 10000;  // 100-ns ticks

SCAN_PACKET MotionScanPacket(const std::shared_ptr<SonarScan>& s) { return std::make_shared<SonarScanPacket>(s); }

// 32 beams over 60..120 degrees, 0..10 m (100 samples); a bright 10 x 20 block at (row0, col0) when given.
std::shared_ptr<SonarScan> BlockScan(int bytes, int row0 = -1, int col0 = -1, float pitch = 5.0f) {
    // Multiplying by 257 repeats the byte in both halves of a 16-bit sample (20 becomes 5140, 230
    // becomes 59110), so both sample sizes show the same contrast relative to full scale.
    const uint32_t bg = bytes == 1 ? 20 : 20 * 257, fg = bytes == 1 ? 230 : 230 * 257;
    auto scan = Scan(32, 0, 10, 60, 120, bytes, [&](int s, int b) {
        // The default row0 of -1 fails the first test, which leaves a plain background. With (40,
        // 10) the block fills samples 40 to 59 of beams 10 to 19.
        return (row0 >= 0 && s >= row0 && s < row0 + 20 && b >= col0 && b < col0 + 10) ? fg : bg;
    });
    scan->header.sonar_orientation[1] = pitch;
    return scan;
}

struct MotionFixture {
    // Declared before the node, so the clock the node is given reads an initialised value even if
    // it is called during construction. Tests move time by changing this field.
    int64_t now = 1000 * kMs;
    MotionDetectProcessor node{[this] { return now; }};
    Collector out;
    MotionFixture() {
        node.AddOutput(&out);
        node.EnableMotionDetection(true);
    }
    // Returns the scan the node put out for this input, or null when it put out nothing. The
    // output count is taken first because the collector keeps earlier packets, and the last of
    // those would otherwise pass for a new result.
    std::shared_ptr<SonarScan> Feed(const std::shared_ptr<SonarScan>& scan) {
        const size_t before = out.packets.size();
        node.ProcessPacket(MotionScanPacket(scan));
        if (out.packets.size() == before) return nullptr;
        return std::static_pointer_cast<SonarScanPacket>(out.packets.back())->GetData();
    }
    // Learns the plain background, then shows the block; returns the mask of the block's ping.
    std::shared_ptr<SonarScan> Learn(int bytes) {
        for (int i = 0; i < 20; ++i) Feed(BlockScan(bytes));
        return Feed(BlockScan(bytes, 40, 10));
    }
};

// An empty buffer also counts as all zero, so this says nothing about the size of a mask.
bool AllZero(const SonarScan& s) {
    for (uint8_t v : s.samples)
        if (v) return false;
    return true;
}

}  // namespace

TEST(MotionDetectProcessor, PitchIntervalLookups) {
    MotionFixture f;
    EXPECT_EQ(f.node.GetPitchIntervals(), (std::vector<double>{-180, -90, -20, -10, 0, 10, 20, 90}));
    const double none = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        float angle;
        // An angle belongs to the largest key strictly below it: 0 goes to -10, while 0.1 goes to
        // 0. The outer bounds have no detector of their own, so -90 finds none although -180 is in
        // the table, and neither does 95.
        double key;
    } cases[] = {{-20.0f, -90}, {-19.9f, -20}, {-89.9f, -90}, {-90.0f, none}, {95.0f, none},
                 {90.0f, 20}, {0.0f, -10}, {0.1f, 0}, {std::nanf(""), none}};
    for (const Case& c : cases) {
        const double k = f.node.IntervalFor(c.angle);
        // NaN compares unequal even to itself, so the cases without a detector need their own
        // check.
        if (std::isnan(c.key))
            EXPECT_TRUE(std::isnan(k)) << c.angle;
        else
            EXPECT_EQ(k, c.key) << c.angle;
    }
    // The steering angle (radians) and the pitch add up: -25 deg + 5 deg = -20 falls to -90's detector.
    auto scan = BlockScan(1, -1, -1, 5.0f);
    scan->header.ping.tx_steering_angle = float(-25.0 * kPi / 180.0);
    EXPECT_NE(f.Feed(scan), nullptr);
    scan = BlockScan(1, -1, -1, 100.0f);
    EXPECT_EQ(f.Feed(scan), nullptr) << "no detector above 90 degrees";
}

TEST(MotionDetectProcessor, SetPitchIntervalsTable) {
    MotionFixture f;
    LogCapture log("MotionDetectProcessor");
    // The table is accepted unsorted and with a duplicate: 10, 5, 5 ends up as -180, 5, 10. The
    // entry at 10 only closes the interval that starts at 5, so 7 finds 5 and 11 finds nothing.
    EXPECT_TRUE(f.node.SetPitchIntervals({10, 5, 5}));
    EXPECT_TRUE(log.Has("Number of created detectors did not match"));
    EXPECT_TRUE(log.Has("Setting up 3 pitch intervals for detection"));
    EXPECT_TRUE(log.Has("Deleting detector from 10 [deg] to close the last interval"));
    EXPECT_EQ(f.node.GetPitchIntervals(), (std::vector<double>{-180, 5, 10}));
    EXPECT_EQ(f.node.IntervalFor(7.0f), 5);
    EXPECT_TRUE(std::isnan(f.node.IntervalFor(11.0f)));

    log.Clear();
    EXPECT_TRUE(f.node.SetPitchIntervals({0}));
    EXPECT_FALSE(log.Has("close the last interval"));
    // A single interval is not closed at the top, so any angle above 0, even 1000, uses its
    // detector.
    EXPECT_EQ(f.node.IntervalFor(1000.0f), 0);

    log.Clear();
    EXPECT_FALSE(f.node.SetPitchIntervals({-10, std::nan(""), 10}));
    EXPECT_FALSE(f.node.SetPitchIntervals({-10, HUGE_VAL}));
    EXPECT_EQ(log.Count("non-finite"), 2u);
    EXPECT_EQ(log.Lines().front().priority, log4cpp::Priority::ERROR);
    // Both refused tables leave the one set before them in force.
    EXPECT_EQ(f.node.GetPitchIntervals(), (std::vector<double>{-180, 0}));
}

TEST(MotionDetectProcessor, MaskGoesIntoOwnScanAndNewDetectorsKeepTheParameters) {
    for (int bytes : {1, 2}) {
        MotionFixture f;
        auto incoming = BlockScan(bytes);
        // A copy of the samples, because the packet shares the scan with the test and a change
        // made in place would otherwise go unseen.
        const auto copy = incoming->samples;
        auto mask = f.Feed(incoming);
        ASSERT_NE(mask, nullptr);
        EXPECT_NE(mask.get(), incoming.get());
        EXPECT_EQ(incoming->samples, copy) << "the incoming record is never changed";
        EXPECT_EQ(incoming->BytesPerSample(), bytes);

        mask = f.Learn(bytes);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(mask->BytesPerSample(), 1);
        ASSERT_EQ(mask->samples.size(), 32u * 100u);
        // Sample takes the beam first and then the row: beam 14, row 50 lies inside the block,
        // beam 28, row 90 well outside it.
        EXPECT_EQ(Sample(*mask, 14, 50), 255u) << bytes;
        EXPECT_EQ(Sample(*mask, 28, 90), 0u) << bytes;

        // New intervals (the text command) start from the stored model, so detection still works.
        MotionParameters p;
        p.background.num_frames = 50;
        f.node.SetMotionDetectionParameters(p);
        // The scans have a pitch of 5 degrees, so they now fall to the detector that starts at 0.
        // It has seen no scans yet, which is why the background is fed again.
        f.node.SetPitchIntervals({-90, 0, 90});
        mask = f.Learn(bytes);
        ASSERT_NE(mask, nullptr);
        EXPECT_EQ(Sample(*mask, 14, 50), 255u) << bytes;
    }
}

TEST(MotionDetectProcessor, PauseBlanksOnceDropsThenResumes) {
    MotionFixture f;
    f.Feed(BlockScan(2));
    f.node.PauseDetection(1000);
    EXPECT_FALSE(f.node.IsDetectionEnabled());
    auto blank = f.Feed(BlockScan(2));
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(blank->BytesPerSample(), 1);
    EXPECT_TRUE(AllZero(*blank));
    f.now += 999 * kMs;
    EXPECT_EQ(f.Feed(BlockScan(2)), nullptr);
    // The clock is now 1001 ms past the start of a 1000 ms pause. Detection is switched on again
    // while this scan is processed, so only the next one gets a mask.
    f.now += 2 * kMs;
    EXPECT_EQ(f.Feed(BlockScan(2)), nullptr) << "the scan that ends the pause is still one with detection off";
    EXPECT_TRUE(f.node.IsDetectionEnabled());
    EXPECT_NE(f.Feed(BlockScan(2)), nullptr);

    // Switching off blanks once; an equal parameter record changes nothing.
    f.node.EnableMotionDetection(false);
    EXPECT_NE(f.Feed(BlockScan(1)), nullptr);
    EXPECT_EQ(f.Feed(BlockScan(1)), nullptr);
}

TEST(MotionDetectProcessor, SubWedgeAndRefusedScans) {
    MotionFixture f;
    MotionParameters p;
    p.sub_wedge.enabled = true;
    p.sub_wedge.end_angle = float(-10.0 * kPi / 180.0);  // the smaller angle
    p.sub_wedge.start_angle = float(30.0 * kPi / 180.0);
    p.sub_wedge.range_start = 3.0f;
    p.sub_wedge.range_end = 7.0f;
    f.node.SetMotionDetectionParameters(p);
    auto mask = f.Learn(2);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->BytesPerSample(), 1);
    // The mask keeps the full 32 x 100 size although only the sub-wedge is analysed.
    ASSERT_EQ(mask->samples.size(), 3200u);
    // Beams 11..31 lie in -10..30 deg (60 + 60 b / 31 - 90), rows 30..70 in 3..7 m; the block covers beam 10.
    EXPECT_EQ(Sample(*mask, 15, 50), 255u);
    // Samples are 0.1 m apart, so rows 29 and 71 are the first ones outside the range limits on
    // either side.
    for (int row : {0, 29, 71, 99})
        for (int col = 0; col < 32; ++col) EXPECT_EQ(Sample(*mask, col, row), 0u) << row << "," << col;
    // Beam 10 lies at about -10.6 degrees, just outside the wedge, so its part of the bright block
    // must stay unmarked.
    for (int row = 0; row < 100; ++row) EXPECT_EQ(Sample(*mask, 10, row), 0u) << row;

    struct Case {
        const char* what;
        // Each change spoils either the parameters or the scan. An end angle of 1.5 rad is about
        // 86 degrees, beyond the last beam at 30.
        std::function<void(MotionParameters&, SonarScan&)> change;
    } cases[] = {
        {"short buffer", [](MotionParameters&, SonarScan& s) { s.samples.resize(s.samples.size() - 1); }},
        {"4-byte samples", [](MotionParameters&, SonarScan& s) { s.header.ping.sample_format = 4; }},
        {"no beam selected", [](MotionParameters& m, SonarScan&) { m.sub_wedge.end_angle = 1.5f; }},
        {"inverted rows", [](MotionParameters& m, SonarScan&) { m.sub_wedge.range_start = 8.0f; }},
        {"NaN limit", [](MotionParameters& m, SonarScan&) { m.sub_wedge.range_end = std::nanf(""); }},
        {"zero sample rate", [](MotionParameters&, SonarScan& s) { s.header.ping.sample_rate = 0.0f; }},
    };
    for (const Case& c : cases) {
        // Starts again from the valid sub-wedge, so that one case's change does not carry over
        // into the next.
        MotionParameters q = p;
        auto scan = BlockScan(2, 40, 10);
        c.change(q, *scan);
        f.node.SetMotionDetectionParameters(q);
        auto out = f.Feed(scan);
        // A refused scan is answered with a blank mask rather than dropped, unlike a scan during a
        // pause.
        ASSERT_NE(out, nullptr) << c.what;
        EXPECT_EQ(out->BytesPerSample(), 1) << c.what;
        EXPECT_TRUE(AllZero(*out)) << c.what;
        EXPECT_LE(out->samples.size(), 3200u) << c.what;
    }

    // Sub-wedge enabled with all four limits 0: the whole image is analysed.
    MotionParameters zero;
    zero.sub_wedge.enabled = true;
    f.node.SetMotionDetectionParameters(zero);
    mask = f.Learn(1);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(Sample(*mask, 14, 50), 255u);
}
