/*
 * Checks how packets of one ping are gathered and how the water column and snippets are then
 * fitted to the bathymetry. Synthetic packets with a shared ping number go into the buffer or the
 * node; once the demanded kinds are present, the ping is released and the result is read from a
 * sink. Sample values encode their beam and sample, so an expected number shows which source point
 * was read. The bathymetry is mostly sent last, so that it completes the ping.
 */
#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "nodes/AdaptWCNode.h"
#include "nodes/PingPacketBuffer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The returned function points back to this object, so the clock must outlive the buffer using it;
// the tests declare it first.
struct FakeClock {
    int64_t now = 1000;
    TickClock Get() {
        return [this] { return now; };
    }
};

// The slots are fixed: 0 bathymetry, 1 water column, 2 sidescan, 3 snippets. A 1 makes the ping
// wait for that kind, and a 0 lets it go without.
S7kSettings Demands(int bathy, int wc, int ss, int snip) {
    S7kSettings s;
    s.values[0] = bathy;
    s.values[1] = wc;
    s.values[2] = ss;
    s.values[3] = snip;
    return s;
}

// The head index sits from bit 4 upwards, so head 1 gives 0x10.
uint8_t HeadFlags(int head) { return uint8_t(head << 4); }

BATHY_PACKET Bathy(int ping, const std::vector<float>& angles, int head = 0) {
    auto b = std::make_shared<BathyPoints>();
    b->header.ping_number = ping;
    b->header.flags = HeadFlags(head);
    for (float a : angles) {
        BathyPoint p{};
        p.sample = 100;
        p.angle = a;
        p.quality = 3;
        b->AddPoint(p);
    }
    return std::make_shared<BathyPointsPacket>(b);
}

// beams evenly from -0.5 to 0.5 rad; sample (s, b) = 100 * b + s.
SCAN_PACKET Scan(int ping, int beams, int samples, float rate, int head = 0) {
    PingHeader h = TestPing(beams, samples, 2);
    h.ping_number = ping;
    h.flags = HeadFlags(head);
    h.sample_rate = rate;
    // Values are stored sample by sample, with all beams of one sample together: index = s × beams
    // + b. With 8 beams, sample 3 of beam 7 is at 31 and holds 703.
    std::vector<int> v(size_t(beams) * samples);
    for (int s = 0; s < samples; ++s)
        for (int b = 0; b < beams; ++b) v[size_t(s) * beams + b] = 100 * b + s;
    auto scan = MakeScan(h, v);
    // A single beam gets angle 0, since the even spacing would divide by zero.
    for (int b = 0; b < beams; ++b) scan->beam_angles[size_t(b)] = beams > 1 ? -0.5f + float(b) / (beams - 1) : 0.0f;
    return ScanPacket(scan);
}

// Uses the same formula as Scan, so detections at these angles match the beams exactly and the
// node sees nothing to adapt. It needs at least two beams.
std::vector<float> ScanAngles(int beams) {
    std::vector<float> a;
    for (int b = 0; b < beams; ++b) a.push_back(-0.5f + float(b) / (beams - 1));
    return a;
}

SIDESCAN_PACKET SideScanOf(int ping, int t0, int samples, float rate) {
    auto s = std::make_shared<SideScan>();
    std::memset(&s->header, 0, sizeof(s->header));
    s->header.ping = TestPing(2, samples, 2);
    s->header.ping.ping_number = ping;
    s->header.ping.t0 = t0;
    s->header.ping.sample_rate = rate;
    // Two channels of two-byte samples, so 60 samples take 240 bytes.
    s->samples.assign(size_t(2 * samples) * 2, 0);
    return std::make_shared<SideScanPacket>(s);
}

// Lets tests match outputs of different kinds by ping; other packet types give -1.
int PingOf(const std::shared_ptr<ZELKPacket>& p) {
    switch (p->GetType()) {
    case SonarScanType: return std::static_pointer_cast<SonarScanPacket>(p)->GetData()->GetPingNumber();
    case BathyPointsType: return std::static_pointer_cast<BathyPointsPacket>(p)->GetData()->GetPingNumber();
    case SideScanType: return std::static_pointer_cast<SideScanPacket>(p)->GetData()->header.ping.ping_number;
    case SnippetScanType: return std::static_pointer_cast<SnippetScanPacket>(p)->GetData()->GetPingNumber();
    default: return -1;
    }
}

}  // namespace

