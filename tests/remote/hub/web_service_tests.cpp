// The web service against python WebSocket clients on both ports (in a private network namespace),
// the grid database server of the ctest fixture, a socat pseudo-terminal for the bucket, test
// doubles of the live sub-facade entries and the services' rotator double.

#include "HubSupport.h"

#include "../griddb/PgServer.h"

#include "remote/BranchProviderProxy.h"
#include "remote/BucketPositionReader.h"
#include "remote/PostgresWriter.h"
#include "remote/WebService.h"

#include "Engine/TimeSyncer.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "machines/Branches.h"
#include "model/NodePackets.h"
#include "services/CredentialStore.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

namespace {

constexpr int kStatusPort = 40803;
constexpr int kControlPort = 40804;
// The database of this program: $ZELK_HUB_DATABASE, "hub" when unset (ctest gives the instrumented
// copy, which runs beside this one, a database of its own). A plain lower-case identifier only,
// since it stands in SQL texts.
std::string HubDatabaseName()
{
    // The default applies only when the variable is unset. One that is set but empty yields an
    // empty name, which the test below refuses.
    const std::string name = qEnvironmentVariable("ZELK_HUB_DATABASE", QStringLiteral("hub")).toStdString();
    // PostgreSQL keeps at most 63 bytes of an identifier, and an unquoted one cannot begin with a
    // digit. The cast matters because isdigit is undefined for negative char values.
    const bool plain = !name.empty() && name.size() <= 63 && !std::isdigit(static_cast<unsigned char>(name[0]))
        && std::all_of(name.begin(), name.end(), [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
    if (!plain) {
        std::cerr << "ZELK_HUB_DATABASE must be a lower-case identifier (a-z, 0-9, _), not '" << name << "'\n";
        std::exit(2);
    }
    return name;
}
// Set during static initialisation, so a bad name ends the program before main and before any test
// starts.
const std::string kDb = HubDatabaseName();

// Keeps nothing in spite of its name: a secret that was written is not found again.
class MemoryStore : public ICredentialStore {
public:
    bool WriteSecret(const QString&, const QString&) override { return true; }
    std::optional<QString> ReadSecret(const QString&) override { return std::nullopt; }
    bool DeleteSecret(const QString&) override { return true; }
};

// Names of this process's threads.
QStringList ThreadNames()
{
    QStringList names;
    // Linux lists one folder per thread here. A thread may end between the listing and the open;
    // its file then fails to open and the name is left out.
    for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly)) names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

// A node that keeps the position packets it is given.
class PositionSink : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override
    {
        // Packets of other types are ignored, so the count shows that a telegram was turned into a
        // position.
        if (packet->GetType() == PosDataType) ++positions;
    }
    std::atomic<int> positions{0};
};

// Start is not part of SetUp, so a test can first add sub-facades, set the rotator's state or
// change settings and timing. TearDown removes the service before the proxy and the doubles.
class WebServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        SetCredentialStore(std::make_shared<MemoryStore>());
        SettingsPtr gui = OpenGuiSettings();
        // Settings outlast a single test, so what an earlier one may have left is cleared here:
        // the remote services group, the bucket group and the sound velocity profile.
        gui->remove(QStringLiteral("remote_services"));
        gui->setValue(QStringLiteral("enable_emulator_mode"), false);
        gui.reset();
        OpenFactorySettings()->remove(QStringLiteral("Bucket"));
        QFile::remove(SvpPath());
        // PgUnavailable returns the reason the server cannot be used, and an empty text means that
        // it can. Without a server the tests of this class still run, with the settings pointing
        // nowhere.
        UseDatabase(PgUnavailable().empty());
    }
    void TearDown() override
    {
        service.reset();
        proxy.reset();
        // The service is gone by now, so this only runs the calls it had already posted to the GUI
        // thread, while the doubles they may reach still exist.
        Flush();
        SetCredentialStore(nullptr);
    }

    // The grid database of the fixture, or a server that is not there.
    void UseDatabase(bool up)
    {
        GridDatabaseSettings db;
        // The PostgreSQL client takes a host that begins with a slash as the folder of a Unix
        // socket. A folder that does not exist makes the connection fail at once, without a
        // network time-out.
        db.host = up ? QString::fromStdString(PgHost()) : QDir::temp().filePath("no-such-pg-folder");
        db.port = PgPort();
        WriteGridDatabaseSettings(db);
    }
    static QString SvpPath() { return GetSettingsFolder() + "CarisSVP.svp"; }

    FakeVeduru& AddVeduru(int id)
    {
        // The doubles are held by pointer, so a reference returned earlier stays valid when the
        // vector grows.
        veduru.push_back(std::make_unique<FakeVeduru>(id));
        entries.Insert(veduru.back()->Entry());
        return *veduru.back();
    }
    void Start()
    {
        service = std::make_unique<WebService>(entries, &rotator, timing);
        // Made second because it takes the service's raw pointer. A test that starts again in a
        // loop has to reset both first.
        proxy = std::make_unique<BranchProviderProxy>(service.get(), &rotator);
    }
    // A client connected to the port once the service listens; for the status port the three
    // messages every new client gets are read.
    void Connect(HubClient& client, const QString& name, int port)
    {
        QJsonObject r;
        // The port opens some time after the constructor returns, so refused connections are
        // repeated until one succeeds.
        ASSERT_TRUE(WaitFor([&] {
            r = client.Command({{"cmd", "connect"}, {"name", name}, {"port", port}});
            return r.value("ok").toBool();
        })) << QJsonDocument(r).toJson().toStdString();
        if (port != kStatusPort) return;
        // Reading these here means that the next message a test receives is one it caused itself.
        // With another order or a missing message the helper fails.
        for (const char* title : {"system_status", "vexa_status", "rotator_status"})
            ASSERT_EQ(Title(client.Receive(name)), title);
    }
    // Everything posted so far to the web service's thread, then to the GUI thread, has run.
    void Flush()
    {
        // The empty call waits its turn behind everything posted to the service's thread earlier,
        // so its return shows that this work is done. It relies on the service living on a thread
        // other than the caller's.
        if (service) QMetaObject::invokeMethod(service.get(), [] {}, Qt::BlockingQueuedConnection);
        // Several passes, because an event handled in one pass may post another.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // The entries, doubles and rotator are declared before the service and so outlive it, even if
    // TearDown did not reset it first.
    LiveVeduruEntries entries;
    std::vector<std::unique_ptr<FakeVeduru>> veduru;
    HubRotator rotator;
    WebService::Timing timing{0};
    std::unique_ptr<WebService> service;
    std::unique_ptr<BranchProviderProxy> proxy;
    NoticeLog notices;
};

