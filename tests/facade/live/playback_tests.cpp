// A recording made by the test against kestro (a head pair, and a single head) played through the
// playback sub-facade: the machines and relays of each head, the fan-out of the settings to every
// machine, the selected forwarder, the 7k export into M_/S_ files read back by the independent 7k
// reader, and the grid-database export into a real PostgreSQL server.

#include "BathyFixture.h"

#include "remote/griddb/PgServer.h"
#include "support/RunPython.h"

#include "Engine/PlaybackStateManager.h"
#include "facade/PardoExportVeduru.h"
#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "machines/RecordedDataMachine.h"
#include "machines/S7kExporter.h"
#include "remote/PostgresWriter.h"
#include "remote/nodes/GridGenerator.h"
#include "services/CredentialStore.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelk_gui_facade;
namespace fs = std::filesystem;

namespace {

// Records while both heads (or the one) ping, until every head has sent `pings` more pings.
template <class Base>
class Recorder : public Base {
protected:
    // The ASSERT macros return from this function only, so a caller has to look at
    // HasFatalFailure() before it relies on the recording. Playing comes before recording, and the
    // sub-facade is dropped last, after the recording flag has cleared.
    void RecordSession(const QString& session, int pings)
    {
        TestBathyVeduru& v = *this->veduru;
        const bool pair = v.GetHeads().size() > 1;
        v.SetPlaying(true);
        this->FlushAll();
        ASSERT_TRUE(v.SetRecording(true, RecordingInfo(fs::path(session.toStdString()))));
        ASSERT_TRUE(WaitUntil([&] { return v.GetBathyState().recording; }, 20000));
        // Gives -1 for a head that has no entry yet. The display settings are fetched anew on
        // every call, so the waits below see new pings.
        auto ping = [&](int head) {
            const auto info = v.GetDisplaySettings().imageInfo;
            return info.pingNumber.count(head) ? info.pingNumber.at(head) : -1;
        };
        // Both baselines must be real ping numbers. With a baseline of -1, a first ping numbered
        // 500 would count as 501 pings and end the recording at once.
        ASSERT_TRUE(WaitUntil([&] { return ping(0) >= 0 && (!pair || ping(1) >= 0); }, 20000));
        const int from0 = ping(0), from1 = pair ? ping(1) : 0;
        // Counts by ping number and not by frames received: from a baseline of 100, 40 pings are
        // reached at 140, even if some in between were missed. For a pair the slower head decides.
        ASSERT_TRUE(WaitUntil([&] { return ping(0) - from0 >= pings && (!pair || ping(1) - from1 >= pings); }, 60000));
        v.SetRecording(false, RecordingInfo());
        // Stopping is not immediate; dropping the sub-facade waits until the state says that
        // recording has ended.
        ASSERT_TRUE(WaitUntil([&] { return !v.GetBathyState().recording; }, 20000));
        this->DropVeduru();
    }
};

// The recordings live as long as the program, so each is made once.
QTemporaryDir& Area()
{
    // Made on first use and removed with its contents when the program ends, so tests that share a
    // recording must not alter it.
    static QTemporaryDir area;
    return area;
}
// The session name has a quote: it reaches the database as a bound value.
QString PairSession() { return Area().filePath("pair's session"); }
QString SingleSession() { return Area().filePath("single"); }

// Lets the machines run what is queued, then delivers their signals.
void FlushPlayback(PlaybackVeduru& p)
{
    // A blocking call returns only after the machine's thread has handled what was queued before
    // it. Delivering the signals can queue new work on the machines, hence more than one round.
    // The machines must live in another thread than the caller, as a blocking queued call to the
    // caller's own thread would deadlock.
    for (int round = 0; round < 3; ++round) {
        for (const auto& m : p.GetMachines())
            QMetaObject::invokeMethod(m.get(), [] {}, Qt::BlockingQueuedConnection);
        QCoreApplication::processEvents();
    }
}

// Plays back a recording of two heads. The first test to run records it against live heads; the
// later ones skip the live part and only open the files.
class PlaybackOnPair : public Recorder<BathyPairOnKestro> {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        // Set only after the whole recording has succeeded, so after a failure the next test tries
        // again instead of opening a partial session.
        static bool recorded = false;
        if (!recorded) {
            BathyPairOnKestro::SetUp();
            // A skip or fatal failure in the base SetUp returns from that function only and has to
            // be passed on here. The same holds after each of the two steps that follow.
            if (IsSkipped() || HasFatalFailure())
                return;
            ConnectPair();
            if (HasFatalFailure())
                return;
            RecordSession(PairSession(), 40);
            if (HasFatalFailure())
                return;
            recorded = true;
        }
        protege = std::make_shared<GUIProtege>();
        // The id that the forwarder test expects back from GetProtegeId().
        protege->id = 11;
        // No provider is given here; the grid database test needs one and opens a sub-facade of
        // its own.
        playback = std::make_shared<PlaybackVeduru>(protege, nullptr);
        ASSERT_TRUE(playback->OpenRecording(PairSession()));
        FlushPlayback(*playback);
    }
    // Runs after every test, also when SetUp left early or the test gave up its playback, hence
    // the null check. The base TearDown is called even when the base SetUp was skipped because the
    // recording already existed.
    void TearDown() override
    {
        if (playback)
            playback->Close();
        playback.reset();
        BathyPairOnKestro::TearDown();
    }
    // Kept beside the playback so that a test can see what opening a recording does to it, such as
    // the change of mode.
    std::shared_ptr<GUIProtege> protege;
    std::shared_ptr<PlaybackVeduru> playback;
};

