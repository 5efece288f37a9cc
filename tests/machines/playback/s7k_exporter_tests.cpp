// The 7k export of a recording through a real recorded machine: the files are read back by the
// independent 7k reader (file header first, every ping once and in order, navigation merged in
// time order); empty, one-frame, cancelled and failing exports; the head-description and
// version texts.
#include "PlaybackFixtures.h"

#include "Engine/PlaybackStateManager.h"
#include "Engine/SonarInfo.h"
#include "RecordedSession/RecordedSession.h"
#include "RecordedSession/SystemComponentsInfo.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "machines/RecordedDataMachine.h"
#include "machines/S7kExporter.h"
#include "model/SystemState.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "navigation/records/ApplanixPositions.h"
#include "support/LogCapture.h"
#include "support/PrivateNetwork.h"
#include "support/RunPython.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <unistd.h>

using namespace playtest;
using namespace ApplanixDataDefinitions;

namespace {

// Summary of a 7k file by the independent reader: record types in file order, the ping numbers of
// the settings (7000), bathymetry (7027) and water-column (7042) records, and the navigation
// records written before a ping that are more than half a second later than its reception (the
// fixtures receive a ping 0.25 s after its ping time, which the 7k records carry).
const char* const kSummary = R"(
import importlib.util, json, sys
spec = importlib.util.spec_from_file_location('reader', READER)
reader = importlib.util.module_from_spec(spec)
spec.loader.exec_module(reader)
try:
    data = open(PATH, 'rb').read()
    recs = reader.read_records(data)
    reader.need(recs and recs[0]['type'] == 7200, 'no 7200 first')
except reader.Bad as e:
    print(json.dumps({'error': str(e)})); sys.exit(0)
NAV = (1003, 1012, 1013, 1015, 1016)
out = {'types': [r['type'] for r in recs], 'bytes': len(data)}
for t in (7000, 7027, 7042, 7007, 7028):
    out[str(t)] = [r['ping'] for r in recs if r['type'] == t]
late, earliest = 0, float('inf')
for r in reversed(recs):
    if r['type'] == 7000:
        earliest = min(earliest, r['time'])
    elif r['type'] in NAV and r['time'] > earliest + 0.25 + 0.5 + 1e-4:
        late += 1
out['late_navigation'] = late
out['navigation'] = sum(1 for r in recs if r['type'] in NAV)
out['firmware'] = [r.get('firmware', '') for r in recs if r['type'] == 7030]
print(json.dumps(out))
)";

QJsonObject Summary(const QString& path) {
    const std::string script = std::string("READER = '") + ZELK_EXPORT_TEST_DIR + "/s7k_reader.py'\nPATH = '" +
                               path.toStdString() + "'\n" + kSummary;
    const std::string out = RunPython(script, "s7k_summary.py");
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(out));
    EXPECT_TRUE(doc.isObject()) << out;
    EXPECT_FALSE(doc.object().contains("error")) << out;
    return doc.object();
}

std::vector<int> Ints(const QJsonValue& v) {
    std::vector<int> out;
    for (const QJsonValue& x : v.toArray())
        out.push_back(x.toInt());
    return out;
}

std::vector<int> Range(int first, int last, int step = 1) {
    std::vector<int> out;
    for (int i = first; i <= last; i += step)
        out.push_back(i);
    return out;
}

// Navigation of all four kinds from 12 s before the first ping (positions every 0.1 s, the status
// records every second), a sound-velocity profile, and the component texts of both heads.
std::vector<uint8_t> Group(size_t size, uint16_t id, size_t timeAt, double t) {
    std::vector<uint8_t> r(size, 0);
    std::memcpy(r.data(), "$GRP", 4);
    std::memcpy(r.data() + 4, &id, 2);
    std::memcpy(r.data() + timeAt, &t, 8);
    return r;
}