TEST_F(WebServiceTest, NewStatusClientGetsSystemVexaAndRotatorStatusInOrderAndChangesFollow)
{
    FakeVeduru& v = AddVeduru(1);
    v.bathy->state.allLinksConnected = true;
    v.tx->State().vexaActive = true;
    v.tx->State().vexaBeamNumber = 5;
    v.tx->State().vexaOpeningAngle = 30.0;
    Rotator::State r;
    r.pan = 12.0;
    r.connected = true;
    rotator.SetState(r);
    Start();
    // Emitter and service live on different threads, so the slot runs later on the service's
    // thread. The test therefore changes the state before it emits the signal.
    QObject::connect(v.emitter.get(), &IVeduruSignals::BathyChanged, service.get(), &WebService::OnBathyChanged);
    QObject::connect(v.emitter.get(), &IVeduruSignals::TXChanged, service.get(), &WebService::OnTxChanged);

    HubClient client;
    // The second client gets the same three messages: they are forced, though nothing changed.
    for (const QString name : {"a", "b"}) {
        ASSERT_TRUE(WaitFor([&] { return client.Command({{"cmd", "connect"}, {"name", name}, {"port", kStatusPort}})
                                      .value("ok").toBool(); }));
        // Three separate reads, so the order of the messages is tested along with their content.
        const QJsonObject system = client.Receive(name);
        const QJsonObject vexa = client.Receive(name);
        const QJsonObject rot = client.Receive(name);
        ASSERT_EQ(Title(system), "system_status") << name.toStdString();
        EXPECT_TRUE(system.value("connected").toBool());
        EXPECT_FALSE(system.value("recording_status").toBool());
        ASSERT_EQ(Title(vexa), "vexa_status");
        EXPECT_TRUE(vexa.value("is_scanning").toBool());
        EXPECT_EQ(vexa.value("number_of_beams").toInt(), 5);
        EXPECT_EQ(vexa.value("opening_angle").toDouble(), 30.0);
        ASSERT_EQ(Title(rot), "rotator_status");
        EXPECT_EQ(rot.value("pan").toDouble(), 12.0);
    }
    // The full status of a new client goes to every client.
    for (const char* title : {"system_status", "vexa_status", "rotator_status"}) EXPECT_EQ(Title(client.Receive("a")), title);

    // Bits other than 0 and 1 of a bathy change send nothing: the transmitter's change comes first.
    v.bathy->state.recording = true;
    emit v.emitter->BathyChanged(BathyHint(BathyHint::StatusChanged));
    v.tx->State().vexaOpeningAngle = 40.0;
    emit v.emitter->TXChanged(TXHint(1));
    const QJsonObject vexa = client.Receive("a");
    EXPECT_EQ(Title(vexa), "vexa_status");
    EXPECT_EQ(vexa.value("opening_angle").toDouble(), 40.0);
    // This hint does send, and the message carries the state as it is now, including the recording
    // flag set earlier.
    emit v.emitter->BathyChanged(BathyHint(BathyHint::ConnectionChanged));
    const QJsonObject system = client.Receive("a");
    EXPECT_EQ(Title(system), "system_status");
    EXPECT_TRUE(system.value("recording_status").toBool());
}

TEST_F(WebServiceTest, ProcessingSelectionReachesTheFirstSubFacadeOnTheGuiThread)
{
    // Inserted in the order 5, 2 to show that the lowest id counts as first, not the earliest
    // insertion.
    FakeVeduru& later = AddVeduru(5);
    FakeVeduru& first = AddVeduru(2);
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    client.Send("c", R"({"method": "process_sonar_data", "packets": [{"packet": "sidescan", "process": false},
                         {"packet": "watercolumn", "process": true}]})");
    ASSERT_TRUE(WaitFor([&] { return first.bathy->log.Count("SetSonarDataPacketsToProcess") == 1; }));
    const std::vector<Call> calls = first.bathy->log.Calls();
    // The packet names become type numbers, sidescan 1 and watercolumn 3, and the flags false and
    // true become 0 and 1.
    EXPECT_EQ(calls[0].text, "SetSonarDataPacketsToProcess {1:0,3:1}");
    EXPECT_TRUE(calls[0].onGui);
    // A call to the wrong sub-facade could still be under way; the flush lets it land before its
    // absence is checked.
    Flush();
    EXPECT_TRUE(later.bathy->log.Calls().empty());
}

