#pragma once
// Word-at-a-time CRC-32 (IEEE 802.3, reflected 0xEDB88320) used for every data packet.

#include <cstddef>
#include <cstdint>

extern const uint32_t crc32table_le[256];

// Standard CRC-32 of length bytes continued from seed (0 to start); length 0 returns seed.
uint32_t crc32_le(uint32_t seed, const void* data, size_t length);
