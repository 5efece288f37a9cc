// File processor: a recording written by the recorder (two segments, one of a single record,
// positions) replayed into a grid generator branch; ping ranges, progress, cancelling, re-entry.

#include "RecordedSession/RecordingInfo.h"
#include "SettingsPanelControls/PeripheralControl/RotatorDataProvider.h"
#include "RecordedSession/ZelkFileThread.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "machines/Branches.h"
#include "model/NodePackets.h"
#include "navigation/records/ApplanixPositions.h"
#include "nodes/TrafficNode.h"
#include "remote/GridDbExporter.h"
#include "remote/PardoProcessor.h"
#include "remote/PostgresWriter.h"
#include "remote/nodes/IBranchProvider.h"
#include "services/CredentialStore.h"
#include "support/MemoryCredentialStore.h"
#include "support/SilentCredentialStore.h"

#include "PgServer.h"
#include "machines/playback/PlaybackFixtures.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Sink hung on a branch's traffic filter. It keeps ping numbers and position times in the order of
// arrival, so comparing the vectors checks order and duplicates as well as content. The type tag
// is tested before each static cast because the cast itself checks nothing; packets of other types
// are dropped.
struct Seen : ProcessPacketNodeNoChange {
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& packet) override {
        if (packet->GetType() == BathyPointsType)
            pings.push_back(std::static_pointer_cast<BathyPointsPacket>(packet)->GetData()->GetPingNumber());
        else if (packet->GetType() == PosDataType)
            positions.push_back(std::static_pointer_cast<PosDataPacket>(packet)->GetData()->GetTime());
    }
    // Nothing clears these two vectors, so runs sharing a Provider append to them: two runs of
    // four pings leave eight entries.
    std::vector<int> pings;
    std::vector<double> positions;
};

// Plays both the branch provider and the receiver of the finished grids. Only the grid generator
// branch is real; the other three requests are answered with null. Each chunk the branch emits is
// kept in grids and then answered as failWith and silent say, which lets a test steer how the
// write of a chunk ends.
struct Provider : IBranchProvider {
    std::unique_ptr<BoatPositionBranch> GetBoatPositionBranch() override { return nullptr; }
    std::unique_ptr<NadirDepthBranch> GetNadirDepthBranch() override { return nullptr; }
    std::unique_ptr<RotatorDataProvider> CreateRotatorDataProvider() override { return nullptr; }
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override {
        // Counted before the refusal, so calls is the number of requests, not of branches handed
        // out.
        ++calls;
        params = p;
        if (refuse)
            return nullptr;
        auto branch = std::make_unique<GridGeneratorBranch>(p);
        // The filter gets the plain address of seen, so the Provider has to outlive the branch.
        // The tests declare it before the processor, which is therefore destroyed first.
        branch->GetTrafficFilter()->AddOutput(&seen);
        // Without a receiver object Qt calls the lambda directly, on the thread that emits
        // GridReady. The answer is thus given before the emit returns.
        QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady,
                         [this](std::shared_ptr<Grid> g, std::function<void()> done, std::function<void(std::string)> failed) {
                             // Stored before any answer, so failed and unanswered chunks can be
                             // inspected too.
                             grids.push_back(g);
                             // Neither callback is called here: the chunk stays open, and the
                             // processor has to end its wait by its own write timeout.
                             if (silent)
                                 return;
                             if (failWith.empty())
                                 done();
                             else
                                 failed(failWith);
                         });
        return branch;
    }
    int calls = 0;
    bool refuse = false;
    std::string failWith;  // answers every chunk with this failure; empty: written
    bool silent = false;   // answers no chunk
    GridGeneratorParams params;
    Seen seen;
    std::vector<std::shared_ptr<Grid>> grids;
};

// Setups differ in gain alone. The recording starts with gain 1 and gets gain 2 before ping 4, and
// that change is what splits it into two segments.
std::shared_ptr<ISonarSetup> Setup(int gain) {
    auto s = std::make_shared<SonarSetup>();
    s->GetSetupData().gain = gain;
    return s;
}

