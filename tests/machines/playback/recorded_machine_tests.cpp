// The recorded data machine on its own thread: opening recordings (bathy- and scan-indexed,
// two heads, an empty folder), the stored processing state reaching the graph, the command gate
// and its bursts, queries from the caller's thread, privilege, errors, tear-down.
#include "PlaybackFixtures.h"

#include "Engine/PlaybackStateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "imaging/ImagePresenter.h"
#include "machines/PlaybackBuilder.h"
#include "machines/RecordedDataMachine.h"
#include "machines/RecordedImageProducer.h"
#include "nodes/BrightnessContrastNode.h"
#include "nodes/MedianFilterNodes.h"
#include "services/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/PrivateNetwork.h"

#include <QEventLoop>
#include <QJsonArray>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <QSemaphore>
#include <QSignalSpy>
#include <QMutex>
#include <QThread>
#include <QTimer>

using namespace playtest;

namespace {

// Couples a machine with a collector on its producer's output. Members are destroyed in reverse
// order, so the collector goes before the machine and must be detached while both still exist.
struct Machine {
    RecordedDataMachine machine;
    CollectorNode out;

    Machine() {
        // A query waits for the start-up, which runs before any posted call.
        machine.GetNumberOfFrames();
        machine.GetProducer()->AddOutput(&out);
    }
    ~Machine() {
        // Detach first: the producer must not keep a pointer to a collector that is about to be
        // destroyed. Cleanup comes after, while the machine is still whole.
        machine.GetProducer()->RemoveOutput(&out);
        machine.Cleanup();
    }
    // Posted commands have run once a query has come back.
    void Barrier() { machine.GetCurrentFramenumber(); }
};

// Gives each frame one ping per head, the second head half a second later. The heads count
// differently, so a mix-up shows: four frames give 10, 11, 12, 13 on head 0 and 500, 502, 504, 506
// on head 1.
std::vector<Ping> TwoHeads(int frames) {
    std::vector<Ping> pings;
    for (int i = 0; i < frames; ++i) {
        pings.push_back({10 + i, 100.0 + i});
        Ping secondary{500 + 2 * i, 100.0 + i + 0.5};
        secondary.head = 1;
        pings.push_back(secondary);
    }
    return pings;
}

}  // namespace

TEST(RecordedMachine, OpensRecordingsAndAnswersFromTheSession) {
    SessionFolder bathy, scans;
    bathy.Write(Pings({1.0, 2.0, 3.0, 4.0}));
    std::vector<Ping> scanPings = Pings({1.0, 2.0, 3.0});
    // Without bathymetry the recording can only be indexed by its scans, which the machine reports
    // below as model kind 1 instead of 0.
    for (Ping& p : scanPings)
        p.bathy = false;
    scans.Write(scanPings);
    QTemporaryDir empty;

    Machine m;
    EXPECT_FALSE(m.machine.OpenRecording(empty.path()));
    EXPECT_EQ(m.machine.GetRecordedSession(), nullptr);
    EXPECT_EQ(m.machine.GetNumberOfFrames(), 0u);

    ASSERT_TRUE(m.machine.OpenRecording(bathy.Path()));
    EXPECT_EQ(m.machine.GetNumberOfFrames(), 4u);
    EXPECT_EQ(m.machine.CurrentFolderPath(), bathy.Path());
    EXPECT_EQ(m.machine.GetModelKind(), 0);
    EXPECT_EQ(m.machine.GetStateManager()->GetMachineState(), 3);
    EXPECT_TRUE(m.machine.HasPrivilege(0));
    EXPECT_FALSE(m.machine.HasPrivilege(1));
    // A failed open leaves the open recording in place.
    EXPECT_FALSE(m.machine.OpenRecording(empty.path()));
    EXPECT_EQ(m.machine.CurrentFolderPath(), bathy.Path());

    ASSERT_TRUE(m.machine.OpenRecording(scans.Path()));
    EXPECT_EQ(m.machine.GetModelKind(), 1);
    EXPECT_EQ(m.machine.GetNumberOfFrames(), 3u);
    // Frames count from zero and these pings from one, so frame 2 is ping 3. The collector must
    // hold that ping alone, which also shows that neither opening sent a scan.
    m.machine.SeekToFramenumber(2);
    m.Barrier();
    EXPECT_EQ(m.out.PingsOf(SonarScanType), (std::vector<int>{3}));
    EXPECT_EQ(m.machine.GetCurrentFramenumber(), 2);
}

