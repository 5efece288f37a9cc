// The playback source node over recorded sessions: pacing on an injected clock, seeks, refresh,
// speed changes, the end of the recording with and without repeat, corrupted scans and the
// positions released ahead of each frame.
#include "PlaybackFixtures.h"

#include "Engine/PlaybackStateManager.h"
#include "RecordedSession/RecordedSession.h"
#include "machines/RecordedImageProducer.h"
#include "support/LogCapture.h"

#include <QSignalSpy>
#include <QTimer>

#include <chrono>

using namespace playtest;
using namespace std::chrono_literals;

namespace {

// A producer on a hand-set clock with its recording and a collector. Members are destroyed in
// reverse order, so the producer goes before the session it points to and before the clock value
// its lambda reads.
struct Player {
    // Moves when a test assigns it and not otherwise, so the intervals come out exact. It starts
    // an hour past the epoch and thus differs from a default-constructed time point.
    std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
    SessionFolder folder;
    RecordedSession session;
    RecordedImageProducer producer{[this] { return now; }};
    CollectorNode out;

    // The files are written before the session opens them, and the collector is attached last, so
    // it misses whatever SetSession might send.
    void Open(const std::vector<Ping>& pings, bool positions = false) {
        folder.Write(pings, positions);
        ASSERT_TRUE(session.OpenRecording(folder.Path()));
        producer.SetSession(&session);
        producer.AddOutput(&out);
    }
    // The step the frame timer runs, at the clock's time.
    void Step() { QMetaObject::invokeMethod(&producer, "_PlayFile", Qt::DirectConnection); }
    // When the asked frame is due on the timeline (ms since the start).
    int DueAt(std::chrono::steady_clock::time_point start) const {
        // Time already passed plus the time still to wait: 400 ms after the start with an interval
        // of 600 gives 1000.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
        return int(elapsed) + producer.GetFrameTimer()->interval();
    }
};

}  // namespace

TEST(PlaybackPacing, FramesAreDueAtTheirRecordedTimeOverTheSpeed) {
    struct Case { double speed; int second; int third; };
    for (const Case c : {Case{1.0, 400, 1000}, Case{2.0, 200, 500}, Case{0.5, 800, 2000}}) {
        SCOPED_TRACE(c.speed);
        Player p;
        p.Open(Pings({100.0, 100.4, 101.0, 105.0}));
        p.producer.SetPlayBackSpeed(c.speed);
        p.producer.SeekToFramenumber(0);
        // The seek has already sent the first frame. Clearing here shows that StartPlayback sends
        // it once more by itself.
        p.out.Clear();
        const auto start = p.now;
        p.producer.StartPlayback();
        EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{1}));
        ASSERT_TRUE(p.producer.GetFrameTimer()->isActive());
        EXPECT_EQ(p.DueAt(start), c.second);
        // The clock is set to the due time and the step is called by hand, because the test runs
        // no event loop in which the timer could fire.
        p.now = start + std::chrono::milliseconds(c.second);
        p.Step();
        EXPECT_EQ(p.DueAt(start), c.third);
        p.now = start + std::chrono::milliseconds(c.third);
        p.Step();
        // Each frame out as its scan, then its bathymetry.
        std::vector<int> order;
        // Folds type and ping into one number so that a single vector checks both order and
        // pairing. Ping 2 gives 2 as a scan and 402 as bathymetry.
        for (const Arrival& a : p.out.Arrivals())
            if (a.type == SonarScanType || a.type == BathyPointsType)
                order.push_back(a.type * 100 + a.ping);
        EXPECT_EQ(order, (std::vector<int>{1, 401, 2, 402, 3, 403}));
        p.producer.StopPlayback();
    }
}

