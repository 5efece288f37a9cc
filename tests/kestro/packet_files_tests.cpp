// The readers of packet files: the preamble found at any offset, wrapping, junk, and sizes that
// are no packet of the kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kestro/bundle_data.h"
#include "kestro/kestro_threads.h"
#include "kestro/zelk_io.h"
#include "kestro_test_util.h"
#include "protocol/SonarPacketHeader.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Reader = int (*)(uint8_t*, FILE*);
// Fills the read buffers, so that a byte changed by a reader shows up.
constexpr uint8_t kCanary = 0xA5;

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Returns a null pointer if no temporary file can be made, which callers check. The file is handed
// over positioned at its start.
File TempFile(const Bytes& bytes) {
    File f(std::tmpfile());
    if (f && !bytes.empty()) {
        EXPECT_EQ(fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
    }
    if (f) rewind(f.get());
    return f;
}

// The left side is taken by value, so joining packets leaves the originals unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bytes without a preamble in them.
Bytes Junk(size_t n) {
    // The values run from 0x20 to 0x79, while the four preamble bytes are all above 0x80; junk can
    // therefore not complete a preamble even where it touches a packet.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(0x20 + (i * 7) % 90);
    return b;
}

Bytes Head(const Bytes& b, size_t n) { return Bytes(b.begin(), b.begin() + long(n)); }

// A packet of the given type and size with a counting payload and its CRC.
Bytes Synthetic(uint32_t type, uint32_t size) {
    // Holds at least a header even if the size field claims less. Neighbouring payload bytes
    // differ by 13 modulo 256, which no preamble does (0xEF and 0xBE are 49 apart), so no false
    // preamble appears in the payload.
    Bytes p(size < 24 ? 24 : size);
    for (size_t i = 24; i < p.size(); ++i) p[i] = uint8_t(i * 13);
    bundle_packet_header(p.data(), type, size, 1);
    // A size below 24 has no payload length to sum over.
    if (size >= 24) calc_packet_crc(p.data());
    return p;
}

// Only the 24-byte header of a packet.
Bytes Header(uint32_t type, uint32_t size) {
    // The size field may claim far more than these 24 bytes; whatever follows in the file then
    // stands where the payload would be.
    Bytes h(24);
    bundle_packet_header(h.data(), type, size, 1);
    return h;
}

// The head's own packets, built as its threads build them.
struct HeadPackets {
    Bytes bath, snippet, sidescan, watercol;
    HeadPackets() {
        // The registers and settings that the bundlers read must be set up first.
        kestro_test::Boot();
        uint16_t regs[NUM_FPGA_REGS];
        read_mapped_fpgaregs(regs);
        // 1536 = 2 * 512 + 512: a pair of values for each beam, then one more value for each beam
        // from index 1024 on. Beam 511 uses 1022, 1023 and 1535.
        std::vector<uint16_t> det(1536);
        for (int b = 0; b < 512; ++b) {
            det[2 * b] = 2000;
            det[2 * b + 1] = 400;
            det[1024 + b] = 100;
        }
        // The buffer has the largest size while bundling and is cut afterwards to the size field
        // at offset 8, so the packet in a test file has no padding behind it.
        bath.assign(BATHY_PACKET_MAX_SIZE, 0);
        bundle_bathy_packet(bath.data(), det.data(), nullptr, 78125.0f, 512, regs, nullptr, 4, 0);
        calc_packet_crc(bath.data());
        bath.resize(sonar_protocol::LoadU32(bath.data() + 8));

        Bytes record(SNIPPET_RECORD_SIZE, 0), ring(BATHY_RECORD_BYTES, 0);
        read_mapped_fpgaregs(reinterpret_cast<uint16_t*>(record.data()));
        snippet.assign(SNIPPET_PACKET_SIZE, 0);
        bundle_snippet_packet(snippet.data(), record.data(), ring.data(), ring.data(), 0);
        calc_packet_crc(snippet.data());
        sidescan.assign(SIDESCAN_PACKET_MAX_SIZE, 0);
        bundle_georef_sidescan_packet(sidescan.data(), record.data(), 40);
        calc_packet_crc(sidescan.data());
        sidescan.resize(sonar_protocol::LoadU32(sidescan.data() + 8));

        uint16_t wregs[NUM_FPGA_REGS] = {};
        wregs[PPI_MUX_CTRL_ADDR] = 3;
        wregs[PPI_NUM_LINES_ADDR] = 4;
        // With 4 lines this makes 192 + 2 * 256 * 4 + 4 = 2244 bytes. The data after the first 192
        // bytes is filled in before bundling, and the CRC is calculated last so that it covers it.
        watercol.assign(192 + 2 * 256 * 4 + 4, 0);
        for (size_t i = 192; i < watercol.size(); ++i) watercol[i] = uint8_t(i);
        watercol.resize(bundle_tp_packet(watercol.data(), wregs));
        calc_packet_crc(watercol.data());
    }
};

// Built once at the first call and then shared as constant, so the tests join copies of these
// packets.
const HeadPackets& Packets() {
    static const HeadPackets p;
    return p;
}

// Reads with reader into a buffer of capacity bytes plus a guard, and checks the result, the
// packet's bytes, the position after it and that nothing beyond it was written.
void ExpectRead(const std::string& name, FILE* f, Reader reader, size_t capacity, int expect, long at,
                const Bytes& file) {
    Bytes buffer(capacity + 64, kCanary);
    // The readers return 0 for a packet found from the position onwards, 1 for one found after
    // wrapping to the start of the file, and -1 for none.
    const int r = reader(buffer.data(), f);
    EXPECT_EQ(r, expect) << name;
    if (expect < 0) {
        // A reader that fails must leave the buffer untouched, even when it found the start of a
        // packet that the file cuts off.
        EXPECT_EQ(std::count(buffer.begin(), buffer.end(), kCanary), long(buffer.size())) << name << ": buffer written";
        return;
    }
    ASSERT_GE(at, 0) << name;
    const uint32_t size = sonar_protocol::LoadU32(file.data() + at + 8);
    // Has to stop here, because the comparisons below would run past the buffer with a larger
    // size. It ends this helper only; the calling test goes on.
    ASSERT_LE(size, capacity) << name;
    EXPECT_EQ(memcmp(buffer.data(), file.data() + at, size), 0) << name << ": packet bytes";
    EXPECT_EQ(std::count(buffer.begin() + size, buffer.end(), kCanary), long(buffer.size() - size))
        << name << ": written beyond the packet";
    EXPECT_EQ(ftello(f), at + long(size)) << name << ": position after the packet";
}

TEST(PacketFiles, ReadersFindPacketsAmongJunk) {
    const HeadPackets& p = Packets();
    const Bytes preamble = {0xEF, 0xBE, 0xAD, 0xDE};
    // Each preamble here is followed by another where the size belongs, giving a size far too
    // large. The search has to reject one after the other and still come to an end.
    Bytes preambles;
    for (int i = 0; i < 1000; ++i) preambles = preambles + preamble;
    const Reader bath = fetch_next_bath_packet_from_file, snippet = fetch_next_snippet_packet_from_file,
                 sidescan = fetch_next_sidescan_packet_from_file, watercol = fetch_next_watercol_packet_from_file;
    // start is the file position before the call and at the offset of the expected packet, -1 for
    // none. For a refused packet of 111 bytes with 10 bytes of junk behind it, the good one is at
    // 121; with start 5 inside a packet at 3, the search has to wrap and returns 1.
    struct Case {
        const char* name;
        Bytes file;
        long start;
        Reader reader;
        size_t capacity;
        int expect;
        long at;
    } cases[] = {
        {"empty file", {}, 0, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"three bytes", {0xEF, 0xBE, 0xAD}, 0, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"junk only", Junk(5000), 100, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"preamble split by the end of the file", Bytes{0xBE, 0xAD, 0xDE} + Junk(99) + Bytes{0xEF}, 0, bath,
         BATHY_PACKET_MAX_SIZE, -1, -1},
        {"nothing but preambles", preambles, 0, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"packet at an odd offset", Junk(7) + p.bath + Junk(9), 0, bath, BATHY_PACKET_MAX_SIZE, 0, 7},
        {"packet at the position", Junk(8) + p.bath, 8, bath, BATHY_PACKET_MAX_SIZE, 0, 8},
        {"only packet before the position", Junk(3) + p.bath + Junk(50), 3 + long(p.bath.size()) + 10, bath,
         BATHY_PACKET_MAX_SIZE, 1, 3},
        {"position inside the only packet", Junk(3) + p.bath, 5, bath, BATHY_PACKET_MAX_SIZE, 1, 3},
        {"size below the fixed part, then a packet", Synthetic(1, 111) + Junk(10) + p.bath, 0, bath,
         BATHY_PACKET_MAX_SIZE, 0, 121},
        {"size above the buffer, then a packet", Header(1, 41073) + p.bath, 0, bath,
         BATHY_PACKET_MAX_SIZE, 0, 24},
        {"packet cut by the end of the file", Junk(5) + Head(p.bath, 1000), 0, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"cut packet at the position, whole one before", p.bath + Head(p.bath, 1000), long(p.bath.size()), bath,
         BATHY_PACKET_MAX_SIZE, 1, 0},
        {"snippet packet is too big for bathymetry", p.snippet, 0, bath, BATHY_PACKET_MAX_SIZE, -1, -1},
        {"snippet", Junk(3) + p.snippet + Junk(3), 0, snippet, SNIPPET_PACKET_SIZE, 0, 3},
        {"georeferenced sidescan", Junk(1) + p.sidescan, 0, sidescan, SIDESCAN_PACKET_MAX_SIZE, 0, 1},
        {"water column", Junk(2) + p.watercol + Junk(200), 0, watercol, TP_PACKET_MAX_SIZE, 0, 2},
        {"size below the sidescan fixed part, then a packet", Synthetic(5, 191) + p.sidescan, 0, sidescan,
         SIDESCAN_PACKET_MAX_SIZE, 0, 191},
    };
    for (const auto& c : cases) {
        File f = TempFile(c.file);
        ASSERT_TRUE(f) << c.name;
        ASSERT_EQ(fseeko(f.get(), c.start, SEEK_SET), 0) << c.name;
        ExpectRead(c.name, f.get(), c.reader, c.capacity, c.expect, c.at, c.file);
    }
}

// At each kind's limits: a size one below the header and fixed part, or one above the kind's
// buffer, is passed over (though the file holds its bytes) for the packet right after its header.
TEST(PacketFiles, SizeLimitsOfEachKind) {
    struct Kind {
        const char* name;
        Reader reader;
        uint32_t type, smallest, capacity;
    } kinds[] = {
        {"bathymetry", fetch_next_bath_packet_from_file, 1, 112, BATHY_PACKET_MAX_SIZE},
        {"water column", fetch_next_watercol_packet_from_file, 2, 192, TP_PACKET_MAX_SIZE},
        {"sidescan", fetch_next_sidescan_packet_from_file, 5, 192, SIDESCAN_PACKET_MAX_SIZE},
        {"snippet", fetch_next_snippet_packet_from_file, 4, 192, SNIPPET_PACKET_SIZE},
    };
    for (const auto& k : kinds) {
        for (const bool large : {false, true}) {
            const uint32_t refused = large ? k.capacity + 1 : k.smallest - 1;
            const uint32_t taken = large ? k.capacity : k.smallest;
            // The refused header is followed directly by a good packet at offset 24. For the large
            // case the file has 24 + capacity bytes, enough for capacity + 1, so the refusal comes
            // from the limit and not from the end of the file. A reader that skipped the refused
            // size instead of searching on behind the header would miss the packet.
            Bytes file = Header(k.type, refused) + Synthetic(k.type, taken);
            File f = TempFile(file);
            ASSERT_TRUE(f);
            const std::string name = std::string(k.name) + (large ? " at its buffer" : " at its smallest");
            ExpectRead(name, f.get(), k.reader, k.capacity, 0, 24, file);
        }
    }
}

TEST(PacketFiles, SuccessiveReadsWrapAndSeekStopsAtThePreamble) {
    const HeadPackets& p = Packets();
    const Bytes file = Junk(5) + p.bath + Junk(3) + p.bath;
    const long second = 5 + long(p.bath.size()) + 3;
    File f = TempFile(file);
    ASSERT_TRUE(f);
    // No seek between these reads: each one starts where the last one ended. The third starts at
    // the end of the file and therefore wraps.
    ExpectRead("first", f.get(), fetch_next_bath_packet_from_file, BATHY_PACKET_MAX_SIZE, 0, 5, file);
    ExpectRead("second", f.get(), fetch_next_bath_packet_from_file, BATHY_PACKET_MAX_SIZE, 0, second, file);
    ExpectRead("first again", f.get(), fetch_next_bath_packet_from_file, BATHY_PACKET_MAX_SIZE, 1, 5, file);

    rewind(f.get());
    EXPECT_EQ(seek_next_header(f.get()), 0);
    EXPECT_EQ(ftello(f.get()), 5);
    EXPECT_EQ(seek_next_header(f.get()), 0);  // it stays at the preamble it found
    EXPECT_EQ(ftello(f.get()), 5);
    // One byte past the second preamble, so only the first one can be found, by wrapping.
    ASSERT_EQ(fseeko(f.get(), second + 1, SEEK_SET), 0);
    EXPECT_EQ(seek_next_header(f.get()), 1);
    EXPECT_EQ(ftello(f.get()), 5);

    File junk = TempFile(Junk(300));
    ASSERT_EQ(fseeko(junk.get(), 17, SEEK_SET), 0);
    EXPECT_EQ(seek_next_header(junk.get()), -1);
    // A search without result puts the position back where it was.
    EXPECT_EQ(ftello(junk.get()), 17);
    File empty = TempFile({});
    EXPECT_EQ(seek_next_header(empty.get()), -1);
    EXPECT_EQ(seek_next_header(nullptr), -1);
}

}  // namespace