// One ping with a single detection. Sample 20 at 1000 samples per second puts the detection 0.02 s
// after the ping, a value the expected positions depend on. The header is zeroed first and filled
// afterwards; fields not set here stay 0.
std::shared_ptr<ZELKPacket> Bathy(int ping, double t) {
    auto b = std::make_shared<BathyPoints>();
    BathyHeader& h = b->GetHeader();
    std::memset(&h, 0, sizeof(h));
    h.ping_number = ping;
    h.ping_time = t;
    h.receive_time = t;
    h.sample_rate = 1000.0f;
    BathyPoint p{};
    p.sample = 20;  // the last detection 0.02 s after the ping
    p.quality = 3;
    b->AddPoint(p);
    return std::make_shared<BathyPointsPacket>(b);
}

// Builds the raw record by hand: the tag at byte 0, the two-byte id at 4 and the time as a double
// at 140, the rest of the 188 bytes zero. memcpy is needed because 140 is not a multiple of 8, so
// the double may lie unaligned.
std::shared_ptr<ZELKPacket> Position(double t) {
    std::vector<std::uint8_t> r(188, 0);
    const std::uint16_t id = 1;
    std::memcpy(r.data(), "$GRP", 4);
    std::memcpy(r.data() + 4, &id, 2);
    std::memcpy(r.data() + 140, &t, 8);
    return std::make_shared<PosDataPacket>(std::make_shared<ApplanixVesselPosition>(r.data(), r.size(), true));
}

// Segment 0: pings 1, 2, 3; segment 1: ping 4 alone. A position every 0.25 s.
std::string WriteRecording(const QTemporaryDir& dir, bool positions = true) {
    const std::string path = dir.filePath("sonarFile.zqm").toStdString();
    ZelkFileThread writer;
    writer.start();
    RecordingInfo info(std::filesystem::path(dir.path().toStdString()));
    writer.StartRecording(path, {Setup(1)}, info);
    writer.BeginRecording();
    if (positions)
        for (int i = 0; i < 20; ++i)
            writer.AddPacket(Position(99.0 + 0.25 * i));
    for (int ping = 1; ping <= 3; ++ping)
        writer.AddPacket(Bathy(ping, 100.0 + ping));
    // Waits until the first three pings are written, so the setup change queued next falls between
    // ping 3 and ping 4.
    writer.WaitUntilWritten();
    writer.AddPacket(std::make_shared<SonarSetupPacket>(Setup(2), SonarSetupPacket::kAllChanged));
    writer.AddPacket(Bathy(4, 104.0));
    // The thread is stopped and joined before the local writer goes out of scope, and the path is
    // returned only after that, so callers open a finished recording.
    writer.StopRecording();
    writer.ClearRunningFlag();
    writer.wait();
    return path;
}

// EXPECT is used because ASSERT needs a function returning void. A failed open is therefore
// reported, but the caller still gets the file object and goes on.
std::unique_ptr<IZelkFile> Open(const std::string& path) {
    auto f = std::make_unique<ZelkFile_V7>();
    EXPECT_TRUE(f->Open(path, true));
    return f;
}

// GoogleTest builds a new fixture for each test, so the counters start at zero there. Inside one
// test they keep counting from case to case, and loops have to reset the ones they check.
class PardoProcessorTest : public ::testing::Test {
protected:
    // The directory and the recordings in it are removed together with the fixture.
    QTemporaryDir dir;
    Provider provider;
    std::vector<int> progress;
    // How often Done and ExportStatus(false) arrived. A cancelled run gives the second without the
    // first, so they are counted apart.
    int done = 0, status = 0;
    QStringList failures;

    // Call it once for each processor: a second call on the same one would connect the lambdas
    // again and double every count. It resets nothing, and the lambdas write into the fixture,
    // which outlives the processors the tests create.
    void Watch(PardoProcessor& p) {
        QObject::connect(&p, &PardoProcessor::ExportFailed, [this](QString e) { failures << e; });
        QObject::connect(&p, &PardoProcessor::UpdateProgress, [this](int v) { progress.push_back(v); });
        QObject::connect(&p, &PardoProcessor::Done, [this] { ++done; });
        QObject::connect(&p, &PardoProcessor::ExportStatus, [this](bool s) {
            // The processor is expected to announce only the end of a run through this signal; a
            // true would fail the test.
            EXPECT_FALSE(s);
            ++status;
        });
    }
};

