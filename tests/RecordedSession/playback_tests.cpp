// Playing a recorded session: the cursor across segments with each segment's setup, the
// end of the stream, water-column scans found by ping or made empty, scan completion, the
// orientation override and the navigation window.
#include "RecTestSupport.h"

#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "navigation/records/Tss1Position.h"

#include <QDir>
#include <QFile>

#include <cmath>

using namespace rectest;

namespace {
// Both frame numbers are inclusive. They count bathymetry pings, or scans when the recording has
// no bathymetry.
struct Segment {
    int firstFrame;
    int lastFrame;
    int gain;  // marks the segment's setup
};

// The temporary folder is deleted together with this object, so it has to outlive any session that
// reads from it.
struct Session {
    QTemporaryDir dir;
    QString Path() const { return dir.filePath("2023-09-01-11_03_49"); }
    // Asking for the path also creates the session folder and its "0" subfolder. Calling it again
    // does no harm, since mkpath succeeds on a folder that exists.
    std::string File() const
    {
        QDir().mkpath(Path() + "/0");
        return (Path() + "/0/sonarFile.zqm").toStdString();
    }
};

// The range of 10 to 50 and the velocity of 1480 are the inputs for the expected values in the
// empty-scan and scan-completion tests; changing them shifts those results.
void WriteSetup(ZelkFile_V7& f, unsigned index, int gain)
{
    SonarSetup setup;
    setup.GetSetupData().gain = gain;
    setup.SetSoundVelocity(1480.0f);
    setup.SetStartRange(10.0);
    setup.SetStopRange(50.0);
    f.WriteSonarSetup(index, &setup);
}

// Bathymetry pings with the given numbers (one second apart), scans with the given numbers,
// and one segment per entry of `segments`.
void WriteRecording(const std::string& path, const std::vector<int>& bathyPings, const std::vector<int>& scanPings,
                    const std::vector<Segment>& segments)
{
    // A failed ASSERT in this helper returns from the helper only, and the calling test carries on
    // with an incomplete file.
    ZelkFile_V7 f;
    f.Create(path);
    for (std::size_t i = 0; i < bathyPings.size(); ++i)
        ASSERT_TRUE(f.WriteBathy(*MakeBathy(bathyPings[i], 0, 0, 3, 1000.0 + double(i))));
    // Scan times start at 2000 and bathymetry times at 1000, so the two can be paired by ping
    // number but not by time.
    for (std::size_t i = 0; i < scanPings.size(); ++i)
        ASSERT_TRUE(f.WriteScan(*MakeScan(scanPings[i], 0, 0, 4, 8, 0, 2000.0 + double(i))));
    for (std::size_t i = 0; i < segments.size(); ++i) {
        SegmentInfo s;
        // A recording without bathymetry has its segments counted in scans; the other pair of
        // limits keeps its default.
        const bool scans = bathyPings.empty();
        (scans ? s.absoluteStartScan : s.absoluteStartBathy) = segments[i].firstFrame;
        (scans ? s.absoluteStopScan : s.absoluteStopBathy) = segments[i].lastFrame;
        f.WriteSegment(unsigned(i), s);
        WriteSetup(f, unsigned(i), segments[i].gain);
    }
    f.Close();
}

// The lambdas capture this, so the object must stay where it was built: a copy or a move would
// leave them filling the old one. Connect it after opening to see only what playback announces.
struct Signals {
    std::vector<int> setupGains;
    std::vector<float> setupTilts;
    int ends = 0;
    explicit Signals(RecordedSession& s)
    {
        QObject::connect(&s, &RecordedSession::SonarSetupChanged, [this](std::shared_ptr<ISonarSetup> setup, auto hint) {
            EXPECT_EQ(hint, SonarSetupHint::EnumType(-1));
            // ASSERT returns from the lambda alone, which keeps a null setup from being
            // dereferenced below.
            ASSERT_TRUE(setup);
            setupGains.push_back(setup->GetSetupData().gain);
            setupTilts.push_back(setup->GetTiltAngle());
        });
        QObject::connect(&s, &RecordedSession::endOfStream, [this] { ++ends; });
    }
};

// Pings 10 11 12 | 20 21 22 in two segments; scans at 10 (frame 0 exactly) and 19 (7 pings
// after frame 2's ping, 8 after frame 1's).
struct TwoSegments : ::testing::Test {
    // Members are destroyed in reverse order, so the session lets go of the file before the folder
    // is deleted. Keep the folder first.
    Session folder;
    RecordedSession session;
    void SetUp() override
    {
        WriteRecording(folder.File(), {10, 11, 12, 20, 21, 22}, {10, 19}, {{0, 2, 1}, {3, 5, 2}});
        ASSERT_TRUE(session.OpenRecording(folder.Path()));
        ASSERT_EQ(session.GetNumberOfFrames(), 6u);
        ASSERT_FALSE(session.IsScanIndexed());
    }
};
}  // namespace

