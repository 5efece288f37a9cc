// The recorder node: recording live packets into a new session folder with setups, session
// description, tags and the Applanix description; switched-off formats and refused starts.
#include "RecTestSupport.h"

#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/ZelkFileThread.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "model/SonarSetup.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "services/SettingsStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

using namespace rectest;
namespace fs = std::filesystem;

namespace {
// Remembers the types of the packets that reach it.
class Collector : public ProcessPacketNodeBase {
public:
    // Keeps the type and passes nothing on, so this node ends the chain.
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override { types.push_back(p->GetType()); }
    std::vector<int> types;
};

// The gain serves as a marker: reading it back from a file tells which of several setups was
// stored there.
std::shared_ptr<ISonarSetup> HeadSetup(int privilege, int gain)
{
    auto s = std::make_shared<SonarSetup>();
    s->GetSetupData().privilege = privilege;
    s->GetSetupData().gain = gain;
    return s;
}

std::shared_ptr<ZELKPacket> Scan(int ping, double t)
{
    return std::make_shared<SonarScanPacket>(MakeScan(ping, 0, 0, 4, 8, 0, t));
}

std::shared_ptr<ZELKPacket> ApplanixPacket()
{
    // The buffer starts as zeros, so the texts copied in below need no terminator and the second
    // GPS field, at 212, stays blank.
    std::vector<std::uint8_t> raw(ApplanixDataDefinitions::ApplanixInfo::kSize, 0);
    // The text fields follow one another: 120 bytes from 12, then 80 bytes each from 132, 212 and
    // 292.
    std::memcpy(raw.data() + 12, "MV-320 SW3.2-1", 14);
    std::memcpy(raw.data() + 132, "BD982", 5);
    std::memcpy(raw.data() + 292, "THV", 3);
    return std::make_shared<ApplanixInfoPacket>(
        std::make_shared<ApplanixDataDefinitions::ApplanixInfo>(raw.data(), raw.size()));
}

struct Signals {
    int started = 0, stopped = 0, info = 0;
    QString host;
    std::shared_ptr<RecordedSession> session;
    // The lambdas capture this, so the object must stay at its address while the recorder can
    // still emit. Without a context object they run directly in the thread that emits.
    explicit Signals(ImageRecorder& r)
    {
        QObject::connect(&r, &ImageRecorder::RecordingStarted, [this](std::shared_ptr<RecordedSession> s, QString h) {
            ++started;
            session = s;
            host = h;
        });
        QObject::connect(&r, &ImageRecorder::RecordingStopped, [this](std::shared_ptr<RecordedSession>, QString) { ++stopped; });
        QObject::connect(&r, &ImageRecorder::SessionInfoChanged, [this](std::shared_ptr<SessionInfo>) { ++info; });
    }
};

// The setting outlives the call and applies to later recordings too, so a test that changes it has
// to write an empty list at its end.
void DisableFormats(const QStringList& words) { WriteSetting("recording_settings", "disabled_fileformats", words); }
}  // namespace

