// The facade's top object against real heads: routing of connection requests onto sub-facades,
// the proteges and the current one, the feature getters per current mode, the close operations,
// the last used sonars written on destruction, and the rotator's state reaching the primary head.

#include "BathyFixture.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/SubFacadeParts.h"
#include "facade/Veduru.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "services/SettingsStore.h"
#include "support/RunPython.h"

#define ZELK_ROTATOR_TEST_DIR ZELK_SOURCE_DIR "/tests/SettingsPanelControls/PeripheralControl"
#include "SettingsPanelControls/PeripheralControl/RotatorTestSupport.h"

#if ZELK_FACADE_HAS_FWD
#include "facade/FWDVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#endif
#if ZELK_FACADE_HAS_PLAYBACK
#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#endif
#include "RecordedSession/RecordingInfo.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <filesystem>

namespace fs = std::filesystem;

#include "SettingsPanelControls/PeripheralControl/IRotator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace zelk_gui_facade;

namespace {

const QString kFWDPart = QStringLiteral("62801-1-b");

std::shared_ptr<SonarInfo> FWDHead(const QString& address, const QString& serial, int privilege)
{
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, kFWDPart);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    head->SetPrivilege(privilege);
    return head;
}

QString ProtegeList(const Veduru& veduru)
{
    static const char* const kModes[] = {"Bathy", "FWD", "Playback"};
    QStringList parts;
    for (const GUIProtege& p : veduru.GetProteges())
        parts << QStringLiteral("%1:%2").arg(p.id).arg(QLatin1String(kModes[p.mode]));
    return "[" + parts.join(",") + "]";
}

bool RotatorFlag(const SonarInfo& info) { return info.rotatorFlag; }

class VeduruTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        SetSonarBuilderFactory(nullptr);
    }
    void TearDown() override { veduru.reset(); }
    void Make()
    {
        veduru = std::make_unique<Veduru>();
        QObject::connect(veduru.get(), &IVeduruSignals::VeduruChanged, &receiver,
                         [this](VeduruHint h) { hints.push_back(h.bits); });
    }
    // Runs the machines' queued work and delivers their signals.
    void Settle(int ms = 50)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    bool KestroBuilt() const { return QFile::exists(KestroProcess::Program()); }
    // Starts kestro's head on 127.0.0.1, makes the top object, connects it and waits until the
    // head's controls are enabled.
    void ConnectKestro(KestroAt& head, std::shared_ptr<BathyVeduru>& bathy)
    {
        PrepareHeadSettings(kKestroPartNumber, 0, {"1234"});
        ASSERT_TRUE(head.Start("127.0.0.1", "1234"));
        Make();
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
        veduru->Connect(request);
        bathy = veduru->GetBathyVeduru(1);
        ASSERT_TRUE(bathy);
        ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().controlsEnabled; }, 30000));
    }

    QObject receiver;
    std::unique_ptr<Veduru> veduru;
    std::vector<uint64_t> hints;
};

