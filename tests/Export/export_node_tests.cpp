// The 7k export node in a small graph: ping sets in order, file header and installation
// record placement, navigation records, size splitting, write failures, disabled behaviour.

#include "S7kPingFixtures.h"
#include "support/LogCapture.h"

#include "Export/S7kExportNode.h"
#include "Export/S7kNavigationRecords.h"
#include "model/SystemState.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/S7kINS_Data.h"
#include "services/FilePath.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>
#include <sys/resource.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Records the type of every packet the node forwards.
class Collector : public ProcessPacketNodeNoChange {
public:
    void ProcessPacket(const std::shared_ptr<ZELKPacket>& p) override { types.push_back(p->GetType()); }
    std::vector<int> types;
};

std::string Dir(const std::string& name)
{
    const std::string d = ::testing::TempDir() + "node_" + name + "/";
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

void InstallCalibration()
{
    const QString target = GetCalibrationFilePath();
    QFile::remove(target);
    ASSERT_TRUE(QFile::copy(CalibrationFile("node_cal.xml", FixtureCalibrationXml()), target));
}

S7kSettings BundleCounts(int bathy, int water, int side, int snippets, bool limit7042 = true)
{
    S7kSettings s;
    s.limit_7042 = limit7042;
    s.values[0] = bathy;
    s.values[1] = water;
    s.values[2] = side;
    s.values[3] = snippets;
    return s;
}

void SendSetup(S7kExportNode& n, std::shared_ptr<SonarSetup> s = FixtureSetup())
{
    n.ProcessPacket(std::make_shared<SonarSetupPacket>(std::move(s), SonarSetupPacket::kAllChanged));
}

// B bathymetry, W 16-bit scan, 8 8-bit scan, S side-scan, N snippets, K backscatter.
void Ping(S7kExportNode& n, const std::string& kinds, FixturePing f, int beams = 8, int samples = 64)
{
    for (char k : kinds) {
        switch (k) {
        case 'B': n.ProcessPacket(std::make_shared<BathyPointsPacket>(FixtureBathy(f))); break;
        case 'W': n.ProcessPacket(std::make_shared<SonarScanPacket>(FixtureScan(f, beams, samples))); break;
        case '8': n.ProcessPacket(std::make_shared<SonarScanPacket>(FixtureScan(f, beams, samples, 0))); break;
        case 'S': n.ProcessPacket(std::make_shared<SideScanPacket>(FixtureSideScan(f))); break;
        case 'N': n.ProcessPacket(std::make_shared<SnippetScanPacket>(FixtureSnippets(f))); break;
        case 'K': n.ProcessPacket(std::make_shared<SnippetScanBSPacket>(FixtureBackscatter(f))); break;
        }
    }
}

FixturePing PingNo(int n)
{
    FixturePing f;
    f.ping = n;
    f.time = 1700000100.5 + n;
    return f;
}

std::shared_ptr<S7kINSDataPacket> Ins(double time, uint32_t flags)
{
    auto d = std::make_shared<S7kINS_Data>();
    d->time = time;
    d->latitude = 1.0;
    return std::make_shared<S7kINSDataPacket>(d, flags, 0);
}

std::vector<int> TypesOf(const QJsonArray& records)
{
    std::vector<int> t;
    for (const auto& r : records) t.push_back(r.toObject()["type"].toInt());
    return t;
}

// The ping numbers of every record of a type.
std::vector<int> Pings(const QJsonArray& records, int type)
{
    std::vector<int> p;
    for (const auto& v : records) {
        const QJsonObject r = v.toObject();
        if (r["type"].toInt() == type) p.push_back(r["ping"].toInt());
    }
    return p;
}

const std::vector<int> kFullSet = {7000, 7004, 7028, 7058, 7007, 7042, 7027, 7610, 1017};
const uint32_t kAllIns = 1 | 2 | 4 | 8 | 16 | 32;

}  // namespace

