/*
 * Checks the values that sonar records derive from their headers, and the pool that takes back
 * their sample buffers. Each test sets header fields by hand and compares byte counts, ranges,
 * times or keys with numbers worked out from those fields. Ranges are two-way: samples over the
 * sample rate, times the sound velocity, halved, with 1500 m/s standing in for a NaN velocity in
 * the scans and a zero one in the bathymetry. Several tests keep changing one record, so later
 * expectations depend on fields set earlier and the steps can't be reordered freely.
 */
#include "model/BathyPoints.h"
#include "model/SampleBufferPool.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(SonarScanRecord, DefaultsAndSizes) {
    SonarScan s;
    EXPECT_EQ(s.beam_range, SonarScan::Range(-1, -1));
    EXPECT_EQ(s.sample_range, SonarScan::Range(-1, -1));
    EXPECT_TRUE(s.samples.empty());
    EXPECT_EQ(s.angle_offset, 0.0);

    struct Case { int format; int bytes; };
    // Format 99 stands for an unlisted code, which counts as 1 byte.
    for (Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{21, 4}, Case{35, 4},
                   Case{6, 8}, Case{23, 8}, Case{8, 1}, Case{99, 1}}) {
        s.header.ping.sample_format = c.format;
        EXPECT_EQ(s.BytesPerSample(), c.bytes) << c.format;
    }
    // 4 beams * 10 samples * 2 bytes = 80. A negative count must give 0, as the unsigned size
    // would otherwise come out huge.
    s.header.ping.sample_format = 2;
    s.header.ping.beam_count = 4;
    s.header.ping.sample_count = 10;
    EXPECT_EQ(s.SampleBufferBytes(), 80u);
    s.header.ping.beam_count = -4;
    EXPECT_EQ(s.SampleBufferBytes(), 0u);

    s.SetBitDepth(12);
    EXPECT_EQ(s.header.ping.sample_format, 2);
    s.SetBitDepth(8);
    EXPECT_EQ(s.header.ping.sample_format, 0);
}

TEST(SonarScanRecord, StoredBytesPerSample) {
    // Format 35 counts 4 bytes per sample; water-column and snippet records hold it as 2-byte
    // magnitudes, sidescan records as the 4-byte I/Q pairs. Other formats are held as counted.
    SonarScan scan;
    SnippetScan snippet;
    SideScan side;
    for (int format : {0, 2, 3, 4, 6, 35, 99}) {
        scan.header.ping.sample_format = snippet.header.ping.sample_format = side.header.ping.sample_format = format;
        const int held = format == 35 ? 2 : scan.BytesPerSample();
        EXPECT_EQ(scan.StoredBytesPerSample(), held) << format;
        EXPECT_EQ(snippet.StoredBytesPerSample(), held) << format;
        EXPECT_EQ(side.StoredBytesPerSample(), side.BytesPerSample()) << format;
    }
    SonarScanHeader h{};
    h.ping.sample_format = 35;
    // The buffer is sized by stored bytes, so 3 * 5 samples take 30 bytes here and not the 60 that
    // 4 counted bytes would give.
    scan.SetHeaderAndResize(h, 3, 5);
    EXPECT_EQ(scan.SampleBufferBytes(), 30u);
    EXPECT_EQ(scan.samples.size(), 30u);
}

TEST(SonarScanRecord, RangeTimeAndKey) {
    SonarScan s;
    s.header.ping.sound_velocity = NAN;
    s.header.ping.sample_rate = 10000;
    // t0 is an offset in samples: (100 + 900) / 10000 gives 0.1 s, and 0.1 * 1500 / 2 gives 75 m.
    // Without t0 the range would be 67.5 m.
    s.header.ping.t0 = 100;
    s.header.ping.sample_count = 900;
    EXPECT_DOUBLE_EQ(s.MaxRange(), 75.0);
    EXPECT_NEAR(s.GetLastSampleTime(), 0.1, 1e-7);
    // With this test point the same header yields a quarter of the range, 75 / 4.
    s.header.ping.test_point = 37;
    EXPECT_DOUBLE_EQ(s.MaxRange(), 18.75);

    s.header.ping.ping_number = 5;
    // The head index is read from the flag bits starting at bit 4. The ping key adds it in units
    // of 2^29, so equal ping numbers from different heads get different keys.
    s.header.ping.flags = 2 << 4;
    EXPECT_EQ(s.GetHeadIndex(), 2);
    EXPECT_EQ(s.GetPingKey(), 5u + 2u * (1u << 29));

    s.beam_angles = {0.1f, -0.2f};
    s.angle_offset = 0.5;
    auto a = s.GetBeamAnglesWithOffset();
    EXPECT_FLOAT_EQ(a[0], 0.6f);
    EXPECT_FLOAT_EQ(a[1], 0.3f);

    SonarScan r;
    r.SetHeaderAndResize(s.header, 3, 4);
    EXPECT_EQ(r.header.ping.beam_count, 3);
    EXPECT_EQ(r.samples.size(), 12u);
    EXPECT_EQ(r.beam_angles.size(), 0u);  // the source header's beam count is 0
}

