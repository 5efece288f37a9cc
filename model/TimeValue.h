#pragma once
// Seconds-and-microseconds time values, a monotonic clock in that form, the process clock
// (wall-clock second of first use advanced by the monotonic clock) and calendar formatting.

#include <cstdint>
#include <string>

struct TimeValue
{
    // 64-bit seconds, so values after 2038 do not wrap.
    int64_t seconds = 0;
    int32_t microseconds = 0;  // 0 to 999999 when normalised

    bool IsSet() const { return seconds > 0 || microseconds > 0; }

    // a - b in microseconds; out (when given) receives the normalised difference.
    static int64_t Difference(const TimeValue& a, const TimeValue& b, TimeValue* out = nullptr);
    static double SecondsBetween(const TimeValue& a, const TimeValue& b);
    double SecondsSince(const TimeValue& other) const { return SecondsBetween(*this, other); }
};

// Fills the value from a steady clock (arbitrary origin, never goes back) and returns 0; a
// null value is left alone. The second argument is ignored.
int32_t MonotonicNow(TimeValue* now, void* ignored = nullptr);

// The process clock. The first call fixes its base; make it before other threads use it.
TimeValue ProcessNow();

// Local calendar text of whole seconds since 1970 with a strftime format; at most 255
// characters; empty when the text does not fit or the time cannot be converted.
std::string FormatTime(int32_t seconds, const std::string& format);
std::string FormatTime(double seconds, const std::string& format);
std::string FormatTime(int64_t seconds, const std::string& format);
