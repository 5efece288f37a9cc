// Byte scans of motion masks: every variant the processor runs finds a set byte wherever it lies
// (whole blocks, the block edges, the tail, the last byte) and never one outside the run.

#include "imaging/ByteScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ByteScanFunction = bool (*)(const uint8_t*, size_t, uint8_t);

// One scan implementation under test. The name goes into the failure messages, so a failing run
// tells which implementation missed the byte.
struct Variant {
    const char* name;
    ByteScanFunction scan;
};

// The scalar and the dispatched scan are listed on every machine. The AVX variants join only when
// their check reports support, because calling one without it would stop the test program with an
// illegal instruction.
std::vector<Variant> Variants() {
    std::vector<Variant> v{{"scalar", byte_scan::variants::Scalar}, {"dispatched", byte_scan::AnyByteHas}};
    if (byte_scan::variants::HasAvx2()) v.push_back({"avx2", byte_scan::variants::Avx2});
    if (byte_scan::variants::HasAvx512()) v.push_back({"avx512", byte_scan::variants::Avx512});
    return v;
}

// A run of n zero bytes at an offset from a 64-byte boundary, between guards with every bit set.
struct GuardedRun {
    // The guards are 0xFF, so a scan that lets a byte from outside the run count returns true
    // where the tests expect false. With n = 0, p points straight at a guard byte and the answer
    // must still be false.
    static constexpr size_t kGuard = 320;
    std::vector<uint8_t> bytes;
    // Points into the buffer of bytes, so a copy of the struct would still point at the original's
    // buffer.
    uint8_t* p;
    GuardedRun(size_t n, size_t offset) : bytes(kGuard + offset + n + kGuard, 0xFF) {
        p = bytes.data() + kGuard + offset;
        std::fill(p, p + n, uint8_t(0));
    }
};

// Lengths at, just below and just above 8, 32, 64, 128, 256 and 320, so that block loops end with
// an empty, a one-byte and a nearly full tail.
const size_t kLengths[] = {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 256, 257, 319, 320, 511, 1600};
const size_t kOffsets[] = {0, 1, 7, 33};

TEST(ByteScan, FindsASetByteAtEveryPositionClassAndNothingOutsideTheRun) {
    for (const Variant& v : Variants())
        for (size_t n : kLengths)
            for (size_t offset : kOffsets) {
                GuardedRun run(n, offset);
                const std::string where = std::string(v.name) + " n=" + std::to_string(n) + " offset=" +
                                          std::to_string(offset);
                EXPECT_FALSE(v.scan(run.p, n, 0xFF)) << where;
                EXPECT_FALSE(v.scan(run.p, n, 0xFE)) << where;
                std::vector<size_t> positions{0, 1, 7, 8, 31, 32, 63, 64, 65, 127, 128, 255, 256, 257};
                // Positions counted from the end reach the tail of every length: for n = 33, back
                // = 1 gives the last byte, 32, and back = 33 gives byte 0. Repeated positions only
                // repeat a check.
                for (size_t back : {1, 2, 8, 9, 31, 32, 33, 63, 64, 65})
                    if (back <= n) positions.push_back(n - back);
                for (size_t at : positions) {
                    if (at >= n) continue;
                    for (uint8_t value : {uint8_t(1), uint8_t(2), uint8_t(0x80)}) {
                        run.p[at] = value;
                        const std::string what = where + " at=" + std::to_string(at) + " value=" +
                                                 std::to_string(value);
                        EXPECT_TRUE(v.scan(run.p, n, 0xFF)) << what;
                        // The third argument is a bit mask: 1 & 0xFE is 0, so a byte of 1 is not
                        // found, while 2 and 0x80 keep a bit.
                        EXPECT_EQ(v.scan(run.p, n, 0xFE), value > 1) << what;
                        // Cleared again so that the next check has exactly one set byte in the
                        // run.
                        run.p[at] = 0;
                    }
                }
            }
}

TEST(ByteScan, OnesEverywhereAreNonZeroButNotAbove1) {
    for (const Variant& v : Variants())
        for (size_t n : kLengths) {
            // An empty run holds no ones, so the first expectation below could not be met.
            if (n == 0) continue;
            GuardedRun run(n, 1);
            std::fill(run.p, run.p + n, uint8_t(1));
            EXPECT_TRUE(v.scan(run.p, n, 0xFF)) << v.name << " n=" << n;
            EXPECT_FALSE(v.scan(run.p, n, 0xFE)) << v.name << " n=" << n;
            EXPECT_TRUE(byte_scan::AnyNonZero(run.p, n));
            EXPECT_FALSE(byte_scan::AnyAbove1(run.p, n));
        }
}

}  // namespace
