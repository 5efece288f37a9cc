/*
 * Checks that BeamGeometryNode brings records into rising beam-angle order while the data of a
 * beam stays with its angle. Water-column scans are either kept or reversed as a whole, snippet
 * beams are sorted together with their window starts, bottom samples and sample columns, and
 * bathymetry sorts its main detections. The helpers fill buffers with distinct bytes, so a sample
 * that lands in a wrong place or has its bytes swapped is noticed. Records whose sizes contradict
 * their header have to come through unchanged with one warning each.
 */
#include "TrunkTestSupport.h"
#include "support/LogCapture.h"

#include "nodes/BeamGeometryNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace trunk_test;

namespace {

// Bytes of a scan with distinct values in every byte; `bps` bytes per sample.
std::vector<uint8_t> DistinctBytes(size_t n) {
    // The factor 7 is odd, so the byte values repeat only after 256 bytes. The largest buffer made
    // here, 4 beams × 3 rows × 8 bytes, has 96.
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(i * 7 + 1);
    return v;
}

// Each row of `beams` samples of `bps` bytes with the beams in reverse order.
std::vector<uint8_t> Mirrored(const std::vector<uint8_t>& in, size_t beams, size_t rows, size_t bps) {
    // Whole samples are moved, so the bytes inside a sample keep their order. With 3 beams of 2
    // bytes, the first sample of a row comes from bytes 4 and 5 of that row.
    std::vector<uint8_t> out(in.size());
    for (size_t r = 0; r < rows; ++r)
        for (size_t b = 0; b < beams; ++b)
            std::memcpy(&out[(r * beams + b) * bps], &in[(r * beams + beams - 1 - b) * bps], bps);
    return out;
}

std::shared_ptr<SonarScan> Scan(int format, const std::vector<float>& angles, int rows) {
    auto scan = std::make_shared<SonarScan>();
    std::memset(&scan->header, 0, sizeof scan->header);
    // The ping header goes in first, because the stored sample size used to size the buffer is
    // asked of the scan itself.
    scan->header.ping = TestPing(int(angles.size()), rows, format);
    scan->samples = DistinctBytes(angles.size() * size_t(rows) * size_t(scan->StoredBytesPerSample()));
    scan->beam_angles = angles;
    return scan;
}

}  // namespace

TEST(BeamGeometry, ScanBeamOrderBySampleSize) {
    struct Case {
        const char* name;
        std::vector<float> angles;
        bool reversed;
    };
    // A list of angles that nowhere rises is reversed, one with any rise is left alone. That makes
    // equal angles a reversal: the angles look the same afterwards, and only the samples show it.
    // With a single beam neither shows it.
    const std::vector<Case> cases = {
        {"ascending", {-1.0f, -0.5f, 0.5f, 1.0f}, false},
        {"descending", {1.0f, 0.5f, -0.5f, -1.0f}, true},
        {"not monotonic", {0.5f, 1.0f, 0.2f}, false},
        {"all equal", {0.25f, 0.25f, 0.25f}, true},
        {"one beam", {0.1f}, true},
    };
    // 8-bit, 16-bit, format 35 (stored as 2-byte magnitudes), 32-bit and 64-bit samples.
    for (const int format : {0, 2, 35, 4, 6}) {
        for (const Case& c : cases) {
            BeamGeometryNode node;
            auto scan = Scan(format, c.angles, 3);
            // The node reorders the scan's own buffer, so the expected order has to be derived
            // from a copy taken beforehand.
            const auto before = scan->samples;
            const auto out = RunNode(node, ScanPacket(scan));
            ASSERT_EQ(out.size(), 1u);
            const size_t bps = size_t(scan->StoredBytesPerSample());
            std::vector<float> angles = c.angles;
            if (c.reversed) std::reverse(angles.begin(), angles.end());
            EXPECT_EQ(scan->beam_angles, angles) << c.name << " format " << format;
            EXPECT_EQ(scan->samples, c.reversed ? Mirrored(before, c.angles.size(), 3, bps) : before)
                << c.name << " format " << format;
        }
    }
}

TEST(BeamGeometry, DecodedScanIsReversed) {
    const PingHeader h = test_packets::Ping(3, 2, 5, 2);
    // Two rows of three beams, {1, 2, 3} and {4, 5, 6}. The angles fall, so each row is turned
    // round on its own, and the rows keep their order.
    const std::vector<uint16_t> raw = {1, 2, 3, 4, 5, 6};
    std::vector<uint8_t> bytes(12);
    std::memcpy(bytes.data(), raw.data(), 12);
    const auto packet = test_packets::WaterColumn(h, bytes, {0.4f, 0.0f, -0.4f});
    SonarPacketDecoder decoder;
    std::vector<std::shared_ptr<SonarScan>> decoded;
    size_t consumed = 0;
    decoder.SplitWaterColumn(decoded, packet.data(), packet.size(), consumed);
    ASSERT_EQ(decoded.size(), 1u);
    BeamGeometryNode node;
    RunNode(node, ScanPacket(decoded[0]));
    EXPECT_EQ(decoded[0]->beam_angles, (std::vector<float>{-0.4f, 0.0f, 0.4f}));
    EXPECT_EQ(ScanValues(*decoded[0]), (std::vector<int>{3, 2, 1, 6, 5, 4}));
}