TEST_F(TwoSegments, PlaysFramesInOrderWithEachSegmentsSetupThenEnds)
{
    const std::vector<std::uint8_t> before = FileBytes(folder.File());
    Signals sig(session);
    std::vector<int> pings, gains;
    // false reads the frame under the cursor and true steps on first. Starting with true would
    // skip frame 0. The null that ends the loop comes together with endOfStream.
    for (auto b = session.GetNextBathy(false); b; b = session.GetNextBathy(true)) {
        pings.push_back(int(b->GetHeader().ping_number));
        // Reading a frame has already moved the session to that frame's segment, so the setup
        // asked for now must belong to it.
        gains.push_back(session.GetSonarSetup()->GetSetupData().gain);
        // The ping was pushed just above, hence the - 1: frame 0 is at 1000, frame 5 at 1005.
        EXPECT_DOUBLE_EQ(session.GetCurrentPingTime().first, 1000.0 + double(pings.size() - 1));
    }
    EXPECT_EQ(pings, (std::vector<int>{10, 11, 12, 20, 21, 22}));
    EXPECT_EQ(gains, (std::vector<int>{1, 1, 1, 2, 2, 2}));
    // Six frames give two announcements, one at the first read and one on crossing from frame 2 to
    // 3.
    EXPECT_EQ(sig.setupGains, (std::vector<int>{1, 2}));
    EXPECT_EQ(sig.ends, 1);
    // Playback leaves the recording as it was.
    EXPECT_EQ(FileBytes(folder.File()), before);
}

TEST_F(TwoSegments, ScansByPingWithinSevenPingsOtherwiseEmpty)
{
    struct Case { unsigned frame; int expectPing; bool recorded; };
    // The search goes forward only. Ping 12 reaches scan 19, exactly 7 ahead, while ping 11 is 8
    // away and gets an empty scan. Ping 20 gets one too, although scan 19 is just 1 behind it. A
    // found scan keeps its own number, an empty one takes the frame's.
    for (const Case c : {Case{0, 10, true}, Case{1, 11, false}, Case{2, 19, true}, Case{3, 20, false}}) {
        SCOPED_TRACE(c.frame);
        auto scan = session.GetScanAtAbsoluteFrame(c.frame);
        ASSERT_TRUE(scan);
        EXPECT_EQ(scan->GetPingNumber(), c.expectPing);
        // The recorded form accepts an equal ping number only, so frame 2 gives nothing here even
        // though the call above found scan 19 for it.
        auto recorded = session.GetRecordedScanAtAbsoluteFrame(c.frame);
        EXPECT_EQ(bool(recorded), c.frame == 0);
        if (c.recorded) {
            EXPECT_EQ(scan->GetHeader().ping.beam_count, 4);
            continue;
        }
        // The empty ping: 100 beams of 100 zero samples over the setup's range window.
        const auto setup = session.GetSonarSetup();
        const SonarScanHeader& h = scan->GetHeader();
        EXPECT_EQ(h.ping.beam_count, 100);
        EXPECT_EQ(h.ping.sample_count, 100);
        EXPECT_EQ(scan->GetSamples(), std::vector<std::uint8_t>(10000, 0));
        EXPECT_EQ(scan->GetBeamAngles(), std::vector<float>(100, 0.0f));
        // The field has all 32 bits set, which as a float is a NaN and unequal even to itself.
        // Comparing the bits as an integer makes the check possible.
        std::int32_t velocityBits = 0;
        std::memcpy(&velocityBits, &h.ping.sound_velocity, 4);
        EXPECT_EQ(velocityBits, -1);
        const double start = setup->GetSetupData().start_scan;
        EXPECT_DOUBLE_EQ(start, 10.0);
        // With a stop range of 50 the window is 40, so 100 samples at 1500 m/s need a rate of 100
        // x 1500 / (2 x 40) = 1875, and t0 is 100 x 10 / 40 = 25 samples.
        const double window = setup->GetStopRange() - start;
        ASSERT_GT(window, 0.0);
        EXPECT_NEAR(2.0 * window * h.ping.sample_rate / 1500.0, 100.0, 1e-3);
        EXPECT_EQ(h.ping.t0, std::lround(100.0 * start / window));
        EXPECT_FLOAT_EQ(h.ping.gain, 1.0f);
        EXPECT_TRUE(std::isnan(h.ping.tx_frequency) && std::isnan(h.ping.bandwidth) && std::isnan(h.ping.pulse_length));
        EXPECT_FLOAT_EQ(h.ping.opening_angle, float(setup->GetViewingSector() * M_PI / 180.0));
        // The recording's own times are between 1000 and 2001, so an empty scan's time is not
        // taken from it.
        EXPECT_GT(h.receive_time, 1.6e9);
    }

    // The cursor form follows the bathymetry reader.
    ASSERT_TRUE(session.GetNextBathy(false));
    // Even with true the scan belongs to the ping last read; it is GetNextBathy that moves the
    // cursor in a session indexed by bathymetry.
    EXPECT_EQ(session.GetNextScan(true)->GetPingNumber(), 10);
    ASSERT_TRUE(session.GetNextBathy(true));
    auto empty = session.GetNextScan(true);
    EXPECT_EQ(empty->GetPingNumber(), 11);
    EXPECT_EQ(empty->GetHeader().ping.beam_count, 100);
    EXPECT_EQ(session.GetSnippetAtAbsoluteFrame(0), nullptr);
    EXPECT_EQ(session.GetSideScanAtAbsoluteFrame(0), nullptr);
    // A frame out of range is a logic_error here but a runtime_error from GetBathyAtAbsoluteFrame.
    // Neither class derives from the other, so a handler for one misses the other.
    EXPECT_THROW(session.GetScanAtAbsoluteFrame(99), std::logic_error);
}

