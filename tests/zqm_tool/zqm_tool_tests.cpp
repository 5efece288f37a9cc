// zqm_tool run as a program over recordings made with the recording file API.
#include "RecordedSession/PathConversion.h"
#include "RecordedSession/StructuredFileStream.h"
#include "RecordedSession/ZelkFileDecorator.h"
#include "navigation/records/ApplanixPositions.h"
#include "navigation/records/Tss1Position.h"
#include "zqm_tool/ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using zqm_test::Result;
using zqm_test::Tool;

// The header is zeroed before the named fields are set, so fields no test sets have the same value
// in each recording and the checks never depend on leftover memory.
PingHeader Ping(int number, double time, int beams, int samples)
{
    PingHeader p;
    std::memset(&p, 0, sizeof(p));
    p.ping_number = number;
    p.ping_time = time;
    p.beam_count = beams;
    p.sample_count = samples;
    return p;
}

// The width of the write comes from the type of v, so callers cast to the exact field type:
// float(...) writes 4 bytes. Nothing checks the bounds; offset + sizeof(T) must lie inside the
// record.
template <typename T>
void Put(void* record, std::size_t offset, T v)
{
    std::memcpy(static_cast<std::uint8_t*>(record) + offset, &v, sizeof(T));
}

// Builds a scan of 4 beams by 3 samples, which fixes the sizes used later: 12 sample bytes and 4
// beam angles. The time is 1000 + number, so ping 1 carries 1001, the value the VEXA table test
// expects.
SonarScan Scan(int number, int privilege, float pitch = 0.0f)
{
    SonarScanHeader h;
    std::memset(&h, 0, sizeof(h));
    h.ping = Ping(number, 1000.0 + number, 4, 3);
    h.privilege = privilege;
    h.sonar_orientation[1] = pitch;
    // Ping 1 gets 0.5 and ping 2 gets 1; these come back as the third column of the "WC VEXA"
    // table.
    Put(&h, 120, float(0.5f * number));  // transmitter angle
    std::vector<std::uint8_t> s(12);
    // The ping number sits in the high half of the byte and the sample index, 0 to 11, in the low
    // half. Ping 5 therefore starts with 80; larger numbers wrap at 256.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::uint8_t(number * 16 + int(i));
    return SonarScan(h, std::move(s), std::vector<float>{-0.5f, -0.25f, 0.25f, 0.5f});
}

// Ping time and receive time start from different thousands, so swapped columns would show up in a
// dump. The fraction 0.125 is exact in binary and prints as 2001.125 without rounding noise. The
// three points give each record its 3 * 20 bytes of payload.
BathyPoints Bathy(int number, int privilege)
{
    BathyPoints b;
    BathyHeader& h = b.GetHeader();
    std::memset(&h, 0, sizeof(h));
    h.ping_number = number;
    h.ping_time = 2000.0 + number + 0.125;
    h.receive_time = 3000.0 + number;
    h.privilege = privilege;
    for (int i = 0; i < 3; ++i) {
        BathyPoint p{};
        p.sample = std::uint32_t(10 + i);
        b.AddPoint(p);
    }
    return b;
}

// The tests fill this by position, so the order of the fields matters: {5, 2, 0, 1, "", false,
// false} means 5 scans, 2 bathymetry records, no secondary scans, 1 segment, no log, no components
// and no positions. A field inserted in the middle would silently shift those lists.
struct Fixture {
    int scans = 5, bathy = 0, secondaryScans = 0, segments = 1;
    std::string log;
    bool components = false, positions = false;
};

// Writes segments and setups first, then the data records, then the optional extras. The ASSERT
// macros need the void return type; a failed one leaves this function before Close and the calling
// test goes on.
void MakeRecording(const std::string& path, const Fixture& fx)
{
    ZelkFileDecorator f;
    f.Create(path);
    for (int seg = 0; seg < fx.segments; ++seg) {
        SegmentInfo s;
        // Integer division shares the scans out without gap or overlap, since each segment stops
        // one before the next one starts. With 4 scans in 2 segments the ranges are 0-1 and 2-3;
        // these are indexes from 0, while the ping numbers start at 1.
        s.absoluteStartScan = seg * fx.scans / fx.segments;
        s.absoluteStopScan = (seg + 1) * fx.scans / fx.segments - 1;
        s.begin = 10.0 * seg;
        s.end = 10.0 * seg + 5;
        f.WriteSegment(unsigned(seg), s);
        SonarSetup setup;
        f.WriteSonarSetup(unsigned(seg), &setup);
    }
    // The secondary head uses segment number 0 again; the privilege of 1, set in both the segment
    // and its setup, is what distinguishes it from the primary one.
    if (fx.secondaryScans) {
        SegmentInfo s;
        s.privilege = 1;
        f.WriteSegment(0, s);
        SonarSetup setup;
        setup.GetSetupData().privilege = 1;
        f.WriteSonarSetup(0, &setup);
    }
    // Ping numbers run from 1 and pitch grows by 0.01 from 0, so the row for ping 2 shows 0.01.
    for (int i = 0; i < fx.scans; ++i) ASSERT_TRUE(f.WriteScan(Scan(i + 1, 0, 0.01f * float(i))));
    // Numbers from 100 up let a packet reveal which head it was read from.
    for (int i = 0; i < fx.secondaryScans; ++i) ASSERT_TRUE(f.WriteScan(Scan(100 + i, 1)));
    for (int i = 0; i < fx.bathy; ++i) ASSERT_TRUE(f.WriteBathy(Bathy(i + 1, 0)));
    if (!fx.log.empty()) {
        ASSERT_TRUE(f.WriteLog(fx.log));
    }
    if (fx.components) {
        SystemComponentsInfo info;
        info.Add(0, "zelkgui 1.0");
        f.WriteSystemComponentsInfo(info);
    }
    if (fx.positions) {
        for (int i = 0; i < 2; ++i) {
            // The position record is laid out by hand: the tag at byte 0, the id at byte 4, the
            // time at byte 140 and zeros elsewhere. memcpy is used because a byte buffer gives no
            // promise of alignment for the wider types. The two records carry the times 500 and
            // 501.
            std::vector<std::uint8_t> r(188, 0);
            std::memcpy(r.data(), "$GRP", 4);
            const std::uint16_t id = 1;
            const double t = 500.0 + i;
            std::memcpy(r.data() + 4, &id, 2);
            std::memcpy(r.data() + 140, &t, 8);
            ASSERT_TRUE(f.WritePositionData(*std::make_shared<ApplanixVesselPosition>(r.data(), r.size(), true)));
        }
    }
    // The tool opens the recording from another process, so it is closed before any command runs
    // on it.
    f.Close();
}

