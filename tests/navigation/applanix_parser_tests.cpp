// The POS MV data-port parser: frames, resynchronisation and the records it builds.
#include "navigation/ApplanixDataParserUtil.h"

#include "navigation/PosMvGroups.h"
#include "navigation/records/ApplanixPositions.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace ApplanixDataDefinitions;
using PositionDataParsing::IPosPacket;
using PositionDataParsing::SharedPosPacket;
using PositionDataParsing::UniquePosPacket;

constexpr double kWeek = 2000;
constexpr double kOffset = 18;
double Utc(double gps) { return kWeek * 604800 + 315964800 + gps - kOffset; }

// One word per packet: P<group> for positions, S<group> for status records, G for GGA.
std::string Describe(PositionDataParserUtil::PacketList& packets, std::vector<std::shared_ptr<IPosData>>* records = nullptr) {
    std::string out;
    for (auto& p : packets) {
        if (!out.empty()) out += ' ';
        if (p->GetType() == IPosPacket::Position) {
            const auto& rec = static_cast<SharedPosPacket<IPosData>&>(*p).GetData();
            out += "P" + std::to_string(testgroups::Get<std::uint16_t>(rec->GetRawData(), 4));
            if (records) records->push_back(rec);
        } else if (p->GetType() == IPosPacket::ProviderSpecific) {
            const auto* d = static_cast<UniquePosPacket<ProviderSpecificPositionData>&>(*p).GetData().get();
            if (dynamic_cast<const PrimaryGNSS_Status*>(d)) out += "S3";
            else if (dynamic_cast<const NavigationAccuracy*>(d)) out += "S2";
            else if (dynamic_cast<const ApplanixGroup10*>(d)) out += "S10";
            else if (dynamic_cast<const ApplanixInfo*>(d)) out += "S99";
            else out += "S?";
        } else if (p->GetType() == IPosPacket::Nmea) {
            out += "G:" + static_cast<UniquePosPacket<NmeaGGA>&>(*p).GetData()->GetSentence();
        }
    }
    return out;
}

const std::string kGga = "$GPGGA,120304,5930.00000,N,01015.00000,E,1,10,1.0,000.0,M,00.0,M,,*4C\r\n";

