/*
 * Checks the decoder at two levels: how the Split methods find packets in a byte stream and report
 * consumed bytes, and how payload contents are cut, repaired or rejected. Packets come from the
 * builders and are then damaged at known offsets, and resealed with a new CRC where the test aims
 * at a check behind the CRC. Rejections are recognised by their log text, so changing a message in
 * the decoder breaks tests here. A decoder remembers ping numbers and sound velocity between
 * calls, so the order of packets within a test matters and many scenarios use a fresh instance.
 */
#include "Engine/SonarPacketDecoder.h"
#include "PacketBuilder.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

using namespace test_packets;

namespace {

// Makes a point that differs from others just in its sample number, which lets a test recognise it
// after decoding.
BathyPoint Pt(uint32_t sample) { return BathyPoint{sample, 0.1f, 0.f, 10.f, 0, 3, 0}; }

// Result of one split call: the decoded records and the number of leading bytes the caller may
// drop.
struct BathyRun {
    std::vector<std::shared_ptr<BathyPoints>> records;
    size_t consumed = 0;
};

// Runs a single split on the given decoder. State left in d by earlier calls still applies, but
// the records start empty each time.
BathyRun SplitBathy(SonarPacketDecoder& d, const std::vector<uint8_t>& bytes) {
    BathyRun r;
    d.SplitBathy(r.records, bytes.data(), bytes.size(), r.consumed);
    return r;
}

}  // namespace

TEST(StreamDecoder, FindPreamble) {
    std::vector<uint8_t> b(30, 0);
    EXPECT_EQ(SonarPacketDecoder::FindPreamble(b.data(), b.size()), -1);
    // These are the bytes of 0xDEADBEEF in little-endian order, placed at an odd offset to show
    // that the search does not depend on alignment.
    b[7] = 0xEF; b[8] = 0xBE; b[9] = 0xAD; b[10] = 0xDE;
    EXPECT_EQ(SonarPacketDecoder::FindPreamble(b.data(), b.size()), 7);
    EXPECT_EQ(SonarPacketDecoder::FindPreamble(b.data(), 23), -1);  // fewer than a header: none reported
}

TEST(StreamDecoder, GarbageBeforePacketIsSkippedWithMessage) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    const auto packet = Bathy(1, {Pt(100), Pt(200)});
    const auto stream = Concat({std::vector<uint8_t>(10, 0x55), packet});
    const auto r = SplitBathy(d, stream);
    ASSERT_EQ(r.records.size(), 1u);
    // The consumed count takes in the 10 garbage bytes as well as the packet, so nothing is left
    // in the caller's buffer.
    EXPECT_EQ(r.consumed, 10 + packet.size());
    EXPECT_EQ(r.records[0]->points[0].size(), 2u);
    EXPECT_EQ(r.records[0]->header.ping_number, 1);
    EXPECT_GT(r.records[0]->header.receive_time, 1.6e9);
    EXPECT_TRUE(log.Has("Skipped bathy data !  (packetHeaderIndex = 10)"));
}

TEST(StreamDecoder, ChunkedPacketCompletesOnLaterCall) {
    SonarPacketDecoder d;
    const auto packet = Bathy(1, {Pt(100)});
    // Split points inside the preamble, inside the header and inside the payload.
    for (size_t cut : {size_t(2), size_t(13), size_t(60)}) {
        SonarPacketDecoder dec;
        std::vector<uint8_t> buffer(packet.begin(), packet.begin() + long(cut));
        auto r = SplitBathy(dec, buffer);
        EXPECT_TRUE(r.records.empty()) << cut;
        // Zero consumed tells the caller to keep the partial packet. The second call then gets the
        // whole packet from its first byte, because the decoder is handed the joined buffer.
        EXPECT_EQ(r.consumed, 0u) << cut;
        buffer.insert(buffer.end(), packet.begin() + long(cut), packet.end());
        r = SplitBathy(dec, buffer);
        EXPECT_EQ(r.records.size(), 1u) << cut;
        EXPECT_EQ(r.consumed, packet.size()) << cut;
    }
}

