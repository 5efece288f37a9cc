/*
 * Runs synthetic sonar images through SideLobeSuppressionNode and checks both the picture that
 * comes out and what its suppressor remembers. Images are row-major, one row of beams per sample,
 * and RunOne passes one packet through the node and hands back the last packet it sent. The
 * suppressor's history lives as long as the node, so the test that counts lists keeps one node,
 * while the table of inputs that pass untouched makes a new one per case.
 */
#include "NodeTestSupport.h"

#include "nodes/SideLobeSuppressionNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The sink is local, so it is unhooked before returning; otherwise the next run on the same node
// would deliver to a dead object. Null means that nothing was sent.
std::shared_ptr<ZELKPacket> RunOne(SideLobeSuppressionNode& node, const std::shared_ptr<ZELKPacket>& in) {
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(in);
    node.RemoveOutput(&sink);
    const auto packets = sink.Packets();
    return packets.empty() ? nullptr : packets.back();
}

// The reference points into the packet's record, so the caller must hold the packet while it
// reads.
const std::vector<float>& FloatsOf(const std::shared_ptr<ZELKPacket>& p) {
    return std::static_pointer_cast<SonarScan32fPacket>(p)->GetData()->GetSamples();
}

// W beams × H samples of noisy background (values 20..40), row-major by sample.
std::vector<float> Background(int W, int H, unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(20.0f, 40.0f);
    std::vector<float> v(size_t(W) * size_t(H));
    for (float& x : v) x = d(rng);
    return v;
}

double RowMean(const std::vector<float>& img, int W, int row) {
    double s = 0;
    for (int b = 0; b < W; ++b) s += img[size_t(row) * size_t(W) + size_t(b)];
    return s / W;
}

}  // namespace

TEST(SideLobeSuppression, PassesUnchangedWhenOffOddOrEmpty) {
    struct Case {
        const char* what;
        int beams, samples;
        bool on;
    } cases[] = {
        {"off", 64, 200, false}, {"255 beams", 255, 200, true}, {"odd samples", 64, 201, true},
        {"no beams", 0, 200, true}, {"no samples", 64, 0, true}, {"band under 8 rows", 64, 12, true},
    };
    for (const Case& c : cases) {
        SideLobeSuppressionNode node;
        node.EnableSLS(c.on);
        auto in = FloatScanPacket(c.beams, c.samples, Background(c.beams, c.samples));
        auto out = RunOne(node, in);
        ASSERT_TRUE(out) << c.what;
        // The same packet object must come back, not an equal copy, and no list may be added to
        // the history. The band has half the rows of the image, so 12 samples give only 6.
        EXPECT_EQ(out.get(), in.get()) << c.what;
        EXPECT_EQ(node.Suppressor().HistorySize(), 0u) << c.what;
    }
}

TEST(SideLobeSuppression, RemovesArcAndKeepsStrongTarget) {
    const int W = 128, H = 400;
    std::vector<float> img = Background(W, H);
    // An arc: a smooth bright band across every beam, rows 192..207.
    const double pi = std::acos(-1.0);
    // The squared sine runs from 1/17 to 16/17 of a half wave: about 4 is added at the edge rows
    // and about 119 at rows 199 and 200, on a background whose mean is near 30.
    for (int r = 192; r < 208; ++r)
        for (int b = 0; b < W; ++b)
            img[size_t(r) * W + b] += float(120.0 * std::pow(std::sin(pi * (r - 191) / 17.0), 2));
    // A strong target elsewhere, much brighter than the arc.
    for (int r = 100; r < 106; ++r)
        for (int b = 60; b < 66; ++b) img[size_t(r) * W + b] = 250.0f;

    SideLobeSuppressionNode node;
    node.EnableSLS(true);
    auto out = RunOne(node, FloatScanPacket(W, H, img));
    ASSERT_TRUE(out);
    const std::vector<float>& res = FloatsOf(out);
    ASSERT_EQ(res.size(), img.size());
    for (int r = 192; r < 208; ++r) EXPECT_LT(RowMean(res, W, r), 42.0) << "arc row " << r;
    for (int r = 101; r < 105; ++r)
        for (int b = 61; b < 65; ++b) EXPECT_NEAR(res[size_t(r) * W + b], 250.0f, 25.0f);
    EXPECT_NEAR(RowMean(res, W, 50), RowMean(img, W, 50), 3.0);
    const auto runs = node.Suppressor().LastRuns();
    ASSERT_EQ(runs.size(), 1u);
    // A run is a first band row and a length; together the two bounds make it cover rows 99 and
    // 100, around the arc's peak.
    EXPECT_LE(runs[0].first, 99);  // band rows 96..103 hold the arc
    EXPECT_GE(runs[0].first + runs[0].second, 101);
}

