/*
 * Feeds S7kINSNode hand-made packets and checks the INS records it sends to a Sink. The helpers
 * write chosen values at fixed byte offsets into zeroed groups, so anything a test doesn't name is
 * zero. The node remembers GNSS, status and accuracy input and sends a record when a position
 * arrives, which is why the tests send a position last before they read flags, quality code or
 * time.
 */
#include "navigation/S7kINSNode.h"

#include "FakePosData.h"
#include "model/NodePackets.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "nodes/NodeTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ApplanixDataDefinitions;

namespace {

// A record with the given parts from the given provider.
class ProviderPosData : public FakePosData {
public:
    // The node passes, stops or turns a position into an INS record by its provider, so the tests
    // need to choose the provider apart from the parts.
    ProviderPosData(int parts, const Values& v, PosDataProvider provider) : FakePosData(parts, v), m_provider(provider)
    {
    }
    PosDataProvider GetProvider() const override { return m_provider; }

private:
    PosDataProvider m_provider;
};

POSDATA_PACKET Position(double time, int parts = FakePosData::kPosition | FakePosData::kAttitude | FakePosData::kHeave,
                        IPosData::PosDataProvider provider = IPosData::PosDataProvider::Applanix)
{
    FakePosData::Values v;
    v.time = time;
    v.latitude = 0.7;
    v.heading = 1.0;
    v.heave = 0.25;
    return std::make_shared<PosDataPacket>(std::make_shared<ProviderPosData>(parts, v, provider));
}

// Copies bytes because offsets such as 34 and 38 aren't aligned for a 4-byte value. The caller
// must keep offset plus the size of T inside g; nothing checks it. T follows from the argument, so
// a field of another width needs T spelled out, as in Gnss.
template <class T>
void Put(std::vector<uint8_t>& g, std::size_t offset, T value)
{
    std::memcpy(g.data() + offset, &value, sizeof value);
}

NAVIGATION_ACC_PACKET Accuracy(double time, float north, float east, float down)
{
    std::vector<uint8_t> g(88, 0);
    Put(g, 34, north);
    Put(g, 38, east);
    Put(g, 42, down);
    return std::make_shared<NavigationAccuracyPacket>(std::make_shared<NavigationAccuracy>(g.data(), time, time));
}

// The four status words go to offsets 38, 42, 60 and 64; a word left at its default has no bit set
// and so can't match a case of the quality tree.
GENERAL_STATUS_PACKET General(double time, uint32_t b, uint32_t c = 0, uint32_t x = 0, uint32_t x2 = 0)
{
    std::vector<uint8_t> g(72, 0);
    Put(g, 38, b);
    Put(g, 42, c);
    Put(g, 60, x);
    Put(g, 64, x2);
    return std::make_shared<GeneralStatusPacket>(std::make_shared<ApplanixGroup10>(Version{9, 8, 0}, g.data(), time, time));
}

GNSS_PACKET Gnss(uint8_t channels)
{
    // The size grows by 20 bytes for each channel: 9 channels give 38 + 180 + 46 = 264 bytes.
    std::vector<uint8_t> g(38 + 20 * channels + 46, 0);
    // The length field leaves out the first 8 bytes, so the 264-byte group states 256.
    Put<uint16_t>(g, 6, uint16_t(g.size() - 8));
    g[PrimaryGNSS_Status::kChannelCountOffset] = channels;
    return std::make_shared<GNSSPacket>(std::make_shared<PrimaryGNSS_Status>(TimeStampBlock{}, g.data(), g.size()));
}

// Positions can reach the sink too, so the type is checked first; the static cast relies on that
// check.
std::vector<std::shared_ptr<S7kINSDataPacket>> InsPackets(Sink& sink)
{
    std::vector<std::shared_ptr<S7kINSDataPacket>> out;
    for (const auto& p : sink.Packets())
        if (p->GetType() == S7kINSDataType)
            out.push_back(std::static_pointer_cast<S7kINSDataPacket>(p));
    return out;
}

}  // namespace

