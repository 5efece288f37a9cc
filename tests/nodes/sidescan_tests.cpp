// The sidescan node: lines, cut-off, row count, rendering pace, resets and packet forwarding.
#include "NodeTestSupport.h"
#include "support/LogCapture.h"

#include "model/SystemState.h"
#include "nodes/SideScanNode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// One tick is 100 ns, so 10000 ticks make a millisecond. The tests below write clock steps that
// way, as in `100 * 10000` for 100 ms.
constexpr int64_t kTick = 10000000;  // ticks per second
constexpr double kNow = 1.7e9;       // s since 1970

// A sidescan scan of `channels` × `n` 16-bit samples, sample-major, value = 100·channel + sample + 1.
std::shared_ptr<SideScan> MakeSideScan(int channels, int n, int first, double stamp, float pingRate = 10.0f,
                                       int sonarId = 5, int format = 2) {
    // Each value is at least 1, so a zero in a line or raw image can only be the gap between the
    // sides or padding. Channel 0 counts up from 1 and channel 1 from 101, which shows at a glance
    // whether a side was swapped or reversed.
    auto scan = std::make_shared<SideScan>();
    scan->header.ping = TestPing(channels, n, format);
    scan->header.ping.t0 = first;
    scan->header.ping.ping_rate = pingRate;
    scan->header.receive_time = stamp;
    scan->header.sonar_id_number = sonarId;
    // The buffer is counted in bytes and gets two per sample whatever `format` says. A caller that
    // passes a format of another sample size has to resize it afterwards.
    scan->samples.resize(size_t(channels) * size_t(n) * 2);
    for (int s = 0; s < n; ++s)
        for (int c = 0; c < channels; ++c) {
            const uint16_t v = uint16_t(100 * c + s + 1);
            std::memcpy(scan->samples.data() + 2 * (size_t(s) * size_t(channels) + size_t(c)), &v, 2);
        }
    return scan;
}

// Converts the 16-bit scan value by value, so both paths carry the same numbers and one expected
// line serves both. Whole numbers this small are exact in float.
std::shared_ptr<SideScan32f> MakeSideScan32f(int channels, int n, int first, double stamp, float pingRate = 10.0f,
                                             int sonarId = 5) {
    auto scan = MakeSideScan(channels, n, first, stamp, pingRate, sonarId);
    std::vector<float> f(size_t(channels) * size_t(n));
    for (size_t i = 0; i < f.size(); ++i) {
        uint16_t v;
        std::memcpy(&v, scan->samples.data() + 2 * i, 2);
        f[i] = float(v);
    }
    return std::make_shared<SideScan32f>(scan, std::move(f));
}

// The packet type picks the path: this one feeds the node's 16-bit accumulator, the next one the
// float accumulator. Each keeps its own lines.
SIDESCAN_PACKET Packet16(const std::shared_ptr<SideScan>& s) { return std::make_shared<SideScanPacket>(s); }
SIDESCAN32F_PACKET Packet32(const std::shared_ptr<SideScan32f>& s) { return std::make_shared<SideScan32fPacket>(s); }

// `set` runs on a newly made SystemState, so a field it leaves alone has its default value. Mask
// and values are given separately, which lets a test send a value without the bit that announces
// it.
STATE_PACKET State(uint64_t mask, const std::function<void(SystemState&)>& set) {
    auto state = std::make_shared<SystemState>();
    set(*state);
    return std::make_shared<SystemStatePacket>(state, mask);
}

// A clock that moves only when a test changes `now`. The function from clock() holds a pointer to
// this object, so the object must stay in place and outlive the node or accumulator using it; the
// tests declare it first for that reason.
struct Clocked {
    int64_t now = int64_t(kNow * kTick);
    TickClock clock() {
        return [this] { return now; };
    }
};

}  // namespace

