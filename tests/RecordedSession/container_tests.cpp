// Container file and named streams.
#include "RecTestSupport.h"
#include "support/LogCapture.h"

#include "RecordedSession/FileAccessor.h"
#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/ZelkFile_V7.h"

#include <csignal>
#include <filesystem>
#include <future>
#include <iostream>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace rectest;

namespace {
std::wstring W(const std::string& s) { return PathToWide(s); }

// Runs f and returns the what() text of a std::exception it throws, or a fixed text when it
// returns normally. That fixed text lets one EXPECT_EQ fail both on a wrong message and on a
// missing error. An exception not derived from std::exception passes through and ends the test.
std::string Message(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}
}  // namespace

// Pins the on-disk header byte by byte, since the other tests patch the file at these same
// offsets: identifier at 0, header size at 16, format at 24, minor version at 28, two counters at
// 2072 and 2076, and the stream table from 2080.
TEST(Container, NewFileHeaderBytes)
{
    TempFolder t;
    const std::string path = t.File("new.zqm");
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        EXPECT_EQ(fa.GetFormat(), 7u);
        EXPECT_EQ(fa.GetMinorVersion(), 7u);
        fa.Close();
    }
    const auto b = FileBytes(path);
    // The header has a fixed size because the table has room for all 2048 streams from the start:
    // 2080 + 2048 * 188 = 387104. The check is an ASSERT because the copies below read up to byte
    // 2080 of the buffer.
    ASSERT_EQ(b.size(), 387104u);
    const std::uint8_t id[16] = {0x41, 0, 0, 0, 0x42, 0, 0x43, 0, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B};
    EXPECT_EQ(std::memcmp(b.data(), id, 16), 0);
    std::uint64_t magic;
    std::uint32_t format, minor;
    std::int32_t counter, count;
    std::memcpy(&magic, &b[16], 8);
    std::memcpy(&format, &b[24], 4);
    std::memcpy(&minor, &b[28], 4);
    std::memcpy(&counter, &b[2072], 4);
    std::memcpy(&count, &b[2076], 4);
    // The header stores its own length in this field; FormatDetection changes it to see the file
    // refused.
    EXPECT_EQ(magic, 387104u);
    EXPECT_EQ(format, 7u);
    EXPECT_EQ(minor, 7u);
    EXPECT_EQ(counter, 0);
    EXPECT_EQ(count, 0);
    // A container without any stream is refused on opening.
    FileAccessor again(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { again.Open(W(path), true); }), "file is corrupt");
}

// Ids are handed out in order of registration from 0, and a refused registration uses up none:
// after the two failures below the next id is still 1.
TEST(Container, RegistrationLimits)
{
    TempFolder t;
    const std::string path = t.File("limits.zqm");
    FileAccessor fa(ZelkFileIdentifier());
    fa.Create(W(path));
    // 39 characters are the longest name: an entry keeps its id 40 bytes in, so the name and its
    // terminating zero have to fit before that.
    EXPECT_EQ(fa.RegisterStream(std::string(39, 'a'), 1024), 0);
    EXPECT_NE(Message([&] { fa.RegisterStream(std::string(40, 'b'), 1024); }).find(": Name too long -- "),
              std::string::npos);
    EXPECT_NE(Message([&] { fa.RegisterStream(std::string(39, 'a'), 1024); })
                  .find(": Stream with the same name is already registered -- "),
              std::string::npos);
    // With the 39-character name as id 0, ids 1 to 2047 fill the table to its 2048 entries, so the
    // next registration has to fail.
    for (int i = 1; i < 2048; ++i) ASSERT_EQ(fa.RegisterStream("s" + std::to_string(i), 1024), i);
    EXPECT_EQ(Message([&] { fa.RegisterStream("one more", 1024); }),
              "HeaderBlock_EX<struct HeaderStruct<7,7> >::AddStream: Maximum streams reached -- 2048");
    fa.Close();
    FileAccessor again(ZelkFileIdentifier());
    again.Open(W(path), true);
    // No stream was written to, so this also shows that registration alone reaches the file and
    // that streams without a partition are listed on opening.
    EXPECT_EQ(again.GetStreams().size(), 2048u);
}