TEST_F(WebServiceTest, RecordingStartsStopsAndRefusals)
{
    LogCapture log("WebService");
    FakeVeduru& v = AddVeduru(1);
    {
        std::lock_guard<std::mutex> lock(v.bathy->mutex);
        // The three starts below take these in turn: accepted, refused, accepted.
        v.bathy->starts = {true, false, true};
    }
    Rotator::State scanning;
    // The rotator must be scanning for the StopAction counts below to mean anything; an idle one
    // would not be stopped.
    scanning.is_scanning = true;
    scanning.connected = true;
    rotator.SetState(scanning);
    Start();
    HubClient client;
    Connect(client, "s", kStatusPort);
    Connect(client, "c", kControlPort);

    // Bin size 0: recording without gridding. No profile in the settings folder: logged, started.
    client.Send("c", R"({"method": "start_recording", "bin_size": 0})");
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("SetRecording 1") == 1; }));
    EXPECT_TRUE(log.Has("Not able to load SVP: " + SvpPath().toStdString()));
    EXPECT_TRUE(log.Has("The SVP file doesn't exist: " + SvpPath().toStdString()));

    // The second start within a second is refused: scan stopped, a forced status, a warning.
    client.Send("c", R"({"method": "start_recording", "bin_size": 0})");
    // Connect has already read the three greeting messages, so this is the status sent because of
    // the refusal.
    const QJsonObject forced = client.Receive("s");
    EXPECT_EQ(Title(forced), "system_status");
    EXPECT_TRUE(log.Has("Recording request dropped"));
    // The requester is answered with the error.
    const QJsonObject refused = client.Receive("c");
    EXPECT_EQ(ErrorCode(refused), -32100);
    EXPECT_TRUE(QJsonDocument(refused).toJson().contains("Recording not started")) << QJsonDocument(refused).toJson().toStdString();
    std::vector<std::string> calls = rotator.Calls();
    // This one stop belongs to the refused start.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StopAction"), 1);

    // A profile in the settings folder travels with the recording and the grid parameters.
    {
        // The inner scope closes the file, so the profile is fully written before the request that
        // reads it is sent.
        std::ofstream svp(SvpPath().toStdString());
        svp << "header 1\nheader 2\nheader 3\n0 1500\n5 1495\n10 1490\n20 1485\n50 1480\n";
    }
    client.Send("c", R"({"method": "start_recording", "bin_size": 0.5})");
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("StartGridGeneration") == 1; }));
    // The refused start is in the list too, since the double logs before it answers. Grid
    // generation appears once: the first two requests had bin size 0 and the third has 0.5.
    EXPECT_EQ(v.bathy->log.Texts(), (std::vector<std::string>{"SetRecording 1", "SetRecording 1", "SetRecording 1",
                                                              "StartGridGeneration 0.5"}));
    for (const Call& c : v.bathy->log.Calls()) EXPECT_TRUE(c.onGui) << c.text;
    ASSERT_TRUE(v.bathy->lastInfo && v.bathy->lastInfo->soundVelocityProfile);
    EXPECT_EQ(v.bathy->lastInfo->soundVelocityProfile->text.substr(0, 8), "header 1");
    ASSERT_TRUE(v.bathy->lastParams);
    EXPECT_TRUE(v.bathy->lastParams->georeferencing.rayTracer);
    EXPECT_TRUE(v.bathy->lastParams->georeferencing.useRotator);
    // The grid takes the session's name, which ties it to the recording it was made from.
    EXPECT_EQ(v.bathy->lastParams->name, v.bathy->lastInfo->sessionName);
    EXPECT_TRUE(v.bathy->lastParams->error_function) << "the control service's error reply";

    client.Send("c", R"({"method": "stop_recording"})");
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("SetRecording 0") == 1; }));
    calls = rotator.Calls();
    // One stop from the refused start and one from this request.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "StopAction"), 2);
}

// The next message of a client is the answer to a request of an unknown method: nothing came before.
bool NothingCameTo(HubClient& client, const QString& name)
{
    // Messages reach a client in order, so anything sent earlier would be read here in place of
    // -32601, the JSON-RPC code for an unknown method. The check uses up its own answer and can be
    // repeated.
    client.Send(name, R"({"method": "none"})");
    return ErrorCode(client.Receive(name)) == -32601;
}

// A recording that fails is answered to the client that asked for it, once, with the failure's
// text; another client hears nothing, and after a stop a failure answers no one.
TEST_F(WebServiceTest, ARecordingFailureIsAnsweredToTheClientThatAskedForIt)
{
    FakeVeduru& v = AddVeduru(1);
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    Connect(client, "d", kControlPort);
    const QString request = R"({"method": "start_recording", "bin_size": 0})";
    const QString text = "The recording could not start in /area/session: Read-only file system";

    client.Send("c", request);
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("SetRecording 1") == 1; }));
    // Lets the start finish on both threads, so the service knows whom to answer before the
    // failure is posted.
    Flush();
    zelk_gui_facade::PostRecordingFailure(text);
    const QJsonObject answer = client.Receive("c");
    EXPECT_EQ(ErrorCode(answer), ZELKControlService::kRecordingFailedCode);
    EXPECT_EQ(ErrorMessage(answer), text);
    // The answer carries the original request back under "source", so a client can tell which of
    // its requests failed.
    EXPECT_EQ(answer.value("error").toObject().value("source").toObject(),
              QJsonDocument::fromJson(request.toUtf8()).object());
    // The first failure used up the stored request, so the same text again must find no one to
    // answer.
    zelk_gui_facade::PostRecordingFailure(text);  // no request left: told once
    Flush();
    EXPECT_TRUE(NothingCameTo(client, "c"));
    EXPECT_TRUE(NothingCameTo(client, "d"));

    // Start and stop go out on one connection and are handled in that order. Waiting for the stop
    // to reach the double makes sure that the request has been given up before the failure comes.
    client.Send("c", request);
    client.Send("c", R"({"method": "stop_recording"})");
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("SetRecording 0") == 1; }));
    Flush();
    zelk_gui_facade::PostRecordingFailure(text);
    Flush();
    EXPECT_TRUE(NothingCameTo(client, "c"));
}

