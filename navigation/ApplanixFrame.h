#pragma once
// The POS MV frame, the same on every port: "$GRP" (data group) or "$MSG" (message), id,
// byte count (bytes after that field), payload, checksum, "$#". The frame read as little-endian
// 16-bit words sums to zero.

#include <cstddef>
#include <cstdint>

namespace ApplanixFrame {

constexpr std::size_t kIdOffset = 4;
constexpr std::size_t kByteCountOffset = 6;
constexpr std::size_t kTransactionOffset = 8;
// Frame length = byte count + kFrameOverhead.
constexpr std::size_t kFrameOverhead = 8;

// Sum of the length / 2 little-endian words from the first byte, modulo 65536.
std::uint16_t Sum16(const std::uint8_t* frame, std::size_t length);
// Zeroes the checksum field (length - 4), sums the frame and stores the two's complement.
void WriteChecksum(std::uint8_t* frame, std::size_t length);

}  // namespace ApplanixFrame
