// Recording on the live machine while kestro streams: the session read back by zqm_tool, by
// RecordedSession and by the independent python reader, the 7k file beside it, tags, and a
// write failure that ends the recording visibly.

#include "CommandFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "RecordedSession/TagInfo.h"
#include "machines/RecordedDataMachine.h"
#include "machines/RecordedImageProducer.h"
#include "machines/S7kExporter.h"
#include "machines/SonarBuilder.h"
#include "model/BathyPoints.h"
#include "model/NodePackets.h"
#include "model/SonarScan.h"
#include "Export/S7kExportNode.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/ZelkFileThread.h"
#include "RecordedSession/ZelkFileThreadManager.h"
#include "services/SettingsStore.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

// Searches below the folder as well, since a session keeps its files in subfolders. A folder that
// does not exist gives an empty list.
QStringList S7kFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {"*.s7k"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

// Error output is merged in, so a failed assertion can show a script's traceback. Some callers
// parse the same text as JSON, so their scripts must print nothing else, not even a warning.
QString RunProgram(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

QString Tool(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

// The source folder is compiled in, which makes the scripts reachable from whatever working
// directory the test runs in.
QString SourceFile(const char* relative) { return QStringLiteral(ZELK_SOURCE_DIR "/") + relative; }

// Ping numbers and reception times of what playback releases, in order.
class ReleasedPings : public ProcessPacketNodeBase {
public:
    // The lock lets playback deliver packets while the test thread polls the lists. Packets of
    // other kinds are passed over.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (auto bathy = std::dynamic_pointer_cast<BathyPointsPacket>(packet))
            m_bathy.push_back(bathy->GetData()->GetPingNumber());
        else if (auto scan = std::dynamic_pointer_cast<SonarScanPacket>(packet))
            m_scans.push_back({scan->GetData()->GetPingNumber(), scan->GetData()->GetTimeStamp()});
    }
    // Returns a copy, so the caller can look through it while more pings come in.
    std::vector<int> Bathy() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bathy;
    }
    std::vector<std::pair<int, double>> Scans() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_scans;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_bathy;
    std::vector<std::pair<int, double>> m_scans;
};

// Adds playing, recording and stopping to the connected head. The tests call Play, Record and Stop
// in that order; Record expects the first start of the test, because it waits for the count to be
// exactly one.
class RecordingOnKestro : public ConnectedKestro {
protected:
    void Play() {
        Connect();
        // The counters are changed through context, in the test's thread, and are therefore plain
        // integers. They are connected before anything is recorded, so no start or stop is missed.
        QObject::connect(machine.get(), &SonarDataMachine::RecordingStarted, &context,
                         [this](std::shared_ptr<RecordedSession>, QString) { ++started; });
        QObject::connect(machine.get(), &SonarDataMachine::RecordingStopped, &context,
                         [this](std::shared_ptr<RecordedSession>, QString) { ++stopped; });
        Sends([](SonarDataMachine* m) {
            m->SetS7kRealTimeExport(true);  // the head's settings persist between the tests
            m->StartPlaying();
        });
        ASSERT_TRUE(State()->IsPlaying());
    }
    // Only the path is formed here. The folder is made by the recording itself, which lets a test
    // use its absence as proof that nothing was started.
    QString Session() const { return area.filePath("session_one"); }
    QString ZqmFile() const { return Session() + "/0/sonarFile.zqm"; }
    // Starts recording and waits until the recording holds `pings` pings.
    void Record(unsigned pings) {
        machine->StartRecording(RecordingInfo(fs::path(Session().toStdString())));
        ASSERT_TRUE(WaitUntil([&] { return started == 1; })) << errors.join(" | ").toStdString();
        // A ping number above zero shows that the recording has received its first ping.
        ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));
        const unsigned first = machine->GetCurrentPingTime().second;
        // The target is relative, since the head has been pinging since Play. If the first number
        // seen is 7 and ten pings are wanted, the wait ends at 17.
        ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second >= first + pings; }, 20000));
    }
    ImageRecorder* Recorder() const {
        auto* live = dynamic_cast<SonarBuilder*>(machine->GetSonarBuilder());
        return live ? live->GetImageRecorder() : nullptr;
    }
    // Stops the recording and waits until its writer has closed the file.
    void Stop() {
        machine->StopRecording();
        Flush();
        // At least one, not exactly one, because a recording broken off by a lost head may have
        // been counted already.
        ASSERT_TRUE(WaitUntil([&] { return stopped >= 1; }));
        ZelkFileThread* writer = Recorder()->GetManager()->GetCurrentWriter();
        // The writer's file name becomes empty when the file is closed. The stop signal alone does
        // not show this, and a reader started too early could find an unfinished file.
        ASSERT_TRUE(WaitUntil([&] { return writer->GetFileName().isEmpty(); }, 20000));
    }

    QTemporaryDir area;
    int started = 0;
    int stopped = 0;
};