TEST(BeamGeometry, MismatchedScanPassesUnchangedWithWarning) {
    LogCapture log("BeamGeometryNode");
    BeamGeometryNode node;
    auto fewAngles = Scan(2, {1.0f, 0.0f, -1.0f}, 4);
    // The header now asks for 4 × 4 samples where 3 × 4 are present. The angles fall, so a
    // reversal that went ahead would show.
    fewAngles->header.ping.beam_count = 4;  // header says 4 beams, 3 angles and 3 x 4 samples
    auto shortBuffer = Scan(2, {1.0f, 0.0f, -1.0f}, 4);
    // One 2-byte sample short: 22 bytes instead of 24.
    shortBuffer->samples.resize(shortBuffer->samples.size() - 2);
    for (auto& scan : {fewAngles, shortBuffer}) {
        const auto before = scan->samples;
        const auto angles = scan->beam_angles;
        ASSERT_EQ(RunNode(node, ScanPacket(scan)).size(), 1u);
        EXPECT_EQ(scan->samples, before);
        EXPECT_EQ(scan->beam_angles, angles);
    }
    EXPECT_EQ(log.Count("does not match its header"), 2u);
}

namespace {
std::shared_ptr<SnippetScan> Snippet(int format, const std::vector<float>& angles, int rows) {
    const size_t beams = angles.size();
    const PingHeader h = test_packets::Ping(int(beams), rows, 3, format);
    const size_t bps = size_t(ping_math::StoredBytesPerSample(format));
    const auto samples = DistinctBytes(beams * size_t(rows) * bps);
    std::vector<int16_t> starts;
    std::vector<uint16_t> bottoms;
    for (size_t b = 0; b < beams; ++b) {
        // Window starts 100, 101, ... and bottom samples 200, 201, ... carry the number of the
        // beam they came from, which shows after sorting whether they moved along with it.
        starts.push_back(int16_t(100 + b));
        bottoms.push_back(uint16_t(200 + b));
    }
    auto s = std::make_shared<SnippetScan>();
    std::memset(&s->header, 0, sizeof s->header);
    s->header.ping = h;
    s->samples = samples;
    s->beam_angles = angles;
    s->window_start.assign(starts.begin(), starts.end());
    s->bottom_sample = bottoms;
    return s;
}
}  // namespace

TEST(BeamGeometry, SnippetBeamsSortedWithTheirVectorsAndColumns) {
    for (const int format : {2, 35, 4, 6}) {
        for (const bool transpose : {false, true}) {
            BeamGeometryNode node;
            node.SetTransposeSnippets(transpose);
            // Sorted by angle, the beams come in the order 1, 2, 0.
            auto s = Snippet(format, {0.3f, -0.2f, 0.1f}, 2);
            const size_t bps = size_t(s->StoredBytesPerSample());
            const auto in = s->samples;
            RunNode(node, std::make_shared<SnippetScanPacket>(s));
            EXPECT_EQ(s->beam_angles, (std::vector<float>{-0.2f, 0.1f, 0.3f}));
            EXPECT_EQ(s->window_start, (std::vector<uint16_t>{101, 102, 100}));
            EXPECT_EQ(s->bottom_sample, (std::vector<uint16_t>{201, 202, 200}));
            const size_t order[3] = {1, 2, 0};
            for (size_t r = 0; r < 2; ++r)
                for (size_t i = 0; i < 3; ++i) {
                    // Sample-major input: beam j of row r at (r*3+j); beam-major: at (j*2+r).
                    const size_t j = order[i];
                    // The output is sample-major either way; the flag only says how the input is
                    // to be read. For row 1 and output position 0, beam 1 comes from sample 3 of a
                    // beam-major input and from sample 4 of a sample-major one.
                    const size_t src = transpose ? j * 2 + r : r * 3 + j;
                    EXPECT_EQ(0, std::memcmp(&s->samples[(r * 3 + i) * bps], &in[src * bps], bps))
                        << "format " << format << " transpose " << transpose << " row " << r << " pos " << i;
                }
        }
    }
}