TEST(PingPacketBuffer, ReleasesInKeyOrder) {
    FakeClock clock;
    PingPacketBuffer buf(clock.Get());
    buf.SetRequirements(Demands(1, 1, 0, 0));
    // Keys order by ping number first, then head: ping 5 of head 1 comes before ping 6 of head 0.
    buf.StoreBathy(Bathy(6, {0.0f}));
    buf.StoreBathy(Bathy(5, {0.0f}, 1));
    buf.StoreScan(Scan(7, 4, 4, 7812.5f));
    // No ping is complete yet: 5 and 6 lack a scan and 7 lacks its bathymetry.
    EXPECT_FALSE(buf.PopReady().first);
    buf.StoreScan(Scan(7, 4, 4, 7812.5f));  // replaces the earlier one
    buf.StoreBathy(Bathy(7, {0.0f}));
    std::vector<std::pair<int, int>> order;
    // Completing ping 7 also releases the older, incomplete pings 5 and 6 ahead of it, so that the
    // output never goes back in time. The buffer ends empty, which shows that the repeated scan
    // left no second entry.
    for (auto p = buf.PopReady(); p.first; p = buf.PopReady())
        order.emplace_back(p.second.bathy->GetData()->GetPingNumber(), p.second.bathy->GetData()->GetHeadIndex());
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{5, 1}, {6, 0}, {7, 0}}));
    EXPECT_EQ(buf.Size(), 0u);
}

TEST(PingPacketBuffer, ReleasesOldestBeyondTenAndAgedEntries) {
    FakeClock clock;
    PingPacketBuffer buf(clock.Get());
    buf.SetRequirements(Demands(1, 1, 0, 0));
    // Ten incomplete pings may wait. The eleventh pushes out just the oldest, 100, and the next
    // call returns nothing because the count is back at ten.
    for (int i = 0; i < 10; ++i) buf.StoreBathy(Bathy(100 + i, {0.0f}));
    EXPECT_FALSE(buf.PopReady().first);
    buf.StoreBathy(Bathy(110, {0.0f}));
    auto p = buf.PopReady();
    ASSERT_TRUE(p.first);
    EXPECT_EQ(p.second.bathy->GetData()->GetPingNumber(), 100);
    EXPECT_FALSE(buf.PopReady().first);
    // Past 10 s the held pings are released as they are, not lost.
    clock.now += PingPacketBuffer::kMaxAgeTicks;
    EXPECT_FALSE(buf.PopReady().first);
    clock.now += 1;
    int released = 0;
    for (auto q = buf.PopReady(); q.first; q = buf.PopReady()) ++released;
    EXPECT_EQ(released, 10);
}