TEST(ImageRecorder, RecordsASession)
{
    QTemporaryDir area;
    ImageRecorder recorder;
    recorder.SetSonarName("Multi");
    Collector out;
    recorder.AddOutput(&out);
    Signals sig(recorder);

    // Before a start: setups are passed on, nothing is kept for writing.
    recorder.ProcessPacket(std::make_shared<SonarSetupPacket>(HeadSetup(0, 1), SonarSetupPacket::kAllChanged));
    // This scan is dropped: it reaches no output, and the finished recording holds 5 frames, the 3
    // + 2 sent after the start.
    recorder.ProcessPacket(Scan(1, 1.0));
    EXPECT_EQ(out.types, std::vector<int>{SonarSetupType});

    // A description given before the start is kept by the recorder and written into
    // SessionInfo.ini once the session folder exists.
    auto desc = std::make_shared<SessionInfo>();
    desc->SetSessionName("Harbour survey");
    recorder.UpdateCurrentSessionInfo(desc);  // no session yet: nothing on disk
    // The signal comes even though there is no session to write to. The start emits it again,
    // which makes 2.
    EXPECT_EQ(sig.info, 1);
    EXPECT_TRUE(QDir(area.path()).isEmpty());

    RecordingInfo info(fs::path(area.filePath("2023-09-01-11_03_49").toStdString()));
    recorder.StartRecording({HeadSetup(0, 7)}, info);
    ASSERT_TRUE(recorder.IsRecording());
    EXPECT_EQ(sig.started, 1);
    EXPECT_EQ(sig.host, "Multi");
    EXPECT_EQ(sig.info, 2);
    const QString session = area.filePath("2023-09-01-11_03_49");
    EXPECT_EQ(recorder.GetRunFolderPath(), session + "/0");
    EXPECT_TRUE(QFileInfo::exists(session + "/0/sonarFile.zqm"));
    {
        // The inner scope releases the settings object before the recorder goes on with the
        // session.
        SettingsPtr ini = OpenIniFile(session + "/SessionInfo.ini");
        EXPECT_EQ(ini->value("info/SessionName").toString(), "Harbour survey");
    }

    // The call returns without an error and without a second signal. Gain 8 must not turn up in
    // the file, where the first setup is later read as 7.
    recorder.StartRecording({HeadSetup(0, 8)}, info);  // ignored
    EXPECT_EQ(sig.started, 1);

    for (int i = 0; i < 3; ++i) recorder.ProcessPacket(Scan(10 + i, 10.0 + i));
    // Scans are written on the writer's own thread. Without this wait the current ping time could
    // still be that of an earlier scan.
    recorder.GetManager()->GetCurrentWriter()->WaitUntilWritten();
    EXPECT_EQ(recorder.GetCurrentPingTime(), ZELK_PING_TIME(12.0, 12u));
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetPingNumber(11);
    recorder.TagScan(tag);
    // A setup that arrives while recording closes the running segment and opens the next: scans 0
    // to 2 belong to the first, 3 and 4 to the second.
    recorder.ProcessPacket(std::make_shared<SonarSetupPacket>(HeadSetup(0, 9), SonarSetupPacket::kAllChanged));
    for (int i = 0; i < 2; ++i) recorder.ProcessPacket(Scan(20 + i, 20.0 + i));
    // One setup came before the start and one during it. The setup handed to StartRecording is not
    // sent to the outputs.
    EXPECT_EQ(out.types, (std::vector<int>{SonarSetupType, SonarSetupType}));  // data is not forwarded

    // A duration tag's end: the tag written at its start gets its text and duration.
    auto ended = std::make_shared<TagInfo>(*tag);
    // The copy carries the identifier of the written tag, which is how ModifyTag finds the record
    // to change. A tag from CreateNew has an unknown identifier and is refused below.
    ended->SetDescription("pipeline crossing");
    ended->SetDuration(9.5);
    recorder.ModifyTag(ended);
    auto stranger = std::make_shared<TagInfo>(TagInfo::CreateNew());
    EXPECT_THROW(recorder.ModifyTag(stranger), std::runtime_error);
    // Deleting is refused while recording, even for a tag that is in the file, and with a
    // different exception type than an unknown tag gives.
    EXPECT_THROW(recorder.DeleteTag(tag), std::logic_error);
    // The recording's tags are listed, one per ping: a second tag of ping 11 is refused.
    auto second = std::make_shared<TagInfo>(TagInfo::CreateNew());
    second->SetPingNumber(11);
    EXPECT_THROW(recorder.TagScan(second), std::runtime_error);
    const TagInfoSet live = recorder.GetAllTags();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ((*live.begin())->GetDescription(), "pipeline crossing");

    recorder.StopRecording(false);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(sig.stopped, 1);
    EXPECT_EQ(recorder.GetRecordingTimeRemaining(), 0.0);

    desc = std::make_shared<SessionInfo>();
    desc->SetNotes("after the stop");
    // The recorder still knows the last session after the stop, so the new description goes into
    // that session's ini file.
    recorder.UpdateCurrentSessionInfo(desc);
    {
        SettingsPtr ini = OpenIniFile(session + "/SessionInfo.ini");
        EXPECT_EQ(ini->value("info/SessionNotes").toString(), "after the stop");
    }

    RecordedSession played;
    ASSERT_TRUE(played.OpenRecording(session));
    EXPECT_TRUE(played.IsScanIndexed());
    EXPECT_EQ(played.GetNumberOfFrames(), 5u);
    ASSERT_EQ(played.GetSegments().size(), 2u);
    // Stop indexes are inclusive: three scans give 0 to 2, and the next segment starts at 3.
    EXPECT_EQ(played.GetSegments()[0].absoluteStopScan, 2);
    EXPECT_EQ(played.GetSegments()[1].absoluteStartScan, 3);
    const TagInfoSet tags = played.GetAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ((*tags.begin())->GetPingNumber(), 11);
    EXPECT_EQ((*tags.begin())->GetDescription(), "pipeline crossing");
    EXPECT_EQ((*tags.begin())->GetDuration(), 9.5);
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open((session + "/0/sonarFile.zqm").toStdString(), true));
    // The tag was written once and then changed in place, so the file holds one record, not an old
    // and a new one.
    EXPECT_EQ(f.ReadTags().size(), 1u);
    // Setup 0 is the one given at the start, with gain 7. The one sent before the start had gain 1
    // and left no trace.
    EXPECT_EQ(f.ReadSonarSetup(0, false)->GetSetupData().gain, 7);
    EXPECT_EQ(f.ReadSonarSetup(1, false)->GetSetupData().gain, 9);
    EXPECT_TRUE(f.ReadSystemComponentsInfo()->Get(5).empty());  // no Applanix info seen
    recorder.Shutdown();
}

