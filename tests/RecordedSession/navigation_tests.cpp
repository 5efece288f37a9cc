// Navigation records in the recording file: blocks, kinds, window reads, merge order, timer flush.
#include "RecTestSupport.h"
#include "support/LogCapture.h"

#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/ZelkFile_V7.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/PanRotationNoTilt.h"
#include "navigation/records/Tss1Position.h"

#include <filesystem>

using namespace rectest;
using ApplanixDataDefinitions::ApplanixGroup10;
using ApplanixDataDefinitions::ApplanixInfo;

namespace {
// Builds a zeroed group that carries just "$GRP", its id at byte 4 and a time at timeAt. The
// callers' time offsets all lie 48 bytes before the end of the group: 188 - 140, 184 - 136 and 132
// - 84.
std::vector<std::uint8_t> Group(std::size_t size, std::uint16_t id, std::size_t timeAt, double t)
{
    std::vector<std::uint8_t> r(size, 0);
    std::memcpy(r.data(), "$GRP", 4);
    std::memcpy(r.data() + 4, &id, 2);
    std::memcpy(r.data() + timeAt, &t, 8);
    return r;
}
std::shared_ptr<IPosData> Vessel(double t)
{
    auto r = Group(188, 1, 140, t);
    return std::make_shared<ApplanixVesselPosition>(r.data(), r.size(), true);
}
std::shared_ptr<IPosData> Sensor(double t)
{
    auto r = Group(184, 102, 136, t);
    return std::make_shared<ApplanixSensorPosition>(r.data(), r.size(), true);
}
std::shared_ptr<IPosData> Heave(double t, double t1 = 0, double th = 0)
{
    auto r = Group(132, 111, 84, t);
    std::memcpy(r.data() + 8, &t1, 8);
    std::memcpy(r.data() + 54, &th, 8);
    return std::make_shared<HeaveData>(r.data(), r.size(), true);
}
std::shared_ptr<IPosData> Tss1(double t) { return std::make_shared<Tss1Position>(1.0, 2.0, 0.1, 0.2, 0.3, 'U', t, t); }

// Opens the file a second time, read-only, while a recording may still have it open. It thus sees
// what has reached the file and not what is pending in memory. A registered but empty stream gives
// 0, a missing one -1.
std::int64_t StreamLength(const std::string& path, const char* name)
{
    StructuredFileStream s(ZelkFileIdentifier());
    s.Open(PathToWide(path), true);
    return s.HasStream(name) ? s.GetStream(name)->GetLength() : -1;
}

std::vector<double> Times(const std::vector<std::shared_ptr<IPosData>>& v)
{
    std::vector<double> out;
    for (const auto& p : v) out.push_back(p->GetTime());
    return out;
}
}  // namespace

// Position records are gathered in memory and written in blocks of 100 with their 24-byte entries
// in a separate meta stream. Closing writes an incomplete block; rotator records don't wait for
// one.
TEST(RecordingNavigation, BlocksOfOneHundred)
{
    TempFolder t;
    const std::string path = t.File("blocks.zqm");
    ZelkFile_V7 f;
    f.Create(path);
    for (int i = 0; i < 99; ++i) ASSERT_TRUE(f.WritePositionData(*Vessel(100.0 + i)));
    EXPECT_EQ(StreamLength(path, "APPLANIXPOSSTREAM"), 0);
    EXPECT_TRUE(f.HasPositionData());  // pending records count
    EXPECT_DOUBLE_EQ(f.GetNavigationStartTime(), 100.0);
    EXPECT_DOUBLE_EQ(f.GetNavigationEndTime(), 198.0);
    ASSERT_TRUE(f.WritePositionData(*Vessel(199.0)));
    // The hundredth record triggers the block: 100 * 188 = 18800 bytes of records and 100 * 24 =
    // 2400 bytes of entries.
    EXPECT_EQ(StreamLength(path, "APPLANIXPOSSTREAM"), 18800);
    EXPECT_EQ(StreamLength(path, "METAPOSSTREAM"), 2400);
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(f.WritePositionData(*Heave(300.0 + i)));
    ASSERT_TRUE(f.WritePositionData(*PanRotationNoTilt::FromPanAngle(150.0, 0.0f)));  // written at once
    EXPECT_EQ(StreamLength(path, "ROTATOR_DATA_STREAM"), 77);
    // The seven heave records are too few for a block, so only closing brings them into the file.
    f.Close();
    EXPECT_EQ(StreamLength(path, "APPLANIXHEAVESTREAM"), 7 * 132);
    EXPECT_EQ(StreamLength(path, "METAHEAVESTREAM"), 7 * 24);
    // A file of one kind keeps the format: forty streams, no kind stream.
    const QJsonObject o = ReadWithPython(path);
    EXPECT_EQ(o["streams"].toArray().size(), 40);
    EXPECT_TRUE(o["pos_kinds"].isNull());
    EXPECT_EQ(o["pos_entries"].toArray()[5].toObject()["offset"].toInt(), 5 * 188);
    EXPECT_EQ(o["pos_entries"].toArray()[5].toObject()["length"].toInt(), 0);
}

