// Readers of files made of data packets: find the next preamble (at any byte offset, wrapping at
// the end of the file once) and read the packet that starts there into a caller's buffer.

#include <sys/types.h>

#include <cstdio>
#include <cstring>

#include "kestro/bundle_data.h"
#include "kestro/kestro_threads.h"
#include "protocol/SonarPacketHeader.h"

namespace {

constexpr uint32_t kFixedPartBath = 88;
constexpr uint32_t kFixedPartOther = 168;

// Scan state shared by the search for one packet: the file's length, the positions still to be
// examined (one file length in all, so junk never loops) and whether the scan wrapped.
struct scan_t {
    FILE* file;
    off_t length;
    off_t budget;
    bool wrapped;
};

bool file_length(FILE* f, off_t* length) {
    const off_t here = ftello(f);
    if (here < 0 || fseeko(f, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(f);
    if (end < 0 || fseeko(f, here, SEEK_SET) != 0) return false;
    *length = end;
    return true;
}

// From pos on, the offset of the next preamble; -1 when none lies within the remaining budget
// or the file cannot be read. The file is left at the returned offset.
off_t scan_preamble(scan_t& s, off_t pos) {
    const off_t last = s.length - 4;  // last offset a whole word starts at
    if (last < 0) return -1;
    bool refill = true;
    uint32_t word = 0;
    while (s.budget > 0) {
        if (pos > last) {
            pos = 0;
            s.wrapped = true;
            refill = true;
        }
        if (refill) {
            uint8_t b[4];
            if (fseeko(s.file, pos, SEEK_SET) != 0 || fread(b, 1, 4, s.file) != 4) return -1;
            word = sonar_protocol::LoadU32(b);
            refill = false;
        } else {
            const int c = getc(s.file);
            if (c == EOF) return -1;
            word = (word >> 8) | (uint32_t(uint8_t(c)) << 24);
        }
        --s.budget;
        if (word == sonar_protocol::kPreamble) {
            if (fseeko(s.file, pos, SEEK_SET) != 0) return -1;
            return pos;
        }
        ++pos;
    }
    return -1;
}

bool begin_scan(FILE* f, scan_t& s, off_t* start) {
    if (!f) return false;
    s.file = f;
    s.wrapped = false;
    if (!file_length(f, &s.length)) return false;
    s.budget = s.length;
    *start = ftello(f);
    return *start >= 0;
}

// Reads the next packet whose size holds the header and the fixed part, fits the buffer and
// lies inside the file; other preambles are passed over. Only the packet's bytes are written.
int fetch_next_packet(uint8_t* packet, FILE* f, uint32_t fixed_part, uint64_t capacity) {
    scan_t s;
    off_t pos;
    if (!packet || !begin_scan(f, s, &pos)) return -1;
    for (;;) {
        pos = scan_preamble(s, pos);
        if (pos < 0) return -1;
        uint8_t header[sonar_protocol::kHeaderSize];
        if (fread(header, 1, sizeof(header), f) == sizeof(header)) {
            const uint64_t size = sonar_protocol::LoadU32(header + sonar_protocol::kOffsetSize);
            if (size >= sonar_protocol::kHeaderSize + fixed_part && size <= capacity &&
                uint64_t(pos) + size <= uint64_t(s.length)) {
                const size_t rest = size_t(size - sizeof(header));
                memcpy(packet, header, sizeof(header));
                if (fread(packet + sizeof(header), 1, rest, f) == rest) return s.wrapped ? 1 : 0;
                return -1;
            }
        }
        ++pos;  // not a packet: go on with the byte after its preamble
    }
}

}  // namespace

int seek_next_header(FILE* file) {
    scan_t s;
    off_t pos;
    if (!begin_scan(file, s, &pos)) return -1;
    if (scan_preamble(s, pos) < 0) {
        fseeko(file, pos, SEEK_SET);
        return -1;
    }
    return s.wrapped ? 1 : 0;
}

int fetch_next_bath_packet_from_file(uint8_t* packet, FILE* file) {
    return fetch_next_packet(packet, file, kFixedPartBath, BATHY_PACKET_MAX_SIZE);
}

int fetch_next_watercol_packet_from_file(uint8_t* packet, FILE* file) {
    return fetch_next_packet(packet, file, kFixedPartOther, TP_PACKET_MAX_SIZE);
}

int fetch_next_sidescan_packet_from_file(uint8_t* packet, FILE* file) {
    return fetch_next_packet(packet, file, kFixedPartOther, SIDESCAN_PACKET_MAX_SIZE);
}

int fetch_next_snippet_packet_from_file(uint8_t* packet, FILE* file) {
    return fetch_next_packet(packet, file, kFixedPartOther, SNIPPET_PACKET_SIZE);
}
