/*
 * Keeps one sector's ranges, angles, scale and image bounds as plain numbers, filled by the
 * setters and read back through getters that combine them on the fly. A default object has equal
 * start and stop ranges and a zero scale, so code that draws from it tests HasRange first, as the
 * grid factory does. GetStartAngle and GetEndAngle give the sector without rotation, while the
 * view angles add the rotations at the moment of the call. Two signals let views follow changes.
 */
#pragma once
// The wedge geometry shared by the image nodes and the views: sector, range gate, rotation,
// mirroring and image size, with conversions between metric sonar coordinates (x right,
// y along the sector's 90-degree direction, metres) and pixels (column right, row down).
// No lock: it belongs to the thread of its owner.

#include "model/Geometry.h"

#include <QLineF>
#include <QObject>

class ISonarSetup;

class CoordinateConverter : public QObject {
    Q_OBJECT
public:
    explicit CoordinateConverter(QObject* parent = nullptr);

    // ---- setters; those that change the sector return whether the geometry changed
    bool SetFromSonarSetup(const ISonarSetup& setup);
    // Several doubles stand next to each other here, so two swapped arguments compile without
    // complaint; keep the order scan gate, setup span, then start range and angles. The depth and
    // range stops are both passed, and gateByRange picks the one that GetScanStop returns.
    bool SetScanParameters(double scanStart, double scanStopDepth, double scanStopRange, double setupSpan,
                           bool gateByRange, double start, double left, double right, double rotation, bool flip,
                           bool zoomed);
    bool SetFixedStopRange(double value);
    bool SetViewFlip(bool value);
    // This setter and the next two only store their value: they neither recompute the bounds nor
    // emit a signal. The getters built on the rotation offset and the display rotation see a new
    // value at once, so a view that depends on them has to be refreshed by the caller.
    void SetSectorMargin(double degrees) { m_sectorMargin = degrees; }
    void SetRotationOffset(double degrees) { m_rotationOffset = degrees; }
    void SetDisplayRotation(double degrees) { m_displayRotation = degrees; }
    void SetImageSize(double height);

    // ---- conversions
    Vector2D MetricToPixel(double x, double y) const;
    Vector2D MetricToPixelTotal(double x, double y) const;
    Vector2D MetricToPixelRelative(double x, double y) const;
    QLineF MetricLineToPixel(const Vector2D& p1, const Vector2D& p2) const;
    Vector2D PixelToMetric(double col, double row) const;
    Vector2D PixelToMetricRelative(double col, double row) const;
    // Pixel of the image (0, 0 its top-left) to metres in the image's frame (x negated when mirrored).
    Vector2D ImagePixelToMetric(double col, double row) const;
    Vector2D GetOriginPixel() const;
    Vector2D GetSecondOriginPixel() const;

    // ---- getters
    double GetStartRange() const { return m_startRange; }
    double GetStopRange() const { return m_stopRange; }
    double GetRangeSpan() const { return m_stopRange - m_startRange; }
    // Built from the setup's span, not from m_stopRange, so it can differ from GetStopRange. With
    // a start range of 2 and a span of 50 it gives 52, whatever the current stop range is.
    double GetSetupStopRange() const { return m_startRange + m_setupSpan; }
    // An exact comparison is enough to tell the unset state, in which both ranges are still 0.0.
    bool HasRange() const { return m_stopRange != m_startRange; }
    double GetStartAngle() const { return m_leftAngle; }
    double GetEndAngle() const { return m_rightAngle; }
    double GetStartAngleRadians() const;
    double GetEndAngleRadians() const;
    // The display rotation is taken off again after the total rotation is added. A start angle of
    // 120 with rotation 10, offset 5 and display rotation 3 gives 132.
    double GetViewStartAngle() const { return m_leftAngle + GetTotalRotation().Degrees() - m_displayRotation; }
    double GetViewEndAngle() const { return m_rightAngle + GetTotalRotation().Degrees() - m_displayRotation; }
    Angle GetRotation() const { return Angle(m_rotation); }
    Angle GetTotalRotation() const { return Angle(m_rotation + m_rotationOffset); }
    double GetRotationOffset() const { return m_rotationOffset; }
    double GetDisplayRotation() const { return m_displayRotation; }
    double GetSectorMargin() const { return m_sectorMargin; }
    double GetScale() const { return m_scale; }
    // At a scale of 20 a pixel covers 1 / 400 = 0.0025 square metres. A scale of zero gives 0.0
    // instead of a division by zero.
    double GetPixelArea() const { return m_scale != 0.0 ? 1.0 / (m_scale * m_scale) : 0.0; }
    int GetImageSize() const;
    int GetImageWidth() const;
    double GetMetricWidth() const { return m_metricWidth; }
    double GetMetricHeight() const { return m_metricHeight; }
    Vector2D GetImageCorner() const { return m_imageCorner; }
    double GetScanStart() const { return m_scanStart; }
    double GetScanStopDepth() const { return m_scanStopDepth; }
    double GetScanStopRange() const { return m_scanStopRange; }
    double GetScanStop() const { return m_gateByRange ? m_scanStopRange : m_scanStopDepth; }
    bool IsGateByRange() const { return m_gateByRange; }
    // The two flips cancel each other: the image is mirrored when exactly one of them is set.
    bool IsMirrored() const { return m_flip != m_viewFlip; }
    bool IsSonarIncluded() const { return m_includeSonar; }
    double GetFixedStopRange() const { return m_fixedStopRange; }

signals:
    void ScanParametersChanged();
    void CoordinateConversionUpdated();

private:
    double _SpanFor(double start) const;
    bool _UpdateGeometry(double start, double span, double left, double right, double rotation, bool flip,
                         bool includeSonar, bool viewFlip);
    void _RecomputeBounds();
    Vector2D _ToPixel(double x, double y, double rotation) const;
    Vector2D _ToMetric(double col, double row, double rotation) const;

    double m_stopRange = 0.0;
    double m_startRange = 0.0;
    double m_leftAngle = 0.0;
    double m_rightAngle = 0.0;
    double m_scanStart = 0.0;
    double m_scanStopDepth = 0.0;
    double m_scanStopRange = 0.0;
    double m_fixedStopRange = -1.0;
    double m_setupSpan = 0.0;
    double m_rotation = 0.0;
    double m_rotationOffset = 0.0;
    double m_displayRotation = 0.0;
    double m_sectorMargin = 0.0;
    double m_imageHeight = 0.0;
    double m_imageWidth = 0.0;
    double m_metricWidth = 0.0;
    double m_metricHeight = 0.0;
    Vector2D m_imageCorner;
    Vector2D m_secondCorner;
    Vector2D m_origin;
    bool m_flip = false;
    bool m_includeSonar = true;
    bool m_viewFlip = false;
    double m_scale = 0.0;
    bool m_gateByRange = false;
};