TEST_F(VeduruTest, WithoutProtegesGettersFallBackAndOperationsOnlyAnnounce)
{
    Make();
    EXPECT_TRUE(hints.empty());
    const GUIProtege current = veduru->GetCurrentProtege();
    EXPECT_EQ(current.id, -1);
    EXPECT_EQ(current.mode, Bathy);
    EXPECT_TRUE(current.showSettingsDock);

    SelectedBathyVeduru* bathy = veduru->GetBathy().get();
    ASSERT_NE(bathy, nullptr);
    EXPECT_EQ(veduru->GetTVG().get(), static_cast<TVGVeduru*>(bathy));
    EXPECT_EQ(veduru->GetTX().get(), static_cast<TXVeduru*>(bathy));
    EXPECT_EQ(veduru->GetDeveloper().get(), static_cast<DeveloperVeduru*>(bathy));
    EXPECT_EQ(veduru->GetPredefined().get(), static_cast<PredefinedVeduru*>(bathy));
    EXPECT_EQ(veduru->GetTimeTrace().get(), static_cast<TimeTraceVeduru*>(bathy));
    EXPECT_FALSE(veduru->GetSideLobe());
    EXPECT_FALSE(veduru->GetDetection());
    EXPECT_FALSE(veduru->GetDetection(1));
    // The interfaces listen on the top object.
    EXPECT_EQ(static_cast<ITXVeduru*>(veduru.get())->signalEmitter, veduru.get());
    EXPECT_EQ(static_cast<IDetectionVeduru*>(veduru.get())->signalEmitter, veduru.get());
    EXPECT_EQ(static_cast<ITimeTraceVeduru*>(veduru.get())->signalEmitter, veduru.get());

    veduru->Select(9);
    veduru->Close(9);
    veduru->CloseAll();
    veduru->CloseLive();
    veduru->RequestConnectionDialog();
    veduru->ShowConnectionDialog();
    EXPECT_EQ(hints, (std::vector<uint64_t>{1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(veduru->GetCurrentProtege().id, -1);

    // Requests without heads connect nothing and emit nothing.
    hints.clear();
    EXPECT_EQ(veduru->Connect(nullptr), 0);
    EXPECT_EQ(veduru->Connect(std::make_shared<ConnectionRequest>()), 0);
    EXPECT_TRUE(hints.empty());
    EXPECT_TRUE(veduru->GetProteges().empty());
}

// Heads nobody answers for: the routing, the ids and the close rules do not wait for a link.
TEST_F(VeduruTest, RoutingIdsAndCloseWithoutAnswer)
{
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    auto primary = RequestHead("127.0.0.9", "1234", 0);
    request->SetPrimary(primary);
    request->SetSecondary(FWDHead("127.0.0.10", "77", 1));
    EXPECT_EQ(veduru->Connect(request), 0);
    // The forward-looking secondary forms no pair with a bathymetric primary: the primary alone.
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy]");
    ASSERT_TRUE(veduru->GetBathyVeduru(1));
    EXPECT_EQ(veduru->GetBathyVeduru(1)->GetHeads().size(), 1u);
    EXPECT_FALSE(veduru->GetBathyVeduru(1)->GetMultiMachine());
    EXPECT_EQ(veduru->GetCurrentProtege().id, 1);
    EXPECT_FALSE(veduru->GetBathyVeduru(2));
    EXPECT_FALSE(veduru->GetFWDVeduru(1));
    EXPECT_EQ(veduru->GetBathy()->GetProtege()->id, 1);

    // A path that is no recording: false, nothing announced, and its id stays used.
    hints.clear();
    EXPECT_FALSE(veduru->OpenRecording(QDir::temp().filePath("no-such-recording")));
    EXPECT_TRUE(hints.empty());
    auto second = std::make_shared<ConnectionRequest>();
    second->AddUnlinked(RequestHead("127.0.0.11", "1236", 2));
    EXPECT_EQ(veduru->Connect(second), 1);
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy,3:Bathy]");
    EXPECT_EQ(veduru->GetCurrentProtege().id, 3);
    EXPECT_EQ(veduru->GetBathy()->GetProtege()->id, 3);

    // Closing the current protege selects the remaining live one: keys and bars reach it at once.
    hints.clear();
    veduru->CloseCurrent();
    // The sub-facade's own link changes while it disconnects are relayed too; the close ends it.
    ASSERT_FALSE(hints.empty());
    EXPECT_EQ(std::count(hints.begin(), hints.end(), uint64_t(1)), std::ptrdiff_t(hints.size()));
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy]");
    const GUIProtege current = veduru->GetCurrentProtege();
    EXPECT_EQ(current.id, 1);
    EXPECT_EQ(current.mode, Bathy);
    EXPECT_EQ(veduru->GetBathy()->GetProtege()->id, 1);
    EXPECT_FALSE(veduru->GetBathyVeduru(3));
    EXPECT_EQ(veduru->GetTX().get(), static_cast<TXVeduru*>(veduru->GetBathy().get()));

    veduru->Select(1);
    EXPECT_EQ(veduru->GetCurrentProtege().id, 1);
    veduru->CloseLive();
    EXPECT_TRUE(veduru->GetProteges().empty());
    EXPECT_TRUE(WaitUntil([] { return MachineThreads() == 0; }, 20000)) << ThreadNames().join(",").toStdString();
}

