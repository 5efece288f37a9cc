// NovAtel SPAN framing against fixtures of a python writer, confirmed by rtklib's convbin.
#include "navigation/SpanDataParserUtil.h"

#include "model/SonarStatus.h"
#include "navigation/PositionDataParser.h"
#include "navigation/SpanStatusParserUtil.h"
#include "navigation/ToolRun.h"
#include "navigation/records/SpanPosition.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <fstream>
#include <sstream>

namespace {

using PositionDataParsing::IPosPacket;
using PositionDataParsing::SharedPosPacket;

// A file that can't be opened gives an empty string and no error, so a caller that depends on the
// content has to check for it.
std::string ReadSpanFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the python writer once per object. It leaves two byte streams in the temporary directory
// and prints a JSON report, against which the parser's results are compared. A constructor can't
// use the ASSERT macros, so a failed run shows up only as an empty report or empty streams.
struct Fixtures {
    std::string dir = ::testing::TempDir() + "span/";
    QJsonObject report;
    std::string longBytes, mixedBytes;

    Fixtures() {
        RunCommand("mkdir -p " + dir);
        const std::string out = RunCommand("/usr/bin/python3 " + std::string(ZELK_NAV_TEST_DIR) + "/span_writer.py " + dir +
                                           "long.bin " + dir + "mixed.bin");
        // Output that isn't a JSON object turns into an empty one here, which the first test
        // checks before it uses any count.
        report = QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
        longBytes = ReadSpanFile(dir + "long.bin");
        mixedBytes = ReadSpanFile(dir + "mixed.bin");
    }
};

// Extracts after each piece, as a live connection would, so a message split over pieces must
// survive in the parser's buffer between calls. The last piece may be shorter. A chunk of 0 would
// never advance on non-empty input.
std::vector<std::shared_ptr<IPosData>> Feed(SpanDataParserUtil& parser, const std::string& bytes, size_t chunk) {
    std::vector<std::shared_ptr<IPosData>> records;
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        const std::string part = bytes.substr(at, chunk);
        parser.AddData(part.data(), int(part.size()));
        for (auto& p : parser.ExtractPackets()) {
            EXPECT_EQ(p->GetType(), IPosPacket::Position);
            records.push_back(static_cast<SharedPosPacket<IPosData>&>(*p).GetData());
        }
    }
    return records;
}

// The report gives angles in degrees, the records hold radians.
double Radians(double degrees) { return degrees * M_PI / 180.0; }

TEST(SpanParser, ConvbinSeesTheSameBadCrcs) {
    Fixtures f;
    ASSERT_FALSE(f.report.isEmpty());
    // convbin frames only the long header and may crash at exit when tracing: read its trace only.
    RunCommand("cd " + f.dir + " && convbin -r nov -trace 2 -o out.obs long.bin");
    const std::string trace = ReadSpanFile(f.dir + "convbin.trace");
    ASSERT_FALSE(trace.empty()) << "convbin wrote no trace";
    size_t crcErrors = 0;
    // The search resumes one character after each hit, so each error line counts once and the loop
    // ends when none is left.
    for (size_t p = trace.find("oem4 crc error"); p != std::string::npos; p = trace.find("oem4 crc error", p + 1)) ++crcErrors;
    EXPECT_EQ(int(crcErrors), f.report["long_bad_crc"].toInt());

    LogCapture log("SpanDataParserUtil");
    LogCapture base("PositionDataParserUtil");
    SpanDataParserUtil parser;
    // No record is expected: the messages that pass the CRC have id 507, which this parser doesn't
    // turn into positions.
    EXPECT_TRUE(Feed(parser, f.longBytes, f.longBytes.size()).empty());
    EXPECT_EQ(base.Count("Next packet didn't pass sanity check."), crcErrors);
    // A message that fails its CRC is dropped before its id is looked at, so the two counts add up
    // to the total: 5 messages with 2 bad ones would leave 3 unknown ids.
    EXPECT_EQ(log.Count("Get unknown MessageId: 507"), size_t(f.report["long_messages"].toInt()) - crcErrors);
    // Bad and unknown messages must both be taken out of the buffer, or it would grow with the
    // stream.
    EXPECT_EQ(parser.GetBufferSize(), 0u);
}