TEST_F(PardoProcessorTest, EveryRecordOfEverySegmentIncludingTheLast) {
    const std::string path = WriteRecording(dir);
    {
        // Reads the segments back before replaying, so a wrongly written recording is not mistaken
        // for a replay error.
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(path, true));
        const auto segments = f.ReadSegments(false);
        ASSERT_EQ(segments.size(), 2u);
        // Start and stop are both inclusive: a segment of one record has them equal. A loop
        // treating stop as exclusive would lose ping 4.
        EXPECT_EQ(segments[1].absoluteStartBathy, segments[1].absoluteStopBathy) << "a single-record segment";
    }
    PardoProcessor p(&provider);
    Watch(p);
    p.SetFile(Open(path));
    p.SetBinSize(0.5);
    p.SetGridLineName("survey line");
    ASSERT_TRUE(p.Process());
    EXPECT_EQ(provider.params.bin_size, 0.5);
    EXPECT_EQ(provider.params.name, "survey line");
    // The test sets no database name, so this one has to come from the code under test.
    EXPECT_EQ(provider.params.database_name, "pardo");
    EXPECT_EQ(provider.seen.pings, (std::vector<int>{1, 2, 3, 4}));
    // Positions up to 0.045 s after each ping's last detection (+0.02 s), each once, in time order.
    std::vector<double> expected;
    // Ping 4 at 104.0 gives the limit 104.0 + 0.02 + 0.045 = 104.065. The last position is at 99.0
    // + 19 * 0.25 = 103.75, so all twenty are expected. Quarters are exact in a double, which
    // makes the comparison with == reliable.
    for (int i = 0; i < 20; ++i)
        if (99.0 + 0.25 * i <= 104.065)
            expected.push_back(99.0 + 0.25 * i);
    EXPECT_EQ(provider.seen.positions, expected);
    EXPECT_EQ(progress, std::vector<int>{1}) << "the default range: 1 from the first ping above 0";
    EXPECT_EQ(done, 1);
    EXPECT_EQ(status, 1);
    ASSERT_FALSE(provider.grids.empty());
    EXPECT_TRUE(provider.grids.back()->is_last_chunk) << "freeing the branch delivers the last grid";

    // A second run asks for a new branch; the file stays set.
    ASSERT_TRUE(p.Process());
    EXPECT_EQ(provider.calls, 2);
    EXPECT_EQ(provider.seen.pings.size(), 8u);
}

TEST_F(PardoProcessorTest, PingRangesAndTheirProgress) {
    const std::string path = WriteRecording(dir, false);
    // A closed range reports its percentage: in 2..4 ping 2 stands at 0 and gives no signal, ping
    // 3 is halfway at 50 and ping 4 gives 100. A last ping of -1 leaves the range open, so there
    // is no percentage and a single 1 is sent. 100..200 matches no ping, yet the run still
    // succeeds and closes the line with a last chunk.
    struct Case {
        int first, last;
        std::vector<int> pings;
        std::vector<int> progress;
    } cases[] = {
        {2, 4, {2, 3, 4}, {50, 100}},
        {3, 3, {3}, {100}},  // one ping: 100, not a division by zero
        {2, -1, {2, 3, 4}, {1}},
        {100, 200, {}, {}},
    };
    for (const Case& c : cases) {
        // A new provider for each case starts with empty pings and grids; progress belongs to the
        // fixture and is cleared by hand.
        Provider fresh;
        PardoProcessor p(&fresh);
        progress.clear();
        Watch(p);
        p.SetFile(Open(path));
        p.SetPingRange(c.first, c.last);
        ASSERT_TRUE(p.Process());
        EXPECT_EQ(fresh.seen.pings, c.pings) << c.first << ".." << c.last;
        EXPECT_EQ(progress, c.progress) << c.first << ".." << c.last;
        ASSERT_FALSE(fresh.grids.empty());
        EXPECT_TRUE(fresh.grids.back()->is_last_chunk);
    }
}

