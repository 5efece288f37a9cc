/*
 * Builds a table of target beam angles and gives each target one detection, either the nearest or
 * one interpolated between two good neighbours. For every bathymetry packet the node derives a
 * SectorGeometry from the header, empties the angle table when that geometry differs from the
 * last, refills it if needed and replaces the first detection list with the resampled one. Setup
 * packets can switch the resampling off through the roll compensation value. Packets are sent on
 * in either case, also when the guarded work fails.
 */
#include "nodes/EquiangularToEquidistantResampling.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/PingHeader.h"
#include "model/SonarSetupData.h"
#include "model/SonarTypeInfo.h"
#include "nodes/BathyHeaderFields.h"
#include "nodes/NodeSupport.h"
#include "services/FeatureConstants.h"
#include "services/SettingsKeys.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& EquiangularToEquidistantResamplingNode::s_log =
    log4cpp::Category::getInstance("EquiangularToEquidistantResamplingNode");

namespace {
// The roll compensation value of a setup is read only when this bit is set in the packet's hint.
constexpr uint64_t kRollCompensationChanged = 0x0000010000000000ull;
// Keeps the tangents in Equidistant small: tan(80°) is about 5.67, while near 90° it grows without
// limit and beyond that it changes sign.
constexpr float kEightyDegrees = 1.3962634f;
constexpr float kFiftyDegrees = 0.87266463f;
// Largest beam count setting that is taken (a head has at most a few thousand beams).
constexpr int kMaxBeamCount = 65536;
// A detection closer than this to the target is kept as it is, which also keeps the interpolation
// away from angles where its divisor nears zero.
constexpr double kSameAngle = 0.0005235987755982988;  // 0.03 degrees

// Compares bits so that a NaN equals itself; with == a NaN in the geometry would make every ping
// look like a new one. 0.0 and -0.0 count as different, which costs no more than a rebuilt table.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Steps evenly in the tangent of the angle from the tilt direction, which means equal distances on
// a flat bottom. Edges of ±60° without tilt and 5 beams give tangents -1.73, -0.87, 0, 0.87 and
// 1.73, so about -60, -40.9, 0, 40.9 and 60°.
std::vector<double> Equidistant(const SectorGeometry& g) {
    const float t = -g.negatedTilt;
    const double a = std::tan(double(std::max(g.lowerEdge - t, -kEightyDegrees)));
    const double b = std::tan(double(std::min(g.upperEdge - t, kEightyDegrees)));
    const int n = g.beamCount;
    std::vector<double> out(static_cast<size_t>(n));
    if (n == 1) {
        out[0] = std::atan((a + b) * 0.5) + double(t);
        return out;
    }
    const double step = (b - a) / double(n - 1);
    for (int i = 0; i < n; ++i) out[size_t(i)] = std::atan(a + double(i) * step) + double(t);
    return out;
}

std::vector<double> Equiangular(const SectorGeometry& g) {
    const double lower = g.lowerEdge, upper = g.upperEdge;
    const int n = g.beamCount;
    std::vector<double> out(static_cast<size_t>(n));
    // One beam would make the divisor n - 1 zero, so it gets the middle of the range.
    if (n == 1) {
        out[0] = (lower + upper) * 0.5;
        return out;
    }
    const double step = (upper - lower) / double(n - 1);
    for (int i = 0; i < n; ++i) out[size_t(i)] = lower + double(i) * step;
    return out;
}

double Depth(const BathyPoint& p, double negatedTilt, double metresPerSample) {
    return std::cos(double(p.angle) + negatedTilt) * double(p.sample) * metresPerSample;
}

// Two good detections that follow each other, as indexes into the detection list; bad ones between
// them are skipped over. The interpolations field counts the targets already placed in the
// interval.
struct Interval {
    int pair;
    int first;
    int second;
    double gap;
    double depthDifference;
    int interpolations;
};
}  // namespace