void WriteSideRecords(ZelkFile_V7& f, double from, double to) {
    for (double t = from; t <= to + 0.05; t += 0.1) {
        const auto sensor = Group(184, 102, 136, t), vessel = Group(188, 1, 140, t), heave = Group(132, 111, 84, t);
        ASSERT_TRUE(f.WritePositionData(ApplanixSensorPosition(sensor.data(), sensor.size(), true)));
        ASSERT_TRUE(f.WritePositionData(ApplanixVesselPosition(vessel.data(), vessel.size(), true)));
        ASSERT_TRUE(f.WritePositionData(HeaveData(heave.data(), heave.size(), true)));
    }
    ApplanixInfo info;
    info.SetVersion(Version{9, 8, 0});
    f.WriteApplanixInfo(info);
    for (double t = from; t <= to; t += 1.0) {
        std::vector<uint8_t> group(88, 0);
        std::memcpy(group.data(), "$GRP", 4);
        ASSERT_TRUE(f.WriteNavigationAccuracy(NavigationAccuracy(group.data(), t, t)));
        TimeStampBlock stamps;
        stamps.time = t;
        stamps.receiveTime = t;
        ASSERT_TRUE(f.WriteGNSSStatus(PrimaryGNSS_Status(stamps, group.data(), 0)));
        std::vector<uint8_t> g10(72, 0);
        std::memcpy(g10.data(), "$GRP", 4);
        ASSERT_TRUE(f.WriteGeneralStatus(ApplanixGroup10(Version{9, 8, 0}, g10.data(), t, t)));
    }
    f.WriteSoundVelocityProfile(ZqmFile::SoundVelocityProfile(1, "name\ndate\nlayers\n0 1500\n10 1490\n20 1485\n"));
    SystemComponentsInfo components;
    components.Add(unsigned(SystemComponentsType::ZelkGuiInfo), "ZELK GUI=4.2.17 build (r1234)");
    components.Add(unsigned(SystemComponentsType::PrimarySonarInfo), "fw_dsp=D1\nfw_fpga=F1\npart_number=P");
    components.Add(unsigned(SystemComponentsType::SecondarySonarInfo), "fw_dsp=D2\nfw_fpga=F2\n");
    f.WriteSystemComponentsInfo(components);
}

struct Export {
    std::shared_ptr<RecordedDataMachine> machine = std::make_shared<RecordedDataMachine>();
    std::unique_ptr<S7kExporter> exporter;
    std::unique_ptr<QSignalSpy> status, progress, error, done;

    explicit Export(const QString& folder, int privilege = 0) {
        EXPECT_TRUE(machine->OpenRecording(folder));
        if (privilege) {
            machine->SetPrivilege(uint32_t(privilege));
            machine->GetCurrentFramenumber();  // the posted command has run
        }
        exporter = std::make_unique<S7kExporter>(machine);
        status = std::make_unique<QSignalSpy>(exporter.get(), &S7kExporter::ExportStatus);
        progress = std::make_unique<QSignalSpy>(exporter.get(), &S7kExporter::UpdateProgress);
        error = std::make_unique<QSignalSpy>(exporter.get(), &S7kExporter::ExportError);
        done = std::make_unique<QSignalSpy>(exporter.get(), &S7kExporter::Done);
    }
    ~Export() {
        exporter.reset();
        if (machine)
            machine->Cleanup();
    }
    bool Finished() const { return !status->isEmpty() && !status->last().at(0).toBool(); }
    // Runs the queued steps until the export reports it has stopped.
    void Run(const QString& file, int first, int last, bool crop = false) {
        exporter->StartExport(file, first, last, crop);
        while (!Finished())
            ASSERT_TRUE(status->wait(30000)) << "the export did not end";
    }
    std::vector<int> Progress() const {
        std::vector<int> out;
        for (const QList<QVariant>& args : *progress)
            out.push_back(args.at(0).toInt());
        return out;
    }
};

}  // namespace

TEST(S7kExporterTexts, HeadDescriptionAndSoftwareVersion) {
    const SonarInfo info = ParseSonarInfoText("fw_dsp=1.2\nfw_fpga= x=y \nfw_dsp=3.4\nlast=no line feed");
    EXPECT_EQ(info.values.size(), 3u);
    EXPECT_EQ(info.values.at("fw_dsp"), "3.4");  // a later value replaces an earlier one
    EXPECT_EQ(info.values.at("fw_fpga"), " x=y ");  // not trimmed; the first "=" splits
    EXPECT_EQ(info.values.at("last"), "no line feed");
    EXPECT_EQ(info.GetFirmwareString(), "fw_dsp=3.4;fw_fpga= x=y ");
    EXPECT_TRUE(ParseSonarInfoText("no pairs here\n").values.empty());

    struct Case {
        const char* text;
        int major, minor, patch;
        const char* revision;
    } cases[] = {
        {"name=4.2.17 build (r1234)", 4, 2, 17, "r1234"},
        {"4.2.17 build (r1234)", 4, 2, 17, "r1234"},        // no "=": from the start
        {"gui= 5.-1.3x beta (rev)", 5, -1, 3, "rev"},        // blanks, sign, trailing letters
        {"name=4.2.17 build", 0, 0, 0, ""},                  // no "("
        {"name=4.2.17 build (r1234", 0, 0, 0, ""},           // no ")"
        {"name=4.2 build (r1)", 0, 0, 0, ""},                // one dot
        {"name=4.2.17(r1)", 0, 0, 0, ""},                    // no blank after the second dot
        {"name=a.2.17 build (r1)", 0, 0, 0, ""},             // does not convert
        {"name=4.99999999999.1 build (r1)", 0, 0, 0, ""},    // out of range
    };
    for (const Case& c : cases) {
        const SoftwareVersion v = ParseSoftwareVersion(c.text);
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.revision, c.revision) << c.text;
    }
}