TEST(RecordedMachine, StoredProcessingStateReachesTheGraphOnOpening) {
    {
        // The values are written and synced before the machine exists, so they can only reach the
        // node by being read back from the store.
        SettingsPtr store = OpenSettings("zelkgui");
        store->setValue("Gui/brightness", 0.3);
        store->setValue("Gui/contrast", 0.7);
        store->sync();
    }
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0}));
    Machine m;
    // The spy is attached before the opening because the states it has to catch are sent during
    // it.
    QSignalSpy states(m.machine.GetStateManager(), &StateManager::SystemStateChanged);
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    auto* bc = dynamic_cast<BrightnessContrastNode*>(m.machine.GetBuilder()->GetNode("BrightnessContrastNode"));
    ASSERT_NE(bc, nullptr);
    EXPECT_FLOAT_EQ(bc->GetBrightness(), 0.3f);
    EXPECT_FLOAT_EQ(bc->GetContrast(), 0.7f);
    QCoreApplication::processEvents();
    bool all = false;
    // The second signal argument is the hint. One signal with all 64 bits set is enough; others
    // with narrower hints may come before or after it.
    for (const QList<QVariant>& s : states)
        all = all || s.at(1).value<uint64_t>() == ~uint64_t(0);
    EXPECT_TRUE(all);
    // Nothing is sent into the graph by the opening itself.
    EXPECT_EQ(m.out.CountOf(BathyPointsType), 0u);
}

TEST(RecordedMachine, OfABurstOfSeeksOnlyTheLastRuns) {
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0, 3.0, 4.0, 5.0}));
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    LogCapture log("RecordedDataMachine");
    // Hold the machine thread so that the three calls queue up behind it.
    QSemaphore hold;
    // The semaphore starts at zero, so this call blocks the machine's thread until the release
    // below. It holds a reference to a local variable, and the barrier makes sure it has returned
    // before that variable goes out of scope.
    QMetaObject::invokeMethod(&m.machine, [&] { hold.acquire(); }, Qt::QueuedConnection);
    m.machine.SeekToFramenumber(1);
    m.machine.SeekToFramenumber(3);
    m.machine.SeekToFramenumber(2);
    hold.release();
    m.Barrier();
    // The last seek asked for frame 2, which is ping 3. The highest frame of the burst was 3, so
    // keeping the largest instead of the latest request would give ping 4 here.
    EXPECT_EQ(m.out.PingsOf(BathyPointsType), (std::vector<int>{3}));
    EXPECT_EQ(log.Count("Invoking SeekToFramenumber"), 3u);
    std::vector<std::string> counts;
    // Every call is logged, even one that is skipped. The number falls as the queue drains: 2 and
    // 1 belong to the skipped seeks, 0 to the one that ran. Taking just the last character works
    // because the counts have one digit.
    for (const LogCapture::Line& l : log.Lines())
        if (l.message.rfind("RecordedDataMachine::SeekToFramenumber -- Count : ", 0) == 0)
            counts.push_back(l.message.substr(l.message.size() - 1));
    EXPECT_EQ(counts, (std::vector<std::string>{"2", "1", "0"}));
}

