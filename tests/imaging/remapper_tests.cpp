// Beam-to-pixel maps: caching, orientation, transparent border, window mode, and the remap by
// tiles (8-bit scans of mostly zeros, as motion masks are, too) equal to one whole cv::remap, in
// each vector form of the 16-bit remap.

#include "imaging/CoordinateConverter.h"
#include "imaging/ImageRemapper.h"
#include "imaging/ImagingTestSupport.h"
#include "imaging/VectorForm.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <random>

using namespace imaging_test;

namespace {

struct RemapperFixture {
    std::shared_ptr<CoordinateConverter> conv = std::make_shared<CoordinateConverter>();
    ImageRemapper remapper{conv};
    RemapParameters params;
    std::shared_ptr<SonarScan> scan;
    int step;

    explicit RemapperFixture(int bytes = 2, std::shared_ptr<SonarSetup> setup = SectorSetup(30, 150, 0, 10))
        : step(bytes == 1 ? 40 : 100) {
        conv->SetFromSonarSetup(*setup);
        conv->SetImageSize(100);
        scan = Scan(3, setup->GetSetupData().start_scan, 10, 30, 150, bytes, [this](int, int b) { return step * (b + 1); });
        params.beam_angles = scan->beam_angles;
        params.beams = 3;
        params.samples = scan->header.ping.sample_count;
        params.width = conv->GetImageWidth();
        params.height = conv->GetImageSize();
        params.start_range = setup->GetSetupData().start_scan;
        params.stop_range = 10.0;
    }
    // Pixel of a metric point in the image.
    std::pair<int, int> Pixel(double range, double degrees) const {
        const Vector2D origin = conv->MetricToPixel(conv->GetImageCorner().x, conv->GetImageCorner().y);
        const Vector2D p = conv->MetricToPixel(range * std::cos(degrees * kPi / 180), range * std::sin(degrees * kPi / 180));
        return {int(std::lround(p.x - origin.x)), int(std::lround(p.y - origin.y))};
    }
    uint32_t At(const SonarScan& image, double range, double degrees) const {
        const auto px = Pixel(range, degrees);
        return Sample(image, px.first, px.second);
    }
};

TEST(ImageRemapper, ParametersCompareWithinTolerances) {
    RemapperFixture f;
    EXPECT_TRUE(f.remapper.Update(f.params, false));
    const uint64_t builds = f.remapper.GetBuildCount();
    RemapParameters near = f.params;
    near.stop_range += 0.005;
    near.beam_angles[1] += 0.00005f;
    EXPECT_FALSE(f.remapper.Update(near, false));
    EXPECT_EQ(f.remapper.GetBuildCount(), builds);
    EXPECT_TRUE(f.remapper.Update(near, true));
    near.stop_range += 0.02;
    EXPECT_NE(near, f.params);
    EXPECT_TRUE(f.remapper.Update(near, false));
}

TEST(ImageRemapper, FirstBeamOnTheRightUnlessMirrored) {
    for (int bytes : {1, 2}) {
        RemapperFixture f(bytes);
        SonarScan image;
        f.remapper.Update(f.params, true);
        f.remapper.Remap(*f.scan, image);
        ASSERT_EQ(image.header.ping.beam_count, f.params.width);
        ASSERT_EQ(image.header.ping.sample_count, 100);
        const double tol = 0.15 * f.step;
        EXPECT_NEAR(double(f.At(image, 5, 35)), 1.08 * f.step, tol) << bytes;
        EXPECT_NEAR(double(f.At(image, 5, 145)), 2.92 * f.step, tol) << bytes;
        f.conv->SetViewFlip(true);
        f.remapper.Update(f.params, true);
        f.remapper.Remap(*f.scan, image);
        // Mirrored: the first beam (real 35 degrees) is drawn on the image's left half.
        const auto first = f.Pixel(5, 35);
        EXPECT_LT(first.first, f.params.width / 2);
        EXPECT_NEAR(double(Sample(image, first.first, first.second)), 1.08 * f.step, tol) << bytes;
        const auto last = f.Pixel(5, 145);
        EXPECT_GT(last.first, f.params.width / 2);
        EXPECT_NEAR(double(Sample(image, last.first, last.second)), 2.92 * f.step, tol) << bytes;
    }
}

TEST(ImageRemapper, OutsideTheWedgeKeepsItsValue) {
    RemapperFixture f;
    SonarScan image;
    f.remapper.Update(f.params, true);
    f.remapper.Remap(*f.scan, image);
    EXPECT_EQ(Sample(image, 0, 0), 0u);  // the top-left corner lies beyond the stop range
    uint16_t marker = 7777;
    std::memcpy(image.samples.data(), &marker, 2);
    f.remapper.Remap(*f.scan, image);
    EXPECT_EQ(Sample(image, 0, 0), 7777u);
    EXPECT_NEAR(double(f.At(image, 5, 90)), 200.0, 5.0);
    // Samples of 4 bytes: an image of the right size without content.
    RemapperFixture wide(4);
    SonarScan out;
    wide.remapper.Update(wide.params, true);
    wide.remapper.Remap(*wide.scan, out);
    EXPECT_EQ(out.samples.size(), size_t(wide.params.width) * 100u * 4u);
    EXPECT_EQ(std::count(out.samples.begin(), out.samples.end(), 0), long(out.samples.size()));
    // A scan of another shape than the maps: no new content.
    auto other = Scan(4, 0, 10, 30, 150, 2, [](int, int) { return 500; });
    f.remapper.Remap(*other, out);
    EXPECT_EQ(f.At(out, 5, 90), 0u);
}

TEST(ImageRemapper, WindowModeMatchesTheFullMapAndFallsBack) {
    RemapperFixture f;
    SonarScan full, window;
    f.remapper.Update(f.params, true);
    f.remapper.Remap(*f.scan, full);
    EXPECT_TRUE(f.remapper.UpdateROI(f.params, true));
    EXPECT_EQ(f.remapper.GetParametersROI()->row_length, 200);
    f.remapper.RemapROI(*f.scan, window);
    for (double deg : {35.0, 60.0, 90.0, 120.0, 145.0})
        EXPECT_NEAR(double(f.At(window, 6, deg)), double(f.At(full, 6, deg)), 20.0) << deg;
    // Unchanged input: the window tables are not recomputed.
    const uint64_t builds = f.remapper.GetBuildCount();
    f.remapper.UpdateROI(f.params, false);
    EXPECT_EQ(f.remapper.GetBuildCount(), builds);

    // A zoomed sector whose corner lies farther than H pixels from the sonar: full maps.
    auto zoomed = SectorSetup(30, 150, 5, 10);
    zoomed->GetSetupData().acoustic_zoom = true;
    RemapperFixture z(2, zoomed);
    SonarScan a, b;
    z.remapper.UpdateROI(z.params, true);
    z.remapper.RemapROI(*z.scan, a);
    EXPECT_EQ(z.remapper.GetParametersROI()->row_length, 0);
    z.remapper.Remap(*z.scan, b);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NEAR(double(z.At(a, 7, 90)), 200.0, 5.0);
}


// One cv::remap of the whole image over the remapper's maps: what every ping must equal.
void ReferenceRemap(const SonarScan& scan, const float* beamMap, const float* sampleMap, size_t step, int w, int h,
                    cv::Mat& reference) {
    const PingHeader& in = scan.header.ping;
    const bool bytes1 = scan.StoredBytesPerSample() == 1;
    const cv::Mat src(in.sample_count, in.beam_count, bytes1 ? CV_8UC1 : CV_16UC1,
                      const_cast<uint8_t*>(scan.samples.data()));
    const cv::Mat mapX(h, w, CV_32FC1, const_cast<float*>(beamMap), step * sizeof(float));
    const cv::Mat mapY(h, w, CV_32FC1, const_cast<float*>(sampleMap), step * sizeof(float));
    cv::remap(src, reference, mapX, mapY, bytes1 ? cv::INTER_CUBIC : cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
}

TEST(ImageRemapper, TiledRemapMatchesOneWholeRemap) {
    std::mt19937 random(7);
    // Pings in turn: empty, a blob, a blob elsewhere with the edge samples set, empty again (the
    // blobs' pixels must go back to zero), dense noise, empty, one corner sample, empty, the first
    // blob again where the tiles held only zeros for several pings, empty.
    const auto blob = [](int s, int b) { return s >= 40 && s < 45 && b >= 60 && b < 64 ? 255 : 0; };
    const std::vector<std::function<int(int, int)>> pings = {
        [](int, int) { return 0; },
        blob,
        [](int s, int b) { return (s >= 70 && s < 73 && b >= 20 && b < 22) || (s == 99 && b == 127) ? 254 : 0; },
        [](int, int) { return 0; },
        [&random](int, int) { return int(random() % 65536); },
        [](int, int) { return 0; },
        [](int s, int b) { return s == 0 && b == 0 ? 255 : 0; },
        [](int, int) { return 0; },
        blob,
        [](int, int) { return 0; },
    };
    for (int bytes : {1, 2})
    for (bool window : {false, true}) {
        RemapperFixture f(bytes);
        f.conv->SetImageSize(300);
        f.params.width = f.conv->GetImageWidth();
        f.params.height = f.conv->GetImageSize();
        f.params.beams = 128;
        SonarScan image;
        cv::Mat reference(f.params.height, f.params.width, bytes == 1 ? CV_8UC1 : CV_16UC1, cv::Scalar(0));
        for (size_t i = 0; i < pings.size(); ++i) {
            auto scan = Scan(128, 0, 10, 30, 150, bytes, [&](int s, int b) {
                const int v = pings[i](s, b);
                return bytes == 1 ? v % 256 : v;
            });
            f.params.beam_angles = scan->beam_angles;
            f.params.samples = scan->header.ping.sample_count;
            const float* beams = nullptr;
            const float* samples = nullptr;
            size_t step = size_t(f.params.width);
            if (window) {
                f.remapper.UpdateROI(f.params, i == 0);
                const RemapParametersROI& p = *f.remapper.GetParametersROI();
                ASSERT_GT(p.row_length, 0);
                f.remapper.RemapROI(*scan, image);
                beams = p.beam_map.data() + p.window_start;
                samples = p.sample_map.data() + p.window_start;
                step = size_t(p.row_length);
            } else {
                f.remapper.Update(f.params, i == 0);
                f.remapper.Remap(*scan, image);
                beams = f.remapper.GetParameters()->beam_map.data();
                samples = f.remapper.GetParameters()->sample_map.data();
            }
            ReferenceRemap(*scan, beams, samples, step, f.params.width, f.params.height, reference);
            ASSERT_EQ(image.samples.size(), reference.total() * reference.elemSize()) << i;
            EXPECT_TRUE(std::equal(image.samples.begin(), image.samples.end(), reference.data))
                << bytes << " bytes, window " << window << ", ping " << i;
            if (i == 1) {
                EXPECT_GT(std::count_if(image.samples.begin(), image.samples.end(), [](uint8_t v) { return v != 0; }),
                          10)
                    << bytes << window;
                // Outside the wedge a value stays, in tiles that read only zeros too.
                image.samples[0] = 9;
                reference.data[0] = 9;
            }
        }
        EXPECT_EQ(image.samples[0], 9) << bytes << window;
    }
}

// Restores the widest vector form when a test ends.
struct FormLimit {
    explicit FormLimit(imaging::VectorForm form) { imaging::LimitVectorForm(form); }
    ~FormLimit() { imaging::LimitVectorForm(imaging::VectorForm::Avx512); }
};

TEST(ImageRemapper, EveryVectorFormGivesOneWholeRemapsPixels) {
    // Image rows whose written pixels do not fill whole vectors, rows with a hole (a sector that
    // starts away from the sonar), the window tables, and a scan too large for packed sample
    // indices (2048 x 1030 samples).
    struct Case {
        int beams;
        double start, stop;
        int height;
        bool window;
    } cases[] = {{128, 0, 10, 300, false}, {128, 0, 10, 300, true}, {61, 0, 10, 97, false},
                 {128, 4, 10, 300, false}, {2048, 0, 103, 60, false}};
    std::mt19937 random(11);
    const std::vector<std::function<int(int, int)>> pings = {
        [&random](int, int) { return int(random() % 65536); },
        [&random](int, int) { return int(random() % 65536); },
        [](int, int) { return 65535; },  // the largest sums: rounding and the clamp at the top
        [](int s, int b) { return (s * 7 + b * 13) % 3 == 0 ? 65535 : (s + b) % 2; },
    };
    for (auto form : {imaging::VectorForm::Plain, imaging::VectorForm::Avx2, imaging::VectorForm::Avx512}) {
        FormLimit limit(form);
        for (const Case& c : cases) {
            RemapperFixture f(2, SectorSetup(30, 150, c.start, c.stop));
            f.conv->SetImageSize(c.height);
            f.params.width = f.conv->GetImageWidth();
            f.params.height = f.conv->GetImageSize();
            f.params.beams = c.beams;
            f.params.stop_range = c.stop;
            SonarScan image;
            cv::Mat reference(f.params.height, f.params.width, CV_16UC1, cv::Scalar(0));
            for (size_t i = 0; i < pings.size(); ++i) {
                auto scan = Scan(c.beams, c.start, c.stop, 30, 150, 2, pings[i]);
                f.params.beam_angles = scan->beam_angles;
                f.params.samples = scan->header.ping.sample_count;
                const RemapParameters* p = nullptr;
                size_t start = 0, step = size_t(f.params.width);
                if (c.window) {
                    f.remapper.UpdateROI(f.params, i == 0);
                    f.remapper.RemapROI(*scan, image);
                    const RemapParametersROI& roi = *f.remapper.GetParametersROI();
                    ASSERT_GT(roi.row_length, 0);
                    p = &roi;
                    start = roi.window_start;
                    step = size_t(roi.row_length);
                } else {
                    f.remapper.Update(f.params, i == 0);
                    f.remapper.Remap(*scan, image);
                    p = f.remapper.GetParameters().get();
                }
                ReferenceRemap(*scan, p->beam_map.data() + start, p->sample_map.data() + start, step, f.params.width,
                               f.params.height, reference);
                ASSERT_EQ(image.samples.size(), reference.total() * reference.elemSize());
                EXPECT_TRUE(std::equal(image.samples.begin(), image.samples.end(), reference.data))
                    << "form " << int(form) << ", " << c.beams << " beams, height " << c.height << ", window "
                    << c.window << ", ping " << i;
                if (i == 0) {
                    // Pixels that are not written keep their value: a pattern shows which are.
                    auto* pixels = reinterpret_cast<uint16_t*>(image.samples.data());
                    for (size_t k = 0; k < reference.total(); ++k)
                        pixels[k] = reference.ptr<uint16_t>()[k] = uint16_t(k * 7919 + 13);
                }
            }
        }
    }
}

}  // namespace
