// "-pt" pan angles into a recording and "-applanix" POS MV groups out of one.
#include "RecordedSession/ZelkFileDecorator.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "zqm_tool/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

namespace {

using zqm_test::Occurrences;
using zqm_test::Result;
using zqm_test::Tool;

// Copies the bytes of v in host order; memcpy is used because the record offsets, such as 34 or
// 70, are not aligned for a double. T sets how many bytes are written, so callers pass a value of
// the exact field type, and at + sizeof(T) must stay inside r.
template <typename T>
void Put(std::vector<std::uint8_t>& r, std::size_t at, T v)
{
    std::memcpy(r.data() + at, &v, sizeof(T));
}

// A POS MV group record: "$GRP", the group id, the degrees and metres given, then the time.
std::vector<std::uint8_t> Group(std::size_t groupSize, std::uint16_t id, double time, double lat, double roll,
                                float heave, std::size_t heaveAt)
{
    // The 48 extra bytes leave room for the two times stored from groupSize onwards; everything
    // not set below stays zero.
    std::vector<std::uint8_t> r(groupSize + 48, 0);
    std::memcpy(r.data(), "$GRP", 4);
    Put(r, 4, id);
    // The 84-byte heave group has none of these fields. Writing them there would run past the
    // group and into the time at offset 84. Pitch is the negated roll and longitude is latitude
    // plus one, so swapped columns show up in the export.
    if (groupSize > 84) {
        Put(r, 34, lat);
        Put(r, 42, lat + 1.0);
        Put(r, 50, 12.5);
        Put(r, 70, roll);
        Put(r, 78, -roll);
        Put(r, 86, 90.0);
    }
    // Offset 0 means the group has no heave, as the start of a record is taken by "$GRP".
    if (heaveAt) Put(r, heaveAt, heave);
    Put(r, groupSize, time);
    // The second time is half a second later, so the UnixTime and SystemTime columns can be told
    // apart.
    Put(r, groupSize + 8, time + 0.5);
    return r;
}

// How many records of each kind MakeRecording writes; the initialisers depend on this order of
// members.
struct Positions {
    int vessel, sensor1, sensor2, heave;
};

// The recording returns rotator records together with its POS MV records, so the pan-tilt
// fixtures hold one vessel record.
const Positions kOneVessel{1, 0, 0, 0};

// Writes a small recording: one segment, its setup, a scan of one beam and one sample, then the
// position records. A failed ASSERT here returns from this helper only, so the calling test goes
// on.
void MakeRecording(const std::string& path, const Positions& p = kOneVessel)
{
    ZelkFileDecorator f;
    f.Create(path);
    SegmentInfo s;
    s.absoluteStartScan = 0;
    s.absoluteStopScan = 0;
    f.WriteSegment(0, s);
    SonarSetup setup;
    f.WriteSonarSetup(0, &setup);
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping.ping_number = 1;
    h.ping.beam_count = 1;
    h.ping.sample_count = 1;
    ASSERT_TRUE(f.WriteScan(SonarScan(h, std::vector<std::uint8_t>(1), std::vector<float>(1))));
    for (int i = 0; i < p.vessel; ++i) {
        const auto r = Group(140, 1, 1000.0 + i, 50.0, 1.0, 0.0f, 0);
        ASSERT_TRUE(f.WritePositionData(ApplanixVesselPosition(r.data(), r.size(), true)));
    }
    // Group 102 records come first, then 103. The times run on across both: one of each gives 2000
    // for the first and 2001 for the second.
    for (int i = 0; i < p.sensor1 + p.sensor2; ++i) {
        const auto r = Group(136, i < p.sensor1 ? 102 : 103, 2000.0 + i, 51.0, 2.0, 0.25f, 102);
        ASSERT_TRUE(f.WritePositionData(*std::make_shared<ApplanixSensorPosition>(r.data(), r.size(), true)));
    }
    for (int i = 0; i < p.heave; ++i) {
        const auto r = Group(84, 111, 3000.0 + i, 0.0, 0.0, -0.5f, 34);
        ASSERT_TRUE(f.WritePositionData(*std::make_shared<HeaveData>(r.data(), r.size(), true)));
    }
    f.Close();
}

std::vector<std::shared_ptr<PanRotationNoTilt>> PanRecords(const std::string& path)
{
    ZelkFileDecorator f;
    std::vector<std::shared_ptr<PanRotationNoTilt>> out;
    // The upper bound of 1e300 in the read below takes in every realistic time. The cast then
    // drops the vessel record that MakeRecording adds by default, so the result holds pan records
    // alone.
    EXPECT_TRUE(f.Open(path, true));
    for (const auto& p : f.ReadPositionData(0.0, 1e300))
        if (auto r = std::dynamic_pointer_cast<PanRotationNoTilt>(p)) out.push_back(r);
    f.Close();
    return out;
}

TEST(PanTilt, ExampleLineInTwoTimeZones)
{
    const std::string example = "2019/04/25 06:08:07.147,-35.8700";
    // POSIX zone strings have the sign reversed: JST-9 is nine hours ahead of UTC. The same local
    // time is therefore 32400 seconds earlier as Unix time, which shows that the tool reads the
    // text as local time.
    for (const auto& [tz, offset] : std::vector<std::pair<QString, double>>{{"TZ=UTC", 0.0}, {"TZ=JST-9", -9 * 3600.0}}) {
        SCOPED_TRACE(tz.toStdString());
        Tool t;
        MakeRecording(t.Path("rec.zqm"));
        // The lines end in CR LF, while the echo expected below has no CR.
        t.Write("pt.txt", example + "\r\n" + "2019/04/25 06:08:08.000,12.5\r\n");
        const Result r = t.Run({"-pt", "pt.txt", "rec.zqm"}, {tz});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "ZqmFileFile: rec.zqm\nPanTiltFile: pt.txt\n" + example + " Line number: 1\n" +
                             "2019/04/25 06:08:08.000,12.5 Line number: 2\n");
        const auto records = PanRecords(t.Path("rec.zqm"));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_NEAR(records[0]->GetTime(), 1556172487.147 + offset, 1e-6);
        // Angles are given in degrees and stored in radians: -35.87 * pi / 180 is about -0.6260.
        EXPECT_NEAR(records[0]->GetPanAngle(), -0.6260, 1e-4);
        EXPECT_NEAR(records[1]->GetPanAngle(), 12.5 * 0.017453292, 1e-4);
        EXPECT_EQ(records[0]->GetTiltAngle(), 0.0);
    }
}

