// Wedge geometry: bounds, image size, conversions and change reports.

#include "imaging/CoordinateConverter.h"
#include "imaging/ImagingTestSupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace imaging_test;

namespace {

void Expect(const Vector2D& v, double x, double y, double tol = 1e-6) {
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
}

TEST(CoordinateConverter, BoundingRectangleOfTheSector) {
    CoordinateConverter c;
    EXPECT_TRUE(c.SetFromSonarSetup(*SectorSetup(30, 150, 0, 10)));
    EXPECT_NEAR(c.GetMetricWidth(), 17.3205, 1e-4);
    EXPECT_NEAR(c.GetMetricHeight(), 10.0, 1e-9);
    Expect(c.GetImageCorner(), -8.660254, 10.0);

    // Zoomed (the sonar not included) from 5 m: y runs from 2.5 to 10.
    auto zoomed = SectorSetup(30, 150, 5, 10);
    zoomed->GetSetupData().acoustic_zoom = true;
    c.SetFromSonarSetup(*zoomed);
    EXPECT_FALSE(c.IsSonarIncluded());
    EXPECT_NEAR(c.GetMetricHeight(), 7.5, 1e-9);
    Expect(c.GetImageCorner(), -8.660254, 10.0);
}

TEST(CoordinateConverter, ImageSizeAndScale) {
    CoordinateConverter c;
    QSignalSpy updated(&c, &CoordinateConverter::CoordinateConversionUpdated);
    c.SetFromSonarSetup(*SectorSetup(0, 180, 0, 10));  // 20 m wide, 10 m high
    c.SetImageSize(500);
    EXPECT_EQ(c.GetImageWidth(), 1000);
    EXPECT_EQ(c.GetImageSize(), 500);
    EXPECT_DOUBLE_EQ(c.GetScale(), 50.0);
    EXPECT_DOUBLE_EQ(c.GetPixelArea(), 1.0 / 2500.0);
    EXPECT_EQ(updated.count(), 2);
    // Metric to pixel and back; the sonar is at the origin, rows grow downwards.
    Expect(c.MetricToPixel(1.0, 2.0), 50.0, -100.0);
    Expect(c.PixelToMetric(50.0, -100.0), 1.0, 2.0);
    Expect(c.ImagePixelToMetric(0, 0), -10.0, 10.0);
    Expect(c.ImagePixelToMetric(1000, 500), 10.0, 0.0);
    // A sector without extent keeps the conversions finite.
    CoordinateConverter empty;
    empty.SetImageSize(384);
    EXPECT_TRUE(std::isfinite(empty.GetScale()));
    Expect(empty.PixelToMetric(10, 10), 10.0 / empty.GetScale(), -10.0 / empty.GetScale());
}

TEST(CoordinateConverter, MirroringNegatesX) {
    CoordinateConverter c;
    auto s = SectorSetup(30, 100, 0, 10);
    c.SetFromSonarSetup(*s);
    c.SetImageSize(100);
    const Vector2D plain = c.MetricToPixel(3.0, 4.0);
    const Vector2D cornerPlain = c.GetImageCorner();
    EXPECT_TRUE(c.SetViewFlip(true));
    EXPECT_TRUE(c.IsMirrored());
    const Vector2D flipped = c.MetricToPixel(3.0, 4.0);
    EXPECT_NEAR(flipped.x, -plain.x, 1e-9);
    EXPECT_NEAR(flipped.y, plain.y, 1e-9);
    Expect(c.PixelToMetric(flipped.x, flipped.y), 3.0, 4.0);
    // The image corner becomes the rectangle's top-right corner.
    EXPECT_NEAR(c.GetImageCorner().x, 10.0 * std::cos(30.0 * kPi / 180.0), 1e-6);
    EXPECT_LT(cornerPlain.x, 0.0);
    // The flip byte of the setup and the view flip cancel.
    s->GetSetupData().flip_image = true;
    c.SetFromSonarSetup(*s);
    EXPECT_FALSE(c.IsMirrored());
}

TEST(CoordinateConverter, ChangeReportsAndFixedStopRange) {
    CoordinateConverter c;
    auto setup = SectorSetup(30, 150, 0, 20);
    setup->GetSetupData().roll_compensation = 1;
    c.SetFromSonarSetup(*setup);
    QSignalSpy scan(&c, &CoordinateConverter::ScanParametersChanged);
    EXPECT_FALSE(c.SetFromSonarSetup(*setup));
    // The rotation offset alone waits for the next update, which then reports a change.
    c.SetRotationOffset(5.0);
    EXPECT_DOUBLE_EQ(c.GetRotation().Degrees(), 0.0);
    EXPECT_TRUE(c.SetFromSonarSetup(*setup));
    EXPECT_DOUBLE_EQ(c.GetRotation().Degrees(), -5.0);
    EXPECT_DOUBLE_EQ(c.GetTotalRotation().Degrees(), 0.0);
    EXPECT_EQ(scan.count(), 0);
    c.SetRotationOffset(0.0);
    c.SetFromSonarSetup(*setup);

    EXPECT_FALSE(c.SetFixedStopRange(-1.0));
    EXPECT_TRUE(c.SetFixedStopRange(35.5));
    EXPECT_DOUBLE_EQ(c.GetStopRange(), 35.5);
    EXPECT_DOUBLE_EQ(c.GetSetupStopRange(), 20.0);
    EXPECT_EQ(scan.count(), 1);
    EXPECT_TRUE(c.SetFixedStopRange(-1.0));
    EXPECT_DOUBLE_EQ(c.GetStopRange(), 20.0);
}

}  // namespace