// A start while a recording runs is refused to its client alone, and the running recording's
// failure answers only the client that started it.
TEST_F(WebServiceTest, AStartWhileRecordingIsRefusedToItsClientAloneAndTheRunningOneKeepsItsAnswer)
{
    LogCapture log("WebService");
    FakeVeduru& v = AddVeduru(1);
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    Connect(client, "d", kControlPort);
    const QString request = R"({"method": "start_recording", "bin_size": 0})";

    client.Send("c", request);
    ASSERT_TRUE(WaitFor([&] { return v.bathy->log.Count("SetRecording 1") == 1; }));
    // The double does not follow its own starts, so the test puts it into the recording state by
    // hand.
    v.bathy->state.recording = true;
    // The session name in the refusal comes from this path: for /area/session_a/0/sonarFile.zqm it
    // is session_a, the folder two levels above the file.
    v.bathy->state.recordingFile = "/area/session_a/0/sonarFile.zqm";

    client.Send("d", request);
    const QJsonObject refused = client.Receive("d");
    // Any negative code will do here; the text is what tells the client which recording is in the
    // way.
    EXPECT_LT(ErrorCode(refused), 0);
    EXPECT_TRUE(ErrorMessage(refused).contains("Already recording session_a: stop it first")) << ErrorMessage(refused).toStdString();
    EXPECT_TRUE(log.Has("Recording request dropped"));
    // The double would have logged a second start even if it refused it, so the count shows that
    // the request was turned down before it got there.
    EXPECT_EQ(v.bathy->log.Count("SetRecording 1"), 1u) << "the running recording is left as it is";
    EXPECT_TRUE(NothingCameTo(client, "c"));

    const QString text = "The 7k file could not be written: /area/session_a/a.s7k (No space left on device)";
    zelk_gui_facade::PostRecordingFailure(text);
    // The refused request of "d" must not have replaced "c" as the one to answer.
    const QJsonObject answer = client.Receive("c");
    EXPECT_EQ(ErrorCode(answer), ZELKControlService::kRecordingFailedCode);
    EXPECT_EQ(ErrorMessage(answer), text);
    Flush();
    EXPECT_TRUE(NothingCameTo(client, "d"));
}

TEST_F(WebServiceTest, WithoutSubFacadeStopStillStopsTheScanAndScanningKeepsItsSector)
{
    Rotator::State scanning;
    scanning.is_scanning = true;
    scanning.connected = true;
    rotator.SetState(scanning);
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    client.Send("c", R"({"method": "stop_recording"})");
    ASSERT_TRUE(WaitFor([&] { return !rotator.Calls().empty(); }));
    // Exactly one call: with no sub-facade to stop, the request still gets as far as the rotator.
    EXPECT_EQ(rotator.Calls(), std::vector<std::string>{"StopAction"});

    // The scan of a recording request: the transmitter's opening angle replaces the sector only
    // while the transmitter scans.
    struct Case {
        bool veduru;
        bool vexaActive;
        // The third number is the sector. It stays 20 without a transmitter or with an idle one,
        // and becomes the opening angle 45 when the transmitter scans.
        const char* scan;
    } cases[] = {{false, false, "Scan sweep -30 30 20 1"}, {true, false, "Scan sweep -30 30 20 1"},
                 {true, true, "Scan sweep -30 30 45 1"}};
    rotator.SetState(Rotator::State());  // a finished sweep's stop request stops nothing
    int id = 10;
    for (const Case& c : cases) {
        if (c.veduru) {
            // Ids count down from 10 to 9, and the lowest id is used first, so the double just
            // added is the one the request consults.
            FakeVeduru& v = AddVeduru(id--);  // the newest is the first
            v.tx->State().vexaActive = c.vexaActive;
            v.tx->State().vexaOpeningAngle = 45.0;
        }
        // Calls from the previous round are dropped, so the first call seen below belongs to this
        // request.
        rotator.ClearCalls();
        client.Send("c", R"({"method": "start_recording", "bin_size": 0,
                             "rotator_message": {"start_angle": -30, "stop_angle": 30}})");
        // The sweep's reply (the request) comes once the scan has started.
        EXPECT_FALSE(client.Receive("c").isEmpty());
        std::vector<std::string> calls = rotator.Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.front(), c.scan);
    }
}

TEST_F(WebServiceTest, RotatorMotionGateSwitchesEverySubFacadeUnlessEmulating)
{
    for (bool emulator : {false, true}) {
        // Written before Start, so the new service finds the mode already in place.
        OpenGuiSettings()->setValue(QStringLiteral("enable_emulator_mode"), emulator);
        // The doubles of the previous round go and the same ids are used again. In the first round
        // there is nothing to remove.
        veduru.clear();
        entries.Remove(1);
        entries.Remove(2);
        FakeVeduru& a = AddVeduru(1);
        FakeVeduru& b = AddVeduru(2);
        Start();
        // Three states in a row: panning, tilting without panning, and at rest. Either motion
        // switches the four packet types off, and rest switches them on, which gives the three
        // expected calls. The second "off" is sent although nothing changed.
        Rotator::State moving;
        moving.pan_moving = true;
        rotator.SetState(moving);
        Rotator::State tilting;
        tilting.tilt_moving = true;
        rotator.SetState(tilting);
        rotator.SetState(Rotator::State());
        // A call crosses from the rotator's thread to the GUI thread, possibly by way of the
        // service's; flushing twice covers calls posted during the first flush.
        Flush();
        Flush();
        const std::vector<std::string> expected =
            emulator ? std::vector<std::string>{}
                     : std::vector<std::string>{"SetSonarDataPacketsToProcess {0:0,1:0,2:0,3:0}",
                                                "SetSonarDataPacketsToProcess {0:0,1:0,2:0,3:0}",
                                                "SetSonarDataPacketsToProcess {0:1,1:1,2:1,3:1}"};
        for (FakeVeduru* v : {&a, &b}) {
            EXPECT_EQ(v->bathy->log.Texts(), expected) << "emulator " << emulator;
            for (const Call& c : v->bathy->log.Calls()) EXPECT_TRUE(c.onGui);
        }
        // Reset here and not left to Start: assigning a new service would build it while the old
        // one still held the fixed ports.
        service.reset();
        proxy.reset();
    }
}

