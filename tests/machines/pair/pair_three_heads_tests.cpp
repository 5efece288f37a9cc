// A pair of one primary and two secondaries against three kestros (127.0.0.1 to 127.0.0.3): the
// initialisation waits for the last secondary, each secondary follows the primary's trigger, the
// 7k ports are numbered per head, and the whole stops before it is taken down.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "machines/MultiMachine.h"
#include "services/SettingsStore.h"

#include <array>

using zelk_gui_facade::MultiMachine;

namespace {

constexpr int kHeads = 3;

class KestroThreeHeads : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        // A skip returns from here before the heads and the pair exist, yet TearDown still runs,
        // so it tests each pointer for null.
        if (!QFile::exists(KestroOn::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        SettingsPtr factory = OpenSonarKindFactorySettings(HeadAt("127.0.0.1")->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        for (int i = 0; i < kHeads; ++i) {
            const QString address = QStringLiteral("127.0.0.%1").arg(i + 1);
            const QString serial = QString::number(1234 + i);
            // Trigger mode 0 is stored before the head is made, so the 4 read from a secondary's
            // state later cannot be left over from an earlier run's settings.
            SettingsPtr sonar = OpenSonarSettings(kPairPartNumber + "_" + serial, true);
            sonar->setValue("Config/trigger_mode", 0);
            sonar->sync();
            ASSERT_TRUE(kestros[i].Start(address, serial));
            auto info = HeadAt(address, serial, uint32_t(i));
            info->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
            info->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1"));
            heads[i] = std::make_shared<NotingHead>(info, nullptr, p);
            // With context as the receiver the slot runs in the test's thread, so plain ints are
            // enough for the counts.
            QObject::connect(heads[i].get(), &SonarDataMachine::MachineConnected, &context,
                             [this, i](std::shared_ptr<SonarDataMachine>) { ++connected[i]; });
        }
        pair = std::make_unique<MultiMachine>(
            heads[0], std::vector<std::shared_ptr<SonarDataMachine>>{heads[1], heads[2]});
    }
    void TearDown() override {
        if (pair) pair->StopDataFlow();
        for (auto& head : heads)
            if (head) head->Cleanup();
        pair.reset();
    }
    // Handling one event can queue work for another head or for the test's thread, so a single
    // pass could end too early; four rounds let such chains run out before a test looks at the
    // recorded calls.
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            for (auto& head : heads) Drain(head.get());
            QCoreApplication::processEvents();
        }
    }

    // Members are destroyed in reverse order, so the kestros outlast the heads connected to them.
    std::array<KestroOn, kHeads> kestros;
    QObject context;
    std::array<std::shared_ptr<NotingHead>, kHeads> heads;
    std::array<int, kHeads> connected{};
    std::unique_ptr<MultiMachine> pair;
};

}  // namespace

TEST_F(KestroThreeHeads, InitialisationWaitsForEverySecondaryAndPortsFollowTheHeadOrder) {
    heads[0]->ConnectToHost();
    heads[1]->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected[0] == 1 && connected[1] == 1; }, 30000));
    Settle();
    // Two of three heads are up, and not even the primary may have been given its trigger yet.
    for (const auto& head : heads) EXPECT_TRUE(head->CallsOf("SetPingAndTriggerMode").isEmpty());

    heads[2]->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return connected[2] == 1; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return !heads[2]->CallsOf("SetPingAndTriggerMode").isEmpty(); }));
    Settle();
    // Comparing the whole list also proves that the command was sent exactly once per head: mode 3
    // for the primary, mode 4 for those that follow it.
    EXPECT_EQ(heads[0]->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(3,3)"}));
    for (int i = 1; i < kHeads; ++i) {
        EXPECT_EQ(heads[i]->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(4,4)"})) << i;
        EXPECT_EQ(heads[i]->GetSonarStateManager()->GetTriggerMode(), 4) << i;
    }
    for (const auto& head : heads) EXPECT_TRUE(head->GetSonarStateManager()->GetPrimaryOfPair());

    pair->S7kServerSetPort(7000);
    for (int i = 0; i < kHeads; ++i)
        EXPECT_EQ(heads[i]->CallsOf("S7kServerSetPort").last(), QStringLiteral("S7kServerSetPort(%1)").arg(7000 + i));
    pair->S7kServerSetPort(65534);  // the second secondary would need 65536: it keeps 7002
    EXPECT_EQ(heads[1]->CallsOf("S7kServerSetPort").last(), "S7kServerSetPort(65535)");
    EXPECT_EQ(heads[2]->CallsOf("S7kServerSetPort").last(), "S7kServerSetPort(7002)");
}
