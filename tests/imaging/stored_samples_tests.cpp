// Complex (format 35) water column through the display chain: the decoder stores 2-byte
// magnitudes, and every node after it must read them as such.

#include "Engine/PacketBuilder.h"
#include "Engine/SonarPacketDecoder.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/ImagingTestSupport.h"
#include "model/SystemState.h"
#include "nodes/GammaFilterNode.h"
#include "nodes/MedianFilterNodes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

constexpr int kStoredBeams = 64, kStoredSamples = 400;

// Amplitude of (sample, beam) in the given ping; every value is a multiple of 5 so that the
// complex form (3v/5, -4v/5) has the exact magnitude v.
uint16_t Amplitude(int s, int b, uint32_t ping) {
    // The order of the tests matters: the seabed, samples 296 to 304, is decided before either
    // spike. It is nine samples thick, enough to survive the spatial median that removes a single
    // sample.
    if (std::abs(s - 300) <= 4) return 30000;             // seabed
    if (s == 200 && b == 20) return 20000;                 // one-sample spike in every ping
    // Sample 101 in ping 1 up to 104 in ping 4, so each of these positions holds the spike once
    // and the plain 10000 of beam 10 in the other pings.
    if (s == 100 + int(ping) && b == 10) return 25000;     // spike that moves from ping to ping
    return uint16_t(2000 + (b < kStoredBeams / 2 ? 8000 : 0));   // water, brighter right half
}

std::vector<float> StoredAngles() {
    std::vector<float> a(kStoredBeams);
    // Runs from -60 degrees at beam 0 to +60 at beam 63, in radians; dividing by the beam count
    // less one puts a beam on both limits.
    for (int b = 0; b < kStoredBeams; ++b) a[size_t(b)] = float((-60.0 + 120.0 * b / (kStoredBeams - 1)) * kPi / 180.0);
    return a;
}

SCAN_PACKET DecodedPing(SonarPacketDecoder& decoder, uint32_t ping, int format) {
    // Bytes per sample in the packet: two int16 parts for format 35, otherwise one uint16.
    const int wire = format == 35 ? 4 : 2;
    std::vector<uint8_t> samples(size_t(kStoredBeams) * kStoredSamples * size_t(wire), 0);
    for (int s = 0; s < kStoredSamples; ++s)
        for (int b = 0; b < kStoredBeams; ++b) {
            const uint16_t v = Amplitude(s, b, ping);
            uint8_t* at = samples.data() + (size_t(s) * kStoredBeams + size_t(b)) * size_t(wire);
            if (format == 35) {
                // For v = 30000 this gives 18000 and -24000, whose magnitude is 30000 again; both
                // fit int16, and the products (90000 and -120000) are formed in int first.
                const int16_t re = int16_t(3 * int(v) / 5), im = int16_t(-4 * int(v) / 5);
                std::memcpy(at, &re, 2);
                std::memcpy(at + 2, &im, 2);
            } else {
                std::memcpy(at, &v, 2);
            }
        }
    const auto bytes = test_packets::WaterColumn(test_packets::Ping(kStoredBeams, kStoredSamples, ping, format), samples, StoredAngles());
    std::shared_ptr<SonarScan> scan;
    EXPECT_GT(decoder.DecodeWaterColumn(bytes.data(), bytes.size(), scan), 0);
    EXPECT_TRUE(scan);
    return std::make_shared<SonarScanPacket>(scan);
}

// Keeps a copy of the samples of every scan it receives (the nodes reuse their records).
class SampleCopies : public ProcessPacketNodeBase {
public:
    // Other packet types, such as setup and state, are ignored, so that copies[i] can be matched
    // with ping i + 1.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        if (packet->GetType() == SonarScanType)
            copies.push_back(std::static_pointer_cast<SonarScanPacket>(packet)->GetData()->samples);
    }
    std::vector<std::vector<uint8_t>> copies;
};

struct ChainResult {
    std::vector<std::vector<uint8_t>> filtered;  // after both medians
    std::vector<std::vector<uint8_t>> gamma;     // after the gamma node
    QImage wedge;                                // of the last ping
    size_t medianErrors = 0;
};