TEST(S7kExporter, RecordingWithNavigationIsReadBackPingByPingInOrder) {
    SessionFolder folder;
    std::vector<double> stamps;
    for (int i = 0; i < 12; ++i)
        stamps.push_back(1700000100.0 + 0.5 * i);
    std::vector<Ping> pings = Pings(stamps, 20);
    for (Ping& p : pings)
        p.scanSampleRate = 10000.0f;
    folder.Write(pings, false,
                 [&](ZelkFile_V7& f) { WriteSideRecords(f, stamps.front() - 12.0, stamps.back()); });
    // The default names no file yet: the session's name, "_export" and a number.
    const QString sessionPath = folder.dir.filePath("2023-09-01_11-03-49");
    ASSERT_TRUE(QDir().rename(folder.Path(), sessionPath));
    Export e(sessionPath);
    e.machine->SeekToFramenumber(4);
    ASSERT_EQ(e.machine->GetCurrentFramenumber(), 4);

    const auto crop = [&] { return e.machine->GetPlaybackStateManager()->SnapshotSystemState()->GetS7kSettings().limit_7042; };
    const bool cropBefore = crop();
    QSignalSpy file(e.exporter.get(), &S7kExporter::S7KFile);
    QSignalSpy first(e.exporter.get(), &S7kExporter::StartPingNumber);
    e.exporter->Initialize();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.at(0).at(0).value<uint32_t>(), 20u);
    ASSERT_EQ(file.size(), 1);
    const QString defaultPath = file.at(0).at(0).toString();
    EXPECT_EQ(defaultPath, sessionPath + "/2023-09-01_11-03-49_export1.s7k");

    const QString out = folder.dir.filePath("all.s7k");
    e.Run(out, 20, 31, !cropBefore);
    EXPECT_TRUE(e.error->isEmpty()) << e.error->value(0).value(0).toString().toStdString();
    EXPECT_EQ(e.done->size(), 1);
    EXPECT_EQ(e.status->first().at(0).toBool(), true);
    EXPECT_EQ(e.Progress().front(), 0);
    EXPECT_EQ(e.Progress().back(), 100);
    EXPECT_EQ(e.Progress().size(), stamps.size());
    EXPECT_EQ(file.last().at(0).toString(), defaultPath);  // the default path, whatever was written
    EXPECT_EQ(e.machine->GetCurrentFramenumber(), 4);
    // The crop flag stays in the exporter: the playback state is never written.
    EXPECT_EQ(crop(), cropBefore);

    const QJsonObject s = Summary(out);
    const std::vector<int> types = Ints(s["types"]);
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types[0], 7200);
    EXPECT_EQ(types[1], 1009);
    EXPECT_EQ(types[2], 7030);
    EXPECT_EQ(Ints(s["7000"]), Range(20, 31));
    EXPECT_EQ(Ints(s["7027"]), Range(20, 31));
    EXPECT_EQ(Ints(s["7042"]), Range(20, 31));
    EXPECT_GT(s["navigation"].toInt(), 0);
    EXPECT_EQ(s["late_navigation"].toInt(), 0);
    ASSERT_EQ(s["firmware"].toArray().size(), 1);
    EXPECT_EQ(s["firmware"].toArray().at(0).toString(), "fw_dsp=D1;fw_fpga=F1");
}