TEST(StreamDecoder, RejectedHeadersCostOneByteAndStreamResumes) {
    struct Case {
        const char* name;
        uint32_t offset;
        uint32_t value;
    };
    // Offsets 4, 8 and 12 are the type, size and version fields of the header. A size of 20 is
    // less than the 24-byte header, and 100 is less than 24 + 88 = 112, the smallest bathy packet.
    const Case cases[] = {
        {"version 0", 12, 0}, {"version 5", 12, 5}, {"type 6", 4, 6}, {"type 7", 4, 7},
        {"size over limit", 8, 1050817}, {"size below header", 8, 20}, {"size below fixed part", 8, 100},
    };
    for (const Case& c : cases) {
        LogCapture log("ZELKDataParser");
        SonarPacketDecoder d;
        auto bad = Bathy(1, {Pt(1)});
        // The CRC is not stored again here. It covers the payload from byte 24 on, and the
        // expected message is the one for a corrupt header, not for a CRC failure.
        sonar_protocol::StoreU32(bad.data() + c.offset, c.value);
        const auto good = Bathy(2, {Pt(2)});
        const auto stream = Concat({bad, good});
        const auto r = SplitBathy(d, stream);
        ASSERT_EQ(r.records.size(), 1u) << c.name;
        // Finding ping 2 shows that the search went on inside the rejected packet and did not
        // trust its size field to jump ahead.
        EXPECT_EQ(r.records[0]->header.ping_number, 2) << c.name;
        EXPECT_EQ(r.consumed, stream.size()) << c.name;
        EXPECT_TRUE(log.Has("Corrupt header  - type: ")) << c.name;
    }
}

TEST(StreamDecoder, PayloadCrcIsZlibsForEveryLengthAndAlignment) {
    // Lengths around the 16- and 64-byte steps, long ones and the largest packet, at every
    // alignment of the payload: the CRC the decoder checks is zlib's.
    std::vector<uint8_t> bytes(sonar_protocol::kMaxPacketSize + 16);
    uint32_t seed = 99;
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 23 of the generator state, because the low bits of such a generator
        // repeat after short periods.
        b = uint8_t(seed >> 16);
    }
    std::vector<size_t> sizes;
    // Sizes include the header, so 0 to 324 covers sizes too small for a header and payloads of 0
    // to 300 bytes.
    for (size_t n = 0; n <= 24 + 300; ++n) sizes.push_back(n);
    for (size_t n : {1000u, 4096u + 24u, 65536u + 7u, 1000000u}) sizes.push_back(n);
    sizes.push_back(sonar_protocol::kMaxPacketSize);
    for (size_t offset = 0; offset < 16; ++offset)
        for (const size_t size : sizes) {
            const uint8_t* packet = bytes.data() + offset;
            // A size of 24 or less has no payload and must give 0. Without this case, size - 24
            // would wrap around for smaller sizes.
            const uint32_t expected = size <= 24 ? 0 : uint32_t(crc32(0, packet + 24, uInt(size - 24)));
            ASSERT_EQ(SonarPacketDecoder::PayloadCrc(packet, size), expected) << "size " << size << ", offset " << offset;
        }
}

TEST(StreamDecoder, CrcMismatchDropsOnlyThatPacket) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    auto bad = Bathy(1, {Pt(1)});
    // The byte lies in the last point, so the header stays valid and the CRC check has to catch
    // the change. The logged size of 132 is 24 + 88 + 20.
    bad[bad.size() - 3] ^= 0x10;
    const auto stream = Concat({bad, Bathy(2, {Pt(2)})});
    const auto r = SplitBathy(d, stream);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0]->header.ping_number, 2);
    EXPECT_TRUE(log.Has("CRC32 failed  - type: 1 - size: 132 - version: 1 - crc: "));
}

