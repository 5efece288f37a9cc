/*
 * Routes each incoming packet by its type id to a typed handler, whose default here is usually to
 * pass the same packet on to the outputs. Scans first go through ProcessScanEntry, which can
 * refresh the node's own copy. The output list sits in a shared block with a mutex and an
 * ownerGone flag, so that a send can finish even when an output destroys the sending node.
 */
#include "model/ProcessPacketNodeBase.h"

#include "model/SonarScan.h"

ProcessPacketNodeBase::ProcessPacketNodeBase()
    : m_ownScan(std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>())),
      m_outputs(std::make_shared<Outputs>()) {}

// Takes no lock: the destructor may run inside an output called by SendToOutputs, which already
// holds this mutex, and locking it again would deadlock. The flag tells that send to stop.
ProcessPacketNodeBase::~ProcessPacketNodeBase() { m_outputs->ownerGone.store(true); }

void ProcessPacketNodeBase::ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) {
    using std::static_pointer_cast;
    // The casts below are unchecked, so GetType must match the packet's real class, and packet
    // must not be null.
    switch (packet->GetType()) {
    case SonarScanType: ProcessScanEntry(static_pointer_cast<SonarScanPacket>(packet)); break;
    case SonarScan32fType: _ProcessScan32f(static_pointer_cast<SonarScan32fPacket>(packet)); break;
    case SonarSetupType: _ProcessSonarSetup(static_pointer_cast<SonarSetupPacket>(packet)); break;
    case SystemStateType: _ProcessSystemState(static_pointer_cast<SystemStatePacket>(packet)); break;
    case BathyPointsType: _ProcessBathy(static_pointer_cast<BathyPointsPacket>(packet)); break;
    case SnippetScanType: _ProcessSnippet(static_pointer_cast<SnippetScanPacket>(packet)); break;
    case SnippetScan32fType: _ProcessSnippet32f(static_pointer_cast<SnippetScan32fPacket>(packet)); break;
    case SnippetScanBSType: _ProcessSnippetBS(static_pointer_cast<SnippetScanBSPacket>(packet)); break;
    case SideScanType: _ProcessSideScan(static_pointer_cast<SideScanPacket>(packet)); break;
    case SideScan32fType: _ProcessSideScan32f(static_pointer_cast<SideScan32fPacket>(packet)); break;
    case MassSideScan16uType: _ProcessMassSideScan16u(static_pointer_cast<MassSideScan16uPacket>(packet)); break;
    case MassSideScan32fType: _ProcessMassSideScan32f(static_pointer_cast<MassSideScan32fPacket>(packet)); break;
    case SonarStatusType: _ProcessSonarStatus(static_pointer_cast<SonarStatusPacket>(packet)); break;
    case PosDataType: _ProcessPosData(static_pointer_cast<PosDataPacket>(packet)); break;
    case NavigationAccuracyType: _ProcessNavigationAcc(static_pointer_cast<NavigationAccuracyPacket>(packet)); break;
    case GNSSType: _ProcessGNSS(static_pointer_cast<GNSSPacket>(packet)); break;
    case GeneralStatusType: _ProcessGeneralStatus(static_pointer_cast<GeneralStatusPacket>(packet)); break;
    case ApplanixInfoType: _ProcessApplanixInfo(static_pointer_cast<ApplanixInfoPacket>(packet)); break;
    case S7kINSDataType: _ProcessS7kINSData(static_pointer_cast<S7kINSDataPacket>(packet)); break;
    // Types without a handler are passed on unchanged.
    default: SendToOutputs(packet); break;
    }
}

// Overwrites the contents of m_ownScan, not the pointer, with each scan. The handler still gets
// the incoming packet, not the copy.
void ProcessPacketNodeBase::ProcessScanEntry(const SCAN_PACKET& scan) {
    *m_ownScan->GetData() = *scan->GetData();
    _ProcessScan(scan);
}