TEST_F(TwoSegments, SetCurrentFrameAnnouncesNewSegmentsAndEnds)
{
    Signals sig(session);
    // Frames 0 and 1 share a segment, as do 4 and 5, so four moves make two announcements.
    session.SetCurrentFrame(0);
    session.SetCurrentFrame(1);
    session.SetCurrentFrame(4);
    session.SetCurrentFrame(5);
    EXPECT_EQ(sig.setupGains, (std::vector<int>{1, 2}));
    EXPECT_EQ(session.GetCurrentFramenumber(), 5);
    EXPECT_EQ(session.GetNextBathy(false)->GetHeader().ping_number, 22u);

    // The frame count itself puts the cursor past the last frame; the next read ends.
    session.SetCurrentFrame(6);
    EXPECT_EQ(sig.ends, 0);
    EXPECT_EQ(session.GetNextBathy(false), nullptr);
    EXPECT_EQ(sig.ends, 1);
    // One beyond the frame count ends at once, without a read, and puts the cursor back to 0.
    session.SetCurrentFrame(7);
    EXPECT_EQ(sig.ends, 2);
    EXPECT_EQ(session.GetCurrentFramenumber(), 0);

    // Reading a frame of another segment moves there and announces its setup.
    session.SetCurrentFrame(0);
    // Going back to frame 0 may have announced segment 0 again; clearing leaves only what the next
    // read causes.
    sig.setupGains.clear();
    auto b = session.GetBathyAtAbsoluteFrame(3);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetHeader().ping_number, 20u);
    EXPECT_EQ(sig.setupGains, (std::vector<int>{2}));
    EXPECT_EQ(session.GetCurrentFramenumber(), 3);
    // The message carries the frame number asked for, so the text is compared and not just the
    // type.
    try {
        session.GetBathyAtAbsoluteFrame(9);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No zelk file exists for absolute frame 9");
    }
}