TEST_F(PlaybackOnPair, OpensOneMachinePerHeadAndFansTheSettingsOut)
{
    const PlaybackInfo info = playback->GetPlaybackInfo();
    const auto machines = playback->GetMachines();
    ASSERT_EQ(machines.size(), 2u);
    // The order of the machines matters: index 0 is the primary and index 1 the secondary, and the
    // head names end in _0 and _1 to match.
    EXPECT_EQ(machines[0], playback->GetPrimaryMachine());
    const QString id = QString::fromStdString(machines[0]->GetRecordingId());
    EXPECT_EQ(info.headNames, (std::vector<QString>{id + "_0", id + "_1"}));
    ASSERT_TRUE(playback->GetWedgeVeduru(id + "_0"));
    ASSERT_TRUE(playback->GetWedgeVeduru(id + "_1"));
    // The bare recording id names a head only when the recording has a single one.
    EXPECT_FALSE(playback->GetWedgeVeduru(id));
    EXPECT_EQ(playback->GetWedgeVeduru(id + "_1")->GetMachine(), machines[1]);
    EXPECT_FALSE(info.singleHead);
    EXPECT_FALSE(info.singleHead2);
    EXPECT_TRUE(info.isBathyRecording);
    // Canonical paths are compared because the temporary directory may be reached through a
    // symbolic link.
    EXPECT_EQ(QFileInfo(info.folderPath).canonicalFilePath(), QFileInfo(PairSession()).canonicalFilePath());
    EXPECT_TRUE(info.stateReceived);
    EXPECT_EQ(protege->mode, Playback);
    EXPECT_TRUE(WaitUntil([&] { return playback->GetDisplaySettings().numberOfFrames > 30; }, 10000))
        << "the frame counters follow the first shown frame";

    // The facade takes display units and the machines hold others: threshold 50 becomes 0.5,
    // brightness 20 becomes 10, contrast 150 becomes 1.5, and a mask size of 4.9 is cut to 4, not
    // rounded to 5.
    playback->SetNoiseThreshold(50);
    playback->SetBrightnessContrast(20, 150);
    playback->SetMedianFilterMaskSize(4.9);
    playback->SetDisplayOption(false);
    playback->SetShowGridMode(2);
    // The setters only queue work on the machines, so their state may be read only after this.
    FlushPlayback(*playback);
    for (size_t i = 0; i < machines.size(); ++i) {
        const StateManager* s = machines[i]->GetStateManager();
        EXPECT_DOUBLE_EQ(s->GetNoiseThreshold(), 0.5) << i;
        EXPECT_FLOAT_EQ(s->GetBrightness(), 10.0f) << i;
        EXPECT_FLOAT_EQ(s->GetContrast(), 1.5f) << i;
        EXPECT_EQ(s->GetMedianFilterMaskSize(), 4) << i;
        EXPECT_EQ(s->GetShowGridMode(), 2) << i;
        // For the primary (i = 0) false is expected, as set above; for the secondary true, its
        // untouched default.
        EXPECT_EQ(s->GetDisplayOption(), i != 0) << "the display option (on by default) reaches the primary only";
    }
    // The records follow the primary's state.
    EXPECT_NEAR(playback->GetPlaybackInfo().brightnessDb, 20.0, 1e-4);
    // Read back in the facade's units, with a tolerance because the machines hold brightness and
    // contrast as floats.
    EXPECT_NEAR(playback->GetPlaybackInfo().contrastPercent, 150.0, 1e-4);
    EXPECT_DOUBLE_EQ(playback->GetPlaybackInfo().noiseThreshold, 0.5);

    // Seeking moves both heads; a step counts from the primary's frame.
    playback->SeekToFramenumber(5);
    // The seek has to be done before the step, which adds to the frame the primary is on: 5 + 3 =
    // 8. Without the flush it could count from an older frame.
    FlushPlayback(*playback);
    playback->Step(3);
    FlushPlayback(*playback);
    EXPECT_EQ(machines[0]->GetCurrentFramenumber(), 8);
    EXPECT_EQ(machines[1]->GetCurrentFramenumber(), 8);
    // The displayed frame follows the machines with a delay, so it is waited for, while the
    // machines' own frame numbers are checked directly.
    EXPECT_TRUE(WaitUntil([&] { return playback->GetDisplaySettings().currentFrame == 8; }, 10000));
}