bool SectorGeometry::operator==(const SectorGeometry& o) const {
    return beamCount == o.beamCount && SameBits(upperEdge, o.upperEdge) && SameBits(lowerEdge, o.lowerEdge) &&
           SameBits(negatedTilt, o.negatedTilt) && spacingCode == o.spacingCode;
}

std::vector<double> ComputeTargetBeamAngles(const SectorGeometry& g) {
    if (g.beamCount < 1) return {};
    switch (g.spacingCode) {
    case 1:
        return Equidistant(g);
    case 2:
        return Equiangular(g);
    // The middle 100° of the equidistant table is replaced by the equiangular angles of the same
    // range, so the size can differ from beamCount. With ±60° and 9 beams, 4 equidistant angles
    // stay outside ±50° and 7 equiangular ones (-45 to 45°) go in, 11 in all.
    case 3: {
        std::vector<double> e = Equidistant(g);
        const std::vector<double> q = Equiangular(g);
        const float mid = (g.upperEdge + g.lowerEdge) * 0.5f;
        const double lo = double(mid - kFiftyDegrees), hi = double(mid + kFiftyDegrees);
        auto firstAtLeast = [lo](const std::vector<double>& v) {
            return std::find_if(v.begin(), v.end(), [lo](double x) { return x >= lo; });
        };
        auto afterLastAtMost = [hi](const std::vector<double>& v) {
            auto r = std::find_if(v.rbegin(), v.rend(), [hi](double x) { return x <= hi; });
            // base() of the reverse iterator points one past the angle found, and to the beginning
            // when none was found.
            return r.base();
        };
        auto eFrom = firstAtLeast(e), eTo = afterLastAtMost(e);
        auto qFrom = firstAtLeast(q), qTo = afterLastAtMost(q);
        // With a NaN edge the search for the start yields the end of the table and the search for
        // the end its beginning. Making the range empty keeps erase and insert valid.
        if (eTo < eFrom) eTo = eFrom;
        if (qTo < qFrom) qTo = qFrom;
        const auto at = e.erase(eFrom, eTo);
        e.insert(at, qFrom, qTo);
        return e;
    }
    default:
        return {};
    }
}