TEST_F(RecordingOnKestro, StartingBeforePlayingDoesNothing) {
    Connect();
    // Makes the starting point certain, whether or not the connection has left the head playing.
    Sends([](SonarDataMachine* m) { m->StopPlaying(); });
    QObject::connect(machine.get(), &SonarDataMachine::RecordingStarted, &context,
                     [this](std::shared_ptr<RecordedSession>, QString) { ++started; });
    machine->StartRecording(RecordingInfo(fs::path(Session().toStdString())));
    // The checks below are for something that must not happen, so the start has to be dealt with
    // first.
    Flush();
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(QFileInfo::exists(Session()));
}

TEST_F(RecordingOnKestro, LiveRecordingIsReadBackAndHasItsSevenKFileBeside) {
    Play();
    Record(10);
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    // The tag is tied to the ping of this moment, and the same number is expected when the session
    // is read back.
    tag->SetPingNumber(machine->GetCurrentPingTime().second);
    machine->TagScan(tag);
    Flush();
    std::string liveId;
    double liveStop = 0.0;
    // The identity and the range are noted while the head is still live, for comparison with the
    // setup stored in the file.
    Sends([&](SonarDataMachine* m) {
        const auto setup = m->GetSonarStateManager()->GetSonarSetup();
        liveId = setup->GetSetupData().sonar_id;
        liveStop = setup->GetStopRange();
    });
    // The recorder refuses deletes; the machine answers without throwing. It lists the recording's tags.
    EXPECT_FALSE(machine->DeleteTag(tag));
    ASSERT_EQ(machine->GetAllTags().size(), 1u);
    EXPECT_TRUE((*machine->GetAllTags().begin())->SameIdentifier(*tag));
    EXPECT_GE(machine->GetRecordingTimeRemaining(), 0.0);
    Stop();

    ASSERT_TRUE(QFileInfo::exists(ZqmFile()));
    int code = -1;
    const QString info = RunProgram(Tool("zqm_tool"), {"-i", ZqmFile()}, &code);
    EXPECT_EQ(code, 0) << info.toStdString();
    EXPECT_FALSE(info.trimmed().isEmpty());

    const QString layout = RunProgram("python3", {SourceFile("tests/RecordedSession/zqm_struct_reader.py"), ZqmFile()}, &code);
    EXPECT_EQ(code, 0) << layout.left(2000).toStdString();
    // The script lists what it finds wrong in its output, so the list is checked as well as the
    // exit code.
    EXPECT_TRUE(layout.contains("\"errors\": []")) << layout.left(2000).toStdString();

    RecordedSession session(Session());
    EXPECT_GT(session.GetNumberOfFrames(), 0u);
    ASSERT_TRUE(session.OpenRecording(Session()));
    // The setup is read for the current frame, so a frame is chosen first.
    session.SetCurrentFrame(0);
    ASSERT_TRUE(session.GetSonarSetup());
    // The head's setup is recorded with the session.
    EXPECT_FALSE(liveId.empty());
    EXPECT_EQ(std::string(session.GetSonarSetup()->GetSetupData().sonar_id), liveId);
    EXPECT_NEAR(session.GetSonarSetup()->GetStopRange(), liveStop, 1e-6);
    const TagInfoSet tags = session.GetAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ((*tags.begin())->GetPingNumber(), tag->GetPingNumber());

    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << s7k.join(", ").toStdString();
    // Reads the start of the file by hand: version, offset and sync word from bytes 0 to 7 and the
    // record type from bytes 32 to 35, all little-endian. It shares no code with the exporter, so
    // a mistake there cannot hide itself.
    const QString sync =
        RunProgram("python3", {"-c",
                        "import struct,sys\n"
                        "d=open(sys.argv[1],'rb').read(64)\n"
                        "v,o,s=struct.unpack_from('<HHI',d,0)\n"
                        "t,=struct.unpack_from('<I',d,32)\n"
                        "print('sync=%08X offset=%d first=%d' % (s,o,t))",
                        s7k[0]});
    EXPECT_TRUE(sync.contains("sync=0000FFFF")) << sync.toStdString();
    EXPECT_TRUE(sync.contains("first=7200")) << sync.toStdString();  // readers expect the file header first
}

