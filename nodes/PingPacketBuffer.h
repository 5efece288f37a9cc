#pragma once
// Ping-keyed store of one ping's bathymetry, snippets, water column and sidescan, released
// in key order once a ping holds every awaited kind.

#include "model/MovingAverage.h"
#include "model/NodePackets.h"
#include "model/SystemStateRecords.h"

#include <cstdint>
#include <map>
#include <utility>

// Head index × 2^29 + ping number.
using PingKey = uint32_t;

struct PingKeyLess {
    bool operator()(PingKey a, PingKey b) const {
        const uint32_t la = a & 0x1FFFFFFFu, lb = b & 0x1FFFFFFFu;
        return la != lb ? la < lb : (a >> 29) < (b >> 29);
    }
};

struct PingPackets {
    int64_t arrival_ticks = 0;  // 100 ns ticks of the first record of the key
    BATHY_PACKET bathy;
    SNIPPET_PACKET snippets;
    SCAN_PACKET scan;
    SIDESCAN_PACKET sidescan;
};

class PingPacketBuffer {
public:
    static constexpr int64_t kMaxAgeTicks = 100000000;  // 10 s
    static constexpr size_t kMaxHeld = 10;

    explicit PingPacketBuffer(TickClock clock = SystemClockTicks);

    void StoreBathy(const BATHY_PACKET& packet);
    void StoreScan(const SCAN_PACKET& packet);
    void StoreSnippet(const SNIPPET_PACKET& packet);
    void StoreSideScan(const SIDESCAN_PACKET& packet);
    // Puts a clone in place of a packet stored before, if it is still held for its ping: the
    // buffer then keeps the record as it is now, whatever is done to the packet later.
    void KeepCloneOf(const BATHY_PACKET& packet);
    void KeepCloneOf(const SNIPPET_PACKET& packet);

    // The next ping to emit, if any: the first entry once any entry is complete, aged past 10 s
    // or more than ten are held.
    std::pair<bool, PingPackets> PopReady();
    // The first entry whatever it holds (the end of a stream: nothing more will complete it).
    std::pair<bool, PingPackets> PopFront();

    void SetRequirements(const S7kSettings& requirements) { m_requirements = requirements; }
    S7kSettings GetRequirements() const { return m_requirements; }
    void Clear() { m_entries.clear(); }
    size_t Size() const { return m_entries.size(); }

private:
    PingPackets& _Entry(PingKey key);
    bool _Complete(const PingPackets& p) const;

    TickClock m_clock;
    std::map<PingKey, PingPackets, PingKeyLess> m_entries;
    S7kSettings m_requirements{};
};
