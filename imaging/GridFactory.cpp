/*
 * Builds its lines from the converter's current values on each call and stores none of them, so a
 * change of the converter shows only when a grid is made again. The public makers first check that
 * there is a converter with a range and return an empty grid otherwise. Tick positions come from
 * ChooseTicks, arcs and radial lines from Polar, and horizontals from _DepthLine. The outline and
 * the range grid use the sector's unrotated angles, while the depth lines and gate arcs use the
 * view angles.
 */
#include "imaging/GridFactory.h"

#include "imaging/CoordinateConverter.h"
#include "model/TickSpacing.h"
#include "model/Units.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kTiny = 0.0000001;
constexpr double kDeg = 3.141592653589793 / 180.0;

Vector2D Polar(double range, double degrees) {
    return Vector2D(range * std::cos(degrees * kDeg), range * std::sin(degrees * kDeg));
}
}  // namespace

GridFactory::GridFactory(std::shared_ptr<CoordinateConverter> converter, QObject* parent)
    : QObject(parent), m_converter(converter ? std::move(converter) : std::make_shared<CoordinateConverter>()) {}

// The pointer is tested too, because SetConverter accepts a null one.
bool GridFactory::_Usable() const { return m_converter && m_converter->HasRange(); }

// Works in feet when the factory is not metric, so that the ticks are chosen on the feet scale,
// and converts the results back to metres for the callers. Use first, last and step only after a
// true return.
bool GridFactory::ChooseTicks(double start, double stop, double& first, double& last, double& step) const {
    if (!m_metric) {
        start = MetersToFeet(start);
        stop = MetersToFeet(stop);
    }
    if (CalculateTickSpacing(start, stop, &first, &last, &step, true, 10) == 0 && step <= 0.0) return false;
    // Written as a negation so that a NaN step is refused as well; the loops that add this step
    // would otherwise not advance towards their limit.
    if (!(step > 0.0)) return false;
    if (!m_metric) {
        first = FeetToMeters(first);
        last = FeetToMeters(last);
        step = FeetToMeters(step);
    }
    return true;
}

Polyline GridFactory::MakeArc(double a, double b, double range) const {
    Polyline arc;
    if (std::fabs(b - a) < kTiny) return arc;
    const double delta = (b - a) / 49.0;
    arc.reserve(50);
    // Fifty points make 49 intervals. The last point takes b itself, so the arc ends exactly on
    // the side line drawn at that angle.
    for (int i = 0; i < 50; ++i) arc.push_back(Polar(range, i == 49 ? b : a + i * delta));
    return arc;
}

Polyline GridFactory::MakeAngleLine(double angle, double range1, double range2) const {
    return Polyline{Polar(range1, angle), Polar(range2, angle)};
}

Grid GridFactory::MakeSectorArc(double range) const {
    if (!_Usable()) return {};
    return Grid{MakeArc(m_converter->GetViewEndAngle(), m_converter->GetViewStartAngle(), range)};
}

// Each end starts where the horizontal at h meets a sector side, at range h / sin(angle). For a
// right side at 30 degrees and h = 10 that is range 20, so x = 17.32. The x is then limited to the
// side's outer end: with stop range 15 and no rotation offset that is 15 * cos(30) = 12.99, which
// replaces 17.32.
Polyline GridFactory::_DepthLine(double h) const {
    const CoordinateConverter& c = *m_converter;
    double left = c.GetViewStartAngle(), right = c.GetViewEndAngle();
    if (std::fabs(left - right) < kTiny) return {};
    // At 0 or 180 degrees the sine is zero and h / sin(angle) would have no finite value.
    left = std::min(left, 179.999);
    right = std::max(right, 0.001);
    const double s = c.GetStopRange();
    double xL = std::min(0.0, s * std::cos(left * kDeg));
    double xR = std::max(0.0, s * std::cos(right * kDeg));
    const double yL = s * std::sin(left * kDeg), yR = s * std::sin(right * kDeg);
    const double tanPhi = std::tan(c.GetRotationOffset() * kDeg);
    // Past the depth of a side's outer end the limit shifts with the rotation offset: at 45
    // degrees and 2 metres beyond yL, xL drops by 2.
    if (h > yL) xL -= tanPhi * (h - yL);
    if (h > yR) xR -= tanPhi * (h - yR);
    Vector2D rightPoint = Polar(std::fabs(h / std::sin(right * kDeg)), right);
    Vector2D leftPoint = Polar(std::fabs(h / std::sin(left * kDeg)), left);
    // The shifts above can make the limits cross, and std::clamp needs its lower bound to be no
    // larger than the upper.
    const double lo = std::min(xL, xR), hi = std::max(xL, xR);
    rightPoint.x = std::clamp(rightPoint.x, lo, hi);
    leftPoint.x = std::clamp(leftPoint.x, lo, hi);
    return Polyline{rightPoint, leftPoint};
}