TEST_F(TwoSegments, OrientationOverrideIsTheTiltOfEverySetup)
{
    Signals sig(session);
    session.SetOrientationAngleOverride(15.0f);
    // Setting the override announces the current setup straight away, already tilted, without
    // waiting for a new segment.
    EXPECT_EQ(sig.setupTilts, (std::vector<float>{15.0f}));
    EXPECT_FLOAT_EQ(session.GetSonarSetup()->GetTiltAngle(), 15.0f);
    session.SetCurrentFrame(4);  // a new segment's setup read from the file
    ASSERT_EQ(sig.setupTilts.size(), 2u);
    EXPECT_FLOAT_EQ(sig.setupTilts[1], 15.0f);
    // Only the tilt is replaced; the gain of 2 shows that the rest still comes from the second
    // segment's setup.
    EXPECT_EQ(sig.setupGains[1], 2);
    EXPECT_FLOAT_EQ(session.GetSonarSetup()->GetTiltAngle(), 15.0f);
}

TEST(RecordedSessionPlayback, SingleSegmentRecordingPlaysFromTheFirstRead)
{
    Session folder;
    WriteRecording(folder.File(), {5, 6, 7}, {}, {{0, 2, 4}});
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(folder.Path()));
    EXPECT_EQ(session.GetSonarSetup()->GetSetupData().gain, 4);  // read at opening
    // Connected after opening, which has already read the setup. The first frame must still
    // announce it, or a listener attached at this point would never learn of it.
    Signals sig(session);
    int frames = 0;
    for (auto b = session.GetNextBathy(false); b; b = session.GetNextBathy(true)) ++frames;
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(sig.setupGains, (std::vector<int>{4}));
    EXPECT_EQ(sig.ends, 1);
}

TEST(RecordedSessionPlayback, ScanIndexedScansAreCompletedFromTheSetup)
{
    Session folder;
    {
        ZelkFile_V7 f;
        f.Create(folder.File());
        auto bare = MakeScan(30, 0, 0, 4, 8, 0, 500.0);
        // Zero stands for a missing value in these two fields, and both are to be filled from the
        // setup. The second scan has both, so they must stay as recorded.
        bare->GetHeader().ping.sound_velocity = 0.0f;
        bare->GetHeader().ping.sample_rate = 0.0f;
        ASSERT_TRUE(f.WriteScan(*bare));
        auto full = MakeScan(31, 0, 0, 4, 8, 0, 501.0);
        full->GetHeader().ping.sample_rate = 20000.0f;
        ASSERT_TRUE(f.WriteScan(*full));
        SegmentInfo s;
        s.absoluteStartScan = 0;
        s.absoluteStopScan = 1;
        f.WriteSegment(0, s);
        WriteSetup(f, 0, 3);
        f.Close();
    }
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(folder.Path()));
    ASSERT_TRUE(session.IsScanIndexed());
    EXPECT_EQ(session.GetNextBathy(false), nullptr);  // no bathymetry in a scan-indexed session

    auto first = session.GetNextScan(false);
    ASSERT_TRUE(first);
    const auto setup = session.GetSonarSetup();
    const PingHeader& h = first->GetHeader().ping;
    EXPECT_FLOAT_EQ(h.sound_velocity, 1480.0f);
    ASSERT_GT(setup->GetRangeSpan(), 0.0f);
    // For a span of 40 the 8 samples give 8 x 1480 / 80 = 148 per second, and t0 becomes 10 x 2 x
    // 148 / 1480 = 2. The cast truncates, unlike the rounding for an empty scan. The check above
    // keeps the span from dividing by zero.
    const float rate = float(8.0 * 1480.0 / (2.0 * setup->GetRangeSpan()));
    EXPECT_FLOAT_EQ(h.sample_rate, rate);
    EXPECT_EQ(h.t0, std::int32_t(setup->GetRangeStart() * 2.0 * rate / 1480.0));

    auto second = session.GetNextScan(true);
    ASSERT_TRUE(second);
    // The velocity of 1500 and the rate of 20000 come from the scan itself; the setup's 1480 must
    // not overwrite them.
    EXPECT_FLOAT_EQ(second->GetHeader().ping.sound_velocity, 1500.0f);
    EXPECT_FLOAT_EQ(second->GetHeader().ping.sample_rate, 20000.0f);
    EXPECT_EQ(session.GetScanAtAbsoluteFrame(1)->GetPingNumber(), 31);
    EXPECT_EQ(session.GetSnippetAtAbsoluteFrame(0), nullptr);
    EXPECT_THROW(session.GetScanAtAbsoluteFrame(2), std::runtime_error);
    // Stepping past the last of the two scans gives null, while asking for the missing frame 2
    // directly throws.
    EXPECT_EQ(session.GetNextScan(true), nullptr);
}

