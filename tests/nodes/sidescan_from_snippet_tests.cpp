/*
 * Checks how SideScanFromSnippetNode turns one ping's snippet windows and bathymetry detections
 * into a two-channel sidescan line. Ping builds the two records with the same ping number, a test
 * feeds them to the node one after the other, and Line fetches the resulting sidescan record from
 * the sink. Small pings are compared with hand-written pairs, large generated ones with
 * ReferenceLine, a plain beam-by-beam model of the same rules. The generated pings come from fixed
 * seeds, so a failure repeats with the same data.
 */
#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "model/SystemState.h"
#include "nodes/SideScanFromSnippetNode.h"

#include <gtest/gtest.h>

namespace {

// One beam of a test ping: window holds its magnitudes, the first of them at sample start, and
// detection is the sample of its bottom point. A negative angle puts the beam on port, and quality
// 0 marks a beam that is dropped when the record counts match.
struct Beam {
    float angle;
    uint16_t start;
    uint32_t detection;
    uint8_t quality;
    std::vector<uint16_t> window;
};

// One ping: snippets of the given beams (all windows of one length) and their detections.
std::pair<SNIPPET_PACKET, BATHY_PACKET> Ping(const std::vector<Beam>& beams, int format = 2, bool matched = true) {
    // beams must not be empty, and each window must be at least as long as the first, whose length
    // sets the record's.
    const int N = int(beams.size()), S = int(beams.front().window.size());
    auto s = std::make_shared<SnippetScan>();
    std::memset(&s->header, 0, sizeof(s->header));
    s->header.ping = TestPing(N, S, format);
    s->header.ping.ping_number = 3;
    s->header.receive_time = 1234.5;
    // Two bytes are stored per sample whatever the format; the format only changes what the header
    // says.
    s->samples.resize(size_t(N) * S * 2);
    auto* v = reinterpret_cast<uint16_t*>(s->samples.data());
    auto b = std::make_shared<BathyPoints>();
    b->header.ping_number = 3;
    for (int j = 0; j < N; ++j) {
        s->beam_angles.push_back(beams[j].angle);
        s->window_start.push_back(beams[j].start);
        s->bottom_sample.push_back(uint16_t(beams[j].detection));
        // Samples are interleaved by beam: the first value of every beam, then the second of every
        // beam, so value i of beam j sits at i * N + j.
        for (int i = 0; i < S; ++i) v[size_t(i) * N + j] = beams[j].window[size_t(i)];
        BathyPoint p{};
        p.sample = beams[j].detection;
        p.angle = beams[j].angle;
        p.quality = beams[j].quality;
        // An unmatched ping leaves out the first beam's detection, so the bathymetry has N - 1
        // points for N beams and can't be paired with them one to one.
        if (matched || j > 0) b->AddPoint(p);
    }
    return {std::make_shared<SnippetScanPacket>(s), std::make_shared<BathyPointsPacket>(b)};
}

std::shared_ptr<SideScan> Line(Sink& sink) {
    for (const auto& p : sink.Packets())
        if (p->GetType() == SideScanType) return std::static_pointer_cast<SideScanPacket>(p)->GetData();
    return nullptr;
}

std::vector<std::pair<int, int>> Pairs(const SideScan& s) {
    std::vector<std::pair<int, int>> out;
    const auto* v = reinterpret_cast<const uint16_t*>(s.samples.data());
    for (size_t i = 0; i + 1 < s.samples.size() / 2; i += 2) out.emplace_back(v[i], v[i + 1]);
    return out;
}

}  // namespace

