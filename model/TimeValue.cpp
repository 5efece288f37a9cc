/*
 * Subtracts and reads time values, derives a process clock from them and formats seconds as local
 * calendar text. ProcessNow adds the monotonic time elapsed since its first call to the wall-clock
 * second taken then, so later changes of the system clock do not move it. The FormatTime overloads
 * all end in the 64-bit one.
 */
#include "model/TimeValue.h"

#include <log4cpp/Category.hh>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>

namespace
{
log4cpp::Category& s_timeValueLog = log4cpp::Category::getInstance("TimeValue");
std::atomic<bool> reportedBadTime{false};

int64_t baseWallClock = 0;
TimeValue baseMonotonic;
}  // namespace

int64_t TimeValue::Difference(const TimeValue& a, const TimeValue& b, TimeValue* out)
{
    int64_t seconds = a.seconds - b.seconds;
    int64_t micro = static_cast<int64_t>(a.microseconds) - b.microseconds;
    // Borrows seconds until the microseconds are not negative. 5 s 100000 minus 3 s 900000 gives 2
    // s and -800000, then 1 s and 200000. A difference of minus half a second is held as -1 s and
    // 500000, and the return value is still -500000.
    while (micro < 0) {
        micro += 1000000;
        seconds -= 1;
    }
    if (out) {
        out->seconds = seconds;
        out->microseconds = static_cast<int32_t>(micro);
    }
    return seconds * 1000000 + micro;
}

double TimeValue::SecondsBetween(const TimeValue& a, const TimeValue& b)
{
    return static_cast<double>(Difference(a, b)) / 1000000.0;
}

int32_t MonotonicNow(TimeValue* now, void*)
{
    if (!now)
        return 0;
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(t).count();
    now->seconds = us / 1000000;
    now->microseconds = static_cast<int32_t>(us % 1000000);
    return 0;
}

TimeValue ProcessNow()
{
    // Zero marks the base as not yet taken. Both halves are read together and neither is locked.
    if (baseWallClock == 0) {
        baseWallClock = static_cast<int64_t>(std::time(nullptr));
        MonotonicNow(&baseMonotonic);
    }
    TimeValue m;
    MonotonicNow(&m);
    TimeValue d;
    TimeValue::Difference(m, baseMonotonic, &d);
    TimeValue result;
    result.seconds = baseWallClock + d.seconds;
    // These microseconds count from the first call, not from a wall-clock second boundary.
    result.microseconds = d.microseconds;
    return result;
}

std::string FormatTime(int64_t seconds, const std::string& format)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local))
        return std::string();
    char buffer[256];
    // strftime returns 0 when the text and its terminator do not fit, which yields an empty
    // string.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, n);
}

std::string FormatTime(int32_t seconds, const std::string& format)
{
    return FormatTime(static_cast<int64_t>(seconds), format);
}

std::string FormatTime(double seconds, const std::string& format)
{
    const double whole = std::trunc(seconds);
    // Beyond this the calendar year no longer fits the conversion.
    if (!std::isfinite(whole) || std::fabs(whole) > 6.7e16) {
        // exchange lets only one caller find the flag clear, even when threads race, so a repeated
        // bad time does not flood the log.
        if (!reportedBadTime.exchange(true) && s_timeValueLog.isPriorityEnabled(log4cpp::Priority::WARN))
            s_timeValueLog.warnStream() << "Time " << seconds << " cannot be formatted";
        return std::string();
    }
    return FormatTime(static_cast<int64_t>(whole), format);
}
