#pragma once
// Gates of the processing graph: a packet passes or is dropped by its type id alone.
// TrafficNode is a fixed filter switched from outside; the subclasses follow the setup and
// state packets that pass them (water-column display, sidescan display, 7k subscriptions and
// the transmit beam chosen for display).

#include "model/ProcessPacketNodeBase.h"

#include <atomic>
#include <cstdint>
#include <set>
#include <string>

namespace log4cpp {
class Category;
}

class TrafficNode : public ProcessPacketNodeNoChange {
public:
    explicit TrafficNode(std::string name);

    void AddPacketType(int32_t type);
    void AddStoppedPacketType(int32_t type);
    void SetPassAll(bool passAll) { m_passAll.store(passAll); }
    void SetStopDataFlow(bool stop) { m_stopDataFlow.store(stop); }

    // Stop flag set: only the stopped-flow set decides. Else pass-all, else the normal set.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override;

    const std::string& GetName() const { return m_name; }
    bool Passes(int32_t type) const;

    static log4cpp::Category& s_log;

protected:
    std::set<int32_t> m_types;
    std::set<int32_t> m_stoppedTypes;

private:
    std::atomic<bool> m_stopDataFlow{false};
    std::atomic<bool> m_passAll{false};
    std::string m_name;
};

// Transmit-beam selection shared by the processing and sidescan filters.
class TxBeamSelection {
public:
    // From a setup's transmit settings: one plain beam is (1, 0.0, 0.0); NaN counts as different.
    void ReadSetup(const SonarSetupPacket& packet);
    void ReadState(const SystemStatePacket& packet);
    bool Passes(uint16_t txBeamIndex) const;

private:
    bool m_multiBeamTransmit = false;
    bool m_displayAllBeams = false;
    int32_t m_displayedBeam = 0;
};

class ProcessingTrafficNode : public TrafficNode {
public:
    ProcessingTrafficNode();

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessBathy(const BATHY_PACKET& packet) override;

private:
    TxBeamSelection m_selection;
};

class SideScanTrafficNode : public TrafficNode {
public:
    SideScanTrafficNode();

protected:
    void _ProcessSonarSetup(const SETUP_PACKET& packet) override;
    void _ProcessSystemState(const STATE_PACKET& packet) override;
    void _ProcessSideScan(const SIDESCAN_PACKET& packet) override;

private:
    TxBeamSelection m_selection;
};

class S7kTrafficNode : public TrafficNode {
public:
    S7kTrafficNode();

protected:
    void _ProcessSystemState(const STATE_PACKET& packet) override;
};

// Change-mask bits that the traffic nodes follow.
namespace traffic_bits {
constexpr uint64_t kSetupTxSettings = 0x0002000000000000ull;
constexpr uint64_t kStateDisplayWaterColumn = 0x0000002000000000ull;
constexpr uint64_t kStateDisplaySideScan = 0x0000080000000000ull;
constexpr uint64_t kStateTxDisplayAll = 0x0002000000000000ull;
constexpr uint64_t kStateTxDisplayBeam = 0x0004000000000000ull;
constexpr uint64_t kStateS7kSettings = 0x0000000020000000ull;
}  // namespace traffic_bits
