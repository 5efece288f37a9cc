/*
 * Compares transmit pulses with a tolerance, splits one pulse into a lower and an upper head's,
 * and merges two into one. Splitting and merging start from requested_frequency and overwrite
 * frequency in a copy; the inputs stay unchanged.
 */
#include "model/TxPulseSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
bool Close(double a, double b) { return std::fabs(a - b) < 0.1; }

double HalfSpacing(const TxPulseSettings& s)
{
    // A negative separation selects the bandwidth, whose magnitude is taken because it may be
    // negated: separation -1 with bandwidth -20 gives 10.
    return 0.5 * (s.frequency_separation < 0.0 ? std::fabs(s.bandwidth) : s.frequency_separation);
}
}  // namespace

bool TxPulseSettings::NearlyEqual(const TxPulseSettings& other) const
{
    // Amplitudes are widened to 64 bits so the subtraction cannot overflow; being integers, they
    // must be equal to pass.
    return Close(frequency, other.frequency) && Close(bandwidth, other.bandwidth) &&
           std::llabs(static_cast<long long>(amplitude) - other.amplitude) < 0.1 &&
           Close(sweep_time, other.sweep_time) && Close(matched_filter ? 1.0 : 0.0, other.matched_filter ? 1.0 : 0.0) &&
           Close(requested_frequency, other.requested_frequency) &&
           Close(frequency_separation, other.frequency_separation);
}

TxPulseSettings TxPulseSettings::LowerHeadSettings() const
{
    TxPulseSettings s = *this;
    s.frequency = requested_frequency - HalfSpacing(*this);
    return s;
}

TxPulseSettings TxPulseSettings::UpperHeadSettings() const
{
    TxPulseSettings s = *this;
    s.frequency = requested_frequency + HalfSpacing(*this);
    s.bandwidth = -bandwidth;
    return s;
}

TxPulseSettings TxPulseSettings::Combine(const TxPulseSettings& a, const TxPulseSettings& b)
{
    TxPulseSettings s = a;
    s.frequency = a.requested_frequency;
    // Magnitudes are compared, so the result is never negative even if an input's bandwidth was
    // negated.
    s.bandwidth = std::min(std::fabs(a.bandwidth), std::fabs(b.bandwidth));
    s.sweep_time = std::max(a.sweep_time, b.sweep_time);
    return s;
}