// A partition takes a 320-byte record followed by its capacity in data bytes. A write past the end
// of a stream's partition enlarges that partition when it is the last in the file, and otherwise
// needs a new one at the end of the file.
TEST(Container, PartitionsAppendAndGrowInPlace)
{
    TempFolder t;
    const std::string path = t.File("parts.zqm");
    FileAccessor fa(ZelkFileIdentifier());
    fa.Create(W(path));
    const int a = fa.RegisterStream("A", 65536), b = fa.RegisterStream("B", 65536);
    std::vector<std::uint8_t> bytes(65536 + 10, 0x5A);
    std::int64_t pa = 0, pb = 0;
    fa.WriteStream(a, pa, bytes.data(), 0, 10);
    // Ten bytes written already cost the whole partition: the file grows by the record and the
    // full 65536 bytes of capacity.
    EXPECT_EQ(FileBytes(path).size(), 387104u + 320 + 65536);
    EXPECT_EQ(fa.GetStreamLength(a), 10);
    fa.WriteStream(b, pb, bytes.data(), 0, 10);  // the last partition is A's: B gets its own
    EXPECT_EQ(fa.GetPartitionCount(), 2u);
    pb = 10;
    fa.WriteStream(b, pb, bytes.data(), 0, 65536);  // crosses the end of B's partition, the file's last
    EXPECT_EQ(fa.GetPartitionCount(), 2u);
    // B needs 10 + 65536 = 65546 bytes, ten more than one partition holds, so its capacity doubles
    // to 131072. There are still only two 320-byte records, as no third partition was made.
    EXPECT_EQ(FileBytes(path).size(), 387104u + 2 * 320 + 65536 + 2 * 65536);
    EXPECT_EQ(fa.GetStreamLength(b), 65546);

    // Filled with 0xFF so that the zeros expected after the tenth byte must have come from the
    // file and cannot be left over from the buffer.
    std::vector<std::uint8_t> back(100, 0xFF);
    std::int64_t r = 0;
    EXPECT_EQ(fa.ReadStream(a, r, back.data(), 0, 100), 100);  // bounded by capacity, not by length
    EXPECT_EQ(back[9], 0x5A);
    EXPECT_EQ(back[10], 0);
    EXPECT_EQ(back[99], 0);
    // Position 65536 is the end of A's capacity, so nothing is left to read and the result is 0,
    // not an error.
    r = 65536;
    EXPECT_EQ(fa.ReadStream(a, r, back.data(), 0, 100), 0);

    // Shortening a stream resets its length but keeps its partition, which the write after it
    // fills again without adding to the count.
    fa.SetStreamLength(b, 0);
    EXPECT_EQ(fa.GetStreamLength(b), 0);
    EXPECT_EQ(fa.GetPartitionCount(), 2u);
    pb = 0;
    fa.WriteStream(b, pb, bytes.data(), 0, 5);
    EXPECT_EQ(fa.GetStreamLength(b), 5);
    EXPECT_EQ(fa.GetPartitionCount(), 2u);
    EXPECT_EQ(Message([&] { fa.WriteStream(b, pb, bytes.data(), 1, 5); }), "invalid offset");
}

// The stored header size is checked before the format number. The second patch leaves format 3 in
// place, yet the message changes to the one about incompatibility.
TEST(Container, FormatDetection)
{
    TempFolder t;
    const std::string path = t.File("fmt.zqm");
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        // One stream is enough to get past the refusal of empty containers, so that the opens
        // below fail for the patched field and not with "file is corrupt".
        fa.RegisterStream("X", 1024);
    }
    const std::uint32_t three = 3;
    PatchFile(path, 24, &three, 4);
    FileAccessor fa(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { fa.Open(W(path), true); }), "Unsupported file format: 3");
    const std::uint64_t wrong = 12345;
    PatchFile(path, 16, &wrong, 8);
    FileAccessor fb(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { fb.Open(W(path), true); }),
              std::string("File format incompatibility.\n") + "Try opening the test in 64 bit OSX");
    FileAccessor fc(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { fc.Open(W(t.File("missing.zqm")), true); }),
              "could not open file " + t.File("missing.zqm") + ": No such file or directory");
}