TEST(RecordedSessionPlayback, PositionsForTheLastTenSecondsAndSystemComponents)
{
    Session folder;
    {
        ZelkFile_V7 f;
        f.Create(folder.File());
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.WriteBathy(*MakeBathy(i, 0, 0, 3, 50.0 + i)));
        SegmentInfo s;
        s.absoluteStartBathy = 0;
        s.absoluteStopBathy = 2;
        f.WriteSegment(0, s);
        WriteSetup(f, 0, 1);
        // 101 records, one for each second from 0 to 100, so the first and last time returned show
        // the window's exact limits.
        for (int t = 0; t <= 100; ++t)
            ASSERT_TRUE(f.WritePositionData(Tss1Position(1.0, 2.0, 0.1, 0.2, 0.3, 'U', t, t)));
        SystemComponentsInfo info;
        info.Add(unsigned(SystemComponentsType::ZelkGuiInfo), "zelkgui 2.4");
        f.WriteSystemComponentsInfo(info);
        f.Close();
    }
    RecordedSession session;
    ASSERT_TRUE(session.OpenRecording(folder.Path()));
    SystemComponentsInfo components;
    // The result is a reference to the argument, not a new object, hence the comparison of
    // addresses.
    EXPECT_EQ(&session.ReadSystemComponentsInfo(components), &components);
    EXPECT_EQ(components.Get(unsigned(SystemComponentsType::ZelkGuiInfo)), std::vector<std::string>{"zelkgui 2.4"});
    const auto times = [](const std::vector<std::shared_ptr<IPosData>>& v) {
        std::vector<double> out;
        for (const auto& p : v) out.push_back(p->GetTime());
        return out;
    };
    // The file reads up to, not including, the end of the window.
    struct Case { double from, to, first, last; };
    // The start is raised to 10 s before the end if it lies earlier: 0 to 100 becomes 90 to 100. A
    // start of 95 is already later and stays. The very early start shows that the limit follows
    // the end asked for, not the end of the recording.
    for (const Case c : {Case{0, 100, 90, 99}, Case{95, 100, 95, 99}, Case{-1e9, 50, 40, 49}}) {
        SCOPED_TRACE(c.from);
        const auto t = times(session.ReadPositionData(c.from, c.to));
        ASSERT_FALSE(t.empty());
        EXPECT_DOUBLE_EQ(t.front(), c.first);
        EXPECT_DOUBLE_EQ(t.back(), c.last);
    }
}

TEST(RecordedSessionPlayback, WithoutAnOpenFileTheRunSettingsFileGivesTheSetup)
{
    Session folder;
    WriteRecording(folder.File(), {1, 2}, {}, {{0, 1, 6}});
    // The folder form indexes the session without keeping a file open; no segment is
    // current yet, so the settings file of "-1" is read.
    QDir().mkpath(folder.Path() + "/-1");
    const QString ini = folder.Path() + "/-1/sonarSettings.ini";
    {
        QFile out(ini);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Config]\nping_rate=7.5\n");
    }
    {
        // The session is confined to this block so that a write made on its destruction would also
        // show when the file is read back.
        RecordedSession session(folder.Path());
        EXPECT_EQ(session.GetNumberOfFrames(), 2u);
        const auto setup = session.GetSonarSetup();
        EXPECT_FLOAT_EQ(setup->GetPingRate(), 7.5f);
        EXPECT_EQ(setup->GetSetupData().version, 0);
        EXPECT_EQ(setup->GetSetupData().reserved_134, 0);
    }
    QFile in(ini);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("[Config]\nping_rate=7.5\n"));  // read, never written

    // Without the file the setup keeps its defaults; once opened, the segment's setup holds.
    ASSERT_TRUE(QFile::remove(ini));
    RecordedSession plain(folder.Path());
    // The expected rate comes from a fresh SonarSetup, so the test holds if the default changes.
    EXPECT_FLOAT_EQ(plain.GetSonarSetup()->GetPingRate(), SonarSetup().GetPingRate());
    EXPECT_FALSE(QFile::exists(ini));
    RecordedSession opened;
    ASSERT_TRUE(opened.OpenRecording(folder.Path()));
    // Opening makes the recorded segment current, and its gain of 6 replaces the defaults seen
    // just before.
    EXPECT_EQ(opened.GetSonarSetup()->GetSetupData().gain, 6);
}
