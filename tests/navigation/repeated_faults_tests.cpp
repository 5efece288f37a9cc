// A POS that sends broken status frames without end: each fault is logged once and then only
// counted, so the log grows with the logarithm of their number; good frames still parse.
#include "navigation/ApplanixFrame.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/GroupBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Sealed(std::uint16_t id, std::size_t length)
{
    Bytes g = testgroups::MakeGroup(id, length);
    ApplanixFrame::WriteChecksum(g.data(), g.size());
    return std::string(g.begin(), g.end());
}

TEST(RepeatedPosFaults, TenThousandBrokenFramesOfEachKindAddAFewLinesAndGoodFramesStillParse)
{
    ApplanixStatusParserUtil parser;
    LogCapture log("ApplanixStatusParserUtil");
    LogCapture base("PositionStatusParserUtil");
    std::string badSum = Sealed(2, 88);
    badSum[50] ^= 1;
    std::string badFooter = Sealed(1, 140);
    badFooter[139] = '!';
    const std::string highId = Sealed(20101, 40);
    constexpr int kEach = 10000;
    for (int i = 0; i < kEach; ++i)
        for (const std::string* datagram : std::vector<const std::string*>{&badSum, &badFooter, &highId}) {
            parser.AddData(datagram->data(), int(datagram->size()));
            EXPECT_TRUE(parser.ExtractStatusInfos().empty());
        }
    // Per kind the first, the 10th, 100th, 1000th and 10000th: 5 lines, each with what was dropped.
    EXPECT_EQ(log.Count("Corrupt status - Nonzero 16-bit sum over group"), 5u);
    EXPECT_EQ(log.Count("Corrupt status - Wrong footer format"), 5u);
    EXPECT_EQ(log.Count("Corrupt status - Too high group ID :20101"), 5u);
    EXPECT_EQ(log.Count("(10000 times so far; the others were not logged)"), 3u);
    EXPECT_EQ(base.Count("Removed "), 15u);
    EXPECT_EQ(log.Lines().size(), 15u);

    const std::string good = Sealed(29, 80);
    parser.AddData(good.data(), int(good.size()));
    EXPECT_EQ(parser.ExtractStatusInfos().size(), 1u);
}

}  // namespace