// A result starts as a full copy of the nearest detection, good or bad, and interpolation changes
// only its angle and sample. Without interpolation it keeps the detection's own angle instead of
// the target's, so several targets can return the same angle; the last loop deals with those.
std::vector<BathyPoint> ResampleDetections(const BathyHeader& header, const std::vector<BathyPoint>& d,
                                           const std::vector<double>& targets,
                                           const feature_constants::ResamplingTuning& tuning) {
    std::vector<BathyPoint> out;
    if (d.empty()) return out;
    const double c = ping_math::SoundVelocity(header.sound_velocity);
    // The sound travels out and back, hence the 2: at 1500 m/s and 30000 samples per second, one
    // sample is 0.025 m.
    const double metresPerSample = c / (2.0 * double(header.sample_rate));
    const double negatedTilt = -double(bathy_header::Tilt(header));

    std::vector<Interval> intervals;
    intervals.reserve(d.size());
    int previous = -1;
    for (size_t i = 0; i < d.size(); ++i) {
        if (!d[i].IsGood()) continue;
        if (previous >= 0) {
            const BathyPoint& p = d[size_t(previous)];
            const double zg = Depth(d[i], negatedTilt, metresPerSample), zp = Depth(p, negatedTilt, metresPerSample);
            const double mean = (std::fabs(zg) + std::fabs(zp)) * 0.5;
            // The depth difference is relative to the mean depth: 10 m and 12 m give 2 / 11, about
            // 0.18. A mean of 0 counts as no difference, which avoids 0 / 0.
            intervals.push_back({int(intervals.size()), previous, int(i), double(d[i].angle) - double(p.angle),
                                 mean == 0.0 ? 0.0 : std::fabs(zg - zp) / mean, 0});
        }
        previous = int(i);
    }
    size_t kindZero = 0;
    for (const BathyPoint& p : d)
        if (bathy_header::DetectionKind(p) == 0) ++kindZero;
    // The average spacing of the detections of kind 0, widened by the margin: 100 of them over 2
    // rad with a margin of 3 allow gaps up to 0.06 rad.
    const double largestGap =
        (double(d.back().angle) - double(d.front().angle)) * tuning.maxAngleMargin / double(kindZero);

    // With the detections in angle order and theta growing, the first detection above theta only
    // moves forward: a step instead of a binary search per target.
    bool ordered = true;
    for (size_t i = 0; ordered && i < d.size(); ++i)
        ordered = !std::isnan(d[i].angle) && (i == 0 || !(d[i].angle < d[i - 1].angle));
    size_t aboveCursor = 0;
    // Infinity sends the first target inside the swath through the binary search, which sets the
    // cursor for those that follow.
    double aboveTheta = std::numeric_limits<double>::infinity();

    out.reserve(targets.size());
    size_t intervalCursor = 0;
    double previousTheta = -std::numeric_limits<double>::infinity();
    for (const double theta : targets) {
        size_t nearest;
        if (theta <= d.front().angle) {
            nearest = 0;
        } else if (theta >= d.back().angle) {
            nearest = d.size() - 1;
        } else {
            size_t hi;
            if (ordered && theta >= aboveTheta) {
                hi = aboveCursor;
                while (hi < d.size() && !(theta < double(d[hi].angle))) ++hi;
            } else {
                hi = size_t(std::upper_bound(d.begin(), d.end(), theta,
                                             [](double t, const BathyPoint& p) { return t < double(p.angle); }) -
                            d.begin());
            }
            aboveCursor = hi;
            aboveTheta = theta;
            const size_t lo = hi == 0 ? 0 : hi - 1;
            nearest = (hi < d.size() && std::fabs(double(d[hi].angle) - theta) < std::fabs(theta - double(d[lo].angle)))
                          ? hi
                          : lo;
        }
        // The first record whose second angle is >= theta only moves forward while theta grows.
        if (theta < previousTheta) intervalCursor = 0;
        previousTheta = theta;
        while (intervalCursor < intervals.size() &&
               !(double(d[size_t(intervals[intervalCursor].second)].angle) >= theta))
            ++intervalCursor;
        Interval* interval = nullptr;
        // Targets before the first good detection or beyond the last one get no interval and keep
        // the nearest detection.
        if (!intervals.empty() && !(theta < double(d[size_t(intervals.front().first)].angle)) &&
            intervalCursor < intervals.size())
            interval = &intervals[intervalCursor];
        BathyPoint result = d[nearest];
        if (interval && interval->gap <= largestGap && interval->depthDifference <= tuning.normalizedMaxDepthDifference &&
            std::fabs(double(d[nearest].angle) - theta) >= kSameAngle &&
            interval->interpolations < tuning.maxInterpolationsPerInterval) {
            const BathyPoint& a = d[size_t(interval->first)];
            const BathyPoint& b = d[size_t(interval->second)];
            const double t1 = a.angle, s1 = a.sample, t2 = b.angle, s2 = b.sample;
            // The ray at theta cuts the line between a and b in the ratio R : 1, R being the ratio
            // of their distances from the ray; the range is their projections on the ray weighted
            // by it. With 100 samples at 0° and at 60°, a target at 30° has R = 1 and gets 86.6,
            // rounded to 87.
            const double R = std::sin(t1 - theta) * s1 / (std::sin(theta - t2) * s2);
            const double range = std::round((std::cos(theta - t2) * s2 * R + std::cos(t1 - theta) * s1) / (R + 1.0));
            // Converting a double outside the range of uint32_t is undefined, so such a result, or
            // a non-finite one, leaves the nearest detection in place and does not count as an
            // interpolation.
            if (std::isfinite(range) && range >= 0.0 && range <= 4294967295.0) {
                result.angle = float(theta);
                result.sample = uint32_t(range);
                ++interval->interpolations;
            }
        }
        out.push_back(result);
    }
    // Copies keep their own angles and can fall out of order beside interpolated points. The sort
    // is stable, so among equal angles the one from the latest target stays last and remains valid
    // below.
    std::stable_sort(out.begin(), out.end(), [](const BathyPoint& x, const BathyPoint& y) { return x.angle < y.angle; });
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i].angle == out[i + 1].angle) {
            out[i].sample = 0;
            out[i].quality = 0;
        }
    return out;
}