// Binds the forwarder to the playback, then follows the playing flag through start, hold, release
// and stop, and at the end takes the playback away from under the forwarder.
TEST_F(PlaybackOnPair, TheSelectedForwarderStartsBothHeadsWithOneAnnouncement)
{
    SelectedPlaybackVeduru selected;
    std::vector<uint64_t> hints;
    QObject::connect(&selected, &IVeduruSignals::PlaybackChanged, [&](PlaybackHint h) { hints.push_back(h.bits); });
    int tvg = 0;
    QObject::connect(&selected, &IVeduruSignals::TVGChanged, [&](TVGHint) { ++tvg; });
    selected.SetVeduru(playback);
    // One hint that carries two bits (128 + 1), not two hints. The same burst is expected again
    // when the same playback is selected a second time.
    EXPECT_EQ(hints, std::vector<uint64_t>{129});
    EXPECT_EQ(tvg, 1);
    EXPECT_EQ(selected.GetProtegeId(), 11);

    hints.clear();
    selected.SetPlaying(true);
    EXPECT_EQ(hints, std::vector<uint64_t>{1}) << "announced once, relayed from the sub-facade";
    EXPECT_TRUE(selected.GetPlaybackInfo().playing);
    const auto machines = playback->GetMachines();
    // The flush is part of the condition: the playing state is set on the machines' side, and each
    // round lets them run before it is read. Both heads must play, not just the primary.
    ASSERT_TRUE(WaitUntil([&] {
        FlushPlayback(*playback);
        return machines[0]->GetStateManager()->GetSystemState()->GetPlaying() &&
               machines[1]->GetStateManager()->GetSystemState()->GetPlaying();
    }, 10000));

    // Held around a slider drag: both stop, the stored flag stays.
    selected.HoldPlayback(true);
    FlushPlayback(*playback);
    EXPECT_FALSE(machines[0]->GetStateManager()->GetSystemState()->GetPlaying());
    EXPECT_FALSE(machines[1]->GetStateManager()->GetSystemState()->GetPlaying());
    // The machines' paused state does not end the playback: the release starts them again.
    EXPECT_TRUE(selected.GetPlaybackInfo().playing);
    selected.HoldPlayback(false);
    EXPECT_TRUE(WaitUntil([&] {
        FlushPlayback(*playback);
        return machines[0]->GetStateManager()->GetSystemState()->GetPlaying() &&
               machines[1]->GetStateManager()->GetSystemState()->GetPlaying();
    }, 10000));
    selected.HoldPlayback(true);
    FlushPlayback(*playback);
    // Stopping during a hold clears the stored flag, so the release that follows finds nothing to
    // restart.
    selected.SetPlaying(false);
    selected.HoldPlayback(false);
    FlushPlayback(*playback);
    EXPECT_FALSE(machines[0]->GetStateManager()->GetSystemState()->GetPlaying()) << "no restart after a stop";

    // A re-selection emits the burst again; an unbound forwarder answers with defaults.
    hints.clear();
    selected.SetVeduru(playback);
    EXPECT_EQ(hints, std::vector<uint64_t>{129});
    playback->Close();
    // With this reference gone the forwarder must count as unbound, so it may not keep the
    // sub-facade alive itself. The machines list in this test still holds the machines, but that
    // does not keep the binding.
    playback.reset();
    // The two defaults differ: the id getter gives 0, while the placeholder object carries -1.
    EXPECT_EQ(selected.GetProtegeId(), 0);
    EXPECT_EQ(selected.GetProtege()->id, -1);
    EXPECT_EQ(selected.GetPlaybackInfo().playbackSpeed, 1.0);
    EXPECT_TRUE(selected.GetPlaybackInfo().headNames.empty());
    EXPECT_FALSE(selected.DeleteTag(std::make_shared<TagInfo>()));
    EXPECT_EQ(selected.Time2AbsoluteFrame(1.0), 0);
    EXPECT_FALSE(selected.CreatePardoExportVeduru());
    hints.clear();
    // Without a sub-facade the call is dropped and nothing is announced, since there is no playing
    // state to change.
    selected.SetPlaying(true);
    EXPECT_TRUE(hints.empty());
}

