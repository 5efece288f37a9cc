// SonarDataParser: data chunks to node packets, setup and state hints, navigation forwarding,
// lost-ping counting and the head-time reference.
#include "Engine/SonarDataParser.h"
#include "Engine/StateManager.h"
#include "PacketBuilder.h"
#include "QtTestApp.h"
#include "model/BathyPoints.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"
#include "model/SonarSetup.h"
#include "model/SonarStatus.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/IPosData.h"
#include "services/MetaTypes.h"
#include "support/LogCapture.h"

#include <QThread>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace test_packets;

namespace {

// Records every packet that reaches it, with the thread it arrived on.
class Collector : public ProcessPacketNodeBase {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        packets.push_back(p);
        threads.push_back(QThread::currentThread());
        m_cv.notify_all();
    }
    // Waits (bounded) until n packets have arrived.
    bool WaitFor(size_t n) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(20), [&] { return packets.size() >= n; });
    }
    std::vector<int> Types() {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> t;
        for (auto& p : packets) t.push_back(p->GetType());
        return t;
    }
    template <typename P>
    std::shared_ptr<P> At(size_t i) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::dynamic_pointer_cast<P>(packets.at(i));
    }
    std::vector<std::shared_ptr<ZELKPacket>> packets;
    std::vector<QThread*> threads;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

QByteArray Bytes(const std::vector<uint8_t>& v) { return QByteArray(reinterpret_cast<const char*>(v.data()), int(v.size())); }

BathyPoint Pt(uint32_t sample, int kind = 0) {
    return BathyPoint{sample, 0.f, 0.f, 1.f, uint16_t(kind << 9), 3, 0};
}

std::vector<uint8_t> BathyAt(uint32_t ping, double pingTime, const std::vector<BathyPoint>& pts) {
    auto p = Bathy(ping, pts);
    sonar_protocol::StoreU32(p.data() + 0, 0xDEADBEEF);
    std::memcpy(p.data() + 40, &pingTime, 8);
    sonar_protocol::StorePacketCrc(p.data());
    return p;
}

// Clocks the test moves by hand.
struct FakeTime {
    double seconds = 1.7e9;
    SonarDataParser::Clocks Clocks() {
        SonarDataParser::Clocks c;
        c.performance = [this] { return int64_t(seconds * 1000); };
        c.packetLoss = [this] { return int64_t(seconds); };
        c.timeSyncer = [this] { return seconds; };
        return c;
    }
};

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        RegisterMetaTypes();
        parser.reset(new SonarDataParser(12, 1, time.Clocks()));
        parser->AddOutput(&out);
    }
    void TearDown() override { parser.reset(); }
    FakeTime time;
    Collector out;
    std::unique_ptr<SonarDataParser> parser;
};

}  // namespace

TEST_F(ParserTest, EachStreamBecomesStampedPacketsOfItsType) {
    const int B = 3, S = 4;
    const auto wc = WaterColumn(Ping(B, S, 1, 2), std::vector<uint8_t>(B * S * 2, 5), std::vector<float>(B, 0.f));
    const auto ss = test_packets::SideScanPacket(Ping(2, S, 1, 2), std::vector<uint8_t>(2 * S * 2, 6));
    const auto sn = Snippets(Ping(B, S, 1, 2), std::vector<uint8_t>(B * S * 2, 7), std::vector<float>(B, 0.f), {1, 2, 3},
                             {4, 5, 6});
    const auto ba = Bathy(1, {Pt(100), Pt(200)});
    // Byte-sized chunks on one stream, whole packets on the others.
    const QByteArray wcBytes = Bytes(wc);
    for (int i = 0; i < wcBytes.size(); ++i) parser->OnSonarWaterData(wcBytes.mid(i, 1));
    // The sidescan link carries both kinds; the snippet packet there is skipped.
    parser->OnSideScanData(Bytes(Concat({sn, ss})));
    parser->OnSonarSnippetData(Bytes(Concat({ss, sn})));
    parser->OnSonarBathyData(Bytes(ba));
    EXPECT_EQ(out.Types(), (std::vector<int>{SonarScanType, SideScanType, SnippetScanType, BathyPointsType}));
    for (int k : {0, 1, 2, 3}) EXPECT_EQ(parser->BufferedBytes(k), 0) << k;

    auto scan = out.At<SonarScanPacket>(0)->GetData();
    EXPECT_EQ(scan->header.sonar_id_number, 12);
    EXPECT_EQ(scan->header.privilege, 1);
    EXPECT_EQ(scan->samples, std::vector<uint8_t>(B * S * 2, 5));
    EXPECT_EQ(out.At<::SideScanPacket>(1)->GetData()->header.privilege, 1);
    auto snip = out.At<SnippetScanPacket>(2)->GetData();
    EXPECT_EQ(snip->header.sonar_id_number, 12);
    EXPECT_EQ(snip->window_start, (std::vector<uint16_t>{1, 2, 3}));
    auto bathy = out.At<BathyPointsPacket>(3)->GetData();
    EXPECT_EQ(bathy->header.sonar_id_number, 12);
    EXPECT_EQ(bathy->GetAllPoints().size(), 2u);
}