TEST(PlaybackPacing, LateStepsAddNoDriftAndOverdueFramesGetZero) {
    Player p;
    p.Open(Pings({100.0, 100.4, 101.0, 101.1}));
    p.producer.SeekToFramenumber(0);
    const auto start = p.now;
    p.producer.StartPlayback();
    // Processing took 250 ms longer than planned: the next frame keeps its place on the timeline.
    p.now = start + 650ms;
    p.Step();
    // The third frame is due 1000 ms after the start and 650 have passed, which leaves 350.
    // Counting the recorded gap of 600 from the late step would push every later frame back.
    EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 350);
    // Far behind: the frames whose time has passed go at once.
    p.now = start + 1500ms;
    p.Step();
    // The fourth frame was due at 1100 ms, 400 before the clock's time, and the wait is held at
    // zero instead of going negative.
    EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 0);
    // Ping 1 appears twice, once from the seek and once from the start. Late frames are still sent
    // in order and none is skipped.
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{1, 1, 2, 3}));
    p.producer.StopPlayback();
}

TEST(PlaybackPacing, SpeedChangeWhilePlayingRestartsTheTimelineAtTheCachedFrame) {
    Player p;
    p.Open(Pings({100.0, 100.5, 101.5}));
    p.producer.SeekToFramenumber(0);
    p.producer.StartPlayback();
    // Well before the second frame's due time of 500 ms, so its arrival below comes from the speed
    // change and not from pacing.
    p.now += 100ms;
    p.out.Clear();
    p.producer.SetPlayBackSpeed(4.0);
    // The cached frame goes at once; the next one is due (101.5 - 100.5) s / 4 later.
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{2}));
    EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 250);
    EXPECT_DOUBLE_EQ(p.producer.GetPlayBackSpeed(), 4.0);
    p.producer.StopPlayback();
}

TEST(PlaybackPacing, FailedOrNegativeTimesGiveZeroDelay) {
    struct Case { double speed; std::vector<double> stamps; const char* logged; };
    // Speed 0 gives no usable delay for the one-second gap, and stamps running from 100 back to 99
    // give a negative one. Both are logged under different messages and end in an interval of 0,
    // so playback goes on without a wait.
    for (const Case& c : {Case{0.0, {100.0, 101.0}, "Getting time to next frame failed"},
                          Case{1.0, {100.0, 99.0}, "Time to next frame negative"}}) {
        SCOPED_TRACE(c.logged);
        LogCapture log("RecordedImageProducer");
        Player p;
        p.Open(Pings(c.stamps));
        p.producer.SetPlayBackSpeed(c.speed);
        p.producer.SeekToFramenumber(0);
        p.producer.StartPlayback();
        EXPECT_TRUE(log.Has(c.logged));
        EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 0);
        p.producer.StopPlayback();
    }
}

TEST(PlaybackSeek, SeekReleasesPositionsScanAndBathyOnceWhileStoppedTwiceWhilePlaying) {
    Player p;
    std::vector<double> stamps;
    for (int i = 0; i < 20; ++i)
        stamps.push_back(1000.0 + 0.5 * i);
    p.Open(Pings(stamps), true);
    p.producer.SeekToFramenumber(10);
    std::vector<Arrival> a;
    // Setups are dropped so that the last two entries are the scan and the bathymetry and all
    // before them must be positions.
    for (const Arrival& x : p.out.Arrivals())
        if (x.type != SonarSetupType)
            a.push_back(x);
    // Frame 10: ping 11, last detection 1004.7602 (ping time 1004.75 and sample 102 at 10 kHz);
    // positions up to 0.045 s past it and at most 10 s back.
    ASSERT_GE(a.size(), 3u);
    EXPECT_EQ(a[a.size() - 2].type, SonarScanType);
    EXPECT_EQ(a.back().type, BathyPointsType);
    EXPECT_EQ(a.back().ping, 11);
    const size_t positions = a.size() - 2;
    for (size_t i = 0; i < positions; ++i) {
        EXPECT_EQ(a[i].type, PosDataType);
        // The window runs from 994.8052 to 1004.8052, with a small allowance for rounding of the
        // doubles.
        EXPECT_GE(a[i].stamp, 1004.8052 - 10.0 - 1e-6);
        EXPECT_LE(a[i].stamp, 1004.8052 + 1e-6);
    }
    // About ten positions a second over the ten-second window. The tolerance of one covers a
    // position falling on either edge.
    EXPECT_NEAR(double(positions), 100.0, 1.0);
    EXPECT_FALSE(p.producer.GetFrameTimer()->isActive());

    p.producer.StartPlayback();
    // Cleared after the start, so the frame sent by StartPlayback does not count. Frame numbers
    // begin at 0 and pings at 1, hence ping 5 for frame 4 below.
    p.out.Clear();
    p.producer.SeekToFramenumber(4);
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{5, 5}));
    EXPECT_EQ(p.out.PingsOf(SonarScanType), (std::vector<int>{5, 5}));
    EXPECT_FALSE(p.producer.IsStopped());
    p.producer.StopPlayback();
}