TEST(ImageRecorder, ApplanixDescriptionAndRefusedStarts)
{
    QTemporaryDir area;
    ImageRecorder recorder;
    Signals sig(recorder);
    // The Applanix information arrives before any recording, so the recorder has to keep it for
    // the file that is opened later.
    recorder.ProcessPacket(ApplanixPacket());

    RecordingInfo three(fs::path(area.filePath("S3").toStdString()));
    // Three setups, two of them with privilege 0, are refused before anything is announced: no
    // start signal, and the recorder stays idle.
    EXPECT_THROW(recorder.StartRecording({HeadSetup(0, 1), HeadSetup(1, 2), HeadSetup(0, 3)}, three),
                 std::runtime_error);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(sig.started, 0);

    RecordingInfo info(fs::path(area.filePath("S1").toStdString()));
    recorder.StartRecording({HeadSetup(0, 1), HeadSetup(1, 2)}, info);
    // One ping is enough for the file to survive the stop; a recording without a ping is removed.
    recorder.ProcessPacket(Scan(1, 1.0));
    recorder.StopRecording(true);
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(area.filePath("S1/0/sonarFile.zqm").toStdString(), true));
    const auto texts = f.ReadSystemComponentsInfo()->Get(5);
    ASSERT_EQ(texts.size(), 1u);
    const std::string& t = texts[0];
    // The fields enter the text at full width, padding zeros included: 120 + 3 * 80 = 360 bytes,
    // plus a CR LF after each of the four, 8 bytes, plus the labels.
    EXPECT_EQ(t.size(), std::string("System version=Primary GPS version=Secondary GPS version=Options=").size() +
                            120 + 3 * 80 + 4 * 2);
    EXPECT_EQ(t.rfind("System version=MV-320 SW3.2-1", 0), 0u);
    // "BD982" has 5 characters, so 75 zeros fill its 80 byte field before the line end.
    EXPECT_NE(t.find(std::string("\r\nPrimary GPS version=BD982") + std::string(75, '\0') + "\r\n"), std::string::npos);
    EXPECT_NE(t.find("\r\nOptions=THV"), std::string::npos);
    ASSERT_TRUE(f.GetApplanixInfo());
    // The accessor cuts the padding off, unlike the description text checked above.
    EXPECT_EQ(f.GetApplanixInfo()->GetSystemVersionText(), "MV-320 SW3.2-1");
    // With true the setup of the head with privilege 1 is read, gain 2, instead of the one with
    // privilege 0, gain 1.
    EXPECT_EQ(f.ReadSonarSetup(0, true)->GetSetupData().gain, 2);

    // A second start into the same session never truncates the first recording.
    const auto before = FileBytes(area.filePath("S1/0/sonarFile.zqm").toStdString());
    EXPECT_THROW(recorder.StartRecording({HeadSetup(0, 1)}, info), std::runtime_error);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(FileBytes(area.filePath("S1/0/sonarFile.zqm").toStdString()), before);

    // A refused session name leaves the recorder idle.
    RecordingInfo bad(fs::path(area.path().toStdString()));
    // The name is replaced after construction, because a path given to the constructor is split
    // into folder and name.
    bad.sessionName = "..";
    EXPECT_THROW(recorder.StartRecording({}, bad), std::invalid_argument);
    EXPECT_FALSE(recorder.IsRecording());
    recorder.Shutdown();
}