// A recording whose reception times lie an hour ahead of this computer's clock, roll compensation
// on: every ping has its bathymetry and water column in the file, with attitude for part of the
// pings or for none, and the closing note counts the pings that had no attitude.
TEST(S7kExporter, ARecordingAheadOfTheClockExportsEveryPing) {
    struct Case {
        int pings, withAttitude;
        const char* note;
    } cases[] = {
        {75, 60, "15 pings without attitude, not roll-compensated"},
        {76, 0, "76 pings without attitude, not roll-compensated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        SessionFolder folder;
        WriteAheadOfTheClock(folder, c.pings, c.withAttitude);
        Export e(folder.Path());
        const QString out = folder.dir.filePath("ahead.s7k");
        e.Run(out, 1000, 1000 + c.pings - 1);
        EXPECT_TRUE(e.error->isEmpty()) << e.error->value(0).value(0).toString().toStdString();
        EXPECT_EQ(e.done->size(), 1);
        const QJsonObject s = Summary(out);
        EXPECT_EQ(Ints(s["7000"]), Range(1000, 1000 + c.pings - 1));
        EXPECT_EQ(Ints(s["7027"]), Range(1000, 1000 + c.pings - 1));
        EXPECT_EQ(Ints(s["7042"]), Range(1000, 1000 + c.pings - 1));
        EXPECT_EQ(e.exporter->GetClosingNote(), c.note);
    }
}

TEST(S7kExporter, BothHeadsOfAPairGiveTheirOwnFilesWithAlignedPings) {
    SessionFolder folder;
    std::vector<Ping> pings;
    for (int i = 0; i < 6; ++i) {
        Ping primary{10 + i, 1700000100.0 + i};
        primary.scanSampleRate = 10000.0f;
        pings.push_back(primary);
        Ping secondary = primary;
        secondary.stamp += 0.25;
        secondary.head = 1;
        pings.push_back(secondary);
    }
    folder.Write(pings, false, [](ZelkFile_V7& f) { WriteSideRecords(f, 1700000095.0, 1700000106.0); });
    const QString files[2] = {folder.dir.filePath("M_pair.s7k"), folder.dir.filePath("S_pair.s7k")};
    const char* firmware[2] = {"fw_dsp=D1;fw_fpga=F1", "fw_dsp=D2;fw_fpga=F2"};
    for (int head = 0; head < 2; ++head) {
        Export e(folder.Path(), head);
        int start = 0, stop = 0;
        e.machine->GetStartAndStopPingNumbers(start, stop);
        e.Run(files[head], start, stop);
        EXPECT_EQ(e.done->size(), 1) << head;
        const QJsonObject s = Summary(files[head]);
        EXPECT_EQ(Ints(s["types"]).at(0), 7200);
        EXPECT_EQ(Ints(s["7000"]), Range(10, 15)) << head;
        EXPECT_EQ(Ints(s["7042"]), Range(10, 15)) << head;
        EXPECT_EQ(s["late_navigation"].toInt(), 0) << head;
        EXPECT_EQ(s["firmware"].toArray().at(0).toString(), firmware[head]) << head;
    }
}

TEST(S7kExporter, EmptyOneFrameCancelledAndUnwritableExports) {
    SessionFolder folder;
    std::vector<double> stamps;
    for (int i = 0; i < 8; ++i)
        stamps.push_back(1700000100.0 + 0.5 * i);
    folder.Write(Pings(stamps, 1), false, [&](ZelkFile_V7& f) { WriteSideRecords(f, stamps.front() - 1, stamps.back()); });

    {  // first ping after the last, and a range between two pings: refused, no file
        struct Case {
            int first, last;
            const char* text;
        } cases[] = {{6, 3, "is after the last ping"}, {9, 20, "No ping of the recording lies in"}};
        for (const Case& c : cases) {
            Export e(folder.Path());
            const QString out = folder.dir.filePath("empty.s7k");
            e.Run(out, c.first, c.last);
            ASSERT_EQ(e.error->size(), 1) << c.text;
            EXPECT_TRUE(e.error->at(0).at(0).toString().contains(c.text)) << e.error->at(0).at(0).toString().toStdString();
            EXPECT_TRUE(e.done->isEmpty());
            EXPECT_TRUE(e.progress->isEmpty());
            EXPECT_FALSE(QFileInfo::exists(out));
        }
    }
    {  // one frame: its only step reports 100
        Export e(folder.Path());
        const QString out = folder.dir.filePath("one.s7k");
        e.Run(out, 5, 5);
        EXPECT_EQ(e.Progress(), (std::vector<int>{100}));
        EXPECT_EQ(Ints(Summary(out)["7000"]), (std::vector<int>{5}));
    }
    {  // cancelled after the third frame: the file holds what came before, no Done, frame restored
        Export e(folder.Path());
        e.machine->SeekToFramenumber(6);
        const QString out = folder.dir.filePath("cancel.s7k");
        QObject::connect(e.exporter.get(), &S7kExporter::UpdateProgress, e.exporter.get(), [&](int) {
            if (e.progress->size() == 3)
                e.exporter->CancelExport();
        });
        e.Run(out, 1, 8);
        EXPECT_TRUE(e.done->isEmpty());
        EXPECT_TRUE(e.error->isEmpty());
        EXPECT_EQ(e.progress->size(), 3);
        EXPECT_EQ(e.machine->GetCurrentFramenumber(), 6);
        EXPECT_EQ(Ints(Summary(out)["7000"]), Range(1, 3));
    }
    {  // a file that cannot be opened
        Export e(folder.Path());
        e.Run(folder.dir.filePath("no/such/folder/x.s7k"), 1, 8);
        ASSERT_EQ(e.error->size(), 1);
        EXPECT_TRUE(e.error->at(0).at(0).toString().startsWith("Error in void S7kExporter::StartExport("))
            << e.error->at(0).at(0).toString().toStdString();
        EXPECT_TRUE(e.done->isEmpty());
        EXPECT_TRUE(e.progress->isEmpty());
    }
}

TEST(S7kExporter, MachineGoneDuringTheExportClosesTheFileAndReports) {
    SessionFolder folder;
    folder.Write(Pings({1700000100.0, 1700000100.5, 1700000101.0}, 1));
    Export e(folder.Path());
    const QString out = folder.dir.filePath("gone.s7k");
    const QByteArray older = "an older export";
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    e.exporter->StartExport(out, 1, 3, false);
    e.machine->Cleanup();
    e.machine.reset();
    while (!e.Finished())
        ASSERT_TRUE(e.status->wait(30000));
    ASSERT_EQ(e.error->size(), 1);
    EXPECT_EQ(e.error->at(0).at(0).toString(),
              "Error in void S7kExporter::_ExportScan(int, int, int):\n\nInvalid DataMachine!");
    EXPECT_TRUE(e.done->isEmpty());
    // A failed export replaces nothing: the older file is as it was, and nothing partial is left.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), older);
    EXPECT_EQ(QDir(folder.dir.path()).entryList({"*.partial*"}, QDir::Files), QStringList());
}

// The recording's own file as the output, directly, through a hard link or a symbolic link: each
// is refused with a text, the recording stays byte for byte and still plays and exports.
TEST(S7kExporter, TheRecordingItselfIsNeverTheOutput) {
    SessionFolder folder;
    folder.Write(Pings({1700000100.0, 1700000100.5, 1700000101.0}, 1));
    const QString recording = folder.Path() + "/0/sonarFile.zqm";
    ASSERT_TRUE(QFile::exists(recording));
    const auto checksum = [&] {
        QFile f(recording);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
    };
    const QByteArray before = checksum();
    const QString hard = folder.dir.filePath("hard.s7k"), soft = folder.dir.filePath("soft.s7k");
    ASSERT_EQ(::link(recording.toLocal8Bit().constData(), hard.toLocal8Bit().constData()), 0);
    ASSERT_TRUE(QFile::link(recording, soft));
    for (const QString& out : {recording, hard, soft}) {
        Export e(folder.Path());
        e.Run(out, 1, 3);
        ASSERT_EQ(e.error->size(), 1) << out.toStdString();
        EXPECT_TRUE(e.error->at(0).at(0).toString().contains("is the recorded file"))
            << e.error->at(0).at(0).toString().toStdString();
        EXPECT_TRUE(e.done->isEmpty());
        EXPECT_EQ(checksum(), before) << out.toStdString();
    }
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(recording.toStdString(), true));
    EXPECT_EQ(f.GetScanCount(false), 3);
    Export e(folder.Path());
    const QString out = folder.dir.filePath("fine.s7k");
    e.Run(out, 1, 3);
    EXPECT_EQ(e.done->size(), 1);
    EXPECT_EQ(Ints(Summary(out)["7000"]), Range(1, 3));
    EXPECT_EQ(QDir(folder.dir.path()).entryList({"*.partial*"}, QDir::Files), QStringList());
}