// A packet that fails its CRC, then one that arrives in small chunks: the bytes before the
// incomplete packet hold no packet start, so each call keeps only that packet and the next call
// does not search the gap again.
TEST(StreamDecoder, IncompletePacketAfterBadCrcKeepsOnlyItsOwnBytes) {
    LogCapture log("ZELKDataParser");
    const std::vector<float> angles(16, 0.f);
    std::vector<uint8_t> samples(size_t(16) * 200 * 2);
    // Neighbouring samples differ by 7 modulo 256, so the preamble bytes EF BE AD DE cannot occur
    // among them and cause a false packet start.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i * 7 + 1);
    auto bad = WaterColumn(Ping(16, 200, 1), samples, angles);
    // Flips a bit among the beam angles, which fill the last 64 bytes of the packet.
    bad[bad.size() - 9] ^= 0x40;
    const auto good = WaterColumn(Ping(16, 200, 2), samples, angles);
    const auto stream = Concat({bad, good});

    SonarPacketDecoder d;
    std::vector<std::shared_ptr<SonarScan>> records;
    size_t start = 0, arrived = 0;
    while (arrived < stream.size()) {
        // Each packet has 24 + 168 + 6400 + 64 = 6656 bytes, so 97-byte steps do not line up with
        // the packet boundary. The last step is cut to the 23 bytes that remain.
        arrived = std::min(stream.size(), arrived + 97);
        size_t consumed = 0;
        // The window runs from the first unconsumed byte to the last one that has arrived, like a
        // receive buffer whose consumed prefix was dropped.
        d.SplitWaterColumn(records, stream.data() + start, arrived - start, consumed);
        start += consumed;
        const size_t kept = arrived - start;
        if (arrived >= bad.size() && arrived < stream.size()) {
            // Once the bad packet is complete, the bytes kept may be no more than those of the
            // good packet so far. Three are always allowed, since they could be the beginning of a
            // split preamble.
            ASSERT_LE(kept, std::max<size_t>(3, arrived - bad.size())) << "arrived " << arrived;
        }
    }
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->GetPingNumber(), 2);
    EXPECT_EQ(start, stream.size());
    // A count of one shows that the bad packet is not checked again on later calls.
    EXPECT_EQ(log.Count("CRC32 failed"), 1u);
    // The skip message counts the bytes as if the packet had come in one piece.
    EXPECT_TRUE(log.Has("Skipped water column data !  (packetHeaderIndex = " + std::to_string(bad.size() - 1) + ")"));
}

TEST(StreamDecoder, GarbageWithoutPreambleKeepsOnlyLastThreeBytes) {
    SonarPacketDecoder d;
    std::vector<uint8_t> garbage(5000, 0x11);
    auto r = SplitBathy(d, garbage);
    // The preamble is four bytes long, so up to three trailing bytes may be the start of one and
    // have to stay. Here 4997 of 5000 are consumed.
    EXPECT_EQ(r.consumed, garbage.size() - 3);
    // A preamble split across two chunks is still found.
    const auto packet = Bathy(1, {Pt(1)});
    std::vector<uint8_t> buffer(garbage.end() - 3, garbage.end());
    buffer.insert(buffer.end(), packet.begin(), packet.begin() + 2);
    r = SplitBathy(d, buffer);
    // The buffer holds three garbage bytes and two preamble bytes, too few for a header, so
    // nothing may be consumed yet.
    EXPECT_EQ(r.consumed, 0u);
    buffer.erase(buffer.begin(), buffer.begin() + long(r.consumed));
    buffer.insert(buffer.end(), packet.begin() + 2, packet.end());
    r = SplitBathy(d, buffer);
    EXPECT_EQ(r.records.size(), 1u);
    // The final call consumes the three garbage bytes together with the completed packet.
    EXPECT_EQ(r.consumed, buffer.size());
}