// The six numbers form the 24-byte header in file order. size counts the header too, so body holds
// size - 24 bytes.
struct Packet {
    std::uint32_t magic = 0, type = 0, size = 0, version = 0, zero = 0, crc = 0;
    std::string body;
};

// Steps from packet to packet by the size each header declares. Empty input gives an empty list
// and passes; anything that does not end exactly on a packet boundary is reported by the check at
// the end.
std::vector<Packet> Packets(const std::string& bytes)
{
    std::vector<Packet> out;
    std::size_t at = 0;
    while (at + 24 <= bytes.size()) {
        Packet p;
        std::uint32_t h[6];
        std::memcpy(h, bytes.data() + at, 24);
        p.magic = h[0], p.type = h[1], p.size = h[2], p.version = h[3], p.zero = h[4], p.crc = h[5];
        // A size below 24 would make size - 24 wrap around, and a size of 0 would keep the loop in
        // place for ever. Leaving here keeps "at" short of the end, so the check after the loop
        // fails.
        if (p.size < 24 || at + p.size > bytes.size()) break;
        p.body = bytes.substr(at + 24, p.size - 24);
        out.push_back(p);
        at += p.size;
    }
    EXPECT_EQ(at, bytes.size()) << "trailing bytes after the packets";
    return out;
}

// The inner call with Z_NULL returns zlib's starting value, and the outer one runs over the data.
// The tests compare the result with the header's crc field for the body alone, without the 24
// header bytes.
std::uint32_t Crc(const std::string& s)
{
    return std::uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(s.data()), uInt(s.size())));
}

// memcpy allows any offset, aligned or not, and reads in the byte order of the machine. There is
// no bounds check, so callers need at + 4 bytes in the string; the tests assert packet counts or
// sizes first.
std::uint32_t U32(const std::string& s, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

}  // namespace

