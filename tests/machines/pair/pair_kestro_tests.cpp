// The head pair against two kestros in the test's network namespace, one on 127.0.0.1 and one
// on 127.0.0.2: the initialisation waits for the last head and runs again after a head comes
// back, and the transmit split and ping rate reach each head's link as the commands it sends.

#include "PairFixture.h"

#include "Engine/SonarStateManager.h"
#include "RecordedSession/RecordingInfo.h"
#include "machines/MultiMachine.h"
#include "services/SettingsStore.h"

#include <QFileInfo>

#include <filesystem>

using zelk_gui_facade::MultiMachine;

namespace {

std::shared_ptr<SonarInfo> KestroHead(const QString& address, const QString& serial, int privilege) {
    auto head = HeadAt(address, serial, uint32_t(privilege));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1"));
    return head;
}

class KestroPair : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroOn::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        const int kind = HeadAt("127.0.0.1")->GetModelKind();
        SettingsPtr factory = OpenSonarKindFactorySettings(kind, false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        for (const char* id : {"62810-1-b_1234", "62810-1-b_1235"}) {
            SettingsPtr sonar = OpenSonarSettings(QString::fromLatin1(id), true);
            sonar->setValue("Config/trigger_mode", 0);
            sonar->sync();
        }
        ASSERT_TRUE(primaryHead.Start("127.0.0.1", "1234"));
        ASSERT_TRUE(secondaryHead.Start("127.0.0.2", "1235"));
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        primary = std::make_shared<NotingHead>(KestroHead("127.0.0.1", "1234", 0), nullptr, p);
        secondary = std::make_shared<NotingHead>(KestroHead("127.0.0.2", "1235", 1), nullptr, p);
        primarySent.Attach(primary.get());
        secondarySent.Attach(secondary.get());
        QObject::connect(primary.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++primaryConnected; });
        QObject::connect(secondary.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++secondaryConnected; });
        pair = std::make_unique<MultiMachine>(primary, std::vector<std::shared_ptr<SonarDataMachine>>{secondary});
    }
    void TearDown() override {
        // The heads' graphs and the pair graph feed each other: no data moves before any goes.
        if (pair) pair->StopDataFlow();
        for (auto& m : {primary, secondary})
            if (m) m->Cleanup();
        pair.reset();
    }
    // Both heads connected and the pair in step.
    void ConnectBoth() {
        primary->ConnectToHost();
        secondary->ConnectToHost();
        ASSERT_TRUE(WaitUntil([&] { return primaryConnected == 1 && secondaryConnected == 1; }, 30000));
        ASSERT_TRUE(WaitUntil([&] { return !secondary->CallsOf("SetPingAndTriggerMode").isEmpty(); }));
        Settle();
    }
    // Lets the exchange between the heads and the pair run out: each pass runs the heads' queued
    // work, then the pair's handlers of what they reported.
    void Settle() {
        for (int i = 0; i < 4; ++i) {
            Drain(primary.get());
            Drain(secondary.get());
            QCoreApplication::processEvents();
        }
    }

    KestroOn primaryHead;
    KestroOn secondaryHead;
    QObject context;
    std::shared_ptr<NotingHead> primary;
    std::shared_ptr<NotingHead> secondary;
    std::unique_ptr<MultiMachine> pair;
    Transcript primarySent;
    Transcript secondarySent;
    int primaryConnected = 0;
    int secondaryConnected = 0;
};

TEST_F(KestroPair, InitialisationWaitsForTheLastHeadAndRunsAgainAfterAReconnection) {
    primary->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return primaryConnected == 1; }, 30000));
    WaitUntil([] { return false; }, 50);  // the pair's handler has had its turn
    EXPECT_TRUE(primary->CallsOf("SetPingAndTriggerMode").isEmpty());
    EXPECT_TRUE(secondary->CallsOf("SetPingAndTriggerMode").isEmpty());

    secondary->ConnectToHost();
    ASSERT_TRUE(WaitUntil([&] { return secondaryConnected == 1; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return !secondary->CallsOf("SetPingAndTriggerMode").isEmpty(); }));
    EXPECT_EQ(secondary->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(4,4)"}));
    EXPECT_EQ(primary->CallsOf("SetPingAndTriggerMode"), QStringList({"SetPingAndTriggerMode(3,2)"}));
    Settle();
    EXPECT_TRUE(secondarySent.With("set_trigger_mode").contains("set_trigger_mode 4"))
        << secondarySent.With("set_trigger_mode").join(" | ").toStdString();
    EXPECT_EQ(primarySent.With("set_trigger_mode").last(), "set_trigger_mode 2");
    EXPECT_EQ(primary->GetSonarStateManager()->GetPingMode(), 3);
    EXPECT_TRUE(primary->GetSonarStateManager()->GetPrimaryOfPair());
    EXPECT_TRUE(secondary->GetSonarStateManager()->GetPrimaryOfPair());

    // The secondary's head goes away and comes back: its next report puts the pair in step again.
    secondaryHead.Stop();
    ASSERT_TRUE(secondaryHead.Restart());
    ASSERT_TRUE(WaitUntil([&] { return secondaryConnected == 2; }, 30000));
    ASSERT_TRUE(WaitUntil([&] { return secondary->CallsOf("SetPingAndTriggerMode").size() == 2; }));
    EXPECT_EQ(primary->CallsOf("SetPingAndTriggerMode").size(), 2);
}

