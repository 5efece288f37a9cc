#pragma once
// One detected leak: its area and its centre in the metric frame of the wedge.

#include <complex>
#include <memory>
#include <vector>

struct LeakageDetectionPoint {
    double value = 0.0;                  // area, square metres
    std::complex<double> position;       // x (real) across, y (imaginary) along the sector's centre line, metres
};

using LeakageDetectionPoints = std::shared_ptr<std::vector<LeakageDetectionPoint>>;
