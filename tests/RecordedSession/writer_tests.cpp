// Recording writer threads: batches, segments per head, log capture, stop without loss,
// failures reported, and delayed-heave background writers.
#include "RecTestSupport.h"

#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/ZelkFileThread.h"
#include "RecordedSession/ZelkFileThreadManager.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "model/NodePackets.h"
#include "navigation/records/ApplanixPositions.h"

#include <QCoreApplication>

#include <log4cpp/Category.hh>

#include <sys/resource.h>

#include <csignal>
#include <future>
#include <iostream>
#include <thread>

using namespace rectest;

namespace {
// QCoreApplication keeps references to argc and argv, so all three are static and outlive the
// call. The object is never deleted, and a second call finds the instance and does nothing.
void EnsureApp()
{
    static int argc = 1;
    static char name[] = "recordedsession_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Head index 0, 4 beams, 8 samples and format 0; ping, privilege and time are what the tests vary.
// The privilege decides whether the record goes to the primary (0) or the secondary (1) streams.
std::shared_ptr<ZELKPacket> Scan(int ping, int privilege, double t)
{
    return std::make_shared<SonarScanPacket>(MakeScan(ping, 0, privilege, 4, 8, 0, t));
}
std::shared_ptr<ZELKPacket> Bathy(int ping, int privilege, double t)
{
    return std::make_shared<BathyPointsPacket>(MakeBathy(ping, 0, privilege, 3, t));
}
// The gain carries the marker, so a test can tell from a setup read back which call supplied it.
std::shared_ptr<ISonarSetup> HeadSetup(int privilege, int marker)
{
    auto s = std::make_shared<SonarSetup>();
    s->GetSetupData().privilege = privilege;
    s->GetSetupData().gain = marker;
    return s;
}
std::shared_ptr<ZELKPacket> SetupPacket(int privilege, int marker)
{
    return std::make_shared<SonarSetupPacket>(HeadSetup(privilege, marker), SonarSetupPacket::kAllChanged);
}
// Builds a 132-byte raw record that is zero except for the "$GRP" start, the group number 111 at
// byte 4 and the time as a double at byte 84. Different times therefore give records of the same
// length, which the stream length check in the manager test relies on.
std::shared_ptr<ZELKPacket> HeavePacket(double t)
{
    std::vector<std::uint8_t> r(132, 0);
    const std::uint16_t id = 111;
    std::memcpy(r.data(), "$GRP", 4);
    std::memcpy(r.data() + 4, &id, 2);
    std::memcpy(r.data() + 84, &t, 8);
    return std::make_shared<PosDataPacket>(std::make_shared<HeaveData>(r.data(), r.size(), true));
}

// Opens the file read-only below the ZelkFile level. A stream that does not exist gives -1, so it
// can't be mistaken for an empty one of length 0.
std::int64_t StreamLength(const std::string& path, const char* name)
{
    StructuredFileStream s(ZelkFileIdentifier());
    s.Open(PathToWide(path), true);
    return s.HasStream(name) ? s.GetStream(name)->GetLength() : -1;
}

// Ends the test program when a wait did not finish: the threads involved are stuck for good.
void ExpectDone(const std::future<void>& f, const char* what)
{
    if (f.wait_for(std::chrono::seconds(20)) == std::future_status::ready) return;
    std::cerr << "[  FAILED  ] " << what << " did not finish: the writer holds the queue while it writes"
              << std::endl;
    // std::_Exit runs no destructors. A normal return would reach ~Writer, whose wait() would
    // block on the stuck thread, and so would the future of a std::async call.
    std::_Exit(1);
}

// Runs a writer thread for the length of a test. The running flag is cleared before wait(),
// because wait() returns only after the thread has left its loop.
struct Writer {
    ZelkFileThread thread;
    Writer() { thread.start(); }
    ~Writer()
    {
        thread.ClearRunningFlag();
        thread.wait();
    }
};
}  // namespace

TEST(ZelkFileThread, SegmentsPerHeadAndQueuedPackets)
{
    // The recorded log is searched for the writer's own lines at the end, so messages from INFO
    // upwards have to pass the root category. The last line of the test puts the level back to
    // WARN.
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::INFO);
    TempFolder t;
    const std::string path = t.File("sonarFile.zqm");
    Writer w;
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    info.soundVelocityProfile = std::make_unique<ZqmFile::SoundVelocityProfile>(1, "0 1500\n");
    info.systemComponentsInfo->Add(5, "Options=x");
    w.thread.StartRecording(path, {HeadSetup(0, 11)}, info);
    EXPECT_EQ(w.thread.GetFileName(), QString::fromStdString(path));

