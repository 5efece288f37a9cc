/*
 * Checks the node that divides amplitudes by the cosine of the transmit steering angle times the
 * constant given to its constructor. With kDoubling and 5.0 the cosine is 0.5, so corrected values
 * double, which makes rounding and saturation easy to read. Scans, snippets, sidescan and
 * bathymetry are sent through as packets and inspected in place afterwards. Records that cannot be
 * corrected have to be passed on unchanged, and the log tells why.
 */
#include "TrunkTestSupport.h"
#include "support/LogCapture.h"

#include "nodes/BeamPatternCorrectionNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trunk_test;

namespace {
// cos(d × 5) = 0.5: the factor is 2.
const float kDoubling = float(M_PI / 3.0 / 5.0);

// The values are spread over 2 beams, so their number has to be even.
std::shared_ptr<SonarScan> Scan(int format, const std::vector<int>& values, float steering) {
    auto scan = MakeScan(TestPing(2, int(values.size() / 2), format), values);
    scan->header.ping.tx_steering_angle = steering;
    return scan;
}

std::shared_ptr<SideScan> Side(int format, size_t bytes, float steering) {
    auto s = std::make_shared<SideScan>();
    std::memset(&s->header, 0, sizeof s->header);
    // The sample count follows from the byte count and the sidescan width of the format: 16 bytes
    // of format 35 at 4 bytes each make 2 samples for each of 2 beams, and 4 bytes of format 0 do
    // the same.
    s->header.ping = TestPing(2, int(bytes / 2 / size_t(ping_math::StoredBytesPerSample(format, true))), format);
    s->header.ping.tx_steering_angle = steering;
    s->samples.assign(bytes, 10);
    return s;
}
}  // namespace

TEST(BeamPatternCorrection, SamplesScaledWithRoundingAndSaturation) {
    struct Case {
        const char* name;
        int format;
        std::vector<int> in, out;
    };
    // 127 is the last 8-bit value whose double, 254, still fits; 128 would give 256 and stops at
    // 255. In the 16-bit case 40000 stops at 65535 instead of wrapping to 14464.
    const std::vector<Case> cases = {
        {"8-bit", 0, {0, 1, 100, 127, 128, 255}, {0, 2, 200, 254, 255, 255}},
        {"16-bit", 2, {0, 3, 1000, 40000}, {0, 6, 2000, 65535}},
        {"format 35 magnitudes", 35, {7, 30000}, {14, 60000}},
    };
    for (const Case& c : cases) {
        BeamPatternCorrectionNode node(5.0);
        auto scan = Scan(c.format, c.in, kDoubling);
        ASSERT_EQ(RunNode(node, ScanPacket(scan)).size(), 1u);
        EXPECT_EQ(ScanValues(*scan), c.out) << c.name;
    }
    // Snippets the same way.
    BeamPatternCorrectionNode node(5.0);
    auto snip = std::make_shared<SnippetScan>();
    std::memset(&snip->header, 0, sizeof snip->header);
    snip->header.ping = TestPing(2, 1, 0);
    snip->header.ping.tx_steering_angle = kDoubling;
    // Snippets saturate as well: 200 doubled is 400 and is held at 255.
    snip->samples = {50, 200};
    RunNode(node, std::make_shared<SnippetScanPacket>(snip));
    EXPECT_EQ(snip->samples, (std::vector<uint8_t>{100, 255}));
}