#if ZELK_FACADE_HAS_FWD
TEST_F(VeduruTest, GettersFollowTheCurrentModeAndTheForwardersFollowSelect)
{
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.9", "1234", 0));
    request->AddUnlinked(FWDHead("127.0.0.10", "77", 2));
    EXPECT_EQ(veduru->Connect(request), 1);
    ASSERT_EQ(ProtegeList(*veduru), "[1:Bathy,2:FWD]");
    SelectedBathyVeduru* bathy = veduru->GetBathy().get();
    SelectedFWDVeduru* fwd = veduru->GetFWD().get();
    const std::shared_ptr<FWDVeduru> own = veduru->GetFWDVeduru(2);
    ASSERT_TRUE(own);

    struct Row {
        const char* getter;
        std::function<void*()> get;
        void* whenBathy;
        void* whenFWD;
    };
    const std::vector<Row> rows = {
        {"TVG", [&] { return (void*)veduru->GetTVG().get(); }, static_cast<TVGVeduru*>(bathy), static_cast<TVGVeduru*>(fwd)},
        {"TX", [&] { return (void*)veduru->GetTX().get(); }, static_cast<TXVeduru*>(bathy), static_cast<TXVeduru*>(fwd)},
        {"Developer", [&] { return (void*)veduru->GetDeveloper().get(); }, static_cast<DeveloperVeduru*>(bathy),
         static_cast<DeveloperVeduru*>(fwd)},
        {"Predefined", [&] { return (void*)veduru->GetPredefined().get(); }, static_cast<PredefinedVeduru*>(bathy),
         static_cast<PredefinedVeduru*>(fwd)},
        {"TimeTrace", [&] { return (void*)veduru->GetTimeTrace().get(); }, static_cast<TimeTraceVeduru*>(bathy),
         static_cast<TimeTraceVeduru*>(fwd)},
        {"SideLobe", [&] { return (void*)veduru->GetSideLobe().get(); }, nullptr, static_cast<SideLobeVeduru*>(fwd)},
        {"Detection", [&] { return (void*)veduru->GetDetection().get(); }, nullptr, static_cast<DetectionVeduru*>(fwd)},
        // By id, whichever is current: the sub-facade's own part.
        {"Detection(2)", [&] { return (void*)veduru->GetDetection(2).get(); }, static_cast<DetectionVeduru*>(own.get()),
         static_cast<DetectionVeduru*>(own.get())},
        {"Detection(1)", [&] { return (void*)veduru->GetDetection(1).get(); }, nullptr, nullptr},
    };
    for (const int id : {2, 1, 2}) {
        veduru->Select(id);
        for (const Row& row : rows)
            EXPECT_EQ(row.get(), id == 1 ? row.whenBathy : row.whenFWD) << row.getter << " with protege " << id;
    }
    // A forwarder that is not pointed anew keeps its target.
    veduru->Select(1);
    EXPECT_EQ(veduru->GetFWD()->GetProtege()->id, 2);
    EXPECT_EQ(veduru->GetBathy()->GetProtege()->id, 1);

    veduru->CloseAll();
    EXPECT_TRUE(veduru->GetProteges().empty());
    EXPECT_FALSE(veduru->GetFWDVeduru(2));
    EXPECT_TRUE(WaitUntil([] { return MachineThreads() == 0; }, 20000)) << ThreadNames().join(",").toStdString();
}

TEST_F(VeduruTest, ForwardLookingPairGivesTwoConsecutiveProtegesTheFirstCurrent)
{
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(FWDHead("127.0.0.10", "77", 0));
    request->SetSecondary(FWDHead("127.0.0.11", "78", 1));
    EXPECT_EQ(veduru->Connect(request), 0);
    EXPECT_EQ(ProtegeList(*veduru), "[1:FWD,2:FWD]");
    EXPECT_EQ(veduru->GetCurrentProtege().id, 1);
    EXPECT_EQ(veduru->GetFWD()->GetProtege()->id, 1);
    veduru->CloseAll();
}
#endif