// What the head streamed and the recorder wrote plays back ping for ping, in the order and with the
// times the independent reader lists.
TEST_F(RecordingOnKestro, LiveRecordingPlaysBackEveryPingTheReaderLists) {
    Play();
    Record(10);
    Stop();
    int code = -1;
    const QString layout =
        RunProgram("python3", {SourceFile("tests/RecordedSession/zqm_struct_reader.py"), ZqmFile()}, &code);
    ASSERT_EQ(code, 0) << layout.left(2000).toStdString();
    const QJsonObject listing = QJsonDocument::fromJson(layout.toUtf8()).object();
    EXPECT_TRUE(listing["errors"].toArray().isEmpty()) << layout.left(2000).toStdString();
    std::vector<int> bathy;
    // The list keeps the order of the file, which playback has to reproduce. The scans are kept by
    // ping number, because only their times are looked up.
    for (const QJsonValue& e : listing["bathy"].toArray()) bathy.push_back(e.toObject()["ping"].toInt());
    std::map<int, double> scanTimes;
    for (const QJsonValue& e : listing["scans"].toArray())
        scanTimes[e.toObject()["ping"].toInt()] = e.toObject()["time"].toDouble();
    // Without a lower bound, an empty listing and an empty playback would agree with each other.
    ASSERT_GE(bathy.size(), 10u);

    ReleasedPings released;  // outlives the player, also when an assertion ends the test early
    RecordedDataMachine player;
    player.GetNumberOfFrames();  // returns once the machine has started
    player.GetProducer()->AddOutput(&released);
    ASSERT_TRUE(player.OpenRecording(Session()));
    EXPECT_EQ(player.GetNumberOfFrames(), bathy.size());
    player.SeekToFramenumber(0);  // as the facade does after opening: the first frame is shown
    // Sixteen times the recorded speed only shortens the wait; every ping is still expected.
    player.SetPlayBackSpeed(16.0);
    player.StartPlayback();
    // Removes repeats only where they are neighbours: 5, 5, 6 becomes 5, 6, but 5, 6, 5 stays as
    // it is. A ping released out of order therefore still fails the comparison below.
    const auto distinct = [&] {
        std::vector<int> pings = released.Bathy();
        pings.erase(std::unique(pings.begin(), pings.end()), pings.end());
        return pings;
    };
    EXPECT_TRUE(WaitUntil([&] { return distinct().size() >= bathy.size(); }, 30000))
        << ::testing::PrintToString(released.Bathy());
    player.StopPlayback();
    player.GetCurrentFramenumber();  // the stop has run
    // Playing releases the shown frame once more before it goes on.
    const std::vector<int> got = distinct();
    ASSERT_GE(got.size(), bathy.size()) << ::testing::PrintToString(released.Bathy());
    // Only as many pings as were recorded are compared; whatever playback released beyond them
    // before the stop does not count.
    EXPECT_EQ(std::vector<int>(got.begin(), got.begin() + bathy.size()), bathy);
    // A recorded scan comes with its recorded time; without water column in the recording the scans
    // are empty pings that follow the bathymetry.
    const auto scans = released.Scans();
    EXPECT_FALSE(scans.empty());
    for (const auto& [ping, time] : scans) {
        // With no scans in the listing there is no time to compare, so it is enough that each
        // empty ping carries a number from the bathymetry.
        if (scanTimes.empty()) {
            EXPECT_NE(std::find(bathy.begin(), bathy.end(), ping), bathy.end()) << ping;
        } else {
            ASSERT_TRUE(scanTimes.count(ping)) << ping;
            EXPECT_DOUBLE_EQ(scanTimes[ping], time) << ping;
        }
    }
    // The node belongs to the test and not to the player, so it is taken out of the graph before
    // that is ended.
    player.GetProducer()->RemoveOutput(&released);
    player.Cleanup();
}

