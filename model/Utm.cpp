/*
 * Projects latitude and longitude in radians onto the UTM grid of the WGS84 ellipsoid by a
 * truncated series in the distance from the zone's central meridian. UtmZone and UtmProjection
 * share Usable as their gate and UnsignedZone for the zone number, so for one position the
 * automatic zone agrees between them. A rejected position yields zeros instead of an exception,
 * and the first such case is logged through a process-wide flag. Apart from that atomic flag the
 * functions keep no state of their own between calls.
 */
#include "model/Utm.h"

#include <log4cpp/Category.hh>

#include <atomic>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr double kUtmPi = 3.141592653589793;
constexpr double kA = 6378137.0;
constexpr double kAxisRatio = 0.9966471893352525;  // b / a
// Equals (1 - b/a) / (1 + b/a) and must be changed together with kAxisRatio, because the arc
// series uses one and the eccentricity the other.
constexpr double kN = 0.0016792203863837047;       // third flattening
constexpr double kK0 = 0.9996;
constexpr double kFalseEasting = 500000.0;
constexpr double kFalseNorthing = 10000000.0;

log4cpp::Category& s_utmLog = log4cpp::Category::getInstance("Utm");
std::atomic<bool> reportedBadPosition{false};

// exchange sets the flag and returns its old value in one atomic step, so of several threads with
// bad positions just one gets past it. The flag is never cleared.
void ReportBadPosition(double latitude, double longitude)
{
    if (reportedBadPosition.exchange(true))
        return;
    if (s_utmLog.isPriorityEnabled(log4cpp::Priority::WARN))
        s_utmLog.warnStream() << "Position (" << latitude << ", " << longitude
                            << ") is not a number; UTM left at zero";
}

// Needs a longitude that has passed Usable: converting NaN or a huge value to int is undefined
// behaviour.
int UnsignedZone(double longitude)
{
    // floor, not plain truncation, keeps the zones west of Greenwich apart: -3 degrees gives
    // floor(-0.5) = -1 and zone 30. At 183 degrees the sum is 30 + 31 = 61, which the step of 60
    // below turns into zone 1.
    int z = static_cast<int>(std::trunc(std::floor(longitude * 180.0 / kUtmPi / 6.0) + 31.0));
    if (z <= 0)
        z += 60;
    else if (z > 60)
        z -= 60;
    return z;
}

bool Usable(double latitude, double longitude)
{
    // Longitudes beyond a few turns would not fit the zone arithmetic.
    return std::isfinite(latitude) && std::isfinite(longitude) && std::fabs(longitude) < 4.0 * kUtmPi;
}
}  // namespace

int16_t UtmZone(double latitude, double longitude)
{
    if (!Usable(latitude, longitude)) {
        ReportBadPosition(latitude, longitude);
        return 0;
    }
    const int z = UnsignedZone(longitude);
    return static_cast<int16_t>(latitude < 0.0 ? -z : z);
}

UtmPosition UtmProjection(double latitude, double longitude, int16_t zone, bool automaticZone)
{
    UtmPosition result;
    if (!Usable(latitude, longitude)) {
        ReportBadPosition(latitude, longitude);
        return result;
    }
    const double phi = latitude;
    const double e2 = 1.0 - kAxisRatio * kAxisRatio;
    const double n = kN, n2 = n * n, n3 = n2 * n, n4 = n3 * n;

    // Length of the meridian arc from the equator to phi, in metres and before scaling. It is odd
    // in phi, so southern latitudes give a negative length.
    const double m = 6367444.657122589 *
                     ((1.0 + n2 / 4.0 + n4 / 64.0) * phi - 1.5 * (n - n3 / 8.0) * std::sin(2.0 * phi) +
                      0.9375 * (n2 - n4 / 4.0) * std::sin(4.0 * phi) -
                      0.7291666666666666 * n3 * std::sin(6.0 * phi) + 0.615234375 * n4 * std::sin(8.0 * phi));

    const int z = automaticZone ? UnsignedZone(longitude) : std::abs(static_cast<int>(zone));
    // Central meridian of the zone in radians; zone 32 gives 32 * 6 - 183 = 9 degrees.
    const double lambda0 = (z * 6.0 - 183.0) * kUtmPi / 180.0;
    double dl = longitude - lambda0;
    // The series needs the short way round to the central meridian. Longitude 179 with zone 1,
    // centred on -177, gives 356 degrees, which becomes -4.
    if (dl >= kUtmPi)
        dl -= 2.0 * kUtmPi;
    else if (dl < -kUtmPi)  // across the antimeridian from the other side (zone given explicitly)
        dl += 2.0 * kUtmPi;

    const double s = std::sin(phi), c = std::cos(phi);
    // Radius of curvature in the prime vertical at this latitude.
    const double bigN = kA / std::sqrt(1.0 - e2 * s * s);
    const double t = std::tan(phi), t2 = t * t, t4 = t2 * t2, t6 = t4 * t2;
    const double h2 = e2 * c * c / (1.0 - e2), h4 = h2 * h2, h6 = h4 * h2, h8 = h4 * h4;
    const double c2 = c * c, c3 = c2 * c, c5 = c3 * c2, c7 = c5 * c2;
    const double l2 = dl * dl, l3 = l2 * dl, l4 = l2 * l2, l5 = l4 * dl, l6 = l4 * l2, l7 = l6 * dl, l8 = l4 * l4;

    // Only odd powers of dl occur here, so the offset changes sign across the central meridian and
    // a point on it gets exactly the false easting.
    const double easting =
        kK0 * bigN *
            (dl * c + l3 * c3 / 6.0 * (1.0 - t2 + h2) +
             l5 * c5 / 120.0 * (5.0 - 18.0 * t2 + t4 + 14.0 * h2 - 58.0 * t2 * h2 + 13.0 * h4 + 4.0 * h6 -
                                64.0 * t2 * h4 - 24.0 * t2 * h6) +
             l7 * c7 / 5040.0 * (61.0 - 479.0 * t2 + 179.0 * t4 - t6)) +
        kFalseEasting;

    // Only even powers of dl occur here, so points equally far east and west share a northing. The
    // arc is divided by bigN because the factor in front multiplies it back.
    double northing =
        kK0 * bigN *
        (m / bigN + l2 / 2.0 * s * c + l4 / 24.0 * s * c3 * (5.0 - t2 + 9.0 * h2 + 4.0 * h4) +
         l6 / 720.0 * s * c5 *
             (61.0 - 58.0 * t2 + t4 + 270.0 * h2 - 330.0 * t2 * h2 + 445.0 * h4 + 324.0 * h6 - 680.0 * t2 * h4 +
              88.0 * h8 - 600.0 * t2 * h6 - 192.0 * t2 * h8) +
         l8 / 40320.0 * s * c7 * (1385.0 - 311.0 * t2 + 543.0 * t4 - t6));
    // Turns the negative arc of the south into a positive northing, just under 10000000 close to
    // the equator. Latitude 0 counts as north and stays 0.
    if (phi < 0.0)
        northing += kFalseNorthing;

    // The sign comes from the latitude, even where the caller's zone had the other sign.
    result.zone = static_cast<int16_t>(phi < 0.0 ? -z : z);
    result.easting = easting;
    result.northing = northing;
    return result;
}