// The exporter reads a session of its own: seeks, steps and a running playback of the machine
// during the export change nothing in the file, and the playback's state is never written.
TEST(S7kExporter, SeeksAndStepsDuringTheExportLeaveTheFileWhole) {
    SessionFolder folder;
    std::vector<double> stamps;
    for (int i = 0; i < 16; ++i)
        stamps.push_back(1700000100.0 + 0.1 * i);
    std::vector<Ping> pings = Pings(stamps, 40);
    for (Ping& p : pings)
        p.scanSampleRate = 10000.0f;
    folder.Write(pings);
    Export e(folder.Path());
    const auto crop = [&] { return e.machine->GetPlaybackStateManager()->SnapshotSystemState()->GetS7kSettings().limit_7042; };
    const bool cropBefore = crop();
    int turn = 0;
    QObject::connect(e.exporter.get(), &S7kExporter::UpdateProgress, e.exporter.get(), [&](int) {
        ++turn;
        e.machine->SeekToFramenumber((turn * 7) % 16);
        if (turn % 3 == 0)
            e.machine->StartPlayback();
        else
            e.machine->StopPlayback();
        e.machine->GetCurrentFramenumber();  // the machine has run them
    });
    const QString out = folder.dir.filePath("moving.s7k");
    e.Run(out, 40, 55, !cropBefore);
    e.machine->StopPlayback();
    EXPECT_TRUE(e.error->isEmpty());
    EXPECT_EQ(e.done->size(), 1);
    EXPECT_EQ(turn, 16);
    const QJsonObject s = Summary(out);
    EXPECT_EQ(Ints(s["7000"]), Range(40, 55));
    EXPECT_EQ(Ints(s["7042"]), Range(40, 55));
    EXPECT_EQ(crop(), cropBefore);
}

