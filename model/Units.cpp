/*
 * Converts lengths and beam angles, and relates slant range to depth through the sine of the
 * wedge's edge angles. Depth is range times the smaller edge sine, and range is depth divided by
 * it; the mode decides whether that sine gets a lower limit.
 */
#include "model/Units.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kUnitsDegToRad = 0.017453292519943295;
constexpr double kFeet = 0.3048;
constexpr double kMile = 1.609334;
}  // namespace

double FeetToMeters(double feet) { return feet * kFeet; }
double MetersToFeet(double meters) { return meters / kFeet; }
double MilesToKilometres(double miles) { return miles * kMile; }
double KilometresToMiles(double kilometres) { return kilometres / kMile; }

// Beam angle 90 maps to 0 radians.
float BeamAngleToRadians(float beamAngle) { return (beamAngle - 90.0f) * 0.017453292f; }
float RadiansToBeamAngle(float radians) { return radians * 57.29578f + 90.0f; }

double SmallerEdgeSine(double angleA, double angleB)
{
    // Angles are in degrees: 30 and 90 give 0.5, so a range of 100 corresponds to a depth of 50.
    return std::min(std::sin(angleA * kUnitsDegToRad), std::sin(angleB * kUnitsDegToRad));
}

double FlooredEdgeSine(double angleA, double angleB, int mode)
{
    double s = SmallerEdgeSine(angleA, angleB);
    // The limit is the sine of 10 degrees, about 0.174, which keeps the range within about 5.8
    // times the depth; it also replaces zero and negative sines.
    if (mode == 1 || mode == 2)
        s = std::max(s, std::sin(0.17453292519943295));
    return s;
}

double RangeFromDepth(double depth, double angleA, double angleB, int mode)
{
    const double s = FlooredEdgeSine(angleA, angleB, mode);
    if (s == 0.0)
        return 0.0;
    return depth / s;
}

double DepthFromRange(double range, double angleA, double angleB)
{
    return range * SmallerEdgeSine(angleA, angleB);
}

double DepthFromRangeFloored(double range, double angleA, double angleB, int mode)
{
    return range * FlooredEdgeSine(angleA, angleB, mode);
}

float SpanFromDepths(float start, float stopDepth, float angleA, float angleB, int mode)
{
    const float s = static_cast<float>(FlooredEdgeSine(angleA, angleB, mode));
    if (s == 0.0f)
        return 0.0f;
    // start is a range, not a depth: stop depth 50 at sine 0.5 with start 20 gives a span of 80.
    return stopDepth / s - start;
}

float StopDepthFromRange(float span, float start, float angleA, float angleB)
{
    // Uses the sine without the limit, so it reverses SpanFromDepths only where the limit did not
    // apply: 0.5 x (80 + 20) is 50 again.
    const float s = static_cast<float>(SmallerEdgeSine(angleA, angleB));
    return s * (span + start);
}