TEST_F(PardoProcessorTest, CancelFromAQueuedCallAndNoSecondRunInside) {
    const std::string path = WriteRecording(dir);
    PardoProcessor p(&provider);
    Watch(p);
    p.SetFile(Open(path));
    std::vector<bool> nested;
    // Tries to start a run from inside a signal of the running one. The default range sends one
    // progress value, so exactly one attempt is recorded.
    QObject::connect(&p, &PardoProcessor::UpdateProgress, [&] { nested.push_back(p.Process()); });
    // Posted before the run, the call is delivered once Process lets events through, and by then
    // ping 1 has been replayed. Cancel is found by its name at run time, so renaming it would not
    // fail the build but this test.
    QMetaObject::invokeMethod(&p, "Cancel", Qt::QueuedConnection);
    // A cancelled run still returns true, since it did start. The signals tell how it ended:
    // ExportStatus(false) without Done.
    ASSERT_TRUE(p.Process());
    EXPECT_EQ(provider.seen.pings, std::vector<int>{1}) << "stops before the next ping";
    EXPECT_EQ(nested, std::vector<bool>{false}) << "a run started inside a run is refused";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(done, 0);
    // The refused inner run did not get as far as asking for a branch.
    EXPECT_EQ(provider.calls, 1);
    ASSERT_FALSE(provider.grids.empty());
    // Cancelling also closes the grid line: the branch is freed and delivers its last chunk.
    EXPECT_TRUE(provider.grids.back()->is_last_chunk);
}

// False from Process means that no run began, and then neither progress, Done nor ExportStatus may
// be sent. The three causes are set up one after the other on the same processor, so a refusal
// must also leave it usable for the next attempt.
TEST_F(PardoProcessorTest, NoFileNoBranchNoSegments) {
    PardoProcessor p(&provider);
    Watch(p);
    EXPECT_FALSE(p.Process()) << "no file";
    provider.refuse = true;
    p.SetFile(Open(WriteRecording(dir)));
    EXPECT_FALSE(p.Process()) << "no branch";
    provider.refuse = false;
    auto empty = std::make_unique<ZelkFile_V7>();
    empty->Create(dir.filePath("empty.zqm").toStdString());
    p.SetFile(std::move(empty));
    EXPECT_FALSE(p.Process()) << "no segments";
    EXPECT_TRUE(progress.empty());
    // Neither counter ever goes down, so a sum of 0 proves that both are 0.
    EXPECT_EQ(done + status, 0);
}

