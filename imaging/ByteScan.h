#pragma once

// Scans of 8-bit images for set bytes: whether any byte of a run holds a bit of a mask.

#include <cstddef>
#include <cstdint>

namespace byte_scan {

// Whether a byte of the n at p has a bit of bits set; stops at the first block that has. Uses
// AVX-512BW or AVX2 where the processor has them.
bool AnyByteHas(const uint8_t* p, size_t n, uint8_t bits);

inline bool AnyNonZero(const uint8_t* p, size_t n) { return AnyByteHas(p, n, 0xFF); }
// A byte above 1 has a bit above the lowest.
inline bool AnyAbove1(const uint8_t* p, size_t n) { return AnyByteHas(p, n, 0xFE); }

// The variants, for the tests: each gives the same answer; the vector ones run only where the
// processor has their instructions (Has* says so).
namespace variants {
bool Scalar(const uint8_t* p, size_t n, uint8_t bits);
bool Avx2(const uint8_t* p, size_t n, uint8_t bits);
bool Avx512(const uint8_t* p, size_t n, uint8_t bits);
bool HasAvx2();
bool HasAvx512();
}  // namespace variants

}  // namespace byte_scan