TEST(SideScanFromSnippet, BuildsLineTable) {
    using P = std::vector<std::pair<int, int>>;
    // The first case traced: windows start at 10, 11, 10 and 12 and are 2 long, so the line covers
    // samples 10 to 13, four pairs. On port, sample 11 gets 2 from the first beam and 5 from the
    // second and keeps 5; sample 13 has no port window and stays 0.
    struct Case {
        const char* what;
        std::vector<Beam> beams;
        bool matched;
        // A window is near if its detection lies within 10 window lengths of its start. With start
        // 11 and length 2 that ends at 31, so detection 500 is far; the line then ends with the
        // window at 10, and of {7, 8} only the 7 at sample 11 fits.
        P expected;  // empty: no line
    } cases[] = {
        {"port and starboard, overlap keeps the larger",
         {{-0.2f, 10, 11, 3, {1, 2}}, {-0.1f, 11, 12, 3, {5, 1}}, {0.1f, 10, 11, 3, {7, 8}}, {0.2f, 12, 12, 3, {9, 9}}},
         true, P{{1, 7}, {5, 8}, {1, 9}, {0, 9}}},
        {"quality 0 drops its beam when counts match",
         {{-0.2f, 10, 11, 0, {1, 2}}, {0.1f, 10, 11, 3, {7, 8}}}, true, P{{0, 7}, {0, 8}}},
        {"far window does not extend the line",
         {{-0.2f, 10, 11, 3, {1, 2}}, {0.1f, 11, 500, 3, {7, 8}}}, true, P{{1, 0}, {2, 7}}},
        {"counts differ: quality and distance not looked at",
         {{-0.2f, 10, 11, 0, {1, 2}}, {0.1f, 11, 500, 3, {7, 8}}}, false, P{{1, 0}, {2, 7}, {0, 8}}},
        {"no window near its detection: no line", {{-0.2f, 10, 900, 3, {1, 2}}, {0.1f, 11, 500, 3, {7, 8}}}, true, P{}},
    };
    for (const Case& c : cases) {
        SideScanFromSnippetNode node(true);
        Sink sink;
        node.AddOutput(&sink);
        auto ping = Ping(c.beams, 2, c.matched);
        node.ProcessPacket(ping.second);
        node.ProcessPacket(ping.first);
        auto line = Line(sink);
        if (c.expected.empty()) {
            EXPECT_FALSE(line) << c.what;
            continue;
        }
        ASSERT_TRUE(line) << c.what;
        EXPECT_EQ(Pairs(*line), c.expected) << c.what;
        EXPECT_EQ(line->header.ping.beam_count, 2) << c.what;
        EXPECT_EQ(line->header.ping.sample_count, int(c.expected.size())) << c.what;
        // The line starts at the smallest window start, which is 10 in each case that gives a
        // line.
        EXPECT_EQ(line->header.ping.t0, 10) << c.what;
        EXPECT_EQ(line->header.receive_time, 1234.5) << c.what;
        // The line leaves before the packet that completed the ping, and both records pass.
        const auto types = sink.Types();
        EXPECT_EQ(types, (std::vector<int>{BathyPointsType, SideScanType, SnippetScanType})) << c.what;
    }
}

TEST(SideScanFromSnippet, InactiveWidthsAndStreams) {
    const std::vector<Beam> beams = {{-0.2f, 10, 11, 3, {1, 2}}, {0.1f, 10, 11, 3, {7, 8}}};
    {
        SideScanFromSnippetNode node(false);
        Sink sink;
        node.AddOutput(&sink);
        auto ping = Ping(beams);
        node.ProcessPacket(ping.second);
        node.ProcessPacket(ping.first);
        EXPECT_FALSE(Line(sink));
        EXPECT_EQ(sink.Packets().size(), 2u);
        // Both streams wanted: active.
        auto state = std::make_shared<SystemState>();
        state->SetSideScanStreaming(true);
        state->SetSnippetStreaming(true);
        node.ProcessPacket(std::make_shared<SystemStatePacket>(state, 0x2000000));
        EXPECT_TRUE(node.IsActive());
        auto again = Ping(beams);
        // The snippets come first this time, so it is the bathymetry that completes the ping.
        node.ProcessPacket(again.first);
        node.ProcessPacket(again.second);
        EXPECT_TRUE(Line(sink));
    }
    {
        SideScanFromSnippetNode node(true);
        Sink sink;
        node.AddOutput(&sink);
        auto ping = Ping(beams, 0);  // 1-byte samples
        node.ProcessPacket(ping.second);
        node.ProcessPacket(ping.first);
        EXPECT_FALSE(Line(sink));
    }
    {
        // Format 35 holds 2-byte magnitudes: a line, named as 16-bit samples.
        SideScanFromSnippetNode node(true);
        Sink sink;
        node.AddOutput(&sink);
        auto ping = Ping(beams, 35);
        node.ProcessPacket(ping.second);
        node.ProcessPacket(ping.first);
        auto line = Line(sink);
        ASSERT_TRUE(line);
        EXPECT_EQ(line->StoredBytesPerSample(), 2);
        EXPECT_EQ(line->samples.size(), size_t(line->header.ping.sample_count) * 2 * 2);
    }
}