TEST(AdaptWC, WaterColumnAdaptationTable) {
    // The rates are 39062.5 Hz and 3906.25 Hz; in this table only the coarse one makes the node
    // resample.
    const float fine = 78125.0f / 2, coarse = 78125.0f / 20;
    const std::vector<float> same = ScanAngles(8);
    // The expected sample count follows the sidescan when there is one: 40 source samples are cut
    // to 20 or padded to 60. Without a sidescan the count stays at 40 unless the rate changes.
    struct Case {
        const char* what;
        std::vector<float> detections;
        float rate;
        int sidescanT0, sidescanSamples;  // no sidescan when samples is 0
        bool passes;
        int beams, samples, t0;
    } cases[] = {
        {"matching, fine, no sidescan", same, fine, 0, 0, true, 8, 40, 0},
        {"matching, sidescan cuts", same, fine, 0, 20, false, 8, 20, 0},
        {"matching, sidescan pads", same, fine, 0, 60, false, 8, 60, 0},
        {"two detections", {-0.5f, 0.5f}, fine, 0, 0, false, 2, 40, 0},
        {"coarse rate resampled", same, coarse, 0, 0, false, 8, 53, 0},
    };
    for (const Case& c : cases) {
        AdaptWCNode node;
        // Sidescan is demanded only in the cases that send one; otherwise the ping would wait for
        // a packet that never comes.
        node.SetRequirements(Demands(1, 1, c.sidescanSamples ? 1 : 0, 0));
        Sink sink;
        node.AddOutput(&sink);
        auto scan = Scan(1, 8, 40, c.rate);
        node.ProcessPacket(scan);
        if (c.sidescanSamples) node.ProcessPacket(SideScanOf(1, c.sidescanT0, c.sidescanSamples, c.rate));
        node.ProcessPacket(Bathy(1, c.detections));
        const auto out = sink.Packets();
        std::shared_ptr<SonarScanPacket> wc;
        for (const auto& p : out)
            if (p->GetType() == SonarScanType) wc = std::static_pointer_cast<SonarScanPacket>(p);
        ASSERT_TRUE(wc) << c.what;
        EXPECT_EQ(out.front()->GetType(), BathyPointsType) << c.what;
        // Compares packet pointers and not contents: a scan that needs no change must be forwarded
        // as the very same object, while an adapted one must be a new packet.
        EXPECT_EQ(wc.get() == scan.get(), c.passes) << c.what;
        const SonarScan& s = *wc->GetData();
        EXPECT_EQ(s.header.ping.beam_count, c.beams) << c.what;
        ASSERT_EQ(s.beam_angles.size(), size_t(c.beams)) << c.what;
        if (c.samples) {
            EXPECT_EQ(s.header.ping.sample_count, c.samples) << c.what;
        }
        // Two bytes per sample; the value checks below index by beam and sample and rely on this
        // size.
        ASSERT_EQ(s.samples.size(), size_t(s.header.ping.beam_count) * s.header.ping.sample_count * 2) << c.what;
        const auto v = ScanValues(s);
        const int B = s.header.ping.beam_count;
        // The detections at -0.5 and 0.5 rad select the outermost beams, so output beam 1 carries
        // the data of source beam 7: 100 × 7 + 3 = 703.
        if (std::string(c.what) == "two detections") {
            EXPECT_EQ(v[size_t(3) * B + 0], 3);        // beam 0, sample 3
            EXPECT_EQ(v[size_t(3) * B + 1], 703);      // beam 7, sample 3
        }
        if (std::string(c.what) == "matching, sidescan pads") {
            // The last source sample, 39, of beam 2 must survive, so padding starts right after it
            // and not earlier.
            EXPECT_EQ(v[size_t(39) * B + 2], 239);
            EXPECT_EQ(v[size_t(50) * B + 2], 0);       // beyond the source: zero
        }
        if (std::string(c.what) == "coarse rate resampled") {
            // New rate fsFull / 15: output sample i reads source sample 0.75 × i.
            EXPECT_EQ(s.header.ping.sample_rate, 78125.0f / 15);
            // 40 source samples at 0.75 per output sample give 53.3, cut to 53.
            EXPECT_EQ(s.header.ping.sample_count, 53);
            EXPECT_EQ(v[size_t(1) * B + 1], 101);  // 100 + 0.75
            // Output sample 4 falls exactly on source sample 3, so beam 1 gives 100 + 3; sample 1
            // falls between two source samples and comes out as 101.
            EXPECT_EQ(v[size_t(4) * B + 1], 103);
        }
    }
}

// The node's water-column buffer is reused from ping to ping: a ping that leaves points without a
// source shows them zero, not what the last ping wrote there.
TEST(AdaptWC, PointsWithoutSourceAreZeroAfterAFullyCoveredPing) {
    const float fine = 78125.0f / 2;
    AdaptWCNode node;
    node.SetRequirements(Demands(1, 1, 1, 0));
    Sink sink;
    node.AddOutput(&sink);
    // The sink is never cleared, so the loop overwrites `values` until the newest scan remains.
    // Two detections against eight beams keep the node from passing the scan through untouched.
    const auto adapted = [&](int ping, int sourceSamples) {
        node.ProcessPacket(Scan(ping, 8, sourceSamples, fine));
        node.ProcessPacket(SideScanOf(ping, 0, 60, fine));
        node.ProcessPacket(Bathy(ping, {-0.5f, 0.5f}));
        std::vector<int> values;
        for (const auto& p : sink.Packets())
            if (p->GetType() == SonarScanType) values = ScanValues(*std::static_pointer_cast<SonarScanPacket>(p)->GetData());
        return values;
    };
    // The first ping has a source for all 60 samples, so the node's buffer holds non-zero values
    // to its end: 2 beams × 60 samples = 120.
    const std::vector<int> full = adapted(1, 60);
    ASSERT_EQ(full.size(), 120u);
    EXPECT_EQ(full[size_t(59) * 2 + 1], 759);  // beam 7, sample 59
    const std::vector<int> padded = adapted(2, 40);
    ASSERT_EQ(padded.size(), 120u);
    EXPECT_EQ(padded[size_t(39) * 2 + 1], 739);
    // Index 80 is sample 40 of beam 0, the first point beyond the 40 source samples. Without
    // zeroing, values of ping 1 such as 759 would reappear here.
    for (size_t i = 40 * 2; i < padded.size(); ++i) EXPECT_EQ(padded[i], 0) << "point " << i;
}

