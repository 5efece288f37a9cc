// The adaptive range nodes against kestro: the single head's request and the pair's sequencing
// are read back from kestro through a second command client.

#include "Engine/SonarCommunication.h"
#include "nodes/AdaptRangeNode.h"
#include "nodes/AdaptRangeNodeSingleHead.h"
#include "nodes/ThreadSwitcherNode.h"

#include "HeadsSupport.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

using status_test::RunUntil;
using status_test::SetupOf;

namespace {
constexpr int64_t kSecond = 10000000;

std::unique_ptr<SonarCommunication> Link(const QString& address) {
    qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
    auto sc = std::make_unique<SonarCommunication>(nullptr, nullptr, SonarCommunication::Timing());
    sc->ConnectToHost(address);
    if (!RunUntil([&] { return sc->GetConnectionMessage() == "Connected"; }, 15000)) return nullptr;
    return sc;
}

BathyPoint P(uint32_t sample, float angle, uint8_t quality = 3) {
    BathyPoint p{};
    p.sample = sample;
    p.angle = angle;
    p.intensity = 100.0f;
    p.quality = quality;
    return p;
}

// One metre per sample; adaptive flag, swath 0 ± 1 rad.
BATHY_PACKET Ping(int device, uint32_t bottom) {
    auto b = std::make_shared<BathyPoints>();
    b->header.sound_velocity = 1500.0f;
    b->header.sample_rate = 750.0f;
    b->header.flags = 0x80;
    b->header.sonar_id_number = device;
    const float dir = 0.0f, open = 2.0f;
    std::memcpy(reinterpret_cast<uint8_t*>(&b->header) + 76, &dir, 4);
    std::memcpy(reinterpret_cast<uint8_t*>(&b->header) + 80, &open, 4);
    b->AddPoint(P(bottom, -0.8f));
    b->AddPoint(P(bottom * 3 / 4, 0.0f));
    b->AddPoint(P(bottom, 0.8f));
    return std::make_shared<BathyPointsPacket>(b);
}

double StopOf(SonarCommunication& reader, const char* word) {
    const QString reply = reader.SendCommand(QString::fromLatin1(word));
    const QStringList w = reply.section(QLatin1Char('#'), 0, 0).simplified().split(QLatin1Char(' '));
    return w.size() >= 3 ? w[2].toDouble() : -1.0;
}
}  // namespace

TEST(AdaptRangeOnKestro, SingleHeadRequestIsStoredByTheHead) {
    REQUIRE_PRIVATE_NETWORK();
    struct Case {
        int gateMode;
        const char* query;
    } cases[] = {{0, "range"}, {1, "depth_range"}};
    for (const auto& c : cases) {
        Kestro kestro;
        if (!kestro.Start("127.0.0.1", "#1234")) GTEST_SKIP() << kestro.Error();
        auto link = Link("127.0.0.1");
        auto reader = Link("127.0.0.1");
        ASSERT_TRUE(link && reader);
        int mode = c.gateMode;
        link->SetGateMode(mode);
        int64_t now = 1000 * kSecond;
        AdaptRangeNodeSingleHead node([&] { return now; });
        node.SetCommunicator(link.get());
        node.ProcessPacket(SetupOf(~uint64_t(0), [&](SonarSetup& s) {
            s.SetGuiGateMode(c.gateMode);
            s.SetStartRange(0);
            s.SetStopRange(50);
            s.SetStartDepth(0);
            s.SetStopDepth(60);
            s.SetViewingSector(120);
        }));
        node.ProcessPacket(Ping(1, 40));
        now += 3 * kSecond;
        node.ProcessPacket(Ping(1, 40));  // median 40 m × 1.1
        EXPECT_NEAR(StopOf(*reader, c.query), 44.0, 0.05) << c.query;
        link->SetClosing(true);
        reader->SetClosing(true);
    }
}

