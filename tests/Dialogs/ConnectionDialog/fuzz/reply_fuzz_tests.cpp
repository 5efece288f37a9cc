// Mutated discovery replies through the reply reader built under AddressSanitizer and UBSan:
// no fault, the sender's address stays, and the bounds on pairs and values hold.
#include "Dialogs/ConnectionDialog/SonarDetector.h"

#include <gtest/gtest.h>
#include <log4cpp/Category.hh>

#include <random>

namespace {

// Damages four small replies at random and parses each result as if it came from 10.0.0.5. The
// parser may refuse an input, but what it accepts must keep the checked rules.
const QByteArray kSeeds[] = {
    "<zelk><partno>62810-x</partno><serial>S</serial></zelk>",
    "<zelk><ip_address>1.2.3.4</ip_address><a><b/></a></zelk>",
    "<?xml version=\"1.0\"?><zelk><fw_dsp>&amp;&#x41;</fw_dsp><![CDATA[x]]></zelk>",
    "<zelk><!-- c --><k a=\"1\">v</k>",
};

// Applies one to eight random edits to its own copy of the seed.
QByteArray Mutate(QByteArray bytes, std::mt19937& rng)
{
    std::uniform_int_distribution<int> op(0, 4), byte(0, 255);
    const int steps = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < steps; ++i) {
        // An empty array gets position 0, since a modulo by its size would divide by zero. The
        // insertions can then fill it again.
        const int at = bytes.isEmpty() ? 0 : static_cast<int>(rng() % static_cast<unsigned>(bytes.size()));
        switch (op(rng)) {
        case 0: if (!bytes.isEmpty()) bytes[at] = static_cast<char>(byte(rng)); break;
        case 1: bytes.insert(at, static_cast<char>(byte(rng))); break;
        // A count that reaches past the end is cut there by QByteArray, and the same holds for mid
        // below.
        case 2: bytes.remove(at, 1 + static_cast<int>(rng() % 4)); break;
        case 3: bytes.insert(at, bytes.mid(at, static_cast<int>(rng() % 64))); break;
        default: bytes.insert(at, "<k>" + QByteArray(static_cast<int>(rng() % 2048), 'v') + "</k>"); break;
        }
    }
    return bytes;
}

TEST(ReplyFuzz, MutatedRepliesKeepTheBounds)
{
    log4cpp::Category::getInstance("SonarDetector").setPriority(log4cpp::Priority::FATAL);
    // The fixed seed repeats the same inputs on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 rng(4711);
    for (int round = 0; round < 20000; ++round) {
        const QByteArray input = Mutate(kSeeds[round % 4], rng);
        const auto info = SonarDetector::_ParseReply(input, QStringLiteral("10.0.0.5"));
        if (!info) continue;
        ASSERT_EQ(info->GetIpAddress(), QStringLiteral("10.0.0.5"));
        ASSERT_LE(info->values.size(), size_t(SonarDetector::kMaxPairs));
        for (const auto& kv : info->values) ASSERT_LE(kv.second.size(), SonarDetector::kMaxValueLength);
        ASSERT_EQ(info->GetRawReply(), input);
    }
}

}  // namespace