TEST(StreamDecoder, PortSharingFiltersSnippetsAndSidescan) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    const PingHeader h = Ping(2, 4, 1);
    const auto snippet = Snippets(h, std::vector<uint8_t>(2 * 4 * 2, 1), {0.f, 0.1f}, {10, 20}, {12, 22});
    const auto side = SideScanPacket(Ping(2, 4, 1), std::vector<uint8_t>(2 * 4 * 2, 2));
    const auto stream = Concat({snippet, side});
    std::vector<std::shared_ptr<SideScan>> ss;
    size_t consumed = 0;
    d.SplitSideScan(ss, stream.data(), stream.size(), consumed);
    EXPECT_EQ(ss.size(), 1u);
    EXPECT_EQ(consumed, stream.size());
    // A valid packet of another kind on the same port is not an error. It is passed over without a
    // CRC or corrupt-header message and appears just in the skip message.
    EXPECT_FALSE(log.Has("CRC32"));
    EXPECT_FALSE(log.Has("Corrupt"));
    EXPECT_TRUE(log.Has("Skipped side scan data !"));

    std::vector<std::shared_ptr<SnippetScan>> sn;
    SonarPacketDecoder d2;
    // The same bytes go through the snippet splitter of a second decoder, which picks out the
    // other packet.
    d2.SplitSnippets(sn, stream.data(), stream.size(), consumed);
    EXPECT_EQ(sn.size(), 1u);
}

TEST(PayloadDecoder, WaterColumnCutsSamplesBeforeTransmit) {
    SonarPacketDecoder d;
    d.SetOrientation(1.f, 2.f, 3.f);
    PingHeader h = Ping(2, 600, 5, 0);
    // A t0 of -100 means that the first 100 sample rows precede transmit. They are removed and t0
    // becomes 0, leaving 600 - 100 = 500 rows.
    h.t0 = -100;
    std::vector<uint8_t> samples(2 * 600);
    // With two one-byte beams per row, i / 2 is the row number modulo 256. The first sample after
    // the cut must therefore be 100.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = uint8_t(i / 2);
    const std::vector<float> angles{-0.5f, 0.5f};
    const auto packet = WaterColumn(h, samples, angles);
    std::vector<std::shared_ptr<SonarScan>> out;
    size_t consumed = 0;
    d.SplitWaterColumn(out, packet.data(), packet.size(), consumed);
    ASSERT_EQ(out.size(), 1u);
    const SonarScan& s = *out[0];
    EXPECT_EQ(s.header.ping.sample_count, 500);
    EXPECT_EQ(s.header.ping.t0, 0);
    EXPECT_EQ(s.samples.size(), 1000u);
    EXPECT_EQ(s.samples[0], uint8_t(100));
    EXPECT_EQ(s.beam_angles, angles);
    // Shows that the orientation set on the decoder before decoding is written into the record's
    // header.
    EXPECT_EQ(s.header.sonar_orientation[2], 3.f);
    EXPECT_EQ(s.header.compensation_off, 1);

    // t0 beyond the block: rejected, ping state unchanged (ping 5 is accepted again afterwards).
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d2;
    // This is the boundary: cutting 600 rows from 600 would leave none.
    h.t0 = -600;
    h.ping_number = 5;
    out.clear();
    const auto low = WaterColumn(h, samples, angles);
    d2.SplitWaterColumn(out, low.data(), low.size(), consumed);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(log.Has("Too low t0 for water column packet: -600"));
    std::shared_ptr<SonarScan> again;
    EXPECT_EQ(d2.DecodeWaterColumn(packet.data(), packet.size(), again), int(packet.size()));
    EXPECT_TRUE(again);
}

TEST(PayloadDecoder, PingOrderRule) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    // Builds a one-beam packet for the given ping and head and reports whether a scan came out.
    // All calls share d, so each accepted ping sets the reference for the next and the lines below
    // cannot be reordered.
    auto decode = [&](uint32_t ping, uint8_t head) {
        PingHeader h = Ping(1, 4, ping, 0);
        h.flags = uint8_t(head << 4);
        const auto p = WaterColumn(h, std::vector<uint8_t>(4, 1), {0.f});
        std::shared_ptr<SonarScan> s;
        d.DecodeWaterColumn(p.data(), p.size(), s);
        return bool(s);
    };
    ASSERT_TRUE(decode(100, 0));
    // With 100 as the current ping, the numbers 91 to 99 are dropped as late, while 90, ten lower,
    // is accepted in the next step.
    for (uint32_t b = 91; b <= 99; ++b) EXPECT_FALSE(decode(b, 0)) << b;
    EXPECT_TRUE(log.Has("Dropping WC: 95 is < current ping 100"));
    EXPECT_TRUE(decode(90, 0));   // more than ten below: a restarted head
    EXPECT_TRUE(decode(101, 0));
    EXPECT_FALSE(decode(101, 0));
    EXPECT_TRUE(log.Has("Dropping WC: 101 is = current ping 101"));
    // An equal number is a repeat when the head is the same too. The head comes from the upper
    // four bits of flags.
    EXPECT_TRUE(decode(101, 1));  // same number from the other head
}

