#pragma once
// Geographic positions to UTM grid coordinates on WGS84 (transverse Mercator forward series).

#include <cstdint>

struct UtmPosition
{
    int16_t zone = 0;  // negative on the southern hemisphere
    double easting = 0.0;
    double northing = 0.0;
};

// Zone of a position given in radians; 1 to 60, negated south of the equator. 0 for a
// position that is not a finite number.
int16_t UtmZone(double latitude, double longitude);

// Latitude and longitude in radians. With automaticZone the zone follows from the longitude,
// otherwise the given zone (its sign ignored) names the central meridian. A position that is
// not finite gives a zeroed result.
UtmPosition UtmProjection(double latitude, double longitude, int16_t zone, bool automaticZone);