TEST(SideScanFromSnippet, UnsortedBeamsWarn) {
    LogCapture log("SideScanFromSnippetNode");
    SideScanFromSnippetNode node(true);
    Sink sink;
    node.AddOutput(&sink);
    auto ping = Ping({{0.1f, 10, 11, 3, {1, 2}}, {-0.2f, 10, 11, 3, {7, 8}}});
    node.ProcessPacket(ping.second);
    node.ProcessPacket(ping.first);
    // Wrong beam order only brings the warning; the line is still made.
    EXPECT_TRUE(Line(sink));
    EXPECT_EQ(log.Count("Snippets Beams are not sorted as is assume"), 1u);
}

namespace {
// The line as laying each beam's window onto it one beam after the other gives.
std::vector<uint16_t> ReferenceLine(const std::vector<Beam>& beams, bool matched, float split) {
    const int64_t window = int64_t(beams.front().window.size());
    int64_t minStart = beams.front().start, maxStart = -1;
    // The start is taken over all beams, even dropped or far ones, so no position computed below
    // can be negative.
    for (const Beam& b : beams) minStart = std::min<int64_t>(minStart, b.start);
    // With matching counts only near windows set the end. Quality isn't looked at here, so a near
    // beam of quality 0 can still lengthen the line though its samples are left out.
    for (const Beam& b : beams)
        if (!matched || (int64_t(b.detection) >= b.start - 10 * window && int64_t(b.detection) <= b.start + 10 * window))
            maxStart = std::max<int64_t>(maxStart, b.start);
    if (maxStart < 0) return {};
    const size_t L = size_t(maxStart + window - minStart);
    std::vector<uint16_t> pairs(2 * L, 0);
    for (const Beam& b : beams) {
        if (matched && b.quality == 0) continue;
        const size_t side = b.angle < split ? 0 : 1;
        for (int64_t i = 0; i < window; ++i) {
            const int64_t p = int64_t(b.start) + i - minStart;
            // A far window may begin inside the line and run past its end; the excess is cut.
            if (p >= int64_t(L)) continue;
            uint16_t& v = pairs[size_t(p) * 2 + side];
            v = std::max(v, b.window[size_t(i)]);
        }
    }
    return pairs;
}
}  // namespace

TEST(SideScanFromSnippet, LineIsTheLargestOfEveryWindowOverManyBeams) {
    // Beam counts around and over the blocks the node reads together, windows that overlap,
    // some that reach past the line's end (far from their detection), beams of quality 0, and
    // pings of different sizes one after the other on one node.
    SideScanFromSnippetNode node(true);
    uint32_t seed = 12345;
    // A linear congruential generator that relies on unsigned wrap-around. The low 8 bits are
    // dropped because they repeat with short periods, which would show in the small remainders
    // taken below.
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const int count : {100, 31, 64, 7, 33}) {
        std::vector<Beam> beams;
        for (int j = 0; j < count; ++j) {
            Beam b;
            // Angles rise with j, so the beams are sorted. With 100 beams, beam 50 lands exactly
            // on 0, the split itself, and belongs to starboard.
            b.angle = -1.0f + 2.0f * float(j) / float(count);
            b.start = uint16_t(200 + next() % 60);
            const bool far = next() % 9 == 0;
            // Starts are at most 259 and the near range reaches 400 further, to 659, so 5000 is
            // far and start + 10 is near.
            b.detection = far ? 5000 : b.start + 10;
            b.quality = next() % 7 == 0 ? 0 : 3;
            for (int i = 0; i < 40; ++i) b.window.push_back(uint16_t(next()));
            beams.push_back(b);
        }
        for (const bool matched : {true, false}) {
            Sink sink;
            node.AddOutput(&sink);
            auto ping = Ping(beams, 2, matched);
            node.ProcessPacket(ping.second);
            node.ProcessPacket(ping.first);
            node.RemoveOutput(&sink);
            const std::vector<uint16_t> expected = ReferenceLine(beams, matched, 0.0f);
            const auto line = Line(sink);
            ASSERT_TRUE(line) << count << " beams";
            ASSERT_EQ(line->samples.size(), expected.size() * 2) << count << " beams";
            EXPECT_EQ(std::memcmp(line->samples.data(), expected.data(), line->samples.size()), 0)
                << count << " beams, matched " << matched;
        }
    }
}