    // Before BeginRecording: nothing is kept, the newest ping is.
    w.thread.AddPacket(Scan(1, 0, 100.0));
    // The ping time moves even though this ping is not recorded; the five scans counted later are
    // 3 + 2, without ping 1.
    EXPECT_EQ(w.thread.GetCurrentPingTime(), ZELK_PING_TIME(100.0, 1u));
    w.thread.BeginRecording();
    // Pings 10 to 12 at 110 to 112 s become scans 0 to 2 and bathy records 0 to 2 of segment 0.
    for (int i = 0; i < 3; ++i) {
        w.thread.AddPacket(Scan(10 + i, 0, 110.0 + i));
        w.thread.AddPacket(Bathy(10 + i, 0, 110.0 + i));
    }
    // Puts all three pairs in the file before the setup change arrives, so the boundary between
    // the segments lies exactly after scan 2.
    w.thread.WaitUntilWritten();
    w.thread.AddPacket(SetupPacket(0, 22));  // closes segment 0
    w.thread.AddPacket(SetupPacket(1, 33));  // no secondary segment yet: only marked
    for (int i = 0; i < 2; ++i) w.thread.AddPacket(Scan(20 + i, 0, 120.0 + i));
    w.thread.AddPacket(Scan(5, 1, 130.0));   // secondary head opens its segment 0
    w.thread.AddPacket(std::make_shared<SystemStatePacket>(nullptr, 0));  // no action: dropped
    // The secondary head's ping 5 at 130 s came later, yet the value stays at the primary head's
    // ping 21: the secondary head does not move it.
    EXPECT_EQ(w.thread.GetCurrentPingTime(), ZELK_PING_TIME(121.0, 21u));
    w.thread.StopRecording();
    EXPECT_TRUE(w.thread.GetFileName().isEmpty());

    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    EXPECT_EQ(f.GetScanCount(false), 5);
    EXPECT_EQ(f.GetBathyCount(false), 3);
    EXPECT_EQ(f.GetScanCount(true), 1);
    const auto seg = f.ReadSegments(false);
    ASSERT_EQ(seg.size(), 2u);
    // Start and stop are inclusive record numbers counted over the whole file. Segment 0 covers
    // scans 0 to 2, so segment 1 starts at 3 and not at 0.
    EXPECT_EQ(seg[0].absoluteStartScan, 0);
    EXPECT_EQ(seg[0].absoluteStopScan, 2);
    EXPECT_EQ(seg[0].absoluteStartBathy, 0);
    EXPECT_EQ(seg[0].absoluteStopBathy, 2);
    EXPECT_EQ(seg[0].begin, 110.0);
    EXPECT_EQ(seg[1].absoluteStartScan, 3);
    EXPECT_EQ(seg[1].absoluteStopScan, 4);
    EXPECT_EQ(seg[1].begin, 120.0);
    EXPECT_EQ(seg[1].end, 121.0);
    // The secondary head counts its segments and records on its own, so its first scan is number 0
    // again.
    const auto seg2 = f.ReadSegments(true);
    ASSERT_EQ(seg2.size(), 1u);
    EXPECT_EQ(seg2[0].privilege, 1u);
    EXPECT_EQ(seg2[0].absoluteStartScan, 0);
    EXPECT_EQ(seg2[0].begin, 130.0);
    // Gain 11 came with StartRecording and 22 with the setup packet that closed segment 0. 33
    // reached the secondary head before it had a segment and was kept until its first ping opened
    // one.
    EXPECT_EQ(f.ReadSonarSetup(0, false)->GetSetupData().gain, 11);
    EXPECT_EQ(f.ReadSonarSetup(1, false)->GetSetupData().gain, 22);
    EXPECT_EQ(f.ReadSonarSetup(0, true)->GetSetupData().gain, 33);
    EXPECT_EQ(f.ReadSoundVelocityProfile()->text, "0 1500\n");
    EXPECT_EQ(f.ReadSystemComponentsInfo()->Get(5), std::vector<std::string>{"Options=x"});
    const std::string log = f.ReadLog(0, unsigned(f.GetLogSize()));
    // The writer's own log lines end up in the file being recorded. The "absoluteStopScan: 2" line
    // belongs to the closing of segment 0.
    EXPECT_NE(log.find("ZelkFileThread::_CheckStartSegment"), std::string::npos);
    EXPECT_NE(log.find("\tabsoluteStopScan: 2\n"), std::string::npos) << log;
    EXPECT_NE(log.find("ZelkFileThread::StopRecording"), std::string::npos);
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::WARN);
}

