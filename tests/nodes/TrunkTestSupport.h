/*
 * Builds synthetic bathymetry and reads back what a node does with it. Points made by hand are
 * serialised into a head packet and run through the decoder, so a record carries what the decoder
 * makes of the bytes. That record is wrapped as a packet, sent through one node with a temporary
 * sink, and the output is unwrapped and compared byte by byte.
 */
#pragma once
// Fixtures of the trunk node tests: detections, bathymetry pings decoded from head packets,
// and a helper that runs one packet through a node.

// The packet builder's copies confuse GCC's bounds analysis once inlined here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wrestrict"
#include "Engine/PacketBuilder.h"
#pragma GCC diagnostic pop
#include "NodeTestSupport.h"

#include "Engine/SonarPacketDecoder.h"
#include "model/BathyPoints.h"

#include <functional>

namespace trunk_test {

// The kind is stored from bit 9 of the flags upwards, so kind 1 gives 512 and the lower bits stay
// zero.
inline BathyPoint Point(uint32_t sample, float angle, int kind = 0, uint8_t quality = 3, float amplitude = 100.0f) {
    BathyPoint p{};
    p.sample = sample;
    p.angle = angle;
    p.intensity = amplitude;
    p.point_flags = uint16_t(kind << 9);
    p.quality = quality;
    return p;
}

// A bathymetry ping as the head sends it (header fields set by `edit`), through the decoder.
inline std::shared_ptr<BathyPoints> HeadBathy(const std::vector<BathyPoint>& points,
                                              const std::function<void(BathyHeader&)>& edit = {}) {
    // The counter lives as long as the process, so successive calls get different ping numbers
    // unless `edit` sets its own.
    static uint32_t ping = 1;
    BathyHeader h;
    std::memset(&h, 0, sizeof h);
    h.sound_velocity = 1500.0f;
    h.sample_rate = 20000.0f;
    h.point_count = int32_t(points.size());
    h.ping_number = int32_t(ping++);
    h.ping_time = 1.7e9;
    // Runs after the defaults and before serialisation, so it can override any of them, even the
    // point count.
    if (edit) edit(h);
    // The packed layout is an 88-byte header followed by 20 bytes per point; 3 points give 148
    // bytes.
    std::vector<uint8_t> payload(88 + 20 * points.size());
    std::memcpy(payload.data(), &h, 88);
    for (size_t i = 0; i < points.size(); ++i) std::memcpy(payload.data() + 88 + 20 * i, &points[i], 20);
    const auto packet = test_packets::Frame(sonar_protocol::PACKET_BATHY, 1, payload);
    SonarPacketDecoder decoder;
    std::vector<std::shared_ptr<BathyPoints>> out;
    size_t consumed = 0;
    decoder.SplitBathy(out, packet.data(), packet.size(), consumed);
    // Null when the decoder yields no record, so callers feeding odd headers must check.
    return out.empty() ? nullptr : out[0];
}

inline BATHY_PACKET BathyPacket(const std::shared_ptr<BathyPoints>& b) { return std::make_shared<BathyPointsPacket>(b); }

// Every packet the node forwards for one input.
inline std::vector<std::shared_ptr<ZELKPacket>> RunNode(IProcessPacketNode& node, const std::shared_ptr<ZELKPacket>& in) {
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(in);
    // The sink is a local, so it must be detached before it goes out of scope.
    node.RemoveOutput(&sink);
    return sink.Packets();
}

// The cast is unchecked: pass only bathymetry packets.
inline const BathyPoints& BathyOf(const std::shared_ptr<ZELKPacket>& p) {
    return *std::static_pointer_cast<BathyPointsPacket>(p)->GetData();
}

inline std::vector<float> Angles(const std::vector<BathyPoint>& v) {
    std::vector<float> a;
    for (const auto& p : v) a.push_back(p.angle);
    return a;
}
inline std::vector<uint32_t> Samples(const std::vector<BathyPoint>& v) {
    std::vector<uint32_t> a;
    for (const auto& p : v) a.push_back(p.sample);
    return a;
}

inline bool SameBytes(const std::vector<BathyPoint>& a, const std::vector<BathyPoint>& b) {
    // The empty test keeps memcmp away from the null pointers that empty vectors may return.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(BathyPoint)) == 0);
}
inline bool SameRecord(const BathyPoints& a, const BathyPoints& b) {
    if (std::memcmp(&a.header, &b.header, sizeof a.header) != 0) return false;
    for (int k = 0; k < BathyPoints::kKindCount; ++k)
        if (!SameBytes(a.points[size_t(k)], b.points[size_t(k)]) ||
            !SameBytes(a.processed_points[size_t(k)], b.processed_points[size_t(k)]))
            return false;
    return true;
}

}  // namespace trunk_test
