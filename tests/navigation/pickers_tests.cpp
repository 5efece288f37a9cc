#include "navigation/Pickers.h"

#include "FakePosData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

namespace {

std::string PickError(const InterpolatePicker& p, double t)
{
    try {
        p.Pick(t);
    } catch (const std::domain_error& e) {
        return e.what();
    }
    return {};
}

InterpolatePicker Series(std::initializer_list<std::pair<double, double>> samples,
                         InterpolatePicker::Wrap wrap = InterpolatePicker::Wrap::None)
{
    InterpolatePicker p(wrap);
    for (const auto& s : samples)
        p.Add(s.first, s.second);
    return p;
}

}  // namespace

TEST(InterpolatePickerTest, WindowRules)
{
    const auto p = Series({{0, 0}, {1, 10}, {2, 20}, {3, 30}});
    struct Case {
        double t;
        const char* error;  // prefix, or null for a value
    } cases[] = {
        {1.5, nullptr},
        {0.5, "Must be at least four data points."},
        {3.0, "InterpolatePicker::Pick: Too Late"},
        {-1.0, "InterpolatePicker::Pick: Too Early"},
        {1.0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        if (c.error)
            EXPECT_EQ(PickError(p, c.t).rfind(c.error, 0), 0u) << PickError(p, c.t);
        else
            EXPECT_NEAR(p.Pick(c.t), 10.0 * c.t, 1e-12);
    }
    EXPECT_TRUE(p.Covers(0, 3));
    EXPECT_FALSE(p.Covers(-0.1, 3));
    EXPECT_FALSE(p.Covers(0, 3.1));
    EXPECT_FALSE(InterpolatePicker().Covers(0, 0));
}

TEST(InterpolatePickerTest, KeepsTheFiftyNewestAndRejectsRepeatedTimes)
{
    InterpolatePicker p;
    for (int i = 0; i < 51; ++i)
        p.Add(i, i);
    EXPECT_EQ(p.Size(), 50u);
    EXPECT_EQ(PickError(p, 0.5), "InterpolatePicker::Pick: Too Early");
    EXPECT_NEAR(p.Pick(10.5), 10.5, 1e-12);
    p.Reset();
    EXPECT_EQ(p.Size(), 0u);

    const auto dup = Series({{0, 0}, {1, 1}, {1, 1}, {2, 2}, {3, 3}});
    EXPECT_EQ(PickError(dup, 1.5).rfind("Abscissas must be listed in strictly increasing order", 0), 0u);
}

TEST(InterpolatePickerTest, UnwrapsAnglesAcrossTheirSeam)
{
    const double d = 0.01;
    struct Case {
        InterpolatePicker::Wrap wrap;
        double start;
        double expected;  // at t = 1.5
    } cases[] = {
        // Heading stepping through north: 2π-2d, 2π-d, 0, d.
        {InterpolatePicker::Wrap::ZeroToTwoPi, 2 * M_PI - 2 * d, 2 * M_PI - 0.5 * d},
        // Heading through north the other way, with the result just past north.
        {InterpolatePicker::Wrap::ZeroToTwoPi, 2 * M_PI - d, 0.5 * d},
        // Longitude through the antimeridian.
        {InterpolatePicker::Wrap::MinusPiToPi, M_PI - 2 * d, M_PI - 0.5 * d},
        {InterpolatePicker::Wrap::MinusPiToPi, M_PI - d, -M_PI + 0.5 * d},
    };
    for (const auto& c : cases) {
        InterpolatePicker p(c.wrap);
        for (int i = 0; i < 4; ++i) {
            double v = c.start + i * d;
            if (c.wrap == InterpolatePicker::Wrap::ZeroToTwoPi && v >= 2 * M_PI)
                v -= 2 * M_PI;
            if (c.wrap == InterpolatePicker::Wrap::MinusPiToPi && v >= M_PI)
                v -= 2 * M_PI;
            p.Add(i, v);
        }
        EXPECT_NEAR(p.Pick(1.5), c.expected, 1e-12) << c.start;
    }
}

TEST(PickerTest, AttitudeAndPositionReadTheirParts)
{
    AttitudePicker attitude;
    UtmPicker utm;
    for (int i = 0; i < 4; ++i) {
        FakePosData::Values v;
        v.time = 100 + i;
        v.heading = 0.1 * i;
        v.pitch = 0.01 * i;
        v.roll = -0.02 * i;
        v.latitude = 0.7;
        v.longitude = 0.1;
        const auto rec = FakePosData::Make(FakePosData::kAttitude | FakePosData::kPosition, v);
        attitude.Add(*rec);
        utm.Add(*rec);
        attitude.Add(*FakePosData::Make(FakePosData::kHeave, v));  // no attitude part: ignored
    }
    EXPECT_TRUE(attitude.Covers(100, 103));
    EXPECT_NEAR(attitude.PickHeading(101.5), 0.15, 1e-12);
    EXPECT_NEAR(attitude.PickPitch(101.5), 0.015, 1e-12);
    EXPECT_NEAR(attitude.PickRoll(101.5), -0.03, 1e-12);
    const UtmPosition p = utm.PickPosition(101.5);
    const UtmPosition direct = UtmProjection(0.7, 0.1, 0, true);
    EXPECT_EQ(p.zone, direct.zone);
    EXPECT_NEAR(p.easting, direct.easting, 1e-6);
    EXPECT_NEAR(p.northing, direct.northing, 1e-6);
}

TEST(DatumPickerTest, NearestRecordWithinAQuarterSecond)
{
    struct Case {
        std::vector<double> keys;
        double t;
        bool ok;
        double chosenAltitude;
    } cases[] = {
        {{10.0, 11.0}, 10.2, true, 10.0},  {{10.0, 11.0}, 9.9, true, 10.0},
        {{10.0, 11.0}, 11.2, true, 11.0},  {{10.0, 11.0}, 10.3, false, 0},
        {{10.0, 11.0}, 10.75, false, 0},   {{10.0, 10.25}, 10.125, true, 10.0},
        {{}, 10.0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        AltitudeDatumPicker p;
        for (double k : c.keys) {
            FakePosData::Values v;
            v.time = k;
            v.altitude = k;  // altitude names the record
            p.Add(*FakePosData::Make(FakePosData::kPosition, v));
        }
        EXPECT_EQ(p.Pick(c.t), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(p.Apply(2.0), c.chosenAltitude - 2.0);
        }
    }
}

TEST(DatumPickerTest, HeaveApplyAndFirstRecordPerKeyKept)
{
    HeaveDatumPicker p;
    FakePosData::Values v;
    v.time = 5.0;
    v.heave = 0.5;
    p.Add(*FakePosData::Make(FakePosData::kHeave, v));
    v.heave = 0.9;
    p.Add(*FakePosData::Make(FakePosData::kHeave, v));
    p.Add(*FakePosData::Make(FakePosData::kPosition, v));  // no heave part: ignored
    EXPECT_EQ(p.Size(), 1u);
    ASSERT_TRUE(p.Pick(5.1));
    EXPECT_DOUBLE_EQ(p.Apply(10.0), 9.5);
}

TEST(DatumPickerTest, TrimRules)
{
    auto filled = [](std::vector<double> keys) {
        AltitudeDatumPicker p;
        for (double k : keys) {
            FakePosData::Values v;
            v.time = k;
            p.Add(*FakePosData::Make(FakePosData::kPosition, v));
        }
        return p;
    };
    auto p = filled({85, 89.9, 90, 95});
    p.Trim(100.0);
    EXPECT_EQ(p.Size(), 2u);
    EXPECT_TRUE(p.Covers(90, 95));
    EXPECT_FALSE(p.Covers(89.9, 95));
    p = filled({85, 89.9, 90, 95});
    p.Trim(200.0);
    EXPECT_EQ(p.Size(), 0u);
    std::vector<double> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(i);
    p = filled(many);
    p.Trim(0.0);
    EXPECT_EQ(p.Size(), 500u);
    EXPECT_TRUE(p.Covers(100, 599));
    EXPECT_FALSE(p.Covers(99, 599));
}

TEST(PickerTest, PanAndNoOp)
{
    PanRotatorPicker pan;
    EXPECT_FALSE(pan.HasData());
    FakePosData::Values v;
    v.pan = 0.3;
    v.time = 1000;
    pan.Add(*FakePosData::Make(FakePosData::kPan, v));
    v.pan = -0.2;
    v.time = 1;  // older, still the latest received
    pan.Add(*FakePosData::Make(FakePosData::kPan, v));
    EXPECT_TRUE(pan.HasData());
    EXPECT_DOUBLE_EQ(pan.GetPanAngle(), -0.2);

    NoOpPicker none;
    const UtmPosition p = none.PickPosition(123.0);
    EXPECT_EQ(p.zone, 31);
    EXPECT_EQ(p.easting, 0.0);
    EXPECT_EQ(p.northing, 166021.443);
    EXPECT_TRUE(none.Pick(1.0));
    EXPECT_EQ(none.Apply(4.5), 4.5);
}
