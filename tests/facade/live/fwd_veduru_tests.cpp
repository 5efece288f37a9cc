// The forward-looking sub-facade against a real forward-looking head: its start-up actions and
// 7k server, the water-column values of the newest scan, the guarded recording read back by
// zqm_tool, and its setters as the head and the machine's state see them.

#include "FWDFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "imaging/ProcessedData.h"
#include "services/BuildRevision.h"
#include "services/FilePath.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace zelk_gui_facade;

namespace {

// The sub-facade whose machine reports its head commands from the start.
class TranscribedFWD : public FWDVeduru {
public:
    using FWDVeduru::FWDVeduru;
    QStringList commands;

protected:
    std::shared_ptr<SonarDataMachine> _NewMachine(const std::shared_ptr<SonarInfo>& sonar) override
    {
        auto m = FWDVeduru::_NewMachine(sonar);
        QObject::connect(m.get(), &SonarDataMachine::SendingCommand, this, [this](QString c) { commands << c; });
        return m;
    }
};

class FWDOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        PrepareFWDSettings({"1234"});
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", kFWDPartNumber));
    }
    void TearDown() override
    {
        if (veduru)
            veduru->Disconnect();
        veduru.reset();
    }
    void Connect()
    {
        protege = NewProtege(3);
        veduru = std::make_shared<TranscribedFWD>(protege);
        QObject::connect(veduru.get(), &IVeduruSignals::FWDChanged, &context, [this](FWDHint h) {
            hints.push_back(h.bits);
            if (h.bits == 3 && veduru->GetFWDState().controlsEnabled)
                ++enabled;
        });
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
        veduru->_CreateMachine(request);
        ASSERT_TRUE(veduru->GetMachine());
        ASSERT_TRUE(WaitUntil([&] { return enabled >= 1 && veduru->GetMachine()->IsConnected(); }, 30000))
            << veduru->commands.join(", ").toStdString();
        Flush();
    }
    void Flush()
    {
        for (int round = 0; round < 3; ++round) {
            QMetaObject::invokeMethod(veduru->GetMachine().get(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    // The head commands sent by fn.
    QStringList Through(const std::function<void()>& fn)
    {
        Flush();
        const int from = veduru->commands.size();
        fn();
        Flush();
        return veduru->commands.mid(from);
    }

    KestroAt head;
    QObject context;
    std::shared_ptr<GUIProtege> protege;
    std::shared_ptr<TranscribedFWD> veduru;
    std::vector<uint64_t> hints;
    int enabled = 0;
};

int IndexOfWord(const QStringList& lines, const QString& word, int from = 0)
{
    for (int i = from; i < lines.size(); ++i)
        if (lines[i].section(QLatin1Char(' '), 0, 0) == word)
            return i;
    return -1;
}

TEST_F(FWDOnKestro, ConnectsWithItsStartUpActionsAndShowsTheNewestScan)
{
    Connect();
    EXPECT_EQ(protege->mode, FWD);
    const FWDState state = veduru->GetFWDState();
    EXPECT_EQ(state.sonarIds, std::vector<QString>{"62801-1-b_1234"});
    ASSERT_EQ(state.firmwareTexts.size(), 1u);
    EXPECT_TRUE(veduru->GetTXState().enabled);
    EXPECT_TRUE(veduru->GetDetectionSettings().machineCreated);
    EXPECT_EQ(veduru->GetOptions().sonarAddresses, QStringList{"127.0.0.1"});
    EXPECT_TRUE(veduru->GetWedgeVeduru("62801-1-b_1234"));
    EXPECT_FALSE(veduru->GetWedgeVeduru("62801-1-B_1234"));
    EXPECT_FALSE(veduru->GetWedgeVeduru(state.sonarIds.front())->GetWedgeSettings().bathymetricFrames);

    // The start-up actions run last, in list order: ping and trigger mode 2, then playing.
    const QStringList& sent = veduru->commands;
    const int on = IndexOfWord(sent, "on");
    ASSERT_GE(on, 0) << sent.join(" | ").toStdString();
    int trigger = -1;
    for (int i = 0; i < on; ++i)
        if (sent[i].startsWith("set_trigger_mode "))
            trigger = i;
    ASSERT_GE(trigger, 0) << sent.join(" | ").toStdString();
    EXPECT_EQ(CommandValues(sent[trigger]).value(0), 2.0) << sent[trigger].toStdString();
    // The single head's 7k server takes the stored port, 7000 by default.
    EXPECT_TRUE(WaitUntil([] { return PortListens("127.0.0.1", 7000); }, 10000));

    // The newest water-column record's values, announced with 0x10.
    int scans = 0;
    QObject::connect(veduru.get(), &IVeduruSignals::FWDChanged, &context, [&](FWDHint h) {
        if (h.bits == FWDHint::ImageInfoChanged)
            ++scans;
    });
    BathyClient clock("127.0.0.1");
    ASSERT_TRUE(PowerOn(veduru->GetMachine().get()));
    ASSERT_TRUE(WaitUntil([&] { return scans >= 3; }, 20000));
    veduru->SetPlaying(false);
    // A ping still on its way when pinging stops may make a newer record before its
    // announcement is handled: the values are compared once the announcement has caught up.
    std::shared_ptr<const ProcessedWaterColData> wc;
    WedgeImageInfo info;
    ASSERT_TRUE(WaitUntil([&] {
        Flush();
        wc = veduru->GetMachine()->GetWC();
        info = veduru->GetDisplaySettings().imageInfo;
        return wc && !info.pingNumber.empty() && info.pingNumber.at(0) == wc->ping_number;
    }, 20000));
    ASSERT_FALSE(std::isnan(wc->frequency));
    const double half = std::fabs(double(wc->bandwidth)) * 0.5;
    EXPECT_EQ(info.startFrequency.at(0), double(float((double(wc->frequency) - half) / 1000.0)));
    EXPECT_EQ(info.stopFrequency.at(0), double(float((double(wc->frequency) + half) / 1000.0)));
    EXPECT_EQ(info.pingNumber.at(0), wc->ping_number);
    EXPECT_EQ(info.frameRate, wc->ping_rate);
}

// A head stored with the factory's depth gating, zoomed acoustically beyond its stored stop: the
// range sent keeps a depth gate that does not cut it, so every scan of the zoomed sector is kept
// (a gate starting after the next ping would be dropped as unrealistic).
TEST_F(FWDOnKestro, AZoomBeyondTheStoredStopKeepsEveryScan)
{
    {
        SettingsPtr sonar = OpenSonarSettings(kFWDPartNumber + "_1234", true);
        sonar->setValue("Config/gui_gate_mode", 1);
        sonar->setValue("Config/stop_scan", 50);
        sonar->sync();
    }
    Connect();
    LogCapture decoder("ZELKDataParser");
    int scans = 0;
    QObject::connect(veduru.get(), &IVeduruSignals::FWDChanged, &context, [&](FWDHint h) {
        if (h.bits == FWDHint::ImageInfoChanged)
            ++scans;
    });
    BathyClient clock("127.0.0.1");
    ASSERT_TRUE(PowerOn(veduru->GetMachine().get()));
    const QStringList zoom = Through([&] { veduru->SetSectorParameters(118.9, 188.9, 0.0, 60.0); });
    const int range = IndexOfWord(zoom, "range");
    ASSERT_GE(range, 0) << zoom.join(" | ").toStdString();
    const QList<double> v = CommandValues(zoom[range]);
    ASSERT_EQ(v.size(), 4) << zoom[range].toStdString();
    EXPECT_EQ(v[2], 0.0) << zoom[range].toStdString();
    EXPECT_GE(v[3], v[1]) << zoom[range].toStdString();
    const int before = scans;
    ASSERT_TRUE(WaitUntil([&] { return scans >= before + 5; }, 20000)) << "scans after the zoom: " << scans - before;
    EXPECT_EQ(decoder.Count("Unrealistic WC Data"), 0u);
}

// Every connection makes the machine note the firmware its head reports, on its own thread,
// while the GUI thread reads the head's description: the machine keeps what it read to itself
// and the sub-facade's copy takes it from the connection status.
TEST_F(FWDOnKestro, ReconnectionsWhileTheGuiThreadReadsTheDescription)
{
    Connect();
    SonarDataMachine* m = veduru->GetMachine().get();
    int connections = 0;
    QObject::connect(m, &SonarDataMachine::ConnectionStatusChanged, &context,
                     [&](std::shared_ptr<ConnectionStatus> s) {
                         if (s && s->control.event == SocketState::Connected)
                             ++connections;
                     });
    size_t reads = 0;
    for (int round = 1; round <= 8; ++round) {
        // The head goes away and comes back: the machine reconnects by itself.
        head.proc->kill();
        head.proc->waitForFinished();
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", kFWDPartNumber));
        ASSERT_TRUE(WaitUntil([&] {
            const SonarInfo copy = *m->GetSonarInfo();
            reads += copy.values.size();
            EXPECT_TRUE(veduru->GetWedgeVeduru(copy.GetSonarId()));
            EXPECT_EQ(veduru->GetFWDState().sonarIds.size(), 1u);
            return connections >= round;
        }, 30000)) << "round " << round;
    }
    EXPECT_GT(reads, 0u);
    // The stored description keeps what was stored; the status carries what the head reported.
    EXPECT_EQ(m->GetSonarInfo()->GetValue(SonarInfo::FwDsp), "5.5.93");
    const std::shared_ptr<ConnectionStatus> status = protege->GetSonarStatus(*m->GetSonarInfo());
    ASSERT_TRUE(status && status->dspFirmware);
    EXPECT_FALSE(status->dspFirmware->actual.isEmpty());
}

TEST_F(FWDOnKestro, RecordsOnceASecondAndTheRecordingReadsBack)
{
    QTemporaryDir area;
    SetRecordingArea(area.path());
    Connect();
    int64_t now = 5'000'000'000;
    veduru->SetSteadyClock([&] { return now; });
    BathyClient clock("127.0.0.1");
    ASSERT_TRUE(PowerOn(veduru->GetMachine().get()));
    EXPECT_TRUE(veduru->SetRecording(true));
    now += 1'000'000'000;  // exactly one second later: refused without touching the machine
    EXPECT_FALSE(veduru->SetRecording(true));
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetFWDState().recording; }, 20000));
    const QString file = veduru->GetFWDState().recordingFile;
    EXPECT_TRUE(file.startsWith(area.path() + "/")) << file.toStdString();
    EXPECT_TRUE(file.endsWith("/0/sonarFile.zqm")) << file.toStdString();
    // A few scans into the file before it stops.
    const uint64_t first = veduru->GetMachine()->GetCurrentPingTime().second;
    ASSERT_TRUE(WaitUntil([&] {
        return QFileInfo::exists(file) && veduru->GetMachine()->GetCurrentPingTime().second > first + 2;
    }, 20000));
    EXPECT_TRUE(veduru->SetRecording(false));
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetFWDState().recording; }, 20000));
    veduru->Disconnect();

    // One session only: the refused start made none.
    EXPECT_EQ(QDir(area.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QDir(QCoreApplication::applicationDirPath()).filePath("zqm_tool"), {"-i", file});
    ASSERT_TRUE(tool.waitForFinished(60000));
    const QString info = QString::fromUtf8(tool.readAll());
    EXPECT_EQ(tool.exitCode(), 0) << info.toStdString();
    EXPECT_FALSE(info.trimmed().isEmpty());

    const QString session = file.left(file.size() - QStringLiteral("/0/sonarFile.zqm").size());
    RecordedSession recorded;
    ASSERT_TRUE(recorded.OpenRecording(session));
    SystemComponentsInfo texts;
    recorded.ReadSystemComponentsInfo(texts);
    EXPECT_EQ(texts.Get(0), std::vector<std::string>{"Version=11.3.0 (" + GetShortCommitHash() + ")\n"});
    ASSERT_EQ(texts.Get(1).size(), 1u);
    EXPECT_NE(texts.Get(1).front().find("partno=62801-1-b\n"), std::string::npos) << texts.Get(1).front();
    EXPECT_EQ(texts.Get(2).size(), 1u);
    EXPECT_TRUE(texts.Get(3).empty());
}