TEST_F(WebServiceTest, DestructionLeavesNoRotatorCallbackAndNoThread)
{
    Start();
    EXPECT_EQ(rotator.CallbackCount(), 2u) << "status and motion gate";
    // Linux keeps 15 characters of a thread name, so this is the name as /proc shows it.
    ASSERT_TRUE(WaitFor([] { return ThreadNames().contains("WebServiceThrea"); }));
    service.reset();
    EXPECT_EQ(rotator.CallbackCount(), 0u);
    // The system may list an ended thread for a moment longer, so the test waits for the name to
    // vanish.
    EXPECT_TRUE(WaitFor([] { return !ThreadNames().contains("WebServiceThrea"); }));
    // A callback left behind would run here against the destroyed service.
    rotator.SetState(Rotator::State());  // reaches nothing
}

TEST_F(WebServiceTest, ProxyLendsTheTargetsBranchesAndRegistersTheRotatorNodeWeakly)
{
    // The base provider lends nothing, so the null results show that the proxy passes on what its
    // target says.
    BranchProviderBase none;
    BranchProviderProxy empty(&none, &rotator);
    EXPECT_EQ(empty.GetBoatPositionBranch(), nullptr);
    EXPECT_EQ(empty.GetGridGeneratorBranch(GridGeneratorParams()), nullptr);
    EXPECT_EQ(empty.GetNadirDepthBranch(), nullptr);
    EXPECT_EQ(none.CreateRotatorDataProvider(), nullptr);

    // The exception to that rule: the proxy makes this node itself and registers it with the
    // rotator, although its target would give null.
    std::unique_ptr<RotatorDataProvider> node = empty.CreateRotatorDataProvider();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(rotator.ListenerCount(), 1u);
    PositionSink sink;
    node->AddOutput(&sink);
    // The node gets its time source before the first telegram is delivered.
    node->SetTimeSyncer(std::make_shared<TimeSyncer>());
    TelegramStruct angle;
    angle.SetData(1234);
    EXPECT_EQ(rotator.Deliver(angle), 1);
    EXPECT_EQ(sink.positions, 1);
    // The registration stays in the rotator's list but has expired, so the delivery below reaches
    // no one.
    node.reset();
    EXPECT_EQ(rotator.Deliver(angle), 0) << "an expired node gets no records";

    Start();
    // With a running web service as the target, the same proxy now lends real branches.
    EXPECT_NE(proxy->GetBoatPositionBranch(), nullptr);
    EXPECT_NE(proxy->GetNadirDepthBranch(), nullptr);
    EXPECT_EQ(service->CreateRotatorDataProvider(), nullptr) << "the web service keeps the base's";
}

TEST_F(WebServiceTest, DatabaseDownGivesOneNoticeAndTheGridLineErrorReply)
{
    LogCapture log("WebService");
    // Has to come before Start, so that the service meets the unreachable server from the
    // beginning.
    UseDatabase(false);
    FakeVeduru& v = AddVeduru(1);
    MachineThread machine;
    std::atomic<int> asked{0};
    v.bathy->onGrid = [&](GridGeneratorParams params) {
        // The data machine asks for the branch on its own thread.
        machine.Post([&, params] {
            EXPECT_EQ(proxy->GetGridGeneratorBranch(params), nullptr);
            ++asked;
        });
    };
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    client.Send("c", R"({"method": "start_recording", "bin_size": 1.0})");
    const QJsonObject reply = client.Receive("c");
    EXPECT_EQ(ErrorCode(reply), -32101);
    EXPECT_EQ(ErrorMessage(reply), "Failed creating new DB grid line");
    ASSERT_TRUE(WaitFor([&] { return asked == 1; }));
    ASSERT_TRUE(WaitFor([&] { return notices.Count("Grid Line Creation Failed") == 1; }));
    // A second notice, if one were posted, would arrive during this flush and break the count of
    // one below.
    Flush();
    const auto shown = notices.Notices();
    ASSERT_EQ(shown.size(), 1u) << shown.back().title << ": " << shown.back().text;
    EXPECT_EQ(shown[0].text, "ZELK GUI isn't connected to the database");
    EXPECT_TRUE(shown[0].onGui);
    EXPECT_EQ(v.bathy->log.Count("SetRecording 1"), 1u) << "the recording runs without gridding";
    // In log4cpp a smaller number is more severe, so greater than ERROR means that nothing was
    // logged at error level or worse.
    for (const auto& line : log.Lines()) EXPECT_GT(line.priority, int(log4cpp::Priority::ERROR)) << line.message;

    // A design template cannot create its line: the client hears of it at once, nothing is written.
    const QString request = QString(R"({"method": "design_template", "filename": "%1", "database_name": "%2",
                                        "bin_sizes": [1.0]})")
                                .arg(QStringLiteral(ZELK_HUB_TEST_DIR "/small_template.txt"), QString::fromStdString(kDb));
    client.Send("c", request);
    const QJsonObject dt = client.Receive("c");
    // The same text as for the recording, but under the code for design templates, so a client can
    // tell the two apart.
    EXPECT_EQ(ErrorCode(dt), -32605);
    EXPECT_EQ(ErrorMessage(dt), "Failed creating new DB grid line");
}

// A database of this program's own: the writer's tests reset "pardo" and "other" in parallel.
bool HubDatabase()
{
    // A function-local static, so the database is built once per run and later tests reuse the
    // result. ResetStub empties it between tests.
    static const bool made = [] {
        // Sent through the "postgres" database, because PostgreSQL will not drop the one a session
        // is connected to.
        Psql("postgres", "DROP DATABASE IF EXISTS " + kDb);
        Psql("postgres", "CREATE DATABASE " + kDb);
        std::ifstream schema(StubSchemaPath());
        std::stringstream text;
        text << schema.rdbuf();
        Psql(kDb, text.str());
        // Reading "0" shows that the schema was loaded: the table exists and is empty.
        return Psql(kDb, "SELECT count(*) FROM stub_grid_lines") == "0";
    }();
    return made;
}

