/*
 * Converts the packet header between its struct and its wire bytes, field by field at fixed
 * offsets, and computes the payload checksum. The result does not depend on the byte order of the
 * host. A writer fills in the header first and the checksum last.
 */
#include "protocol/SonarPacketHeader.h"

#include <zlib.h>

#include <cstring>

namespace sonar_protocol {

uint32_t LoadU32(const uint8_t* p) {
    // Widened before shifting, because a byte of 0x80 or more shifted by 24 would overflow a
    // signed int. Bytes EF BE AD DE load as 0xDEADBEEF.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreU32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

SonarPacketHeader ReadHeader(const uint8_t* p) {
    SonarPacketHeader h;
    h.preamble = LoadU32(p + kOffsetPreamble);
    h.type = LoadU32(p + kOffsetType);
    h.size = LoadU32(p + kOffsetSize);
    h.version = LoadU32(p + kOffsetVersion);
    h.reserved = LoadU32(p + kOffsetReserved);
    h.crc = LoadU32(p + kOffsetCrc);
    return h;
}

void WriteHeader(uint8_t* p, const SonarPacketHeader& h) {
    StoreU32(p + kOffsetPreamble, h.preamble);
    StoreU32(p + kOffsetType, h.type);
    StoreU32(p + kOffsetSize, h.size);
    StoreU32(p + kOffsetVersion, h.version);
    StoreU32(p + kOffsetReserved, h.reserved);
    StoreU32(p + kOffsetCrc, h.crc);
}

uint32_t PayloadCrc(const uint8_t* packet, size_t size) {
    // Also keeps the subtraction below from wrapping around for a size under 24.
    if (size <= kHeaderSize) return 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    const uint8_t* p = packet + kHeaderSize;
    size_t left = size - kHeaderSize;
    // zlib takes uInt lengths; feed in bounded pieces.
    while (left > 0) {
        const uInt n = left > (1u << 30) ? (1u << 30) : uInt(left);
        crc = crc32(crc, p, n);
        p += n;
        left -= n;
    }
    return uint32_t(crc);
}

// Needs the size field and the payload in place already. Call it after WriteHeader, which would
// overwrite the result with the struct's crc.
uint32_t StorePacketCrc(uint8_t* packet) {
    const uint32_t size = LoadU32(packet + kOffsetSize);
    const uint32_t crc = PayloadCrc(packet, size);
    StoreU32(packet + kOffsetCrc, crc);
    return crc;
}

}  // namespace sonar_protocol
