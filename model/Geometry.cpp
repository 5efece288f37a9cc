/*
 * Wraps angles, moves vectors between Cartesian and polar form, and boxes wedges on top of both.
 * Angles are stored in degrees and become radians around the trigonometric calls. WedgeBoundingBox
 * starts from the four wedge corners and asks Angle::IsBetween which axis directions the arc
 * crosses; RotatedWedgeCorners calls it on a turned wedge and turns the box back through
 * Vector2D::Rotate. The state shared between calls is one flag that limits the bad-angle warning.
 */
#include "model/Geometry.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDegToRad = 0.017453292519943295;

log4cpp::Category& s_geometryLog = log4cpp::Category::getInstance("Geometry");
std::atomic<bool> reportedBadAngle{false};

void ReportBadAngle(double value)
{
    // The atomic exchange lets one caller through per run of the program, even when several
    // threads meet a bad angle at once.
    if (reportedBadAngle.exchange(true))
        return;
    if (s_geometryLog.isPriorityEnabled(log4cpp::Priority::WARN))
        s_geometryLog.warnStream() << "Angle " << value << " cannot be normalised; left unchanged";
}
}  // namespace

Angle Angle::FromRadians(double radians) { return Angle(radians * 180.0 / kPi); }

double Angle::Radians() const { return m_degrees * kPi / 180.0; }

Angle Angle::NormalizedBelow(double limit) const
{
    double v = m_degrees;
    if (!std::isfinite(v) || !std::isfinite(limit)) {
        ReportBadAngle(v);
        return *this;
    }
    // Far away values are brought near first so the loops below stay short.
    if (std::fabs(v - limit) > 3600.0)
        v = limit + std::fmod(v - limit, 360.0);
    // The lower end is excluded and the upper kept: with limit 180, -180 becomes 180 and 190
    // becomes -170.
    while (v <= limit - 360.0)
        v += 360.0;
    while (v > limit)
        v -= 360.0;
    return Angle(v);
}

Angle Angle::Normalized(double lowerBoundRadians) const
{
    double v = Radians();
    v -= std::floor(v / kTwoPi) * kTwoPi;
    // With a bound of -pi and an angle of 270 degrees, c is 0 and d is pi; v = 1.5 pi is not below
    // d, so r = 1.5 pi - pi - pi, or -90 degrees.
    const double c = std::ceil(lowerBoundRadians / kTwoPi);
    const double d = (1.0 - c) * kTwoPi + lowerBoundRadians;
    const double r = v < d ? v + c * kTwoPi : v + lowerBoundRadians - d;
    return FromRadians(r);
}

bool Angle::IsBetween(Angle start, Angle end) const
{
    const double a = Normalized(0.0).Degrees();
    const double s = start.Normalized(0.0).Degrees();
    const double e = end.Normalized(0.0).Degrees();
    if (s < e)
        return s <= a && a <= e;
    // The sector passes through 0: from 350 to 10, 5 is inside by the second test and 180 fails
    // both.
    return s <= a || a <= e;
}

double Vector2D::Length() const { return std::sqrt(x * x + y * y); }

Angle Vector2D::GetAngle() const { return Angle(std::atan2(y, x) * 180.0 / kPi); }

double Vector2D::GetAngle0To360() const
{
    double r = std::atan2(y, x);
    // atan2 gives negative values below the x axis: (0, -1) yields -90 degrees, moved to 270.
    if (r < 0.0)
        r += kTwoPi;
    return r * 180.0 / kPi;
}

double Vector2D::GetAngleRadians() const { return std::atan2(y, x); }

void Vector2D::SetPolar(double length, Angle angle)
{
    const double r = angle.Degrees() * kPi / 180.0;
    x = std::cos(r) * length;
    y = std::sin(r) * length;
}

void Vector2D::SetAngle(Angle angle) { SetPolar(Length(), angle); }

// A zero vector has angle 0 from atan2, so it grows along +x: (0, 0) with length 5 becomes (5, 0).
void Vector2D::SetLength(double length) { SetPolar(length, GetAngle()); }

void Vector2D::Rotate(Angle degrees) { SetPolar(Length(), GetAngle().Plus(degrees.Degrees())); }

void LineSegment::SetLength(double length)
{
    Vector2D d = Direction();
    d.SetLength(length);
    SetDirection(d);
}

WedgeBox WedgeBoundingBox(double endAngle, double startAngle, double outerRadius, double innerRadius,
                          bool includeApex)
{
    const double angles[4] = {endAngle, endAngle, startAngle, startAngle};
    const double radii[4] = {outerRadius, innerRadius, outerRadius, innerRadius};
    Vector2D corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = Vector2D(std::cos(angles[i] * kDegToRad) * radii[i], std::sin(angles[i] * kDegToRad) * radii[i]);

    double maxX = corners[0].x, minX = corners[0].x, maxY = corners[0].y, minY = corners[0].y;
    for (int i = 1; i < 4; ++i) {
        if (corners[i].x > maxX)
            maxX = corners[i].x;
        if (corners[i].x < minX)
            minX = corners[i].x;
        if (corners[i].y > maxY)
            maxY = corners[i].y;
        if (corners[i].y < minY)
            minY = corners[i].y;
    }

    WedgeBox box;
    // Where the arc crosses an axis direction it reaches beyond its corners: from 45 to 135
    // degrees with outer radius 10 the corners stop at y = 7.07, but the box goes up to 10.
    box.max_x = Angle(0.0).IsBetween(startAngle, endAngle) ? outerRadius : maxX;
    box.max_y = Angle(90.0).IsBetween(startAngle, endAngle) ? outerRadius : maxY;
    box.min_x = Angle(180.0).IsBetween(startAngle, endAngle) ? -outerRadius : minX;
    box.min_y = Angle(270.0).IsBetween(startAngle, endAngle) ? -outerRadius : minY;
    if (includeApex) {
        box.max_x = std::max(box.max_x, 0.0);
        box.max_y = std::max(box.max_y, 0.0);
        box.min_x = std::min(box.min_x, 0.0);
        box.min_y = std::min(box.min_y, 0.0);
    }
    return box;
}

std::array<Vector2D, 4> RotatedWedgeCorners(double endAngle, double startAngle, double outerRadius,
                                            double innerRadius, double rotation, bool includeApex)
{
    const WedgeBox b =
        WedgeBoundingBox(endAngle + rotation, startAngle + rotation, outerRadius, innerRadius, includeApex);
    std::array<Vector2D, 4> corners = {Vector2D(b.min_x, b.max_y), Vector2D(b.max_x, b.max_y),
                                       Vector2D(b.max_x, b.min_y), Vector2D(b.min_x, b.min_y)};
    // The box was aligned with the axes after adding rotation, so turning by the opposite angle
    // brings it back over the unturned wedge.
    for (Vector2D& c : corners)
        c.Rotate(-rotation);
    return corners;
}