TEST(CommandLine, IncompleteArgumentsPrintUsageAndFail)
{
    Tool t;
    // Covers no arguments at all, a command without its file, a command with too few numbers, and
    // "-pt" with one and with three words where it takes two.
    const std::vector<QStringList> cases = {
        {}, {"-i"}, {"-s", "1", "2"}, {"-pt", "pt.txt"}, {"-pt", "a", "b", "c"}, {"-i", "-P"}, {"-w", "1"}, {"-m", "1"},
    };
    for (const auto& args : cases) {
        const Result r = t.Run(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        EXPECT_EQ(r.out.rfind("Usage: zqm_tool [OPTION] [FILE]\n  [FILE]\tPath to a zqm or png file\n", 0), 0u);
        EXPECT_NE(r.out.find("  > zqm_tool.exe -c WC.BIN BT.BIN SN.BIN\n\n"), std::string::npos);
        // The distance from the example line to the end of the output equals the length of that
        // line, which proves that nothing is printed after it.
        EXPECT_EQ(r.out.size() - r.out.find("  > zqm_tool.exe -c WC.BIN"), std::strlen("  > zqm_tool.exe -c WC.BIN BT.BIN SN.BIN\n\n"));
    }
}

TEST(CommandLine, BadNumbersStopBeforeAnyCommand)
{
    Tool t;
    // The bad values are a word, a number beyond the 32-bit range, a bad "-P" after a good "-w",
    // and an empty string.
    for (const QStringList& args : std::vector<QStringList>{{"-w", "x", "2", "f.zqm"},
                                                            {"-w", "1", "99999999999", "f.zqm"},
                                                            {"-w", "1", "1", "-P", "one", "f.zqm"},
                                                            {"-m", "a", "1", "f.png"},
                                                            {"-q", "", "f.png"}}) {
        const Result r = t.Run(args);
        EXPECT_EQ(r.code, 1) << args.join(' ').toStdString();
        // Picks the option the message must name. Only the six-word "-w" case has a valid range
        // and a bad "-P", which stands at index 3; in the others the first word is at fault.
        EXPECT_NE(r.err.find("Invalid value for " + args[args[0] == "-w" && args.size() == 6 ? 3 : 0].toStdString()),
                  std::string::npos)
            << r.err;
        // No dump file means that the command had not yet opened its default output when the bad
        // number was found.
        EXPECT_FALSE(t.Exists("dump"));
    }
}

TEST(CommandLine, UnknownWordsAndConversionOutputs)
{
    Tool t;
    // An unknown word is only reported on standard output and the exit code stays 0. In the next
    // run a.zqm stands where a command is expected, so it is treated as an option too.
    Result r = t.Run({"-x", "f.zqm"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "Unknown option: -x\n");
    r = t.Run({"a.zqm", "b.zqm"});
    EXPECT_EQ(r.out, "Unknown option: a.zqm\n");
    // FILE is always the last argument: here the command is -i over the file "-i".
    r = t.Run({"f.zqm", "-i"});
    EXPECT_EQ(r.err.rfind("Unable to open -i", 0), 0u) << r.err;

    r = t.Run({"-c", "WC.BIN", "BT.BIN"});
    EXPECT_EQ(r.code, 2) << "the inputs are missing";
    EXPECT_TRUE(QDir(QString::fromStdString(t.Path("0"))).exists()) << "-c makes the default output folder";

    // The output name must contain sonarFile.zqm. The name is echoed before it is judged, so the
    // line on standard output appears even though the run fails.
    r = t.Run({"-c", "WC.BIN", "-o", "other.zqm"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "Output file: other.zqm\n");
    EXPECT_EQ(r.err, "sonarFile.zqm needed in output file");
    // Here "-o" comes before "-c", the reverse of the run above. WC.BIN was never made, yet
    // x/sonarFile.zqm exists afterwards, so the output and its folder are created without a
    // readable input.
    r = t.Run({"-o", "x/sonarFile.zqm", "-c", "WC.BIN"});
    EXPECT_EQ(r.out.rfind("Output file: x/sonarFile.zqm\nCreating x/sonarFile.zqm from: \n\tWC.BIN\n", 0), 0u) << r.out;
    EXPECT_TRUE(t.Exists("x/sonarFile.zqm"));
}

TEST(Info, CountsOfOneHeadWithoutExtras)
{
    Tool t;
    const std::string file = t.Path("one.zqm");
    MakeRecording(file, {5, 2, 0, 1, "", false, false});
    const Result r = t.Run({"-i", QString::fromStdString(file)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, file + ":\n  Sonar Setup count:\t1\n  Water column count:\t5\n  Bathymetric count:\t2\n"
                            "  Snippet count:\t0\n  Side scan count:\t0\n  Has POS:\t\tNo\n");
    // Missing component information is a note on standard error, not a failure: the exit code is
    // still 0. With no secondary scans the "Secondary streams" block is absent from the exact text
    // above.
    EXPECT_EQ(r.err, "\nThere is no system components information in " + file + "\n");
}

TEST(Info, SecondaryHeadPositionsAndComponents)
{
    Tool t;
    const std::string file = t.Path("two.zqm");
    // Different counts for the two heads, 3 and 2, make it visible if one block reported the
    // numbers of the other.
    MakeRecording(file, {3, 0, 2, 1, "", true, true});
    const Result r = t.Run({"-i", QString::fromStdString(file)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, file + ":\n  Sonar Setup count:\t1\n  Water column count:\t3\n  Bathymetric count:\t0\n"
                            "  Snippet count:\t0\n  Side scan count:\t0\n  Has POS:\t\tYes\n"
                            "Secondary streams:\n  Sonar Setup count:\t1\n  Water column count:\t2\n  Bathymetric count:\t0\n"
                            "  Snippet count:\t0\n  Side scan count:\t0\n"
                            "\n* System components information dump *\n\nZELK GUI Info:\nzelkgui 1.0\n");
}

TEST(Info, UnreadableFilesAreReportedForBothCommands)
{
    Tool t;
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the tool reads it.
        std::ofstream(t.Path("garbage.zqm")) << "not a recording at all";
        ZelkFileDecorator f;
        f.Create(t.Path("empty.zqm"));  // no segment
        f.Close();
        MakeRecording(t.Path("cut.zqm"), {5, 0, 0, 1, "", false, false});
        // 100 bytes keep only the very beginning of a recording that was whole a moment ago.
        QFile::resize(QString::fromStdString(t.Path("cut.zqm")), 100);
    }
    for (const char* name : {"missing.zqm", "garbage.zqm", "empty.zqm", "cut.zqm"}) {
        for (const char* word : {"-i", "-l"}) {
            const std::string file = t.Path(name);
            const Result r = t.Run({word, QString::fromStdString(file)});
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.out, "") << name << " " << word;
            EXPECT_EQ(r.err.rfind("Unable to open " + file, 0), 0u) << r.err;
        }
    }
    // "-l" ran on all four files, so this shows that the log file is not created until the
    // recording has been opened.
    EXPECT_FALSE(t.Exists("zelkgui.log"));
}

TEST(Log, CopiedInMebibytePiecesAndOverwritten)
{
    Tool t;
    // Two and a half mebibytes make two full pieces and one half piece, hence the three dots
    // expected below.
    std::string log(2 * 1048576 + 524288, ' ');
    // 1048576 leaves 22 when divided by 26, so the second piece starts with 'w' and not 'a'. A
    // repeated or swapped piece would therefore change the text.
    for (std::size_t i = 0; i < log.size(); ++i) log[i] = char('a' + i % 26);
    const std::string file = t.Path("log.zqm");
    MakeRecording(file, {1, 0, 0, 1, log, false, false});
    // The old file is longer than the log, so a tail of x would remain if the tool overwrote it
    // without truncating. The second pass then writes over the tool's own output.
    std::ofstream(t.Path("zelkgui.log")) << std::string(3 * 1048576, 'x');
    for (int run = 0; run < 2; ++run) {
        const Result r = t.Run({"-l", QString::fromStdString(file)});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, "...\n\nLogfile exported to zelkgui.log\n");
        EXPECT_EQ(r.err, "");
        // EXPECT_TRUE on the comparison keeps a failure from printing megabytes of text, as
        // EXPECT_EQ would.
        EXPECT_TRUE(t.Read("zelkgui.log") == log);
    }

    const std::string none = t.Path("nolog.zqm");
    MakeRecording(none, {1, 0, 0, 1, "", false, false});
    const Result r = t.Run({"-l", QString::fromStdString(none)});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "There is no log saved in the file " + none + "\n");
}

TEST(Dumps, WaterColumnRangesAndPackets)
{
    Tool t;
    const std::string file = t.Path("wc.zqm");
    MakeRecording(file, {5, 0, 2, 1, "", false, false});
    const QString f = QString::fromStdString(file);
    struct Case {
        QStringList args;
        std::string range;
        std::vector<int> pings;
    };
    // Shows how a range is fitted to 5 records: 0-99 becomes 1-5, and 10-20 becomes 5-5, which
    // still dumps the last ping. A reversed range such as 4-2 is kept as given and dumps nothing.
    const std::vector<Case> cases = {
        {{"-w", "1", "1", f}, "1-1", {1}},
        {{"-w", "0", "99", f}, "1-5", {1, 2, 3, 4, 5}},
        {{"-w", "4", "2", f}, "4-2", {}},
        {{"-w", "10", "20", f}, "5-5", {5}},
    };
    for (const auto& c : cases) {
        const Result r = t.Run(c.args);
        EXPECT_EQ(r.code, 0);
        // Packet dumps print one dot per record, so an empty range leaves just the line end.
        EXPECT_EQ(r.out, "Dumping Water Column Data " + c.range + ":\n" + std::string(c.pings.size(), '.') + "\n");
        const auto packets = Packets(t.Read("dump"));
        // Must stop the test on a mismatch, because the loop below indexes c.pings by packet
        // number.
        ASSERT_EQ(packets.size(), c.pings.size()) << c.range;
        for (std::size_t i = 0; i < packets.size(); ++i) {
            const Packet& p = packets[i];
            EXPECT_EQ(p.magic, 0xDEADBEEFu);
            EXPECT_EQ(p.type, 2u);
            EXPECT_EQ(p.version, 1u);
            // 192 is the 24-byte packet header plus 168 bytes of scan header; then come 12 sample
            // bytes and 4 beam angles of 4 bytes, 220 in all.
            EXPECT_EQ(p.size, 192u + 12u + 4u * 4u);
            EXPECT_EQ(p.crc, Crc(p.body));
            EXPECT_EQ(U32(p.body, 84), std::uint32_t(c.pings[i]));
            // The samples begin right after the 168 header bytes. The first one is the ping number
            // times 16, so ping 3 must show 48.
            EXPECT_EQ(std::uint8_t(p.body[168]), std::uint8_t(c.pings[i] * 16));
        }
    }
    // The secondary head, chosen by any non-zero value, into a named output.
    const Result r = t.Run({"-w", "1", "10", "-P", "7", "-o", "sec.bin", f});
    EXPECT_EQ(r.out, "Using Secondary stream\nOutput file: sec.bin\nDumping Water Column Data 1-2:\n..\n");
    const auto packets = Packets(t.Read("sec.bin"));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(U32(packets[1].body, 84), 101u);
    // Later command words win.
    EXPECT_EQ(t.Run({"-s", "1", "2", "-w", "3", "4", f}).out, "Dumping Water Column Data 3-4:\n..\n");
}

TEST(Dumps, BathymetryAndEmptyStreams)
{
    Tool t;
    const std::string file = t.Path("b.zqm");
    MakeRecording(file, {2, 3, 0, 1, "", false, false});
    const QString f = QString::fromStdString(file);
    Result r = t.Run({"-b", "2", "3", f});
    EXPECT_EQ(r.out, "Dumping Bathymetric Data 2-3:\n..\n");
    const auto packets = Packets(t.Read("dump"));
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].type, 1u);
    EXPECT_EQ(packets[0].size, 112u + 3u * 20u);
    EXPECT_EQ(packets[0].crc, Crc(packets[0].body));
    // A bathymetry record has its ping number at byte 12 of the body, unlike the scans, which have
    // it at byte 84.
    EXPECT_EQ(U32(packets[0].body, 12), 2u);

    // With no records at all the range becomes 0-0 and no dots follow. The dump from the previous
    // run is emptied as well, so old packets cannot pass for the result of this command.
    r = t.Run({"-s", "1", "5", f});
    EXPECT_EQ(r.out, "Dumping snippets 0-0:\n");
    EXPECT_EQ(t.Read("dump"), "");
    r = t.Run({"-S", "1", "5", "-P", "0", f});
    EXPECT_EQ(r.out, "Using Primary stream\nDumping side scans 0-0:\n");

    r = t.Run({"-w", "1", "1", "-o", t.Path("no/such/folder/x").c_str(), f});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Unable to create output file"), std::string::npos) << r.err;
    r = t.Run({"-w", "1", "1", t.Path("missing.zqm").c_str()});
    EXPECT_EQ(r.err.rfind("Unable to open " + t.Path("missing.zqm"), 0), 0u) << r.err;
    {
        ZelkFileDecorator e;
        e.Create(t.Path("empty.zqm"));  // no segment
        e.Close();
    }
    r = t.Run({"-w", "1", "1", t.Path("empty.zqm").c_str()});
    // A recording without a segment counts as one that cannot be opened: only a line end goes to
    // standard output and the reason goes to standard error.
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(r.err, "Unable to open " + t.Path("empty.zqm") + "\n");
}