// 8-bit water column goes into no 7k record: every ping of the range is exported all the same,
// however few, each head of a pair gets its own pings, and a stopped export keeps every ping it read.
TEST(S7kExporter, EightBitRecordingsExportEveryPing) {
    struct Case {
        int pings;
        bool pair;
        int stopAfter;  // frames; 0: the whole range
    } cases[] = {{5, false, 0}, {30, false, 0}, {5, true, 0}, {30, false, 3}};
    for (const Case& c : cases) {
        SessionFolder folder;
        std::vector<Ping> pings;
        for (int i = 0; i < c.pings; ++i) {
            Ping p{1 + i, 1700000100.0 + 0.5 * i};
            p.format = 0;
            pings.push_back(p);
            if (c.pair) {
                p.head = 1;
                p.stamp += 0.25;
                pings.push_back(p);
            }
        }
        folder.Write(pings);
        for (int head = 0; head < (c.pair ? 2 : 1); ++head) {
            Export e(folder.Path(), head);
            const QString out = folder.dir.filePath(QStringLiteral("eight%1.s7k").arg(head));
            if (c.stopAfter)
                QObject::connect(e.exporter.get(), &S7kExporter::UpdateProgress, e.exporter.get(), [&](int) {
                    if (e.progress->size() == c.stopAfter)
                        e.exporter->CancelExport();
                });
            e.Run(out, 1, c.pings);
            const int last = c.stopAfter ? c.stopAfter : c.pings;
            EXPECT_TRUE(e.error->isEmpty()) << c.pings << " " << head;
            EXPECT_EQ(e.done->size(), c.stopAfter ? 0 : 1) << c.pings << " " << head;
            const QJsonObject s = Summary(out);
            EXPECT_EQ(Ints(s["7000"]), Range(1, last)) << c.pings << " " << head;
            EXPECT_EQ(Ints(s["7027"]), Range(1, last)) << c.pings << " " << head;
            EXPECT_TRUE(Ints(s["7042"]).empty());
        }
    }
}

