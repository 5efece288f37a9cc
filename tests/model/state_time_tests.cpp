/*
 * Checks time arithmetic and formatting, the sliding averages built on counts or ages, and the
 * text and equality of the navigation system record. The time tests rely on differences being
 * normalised to non-negative microseconds, and formatting is tested under a fixed time zone. The
 * time-window filter takes its clock as a callable, so the tests move time by changing a captured
 * tick count instead of waiting.
 */
#include "model/INSSystem.h"
#include "model/MovingAverage.h"
#include "model/TimeValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

TEST(TimeValueTest, Differences)
{
    TimeValue d;
    // 10.000200 s minus 9.900000 s is 0.100200 s, so a second has to be borrowed for the
    // microseconds to stay positive.
    EXPECT_EQ(TimeValue::Difference({10, 200}, {9, 900000}, &d), 100200);
    EXPECT_EQ(d.seconds, 0);
    EXPECT_EQ(d.microseconds, 100200);
    EXPECT_EQ(TimeValue::Difference({5, 0}, {6, 1}, &d), -1000001);
    // A negative difference is rounded down in the seconds, with the microseconds kept from 0 to
    // 999999: -2 s + 999999 us = -1000001 us.
    EXPECT_EQ(d.seconds, -2);
    EXPECT_EQ(d.microseconds, 999999);
    EXPECT_DOUBLE_EQ(TimeValue::SecondsBetween({12, 500000}, {10, 0}), 2.5);
    EXPECT_DOUBLE_EQ((TimeValue{10, 0}).SecondsSince({12, 500000}), -2.5);
    // Past 2038 the seconds do not wrap.
    EXPECT_EQ(TimeValue::Difference({4102444800LL, 0}, {2147483647LL, 0}), (4102444800LL - 2147483647LL) * 1000000);

    EXPECT_FALSE((TimeValue{0, 0}).IsSet());
    EXPECT_TRUE((TimeValue{0, 1}).IsSet());
    EXPECT_FALSE((TimeValue{-1, 0}).IsSet());
}

TEST(TimeValueTest, ClocksNeverGoBack)
{
    // A null target is accepted and still reports success.
    EXPECT_EQ(MonotonicNow(nullptr), 0);
    TimeValue a, b;
    EXPECT_EQ(MonotonicNow(&a), 0);
    EXPECT_EQ(MonotonicNow(&b, nullptr), 0);
    EXPECT_GE(TimeValue::Difference(b, a), 0);
    EXPECT_GE(a.microseconds, 0);
    EXPECT_LT(a.microseconds, 1000000);

    const TimeValue p1 = ProcessNow();
    const TimeValue p2 = ProcessNow();
    EXPECT_GE(TimeValue::Difference(p2, p1), 0);
    // Starts at the wall-clock second of first use.
    EXPECT_LE(std::llabs(p1.seconds - static_cast<int64_t>(std::time(nullptr))), 5);
}

TEST(TimeValueTest, Formatting)
{
    // Formatting follows the process time zone, so it is set and reloaded with tzset before the
    // first call.
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(FormatTime(int32_t(0), "%Y-%m-%d %H:%M:%S"), "1970-01-01 00:00:00");
    // The fraction is cut off, not rounded; rounding up would show 00:00:00 of the next day.
    EXPECT_EQ(FormatTime(86399.9, "%H:%M:%S"), "23:59:59");
    EXPECT_EQ(FormatTime(int64_t(4102444800LL), "%Y"), "2100");
    // Values that cannot become a calendar time give an empty string and not an error.
    EXPECT_EQ(FormatTime(NAN, "%Y"), "");
    EXPECT_EQ(FormatTime(1e300, "%Y"), "");
    EXPECT_EQ(FormatTime(int32_t(0), std::string(300, 'x')), "");  // does not fit
}

TEST(MovingAverage, CountWindows)
{
    // The window holds one sample more than the number passed in. The fourth addition drops the 1
    // and averages (2 + 3 + 4) / 3 = 3.
    MovingAverageFilter<double> f(2);
    EXPECT_EQ(f.Add(1), 1.0);
    EXPECT_EQ(f.Add(2), 1.5);
    EXPECT_EQ(f.Add(3), 2.0);
    EXPECT_EQ(f.Add(4), 3.0);
    EXPECT_EQ(f.Samples(), (std::vector<double>{2, 3, 4}));

    MovingAverageFilter<double> zero(0);
    zero.Add(5);
    EXPECT_EQ(zero.Add(9), 9.0);

    MovingAverageFilter<ValueAtTime<double>> stamped(0);
    stamped.Add({1, 5});
    const auto last = stamped.Add({2, 7});
    EXPECT_EQ(last.value, 7.0);
    EXPECT_EQ(last.time, 2.0);

    MovingAverageFilter<ValueAtTime<double>> two(1);
    two.Add({10, 1});
    const auto avg = two.Add({12, 3});
    EXPECT_EQ(avg.value, 2.0);
    // The value is averaged, (1 + 3) / 2 = 2, but the time is that of the newest sample and not
    // the mean of 11.
    EXPECT_EQ(avg.time, 12.0);
}