TEST(BeamGeometry, SnippetAnglesWithinEpsilonCountAsEqual) {
    BeamGeometryNode node;
    const float a = 1.0f;
    const float b = std::nextafter(a, 0.0f);  // closer than 1.19e-7 × 1.0: equal, order kept
    // b is 2^-24 below a. A plain comparison would put it first and give window starts {102, 101,
    // 100}.
    auto s = Snippet(2, {a, b, -0.5f}, 1);
    RunNode(node, std::make_shared<SnippetScanPacket>(s));
    EXPECT_EQ(s->beam_angles, (std::vector<float>{-0.5f, a, b}));
    EXPECT_EQ(s->window_start, (std::vector<uint16_t>{102, 100, 101}));
}

TEST(BeamGeometry, MismatchedSnippetsPassUnchangedWithWarning) {
    LogCapture log("BeamGeometryNode");
    BeamGeometryNode node;
    // With transposing on, a refused record must also escape the transposition, not only the
    // sorting.
    node.SetTransposeSnippets(true);
    auto fewStarts = Snippet(2, {0.3f, -0.2f, 0.1f}, 2);
    // Two window starts for three beams, so sorting could not carry a start along for beam 2.
    fewStarts->window_start.pop_back();
    auto shortBuffer = Snippet(4, {0.3f, -0.2f, 0.1f}, 2);
    // Format 4 stores 4 bytes per sample, so 24 bytes are needed and 12 remain.
    shortBuffer->samples.resize(3 * 2 * 2);  // sized as if the samples were 2 bytes wide
    for (auto& s : {fewStarts, shortBuffer}) {
        const auto samples = s->samples;
        const auto angles = s->beam_angles;
        ASSERT_EQ(RunNode(node, std::make_shared<SnippetScanPacket>(s)).size(), 1u);
        EXPECT_EQ(s->samples, samples);
        EXPECT_EQ(s->beam_angles, angles);
    }
    EXPECT_EQ(log.Count("do not match their header"), 2u);
}

TEST(BeamGeometry, BathyMainDetectionsSortedOrDroppedWhenEmpty) {
    LogCapture log("BeamGeometryNode");
    BeamGeometryNode node;
    // The two kind-1 detections come in falling order, so sorting them by mistake would be
    // noticed.
    auto bathy = HeadBathy({Point(10, 0.2f), Point(11, -0.3f), Point(12, 0.0f), Point(13, 0.5f, 1), Point(14, -0.5f, 1)});
    ASSERT_TRUE(bathy);
    ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
    EXPECT_EQ(Angles(bathy->points[0]), (std::vector<float>{-0.3f, 0.0f, 0.2f}));
    EXPECT_EQ(Samples(bathy->points[0]), (std::vector<uint32_t>{11, 12, 10}));
    EXPECT_EQ(Angles(bathy->points[1]), (std::vector<float>{0.5f, -0.5f}));  // other kinds untouched

    // Kinds 1 and 3 do not make up for missing main detections: the whole ping is dropped.
    auto noMain = HeadBathy({Point(13, 0.5f, 1), Point(14, -0.5f, 3)});
    ASSERT_TRUE(noMain);
    EXPECT_TRUE(RunNode(node, BathyPacket(noMain)).empty());
    EXPECT_TRUE(log.Has("Bathy contains no DPs"));
}

// Main detections leave in the order a merge sort by angle gives, whether they came in order,
// with ties, or with a NaN that hides an inversion from a pairwise check.
TEST(BeamGeometry, BathyOrderIsTheMergeSortsOrder) {
    const float nan = std::nanf("");
    // In {0.2, NaN, -0.1} no neighbour compares as smaller than the one before it, since a
    // comparison with NaN is false, yet -0.1 belongs before 0.2. The second case has three zeros,
    // -0.0 among them, that count as equal and have to keep their order.
    const std::vector<std::vector<float>> cases = {
        {-0.3f, 0.0f, 0.2f, 0.5f},
        {-0.3f, 0.0f, 0.0f, -0.0f, 0.2f},
        {0.2f, nan, -0.1f},
        {nan, 0.3f, nan, -0.2f},
        {0.5f, nan, 0.1f, nan, -0.3f, 0.2f, nan, -0.5f, 0.7f, nan, 0.0f},
        {0.4f, 0.1f, 0.1f, -0.2f},
    };
    BeamGeometryNode node;
    for (const auto& angles : cases) {
        std::vector<BathyPoint> points;
        // The sample numbers 10, 11, ... mark the input positions. They are what is compared at
        // the end, because NaN angles would not compare equal to themselves.
        for (size_t i = 0; i < angles.size(); ++i) points.push_back(Point(uint32_t(10 + i), angles[i]));
        std::vector<BathyPoint> expected = points;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; });
        auto bathy = std::make_shared<BathyPoints>();
        bathy->points[0] = points;
        ASSERT_EQ(RunNode(node, BathyPacket(bathy)).size(), 1u);
        // The loop variable refers into cases, so the difference of the addresses is the index of
        // the case.
        EXPECT_EQ(Samples(bathy->points[0]), Samples(expected)) << "case " << &angles - &cases[0];
    }
}