namespace {

QByteArray Checksum(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("(missing)");
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void WriteBytes(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

}  // namespace

// A session folder renamed while it plays: the recording, the live 7k file and SessionInfo.ini
// under the new name are refused as targets and stay as they were; a new file in the renamed
// folder is exported from the recording the playback holds, by an exporter made before the rename
// and by one made after it. Once the folder is gone, the text names it.
TEST(S7kExporter, ARenamedSessionKeepsItsFilesAndExportsStill) {
    SessionFolder folder;
    folder.Write(Pings({1700000100.0, 1700000100.5, 1700000101.0}, 1));
    WriteBytes(folder.Path() + "/SessionInfo.ini", "[Session]\nname=session\n");
    QByteArray live("\x05\x00\x3c\x00\xff\xff\x00\x00", 8);
    live += QByteArray(56, '\x01');
    WriteBytes(folder.Path() + "/20230901_110349.s7k", live);
    Export before(folder.Path());
    const QString renamed = folder.dir.filePath("renamed");
    ASSERT_TRUE(QDir().rename(folder.Path(), renamed));
    const QStringList own = {renamed + "/0/sonarFile.zqm", renamed + "/20230901_110349.s7k",
                             renamed + "/SessionInfo.ini"};
    std::vector<QByteArray> sums;
    for (const QString& file : own)
        sums.push_back(Checksum(file));
    for (const QString& file : own) {
        before.error->clear();
        before.Run(file, 1, 3);
        ASSERT_EQ(before.error->size(), 1) << file.toStdString();
        EXPECT_TRUE(before.error->at(0).at(0).toString().contains("is the recorded file"))
            << before.error->at(0).at(0).toString().toStdString();
    }
    for (int i = 0; i < own.size(); ++i)
        EXPECT_EQ(Checksum(own[i]), sums[size_t(i)]) << own[i].toStdString();
    ZelkFile_V7 recording;
    EXPECT_TRUE(recording.Open((renamed + "/0/sonarFile.zqm").toStdString(), true));
    EXPECT_EQ(recording.GetScanCount(false), 3);
    recording.Close();

    before.Run(renamed + "/made_before.s7k", 1, 3);
    EXPECT_EQ(before.done->size(), 1);
    EXPECT_EQ(Ints(Summary(renamed + "/made_before.s7k")["7000"]), Range(1, 3));
    {
        S7kExporter after(before.machine);
        QSignalSpy file(&after, &S7kExporter::S7KFile);
        after.Initialize();
        ASSERT_EQ(file.size(), 1);
        EXPECT_TRUE(file.at(0).at(0).toString().startsWith(renamed + "/renamed_export")) << file.at(0).at(0).toString().toStdString();
        QSignalSpy status(&after, &S7kExporter::ExportStatus);
        QSignalSpy done(&after, &S7kExporter::Done);
        QSignalSpy error(&after, &S7kExporter::ExportError);
        after.StartExport(renamed + "/made_after.s7k", 1, 3, false);
        while (status.isEmpty() || status.last().at(0).toBool())
            ASSERT_TRUE(status.wait(30000));
        EXPECT_TRUE(error.isEmpty()) << error.value(0).value(0).toString().toStdString();
        EXPECT_EQ(done.size(), 1);
        EXPECT_EQ(Ints(Summary(renamed + "/made_after.s7k")["7000"]), Range(1, 3));
    }
    ASSERT_TRUE(QDir(renamed).removeRecursively());
    S7kExporter gone(before.machine);
    QSignalSpy error(&gone, &S7kExporter::ExportError);
    gone.StartExport(folder.dir.filePath("x.s7k"), 1, 3, false);
    ASSERT_EQ(error.size(), 1);
    const QString text = error.at(0).at(0).toString();
    EXPECT_FALSE(text.contains("Invalid DataMachine")) << text.toStdString();
    EXPECT_TRUE(text.contains(folder.Path()) && text.contains("moved or deleted")) << text.toStdString();
}

// The export writes into a hidden file of its own beside the target: a user's "<stem>.partial.s7k"
// is never touched, what a killed export left there (parts included) is removed at the next export
// of that target, and a file there that no export left stops the export and stays.
TEST(S7kExporter, OnlyThePartialAnExportLeftIsRemoved) {
    SessionFolder folder;
    folder.Write(Pings({1700000100.0, 1700000100.5, 1700000101.0}, 1));
    const QString out = folder.dir.filePath("survey.s7k");
    const QString users = folder.dir.filePath("survey.partial.s7k");
    const QString left = folder.dir.filePath(".survey.export-partial.s7k");
    const QString leftPart = folder.dir.filePath(".survey.export-partial_1.s7k");
    WriteBytes(users, "the user's own notes");
    {
        Export e(folder.Path());
        e.Run(out, 1, 3);
        EXPECT_EQ(e.done->size(), 1);
    }
    EXPECT_EQ(Checksum(users), QCryptographicHash::hash("the user's own notes", QCryptographicHash::Sha256));
    // What a killed export leaves: a 7k file begun (its header record first), and an empty part.
    ASSERT_TRUE(QFile::copy(out, left));
    WriteBytes(leftPart, QByteArray());
    {
        Export e(folder.Path());
        e.Run(out, 2, 3);
        EXPECT_TRUE(e.error->isEmpty()) << e.error->value(0).value(0).toString().toStdString();
        EXPECT_EQ(e.done->size(), 1);
        EXPECT_EQ(Ints(Summary(out)["7000"]), Range(2, 3));
    }
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_FALSE(QFileInfo::exists(leftPart));
    WriteBytes(left, "not a 7k file");
    const QByteArray target = Checksum(out);
    {
        Export e(folder.Path());
        e.Run(out, 1, 3);
        ASSERT_EQ(e.error->size(), 1);
        EXPECT_TRUE(e.error->at(0).at(0).toString().contains(left + " is in the way of the export"))
            << e.error->at(0).at(0).toString().toStdString();
        EXPECT_TRUE(e.done->isEmpty());
    }
    EXPECT_EQ(Checksum(left), QCryptographicHash::hash("not a 7k file", QCryptographicHash::Sha256));
    EXPECT_EQ(Checksum(out), target);
    EXPECT_EQ(Checksum(users), QCryptographicHash::hash("the user's own notes", QCryptographicHash::Sha256));
}

// A session on a read-only file system (a bind mount in the test's mount namespace): no 7k file
// goes into its folder, told with the folder and the cause, nothing written; another folder takes
// the export of it.
TEST(S7kExporter, AReadOnlySessionIsExportedElsewhereOnly) {
    ASSERT_TRUE(InPrivateNetwork()) << "the playback tests run in a namespace of their own";
    SessionFolder folder;
    folder.Write(Pings({1700000100.0, 1700000100.5, 1700000101.0}, 1));
    const QByteArray session = QFile::encodeName(folder.Path());
    ASSERT_EQ(::mount(session.constData(), session.constData(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, session.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    {
        Export e(folder.Path());
        QSignalSpy file(e.exporter.get(), &S7kExporter::S7KFile);
        e.exporter->Initialize();
        ASSERT_EQ(file.size(), 1);
        const QString inside = file.at(0).at(0).toString();
        e.Run(inside, 1, 3);
        ASSERT_EQ(e.error->size(), 1);
        const QString text = e.error->at(0).at(0).toString();
        EXPECT_TRUE(text.contains("The folder " + folder.Path() + " cannot take new files: Read-only file system"))
            << text.toStdString();
        EXPECT_TRUE(e.done->isEmpty());
        EXPECT_EQ(QDir(folder.Path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        const QString elsewhere = folder.dir.filePath("elsewhere.s7k");
        e.error->clear();
        e.Run(elsewhere, 1, 3);
        EXPECT_TRUE(e.error->isEmpty()) << e.error->value(0).value(0).toString().toStdString();
        EXPECT_EQ(Ints(Summary(elsewhere)["7000"]), Range(1, 3));
    }
    ASSERT_EQ(::umount2(session.constData(), MNT_DETACH), 0) << std::strerror(errno);
}

// A disk that fills during the export (a small tmpfs in the test's mount namespace): the export
// stops at the first failed write, tells the file the user chose and the system's cause, and
// leaves no file on that disk.
TEST(S7kExporter, AFullDiskStopsTheExportAtTheFirstFailedWriteNamingFileAndCause) {
    ASSERT_TRUE(InPrivateNetwork()) << "the playback tests run in a namespace of their own";
    SessionFolder folder;
    std::vector<double> stamps;
    for (int i = 0; i < 60; ++i)
        stamps.push_back(1700000100.0 + 0.5 * i);
    std::vector<Ping> pings = Pings(stamps, 1);
    for (Ping& p : pings) {
        p.beams = 64;
        p.samples = 512;
        p.scanSampleRate = 10000.0f;
    }
    folder.Write(pings);
    QTemporaryDir disk;
    const QByteArray mountPoint = QFile::encodeName(disk.path());
    ASSERT_EQ(::mount("zelk_full", mountPoint.constData(), "tmpfs", 0, "size=32k"), 0) << std::strerror(errno);
    {
        Export e(folder.Path());
        const QString out = disk.path() + "/survey.s7k";
        e.Run(out, 1, 60);
        ASSERT_EQ(e.error->size(), 1) << QFileInfo(out).size();
        const QString text = e.error->at(0).at(0).toString();
        EXPECT_TRUE(text.contains("The 7k file " + out + " could not be written: No space left on device"))
            << text.toStdString();
        EXPECT_TRUE(e.done->isEmpty());
        // Stopped where the disk filled, not after every ping.
        EXPECT_LT(e.Progress().back(), 50);
        EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    ASSERT_EQ(::umount2(mountPoint.constData(), MNT_DETACH), 0) << std::strerror(errno);
}
