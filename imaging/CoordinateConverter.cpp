/*
 * Converts between a sonar sector in metres and the pixels of its drawn image. New scan
 * parameters, a fixed stop range or a view flip go through _UpdateGeometry, which stores them, has
 * _RecomputeBounds derive the sector's metric size and corners, and then has SetImageSize derive
 * the scale. The point conversions read that stored state: towards pixels they mirror, turn and
 * scale, with rows growing downwards, and towards metres they undo these steps in reverse order.
 */
#include "imaging/CoordinateConverter.h"

#include "model/ISonarSetup.h"

#include <cmath>

namespace {
constexpr double kPi = 3.141592653589793;

// Turns (x, y) by `degrees` counter-clockwise. The sine and cosine of the last angle are kept:
// every point of an overlay is turned by the same angle.
Vector2D Rotated(double x, double y, double degrees) {
    if (degrees == 0.0) return Vector2D(x, y);
    // The initial values are the turn by 0 degrees, so they agree with lastDegrees. Each thread
    // keeps its own set, which needs no lock. Turning (1, 0) by 90 degrees gives (0, 1), up to
    // rounding.
    thread_local double lastDegrees = 0.0, c = 1.0, s = 0.0;
    if (degrees != lastDegrees) {
        const double r = degrees * kPi / 180.0;
        c = std::cos(r);
        s = std::sin(r);
        lastDegrees = degrees;
    }
    return Vector2D(x * c - y * s, x * s + y * c);
}
}  // namespace

CoordinateConverter::CoordinateConverter(QObject* parent) : QObject(parent) {}

double CoordinateConverter::_SpanFor(double start) const {
    // A fixed stop range wins over the setup's span: with a fixed stop of 50 and a start of 10 the
    // span is 40, and _UpdateGeometry adds the start back to reach 50. Zero or less means none is
    // fixed.
    return m_fixedStopRange > 0.0 ? m_fixedStopRange - start : m_setupSpan;
}

bool CoordinateConverter::SetFromSonarSetup(const ISonarSetup& setup) {
    const SonarSetupData& data = setup.GetSetupData();
    m_scanStart = setup.GetOldStartScan();
    m_scanStopDepth = setup.GetOldStopDepth();
    m_scanStopRange = setup.GetOldStopRange();
    // Must be stored before _SpanFor is called below, which falls back on it.
    m_setupSpan = setup.GetRangeSpan();
    m_gateByRange = setup.GetGuiGateMode() == 0;
    const double start = setup.GetRangeStart();
    // The setup's end angle becomes the left edge and its start angle the right one.
    return _UpdateGeometry(start, _SpanFor(start), data.end_angle, data.start_angle,
                           double(setup.GetOrientationAngle()) + double(setup.GetTiltAngle()), data.flip_image,
                           !data.acoustic_zoom, m_viewFlip);
}

bool CoordinateConverter::SetScanParameters(double scanStart, double scanStopDepth, double scanStopRange,
                                            double setupSpan, bool gateByRange, double start, double left,
                                            double right, double rotation, bool flip, bool zoomed) {
    m_scanStart = scanStart;
    m_scanStopDepth = scanStopDepth;
    m_scanStopRange = scanStopRange;
    m_setupSpan = setupSpan;
    m_gateByRange = gateByRange;
    return _UpdateGeometry(start, _SpanFor(start), left, right, rotation, flip, !zoomed, m_viewFlip);
}

bool CoordinateConverter::SetFixedStopRange(double value) {
    if (value == m_fixedStopRange) return false;
    // Stored first, because _SpanFor reads it for the new span.
    m_fixedStopRange = value;
    // The offset is added because _UpdateGeometry expects the total rotation and takes the offset
    // off again; passing m_rotation alone would shift it on every call.
    return _UpdateGeometry(m_startRange, _SpanFor(m_startRange), m_leftAngle, m_rightAngle,
                           m_rotation + m_rotationOffset, m_flip, m_includeSonar, m_viewFlip);
}

bool CoordinateConverter::SetViewFlip(bool value) {
    return _UpdateGeometry(m_startRange, _SpanFor(m_startRange), m_leftAngle, m_rightAngle,
                           m_rotation + m_rotationOffset, m_flip, m_includeSonar, value);
}

bool CoordinateConverter::_UpdateGeometry(double start, double span, double left, double right, double rotation,
                                          bool flip, bool includeSonar, bool viewFlip) {
    const double newStop = start + span;
    const double newRotation = rotation - m_rotationOffset;
    // Only a changed range or angle emits ScanParametersChanged; a new rotation or flip just
    // redoes the bounds. With a fixed stop range and a nonzero m_scanStopDepth there is no early
    // return, so even equal values redo the geometry.
    if (newStop != m_stopRange || start != m_startRange || left != m_leftAngle || right != m_rightAngle) {
        emit ScanParametersChanged();
    } else if (!(m_fixedStopRange > 0.0 && m_scanStopDepth != 0.0) && newRotation == m_rotation &&
               flip == m_flip && includeSonar == m_includeSonar && viewFlip == m_viewFlip) {
        return false;
    }
    m_stopRange = newStop;
    m_startRange = start;
    m_leftAngle = left;
    m_rightAngle = right;
    m_rotation = newRotation;
    m_flip = flip;
    m_includeSonar = includeSonar;
    m_viewFlip = viewFlip;
    _RecomputeBounds();
    // The pixel height stays, but the metric height may have changed, so width and scale must be
    // derived again. This also emits CoordinateConversionUpdated.
    SetImageSize(m_imageHeight);
    return true;
}