// Two medians, then gamma, then processor and presenter; the copy nodes hang off the median and
// gamma outputs as side branches. The nodes are new in each run, so the temporal median starts
// without pings of the other format.
ChainResult RunChain(int format) {
    LogCapture spatialLog("MedianFilterNode"), temporalLog("TemporalMedianFilterNode");
    TemporalMedianFilterNode temporal;
    MedianFilterNode median;
    GammaFilterNode gamma;
    SampleCopies filtered, afterGamma;
    ImageProcessor processor;
    ImagePresenter presenter(false);
    temporal.AddOutput(&median);
    median.AddOutput(&filtered);
    median.AddOutput(&gamma);
    gamma.AddOutput(&afterGamma);
    gamma.AddOutput(&processor);
    processor.AddOutput(&presenter);
    temporal.SetTemporalMedian(true);
    median.SetMedianFilterMaskSize(1);
    gamma.SetGammaCorrection(1.6);

    // Setup and state go in at the head of the chain before the first ping, the same way the pings
    // do.
    temporal.ProcessPacket(std::make_shared<SonarSetupPacket>(SectorSetup(30, 150, 0, 15), ~uint64_t(0)));
    auto state = std::make_shared<SystemState>();
    state->SetDisplayWaterColumn(true);
    temporal.ProcessPacket(std::make_shared<SystemStatePacket>(state, ~uint64_t(0)));
    SonarPacketDecoder decoder;
    for (uint32_t ping = 1; ping <= 4; ++ping) temporal.ProcessPacket(DecodedPing(decoder, ping, format));

    ChainResult r;
    r.filtered = filtered.copies;
    r.gamma = afterGamma.copies;
    // Without an image the wedge stays null, which the test asserts on before it reads pixels.
    if (auto image = presenter.GetWaterColumnImage()) r.wedge = image->image;
    // log4cpp gives more severe priorities smaller numbers, so <= ERROR counts errors and worse
    // and leaves out warnings.
    for (LogCapture* log : {&spatialLog, &temporalLog})
        for (const auto& line : log->Lines())
            if (line.priority <= log4cpp::Priority::ERROR) ++r.medianErrors;
    return r;
}

uint16_t At(const std::vector<uint8_t>& samples, int s, int b) {
    uint16_t v = 0;
    std::memcpy(&v, samples.data() + (size_t(s) * kStoredBeams + size_t(b)) * 2, 2);
    return v;
}

}  // namespace

TEST(StoredSamples, ComplexPingGivesTheSameProductsAsSixteenBit) {
    const ChainResult plain = RunChain(2);
    const ChainResult complex = RunChain(35);

    // The 16-bit run is the reference: both medians ran on it.
    ASSERT_EQ(plain.filtered.size(), 4u);
    // Ping 3, with its moving spike at sample 103, where pings 1 and 2 hold 10000.
    const std::vector<uint8_t>& third = plain.filtered[2];
    ASSERT_EQ(third.size(), size_t(kStoredBeams) * kStoredSamples * 2);
    EXPECT_EQ(At(third, 103, 10), 10000) << "the moving spike is gone (temporal median)";
    EXPECT_EQ(At(third, 200, 20), 10000) << "the one-sample spike is gone (spatial median)";
    EXPECT_EQ(At(third, 300, 40), 30000);
    EXPECT_EQ(plain.medianErrors, 0u);

    EXPECT_EQ(complex.medianErrors, 0u);
    ASSERT_EQ(complex.filtered.size(), plain.filtered.size());
    for (size_t i = 0; i < plain.filtered.size(); ++i) EXPECT_TRUE(complex.filtered[i] == plain.filtered[i]) << "ping " << i + 1;
    ASSERT_EQ(complex.gamma.size(), plain.gamma.size());
    for (size_t i = 0; i < plain.gamma.size(); ++i) {
        EXPECT_TRUE(complex.gamma[i] == plain.gamma[i]) << "ping " << i + 1;
        // Two runs would also agree if the gamma node passed its samples through unchanged; this
        // check rules that out.
        EXPECT_FALSE(plain.gamma[i] == plain.filtered[i]) << "the gamma curve changed the samples";
    }

    ASSERT_FALSE(plain.wedge.isNull());
    // Counts the pixels that are not opaque black. Two empty pictures would also be equal, so more
    // than a tenth must be lit for the comparison below to mean anything.
    int lit = 0;
    for (int y = 0; y < plain.wedge.height(); ++y)
        for (int x = 0; x < plain.wedge.width(); ++x) lit += plain.wedge.pixel(x, y) != 0xFF000000u;
    EXPECT_GT(lit, plain.wedge.width() * plain.wedge.height() / 10) << "the wedge has content";
    ASSERT_EQ(complex.wedge.size(), plain.wedge.size());
    EXPECT_TRUE(complex.wedge == plain.wedge);
}
