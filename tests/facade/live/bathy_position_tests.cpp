// The bathymetric sub-facade's position parts: the POS link made at Connect (a python POS MV on
// 127.0.0.2 sends the data), its parser in the head's graph and out of it again, TSS1 input in
// place of the POS, the status and NTRIP hand-overs, and the forwarder's position interfaces.

#include "BathyFixture.h"

#include "facade/ApplanixStatusVeduru.h"
#include "facade/INSVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/NTRIPVeduru.h"
#include "machines/Builder.h"
#include "model/ProcessPacketNodeBase.h"
#include "model/SonarStatus.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace zelk_gui_facade;

namespace {

const quint32 kPosAddress = QHostAddress("127.0.0.2").toIPv4Address();

// The POS MV's data port (posmv_sim.py ports): commands on its stdin, one JSON event per line.
class PosPorts {
public:
    PosPorts()
    {
        m_process.start("/usr/bin/python3", {QStringLiteral(ZELK_SOURCE_DIR "/tests/navigation/posmv_sim.py"),
                                             "ports", "--host", "127.0.0.2"});
        m_started = m_process.waitForStarted(10000) && Wait("ready");
    }
    ~PosPorts()
    {
        if (m_process.state() == QProcess::Running) {
            m_process.write("quit\n");
            if (!m_process.waitForFinished(3000))
                m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    bool Started() const { return m_started; }
    void Send(const char* command)
    {
        m_process.write(QByteArray(command) + "\n");
        m_process.waitForBytesWritten(1000);
    }
    // Runs the event loop until the event of that name has come.
    bool Wait(const QString& event, int limitMs = 20000)
    {
        return WaitUntil(
            [&] {
                while (m_process.canReadLine())
                    if (QJsonDocument::fromJson(m_process.readLine()).object()["event"].toString() == event)
                        return true;
                return m_process.state() != QProcess::Running;
            },
            limitMs) &&
               m_process.state() == QProcess::Running;
    }
    QString Errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    QProcess m_process;
    bool m_started = false;
};

bool Feeds(IProcessPacketNode* node, IProcessPacketNode* target)
{
    const auto outputs = node->GetOutputs();
    return std::find(outputs.begin(), outputs.end(), target) != outputs.end();
}

class BathyPositionOnKestro : public BathyOnKestro {
protected:
    void TearDown() override
    {
        BathyOnKestro::TearDown();
        WriteTss1Settings(false, 0, 0);
        WritePositionProviderSettings({});
    }
    IProcessPacketNode* HeadSource() { return veduru->GetHeads().front().machine->GetBuilder()->GetSourceNode(); }
};

}  // namespace

TEST_F(BathyPositionOnKestro, PosProviderLinksItsParserToTheHeadUntilDisconnect)
{
    WritePositionProviderSettings({QStringLiteral("POS MV"), kPosAddress});
    ConnectSingle();
    EXPECT_EQ(veduru->GetBathyState().positionProvider.providerAddress, kPosAddress);
    EXPECT_EQ(veduru->GetDeveloperSettings().providerAddress, kPosAddress);
    INSVeduru* ins = veduru->GetINSVeduru();
    ASSERT_NE(ins->GetCommunicator(), nullptr) << "the provider's address connects the POS";
    EXPECT_EQ(veduru->GetConnectionInfo().providerType, 1) << "the head's part number carries a POS MV";
    ASSERT_TRUE(WaitUntil([&] { return veduru->PosParser() != nullptr; }));
    IProcessPacketNode* parser = veduru->PosParser();
    EXPECT_TRUE(Feeds(parser, HeadSource())) << "the parser feeds the head's graph";

    std::vector<uint64_t> applanix, ins_hints;
    QObject::connect(veduru.get(), &IVeduruSignals::ApplanixChanged, &receiver,
                     [&](ApplanixHint h) { applanix.push_back(h.bits); });
    QObject::connect(veduru.get(), &IVeduruSignals::INSChanged, &receiver,
                     [&](INSHint h) { ins_hints.push_back(h.bits); });
    PosPorts pos;
    ASSERT_TRUE(pos.Started()) << pos.Errors().toStdString();
    // The position panel's button, through the forwarder the panels bind to.
    SelectedBathyVeduru selected;
    selected.SetVeduru(veduru);
    IBathy& panelFacade = selected;
    panelFacade.SetPosConnected(true);
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetConnectionInfo().insDataConnected; }))
        << "the data port is bound";
    EXPECT_NE(std::find(ins_hints.begin(), ins_hints.end(), INSHint::ConnectionChanged), ins_hints.end());
    // The POS's display port: its set-up reaches the sub-facades through the parser they were handed.
    applanix.clear();
    pos.Send("display");
    ASSERT_TRUE(pos.Wait("display"));
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetChanges() != 0 && !applanix.empty(); }));
    pos.Send("data 3");
    ASSERT_TRUE(pos.Wait("data"));

    panelFacade.SetPosConnected(false);
    EXPECT_TRUE(WaitUntil([&] { return !veduru->GetConnectionInfo().insDataConnected; }));

    // The POS keeps sending while the heads go: the parser no longer feeds their graphs.
    veduru->SetPosConnected(true);
    pos.Send("rate 1");
    veduru->Disconnect();
    EXPECT_TRUE(parser->GetOutputs().empty());
    EXPECT_TRUE(pos.Wait("rate_done"));
    veduru.reset();
}