// The setters as the head and the machine's state see them.
TEST_F(FWDOnKestro, SettersReachTheHeadOrTouchNothing)
{
    Connect();
    LogCapture log("FWDVeduru");
    IFWD& fwd = *veduru;
    struct Case {
        const char* name;
        std::function<void()> call;
        QStringList expected;  // the words of the lines, in order
    };
    const std::vector<Case> cases = {
        {"SetMsbMode(2)", [&] { veduru->SetMsbMode(2); }, {}},
        {"SetAutoPingRate(1)", [&] { fwd.SetAutoPingRate(1); }, {}},
        {"developer setters", [&] {
             veduru->SetDataFlow(false);
             veduru->SetWedgeFlow(false);
             veduru->SetPitchStabilization(true);
             veduru->SetDeveloperFlag(true);
             veduru->SetPositionProviderAddress(0x7F000001);
         }, {}},
        {"EnableSideLobeSuppression(true)", [&] { veduru->EnableSideLobeSuppression(true); }, {}},
        {"SetPingMode(1)", [&] { veduru->SetPingMode(PingMode(1)); }, {"set_trigger_mode"}},
        // IFWD's gain is the head's; the TVG panel's gain goes into the graph only.
        {"IFWD::SetGain(6)", [&] { fwd.SetGain(6.0); }, {"set_gain"}},
        {"TVGVeduru::SetGain(6)", [&] { static_cast<TVGVeduru&>(*veduru).SetGain(6.0); }, {}},
    };
    for (const Case& c : cases) {
        const QStringList lines = Through(c.call);
        QStringList words;
        for (const QString& l : lines)
            words << l.section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(words, c.expected) << c.name << ": " << lines.join(" | ").toStdString();
    }
    EXPECT_EQ(log.Count("MSB mode is not allowed in an FLS sonar!"), 1u);
    // The side-lobe switch sends no head command; it switches the processing, whose state the
    // sub-facade reports.
    EXPECT_EQ(veduru->GetSideLobeSettings().active, true);
    EXPECT_EQ(veduru->GetDeveloperSettings().providerAddress, 0u);

    // Ping mode 1 goes with trigger 0; the TX panel's ping rate is IFWD's.
    EXPECT_EQ(CommandValues(Through([&] { veduru->SetPingMode(PingMode(1)); }).value(0)).value(0), 0.0);
    const QStringList rate = Through([&] { static_cast<TXVeduru&>(*veduru).SetPingRate(5.0); });
    ASSERT_GE(IndexOfWord(rate, "set_rate"), 0) << rate.join(" | ").toStdString();
    EXPECT_EQ(CommandValues(rate[IndexOfWord(rate, "set_rate")]).value(0), 5.0);

    // The median mask is truncated toward zero; the value returns through the state.
    for (const auto& c : std::vector<std::pair<double, double>>{{4.9, 4.0}, {-4.9, -4.0}}) {
        fwd.SetMedianFilterMaskSize(c.first);
        Flush();
        EXPECT_EQ(veduru->GetFWDState().medianFilterMaskSize, c.second) << c.first;
    }

    // Written on the machine's thread into its state, and back through the handlers.
    fwd.SetShowGridMode(2);
    fwd.SetFlipImage(true);
    fwd.SetOrientationAngle(12.5);
    Flush();
    EXPECT_EQ(veduru->GetFWDState().showGridMode, 2);
    EXPECT_TRUE(veduru->GetFWDState().flipImage);
    EXPECT_DOUBLE_EQ(veduru->GetFWDState().orientationAngle, 12.5);
    const size_t before = hints.size();
    fwd.NotifySystemStateChange(77);
    Flush();
    EXPECT_GT(hints.size(), before);
}

}  // namespace
