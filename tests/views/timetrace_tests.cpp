// Time trace producer: the selected beam's column, ranges, empty records and re-processing.

#include "model/SonarScan.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// 4 beams x 5 samples; sample (s, b) = 50 s + b (+ 1000 at 16 bits).
std::shared_ptr<SonarScan> TraceScan(int format, float c = 1500.0f, int type = 0) {
    // The defaults give round ranges: 10 samples of delay at 1500 m/s and 750 Hz is 10 * 1500 / (2
    // * 750) = 10 m, and 5 more samples end at 15 m.
    auto scan = std::make_shared<SonarScan>();
    PingHeader& h = scan->header.ping;
    h.sound_velocity = c;
    h.sample_rate = 750.0f;
    h.beam_count = 4;
    h.sample_count = 5;
    h.t0 = 10;
    h.sample_format = format;
    h.test_point = type;
    const int bytes = scan->BytesPerSample();
    scan->samples.assign(size_t(4 * 5 * bytes), 0);
    for (int s = 0; s < 5; ++s)
        for (int b = 0; b < 4; ++b) {
            const uint32_t v = uint32_t(50 * s + b + (bytes == 2 ? 1000 : 0));
            // The largest value is 203 at 8 bits and 1203 at 16, so neither is cut. The copy stops
            // at 4 bytes because v has no more; the upper half of an 8-byte sample stays zero from
            // the assign.
            std::memcpy(scan->samples.data() + size_t((s * 4 + b) * bytes), &v, size_t(std::min(bytes, 4)));
        }
    scan->SetBeamRange({1, 3});
    return scan;
}

std::shared_ptr<TimeTraceData> Feed(TimeTraceProducer& p, const std::shared_ptr<SonarScan>& scan) {
    // The spy lives for this one call, so the signal has to be emitted before ProcessPacket
    // returns, exactly once per ping.
    QSignalSpy spy(&p, &TimeTraceProducer::TimeTraceReady);
    p.ProcessPacket(std::make_shared<SonarScanPacket>(scan));
    EXPECT_EQ(spy.size(), 1);
    return spy.empty() ? nullptr : spy.front().at(0).value<std::shared_ptr<TimeTraceData>>();
}

// An empty record still names the selected channel and the ping's beam count, but its beam window
// is -1, -1 and not the scan's 1, 3.
void ExpectEmpty(const TimeTraceData& d, int channel, int beams) {
    EXPECT_TRUE(d.samples.isEmpty());
    EXPECT_EQ(d.bitsPerSample, 0);
    EXPECT_EQ(d.startRange, 0.0);
    EXPECT_EQ(d.stopRange, 0.0);
    EXPECT_EQ(d.channel, channel);
    EXPECT_EQ(d.beamCount, beams);
    EXPECT_EQ(d.windowFirstBeam, -1);
    EXPECT_EQ(d.windowEndBeam, -1);
}

}  // namespace

TEST(TimeTraceProducer, TracesAndRanges) {
    TimeTraceProducer p;
    ExpectEmpty(*Feed(p, TraceScan(0)), -1, 4);  // off: the empty record with the ping's beams
    p.SetSelectedChannel(2);
    // Channel 2 reads 50 s + 2 down the samples. A velocity of 0 or NaN must give the ranges of
    // 1500 m/s; the type 37 row expects a quarter of them. The 32 and 64 bit rows have no samples
    // but keep their ranges and bit counts.
    struct Case {
        int format;
        float c;
        int type;
        QVector<int> samples;
        int bits;
        double start, stop;  // metres
    } cases[] = {
        {0, 1500.0f, 0, {2, 52, 102, 152, 202}, 8, 10.0, 15.0},
        {2, 1500.0f, 0, {1002, 1052, 1102, 1152, 1202}, 16, 10.0, 15.0},
        {0, 0.0f, 0, {2, 52, 102, 152, 202}, 8, 10.0, 15.0},
        {0, std::nanf(""), 37, {2, 52, 102, 152, 202}, 8, 2.5, 3.75},
        {4, 1500.0f, 0, {}, 32, 10.0, 15.0},
        {6, 1500.0f, 0, {}, 64, 10.0, 15.0},
    };
    for (const Case& c : cases) {
        auto d = Feed(p, TraceScan(c.format, c.c, c.type));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->samples, c.samples) << c.format;
        EXPECT_EQ(d->bitsPerSample, c.bits);
        EXPECT_DOUBLE_EQ(d->startRange, c.start) << c.format << " " << c.type;
        EXPECT_DOUBLE_EQ(d->stopRange, c.stop);
        EXPECT_EQ(d->channel, 2);
        EXPECT_EQ(d->beamCount, 4);
        EXPECT_EQ(d->windowFirstBeam, 1);
        EXPECT_EQ(d->windowEndBeam, 3);
    }
    // A channel beyond the beams, or a buffer shorter than the header says: the empty record.
    p.SetSelectedChannel(4);
    // Channels count from 0, so 4 is the first one past the four beams.
    ExpectEmpty(*Feed(p, TraceScan(2)), 4, 4);
    p.SetSelectedChannel(3);
    auto shortScan = TraceScan(2);
    // 39 bytes remain of 4 * 5 * 2 = 40. The missing byte belongs to the last sample of channel 3,
    // the channel selected here.
    shortScan->samples.resize(shortScan->samples.size() - 1);
    ExpectEmpty(*Feed(p, shortScan), 3, 4);
}

TEST(TimeTraceProducer, EnableReprocessesTheLastPing) {
    TimeTraceProducer p;
    // This spy spans the whole test, so its count adds up: 0, then 2 after the ping and the second
    // enable, then 3.
    QSignalSpy spy(&p, &TimeTraceProducer::TimeTraceReady);
    p.EnableTimeTrace(true);
    EXPECT_EQ(spy.size(), 0) << "nothing before the first ping";
    p.ProcessPacket(std::make_shared<SonarScanPacket>(TraceScan(0)));
    p.EnableTimeTrace(true);  // channel still -1: the stored ping gives the empty record
    ASSERT_EQ(spy.size(), 2);
    ExpectEmpty(*spy.back().at(0).value<std::shared_ptr<TimeTraceData>>(), -1, 4);
    p.SetSelectedChannel(1);
    p.EnableTimeTrace(true);
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy.back().at(0).value<std::shared_ptr<TimeTraceData>>()->samples, (QVector<int>{1, 51, 101, 151, 201}));
    p.EnableTimeTrace(false);
    // Switching the trace off also drops the selection made above.
    EXPECT_EQ(p.GetSelectedChannel(), -1);
}