TEST(ZelkFileThread, SingleHeadStopAndTags)
{
    TempFolder t;
    const std::string path = t.File("one.zqm");
    Writer w;
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    // Three setups, two of them with privilege 0, are refused before anything is created on disk,
    // and the writer can still be started afterwards.
    EXPECT_THROW(w.thread.StartRecording(path, {HeadSetup(0, 1), HeadSetup(1, 2), HeadSetup(0, 3)}, info), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path));

    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetPingNumber(7);
    // The head is chosen by the privilege in the setup and not by its place in the list: the
    // second entry, with gain 4, is the one read back for the primary head.
    w.thread.StartRecording(path, {HeadSetup(1, 5), HeadSetup(0, 4)}, info);  // primary copy from the second
    w.thread.TagScan(tag);  // not recording yet: nothing
    w.thread.BeginRecording();
    w.thread.TagScan(tag);
    // Everything handed in before the stop is written, even when the loop has not reached it.
    for (int i = 0; i < 200; ++i) w.thread.AddPacket(Scan(i, 0, 10.0 + i));
    w.thread.StopRecording();
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    EXPECT_EQ(f.GetScanCount(false), 200);
    EXPECT_EQ(f.ReadSegments(false).at(0).absoluteStopScan, 199);
    EXPECT_EQ(f.ReadSegments(false).at(0).end, 209.0);
    // The secondary head had a setup but sent no ping, and a segment is opened only by a ping.
    EXPECT_TRUE(f.ReadSegments(true).empty());
    EXPECT_EQ(f.ReadSonarSetup(0, false)->GetSetupData().gain, 4);
    EXPECT_EQ(f.ReadTags().size(), 1u);
}

TEST(ZelkFileThread, FailuresAreReported)
{
    TempFolder t;
    Writer w;
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    // A file that can't be created is reported to the caller as an exception; the same writer is
    // used again below.
    EXPECT_ANY_THROW(w.thread.StartRecording(t.File("missing/sonarFile.zqm"), {}, info));

    // The null device: no file, packets go nowhere.
    w.thread.StartRecording(RecordingInfo::NullDevicePath().string(), {}, info);
    w.thread.BeginRecording();
    w.thread.AddPacket(Scan(1, 0, 1.0));
    w.thread.WaitUntilWritten();
    EXPECT_TRUE(w.thread.GetFileName().isEmpty());
    w.thread.StopRecording();

    // A full disk: the writer closes the file, ends and reports.
    const std::string path = t.File("full.zqm");
    w.thread.StartRecording(path, {}, info);
    QStringList errors;
    // Without a receiver object the lambda runs directly in the emitting thread, here the writer.
    // The list is therefore read only after wait() below has returned.
    QObject::connect(&w.thread, &ZelkFileThread::RecordingError, [&](const QString& e) { errors << e; });
    w.thread.BeginRecording();
    // By default SIGXFSZ ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error that the writer can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Leaves room for 4096 more bytes. Each of the 50 scans takes 256 + 64 * 64 + 4 * 64 = 4608
    // bytes, 230400 in total, so the limit is bound to be hit.
    small.rlim_cur = rlim_t(std::filesystem::file_size(path) + 4096);
    setrlimit(RLIMIT_FSIZE, &small);
    for (int i = 0; i < 50; ++i) w.thread.AddPacket(std::make_shared<SonarScanPacket>(MakeScan(i, 0, 0, 64, 64, 0, i)));
    // Nothing clears the running flag here: wait() returns because the writer ends by itself after
    // the failed write. The limit holds for the whole process, so it is lifted right after that.
    w.thread.wait();
    setrlimit(RLIMIT_FSIZE, &old);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("full.zqm")) << errors[0].toStdString();
    EXPECT_TRUE(w.thread.GetFileName().isEmpty());
    EXPECT_FALSE(w.thread.IsRecording());
}