// Covers two ways a file can end early: inside a partition's data, where the stream keeps the
// bytes that are there, and inside a partition's record, where that partition is dropped.
// Reopening for writing must be able to go on from either state.
TEST(Container, CutShortFileOpensAndReadOnlyOpenWritesNothing)
{
    TempFolder t;
    const std::string path = t.File("cut.zqm");
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        // A gets id 0 and B id 1, but B is written first, so B's partition comes first in the file
        // and A's is the one that gets cut.
        const int a = fa.RegisterStream("A", 65536), b = fa.RegisterStream("B", 4096);
        std::vector<std::uint8_t> bytes(30000, 1);
        std::int64_t pa = 0, pb = 0;
        fa.WriteStream(b, pb, bytes.data(), 0, 100);
        fa.WriteStream(a, pa, bytes.data(), 0, 30000);  // last partition: A, 65536 bytes
    }
    // Header, B's record, B's 4096 data bytes, then A's record: A's data begins at 387104 + 320 +
    // 4096 + 320 = 391840.
    const long long aStart = 387104 + 320 + 4096 + 320;
    CutFile(path, aStart + 20000);  // inside A's data, before the end of what was written
    const auto before = FileBytes(path);
    {
        FileAccessor ro(ZelkFileIdentifier());
        ro.Open(W(path), true);
        EXPECT_EQ(ro.GetStreamLength(0), 20000);  // fill clamped to the bytes present
        EXPECT_EQ(ro.GetStreamLength(1), 100);
        std::int64_t pa = 0;
        std::vector<std::uint8_t> back(30000);
        // A read normally runs up to the capacity of 65536; here it stops at the 20000 bytes the
        // file still has.
        EXPECT_EQ(ro.ReadStream(0, pa, back.data(), 0, 30000), 20000);
        std::int64_t pw = 0;
        EXPECT_EQ(Message([&] { ro.WriteStream(0, pw, back.data(), 0, 1); }), "File is opened read-only");
        EXPECT_THROW(ro.RegisterStream("C", 1024), std::logic_error);
        EXPECT_THROW(ro.SetStreamLength(0, 0), std::logic_error);
    }
    EXPECT_EQ(FileBytes(path), before) << "a read-only open changed the file";
    {
        FileAccessor rw(ZelkFileIdentifier());
        rw.Open(W(path), false);
        // Writing resumes at the clamped length of 20000, not at the 30000 once written. 20000 +
        // 50000 = 70000 also exceeds the original capacity of 65536, so the partition has to grow
        // beyond what it had before the cut.
        std::int64_t pa = rw.GetStreamLength(0);
        std::vector<std::uint8_t> more(50000, 2);
        rw.WriteStream(0, pa, more.data(), 0, 50000);  // grows the shortened partition again
        EXPECT_EQ(rw.GetStreamLength(0), 70000);
    }
    FileAccessor again(ZelkFileIdentifier());
    again.Open(W(path), true);
    EXPECT_EQ(again.GetStreamLength(0), 70000);

    // A file that ends inside a partition record: the record is ignored, the rest opens.
    CutFile(path, 387104 + 320 + 4096 + 100);
    FileAccessor partial(ZelkFileIdentifier());
    partial.Open(W(path), false);
    EXPECT_EQ(partial.GetPartitionCount(), 1u);
    // A is still registered in the header's table, so it can be asked for its length and is simply
    // empty.
    EXPECT_EQ(partial.GetStreamLength(0), 0);
    EXPECT_EQ(partial.GetStreamLength(1), 100);
    std::int64_t pa = 0;
    const std::uint8_t x[3] = {7, 8, 9};
    partial.WriteStream(0, pa, x, 0, 3);  // appended where the cut record began
    partial.Close();
    FileAccessor last(ZelkFileIdentifier());
    last.Open(W(path), true);
    EXPECT_EQ(last.GetStreamLength(0), 3);
}

