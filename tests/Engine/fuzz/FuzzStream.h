/*
 * Generates valid packet streams, damages them and checks that each splitter reports a consumed
 * count that fits its input. ValidStream and Mutate draw from the generator the caller passes in,
 * so a seed reproduces a case. FeedAll accepts bytes from any source and needs neither of them.
 * One decoder serves its four passes, so state left by one pass is present in the next. Violations
 * end in abort, so no test framework is needed.
 */
#pragma once
// Feeds arbitrary bytes through all four stream splitters in arbitrary chunks, the way the
// parser does (append, split, drop the consumed prefix).

#include "Engine/SonarPacketDecoder.h"
#include "Engine/PacketBuilder.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <cstdlib>
#include <random>
#include <vector>

namespace fuzz_stream {

using namespace test_packets;

// Six valid packets of random kinds and sizes.
inline std::vector<uint8_t> ValidStream(std::mt19937& rng) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 6; ++i) {
        // Ping numbers rise through the stream, so an undamaged packet is not dropped as late or
        // repeated.
        const uint32_t ping = uint32_t(i + 1);
        const int B = 1 + int(rng() % 8), S = 1 + int(rng() % 16);
        std::vector<uint8_t> p;
        switch (rng() % 4) {
        case 0: {
            std::vector<BathyPoint> pts(size_t(B), BathyPoint{uint32_t(rng() % 1000), 0.f, 0.f, 1.f, 0, 3, 0});
            p = Bathy(ping, pts);
            break;
        }
        case 1: {
            PingHeader h = Ping(B, S, ping, int(rng() % 2) ? 2 : 35);
            h.t0 = int(rng() % 20) - 10;
            // A format-35 sample is an I/Q pair of 4 bytes and a format-2 sample has 2 bytes. The
            // block must match B and S, or the packet would be inconsistent before any mutation.
            p = WaterColumn(h, std::vector<uint8_t>(size_t(B * S * (h.sample_format == 35 ? 4 : 2)), 7),
                            std::vector<float>(size_t(B), 0.f));
            break;
        }
        case 2: {
            PingHeader h = Ping(B, S, ping, int(rng() % 2) ? 2 : 35);
            // A t0 from -10 to 9 takes side scan through the cut of samples before transmit, here
            // with both element sizes.
            h.t0 = int(rng() % 20) - 10;
            p = test_packets::SideScanPacket(h, std::vector<uint8_t>(size_t(B * S * (h.sample_format == 35 ? 4 : 2)), 3));
            break;
        }
        default: {
            const int format = int(rng() % 2) ? 2 : 35;
            std::vector<int16_t> starts(static_cast<size_t>(B));
            // Negative starts drive the window repair, including values that reach beyond all S
            // samples of a beam.
            for (auto& st : starts) st = int16_t(int(rng() % 40) - 20);
            p = Snippets(Ping(B, S, ping, format), std::vector<uint8_t>(size_t(B * S * (format == 35 ? 4 : 2)), 9),
                         std::vector<float>(size_t(B), 0.f), starts, std::vector<uint16_t>(size_t(B), 1));
            break;
        }
        }
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// Damages the stream in place with one to eight random edits. The stream may come back shorter,
// longer or empty.
inline void Mutate(std::vector<uint8_t>& s, std::mt19937& rng) {
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        // The modulo needs a nonempty stream, which the loop condition checks before each edit
        // because removals and truncation can use it up.
        const size_t at = rng() % s.size();
        switch (rng() % 5) {
        case 0: s[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: s[at] = uint8_t(rng()); break;
        case 2: s.insert(s.begin() + long(at), uint8_t(rng())); break;
        case 3: s.erase(s.begin() + long(at)); break;
        default: s.resize(at); break;
        }
    }
    // Re-seal one header so that mutated payload values reach the payload decoders.
    const int p = SonarPacketDecoder::FindPreamble(s.data(), s.size());
    // About half of the streams with a preamble get this treatment. The others keep their old CRC,
    // so the mismatch path is exercised as well.
    if (p >= 0 && rng() % 2) {
        const uint32_t size = sonar_protocol::LoadU32(s.data() + p + 8);
        // Sealing reads the bytes that the size field spans, so a damaged size must first be shown
        // to cover a header and to end inside the stream.
        if (size >= 24 && uint64_t(p) + size <= s.size()) sonar_protocol::StorePacketCrc(s.data() + p);
    }
}


// Record appears just in the type of the output vector and cannot be deduced, so callers name it.
// Split is called with the output, the buffer and a consumed count that starts at zero.
template <typename Record, typename Split>
inline void Feed(const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks, Split split) {
    std::vector<uint8_t> buffer;
    size_t pos = 0, i = 0;
    while (pos < stream.size()) {
        // Chunk lengths are used in rotation, and an empty list sends the stream in one piece. At
        // least one length must be nonzero, or pos would never advance.
        const size_t n = std::min(stream.size() - pos, chunks.empty() ? stream.size() : chunks[i++ % chunks.size()]);
        buffer.insert(buffer.end(), stream.begin() + long(pos), stream.begin() + long(pos + n));
        pos += n;
        std::vector<std::shared_ptr<Record>> out;
        size_t consumed = 0;
        split(out, buffer, consumed);
        // Checked before the erase, which would be undefined with an end beyond the buffer.
        if (consumed > buffer.size()) std::abort();
        buffer.erase(buffer.begin(), buffer.begin() + long(consumed));
        if (buffer.size() > stream.size()) std::abort();
    }
}

// Sends the whole stream through each splitter in turn, with a new buffer per pass, so each one
// also meets packets of the other three kinds.
inline void FeedAll(const std::vector<uint8_t>& stream, const std::vector<size_t>& chunks) {
    SonarPacketDecoder d;
    Feed<BathyPoints>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitBathy(out, buf.data(), buf.size(), c); });
    Feed<SonarScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitWaterColumn(out, buf.data(), buf.size(), c); });
    Feed<SideScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitSideScan(out, buf.data(), buf.size(), c); });
    Feed<SnippetScan>(stream, chunks, [&](auto& out, auto& buf, size_t& c) { d.SplitSnippets(out, buf.data(), buf.size(), c); });
}

}  // namespace fuzz_stream
