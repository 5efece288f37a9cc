// The current recording file version: streams, ping records of two heads, segments, setups,
// side streams, damaged files; checked against the independent struct reader.
#include "RecTestSupport.h"
#include "support/LogCapture.h"

#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/PathConversion.h"
#include "RecordedSession/ZelkFile_V7.h"

#include <typeinfo>

using namespace rectest;

namespace {
// Gives the text of the exception that f throws. A call that does not throw gives "(no error)", so
// a missing exception shows up as a wrong text in the comparison.
std::string Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

// Writes a segment whose stop fields keep their default of -1, which marks it as still open,
// followed by its setup. The privilege in both selects the head, so index 0 can be written once
// for each head.
void WriteOpenSegment(ZelkFile_V7& f, unsigned index, int privilege, double begin)
{
    SegmentInfo s;
    s.absoluteStartScan = 0;
    s.absoluteStartBathy = 0;
    s.begin = begin;
    s.privilege = std::uint32_t(privilege);
    f.WriteSegment(index, s);
    SonarSetup setup;
    setup.GetSetupData().privilege = privilege;
    f.WriteSonarSetup(index, &setup);
}
}  // namespace

TEST(ZelkFileV7, NewFileHoldsFortyEmptyStreams)
{
    TempFolder t;
    const std::string path = t.File("new.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        EXPECT_TRUE(f.IsOpen());
        f.Close();
        EXPECT_FALSE(f.IsOpen());
    }
    const QJsonObject o = ReadWithPython(path);
    EXPECT_TRUE(Errors(o).empty());
    // A new file already contains the partitions of its streams, so it has a fixed size before any
    // record is written.
    EXPECT_EQ(o["file_size"].toInt(), 387104);
    EXPECT_EQ(o["file_id"].toString(), "41000000420043004445464748494a4b");
    const QJsonArray streams = o["streams"].toArray();
    ASSERT_EQ(streams.size(), 40);
    // Compares the order as well as the names and sizes: stream i of the file must be entry i of
    // the table.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(streams[i].toObject()["name"].toString().toStdString(), ZelkFile_V7::StreamTable()[std::size_t(i)].name);
        EXPECT_EQ(streams[i].toObject()["partition_size"].toInt(), ZelkFile_V7::StreamTable()[std::size_t(i)].partitionSize);
    }
    for (bool ro : {true, false}) {
        ZelkFile_V7 f;
        // Open returns false for a file without pings, but the counts and the start time can still
        // be asked and are all 0, read-only or not.
        EXPECT_FALSE(f.Open(path, ro));
        EXPECT_EQ(f.GetScanCount(), 0);
        EXPECT_EQ(f.GetSegmentCount(), 0);
        EXPECT_EQ(f.GetNavigationStartTime(), 0.0);
    }
}