// The head lost mid-recording: after the reconnection the recording goes on in a session of
// its own beside the first, with the same component texts; both sessions read back.
TEST_F(RecordingOnKestro, AHeadLostMidRecordingRecordsOnInANewSessionWithTheSameTexts) {
    // Record is not used here because the recording needs its own component texts, which have to
    // turn up again in the second session.
    Play();
    RecordingInfo info(fs::path(Session().toStdString()));
    info.systemComponentsInfo = std::make_unique<SystemComponentsInfo>();
    info.systemComponentsInfo->Add(unsigned(SystemComponentsType::ZelkGuiInfo), "survey workstation 3");
    machine->StartRecording(info);
    ASSERT_TRUE(WaitUntil([&] { return started == 1; })) << errors.join(" | ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));

    kestro.Stop();
    // The loss must be noticed before the head is started again, or a quick restart could pass
    // without a reconnection.
    ASSERT_TRUE(WaitUntil([&] { return !machine->IsConnected(); }, 20000));
    ASSERT_TRUE(kestro.Start(kKestroPartNumber));
    ASSERT_TRUE(WaitUntil([&] { return connected == 2; }, 30000)) << sent.join(", ").toStdString();
    // The test does not ask for this second start; the machine makes it after the reconnection.
    ASSERT_TRUE(WaitUntil([&] { return started == 2; }, 20000)) << errors.join(" | ").toStdString();
    // The restarted head numbers its pings anew: wait for a later ping time.
    const double first = machine->GetCurrentPingTime().first;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().first > first; }, 20000));
    Stop();

    QStringList sessions = QDir(area.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The name of the second session is left open. The number of folders and the first name are
    // enough to show that the old session was not written over or continued.
    ASSERT_EQ(sessions.size(), 2) << sessions.join(", ").toStdString();
    EXPECT_TRUE(sessions.contains("session_one"));
    for (const QString& name : sessions) {
        RecordedSession session;
        ASSERT_TRUE(session.OpenRecording(area.filePath(name))) << name.toStdString();
        EXPECT_GT(session.GetNumberOfFrames(), 0u) << name.toStdString();
        SystemComponentsInfo texts;
        session.ReadSystemComponentsInfo(texts);
        // Comparing the whole list also catches a text that was lost or stored twice.
        EXPECT_EQ(texts.Get(unsigned(SystemComponentsType::ZelkGuiInfo)),
                  std::vector<std::string>{"survey workstation 3"})
            << name.toStdString();
    }
}

// The console mode's passive connection: a restarted head comes up silent and gets its pinging
// back, so the recording resumed in a new session gets pings and reads back.
TEST_F(RecordingOnKestro, APassiveHeadRestartedMidRecordingPingsIntoTheNewSession) {
    {
        // The setting is written before Play connects, and the settings object ends with this
        // block, so its value is stored by the time the machine reads it.
        SettingsPtr sonar = OpenSonarSettings(QStringLiteral("62810-1-b_1234"), true);
        sonar->setValue("Gui/use_passive_connection", true);
    }
    Play();
    // Without this check the test could pass on an ordinary connection and show nothing about the
    // passive one.
    ASSERT_TRUE(State()->GetSystemState()->GetUsePassiveConnection());
    machine->StartRecording(RecordingInfo(fs::path(Session().toStdString())));
    ASSERT_TRUE(WaitUntil([&] { return started == 1; })) << errors.join(" | ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));

    kestro.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !machine->IsConnected(); }, 20000));
    // Taken while the head is away, so it is the time of the last ping of the first session. Times
    // are compared and not ping numbers, because a restarted head counts anew and a low number
    // would say nothing.
    const double before = machine->GetCurrentPingTime().first;
    ASSERT_TRUE(kestro.Start(kKestroPartNumber));
    ASSERT_TRUE(WaitUntil([&] { return connected == 2; }, 30000)) << sent.join(", ").toStdString();
    ASSERT_TRUE(WaitUntil([&] { return started == 2; }, 20000)) << errors.join(" | ").toStdString();
    EXPECT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().first > before; }, 20000))
        << "no ping after the reconnection; sent: " << sent.join(", ").toStdString();
    Stop();

    const QStringList sessions = QDir(area.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    ASSERT_EQ(sessions.size(), 2) << sessions.join(", ").toStdString();
    for (const QString& name : sessions) {
        RecordedSession session;
        ASSERT_TRUE(session.OpenRecording(area.filePath(name))) << name.toStdString();
        EXPECT_GT(session.GetNumberOfFrames(), 0u) << name.toStdString();
    }
}