TEST(BeamPatternCorrection, UnchangedRecordsAndTheirWarnings) {
    struct Case {
        const char* name;
        float steering;
        int format;
        const char* warning;  // nullptr: none
    };
    // No steering means cos 0 = 1 and needs no warning. The last angle times 5 is π/2 + 0.3, with
    // a cosine of about -0.296, which would turn the amplitudes negative.
    const std::vector<Case> cases = {
        {"no steering", 0.0f, 0, nullptr},
        {"32-bit scan", kDoubling, 4, "Beam Pattern Correction Not implemented for 32 bit images"},
        {"64-bit scan", kDoubling, 6, "Beam Pattern Correction Not implemented for 64 bit images"},
        {"NaN steering", std::nanf(""), 0, "gives no usable factor"},
        {"cosine below 0", float((M_PI / 2 + 0.3) / 5.0), 0, "gives no usable factor"},
    };
    for (const Case& c : cases) {
        // One capture per case, so the counts below start from zero.
        LogCapture log("BeamPatternCorrectionNode");
        BeamPatternCorrectionNode node(5.0);
        auto scan = Scan(c.format, {1, 2, 3, 4}, c.steering);
        // Brings the buffer to four samples of the stored width, 16 bytes for format 4 and 32 for
        // format 6, so the refusal is due to the width and not to a short buffer.
        scan->samples.resize(size_t(4 * scan->StoredBytesPerSample()), 9);
        const auto before = scan->samples;
        ASSERT_EQ(RunNode(node, ScanPacket(scan)).size(), 1u) << c.name;
        EXPECT_EQ(scan->samples, before) << c.name;
        auto bathy = HeadBathy({Point(100, 0.1f)}, [&](BathyHeader& h) { h.tx_steering_angle = c.steering; });
        RunNode(node, BathyPacket(bathy));
        // Bathymetry has no sample width. In the 32- and 64-bit rows the steering is usable, so
        // its amplitude does get corrected, which is why it is compared in the format 0 rows and
        // why those wide rows log one warning instead of two.
        if (c.format == 0) {
            EXPECT_EQ(bathy->points[0][0].intensity, 100.0f) << c.name;
        }
        if (c.warning) {
            EXPECT_EQ(log.Count(c.warning), c.format == 0 ? 2u : 1u) << c.name;  // once per record
        } else {
            EXPECT_TRUE(log.Lines().empty()) << c.name;
        }
    }
}

TEST(BeamPatternCorrection, SidescanUsesItsStoredSampleSize) {
    LogCapture log("BeamPatternCorrectionNode");
    BeamPatternCorrectionNode node(5.0);
    // The same format 35 is corrected in a water-column scan, where it is stored as 2-byte
    // magnitudes. Scaling I/Q pairs as if they were plain integers would spoil them.
    auto iq = Side(35, 16, kDoubling);  // format 35 sidescan: 4-byte I/Q pairs, not corrected
    RunNode(node, std::make_shared<SideScanPacket>(iq));
    EXPECT_EQ(iq->samples, std::vector<uint8_t>(16, 10));
    EXPECT_TRUE(log.Has("Not implemented for 32 bit images"));
    auto bytes = Side(0, 4, kDoubling);
    RunNode(node, std::make_shared<SideScanPacket>(bytes));
    EXPECT_EQ(bytes->samples, std::vector<uint8_t>(4, 20));
}

TEST(BeamPatternCorrection, MainAmplitudesOnlyAndShortBuffersRefused) {
    BeamPatternCorrectionNode node(5.0);
    auto bathy = HeadBathy({Point(100, 0.1f, 0, 3, 40.0f), Point(100, 0.1f, 1, 3, 40.0f), Point(100, 0.1f, 2, 3, 40.0f)},
                           [](BathyHeader& h) { h.tx_steering_angle = kDoubling; });
    RunNode(node, BathyPacket(bathy));
    EXPECT_NEAR(bathy->points[0][0].intensity, 80.0f, 1e-3);
    // Kinds 1 and 2 keep the 40 they were given, though the main detection at the same angle
    // doubles.
    EXPECT_EQ(bathy->points[1][0].intensity, 40.0f);
    EXPECT_EQ(bathy->points[2][0].intensity, 40.0f);

    LogCapture log("BeamPatternCorrectionNode");
    auto scan = Scan(2, {1, 2, 3, 4}, kDoubling);
    // The header is changed after the buffer was made, so 12 bytes are announced and 8 are there.
    scan->header.ping.sample_count = 3;  // 2 × 3 samples declared, 2 × 2 present
    const auto before = scan->samples;
    ASSERT_EQ(RunNode(node, ScanPacket(scan)).size(), 1u);
    EXPECT_EQ(scan->samples, before);
    EXPECT_TRUE(log.Has("do not fit"));
}
