// Mutated packet streams through the decoder, built with AddressSanitizer and UBSan.
#include "FuzzStream.h"
#include "PacketBuilder.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <random>

using namespace test_packets;

namespace {

// Joins six packets of randomly chosen kinds with rising ping numbers. Everything random is drawn
// from rng, so the same generator state gives the same stream.
std::vector<uint8_t> ValidStream(std::mt19937& rng) {
    std::vector<uint8_t> s;
    for (int i = 0; i < 6; ++i) {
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
            // The range is -10 to 9 while S may be as small as 1, so a negative t0 can cut some of
            // the sample rows or reach past the whole block.
            h.t0 = int(rng() % 20) - 10;
            p = WaterColumn(h, std::vector<uint8_t>(size_t(B * S * (h.sample_format == 35 ? 4 : 2)), 7),
                            std::vector<float>(size_t(B), 0.f));
            break;
        }
        case 2:
            p = SideScanPacket(Ping(B, S, ping), std::vector<uint8_t>(size_t(B * S * 2), 3));
            break;
        default: {
            std::vector<int16_t> starts(static_cast<size_t>(B));
            // Starts run from -20 to 19 against at most 16 samples, which covers windows that
            // begin before, partly before and after transmit.
            for (auto& st : starts) st = int16_t(int(rng() % 40) - 20);
            p = Snippets(Ping(B, S, ping), std::vector<uint8_t>(size_t(B * S * 2), 9), std::vector<float>(size_t(B), 0.f),
                         starts, std::vector<uint16_t>(size_t(B), 1));
            break;
        }
        }
        s.insert(s.end(), p.begin(), p.end());
    }
    return s;
}

// Applies one to eight edits: a bit flip, a byte overwrite, an insertion, a removal or a
// truncation. Insertions and removals shift the later packets against their size fields.
void Mutate(std::vector<uint8_t>& s, std::mt19937& rng) {
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const size_t at = rng() % s.size();
        switch (rng() % 5) {
        case 0: s[at] ^= uint8_t(1u << (rng() % 8)); break;
        case 1: s[at] = uint8_t(rng()); break;
        case 2: s.insert(s.begin() + long(at), uint8_t(rng())); break;
        case 3: s.erase(s.begin() + long(at)); break;
        // Truncating at 0 empties the stream. The loop condition then stops before the next modulo
        // by a zero size.
        default: s.resize(at); break;
        }
    }
    // Re-seal one header so that mutated payload values reach the payload decoders.
    const int p = SonarPacketDecoder::FindPreamble(s.data(), s.size());
    if (p >= 0 && rng() % 2) {
        const uint32_t size = sonar_protocol::LoadU32(s.data() + p + 8);
        // The sum is made in 64 bits because size may be damaged: 10 + 4294967288 would wrap to 2
        // in 32 bits and pass the check.
        if (size >= 24 && uint64_t(p) + size <= s.size()) sonar_protocol::StorePacketCrc(s.data() + p);
    }
}

}  // namespace

TEST(DecoderFuzz, MutatedStreamsNeverCrashOrOverread) {
    log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::FATAL);
    // The fixed seed makes each run repeat the same mutations, so a failing iteration can be
    // reproduced.
    std::mt19937 rng(20261216);
    for (int iteration = 0; iteration < 6000; ++iteration) {
        std::vector<uint8_t> s = ValidStream(rng);
        Mutate(s, rng);
        std::vector<size_t> chunks;
        for (int i = 0; i < 4; ++i) chunks.push_back(1 + rng() % 700);
        fuzz_stream::FeedAll(s, chunks);
    }
    std::vector<uint8_t> noise(20000);
    for (auto& b : noise) b = uint8_t(rng());
    // Random bytes with no packet structure, fed as four pieces of 4096 bytes and a last one of
    // 3616.
    fuzz_stream::FeedAll(noise, {4096});
    // There is no value to compare. A failure shows up earlier, as a sanitizer report or an abort
    // inside FeedAll.
    SUCCEED();
}