TEST(Dumps, ConfigPerSegment)
{
    Tool t;
    const std::string file = t.Path("c.zqm");
    MakeRecording(file, {4, 0, 0, 2, "", false, false});
    const Result r = t.Run({"-C", QString::fromStdString(file)});
    EXPECT_EQ(r.code, 0);
    const std::string bytes = t.Read("dump");
    // Two segments of 64 bytes each. The assertion also guards the U32 reads below, which go up to
    // byte 72.
    ASSERT_EQ(bytes.size(), 128u);
    // Each block starts with the first and last ping number of its segment. Segment 0 covers scan
    // indexes 0-1, which are pings 1 and 2; the second block, from byte 64, covers pings 3 and 4.
    EXPECT_EQ(U32(bytes, 0), 1u);
    EXPECT_EQ(U32(bytes, 4), 2u);
    EXPECT_EQ(U32(bytes, 64), 3u);
    EXPECT_EQ(U32(bytes, 68), 4u);
    // The printed scan ranges are indexes from 0, not ping numbers. The bathymetry range of a
    // recording without bathymetry prints as 4294967295, which is -1 seen as an unsigned 32-bit
    // number.
    EXPECT_NE(r.out.find("Segment[0][0 --- 5]\n\twater column[0 --- 1]\n\tbathy       [4294967295 --- 4294967295]\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Segment[0][10 --- 15]\n\twater column[2 --- 3]\n"), std::string::npos);
    EXPECT_NE(r.out.find("setup: \nfirst_ping     :3\nlast_ping      :4\nping_rate      :"), std::string::npos);
}