TEST(PlaybackSeek, RefreshSendsTheSetupWithAllBitsThenTheFrame) {
    Player p;
    p.Open(Pings({10.0, 11.0, 12.0}));
    p.producer.SeekToFramenumber(1);
    p.out.Clear();
    p.producer.RefreshCurrentImage();
    const std::vector<Arrival> a = p.out.Arrivals();
    // Stops the test on a wrong count, since the lines below index the three arrivals directly.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].type, SonarSetupType);
    EXPECT_EQ(a[0].hint, ~uint64_t(0));
    EXPECT_EQ(a[1].type, SonarScanType);
    EXPECT_EQ(a[2].ping, 2);
}

TEST(PlaybackEnd, EndWithoutRepeatShowsTheFirstFrameAndFinishes) {
    Player p;
    p.Open(Pings({10.0, 10.1, 10.2}));
    QSignalSpy finished(&p.producer, &RecordedImageProducer::PlaybackFinished);
    LogCapture log("RecordedImageProducer");
    p.producer.SeekToFramenumber(0);
    p.producer.StartPlayback();
    p.Step();
    EXPECT_EQ(finished.count(), 0);
    // Sends the last frame and, with no successor cached, runs the end in the same step: finishing
    // does not take a further one.
    p.Step();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_TRUE(p.producer.IsStopped());
    EXPECT_FALSE(p.producer.GetFrameTimer()->isActive());
    EXPECT_TRUE(log.Has("No cached data"));
    // Seek, start, two steps: frames 1, 1, 2, 3; then the end shows frame 1 again.
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{1, 1, 2, 3, 1}));
    // The session itself is back at frame 0 too, not just the picture.
    EXPECT_EQ(p.session.GetCurrentFramenumber(), 0);
}

TEST(PlaybackEnd, RepeatGoesOnFromTheFirstFrameWithItsSuccessorCached) {
    Player p;
    p.Open(Pings({10.0, 10.1, 10.2}));
    QSignalSpy finished(&p.producer, &RecordedImageProducer::PlaybackFinished);
    p.producer.SetRepeatPlay(true);
    p.producer.SeekToFramenumber(0);
    p.producer.StartPlayback();
    p.Step();
    p.Step();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(p.producer.IsStopped());
    // By now the first wrap is over and has sent ping 1. What follows must begin with ping 2, the
    // successor cached during the wrap.
    p.out.Clear();
    p.Step();
    p.Step();
    // After the wrap the frames go on 2, 3 with their scans (none is lost to the wrap), and the
    // next end shows the first frame and plays it again.
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{2, 3, 1, 1}));
    EXPECT_EQ(p.out.PingsOf(SonarScanType), (std::vector<int>{2, 3, 1, 1}));
    p.producer.StopPlayback();
}

