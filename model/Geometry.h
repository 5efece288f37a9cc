#pragma once
// Plane vectors, angles in degrees, line segments and the bounding box of a wedge.

#include <array>

class Angle
{
public:
    Angle(double degrees = 0.0) : m_degrees(degrees) {}  // NOLINT: degrees convert implicitly
    static Angle FromRadians(double radians);
    static Angle Zero() { return Angle(0.0); }

    double Degrees() const { return m_degrees; }
    double Radians() const;

    Angle Plus(double degrees) const { return Angle(m_degrees + degrees); }
    // In (limit - 360, limit].
    Angle NormalizedBelow(double limit) const;
    // In [bound, bound + 2 pi), bound given in radians; the result is in degrees.
    Angle Normalized(double lowerBoundRadians) const;
    // Within the sector running counter-clockwise from start to end; equal limits are the full circle.
    bool IsBetween(Angle start, Angle end) const;

private:
    double m_degrees;
};

class Vector2D
{
public:
    double x = 0.0;
    double y = 0.0;

    Vector2D() = default;
    Vector2D(double x_, double y_) : x(x_), y(y_) {}
    static Vector2D Zero() { return Vector2D(); }
    void Set(double x_, double y_)
    {
        x = x_;
        y = y_;
    }

    Vector2D Plus(const Vector2D& v) const { return Vector2D(x + v.x, y + v.y); }
    Vector2D Minus(const Vector2D& v) const { return Vector2D(x - v.x, y - v.y); }
    void Add(const Vector2D& v)
    {
        x += v.x;
        y += v.y;
    }
    void Subtract(const Vector2D& v)
    {
        x -= v.x;
        y -= v.y;
    }
    Vector2D Scaled(double k) const { return Vector2D(x * k, y * k); }
    void Scale(double k)
    {
        x *= k;
        y *= k;
    }

    double Length() const;
    Angle GetAngle() const;           // -180 to 180
    double GetAngle0To360() const;    // [0, 360)
    double GetAngleRadians() const;   // atan2(y, x)
    void SetPolar(double length, Angle angle);
    void SetAngle(Angle angle);
    void SetLength(double length);
    void Rotate(Angle degrees);  // counter-clockwise
};

class LineSegment
{
public:
    Vector2D start;
    Vector2D end;

    LineSegment() = default;
    LineSegment(const Vector2D& s, const Vector2D& e) : start(s), end(e) {}
    Vector2D Direction() const { return end.Minus(start); }
    double Length() const { return Direction().Length(); }
    void SetDirection(const Vector2D& v) { end = start.Plus(v); }
    void SetLength(double length);
};

struct WedgeBox
{
    double max_x = 0.0;
    double min_x = 0.0;
    double max_y = 0.0;
    double min_y = 0.0;
};

// Box around the wedge running counter-clockwise from startAngle to endAngle (degrees) between
// the two radii; with includeApex the origin is inside too.
WedgeBox WedgeBoundingBox(double endAngle, double startAngle, double outerRadius, double innerRadius,
                          bool includeApex);

// Corners (min x, max y), (max x, max y), (max x, min y), (min x, min y) of the box aligned with
// the frame rotated by rotation degrees, given back in the unrotated frame.
std::array<Vector2D, 4> RotatedWedgeCorners(double endAngle, double startAngle, double outerRadius,
                                            double innerRadius, double rotation, bool includeApex);
