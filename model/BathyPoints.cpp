/*
 * Sorts detections into lists by kind and derives ranges, depths and times from them and the
 * header. The range and depth methods read the main detections in points[0], though GetNadirDepth
 * prefers processed_points[0] when it is filled. Metres come from MetresPerSample, seconds from
 * dividing by the sample rate.
 */
#include "model/BathyPoints.h"

#include "model/PingHeader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

BathyPoints::BathyPoints() { std::memset(&header, 0, sizeof(header)); }

int BathyPoints::ListIndex(const BathyPoint& p) {
    // Flags of 1024 give 1024 >> 9 = 2, so list 2; kinds 4 to 15 all go to list 4.
    const int kind = (p.point_flags >> 9) & 15;
    return kind <= 3 ? kind : 4;
}

void BathyPoints::AddPoint(const BathyPoint& p) { points[size_t(ListIndex(p))].push_back(p); }

std::vector<BathyPoint> BathyPoints::GetAllPoints() const {
    std::vector<BathyPoint> all;
    for (const auto& list : points) all.insert(all.end(), list.begin(), list.end());
    return all;
}

// The reference points into this record, so it must not outlive the record or a change to the
// chosen list.
const std::vector<BathyPoint>& BathyPoints::GetSupplementaryOrMainPoints() const {
    return supplementary_points.empty() ? points[0] : supplementary_points;
}

namespace {
double MetresPerSample(const BathyHeader& h) {
    // Halved because the sound travels out and back: at 1500 m/s and 50000 Hz a sample is 0.015 m,
    // and sample 2000 lies at 30 m.
    return ping_math::SoundVelocity(h.sound_velocity) / (2.0 * h.sample_rate);
}
}  // namespace

double BathyPoints::GetMaxRange() const {
    const auto& list = points[0];
    if (list.empty()) return -1.0;
    double best = -1.0;
    for (const BathyPoint& p : list) best = std::max(best, MetresPerSample(header) * p.sample);
    return best;
}

// Returns -1 when no main detection has a quality above 1.
double BathyPoints::GetMaxGoodRange() const {
    double best = -1.0;
    for (const BathyPoint& p : points[0])
        if (p.quality > 1) best = std::max(best, MetresPerSample(header) * p.sample);
    return best;
}

double BathyPoints::GetMaxDepth(double x) const {
    double best = -1.0;
    for (const BathyPoint& p : points[0])
        if (p.quality > 1) best = std::max(best, std::cos(p.angle + x) * MetresPerSample(header) * p.sample);
    return best;
}

// The result is in samples, not metres; 0 means no usable detection.
unsigned BathyPoints::GetNadirDepth() const {
    const auto& list = processed_points[0].empty() ? points[0] : processed_points[0];
    std::vector<float> values;
    for (const BathyPoint& p : list) {
        if (!p.IsGood()) continue;
        const float a = p.angle - header.nadir_angle_correction;
        // Keeps beams within 10 degrees of the corrected nadir.
        if (std::fabs(a) <= 0.1745329f) values.push_back(std::cos(a) * float(p.sample));
    }
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    // The median keeps one outlier from deciding the depth: 100, 102, 104 and 200 give 103.
    const float median = (n % 2) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0f;
    if (!(median >= 0.0f)) return 0;
    return unsigned(median);
}

namespace {
uint32_t LargestSample(const BathyPoints::PointLists& lists) {
    uint32_t best = 0;
    // Kinds 3 and above do not count towards the time span.
    for (int k : {0, 2, 1})
        for (const BathyPoint& p : lists[size_t(k)]) best = std::max(best, p.sample);
    return best;
}
}  // namespace

TimeSpan BathyPoints::GetTimeSpan() const {
    const double t = header.ping_time;
    // Without such detections the span is just the ping time, and the sample rate is not divided
    // by.
    if (points[0].empty() && points[1].empty() && points[2].empty()) return TimeSpan(t, t);
    return TimeSpan(t, t + LargestSample(points) / double(header.sample_rate));
}

double BathyPoints::GetLastDetectionTime() const {
    return header.ping_time + LargestSample(points) / double(header.sample_rate);
}