// Pings of different output sizes (sidescan ranges and sources longer and shorter) in turn: each comes out as a fresh node makes it, whichever earlier buffer the node writes into.
TEST(AdaptWC, AlternatingSizesGiveWhatAFreshNodeGives) {
    const float fine = 78125.0f / 2;
    // Three detections against eight beams force an adapted scan each time. Filtering by ping
    // number yields an empty result when the node sends no scan, instead of an older one.
    const auto adapted = [fine](AdaptWCNode& node, Sink& sink, int ping, int sourceSamples, int sidescanSamples) {
        node.ProcessPacket(Scan(ping, 8, sourceSamples, fine));
        node.ProcessPacket(SideScanOf(ping, 0, sidescanSamples, fine));
        node.ProcessPacket(Bathy(ping, {-0.5f, -0.1f, 0.5f}));
        std::vector<int> values;
        for (const auto& p : sink.Packets())
            if (p->GetType() == SonarScanType && PingOf(p) == ping)
                values = ScanValues(*std::static_pointer_cast<SonarScanPacket>(p)->GetData());
        return values;
    };
    // The pairs mix padding (60 to 70), cutting (40 to 30) and equal lengths (60 to 60), and
    // change between larger and smaller outputs, so a reused buffer is sometimes too long and
    // sometimes too short.
    const struct {
        int source, sidescan;
    } pings[] = {{60, 70}, {40, 30}, {60, 70}, {40, 30}, {30, 70}, {60, 20}, {40, 30}, {30, 70},
                 {60, 60}, {60, 50}, {30, 65}, {30, 70}};
    AdaptWCNode node;
    node.SetRequirements(Demands(1, 1, 1, 0));
    Sink sink;
    node.AddOutput(&sink);
    int ping = 1;
    for (const auto& p : pings) {
        // A new node has no earlier buffer, so its output is the reference for the same ping.
        AdaptWCNode fresh;
        fresh.SetRequirements(Demands(1, 1, 1, 0));
        Sink freshSink;
        fresh.AddOutput(&freshSink);
        const std::vector<int> expected = adapted(fresh, freshSink, ping, p.source, p.sidescan);
        // Two empty results would compare equal, so the reference must hold data first.
        ASSERT_FALSE(expected.empty()) << "ping " << ping;
        EXPECT_EQ(adapted(node, sink, ping, p.source, p.sidescan), expected) << "ping " << ping;
        ++ping;
    }
}

TEST(AdaptWC, RefusesBadScansAndHandlesEqualEndAngles) {
    LogCapture log("AdaptWCNode");
    AdaptWCNode node;
    node.SetRequirements(Demands(1, 1, 0, 0));
    Sink sink;
    node.AddOutput(&sink);
    auto eight = Scan(1, 4, 4, 7812.5f);
    // Format 0 is taken as 8-bit and refused on arrival, so no ping entry is left waiting.
    eight->GetData()->header.ping.sample_format = 0;
    node.ProcessPacket(eight);
    EXPECT_TRUE(log.Has("AdaptWCNode::_ProcessScan : Invalid WC depth, 8bit"));
    EXPECT_EQ(node.BufferedPings(), 0u);

    auto short_ = Scan(2, 4, 4, 7812.5f);
    // The header promises 4 beams × 4 samples × 2 bytes = 32 bytes; reading by the header would
    // run past the 10 that are there.
    short_->GetData()->samples.resize(10);
    node.ProcessPacket(short_);
    node.ProcessPacket(Bathy(2, {0.1f, 0.2f}));
    EXPECT_TRUE(log.Has("does not match its header"));

    auto flat = Scan(3, 4, 4, 7812.5f);
    // With all beams at one angle the scan has no angular width to divide by. Both detections must
    // fall back to beam 0.
    for (float& a : flat->GetData()->beam_angles) a = 0.2f;
    node.ProcessPacket(flat);
    node.ProcessPacket(Bathy(3, {0.1f, 0.3f}));
    std::vector<int> wcValues;
    for (const auto& p : sink.Packets())
        if (p->GetType() == SonarScanType) wcValues = ScanValues(*std::static_pointer_cast<SonarScanPacket>(p)->GetData());
    // Two detections × 4 samples. Sample 1 starts at index 2 and reads 1 from beam 0; beam 3 would
    // give 301.
    ASSERT_EQ(wcValues.size(), 8u);
    EXPECT_EQ(wcValues[2], 1);  // sample 1, detection 0: beam 0
    EXPECT_EQ(wcValues[3], 1);
}