// The real heads: a bathymetric pair on .1 and .2, and (with the forward-looking sub-facade)
// two unlinked forward-looking heads on .3 and .4.
TEST_F(VeduruTest, PairAndUnlinkedHeadsReachTheirHeadsAndDestructionSavesTheLastUsedSonars)
{
    if (!KestroBuilt())
        GTEST_SKIP() << "kestro is not built beside the test binary";
    PrepareHeadSettings(kKestroPartNumber, 0, {"1234", "1235"});
    PrepareHeadSettings(kFWDPart, 1, {"1236", "1237"});
    KestroAt bathy1, bathy2;
    ASSERT_TRUE(bathy1.Start("127.0.0.1", "1234"));
    ASSERT_TRUE(bathy2.Start("127.0.0.2", "1235"));
#if ZELK_FACADE_HAS_FWD
    KestroAt fwd1, fwd2;
    ASSERT_TRUE(fwd1.Start("127.0.0.3", "1236", kFWDPart));
    ASSERT_TRUE(fwd2.Start("127.0.0.4", "1237", kFWDPart));
#endif
    Make();
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(RequestHead("127.0.0.1", "1234", 0));
    request->SetSecondary(RequestHead("127.0.0.2", "1235", 1));
#if ZELK_FACADE_HAS_FWD
    request->AddUnlinked(FWDHead("127.0.0.3", "1236", 2));
    request->AddUnlinked(FWDHead("127.0.0.4", "1237", 2));
    EXPECT_EQ(veduru->Connect(request), 2);
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy,2:FWD,3:FWD]");
    EXPECT_EQ(veduru->GetCurrentProtege().id, 3);
#else
    EXPECT_EQ(veduru->Connect(request), 0);
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy]");
    EXPECT_EQ(veduru->GetCurrentProtege().id, 1);
#endif
    const std::shared_ptr<BathyVeduru> pair = veduru->GetBathyVeduru(1);
    ASSERT_TRUE(pair);
    EXPECT_TRUE(pair->GetMultiMachine());
    EXPECT_EQ(pair->GetHeads().size(), 2u);
    EXPECT_TRUE(WaitUntil([&] { return pair->GetBathyState().controlsEnabled; }, 30000));
#if ZELK_FACADE_HAS_FWD
    for (const int id : {2, 3}) {
        const std::shared_ptr<FWDVeduru> fwd = veduru->GetFWDVeduru(id);
        ASSERT_TRUE(fwd);
        EXPECT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000)) << "protege " << id;
    }
#endif
    // The heads' links are reported into the proteges, which the destructor saves.
    EXPECT_TRUE(WaitUntil([&] { return veduru->GetProtege(1)->sonars.size() == 2; }, 10000));
    veduru.reset();
    EXPECT_TRUE(WaitUntil([] { return MachineThreads() == 0; }, 20000)) << ThreadNames().join(",").toStdString();

    const std::string ini = OpenGuiSettings()->fileName().toStdString();
    std::string out = RunPython("import configparser\n"
                                      "c = configparser.ConfigParser(interpolation=None)\n"
                                      "c.read(r'''" + ini + "''')\n"
                                      "s = c['last_used_sonars']\n"
                                      "n = int(s['size'])\n"
                                      "for i in range(1, n + 1):\n"
                                      "    print(s['%d\\\\sonar_id' % i], s['%d\\\\privilege' % i])\n",
                                      "last_used_sonars.py");
    // In the order the heads first reported their links.
    QStringList lines = QString::fromStdString(out).split('\n', Qt::SkipEmptyParts);
    lines.sort();
    out = lines.join('\n').toStdString() + "\n";
#if ZELK_FACADE_HAS_FWD
    EXPECT_EQ(out, "62801-1-b_1236 2\n62801-1-b_1237 2\n62810-1-b_1234 0\n62810-1-b_1235 1\n");
#else
    EXPECT_EQ(out, "62810-1-b_1234 0\n62810-1-b_1235 1\n");
#endif
}