TEST_F(ParserTest, SwitchedOffStreamIsDecodedButNotSent) {
    LogCapture log("ZELKDataParser");
    parser->SetSonarDataPacketsToProcess({{SonarDataParser::WaterColumn, false}});
    const auto wc5 = WaterColumn(Ping(1, 4, 5, 0), std::vector<uint8_t>(4, 1), {0.f});
    parser->OnSonarWaterData(Bytes(wc5));
    parser->OnSonarBathyData(Bytes(Bathy(1, {Pt(1)})));
    EXPECT_EQ(out.Types(), std::vector<int>{BathyPointsType});
    parser->SetSonarDataPacketsToProcess({{SonarDataParser::WaterColumn, true}});
    parser->OnSonarWaterData(Bytes(wc5));  // the ping state advanced while switched off
    EXPECT_TRUE(log.Has("Dropping WC: 5 is = current ping 5"));
    parser->OnSonarWaterData(Bytes(WaterColumn(Ping(1, 4, 6, 0), std::vector<uint8_t>(4, 1), {0.f})));
    EXPECT_EQ(out.Types(), (std::vector<int>{BathyPointsType, SonarScanType}));
}

TEST_F(ParserTest, LostPingsAndTheHeadTimeOfTheLastPingOfAChunk) {
    auto syncer = parser->GetTimeSyncer();
    EXPECT_EQ(syncer, parser->GetTimeSyncer());
    EXPECT_FALSE(syncer->GetOffset().second);
    // Three pings in one chunk; the third one's last detection of kinds 0-2 is sample 4000
    // (the kind-4 detection at 9000 does not count) at 20 kHz.
    const auto chunk = Concat({BathyAt(100, 10.0, {Pt(10)}), BathyAt(103, 20.0, {Pt(10)}),
                               BathyAt(104, 30.0, {Pt(2000), Pt(4000, 2), Pt(9000, 4)})});
    parser->OnSonarBathyData(Bytes(chunk));
    ASSERT_EQ(out.Types(), (std::vector<int>{4, 4, 4}));
    EXPECT_EQ(out.At<BathyPointsPacket>(0)->GetData()->lost_ping_count, 0);
    EXPECT_EQ(out.At<BathyPointsPacket>(1)->GetData()->lost_ping_count, 2);
    EXPECT_EQ(out.At<BathyPointsPacket>(2)->GetData()->lost_ping_count, 2);
    EXPECT_EQ(out.At<BathyPointsPacket>(2)->GetData()->header.ping_number, 104);
    auto offset = syncer->GetOffset();
    EXPECT_TRUE(offset.second);
    EXPECT_DOUBLE_EQ(offset.first, 30.0 + double(4000.f / 20000.f));

    time.seconds += 2.9;
    EXPECT_TRUE(syncer->GetOffset().second);
    EXPECT_DOUBLE_EQ(syncer->GetOffset().first, offset.first);  // not advanced by the time since
    time.seconds += 0.2;
    EXPECT_FALSE(syncer->GetOffset().second);
    EXPECT_EQ(syncer->GetOffset().first, 0.0);

    // Eleven seconds after the gap it no longer counts.
    time.seconds += 11;
    parser->OnSonarBathyData(Bytes(BathyAt(105, 40.0, {Pt(10)})));
    EXPECT_EQ(out.At<BathyPointsPacket>(3)->GetData()->lost_ping_count, 0);
    EXPECT_TRUE(syncer->GetOffset().second);
}

