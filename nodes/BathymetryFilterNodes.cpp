/*
 * Edits the detection lists of bathymetry records in place and sends each packet on. Merging and
 * angle mapping walk two lists with cursors that never go back, so both depend on main detections
 * in ascending angle order. The quality filter is the one class here with state: setup and system
 * state packets set the fields that later bathymetry is judged by. A sample of 0 marks a detection
 * as invalid, which the filter writes and the merge skips when it looks for the end of an
 * interval.
 */
#include "nodes/BathymetryFilterNodes.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/PingHeader.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <limits>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& Iss2MainNode::s_log = log4cpp::Category::getInstance("Iss2MainNode");
log4cpp::Category& BathyQualityFilterNode::s_log = log4cpp::Category::getInstance("BathyQualityFilterNode");
log4cpp::Category& MultidetectPointsMappingNode::s_log =
    log4cpp::Category::getInstance("MultidetectPointsMappingNode");

// Iss2Main -------------------------------------------------------------------------------------

void Iss2MainNode::Merge(std::vector<BathyPoint>& main, std::vector<BathyPoint>& kind3) {
    // The order matters for the erase below: std::unique keeps the first of equal angles, which
    // after this sort is the one with the largest intensity.
    std::stable_sort(kind3.begin(), kind3.end(), [](const BathyPoint& a, const BathyPoint& b) {
        return a.angle < b.angle || (a.angle == b.angle && a.intensity > b.intensity);
    });
    kind3.erase(std::unique(kind3.begin(), kind3.end(),
                            [](const BathyPoint& a, const BathyPoint& b) { return a.angle == b.angle; }),
                kind3.end());
    // Without two main detections there is no interval to fill, but kind3 has already been sorted
    // and thinned by now.
    if (main.size() < 2) return;

    // New detections are collected apart, because Q and S refer into main and growing it during
    // the walk would invalidate them.
    std::vector<BathyPoint> added;
    added.reserve(511);
    const size_t n3 = kind3.size();
    size_t cursor = 0;
    while (cursor < n3 && !(kind3[cursor].angle >= main.front().angle)) ++cursor;
    // q is the left end of the current interval and s the next main detection with a nonzero
    // sample. Invalid detections in between are skipped, so one interval can span several of them;
    // only the very first left end may itself have sample 0.
    size_t q = 0;
    while (cursor < n3 && q + 1 < main.size()) {
        size_t s = q + 1;
        while (s < main.size() && main[s].sample == 0) ++s;
        if (s == main.size()) break;
        const BathyPoint& Q = main[q];
        const BathyPoint& S = main[s];
        if (kind3[cursor].angle <= S.angle) {
            // The interval is half open: a detection exactly at S.angle is left for the next
            // interval, where it sits on the left end and gets weight 0.
            size_t stop = cursor;
            while (stop < n3 && !(kind3[stop].angle >= S.angle)) ++stop;
            const uint32_t lo = std::min(Q.sample, S.sample), hi = std::max(Q.sample, S.sample);
            const float mid = (Q.angle + S.angle) * 0.5f;
            const float half = (S.angle - Q.angle) * 0.5f;
            double wsum = 0, sample = 0, unc = 0, amp = 0, quality = 0;
            const BathyPoint* last = nullptr;
            for (size_t i = cursor; i < stop; ++i) {
                const BathyPoint& p = kind3[i];
                // Only detections whose sample lies between those of the two main neighbours, ends
                // included, count towards the average.
                if (p.sample < lo || p.sample > hi) continue;
                // The weight is a triangle, 1 at the middle and 0 at both ends. With Q at 0.10 and
                // S at 0.20, a detection at 0.125 weighs 0.5; sample 1000 at the middle and 1030
                // there average to 1515 / 1.5 = 1010.
                const double w = (half - std::fabs(mid - p.angle)) / half;
                wsum += w;
                sample += w * p.sample;
                unc += w * p.uncertainty;
                amp += w * p.intensity;
                quality += w * p.quality;
                last = &p;
            }
            // All weights 0 (every detection at an interval end) or a degenerate interval: nothing to add.
            if (last && wsum > 0 && std::isfinite(wsum)) {
                BathyPoint d{};
                d.sample = uint32_t(std::lround(float(sample / wsum)));
                // The angle is the middle of the interval, not a weighted mean, while the flags
                // cannot be averaged and come from the last detection that counted.
                d.angle = mid;
                d.uncertainty = float(unc / wsum);
                d.intensity = float(amp / wsum);
                d.quality = uint8_t(std::lround(float(quality / wsum)));
                d.point_flags = last->point_flags;
                d.quality_aux = 0;
                added.push_back(d);
            }
            cursor = stop;
        }
        q = s;
    }
    if (!added.empty()) {
        main.insert(main.end(), added.begin(), added.end());
        // Restores the ascending order after the append; being stable, it keeps an existing
        // detection ahead of an added one at the same angle.
        std::stable_sort(main.begin(), main.end(),
                         [](const BathyPoint& a, const BathyPoint& b) { return a.angle < b.angle; });
    }
}

void Iss2MainNode::_ProcessBathy(const BATHY_PACKET& packet) {
    RunGuarded(s_log, "Iss2MainNode::_ProcessBathy", [&] {
        BathyPoints& bathy = RecordOf(packet);
        if (bathy.points[3].empty()) return;
        Merge(bathy.points[0], bathy.points[3]);
    });
    SendToOutputs(packet);
}