TEST(SideLobeSuppression, NoCandidatesReconstructsImage) {
    // Equal rows: no candidates; the image only passes the transforms and the byte form of the band.
    const int W = 64, H = 200;
    std::vector<float> img(size_t(W) * H);
    for (int r = 0; r < H; ++r)
        for (int b = 0; b < W; ++b) img[size_t(r) * W + b] = 20.0f + float(b % 7) * 3.0f;
    SideLobeSuppressionNode node;
    node.EnableSLS(true);
    auto out = RunOne(node, FloatScanPacket(W, H, img));
    ASSERT_TRUE(out);
    const std::vector<float>& res = FloatsOf(out);
    EXPECT_TRUE(node.Suppressor().LastRuns().empty());
    // Away from the borders, where the transforms reconstruct exactly.
    double maxErr = 0;
    for (int r = 6; r < H - 6; ++r)
        for (int b = 6; b < W - 6; ++b)
            maxErr = std::max(maxErr, double(std::fabs(res[size_t(r) * W + b] - img[size_t(r) * W + b])));
    EXPECT_LT(maxErr, 1.0);
}

TEST(SideLobeSuppression, IntegerScanKeepsWidthAndHistoryFollowsMemorizedFrames) {
    const int W = 64, H = 200;
    std::vector<int> values(size_t(W) * H, 30);
    const double pi = std::acos(-1.0);
    for (int r = 112; r < 128; ++r)
        for (int b = 0; b < W; ++b) values[size_t(r) * W + b] += int(150.0 * std::pow(std::sin(pi * (r - 111) / 17.0), 2));
    // The brightest return sets the strong-return level; without it the arc itself would be kept.
    for (int r = 40; r < 46; ++r)
        for (int b = 20; b < 26; ++b) values[size_t(r) * W + b] = 2000;
    SideLobeSuppressionNode node;
    node.EnableSLS(true);
    for (int i = 0; i < 5; ++i) {
        auto out = RunOne(node, ScanPacket(MakeScan(TestPing(W, H, 2), values)));
        ASSERT_TRUE(out);
        const SonarScan& s = *std::static_pointer_cast<SonarScanPacket>(out)->GetData();
        ASSERT_EQ(s.samples.size(), values.size() * 2);
        // Row 120 is at the arc's peak, where the input is 30 + 148 = 178, and beam 5 lies clear
        // of the target at beams 20 to 25.
        EXPECT_LT(ScanValues(s)[size_t(120) * W + 5], 50);
    }
    EXPECT_EQ(node.Suppressor().HistorySize(), 5u);
    SLSParameters p;
    p.memorized_frames = 2;
    node.SetSLSParameters(p);
    // The oldest lists go until it fits; then the current list comes on top.
    const size_t expected[] = {3, 3};
    // Five lists are cut to two and the current one makes three; the next run cuts three to two
    // and ends at three again.
    for (size_t e : expected) {
        RunOne(node, ScanPacket(MakeScan(TestPing(W, H, 2), values)));
        EXPECT_EQ(node.Suppressor().HistorySize(), e);
    }
    // Switched off, the node neither adds to the history nor clears it.
    node.EnableSLS(false);
    RunOne(node, ScanPacket(MakeScan(TestPing(W, H, 2), values)));
    EXPECT_EQ(node.Suppressor().HistorySize(), 3u);
}