TEST(ZelkFileThreadManager, OrdinaryAndDelayedHeaveStops)
{
    EnsureApp();
    TempFolder t;
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    ZelkFileThreadManager m;
    QStringList ended;
    QObject::connect(&m, &ZelkFileThreadManager::BackgroundRecordingStopped, [&](const QString& f) { ended << f; });
    // A null packet is accepted and ignored, even with no recording started.
    m.AddPacket(nullptr);

    // Without delayed heave the file is closed at once.
    m.StartRecording(t.File("a.zqm"), {HeadSetup(0, 1)}, info);
    m.BeginRecording();
    m.AddPacket(Scan(1, 0, 1.0));
    // No heave packet has arrived, so there is nothing to wait for after the stop.
    EXPECT_EQ(m.GetRecordingTimeRemaining(), 0.0);
    m.StopRecording();
    EXPECT_EQ(m.GetBackgroundCount(), 0u);
    EXPECT_EQ(m.GetRecordingTimeRemaining(), 0.0);
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(t.File("a.zqm"), true));
        EXPECT_EQ(f.GetScanCount(false), 1);
    }

    // With delayed heave the writer goes on with heave only.
    m.StartRecording(t.File("b.zqm"), {HeadSetup(0, 1)}, info);
    m.BeginRecording();
    m.AddPacket(Scan(2, 0, 2.0));
    m.AddPacket(HeavePacket(2.0));
    // One heave packet is enough to make the manager announce the full 150 s. The countdown itself
    // starts with the stop, so the value is still exact here.
    EXPECT_EQ(m.GetRecordingTimeRemaining(), 150.0);
    // StopRecording puts a new writer in place of the current one. The pointer is kept to reach
    // the old writer while it runs in the background, and is not used after that writer has been
    // ended.
    ZelkFileThread* first = m.GetCurrentWriter();
    first->WaitUntilWritten();
    m.StopRecording();
    ASSERT_EQ(m.GetBackgroundCount(), 1u);
    EXPECT_NE(m.GetCurrentWriter(), first);
    const double left = m.GetRecordingTimeRemaining();
    // The lower bound leaves ten seconds for a slow machine between the stop and this call.
    EXPECT_GT(left, 140.0);
    EXPECT_LE(left, 150.0);
    // Scan 3 must not reach b.zqm, whose scan count is checked to be 1 below, while the two heave
    // packets must.
    m.AddPacket(Scan(3, 0, 3.0));  // to the new, idle writer
    m.AddPacket(HeavePacket(3.0));
    m.AddPacket(HeavePacket(4.0));
    first->WaitUntilWritten();

    // A second recording with heave: two background writers, ended oldest first.
    m.StartRecording(t.File("c.zqm"), {}, info);
    m.BeginRecording();
    m.AddPacket(HeavePacket(5.0));
    m.StopRecording();
    ASSERT_EQ(m.GetBackgroundCount(), 2u);
    // Called by hand in place of the countdown's end, as the test runs no event loop of its own.
    m._StopOldestRecording();
    ASSERT_EQ(ended, QStringList{QString::fromStdString(t.File("b.zqm"))});
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(t.File("b.zqm"), true));
        EXPECT_EQ(f.GetScanCount(false), 1);
        EXPECT_EQ(f.ReadSegments(false).at(0).absoluteStopScan, 0);
    }
    {
        // A file with a single heave record gives the length of one, so the check below counts
        // records without a fixed byte size.
        ZelkFile_V7 ref;
        ref.Create(t.File("ref.zqm"));
        ref.WritePositionData(*static_cast<PosDataPacket&>(*HeavePacket(1.0)).GetData());
        ref.Close();
    }
    const std::int64_t one = StreamLength(t.File("ref.zqm"), "APPLANIXHEAVESTREAM");
    EXPECT_GT(one, 0);
    // Heave of 2, 3 and 4 s, and that of 5 s handed to every background writer.
    EXPECT_EQ(StreamLength(t.File("b.zqm"), "APPLANIXHEAVESTREAM"), 4 * one);

    // A forcible stop ends the rest at once; the later timer end names no file.
    m.StopAllRecordings();
    // The first call takes the entry of the writer that was already stopped and reports an empty
    // name. The second finds none left and emits nothing, so the list stays at two.
    m._StopOldestRecording();
    EXPECT_EQ(ended.size(), 2);
    EXPECT_EQ(ended[1], QString());
    m._StopOldestRecording();
    EXPECT_EQ(ended.size(), 2);
    m.StopAll();
}

