// A decoded ping through the display chain, from the median filters to the presenter.

#include "Engine/PacketBuilder.h"
#include "Engine/SonarPacketDecoder.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/ImagingTestSupport.h"
#include "model/BathyPoints.h"
#include "model/SystemState.h"
#include "nodes/BottomFollowerNode.h"
#include "nodes/MedianFilterNodes.h"
#include "nodes/SonarDisplaySetupNode.h"

#include <QDir>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

// 400 samples of 0.0375 m make 15 m, the stop range of the setups below.
constexpr int kBeams = 64, kSamples = 400, kSeabed = 300;  // 0.0375 m per sample: seabed at 11.25 m

// Beam angles in radians, from -60 to 60 degrees in steps of 120/63. With an even count no beam
// looks straight ahead: beams 31 and 32 lie at -0.95 and +0.95 degrees.
std::vector<float> Angles() {
    std::vector<float> a(kBeams);
    for (int b = 0; b < kBeams; ++b) a[size_t(b)] = float((-60.0 + 120.0 * b / (kBeams - 1)) * kPi / 180.0);
    return a;
}

// Builds a ping's bytes and sends them through the real decoder, so the chain gets what a received
// packet would give. The checks are EXPECT because ASSERT needs a function returning void.
SCAN_PACKET DecodedPing(SonarPacketDecoder& decoder, uint32_t ping) {
    std::vector<uint8_t> samples(size_t(kBeams) * kSamples * 2, 0);
    for (int s = 0; s < kSamples; ++s)
        for (int b = 0; b < kBeams; ++b) {
            // Weak water, a bright seabed band, and a brighter right half of the sector.
            uint16_t v = uint16_t(2000 + (b < kBeams / 2 ? 8000 : 0));
            // The band is samples 296 to 304 in all beams and replaces the water value, so the
            // seabed is equally strong on both sides.
            if (std::abs(s - kSeabed) <= 4) v = 60000;
            // Samples are stored row by row, all beams of one sample together, two bytes each.
            std::memcpy(samples.data() + (size_t(s) * kBeams + size_t(b)) * 2, &v, 2);
        }
    const auto bytes = test_packets::WaterColumn(test_packets::Ping(kBeams, kSamples, ping), samples, Angles());
    std::shared_ptr<SonarScan> scan;
    EXPECT_GT(decoder.DecodeWaterColumn(bytes.data(), bytes.size(), scan), 0);
    EXPECT_TRUE(scan);
    return std::make_shared<SonarScanPacket>(scan);
}

// One bottom point per beam, all at the seabed sample and at the same angles as the ping, so
// bottom and image describe the same scene.
BATHY_PACKET DecodedBottom(SonarPacketDecoder& decoder, uint32_t ping) {
    std::vector<BathyPoint> points;
    for (float a : Angles()) {
        BathyPoint p{};
        p.sample = kSeabed;
        p.angle = a;
        p.quality = 3;
        points.push_back(p);
    }
    const auto bytes = test_packets::Bathy(ping, points);
    std::shared_ptr<BathyPoints> bathy;
    EXPECT_GT(decoder.DecodeBathy(bytes.data(), bytes.size(), bathy), 0);
    EXPECT_TRUE(bathy);
    return std::make_shared<BathyPointsPacket>(bathy);
}

// Reads the pixel at a range in metres and an angle counted from the right, with 90 straight
// ahead. MetricToPixel counts from the sonar, so the image corner is subtracted to get column and
// row. At 11.25 m and 90 degrees in the first test's wedge, the point (0, -614.4) less the corner
// (-665.1, -768) gives pixel (665, 154). The point must lie inside the image.
QRgb PixelAt(const QImage& image, const CoordinateConverter& c, double range, double degrees) {
    const Vector2D corner = c.MetricToPixel(c.GetImageCorner().x, c.GetImageCorner().y);
    const Vector2D p = c.MetricToPixel(range * std::cos(degrees * kPi / 180), range * std::sin(degrees * kPi / 180));
    return image.pixel(int(std::lround(p.x - corner.x)), int(std::lround(p.y - corner.y)));
}

