/*
 * State packets set the choice and data packets are judged by it, so a setting takes effect only
 * on data that arrives after its state packet. MultiDetectFilterNode empties parts of a bathy
 * record and still sends a packet, while MsbDisplayedDataNode sends a scan, bathy or sidescan
 * packet unchanged or not at all. Records are read inside RunGuarded and packets sent outside it,
 * so after a logged failure the packet still goes on.
 */
#include "nodes/MultiDetectFilterNodes.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SystemState.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& MultiDetectFilterNode::s_log = log4cpp::Category::getInstance("MultiDetectFilterNode");
log4cpp::Category& MsbDisplayedDataNode::s_log = log4cpp::Category::getInstance("MsbDisplayedDataNode");

namespace {
constexpr uint64_t kS7kSettingsChanged = 0x0000000020000000ull;
constexpr uint64_t kMsbDisplayedDataChanged = 0x4000000000000000ull;
}  // namespace

void MultiDetectFilterNode::_ProcessSystemState(const STATE_PACKET& packet) {
    RunGuarded(s_log, "MultiDetectFilterNode::_ProcessSystemState", [&] {
        if (!packet || !(packet->GetHint() & kS7kSettingsChanged)) return;
        const S7kSettings s = RecordOf(packet).GetS7kSettings();
        m_removeUpper = !s.md_enable_upper;
        m_removeLower = !s.md_enable_lower;
    });
    SendToOutputs(packet);
}

void MultiDetectFilterNode::_ProcessBathy(const BATHY_PACKET& packet) {
    // Stays the incoming packet when there is nothing to remove or the copy fails, so the outputs
    // then get the full record.
    BATHY_PACKET out = packet;
    RunGuarded(s_log, "MultiDetectFilterNode::_ProcessBathy", [&] {
        const BathyPoints& in = RecordOf(packet);
        const bool upper = m_removeUpper && (!in.points[1].empty() || !in.processed_points[1].empty());
        const bool lower = m_removeLower && (!in.points[2].empty() || !in.processed_points[2].empty());
        if (!upper && !lower) return;
        auto copy = std::make_shared<BathyPoints>(in);
        if (upper) {
            copy->points[1].clear();
            copy->processed_points[1].clear();
        }
        if (lower) {
            copy->points[2].clear();
            copy->processed_points[2].clear();
        }
        out = std::make_shared<BathyPointsPacket>(copy);
    });
    SendToOutputs(out);
}

void MsbDisplayedDataNode::_ProcessSystemState(const STATE_PACKET& packet) {
    // The value is stored by way of uint8_t, so a set choice is 0 to 255 and cannot be mistaken
    // for the initial -1.
    RunGuarded(s_log, "MsbDisplayedDataNode::_ProcessSystemState", [&] {
        if (packet && (packet->GetHint() & kMsbDisplayedDataChanged))
            m_displayed.store(int(uint8_t(RecordOf(packet).GetMsbDisplayedData())));
    });
    SendToOutputs(packet);
}

bool MsbDisplayedDataNode::_Passes(uint8_t flags) const {
    // Bit 6 marks MSB data and bits 4 and 5 hold its signal index. Flags 0x60 give (0x60 >> 4) & 3
    // = 2, which passes when the choice is 2 or still -1; flags 0x20 pass with any choice.
    if (!(flags & 0x40)) return true;
    const int displayed = m_displayed.load();
    return displayed < 0 || ((flags >> 4) & 3) == displayed;
}

void MsbDisplayedDataNode::_ProcessScan(const SCAN_PACKET& packet) {
    bool pass = true;
    RunGuarded(s_log, "MsbDisplayedDataNode::_ProcessScan",
               [&] { pass = _Passes(RecordOf(packet).header.ping.flags); });
    if (pass) SendToOutputs(packet);
}

void MsbDisplayedDataNode::_ProcessBathy(const BATHY_PACKET& packet) {
    bool pass = true;
    RunGuarded(s_log, "MsbDisplayedDataNode::_ProcessBathy", [&] { pass = _Passes(RecordOf(packet).header.flags); });
    if (pass) SendToOutputs(packet);
}

void MsbDisplayedDataNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    bool pass = true;
    RunGuarded(s_log, "MsbDisplayedDataNode::_ProcessSideScan",
               [&] { pass = _Passes(RecordOf(packet).header.ping.flags); });
    if (pass) SendToOutputs(packet);
}