TEST_F(RecordingOnKestro, WithoutRealTimeExportThereIsNoSevenKFile) {
    Play();
    // Has to follow Play, which switches the export on.
    Sends([](SonarDataMachine* m) { m->SetS7kRealTimeExport(false); });
    Record(5);
    // No 7k recording is running here; the call must leave the session's own recording alone,
    // which Stop then ends in the usual way.
    Sends([](SonarDataMachine* m) { m->StopS7kRecording(); });
    Stop();
    EXPECT_TRUE(S7kFiles(Session()).isEmpty());
}

TEST_F(RecordingOnKestro, StopRecordingClosesTheSevenKFileAfterExportWasSwitchedOff) {
    Play();
    Record(5);
    // The file must already exist, otherwise the switch below would have no open file to leave
    // behind.
    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << "real-time export " << State()->GetS7kSettings().real_time_export << "; "
                             << errors.join(" | ").toStdString() << "; "
                             << QDir(Session()).entryList().join(",").toStdString();
    // The setting is changed while the file is open. Stopping must go by the running export and
    // not by the setting, or the file would stay open.
    Sends([](SonarDataMachine* m) { m->SetS7kRealTimeExport(false); });
    Stop();
    auto* live = dynamic_cast<SonarBuilder*>(machine->GetSonarBuilder());
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->GetS7kRealTimeExportNode()->IsEnabled());
    const qint64 size = QFileInfo(s7k[0]).size();
    EXPECT_GT(size, 0);
    QCoreApplication::processEvents();
    Flush();
    // Events are processed and the machine's queue is flushed first, to give a late write its
    // chance to show as a change in size.
    EXPECT_EQ(QFileInfo(s7k[0]).size(), size);  // nothing is written after the stop
}

TEST_F(RecordingOnKestro, AFailedWriteEndsTheRecordingVisibly) {
    Play();
    Record(5);
    // A write past the file size limit raises this signal, whose default action ends the process.
    // When it is ignored, the write fails with an error that the recorder can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Every further write past the first block fails (the recording file is pre-allocated).
    small.rlim_cur = 4096;
    // Only the soft limit is lowered, so the process may raise it again. The limit holds for every
    // regular file the process writes, which is why the result is kept in a variable and asserted
    // only after the old limit is back.
    setrlimit(RLIMIT_FSIZE, &small);
    const bool failed = WaitUntil([&] { return stopped >= 1; }, 20000);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed) << "the recording did not end";
    Flush();
    // The message is waited for separately, as it may reach the test after the stop.
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_TRUE(errors.join(" | ").contains("Recording failed")) << errors.join(" | ").toStdString();
    auto* live = dynamic_cast<SonarBuilder*>(machine->GetSonarBuilder());
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->GetImageRecorder()->IsRecording());
    // Both outputs end together: the failure of the recording file also closes the live 7k export.
    EXPECT_FALSE(live->GetS7kRealTimeExportNode()->IsEnabled());
    // What was written before the failure stays readable.
    RecordedSession session(Session());
    EXPECT_GT(session.GetNumberOfFrames(), 0u);
}