// Opening walks the partition records and stops with an error at one it can't accept. Two fields
// are spoiled in turn: the first byte of the record, then the data start stored 32 bytes into it.
TEST(Container, CorruptPartitionRecordIsReported)
{
    TempFolder t;
    const std::string path = t.File("corrupt.zqm");
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        const int a = fa.RegisterStream("A", 1024);
        std::int64_t p = 0;
        const char x = 1;
        fa.WriteStream(a, p, &x, 0, 1);
    }
    const std::uint8_t bad = 0;
    PatchFile(path, 387104, &bad, 1);
    FileAccessor fa(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { fa.Open(W(path), true); }), "Partition information in file is corrupt");
    // A data start that does not follow its record would send the scan anywhere.
    const std::uint8_t sig = 0x8A;
    PatchFile(path, 387104, &sig, 1);
    const std::int64_t wrongStart = 5;
    PatchFile(path, 387104 + 32, &wrongStart, 8);
    FileAccessor fb(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { fb.Open(W(path), true); }), "Partition information in file is corrupt");
}

// A write that can't get its partition must throw and leave the caller's position where it was, so
// that the position never runs ahead of the data.
TEST(Container, FailedWritesAreReported)
{
    TempFolder t;
    const std::string path = t.File("full.zqm");
    FileAccessor fa(ZelkFileIdentifier());
    fa.Create(W(path));
    // A partition of 1048576 bytes equals the limit set below. Together with the header of 387104
    // bytes and the 320-byte record it can't fit under it.
    const int a = fa.RegisterStream("A", 1 << 20);
    // A file size limit makes the kernel refuse the growth, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, which the second setrlimit relies on.
    lim.rlim_cur = 1 << 20;
    setrlimit(RLIMIT_FSIZE, &lim);
    std::vector<std::uint8_t> bytes(4096, 3);
    std::int64_t p = 0;
    const std::string msg = Message([&] { fa.WriteStream(a, p, bytes.data(), 0, 4096); });
    // Restored before the checks, because the limit holds for the whole process and would also hit
    // a file that a later test writes.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(msg.find("Failed to"), std::string::npos) << msg;
    EXPECT_EQ(p, 0);
}