// Node -----------------------------------------------------------------------------------------

EquiangularToEquidistantResamplingNode::EquiangularToEquidistantResamplingNode()
    : EquiangularToEquidistantResamplingNode(ReadEquiangularToEquidistantPoints(), feature_constants::Resampling()) {}

// The tuning is held by reference, so the object passed in has to outlive the node.
EquiangularToEquidistantResamplingNode::EquiangularToEquidistantResamplingNode(
    int beamCountSetting, const feature_constants::ResamplingTuning& tuning)
    : m_beamCountSetting(beamCountSetting), m_tuning(tuning) {
    if (m_beamCountSetting > kMaxBeamCount) {
        if (s_log.isPriorityEnabled(log4cpp::Priority::WARN))
            s_log.warn("equiangular_to_equidistant_no_points " + std::to_string(m_beamCountSetting) + " is above " +
                       std::to_string(kMaxBeamCount) + "; the sonar type's beam count is used");
        m_beamCountSetting = -1;
    }
}

EquiangularToEquidistantResamplingNode::~EquiangularToEquidistantResamplingNode() = default;

void EquiangularToEquidistantResamplingNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    RunGuarded(s_log, "EquiangularToEquidistantResamplingNode::_ProcessSonarSetup", [&] {
        if (packet && (packet->GetHint() & kRollCompensationChanged)) {
            m_rollCompensation = RecordOf(packet).GetSetupData().roll_compensation > 0;
            m_angles.clear();
        }
    });
    SendToOutputs(packet);
}

void EquiangularToEquidistantResamplingNode::_ProcessBathy(const BATHY_PACKET& packet) {
    RunGuarded(s_log, "EquiangularToEquidistantResamplingNode::_ProcessBathy", [&] {
        BathyPoints& bathy = RecordOf(packet);
        const BathyHeader& h = bathy.header;
        const SonarTypeInfo type(bathy_header::TypeCode(h), bathy_header::Subtype(h), bathy_header::MsbFlag(h));
        const int code = type.GetDataWidthCode();
        // Leaves only the lambda: the packet is still sent, with its detections unchanged.
        if (code == 0 || m_rollCompensation) return;
        SectorGeometry key;
        key.beamCount = m_beamCountSetting >= 1 ? m_beamCountSetting : type.GetNumberOfBeams();
        const float centre = bathy_header::SwathDirection(h), width = bathy_header::SwathOpening(h);
        key.upperEdge = centre + width * 0.5f;
        key.lowerEdge = centre - width * 0.5f;
        key.negatedTilt = -bathy_header::Tilt(h);
        key.spacingCode = code;
        if (key != m_key) {
            m_angles.clear();
            m_key = key;
        }
        // A table emptied by a new geometry or by a setup change is refilled here. A beam count of
        // 0 or less matches the empty table, so nothing is computed for it.
        if (m_angles.size() != size_t(std::max(m_key.beamCount, 0))) {
            if (s_log.isPriorityEnabled(log4cpp::Priority::DEBUG))
                s_log.debug("Calculate angles for mode: " + std::to_string(code));
            m_angles = ComputeTargetBeamAngles(m_key);
        }
        bathy.points[0] = ResampleDetections(h, bathy.points[0], m_angles, m_tuning);
    });
    SendToOutputs(packet);
}