// The clock is replaced by a variable that the test moves by hand, so the limit can be checked to
// the millisecond without waiting: 499 ms after the records nothing is due, at 500 ms it is.
TEST(RecordingNavigation, PendingRecordsAreFlushedOnTime)
{
    TempFolder t;
    const std::string path = t.File("timer.zqm");
    auto now = std::chrono::steady_clock::time_point{};
    ZelkFile_V7 f;
    // Captured by reference, so each change of now below is seen by the recording at its next look
    // at the clock.
    f.SetClock([&] { return now; });
    f.SetNavigationFlushInterval(std::chrono::milliseconds(500));
    f.Create(path);
    for (int i = 0; i < 5; ++i) f.WritePositionData(*Sensor(10.0 + i));
    now += std::chrono::milliseconds(499);
    f.FlushDueNavigation();
    EXPECT_EQ(StreamLength(path, "APPLANIXSENSORPOSSTREAM"), 0);
    now += std::chrono::milliseconds(1);
    f.WriteScan(*MakeScan(1, 0, 0, 1, 1, 0, 1.0));  // any write checks the clock
    EXPECT_EQ(StreamLength(path, "APPLANIXSENSORPOSSTREAM"), 5 * 184);
    EXPECT_EQ(StreamLength(path, "METASENSORPOSSTREAM"), 5 * 24);
    EXPECT_EQ(f.GetPendingNavigationCount(), 0u);
}

// Vessel and TSS1 records share one meta stream, so a third stream holds one byte per entry for
// its kind. The entries stay in order of arrival even though the two kinds are written at
// different times.
TEST(RecordingNavigation, Tss1AndVesselKindsStayApart)
{
    TempFolder t;
    const std::string path = t.File("mixed.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < 3; ++i) f.WritePositionData(*Vessel(10.0 + i));
        f.WritePositionData(*Tss1(12.5));
        for (int i = 3; i < 100; ++i) f.WritePositionData(*Vessel(10.0 + i));
        // The vessel block carried the pending TSS1 entry; the TSS1 record itself is still pending.
        EXPECT_EQ(StreamLength(path, "METAPOSSTREAM"), 101 * 24);
        EXPECT_EQ(StreamLength(path, "TSS1POSSTREAM"), 0);
        EXPECT_EQ(StreamLength(path, ZelkFile_V7::kPosKindStream), 101);
        for (int i = 0; i < 5; ++i) f.WritePositionData(*Tss1(200.0 + i));
    }
    const QJsonObject o = ReadWithPython(path);
    EXPECT_TRUE(Errors(o).empty()) << Errors(o).front();
    const QJsonArray kinds = o["pos_kinds"].toArray();
    // 101 entries from the block and five from the TSS1 records written when the recording was
    // closed.
    ASSERT_EQ(kinds.size(), 106);
    EXPECT_EQ(kinds[2].toInt(), 3);
    EXPECT_EQ(kinds[3].toInt(), 2);
    EXPECT_EQ(kinds[4].toInt(), 3);

    ZelkFile_V7 f;
    f.Open(path, true);
    const auto v = f.ReadPositionData(0.0, 1000.0);  // source: vessel positions
    ASSERT_EQ(v.size(), 100u);
    for (const auto& p : v) EXPECT_EQ(p->GetDataType(), IPosData::PosDataType::ApplanixVessel);
    // The fourth vessel record, at 13.0. The TSS1 record at 12.5 would stand here if the kinds
    // were mixed.
    EXPECT_DOUBLE_EQ(v[3]->GetTime(), 13.0);
}