TEST(S7kExportNode, FixtureGraphWritesOrderedSetsWithHeaderAndNavigation)
{
    InstallCalibration();
    const std::string path = Dir("graph") + "survey.s7k";
    S7kExportNode node(0);
    Collector out;
    node.AddOutput(&out);
    node.SetBundleSettings(BundleCounts(1, 1, 1, 1));
    ASSERT_TRUE(node.OpenFile(path));
    LogCapture log("S7kExportNode");

    // A profile and the installation record made before the first ping wait for the file header
    // and follow it, in their order.
    std::istringstream profile("header\nlat lon\n2\n0 1500\n10 1490\n");
    EXPECT_TRUE(node.WriteRecord(S7kDataDefinitions::SoundVelocityProfile(profile)));
    node.SetInstallationInfo(S7kInstallationInfo("fw 1.2", 3, 4, 5, "abc", 0.01, 0.02, 0.03, 1.5));  // no setup: no 7030
    SendSetup(node);
    node.ProcessPacket(Ins(1700000100.0, kAllIns));
    Ping(node, "WK8NSB", PingNo(1));
    node.ProcessPacket(std::make_shared<PosDataPacket>(PanRotationNoTilt::FromPanAngle(1700000101.7, 0.5f)));
    Ping(node, "BWSNK", PingNo(2));
    node.ProcessPacket(Ins(1700000102.9, 4));
    Ping(node, "B", PingNo(3));  // incomplete: written when the file closes
    EXPECT_TRUE(node.CloseFile());
    EXPECT_EQ(log.Count("SCAN_PACKET has BytesPerPizel == 1, generated background image"), 1u);

    const QJsonArray recs = ReadS7kFile(path);
    std::vector<int> expected = {7200, 1009, 7030, 1003, 1012, 1013, 1015, 1016};
    expected.insert(expected.end(), kFullSet.begin(), kFullSet.end());
    expected.push_back(1017);
    expected.insert(expected.end(), kFullSet.begin(), kFullSet.end());
    expected.push_back(1012);
    expected.insert(expected.end(), {7000, 7004, 7027, 7610});
    EXPECT_EQ(TypesOf(recs), expected);
    EXPECT_EQ(Pings(recs, 7000), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Pings(recs, 7042), (std::vector<int>{1, 2}));
    for (const auto& v : recs) {
        const QJsonObject r = v.toObject();
        EXPECT_EQ(r["enumerator"].toInt(), 0);
        if (r["type"].toInt() != 1009) {
            EXPECT_EQ(r["device"].toInt(), int(node.GetDeviceInfo().device_id));
        }
    }
    EXPECT_EQ(recs[2].toObject()["firmware"].toString(), QStringLiteral("fw 1.2"));
    // Setup, INS and position packets travel on; pings stop here.
    EXPECT_EQ(out.types, (std::vector<int>{SonarSetupType, S7kINSDataType, PosDataType, S7kINSDataType}));
}

// An open on a node whose file is open fails and leaves that file, its path and its records alone.
TEST(S7kExportNode, OpenOnAnOpenFileFailsAndLeavesItAlone)
{
    InstallCalibration();
    const std::string dir = Dir("reopen");
    S7kExportNode node(0);
    node.SetBundleSettings(BundleCounts(1, 1, 1, 1));
    ASSERT_TRUE(node.OpenFile(dir + "running.s7k"));
    SendSetup(node);
    Ping(node, "WK8NSB", PingNo(1));
    errno = 0;
    EXPECT_FALSE(node.OpenFile(dir + "missing/second.s7k"));
    EXPECT_NE(errno, 0);
    EXPECT_FALSE(node.OpenFile(dir + "other.s7k"));
    EXPECT_FALSE(fs::exists(dir + "other.s7k"));
    Ping(node, "WK8NSB", PingNo(2));
    EXPECT_EQ(node.GetPartNumber(), 1);
    EXPECT_TRUE(node.CloseFile());
    EXPECT_EQ(Pings(ReadS7kFile(dir + "running.s7k"), 7000), (std::vector<int>{1, 2}));
}