TEST_F(BathyPositionOnKestro, Tss1OverrideTakesThePlaceOfThePosUntilStopped)
{
    QTemporaryDir dir;
    WriteTss1Settings(true, 4, 9600);
    OpenGuiSettings()->setValue("TSS1/device", dir.filePath("ttyTSS1"));  // absent: the port only fails to open
    WritePositionProviderSettings({QStringLiteral("POS MV"), kPosAddress});
    ConnectSingle();
    INSVeduru* ins = veduru->GetINSVeduru();
    EXPECT_EQ(ins->GetCommunicator(), nullptr);
    INSConnectionInfo info = veduru->GetConnectionInfo();
    EXPECT_EQ(info.tss1Active, 1);
    EXPECT_EQ(info.tss1Port, 4);
    EXPECT_EQ(info.tss1BaudRate, 9600);
    ASSERT_NE(veduru->PosParser(), nullptr);
    EXPECT_TRUE(Feeds(veduru->PosParser(), HeadSource()));

    veduru->StopTss1();
    EXPECT_EQ(veduru->PosParser(), nullptr) << "the TSS1 parser left before it went";
    Tss1Settings stored = ReadTss1Settings();
    EXPECT_FALSE(stored.overrideEnabled);
    EXPECT_EQ(stored.port, 0);
    EXPECT_EQ(stored.baudRate, 0);
    EXPECT_EQ(veduru->GetConnectionInfo().tss1Active, 0);
    EXPECT_NE(ins->GetCommunicator(), nullptr) << "back to the position provider";
    EXPECT_EQ(veduru->GetBathyState().positionProvider.providerAddress, kPosAddress);
    ASSERT_TRUE(WaitUntil([&] { return veduru->PosParser() != nullptr; }));

    veduru->StartTss1(2, 4800);
    stored = ReadTss1Settings();
    EXPECT_TRUE(stored.overrideEnabled);
    EXPECT_EQ(stored.port, 2);
    EXPECT_EQ(stored.baudRate, 4800);
    EXPECT_EQ(ins->GetCommunicator(), nullptr);
    EXPECT_TRUE(Feeds(veduru->PosParser(), HeadSource()));
}