TEST(ZelkFileV7, TwoHeadsWrittenAndReadBack)
{
    TempFolder t;
    const std::string path = t.File("heads.zqm");
    std::vector<std::shared_ptr<SonarScan>> scans[2];
    {
        ZelkFile_V7 f;
        f.Create(path);
        WriteOpenSegment(f, 0, 0, 1000.0);
        WriteOpenSegment(f, 0, 1, 1000.0);
        // The heads take turns, with the second half a second behind. Sample count and format
        // change with i, so neighbouring records differ in length and a wrong offset would show.
        for (int i = 0; i < 6; ++i) {
            for (int head = 0; head < 2; ++head) {
                auto s = MakeScan(10 + i, head, head, 16, 20 + i, i % 2 ? 2 : 0, 1000.0 + i + 0.5 * head);
                ASSERT_TRUE(f.WriteScan(*s));
                scans[head].push_back(s);
                ASSERT_TRUE(f.WriteBathy(*MakeBathy(10 + i, head, head, 7, 1000.0 + i + 0.5 * head)));
            }
        }
        // The counts are already right while the file is being written. The block then ends
        // without Close(), so what is read below depends on the destructor having finished the
        // file.
        EXPECT_EQ(f.GetScanCount(false), 6);
        EXPECT_EQ(f.GetScanCount(true), 6);
    }
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    for (int head = 0; head < 2; ++head) {
        const bool secondary = head == 1;
        ASSERT_EQ(f.GetScanCount(secondary), 6);
        ASSERT_EQ(f.GetBathyCount(secondary), 6);
        const auto pings = f.GetScanPingMap(0, secondary);
        const auto times = f.GetScanTimeMap(0, secondary);
        for (int i = 0; i < 6; ++i) {
            // The head index sits above bit 29 of the key: ping 10 is key 10 on head 0 and 10 +
            // 536870912 = 536870922 on head 1. Equal ping numbers of two heads thus stay apart.
            const std::uint32_t key = std::uint32_t(10 + i) + (std::uint32_t(head) << 29);
            ASSERT_EQ(pings.at(key), i);
            ASSERT_EQ(times.at(1000.0 + i + 0.5 * head), i);
            auto back = f.ReadScan(pings.at(key), secondary);
            ASSERT_TRUE(back);
            // Compares the whole 256-byte header, so a field that is lost or changed on the way
            // through the file is noticed.
            EXPECT_EQ(std::memcmp(&back->GetHeader(), &scans[head][std::size_t(i)]->GetHeader(), 256), 0);
            EXPECT_EQ(back->GetSamples(), scans[head][std::size_t(i)]->GetSamples());
            EXPECT_EQ(back->GetBeamAngles(), scans[head][std::size_t(i)]->GetBeamAngles());
            auto bathy = f.ReadBathy(i, secondary);
            ASSERT_TRUE(bathy);
            EXPECT_EQ(bathy->GetAllPoints().size(), 7u);
            EXPECT_EQ(bathy->GetPingNumber(), 10 + i);
        }
        // The first argument is the record number to start from. From 4 on, records 4 and 5 of six
        // are left; starting at the count itself gives an empty map and no error.
        EXPECT_EQ(f.GetScanPingMap(4, secondary).size(), 2u);
        EXPECT_TRUE(f.GetScanPingMap(6, secondary).empty());
        const auto segs = f.ReadSegments(secondary);
        ASSERT_EQ(segs.size(), 1u);
        EXPECT_EQ(segs[0].absoluteStopScan, 5);  // completed in memory
        EXPECT_EQ(segs[0].absoluteStopBathy, 5);
        // The end is the time of the head's last ping: 1000 + 5, plus 0.5 on the second head.
        EXPECT_DOUBLE_EQ(segs[0].end, 1005.0 + 0.5 * head);
    }
    // A record number below 0 or equal to the count gives null and does not throw.
    EXPECT_FALSE(f.ReadScan(-1));
    EXPECT_FALSE(f.ReadScan(6));

    const QJsonObject o = ReadWithPython(path);
    // front() is evaluated only when the expectation fails, and then the list has an entry.
    EXPECT_TRUE(Errors(o).empty()) << Errors(o).front();
    for (const char* key : {"scans", "scans_slave"}) {
        const QJsonArray a = o[key].toArray();
        ASSERT_EQ(a.size(), 6);
        const int head = std::string(key) == "scans" ? 0 : 1;
        for (int i = 0; i < 6; ++i) {
            const QJsonObject r = a[i].toObject();
            EXPECT_EQ(r["ping"].toInt(), 10 + i);
            EXPECT_EQ(r["head"].toInt(), head);
            EXPECT_EQ(r["privilege"].toInt(), head);
            // 256 bytes of header, the samples with one byte each in format 0 and two in format 2,
            // and 4 bytes per beam for the angles. For i = 1 that is 256 + 16 * 21 * 2 + 64 = 992.
            EXPECT_EQ(r["length"].toInt(), 256 + 16 * (20 + i) * (i % 2 ? 2 : 1) + 4 * 16);
            EXPECT_EQ(r["first_sample_byte"].toInt(), (10 + i) & 0xFF);
        }
    }
    EXPECT_EQ(o["bathy_slave"].toArray().size(), 6);
    EXPECT_EQ(o["bathy"].toArray()[0].toObject()["points"].toInt(), 7);
    const QJsonArray segs = o["segments"].toArray();
    ASSERT_EQ(segs.size(), 1);
    EXPECT_EQ(segs[0].toObject()["stop_scan"].toInt(), -1);  // the file keeps the open segment
}

