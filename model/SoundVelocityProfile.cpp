#include "model/SoundVelocityProfile.h"

// This Boost release calls isnan unqualified inside its templates.
#include <cmath>
using std::isnan;
#include <boost/math/interpolators/pchip.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kMergeDepth = 0.001;
constexpr double kMinSpeedStep = 0.001;
constexpr double kMinLayer = 0.001;

double Sign(double v)
{
    return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0);
}

// asin(x) for |x| <= 0.01, its series to the x^7 term (the next one is below 1e-17 x).
double SmallArcSine(double x)
{
    const double x2 = x * x;
    return x + x * x2 * (1.0 / 6 + x2 * (3.0 / 40 + x2 * (5.0 / 112)));
}

}  // namespace

Sound_velocity_profile::Sound_velocity_profile(std::istream& text)
{
    std::string line;
    for (int i = 0; i < 3 && std::getline(text, line); ++i) {
    }

    std::vector<std::pair<double, double>> raw;
    while (std::getline(text, line)) {
        std::istringstream in(line);
        double depth = 0, speed = 0;
        if (!(in >> depth >> speed))
            continue;
        if (!std::isfinite(depth) || !std::isfinite(speed))
            continue;
        raw.emplace_back(std::fabs(depth), std::fabs(speed));
    }

    // A strict ordering for the sort; near-equal depths are merged below.
    std::sort(raw.begin(), raw.end(),
              [](const std::pair<double, double>& a, const std::pair<double, double>& b) { return a.first < b.first; });

    std::vector<double> depths, speeds;
    for (size_t i = 0; i < raw.size();) {
        const double top = raw[i].first;
        double sum = 0;
        size_t j = i;
        while (j < raw.size() && raw[j].first <= top + kMergeDepth) {
            sum += raw[j].second;
            ++j;
        }
        depths.push_back(top);
        speeds.push_back(sum / double(j - i));
        i = j;
    }

    const double first = depths.empty() ? 0.0 : depths.front();
    const double last = depths.empty() ? 0.0 : depths.back();
    boost::math::interpolators::pchip<std::vector<double>> pchip(std::move(depths), std::move(speeds));

    for (long k = 0;; ++k) {
        const double d = first + double(k);
        if (!(d < last))
            break;
        m_points.emplace_back(d, pchip(d));
    }
    m_points.emplace_back(last, pchip(last));

    // Keep every layer's gradient away from zero.
    for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        while (std::fabs(m_points[i + 1].second - m_points[i].second) < kMinSpeedStep)
            m_points[i + 1].second += kMinSpeedStep;
    }

    for (size_t i = 1; i < m_points.size(); ++i) {
        const auto& top = m_points[i - 1];
        const auto& bottom = m_points[i];
        if (bottom.first - top.first < kMinLayer)
            throw std::runtime_error("Two depths in the SVP are too close");
        SvpLayer layer;
        layer.index = int32_t(i - 1);
        layer.top_depth = top.first;
        layer.bottom_depth = bottom.first;
        layer.top_speed = top.second;
        layer.bottom_speed = bottom.second;
        layer.gradient = (top.second - bottom.second) / (top.first - bottom.first);
        m_layers.push_back(layer);
    }
    if (!m_layers.empty()) {
        // Open-ended: its mean speed is 0, so no ray ever crosses into it.
        SvpLayer& end = m_layers.back();
        end.bottom_depth = std::numeric_limits<double>::max();
        end.bottom_speed = kEpsilon - end.top_speed;
    }
    // What the trace needs of each layer, worked out once.
    m_steps.reserve(m_layers.size());
    for (size_t i = 0; i < m_layers.size(); ++i) {
        const SvpLayer& l = m_layers[i];
        LayerStep step{l.top_depth, l.top_speed, l.top_speed / l.gradient,
                       1.0 / ((l.bottom_speed + l.top_speed) * 0.5), 0.0, 0.0};
        if (i > 0) {
            // A ray from the layer above has its centre at that layer's top minus its ratio.
            const LayerStep& above = m_steps[i - 1];
            step.scale_from_above = step.ratio / (above.top_depth - l.top_depth - above.ratio);
            step.inverse_scale_from_above = 1.0 / step.scale_from_above;
        }
        m_steps.push_back(step);
    }
}

