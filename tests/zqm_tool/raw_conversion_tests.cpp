// "-c" over raw packet files built byte by byte: bad packets, merging and the derived setups.
#include "Engine/PacketBuilder.h"
#include "RecordedSession/ZelkFileDecorator.h"
#include "zqm_tool/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>

namespace {

using namespace test_packets;
using zqm_test::Occurrences;
using zqm_test::Result;
using zqm_test::Tool;
using Bytes = std::vector<std::uint8_t>;

// Four beams by three samples of two bytes. The byte values start at ping * 10, so pings differ in
// content: ping 1 holds 10 to 33.
Bytes Wc(std::uint32_t ping, double time = 1.7e9)
{
    PingHeader h = Ping(4, 3, ping);
    h.ping_time = time;
    std::vector<std::uint8_t> samples(4 * 3 * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(ping * 10 + i);
    return WaterColumn(h, samples, {-0.5f, -0.2f, 0.2f, 0.5f});
}

// Five detections from -angle to +angle (radians) at sample 100.
Bytes Bt(std::uint32_t ping, float angle = 1.0f, double time = 1.7e9)
{
    std::vector<BathyPoint> points;
    for (int k = 0; k < 5; ++k) {
        BathyPoint p{};
        p.sample = 100;
        // For angle 1.0 the five values are -1, -0.5, 0, 0.5 and 1, so angle alone sets both edges
        // of the swath.
        p.angle = -angle + angle * 0.5f * float(k);
        p.quality = 3;
        points.push_back(p);
    }
    Bytes b = Bathy(ping, points);
    Put<double>(b, 24 + 16, time);
    // The time is patched into a finished packet, so its CRC must be computed again or the packet
    // would be skipped as a mismatch.
    sonar_protocol::StorePacketCrc(b.data());
    return b;
}

// Two beams stored row by row, with the value 100 * beam + row, so a sample tells where it came
// from: beam 1, row 4 holds 104. The start applies to beam 0 only; beam 1 stays at 5 as a control.
Bytes Sn(std::uint32_t ping, std::int16_t start = 5, int samples = 10)
{
    PingHeader h = Ping(2, samples, ping);
    Bytes s(std::size_t(2 * 2 * samples));
    for (int r = 0; r < samples; ++r)
        for (int b = 0; b < 2; ++b) Put<std::uint16_t>(s, std::size_t(2 * (r * 2 + b)), std::uint16_t(100 * b + r));
    return Snippets(h, s, {-0.1f, 0.1f}, {start, 5}, {3, 3});
}

Bytes Ss(std::uint32_t ping, std::int32_t t0, int samples = 1000)
{
    PingHeader h = Ping(2, samples, ping);
    h.t0 = t0;
    Bytes s(std::size_t(2 * 2 * samples));
    // Each row is four bytes, two per beam. Only the first beam is filled, with its row number, so
    // the first value left after trimming tells how many rows were cut.
    for (int r = 0; r < samples; ++r) Put<std::uint16_t>(s, std::size_t(4 * r), std::uint16_t(r));
    return SideScanPacket(h, s);
}

// A bare header with no body, so size and version can be set to values that don't match the bytes
// that follow.
Bytes Header(std::uint32_t type, std::uint32_t size, std::uint32_t version)
{
    Bytes h(24, 0);
    Put<std::uint32_t>(h, 0, 0xDEADBEEF);
    Put<std::uint32_t>(h, 4, type);
    Put<std::uint32_t>(h, 8, size);
    Put<std::uint32_t>(h, 12, version);
    return h;
}

struct Recording {
    ZelkFileDecorator file;
    explicit Recording(const std::string& path) { EXPECT_TRUE(file.Open(path, true)) << path; }
    ~Recording() { file.Close(); }
};

// One row of the table: each entry of files becomes one input file, and out and err hold pieces
// that must appear somewhere in the output. A null check means that the counts are enough.
struct Case {
    const char* name;
    std::vector<Bytes> files;
    int code;
    std::vector<std::string> out, err;  // expected pieces
    int scans, bathy, snippets, sides;
    std::function<void(IZelkFile&)> check;
};

TEST(RawConversion, BadPacketsAndRulesTable)
{
    Bytes badCrc = Wc(1);
    // Changed after the packet was built, so the stored CRC no longer fits the body.
    badCrc[24 + 170] ^= 0xFF;
    Bytes cut = Wc(2);
    cut.resize(cut.size() / 2);
    const Bytes garbage(10, 0x55);
    Bytes noPoints = Bathy(1, {});
    const double now = double(std::chrono::duration_cast<std::chrono::seconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count());

    // In the "Invalid packet" messages size and version are flags, 1 for valid, not the values
    // read: version 5 reports "size: 1, version: 0". The refused size of 2000000 also costs the
    // good packet after it, whereas the one after version 5 is converted. A size of 10, less than
    // the header itself, ends the run with code 2, but the scan before it stays in the file.
    const std::vector<Case> cases = {
        {"crc", {Concat({badCrc, Wc(2)})}, 0, {"\nCRC mismatch --> skipping\n"}, {}, 1, 0, 0, 0,
         [](IZelkFile& f) { EXPECT_EQ(f.ReadScan(0)->GetPingNumber(), 2); }},
        {"garbage", {Concat({garbage, Wc(1), garbage, Wc(2)})}, 0, {"\nCorrupt header\n"}, {}, 2, 0, 0, 0, nullptr},
        {"size 2000000", {Concat({Header(2, 2000000, 1), Wc(1)})}, 0, {"\nInvalid packet - size: 0, version: 1\n"}, {},
         0, 0, 0, 0, nullptr},
        {"version 5", {Concat({Frame(2, 5, Bytes(200)), Wc(2)})}, 0, {"\nInvalid packet - size: 1, version: 0\n"}, {},
         1, 0, 0, 0, nullptr},
        {"type 3", {Concat({Frame(3, 1, Bytes(16)), Wc(1)})}, 0, {}, {"\nUnknown packet type: 3\n"}, 1, 0, 0, 0, nullptr},
        {"size below header", {Concat({Wc(1), Header(2, 10, 1), Wc(2)})}, 2, {},
         {"\nFailed to convert binary file(s)\n\tException: Packet size 10"}, 1, 0, 0, 0, nullptr},
        {"cut packet", {Concat({Wc(1), cut})}, 0, {}, {"\nUnable to complete packet read\n"}, 1, 0, 0, 0, nullptr},
        {"short body", {Frame(2, 3, Bytes(100))}, 0, {"\nIncorrect packet size: 168 > 100\n"}, {}, 0, 0, 0, 0, nullptr},
        {"ping times 0", {Concat({Wc(1, 0.0), Wc(2, 0.0), Wc(3, 0.0)}), Concat({Bt(1, 1.0f, 0.0)})}, 0, {}, {}, 3, 1, 0, 0,
         [now](IZelkFile& f) {
             const double t0 = f.ReadScan(0)->GetTimeStamp();
             // A ping time of 0 is replaced by the current time, with 0.1 s added for each further
             // ping. The 60 s margin covers the time since now was taken at the start of the test.
             EXPECT_NEAR(t0, now, 60.0);
             EXPECT_NEAR(f.ReadScan(1)->GetTimeStamp() - t0, 0.1, 1e-6);
             EXPECT_NEAR(f.ReadScan(2)->GetTimeStamp() - t0, 0.2, 1e-6);
             EXPECT_EQ(f.ReadScan(0)->GetTime(), 0.0) << "the header keeps the wire time";
             EXPECT_NEAR(f.ReadBathy(0)->GetTimeStamp(), now, 60.0);
             // The segment begins at the replaced time, not at 0.
             EXPECT_DOUBLE_EQ(f.ReadSegments(false).at(0).begin, f.ReadBathy(0)->GetTimeStamp());
         }},
        {"3 degree swath move", {Concat({Bt(1), Bt(2), Bt(3, 1.0f + 3.0f / 57.29578f)})}, 0, {}, {}, 0, 3, 0, 0,
         [](IZelkFile& f) {
             // A swath edge that moves by 3 degrees starts a new segment with its own setup, so
             // pings 1 and 2 are in the first and ping 3 in the second. The next case moves by 1.5
             // degrees and stays in one segment. This ASSERT leaves the lambda only; the file is
             // still closed.
             ASSERT_EQ(f.GetSegmentCount(), 2);
             const auto segments = f.ReadSegments(false);
             EXPECT_EQ(segments[0].absoluteStartBathy, 0);
             EXPECT_EQ(segments[0].absoluteStopBathy, 1);
             EXPECT_EQ(segments[1].absoluteStartBathy, 2);
             EXPECT_EQ(segments[1].absoluteStopBathy, 2);
             const auto setup = f.ReadSonarSetup(1);
             // The setup holds degrees shifted by 90: 57.29578 + 3 + 90 is about 150.296.
             EXPECT_NEAR(setup->GetSetupData().end_angle, (1.0f + 3.0f / 57.29578f) * 57.29578f + 90.0f, 1e-3);
             EXPECT_EQ(setup->GetSetupData().mode, 1);
         }},
        {"1.5 degree swath move", {Concat({Bt(1), Bt(2, 1.0f + 1.5f / 57.29578f)})}, 0, {}, {}, 0, 2, 0, 0,
         [](IZelkFile& f) { EXPECT_EQ(f.GetSegmentCount(), 1); }},
        {"bathymetry without points", {Concat({noPoints, Bt(2)})}, 0, {}, {}, 0, 2, 0, 0, nullptr},
        {"sidescan t0 -5", {Ss(1, -5), Wc(1)}, 0, {}, {}, 1, 0, 0, 1,
         [](IZelkFile& f) {
             const auto s = f.ReadSideScan(0);
             // A negative t0 cuts that many rows from the front: 1000 - 5 leaves 995, t0 becomes
             // 0, and the first value is row 5. With t0 at -1000 no row would remain, so the next
             // case expects that packet to be skipped and the one after it kept.
             EXPECT_EQ(s->GetHeader().ping.sample_count, 995);
             EXPECT_EQ(s->GetHeader().ping.t0, 0);
             ASSERT_EQ(s->GetSamples().size(), 995u * 4u);
             std::uint16_t first;
             std::memcpy(&first, s->GetSamples().data(), 2);
             EXPECT_EQ(first, 5);
         }},
        {"sidescan t0 -1000", {Concat({Ss(1, -1000), Ss(2, 0)}), Wc(1)}, 0, {}, {"\nSkipping SS: t0 out of bounds: -1000\n"},
         1, 0, 0, 1, nullptr},
        {"snippet start -3", {Sn(1, -3), Wc(1)}, 0, {}, {}, 1, 0, 1, 0,
         [](IZelkFile& f) {
             const auto s = f.ReadSnippet(0);
             EXPECT_EQ(s->GetWindowStart()[0], 0);
             EXPECT_EQ(s->GetWindowStart()[1], 5);
             const auto& v = s->GetSamples();
             // Reads one 16-bit sample from the row by row layout that Sn writes.
             auto at = [&](int row, int beam) {
                 std::uint16_t x;
                 std::memcpy(&x, v.data() + 2 * (row * 2 + beam), 2);
                 return int(x);
             };
             // Beam 0 moves up by three rows to start at 0: rows 0 to 6 now hold 3 to 9, and the
             // three rows freed at the end are zero. Beam 1 must not move, although both share the
             // same rows.
             for (int r = 0; r < 7; ++r) EXPECT_EQ(at(r, 0), r + 3);
             for (int r = 7; r < 10; ++r) EXPECT_EQ(at(r, 0), 0);
             for (int r = 0; r < 10; ++r) EXPECT_EQ(at(r, 1), 100 + r);
         }},
        {"snippet start at -samples", {Sn(1, -10), Wc(1)}, 0, {}, {}, 1, 0, 1, 0,
         [](IZelkFile& f) {
             const auto s = f.ReadSnippet(0);
             EXPECT_EQ(s->GetWindowStart()[0], 0) << "no sample of the window remains: zeroed";
         }},
        {"three files of the same pings", {Concat({Wc(1), Wc(2)}), Concat({Bt(1), Bt(2)}), Concat({Sn(1), Sn(2)})}, 0,
         {"..."}, {}, 2, 2, 2, 0,
         [](IZelkFile& f) {
             const auto segments = f.ReadSegments(false);
             ASSERT_GE(segments.size(), 1u);
             EXPECT_EQ(segments[0].absoluteStartScan, 0);
             EXPECT_EQ(segments[0].absoluteStartBathy, 0);
             EXPECT_EQ(segments[0].absoluteStartSnippet, 0);
             // Stop indexes are inclusive: two snippet records end at 1.
             EXPECT_EQ(segments.back().absoluteStopSnippet, 1);
             EXPECT_EQ(f.ReadSnippet(1)->GetPingNumber(), 2);
         }},
        {"a ping missing from one file", {Concat({Wc(1), Wc(2), Wc(3)}), Concat({Bt(2), Bt(3)})}, 0, {}, {}, 3, 2, 0, 0,
         [](IZelkFile& f) { EXPECT_EQ(f.ReadScan(0)->GetPingNumber(), 1); }},
        {"no packet at all", {Bytes()}, 0, {}, {}, 0, 0, 0, 0, nullptr},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool t;
        QStringList args{"-c"};
        for (std::size_t i = 0; i < c.files.size(); ++i) {
            const std::string name = "in" + std::to_string(i) + ".bin";
            t.Write(name, c.files[i]);
            args << QString::fromStdString(name);
        }
        // The test doesn't create the "out" folder, so the tool has to make it.
        args << "-o" << "out/sonarFile.zqm";
        const Result r = t.Run(args);
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        for (const std::string& piece : c.out) EXPECT_NE(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
        for (const std::string& piece : c.err) EXPECT_NE(r.err.find(piece), std::string::npos) << piece << "\n" << r.err;
        if (std::string(c.name) == "garbage") {
            EXPECT_EQ(Occurrences(r.out, "Corrupt header"), 2u) << "once per file and pass";
        }
        EXPECT_TRUE(t.Exists("out/sonarFile.zqm"));
        ZelkFileDecorator f;
        // Cases that expect no records stop here, after the file is known to exist; it is not
        // opened for them.
        if (c.scans + c.bathy + c.snippets + c.sides == 0 && !c.check) continue;
        // A failed ASSERT ends the whole test, so the remaining cases are not run.
        ASSERT_TRUE(f.Open(t.Path("out/sonarFile.zqm"), true)) << r.out << r.err;
        EXPECT_EQ(f.GetScanCount(), c.scans);
        EXPECT_EQ(f.GetBathyCount(), c.bathy);
        EXPECT_EQ(f.GetSnippetCount(), c.snippets);
        EXPECT_EQ(f.GetSideScanCount(), c.sides);
        if (c.check) c.check(f);
        f.Close();
    }
}

TEST(RawConversion, InputsThatCannotBeRead)
{
    Tool t;
    t.Write("WC.BIN", Wc(1));
    // A FIFO exists but is not a regular file. Opening one for reading normally blocks until a
    // writer appears, and there is none here, so the tool must refuse it instead of waiting; a
    // hang would hit the 60 s limit in Run.
    ASSERT_EQ(::mkfifo(t.Path("fifo.bin").c_str(), 0600), 0);
    for (const char* input : {"missing.bin", "fifo.bin"}) {
        // The good file comes first, to show that one unreadable input fails the whole conversion.
        const Result r = t.Run({"-c", "WC.BIN", input, "-o", "o/sonarFile.zqm"});
        EXPECT_EQ(r.code, 2) << input;
        EXPECT_NE(r.err.find("\nFailed to convert binary file(s)\n\tException: Unable to open binary file"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(t.Exists("o/sonarFile.zqm")) << "created before the inputs are opened";
    }
}

}  // namespace
