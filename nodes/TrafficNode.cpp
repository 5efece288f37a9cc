/*
 * Gates packets by type and, for scans, bathymetry and sidescan, by transmit beam. ProcessPacket
 * applies the type gate first; what passes is dispatched by the base class to the handlers of the
 * derived filters. Setup and state packets also steer the filters: their handlers update the type
 * set or the beam selection and then forward the packet, so a change affects the packets that come
 * after it. Such a packet must itself pass the type gate, or its settings are never read.
 */
#include "nodes/TrafficNode.h"

#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "nodes/NodeSupport.h"

#include <log4cpp/Category.hh>

using node_support::RecordOf;
using node_support::RunGuarded;

log4cpp::Category& TrafficNode::s_log = log4cpp::Category::getInstance("TrafficNode");

TrafficNode::TrafficNode(std::string name) : m_name(std::move(name)) {}

void TrafficNode::AddPacketType(int32_t type) { m_types.insert(type); }

// These types count only while the flow is stopped. A type that should pass in both conditions has
// to be added to both sets.
void TrafficNode::AddStoppedPacketType(int32_t type) { m_stoppedTypes.insert(type); }

// The stop flag is tested first and overrides pass-all: with both set, a type missing from
// m_stoppedTypes is held back even if it is in m_types.
bool TrafficNode::Passes(int32_t type) const {
    if (m_stopDataFlow.load()) return m_stoppedTypes.count(type) != 0;
    if (m_passAll.load()) return true;
    return m_types.count(type) != 0;
}

void TrafficNode::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    if (!packet || !Passes(packet->GetType())) return;
    ProcessPacketNodeBase::ProcessPacket(packet);
}

// Without the transmit hint bit the previous selection stays in force. A missing setup throws,
// which the calling handlers turn into a packet that is not forwarded.
void TxBeamSelection::ReadSetup(const SonarSetupPacket& packet) {
    if (!(packet.GetHint() & traffic_bits::kSetupTxSettings)) return;
    if (!packet.GetData()) throw std::invalid_argument("setup packet without a setup");
    TxSettings tx;
    packet.GetData()->GetTxSettings(tx);
    // Only one beam with direction and opening both exactly zero counts as plain. A single beam
    // steered to 10 is therefore treated like a multi-beam transmission, and the beam selection
    // applies to it.
    const bool plain = tx.beams == 1 && tx.direction == 0.0f && tx.opening == 0.0f;
    m_multiBeamTransmit = !plain;
}

// Each value is taken over only when its own hint bit is set, so a packet announcing one change
// cannot overwrite the other with a value it did not announce.
void TxBeamSelection::ReadState(const SystemStatePacket& packet) {
    const SystemState& state = RecordOf(&packet);
    if (packet.GetHint() & traffic_bits::kStateTxDisplayAll) m_displayAllBeams = state.GetTxDisplayAll();
    if (packet.GetHint() & traffic_bits::kStateTxDisplayBeam) m_displayedBeam = state.GetTxDisplayBeam();
}

// The selection matters only when the transmission is not plain and not all beams are displayed.
// With beam 2 displayed, index 2 passes and index 0 does not.
bool TxBeamSelection::Passes(uint16_t txBeamIndex) const {
    if (!m_multiBeamTransmit || m_displayAllBeams) return true;
    return int32_t(txBeamIndex) == m_displayedBeam;
}

// Water-column processing filter ---------------------------------------------------------------

ProcessingTrafficNode::ProcessingTrafficNode() : TrafficNode("ProcessingTrafficFilter") {}

// The decision is made inside the guard and the sending outside it, so this guard covers reading
// the record but not the work of the outputs. A record that cannot be read is dropped.
void ProcessingTrafficNode::_ProcessScan(const SCAN_PACKET& packet) {
    bool pass = false;
    if (!RunGuarded(s_log, "ProcessingTrafficNode::_ProcessScan",
                    [&] { pass = m_selection.Passes(RecordOf(packet).header.ping.tx_steering_number); }))
        return;
    if (pass) SendToOutputs(packet);
}

void ProcessingTrafficNode::_ProcessBathy(const BATHY_PACKET& packet) {
    bool pass = false;
    if (!RunGuarded(s_log, "ProcessingTrafficNode::_ProcessBathy",
                    [&] { pass = m_selection.Passes(RecordOf(packet).header.tx_steering_number); }))
        return;
    if (pass) SendToOutputs(packet);
}