RayState Sound_velocity_profile::TraceRay(double angle, double twoWayTime, double headSpeed, double headDepth) const
{
    const double theta = std::fabs(angle) - kHalfPi;
    if (headDepth < 0)
        throw std::runtime_error("Start depth can't be negative");
    const SvpLayer* start = nullptr;
    for (const SvpLayer& l : m_layers)
        if (l.bottom_depth > headDepth) {
            start = &l;
            break;
        }
    if (!start)
        throw std::runtime_error("Couldn't find start layer");

    const double g = (headSpeed - start->bottom_speed) / (headDepth - start->bottom_depth);
    RayState s;
    s.depth = 0;
    s.horizontal = 0;
    s.layer = start->index;
    s.time = twoWayTime;
    s.angle = theta;
    s.radius = std::fabs(headSpeed / (std::cos(theta) * g));
    s.centre_depth = -headSpeed / g;
    s.centre_horizontal = std::tan(theta) * (-headSpeed / g);

    // The cosine of the ray angle at the top of the current layer and its sine, once the ray has
    // crossed a boundary; before that the angle is the head's.
    bool crossed = false;
    double topCos = 0.0, topSin = 0.0;
    // Past the first boundary the radius and its inverse change by a factor of the layer's own.
    double inverseRadius = 1.0 / s.radius;
    for (;;) {
        const size_t i = size_t(s.layer) + 1;
        if (i >= m_steps.size())
            throw std::runtime_error("Ran out of layers");
        const LayerStep& L = m_steps[i];
        const double d = L.top_depth - headDepth;
        const double ratio = L.ratio;
        const double cNext = d - ratio;
        const double sg = Sign(s.centre_depth);
        // The next angle is -acos(u).
        const double u = sg * (s.centre_depth - d) * inverseRadius;
        if (!(std::fabs(u) <= 1.0))
            throw std::runtime_error(
                "Got NAN for next ray angle, the beam got refracted up, will never reach the bottom");
        const double root = std::sqrt(1.0 - u * u);
        // The turn across the layer, |acos(topCos) - acos(u)|: a layer a metre thick turns the ray
        // by a small fraction of a radian, whose sine gives it through a short series without
        // the two arc cosines.
        double turn;
        if (!crossed) {
            turn = std::fabs(-std::acos(u) - s.angle);
        } else {
            const double sine = topSin * u - topCos * root;
            if (topCos * u + topSin * root > 0.0 && std::fabs(sine) <= 0.01)
                turn = std::fabs(SmallArcSine(sine));
            else
                turn = std::fabs(std::acos(topCos) - std::acos(u));
        }
        const double dt = 2.0 * turn * s.radius * L.inverse_mean_speed;
        const double remaining = s.time - dt;
        if (remaining < 0) {
            const double distance = s.time * L.top_speed * 0.5;
            const double angle = crossed ? -std::acos(topCos) : s.angle;
            const double phi = angle + kHalfPi;
            RayState r;
            r.depth = s.depth + std::cos(phi) * distance;
            r.horizontal = s.horizontal + std::sin(phi) * distance;
            r.layer = int32_t(i);
            r.time = 0;
            r.angle = -std::acos(u);
            r.radius = 0;
            r.centre_depth = cNext;
            r.centre_horizontal = 0;
            return r;
        }
        // The divider is what the loop waits for: past the first boundary a layer costs it one
        // square root.
        RayState n;
        const double dz = s.centre_depth - d;
        const double h = s.centre_horizontal + sg * s.radius * root;  // root = sqrt(R^2 - dz^2) / R
        const double q = crossed ? L.scale_from_above : ratio / dz;
        n.depth = d;
        n.horizontal = h;
        n.layer = int32_t(i);
        n.time = remaining;
        n.radius = std::fabs(q * s.radius);
        if (crossed)
            inverseRadius *= std::fabs(L.inverse_scale_from_above);
        else
            inverseRadius = 1.0 / n.radius;
        n.centre_depth = cNext;
        n.centre_horizontal = h - (s.centre_horizontal - h) * q;
        s = n;
        crossed = true;
        topCos = u;
        topSin = root;
    }
}
