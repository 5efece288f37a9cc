/*
 * Checks the head's checksums against an independent reference, zlib's crc32, and against
 * published check values. The 32-bit functions are compared on raw buffers first, then through
 * calc_packet_crc, which covers what follows the 24-byte packet header and stores its result in
 * that header. A packet therefore needs its header, with the size in it, before its CRC is
 * calculated.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "kestro/bundle_data.h"
#include "kestro/cmath.h"
#include "kestro/crc32.h"
#include "protocol/SonarPacketHeader.h"

namespace {

uint32_t zlib_crc(const uint8_t* p, size_t n) { return uint32_t(crc32(0L, p, uInt(n))); }

TEST(Crc32, MatchesZlibForEveryAlignmentAndLength) {
    std::mt19937 rng(7);
    // The largest read ends at 7 + 1023 = 1030 bytes, inside the 1100.
    std::vector<uint8_t> buf(1100);
    for (auto& b : buf) b = uint8_t(rng());
    init_cmath();
    // Eight start offsets cover each alignment within an 8-byte word, and the lengths around 4 and
    // 8 reach the places where word-wise code has to handle single bytes.
    for (size_t offset = 0; offset < 8; ++offset) {
        for (size_t len : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 63u, 256u, 1023u}) {
            const uint8_t* p = buf.data() + offset;
            EXPECT_EQ(crc32_le(0, p, len), zlib_crc(p, len)) << offset << " " << len;
            // The seed is the last argument here but the first one of crc32_le.
            EXPECT_EQ(get_crc32(p, uint32_t(len), 0), zlib_crc(p, len)) << offset << " " << len;
        }
    }
}

TEST(Crc32, ContinuesFromSeedAndKnownValue) {
    const char* check = "123456789";
    EXPECT_EQ(crc32_le(0, check, 9), 0xCBF43926u);
    // The result for "1234" is the seed for "56789", so a buffer can be summed in pieces without
    // any inversion by the caller.
    const uint32_t first = crc32_le(0, check, 4);
    EXPECT_EQ(crc32_le(first, check + 4, 5), 0xCBF43926u);
    EXPECT_EQ(crc32_le(0x1234u, check, 0), 0x1234u);
    EXPECT_EQ(crc32table_le[1], 0x77073096u);
}

TEST(Crc16, XmodemOfText) {
    EXPECT_EQ(str_crc("123456789") & 0xffff, 0x31C3u);
    EXPECT_EQ(str_crc(""), 0u);
}

TEST(PacketCrc, CoversExactlyThePayload) {
    std::vector<uint8_t> pkt(24, 0);
    // A size of 24 is a header alone; the payload is empty and its CRC is 0.
    bundle_packet_header(pkt.data(), 7, 24, 1);
    EXPECT_EQ(calc_packet_crc(pkt.data()), 0u);

    pkt.assign(100, 0);
    for (size_t i = 0; i < pkt.size(); ++i) pkt[i] = uint8_t(i * 13);
    // Written after the fill, which would otherwise overwrite the header.
    bundle_packet_header(pkt.data(), 2, 100, 3);
    const uint32_t crc = calc_packet_crc(pkt.data());
    EXPECT_EQ(crc, zlib_crc(pkt.data() + 24, 76));
    EXPECT_EQ(sonar_protocol::ReadHeader(pkt.data()).crc, crc);
    // Header bytes are not covered.
    pkt[16] ^= 0xff;
    EXPECT_EQ(calc_packet_crc(pkt.data()), crc);
    // Every payload byte is.
    for (size_t i = 24; i < 100; i += 15) {
        // One bit is flipped and then flipped back, so each round differs in one byte only. The
        // offsets 24, 39, 54, 69, 84 and 99 include the first and the last payload byte.
        pkt[i] ^= 1;
        EXPECT_NE(calc_packet_crc(pkt.data()), crc) << i;
        pkt[i] ^= 1;
    }
}

}  // namespace