Grid GridFactory::MakeDepthLine(double depth) const {
    if (!_Usable()) return {};
    Polyline line = _DepthLine(depth);
    if (line.empty()) return {};
    return Grid{line};
}

Grid GridFactory::MakeScanStartArc() const { return _Usable() ? MakeSectorArc(m_converter->GetScanStart()) : Grid{}; }
Grid GridFactory::MakeScanStopRangeArc() const {
    return _Usable() ? MakeSectorArc(m_converter->GetScanStopRange()) : Grid{};
}
Grid GridFactory::MakeScanStartDepthLine() const {
    return _Usable() ? MakeDepthLine(m_converter->GetScanStart()) : Grid{};
}
Grid GridFactory::MakeScanStopDepthLine() const {
    return _Usable() ? MakeDepthLine(m_converter->GetScanStopDepth()) : Grid{};
}

Grid GridFactory::MakeSectorOutline() const {
    if (!_Usable()) return {};
    const CoordinateConverter& c = *m_converter;
    const double left = c.GetStartAngle(), right = c.GetEndAngle();
    const double start = c.GetStartRange(), stop = c.GetSetupStopRange();
    return Grid{MakeArc(right, left, start), MakeArc(right, left, stop), MakeAngleLine(right, start, stop),
                MakeAngleLine(left, start, stop)};
}

Grid GridFactory::MakeRangeGrid(bool rangeArcs, bool angleLines) const {
    Grid grid;
    if (!_Usable()) return grid;
    const CoordinateConverter& c = *m_converter;
    const double left = c.GetStartAngle(), right = c.GetEndAngle();
    if (rangeArcs) {
        double first = 0.0, last = 0.0, step = 0.0;
        if (ChooseTicks(c.GetStartRange(), c.GetStopRange(), first, last, step)) {
            for (int i = 1;; ++i) {
                // Multiplying from first keeps rounding errors from adding up ring by ring, and
                // the small tolerance below still admits a last tick that lands a hair too high.
                const double r = first + i * step;
                if (r > last + 0.00001) break;
                if (r == 0.0) continue;
                Polyline arc = MakeArc(right, left, r);
                if (!arc.empty()) grid.push_back(std::move(arc));
            }
        }
    }
    if (angleLines) {
        // Two lines split the sector into three equal parts: for sides at 150 and 30 degrees they
        // lie at 70 and 110.
        const double third = (left - right) / 3.0;
        grid.push_back(MakeAngleLine(right + third, c.GetStopRange(), c.GetStartRange()));
        grid.push_back(MakeAngleLine(right + 2.0 * third, c.GetStopRange(), c.GetStartRange()));
    }
    return grid;
}

Grid GridFactory::MakeDepthGrid() const {
    Grid grid;
    if (!_Usable()) return grid;
    const CoordinateConverter& c = *m_converter;
    const double start = c.GetStartRange(), stop = c.GetStopRange();
    double first = 0.0, last = 0.0, step = 0.0;
    if (!ChooseTicks(start, stop, first, last, step)) return grid;
    auto add = [&](double depth) {
        Polyline line = _DepthLine(depth);
        if (!line.empty()) grid.push_back(std::move(line));
    };
    if (first > start) add(start);
    // The stop line is added separately, so a last tick too close to it is left out. With step 5
    // and last 50, a stop of 53 gives 51.33 > 50 and keeps the tick; a stop of 50 gives 48.33 and
    // ends the loop at 45.
    const double limit = (stop - std::trunc(step) / 3.0 > std::trunc(last) ? last : last - step) + 0.0001;
    for (int i = 0;; ++i) {
        const double d = first + i * step;
        if (d > limit) break;
        add(d);
    }
    add(stop);
    return grid;
}

#include "moc_GridFactory.cpp"