TEST(S7kExportNode, SplitsBySizeIntoNumberedParts)
{
    EXPECT_EQ(S7kExportNode::PartName("/d/survey.s7k", 2), "/d/survey_2.s7k");
    EXPECT_EQ(S7kExportNode::PartName("/d/path", 1), "/d/path_1");
    EXPECT_EQ(S7kExportNode::PartName("/d.x/a.b.s7k", 3), "/d.x/a.b_3.s7k");

    const std::string dir = Dir("split");
    S7kExportNode node(1u << 20);
    node.SetBundleSettings(BundleCounts(1, 1, 0, 0, false));
    SendSetup(node);
    ASSERT_TRUE(node.OpenFile(dir + "survey.s7k"));
    for (int i = 0; i < 20; ++i) {
        if (i % 5 == 0) node.ProcessPacket(Ins(1700000100.0 + i, 1));
        Ping(node, "WB", PingNo(i), 64, 2000);  // about 256 kB a set
    }
    ASSERT_TRUE(node.CloseFile());
    EXPECT_FALSE(fs::exists(dir + "survey.s7k"));
    std::vector<int> pings;
    int parts = 0;
    for (int part = 1; fs::exists(dir + "survey_" + std::to_string(part) + ".s7k"); ++part, ++parts) {
        const std::string file = dir + "survey_" + std::to_string(part) + ".s7k";
        const QJsonArray recs = ReadS7kFile(file);
        ASSERT_FALSE(recs.isEmpty()) << file;
        const std::vector<int> types = TypesOf(recs);
        EXPECT_EQ(std::count(types.begin(), types.end(), 7200), 1) << file;  // each part begins with one
        // A part ends with the set that took it past the limit; sets start with 7000.
        EXPECT_LT(fs::file_size(file), (1u << 20) + 300000u) << file;
        for (int p : Pings(recs, 7042)) pings.push_back(p);
    }
    EXPECT_GE(parts, 4);
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 0);
    EXPECT_EQ(pings, all);

    // A second file on the same node counts from 0 and is not split early.
    ASSERT_TRUE(node.OpenFile(dir + "again.s7k"));
    Ping(node, "WB", PingNo(30), 64, 2000);
    ASSERT_TRUE(node.CloseFile());
    EXPECT_TRUE(fs::exists(dir + "again.s7k"));
    EXPECT_FALSE(fs::exists(dir + "again_1.s7k"));
    EXPECT_EQ(node.GetPartNumber(), 1);
}