// The first and last 7k ping of the records of a type.
std::pair<int, int> PingSpan(const QString& path, int type)
{
    // The script loads the reader by its file path and prints the first ping, the last ping and
    // the type of the file's first record, or an empty list when no record has the wanted type.
    // The path is put between single quotes in the Python source, so it must not contain one; the
    // exports therefore go to their own directories, not beside the quoted session.
    const std::string script = std::string("import importlib.util, json\nfound = importlib.util.spec_from_file_location('r', '") +
                               ZELK_SOURCE_DIR + "/tests/Export/s7k_reader.py')\nr = importlib.util.module_from_spec(found)\n"
                               "found.loader.exec_module(r)\nrecs = r.read_records(open('" + path.toStdString() +
                               "', 'rb').read())\npings = [x['ping'] for x in recs if x['type'] == " + std::to_string(type) +
                               "]\nprint(json.dumps([pings[0], pings[-1], recs[0]['type']] if pings else []))\n";
    const std::string out = RunPython(script, "span.py");
    const QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
    EXPECT_EQ(a.size(), 3) << out;
    // An ASSERT cannot be used in a function that returns a value, so the failed check above is
    // followed by a plain return. The pair of -1 then fails the caller's comparison as well.
    if (a.size() != 3)
        return {-1, -1};
    EXPECT_EQ(a[2].toInt(), 7200) << "the file header first";
    return {a[0].toInt(), a[1].toInt()};
}