void CoordinateConverter::_RecomputeBounds() {
    const double m = m_sectorMargin;
    const bool mirrored = IsMirrored();
    double total = m_rotation + m_rotationOffset;
    // Without a margin the image corner is taken at m_rotation alone, while the metric size below
    // still comes from the total rotation.
    double drawing = m != 0.0 ? total : m_rotation;
    if (mirrored) {
        drawing = -drawing;
        total = -total;
    }
    // The image's sector, narrowed by the margin at both sides: with edges at -60 and 60 and a
    // margin of 5 it runs from -55 to 55. The second set, b, keeps the full sector.
    const auto a = RotatedWedgeCorners(m_leftAngle + m, m_rightAngle - m, m_stopRange, m_startRange, drawing,
                                       m_includeSonar);
    const auto b = RotatedWedgeCorners(m_leftAngle, m_rightAngle, m_stopRange, m_startRange, total, m_includeSonar);
    const auto& sized = m != 0.0 ? a : b;
    m_metricWidth = sized[1].Minus(sized[0]).Length();
    m_metricHeight = sized[0].Minus(sized[3]).Length();
    // Mirroring swaps the sides, so the corner at index 1 takes the place of the one at index 0.
    m_imageCorner = mirrored ? a[1] : a[0];
    m_secondCorner = mirrored ? b[1] : b[0];
    m_origin = Vector2D(0.0, 0.0);
}

void CoordinateConverter::SetImageSize(double height) {
    m_imageHeight = height;
    if (m_metricHeight != 0.0) {
        // Keeps the sector's proportions: a sector 100 m wide and 50 m high drawn 500 pixels high
        // becomes 1000 pixels wide, at 10 pixels per metre.
        m_imageWidth = height * m_metricWidth / m_metricHeight;
        m_scale = height / m_metricHeight;
    } else {
        // A sector without extent: one metre per pixel keeps every conversion defined.
        m_imageWidth = height;
        m_scale = 1.0;
    }
    emit CoordinateConversionUpdated();
}

int CoordinateConverter::GetImageSize() const { return int(std::lround(m_imageHeight)); }
int CoordinateConverter::GetImageWidth() const { return int(std::lround(m_imageWidth)); }

// Shifts the zero direction by a quarter turn: a left angle of 0 degrees gives -pi/2.
double CoordinateConverter::GetStartAngleRadians() const { return (m_leftAngle - 90.0) * kPi / 180.0; }
double CoordinateConverter::GetEndAngleRadians() const { return (m_rightAngle - 90.0) * kPi / 180.0; }

// Mirrors before turning, and _ToMetric mirrors last; the two orders must stay opposite for a
// point to come back to itself.
Vector2D CoordinateConverter::_ToPixel(double x, double y, double rotation) const {
    if (IsMirrored()) x = -x;
    const Vector2D r = Rotated(x, y, rotation);
    return Vector2D(r.x * m_scale, -r.y * m_scale);
}

Vector2D CoordinateConverter::_ToMetric(double col, double row, double rotation) const {
    if (m_scale == 0.0) return Vector2D(0.0, 0.0);
    // The same angle as in _ToPixel undoes its turn, since rows grow downwards and the sense of
    // rotation is reversed in pixel space.
    const Vector2D r = Rotated(col, row, rotation);
    Vector2D m(r.x / m_scale, -r.y / m_scale);
    if (IsMirrored()) m.x = -m.x;
    return m;
}

Vector2D CoordinateConverter::MetricToPixel(double x, double y) const { return _ToPixel(x, y, m_rotation); }

Vector2D CoordinateConverter::MetricToPixelTotal(double x, double y) const {
    return _ToPixel(x, y, m_rotation + m_rotationOffset);
}

// Leaves m_rotation out and turns by the display rotation less the offset; PixelToMetricRelative
// is its inverse.
Vector2D CoordinateConverter::MetricToPixelRelative(double x, double y) const {
    return _ToPixel(x, y, m_displayRotation - m_rotationOffset);
}

QLineF CoordinateConverter::MetricLineToPixel(const Vector2D& p1, const Vector2D& p2) const {
    const Vector2D a = MetricToPixel(p1.x, p1.y), b = MetricToPixel(p2.x, p2.y);
    return QLineF(a.x, a.y, b.x, b.y);
}

Vector2D CoordinateConverter::PixelToMetric(double col, double row) const { return _ToMetric(col, row, m_rotation); }

Vector2D CoordinateConverter::PixelToMetricRelative(double col, double row) const {
    return _ToMetric(col, row, m_displayRotation - m_rotationOffset);
}

Vector2D CoordinateConverter::ImagePixelToMetric(double col, double row) const {
    // Turns by the negated angle, unlike _ToMetric, and then counts from the image corner instead
    // of the sonar's origin. A zero scale, as an image height of 0 gives, is replaced by 1 to
    // avoid dividing by zero.
    const Vector2D r = Rotated(col, row, -m_rotation);
    const double s = m_scale != 0.0 ? m_scale : 1.0;
    // In the image's own frame: mirrored images run from the mirrored corner to the right.
    const double cornerX = IsMirrored() ? -m_imageCorner.x : m_imageCorner.x;
    return Vector2D(cornerX + r.x / s, m_imageCorner.y - r.y / s);
}

Vector2D CoordinateConverter::GetOriginPixel() const {
    // Follows the choice in _RecomputeBounds: the corner was taken at m_rotation without a margin
    // and at the total rotation with one.
    return m_sectorMargin == 0.0 ? MetricToPixel(m_imageCorner.x, m_imageCorner.y)
                                 : MetricToPixelTotal(m_imageCorner.x, m_imageCorner.y);
}

Vector2D CoordinateConverter::GetSecondOriginPixel() const {
    return MetricToPixelTotal(m_secondCorner.x, m_secondCorner.y);
}

#include "moc_CoordinateConverter.cpp"