TEST(S7kExportNode, FailedRenameGoesOnInPartTwo)
{
    const std::string dir = Dir("rename");
    fs::create_directories(dir + "survey_1.s7k");  // blocks the rename of part 1
    S7kExportNode node(1u << 20);
    node.SetBundleSettings(BundleCounts(1, 1, 0, 0, false));
    SendSetup(node);
    LogCapture log("S7kExportNode");
    ASSERT_TRUE(node.OpenFile(dir + "survey.s7k"));
    for (int i = 0; i < 6; ++i) Ping(node, "WB", PingNo(i), 64, 2000);
    EXPECT_TRUE(node.CloseFile());
    EXPECT_EQ(log.Count("Could not rename"), 1u);
    std::vector<int> pings = Pings(ReadS7kFile(dir + "survey.s7k"), 7042);
    for (int p : Pings(ReadS7kFile(dir + "survey_2.s7k"), 7042)) pings.push_back(p);
    EXPECT_EQ(pings, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(S7kExportNode, WriteFailuresAreReported)
{
    const std::string dir = Dir("fail");
    {
        // A path that cannot be opened: OpenFile, every write and CloseFile report it.
        S7kExportNode node(0);
        SendSetup(node);
        LogCapture log("S7kExportNode");
        EXPECT_FALSE(node.OpenFile(dir + "missing/survey.s7k"));
        EXPECT_TRUE(log.Has("Can't open file " + dir + "missing/survey.s7k"));
        Ping(node, "B", PingNo(1));
        EXPECT_TRUE(log.Has("Can't write to file " + dir + "missing/survey.s7k, file stream not open"));
        EXPECT_FALSE(node.CloseFile());
    }
    {
        // A full disk: one ERROR with the cause, nothing more into the file, CloseFile false; the
        // failure handler hears of it once, with the file and the cause.
        S7kExportNode node(0);
        node.SetBundleSettings(BundleCounts(1, 1, 0, 0, false));
        SendSetup(node);
        LogCapture log("S7kExportNode");
        std::vector<std::pair<std::string, std::string>> failures;
        node.SetWriteFailureHandler(
            [&](const std::string& file, const std::string& cause) { failures.emplace_back(file, cause); });
        ASSERT_TRUE(node.OpenFile(dir + "full.s7k"));
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = 600000;
        setrlimit(RLIMIT_FSIZE, &small);
        for (int i = 0; i < 6; ++i) Ping(node, "WB", PingNo(i), 64, 2000);
        const bool closed = node.CloseFile();
        setrlimit(RLIMIT_FSIZE, &old);
        EXPECT_FALSE(closed);
        EXPECT_EQ(log.Count("nothing more is written to this file"), 1u);
        EXPECT_TRUE(log.Has("File too large")) << (log.Lines().empty() ? "" : log.Lines().back().message);
        EXPECT_LE(fs::file_size(dir + "full.s7k"), 600000u);
        EXPECT_EQ(failures, (std::vector<std::pair<std::string, std::string>>{{dir + "full.s7k", "File too large"}}));
        // The file ends with its last whole record: the reader takes every byte as records.
        const QJsonArray records = ReadS7kFile(dir + "full.s7k");
        ASSERT_FALSE(records.isEmpty());
        const QJsonObject last = records.last().toObject();
        EXPECT_EQ(uint64_t(last["offset"].toInt() + last["size"].toInt()), fs::file_size(dir + "full.s7k"));
    }
    {
        // Split files: the part that cannot be opened is named; writing stops there.
        const std::string split = dir + "split/";
        fs::create_directories(split + "survey_2.s7k");  // a folder where part 2 goes
        S7kExportNode node(1u << 20);
        node.SetBundleSettings(BundleCounts(1, 1, 0, 0, false));
        SendSetup(node);
        LogCapture log("S7kExportNode");
        std::vector<std::string> files;
        node.SetWriteFailureHandler([&](const std::string& file, const std::string&) { files.push_back(file); });
        ASSERT_TRUE(node.OpenFile(split + "survey.s7k"));
        for (int i = 0; i < 6; ++i) Ping(node, "WB", PingNo(i), 64, 2000);
        EXPECT_FALSE(node.CloseFile());
        EXPECT_EQ(files, std::vector<std::string>{split + "survey_2.s7k"});
        EXPECT_FALSE(Pings(ReadS7kFile(split + "survey_1.s7k"), 7042).empty());
    }
}

TEST(S7kExportNode, FailingRecordsAndPingsBeforeTheSetupNeverStopTheNode)
{
    const std::string path = Dir("bad") + "survey.s7k";
    S7kExportNode node(0);
    Collector out;
    node.AddOutput(&out);
    LogCapture log("S7kExportNode");
    ASSERT_TRUE(node.OpenFile(path));
    // Before any setup: filed without a 7000; a scan whose angles need the setup is dropped.
    Ping(node, "B", PingNo(1));
    auto flat = FixtureScan(PingNo(2), 5);
    flat->beam_angles.assign(5, 0.0f);
    node.ProcessPacket(std::make_shared<SonarScanPacket>(flat));
    EXPECT_EQ(log.Count("dropped"), 1u);

    SendSetup(node);
    // A side-scan shorter than its counts fails its 7007 twice, logged once; the rest goes on.
    for (int i : {3, 4}) {
        auto bad = FixtureSideScan(PingNo(i));
        bad->samples.resize(10);
        node.ProcessPacket(std::make_shared<SideScanPacket>(bad));
    }
    EXPECT_EQ(log.Count("side-scan 7007"), 1u);
    // Angles all equal: regenerated from the setup (end 150, start 30) into a copy.
    node.ProcessPacket(std::make_shared<SonarScanPacket>(flat));
    EXPECT_EQ(flat->beam_angles, std::vector<float>(5, 0.0f));
    auto single = FixtureScan(PingNo(6), 1);
    node.ProcessPacket(std::make_shared<SonarScanPacket>(single));
    ASSERT_TRUE(node.CloseFile());

    const QJsonArray recs = ReadS7kFile(path);
    EXPECT_EQ(TypesOf(recs), (std::vector<int>{7200, 7004, 7027, 7610, 7030, 7000, 7000, 7000, 7004, 7042, 7610, 1017,
                                               7000, 7004, 7042, 7610, 1017}));
    const QJsonArray v = recs[8].toObject()["vertical"].toArray();
    const QJsonArray h = recs[8].toObject()["horizontal"].toArray();
    const QJsonArray angles = v.isEmpty() || std::abs(v[0].toDouble()) < 1e-9 ? h : v;
    ASSERT_EQ(angles.size(), 5);
    EXPECT_NEAR(angles[0].toDouble(), 60.0 * 0.017453292, 1e-5);
    EXPECT_NEAR(angles[4].toDouble(), -60.0 * 0.017453292, 1e-5);
    const QJsonArray one = recs[13].toObject()["horizontal"].toArray();
    ASSERT_EQ(one.size(), 1);
    EXPECT_NEAR(one[0].toDouble(), 60.0 * 0.017453292, 1e-5);
    EXPECT_TRUE(out.types == std::vector<int>{SonarSetupType});
}

TEST(S7kRealTimeExportNode, DisabledAtStartThenFollowsTheSystemState)
{
    const std::string path = Dir("live") + "live.s7k";
    double now = 5000.0;
    S7kRealTimeExportNode node(0, [&] { return now; });
    Collector out;
    node.AddOutput(&out);
    LogCapture log("S7kExportNode");
    ASSERT_TRUE(node.OpenFile(path));
    SendSetup(node);  // runs while disabled, writing nothing
    Ping(node, "BW", PingNo(1));
    node.ProcessPacket(Ins(1700000100.0, 1));
    node.ProcessPacket(std::make_shared<PosDataPacket>(PanRotationNoTilt::FromPanAngle(1700000101.7, 0.5f)));
    EXPECT_EQ(log.Count("Some remaining INS data coming in"), 1u);
    EXPECT_EQ(out.types, (std::vector<int>{SonarSetupType}));

    // Water column on, TVG off: bathymetry and water column required, spreading 0, absorption 120.
    auto state = std::make_shared<SystemState>();
    state->SetWaterColumnStreaming(true);
    state->SetTvgData(false);
    state->SetSideScanStreaming(false);
    state->SetSnippetStreaming(false);
    node.ProcessPacket(std::make_shared<SystemStatePacket>(state, SystemStatePacket::kAllChanged));
    EXPECT_EQ(node.GetSettings().values[0], 1);
    EXPECT_EQ(node.GetSettings().values[1], 1);
    node.SetEnabled(true);
    node.SetInstallationInfo(S7kInstallationInfo());
    SendSetup(node);  // the new template takes the TVG values; same frequency: no 7030
    Ping(node, "W", PingNo(2));
    Ping(node, "W", PingNo(3));
    Ping(node, "B", PingNo(3));  // ping 3 complete: ping 2 (lower key) leaves first, incomplete
    // A ping that never completes is released once it is older than 10 s, and written.
    Ping(node, "W", PingNo(4));
    now += 10.5;
    Ping(node, "W", PingNo(5));
    node.SetEnabled(false);
    node.SetEnabled(true);
    Ping(node, "WB", PingNo(6));
    ASSERT_TRUE(node.CloseFile());

    const QJsonArray recs = ReadS7kFile(path);
    const std::vector<int> incomplete = {7000, 7004, 7042, 7610, 1017}, complete = {7000, 7004, 7042, 7027, 7610, 1017};
    std::vector<int> expected = {7200, 7030};
    for (const auto* set : {&incomplete, &complete, &incomplete}) expected.insert(expected.end(), set->begin(), set->end());
    expected.push_back(7200);  // the re-enabled node heads its next record with a 7200
    for (const auto* set : {&incomplete, &complete}) expected.insert(expected.end(), set->begin(), set->end());
    EXPECT_EQ(TypesOf(recs), expected);
    EXPECT_EQ(Pings(recs, 7042), (std::vector<int>{2, 3, 4, 5, 6}));
    for (const auto& v : recs) {
        const QJsonObject r = v.toObject();
        if (r["type"].toInt() != 7000) continue;
        EXPECT_EQ(Num(r, "spreading"), 0.0);
        EXPECT_EQ(Num(r, "absorption"), 120.0);
    }
}

TEST(S7kExportNode, RecordsFromAnotherThreadNeverInterleave)
{
    const std::string path = Dir("threads") + "survey.s7k";
    S7kExportNode node(1u << 20);
    node.SetBundleSettings(BundleCounts(1, 1, 0, 0, false));
    SendSetup(node);
    ASSERT_TRUE(node.OpenFile(path));
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) {
            std::istringstream profile("h\nl\n2\n0 1500\n" + std::to_string(i + 1) + " 1490\n");
            node.WriteRecord(S7kDataDefinitions::SoundVelocityProfile(profile));
        }
    });
    for (int i = 0; i < 12; ++i) Ping(node, "WB", PingNo(i), 64, 1000);
    other.join();
    ASSERT_TRUE(node.CloseFile());
    int profiles = 0;
    std::vector<int> pings;
    for (int part = 1; fs::exists(S7kExportNode::PartName(path, part)); ++part) {
        const QJsonArray recs = ReadS7kFile(S7kExportNode::PartName(path, part));
        ASSERT_FALSE(recs.isEmpty());
        const std::vector<int> t = TypesOf(recs);
        profiles += int(std::count(t.begin(), t.end(), 1009));
        for (int p : Pings(recs, 7042)) pings.push_back(p);
    }
    EXPECT_EQ(profiles, 100);
    EXPECT_EQ(pings.size(), 12u);
}