TEST(RecordedMachine, TwoHeadRecordingPlaysEitherHeadWithPlainPingNumbers) {
    SessionFolder folder;
    folder.Write(TwoHeads(4));
    // The expected numbers come from a separate Python reader of the same file, so an error shared
    // by the session's writing and reading would not hide itself.
    const QJsonObject reader = rectest::ReadWithPython(folder.File());
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    EXPECT_TRUE(m.machine.HasPrivilege(0));
    EXPECT_TRUE(m.machine.HasPrivilege(1));
    m.machine.SetPrivilege(1);
    m.Barrier();
    // No seek was made: switching the head alone shows a frame, the first one of the second head.
    EXPECT_EQ(m.out.PingsOf(BathyPointsType), (std::vector<int>{500}));
    const QJsonArray slave = reader["bathy_slave"].toArray();
    ASSERT_EQ(m.machine.GetNumberOfFrames(), unsigned(slave.size()));
    for (int f = 0; f < slave.size(); ++f) {
        const QJsonObject o = slave[f].toObject();
        const uint32_t ping = uint32_t(o["ping"].toInt());
        // The head sits above bit 28 of the key. Ping 500 on head 1 becomes 536870912 + 500 =
        // 536871412, or 0x200001F4.
        const uint32_t key = ping + (uint32_t(o["head"].toInt()) << 29);
        // Guards the comparisons below: for head 0 the key equals the plain ping number, and the
        // session's and the machine's answers could not be told apart.
        ASSERT_GE(key, 0x20000000u);
        // The session keeps the head bits; the machine answers the plain ping number.
        EXPECT_EQ(m.machine.GetRecordedSession()->AbsalouteFrame2UniquePing(f), key) << f;
        EXPECT_EQ(m.machine.AbsalouteFrame2UniquePing(f), ping) << f;
        // The way back needs the full key with its head bits, not the plain number that the
        // machine hands out.
        EXPECT_EQ(m.machine.UniquePing2AbsoluteFrame(key), f);
    }
}

TEST(RecordedMachine, FailuresOfCommandsAndQueriesLeaveTheMachineRunning) {
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0}));
    Machine m;
    QSignalSpy errors(&m.machine, &DataMachine::Error);
    // No recording yet: the tag command fails and is reported once.
    m.machine.TagScan(std::make_shared<TagInfo>());
    m.Barrier();
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().startsWith("Error in RecordedDataMachine::TagScan : "));
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    // A frame the session does not know: the query fails, no signal, the preset comes back.
    LogCapture log("RecordedDataMachine");
    // The recording has frames 0 and 1 only. The preset for this query is 0, so a caller sees a
    // failure as ping 0 and finds the reason only in the log.
    EXPECT_EQ(m.machine.AbsalouteFrame2UniquePing(99), 0u);
    EXPECT_TRUE(log.Has("Failed executing command in RecordedDataMachine::AbsalouteFrame2UniquePing"));
    // Pending events are handled before counting, so a queued error signal would still be noticed.
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(m.machine.GetNumberOfFrames(), 2u);
}