TEST(DisplayChain, DecodedPingBecomesAColouredWedge) {
    TemporalMedianFilterNode temporal;
    MedianFilterNode median;
    int64_t now = 5000;
    BottomFollowerNode follower([&] { return now; });
    SonarDisplaySetupNode display(true);
    ImageProcessor processor;
    const auto fixed = std::chrono::steady_clock::now();
    // The presenter's clock is frozen, so no time passes between pings and the image count below
    // does not depend on the machine's speed.
    ImagePresenter presenter(true, [fixed] { return fixed; });
    temporal.AddOutput(&median);
    median.AddOutput(&follower);
    follower.AddOutput(&display);
    display.AddOutput(&processor);
    processor.AddOutput(&presenter);
    temporal.SetTemporalMedian(true);
    median.SetMedianFilterMaskSize(1);
    QSignalSpy wc(&presenter, &ImagePresenter::WCReady);
    QSignalSpy bathyReady(&presenter, &ImagePresenter::BathyReady);
    // The spy looks up the signal's argument types when it is constructed, so they are registered
    // before it.
    qRegisterMetaType<std::shared_ptr<SystemState>>("std::shared_ptr<SystemState>");
    qRegisterMetaType<uint64_t>("uint64_t");
    QSignalSpy stateChanged(&presenter, &ImagePresenter::SystemStateChanged);

    auto setup = SectorSetup(30, 150, 0, 15);
    temporal.ProcessPacket(std::make_shared<SonarSetupPacket>(setup, ~uint64_t(0)));
    auto state = std::make_shared<SystemState>();
    state->SetFollowingBottom(true);
    state->SetDisplayWaterColumn(true);
    temporal.ProcessPacket(std::make_shared<SystemStatePacket>(state, ~uint64_t(0)));

    SonarPacketDecoder decoder;
    // The bottom goes in before any ping, so the first image is already drawn to the followed
    // range of 14.0625 m and not to the setup's 15 m.
    temporal.ProcessPacket(DecodedBottom(decoder, 1));
    // The follower announced 1.25 × the seabed range; the processor draws to it.
    EXPECT_NEAR(follower.GetMax(), 11.25 / 0.8, 1e-6);
    EXPECT_NEAR(processor.GetConverter()->GetStopRange(), 14.0625, 1e-6);
    ASSERT_GE(stateChanged.count(), 1);
    ASSERT_EQ(bathyReady.count(), 1);
    auto bathy = presenter.GetProcessedBathyData();
    ASSERT_EQ(bathy->points.size(), size_t(kBeams));
    // Sample 300 must come out as 300 × 0.0375 = 11.25 m from the sonar in every beam.
    for (const Vector2D& p : bathy->points) EXPECT_NEAR(std::hypot(p.x, p.y), 11.25, 1e-6);
    // The two middle beams mirror each other, so their x values differ only in sign, about 0.19 m
    // either way.
    EXPECT_NEAR(bathy->points[kBeams / 2].x, -bathy->points[kBeams / 2 - 1].x, 1e-6);

    for (uint32_t ping = 2; ping <= 4; ++ping) temporal.ProcessPacket(DecodedPing(decoder, ping));
    ASSERT_EQ(wc.count(), 1);  // the clock stands still: one image within the rate
    auto image = presenter.GetWaterColumnImage();
    ASSERT_TRUE(image);
    // The one image is that of the first ping; 3 and 4 came within the same instant.
    EXPECT_EQ(image->ping_number, 2);
    const QImage& wedge = image->image;
    EXPECT_EQ(wedge.height(), 768);
    const CoordinateConverter& c = *processor.GetConverter();
    // The wedge is R high and 2 R sin 60° wide, so the range cancels: 1536 × 0.866 gives 1330
    // columns.
    EXPECT_EQ(wedge.width(), int(std::lround(768 * 2 * std::sin(60 * kPi / 180))));
    // Orientation: the seabed band at 11.25 m, the right half (first beams) brighter, nothing
    // beyond the sector; the sonar at the bottom centre.
    const QRgb seabed = PixelAt(wedge, c, 11.25, 90);
    // At 6 m, sample 160, there is only water. 120 degrees is on the left with value 2000, 60
    // degrees on the right with 10000.
    const QRgb water = PixelAt(wedge, c, 6.0, 120);
    const QRgb brightWater = PixelAt(wedge, c, 6.0, 60);
    EXPECT_GT(qGray(seabed), 200);
    EXPECT_GT(qGray(brightWater), qGray(water));
    // The top corners lie within the sector's angles but about 18.6 m from the sonar, beyond the
    // stop range, so they stay opaque black.
    EXPECT_EQ(wedge.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(wedge.pixel(wedge.width() - 1, 0), 0xFF000000u);
    // 20 degrees is outside the sector's 30 degree edge, though well within range.
    EXPECT_EQ(PixelAt(wedge, c, 6.0, 20), 0xFF000000u);

    // The name is fixed, so each run overwrites the picture of the last one.
    const QString out = QDir::temp().filePath(QStringLiteral("zelk_display_wedge.png"));
    EXPECT_TRUE(wedge.save(out, "PNG"));
    std::cout << "wedge image: " << out.toStdString() << "\n";

    // Sidescan pictures pass the chain unchanged and are coloured by the presenter.
    auto ss = std::make_shared<MassSideScan16uPacket>();
    ss->width = 4;
    ss->height = 3;
    ss->image = std::make_shared<std::vector<unsigned short>>(12, 32768);
    QSignalSpy ssReady(&presenter, &ImagePresenter::SSReady);
    temporal.ProcessPacket(ss);
    ASSERT_EQ(ssReady.count(), 1);
    EXPECT_EQ(presenter.GetProcessedSideScanData()->image.size(), QSize(4, 3));
    // 32768 is the middle of the 16-bit range and must become the middle grey, 128.
    EXPECT_EQ(qGray(presenter.GetProcessedSideScanData()->image.pixel(0, 0)), 128);
}

TEST(DisplayChain, QualityFollowsTheDataMachine) {
    ImageProcessor processor;
    // No clock is passed here, and each ping below is expected to give a new image at once.
    ImagePresenter presenter(false);
    processor.AddOutput(&presenter);
    // The setup goes straight to the processor with no follower in between, so the wedge reaches
    // to the setup's own stop range.
    processor.ProcessPacket(std::make_shared<SonarSetupPacket>(SectorSetup(45, 135, 0, 15), ~uint64_t(0)));
    SonarPacketDecoder decoder;
    const int heights[] = {384, 768, 1024};
    for (int q = 0; q < 3; ++q) {
        // Set before the ping, whose image must already have the new height.
        processor.SetImageQuality(q);
        processor.ProcessPacket(DecodedPing(decoder, uint32_t(10 + q)));
        const QImage& img = presenter.GetWaterColumnImage()->image;
        EXPECT_EQ(img.height(), heights[q]);
        // The width follows from the setup's 45 degrees to each side, not from the ping's beams,
        // which reach 60: 543, 1086 and 1448 columns.
        EXPECT_EQ(img.width(), int(std::lround(heights[q] * 2 * std::sin(45 * kPi / 180) / 1.0)));
    }
}

}  // namespace
