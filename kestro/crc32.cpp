/*
 * Computes CRC-32 with a table built at compile time, taking single bytes until the pointer is
 * aligned, then four-byte words, then the tail. All three parts apply the same table step, so the
 * result does not depend on how the data is aligned.
 */
#include "kestro/crc32.h"

#include <array>
#include <cstring>

namespace {
constexpr std::array<uint32_t, 256> make_table() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // For i = 128 seven shifts bring the bit down to 1 and the eighth step gives 0xEDB88320,
        // so t[128] is the polynomial itself.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        t[i] = c;
    }
    return t;
}
constexpr std::array<uint32_t, 256> kTable = make_table();

inline uint32_t step(uint32_t crc, uint8_t b) { return kTable[(crc ^ b) & 0xff] ^ (crc >> 8); }
}  // namespace

const uint32_t crc32table_le[256] = {
#define R(i) kTable[i], kTable[i + 1], kTable[i + 2], kTable[i + 3], kTable[i + 4], kTable[i + 5], kTable[i + 6], kTable[i + 7]
    R(0),   R(8),   R(16),  R(24),  R(32),  R(40),  R(48),  R(56),  R(64),  R(72),  R(80),
    R(88),  R(96),  R(104), R(112), R(120), R(128), R(136), R(144), R(152), R(160), R(168),
    R(176), R(184), R(192), R(200), R(208), R(216), R(224), R(232), R(240), R(248),
#undef R
};

uint32_t crc32_le(uint32_t seed, const void* data, size_t length) {
    if (length == 0 || !data) return seed;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Inverting here and again on return lets calls chain: the CRC of one block, passed as seed,
    // continues over the next.
    uint32_t crc = ~seed;
    while (length > 0 && (reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
        crc = step(crc, *p++);
        --length;
    }
    while (length >= 4) {
        uint32_t w;
        memcpy(&w, p, 4);
        // Combine as a little-endian word.
        const uint32_t le = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
        (void)w;
        // Four table steps must follow, one for each byte mixed in here.
        crc ^= le;
        crc = kTable[crc & 0xff] ^ (crc >> 8);
        crc = kTable[crc & 0xff] ^ (crc >> 8);
        crc = kTable[crc & 0xff] ^ (crc >> 8);
        crc = kTable[crc & 0xff] ^ (crc >> 8);
        p += 4;
        length -= 4;
    }
    while (length > 0) {
        crc = step(crc, *p++);
        --length;
    }
    return ~crc;
}