TEST_F(BathyPositionOnKestro, WithoutAProviderAddressNoPosIsConnectedAndGridsLeaveThePositionOut)
{
    ConnectSingle();
    EXPECT_EQ(veduru->GetINSVeduru()->GetCommunicator(), nullptr);
    EXPECT_EQ(veduru->GetConnectionInfo().providerType, 1);
    ASSERT_FALSE(veduru->GetConnectionInfo().statusBarShown);
    veduru->StartGridGeneration(GridGeneratorParams());
    FlushAll();
    EXPECT_EQ(provider.gridUsePosition, 0) << "no INS status bar: the grid does without the position";

    // A supported POS firmware shows the status bar: grids use the position.
    auto setup = std::make_shared<INSSetup>();
    veduru->GetINSVeduru()->OnINSSetupChanged(setup, 0x800);
    setup->SetFirmwareVersion(Version{10, 2, 1});
    veduru->GetINSVeduru()->OnINSSetupChanged(setup, INSSetup::FirmwareVersion);
    ASSERT_TRUE(veduru->GetConnectionInfo().statusBarShown);
    veduru->StartGridGeneration(GridGeneratorParams());
    FlushAll();
    EXPECT_EQ(provider.gridUsePosition, 1);
}

// The POS link's parser is announced from its thread; when TSS1 takes over before the
// announcement arrives, the deleted parser never reaches the sub-facades.
TEST(BathyVeduruPosition, ALateParserOfAReplacedPosLinkIsDropped)
{
    REQUIRE_PRIVATE_NETWORK();
    QTemporaryDir dir;
    OpenGuiSettings()->setValue("TSS1/device", dir.filePath("ttyTSS1"));
    auto veduru = std::make_shared<TestBathyVeduru>(std::make_shared<GUIProtege>(), nullptr);
    INSVeduru* ins = veduru->GetINSVeduru();
    ins->SetPartNumber(kKestroPartNumber);
    ins->ConnectINS(kPosAddress);
    ASSERT_NE(ins->GetCommunicator(), nullptr);
    // The link's thread has started and announced its parser; the announcement waits here.
    QMetaObject::invokeMethod(ins->GetCommunicator(), [] {}, Qt::BlockingQueuedConnection);
    veduru->StartTss1(4, 9600);
    IProcessPacketNode* tss1 = veduru->PosParser();
    ASSERT_NE(tss1, nullptr);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(veduru->PosParser(), tss1);
    veduru->StopTss1();
    WriteTss1Settings(false, 0, 0);
}

// The hand-overs of the constructor and of the status slot, without a head.
TEST(BathyVeduruPosition, StatusNtripAndLoggingReachTheirSubFacades)
{
    auto protege = std::make_shared<GUIProtege>();
    auto veduru = std::make_shared<TestBathyVeduru>(protege, nullptr);
    std::vector<uint64_t> ins, options;
    QObject receiver;
    QObject::connect(veduru.get(), &IVeduruSignals::INSChanged, &receiver, [&](INSHint h) { ins.push_back(h.bits); });
    QObject::connect(veduru.get(), &IVeduruSignals::OptionsChanged, &receiver,
                     [&](OptionsHint h) { options.push_back(h.bits); });

    // A head's status: its navigation bytes become the INS data status.
    auto status = std::make_shared<SonarStatus>();
    status->codes[SonarStatus::NavigationData] = 1;
    veduru->_OnSonarStatusChanged(status, SonarStatus::kNavigationDataBit);
    EXPECT_EQ(veduru->GetStatusInfo().dataStatus.text, "Normal POS data");
    EXPECT_EQ(ins, (std::vector<uint64_t>{INSHint::StatusInfoChanged}));

    // The NTRIP client's state goes to the status pages.
    auto ntrip = std::make_shared<NtripStatus>();
    ntrip->connectionState = 2;
    ntrip->bytesReceived = 42;
    emit veduru->GetINSVeduru()->NtripStatusChanged(ntrip, NtripStatusHint::ConnectionState);
    EXPECT_TRUE(veduru->GetApplanixStatus().parts[ApplanixStatusInfo::NtripClient].text.contains("Bytes received: 42"));

    // The POS's logging state follows into the options, once per change.
    veduru->GetApplanixStatusVeduru()->SetPartNumber(kKestroPartNumber);
    auto logging = std::make_shared<INSStatus>();
    logging->loggingStatus = 1;
    for (int i = 0; i < 2; ++i)
        veduru->GetApplanixStatusVeduru()->OnINSStatusChanged(logging, 0x10);
    EXPECT_TRUE(veduru->GetOptions().positionFlag);
    logging->loggingStatus = 0;
    veduru->GetApplanixStatusVeduru()->OnINSStatusChanged(logging, 0x10);
    EXPECT_FALSE(veduru->GetOptions().positionFlag);
    EXPECT_EQ(options, (std::vector<uint64_t>{OptionsHint::AllChanged, OptionsHint::AllChanged}));

    // A node that is no position parser still goes to the graph; the sub-facades get none.
    ProcessPacketNodeNoChange other;
    std::vector<uint64_t> applanix;
    QObject::connect(veduru.get(), &IVeduruSignals::ApplanixChanged, &receiver,
                     [&](ApplanixHint h) { applanix.push_back(h.bits); });
    veduru->_OnPosDataParserReady(&other);
    EXPECT_EQ(veduru->PosParser(), &other);
    EXPECT_EQ(applanix, (std::vector<uint64_t>{ApplanixHint::GuiChanged, ApplanixHint::StatusChanged}))
        << "both Applanix sub-facades dropped their parser";
    veduru->_OnPosDataParserReady(nullptr);
    EXPECT_EQ(veduru->PosParser(), nullptr);
}