TEST(SpanParser, CrcCheckedInsPvasBecomeRecords) {
    Fixtures f;
    const QJsonArray expected = f.report["positions"].toArray();
    // The whole stream, then pieces of 7 bytes and of 1 byte. Small pieces cut through sync bytes,
    // headers, bodies and CRCs, and must give the same records and log counts.
    for (size_t chunk : {f.mixedBytes.size(), size_t(7), size_t(1)}) {
        SCOPED_TRACE("chunk " + std::to_string(chunk));
        // A new capture and a new parser for each size keep the exact counts below from adding up
        // over the rounds.
        LogCapture log("SpanDataParserUtil");
        SpanDataParserUtil parser;
        const auto records = Feed(parser, f.mixedBytes, chunk);
        // Stops here on a wrong count, because the loop indexes the report by record number.
        ASSERT_EQ(records.size(), size_t(expected.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            const QJsonObject e = expected[int(i)].toObject();
            ASSERT_EQ(records[i]->GetDataType(), IPosData::PosDataType::SpanInsPva);
            const auto pos = records[i]->GetPosition();
            EXPECT_DOUBLE_EQ(pos->GetLatitude(), Radians(e["lat"].toDouble()));
            EXPECT_DOUBLE_EQ(pos->GetLongitude(), Radians(e["lon"].toDouble()));
            EXPECT_DOUBLE_EQ(pos->GetAltitude(), e["height"].toDouble());
            const auto att = records[i]->GetAttitude();
            EXPECT_DOUBLE_EQ(att->GetRoll(), Radians(e["roll"].toDouble()));
            EXPECT_DOUBLE_EQ(att->GetPitch(), Radians(e["pitch"].toDouble()));
            EXPECT_DOUBLE_EQ(att->GetHeading(), Radians(e["azimuth"].toDouble()));
            const double vn = e["vn"].toDouble(), ve = e["ve"].toDouble();
            // Speed is the horizontal one, from north and east only: 3 and 4 would give 5. The
            // expected value is narrowed to float to match the comparison.
            EXPECT_FLOAT_EQ(records[i]->GetVelocity()->GetSpeed(), float(std::hypot(vn, ve)));
        }
        // The short INSPVAS with a bad CRC fails the check; the other messages are skipped by id.
        EXPECT_EQ(log.Count("CRC mismatch in message 508"), 1u);
        EXPECT_EQ(log.Count("Get unknown MessageId: 507"), 2u);
        EXPECT_EQ(log.Count("Get unknown MessageId: 42"), 1u);
        EXPECT_EQ(log.Count("Get unknown MessageId: 508"), 1u);  // too short for INSPVAS
        EXPECT_EQ(parser.GetBufferSize(), 0u);
    }
}

TEST(SpanParser, FramingCases) {
    // A short-header message with the given id and body, with its CRC.
    auto shortMessage = [](std::uint16_t id, const std::string& body) {
        // Three sync bytes, then the body length in a single byte, so a body can't exceed 255
        // bytes; the 88 used here fit.
        std::string m = {char(0xAA), char(0x44), char(0x13), char(body.size())};
        // The id is stored low byte first: 508 is 0x01FC and becomes FC 01. The braces make a list
        // of characters, which keeps the zero bytes that a plain literal would end at. With these
        // 8 bytes the header is 12 long.
        m += std::string{char(id & 0xff), char(id >> 8), 0, 0, 0, 0, 0, 0};
        m += body;
        // The sum covers header and body, so it has to be taken before its own 4 bytes are
        // appended.
        const std::uint32_t crc = SpanDataParserUtil::Crc32(reinterpret_cast<const std::uint8_t*>(m.data()), m.size());
        m.append(reinterpret_cast<const char*>(&crc), 4);
        return m;
    };
    // 12 header bytes, 88 of body and 4 of CRC make 104, so the cut at 50 below falls inside the
    // body and the cut at 8 inside the header.
    const std::string insPvas = shortMessage(508, std::string(88, '\0'));
    struct Case {
        const char* name;
        std::string bytes;
        size_t records;
        // Bytes still buffered after extraction. A trailing AA 44 may be the start of the next
        // message and stays, giving 2, while text without a sync pattern is dropped, giving 0.
        size_t left;
        const char* log;
    };
    const Case cases[] = {
        {"id 507", shortMessage(507, std::string(88, '\0')), 0, 0, "Get unknown MessageId: 507"},
        {"garbage before a short header", "garbage" + insPvas, 1, 0, nullptr},
        {"no sync pattern at all", "no sync \xAA\x45 here", 0, 0, nullptr},
        {"partial sync kept", insPvas + "\xAA\x44", 1, 2, nullptr},
        {"incomplete message waits", insPvas.substr(0, 50), 0, 50, "Not all of the packet has arrived"},
        {"short header incomplete", insPvas.substr(0, 8), 0, 8, "Buffer not big enough for ShortBMessageHeader. Buffer size: 8"},
    };
    for (const Case& c : cases) {
        LogCapture log("SpanDataParserUtil");
        LogCapture base("PositionDataParserUtil");
        SpanDataParserUtil parser;
        // Each case goes in as one piece, so its text must not be empty.
        EXPECT_EQ(Feed(parser, c.bytes, c.bytes.size()).size(), c.records) << c.name;
        EXPECT_EQ(parser.GetBufferSize(), c.left) << c.name;
        if (c.log) {
            // Some messages come from the shared base class and some from the SPAN parser, so
            // either capture may hold the text.
            EXPECT_TRUE(log.Has(c.log) || base.Has(c.log)) << c.name;
        }
    }
    // The check value of the CRC ("123456789").
    const char* check = "123456789";
    EXPECT_EQ(SpanDataParserUtil::Crc32(reinterpret_cast<const std::uint8_t*>(check), 9), 0x2DFD2D88u);
}

// Takes no lock: the test reads the list right after AddData returns, which works because the node
// hands packets over within that call.
class SpanCollector : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { packets.push_back(packet); }
    std::vector<std::shared_ptr<ZELKPacket>> packets;
};