TEST(SideScanFromSnippet, AWaitingRecordIsKeptAsItCameWhateverIsDoneToItLater) {
    // The record that comes first waits for the other; nodes after this one change both in place
    // as they pass (as the beam pattern correction does). The line is that of the records as
    // they came, whichever waited.
    const std::vector<Beam> beams = {{-0.2f, 10, 11, 3, {1, 2}}, {-0.1f, 11, 12, 3, {5, 1}}, {0.1f, 10, 11, 3, {7, 8}}};
    // This works out to the pairs {1, 7}, {5, 8}, {1, 0}: the line spans samples 10 to 12.
    const std::vector<uint16_t> expected = ReferenceLine(beams, true, 0.0f);
    for (const bool bathyFirst : {true, false}) {
        SideScanFromSnippetNode node(true);
        Sink sink;
        // Plays the later nodes by overwriting each record as it arrives. If the node merely
        // shared the waiting record, the line would be made from samples of 0x7777, or from beams
        // that all have quality 0 and so leave only zeros.
        sink.onPacket = [](const std::shared_ptr<ZELKPacket>& p) {
            if (p->GetType() == SnippetScanType) {
                auto& s = *std::static_pointer_cast<SnippetScanPacket>(p)->GetData();
                std::fill(s.samples.begin(), s.samples.end(), uint8_t(0x77));
            } else if (p->GetType() == BathyPointsType) {
                for (BathyPoint& b : std::static_pointer_cast<BathyPointsPacket>(p)->GetData()->points[0]) b.quality = 0;
            }
        };
        node.AddOutput(&sink);
        // Built anew for each order, since the sink spoils the records.
        auto ping = Ping(beams);
        if (bathyFirst) {
            node.ProcessPacket(ping.second);
            node.ProcessPacket(ping.first);
        } else {
            node.ProcessPacket(ping.first);
            node.ProcessPacket(ping.second);
        }
        const auto line = Line(sink);
        ASSERT_TRUE(line) << "bathymetry first " << bathyFirst;
        ASSERT_EQ(line->samples.size(), expected.size() * 2) << "bathymetry first " << bathyFirst;
        EXPECT_EQ(std::memcmp(line->samples.data(), expected.data(), line->samples.size()), 0)
            << "bathymetry first " << bathyFirst;
    }
}

TEST(SideScanFromSnippet, LineIsTheLargestOfEveryWindowForEveryWindowLength) {
    // Window lengths around the 8 rows and beam counts around the 8 beams the node may take
    // together, windows that end at the line's end on either side, cut ones and overlapping ones.
    uint32_t seed = 777;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const int window : {1, 7, 8, 9, 16, 23, 64}) {
        for (const int count : {1, 7, 8, 9, 17, 100}) {
            std::vector<Beam> beams;
            for (int j = 0; j < count; ++j) {
                Beam b;
                b.angle = -1.0f + 2.0f * float(j) / float(count);
                b.start = uint16_t(300 + next() % 24);
                // The longest window, 64, reaches 640 past a start of at most 323, so 9000 is far
                // for every length; start + 3 is near even for length 1, whose range is 10.
                b.detection = next() % 9 == 0 ? 9000 : b.start + 3;
                b.quality = next() % 7 == 0 ? 0 : 3;
                for (int i = 0; i < window; ++i) b.window.push_back(uint16_t(next()));
                beams.push_back(b);
            }
            for (const bool matched : {true, false}) {
                SideScanFromSnippetNode node(true);
                Sink sink;
                node.AddOutput(&sink);
                auto ping = Ping(beams, 2, matched);
                node.ProcessPacket(ping.second);
                node.ProcessPacket(ping.first);
                const std::vector<uint16_t> expected = ReferenceLine(beams, matched, 0.0f);
                const auto line = Line(sink);
                const std::string what = std::to_string(count) + " beams of " + std::to_string(window) +
                                         " samples, matched " + std::to_string(matched);
                // With matching counts and no near window there is no line; a ping of one far beam
                // is enough for that.
                if (expected.empty()) {
                    EXPECT_FALSE(line) << what;
                    continue;
                }
                ASSERT_TRUE(line) << what;
                ASSERT_EQ(line->samples.size(), expected.size() * 2) << what;
                EXPECT_EQ(std::memcmp(line->samples.data(), expected.data(), line->samples.size()), 0) << what;
            }
        }
    }
}