TEST(AdaptWC, WithoutBathymetryScanPassesAndSnippetsAreDropped) {
    AdaptWCNode node;
    node.SetRequirements(Demands(0, 1, 0, 1));
    Sink sink;
    node.AddOutput(&sink);
    auto snip = std::make_shared<SnippetScan>();
    std::memset(&snip->header, 0, sizeof(snip->header));
    snip->header.ping = TestPing(2, 3, 2);
    snip->header.ping.ping_number = 4;
    snip->samples.assign(12, 1);
    snip->beam_angles = {0.0f, 0.1f};
    // Sent first, so the scan completes the ping. Without bathymetry there are no detections to
    // fit the snippets to, so only the scan leaves the node, as the same object.
    node.ProcessPacket(std::make_shared<SnippetScanPacket>(snip));
    auto scan = Scan(4, 4, 4, 7812.5f);
    node.ProcessPacket(scan);
    ASSERT_EQ(sink.Packets().size(), 1u);
    EXPECT_EQ(sink.Packets()[0].get(), scan.get());
    EXPECT_EQ(PingOf(sink.Packets()[0]), 4);
}

TEST(AdaptWC, SnippetsTakeNearestBeam) {
    AdaptWCNode node;
    node.SetRequirements(Demands(1, 0, 0, 1));
    Sink sink;
    node.AddOutput(&sink);
    auto snip = std::make_shared<SnippetScan>();
    std::memset(&snip->header, 0, sizeof(snip->header));
    snip->header.ping = TestPing(4, 2, 2);
    snip->header.ping.ping_number = 9;
    snip->beam_angles = {0.0f, 0.1f, 0.2f, 0.3f};
    snip->window_start = {10, 11, 12, 13};
    snip->bottom_sample = {20, 21, 22, 23};
    // The first four values are sample 0 of the beams 0 to 3 and the next four are sample 1, so
    // the last digit names the source beam.
    const uint16_t vals[] = {0, 1, 2, 3, 100, 101, 102, 103};
    snip->samples.resize(16);
    std::memcpy(snip->samples.data(), vals, 16);
    node.ProcessPacket(std::make_shared<SnippetScanPacket>(snip));
    // below the first, a tie (to the upper), nearer the lower, beyond the last
    node.ProcessPacket(Bathy(9, {-1.0f, 0.15f, 0.21f, 2.0f}));
    std::shared_ptr<SnippetScan> out;
    for (const auto& p : sink.Packets())
        if (p->GetType() == SnippetScanType) out = std::static_pointer_cast<SnippetScanPacket>(p)->GetData();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->header.ping.beam_count, 4);
    // The source beams are 0, 2, 2 and 3. Beam 1 is dropped and beam 2 appears twice, and window
    // start, bottom sample and samples must all follow the same choice.
    EXPECT_EQ(out->window_start, (std::vector<uint16_t>{10, 12, 12, 13}));
    EXPECT_EQ(out->bottom_sample, (std::vector<uint16_t>{20, 22, 22, 23}));
    std::vector<uint16_t> s(8);
    std::memcpy(s.data(), out->samples.data(), 16);
    EXPECT_EQ(s, (std::vector<uint16_t>{0, 2, 2, 3, 100, 102, 102, 103}));
}
