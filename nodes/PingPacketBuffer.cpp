/*
 * Gathers packets of different kinds that belong to one ping and hands them out together, lowest
 * key first. The store methods share one lookup, which makes a time-stamped entry on a ping's
 * first packet; later packets fill its other slots. PopReady decides whether anything may leave
 * and PopFront takes it out, so both release only the front entry. KeepCloneOf has to run before
 * the stored packet is changed, because it copies the content as it finds it.
 */
#include "nodes/PingPacketBuffer.h"

#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

PingPacketBuffer::PingPacketBuffer(TickClock clock) : m_clock(std::move(clock)) {}

// The clock is read only for a new key, so a ping's age counts from its first packet and later
// ones do not extend it. A packet whose ping was already popped starts a new entry.
PingPackets& PingPacketBuffer::_Entry(PingKey key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        PingPackets p;
        p.arrival_ticks = m_clock();
        it = m_entries.emplace(key, std::move(p)).first;
    }
    return it->second;
}

void PingPacketBuffer::StoreBathy(const BATHY_PACKET& packet) {
    if (packet && packet->GetData()) _Entry(packet->GetData()->GetPingKey()).bathy = packet;
}

void PingPacketBuffer::StoreScan(const SCAN_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SonarScan& s = *packet->GetData();
        _Entry(ping_math::PingKey(s.header.ping.ping_number, s.header.ping.flags)).scan = packet;
    }
}

void PingPacketBuffer::StoreSnippet(const SNIPPET_PACKET& packet) {
    if (packet && packet->GetData()) _Entry(packet->GetData()->GetPingKey()).snippets = packet;
}

void PingPacketBuffer::StoreSideScan(const SIDESCAN_PACKET& packet) {
    if (packet && packet->GetData()) {
        const SideScan& s = *packet->GetData();
        _Entry(ping_math::PingKey(s.header.ping.ping_number, s.header.ping.flags)).sidescan = packet;
    }
}

namespace {
template <typename Packet>
void ReplaceByClone(Packet& held, const Packet& packet) {
    // Compares pointers, not contents: if another packet has since taken the slot, that one stays.
    if (!packet || held != packet) return;
    try {
        held = std::static_pointer_cast<typename Packet::element_type>(packet->Clone());
    } catch (...) {
        held = nullptr;  // never the packet itself, which may change from now on
        throw;
    }
}
}  // namespace

void PingPacketBuffer::KeepCloneOf(const BATHY_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const auto it = m_entries.find(packet->GetData()->GetPingKey());
    if (it != m_entries.end()) ReplaceByClone(it->second.bathy, packet);
}

void PingPacketBuffer::KeepCloneOf(const SNIPPET_PACKET& packet) {
    if (!packet || !packet->GetData()) return;
    const auto it = m_entries.find(packet->GetData()->GetPingKey());
    if (it != m_entries.end()) ReplaceByClone(it->second.snippets, packet);
}

// A zero requirement means the kind is not awaited: with values 1, 0, 0, 1 a ping is complete once
// it has bathy and snippets, and with four zeros every entry is complete at once.
bool PingPacketBuffer::_Complete(const PingPackets& p) const {
    const int32_t* v = m_requirements.values;
    return (!v[0] || p.bathy) && (!v[1] || p.scan) && (!v[2] || p.sidescan) && (!v[3] || p.snippets);
}

// Any entry can trigger the release, yet the front one leaves, which keeps key order. With ping 5
// still waiting and ping 6 complete, this call returns 5 as it is and the next returns 6.
std::pair<bool, PingPackets> PingPacketBuffer::PopReady() {
    const int64_t now = m_clock();
    bool release = m_entries.size() > kMaxHeld;
    for (const auto& e : m_entries) {
        // An aged entry is released as it is: a kind that never comes must not hold pings back.
        if (now - e.second.arrival_ticks > kMaxAgeTicks || _Complete(e.second)) {
            release = true;
            break;
        }
    }
    if (!release) return {false, PingPackets{}};
    return PopFront();
}

std::pair<bool, PingPackets> PingPacketBuffer::PopFront() {
    if (m_entries.empty()) return {false, PingPackets{}};
    auto first = m_entries.begin();
    // Moved out before the erase, which destroys the element that the iterator refers to.
    PingPackets p = std::move(first->second);
    m_entries.erase(first);
    return {true, std::move(p)};
}