TEST(PanTilt, BadLinesStopTheImport)
{
    std::string thousand;
    // A thousand valid lines with angles from 0.5 to 89.5, all at the same time, so records are
    // told apart by count and not by time.
    for (int i = 0; i < 1000; ++i) thousand += "2020/01/01 00:00:00.000," + std::to_string(i % 90) + ".5\n";
    struct Case {
        const char* name;
        std::string text;
        std::size_t records;
        std::string report;
    };
    const std::vector<Case> cases = {
        {"header line", "Time,Pan\n2019/04/25 06:08:07.147,-35.8700\n", 0, "Not able to parse line number: 1 Input: Time,Pan\n"},
        {"empty line after 1000", thousand + "\n" + "2020/01/01 00:00:00.000,1.0\n", 1000,
         "Not able to parse line number: 1001 Input: \n"},
        {"any character for the dot", "2019/04/25 06:08:07.147,-35x87\n", 0, "Not able to parse line number: 1"},
        {"no number", "2019/04/25 06:08:07.147,\n", 0, "Not able to parse line number: 1"},
        {"only a sign", "2019/04/25 06:08:07.147,2.0\n2019/04/25 06:08:07.147,-\n", 1, "Not able to parse line number: 2"},
        {"only a dot", "2019/04/25 06:08:07.147,.\n", 0, "Not able to parse line number: 1"},
        {"a 50000-digit angle", "2019/04/25 06:08:07.147,2.0\n2019/04/25 06:08:07.147," + std::string(50000, '7') + "\n",
         1, "Not able to parse line number: 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool t;
        MakeRecording(t.Path("rec.zqm"));
        t.Write("pt.txt", c.text);
        const Result r = t.Run({"-pt", "pt.txt", "rec.zqm"}, {"TZ=UTC"});
        EXPECT_EQ(r.code, 2);
        // Output can hold a thousand echoed lines or a 50000-digit angle, so a failure prints its
        // last 300 characters only.
        EXPECT_NE(r.out.find(c.report), std::string::npos) << r.out.substr(r.out.size() > 300 ? r.out.size() - 300 : 0);
        EXPECT_EQ(PanRecords(t.Path("rec.zqm")).size(), c.records);
    }
}

TEST(PanTilt, FilesThatCannotBeOpened)
{
    Tool t;
    MakeRecording(t.Path("rec.zqm"));
    t.Write("pt.txt", "2019/04/25 06:08:07.147,-35.8700\n");
    const std::string before = t.Read("rec.zqm");
    Result r = t.Run({"-pt", "missing.txt", "rec.zqm"});
    EXPECT_EQ(r.code, 2);
    // rfind with position 0 finds a match only at the start, so this means "begins with".
    EXPECT_EQ(r.err.rfind("Unable to open the text file with pan tilt rotator data: missing.txt", 0), 0u) << r.err;
    // Compared inside EXPECT_TRUE so that a failure doesn't dump the binary recording.
    EXPECT_TRUE(t.Read("rec.zqm") == before) << "the recording is not touched";

    t.Write("empty.zqm", "");
    for (const char* recording : {"missing.zqm", "empty.zqm"}) {
        r = t.Run({"-pt", "pt.txt", recording});
        EXPECT_EQ(r.code, 2) << recording;
        EXPECT_EQ(r.err.rfind(std::string("Can't open file: ") + recording, 0), 0u) << r.err;
    }
}

TEST(Applanix, GroupsExportedPerFile)
{
    Tool t;
    Positions p{};
    p.vessel = 250;
    p.sensor1 = 2;  // the recording keeps sensor 1 only
    p.heave = 3;
    MakeRecording(t.Path("rec.zqm"), p);
    // Group 1 is asked for twice and group 5 has no records; the order is mixed on purpose to show
    // that each group still gets its own file.
    const Result r = t.Run({"-applanix", "111", "1", "103", "102", "5", "1", "rec.zqm"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "...");
    const std::string g1 = t.Read("applanix_group_1.txt");
    // 250 records plus the header line; naming the group twice must not double them.
    EXPECT_EQ(Occurrences(g1, "\n"), 251u);
    EXPECT_EQ(g1.rfind("UnixTime\tSystemTime\tRoll\tPitch\tHeading\tLatitude\tLongitude\tAltitude\n", 0), 0u);
    std::ostringstream line;
    // Builds the first vessel line by the same rules as the export: 15 digits, angles in radians,
    // altitude unchanged. The leading newline in the search makes sure that a whole line matches.
    line.precision(15);
    const double rad = 3.14159265358979323846 / 180.0;
    line << 1000.0 << "\t" << 1000.5 << "\t" << 1.0 * rad << "\t" << -1.0 * rad << "\t" << 90.0 * rad << "\t" << 50.0 * rad
         << "\t" << 51.0 * rad << "\t" << 12.5 << "\n";
    EXPECT_NE(g1.find("\n" + line.str()), std::string::npos) << line.str() << g1.substr(0, 300);

    const std::string g102 = t.Read("applanix_group_102.txt");
    EXPECT_EQ(g102, t.Read("applanix_group_103.txt")) << "both take every sensor record";
    EXPECT_EQ(Occurrences(g102, "\n"), 3u);
    // Heave changes sign on the way out: 0.25 in the record becomes -0.25 here, and -0.5 becomes
    // 0.5 in group 111.
    EXPECT_NE(g102.find("\t-0.25\n"), std::string::npos) << g102;
    EXPECT_EQ(t.Read("applanix_group_111.txt"),
              "UnixTime\tSystemTime\tHeave\n3000\t3000.5\t0.5\n3001\t3001.5\t0.5\n3002\t3002.5\t0.5\n");
    // Read alone can't show this, because it also gives "" for a missing file. A group without
    // records still gets a file, but with no header line.
    EXPECT_TRUE(t.Exists("applanix_group_5.txt"));
    EXPECT_EQ(t.Read("applanix_group_5.txt"), "");
}

TEST(Applanix, UnopenableRecordingWritesNothing)
{
    Tool t;
    t.Write("empty.zqm", "");
    for (const char* recording : {"missing.zqm", "empty.zqm"}) {
        const Result r = t.Run({"-applanix", "1", recording});
        EXPECT_EQ(r.code, 2);
        // Unlike "-pt", this message is expected on standard output, and the exact match means
        // that no newline follows it.
        EXPECT_EQ(r.out, std::string("Unable to open .zqm file: ") + recording);
        EXPECT_FALSE(t.Exists("applanix_group_1.txt"));
    }
    MakeRecording(t.Path("rec.zqm"), Positions{});
    const Result r = t.Run({"-applanix", "rec.zqm"});
    EXPECT_EQ(r.code, 0) << "no group: nothing to export";
    EXPECT_EQ(r.out, "");
}

}  // namespace