TEST(ZelkFileV7, RecordLengthsFollowTheBytesHeld)
{
    TempFolder t;
    const std::string path = t.File("lengths.zqm");
    // The largest record here: 256 + 512 * 1000 * 2 + 4 * 512 = 1026304 bytes, the length the
    // struct reader reports below.
    auto big = MakeScan(1, 0, 0, 512, 1000, 2, 10.0);
    // Format 35: complex samples held as 2-byte magnitudes.
    auto mag = MakeScan(2, 0, 0, 8, 10, 35, 11.0, 8 * 10 * 2);
    // 159 sample bytes where 8 beams of 10 samples need 160. The write is refused as a whole, so
    // the count stays at 2 and record 1 is still the scan before it.
    auto wrong = MakeScan(3, 0, 0, 8, 10, 2, 12.0, 8 * 10 * 2 - 1);
    {
        ZelkFile_V7 f;
        f.Create(path);
        WriteOpenSegment(f, 0, 0, 10.0);
        ASSERT_TRUE(f.WriteScan(*big));
        ASSERT_TRUE(f.WriteScan(*mag));
        EXPECT_FALSE(f.WriteScan(*wrong));  // would give a record its header contradicts
        // A ping without points is a valid record. It takes 160 bytes and can be read back like
        // the others.
        ASSERT_TRUE(f.WriteBathy(*MakeBathy(1, 0, 0, 0, 10.0)));
        ASSERT_TRUE(f.WriteSnippet(*MakeSnippet(1, 0, 256, 50, 0, 10.0)));
        ASSERT_TRUE(f.WriteSideScan(*MakeSide(1, 0, 2, 300, 10.0)));
    }
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    ASSERT_EQ(f.GetScanCount(), 2);
    auto back = f.ReadScan(1);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetSamples(), mag->GetSamples());
    EXPECT_TRUE(f.ReadBathy(0));
    auto snip = f.ReadSnippet(0);
    ASSERT_TRUE(snip);
    // The last of 256 beams, so the array has to be restored to its full length.
    EXPECT_EQ(snip->GetWindowStart()[255], 3);
    EXPECT_EQ(snip->GetBottomSample()[0], 7);
    ASSERT_TRUE(f.ReadSideScan(0));
    // Two sides of 300 samples each.
    EXPECT_EQ(f.ReadSideScan(0)->GetSamples().size(), 600u);
    const QJsonObject o = ReadWithPython(path);
    EXPECT_TRUE(Errors(o).empty());
    EXPECT_EQ(o["scans"].toArray()[0].toObject()["length"].toInt(), 1026304);
    EXPECT_EQ(o["scans"].toArray()[1].toObject()["length"].toInt(), 256 + 160 + 32);
    EXPECT_EQ(o["bathy"].toArray()[0].toObject()["length"].toInt(), 160);
    EXPECT_EQ(o["lengths"].toObject()["SNIPPETSTREAM"].toInt(), 15088);
    EXPECT_EQ(o["lengths"].toObject()["SIDESCANSTREAM"].toInt(), 840);
}

TEST(ZelkFileV7, PingMapOrdersAndEqualTimes)
{
    TempFolder t;
    const std::string path = t.File("maps.zqm");
    ZelkFile_V7 f;
    f.Create(path);
    f.WriteBathy(*MakeBathy(6, 0, 0, 1, 5.0));
    // Ping 6 is written before ping 5 and both have the same time, so the order in the maps can't
    // come from the order of writing or from the times.
    f.WriteBathy(*MakeBathy(5, 1, 0, 1, 5.0));  // head index 1 on the primary streams
    f.WriteScan(*MakeScan(6, 0, 0, 1, 1, 0, 5.0));
    f.WriteScan(*MakeScan(5, 1, 0, 1, 1, 0, 5.0));
    const auto bathy = f.GetBathyPingMap(0);
    ASSERT_EQ(bathy.size(), 2u);
    // The bathy map sorts by ping number before head: ping 5 of head 1 comes first although its
    // key, 536870917, is far larger than 6.
    EXPECT_EQ(bathy.begin()->first, 5u + (1u << 29));
    const auto scan = f.GetScanPingMap(0);
    // The scan map sorts by the plain key, so ping 6 of head 0 comes before ping 5 of head 1. Code
    // that walks both maps can't assume the same order.
    EXPECT_EQ(scan.begin()->first, 6u);
    const auto times = f.GetScanTimeMap(0);
    // Records with equal times share one entry, and the one written later replaces the earlier.
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times.begin()->second, 1);  // the later index
}