// Skips the assignment, so m_ownScan is not refreshed on this path.
void ProcessPacketNodeNoChange::ProcessScanEntry(const SCAN_PACKET& scan) { _ProcessScan(scan); }

// Stores a bare pointer, so the node must be removed before it dies. Adding it twice delivers each
// packet twice. As the mutex is held during a send, an output must not change or read this list
// from within its ProcessPacket on the sending thread.
void ProcessPacketNodeBase::AddOutput(IProcessPacketNode* node) {
    std::lock_guard<std::mutex> lock(m_outputs->mutex);
    m_outputs->nodes.push_back(node);
}

void ProcessPacketNodeBase::AddOutputFirst(IProcessPacketNode* node) {
    std::lock_guard<std::mutex> lock(m_outputs->mutex);
    m_outputs->nodes.push_front(node);
}

// Drops every entry equal to node. It waits for a running send to end, so after it returns this
// object no longer calls the node unless it is added again.
void ProcessPacketNodeBase::RemoveOutput(IProcessPacketNode* node) {
    std::lock_guard<std::mutex> lock(m_outputs->mutex);
    m_outputs->nodes.remove(node);
}

void ProcessPacketNodeBase::RemoveOutput2(IProcessPacketNode* node) { RemoveOutput(node); }

// Returns a copy of the list taken under the lock; later additions and removals do not show in it.
std::list<IProcessPacketNode*> ProcessPacketNodeBase::GetOutputs() {
    std::lock_guard<std::mutex> lock(m_outputs->mutex);
    return m_outputs->nodes;
}

void ProcessPacketNodeBase::SetFlag(bool dropNavigation) { m_dropNavigation = dropNavigation; }

void ProcessPacketNodeBase::SendToOutputs(const std::shared_ptr<ZELKPacket>& packet) {
    // This local reference keeps the mutex and list alive if an output deletes this node. It is
    // declared before the lock, so the mutex is released before the block can be freed.
    const std::shared_ptr<Outputs> outputs = m_outputs;
    std::lock_guard<std::mutex> lock(outputs->mutex);
    for (IProcessPacketNode* out : outputs->nodes) {
        out->ProcessPacket(packet);
        // Once the owner is gone, the remaining outputs do not get this packet. Only the local
        // block is used from here, never a member.
        if (outputs->ownerGone.load()) return;
    }
}

// The outputs share one packet without a Clone, so a change made by one is seen by those after it.
void ProcessPacketNodeBase::_ProcessScan(const SCAN_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessScan32f(const SCAN32F_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSonarSetup(const SETUP_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSystemState(const STATE_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessBathy(const BATHY_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSnippet(const SNIPPET_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSnippet32f(const SNIPPET32F_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSnippetBS(const SNIPPETBS_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSideScan(const SIDESCAN_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSideScan32f(const SIDESCAN32F_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& p) { SendToOutputs(p); }
void ProcessPacketNodeBase::_ProcessSonarStatus(const SONAR_STATUS_PACKET& p) { SendToOutputs(p); }
// INS data is not held back by m_dropNavigation, unlike the four handlers that follow.
void ProcessPacketNodeBase::_ProcessS7kINSData(const S7K_INS_PACKET& p) { SendToOutputs(p); }

void ProcessPacketNodeBase::_ProcessPosData(const POSDATA_PACKET& p) {
    if (!m_dropNavigation) SendToOutputs(p);
}
void ProcessPacketNodeBase::_ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& p) {
    if (!m_dropNavigation) SendToOutputs(p);
}
void ProcessPacketNodeBase::_ProcessGNSS(const GNSS_PACKET& p) {
    if (!m_dropNavigation) SendToOutputs(p);
}
void ProcessPacketNodeBase::_ProcessGeneralStatus(const GENERAL_STATUS_PACKET& p) {
    if (!m_dropNavigation) SendToOutputs(p);
}
// Ends here whatever the flag says; an override has to call SendToOutputs itself to pass it on.
void ProcessPacketNodeBase::_ProcessApplanixInfo(const APPLANIX_INFO_PACKET&) {}