TEST(RecordedMachine, MaskSizeChangeShowsTheFrameAgainAndPresenterStatesAreFiltered) {
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0, 3.0}));
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    m.machine.SeekToFramenumber(1);
    m.machine.SetMedianFilterMaskSize(5);
    m.Barrier();
    // Ping 2 comes once from the seek to frame 1 and once from the new mask size. Both commands
    // run although they were posted back to back: one kind of command does not displace another.
    EXPECT_EQ(m.out.PingsOf(BathyPointsType), (std::vector<int>{2, 2}));
    EXPECT_EQ(m.machine.GetBuilder()->GetMedianFilterNode()->GetMedianFilterMaskSize(), 5);
    EXPECT_EQ(m.machine.GetStateManager()->GetMedianFilterMaskSize(), 5);

    // Only a unit-system change of the presenter reaches the GUI (frames of the graph may bring
    // states of their own: count only the two sent here).
    ImagePresenter* presenter = m.machine.GetBuilder()->GetImagePresenter();
    // This object serves as a marker: the handler compares pointers, so states sent by anyone else
    // are left out of the list.
    auto state = std::make_shared<SystemState>();
    std::vector<uint64_t> hints;
    QMutex lock;
    // A direct connection runs the handler in whichever thread emits the signal, hence the mutex
    // around the list.
    QObject::connect(&m.machine, &DataMachine::SystemStateChanged, &m.machine,
                     [&](std::shared_ptr<SystemState> s, uint64_t hint) {
                         QMutexLocker l(&lock);
                         if (s == state)
                             hints.push_back(hint);
                     }, Qt::DirectConnection);
    emit presenter->SystemStateChanged(state, 0x1);
    // All bits set includes the unit-system bit, so this one passes, while 0x1 above is dropped.
    emit presenter->SystemStateChanged(state, ~uint64_t(0));
    m.Barrier();
    QMutexLocker l(&lock);
    EXPECT_EQ(hints, (std::vector<uint64_t>{~uint64_t(0)}));
}

TEST(RecordedMachine, PlaysToTheEndAtHighSpeedAndReportsStopped) {
    SessionFolder folder;
    std::vector<double> stamps;
    // The stamps run from 10.0 to 12.9 s, which would take about three seconds at normal speed.
    for (int i = 0; i < 30; ++i)
        stamps.push_back(10.0 + 0.1 * i);
    folder.Write(Pings(stamps));
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    QEventLoop loop;
    QObject context;
    // The context object lives in the test's thread and the connection is queued, so the quit runs
    // inside the loop. A direct quit arriving before exec() would be lost and the test would wait
    // for the timeout.
    QObject::connect(m.machine.GetProducer(), &RecordedImageProducer::PlaybackFinished, &context,
                     [&] { loop.quit(); }, Qt::QueuedConnection);
    // Turns a playback that never finishes into a failure after 20 s: exec() then returns 1
    // instead of 0.
    QTimer::singleShot(20000, &loop, [&] { loop.exit(1); });
    m.machine.SetPlayBackSpeed(1.0e6);
    m.machine.SeekToFramenumber(0);
    m.machine.StartPlayback();
    ASSERT_EQ(loop.exec(), 0);
    m.Barrier();
    EXPECT_FALSE(m.machine.GetStateManager()->IsPlaying());
    EXPECT_DOUBLE_EQ(m.machine.GetPlaybackStateManager()->GetPlayBackSpeed(), 1.0e6);
    // The first 1 comes from the seek to frame 0. Playback then sends all 30 pings, ping 1
    // included, and at the end the first frame is shown once more: 32 entries in all.
    std::vector<int> expected = {1};
    for (int i = 1; i <= 30; ++i)
        expected.push_back(i);
    expected.push_back(1);
    EXPECT_EQ(m.out.PingsOf(BathyPointsType), expected);
}

TEST(RecordedMachine, QueriesAfterCleanupReturnTheirPresetAtOnce) {
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0}));
    // The Machine helper is not used here, because the test itself decides when to clean up and
    // when to destroy.
    auto machine = std::make_unique<RecordedDataMachine>();
    ASSERT_TRUE(machine->OpenRecording(folder.Path()));
    machine->Cleanup();
    // The same folder opened a moment ago, so the refusal comes from the tear-down and not from
    // the recording.
    EXPECT_FALSE(machine->OpenRecording(folder.Path()));
    EXPECT_EQ(machine->GetNumberOfFrames(), 0u);
    const ZELK_PING_TIME t = machine->GetCurrentPingTime();
    EXPECT_EQ(t.first, 0.0);
    EXPECT_EQ(t.second, ~uint64_t(0));
    // Commands after the tear-down are posted and never run.
    machine->SeekToFramenumber(1);
    // Destroys the machine while the seek above is still pending.
    machine.reset();
}