TEST(Dumps, TextTables)
{
    Tool t;
    const std::string file = t.Path("t.zqm");
    MakeRecording(file, {12, 2, 0, 1, "", false, true});
    const QString f = QString::fromStdString(file);

    Result r = t.Run({"-p", f});
    // The text tables do not print a dot per row: 12 pitch rows give two dots, and the two
    // bathymetry rows further down give one.
    EXPECT_EQ(r.out, "Dumping Pitch Values:\n..\n");
    std::istringstream pitch(t.Read("pitch"));
    std::string line;
    std::getline(pitch, line);
    EXPECT_EQ(line, "1\t0");
    std::getline(pitch, line);
    // 0.01 has no exact float value, and the table prints enough digits to show it. Only the
    // leading digits are compared.
    EXPECT_EQ(line.rfind("2\t0.0099999997", 0), 0u) << line;

    r = t.Run({"-bt", f});
    EXPECT_EQ(r.out, "Dumping Bathy Time Stamps:\n.\n");
    // Ping time comes first and receive time second, one row per record and no heading.
    EXPECT_EQ(t.Read("bathy_times"), "2001.125\t3001\n2002.125\t3002\n");

    r = t.Run({"-r", f});
    EXPECT_EQ(r.out, "Dumping Roll Values:\n.\n");
    std::istringstream roll(t.Read("roll"));
    std::vector<int> columns;
    while (std::getline(roll, line)) columns.push_back(int(std::count(line.begin(), line.end(), '\t')) + 1);
    // Three lines are one heading and the two position records, each with five columns.
    EXPECT_EQ(columns, (std::vector<int>{5, 5, 5})) << "POS MV vessel records carry the altitude";
    {
        ZelkFileDecorator tss;
        tss.Create(t.Path("tss.zqm"));
        SegmentInfo s;
        tss.WriteSegment(0, s);
        SonarSetup setup;
        tss.WriteSonarSetup(0, &setup);
        ASSERT_TRUE(tss.WriteScan(Scan(1, 0)));  // a recording opens only with ping records
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(tss.WritePositionData(*std::make_shared<Tss1Position>(1.0, 2.0, 0.1, 0.2, 0.3, 'U', 50.0 + i, 50.5 + i)));
        tss.Close();
    }
    r = t.Run({"-r", t.Path("tss.zqm").c_str()});
    EXPECT_EQ(r.out, "Dumping Roll Values:\n.\n") << r.err;
    std::istringstream tssRoll(t.Read("roll"));
    std::getline(tssRoll, line);
    EXPECT_EQ(line, "UnixTime\tSystemTime\tRoll\tPitch\tAltitude");
    std::getline(tssRoll, line);
    // The record was made with a roll of 1.0 degree, which is 0.01745 radians; the table shows it
    // with the sign turned.
    EXPECT_EQ(line.rfind("50\t50\t-0.0174532925199433\t", 0), 0u) << line;  // roll in radians
    // Three tabs make four columns, although the heading names five.
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << "TSS1 records have no altitude";

    r = t.Run({"-vexa", f});
    EXPECT_EQ(r.out, "Dumping VEXA Value: WC Count:12\n\nDumping VEXA Value: Bathy Count: 2\n"
                     "\nDumping VEXA Value: Snippet Count: 0\n\nDumping VEXA Value: Sidescan Count: 0\n\n");
    // The 20 characters are exactly the first two rows, 11 and 9 long, with ping number, time and
    // transmitter angle.
    EXPECT_EQ(t.Read("WC VEXA").substr(0, 20), "1\t1001\t0.5\n2\t1002\t1\n");
    EXPECT_TRUE(t.Exists("Snippet VEXA"));
    EXPECT_EQ(t.Read("Snippet VEXA"), "");

    const std::string none = t.Path("empty.zqm");
    {
        ZelkFileDecorator e;
        e.Create(none);
        e.Close();
    }
    r = t.Run({"-bt", QString::fromStdString(none)});
    EXPECT_EQ(r.out, "\n");
    EXPECT_EQ(r.err, "Unable to open " + none + "\n");
    // The earlier "-bt" run left two rows in this file, so an empty one shows that the output is
    // cleared even when the recording cannot be opened.
    EXPECT_EQ(t.Read("bathy_times"), "");
}