TEST_F(VeduruTest, RotatorStateReachesThePrimaryHeadsFlag)
{
    rotatortest::StandIn standIn;
    ASSERT_GT(standIn.Port(), 0);
    {
        SettingsPtr s = OpenRotatorSettings();
        s->setValue("rotator_config/default_ip_address", "127.0.0.1");
        s->setValue("rotator_config/default_port", standIn.Port());
        s->sync();
    }
    Make();
    // Made but not dialled.
    Settle();
    EXPECT_TRUE(standIn.Log().empty());
    EXPECT_FALSE(veduru->GetRotator()->GetState().connected);

    auto request = std::make_shared<ConnectionRequest>();
    auto primary = RequestHead("127.0.0.9", "1234", 0);
    request->SetPrimary(primary);
    veduru->Connect(request);
    EXPECT_FALSE(RotatorFlag(*primary));

    veduru->GetRotator()->Connect(Rotator::Callback());
    EXPECT_TRUE(rotatortest::WaitUntil([&] { return RotatorFlag(*primary); }, 10000));
    veduru->GetRotator()->Disconnect();
    EXPECT_TRUE(rotatortest::WaitUntil([&] { return !RotatorFlag(*primary); }, 10000));
    veduru->CloseAll();
}

// State changes at ping rate (recording, the 7k server's state) leave the proteges as they are:
// the listeners of ProtegesChanged (connection dialog, layout, side panel) hear only real changes,
// neither the pings of a recording nor a whole-state change that leaves the protege's record.
TEST_F(VeduruTest, RecordingPingsRelayNoProtegesChangeWhileAProtegeChangeOrAConnectionChangeDoes)
{
    if (!KestroBuilt())
        GTEST_SKIP() << "kestro is not built beside the test binary";
    KestroAt head;
    std::shared_ptr<BathyVeduru> bathy;
    ASSERT_NO_FATAL_FAILURE(ConnectKestro(head, bathy));
    const auto relays = [&] {
        return std::count_if(hints.begin(), hints.end(), [](uint64_t h) { return h & VeduruHint::ProtegesChanged; });
    };

    QTemporaryDir area;
    bathy->SetPlaying(true);
    ASSERT_TRUE(bathy->SetRecording(true, RecordingInfo(fs::path(area.filePath("relay").toStdString()))));
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().recording; }, 20000));
    const auto pingSeen = [&] { return bathy->GetHeads().front().machine->GetCurrentPingTime().second; };
    for (int newer = 0; newer < 2; ++newer) {
        const auto seen = pingSeen();
        ASSERT_TRUE(WaitUntil([&] { return pingSeen() > seen; }, 20000)) << newer;
    }
    hints.clear();
    for (int newer = 0; newer < 10; ++newer) {
        const auto seen = pingSeen();
        ASSERT_TRUE(WaitUntil([&] { return pingSeen() > seen; }, 20000)) << newer;
    }
    // A system-state change as they come per ping: the whole bathymetric state, the protege unchanged.
    emit bathy->BathyChanged(BathyHint(BathyHint::AllChanged));
    EXPECT_EQ(relays(), 0);

    // A change of the protege's record, and a connection change, are relayed once each.
    bathy->SetProtegeFlag(true);
    EXPECT_EQ(relays(), 1);
    EXPECT_TRUE(veduru->GetProtege(1)->poppedOut);
    emit bathy->BathyChanged(BathyHint(BathyHint::AllChanged | BathyHint::ConnectionChanged));
    EXPECT_EQ(relays(), 2);

    bathy->SetRecording(false, RecordingInfo());
    ASSERT_TRUE(WaitUntil([&] { return !bathy->GetBathyState().recording; }, 20000));
    veduru->CloseAll();
    EXPECT_TRUE(WaitUntil([] { return MachineThreads() == 0; }, 20000)) << ThreadNames().join(",").toStdString();
}

