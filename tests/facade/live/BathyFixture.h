// A bathymetric sub-facade connected to kestro through a connection request, with the head
// commands of its machines and its change signals collected in order.
#pragma once

#include "machines/live/CommandFixture.h"

#include "Engine/SonarInfo.h"
#include "facade/BathyVeduru.h"
#include "facade/WedgeVeduru.h"
#include "facade/api/GUIProtege.h"
#include "machines/Branches.h"
#include "machines/MultiMachine.h"
#include "remote/nodes/GridGenerator.h"
#include "remote/nodes/IBranchProvider.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

// Names of the threads of this process, read from /proc (15 characters each).
inline QStringList ThreadNames()
{
    QStringList names;
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

inline int MachineThreads()
{
    int n = 0;
    for (const QString& name : ThreadNames())
        if (name.startsWith("SonarDataMachin"))
            ++n;
    return n;
}

// A branch provider that gives only the rotator node, and counts how often it was asked.
class RotatorOnlyProvider : public IBranchProvider {
public:
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override { return nullptr; }
    // Notes whether the request used the position, and builds no branch.
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& params) override
    {
        gridUsePosition = params.georeferencing.usePosition ? 1 : 0;
        return nullptr;
    }
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override { return nullptr; }
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override
    {
        ++rotatorNodes;
        return std::make_unique<RotatorDataProvider>();
    }
    int rotatorNodes = 0;
    std::atomic<int> gridUsePosition{-1};  // -1 until a grid is asked for (machine thread)
};

// The sub-facade with the test's reach into its records.
class TestBathyVeduru : public zelk_gui_facade::BathyVeduru {
public:
    using BathyVeduru::BathyVeduru;
    using BathyVeduru::_OnSonarSetupChanged;
    using BathyVeduru::_UpdateBathyInfo;
    using BathyVeduru::_SendRollCompensate;
    zelk_gui_facade::BathyState& State() { return m_bathyState; }
    void SetSoundVelocitySourceForTest(int source) { m_soundVelocitySource = source; }
    IProcessPacketNode* PosParser() const { return m_posParser; }
    void _FeedSoundVelocity(float soundVelocity) override
    {
        fed.push_back(soundVelocity);
        BathyVeduru::_FeedSoundVelocity(soundVelocity);
    }
    std::vector<float> fed;
};

// kestro on one loopback address of the namespace, with its own simulation root.
class KestroAt {
public:
    bool Start(const QString& address, const QString& serial, const QString& partNumber = kKestroPartNumber)
    {
        proc = std::make_unique<QProcess>();
        QDir(dir.path()).mkpath("sim/mnt");
        proc->setWorkingDirectory(dir.path());
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(KestroProcess::Program(), {"-B", address, "-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"),
                                               "-S", "#" + serial, "-N", partNumber});
        if (!proc->waitForStarted())
            return false;
        QByteArray out;
        return WaitUntil([&] {
            out += proc->readAll();
            return out.contains("Starting periodic household process");
        });
    }
    ~KestroAt()
    {
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            proc->waitForFinished();
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<QProcess> proc;
};

// A head of the connection request at an address, with the firmware kestro reports.
inline std::shared_ptr<SonarInfo> RequestHead(const QString& address, const QString& serial, int privilege)
{
    auto head = KestroHeadInfo(privilege);
    head->SetValue(SonarInfo::IpAddress, address);
    head->SetValue(SonarInfo::Serial, serial);
    return head;
}

// Stored settings the heads of a part number are connected with: the firmware kestro reports,
// active links.
inline void PrepareHeadSettings(const QString& part, int kind, const QStringList& serials)
{
    SettingsPtr factory = OpenSonarKindFactorySettings(kind, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    for (const QString& serial : serials) {
        SettingsPtr sonar = OpenSonarSettings(part + "_" + serial, true);
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
    }
}

// The sub-facade under test, its machines' commands and its change signals.
class VeduruHarness {
protected:
    void MakeVeduru()
    {
        protege = std::make_shared<zelk_gui_facade::GUIProtege>();
        protege->id = 7;
        veduru = std::make_shared<TestBathyVeduru>(protege, &provider);
        QObject::connect(veduru.get(), &zelk_gui_facade::IVeduruSignals::BathyChanged, &receiver,
                         [this](zelk_gui_facade::BathyHint h) {
                             hints.push_back(h.bits);
                             if (h.bits == 3 && veduru->GetBathyState().controlsEnabled)
                                 ++enabled;
                         });
    }
    void DropVeduru()
    {
        if (veduru)
            veduru->Disconnect();
        veduru.reset();
    }
    // Connects the request and waits until every head is linked (BathyChanged 3, controls on).
    void ConnectRequest(const std::shared_ptr<ConnectionRequest>& request)
    {
        MakeVeduru();
        veduru->Connect(request);
        headCommands.resize(veduru->GetHeads().size());
        for (size_t i = 0; i < veduru->GetHeads().size(); ++i)
            QObject::connect(veduru->GetHeads()[i].machine.get(), &SonarDataMachine::SendingCommand, &receiver,
                             [this, i](QString c) {
                                 commands << c;
                                 headCommands[i] << c;
                             });
        ASSERT_TRUE(WaitUntil([&] { return veduru->GetBathyState().controlsEnabled; }, 30000))
            << commands.join(", ").toStdString();
        ASSERT_TRUE(WaitUntil([&] {
            for (const auto& head : veduru->GetHeads())
                if (!head.machine->IsConnected())
                    return false;
            return true;
        }, 30000));
        FlushAll();
    }
    // Waits until every machine thread has run what is queued, then delivers their signals.
    void FlushAll()
    {
        for (int round = 0; round < 3; ++round) {
            for (const auto& head : veduru->GetHeads())
                QMetaObject::invokeMethod(head.machine.get(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    // The head commands sent by fn, through the sub-facade.
    QStringList Through(const std::function<void(TestBathyVeduru&)>& fn)
    {
        FlushAll();
        const int from = commands.size();
        fn(*veduru);
        FlushAll();
        return commands.mid(from);
    }

    QObject receiver;
    RotatorOnlyProvider provider;
    std::shared_ptr<zelk_gui_facade::GUIProtege> protege;
    std::shared_ptr<TestBathyVeduru> veduru;
    QStringList commands;
    std::vector<QStringList> headCommands;  // per head index
    std::vector<uint64_t> hints;
    int enabled = 0;
};

class BathyOnKestro : public ConnectedKestro, public VeduruHarness {
protected:
    void TearDown() override
    {
        DropVeduru();
        ConnectedKestro::TearDown();
    }
    void ConnectSingle()
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(KestroHeadInfo());
        ConnectRequest(request);
    }
};

// Two heads of one part number on 127.0.0.1 (primary) and 127.0.0.2 (secondary).
class BathyPairOnKestro : public ::testing::Test, public VeduruHarness {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        PrepareHeadSettings(kKestroPartNumber, KestroHeadInfo()->GetModelKind(), {"1234", "1235"});
        ASSERT_TRUE(primaryHead.Start("127.0.0.1", "1234"));
        ASSERT_TRUE(secondaryHead.Start("127.0.0.2", "1235"));
    }
    void TearDown() override { DropVeduru(); }
    void ConnectPair()
    {
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
        request->SetSecondary(RequestHead("127.0.0.2", "1235", 1));
        ConnectRequest(request);
    }

    KestroAt primaryHead;
    KestroAt secondaryHead;
};