TEST(BathyPointsRecord, KindsRangesAndDepths) {
    BathyPoints b;
    b.header.sound_velocity = 0;  // unknown: 1500 m/s
    // With the rate equal to the fallback velocity, a point's range in metres is half its sample
    // number.
    b.header.sample_rate = 1500;
    b.header.ping_time = 10.0;
    EXPECT_EQ(b.GetMaxRange(), -1.0);
    EXPECT_EQ(b.GetNadirDepth(), 0u);
    EXPECT_TRUE(b.GetTimeSpan().IsValid());
    EXPECT_FALSE(TimeSpan().IsValid());

    b.AddPoint({200, 0.0f, 0, 1, 0, 3, 0});       // kind 0, good, at nadir
    b.AddPoint({400, 0.5f, 0, 1, 0, 1, 0});       // kind 0, not usable
    b.AddPoint({300, 0.05f, 0, 1, 0, 3, 0});      // kind 0, good
    // The kind sits from bit 9 up: 0x1A00 >> 9 is 13, which goes to the list at index 4.
    b.AddPoint({900, 0.0f, 0, 1, 0x1A00, 3, 0});  // kind 13: fifth list
    b.AddPoint({600, 0.0f, 0, 1, 2 << 9, 3, 0});  // kind 2
    EXPECT_EQ(b.points[0].size(), 3u);
    EXPECT_EQ(b.points[4].size(), 1u);
    EXPECT_EQ(b.points[2].size(), 1u);
    EXPECT_EQ(b.GetAllPoints().size(), 5u);
    // Samples 900 and 600 are larger but belong to other kinds, so the range comes from the first
    // list alone; the good range also skips 400.
    EXPECT_DOUBLE_EQ(b.GetMaxRange(), 400 * 0.5);
    EXPECT_DOUBLE_EQ(b.GetMaxGoodRange(), 300 * 0.5);
    EXPECT_NEAR(b.GetMaxDepth(0.0), std::cos(0.05f) * 150.0, 1e-4);
    // Median of cos(a)*sample over good points within 10 degrees: (200 + 299.6) / 2.
    EXPECT_EQ(b.GetNadirDepth(), 249u);
    // The time span does count the kind 2 point at sample 600, but not the one at 900 in the fifth
    // list.
    EXPECT_DOUBLE_EQ(b.GetTimeSpan().last, 10.0 + 600.0 / 1500.0);
    EXPECT_DOUBLE_EQ(b.GetLastDetectionTime(), 10.0 + 600.0 / 1500.0);

    BathyPoints far;
    // 0.3 rad is about 17 degrees, outside the nadir window, so no point is left for the median
    // and the depth is 0.
    far.AddPoint({200, 0.3f, 0, 1, 0, 3, 0});
    EXPECT_EQ(far.GetNadirDepth(), 0u);

    BathyPoint none{1, 0, 0, 0.0f, 0, 0, 0};
    EXPECT_FALSE(none.IsDetection());
    EXPECT_TRUE(none.IsRejected());
}

TEST(SnippetRecord, RangeAndLastSampleTime) {
    SnippetScan s;
    EXPECT_EQ(s.MaxRange(), -1.0);
    EXPECT_EQ(s.GetLastSampleTime(), 0.0);
    s.header.ping.sample_count = 32;
    s.header.ping.sample_rate = 40000;
    s.header.ping.sound_velocity = NAN;
    // The latest window decides, not the last one in the list: (268 + 32) / 40000 = 0.0075 s, and
    // 0.0075 * 1500 / 2 = 5.625 m.
    s.window_start = {100, 268, 180};
    EXPECT_NEAR(s.GetLastSampleTime(), 0.0075, 1e-9);
    EXPECT_NEAR(s.MaxRange(), 5.625, 1e-9);

    SideScan ss;
    ss.header.ping.sample_rate = 1000;
    ss.header.ping.sample_count = 1000;
    ss.header.ping.sound_velocity = 1480;
    EXPECT_DOUBLE_EQ(ss.MaxRange(), 740.0);
}

// The pool hands back the buffer given last when it fits (no more than twice the size asked
// for), keeps a bounded number, and a record gives its samples back when it goes, its copies not.
TEST(SampleBufferPool, ReusesFittingBuffersAndRecordsGiveTheirsBack) {
    auto pool = std::make_shared<SampleBufferPool>(2);
    std::vector<uint8_t> first(100, 1);
    const uint8_t* firstData = first.data();
    pool->Give(std::move(first));
    struct Case {
        size_t ask;
        bool reused;
    };
    // A buffer of 100 fits a request for 60, as 100 <= 120, but not one for 49, as 100 > 98. The
    // newest buffer leaves the pool even when it doesn't fit; otherwise the Take after the loop
    // would get it instead of first.
    for (const Case& c : {Case{100, true}, Case{60, true}, Case{49, false}, Case{101, false}}) {
        pool->Give(std::vector<uint8_t>(100));
        const auto taken = pool->Take(c.ask);
        EXPECT_EQ(taken.size(), c.ask);
        EXPECT_EQ(taken.capacity() == 100, c.reused) << c.ask;
    }
    // first is still pooled (each case took the newer one).
    EXPECT_EQ(pool->Take(100).data(), firstData);
    for (int i = 0; i < 5; ++i) pool->Give(std::vector<uint8_t>(10));
    pool->Give(std::vector<uint8_t>());
    EXPECT_EQ(pool->Size(), 2u);

    auto empty = std::make_shared<SampleBufferPool>();
    const uint8_t* held = nullptr;
    {
        SonarScan scan;
        scan.samples.assign(64, 7);
        held = scan.samples.data();
        // The pool is set before the copies are made, so they had the chance to take it over. Had
        // they done so, more than one buffer would come back at the end of the scope.
        scan.recycler.SetPool(empty);
        SonarScan copy(scan);
        SonarScan assigned;
        assigned = scan;
    }
    ASSERT_EQ(empty->Size(), 1u);
    EXPECT_EQ(empty->Take(64).data(), held);
}