TEST(ZelkFileV7, SegmentsAndSetups)
{
    TempFolder t;
    const std::string path = t.File("segments.zqm");
    ZelkFile_V7 f;
    f.Create(path);
    SegmentInfo s;
    EXPECT_EQ(s.absoluteStopScan, -1);
    f.WriteSegment(0, s);
    EXPECT_EQ(f.GetSegmentCount(), 1);
    // Segments can't leave a gap. With one segment present, number 2 is refused and the count
    // stays at 1, while number 1 is accepted next.
    EXPECT_EQ(Message([&] { f.WriteSegment(2, s); }), "segment number is incorrect");
    EXPECT_EQ(f.GetSegmentCount(), 1);
    f.WriteSegment(1, s);
    EXPECT_EQ(f.GetSegmentCount(), 2);
    EXPECT_EQ(Message([&] { f.WriteSonarSetup(0, nullptr); }), "Invalid parameter: config");
    SonarSetup setup;
    // Segment 1 exists, but the setup of segment 0 has not been written yet, so the setups too
    // have to be written in order.
    EXPECT_EQ(Message([&] { f.WriteSonarSetup(1, &setup); }), "Invalid length: pos");
    // Reading a setup that was never written throws and does not return null.
    EXPECT_EQ(Message([&] { f.ReadSonarSetup(0); }), "Invalid parameter: segment in WriteSonarConfiguration");
    // Each turn overwrites the setup of segment 0. Version 9 has a class of its own; 3 is read as
    // V04 and 17 as V016.
    for (int version : {3, 17, 9}) {
        SonarSetup v;
        v.GetSetupData().version = version;
        f.WriteSonarSetup(0, &v);
        auto back = f.ReadSonarSetup(0);
        // typeid gives the class of the actual object only through a reference to a polymorphic
        // type, so the object is bound to one first.
        const auto& obj = back->GetVersionObject();
        if (version == 3) {
            EXPECT_EQ(typeid(obj), typeid(SonarSetup_V04));
        } else if (version == 17) {
            EXPECT_EQ(typeid(obj), typeid(SonarSetup_V016));
        } else {
            EXPECT_EQ(typeid(obj), typeid(SonarSetup_V09));
        }
    }
}

