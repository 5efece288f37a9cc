// Image processor and presenter: image size by quality, total range, rate limit, records.

#include "app/colourmaps/ColourMap.h"
#include "imaging/CoordinateConverter.h"
#include "imaging/ImagePresenter.h"
#include "imaging/ImageProcessor.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/VectorForm.h"
#include "model/BathyPoints.h"
#include "model/SystemState.h"
#include "services/FilePath.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <vector>

using namespace imaging_test;

namespace {

SETUP_PACKET SetupPacket(const std::shared_ptr<SonarSetup>& s, uint64_t hint = ~uint64_t(0)) {
    return std::make_shared<SonarSetupPacket>(s, hint);
}
STATE_PACKET StatePacket(const std::shared_ptr<SystemState>& s, uint64_t hint) {
    return std::make_shared<SystemStatePacket>(s, hint);
}
SCAN_PACKET ScanPacket(const std::shared_ptr<SonarScan>& s) { return std::make_shared<SonarScanPacket>(s); }

std::shared_ptr<SonarScan> WedgeScan(double stop = 20.0, int beams = 64) {
    return Scan(beams, 0, stop, 30, 150, 2, [](int s, int b) { return 100 * s + b; });
}

TEST(ImagePresenter, EveryVectorFormColoursEachSampleByTheTable) {
    // 37 columns: two vectors and a remainder. Rows of one value (one lookup per vector), of
    // values that differ, and of one value but for the last sample of a vector.
    const int w = 37;
    const auto value = [](int s, int b) {
        switch (s) {
        case 0: return 0;
        case 1: return int((uint32_t(b) * 2654435761u) >> 16);
        case 2: return b == 15 ? 65535 : 40000;
        default: return 65535 - 1000 * b;
        }
    };
    const auto scan = Scan(w, 0, 0.4, 30, 150, 2, value);
    // Stops that alternate every 16 entries: neighbouring entries all differ.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("colourmaps")));
    OverrideApplicationFolder(dir.path());
    const QString path = dir.filePath(QStringLiteral("colourmaps/stripes.povray"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream out(&f);
        for (int k = 0; k <= 4096; ++k)
            out << "[" << double(k) / 4096 << (k % 2 ? " color rgbt <1.0, 0.2, 0.0, 0.0>]\n" : " color rgbt <0.0, 0.9, 1.0, 0.0>]\n");
    }
    ColourMap map(16);
    map.Load(path);
    const std::vector<uint32_t>& table = map.GetColorTable();
    ASSERT_NE(table[40000], table[40001]);
    for (auto form : {imaging::VectorForm::Plain, imaging::VectorForm::Avx2, imaging::VectorForm::Avx512}) {
        imaging::LimitVectorForm(form);
        ImagePresenter presenter(false);
        presenter.SetColorMap(QStringLiteral("stripes"));
        presenter.ProcessPacket(ScanPacket(scan));
        const QImage image = presenter.GetWaterColumnImage()->image;
        ASSERT_EQ(image.size(), QSize(w, 4));
        for (int s = 0; s < 4; ++s)
            for (int b = 0; b < w; ++b)
                ASSERT_EQ(image.pixel(b, s), table[size_t(value(s, b))]) << "form " << int(form) << " " << s << "," << b;
    }
    imaging::LimitVectorForm(imaging::VectorForm::Avx512);
    OverrideApplicationFolder(QString());
}

TEST(ImageProcessor, QualitySetsTheHeightAndTheSectorTheWidth) {
    struct Case {
        int quality, height;
    } cases[] = {{0, 384}, {1, 768}, {2, 1024}, {7, 384}};
    for (const Case& c : cases) {
        ImageProcessor node;
        Collector out;
        node.AddOutput(&out);
        node.ProcessPacket(SetupPacket(SectorSetup(30, 150, 0, 20)));
        node.SetImageQuality(c.quality);
        node.ProcessPacket(ScanPacket(WedgeScan()));
        auto images = out.Of<SonarScanPacket>(SonarScanType);
        ASSERT_EQ(images.size(), 1u);
        const SonarScan& image = *images[0]->GetData();
        EXPECT_EQ(image.header.ping.sample_count, c.height) << c.quality;
        EXPECT_EQ(image.header.ping.beam_count, int(std::lround(c.height * 2 * std::sin(60 * kPi / 180))));
        EXPECT_EQ(image.samples.size(), size_t(image.header.ping.beam_count) * size_t(c.height) * 2u);
        EXPECT_EQ(image.beam_angles.size(), 64u);
    }
}

TEST(ImageProcessor, FollowsTheTotalRangeWhileFollowingTheBottom) {
    ImageProcessor node;
    Collector out;
    node.AddOutput(&out);
    auto state = std::make_shared<SystemState>();
    node.ProcessPacket(StatePacket(state, 0));
    node.ProcessPacket(SetupPacket(SectorSetup(30, 150, 0, 20)));
    EXPECT_DOUBLE_EQ(node.GetConverter()->GetStopRange(), 20.0);
    state->SetFollowingBottom(true);
    state->SetTotalRange(0.0);
    node.ProcessPacket(StatePacket(state, 1ull << 20));
    EXPECT_DOUBLE_EQ(node.GetConverter()->GetStopRange(), 20.0);  // total range 0: unchanged
    auto next = std::make_shared<SystemState>(*state);
    next->SetTotalRange(36.25);
    node.ProcessPacket(StatePacket(next, 1ull << 19));
    EXPECT_DOUBLE_EQ(node.GetConverter()->GetStopRange(), 36.25);
    next->SetFollowingBottom(false);
    node.ProcessPacket(StatePacket(next, 1ull << 20));
    EXPECT_DOUBLE_EQ(node.GetConverter()->GetStopRange(), 20.0);
    // A forward-looking setup (mode 0) never uses the total range.
    auto fwd = SectorSetup(30, 150, 0, 20);
    fwd->GetSetupData().mode = 0;
    next->SetFollowingBottom(true);
    node.ProcessPacket(SetupPacket(fwd));
    node.ProcessPacket(StatePacket(next, 1ull << 20));
    EXPECT_DOUBLE_EQ(node.GetConverter()->GetStopRange(), 20.0);
    EXPECT_EQ(out.packets.size(), 7u);
}

TEST(ImageProcessor, RollCompensationRotatesAgainstTheRoll) {
    // Any value but 0 switches the compensation on.
    struct Case {
        int32_t setting;
        double degrees;
    };
    for (const Case c : {Case{1, -5.7296}, Case{-1, -5.7296}, Case{2, -5.7296}, Case{0, 0.0}}) {
        SCOPED_TRACE(c.setting);
        auto setup = SectorSetup(30, 150, 0, 20);
        setup->GetSetupData().roll_compensation = c.setting;
        ImageProcessor node;
        Collector out;
        node.AddOutput(&out);
        node.ProcessPacket(SetupPacket(setup, 1ull << 40));
        auto scan = WedgeScan();
        scan->angle_offset = 0.1;
        node.ProcessPacket(ScanPacket(scan));
        EXPECT_NEAR(node.GetConverter()->GetRotation().Degrees(), c.degrees, 1e-3);
    }
}

struct Clocked {
    std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
    ImagePresenter::Clock Clock() {
        return [this] { return now; };
    }
    void Advance(int ms) { now += std::chrono::milliseconds(ms); }
};

TEST(ImagePresenter, TwoCountedPresentersShareTheRate) {
    Clocked clock;
    ASSERT_EQ(ImagePresenter::CountedPresenters(), 0);
    ImagePresenter a(true, clock.Clock()), b(true, clock.Clock());
    EXPECT_EQ(ImagePresenter::CountedPresenters(), 2);
    QSignalSpy wc(&a, &ImagePresenter::WCReady);
    QSignalSpy bathy(&a, &ImagePresenter::BathyReady);
    Collector out;
    a.AddOutput(&out);
    auto image = Scan(10, 0, 2, 30, 150, 2, [](int, int) { return 1; });
    auto blank = Scan(100, 0, 2, 30, 150, 1, [](int, int) { return 0; });
    auto record = std::make_shared<BathyPoints>();
    record->header.sample_rate = 7500.0f;
    const int steps[] = {0, 50, 50, 30, 10};  // t = 0, 50, 100, 130, 140 ms
    for (int dt : steps) {
        clock.Advance(dt);
        a.ProcessPacket(ScanPacket(image));
        a.ProcessPacket(std::make_shared<BathyPointsPacket>(record));
    }
    EXPECT_EQ(wc.count(), 2);     // 0 and 100 ms: one image per 1000 / (20 / 2) ms
    EXPECT_EQ(bathy.count(), 4);  // 0, 50, 100 and 140 ms: one record per 40 ms; 130 is too early
    EXPECT_EQ(out.packets.size(), 5u);  // every scan is forwarded, bathymetry never
    a.ProcessPacket(ScanPacket(blank));  // blank scans always pass
    EXPECT_EQ(wc.count(), 3);
    EXPECT_EQ(a.GetWaterColumnImage()->image.format(), QImage::Format_Indexed8);
    {
        ImagePresenter exporter(true, clock.Clock());
        exporter.SetCounted(false);
        EXPECT_EQ(ImagePresenter::CountedPresenters(), 2);
        QSignalSpy exported(&exporter, &ImagePresenter::WCReady);
        for (int i = 0; i < 3; ++i) exporter.ProcessPacket(ScanPacket(image));
        EXPECT_EQ(exported.count(), 3);
    }
    EXPECT_EQ(ImagePresenter::CountedPresenters(), 2);
}

TEST(ImagePresenter, AProcessorThatAsksMakesOnlyTheImagesShown) {
    // Pings every 17 ms into processor and presenter, once with the processor asking the
    // presenter first: the same pings are shown, and only they are made into images.
    std::vector<int32_t> shown[2];
    size_t made[2] = {0, 0};
    for (bool asking : {false, true}) {
        Clocked clock;
        ImageProcessor processor;
        ImagePresenter presenter(true, clock.Clock());
        Collector images;
        processor.AddOutput(&images);
        processor.AddOutput(&presenter);
        if (asking)
            processor.SetWanted([&presenter](const SonarScan& scan) { return presenter.ClaimWaterColumn(scan); });
        QObject::connect(&presenter, &ImagePresenter::WCReady,
                         [&] { shown[asking].push_back(presenter.GetWaterColumnImage()->ping_number); });
        processor.ProcessPacket(SetupPacket(SectorSetup(30, 150, 0, 20)));
        presenter.ProcessPacket(SetupPacket(SectorSetup(30, 150, 0, 20)));
        for (int ping = 1; ping <= 20; ++ping) {
            auto scan = WedgeScan();
            scan->header.ping.ping_number = ping;
            processor.ProcessPacket(ScanPacket(scan));
            clock.Advance(17);
        }
        made[asking] = images.Of<SonarScanPacket>(SonarScanType).size();
    }
    EXPECT_EQ(shown[0], (std::vector<int32_t>{1, 4, 7, 10, 13, 16, 19}));  // one image per 50 ms
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_EQ(made[0], 20u);
    EXPECT_EQ(made[1], shown[1].size());
}

// The water column's range resolution from the head's pulse length, which it gives in seconds.
TEST(ImagePresenter, WaterColumnResolutionTakesThePulseLengthInSeconds) {
    struct Case {
        float pulseSeconds;
        float bandwidth;
        double centimetres;  // c / (2 max(1/T, B)), mode 1
    } cases[] = {
        {500e-6f, 80000.0f, 0.9375},
        {5e-6f, 80000.0f, 0.375},
    };
    for (const Case& c : cases) {
        ImagePresenter p(false);
        auto setup = std::make_shared<SonarSetup>();
        setup->GetSetupData().mode = 1;
        p.ProcessPacket(SetupPacket(setup));
        auto scan = Scan(2, 0, 0.1, 30, 150, 2, [](int, int) { return 100; });
        scan->header.ping.sound_velocity = 1500.0f;
        scan->header.ping.bandwidth = c.bandwidth;
        scan->header.ping.pulse_length = c.pulseSeconds;
        p.ProcessPacket(ScanPacket(scan));
        const auto wc = p.GetWaterColumnImage();
        ASSERT_TRUE(wc);
        EXPECT_NEAR(wc->range_resolution, c.centimetres, 1e-6) << c.pulseSeconds;
    }
}

TEST(ImagePresenter, RecordsFromScansBathymetryAndSidescan) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("colourmaps")));
    OverrideApplicationFolder(dir.path());
    {
        QFile f(dir.filePath(QStringLiteral("colourmaps/redblue.povray")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream(&f) << "[0.0 color rgbt <1.0, 0.0, 0.0, 0.0>]\n[1.0 color rgbt <0.0, 0.0, 1.0, 0.0>]\n";
    }
    ImagePresenter p(false);
    p.SetColorMap(QStringLiteral("redblue"));
    p.SetColorMap(QStringLiteral("../redblue"));  // refused: the maps stay
    auto scan = Scan(2, 0, 0.1, 30, 150, 2, [](int, int b) { return b == 0 ? 0 : 65535; });
    scan->header.ping.ping_number = 42;
    scan->header.ping.tx_steering_angle = float(kPi / 6);
    scan->header.ping.bandwidth = 50000.0f;
    scan->header.ping.pulse_length = 100e-6f;  // seconds
    p.ProcessPacket(ScanPacket(scan));
    auto wc = p.GetWaterColumnImage();
    ASSERT_TRUE(wc);
    EXPECT_EQ(wc->image.size(), QSize(2, 1));
    EXPECT_EQ(wc->image.pixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(wc->image.pixel(1, 0), 0xFF0000FFu);
    EXPECT_EQ(wc->ping_number, 42);
    EXPECT_NEAR(wc->tx_direction, 30.0, 1e-4);
    // No setup yet: c / (2 · max(1 / T, B)) = 1500 / 100000 m.
    EXPECT_NEAR(wc->range_resolution, 1.5, 1e-9);

    auto bathy = std::make_shared<BathyPoints>();
    bathy->header.sound_velocity = 0.0f;  // 1500 m/s
    bathy->header.sample_rate = 7500.0f;  // 0.1 m per sample
    BathyPoint main{};
    main.sample = 100;
    main.quality = 3;
    const uint16_t gate[2] = {90, 110};
    std::memcpy(reinterpret_cast<uint8_t*>(&main) + 8, gate, 4);
    bathy->points[0].push_back(main);
    BathyPoint other = main;
    other.angle = float(-kPi / 2);
    bathy->points[2].push_back(other);
    bathy->points[3].push_back(other);  // kind 3 is not shown
    p.SetVisualizeGates(true);
    p.ProcessPacket(std::make_shared<BathyPointsPacket>(bathy));
    auto b = p.GetProcessedBathyData();
    ASSERT_TRUE(b);
    ASSERT_EQ(b->classes, (std::vector<int32_t>{3, 14, 15, 4}));
    EXPECT_NEAR(b->points[0].x, 0.0, 1e-9);
    EXPECT_NEAR(b->points[0].y, 10.0, 1e-9);
    EXPECT_NEAR(b->points[1].y, 9.0, 1e-9);
    EXPECT_NEAR(b->points[2].y, 11.0, 1e-9);
    EXPECT_NEAR(b->points[3].x, 10.0, 1e-9);
    EXPECT_NEAR(b->nadir_depth, 10.0, 1e-9);

    // Supplementary detections replace the main ones; the kind 1 and 2 points stay.
    BathyPoint supplement = main;
    supplement.sample = 50;
    supplement.quality = 2;
    bathy->supplementary_points = {supplement, supplement};
    ImagePresenter alternative(false);  // a fresh presenter: its first packet is due at once
    alternative.ProcessPacket(std::make_shared<BathyPointsPacket>(bathy));
    b = alternative.GetProcessedBathyData();
    ASSERT_EQ(b->classes, (std::vector<int32_t>{2, 2, 4}));
    EXPECT_NEAR(b->points[0].y, 5.0, 1e-9);
    EXPECT_NEAR(b->points[2].x, 10.0, 1e-9);

    auto ss = std::make_shared<MassSideScan16uPacket>();
    ss->width = 3;
    ss->height = 2;
    ss->image = std::make_shared<std::vector<unsigned short>>(std::vector<unsigned short>{0, 0, 0, 65535, 65535, 65535});
    ss->start_time = 5.0;
    ss->end_time = 9.0;
    QSignalSpy ssReady(&p, &ImagePresenter::SSReady);
    p.ProcessPacket(ss);
    ASSERT_EQ(ssReady.count(), 1);
    auto side = p.GetProcessedSideScanData();
    EXPECT_EQ(side->image.size(), QSize(3, 2));
    EXPECT_EQ(side->image.pixel(2, 1), 0xFF0000FFu);
    EXPECT_DOUBLE_EQ(side->end_time, 9.0);
    // A picture whose buffer is shorter than its size is refused; the previous one stays.
    ss->height = 5;
    p.ProcessPacket(ss);
    EXPECT_EQ(p.GetProcessedSideScanData(), side);
    OverrideApplicationFolder(QString());
}

}  // namespace

// Pictures are coloured into again only when nobody holds them: a held record or a held copy
// of a picture keeps what it showed, and a recycled picture shows the new ping.
TEST(ImagePresenter, ReusesOnlyPicturesNobodyHolds) {
    const int w = 300, h = 300;  // large enough to be coloured in bands
    const auto scanOf = [&](int value) { return Scan(w, 0, h / 10.0, 30, 150, 2, [value](int, int) { return value; }); };
    const auto sideOf = [&](unsigned short value) {
        auto ss = std::make_shared<MassSideScan16uPacket>();
        ss->width = w;
        ss->height = h;
        ss->image = std::make_shared<std::vector<unsigned short>>(size_t(w) * h, value);
        return ss;
    };
    ImagePresenter p(false);
    std::vector<QRgb> colours;
    for (int value : {1000, 30000, 60000}) {  // reference colours from a presenter of its own
        ImagePresenter reference(false);
        reference.ProcessPacket(ScanPacket(scanOf(value)));
        colours.push_back(reference.GetWaterColumnImage()->image.pixel(w / 2, h / 2));
    }
    ASSERT_NE(colours[0], colours[1]);
    ASSERT_NE(colours[1], colours[2]);

    p.ProcessPacket(ScanPacket(scanOf(1000)));
    const auto held = p.GetWaterColumnImage();  // a view keeps the record
    p.ProcessPacket(ScanPacket(scanOf(30000)));
    const QImage copy = p.GetWaterColumnImage()->image;  // a view keeps only the picture
    for (int i = 0; i < 4; ++i) p.ProcessPacket(ScanPacket(scanOf(i % 2 ? 30000 : 60000)));
    EXPECT_EQ(held->image.pixel(w / 2, h / 2), colours[0]);
    EXPECT_EQ(copy.pixel(w / 2, h / 2), colours[1]);
    EXPECT_EQ(p.GetWaterColumnImage()->image.pixel(w / 2, h / 2), colours[1]);
    p.ProcessPacket(ScanPacket(scanOf(60000)));
    EXPECT_EQ(p.GetWaterColumnImage()->image.pixel(0, 0), colours[2]);
    EXPECT_EQ(p.GetWaterColumnImage()->image.pixel(w - 1, h - 1), colours[2]);

    p.ProcessPacket(sideOf(0));
    const auto side = p.GetProcessedSideScanData();
    const QRgb first = side->image.pixel(0, 0);
    for (unsigned short v : {65535, 30000, 65535}) p.ProcessPacket(sideOf(v));
    EXPECT_EQ(side->image.pixel(w - 1, h - 1), first);
    EXPECT_NE(p.GetProcessedSideScanData()->image.pixel(w - 1, h - 1), first);
}

TEST(ProcessedWaterColData, WedgeImageOfKeepsTheProductAlive) {
    EXPECT_EQ(WedgeImageOf(nullptr), nullptr);
    auto product = std::make_shared<ProcessedWaterColData>();
    product->image = QImage(8, 4, QImage::Format_RGB32);
    product->image.fill(qRgb(1, 2, 3));
    std::weak_ptr<ProcessedWaterColData> watched = product;
    std::shared_ptr<const QImage> image = WedgeImageOf(product);
    product.reset();
    ASSERT_FALSE(watched.expired());
    EXPECT_EQ(image->size(), QSize(8, 4));
    EXPECT_EQ(image->pixel(0, 0), qRgb(1, 2, 3));
    image.reset();
    EXPECT_TRUE(watched.expired());
}

// Motion masks: each image handed on holds its scan's mask under the mask colours, whatever the
// images handed on before it and whether they are still held; a held image keeps its mask.
TEST(MotionProcessPresenter, EachImageHoldsItsMaskWhileHeld) {
    struct Case {
        int beams;
        int samples;
        int seed;
    };
    // 40 beams: rows without padding; 37: rows padded to 40 bytes; a new size between them.
    const Case cases[] = {{40, 30, 1}, {40, 30, 2}, {40, 30, 3}, {37, 30, 4}, {37, 30, 5}, {40, 30, 6},
                          {40, 30, 7}, {40, 30, 8}, {40, 30, 9}, {40, 30, 10}, {40, 30, 11}};
    const auto maskOf = [](const Case& c) {
        auto scan = Scan(c.beams, 0, c.samples / 10.0, 30, 150, 1, [&](int s, int b) {
            return int((uint32_t(s * 131 + b * 7 + c.seed) * 2654435761u) >> 24);
        });
        return scan;
    };
    // What the image of a mask is: its bytes row by row under 254 blue, 255 red, the rest clear.
    const auto expectMask = [](const QImage& image, const SonarScan& scan, int index) {
        const int w = scan.header.ping.beam_count, h = scan.header.ping.sample_count;
        ASSERT_EQ(image.format(), QImage::Format_Indexed8) << index;
        ASSERT_EQ(image.size(), QSize(w, h)) << index;
        QVector<QRgb> colours(256, 0u);
        colours[254] = 0xFF0000FFu;
        colours[255] = 0xFFFF0000u;
        EXPECT_EQ(image.colorTable(), colours) << index;
        for (int row = 0; row < h; ++row)
            ASSERT_EQ(std::memcmp(image.constScanLine(row), scan.samples.data() + size_t(row) * size_t(w), size_t(w)),
                      0)
                << index << " row " << row;
    };
    MotionProcessPresenter presenter;
    std::vector<QImage> received;
    QObject::connect(&presenter, &MotionProcessPresenter::MotionDetectImageReady,
                     [&](const QImage& image) { received.push_back(image); });
    std::vector<std::shared_ptr<SonarScan>> scans;
    std::vector<QImage> held;  // every third image stays held by a "view" until the end
    for (size_t i = 0; i < std::size(cases); ++i) {
        scans.push_back(maskOf(cases[i]));
        presenter.ProcessPacket(ScanPacket(scans.back()));
        ASSERT_EQ(received.size(), 1u) << i;
        expectMask(received.front(), *scans.back(), int(i));
        held.push_back(i % 3 == 0 ? received.front() : QImage());
        received.clear();  // the others are let go at once
    }
    for (size_t i = 0; i < held.size(); ++i)
        if (!held[i].isNull()) expectMask(held[i], *scans[i], int(i));

    // A scan shorter than its header claims makes no image.
    auto cut = maskOf(cases[0]);
    cut->samples.resize(cut->samples.size() - 1);
    presenter.ProcessPacket(ScanPacket(cut));
    EXPECT_TRUE(received.empty());
}

// Masks without motion share one all-zero image: a single set byte anywhere (first byte, block
// edges, the tail past the last whole block, last byte) still gets an image of its own, and
// neither a later mask nor a holder writing into its image changes an image handed on before.
TEST(MotionProcessPresenter, OneSetByteIsNeverShownAsAnEmptyMask) {
    struct Case {
        int beams;
        int samples;
        long set;  // the index of the one byte set to 255, -1 for none
    };
    // 40 × 30 is 1200 bytes: 9 whole blocks of 128 and a tail of 48; 37 × 30 has padded rows.
    const Case cases[] = {{40, 30, -1}, {40, 30, 0},   {40, 30, -1},  {40, 30, 127}, {40, 30, 128},
                          {40, 30, -1}, {40, 30, 1151}, {40, 30, 1152}, {40, 30, 1199}, {37, 30, -1},
                          {37, 30, 1109}, {37, 30, -1},  {40, 30, -1}};
    const auto expectBytes = [](const QImage& image, const std::vector<uint8_t>& mask, int w, int h, size_t index) {
        ASSERT_EQ(image.size(), QSize(w, h)) << index;
        ASSERT_EQ(image.format(), QImage::Format_Indexed8) << index;
        ASSERT_EQ(image.colorCount(), 256) << index;
        EXPECT_EQ(image.color(254), 0xFF0000FFu) << index;
        EXPECT_EQ(image.color(255), 0xFFFF0000u) << index;
        for (int row = 0; row < h; ++row)
            ASSERT_EQ(std::memcmp(image.constScanLine(row), mask.data() + size_t(row) * size_t(w), size_t(w)), 0)
                << index << " row " << row;
    };
    MotionProcessPresenter presenter;
    std::vector<QImage> received;
    QObject::connect(&presenter, &MotionProcessPresenter::MotionDetectImageReady,
                     [&](const QImage& image) { received.push_back(image); });
    std::vector<std::vector<uint8_t>> masks;
    std::vector<QImage> held;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        auto scan = Scan(c.beams, 0, c.samples / 10.0, 30, 150, 1, [](int, int) { return 0; });
        ASSERT_EQ(scan->samples.size(), size_t(c.beams) * size_t(c.samples));
        if (c.set >= 0) scan->samples[size_t(c.set)] = 255;
        masks.push_back(scan->samples);
        presenter.ProcessPacket(ScanPacket(scan));
        ASSERT_EQ(received.size(), 1u) << i;
        expectBytes(received.front(), masks.back(), c.beams, c.samples, i);
        held.push_back(received.front());
        // A holder of an empty image drawing into it: its own copy changes, nobody else's.
        if (c.set < 0) held.back().bits()[0] = 255;
        received.clear();
    }
    for (size_t i = 0; i < held.size(); ++i) {
        if (cases[i].set < 0) masks[i][0] = 255;  // the holder's own write
        expectBytes(held[i], masks[i], cases[i].beams, cases[i].samples, i);
    }
}