// With no vessel or sensor records, TSS1 becomes the source of positions, and the rotator record
// at 51.5 is left out although it lies in the window.
TEST(RecordingNavigation, Tss1OnlyFileReturnsTss1Alone)
{
    TempFolder t;
    const std::string path = t.File("tss1.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < 4; ++i) f.WritePositionData(*Tss1(50.0 + i));
        f.WritePositionData(*PanRotationNoTilt::FromPanAngle(51.5, 0.2f));
    }
    EXPECT_EQ(ReadWithPython(path)["streams"].toArray().size(), 40);
    ZelkFile_V7 f;
    f.Open(path, true);
    ASSERT_TRUE(f.HasPositionData());
    const auto v = f.ReadPositionData(51.0, 53.0);
    // The start of a window belongs to it and the end does not, so the record at 53.0 is missing.
    EXPECT_EQ(Times(v), (std::vector<double>{51.0, 52.0}));
    ASSERT_TRUE(std::dynamic_pointer_cast<Tss1Position>(v[0]));
    // The 1.0 degree handed to Tss1Position comes back in radians with its sign turned.
    EXPECT_NEAR(std::dynamic_pointer_cast<Tss1Position>(v[0])->GetRoll(), -1.0 * M_PI / 180, 1e-12);
}

// Kinds the recording has no stream for are refused (one ERROR per kind), not reported as written;
// rotator records come back when the recording holds no POS MV or TSS1 records.
TEST(RecordingNavigation, UnrecordedKindsAreRefusedAndRotatorRecordsStandAlone)
{
    TempFolder t;
    const std::string path = t.File("rotator.zqm");
    {
        LogCapture log("ZelkFile_V7");
        ZelkFile_V7 f;
        f.Create(path);
        auto r = Group(184, 103, 136, 5.0);
        const ApplanixSensorPosition second(r.data(), r.size(), true);
        ASSERT_EQ(second.GetDataType(), IPosData::PosDataType::ApplanixSensor2);
        EXPECT_FALSE(f.WritePositionData(second));
        EXPECT_FALSE(f.WritePositionData(second));
        // Two refused writes give a single message, so a device that keeps sending such a kind
        // doesn't flood the log.
        EXPECT_EQ(log.Count("Position records of kind 5 (POS group 103) cannot be recorded"), 1u);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.WritePositionData(*PanRotationNoTilt::FromPanAngle(10.0 + i, 0.1f)));
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    EXPECT_EQ(Times(f.ReadPositionData(10.5, 20.0)), (std::vector<double>{11.0, 12.0}));
}