// A recording whose reception times lie an hour ahead of this computer's clock, roll compensation
// on: every ping reaches the grid, with attitude for part of the pings or for none, and the closing
// note counts the pings that had no attitude.
TEST_F(PardoProcessorTest, ARecordingAheadOfTheClockGridsEveryPing) {
    // The note counts the difference: 75 pings with attitude for 60 leave 15, and 76 with none
    // leave all 76.
    struct Case {
        int pings, withAttitude;
        const char* note;
    } cases[] = {
        {75, 60, "15 pings without attitude, not roll-compensated"},
        {76, 0, "76 pings without attitude, not roll-compensated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        playtest::SessionFolder folder;
        playtest::WriteAheadOfTheClock(folder, c.pings, c.withAttitude);
        Provider fresh;
        PardoProcessor p(&fresh);
        p.SetFile(Open(folder.File()));
        ASSERT_TRUE(p.Process());
        // The recorded pings are numbered from 1000, so 75 pings are 1000 to 1074.
        std::vector<int> expected;
        for (int i = 0; i < c.pings; ++i)
            expected.push_back(1000 + i);
        EXPECT_EQ(fresh.seen.pings, expected);
        EXPECT_EQ(p.GetClosingNote(), c.note);
    }

    // Into the real grid database: every ping reaches the grid, the line is staged and Done.
    const std::string why = PgUnavailable();
    // Only the part below needs the server. The cases above have already run, and a failure among
    // them still fails the test.
    if (!why.empty())
        GTEST_SKIP() << why;
    auto store = std::make_shared<MemoryCredentialStore>();
    SetCredentialStore(store);
    ResetStub("pardo");
    GridDatabaseSettings settings;
    settings.host = QString::fromStdString(PgHost());
    settings.port = PgPort();
    // The writer gets a clock that stands still at 1700000000 s, counted in units of 100 ns. It is
    // declared before db and p, so it outlives the branches that send to it.
    PostgresWriter writer(settings, [] { return int64_t(1700000000) * 10000000; });
    struct Database : Provider {
        PostgresWriter* writer = nullptr;
        std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override {
            GridGeneratorParams copy = p;
            // The grid line must exist before the branch is built, because the branch takes the
            // line's id from its parameters. An id of -1 means that no line was made; the null
            // branch then makes Process refuse the run.
            copy.grid_line_id = writer->CreateGridLine(copy);
            if (copy.grid_line_id == -1)
                return nullptr;
            auto branch = std::make_unique<GridGeneratorBranch>(copy);
            branch->GetTrafficFilter()->AddOutput(&seen);
            // With the writer as receiver, Qt delivers the signal on the thread the writer object
            // belongs to and ends the connection when either side is destroyed.
            QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, writer,
                             &PostgresWriter::OnGridReady);
            return branch;
        }
    } db;
    db.writer = &writer;
    playtest::SessionFolder folder;
    playtest::WriteAheadOfTheClock(folder, 75, 60);
    PardoProcessor p(&db);
    done = status = 0;
    failures.clear();
    Watch(p);
    p.SetFile(Open(folder.File()));
    ASSERT_TRUE(p.Process());
    EXPECT_EQ(done, 1) << p.GetError().toStdString();
    EXPECT_TRUE(failures.isEmpty()) << failures.join(" | ").toStdString();
    EXPECT_EQ(db.seen.pings.size(), 75u);
    EXPECT_EQ(p.GetProcessedCount(), 75);
    EXPECT_EQ(p.GetClosingNote(), "15 pings without attitude, not roll-compensated");
    // bool_or is true as soon as one staging call carried the last-chunk flag; psql prints it as
    // t.
    EXPECT_EQ(Psql("pardo", "SELECT bool_or(is_last_chunk) FROM stub_staging_calls"), "t");
    SetCredentialStore(nullptr);
}

// A chunk the receiver fails, or never answers, is the run's error; Done comes only when every
// chunk was written.
TEST_F(PardoProcessorTest, ChunksNotWrittenAreTheErrorInsteadOfDone) {
    const std::string path = WriteRecording(dir);
    // failWith and silent set how the receiver answers, error is the text the run has to report.
    // An empty error stands for a run that ends with Done.
    struct Case {
        const char* failWith;
        bool silent;
        const char* error;
    } cases[] = {
        {"", false, ""},
        {"relation \"grid_data_staging\" does not exist", false,
         "1 of 1 grid chunks were not written to the grid database: relation \"grid_data_staging\" does not exist"},
        {"", true, "1 of 1 grid chunks were not written to the grid database"},
    };
    for (const Case& c : cases) {
        Provider fresh;
        fresh.failWith = c.failWith;
        fresh.silent = c.silent;
        PardoProcessor p(&fresh);
        // Matters for the silent case alone, where the run gives up on the unanswered chunk after
        // 200 ms.
        p.SetWriteTimeout(std::chrono::milliseconds(200));
        done = status = 0;
        failures.clear();
        Watch(p);
        p.SetFile(Open(path));
        ASSERT_TRUE(p.Process());
        ASSERT_EQ(fresh.grids.size(), 1u) << "one chunk: the line's last";
        EXPECT_EQ(p.GetError().toStdString(), c.error);
        // error[0] is the terminating zero of an empty text, so it serves as the test for "no
        // error expected". The same text must arrive through ExportFailed and GetError.
        EXPECT_EQ(failures, c.error[0] ? QStringList{c.error} : QStringList()) << c.error;
        EXPECT_EQ(done, c.error[0] ? 0 : 1) << c.error;
        EXPECT_EQ(p.GetFailedChunks(), c.error[0] ? 1 : 0);
        // All four pings count as processed even when the chunk fails: the count follows the
        // replay, not the writes.
        EXPECT_EQ(p.GetProcessedCount(), 4);
    }
    // No branch (no grid line in the database): the reason, no signal.
    Provider refusing;
    refusing.refuse = true;
    PardoProcessor p(&refusing);
    p.SetFile(Open(path));
    EXPECT_FALSE(p.Process());
    EXPECT_TRUE(p.GetError().contains("No grid line")) << p.GetError().toStdString();
}

