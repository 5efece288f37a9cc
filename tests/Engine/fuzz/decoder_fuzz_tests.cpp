// Mutated packet streams through the decoder, built with AddressSanitizer and UBSan.
#include "FuzzStream.h"
#include "Engine/PacketBuilder.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <random>

using fuzz_stream::Mutate;
using fuzz_stream::ValidStream;

TEST(DecoderFuzz, MutatedStreamsNeverCrashOrOverread) {
    log4cpp::Category::getInstance("ZELKDataParser").setPriority(log4cpp::Priority::FATAL);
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
    fuzz_stream::FeedAll(noise, {4096});
    SUCCEED();
}
