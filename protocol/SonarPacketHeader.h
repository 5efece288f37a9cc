#pragma once
// The 24-byte header that starts every sonar data packet, shared by the head-side
// server (writer) and the program's stream decoder (reader). Little-endian on the wire.

#include <cstddef>
#include <cstdint>

namespace sonar_protocol {

constexpr uint32_t kPreamble = 0xDEADBEEFu;
constexpr uint32_t kHeaderSize = 24;
constexpr uint32_t kMaxPacketSize = 1050816u;  // 0x1008C0

enum SonarPacketType : uint32_t {
    PACKET_BATHY = 1,
    PACKET_WATER_COLUMN = 2,
    PACKET_SNIPPET = 4,
    PACKET_SIDESCAN = 5,
    PACKET_GEOREF_SIDESCAN = 6,
    PACKET_HEARTBEAT = 7,
};

// Field offsets inside the header.
constexpr size_t kOffsetPreamble = 0;
constexpr size_t kOffsetType = 4;
constexpr size_t kOffsetSize = 8;
constexpr size_t kOffsetVersion = 12;
constexpr size_t kOffsetReserved = 16;
constexpr size_t kOffsetCrc = 20;

}  // namespace sonar_protocol

struct SonarPacketHeader {
    uint32_t preamble = sonar_protocol::kPreamble;
    uint32_t type = 0;
    uint32_t size = 0;
    uint32_t version = 0;
    uint32_t reserved = 0;
    uint32_t crc = 0;
};
static_assert(sizeof(SonarPacketHeader) == 24, "SonarPacketHeader must be 24 bytes");

namespace sonar_protocol {

// Little-endian loads and stores through byte copies (no unaligned casts).
uint32_t LoadU32(const uint8_t* p);
void StoreU32(uint8_t* p, uint32_t v);

// Reads the header from the first 24 bytes at p.
SonarPacketHeader ReadHeader(const uint8_t* p);
// Writes the header into the first 24 bytes at p.
void WriteHeader(uint8_t* p, const SonarPacketHeader& h);

// Standard CRC-32 (IEEE 802.3, zlib's crc32) of bytes [24, size) of a packet; 0 for size <= 24.
uint32_t PayloadCrc(const uint8_t* packet, size_t size);
// Computes the payload CRC from the size field, stores it at offset 20 and returns it.
uint32_t StorePacketCrc(uint8_t* packet);

}  // namespace sonar_protocol