TEST_F(KestroPair, TransmitSplitAndPingRateReachEachHeadsLink) {
    ConnectBoth();
    const int p0 = primarySent.Size();
    const int s0 = secondarySent.Size();
    TxPulseSettings tx = primary->GetSonarStateManager()->GetTxSettings();
    tx.requested_frequency = 400;
    tx.frequency = 400;
    tx.bandwidth = 80;
    tx.frequency_separation = -1;
    if (tx.sweep_time <= 0) tx.sweep_time = 300;
    pair->ChangeTxSettings(tx);
    ASSERT_TRUE(WaitUntil([&] { return !primarySent.With("set_tx", p0).isEmpty(); }))
        << primary->CallsOf("ChangeTxSettings").join(" | ").toStdString() << "\n"
        << primarySent.Lines(p0).join(" | ").toStdString() << "\n" << primarySent.Size();
    ASSERT_TRUE(WaitUntil([&] { return !secondarySent.With("set_tx", s0).isEmpty(); }));
    EXPECT_TRUE(primarySent.With("set_tx", p0).first().startsWith("set_tx 365.625 68.75 "))
        << primarySent.With("set_tx", p0).join(" | ").toStdString();
    EXPECT_TRUE(secondarySent.With("set_tx", s0).first().startsWith("set_tx 434.375 -68.75 "))
        << secondarySent.With("set_tx", s0).join(" | ").toStdString();

    const int p1 = primarySent.Size();
    const int s1 = secondarySent.Size();
    pair->ChangePingRate(10);
    ASSERT_TRUE(WaitUntil([&] { return !primarySent.With("set_rate", p1).isEmpty(); }));
    EXPECT_EQ(primarySent.With("set_rate", p1).first(), "set_rate 10");
    Drain(secondary.get());
    EXPECT_TRUE(secondarySent.With("set_rate", s1).isEmpty());
    EXPECT_EQ(secondary->GetSonarStateManager()->GetMaxPingRate(), 10.0f);
}

TEST_F(KestroPair, RecordingWritesThePairSessionAndEachHeadsSevenKFile) {
    ConnectBoth();
    pair->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] {
        return primary->GetSonarStateManager()->IsPlaying() && secondary->GetSonarStateManager()->IsPlaying();
    }));
    QTemporaryDir area;
    const RecordingInfo info(std::filesystem::path(area.filePath("2026-12-17-05_50_00").toStdString()));
    int started = 0;
    QObject::connect(pair.get(), &MultiMachine::RecordingStarted, &context,
                     [&](std::shared_ptr<RecordedSession>, QString) { ++started; });
    pair->StartRecording(info);
    ASSERT_TRUE(WaitUntil([&] { return started == 1; }));
    const QString primaryFile = QString::fromStdString(info.GetS7kFilePath("M_").string());
    const QString secondaryFile = QString::fromStdString(info.GetS7kFilePath("S_").string());
    EXPECT_TRUE(WaitUntil([&] { return QFile::exists(primaryFile) && QFile::exists(secondaryFile); }))
        << primaryFile.toStdString() << " " << secondaryFile.toStdString();
    EXPECT_TRUE(QFileInfo(primaryFile).fileName().startsWith("M_"));
    EXPECT_TRUE(QFileInfo(secondaryFile).fileName().startsWith("S_"));
    pair->StopRecording();
    pair->StopPlaying();
    Settle();
}

}  // namespace

TEST_F(KestroPair, StoppedPairCanBeDroppedBeforeItsStreamingHeads) {
    ConnectBoth();
    primary->StartPlaying();
    secondary->StartPlaying();
    ASSERT_TRUE(WaitUntil([&] {
        return primary->GetSonarStateManager()->IsPlaying() && secondary->GetSonarStateManager()->IsPlaying();
    }));
    pair->StopDataFlow();
    for (const auto& head : {primary, secondary}) {
        EXPECT_FALSE(head->IsConnected());
        EXPECT_FALSE(head->GetSonarStateManager()->IsPlaying());
    }
    // Nothing moves any more: the pair graph goes first, the heads' graphs after it.
    pair.reset();
    primary->Cleanup();
    secondary->Cleanup();
}
