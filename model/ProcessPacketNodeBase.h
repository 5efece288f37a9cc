#pragma once
// Processing-node interface and base: type-dispatched packet entry, one virtual handler per
// packet type (default: forward unchanged) and a mutex-guarded list of outputs.
// Delivery is synchronous on the caller's thread, in the order the outputs were added.

#include "model/NodePackets.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

class IProcessPacketNode {
public:
    virtual ~IProcessPacketNode() = default;
    virtual void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) = 0;
    virtual void ProcessScanEntry(const SCAN_PACKET& scan) = 0;
    virtual void AddOutput(IProcessPacketNode* node) = 0;
    virtual void RemoveOutput(IProcessPacketNode* node) = 0;
    virtual void AddOutputFirst(IProcessPacketNode* node) = 0;
    virtual void RemoveOutput2(IProcessPacketNode* node) = 0;
    virtual std::list<IProcessPacketNode*> GetOutputs() = 0;
    virtual void Stop() = 0;
};

class ProcessPacketNodeBase : public IProcessPacketNode {
public:
    ProcessPacketNodeBase();
    ~ProcessPacketNodeBase() override;
    ProcessPacketNodeBase(const ProcessPacketNodeBase&) = delete;
    ProcessPacketNodeBase& operator=(const ProcessPacketNodeBase&) = delete;

    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;
    // Copies the incoming scan into the node's own scan record, then calls _ProcessScan with the incoming packet.
    void ProcessScanEntry(const SCAN_PACKET& scan) override;
    void AddOutput(IProcessPacketNode* node) override;
    void RemoveOutput(IProcessPacketNode* node) override;
    void AddOutputFirst(IProcessPacketNode* node) override;
    void RemoveOutput2(IProcessPacketNode* node) override;
    std::list<IProcessPacketNode*> GetOutputs() override;
    void Stop() override {}

    // Navigation-drop flag: while set, packets of types 14 to 17 stop at this node.
    virtual void SetFlag(bool dropNavigation);

    // Hands the packet to every output in list order while holding the output-list mutex.
    // An output may destroy this node from inside the delivery: the delivery then ends after that
    // output and touches nothing of the node.
    void SendToOutputs(const std::shared_ptr<ZELKPacket>& packet);

protected:
    virtual void _ProcessScan(const SCAN_PACKET& packet);
    virtual void _ProcessScan32f(const SCAN32F_PACKET& packet);
    virtual void _ProcessSonarSetup(const SETUP_PACKET& packet);
    virtual void _ProcessSystemState(const STATE_PACKET& packet);
    virtual void _ProcessBathy(const BATHY_PACKET& packet);
    virtual void _ProcessSnippet(const SNIPPET_PACKET& packet);
    virtual void _ProcessSnippet32f(const SNIPPET32F_PACKET& packet);
    virtual void _ProcessSnippetBS(const SNIPPETBS_PACKET& packet);
    virtual void _ProcessSideScan(const SIDESCAN_PACKET& packet);
    virtual void _ProcessSideScan32f(const SIDESCAN32F_PACKET& packet);
    virtual void _ProcessMassSideScan16u(const MASS_SIDESCAN16U_PACKET& packet);
    virtual void _ProcessMassSideScan32f(const MASS_SIDESCAN32F_PACKET& packet);
    virtual void _ProcessSonarStatus(const SONAR_STATUS_PACKET& packet);
    virtual void _ProcessPosData(const POSDATA_PACKET& packet);
    virtual void _ProcessNavigationAcc(const NAVIGATION_ACC_PACKET& packet);
    virtual void _ProcessGNSS(const GNSS_PACKET& packet);
    virtual void _ProcessGeneralStatus(const GENERAL_STATUS_PACKET& packet);
    virtual void _ProcessApplanixInfo(const APPLANIX_INFO_PACKET& packet);
    virtual void _ProcessS7kINSData(const S7K_INS_PACKET& packet);

    // The node's copy of the latest scan that entered through ProcessScanEntry.
    const SCAN_PACKET& _GetOwnScan() const { return m_ownScan; }
    bool _GetFlag() const { return m_dropNavigation; }

private:
    // The output list; a delivery holds a reference so that the list outlives a node that one
    // of its outputs destroys.
    struct Outputs {
        std::mutex mutex;
        std::list<IProcessPacketNode*> nodes;
        std::atomic<bool> ownerGone{false};
    };

    SCAN_PACKET m_ownScan;
    bool m_dropNavigation = false;
    std::shared_ptr<Outputs> m_outputs;
};

// Node base that does not copy incoming water-column scans.
class ProcessPacketNodeNoChange : public ProcessPacketNodeBase {
public:
    ~ProcessPacketNodeNoChange() override = default;
    void ProcessScanEntry(const SCAN_PACKET& scan) override;
};