TEST(SideScanNode, LineLayoutOnBothPaths) {
    struct Case {
        int channels, n, first;
        std::vector<int> line;
    };
    // A line is 2 × n + 2 × first samples long. With n = 4 and first = 2 that gives 4 port samples
    // from far to near, 4 zeros for the ranges before the first sample on both sides, then 4
    // starboard samples: 12 in all.
    const Case cases[] = {
        // Port reversed, 2 × first zeros, starboard.
        {2, 4, 2, {4, 3, 2, 1, 0, 0, 0, 0, 101, 102, 103, 104}},
        {2, 3, 0, {3, 2, 1, 101, 102, 103}},
        {2, 1, 1, {1, 0, 0, 101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        Clocked t;
        SideScanAccumulator<uint16_t> a16(t.clock());
        SideScanAccumulator<float> a32(t.clock());
        a16.SetLength(10.0);
        a32.SetLength(10.0);
        a16.AddLine(*MakeSideScan(c.channels, c.n, c.first, kNow));
        a32.AddLine(*MakeSideScan32f(c.channels, c.n, c.first, kNow));
        ASSERT_EQ(a16.LineCount(), 1u);
        ASSERT_EQ(a32.LineCount(), 1u);
        const auto l16 = a16.GetLines().front();
        const auto l32 = a32.GetLines().front();
        EXPECT_EQ(std::vector<int>(l16.samples.begin(), l16.samples.end()), c.line);
        EXPECT_EQ(std::vector<int>(l32.samples.begin(), l32.samples.end()), c.line);
        // 20 kHz, 1500 m/s: 0.0375 m and 50 µs per sample.
        EXPECT_NEAR(l16.first_range, 0.0375 * c.first, 1e-12);
        // Range and time end after the last sample, at first + n and not at first + n - 1. For the
        // first case that is 6 × 0.0375 = 0.225 m and 6 × 50 µs = 300 µs.
        EXPECT_NEAR(l16.max_range, 0.0375 * (c.first + c.n), 1e-12);
        EXPECT_NEAR(l16.last_time, 50e-6 * (c.first + c.n), 1e-12);
        EXPECT_EQ(l16.ping_rate, 10.0);
    }
}

TEST(SideScanNode, CutOffCountsBackFromTheNewestLine) {
    Clocked t;
    SideScanAccumulator<float> a(t.clock());
    a.SetLength(2.9);  // whole seconds: lines are held for 2 s
    // The newest stamp is 3.0 and 2 s are held, so the cut-off is 1.0. The line exactly on it
    // stays, while 0.0 and 0.5 go. These offsets are multiples of a half, exact in a double even
    // when added to kNow, so the stamps can be compared with ==.
    for (double s : {0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0}) a.AddLine(*MakeSideScan32f(2, 4, 0, kNow + s));
    std::vector<double> stamps;
    for (const auto& l : a.GetLines()) stamps.push_back(l.time_stamp - kNow);
    EXPECT_EQ(stamps, (std::vector<double>{3.0, 2.5, 2.0, 1.5, 1.0}));

    // The window ends at the line just added, whatever the stamps of the others.
    a.AddLine(*MakeSideScan32f(2, 4, 0, kNow + 0.2));
    // The cut-off moves back to 0.2 - 2 = -1.8, so nothing is dropped and the late line joins the
    // five others at the front.
    EXPECT_EQ(a.LineCount(), 6u);
    // The cut-off is now 2.0. The line at 0.2 lies between newer ones in arrival order and has to
    // go as well, so dropping from the oldest end until a line fits would not be enough.
    a.AddLine(*MakeSideScan32f(2, 4, 0, kNow + 4.0));
    stamps.clear();
    for (const auto& l : a.GetLines()) stamps.push_back(l.time_stamp - kNow);
    EXPECT_EQ(stamps, (std::vector<double>{4.0, 3.0, 2.5, 2.0}));
}

TEST(SideScanNode, RecordedTimeStampsADayOldGivePictures) {
    Clocked t;
    SideScanNode node(t.clock());
    Sink sink;
    node.AddOutput(&sink);
    node.SetSideScanLength(30.0);
    // The node's clock and the stamps are a day apart. Pace follows the clock and the cut-off
    // follows the stamps; measuring the stamps against the clock would drop every line of a
    // replayed recording.
    const double dayAgo = kNow - 86400.0;
    for (int i = 0; i < 20; ++i) {
        t.now += 100 * 10000;  // 100 ms per scan, beyond the 66 ms frame interval
        node.ProcessPacket(Packet32(MakeSideScan32f(2, 50, 10, dayAgo + 0.1 * i)));
    }
    ASSERT_EQ(sink.Packets().size(), 20u);
    EXPECT_EQ(node.Accumulator32f().LineCount(), 20u);
    auto last = std::static_pointer_cast<MassSideScan32fPacket>(sink.Packets().back());
    EXPECT_EQ(last->GetType(), MassSideScan32fType);
    EXPECT_EQ(last->width, 1600);
    EXPECT_EQ(last->height, 800);
    EXPECT_EQ(last->image->size(), 1600u * 800u);
    EXPECT_EQ(last->sonar_id_number, 5);
    EXPECT_NEAR(last->min_range, 0.375, 1e-9);
    EXPECT_NEAR(last->max_range, 0.0375 * 60, 1e-9);
    EXPECT_NEAR(last->start_time, 10 * 50e-6, 1e-12);
    EXPECT_NEAR(last->end_time, 60 * 50e-6, 1e-12);
    EXPECT_EQ(last->sound_velocity, 1500.0);
    // The vector is drawn into again at each render, so a packet kept from earlier shows the
    // latest picture. Clone() shares it too: a receiver that needs a lasting or private picture
    // must copy the samples.
    EXPECT_EQ(last->image, std::static_pointer_cast<MassSideScan32fPacket>(sink.Packets().front())->image)
        << "every packet shares the one picture vector";
    EXPECT_EQ(std::static_pointer_cast<MassSideScan32fPacket>(last->Clone())->image, last->image);
}

TEST(SideScanNode, ShortLengthsKeepNothing) {
    // Only whole seconds count, so 0.5 acts like 0. Not even the line just added is kept then,
    // although it lies on its own cut-off.
    for (double length : {0.0, 0.5, -3.0}) {
        SCOPED_TRACE(length);
        Clocked t;
        SideScanNode node(t.clock());
        Sink sink;
        node.AddOutput(&sink);
        node.SetSideScanLength(length);
        for (int i = 0; i < 3; ++i) {
            // A full second per scan rules out the frame interval as the reason for getting no
            // picture.
            t.now += kTick;
            node.ProcessPacket(Packet16(MakeSideScan(2, 4, 0, kNow + i)));
        }
        EXPECT_TRUE(sink.Packets().empty());
        EXPECT_EQ(node.Accumulator16u().LineCount(), 0u);
    }
}

TEST(SideScanNode, RowCountAndCentring) {
    struct Case {
        const char* what;
        std::vector<double> stamps;  // oldest first
        float pingRate;
        double length;
        uint32_t rows;
    };
    const Case cases[] = {
        {"one line: ping rate × length", {0.0}, 10.0f, 3.0, 30},
        {"one line without a ping rate: at least one row", {0.0}, 0.0f, 3.0, 1},
        {"one line, rate × length below 1", {0.0}, 0.1f, 3.0, 1},
        {"window filling: count / (span / length)", {0.0, 0.5, 1.0}, 10.0f, 10.0, 30},
        {"equal time stamps give the line count", {0.0, 0.0, 0.0}, 10.0f, 10.0, 3},
        {"full window gives the line count", {0.0, 1.0, 2.0}, 10.0f, 2.0, 3},
        {"bounded by twice the full window", {0.0, 0.000001}, 10.0f, 10.0, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clocked t;
        SideScanAccumulator<uint16_t> a(t.clock());
        a.SetLength(c.length);
        bool rendered = false;
        for (size_t i = 0; i < c.stamps.size(); ++i) {
            // Lines alternate between 4 and 6 samples per channel: the narrow ones are centred.
            const int n = i % 2 ? 6 : 4;
            // A line added on the very tick a picture falls due makes none. Holding the clock
            // until the last line therefore gives a single render, with all the lines in it.
            if (i + 1 == c.stamps.size()) t.now += kTick;
            rendered = a.AddLine(*MakeSideScan(2, n, 0, kNow + c.stamps[i], c.pingRate));
        }
        ASSERT_TRUE(rendered);
        EXPECT_EQ(a.RawRows(), c.rows);
        const auto raw = a.GetRawImage();
        const uint32_t W = a.RawWidth();
        ASSERT_EQ(raw.size(), size_t(W) * c.rows);
        const auto lines = a.GetLines();
        for (size_t row = 0; row < std::min<size_t>(lines.size(), c.rows); ++row) {
            const auto& l = lines[row].samples;
            // A line of 2 × 4 samples in an image 12 wide starts at (12 - 8) / 2 = 2, which keeps
            // the middle of all lines in one column.
            const size_t off = (W - l.size()) / 2;
            for (size_t x = 0; x < W; ++x) {
                const int expected = (x >= off && x < off + l.size()) ? l[x - off] : 0;
                ASSERT_EQ(raw[row * W + x], expected) << "row " << row << " column " << x;
            }
        }
        // Rows past the kept lines, the part of the window still to be filled, are zero.
        for (size_t i = lines.size() * W; i < raw.size(); ++i) ASSERT_EQ(raw[i], 0);
        EXPECT_EQ(a.GetPicture().width, 1600);
        EXPECT_EQ(a.GetPicture().height, 800);
    }
}

TEST(SideScanNode, RawImageHoldsNothingOfEarlierRenders) {
    // One accumulator through renders whose width and row count grow and shrink: each raw image
    // is exactly the kept lines, centred, and zeros.
    struct Step {
        int n;          // samples per channel of the new line
        double stamp;   // s after kNow
    };
    // The jumps in time empty the window. At 5.0 the four lines of 12 samples are gone and one
    // line of 4 is left, in 10 rows; the next steps widen the image and add rows again, which
    // would bring up anything left over.
    const Step steps[] = {{6, 0.0}, {6, 0.1}, {6, 0.2}, {6, 0.3}, {2, 5.0}, {3, 5.1}, {6, 9.0}, {1, 20.0},
                          {4, 20.05}, {4, 20.1}, {4, 20.15}, {1, 40.0}};
    Clocked t;
    SideScanAccumulator<uint16_t> a(t.clock());
    a.SetLength(1.0);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stamp);
        // A second per step makes every line render. A skipped render would leave the raw image a
        // step behind the lines it is compared with.
        t.now += kTick;
        ASSERT_TRUE(a.AddLine(*MakeSideScan(2, step.n, 0, kNow + step.stamp)));
        const auto raw = a.GetRawImage();
        const size_t W = a.RawWidth(), R = a.RawRows();
        ASSERT_EQ(raw.size(), W * R);
        const auto lines = a.GetLines();
        std::vector<uint16_t> expected(W * R, 0);
        for (size_t row = 0; row < std::min(lines.size(), R); ++row) {
            const auto& l = lines[row].samples;
            std::copy(l.begin(), l.end(), expected.begin() + std::ptrdiff_t(row * W + (W - l.size()) / 2));
        }
        ASSERT_EQ(raw, expected) << W << " x " << R << " from " << lines.size() << " lines";
    }
}

TEST(SideScanNode, PicturesEqualTheResizeOfEachRawImage) {
    // Renders that reuse rows filtered at an earlier render give what resizing the whole raw
    // image gives, bit for bit, on both sample types; widths above and below the picture's,
    // narrower lines, a window that drops lines, a width change.
    struct Step {
        int n;
        double stamp;
    };
    // Raw widths are twice n: 2000 and 2600 are reduced to 1600 columns, 6 and 10 are enlarged.
    // The 900 line sits centred among wider ones, 1300 changes the width while older lines remain,
    // and the jump to 9.0 drops them all.
    const Step steps[] = {{1000, 0.0}, {1000, 0.1}, {900, 0.2}, {1000, 0.3}, {1000, 0.4}, {1000, 0.5},
                          {1000, 0.6}, {1000, 0.7}, {1000, 0.8}, {1000, 0.9}, {1300, 1.0}, {1000, 1.1},
                          {3, 9.0},    {5, 9.1},    {5, 9.2},    {1000, 9.3}, {1000, 9.4}};
    Clocked t;
    SideScanAccumulator<uint16_t> a16(t.clock());
    SideScanAccumulator<float> a32(t.clock());
    a16.SetLength(1.0);
    a32.SetLength(1.0);
    IppWorkspace reference;
    std::vector<uint16_t> expected16(1600 * 800);
    std::vector<float> expected32(1600 * 800);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.stamp);
        t.now += kTick;
        ASSERT_TRUE(a16.AddLine(*MakeSideScan(2, step.n, 0, kNow + step.stamp)));
        ASSERT_TRUE(a32.AddLine(*MakeSideScan32f(2, step.n, 0, kNow + step.stamp)));
        const auto raw16 = a16.GetRawImage();
        const auto raw32 = a32.GetRawImage();
        ASSERT_TRUE(reference.ResizeUShort(raw16.data(), int(a16.RawWidth()), int(a16.RawRows()), expected16.data(),
                                           1600, 800));
        ASSERT_TRUE(reference.ResizeFloat(raw32.data(), int(a32.RawWidth()), int(a32.RawRows()), expected32.data(),
                                          1600, 800));
        ASSERT_TRUE(*a16.GetPicture().image == expected16) << a16.RawWidth() << " x " << a16.RawRows();
        // Comparing bytes also tells -0.0 from 0.0, which == on floats takes as equal.
        ASSERT_EQ(std::memcmp(a32.GetPicture().image->data(), expected32.data(), expected32.size() * sizeof(float)), 0)
            << a32.RawWidth() << " x " << a32.RawRows();
    }
}