// Exports part of the pair's recording and compares the pings in each file with those its machine
// holds for the same range. The two heads number their pings separately, so the secondary's range
// has to be shifted.
TEST_F(PlaybackOnPair, ExportsOneAlignedSevenKFilePerHead)
{
    std::vector<uint64_t> hints;
    QObject::connect(playback.get(), &IVeduruSignals::PlaybackChanged, [&](PlaybackHint h) { hints.push_back(h.bits); });
    playback->ExportToS7k("/nowhere/a.s7k", 1, 2, false);
    EXPECT_TRUE(hints.empty()) << "nothing before the exporters are made";

    playback->InitializeS7kExport();
    ASSERT_TRUE(playback->GetS7kExporter(0) && playback->GetS7kExporter(1));
    const S7kExportStatus ready = playback->GetS7kExportStatus();
    // Three pings are cut from each end below, and this leaves a range worth exporting: from 100
    // to 111 at the least, the export runs from 103 to 108.
    ASSERT_LT(ready.startPing + 10, ready.stopPing);

    const auto machines = playback->GetMachines();
    // How far the secondary's ping numbers are ahead of the primary's, taken from the first frame
    // of each. The mask keeps the low 29 bits of the unique ping. If the heads begin at 1000 and
    // 1007, the offset is 7 and primary ping 1003 matches secondary ping 1010. It is signed
    // because the secondary may begin lower.
    const int64_t offset = int64_t(machines[1]->AbsalouteFrame2UniquePing(0) & 0x1FFFFFFF) -
                           int64_t(machines[0]->AbsalouteFrame2UniquePing(0) & 0x1FFFFFFF);
    QTemporaryDir out;
    const QString path = out.filePath("a.s7k");
    const int first = ready.startPing + 3, last = ready.stopPing - 3;
    // Started on purpose, so that the check after the export call shows that the export stops it.
    playback->SetPlaying(true);
    playback->ExportToS7k(path, first, last, false);
    EXPECT_FALSE(playback->GetPlaybackInfo().playing) << "the export stops the playback first";
    EXPECT_EQ(playback->GetS7kExportStatus().statusText, "Exporting to M_a.s7k and S_a.s7k");
    ASSERT_TRUE(WaitUntil([&] {
        const S7kExportStatus s = playback->GetS7kExportStatus();
        // An error also ends the wait, so a failed export is reported by its text below and not by
        // a timeout after a minute.
        return (s.primaryDone && s.secondaryDone) || !s.error.isEmpty();
    }, 60000));
    const S7kExportStatus done = playback->GetS7kExportStatus();
    EXPECT_TRUE(done.error.isEmpty()) << done.error.toStdString();
    EXPECT_EQ(done.progress, 100);
    // For a pair the chosen name serves only as the stem of the M_ and S_ files; no file of that
    // exact name is made.
    EXPECT_FALSE(QFileInfo::exists(path));

    // Each file spans the pings its head recorded in the range: a head whose live recording
    // missed a ping at an end of it (a loaded machine) starts or ends on the neighbour.
    const auto recorded = [&](int head, int64_t from, int64_t to) {
        const auto ping = [&](int frame) { return int(machines[size_t(head)]->AbsalouteFrame2UniquePing(frame) & 0x1FFFFFFF); };
        return std::make_pair(ping(machines[size_t(head)]->FindNextAbsoluteFrameUp(unsigned(from))),
                              ping(machines[size_t(head)]->FindNextAbsoluteFrameDown(unsigned(to))));
    };
    const auto master = PingSpan(out.filePath("M_a.s7k"), 7027);
    const auto slave = PingSpan(out.filePath("S_a.s7k"), 7027);
    EXPECT_EQ(master, recorded(0, first, last));
    // The range is given in the primary's numbers, so only the secondary's expectation gets the
    // offset.
    EXPECT_EQ(slave, recorded(1, first + offset, last + offset));

    // The progress is the mean of the two heads' last values, in whole numbers.
    emit playback->GetS7kExporter(0)->UpdateProgress(40);
    // The signals are raised by hand to get a known pair of values: (40 + 61) / 2 = 50.5, reported
    // as 50.
    emit playback->GetS7kExporter(1)->UpdateProgress(61);
    EXPECT_EQ(playback->GetS7kExportStatus().progress, 50);
    EXPECT_EQ(hints.back(), 16u);
}