// Quality filter -------------------------------------------------------------------------------

BathyQualityFilterNode::BathyQualityFilterNode() : m_startDepth(std::numeric_limits<double>::quiet_NaN()) {}

void BathyQualityFilterNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    RunGuarded(s_log, "BathyQualityFilterNode::_ProcessSonarSetup", [&] {
        const ISonarSetup& setup = RecordOf(packet);
        // These values stay in force until the next setup packet. Before the first one the start
        // depth is NaN, which keeps the depth gate from running.
        m_startDepth = setup.GetStartDepth();
        // Turns degrees into radians, so that the tilt can be added to the point angles inside the
        // cosine: 10 becomes about 0.1745.
        m_tilt = double(float(double(setup.GetTiltAngle()) * 0.01745329238474369));
        m_depthGateOff = setup.GetGuiGateMode() == 0;
        m_rollCompensation = setup.GetSetupData().roll_compensation > 0;
    });
    SendToOutputs(packet);
}

void BathyQualityFilterNode::_ProcessSystemState(const STATE_PACKET& packet) {
    RunGuarded(s_log, "BathyQualityFilterNode::_ProcessSystemState",
               [&] { m_passiveConnection = RecordOf(packet).GetUsePassiveConnection(); });
    SendToOutputs(packet);
}

void BathyQualityFilterNode::_ProcessBathy(const BATHY_PACKET& packet) {
    bool forward = true;
    RunGuarded(s_log, "BathyQualityFilterNode::_ProcessBathy", [&] {
        BathyPoints& bathy = RecordOf(packet);
        // Leaves only the lambda: the record is still forwarded, with neither the gate nor the
        // final clean-up applied.
        if (m_passiveConnection) return;
        std::vector<BathyPoint>& main = bathy.points[0];
        if (!m_depthGateOff && !std::isnan(m_startDepth)) {
            if (main.empty()) {
                if (s_log.isPriorityEnabled(log4cpp::Priority::WARN)) s_log.warn("Bathy contains no DPs");
                // An empty main list stops the packet only while the gate is active; with the gate
                // off it passes through.
                forward = false;
                return;
            }
            const double c = ping_math::SoundVelocity(bathy.header.sound_velocity);
            // The factor 2 accounts for the two-way travel of the sound. At 1500 m/s and 30000
            // samples per second one sample is 0.025 m, so sample 400 straight down lies at 10 m.
            const double metresPerSample = c / (2.0 * double(bathy.header.sample_rate));
            std::vector<BathyPoint>& gated = m_rollCompensation ? bathy.processed_points[0] : main;
            for (BathyPoint& p : gated) {
                const double depth = std::cos(double(p.angle) + m_tilt) * double(p.sample) * metresPerSample;
                // The comparison is strict, so a detection exactly at the start depth stays.
                // Quality is cleared together with sample.
                if (depth < m_startDepth) {
                    p.sample = 0;
                    p.quality = 0;
                }
            }
        }
        // Runs with the gate off as well, and on the main list even when the gate worked on the
        // processed one. It turns a sample of 1 with quality 0 into the plain invalid value 0.
        for (BathyPoint& p : main)
            if (p.quality == 0 && p.sample < 2) p.sample = 0;
    });
    if (forward) SendToOutputs(packet);
}

// Multidetect mapping --------------------------------------------------------------------------

void MultidetectPointsMappingNode::MapGroup(const std::vector<BathyPoint>& main, std::vector<BathyPoint>& points) {
    if (main.size() < 2) return;
    const size_t n = points.size();
    // i is shared by all the loops below, so each point is moved at most once; points left of the
    // first main angle are clamped to it first, those right of the last one at the end.
    size_t i = 0;
    const float first = main.front().angle, last = main.back().angle;
    while (i < n && points[i].angle < first) points[i++].angle = first;
    for (size_t k = 0; k + 1 < main.size(); ++k) {
        const float a = main[k].angle, b = main[k + 1].angle;
        while (i < n && points[i].angle >= a && points[i].angle <= b) {
            const float t = points[i].angle;
            // A tie goes to the upper angle: between 0.25 and 0.5, a point at 0.3 moves to 0.25
            // and one at 0.375 to 0.5. Only the angle changes.
            points[i++].angle = std::fabs(b - t) <= std::fabs(a - t) ? b : a;
        }
    }
    while (i < n && points[i].angle > last) points[i++].angle = last;
}

void MultidetectPointsMappingNode::_ProcessBathy(const BATHY_PACKET& packet) {
    RunGuarded(s_log, "MultidetectPointsMappingNode::_ProcessBathy", [&] {
        BathyPoints& bathy = RecordOf(packet);
        auto mapGroup = [](BathyPoints::PointLists& group) {
            MapGroup(group[0], group[1]);
            MapGroup(group[0], group[2]);
        };
        // Raw and processed lists are mapped separately, each onto the main angles of its own
        // group.
        if (!bathy.points[1].empty() || !bathy.points[2].empty()) mapGroup(bathy.points);
        if (!bathy.processed_points[0].empty()) mapGroup(bathy.processed_points);
    });
    SendToOutputs(packet);
}