// A recording of one frame with repeat: each end restarts it, and a restart that ends at once
// waits for the frame timer instead of going deeper.
TEST(PlaybackEnd, RepeatOfOneFrameLoopsThroughTheTimer) {
    Player p;
    p.Open(Pings({10.0}));
    QSignalSpy finished(&p.producer, &RecordedImageProducer::PlaybackFinished);
    p.producer.SetRepeatPlay(true);
    p.producer.SeekToFramenumber(0);
    p.producer.StartPlayback();  // overflowed the stack before
    for (int round = 0; round < 50; ++round) {
        ASSERT_TRUE(p.producer.GetFrameTimer()->isActive());
        // A single frame has no successor to take a delay from, so the wait is the fixed repeat
        // pause.
        EXPECT_EQ(p.producer.GetFrameTimer()->interval(), RecordedImageProducer::kRepeatPauseMs);
        p.out.Clear();
        p.Step();
        const size_t sent = p.out.PingsOf(BathyPointsType).size();
        // Each round must send something, yet no more than a few frames. A restart that kept
        // calling itself would break the upper bound, and a stalled loop the lower one.
        EXPECT_GE(sent, 1u);
        EXPECT_LE(sent, 4u);
    }
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(p.producer.IsStopped());
    p.producer.StopPlayback();
    // Stopping has to disarm the pending repeat as well, or the timer would start the frame again.
    EXPECT_FALSE(p.producer.GetFrameTimer()->isActive());
}

TEST(PlaybackEnd, SeekPastTheEndRunsTheEndStepsFirst) {
    Player p;
    p.Open(Pings({10.0, 10.1, 10.2}));
    QSignalSpy finished(&p.producer, &RecordedImageProducer::PlaybackFinished);
    // Three frames are numbered 0 to 2, so 7 lies past the end. The end steps finish playback and
    // show ping 1, and the seek then sends the current frame, which is why ping 1 is expected
    // twice.
    p.producer.SeekToFramenumber(7);
    EXPECT_EQ(finished.count(), 1);
    const std::vector<Arrival> a = p.out.Arrivals();
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.front().type, SonarSetupType);
    EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{1, 1}));
}

TEST(PlaybackUnattached, StartWithoutSessionFinishesAtOnceAndSeeksDoNothing) {
    RecordedImageProducer producer;
    CollectorNode out;
    producer.AddOutput(&out);
    QSignalSpy finished(&producer, &RecordedImageProducer::PlaybackFinished);
    // With nothing to play, the finished signal comes from within the call, so a listener is not
    // left waiting for an end.
    producer.StartPlayback();
    EXPECT_EQ(finished.count(), 1);
    producer.SeekToFramenumber(3);
    producer.RefreshCurrentImage();
    // The speed is kept even with no session attached.
    producer.SetPlayBackSpeed(3.0);
    EXPECT_DOUBLE_EQ(producer.GetPlayBackSpeed(), 3.0);
    EXPECT_TRUE(out.Arrivals().empty());
    // Packets handed to the source go nowhere.
    producer.ProcessPacket(std::make_shared<SonarScanPacket>(rectest::MakeScan(1, 0, 0, 2, 2, 0, 1.0)));
    EXPECT_TRUE(out.Arrivals().empty());
}

TEST(PlaybackFrames, CorruptedScansAreLoggedAndStillReleased) {
    Player p;
    std::vector<Ping> pings = Pings({1.0, 2.0, 3.0, 4.0});
    pings[1].beams = 0;
    // One sample above the accepted count, while the next ping sits exactly on it. With the ping
    // of zero beams this makes two logged frames, each counted once.
    pings[2].samples = 4097;
    pings[3].samples = 4096;
    p.Open(pings);
    LogCapture log("RecordedImageProducer");
    p.producer.SeekToFramenumber(0);
    p.producer.StartPlayback();
    p.Step();
    p.Step();
    EXPECT_EQ(log.Count("WARNING:: Corrupted Frame"), 2u);
    // A corrupted scan keeps its place in the sequence. Ping 4 is not in the list because two
    // steps after the start reach ping 3.
    EXPECT_EQ(p.out.PingsOf(SonarScanType), (std::vector<int>{1, 1, 2, 3}));
    p.producer.StopPlayback();
}

