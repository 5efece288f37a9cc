// Beam-to-pixel maps: caching, orientation, transparent border, window mode.

#include "imaging/CoordinateConverter.h"
#include "imaging/ImageRemapper.h"
#include "imaging/ImagingTestSupport.h"

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

struct Fixture {
    std::shared_ptr<CoordinateConverter> conv = std::make_shared<CoordinateConverter>();
    ImageRemapper remapper{conv};
    RemapParameters params;
    std::shared_ptr<SonarScan> scan;
    int step;

    explicit Fixture(int bytes = 2, std::shared_ptr<SonarSetup> setup = SectorSetup(30, 150, 0, 10))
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
    Fixture f;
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
        Fixture f(bytes);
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
    Fixture f;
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
    Fixture wide(4);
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
    Fixture f;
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
    Fixture z(2, zoomed);
    SonarScan a, b;
    z.remapper.UpdateROI(z.params, true);
    z.remapper.RemapROI(*z.scan, a);
    EXPECT_EQ(z.remapper.GetParametersROI()->row_length, 0);
    z.remapper.Remap(*z.scan, b);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NEAR(double(z.At(a, 7, 90)), 200.0, 5.0);
}

}  // namespace