TEST(ApplanixDataParser, ExtractionLoop) {
    using namespace posmv;
    const std::string g3 = Gnss(2000, 18);
    std::string badFooter = g3;
    badFooter[badFooter.size() - 1] = '!';
    std::string badSum = g3;
    badSum[40] ^= 0x01;
    std::string mismatch = Gnss(2100, 18, 3, 1, 84 + 40);  // 3 entries announced, room for 2
    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        std::string expect;
        std::vector<std::pair<std::string, size_t>> logs;  // text, count
    };
    const Case cases[] = {
        {"garbage before a group", {"xyz$GR$#" + g3}, "S3", {}},
        {"chunk split in the group", {g3.substr(0, 50), g3.substr(50)}, "S3", {{"Not all of the packet has arrived", 1}}},
        {"chunk split in the start marker", {"ab$G", g3.substr(2)}, "S3", {}},
        {"chunk split before the header ends", {g3.substr(0, 20), g3.substr(20)}, "S3",
         {{"Buffer too small for Header", 1}}},
        {"bad footer", {badFooter + g3}, "S3", {{"Group End is not as expected, Group End: $!", 1}}},
        {"bad sum", {badSum + g3}, "S3", {{"16 bit sum over packet not 0, sum: ", 1}, {"Next packet is corrupt, removed 4 bytes", 1}}},
        {"not ready before group 3",
         {Vessel(100, 1) + Accuracy(100, 1) + General(68, 1) + Sensor(100, 1) + Heave(100, 1) + g3 + Vessel(100, 1)},
         "S3 P1",
         {{"Packet is not ready for processing", 5}}},
        {"group 10 before group 99",
         {g3 + General(72, 1) + Versions("POS SW10.21-x") + General(72, 1)},
         "S3 S99 S10",
         {{"FW version of POS MV is unknown/unsupported", 1}}},
        {"only the first group 99", {Versions("SW10.21-") + Versions("SW09.20-") + g3 + General(72, 5, 9)}, "S99 S3 S10", {}},
        {"unknown, short and misfit groups",
         {g3 + Seal(Group(7, 40)) + Vessel(100, 1, 1, 100) + Accuracy(100, 1, 1, 60) + mismatch + Sensor(100, 1)},
         "S3 P102",
         {{"too short for its", 2}, {"Group 3 with 3 channel entries must be 144 bytes long, not 124", 1}}},
        {"every record length checked against its frame",
         {Versions("SW10.21-") + g3 + Seal(Group(1, 136)) + Seal(Group(2, 84)) + General(68, 1) + Seal(Group(99, 416)) +
          Seal(Group(102, 132)) + Seal(Group(111, 80)) + General(72, 1)},
         "S99 S3 S10",
         {{"too short for its", 6}, {"Group 10 is 68 bytes long, too short for its general and FDIR status (72 bytes)", 1}}},
        {"nothing but garbage", {"no group in here"}, "", {}},
        {"time types 0",
         {g3 + Vessel(100, 1, 0) + Accuracy(100, 1, 0) + General(68, 1, 0, 0) + Sensor(100, 1, 0) + Heave(100, 1, 0) +
          Gnss(2000, 18, 2, 0)},
         "S3 S3",
         {{"Error calculating unix time while retrieving vessel position data (group 1)", 1},
          {"Error calculating unix time while retrieving navigation and performance metrics (group 2)", 1},
          {"Error calculating unix time while retrieving sensor position data (group 102)", 1},
          {"Error calculating unix time while retrieving heave data (group 111)", 1}}},
        {"GGA: $GPGGA before $INGGA", {Nmea("$INGGA,1*00\r\n" + kGga)}, "G:" + kGga, {}},
        {"GGA without line end", {Nmea("$GPGGA,1")}, "G:$GPGGA,1", {}},
        {"GGA searched in its own group only", {Nmea("no sentence") + Nmea(kGga, 9)}, "", {}},
    };
    for (const Case& c : cases) {
        LogCapture log("ApplanixDataParserUtil");
        LogCapture base("PositionDataParserUtil");
        ApplanixDataParserUtil parser;
        std::string got;
        for (const std::string& chunk : c.chunks) {
            parser.AddData(chunk.data(), int(chunk.size()));
            auto packets = parser.ExtractPackets();
            const std::string words = Describe(packets);
            if (!words.empty()) got += (got.empty() ? "" : " ") + words;
        }
        EXPECT_EQ(got, c.expect) << c.name;
        EXPECT_EQ(parser.GetBufferSize(), 0u) << c.name;
        for (const auto& [text, count] : c.logs) EXPECT_EQ(log.Count(text) + base.Count(text), count) << c.name << ": " << text;
    }
}