TEST(PayloadDecoder, BathyContinuityAndSoundVelocity) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    // Pings 5 and 6 follow on, and 8 leaves a gap where 7 was expected. The last packet repeats 8
    // from head 1, which must not log a second gap.
    const auto stream = Concat({Bathy(5, {Pt(1)}, 1480.f), Bathy(6, {Pt(1)}, NAN), Bathy(8, {Pt(1)}, 0.f),
                                Bathy(8, {Pt(1)}, 1490.f, 1)});
    const auto r = SplitBathy(d, stream);
    // All four packets give a record, so a NaN or zero sound velocity does not cause a rejection.
    EXPECT_EQ(r.records.size(), 4u);
    EXPECT_EQ(log.Count("[Ping diff]: Sonar: 8 - Local: 7"), 1u);
    EXPECT_EQ(log.Count("[Ping diff]"), 1u);
    EXPECT_FLOAT_EQ(d.GetSoundVelocity(), 1490.f);
    d.Reset();
    // Reset brings the sound velocity back to its default of 1500, whatever the packets had set.
    EXPECT_FLOAT_EQ(d.GetSoundVelocity(), 1500.f);
}

TEST(PayloadDecoder, InvalidValuesAreRejected) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    auto tooMany = Bathy(1, {Pt(1)});
    sonar_protocol::StoreU32(tooMany.data() + 32, 5000);
    // The count at offset 32 belongs to the payload, so the CRC must be stored again. Otherwise
    // the packet would fail there and never reach the beam check.
    sonar_protocol::StorePacketCrc(tooMany.data());
    PingHeader late = Ping(1, 4, 1, 0);
    late.ping_time = 3e9;
    const auto latePacket = WaterColumn(late, std::vector<uint8_t>(4, 1), {0.f});
    PingHeader far = Ping(1, 4, 2, 0);
    // 5000 samples at 20000 per second are 0.25 s, longer than the 0.1 s between pings at this
    // rate.
    far.t0 = 5000;  // 0.25 s after transmit at 10 pings per second
    const auto farPacket = WaterColumn(far, std::vector<uint8_t>(4, 1), {0.f});
    PingHeader big = Ping(1, 4, 3, 0);
    // 400 beams of 4 one-byte samples need 1600 bytes for the samples alone, but the packet has 8
    // bytes after its ping header.
    big.beam_count = 400;  // dimensions larger than the packet
    const auto bigPacket = WaterColumn(big, std::vector<uint8_t>(4, 1), {0.f});

    EXPECT_TRUE(SplitBathy(d, tooMany).records.empty());
    EXPECT_TRUE(log.Has("Invalid Bathy Data  - beams: 5000"));
    std::vector<std::shared_ptr<SonarScan>> out;
    size_t consumed = 0;
    const auto stream = Concat({latePacket, farPacket, bigPacket});
    d.SplitWaterColumn(out, stream.data(), stream.size(), consumed);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(consumed, stream.size() - 3);  // rejected packets are searched through; the tail may start one
    EXPECT_TRUE(log.Has("Invalid time stamp 3e+09"));
    EXPECT_TRUE(log.Has("Unrealistic WC Data  - t0=5000 - SR=20000 - PR=10"));
    EXPECT_TRUE(log.Has("WaterColumn data contents does not fit expected size"));
    EXPECT_TRUE(log.Has("Unknown packet type or corrupt header"));
}

