// Leakage node: heat build-up, hot regions and their areas, the heat-map image and the
// pass-through while detection is off.

#include "Engine/LinkPeers.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/LeakageDetectionNode.h"
#include "imaging/MotionDetectProcessor.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

using namespace imaging_test;

namespace {

constexpr int kRows = 1000, kCols = 200;

struct Rect {
    int row, col, rows, cols;
};

// An 8-bit motion image with the given rectangles set to 255.
SCAN_PACKET Motion(std::vector<Rect> rects, int rows = kRows, int cols = kCols) {
    auto scan = Scan(cols, 0, rows / 10.0, 30, 150, 1, [&](int s, int b) {
        for (const Rect& r : rects)
            if (s >= r.row && s < r.row + r.rows && b >= r.col && b < r.col + r.cols) return 255;
        return 0;
    });
    return std::make_shared<SonarScanPacket>(scan);
}

struct Fixture {
    LeakageDetectionNode node{50, 50};
    Collector out;
    double scale = 0;
    Fixture() {
        node.AddOutput(&out);
        // A 0..20 m gate over 30..150 degrees: 1000 rows give about 50 pixels per metre.
        node.ProcessPacket(std::make_shared<SonarSetupPacket>(SectorSetup(30, 150, 0, 20), ~uint64_t(0)));
        CoordinateConverter c;
        c.SetFromSonarSetup(*SectorSetup(30, 150, 0, 20));
        c.SetImageSize(kRows);
        scale = c.GetScale();
        node.EnableLeakageDetection(true);
    }
};

// The heat map by whole-image arithmetic: cooled by `cooling`, then heated by `heating` where
// the motion is above 1 (both saturating).
void HeatByWholeImages(cv::Mat& reference, const cv::Mat& motion, int heating, int cooling) {
    cv::Mat heat;
    cv::threshold(motion, heat, 1, heating, cv::THRESH_BINARY);
    cv::subtract(reference, cv::Scalar(cooling), reference);
    cv::add(reference, heat, reference);
}
}  // namespace

TEST(LeakageDetectionNode, HeatRisesAndCoolsAsThePingsCome) {
    Fixture f;
    ASSERT_NEAR(f.scale, 50.0, 0.5);
    const Rect every{100, 20, 30, 40}, second{500, 20, 30, 40};
    int firstHotEvery = 0, firstHotSecond = 0;
    for (int ping = 1; ping <= 50; ++ping) {
        std::vector<Rect> r{every};
        if (ping % 2 == 1) r.push_back(second);
        f.node.ProcessPacket(Motion(r));
        const cv::Mat heat = f.node.GetHeat();
        if (ping == 1) {
            EXPECT_EQ(heat.at<uint8_t>(110, 30), 4);
        }
        if (ping == 2) {
            EXPECT_EQ(heat.at<uint8_t>(510, 30), 3);
        }
        if (!firstHotEvery && heat.at<uint8_t>(110, 30) > 50) firstHotEvery = ping;
        if (!firstHotSecond && heat.at<uint8_t>(510, 30) > 50) firstHotSecond = ping;
        EXPECT_EQ(heat.at<uint8_t>(800, 150), 0);
    }
    EXPECT_EQ(firstHotEvery, 17);
    EXPECT_EQ(firstHotSecond, 49);
    EXPECT_EQ(f.node.GetHeat().at<uint8_t>(110, 30), 151);

    // Cooling 0.4 rounds to 0 (no cooling); 255 clears the map every ping before heating.
    LeakageDetectionParameters p;
    p.cooling_factor = 0.4;
    f.node.SetLeakageDetectionPars(p);
    f.node.ProcessPacket(Motion({}));
    EXPECT_EQ(f.node.GetHeat().at<uint8_t>(110, 30), 151) << "the parameters do not reset the map";
    p.cooling_factor = 255;
    f.node.SetLeakageDetectionPars(p);
    f.node.ProcessPacket(Motion({every}));
    EXPECT_EQ(f.node.GetHeat().at<uint8_t>(110, 30), 4);
    EXPECT_EQ(f.node.GetHeat().at<uint8_t>(510, 30), 0);
}