TEST(ApplanixDataParser, RecordsCarryUtcTimesAndValues) {
    using namespace posmv;
    ApplanixDataParserUtil parser;
    parser.SetClock([] { return 1234.5; });
    const std::string stream = Versions("SW09.20-") + Gnss(2000, 18) + Vessel(100, 59.5, 1) + Sensor(200, 10.5, 2) +
                               Heave(300, 1.25f, 16) + Accuracy(400, 0.5f, 34) + General(68, 7) +
                               Gnss(2200, 17, 1, 1, 0) + Vessel(100, 0);
    parser.AddData(stream.data(), int(stream.size()));
    auto packets = parser.ExtractPackets();
    std::vector<std::shared_ptr<IPosData>> records;
    ASSERT_EQ(Describe(packets, &records), "S99 S3 P1 P102 P111 S2 S10 S3 P1");
    EXPECT_EQ(parser.GetFirmwareVersion(), (Version{9, 2, 0}));

    EXPECT_DOUBLE_EQ(records[0]->GetTime(), Utc(100));
    EXPECT_DOUBLE_EQ(records[0]->GetTime2(), 1234.5);
    EXPECT_FALSE(records[0]->GetPosition());  // vessel records give only velocity
    EXPECT_DOUBLE_EQ(records[1]->GetTime(), Utc(200 + kOffset));  // UTC time 1
    EXPECT_DOUBLE_EQ(records[1]->GetPosition()->GetLatitude(), 10.5 * M_PI / 180);
    EXPECT_DOUBLE_EQ(records[2]->GetTime(), Utc(0));  // types 16: time 2 of the heave fields, which is 0
    EXPECT_FLOAT_EQ(testgroups::Get<float>(records[2]->GetRawData(), 34), 1.25f);
    EXPECT_DOUBLE_EQ(records[3]->GetTime(), 2200 * 604800.0 + 315964800 + 100 - 17);  // the new week and offset

    auto* gnss = static_cast<const PrimaryGNSS_Status*>(
        static_cast<UniquePosPacket<ProviderSpecificPositionData>&>(*packets[1]).GetData().get());
    EXPECT_DOUBLE_EQ(gnss->GetTimeDistance()->time, Utc(50));
    EXPECT_EQ(gnss->GetChannels().size(), 2u);
    auto* accuracy = static_cast<const NavigationAccuracy*>(
        static_cast<UniquePosPacket<ProviderSpecificPositionData>&>(*packets[5]).GetData().get());
    EXPECT_DOUBLE_EQ(accuracy->GetTime(), Utc(400 + kOffset));
    EXPECT_FLOAT_EQ(accuracy->GetVesselNavPerfMetrics()->group.GetNorthPositionRmsError(), 0.5f);
    auto* general = static_cast<const ApplanixGroup10*>(
        static_cast<UniquePosPacket<ProviderSpecificPositionData>&>(*packets[6]).GetData().get());
    EXPECT_EQ(general->GetGeneralStatusA(), 7u);
    EXPECT_DOUBLE_EQ(general->GetTime(), Utc(200));
    // The parser's status is its own: the handed-out copy is independent.
    EXPECT_NE(parser.GetGnssStatus(), gnss);
    EXPECT_EQ(parser.GetGnssStatus()->GetGpsWeek(), 2200u);
}

TEST(ApplanixDataParser, HeaveTakesItsOwnTimeFields) {
    using namespace posmv;
    ApplanixDataParserUtil parser;
    const std::string stream = Gnss(2000, 18) + Heave(300, -2.0f, 1);
    parser.AddData(stream.data(), int(stream.size()));
    auto packets = parser.ExtractPackets();
    std::vector<std::shared_ptr<IPosData>> records;
    ASSERT_EQ(Describe(packets, &records), "S3 P111");
    EXPECT_DOUBLE_EQ(records[0]->GetTime(), Utc(300));
}

TEST(ApplanixDataParser, NegativeLengthAndWriterChecksum) {
    LogCapture log("PositionDataParserUtil");
    ApplanixDataParserUtil parser;
    parser.AddData("$GRP", -1);
    EXPECT_EQ(parser.GetBufferSize(), 0u);
    EXPECT_TRUE(log.Has("Tried to append an array of negative length to the buffer!"));
    // A frame written with the writer's rule sums to zero.
    auto frame = testgroups::MakeGroup(7, 24);
    frame[9] = 0xff;
    ApplanixFrame::WriteChecksum(frame.data(), frame.size());
    EXPECT_EQ(ApplanixFrame::Sum16(frame.data(), frame.size()), 0);
}

}  // namespace

namespace {

TEST(ApplanixDataParser, MisfitGroup3KeepsTheCurrentStatus) {
    using namespace posmv;
    ApplanixDataParserUtil parser;
    const std::string stream = Gnss(2000, 18) + Gnss(2100, 17, 3, 1, 84 + 40) + Sensor(100, 1);
    parser.AddData(stream.data(), int(stream.size()));
    auto packets = parser.ExtractPackets();
    std::vector<std::shared_ptr<IPosData>> records;
    ASSERT_EQ(Describe(packets, &records), "S3 P102");
    EXPECT_EQ(parser.GetGnssStatus()->GetGpsWeek(), 2000u);
    EXPECT_DOUBLE_EQ(records[0]->GetTime(), Utc(100));
}

}  // namespace