// The grids into the real database through the writer: staged and Done; with the staging table
// gone after the grid line was made, the run reports the chunk as not written.
TEST_F(PardoProcessorTest, TheGridDatabaseStagesTheLineOrTheRunSaysWhy) {
    const std::string why = PgUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    auto store = std::make_shared<MemoryCredentialStore>();
    SetCredentialStore(store);
    ResetStub("pardo");
    GridDatabaseSettings settings;
    settings.host = QString::fromStdString(PgHost());
    settings.port = PgPort();
    PostgresWriter writer(settings, [] { return int64_t(1700000000) * 10000000; });
    // A provider with the real writer behind it. With dropStaging set, the staging table is moved
    // away after the grid line was made and before the first chunk is sent, so the run starts
    // normally and fails only at the write.
    struct Database : Provider {
        PostgresWriter* writer = nullptr;
        bool dropStaging = false;
        std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override {
            GridGeneratorParams copy = p;
            copy.grid_line_id = writer->CreateGridLine(copy);
            if (copy.grid_line_id == -1)
                return nullptr;
            // Renamed rather than dropped, so the table can be put back with its definition
            // intact.
            if (dropStaging)
                Psql("pardo", "ALTER TABLE grid_data_staging RENAME TO grid_data_staging_away;");
            auto branch = std::make_unique<GridGeneratorBranch>(copy);
            QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, writer,
                             &PostgresWriter::OnGridReady);
            // A second receiver of the same signal that only keeps the grid. It ignores both
            // callbacks, since the writer is the one that answers the chunk.
            QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady,
                             [this](std::shared_ptr<Grid> g, std::function<void()>, std::function<void(std::string)>) {
                                 grids.push_back(g);
                             });
            return branch;
        }
    };
    const std::string path = WriteRecording(dir);
    // The working case has to come first: its check for exactly one staging call covers everything
    // since ResetStub.
    for (bool drop : {false, true}) {
        Database db;
        db.writer = &writer;
        db.dropStaging = drop;
        PardoProcessor p(&db);
        done = status = 0;
        failures.clear();
        Watch(p);
        p.SetFile(Open(path));
        ASSERT_TRUE(p.Process());
        if (!drop) {
            // This recording has no datum, so its one chunk holds no cell: the database staged it.
            EXPECT_EQ(done, 1) << p.GetError().toStdString();
            EXPECT_TRUE(failures.isEmpty());
            EXPECT_EQ(Psql("pardo", "SELECT count(*), bool_and(is_last_chunk) FROM stub_staging_calls"), "1|t");
        } else {
            // Put back before the checks, because the ASSERT below leaves the test at once and
            // later tests need the table.
            Psql("pardo", "ALTER TABLE grid_data_staging_away RENAME TO grid_data_staging;");
            EXPECT_EQ(done, 0);
            ASSERT_EQ(failures.size(), 1);
            EXPECT_TRUE(failures[0].startsWith("1 of 1 grid chunks were not written")) << failures[0].toStdString();
            EXPECT_TRUE(failures[0].contains("grid_data_staging")) << failures[0].toStdString();
            EXPECT_EQ(p.GetFailedChunks(), 1);
        }
    }
    SetCredentialStore(nullptr);
}