TEST(MovingAverage, TimeWindow)
{
    int64_t now = 1000 * 10000000LL;  // injected clock, 100 ns ticks
    TimeBasedMovingAverageFilter<double> f(30, [&] { return now; });
    f.Add({970.0, 1});  // exactly 30 s old at the next additions: kept
    f.Add({975.0, 3});
    // The sample at 969 is already 31 s old but sits behind one that is exactly 30 s old, so it
    // stays: (1 + 3 + 5) / 3 = 3.
    EXPECT_EQ(f.Add({969.0, 5}).value, 3.0);
    EXPECT_EQ(f.Samples().size(), 3u);
    now += 10000000LL;  // one second later the first is 31 s old and goes
    // Only the sample at 970 leaves, which gives (3 + 5 + 7) / 3 = 5.
    EXPECT_EQ(f.Add({1001.0, 7}).value, 5.0);
    // Trimming stops at the first sample young enough, even with an older one behind it.
    ASSERT_EQ(f.Samples().size(), 3u);
    EXPECT_EQ(f.Samples().front().time, 975.0);

    int64_t t2 = 100 * 10000000LL;
    TimeBasedMovingAverageFilter<double> g(30, [&] { return t2; });
    EXPECT_EQ(g.AddNow(4), 4.0);
    t2 += 31 * 10000000LL;
    EXPECT_EQ(g.AddNow(8), 8.0);  // the old one is dropped, the newest stays
    EXPECT_EQ(g.Samples().size(), 1u);
}

TEST(INSSystemTest, TextAndEquality)
{
    EXPECT_EQ(INSSystem().ToText(), "Type:\t\tUnknown\nIMU:\t\tUnknown");
    INSSystem n("50131-2", false, 2, {0, 0, 0}, {0.1, 0.2, 0.3});
    n.SetImuCode(4);
    EXPECT_EQ(n.ToText(), "Type:\t\tNovatel\nIMU:\t\tAP20/IMU82");
    INSSystem odd("x", false, 5, {0, 0, 0}, {0, 0, 0});
    odd.SetImuCode(7);
    // An unlisted type adds neither a name nor the line break, so the IMU part follows on the same
    // line.
    EXPECT_EQ(odd.ToText(), "Type:\t\tIMU:\t\tAP30/IMU89");
    for (int16_t code : {0, 5, 6, 8, -1})
        EXPECT_EQ(INSSystem::ImuName(code), "Unknown") << code;
    EXPECT_EQ(INSSystem::ImuName(1), "AP18/IMU69");

    INSSystem a("50131-2", false, 1, {1, 2, 3}, {4, 5, 6});
    INSSystem b("50131-2", true, 1, {1, 2, 3}, {4, 5, 6});
    EXPECT_EQ(a, b);  // foreignHead is not compared
    EXPECT_EQ(a.GetModelName(), "Unknown");
    // The two triples passed to the constructor fill lever arms 2 and 3. Arm 1 starts at zero,
    // which the next comparison depends on.
    EXPECT_EQ(a.GetLeverArm3()[2], 6.0);
    b.SetLeverArm1({0, 0, -0.0});
    EXPECT_EQ(a, b);  // 0.0 and -0.0 are equal
    // NaN equals nothing, so a record holding one differs from its peers.
    b.SetLeverArm1({0, NAN, 0});
    EXPECT_NE(a, b);
    b = a;
    b.SetModelName("Model");
    EXPECT_NE(a, b);
    b = a;
    b.SetLeverArm2({1, 2, 3.5});
    EXPECT_NE(a, b);
    b = a;
    b.SetImuCode(3);
    EXPECT_NE(a, b);
    EXPECT_NE(a, INSSystem("50131-3", false, 1, {1, 2, 3}, {4, 5, 6}));
    EXPECT_NE(a, INSSystem("50131-2", false, 2, {1, 2, 3}, {4, 5, 6}));
}