TEST(Container, PartsWrittenTogetherGiveTheFileOfPartsWrittenOneByOne)
{
    // Two streams written in turn in small partitions, so that parts cross partition ends and
    // each stream's next partition is made behind the other's: a file written part by part and
    // one written in gathered parts hold the same bytes, at every step and in the end.
    TempFolder t;
    const std::string onePath = t.File("one.zqm"), gatheredPath = t.File("gathered.zqm");
    FileAccessor one(ZelkFileIdentifier()), gathered(ZelkFileIdentifier());
    one.Create(W(onePath));
    gathered.Create(W(gatheredPath));
    const int a1 = one.RegisterStream("A", 4096), b1 = one.RegisterStream("B", 4096);
    const int a2 = gathered.RegisterStream("A", 4096), b2 = gathered.RegisterStream("B", 4096);
    std::vector<std::uint8_t> bytes(20000);
    // The i / 256 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 and byte 256
    // is 1. Data misplaced by a multiple of 256 would otherwise go unnoticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 31 + i / 256);
    // Even rows go to A and odd rows to B. The first row crosses a partition end inside a part:
    // 100 + 4000 = 4100, four bytes past 4096. Zero sizes stand at the front, in the middle and
    // alone, as an empty part must neither move the position nor change the file.
    const std::vector<std::vector<std::uint32_t>> writes = {
        {100, 4000, 4},  {0, 8192, 0, 7}, {4096},       {3, 3, 3},      {9000, 1},
        {4089},          {1, 1, 1, 1, 1}, {12000, 500}, {0},            {2000, 2000, 2000},
    };
    std::int64_t pos1[2] = {0, 0}, pos2[2] = {0, 0};
    for (std::size_t w = 0; w < writes.size(); ++w) {
        const int s = int(w % 2);
        std::vector<std::pair<const void*, std::uint64_t>> parts;
        // Each row starts at another place in the buffer, and the step of size % 97 makes
        // neighbouring parts overlap in the source. Parts are therefore not contiguous in memory,
        // and an implementation that wrote them as one block from the first pointer would give
        // different bytes.
        std::size_t from = w * 37;
        for (const std::uint32_t size : writes[w]) {
            one.WriteStream(s ? b1 : a1, pos1[s], bytes.data() + from, 0, std::int32_t(size));
            parts.emplace_back(bytes.data() + from, size);
            from += size % 97;
        }
        gathered.WriteStreamParts(s ? b2 : a2, pos2[s], parts);
        ASSERT_EQ(pos2[s], pos1[s]) << "write " << w;
        // Whole files are compared after every row, including records and unused capacity, so a
        // difference is caught at the write that caused it.
        ASSERT_EQ(FileBytes(gatheredPath), FileBytes(onePath)) << "write " << w;
    }
    EXPECT_EQ(gathered.GetStreamLength(a2), one.GetStreamLength(a1));
    EXPECT_EQ(gathered.GetStreamLength(b2), one.GetStreamLength(b1));
    EXPECT_GE(gathered.GetPartitionCount(), 4u);

    // Parts that need a partition the system refuses: reported, the position moved over what
    // reached the file, and the file as part by part.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // With the limit at the present file size, writes into existing partitions still succeed and
    // only growth is refused.
    lim.rlim_cur = rlim_t(FileBytes(gatheredPath).size());
    setrlimit(RLIMIT_FSIZE, &lim);
    // A holds 4104 + 4096 + 9001 + 5 + 0 = 17206 bytes by now. The ten bytes still fit in its last
    // partition; the 9000 after them do not, and B's partition lies behind it, so a new one is
    // needed. Both files take the same two parts and must stop at the same place.
    const std::string oneMessage = Message([&] {
        one.WriteStream(a1, pos1[0], bytes.data(), 0, 10);
        one.WriteStream(a1, pos1[0], bytes.data() + 10, 0, 9000);
    });
    const std::string gatheredMessage =
        Message([&] { gathered.WriteStreamParts(a2, pos2[0], {{bytes.data(), 10}, {bytes.data() + 10, 9000}}); });
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_NE(gatheredMessage.find("Failed to"), std::string::npos) << gatheredMessage;
    EXPECT_EQ(gatheredMessage, oneMessage);
    EXPECT_EQ(pos2[0], pos1[0]);
    EXPECT_EQ(FileBytes(gatheredPath), FileBytes(onePath));
}

// A container gives out one shared handle per name, so all users of a stream share its position.
// Closing the container detaches the handles that callers still hold.
TEST(NamedStreams, HandlesAndSeek)
{
    TempFolder t;
    const std::string path = t.File("named.zqm");
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Create(W(path));
        auto a = s.CreateStream("A", 4096);
        std::vector<std::uint8_t> bytes(100, 1);
        a->Write(bytes.data(), 0, 100);
        // The two ways of calling GetStream report a missing stream differently: with the create
        // flag and size the message lacks the name, with the name alone it includes it.
        EXPECT_EQ(Message([&] { s.GetStream("SEGMENTS", false, 65536); }), "Stream does not exist");
        EXPECT_EQ(Message([&] { s.GetStream("SEGMENTS"); }), "Stream does not exist: SEGMENTS");
        s.GetStream("SEGMENTS", true, 65536);
    }
    StructuredFileStream s(ZelkFileIdentifier());
    s.Open(W(path), false);
    EXPECT_TRUE(s.HasStream("SEGMENTS"));
    auto one = s.GetStream("A"), two = s.GetStream("A");
    EXPECT_EQ(one, two);
    // Origin 2 counts back from the end, so a positive offset moves towards the start: 100 - 10 =
    // 90. The end is the length of 100 written bytes, not the partition's 4096.
    EXPECT_EQ(one->Seek(10, 2), 90u);
    EXPECT_EQ(two->Tell(), 90u);
    // Origin 1 adds the signed offset to the current position: 90 - 5 = 85.
    EXPECT_EQ(one->Seek(-5, 1), 85u);
    s.Close();
    EXPECT_FALSE(s.HasStream("A"));
    EXPECT_THROW(one->Read(nullptr, 0, 1), std::logic_error);  // detached
}