TEST(RecordedMachine, TagsOfThePlayedRecordingGoThroughTheSession) {
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0, 3.0}));
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    // Atomic because the direct connection counts in the emitting thread, while the test reads the
    // value from its own.
    std::atomic<int> changes{0};
    QObject::connect(&m.machine, &RecordedDataMachine::tagsChanged, &m.machine, [&] { ++changes; },
                     Qt::DirectConnection);
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetPingNumber(2);
    tag->SetDescription("wreck");
    m.machine.TagScan(tag);
    m.Barrier();
    EXPECT_EQ(changes.load(), 1);
    const TagInfoSet tags = m.machine.GetAllTags();
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ((*tags.begin())->GetDescription(), "wreck");
    // Reads the file while the recording is still open: the tag must be on disk as soon as the
    // command has run, not only after closing.
    const QJsonArray stored = rectest::ReadWithPython(folder.File())["tags"].toArray();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].toObject()["description"].toString(), "wreck");
    EXPECT_TRUE(m.machine.DeleteTag(tag));
    // The second deletion finds no such tag and says so by returning false.
    EXPECT_FALSE(m.machine.DeleteTag(tag));
    EXPECT_TRUE(m.machine.GetAllTags().empty());
}

// A tag written while the session folder was renamed goes to the file where it lies now; a write
// the file system refuses names the file and the cause, and the recording plays on.
TEST(RecordedMachine, TagWritesFollowTheOpenFileAndFailuresNameFileAndCause) {
    ASSERT_TRUE(InPrivateNetwork()) << "the playback tests run in a namespace of their own";
    SessionFolder folder;
    folder.Write(Pings({1.0, 2.0, 3.0}));
    Machine m;
    ASSERT_TRUE(m.machine.OpenRecording(folder.Path()));
    QSignalSpy errors(&m.machine, &DataMachine::Error);
    const QString moved = folder.dir.filePath("moved");
    // An open file follows its folder through a rename, but the path used for opening no longer
    // exists. A write that went by the old path would fail here.
    ASSERT_TRUE(QDir().rename(folder.Path(), moved));
    const QString file = moved + "/0/sonarFile.zqm";
    auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
    tag->SetPingNumber(2);
    tag->SetDescription("after the rename");
    m.machine.TagScan(tag);
    m.Barrier();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.count(), 0) << errors.value(0).value(0).toString().toStdString();
    ASSERT_EQ(m.machine.GetAllTags().size(), 1u);
    EXPECT_EQ(rectest::ReadWithPython(file.toStdString())["tags"].toArray().size(), 1);

    // Two mounts are needed, because the first bind ignores the read-only flag. Binding the folder
    // onto itself makes it a mount of its own, and the remount then makes that one read-only while
    // the rest of the file system stays writable.
    const QByteArray area = QFile::encodeName(moved);
    ASSERT_EQ(::mount(area.constData(), area.constData(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, area.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    auto refused = std::make_shared<TagInfo>(TagInfo::CreateNew());
    refused->SetPingNumber(3);
    m.machine.TagScan(refused);
    m.Barrier();
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().endsWith("The new tag was not saved to " + file + ": Read-only file system"))
        << errors.at(0).at(0).toString().toStdString();
    // The refused tag must not stay in memory either, or the list would differ from the file.
    EXPECT_EQ(m.machine.GetAllTags().size(), 1u);
    // The played file is still open: frames are read and shown.
    m.out.Clear();
    m.machine.SeekToFramenumber(2);
    m.Barrier();
    EXPECT_EQ(m.machine.GetCurrentFramenumber(), 2);
    EXPECT_GT(m.out.CountOf(SonarScanType), 0u);
    // A lazy unmount succeeds even while files below it are in use, where a plain one could fail
    // as busy. It has to happen before the temporary folder is removed.
    ASSERT_EQ(::umount2(area.constData(), MNT_DETACH), 0) << std::strerror(errno);
}