TEST(ZelkFileThread, ProducersAndLogLinesNeverWaitOnTheDisk)
{
    log4cpp::Category::getRoot().setPriority(log4cpp::Priority::INFO);
    TempFolder t;
    const std::string path = t.File("slow.zqm");
    // The file's clock is read by every due-navigation check; armed, it stalls like a slow disk
    // and then logs an error, which the log capture hands back to the same writer.
    std::atomic<bool> armed{false};
    std::promise<void> entered, release, logged;
    std::shared_future<void> released = release.get_future().share();
    // Declared after the flag and the promises, which the clock uses by reference, so the thread
    // has ended before they are destroyed.
    Writer w;
    w.thread.SetFileFactory([&] {
        auto f = std::make_unique<ZelkFile_V7>();
        // With an hour between flushes the heave packet stays pending, so the writer keeps reading
        // the clock while it has nothing else to do.
        f->SetNavigationFlushInterval(std::chrono::hours(1));
        f->SetClock([&] {
            if (armed.exchange(false)) {
                entered.set_value();
                released.wait();
                // Runs on the writer thread in the middle of its check. If the writer held its
                // queue's lock here, handing the line back to the same queue would block it for
                // good.
                log4cpp::Category::getInstance("SlowDisk").error("flush stalled on the disk");
                logged.set_value();
            }
            return std::chrono::steady_clock::now();
        });
        return f;
    });
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    w.thread.StartRecording(path, {HeadSetup(0, 1)}, info);
    w.thread.BeginRecording();
    w.thread.AddPacket(HeavePacket(1.0));  // stays pending: every idle turn checks whether it is due
    w.thread.WaitUntilWritten();
    // Armed only after the heave packet has been taken in, so the stall falls into an idle check
    // and not into the handling of that packet.
    armed = true;
    ExpectDone(entered.get_future(), "the flush");

    // The writer is still stalled at this point, so AddPacket can return only if it does not wait
    // for the writer's file work.
    std::future<void> producer = std::async(std::launch::async, [&] { w.thread.AddPacket(Scan(7, 0, 7.0)); });
    ExpectDone(producer, "a producer's AddPacket during the flush");
    release.set_value();
    ExpectDone(logged.get_future(), "an error logged inside the flush");

    w.thread.WaitUntilWritten();
    w.thread.StopRecording();
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    EXPECT_EQ(f.GetScanCount(false), 1);
    // The line logged during the stall is neither lost nor written elsewhere: it is in the log of
    // the file that stalled.
    EXPECT_NE(f.ReadLog(0, unsigned(f.GetLogSize())).find("flush stalled on the disk"), std::string::npos);
}

TEST(ZelkFileThreadManager, TimeRemainingFromAnotherThread)
{
    EnsureApp();
    TempFolder t;
    RecordingInfo info(std::filesystem::path(t.dir.path().toStdString()));
    // The second argument sets the time that a delayed-heave writer goes on, here 60 s in place of
    // the 150 s seen in the test above.
    ZelkFileThreadManager m(nullptr, std::chrono::seconds(60));
    m.StartRecording(t.File("heave.zqm"), {HeadSetup(0, 1)}, info);
    m.BeginRecording();
    m.AddPacket(HeavePacket(1.0));
    m.StopRecording();
    ASSERT_EQ(m.GetBackgroundCount(), 1u);
    // The player's thread asks too; it sees the same countdown as the manager's own.
    double fromOther = -1.0;
    // join() comes before the value is read, so the plain double needs no lock.
    std::thread([&] { fromOther = m.GetRecordingTimeRemaining(); }).join();
    EXPECT_GT(fromOther, 50.0);
    EXPECT_LE(fromOther, 60.0);
    // Asked later, so the countdown can only be equal or lower.
    EXPECT_LE(m.GetRecordingTimeRemaining(), fromOther);
    m.StopAllRecordings();
    m.StopAll();
}