// Records are written out of time order and by several kinds; a read merges them by time. What a
// record contributes depends on the others: vessel records give only velocity beside sensor
// positions, and a sensor record gives its heave only where the window has no heave record.
TEST(RecordingNavigation, WindowsAndMergeOrder)
{
    TempFolder t;
    const std::string path = t.File("merge.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        f.WritePositionData(*Vessel(10.0));
        f.WritePositionData(*Vessel(11.0));
        f.WritePositionData(*Heave(11.0));
        f.WritePositionData(*Sensor(10.5));
        f.WritePositionData(*Sensor(20.5));
        f.WritePositionData(*PanRotationNoTilt::FromPanAngle(10.75, 0.0f));
        f.WritePositionData(*Vessel(12.0));
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    // Start and end are equal, so the window is empty even with a record at exactly 10.0.
    EXPECT_TRUE(f.ReadPositionData(10.0, 10.0).empty());
    // Source: sensor positions; vessel records give velocity only.
    const auto v = f.ReadPositionData(10.0, 12.0);
    // Two records share the time 11.0, which makes the order of kinds visible. The vessel record
    // at 12.0 falls on the excluded end.
    ASSERT_EQ(Times(v), (std::vector<double>{10.0, 10.5, 10.75, 11.0, 11.0}));
    EXPECT_TRUE(v[0]->GetVelocity());
    EXPECT_FALSE(v[0]->GetPosition());
    EXPECT_EQ(v[2]->GetDataType(), IPosData::PosDataType::PanRotation);
    EXPECT_EQ(v[3]->GetDataType(), IPosData::PosDataType::ApplanixVessel);  // vessel before heave
    EXPECT_EQ(v[4]->GetDataType(), IPosData::PosDataType::ApplanixHeave);
    EXPECT_FALSE(v[1]->GetHeave());  // the window holds a heave record
    const auto late = f.ReadPositionData(20.0, 21.0);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_TRUE(late[0]->GetHeave());  // no heave record in this window
    EXPECT_DOUBLE_EQ(f.GetNavigationStartTime(), 10.0);
    // The range spans all kinds: the start comes from a vessel record, the end from a sensor
    // record, although a vessel record was written last.
    EXPECT_DOUBLE_EQ(f.GetNavigationEndTime(), 20.5);
}

// Opening and reading a window without status records work whatever the firmware; the error comes
// only when a record has to be decoded.
TEST(RecordingNavigation, GeneralStatusNeedsAKnownFirmware)
{
    TempFolder t;
    const std::string path = t.File("genstat.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        std::vector<std::uint8_t> group(72, 0);
        std::memcpy(group.data(), "$GRP", 4);
        ApplanixGroup10 g(Version{9, 8, 0}, group.data(), 30.0, 30.0);
        ASSERT_TRUE(f.WriteGeneralStatus(g));
        ApplanixInfo info;
        // The record above was made with 9.8.0, while the file's own information now says 8.4.0.
        info.SetVersion(Version{8, 4, 0});
        f.WriteApplanixInfo(info);
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    // The only record is at 30.0, so there is nothing to decode in this window and no error.
    EXPECT_TRUE(f.ReadGeneralStatus(40.0, 50.0).empty());
    try {
        f.ReadGeneralStatus(29.0, 31.0);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "ApplanixGroup10: Unsupported Applanix firmware version!");
    }
}

// An entry can reach the file before its record does. If the recording ends there and is later
// continued, a new record put at the place the old entry points to would be read twice, once under
// the wrong time.
TEST(RecordingNavigation, EntriesOfRecordsLostInACrashDoNotTakeNewRecords)
{
    TempFolder t;
    const std::string path = t.File("live.zqm"), crash = t.File("crash.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        f.WritePositionData(*Tss1(5.0));  // stays pending; its entry goes out with the vessel block
        for (int i = 0; i < 100; ++i) f.WritePositionData(*Vessel(1.0 + 0.01 * i));
        // Copied while f is still open, since closing it would write the pending TSS1 record and
        // leave nothing lost.
        std::filesystem::copy_file(path, crash);  // the file as a crash would leave it
    }
    {
        ZelkFile_V7 f;
        f.Open(crash, false);
        f.WritePositionData(*Tss1(9.0));
    }
    ZelkFile_V7 f;
    f.Open(crash, true);
    EXPECT_EQ(f.ReadPositionData(0.0, 100.0).size(), 100u);  // vessel source
    // The TSS1 window holds the new record once; the lost one is skipped, not replaced by it.
    EXPECT_EQ(StreamLength(crash, "TSS1POSSTREAM"), 2 * 81);
}