TEST(NamedStreams, ReadOnlyContainerAddsNoStream)
{
    TempFolder t;
    const std::string path = t.File("ro.zqm");
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Create(W(path));
        // Without a stream the container would be refused on opening, before the test gets to its
        // point.
        s.CreateStream("A", 4096);
    }
    const auto before = FileBytes(path);
    StructuredFileStream s(ZelkFileIdentifier());
    s.Open(W(path), true);
    EXPECT_TRUE(s.IsReadOnly());
    EXPECT_THROW(s.GetStream("B", true, 4096), std::logic_error);
    // Closed before comparing, so that anything written on closing would show up too.
    s.Close();
    EXPECT_EQ(FileBytes(path), before);
}

namespace {
// File offset of the partition record of a stream (first one), walking the records from the header.
long PartitionRecordOf(const std::string& path, std::int32_t streamId)
{
    const auto bytes = FileBytes(path);
    std::uint64_t p = 387104;
    while (p + 320 <= bytes.size()) {
        std::int32_t id = 0;
        std::int64_t capacity = 0;
        std::memcpy(&id, bytes.data() + p + 28, 4);
        std::memcpy(&capacity, bytes.data() + p + 48, 8);
        if (id == streamId) return long(p);
        // Records have no index, so the next one is found only by stepping over this one's data: a
        // capacity of 1024 leads from 387104 to 388448.
        p += 320 + std::uint64_t(capacity);
    }
    return -1;
}
}  // namespace

// A stream start taken from the file must not become a length or a buffer size unchecked. With a
// start of 1 << 40, a length computed from it would ask for a terabyte when the tags or the log
// are read.
TEST(Container, PositionsBeyondTheFileAreNeverAllocated)
{
    TempFolder t;
    const std::string path = t.File("far.zqm");
    {
        ZelkFile_V7 f;
        f.Create(path);
        SegmentInfo seg;
        seg.absoluteStartScan = 0;
        seg.absoluteStopScan = 0;
        f.WriteSegment(0, seg);
        ASSERT_TRUE(f.WriteScan(*MakeScan(1, 0, 0, 4, 8, 0, 1.0)));
        auto tag = std::make_shared<TagInfo>(TagInfo::CreateNew());
        tag->SetPingNumber(1);
        ASSERT_TRUE(f.AddTag(*tag));
        ASSERT_TRUE(f.WriteLog("one line\n"));
    }
    const auto fileSize = std::int64_t(FileBytes(path).size());
    // One 8-byte field, the stream start of a partition, set far beyond the file.
    for (const std::int64_t start : {std::int64_t(1) << 31, std::int64_t(1) << 40, fileSize}) {
        for (const int stream : {int(ZelkFile_V7::TAGINFO), int(ZelkFile_V7::LOGSTREAM)}) {
            // Each combination patches a fresh copy, so exactly one partition is wrong at a time.
            const std::string copy = t.File("copy.zqm");
            std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
            const long at = PartitionRecordOf(copy, stream);
            // Guards the patch below, which would otherwise write at -1 + 40 when the stream has
            // no partition.
            ASSERT_GT(at, 0);
            PatchFile(copy, at + 40, &start, 8);
            {
                FileAccessor fa(ZelkFileIdentifier());
                fa.Open(W(copy), true);
                // The file's size is a bound that holds for any honest stream, since its bytes all
                // have to lie in the file.
                EXPECT_LE(fa.GetStreamLength(stream), fileSize) << start;
            }
            ZelkFile_V7 f;
            ASSERT_TRUE(f.Open(copy, true));
            EXPECT_LE(f.GetLogSize(), fileSize);
            EXPECT_NO_THROW(f.ReadTags());
            EXPECT_EQ(f.GetScanCount(false), 1);  // the other streams stay readable
            EXPECT_TRUE(f.ReadScan(0));
        }
    }
}

