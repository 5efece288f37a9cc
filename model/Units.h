#pragma once
// Unit conversions and the range/depth conversions through the edges of a sonar sector.
// Angles are degrees; 90 is the centre of a sector steered to direction 0.

double FeetToMeters(double feet);
double MetersToFeet(double meters);
double MilesToKilometres(double miles);
double KilometresToMiles(double kilometres);

// Beam angle in degrees (90 = sonar axis) to radians about the axis, and back; single precision.
float BeamAngleToRadians(float beamAngle);
float RadiansToBeamAngle(float radians);

// The smaller of the sines of the two edge angles; for mode 1 or 2 raised to at least sin(10 deg).
double SmallerEdgeSine(double angleA, double angleB);
double FlooredEdgeSine(double angleA, double angleB, int mode);

// depth / floored smaller sine; 0 when that divisor is 0.
double RangeFromDepth(double depth, double angleA, double angleB, int mode);
// range x smaller sine (no floor).
double DepthFromRange(double range, double angleA, double angleB);
// range x floored smaller sine.
double DepthFromRangeFloored(double range, double angleA, double angleB, int mode);
// stopDepth / floored smaller sine - start, in single precision; 0 when the divisor is 0.
float SpanFromDepths(float start, float stopDepth, float angleA, float angleB, int mode);
// smaller sine x (span + start), in single precision.
float StopDepthFromRange(float span, float start, float angleA, float angleB);