// The grid branch of the web service, reduced to the database writer.
class DatabaseProvider : public RotatorOnlyProvider {
public:
    explicit DatabaseProvider(const GridDatabaseSettings& s) : writer(s, [] { return int64_t(0); }) {}
    std::unique_ptr<GridGeneratorBranch> GetGridGeneratorBranch(const GridGeneratorParams& p) override
    {
        // The caller's parameters are read-only, so the new id goes into a copy.
        GridGeneratorParams params = p;
        // The grid line is created first, since the branch is built from parameters that already
        // carry its id.
        params.grid_line_id = writer.CreateGridLine(params);
        auto branch = std::make_unique<GridGeneratorBranch>(params);
        // Connected before the branch is returned, so that no grid can be missed. The writer is
        // the context object, which ends the connection when the writer goes.
        QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, &writer,
                         [this](std::shared_ptr<Grid> g, std::function<void()> done,
                                std::function<void(std::string)> failed) { writer.OnGridReady(g, done, failed); });
        return branch;
    }
    PostgresWriter writer;
};

// Runs two exports against the server, one to the end and one started with a cancel mark set, and
// reads the results back with SQL.
TEST_F(PlaybackOnPair, ExportsTheSessionIntoTheGridDatabase)
{
    const std::string why = PgUnavailable();
    if (!why.empty())
        GTEST_SKIP() << why;
    // Begins with empty tables, as the counts of 1 and 2 grid lines below depend on it.
    ResetStub("pardo");
    // The writer asks the credential store for a password: a store of the test's own, so no
    // desktop keychain is reached (and none is left installed for the tests after this one).
    SetCredentialStore(std::make_shared<MemoryCredentialStore>());
    // A guard object is used because a failing ASSERT leaves the test early. It is declared before
    // the provider and so destroyed after it: the store stays installed as long as the writer
    // exists.
    struct RestoreStore {
        ~RestoreStore() { SetCredentialStore(nullptr); }
    } restoreStore;
    GridDatabaseSettings settings;
    settings.host = QString::fromStdString(PgHost());
    settings.port = PgPort();
    DatabaseProvider provider(settings);
    // The fixture's playback has no provider and is given up for one opened on the same session.
    // TearDown then finds a null pointer, so this test has to close its own.
    playback = nullptr;
    // Takes a plain pointer to the provider, which is declared earlier and therefore outlives it.
    auto p = std::make_shared<PlaybackVeduru>(protege, &provider);
    ASSERT_TRUE(p->OpenRecording(PairSession()));

    const auto pardo = p->CreatePardoExportVeduru();
    ASSERT_TRUE(pardo);
    EXPECT_NE(pardo, p->CreatePardoExportVeduru()) << "a new one on every request";
    const PardoExportState range = pardo->GetExportState();
    ASSERT_LT(range.firstPing, range.lastPing);
    int changes = 0;
    bool cancelledWhileRunning = false;
    QObject::connect(pardo.get(), &IVeduruSignals::PardoExportChanged, [&] {
        ++changes;
        const PardoExportState s = pardo->GetExportState();
        // Caught in the signal handler because the export is already over when StartExport
        // returns, so the running state can be seen only from inside.
        if (s.exporting && s.cancelled)
            cancelledWhileRunning = true;
    });
    pardo->StartExport(range.firstPing, range.lastPing, 1.0);
    // No wait is needed before this: StartExport returns with the export finished.
    PardoExportState s = pardo->GetExportState();
    EXPECT_TRUE(s.done);
    EXPECT_FALSE(s.exporting);
    EXPECT_EQ(s.progress, 100);
    EXPECT_GT(changes, 2);
    // The session name comes back with its quote intact, and the bin size is the 1.0 given to
    // StartExport.
    EXPECT_EQ(Psql("pardo", "SELECT count(*), min(name), min(bin_size) FROM stub_grid_lines"), "1|pair's session|1");
    // Polled because the last chunk may reach the server after the export has already reported
    // that it is done.
    EXPECT_TRUE(WaitUntil([&] { return Psql("pardo", "SELECT count(*) FROM stub_staging_calls WHERE is_last_chunk") == "1"; }, 20000))
        << Psql("pardo", "SELECT * FROM stub_staging_calls");

    // A cancel mark stays across the next start, which works on a freshly opened recording.
    pardo->CancelExport();
    EXPECT_TRUE(pardo->GetExportState().cancelled);
    pardo->StartExport(range.firstPing, range.firstPing + 5, 0.5);
    EXPECT_TRUE(cancelledWhileRunning);
    s = pardo->GetExportState();
    // The cancel mark did not stop the second export: done and cancelled are both set, and the
    // table has gained its second grid line.
    EXPECT_TRUE(s.done);
    EXPECT_TRUE(s.cancelled);
    EXPECT_EQ(Psql("pardo", "SELECT count(*) FROM stub_grid_lines"), "2");
    p->Close();
}

