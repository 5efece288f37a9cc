// Sidescan pings built as the head sends them, through the single-head sidescan chain to the
// presenter's sidescan picture.

#include "Engine/PacketBuilder.h"
#include "Engine/SonarPacketDecoder.h"
#include "imaging/ImagePresenter.h"
#include "model/SideScan.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/ConvertFrom32f.h"
#include "nodes/ConvertTo32f.h"
#include "nodes/GainCompensation.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/SideScanNode.h"
#include "nodes/TVGNode.h"
#include "nodes/ThresholdNode.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>

TEST(SideScanChain, DecodedPingsBecomeAPresentedPicture) {
    int64_t now = SystemClockTicks();
    ConvertTo32f to;
    DisplayGain gain;
    SideScanNode sidescan([&] { return now; });
    TVGNode tvg;
    ThresholdNode threshold;
    BrightnessContrastNode bc;
    ConvertFrom32f from;
    GammaFilterNode gamma;
    ImagePresenter presenter(false);
    to.AddOutput(&gain);
    gain.AddOutput(&sidescan);
    sidescan.AddOutput(&tvg);
    tvg.AddOutput(&threshold);
    threshold.AddOutput(&bc);
    bc.AddOutput(&from);
    from.AddOutput(&gamma);
    gamma.AddOutput(&presenter);
    sidescan.SetSideScanLength(30.0);
    QSignalSpy ssReady(&presenter, &ImagePresenter::SSReady);

    // Two channels of 300 samples: weak water, a bright seabed return from sample 200 on.
    constexpr int kSamples = 300;
    SonarPacketDecoder decoder;
    for (uint32_t ping = 1; ping <= 5; ++ping) {
        PingHeader h = test_packets::Ping(2, kSamples, ping);
        std::vector<uint8_t> samples(size_t(2) * kSamples * 2);
        for (int s = 0; s < kSamples; ++s)
            for (int c = 0; c < 2; ++c) {
                const uint16_t v = s >= 200 ? 50000 : 3000;
                std::memcpy(samples.data() + (size_t(s) * 2 + size_t(c)) * 2, &v, 2);
            }
        const auto bytes = test_packets::SideScanPacket(h, samples);
        std::shared_ptr<SideScan> scan;
        ASSERT_GT(decoder.DecodeSideScan(bytes.data(), bytes.size(), scan), 0);
        ASSERT_TRUE(scan);
        now += 100 * 10000;  // 100 ms between pings
        to.ProcessPacket(std::make_shared<SideScanPacket>(scan));
    }
    ASSERT_EQ(ssReady.count(), 5);
    const auto ss = presenter.GetProcessedSideScanData();
    ASSERT_TRUE(ss);
    ASSERT_EQ(ss->image.size(), QSize(1600, 800));
    // Far port and far starboard (the seabed band) are bright, the middle (water) dark; the
    // newest lines sit at the top.
    EXPECT_GT(qGray(ss->image.pixel(10, 0)), qGray(ss->image.pixel(800, 0)));
    EXPECT_GT(qGray(ss->image.pixel(1590, 0)), qGray(ss->image.pixel(800, 0)));
    EXPECT_NEAR(ss->end_time, 300 / 20000.0, 1e-12);
    EXPECT_EQ(ss->sound_velocity, 1500.0);
}
