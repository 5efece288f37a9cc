// Lengths, speeds and per-distance values shown in metric or imperial units.
#include "CustomControls/UnitSystemView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using zelk_gui_facade::UnitSystemView;

namespace {

// Checks that a new unit view is metric and leaves values unchanged, and that its conversions
// match fixed numbers in both unit systems. SetUnitSystem picks the system; scalar, vector and
// list conversions are then held against the same row of expected values, so they have to agree on
// one factor. The last test feeds converted values back through the opposite conversion and
// expects the start value.
TEST(UnitSystemView, NewViewIsMetricAndConvertsNothing)
{
    UnitSystemView view;
    EXPECT_TRUE(view.IsMetric());
    EXPECT_EQ(view.LengthUnit(), "m");
    EXPECT_EQ(view.SpeedUnit(), "m/s");
    // One byte leaves room for a flag but not for a stored factor or unit text.
    EXPECT_EQ(sizeof(UnitSystemView), 1u);
}

TEST(UnitSystemView, ConversionsInBothUnitSystems)
{
    // A foot is 0.3048 m, so 1 m shows as 1 / 0.3048 = 3.2808 ft and 10 ft are 3.048 m.
    // Per-distance values go the other way: a mile is 1.609344 km, so 60 per km become 60 *
    // 1.609344 = 96.56064 per mile.
    const struct {
        bool metric;
        const char* length;
        const char* speed;
        double toLength;    // of 1 m
        double fromLength;  // of 10 shown
        double toPerDistance;    // of 60 per km
        double fromPerDistance;  // of 96.56064 shown
    } cases[] = {
        {true, "m", "m/s", 1.0, 10.0, 60.0, 96.56064},
        {false, "ft", "ft/s", 3.280839895013123, 3.048, 96.56064, 60.0},
    };
    for (const auto& c : cases) {
        UnitSystemView view;
        view.SetUnitSystem(c.metric);
        EXPECT_EQ(view.IsMetric(), c.metric);
        EXPECT_EQ(view.LengthUnit(), c.length);
        EXPECT_EQ(view.SpeedUnit(), c.speed);
        EXPECT_NEAR(view.ToDisplayLength(1.0), c.toLength, 1e-12) << c.length;
        EXPECT_NEAR(view.FromDisplayLength(10.0), c.fromLength, 1e-12) << c.length;
        EXPECT_NEAR(view.ToDisplayPerDistance(60.0), c.toPerDistance, 1e-12) << c.length;
        EXPECT_NEAR(view.FromDisplayPerDistance(96.56064), c.fromPerDistance, 1e-12) << c.length;

        double x = 0, y = 0, z = 0;
        view.ToDisplayVector(1.0, -2.0, 0.0, x, y, z);
        EXPECT_NEAR(x, c.toLength, 1e-12);
        EXPECT_NEAR(y, -2.0 * c.toLength, 1e-12);
        EXPECT_EQ(z, 0.0);
        view.FromDisplayVector(10.0, 20.0, -10.0, x, y, z);
        EXPECT_NEAR(x, c.fromLength, 1e-12);
        EXPECT_NEAR(y, 2.0 * c.fromLength, 1e-12);
        EXPECT_NEAR(z, -c.fromLength, 1e-12);

        const std::vector<double> shown = view.ToDisplayLengths({0.0, 1.0, 200.0});
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_EQ(shown[0], 0.0);
        EXPECT_NEAR(shown[1], c.toLength, 1e-12);
        EXPECT_NEAR(shown[2], 200.0 * c.toLength, 1e-9);
        EXPECT_TRUE(view.ToDisplayLengths({}).empty());
    }
}

TEST(UnitSystemView, RoundTripsGiveTheValueBack)
{
    const double values[] = {0.0, 0.3048, 1.0, -12.5, 1234.5678, 1e-6, 96.56064};
    for (bool metric : {true, false}) {
        UnitSystemView view;
        view.SetUnitSystem(metric);
        for (double v : values) {
            // The tolerance is absolute near zero and grows with the value: about 1e-12 for 1e-6,
            // but about 1.2e-9 for 1234.5678, where rounding errors are larger too.
            EXPECT_NEAR(view.FromDisplayLength(view.ToDisplayLength(v)), v, 1e-12 * (1 + std::abs(v)));
            EXPECT_NEAR(view.ToDisplayLength(view.FromDisplayLength(v)), v, 1e-12 * (1 + std::abs(v)));
            EXPECT_NEAR(view.FromDisplayPerDistance(view.ToDisplayPerDistance(v)), v, 1e-12 * (1 + std::abs(v)));
            double x = 0, y = 0, z = 0;
            view.ToDisplayVector(v, 2 * v, -v, x, y, z);
            // The same variables are input and output, so writing one result must not disturb a
            // component that is still to be converted.
            view.FromDisplayVector(x, y, z, x, y, z);
            EXPECT_NEAR(x, v, 1e-12 * (1 + std::abs(v)));
            EXPECT_NEAR(y, 2 * v, 1e-12 * (1 + std::abs(v)));
            EXPECT_NEAR(z, -v, 1e-12 * (1 + std::abs(v)));
        }
    }
}

}  // namespace