TEST(SpanParser, ThroughTheParserNode) {
    Fixtures f;
    // The node owns two separate parsers, one for the data stream and one for the status stream.
    PositionDataParser node(std::make_unique<SpanDataParserUtil>(), std::make_unique<SpanStatusParserUtil>());
    SpanCollector out;
    node.AddOutput(&out);
    int signalCount = 0;
    QObject::connect(&node, &PositionDataParser::INSStatusChanged, [&](std::shared_ptr<INSStatus>, uint64_t) { ++signalCount; });
    QObject::connect(&node, &PositionDataParser::INSSetupChanged, [&](std::shared_ptr<INSSetup>, uint64_t) { ++signalCount; });
    node.AddData(QByteArray::fromStdString(f.mixedBytes));
    ASSERT_EQ(out.packets.size(), 2u);
    for (const auto& p : out.packets) {
        ASSERT_EQ(p->GetType(), PosDataType);
        EXPECT_TRUE(std::dynamic_pointer_cast<SpanPosition>(std::static_pointer_cast<PosDataPacket>(p)->GetData()));
    }
    // The same bytes on the status side raise no signal, and the count of 3 further down shows
    // that they add no packet either.
    node.AddStatusData(QByteArray::fromStdString(f.mixedBytes));
    EXPECT_EQ(signalCount, 0);
    // Each call returns a new object, even before any status has come in; a latitude not yet known
    // is NaN, not 0.
    const auto a = node.GetINSStatus(), b = node.GetINSStatus();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_TRUE(std::isnan(a->latitude));
    EXPECT_TRUE(node.GetINSSetup());
    node.SendConfigStatus(1);
    ASSERT_EQ(out.packets.size(), 3u);
    // The argument of SendConfigStatus ends up in entry 13 of the codes.
    EXPECT_EQ(std::static_pointer_cast<SonarStatusPacket>(out.packets[2])->GetData()->codes[13], 1);
}

}  // namespace