TEST(SelectedBathyVeduruPosition, ForwardsThePositionInterfacesAndAnswersDefaultsUnbound)
{
    WriteTss1Settings(false, 0, 0);
    SelectedBathyVeduru selected;
    NTRIPVeduru& ntrip = selected;
    EXPECT_EQ(ntrip.GetNtripSettings().port, 2101);
    EXPECT_EQ(ntrip.EnsureRtkViaEthernet(), nullptr);
    EXPECT_FALSE(selected.ConnectAlignment(nullptr));
    EXPECT_EQ(selected.GetINSSetup(), nullptr);
    EXPECT_EQ(selected.GetChanges(), 0u);
    EXPECT_EQ(selected.GetApplanixStatus().lbandStatus, "Not Ready");
    EXPECT_FALSE(selected.GetNovatelInfo().present);
    selected.StartTss1(3, 19200);
    EXPECT_FALSE(ReadTss1Settings().overrideEnabled) << "unbound: nothing happens";

    auto protege = std::make_shared<GUIProtege>();
    auto veduru = std::make_shared<BathyVeduru>(protege, nullptr);
    selected.SetVeduru(veduru);
    std::vector<uint64_t> relayed;
    QObject receiver;
    QObject::connect(&selected, &IVeduruSignals::NTRIPChanged, &receiver,
                     [&](NTRIPHint h) { relayed.push_back(h.bits); });
    zelk_gui_facade::NtripSettings settings = ntrip.GetNtripSettings();
    settings.server = QStringLiteral("caster.invalid");
    settings.autoStart = true;
    ntrip.SetNtripSettings(settings);
    EXPECT_EQ(veduru->GetNtrip()->GetNtripSettings().server, "caster.invalid");
    EXPECT_EQ(relayed, (std::vector<uint64_t>{ntrip_hint::kSettingsStored}));
    // The NTRIP Disconnect is the client's, not the sonar's.
    ntrip.Disconnect();
    EXPECT_FALSE(veduru->GetNtrip()->GetNtripSettings().autoStart);

    selected.StartTss1(3, 19200);
    EXPECT_TRUE(ReadTss1Settings().overrideEnabled);
    EXPECT_EQ(selected.GetConnectionInfo().tss1Port, 3);
    selected.StopTss1();
    EXPECT_EQ(selected.GetConnectionInfo().tss1Active, 0);
    EXPECT_FALSE(ReadTss1Settings().overrideEnabled);
}
