// Recording on the live machine while kestro streams: the session read back by zqm_tool, by
// RecordedSession and by the independent python reader, the 7k file beside it, tags, and a
// write failure that ends the recording visibly.

#include "CommandFixture.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/RecordingInfo.h"
#include "RecordedSession/TagInfo.h"
#include "machines/SonarBuilder.h"
#include "Export/S7kExportNode.h"
#include "RecordedSession/ImageRecorder.h"
#include "RecordedSession/ZelkFileThread.h"
#include "RecordedSession/ZelkFileThreadManager.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

QStringList S7kFiles(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, {"*.s7k"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << it.next();
    return files;
}

QString RunProgram(const QString& program, const QStringList& args, int* code = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    if (code) *code = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

QString Tool(const char* name) { return QDir(QCoreApplication::applicationDirPath()).filePath(name); }

QString SourceFile(const char* relative) { return QStringLiteral(ZELK_SOURCE_DIR "/") + relative; }

class RecordingOnKestro : public ConnectedKestro {
protected:
    void Play() {
        Connect();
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
    QString Session() const { return area.filePath("session_one"); }
    QString ZqmFile() const { return Session() + "/0/sonarFile.zqm"; }
    // Starts recording and waits until the recording holds `pings` pings.
    void Record(unsigned pings) {
        machine->StartRecording(RecordingInfo(fs::path(Session().toStdString())));
        ASSERT_TRUE(WaitUntil([&] { return started == 1; })) << errors.join(" | ").toStdString();
        ASSERT_TRUE(WaitUntil([&] { return machine->GetCurrentPingTime().second > 0; }, 20000));
        const unsigned first = machine->GetCurrentPingTime().second;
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
        ASSERT_TRUE(WaitUntil([&] { return stopped >= 1; }));
        ZelkFileThread* writer = Recorder()->GetManager()->GetCurrentWriter();
        ASSERT_TRUE(WaitUntil([&] { return writer->GetFileName().isEmpty(); }, 20000));
    }

    QTemporaryDir area;
    int started = 0;
    int stopped = 0;
};

TEST_F(RecordingOnKestro, StartingBeforePlayingDoesNothing) {
    Connect();
    Sends([](SonarDataMachine* m) { m->StopPlaying(); });
    QObject::connect(machine.get(), &SonarDataMachine::RecordingStarted, &context,
                     [this](std::shared_ptr<RecordedSession>, QString) { ++started; });
    machine->StartRecording(RecordingInfo(fs::path(Session().toStdString())));
    Flush();
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(QFileInfo::exists(Session()));
}

TEST_F(RecordingOnKestro, LiveRecordingIsReadBackAndHasItsSevenKFileBeside) {
    Play();
    Record(10);
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetPingNumber(machine->GetCurrentPingTime().second);
    machine->TagScan(tag);
    Flush();
    // The recorder refuses these; the machine answers without throwing.
    EXPECT_FALSE(machine->DeleteTag(tag));
    EXPECT_TRUE(machine->GetAllTags().empty());
    EXPECT_GE(machine->GetRecordingTimeRemaining(), 0.0);
    Stop();

    ASSERT_TRUE(QFileInfo::exists(ZqmFile()));
    int code = -1;
    const QString info = RunProgram(Tool("zqm_tool"), {"-i", ZqmFile()}, &code);
    EXPECT_EQ(code, 0) << info.toStdString();
    EXPECT_FALSE(info.trimmed().isEmpty());

    const QString layout = RunProgram("python3", {SourceFile("tests/RecordedSession/zqm_struct_reader.py"), ZqmFile()}, &code);
    EXPECT_EQ(code, 0) << layout.left(2000).toStdString();
    EXPECT_TRUE(layout.contains("\"errors\": []")) << layout.left(2000).toStdString();

    RecordedSession session(Session());
    EXPECT_GT(session.GetNumberOfFrames(), 0u);
    session.SetCurrentFrame(0);
    ASSERT_TRUE(session.GetSonarSetup());
    const TagInfoSet tags = session.GetAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ((*tags.begin())->GetPingNumber(), tag->GetPingNumber());

    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << s7k.join(", ").toStdString();
    const QString sync =
        RunProgram("python3", {"-c",
                        "import struct,sys\n"
                        "d=open(sys.argv[1],'rb').read(64)\n"
                        "v,o,s=struct.unpack_from('<HHI',d,0)\n"
                        "print('sync=%08X offset=%d' % (s,o))",
                        s7k[0]});
    EXPECT_TRUE(sync.contains("sync=0000FFFF")) << sync.toStdString();
}

TEST_F(RecordingOnKestro, WithoutRealTimeExportThereIsNoSevenKFile) {
    Play();
    Sends([](SonarDataMachine* m) { m->SetS7kRealTimeExport(false); });
    Record(5);
    Sends([](SonarDataMachine* m) { m->StopS7kRecording(); });
    Stop();
    EXPECT_TRUE(S7kFiles(Session()).isEmpty());
}

TEST_F(RecordingOnKestro, StopRecordingClosesTheSevenKFileAfterExportWasSwitchedOff) {
    Play();
    Record(5);
    const QStringList s7k = S7kFiles(Session());
    ASSERT_EQ(s7k.size(), 1) << "real-time export " << State()->GetS7kSettings().real_time_export << "; "
                             << errors.join(" | ").toStdString() << "; "
                             << QDir(Session()).entryList().join(",").toStdString();
    Sends([](SonarDataMachine* m) { m->SetS7kRealTimeExport(false); });
    Stop();
    auto* live = dynamic_cast<SonarBuilder*>(machine->GetSonarBuilder());
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->GetS7kRealTimeExportNode()->IsEnabled());
    const qint64 size = QFileInfo(s7k[0]).size();
    EXPECT_GT(size, 0);
    QCoreApplication::processEvents();
    Flush();
    EXPECT_EQ(QFileInfo(s7k[0]).size(), size);  // nothing is written after the stop
}

TEST_F(RecordingOnKestro, AFailedWriteEndsTheRecordingVisibly) {
    Play();
    Record(5);
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Every further write past the first block fails (the recording file is pre-allocated).
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool failed = WaitUntil([&] { return stopped >= 1; }, 20000);
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_TRUE(failed) << "the recording did not end";
    Flush();
    ASSERT_TRUE(WaitUntil([&] { return !errors.isEmpty(); }));
    EXPECT_TRUE(errors.join(" | ").contains("Recording failed")) << errors.join(" | ").toStdString();
    auto* live = dynamic_cast<SonarBuilder*>(machine->GetSonarBuilder());
    ASSERT_TRUE(live);
    EXPECT_FALSE(live->GetImageRecorder()->IsRecording());
    EXPECT_FALSE(live->GetS7kRealTimeExportNode()->IsEnabled());
    // What was written before the failure stays readable.
    RecordedSession session(Session());
    EXPECT_GT(session.GetNumberOfFrames(), 0u);
}

}  // namespace