#if ZELK_FACADE_HAS_WEBSERVICE || ZELK_FACADE_HAS_PLAYBACK
// One head recorded through the top object: a WebSocket status client on the web service's
// loopback port sees it connected and then recording; the recording then opens as a playback
// protege, which CloseLive keeps and CloseAll drops.
TEST_F(VeduruTest, StatusClientSeesConnectionAndRecordingAndTheRecordingPlaysBack)
{
    if (!KestroBuilt())
        GTEST_SKIP() << "kestro is not built beside the test binary";
    KestroAt head;
    std::shared_ptr<BathyVeduru> bathy;
    ASSERT_NO_FATAL_FAILURE(ConnectKestro(head, bathy));

#if ZELK_FACADE_HAS_WEBSERVICE
    // Prints every system status as one line: "<connected> <recording>".
    QTemporaryDir scripts;
    QFile script(scripts.filePath("status_client.py"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Text));
    script.write("import asyncio, json, websockets\n"
                 "async def main():\n"
                 "    async with websockets.connect('ws://127.0.0.1:40803', open_timeout=20, ping_interval=None) as ws:\n"
                 "        async for m in ws:\n"
                 "            d = json.loads(m)\n"
                 "            if d.get('title') == 'system_status':\n"
                 "                print(int(bool(d.get('connected'))), int(bool(d.get('recording_status'))), flush=True)\n"
                 "asyncio.run(main())\n");
    script.close();
    QProcess client;
    client.start("/usr/bin/python3", {script.fileName()});
    ASSERT_TRUE(client.waitForStarted());
    QByteArray seen;
    const auto sawLine = [&](const QByteArray& line) {
        return WaitUntil([&] {
            seen += client.readAllStandardOutput();
            return seen.contains(line);
        }, 30000);
    };
    EXPECT_TRUE(sawLine("1 0\n")) << seen.toStdString() << client.readAllStandardError().toStdString();
#endif

    QTemporaryDir area;
    const QString session = area.filePath("status_session");
    bathy->SetPlaying(true);
    ASSERT_TRUE(bathy->SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
    ASSERT_TRUE(WaitUntil([&] { return bathy->GetBathyState().recording; }, 20000));
#if ZELK_FACADE_HAS_WEBSERVICE
    EXPECT_TRUE(sawLine("1 1\n")) << seen.toStdString();
    client.kill();
    client.waitForFinished();
#endif
    // Two pings newer than the one seen once the recording was on: at least one has reached the
    // recorder before the recording stops (a session without pings does not open, and the file
    // holds its header from the start).
    const auto pingSeen = [&] { return bathy->GetHeads().front().machine->GetCurrentPingTime().second; };
    for (int newer = 0; newer < 2; ++newer) {
        const auto seen = pingSeen();
        ASSERT_TRUE(WaitUntil([&] { return pingSeen() > seen; }, 20000)) << newer;
    }
    bathy->SetRecording(false, RecordingInfo());
    ASSERT_TRUE(WaitUntil([&] { return !bathy->GetBathyState().recording; }, 20000));

#if ZELK_FACADE_HAS_PLAYBACK
    hints.clear();
    ASSERT_TRUE(veduru->OpenRecording(session));
    EXPECT_EQ(ProtegeList(*veduru), "[1:Bathy,2:Playback]");
    EXPECT_EQ(veduru->GetCurrentProtege().id, 2);
    EXPECT_FALSE(hints.empty());
    ASSERT_TRUE(veduru->GetPlaybackVeduru(2));
    // A playback protege has no transmitter part: the bathymetric forwarder's; its own side lobe.
    EXPECT_EQ(veduru->GetTX().get(), static_cast<TXVeduru*>(veduru->GetBathy().get()));
    EXPECT_EQ(veduru->GetSideLobe().get(), static_cast<SideLobeVeduru*>(veduru->GetPlayback().get()));
    EXPECT_EQ(veduru->GetTVG().get(), static_cast<TVGVeduru*>(veduru->GetPlayback().get()));
    veduru->CloseLive();
    EXPECT_EQ(ProtegeList(*veduru), "[2:Playback]");
    veduru->CloseAll();
    EXPECT_TRUE(veduru->GetProteges().empty());
#else
    veduru->CloseAll();
#endif
    EXPECT_TRUE(WaitUntil([] { return MachineThreads() == 0; }, 20000)) << ThreadNames().join(",").toStdString();
}
#endif

}  // namespace