TEST(AdaptRangeOnKestro, PairRisesPrimaryFirstAndFallsSecondariesFirst) {
    REQUIRE_PRIVATE_NETWORK();
    Kestro primaryHead, secondaryHead;
    if (!primaryHead.Start("127.0.0.1", "#1")) GTEST_SKIP() << primaryHead.Error();
    ASSERT_TRUE(secondaryHead.Start("127.0.0.2", "#2")) << secondaryHead.Error();
    auto a = Link("127.0.0.1"), b = Link("127.0.0.2");
    auto readA = Link("127.0.0.1"), readB = Link("127.0.0.2");
    ASSERT_TRUE(a && b && readA && readB);

    QMutex mutex;
    QStringList sent;  // "A:<line>" / "B:<line>" in the order the links sent them
    QObject::connect(a.get(), &SonarCommunication::SendingCommand, a.get(),
                     [&](QString l) { QMutexLocker g(&mutex); sent << "A:" + l.trimmed(); }, Qt::DirectConnection);
    QObject::connect(b.get(), &SonarCommunication::SendingCommand, b.get(),
                     [&](QString l) { QMutexLocker g(&mutex); sent << "B:" + l.trimmed(); }, Qt::DirectConnection);
    auto lines = [&] {
        QMutexLocker g(&mutex);
        return sent;
    };

    std::atomic<int64_t> now{1000 * kSecond};
    zelk_gui_facade::AdaptRangeNode node([&] { return now.load(); });
    node.SetEnabled(true);
    node.SetPrimaryToolbox(a.get(), 1);
    node.AddToolbox(b.get(), 2);
    ThreadSwitcherNode switcher("MultiAdaptRangeThread");
    switcher.AddOutput(&node);
    auto feed = [&](const std::shared_ptr<ZELKPacket>& p) { switcher.ProcessPacket(p); };
    auto setup = [&](uint64_t hint, double stop) {
        return SetupOf(hint, [stop](SonarSetup& s) {
            s.SetStartRange(0);
            s.SetStopRange(stop);
            s.SetStartDepth(0);
            s.SetStopDepth(100);
            s.GetSetupData().privilege = 0;
            s.GetSetupData().secondary_range_cutoff = 5.0;
        });
    };
    // The switcher keeps only the last of two setups in a row: a state packet between them.
    feed(setup(0x10, 20.0));  // R = 20
    feed(status_test::State(0, [](SystemState& s) { s.SetPingMode(3); }));
    feed(setup(0x1, 100.0));  // limit 100, R stays

    // Rise: bottom at 30 m, T = 33: the primary first, read back two pings later, then the
    // secondary two pings after the confirmation.
    for (int i = 0; i < 5; ++i) feed(Ping(1, 30));
    // The worker blocks on the links while the test thread runs their events, so only the
    // lock-free state and the sent lines are looked at until it is done.
    ASSERT_TRUE(RunUntil([&] { return node.GetState() == 1 && lines().filter("B:range ").size() >= 1; }))
        << lines().join(" | ").toStdString();
    EXPECT_EQ(node.GetPrimary().pings, 5u);
    const double rise = 0.95 * 20 + 0.05 * 33;
    EXPECT_NEAR(StopOf(*readA, "range"), rise, 0.051);
    EXPECT_NEAR(StopOf(*readB, "range"), rise - 5, 0.051);
    QStringList l = lines();
    ASSERT_GE(l.size(), 3);
    EXPECT_TRUE(l[0].startsWith("A:range ") && l[0].split(' ').size() == 5) << l[0].toStdString();
    EXPECT_EQ(l[1], "A:range");  // the read-back
    EXPECT_TRUE(l[2].startsWith("B:range ") && l[2].split(' ').size() == 5) << l[2].toStdString();

    // Fall: the next evaluation finds the bottom at 5 m: the secondary first; the primary waits
    // for the secondary's read-back and two more of its pings.
    {
        QMutexLocker g(&mutex);
        sent.clear();
    }
    now += 2 * kSecond;
    feed(Ping(1, 5));
    feed(Ping(1, 5));  // a primary ping while the secondary has not confirmed: nothing
    for (int i = 0; i < 4; ++i) feed(Ping(2, 5));
    ASSERT_TRUE(RunUntil([&] { return node.GetState() == 1 && lines().filter("A:range ").size() >= 1; }))
        << lines().join(" | ").toStdString();
    EXPECT_EQ(node.GetSecondaries()[0].pings, 4u);
    const double fall = 0.95 * rise + 0.05 * 5.5;
    l = lines();
    ASSERT_EQ(l.size(), 3) << l.join(" | ").toStdString();
    EXPECT_TRUE(l[0].startsWith("B:range ") && l[0].split(' ').size() == 5);
    EXPECT_EQ(l[1], "B:range");
    EXPECT_TRUE(l[2].startsWith("A:range ") && l[2].split(' ').size() == 5);
    EXPECT_NEAR(StopOf(*readB, "range"), fall - 5, 0.051);
    EXPECT_NEAR(StopOf(*readA, "range"), fall, 0.051);

    for (auto* sc : {a.get(), b.get(), readA.get(), readB.get()}) sc->SetClosing(true);
    switcher.Stop();
}