// Streams are looked up by name and their partitions by id, so both must be unique for a name to
// lead to its own data. Opening has to refuse a table that breaks this instead of choosing one of
// the entries.
TEST(Container, StreamTablesThatDisagreeAreRefused)
{
    TempFolder t;
    const std::string path = t.File("table.zqm");
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        for (const char* name : {"A", "B", "C"}) {
            const int id = fa.RegisterStream(name, 1024);
            std::int64_t p = 0;
            // Every stream holds one byte made from its id: 'a' for 0, 'b' for 1, 'c' for 2. The
            // end of the test uses it to tell whose data a name returned.
            const char x = char('a' + id);
            fa.WriteStream(id, p, &x, 0, 1);
        }
    }
    struct Case {
        const char* what;
        long offset;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // Entry 1 is B's: the table starts at 2080 and entries are 188 bytes long, with the name at
    // the front and the id 40 bytes in.
    const long entry1 = 2080 + 188;
    const std::int32_t idOfA = 0, negative = -3;
    auto raw = [](const void* p, std::size_t n) {
        return std::vector<std::uint8_t>(static_cast<const std::uint8_t*>(p), static_cast<const std::uint8_t*>(p) + n);
    };
    const std::vector<Case> cases = {
        {"duplicated name", entry1, {'A', 0}, "the name A is registered twice"},
        {"id of another stream", entry1 + 40, raw(&idOfA, 4), "streams A and B share the id 0"},
        {"negative id", entry1 + 40, raw(&negative, 4), "stream B has the id -3"},
    };
    for (const Case& c : cases) {
        const std::string copy = t.File("copy.zqm");
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        PatchFile(copy, c.offset, c.bytes.data(), c.bytes.size());
        FileAccessor fa(ZelkFileIdentifier());
        EXPECT_EQ(Message([&] { fa.Open(W(copy), true); }), std::string("Stream table in file is corrupt: ") + c.message)
            << c.what;
        // The same refusal must also reach callers who open the container through the named
        // streams.
        StructuredFileStream s(ZelkFileIdentifier());
        EXPECT_THROW(s.Open(W(copy), true), std::logic_error) << c.what;
    }
    // The untouched table opens, and each name reads its own bytes.
    StructuredFileStream s(ZelkFileIdentifier());
    s.Open(W(path), true);
    for (const char* name : {"A", "B", "C"}) {
        char x = 0;
        ASSERT_EQ(s.GetStream(name)->Read(&x, 0, 1), 1);
        EXPECT_EQ(x, char('a' + s.GetStream(name)->GetStreamId())) << name;
        EXPECT_EQ(s.GetStream(name)->GetPartitionSize(), 1024);
    }
}