// The counterpart with one head, recorded once in the same way but with 20 pings.
class PlaybackOnSingle : public Recorder<BathyOnKestro> {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        static bool recorded = false;
        if (!recorded) {
            BathyOnKestro::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            ConnectSingle();
            if (HasFatalFailure())
                return;
            RecordSession(SingleSession(), 20);
            if (HasFatalFailure())
                return;
            // Reached only when the recording is complete; until then each test records again.
            recorded = true;
        }
        playback = std::make_shared<PlaybackVeduru>(std::make_shared<GUIProtege>(), nullptr);
        ASSERT_TRUE(playback->OpenRecording(SingleSession()));
        FlushPlayback(*playback);
    }
    void TearDown() override
    {
        if (playback)
            playback->Close();
        playback.reset();
        BathyOnKestro::TearDown();
    }
    std::shared_ptr<PlaybackVeduru> playback;
};

// With one head the pair's rules fall away: the head name has no suffix, there is no second
// exporter, and the export writes to the chosen path without a prefix.
TEST_F(PlaybackOnSingle, OneMachineOneRelayAndOneSevenKFile)
{
    const PlaybackInfo info = playback->GetPlaybackInfo();
    ASSERT_EQ(playback->GetMachines().size(), 1u);
    EXPECT_FALSE(playback->GetSecondaryMachine());
    const QString id = QString::fromStdString(playback->GetPrimaryMachine()->GetRecordingId());
    EXPECT_EQ(info.headNames, std::vector<QString>{id});
    EXPECT_TRUE(info.singleHead);
    EXPECT_TRUE(info.singleHead2);

    playback->InitializeS7kExport();
    EXPECT_FALSE(playback->GetS7kExporter(1));
    const S7kExportStatus ready = playback->GetS7kExportStatus();
    QTemporaryDir out;
    const QString path = out.filePath("one.s7k");
    playback->ExportToS7k(path, ready.startPing, ready.stopPing, false);
    // A caller can thus wait for both flags whatever the number of heads.
    EXPECT_TRUE(playback->GetS7kExportStatus().secondaryDone) << "set in advance for a single head";
    EXPECT_TRUE(playback->GetS7kExportStatus().statusText.isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return playback->GetS7kExportStatus().primaryDone; }, 60000));
    EXPECT_EQ(playback->GetS7kExportStatus().progress, 100);
    const auto span = PingSpan(path, 7027);
    // The whole range is exported, and its limits come from this head's own recording, so the ends
    // must match exactly with no search for a neighbour.
    EXPECT_EQ(span.first, ready.startPing);
    EXPECT_EQ(span.second, ready.stopPing);

    // While an export reads the recording, playing is refused.
    playback->ExportToS7k(out.filePath("two.s7k"), ready.startPing, ready.stopPing, false);
    // Playing is refused only while an export runs, so the test must see it running before it
    // tries.
    ASSERT_TRUE(WaitUntil([&] { return playback->GetS7kExportStatus().exporting; }, 10000));
    playback->SetPlaying(true);
    EXPECT_FALSE(playback->GetPlaybackInfo().playing);
    playback->CancelS7kExport();
    // Waits until the cancelled export has let go of the recording, before TearDown closes it.
    EXPECT_TRUE(WaitUntil([&] { return !playback->GetS7kExportStatus().exporting; }, 20000));
}

}  // namespace