// A 7k file whose write fails midway: the user is told which file and why, once, and the
// recording goes on.
TEST_F(RecordingOnKestro, AFailedSevenKWriteIsAnErrorNamingTheFile) {
    // Only the 7k file is a file of the disk: the recording's own goes to the null device.
    WriteSetting("recording_settings", "disabled_fileformats", QStringList{"zqm"});
    Play();
    QStringList failures;
    QObject::connect(machine.get(), &SonarDataMachine::RecordingFailed, &context,
                     [&failures](QString text) { failures << text; });
    Record(5);
    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << errors.join(" | ").toStdString();
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The limit is the size reached so far. A file of 50000 bytes may not grow to 50001, so its
    // next appended byte fails.
    small.rlim_cur = rlim_t(QFileInfo(s7k[0]).size());  // no byte more
    setrlimit(RLIMIT_FSIZE, &small);
    const bool told = WaitUntil([&] { return !failures.isEmpty(); }, 20000);
    setrlimit(RLIMIT_FSIZE, &old);
    // The setting would last beyond this test, so it is emptied again before the result is
    // asserted.
    WriteSetting("recording_settings", "disabled_fileformats", QStringList{});
    ASSERT_TRUE(told) << errors.join(" | ").toStdString();
    // The reason in brackets is the system's text for the error that a write past the limit
    // returns.
    EXPECT_EQ(failures.front(),
              QStringLiteral("The 7k file could not be written: %1 (File too large)").arg(QFileInfo(s7k[0]).absoluteFilePath()));
    EXPECT_TRUE(errors.contains(failures.front())) << errors.join(" | ").toStdString();
    // Five more pings show that the recording goes on, and give a repeated message time to appear
    // before the failures are counted.
    const unsigned ping = machine->GetCurrentPingTime().second;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second >= ping + 5; }, 20000));
    Flush();
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(Recorder()->IsRecording());
    Stop();
}

// A second start while recording is refused with the running session's name; the running
// recording and its live 7k file go on whole.
TEST_F(RecordingOnKestro, ASecondStartIsRefusedAndTheRunningRecordingGoesOnWhole) {
    Play();
    QStringList failures;
    QObject::connect(machine.get(), &SonarDataMachine::RecordingFailed, &context,
                     [&failures](QString text) { failures << text; });
    Record(5);
    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << errors.join(" | ").toStdString();
    // The parent folder does not exist either. If the start were refused only after the folders
    // had been made, never_made would remain as a trace.
    const QString other = area.filePath("never_made/session_two");
    machine->StartRecording(RecordingInfo(fs::path(other.toStdString())));
    Flush();
    // The message uses only the last part of the running session's path.
    ASSERT_EQ(failures, QStringList{"Already recording session_one: stop it first"});
    EXPECT_FALSE(QFileInfo::exists(area.filePath("never_made")));
    const unsigned refusedAt = machine->GetCurrentPingTime().second;
    ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second >= refusedAt + 10; }, 20000));
    EXPECT_TRUE(Recorder()->IsRecording());
    Stop();
    EXPECT_EQ(failures.size(), 1) << failures.join(" | ").toStdString();

    int code = -1;
    // Loads the reader script as a module from its path and prints the ping numbers of all 7027
    // records as a JSON array, in file order.
    const QString listing = RunProgram(
        "python3", {"-c",
                    "import importlib.util,json,sys\n"
                    "s=importlib.util.spec_from_file_location('r',sys.argv[1]);r=importlib.util.module_from_spec(s)\n"
                    "s.loader.exec_module(r)\n"
                    "recs=r.read_records(open(sys.argv[2],'rb').read())\n"
                    "print(json.dumps([x['ping'] for x in recs if x['type']==7027]))",
                    SourceFile("tests/Export/s7k_reader.py"), s7k[0]},
        &code);
    ASSERT_EQ(code, 0) << listing.left(2000).toStdString();
    std::vector<int> pings;
    for (const QJsonValue& v : QJsonDocument::fromJson(listing.toUtf8()).array()) pings.push_back(v.toInt());
    ASSERT_FALSE(pings.empty());
    // The machine was 10 pings past the refusal; a ping still on its way through the graph at the
    // stop may be missing from the end, never the pings after the refusal.
    EXPECT_GE(unsigned(pings.back()), refusedAt + 5) << "the live 7k file stopped at the second start";
    // Each number must be one above the last, which rules out repeats as well as gaps.
    for (size_t i = 1; i < pings.size(); ++i) EXPECT_EQ(pings[i], pings[i - 1] + 1) << "a ping missing in the 7k file";
    RecordedSession session(Session());
    // The session may hold a few pings more than the 7k file, for the same reason that its end may
    // be short, but not fewer.
    EXPECT_GE(session.GetNumberOfFrames(), size_t(pings.size()));
}