TEST(SideScanNode, FrameIntervalPacesPictures) {
    Clocked t;
    SideScanNode node(t.clock());
    Sink sink;
    node.AddOutput(&sink);
    node.SetSideScanLength(30.0);
    auto& a = node.Accumulator32f();
    EXPECT_EQ(a.GetFrameInterval(), 66);

    struct Fps {
        double fps;
        int32_t interval;
    };
    // The interval is 1000 / fps cut to whole milliseconds: 15 gives 66. Zero, negative and NaN
    // rates get the interval of 3 pictures a second. 15 comes last because the pacing check
    // further down counts on 66 ms.
    const Fps rates[] = {{5.0, 200}, {3.0, 333}, {0.0, 333}, {-2.0, 333}, {std::nan(""), 333}, {15.0, 66}};
    for (const Fps& r : rates) {
        node.ProcessPacket(State(~uint64_t(0), [&](SystemState& s) {
            s.SetSideScanFps(r.fps);
            // The mask has every bit set, the data flow bit among them, and a stopped flow would
            // reset the accumulators.
            s.SetPlaying(true);
        }));
        EXPECT_EQ(a.GetFrameInterval(), r.interval) << r.fps;
        EXPECT_EQ(node.Accumulator16u().GetFrameInterval(), r.interval) << r.fps;
    }
    // A mask without the fps bit leaves the interval.
    node.ProcessPacket(State(0x0000000000080000ull, [](SystemState& s) { s.SetSideScanFps(1.0); }));
    EXPECT_EQ(a.GetFrameInterval(), 66);

    // Scans every 20 ms: all become lines, a picture only once the 66 ms have passed.
    std::vector<int> pictured;
    // The next due time counts from the render, not from the previous due time. Scan 0 renders at
    // 20 ms, so the next picture is due at 86 ms: scan 3 at 80 ms is too early and scan 4 at 100
    // ms renders. The same steps lead on to scan 8.
    for (int i = 0; i < 10; ++i) {
        t.now += 20 * 10000;
        const size_t before = sink.Packets().size();
        node.ProcessPacket(Packet32(MakeSideScan32f(2, 8, 0, kNow + 0.02 * i)));
        if (sink.Packets().size() > before) pictured.push_back(i);
    }
    EXPECT_EQ(a.LineCount(), 10u);
    // Construction time is the first due time: the first scan renders; then every fourth.
    EXPECT_EQ(pictured, (std::vector<int>{0, 4, 8}));
}

