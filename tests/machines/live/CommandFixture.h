// A live machine connected to kestro, with the head commands it writes collected in order and a
// flush that waits until the machine thread has run everything queued so far.
#pragma once

#include "LiveFixture.h"

#include "Engine/SonarStateManager.h"
#include "model/ISonarSetup.h"
#include "model/SystemState.h"
#include "services/SettingsStore.h"

#include <QMetaObject>

#include <functional>
#include <memory>

inline const QString kKestroPartNumber = QStringLiteral("62810-1-b");

inline std::shared_ptr<SonarInfo> KestroHeadInfo(int privilege = 0, const QString& partNumber = kKestroPartNumber) {
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, partNumber);
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    head->SetPrivilege(privilege);
    return head;
}

class ConnectedKestro : public ::testing::Test {
public:
    SonarStateManager* State() const { return machine->GetSonarStateManager(); }
    const SonarSetupData& Setup() const { return State()->GetSonarSetup()->GetSetupData(); }

protected:
    // The head's part number; kestro runs that model.
    virtual QString PartNumber() const { return kKestroPartNumber; }
    QString SonarId() const { return PartNumber() + QStringLiteral("_1234"); }

    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program())) GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);  // the live graph
        SettingsPtr factory = OpenSonarKindFactorySettings(KestroHeadInfo(0, PartNumber())->GetModelKind(), false);
        factory->setValue("Firmware/expected_version", "5.5.93");
        factory->setValue("Firmware/expected_fpga", "7141-master");
        factory->sync();
        SettingsPtr sonar = OpenSonarSettings(SonarId(), true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);  // a passive test before may have stored it
        sonar->sync();
        ASSERT_TRUE(kestro.Start(PartNumber()));
    }
    void TearDown() override {
        if (machine) machine->Cleanup();
        machine.reset();
        SetSonarBuilderFactory(nullptr);
    }
    // A machine of the head, connected and initialised.
    std::shared_ptr<SonarDataMachine> Connect(int privilege = 0) {
        SonarDataMachine::Parameters p;
        p.link.firstRetryMs = 50;
        p.link.retryMs = 100;
        machine = std::make_shared<SonarDataMachine>(KestroHeadInfo(privilege, PartNumber()), nullptr, p);
        QObject::connect(machine.get(), &SonarDataMachine::SendingCommand, &context, [this](QString c) { sent << c; });
        QObject::connect(machine.get(), &SonarDataMachine::MachineConnected, &context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connected; });
        QObject::connect(machine.get(), &SonarDataMachine::ReceivingCommandReply, &context,
                         [this](QString r) { replies << r.trimmed(); });
        QObject::connect(machine.get(), &DataMachine::Error, &context, [this](QString e) { errors << e; });
        machine->ConnectToHost();
        EXPECT_TRUE(WaitUntil([&] { return connected >= 1; }, 20000)) << sent.join(", ").toStdString();
        Flush();
        return machine;
    }
    // Waits until the machine thread has run what is queued, then delivers its signals here.
    void Flush() {
        QMetaObject::invokeMethod(machine.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The head commands written by fn.
    QStringList Sends(const std::function<void(SonarDataMachine*)>& fn) {
        Flush();
        const int from = sent.size();
        fn(machine.get());
        Flush();
        return sent.mid(from);
    }

    static QStringList Words(const QStringList& lines) {
        QStringList words;
        for (const QString& line : lines) words << line.section(QLatin1Char(' '), 0, 0);
        return words;
    }

    KestroProcess kestro;
    QObject context;
    std::shared_ptr<SonarDataMachine> machine;
    QStringList sent;
    QStringList errors;
    QStringList replies;
    int connected = 0;
};