TEST(S7kINSNodeTest, FlagsFollowWhatHasBeenSeenAndWhatIsPending)
{
    S7kINSNode node;
    Sink sink;
    node.AddOutput(&sink);
    // Without heave: Heading only (no GNSS, status or accuracy seen yet).
    node.ProcessPacket(Position(10.0, FakePosData::kPosition | FakePosData::kAttitude));
    auto out = InsPackets(sink);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetRecordFlags(), uint32_t(S7kINSDataPacket::Heading));
    EXPECT_EQ(out[0]->GetSecondValue(), 0u);

    node.ProcessPacket(Gnss(9));
    // Bits 13 and 19 together lead to quality code 1, the value expected below and also a row of
    // the quality table.
    node.ProcessPacket(General(10.1, 1u << 13 | 1u << 19));
    node.ProcessPacket(Accuracy(10.2, 3.0f, 4.0f, 0.3f));
    EXPECT_EQ(InsPackets(sink).size(), 1u);  // only positions send
    node.ProcessPacket(Position(10.3));
    out = InsPackets(sink);
    ASSERT_EQ(out.size(), 2u);
    // Navigation needs velocity, which these records lack.
    EXPECT_EQ(out[1]->GetRecordFlags(), uint32_t(S7kINSDataPacket::Position | S7kINSDataPacket::RollPitchHeave |
                                                 S7kINSDataPacket::Heading | S7kINSDataPacket::Attitude));
    const S7kINS_Data& d = *out[1]->GetData();
    EXPECT_EQ(d.time, 10.3);
    EXPECT_EQ(d.satellites, 9);
    // The horizontal value joins north and east as the root of the sum of squares: 3 and 4 give 5.
    // Down is passed on alone as the vertical value.
    EXPECT_FLOAT_EQ(d.horizontalAccuracy, 5.0f);
    EXPECT_FLOAT_EQ(d.verticalAccuracy, 0.3f);
    EXPECT_EQ(d.positionQuality, 1);
    EXPECT_EQ(d.qualityUnknown, 0);
    EXPECT_FLOAT_EQ(d.heave, 0.25f);
    EXPECT_DOUBLE_EQ(d.latitude, 0.7);
    // Each sent record has its own data object, so a later position can't change one that a
    // receiver already holds.
    EXPECT_NE(out[1]->GetData(), out[0]->GetData());

    // Other providers: the rotator passes, SPAN and TSS1 records stop here; POS MV inputs are consumed.
    sink.Clear();
    node.ProcessPacket(Position(11.0, FakePosData::kPan, IPosData::PosDataProvider::Rotator));
    node.ProcessPacket(Position(11.0, FakePosData::kAttitude, IPosData::PosDataProvider::Novatel));
    node.ProcessPacket(Position(11.0, FakePosData::kAttitude, IPosData::PosDataProvider::Tss1));
    node.ProcessPacket(Gnss(3));
    // Four inputs leave a single packet, the rotator's, still in its own type and not turned into
    // an INS record.
    EXPECT_EQ(sink.Types(), std::vector<int>{PosDataType});
}

TEST(S7kINSNodeTest, PositionQualityTree)
{
    // Bit 25 of b selects the first group of rows, bit 13 of b the second, and c decides when
    // neither is set. Order counts inside a group: bits 30 and 28 together give 15, though bit 28
    // alone gives 16. x and x2 matter only under bit 13: x2 = 2 gives 14 there, while the last row
    // sets x = 0xFF and x2 = 3 without bit 13 and gets no code.
    struct Case {
        uint32_t b, c, x, x2;
        int code;  // -1: no code
    } cases[] = {
        {1u << 25 | 1u << 29, 0, 0, 0, 15},    {1u << 25 | 1u << 30 | 1u << 28, 0, 0, 0, 15},
        {1u << 25 | 1u << 28, 0, 0, 0, 16},    {1u << 25 | 1u << 27, 0, 0, 0, 1},
        {1u << 25 | 1u << 26, 0, 0, 0, 0},     {1u << 25, 0, 0, 0, -1},
        {1u << 13, 0, 1u << 12, 0, 14},        {1u << 13 | 1u << 21, 0, 1u << 30, 0, 14},
        {1u << 13, 0, 0, 2, 14},               {1u << 13 | 1u << 22, 0, 1u << 8, 0, 15},
        {1u << 13 | 1u << 20, 0, 0, 0, 16},    {1u << 13 | 1u << 19, 0, 0, 0, 1},
        {1u << 13 | 1u << 31, 0, 0, 0, 0},     {1u << 13, 0, 0, 4, -1},
        {0, 1u << 17, 0, 0, 15},               {0, 1u << 15, 0, 0, 16},
        {0, 1u << 14, 0, 0, 1},                {0, 1u << 12, 0, 0, 0},
        {0, 1u << 11, 0xFF, 3, -1},
    };
    for (const auto& c : cases) {
        // No row expects 99, so a call that returns true without writing a code fails the
        // comparison below.
        uint8_t code = 99;
        EXPECT_EQ(S7kINSNode::PositionQuality(c.b, c.c, c.x, c.x2, code), c.code >= 0)
            << std::hex << c.b << " " << c.c;
        if (c.code >= 0) {
            EXPECT_EQ(code, c.code) << std::hex << c.b << " " << c.c;
        }
    }

    // Through the node: an unmatched status keeps the previous code.
    S7kINSNode node;
    Sink sink;
    node.AddOutput(&sink);
    node.ProcessPacket(Gnss(1));
    node.ProcessPacket(General(1.0, 0, 1u << 15));
    // The status before this one gave 16 through bit 15 of c. Bit 25 alone matches nothing, so 16
    // stays and the record marks the quality as unknown.
    node.ProcessPacket(General(1.1, 1u << 25));
    node.ProcessPacket(Position(1.2));
    const auto out = InsPackets(sink);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]->GetData()->positionQuality, 16);
    EXPECT_EQ(out[0]->GetData()->qualityUnknown, 1);
}

TEST(S7kINSNodeTest, BackwardTimesAreLoggedAndUsed)
{
    S7kINSNode node;
    Sink sink;
    node.AddOutput(&sink);
    LogCapture log("S7kINSNode");
    node.ProcessPacket(Position(100.0));
    node.ProcessPacket(General(99.5, 0));
    // The logged difference is again -0.5, so 99.0 is compared with the status time 99.5 and not
    // with the first position at 100.0. Positions and status share one last time, and it is
    // replaced even when it runs backward.
    node.ProcessPacket(Position(99.0));
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "Broken chronological order (status): Diff = -0.5,\n\told time = "
                                "100.000000000000000,\n\tnew time = 99.500000000000000");
    // Searching backward from index 0 can only match at the start, so this compares the prefix and
    // leaves the rest of the message open.
    EXPECT_EQ(lines[1].message.rfind("Broken chronological order (pos): Diff = -0.500000000000000,", 0), 0u);
    const auto out = InsPackets(sink);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back()->GetData()->time, 99.0);
}