TEST(LeakageDetectionNode, HeatSaturatesBothWaysLikeWholeImageArithmetic) {
    // Motion values 0..255 (1 does not heat), heating 200 and cooling 3, on rows whose width is
    // no multiple of 16 (127 = 64 + 32 + 16 + 15 takes every vector width a processor offers),
    // with still stretches where the heat stays: the heat is what threshold, saturating
    // subtract and add give.
    for (const int cols : {203, 127}) {
        Fixture f;
        LeakageDetectionParameters p;
        p.heating_factor = 200;
        p.cooling_factor = 3;
        f.node.SetLeakageDetectionPars(p);
        cv::Mat reference = cv::Mat::zeros(kRows, cols, CV_8U);
        for (int ping = 0; ping < 6; ++ping) {
            const auto value = [ping](int s, int b) {
                if (s % 7 < ping % 3) return 0;
                return int((uint32_t(s * 131 + b * 7 + ping * 17) * 2654435761u) >> 24);
            };
            auto scan = Scan(cols, 0, kRows / 10.0, 30, 150, 1, value);
            const cv::Mat motion(kRows, cols, CV_8U, scan->samples.data());
            HeatByWholeImages(reference, motion, 200, 3);
            f.node.ProcessPacket(std::make_shared<SonarScanPacket>(scan));
            const cv::Mat got = f.node.GetHeat();
            ASSERT_EQ(got.size(), reference.size());
            EXPECT_EQ(cv::countNonZero(got != reference), 0) << "width " << cols << ", ping " << ping;
        }
        EXPECT_GT(cv::countNonZero(reference == 255), 0) << "some pixels saturate";
    }
}

TEST(LeakageDetectionNode, HotRegionsBecomePointsByArea) {
    // Contour areas: 41 x 26 pixels enclose 40 x 25 = 1000 (0.4 m2), 21 x 11 enclose 200 (0.08 m2).
    struct Case {
        const char* what;
        std::vector<Rect> rects;
        double heatThreshold;
        std::vector<double> areas;  // m2, largest first
    } cases[] = {
        {"large reported, small not", {{100, 10, 41, 26}, {400, 100, 21, 11}}, 50, {0.4}},
        {"largest first", {{100, 10, 41, 26}, {400, 100, 51, 26}}, 50, {0.5, 0.4}},
        {"equal areas give one point", {{100, 10, 41, 26}, {600, 100, 41, 26}}, 50, {0.4}},
        {"threshold 255 never", {{100, 10, 41, 26}}, 255, {}},
    };
    for (const Case& c : cases) {
        Fixture f;
        LeakageDetectionParameters p;
        p.heat_thresh = c.heatThreshold;
        f.node.SetLeakageDetectionPars(p);
        for (int i = 0; i < 80; ++i) f.node.ProcessPacket(Motion(c.rects));
        const auto points = f.node.GetLastDetections();
        ASSERT_EQ(points.size(), c.areas.size()) << c.what;
        for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(points[i].value, c.areas[i] * 2500 / (f.scale * f.scale), 1e-9) << c.what;
    }
    // The position is the region's centre in metres: x across, y along the axis.
    Fixture f;
    for (int i = 0; i < 20; ++i) f.node.ProcessPacket(Motion({{480, 80, 41, 41}}));
    const auto points = f.node.GetLastDetections();
    ASSERT_EQ(points.size(), 1u);
    CoordinateConverter c;
    c.SetFromSonarSetup(*SectorSetup(30, 150, 0, 20));
    c.SetImageSize(kRows);
    const Vector2D centre = c.ImagePixelToMetric(100, 500);
    EXPECT_NEAR(points[0].position.real(), centre.x, 1e-6);
    EXPECT_NEAR(points[0].position.imag(), centre.y, 1e-6);
}