TEST(Dumps, SnippetAndSidescanPackets)
{
    Tool t;
    const std::string file = t.Path("ss.zqm");
    MakeRecording(file, {1, 0, 0, 1, "", false, false});
    {
        ZelkFileDecorator f;
        // MakeRecording writes neither snippets nor side scans, so the finished recording is
        // opened again and one of each is added.
        ASSERT_TRUE(f.Open(file, false));
        SnippetScanHeader h;
        std::memset(&h, 0, sizeof(h));
        h.ping = Ping(7, 1007.0, 3, 2);
        // The array sizes follow the ping header: 3 beams by 2 samples give 6 bytes, and the
        // angles and the two 16-bit arrays hold one value per beam.
        ASSERT_TRUE(f.WriteSnippet(SnippetScan(h, std::vector<std::uint8_t>(6, 9), {0.1f, 0.2f, 0.3f}, {1, 2, 3}, {4, 5, 6})));
        // Only the ping part of the header is replaced; 2 beams by 5 samples match the 10 bytes of
        // the side scan.
        h.ping = Ping(8, 1008.0, 2, 5);
        ASSERT_TRUE(f.WriteSideScan(SideScan(h, std::vector<std::uint8_t>(10, 4))));
        f.Close();
    }
    const QString f = QString::fromStdString(file);
    Result r = t.Run({"-s", "1", "1", "-o", "sn.bin", f});
    EXPECT_EQ(r.out, "Output file: sn.bin\nDumping snippets 1-1:\n.\n") << r.err;
    auto packets = Packets(t.Read("sn.bin"));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 4u);
    ASSERT_EQ(packets[0].size, 192u + 6u + 3u * 4u + 3u * 2u + 3u * 2u);
    EXPECT_EQ(packets[0].crc, Crc(packets[0].body));
    const std::string& b = packets[0].body;
    EXPECT_EQ(b.substr(168, 6), std::string(6, char(9)));
    // Byte 186 is 168 of header plus 6 of samples plus 12 of angles. Both 16-bit arrays follow,
    // low byte first. The explicit length of 12 is needed because a plain literal would end at its
    // first zero byte.
    EXPECT_EQ(b.substr(186, 12), std::string("\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00", 12));

    r = t.Run({"-S", "1", "1", "-o", "side.bin", f});
    EXPECT_EQ(r.out, "Output file: side.bin\nDumping side scans 1-1:\n.\n") << r.err;
    packets = Packets(t.Read("side.bin"));
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].type, 5u);
    EXPECT_EQ(packets[0].size, 192u + 10u);
    EXPECT_EQ(packets[0].crc, Crc(packets[0].body));
    EXPECT_EQ(U32(packets[0].body, 84), 8u);
}

TEST(Dumps, CutOrDamagedRecordingsNeverCrashAnyCommand)
{
    Tool t;
    const std::string whole = t.Path("whole.zqm");
    // Two segments, both heads, bathymetry, a log, components and positions spread many kinds of
    // data over the file, so that damage at different places meets different readers.
    MakeRecording(whole, {6, 3, 2, 2, "some log text", true, true});
    const qint64 size = QFileInfo(QString::fromStdString(whole)).size();
    const std::vector<QStringList> commands = {{"-i"}, {"-l"}, {"-w", "1", "99"}, {"-b", "1", "99"}, {"-s", "1", "9"},
                                               {"-S", "1", "9"}, {"-C"}, {"-bt"}, {"-p"}, {"-r"}, {"-vexa"},
                                               {"-w", "1", "99", "-P", "1"}};
    // The steps run from one eighth to seven eighths of the size; 0 would be an empty file and 8
    // the whole one. With 2 files per step and 12 commands this makes 168 runs.
    for (int k = 1; k < 8; ++k) {
        const std::string cut = t.Path("cut" + std::to_string(k) + ".zqm");
        const std::string damaged = t.Path("damaged" + std::to_string(k) + ".zqm");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(whole), QString::fromStdString(cut)));
        ASSERT_TRUE(QFile::resize(QString::fromStdString(cut), size * k / 8));
        ASSERT_TRUE(QFile::copy(QString::fromStdString(whole), QString::fromStdString(damaged)));
        {
            // The block closes the file, and so flushes the overwritten 256 bytes, before the tool
            // opens it.
            QFile d(QString::fromStdString(damaged));
            ASSERT_TRUE(d.open(QIODevice::ReadWrite));
            d.seek(size * k / 8);
            d.write(QByteArray(256, char(0xFF)));
        }
        for (const std::string& file : {cut, damaged}) {
            // Taken by value on purpose: the file name is appended to the copy, and the shared
            // command list stays as it is for the next file.
            for (QStringList args : commands) {
                args << QString::fromStdString(file);
                const Result r = t.Run(args);
                // 2 where the command reports the damage; never a crash.
                EXPECT_TRUE(r.code == 0 || r.code == 2) << r.code << " " << args.join(' ').toStdString() << "\n" << r.err;
            }
        }
    }
}