TEST(ZelkFileV7, CutShortRecordingYieldsItsCompleteRecords)
{
    TempFolder t;
    const std::string path = t.File("crash.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        WriteOpenSegment(f, 0, 0, 100.0);
        for (int i = 0; i < 10; ++i) f.WriteScan(*MakeScan(i + 1, 0, 0, 64, 100, 0, 100.0 + i));
    }
    // SCANSTREAM is the last partition: cut through the middle of its last record.
    long long end = 0;
    // A stream can have several partitions. Each match overwrites the value, so the one listed
    // last decides where the data ends.
    for (const auto& p : ReadWithPython(path)["partitions"].toArray()) {
        const QJsonObject q = p.toObject();
        if (q["stream"].toInt() == ZelkFile_V7::SCANSTREAM)
            end = q["data_start"].toVariant().toLongLong() + q["fill"].toVariant().toLongLong();
    }
    ASSERT_GT(end, 0);
    // A record takes 256 + 64 * 100 + 4 * 64 = 6912 bytes, so cutting 3000 removes the end of the
    // tenth and leaves nine whole.
    CutFile(path, end - 3000);
    // Taken after the cut, so it is the damaged file that a read-only open must leave as it is.
    const auto before = FileBytes(path);
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(path, true));
        ASSERT_EQ(f.GetScanCount(), 9);
        for (int i = 0; i < 9; ++i) {
            auto s = f.ReadScan(i);
            ASSERT_TRUE(s);
            EXPECT_EQ(s->GetPingNumber(), i + 1);
        }
        // The open segment is completed from the records that can be read, so it stops at scan 8
        // and not at the cut one.
        EXPECT_EQ(f.ReadSegments().front().absoluteStopScan, 8);
    }
    EXPECT_EQ(FileBytes(path), before) << "a read-only open changed the file";
    {
        ZelkFile_V7 f;
        ASSERT_TRUE(f.Open(path, false));
        // Once the file is opened for writing, the incomplete tenth record gives up its place: the
        // new scan becomes number 9 and the count is 10, not 11.
        ASSERT_TRUE(f.WriteScan(*MakeScan(50, 0, 0, 64, 100, 0, 200.0)));
    }
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    EXPECT_EQ(f.GetScanCount(), 10);
    ASSERT_TRUE(f.ReadScan(9));
    EXPECT_EQ(f.ReadScan(9)->GetPingNumber(), 50);
}

// A scan read after an earlier one was freed reuses that one's buffer and holds only its own
// samples; pings of another size get buffers of their own size.
TEST(ZelkFileV7, ReadScansReuseFreedBuffersWithTheirOwnSamples)
{
    TempFolder t;
    const std::string path = t.File("reuse.zqm");
    std::vector<std::shared_ptr<SonarScan>> written;
    {
        ZelkFile_V7 f;
        f.Create(path);
        WriteOpenSegment(f, 0, 0, 100.0);
        // Three scans of 16 * 40 * 2 = 1280 sample bytes, followed by one of 2560.
        for (int i = 0; i < 3; ++i) written.push_back(MakeScan(i + 1, 0, 0, 16, 40, 2, 100.0 + i));
        written.push_back(MakeScan(4, 0, 0, 16, 80, 2, 103.0));
        for (const auto& s : written) ASSERT_TRUE(f.WriteScan(*s));
    }
    ZelkFile_V7 f;
    ASSERT_TRUE(f.Open(path, true));
    // Only compared as an address and never read through: the scan it pointed into is freed at the
    // end of each turn.
    const std::uint8_t* previous = nullptr;
    for (int i = 0; i < 4; ++i) {
        auto s = f.ReadScan(i);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetSamples(), written[std::size_t(i)]->GetSamples()) << i;
        // Scans 1 and 2 have the size of the one freed just before, so they must get its buffer.
        // Scan 3 is larger, and for it only the contents are checked.
        if (i == 1 || i == 2) {
            EXPECT_EQ(s->GetSamples().data(), previous) << i;
        }
        previous = s->GetSamples().data();
    }
}

TEST(ZelkFileV7, DamagedEntriesAndHeadersAreSkipped)
{
    TempFolder t;
    const std::string path = t.File("damaged.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < 3; ++i) f.WriteScan(*MakeScan(i + 1, 0, 0, 8, 8, 0, 1.0 + i));
    }
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Open(PathToWide(path), false);
        auto index = s.GetStream("METAWCSTREAM");
        // A length close to the 32-bit limit, so adding it to an offset in 32 bits would wrap
        // around to a small number.
        const std::uint32_t huge = 0xFFFFFFF0u;
        index->Seek(4, 0);  // length of entry 0
        index->Write(&huge, 0, 4);
        auto data = s.GetStream("SCANSTREAM");
        // At 4 bytes of angle per beam, 2^30 beams would take 2^32 bytes, which is 0 in 32-bit
        // arithmetic. The size has to be checked without such a wrap.
        const std::int32_t beams = 1 << 30;  // beam count of record 1
        // Record 0 takes 256 + 8 * 8 + 4 * 8 = 352 bytes, so this is byte 8 of record 1.
        data->Seek(256 + 64 + 32 + 8, 0);
        data->Write(&beams, 0, 4);
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    EXPECT_FALSE(f.ReadScan(0));
    EXPECT_FALSE(f.ReadScan(1));
    // Damage to one record does not affect those behind it: each is found through its own index
    // entry.
    ASSERT_TRUE(f.ReadScan(2));
    EXPECT_EQ(f.ReadScan(2)->GetPingNumber(), 3);
}

