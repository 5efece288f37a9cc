#pragma once
// Sound-velocity profile: read from an SVP text, resampled at one-metre steps into layers
// of constant sound-speed gradient, and ray tracing of beams through those layers.

#include <cstdint>
#include <istream>
#include <utility>
#include <vector>

struct SvpLayer {
    int32_t index = 0;
    double top_depth = 0.0;
    double bottom_depth = 0.0;
    double top_speed = 0.0;
    double bottom_speed = 0.0;
    double gradient = 0.0;
};

// State of a traced ray; depth positive downwards, angles in radians against the horizontal.
struct RayState {
    double depth = 0.0;
    double horizontal = 0.0;
    int32_t layer = 0;
    double time = 0.0;
    double angle = 0.0;
    double radius = 0.0;
    double centre_depth = 0.0;
    double centre_horizontal = 0.0;
};

class Sound_velocity_profile {
public:
    // Three header lines, then one "depth speed" pair per line. Throws std::runtime_error
    // (or std::domain_error from the interpolator) when no usable profile results.
    explicit Sound_velocity_profile(std::istream& text);

    // Echo position relative to the head for a beam at angle (from the vertical, radians;
    // only its magnitude counts), two-way travel time (s), head sound speed (m/s) and head
    // depth (m). Throws std::runtime_error when the ray cannot be placed.
    RayState TraceRay(double angle, double twoWayTime, double headSpeed, double headDepth) const;

    // The resampled points (depth, speed) and the layers built from them.
    const std::vector<std::pair<double, double>>& GetPoints() const { return m_points; }
    const std::vector<SvpLayer>& GetLayers() const { return m_layers; }

private:
    // A layer's constants as the trace uses them: top, top speed, top speed over the gradient, the
    // inverse of the mean speed, and the factor (with its inverse) by which the radius of a ray
    // that comes from the layer above changes at its top.
    struct LayerStep {
        double top_depth;
        double top_speed;
        double ratio;
        double inverse_mean_speed;
        double scale_from_above;
        double inverse_scale_from_above;
    };

    std::vector<std::pair<double, double>> m_points;
    std::vector<SvpLayer> m_layers;
    std::vector<LayerStep> m_steps;
};