// A grid export while the credential store does not answer (a locked keyring): the window's
// thread never waits for it (its longest gap stays under 200 ms), the wait is told, the export
// starts once the password is in and puts its line into the database; Stop ends a wait.
TEST_F(PardoProcessorTest, ASilentPasswordStoreIsToldAndTheWindowNeverWaitsForIt) {
    const std::string why = PgUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    ResetStub("pardo");
    GridDatabaseSettings settings;
    settings.host = QString::fromStdString(PgHost());
    settings.port = PgPort();
    PostgresWriter writer(settings, [] { return int64_t(1700000000) * 10000000; });
    struct Database : Provider {
        PostgresWriter* writer = nullptr;
        std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override {
            // Counted before the database is touched, so 0 in the stopped round proves that the
            // export never asked for a grid line.
            ++calls;
            GridGeneratorParams copy = p;
            copy.grid_line_id = writer->CreateGridLine(copy);
            if (copy.grid_line_id == -1)
                return nullptr;
            auto branch = std::make_unique<GridGeneratorBranch>(copy);
            QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, writer,
                             &PostgresWriter::OnGridReady);
            return branch;
        }
    };
    const std::string path = WriteRecording(dir);
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped while waiting" : "answered");
        auto silent = std::make_shared<SilentStore>();
        SetCredentialStore(silent);
        Database db;
        db.writer = &writer;
        GridDbExporter exporter(&db, 100);
        exporter.SetRecording(QString::fromStdString(path));
        QStringList waiting;
        int doneCount = 0, ended = 0;
        QObject::connect(&exporter, &GridDbExporter::Done, [&] { ++doneCount; });
        // Counts only the reports that the export has ended; a report of running adds 0.
        QObject::connect(&exporter, &GridDbExporter::ExportStatus, [&](bool running) { ended += running ? 0 : 1; });
        QObject::connect(&exporter, &GridDbExporter::Waiting, [&](QString text) {
            waiting << text;
            // An empty text says that the wait is over and must not start another timer. The stop
            // or the answer comes 300 ms after the notice, longer than the 200 ms gap allowed
            // below, so a thread blocked for that time would be noticed.
            if (text.isEmpty())
                return;
            // The user stops the wait, or the store answers a while later.
            if (stop)
                QTimer::singleShot(300, &exporter, [&] { exporter.CancelExport(); });
            else
                QTimer::singleShot(300, [silent] { silent->Answer(); });
        });
        // The window's thread: the longest time between two turns of its event loop.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        // restart returns the time since the previous tick and begins the next measurement, so
        // longest ends up as the widest gap between two ticks.
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.restart());
        });
        sinceTick.start();
        tick.start();
        // Returns only when the export has ended, as the checks right after it rely on. The ticks
        // and the 300 ms timers run in the event loop it turns meanwhile.
        exporter.StartExport(1, 4, 1.0);
        // Adds the stretch after the last tick, which no timeout has measured.
        longest = std::max(longest, sinceTick.elapsed());
        tick.stop();
        EXPECT_LT(longest, 200) << "the window's thread waited";
        ASSERT_FALSE(waiting.isEmpty());
        EXPECT_EQ(waiting.front(), "The password store does not answer: the export waits");
        EXPECT_EQ(silent->waited, 1);
        EXPECT_EQ(ended, 1);
        EXPECT_FALSE(exporter.IsRunning());
        if (stop) {
            EXPECT_EQ(doneCount, 0);
            EXPECT_EQ(db.calls, 0);  // nothing went to the database
        } else {
            // The closing empty text is sent when the password has arrived, so a window can take
            // its notice down.
            EXPECT_EQ(waiting, (QStringList{"The password store does not answer: the export waits", ""}));
            EXPECT_EQ(doneCount, 1);
            EXPECT_EQ(db.calls, 1);
            EXPECT_EQ(Psql("pardo", "SELECT count(*) FROM stub_staging_calls"), "1");
        }
        // In the stopped round the store has not answered until now; it does so before it is
        // replaced.
        silent->Answer();
        SetCredentialStore(nullptr);
    }
    ForgetGridDatabasePassword();
}

}  // namespace
