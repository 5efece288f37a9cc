/*
 * Replaces each angle in the first point set of a bathymetry record for the transmit steering
 * angle, then forwards the packet even when nothing was changed.
 */
#include "nodes/SmilingBottomCorrectorNode.h"

#include "model/BathyPoints.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

#include <cmath>

log4cpp::Category& SmilingBottomCorrectorNode::s_log = log4cpp::Category::getInstance("SmilingBottomCorrectorNode");

void SmilingBottomCorrectorNode::_ProcessBathy(const BATHY_PACKET& packet) {
    node_support::RunGuarded(s_log, "SmilingBottomCorrectorNode::_ProcessBathy", [&] {
        BathyPoints& bathy = node_support::RecordOf(packet);
        const float phi = bathy.header.tx_steering_angle;
        // Unsteered, the formula would only add rounding to the angles.
        if (phi == 0.0f) return;
        const float c = float(std::cos(double(phi)));
        for (BathyPoint& p : bathy.points[0]) {
            const float s = float(std::sin(double(p.angle)));
            // With phi at 60° a beam at 30° becomes asin(0.5 * 0.5), about 14.5°.
            p.angle = float(std::asin(double(c * s)));
        }
    });
    SendToOutputs(packet);
}