TEST_F(ParserTest, SetupAndStateChangesBecomeHintPackets) {
    class Manager : public StateManager {
    public:
        Manager() { _SetSonarSetup(std::make_shared<SonarSetup>()); }
        void Announce(uint64_t hint) { _NotifySonarSetupChanged(hint); }
    };
    LogCapture log("SonarDataParser");
    Manager first, second;
    parser->SetStateManager(&first);
    first.GetSonarSetup()->GetSetupData().gain = 17;
    first.Announce(0x80);
    ASSERT_EQ(out.Types(), std::vector<int>{SonarSetupType});
    auto setupPacket = out.At<SonarSetupPacket>(0);
    EXPECT_EQ(setupPacket->GetHint(), 0x80u);
    EXPECT_EQ(setupPacket->GetData()->GetSetupData().gain, 17);
    EXPECT_EQ(setupPacket->GetData()->GetSetupData().id_number, 12);
    EXPECT_EQ(setupPacket->GetData()->GetSetupData().privilege, 1);
    EXPECT_EQ(parser->GetCurrentSetup(), setupPacket->GetData());
    EXPECT_TRUE(log.Has("Sending sonar configuration from producer"));

    // The compensation switch reaches the decoder under its bit.
    first.SetCompensationSwitch(true);
    ASSERT_EQ(out.Types().size(), 2u);
    EXPECT_EQ(out.At<SystemStatePacket>(1)->GetHint(), 0x400000u);
    parser->OnSonarWaterData(Bytes(WaterColumn(Ping(1, 4, 1, 0), std::vector<uint8_t>(4, 1), {0.f})));
    EXPECT_EQ(out.At<SonarScanPacket>(2)->GetData()->header.compensation_off, 0);

    // A new manager replaces the old one's connections.
    parser->SetStateManager(&second);
    first.SetGammaCorrection(2.0);
    EXPECT_EQ(out.Types().size(), 3u);
    second.SetGammaCorrection(2.0);
    EXPECT_EQ(out.Types().size(), 4u);
    parser->SetStateManager(nullptr);
    second.SetGammaCorrection(3.0);
    EXPECT_EQ(out.Types().size(), 4u);
}

TEST_F(ParserTest, NavigationFromAnotherThreadArrivesOnTheParsersThreadInOrder) {
    QThread worker;
    worker.start();
    parser->moveToThread(&worker);

    auto status = std::make_shared<SonarStatusPacket>(std::make_shared<SonarStatus>(), 1);
    auto pos = std::make_shared<PosDataPacket>(nullptr);
    auto info = std::make_shared<ApplanixInfoPacket>(nullptr);
    parser->SetFlag(true);  // the parser forwards navigation whatever the drop flag says
    parser->ProcessPacket(status);
    parser->ProcessPacket(pos);
    parser->ProcessPacket(info);
    ASSERT_TRUE(out.WaitFor(3));
    EXPECT_EQ(out.Types(), (std::vector<int>{SonarStatusType, PosDataType, ApplanixInfoType}));
    for (QThread* t : out.threads) EXPECT_EQ(t, &worker);
    EXPECT_EQ(out.packets[1].get(), pos.get());  // unchanged, not copied

    // Scan packets handed to the parser are dropped.
    QMetaObject::invokeMethod(parser.get(), [&] {
        parser->ProcessPacket(std::make_shared<SonarScanPacket>(std::make_shared<SonarScan>()));
        parser->moveToThread(QCoreApplication::instance()->thread());
    }, Qt::BlockingQueuedConnection);
    worker.quit();
    worker.wait();
    EXPECT_EQ(out.Types().size(), 3u);
}