TEST(PlaybackFrames, ScanIndexedAndBathyOnlyRecordingsArePacedByTheirOwnStamps) {
    {
        Player p;
        std::vector<Ping> pings = Pings({50.0, 50.5, 51.5});
        for (Ping& ping : pings)
            ping.bathy = false;
        p.Open(pings);
        ASSERT_TRUE(p.session.IsScanIndexed());
        p.producer.SeekToFramenumber(0);
        p.producer.StartPlayback();
        // With no bathymetry the delay comes from the scans: 50.5 - 50.0 s is 500 ms.
        EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 500);
        EXPECT_EQ(p.out.CountOf(BathyPointsType), 0u);
        p.producer.StopPlayback();
    }
    {
        // Without water column each frame releases an empty ping and the bathymetry.
        Player p;
        std::vector<Ping> pings = Pings({50.0, 50.25});
        for (Ping& ping : pings)
            ping.scan = false;
        p.Open(pings);
        p.producer.SeekToFramenumber(0);
        p.producer.StartPlayback();
        EXPECT_EQ(p.producer.GetFrameTimer()->interval(), 250);
        // The empty ping carries the frame's ping number, so it can still be matched with its
        // bathymetry. The two entries come from the seek and the start.
        EXPECT_EQ(p.out.PingsOf(SonarScanType), (std::vector<int>{1, 1}));
        EXPECT_EQ(p.out.PingsOf(BathyPointsType), (std::vector<int>{1, 1}));
        p.producer.StopPlayback();
    }
}

TEST(PlaybackState, SetupsOfTheSessionAndStatesOfTheManagerEnterTheGraph) {
    Player p;
    p.Open(Pings({1.0, 2.0}));
    PlaybackStateManager manager;
    p.producer.SetStateManager(&manager);
    // Attaching the manager may itself send a state; clearing afterwards leaves just the two
    // changes below to be counted.
    p.out.Clear();
    manager.SetBrightnessContrast(0.3f, 0.7f);
    p.session.SetOrientationAngleOverride(5.0f);
    const std::vector<Arrival> a = p.out.Arrivals();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].type, SystemStateType);
    EXPECT_EQ(a[0].hint, 0x1u);
    EXPECT_EQ(a[1].type, SonarSetupType);
    // After both are detached, further changes must not reach the graph, so the count stays at 2.
    // The manager is also destroyed before the producer, which by then no longer points to it.
    p.producer.SetStateManager(nullptr);
    p.producer.SetSession(nullptr);
    manager.SetBrightnessContrast(0.1f, 0.2f);
    p.session.SetOrientationAngleOverride(6.0f);
    EXPECT_EQ(p.out.Arrivals().size(), 2u);
}

TEST(PlaybackReading, ReleasedPingsAndStampsMatchTheIndependentReader) {
    Player p;
    std::vector<Ping> pings;
    for (int i = 0; i < 12; ++i)
        pings.push_back({100 + 3 * i, 500.0 + 0.2 * i});
    p.Open(pings);
    p.producer.SetPlayBackSpeed(1000.0);
    p.producer.SeekToFramenumber(0);
    p.out.Clear();
    p.producer.StartPlayback();
    // Twelve frames take the start and eleven steps, the last of which also runs the end. The
    // guard turns a playback that never stops into a failure instead of a hang.
    for (int guard = 0; guard < 100 && !p.producer.IsStopped(); ++guard)
        p.Step();
    ASSERT_TRUE(p.producer.IsStopped());
    std::vector<std::pair<int, double>> released;
    for (const Arrival& a : p.out.Arrivals())
        if (a.type == BathyPointsType)
            released.push_back({a.ping, a.stamp});
    released.pop_back();  // the first frame shown again at the end
    const QJsonObject reader = rectest::ReadWithPython(p.folder.File());
    std::vector<std::pair<int, double>> expected;
    for (const auto& v : reader["bathy"].toArray()) {
        const QJsonObject o = v.toObject();
        expected.push_back({o["ping"].toInt(), 0.0});
    }
    const QJsonArray scans = reader["scans"].toArray();
    ASSERT_EQ(size_t(scans.size()), expected.size());
    // Pairs the two lists by index: ping numbers come from the bathymetry records and times from
    // the scans, which works because this recording has one of each per frame in the same order.
    for (int i = 0; i < scans.size(); ++i)
        expected[size_t(i)].second = scans[i].toObject()["time"].toDouble();
    // Compares the doubles exactly, so a stamp rounded on its way through the producer would fail.
    EXPECT_EQ(released, expected);
}
