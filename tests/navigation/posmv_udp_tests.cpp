// The python POS MV sender's groups through UDP 5602 and the parser node, inside the test's own
// network namespace.
#include "navigation/PositionDataParser.h"

#include "navigation/ApplanixDataParserUtil.h"
#include "navigation/ScriptedStatusParser.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/GroupBytes.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <cstdlib>

namespace {

using namespace ApplanixDataDefinitions;

// Keeps shared ownership of each packet in order of arrival, so that all of them can still be
// checked once the stream has ended.
class UdpCollector : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override { packets.push_back(packet); }
    std::vector<std::shared_ptr<ZELKPacket>> packets;
};

TEST(PosMvDataPort, SenderGroupsArriveAsPacketsInOrder) {
    const char* netns = std::getenv("ZELK_TEST_NETNS");
    if (!netns || std::string(netns) != "1") GTEST_SKIP() << "no private network namespace";

    LogCapture log("ApplanixDataParserUtil");
    LogCapture base("PositionDataParserUtil");
    // Only AddData is called in this test, so the status side gets a scripted parser in place of
    // the real one.
    PositionDataParser node(std::make_unique<ApplanixDataParserUtil>(), std::make_unique<ScriptedStatusParser>());
    UdpCollector out;
    // The collector is passed by address and has to stay alive while data is fed to the node.
    node.AddOutput(&out);
    std::vector<std::string> ggas;
    // GGA sentences are collected from a signal, apart from the packets, so their order is checked
    // only among themselves.
    QObject::connect(&node, &PositionDataParser::NmeaGGAReceived,
                     [&](std::shared_ptr<NmeaGGA> g) { ggas.push_back(g->GetSentence()); });

    QUdpSocket socket;
    // Has to be bound before the sender starts, or its first datagrams could be lost and the
    // counts would not match.
    ASSERT_TRUE(socket.bind(QHostAddress::LocalHost, 5602)) << socket.errorString().toStdString();
    QProcess sender;
    sender.start("/usr/bin/python3", {QString(ZELK_NAV_TEST_DIR) + "/posmv_sender.py"});
    ASSERT_TRUE(sender.waitForStarted(10000));

    int datagrams = 0;
    bool ended = false;
    QDeadlineTimer deadline(30000);
    while (!ended && !deadline.hasExpired()) {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(int(deadline.remainingTime()))) break;
        while (socket.hasPendingDatagrams()) {
            const QByteArray data = socket.receiveDatagram().data();
            if (data == "END") {
                ended = true;
                break;
            }
            ++datagrams;
            node.AddData(data);
        }
    }
    ASSERT_TRUE(ended) << "no end marker";
    ASSERT_TRUE(sender.waitForFinished(10000));
    const QByteArray printed = sender.readAllStandardOutput();
    ASSERT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().toStdString();
    const QJsonObject report = QJsonDocument::fromJson(printed).object();
    ASSERT_FALSE(report.isEmpty()) << printed.toStdString();

    EXPECT_EQ(datagrams, report["datagrams"].toInt());
    const QJsonArray expected = report["packets"].toArray();
    // Has to stop the test on a mismatch, because the loop below indexes both lists with one
    // counter. The lambda that gathers the parser's log lines runs only on failure, since streamed
    // operands are not evaluated otherwise.
    ASSERT_EQ(out.packets.size(), size_t(expected.size())) << [&] {
        std::string lines;
        for (const auto& l : log.Lines()) lines += l.message + "\n";
        for (const auto& l : base.Lines()) lines += l.message + "\n";
        return lines;
    }();
    for (int i = 0; i < expected.size(); ++i) {
        const QJsonObject e = expected[i].toObject();
        const auto& packet = out.packets[size_t(i)];
        SCOPED_TRACE("packet " + std::to_string(i));
        // An ASSERT and not an EXPECT: the switch picks an unchecked static cast by this type, and
        // the expected fields belong to the reported type.
        ASSERT_EQ(packet->GetType(), e["type"].toInt());
        const double time = e["time"].toDouble();
        switch (packet->GetType()) {
        case PosDataType: {
            const auto& rec = std::static_pointer_cast<PosDataPacket>(packet)->GetData();
            // The group id is read from the raw record, where it follows the four start
            // characters, so the check does not depend on a decoded field.
            EXPECT_EQ(testgroups::Get<std::uint16_t>(rec->GetRawData(), 4), e["group"].toInt());
            EXPECT_NEAR(rec->GetTime(), time, 1e-6);
            // Several groups share this packet type. The keys present in the report decide which
            // values are compared, so a packet without a speed entry never has its velocity
            // pointer followed.
            if (e.contains("speed")) {
                EXPECT_FLOAT_EQ(rec->GetVelocity()->GetSpeed(), float(e["speed"].toDouble()));
            }
            if (e.contains("lat")) {
                EXPECT_DOUBLE_EQ(rec->GetPosition()->GetLatitude(), e["lat"].toDouble());
            }
            if (e.contains("heave")) {
                EXPECT_FLOAT_EQ(rec->GetHeave()->GetHeave(), float(e["heave"].toDouble()));
            }
            if (e.contains("true_heave")) {
                // Taken directly from the raw bytes at offset 34, not through the heave accessor
                // used above.
                EXPECT_FLOAT_EQ(testgroups::Get<float>(rec->GetRawData(), 34), float(e["true_heave"].toDouble()));
            }
            break;
        }
        case GNSSType: {
            const auto& gnss = std::static_pointer_cast<GNSSPacket>(packet)->GetData();
            EXPECT_EQ(gnss->GetGpsWeek(), std::uint32_t(e["week"].toInt()));
            EXPECT_DOUBLE_EQ(gnss->GetUtcOffset(), e["offset"].toDouble());
            EXPECT_EQ(gnss->GetChannels().size(), size_t(e["channels"].toInt()));
            EXPECT_NEAR(gnss->GetTimeDistance()->time, time, 1e-6);
            break;
        }
        case NavigationAccuracyType: {
            const auto& acc = std::static_pointer_cast<NavigationAccuracyPacket>(packet)->GetData();
            EXPECT_NEAR(acc->GetTime(), time, 1e-6);
            // The report holds doubles and the group a float, so the expected value is narrowed
            // and compared with the small tolerance of EXPECT_FLOAT_EQ.
            EXPECT_FLOAT_EQ(acc->GetVesselNavPerfMetrics()->group.GetNorthPositionRmsError(),
                            float(e["north_rms"].toDouble()));
            break;
        }
        case GeneralStatusType: {
            const auto& general = std::static_pointer_cast<GeneralStatusPacket>(packet)->GetData();
            EXPECT_NEAR(general->GetTime(), time, 1e-6);
            // QJsonValue::toInt gives 0 for numbers outside the range of int, so the status words
            // in the sender's report have to stay below 0x80000000 to be compared correctly.
            EXPECT_EQ(general->GetGeneralStatusA(), std::uint32_t(e["status_a"].toInt()));
            EXPECT_EQ(general->GetExtendedStatus2(), std::uint32_t(e["ext2"].toInt()));
            break;
        }
        case ApplanixInfoType: {
            const auto& info = std::static_pointer_cast<ApplanixInfoPacket>(packet)->GetData();
            const QJsonArray v = e["version"].toArray();
            EXPECT_EQ(info->GetVersion(), (Version{std::uint16_t(v[0].toInt()), std::uint16_t(v[1].toInt()),
                                                   std::uint16_t(v[2].toInt())}));
            break;
        }
        default:
            // Records the failure without leaving the loop, so the remaining packets are still
            // checked.
            ADD_FAILURE() << "unexpected packet type " << packet->GetType();
        }
    }
    std::vector<std::string> expectedGgas;
    for (const auto& g : report["ggas"].toArray()) expectedGgas.push_back(g.toString().toStdString());
    // Compares the number, order and full text of the sentences in one step.
    EXPECT_EQ(ggas, expectedGgas);
}

}  // namespace