// Index entries that lead into another record: one overlapping the record before it, one whose
// record is of another ping. Each is skipped and named; the others read as written.
TEST(ZelkFileV7, EntriesIntoAnotherRecordAreSkippedAndNamed)
{
    TempFolder t;
    const std::string path = t.File("misaligned.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(f.WriteBathy(*MakeBathy(i + 1, 0, 0, 3, 1.0 + i)));
    }
    // Ping at byte 0, length at 4, offset at 8 and time at 16. The offset of entry 2 is therefore
    // at 2 * 24 + 8 = 56.
    constexpr std::int64_t kEntry = 24;  // ping, length, offset, time
    std::uint64_t record2 = 0;
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Open(PathToWide(path), false);
        auto index = s.GetStream("METABATHYSTREAM");
        index->Seek(2 * kEntry + 8, 0);
        // Read before anything is changed, because the expected log line names the true position
        // of record 2.
        ASSERT_EQ(index->Read(&record2, 0, 8), 8);
        // Record 0 starts at offset 0, so an offset of 1 lies inside it.
        const std::uint64_t intoRecord0 = 1;
        index->Seek(1 * kEntry + 8, 0);
        index->Write(&intoRecord0, 0, 8);
        const std::uint32_t otherPing = 7;  // the record of ping 3 under an entry of ping 7
        index->Seek(2 * kEntry, 0);
        index->Write(&otherPing, 0, 4);
    }
    ZelkFile_V7 f;
    f.Open(path, true);
    LogCapture log("ZelkFile_V7");
    // A skipped record gives null to the caller, and the reason appears only in the log, so the
    // tests compare the whole line.
    EXPECT_FALSE(f.ReadBathy(1));
    EXPECT_TRUE(log.Has("Record 1 of BATHYSTREAM skipped: its entry at 1 overlaps record 0")) << log.Lines().size();
    EXPECT_FALSE(f.ReadBathy(2));
    EXPECT_TRUE(log.Has("Record 2 of BATHYSTREAM skipped: its entry is of ping 7, the record at " +
                        std::to_string(record2) + " of ping 3"));
    for (int i : {0, 3, 4}) {
        const auto b = f.ReadBathy(i);
        ASSERT_TRUE(b) << i;
        EXPECT_EQ(b->GetPingNumber(), i + 1);
    }
}