class DatabaseTest : public WebServiceTest {
protected:
    void SetUp() override
    {
        WebServiceTest::SetUp();
        // A skip inside the base's SetUp returns from that function only, so it has to be asked
        // for here before going on.
        if (IsSkipped()) return;
        const std::string why = PgUnavailable();
        if (!why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(HubDatabase()) << "database hub with the stub schema";
        ResetStub(kDb);
    }
    static QString Template() { return QStringLiteral(ZELK_HUB_TEST_DIR "/small_template.txt"); }
    static QString DesignTemplate(const QString& file, const QString& sizes)
    {
        // The sizes go in as ready JSON, such as [1.0, 0.5], so a test can also pass an empty
        // list.
        return QString(R"({"method": "design_template", "filename": "%1", "database_name": "%2", "bin_sizes": %3})")
            .arg(file, QString::fromStdString(kDb), sizes);
    }
};

TEST_F(DatabaseTest, BadDatumRefusesTheBranchAndTheProviderWiresTheWriter)
{
    LogCapture log("WebService");
    FakeVeduru& v = AddVeduru(1);
    // Written on the machine thread and read by the test. The atomic counter is raised after the
    // assignment, so the test may look at the branch once it has seen the count.
    std::unique_ptr<GridGeneratorBranch> branch;
    MachineThread machine;
    std::atomic<int> asked{0};
    v.bathy->onGrid = [&](GridGeneratorParams params) {
        machine.Post([&, params] {
            branch = proxy->GetGridGeneratorBranch(params);
            ++asked;
        });
    };
    Start();
    HubClient client;
    Connect(client, "c", kControlPort);
    // The database is reachable this time, so the datum alone causes the refusal, with a code of
    // its own.
    client.Send("c", QString(R"({"method": "start_recording", "bin_size": 1.0, "database_name": "%1", "datum": "bogus"})")
                         .arg(QString::fromStdString(kDb)));
    const QJsonObject reply = client.Receive("c");
    EXPECT_EQ(ErrorCode(reply), -32102);
    ASSERT_TRUE(WaitFor([&] { return asked == 1; }));
    EXPECT_EQ(branch, nullptr);
    ASSERT_TRUE(WaitFor([&] { return notices.Count("Unable to start grid generation") == 1; }));
    // Looks at each notice shown, so an extra one about the database would fail the test.
    for (const auto& n : notices.Notices())
        EXPECT_EQ(n.title + ": " + n.text, "Unable to start grid generation: Grid generation for data type not supported");
    EXPECT_TRUE(log.Has("Georefrencer type not implemented: datum: "));

    // A good request: the branch's chunks reach the database under the line it created.
    client.Send("c", QString(R"({"method": "start_recording", "bin_size": 1.0, "database_name": "%1", "datum": "heave"})")
                         .arg(QString::fromStdString(kDb)));
    // The counter goes on from the refused request, so 2 stands for the good one.
    ASSERT_TRUE(WaitFor([&] { return asked == 2; }));
    ASSERT_NE(branch, nullptr);
    // Ids grow, so the highest belongs to the line that the good request has just created.
    const std::string line = Psql(kDb, "SELECT max(id) FROM stub_grid_lines");
    EXPECT_EQ(branch->GetGridGeneratorNode()->GetSkippedPoints(), 0);
    auto ping = std::make_shared<BathyPoints>();
    ping->header.ping_time = 1700000000.0;
    for (int i = 0; i < 3; ++i) {
        GridPoint p{};
        p.zone = 32;
        // Three points one metre apart to the north with bins of 1.0 m, which end up as the three
        // staging rows counted below.
        p.northing = 6640000.0 + i;
        p.easting = 590000.0;
        p.z = -12.0;
        p.value = 3.0;
        ping->georef_points.push_back(p);
    }
    // The branch was made on the machine thread and is used and destroyed there too. Run blocks,
    // so the test does not touch it at the same time.
    machine.Run([&] {
        branch->GetGridGeneratorNode()->ProcessPacket(std::make_shared<BathyPointsPacket>(ping));
        branch.reset();  // the last chunk goes out with the branch
    });
    ASSERT_TRUE(WaitFor([&] {
        return Psql(kDb, "SELECT count(*) FROM stub_staging_calls WHERE is_last_chunk") == "1";
    }));
    // Columns come back separated by a bar, so "3|" and the line's id means three rows, with that
    // id as the lowest line id among them.
    EXPECT_EQ(Psql(kDb, "SELECT count(*), min(grid_line_id) FROM grid_data_staging"), "3|" + line);
}

TEST_F(DatabaseTest, DesignTemplateMakesReferenceLinesWithProgress)
{
    Start();
    HubClient client;
    Connect(client, "s", kStatusPort);
    Connect(client, "c", kControlPort);
    client.Send("c", DesignTemplate(Template(), "[1.0, 0.5]"));
    std::vector<int> progress;
    // Stops at 100 and gives up after 50 messages, so a job that never reports its end cannot hang
    // the test.
    for (int i = 0; i < 50 && (progress.empty() || progress.back() != 100); ++i) {
        const QJsonObject m = client.Receive("s");
        ASSERT_EQ(Title(m), "design_template_status") << QJsonDocument(m).toJson().toStdString();
        progress.push_back(m.value("progress").toInt());
    }
    // Five means at least two reports between the opening 1 and 10 and the closing 100.
    ASSERT_GE(progress.size(), 5u);
    EXPECT_EQ(progress[0], 1);
    EXPECT_EQ(progress[1], 10);
    EXPECT_EQ(progress.back(), 100);
    // Covers the reports after the first two and before the last. They must stay between 10 and
    // 99, so 100 is reached at the very end.
    for (size_t i = 2; i + 1 < progress.size(); ++i) {
        EXPECT_GE(progress[i], 10);
        EXPECT_LE(progress[i], 99);
    }
    // One line per bin size, in the order the request gave them.
    EXPECT_EQ(Psql(kDb, "SELECT name, record_type, bin_size FROM stub_grid_lines ORDER BY id"),
              "Design template|DT|1\nDesign template|DT|0.5");
    const std::string ids = Psql(kDb, "SELECT string_agg(id::text, ',' ORDER BY id) FROM stub_grid_lines");
    // One reference call takes both lines together: with ids 1 and 2 the row reads "{1,2}|t", an
    // array and a true flag.
    EXPECT_EQ(Psql(kDb, "SELECT ids, flag FROM stub_reference_calls"), "{" + ids + "}|t");
    EXPECT_EQ(Psql(kDb, "SELECT count(DISTINCT grid_line_id) FROM grid_data_staging"), "2");
}

TEST_F(DatabaseTest, DesignTemplateFailuresReachTheClient)
{
    Start();
    HubClient client;
    Connect(client, "s", kStatusPort);
    Connect(client, "c", kControlPort);

    // A missing file: the file-not-found reply and no progress (the empty request's 100 comes next).
    client.Send("c", DesignTemplate(QDir::temp().filePath("no-such-template.txt"), "[1.0]"));
    EXPECT_EQ(ErrorCode(client.Receive("c")), -32603);
    client.Send("c", DesignTemplate(Template(), "[]"));
    // An empty list of sizes finishes at once with 100. Had the missing file reported progress, a
    // 1 would be read here first.
    const QJsonObject next = client.Receive("s");
    EXPECT_EQ(next.value("progress").toInt(), 100);
    EXPECT_EQ(Psql(kDb, "SELECT count(*) FROM stub_grid_lines"), "0");

    // The second line gets the id the staging table refuses: its first chunk, the job's second,
    // fails.
    Psql(kDb, "SELECT setval('stub_grid_lines_id_seq', 9997)");
    client.Send("c", DesignTemplate(Template(), "[1.0, 0.5]"));
    const QJsonObject failed = client.Receive("c");
    EXPECT_EQ(ErrorCode(failed), -32605);
    const std::string message = ErrorMessage(failed).toStdString();
    // The exact progress is left open; the bin size 0.500000 in the next check shows that the
    // second line is the one that failed.
    EXPECT_EQ(message.rfind("Failed writing grid line to database at progress ", 0), 0u) << message;
    EXPECT_NE(message.find("% (bin size = 0.500000)\n\nDetails:\n"), std::string::npos) << message;
    // The reference call comes after the lines are written, so a job that fails on the way must
    // not make it.
    EXPECT_EQ(Psql(kDb, "SELECT count(*) FROM stub_reference_calls"), "0");
}

TEST_F(DatabaseTest, DestructionWhileRotatorCallbacksAndAJobRun)
{
    FakeVeduru& v = AddVeduru(1);
    Start();
    HubClient client;
    Connect(client, "s", kStatusPort);
    Connect(client, "c", kControlPort);
    // 0.1 m bins over the template: several chunks, so the job is still running below.
    client.Send("c", DesignTemplate(Template(), "[0.1]"));
    // The first report, 1, shows that the job has begun before the service is taken down.
    ASSERT_EQ(client.Receive("s").value("progress").toInt(), 1);
    std::atomic<bool> stop{false};
    // Turns pan_moving on and off without a pause, so destruction meets state callbacks in
    // progress. SetState blocks this thread until they have run.
    std::thread mover([&] {
        Rotator::State s;
        while (!stop) {
            s.pan_moving = !s.pan_moving;
            rotator.SetState(s);
        }
    });
    // Polling also runs the GUI thread's events, so the gate's calls reach the double and show
    // that the callbacks are in full flow.
    WaitFor([&] { return v.bathy->log.Count("SetSonarDataPacketsToProcess") > 2; });
    // The mover still runs here and is stopped afterwards. Stopping it first would take away the
    // overlap this test is about.
    service.reset();
    stop = true;
    mover.join();
    EXPECT_EQ(rotator.CallbackCount(), 0u);
    // Calls posted before the destruction may still arrive. They are let through first, so the
    // count taken next is final.
    Flush();
    const size_t calls = v.bathy->log.Calls().size();
    rotator.SetState(Rotator::State());
    Flush();
    EXPECT_EQ(v.bathy->log.Calls().size(), calls) << "nothing reaches the sub-facade afterwards";
}

// A socat pseudo-terminal pair: the reader opens one end, the test writes to the other.
class Pty {
public:
    // A constructor cannot use the fatal assertions of GoogleTest, so a failure is left in ok and
    // the tests check it first.
    Pty()
    {
        a = dir.filePath("ttyA");
        b = dir.filePath("ttyB");
        socat.setProcessChannelMode(QProcess::MergedChannels);
        // The link options give both terminals known names in the temporary folder. The doubled -d
        // makes socat report its progress, which the loop below waits for.
        socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
        if (!socat.waitForStarted(5000)) return;
        QByteArray said;
        while (!said.contains("starting data transfer loop") && socat.waitForReadyRead(10000)) said += socat.readAll();
        ok = QFileInfo::exists(a) && QFileInfo::exists(b);
        // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
        if (ok) fd = ::open(b.toLocal8Bit().constData(), O_WRONLY | O_NOCTTY);
        ok = ok && fd >= 0;
    }
    ~Pty()
    {
        if (fd >= 0) ::close(fd);
        socat.terminate();
        socat.waitForFinished(5000);
    }
    // A short write fails the test, since a sentence cut by accident would look like a fault of
    // the reader.
    void Write(const std::string& bytes) { ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

    QTemporaryDir dir;
    QString a, b;
    QProcess socat;
    bool ok = false;
    int fd = -1;
};

const std::string kGga1 = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kGga2 = "$GPGGA,123520,5930.000,S,01015.000,W,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kGsv = "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75\r\n";

TEST_F(WebServiceTest, BucketPositionsFromTheSerialPort)
{
    Pty pty;
    ASSERT_TRUE(pty.ok) << "socat pseudo-terminal pair";
    // The port is configured before Start, so the service opens the terminal while it is being set
    // up.
    SettingsPtr factory = OpenFactorySettings();
    factory->setValue("Bucket/enabled", true);
    factory->setValue("Bucket/port", pty.a);
    factory->setValue("Bucket/baudRate", 9600);
    factory.reset();
    Start();
    HubClient client;
    Connect(client, "s", kStatusPort);

    // Stray bytes, a GGA and a GSV in one write: one message.
    pty.Write("garbage$XX" + kGga1 + kGsv);
    QJsonObject m = client.Receive("s");
    ASSERT_EQ(Title(m), "bucket_position");
    // NMEA writes degrees and minutes together: 4807.038 is 48 degrees and 7.038 minutes, so 48 +
    // 7.038 / 60 = 48.1173. In the same way 01131.000 gives 11 + 31 / 60.
    EXPECT_NEAR(m.value("lat").toDouble(), 48.1173, 1e-9);
    EXPECT_NEAR(m.value("lon").toDouble(), 11.516666666666667, 1e-9);
    // A GGA split over two writes: one message, after the second (nothing came between).
    pty.Write(kGga2.substr(0, 20));
    QCoreApplication::processEvents();
    pty.Write(kGga2.substr(20));
    m = client.Receive("s");
    ASSERT_EQ(Title(m), "bucket_position");
    // South and west turn the sign: 5930.000,S is -(59 + 30 / 60) = -59.5, and 01015.000,W is -(10
    // + 15 / 60) = -10.25.
    EXPECT_NEAR(m.value("lat").toDouble(), -59.5, 1e-9);
    EXPECT_NEAR(m.value("lon").toDouble(), -10.25, 1e-9);
}

TEST_F(WebServiceTest, MissingBucketPortBecomesANoticeOnTheGuiThread)
{
    LogCapture log("WebService");
    const QString port = QDir::temp().filePath("no-such-tty");
    SettingsPtr factory = OpenFactorySettings();
    factory->setValue("Bucket/enabled", true);
    factory->setValue("Bucket/port", port);
    factory.reset();
    // Shortens the wait before the notice. It must be set before Start, which passes the timing to
    // the service.
    timing.noticeDelayMs = 20;
    Start();
    ASSERT_TRUE(WaitFor([&] { return notices.Count("Bucket position (red dot) serial port") == 1; }));
    const auto shown = notices.Notices();
    const std::string text = "Bucket position: Could not open the " + port.toStdString() + " serial port!";
    EXPECT_EQ(shown[0].text, text);
    EXPECT_TRUE(shown[0].onGui);
    // The same text goes to the log, so the failure can be found there after the notice is closed.
    EXPECT_TRUE(log.Has(text));

    // The services run without the reader.
    HubClient client;
    Connect(client, "s", kStatusPort);
}

TEST(BucketPositionReader, CutsGgaSentencesAcrossReads)
{
    Pty pty;
    ASSERT_TRUE(pty.ok) << "socat pseudo-terminal pair";
    BucketPositionReader reader(pty.a, 115200);
    std::vector<std::string> got;
    // Set before the first write, so no sentence can pass unseen. The reader is used directly
    // here, without a service around it.
    reader.GetSplitter().callback = [&](const NmeaGGA& g) { got.push_back(g.GetSentence()); };
    pty.Write("xx" + kGga1 + kGsv);
    ASSERT_TRUE(WaitFor([&] { return got.size() == 1; }));
    // The sentence comes back with its checksum and line end, and without the "xx" written in
    // front of it.
    EXPECT_EQ(got[0], kGga1);
    pty.Write(kGga2.substr(0, 30));
    // Waits until the first part lies in the buffer. Without this the two writes could arrive in
    // one read, and joining them would not be tested.
    ASSERT_TRUE(WaitFor([&] { return !reader.GetSplitter().buffer.empty(); })) << "the first part is read alone";
    EXPECT_EQ(got.size(), 1u);
    pty.Write(kGga2.substr(30));
    ASSERT_TRUE(WaitFor([&] { return got.size() == 2; }));
    EXPECT_EQ(got[1], kGga2);

    try {
        // The constructor throws when the port cannot be opened, so no reader without a port comes
        // into being.
        BucketPositionReader missing("/dev/no-such-bucket-port", 9600);
        ADD_FAILURE() << "opened a missing port";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Bucket position: Could not open the /dev/no-such-bucket-port serial port!");
    }
}

TEST(SvpFile, ReadsTheWholeFileAndNamesAMissingOne)
{
    const std::string path = ::testing::TempDir() + "whole.svp";
    {
        std::ofstream f(path, std::ios::binary);
        // The length is given because the text holds a zero byte, at which a plain string literal
        // would end. Binary mode keeps the line end as it is.
        f << std::string("a\0b\r\n", 5);
    }
    const SvpFile svp(path);
    EXPECT_EQ(svp.kind, 1);
    // All five bytes count, including the zero and both characters of the line end.
    EXPECT_EQ(svp.size, 5u);
    EXPECT_EQ(svp.bytes, std::string("a\0b\r\n", 5));
    try {
        SvpFile missing(path + ".none");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "The SVP file doesn't exist: " + path + ".none");
    }
    // The names must match exactly, upper and lower case included. "Bathy" is not "bathy" and
    // falls through to 3, the same number as watercolumn.
    struct Case {
        const char* name;
        int type;
    } cases[] = {{"bathy", 0}, {"sidescan", 1}, {"snippet", 2}, {"watercolumn", 3}, {"Bathy", 3}, {"", 3}};
    for (const Case& c : cases) EXPECT_EQ(PacketTypeFromName(c.name), c.type) << c.name;
}

}  // namespace