TEST(SideScanNode, DisplayAndDataFlowChangesReset) {
    struct Case {
        const char* what;
        uint64_t mask;
        std::function<void(SystemState&)> set;
        bool resets;
    };
    // A reset needs both the mask bit and a value that calls for it. For the display flag that is
    // a change from the value held before; for the data flow it is stopping, not starting.
    const Case cases[] = {
        {"display_sidescan turned on", 0x0000080000000000ull, [](SystemState& s) { s.SetDisplaySideScan(true); }, true},
        {"display_sidescan unchanged", 0x0000080000000000ull, [](SystemState& s) { s.SetDisplaySideScan(false); }, false},
        {"data flow stopped", 0x4ull, [](SystemState& s) { s.SetPlaying(false); }, true},
        {"data flow started", 0x4ull, [](SystemState& s) { s.SetPlaying(true); }, false},
        {"stopped flow without its bit", 0x8ull, [](SystemState& s) { s.SetPlaying(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clocked t;
        SideScanNode node(t.clock());
        Sink sink;
        node.AddOutput(&sink);
        node.SetSideScanLength(30.0);
        t.now += 1;
        node.ProcessPacket(Packet16(MakeSideScan(2, 4, 0, kNow)));
        ASSERT_EQ(sink.Packets().size(), 1u);
        t.now += 1;  // well inside the frame interval
        node.ProcessPacket(State(c.mask, c.set));
        EXPECT_EQ(node.Accumulator16u().LineCount(), c.resets ? 0u : 1u);
        // The scans went to the 16-bit accumulator, yet the due time is read from the float one: a
        // reset reaches both. Without a reset the due time cannot equal `now`, which has moved on
        // since construction.
        EXPECT_EQ(node.Accumulator32f().GetNextPictureTime() == t.now, c.resets);
        t.now += 1;
        node.ProcessPacket(Packet16(MakeSideScan(2, 4, 0, kNow + 0.01)));
        EXPECT_EQ(sink.Packets().size(), c.resets ? 2u : 1u) << "a reset allows a picture with the next scan";
    }
}

TEST(SideScanNode, ClearKeepsPaceAndPicture) {
    Clocked t;
    SideScanNode node(t.clock());
    Sink sink;
    node.AddOutput(&sink);
    node.SetSideScanLength(30.0);
    t.now += 1;
    node.ProcessPacket(Packet32(MakeSideScan32f(2, 4, 0, kNow)));
    const int64_t next = node.Accumulator32f().GetNextPictureTime();
    // Unlike the resets above, clearing drops the lines but leaves the due time and the last
    // picture as they were.
    node.ClearSideScan();
    EXPECT_EQ(node.Accumulator32f().LineCount(), 0u);
    EXPECT_EQ(node.Accumulator32f().GetNextPictureTime(), next);
    EXPECT_TRUE(node.Accumulator32f().GetPicture().image);
    t.now += 1;
    node.ProcessPacket(Packet32(MakeSideScan32f(2, 4, 0, kNow + 0.001)));
    EXPECT_EQ(sink.Packets().size(), 1u) << "the next picture still waits for the frame interval";
}

TEST(SideScanNode, UnusableScansAreIgnoredWithOneWarning) {
    LogCapture log("SideScanAccumulator");
    Clocked t;
    SideScanNode node(t.clock());
    Sink sink;
    node.AddOutput(&sink);
    node.SetSideScanLength(30.0);

    // Each scan has one fault. This one has a buffer of the right size for its format, so only the
    // sample size is wrong; the next holds 10 of the 16 bytes it needs, the third starts at sample
    // -1, and the float scan has 7 of 8 values.
    auto iq = MakeSideScan(2, 4, 0, kNow, 10.0f, 5, 35);  // format 35: 4-byte I/Q pairs stored
    iq->samples.resize(size_t(2 * 4 * iq->StoredBytesPerSample()));
    auto shortBuffer = MakeSideScan(2, 4, 0, kNow);
    shortBuffer->samples.resize(10);
    auto negative = MakeSideScan(2, 4, -1, kNow);
    auto shortFloat = MakeSideScan32f(2, 4, 0, kNow);
    shortFloat->samples.resize(7);
    for (int i = 0; i < 3; ++i) {
        t.now += kTick;
        // This scan comes first because only the first of a run is reported, and the check for
        // "2-byte samples" below looks for its reason.
        node.ProcessPacket(Packet16(iq));
        node.ProcessPacket(Packet16(shortBuffer));
        node.ProcessPacket(Packet16(negative));
    }
    t.now += kTick;
    node.ProcessPacket(Packet32(shortFloat));
    EXPECT_TRUE(sink.Packets().empty());
    EXPECT_EQ(node.Accumulator16u().LineCount(), 0u);
    EXPECT_EQ(log.Count("sidescan scan ignored"), 2u) << "one per path for the run of unusable scans";
    EXPECT_TRUE(log.Has("2-byte samples"));

    // A good scan ends the run; the next bad one is reported again.
    t.now += kTick;
    node.ProcessPacket(Packet16(MakeSideScan(2, 4, 0, kNow)));
    EXPECT_EQ(sink.Packets().size(), 1u);
    node.ProcessPacket(Packet16(shortBuffer));
    EXPECT_EQ(log.Count("sidescan scan ignored"), 3u);
}

TEST(SideScanNode, ForwardsOnlyOtherPacketTypes) {
    Clocked t;
    SideScanNode node(t.clock());
    Sink sink;
    node.AddOutput(&sink);
    node.SetSideScanLength(30.0);
    node.ProcessPacket(State(~uint64_t(0), [](SystemState&) {}));
    node.ProcessPacket(std::make_shared<SonarSetupPacket>(nullptr, ~uint64_t(0)));
    node.ProcessPacket(std::make_shared<BathyPointsPacket>(std::make_shared<BathyPoints>()));
    node.ProcessPacket(ScanPacket(MakeScan(TestPing(2, 2), {1, 2, 3, 4})));
    node.ProcessPacket(Packet16(MakeSideScan(2, 4, 0, kNow)));  // a line, no picture yet (same tick)
    // System state, sonar setup and the sidescan scan itself end at this node. The other packets
    // pass through in the order they came.
    EXPECT_EQ(sink.Types(), (std::vector<int>{BathyPointsType, SonarScanType}));
}
