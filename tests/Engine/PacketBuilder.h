/*
 * Lays a fixed part and variable-length arrays into a payload for each packet kind, then hands it
 * to Frame, which puts a 24-byte header in front and seals it. The bathy builder writes its fields
 * by offset, while the other three copy the first 168 bytes of a PingHeader as they are. No
 * builder compares the header's dimensions with the data passed in, so a test can make packets
 * that contradict themselves.
 */
#pragma once
// Builds head data packets byte by byte, as the head writes them, for decoder tests.

#include "model/BathyPoints.h"
#include "model/PingHeader.h"
#include "protocol/SonarPacketHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace test_packets {

// The order matters: StorePacketCrc gets no length, so the payload and the header's size field
// must be in place before it runs. The size counts the header too.
inline std::vector<uint8_t> Frame(uint32_t type, uint32_t version, const std::vector<uint8_t>& payload) {
    std::vector<uint8_t> p(24 + payload.size());
    std::memcpy(p.data() + 24, payload.data(), payload.size());
    SonarPacketHeader h;
    h.type = type;
    h.size = uint32_t(p.size());
    h.version = version;
    sonar_protocol::WriteHeader(p.data(), h);
    sonar_protocol::StorePacketCrc(p.data());
    return p;
}

// There is no bounds check, so off + sizeof(T) must fit in v. Callers name T explicitly because it
// fixes how many bytes are written.
template <typename T>
void Put(std::vector<uint8_t>& v, size_t off, T value) {
    std::memcpy(v.data() + off, &value, sizeof(T));
}

inline std::vector<uint8_t> Bathy(uint32_t ping, const std::vector<BathyPoint>& points, float sv = 1500.f,
                                  uint8_t head = 0) {
    // One point gives 24 + 88 + 20 = 132 bytes in the finished packet. The point count at payload
    // offset 8 is therefore at packet offset 32, where tests overwrite it.
    std::vector<uint8_t> payload(88 + 20 * points.size(), 0);
    Put<float>(payload, 0, sv);
    Put<float>(payload, 4, 20000.f);
    Put<uint32_t>(payload, 8, uint32_t(points.size()));
    Put<uint32_t>(payload, 12, ping);
    Put<double>(payload, 16, 1.7e9);
    // The head number sits in the upper four bits, so head 1 is stored as 0x10.
    payload[38] = uint8_t(head << 4);
    for (size_t i = 0; i < points.size(); ++i) std::memcpy(payload.data() + 88 + 20 * i, &points[i], 20);
    return Frame(sonar_protocol::PACKET_BATHY, 1, payload);
}

inline PingHeader Ping(int beams, int samples, uint32_t ping, int format = 2) {
    PingHeader h;
    // The struct is later copied out as raw bytes, so fields not set below must hold zero, not
    // stack contents.
    std::memset(&h, 0, sizeof(h));
    h.sound_velocity = 1500.f;
    h.sample_rate = 20000.f;
    h.beam_count = beams;
    h.sample_count = samples;
    h.ping_time = 1.7e9;
    h.sample_format = format;
    h.ping_rate = 10.f;
    h.ping_number = int32_t(ping);
    h.test_point = 11;
    return h;
}

// Water column (type 2): samples sample-major, then beam angles.
inline std::vector<uint8_t> WaterColumn(const PingHeader& h, const std::vector<uint8_t>& samples,
                                        const std::vector<float>& angles) {
    std::vector<uint8_t> payload(168 + samples.size() + 4 * angles.size());
    std::memcpy(payload.data(), &h, 168);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!samples.empty()) std::memcpy(payload.data() + 168, samples.data(), samples.size());
    if (!angles.empty()) std::memcpy(payload.data() + 168 + samples.size(), angles.data(), 4 * angles.size());
    return Frame(sonar_protocol::PACKET_WATER_COLUMN, 3, payload);
}

inline std::vector<uint8_t> SideScanPacket(const PingHeader& h, const std::vector<uint8_t>& samples) {
    std::vector<uint8_t> payload(168 + samples.size());
    std::memcpy(payload.data(), &h, 168);
    std::copy(samples.begin(), samples.end(), payload.begin() + 168);
    return Frame(sonar_protocol::PACKET_SIDESCAN, 3, payload);
}

inline std::vector<uint8_t> Snippets(const PingHeader& h, const std::vector<uint8_t>& samples,
                                     const std::vector<float>& angles, const std::vector<int16_t>& starts,
                                     const std::vector<uint16_t>& bottoms) {
    const size_t B = angles.size();
    // Each beam adds 4 bytes of angle, 2 of start and 2 of bottom. The beam count comes from
    // angles, so starts and bottoms must hold at least as many entries.
    std::vector<uint8_t> payload(168 + samples.size() + 8 * B);
    std::memcpy(payload.data(), &h, 168);
    size_t off = 168;
    std::memcpy(payload.data() + off, samples.data(), samples.size());
    off += samples.size();
    std::memcpy(payload.data() + off, angles.data(), 4 * B);
    off += 4 * B;
    std::memcpy(payload.data() + off, starts.data(), 2 * B);
    off += 2 * B;
    std::memcpy(payload.data() + off, bottoms.data(), 2 * B);
    return Frame(sonar_protocol::PACKET_SNIPPET, 3, payload);
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace test_packets