// A live recording exported to 7k from its playback: the independent reader accepts the file and
// finds every recorded ping once, in ping order, as many as zqm_tool counts.
TEST_F(RecordingOnKestro, LiveRecordingExportsEveryRecordedPingOnceInOrder) {
    Play();
    Record(10);
    Stop();
    int code = -1;
    const QString info = RunProgram(Tool("zqm_tool"), {"-i", ZqmFile()}, &code);
    ASSERT_EQ(code, 0) << info.toStdString();
    // The count is taken from the printed text, so the label and the tab after it must match the
    // tool's output exactly.
    const QRegularExpressionMatch count = QRegularExpression("Bathymetric count:\\t(\\d+)").match(info);
    ASSERT_TRUE(count.hasMatch()) << info.toStdString();
    const int pings = count.captured(1).toInt();
    ASSERT_GE(pings, 10);

    auto player = std::make_shared<RecordedDataMachine>();
    ASSERT_TRUE(player->OpenRecording(Session()));
    int first = 0, last = 0;
    player->GetStartAndStopPingNumbers(first, last);
    {
        // The exporter lives in a block of its own, so it is gone before the player is cleaned up.
        S7kExporter exporter(player);
        // All three spies are in place before the export starts, so an early signal is not missed.
        QSignalSpy status(&exporter, &S7kExporter::ExportStatus);
        QSignalSpy done(&exporter, &S7kExporter::Done);
        QSignalSpy error(&exporter, &S7kExporter::ExportError);
        exporter.StartExport(area.filePath("export.s7k"), first, last, false);
        // The first argument of the status is true while the export runs. Each wait covers only
        // the next signal, so a long export passes as long as it reports at least every 30
        // seconds.
        while (status.isEmpty() || status.last().at(0).toBool())
            ASSERT_TRUE(status.wait(30000)) << "the export did not end";
        EXPECT_EQ(done.size(), 1);
        // The end of the export does not say how it went, so one Done and no error are both
        // required. value() gives an empty text when there is no error, where at() would fail.
        EXPECT_TRUE(error.isEmpty()) << error.value(0).value(0).toString().toStdString();
    }
    player->Cleanup();

    const QString listing = RunProgram(
        "python3", {"-c",
                    "import importlib.util,json,sys\n"
                    "s=importlib.util.spec_from_file_location('r',sys.argv[1]);r=importlib.util.module_from_spec(s)\n"
                    "s.loader.exec_module(r)\n"
                    "recs=r.read_records(open(sys.argv[2],'rb').read())\n"
                    "print(json.dumps({'first':recs[0]['type'],"
                    "'pings':[x['ping'] for x in recs if x['type']==7000],"
                    "'bathy':[x['ping'] for x in recs if x['type']==7027]}))",
                    SourceFile("tests/Export/s7k_reader.py"), area.filePath("export.s7k")},
        &code);
    ASSERT_EQ(code, 0) << listing.left(2000).toStdString();
    const QJsonObject o = QJsonDocument::fromJson(listing.toUtf8()).object();
    EXPECT_EQ(o["first"].toInt(), 7200);
    std::vector<int> settings, bathy;
    for (const QJsonValue& v : o["pings"].toArray()) settings.push_back(v.toInt());
    for (const QJsonValue& v : o["bathy"].toArray()) bathy.push_back(v.toInt());
    EXPECT_EQ(int(bathy.size()), pings) << listing.left(2000).toStdString();
    // Every ping has a settings record and a bathymetry record; equal lists mean that neither kind
    // is missing or out of step.
    EXPECT_EQ(settings, bathy);
    EXPECT_TRUE(std::is_sorted(bathy.begin(), bathy.end()));
    // Sorting alone allows equal neighbours: 4, 5, 5, 6 passes the check above and fails here.
    EXPECT_EQ(std::adjacent_find(bathy.begin(), bathy.end()), bathy.end()) << "a ping written twice";
}

}  // namespace