TEST(LeakageDetectionNode, OutlinesAndPointsAreThoseOfTheWholeHeatMap) {
    // Moving regions, with and without some at the map's edges, on rows whose width is no
    // multiple of 16: the heat map shown with its outlines and the points are what thresholding
    // the whole map and finding its outer outlines give, for thresholds below 0, at 0,
    // fractional and high. At width 255 (64 + 64 + 64 + 32 + 16 + 15) a region moves over the
    // seams where one vector width hands over to the next.
    const int rows = 300;
    for (const int cols : {203, 255}) {
        for (bool edges : {false, true}) {
            for (double threshold : {-5.0, 0.0, 3.5, 50.0, 200.0}) {
                Fixture f;
                LeakageDetectionParameters p;
                p.heat_thresh = threshold;
                p.size_thresh = 0;
                p.heating_factor = 40;
                p.cooling_factor = 3;
                f.node.SetLeakageDetectionPars(p);
                f.node.ShowLeakageHeatMap(true);
                QSignalSpy spy(&f.node, &LeakageDetectionNode::HeatMapReady);
                for (int ping = 0; ping < 24; ++ping) {
                    std::vector<Rect> r{{40 + 3 * ping, 60 + 2 * ping, 25, 30}, {200 - 4 * ping, 150, 9, 40}};
                    if (edges) {
                        r.push_back({0, 0, 12, 9});
                        r.push_back({rows - 7, cols - 5, 7, 5});
                    }
                    if (ping % 3 == 0) r.push_back({120, 17, 3, 100});
                    if (cols == 255) r.push_back({150, 200 - ping, 6, 30});
                    f.node.ProcessPacket(Motion(r, rows, cols));
                    ASSERT_EQ(spy.size(), ping + 1);

                    const cv::Mat heat = f.node.GetHeat();
                    cv::Mat binary;
                    cv::threshold(heat, binary, std::floor(threshold), 255, cv::THRESH_BINARY);
                    std::vector<std::vector<cv::Point>> all, kept;
                    cv::findContours(binary, all, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
                    std::vector<double> areas;
                    for (const auto& outline : all) {
                        const double m00 = cv::moments(outline, false).m00;
                        if (!(m00 > 0.0)) continue;
                        kept.push_back(outline);
                        areas.push_back(m00);
                    }
                    cv::Mat drawn = heat.clone();
                    if (!kept.empty()) cv::drawContours(drawn, kept, -1, cv::Scalar(254), 2, cv::LINE_AA);
                    cv::Mat expected;
                    cv::normalize(drawn, expected, 0, 255, cv::NORM_MINMAX, CV_8U);
                    const QImage image = spy.back().at(0).value<QImage>();
                    ASSERT_EQ(image.width(), cols);
                    ASSERT_EQ(image.height(), rows);
                    int differing = 0;
                    for (int y = 0; y < rows; ++y)
                        differing += std::memcmp(image.constScanLine(y), expected.ptr<uint8_t>(y), size_t(cols)) != 0;
                    EXPECT_EQ(differing, 0) << "width " << cols << ", threshold " << threshold << ", ping " << ping
                                        << ", edges " << edges;

                    // One point per area, largest first, in proportion to it.
                    std::sort(areas.begin(), areas.end(), std::greater<double>());
                    areas.erase(std::unique(areas.begin(), areas.end()), areas.end());
                    const auto points = f.node.GetLastDetections();
                    ASSERT_EQ(points.size(), areas.size()) << "threshold " << threshold << ", ping " << ping;
                    for (size_t i = 0; i < points.size(); ++i)
                        EXPECT_NEAR(points[i].value / areas[i], points[0].value / areas[0], 1e-12);
                }
                EXPECT_FALSE(f.node.GetLastDetections().empty()) << "threshold " << threshold;
            }
        }
    }
}

TEST(LeakageDetectionNode, ResizeImageSendingAndPassThrough) {
    Fixture f;
    LogCapture log("LeakageDetectionNode");
    f.node.ProcessPacket(Motion({{100, 10, 41, 26}}));
    f.node.ProcessPacket(Motion({{100, 10, 41, 26}}));
    EXPECT_EQ(log.Count("Image resize detected, flushing heat map"), 1u);
    f.node.ProcessPacket(Motion({{100, 10, 41, 26}}, 500, 100));
    EXPECT_EQ(log.Count("Image resize detected, flushing heat map"), 2u);
    EXPECT_EQ(f.node.GetHeat().at<uint8_t>(110, 20), 4);

    // The image is emitted with show heat map set, also while messages are not sent.
    f.node.ShowLeakageHeatMap(true);
    f.node.SetSendMessages(false);
    EXPECT_FALSE(f.node.GetSendMessages());
    QSignalSpy spy(&f.node, &LeakageDetectionNode::HeatMapReady);
    for (int i = 0; i < 20; ++i) f.node.ProcessPacket(Motion({{100, 10, 41, 26}}, 500, 100));
    ASSERT_EQ(spy.size(), 20);
    const QImage image = spy.back().at(0).value<QImage>();
    EXPECT_EQ(image.width(), 100);
    EXPECT_EQ(image.height(), 500);
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(image.pixelColor(10, 100).value(), 255) << "the outline (254) is the brightest";
    EXPECT_EQ(image.pixelColor(20, 120).value(), 64) << "heat 64 of 254";
    EXPECT_EQ(image.pixelColor(90, 400).value(), 0);
    EXPECT_TRUE(spy.back().at(1).toString().isEmpty());

    // Detection off: the same record passes, the heat map is reset.
    f.out.packets.clear();
    f.node.EnableLeakageDetection(false);
    const SCAN_PACKET scan = Motion({{100, 10, 41, 26}});
    f.node.ProcessPacket(scan);
    ASSERT_EQ(f.out.packets.size(), 1u);
    EXPECT_EQ(f.out.packets[0], scan);
    EXPECT_TRUE(f.node.GetHeat().empty());
    EXPECT_FALSE(f.node.IsSerialOutputConnected());
    EXPECT_FALSE(f.node.IsEthernetOutputConnected());
}

TEST(LeakageDetectionNode, AlarmReachesAClientAndPausesMotionDetection) {
    REQUIRE_PRIVATE_NETWORK();
    {
        SettingsPtr s = OpenSettings(QStringLiteral("Leakage"));
        s->beginGroup(QStringLiteral("leakage_detection_messenger"));
        s->setValue(QStringLiteral("leakage_interval"), 20);
    }
    Fixture f;
    MotionDetectProcessor motion([] { return int64_t(0); });
    motion.EnableMotionDetection(true);
    f.node.SetMotionDetector(&motion);
    QProcess client;
    client.start("python3", {"-c", R"(
import socket
s = socket.create_connection(("127.0.0.1", 9200))
print("ready", flush=True)
s.settimeout(10); data = b""
while not data.endswith(b"\r\n"):
    d = s.recv(4096)
    if not d: break
    data += d
print(data.decode(), flush=True)
)"});
    ASSERT_TRUE(WaitUntil([&] {
        client.waitForReadyRead(20);
        return client.peek(64).startsWith("ready\n");
    }));
    // Messages off: nothing is offered, so nothing is sent.
    f.node.SetSendMessages(false);
    for (int i = 0; i < 20; ++i) f.node.ProcessPacket(Motion({{100, 10, 41, 26}}));
    WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(motion.IsDetectionEnabled());
    f.node.SetSendMessages(true);
    f.node.ProcessPacket(Motion({{100, 10, 41, 26}}));
    ASSERT_TRUE(WaitUntil([&] { return client.state() == QProcess::NotRunning; }));
    const QString got = QString::fromLatin1(client.readAllStandardOutput().mid(6));
    EXPECT_TRUE(got.startsWith("$FLLDT,")) << got.toStdString();
    EXPECT_TRUE(got.contains(",40.0\r\n")) << got.toStdString();
    EXPECT_FALSE(motion.IsDetectionEnabled()) << "the alarm pauses motion detection";
    EXPECT_TRUE(f.node.GetSendMessages());
    f.node.SetMotionDetector(nullptr);
}

TEST(LeakageDetectionNode, RowsThatCoolToNothingHeatAgainLikeWholeImageArithmetic) {
    // Rows heated for a few pings cool back to no heat, stay cold through pings of motion 1 or
    // none, and heat again when motion comes back; a reset map starts cold. The heat is what
    // the whole-image arithmetic gives, every ping.
    const int cols = 127;
    Fixture f;
    LeakageDetectionParameters p;
    p.heating_factor = 4;
    p.cooling_factor = 2;
    f.node.SetLeakageDetectionPars(p);
    cv::Mat reference = cv::Mat::zeros(kRows, cols, CV_8U);
    for (int ping = 0; ping < 24; ++ping) {
        if (ping == 18) {
            f.node.ResetHeatMap();
            reference = cv::Mat::zeros(kRows, cols, CV_8U);
        }
        const auto value = [ping](int s, int b) {
            const int band = s / 100;  // ten bands of rows
            if (band % 3 == 0) return (ping < 3 || (ping >= 12 && ping < 14)) && b % 5 == band % 5 ? 255 : 0;
            if (band % 3 == 1) return ping % 4 == 0 ? 1 : 0;
            return s % 50 == ping % 50 && b == (ping * 13) % 127 ? 200 : 0;
        };
        auto scan = Scan(cols, 0, kRows / 10.0, 30, 150, 1, value);
        const cv::Mat motion(kRows, cols, CV_8U, scan->samples.data());
        HeatByWholeImages(reference, motion, 4, 2);
        f.node.ProcessPacket(std::make_shared<SonarScanPacket>(scan));
        const cv::Mat got = f.node.GetHeat();
        ASSERT_EQ(got.size(), reference.size());
        EXPECT_EQ(cv::countNonZero(got != reference), 0) << "ping " << ping;
        if (ping == 10) {
            EXPECT_EQ(cv::countNonZero(reference.rowRange(0, 100)), 0) << "the first band cooled off";
        }
    }
}