// A recording that got no ping would open in no reader: its file, run folder and session folder
// go; a session that holds something else keeps it, and a recording with a ping stays whole.
TEST(ImageRecorder, ARecordingWithoutAPingLeavesNoUnreadableSession)
{
    QTemporaryDir area;
    struct Case {
        const char* session;
        bool ping;
        const char* other;  // a further file of the session, with content
    } cases[] = {{"none", false, nullptr}, {"nav", false, "ins.log"}, {"pinged", true, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.session);
        const QString folder = area.filePath(c.session);
        // A fresh recorder for each case keeps the state of one recording out of the next.
        ImageRecorder recorder;
        recorder.StartRecording({HeadSetup(0, 1)}, RecordingInfo(fs::path(folder.toStdString())));
        // The extra file can be created only now, since the start is what makes the session
        // folder.
        if (c.other) {
            QFile other(folder + "/" + c.other);
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("recorded");
        }
        if (c.ping) recorder.ProcessPacket(Scan(1, 1.0));
        recorder.StopRecording(true);
        recorder.Shutdown();
        EXPECT_EQ(QFileInfo::exists(folder + "/0/sonarFile.zqm"), c.ping);
        // The folder stays if either a ping or a foreign file is in it. The run folder and the
        // recording file go in the "nav" case too.
        EXPECT_EQ(QFileInfo::exists(folder), c.ping || c.other);
        if (c.other) {
            EXPECT_TRUE(QFileInfo::exists(folder + "/" + c.other));
        }
        if (c.ping) {
            RecordedSession session;
            EXPECT_TRUE(session.OpenRecording(folder));
        }
    }
}

TEST(ImageRecorder, SwitchedOffRecordingFile)
{
    QTemporaryDir area;
    struct Case { const char* word; bool written; };
    // The words are compared with case: "zqm" switches the recording file off, "ZQM" does not.
    for (const Case& c : {Case{"zqm", false}, Case{"ZQM", true}}) {
        DisableFormats({c.word, "s7k"});
        const QString name = QString("S-%1").arg(c.word);
        ImageRecorder recorder;
        recorder.StartRecording({HeadSetup(0, 1)}, RecordingInfo(fs::path(area.filePath(name).toStdString())));
        recorder.ProcessPacket(Scan(1, 1.0));
        recorder.StopRecording(false);
        // Switching the format off affects the file alone. The run folder and the description are
        // still made, and the recording starts and stops as usual.
        EXPECT_TRUE(QFileInfo(area.filePath(name + "/0")).isDir()) << c.word;
        EXPECT_TRUE(QFileInfo::exists(area.filePath(name + "/SessionInfo.ini"))) << c.word;
        EXPECT_EQ(QFileInfo::exists(area.filePath(name + "/0/sonarFile.zqm")), c.written) << c.word;
        recorder.Shutdown();
    }
    DisableFormats({});
    // The null device stands in for the switched-off file, and its path must be used as it is,
    // without an extension added.
    EXPECT_FALSE(QFileInfo::exists("/dev/null.zqm"));
}

TEST(ImageRecorder, WriteFailureStopsTheRecording)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as the
    // application object, which is left alive to the end of the process.
    static int argc = 1;
    static char name[] = "recordedsession_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    QTemporaryDir area;
    ImageRecorder recorder;
    Signals sig(recorder);
    QStringList errors;
    QObject::connect(&recorder, &ImageRecorder::RecordingError, [&](const QString& e) { errors << e; });
    RecordingInfo info(fs::path(area.filePath("Full").toStdString()));
    recorder.StartRecording({HeadSetup(0, 1)}, info);
    ASSERT_TRUE(recorder.IsRecording());

    // A file size limit refuses the growth, as a full disk would.
    const std::string file = area.filePath("Full/0/sonarFile.zqm").toStdString();
    // The default action of SIGXFSZ ends the process. When it is ignored, the write fails with an
    // error that the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // The file may grow by 4096 bytes from its present size. Only the soft limit is lowered, so it
    // can be raised again afterwards.
    small.rlim_cur = rlim_t(fs::file_size(file) + 4096);
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; i < 50; ++i)
        recorder.ProcessPacket(std::make_shared<SonarScanPacket>(MakeScan(i, 0, 0, 64, 64, 0, i)));
    // The writer thread ends by itself after the failed write; this waits for that end without
    // calling StopRecording.
    recorder.GetManager()->GetCurrentWriter()->wait();
    // The limit holds for the whole process, so it is lifted before other files are written.
    setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(recorder.IsRecording());
    // The recorder is already idle here, but the stop and error signals come from events posted to
    // this thread and are delivered by this call.
    QCoreApplication::processEvents();
    EXPECT_EQ(sig.stopped, 1);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("sonarFile.zqm")) << errors[0].toStdString();

    // The next recording gets a writer that works.
    RecordingInfo next(fs::path(area.filePath("Next").toStdString()));
    recorder.StartRecording({HeadSetup(0, 1)}, next);
    ASSERT_TRUE(recorder.IsRecording());
    recorder.ProcessPacket(Scan(1, 1.0));
    recorder.StopRecording(true);
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(area.filePath("Next/0/sonarFile.zqm").toStdString(), true));
    EXPECT_EQ(f.GetScanCount(false), 1);
    recorder.Shutdown();
}