// A FIFO and a directory stand for paths that exist but hold no container. Both are refused by
// kind, with the path in the message, before any reading.
TEST(Container, OnlyRegularFilesAreOpened)
{
    TempFolder t;
    const std::string fifo = t.File("fifo.zqm");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const bool readOnly : {true, false}) {
        // Nobody writes into the FIFO: an open that waits for a writer never returns.
        std::future<std::string> opened = std::async(std::launch::async, [&] {
            FileAccessor fa(ZelkFileIdentifier());
            return Message([&] { fa.Open(W(fifo), readOnly); });
        });
        if (opened.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            std::cerr << "[  FAILED  ] opening a FIFO blocks" << std::endl;
            // Leaving the test in the normal way would hang: the destructor of a future from
            // std::async waits for its task, and that task is stuck in the open.
            std::_Exit(1);
        }
        EXPECT_EQ(opened.get(), "could not open file: " + fifo + " is not a regular file");
    }
    FileAccessor dir(ZelkFileIdentifier());
    EXPECT_EQ(Message([&] { dir.Open(W(t.dir.path().toStdString()), true); }),
              "could not open file: " + t.dir.path().toStdString() + " is not a regular file");
}

// A partition whose stream start is moved off the place its stream's partitions leave for it
// (here by 8 bytes) would hand shifted bytes to every read: it is left out with an error naming
// the stream, and the stream's other partitions and the other streams read as before.
TEST(Container, PartitionOffItsPlaceInTheStreamIsRefused)
{
    TempFolder t;
    const std::string path = t.File("tiles.zqm");
    // The values rise by 7, so data shifted by 8 bytes differs by 56 in every byte and can't pass
    // for the right data.
    std::vector<std::uint8_t> bytes(3000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 7);
    int a = 0, b = 0;
    {
        FileAccessor fa(ZelkFileIdentifier());
        fa.Create(W(path));
        a = fa.RegisterStream("ALPHA", 1024);
        b = fa.RegisterStream("BETA", 1024);
        std::int64_t pa = 0, pb = 0;
        fa.WriteStream(a, pa, bytes.data(), 0, 1024);
        fa.WriteStream(b, pb, bytes.data(), 0, 10);
        // The first write moved pa to 1024, exactly the end of ALPHA's first partition. BETA's
        // lies behind it, so this write can't enlarge it and makes a third partition.
        fa.WriteStream(a, pa, bytes.data() + 1024, 0, 1024);  // ALPHA's second partition, after BETA's
        ASSERT_EQ(fa.GetPartitionCount(), 3u);
    }
    // The file offset of ALPHA's second partition record.
    const auto file = FileBytes(path);
    long second = -1;
    int seen = 0;
    for (std::uint64_t p = 387104; p + 320 <= file.size();) {
        std::int32_t id = 0;
        std::int64_t capacity = 0;
        std::memcpy(&id, file.data() + p + 28, 4);
        std::memcpy(&capacity, file.data() + p + 48, 8);
        // The counter is raised only for ALPHA's records, as && skips it for other ids; the second
        // match is the one wanted.
        if (id == a && ++seen == 2) second = long(p);
        p += 320 + std::uint64_t(capacity);
    }
    ASSERT_GT(second, 0);
    const std::int64_t moved = 1024 + 8;
    PatchFile(path, second + 40, &moved, 8);

    // Set up before the open, because the error is logged while the partitions are scanned.
    LogCapture log("FileAccessor");
    FileAccessor fa(ZelkFileIdentifier());
    fa.Open(W(path), true);
    EXPECT_TRUE(log.Has("of stream ALPHA starts at stream position 1032, where the stream's partitions before it "
                        "end at 1024"))
        << (log.Lines().empty() ? std::string() : log.Lines().back().message);
    std::vector<std::uint8_t> back(1024, 0);
    std::int64_t r = 1024;
    // Neither the place the partition should have, 1024, nor the one its record now claims, 1032,
    // returns data.
    EXPECT_EQ(fa.ReadStream(a, r, back.data(), 0, 16), 0) << "nothing is read from the refused partition";
    r = 1032;
    EXPECT_EQ(fa.ReadStream(a, r, back.data(), 0, 16), 0);
    r = 0;
    ASSERT_EQ(fa.ReadStream(a, r, back.data(), 0, 1024), 1024);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), bytes.begin()));
    r = 0;
    ASSERT_EQ(fa.ReadStream(b, r, back.data(), 0, 10), 10);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10, bytes.begin()));
}