// The selection is updated before the packet is forwarded, and a setup that cannot be read is held
// back from the outputs too.
void ProcessingTrafficNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (!RunGuarded(s_log, "ProcessingTrafficNode::_ProcessSonarSetup", [&] { m_selection.ReadSetup(*packet); }))
        return;
    SendToOutputs(packet);
}

void ProcessingTrafficNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (!RunGuarded(s_log, "ProcessingTrafficNode::_ProcessSystemState", [&] {
            const SystemState& state = RecordOf(packet);
            // The display switch edits the type set that ProcessPacket consults, so later scans
            // are stopped before they reach _ProcessScan. Bathymetry is not affected by it.
            // Without the hint bit the set stays as it is.
            if (packet->GetHint() & traffic_bits::kStateDisplayWaterColumn) {
                if (state.GetDisplayWaterColumn())
                    m_types.insert(SonarScanType);
                else
                    m_types.erase(SonarScanType);
            }
            m_selection.ReadState(*packet);
        }))
        return;
    SendToOutputs(packet);
}

// Sidescan filter ------------------------------------------------------------------------------

SideScanTrafficNode::SideScanTrafficNode() : TrafficNode("SideScanTrafficFilter") {}

void SideScanTrafficNode::_ProcessSideScan(const SIDESCAN_PACKET& packet) {
    bool pass = false;
    if (!RunGuarded(s_log, "SideScanTrafficNode::_ProcessSideScan",
                    [&] { pass = m_selection.Passes(RecordOf(packet).header.ping.tx_steering_number); }))
        return;
    if (pass) SendToOutputs(packet);
}

void SideScanTrafficNode::_ProcessSonarSetup(const SETUP_PACKET& packet) {
    if (!RunGuarded(s_log, "SideScanTrafficNode::_ProcessSonarSetup", [&] { m_selection.ReadSetup(*packet); }))
        return;
    SendToOutputs(packet);
}

// Works like the water-column filter, but switches the sidescan type. The state packet is
// forwarded whether or not it changed anything here.
void SideScanTrafficNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (!RunGuarded(s_log, "SideScanTrafficNode::_ProcessSystemState", [&] {
            const SystemState& state = RecordOf(packet);
            if (packet->GetHint() & traffic_bits::kStateDisplaySideScan) {
                if (state.GetDisplaySideScan())
                    m_types.insert(SideScanType);
                else
                    m_types.erase(SideScanType);
            }
            m_selection.ReadState(*packet);
        }))
        return;
    SendToOutputs(packet);
}

// 7k filter ------------------------------------------------------------------------------------

S7kTrafficNode::S7kTrafficNode() : TrafficNode("S7kTrafficFilter") {}

void S7kTrafficNode::_ProcessSystemState(const STATE_PACKET& packet) {
    if (!RunGuarded(s_log, "S7kTrafficNode::_ProcessSystemState", [&] {
            // Leaves only the guarded block: a state packet without 7k settings changes no types
            // but is still sent on.
            if (!(packet->GetHint() & traffic_bits::kStateS7kSettings)) return;
            const S7kSettings s7k = RecordOf(packet).GetS7kSettings();
            const int32_t bathy = s7k.values[0], waterColumn = s7k.values[1], sideScan = s7k.values[2],
                          snippets = s7k.values[3], navigation = s7k.values[4];
            // Bathymetry is also needed by water column and snippets, so it is removed only when
            // all three are off. With bathy 0, water column 1 and snippets 0 it is kept here and
            // inserted below; once water column goes to 0 as well, it is erased.
            if (bathy != 0)
                m_types.insert(BathyPointsType);
            else if (waterColumn == 0 && snippets == 0)
                m_types.erase(BathyPointsType);
            if (waterColumn != 0) {
                m_types.insert(SonarScanType);
                m_types.insert(BathyPointsType);
            } else {
                // Removes only the scans; whether bathymetry stays was settled above, and erasing
                // it here would undo a request made by bathy or snippets.
                m_types.erase(SonarScanType);
            }
            if (sideScan != 0)
                m_types.insert(SideScanType);
            else
                m_types.erase(SideScanType);
            if (snippets != 0) {
                m_types.insert(BathyPointsType);
                m_types.insert(SnippetScanType);
            } else {
                m_types.erase(SnippetScanType);
            }
            // One navigation setting switches these four types together.
            for (int32_t type : {PosDataType, NavigationAccuracyType, GNSSType, GeneralStatusType}) {
                if (navigation != 0)
                    m_types.insert(type);
                else
                    m_types.erase(type);
            }
        }))
        return;
    SendToOutputs(packet);
}