TEST(PayloadDecoder, SnippetRepairAndComplexMagnitudes) {
    SonarPacketDecoder d;
    const int B = 6, S = 8;
    PingHeader h = Ping(B, S, 1, 2);
    std::vector<uint16_t> values(size_t(B * S));
    for (int s = 0; s < S; ++s)
        for (int b = 0; b < B; ++b) values[size_t(s * B + b)] = uint16_t(100 * b + s + 1);
    std::vector<uint8_t> bytes(values.size() * 2);
    std::memcpy(bytes.data(), values.data(), bytes.size());
    // Covers the repair cases: nonnegative starts stay as they are, -1 clears the beam, -5 shifts
    // it up by five rows, and -8 equals the window length.
    const std::vector<int16_t> starts{10, 11, 12, -1, -5, -8};
    const auto packet = Snippets(h, bytes, std::vector<float>(B, 0.f), starts, std::vector<uint16_t>(B, 3));
    std::shared_ptr<SnippetScan> sn;
    ASSERT_EQ(d.DecodeSnippets(packet.data(), packet.size(), sn), int(packet.size()));
    ASSERT_TRUE(sn);
    // Reads one element by row and beam. The samples are stored as bytes, so the value is copied
    // out instead of being read through a cast pointer.
    auto at = [&](int s, int b) {
        uint16_t v;
        std::memcpy(&v, sn->samples.data() + 2 * size_t(s * B + b), 2);
        return v;
    };
    EXPECT_EQ(sn->window_start[3], 0);
    EXPECT_EQ(sn->window_start[4], 0);
    EXPECT_EQ(sn->window_start[5], 0);  // start <= -S: nothing of the window is left, zeroed like -1
    for (int s = 0; s < S; ++s) {
        EXPECT_EQ(at(s, 3), 0) << s;
        EXPECT_EQ(at(s, 5), 0) << s;
        // For start -5, row 0 receives the old row 5, which is 406. Rows 1 and 2 get 407 and 408,
        // and rows 3 to 7 are filled with zero.
        EXPECT_EQ(at(s, 4), s + 5 < S ? uint16_t(400 + s + 5 + 1) : 0) << s;
        EXPECT_EQ(at(s, 0), uint16_t(s + 1)) << s;
    }

    // Complex samples become 16-bit magnitudes; the format code stays 35.
    PingHeader c = Ping(1, 2, 1, 35);
    std::vector<uint8_t> iq(8);
    // Two I/Q pairs with whole-number magnitudes: (3, -4) gives 5 and (-6, 8) gives 10. The mixed
    // signs check that both parts are squared.
    const int16_t parts[4] = {3, -4, -6, 8};
    std::memcpy(iq.data(), parts, 8);
    const auto wc = WaterColumn(c, iq, {0.f});
    std::shared_ptr<SonarScan> scan;
    SonarPacketDecoder d2;
    ASSERT_GT(d2.DecodeWaterColumn(wc.data(), wc.size(), scan), 0);
    // Eight bytes of pairs shrink to four bytes of magnitudes.
    ASSERT_EQ(scan->samples.size(), 4u);
    uint16_t m[2];
    std::memcpy(m, scan->samples.data(), 4);
    EXPECT_EQ(m[0], 5);
    EXPECT_EQ(m[1], 10);
    EXPECT_EQ(scan->header.ping.sample_format, 35);
}

TEST(PayloadDecoder, BathyDecodesOnlyThePointsInsideThePacket) {
    LogCapture log("ZELKDataParser");
    SonarPacketDecoder d;
    auto shortPacket = Bathy(1, {Pt(10), Pt(20), Pt(30)});
    // The packet's size field is left alone, so the true number follows from it: (172 - 112) / 20
    // = 3 points.
    sonar_protocol::StoreU32(shortPacket.data() + 32, 5);  // claims five points, holds three
    sonar_protocol::StorePacketCrc(shortPacket.data());
    const auto next = Bathy(2, {Pt(777), Pt(778)});
    const auto stream = Concat({shortPacket, next});
    const auto r = SplitBathy(d, stream);
    ASSERT_EQ(r.records.size(), 2u);
    // The decoder advances by the packet size, not by the claimed count. Five points would take
    // 212 bytes and run 40 bytes into the next packet.
    EXPECT_EQ(r.consumed, stream.size());
    const auto all = r.records[0]->GetAllPoints();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].sample, 30u);
    // The record's header carries the decoded count, so users of the record do not index past its
    // points.
    EXPECT_EQ(r.records[0]->header.point_count, 3);
    EXPECT_TRUE(log.Has("Bathy data contents does not fit expected size - points: 5 - decoded: 3"));
    EXPECT_EQ(r.records[1]->GetAllPoints().size(), 2u);
}