TEST(ZelkFileV7, TagsOnWritableAndReadOnlyFiles)
{
    TempFolder t;
    const std::string path = t.File("tags.zqm");
    TagInfo a = TagInfo::CreateNew(), b = TagInfo::CreateNew();
    EXPECT_NE(a.GetIdentifier(), b.GetIdentifier());
    a.SetPingNumber(5);
    // Longer than a tag can hold: it is cut to 2048 characters when written, and the call still
    // succeeds.
    a.SetDescription(std::string(3000, 'x'));
    a.SetTime(12.5);
    b.SetPingNumber(7);
    b.SetDescription("second");
    {
        ZelkFile_V7 f;
        f.Create(path);
        ASSERT_TRUE(f.AddTag(a));
        ASSERT_TRUE(f.AddTag(b));
        // The same identifier may be added more than once; three entries are then listed.
        ASSERT_TRUE(f.AddTag(a));
        TagInfo changed = a;
        changed.SetDescription("changed");
        // The copy keeps the identifier of a. Only the first entry with it is changed; the last
        // one still has the cut description.
        ASSERT_TRUE(f.ModifyTag(changed));
        const auto tags = f.ReadTags();
        ASSERT_EQ(tags.size(), 3u);
        EXPECT_EQ(tags.front()->GetDescription(), "changed");
        EXPECT_EQ(tags.back()->GetDescription(), std::string(2048, 'x'));
        // Unlike ModifyTag, this takes out every entry with the identifier: both copies of a go
        // and only b is left.
        ASSERT_TRUE(f.DeleteTag(a));
        ASSERT_EQ(f.ReadTags().size(), 1u);
        EXPECT_EQ(f.ReadTags().front()->GetDescription(), "second");
    }
    const QJsonObject o = ReadWithPython(path);
    ASSERT_EQ(o["tags"].toArray().size(), 1);
    // The stream shrinks to one record after the deletion. The record takes 4156 bytes although
    // the text has six characters, so its size does not follow the description.
    EXPECT_EQ(o["lengths"].toObject()["TAGINFO"].toInt(), 4156);
    EXPECT_EQ(o["tags"].toArray()[0].toObject()["ping"].toInt(), 7);

    const auto before = FileBytes(path);
    ZelkFile_V7 ro;
    ro.Open(path, true);
    // On a read-only file the tag, ping and log writers return false, while WriteSegment throws. A
    // caller has to be ready for both.
    EXPECT_FALSE(ro.AddTag(a));
    EXPECT_FALSE(ro.ModifyTag(b));
    EXPECT_FALSE(ro.DeleteTag(b));
    EXPECT_FALSE(ro.WriteScan(*MakeScan(1, 0, 0, 1, 1, 0, 1.0)));
    EXPECT_FALSE(ro.WriteLog("x"));
    EXPECT_THROW(ro.WriteSegment(0, SegmentInfo()), std::logic_error);
    ro.Close();
    EXPECT_EQ(FileBytes(path), before);
}

// A recording of sidescan (or snippets) alone, on either head, opens and reads back; one without
// pings of any kind does not.
TEST(ZelkFileV7, RecordingWithoutWaterColumnOrBathymetryOpens)
{
    TempFolder t;
    for (int head : {0, 1}) {
        const std::string path = t.File(head == 0 ? "side0.zqm" : "side1.zqm");
        {
            ZelkFile_V7 f;
            f.Create(path);
            WriteOpenSegment(f, 0, head, 500.0);
            for (int i = 0; i < 3; ++i) ASSERT_TRUE(f.WriteSideScan(*MakeSide(40 + i, head, 2, 8, 500.0 + i)));
        }
        ZelkFile_V7 f;
        // Water column and bathymetry counts are 0 here, so Open has to look at the other kinds of
        // ping, and at both heads, before it returns false.
        ASSERT_TRUE(f.Open(path, true)) << head;
        ASSERT_EQ(f.GetSideScanCount(head == 1), 3);
        auto back = f.ReadSideScan(2, head == 1);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->header.ping.ping_number, 42);
    }
    const std::string empty = t.File("empty.zqm");
    {
        ZelkFile_V7 f;
        f.Create(empty);
        // A segment and its setup do not count as content: without a ping of some kind Open
        // returns false.
        WriteOpenSegment(f, 0, 0, 500.0);
    }
    ZelkFile_V7 f;
    EXPECT_FALSE(f.Open(empty, true));
}