namespace {

// The bytes of a file with what is random zeroed: the file and session GUIDs of the file header
// and the dithered detection points of 7027.
std::string StableBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at + 64 <= b.size();) {
        const uint32_t size = ReadAt<uint32_t>(b, at + 8), type = ReadAt<uint32_t>(b, at + 32);
        if (size < 68 || at + size > b.size())
            break;
        if (type == 7200) {
            b.replace(at + 64, 16, 16, '\0');
            b.replace(at + 84, 16, 16, '\0');
        } else if (type == 7027) {
            for (size_t e = at + 64 + 99; e + 26 <= at + size - 4; e += 26)
                b.replace(e + 2, 4, 4, '\0');
        }
        at += size;
    }
    return b;
}

}  // namespace

// Two parts of three whole ping sets (every record kind, water column cut behind the bottom on
// 13 beams) and navigation, byte for byte as this code has always written them.
TEST(S7kExportNode, FileBytesEqualTheReference)
{
    InstallCalibration();
    const std::string path = Dir("reference") + "survey.s7k";
    S7kExportNode node(30000);
    node.SetBundleSettings(BundleCounts(1, 1, 1, 1));
    SendSetup(node);
    ASSERT_TRUE(node.OpenFile(path));
    node.ProcessPacket(Ins(1700000100.0, kAllIns));
    Ping(node, "BWKNS", PingNo(1), 13, 600);
    node.ProcessPacket(std::make_shared<PosDataPacket>(PanRotationNoTilt::FromPanAngle(1700000101.7, 0.5f)));
    Ping(node, "WBSNK", PingNo(2), 13, 600);
    Ping(node, "BWNKS", PingNo(3), 21, 37);
    ASSERT_TRUE(node.CloseFile());
    ASSERT_EQ(node.GetPartNumber(), 2);
    for (int part = 1; part <= 2; ++part) {
        const std::string name = "export_node_reference_" + std::to_string(part) + ".s7k";
        const std::string bytes = StableBytes(S7kExportNode::PartName(path, part));
        std::ifstream f(std::string(ZELK_EXPORT_TEST_DIR) + "/" + name, std::ios::binary);
        const std::string reference((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), reference.size()) << name;
        EXPECT_TRUE(bytes == reference) << name;
    }
}