TEST(Outputs, TheInputRecordingIsNeverAnOutput)
{
    Tool t;
    MakeRecording(t.Path("rec.zqm"), Fixture{});
    // QFile::link makes a symbolic link, which can be resolved to its target. The hard link below
    // is a second equal name of the same file with no target to resolve, so comparing paths would
    // not reveal it.
    ASSERT_TRUE(QFile::link(t.dir.filePath("rec.zqm"), t.dir.filePath("link.zqm")));
    ASSERT_EQ(::link(t.Path("rec.zqm").c_str(), t.Path("hard.zqm").c_str()), 0);
    const std::string before = t.Read("rec.zqm");
    // Without this, two empty reads would compare equal later and prove nothing.
    ASSERT_GT(before.size(), 0u);
    struct Case {
        QStringList args;
    };
    // The input is reached by the same name, by an absolute path against "./", through the
    // symbolic link and through the hard link, on either side of the command.
    const std::vector<Case> cases = {
        {{"-w", "1", "2", "-o", "rec.zqm", "rec.zqm"}},
        {{"-b", "1", "2", "-o", t.dir.filePath("rec.zqm"), "./rec.zqm"}},
        {{"-s", "1", "2", "-o", "link.zqm", "rec.zqm"}},
        {{"-S", "1", "2", "-o", "hard.zqm", "rec.zqm"}},
        {{"-C", "-o", "rec.zqm", "hard.zqm"}},
        {{"-m", "10", "20", "-o", "rec.zqm", "link.zqm"}},
    };
    for (const Case& c : cases) {
        const Result r = t.Run(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_NE(r.code, 0) << what;
        EXPECT_NE(r.err.find("is the input"), std::string::npos) << what << "\n" << r.err;
        EXPECT_EQ(t.Read("rec.zqm"), before) << what;
    }
    // The fixed output names of the other commands are refused the same way.
    ASSERT_TRUE(QFile::copy(t.dir.filePath("rec.zqm"), t.dir.filePath("pitch")));
    const std::string pitch = t.Read("pitch");
    const Result r = t.Run({"-p", "pitch"});
    EXPECT_NE(r.code, 0);
    EXPECT_EQ(t.Read("pitch"), pitch);
}

TEST(Outputs, AnExistingRecordingIsNeverReplaced)
{
    Tool t;
    Fixture fx;
    fx.bathy = 2;
    MakeRecording(t.Path("rec.zqm"), fx);
    ASSERT_TRUE(QDir(t.dir.path()).mkpath("session/0"));
    MakeRecording(t.Path("session/0/sonarFile.zqm"), Fixture{});
    // A 7k file: its first record frame starts with the version, the offset and the sync pattern.
    t.Write("session/live.s7k", std::string("\x05\x00\x3c\x00\xff\xff\x00\x00", 8) + std::string(56, '\x01'));
    // A dump of raw packets is no recording: dumping again replaces it.
    ASSERT_EQ(t.Run({"-w", "1", "1", "-o", "old.bin", "rec.zqm"}).code, 0);
    const std::string oldDump = t.Read("old.bin");
    ASSERT_FALSE(oldDump.empty());
    // The dump is replaced by a marker text, so that the last lines can tell a real rewrite from a
    // file left alone. The first dump is kept in oldDump as the expected content.
    t.Write("old.bin", std::string("stale"));
    // The contents are read before the refused runs and compared once after all of them, including
    // the run inside the session folder.
    const std::vector<std::string> kept = {"session/0/sonarFile.zqm", "session/live.s7k"};
    std::vector<std::string> before;
    for (const std::string& name : kept) before.push_back(t.Read(name));
    const std::vector<QStringList> refused = {
        {"-w", "1", "1", "-o", "session/0/sonarFile.zqm", "rec.zqm"},
        {"-b", "1", "2", "-o", "session/live.s7k", "rec.zqm"},
        {"-C", "-o", "session/0/sonarFile.zqm", "rec.zqm"},
        {"-c", "old.bin", "-o", "session/0/sonarFile.zqm"},
    };
    for (const QStringList& args : refused) {
        const Result r = t.Run(args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.code, 1) << what;
        EXPECT_NE(r.err.find("is an existing recording; it is not replaced"), std::string::npos) << what << "\n" << r.err;
    }
    // "-c" without "-o" in a session folder: its default output is the session's recording.
    QProcess p;
    // The process is started directly because the working directory matters here: from "session"
    // the default output 0/sonarFile.zqm is the recording made above.
    p.setWorkingDirectory(t.dir.filePath("session"));
    p.start(ZQM_TOOL_BIN, {"-c", t.dir.filePath("old.bin")});
    // The exit code means something only once the process has finished, so a timeout ends the test
    // here.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(t.Read(kept[i]), before[i]) << kept[i];
    EXPECT_EQ(t.Run({"-w", "1", "1", "-o", "old.bin", "rec.zqm"}).code, 0);
    EXPECT_EQ(t.Read("old.bin"), oldDump);
}

TEST(Outputs, FailedWritesAreReported)
{
    Tool t;
    Fixture fx;
    fx.bathy = 3;
    fx.log = std::string(5000, 'x');
    MakeRecording(t.Path("rec.zqm"), fx);
    // The fixed names of the text tables and the log reach /dev/full through a link.
    for (const char* name : {"pitch", "bathy_times", "zelkgui.log", "WC VEXA"})
        ASSERT_TRUE(QFile::link("/dev/full", t.dir.filePath(name)));
    // /dev/full accepts being opened and fails when data reaches it. Output as small as a single
    // bathymetry record may wait in a buffer until the file is flushed or closed, so the tool has
    // to check that last step too.
    const std::vector<QStringList> cases = {
        {"-w", "1", "5", "-o", "/dev/full", "rec.zqm"},
        {"-b", "1", "1", "-o", "/dev/full", "rec.zqm"},
        {"-C", "-o", "/dev/full", "rec.zqm"},
        {"-p", "rec.zqm"},
        {"-bt", "rec.zqm"},
        {"-l", "rec.zqm"},
        {"-vexa", "rec.zqm"},
    };
    for (const auto& args : cases) {
        const Result r = t.Run(args);
        const std::string what = args.join(' ').toStdString();
        EXPECT_EQ(r.code, 1) << what << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("Writing the output failed"), std::string::npos) << what << "\n" << r.err;
        // The message that the log was exported must not appear when its data never reached the
        // file.
        EXPECT_EQ(r.out.find("Logfile exported"), std::string::npos) << what;
    }
}

TEST(Outputs, OnlyRegularFilesAreRead)
{
    Tool t;
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. The tool must therefore look at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo(t.Path("fifo.zqm").c_str(), 0600), 0);
    MakeRecording(t.Path("rec.zqm"), Fixture());
    for (const QStringList& args : {QStringList{"-i", "fifo.zqm"}, QStringList{"-w", "1", "1", "fifo.zqm"},
                                    QStringList{"-m", "60", "-60", "fifo.zqm"}, QStringList{"-pt", "fifo.zqm", "rec.zqm"},
                                    QStringList{"-applanix", "1", "fifo.zqm"}}) {
        const Result r = t.Run(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        // "-applanix" reports the same refusal with its own text on standard output, so the checks
        // on standard error are skipped for it.
        if (args[0] == "-applanix") {
            EXPECT_EQ(r.out, "Unable to open .zqm file: fifo.zqm");
            continue;
        }
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("fifo.zqm"), std::string::npos) << r.err;
    }
}

