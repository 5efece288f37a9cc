#pragma once
// The transmit pulse of a head as the sonar state manager derives it from setup and state.

#include <cstdint>

struct TxPulseSettings
{
    double frequency = 0.0;             // kHz
    double bandwidth = 0.0;             // kHz
    int32_t amplitude = 0;
    double sweep_time = 0.0;            // microseconds
    bool matched_filter = false;
    double frequency_separation = 0.0;  // kHz
    double requested_frequency = 0.0;   // kHz

    // Every difference below 0.1 in magnitude.
    bool NearlyEqual(const TxPulseSettings& other) const;
    bool Differs(const TxPulseSettings& other) const { return !NearlyEqual(other); }

    // The two heads of a dual-head pair: requested frequency minus / plus half the separation
    // (or half the bandwidth when the separation is negative); the upper one has its bandwidth negated.
    TxPulseSettings LowerHeadSettings() const;
    TxPulseSettings UpperHeadSettings() const;

    // a with a's requested frequency, the narrower bandwidth and the longer sweep of the two.
    static TxPulseSettings Combine(const TxPulseSettings& a, const TxPulseSettings& b);

    bool IsValid() const { return frequency > 0.0 && sweep_time > 0.0; }
};