TEST(ZelkFileV7, LogProfileComponentsAndApplanixInfo)
{
    TempFolder t;
    const std::string path = t.File("side.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        EXPECT_TRUE(f.WriteLog("first line;"));
        EXPECT_TRUE(f.WriteLog("second"));
        // The texts are joined with nothing added between them: 11 + 6 = 17 bytes.
        EXPECT_EQ(f.GetLogSize(), 17);
        // Reading from the end gives an empty text, and asking for more than is left gives the
        // rest: from byte 11, the 6 bytes of "second".
        EXPECT_EQ(f.ReadLog(17, 5), "");
        EXPECT_EQ(f.ReadLog(11, 100), "second");
        EXPECT_FALSE(f.ReadSoundVelocityProfile());
        f.WriteSoundVelocityProfile(ZqmFile::SoundVelocityProfile(1, std::string(100, 'p')));
        // The shorter profile overwrites the start of the longer one and the stream is not cut: it
        // keeps 8 + 100 = 108 bytes, as checked below. Only the stored length of 10 keeps the old
        // text out.
        f.WriteSoundVelocityProfile(ZqmFile::SoundVelocityProfile(1, "0123456789"));
        ZqmFile::SoundVelocityProfile bad(1, "0123456789");
        // Announces 12 characters for a text of 10. The write is refused before the stream is
        // touched, so the earlier profile is still read back.
        bad.length = 12;
        EXPECT_EQ(Message([&] { f.WriteSoundVelocityProfile(bad); }),
                  "File length in ZqmFile::SoundVelocityProfile isn't the same as the string length");
        EXPECT_EQ(f.ReadSoundVelocityProfile()->text, "0123456789");

        EXPECT_FALSE(f.ReadSystemComponentsInfo());
        SystemComponentsInfo empty;
        // An empty list that was written is not the same as none: it reads back as an object with
        // no entries, where a new file gives null.
        f.WriteSystemComponentsInfo(empty);
        ASSERT_TRUE(f.ReadSystemComponentsInfo());
        EXPECT_EQ(f.ReadSystemComponentsInfo()->GetCount(), 0u);
        SystemComponentsInfo info;
        info.Add(5, "pos mv");
        info.Add(1, "head");
        info.Add(2, "<xml a/>");
        // A second entry under the same number is added behind the first and does not replace it.
        info.Add(2, "<xml b/>");
        info.AddByName("Some Other", "kept");
        f.WriteSystemComponentsInfo(info);
        auto back = f.ReadSystemComponentsInfo();
        ASSERT_TRUE(back);
        EXPECT_EQ(back->Get(2), (std::vector<std::string>{"<xml a/>", "<xml b/>"}));
        EXPECT_EQ(back->Serialize(), info.Serialize());

        ApplanixDataDefinitions::ApplanixInfo ai;
        ai.SetVersion(Version{10, 1, 2});
        // Stored as one more component beside those already in the file: the four names written
        // above and "Applanix Info" make the five found below.
        f.WriteApplanixInfo(ai);
        EXPECT_FALSE(f.GetApplanixInfo());  // only what was read at open
    }
    const QJsonObject o = ReadWithPython(path);
    EXPECT_EQ(o["log"].toString(), "first line;second");
    EXPECT_EQ(o["lengths"].toObject()["SOUND_VELOCITY_PROFILE_STREAM"].toInt(), 108);
    EXPECT_EQ(o["svp"].toObject()["text"].toString(), "0123456789");
    const QJsonArray comps = o["components"].toArray();
    ASSERT_EQ(comps.size(), 5);
    EXPECT_EQ(comps[0].toArray()[0].toString(), "Applanix Info");  // map order by name
    EXPECT_EQ(comps[4].toArray()[0].toString(), "Some Other");
    ZelkFile_V7 f;
    f.Open(path, true);
    EXPECT_EQ(f.GetApplanixInfo()->GetVersion(), (Version{10, 1, 2}));
}

TEST(ZelkFileV7, DamagedComponentsAndProfile)
{
    TempFolder t;
    const std::string path = t.File("sci.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
    }
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Open(PathToWide(path), false);
        std::uint8_t header[32] = {};
        // The entry count is at byte 4 of the 32-byte header.
        header[4] = 1;  // one entry announced, none there
        s.GetStream("SYSTEM_COMPONENTS_INFO_STREAM")->Write(header, 0, 32);
        // Version 1 with a length of 2147483647 and no text behind it.
        const std::uint32_t svp[2] = {1, 0x7FFFFFFF};
        s.GetStream("SOUND_VELOCITY_PROFILE_STREAM")->Write(svp, 0, 8);
    }
    ZelkFile_V7 f;
    // The damage does not make Open throw. It comes to light in the calls that read the two
    // streams, each with its own message.
    f.Open(path, true);
    EXPECT_EQ(Message([&] { f.ReadSystemComponentsInfo(); }),
              "System components info stream is incomplete, missing a component");
    EXPECT_EQ(Message([&] { f.ReadSoundVelocityProfile(); }), "SVP stream doesn't contain full packet");
}