TEST(PayloadDecoder, ComplexSamplesKeepTheStoredElementSizePerRecordType) {
    EXPECT_EQ(SonarPacketDecoder::StoredSampleSize(sonar_protocol::PACKET_WATER_COLUMN, 35), 2);
    EXPECT_EQ(SonarPacketDecoder::StoredSampleSize(sonar_protocol::PACKET_SNIPPET, 35), 2);
    // Side scan keeps both parts of a complex sample, so its stored element stays at 4 bytes where
    // the other two kinds store a 2-byte magnitude.
    EXPECT_EQ(SonarPacketDecoder::StoredSampleSize(sonar_protocol::PACKET_SIDESCAN, 35), 4);
    EXPECT_EQ(SonarPacketDecoder::StoredSampleSize(sonar_protocol::PACKET_WATER_COLUMN, 2), 2);

    // Format-35 snippets: magnitudes of 2 bytes, and the repair works on 2-byte elements.
    const int B = 3, S = 4;
    std::vector<int16_t> iq;
    for (int s = 0; s < S; ++s)
        for (int b = 0; b < B; ++b) {
            // Parts of 3k and 4k have the magnitude 5k exactly, so no rounding enters the
            // comparison.
            iq.push_back(int16_t(3 * (10 * b + s + 1)));
            iq.push_back(int16_t(4 * (10 * b + s + 1)));  // magnitude 5 * (10b + s + 1)
        }
    std::vector<uint8_t> bytes(iq.size() * 2);
    std::memcpy(bytes.data(), iq.data(), bytes.size());
    SonarPacketDecoder d;
    const auto packet = Snippets(Ping(B, S, 1, 35), bytes, std::vector<float>(B, 0.f), {0, -1, -2},
                                 std::vector<uint16_t>(B, 0));
    std::shared_ptr<SnippetScan> sn;
    ASSERT_EQ(d.DecodeSnippets(packet.data(), packet.size(), sn), int(packet.size()));
    ASSERT_EQ(sn->samples.size(), size_t(B * S * 2));
    auto at = [&](int s, int b) {
        uint16_t v;
        std::memcpy(&v, sn->samples.data() + 2 * size_t(s * B + b), 2);
        return v;
    };
    for (int s = 0; s < S; ++s) {
        EXPECT_EQ(at(s, 0), 5 * (s + 1)) << s;
        EXPECT_EQ(at(s, 1), 0) << s;
        // For start -2, row 0 takes the old row 2, 5 * 23 = 115, and row 1 takes 120. The last two
        // rows become zero.
        EXPECT_EQ(at(s, 2), s + 2 < S ? 5 * (20 + s + 2 + 1) : 0) << s;
    }

    // Format-35 sidescan stays 4-byte I/Q pairs, cut by whole elements.
    PingHeader h = Ping(2, 3, 1, 35);
    // Cuts one row of two 4-byte elements. Of the 24 bytes 16 remain, and the first one left is
    // byte 8.
    h.t0 = -1;
    std::vector<uint8_t> raw(2 * 3 * 4);
    for (size_t i = 0; i < raw.size(); ++i) raw[i] = uint8_t(i);
    const auto side = SideScanPacket(h, raw);
    std::shared_ptr<SideScan> ss;
    ASSERT_EQ(d.DecodeSideScan(side.data(), side.size(), ss), int(side.size()));
    ASSERT_EQ(ss->samples.size(), size_t(2 * 2 * 4));
    EXPECT_EQ(ss->samples[0], 8);  // first element of sample row 1
    EXPECT_EQ(ss->header.ping.sample_count, 2);
}