// In a session folder every existing file is refused as an output, whatever it holds (a cut
// recording that no longer opens, the session text, a log, a live 7k file, an earlier dump); new
// names in the folder and in its run folder are written.
TEST(Outputs, NoExistingFileOfASessionFolderIsReplaced)
{
    Tool t;
    MakeRecording(t.Path("rec.zqm"), Fixture{});
    ASSERT_TRUE(QDir(t.dir.path()).mkpath("renamed/0"));
    MakeRecording(t.Path("renamed/0/sonarFile.zqm"), Fixture{});
    ASSERT_TRUE(QFile::resize(t.dir.filePath("renamed/0/sonarFile.zqm"), 4096));  // cut: no longer opens
    t.Write("renamed/SessionInfo.ini", std::string("[Session]\nname=x\n"));
    t.Write("renamed/zelkgui.log", std::string("log lines\n"));
    t.Write("renamed/20230901_110349.s7k", std::string("not yet a whole record"));
    t.Write("renamed/0/old.bin", std::string("an earlier dump"));
    const std::vector<std::string> files = {"renamed/0/sonarFile.zqm", "renamed/SessionInfo.ini", "renamed/zelkgui.log",
                                            "renamed/20230901_110349.s7k", "renamed/0/old.bin"};
    for (const std::string& name : files) {
        const std::string before = t.Read(name);
        for (const QStringList& command : {QStringList{"-w", "1", "1"}, QStringList{"-C"}}) {
            // The command is const and is used for each file, so the output and input names are
            // added to a copy.
            const Result r = t.Run(QStringList(command) << "-o" << QString::fromStdString(name) << "rec.zqm");
            EXPECT_EQ(r.code, 1) << name;
            // The message names the session folder itself, also for the files one level down in
            // its run folder 0.
            EXPECT_NE(r.err.find("is an existing file of the session folder " + t.Path("renamed")), std::string::npos)
                << name << "\n" << r.err;
            EXPECT_EQ(t.Read(name), before) << name;
        }
    }
    // Links outside the folder that name its SessionInfo.ini: judged by the file they resolve to.
    ASSERT_TRUE(QFile::link(t.dir.filePath("renamed/SessionInfo.ini"), t.dir.filePath("soft.ini")));
    ASSERT_EQ(::link(t.Path("renamed/SessionInfo.ini").c_str(), t.Path("hard.ini").c_str()), 0);
    const std::string info = t.Read("renamed/SessionInfo.ini");
    for (const QStringList& command : {QStringList{"-b", "1", "1", "-o", "soft.ini"}, QStringList{"-C", "-o", "soft.ini"},
                                       QStringList{"-b", "1", "1", "-o", "hard.ini"}, QStringList{"-C", "-o", "hard.ini"}}) {
        const Result r = t.Run(QStringList(command) << "rec.zqm");
        const std::string what = command.join(' ').toStdString();
        EXPECT_EQ(r.code, 1) << what;
        // The hard link lies outside the folder and has no target path leading back to it, so the
        // refusal may speak of the hard links instead of the session folder.
        EXPECT_TRUE(r.err.find("is an existing file of the session folder " + t.Path("renamed")) != std::string::npos ||
                    r.err.find("names (hard links)") != std::string::npos)
            << what << "\n" << r.err;
        EXPECT_EQ(t.Read("renamed/SessionInfo.ini"), info) << what;
    }
    for (const char* name : {"renamed/new.bin", "renamed/0/new.bin"}) {
        EXPECT_EQ(t.Run({"-w", "1", "2", "-o", name, "rec.zqm"}).code, 0) << name;
        // Two packets show that the dump was really written, not just that the exit code was 0.
        EXPECT_EQ(Packets(t.Read(name)).size(), 2u) << name;
    }
}

// A bathymetry entry moved to byte 1 of its stream, inside the record before it: the dump names
// the record it cannot read and fails, and writes the others as they are.
TEST(Dumps, AMisalignedIndexEntryIsNamedAndFails)
{
    Tool t;
    const std::string file = t.Path("b.zqm");
    MakeRecording(file, {2, 4, 0, 1, "", false, false});
    {
        StructuredFileStream s(ZelkFileIdentifier());
        s.Open(PathToWide(file), false);
        auto index = s.GetStream("METABATHYSTREAM");
        const std::uint64_t offset = 1;
        // An index entry takes 24 bytes, with 4 for the ping, 4 for the length and 8 each for
        // offset and time. Entry 1 starts at byte 24 and its offset field at byte 32; entries
        // count from 0, so this is the record the tool calls number 2.
        index->Seek(24 + 8, 0);  // entry 1: ping, length, offset, time
        index->Write(&offset, 0, 8);
    }
    const Result r = t.Run({"-b", "1", "4", "-o", "out.bin", QString::fromStdString(file)});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("Unable to read record 2 of " + file), std::string::npos) << r.err;
    const auto packets = Packets(t.Read("out.bin"));
    // Pings 1, 3 and 4 remain, so the dump goes on past the unreadable record and still ends with
    // exit code 2.
    ASSERT_EQ(packets.size(), 3u);
    EXPECT_EQ(U32(packets[0].body, 12), 1u);
    EXPECT_EQ(U32(packets[1].body, 12), 3u);
    EXPECT_EQ(U32(packets[2].body, 12), 4u);
}
